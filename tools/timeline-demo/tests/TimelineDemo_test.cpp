// timeline-demo run as a child process, as a developer runs it.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engines/media/testing/MediaFixtures.h"
#include "platform/testing/ChildProcesses.h"
#include "platform/testing/Pictures.h"
#include "platform/testing/Watchdog.h"

namespace {

namespace fs = std::filesystem;
using engines::media::testing::Fixture;

struct Result {
  int status = -1;
  std::string output;
};

// Runs the tool with its standard output captured (its arguments are the tests' own paths).
Result RunDemo(const std::vector<std::string>& arguments) {
  // The tool's path is built from BRANTWELL_BIN_DIR, and the test's own arguments follow it
  // unchanged.
  std::vector<std::string> command = {std::string(BRANTWELL_BIN_DIR) + "/timeline-demo"};
  command.insert(command.end(), arguments.begin(), arguments.end());
  Result result;
  // The exit status from RunChild goes into the result, and the child's standard output is
  // collected in result.output, so each assertion can print what the tool said.
  result.status = platform::testing::RunChild(command, {}, &result.output);
  return result;
}

// The process id in the name keeps two test processes running at once from writing or removing
// each other's screenshot.
fs::path Shot(const std::string& name) {
  return fs::path(BRANTWELL_TEST_BIN_DIR) / ("timeline-demo-" + std::to_string(getpid()) + "-" + name);
}

TEST(TimelineDemo, ShowsAClipPerFileWithItsTransitionAndSavesTheWindow) {
  platform::testing::Watchdog watchdog(std::chrono::seconds(120));
  const std::string a = Fixture("h264_aac.mp4"), b = Fixture("mpeg4_mp3.avi"), c = Fixture("long_h264.mp4");
  // If any fixture path comes back empty, the test stops here, before the tool is started.
  ASSERT_FALSE(a.empty() || b.empty() || c.empty());
  const fs::path shot = Shot("three.png");
  const Result result = RunDemo({"--transition", "Wipe", "--shot", shot.string(), a, b, c});
  ASSERT_EQ(result.status, 0) << result.output;
  // 2 + 2 + 3 s, the two joins overlapped by 1 s each (half the 2-s clips).
  double length = 0;
  int clips = 0, transitions = 0;
  // sscanf has to fill all three fields, and the literal "length=" has to match at the very start
  // of the output, so any earlier text fails the parse.
  ASSERT_EQ(std::sscanf(result.output.c_str(), "length=%lf clips=%d transitions=%d", &length, &clips, &transitions), 3)
      << result.output;
  // 2 + 2 + 3 = 7 s, less two overlaps of 1 s, gives 5.0 s, with 0.1 s of slack.
  EXPECT_NEAR(length, 5.0, 0.1);
  EXPECT_EQ(clips, 3);
  EXPECT_EQ(transitions, 3);

  platform::testing::Image image;
  ASSERT_TRUE(platform::testing::LoadPng(shot.string(), &image));
  EXPECT_GE(image.width, 480);
  EXPECT_EQ(image.height, 150);
  // The first clip's thumbnail is the test picture, full of colour, not a blank tile.
  int coloured = 0;
  // The sampled block is x 10–59 and y 30–109, which is 50 × 80 = 4000 pixels. A pixel counts when
  // its strongest and weakest channels differ by more than 60, so a grey or flat tile scores close
  // to zero, and more than 200 (5%) is required.
  for (int y = 30; y < 110; ++y)
    for (int x = 10; x < 60; ++x) {
      const uint32_t p = image.At(x, y);
      // The pixel packs red in bits 16–23, green in bits 8–15 and blue in bits 0–7.
      const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, bl = p & 0xFF;
      coloured += std::max({r, g, bl}) - std::min({r, g, bl}) > 60;
    }
  EXPECT_GT(coloured, 200);
  fs::remove(shot);
}

TEST(TimelineDemo, RefusesBadCommandLinesAndLeavesOutFilesItCannotRead) {
  platform::testing::Watchdog watchdog(std::chrono::seconds(90));
  const std::string clip = Fixture("h264_aac.mp4");
  const fs::path out = Shot("refused.png");
  // Each row gives the expected exit status and text that must appear in the output. Command-line
  // errors exit with 2; a file that can't be read exits with 1, while the readable file still
  // becomes one clip.
  const struct {
    std::vector<std::string> arguments;
    int status;
    const char* output;
  } cases[] = {
      {{}, 2, ""},
      {{"--shot", out.string()}, 2, ""},
      {{"--colour", "red", clip}, 2, ""},
      {{"--transition", std::string(300, 'x'), clip}, 2, ""},
      {{"/nonexistent/clip.mp4", clip}, 1, "clips=1 transitions=1"},
  };
  for (const auto& c : cases) {
    const Result result = RunDemo(c.arguments);
    EXPECT_EQ(result.status, c.status) << ::testing::PrintToString(c.arguments);
    EXPECT_NE(result.output.find(c.output), std::string::npos) << result.output;
    // No row may leave the screenshot behind, including the one that passes --shot with no files.
    EXPECT_FALSE(fs::exists(out));
  }
}

}  // namespace
