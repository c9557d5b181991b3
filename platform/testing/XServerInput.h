#pragma once

// Real input through an X server, as a user's hand gives it: the pointer moved, its buttons and
// wheel pressed, keys typed, through the XTEST extension on a connection of the test's own.
// libX11 and libXtst are opened at run time (Xlib's macros would clash with the platform's
// names, and a machine without them skips the tests that need them). Also reads what the
// server tells a window manager or a user sees: where the input focus is, which windows there
// are and where a window named so-and-so is, what the screen shows. Any thread; one object per thread.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/testing/Pictures.h"

namespace platform::testing {

class XServerInput {
 public:
  // `display` is ":N"; empty: the DISPLAY of the environment.
  explicit XServerInput(const std::string& display = {});
  ~XServerInput();
  XServerInput(const XServerInput&) = delete;
  XServerInput& operator=(const XServerInput&) = delete;

  // False when libX11 or libXtst is missing, the server cannot be reached, or it has no XTEST.
  bool Usable() const { return m_display != nullptr; }

  // Each call reaches the server before it returns (a round trip).
  void MoveTo(int x, int y);
  // Moves the pointer as remote-desktop servers and accessibility tools may: a warp, which the
  // server reports as pointer motion but not as motion of an input device.
  void WarpTo(int x, int y);
  // Button 1 left, 2 middle, 3 right; 4 and 5 the wheel away from and towards the user.
  void Button(int button, bool down);
  void Click(int x, int y, int button = 1);
  // A drag begun: the button pressed at (x, y), then the pointer taken by (dx, dy) in `steps`
  // even steps `pause` apart, as a hand moves it; the button stays down.
  void PressAndMove(int x, int y, int dx, int dy, int steps = 25,
                    std::chrono::milliseconds pause = std::chrono::milliseconds(15));
  // Two clicks in a row at one place.
  void DoubleClick(int x, int y, int button = 1);
  // Three clicks in a row at one place.
  void TripleClick(int x, int y, int button = 1);
  // One notch of the wheel (`notches` > 0 away from the user) at the pointer's place.
  void Wheel(int notches);
  // A key by its keysym name ("a", "Return", "Tab", "F2", "Shift_L"): down, up, or both.
  // False when the server's keyboard has no key for it.
  bool Key(const std::string& keysym, bool down);
  bool Tap(const std::string& keysym);
  // A key tapped with `modifier` ("Control_L", "Shift_L", "Alt_L") held down around it.
  bool Tap(const std::string& keysym, const std::string& modifier);
  // Types printable ASCII text key by key, with Shift held for the characters that need it;
  // false (after typing what came before) at a character the keyboard has no key for.
  bool Type(const std::string& text);
  // Runs `give` (keys typed, say) while the server serves this connection alone (a server
  // grab): the program reads all that was given at once afterwards, as it reads the keys of a
  // hand faster than itself.
  void AllAtOnce(const std::function<void()>& give);

  // Gives a top-level window the keyboard, as a window manager does with a window clicked (a
  // bare X server has none).
  void Focus(unsigned long window);
  // The window that has the input focus: 0 for None, 1 for PointerRoot, else its id.
  unsigned long FocusWindow();
  // The top-level window named `title` (WM_NAME or _NET_WM_NAME, a viewable child of the
  // root); 0 when there is none. With Title::Part, the topmost whose name holds `title`.
  enum class Title { Whole, Part };
  unsigned long FindWindow(const std::string& title, Title match = Title::Whole);
  struct Place {
    int x = 0, y = 0, width = 0, height = 0;
  };
  // Where a window is on the screen; false for a window that is gone.
  bool WindowPlace(unsigned long window, Place* place);
  // The top-level windows (the root's children), bottom to top: whether each is shown
  // (viewable) and whether it passes by the window manager (override-redirect: a drop-down, a
  // menu, a tip). A window that goes while they are read is left out.
  struct TopLevel {
    unsigned long id = 0;
    bool viewable = false;
    bool overrideRedirect = false;
  };
  std::vector<TopLevel> TopLevels();

  // What the screen shows (opaque pixels), all of it or `area` of it (clipped to the screen);
  // an empty picture when the server cannot give it.
  Image Screen();
  Image Screen(const Place& area);

 private:
  void Sync();
  // `count` clicks in a row at one place.
  void Clicks(int x, int y, int count, int button);
  bool KeyCode(unsigned long keysym, unsigned* code, bool* shifted);

  void* m_x11 = nullptr;
  void* m_xtst = nullptr;
  void* m_display = nullptr;
  struct Calls;
  Calls* m_calls = nullptr;
};

}  // namespace platform::testing
