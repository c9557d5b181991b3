// A message taller than the screen, as a user meets it on an X desktop: brantwell runs on an X
// server of the test's own (the sdl display), on a bare server and under a window manager
// (openbox), with a language whose text for "select a video first" runs to 5,000 lines. "Add to
// Title" clicked with an empty library raises that message: its box stays on the screen with its
// button, Enter answers it, and so does a click on the button (real X input through XTEST). The
// screens are saved as build/tests-bin/tall-message-x[-openbox]-*.png. Built on its own (it
// includes Xlib).

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/testing/Watchdog.h"
#include "platform/testing/XServerInput.h"

// Xlib last: its macros (None, Status, Bool ...) must not meet any other header.
#include "ProgramUnderX.h"

#include "platform/testing/XConnection.h"

namespace {

using namespace program_under_x;
namespace pt = platform::testing;

constexpr int kScreenWidth = 1280, kScreenHeight = 800;
// The library's "Add to Title" button on the main window at 1280 x 800.
constexpr Point kAddToTitle{74, 404};
constexpr int kLines = 5000;

// The program folder's languages, its English text for `key` replaced by `lines` lines.
void WriteLongLanguage(const fs::path& program, const std::string& key, int lines) {
  const fs::path languages = program / "Languages";
  const fs::path built = fs::read_symlink(languages);
  fs::remove(languages);
  fs::create_directory(languages);
  for (const auto& entry : fs::directory_iterator(built)) {
    if (entry.path().filename() != "EngLish.dat") {
      fs::copy_file(entry.path(), languages / entry.path().filename());
      continue;
    }
    std::istringstream in(ReadText(entry.path()));
    std::ofstream out(languages / "EngLish.dat", std::ios::binary);
    for (std::string line; std::getline(in, line);) {
      if (line.rfind(key + " =", 0) == 0) {
        line = key + " = ";
        for (int i = 1; i <= lines; ++i) line += "Line " + std::to_string(i) + " of a message too long to show\\n";
      }
      out << line << '\n';
    }
  }
}

class TallMessageUnderX : public ::testing::TestWithParam<Manager> {};

TEST_P(TallMessageUnderX, TheBoxStaysOnTheScreenAndItsButtonAnswers) {
  if (const std::string missing = Missing(GetParam()); !missing.empty())
    GTEST_SKIP() << missing << ": the tall message under X is skipped";
  pt::Watchdog watchdog(std::chrono::seconds(300));
  const std::string name = "tall-message-x" + ManagerSuffix(GetParam());
  ShownProgram desktop("tall-message-x", GetParam(), kScreenWidth, kScreenHeight);
  ASSERT_NO_THROW(WriteLongLanguage(desktop.install.program, "INF_SelectPhotoViewFile", kLines));
  ASSERT_TRUE(desktop.BringUp());
  ::Display* display = desktop.display();
  pt::XServerInput& hand = desktop.Hand();
  if (!hand.Usable()) GTEST_SKIP() << "the XTEST extension or libXtst is missing: the tall message is skipped";
  ASSERT_TRUE(desktop.Show());
  const TopWindow main = desktop.Main();
  WaitForStillScreen(display);

  // Raises the message and waits until its box shows, placed and drawn.
  std::string previous;
  const auto raise = [&](const std::string& step) -> std::optional<TopWindow> {
    hand.Click(main.x + kAddToTitle.x, main.y + kAddToTitle.y);
    std::optional<TopWindow> box;
    if (!WaitUntil([&] { return (box = OtherWindow(display, main.id)).has_value(); }, 30s)) {
      // What the screen showed instead, for the report.
      desktop.Save(name + "-" + step + "-no-box");
      return box;
    }
    const std::string first = Describe({*box});
    WaitForStillScreen(display);
    box = OtherWindow(display, main.id);
    desktop.Save(name + "-" + step);
    if (!box) ADD_FAILURE() << "a window showed and went: " << first << " after " << previous;
    previous = first;
    return box;
  };
  const auto answered = [&] { return WaitUntil([&] { return !OtherWindow(display, main.id); }, 20s); };

  struct Answer {
    const char* step;
    bool click;  // a click on the box's button, else Enter
  };
  for (const Answer answer : {Answer{"enter", false}, Answer{"click", true}}) {
    SCOPED_TRACE(answer.step);
    const std::optional<TopWindow> box = raise(answer.step);
    ASSERT_TRUE(box.has_value()) << "no box came up; windows: " << Describe(ViewableTopWindows(display));
    EXPECT_GE(box->x, 0);
    EXPECT_GE(box->y, 0);
    EXPECT_LE(box->x + box->width, kScreenWidth);
    EXPECT_LE(box->y + box->height, kScreenHeight)
        << "the box runs off the screen (" << name << "-" << answer.step << ".png)";
    EXPECT_GT(box->height, kScreenHeight / 2) << "the box shows little of the message";
    if (answer.click) {
      // The lone OK button sits at the box's bottom right, 12 pixels in from its edges.
      hand.Click(box->x + box->width - 60, box->y + box->height - 30);
    } else {
      hand.Tap("Return");
    }
    EXPECT_TRUE(answered()) << "the box was not answered; windows: " << Describe(ViewableTopWindows(display));
  }
  WaitForStillScreen(display);
  desktop.Save(name + "-answered");
  EXPECT_EQ(desktop.Close(), std::optional<int>(0));
}

INSTANTIATE_TEST_SUITE_P(Desktops, TallMessageUnderX, EveryDesktop(), ManagerName);

}  // namespace
