/*
 * Fits a crop typed into the spins into the picture. First the place is clamped so that the
 * smallest allowed frame, in the kept shape when there is one, still fits after it. Then the size
 * is worked out: a changed width or height leads when a shape is kept, and otherwise only a side
 * that overflows its room is cut.
 */
#include "program/job/VideoEditCrop.h"

#include <algorithm>

#include "program/job/MediaPlayerView.h"

namespace videoedit {

TCropSpins FitCrop(TCropSpins wanted, TCropSide changed, TSize shape, TSize picture, int minimum) {
  const int pictureWidth = picture.cx, pictureHeight = picture.cy;
  // With no picture size known there is nothing to fit against, so the wanted crop is returned
  // unchanged.
  if (pictureWidth <= 0 || pictureHeight <= 0) return wanted;
  const bool keepShape = shape.cx > 0 && shape.cy > 0;
  const double aspect = keepShape ? static_cast<double>(shape.cx) / shape.cy : 0.0;
  // The farthest place a frame can start: the smallest frame (of the shape, when one is kept)
  // still fits after it.
  TSize smallest(minimum, minimum);
  if (keepShape) smallest = FitToShape(TSize(0, 0), TShapeLead::Larger, aspect, picture, minimum);
  TCropSpins crop = wanted;
  // Worked example without a shape: on a picture 720 wide with a minimum of 16, a left of 710 is
  // held back to 704.
  crop.left = std::clamp(crop.left, 0, std::max(0, pictureWidth - static_cast<int>(smallest.cx)));
  crop.top = std::clamp(crop.top, 0, std::max(0, pictureHeight - static_cast<int>(smallest.cy)));
  const TSize room(pictureWidth - crop.left, pictureHeight - crop.top);
  TSize size(std::max(crop.width, minimum), std::max(crop.height, minimum));
  if (keepShape && (changed == TCropSide::Width || changed == TCropSide::Height)) {
    size =
        FitToShape(size, changed == TCropSide::Width ? TShapeLead::Width : TShapeLead::Height, aspect, room, minimum);
  } else if (size.cx > room.cx || size.cy > room.cy) {
    if (keepShape)
      size = FitToShape(size, TShapeLead::Larger, aspect, room, minimum);
    else
      size = TSize(std::min(size.cx, room.cx), std::min(size.cy, room.cy));
  }
  crop.width = static_cast<int>(size.cx);
  crop.height = static_cast<int>(size.cy);
  return crop;
}

}  // namespace videoedit
