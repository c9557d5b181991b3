#pragma once

// The clip editor's crop as its four spin edits give it (left, top, width and height in the
// clip's upright picture pixels), held inside the picture: the arithmetic alone, so that what
// the spins show and what the processor and the left view's frame are given are one answer.
// Any thread.

#include "vcl/Types.h"

namespace videoedit {

// The spin the user changed, which leads; None when the crop is set as a whole (loaded,
// reset).
enum class TCropSide { None, Left, Top, Width, Height };

struct TCropSpins {
  int left = 0, top = 0, width = 0, height = 0;
  TRect Rect() const { return TRect(left, top, left + width, top + height); }
  friend bool operator==(const TCropSpins&, const TCropSpins&) = default;
};

// The crop `wanted` asks for on a picture of `picture` pixels, no side below `minimum`:
// - the place stays on the picture; while `shape` (a width and height; empty for none) is
//   kept, a place so near the edge that the shape's smallest frame would not fit is held back
//   to where it fits;
// - a width or height changed leads: the other side follows the shape, both within the room
//   from the place to the picture's edges;
// - otherwise the size stays as it is where it fits, and is cut to the edges (in the shape
//   while one is kept) where it does not.
TCropSpins FitCrop(TCropSpins wanted, TCropSide changed, TSize shape, TSize picture, int minimum);

}  // namespace videoedit
