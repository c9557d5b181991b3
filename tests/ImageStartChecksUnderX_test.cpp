// Start pressed with real X input (XTEST) on an ISO image the job could not write when it comes
// to it, after every title is encoded: the built program on an X server of the test's own
// (1280 x 800), on a bare server and under each window manager; a short clip dropped on the
// library and added to the title, "Save as ISO image" chosen on the burn page and a name typed
// that is a folder's, then (where one can be made) a name in a read-only folder. Each time a box
// says why at once and Enter closes it; no job window comes, the log says the start was
// refused, and the folder of the image's name keeps what it held. The screens are saved as
// build/tests-bin/image-start-x11[-openbox|-fluxbox]-*.png.

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engines/media/testing/MediaFixtures.h"
#include "platform/testing/ChildProcesses.h"
#include "platform/testing/Pictures.h"
#include "platform/testing/Processes.h"
#include "platform/testing/ReadOnlyFolder.h"
#include "platform/testing/Watchdog.h"
#include "platform/testing/XServerInput.h"

// Xlib last: its macros (None, Status, Bool ...) must not meet any other header.
#include "ProgramUnderX.h"

#include "platform/testing/XConnection.h"

namespace {

using namespace program_under_x;
namespace mt = engines::media::testing;
namespace pt = platform::testing;

class ImageStartChecksUnderX : public ::testing::TestWithParam<Manager> {};

TEST_P(ImageStartChecksUnderX, StartRefusesAnImageUnderAFoldersNameOrInAReadOnlyFolder) {
  if (const std::string missing = Missing(GetParam()); !missing.empty()) GTEST_SKIP() << missing << ": skipped";
  // Before any thread of the test: the superuser's read-only folder is a mount of the test's
  // own, which the program it starts sees too.
  const std::string mounts = pt::PrivateMountNamespace();
  const std::string dropTool = std::string(BRANTWELL_TEST_BIN_DIR) + "/xdnd-drop";
  ASSERT_EQ(access(dropTool.c_str(), X_OK), 0) << dropTool << " is not built";
  pt::Watchdog watchdog(std::chrono::seconds(400));
  ShownProgram desktop("image-start-x11", GetParam(), 1280, ScreenHeightFor1280x800(GetParam()));
  const ScratchInstall& install = desktop.install;
  const std::string name = "image-start-x11" + ManagerSuffix(GetParam());
  const fs::path clip = install.root.path / "Hafen.mp4";
  ASSERT_EQ(mt::RunProgram({"ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-f", "lavfi", "-i",
                            "testsrc2=size=320x240:rate=25:duration=2", "-c:v", "mpeg4", "-q:v", "3", clip.string()}),
            0);
  // A folder named as an image would be, holding a file of the user's.
  const fs::path named = install.root.path / "images" / "summer.iso";
  fs::create_directories(named);
  ASSERT_TRUE(pt::WriteTextFile(named / "notes.txt", "kept\n"));
  pt::ReadOnlyFolder readOnly(install.root.path / "read-only");

  struct Case {
    std::string what, image, logged;
  };
  std::vector<Case> cases = {
      {"folder-name", named.string(), "Start refused: The ISO image cannot be written as " + named.string()}};
  if (readOnly.WhyNot().empty())
    cases.push_back({"read-only", (readOnly.Path() / "summer.iso").string(),
                     "Start refused: The ISO image cannot be written into the folder " + readOnly.Path().string() +
                         ": " + readOnly.WriteError()});
  else
    std::cout << "the read-only folder is skipped: " << readOnly.WhyNot() << "\n";

  ASSERT_TRUE(desktop.BringUp());
  ::Display* display = desktop.display();
  pt::XServerInput& hand = desktop.Hand();
  if (!hand.Usable()) GTEST_SKIP() << "the XTEST extension or libXtst is missing: skipped";
  ASSERT_TRUE(desktop.Show());
  const TopWindow main = desktop.Main();
  ASSERT_EQ(main.width, 1280);
  ASSERT_EQ(main.height, 800) << "the places the test clicks are the main window's at 1280 x 800";
  auto click = [&](Point p) { hand.Click(main.x + p.x, main.y + p.y); };
  auto jobShown = [&] { return WindowTitled(display, "Converting").has_value(); };
  XAutoRepeatOff(display);
  XFlush(display);
  WaitForStillScreen(display);

  ASSERT_NO_FATAL_FAILURE(ChooseAnImageOfTheClip(desktop, clip));

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NameTheImage(desktop, c.image);
    ASSERT_EQ(ProgramWindows(display, main).size(), 1u) << Describe(ViewableTopWindows(display));

    click(kStartAt1280);
    std::optional<TopWindow> box;
    ASSERT_TRUE(WaitUntil([&] { return jobShown() || (box = OtherWindow(display, main.id)).has_value(); }, 30s))
        << "Start showed nothing";
    EXPECT_FALSE(jobShown()) << "the job started: " << Describe(ViewableTopWindows(display));
    WaitForStillScreen(display);
    desktop.Save(name + "-" + c.what);
    EXPECT_TRUE(WaitUntil([&] { return LogHolds(install.root.path, c.logged); }, 10s))
        << "the log does not say: " << c.logged;
    hand.Tap("Return");
    EXPECT_TRUE(WaitUntil([&] { return ProgramWindows(display, main).size() == 1; }, 20s))
        << Describe(ViewableTopWindows(display));
    // Nothing comes after the box: no job, no further question.
    std::this_thread::sleep_for(2s);
    EXPECT_FALSE(jobShown());
    EXPECT_EQ(ProgramWindows(display, main).size(), 1u) << Describe(ViewableTopWindows(display));
  }
  EXPECT_EQ(ReadText(named / "notes.txt"), "kept\n");
}

INSTANTIATE_TEST_SUITE_P(Desktops, ImageStartChecksUnderX, EveryDesktop(), ManagerName);

}  // namespace
