// Clicks on the main window as a user gives them on an X desktop: brantwell on an X server of
// the test's own (the sdl display), on a bare server and under a window manager (openbox, and
// fluxbox, which gives the focus to every window it maps), a clip dropped on its library by a
// file manager (xdnd-drop) and everything else given as real X input (XTEST).
//
// - What the edit page describes follows what was clicked last: a click on the library's video
//   while it is still selected describes the video again after a title was clicked, and the edit
//   page shown again after the effect page describes the video, not the transition.
// - A timeline clip's context menu opens at the pointer.
// - The panel describes only what was selected: no source at the next start or after a drop on
//   the library, a slot by one name however it is played, the title when it is played, and no
//   clip deleted with the Delete key.
// - A drop-down list, which no window manager takes for a window of its own to focus, closes
//   with Esc or Enter and leaves the next click to what it lands on: the File menu opens at once.
//
// The screens are saved as build/tests-bin/clicks-x[-openbox|-fluxbox]-*.png. Built on its own
// (it includes Xlib).

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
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

constexpr int kScreenWidth = 1280, kScreenHeight = 800;

// Where things are on the main window at 1280 x 800 (clicks-x-*.png show them): the library,
// its first item and "Add to Title", the page tabs, the storyboard's first title in its tree and
// the first clip on its timeline, the File menu; and the status bar's quality list, 27 pixels
// above the window's bottom (a window manager's task bar may leave the window less than 800).
constexpr Point kLibraryDrop{200, 330}, kLibraryItem{70, 175}, kAddToTitle{74, 404};
constexpr Point kEditTab{697, 51}, kEffectTab{825, 51};
constexpr Point kFirstTitle{90, 544}, kFirstClip{300, 620};
constexpr Point kFileMenu{31, 51};
constexpr int kQualityListX = 100, kQualityListAboveBottom = 27;
// The header of the information panel: what is described, with its picture; and the whole
// panel, its buttons (Edit Clip, Play the title) with it.
constexpr Area kDescription{628, 92, 840, 152}, kInfoPanel{626, 90, 840, 460};
// An empty place in the library, beside its first item; the slot between the storyboard's
// first two clips; the player's play button and the storyboard's "Play the title".
constexpr Point kLibraryEmpty{400, 300}, kFirstSlot{325, 626}, kPlayerPlay{877, 408}, kPlayTheTitle{210, 493};
// On the effect page: the catalogue's "Fade Through Black" and the Apply button.
constexpr Point kFadeThroughBlack{160, 175}, kApplyTransition{74, 404};
// The first of two clips on the storyboard, above its picture (the slot after it is near).
constexpr Point kFirstOfTwoClips{270, 580};
// The library's first item's picture; the player's picture.
constexpr Area kLibraryItemPicture{38, 142, 104, 208}, kPlayer{860, 126, 1258, 348};
// Somewhere the pointer changes nothing.
constexpr Point kRestingPlace{640, 300};

class ClicksUnderX : public ::testing::TestWithParam<Manager> {
 protected:
  void SetUp() override {
    if (const std::string missing = Missing(GetParam()); !missing.empty())
      GTEST_SKIP() << missing << ": the clicks under X are skipped";
    m_desktop.emplace("clicks-x", GetParam(), kScreenWidth, kScreenHeight);
    m_name = "clicks-x" + ManagerSuffix(GetParam());
    ASSERT_TRUE(m_desktop->BringUp());
    display = m_desktop->display();
    hand = &m_desktop->Hand();
    if (!hand->Usable()) GTEST_SKIP() << "the XTEST extension or libXtst is missing: the clicks under X are skipped";
    ASSERT_TRUE(m_desktop->Show());
    main = m_desktop->Main();
    WaitForStill(display, Whole());
  }
  void TearDown() override { m_desktop.reset(); }

  // A clip of three seconds made in the scratch folder.
  fs::path MakeClip(const std::string& name) {
    const fs::path clip = m_desktop->install.root.path / name;
    EXPECT_EQ(engines::media::testing::RunProgram({"ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-f", "lavfi",
                                                   "-i", "testsrc2=size=320x240:rate=25:duration=3", "-c:v", "mpeg4",
                                                   "-q:v", "3", clip.string()}),
              0);
    return clip;
  }
  // A clip of a few seconds dropped on the library; its thumbnail is made.
  void DropClip() {
    const fs::path clip = MakeClip("Harbour.mp4");
    ASSERT_TRUE(DropOnLibrary(*m_desktop, At(kLibraryDrop), clip));
    WaitForStill(display, Whole());
  }

  ShownProgram& Desktop() { return *m_desktop; }
  // The program closed as the desktop closes it and started again in the same install.
  ::testing::AssertionResult Restart() {
    if (m_desktop->Close() != std::optional<int>(0)) return ::testing::AssertionFailure() << "the program did not close";
    if (::testing::AssertionResult shown = m_desktop->Show(); !shown) return shown;
    main = m_desktop->Main();
    WaitForStill(display, Whole());
    return ::testing::AssertionSuccess();
  }

  Area Whole() const { return Area{0, 0, kScreenWidth, kScreenHeight}; }
  // A place on the main window, on the screen.
  Point At(Point p) const { return Point{main.x + p.x, main.y + p.y}; }
  Area At(const Area& a) const { return Area{main.x + a.left, main.y + a.top, main.x + a.right, main.y + a.bottom}; }

  // Clicks at `p` of the main window once a window manager has passed the last click on (but
  // while a menu or list of the program's holds the pointer), then rests the pointer and waits
  // until the screen has settled.
  void Click(Point p, int button = 1) {
    if (Popups().empty()) WaitForPointerFree(display);
    const Point at = At(p);
    hand->Click(at.x, at.y, button);
    hand->MoveTo(At(kRestingPlace).x, At(kRestingPlace).y);
    WaitForStill(display, Whole());
  }
  pt::Image Described() { return Shot(display, At(kDescription)); }
  pt::Image Panel() { return Shot(display, At(kInfoPanel)); }
  // Clicks at `p` and waits until the information panel has changed and settled (a still
  // screen alone does not tell that a busy program has handled the click).
  bool ClickForPanel(Point p) {
    const pt::Image before = Panel();
    Click(p);
    return WaitForChange(display, At(kInfoPanel), before);
  }

  void Save(const std::string& step) const {
    SaveScreen(display, fs::path(BRANTWELL_TEST_BIN_DIR) / (m_name + "-" + step + ".png"));
  }

  // The windows showing over the main window now: drop-down lists and menus.
  std::vector<TopWindow> Popups() const {
    std::vector<TopWindow> popups;
    for (const TopWindow& w : ProgramWindows(display, main))
      if (w.id != main.id) popups.push_back(w);
    return popups;
  }

  ::Display* display = nullptr;
  pt::XServerInput* hand = nullptr;
  TopWindow main;
  std::string m_name;

 private:
  std::optional<ShownProgram> m_desktop;
};

TEST_P(ClicksUnderX, TheEditPageDescribesWhatWasClickedLast) {
  pt::Watchdog watchdog(std::chrono::seconds(400));
  ASSERT_NO_FATAL_FAILURE(DropClip());
  // The video clicked: the panel describes it.
  Click(kLibraryItem);
  const pt::Image video = Described();
  Save("video");

  // A title clicked, then the video again, which has stayed selected: the video is described.
  Click(kFirstTitle);
  Save("title");
  EXPECT_GT(Differing(Described(), video), 200) << "a click on the title did not describe it (" << m_name
                                                << "-title.png)";
  Click(kLibraryItem);
  Save("video-again");
  EXPECT_EQ(Differing(Described(), video), 0)
      << "a click on the selected video left the title described (" << m_name << "-video-again.png)";

  // The effect page describes a transition; the edit page shown again describes the video.
  Click(kEffectTab);
  Save("effect");
  EXPECT_GT(Differing(Described(), video), 200) << "the effect page did not describe a transition";
  Click(kEditTab);
  Save("edit-again");
  EXPECT_EQ(Differing(Described(), video), 0)
      << "the edit page kept the effect page's description (" << m_name << "-edit-again.png)";

  // The video added to the title: its clip's context menu opens at the pointer, as every other
  // menu does (its top left corner just below and left of the pointer), whatever frame the
  // window manager gives the main window.
  Click(kAddToTitle);
  WaitForPointerFree(display);
  const Point clip = At(kFirstClip);
  hand->Click(clip.x, clip.y, 3);
  std::vector<TopWindow> menus;
  EXPECT_TRUE(WaitUntil([&] { return !(menus = Popups()).empty(); }, 20s)) << "no context menu came";
  WaitForStill(display, Whole());
  Save("clip-menu");
  if (!menus.empty()) {
    EXPECT_NEAR(menus.back().x, clip.x - 4, 2) << "the menu opened away from the pointer";
    EXPECT_NEAR(menus.back().y, clip.y + 4, 2) << "the menu opened away from the pointer (" << m_name
                                               << "-clip-menu.png)";
  }
  hand->Tap("Escape");
  EXPECT_TRUE(WaitUntil([&] { return Popups().empty(); }, 20s)) << "Esc did not close the menu";
}

TEST_P(ClicksUnderX, AClosedDropDownListLeavesTheNextClickToWhatItLandsOn) {
  pt::Watchdog watchdog(std::chrono::seconds(300));
  for (const char* key : {"Escape", "Return"}) {
    SCOPED_TRACE(std::string("the list closed with ") + key);
    Click(Point{kQualityListX, main.height - kQualityListAboveBottom});
    ASSERT_TRUE(WaitUntil([&] { return !Popups().empty(); }, 20s)) << "the quality list did not open";
    // The pointer passes over the list's items on its way, as a user's does.
    const std::vector<TopWindow> list = Popups();
    for (int y = list.front().y + list.front().height - 4; y > list.front().y; y -= 6)
      hand->MoveTo(list.front().x + 30, y);
    WaitForStill(display, Whole());
    Save(std::string("list-before-") + key);
    hand->Tap(key);
    const bool closed = WaitUntil([&] { return Popups().empty(); }, 20s);
    Save(std::string("list-after-") + key);
    ASSERT_TRUE(closed) << key << " did not close the list; windows: " << Describe(ViewableTopWindows(display));
    WaitForStill(display, Whole());
    // One click on File opens its menu.
    Click(kFileMenu);
    const bool opened = WaitUntil([&] { return !Popups().empty(); }, 10s);
    Save(std::string("file-menu-after-") + key);
    EXPECT_TRUE(opened) << "the click on File after the list closed was lost (" << m_name << "-file-menu-after-"
                        << key << ".png)";
    if (opened) {
      hand->Tap("Escape");
      EXPECT_TRUE(WaitUntil([&] { return Popups().empty(); }, 20s)) << "Esc did not close the File menu";
    } else {
      Click(kRestingPlace);
    }
    WaitForStill(display, Whole());
  }
}

// The panel describes what the user selected and nothing else, a transition by one name:
// - the library restored at the next start, and a clip dropped on it then, leave it describing
//   no source (nobody chose one);
// - a slot of the storyboard is named alike when it is clicked, double-clicked and played by
//   the player's play button;
// - "Play the title" on the effect page, after a slot was clicked, describes the title as a
//   click on the title does (not the slot's length);
// - a clip clicked and deleted with the Delete key is no longer described.
TEST_P(ClicksUnderX, ThePanelDescribesOnlyWhatIsSelected) {
  pt::Watchdog watchdog(std::chrono::seconds(500));
  ASSERT_NO_FATAL_FAILURE(DropClip());
  // A click on the library beside its clip: no source is selected, none described.
  Click(kLibraryItem);
  ASSERT_TRUE(ClickForPanel(kLibraryEmpty)) << "a click beside the clip left it described";
  const pt::Image nothing = Panel();
  Save("panel-nothing");

  // The next start, once the library is back.
  ASSERT_TRUE(Restart());
  ASSERT_TRUE(WaitUntil([&] { return ShowsSomething(Shot(display, At(kLibraryItemPicture))); }, 60s))
      << "the library did not come back";
  WaitForStill(display, Whole());
  Save("panel-next-start");
  EXPECT_EQ(Differing(Panel(), nothing), 0) << "the next start describes a source nobody chose (" << m_name
                                            << "-panel-next-start.png)";
  const fs::path second = MakeClip("Ufer.mp4");
  ASSERT_TRUE(DropOnLibrary(Desktop(), At(kLibraryDrop), second));
  ASSERT_GE(WaitForThumbnails(Desktop().install, 2, 120s), 2) << "the dropped clip got no thumbnail";
  WaitForStill(display, Whole());
  Save("panel-second-drop");
  EXPECT_EQ(Differing(Panel(), nothing), 0) << "a drop on the library describes a source nobody chose (" << m_name
                                            << "-panel-second-drop.png)";

  // Two clips in the title, with a slot between them; the title as a click on it describes it.
  ASSERT_TRUE(ClickForPanel(kLibraryItem));
  Click(kAddToTitle);
  Click(kAddToTitle);
  ASSERT_TRUE(ClickForPanel(kFirstTitle));
  const pt::Image title = Panel();
  Save("panel-title");

  // The slot given "Fade Through Black" (an identifier of three words) from the catalogue.
  ASSERT_TRUE(ClickForPanel(kFirstSlot));
  ASSERT_TRUE(ClickForPanel(kFadeThroughBlack));
  Click(kApplyTransition);
  ASSERT_TRUE(ClickForPanel(kFirstSlot));
  const pt::Image slot = Described();
  Save("panel-slot");
  // Played by a double click, and by the player's play button: the slot plays for two seconds.
  const pt::Image player = Shot(display, At(kPlayer));
  WaitForPointerFree(display);
  hand->DoubleClick(At(kFirstSlot).x, At(kFirstSlot).y);
  // The pointer rests where it clicked until a window manager has passed the clicks on.
  WaitForPointerFree(display);
  hand->MoveTo(At(kRestingPlace).x, At(kRestingPlace).y);
  EXPECT_TRUE(WaitForChange(display, At(kPlayer), player, 200ms)) << "the double click played nothing";
  Save("panel-slot-played");
  EXPECT_EQ(Differing(Described(), slot), 0) << "a double click names the slot otherwise (" << m_name
                                              << "-panel-slot.png, " << m_name << "-panel-slot-played.png)";
  WaitForStill(display, Whole());
  const pt::Image stopped = Shot(display, At(kPlayer));
  WaitForPointerFree(display);
  hand->Click(At(kPlayerPlay).x, At(kPlayerPlay).y);
  WaitForPointerFree(display);
  hand->MoveTo(At(kRestingPlace).x, At(kRestingPlace).y);
  EXPECT_TRUE(WaitForChange(display, At(kPlayer), stopped, 200ms)) << "the play button played nothing";
  Save("panel-slot-play-button");
  EXPECT_EQ(Differing(Described(), slot), 0) << "the play button names the slot otherwise (" << m_name
                                              << "-panel-slot-play-button.png)";
  WaitForStill(display, Whole());

  ASSERT_TRUE(ClickForPanel(kPlayTheTitle));
  WaitForStill(display, Whole());
  Save("panel-title-played");
  EXPECT_EQ(Differing(Panel(), title), 0) << "the title played is not described as the title (" << m_name
                                          << "-panel-title.png, " << m_name << "-panel-title-played.png)";

  Click(kEditTab);
  ASSERT_TRUE(ClickForPanel(kFirstOfTwoClips));
  Save("panel-clip");
  ASSERT_GT(Differing(Panel(), nothing), 200) << "the clicked clip is not described";
  const pt::Image clip = Panel();
  hand->Tap("Delete");
  EXPECT_TRUE(WaitForChange(display, At(kInfoPanel), clip)) << "the panel did not change";
  WaitForStill(display, Whole());
  Save("panel-clip-deleted");
  EXPECT_EQ(Differing(Panel(), nothing), 0) << "the deleted clip is still described (" << m_name
                                            << "-panel-clip-deleted.png)";
}

INSTANTIATE_TEST_SUITE_P(Desktops, ClicksUnderX, EveryDesktop(), ManagerName);

}  // namespace
