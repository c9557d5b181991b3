// xdnd-drop: drops files on an X window as a file manager does, for tests of desktop drops.
//
//   xdnd-drop [--display :N] --x X --y Y [--timeout SECONDS] FILE...
//
// Warps the pointer to (X, Y) on the root window (desktop coordinates), finds the window there
// that takes drops (XdndAware), and plays the dragging side of the XDND protocol: XdndEnter
// offering text/uri-list, XdndPosition, and, once the target accepts, XdndDrop; it then serves
// the XdndSelection with the files as percent-encoded file URIs (relative names are made
// absolute) and waits for XdndFinished. Exit status: 0 when the target finished the drop and
// accepted it; 1 when it refused the drop or did not answer in time (the target's window is
// waited for as well); 2 for a wrong command line or no X display. What went wrong goes to
// standard error.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr long kXdndVersion = 5;
using Clock = std::chrono::steady_clock;

// A window can go between two requests (one under the point closing while it is looked at, the
// target closing during the drop): the server's error answers that request, whose failure the
// caller sees, and does not end the drop as Xlib's default handler would.
int OnXError(Display*, XErrorEvent*) { return 0; }

struct Options {
  std::string display;
  int x = INT_MIN, y = INT_MIN;
  int timeoutSeconds = 10;
  std::vector<std::string> files;
};

void Usage() {
  std::fprintf(stderr,
               "usage: xdnd-drop [--display :N] --x X --y Y [--timeout SECONDS] FILE...\n"
               "Drops the files on the X window under (X, Y) as a file manager does (XDND, text/uri-list).\n");
}

bool ParseInt(const char* text, int* value) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (!*text || *end || v < INT_MIN || v > INT_MAX) return false;
  *value = static_cast<int>(v);
  return true;
}

bool ParseOptions(int argc, char** argv, Options* options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](const char** out) {
      if (i + 1 >= argc) return false;
      *out = argv[++i];
      return true;
    };
    const char* text = nullptr;
    if (arg == "--display") {
      if (!value(&text)) return false;
      options->display = text;
    } else if (arg == "--x") {
      if (!value(&text) || !ParseInt(text, &options->x)) return false;
    } else if (arg == "--y") {
      if (!value(&text) || !ParseInt(text, &options->y)) return false;
    } else if (arg == "--timeout") {
      if (!value(&text) || !ParseInt(text, &options->timeoutSeconds) || options->timeoutSeconds <= 0) return false;
    } else if (arg == "--") {
      for (++i; i < argc; ++i) options->files.push_back(argv[i]);
    } else if (arg.rfind("--", 0) == 0) {
      return false;
    } else {
      options->files.push_back(arg);
    }
  }
  return options->x != INT_MIN && options->y != INT_MIN && !options->files.empty();
}

// "file://" and the absolute path with every byte outside the unreserved set and "/"
// percent-encoded (UTF-8 names byte by byte).
std::string FileUri(const std::string& file) {
  std::string path = file;
  if (path.empty() || path[0] != '/') {
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd)) path = std::string(cwd) + "/" + path;
  }
  std::string uri = "file://";
  for (unsigned char c : path) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || std::strchr("-._~/", c)) {
      uri += static_cast<char>(c);
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      uri += escaped;
    }
  }
  return uri;
}

class Dropper {
 public:
  Dropper(Display* display, const Options& options) : m_display(display), m_options(options) {
    m_root = DefaultRootWindow(display);
    auto atom = [&](const char* name) { return XInternAtom(display, name, False); };
    m_xdndAware = atom("XdndAware");
    m_xdndEnter = atom("XdndEnter");
    m_xdndPosition = atom("XdndPosition");
    m_xdndStatus = atom("XdndStatus");
    m_xdndLeave = atom("XdndLeave");
    m_xdndDrop = atom("XdndDrop");
    m_xdndFinished = atom("XdndFinished");
    m_xdndSelection = atom("XdndSelection");
    m_xdndActionCopy = atom("XdndActionCopy");
    m_uriList = atom("text/uri-list");
    m_targets = atom("TARGETS");
    m_timestampProperty = atom("XDND_DROP_TIME");
    m_deadline = Clock::now() + std::chrono::seconds(options.timeoutSeconds);
    for (const std::string& file : options.files) m_payload += FileUri(file) + "\r\n";
  }
  ~Dropper() {
    if (m_source) XDestroyWindow(m_display, m_source);
  }

  int Run() {
    XWarpPointer(m_display, None, m_root, 0, 0, 0, 0, m_options.x, m_options.y);
    XSync(m_display, False);
    m_target = WaitForTarget();
    if (!m_target) return Fail("no window taking drops at " + Where());
    // The source window owns the selection and hears the target's answers.
    XSetWindowAttributes attributes{};
    attributes.event_mask = PropertyChangeMask;
    m_source = XCreateWindow(m_display, m_root, -10, -10, 1, 1, 0, CopyFromParent, InputOnly, CopyFromParent,
                             CWEventMask, &attributes);
    m_time = ServerTime();
    XSetSelectionOwner(m_display, m_xdndSelection, m_source, m_time);
    if (XGetSelectionOwner(m_display, m_xdndSelection) != m_source) return Fail("cannot own the XdndSelection");

    Send(m_xdndEnter, {static_cast<long>(m_source), kXdndVersion << 24, static_cast<long>(m_uriList), None, None});
    Send(m_xdndPosition, {static_cast<long>(m_source), 0, (static_cast<long>(m_options.x) << 16) | (m_options.y & 0xFFFF),
                          static_cast<long>(m_time), static_cast<long>(m_xdndActionCopy)});
    XEvent status;
    if (!WaitForMessage(m_xdndStatus, &status)) return Fail("the target did not answer the drag at " + Where());
    if (!(status.xclient.data.l[1] & 1)) {
      Send(m_xdndLeave, {static_cast<long>(m_source), 0, 0, 0, 0});
      XSync(m_display, False);
      return Fail("the target refused the files at " + Where());
    }
    Send(m_xdndDrop, {static_cast<long>(m_source), 0, static_cast<long>(m_time), 0, 0});
    XEvent finished;
    if (!WaitForMessage(m_xdndFinished, &finished)) return Fail("the target did not finish the drop");
    // Version 5 targets say whether they took the drop; older ones finish only when they did.
    if (!(finished.xclient.data.l[1] & 1)) return Fail("the target did not accept the drop");
    return 0;
  }

 private:
  std::string Where() const { return "(" + std::to_string(m_options.x) + ", " + std::to_string(m_options.y) + ")"; }

  int Fail(const std::string& message) const {
    std::fprintf(stderr, "xdnd-drop: %s\n", message.c_str());
    return 1;
  }

  bool IsAware(Window window) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const bool aware = XGetWindowProperty(m_display, window, m_xdndAware, 0, 1, False, AnyPropertyType, &type, &format,
                                          &count, &after, &data) == Success &&
                       type != None && count > 0;
    if (data) XFree(data);
    return aware;
  }

  // The window under the point that takes drops: a top-level window, or one inside the
  // desktop's frame around it.
  Window FindTarget() {
    Window window = m_root;
    for (int depth = 0; depth < 16; ++depth) {
      Window child = None;
      int x = 0, y = 0;
      if (!XTranslateCoordinates(m_display, m_root, window, m_options.x, m_options.y, &x, &y, &child) || !child)
        return None;
      if (IsAware(child)) return child;
      window = child;
    }
    return None;
  }

  // The window may not be up yet: asked again until the deadline.
  Window WaitForTarget() {
    for (;;) {
      if (Window target = FindTarget()) return target;
      if (Clock::now() >= m_deadline) return None;
      usleep(50 * 1000);
    }
  }

  // A server timestamp, from a property change on our window.
  Time ServerTime() {
    const unsigned char none = 0;
    XChangeProperty(m_display, m_source, m_timestampProperty, XA_STRING, 8, PropModeAppend, &none, 0);
    XEvent event;
    while (Next(&event)) {
      if (event.type == PropertyNotify && event.xproperty.window == m_source) return event.xproperty.time;
      Serve(event);
    }
    return CurrentTime;
  }

  void Send(Atom type, std::initializer_list<long> data) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.display = m_display;
    event.xclient.window = m_target;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    int i = 0;
    for (long value : data) event.xclient.data.l[i++] = value;
    XSendEvent(m_display, m_target, False, NoEventMask, &event);
    XFlush(m_display);
  }

  // The next event, waiting until the deadline; false when it passed.
  bool Next(XEvent* event) {
    for (;;) {
      if (XPending(m_display)) {
        XNextEvent(m_display, event);
        return true;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - Clock::now()).count();
      if (left <= 0) return false;
      pollfd p{ConnectionNumber(m_display), POLLIN, 0};
      poll(&p, 1, static_cast<int>(left));
    }
  }

  // Waits for a client message of that type to the source window, serving the selection
  // meanwhile.
  bool WaitForMessage(Atom type, XEvent* out) {
    while (Next(out)) {
      if (out->type == ClientMessage && out->xclient.window == m_source && out->xclient.message_type == type)
        return true;
      Serve(*out);
    }
    return false;
  }

  // Answers requests for the selection: the file list as text/uri-list, or the targets.
  void Serve(const XEvent& event) {
    if (event.type != SelectionRequest) return;
    const XSelectionRequestEvent& request = event.xselectionrequest;
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.display = m_display;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.time = request.time;
    // Old clients name no property: the target's name is the property then.
    const Atom property = request.property != None ? request.property : request.target;
    reply.xselection.property = None;
    if (request.selection == m_xdndSelection && request.target == m_uriList) {
      XChangeProperty(m_display, request.requestor, property, m_uriList, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(m_payload.data()), static_cast<int>(m_payload.size()));
      reply.xselection.property = property;
    } else if (request.selection == m_xdndSelection && request.target == m_targets) {
      const Atom targets[] = {m_targets, m_uriList};
      XChangeProperty(m_display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(targets), 2);
      reply.xselection.property = property;
    }
    XSendEvent(m_display, request.requestor, False, NoEventMask, &reply);
    XFlush(m_display);
  }

  Display* m_display;
  const Options& m_options;
  Window m_root = None, m_source = None, m_target = None;
  Time m_time = CurrentTime;
  Clock::time_point m_deadline;
  std::string m_payload;
  Atom m_xdndAware, m_xdndEnter, m_xdndPosition, m_xdndStatus, m_xdndLeave, m_xdndDrop, m_xdndFinished;
  Atom m_xdndSelection, m_xdndActionCopy, m_uriList, m_targets, m_timestampProperty;
};

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, &options)) {
    Usage();
    return 2;
  }
  Display* display = XOpenDisplay(options.display.empty() ? nullptr : options.display.c_str());
  if (!display) {
    std::fprintf(stderr, "xdnd-drop: cannot open the X display '%s'\n",
                 options.display.empty() ? (std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "") : options.display.c_str());
    return 2;
  }
  XSetErrorHandler(&OnXError);
  int status;
  {
    Dropper dropper(display, options);
    status = dropper.Run();
  }
  XCloseDisplay(display);
  return status;
}
