// For the main window's tests under an X server of their own: the user's hand, as the X
// server's own pointer and keyboard (the XTEST extension), and the screen as the X server shows
// it. libX11 and libXtst are opened at run time, so nothing of X is needed to build the tests;
// Xlib's headers stay inside XInput_helper.cpp. Any thread; one connection per object.

#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/testing/Pictures.h"
#include "platform/user/UserTypes.h"

namespace app_test {

// X key symbols the tests press (their values in X's keysym table).
enum XKey : unsigned long {
  kXkBackSpace = 0xFF08,
  kXkTab = 0xFF09,
  kXkReturn = 0xFF0D,
  kXkEscape = 0xFF1B,
  kXkHome = 0xFF50,
  kXkEnd = 0xFF57,
  kXkShift = 0xFFE1,
  kXkControl = 0xFFE3,
};

class XInput {
 public:
  // Connects to $DISPLAY.
  XInput();
  ~XInput();
  XInput(const XInput&) = delete;
  XInput& operator=(const XInput&) = delete;

  // The display could be opened and has the XTEST extension.
  bool Usable() const;

  void MoveTo(POINT screen);
  void Button(bool down, unsigned button = 1);
  void Click(POINT screen);
  void DoubleClick(POINT screen);
  void Key(unsigned long keysym, bool down);
  // A key pressed and released, with `modifier` (an XKey, or 0) held around it.
  void Tap(unsigned long keysym, unsigned long modifier = 0);
  // Each printable ASCII character as its key.
  void Type(const std::string& text);

  // The whole screen as the X server has it (opaque pixels).
  platform::testing::Image Screen();

 private:
  struct Library;
  Library* m_x = nullptr;
};

}  // namespace app_test
