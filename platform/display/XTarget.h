// The X connection and X window behind an SDL window, for the display's own files that speak
// to the X server. Included after Xlib and SDL_syswm.h, by .cpp files only: Xlib's macros must
// not meet the platform's headers.
#pragma once

namespace platform::display::detail {

struct XTarget {
  ::Display* display = nullptr;
  ::Window window = 0;
  explicit operator bool() const { return display && window; }
};

// Empty for a window that is not an X window (SDL on another video driver) or no window.
inline XTarget TargetOf(SDL_Window* window) {
  if (!window) return {};
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display) return {};
  return XTarget{info.info.x11.display, info.info.x11.window};
}

}  // namespace platform::display::detail
