#pragma once

// For the developer tools that show the program's parts on the headless display and save
// what they show: starting the display, plain host windows for the parts, and handling the
// thread's messages while they work. GUI thread only.

#include <functional>

#include "platform/user/WinUser.h"

namespace tools {

// Starts the headless display; false, with "NAME: no headless display: why" on stderr, when
// it did not start.
bool StartHeadlessDisplay(const char* name);

// A visible popup window that handles nothing itself, to hold a view or a control; null when
// it could not be made. The caller destroys it.
HWND MakeHostWindow(const char16_t* title, int x, int y, int width, int height);

// Handles messages until `done` holds; false when `seconds` passed first.
bool PumpUntil(const std::function<bool()>& done, double seconds);
// Handles messages for `seconds`, to let the windows paint.
void Pump(double seconds);

}  // namespace tools
