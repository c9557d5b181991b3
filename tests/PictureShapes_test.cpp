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
#include "program/controls/FSPhotoView.h"
#include "program/engine/VideoLibrary.h"
#include "program/engine/VideoPlayer.h"
#include "vcl/StringList.h"

namespace {

namespace fs = std::filesystem;
namespace mt = engines::media::testing;
namespace pt = platform::testing;

constexpr double kNtscRate = 30000.0 / 1001.0;
constexpr int kFrameWidth = 720, kFrameHeight = 480;

// A picture's brightness, row by row.
struct Luma {
  int width = 0, height = 0;
  std::vector<uint8_t> values;
  int At(int x, int y) const { return values[size_t(y) * width + x]; }
};

Luma FromImage(const pt::Image& image) {
  Luma luma{image.width, image.height, std::vector<uint8_t>(size_t(image.width) * image.height)};
  for (size_t i = 0; i < image.pixels.size(); ++i) {
    const uint32_t p = image.pixels[i];
    luma.values[i] = uint8_t((((p >> 16) & 0xFF) * 77 + ((p >> 8) & 0xFF) * 150 + (p & 0xFF) * 29 + 128) >> 8);
  }
  return luma;
}

pt::Image ToImage(const Luma& luma) {
  pt::Image image{luma.width, luma.height, std::vector<uint32_t>(luma.values.size())};
  for (size_t i = 0; i < luma.values.size(); ++i) image.pixels[i] = 0xFF000000u | luma.values[i] * 0x010101u;
  return image;
}

struct Box {
  int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;  // right and bottom inclusive
  bool Empty() const { return right < left; }
  int Width() const { return right - left + 1; }
  int Height() const { return bottom - top + 1; }
};

// The box of the pixels brighter than `threshold` inside `within`.
Box BrightBox(const Luma& luma, int threshold, const Box& within) {
  Box box;
  for (int y = within.top; y <= within.bottom; ++y)
    for (int x = within.left; x <= within.right; ++x)
      if (luma.At(x, y) > threshold) {
        box.left = std::min(box.left, x), box.right = std::max(box.right, x);
        box.top = std::min(box.top, y), box.bottom = std::max(box.bottom, y);
      }
  return box;
}

Box Whole(const Luma& luma) { return {0, 0, luma.width - 1, luma.height - 1}; }

// A white circle on grey as measured: its width and height to a fraction of a pixel (each
// pixel of the widest row and the highest column counts by how far it is from grey to white).
struct Circle {
  double width = 0, height = 0;
  double centreX = 0, centreY = 0;
};

// The circle inside `picture` (the grey area around it); nothing found gives zeros.
Circle MeasureCircle(const Luma& luma, const Box& picture) {
  Circle circle;
  const Box inner{picture.left + 2, picture.top + 2, picture.right - 2, picture.bottom - 2};
  const Box bright = BrightBox(luma, 190, inner);
  if (bright.Empty()) return circle;
  const int cx = (bright.left + bright.right) / 2, cy = (bright.top + bright.bottom) / 2;
  const double white = luma.At(cx, cy), grey = luma.At(inner.left + 1, cy);
  if (white - grey < 40) return circle;
  auto cover = [&](int x, int y) { return std::clamp((luma.At(x, y) - grey) / (white - grey), 0.0, 1.0); };
  for (int y = bright.top; y <= bright.bottom; ++y) {
    double run = 0;
    for (int x = inner.left; x <= inner.right; ++x) run += cover(x, y);
    circle.width = std::max(circle.width, run);
  }
  for (int x = bright.left; x <= bright.right; ++x) {
    double run = 0;
    for (int y = inner.top; y <= inner.bottom; ++y) run += cover(x, y);
    circle.height = std::max(circle.height, run);
  }
  circle.centreX = (bright.left + bright.right + 1) / 2.0;
  circle.centreY = (bright.top + bright.bottom + 1) / 2.0;
  return circle;
}

// The whole shown picture of `shape` placed into a frame shown `frameShownWidth` x
// `frameShownHeight` (square units): its shown width and height there.
std::pair<double, double> KeptOriginal(const mt::CircleShape& shape, double frameShownWidth, double frameShownHeight) {
  const double scale = std::min(frameShownWidth / shape.ShownWidth(), frameShownHeight / shape.ShownHeight());
  return {shape.ShownWidth() * scale, shape.ShownHeight() * scale};
}

// What a frame of `width` x `height` pixels shown at `aspect` holds of `shape`: the picture
// whole in the middle, black around it, the circle round as shown, its diameter 0.6 of the
// picture's shorter side.
void ExpectKeptOriginal(const Luma& frame, const mt::CircleShape& shape, double aspect) {
  const double unit = aspect * frame.height / frame.width;  // shown width of a pixel
  const auto [shownWidth, shownHeight] = KeptOriginal(shape, frame.height * aspect, frame.height);
  const double width = shownWidth / unit, height = shownHeight;  // in pixels
  const Box picture = BrightBox(frame, 72, Whole(frame));
  ASSERT_FALSE(picture.Empty()) << "a black frame";
  EXPECT_NEAR(picture.Width(), width, std::max(4.0, width * 0.015));
  EXPECT_NEAR(picture.Height(), height, std::max(4.0, height * 0.015));
  // In the middle: the bars on either side alike.
  EXPECT_NEAR(picture.left, frame.width - 1 - picture.right, 3.0);
  EXPECT_NEAR(picture.top, frame.height - 1 - picture.bottom, 3.0);
  // The bars are black, right up to the picture.
  int brightest = 0;
  for (int y = 0; y < frame.height; ++y)
    for (int x = 0; x < frame.width; ++x) {
      const bool bar = x < picture.left - 2 || x > picture.right + 2 || y < picture.top - 2 || y > picture.bottom + 2;
      if (bar) brightest = std::max(brightest, frame.At(x, y));
    }
  EXPECT_LE(brightest, 40) << "the bars are not black";
  const Circle circle = MeasureCircle(frame, picture);
  ASSERT_GT(circle.height, 0) << "no circle";
  EXPECT_NEAR(circle.width * unit / circle.height, 1.0, 0.03) << circle.width << " x " << circle.height;
  const double diameter = 0.6 * std::min(shownWidth, shownHeight);
  EXPECT_NEAR(circle.height / diameter, 1.0, 0.03) << circle.height << " lines, " << diameter << " expected";
}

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
      Luma frame{kFrameWidth, kFrameHeight, std::vector<uint8_t>(raw.begin() + long(i * frameBytes),
                                                                raw.begin() + long((i + 1) * frameBytes))};
      pt::SavePng(ToImage(frame), Saved(name + "-title-" + std::to_string(i + 1)));
      ExpectKeptOriginal(frame, shapes[i], aspect);
    }

    // The first menu page: four thumbnails, each a round circle in grey.
    const std::vector<uint8_t> rgb =
        mt::FirstPictureRgb(dvd / "VIDEO_TS" / "VIDEO_TS.VOB", m_root / "menu.rgb", kFrameWidth, kFrameHeight);
    ASSERT_EQ(rgb.size(), frameBytes * 3);
    pt::Image page{kFrameWidth, kFrameHeight, std::vector<uint32_t>(frameBytes)};
    for (size_t p = 0; p < frameBytes; ++p)
      page.pixels[p] = 0xFF000000u | uint32_t(rgb[p * 3]) << 16 | uint32_t(rgb[p * 3 + 1]) << 8 | rgb[p * 3 + 2];
    pt::SavePng(page, Saved(name + "-menu"));
    const Luma menu = FromImage(page);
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
        Box box{x, y, x, y};
        while (box.right + 1 < kFrameWidth && grey(box.right + 1, y)) ++box.right;
        while (box.bottom + 1 < kFrameHeight && grey(x, box.bottom + 1)) ++box.bottom;
        if (box.Width() < 40 || box.Height() < 30) continue;
        const Circle circle = MeasureCircle(menu, box);
        if (circle.height < 10) continue;
        ++thumbnails;
        EXPECT_NEAR(circle.width * unit / circle.height, 1.0, 0.03)
            << "thumbnail at " << box.left << "," << box.top << ": " << circle.width << " x " << circle.height;
        // Passed over: the rest of this thumbnail.
        for (int yy = box.top; yy <= box.bottom; ++yy)
          for (int xx = box.left; xx <= box.right; ++xx) page.pixels[size_t(yy) * kFrameWidth + xx] = 0xFF000000u;
      }
    EXPECT_EQ(thumbnails, 4) << "the first page holds four titles";
  }
}

// The main window's player, the title holding one clip at a time, paused half a second in.
class PlayerShapes : public app_test::MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    m_env.emplace_back(std::make_unique<app_test::ScopedEnv>("BRANTWELL_AUDIO", "null"));
  }
  void BeforeClose(TMainForm* main) override {
    for (EngineHandle timeline : main->Timelines()) {
      TDSelectAllClips(GetTimelineDoc(timeline));
      TDDeleteSelectedClips(GetTimelineDoc(timeline));
    }
  }
};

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
  const Luma luma = FromImage(shown);
  const Box picture = BrightBox(luma, 72, Whole(luma));
  ASSERT_FALSE(picture.Empty());
  const Circle circle = MeasureCircle(luma, picture);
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
