// clip-editor-demo run as a child process, as a developer runs it.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engines/media/testing/MediaFixtures.h"
#include "platform/testing/ChildProcesses.h"
#include "platform/testing/Pictures.h"
#include "platform/testing/Watchdog.h"

namespace {

namespace fs = std::filesystem;

// The process id in the name keeps test runs at the same time from sharing scratch files.
fs::path Scratch(const std::string& name) {
  return fs::path(BRANTWELL_TEST_BIN_DIR) / ("clip-editor-demo-" + std::to_string(getpid()) + "-" + name);
}

// Runs the tool; its exit status, with what it printed in `out`.
int RunDemo(std::vector<std::string> arguments, std::string& out) {
  // The tool's path goes first in the argument list, and RunChild puts the child's output in
  // `out`.
  arguments.insert(arguments.begin(), std::string(BRANTWELL_BIN_DIR) + "/clip-editor-demo");
  return platform::testing::RunChild(arguments, {}, &out);
}

// 3 s of 640 x 480, the left half red and the right half blue.
std::string RedBlueClip() {
  // The clip is made once and reused from the test bin folder. ffmpeg writes to a per-process
  // name, and the file is renamed into place only on success. An ffmpeg failure gives an empty
  // string.
  const fs::path clip = fs::path(BRANTWELL_TEST_BIN_DIR) / "clip-editor-demo-redblue.mp4";
  if (fs::exists(clip)) return clip.string();
  const fs::path temporary = Scratch("redblue.mp4");
  if (engines::media::testing::RunProgram(
          {"ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-f", "lavfi", "-i",
           "color=c=red:size=640x480:rate=25:duration=3,drawbox=x=320:y=0:w=320:h=480:c=blue:t=fill", "-c:v", "libx264",
           "-preset", "ultrafast", "-pix_fmt", "yuv420p", temporary.string()}) != 0)
    return {};
  fs::rename(temporary, clip);
  return clip.string();
}

TEST(ClipEditorDemo, AppliesTheSettingsSavesTheWindowAndPrintsTheTask) {
  // Fails the test if the whole run, clip making included, passes 120 s.
  platform::testing::Watchdog watchdog(std::chrono::seconds(120));
  const std::string clip = RedBlueClip();
  ASSERT_FALSE(clip.empty());
  const fs::path shot = Scratch("editor.png");
  std::string out;
  // Opens page 1 with the negative effect and a crop of the clip's left half, then ends with --ok
  // so the task is printed.
  ASSERT_EQ(RunDemo({"--page", "1", "--negative", "--crop", "0,0,320,480", "--ok", "--shot", shot.string(), clip}, out),
            0);
  EXPECT_NE(out.find("EffectFlags=4\n"), std::string::npos) << out;
  EXPECT_NE(out.find("CropRect=0,0,320,480\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Answer=65536\n"), std::string::npos) << out;
  platform::testing::Image image;
  ASSERT_TRUE(platform::testing::LoadPng(shot.string(), &image));
  fs::remove(shot);
  // The window at its size; the result view, on the right, shows the red half negated: cyan.
  EXPECT_EQ(image.width, 830);
  EXPECT_EQ(image.height, 587);
  // A point in the result view: cyan means low red with high green and blue, within the thresholds
  // below.
  const uint32_t pixel = image.At(617, 194);
  const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
  EXPECT_TRUE(r < 80 && g > 180 && b > 180) << r << "," << g << "," << b;
}

TEST(ClipEditorDemo, RefusesABadCommandLineAndAFileItCannotEdit) {
  platform::testing::Watchdog watchdog(std::chrono::seconds(60));
  std::string out;
  // Three bad command lines give 2: a crop of two numbers, page 9 above the limit of 4, and no
  // --shot.
  EXPECT_EQ(RunDemo({"--crop", "1,2", "--shot", "x.png", "clip.mp4"}, out), 2);
  EXPECT_EQ(RunDemo({"--page", "9", "--shot", "x.png", "clip.mp4"}, out), 2);
  EXPECT_EQ(RunDemo({"clip.mp4"}, out), 2);
  const fs::path notVideo = Scratch("notes.txt");
  std::ofstream(notVideo) << "not a video";
  // A well-formed command line on a text file gives 1, since the file cannot be read as a video.
  EXPECT_EQ(RunDemo({"--shot", Scratch("none.png").string(), notVideo.string()}, out), 1);
  fs::remove(notVideo);
}

}  // namespace
