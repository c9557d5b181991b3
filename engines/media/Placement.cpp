#include "engines/media/Placement.h"

#include <algorithm>
#include <cmath>

namespace engines::media {

namespace {

// A length of the picture inside a frame side of `total` pixels: even, and leaving even
// borders of equal size on both sides where the side allows it (a multiple of 4), so that
// the borders of a 4:2:0 frame are exactly black and alike.
int InsideLength(double length, int total) {
  if (total % 4 == 0) {
    const int border = std::max(0, int(std::lround((total - length) / 4.0)));
    return std::max(2, total - 4 * border);
  }
  // A picture within a pixel of the side fills it rather than leave a line of black.
  if (total - length < 2.0) return total;
  return std::min(total, std::max(2, int(std::lround(length / 2.0)) * 2));
}

}  // namespace

Placement Place(ResizeStyle style, double picture, double display, int width, int height) {
  Placement p;
  p.into = {0, 0, width, height};
  if (style == ResizeStyle::Wide) picture = 16.0 / 9.0;
  if (style == ResizeStyle::Standard) picture = 4.0 / 3.0;
  if (style == ResizeStyle::FullScreen || !(picture > 0.0) || !(display > 0.0)) return p;
  const double ratio = picture / display;  // > 1: the picture is wider than the frame
  const bool wider = ratio > 1.0;
  // Pan&Scan fills the frame; Letter box fills its width. What reaches past the frame is cut,
  // as much on one side as on the other.
  if ((style == ResizeStyle::PanScan || style == ResizeStyle::LetterBox) && !wider) {
    p.cutY = (1.0 - ratio) / 2.0;
    return p;
  }
  if (style == ResizeStyle::PanScan) {
    p.cutX = (1.0 - 1.0 / ratio) / 2.0;
    return p;
  }
  // The whole picture: bars above and below a wider one, at the sides of a narrower one.
  if (wider) {
    p.into.height = InsideLength(height / ratio, height);
    p.into.top = (height - p.into.height) / 2;
  } else {
    p.into.width = InsideLength(width * ratio, width);
    p.into.left = (width - p.into.width) / 2;
  }
  return p;
}

bool PlaceInto(FrameConverter& converter, const AVFrame* source, ResizeStyle style, double picture,
               double display, AVFrame* target) {
  const Placement place = Place(style, picture, display, target->width, target->height);
  FramePtr cut = RefFrame(source);
  if (!cut) return false;
  if (place.cutX > 0.0 || place.cutY > 0.0) {
    cut->crop_left = cut->crop_right = size_t(cut->width * place.cutX);
    cut->crop_top = cut->crop_bottom = size_t(cut->height * place.cutY);
    av_frame_apply_cropping(cut.get(), AV_FRAME_CROP_UNALIGNED);
  }
  return converter.ScaleInto(cut.get(), target, place.into);
}

}  // namespace engines::media
