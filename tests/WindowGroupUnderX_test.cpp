// The program's windows as one program's to the desktop, through a real X server (Xvfb) and
// real X input (XTEST), on a bare server and under openbox and fluxbox: during a job the main
// window and the job window name one group leader (WM_HINTS window group, WM_CLIENT_LEADER) and
// the job window is transient for the main window, so that a task bar minimising the main
// window takes the job window with it, and bringing the main window back brings both, the job
// window in front and still working. The minimise buttons of both windows take the program to
// the task bar (the main window's too, which the job window disables).
// Under a manager that keeps a modal window up when it minimises the window it is for (KWin
// does; here desktops-wm --modal-stays), with a task bar that takes a window for the active one
// when a window transient for it is active (tint2 does): the task bar minimises the main window
// alone, the job window stays and keeps the keyboard, and one click on the task bar brings the
// main window back under the job window.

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

// On the main window at its design size: the burn page tab, the DVD folder output and the Start
// button; on the job window, its minimise button (desktop-job-*.png show them).
constexpr Point kBurnTab{1208, 51}, kDvdFolderChoice{500, 131}, kStart{1154, 707};
constexpr Point kJobMinimise{399, 11}, kJobPause{312, 478};
constexpr Point kMainMinimise{1199, 12};
constexpr Area kPageArea{14, 88, 1264, 728};

// A clip from FFmpeg's test source, long enough for a job that outlasts the test's steps.
bool MakeLongClip(const fs::path& file) {
  return platform::testing::RunProgram({"ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-f", "lavfi", "-i",
                                        "testsrc2=size=320x240:rate=25:duration=600", "-c:v", "mpeg4", "-q:v", "3",
                                        file.string()}) == 0;
}

// Clicks at `at` of `window` and waits until the page area shows something else.
bool ClickAndSeeThePage(::Display* display, platform::testing::XServerInput& hand, const TopWindow& window, Point at) {
  const Area page{window.x + kPageArea.left, window.y + kPageArea.top, window.x + kPageArea.right,
                  window.y + kPageArea.bottom};
  WaitForStill(display, page);
  const platform::testing::Image before = Shot(display, page);
  hand.Click(window.x + at.x, window.y + at.y);
  return WaitForChange(display, page, before, 700ms, 20s, 0);
}

// The group leader a window names in its WM_HINTS (0: none).
::Window GroupOf(::Display* display, ::Window window) {
  XWMHints* hints = XGetWMHints(display, window);
  if (!hints) return 0;
  const ::Window leader = (hints->flags & WindowGroupHint) ? hints->window_group : 0;
  XFree(hints);
  return leader;
}

// Whether the window is on the screen (not iconified, not withdrawn).
bool Viewable(::Display* display, ::Window window) {
  XWindowAttributes attributes{};
  return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

// A task bar as tint2 is one: the entry of a window is the active one when the window is active,
// or a window transient for it is, as it was when the window manager last named another active
// window (_NET_ACTIVE_WINDOW); a click on the active entry minimises its window (ICCCM
// WM_CHANGE_STATE), on another activates it (_NET_ACTIVE_WINDOW, source 2).
class TaskBar {
 public:
  explicit TaskBar(::Display* display) : m_display(display) {}
  // Takes in the window manager's active window when it names another.
  void Look() {
    const std::vector<long> active = PropertyItems(m_display, DefaultRootWindow(m_display), "_NET_ACTIVE_WINDOW", XA_WINDOW);
    const ::Window now = active.empty() ? 0 : static_cast<::Window>(active[0]);
    if (m_looked && now == m_seen) return;
    m_looked = true;
    m_seen = now;
    m_activeEntry = now;
    for (::Window up = now; up; up = TransientFor(m_display, up)) m_activeEntry = up;
  }
  void Click(::Window entry) {
    Look();
    if (entry == m_activeEntry) SendClientMessage(m_display, entry, "WM_CHANGE_STATE", IconicState, true);
    else ActivateAsATaskBarDoes(m_display, entry);
  }

 private:
  ::Display* m_display;
  bool m_looked = false;
  ::Window m_seen = 0, m_activeEntry = 0;
};

// With the project of `clip` (one title, saved by job-demo through the main window on its
// headless display) named on the command line, the burn page's DVD folder is chosen and Start
// clicked: the job window that shows, placed, goes into `job`.
void StartAJob(ShownProgram& desktop, const fs::path& clip, std::optional<TopWindow>& job) {
  const fs::path project = desktop.install.root.path / "long.kzm";
  const pid_t demo = Start(std::string(BRANTWELL_BIN_DIR) + "/job-demo", desktop.Environment(), nullptr,
                           {"--title", clip.string(), "--no-menu", "--save-project", project.string()});
  ASSERT_GT(demo, 0);
  ASSERT_EQ(WaitFor(demo, 120s), std::optional<int>(0)) << "job-demo did not save the project";
  ::Display* display = desktop.display();
  platform::testing::XServerInput& hand = desktop.Hand();
  ASSERT_TRUE(desktop.ShowTitled(project.string(), {project.string()}));
  if (desktop.Managed() || ManagerCheckWindow(display)) {
    ASSERT_TRUE(WaitUntil([&] { return ManagedState(display, desktop.Main().id) == 1; }, 30s));
  }
  WaitForStillScreen(display);
  const TopWindow main = *WindowTitled(display, desktop.Main().title);
  ASSERT_TRUE(ClickAndSeeThePage(display, hand, main, kBurnTab)) << "the burn page did not show";
  ASSERT_TRUE(ClickAndSeeThePage(display, hand, main, kDvdFolderChoice)) << "the DVD folder was not chosen";
  hand.Click(main.x + kStart.x, main.y + kStart.y);
  ASSERT_TRUE((job = PlacedWindowTitled(display, "Converting", 30s)).has_value())
      << "no job window; windows: " << Describe(ViewableTopWindows(display));
}

// Whether the main window and the job window both show (WM_STATE normal), the job window above
// the main window with the keyboard, and the job window transient for the main window again.
bool BothBackTheJobInFront(::Display* display, platform::testing::XServerInput& hand, ::Window main, ::Window job) {
  const std::vector<TopWindow> shown = WindowsToAnswer(display, ProcessOf(display, main));
  const auto place = [&](::Window id) {
    const auto at = std::find_if(shown.begin(), shown.end(), [&](const TopWindow& w) { return w.id == id; });
    return at == shown.end() ? -1 : static_cast<int>(at - shown.begin());
  };
  return place(main) >= 0 && place(job) > place(main) && ManagedState(display, main) == 1 &&
         ManagedState(display, job) == 1 && hand.FocusWindow() == job && TransientFor(display, job) == main;
}

class WindowGroupUnderX : public ::testing::TestWithParam<Manager> {};

TEST_P(WindowGroupUnderX, TheJobWindowGoesAndComesBackWithTheMainWindow) {
  if (const std::string missing = Missing(GetParam()); !missing.empty())
    GTEST_SKIP() << missing << ": the check under X is skipped";
  platform::testing::Watchdog watchdog(std::chrono::seconds(500));
  ShownProgram desktop("window-group", GetParam());
  const std::string name = "window-group" + ManagerSuffix(GetParam());
  const fs::path clip = desktop.install.root.path / "long.mp4";
  ASSERT_TRUE(MakeLongClip(clip));
  ASSERT_TRUE(desktop.BringUp());
  platform::testing::XServerInput& hand = desktop.Hand();
  if (!hand.Usable()) GTEST_SKIP() << "the XTEST extension or libXtst is missing: the check under X is skipped";
  ::Display* display = desktop.display();
  std::optional<TopWindow> job;
  ASSERT_NO_FATAL_FAILURE(StartAJob(desktop, clip, job));
  const TopWindow main = *WindowTitled(display, desktop.Main().title);
  desktop.Save(name + "-job");
  // The job's progress moves on from here: no still screen to wait for.

  // What the desktop is told: one group, the job window transient for the main window.
  const ::Window leader = GroupOf(display, main.id);
  EXPECT_NE(leader, 0ul) << "the main window names no group";
  EXPECT_EQ(GroupOf(display, job->id), leader) << "the job window is not in the main window's group";
  for (const ::Window window : {main.id, job->id})
    EXPECT_EQ(PropertyItems(display, window, "WM_CLIENT_LEADER", XA_WINDOW), std::vector<long>{static_cast<long>(leader)})
        << "window " << window << " names another client leader";
  XWindowAttributes attributes{};
  EXPECT_TRUE(leader && XGetWindowAttributes(display, leader, &attributes)) << "the group's leader is no window";
  EXPECT_EQ(TransientFor(display, job->id), main.id);
  if (!desktop.Managed()) return;  // no task bar minimises anything on a bare server
  // Paused, the job outlasts the test's steps however fast the machine encodes; its window
  // still answers (the pause is a click on it).
  hand.Click(job->x + kJobPause.x, job->y + kJobPause.y);
  ASSERT_TRUE(WaitUntil([&] { return BothBackTheJobInFront(display, hand, main.id, job->id); }, 30s))
      << "the job window is not in front of the main window with the keyboard; windows: "
      << Describe(ViewableTopWindows(display)) << "; the keyboard with " << hand.FocusWindow();
  WaitForStillScreen(display);
  desktop.Save(name + "-job-paused");

  // Both minimised, then brought back by the task bar's activation of the main window.
  auto expectMinimised = [&](const std::string& how, const std::string& picture) {
    EXPECT_TRUE(WaitUntil(
        [&] {
          return ManagedState(display, main.id) == 3 && ManagedState(display, job->id) == 3 &&
                 !Viewable(display, main.id) && !Viewable(display, job->id);
        },
        30s))
        << how << " did not minimise the program; the manager's states: main " << ManagedState(display, main.id)
        << ", job " << ManagedState(display, job->id) << "; windows: " << Describe(ViewableTopWindows(display));
    desktop.Save(name + "-" + picture);
  };
  auto bringBack = [&](const std::string& picture) {
    ActivateAsATaskBarDoes(display, main.id);
    EXPECT_TRUE(WaitUntil([&] { return BothBackTheJobInFront(display, hand, main.id, job->id); }, 30s))
        << "the task bar did not bring both back, the job window in front with the keyboard; windows: "
        << Describe(ViewableTopWindows(display)) << "; states: main " << ManagedState(display, main.id) << ", job "
        << ManagedState(display, job->id) << "; the keyboard with " << hand.FocusWindow();
    desktop.Save(name + "-" + picture);
    // The program follows the manager's restore with requests of its own (the window mapped and
    // activated again), which would bring back a window minimised that very moment: a user's
    // hand takes longer.
    std::this_thread::sleep_for(1s);
  };

  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // The task bar minimises the main window (ICCCM: WM_CHANGE_STATE to the root).
    SendClientMessage(display, main.id, "WM_CHANGE_STATE", IconicState, true);
    expectMinimised("the task bar", "minimised-" + std::to_string(round));
    bringBack("restored-" + std::to_string(round));
  }
  // The main window's own minimise button, although the job window disables the main window.
  hand.Click(main.x + kMainMinimise.x, main.y + kMainMinimise.y);
  expectMinimised("the main window's minimise button", "main-button-minimised");
  bringBack("main-button-restored");
  // The job window still works: its own minimise button takes the program to the task bar.
  const std::optional<TopWindow> shownJob = WindowTitled(display, job->title);
  ASSERT_TRUE(shownJob.has_value());
  hand.Click(shownJob->x + kJobMinimise.x, shownJob->y + kJobMinimise.y);
  expectMinimised("the job window's minimise button", "job-button-minimised");
  bringBack("job-button-restored");
}

// Under a manager that keeps the job window up when the task bar minimises the main window: the
// task bar still takes the main window for the active one (the job window, transient for it,
// is), and its next click asks to minimise what is minimised already; the program, which hears
// the request, brings the main window back.
TEST(WindowGroupUnderAManagerThatKeepsTheModalWindowUp, OneTaskBarClickBringsTheMainWindowBack) {
  if (const std::string missing = Missing(Manager::Bare); !missing.empty())
    GTEST_SKIP() << missing << ": the check under X is skipped";
  ASSERT_TRUE(DesktopsManager::Built()) << "desktops-wm is not built";
  platform::testing::Watchdog watchdog(std::chrono::seconds(500));
  ShownProgram desktop("window-group-modal-stays", Manager::Bare);
  const std::string name = "window-group-modal-stays";
  const fs::path clip = desktop.install.root.path / "long.mp4";
  ASSERT_TRUE(MakeLongClip(clip));
  ASSERT_TRUE(desktop.BringUp());
  platform::testing::XServerInput& hand = desktop.Hand();
  if (!hand.Usable()) GTEST_SKIP() << "the XTEST extension or libXtst is missing: the check under X is skipped";
  ::Display* display = desktop.display();
  DesktopsManager manager(display, desktop.DisplayName(), fs::path(BRANTWELL_TEST_BIN_DIR) / (name + "-desktops-wm.log"),
                          {"--modal-stays"});
  ASSERT_TRUE(manager.Running()) << "desktops-wm did not take the screen";
  std::optional<TopWindow> job;
  ASSERT_NO_FATAL_FAILURE(StartAJob(desktop, clip, job));
  const TopWindow main = *WindowTitled(display, desktop.Main().title);
  // Paused, the job outlasts the test's steps.
  hand.Click(job->x + kJobPause.x, job->y + kJobPause.y);
  ASSERT_TRUE(WaitUntil([&] { return BothBackTheJobInFront(display, hand, main.id, job->id); }, 30s))
      << "the job window is not in front of the main window with the keyboard; windows: "
      << Describe(ViewableTopWindows(display)) << "; the keyboard with " << hand.FocusWindow();
  WaitForStillScreen(display);
  desktop.Save(name + "-job");
  TaskBar bar(display);
  bar.Look();

  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // The job window is active: the main window's entry minimises the main window alone.
    bar.Click(main.id);
    EXPECT_TRUE(WaitUntil(
        [&] {
          return ManagedState(display, main.id) == 3 && !Viewable(display, main.id) &&
                 ManagedState(display, job->id) == 1 && Viewable(display, job->id) && hand.FocusWindow() == job->id;
        },
        30s))
        << "the states: main " << ManagedState(display, main.id) << ", job " << ManagedState(display, job->id)
        << "; the keyboard with " << hand.FocusWindow() << "; windows: " << Describe(ViewableTopWindows(display));
    WaitForStillScreen(display);
    desktop.Save(name + "-main-minimised-" + std::to_string(round));
    // One more click on the entry brings it back, under the job window.
    bar.Click(main.id);
    EXPECT_TRUE(WaitUntil([&] { return BothBackTheJobInFront(display, hand, main.id, job->id); }, 30s))
        << "one click on the task bar did not bring the main window back under the job window; windows: "
        << Describe(ViewableTopWindows(display)) << "; states: main " << ManagedState(display, main.id) << ", job "
        << ManagedState(display, job->id) << "; the keyboard with " << hand.FocusWindow();
    WaitForStillScreen(display);
    desktop.Save(name + "-main-restored-" + std::to_string(round));
    std::this_thread::sleep_for(1s);
  }

  // The job window's own minimise button while the main window is minimised takes the job
  // window along, and the main window's entry brings both back.
  bar.Click(main.id);
  ASSERT_TRUE(WaitUntil([&] { return ManagedState(display, main.id) == 3 && Viewable(display, job->id); }, 30s));
  WaitForStillScreen(display);
  const std::optional<TopWindow> shownJob = WindowTitled(display, job->title);
  ASSERT_TRUE(shownJob.has_value());
  hand.Click(shownJob->x + kJobMinimise.x, shownJob->y + kJobMinimise.y);
  EXPECT_TRUE(WaitUntil([&] { return ManagedState(display, main.id) == 3 && ManagedState(display, job->id) == 3; }, 30s))
      << "the job window's minimise button left the states " << ManagedState(display, main.id) << " and "
      << ManagedState(display, job->id);
  bar.Click(main.id);
  EXPECT_TRUE(WaitUntil([&] { return BothBackTheJobInFront(display, hand, main.id, job->id); }, 30s))
      << "the task bar did not bring both back; windows: " << Describe(ViewableTopWindows(display));
  desktop.Save(name + "-job-button-restored");
}

INSTANTIATE_TEST_SUITE_P(Desktops, WindowGroupUnderX, EveryDesktop(), ManagerName);

}  // namespace
