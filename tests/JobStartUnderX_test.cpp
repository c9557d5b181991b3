// Start pressed with real X input (XTEST) on a title the disc cannot hold: a ten-hour clip at
// one picture a second, as a time-lapse camera leaves it, dropped from the desktop on the
// library and added to the title. The built program runs on an X server of the test's own
// (1024 x 700), on a bare server and under a window manager (openbox). A box says why at once
// and Enter closes it; no job window comes, before or after, and the program's log says the
// start was refused. The screens are saved as build/tests-bin/job-start-x11[-openbox]-*.png.

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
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
#include "platform/testing/XServerInput.h"

// Xlib last: its macros (None, Status, Bool ...) must not meet any other header.
#include "ProgramUnderX.h"

#include "platform/testing/XConnection.h"

namespace {

using namespace program_under_x;
namespace mt = engines::media::testing;
namespace pt = platform::testing;

constexpr int kScreenWidth = 1024, kScreenHeight = 700;

// Where things are on the main window at 1024 x 700 (as the holiday disc's pictures show
// them): the library's drop place and first item, Add to Title, the burn page's tab and Start.
constexpr Point kLibraryDrop{186, 300}, kLibraryItem{70, 175}, kAddToTitle{74, 404};
constexpr Point kBurnTab{952, 51}, kStart{898, 607};
// The storyboard's strip, where the added clip shows.
constexpr int kStripLeft = 240, kStripTop = 548, kStripWidth = 756, kStripHeight = 76;

class JobStartUnderX : public ::testing::TestWithParam<Manager> {};

TEST_P(JobStartUnderX, StartRefusesATitleTheDiscCannotHold) {
  if (const std::string missing = Missing(GetParam()); !missing.empty()) GTEST_SKIP() << missing << ": skipped";
  const std::string dropTool = std::string(BRANTWELL_TEST_BIN_DIR) + "/xdnd-drop";
  ASSERT_EQ(access(dropTool.c_str(), X_OK), 0) << dropTool << " is not built";
  pt::Watchdog watchdog(std::chrono::seconds(400));
  const fs::path fixture = mt::FixtureFolder() / "mainwindow_job_ten_hours.mp4";
  if (!fs::exists(fixture)) {
    const fs::path part = fixture.string() + "." + std::to_string(getpid()) + ".part.mp4";
    ASSERT_EQ(mt::RunProgram({"ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-f", "lavfi", "-i",
                              "color=c=0x3366aa:size=320x240:rate=1:duration=36000", "-c:v", "libx264", "-preset",
                              "ultrafast", "-g", "600", "-pix_fmt", "yuv420p", part.string()}),
              0);
    fs::rename(part, fixture);
  }
  ShownProgram desktop("job-start-x11", GetParam(), kScreenWidth, kScreenHeight);
  const ScratchInstall& install = desktop.install;
  const std::string name = "job-start-x11" + ManagerSuffix(GetParam());
  const fs::path clip = install.root.path / "Zeitraffer Öresund.mp4";
  fs::copy_file(fixture, clip);

  ASSERT_TRUE(desktop.BringUp());
  ::Display* display = desktop.display();
  pt::XServerInput& hand = desktop.Hand();
  if (!hand.Usable()) GTEST_SKIP() << "the XTEST extension or libXtst is missing: skipped";
  ASSERT_TRUE(desktop.Show());
  const TopWindow main = desktop.Main();
  auto click = [&](Point p) { hand.Click(main.x + p.x, main.y + p.y); };
  auto save = [&](const std::string& step) { SaveScreen(display, fs::path(BRANTWELL_TEST_BIN_DIR) / (name + "-" + step + ".png")); };
  auto jobShown = [&] { return WindowTitled(display, "Converting").has_value(); };
  WaitForStillScreen(display);

  // The clip dropped from the desktop on the library, then added to the title.
  ASSERT_NO_FATAL_FAILURE(DropClipAndAddItToTheTitle(
      desktop, clip, {kLibraryDrop, kLibraryItem, kAddToTitle, {kStripLeft, kStripTop, kStripLeft + kStripWidth, kStripTop + kStripHeight}}));

  click(kBurnTab);
  WaitForStillScreen(display);
  save("burn-page");
  ASSERT_EQ(ProgramWindows(display, main).size(), 1u) << Describe(ViewableTopWindows(display));

  click(kStart);
  std::optional<TopWindow> box;
  EXPECT_TRUE(WaitUntil([&] { return (box = OtherWindow(display, main.id)).has_value(); }, 30s))
      << "Start showed nothing";
  WaitForStillScreen(display);
  save("refused");
  EXPECT_FALSE(jobShown()) << Describe(ViewableTopWindows(display));
  EXPECT_TRUE(WaitUntil([&] { return LogHolds(install.root.path, "Start refused: the titles need "); }, 10s))
      << "the log does not say the start was refused";
  hand.Tap("Return");
  EXPECT_TRUE(WaitUntil([&] { return ProgramWindows(display, main).size() == 1; }, 20s))
      << Describe(ViewableTopWindows(display));
  // Nothing comes after the box: no job, no further question.
  std::this_thread::sleep_for(2s);
  WaitForStillScreen(display);
  save("after");
  EXPECT_FALSE(jobShown());
  EXPECT_EQ(ProgramWindows(display, main).size(), 1u) << Describe(ViewableTopWindows(display));
}

INSTANTIATE_TEST_SUITE_P(Desktops, JobStartUnderX, EveryDesktop(), ManagerName);

}  // namespace
