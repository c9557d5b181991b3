// A broken FFmpeg met by a user on an X desktop, with real X input (XTEST), on a bare server and
// under each window manager:
// - A clip is imported while everything works and the program is closed; the program is started
//   again with a libavformat that is no library found first (LD_LIBRARY_PATH). The clip picked
//   and "Add to Title" clicked, the clip double-clicked to play it, and two clips dropped from
//   the desktop on the storyboard: each road shows one box naming the library (the log names it
//   too), Enter answers it, and the program goes on with the library and the storyboard as they
//   were, and closes with status 0.
// - Yesterday's project named on the command line with a libswscale that is no library: one box,
//   Enter, no project opened over the empty storyboard, and a close with status 0.
// - The same clip's program started with a libavcodec cut to its first 20,000 bytes (an upgrade
//   that stopped half way: loading it ends a loader with a bus error): one click of Add to
//   Title shows one box naming the library and the file as damaged or cut short, and the
//   program goes on and closes with status 0.
// The screens are saved as build/tests-bin/media-library-x[-openbox|-fluxbox]-*.png.

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/testing/ChildProcesses.h"
#include "platform/testing/Processes.h"
#include "platform/testing/Watchdog.h"
#include "platform/testing/XServerInput.h"

extern "C" {
#include <libavcodec/version.h>
#include <libavformat/version.h>
#include <libavutil/macros.h>
#include <libavutil/version.h>
#include <libswscale/version.h>
}

// Xlib last: its macros (None, Status, Bool ...) must not meet any other header.
#include "ProgramUnderX.h"

#include "platform/testing/XConnection.h"

namespace {

using namespace program_under_x;
namespace pt = platform::testing;

constexpr int kScreenWidth = 1280, kScreenHeight = 800;
// The library's drop place and first item, Add to Title, and a place on the storyboard's strip,
// on the main window at 1280 x 800.
constexpr Point kLibraryDrop{200, 330}, kLibraryItem{70, 175}, kAddToTitle{74, 404}, kStripDrop{600, 620};
// The first item's picture in the library and the storyboard's strip, which the failed command
// must leave as they are. (The item's frame and name show its selection only while the library
// has the focus, which the button takes.)
constexpr int kItemLeft = 38, kItemTop = 150, kItemWidth = 66, kItemHeight = 50;
constexpr int kStripLeft = 240, kStripTop = 560, kStripWidth = 1000, kStripHeight = 120;

// Whether a log file the program wrote below `folder` names `text`.
bool ProgramLogNames(const fs::path& folder, const std::string& text) {
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error)) {
    if (!it->is_regular_file(error) || it->path().extension() != ".txt") continue;
    if (ReadText(it->path()).find(text) != std::string::npos) return true;
  }
  return false;
}

// A 4-s clip made by ffmpeg; whether it was made.
bool MakeClip(const fs::path& clip) {
  return pt::RunProgram({"ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-f", "lavfi", "-i",
                         "testsrc2=size=320x240:rate=25:duration=4", "-c:v", "mpeg4", clip.string()}) == 0;
}

// The program's environment with `library` a file of that name holding `content`, found first.
std::vector<std::string> WithLibraryFile(const ShownProgram& desktop, const std::string& library,
                                         const std::string& content) {
  const fs::path broken = desktop.install.root.path / "broken-libraries";
  fs::create_directories(broken);
  std::ofstream(broken / library, std::ios::binary) << content;
  std::vector<std::string> environment = desktop.Environment();
  environment.push_back("LD_LIBRARY_PATH=" + broken.string());
  return environment;
}

// The program's environment with `library` a file of that name that is no library, found first.
std::vector<std::string> WithBrokenLibrary(const ShownProgram& desktop, const std::string& library) {
  return WithLibraryFile(desktop, library, "not a shared object\n");
}

// The first `bytes` of the file of FFmpeg's `library` this machine has; empty when it has none.
// The folder is found from libavutil, which FFmpeg's libraries share it with: loaded here,
// libavcodec would bring its codecs' libraries into the test, and they keep memory they never
// free.
std::string LibraryHead(const std::string& library, size_t bytes) {
  void* handle = dlopen("libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR), RTLD_NOW);
  if (!handle) return {};
  char folder[4096] = {};
  const bool found = dlinfo(handle, RTLD_DI_ORIGIN, folder) == 0;
  dlclose(handle);
  if (!found) return {};
  std::ifstream in(fs::path(folder) / library, std::ios::binary);
  std::string head(bytes, '\0');
  in.read(head.data(), std::streamsize(bytes));
  head.resize(size_t(in.gcount()));
  return head;
}

class MediaLibraryUnderX : public ::testing::TestWithParam<Manager> {
 protected:
  // Waits for a box over `main` that has the keyboard (a window manager may take a moment to
  // frame it), saves the screen as `step`, answers it with Enter and waits until it has gone.
  void AnswerTheBox(::Display* display, pt::XServerInput& hand, const TopWindow& main, pid_t program,
                    const std::string& step) {
    std::optional<TopWindow> box;
    ASSERT_TRUE(WaitUntil(
        [&] {
          box = OtherWindow(display, main.id);
          return box && hand.FocusWindow() == box->id;
        },
        60s))
        << "no box with the keyboard came at " << step << "; the program "
        << (WaitFor(program, 0ms) ? "ended" : "runs") << "; windows: " << Describe(ViewableTopWindows(display))
        << ", the keyboard with " << hand.FocusWindow();
    WaitForStillScreen(display);
    Save(display, step);
    hand.Tap("Return");
    EXPECT_TRUE(WaitUntil(
        [&] {
          const std::optional<TopWindow> now = OtherWindow(display, main.id);
          return !now || now->id != box->id;
        },
        20s))
        << "the box of " << step << " was not answered; windows: " << Describe(ViewableTopWindows(display));
    WaitForStillScreen(display);
  }

  void Save(::Display* display, const std::string& step) const {
    SaveScreen(display, fs::path(BRANTWELL_TEST_BIN_DIR) / ("media-library-x" + ManagerSuffix(GetParam()) + "-" + step + ".png"));
  }
};

TEST_P(MediaLibraryUnderX, ABrokenLibavformatIsNamedOnceOnEachRoadAndTheWorkStays) {
  if (const std::string missing = Missing(GetParam()); !missing.empty()) GTEST_SKIP() << missing << ": skipped";
  pt::Watchdog watchdog(std::chrono::seconds(500));
  const std::string name = "media-library-x" + ManagerSuffix(GetParam());
  ShownProgram desktop("media-library-x", GetParam(), kScreenWidth, kScreenHeight);
  const ScratchInstall& install = desktop.install;
  ASSERT_TRUE(desktop.BringUp());
  ::Display* display = desktop.display();
  pt::XServerInput& hand = desktop.Hand();
  if (!hand.Usable()) GTEST_SKIP() << "the XTEST extension or libXtst is missing: skipped";

  // While FFmpeg works: a clip into the library, kept in its list when the program closes.
  const fs::path clip = install.root.path / "Harbour.mp4", other = install.root.path / "Strand.mp4";
  ASSERT_TRUE(MakeClip(clip));
  ASSERT_TRUE(MakeClip(other));
  ASSERT_TRUE(desktop.Show());
  WaitForStillScreen(display);
  ASSERT_TRUE(DropOnLibrary(desktop, {desktop.Main().x + kLibraryDrop.x, desktop.Main().y + kLibraryDrop.y}, clip));
  WaitForStillScreen(display);
  ASSERT_EQ(desktop.Close(60s), std::optional<int>(0));

  // Started again with a libavformat that is no library.
  const std::string library = "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR);
  std::vector<TopWindow> windows;
  bool shown = false;
  ProgramGuard program{StartUntilShown(desktop.Path(), WithBrokenLibrary(desktop, library), display, kScreenWidth,
                                       kScreenHeight, windows, shown)};
  ASSERT_GT(program.pid, 0) << "the program did not start";
  ASSERT_TRUE(shown) << "the windows on the screen: " << Describe(windows);
  const TopWindow main = windows[0];
  const auto at = [&](Point p) { return Point{main.x + p.x, main.y + p.y}; };
  const auto itemPicture = [&] {
    return ScreenArea(display, main.x + kItemLeft, main.y + kItemTop, kItemWidth, kItemHeight);
  };
  const auto strip = [&] {
    return ScreenArea(display, main.x + kStripLeft, main.y + kStripTop, kStripWidth, kStripHeight);
  };
  WaitForStillScreen(display);
  hand.Click(at(kLibraryItem).x, at(kLibraryItem).y);
  WaitForPointerFree(display);
  WaitForStillScreen(display);
  Save(display, "before");
  const auto itemBefore = itemPicture();
  const auto stripBefore = strip();

  // Add to Title.
  hand.Click(at(kAddToTitle).x, at(kAddToTitle).y);
  AnswerTheBox(display, hand, main, program.pid, "add-to-title");
  EXPECT_TRUE(ProgramLogNames(install.program / "Log", library)) << "the log does not name " << library;

  // The clip played from the library.
  hand.DoubleClick(at(kLibraryItem).x, at(kLibraryItem).y);
  AnswerTheBox(display, hand, main, program.pid, "play");

  // Two clips dropped from the desktop on the storyboard: one box for the drop.
  const pid_t drop = pt::StartChild({std::string(BRANTWELL_TEST_BIN_DIR) + "/xdnd-drop", "--display",
                                     desktop.DisplayName(), "--x", std::to_string(at(kStripDrop).x), "--y",
                                     std::to_string(at(kStripDrop).y), "--timeout", "60", clip.string(), other.string()},
                                    {});
  ASSERT_GT(drop, 0) << "xdnd-drop did not start";
  AnswerTheBox(display, hand, main, program.pid, "drop");
  EXPECT_EQ(WaitFor(drop, 60s), std::optional<int>(0)) << "the drop was not taken";
  EXPECT_FALSE(WaitUntil([&] { return OtherWindow(display, main.id).has_value(); }, 5s))
      << "a second box for the same drop; windows: " << Describe(ViewableTopWindows(display));
  WaitForStillScreen(display);
  Save(display, "after");

  EXPECT_FALSE(WaitFor(program.pid, 0ms)) << "the program ended";
  EXPECT_EQ(itemPicture(), itemBefore) << "the library's clip changed (" << name << "-after.png)";
  EXPECT_EQ(strip(), stripBefore) << "the storyboard changed (" << name << "-after.png)";
  SendDeleteWindow(display, main.id);
  EXPECT_EQ(WaitFor(program.pid, 60s), std::optional<int>(0));
  program.pid = -1;
}

TEST_P(MediaLibraryUnderX, AProjectOnTheCommandLineWithABrokenLibswscaleIsNamedAndTheProgramClosesCleanly) {
  if (const std::string missing = Missing(GetParam()); !missing.empty()) GTEST_SKIP() << missing << ": skipped";
  pt::Watchdog watchdog(std::chrono::seconds(400));
  ShownProgram desktop("media-library-project-x", GetParam(), kScreenWidth, kScreenHeight);
  const ScratchInstall& install = desktop.install;
  ASSERT_TRUE(desktop.BringUp());
  ::Display* display = desktop.display();
  pt::XServerInput& hand = desktop.Hand();
  if (!hand.Usable()) GTEST_SKIP() << "the XTEST extension or libXtst is missing: skipped";

  // Yesterday's project, saved while FFmpeg worked (by job-demo, in this install).
  const fs::path clip = install.root.path / "Harbour.mp4", project = install.root.path / "Yesterday.kzm";
  ASSERT_TRUE(MakeClip(clip));
  const pid_t demo = Start(std::string(BRANTWELL_BIN_DIR) + "/job-demo", desktop.Environment(), nullptr,
                           {"--title", clip.string(), "--no-menu", "--save-project", project.string()});
  ASSERT_GT(demo, 0) << "job-demo did not start";
  ASSERT_EQ(WaitFor(demo, 120s), std::optional<int>(0)) << "job-demo did not save the project";
  const std::string stored = ReadText(project);

  // Named on the command line, with a libswscale that is no library: the main window comes
  // with a box over it.
  const std::string library = "libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR);
  ProgramGuard program{Start(desktop.Path(), WithBrokenLibrary(desktop, library), nullptr, {project.string()})};
  ASSERT_GT(program.pid, 0) << "the program did not start";
  std::optional<TopWindow> main;
  ASSERT_TRUE(WaitUntil(
      [&] {
        for (const TopWindow& w : WindowsToAnswer(display, program.pid))
          if (w.width == kScreenWidth && w.title.find("Brantwell") != std::string::npos) main = w;
        return main && OtherWindow(display, main->id).has_value();
      },
      120s))
      << "no main window with a box over it; the program " << (WaitFor(program.pid, 0ms) ? "ended" : "runs")
      << "; windows: " << Describe(ViewableTopWindows(display));
  AnswerTheBox(display, hand, *main, program.pid, "project-box");
  EXPECT_TRUE(ProgramLogNames(install.program / "Log", library)) << "the log does not name " << library;
  EXPECT_FALSE(WaitUntil([&] { return OtherWindow(display, main->id).has_value(); }, 5s))
      << "another box or list after the library's; windows: " << Describe(ViewableTopWindows(display));
  Save(display, "project-after");
  EXPECT_EQ(TitleOf(display, main->id).find(project.filename().string()), std::string::npos)
      << "the project opened: " << TitleOf(display, main->id);
  EXPECT_FALSE(WaitFor(program.pid, 0ms)) << "the program ended";

  SendDeleteWindow(display, main->id);
  EXPECT_EQ(WaitFor(program.pid, 60s), std::optional<int>(0));
  program.pid = -1;
  EXPECT_EQ(ReadText(project), stored) << "the project file changed";
}

TEST_P(MediaLibraryUnderX, ALibraryCutShortIsNamedOnAddToTitleAndTheProgramGoesOn) {
  if (const std::string missing = Missing(GetParam()); !missing.empty()) GTEST_SKIP() << missing << ": skipped";
  pt::Watchdog watchdog(std::chrono::seconds(400));
  ShownProgram desktop("media-library-cut-x", GetParam(), kScreenWidth, kScreenHeight);
  const ScratchInstall& install = desktop.install;
  ASSERT_TRUE(desktop.BringUp());
  ::Display* display = desktop.display();
  pt::XServerInput& hand = desktop.Hand();
  if (!hand.Usable()) GTEST_SKIP() << "the XTEST extension or libXtst is missing: skipped";

  // While FFmpeg works: a clip into the library, kept in its list when the program closes.
  const fs::path clip = install.root.path / "Harbour.mp4";
  ASSERT_TRUE(MakeClip(clip));
  ASSERT_TRUE(desktop.Show());
  WaitForStillScreen(display);
  ASSERT_TRUE(DropOnLibrary(desktop, {desktop.Main().x + kLibraryDrop.x, desktop.Main().y + kLibraryDrop.y}, clip));
  WaitForStillScreen(display);
  ASSERT_EQ(desktop.Close(60s), std::optional<int>(0));

  const std::string library = "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR);
  const std::string head = LibraryHead(library, 20000);
  ASSERT_EQ(head.size(), 20000u) << "no " << library << " to cut";
  std::vector<TopWindow> windows;
  bool shown = false;
  ProgramGuard program{StartUntilShown(desktop.Path(), WithLibraryFile(desktop, library, head), display, kScreenWidth,
                                       kScreenHeight, windows, shown)};
  ASSERT_GT(program.pid, 0) << "the program did not start";
  ASSERT_TRUE(shown) << "the windows on the screen: " << Describe(windows);
  const TopWindow main = windows[0];
  const auto at = [&](Point p) { return Point{main.x + p.x, main.y + p.y}; };
  WaitForStillScreen(display);
  hand.Click(at(kLibraryItem).x, at(kLibraryItem).y);
  WaitForPointerFree(display);
  WaitForStillScreen(display);

  hand.Click(at(kAddToTitle).x, at(kAddToTitle).y);
  AnswerTheBox(display, hand, main, program.pid, "cut-add-to-title");
  EXPECT_TRUE(ProgramLogNames(install.program / "Log", "'" + (install.root.path / "broken-libraries" / library).string() +
                                                          "' is damaged or cut short"))
      << "the log does not name " << library << " as cut short";
  EXPECT_FALSE(WaitUntil([&] { return OtherWindow(display, main.id).has_value(); }, 3s))
      << "another box; windows: " << Describe(ViewableTopWindows(display));
  Save(display, "cut-after");
  EXPECT_FALSE(WaitFor(program.pid, 0ms)) << "the program ended";
  SendDeleteWindow(display, main.id);
  EXPECT_EQ(WaitFor(program.pid, 60s), std::optional<int>(0));
  program.pid = -1;
}

INSTANTIATE_TEST_SUITE_P(Desktops, MediaLibraryUnderX, EveryDesktop(), ManagerName);

}  // namespace
