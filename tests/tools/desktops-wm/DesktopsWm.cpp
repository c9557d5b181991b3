// desktops-wm: a small window manager of virtual desktops for the tests under X, one that hides
// the windows of a desktop that is not shown the way the ICCCM allows: it unmaps them and sets
// their WM_STATE to IconicState (their _NET_WM_DESKTOP says they are on another desktop, and
// _NET_WM_STATE_HIDDEN stays off: they are not minimised).
//
//   desktops-wm [--display :N] [--frames] [--modal-stays] [--verbose]
//
// It does not reparent, unless --frames: then each window goes into a frame of its own (no
// decoration), which is mapped a moment after the window itself, as a manager that draws its
// frame first does. With --modal-stays a window iconified keeps its modal transients on the
// screen, as KWin does so that a job's progress can still be watched. What it does, in the
// protocols' terms:
// - A window mapped (MapRequest) is managed: on the current desktop it is mapped, raised, in
//   NormalState and given the keyboard; on another desktop (its _NET_WM_DESKTOP) it stays
//   unmapped in IconicState. A window transient for an iconified one is mapped, then iconified
//   with it. A managed window the client maps again while it is iconic comes
//   back (ICCCM 4.1.4).
// - WM_CHANGE_STATE with IconicState iconifies a window and the windows transient for it:
//   unmapped, IconicState, _NET_WM_STATE_HIDDEN (with --modal-stays, but for the modal ones).
// - _NET_ACTIVE_WINDOW shows the window's desktop, brings back the window's family (its
//   transient-for chain and the windows transient for them) when it is iconified, raises it
//   with its transients above it, and gives the keyboard to its modal transient when it has one
//   (else to the window).
// - _NET_CURRENT_DESKTOP switches desktops: the root's property first, then the windows of the
//   other desktops are hidden and those of the shown one that are not iconified mapped.
// - _NET_WM_STATE requests change the window's state (_NET_WM_STATE_HIDDEN is the manager's
//   own and is not changed by them); _NET_WM_DESKTOP moves a window; _NET_REQUEST_FRAME_EXTENTS
//   and every managed window get _NET_FRAME_EXTENTS of 0 (there is no frame).
// - A window the client unmaps (or withdraws with a synthetic UnmapNotify) loses WM_STATE,
//   _NET_WM_DESKTOP and _NET_WM_STATE; a destroyed one is forgotten.
//
// Exit status 1 when another window manager has the screen or the display cannot be opened;
// otherwise it runs until it is ended (SIGTERM). With --verbose it says what it does on
// standard error.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr unsigned long kAllDesktops = 0xFFFFFFFFul;
constexpr long kDesktops = 2;
constexpr long kStateRemove = 0, kStateAdd = 1, kStateToggle = 2;

Display* g_display = nullptr;
Window g_root = 0;
bool g_verbose = false;
// --frames: each window goes into a frame of the manager's, mapped a moment after the window
// itself (as a manager that draws its frame first does): until then the window is mapped but
// not viewable.
bool g_frames = false;
// --modal-stays: iconifying a window leaves its modal transients up.
bool g_modalStays = false;
bool g_otherManager = false;

struct Client {
  Window window = 0;
  Window frame = 0;          // with --frames
  unsigned long desktop = 0;
  bool iconic = false;       // iconified (minimised), whatever desktop shows
  bool mapped = false;       // mapped by us
  int ignoreUnmaps = 0;      // our own unmaps still to come as UnmapNotify
};

std::map<Window, Client> g_clients;
std::vector<Window> g_stack;  // managed windows, bottom first
unsigned long g_currentDesktop = 0;

Atom A(const char* name) { return XInternAtom(g_display, name, False); }

void Say(const char* what, Window window) {
  if (g_verbose) std::fprintf(stderr, "desktops-wm: %s 0x%lx\n", what, window);
}

int OnError(Display*, XErrorEvent* error) {
  // A window can go at any moment: its requests fail, and the manager goes on.
  if (g_verbose) std::fprintf(stderr, "desktops-wm: error %d (request %d)\n", error->error_code, error->request_code);
  return 0;
}

int OnStartError(Display*, XErrorEvent* error) {
  if (error->error_code == BadAccess) g_otherManager = true;
  return 0;
}

std::vector<long> Longs(Window window, Atom property, Atom type) {
  std::vector<long> out;
  Atom actual = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(g_display, window, property, 0, 256, False, type, &actual, &format, &count, &after, &data) ==
          Success &&
      data && format == 32)
    out.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count);
  if (data) XFree(data);
  return out;
}

void SetCardinal(Window window, const char* property, unsigned long value) {
  const long v = static_cast<long>(value);
  XChangeProperty(g_display, window, A(property), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&v), 1);
}

void SetWmState(Window window, long state) {
  const long data[2] = {state, 0};
  XChangeProperty(g_display, window, A("WM_STATE"), A("WM_STATE"), 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(data), 2);
}

void SetNetState(Window window, Atom state, bool present) {
  std::vector<long> states = Longs(window, A("_NET_WM_STATE"), XA_ATOM);
  states.erase(std::remove(states.begin(), states.end(), static_cast<long>(state)), states.end());
  if (present) states.push_back(static_cast<long>(state));
  XChangeProperty(g_display, window, A("_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(states.data()), static_cast<int>(states.size()));
}

bool HasNetState(Window window, Atom state) {
  const std::vector<long> states = Longs(window, A("_NET_WM_STATE"), XA_ATOM);
  return std::find(states.begin(), states.end(), static_cast<long>(state)) != states.end();
}

Window TransientFor(Window window) {
  Window owner = 0;
  return XGetTransientForHint(g_display, window, &owner) ? owner : 0;
}

bool OnShownDesktop(const Client& c) { return c.desktop == kAllDesktops || c.desktop == g_currentDesktop; }

void SetActive(Window window) {
  const long v = static_cast<long>(window);
  XChangeProperty(g_display, g_root, A("_NET_ACTIVE_WINDOW"), XA_WINDOW, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&v), 1);
}

// Gives the keyboard to a window the server shows.
void Focus(Window window) {
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(g_display, window, &attributes) || attributes.map_state != IsViewable) return;
  XSetInputFocus(g_display, window, RevertToPointerRoot, CurrentTime);
  SetActive(window);
  Say("focus", window);
}

// The root's child that holds a managed window: its frame, or the window itself.
Window Outer(Window window) {
  auto it = g_clients.find(window);
  return it != g_clients.end() && it->second.frame ? it->second.frame : window;
}

void Raise(Window window) {
  XRaiseWindow(g_display, Outer(window));
  g_stack.erase(std::remove(g_stack.begin(), g_stack.end(), window), g_stack.end());
  g_stack.push_back(window);
}

// The managed windows transient for `window`, and theirs.
std::vector<Window> TransientsOf(Window window) {
  std::vector<Window> found;
  std::vector<Window> owners{window};
  for (size_t i = 0; i < owners.size() && i < 64; ++i)
    for (const auto& [w, c] : g_clients)
      if (w != window && TransientFor(w) == owners[i] &&
          std::find(found.begin(), found.end(), w) == found.end()) {
        found.push_back(w);
        owners.push_back(w);
      }
  return found;
}

// Shows a managed window the current desktop holds and that is not iconified.
void MapClient(Client& c) {
  if (!c.mapped) {
    XMapWindow(g_display, c.window);
    c.mapped = true;
    if (c.frame) {
      XSync(g_display, False);
      usleep(300 * 1000);
      XMapWindow(g_display, c.frame);
    }
  }
  SetWmState(c.window, NormalState);
}

// Hides a window: unmapped, and in IconicState (ICCCM 4.1.3.1: a window the user cannot see on
// the screen, on another desktop or minimised, is iconic).
void UnmapClient(Client& c) {
  if (c.mapped) {
    XUnmapWindow(g_display, c.window);
    if (c.frame) XUnmapWindow(g_display, c.frame);
    c.mapped = false;
    ++c.ignoreUnmaps;
  }
  SetWmState(c.window, IconicState);
}

void Iconify(Client& c) {
  Say("iconify", c.window);
  c.iconic = true;
  UnmapClient(c);
  SetNetState(c.window, A("_NET_WM_STATE_HIDDEN"), true);
}

void Deiconify(Client& c) {
  Say("deiconify", c.window);
  c.iconic = false;
  SetNetState(c.window, A("_NET_WM_STATE_HIDDEN"), false);
  if (OnShownDesktop(c)) MapClient(c);
}

void FocusTopmostShown() {
  for (auto it = g_stack.rbegin(); it != g_stack.rend(); ++it) {
    auto c = g_clients.find(*it);
    if (c != g_clients.end() && c->second.mapped) {
      Focus(*it);
      return;
    }
  }
  XSetInputFocus(g_display, PointerRoot, RevertToPointerRoot, CurrentTime);
  SetActive(0);
}

void SwitchDesktop(unsigned long desktop) {
  if (desktop >= static_cast<unsigned long>(kDesktops) || desktop == g_currentDesktop) return;
  Say("desktop", desktop);
  g_currentDesktop = desktop;
  SetCardinal(g_root, "_NET_CURRENT_DESKTOP", desktop);
  for (auto& [w, c] : g_clients) {
    if (!OnShownDesktop(c)) UnmapClient(c);
    else if (!c.iconic) MapClient(c);
  }
  FocusTopmostShown();
}

void Activate(Client& c) {
  Say("activate", c.window);
  if (!OnShownDesktop(c)) SwitchDesktop(c.desktop);
  // The whole family comes back: up the transient-for chain, and every window transient for it.
  Window top = c.window;
  for (int depth = 0; depth < 16; ++depth) {
    const Window owner = TransientFor(top);
    if (!owner || !g_clients.count(owner)) break;
    top = owner;
  }
  std::vector<Window> family{top};
  for (Window w : TransientsOf(top)) family.push_back(w);
  for (Window w : family) {
    Client& member = g_clients[w];
    if (member.iconic) Deiconify(member);
  }
  Raise(c.window);
  Window keyboard = c.window;
  for (Window w : TransientsOf(c.window)) {
    Raise(w);
    if (HasNetState(w, A("_NET_WM_STATE_MODAL")) && g_clients[w].mapped) keyboard = w;
  }
  Focus(keyboard);
}

Client& Manage(Window window) {
  Client& c = g_clients[window];
  c.window = window;
  c.desktop = g_currentDesktop;
  const std::vector<long> desktop = Longs(window, A("_NET_WM_DESKTOP"), XA_CARDINAL);
  if (!desktop.empty() && (static_cast<unsigned long>(desktop[0]) < static_cast<unsigned long>(kDesktops) ||
                           static_cast<unsigned long>(desktop[0]) == kAllDesktops))
    c.desktop = static_cast<unsigned long>(desktop[0]);
  SetCardinal(window, "_NET_WM_DESKTOP", c.desktop);
  const long extents[4] = {0, 0, 0, 0};
  XChangeProperty(g_display, window, A("_NET_FRAME_EXTENTS"), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(extents), 4);
  if (XWMHints* hints = XGetWMHints(g_display, window)) {
    if ((hints->flags & StateHint) && hints->initial_state == IconicState) c.iconic = true;
    XFree(hints);
  }
  if (g_frames) {
    XWindowAttributes attributes{};
    XGetWindowAttributes(g_display, window, &attributes);
    c.frame = XCreateSimpleWindow(g_display, g_root, attributes.x, attributes.y,
                                  static_cast<unsigned>(std::max(1, attributes.width)),
                                  static_cast<unsigned>(std::max(1, attributes.height)), 0, 0, 0);
    XSelectInput(g_display, c.frame, SubstructureRedirectMask | SubstructureNotifyMask);
    XAddToSaveSet(g_display, window);
    XReparentWindow(g_display, window, c.frame, 0, 0);
  }
  g_stack.push_back(window);
  Say("manage", window);
  return c;
}

void Unmanage(Window window, bool withdrawn) {
  auto it = g_clients.find(window);
  if (it == g_clients.end()) return;
  Say(withdrawn ? "withdrawn" : "gone", window);
  if (const Window frame = it->second.frame) {
    if (withdrawn) {
      XWindowAttributes attributes{};
      XGetWindowAttributes(g_display, frame, &attributes);
      XReparentWindow(g_display, window, g_root, attributes.x, attributes.y);
      XRemoveFromSaveSet(g_display, window);
    }
    XDestroyWindow(g_display, frame);
  }
  if (withdrawn) {
    // ICCCM 4.1.3.1 and the extended hints: a withdrawn window keeps none of the manager's words.
    XDeleteProperty(g_display, window, A("WM_STATE"));
    XDeleteProperty(g_display, window, A("_NET_WM_DESKTOP"));
    XDeleteProperty(g_display, window, A("_NET_WM_STATE"));
  }
  g_clients.erase(it);
  g_stack.erase(std::remove(g_stack.begin(), g_stack.end(), window), g_stack.end());
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(g_display, &focus, &revert);
  if (focus == window || focus == None || focus == PointerRoot) FocusTopmostShown();
}

void OnMapRequest(const XMapRequestEvent& e) {
  auto it = g_clients.find(e.window);
  Client& c = it != g_clients.end() ? it->second : Manage(e.window);
  if (it != g_clients.end() && c.iconic) {
    // The client maps its iconic window: it asks for NormalState.
    Activate(c);
    return;
  }
  if (c.iconic) {
    Iconify(c);
    return;
  }
  if (!OnShownDesktop(c)) {
    UnmapClient(c);
    return;
  }
  MapClient(c);
  // A window for an iconified one goes with it: shown (its client sees it mapped), then
  // iconified along.
  for (Window owner = TransientFor(c.window), depth = 0; owner && depth < 16; owner = TransientFor(owner), ++depth) {
    auto o = g_clients.find(owner);
    if (o != g_clients.end() && o->second.iconic) {
      XSync(g_display, False);
      Iconify(c);
      return;
    }
  }
  Raise(c.window);
  Focus(c.window);
}

void OnConfigureRequest(const XConfigureRequestEvent& e) {
  // A managed window asking to be raised goes on top with its transients above it, as the
  // extended hints keep a transient above the window it is for.
  if (g_clients.count(e.window) && (e.value_mask & CWStackMode) && e.detail == Above && !(e.value_mask & CWSibling)) {
    Raise(e.window);
    for (Window w : TransientsOf(e.window)) Raise(w);
  }
  XWindowChanges changes{};
  changes.x = e.x;
  changes.y = e.y;
  changes.width = e.width;
  changes.height = e.height;
  changes.border_width = e.border_width;
  changes.sibling = e.above;
  changes.stack_mode = e.detail;
  unsigned mask = static_cast<unsigned>(e.value_mask);
  if (g_clients.count(e.window)) mask &= ~static_cast<unsigned>(CWStackMode | CWSibling);
  const Window frame = Outer(e.window);
  if (frame != e.window) {
    // The frame takes the place, the window inside it the size.
    XConfigureWindow(g_display, frame, mask & static_cast<unsigned>(CWX | CWY | CWWidth | CWHeight), &changes);
    XConfigureWindow(g_display, e.window, mask & static_cast<unsigned>(CWWidth | CWHeight | CWBorderWidth), &changes);
    return;
  }
  XConfigureWindow(g_display, e.window, mask, &changes);
}

void OnClientMessage(const XClientMessageEvent& e) {
  if (e.format != 32) return;
  if (e.message_type == A("_NET_CURRENT_DESKTOP")) {
    SwitchDesktop(static_cast<unsigned long>(e.data.l[0]));
    return;
  }
  if (e.message_type == A("_NET_REQUEST_FRAME_EXTENTS")) {
    const long extents[4] = {0, 0, 0, 0};
    XChangeProperty(g_display, e.window, A("_NET_FRAME_EXTENTS"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(extents), 4);
    return;
  }
  auto it = g_clients.find(e.window);
  if (it == g_clients.end()) return;
  Client& c = it->second;
  if (e.message_type == A("WM_CHANGE_STATE")) {
    if (e.data.l[0] != IconicState) return;
    Iconify(c);
    for (Window w : TransientsOf(c.window))
      if (!g_modalStays || !HasNetState(w, A("_NET_WM_STATE_MODAL"))) Iconify(g_clients[w]);
    FocusTopmostShown();
  } else if (e.message_type == A("_NET_ACTIVE_WINDOW")) {
    Activate(c);
  } else if (e.message_type == A("_NET_WM_DESKTOP")) {
    const unsigned long desktop = static_cast<unsigned long>(e.data.l[0]);
    if (desktop >= static_cast<unsigned long>(kDesktops) && desktop != kAllDesktops) return;
    c.desktop = desktop;
    SetCardinal(c.window, "_NET_WM_DESKTOP", desktop);
    if (!OnShownDesktop(c)) UnmapClient(c);
    else if (!c.iconic) MapClient(c);
  } else if (e.message_type == A("_NET_WM_STATE")) {
    for (int i = 1; i <= 2; ++i) {
      const Atom state = static_cast<Atom>(e.data.l[i]);
      if (!state || state == A("_NET_WM_STATE_HIDDEN")) continue;
      const bool present = e.data.l[0] == kStateAdd || (e.data.l[0] == kStateToggle && !HasNetState(c.window, state));
      if (e.data.l[0] == kStateRemove || e.data.l[0] == kStateAdd || e.data.l[0] == kStateToggle)
        SetNetState(c.window, state, present);
    }
  }
}

void OnUnmap(const XUnmapEvent& e) {
  auto it = g_clients.find(e.window);
  if (it == g_clients.end()) return;
  Client& c = it->second;
  if (!e.send_event && c.ignoreUnmaps > 0) {
    --c.ignoreUnmaps;
    return;
  }
  // The client unmapped its window, or (synthetic) withdrew an iconic one.
  Unmanage(e.window, true);
}

bool Start(const std::string& displayName) {
  g_display = XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str());
  if (!g_display) {
    std::fprintf(stderr, "desktops-wm: cannot open the display %s\n", displayName.c_str());
    return false;
  }
  g_root = DefaultRootWindow(g_display);
  XSetErrorHandler(&OnStartError);
  XSelectInput(g_display, g_root, SubstructureRedirectMask | SubstructureNotifyMask | PropertyChangeMask);
  XSync(g_display, False);
  XSetErrorHandler(&OnError);
  if (g_otherManager) {
    std::fprintf(stderr, "desktops-wm: another window manager has the screen\n");
    return false;
  }
  const Window check = XCreateSimpleWindow(g_display, g_root, -10, -10, 1, 1, 0, 0, 0);
  const long checkValue = static_cast<long>(check);
  for (Window on : {g_root, check})
    XChangeProperty(g_display, on, A("_NET_SUPPORTING_WM_CHECK"), XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&checkValue), 1);
  const char name[] = "desktops-wm";
  XChangeProperty(g_display, check, A("_NET_WM_NAME"), A("UTF8_STRING"), 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(name), static_cast<int>(std::strlen(name)));
  const char* supported[] = {"_NET_SUPPORTED",         "_NET_SUPPORTING_WM_CHECK", "_NET_NUMBER_OF_DESKTOPS",
                             "_NET_CURRENT_DESKTOP",   "_NET_WM_DESKTOP",          "_NET_ACTIVE_WINDOW",
                             "_NET_WM_STATE",          "_NET_WM_STATE_HIDDEN",     "_NET_WM_STATE_MODAL",
                             "_NET_FRAME_EXTENTS",     "_NET_REQUEST_FRAME_EXTENTS"};
  std::vector<long> atoms;
  for (const char* s : supported) atoms.push_back(static_cast<long>(A(s)));
  XChangeProperty(g_display, g_root, A("_NET_SUPPORTED"), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(atoms.data()), static_cast<int>(atoms.size()));
  SetCardinal(g_root, "_NET_NUMBER_OF_DESKTOPS", kDesktops);
  SetCardinal(g_root, "_NET_CURRENT_DESKTOP", 0);
  // Windows shown before it started are taken in as they are.
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (XQueryTree(g_display, g_root, &root, &parent, &children, &count)) {
    for (unsigned i = 0; i < count; ++i) {
      XWindowAttributes attributes{};
      if (children[i] == check || !XGetWindowAttributes(g_display, children[i], &attributes) ||
          attributes.override_redirect || attributes.map_state != IsViewable)
        continue;
      Client& c = Manage(children[i]);
      c.mapped = true;
      SetWmState(c.window, NormalState);
    }
    if (children) XFree(children);
  }
  XSync(g_display, False);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string displayName;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--display") && i + 1 < argc) displayName = argv[++i];
    else if (!std::strcmp(argv[i], "--verbose")) g_verbose = true;
    else if (!std::strcmp(argv[i], "--frames")) g_frames = true;
    else if (!std::strcmp(argv[i], "--modal-stays")) g_modalStays = true;
    else {
      std::fprintf(stderr, "usage: desktops-wm [--display :N] [--frames] [--modal-stays] [--verbose]\n");
      return 2;
    }
  }
  if (!Start(displayName)) return 1;
  for (;;) {
    XEvent e;
    XNextEvent(g_display, &e);
    switch (e.type) {
      case MapRequest: OnMapRequest(e.xmaprequest); break;
      case ConfigureRequest: OnConfigureRequest(e.xconfigurerequest); break;
      case ClientMessage: OnClientMessage(e.xclient); break;
      case UnmapNotify:
        if (e.xunmap.event == g_root || e.xunmap.event == Outer(e.xunmap.window)) OnUnmap(e.xunmap);
        break;
      case DestroyNotify: Unmanage(e.xdestroywindow.window, false); break;
      default: break;
    }
    XFlush(g_display);
  }
}
