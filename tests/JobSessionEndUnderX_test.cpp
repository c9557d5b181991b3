// A termination signal (a logout, a `kill`) while an output job asks whether to cancel it, with
// real X input (XTEST) against the built program on an X server of the test's own (1280 x 800),
// on a bare server and under each window manager: a clip dropped on the library and added to
// the title, an ISO image in a new folder chosen on the burn page, Start, then the job window's
// Cancel button, so that the question shows. The signal comes with the question up: the job is
// stopped as a cancel stops it (the box's own answer to a session's end, No, does not let it
// run on), its folder and the image's new folder go, and the program ends with status 0 once
// the close's own question to save the titles is answered No. A hang-up (the terminal the
// program was started from closed), sent twice as a shell and the kernel may send it, while a
// DVD folder job encodes does the same: nothing of the job stays, neither its folder nor the
// hidden folder it authors into beside the DVD. The screens are saved as
// build/tests-bin/job-session-end-x11[-openbox|-fluxbox]-*.png and
// build/tests-bin/job-hang-up-x11[-openbox|-fluxbox]-*.png.

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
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
namespace mt = engines::media::testing;
namespace pt = platform::testing;

// The job window's client area and the centre of its Cancel button in it (its form's design).
constexpr int kJobClientWidth = 470, kJobClientHeight = 484;
constexpr Point kJobCancel{404, 455};

constexpr char kJobTitle[] = "Converting";

// A ten-minute clip: its encoding is still under way when the test's step comes.
bool MakeTenMinuteClip(const fs::path& clip) {
  return mt::RunProgram({"ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-f", "lavfi", "-i",
                         "testsrc2=size=320x240:rate=25:duration=600", "-c:v", "mpeg4", "-q:v", "8", clip.string()}) == 0;
}

// The job folders in the temporary folder.
std::vector<fs::path> JobFolders(const fs::path& temp) {
  std::vector<fs::path> found;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(temp, error))
    if (entry.path().filename().string().rfind("job-", 0) == 0) found.push_back(entry.path());
  return found;
}

// The close asks whether to save the titles (when the program has not ended without asking):
// the user says No. The program's exit status once it has ended, within 30 s.
std::optional<int> SayNoToTheSaveQuestion(ShownProgram& desktop, const TopWindow& main, const std::string& name) {
  ::Display* display = desktop.display();
  std::vector<TopWindow> save;
  if (WaitUntil([&] { return !(save = BoxesBesideTheJob(display, main.id)).empty() || WaitFor(desktop.Program(), 0ms); }, 20s) &&
      !save.empty()) {
    WaitForStillScreen(display);
    desktop.Save(name + "-save-question");
    desktop.Hand().Tap("Right");
    desktop.Hand().Tap("Return");
  }
  return WaitFor(desktop.Program(), 30s);
}

class JobSessionEndUnderX : public ::testing::TestWithParam<Manager> {};

TEST_P(JobSessionEndUnderX, ATerminationSignalWithTheCancelQuestionUpStopsTheJobAndEndsTheProgram) {
  if (const std::string missing = Missing(GetParam()); !missing.empty()) GTEST_SKIP() << missing << ": skipped";
  const std::string dropTool = std::string(BRANTWELL_TEST_BIN_DIR) + "/xdnd-drop";
  ASSERT_EQ(access(dropTool.c_str(), X_OK), 0) << dropTool << " is not built";
  pt::Watchdog watchdog(std::chrono::seconds(480));
  ShownProgram desktop("job-session-end-x11", GetParam(), 1280, ScreenHeightFor1280x800(GetParam()));
  const ScratchInstall& install = desktop.install;
  const std::string name = "job-session-end-x11" + ManagerSuffix(GetParam());
  // Still encoding when the question shows (the question pauses it).
  const fs::path clip = install.root.path / "Hafen.mp4";
  ASSERT_TRUE(MakeTenMinuteClip(clip));
  const fs::path folder = install.root.path / "new images";
  const fs::path image = folder / "harbour.iso";
  // The program's temporary folder: its default below the home's cache.
  const fs::path temp = install.home / ".cache" / "BrantwellTemp";

  ASSERT_TRUE(desktop.BringUp());
  ::Display* display = desktop.display();
  pt::XServerInput& hand = desktop.Hand();
  if (!hand.Usable()) GTEST_SKIP() << "the XTEST extension or libXtst is missing: skipped";
  ASSERT_TRUE(desktop.Show());
  const TopWindow main = desktop.Main();
  ASSERT_EQ(main.width, 1280);
  ASSERT_EQ(main.height, 800) << "the places the test clicks are the main window's at 1280 x 800";
  auto click = [&](Point p) { hand.Click(main.x + p.x, main.y + p.y); };
  XAutoRepeatOff(display);
  XFlush(display);
  WaitForStillScreen(display);

  ASSERT_NO_FATAL_FAILURE(ChooseAnImageOfTheClip(desktop, clip));
  NameTheImage(desktop, image.string());

  click(kStartAt1280);
  std::optional<TopWindow> job;
  ASSERT_TRUE(WaitUntil([&] { return (job = WindowTitled(display, kJobTitle)).has_value() || !BoxesBesideTheJob(display, main.id).empty(); }, 60s))
      << "Start showed nothing";
  ASSERT_TRUE(job.has_value()) << "no job window: " << Describe(ViewableTopWindows(display));
  job = PlacedWindowTitled(display, kJobTitle, 10s);
  ASSERT_TRUE(job.has_value());
  ASSERT_TRUE(WaitUntil([&] { return !JobFolders(temp).empty(); }, 30s)) << "the job made no folder in " << temp;

  // The job window draws its own frame: its border and caption are what its window has beyond
  // its client area.
  const int border = (job->width - kJobClientWidth) / 2, caption = job->height - kJobClientHeight - border;
  hand.Click(job->x + border + kJobCancel.x, job->y + caption + kJobCancel.y);
  std::vector<TopWindow> question;
  ASSERT_TRUE(WaitUntil([&] { return !(question = BoxesBesideTheJob(display, main.id)).empty(); }, 30s))
      << "Cancel asked nothing; windows: " << Describe(ViewableTopWindows(display));
  // The close asked while a title is encoded: the cancel question.
  ASSERT_TRUE(WaitUntil([&] { return LogHolds(install.root.path, "btnPause.tag in [0, 1]"); }, 10s))
      << "the box is not the cancel question";
  WaitForStillScreen(display);
  desktop.Save(name + "-question");
  ASSERT_TRUE(WindowTitled(display, kJobTitle).has_value()) << "the job ended before the signal";

  ASSERT_EQ(kill(desktop.Program(), SIGTERM), 0);
  // The job stops at once: its window and its question go, and what it made with them.
  EXPECT_TRUE(WaitUntil(
      [&] {
        const auto now = BoxesBesideTheJob(display, main.id);
        const bool questionShown = !now.empty() && now.front().id == question.front().id;
        return !WindowTitled(display, kJobTitle) && !questionShown;
      },
      30s))
      << "the job runs on after the signal; windows: " << Describe(ViewableTopWindows(display));
  EXPECT_TRUE(WaitUntil([&] { return JobFolders(temp).empty(); }, 10s)) << "the job's folder stays in " << temp;
  EXPECT_TRUE(WaitUntil([&] { return !fs::exists(folder); }, 10s)) << "the image's new folder stays";
  EXPECT_TRUE(LogHolds(install.root.path, "The session ends: the job is stopped")) << "the log does not say so";

  // The close asks whether to save the titles, and that question is the user's: No.
  const std::optional<int> status = SayNoToTheSaveQuestion(desktop, main, name);
  EXPECT_EQ(status, std::optional<int>(0)) << "the program did not end; windows: "
                                           << Describe(ViewableTopWindows(display));
  EXPECT_FALSE(fs::exists(image));
  EXPECT_FALSE(fs::exists(image.string() + ".part"));
}

// The burn page's "Save as DVD folder" choice on the main window at 1280 x 800.
constexpr Point kDvdFolderChoiceAt1280{544, 137};

// The job's hidden working folders in the DVD folder.
std::vector<fs::path> StagingFolders(const fs::path& dvd) {
  std::vector<fs::path> found;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(dvd, error))
    if (entry.path().filename().string().rfind(".brantwell-", 0) == 0) found.push_back(entry.path());
  return found;
}

TEST_P(JobSessionEndUnderX, AHangUpDuringADvdFolderJobStopsItAndLeavesNothingOfIt) {
  if (const std::string missing = Missing(GetParam()); !missing.empty()) GTEST_SKIP() << missing << ": skipped";
  const std::string dropTool = std::string(BRANTWELL_TEST_BIN_DIR) + "/xdnd-drop";
  ASSERT_EQ(access(dropTool.c_str(), X_OK), 0) << dropTool << " is not built";
  pt::Watchdog watchdog(std::chrono::seconds(480));
  ShownProgram desktop("job-hang-up-x11", GetParam(), 1280, ScreenHeightFor1280x800(GetParam()));
  const ScratchInstall& install = desktop.install;
  const std::string name = "job-hang-up-x11" + ManagerSuffix(GetParam());
  // Still encoding when the hang-up comes.
  const fs::path clip = install.root.path / "Strand.mp4";
  ASSERT_TRUE(MakeTenMinuteClip(clip));
  // The burn page's DVD folder: its default, below the home's documents.
  const fs::path dvd = install.Documents() / "Brantwell" / "DVD";
  const fs::path temp = install.home / ".cache" / "BrantwellTemp";

  ASSERT_TRUE(desktop.BringUp());
  ::Display* display = desktop.display();
  pt::XServerInput& hand = desktop.Hand();
  if (!hand.Usable()) GTEST_SKIP() << "the XTEST extension or libXtst is missing: skipped";
  ASSERT_TRUE(desktop.Show());
  const TopWindow main = desktop.Main();
  ASSERT_EQ(main.width, 1280);
  ASSERT_EQ(main.height, 800) << "the places the test clicks are the main window's at 1280 x 800";
  XAutoRepeatOff(display);
  XFlush(display);
  WaitForStillScreen(display);

  ASSERT_NO_FATAL_FAILURE(DropClipAndAddItToTheTitle(desktop, clip, kClipToTitleAt1280));
  for (const Point p : {kBurnTabAt1280, kDvdFolderChoiceAt1280}) {
    hand.Click(main.x + p.x, main.y + p.y);
    WaitForStillScreen(display);
  }
  desktop.Save(name + "-burn-page");
  ASSERT_TRUE(WaitUntil([&] { return fs::is_directory(dvd); }, 10s)) << "the DVD folder choice was not taken";

  hand.Click(main.x + kStartAt1280.x, main.y + kStartAt1280.y);
  std::optional<TopWindow> job;
  ASSERT_TRUE(WaitUntil([&] { return (job = WindowTitled(display, kJobTitle)).has_value() || !BoxesBesideTheJob(display, main.id).empty(); }, 60s))
      << "Start showed nothing";
  ASSERT_TRUE(job.has_value()) << "no job window: " << Describe(ViewableTopWindows(display));
  ASSERT_TRUE(WaitUntil([&] { return !JobFolders(temp).empty() && !StagingFolders(dvd).empty(); }, 30s))
      << "the job made no folder in " << temp << " or " << dvd;
  // The screen changes while the job encodes: no wait for a still one, which would come only
  // with its end.
  desktop.Save(name + "-job");
  ASSERT_FALSE(LogHolds(install.root.path, "Job ended: ")) << "the job ended before the hang-up";

  // A closed terminal: the shell passes the hang-up on, and the kernel sends its own.
  ASSERT_EQ(kill(desktop.Program(), SIGHUP), 0);
  ASSERT_EQ(kill(desktop.Program(), SIGHUP), 0);
  EXPECT_TRUE(WaitUntil([&] { return !WindowTitled(display, kJobTitle); }, 30s))
      << "the job runs on after the hang-up; windows: " << Describe(ViewableTopWindows(display));
  EXPECT_TRUE(WaitUntil([&] { return JobFolders(temp).empty(); }, 10s)) << "the job's folder stays in " << temp;
  EXPECT_TRUE(WaitUntil([&] { return StagingFolders(dvd).empty(); }, 10s))
      << "the job's working folder stays in " << dvd;
  EXPECT_TRUE(LogHolds(install.root.path, "The session ends: the job is stopped")) << "the log does not say so";

  // The close asks whether to save the titles, and that question is the user's: No.
  const std::optional<int> status = SayNoToTheSaveQuestion(desktop, main, name);
  EXPECT_EQ(status, std::optional<int>(0)) << "the program did not end as a close ends it (129: the hang-up killed it)";
  std::error_code error;
  EXPECT_TRUE(fs::is_empty(dvd, error)) << "the job left something in " << dvd;
}

INSTANTIATE_TEST_SUITE_P(Desktops, JobSessionEndUnderX, EveryDesktop(), ManagerName);

}  // namespace
