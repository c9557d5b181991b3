// A message box of brantwell on an X server of the test's own (the sdl display), on a bare
// server and under a window manager (openbox), raised by "Add to Title" with an empty library
// through real X input (XTEST): the X server refuses none of the program's requests while the
// box comes up and takes the keyboard, and a termination signal (a logout, a `kill`) ends the
// program with a box up that asks Yes or No (deleting a title), as it does without one. The screens are saved as
// build/tests-bin/modal-box-x[-openbox]-*.png. Built on its own (it includes Xlib).

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/testing/Watchdog.h"
#include "platform/testing/XServerInput.h"

// Xlib last: its macros (None, Status, Bool ...) must not meet any other header.
#include "ProgramUnderX.h"

#include "platform/testing/XConnection.h"

namespace {

using namespace program_under_x;
namespace pt = platform::testing;

// The library's "Add to Title" button on the main window at 1280 x 800.
constexpr Point kAddToTitle{74, 404};
// The titles' new title and delete title buttons.
constexpr Point kNewTitle{147, 492}, kDeleteTitle{179, 492};

class ModalBoxUnderX : public ::testing::TestWithParam<Manager> {};

TEST_P(ModalBoxUnderX, TheBoxRaisesNoXErrorAndATerminationSignalEndsTheProgram) {
  if (const std::string missing = Missing(GetParam()); !missing.empty())
    GTEST_SKIP() << missing << ": the message box under X is skipped";
  pt::Watchdog watchdog(std::chrono::seconds(300));
  const std::string name = "modal-box-x" + ManagerSuffix(GetParam());
  ShownProgram desktop("modal-box-x", GetParam());
  ASSERT_TRUE(desktop.BringUp());
  ::Display* display = desktop.display();
  pt::XServerInput& hand = desktop.Hand();
  if (!hand.Usable()) GTEST_SKIP() << "the XTEST extension or libXtst is missing: the message box is skipped";
  const fs::path errors = desktop.install.root.path / "errors.txt";
  ASSERT_TRUE(desktop.Show({}, &errors));
  const TopWindow main = desktop.Main();
  WaitForStillScreen(display);

  std::optional<TopWindow> box;
  for (int time = 1; time <= 2; ++time) {
    SCOPED_TRACE("box " + std::to_string(time));
    hand.Click(main.x + kAddToTitle.x, main.y + kAddToTitle.y);
    ASSERT_TRUE(WaitUntil([&] { return (box = OtherWindow(display, main.id)).has_value(); }, 30s))
        << "no box came up; windows: " << Describe(ViewableTopWindows(display));
    // The box has the keyboard once it shows: whatever focus request the program made on the
    // way has been answered.
    EXPECT_TRUE(WaitUntil([&] { return hand.FocusWindow() == box->id; }, 20s)) << "the box does not have the keyboard";
    WaitForStillScreen(display);
    desktop.Save(name + "-box-" + std::to_string(time));
    hand.Tap("Return");
    ASSERT_TRUE(WaitUntil([&] { return !OtherWindow(display, main.id); }, 20s)) << "Enter did not answer the box";
  }
  // A second title, and its delete button: a box that asks Yes or No, which a close of its own
  // does not answer.
  WaitForStillScreen(display);
  hand.Click(main.x + kNewTitle.x, main.y + kNewTitle.y);
  WaitForStillScreen(display);
  hand.Click(main.x + kDeleteTitle.x, main.y + kDeleteTitle.y);
  ASSERT_TRUE(WaitUntil([&] { return (box = OtherWindow(display, main.id)).has_value(); }, 30s))
      << "no box asks whether to delete the title; windows: " << Describe(ViewableTopWindows(display));
  WaitForStillScreen(display);
  desktop.Save(name + "-question");

  // The desktop ends the session: the program ends with the box up, as it would without it.
  ASSERT_EQ(kill(desktop.Program(), SIGTERM), 0);
  const std::optional<int> status = WaitFor(desktop.Program(), 30s);
  EXPECT_EQ(status, std::optional<int>(0)) << "the program did not end with the box up; windows: "
                                           << Describe(ViewableTopWindows(display));
  const std::string written = ReadText(errors);
  EXPECT_EQ(written.find("refused a request"), std::string::npos) << "on standard error:\n" << written;
}

// Under a window manager that maps a new window's frame a moment after the window itself
// (desktops-wm --frames): the box is mapped but not yet viewable when it shows, and the program
// gives it the keyboard once the server shows it, with no request refused.
TEST(ModalBoxUnderAFramingManager, TheBoxTakesTheKeyboardWithNoXError) {
  if (const std::string missing = Missing(Manager::Bare); !missing.empty())
    GTEST_SKIP() << missing << ": the message box under X is skipped";
  ASSERT_TRUE(DesktopsManager::Built()) << "desktops-wm is not built";
  pt::Watchdog watchdog(std::chrono::seconds(300));
  ShownProgram desktop("modal-box-x-frames", Manager::Bare);
  ASSERT_TRUE(desktop.BringUp());
  ::Display* display = desktop.display();
  pt::XServerInput& hand = desktop.Hand();
  if (!hand.Usable()) GTEST_SKIP() << "the XTEST extension or libXtst is missing: the message box is skipped";
  DesktopsManager manager(display, desktop.DisplayName(),
                          fs::path(BRANTWELL_TEST_BIN_DIR) / "modal-box-x-frames-desktops-wm.log", {"--frames"});
  ASSERT_TRUE(manager.Running()) << "desktops-wm did not take the screen";
  const fs::path errors = desktop.install.root.path / "errors.txt";
  ASSERT_TRUE(desktop.Show({}, &errors));
  const TopWindow main = desktop.Main();
  WaitForStillScreen(display);
  for (int time = 1; time <= 2; ++time) {
    SCOPED_TRACE("box " + std::to_string(time));
    hand.Click(main.x + kAddToTitle.x, main.y + kAddToTitle.y);
    std::optional<TopWindow> box;
    ASSERT_TRUE(WaitUntil([&] { return (box = OtherWindow(display, main.id)).has_value(); }, 30s))
        << "no box came up; windows: " << Describe(ViewableTopWindows(display));
    EXPECT_TRUE(WaitUntil([&] { return hand.FocusWindow() == box->id; }, 20s)) << "the box does not have the keyboard";
    WaitForStillScreen(display);
    desktop.Save("modal-box-x-frames-box-" + std::to_string(time));
    hand.Tap("Return");
    ASSERT_TRUE(WaitUntil([&] { return !OtherWindow(display, main.id); }, 20s)) << "Enter did not answer the box";
  }
  EXPECT_EQ(desktop.Close(), std::optional<int>(0));
  const std::string written = ReadText(errors);
  EXPECT_EQ(written.find("refused a request"), std::string::npos) << "on standard error:\n" << written;
}

INSTANTIATE_TEST_SUITE_P(Desktops, ModalBoxUnderX, EveryDesktop(), ManagerName);

}  // namespace
