// An ISO image named in a folder that does not exist yet, made with real X input (XTEST)
// against the built program on an X server of the test's own (1280 x 800), on a bare server
// and under a window manager (openbox): a short clip dropped on the library and added to the
// title, "Save as ISO image" chosen on the burn page, a name typed in a new folder, Start. The
// job runs to its end and the image is in the new folder; the box at the end says so and Enter
// closes it. The screens are saved as build/tests-bin/image-folder-x11[-openbox]-*.png.

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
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

class ImageIntoNewFolderUnderX : public ::testing::TestWithParam<Manager> {};

TEST_P(ImageIntoNewFolderUnderX, StartMakesTheFolderAndTheJobWritesTheImage) {
  if (const std::string missing = Missing(GetParam()); !missing.empty()) GTEST_SKIP() << missing << ": skipped";
  const std::string dropTool = std::string(BRANTWELL_TEST_BIN_DIR) + "/xdnd-drop";
  ASSERT_EQ(access(dropTool.c_str(), X_OK), 0) << dropTool << " is not built";
  pt::Watchdog watchdog(std::chrono::seconds(560));
  ShownProgram desktop("image-folder-x11", GetParam());
  const ScratchInstall& install = desktop.install;
  const std::string name = "image-folder-x11" + ManagerSuffix(GetParam());
  const fs::path clip = install.root.path / "Hafen.mp4";
  ASSERT_EQ(mt::RunProgram({"ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-f", "lavfi", "-i",
                            "testsrc2=size=320x240:rate=25:duration=2", "-c:v", "mpeg4", "-q:v", "3", clip.string()}),
            0);
  const fs::path folder = install.root.path / "new images" / "summer";
  const fs::path image = folder / "harbour.iso";

  ASSERT_TRUE(desktop.BringUp());
  ::Display* display = desktop.display();
  pt::XServerInput& hand = desktop.Hand();
  if (!hand.Usable()) GTEST_SKIP() << "the XTEST extension or libXtst is missing: skipped";
  ASSERT_TRUE(desktop.Show());
  const TopWindow main = desktop.Main();
  auto click = [&](Point p) { hand.Click(main.x + p.x, main.y + p.y); };
  auto save = [&](const std::string& step) { SaveScreen(display, fs::path(BRANTWELL_TEST_BIN_DIR) / (name + "-" + step + ".png")); };
  XAutoRepeatOff(display);
  XFlush(display);
  WaitForStillScreen(display);

  ASSERT_NO_FATAL_FAILURE(ChooseAnImageOfTheClip(desktop, clip));
  NameTheImage(desktop, image.string());
  save("named");
  ASSERT_FALSE(fs::exists(folder.parent_path()));
  ASSERT_EQ(BoxesBesideTheJob(display, main.id).size(), 0u) << Describe(ViewableTopWindows(display));

  click(kStartAt1280);
  EXPECT_TRUE(WaitUntil([&] { return WindowTitled(display, "Converting").has_value() || !BoxesBesideTheJob(display, main.id).empty(); }, 60s))
      << "Start showed nothing";
  // The job's end (or a refusal) puts up a box.
  ASSERT_TRUE(WaitUntil([&] { return !BoxesBesideTheJob(display, main.id).empty(); }, 420s))
      << "no box came; the windows: " << Describe(ViewableTopWindows(display));
  WaitForStillScreen(display);
  save("end");
  EXPECT_TRUE(fs::is_regular_file(image)) << "the image is not in the new folder";
  std::error_code error;
  EXPECT_GT(fs::file_size(image, error), 0u);
  hand.Tap("Return");
  EXPECT_TRUE(WaitUntil([&] { return ProgramWindows(display, main).size() == 1; }, 60s))
      << Describe(ViewableTopWindows(display));
}

INSTANTIATE_TEST_SUITE_P(Desktops, ImageIntoNewFolderUnderX, EveryDesktop(),
                         ManagerName);

}  // namespace
