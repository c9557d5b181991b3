#pragma once

// For tests that look at pictures of the circle fixtures (engines/media/testing/ShapedFixtures.h):
// a picture's brightness, the box of its bright pixels, the circle's width and height to a
// fraction of a pixel, and whether a frame holds a shape whole in the middle with black bars
// and its circle round as shown.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <utility>
#include <vector>

#include "engines/media/testing/ShapedFixtures.h"
#include "platform/testing/Pictures.h"

namespace circle_pictures {

namespace mt = engines::media::testing;
namespace pt = platform::testing;

// A picture's brightness, row by row.
struct Luma {
  int width = 0, height = 0;
  std::vector<uint8_t> values;
  int At(int x, int y) const { return values[size_t(y) * width + x]; }
};

inline Luma FromImage(const pt::Image& image) {
  Luma luma{image.width, image.height, std::vector<uint8_t>(size_t(image.width) * image.height)};
  for (size_t i = 0; i < image.pixels.size(); ++i) {
    const uint32_t p = image.pixels[i];
    luma.values[i] = uint8_t((((p >> 16) & 0xFF) * 77 + ((p >> 8) & 0xFF) * 150 + (p & 0xFF) * 29 + 128) >> 8);
  }
  return luma;
}

inline pt::Image ToImage(const Luma& luma) {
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
inline Box BrightBox(const Luma& luma, int threshold, const Box& within) {
  Box box;
  for (int y = within.top; y <= within.bottom; ++y)
    for (int x = within.left; x <= within.right; ++x)
      if (luma.At(x, y) > threshold) {
        box.left = std::min(box.left, x), box.right = std::max(box.right, x);
        box.top = std::min(box.top, y), box.bottom = std::max(box.bottom, y);
      }
  return box;
}

inline Box Whole(const Luma& luma) { return {0, 0, luma.width - 1, luma.height - 1}; }

// A white circle on grey as measured: its width and height to a fraction of a pixel (each
// pixel of the widest row and the highest column counts by how far it is from grey to white).
struct Circle {
  double width = 0, height = 0;
  double centreX = 0, centreY = 0;
};

// The circle inside `picture` (the grey area around it); nothing found gives zeros.
inline Circle MeasureCircle(const Luma& luma, const Box& picture) {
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
inline std::pair<double, double> KeptOriginal(const mt::CircleShape& shape, double frameShownWidth,
                                              double frameShownHeight) {
  const double scale = std::min(frameShownWidth / shape.ShownWidth(), frameShownHeight / shape.ShownHeight());
  return {shape.ShownWidth() * scale, shape.ShownHeight() * scale};
}

// What a frame of `width` x `height` pixels shown at `aspect` holds of `shape`: the picture
// whole in the middle, black around it, the circle round as shown, its diameter 0.6 of the
// picture's shorter side.
inline void ExpectKeptOriginal(const Luma& frame, const mt::CircleShape& shape, double aspect) {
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

}  // namespace circle_pictures
