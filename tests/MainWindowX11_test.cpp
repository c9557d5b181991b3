// brantwell started as a user starts it on an X desktop: the sdl display on an Xvfb of the
// test's own, with a program folder, home and runtime folder of its own. It shows one window,
// titled with the program's full name, at the design size on a screen that holds it and at
// the smallest size on the smallest screen, and the desktop's close request (WM_DELETE_WINDOW,
// as a window manager sends it) ends the program with exit code 0. Clips a file manager drops
// on the library (xdnd-drop) are imported with their thumbnails, kept in the source list when
// the program ends, and shown again at the next start. A clip dragged from the library to the
// storyboard with the X server's pointer lands there. In the clip editor, keys reach the trim
// edits after a press on the editor's skin buttons. An X server that goes away under the
// program leaves the source list written and a line on standard error. A project named on the
// command line opens unchanged and saves through the File menu, clicked through XTEST.
//
// Each runs twice: on a bare X server and under a window manager (openbox), as every user's
// desktop has one. Under one, the main window keeps the frame the program draws (the manager
// adds none, whether it came before the program or after), minimises with its own button and
// comes back when the task bar activates it; a main window destroyed from outside ends the
// program as a lost server does.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engines/QM_ProjectDoc/ProjectDocApi.h"
#include "engines/media/testing/MediaFixtures.h"
#include "platform/testing/ChildProcesses.h"
#include "platform/testing/Pictures.h"
#include "platform/testing/Processes.h"
#include "platform/testing/Watchdog.h"
#include "platform/testing/XServerInput.h"
#include "program/app/tests/ScratchProgramTest.h"

// Xlib last: its macros (None, Status, Bool ...) must not meet any other header.
#include "ProgramUnderX.h"

#include "platform/testing/XConnection.h"

namespace {

using namespace program_under_x;

// Where the menu bar's File item is in the main window, and its Save item in the menu that
// opens (main-window-x11-file-menu.png shows them).
constexpr int kFileMenuX = 31, kFileMenuY = 51, kSaveItemX = 64, kSaveItemY = 112;

// The value of `key` in the INI text, or empty.
std::string IniValue(const std::string& text, const std::string& key) {
  const std::string marker = "\n" + key + "=";
  const size_t at = text.find(marker);
  if (at == std::string::npos) return {};
  const size_t begin = at + marker.size();
  return text.substr(begin, text.find_first_of("\r\n", begin) - begin);
}

// Makes a clip from FFmpeg's test source `source` (MPEG-4 in MP4); true when it was made.
bool MakeClip(const fs::path& file, const std::string& source) {
  return engines::media::testing::RunProgram({"ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-f", "lavfi", "-i",
                                              source, "-c:v", "mpeg4", "-q:v", "3", file.string()}) == 0;
}

class MainWindowUnderX : public ::testing::TestWithParam<Manager> {
 protected:
  void SetUp() override {
    if (const std::string missing = Missing(GetParam()); !missing.empty())
      GTEST_SKIP() << missing << ": the check under X is skipped";
  }
};

INSTANTIATE_TEST_SUITE_P(Desktops, MainWindowUnderX, EveryDesktop(), ManagerName);

// The main window as a window manager reads it: a normal window in the task bar, its frame its
// own (no decorations asked for); a manager that framed it adds nothing around it.
void ExpectAPlainMainWindow(::Display* display, ::Window main) {
  EXPECT_TRUE(Holds(AtomNames(display, main, "_NET_WM_WINDOW_TYPE"), "_NET_WM_WINDOW_TYPE_NORMAL"));
  EXPECT_FALSE(Holds(AtomNames(display, main, "_NET_WM_STATE"), "_NET_WM_STATE_SKIP_TASKBAR"))
      << "the main window is left out of the task bar";
  EXPECT_EQ(TransientFor(display, main), 0u);
  // flags, functions, decorations, input mode, status: the decorations given, and none.
  const std::vector<long> motif = PropertyItems(display, main, "_MOTIF_WM_HINTS");
  EXPECT_TRUE(motif.size() >= 3 && (motif[0] & 2) && motif[2] == 0) << "the main window asks for decorations";
  if (ManagerCheckWindow(display)) {
    EXPECT_EQ(PropertyItems(display, main, "_NET_FRAME_EXTENTS"), std::vector<long>({0, 0, 0, 0}))
        << "the window manager framed the main window";
    // Its frame is the window's own size: no title bar or border of the manager's around it.
    for (const TopWindow& w : ViewableTopWindows(display))
      if (w.id == main) {
        XWindowAttributes frame{};
        ASSERT_TRUE(XGetWindowAttributes(display, w.frame, &frame));
        EXPECT_EQ(frame.width, w.width);
        EXPECT_EQ(frame.height, w.height);
        EXPECT_EQ(frame.x, w.x);
        EXPECT_EQ(frame.y, w.y);
      }
  }
}

TEST_P(MainWindowUnderX, OneWindowOfTheFittedSizeThatClosesOnTheDesktopsRequest) {
  struct Case {
    int width, height;
  };
  for (const Case& c : {Case{1280, 800}, Case{1024, 700}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    platform::testing::Watchdog watchdog(std::chrono::seconds(240));
    ShownProgram desktop("main-window-x11", GetParam(), c.width, c.height);
    ASSERT_TRUE(desktop.BringUp());
    ASSERT_TRUE(desktop.Show());
    // Centred on a screen of its size: it fills it, or the work area a window manager's task bar
    // leaves; a work area below its smallest size (fluxbox's task bar on the small screen) is
    // the manager's to place it in. The window shows at its size before a manager that maps it
    // elsewhere first has given it its place: the test waits for the place.
    const std::optional<Area> work = PublishedWorkArea(desktop.display());
    const bool placedByUs = !work || work->Height() >= desktop.Main().height;
    std::optional<TopWindow> shown;
    EXPECT_TRUE(WaitUntil(
        [&] {
          shown = WindowTitled(desktop.display(), kFullName);
          return shown && shown->x == 0 && (!placedByUs || shown->y == (work ? work->top : 0));
        },
        60s))
        << "the main window is not where it belongs: " << Describe(ViewableTopWindows(desktop.display()));
    ExpectAPlainMainWindow(desktop.display(), desktop.Main().id);
    const std::optional<int> exitCode = desktop.Close();
    EXPECT_TRUE(exitCode.has_value()) << "still running 120 s after the close request; windows: "
                                      << Describe(ViewableTopWindows(desktop.display()));
    if (exitCode) {
      EXPECT_EQ(*exitCode, 0);
    }
  }
}

// A file manager's drop on the library, the close, and the next start.
TEST_P(MainWindowUnderX, ClipsDroppedOnTheLibraryAreKeptForTheNextStart) {
  const std::string tool = std::string(BRANTWELL_TEST_BIN_DIR) + "/xdnd-drop";
  ASSERT_EQ(access(tool.c_str(), X_OK), 0) << tool << " is not built";
  platform::testing::Watchdog watchdog(std::chrono::seconds(400));
  ShownProgram desktop("main-window-x11-drop", GetParam());
  const ScratchInstall& install = desktop.install;
  const fs::path media = install.root.path / "media";
  fs::create_directories(media);
  const fs::path clips[] = {media / "trip.mp4", media / "Ferien \xC3\xA4\xC3\xB6\xC3\xBC 1.mp4"};
  const char* pictures[] = {"testsrc2=size=320x240:rate=25:duration=3", "smptebars=size=320x240:rate=25:duration=3"};
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(MakeClip(clips[i], pictures[i])) << "ffmpeg could not make " << clips[i];

  ASSERT_TRUE(desktop.BringUp());
  const fs::path list = install.home / "Documents" / "Brantwell" / "QuorrinSource.ini";
  const std::string suffix = "" + ManagerSuffix(GetParam());

  // Runs the program until the main window shows, does `act`, then closes it as the desktop
  // does; false when any of that fails.
  auto session = [&](const std::string& name, const std::function<void()>& act) {
    SCOPED_TRACE(name);
    const ::testing::AssertionResult shown = desktop.Show();
    EXPECT_TRUE(shown);
    if (shown) {
      act();
      desktop.Save(name + suffix);
      EXPECT_EQ(desktop.Close(), std::optional<int>(0)) << "no exit with code 0 within 120 s of the close request";
    }
    desktop.EndProgram();
  };

  session("main-window-x11-drop", [&] {
    // The library's empty state, left in the page area below the header band.
    EXPECT_EQ(platform::testing::RunProgram({tool, "--display", desktop.DisplayName(), "--x", "200", "--y", "330",
                                             "--timeout", "30", clips[0].string(), clips[1].string()}),
              0)
        << "the drop was not taken";
    // Both thumbnails made, then a moment for the view to draw them.
    WaitForThumbnails(install, 2, 60s);
    std::this_thread::sleep_for(1500ms);
  });
  // Both paths, in either order, each with a thumbnail that exists.
  auto expectBoth = [&](const std::string& text) {
    EXPECT_EQ(IniValue(text, "Count"), "2") << text;
    std::vector<std::string> files;
    for (int i = 0; i < 2; ++i) {
      files.push_back(IniValue(text, "FileName" + std::to_string(i)));
      const std::string thumbnail = IniValue(text, "ThumbnailName" + std::to_string(i));
      EXPECT_TRUE(!thumbnail.empty() && fs::exists(thumbnail)) << "thumbnail '" << thumbnail << "'";
    }
    std::sort(files.begin(), files.end());
    std::vector<std::string> expected = {clips[0].string(), clips[1].string()};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(files, expected);
  };
  expectBoth(ReadText(list));

  // The next start restores both, and its close writes them again: a library that came back
  // empty would leave an empty list.
  session("main-window-x11-restart", [] { std::this_thread::sleep_for(1500ms); });
  expectBoth(ReadText(list));
}

// A drop lands where the file manager lets the files go, wherever the pointer was before: the
// user's last click was on the storyboard (closing a list over it), then files come down on the
// library, one of them no video. The library takes the videos, lists the broken file, and the
// title is left alone: the desktop's close ends the program without asking to save it.
TEST_P(MainWindowUnderX, ADropOnTheLibraryWithARefusedFileLeavesTheTitleAlone) {
  const std::string tool = std::string(BRANTWELL_TEST_BIN_DIR) + "/xdnd-drop";
  ASSERT_EQ(access(tool.c_str(), X_OK), 0) << tool << " is not built";
  platform::testing::Watchdog watchdog(std::chrono::seconds(300));
  ShownProgram desktop("main-window-x11-refused-drop", GetParam());
  const ScratchInstall& install = desktop.install;
  const fs::path media = install.root.path / "media";
  fs::create_directories(media);
  const fs::path clips[] = {media / "trip.mp4", media / "bars.mp4"};
  const char* pictures[] = {"testsrc2=size=320x240:rate=25:duration=2", "smptebars=size=320x240:rate=25:duration=2"};
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(MakeClip(clips[i], pictures[i]));
  const fs::path broken = media / "broken.mp4";
  std::ofstream(broken) << "this is no video";

  ASSERT_TRUE(desktop.BringUp());
  ::Display* display = desktop.display();
  platform::testing::XServerInput& input = desktop.Hand();
  if (!input.Usable()) GTEST_SKIP() << "the XTEST extension or libXtst is missing: the drop under X is skipped";
  const ::testing::AssertionResult shown = desktop.Show();
  EXPECT_TRUE(shown);
  if (shown) {
    const std::string suffix = "" + ManagerSuffix(GetParam());
    // The pointer moved by the hand to the storyboard, then the files let go on the library.
    input.MoveTo(700, 650);
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(platform::testing::RunProgram({tool, "--display", desktop.DisplayName(), "--x", "200", "--y", "330",
                                             "--timeout", "30", clips[0].string(), broken.string(), clips[1].string()}),
              0)
        << "the drop was not taken";
    // Once both videos are in (their thumbnails made and the wait overlay gone), the list of
    // what failed shows over the main window; Enter closes it.
    const fs::path thumbnails = install.home / "Documents" / "Brantwell" / "Thumbnail";
    bool listed = false;
    for (const auto deadline = Clock::now() + 90s; !listed && Clock::now() < deadline;) {
      std::this_thread::sleep_for(200ms);
      std::error_code error;
      int made = 0;
      for (auto it = fs::directory_iterator(thumbnails, error); !error && it != fs::directory_iterator(); ++it) ++made;
      if (made < 2) continue;
      std::this_thread::sleep_for(1s);
      listed = desktop.Windows().size() == 2;
    }
    EXPECT_TRUE(listed) << "no list of the refused file: " << Describe(ViewableTopWindows(display));
    desktop.Save("main-window-x11-refused-drop" + suffix);
    input.Tap("Return");
    for (const auto deadline = Clock::now() + 20s; desktop.Windows().size() > 1 && Clock::now() < deadline;)
      std::this_thread::sleep_for(100ms);
    std::this_thread::sleep_for(500ms);
    // A title with clips would make the close ask whether to save it.
    const std::optional<int> exitCode = desktop.Close();
    EXPECT_EQ(exitCode, std::optional<int>(0)) << "the close asked something: " << Describe(ViewableTopWindows(display));
    if (!exitCode) desktop.Save("main-window-x11-refused-drop-left" + suffix);
    const std::string list = ReadText(install.home / "Documents" / "Brantwell" / "QuorrinSource.ini");
    EXPECT_EQ(IniValue(list, "Count"), "2") << list;
  }
}

// A project saved by another installation of the program (job-demo makes its own), named on
// the command line: the program opens it at start, and the desktop's close ends the program
// without a question, nothing having changed. Its File menu's Save (clicked through X) then
// writes the same project again, and the next close asks nothing either.
TEST_P(MainWindowUnderX, AProjectOpenedAtStartClosesWithoutAQuestionAndSavesThroughTheFileMenu) {
  platform::testing::Watchdog watchdog(std::chrono::seconds(400));
  ShownProgram desktop("main-window-x11-project", GetParam());
  const ScratchInstall& install = desktop.install;
  const fs::path clip = install.root.path / "Urlaub \xC3\xA4.mp4", project = install.root.path / "Urlaub.kzm",
                 foreign = install.root.path / "as saved elsewhere.kzm";
  ASSERT_TRUE(MakeClip(clip, "testsrc2=size=320x240:rate=25:duration=4"));
  ASSERT_TRUE(desktop.BringUp());
  {
    // job-demo runs the main window on its headless display, in a scratch install of its own.
    const pid_t demo = Start(std::string(BRANTWELL_BIN_DIR) + "/job-demo", desktop.Environment(), nullptr,
                             {"--title", clip.string(), "--save-project", project.string()});
    ASSERT_GT(demo, 0);
    ASSERT_EQ(WaitFor(demo, 120s), std::optional<int>(0)) << "job-demo did not save the project";
  }
  fs::copy_file(project, foreign);
  ::Display* display = desktop.display();
  platform::testing::XServerInput& input = desktop.Hand();
  if (!input.Usable()) GTEST_SKIP() << "the XTEST extension or libXtst is missing: the save under X is skipped";
  const std::string suffix = "" + ManagerSuffix(GetParam());

  // Starts the program with the project, waits until it shows with the project open (its name
  // in the title), does `act`, then closes it as the desktop does: it must end with code 0 at
  // once, no question asked.
  auto session = [&](const std::string& name, const std::function<void(const TopWindow&)>& act) {
    SCOPED_TRACE(name);
    const ::testing::AssertionResult opened = desktop.ShowTitled(project.string(), {project.string()});
    EXPECT_TRUE(opened);
    if (opened) {
      act(desktop.Main());
      const std::optional<int> exitCode = desktop.Close();
      if (!exitCode) desktop.Save(name + suffix + "-not-closed");
      EXPECT_EQ(exitCode, std::optional<int>(0)) << "no exit with code 0 within 120 s of the close request; windows: "
                                                 << Describe(ViewableTopWindows(display));
    }
    desktop.EndProgram();
  };

  session("main-window-x11-project-open", [](const TopWindow&) {});
  EXPECT_EQ(ReadText(project), ReadText(foreign)) << "the close wrote the project";

  session("main-window-x11-project-save", [&](const TopWindow& window) {
    struct stat before {};
    stat(project.c_str(), &before);
    input.Click(window.x + kFileMenuX, window.y + kFileMenuY);
    std::this_thread::sleep_for(1s);
    desktop.Save("main-window-x11-file-menu" + suffix);
    input.Click(window.x + kSaveItemX, window.y + kSaveItemY);
    // The save replaces the file (a new one renamed over it).
    bool replaced = false;
    for (const auto deadline = Clock::now() + 30s; Clock::now() < deadline && !replaced;) {
      struct stat now {};
      replaced = stat(project.c_str(), &now) == 0 && now.st_ino != before.st_ino;
      if (!replaced) std::this_thread::sleep_for(100ms);
    }
    EXPECT_TRUE(replaced) << "the File menu's Save did not write the project";
  });
  // Read from this installation, what it saved is the project it opened (the menu's template
  // pictures now in this program folder, the temporary folder this computer's).
  {
    app_test::ScopedEnv programFolder("BRANTWELL_PROGRAM_DIR", install.program.string());
    EXPECT_EQ(PDCompareXmlDocs(fs::path(foreign).u16string().c_str(), fs::path(project).u16string().c_str()), 0);
  }
  EXPECT_NE(ReadText(project).find(install.program.string() + "/templates/"), std::string::npos);
}

// A drag with the pointer from the library to the storyboard, its moves made as a remote desktop
// or an accessibility tool makes them (warps: no device motion): the clip lands on the
// storyboard, so the close asks whether to save the titles.
TEST_P(MainWindowUnderX, AClipDraggedFromTheLibraryLandsOnTheStoryboard) {
  const std::string tool = std::string(BRANTWELL_TEST_BIN_DIR) + "/xdnd-drop";
  ASSERT_EQ(access(tool.c_str(), X_OK), 0) << tool << " is not built";
  platform::testing::Watchdog watchdog(std::chrono::seconds(240));
  ShownProgram desktop("main-window-x11-drag", GetParam());
  const ScratchInstall& install = desktop.install;
  const fs::path clip = install.root.path / "dragged.mp4";
  ASSERT_TRUE(MakeClip(clip, "testsrc2=size=320x240:rate=25:duration=4"));
  ASSERT_TRUE(desktop.BringUp());
  platform::testing::XServerInput& hand = desktop.Hand();
  if (!hand.Usable()) GTEST_SKIP() << "the XTEST extension or libXtst is missing: the drag under X is skipped";
  ::Display* display = desktop.display();
  const ::testing::AssertionResult shown = desktop.Show();
  EXPECT_TRUE(shown);
  if (shown) {
    const ::Window main = desktop.Main().id;
    std::vector<TopWindow> windows;
    ASSERT_EQ(platform::testing::RunProgram({tool, "--display", desktop.DisplayName(), "--x", "200", "--y", "330",
                                             "--timeout", "30", clip.string()}),
              0)
        << "the drop was not taken";
    WaitForThumbnails(install, 1, 60s);
    std::this_thread::sleep_for(1s);
    // From the library's first item (its thumbnail below the view's top left) to the middle of
    // the storyboard.
    const int fromX = 70, fromY = 175, toX = 640, toY = 630;
    hand.MoveTo(fromX, fromY);
    std::this_thread::sleep_for(200ms);
    hand.Button(1, true);
    for (int step = 1; step <= 30; ++step) {
      std::this_thread::sleep_for(20ms);
      hand.WarpTo(fromX + (toX - fromX) * step / 30, fromY + (toY - fromY) * step / 30);
    }
    std::this_thread::sleep_for(300ms);
    hand.Button(1, false);
    std::this_thread::sleep_for(2s);
    desktop.Save("main-window-x11-drag" + ManagerSuffix(GetParam()));
    // With a title on the storyboard the close asks first: a second window shows.
    SendDeleteWindow(display, main);
    bool asked = false;
    for (const auto deadline = Clock::now() + 20s; Clock::now() < deadline && !asked && !WaitFor(desktop.Program(), 200ms);) {
      windows = desktop.Windows();
      asked = std::any_of(windows.begin(), windows.end(), [&](const TopWindow& w) { return w.id != main; });
    }
    EXPECT_TRUE(asked) << "the close asked nothing: the storyboard holds no title; windows: " << Describe(windows);
  }
}

// The clip editor's skin buttons (the flip here) take no keyboard from the window: after a press
// on one, its hint shown and gone, a start typed into the trim start edit shows there.
TEST_P(MainWindowUnderX, KeysReachTheClipEditorAfterItsSkinButtons) {
  const std::string tool = std::string(BRANTWELL_TEST_BIN_DIR) + "/xdnd-drop";
  ASSERT_EQ(access(tool.c_str(), X_OK), 0) << tool << " is not built";
  platform::testing::Watchdog watchdog(std::chrono::seconds(240));
  ShownProgram desktop("main-window-x11-editor", GetParam());
  const ScratchInstall& install = desktop.install;
  const fs::path clip = install.root.path / "edited.mp4";
  ASSERT_TRUE(MakeClip(clip, "testsrc2=size=320x240:rate=25:duration=8"));
  ASSERT_TRUE(desktop.BringUp());
  platform::testing::XServerInput& hand = desktop.Hand();
  if (!hand.Usable()) GTEST_SKIP() << "the XTEST extension or libXtst is missing: the check under X is skipped";
  ::Display* display = desktop.display();
  ASSERT_TRUE(desktop.Show());
  // The library's item to the title ("Add to Title"), the storyboard's clip selected, then the
  // edit command (the pencil over the storyboard's right end). Each click waits for what the one
  // before brings: the dropped clip listed in the library (once the program has read it, which
  // may come after its thumbnail), then on the storyboard.
  const Area item{30, 135, 110, 230}, storyboard{240, 540, 1250, 720};
  const platform::testing::Image emptyLibrary = Shot(display, item), emptyStoryboard = Shot(display, storyboard);
  ASSERT_TRUE(DropOnLibrary(desktop, Point{200, 330}, clip));
  ASSERT_TRUE(WaitUntil(
      [&] {
        const platform::testing::Image listed = Shot(display, item);
        return Differing(listed, emptyLibrary) > 64 && ShowsSomething(listed);
      },
      60s))
      << "the dropped clip is not listed";
  WaitForStill(display, item);
  // Each click is seen by the program before the next (a window manager may hold it meanwhile).
  const auto click = [&](int x, int y) {
    hand.Click(x, y);
    WaitForPointerFree(display);
  };
  click(70, 175);
  click(74, 404);
  ASSERT_TRUE(WaitForChange(display, storyboard, emptyStoryboard)) << "the clip did not go to the storyboard";
  click(300, 620);
  click(1140, 492);
  const std::optional<TopWindow> placed = PlacedWindowTitled(display, "Edit Clip", 60s);
  ASSERT_TRUE(placed) << "the clip editor did not open; windows: " << Describe(ViewableTopWindows(display));
  const TopWindow editor = *placed;
  auto at = [&](int x, int y) { return std::pair<int, int>{editor.x + x, editor.y + y}; };
  const auto [trimX, trimY] = at(112, 434);    // the Trim page's tab
  const auto [flipX, flipY] = at(236, 397);    // the horizontal flip, a skin button
  const auto [startX, startY] = at(140, 467);  // the trim start edit
  const auto [cropX, cropY] = at(31, 434);     // the Crop page's tab
  // The editor's pages, and the start edit's text as it shows (inside its frame, which a pointer
  // over it colours).
  const Area pages{editor.x + 16, editor.y + 449, editor.x + 708, editor.y + 573};
  const Area start{editor.x + 99, editor.y + 459, editor.x + 180, editor.y + 475};
  // A click on a page's tab, waited for by the page it shows (the page before it differs).
  const auto showPage = [&](int x, int y) {
    // The editor's first page may not be drawn yet: it is the page once it is still.
    WaitForStill(display, pages);
    const platform::testing::Image before = Shot(display, pages);
    click(x, y);
    return WaitForChange(display, pages, before);
  };
  ASSERT_TRUE(showPage(trimX, trimY)) << "the trim page did not show";
  // A press on the flip; the pointer rests on it until its hint shows, then leaves it until the
  // hint has gone.
  const auto hintShows = [&] {
    const std::vector<TopWindow> windows = desktop.Windows();
    return std::any_of(windows.begin(), windows.end(), [](const TopWindow& w) { return w.overrideRedirect; });
  };
  EXPECT_TRUE(WaitUntil([&] { return !hintShows(); }, 30s))
      << "a hint shows before the flip's: " << Describe(ViewableTopWindows(display));
  click(flipX, flipY);
  EXPECT_TRUE(WaitUntil(hintShows, 30s)) << "the flip's hint did not show";
  hand.MoveTo(editor.x + 700, editor.y + 300);
  EXPECT_TRUE(WaitUntil([&] { return !hintShows(); }, 30s)) << "the flip's hint did not go";
  WaitForStill(display, pages);
  // The edit as it shows without the focus, before and after the keys.
  const platform::testing::Image before = Shot(display, start);
  EXPECT_NE(hand.FocusWindow(), 0ul) << "the X server's keyboard focus went to no window";
  click(startX, startY);
  // A window manager holds a click until it has seen it and lets keys through meanwhile (keys
  // typed at once reach the program before the click): the hand types once the edit shows it
  // has the click (the whole time selected). A still screen proves nothing on a busy machine,
  // where the manager may pass the click on after a second or more.
  EXPECT_TRUE(WaitForChange(display, start, before)) << "the click did not reach the edit";
  for (const char* key : {"End", "BackSpace", "BackSpace", "0", "2"}) hand.Tap(key);
  // Another page and back: the focus goes to the pages' tabs, and the start is taken.
  EXPECT_TRUE(showPage(cropX, cropY)) << "the crop page did not show";
  EXPECT_TRUE(showPage(trimX, trimY)) << "the trim page did not show again";
  desktop.Save("main-window-x11-editor" + ManagerSuffix(GetParam()));
  EXPECT_GT(Differing(Shot(display, start), before), 0) << "the start typed did not reach the edit";
}

// The X server ends under the program (killed, its session gone): the program writes its source
// list as a normal end would, says what happened on standard error, and ends.
TEST_P(MainWindowUnderX, LosingTheXServerKeepsTheSourceListAndEndsWithAMessage) {
  const std::string tool = std::string(BRANTWELL_TEST_BIN_DIR) + "/xdnd-drop";
  ASSERT_EQ(access(tool.c_str(), X_OK), 0) << tool << " is not built";
  platform::testing::Watchdog watchdog(std::chrono::seconds(240));
  ShownProgram desktop("main-window-x11-lost", GetParam());
  const ScratchInstall& install = desktop.install;
  const fs::path clip = install.root.path / "lost server.mp4";
  ASSERT_TRUE(MakeClip(clip, "testsrc2=size=320x240:rate=25:duration=3"));
  ASSERT_TRUE(desktop.BringUp());
  const std::string displayName = desktop.DisplayName();
  const fs::path errors = install.root.path / "stderr.txt";
  const ::testing::AssertionResult shown = desktop.Show({}, &errors);
  const pid_t program = desktop.Program();
  ASSERT_GT(program, 0);
  EXPECT_TRUE(shown);
  if (shown) {
    EXPECT_EQ(platform::testing::RunProgram({tool, "--display", displayName, "--x", "200", "--y", "330", "--timeout",
                                             "30", clip.string()}),
              0)
        << "the drop was not taken";
    WaitForThumbnails(install, 1, 60s);
  }
  desktop.LoseServer();  // the test's connection and the window manager go, and the X server is killed
  const std::optional<int> exitCode = WaitFor(program, 30s);
  EXPECT_EQ(exitCode, std::optional<int>(1)) << "no end with status 1 within 30 s of losing the server";
  desktop.EndProgram();
  const std::string said = ReadText(errors);
  EXPECT_NE(said.find("brantwell: lost the connection to the X display " + displayName), std::string::npos) << said;
  if (shown) {
    const std::string list = ReadText(install.home / "Documents" / "Brantwell" / "QuorrinSource.ini");
    EXPECT_EQ(IniValue(list, "FileName0"), clip.string()) << list;
  }
}

// The main window destroyed from outside the program, as a crashed or restarted session or the
// user's xkill leaves it: its window destroyed by another client, or its connection cut by the
// server. The program keeps the clips dropped on it in its source list and ends with status 1,
// as when it loses the server.
TEST_P(MainWindowUnderX, AMainWindowDestroyedFromOutsideEndsTheProgramWithStatusOne) {
  const std::string tool = std::string(BRANTWELL_TEST_BIN_DIR) + "/xdnd-drop";
  ASSERT_EQ(access(tool.c_str(), X_OK), 0) << tool << " is not built";
  struct Case {
    const char* name;
    std::function<void(::Display*, ::Window)> destroy;
  };
  const Case cases[] = {
      {"destroyed", [](::Display* display, ::Window window) { XDestroyWindow(display, window); }},
      {"killed", [](::Display* display, ::Window window) { XKillClient(display, window); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::testing::Watchdog watchdog(std::chrono::seconds(240));
    ShownProgram desktop(std::string("main-window-x11-") + c.name, GetParam());
    const fs::path clip = desktop.install.root.path / "kept.mp4";
    ASSERT_TRUE(MakeClip(clip, "testsrc2=size=320x240:rate=25:duration=2"));
    ASSERT_TRUE(desktop.BringUp());
    ASSERT_TRUE(desktop.Show());
    ASSERT_EQ(platform::testing::RunProgram({tool, "--display", desktop.DisplayName(), "--x", "200", "--y", "330",
                                             "--timeout", "30", clip.string()}),
              0)
        << "the drop was not taken";
    WaitForThumbnails(desktop.install, 1, 60s);
    c.destroy(desktop.display(), desktop.Main().id);
    XSync(desktop.display(), False);
    // However busy the machine, the program ends: it must not spin on its way out.
    const std::optional<int> exitCode = WaitFor(desktop.Program(), 60s);
    EXPECT_EQ(exitCode, std::optional<int>(1)) << "no end with status 1 after the main window was " << c.name;
    const std::string list = ReadText(desktop.install.Documents() / "Brantwell" / "QuorrinSource.ini");
    EXPECT_EQ(IniValue(list, "FileName0"), clip.string()) << list;
  }
}

// Where the main window's caption buttons are at 1280 x 800 (main-window-x11-openbox-*.png
// show them).
constexpr int kMinimiseX = 1199, kMinimiseY = 12, kCloseX = 1263, kCloseY = 12;

// Under a window manager (openbox) started before the program, or after it shows (a desktop
// session that restarts its manager): the main window keeps the frame the program draws, with
// no title bar of the manager's around or over it; its own minimise button hands it to the
// manager, the task bar's activation brings it back, and its own close button ends the program.
// The window comes back as the same X window, as it was, and a second start of the program
// (which then ends) brings it back too. (The later case's longer folder names put the program's
// runtime folder past what a socket's address holds.)
class MainWindowUnderAWindowManager : public ::testing::TestWithParam<bool> {};

TEST_P(MainWindowUnderAWindowManager, KeepsItsOwnFrameAndItsButtonsWork) {
  if (const std::string missing = Missing(Manager::Openbox); !missing.empty())
    GTEST_SKIP() << missing << ": the check under a window manager is skipped";
  const bool later = GetParam();
  const std::string name = later ? "main-window-x11-openbox-later" : "main-window-x11-openbox";
  platform::testing::Watchdog watchdog(std::chrono::seconds(240));
  ShownProgram desktop(name, Manager::Openbox);
  ASSERT_TRUE(desktop.BringUp(later));
  ::Display* display = desktop.display();
  platform::testing::XServerInput& hand = desktop.Hand();
  if (!hand.Usable()) GTEST_SKIP() << "the XTEST extension or libXtst is missing: the check under X is skipped";
  ASSERT_TRUE(desktop.Show());
  WaitForStillScreen(display);
  desktop.Save(name + "-1-shown");
  if (later) {
    ASSERT_TRUE(desktop.StartManager());
    WaitForStillScreen(display);
    desktop.Save(name + "-2-managed");
  }
  TopWindow main = desktop.Main();
  EXPECT_EQ(main.x, 0);
  EXPECT_EQ(main.y, 0);
  EXPECT_NE(main.frame, main.id) << "openbox did not take the main window in";
  ExpectAPlainMainWindow(display, main.id);
  // The caption as the program draws it while active, the pointer away from its buttons: it
  // comes back so. (A manager that came later leaves the window as it found it, inactive.)
  auto caption = [&] { return ScreenImage(display, 0, 0, 1280, 40); };
  ActivateAsATaskBarDoes(display, main.id);
  hand.MoveTo(main.x + 640, main.y + 300);
  WaitForStillScreen(display);
  const platform::testing::Image shownCaption = caption();

  // Minimised with the program's own button: the manager has it (WM_STATE iconic), off the screen.
  auto minimise = [&](const std::string& picture) {
    hand.Click(main.x + kMinimiseX, main.y + kMinimiseY);
    bool minimised = false;
    for (const auto deadline = Clock::now() + 30s; !minimised && Clock::now() < deadline;
         std::this_thread::sleep_for(100ms))
      minimised = ManagedState(display, main.id) == IconicState && ProgramWindows(display, main).empty();
    desktop.Save(name + picture);
    // The hand goes on to the task bar: the pointer is off the button as the window comes back.
    hand.MoveTo(main.x + 640, main.y + 300);
    EXPECT_TRUE(minimised) << "the minimise button left the window with the manager's state "
                           << ManagedState(display, main.id) << "; windows: " << Describe(ViewableTopWindows(display));
  };
  // Back: shown where it was, as it was, in front and active.
  auto expectRestored = [&](const std::string& how, const std::string& picture) {
    bool restored = false;
    for (const auto deadline = Clock::now() + 30s; !restored && Clock::now() < deadline;
         std::this_thread::sleep_for(100ms)) {
      const std::vector<TopWindow> windows = ProgramWindows(display, main);
      restored = windows.size() == 1 && windows[0].title == kFullName &&
                 ManagedState(display, windows[0].id) == NormalState && windows[0].x == main.x &&
                 windows[0].y == main.y && windows[0].width == main.width && windows[0].height == main.height;
    }
    WaitForStillScreen(display);
    const std::vector<TopWindow> windows = ProgramWindows(display, main);
    // The same X window comes back: a task bar keeps its entry, the manager its state.
    if (windows.size() == 1 && windows[0].title == kFullName) {
      EXPECT_EQ(windows[0].id, main.id) << how << " brought the window back as another X window";
      main = windows[0];
    }
    desktop.Save(name + picture);
    EXPECT_TRUE(restored) << how << " did not bring the window back; windows: " << Describe(ViewableTopWindows(display));
    EXPECT_EQ(Differing(caption(), shownCaption), 0) << "the window came back drawn otherwise";
    const std::vector<long> active = PropertyItems(display, DefaultRootWindow(display), "_NET_ACTIVE_WINDOW");
    EXPECT_EQ(active, std::vector<long>{static_cast<long>(main.id)}) << "the window manager activated another window";
  };

  minimise("-3-minimised");
  ActivateAsATaskBarDoes(display, main.id);
  expectRestored("the task bar's activation", "-4-restored");

  minimise("-5-minimised-again");
  const pid_t second = Start(desktop.Path(), desktop.Environment());
  ASSERT_GT(second, 0);
  EXPECT_EQ(WaitFor(second, 120s), std::optional<int>(0)) << "the second start did not end";
  expectRestored("a second start", "-6-second-start");

  // Its own close button ends the program, nothing to ask.
  hand.Click(main.x + kCloseX, main.y + kCloseY);
  EXPECT_EQ(WaitFor(desktop.Program(), 30s), std::optional<int>(0)) << "the close button did not end the program";
}

INSTANTIATE_TEST_SUITE_P(StartedBeforeOrAfterTheProgram, MainWindowUnderAWindowManager, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "StartedAfterTheProgram" : "StartedBeforeTheProgram");
                         });

}  // namespace
