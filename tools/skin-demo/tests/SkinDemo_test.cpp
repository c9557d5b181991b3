// skin-demo run as a child process: the pictures it saves from synthetic input on the
// headless display, with none of the classic frame's colours; and, under Xvfb with the sdl
// display, one window with its title and a task-bar button, its hint without one, and a
// SIGTERM that closes it as the desktop's close request would.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/ChildProcesses.h"
#include "platform/testing/Pictures.h"
#include "platform/testing/Processes.h"
#include "platform/testing/Watchdog.h"
#include "platform/testing/XServerInput.h"
#include "platform/user/WinUser.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using platform::testing::RunChild;

const std::string kDemo = std::string(BRANTWELL_BIN_DIR) + "/skin-demo";

// What a program prints on its standard output.
std::string Output(const std::vector<std::string>& arguments) {
  std::string text;
  RunChild(arguments, {}, &text);
  return text;
}

uint32_t Rgb(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

TEST(SkinDemo, SavesEveryLookWithoutTheClassicFrameColours) {
  platform::testing::Watchdog watchdog(std::chrono::seconds(120));
  const platform::testing::ScratchFolder scratch(fs::path(BRANTWELL_TEST_BIN_DIR) /
                                                ("skin-demo-" + std::to_string(getpid())));
  const fs::path& folder = scratch.path;
  ASSERT_EQ(RunChild({kDemo, "--screenshot", folder.string()}, {"BRANTWELL_DISPLAY=headless"}), 0);
  const uint32_t classic[] = {Rgb(GetSysColor(COLOR_ACTIVECAPTION)), Rgb(GetSysColor(COLOR_INACTIVECAPTION)),
                              Rgb(GetSysColor(COLOR_BTNFACE))};
  std::map<std::string, platform::testing::Image> pictures;
  for (const char* name : {"active.png", "inactive.png", "close-hot.png", "scrolled.png", "maximized.png", "hint.png"}) {
    platform::testing::Image image;
    ASSERT_TRUE(platform::testing::LoadPng((folder / name).string(), &image)) << name;
    pictures[name] = image;
    int found = 0;
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x) {
        // The system-menu icon is the stock application icon.
        if (x < 26 && y < 24) continue;
        for (uint32_t colour : classic) found += (image.At(x, y) & 0xFFFFFF) == colour;
      }
    EXPECT_EQ(found, 0) << name << " shows classic frame colours";
  }
  EXPECT_EQ(pictures["active.png"].width, 640);
  EXPECT_EQ(pictures["active.png"].height, 440);
  EXPECT_GT(pictures["maximized.png"].width, 640);
  // The hint takes the skin's system colours, as every window of the program does.
  std::string systemColors;
  {
    std::ifstream in(fs::path(BRANTWELL_BIN_DIR) / "Skin" / "Default" / "SystemColors.ini");
    systemColors.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const size_t infoKey = systemColors.find("\nINFOBK=#");
  ASSERT_NE(infoKey, std::string::npos) << "the default skin names the hint's colour";
  const uint32_t skinInfo = std::stoul(systemColors.substr(infoKey + 9, 6), nullptr, 16);
  ASSERT_NE(skinInfo, Rgb(GetSysColor(COLOR_INFOBK))) << "the skin's hint colour differs from the classic one";
  int skinned = 0, classicHint = 0;
  const auto& hintPicture = pictures["hint.png"];
  for (int y = 0; y < hintPicture.height; ++y)
    for (int x = 0; x < hintPicture.width; ++x) {
      skinned += (hintPicture.At(x, y) & 0xFFFFFF) == skinInfo;
      classicHint += (hintPicture.At(x, y) & 0xFFFFFF) == Rgb(GetSysColor(COLOR_INFOBK));
    }
  EXPECT_GT(skinned, 100) << "the hint is drawn in the skin's colour";
  EXPECT_EQ(classicHint, 0) << "the hint shows the classic hint colour";
  const auto& active = pictures["active.png"];
  const auto& hot = pictures["close-hot.png"];
  EXPECT_NE(active.At(active.width - 16, 12), hot.At(hot.width - 16, 12)) << "the close button lights up";
  EXPECT_NE(platform::testing::CompareImages(active, pictures["inactive.png"]).same, true) << "the caption dims";
  EXPECT_NE(platform::testing::CompareImages(active, pictures["scrolled.png"]).same, true) << "the view scrolled";
  EXPECT_EQ(RunChild({kDemo, "--screenshot"}), 2);
  EXPECT_EQ(RunChild({kDemo, "--size"}), 2);
}

TEST(SkinDemo, UnderXvfbItIsOneTaskBarWindowAndItsHintIsNot) {
  if (access("/usr/bin/Xvfb", X_OK) != 0 || access("/usr/bin/xprop", X_OK) != 0)
    GTEST_SKIP() << "Xvfb or xprop is not installed: the check under X is skipped";
  platform::testing::Watchdog watchdog(std::chrono::seconds(150));
  platform::testing::ScopedXvfb server;
  const std::string display = server.Display();
  ASSERT_FALSE(display.empty()) << "Xvfb did not come up";
  // Killed when it goes: the display layer turns SIGTERM into a quit request the demo may not
  // be reading yet.
  platform::testing::KeptChild demo({kDemo, "--show-hint"}, {"DISPLAY=" + display, "BRANTWELL_DISPLAY=sdl"});
  ASSERT_TRUE(demo.Started());
  auto properties = [&](const std::string& name) {
    // A window that is not there yet answers on standard error: nothing read is not found.
    return Output({"/usr/bin/xprop", "-display", display, "-name", name, "WM_NAME", "_NET_WM_STATE"});
  };
  std::string form, hint;
  // A loaded machine (or a sanitized build) may take many seconds to show the two windows.
  for (int i = 0; i < 500 && demo.Keep(); ++i) {
    form = properties("Brantwell skin demo");
    hint = properties("Close");
    if (form.find("WM_NAME") != std::string::npos && hint.find("SKIP_TASKBAR") != std::string::npos)
      break;
    std::this_thread::sleep_for(100ms);
  }
  EXPECT_NE(form.find("\"Brantwell skin demo\""), std::string::npos) << form;
  EXPECT_EQ(form.find("SKIP_TASKBAR"), std::string::npos) << "the form has a task-bar button: " << form;
  EXPECT_NE(hint.find("_NET_WM_STATE_SKIP_TASKBAR"), std::string::npos) << "the hint has none: " << hint;
}

// The terminate signal a session manager or `kill` sends: SDL turns it into its quit event,
// which is the desktop's close request for the demo's form, and the demo ends as when its
// user closes it.
TEST(SkinDemo, UnderXvfbTheTerminateSignalClosesIt) {
  if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed: the check under X is skipped";
  platform::testing::Watchdog watchdog(std::chrono::seconds(150));
  platform::testing::ScopedXvfb server;
  ASSERT_FALSE(server.Display().empty()) << "Xvfb did not come up";
  platform::testing::XServerInput x(server.Display());
  if (!x.Usable()) GTEST_SKIP() << "libX11 or libXtst is missing: the check under X is skipped";
  const std::vector<std::string> environment{"DISPLAY=" + server.Display(), "BRANTWELL_DISPLAY=sdl"};
  pid_t demo = -1;
  // A demo that could not reach a server that came up a moment ago is started again.
  for (int attempt = 0; attempt < 3; ++attempt) {
    demo = platform::testing::StartChild({kDemo}, environment);
    ASSERT_GT(demo, 0);
    bool ended = false;
    for (int i = 0; i < 600 && !x.FindWindow("Brantwell skin demo"); ++i) {
      if (waitpid(demo, nullptr, WNOHANG) == demo) {
        ended = true;
        break;
      }
      std::this_thread::sleep_for(100ms);
    }
    if (!ended) break;
    demo = -1;
  }
  ASSERT_GT(demo, 0) << "the demo ended on its own three times";
  ASSERT_NE(x.FindWindow("Brantwell skin demo"), 0ul) << "the form did not show";
  kill(demo, SIGTERM);
  int status = -1;
  for (int i = 0; i < 200; ++i, std::this_thread::sleep_for(100ms))
    if (waitpid(demo, &status, WNOHANG) == demo) break;
  if (status == -1) {
    kill(demo, SIGKILL);
    waitpid(demo, nullptr, 0);
    FAIL() << "still running 20 s after SIGTERM";
  }
  EXPECT_TRUE(WIFEXITED(status)) << "ended by a signal: " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
}

}  // namespace
