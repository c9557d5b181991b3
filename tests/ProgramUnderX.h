#pragma once

// For the tests that start the built program as a user starts it on an X desktop: a program
// folder, home and runtime folder of its own (the built program folder linked in, fresh
// settings), the program started there on an X server of the test's own, its top-level windows
// found as a window manager finds them, the desktop's close request, and the screen read back.
//
// ShownProgram puts it together: the program shown on an X server of the test's own, on a bare
// server or under a window manager (openbox, started before the program or after it), with the
// test's connection to the server and its hand (XTEST).
//
// Header-only, for test files that link libX11. It brings Xlib's headers in (and
// platform/testing/XConnection.h): include it after every other header (Xlib's macros None,
// Status, Bool ... must not meet them); such a file is built on its own.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/testing/ChildProcesses.h"
#include "platform/testing/Pictures.h"
#include "platform/testing/Processes.h"
#include "platform/testing/XServerInput.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "platform/testing/WindowManager.h"
#include "platform/testing/XConnection.h"

namespace program_under_x {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The main window's title while no project is open.
constexpr char kFullName[] = "Zelvantic Brantwell";

// A program folder as the built one, with fresh settings, and a home and runtime folder.
struct ScratchInstall {
  platform::testing::ScratchFolder root;
  fs::path program, home, run;

  explicit ScratchInstall(const std::string& name)
      : root(fs::path(BRANTWELL_TEST_BIN_DIR) / (name + "-" + std::to_string(getpid()))) {
    program = root.path / "program";
    home = root.path / "home";
    run = root.path / "run";
    for (const fs::path& folder : {program, home, run}) fs::create_directories(folder);
    fs::permissions(run, fs::perms::owner_all, fs::perm_options::replace);
    for (const auto& entry : fs::directory_iterator(BRANTWELL_BIN_DIR)) {
      const std::string file = entry.path().filename().string();
      if (file == "brantwell.ini" || file == "Log" || file == "Thumbnail") continue;
      fs::create_symlink(entry.path(), program / file);
    }
    fs::copy_file(fs::path(BRANTWELL_SOURCE_DIR) / "resources" / "brantwell.ini", program / "brantwell.ini");
  }
  // The folder the program keeps its own files in (source list, thumbnails, output).
  fs::path Documents() const { return home / "Documents"; }
};

// The program's environment: the scratch install's folders on the given X display, the sdl
// display, sound to nowhere.
inline std::vector<std::string> ProgramEnvironment(const ScratchInstall& install, const std::string& display) {
  return {"BRANTWELL_DISPLAY",
          "XDG_CACHE_HOME",
          "XDG_DOCUMENTS_DIR",
          "WAYLAND_DISPLAY",
          "SDL_VIDEODRIVER",
          "DISPLAY=" + display,
          "BRANTWELL_PROGRAM_DIR=" + install.program.string(),
          "HOME=" + install.home.string(),
          "XDG_RUNTIME_DIR=" + install.run.string(),
          "XDG_CONFIG_HOME=" + (install.home / ".config").string(),
          "BRANTWELL_AUDIO=null"};
}

// Waits until `done` holds, checking every 100 ms, for `limit` at most.
inline bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  for (const auto deadline = Clock::now() + limit;; std::this_thread::sleep_for(100ms)) {
    if (done()) return true;
    if (Clock::now() >= deadline) return false;
  }
}

// The exit status once the program ended within `limit`; nothing when it is still running.
inline std::optional<int> WaitFor(pid_t pid, std::chrono::milliseconds limit) {
  return platform::testing::WaitForChild(pid, limit);
}

// Starts the program with `arguments`; with `errors`, its standard error goes to that file.
inline pid_t Start(const std::string& program, const std::vector<std::string>& environment,
                   const fs::path* errors = nullptr, const std::vector<std::string>& arguments = {}) {
  std::vector<std::string> command{program};
  command.insert(command.end(), arguments.begin(), arguments.end());
  if (!errors) return platform::testing::StartChild(command, environment);
  const int file = open(errors->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (file < 0) return -1;
  const pid_t pid = platform::testing::StartChild(command, environment, {{file, 2}});
  close(file);
  return pid;
}

// A place on the screen or in a window.
struct Point {
  int x = 0, y = 0;
};

// A part of the screen or of a window (right and bottom exclusive).
struct Area {
  int left = 0, top = 0, right = 0, bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool Holds(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

struct TopWindow {
  ::Window id = 0;
  std::string title;
  int x = 0, y = 0, width = 0, height = 0;  // on the screen
  // The root's child that holds the window: its window manager's frame, or the window itself.
  ::Window frame = 0;
  // It passes by the window manager (override-redirect): a hint, a drop-down or a menu.
  bool overrideRedirect = false;
};

inline std::string TitleOf(::Display* display, ::Window window) {
  // _NET_WM_NAME carries UTF-8; WM_NAME is the fallback.
  const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string title;
  if (XGetWindowProperty(display, window, netName, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
          Success &&
      data) {
    title.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
    return title;
  }
  char* name = nullptr;
  if (XFetchName(display, window, &name) && name) {
    title = name;
    XFree(name);
  }
  return title;
}

// The 32-bit items of a window's property of `type` (AnyPropertyType for any); empty when it
// has none or the window is gone.
inline std::vector<long> PropertyItems(::Display* display, ::Window window, const char* property,
                                       Atom type = AnyPropertyType) {
  std::vector<long> items;
  Atom actual = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, XInternAtom(display, property, False), 0, 1024, False, type, &actual,
                         &format, &count, &after, &data) == Success &&
      data) {
    if (format == 32) items.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count);
    XFree(data);
  }
  return items;
}

// The names of the atoms a window's property holds (_NET_WM_STATE, _NET_WM_WINDOW_TYPE ...).
inline std::vector<std::string> AtomNames(::Display* display, ::Window window, const char* property) {
  std::vector<std::string> names;
  for (const long atom : PropertyItems(display, window, property, XA_ATOM)) {
    char* name = XGetAtomName(display, static_cast<Atom>(atom));
    if (!name) continue;
    names.emplace_back(name);
    XFree(name);
  }
  return names;
}

inline bool Holds(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The window manager's check window (_NET_SUPPORTING_WM_CHECK on the root), 0 for none.
inline ::Window ManagerCheckWindow(::Display* display) {
  const std::vector<long> named =
      PropertyItems(display, DefaultRootWindow(display), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
  return named.empty() ? 0 : static_cast<::Window>(named[0]);
}

// A client's window in `window` (a root child): the window itself when a window manager manages
// it (it has WM_STATE) or none does; else the managed window its manager's frame holds. (A
// manager's frame may pass the manager by itself: fluxbox makes its frames override-redirect.)
inline ::Window ClientIn(::Display* display, ::Window window, int depth = 0) {
  if (!PropertyItems(display, window, "WM_STATE").empty()) return window;
  if (depth > 2) return 0;
  ::Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  ::Window found = 0;
  if (XQueryTree(display, window, &root, &parent, &children, &count)) {
    for (unsigned int i = 0; i < count && !found; ++i) found = ClientIn(display, children[i], depth + 1);
    if (children) XFree(children);
  }
  return depth == 0 && !found ? window : found;
}

// Whether a window names its class (WM_CLASS).
inline bool HasClass(::Display* display, ::Window window) {
  XClassHint hint{};
  if (!XGetClassHint(display, window, &hint)) return false;
  if (hint.res_name) XFree(hint.res_name);
  if (hint.res_class) XFree(hint.res_class);
  return true;
}

// The viewable windows the program shows on the screen, bottom to top, as the root's children
// stack them: with no window manager those children are the program's top-level windows; under
// one, a managed window is read from its frame (its place on the screen), and the manager's
// check window is left out. A window that goes between the listing and the reading of its
// attributes (the splash closing) is gone: the connection's error handler (XConnection.h) takes
// the server's BadWindow, and the failed read leaves it out.
inline std::vector<TopWindow> ViewableTopWindows(::Display* display) {
  std::vector<TopWindow> result;
  ::Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return result;
  const ::Window check = ManagerCheckWindow(display);
  for (unsigned int i = 0; i < count; ++i) {
    XWindowAttributes attributes;
    if (children[i] == check || !XGetWindowAttributes(display, children[i], &attributes) ||
        attributes.map_state != IsViewable)
      continue;
    const ::Window client = ClientIn(display, children[i]);
    const bool passing = attributes.override_redirect && client == children[i];
    // A window manager's own furniture (fluxbox's task bar) passes itself by without naming a
    // class; every window the program shows, its drop-downs and menus too, names one.
    if (passing && !HasClass(display, children[i])) continue;
    TopWindow window{client, TitleOf(display, client), attributes.x, attributes.y, attributes.width,
                     attributes.height, children[i]};
    window.overrideRedirect = passing;
    if (client != children[i]) {
      ::Window child = 0;
      if (!XGetWindowAttributes(display, client, &attributes) || attributes.map_state != IsViewable ||
          !XTranslateCoordinates(display, client, root, 0, 0, &window.x, &window.y, &child))
        continue;
      window.width = attributes.width;
      window.height = attributes.height;
    }
    result.push_back(window);
  }
  if (children) XFree(children);
  return result;
}

// The process that made a window, as the window's _NET_WM_PID names it (the display names it on
// every window the program makes, as SDL does); 0 when it names none or is gone.
inline pid_t ProcessOf(::Display* display, ::Window window) {
  const std::vector<long> named = PropertyItems(display, window, "_NET_WM_PID", XA_CARDINAL);
  return named.size() == 1 ? static_cast<pid_t>(named[0]) : 0;
}

// The viewable top-level windows of process `program` (ViewableTopWindows of it alone), bottom to
// top. What the program shows is told from what another program shows on the same screen by
// the process each names, not by counting what is there: a desktop's helper may put up a window
// of its own at any time (a window manager's wallpaper setter its message, say), and the test's
// own windows are none of the program's either.
inline std::vector<TopWindow> ProgramWindows(::Display* display, pid_t program) {
  std::vector<TopWindow> windows;
  if (program <= 0) return windows;
  for (const TopWindow& w : ViewableTopWindows(display))
    if (ProcessOf(display, w.id) == program) windows.push_back(w);
  return windows;
}

// The viewable top-level windows of the process that shows `main` (the program's main window).
inline std::vector<TopWindow> ProgramWindows(::Display* display, const TopWindow& main) {
  return ProgramWindows(display, ProcessOf(display, main.id));
}

// The program's viewable windows but for those that pass by the window manager (hints,
// drop-downs, menus): the windows a user works in or answers, as a task bar or pager lists them.
inline std::vector<TopWindow> WindowsToAnswer(::Display* display, pid_t program) {
  std::vector<TopWindow> windows = ProgramWindows(display, program);
  windows.erase(std::remove_if(windows.begin(), windows.end(), [](const TopWindow& w) { return w.overrideRedirect; }),
                windows.end());
  return windows;
}

inline std::vector<TopWindow> WindowsToAnswer(::Display* display, const TopWindow& main) {
  return WindowsToAnswer(display, ProcessOf(display, main.id));
}

// The topmost viewable window titled `title`, if one shows.
inline std::optional<TopWindow> WindowTitled(::Display* display, const std::string& title) {
  std::optional<TopWindow> found;
  for (const TopWindow& w : ViewableTopWindows(display))
    if (w.title == title) found = w;
  return found;
}

// The window titled `title` once it shows (within `appear`) on the screen and stays where it
// is between two looks (a busy machine may show a window before it is centred, or while it is
// still where the display makes a shaped window, off the screen); none when it did not show.
inline std::optional<TopWindow> PlacedWindowTitled(::Display* display, const std::string& title,
                                                   std::chrono::milliseconds appear) {
  const int screenWidth = DisplayWidth(display, DefaultScreen(display));
  const int screenHeight = DisplayHeight(display, DefaultScreen(display));
  auto onScreen = [&](const std::optional<TopWindow>& w) {
    return w && w->x + w->width > 0 && w->y + w->height > 0 && w->x < screenWidth && w->y < screenHeight;
  };
  if (!WaitUntil([&] { return onScreen(WindowTitled(display, title)); }, appear)) return std::nullopt;
  std::optional<TopWindow> last = WindowTitled(display, title);
  WaitUntil(
      [&] {
        std::optional<TopWindow> now = WindowTitled(display, title);
        const bool same = onScreen(now) && last && now->x == last->x && now->y == last->y;
        last = now;
        return same;
      },
      std::chrono::seconds(10));
  return last;
}

// Whether two windows are of one process (the program, say), as their _NET_WM_PID says; a
// window that names none is of no process that a test knows.
inline bool SameProcess(::Display* display, ::Window a, ::Window b) {
  const pid_t process = ProcessOf(display, a);
  return process != 0 && process == ProcessOf(display, b);
}

// The topmost viewable window of the program other than `main` (a box or dialog over it), if
// one shows; the desktop's own (a manager's tool bar, a panel, a helper's message) and the
// test's are none. Under a window manager, a frame that holds no managed window (one being torn
// down after its box was answered, or being built) is none: every manager marks the windows it
// manages with WM_STATE, and a box answered must not pass for the next one.
inline std::optional<TopWindow> OtherWindow(::Display* display, ::Window main) {
  const bool managed = ManagerCheckWindow(display) != 0;
  std::optional<TopWindow> found;
  for (const TopWindow& w : ViewableTopWindows(display)) {
    if (w.id == main || !SameProcess(display, w.id, main)) continue;
    if (managed && !w.overrideRedirect && PropertyItems(display, w.id, "WM_STATE").empty()) continue;
    found = w;
  }
  return found;
}

inline std::string Describe(const std::vector<TopWindow>& windows) {
  std::string text;
  for (const TopWindow& w : windows)
    text += "'" + w.title + "' (" + std::to_string(w.id) + ") " + std::to_string(w.width) + "x" + std::to_string(w.height) + " at " +
            std::to_string(w.x) + "," + std::to_string(w.y) + "; ";
  return text.empty() ? "no window" : text;
}

// Sends the client message `type` about `window` with the words `first` and the current
// time. Sent to the window itself (ICCCM: WM_PROTOCOLS), or, with `toRoot`, to the root window
// with the redirect masks the window manager listens with (EWMH requests).
inline void SendClientMessage(::Display* display, ::Window window, const char* type, long first, bool toRoot) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, type, False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = first;
  event.xclient.data.l[1] = CurrentTime;
  if (toRoot)
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  else
    XSendEvent(display, window, False, NoEventMask, &event);
  XFlush(display);
}

// What a window manager sends when the user closes a window from its frame or task bar.
inline void SendDeleteWindow(::Display* display, ::Window window) {
  SendClientMessage(display, window, "WM_PROTOCOLS", static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False)),
                    false);
}

// The work area the window manager publishes (_NET_WORKAREA of the first desktop: the screen but
// for the strips its task bar and the desktop's panels keep), if any.
inline std::optional<Area> PublishedWorkArea(::Display* display) {
  const std::vector<long> area = PropertyItems(display, DefaultRootWindow(display), "_NET_WORKAREA", XA_CARDINAL);
  if (area.size() < 4) return std::nullopt;
  return Area{static_cast<int>(area[0]), static_cast<int>(area[1]), static_cast<int>(area[0] + area[2]),
              static_cast<int>(area[1] + area[3])};
}

// The main window's smallest size: it does not shrink below it to fit a smaller work area.
constexpr int kMainWindowSmallestWidth = 1024, kMainWindowSmallestHeight = 700;

// The size the main window takes on a screen of `width` x `height` (its design size at most):
// the screen's, or the work area's where a window manager's task bar keeps a strip of the
// screen, but never below its smallest size.
inline Area FittedMainWindow(::Display* display, int width, int height) {
  const std::optional<Area> work = PublishedWorkArea(display);
  const int usableWidth = work ? std::min(width, work->Width()) : width;
  const int usableHeight = work ? std::min(height, work->Height()) : height;
  return Area{0, 0, std::max(kMainWindowSmallestWidth, usableWidth), std::max(kMainWindowSmallestHeight, usableHeight)};
}

// Ends the program it holds when the test leaves before the program did.
struct ProgramGuard {
  pid_t pid = -1;
  ~ProgramGuard() {
    if (pid > 0 && !WaitFor(pid, std::chrono::milliseconds(0))) platform::testing::EndChild(pid);
  }
};

// Waits for the start-up to end with the main window the program's only one on the screen, at
// its size on a screen of `width` x `height` (FittedMainWindow); `windows` are the program's.
inline bool WaitForMainWindow(::Display* display, pid_t program, int width, int height,
                              std::vector<TopWindow>& windows) {
  // The splash shows first; a loaded machine may take many seconds to get past it.
  for (const auto deadline = Clock::now() + 120s; Clock::now() < deadline;) {
    windows = ProgramWindows(display, program);
    const Area fitted = FittedMainWindow(display, width, height);
    // On the screen: the display makes a shaped window off the screen and then puts it in its
    // place, which a busy machine may show between two looks.
    if (windows.size() == 1 && windows[0].title == kFullName && windows[0].width == fitted.Width() &&
        windows[0].height == fitted.Height() && windows[0].x + windows[0].width > 0 &&
        windows[0].y + windows[0].height > 0 && windows[0].x < width && windows[0].y < height)
      return true;
    if (WaitFor(program, 200ms)) return false;  // ended on its own
  }
  return false;
}

// Starts the program and waits for its main window. A program that ended on its own before
// showing it (on a busy machine one could not reach a server that had just come up) is started
// again, twice at most. The program's id, -1 when it could not start; `shown` tells whether the
// main window showed.
inline pid_t StartUntilShown(const std::string& path, const std::vector<std::string>& environment, ::Display* display,
                             int width, int height, std::vector<TopWindow>& windows, bool& shown,
                             const fs::path* errors = nullptr, const std::vector<std::string>& arguments = {}) {
  shown = false;
  pid_t program = -1;
  for (int attempt = 0; attempt < 3 && !shown; ++attempt) {
    program = Start(path, environment, errors, arguments);
    if (program <= 0) return program;
    shown = WaitForMainWindow(display, program, width, height, windows);
    if (!shown && !WaitFor(program, 0ms)) break;  // still running: what it shows is the answer
  }
  return program;
}

// A part of the screen as the X server shows it (opaque pixels); empty when it cannot be read.
inline platform::testing::Image ScreenImage(::Display* display, int x, int y, int width, int height) {
  platform::testing::Image picture;
  XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (!image) return picture;
  picture.width = width;
  picture.height = height;
  picture.pixels.resize(static_cast<size_t>(width) * height);
  for (int row = 0; row < height; ++row)
    for (int column = 0; column < width; ++column)
      picture.pixels[static_cast<size_t>(row) * width + column] =
          static_cast<uint32_t>(XGetPixel(image, column, row)) | 0xFF000000u;
  XDestroyImage(image);
  return picture;
}

inline platform::testing::Image ScreenImage(::Display* display) {
  XWindowAttributes root{};
  XGetWindowAttributes(display, DefaultRootWindow(display), &root);
  return ScreenImage(display, 0, 0, root.width, root.height);
}

// The pixels of a part of the screen, to compare with the same part later.
inline std::vector<uint32_t> ScreenArea(::Display* display, int x, int y, int width, int height) {
  return ScreenImage(display, x, y, width, height).pixels;
}

// Waits until the screen's area at (x, y) of width x height has stayed the same for `still` (the
// program has drawn what the last input asked for), for `limit` at most. A caret's blink counts as
// the same.
inline bool WaitForStillArea(::Display* display, int x, int y, int width, int height,
                             std::chrono::milliseconds still = 700ms, std::chrono::milliseconds limit = 30s) {
  std::vector<uint32_t> last = ScreenImage(display, x, y, width, height).pixels;
  auto since = Clock::now();
  for (const auto deadline = Clock::now() + limit; Clock::now() < deadline;) {
    std::this_thread::sleep_for(100ms);
    std::vector<uint32_t> now = ScreenImage(display, x, y, width, height).pixels;
    size_t changed = 0;
    for (size_t i = 0; i < std::min(now.size(), last.size()); ++i) changed += now[i] != last[i];
    if (now.size() != last.size() || changed > 64) {
      last = std::move(now);
      since = Clock::now();
    } else if (Clock::now() - since >= still) {
      return true;
    }
  }
  return false;
}

// The same for the whole screen.
inline bool WaitForStillScreen(::Display* display, std::chrono::milliseconds still = 700ms,
                               std::chrono::milliseconds limit = 30s) {
  XWindowAttributes root{};
  XGetWindowAttributes(display, DefaultRootWindow(display), &root);
  return WaitForStillArea(display, 0, 0, root.width, root.height, still, limit);
}

// The pixels of `area` of the screen.
inline platform::testing::Image Shot(::Display* display, const Area& area) {
  return ScreenImage(display, area.left, area.top, area.Width(), area.Height());
}

// Waits until `area` of the screen has stayed the same for `still`, for `limit` at most.
inline bool WaitForStill(::Display* display, const Area& area, std::chrono::milliseconds still = 700ms,
                         std::chrono::milliseconds limit = 30s) {
  return WaitForStillArea(display, area.left, area.top, area.Width(), area.Height(), still, limit);
}

// The pixels that differ between two pictures of one part of the screen (a page as shown and
// the same page drawn afresh), whose top left is at (left, top), but for those inside `skipped`
// (in the coordinates of (left, top)): a control edited, which has the focus in one picture
// only. Pictures of different sizes differ in more pixels than either has.
inline int DifferingOutside(const platform::testing::Image& shown, const platform::testing::Image& fresh, int left,
                            int top, const Area& skipped) {
  if (shown.width != fresh.width || shown.height != fresh.height) return shown.width * shown.height + 1;
  int differing = 0;
  for (int y = 0; y < shown.height; ++y)
    for (int x = 0; x < shown.width; ++x) {
      const size_t i = static_cast<size_t>(y) * shown.width + x;
      differing += !skipped.Holds(left + x, top + y) && shown.pixels[i] != fresh.pixels[i];
    }
  return differing;
}

// The pixels that differ between two pictures of one part of the screen.
inline int Differing(const platform::testing::Image& a, const platform::testing::Image& b) {
  return DifferingOutside(a, b, 0, 0, Area{});
}

// A still screen does not say that the program has handled the last click or key: a program held
// off the processor on a busy machine leaves the screen as it was for seconds (a playing clip's
// picture too), and a step waited for by stillness alone is then read before it happened. These
// wait for what the step changes.

// Waits until `area` of the screen differs from `before` (its picture before the step) in more
// than `ignored` pixels (by default, more than a caret's blink), then until it stays the same for
// `still`; false when it did not change within `limit`.
inline bool WaitForChange(::Display* display, const Area& area, const platform::testing::Image& before,
                          std::chrono::milliseconds still = 700ms, std::chrono::milliseconds limit = 30s,
                          int ignored = 64) {
  if (!WaitUntil([&] { return Differing(Shot(display, area), before) > ignored; }, limit)) return false;
  WaitForStill(display, area, still, limit);
  return true;
}

// Waits until no client holds the pointer, `limit` at most; false when one still held it then (a
// menu or drop-down of the program's holds it while it shows). A window manager that focuses a
// window on a click holds the pointer until it has passed the click on, a busy one for a second
// or more; the server moves the pointer meanwhile but keeps the buttons for later, so that a
// click given before the manager let go of the last one finds the last one's button still down,
// and the manager, which takes it for a drag, keeps it. A click waited for so is seen by the
// program before the next one is given, as a user's hand gives it.
inline bool WaitForPointerFree(::Display* display, std::chrono::milliseconds limit = 10s) {
  return WaitUntil(
      [&] {
        if (XGrabPointer(display, DefaultRootWindow(display), False, 0, GrabModeAsync, GrabModeAsync, 0, 0,
                         CurrentTime) != GrabSuccess)
          return false;
        XUngrabPointer(display, CurrentTime);
        XSync(display, False);
        return true;
      },
      limit);
}

// Whether a picture shows more than one colour (in more than a caret's worth of pixels): a window
// or list the program has drawn into, not a plain background.
inline bool ShowsSomething(const platform::testing::Image& picture) {
  if (picture.pixels.empty()) return false;
  const uint32_t first = picture.pixels.front();
  return std::count_if(picture.pixels.begin(), picture.pixels.end(), [&](uint32_t p) { return p != first; }) > 64;
}

// Waits until `area` of the screen shows `expected` (but for `skipped`, in screen coordinates),
// `limit` at most; the picture it shows then, to compare with `expected` and save.
inline platform::testing::Image WaitForPicture(::Display* display, const Area& area,
                                               const platform::testing::Image& expected,
                                               std::chrono::milliseconds limit = 30s, const Area& skipped = {}) {
  platform::testing::Image now;
  WaitUntil(
      [&] {
        now = Shot(display, area);
        return DifferingOutside(now, expected, area.left, area.top, skipped) == 0;
      },
      limit);
  return now;
}

// The whole screen as a PNG, to look at.
inline void SaveScreen(::Display* display, const fs::path& file) {
  const platform::testing::Image picture = ScreenImage(display);
  if (picture.width > 0) platform::testing::SavePng(picture, file.string());
}

// Covers the whole screen with a window of the test's own and takes it away, as a window
// passing over the program does: the program's windows are exposed and show their pictures
// again. What showed before in the work area must be what shows after, but for `moving`, a part
// that changes on its own: anything drawn into a window but never shown, or shown and since
// lost, differs.
// The pictures of both are saved when they differ.
inline void ExpectScreenShowsTheWindows(::Display* display, const fs::path& pictures,
                                        const std::vector<Area>& moving) {
  const platform::testing::Image before = ScreenImage(display);
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  attributes.background_pixel = BlackPixel(display, DefaultScreen(display));
  const ::Window cover =
      XCreateWindow(display, DefaultRootWindow(display), 0, 0, static_cast<unsigned>(before.width),
                    static_cast<unsigned>(before.height), 0, CopyFromParent, InputOutput, CopyFromParent,
                    CWOverrideRedirect | CWBackPixel, &attributes);
  XMapRaised(display, cover);
  XSync(display, False);
  WaitUntil([&] { return ScreenImage(display, 100, 100, 1, 1).pixels == std::vector<uint32_t>{0xFF000000u}; }, 10s);
  XDestroyWindow(display, cover);
  XSync(display, False);
  WaitForStillScreen(display);
  const platform::testing::Image after = ScreenImage(display);
  ASSERT_EQ(before.pixels.size(), after.pixels.size());
  // What the program shows is in the work area; a window manager's task bar beside it (its
  // clock) changes on its own.
  const Area work = PublishedWorkArea(display).value_or(Area{0, 0, before.width, before.height});
  int differing = 0;
  for (int y = std::max(0, work.top); y < std::min(before.height, work.bottom); ++y)
    for (int x = std::max(0, work.left); x < std::min(before.width, work.right); ++x) {
      const size_t i = static_cast<size_t>(y) * before.width + x;
      differing += std::none_of(moving.begin(), moving.end(), [&](const Area& a) { return a.Holds(x, y); }) &&
                   before.pixels[i] != after.pixels[i];
    }
  EXPECT_EQ(differing, 0) << "the screen was not whole: " << differing << " pixels changed when all was drawn again ("
                          << pictures.string() << "-before.png, -after.png)";
  if (differing) {
    platform::testing::SavePng(before, pictures.string() + "-before.png");
    platform::testing::SavePng(after, pictures.string() + "-after.png");
  }
}

inline void ExpectScreenShowsTheWindows(::Display* display, const fs::path& pictures, Area moving = {}) {
  ExpectScreenShowsTheWindows(display, pictures, std::vector<Area>{moving});
}

// Waits until the program has made thumbnails of `count` dropped files, `limit` at the most; the
// number it made.
inline int WaitForThumbnails(const ScratchInstall& install, int count, std::chrono::seconds limit) {
  const fs::path thumbnails = install.home / "Documents" / "Brantwell" / "Thumbnail";
  int made = 0;
  for (const auto deadline = Clock::now() + limit; Clock::now() < deadline; std::this_thread::sleep_for(200ms)) {
    std::error_code error;
    made = 0;
    for (auto it = fs::directory_iterator(thumbnails, error); !error && it != fs::directory_iterator(); ++it) ++made;
    if (made >= count) break;
  }
  return made;
}

inline std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Whether a log file the program wrote below `folder` holds `line`.
inline bool LogHolds(const fs::path& folder, const std::string& line) {
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error)) {
    const std::string ext = it->path().extension().string();
    if (!it->is_regular_file(error) || (ext != ".txt" && ext != ".log")) continue;
    if (ReadText(it->path()).find(line) != std::string::npos) return true;
  }
  return false;
}

// Whether the program runs on a bare X server or under a window manager, as every user's
// desktop has one: openbox, which gives the focus to a new window only when it asks, or
// fluxbox, which gives it to every window it maps and keeps a task bar on the screen.
enum class Manager { Bare, Openbox, Fluxbox };

// The desktops every X test of the program runs on.
inline auto EveryDesktop() { return ::testing::Values(Manager::Bare, Manager::Openbox, Manager::Fluxbox); }

// The manager's program, for what a manager is started as.
inline platform::testing::ScopedWindowManager::Kind ManagerKind(Manager manager) {
  return manager == Manager::Fluxbox ? platform::testing::ScopedWindowManager::Kind::Fluxbox
                                     : platform::testing::ScopedWindowManager::Kind::Openbox;
}

// How a test's parameter shows in its runner's output.
inline void PrintTo(Manager manager, std::ostream* out) {
  *out << (manager == Manager::Openbox ? "openbox" : manager == Manager::Fluxbox ? "fluxbox" : "a bare server");
}

// The name of a value-parameterised test's case.
inline std::string ManagerName(const ::testing::TestParamInfo<Manager>& info) {
  return info.param == Manager::Openbox ? "UnderOpenbox"
         : info.param == Manager::Fluxbox ? "UnderFluxbox"
                                          : "OnABareServer";
}

// The suffix of a scratch folder's and a saved picture's name under `manager`.
inline std::string ManagerSuffix(Manager manager) {
  return manager == Manager::Openbox ? "-openbox" : manager == Manager::Fluxbox ? "-fluxbox" : "";
}

// What this machine lacks to show the program with `manager`; empty when nothing.
inline std::string Missing(Manager manager) {
  if (access("/usr/bin/Xvfb", X_OK) != 0) return "Xvfb is not installed";
  if (manager != Manager::Bare && !platform::testing::ScopedWindowManager::Installed(ManagerKind(manager)))
    return std::string(platform::testing::ScopedWindowManager::Program(ManagerKind(manager))) + " is not installed";
  return {};
}

// The window manager's state of a window (WM_STATE): 1 normal, 3 minimised (iconic), 0 withdrawn;
// -1 when it has none (no manager manages it).
inline long ManagedState(::Display* display, ::Window window) {
  const std::vector<long> state = PropertyItems(display, window, "WM_STATE");
  return state.empty() ? -1 : state[0];
}

// The window WM_TRANSIENT_FOR names, as the server gives it; 0 for none.
inline ::Window TransientFor(::Display* display, ::Window window) {
  ::Window owner = 0;
  return XGetTransientForHint(display, window, &owner) ? owner : 0;
}

// The program started as a user starts it on an X server of the test's own (ScratchInstall),
// with or without a window manager, and shown: what every X test of the program sets up. What
// the test started goes with the object: the program first, then the hand, the connection, the
// window manager and the server.
class ShownProgram {
 public:
  ShownProgram(const std::string& name, Manager manager, int width = 1280, int height = 800)
      : install(name + ManagerSuffix(manager)),
        m_manager(manager),
        m_width(width),
        m_height(height) {}
  ~ShownProgram() {
    EndProgram();
    LoseServer();
  }
  ShownProgram(const ShownProgram&) = delete;
  ShownProgram& operator=(const ShownProgram&) = delete;

  ScratchInstall install;

  // Brings up the X server and the test's connection to it and, unless `managerLater` (then
  // StartManager starts it), the window manager, which then manages the screen before the
  // program starts.
  ::testing::AssertionResult BringUp(bool managerLater = false) {
    m_server.emplace(std::to_string(m_width) + "x" + std::to_string(m_height) + "x24");
    if (m_server->Display().empty()) return ::testing::AssertionFailure() << "Xvfb did not come up";
    m_connection.emplace(m_server->Display());
    if (!m_connection->Get()) return ::testing::AssertionFailure() << "cannot open " << m_server->Display();
    if (m_manager != Manager::Bare && !managerLater) return StartManager();
    return ::testing::AssertionSuccess();
  }

  // Starts the window manager; once the program shows, waits until the manager has taken its
  // main window in (framed it and given it WM_STATE), and reads where it is then.
  ::testing::AssertionResult StartManager() {
    m_windowManager = std::make_unique<platform::testing::ScopedWindowManager>(
        m_server->Display(), install.root.path / "window-manager", std::chrono::seconds(60),
        platform::testing::ScopedWindowManager::Start::Fresh, ManagerKind(m_manager));
    if (!m_windowManager->Running())
      return ::testing::AssertionFailure() << ManagerProgram() << " did not come up ("
                                           << (install.root.path / "window-manager") << "/" << ManagerProgram()
                                           << ".log)";
    return TakenIn();
  }

  // Once the program shows, waits until the window manager has taken its main window in
  // (framed it and given it WM_STATE), and reads where it is then.
  ::testing::AssertionResult TakenIn() {
    if (!m_main.id) return ::testing::AssertionSuccess();
    for (const auto deadline = Clock::now() + 60s; Clock::now() < deadline; std::this_thread::sleep_for(100ms)) {
      if (ManagedState(display(), m_main.id) != -1)
        for (const TopWindow& w : ViewableTopWindows(display()))
          if (w.id == m_main.id && w.frame != w.id) {
            m_main = w;
            return ::testing::AssertionSuccess();
          }
    }
    return ::testing::AssertionFailure() << ManagerProgram() << " did not take the main window in; windows: "
                                         << Describe(ViewableTopWindows(display()));
  }

  // Another window manager takes the place of the running one (`openbox --replace`, as a user
  // switching or restarting the desktop's manager does); waits until it has taken the main
  // window in, and reads where it is then.
  ::testing::AssertionResult ReplaceManager() {
    if (!m_windowManager) return ::testing::AssertionFailure() << "no window manager runs to replace";
    m_formerManagers.push_back(std::move(m_windowManager));
    m_windowManager = std::make_unique<platform::testing::ScopedWindowManager>(
        m_server->Display(), install.root.path / "window-manager", std::chrono::seconds(60),
        platform::testing::ScopedWindowManager::Start::Replacing, ManagerKind(m_manager));
    if (!m_windowManager->Running())
      return ::testing::AssertionFailure() << "the replacing " << ManagerProgram() << " did not come up ("
                                           << (install.root.path / "window-manager") << "/" << ManagerProgram()
                                           << "-replacing.log)";
    return TakenIn();
  }

  // Starts the program (with `arguments`; with `errors`, its standard error goes there) and
  // waits until its main window shows alone, at the screen's size.
  ::testing::AssertionResult Show(const std::vector<std::string>& arguments = {}, const fs::path* errors = nullptr) {
    std::vector<TopWindow> windows;
    bool shown = false;
    m_program = StartUntilShown(Path(), Environment(), display(), m_width, m_height, windows, shown, errors, arguments);
    if (m_program <= 0) return ::testing::AssertionFailure() << "the program did not start";
    if (!shown)
      return ::testing::AssertionFailure() << "the program's windows: " << Describe(windows)
                                           << "; the windows on the screen: " << Describe(ViewableTopWindows(display()));
    m_main = windows[0];
    return ::testing::AssertionSuccess();
  }

  // Starts the program and waits until its main window shows with `title`, whatever its size,
  // the only one of the program's that a user answers (its hints and drop-downs pass the window
  // manager by); the program is not started again.
  ::testing::AssertionResult ShowTitled(const std::string& title, const std::vector<std::string>& arguments = {}) {
    m_program = Start(Path(), Environment(), nullptr, arguments);
    if (m_program <= 0) return ::testing::AssertionFailure() << "the program did not start";
    std::vector<TopWindow> windows;
    for (const auto deadline = Clock::now() + 120s; Clock::now() < deadline && !WaitFor(m_program, 200ms);) {
      windows = program_under_x::WindowsToAnswer(display(), m_program);
      if (windows.size() == 1 && windows[0].title.find(title) != std::string::npos) {
        m_main = windows[0];
        return ::testing::AssertionSuccess();
      }
    }
    return ::testing::AssertionFailure() << "no window titled '" << title << "'; the program's windows: "
                                         << Describe(windows)
                                         << "; the windows on the screen: " << Describe(ViewableTopWindows(display()));
  }

  // Starts the program and waits until its main window shows with `title` and one window of
  // the program's over it (a box it shows as it opens what it was given), which goes into
  // `over`; the program is not started again.
  ::testing::AssertionResult ShowTitledUnder(const std::string& title, const std::vector<std::string>& arguments,
                                             TopWindow& over) {
    m_program = Start(Path(), Environment(), nullptr, arguments);
    if (m_program <= 0) return ::testing::AssertionFailure() << "the program did not start";
    std::vector<TopWindow> windows;
    for (const auto deadline = Clock::now() + 120s; Clock::now() < deadline && !WaitFor(m_program, 200ms);) {
      windows = ProgramWindows(display(), m_program);
      if (windows.size() == 2 && windows[0].title.find(title) != std::string::npos) {
        m_main = windows[0];
        over = windows[1];
        return ::testing::AssertionSuccess();
      }
    }
    return ::testing::AssertionFailure() << "no window titled '" << title
                                         << "' under another; the program's windows: " << Describe(windows)
                                         << "; the windows on the screen: " << Describe(ViewableTopWindows(display()));
  }

  ::Display* display() const { return m_connection ? m_connection->Get() : nullptr; }
  const std::string& DisplayName() const { return m_server->Display(); }
  Manager WindowManager() const { return m_manager; }
  // The window manager's program ("openbox", "fluxbox"), for messages.
  std::string ManagerProgram() const {
    return platform::testing::ScopedWindowManager::Program(ManagerKind(m_manager));
  }
  bool Managed() const { return m_windowManager && m_windowManager->Running(); }
  // The test's hand on the server (XTEST), made at its first use; tests skip when it is not
  // Usable().
  platform::testing::XServerInput& Hand() {
    if (!m_hand) m_hand.emplace(m_server->Display());
    return *m_hand;
  }
  pid_t Program() const { return m_program; }
  const TopWindow& Main() const { return m_main; }
  // The program's viewable windows (ProgramWindows), and those of them a user answers.
  std::vector<TopWindow> Windows() const { return ProgramWindows(display(), m_program); }
  std::vector<TopWindow> WindowsToAnswer() const { return program_under_x::WindowsToAnswer(display(), m_program); }
  // The program as it is started, and its environment.
  std::string Path() const { return (install.program / "brantwell").string(); }
  std::vector<std::string> Environment() const { return ProgramEnvironment(install, m_server->Display()); }

  // The desktop's close request to the main window, and the program's exit status once it has
  // ended within `limit` (generous: a program held off the processor on a busy machine takes
  // its time, and only one that does not end at all fails).
  std::optional<int> Close(std::chrono::milliseconds limit = 120s) {
    SendDeleteWindow(display(), m_main.id);
    return WaitFor(m_program, limit);
  }

  // The whole screen saved as build/tests-bin/`name`.png.
  void Save(const std::string& name) const { SaveScreen(display(), fs::path(BRANTWELL_TEST_BIN_DIR) / (name + ".png")); }

  // Ends the program when it still runs.
  void EndProgram() {
    if (m_program > 0 && !WaitFor(m_program, 0ms)) platform::testing::EndChild(m_program);
  }

  // The test's hand and connection go, then the window manager and the X server.
  void LoseServer() {
    m_hand.reset();
    m_connection.reset();
    m_windowManager.reset();
    m_formerManagers.clear();
    m_server.reset();
  }

 private:
  Manager m_manager;
  int m_width, m_height;
  std::optional<platform::testing::ScopedXvfb> m_server;
  std::unique_ptr<platform::testing::ScopedWindowManager> m_windowManager;
  std::vector<std::unique_ptr<platform::testing::ScopedWindowManager>> m_formerManagers;  // replaced, ended
  std::optional<platform::testing::XConnection> m_connection;
  std::optional<platform::testing::XServerInput> m_hand;
  pid_t m_program = -1;
  TopWindow m_main;
};

// Asks the window manager to activate `window`, as a task bar does when its entry is clicked.
inline void ActivateAsATaskBarDoes(::Display* display, ::Window window) {
  SendClientMessage(display, window, "_NET_ACTIVE_WINDOW", 2 /* from a pager or task bar */, true);
}

// Drops `file` on the program's window at `at` (screen coordinates) as a file manager does,
// through the xdnd-drop tool, and waits until the program has made a thumbnail of it.
inline ::testing::AssertionResult DropOnLibrary(ShownProgram& desktop, Point at, const fs::path& file) {
  const std::string dropTool = std::string(BRANTWELL_TEST_BIN_DIR) + "/xdnd-drop";
  if (access(dropTool.c_str(), X_OK) != 0) return ::testing::AssertionFailure() << dropTool << " is not built";
  if (platform::testing::RunProgram({dropTool, "--display", desktop.DisplayName(), "--x", std::to_string(at.x), "--y",
                                     std::to_string(at.y), "--timeout", "30", file.string()}) != 0)
    return ::testing::AssertionFailure() << "the drop was not taken";
  const fs::path thumbnails = desktop.install.Documents() / "Brantwell" / "Thumbnail";
  if (!WaitUntil([&] { return fs::exists(thumbnails) && !fs::is_empty(thumbnails); }, 120s))
    return ::testing::AssertionFailure() << "the dropped clip got no thumbnail";
  return ::testing::AssertionSuccess();
}


// desktops-wm (tests/tools/desktops-wm) on the server `display`: a window manager of two
// virtual desktops that hides the windows of the desktop not shown as iconic (WM_STATE
// IconicState, their _NET_WM_DESKTOP another desktop's), as the ICCCM allows. It does not
// reparent: a managed window is read as it is. Started on a server with no manager yet; what it
// says goes to `log`; ended with the object.
class DesktopsManager {
 public:
  // `options`: more of its options (--frames: each window in a frame mapped a moment after it).
  DesktopsManager(::Display* display, const std::string& displayName, const fs::path& log,
                  const std::vector<std::string>& options = {}) {
    const int file = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    std::vector<std::string> command{std::string(BRANTWELL_TEST_BIN_DIR) + "/desktops-wm", "--display", displayName,
                                     "--verbose"};
    command.insert(command.end(), options.begin(), options.end());
    m_pid = platform::testing::StartChild(command, {}, file >= 0 ? std::vector<std::pair<int, int>>{{file, 2}}
                                                        : std::vector<std::pair<int, int>>{});
    if (file >= 0) close(file);
    if (m_pid <= 0) return;
    // It manages the screen once the root names its check window.
    m_running = WaitUntil(
        [&] {
          if (WaitFor(m_pid, 0ms)) return true;  // ended on its own: Running() says so below
          const ::Window check = ManagerCheckWindow(display);
          return check && TitleOf(display, check) == "desktops-wm";
        },
        20s) &&
                !WaitFor(m_pid, 0ms);
  }
  ~DesktopsManager() {
    if (m_pid > 0 && !WaitFor(m_pid, 0ms)) platform::testing::EndChild(m_pid);
  }
  DesktopsManager(const DesktopsManager&) = delete;
  DesktopsManager& operator=(const DesktopsManager&) = delete;
  bool Running() const { return m_running; }
  // Whether desktops-wm is built.
  static bool Built() { return access((std::string(BRANTWELL_TEST_BIN_DIR) + "/desktops-wm").c_str(), X_OK) == 0; }

 private:
  pid_t m_pid = -1;
  bool m_running = false;
};

// Waits for a box over the main window that has the keyboard (a window manager gives it as it
// maps it), saves the screen as `picture`, gives the box `keys` through XTEST and waits until it
// has gone; a wait that runs out fails the test with the windows that show.
inline void AnswerBox(ShownProgram& desktop, const std::string& picture, const std::vector<std::string>& keys) {
  ::Display* display = desktop.display();
  platform::testing::XServerInput& hand = desktop.Hand();
  const ::Window main = desktop.Main().id;
  std::optional<TopWindow> shown;
  ASSERT_TRUE(WaitUntil(
      [&] {
        shown = OtherWindow(display, main);
        return shown && hand.FocusWindow() == shown->id;
      },
      std::chrono::seconds(30)))
      << "no box with the keyboard; windows: " << Describe(ViewableTopWindows(display)) << ", the keyboard with "
      << hand.FocusWindow();
  WaitForStillScreen(display);
  desktop.Save(picture);
  for (const std::string& key : keys) ASSERT_TRUE(hand.Tap(key));
  EXPECT_TRUE(WaitUntil(
      [&] {
        const std::optional<TopWindow> now = OtherWindow(display, main);
        return !now || now->id != shown->id;
      },
      std::chrono::seconds(20)))
      << "the box was not answered; windows: " << Describe(ViewableTopWindows(display));
}

// Waits until the main window is the program's only window on the screen again and the screen
// is still.
inline void SettleOnTheMainWindow(::Display* display, const TopWindow& main) {
  WaitUntil([&] { return ProgramWindows(display, main).size() == 1; }, std::chrono::seconds(20));
  WaitForStillScreen(display);
}

// Where a clip goes into a title on the main window's edit page: the library's drop point,
// the clip's item once it is there, the Add to Title button, and the storyboard's strip of
// clips, each from the main window's corner.
struct LibraryToTitle {
  Point drop, item, addToTitle;
  Area strip;
};

// Drops `clip` from the desktop (xdnd-drop) on the library, waits for its thumbnail, selects
// it and adds it to the title with the pointer; the test fails where a step is not taken.
inline void DropClipAndAddItToTheTitle(ShownProgram& desktop, const fs::path& clip, const LibraryToTitle& where) {
  ::Display* display = desktop.display();
  const TopWindow& main = desktop.Main();
  const std::string dropTool = std::string(BRANTWELL_TEST_BIN_DIR) + "/xdnd-drop";
  ASSERT_EQ(platform::testing::RunProgram({dropTool, "--display", desktop.DisplayName(), "--x",
                                           std::to_string(main.x + where.drop.x), "--y",
                                           std::to_string(main.y + where.drop.y), "--timeout", "30", clip.string()}),
            0)
      << "the drop was not taken";
  const fs::path thumbnails = desktop.install.Documents() / "Brantwell" / "Thumbnail";
  ASSERT_TRUE(WaitUntil([&] { std::error_code e; return fs::exists(thumbnails, e) && !fs::is_empty(thumbnails, e); },
                        std::chrono::seconds(120)))
      << "the clip got no thumbnail";
  WaitForStillScreen(display);
  const auto strip = [&] {
    return ScreenArea(display, main.x + where.strip.left, main.y + where.strip.top, where.strip.Width(), where.strip.Height());
  };
  const auto emptyStrip = strip();
  desktop.Hand().Click(main.x + where.item.x, main.y + where.item.y);
  WaitForStillScreen(display);
  desktop.Hand().Click(main.x + where.addToTitle.x, main.y + where.addToTitle.y);
  ASSERT_TRUE(WaitUntil([&] { return strip() != emptyStrip; }, std::chrono::seconds(30))) << "Add to Title added nothing";
  WaitForStillScreen(display);
}

// The main window at its design size, 1280 x 800 (as the burn page's pictures show it), for
// the tests that make an ISO image of a clip: where the clip goes into the title, and the burn
// page's tab, its image choice, the image name's edit and Start.
constexpr LibraryToTitle kClipToTitleAt1280{{200, 330}, {70, 175}, {74, 404}, {240, 545, 1250, 720}};
constexpr Point kBurnTabAt1280{1209, 51}, kImageChoiceAt1280{866, 137}, kImageNameAt1280{845, 254},
    kStartAt1280{1152, 707};

// The screen's height on which the main window has its design size, 1280 x 800, under
// `manager`: fluxbox's task bar keeps a strip of the screen.
inline int ScreenHeightFor1280x800(Manager manager) { return manager == Manager::Fluxbox ? 820 : 800; }

// With `clip` dropped on the library and added to the title, the burn page of the main window
// at 1280 x 800 shows with "Save as ISO image" chosen.
inline void ChooseAnImageOfTheClip(ShownProgram& desktop, const fs::path& clip) {
  ASSERT_NO_FATAL_FAILURE(DropClipAndAddItToTheTitle(desktop, clip, kClipToTitleAt1280));
  const TopWindow& main = desktop.Main();
  for (const Point p : {kBurnTabAt1280, kImageChoiceAt1280}) {
    desktop.Hand().Click(main.x + p.x, main.y + p.y);
    WaitForStillScreen(desktop.display());
  }
}

// The program's boxes: its shown windows but the main window and the job window.
inline std::vector<TopWindow> BoxesBesideTheJob(::Display* display, ::Window main) {
  std::vector<TopWindow> boxes;
  for (const TopWindow& w : ProgramWindows(display, ProcessOf(display, main)))
    if (w.id != main && w.title.find("Converting") == std::string::npos) boxes.push_back(w);
  return boxes;
}

// On the burn page of the main window at 1280 x 800, with "Save as ISO image" chosen: the
// image name's whole text replaced by `image`, typed with real keys, and the edit left by Tab.
inline void NameTheImage(ShownProgram& desktop, const std::string& image) {
  ::Display* display = desktop.display();
  const TopWindow& main = desktop.Main();
  platform::testing::XServerInput& hand = desktop.Hand();
  // The edit has the keyboard once the click has been taken: the keys come after that.
  hand.Click(main.x + kImageNameAt1280.x, main.y + kImageNameAt1280.y);
  WaitForStillScreen(display);
  hand.Tap("End");
  hand.Tap("Home", "Shift_L");
  EXPECT_TRUE(hand.Type(image));
  hand.Tap("Tab");
  WaitForStillScreen(display);
}

}  // namespace program_under_x
