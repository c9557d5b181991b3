#pragma once

// For the tests that start the built program as a user starts it on an X desktop: a program
// folder, home and runtime folder of its own (the built program folder linked in, fresh
// settings), the program started there on an X server of the test's own, its top-level windows
// found as a window manager finds them, the desktop's close request, and the screen read back.
//
// Header-only, for test files that link libX11. It brings Xlib's headers in: include it after
// every other header but platform/testing/XConnection.h (Xlib's macros None, Status, Bool ...
// must not meet them); such a file is built on its own.

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/testing/ChildProcesses.h"
#include "platform/testing/Pictures.h"
#include "platform/testing/Processes.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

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

struct TopWindow {
  ::Window id = 0;
  std::string title;
  int x = 0, y = 0, width = 0, height = 0;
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

// The viewable children of the root window, bottom to top: with no window manager on the
// server, the program's top-level windows are those. A window that goes between the listing
// and the reading of its attributes (the splash closing) is gone: the connection's error
// handler (XConnection.h) takes the server's BadWindow, and the failed read leaves it out.
inline std::vector<TopWindow> ViewableTopWindows(::Display* display) {
  std::vector<TopWindow> result;
  ::Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return result;
  for (unsigned int i = 0; i < count; ++i) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable) continue;
    result.push_back(TopWindow{children[i], TitleOf(display, children[i]), attributes.x, attributes.y,
                               attributes.width, attributes.height});
  }
  if (children) XFree(children);
  return result;
}

inline std::string Describe(const std::vector<TopWindow>& windows) {
  std::string text;
  for (const TopWindow& w : windows)
    text += "'" + w.title + "' " + std::to_string(w.width) + "x" + std::to_string(w.height) + " at " +
            std::to_string(w.x) + "," + std::to_string(w.y) + "; ";
  return text.empty() ? "no window" : text;
}

// What a window manager sends when the user closes a window from its frame or task bar.
inline void SendDeleteWindow(::Display* display, ::Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XFlush(display);
}

// Waits for the start-up to end with the main window alone on the screen, at its size.
inline bool WaitForMainWindow(::Display* display, pid_t program, int width, int height,
                              std::vector<TopWindow>& windows) {
  // The splash shows first; a loaded machine may take many seconds to get past it.
  for (const auto deadline = Clock::now() + 120s; Clock::now() < deadline;) {
    windows = ViewableTopWindows(display);
    if (windows.size() == 1 && windows[0].title == kFullName && windows[0].width == width &&
        windows[0].height == height)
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
                             const fs::path* errors = nullptr) {
  shown = false;
  pid_t program = -1;
  for (int attempt = 0; attempt < 3 && !shown; ++attempt) {
    program = Start(path, environment, errors);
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

// The whole screen as a PNG, to look at.
inline void SaveScreen(::Display* display, const fs::path& file) {
  const platform::testing::Image picture = ScreenImage(display);
  if (picture.width > 0) platform::testing::SavePng(picture, file.string());
}

inline std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace program_under_x
