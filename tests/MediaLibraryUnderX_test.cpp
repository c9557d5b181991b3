// A broken FFmpeg met by a user on an X desktop: a clip is imported while everything works and
// the program is closed; the program is started again with a libavformat that is no library
// found first (LD_LIBRARY_PATH), the clip is picked in the library and "Add to Title" clicked
// with real X input (XTEST). A box names the library and why, Enter answers it, and the program
// goes on with the library and the storyboard as they were, and closes as usual. On a bare
// server and under a window manager (openbox); the screens are saved as
// build/tests-bin/media-library-x[-openbox]-*.png.

#include <gtest/gtest.h>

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
#include <libavformat/version.h>
#include <libavutil/macros.h>
}

// Xlib last: its macros (None, Status, Bool ...) must not meet any other header.
#include "ProgramUnderX.h"

#include "platform/testing/XConnection.h"

namespace {

using namespace program_under_x;
namespace pt = platform::testing;

constexpr int kScreenWidth = 1280, kScreenHeight = 800;
// The library's drop place and first item, and Add to Title, on the main window at 1280 x 800.
constexpr Point kLibraryDrop{200, 330}, kLibraryItem{70, 175}, kAddToTitle{74, 404};
// The first item's picture in the library and the storyboard's strip, which the failed command
// must leave as they are. (The item's frame and name show its selection only while the library
// has the focus, which the button takes.)
constexpr int kItemLeft = 38, kItemTop = 150, kItemWidth = 66, kItemHeight = 50;
constexpr int kStripLeft = 240, kStripTop = 560, kStripWidth = 1000, kStripHeight = 120;

// Whether a log file the program wrote below `folder` holds `text`.
bool LogHolds(const fs::path& folder, const std::string& text) {
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error)) {
    if (!it->is_regular_file(error) || it->path().extension() != ".txt") continue;
    if (ReadText(it->path()).find(text) != std::string::npos) return true;
  }
  return false;
}

// Ends the program it holds when the test leaves before the program did.
struct ProgramGuard {
  pid_t pid = -1;
  ~ProgramGuard() {
    if (pid > 0 && !WaitFor(pid, 0ms)) pt::EndChild(pid);
  }
};

class MediaLibraryUnderX : public ::testing::TestWithParam<Manager> {};

TEST_P(MediaLibraryUnderX, ABrokenLibavformatIsNamedInABoxAndTheWorkStays) {
  if (const std::string missing = Missing(GetParam()); !missing.empty()) GTEST_SKIP() << missing << ": skipped";
  pt::Watchdog watchdog(std::chrono::seconds(400));
  const std::string name = "media-library-x" + ManagerSuffix(GetParam());
  ShownProgram desktop("media-library-x", GetParam(), kScreenWidth, kScreenHeight);
  const ScratchInstall& install = desktop.install;
  ASSERT_TRUE(desktop.BringUp());
  ::Display* display = desktop.display();
  pt::XServerInput& hand = desktop.Hand();
  if (!hand.Usable()) GTEST_SKIP() << "the XTEST extension or libXtst is missing: skipped";
  const auto save = [&](const std::string& step) {
    SaveScreen(display, fs::path(BRANTWELL_TEST_BIN_DIR) / (name + "-" + step + ".png"));
  };

  // While FFmpeg works: a clip into the library, kept in its list when the program closes.
  const fs::path clip = install.root.path / "Harbour.mp4";
  ASSERT_EQ(pt::RunProgram({"ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-f", "lavfi", "-i",
                            "testsrc2=size=320x240:rate=25:duration=2", "-c:v", "mpeg4", clip.string()}),
            0);
  ASSERT_TRUE(desktop.Show());
  WaitForStillScreen(display);
  ASSERT_TRUE(DropOnLibrary(desktop, {desktop.Main().x + kLibraryDrop.x, desktop.Main().y + kLibraryDrop.y}, clip));
  WaitForStillScreen(display);
  ASSERT_EQ(desktop.Close(60s), std::optional<int>(0));

  // Started again with a libavformat that is no library.
  const std::string library = "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR);
  const fs::path broken = install.root.path / "broken-libraries";
  fs::create_directories(broken);
  std::ofstream(broken / library) << "not a shared object\n";
  std::vector<std::string> environment = desktop.Environment();
  environment.push_back("LD_LIBRARY_PATH=" + broken.string());
  std::vector<TopWindow> windows;
  bool shown = false;
  ProgramGuard program{
      StartUntilShown(desktop.Path(), environment, display, kScreenWidth, kScreenHeight, windows, shown)};
  ASSERT_GT(program.pid, 0) << "the program did not start";
  ASSERT_TRUE(shown) << "the windows on the screen: " << Describe(windows);
  const TopWindow main = windows[0];
  const auto click = [&](Point p) { hand.Click(main.x + p.x, main.y + p.y); };
  const auto itemPicture = [&] {
    return ScreenArea(display, main.x + kItemLeft, main.y + kItemTop, kItemWidth, kItemHeight);
  };
  const auto strip = [&] {
    return ScreenArea(display, main.x + kStripLeft, main.y + kStripTop, kStripWidth, kStripHeight);
  };
  WaitForStillScreen(display);
  click(kLibraryItem);
  WaitForStillScreen(display);
  save("before");
  const auto itemBefore = itemPicture();
  const auto stripBefore = strip();

  click(kAddToTitle);
  std::optional<TopWindow> box;
  ASSERT_TRUE(WaitUntil([&] { return (box = OtherWindow(display, main.id)).has_value(); }, 60s))
      << "no box came; the program " << (WaitFor(program.pid, 0ms) ? "ended" : "runs")
      << "; windows: " << Describe(ViewableTopWindows(display));
  WaitForStillScreen(display);
  save("box");
  EXPECT_TRUE(LogHolds(install.program / "Log", library)) << "the log does not name " << library;
  hand.Tap("Return");
  EXPECT_TRUE(WaitUntil([&] { return !OtherWindow(display, main.id); }, 20s))
      << "the box was not answered; windows: " << Describe(ViewableTopWindows(display));
  WaitForStillScreen(display);
  save("after");

  EXPECT_FALSE(WaitFor(program.pid, 0ms)) << "the program ended";
  EXPECT_EQ(itemPicture(), itemBefore) << "the library's clip changed (" << name << "-after.png)";
  EXPECT_EQ(strip(), stripBefore) << "the storyboard changed (" << name << "-after.png)";
  SendDeleteWindow(display, main.id);
  EXPECT_EQ(WaitFor(program.pid, 60s), std::optional<int>(0));
  program.pid = -1;
}

INSTANTIATE_TEST_SUITE_P(Desktops, MediaLibraryUnderX, EveryDesktop(), ManagerName);

}  // namespace
