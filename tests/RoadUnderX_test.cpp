// The main window along a user's road, through a real X server (Xvfb) and real X input (XTEST),
// on a bare server, under openbox and under fluxbox: the title played from the effect page
// leaves the page's transition list where it is. Saves build/tests-bin/road-x-*.png.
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

Area On(const TopWindow& window, const Area& area) {
  return Area{window.x + area.left, window.y + area.top, window.x + area.right, window.y + area.bottom};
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

INSTANTIATE_TEST_SUITE_P(Desktops, RoadUnderX, EveryDesktop(), ManagerName);

}  // namespace
