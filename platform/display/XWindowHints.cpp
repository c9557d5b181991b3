#include "platform/display/XWindowHints.h"

#include <SDL.h>

#include <unistd.h>

#include <algorithm>

// Xlib last: its macros (None, Status, Bool ...) must not meet the platform's headers.
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include "platform/display/XTarget.h"

namespace platform::display::detail {
namespace {

constexpr long kStateRemove = 0, kStateAdd = 1;
// The source of an activation request: an application's own, or a user's through a tool
// standing for the desktop (a pager, a task bar; here: the program started again).
constexpr long kSourceApplication = 1, kSourcePager = 2;

Atom AtomOf(::Display* display, const char* name) { return XInternAtom(display, name, False); }

// A client message to the root window, as the protocols have the window manager hear them.
void ToWindowManager(const XTarget& target, const char* type, long l0, long l1 = 0, long l2 = 0, long l3 = 0,
                     long l4 = 0) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = target.window;
  e.xclient.message_type = AtomOf(target.display, type);
  e.xclient.format = 32;
  e.xclient.data.l[0] = l0;
  e.xclient.data.l[1] = l1;
  e.xclient.data.l[2] = l2;
  e.xclient.data.l[3] = l3;
  e.xclient.data.l[4] = l4;
  XSendEvent(target.display, DefaultRootWindow(target.display), False, SubstructureRedirectMask | SubstructureNotifyMask,
             &e);
  XFlush(target.display);
}

// Whether a window manager runs: the root names a window that names itself (the check the
// extended hints describe). A manager that went away may leave the root's property behind.
bool WindowManagerRuns(::Display* display) {
  const Atom check = AtomOf(display, "_NET_SUPPORTING_WM_CHECK");
  auto named = [&](::Window on, ::Window* out) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const bool read = XGetWindowProperty(display, on, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after,
                                         &data) == Success &&
                      data && type == XA_WINDOW && format == 32 && count == 1;
    if (read) *out = static_cast<::Window>(reinterpret_cast<unsigned long*>(data)[0]);
    if (data) XFree(data);
    return read;
  };
  ::Window child = 0, self = 0;
  if (!named(DefaultRootWindow(display), &child) || !child) return false;
  // The named window may be gone: the request then fails (the display's error handler takes the
  // error for a window that is not ours).
  return named(child, &self) && self == child;
}

// The window's _NET_WM_STATE with `state` added or removed, written by the window itself (before
// it is mapped, or with no window manager to ask).
void WriteState(const XTarget& target, Atom state, bool present) {
  const Atom property = AtomOf(target.display, "_NET_WM_STATE");
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  unsigned long atoms[32];
  int kept = 0;
  if (XGetWindowProperty(target.display, target.window, property, 0, 32, False, XA_ATOM, &type, &format, &count, &after,
                         &data) == Success &&
      data && format == 32) {
    const auto* list = reinterpret_cast<unsigned long*>(data);
    for (unsigned long i = 0; i < count && kept < 31; ++i)
      if (list[i] != state) atoms[kept++] = list[i];
  }
  if (data) XFree(data);
  if (present) atoms[kept++] = state;
  if (kept) XChangeProperty(target.display, target.window, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(atoms), kept);
  else XDeleteProperty(target.display, target.window, property);
}

void WriteTransientFor(const XTarget& target, SDL_Window* owner) {
  const XTarget of = TargetOf(owner);
  // Without an owner no hint at all: SDL makes a borderless window transient for the root when
  // no window manager ever ran, which a manager that comes later takes for a dialog of every
  // window there is.
  if (of) XSetTransientForHint(target.display, target.window, of.window);
  else XDeleteProperty(target.display, target.window, XA_WM_TRANSIENT_FOR);
}

// The window every window of the program names as its group's leader (ICCCM: WM_HINTS window
// group, WM_CLIENT_LEADER): one unmapped window of the program's own, as toolkits make, so that
// the group outlives each of the program's windows (the main window is made again when its
// task-bar entry changes) and a manager minimises, restores and stacks them as one program's.
// GUI thread; made on the first window's connection, gone with EndWindowGroup.
::Display* g_groupDisplay = nullptr;
::Window g_groupLeader = 0;

::Window GroupLeader(const XTarget& target) {
  if (g_groupDisplay == target.display && g_groupLeader) return g_groupLeader;
  ::Display* display = target.display;
  const ::Window leader = XCreateSimpleWindow(display, DefaultRootWindow(display), -100, -100, 1, 1, 0, 0, 0);
  // It names itself, as a leader does, and says whose it is: the class of the program's windows
  // and the process.
  XChangeProperty(display, leader, AtomOf(display, "WM_CLIENT_LEADER"), XA_WINDOW, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&leader), 1);
  if (XWMHints* hints = XAllocWMHints()) {
    hints->flags = WindowGroupHint;
    hints->window_group = leader;
    XSetWMHints(display, leader, hints);
    XFree(hints);
  }
  XClassHint kind{};
  if (XGetClassHint(display, target.window, &kind)) {
    XSetClassHint(display, leader, &kind);
    if (kind.res_name) XFree(kind.res_name);
    if (kind.res_class) XFree(kind.res_class);
  }
  const long pid = static_cast<long>(getpid());
  XChangeProperty(display, leader, AtomOf(display, "_NET_WM_PID"), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&pid), 1);
  g_groupDisplay = display;
  g_groupLeader = leader;
  return leader;
}

// The window is in the program's group: its WM_HINTS (which SDL fills with a group of its own
// making, a window that does not exist) and its client leader name the group's leader.
void WriteGroup(const XTarget& target) {
  const ::Window leader = GroupLeader(target);
  XWMHints* hints = XGetWMHints(target.display, target.window);
  if (!hints) hints = XAllocWMHints();
  if (!hints) return;
  hints->flags |= WindowGroupHint;
  hints->window_group = leader;
  XSetWMHints(target.display, target.window, hints);
  XFree(hints);
  XChangeProperty(target.display, target.window, AtomOf(target.display, "WM_CLIENT_LEADER"), XA_WINDOW, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(&leader), 1);
}

}  // namespace

unsigned long XWindowOf(SDL_Window* window) { return TargetOf(window).window; }

void EndWindowGroup() {
  if (g_groupDisplay && g_groupLeader) {
    XDestroyWindow(g_groupDisplay, g_groupLeader);
    XFlush(g_groupDisplay);
  }
  g_groupDisplay = nullptr;
  g_groupLeader = 0;
}

void DescribeWindow(SDL_Window* window, const WindowDescription& description) {
  const XTarget target = TargetOf(window);
  if (!target) return;
  ::Display* display = target.display;
  const Atom type = AtomOf(display, description.dialog ? "_NET_WM_WINDOW_TYPE_DIALOG" : "_NET_WM_WINDOW_TYPE_NORMAL");
  XChangeProperty(display, target.window, AtomOf(display, "_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&type), 1);
  WriteTransientFor(target, description.owner);
  WriteGroup(target);
  WriteState(target, AtomOf(display, "_NET_WM_STATE_MODAL"), description.modal);
  WriteState(target, AtomOf(display, "_NET_WM_STATE_MAXIMIZED_VERT"), description.maximized);
  WriteState(target, AtomOf(display, "_NET_WM_STATE_MAXIMIZED_HORZ"), description.maximized);
  WriteState(target, AtomOf(display, "_NET_WM_STATE_ABOVE"), description.above);
  // SDL says a window it made hidden is _NET_WM_STATE_HIDDEN (iconified): no manager unsays it
  // when none runs, and one that takes the window in later would read it so.
  WriteState(target, AtomOf(display, "_NET_WM_STATE_HIDDEN"), false);
  // Flags: the decorations field counts; decorations: none. The atom is made if no window
  // manager made it yet, so the property is there for one that starts later.
  const long motif[5] = {1L << 1, 0, 0, 0, 0};
  const Atom hints = AtomOf(display, "_MOTIF_WM_HINTS");
  XChangeProperty(display, target.window, hints, hints, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(motif),
                  5);
  if (XSizeHints* size = XAllocSizeHints()) {
    long supplied = 0;
    XGetWMNormalHints(display, target.window, size, &supplied);
    size->flags |= USPosition | PPosition;
    size->x = description.x;
    size->y = description.y;
    XSetWMNormalHints(display, target.window, size);
    XFree(size);
  }
  XFlush(display);
}

void SetTransientFor(SDL_Window* window, SDL_Window* owner) {
  const XTarget target = TargetOf(window);
  if (!target) return;
  WriteTransientFor(target, owner);
  XFlush(target.display);
}

namespace {

// A state of a mapped window changed: the window manager is asked (with none running the
// window's own state is written).
void ChangeState(SDL_Window* window, const char* name, bool present) {
  const XTarget target = TargetOf(window);
  if (!target) return;
  const Atom state = AtomOf(target.display, name);
  if (WindowManagerRuns(target.display))
    ToWindowManager(target, "_NET_WM_STATE", present ? kStateAdd : kStateRemove, static_cast<long>(state), 0, 1);
  else WriteState(target, state, present);
  XFlush(target.display);
}

}  // namespace

void SetModalState(SDL_Window* window, bool modal) { ChangeState(window, "_NET_WM_STATE_MODAL", modal); }

void SetAboveState(SDL_Window* window, bool above) { ChangeState(window, "_NET_WM_STATE_ABOVE", above); }

bool RequestMaximized(SDL_Window* window, bool maximized) {
  const XTarget target = TargetOf(window);
  if (!target) return false;
  ToWindowManager(target, "_NET_WM_STATE", maximized ? kStateAdd : kStateRemove,
                  static_cast<long>(AtomOf(target.display, "_NET_WM_STATE_MAXIMIZED_VERT")),
                  static_cast<long>(AtomOf(target.display, "_NET_WM_STATE_MAXIMIZED_HORZ")), 1);
  return WindowManagerRuns(target.display);
}

bool SetShape(SDL_Window* window, const std::vector<RECT>& rects) {
  const XTarget target = TargetOf(window);
  if (!target) return false;
  int events = 0, errors = 0;
  if (!XShapeQueryExtension(target.display, &events, &errors)) return false;
  if (rects.empty()) {
    XShapeCombineMask(target.display, target.window, ShapeBounding, 0, 0, None, ShapeSet);
  } else {
    // An empty region (one empty rectangle) leaves nothing of the window to see.
    std::vector<XRectangle> parts;
    for (const RECT& r : rects)
      if (r.right > r.left && r.bottom > r.top)
        parts.push_back(XRectangle{static_cast<short>(r.left), static_cast<short>(r.top),
                                   static_cast<unsigned short>(r.right - r.left),
                                   static_cast<unsigned short>(r.bottom - r.top)});
    XShapeCombineRectangles(target.display, target.window, ShapeBounding, 0, 0, parts.data(),
                            static_cast<int>(parts.size()), ShapeSet, Unsorted);
  }
  XFlush(target.display);
  return true;
}

bool PlaceOnScreen(SDL_Window* window, POINT* place) {
  const XTarget target = TargetOf(window);
  if (!target) return false;
  ::Window child = 0;
  int x = 0, y = 0;
  if (!XTranslateCoordinates(target.display, target.window, DefaultRootWindow(target.display), 0, 0, &x, &y, &child))
    return false;
  *place = POINT{x, y};
  return true;
}

bool RectOnScreen(SDL_Window* window, RECT* rect) {
  POINT place{};
  const XTarget target = TargetOf(window);
  XWindowAttributes attributes{};
  if (!PlaceOnScreen(window, &place) || !XGetWindowAttributes(target.display, target.window, &attributes)) return false;
  *rect = RECT{place.x, place.y, place.x + attributes.width, place.y + attributes.height};
  return true;
}

bool IsStateChange(const SDL_Event& event, unsigned long* window) {
  if (event.type != SDL_SYSWMEVENT || !event.syswm.msg || event.syswm.msg->subsystem != SDL_SYSWM_X11) return false;
  const XEvent& x = event.syswm.msg->msg.x11.event;
  if (x.type != PropertyNotify) return false;
  // Asked once per connection: property changes come often.
  static ::Display* known = nullptr;
  static Atom state = 0;
  if (known != x.xproperty.display) known = x.xproperty.display, state = AtomOf(known, "_NET_WM_STATE");
  if (x.xproperty.atom != state) return false;
  *window = x.xproperty.window;
  return true;
}

bool IsPointerEvent(const SDL_Event& event, POINT* screen) {
  if (event.type != SDL_SYSWMEVENT || !event.syswm.msg || event.syswm.msg->subsystem != SDL_SYSWM_X11) return false;
  const XEvent& x = event.syswm.msg->msg.x11.event;
  switch (x.type) {
    case MotionNotify:
      if (!x.xmotion.same_screen) return false;
      *screen = POINT{x.xmotion.x_root, x.xmotion.y_root};
      return true;
    case ButtonPress:
    case ButtonRelease:
      if (!x.xbutton.same_screen) return false;
      *screen = POINT{x.xbutton.x_root, x.xbutton.y_root};
      return true;
    case EnterNotify:
    case LeaveNotify:
      if (!x.xcrossing.same_screen) return false;
      *screen = POINT{x.xcrossing.x_root, x.xcrossing.y_root};
      return true;
    default: return false;
  }
}

bool IsShowingChange(const SDL_Event& event, unsigned long* window, int* mapping) {
  if (event.type != SDL_SYSWMEVENT || !event.syswm.msg || event.syswm.msg->subsystem != SDL_SYSWM_X11) return false;
  const XEvent& x = event.syswm.msg->msg.x11.event;
  *mapping = 0;
  switch (x.type) {
    case MapNotify: *window = x.xmap.window, *mapping = 1; return x.xmap.event == x.xmap.window;
    case UnmapNotify: *window = x.xunmap.window, *mapping = -1; return x.xunmap.event == x.xunmap.window;
    case PropertyNotify: {
      static ::Display* known = nullptr;
      static Atom wmState = 0, netState = 0;
      if (known != x.xproperty.display)
        known = x.xproperty.display, wmState = AtomOf(known, "WM_STATE"), netState = AtomOf(known, "_NET_WM_STATE");
      *window = x.xproperty.window;
      return x.xproperty.atom == wmState || x.xproperty.atom == netState;
    }
    default: return false;
  }
}

Showing ShowingOnServer(SDL_Window* window) {
  const XTarget target = TargetOf(window);
  if (!target) return Showing::Hidden;
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(target.display, target.window, &attributes)) return Showing::Hidden;
  if (attributes.map_state == IsViewable) return Showing::Viewable;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const Atom wmState = AtomOf(target.display, "WM_STATE");
  bool iconic = false;
  if (XGetWindowProperty(target.display, target.window, wmState, 0, 2, False, wmState, &type, &format, &count, &after,
                         &data) == Success &&
      data && format == 32 && count >= 1)
    iconic = reinterpret_cast<unsigned long*>(data)[0] == IconicState;
  if (data) XFree(data);
  data = nullptr;
  // The extended hints' word for it, which a manager may give without the ICCCM's.
  if (!iconic && XGetWindowProperty(target.display, target.window, AtomOf(target.display, "_NET_WM_STATE"), 0, 64,
                                    False, XA_ATOM, &type, &format, &count, &after, &data) == Success &&
      data && format == 32) {
    const Atom hidden = AtomOf(target.display, "_NET_WM_STATE_HIDDEN");
    const auto* list = reinterpret_cast<unsigned long*>(data);
    iconic = std::find(list, list + count, hidden) != list + count;
  }
  if (data) XFree(data);
  return iconic ? Showing::Iconic : Showing::Hidden;
}

bool OnCurrentDesktop(SDL_Window* window) {
  const XTarget target = TargetOf(window);
  if (!target) return true;
  auto cardinal = [&](::Window on, const char* name, unsigned long* value) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const bool read = XGetWindowProperty(target.display, on, AtomOf(target.display, name), 0, 1, False, XA_CARDINAL,
                                         &type, &format, &count, &after, &data) == Success &&
                      data && format == 32 && count == 1;
    if (read) *value = reinterpret_cast<unsigned long*>(data)[0] & 0xFFFFFFFFul;
    if (data) XFree(data);
    return read;
  };
  // The extended hints' number of a window shown on every desktop.
  constexpr unsigned long kAllDesktops = 0xFFFFFFFFul;
  unsigned long desktop = 0, current = 0;
  if (!cardinal(target.window, "_NET_WM_DESKTOP", &desktop) || desktop == kAllDesktops) return true;
  if (!cardinal(DefaultRootWindow(target.display), "_NET_CURRENT_DESKTOP", &current)) return true;
  return desktop == current;
}

bool WindowManagerRunsFor(SDL_Window* window) {
  const XTarget target = TargetOf(window);
  return target && WindowManagerRuns(target.display);
}

// The requests to iconify a window the program sent itself, by the serial of their request: the
// root sends them back to the program as it hears the requests of other programs.
std::vector<unsigned long>& OwnIconifyRequests() {
  static std::vector<unsigned long> serials;
  return serials;
}

bool RequestIconic(SDL_Window* window) {
  const XTarget target = TargetOf(window);
  if (!target) return false;
  // A window the manager has iconified already is not asked for again (the program follows the
  // manager's iconify with its own minimise); one iconic only with a desktop not shown is.
  if (ShowingOnServer(window) != Showing::Iconic || !OnCurrentDesktop(window)) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = target.window;
    e.xclient.message_type = AtomOf(target.display, "WM_CHANGE_STATE");
    e.xclient.format = 32;
    e.xclient.data.l[0] = IconicState;
    std::vector<unsigned long>& own = OwnIconifyRequests();
    if (own.size() >= 16) own.erase(own.begin());
    own.push_back(NextRequest(target.display));
    XSendEvent(target.display, DefaultRootWindow(target.display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XFlush(target.display);
  }
  return WindowManagerRuns(target.display);
}

void HearRequestsToTheManager(void* connection) {
  auto* display = static_cast<::Display*>(connection);
  if (!display) return;
  // SDL chooses what it hears of the root window again as it makes a window, and the choice
  // replaces the connection's: ours is added to what SDL chose.
  const ::Window root = DefaultRootWindow(display);
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display, root, &attributes) || (attributes.your_event_mask & SubstructureNotifyMask)) return;
  XSelectInput(display, root, attributes.your_event_mask | SubstructureNotifyMask);
  XFlush(display);
}

bool IsIconifyRequest(const SDL_Event& event, unsigned long* window) {
  if (event.type != SDL_SYSWMEVENT || !event.syswm.msg || event.syswm.msg->subsystem != SDL_SYSWM_X11) return false;
  const XEvent& x = event.syswm.msg->msg.x11.event;
  if (x.type != ClientMessage || x.xclient.format != 32 || x.xclient.data.l[0] != IconicState) return false;
  if (x.xclient.message_type != AtomOf(x.xclient.display, "WM_CHANGE_STATE")) return false;
  std::vector<unsigned long>& own = OwnIconifyRequests();
  if (const auto mine = std::find(own.begin(), own.end(), x.xclient.serial); mine != own.end()) {
    own.erase(mine);
    return false;
  }
  *window = x.xclient.window;
  return true;
}

void RequestNormalState(SDL_Window* window) {
  const XTarget target = TargetOf(window);
  if (!target) return;
  // A window the manager has not unmapped yet when it is asked is shown and raised all the same:
  // the manager hears the activation after its iconifying.
  XMapRaised(target.display, target.window);
  ToWindowManager(target, "_NET_ACTIVE_WINDOW", kSourceApplication, CurrentTime, 0);
}

bool ManagerHasMaximized(SDL_Window* window) {
  const XTarget target = TargetOf(window);
  if (!target) return false;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const Atom vertical = AtomOf(target.display, "_NET_WM_STATE_MAXIMIZED_VERT");
  const Atom horizontal = AtomOf(target.display, "_NET_WM_STATE_MAXIMIZED_HORZ");
  int found = 0;
  if (XGetWindowProperty(target.display, target.window, AtomOf(target.display, "_NET_WM_STATE"), 0, 64, False, XA_ATOM,
                         &type, &format, &count, &after, &data) == Success &&
      data && format == 32) {
    const auto* list = reinterpret_cast<unsigned long*>(data);
    for (unsigned long i = 0; i < count; ++i) found |= (list[i] == vertical ? 1 : 0) | (list[i] == horizontal ? 2 : 0);
  }
  if (data) XFree(data);
  return found == 3;
}

void RequestActivation(SDL_Window* window, bool byUser) {
  const XTarget target = TargetOf(window);
  if (!target) return;
  XRaiseWindow(target.display, target.window);
  ToWindowManager(target, "_NET_ACTIVE_WINDOW", byUser ? kSourcePager : kSourceApplication, CurrentTime, 0);
  // With no window manager to hear the request the keyboard is ours to move.
  XWindowAttributes attributes{};
  if (!WindowManagerRuns(target.display) && XGetWindowAttributes(target.display, target.window, &attributes) &&
      attributes.map_state == IsViewable)
    XSetInputFocus(target.display, target.window, RevertToParent, CurrentTime);
  XFlush(target.display);
}

bool KeepAbove(const std::vector<SDL_Window*>& popups, const std::vector<SDL_Window*>& managed) {
  std::vector<::Window> ours;  // the popups' X windows, the topmost first
  ::Display* display = nullptr;
  for (SDL_Window* popup : popups)
    if (const XTarget target = TargetOf(popup)) ours.push_back(target.window), display = target.display;
  if (ours.empty()) return false;
  const ::Window rootWindow = DefaultRootWindow(display);
  // The root's child holding each managed window: its frame under a window manager.
  std::vector<::Window> frames;
  for (SDL_Window* window : managed) {
    ::Window at = TargetOf(window).window;
    for (int depth = 0; at && depth < 16; ++depth) {
      ::Window root = 0, parent = 0, *children = nullptr;
      unsigned count = 0;
      if (!XQueryTree(display, at, &root, &parent, &children, &count)) break;
      if (children) XFree(children);
      if (parent == root) {
        frames.push_back(at);
        break;
      }
      at = parent;
    }
  }
  ::Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, rootWindow, &root, &parent, &children, &count)) return false;
  // From the top down to the lowest popup: the popups in their order, and none of the
  // program's managed windows among them.
  bool wrong = false;
  size_t seen = 0;
  for (unsigned i = count; i-- > 0 && seen < ours.size() && !wrong;) {
    const ::Window child = children[i];
    const auto popup = std::find(ours.begin(), ours.end(), child);
    if (popup != ours.end()) {
      wrong = popup - ours.begin() != static_cast<std::ptrdiff_t>(seen);
      ++seen;
    } else if (std::find(frames.begin(), frames.end(), child) != frames.end()) {
      wrong = true;
    }
  }
  if (children) XFree(children);
  if (!wrong) return false;
  // The topmost first, then the rest right beneath it in order.
  XRaiseWindow(display, ours.front());
  if (ours.size() > 1) XRestackWindows(display, ours.data(), static_cast<int>(ours.size()));
  XFlush(display);
  return true;
}

namespace {

// The extended hints' directions of an interactive move: the whole window with the pointer, and
// the end of one.
constexpr long kMoveWithPointer = 8, kMoveCancel = 11;

bool LeftButtonHeld(const XTarget& target) {
  ::Window root = 0, child = 0;
  int rootX = 0, rootY = 0, x = 0, y = 0;
  unsigned int mask = 0;
  return XQueryPointer(target.display, DefaultRootWindow(target.display), &root, &child, &rootX, &rootY, &x, &y,
                       &mask) &&
         (mask & Button1Mask);
}

}  // namespace

bool ManagerMovesWindows(SDL_Window* window) {
  const XTarget target = TargetOf(window);
  if (!target || !WindowManagerRuns(target.display)) return false;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  bool listed = false;
  if (XGetWindowProperty(target.display, DefaultRootWindow(target.display), AtomOf(target.display, "_NET_SUPPORTED"), 0,
                         4096, False, XA_ATOM, &type, &format, &count, &after, &data) == Success &&
      data && format == 32) {
    const Atom moveResize = AtomOf(target.display, "_NET_WM_MOVERESIZE");
    const auto* list = reinterpret_cast<unsigned long*>(data);
    listed = std::find(list, list + count, moveResize) != list + count;
  }
  if (data) XFree(data);
  return listed;
}

bool RequestMove(SDL_Window* window, POINT pressedAt) {
  const XTarget target = TargetOf(window);
  if (!target) return false;
  // A button already released would leave the manager moving the window with a free pointer
  // until the next click.
  if (!LeftButtonHeld(target)) return false;
  // The pointer is the manager's from here: the grab the press gave us (and SDL's own) goes
  // first, or the manager could not take it.
  XUngrabPointer(target.display, CurrentTime);
  ToWindowManager(target, "_NET_WM_MOVERESIZE", pressedAt.x, pressedAt.y, kMoveWithPointer, Button1,
                  kSourceApplication);
  // The release goes to the manager, which holds the pointer now: SDL, which saw the press,
  // hears of one of its own making, or it would take the next press for none and drop it.
  XEvent release{};
  release.xbutton.type = ButtonRelease;
  release.xbutton.window = target.window;
  release.xbutton.root = DefaultRootWindow(target.display);
  release.xbutton.time = CurrentTime;
  release.xbutton.state = Button1Mask;
  release.xbutton.button = Button1;
  release.xbutton.same_screen = True;
  POINT place{};
  if (PlaceOnScreen(window, &place)) release.xbutton.x = pressedAt.x - place.x, release.xbutton.y = pressedAt.y - place.y;
  release.xbutton.x_root = pressedAt.x;
  release.xbutton.y_root = pressedAt.y;
  XSendEvent(target.display, target.window, False, NoEventMask, &release);
  XFlush(target.display);
  return true;
}

void CancelMove(SDL_Window* window) {
  const XTarget target = TargetOf(window);
  if (target) ToWindowManager(target, "_NET_WM_MOVERESIZE", 0, 0, kMoveCancel, Button1, kSourceApplication);
}

bool LeftButtonHeld(SDL_Window* window) {
  const XTarget target = TargetOf(window);
  return target && LeftButtonHeld(target);
}

bool IsOwnRelease(const SDL_Event& event) {
  if (event.type != SDL_SYSWMEVENT || !event.syswm.msg || event.syswm.msg->subsystem != SDL_SYSWM_X11) return false;
  const XEvent& x = event.syswm.msg->msg.x11.event;
  return x.type == ButtonRelease && x.xbutton.send_event && x.xbutton.button == Button1;
}

void* XConnectionOf(SDL_Window* window) { return TargetOf(window).display; }

int XConnectionFd(void* connection) { return connection ? ConnectionNumber(static_cast<::Display*>(connection)) : -1; }

bool XEventsWaiting(void* connection) { return connection && XPending(static_cast<::Display*>(connection)) > 0; }

}  // namespace platform::display::detail
