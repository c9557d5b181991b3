// job-demo run as a child process, as a developer runs it: command lines it refuses, the
// storyboard it prints, a short job to a DVD folder with its pictures, and a cancelled one.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "engines/media/testing/MediaFixtures.h"
#include "platform/testing/Watchdog.h"

namespace {

namespace fs = std::filesystem;
using engines::media::testing::RunProgram;

struct Result {
  int status = -1;
  std::string output;
};

// Runs the tool with its standard output and errors captured (the arguments are the tests'
// own paths).
Result RunDemo(const std::vector<std::string>& arguments) {
  std::string command = "'" + std::string(BRANTWELL_BIN_DIR) + "/job-demo'";
  for (const std::string& argument : arguments) command += " '" + argument + "'";
  command += " 2>&1";
  Result result;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return result;
  char buffer[1024];
  while (std::fgets(buffer, sizeof buffer, pipe)) result.output += buffer;
  const int status = pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// A generated 1.5-s clip with a tone, made once per test run.
std::string ShortClip() {
  const fs::path path = engines::media::testing::FixtureFolder() / "job_demo_clip.mp4";
  if (fs::exists(path)) return path.string();
  const fs::path part = path.string() + "." + std::to_string(getpid()) + ".part.mp4";
  if (RunProgram({"ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-f", "lavfi", "-i",
                  "testsrc=size=320x240:rate=25:duration=1.5", "-f", "lavfi", "-i",
                  "sine=frequency=440:sample_rate=48000:duration=1.5", "-ac", "2", "-c:v", "libx264", "-preset",
                  "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", part.string()}) != 0)
    return {};
  fs::rename(part, path);
  return path.string();
}

class JobDemo : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/job-demo-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_root = pattern;
    m_clip = ShortClip();
    ASSERT_FALSE(m_clip.empty()) << "ffmpeg could not make the clip";
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(m_root, ignored);
  }
  fs::path m_root;
  std::string m_clip;
};

TEST_F(JobDemo, RefusesABadCommandLineBeforeStarting) {
  platform::testing::Watchdog watchdog(std::chrono::seconds(60));
  const std::string folder = "folder:" + (m_root / "dvd").string();
  const std::vector<std::vector<std::string>> refused = {
      {},
      {"--target", folder},
      {"--title", (m_root / "missing.mp4").string()},
      {"--title", m_clip + ","},
      {"--title", m_clip, "--target", "tape:" + (m_root / "x").string()},
      {"--title", m_clip, "--target", "folder:"},
      {"--title", m_clip, "--quality", "3"},
      {"--title", m_clip, "--target", "disc:" + (m_root / "d.bin").string(), "--copies", "0"},
      {"--title", m_clip, "--target", folder, "--copies", "2"},
      {"--title", m_clip, "--target", folder, "--cancel-at", "burn"},
      {"--title", m_clip, "--cancel-at", "encode"},
      {"--title", m_clip, "--cancel-at", "later"},
      {"--title", m_clip, "--colour"},
      {"--title", m_clip, "--transition"},
  };
  for (const auto& arguments : refused) {
    std::string line;
    for (const std::string& argument : arguments) line += argument + " ";
    const Result result = RunDemo(arguments);
    EXPECT_EQ(result.status, 2) << line << "\n" << result.output;
    EXPECT_NE(result.output.find("usage: job-demo"), std::string::npos) << line;
  }
  EXPECT_FALSE(fs::exists(m_root / "dvd"));
}

TEST_F(JobDemo, PrintsTheStoryboardAndRunsNoJobWithoutATarget) {
  platform::testing::Watchdog watchdog(std::chrono::seconds(120));
  const Result result =
      RunDemo({"--title", m_clip + "," + m_clip, "--title", m_clip, "--transition", "CrossFade", "--print-storyboard"});
  ASSERT_EQ(result.status, 0) << result.output;
  // Title 1: two 1.5-s clips overlapped by the cross-fade; title 2: one clip.
  std::smatch match;
  ASSERT_TRUE(std::regex_search(result.output, match, std::regex(R"(title 1 length=([0-9.]+) clips=2\n)")))
      << result.output;
  EXPECT_LT(std::stod(match[1]), 3.0);
  EXPECT_TRUE(std::regex_search(result.output, std::regex(R"(title 2 length=1\.[45][0-9]* clips=1\n)"))) << result.output;
  const std::regex clip("clip " + std::regex_replace(m_clip, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") +
                        R"( Begin=[0-9.]+ PhysicalBegin=0\.000 Length=1\.[45][0-9]* .*Transition=CrossFade )");
  EXPECT_EQ(std::distance(std::sregex_iterator(result.output.begin(), result.output.end(), clip), std::sregex_iterator()),
            3)
      << result.output;
  EXPECT_EQ(result.output.find("stage "), std::string::npos) << result.output;
}

TEST_F(JobDemo, MakesADvdFolderTimingEachStageAndSavingThePictures) {
  platform::testing::Watchdog watchdog(std::chrono::seconds(200));
  const fs::path dvd = m_root / "dvd", shots = m_root / "shots", temp = m_root / "temp";
  const Result result = RunDemo({"--title", m_clip, "--no-menu", "--pal", "--quality", "0", "--target",
                                 "folder:" + dvd.string(), "--temp", temp.string(), "--shots", shots.string()});
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_TRUE(std::regex_search(result.output, std::regex(R"(stage encoding [0-9.]+ s\nstage authoring [0-9.]+ s\n)")))
      << result.output;
  EXPECT_TRUE(std::regex_search(result.output, std::regex(R"(job [0-9.]+ s\n)"))) << result.output;
  EXPECT_NE(result.output.find("outcome succeeded"), std::string::npos);
  EXPECT_TRUE(fs::exists(dvd / "VIDEO_TS" / "VIDEO_TS.IFO"));
  for (const char* picture : {"burn-page.png", "encoding.png", "paused.png", "phase.png", "finished.png"})
    EXPECT_GT(fs::exists(shots / picture) ? fs::file_size(shots / picture) : 0u, 1000u) << picture;
  EXPECT_TRUE(fs::is_empty(temp));
}

TEST_F(JobDemo, ACancelledJobExitsWithFailureAndLeavesNoDvd) {
  platform::testing::Watchdog watchdog(std::chrono::seconds(120));
  const fs::path dvd = m_root / "dvd", temp = m_root / "temp";
  const Result result = RunDemo({"--title", m_clip, "--target", "folder:" + dvd.string(), "--temp", temp.string(),
                                 "--cancel-at", "encode"});
  EXPECT_EQ(result.status, 1) << result.output;
  EXPECT_NE(result.output.find("cancel: encoding"), std::string::npos) << result.output;
  EXPECT_NE(result.output.find("outcome cancelled"), std::string::npos) << result.output;
  EXPECT_FALSE(fs::exists(dvd / "VIDEO_TS"));
  EXPECT_TRUE(fs::is_empty(temp));
}

}  // namespace
