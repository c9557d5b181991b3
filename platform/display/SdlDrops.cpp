#include "platform/display/SdlDrops.h"

#include <SDL.h>

#include "platform/user/DropFiles.h"

// Xlib last: its macros (None, Status, Bool ...) must not meet the platform's headers.
#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace platform::display::detail {

bool DropTranslator::Take(const SDL_Event& event, POINT screen) {
  switch (event.type) {
    case SDL_DROPBEGIN:
      m_open = true;
      m_paths.clear();
      return true;
    case SDL_DROPFILE:
      if (event.drop.file && *event.drop.file) m_paths.emplace_back(event.drop.file);
      if (m_open) return true;
      break;  // a lone file is a whole drop
    case SDL_DROPCOMPLETE:
      if (!m_open) return true;
      break;
    default: return false;
  }
  m_open = false;
  std::vector<std::string> paths;
  paths.swap(m_paths);
  // No window there accepting files is no error: the desktop just sees the drop refused.
  if (!paths.empty()) platform::detail::DropFiles(screen, paths);
  return true;
}

POINT DropPoint(const RECT& windowOnScreen, POINT pointer) {
  if (pointer.x >= windowOnScreen.left && pointer.x < windowOnScreen.right && pointer.y >= windowOnScreen.top &&
      pointer.y < windowOnScreen.bottom)
    return pointer;
  return POINT{(windowOnScreen.left + windowOnScreen.right) / 2, (windowOnScreen.top + windowOnScreen.bottom) / 2};
}

bool PointerFromServer(SDL_Window* window, POINT& screen) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display)
    return false;
  ::Display* display = info.info.x11.display;
  ::Window root = 0, child = 0;
  int rootX = 0, rootY = 0, x = 0, y = 0;
  unsigned int buttons = 0;
  if (!XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &x, &y, &buttons)) return false;
  screen = POINT{rootX, rootY};
  return true;
}

}  // namespace platform::display::detail
