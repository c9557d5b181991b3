#pragma once

// A window manager on a test's own X server, as every user's desktop has one: openbox or fluxbox
// with the settings it comes with (the system's, a home of the test's own so that no user's
// settings count). Fluxbox gives the focus to every window it maps and keeps a task bar along
// the bottom of the screen; openbox does neither by default. The manager runs none of the
// desktop's helpers: the stand-ins of DesktopStandIns.h come first on its PATH (fluxbox runs
// its wallpaper helper as it starts, which puts up a message window of its own where the
// wallpaper cannot be set). It is a child of the test (ChildProcesses.h), so it never outlives the test, and it
// is ended with the object; the windows it managed go back to the root window then, still
// shown, as when a user's window manager goes away.
//
// Header-only, for test targets that link libX11 themselves. Include it after every other
// header: Xlib's macros (None, Status, Bool ...) must not meet them.

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/ChildProcesses.h"
#include "platform/testing/DesktopStandIns.h"
#include "platform/testing/XConnection.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace platform::testing {

class ScopedWindowManager {
 public:
  enum class Kind { Openbox, Fluxbox };

  // The manager's program.
  static const char* Program(Kind kind) { return kind == Kind::Fluxbox ? "fluxbox" : "openbox"; }

  // True when the manager is installed.
  static bool Installed(Kind kind = Kind::Openbox) { return OnPath(Program(kind)); }

  // How the manager comes: on a screen that has none, or in the place of the one running
  // (`openbox --replace`, as a user switching or restarting the desktop's manager does: the one
  // running gives its windows back and ends).
  enum class Start { Fresh, Replacing };

  // Starts the manager on `display` (":N") with `home` as its home (its settings, cache and log go
  // there: `<program>.log`, `<program>-replacing.log`) and
  // waits, `wait` at most, until it manages the screen: the root window names its check window
  // (_NET_SUPPORTING_WM_CHECK), which names itself (another than the replaced manager's), and a
  // window mapped then is taken in. The manager names its check window before it has started
  // up, and a window that asks to be shown meanwhile may never be: so the program a test starts
  // next finds a manager that answers. Running() tells whether it came up.
  ScopedWindowManager(const std::string& display, const std::filesystem::path& home,
                      std::chrono::milliseconds wait = std::chrono::seconds(60), Start start = Start::Fresh,
                      Kind kind = Kind::Openbox)
      : m_display(display) {
    std::error_code ignored;
    std::filesystem::create_directories(home, ignored);
    const std::string program = Program(kind);
    const std::filesystem::path log = home / (program + (start == Start::Replacing ? "-replacing.log" : ".log"));
    ::Window replaced = 0;
    if (start == Start::Replacing) {
      XConnection before(display);
      if (before.Get() && Managing(before))
        replaced = WindowProperty(before, DefaultRootWindow(before.Get()), XInternAtom(before, "_NET_SUPPORTING_WM_CHECK", False));
    }
    const int file = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    // Fluxbox has no way to replace a running manager; it is asked to start fresh only.
    std::vector<std::string> command{program};
    if (kind == Kind::Openbox) {
      command.push_back("--sm-disable");
      if (start == Start::Replacing) command.push_back("--replace");
    }
    m_pid = StartChild(command,
                       {"DISPLAY=" + display, "PATH=" + PathWithDesktopStandIns(std::getenv("PATH")),
                        "HOME=" + home.string(), "XDG_CONFIG_HOME=" + (home / ".config").string(),
                        "XDG_CACHE_HOME=" + (home / ".cache").string(), "XDG_DATA_HOME=" + (home / ".local").string(),
                        "SESSION_MANAGER"},
                       file >= 0 ? std::vector<std::pair<int, int>>{{file, 1}, {file, 2}}
                                 : std::vector<std::pair<int, int>>{});
    if (file >= 0) close(file);
    if (m_pid <= 0) return;
    XConnection connection(display);
    if (!connection.Get()) return;
    ::Window probe = 0;
    auto asked = std::chrono::steady_clock::now();
    for (const auto deadline = std::chrono::steady_clock::now() + wait;
         std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(std::chrono::milliseconds(50))) {
      if (WaitForChild(m_pid, std::chrono::milliseconds(0))) {  // ended on its own
        m_pid = -1;
        return;
      }
      if (!probe && Managing(connection) &&
          (!replaced || WindowProperty(connection, DefaultRootWindow(connection.Get()),
                                       XInternAtom(connection, "_NET_SUPPORTING_WM_CHECK", False)) != replaced)) {
        // A small window out of sight, given to the manager to see that it takes windows in.
        probe = XCreateSimpleWindow(connection, DefaultRootWindow(connection.Get()), -50, -50, 10, 10, 0, 0, 0);
        XMapWindow(connection, probe);
        XFlush(connection);
        asked = std::chrono::steady_clock::now();
      } else if (probe && std::chrono::steady_clock::now() - asked > std::chrono::milliseconds(500)) {
        // Asked while the manager was still starting up: the request was lost, ask again.
        XMapWindow(connection, probe);
        XFlush(connection);
        asked = std::chrono::steady_clock::now();
      }
      if (probe && Taken(connection, probe)) {
        XDestroyWindow(connection, probe);
        XSync(connection, False);
        m_running = true;
        return;
      }
    }
  }
  ~ScopedWindowManager() { Stop(); }
  ScopedWindowManager(const ScopedWindowManager&) = delete;
  ScopedWindowManager& operator=(const ScopedWindowManager&) = delete;

  bool Running() const { return m_running; }

  // Ends the window manager as a session does (SIGTERM: it gives its windows back to the root)
  // and waits for it.
  void Stop() {
    if (m_pid > 0) EndChild(m_pid, std::chrono::seconds(10));
    m_pid = -1;
    m_running = false;
  }

  // Whether a window manager on `display`'s connection names a check window that names itself.
  static bool Managing(::Display* display) {
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    const ::Window named = WindowProperty(display, DefaultRootWindow(display), check);
    return named != 0 && WindowProperty(display, named, check) == named;
  }

 private:
  // Whether the manager has taken `window` in: framed it (its parent is no longer the root) and
  // given it WM_STATE.
  static bool Taken(::Display* display, ::Window window) {
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) return false;
    if (children) XFree(children);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom state = XInternAtom(display, "WM_STATE", False);
    const bool stated = XGetWindowProperty(display, window, state, 0, 2, False, state, &type, &format, &items, &after,
                                           &data) == Success &&
                        items > 0;
    if (data) XFree(data);
    return parent != root && stated;
  }

  static ::Window WindowProperty(::Display* display, ::Window window, Atom property) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    ::Window value = 0;
    if (XGetWindowProperty(display, window, property, 0, 1, False, XA_WINDOW, &type, &format, &count, &after,
                           &data) == Success &&
        data) {
      if (type == XA_WINDOW && format == 32 && count == 1) value = *reinterpret_cast<unsigned long*>(data);
      XFree(data);
    }
    return value;
  }

  std::string m_display;
  pid_t m_pid = -1;
  bool m_running = false;
};

}  // namespace platform::testing
