// Whole output jobs through the program's main window, as a user makes them: job-demo imports
// generated clips, makes two titles with the edit page's commands (title 1: two clips with a
// cross-fade, title 2: one clip), keeps the menu the program starts with (the default
// template), sets the burn page by clicks and typing, clicks Start and answers every box from
// the keyboard. The job goes to a DVD folder, an ISO image and a pseudo-drive burned twice
// (the second copy erases it first); libdvdread and libdvdnav read each back.

#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engines/DiscTools/DvdVerifier.h"
#include "engines/QM_OutputCtrl/testing/DiscPlayer.h"
#include "engines/QM_OutputCtrl/testing/DiscTitles.h"
#include "engines/media/testing/MediaFixtures.h"
#include "platform/testing/Watchdog.h"

namespace {

namespace fs = std::filesystem;
using engines::media::testing::RunProgram;
using outputctrl::testing::TitleSeconds;
using outputctrl::testing::VolumeLabel;

struct DemoRun {
  int status = -1;
  std::string output;
  std::vector<double> titleLengths;  // from its storyboard lines
  std::vector<std::string> boxes;    // the texts of the boxes it answered
};

// Runs job-demo with its standard output captured (the arguments are the test's own paths);
// with `limitSeconds`, it is killed once that time is up.
DemoRun RunJobDemo(const std::vector<std::string>& arguments, int limitSeconds = 0) {
  std::string command = "'" + std::string(BRANTWELL_BIN_DIR) + "/job-demo'";
  if (limitSeconds > 0) command = "timeout -s KILL " + std::to_string(limitSeconds) + " " + command;
  for (const std::string& argument : arguments) command += " '" + argument + "'";
  command += " 2>&1";
  DemoRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[1024];
  while (std::fgets(buffer, sizeof buffer, pipe)) run.output += buffer;
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::istringstream lines(run.output);
  for (std::string line; std::getline(lines, line);) {
    double length = 0;
    int title = 0;
    if (std::sscanf(line.c_str(), "title %d length=%lf", &title, &length) == 2) run.titleLengths.push_back(length);
    if (line.rfind("box: ", 0) == 0) run.boxes.push_back(line.substr(5));
  }
  return run;
}

// A generated clip of `seconds`, 320 x 240 at 25 fps with a tone; made once per test run.
std::string Clip(const std::string& name, const std::string& source, double seconds) {
  const fs::path path = engines::media::testing::FixtureFolder() / ("mainwindow_job_" + name + ".mp4");
  if (fs::exists(path)) return path.string();
  const fs::path part = path.string() + "." + std::to_string(getpid()) + ".part.mp4";
  const std::string length = std::to_string(seconds);
  if (RunProgram({"ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-f", "lavfi", "-i",
                  source + "=size=320x240:rate=25:duration=" + length, "-f", "lavfi", "-i",
                  "sine=frequency=440:sample_rate=48000:duration=" + length, "-ac", "2", "-c:v", "libx264", "-preset",
                  "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", part.string()}) != 0)
    return {};
  fs::rename(part, path);
  return path.string();
}

// The titles each button of the first menu page plays, pressed on a disc started afresh.
std::vector<std::vector<int>> ButtonTitles(const std::string& path) {
  std::vector<std::vector<int>> played;
  int count = 0;
  for (int button = 1; count == 0 || button <= count; ++button) {
    outputctrl::testing::DiscPlayer player(path);
    std::vector<int> titles;
    if (!player.ok() || player.RunToMenu(titles) != 0) return played;
    if (count == 0) count = player.ButtonCount();
    if (count == 0) return played;
    titles.clear();
    if (!player.Press(button)) return played;
    player.RunToMenu(titles);
    played.push_back(titles);
  }
  return played;
}

class JobThroughMainWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/job-main-window-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_root = pattern;
    a = Clip("a", "testsrc", 2.0);
    b = Clip("b", "smptebars", 2.0);
    c = Clip("c", "rgbtestsrc", 1.5);
    ASSERT_FALSE(a.empty() || b.empty() || c.empty()) << "ffmpeg could not make the clips";
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(m_root, ignored);
  }
  fs::path m_root;
  std::string a, b, c;
};

TEST_F(JobThroughMainWindow, TwoTitlesWithTheDefaultMenuToAFolderAnImageAndTwoBurnedCopies) {
  platform::testing::Watchdog watchdog(std::chrono::seconds(290));
  struct Case {
    const char* what;
    std::string target;  // kind:path
    std::string path;    // what libdvdread opens
    bool wide;
    int copies;
    size_t boxes;  // the boxes answered: the success box and the close's save question; a
                   // second copy adds two
  };
  const std::vector<Case> cases = {
      {"DVD folder", "folder:" + (m_root / "dvd").string(), (m_root / "dvd").string(), true, 1, 2},
      {"ISO image", "iso:" + (m_root / "disc.iso").string(), (m_root / "disc.iso").string(), false, 1, 2},
      {"pseudo-drive, two copies", "disc:" + (m_root / "drive.bin").string(), (m_root / "drive.bin").string(), true,
       2, 4},
  };
  for (const Case& job : cases) {
    SCOPED_TRACE(job.what);
    const fs::path temp = m_root / "temp";
    std::vector<std::string> arguments = {"--title", a + "," + b, "--title", c, "--transition", "CrossFade", "--menu",
                                          "--label", "HOLIDAY 26", "--temp", temp.string(), "--target", job.target,
                                          "--print-storyboard"};
    if (job.wide) arguments.push_back("--16x9");
    if (job.copies > 1) arguments.insert(arguments.end(), {"--copies", std::to_string(job.copies)});
    const DemoRun run = RunJobDemo(arguments);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("outcome succeeded"), std::string::npos) << run.output;
    EXPECT_EQ(run.boxes.size(), job.boxes) << run.output;
    ASSERT_EQ(run.titleLengths.size(), 2u) << run.output;

    const disctools::DvdCheck check = disctools::InspectDvd(job.path);
    ASSERT_TRUE(check.ok) << check.error;
    ASSERT_EQ(check.summary.titles.size(), 2u) << disctools::DescribeSummary(check.summary);
    for (const disctools::DvdTitleInfo& title : check.summary.titles) {
      EXPECT_EQ(title.width, 720);
      EXPECT_EQ(title.height, 480);
      EXPECT_FALSE(title.pal);
      EXPECT_EQ(title.aspect, job.wide ? disctools::DvdAspect::SixteenNine : disctools::DvdAspect::FourThree);
      EXPECT_EQ(title.audioFormat, 0) << "AC-3";
    }
    const std::vector<double> seconds = TitleSeconds(job.path);
    ASSERT_EQ(seconds.size(), 2u);
    for (size_t i = 0; i < 2; ++i) EXPECT_NEAR(seconds[i], run.titleLengths[i], 0.2) << "title " << i + 1;
    // The menu: a button plays title 1, another title 2.
    const std::vector<std::vector<int>> buttons = ButtonTitles(job.path);
    EXPECT_NE(std::find(buttons.begin(), buttons.end(), std::vector<int>{1}), buttons.end()) << buttons.size();
    EXPECT_NE(std::find(buttons.begin(), buttons.end(), std::vector<int>{2}), buttons.end()) << buttons.size();
    // A folder has no volume; the image and the disc carry the label typed.
    if (job.target.rfind("folder:", 0) != 0) EXPECT_EQ(VolumeLabel(job.path), "HOLIDAY 26");
    // The job's own folder went with the job.
    EXPECT_TRUE(fs::is_empty(temp)) << fs::directory_iterator(temp)->path();
  }
}

}  // namespace

// A clip of ten hours at one picture a second (a time-lapse camera's) makes a title the disc
// cannot hold: Start refuses it at once, naming the title, instead of encoding for hours.
// (Should a job start after all, it is cancelled as soon as it encodes; should a window wait
// for an answer job-demo does not give, job-demo is ended: the test ends either way.)
TEST_F(JobThroughMainWindow, ATitleTooLongForTheDiscIsRefusedAtStart) {
  platform::testing::Watchdog watchdog(std::chrono::seconds(240));
  const fs::path clip = engines::media::testing::FixtureFolder() / "mainwindow_job_ten_hours.mp4";
  if (!fs::exists(clip)) {
    const fs::path part = clip.string() + "." + std::to_string(getpid()) + ".part.mp4";
    ASSERT_EQ(RunProgram({"ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-f", "lavfi", "-i",
                          "color=c=0x3366aa:size=320x240:rate=1:duration=36000", "-c:v", "libx264", "-preset",
                          "ultrafast", "-g", "600", "-pix_fmt", "yuv420p", part.string()}),
              0);
    fs::rename(part, clip);
  }
  const fs::path temp = m_root / "temp";
  const DemoRun run = RunJobDemo({"--title", clip.string(), "--no-menu", "--quality", "0", "--temp", temp.string(),
                                  "--target", "iso:" + (m_root / "disc.iso").string(), "--cancel-at", "encode",
                                  "--print-storyboard"},
                                 150);
  EXPECT_EQ(run.status, 1) << run.output;
  ASSERT_EQ(run.titleLengths.size(), 1u) << run.output;
  EXPECT_NEAR(run.titleLengths[0], 36000, 1) << run.output;
  // 36000 s at 5120 x 1024 bit/s: 22500 MB, against the 4483 MB of a single-layer disc. The
  // other box is the close's save question.
  ASSERT_EQ(run.boxes.size(), 2u) << run.output;
  EXPECT_NE(run.boxes[0].find("22500 MB"), std::string::npos) << run.boxes[0];
  EXPECT_NE(run.boxes[0].find("4483 MB"), std::string::npos) << run.boxes[0];
  EXPECT_NE(run.boxes[0].find("Titleset1 (10:00:00)"), std::string::npos) << run.boxes[0];
  EXPECT_NE(run.output.find("Start did not start a job"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("stage encoding"), std::string::npos) << run.output;
  EXPECT_FALSE(fs::exists(m_root / "disc.iso"));
}
