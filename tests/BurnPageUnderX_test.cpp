// The status bar's quality list and the burn page's image name, used as a user uses them with
// real X input (XTEST) against the built program on an X server of the test's own: the list
// opens, closes with Esc and opens again, each time without an error box, and an image name
// typed on the burn page is still there after a visit of another page and a click on "Save as
// ISO image". The screens are saved as build/tests-bin/burn-page-x11-*.png.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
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
namespace pt = platform::testing;

// Where things are on the main window at its design size, 1280 x 800 (burn-page-x11-*.png
// show them): the page tabs, the library's first item and "Add to Title", the quality list in
// the status bar, and on the burn page the image choice and the image name's edit.
constexpr Point kEditTab{697, 51}, kBurnTab{1209, 51};
constexpr Point kLibraryDrop{200, 330}, kLibraryItem{70, 175}, kAddToTitle{74, 404};
constexpr Point kQualityList{100, 773};
constexpr Point kImageChoice{866, 137};
// The inside of the image name's edit, without its frame (which shows where the pointer is);
// a piece of that frame's top edge; the left end of the Open button beside the edit.
constexpr pt::XServerInput::Place kImageName{585, 247, 520, 15}, kImageNameFrame{650, 243, 100, 1},
    kOpenButton{1143, 238, 14, 30};
// Somewhere on the burn page where the pointer changes nothing.
constexpr Point kRestingPlace{700, 600};
// The storyboard (where the added clip shows) and the page area below the header band.
constexpr pt::XServerInput::Place kStoryboard{240, 545, 1010, 175}, kPageArea{14, 88, 1250, 640};

const fs::path kPictures(BRANTWELL_TEST_BIN_DIR);

// The quality list's dropped list: a window of its own just above the list in the status bar.
bool IsQualityDropDown(const TopWindow& window) {
  return window.x < 200 && window.y < 760 && window.y + window.height >= 700 && window.height < 200;
}

bool DropDownShown(::Display* display, ::Window main) {
  const auto windows = ProgramWindows(display, ProcessOf(display, main));
  return std::any_of(windows.begin(), windows.end(), [&](const TopWindow& w) { return w.id != main && IsQualityDropDown(w); });
}

// The shown top-level windows that are neither the main window nor the dropped list: the boxes
// the program put up.
std::vector<TopWindow> Boxes(::Display* display, ::Window main) {
  std::vector<TopWindow> boxes;
  for (const TopWindow& w : ProgramWindows(display, ProcessOf(display, main)))
    if (w.id != main && !IsQualityDropDown(w)) boxes.push_back(w);
  return boxes;
}

// Waits until `done` holds, `limit` at the most.
template <typename Condition>
bool WaitUntil(Condition done, std::chrono::milliseconds limit) {
  for (const auto deadline = Clock::now() + limit; Clock::now() < deadline; std::this_thread::sleep_for(100ms))
    if (done()) return true;
  return done();
}

// What `area` shows once it has stopped changing (the same twice 300 ms apart, 10 s at most):
// a program lagging behind on a busy machine has then drawn what it was asked to.
std::vector<uint32_t> Settled(pt::XServerInput& hand, const pt::XServerInput::Place& area) {
  std::vector<uint32_t> last = hand.Screen(area).pixels;
  for (const auto deadline = Clock::now() + 10s; Clock::now() < deadline;) {
    std::this_thread::sleep_for(300ms);
    std::vector<uint32_t> now = hand.Screen(area).pixels;
    if (now == last) return now;
    last = std::move(now);
  }
  return last;
}

// Clicks at `at` and waits until `area` shows something else than before, then until it has
// settled; false when it did not change within 20 s.
bool ClickAndWaitForChange(pt::XServerInput& hand, Point at, const pt::XServerInput::Place& area) {
  const std::vector<uint32_t> before = Settled(hand, area);
  hand.Click(at.x, at.y);
  const bool changed = WaitUntil([&] { return hand.Screen(area).pixels != before; }, 20000ms);
  Settled(hand, area);
  return changed;
}

TEST(BurnPageUnderX, TheQualityListReopensAndATypedImageNameStays) {
  if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed: the check under X is skipped";
  const std::string tool = std::string(BRANTWELL_TEST_BIN_DIR) + "/xdnd-drop";
  ASSERT_EQ(access(tool.c_str(), X_OK), 0) << tool << " is not built";
  pt::Watchdog watchdog(std::chrono::seconds(300));
  ScratchInstall install("burn-page-x11");
  const fs::path clip = install.root.path / "holiday.mp4";
  ASSERT_EQ(engines::media::testing::RunProgram({"ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-f", "lavfi", "-i",
                                                 "testsrc2=size=320x240:rate=25:duration=4", "-c:v", "mpeg4", "-q:v",
                                                 "3", clip.string()}),
            0);
  pt::ScopedXvfb server("1280x800x24");
  ASSERT_FALSE(server.Display().empty()) << "Xvfb did not come up";
  pt::XServerInput hand(server.Display());
  if (!hand.Usable()) GTEST_SKIP() << "the XTEST extension or libXtst is missing: the check under X is skipped";
  std::optional<pt::XConnection> connection(std::in_place, server.Display());
  ::Display* display = connection->Get();
  ASSERT_NE(display, nullptr) << "cannot open " << server.Display();
  std::vector<TopWindow> windows;
  bool shown = false;
  const pid_t program = StartUntilShown((install.program / "brantwell").string(),
                                        ProgramEnvironment(install, server.Display()), display, 1280, 800, windows, shown);
  ASSERT_GT(program, 0);
  EXPECT_TRUE(shown) << "the windows on the screen: " << Describe(windows);
  if (shown) {
    const ::Window main = windows[0].id;
    // A key held a moment too long on a busy machine would repeat.
    XAutoRepeatOff(display);
    XFlush(display);

    // The quality list: opened, closed with Esc, three times; no box comes.
    for (int round = 1; round <= 3; ++round) {
      SCOPED_TRACE("opening " + std::to_string(round));
      hand.Click(kQualityList.x, kQualityList.y);
      EXPECT_TRUE(WaitUntil([&] { return DropDownShown(display, main) || !Boxes(display, main).empty(); }, 5000ms));
      std::this_thread::sleep_for(500ms);
      if (round == 2) SaveScreen(display, kPictures / "burn-page-x11-quality.png");
      EXPECT_TRUE(DropDownShown(display, main)) << "the list did not open";
      EXPECT_EQ(Boxes(display, main).size(), 0u) << "a box came with the list: " << Describe(Boxes(display, main));
      hand.Tap("Escape");
      EXPECT_TRUE(WaitUntil([&] { return !DropDownShown(display, main) || !Boxes(display, main).empty(); }, 5000ms));
      std::this_thread::sleep_for(300ms);
      EXPECT_FALSE(DropDownShown(display, main)) << "Esc did not close the list";
      if (!Boxes(display, main).empty()) {
        SaveScreen(display, kPictures / "burn-page-x11-quality-box.png");
        ADD_FAILURE() << "a box came with the list: " << Describe(Boxes(display, main));
        hand.Tap("Return");
        std::this_thread::sleep_for(500ms);
      }
    }

    // A clip for the title: the burn page opens only for titles with clips.
    ASSERT_EQ(pt::RunProgram({tool, "--display", server.Display(), "--x", std::to_string(kLibraryDrop.x), "--y",
                              std::to_string(kLibraryDrop.y), "--timeout", "30", clip.string()}),
              0)
        << "the drop was not taken";
    const fs::path thumbnails = install.Documents() / "Brantwell" / "Thumbnail";
    EXPECT_TRUE(WaitUntil([&] { return fs::exists(thumbnails) && !fs::is_empty(thumbnails); }, 60000ms));
    std::this_thread::sleep_for(1s);
    hand.Click(kLibraryItem.x, kLibraryItem.y);
    EXPECT_TRUE(ClickAndWaitForChange(hand, kAddToTitle, kStoryboard)) << "the clip did not come to the title";

    // The burn page, the image chosen, a name typed over the proposed one; Tab takes the caret
    // out of the edit so that the name alone shows.
    EXPECT_TRUE(ClickAndWaitForChange(hand, kBurnTab, kPageArea)) << "the burn page did not show";
    ClickAndWaitForChange(hand, kImageChoice, kImageName);
    hand.MoveTo(kRestingPlace.x, kRestingPlace.y);
    const auto proposed = Settled(hand, kImageName);
    // The keys are taken in order: once Tab has given the Open button beside the edit the
    // keyboard (its focus mark shows), every character typed before it is in. A busy program
    // may stall between two of them for longer than the screen takes to look settled.
    const auto openButton = hand.Screen(kOpenButton).pixels;
    // The edit's frame has a hot look while the pointer is over it, and only then.
    const auto coldFrame = hand.Screen(kImageNameFrame).pixels;
    hand.Click(kImageName.x + kImageName.width / 2, kImageName.y + kImageName.height / 2);
    hand.Tap("End");
    hand.Tap("Home", "Shift_L");
    const std::string typed = (install.root.path / "images" / "our-holiday.iso").string();
    EXPECT_TRUE(hand.Type(typed));
    hand.Tap("Tab");
    hand.MoveTo(kRestingPlace.x, kRestingPlace.y);
    EXPECT_TRUE(WaitUntil([&] { return hand.Screen(kOpenButton).pixels != openButton; }, 20000ms))
        << "Tab did not take the keyboard to the Open button";
    EXPECT_TRUE(WaitUntil([&] { return hand.Screen(kImageNameFrame).pixels == coldFrame; }, 20000ms))
        << "the edit's frame kept its hot look after the pointer left it";
    EXPECT_TRUE(WaitUntil([&] { return hand.Screen(kImageName).pixels != proposed; }, 20000ms))
        << "the typed name does not show";
    const auto before = Settled(hand, kImageName);
    SaveScreen(display, kPictures / "burn-page-x11-typed.png");

    // Another page and back, and the image chosen again: the typed name stays.
    EXPECT_TRUE(ClickAndWaitForChange(hand, kEditTab, kPageArea)) << "the edit page did not show";
    EXPECT_TRUE(ClickAndWaitForChange(hand, kBurnTab, kPageArea)) << "the burn page did not show again";
    hand.Click(kImageChoice.x, kImageChoice.y);
    hand.MoveTo(kRestingPlace.x, kRestingPlace.y);
    const auto after = Settled(hand, kImageName);
    SaveScreen(display, kPictures / "burn-page-x11-back.png");
    EXPECT_TRUE(after == before) << "the typed image name was replaced";
    EXPECT_EQ(Boxes(display, main).size(), 0u) << Describe(Boxes(display, main));
  }
  connection.reset();
  if (!WaitFor(program, 0ms)) pt::EndChild(program);
}

}  // namespace
