// The clip editor as a user works in it, with the pointer and the keyboard only: brantwell runs
// on an X server of the test's own (the sdl display) and everything reaches it as real X input
// (XTEST) or as a file manager's drop (xdnd-drop). A clip is dropped on the library, added to
// the title and opened in the clip editor. There a trim time typed after a click into its edit
// fills the time from the character clicked, Ctrl+A selects the whole time (and on the burn
// page the disc label's whole text), the pages show every control after a page change and an
// edit, as they show when drawn afresh, and a click on a page tab gives the tabs the focus, so
// that Tab goes on into the page (Ctrl+Tab switches pages). Each step's screen is saved as
// build/tests-bin/clip-editor-x-*.png. Built on its own (it includes Xlib).

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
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

// Where things are on the main window at 1280 x 800 (clip-editor-x-*.png show them): the
// library's first item, its Add to Title button, the storyboard's first clip, the edit command
// over the storyboard, the burn page's tab and its disc label.
constexpr Point kLibraryDrop{200, 330}, kLibraryItem{70, 175}, kAddToTitle{74, 404}, kFirstClip{300, 620},
                kEditClip{1140, 492}, kBurnTab{1208, 51}, kDiscLabel{272, 257};
constexpr Area kDiscLabelText{156, 250, 390, 265};
// In the clip editor's window: the page tabs, the pages' area, and the trim page's edits (the
// text of each, and a place on the right half of its first digit and in its middle).
constexpr Point kCropTab{31, 434}, kEffectTab{72, 434}, kTrimTab{112, 434}, kWatermarkTab{166, 434};
constexpr Area kPages{16, 449, 708, 573};
struct TrimEdit {
  int y;
  Point FirstDigit() const { return Point{104, y}; }
  Point Middle() const { return Point{140, y}; }
  Area Text() const { return Area{99, y - 8, 180, y + 8}; }
};
constexpr TrimEdit kTrimStart{466}, kTrimEnd{498}, kTrimLength{530};

// The program started on an X server of the test's own, a clip dropped on its library and
// added to the title, and the clip editor opened on it.
class ClipEditorUnderX : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed: the clip editor under X is skipped";
    const std::string dropTool = std::string(BRANTWELL_TEST_BIN_DIR) + "/xdnd-drop";
    ASSERT_EQ(access(dropTool.c_str(), X_OK), 0) << dropTool << " is not built";
    m_install.emplace("clip-editor-x");
    const fs::path clip = m_install->root.path / "Strand.mp4";
    ASSERT_EQ(engines::media::testing::RunProgram({"ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-f", "lavfi",
                                                   "-i", "testsrc2=size=320x240:rate=25:duration=8", "-c:v", "mpeg4",
                                                   "-q:v", "3", clip.string()}),
              0);
    m_server.emplace(std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24");
    ASSERT_FALSE(m_server->Display().empty()) << "Xvfb did not come up";
    m_connection.emplace(m_server->Display());
    display = m_connection->Get();
    ASSERT_NE(display, nullptr) << "cannot open " << m_server->Display();
    hand.emplace(m_server->Display());
    if (!hand->Usable()) GTEST_SKIP() << "the XTEST extension or libXtst is missing: the clip editor under X is skipped";
    std::vector<TopWindow> windows;
    bool shown = false;
    m_program = StartUntilShown((m_install->program / "brantwell").string(),
                                ProgramEnvironment(*m_install, m_server->Display()), display, kScreenWidth,
                                kScreenHeight, windows, shown);
    ASSERT_GT(m_program, 0);
    ASSERT_TRUE(shown) << "the windows on the screen: " << Describe(windows);
    main = windows[0];
    ASSERT_EQ(pt::RunProgram({dropTool, "--display", m_server->Display(), "--x", std::to_string(kLibraryDrop.x), "--y",
                              std::to_string(kLibraryDrop.y), "--timeout", "30", clip.string()}),
              0)
        << "the drop was not taken";
    const fs::path thumbnails = m_install->Documents() / "Brantwell" / "Thumbnail";
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(thumbnails) && !fs::is_empty(thumbnails); }, 120s))
        << "the dropped clip got no thumbnail";
    WaitForStill(display, Whole());
    for (const Point p : {kLibraryItem, kAddToTitle, kFirstClip}) {
      hand->Click(p.x, p.y);
      WaitForStill(display, Whole());
    }
    Save("storyboard");
  }

  void TearDown() override {
    if (m_program > 0 && !WaitFor(m_program, 0ms)) pt::EndChild(m_program);
    hand.reset();
    m_connection.reset();
  }

  Area Whole() const { return Area{0, 0, kScreenWidth, kScreenHeight}; }

  // Opens the clip editor on the selected clip; false when it did not show.
  bool OpenEditor() {
    hand->Click(kEditClip.x, kEditClip.y);
    const std::optional<TopWindow> placed = PlacedWindowTitled(display, "Edit Clip", 30s);
    if (!placed) return false;
    editor = *placed;
    WaitForStill(display, Whole(), 700ms, 5s);
    return true;
  }

  Point InEditor(Point p) const { return Point{editor.x + p.x, editor.y + p.y}; }
  void ClickInEditor(Point p) {
    const Point at = InEditor(p);
    hand->Click(at.x, at.y);
  }

  void Save(const std::string& step) {
    SaveScreen(display, fs::path(BRANTWELL_TEST_BIN_DIR) / ("clip-editor-x-" + step + ".png"));
  }

  ::Display* display = nullptr;
  std::optional<pt::XServerInput> hand;
  TopWindow main, editor;

 private:
  std::optional<ScratchInstall> m_install;
  std::optional<pt::ScopedXvfb> m_server;
  std::optional<pt::XConnection> m_connection;
  pid_t m_program = -1;
};

// The trim page's times typed after a click: on the first digit, the time typed fills the edit
// from there; anywhere, after Ctrl+A, the time typed replaces the whole. Each time is taken
// (Tab) without a word, and the length the editor works out from them shows the typed start.
TEST_F(ClipEditorUnderX, TrimTimesTypedAfterAClickOrCtrlAAreTheTimesTyped) {
  pt::Watchdog watchdog(std::chrono::seconds(300));
  ASSERT_TRUE(OpenEditor()) << Describe(ViewableTopWindows(display));
  ClickInEditor(kTrimTab);
  WaitForStill(display, Whole(), 700ms, 5s);
  struct Typed {
    TrimEdit edit;
    Point click;
    bool selectAll;
    std::string time;
  };
  struct Case {
    const char* what;
    std::vector<Typed> typed;
  };
  const Case cases[] = {
      {"a click on the first digit",
       {{kTrimEnd, kTrimEnd.FirstDigit(), false, "00:00:04"}, {kTrimStart, kTrimStart.FirstDigit(), false, "00:00:02"}}},
      {"Ctrl+A after a click in the middle",
       {{kTrimEnd, kTrimEnd.Middle(), true, "00:00:06"}, {kTrimStart, kTrimStart.Middle(), true, "00:00:03"}}},
  };
  int step = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const Typed& typed : c.typed) {
      ClickInEditor(typed.click);
      WaitForStill(display, Whole(), 500ms, 5s);
      if (typed.selectAll) hand->Tap("a", "Control_L");
      ASSERT_TRUE(hand->Type(typed.time));
      hand->Tap("Tab");
      WaitForStill(display, Whole(), 700ms, 5s);
      Save("trim-" + std::to_string(++step));
      EXPECT_EQ(ViewableTopWindows(display).size(), 2u)
          << typed.time << " was not taken: " << Describe(ViewableTopWindows(display));
      if (ViewableTopWindows(display).size() > 2) {
        hand->Tap("Return");  // the box that says why
        WaitForStill(display, Whole(), 700ms, 5s);
      }
    }
    const auto text = [&](const TrimEdit& edit) {
      const Area a = edit.Text();
      return Shot(display, Area{editor.x + a.left, editor.y + a.top, editor.x + a.right, editor.y + a.bottom});
    };
    EXPECT_EQ(Differing(text(kTrimStart), text(kTrimLength)), 0)
        << "the start and the length differ: the times shown are not the ones typed (clip-editor-x-trim-"
        << step << ".png)";
  }
}

// Ctrl+A in the disc label selects its whole text: what is typed then is the label, as after
// deleting the old one key by key.
TEST_F(ClipEditorUnderX, CtrlAInTheDiscLabelSelectsTheWholeLabel) {
  pt::Watchdog watchdog(std::chrono::seconds(300));
  hand->Click(kBurnTab.x, kBurnTab.y);
  WaitForStill(display, Whole());
  const auto typedLabel = [&](const std::function<void()>& clear, const std::string& step) {
    hand->Click(kDiscLabel.x, kDiscLabel.y);
    WaitForStill(display, Whole(), 500ms, 5s);
    clear();
    EXPECT_TRUE(hand->Type("urlaub 2026"));
    hand->Tap("Tab");
    WaitForStill(display, Whole(), 700ms, 5s);
    Save(step);
    return Shot(display, kDiscLabelText);
  };
  const pt::Image deleted = typedLabel(
      [&] {
        hand->Tap("End");
        for (int i = 0; i < 16; ++i) hand->Tap("BackSpace");
      },
      "label-deleted");
  const pt::Image selected = typedLabel([&] { hand->Tap("a", "Control_L"); }, "label-ctrl-a");
  EXPECT_EQ(Differing(deleted, selected), 0) << "the label typed after Ctrl+A is not the label typed alone "
                                                 "(clip-editor-x-label-deleted.png, -label-ctrl-a.png)";
}

// The editor's pages after a page change and an edit show every control they hold: the page as
// shown is the page drawn afresh (another page shown and this one again), but for the control
// edited, which has the focus (its frame and caret) only in the first.
TEST_F(ClipEditorUnderX, PagesShowAllTheirControlsAfterAPageChangeAndAnEdit) {
  pt::Watchdog watchdog(std::chrono::seconds(300));
  ASSERT_TRUE(OpenEditor()) << Describe(ViewableTopWindows(display));
  // A key that moves the focus is waited for: what is typed next goes to the control it leads to.
  const auto tab = [&] {
    hand->Tap("Tab");
    WaitForStill(display, Whole(), 500ms, 5s);
  };
  struct Step {
    const char* name;
    Point tab;
    std::function<void()> edit;
    Area edited;  // in the editor's window
  };
  const Step steps[] = {
      {"crop-to-trim", kTrimTab,
       [&] {
         // A digit that keeps the end inside the clip: the edit is left for the next tab's
         // click, which takes the end typed (an end past the clip would be refused with a box).
         ClickInEditor(kTrimEnd.Middle());
         hand->Type("0");
       },
       Area{94, 484, 188, 512}},
      {"trim-to-crop", kCropTab,
       [&] {
         tab();
         hand->Type("64");
       },
       Area{76, 450, 156, 482}},
      {"crop-to-watermark", kWatermarkTab,
       [&] {
         tab();
         hand->Tap("space");
       },
       Area{12, 450, 150, 482}},
      {"watermark-to-crop", kCropTab,
       [&] {
         tab();
         tab();
         hand->Type("32");
       },
       Area{212, 450, 292, 482}},
  };
  const Area pages{editor.x + kPages.left, editor.y + kPages.top, editor.x + kPages.right, editor.y + kPages.bottom};
  // The clip played to its end first, as a user watches it: a still picture is drawn again on
  // each change.
  WaitForStill(display, Area{editor.x, editor.y, editor.x + editor.width, editor.y + 360}, 1500ms, 30s);
  const auto pageShown = [&](const std::string& name) {
    // The pointer off the controls, so that no hint shows.
    hand->MoveTo(editor.x + 400, editor.y + 8);
    WaitForStill(display, pages, 1000ms, 10s);
    Save(name);
    return Shot(display, pages);
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    ClickInEditor(step.tab);
    WaitForStill(display, pages, 500ms, 5s);
    step.edit();
    const pt::Image shown = pageShown(std::string(step.name) + "-shown");
    ClickInEditor(step.tab.x == kEffectTab.x ? kCropTab : kEffectTab);
    WaitForStill(display, pages, 500ms, 5s);
    ClickInEditor(step.tab);
    const pt::Image fresh = pageShown(std::string(step.name) + "-fresh");
    const int differing = DifferingOutside(shown, fresh, kPages.left, kPages.top, step.edited);
    EXPECT_EQ(differing, 0) << "the page as shown is not the page drawn afresh (clip-editor-x-" << step.name
                            << "-shown.png, -fresh.png)";
  }
}

// A click on a page tab gives the tab row the focus, so that the first Tab goes on to the page's
// first field: digits typed then are the trim start, shown in its edit (the length worked out
// from it shows the same time) and kept when OK closes the editor (it opens again with that
// start). A click on the tab of the page already shown takes the focus too: its focus mark shows.
TEST_F(ClipEditorUnderX, TabAfterAClickOnAPageTabGoesToThePagesFirstField) {
  pt::Watchdog watchdog(std::chrono::seconds(300));
  constexpr Point kOk{764, 526};
  ASSERT_TRUE(OpenEditor()) << Describe(ViewableTopWindows(display));
  const auto text = [&](const TrimEdit& edit) {
    const Area a = edit.Text();
    return Shot(display, Area{editor.x + a.left, editor.y + a.top, editor.x + a.right, editor.y + a.bottom});
  };
  // The pointer rests on the first tab before the picture, so that only the click tells them apart.
  const Area tabRow{editor.x + 8, editor.y + 420, editor.x + 300, editor.y + 448};
  const Point crop = InEditor(kCropTab);
  hand->MoveTo(crop.x, crop.y);
  WaitForStill(display, tabRow, 1000ms, 10s);
  const pt::Image rowBefore = Shot(display, tabRow);
  ClickInEditor(kCropTab);
  WaitForStill(display, tabRow, 700ms, 5s);
  Save("first-tab-clicked");
  EXPECT_GT(Differing(rowBefore, Shot(display, tabRow)), 0)
      << "a click on the tab shown left the tab row as it was (clip-editor-x-first-tab-clicked.png)";

  ClickInEditor(kTrimTab);
  WaitForStill(display, Whole(), 700ms, 5s);
  Save("trim-tab-clicked");
  hand->Tap("Tab");
  WaitForStill(display, Whole(), 500ms, 5s);
  ASSERT_TRUE(hand->Type("000004"));
  WaitForStill(display, Whole(), 500ms, 5s);
  Save("tab-then-digits");
  hand->Tap("Tab");  // the start is taken as the focus leaves it
  WaitForStill(display, Whole(), 700ms, 5s);
  Save("start-taken");
  ASSERT_EQ(ViewableTopWindows(display).size(), 2u)
      << "the typed start was refused: " << Describe(ViewableTopWindows(display));
  const pt::Image typed = text(kTrimStart);
  EXPECT_EQ(Differing(typed, text(kTrimLength)), 0)
      << "the digits typed after Tab are not the trim start (clip-editor-x-tab-then-digits.png, -start-taken.png)";

  ClickInEditor(kOk);
  ASSERT_TRUE(WaitUntil([&] { return !WindowTitled(display, "Edit Clip").has_value(); }, 30s))
      << "OK did not close the editor";
  WaitForStill(display, Whole());
  ASSERT_TRUE(OpenEditor()) << Describe(ViewableTopWindows(display));
  // The tabs and the page, with the pointer off them so that no tab is hot and no hint shows.
  const Area tabsAndPage{editor.x + 8, editor.y + 420, editor.x + 708, editor.y + 573};
  const auto shown = [&](const std::string& step) {
    hand->MoveTo(editor.x + 400, editor.y + 8);
    WaitForStill(display, tabsAndPage, 700ms, 10s);
    Save(step);
    return Shot(display, tabsAndPage);
  };
  ClickInEditor(kTrimTab);
  const pt::Image trimClicked = shown("reopened-trim");
  EXPECT_EQ(Differing(typed, text(kTrimStart)), 0)
      << "the start typed is not the start kept (clip-editor-x-start-taken.png, -reopened-trim.png)";

  // The keys from the tabs: Ctrl+Tab shows the next page, Tab and Shift+Tab go into the page and
  // back to the tabs, Ctrl+Shift+Tab shows the page before; each time the screen is the one a
  // click on that page's tab gives.
  ClickInEditor(kWatermarkTab);
  const pt::Image watermarkClicked = shown("watermark-clicked");
  ClickInEditor(kTrimTab);
  WaitForStill(display, tabsAndPage, 500ms, 5s);
  hand->Tap("Tab", "Control_L");
  EXPECT_EQ(Differing(shown("ctrl-tab"), watermarkClicked), 0)
      << "Ctrl+Tab on the trim page did not show the watermark page (clip-editor-x-ctrl-tab.png, -watermark-clicked.png)";
  hand->Tap("Tab");
  WaitForStill(display, tabsAndPage, 500ms, 5s);
  hand->Tap("Tab", "Shift_L");
  EXPECT_EQ(Differing(shown("tab-shift-tab"), watermarkClicked), 0)
      << "Tab and Shift+Tab did not come back to the tabs (clip-editor-x-tab-shift-tab.png, -watermark-clicked.png)";
  hand->Key("Control_L", true);
  hand->Tap("Tab", "Shift_L");
  hand->Key("Control_L", false);
  EXPECT_EQ(Differing(shown("ctrl-shift-tab"), trimClicked), 0)
      << "Ctrl+Shift+Tab did not show the trim page again (clip-editor-x-ctrl-shift-tab.png, -reopened-trim.png)";
}

}  // namespace
