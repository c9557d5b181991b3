// Clips and photos of the shapes users bring (a 640x360 clip, a phone's portrait clip stored on
// its side with a display matrix, a 4:3 clip, an anamorphic PAL clip, an upright portrait
// clip, a phone photo with an EXIF orientation), each a white circle on grey, left at the
// settings a new clip gets, keep the circle round where the user sees them: in the first
// picture of each title on a 4:3 and a 16:9 disc (job-demo: imported and made into titles
// through the main window), placed whole in the middle of the frame with exact black bars; in
// the disc's menu thumbnails; and in the main window's player. Saves what it measured as
// build/tests-bin/picture-shapes-*.png to look at.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "engines/QMPlayer/PlayerApi.h"
#include "engines/QM_Timeline/TimelineApi.h"
#include "engines/media/FileSource.h"
#include "engines/media/testing/DiscContent.h"
#include "engines/media/testing/ShapedFixtures.h"
#include "platform/testing/ChildProcesses.h"
#include "platform/testing/Pictures.h"
#include "platform/testing/Synthetic.h"
#include "platform/testing/Watchdog.h"
#include "program/app/MainForm.h"
#include "program/app/tests/MainWindowTest.h"
#include "program/app/tests/PlayerTestSupport.h"
#include "program/controls/FSPhotoView.h"
#include "program/engine/VideoLibrary.h"
#include "program/engine/VideoPlayer.h"
#include "vcl/StringList.h"

#include "CirclePictures.h"

namespace {

namespace fs = std::filesystem;
namespace mt = engines::media::testing;
namespace pt = platform::testing;
namespace cp = circle_pictures;

constexpr double kNtscRate = 30000.0 / 1001.0;
constexpr int kFrameWidth = 720, kFrameHeight = 480;

std::string Saved(const std::string& name) {
  return (fs::path(BRANTWELL_TEST_BIN_DIR) / ("picture-shapes-" + name + ".png")).string();
}

class PictureShapes : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const mt::CircleShape& shape : mt::CircleShapes()) {
      const std::string path = mt::CircleFixture(shape);
      ASSERT_FALSE(path.empty()) << "ffmpeg could not make " << shape.name;
      m_files.push_back(path);
    }
    char pattern[] = "/tmp/picture-shapes-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_root = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(m_root, ignored);
  }

  std::vector<std::string> m_files;
  fs::path m_root;
};

// The titles' first pictures, half a second in (before their closing transitions), and the
// first menu page's thumbnails, on a 4:3 and a 16:9 disc.
TEST_F(PictureShapes, EveryShapeStaysRoundOnTheDiscAndInItsMenu) {
  pt::Watchdog watchdog(std::chrono::seconds(400));
  const std::vector<mt::CircleShape>& shapes = mt::CircleShapes();
  for (const bool wide : {false, true}) {
    const std::string name = wide ? "16x9" : "4x3";
    SCOPED_TRACE(name);
    const double aspect = wide ? 16.0 / 9.0 : 4.0 / 3.0;
    const fs::path dvd = m_root / ("dvd-" + name);
    std::vector<std::string> arguments = {std::string(BRANTWELL_BIN_DIR) + "/job-demo", "--target", "folder:" + dvd.string(),
                                          "--temp", m_root.string(), "--print-storyboard"};
    for (const std::string& file : m_files) arguments.insert(arguments.end(), {"--title", file});
    if (wide) arguments.push_back("--16x9");
    std::string output;
    ASSERT_EQ(pt::RunChild(arguments, {}, &output), 0) << output;
    // Every clip is left as a new clip is: style 0.
    std::istringstream lines(output);
    std::vector<double> lengths;
    int styles = 0;
    for (std::string line; std::getline(lines, line);) {
      double length = 0;
      int title = 0;
      if (std::sscanf(line.c_str(), "title %d length=%lf", &title, &length) == 2) lengths.push_back(length);
      if (line.rfind("clip ", 0) == 0) {
        EXPECT_NE(line.find(" ResizeStyle=0 "), std::string::npos) << line;
        ++styles;
      }
    }
    ASSERT_EQ(lengths.size(), shapes.size()) << output;
    EXPECT_EQ(styles, int(shapes.size()));
    EXPECT_NEAR(lengths.back(), engines::media::kStillSeconds, 1e-6) << "the photo is shown for 5 s";

    // The titles follow each other in the title set's VOB: half a second into each.
    std::string select;
    int64_t first = 0;
    for (double length : lengths) {
      select += (select.empty() ? "" : "+") + std::string("eq(n\\,") + std::to_string(first + 15) + ")";
      first += std::llround(length * kNtscRate);
    }
    const fs::path vob = dvd / "VIDEO_TS" / "VTS_01_1.VOB";
    std::string raw;
    ASSERT_EQ(pt::RunChild({"ffmpeg", "-nostdin", "-v", "error", "-i", vob.string(), "-vf", "select=" + select,
                            "-fps_mode", "passthrough", "-f", "rawvideo", "-pix_fmt", "gray", "-"},
                           {}, &raw),
              0);
    const size_t frameBytes = size_t(kFrameWidth) * kFrameHeight;
    ASSERT_EQ(raw.size(), frameBytes * shapes.size());
    for (size_t i = 0; i < shapes.size(); ++i) {
      SCOPED_TRACE(shapes[i].name);
      cp::Luma frame{kFrameWidth, kFrameHeight, std::vector<uint8_t>(raw.begin() + long(i * frameBytes),
                                                                raw.begin() + long((i + 1) * frameBytes))};
      pt::SavePng(cp::ToImage(frame), Saved(name + "-title-" + std::to_string(i + 1)));
      cp::ExpectKeptOriginal(frame, shapes[i], aspect);
    }

    // The first menu page: four thumbnails, each a round circle in grey.
    const std::vector<uint8_t> rgb =
        mt::FirstPictureRgb(dvd / "VIDEO_TS" / "VIDEO_TS.VOB", m_root / "menu.rgb", kFrameWidth, kFrameHeight);
    ASSERT_EQ(rgb.size(), frameBytes * 3);
    pt::Image page{kFrameWidth, kFrameHeight, std::vector<uint32_t>(frameBytes)};
    for (size_t p = 0; p < frameBytes; ++p)
      page.pixels[p] = 0xFF000000u | uint32_t(rgb[p * 3]) << 16 | uint32_t(rgb[p * 3 + 1]) << 8 | rgb[p * 3 + 2];
    pt::SavePng(page, Saved(name + "-menu"));
    const cp::Luma menu = cp::FromImage(page);
    const double unit = aspect * kFrameHeight / kFrameWidth;
    int thumbnails = 0;
    for (int y = 0; y < kFrameHeight; y += 4)
      for (int x = 0; x < kFrameWidth; x += 4) {
        // A thumbnail's grey: scan its row for the circle, then find the grey box around it.
        auto grey = [&](int px, int py) {
          const uint32_t c = page.At(px, py);
          const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
          return std::abs(r - 128) < 24 && std::abs(g - 128) < 24 && std::abs(b - 128) < 24;
        };
        if (!grey(x, y) || thumbnails >= 8) continue;
        cp::Box box{x, y, x, y};
        while (box.right + 1 < kFrameWidth && grey(box.right + 1, y)) ++box.right;
        while (box.bottom + 1 < kFrameHeight && grey(x, box.bottom + 1)) ++box.bottom;
        if (box.Width() < 40 || box.Height() < 30) continue;
        // Measured away from the thumbnail's edge, where the encoded picture rings: the grey
        // the circle is told from is read there.
        const cp::Circle circle =
            cp::MeasureCircle(menu, cp::Box{box.left + 3, box.top + 3, box.right - 3, box.bottom - 3});
        if (circle.height < 10) continue;
        ++thumbnails;
        // A thumbnail shows its title's picture whole, so a tall or wide picture's circle is
        // small there: 3 %, or a pixel and a half where that is more.
        EXPECT_NEAR(circle.width * unit, circle.height, std::max(0.03 * circle.height, 1.5))
            << "thumbnail at " << box.left << "," << box.top << ": " << circle.width << " x " << circle.height;
        // Passed over: the rest of this thumbnail.
        for (int yy = box.top; yy <= box.bottom; ++yy)
          for (int xx = box.left; xx <= box.right; ++xx) page.pixels[size_t(yy) * kFrameWidth + xx] = 0xFF000000u;
      }
    EXPECT_EQ(thumbnails, 4) << "the first page holds four titles";
  }
}

// The main window's player, the title holding one clip at a time, paused half a second in.
class PlayerShapes : public player_test::PlayerWindowTest {};

// What the player's view shows, paused half a second in: the picture with square pixels, kept
// whole, its circle round. Saved as picture-shapes-`name`.png.
void ExpectRoundInPlayer(TMainForm* form, const std::string& name) {
  const EngineHandle player = form->VideoPlayer()->Player();
  ASSERT_TRUE(pt::RunUntil([&] { return VPGetPlayedTime(player) > 0.5; }, 20000)) << "not playing";
  form->acPauseExecute(form);
  pt::RunUntil([] { return false; }, 300);
  HWND view = VPGetPlayerHwnd(player, form->VideoPlayer()->GetView());
  ASSERT_NE(view, nullptr);
  RedrawWindow(view, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  const pt::Image shown = pt::ReadWindow(view);
  pt::SavePng(shown, Saved(name));
  const cp::Luma luma = cp::FromImage(shown);
  const cp::Box picture = cp::BrightBox(luma, 72, cp::Whole(luma));
  ASSERT_FALSE(picture.Empty());
  const cp::Circle circle = cp::MeasureCircle(luma, picture);
  ASSERT_GT(circle.height, 0) << "no circle";
  EXPECT_NEAR(circle.width / circle.height, 1.0, 0.03) << circle.width << " x " << circle.height;
  EXPECT_NEAR(circle.height / (0.6 * std::min(picture.Width(), picture.Height())), 1.0, 0.04);
  form->acStopExecute(form);
}

// Each shape played as a library source (its double click) and as a title of its one clip.
TEST_F(PlayerShapes, EveryShapeStaysRoundInTheMainWindowsPlayer) {
  pt::Watchdog watchdog(std::chrono::seconds(240));
  std::vector<std::string> files;
  for (const mt::CircleShape& shape : mt::CircleShapes()) {
    files.push_back(mt::CircleFixture(shape));
    ASSERT_FALSE(files.back().empty()) << shape.name;
  }
  ASSERT_EQ(Run([&](TMainForm* form) {
              TStringList list;
              for (const std::string& file : files) list.Add(file);
              form->AddFiles(&list, nullptr);
              ASSERT_EQ(form->VideoLibrary()->GetCount(), int(files.size()));
              const EngineHandle doc = form->GetCurrentTimelineDoc();
              for (int i = 0; i < int(files.size()); ++i) {
                SCOPED_TRACE(mt::CircleShapes()[size_t(i)].name);
                form->SelectSource(i);
                form->pvTessalyDblClick(form->pvTessaly);
                ExpectRoundInPlayer(form, "source-" + std::to_string(i + 1));
                TDSelectAllClips(doc);
                TDDeleteSelectedClips(doc);
                form->SelectSource(i);
                form->acAddSShowExecute(form->btnAddSShow);
                ASSERT_EQ(TTGetClipCount(TDGetTrack(doc, kTimelineVideoTrack, 0)), 1);
                form->acPlaySildeExecute(form->btnPlayer);
                ExpectRoundInPlayer(form, "player-" + std::to_string(i + 1));
              }
            }),
            0);
}

}  // namespace
