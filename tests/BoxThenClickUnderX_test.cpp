// Boxes of brantwell and the clicks around them, with real X input (XTEST) against the built
// program on an X server of the test's own (1280 x 800), on a bare server and under each window
// manager:
// - The close's question to save a changed project ("Do you want to save it?") stays in front
//   and answerable after a click on the main window: it keeps the keyboard (Escape cancels the
//   close), a click on its Cancel button answers it, and a termination signal that comes while
//   it is up leaves it to the user, whose No ends the program with status 0.
// - After a box is answered with Enter (one that comes at start-up, as the program refuses a
//   project named on the command line because a media library cannot be used, and one that
//   "Add to Title" raises with an empty library), the next click reaches its target: the main
//   window's close button ends the program.
// The screens are saved as build/tests-bin/box-then-click[-openbox|-fluxbox]-*.png.

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/ChildProcesses.h"
#include "platform/testing/Processes.h"
#include "platform/testing/Watchdog.h"
#include "platform/testing/XServerInput.h"

extern "C" {
#include <libavutil/macros.h>
#include <libswscale/version.h>
}

// Xlib last: its macros (None, Status, Bool ...) must not meet any other header.
#include "ProgramUnderX.h"

#include "platform/testing/XConnection.h"

namespace {

using namespace program_under_x;
namespace pt = platform::testing;

// On the main window at 1280 x 800: its caption's close button, a place of its edit page that
// does nothing when clicked (beside the storyboard's title), and Add to Title.
constexpr Point kCaptionClose{1263, 12}, kQuietPlace{700, 490}, kAddToTitle{74, 404};
// On the save question, from its bottom-right corner: the middle of its No and Cancel buttons.
constexpr Point kNoFromCorner{175, 33}, kCancelFromCorner{78, 33};

// A 4-s clip made by ffmpeg; whether it was made.
bool MakeClip(const fs::path& clip) {
  return pt::RunProgram({"ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-f", "lavfi", "-i",
                         "testsrc2=size=320x240:rate=25:duration=4", "-c:v", "mpeg4", clip.string()}) == 0;
}

// Whether `upper` is stacked above `lower` on the screen (their frames among the root's children).
bool StackedAbove(::Display* display, const TopWindow& upper, const TopWindow& lower) {
  const std::vector<TopWindow> shown = ViewableTopWindows(display);
  int up = -1, low = -1;
  for (int i = 0; i < static_cast<int>(shown.size()); ++i) {
    if (shown[i].id == upper.id) up = i;
    if (shown[i].id == lower.id) low = i;
  }
  return up >= 0 && low >= 0 && up > low;
}

class BoxThenClickUnderX : public ::testing::TestWithParam<Manager> {
 protected:
  // Waits for the program's box over `main` with the keyboard, and saves the screen as `step`.
  std::optional<TopWindow> WaitForBox(ShownProgram& desktop, const TopWindow& main, const std::string& step) {
    ::Display* display = desktop.display();
    std::optional<TopWindow> box;
    const bool shown = WaitUntil(
        [&] {
          box = OtherWindow(display, main.id);
          return box && desktop.Hand().FocusWindow() == box->id;
        },
        60s);
    EXPECT_TRUE(shown) << "no box with the keyboard at " << step << "; the program "
                       << (WaitFor(desktop.Program(), 0ms) ? "ended" : "runs")
                       << "; windows: " << Describe(ViewableTopWindows(display)) << ", the keyboard with "
                       << desktop.Hand().FocusWindow();
    if (!shown) return std::nullopt;
    WaitForStillScreen(display);
    desktop.Save(Name() + "-" + step);
    return box;
  }

  // Whether the box has gone (within 20 s).
  bool BoxGone(ShownProgram& desktop, const TopWindow& main, const TopWindow& box) {
    return WaitUntil(
        [&] {
          const std::optional<TopWindow> now = OtherWindow(desktop.display(), main.id);
          return !now || now->id != box.id;
        },
        20s);
  }

  std::string Name() const { return "box-then-click" + ManagerSuffix(GetParam()); }
};

TEST_P(BoxThenClickUnderX, TheSaveQuestionStaysAnswerableAfterAClickOnTheMainWindow) {
  if (const std::string missing = Missing(GetParam()); !missing.empty()) GTEST_SKIP() << missing << ": skipped";
  pt::Watchdog watchdog(std::chrono::seconds(500));
  ShownProgram desktop("box-then-click", GetParam(), 1280, ScreenHeightFor1280x800(GetParam()));
  const fs::path clip = desktop.install.root.path / "Hafen.mp4";
  ASSERT_TRUE(MakeClip(clip));
  ASSERT_TRUE(desktop.BringUp());
  ::Display* display = desktop.display();
  pt::XServerInput& hand = desktop.Hand();
  if (!hand.Usable()) GTEST_SKIP() << "the XTEST extension or libXtst is missing: skipped";
  ASSERT_TRUE(desktop.Show());
  const TopWindow main = desktop.Main();
  const auto click = [&](Point p) { hand.Click(main.x + p.x, main.y + p.y); };
  WaitForStillScreen(display);
  // A changed project: a clip in the title, never saved.
  ASSERT_NO_FATAL_FAILURE(DropClipAndAddItToTheTitle(desktop, clip, kClipToTitleAt1280));

  // Asks the close, clicks the main window with the question up, and returns the question,
  // which is still in front and has the keyboard.
  auto askAndClickTheMainWindow = [&](const std::string& step) -> std::optional<TopWindow> {
    click(kCaptionClose);
    std::optional<TopWindow> box = WaitForBox(desktop, main, step + "-asked");
    if (!box) return std::nullopt;
    click(kQuietPlace);
    WaitForStillScreen(display);
    desktop.Save(Name() + "-" + step + "-main-clicked");
    EXPECT_TRUE(WaitUntil([&] { return hand.FocusWindow() == box->id; }, 10s))
        << step << ": the question lost the keyboard to " << hand.FocusWindow();
    EXPECT_TRUE(StackedAbove(display, *box, main))
        << step << ": the question went below the main window; windows: " << Describe(ViewableTopWindows(display));
    return box;
  };
  const auto onBox = [](const TopWindow& box, Point fromCorner) {
    return Point{box.x + box.width - fromCorner.x, box.y + box.height - fromCorner.y};
  };

  // Escape, from the keyboard, cancels the close.
  std::optional<TopWindow> box = askAndClickTheMainWindow("key");
  ASSERT_TRUE(box.has_value());
  hand.Tap("Escape");
  EXPECT_TRUE(BoxGone(desktop, main, *box)) << "Escape did not answer the question";
  EXPECT_FALSE(WaitFor(desktop.Program(), 2s)) << "the program ended on Cancel";
  SettleOnTheMainWindow(display, main);

  // A click on its Cancel button.
  box = askAndClickTheMainWindow("click");
  ASSERT_TRUE(box.has_value());
  const Point cancel = onBox(*box, kCancelFromCorner);
  hand.Click(cancel.x, cancel.y);
  EXPECT_TRUE(BoxGone(desktop, main, *box)) << "a click on Cancel did not answer the question";
  EXPECT_FALSE(WaitFor(desktop.Program(), 2s)) << "the program ended on Cancel";
  SettleOnTheMainWindow(display, main);

  // A termination signal with the question up leaves the question to the user; No then ends
  // the program.
  box = askAndClickTheMainWindow("signal");
  ASSERT_TRUE(box.has_value());
  ASSERT_EQ(kill(desktop.Program(), SIGTERM), 0);
  EXPECT_FALSE(WaitFor(desktop.Program(), 3s)) << "the program ended without the answer";
  const std::optional<TopWindow> still = OtherWindow(display, main.id);
  ASSERT_TRUE(still && still->id == box->id) << "the question went; windows: " << Describe(ViewableTopWindows(display));
  const Point no = onBox(*box, kNoFromCorner);
  hand.Click(no.x, no.y);
  EXPECT_EQ(WaitFor(desktop.Program(), 60s), std::optional<int>(0)) << "No did not end the program; windows: "
                                                                    << Describe(ViewableTopWindows(display));
}

TEST_P(BoxThenClickUnderX, AfterABoxTheNextClickReachesTheCloseButton) {
  if (const std::string missing = Missing(GetParam()); !missing.empty()) GTEST_SKIP() << missing << ": skipped";
  pt::Watchdog watchdog(std::chrono::seconds(500));
  ShownProgram desktop("box-then-click-next", GetParam(), 1280, ScreenHeightFor1280x800(GetParam()));
  const ScratchInstall& install = desktop.install;
  const fs::path clip = install.root.path / "Harbour.mp4", project = install.root.path / "Yesterday.kzm";
  ASSERT_TRUE(MakeClip(clip));
  ASSERT_TRUE(desktop.BringUp());
  ::Display* display = desktop.display();
  pt::XServerInput& hand = desktop.Hand();
  if (!hand.Usable()) GTEST_SKIP() << "the XTEST extension or libXtst is missing: skipped";
  {
    const pid_t demo = Start(std::string(BRANTWELL_BIN_DIR) + "/job-demo", desktop.Environment(), nullptr,
                             {"--title", clip.string(), "--no-menu", "--save-project", project.string()});
    ASSERT_GT(demo, 0) << "job-demo did not start";
    ASSERT_EQ(WaitFor(demo, 120s), std::optional<int>(0)) << "job-demo did not save the project";
  }

  // Starts the program with `environment` and `arguments`, and finds its main window once it
  // shows (with a box over it when `withBox`).
  auto startProgram = [&](ProgramGuard& program, const std::vector<std::string>& environment,
                          const std::vector<std::string>& arguments, bool withBox) -> std::optional<TopWindow> {
    program.pid = Start(desktop.Path(), environment, nullptr, arguments);
    if (program.pid <= 0) return std::nullopt;
    std::optional<TopWindow> main;
    const bool shown = WaitUntil(
        [&] {
          for (const TopWindow& w : WindowsToAnswer(display, program.pid))
            if (w.width == 1280 && w.title.find("Brantwell") != std::string::npos) main = w;
          return main && OtherWindow(display, main->id).has_value() == withBox;
        },
        120s);
    EXPECT_TRUE(shown) << "no main window" << (withBox ? " with a box over it" : "")
                       << "; windows: " << Describe(ViewableTopWindows(display));
    return shown ? main : std::nullopt;
  };
  // Answers the box over `main` with Enter, clicks the close button once and expects the
  // program to end.
  auto answerAndClose = [&](ProgramGuard& program, const TopWindow& main, const std::string& step) {
    const std::optional<TopWindow> box = WaitForBox(desktop, main, step);
    ASSERT_TRUE(box.has_value());
    hand.Tap("Return");
    ASSERT_TRUE(BoxGone(desktop, main, *box)) << "Enter did not answer the box";
    hand.Click(main.x + kCaptionClose.x, main.y + kCaptionClose.y);
    EXPECT_EQ(WaitFor(program.pid, 30s), std::optional<int>(0))
        << "the first click on the close button did not end the program; windows: "
        << Describe(ViewableTopWindows(display));
    program.pid = -1;
  };

  // The box of the start-up: the project named on the command line with a libswscale that is
  // no library.
  {
    SCOPED_TRACE("the project refused at start-up");
    const fs::path broken = install.root.path / "broken-libraries";
    fs::create_directories(broken);
    std::ofstream(broken / "libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR)) << "not a shared object\n";
    std::vector<std::string> environment = desktop.Environment();
    environment.push_back("LD_LIBRARY_PATH=" + broken.string());
    ProgramGuard program{-1};
    const std::optional<TopWindow> main = startProgram(program, environment, {project.string()}, true);
    ASSERT_TRUE(main.has_value());
    ASSERT_NO_FATAL_FAILURE(answerAndClose(program, *main, "startup-box"));
  }

  // A box of the program's own work: Add to Title with an empty library.
  {
    SCOPED_TRACE("Add to Title with an empty library");
    ProgramGuard program{-1};
    const std::optional<TopWindow> main = startProgram(program, desktop.Environment(), {}, false);
    ASSERT_TRUE(main.has_value());
    WaitForStillScreen(display);
    hand.Click(main->x + kAddToTitle.x, main->y + kAddToTitle.y);
    ASSERT_NO_FATAL_FAILURE(answerAndClose(program, *main, "add-box"));
  }
}

INSTANTIATE_TEST_SUITE_P(Desktops, BoxThenClickUnderX, EveryDesktop(), ManagerName);

}  // namespace
