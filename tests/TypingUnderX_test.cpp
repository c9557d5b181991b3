// Keys typed faster than the program handles them, as a user types them on an X desktop:
// brantwell runs on an X server of the test's own (the sdl display), on a bare server and under
// a window manager (openbox), and everything reaches it as real X input (XTEST) or as a file
// manager's drop (xdnd-drop). In the clip editor's Crop page, Tab and the digits after it come in
// one go (the server holds the program while they are given): the digits go to the field the
// Tab leads to. The screens are saved as build/tests-bin/typing-x[-openbox]-*.png. Built on its
// own (it includes Xlib).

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
// Left and Size fields (without their spin buttons). Tab leads from the pages' tabs to Left.
constexpr Point kCropTab{31, 434}, kEffectTab{72, 434};
constexpr Area kLeftText{78, 456, 130, 475}, kSizeText{78, 488, 130, 507};

// The program started on an X server of the test's own (bare or under a window manager), a
// clip dropped on its library, added to the title and opened in the clip editor.
class TypingUnderX : public ::testing::TestWithParam<Manager> {
 protected:
  void SetUp() override {
    if (const std::string missing = Missing(GetParam()); !missing.empty())
      GTEST_SKIP() << missing << ": typing under X is skipped";
    const std::string dropTool = std::string(BRANTWELL_TEST_BIN_DIR) + "/xdnd-drop";
    ASSERT_EQ(access(dropTool.c_str(), X_OK), 0) << dropTool << " is not built";
    m_desktop.emplace("typing-x", GetParam(), kScreenWidth, kScreenHeight);
    m_name = GetParam() == Manager::Openbox ? "typing-x-openbox" : "typing-x";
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
    ASSERT_EQ(pt::RunProgram({dropTool, "--display", m_desktop->DisplayName(), "--x", std::to_string(kLibraryDrop.x),
                              "--y", std::to_string(kLibraryDrop.y), "--timeout", "30", clip.string()}),
              0)
        << "the drop was not taken";
    const fs::path thumbnails = m_desktop->install.Documents() / "Brantwell" / "Thumbnail";
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(thumbnails) && !fs::is_empty(thumbnails); }, 120s))
        << "the dropped clip got no thumbnail";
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
    if (!WaitUntil([&] { return WindowTitled(display, "Edit Clip").has_value(); }, 30s)) return false;
    // Where it is once placed (a busy machine may show it before it is centred).
    std::optional<TopWindow> last = WindowTitled(display, "Edit Clip");
    WaitUntil(
        [&] {
          std::optional<TopWindow> now = WindowTitled(display, "Edit Clip");
          const bool same = now && last && now->x == last->x && now->y == last->y;
          last = now;
          return same;
        },
        10s);
    if (!last) return false;
    editor = *last;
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
  EXPECT_EQ(ViewableTopWindows(display).size(), 2u) << "a box came up: " << Describe(ViewableTopWindows(display));
}

INSTANTIATE_TEST_SUITE_P(Desktops, TypingUnderX, ::testing::Values(Manager::Bare, Manager::Openbox), ManagerName);

}  // namespace
