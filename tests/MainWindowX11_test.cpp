// brantwell started as a user starts it on an X desktop: the sdl display on an Xvfb of the
// test's own, with a program folder, home and runtime folder of its own. It shows one window,
// titled with the program's full name, at the design size on a screen that holds it and at
// the smallest size on the smallest screen, and the desktop's close request (WM_DELETE_WINDOW,
// as a window manager sends it) ends the program with exit code 0. Clips a file manager drops
// on the library (xdnd-drop) are imported with their thumbnails, kept in the source list when
// the program ends, and shown again at the next start.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engines/media/testing/MediaFixtures.h"
#include "platform/testing/ChildProcesses.h"
#include "platform/testing/Pictures.h"
#include "platform/testing/Processes.h"
#include "platform/testing/Watchdog.h"

// Xlib last: its macros (None, Status, Bool ...) must not meet any other header.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "platform/testing/XConnection.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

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
};

// The exit status once the program ended within `limit`; nothing when it is still running.
std::optional<int> WaitFor(pid_t pid, std::chrono::milliseconds limit) {
  return platform::testing::WaitForChild(pid, limit);
}

struct TopWindow {
  ::Window id = 0;
  std::string title;
  int x = 0, y = 0, width = 0, height = 0;
};

std::string TitleOf(::Display* display, ::Window window) {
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

// The viewable children of the root window: with no window manager on the server, the
// program's top-level windows are those. A window that goes between the listing and the
// reading of its attributes (the splash closing) is gone: the connection's error handler
// takes the server's BadWindow, and the failed read leaves the window out.
std::vector<TopWindow> ViewableTopWindows(::Display* display) {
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

std::string Describe(const std::vector<TopWindow>& windows) {
  std::string text;
  for (const TopWindow& w : windows)
    text += "'" + w.title + "' " + std::to_string(w.width) + "x" + std::to_string(w.height) + " at " +
            std::to_string(w.x) + "," + std::to_string(w.y) + "; ";
  return text.empty() ? "no window" : text;
}

// What a window manager sends when the user closes a window from its frame or task bar.
void SendDeleteWindow(::Display* display, ::Window window) {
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
bool WaitForMainWindow(::Display* display, pid_t program, int width, int height, std::vector<TopWindow>& windows) {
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
pid_t StartUntilShown(const std::string& path, const std::vector<std::string>& environment, ::Display* display,
                      int width, int height, std::vector<TopWindow>& windows, bool& shown) {
  shown = false;
  pid_t program = -1;
  for (int attempt = 0; attempt < 3 && !shown; ++attempt) {
    program = platform::testing::StartChild({path}, environment);
    if (program <= 0) return program;
    shown = WaitForMainWindow(display, program, width, height, windows);
    if (!shown && !WaitFor(program, 0ms)) break;  // still running: what it shows is the answer
  }
  return program;
}

// The program's environment: the scratch install's folders on the given X display.
std::vector<std::string> ProgramEnvironment(const ScratchInstall& install, const std::string& display) {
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

// The whole screen as a PNG, to look at.
void SaveScreen(::Display* display, const fs::path& file) {
  XWindowAttributes root{};
  XGetWindowAttributes(display, DefaultRootWindow(display), &root);
  XImage* image = XGetImage(display, DefaultRootWindow(display), 0, 0, static_cast<unsigned>(root.width),
                            static_cast<unsigned>(root.height), AllPlanes, ZPixmap);
  if (!image) return;
  platform::testing::Image picture;
  picture.width = root.width;
  picture.height = root.height;
  picture.pixels.resize(static_cast<size_t>(root.width) * root.height);
  for (int y = 0; y < root.height; ++y)
    for (int x = 0; x < root.width; ++x)
      picture.pixels[static_cast<size_t>(y) * root.width + x] = static_cast<uint32_t>(XGetPixel(image, x, y)) | 0xFF000000u;
  XDestroyImage(image);
  platform::testing::SavePng(picture, file.string());
}

std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The value of `key` in the INI text, or empty.
std::string IniValue(const std::string& text, const std::string& key) {
  const std::string marker = "\n" + key + "=";
  const size_t at = text.find(marker);
  if (at == std::string::npos) return {};
  const size_t begin = at + marker.size();
  return text.substr(begin, text.find_first_of("\r\n", begin) - begin);
}

TEST(MainWindowUnderX, OneWindowOfTheFittedSizeThatClosesOnTheDesktopsRequest) {
  if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed: the check under X is skipped";
  struct Case {
    const char* screen;
    int width, height;
  };
  for (const Case& c : {Case{"1280x800x24", 1280, 800}, Case{"1024x700x24", 1024, 700}}) {
    SCOPED_TRACE(c.screen);
    platform::testing::Watchdog watchdog(std::chrono::seconds(240));
    platform::testing::ScopedXvfb server(c.screen);
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not come up";
    ScratchInstall install("main-window-x11");
    platform::testing::XConnection display(server.Display());
    ASSERT_NE(display.Get(), nullptr) << "cannot open " << server.Display();
    std::vector<TopWindow> windows;
    bool settled = false;
    const pid_t program = StartUntilShown((install.program / "brantwell").string(),
                                          ProgramEnvironment(install, server.Display()), display, c.width, c.height,
                                          windows, settled);
    ASSERT_GT(program, 0);
    EXPECT_TRUE(settled) << "the windows on the screen: " << Describe(windows);
    if (settled) {
      // Centred on a screen of its size: it fills it.
      EXPECT_EQ(windows[0].x, 0);
      EXPECT_EQ(windows[0].y, 0);
      SendDeleteWindow(display, windows[0].id);
      const std::optional<int> exitCode = WaitFor(program, 20s);
      EXPECT_TRUE(exitCode.has_value()) << "still running 20 s after the close request; windows: "
                                        << Describe(ViewableTopWindows(display));
      if (exitCode) {
        EXPECT_EQ(*exitCode, 0);
      }
    }
    platform::testing::EndChild(program);
  }
}

// A file manager's drop on the library, the close, and the next start.
TEST(MainWindowUnderX, ClipsDroppedOnTheLibraryAreKeptForTheNextStart) {
  if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed: the check under X is skipped";
  const std::string tool = std::string(BRANTWELL_TEST_BIN_DIR) + "/xdnd-drop";
  ASSERT_EQ(access(tool.c_str(), X_OK), 0) << tool << " is not built";
  platform::testing::Watchdog watchdog(std::chrono::seconds(400));
  ScratchInstall install("main-window-x11-drop");
  const fs::path media = install.root.path / "media";
  fs::create_directories(media);
  const fs::path clips[] = {media / "trip.mp4", media / "Ferien \xC3\xA4\xC3\xB6\xC3\xBC 1.mp4"};
  const char* pictures[] = {"testsrc2=size=320x240:rate=25:duration=3", "smptebars=size=320x240:rate=25:duration=3"};
  for (int i = 0; i < 2; ++i)
    ASSERT_EQ(engines::media::testing::RunProgram({"ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-f", "lavfi", "-i",
                                             pictures[i], "-c:v", "mpeg4", "-q:v", "3", clips[i].string()}),
              0)
        << "ffmpeg could not make " << clips[i];

  platform::testing::ScopedXvfb server("1280x800x24");
  ASSERT_FALSE(server.Display().empty()) << "Xvfb did not come up";
  platform::testing::XConnection display(server.Display());
  ASSERT_NE(display.Get(), nullptr) << "cannot open " << server.Display();
  const fs::path list = install.home / "Documents" / "Brantwell" / "QuorrinSource.ini";
  const fs::path pictureFolder(BRANTWELL_TEST_BIN_DIR);

  // Runs the program until the main window shows, does `act`, then closes it as the desktop
  // does; false when any of that fails.
  auto session = [&](const std::string& name, const std::function<void()>& act) {
    SCOPED_TRACE(name);
    std::vector<TopWindow> windows;
    bool shown = false;
    const pid_t program = StartUntilShown((install.program / "brantwell").string(),
                                          ProgramEnvironment(install, server.Display()), display, 1280, 800, windows,
                                          shown);
    EXPECT_GT(program, 0);
    if (program <= 0) return;
    EXPECT_TRUE(shown) << "the windows on the screen: " << Describe(windows);
    if (shown) {
      act();
      SaveScreen(display, pictureFolder / (name + ".png"));
      SendDeleteWindow(display, windows[0].id);
      const std::optional<int> exitCode = WaitFor(program, 20s);
      EXPECT_EQ(exitCode, std::optional<int>(0)) << "no exit with code 0 within 20 s of the close request";
    }
    platform::testing::EndChild(program);
  };

  session("main-window-x11-drop", [&] {
    // The library's empty state, left in the page area below the header band.
    EXPECT_EQ(platform::testing::RunProgram({tool, "--display", server.Display(), "--x", "200", "--y", "330",
                                             "--timeout", "30", clips[0].string(), clips[1].string()}),
              0)
        << "the drop was not taken";
    // Both thumbnails made, then a moment for the view to draw them.
    const fs::path thumbnails = install.home / "Documents" / "Brantwell" / "Thumbnail";
    for (const auto deadline = Clock::now() + 60s; Clock::now() < deadline;) {
      std::error_code error;
      int count = 0;
      for (auto it = fs::directory_iterator(thumbnails, error); !error && it != fs::directory_iterator(); ++it) ++count;
      if (count >= 2) break;
      std::this_thread::sleep_for(200ms);
    }
    std::this_thread::sleep_for(1500ms);
  });
  // Both paths, in either order, each with a thumbnail that exists.
  auto expectBoth = [&](const std::string& text) {
    EXPECT_EQ(IniValue(text, "Count"), "2") << text;
    std::vector<std::string> files;
    for (int i = 0; i < 2; ++i) {
      files.push_back(IniValue(text, "FileName" + std::to_string(i)));
      const std::string thumbnail = IniValue(text, "ThumbnailName" + std::to_string(i));
      EXPECT_TRUE(!thumbnail.empty() && fs::exists(thumbnail)) << "thumbnail '" << thumbnail << "'";
    }
    std::sort(files.begin(), files.end());
    std::vector<std::string> expected = {clips[0].string(), clips[1].string()};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(files, expected);
  };
  expectBoth(ReadText(list));

  // The next start restores both, and its close writes them again: a library that came back
  // empty would leave an empty list.
  session("main-window-x11-restart", [] { std::this_thread::sleep_for(1500ms); });
  expectBoth(ReadText(list));
}

}  // namespace
