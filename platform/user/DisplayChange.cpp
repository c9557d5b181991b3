#include "platform/user/DisplayChange.h"

#include <vector>

#include "platform/gdi/BufferDC.h"
#include "platform/user/WinUser.h"
#include "platform/user/WindowManager.h"

namespace platform::detail {

void SetScreenSizeForUser(int width, int height);  // WindowPos.cpp

bool ChangeScreenSize(int width, int height) {
  if (width <= 0 || height <= 0) return false;
  const bool changed = GetSystemMetrics(SM_CXSCREEN) != width || GetSystemMetrics(SM_CYSCREEN) != height;
  SetScreenSize(width, height);
  SetScreenSizeForUser(width, height);
  if (!changed) return true;
  std::vector<HWND> windows;
  {
    UserGuard guard(UserLock());
    for (const Window* top : DesktopWindowRaw()->children) windows.push_back(top->handle);
  }
  // Windows of other threads are not waited for: their threads may be waiting for this one.
  constexpr WPARAM kBitsPerPixel = 32;
  for (HWND hwnd : windows)
    if (IsWindow(hwnd)) SendNotifyMessageW(hwnd, WM_DISPLAYCHANGE, kBitsPerPixel, MAKELPARAM(width, height));
  return true;
}

}  // namespace platform::detail
