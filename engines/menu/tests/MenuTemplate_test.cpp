/*
 * Checks LoadMenuTemplate, which takes a template folder as a UTF-16 path, reads the INI inside it
 * and fills a MenuTemplate, or returns false with a message in the error string. Each test writes
 * a complete template into a TempFolder with fixtures::WriteTemplate. It then either edits the INI
 * text or puts something else at the INI's path before loading. The checks cover every key read,
 * places pulled onto the page, bad values refused with the INI named in the message, and INI paths
 * that are not regular files of a bounded size.
 */
#include "engines/menu/MenuTemplate.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <utility>

#include "engines/menu/PageRenderer.h"
#include "engines/menu/testing/TestTemplate.h"
#include "platform/testing/FifoWait.h"

namespace {

using namespace engines::menu;
using fixtures::TempFolder;
using fixtures::U16;

// Picture paths are expected as U16(path) with the file name appended directly, so they follow
// exactly the text U16 gives for the folder.
TEST(MenuTemplate, ReadsEveryKeyWithPathsBesideTheIni) {
  TempFolder folder;
  const auto path = fixtures::WriteTemplate(folder.Path() / "sea1", {.slots = 4, .highlight = "#102030"});
  MenuTemplate t;
  std::string error;
  ASSERT_TRUE(LoadMenuTemplate(U16(path), t, error)) << error;
  EXPECT_EQ(t.name, u"sea1");
  EXPECT_EQ(t.background, U16(path) + u"midbackgnd.png");
  EXPECT_EQ(t.frame, U16(path) + u"frame.png");
  EXPECT_EQ(t.buttons[2], U16(path) + u"next.png");
  ASSERT_EQ(t.slots.size(), 4u);  // "slots=4   ; frames a page": the comment is not the value
  EXPECT_EQ(t.slots[3], (Rect{420, 280, 620, 430}));
  EXPECT_EQ(t.frameWindow, (Rect{12, 12, 148, 108}));
  // Index 1 of buttonRects is the play button, as the play_rect edit in the next test shows; index
  // 2 of buttons is the next picture.
  EXPECT_EQ(t.buttonRects[1], (Rect{328, 450, 392, 514}));
  EXPECT_EQ(t.heading, u"Main Menu");
  EXPECT_EQ(t.titleSize, 14);
  EXPECT_EQ(t.highlightColor, 0x302010u);  // COLORREF of #102030
}

// A template is a file users pass around: whatever numbers it holds, every place it gives
// lies on the page, and the page draws.
TEST(MenuTemplate, PlacesBeyondThePageAreBroughtOntoIt) {
  TempFolder folder;
  const auto good = fixtures::WriteTemplate(folder.Path() / "good");
  std::ifstream in(good / "good.ini");
  std::string ini((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::pair<std::string, std::string> edits[] = {
      {"slot0=100,110,300,260", "slot0=-2147483648,110,2147483647,260"},
      {"slot1=420,110,620,260", "slot1=100000,0,100200,150"},
      {"play_rect=328,450,392,514", "play_rect=-500,-500,-436,-436"},
      {"heading_rect=60,30,660,100", "heading_rect=0,0,99999999,99999999"},
      {"frame_window=12,12,148,108", "frame_window=12,12,2147483647,108"},
  };
  for (const auto& [from, to] : edits) {
    // Without the exact text, find would give npos and std::string::replace would throw
    // out_of_range, so a change in what WriteTemplate writes stops the test here.
    ASSERT_NE(ini.find(from), std::string::npos) << from;
    ini.replace(ini.find(from), from.size(), to);
  }
  const auto wide = folder.Path() / "wide";
  std::filesystem::create_directories(wide);
  for (const char* picture : {"midbackgnd.png", "frame.png", "prev.png", "play.png", "next.png"})
    std::filesystem::copy_file(good / picture, wide / picture);
  std::ofstream(wide / "wide.ini") << ini;

  MenuTemplate t;
  std::string error;
  ASSERT_TRUE(LoadMenuTemplate(U16(wide), t, error)) << error;
  // A rectangle wider than the page is cut to it, and one wholly off it moves back keeping its
  // size. Slot1 spans 100000..100200, so it ends at 720 and starts 200 earlier, at 520. The play
  // button at -500..-436 moves to 0..64. The frame window's right edge is limited by
  // kFrameWindowLimit, not by the page.
  EXPECT_EQ(t.slots[0], (Rect{0, 110, 720, 260}));
  EXPECT_EQ(t.slots[1], (Rect{520, 0, 720, 150}));
  EXPECT_EQ(t.buttonRects[1], (Rect{0, 0, 64, 64}));
  EXPECT_EQ(t.headingRect, (Rect{0, 0, 720, 540}));
  EXPECT_EQ(t.frameWindow, (Rect{12, 12, kFrameWindowLimit, 108}));

  // The clamped template must also lay out and draw: every element LayoutPage returns stays within
  // the canvas, and RenderPage at 360 by 270 gives a surface without error.
  PageView view;
  view.content = ContentFromTemplate(t);
  view.titleCount = 4;
  for (int i = 0; i < 4; ++i) view.titles.push_back({u"", 8, 6, fixtures::SolidBgra(8, 6, 0x808080)});
  for (const PageElement& element : LayoutPage(view)) {
    EXPECT_GE(element.rect.left, 0);
    EXPECT_LE(element.rect.right, kCanvasWidth);
    EXPECT_GE(element.rect.top, 0);
    EXPECT_LE(element.rect.bottom, kCanvasHeight);
  }
  cairo_surface_t* page = RenderPage(view, 360, 270);
  EXPECT_EQ(cairo_surface_status(page), CAIRO_STATUS_SUCCESS);
  cairo_surface_destroy(page);
}

TEST(MenuTemplate, BadFoldersAndValuesAreRefusedWithAReason) {
  TempFolder folder;
  const auto good = fixtures::WriteTemplate(folder.Path() / "good");
  std::ifstream in(good / "good.ini");
  const std::string ini((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  struct Case {
    const char* name;
    std::string from, to;
  };
  // Each case turns one line of the good INI into a bad value; sixteen slots are refused where
  // four load.
  const Case cases[] = {
      {"no slots", "slots=4", "slots=0"},
      {"slot count not a number", "slots=4", "slots=four"},
      {"more slots than a wide page holds buttons for", "slots=4", "slots=16"},
      {"a slot missing", "slot3=420,280,620,430", ""},
      {"a slot malformed", "slot0=100,110,300,260", "slot0=100,110,300"},
      {"an empty slot", "slot0=100,110,300,260", "slot0=100,110,100,260"},
      {"a colour malformed", "highlight_color=#FFD24A", "highlight_color=yellow"},
      {"a size out of range", "title_size=14", "title_size=0"},
  };
  for (const auto& c : cases) {
    const auto bad = folder.Path() / "bad";
    std::filesystem::remove_all(bad);
    std::filesystem::create_directories(bad);
    std::string text = ini;
    text.replace(text.find(c.from), c.from.size(), c.to);
    std::ofstream(bad / "bad.ini") << text;
    MenuTemplate t;
    std::string error;
    EXPECT_FALSE(LoadMenuTemplate(U16(bad), t, error)) << c.name;
    EXPECT_NE(error.find("bad.ini"), std::string::npos) << c.name << ": " << error;
  }
  MenuTemplate t;
  std::string error;
  // Both a folder without an INI and a folder that does not exist are refused; for the missing
  // one, the message names the folder.
  std::filesystem::create_directories(folder.Path() / "empty");
  EXPECT_FALSE(LoadMenuTemplate(U16(folder.Path() / "empty"), t, error));
  EXPECT_FALSE(LoadMenuTemplate(U16(folder.Path() / "missing"), t, error));
  EXPECT_NE(error.find("missing"), std::string::npos);
}

// A template folder may hold anything under the INI's name: only a regular file of a
// template's size is read, and a FIFO is not waited on.
TEST(MenuTemplate, OnlyARegularIniOfATemplatesSizeIsRead) {
  TempFolder folder;
  const auto good = fixtures::WriteTemplate(folder.Path() / "good");
  const std::pair<const char*, const char*> cases[] = {
      {"fifo", "it is not a file"},
      {"zero", "it is not a file"},
      {"folder", "it is a folder"},
      {"huge", "it is larger than 1 MiB"},
  };
  for (const auto& [name, reason] : cases) {
    SCOPED_TRACE(name);
    const auto bad = folder.Path() / name;
    std::filesystem::copy(good, bad);
    const auto ini = bad / "good.ini";
    const std::string kind = name;
    // Every kind but huge replaces the INI; /dev/zero is reached through a symlink and counts as
    // not a file.
    if (kind != "huge") std::filesystem::remove(ini);
    if (kind == "fifo") ASSERT_EQ(::mkfifo(ini.c_str(), 0600), 0);
    if (kind == "zero") std::filesystem::create_symlink("/dev/zero", ini);
    if (kind == "folder") std::filesystem::create_directory(ini);
    // 1 << 30 bytes is 1 GiB, far past the 1 MiB limit; resize_file grows the file without writing
    // its contents.
    if (kind == "huge") std::filesystem::resize_file(ini, std::uintmax_t{1} << 30);
    MenuTemplate t;
    std::string error;
    // A call that waits on the FIFO fails the test instead of hanging it.
    const auto loaded = platform::testing::UnlessItWaitsOn(ini, [&] { return LoadMenuTemplate(U16(bad), t, error); });
    // An empty result means the load was caught waiting on the FIFO, so that case checks nothing
    // further.
    if (!loaded) continue;
    EXPECT_FALSE(*loaded);
    // The reason follows the INI name, a quote and a colon, as in "good.ini': it is a folder"; the
    // copied INI keeps the name good.ini although its folder is renamed.
    EXPECT_NE(error.find("good.ini': " + std::string(reason)), std::string::npos) << error;
  }
}

}  // namespace
