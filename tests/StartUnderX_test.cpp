// What the program's start costs: brantwell shown on an X server of the test's own opens none of
// the libraries only some of its work needs (FFmpeg with the two hundred objects beneath it, the
// scalable icon reader) until that work comes: FFmpeg with the first clip dropped on the library.

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/testing/Processes.h"
#include "platform/testing/Watchdog.h"

// Xlib last: its macros (None, Status, Bool ...) must not meet any other header.
#include "ProgramUnderX.h"

#include "platform/testing/XConnection.h"

namespace {

using namespace program_under_x;

// Where a file dropped on the main window at 1280 x 800 lands in the library.
constexpr Point kLibraryDrop{200, 330};

// Whether the process `pid` has a file whose name holds `name` mapped.
bool Maps(pid_t pid, const std::string& name) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  for (std::string line; std::getline(maps, line);)
    if (line.find(name) != std::string::npos) return true;
  return false;
}

TEST(StartUnderX, TheMediaLibrariesOpenWithTheFirstClipNotAtTheStart) {
  if (const std::string missing = Missing(Manager::Bare); !missing.empty())
    GTEST_SKIP() << missing << ": the start under X is skipped";
  platform::testing::Watchdog watchdog(std::chrono::seconds(300));
  ShownProgram desktop("start-x", Manager::Bare);
  ASSERT_TRUE(desktop.BringUp());
  ASSERT_TRUE(desktop.Show());
  WaitForStillScreen(desktop.display());
  for (const char* library : {"libavcodec.so", "libavformat.so", "libavfilter.so", "libswscale.so", "librsvg-2.so"})
    EXPECT_FALSE(Maps(desktop.Program(), library)) << library << " was opened by the start";

  const fs::path clip = desktop.install.root.path / "Strand.mp4";
  ASSERT_EQ(platform::testing::RunProgram({"ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-f", "lavfi", "-i",
                                           "testsrc2=size=320x240:rate=25:duration=2", "-c:v", "mpeg4", clip.string()}),
            0);
  ASSERT_TRUE(DropOnLibrary(desktop, kLibraryDrop, clip));
  EXPECT_TRUE(Maps(desktop.Program(), "libavcodec.so")) << "the clip's thumbnail came without FFmpeg";
}

}  // namespace
