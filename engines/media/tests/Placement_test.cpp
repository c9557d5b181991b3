#include <gtest/gtest.h>

#include "engines/media/Placement.h"

using namespace engines::media;

namespace {

constexpr double kWide = 16.0 / 9.0, kStandard = 4.0 / 3.0;

struct PlaceCase {
  const char* name;
  ResizeStyle style;
  double picture, display;
  int width, height;
  PixelRect into;
  double cutX, cutY;
};

}  // namespace

// Each style does what the clip editor's list calls it, on a 4:3 and a 16:9 disc frame.
TEST(Place, EachStyleDoesWhatItsNameSays) {
  const PlaceCase cases[] = {
      // Keep original: the whole picture at its own aspect, black around it, bars alike.
      {"16:9 on a 4:3 disc", ResizeStyle::KeepOriginal, kWide, kStandard, 720, 480, {0, 60, 720, 360}, 0, 0},
      {"4:3 on a 16:9 disc", ResizeStyle::KeepOriginal, kStandard, kWide, 720, 480, {90, 0, 540, 480}, 0, 0},
      // 9:16 on 16:9: 227.8 columns of 720, rounded so the bars stay even and alike.
      {"portrait on a 16:9 disc", ResizeStyle::KeepOriginal, 9.0 / 16.0, kWide, 720, 480, {246, 0, 228, 480}, 0, 0},
      {"portrait on a 4:3 disc", ResizeStyle::KeepOriginal, 9.0 / 16.0, kStandard, 720, 480, {208, 0, 304, 480}, 0, 0},
      {"2.35:1 on a 16:9 PAL disc", ResizeStyle::KeepOriginal, 2.35, kWide, 720, 576, {0, 70, 720, 436}, 0, 0},
      {"same aspect fills", ResizeStyle::KeepOriginal, kStandard, kStandard, 720, 576, {0, 0, 720, 576}, 0, 0},
      // An odd preview frame: even sides, the picture centred.
      {"odd frame", ResizeStyle::KeepOriginal, kWide, 161.0 / 121.0, 161, 121, {0, 15, 161, 90}, 0, 0},
      // Full screen: stretched over the frame.
      {"full screen portrait", ResizeStyle::FullScreen, 9.0 / 16.0, kStandard, 720, 480, {0, 0, 720, 480}, 0, 0},
      // 16:9 and 4:3: the picture shown at that aspect, whatever its own.
      {"16:9 style on a 4:3 disc", ResizeStyle::Wide, kStandard, kStandard, 720, 480, {0, 60, 720, 360}, 0, 0},
      {"4:3 style on a 16:9 disc", ResizeStyle::Standard, kWide, kWide, 720, 480, {90, 0, 540, 480}, 0, 0},
      // Letter box: the frame's whole width; a narrower picture loses its top and bottom.
      {"letter box of 16:9 on 4:3", ResizeStyle::LetterBox, kWide, kStandard, 720, 480, {0, 60, 720, 360}, 0, 0},
      {"letter box of 4:3 on 16:9", ResizeStyle::LetterBox, kStandard, kWide, 720, 480, {0, 0, 720, 480}, 0, 0.125},
      // Pan&Scan: the whole frame; what reaches past it is cut.
      {"pan and scan of 16:9 on 4:3", ResizeStyle::PanScan, kWide, kStandard, 720, 480, {0, 0, 720, 480}, 0.125, 0},
      {"pan and scan of 4:3 on 16:9", ResizeStyle::PanScan, kStandard, kWide, 720, 480, {0, 0, 720, 480}, 0, 0.125},
      // Nothing known of the picture's shape: the whole frame rather than nothing.
      {"no aspect", ResizeStyle::KeepOriginal, 0.0, kStandard, 720, 480, {0, 0, 720, 480}, 0, 0},
      {"no aspect, shown 16:9", ResizeStyle::Wide, 0.0, kStandard, 720, 480, {0, 60, 720, 360}, 0, 0},
  };
  for (const PlaceCase& c : cases) {
    const Placement p = Place(c.style, c.picture, c.display, c.width, c.height);
    EXPECT_EQ(p.into.left, c.into.left) << c.name;
    EXPECT_EQ(p.into.top, c.into.top) << c.name;
    EXPECT_EQ(p.into.width, c.into.width) << c.name;
    EXPECT_EQ(p.into.height, c.into.height) << c.name;
    EXPECT_NEAR(p.cutX, c.cutX, 1e-9) << c.name;
    EXPECT_NEAR(p.cutY, c.cutY, 1e-9) << c.name;
    // Bars, where there are any, are as wide on one side as on the other.
    if (c.width % 4 == 0 && c.height % 4 == 0) {
      EXPECT_EQ(c.width - p.into.left - p.into.width, p.into.left) << c.name;
      EXPECT_EQ(c.height - p.into.top - p.into.height, p.into.top) << c.name;
    }
  }
}
