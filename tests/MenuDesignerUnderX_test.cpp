// The menu designer as a user works it on an X desktop: brantwell on an X server of the test's
// own (the sdl display), on a bare server and under a window manager (openbox), a clip dropped
// on its library by a file manager (xdnd-drop) and everything else given as real X input
// (XTEST). On the menu page, keys typed after a click on the page's heading go nowhere; a
// double click on the heading edits it where it shows, what is typed then replaces it, Enter
// ends the edit (the text editor beside the page follows it, later keys go nowhere), and the
// project saved through the File menu holds the new heading. The screens are saved as
// build/tests-bin/menu-designer-x[-openbox]-*.png. Built on its own (it includes Xlib).

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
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

// Where things are on the main window at 1280 x 800 (menu-designer-x-*.png show them): the
// library, its first item and Add to Title, the menu page's tab, the File menu's Save As.
constexpr Point kLibraryDrop{200, 330}, kLibraryItem{70, 175}, kAddToTitle{74, 404}, kMenuTab{952, 51};
constexpr Point kFileMenu{31, 51}, kSaveAsItem{64, 136};
// The menu page's Add Picture button.
constexpr Point kAddPicture{1146, 138};
// The designer's page (640 x 480 for the 720 x 540 canvas) and, on it, the default template's
// heading "Main Menu" (72..648 x 28..84 of the canvas) and a place on its background.
constexpr Area kPage{338, 193, 978, 673};
constexpr Point kHeading{kPage.left + 360 * 640 / 720, kPage.top + 56 * 480 / 540};
constexpr Point kBackground{kPage.left + 30, kPage.top + 250};

// The text item editor's Content field beside the page, inside its frame.
constexpr Area kContent{28, 206, 274, 222};

// The part `area` of a picture of the whole screen.
pt::Image Crop(const pt::Image& screen, const Area& area) {
  pt::Image part;
  part.width = area.Width();
  part.height = area.Height();
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x) part.pixels.push_back(screen.At(x, y));
  return part;
}

// Whether the saved project holds `text`.
bool Holds(const std::string& project, const std::string& text) { return project.find(text) != std::string::npos; }

// The program on an X server of the test's own (bare or under a window manager), a clip
// dropped on its library and added to the title, its menu page shown.
class MenuDesignerUnderX : public ::testing::TestWithParam<Manager> {
 protected:
  void SetUp() override {
    if (const std::string missing = Missing(GetParam()); !missing.empty())
      GTEST_SKIP() << missing << ": the designer under X is skipped";
    m_desktop.emplace("menu-designer-x", GetParam(), kScreenWidth, kScreenHeight);
    m_name = "menu-designer-x" + ManagerSuffix(GetParam());
    const fs::path clip = m_desktop->install.root.path / "Strand.mp4";
    ASSERT_EQ(engines::media::testing::RunProgram({"ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-f", "lavfi",
                                                   "-i", "testsrc2=size=320x240:rate=25:duration=3", "-c:v", "mpeg4",
                                                   "-q:v", "3", clip.string()}),
              0);
    ASSERT_TRUE(m_desktop->BringUp());
    display = m_desktop->display();
    hand = &m_desktop->Hand();
    if (!hand->Usable()) GTEST_SKIP() << "the XTEST extension or libXtst is missing: the designer under X is skipped";
    ASSERT_TRUE(m_desktop->Show());
    main = m_desktop->Main();
    ASSERT_TRUE(DropOnLibrary(*m_desktop, kLibraryDrop, clip));
    WaitForStill(display, Whole());
    for (const Point p : {kLibraryItem, kAddToTitle, kMenuTab}) {
      hand->Click(p.x, p.y);
      WaitForStill(display, Whole());
    }
    Save("menu-page");
  }

  void TearDown() override { m_desktop.reset(); }

  // The main window's area: a manager's task bar beside it has a clock of its own.
  Area Whole() const {
    const TopWindow& main = m_desktop->Main();
    return Area{main.x, main.y, main.x + main.width, main.y + main.height};
  }
  void Save(const std::string& step) const {
    SaveScreen(display, fs::path(BRANTWELL_TEST_BIN_DIR) / (m_name + "-" + step + ".png"));
  }
  // The screen once it has stayed the same for a while.
  pt::Image Still() {
    WaitForStill(display, Whole(), 700ms, 20s);
    return Shot(display, Whole());
  }
  // Types lower-case letters, digits and spaces key by key.
  void Type(const std::string& text) {
    for (const char c : text) ASSERT_TRUE(hand->Tap(c == ' ' ? std::string("space") : std::string(1, c))) << c;
  }

  // Saves the project through the File menu's Save As under `name` and gives back what the
  // file holds; empty when nothing was written.
  std::string SaveProject(const std::string& name) {
    hand->Click(kFileMenu.x, kFileMenu.y);
    WaitForStill(display, Whole());
    hand->Click(kSaveAsItem.x, kSaveAsItem.y);
    std::optional<TopWindow> dialog;
    EXPECT_TRUE(WaitUntil(
        [&] {
          dialog = OtherWindow(display, main.id);
          return dialog && hand->FocusWindow() == dialog->id;
        },
        30s))
        << "no file dialog with the keyboard: " << Describe(ViewableTopWindows(display));
    WaitForStill(display, Whole());
    Type(name);
    Save("save-dialog");
    hand->Tap("Return");
    EXPECT_TRUE(WaitUntil([&] { return ProgramWindows(display, main).size() == 1; }, 30s))
        << Describe(ViewableTopWindows(display));
    fs::path saved;
    WaitUntil(
        [&] {
          for (const auto& entry : fs::recursive_directory_iterator(m_desktop->install.home))
            if (entry.path().filename() == name + ".kzm") saved = entry.path();
          return !saved.empty();
        },
        30s);
    return saved.empty() ? std::string() : ReadText(saved);
  }

  // The pictures' name: menu-designer-x or menu-designer-x-openbox.
  const std::string& Name() const { return m_name; }
  // The test's own folder.
  fs::path Root() const { return m_desktop->install.root.path; }
  // Waits until a window of the program other than the main window and `besides` shows with
  // the keyboard; nothing when none does.
  std::optional<TopWindow> WaitForOtherWindow(::Window besides = 0) {
    std::optional<TopWindow> shown;
    WaitUntil(
        [&] {
          for (const TopWindow& w : ProgramWindows(display, main))
            if (w.id != main.id && w.id != besides && !w.overrideRedirect && hand->FocusWindow() == w.id) shown = w;
          return shown.has_value();
        },
        30s);
    return shown;
  }

  ::Display* display = nullptr;
  pt::XServerInput* hand = nullptr;
  TopWindow main;

 private:
  std::optional<ShownProgram> m_desktop;
  std::string m_name;
};

TEST_P(MenuDesignerUnderX, ADoubleClickedHeadingTakesWhatIsTypedAndKeysWithNoFieldGoNowhere) {
  pt::Watchdog watchdog(std::chrono::seconds(400));
  // A click on the heading chooses it (the text editor shows beside the page); keys typed then
  // change nothing on the screen, nor the project.
  hand->Click(kHeading.x, kHeading.y);
  hand->MoveTo(kBackground.x, kPage.bottom + 40);
  const pt::Image chosen = Still();
  Save("heading-chosen");
  Type("lost keys");
  hand->Tap("BackSpace");
  const pt::Image typed = Still();
  Save("typed-with-no-field");
  EXPECT_EQ(Differing(chosen, typed), 0) << "keys typed with no field changed the screen (" << Name()
                                         << "-heading-chosen.png, -typed-with-no-field.png)";
  // A click on the background and keys after it: nothing either.
  hand->Click(kBackground.x, kBackground.y);
  hand->MoveTo(kBackground.x, kPage.bottom + 40);
  const pt::Image background = Still();
  Type("gone");
  EXPECT_EQ(Differing(background, Still()), 0) << "keys typed after a click on the page changed the screen";

  // A double click on the heading edits it: what is typed replaces it, Enter keeps it.
  hand->DoubleClick(kHeading.x, kHeading.y);
  Still();
  Save("heading-editing");
  Type("ski trip 2026");
  const pt::Image editing = Still();
  Save("heading-typed");
  EXPECT_GT(Differing(editing, background), 200) << "the typed heading does not show";
  hand->Tap("Return");
  const pt::Image kept = Still();
  Save("heading-kept");
  // The edit ended: the text editor beside the page names the new heading, and keys typed
  // now go nowhere.
  EXPECT_GT(Differing(Crop(kept, kContent), Crop(editing, kContent)), 20)
      << "the text editor does not show the heading typed (" << Name() << "-heading-kept.png)";
  Type("more");
  EXPECT_EQ(Differing(kept, Still()), 0) << "keys after Enter changed the screen: the edit did not end";

  const std::string project = SaveProject("menu");
  ASSERT_FALSE(project.empty()) << "Save Project As wrote no menu.kzm";
  EXPECT_TRUE(Holds(project, "ski trip 2026")) << "the heading typed in the designer is not in the project";
  for (const char* lost : {"lost keys", "lost key", "gone"})
    EXPECT_FALSE(Holds(project, lost)) << "keys typed with no field went into the project: " << lost;
}

// Add Picture with a damaged PNG: the file dialog takes the typed path, a box says that the
// picture cannot be the background (menu-designer-x[-openbox]-picture-refused.png shows it),
// Enter closes it, and the page keeps its background.
TEST_P(MenuDesignerUnderX, AnAddedPictureThatDoesNotLoadIsRefusedWithABox) {
  pt::Watchdog watchdog(std::chrono::seconds(300));
  const fs::path damaged = Root() / "Damaged.png";
  {
    // A PNG's signature and the start of its header, then nothing.
    const unsigned char head[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0, 1};
    std::ofstream(damaged, std::ios::binary).write(reinterpret_cast<const char*>(head), sizeof head);
  }
  hand->MoveTo(kBackground.x, kPage.bottom + 40);
  const pt::Image before = Still();
  hand->Click(kAddPicture.x, kAddPicture.y);
  const std::optional<TopWindow> dialog = WaitForOtherWindow();
  ASSERT_TRUE(dialog) << "no file dialog with the keyboard: " << Describe(ViewableTopWindows(display));
  WaitForStill(display, Whole());
  ASSERT_TRUE(hand->Type(damaged.string()));
  hand->Tap("Return");
  const std::optional<TopWindow> box = WaitForOtherWindow(dialog->id);
  ASSERT_TRUE(box) << "no box named the picture: " << Describe(ViewableTopWindows(display));
  Still();
  Save("picture-refused");
  EXPECT_LT(box->width, kScreenWidth / 2) << "not a box: " << box->title;
  hand->Tap("Return");
  EXPECT_TRUE(WaitUntil([&] { return ProgramWindows(display, main).size() == 1; }, 30s))
      << Describe(ViewableTopWindows(display));
  hand->MoveTo(kBackground.x, kPage.bottom + 40);
  EXPECT_EQ(Differing(Crop(before, kPage), Crop(Still(), kPage)), 0)
      << "the page changed with a picture that does not load (" << Name() << "-picture-refused.png)";
}

INSTANTIATE_TEST_SUITE_P(Desktops, MenuDesignerUnderX, EveryDesktop(),
                         ManagerName);

}  // namespace
