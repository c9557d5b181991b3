#include "platform/display/XInputGrab.h"

#include <SDL.h>

#include <algorithm>

// Xlib last: its macros (None, Status, Bool ...) must not meet the platform's headers.
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include "platform/display/XTarget.h"

namespace platform::display::detail {
namespace {

constexpr long kCrossings = EnterWindowMask | LeaveWindowMask;

}  // namespace

bool InputHold::Hold(SDL_Window* popup, const std::vector<SDL_Window*>& windows) {
  const XTarget target = TargetOf(popup);
  if (!target) return true;  // nothing to hold on another video driver
  m_display = target.display;
  // SDL would let go of the grab as the pointer crosses into one of its windows.
  for (SDL_Window* window : windows) {
    const XTarget shown = TargetOf(window);
    if (!shown || std::any_of(m_quieted.begin(), m_quieted.end(), [&](const auto& q) { return q.first == shown.window; }))
      continue;
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(shown.display, shown.window, &attributes)) continue;
    m_quieted.emplace_back(shown.window, attributes.your_event_mask);
    XSelectInput(shown.display, shown.window, attributes.your_event_mask & ~kCrossings);
  }
  // Owner events: a press or a key that would go to another of the program's windows goes there
  // as ever; only what would go to another program, or to none, comes to the popup. No
  // confinement: the pointer moves on freely. Asked again of a grab held already, the server
  // keeps it as it is.
  const unsigned int events = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
  const bool pointer = XGrabPointer(target.display, target.window, True, events, GrabModeAsync, GrabModeAsync, 0, 0,
                                    CurrentTime) == GrabSuccess;
  const bool keyboard =
      XGrabKeyboard(target.display, target.window, True, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
  XFlush(target.display);
  return pointer && keyboard;
}

void InputHold::LetGo(const std::vector<SDL_Window*>& windows) {
  if (!m_display) return;
  auto* display = static_cast<::Display*>(m_display);
  XUngrabPointer(display, CurrentTime);
  XUngrabKeyboard(display, CurrentTime);
  for (SDL_Window* window : windows) {
    const XTarget shown = TargetOf(window);
    const auto quieted =
        std::find_if(m_quieted.begin(), m_quieted.end(), [&](const auto& q) { return shown && q.first == shown.window; });
    if (quieted != m_quieted.end()) XSelectInput(display, quieted->first, quieted->second);
  }
  XFlush(display);
  m_quieted.clear();
  m_display = nullptr;
}

bool ReadButtonEvent(const SDL_Event& event, ButtonEvent* button) {
  if (event.type != SDL_SYSWMEVENT || !event.syswm.msg || event.syswm.msg->subsystem != SDL_SYSWM_X11) return false;
  const XEvent& x = event.syswm.msg->msg.x11.event;
  if ((x.type != ButtonPress && x.type != ButtonRelease) || x.xbutton.button < Button1 || x.xbutton.button > Button3)
    return false;
  button->button = static_cast<int>(x.xbutton.button);
  button->down = x.type == ButtonPress;
  button->screen = POINT{x.xbutton.x_root, x.xbutton.y_root};
  button->time = static_cast<uint32_t>(x.xbutton.time);
  return true;
}

bool ReadMotionEvent(const SDL_Event& event, POINT* screen) {
  if (event.type != SDL_SYSWMEVENT || !event.syswm.msg || event.syswm.msg->subsystem != SDL_SYSWM_X11) return false;
  const XEvent& x = event.syswm.msg->msg.x11.event;
  if (x.type != MotionNotify || !x.xmotion.same_screen) return false;
  *screen = POINT{x.xmotion.x_root, x.xmotion.y_root};
  return true;
}

}  // namespace platform::display::detail
