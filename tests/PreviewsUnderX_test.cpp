// What the program's previews show, as a user sees them on an X desktop and gets them with the
// X server's pointer: brantwell started on an Xvfb of the test's own, clips dropped on its
// library by a file manager (xdnd-drop), everything else clicked through XTEST. A 12-minute
// clip's storyboard tile shows its picture and its length at the default zoom; the clip
// editor's result view shows the clip placed in the disc's frame by the resize style chosen in
// its list (a 16:9 clip on the 4:3 disc: bars above and below it kept whole, none stretched);
// one click on a menu template applies it to the menu page. Saves the screen as
// build/tests-bin/previews-x11-*.png to look at.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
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
namespace pt = platform::testing;

fs::path Saved(const std::string& name) { return fs::path(BRANTWELL_TEST_BIN_DIR) / ("previews-x11-" + name + ".png"); }

// The program on an X server of the test's own, its main window shown, and a hand on the
// server's pointer and keyboard. A fixture that cannot be had skips the test.
class PreviewsUnderX : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed: the check under X is skipped";
    ASSERT_EQ(access(m_tool.c_str(), X_OK), 0) << m_tool << " is not built";
    server.emplace("1280x800x24");
    ASSERT_FALSE(server->Display().empty()) << "Xvfb did not come up";
    hand.emplace(server->Display());
    if (!hand->Usable()) GTEST_SKIP() << "the XTEST extension or libXtst is missing: the check under X is skipped";
    connection.emplace(server->Display());
    display = connection->Get();
    ASSERT_NE(display, nullptr) << "cannot open " << server->Display();
    install.emplace("previews-x11");
    std::vector<TopWindow> windows;
    bool shown = false;
    program = StartUntilShown((install->program / "brantwell").string(), ProgramEnvironment(*install, server->Display()),
                              display, 1280, 800, windows, shown);
    ASSERT_GT(program, 0);
    ASSERT_TRUE(shown) << "the windows on the screen: " << Describe(windows);
  }

  void TearDown() override {
    connection.reset();
    if (program > 0 && !WaitFor(program, 0ms)) pt::EndChild(program);
  }

  // Drops `files` on the library as a file manager does and waits for their thumbnails.
  void DropOnTheLibrary(const std::vector<fs::path>& files) {
    std::vector<std::string> command = {m_tool, "--display", server->Display(), "--x", "200", "--y", "330",
                                        "--timeout", "30"};
    for (const fs::path& file : files) command.push_back(file.string());
    ASSERT_EQ(pt::RunProgram(command), 0) << "the drop was not taken";
    WaitForThumbnails(*install, int(files.size()), 60s);
    std::this_thread::sleep_for(1s);
  }

  // Clicks each place in turn, `pause` after each.
  void ClickAll(const std::vector<std::pair<int, int>>& places, std::chrono::milliseconds pause = 700ms) {
    for (const auto& [x, y] : places) {
      hand->Click(x, y);
      std::this_thread::sleep_for(pause);
    }
  }

  // The top-level window titled `title` once it shows, `limit` at the most; id 0 when it did not.
  TopWindow WaitForWindow(const std::string& title, std::chrono::seconds limit = 30s) {
    for (const auto deadline = Clock::now() + limit; Clock::now() < deadline; std::this_thread::sleep_for(200ms))
      for (const TopWindow& w : ProgramWindows(display, program))
        if (w.title == title) return w;
    return {};
  }

  // What `area` of the screen shows once it has stopped changing (the same twice, half a
  // second apart), `limit` at the most.
  pt::Image Settled(const pt::XServerInput::Place& area, std::chrono::seconds limit = 20s) {
    pt::Image last = ScreenImage(display, area.x, area.y, area.width, area.height);
    for (const auto deadline = Clock::now() + limit; Clock::now() < deadline;) {
      std::this_thread::sleep_for(500ms);
      pt::Image now = ScreenImage(display, area.x, area.y, area.width, area.height);
      if (now.pixels == last.pixels) return now;
      last = std::move(now);
    }
    return last;
  }

  // Makes a clip from FFmpeg's test sources (MPEG-4 in MP4) in the scratch folder.
  fs::path MakeClip(const std::string& name, const std::string& source) {
    const fs::path file = install->root.path / name;
    const int status = engines::media::testing::RunProgram(
        {"ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-f", "lavfi", "-i", source, "-c:v", "mpeg4", "-q:v", "3",
         file.string()});
    return status == 0 ? file : fs::path();
  }

  std::optional<pt::ScopedXvfb> server;
  std::optional<pt::XServerInput> hand;
  std::optional<pt::XConnection> connection;
  ::Display* display = nullptr;
  std::optional<ScratchInstall> install;
  pid_t program = -1;

 private:
  const std::string m_tool = std::string(BRANTWELL_TEST_BIN_DIR) + "/xdnd-drop";
};

// Counts the pixels of `image` for which `match` holds.
int Count(const pt::Image& image, const std::function<bool(int r, int g, int b)>& match) {
  int count = 0;
  for (uint32_t p : image.pixels) count += match(int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF));
  return count;
}

// Waits until `holds`, `limit` at the most (the program draws when its loop gets to it); whether
// it held.
bool WaitUntil(const std::function<bool()>& holds, std::chrono::seconds limit = 20s) {
  for (const auto deadline = Clock::now() + limit; Clock::now() < deadline; std::this_thread::sleep_for(200ms))
    if (holds()) return true;
  return holds();
}

bool Orange(int r, int g, int b) { return r > 200 && g > 100 && g < 190 && b < 80; }
bool Black(int r, int g, int b) { return r < 24 && g < 24 && b < 24; }
bool Dark(int r, int g, int b) { return r < 0xB0 && g < 0xB0 && b < 0xB0; }

TEST_F(PreviewsUnderX, ALongClipsTileAndTheEditorsResultView) {
  pt::Watchdog watchdog(std::chrono::seconds(300));
  // 12 minutes of a 16:9 orange picture with a white square in its middle.
  const fs::path clip = MakeClip(
      "holiday long.mp4", "color=c=0xFF8C00:size=320x180:rate=2:duration=720,drawbox=x=130:y=60:w=60:h=60:c=white:t=fill");
  ASSERT_FALSE(clip.empty()) << "ffmpeg could not make the clip";
  DropOnTheLibrary({clip});
  // The library's item, then "Add to Title".
  ClickAll({{70, 175}, {74, 404}});
  // The storyboard's tile (the window's lower band): the picture and the length "12:00" in
  // the part of it in the window.
  const pt::XServerInput::Place tileArea{240, 560, 1020, 120}, lengthArea{1150, 680, 100, 18};
  EXPECT_TRUE(WaitUntil([&] {
    return Count(ScreenImage(display, tileArea.x, tileArea.y, tileArea.width, tileArea.height), Orange) > 400;
  })) << "no picture on the tile";
  const pt::Image tile = Settled(tileArea);
  SaveScreen(display, Saved("storyboard"));
  pt::SavePng(tile, Saved("tile").string());
  const pt::Image length = ScreenImage(display, lengthArea.x, lengthArea.y, lengthArea.width, lengthArea.height);
  EXPECT_GT(Count(length, Dark), 10) << "no length on the tile";

  // The tile selected and the edit command (the pencil over the storyboard's right end).
  ClickAll({{300, 620}, {1140, 492}});
  const TopWindow editor = WaitForWindow("Edit Clip");
  ASSERT_NE(editor.id, 0u) << "the clip editor did not open; windows: " << Describe(ViewableTopWindows(display));
  auto at = [&](int x, int y) { return std::pair<int, int>{editor.x + x, editor.y + y}; };
  // The result view, and the resize list on the crop page with its drop-down's items.
  const pt::XServerInput::Place view{editor.x + 415, editor.y + 44, 400, 300};
  auto shownPicture = [&] { return ScreenImage(display, view.x, view.y, view.width, view.height); };
  auto shownTop = [&] { return ScreenImage(display, view.x + 20, view.y + 4, view.width - 40, 20); };
  // The editor's player opens the clip before it shows its picture: a sanitized build on a busy
  // machine takes its time.
  ASSERT_TRUE(WaitUntil([&] { return Count(shownPicture(), Orange) > 400 * 150; }, 90s)) << "the editor shows no picture";
  struct Style {
    const char* name;
    int item;        // in the drop-down, from the top
    bool barsAbove;  // black above and below the picture
  };
  const Style styles[] = {{"full-screen", 1, false}, {"keep-original", 0, true}, {"pan-scan", 5, false}, {"16x9", 2, true}};
  for (const Style& style : styles) {
    SCOPED_TRACE(style.name);
    const auto [listX, listY] = at(491, 466);
    // The drop-down shows below the list, then its item is chosen.
    const pt::XServerInput::Place dropDown{listX - 100, listY + 14, 200, 96};
    const pt::Image closed = Settled(dropDown);
    hand->Click(listX, listY);
    ASSERT_TRUE(WaitUntil([&] {
      return ScreenImage(display, dropDown.x, dropDown.y, dropDown.width, dropDown.height).pixels != closed.pixels;
    })) << "the resize list did not drop down";
    Settled(dropDown);  // drawn whole
    hand->Click(listX - 60, listY + 20 + style.item * 16);
    auto barred = [&] { return Count(shownTop(), Black) > 360 * 16; };
    auto filled = [&] { return Count(shownTop(), Orange) > 360 * 16; };
    const bool shownAsChosen = WaitUntil(style.barsAbove ? std::function<bool()>(barred) : filled);
    SaveScreen(display, Saved(std::string("editor-") + style.name));
    EXPECT_TRUE(shownAsChosen) << (style.barsAbove ? "no bar above the picture" : "the picture does not reach the frame's top");
    EXPECT_GT(Count(shownPicture(), Orange), 400 * 150) << "the picture is not in the result view";
  }
}

// The menu page's templates, as the hint under them says: a click on one applies it.
TEST_F(PreviewsUnderX, OneClickAppliesAMenuTemplate) {
  pt::Watchdog watchdog(std::chrono::seconds(240));
  const fs::path clip = MakeClip("menu clip.mp4", "testsrc2=size=320x240:rate=25:duration=3");
  ASSERT_FALSE(clip.empty()) << "ffmpeg could not make the clip";
  DropOnTheLibrary({clip});
  ClickAll({{70, 175}, {74, 404}});
  // The menu page, its page drawn in the designer.
  hand->Click(952, 51);
  const pt::XServerInput::Place designer{340, 195, 636, 476};
  const pt::Image before = Settled(designer);
  SaveScreen(display, Saved("menu-page"));
  // The second template of the list (two a row), clicked once: the page takes its background.
  hand->Click(170, 180);
  EXPECT_TRUE(WaitUntil([&] {
    return ScreenImage(display, designer.x, designer.y, designer.width, designer.height).pixels != before.pixels;
  })) << "the menu page did not take the template";
  SaveScreen(display, Saved("menu-template-clicked"));
}

}  // namespace
