// brantwell on the desktops users have, through a real X server (Xvfb) and real X input
// (XTEST): a window manager replaced under the program, a window minimised while a job ends,
// a panel at the bottom of the screen.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/Pictures.h"
#include "platform/testing/Watchdog.h"
#include "platform/testing/XServerInput.h"

// Xlib last: its macros (None, Status, Bool ...) must not meet any other header.
#include "ProgramUnderX.h"

#include "platform/testing/XConnection.h"

namespace {

using namespace program_under_x;

// Where things are on the main window at its design size, 1280 x 800: the edit and burn page
// tabs, and the burn page's disc label (its edit, and the text inside its frame).
constexpr Point kEditTab{697, 51}, kBurnTab{1208, 51}, kDiscLabel{272, 257};
constexpr Area kDiscLabelText{156, 250, 390, 265};
// The page area below the tabs.
constexpr Area kPageArea{14, 88, 1264, 728};

// On the burn page: the DVD folder output and the Start button; on the job window, its
// minimise button (desktop-job-*.png show them).
constexpr Point kDvdFolderChoice{500, 131}, kStart{1154, 707};
constexpr Point kJobMinimise{399, 11};

const fs::path kPictures(BRANTWELL_TEST_BIN_DIR);

// Makes a clip from FFmpeg's test source `source` (MPEG-4 in MP4); true when it was made.
bool MakeClip(const fs::path& file, const std::string& source) {
  return platform::testing::RunProgram({"ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-f", "lavfi", "-i", source,
                                        "-c:v", "mpeg4", "-q:v", "3", file.string()}) == 0;
}

// Shows the virtual desktop `number`, as a pager does (_NET_CURRENT_DESKTOP).
void ShowVirtualDesktop(::Display* display, long number) {
  SendClientMessage(display, DefaultRootWindow(display), "_NET_CURRENT_DESKTOP", number, true);
}

// A project of one title holding `clip`, saved as `project` by job-demo (the main window on its
// headless display, in the install of `desktop`).
::testing::AssertionResult SaveProjectOf(const ShownProgram& desktop, const fs::path& clip, const fs::path& project) {
  const pid_t demo = Start(std::string(BRANTWELL_BIN_DIR) + "/job-demo", desktop.Environment(), nullptr,
                           {"--title", clip.string(), "--no-menu", "--save-project", project.string()});
  if (demo <= 0) return ::testing::AssertionFailure() << "job-demo did not start";
  if (WaitFor(demo, 120s) != std::optional<int>(0)) return ::testing::AssertionFailure() << "job-demo did not save the project";
  return ::testing::AssertionSuccess();
}

// A part of the main window, on the screen.
Area On(const TopWindow& window, const Area& area) {
  return Area{window.x + area.left, window.y + area.top, window.x + area.right, window.y + area.bottom};
}

// Clicks at `at` of `window` and waits until `area` of it shows something else, then until it
// has settled; false when it did not change within 20 s.
bool ClickAndSee(::Display* display, platform::testing::XServerInput& hand, const TopWindow& window, Point at,
                 const Area& area) {
  const Area shown = On(window, area);
  WaitForStill(display, shown);
  const platform::testing::Image before = Shot(display, shown);
  hand.Click(window.x + at.x, window.y + at.y);
  const bool changed = WaitUntil([&] { return Differing(Shot(display, shown), before) > 0; }, 20s);
  WaitForStill(display, shown);
  return changed;
}

// The disc label's text replaced by `text` through the keyboard (a click in it, Ctrl+A, the
// text typed once the click shows): whether the label as shown changed.
bool TypeTheLabel(::Display* display, platform::testing::XServerInput& hand, const TopWindow& main,
                  const std::string& text) {
  const Area label = On(main, kDiscLabelText);
  WaitForStill(display, label);
  const platform::testing::Image before = Shot(display, label);
  hand.Click(main.x + kDiscLabel.x, main.y + kDiscLabel.y);
  // A window manager holds a click until it has seen it and lets keys through meanwhile: the
  // keys go once the edit shows the click (its caret; a still screen proves nothing on a busy
  // machine).
  if (!WaitUntil([&] { return Differing(Shot(display, label), before) > 0; }, 20s)) return false;
  hand.Tap("a", "Control_L");
  hand.Type(text);
  // More than a caret's blink: the text itself changed.
  return WaitUntil([&] { return Differing(Shot(display, label), before) > 40; }, 20s);
}

// A job that ends while the user has the program minimised (the job window's minimise button
// takes the main window to the task bar with it): its end box waits, and when the user brings
// the program back from the task bar the box is in front, centred where the windows are, and
// has the keyboard: Enter answers it, and the job window closes. The main window is whole
// afterwards (no part of it left undrawn where the box was).
// `desktop` is up, its window manager running; `name` begins the saved pictures' names.
void ExpectTheEndBoxToTakeTheKeyboardAfterTheTaskBar(ShownProgram& desktop, const std::string& name) {
  const ScratchInstall& install = desktop.install;
  const fs::path clip = install.root.path / "ende.mp4", project = install.root.path / "ende.kzm";
  // Long enough for the job to run on while the hand minimises its window.
  ASSERT_TRUE(MakeClip(clip, "testsrc2=size=320x240:rate=25:duration=240"));
  ASSERT_TRUE(SaveProjectOf(desktop, clip, project));
  platform::testing::XServerInput& hand = desktop.Hand();
  if (!hand.Usable()) GTEST_SKIP() << "the XTEST extension or libXtst is missing: the check under X is skipped";
  ::Display* display = desktop.display();
  ASSERT_TRUE(desktop.ShowTitled(project.string(), {project.string()}));
  ASSERT_TRUE(WaitUntil([&] { return ManagedState(display, desktop.Main().id) == 1; }, 30s));
  WaitForStillScreen(display);
  const TopWindow main = *WindowTitled(display, desktop.Main().title);
  ASSERT_TRUE(ClickAndSee(display, hand, main, kBurnTab, kPageArea)) << "the burn page did not show";
  ASSERT_TRUE(ClickAndSee(display, hand, main, kDvdFolderChoice, kPageArea)) << "the DVD folder was not chosen";
  desktop.Save(name + "-burn-page");
  // The job window's progress moves on: no still screen to wait for.
  hand.Click(main.x + kStart.x, main.y + kStart.y);
  std::optional<TopWindow> job;
  ASSERT_TRUE((job = PlacedWindowTitled(display, "Converting", 30s)).has_value())
      << "no job window; windows: " << Describe(ViewableTopWindows(display));
  desktop.Save(name + "-window");
  const TopWindow jobPlace = *job;
  hand.Click(job->x + kJobMinimise.x, job->y + kJobMinimise.y);
  EXPECT_TRUE(WaitUntil([&] { return ManagedState(display, main.id) == 3 && ManagedState(display, job->id) == 3; }, 30s))
      << "the job window's minimise button left the windows with the manager's states "
      << ManagedState(display, main.id) << " and " << ManagedState(display, job->id);
  // The job ends meanwhile: the program's log says so.
  const fs::path log = install.program / "Log" / "Log.txt";
  EXPECT_TRUE(WaitUntil([&] { return ReadText(log).find("Job ended") != std::string::npos; }, 400s))
      << "the job did not end";
  WaitForStillScreen(display);
  desktop.Save(name + "-ended-minimised");
  // The user clicks the program's entry in the task bar: the box comes in front, where the job
  // window is (not at the screen's corner, where the minimised window sits off the screen),
  // with the keyboard.
  ActivateAsATaskBarDoes(display, main.id);
  std::optional<TopWindow> box;
  EXPECT_TRUE(WaitUntil([&] { return (box = WindowTitled(display, "Brantwell")).has_value(); }, 30s))
      << "the end box did not show; windows: " << Describe(ViewableTopWindows(display));
  WaitForStillScreen(display);
  // Where it is once the screen settled: a manager may show it for a moment where the program
  // made it before it is put in its place.
  if (box) box = WindowTitled(display, "Brantwell");
  desktop.Save(name + "-restored");
  ASSERT_TRUE(box.has_value());
  EXPECT_NEAR(box->x + box->width / 2, jobPlace.x + jobPlace.width / 2, 40) << Describe(ViewableTopWindows(display));
  EXPECT_NEAR(box->y + box->height / 2, jobPlace.y + jobPlace.height / 2, 40) << Describe(ViewableTopWindows(display));
  const std::vector<TopWindow> windows = ProgramWindows(display, main);
  EXPECT_TRUE(!windows.empty() && windows.back().id == box->id) << "the box is not in front: " << Describe(windows);
  EXPECT_EQ(hand.FocusWindow(), box->id) << "the box does not have the keyboard";
  hand.Tap("Return");
  EXPECT_TRUE(WaitUntil([&] { return !WindowTitled(display, "Brantwell") && !WindowTitled(display, "Converting"); }, 30s))
      << "Enter did not answer the box; windows: " << Describe(ViewableTopWindows(display));
  // The main window back from the task bar takes a click, and shows whole.
  ActivateAsATaskBarDoes(display, main.id);
  EXPECT_TRUE(WaitUntil(
      [&] {
        const std::vector<TopWindow> shown = ProgramWindows(display, main);
        return shown.size() == 1 && shown[0].id == main.id && ManagedState(display, main.id) == 1;
      },
      30s))
      << "the main window did not come back alone; windows: " << Describe(ViewableTopWindows(display));
  WaitForStillScreen(display);
  desktop.Save(name + "-closed");
  EXPECT_TRUE(ClickAndSee(display, hand, main, kEditTab, kPageArea)) << "the main window took no click after the job";
  ExpectScreenShowsTheWindows(display, kPictures / (name + "-after"));
}

// Under the managers with a task bar to bring the program back from.
class DesktopWithTaskBarUnderX : public ::testing::TestWithParam<Manager> {};

TEST_P(DesktopWithTaskBarUnderX, TheEndBoxOfAJobThatEndedMinimisedTakesTheKeyboardWhenTheProgramComesBack) {
  if (const std::string missing = Missing(GetParam()); !missing.empty())
    GTEST_SKIP() << missing << ": the check under X is skipped";
  platform::testing::Watchdog watchdog(std::chrono::seconds(500));
  ShownProgram desktop("desktop-minimised-job", GetParam());
  ASSERT_TRUE(desktop.BringUp());
  ExpectTheEndBoxToTakeTheKeyboardAfterTheTaskBar(desktop, "desktop-job" + ManagerSuffix(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Desktops, DesktopWithTaskBarUnderX, ::testing::Values(Manager::Openbox, Manager::Fluxbox),
                         ManagerName);

// The same under a window manager that iconifies the windows of a hidden desktop and maps the
// frame it puts each window in a moment after the window itself (desktops-wm --frames).
TEST(DesktopUnderX, TheEndBoxTakesTheKeyboardAfterTheTaskBarUnderAManagerThatIconifiesHiddenDesktops) {
  if (const std::string missing = Missing(Manager::Bare); !missing.empty())
    GTEST_SKIP() << missing << ": the check under X is skipped";
  ASSERT_TRUE(DesktopsManager::Built()) << "desktops-wm is not built";
  platform::testing::Watchdog watchdog(std::chrono::seconds(500));
  ShownProgram desktop("desktop-minimised-job-iconic", Manager::Bare);
  ASSERT_TRUE(desktop.BringUp());
  DesktopsManager manager(desktop.display(), desktop.DisplayName(), kPictures / "desktop-job-iconic-desktops-wm.log",
                          {"--frames"});
  ASSERT_TRUE(manager.Running()) << "desktops-wm did not take the screen";
  ExpectTheEndBoxToTakeTheKeyboardAfterTheTaskBar(desktop, "desktop-job-iconic");
}

// A panel along the bottom of the screen, as a desktop's task bar is: a dock window that
// reserves its strip of the screen (_NET_WM_STRUT_PARTIAL and _NET_WM_STRUT), so that the
// window manager leaves it out of the work area it publishes (_NET_WORKAREA). Made on the
// test's connection before the program starts; gone with the connection.
::Window ShowBottomPanel(::Display* display, int height) {
  XWindowAttributes root{};
  XGetWindowAttributes(display, DefaultRootWindow(display), &root);
  const ::Window panel = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, root.height - height,
                                             static_cast<unsigned>(root.width), static_cast<unsigned>(height), 0, 0,
                                             0x303848);
  const Atom dock = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DOCK", False);
  XChangeProperty(display, panel, XInternAtom(display, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&dock), 1);
  // left, right, top, bottom, then the start and end of each side's strip.
  const long partial[12] = {0, 0, 0, height, 0, 0, 0, 0, 0, 0, 0, root.width - 1};
  XChangeProperty(display, panel, XInternAtom(display, "_NET_WM_STRUT_PARTIAL", False), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(partial), 12);
  XChangeProperty(display, panel, XInternAtom(display, "_NET_WM_STRUT", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(partial), 4);
  // Where it is, as its program placed it.
  if (XSizeHints* hints = XAllocSizeHints()) {
    hints->flags = USPosition | PPosition;
    hints->x = 0;
    hints->y = root.height - height;
    XSetWMNormalHints(display, panel, hints);
    XFree(hints);
  }
  XMapWindow(display, panel);
  XSync(display, False);
  return panel;
}

// With a task bar along the bottom of the screen the main window fills the work area above
// it, and the status bar's quality list, which has no room below its field within that area,
// drops its list above the field: the list covers neither the field nor the task bar, and the
// field stays where the press that opened the list was, so the item under the pointer is not
// chosen by the next click. Esc closes it.
TEST(DesktopUnderX, ADropDownWithoutRoomBelowItsFieldInTheWorkAreaOpensAboveIt) {
  if (const std::string missing = Missing(Manager::Openbox); !missing.empty())
    GTEST_SKIP() << missing << ": the check under X is skipped";
  platform::testing::Watchdog watchdog(std::chrono::seconds(300));
  constexpr int kPanelHeight = 40;
  ShownProgram desktop("desktop-panel", Manager::Openbox);
  ASSERT_TRUE(desktop.BringUp());
  platform::testing::XServerInput& hand = desktop.Hand();
  if (!hand.Usable()) GTEST_SKIP() << "the XTEST extension or libXtst is missing: the check under X is skipped";
  ::Display* display = desktop.display();
  ShowBottomPanel(display, kPanelHeight);
  std::optional<Area> work;
  ASSERT_TRUE(WaitUntil([&] { return (work = PublishedWorkArea(display)) && work->bottom == 800 - kPanelHeight; }, 20s))
      << "the window manager did not leave the panel out of its work area";
  ASSERT_TRUE(desktop.ShowTitled(kFullName));
  ASSERT_TRUE(WaitUntil([&] { return desktop.Managed() && ManagedState(display, desktop.Main().id) == 1; }, 30s));
  WaitForStillScreen(display);
  std::optional<TopWindow> main = WindowTitled(display, kFullName);
  ASSERT_TRUE(main.has_value());
  EXPECT_LE(main->y + main->height, work->bottom) << "the main window reaches under the panel";
  // The quality list sits at the left of the status bar, 27 pixels above the window's bottom.
  const Point field{main->x + 100, main->y + main->height - 27};
  hand.Click(field.x, field.y);
  std::optional<TopWindow> list;
  EXPECT_TRUE(WaitUntil(
      [&] {
        list.reset();
        for (const TopWindow& w : desktop.Windows())
          if (w.id != main->id && w.height < 300) list = w;
        return list.has_value();
      },
      20s))
      << "the quality list did not open; windows: " << Describe(ViewableTopWindows(display));
  WaitForStillScreen(display);
  desktop.Save("desktop-panel-quality-list");
  ASSERT_TRUE(list.has_value());
  EXPECT_LT(list->y + list->height, field.y - 5)
      << "the list covers its field: " << Describe(ViewableTopWindows(display));
  EXPECT_GE(list->y, work->top);
  EXPECT_LE(list->y + list->height, work->bottom) << "the list reaches under the panel";
  hand.Tap("Escape");
  EXPECT_TRUE(WaitUntil([&] { return !WindowTitled(display, list->title) || desktop.Windows().size() <= 1; }, 10s));
}

// The user's window manager replaced twice while the program runs (a desktop switched, a
// manager restarted with --replace): each time the old one gives the main window back and the
// new one takes it in; then the user looks at another virtual desktop and comes back. The main
// window stays on the screen in its normal state (a manager taking a window into its frame, or
// hiding it with the desktop it is on, unmaps it: that is no iconify), and it takes a click and
// keys after each.
TEST(DesktopUnderX, TheMainWindowTakesClicksAndKeysAfterItsWindowManagerIsReplacedAndAfterADesktopSwitch) {
  if (const std::string missing = Missing(Manager::Openbox); !missing.empty())
    GTEST_SKIP() << missing << ": the check under X is skipped";
  platform::testing::Watchdog watchdog(std::chrono::seconds(400));
  ShownProgram desktop("desktop-replaced", Manager::Openbox);
  // A title with a clip, so that the pages change without a word.
  const fs::path clip = desktop.install.root.path / "clip.mp4", project = desktop.install.root.path / "clip.kzm";
  ASSERT_TRUE(MakeClip(clip, "testsrc2=size=320x240:rate=25:duration=3"));
  ASSERT_TRUE(desktop.BringUp());
  ASSERT_TRUE(SaveProjectOf(desktop, clip, project));
  platform::testing::XServerInput& hand = desktop.Hand();
  if (!hand.Usable()) GTEST_SKIP() << "the XTEST extension or libXtst is missing: the check under X is skipped";
  ::Display* display = desktop.display();
  ASSERT_TRUE(desktop.ShowTitled(project.string(), {project.string()}));
  ASSERT_TRUE(desktop.TakenIn());
  // Two replacements, then another virtual desktop shown and this one again (as a pager does):
  // the manager unmaps the window while the other desktop shows, in its normal state all along.
  for (int round = 1; round <= 3; ++round) {
    SCOPED_TRACE(round <= 2 ? "replaced " + std::to_string(round) + " times" : "back from another desktop");
    if (round <= 2) {
      ASSERT_TRUE(desktop.ReplaceManager()) << "the main window did not come back on the screen (left minimised?)";
    } else {
      ShowVirtualDesktop(display, 1);
      WaitUntil([&] { return desktop.Windows().empty(); }, 10s);
      std::this_thread::sleep_for(1s);
      ShowVirtualDesktop(display, 0);
      ASSERT_TRUE(desktop.TakenIn()) << "the main window did not come back on the screen (left minimised?)";
    }
    const TopWindow main = desktop.Main();
    EXPECT_EQ(ManagedState(display, main.id), 1) << "the new window manager keeps the main window minimised";
    WaitForStillScreen(display);
    desktop.Save("desktop-replaced-" + std::to_string(round));
    // The burn page, a label typed there, and the edit page again.
    EXPECT_TRUE(ClickAndSee(display, hand, main, kBurnTab, kPageArea))
        << "the click on the burn page's tab changed nothing; windows: " << Describe(ViewableTopWindows(display));
    EXPECT_TRUE(TypeTheLabel(display, hand, main, "ROUND" + std::to_string(round)))
        << "the keys did not reach the disc label";
    desktop.Save("desktop-replaced-" + std::to_string(round) + "-typed");
    EXPECT_TRUE(ClickAndSee(display, hand, main, kEditTab, kPageArea))
        << "the click on the edit page's tab changed nothing; windows: " << Describe(ViewableTopWindows(display));
  }
}

// A window manager that hides the windows of a desktop it does not show as iconic (ICCCM
// allows it; their _NET_WM_DESKTOP is not the current one): the user looks at the other
// desktop and comes back, twice. The main window is back on the screen in its normal state each
// time, as the manager's other windows are (being hidden with a desktop is no minimise), and
// takes a click and keys.
TEST(DesktopUnderX, TheMainWindowComesBackWithItsDesktopUnderAManagerThatIconifiesHiddenDesktops) {
  if (const std::string missing = Missing(Manager::Bare); !missing.empty())
    GTEST_SKIP() << missing << ": the check under X is skipped";
  ASSERT_TRUE(DesktopsManager::Built()) << "desktops-wm is not built";
  platform::testing::Watchdog watchdog(std::chrono::seconds(300));
  ShownProgram desktop("desktop-iconic-switch", Manager::Bare);
  // A title with a clip, so that the pages change without a word.
  const fs::path clip = desktop.install.root.path / "clip.mp4", project = desktop.install.root.path / "clip.kzm";
  ASSERT_TRUE(MakeClip(clip, "testsrc2=size=320x240:rate=25:duration=3"));
  ASSERT_TRUE(desktop.BringUp());
  ASSERT_TRUE(SaveProjectOf(desktop, clip, project));
  platform::testing::XServerInput& hand = desktop.Hand();
  if (!hand.Usable()) GTEST_SKIP() << "the XTEST extension or libXtst is missing: the check under X is skipped";
  ::Display* display = desktop.display();
  DesktopsManager manager(display, desktop.DisplayName(), kPictures / "desktop-iconic-switch-desktops-wm.log");
  ASSERT_TRUE(manager.Running()) << "desktops-wm did not take the screen";
  ASSERT_TRUE(desktop.ShowTitled(project.string(), {project.string()}));
  const TopWindow main = desktop.Main();
  ASSERT_TRUE(WaitUntil([&] { return ManagedState(display, main.id) == 1; }, 30s));
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE("back from another desktop, " + std::to_string(round) + " times");
    ShowVirtualDesktop(display, 1);
    ASSERT_TRUE(WaitUntil([&] { return ProgramWindows(display, main).empty() && ManagedState(display, main.id) == 3; }, 10s))
        << "the manager did not hide the main window with its desktop";
    // Time for the program to take it for a minimise, and to ask the manager for one.
    std::this_thread::sleep_for(2s);
    ShowVirtualDesktop(display, 0);
    EXPECT_TRUE(WaitUntil([&] { return WindowTitled(display, main.title).has_value(); }, 20s))
        << "the main window did not come back on the screen; windows: " << Describe(ViewableTopWindows(display))
        << "; its manager's state " << ManagedState(display, main.id);
    EXPECT_EQ(ManagedState(display, main.id), 1) << "the main window is minimised";
    WaitForStillScreen(display);
    desktop.Save("desktop-iconic-switch-" + std::to_string(round));
    ASSERT_TRUE(WindowTitled(display, main.title).has_value());
    EXPECT_TRUE(ClickAndSee(display, hand, main, kBurnTab, kPageArea))
        << "the click on the burn page's tab changed nothing; windows: " << Describe(ViewableTopWindows(display));
    EXPECT_TRUE(TypeTheLabel(display, hand, main, "ROUND" + std::to_string(round)))
        << "the keys did not reach the disc label";
    EXPECT_TRUE(ClickAndSee(display, hand, main, kEditTab, kPageArea))
        << "the click on the edit page's tab changed nothing";
  }
}

}  // namespace
