/*
 * Helps the tools that show the program's windows on the headless display. StartHeadlessDisplay
 * starts the headless backend and prints why it failed. MakeHostWindow makes visible popup hosts
 * of one window class, registered once. PumpUntil and Pump dispatch the thread's queued messages
 * in a loop that sleeps 2 ms per turn, until a condition holds or the time runs out.
 */
#include "tools/common/HeadlessLoop.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "platform/display/Display.h"

namespace tools {

namespace {

LRESULT HostProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

bool StartHeadlessDisplay(const char* name) {
  std::string error;
  if (platform::display::StartDisplay(platform::display::Backend::Headless, &error)) return true;
  std::fprintf(stderr, "%s: no headless display: %s\n", name, error.c_str());
  return false;
}

HWND MakeHostWindow(const char16_t* title, int x, int y, int width, int height) {
  // The class is registered once per process by this static initializer. A failed registration is
  // remembered too, so every later call returns null.
  static const bool registered = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = HostProc;
    wc.lpszClassName = u"ToolHost";
    return RegisterClassW(&wc) != 0;
  }();
  if (!registered) return nullptr;
  return CreateWindowExW(0, u"ToolHost", title, WS_POPUP | WS_VISIBLE, x, y, width, height, nullptr, nullptr, nullptr,
                         nullptr);
}

bool PumpUntil(const std::function<bool()>& done, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    // `done` is checked before the deadline on each turn, so a condition that already holds
    // returns true even when `seconds` is 0.
    if (std::chrono::steady_clock::now() > deadline) return false;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    usleep(2000);
  }
  return true;
}

// The condition never holds, so this always runs until the deadline.
void Pump(double seconds) { PumpUntil([] { return false; }, seconds); }

}  // namespace tools
