/*
 * Wraps the platform's injection, clock and file-drop hooks in test gestures, and adds message
 * pumps bounded by a deadline and window readers that feed Pictures' Image and SavePng. Compound
 * gestures are built from the simple ones in order: a click is a press then a release, and a drag
 * a press, moves and a release, all queued until a pump dispatches them.
 */
#include "platform/testing/Synthetic.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/user/Clock.h"
#include "platform/user/DropFiles.h"
#include "platform/user/Present.h"

namespace platform::testing {

// With the frame, the offset is from the window rectangle's top-left; e.g. a window at (100, 50)
// and (10, 5) gives (110, 55). Otherwise ClientToScreen maps from the client area.
POINT ScreenPoint(HWND hwnd, int x, int y, bool withFrame) {
  POINT p{x, y};
  if (withFrame) {
    RECT r{};
    GetWindowRect(hwnd, &r);
    return POINT{r.left + x, r.top + y};
  }
  ClientToScreen(hwnd, &p);
  return p;
}

void MouseMove(POINT screen) { platform::detail::InjectMouseMove(screen); }

void MouseDown(POINT screen, MouseButton button) {
  // The pointer moves first so the press lands at the given point.
  platform::detail::InjectMouseMove(screen);
  platform::detail::InjectMouseButton(button, true, screen);
}

void MouseUp(POINT screen, MouseButton button) { platform::detail::InjectMouseButton(button, false, screen); }

void Click(POINT screen, MouseButton button) {
  MouseDown(screen, button);
  MouseUp(screen, button);
}

void DoubleClick(POINT screen) {
  Click(screen);
  Click(screen);
}

// Steps are at least 1, and integer division still ends exactly on `to`: from (0, 0) to (10, 0) in
// 4 steps moves through x = 2, 5, 7, 10.
void Drag(POINT from, POINT to, int steps) {
  MouseDown(from);
  steps = std::max(1, steps);
  for (int i = 1; i <= steps; ++i)
    MouseMove(POINT{from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps});
  MouseUp(to);
}

void KeyPress(int virtualKey) {
  platform::detail::InjectKey(virtualKey, true);
  platform::detail::InjectKey(virtualKey, false);
}

void TypeText(const std::u16string& text) { platform::detail::InjectText(text); }

void SimulateDesktopActivation(bool active) { platform::detail::SetDesktopActivation(active); }

bool DropFiles(POINT screen, const std::vector<std::string>& paths) { return platform::detail::DropFiles(screen, paths); }

void UseManualClock(bool manual) { platform::detail::UseManualClock(manual); }
void AdvanceClock(unsigned milliseconds) { platform::detail::AdvanceManualClock(milliseconds); }

// Each dispatched message counts toward maxMessages; true as soon as the queue is found empty. The
// deadline is checked only between messages, so one slow handler can overrun it.
bool RunUntilIdle(int maxMessages, int timeLimitMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeLimitMs);
  MSG msg;
  for (int count = 0; count < maxMessages; ++count) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) return true;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return false;
}

// `done` is checked before each pump, so true comes back at once when it already holds; an empty
// queue sleeps 2 ms instead of spinning.
bool RunUntil(const std::function<bool()>& done, int timeLimitMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeLimitMs);
  MSG msg;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  return true;
}

Image ReadWindow(HWND hwnd, bool withFrame) {
  platform::detail::WindowPixels px;
  if (!platform::detail::ReadWindowPixels(hwnd, withFrame, &px)) return {};
  return Image{px.width, px.height, std::move(px.pixels)};
}

bool SaveWindowPng(HWND hwnd, const std::string& path, std::string* error) {
  const Image image = ReadWindow(hwnd, true);
  // A width of 0 means the window's pixels could not be read.
  if (image.width == 0) {
    if (error) *error = "no such window";
    return false;
  }
  return SavePng(image, path, error);
}

}  // namespace platform::testing
