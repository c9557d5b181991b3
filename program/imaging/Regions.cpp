/*
 * Turns the transparent pixels of a skin bitmap into window-shape region data and stretches such
 * data to a new size. BitmapToRegionData scans the pixels of Rect row by row and collects runs of
 * transparent pixels as one-row rectangles. It cuts them out of a rectangle covering the area,
 * then returns the region's RGNDATA block. StretchRegionData moves every rectangle of such a block
 * in place through AxisMap, whose axes come from the same MakeNineGridAxis and
 * ShrinkNineGridMargins that nine-grid drawing uses.
 */
#include "program/imaging/Regions.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "vcl/Bitmap.h"

namespace {

// Deletes its region on every way out of BitmapToRegionData, early returns included; it cannot be
// copied, so no region is deleted twice.
class OwnedRegion {
 public:
  explicit OwnedRegion(HRGN region) : m_region(region) {}
  ~OwnedRegion() {
    if (m_region) DeleteObject(m_region);
  }
  OwnedRegion(const OwnedRegion&) = delete;
  OwnedRegion& operator=(const OwnedRegion&) = delete;
  HRGN Get() const { return m_region; }

 private:
  HRGN m_region;
};

// A region of the given rectangles, made in one call.
HRGN RegionOfRects(const std::vector<RECT>& rects) {
  // ExtCreateRegion reads the header immediately followed by the rectangles, all in one block.
  std::vector<uint8_t> block(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
  auto* data = reinterpret_cast<RGNDATA*>(block.data());
  data->rdh.dwSize = sizeof(RGNDATAHEADER);
  data->rdh.iType = RDH_RECTANGLES;
  data->rdh.nCount = static_cast<DWORD>(rects.size());
  data->rdh.nRgnSize = static_cast<DWORD>(rects.size() * sizeof(RECT));
  // Bounds start at the origin; the holes all lie at non-negative coordinates, so this gives their
  // true extent.
  RECT bounds{0, 0, 0, 0};
  for (const RECT& rect : rects) {
    bounds.left = std::min(bounds.left, rect.left);
    bounds.top = std::min(bounds.top, rect.top);
    bounds.right = std::max(bounds.right, rect.right);
    bounds.bottom = std::max(bounds.bottom, rect.bottom);
  }
  data->rdh.rcBound = bounds;
  if (!rects.empty()) std::memcpy(block.data() + sizeof(RGNDATAHEADER), rects.data(), rects.size() * sizeof(RECT));
  return ExtCreateRegion(nullptr, static_cast<DWORD>(block.size()), data);
}

// One axis of the stretch: where a source coordinate lands on the target.
class AxisMap {
 public:
  // One factor per part of the axis, destination length over source length; a part with no source
  // length gets 1.0, so nothing divides by zero.
  explicit AxisMap(const imaging::detail::NineGridAxis& axis) : m_axis(axis) {
    m_first = Scale(axis.destFirst, axis.sourceFirst);
    m_middle = Scale(axis.destMiddle, axis.sourceMiddle);
    m_last = Scale(axis.destLast, axis.sourceLast);
  }

  LONG operator()(LONG v) const {
    const auto& a = m_axis;
    // With source margins 10,10 and middle 10, and destination margins 10,10 and middle 30, v=4
    // gives 4, v=15 gives round(5*3)+10=25, and v=25 is measured back from the far end:
    // 50-round(5*1)=45.
    if (v < a.sourceFirst) return Round(v * m_first);
    if (v < a.sourceFirst + a.sourceMiddle) return Round((static_cast<double>(v) - a.sourceFirst) * m_middle) + a.destFirst;
    return a.destFirst + a.destMiddle + a.destLast -
           Round((static_cast<double>(a.sourceFirst) + a.sourceMiddle + a.sourceLast - v) * m_last);
  }

 private:
  static double Scale(int dest, int source) { return source == 0 ? 1.0 : static_cast<double>(dest) / source; }
  // Halves to even, as the drawing rounds; held to the grid's range, so that a coordinate of
  // the data far outside the source rectangle never overflows.
  static LONG Round(double value) {
    const double limit = imaging::detail::kNineGridLimit;
    return static_cast<LONG>(std::nearbyint(std::clamp(value, -limit, limit)));
  }

  imaging::detail::NineGridAxis m_axis;
  double m_first, m_middle, m_last;
};

}  // namespace

TRegionData BitmapToRegionData(TBitmap* Bitmap, const TRect& Rect, TColor TransparentColor) {
  // Only 24- and 32-bit bitmaps with pixels are read; anything else gives no data.
  if (!Bitmap) return nullptr;
  const TPixelFormat format = Bitmap->PixelFormat();
  if (format != pf24bit && format != pf32bit) return nullptr;
  if (Bitmap->Width() == 0 || Bitmap->Height() == 0) return nullptr;

  // A rectangle read from a skin file may reach past its bitmap: only the pixels that exist
  // are read.
  const TRect area(std::max<LONG>(Rect.Left, 0), std::max<LONG>(Rect.Top, 0),
                   std::min<LONG>(Rect.Right, Bitmap->Width()), std::min<LONG>(Rect.Bottom, Bitmap->Height()));
  const int width = area.Width();
  const int height = area.Height();
  if (width <= 0 || height <= 0) return nullptr;

  // A 32-bit bitmap with clNone tests alpha 0; every other case compares against the colour key.
  const bool alphaTest = format == pf32bit && TransparentColor == clNone;
  const COLORREF key = alphaTest ? 0 : ColorToRGB(TransparentColor);
  const int bytesPerPixel = format == pf32bit ? 4 : 3;
  auto transparent = [&](const uint8_t* pixel) {
    if (alphaTest) return pixel[3] == 0;
    // Scan lines hold blue, green, red; shifting them into place builds the COLORREF layout with
    // red in the low byte.
    return (pixel[2] | (pixel[1] << 8) | (pixel[0] << 16)) == static_cast<int64_t>(key);
  };

  std::vector<RECT> holes;
  for (int y = 0; y < height; ++y) {
    // Hole coordinates are relative to the clipped area's corner, not the bitmap's.
    const auto* row = static_cast<const uint8_t*>(Bitmap->ScanLine(area.Top + y)) + area.Left * bytesPerPixel;
    int x = 0;
    while (x < width) {
      if (!transparent(row + x * bytesPerPixel)) {
        ++x;
        continue;
      }
      // A run of transparent pixels at x=3..5 becomes the rectangle {3, y, 6, y+1}.
      const int start = x;
      while (x < width && transparent(row + x * bytesPerPixel)) ++x;
      holes.push_back({start, y, x, y + 1});
    }
  }

  // One pixel wider and taller than the rectangle: window shapes are made from this extra
  // column and row.
  OwnedRegion region(CreateRectRgn(0, 0, width + 1, height + 1));
  if (!region.Get()) return nullptr;
  if (!holes.empty()) {
    OwnedRegion cut(RegionOfRects(holes));
    if (!cut.Get() || CombineRgn(region.Get(), region.Get(), cut.Get(), RGN_DIFF) == ERROR) return nullptr;
  }

  // The first call only asks for the size; the second must fill exactly that many bytes or no data
  // is returned.
  const DWORD size = GetRegionData(region.Get(), 0, nullptr);
  if (size < 1) return nullptr;
  TRegionData data(static_cast<RGNDATA*>(std::malloc(size)));
  if (!data || GetRegionData(region.Get(), size, data.get()) != size) return nullptr;
  return data;
}

uint32_t GetRegionDataSize(const RGNDATA* Data) {
  // The header's own size plus 16 bytes per rectangle: three rectangles add 48; null or
  // non-rectangle data gives 0.
  if (!Data || Data->rdh.iType != RDH_RECTANGLES) return 0;
  return Data->rdh.dwSize + static_cast<uint32_t>(sizeof(RECT)) * Data->rdh.nCount;
}

bool StretchRegionData(RGNDATA* Data, const TRect& SrcRect, const TNineGridMargins& SrcMargins,
                       const TNineGridMargins& DestMargins, int Width, int Height) {
  // Null or non-rectangle data is left as it is and still counts as success.
  if (!Data || Data->rdh.iType != RDH_RECTANGLES) return true;
  using namespace imaging::detail;
  NineGridAxis across = MakeNineGridAxis(static_cast<int64_t>(SrcRect.Right) - SrcRect.Left, SrcMargins.Left,
                                         SrcMargins.Right, Width, DestMargins.Left, DestMargins.Right);
  NineGridAxis down = MakeNineGridAxis(static_cast<int64_t>(SrcRect.Bottom) - SrcRect.Top, SrcMargins.Top,
                                       SrcMargins.Bottom, Height, DestMargins.Top, DestMargins.Bottom);
  ShrinkNineGridMargins(across);
  ShrinkNineGridMargins(down);
  const AxisMap mapX(across);
  const AxisMap mapY(down);

  // The rectangles start dwSize bytes after the header's start.
  auto* rects = reinterpret_cast<RECT*>(reinterpret_cast<uint8_t*>(Data) + Data->rdh.dwSize);
  for (DWORD i = 0; i < Data->rdh.nCount; ++i) {
    RECT& rect = rects[i];
    rect.left = mapX(rect.left);
    rect.right = mapX(rect.right);
    rect.top = mapY(rect.top);
    rect.bottom = mapY(rect.bottom);
  }
  return true;
}
