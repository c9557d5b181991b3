// Keys typed faster than the program handles them, as a user types them on an X desktop:
// brantwell runs on an X server of the test's own (the sdl display), on a bare server and under
// a window manager (openbox), and everything reaches it as real X input (XTEST) or as a file
// manager's drop (xdnd-drop). In the clip editor's Crop page, Tab and the digits after it come in
// one go (the server holds the program while they are given): the digits go to the field the
// Tab leads to. In the Trim page's End edit, what the last key given did shows once the program
// has handled it, without further input. The screens are saved as
// build/tests-bin/typing-x[-openbox]-*.png. Built on its own (it includes Xlib).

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

// Where things are on the main window at 1280 x 800 (typing-x-*.png show them): the library's
// first item, its Add to Title button, the storyboard's first clip and the edit command over the
// storyboard.
constexpr Point kLibraryDrop{200, 330}, kLibraryItem{70, 175}, kAddToTitle{74, 404}, kFirstClip{300, 620},
                kEditClip{1140, 492};
// In the clip editor's window: the Crop and Effect pages' tabs, and the text of the Crop page's
// Left and Size fields (without their spin buttons). Tab leads from the pages' tabs to Left. The
// Trim page's tab and its End edit.
constexpr Point kCropTab{31, 434}, kEffectTab{72, 434}, kTrimTab{112, 434};
constexpr Area kLeftText{78, 456, 130, 475}, kSizeText{78, 488, 130, 507}, kTrimEnd{94, 484, 188, 512};

// Whether two pictures of one size differ at most in two neighbouring columns: a blinking caret.
bool SameButCaret(const pt::Image& a, const pt::Image& b) {
  if (a.pixels.size() != b.pixels.size()) return false;
  int left = a.width, right = -1;
  for (size_t i = 0; i < a.pixels.size(); ++i)
    if (a.pixels[i] != b.pixels[i]) {
      const int x = static_cast<int>(i % a.width);
      left = std::min(left, x);
      right = std::max(right, x);
    }
  return right - left < 2;
}

// `area` of the screen once it has stayed the same but for a caret for `still` (`limit` at most).
pt::Image Settled(::Display* display, const Area& area, std::chrono::milliseconds still = 700ms,
                  std::chrono::milliseconds limit = 10s) {
  pt::Image last = Shot(display, area);
  for (auto since = Clock::now(), deadline = since + limit; Clock::now() - since < still && Clock::now() < deadline;) {
    std::this_thread::sleep_for(50ms);
    pt::Image now = Shot(display, area);
    if (!SameButCaret(now, last)) since = Clock::now();
    last = std::move(now);
  }
  return last;
}

// `area` of the screen as the program shows it again from its windows' pixels: a window of the
// test's own (magenta) covers it and goes away, as a window passing over the program does.
pt::Image ShownAgain(::Display* display, const Area& area) {
  constexpr uint32_t kCover = 0xFF00FF;
  const auto covered = [&](bool all) {
    const pt::Image shot = Shot(display, area);
    const auto isCover = [](uint32_t p) { return (p & 0xFFFFFF) == kCover; };
    return all ? std::all_of(shot.pixels.begin(), shot.pixels.end(), isCover)
               : std::any_of(shot.pixels.begin(), shot.pixels.end(), isCover);
  };
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  attributes.background_pixel = kCover;
  const ::Window cover = XCreateWindow(display, DefaultRootWindow(display), area.left, area.top,
                                       static_cast<unsigned>(area.Width()), static_cast<unsigned>(area.Height()), 0,
                                       CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel,
                                       &attributes);
  XMapRaised(display, cover);
  XSync(display, False);
  WaitUntil([&] { return covered(true); }, 10s);
  XDestroyWindow(display, cover);
  XSync(display, False);
  WaitUntil([&] { return !covered(false); }, 10s);
  return Settled(display, area, 300ms, 5s);
}

// The program started on an X server of the test's own (bare or under a window manager), a
// clip dropped on its library, added to the title and opened in the clip editor.
class TypingUnderX : public ::testing::TestWithParam<Manager> {
 protected:
  void SetUp() override {
    if (const std::string missing = Missing(GetParam()); !missing.empty())
      GTEST_SKIP() << missing << ": typing under X is skipped";
    m_desktop.emplace("typing-x", GetParam(), kScreenWidth, kScreenHeight);
    m_name = "typing-x" + ManagerSuffix(GetParam());
    const fs::path clip = m_desktop->install.root.path / "Strand.mp4";
    ASSERT_EQ(engines::media::testing::RunProgram({"ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-f", "lavfi",
                                                   "-i", "testsrc2=size=320x240:rate=25:duration=4", "-c:v", "mpeg4",
                                                   "-q:v", "3", clip.string()}),
              0);
    ASSERT_TRUE(m_desktop->BringUp());
    display = m_desktop->display();
    hand = &m_desktop->Hand();
    if (!hand->Usable()) GTEST_SKIP() << "the XTEST extension or libXtst is missing: typing under X is skipped";
    ASSERT_TRUE(m_desktop->Show());
    ASSERT_TRUE(DropOnLibrary(*m_desktop, kLibraryDrop, clip));
    WaitForStill(display, Whole());
    for (const Point p : {kLibraryItem, kAddToTitle, kFirstClip}) {
      hand->Click(p.x, p.y);
      WaitForStill(display, Whole());
    }
    ASSERT_TRUE(OpenEditor()) << Describe(ViewableTopWindows(display));
  }

  // Opens the clip editor on the selected clip; false when it did not show.
  bool OpenEditor() {
    hand->Click(kEditClip.x, kEditClip.y);
    const std::optional<TopWindow> placed = PlacedWindowTitled(display, "Edit Clip", 30s);
    if (!placed) return false;
    editor = *placed;
    // The clip played to its end first, as a user watches it.
    WaitForStill(display, Area{editor.x, editor.y, editor.x + editor.width, editor.y + 360}, 1500ms, 30s);
    return true;
  }

  void TearDown() override { m_desktop.reset(); }

  Area Whole() const { return Area{0, 0, kScreenWidth, kScreenHeight}; }
  Area InEditor(Area a) const { return Area{editor.x + a.left, editor.y + a.top, editor.x + a.right, editor.y + a.bottom}; }
  void ClickInEditor(Point p) { hand->Click(editor.x + p.x, editor.y + p.y); }
  void Save(const std::string& step) {
    SaveScreen(display, fs::path(BRANTWELL_TEST_BIN_DIR) / (m_name + "-" + step + ".png"));
  }

  // The pictures' name: typing-x or typing-x-openbox.
  const std::string& Name() const { return m_name; }

  ::Display* display = nullptr;
  pt::XServerInput* hand = nullptr;
  TopWindow editor;

 private:
  std::optional<ShownProgram> m_desktop;
  std::string m_name;
};

// Tab and "64" given in one go, before the program has handled the Tab, land in the Left field
// the Tab leads to, and the Tab after them takes the value: Left shows it with the focus
// elsewhere, and the crop's size follows it.
TEST_P(TypingUnderX, DigitsTypedRightAfterTabGoToTheFieldTheTabLeadsTo) {
  pt::Watchdog watchdog(std::chrono::seconds(300));
  const auto pause = [&] { WaitForStill(display, Whole(), 700ms, 5s); };
  ClickInEditor(kCropTab);
  // The pointer off the controls, so that no hint shows.
  hand->MoveTo(editor.x + 400, editor.y + 8);
  pause();
  // The click gave the pages' tabs the focus: the next Tab leads to Left.
  Save("crop");
  const pt::Image left = Shot(display, InEditor(kLeftText)), size = Shot(display, InEditor(kSizeText));

  hand->AllAtOnce([&] {
    hand->Tap("Tab");
    hand->Type("64");
  });
  pause();
  hand->Tap("Tab");
  pause();
  // The page drawn afresh.
  ClickInEditor(kEffectTab);
  pause();
  ClickInEditor(kCropTab);
  hand->MoveTo(editor.x + 400, editor.y + 8);
  pause();
  Save("typed");
  EXPECT_GT(Differing(Shot(display, InEditor(kLeftText)), left), 0)
      << "Left did not take the digits typed right after the Tab (typing-x-crop.png, typing-x-typed.png)";
  EXPECT_GT(Differing(Shot(display, InEditor(kSizeText)), size), 0)
      << "the crop's size did not follow Left (typing-x-crop.png, typing-x-typed.png)";
  EXPECT_EQ(ProgramWindows(display, editor).size(), 2u) << "a box came up: " << Describe(ViewableTopWindows(display));
}

// What a key does shows as soon as the program has handled it, with no further input: each key
// below is the last input given, and once the Trim page's End edit stays the same (but for its
// caret) it shows what the program's window holds (the edit shown again after a window of the
// test's own passed over it) and no other input changes it (the pointer moved a little over the
// editor's caption, away from every control). The keys: Ctrl+A (the selection), a digit over the
// selection, a digit after it, a click into the edit and a digit given in one go with the pointer
// moved away (the digit read from the display in a later pass than the click), and Ctrl+A and a
// digit in one go.
TEST_P(TypingUnderX, WhatAKeyDoesShowsWithoutFurtherInput) {
  pt::Watchdog watchdog(std::chrono::seconds(300));
  const Point rest{editor.x + 400, editor.y + 8};
  const Point middle{(kTrimEnd.left + kTrimEnd.right) / 2, (kTrimEnd.top + kTrimEnd.bottom) / 2};
  ClickInEditor(kTrimTab);
  WaitForStill(display, Whole(), 700ms, 5s);
  const Area field = InEditor(kTrimEnd);
  // The first click into the edit selects its whole time; the second, a while later (no double
  // click), puts the caret in it, so that Ctrl+A has something to change.
  ClickInEditor(middle);
  Settled(display, field);
  ClickInEditor(middle);
  hand->MoveTo(rest.x, rest.y);
  pt::Image last = Settled(display, field);
  struct Step {
    const char* name;
    std::function<void()> give;
  };
  const Step steps[] = {
      {"ctrl-a", [&] { hand->Tap("a", "Control_L"); }},
      {"digit-over-selection", [&] { hand->Type("5"); }},
      {"digit-after", [&] { hand->Type("9"); }},
      {"click-and-digit",
       [&] {
         hand->AllAtOnce([&] {
           ClickInEditor(middle);
           hand->MoveTo(rest.x, rest.y);
           hand->Type("1");
         });
       }},
      {"ctrl-a-and-digit",
       [&] {
         hand->AllAtOnce([&] {
           hand->Tap("a", "Control_L");
           hand->Type("3");
         });
       }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.give();
    const pt::Image shown = Settled(display, field);
    Save(std::string("last-key-") + step.name);
    EXPECT_FALSE(SameButCaret(shown, last)) << "the field did not change (" << Name() << "-last-key-" << step.name
                                            << ".png)";
    const pt::Image again = ShownAgain(display, field);
    EXPECT_TRUE(SameButCaret(again, shown)) << "the screen showed the field behind the program's window: "
                                            << Differing(again, shown) << " pixels differ";
    hand->MoveTo(rest.x + 3, rest.y);
    const pt::Image moved = Settled(display, field);
    hand->MoveTo(rest.x, rest.y);
    EXPECT_TRUE(SameButCaret(moved, again)) << "the field changed only with the next input: "
                                            << Differing(moved, again) << " pixels differ";
    if (HasFailure()) {
      pt::SavePng(shown, std::string(BRANTWELL_TEST_BIN_DIR) + "/" + Name() + "-last-key-" + step.name + "-shown.png");
      pt::SavePng(again, std::string(BRANTWELL_TEST_BIN_DIR) + "/" + Name() + "-last-key-" + step.name + "-again.png");
      pt::SavePng(moved, std::string(BRANTWELL_TEST_BIN_DIR) + "/" + Name() + "-last-key-" + step.name + "-moved.png");
    }
    last = moved;
  }
}

INSTANTIATE_TEST_SUITE_P(Desktops, TypingUnderX, EveryDesktop(), ManagerName);

}  // namespace
