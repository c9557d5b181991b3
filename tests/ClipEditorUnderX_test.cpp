// The clip editor as a user works in it, with the pointer and the keyboard only: brantwell runs
// on an X server of the test's own (the sdl display) and everything reaches it as real X input
// (XTEST) or as a file manager's drop (xdnd-drop). A clip is dropped on the library, added to
// the title and opened in the clip editor. There a trim time typed after a click into its edit
// is the time typed (the click that brings the focus selects the whole time, and so do a
// double and a triple click, on a bare server and under a window manager; a whole time typed
// after a second click, which puts the caret on one digit, is the time too), Ctrl+A selects
// the whole time (and on the burn page the disc label's whole text), the pages show every
// control after a page change and an edit, as they show when drawn afresh, and a click on a
// page tab gives the tabs the focus, so that Tab goes on into the page (Ctrl+Tab switches
// pages); a crop typed while a clip with a watermark plays takes the watermark's frame along
// with the picture, and one typed once the clip has played to its end shows the source view's
// frame at the size typed. Each step's screen is saved as
// build/tests-bin/clip-editor-x[-openbox|-fluxbox]-*.png. Built on its own (it includes Xlib).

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
// The library's first item (its thumbnail and name) and the storyboard.
constexpr Area kLibraryItemArea{30, 135, 110, 230}, kStoryboard{240, 540, 1250, 720};
// In the clip editor's window: the page tabs, the pages' area, and the trim page's edits (the
// text of each, and a place on the right half of its first digit and in its middle).
constexpr Point kCropTab{31, 434}, kEffectTab{72, 434}, kTrimTab{112, 434}, kWatermarkTab{166, 434},
    kSubtitlesTab{232, 434};
constexpr Area kSubtitlesTabArea{206, 424, 258, 446};
constexpr Area kPages{16, 449, 708, 573};
struct TrimEdit {
  int y;
  Point FirstDigit() const { return Point{104, y}; }
  Point Middle() const { return Point{140, y}; }
  // The middle of character `index` of its "hh:mm:ss" (a digit is 8 pixels wide, a colon 3).
  Point Character(int index) const {
    static constexpr int kMiddles[] = {103, 111, 116, 122, 129, 135, 140, 148};
    return Point{kMiddles[index], y};
  }
  Area Text() const { return Area{99, y - 8, 180, y + 8}; }
};
constexpr TrimEdit kTrimStart{466}, kTrimEnd{498}, kTrimLength{530};

// The program started on an X server of the test's own, a clip dropped on its library and
// added to the title, and the clip editor opened on it. The program is shown on a bare server,
// or on the desktop a test of both walks chooses.
class ClipEditorUnderX : public ::testing::Test {
 protected:
  virtual Manager Desktop() const { return Manager::Bare; }
  // The clip dropped: FFmpeg's input of it (8 s of its test pattern unless a test wants another).
  virtual std::vector<std::string> ClipSource() const {
    return {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=8"};
  }

  void SetUp() override {
    if (const std::string missing = Missing(Desktop()); !missing.empty())
      GTEST_SKIP() << missing << ": the clip editor under X is skipped";
    m_desktop.emplace("clip-editor-x", Desktop(), kScreenWidth, kScreenHeight);
    m_name = "clip-editor-x" + ManagerSuffix(Desktop());
    const fs::path clip = m_desktop->install.root.path / "Strand.mp4";
    std::vector<std::string> encode = {"ffmpeg", "-nostdin", "-y", "-loglevel", "error"};
    for (const std::string& argument : ClipSource()) encode.push_back(argument);
    for (const char* argument : {"-c:v", "mpeg4", "-q:v", "3"}) encode.push_back(argument);
    encode.push_back(clip.string());
    ASSERT_EQ(engines::media::testing::RunProgram(encode), 0);
    ASSERT_TRUE(m_desktop->BringUp());
    display = m_desktop->display();
    hand = &m_desktop->Hand();
    if (!hand->Usable())
      GTEST_SKIP() << "the XTEST extension or libXtst is missing: the clip editor under X is skipped";
    ASSERT_TRUE(m_desktop->Show());
    main = m_desktop->Main();
    // Each click waits for what the one before brings: the dropped clip listed in the library
    // (once the program has read it, which may come after its thumbnail), then on the storyboard.
    const pt::Image emptyLibrary = Shot(display, kLibraryItemArea), emptyStoryboard = Shot(display, kStoryboard);
    ASSERT_TRUE(DropOnLibrary(*m_desktop, kLibraryDrop, clip));
    ASSERT_TRUE(WaitUntil(
        [&] {
          const pt::Image item = Shot(display, kLibraryItemArea);
          return Differing(item, emptyLibrary) > 64 && ShowsSomething(item);
        },
        60s))
        << "the dropped clip is not listed";
    WaitForStill(display, kLibraryItemArea);
    Click(kLibraryItem);
    Click(kAddToTitle);
    ASSERT_TRUE(WaitForChange(display, kStoryboard, emptyStoryboard)) << "the clip did not go to the storyboard";
    Click(kFirstClip);
    WaitForStill(display, Whole());
    Save("storyboard");
  }

  void TearDown() override { m_desktop.reset(); }

  Area Whole() const { return Area{0, 0, kScreenWidth, kScreenHeight}; }

  // Opens the clip editor on the selected clip and waits until its page shows (a window shows
  // before the program has drawn into it); false when it did not show.
  bool OpenEditor() {
    const pt::Image under = Shot(display, Whole());
    Click(kEditClip);
    const std::optional<TopWindow> placed = PlacedWindowTitled(display, "Edit Clip", 60s);
    if (!placed) return false;
    editor = *placed;
    // Drawn where it shows now: not what was under the window there, nor one colour. A window
    // that was still on its way to its place at the first looks is read where it went.
    const bool drawn = WaitUntil(
        [&] {
          if (const std::optional<TopWindow> now = WindowTitled(display, "Edit Clip")) editor = *now;
          const Area pages = InEditor(kPages);
          pt::Image before{pages.Width(), pages.Height(), {}};
          for (int y = pages.top; y < pages.bottom; ++y)
            for (int x = pages.left; x < pages.right; ++x)
              before.pixels.push_back(x >= 0 && y >= 0 && x < under.width && y < under.height ? under.At(x, y) : 0);
          const pt::Image now = Shot(display, pages);
          return Differing(now, before) > 64 && ShowsSomething(now);
        },
        60s);
    WaitForStill(display, InEditor(kPages));
    return drawn;
  }

  // A click at `p` on the screen, which the program sees before the next is given (a window
  // manager may hold it meanwhile).
  void Click(Point p) {
    hand->Click(p.x, p.y);
    WaitForPointerFree(display);
  }

  Point InEditor(Point p) const { return Point{editor.x + p.x, editor.y + p.y}; }
  Area InEditor(const Area& a) const {
    return Area{editor.x + a.left, editor.y + a.top, editor.x + a.right, editor.y + a.bottom};
  }
  void ClickInEditor(Point p) { Click(InEditor(p)); }

  // Moves the pointer off the controls (onto the editor's caption), so that none is hot and no
  // hint shows.
  void PointerOff() { hand->MoveTo(editor.x + 400, editor.y + 8); }

  // Waits until the program has handled every click and key given so far and drawn what they
  // changed, which a still screen does not tell (a program held off the processor leaves it
  // still). The pointer moved over the Subtitles tab (a page these tests never show) makes it
  // hot once the program has handled all that came before the move, and moved off the controls
  // makes it plain again; no hint is left. False when the tab did not follow the pointer.
  bool AllHandled() {
    const Area tab = InEditor(kSubtitlesTabArea);
    const pt::Image plain = Shot(display, tab);
    const Point over = InEditor(kSubtitlesTab);
    hand->MoveTo(over.x, over.y);
    if (!WaitForChange(display, tab, plain, 0ms, 30s, 0)) return false;
    PointerOff();
    if (Differing(WaitForPicture(display, tab, plain), plain) != 0) return false;
    return WaitUntil(
        [&] {
          const std::vector<TopWindow> windows = ProgramWindows(display, main);
          return std::none_of(windows.begin(), windows.end(), [](const TopWindow& w) { return w.overrideRedirect; });
        },
        30s);
  }

  // The screen saved as build/tests-bin/clip-editor-x[-openbox]-`step`.png.
  void Save(const std::string& step) {
    SaveScreen(display, fs::path(BRANTWELL_TEST_BIN_DIR) / (m_name + "-" + step + ".png"));
  }
  const std::string& Name() const { return m_name; }
  // The scratch folder the program and the test's files are in.
  fs::path Scratch() const { return m_desktop->install.root.path; }

  ::Display* display = nullptr;
  pt::XServerInput* hand = nullptr;
  TopWindow main, editor;

 private:
  std::optional<ShownProgram> m_desktop;
  std::string m_name;
};

// The trim page's times typed after a click: on the first digit, the time typed fills the edit
// from there; anywhere, after Ctrl+A, the time typed replaces the whole. Each time is taken
// (Tab) without a word, and the length the editor works out from them shows the typed start.
TEST_F(ClipEditorUnderX, TrimTimesTypedAfterAClickOrCtrlAAreTheTimesTyped) {
  pt::Watchdog watchdog(std::chrono::seconds(300));
  ASSERT_TRUE(OpenEditor()) << Describe(ViewableTopWindows(display));
  const Area pages = InEditor(kPages);
  const pt::Image cropPage = Shot(display, pages);
  ClickInEditor(kTrimTab);
  ASSERT_TRUE(WaitForChange(display, pages, cropPage)) << "the trim page did not show";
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
      EXPECT_EQ(WindowsToAnswer(display, main).size(), 2u)
          << typed.time << " was not taken: " << Describe(WindowsToAnswer(display, main));
      if (WindowsToAnswer(display, main).size() > 2) {
        hand->Tap("Return");  // the box that says why
        WaitForStill(display, Whole(), 700ms, 5s);
      }
    }
    const auto text = [&](const TrimEdit& edit) {
      const Area a = edit.Text();
      return Shot(display, Area{editor.x + a.left, editor.y + a.top, editor.x + a.right, editor.y + a.bottom});
    };
    // A busy program shows the length it works out some time after the last Tab.
    WaitUntil([&] { return Differing(text(kTrimStart), text(kTrimLength)) == 0; }, 30s);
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
  const Area pages = InEditor(kPages);
  struct Step {
    const char* name;
    Point tab;
    std::function<void()> edit;
    Area edited;  // in the editor's window
  };
  const Step steps[] = {
      {"crop-to-trim", kTrimTab,
       [&] {
         // The end it holds, typed again (the click selects the whole time, which shows): the
         // edit is left for the next tab's click, which takes it, and nothing else on the page
         // changes (an end past the clip would be refused with a box).
         const Area end = InEditor(kTrimEnd.Text());
         const pt::Image before = Shot(display, end);
         ClickInEditor(kTrimEnd.Middle());
         EXPECT_TRUE(WaitForChange(display, end, before)) << "the click did not reach the end";
         hand->Type("00:00:08");
       },
       Area{94, 484, 188, 512}},
      {"trim-to-crop", kCropTab,
       [&] {
         hand->Tap("Tab");
         hand->Type("64");
       },
       Area{76, 450, 156, 482}},
      {"crop-to-watermark", kWatermarkTab,
       [&] {
         hand->Tap("Tab");
         hand->Tap("space");
       },
       Area{12, 450, 150, 482}},
      {"watermark-to-crop", kCropTab,
       [&] {
         hand->Tap("Tab");
         hand->Tap("Tab");
         hand->Type("32");
       },
       Area{212, 450, 292, 482}},
  };
  // The clip played to its end first, as a user watches it: a still picture is drawn again on
  // each change.
  WaitForStill(display, Area{editor.x, editor.y, editor.x + editor.width, editor.y + 360}, 1500ms, 30s);
  // A click on a page's tab, and the pointer off the controls so that no hint shows: the page
  // once the click has shown it.
  const auto showPage = [&](Point tab) {
    const pt::Image before = Shot(display, pages);
    ClickInEditor(tab);
    PointerOff();
    return WaitForChange(display, pages, before);
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    ASSERT_TRUE(showPage(step.tab)) << "a click on the page's tab did not show it";
    step.edit();
    ASSERT_TRUE(AllHandled()) << "the Subtitles tab did not show the pointer over it";
    Save(std::string(step.name) + "-shown");
    const pt::Image shown = Shot(display, pages);
    ASSERT_TRUE(showPage(step.tab.x == kEffectTab.x ? kCropTab : kEffectTab)) << "another page did not show";
    ClickInEditor(step.tab);
    PointerOff();
    const Area edited = InEditor(step.edited);
    const pt::Image fresh = WaitForPicture(display, pages, shown, 30s, edited);
    Save(std::string(step.name) + "-fresh");
    const int differing = DifferingOutside(shown, fresh, pages.left, pages.top, edited);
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
  const auto text = [&](const TrimEdit& edit) { return Shot(display, InEditor(edit.Text())); };
  // The pointer rests on the first tab, the one shown (which is never hot), before the picture,
  // so that only the click tells them apart.
  const Area tabRow{editor.x + 8, editor.y + 420, editor.x + 300, editor.y + 448};
  const Point crop = InEditor(kCropTab);
  hand->MoveTo(crop.x, crop.y);
  WaitForStill(display, tabRow, 1000ms, 10s);
  const pt::Image rowBefore = Shot(display, tabRow);
  ClickInEditor(kCropTab);
  // The focus mark is a few dots: any pixel counts (the row has no caret).
  const bool marked = WaitForChange(display, tabRow, rowBefore, 700ms, 30s, 0);
  Save("first-tab-clicked");
  EXPECT_TRUE(marked) << "a click on the tab shown left the tab row as it was (clip-editor-x-first-tab-clicked.png)";

  const Area pages = InEditor(kPages);
  const pt::Image cropPage = Shot(display, pages);
  ClickInEditor(kTrimTab);
  ASSERT_TRUE(WaitForChange(display, pages, cropPage)) << "the trim page did not show";
  Save("trim-tab-clicked");
  hand->Tap("Tab");
  ASSERT_TRUE(hand->Type("000004"));
  Save("tab-then-digits");
  // The start is taken as the focus leaves it: the length worked out from it changes, or a box
  // says why it was refused.
  const pt::Image lengthBefore = text(kTrimLength);
  hand->Tap("Tab");
  WaitUntil([&] { return Differing(text(kTrimLength), lengthBefore) > 0 || WindowsToAnswer(display, main).size() > 2; }, 30s);
  WaitForStill(display, pages);
  Save("start-taken");
  ASSERT_EQ(WindowsToAnswer(display, main).size(), 2u)
      << "the typed start was refused: " << Describe(WindowsToAnswer(display, main));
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
  // A page's tab clicked: the tabs and the page once the click has changed them.
  const auto clicked = [&](Point tab, const std::string& step) {
    const pt::Image before = Shot(display, tabsAndPage);
    ClickInEditor(tab);
    PointerOff();
    EXPECT_TRUE(WaitForChange(display, tabsAndPage, before, 1000ms))
        << "a click on a tab changed nothing (" << Name() << "-" << step << ".png)";
    Save(step);
    return Shot(display, tabsAndPage);
  };
  // The pixels by which the tabs and the page a key shows differ from `clicked`, once they show
  // it (30 s at most). The same page is the same picture however it came, the tabs' rounded
  // corners included.
  const auto keyed = [&](const pt::Image& clicked, const std::string& step) {
    pt::Image shown;
    WaitUntil(
        [&] {
          shown = Shot(display, tabsAndPage);
          return Differing(shown, clicked) == 0;
        },
        30s);
    Save(step);
    return Differing(shown, clicked);
  };
  const pt::Image trimClicked = clicked(kTrimTab, "reopened-trim");
  EXPECT_EQ(Differing(typed, text(kTrimStart)), 0)
      << "the start typed is not the start kept (clip-editor-x-start-taken.png, -reopened-trim.png)";

  // The keys from the tabs: Ctrl+Tab shows the next page, Tab and Shift+Tab go into the page and
  // back to the tabs, Ctrl+Shift+Tab shows the page before; each time the screen is the one a
  // click on that page's tab gives.
  const pt::Image watermarkClicked = clicked(kWatermarkTab, "watermark-clicked");
  clicked(kTrimTab, "trim-clicked");
  hand->Tap("Tab", "Control_L");
  EXPECT_EQ(keyed(watermarkClicked, "ctrl-tab"), 0)
      << "Ctrl+Tab on the trim page did not show the watermark page (clip-editor-x-ctrl-tab.png, "
         "-watermark-clicked.png)";
  hand->Tap("Tab");
  EXPECT_TRUE(WaitForChange(display, tabsAndPage, watermarkClicked, 700ms, 30s, 0))
      << "Tab did not go into the watermark page";
  hand->Tap("Tab", "Shift_L");
  EXPECT_EQ(keyed(watermarkClicked, "tab-shift-tab"), 0)
      << "Tab and Shift+Tab did not come back to the tabs (clip-editor-x-tab-shift-tab.png, -watermark-clicked.png)";
  hand->Key("Control_L", true);
  hand->Tap("Tab", "Shift_L");
  hand->Key("Control_L", false);
  EXPECT_EQ(keyed(trimClicked, "ctrl-shift-tab"), 0)
      << "Ctrl+Shift+Tab did not show the trim page again (clip-editor-x-ctrl-shift-tab.png, -reopened-trim.png)";
}

// The trim tests on a bare server and under a window manager.
class ClipEditorTrimUnderX : public ClipEditorUnderX, public ::testing::WithParamInterface<Manager> {
 protected:
  Manager Desktop() const override { return GetParam(); }

  // Opens the editor on its trim page; false when it did not show.
  bool OpenTrimPage() {
    if (!OpenEditor()) return false;
    const Area pages = InEditor(kPages);
    const pt::Image cropPage = Shot(display, pages);
    ClickInEditor(kTrimTab);
    return WaitForChange(display, pages, cropPage);
  }
  pt::Image EndText() { return Shot(display, InEditor(kTrimEnd.Text())); }

  // Types `time` into the end after `click` (and Ctrl+A), and leaves it with Tab; false when a
  // box says the time was refused (it is answered).
  bool TypeEnd(const std::function<void()>& click, bool selectAll, const std::string& time, const std::string& step) {
    const Area pages = InEditor(kPages), end = InEditor(kTrimEnd.Text()), length = InEditor(kTrimLength.Text());
    // A window manager holds a click until it has seen it and lets keys through meanwhile: the
    // keys wait until the end shows the click (the whole time selected).
    const pt::Image before = EndText();
    click();
    WaitForPointerFree(display);
    EXPECT_TRUE(WaitForChange(display, end, before))
        << "the click did not reach the end (" << Name() << "-" << step << ".png)";
    const pt::Image lengthBefore = Shot(display, length);
    if (selectAll) hand->Tap("a", "Control_L");
    EXPECT_TRUE(hand->Type(time));
    hand->Tap("Tab");
    // The end taken changes the length worked out from it (each time differs from the one
    // before it), or a box says why it was refused.
    WaitUntil([&] { return Differing(Shot(display, length), lengthBefore) > 0 || WindowsToAnswer(display, main).size() > 2; },
              30s);
    WaitForStill(display, pages);
    Save(step);
    if (WindowsToAnswer(display, main).size() <= 2) return true;
    hand->Tap("Return");  // the box that says why
    WaitUntil([&] { return WindowsToAnswer(display, main).size() <= 2; }, 30s);
    return false;
  }
  std::function<void()> ClickAt(Point p) {
    return [this, p] {
      const Point at = InEditor(p);
      hand->Click(at.x, at.y);
    };
  }
  std::function<void()> DoubleClickAt(Point p) {
    return [this, p] {
      const Point at = InEditor(p);
      hand->DoubleClick(at.x, at.y);
    };
  }

  struct Case {
    const char* where;
    int character;
    std::string time;  // each differs from the one before it
  };
  // Each case's time as it shows when typed after Ctrl+A.
  std::vector<pt::Image> TypedAfterCtrlA(const std::vector<Case>& cases) {
    std::vector<pt::Image> shown;
    for (const Case& c : cases) {
      EXPECT_TRUE(TypeEnd(ClickAt(kTrimEnd.Middle()), true, c.time, "end-ctrl-a-" + c.time.substr(6)))
          << c.time << " typed after Ctrl+A was refused";
      shown.push_back(EndText());
    }
    return shown;
  }
};

// A whole time typed after a click anywhere in a trim time that has not the focus is the time
// typed: the click selects the whole time, as a time picker's does. The end is clicked on each
// group of its time and on a separator, and the time typed is taken (Tab) without a word and
// shows as the same time typed after Ctrl+A does.
TEST_P(ClipEditorTrimUnderX, AWholeTimeTypedAfterAClickAnywhereInTheEndIsTheEnd) {
  pt::Watchdog watchdog(std::chrono::seconds(300));
  ASSERT_TRUE(OpenTrimPage()) << "the trim page did not show: " << Describe(ViewableTopWindows(display));
  const std::vector<Case> cases = {{"the hours", 1, "00:00:04"},
                                   {"a separator", 2, "00:00:03"},
                                   {"the minutes", 4, "00:00:06"},
                                   {"the seconds", 7, "00:00:05"}};
  const std::vector<pt::Image> typedAfterCtrlA = TypedAfterCtrlA(cases);
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(std::string("a click on ") + c.where);
    const std::string step = "end-click-" + std::to_string(c.character);
    EXPECT_TRUE(TypeEnd(ClickAt(kTrimEnd.Character(c.character)), false, c.time, step))
        << c.time << " was refused (" << Name() << "-" << step << ".png)";
    EXPECT_EQ(Differing(WaitForPicture(display, InEditor(kTrimEnd.Text()), typedAfterCtrlA[i]), typedAfterCtrlA[i]), 0)
        << "the end is not the " << c.time << " typed (" << Name() << "-" << step << ".png)";
  }
}

// A whole time typed after a double click on any group of the end is the time typed: the
// double click selects the whole time, although its second press lands in the edit its first
// has just focused.
TEST_P(ClipEditorTrimUnderX, AWholeTimeTypedAfterADoubleClickOnAnyGroupOfTheEndIsTheEnd) {
  pt::Watchdog watchdog(std::chrono::seconds(300));
  ASSERT_TRUE(OpenTrimPage()) << "the trim page did not show: " << Describe(ViewableTopWindows(display));
  const std::vector<Case> cases = {
      {"the hours", 1, "00:00:04"}, {"the minutes", 4, "00:00:06"}, {"the seconds", 6, "00:00:05"}};
  const std::vector<pt::Image> typedAfterCtrlA = TypedAfterCtrlA(cases);
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(std::string("a double click on ") + c.where);
    const std::string step = "end-double-click-" + std::to_string(c.character);
    EXPECT_TRUE(TypeEnd(DoubleClickAt(kTrimEnd.Character(c.character)), false, c.time, step))
        << c.time << " was refused (" << Name() << "-" << step << ".png)";
    EXPECT_EQ(Differing(WaitForPicture(display, InEditor(kTrimEnd.Text()), typedAfterCtrlA[i]), typedAfterCtrlA[i]), 0)
        << "the end is not the " << c.time << " typed (" << Name() << "-" << step << ".png)";
  }
}

INSTANTIATE_TEST_SUITE_P(Desktops, ClipEditorTrimUnderX, EveryDesktop(),
                         ManagerName);

// The trim times clicked as users click into a time they mean to replace, on every desktop.
class ClipEditorTimeClicksUnderX : public ClipEditorTrimUnderX {
 protected:
  // Types `time` into `edit` after `click` (Ctrl+A first with `selectAll`) once the edit shows the
  // click, and leaves it with Tab; false when a box says the time was refused (it is answered),
  // or when nothing changed: the length worked out from the times shows each time taken.
  bool TypeTime(const TrimEdit& edit, const std::function<void()>& click, bool selectAll, const std::string& time,
                const std::string& step) {
    const Area pages = InEditor(kPages), text = InEditor(edit.Text()), length = InEditor(kTrimLength.Text());
    const pt::Image before = Shot(display, text);
    click();
    WaitForPointerFree(display);
    EXPECT_TRUE(WaitForChange(display, text, before)) << "the click did not reach the time (" << Name() << "-" << step
                                                      << ".png)";
    const pt::Image lengthBefore = Shot(display, length);
    if (selectAll) hand->Tap("a", "Control_L");
    EXPECT_TRUE(hand->Type(time));
    hand->Tap("Tab");
    const bool changed = WaitUntil(
        [&] { return Differing(Shot(display, length), lengthBefore) > 0 || WindowsToAnswer(display, main).size() > 2; }, 30s);
    WaitForStill(display, pages);
    Save(step);
    if (WindowsToAnswer(display, main).size() <= 2) return changed;
    hand->Tap("Return");  // the box that says why
    WaitUntil([&] { return WindowsToAnswer(display, main).size() <= 2; }, 30s);
    return false;
  }
  // A click into the time (it takes the focus and selects the whole time), and once that shows,
  // a second one on the same character, which puts the caret there.
  std::function<void()> SecondClickAt(const TrimEdit& edit, int character) {
    return [this, edit, character] {
      const Point at = InEditor(edit.Character(character));
      const Area text = InEditor(edit.Text());
      const pt::Image before = Shot(display, text);
      hand->Click(at.x, at.y);
      WaitForPointerFree(display);
      WaitForChange(display, text, before);
      // Longer than a double click's time apart.
      std::this_thread::sleep_for(1s);
      hand->Click(at.x, at.y);
    };
  }
  std::function<void()> TripleClickAt(Point p) {
    return [this, p] {
      const Point at = InEditor(p);
      hand->TripleClick(at.x, at.y);
    };
  }

  // Each of `times` (each differs from the one before it, round and round) typed into `edit`
  // after a double, a triple and a second click on each group of its time is taken and shows as
  // the same time typed after Ctrl+A.
  void ExpectWholeTimesTaken(const std::string& name, const TrimEdit& edit, const std::vector<std::string>& times) {
    pt::Watchdog watchdog(std::chrono::seconds(290));
    ASSERT_TRUE(OpenTrimPage()) << "the trim page did not show: " << Describe(ViewableTopWindows(display));
    std::vector<pt::Image> typedAfterCtrlA;
    for (const std::string& time : times) {
      const std::string step = name + "-ctrl-a-" + time.substr(6);
      ASSERT_TRUE(TypeTime(edit, ClickAt(edit.Middle()), true, time, step))
          << time << " typed after Ctrl+A was not taken (" << Name() << "-" << step << ".png)";
      typedAfterCtrlA.push_back(Shot(display, InEditor(edit.Text())));
    }
    struct Group {
      const char* name;
      int character;
    };
    size_t next = 0;
    for (const Group& g : {Group{"hours", 1}, Group{"minutes", 3}, Group{"seconds", 7}}) {
      const Point at = edit.Character(g.character);
      const std::pair<const char*, std::function<void()>> clicks[] = {
          {"double", DoubleClickAt(at)}, {"triple", TripleClickAt(at)}, {"second", SecondClickAt(edit, g.character)}};
      for (const auto& [how, click] : clicks) {
        SCOPED_TRACE(std::string("a ") + how + " click on the " + g.name);
        const std::string& time = times[next];
        const std::string step = name + "-" + how + "-click-" + g.name;
        const bool taken = TypeTime(edit, click, false, time, step);
        EXPECT_TRUE(taken) << time << " was not taken (" << Name() << "-" << step << ".png)";
        if (taken) {
          EXPECT_EQ(Differing(WaitForPicture(display, InEditor(edit.Text()), typedAfterCtrlA[next]), typedAfterCtrlA[next]),
                    0)
              << "the " << name << " is not the " << time << " typed (" << Name() << "-" << step << ".png)";
        }
        next = (next + 1) % times.size();
      }
    }
  }
};

// A whole time typed into the start or the end after a double click, a triple click or a
// second click on any group of it is the time typed: it is taken (Tab) without a word and shows
// as the same time typed after Ctrl+A does.
TEST_P(ClipEditorTimeClicksUnderX, AWholeStartTypedAfterADoubleATripleOrASecondClickIsTheStart) {
  ExpectWholeTimesTaken("start", kTrimStart, {"00:00:01", "00:00:02", "00:00:03"});
}

TEST_P(ClipEditorTimeClicksUnderX, AWholeEndTypedAfterADoubleATripleOrASecondClickIsTheEnd) {
  ExpectWholeTimesTaken("end", kTrimEnd, {"00:00:06", "00:00:07", "00:00:05"});
}

INSTANTIATE_TEST_SUITE_P(Desktops, ClipEditorTimeClicksUnderX, EveryDesktop(), ManagerName);

// A clip of flat red and blue halves that plays on through the test (five minutes), on a bare
// server and under a window manager.
class ClipEditorCropUnderX : public ClipEditorUnderX, public ::testing::WithParamInterface<Manager> {
 protected:
  Manager Desktop() const override { return GetParam(); }
  std::vector<std::string> ClipSource() const override {
    return {"-f", "lavfi", "-i",
            "color=c=red:size=640x480:rate=5:duration=300,drawbox=x=320:y=0:w=320:h=480:c=blue:t=fill"};
  }
};

// While the clip plays with a watermark picture on it, a crop width typed on the crop page (the
// shape let go) narrows the picture in the result view to a strip between bars, which takes the
// watermark along: the watermark's dashed frame goes with it, not left where the picture was.
TEST_P(ClipEditorCropUnderX, TheWatermarksFrameFollowsThePictureATypedCropMoves) {
  pt::Watchdog watchdog(std::chrono::seconds(300));
  const fs::path green = Scratch() / "green.png";
  ASSERT_EQ(engines::media::testing::RunProgram({"ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-f", "lavfi", "-i",
                                                 "color=c=0x00FF00:size=160x80", "-frames:v", "1", green.string()}),
            0);
  ASSERT_TRUE(OpenEditor()) << Describe(ViewableTopWindows(display));
  // In the editor's window: the watermark page's check box and picture name, the crop page's
  // width and keep-the-shape box, and the result view.
  constexpr Point kAddWatermark{33, 465}, kMarkPicture{385, 467}, kCropWidth{105, 499}, kKeepShape{393, 497};
  const Area result{editor.x + 417, editor.y + 46, editor.x + 817, editor.y + 346};
  const auto settle = [&] { WaitForStill(display, Whole(), 500ms, 5s); };
  // The watermark's green and the frame's white (its dashes and handles) in the result view, in
  // screen pixels (right and bottom inclusive; left past right when there is none).
  struct Boxes {
    Area green{1 << 20, 1 << 20, -1, -1}, white{1 << 20, 1 << 20, -1, -1};
  };
  const auto boxes = [&] {
    const pt::Image shown = Shot(display, result);
    Boxes b;
    for (int y = 0; y < shown.height; ++y)
      for (int x = 0; x < shown.width; ++x) {
        const uint32_t p = shown.At(x, y);
        const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, bl = p & 0xFF;
        Area* box = g > 200 && r < 60 && bl < 60 ? &b.green : r > 250 && g > 250 && bl > 250 ? &b.white : nullptr;
        if (!box) continue;
        box->left = std::min(box->left, result.left + x);
        box->top = std::min(box->top, result.top + y);
        box->right = std::max(box->right, result.left + x);
        box->bottom = std::max(box->bottom, result.top + y);
      }
    return b;
  };
  // The frame lies around the green: its handles reach a few pixels past the green's edges.
  const auto framed = [](const Boxes& b) {
    const auto near = [](int frame, int green) { return std::abs(frame - green) <= 5; };
    return b.green.right >= 0 && b.white.right >= 0 && near(b.white.left, b.green.left) &&
           near(b.white.top, b.green.top) && near(b.white.right, b.green.right) && near(b.white.bottom, b.green.bottom);
  };
  const auto describe = [](const Boxes& b) {
    const auto text = [](const Area& a) {
      return std::to_string(a.left) + "," + std::to_string(a.top) + "," + std::to_string(a.right) + "," +
             std::to_string(a.bottom);
    };
    return "green " + text(b.green) + ", frame " + text(b.white);
  };

  ClickInEditor(kWatermarkTab);
  settle();
  ClickInEditor(kAddWatermark);
  settle();
  // Each click is waited for before keys follow: keys the program reads before the click may
  // go to the control that had the focus.
  ClickInEditor(kMarkPicture);
  settle();
  ASSERT_TRUE(hand->Type(green.string()));
  hand->Tap("Tab");
  Boxes before;
  const bool shown = WaitUntil([&] { return framed(before = boxes()); }, 30s);
  Save("watermark-on");
  ASSERT_TRUE(shown) << "the watermark shows without its frame around it (" << Name()
                     << "-watermark-on.png): " << describe(before);

  ClickInEditor(kCropTab);
  settle();
  ClickInEditor(kKeepShape);
  settle();
  ClickInEditor(kCropWidth);
  settle();
  hand->Tap("a", "Control_L");
  ASSERT_TRUE(hand->Type("160"));
  hand->Tap("Tab");
  // A quarter of the width: the picture is a strip in the middle, the green at its top left.
  Boxes after;
  const bool moved = WaitUntil([&] { return (after = boxes()).green.left > before.green.left + 100; }, 30s);
  const bool followed = moved && WaitUntil([&] { return framed(after = boxes()); }, 10s);
  Save("cropped");
  ASSERT_TRUE(moved) << "the typed crop did not move the picture (" << Name() << "-cropped.png): " << describe(after);
  EXPECT_TRUE(followed) << "the watermark's frame stayed where the picture was (" << Name()
                        << "-cropped.png): " << describe(after);
}

INSTANTIATE_TEST_SUITE_P(Desktops, ClipEditorCropUnderX, EveryDesktop(),
                         ManagerName);

// A clip of flat red and blue halves that plays to its end in a few seconds, on a bare server
// and under a window manager.
class ClipEditorEndedCropUnderX : public ClipEditorUnderX, public ::testing::WithParamInterface<Manager> {
 protected:
  Manager Desktop() const override { return GetParam(); }
  std::vector<std::string> ClipSource() const override {
    return {"-f", "lavfi", "-i",
            "color=c=red:size=640x480:rate=5:duration=10,drawbox=x=320:y=0:w=320:h=480:c=blue:t=fill"};
  }
};

// A crop typed on the crop page once the clip has played to its end (its last picture left on the
// screen, the frames gone with the playing) shows in the source view too: its frame comes back
// over the picture at the size typed (a quarter of the width: a strip at the left), as the
// result view shows the crop.
TEST_P(ClipEditorEndedCropUnderX, TheSourceViewsFrameShowsACropTypedAtTheClipsEnd) {
  pt::Watchdog watchdog(std::chrono::seconds(300));
  ASSERT_TRUE(OpenEditor()) << Describe(ViewableTopWindows(display));
  constexpr Point kCropWidth{105, 499}, kKeepShape{393, 497};
  const Area source{editor.x + 13, editor.y + 46, editor.x + 413, editor.y + 346};
  const auto settle = [&] { WaitForStill(display, Whole(), 500ms, 5s); };
  // The frame's white (its dotted lines and the handles' borders) in the source view, in screen
  // pixels (right and bottom inclusive; left past right when there is none).
  const auto frame = [&] {
    const pt::Image shown = Shot(display, source);
    Area box{1 << 20, 1 << 20, -1, -1};
    for (int y = 0; y < shown.height; ++y)
      for (int x = 0; x < shown.width; ++x) {
        const uint32_t p = shown.At(x, y);
        if (((p >> 16) & 0xFF) < 250 || ((p >> 8) & 0xFF) < 250 || (p & 0xFF) < 250) continue;
        box.left = std::min(box.left, source.left + x);
        box.top = std::min(box.top, source.top + y);
        box.right = std::max(box.right, source.left + x);
        box.bottom = std::max(box.bottom, source.top + y);
      }
    return box;
  };
  const auto describe = [](const Area& a) {
    return std::to_string(a.left) + "," + std::to_string(a.top) + "," + std::to_string(a.right) + "," +
           std::to_string(a.bottom);
  };
  const auto near = [](int a, int b) { return std::abs(a - b) <= 5; };
  // The whole picture: the frame around the whole view.
  Area before;
  const bool whole = WaitUntil(
      [&] {
        before = frame();
        return near(before.left, source.left) && near(before.right, source.right - 1) && near(before.top, source.top) &&
               near(before.bottom, source.bottom - 1);
      },
      30s);
  Save("source-frame-whole");
  ASSERT_TRUE(whole) << "the source view shows no frame around the whole picture (" << Name()
                     << "-source-frame-whole.png): " << describe(before);
  // The clip's end: the frame goes with the playing.
  const bool ended = WaitUntil([&] { return frame().right < 0; }, 60s);
  Save("source-frame-ended");
  ASSERT_TRUE(ended) << "the frame stayed after the clip's end (" << Name() << "-source-frame-ended.png)";

  ClickInEditor(kCropTab);
  settle();
  ClickInEditor(kKeepShape);
  settle();
  ClickInEditor(kCropWidth);
  settle();
  hand->Tap("a", "Control_L");
  ASSERT_TRUE(hand->Type("160"));
  hand->Tap("Tab");
  // 160 of 640 pixels: a frame 100 pixels wide at the view's left, as high as the view.
  Area after;
  const bool typed = WaitUntil(
      [&] {
        after = frame();
        return near(after.left, source.left) && near(after.right, source.left + 100) && near(after.top, source.top) &&
               near(after.bottom, source.bottom - 1);
      },
      30s);
  Save("source-frame-typed");
  EXPECT_TRUE(typed) << "the source view's frame does not show the crop typed (" << Name()
                     << "-source-frame-typed.png): " << describe(after);
}

INSTANTIATE_TEST_SUITE_P(Desktops, ClipEditorEndedCropUnderX, EveryDesktop(),
                         ManagerName);

}  // namespace
