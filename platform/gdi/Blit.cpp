// Bit-block transfers: raster operations, stretching, alpha blending, colour keys, masks and
// DIB transfers.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <utility>

#include "platform/gdi/DcGuards.h"
#include "platform/gdi/GdiInternal.h"

namespace platform::detail {

namespace {

// Implements the GDI block-transfer calls on 32-bit pixel surfaces: raster-operation copies,
// stretching, masks, alpha blending, colour keys and DIB drawing. Each call resolves its device
// contexts through Prepare and reads the source rectangle into an Image with ReadSource, which
// converts between monochrome and colour. It then hands that Image and a per-pixel combine
// function to Transfer. Transfer clips against the destination, resamples only the visible window
// with AxisWeights and Weighted, and writes row by row, or pixel by pixel under a rotating world
// transform. The ROP3 code decides whether a source or brush pattern is read at all. The DIB calls
// decode memory bitmaps into an Image and redraw it through a temporary memory DC with StretchBlt.
struct Image {
  std::vector<uint32_t> pixels;
  int width = 0;
  int height = 0;
  // Row-major: pixel (x, y) sits at y * width + x, so callers keep x and y inside the picture.
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// The ROP3 index byte is a truth table whose bit P*4 + S*2 + D holds the result, and shifting by 2
// pairs each S=1 entry with its S=0 entry. For SRCCOPY's 0xCC this gives (0x33 ^ 0xCC) & 0x33 =
// 0x33, so a source is needed; PATCOPY's 0xF0 gives 0xCC & 0x33 = 0, so none is.
bool NeedsSource(DWORD rop) { return (((rop >> 2) ^ rop) & 0x330000) != 0; }
// The same test on the pattern bit, shifting by 4: for 0xCC, (0x0C ^ 0xCC) & 0x0F = 0, so SRCCOPY
// reads no brush.
bool NeedsPattern(DWORD rop) { return (((rop >> 4) ^ rop) & 0x0F0000) != 0; }
uint8_t RopIndex(DWORD rop) { return static_cast<uint8_t>((rop >> 16) & 0xFF); }

// A source rectangle (device coordinates of `source`) as 32-bit pixels, converted the way
// Windows converts between monochrome and colour: a monochrome source takes the
// destination's text colour for 0 and background colour for 1; a colour source going into
// a monochrome destination gives 1 where it matches the source's background colour.
bool ReadSource(DcObject& source, const RECT& rect, const DcState& destState, bool destMono, Image* out) {
  DrawTarget target(source, false);
  const RECT bounds = target.Bounds();
  // An empty rectangle, or one reaching past the source surface, is refused rather than clipped;
  // every caller reports this as ERROR_INVALID_PARAMETER.
  if (!target.Valid() || rect.left < bounds.left || rect.top < bounds.top || rect.right > bounds.right ||
      rect.bottom > bounds.bottom || rect.right <= rect.left || rect.bottom <= rect.top) {
    return false;
  }
  out->width = rect.right - rect.left;
  out->height = rect.bottom - rect.top;
  out->pixels.resize(static_cast<size_t>(out->width) * out->height);
  for (int y = 0; y < out->height; ++y) {
    // Each row is fetched through Pixel, so no row layout of the surface is assumed; each pixel is
    // 4 bytes.
    std::memcpy(&out->pixels[static_cast<size_t>(y) * out->width], target.Pixel(rect.left, rect.top + y), out->width * 4u);
  }
  const bool sourceMono = target.Monochrome();
  if (sourceMono && !destMono) {
    const uint32_t text = ToPixel(destState.textColor), background = ToPixel(destState.bkColor);
    // Any non-zero colour counts as a set bit; the alpha byte is ignored.
    for (uint32_t& pixel : out->pixels) pixel = (pixel & 0xFFFFFF) ? background : text;
  } else if (destMono && !sourceMono) {
    const uint32_t key = ToPixel(source.state.bkColor);
    // Only an exact match on the low 24 bits gives white; everything else becomes black.
    for (uint32_t& pixel : out->pixels) pixel = (pixel & 0xFFFFFF) == key ? 0xFFFFFF : 0;
  }
  return true;
}

// Resampling weights along one axis, in 1/256ths (so two channels fit one 32-bit multiply).
struct Tap {
  // Source pixel position along the axis.
  int index;
  // Share of that pixel; the taps of one destination pixel sum to 256.
  int weight;
};

// The taps of the destination pixels first .. last - 1 of destSize: only the pixels a transfer
// shows, however large the stretch.
std::vector<std::vector<Tap>> AxisWeights(int sourceSize, int destSize, bool smooth, int first, int last) {
  // One tap list per shown destination pixel; an empty or reversed range gives none.
  std::vector<std::vector<Tap>> weights(static_cast<size_t>(std::max(0, last - first)));
  // Source pixels per destination pixel: above 1 shrinks, below 1 enlarges.
  const double scale = static_cast<double>(sourceSize) / destSize;
  for (int d = first; d < last; ++d) {
    auto& taps = weights[static_cast<size_t>(d - first)];
    if (!smooth) {
      // Nearest neighbour from the pixel centre. With 2 source pixels over 4, scale is 0.5 and d =
      // 1 gives 1.5 * 0.5 = 0.75, which is source 0. The min guards rounding at the far edge.
      taps.push_back({std::min(static_cast<int>((d + 0.5) * scale), sourceSize - 1), 256});
    } else if (scale > 1) {
      // Shrinking: the average over the source span the pixel covers.
      const double start = d * scale, end = (d + 1) * scale;
      int total = 0;
      // Every source pixel overlapping [start, end). With 4 source pixels over 2, scale is 2, so d
      // = 0 spans [0, 2) and gets taps {0, 128} and {1, 128}.
      for (int s = static_cast<int>(start); s < end && s < sourceSize; ++s) {
        const double overlap = std::min<double>(s + 1, end) - std::max<double>(s, start);
        // The overlap's share of the span, rounded; slivers that round to 0 get no tap but are
        // still counted in total.
        const int weight = static_cast<int>(std::lround(overlap / scale * 256));
        if (weight > 0) taps.push_back({s, weight});
        total += weight;
      }
      // Rounding can leave the sum away from 256; the last tap takes the difference, so Weighted
      // keeps brightness and its lanes stay in range.
      if (!taps.empty()) taps.back().weight += 256 - total;
    } else {
      // Enlarging: linear between the two nearest source pixels.
      const double centre = (d + 0.5) * scale - 0.5;
      // With 2 source pixels over 4, d = 0 gives centre -0.25, s0 = -1 and w1 = 192. Clamping
      // turns the taps into {0, 64} and {0, 192}, so the edge repeats the first pixel.
      const int s0 = static_cast<int>(std::floor(centre));
      const int w1 = static_cast<int>(std::lround((centre - s0) * 256));
      taps.push_back({std::clamp(s0, 0, sourceSize - 1), 256 - w1});
      if (w1 > 0) taps.push_back({std::clamp(s0 + 1, 0, sourceSize - 1), w1});
    }
  }
  return weights;
}

uint32_t Weighted(const uint32_t* pixels, ptrdiff_t step, const std::vector<Tap>& taps) {
  // A single tap (nearest neighbour or exact fit) is a plain fetch with no rounding.
  if (taps.size() == 1) return pixels[taps[0].index * step];
  // Red/blue and alpha/green lanes side by side; weights sum to 256, so no lane overflows.
  uint32_t rb = 0x00800080, ag = 0x00800080;
  for (const Tap& tap : taps) {
    const uint32_t p = pixels[tap.index * step];
    const uint32_t w = static_cast<uint32_t>(tap.weight);
    rb += (p & 0x00FF00FF) * w;
    ag += ((p >> 8) & 0x00FF00FF) * w;
  }
  // rb needs the shift back by 8. ag was taken one byte up, so after multiplying by the weight its
  // bytes already sit in the high byte of each lane, and masking alone puts them back in place.
  return ((rb >> 8) & 0x00FF00FF) | (ag & 0xFF00FF00);
}

// Every byte times f / 255, rounded.
inline uint32_t ScaleBytes(uint32_t p, uint32_t f) {
  // Adding 128, then a copy shifted down by 8, before the final shift divides by 255 instead of
  // 256. For 255 * 255 the lane holds 65153; adding 254 gives 65407, and >> 8 gives 255. For 128 *
  // 128 the result is 64.
  uint32_t rb = (p & 0x00FF00FF) * f + 0x00800080;
  rb = ((rb + ((rb >> 8) & 0x00FF00FF)) >> 8) & 0x00FF00FF;
  uint32_t ag = ((p >> 8) & 0x00FF00FF) * f + 0x00800080;
  // The alpha/green lanes skip the final shift, because masking the high bytes leaves them already
  // in place.
  ag = (ag + ((ag >> 8) & 0x00FF00FF)) & 0xFF00FF00;
  return rb | ag;
}

// Bytewise sum, saturating at 255 (sources that are not properly premultiplied).
inline uint32_t AddBytes(uint32_t a, uint32_t b) {
  uint32_t rb = (a & 0x00FF00FF) + (b & 0x00FF00FF);
  uint32_t ag = ((a >> 8) & 0x00FF00FF) + ((b >> 8) & 0x00FF00FF);
  // A lane sum above 255 sets bit 8, and multiplying that bit by 0xFF fills the low byte. For
  // example 200 + 100 = 0x12C becomes 0x1FF, which is kept as 0xFF.
  rb |= ((rb >> 8) & 0x00010001) * 0xFF;
  ag |= ((ag >> 8) & 0x00010001) * 0xFF;
  // The alpha/green lanes move back up one byte.
  return (rb & 0x00FF00FF) | ((ag & 0x00FF00FF) << 8);
}

// Scales `source` to width x height (mirrored as asked) and returns the part of the result
// inside `window` (in result pixels).
Image Resample(Image source, int width, int height, bool flipX, bool flipY, bool smooth, const RECT& window) {
  const int outWidth = window.right - window.left, outHeight = window.bottom - window.top;
  // Unscaled, unmirrored and fully shown, the picture is returned as it came in, with no new
  // buffer.
  if (width == source.width && height == source.height && !flipX && !flipY && outWidth == width && outHeight == height) {
    return source;
  }
  // The destination pixels the window shows, counted from the unmirrored side.
  const int firstColumn = flipX ? width - window.right : window.left;
  const int firstRow = flipY ? height - window.bottom : window.top;
  const auto columns = AxisWeights(source.width, width, smooth, firstColumn, firstColumn + outWidth);
  const auto rows = AxisWeights(source.height, height, smooth, firstRow, firstRow + outHeight);
  Image out;
  out.width = outWidth;
  out.height = outHeight;
  out.pixels.resize(static_cast<size_t>(outWidth) * outHeight);
  // Horizontal pass over every source row, then vertical.
  std::vector<uint32_t> across(static_cast<size_t>(outWidth) * source.height);
  for (int y = 0; y < source.height; ++y) {
    const uint32_t* row = &source.pixels[static_cast<size_t>(y) * source.width];
    for (int x = 0; x < outWidth; ++x) {
      const int d = window.left + x;
      across[static_cast<size_t>(y) * outWidth + x] =
          Weighted(row, 1, columns[static_cast<size_t>((flipX ? width - 1 - d : d) - firstColumn)]);
    }
  }
  for (int y = 0; y < outHeight; ++y) {
    const int d = window.top + y;
    const auto& taps = rows[static_cast<size_t>((flipY ? height - 1 - d : d) - firstRow)];
    for (int x = 0; x < outWidth; ++x) {
      // Starting at column x with step outWidth walks down one column of the horizontal result.
      out.pixels[static_cast<size_t>(y) * outWidth + x] = Weighted(&across[static_cast<size_t>(x)], outWidth, taps);
    }
  }
  return out;
}

// The plain copy, done row by row.
struct CopyPixels {
  void operator()(uint32_t& d, uint32_t s, int, int) const { d = s; }
};

// Draws the source picture stretched into the logical rectangle (x, y, width, height),
// combining each pixel with `combine(dest, source, x, y)`. A negative size runs back from
// (x, y), which stays inside (mirrored copies of [x, x + w) are made with x + w - 1 and -w);
// flips mirror the source. Only the part that survives clipping is resampled. Under a
// rotating world transform each destination pixel is mapped back into the picture.
template <typename Combine>
void Transfer(DrawTarget& target, const DcState& state, int x, int y, int width, int height, Image source, bool flipX,
              bool flipY, bool smooth, Combine combine) {
  if (SimpleMapping(state)) {
    // A negative size runs back from x: x = 10 with width -3 gives origin 8 and columns 8, 9 and
    // 10.
    const POINT origin = ToDevice(state, width < 0 ? x + width + 1 : x, height < 0 ? y + height + 1 : y);
    const int w = std::abs(width), h = std::abs(height);
    Region area(RECT{origin.x, origin.y, origin.x + w, origin.y + h});
    area.Intersect(target.Clip());
    if (area.Empty()) return;
    // The picture is resampled only over the bounding box of the clipped area; the boxes below
    // index into it.
    const RECT window = area.Bounds();
    // A negative size mirrors the picture, and != combines this with an explicit flip, so a
    // negative width plus flipX cancel out.
    const Image image = Resample(std::move(source), w, h, flipX != (width < 0), flipY != (height < 0), smooth,
                                 RECT{window.left - origin.x, window.top - origin.y, window.right - origin.x,
                                      window.bottom - origin.y});
    for (const auto& box : area.Boxes()) {
      for (int py = box.y1; py < box.y2; ++py) {
        uint32_t* row = target.Pixel(box.x1, py);
        const uint32_t* from = &image.pixels[static_cast<size_t>(py - window.top) * image.width + (box.x1 - window.left)];
        if constexpr (std::is_same_v<Combine, CopyPixels>) {
          // The plain copy moves whole rows without a per-pixel call.
          std::memmove(row, from, static_cast<size_t>(box.x2 - box.x1) * 4);
        } else {
          for (int i = 0; i < box.x2 - box.x1; ++i) combine(row[i], from[i], box.x1 + i, py);
        }
      }
    }
    return;
  }
  XFORM inverse;
  // A non-invertible transform draws nothing and still returns normally.
  if (!InvertMatrix(DeviceMatrix(state), &inverse)) return;
  if (flipX || flipY) {
    // Mirroring once up front, with nearest neighbour so pixels stay exact, leaves the per-pixel
    // sampling below with no flip logic.
    source = Resample(std::move(source), source.width, source.height, flipX, flipY, false,
                      RECT{0, 0, source.width, source.height});
  }
  std::vector<PointF> corners = {ToDeviceF(state, x, y), ToDeviceF(state, x + width, y),
                                 ToDeviceF(state, x + width, y + height), ToDeviceF(state, x, y + height)};
  // The pixels the transformed rectangle covers; those whose centres map outside the picture are
  // skipped below.
  Region area = PolygonRegion({corners}, WINDING);
  area.Intersect(target.Clip());
  for (const auto& box : area.Boxes()) {
    for (int py = box.y1; py < box.y2; ++py) {
      for (int px = box.x1; px < box.x2; ++px) {
        const double cx = px + 0.5, cy = py + 0.5;
        const double lx = cx * inverse.eM11 + cy * inverse.eM21 + inverse.eDx;
        const double ly = cx * inverse.eM12 + cy * inverse.eM22 + inverse.eDy;
        // Dividing by the signed width and height also maps negative sizes into [0, source size).
        double u = (lx - x) / width * source.width, v = (ly - y) / height * source.height;
        if (u < 0 || v < 0 || u >= source.width || v >= source.height) continue;
        uint32_t sample;
        if (smooth) {
          // Bilinear sampling between pixel centres, clamped so the edges repeat.
          const double fu = std::clamp(u - 0.5, 0.0, source.width - 1.0), fv = std::clamp(v - 0.5, 0.0, source.height - 1.0);
          const int u0 = static_cast<int>(fu), v0 = static_cast<int>(fv);
          const int u1 = std::min(u0 + 1, source.width - 1), v1 = std::min(v0 + 1, source.height - 1);
          const double au = fu - u0, av = fv - v0;
          sample = 0;
          // Each of the four bytes, alpha included, is interpolated separately.
          for (int c = 0; c < 4; ++c) {
            auto ch = [&](int sx, int sy) { return (source.At(sx, sy) >> (8 * c)) & 0xFF; };
            const double value = (ch(u0, v0) * (1 - au) + ch(u1, v0) * au) * (1 - av) + (ch(u0, v1) * (1 - au) + ch(u1, v1) * au) * av;
            sample |= static_cast<uint32_t>(std::lround(value)) << (8 * c);
          }
        } else {
          sample = source.At(static_cast<int>(u), static_cast<int>(v));
        }
        combine(*target.Pixel(px, py), sample, px, py);
      }
    }
  }
}

// Result of Prepare: the resolved DCs (no source when the ROP needs none), the source rectangle in
// source device coordinates ordered so left <= right and top <= bottom, and whether each source
// size was negative.
struct BlitSetup {
  std::shared_ptr<DcObject> dest;
  std::shared_ptr<DcObject> source;
  RECT sourceRect{};
  bool flipX = false;
  bool flipY = false;
};

// Resolves the DCs and the source rectangle; fails for bad handles and for source
// rectangles outside the source surface.
bool Prepare(HDC destDc, HDC sourceDc, int sourceX, int sourceY, int sourceWidth, int sourceHeight, bool needSource,
             BlitSetup* setup) {
  setup->dest = GetDc(destDc);
  if (!setup->dest) return false;
  if (!needSource) return true;
  setup->source = GetDc(sourceDc);
  if (!setup->source) return false;
  // A negative size runs back from the start, as in Transfer: sourceX 10 with width -3 starts at
  // 8.
  if (sourceWidth < 0) sourceX += sourceWidth + 1;
  if (sourceHeight < 0) sourceY += sourceHeight + 1;
  const POINT a = ToDevice(setup->source->state, sourceX, sourceY);
  const POINT b = ToDevice(setup->source->state, sourceX + std::abs(sourceWidth), sourceY + std::abs(sourceHeight));
  // min and max keep the rectangle ordered even when the source mapping reverses an axis.
  setup->sourceRect = RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  setup->flipX = sourceWidth < 0;
  setup->flipY = sourceHeight < 0;
  return true;
}

// The part of a source rectangle that lies on the source surface, with the destination
// rectangle shrunk to match when there is no stretching.
bool ClampUnstretched(DcObject& source, RECT* sourceRect, int* x, int* y, int* width, int* height) {
  DrawTarget target(source, false);
  const RECT bounds = target.Bounds();
  // These are the amounts cut on each side. If sourceRect.left is -5 and bounds.left is 0, left is
  // 5, so the destination x moves right by 5 and width drops by 5. Source and destination sizes
  // must match for this to line up.
  const int left = std::max(sourceRect->left, bounds.left) - sourceRect->left;
  const int top = std::max(sourceRect->top, bounds.top) - sourceRect->top;
  const int right = sourceRect->right - std::min(sourceRect->right, bounds.right);
  const int bottom = sourceRect->bottom - std::min(sourceRect->bottom, bounds.bottom);
  *x += left;
  *y += top;
  *width -= left + right;
  *height -= top + bottom;
  *sourceRect = RECT{sourceRect->left + left, sourceRect->top + top, sourceRect->right - right, sourceRect->bottom - bottom};
  // When nothing lies on the surface, the caller draws nothing and reports success.
  return *width > 0 && *height > 0;
}

// An unstretched plain copy (SRCCOPY) between two colour surfaces: the rows the destination's
// clip lets through are copied straight from the source, with no copy of the whole source
// rectangle made first (a window-sized double buffer would cost a window-sized copy on each
// paint). False for a monochrome side (its colours convert) and for one surface under both
// DCs (the rows may overlap): the general path then runs.
bool CopyBetweenSurfaces(DrawTarget& target, DcObject& source, const RECT& sourceRect, const DcState& state, int x, int y,
                         int width, int height) {
  // Under a simple mapping, width and height are also device pixels, so source and destination
  // rows match one to one.
  if (target.Monochrome() || !SimpleMapping(state)) return false;
  DrawTarget from(source, false);
  if (!from.Valid() || from.Monochrome()) return false;
  // The lowest pixel address and one past the highest; min and max are used in case the last row
  // sits lower in memory than the first.
  auto span = [](const DrawTarget& surface) {
    const RECT b = surface.Bounds();
    const uint32_t* first = surface.Pixel(b.left, b.top);
    const uint32_t* last = surface.Pixel(b.right - 1, b.bottom - 1);
    return std::pair{std::min(first, last), std::max(first, last) + 1};
  };
  const auto [fromBegin, fromEnd] = span(from);
  const auto [toBegin, toEnd] = span(target);
  // Overlapping address ranges mean the two DCs share pixels.
  if (fromBegin < toEnd && toBegin < fromEnd) return false;
  const POINT origin = ToDevice(state, x, y);
  Region area(RECT{origin.x, origin.y, origin.x + width, origin.y + height});
  area.Intersect(target.Clip());
  for (const auto& box : area.Boxes()) {
    for (int py = box.y1; py < box.y2; ++py) {
      // Each source pixel is found by the box's offset from the destination origin.
      std::memcpy(target.Pixel(box.x1, py), from.Pixel(sourceRect.left + box.x1 - origin.x, sourceRect.top + py - origin.y),
                  static_cast<size_t>(box.x2 - box.x1) * 4);
    }
  }
  return true;
}

BOOL RopBlit(HDC destDc, int x, int y, int width, int height, HDC sourceDc, int sourceX, int sourceY, int sourceWidth,
             int sourceHeight, DWORD rop, bool stretch) {
  // Without a source, Prepare does not resolve sourceDc, so PatBlt can pass null.
  const bool needSource = NeedsSource(rop);
  BlitSetup setup;
  if (!Prepare(destDc, sourceDc, sourceX, sourceY, sourceWidth, sourceHeight, needSource, &setup)) return FALSE;
  DcObject& dest = *setup.dest;
  const DcState& state = dest.state;
  DrawTarget target(dest);
  if (!target.Valid()) return FALSE;
  // A zero size succeeds with nothing drawn, but only after both handles are checked.
  if (width == 0 || height == 0) return TRUE;
  const uint8_t code = RopIndex(rop);
  Paint pattern;
  if (NeedsPattern(rop)) pattern = BrushPaint(state, state.brush.get());
  Image image;
  if (needSource) {
    if (!stretch) {
      // BitBlt passes the destination size as the source size, so after normalising, the source
      // rectangle is reset to that size before clamping.
      if (width < 0) { x += width; width = -width; }
      if (height < 0) { y += height; height = -height; }
      setup.sourceRect.right = setup.sourceRect.left + width;
      setup.sourceRect.bottom = setup.sourceRect.top + height;
      if (!ClampUnstretched(*setup.source, &setup.sourceRect, &x, &y, &width, &height)) return TRUE;
      // The direct copy is tried only for an unmirrored SRCCOPY; when it declines, the general
      // path below runs.
      if (code == 0xCC && !setup.flipX && !setup.flipY &&
          CopyBetweenSurfaces(target, *setup.source, setup.sourceRect, state, x, y, width, height))
        return TRUE;
    }
    if (!ReadSource(*setup.source, setup.sourceRect, state, target.Monochrome(), &image)) {
      SetLastErrorWithDetail(ERROR_INVALID_PARAMETER, "the source rectangle is outside the source bitmap");
      return FALSE;
    }
  } else {
    // With no source, a zeroed picture of the destination's size serves as the source operand.
    image.width = std::abs(width);
    image.height = std::abs(height);
    image.pixels.assign(static_cast<size_t>(image.width) * image.height, 0);
  }
  // Halftone smoothing applies only to stretched transfers.
  const bool smooth = stretch && state.stretchMode == HALFTONE;
  if (code == 0xCC) {
    Transfer(target, state, x, y, width, height, std::move(image), setup.flipX, setup.flipY, smooth, CopyPixels{});
  } else if (pattern.none) {
    Transfer(target, state, x, y, width, height, std::move(image), setup.flipX, setup.flipY, smooth,
             [code](uint32_t& d, uint32_t s, int, int) { d = ApplyRop3(code, 0, s, d); });
  } else {
    Transfer(target, state, x, y, width, height, std::move(image), setup.flipX, setup.flipY, smooth,
             [&](uint32_t& d, uint32_t s, int px, int py) {
      bool visible;
      // The brush is sampled at the device pixel px, py.
      const uint32_t p = pattern.At(px, py, &visible);
      d = ApplyRop3(code, p, s, d);
    });
  }
  return TRUE;
}

}  // namespace

}  // namespace platform::detail

using namespace platform::detail;

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sourceX, int sourceY, DWORD rop) {
  // The high byte is dropped, and the source size equals the destination size, so nothing
  // stretches.
  return RopBlit(dest, x, y, width, height, source, sourceX, sourceY, width, height, rop & 0x00FFFFFF, false);
}

BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int sourceX, int sourceY, int sourceWidth,
                int sourceHeight, DWORD rop) {
  // A zero source size cannot be scaled, so it is refused before any handle is resolved.
  if (sourceWidth == 0 || sourceHeight == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return RopBlit(dest, x, y, width, height, source, sourceX, sourceY, sourceWidth, sourceHeight, rop & 0x00FFFFFF, true);
}

BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop) {
  // PatBlt has no source DC, so any ROP that reads one is refused.
  if (NeedsSource(rop)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return RopBlit(dc, x, y, width, height, nullptr, 0, 0, 0, 0, rop & 0x00FFFFFF, false);
}

BOOL MaskBlt(HDC destDc, int x, int y, int width, int height, HDC sourceDc, int sourceX, int sourceY, HBITMAP maskHandle,
             int maskX, int maskY, DWORD rop4) {
  // With no mask, only the foreground ROP (the low three bytes) is used.
  if (!maskHandle) return BitBlt(destDc, x, y, width, height, sourceDc, sourceX, sourceY, rop4 & 0x00FFFFFF);
  auto mask = GetGdi<BitmapObject>(maskHandle, GdiKind::Bitmap);
  if (!mask || mask->bitsPerPixel != 1 || width <= 0 || height <= 0) {
    SetLastErrorWithDetail(ERROR_INVALID_PARAMETER, "the mask must be a monochrome bitmap");
    return FALSE;
  }
  // Bits 16..23 hold the ROP for mask pixels that are 1, and bits 24..31 the ROP for pixels that
  // are 0.
  const uint8_t fore = static_cast<uint8_t>((rop4 >> 16) & 0xFF);
  const uint8_t back = static_cast<uint8_t>((rop4 >> 24) & 0xFF);
  // The source is read if either ROP uses it.
  const bool needSource = NeedsSource(static_cast<DWORD>(fore) << 16) || NeedsSource(static_cast<DWORD>(back) << 16);
  BlitSetup setup;
  // The source size is the destination size: MaskBlt never stretches.
  if (!Prepare(destDc, sourceDc, sourceX, sourceY, width, height, needSource, &setup)) return FALSE;
  const DcState& state = setup.dest->state;
  if (!SimpleMapping(state)) {
    SetLastErrorWithDetail(ERROR_INVALID_PARAMETER, "MaskBlt does not take world transforms");
    return FALSE;
  }
  DrawTarget target(*setup.dest);
  Image image;
  // These sizes serve the no-source branch; ReadSource sets its own.
  image.width = width;
  image.height = height;
  if (needSource) {
    if (!ReadSource(*setup.source, setup.sourceRect, state, target.Monochrome(), &image)) {
      SetLastErrorWithDetail(ERROR_INVALID_PARAMETER, "the source rectangle is outside the source bitmap");
      return FALSE;
    }
  } else {
    image.pixels.assign(static_cast<size_t>(width) * height, 0);
  }
  // The shadow must be loaded before the mask pixels are read below, one 32-bit value per pixel
  // with width as the row stride.
  mask->LoadShadow();
  const Paint pattern = BrushPaint(state, state.brush.get());
  const POINT origin = ToDevice(state, x, y);
  Transfer(target, state, x, y, width, height, std::move(image), false, false, false,
           [&](uint32_t& d, uint32_t s, int px, int py) {
    // The mask position is (maskX, maskY) plus the pixel's distance from the destination origin;
    // positions outside the mask count as 0 and take the background ROP.
    const int mx = maskX + px - origin.x, my = maskY + py - origin.y;
    const bool on = mx >= 0 && my >= 0 && mx < mask->width && my < mask->height &&
                    (mask->shadow[static_cast<size_t>(my) * mask->width + mx] & 0xFFFFFF) != 0;
    bool visible;
    const uint32_t p = pattern.none ? 0 : pattern.At(px, py, &visible);
    d = ApplyRop3(on ? fore : back, p, s, d);
  });
  return TRUE;
}

BOOL AlphaBlend(HDC destDc, int x, int y, int width, int height, HDC sourceDc, int sourceX, int sourceY, int sourceWidth,
                int sourceHeight, BLENDFUNCTION blend) {
  if (width < 0 || height < 0 || sourceWidth < 0 || sourceHeight < 0 || blend.BlendOp != AC_SRC_OVER) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  BlitSetup setup;
  if (!Prepare(destDc, sourceDc, sourceX, sourceY, sourceWidth, sourceHeight, true, &setup)) return FALSE;
  if (width == 0 || height == 0 || sourceWidth == 0 || sourceHeight == 0) return TRUE;
  const DcState& state = setup.dest->state;
  DrawTarget target(*setup.dest);
  Image image;
  if (!ReadSource(*setup.source, setup.sourceRect, state, false, &image)) {
    SetLastErrorWithDetail(ERROR_INVALID_PARAMETER, "the source rectangle is outside the source bitmap");
    return FALSE;
  }
  const bool smooth = state.stretchMode == HALFTONE;
  const uint32_t constant = blend.SourceConstantAlpha;
  if (!(blend.AlphaFormat & AC_SRC_ALPHA)) {
    // Dst = Src * a + Dst * (1 - a) on every channel.
    Transfer(target, state, x, y, width, height, std::move(image), false, false, smooth, [constant](uint32_t& d, uint32_t s, int, int) {
      // With constant 128, a source channel of 200 and a destination of 100, the result is 100 +
      // 50 = 150.
      d = AddBytes(ScaleBytes(s, constant), ScaleBytes(d, 255 - constant));
    });
  } else if (constant == 255) {
    // Premultiplied source: Dst = Src + (1 - SrcAlpha) * Dst.
    Transfer(target, state, x, y, width, height, std::move(image), false, false, smooth, [](uint32_t& d, uint32_t s, int, int) {
      const uint32_t alpha = s >> 24;
      // An opaque pixel is copied, a fully transparent black pixel leaves the destination alone,
      // and any other pixel is added over the scaled destination.
      if (alpha == 255) d = s;
      else if (alpha != 0 || (s & 0xFFFFFF)) d = AddBytes(s, ScaleBytes(d, 255 - alpha));
    });
  } else {
    // The source scaled by the constant alpha first.
    Transfer(target, state, x, y, width, height, std::move(image), false, false, smooth, [constant](uint32_t& d, uint32_t s, int, int) {
      // The constant scales alpha too: an opaque pixel at constant 128 gets alpha 128, so the
      // destination keeps 127/255.
      const uint32_t scaled = ScaleBytes(s, constant);
      d = AddBytes(scaled, ScaleBytes(d, 255 - (scaled >> 24)));
    });
  }
  return TRUE;
}

BOOL TransparentBlt(HDC destDc, int x, int y, int width, int height, HDC sourceDc, int sourceX, int sourceY,
                    int sourceWidth, int sourceHeight, UINT transparent) {
  // Zero or negative source sizes are refused here, while a zero destination size succeeds below.
  if (width < 0 || height < 0 || sourceWidth <= 0 || sourceHeight <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  BlitSetup setup;
  if (!Prepare(destDc, sourceDc, sourceX, sourceY, sourceWidth, sourceHeight, true, &setup)) return FALSE;
  if (width == 0 || height == 0) return TRUE;
  const DcState& state = setup.dest->state;
  DrawTarget target(*setup.dest);
  Image image;
  // Monochrome conversion happens before the key comparison.
  if (!ReadSource(*setup.source, setup.sourceRect, state, target.Monochrome(), &image)) {
    SetLastErrorWithDetail(ERROR_INVALID_PARAMETER, "the source rectangle is outside the source bitmap");
    return FALSE;
  }
  // Only the low 24 bits are compared. Stretching is nearest neighbour, so key pixels are never
  // blended into their neighbours.
  const uint32_t key = ToPixel(transparent);
  Transfer(target, state, x, y, width, height, std::move(image), false, false, false, [key](uint32_t& d, uint32_t s, int, int) {
    if ((s & 0xFFFFFF) != key) d = s;
  });
  return TRUE;
}

// A DIB in memory as a top-down picture.
static bool DibPicture(const void* bits, const BITMAPINFO* info, UINT usage, UINT startScan, UINT scanLines, Image* out,
                       DibFormat* format) {
  // Only missing bits set an error here; when ParseBitmapInfo fails, its own error is left as is.
  if (!bits || !ParseBitmapInfo(info, usage, format)) {
    if (!bits) SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  out->width = format->width;
  out->height = format->height;
  // Rows outside the scan band stay zero.
  out->pixels.assign(static_cast<size_t>(out->width) * out->height, 0);
  // end is clamped to the height, so a startScan past the picture reads nothing.
  const UINT end = std::min<UINT>(startScan + scanLines, static_cast<UINT>(format->height));
  for (UINT scan = startScan; scan < end; ++scan) {
    // bits starts at row startScan. In a bottom-up DIB, scan 0 is the bottom row: with height 10,
    // scan 0 lands in row 9.
    const int row = format->topDown ? static_cast<int>(scan) : format->height - 1 - static_cast<int>(scan);
    ReadDibRow(*format, static_cast<const uint8_t*>(bits) + static_cast<size_t>(scan - startScan) * format->stride,
               &out->pixels[static_cast<size_t>(row) * out->width], out->width);
  }
  return true;
}

// Draws part of a picture with a ROP, through a temporary memory DC.
static BOOL BlitPicture(HDC dc, const Image& picture, int x, int y, int width, int height, int sourceX, int sourceY,
                        int sourceWidth, int sourceHeight, DWORD rop) {
  // A top-down 32-bit DIB section matches the Image layout, so one memcpy fills it.
  BITMAPINFO info = platform::TopDownBitmapInfo32(picture.width, picture.height);
  void* bits = nullptr;
  const platform::OwnedGdiObject<HBITMAP> bitmap(CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!bitmap) return FALSE;
  std::memcpy(bits, picture.pixels.data(), picture.pixels.size() * 4);
  // memory is declared after bitmap, so it is destroyed first.
  const platform::BitmapDc memory(bitmap.get(), dc);
  // Drawing goes through StretchBlt, so its ROP, stretch mode and clipping rules apply.
  return StretchBlt(dc, x, y, width, height, memory.get(), sourceX, sourceY, sourceWidth, sourceHeight, rop);
}

int SetDIBitsToDevice(HDC dc, int x, int y, DWORD width, DWORD height, int sourceX, int sourceY, UINT startScan,
                      UINT scanLines, const void* bits, const BITMAPINFO* info, UINT usage) {
  if (!GetDc(dc)) return 0;
  Image picture;
  DibFormat format;
  if (!DibPicture(bits, info, usage, startScan, scanLines, &picture, &format)) return 0;
  // Source coordinates count from the picture's first stored row: its bottom when bottom-up.
  int top = format.topDown ? sourceY : format.height - sourceY - static_cast<int>(height);
  int bottom = top + static_cast<int>(height);
  // Only the band of scan lines handed in is drawn.
  const int lines = static_cast<int>(std::min<UINT>(scanLines, static_cast<UINT>(format.height) - std::min<UINT>(startScan, format.height)));
  // The supplied band in top-down rows: 50 lines from startScan 0 in a bottom-up picture of 100
  // rows start at row 50.
  const int bandTop = format.topDown ? static_cast<int>(startScan) : format.height - static_cast<int>(startScan) - lines;
  const int clippedTop = std::max({top, bandTop, 0});
  bottom = std::min({bottom, bandTop + lines, format.height});
  // The destination moves down by as many rows as were clipped off the top.
  y += clippedTop - top;
  top = clippedTop;
  const int w = std::min<int>(static_cast<int>(width), format.width - sourceX);
  const int h = bottom - top;
  // No lines supplied returns 0; when nothing visible is left, the line count is still returned.
  if (lines <= 0) return 0;
  if (w <= 0 || h <= 0 || sourceX < 0) return lines;
  if (!BlitPicture(dc, picture, x, y, w, h, sourceX, top, w, h, SRCCOPY)) return 0;
  return lines;
}

int StretchDIBits(HDC dc, int x, int y, int width, int height, int sourceX, int sourceY, int sourceWidth, int sourceHeight,
                  const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
  if (!GetDc(dc)) return 0;
  Image picture;
  DibFormat format;
  // The whole picture is read: |biHeight| scan lines, or none when info is null.
  if (!DibPicture(bits, info, usage, 0, static_cast<UINT>(std::abs(info ? info->bmiHeader.biHeight : 0)), &picture, &format)) {
    return 0;
  }
  // Source y is counted from the first stored row, so for a bottom-up picture it is flipped into
  // top-down rows.
  const int top = format.topDown ? sourceY : format.height - sourceY - sourceHeight;
  if (!BlitPicture(dc, picture, x, y, width, height, sourceX, top, sourceWidth, sourceHeight, rop)) return 0;
  // On success, the picture height is returned.
  return format.height;
}
