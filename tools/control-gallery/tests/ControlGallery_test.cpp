// control-gallery run as a child process: the sheet and window pictures it writes on the
// headless display, its refusals, the resources compiled into it, and, under Xvfb with the
// sdl display, a window on the X screen equal to its headless picture and an open drop-down
// that passes by the window manager.

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/ChildProcesses.h"
#include "platform/testing/Pictures.h"
#include "platform/testing/Processes.h"
#include "platform/testing/Watchdog.h"
#include "platform/testing/XServerInput.h"
#include "platform/user/Icons.h"
#include "platform/user/WinUser.h"
#include "vcl/Application.h"
#include "vcl/Icon.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using platform::testing::RunChild;

const std::string kGallery = std::string(BRANTWELL_BIN_DIR) + "/control-gallery";

struct Scratch {
  fs::path path;
  explicit Scratch(const std::string& name)
      : path(fs::path(BRANTWELL_TEST_BIN_DIR) / (name + "-" + std::to_string(getpid()))) {
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~Scratch() { fs::remove_all(path); }
};

TEST(ControlGallery, WritesTheButtonsSheetAndItsWindow) {
  platform::testing::Watchdog watchdog(std::chrono::seconds(240));
  Scratch folder("control-gallery");
  const fs::path sheet = folder.path / "buttons.png", window = folder.path / "window.png";
  ASSERT_EQ(RunChild({kGallery, "--page", "buttons", "--out", sheet.string(), "--window-out", window.string()}), 0);
  platform::testing::Image image;
  ASSERT_TRUE(platform::testing::LoadPng(sheet.string(), &image));
  EXPECT_EQ(image.width, 1000);
  EXPECT_GT(image.height, 100);
  ASSERT_TRUE(platform::testing::LoadPng(window.string(), &image));
  EXPECT_EQ(image.width, 580);
  EXPECT_EQ(image.height, 720);

  const fs::path plain = folder.path / "plain.png";
  ASSERT_EQ(RunChild({kGallery, "--page", "buttons", "--no-skin", "--out", plain.string()}), 0);
  EXPECT_TRUE(platform::testing::LoadPng(plain.string(), &image));
}

// The colour page with and without the skin: the skin's system colours give the sheet the
// skin's light face colour, the classic run the classic grey.
TEST(ControlGallery, WritesTheColoursSheetWithAndWithoutTheSkin) {
  platform::testing::Watchdog watchdog(std::chrono::seconds(300));
  Scratch folder("control-gallery-colours");
  struct Case {
    const char* name;
    bool skinned;
    uint32_t face;
  };
  for (const Case& c : {Case{"colours.png", true, 0xF3F4F6}, Case{"colours-plain.png", false, 0xD4D0C8}}) {
    SCOPED_TRACE(c.name);
    const fs::path sheet = folder.path / c.name;
    std::vector<std::string> arguments{kGallery, "--page", "colours", "--out", sheet.string()};
    if (!c.skinned) arguments.push_back("--no-skin");
    ASSERT_EQ(RunChild(arguments), 0);
    platform::testing::Image image;
    ASSERT_TRUE(platform::testing::LoadPng(sheet.string(), &image));
    EXPECT_GT(image.height, 600) << "every section made its captures";
    int face = 0;
    for (uint32_t p : image.pixels) face += (p & 0xFFFFFF) == c.face;
    EXPECT_GT(face, 2000) << "the face colour fills the frames and samples";
  }
  EXPECT_EQ(RunChild({kGallery, "--page", "colours", "--open-dropdown", "--out", (folder.path / "x.png").string()}), 2);
}

TEST(ControlGallery, RefusesWhatItCannotDo) {
  Scratch folder("control-gallery-refusals");
  const std::string out = (folder.path / "x.png").string();
  EXPECT_EQ(RunChild({kGallery, "--page", "no-such-page", "--out", out}), 2);
  EXPECT_EQ(RunChild({kGallery, "--out"}), 2);
  EXPECT_EQ(RunChild({kGallery, "--window-out", out}), 2);
  EXPECT_EQ(RunChild({kGallery, "--colour"}), 2);
  EXPECT_FALSE(fs::exists(out));
  EXPECT_EQ(RunChild({kGallery, "--page", "buttons", "--out", (folder.path / "missing" / "x.png").string()}), 1);
}

// The cursors and the icon come compiled in: found by name, at their sizes and hot spots,
// and the application takes the icon as its own.
TEST(ControlGallery, CarriesTheProgramsCursorsAndIcon) {
  for (const char16_t* name : {u"ImageHandleUp", u"ImageHandleDown"}) {
    HCURSOR cursor = LoadCursorW(nullptr, name);
    ASSERT_NE(cursor, nullptr);
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(cursor, &info));
    EXPECT_FALSE(info.fIcon);
    EXPECT_EQ(info.xHotspot, 16u);
    EXPECT_EQ(info.yHotspot, 16u);
    BITMAP bitmap{};
    GetObjectW(info.hbmColor, sizeof bitmap, &bitmap);
    EXPECT_EQ(bitmap.bmWidth, 32);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
  }
  for (int size : {16, 32, 48}) {
    HANDLE icon = LoadImageW(nullptr, u"MAINICON", IMAGE_ICON, size, size, 0);
    ASSERT_NE(icon, nullptr) << size;
    DestroyIcon(static_cast<HICON>(icon));
  }
  EXPECT_FALSE(Application->Icon()->Empty());
  DoneApplication();
}

TEST(ControlGallery, UnderXvfbTheWindowEqualsItsHeadlessPicture) {
  if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed: the check under X is skipped";
  platform::testing::Watchdog watchdog(std::chrono::seconds(280));
  Scratch folder("control-gallery-x");
  const fs::path sheet = folder.path / "sheet.png", headless = folder.path / "window.png";
  ASSERT_EQ(RunChild({kGallery, "--page", "buttons", "--out", sheet.string(), "--window-out", headless.string()}), 0);

  platform::testing::ScopedXvfb server;
  const std::string display = server.Display();
  ASSERT_FALSE(display.empty()) << "Xvfb did not come up";
  platform::testing::XServerInput x(display);
  ASSERT_TRUE(x.Usable()) << "no XTEST on " << display;
  // The pointer in the screen's top-left corner, away from where the gallery's window shows:
  // the window appearing under it would get a real pointer move that undoes the gallery's
  // synthetic hover.
  x.WarpTo(0, 0);
  platform::testing::KeptChild gallery({kGallery, "--page", "buttons"}, {"DISPLAY=" + display, "BRANTWELL_DISPLAY=sdl"});
  ASSERT_TRUE(gallery.Started());
  // The window shows the sheet once every section has run; a loaded machine may take long.
  platform::testing::Image expected, actual;
  ASSERT_TRUE(platform::testing::LoadPng(headless.string(), &expected));
  for (uint32_t& p : expected.pixels) p &= 0xFFFFFF;
  bool same = false;
  std::string difference = "no window";
  // Bounded by time, not by tries: on a loaded machine each try takes longer, and the test must
  // end with the difference it saw before CTest ends it.
  for (const auto deadline = std::chrono::steady_clock::now() + 200s;
       !same && std::chrono::steady_clock::now() < deadline && gallery.Keep();) {
    std::this_thread::sleep_for(300ms);
    platform::testing::XServerInput::Place place;
    const unsigned long window = x.FindWindow("Brantwell control gallery - buttons");
    if (!window || !x.WindowPlace(window, &place)) continue;
    actual = x.Screen(place);
    for (uint32_t& p : actual.pixels) p &= 0xFFFFFF;
    const auto comparison = platform::testing::CompareImages(expected, actual);
    same = comparison.same;
    difference = comparison.message;
  }
  const fs::path saved = fs::path(BRANTWELL_TEST_BIN_DIR) / "control-gallery-x-buttons.png";
  platform::testing::SavePng(actual, saved.string());
  // What it should have been, beside it, to compare.
  if (!same) platform::testing::SavePng(expected, (saved.parent_path() / "control-gallery-x-buttons-expected.png").string());
  EXPECT_TRUE(same) << difference << " (" << saved.string() << ")";
}

// Under X the open drop-down is an override-redirect window: the desktop neither decorates,
// places nor focuses it.
TEST(ControlGallery, UnderXvfbTheDropDownIsOverrideRedirect) {
  if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed: the check under X is skipped";
  platform::testing::Watchdog watchdog(std::chrono::seconds(280));
  platform::testing::ScopedXvfb server;
  const std::string display = server.Display();
  ASSERT_FALSE(display.empty()) << "Xvfb did not come up";
  platform::testing::XServerInput x(display);
  ASSERT_TRUE(x.Usable()) << "no XTEST on " << display;
  platform::testing::KeptChild gallery({kGallery, "--page", "colours", "--open-dropdown"},
                                       {"DISPLAY=" + display, "BRANTWELL_DISPLAY=sdl"});
  ASSERT_TRUE(gallery.Started());
  // A shown override-redirect window appears once the sheet shows and the drop-down opens.
  bool found = false;
  for (const auto deadline = std::chrono::steady_clock::now() + 200s;
       !found && std::chrono::steady_clock::now() < deadline && gallery.Keep();) {
    std::this_thread::sleep_for(300ms);
    for (const auto& window : x.TopLevels()) found = found || (window.viewable && window.overrideRedirect);
  }
  EXPECT_TRUE(found) << "no override-redirect window showed";
}

}  // namespace

// --photos shows that folder's pictures in the lists page's photo view; a path that is no
// folder is refused.
TEST(ControlGallery, ListsPageShowsTheFolderGivenWithPhotos) {
  platform::testing::Watchdog watchdog(std::chrono::seconds(240));
  Scratch folder("control-gallery-photos");
  const fs::path photos = folder.path / "photos";
  fs::create_directories(photos);
  platform::testing::Image picture;
  picture.width = 200;
  picture.height = 150;
  picture.pixels.assign(size_t(200) * 150, 0xFF3366CC);
  std::string error;
  ASSERT_TRUE(platform::testing::SavePng(picture, (photos / "blue.png").string(), &error)) << error;
  const fs::path sheet = folder.path / "lists.png";
  ASSERT_EQ(RunChild({kGallery, "--page", "lists", "--out", sheet.string(), "--photos", photos.string()}), 0);
  platform::testing::Image image;
  ASSERT_TRUE(platform::testing::LoadPng(sheet.string(), &image));
  int blue = 0;
  for (uint32_t p : image.pixels) blue += (p & 0xFFFFFF) == 0x3366CC;
  EXPECT_GE(blue, 120 * 90) << "the picture's 120 x 90 thumbnail in the photo view";
  EXPECT_EQ(
      RunChild({kGallery, "--page", "lists", "--out", sheet.string(), "--photos", (folder.path / "none").string()}), 2);
}
