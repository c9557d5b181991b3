#pragma once

// A test's own connection to an X server (an Xvfb of the test's own), for tests that look at the
// windows a program shows as a window manager or a file manager would. For the length of the
// connection an error handler is installed that records the server's errors instead of ending
// the test program, as Xlib's default handler does: a window can vanish between the listing of
// the windows and the reading of one of them, and that is an answer (the window is gone), not
// the end of the test. Calls that failed return their failure as usual; Error() tells which
// error the server sent last.
//
// Header-only, for test targets that link libX11 themselves. Include it after every other
// header: Xlib's macros (None, Status, Bool ...) must not meet them. Made and destroyed on one
// thread; connections may nest (each restores the handler it replaced).

#include <X11/Xlib.h>

#include <atomic>
#include <string>

namespace platform::testing {

class XConnection {
 public:
  explicit XConnection(const std::string& display) : m_previous(XSetErrorHandler(&XConnection::OnError)) {
    m_display = XOpenDisplay(display.c_str());
  }
  ~XConnection() {
    if (m_display) XCloseDisplay(m_display);
    XSetErrorHandler(m_previous);
  }
  XConnection(const XConnection&) = delete;
  XConnection& operator=(const XConnection&) = delete;

  // Null when the server could not be reached.
  ::Display* Get() const { return m_display; }
  operator ::Display*() const { return m_display; }

  // The code of the last error the server answered with since the last call (BadWindow ...),
  // or 0; waits for the answers to every request sent so far first.
  int TakeError() {
    if (m_display) XSync(m_display, False);
    return s_lastError.exchange(0);
  }

 private:
  static int OnError(::Display*, XErrorEvent* error) {
    s_lastError = error->error_code;
    return 0;
  }

  static inline std::atomic<int> s_lastError{0};
  XErrorHandler m_previous;
  ::Display* m_display = nullptr;
};

// The window named `title` (WM_NAME) anywhere under `under` (the root window when 0): a client's
// window inside its window manager's frame too. 0 when there is none. The errors of a window
// that goes meanwhile are left for the connection's handler.
inline ::Window FindNamedWindow(::Display* display, const std::string& title, ::Window under = 0) {
  if (!under) under = DefaultRootWindow(display);
  ::Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, under, &root, &parent, &children, &count)) return 0;
  ::Window found = 0;
  for (unsigned i = 0; i < count && !found; ++i) {
    char* name = nullptr;
    if (XFetchName(display, children[i], &name) && name) {
      if (title == name) found = children[i];
      XFree(name);
    }
    if (!found) found = FindNamedWindow(display, title, children[i]);
  }
  if (children) XFree(children);
  return found;
}

}  // namespace platform::testing
