// The main window along a user's road, through a real X server (Xvfb) and real X input (XTEST),
// on a bare server, under openbox and under fluxbox: the title played from the effect page
// leaves the page's transition list where it is; a job that ends while the user looks at
// another virtual desktop leaves the disc gauge whole. Saves build/tests-bin/road-x-*.png.
// Built on its own (it includes Xlib).

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engines/media/testing/MediaFixtures.h"
#include "platform/testing/Pictures.h"
#include "platform/testing/Watchdog.h"
#include "platform/testing/XServerInput.h"

// Xlib last: its macros (None, Status, Bool ...) must not meet any other header.
#include "ProgramUnderX.h"

#include "platform/testing/XConnection.h"

namespace {

using namespace program_under_x;
namespace pt = platform::testing;

// Where things are on the main window at 1280 x 800 (road-x-*.png show them): the library's
// drop point, its first item and its Add to Title button, the storyboard's strip of clips, the
// Effect page's tab, and the storyboard's button that plays the title.
constexpr LibraryToTitle kLibraryToTitle{{200, 330}, {70, 175}, {74, 404}, {240, 540, 1250, 720}};
constexpr Point kEffectTab{824, 51}, kPlayTheTitle{210, 493};
// The list under the page's heading with its buttons below it, and the player's play button
// (a pause button while something plays).
constexpr Area kListAndButtons{24, 135, 602, 455}, kPlayButton{858, 390, 894, 426};

// The burn page: its tab, the DVD folder output, and the page below the tabs. The Start button
// and the disc gauge keep their distance from the window's bottom, whatever height the window
// takes in the desktop's work area (counted up from there).
constexpr Point kBurnTab{1208, 51}, kDvdFolderChoice{500, 131}, kStartFromBottom{1154, 93};
constexpr Area kPageArea{14, 88, 1264, 700}, kGaugeFromBottom{384, 49, 1034, 5};

Area On(const TopWindow& window, const Area& area) {
  return Area{window.x + area.left, window.y + area.top, window.x + area.right, window.y + area.bottom};
}
Area OnBottom(const TopWindow& window, const Area& fromBottom) {
  const int bottom = window.y + window.height;
  return Area{window.x + fromBottom.left, bottom - fromBottom.top, window.x + fromBottom.right,
              bottom - fromBottom.bottom};
}
Point OnBottom(const TopWindow& window, Point fromBottom) {
  return Point{window.x + fromBottom.x, window.y + window.height - fromBottom.y};
}

class RoadUnderX : public ::testing::TestWithParam<Manager> {
 protected:
  void SetUp() override {
    if (const std::string missing = Missing(GetParam()); !missing.empty())
      GTEST_SKIP() << missing << ": the road under X is skipped";
    m_desktop.emplace("road-x", GetParam());
    ASSERT_TRUE(m_desktop->BringUp());
    display = m_desktop->display();
    hand = &m_desktop->Hand();
    if (!hand->Usable()) GTEST_SKIP() << "the XTEST extension or libXtst is missing: the road under X is skipped";
  }
  void TearDown() override { m_desktop.reset(); }

  // A clip made from FFmpeg's test source `source` in the scratch folder.
  fs::path MakeClip(const std::string& name, const std::string& source) {
    const fs::path clip = m_desktop->install.root.path / name;
    EXPECT_EQ(engines::media::testing::RunProgram({"ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-f", "lavfi", "-i",
                                                   source, "-c:v", "mpeg4", "-q:v", "3", clip.string()}),
              0);
    return clip;
  }
  // The screen saved as build/tests-bin/road-x[-manager]-`step`.png.
  void Save(const std::string& step) { m_desktop->Save("road-x" + ManagerSuffix(GetParam()) + "-" + step); }
  std::string Picture(const std::string& step) const { return "road-x" + ManagerSuffix(GetParam()) + "-" + step + ".png"; }

  ShownProgram& Desktop() { return *m_desktop; }

  // Starts the program and waits until its main window shows, taken in by the window manager
  // when one runs (`managed`), at the size the desktop's work area gives it; where it is.
  TopWindow ShowMain(bool managed) {
    EXPECT_TRUE(Desktop().Show());
    if (Desktop().Managed()) {
      EXPECT_TRUE(Desktop().TakenIn());
    }
    if (managed) {
      EXPECT_TRUE(WaitUntil([&] { return ManagedState(display, Desktop().Main().id) == 1; }, 30s));
    }
    WaitForStillScreen(display);
    const std::optional<TopWindow> main = WindowTitled(display, kFullName);
    EXPECT_TRUE(main.has_value()) << Describe(ViewableTopWindows(display));
    return main.value_or(TopWindow{});
  }

  ::Display* display = nullptr;
  pt::XServerInput* hand = nullptr;

 private:
  std::optional<ShownProgram> m_desktop;
};

// "Play the title" on the effect page plays the title in the player while the page keeps its
// transition list and its buttons under the page's heading, not the video library's.
TEST_P(RoadUnderX, PlayingTheTitleOnTheEffectPageKeepsTheTransitionList) {
  pt::Watchdog watchdog(std::chrono::seconds(300));
  const fs::path clip = MakeClip("Ufer.mp4", "testsrc2=size=320x240:rate=25:duration=20");
  const TopWindow main = ShowMain(Desktop().Managed());
  if (HasFailure()) return;
  DropClipAndAddItToTheTitle(Desktop(), clip, kLibraryToTitle);
  if (HasFatalFailure()) return;

  const Area list = On(main, kListAndButtons), play = On(main, kPlayButton);
  const pt::Image library = Shot(display, list);
  hand->Click(main.x + kEffectTab.x, main.y + kEffectTab.y);
  WaitForPointerFree(display);
  ASSERT_TRUE(WaitForChange(display, list, library)) << "the effect page did not show (" << Picture("effect") << ")";
  Save("effect");
  const pt::Image transitions = Shot(display, list), playButton = Shot(display, play);

  hand->Click(main.x + kPlayTheTitle.x, main.y + kPlayTheTitle.y);
  WaitForPointerFree(display);
  // Playing, the player shows its pause button.
  ASSERT_TRUE(WaitForChange(display, play, playButton)) << "the title did not play (" << Picture("title-playing") << ")";
  WaitForStill(display, list, 1500ms);
  Save("title-playing");
  const pt::Image shown = Shot(display, list);
  EXPECT_EQ(Differing(shown, transitions), 0)
      << "the list under the effect page's heading changed while the title plays (" << Picture("effect") << ", "
      << Picture("title-playing") << ")";
  EXPECT_GT(Differing(shown, library), 64) << "the video library shows on the effect page";
}

// Shows the virtual desktop `number`, as a pager does (_NET_CURRENT_DESKTOP).
void ShowVirtualDesktop(::Display* display, long number) {
  SendClientMessage(display, DefaultRootWindow(display), "_NET_CURRENT_DESKTOP", number, true);
}

// A job started from the burn page ends while the user looks at another virtual desktop (on a
// bare server, under a small manager of two desktops the test starts); back on the program's
// desktop, its end box answered, the disc gauge shows whole, as it showed before the job.
TEST_P(RoadUnderX, TheDiscGaugeIsWholeAfterAJobThatEndedOnAnotherDesktop) {
  pt::Watchdog watchdog(std::chrono::seconds(600));
  // Long enough for the job to run on while the desktops change.
  const fs::path clip = MakeClip("Hafen.mp4", "testsrc2=size=320x240:rate=25:duration=60");
  std::optional<DesktopsManager> desktops;
  if (GetParam() == Manager::Bare) {
    ASSERT_TRUE(DesktopsManager::Built()) << "desktops-wm is not built";
    desktops.emplace(display, Desktop().DisplayName(),
                     fs::path(BRANTWELL_TEST_BIN_DIR) / "road-x-gauge-desktops-wm.log");
    ASSERT_TRUE(desktops->Running()) << "desktops-wm did not take the screen";
  }
  const TopWindow main = ShowMain(true);
  if (HasFailure()) return;
  DropClipAndAddItToTheTitle(Desktop(), clip, kLibraryToTitle);
  if (HasFatalFailure()) return;

  // The burn page, a DVD folder as the output; the gauge as it shows the title.
  const Area page = On(main, kPageArea), gauge = OnBottom(main, kGaugeFromBottom);
  pt::Image before = Shot(display, page);
  hand->Click(main.x + kBurnTab.x, main.y + kBurnTab.y);
  ASSERT_TRUE(WaitForChange(display, page, before)) << "the burn page did not show";
  before = Shot(display, page);
  hand->Click(main.x + kDvdFolderChoice.x, main.y + kDvdFolderChoice.y);
  WaitForChange(display, page, before);
  WaitForStillScreen(display);
  Save("gauge-before");
  const pt::Image shownGauge = Shot(display, gauge);

  const Point start = OnBottom(main, kStartFromBottom);
  hand->Click(start.x, start.y);
  ASSERT_TRUE(PlacedWindowTitled(display, "Converting", 60s).has_value())
      << "no job window; windows: " << Describe(ViewableTopWindows(display)) << " (" << Picture("gauge-before") << ")";
  ShowVirtualDesktop(display, 1);
  EXPECT_TRUE(WaitUntil([&] { return !WindowTitled(display, kFullName).has_value(); }, 20s))
      << "the program's desktop still shows";
  const fs::path log = Desktop().install.program / "Log" / "Log.txt";
  ASSERT_TRUE(WaitUntil([&] { return ReadText(log).find("Job ended") != std::string::npos; }, 400s))
      << "the job did not end";
  // Time for the program to finish what it does when a job ends.
  std::this_thread::sleep_for(2s);
  Save("gauge-other-desktop");
  ShowVirtualDesktop(display, 0);
  ASSERT_TRUE(WaitUntil([&] { return WindowTitled(display, kFullName).has_value(); }, 20s))
      << "the program's desktop did not come back; windows: " << Describe(ViewableTopWindows(display));
  AnswerBox(Desktop(), "road-x" + ManagerSuffix(GetParam()) + "-gauge-end-box", {"Return"});
  EXPECT_TRUE(WaitUntil([&] { return !WindowTitled(display, "Converting").has_value(); }, 30s))
      << "the job window stayed; windows: " << Describe(ViewableTopWindows(display));
  SettleOnTheMainWindow(display, main);
  const pt::Image after = WaitForPicture(display, gauge, shownGauge, 10s);
  Save("gauge-after");
  const int differing = Differing(after, shownGauge);
  EXPECT_EQ(differing, 0) << "the disc gauge is not whole after the job: " << differing << " pixels differ ("
                          << Picture("gauge-before") << ", " << Picture("gauge-after") << ")";
}

INSTANTIATE_TEST_SUITE_P(Desktops, RoadUnderX, EveryDesktop(), ManagerName);

}  // namespace
