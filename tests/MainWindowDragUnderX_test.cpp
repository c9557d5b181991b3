// The main window dragged by its own caption, through a real X server (Xvfb, larger than the
// window) and real X input (XTEST), on a bare server and under openbox and fluxbox: under a
// manager that moves windows with the pointer the move is handed to it (_NET_WM_MOVERESIZE, as
// the test hears on the root window), on a bare server the program moves it; while the button
// is held the grabbed point stays under the pointer, the window ends where the pointer put it,
// and afterwards it takes clicks where they land (a page tab) and shows whole.

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "platform/testing/Pictures.h"
#include "platform/testing/Watchdog.h"
#include "platform/testing/XServerInput.h"

// Xlib last: its macros (None, Status, Bool ...) must not meet any other header.
#include "ProgramUnderX.h"

#include "platform/testing/XConnection.h"

namespace {

using namespace program_under_x;

// On the main window: a point of its caption clear of its buttons, the effect page's tab, and the
// page area below the tabs.
constexpr Point kCaption{300, 10}, kEffectTab{825, 51};
constexpr Area kPageArea{14, 88, 1264, 728};
// The effect page's preview picture, which plays the chosen transition.
constexpr Area kPreview{852, 110, 1268, 400};

// The requests to move a window with the pointer that reach the root window (the window
// manager's, which a client watching the root's structure hears too), on a connection of the
// test's own.
class MoveRequests {
 public:
  explicit MoveRequests(const std::string& display) : m_x(display) {
    if (!m_x.Get()) return;
    XSelectInput(m_x, DefaultRootWindow(m_x.Get()), SubstructureNotifyMask);
    XSync(m_x, False);
  }
  // How many were heard since the last call.
  int Heard() {
    if (!m_x.Get()) return -1;
    XSync(m_x, False);
    const Atom moveResize = XInternAtom(m_x, "_NET_WM_MOVERESIZE", False);
    int count = 0;
    for (XEvent e; XPending(m_x);) {
      XNextEvent(m_x, &e);
      count += e.type == ClientMessage && e.xclient.message_type == moveResize && e.xclient.data.l[2] == 8 /* move */;
    }
    return count;
  }

 private:
  platform::testing::XConnection m_x;
};

class MainWindowDragUnderX : public ::testing::TestWithParam<Manager> {};

TEST_P(MainWindowDragUnderX, TheWindowEndsWhereThePointerPutsItAndTakesClicksThere) {
  if (const std::string missing = Missing(GetParam()); !missing.empty())
    GTEST_SKIP() << missing << ": the check under X is skipped";
  platform::testing::Watchdog watchdog(std::chrono::seconds(300));
  ShownProgram desktop("main-window-drag", GetParam(), 1600, 1000);
  const std::string name = "main-window-drag" + ManagerSuffix(GetParam());
  ASSERT_TRUE(desktop.BringUp());
  platform::testing::XServerInput& hand = desktop.Hand();
  if (!hand.Usable()) GTEST_SKIP() << "the XTEST extension or libXtst is missing: the check under X is skipped";
  ::Display* display = desktop.display();
  ASSERT_TRUE(desktop.ShowTitled(kFullName));
  if (desktop.Managed()) {
    ASSERT_TRUE(desktop.TakenIn());
  }
  WaitForStillScreen(display);
  const TopWindow before = *WindowTitled(display, kFullName);
  desktop.Save(name + "-before");
  MoveRequests requests(desktop.DisplayName());

  // The hand drags the caption by (-120, -70) in small steps and holds the button until the
  // server shows the window there. Where the program moves the window itself the hand is slower
  // than the program: each step waits until the window shows where that step puts it.
  const Point from{before.x + kCaption.x, before.y + kCaption.y};
  const Point by{-120, -70};
  const Point to{before.x + by.x, before.y + by.y};
  std::optional<TopWindow> after;
  const auto placedAt = [&](Point at) {
    return [&, at] {
      after = WindowTitled(display, kFullName);
      return after && after->x == at.x && after->y == at.y;
    };
  };
  const auto placedThere = placedAt(to);
  if (desktop.Managed()) {
    hand.PressAndMove(from.x, from.y, by.x, by.y);
    EXPECT_TRUE(WaitUntil(placedThere, 60s)) << "while the button was held the window lagged behind the pointer: "
                                             << Describe(ViewableTopWindows(display));
  } else {
    hand.MoveTo(from.x, from.y);
    std::this_thread::sleep_for(150ms);
    hand.Button(1, true);
    constexpr int kSteps = 12;
    for (int step = 1; step <= kSteps; ++step) {
      hand.MoveTo(from.x + by.x * step / kSteps, from.y + by.y * step / kSteps);
      const Point at{before.x + by.x * step / kSteps, before.y + by.y * step / kSteps};
      if (!WaitUntil(placedAt(at), 30s)) {
        ADD_FAILURE() << "while the button was held the window lagged behind the pointer at step " << step
                      << " of " << kSteps << " (wanted at " << at.x << ", " << at.y
                      << "): " << Describe(ViewableTopWindows(display));
        break;
      }
    }
  }
  hand.Button(1, false);
  EXPECT_TRUE(WaitUntil(placedThere, 10s)) << "the window did not end where the pointer put it (" << to.x << ", "
                                           << to.y << "): " << Describe(ViewableTopWindows(display));
  ASSERT_TRUE(WaitForPointerFree(display));
  WaitForStillScreen(display);
  desktop.Save(name + "-after");
  ASSERT_TRUE(after.has_value());
  EXPECT_EQ(requests.Heard(), desktop.Managed() ? 1 : 0)
      << (desktop.Managed() ? "the move was not handed to the manager" : "a move was asked of no manager");

  // A click on the effect page's tab where the window now shows it changes the page.
  const Area page{after->x + kPageArea.left, after->y + kPageArea.top, after->x + kPageArea.right,
                  after->y + kPageArea.bottom};
  const platform::testing::Image shown = Shot(display, page);
  hand.Click(after->x + kEffectTab.x, after->y + kEffectTab.y);
  EXPECT_TRUE(WaitForChange(display, page, shown, 700ms, 20s, 0)) << "the click on the effect page's tab was lost";
  desktop.Save(name + "-effect-page");
  // Below the window a manager's task bar may keep a clock, and the effect page's preview plays
  // the chosen transition over and over.
  ExpectScreenShowsTheWindows(display, fs::path(BRANTWELL_TEST_BIN_DIR) / (name + "-redrawn"),
                              {Area{0, after->y + after->height, 1600, 1000},
                               Area{after->x + kPreview.left, after->y + kPreview.top, after->x + kPreview.right,
                                    after->y + kPreview.bottom}});
}

INSTANTIATE_TEST_SUITE_P(Desktops, MainWindowDragUnderX, EveryDesktop(), ManagerName);

}  // namespace
