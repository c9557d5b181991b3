// Lines, shapes and fills with Windows' pixel rules.

#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/gdi/GdiInternal.h"

namespace platform::detail {

// Solid paint reports every pixel visible and returns its one colour. Pattern paint finds the
// pixel's place in the tile relative to `origin`, and an empty `mask` leaves every tile pixel
// visible; otherwise the mask entry decides, so a false entry leaves the destination pixel
// untouched in PaintRegion.
uint32_t Paint::At(int x, int y, bool* visible) const {
  if (!pattern) {
    *visible = true;
    return color;
  }
  // C++ `%` keeps the sign of the dividend, so offsets left of or above the origin come out
  // negative and are wrapped back: x = 3, origin.x = 5, tileWidth = 8 gives -2, then 6.
  int tx = (x - origin.x) % tileWidth, ty = (y - origin.y) % tileHeight;
  if (tx < 0) tx += tileWidth;
  if (ty < 0) ty += tileHeight;
  // Row-major index, the same layout BrushPaint uses to build `tile` and `mask`.
  const size_t index = static_cast<size_t>(ty) * tileWidth + tx;
  *visible = mask.empty() || mask[index];
  return tile[index];
}

Paint ColorPaint(COLORREF color) {
  Paint paint;
  // Pixels are stored in the form ToPixel gives, not as raw COLORREF values.
  paint.color = ToPixel(color);
  return paint;
}

// Picks one of four paints: a missing or BS_NULL brush gives `none`, which PaintRegion skips; a
// solid brush gives one colour; a hatched brush gets an 8 by 8 tile built here; any other style
// copies the brush's pattern pixels into the tile.
Paint BrushPaint(const DcState& state, const BrushObject* brush) {
  Paint paint;
  if (!brush || brush->style == BS_NULL) {
    paint.none = true;
    return paint;
  }
  if (brush->style == BS_SOLID) {
    // A DC brush takes the DC's current brush colour rather than the colour stored in the brush
    // object.
    paint.color = ToPixel(brush->dcBrush ? state.dcBrushColor : brush->color);
    return paint;
  }
  paint.pattern = true;
  // Pattern tiles are anchored at the DC's brush origin, which Paint::At subtracts from each
  // pixel's coordinates.
  paint.origin = state.brushOrigin;
  if (brush->style == BS_HATCHED) {
    paint.tileWidth = paint.tileHeight = 8;
    paint.tile.resize(64);
    // In OPAQUE mode the mask stays empty, so the background-coloured tile pixels are painted as
    // well; in any other mode the mask is filled in and only the hatch lines show.
    const bool opaque = state.bkMode == OPAQUE;
    if (!opaque) paint.mask.resize(64);
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        bool on = false;
        switch (brush->hatch) {
          // The lines fall on row or column 7 of the tile, or on its diagonals; a hatch value
          // outside these cases leaves the whole tile in the background colour.
          case HS_HORIZONTAL: on = y == 7; break;
          case HS_VERTICAL: on = x == 7; break;
          case HS_FDIAGONAL: on = x == y; break;
          case HS_BDIAGONAL: on = x + y == 7; break;
          case HS_CROSS: on = x == 7 || y == 7; break;
          case HS_DIAGCROSS: on = x == y || x + y == 7; break;
        }
        paint.tile[static_cast<size_t>(y * 8 + x)] = ToPixel(on ? brush->color : state.bkColor);
        if (!opaque) paint.mask[static_cast<size_t>(y * 8 + x)] = on;
      }
    }
    return paint;
  }
  // At least one pixel each way keeps the `%` in Paint::At from dividing by zero when the brush
  // has no size.
  paint.tileWidth = std::max(brush->patternWidth, 1);
  paint.tileHeight = std::max(brush->patternHeight, 1);
  paint.tile = brush->pattern;
  // Truncating or zero-padding makes the tile exactly width times height long, so every index
  // Paint::At can form is in range.
  paint.tile.resize(static_cast<size_t>(paint.tileWidth) * paint.tileHeight);
  for (uint32_t& pixel : paint.tile) {
    // Monochrome patterns: 0 bits take the text colour, 1 bits the background colour.
    if (brush->monochrome) pixel = ToPixel((pixel & 0xFFFFFF) ? state.bkColor : state.textColor);
    // The top byte is cleared on every tile pixel, including those just set from the DC's colours.
    pixel &= 0xFFFFFF;
  }
  return paint;
}

// Clips the shape to the target's clip, then walks each box row by row and writes runs of `count`
// consecutive pixels from the row's first pixel. A solid paint with R2_COPYPEN is a plain fill;
// anything else combines each source pixel with the destination through ApplyRop2.
void PaintRegion(DrawTarget& target, const Region& shape, const Paint& paint, int rop2) {
  if (paint.none || rop2 == R2_NOP) return;
  // Copied because `shape` is const and Intersect changes the region in place.
  Region area = shape;
  area.Intersect(target.Clip());
  for (const pixman_box32_t& box : area.Boxes()) {
    for (int y = box.y1; y < box.y2; ++y) {
      uint32_t* row = target.Pixel(box.x1, y);
      const int count = box.x2 - box.x1;
      if (!paint.pattern && rop2 == R2_COPYPEN) {
        std::fill_n(row, count, paint.color & 0xFFFFFF);
        continue;
      }
      for (int i = 0; i < count; ++i) {
        bool visible;
        const uint32_t color = paint.At(box.x1 + i, y, &visible);
        // Only the low 24 bits of the combined colour are kept in the surface.
        if (visible) row[i] = ApplyRop2(rop2, color, row[i]) & 0xFFFFFF;
      }
    }
  }
}

namespace {

// Length pattern of styled one-pixel lines: on, off, on, off ...
std::vector<int> StylePattern(int style) {
  // The lengths alternate on and off starting with on; ThinSegment sums them into a period, e.g.
  // 24 for PS_DASH. Any other style returns an empty pattern, which draws every pixel on.
  switch (style) {
    case PS_DASH: return {18, 6};
    case PS_DOT: return {3, 3};
    case PS_DASHDOT: return {9, 6, 3, 6};
    case PS_DASHDOTDOT: return {9, 3, 3, 3, 3, 3};
    case PS_ALTERNATE: return {1, 1};
    default: return {};
  }
}

// The pixels of a stroke: `on` is painted with the pen colour by PaintStroke.
struct Stroke {
  Region on;
  Region off;  // gaps of styled lines, painted with the background colour when opaque
};

// Gathers single pixels as 1 by 1 boxes in two lists and turns each list into a Region only in
// Finish, after all segments are walked.
class PixelCollector {
 public:
  void Add(int x, int y, bool on) { (on ? m_on : m_off).push_back(pixman_box32_t{x, y, x + 1, y + 1}); }
  Stroke Finish() { return Stroke{Region::FromRects(m_on), Region::FromRects(m_off)}; }

 private:
  std::vector<pixman_box32_t> m_on, m_off;
};

// Bresenham from a to b, b excluded; `step` counts pixels for the style pattern. Only the
// pixels whose major coordinate lies inside `limit` are collected: the walk starts where the
// line enters it (the state of the walk after any number of steps has a closed form), so a
// line to a far coordinate costs what the surface shows of it.
void ThinSegment(PixelCollector& pixels, POINT a, POINT b, const std::vector<int>& pattern, long& step,
                 const RECT& limit) {
  // Deltas are taken in 64 bits so the difference of two far-apart 32-bit coordinates cannot
  // overflow.
  const int64_t D = std::abs(static_cast<int64_t>(b.x) - a.x), N = std::abs(static_cast<int64_t>(b.y) - a.y);
  const int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
  const int64_t steps = std::max(D, N);
  // The step counter advances by the whole segment before any clipping, so the next segment
  // continues the style pattern where this one would end, even when this one is partly or wholly
  // outside `limit`.
  const long firstStep = step;
  step += static_cast<long>(steps);
  if (steps == 0) return;
  // The major axis moves one pixel every step: the steps that keep it inside the limit.
  const bool acrossMajor = N <= D;
  const int64_t start = acrossMajor ? a.x : a.y;
  const int64_t low = acrossMajor ? limit.left : limit.top, high = acrossMajor ? limit.right : limit.bottom;
  const int sign = acrossMajor ? sx : sy;
  // The steps k whose major coordinate start + sign*k lies in [low, high). Example, sign < 0,
  // start 50, low 0, high 20: the coordinate 50 - k is below 20 from k = 31 and at least 0 up to k
  // = 50, so first = 31 and last = 51.
  int64_t first = sign > 0 ? low - start : start - high + 1;
  int64_t last = sign > 0 ? high - start : start - low + 1;
  first = std::max<int64_t>(first, 0);
  // Capping at `steps` keeps the end point b out of the walk.
  last = std::min(last, steps);
  if (first >= last) return;
  // The walk after `first` steps: the minor axis has moved floor((2 minor k + major) / (2 major))
  // pixels, and the error term follows from both.
  const int64_t major = acrossMajor ? D : N, minor = acrossMajor ? N : D;
  // The product goes through 128 bits because 2 * minor * first can exceed 64 bits for far
  // coordinates. Example: a line (0,0) to (10,3) with first = 4 gives (24 + 10) / 20 = 1, and the
  // step-by-step walk is indeed at (4,1) with error 5, which the next line also yields: 10 - 3 -
  // 12 + 10.
  const int64_t moved = static_cast<int64_t>((static_cast<__int128>(2) * minor * first + major) / (2 * major));
  int64_t x = acrossMajor ? a.x + sx * first : a.x + sx * moved;
  int64_t y = acrossMajor ? a.y + sy * moved : a.y + sy * first;
  int64_t error = acrossMajor ? D - N - first * N + moved * D : D - N + first * D - moved * N;
  // The usual all-octant Bresenham deltas, with the error starting at D - N before any step.
  const int64_t dx = D, dy = -N;
  long period = 0;
  for (int length : pattern) period += length;
  for (int64_t k = first; k < last; ++k) {
    bool on = true;
    if (period) {
      // The pattern position uses the running step across all segments. Example for PS_DOT, period
      // 6, step 10: position 4 passes the first length 3 and lands at 1 in the second entry, an
      // odd index, so the pixel goes to `off`.
      long position = (firstStep + static_cast<long>(k)) % period;
      for (size_t i = 0; i < pattern.size(); ++i) {
        if (position < pattern[i]) {
          on = (i % 2) == 0;
          break;
        }
        position -= pattern[i];
      }
    }
    pixels.Add(static_cast<int>(x), static_cast<int>(y), on);
    // Both moves may happen in one step, which gives the diagonal moves.
    const int64_t e2 = 2 * error;
    if (e2 >= dy) {
      error += dy;
      x += sx;
    }
    if (e2 <= dx) {
      error += dx;
      y += sy;
    }
  }
}

// A device coordinate as a pixel index, held to half the 32-bit range (a far point of a
// transformed shape).
LONG PixelOf(double value) {
  // lround rounds halves away from zero; the clamp leaves room for the small sums done on the
  // result, such as x + 1 in PixelCollector::Add or left + width in Disc.
  return static_cast<LONG>(std::lround(std::clamp(value, static_cast<double>(INT32_MIN / 2), static_cast<double>(INT32_MAX / 2))));
}

Region Disc(PointF center, int width, const RECT& limit) {
  // The square around the centre has side `width`, and EllipseRegion builds only its part inside
  // `limit`.
  const LONG left = PixelOf(center.x - width / 2.0);
  const LONG top = PixelOf(center.y - width / 2.0);
  return EllipseRegion(left, top, left + width, top + width, &limit);
}

// The pixels a pen covers along device points, made only inside `limit` (the bounds of what
// the pixels are painted through).
Stroke StrokePoints(const std::vector<PointF>& points, bool closed, const PenObject& pen, bool includeLast,
                    const RECT& limit) {
  Stroke stroke;
  // A null pen or no points gives an empty stroke, so nothing is painted.
  if (pen.Style() == PS_NULL || points.empty()) return stroke;
  if (pen.width <= 1) {
    PixelCollector pixels;
    const auto pattern = StylePattern(pen.Style());
    long step = 0;
    std::vector<POINT> p;
    for (const PointF& q : points) p.push_back(POINT{PixelOf(q.x), PixelOf(q.y)});
    // Each segment leaves out its end point, so a shared vertex is plotted once, by the segment
    // that starts there.
    for (size_t i = 0; i + 1 < p.size(); ++i) ThinSegment(pixels, p[i], p[i + 1], pattern, step, limit);
    if (closed && p.size() > 1) ThinSegment(pixels, p.back(), p.front(), pattern, step, limit);
    // Only an open path adds its final point; a closed path ends on the first point, which the
    // first segment already plotted.
    if (includeLast && !closed) pixels.Add(p.back().x, p.back().y, true);
    return pixels.Finish();
  }
  // Wide pens: a band along each segment, with round joins and caps unless asked flat.
  const double half = pen.width / 2.0;
  const int cap = static_cast<int>(pen.style & PS_ENDCAP_MASK);
  const bool roundJoins = (pen.style & PS_JOIN_MASK) == PS_JOIN_ROUND;
  const size_t count = points.size();
  // `count` is at least 1 here, so count - 1 cannot wrap; a closed path adds a segment from the
  // last point back to the first through `% count`.
  const size_t segments = closed ? count : count - 1;
  for (size_t i = 0; i < segments; ++i) {
    const PointF a = points[i], b = points[(i + 1) % count];
    double ux = b.x - a.x, uy = b.y - a.y;
    const double length = std::hypot(ux, uy);
    // A zero-length segment has no direction to build a band from; a lone point can still get a
    // round cap from the disc loop below.
    if (length == 0) continue;
    ux /= length;
    uy /= length;
    const bool first = i == 0 && !closed, last = i + 1 == segments && !closed;
    // Square caps push the band half a pen width past the open ends of the path; flat caps and
    // joins get no extension.
    const double extendA = (first && cap == PS_ENDCAP_SQUARE) ? half : 0;
    const double extendB = (last && cap == PS_ENDCAP_SQUARE) ? half : 0;
    // Pixel centres sit at +0.5: shift the band so a band centred on a pixel row covers it.
    const double ox = 0.5, oy = 0.5;
    // The four corners lie half a pen width to each side of the segment along the normal (-uy,
    // ux).
    std::vector<PointF> band = {
        {a.x - ux * extendA - uy * half + ox, a.y - uy * extendA + ux * half + oy},
        {b.x + ux * extendB - uy * half + ox, b.y + uy * extendB + ux * half + oy},
        {b.x + ux * extendB + uy * half + ox, b.y + uy * extendB - ux * half + oy},
        {a.x - ux * extendA + uy * half + ox, a.y - uy * extendA - ux * half + oy}};
    stroke.on.Unite(PolygonRegion({band}, WINDING, &limit));
  }
  for (size_t i = 0; i < count; ++i) {
    // On an open path the first and last points take the cap, and with a single point both tests
    // hold; every other point, and every point of a closed path, is a join.
    const bool end = !closed && (i == 0 || i + 1 == count);
    if ((end && cap == PS_ENDCAP_ROUND) || (!end && roundJoins)) {
      stroke.on.Unite(Disc(PointF{points[i].x + 0.5, points[i].y + 0.5}, pen.width, limit));
    }
  }
  return stroke;
}

// What a drawing on the target may touch: its clip's bounds, one pixel wider on each side.
RECT Limit(const DrawTarget& target) {
  // Every stroke and shape region is built only inside this rectangle.
  const RECT bounds = target.Clip().Bounds();
  return RECT{bounds.left - 1, bounds.top - 1, bounds.right + 1, bounds.bottom + 1};
}

// Gaps of styled lines are painted only in OPAQUE mode and after the `on` pixels, so a pixel in
// both regions ends in the background colour; both use the DC's raster operation.
void PaintStroke(DrawTarget& target, const DcState& state, const Stroke& stroke) {
  PaintRegion(target, stroke.on, ColorPaint(PenColor(state)), state.rop2);
  if (state.bkMode == OPAQUE && !stroke.off.Empty()) PaintRegion(target, stroke.off, ColorPaint(state.bkColor), state.rop2);
}

std::vector<PointF> DevicePoints(const DcState& state, const POINT* points, size_t count) {
  std::vector<PointF> out;
  out.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const PointF p = ToDeviceF(state, points[i].x, points[i].y);
    // Device points are rounded to whole pixels before stroking or filling.
    out.push_back(PointF{std::round(p.x), std::round(p.y)});
  }
  return out;
}

// Runs a drawing step on a DC's pixels; FALSE for a bad DC.
BOOL WithTarget(HDC dc, const std::function<void(DrawTarget&, DcState&)>& draw) {
  auto object = GetDc(dc);
  if (!object) return FALSE;
  DrawTarget target(*object);
  if (!target.Valid()) return FALSE;
  draw(target, object->state);
  return TRUE;
}

// Polygon outline and fill in device points (closed).
void DrawPolygons(DrawTarget& target, const DcState& state, const std::vector<std::vector<PointF>>& polygons) {
  // Each vertex is moved to its pixel centre, so the fill region is tested against pixel centres.
  std::vector<std::vector<PointF>> fill;
  for (const auto& polygon : polygons) {
    std::vector<PointF> shifted;
    for (const PointF& p : polygon) shifted.push_back(PointF{p.x + 0.5, p.y + 0.5});
    fill.push_back(std::move(shifted));
  }
  // Pixel centres strictly inside the outline through the vertices' pixel centres.
  const RECT limit = Limit(target);
  // The fill comes first, so the pen outline is painted over its edge.
  PaintRegion(target, PolygonRegion(fill, state.polyFillMode, &limit), BrushPaint(state, state.brush.get()), state.rop2);
  // Each polygon is stroked separately as a closed path, so the style pattern restarts at every
  // polygon.
  for (const auto& polygon : polygons) PaintStroke(target, state, StrokePoints(polygon, true, *state.pen, false, limit));
}

// `outer` bounds the pixels the pen covers and `inner` the area the brush fills; the pen band is
// outer minus inner.
struct Frame {
  RECT outer;
  RECT inner;
  bool nullPen;
};

// The pen band of a shape framed by (left, top, right, bottom) as Windows draws it: a
// one-pixel pen lies on the outermost pixels; wider pens are centred on them unless the
// pen is PS_INSIDEFRAME. A null pen fills a shape one pixel smaller.
Frame ShapeFrame(const DcState& state, RECT device) {
  // A wider pen starts width / 2 before the edge. Example: device {10,10,50,50} with a 4-pixel pen
  // gives outer {8,8,51,51} and inner {12,12,47,47}.
  const PenObject& pen = *state.pen;
  const int width = pen.Style() == PS_NULL ? 0 : pen.width;
  Frame frame;
  frame.nullPen = width == 0;
  if (frame.nullPen) {
    // Both rectangles lose one pixel on the right and bottom, and there is no band.
    frame.outer = frame.inner = RECT{device.left, device.top, device.right - 1, device.bottom - 1};
    return frame;
  }
  if (pen.Style() == PS_INSIDEFRAME || width == 1) {
    frame.outer = device;
  } else {
    const int before = width / 2, after = width - width / 2 - 1;
    frame.outer = RECT{device.left - before, device.top - before, device.right + after, device.bottom + after};
  }
  frame.inner = RECT{frame.outer.left + width, frame.outer.top + width, frame.outer.right - width, frame.outer.bottom - width};
  return frame;
}

// Swaps the coordinates so left <= right and top <= bottom whichever corners were given.
RECT NormalRect(int left, int top, int right, int bottom) {
  return RECT{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
}

// Samples the ellipse inscribed in `r` in logical coordinates, every 5 degrees by default, maps
// each point to device space and rounds it to a pixel.
std::vector<PointF> EllipsePolygon(const DcState& state, const RECT& r, int segments = 72) {
  std::vector<PointF> points;
  const double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0;
  const double rx = (r.right - r.left) / 2.0, ry = (r.bottom - r.top) / 2.0;
  for (int i = 0; i < segments; ++i) {
    const double angle = 2 * M_PI * i / segments;
    const PointF p = ToDeviceF(state, cx + rx * std::cos(angle), cy + ry * std::sin(angle));
    points.push_back(PointF{std::round(p.x), std::round(p.y)});
  }
  return points;
}

enum class ArcKind { Arc, Pie, Chord };

// Keeps the pixels of `region` whose centres pass `keep` and merges neighbouring kept pixels of a
// row into one box. The loop runs one past the box's right edge so a run that reaches the edge is
// still closed and stored.
Region FilterRegion(const Region& region, const std::function<bool(double, double)>& keep) {
  std::vector<pixman_box32_t> boxes;
  for (const auto& box : region.Boxes()) {
    for (int y = box.y1; y < box.y2; ++y) {
      int start = -1;
      for (int x = box.x1; x <= box.x2; ++x) {
        const bool inside = x < box.x2 && keep(x + 0.5, y + 0.5);
        if (inside && start < 0) start = x;
        if (!inside && start >= 0) {
          boxes.push_back(pixman_box32_t{start, y, x, y + 1});
          start = -1;
        }
      }
    }
  }
  return Region::FromRects(boxes);
}

BOOL DrawArc(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd, ArcKind kind) {
  return WithTarget(dc, [&](DrawTarget& target, DcState& state) {
    const RECT device = ToDeviceRect(state, NormalRect(left, top, right, bottom));
    const POINT start = ToDevice(state, xStart, yStart), end = ToDevice(state, xEnd, yEnd);
    const double cx = (device.left + device.right) / 2.0, cy = (device.top + device.bottom) / 2.0;
    // Angles counter-clockwise as seen on screen (y grows downwards).
    const double a0 = std::atan2(-(start.y - cy), start.x - cx);
    double sweep = std::atan2(-(end.y - cy), end.x - cx) - a0;
    while (sweep <= 0) sweep += 2 * M_PI;
    // A pixel centre belongs to the sector when its angle, counted from the start angle and
    // brought into [0, 2π), is at most the sweep.
    auto inSector = [&](double x, double y) {
      double angle = std::atan2(-(y - cy), x - cx) - a0;
      while (angle < 0) angle += 2 * M_PI;
      return angle <= sweep;
    };
    const Frame frame = ShapeFrame(state, device);
    const RECT limit = Limit(target);
    const Region outer = EllipseRegion(frame.outer.left, frame.outer.top, frame.outer.right, frame.outer.bottom, &limit);
    const Region inner = EllipseRegion(frame.inner.left, frame.inner.top, frame.inner.right, frame.inner.bottom, &limit);
    const double rx = (device.right - device.left) / 2.0, ry = (device.bottom - device.top) / 2.0;
    auto onEllipse = [&](double angle) {
      // Gives a pixel index: the radius is pulled in half a pixel and the point moved half a pixel
      // back before rounding, so p0, p1 and the chord test below work in pixel indices.
      return PointF{std::round(cx + (rx - 0.5) * std::cos(angle) - 0.5), std::round(cy - (ry - 0.5) * std::sin(angle) - 0.5)};
    };
    const PointF p0 = onEllipse(a0), p1 = onEllipse(a0 + sweep);
    if (kind != ArcKind::Arc) {
      Region interior;
      if (kind == ArcKind::Pie) {
        // A pie fills the inner ellipse's pixels inside the sector.
        interior = FilterRegion(inner, inSector);
      } else {
        // The side of the chord line that holds the arc (points on the line included).
        auto side = [&](double x, double y) { return (p1.x - p0.x) * (y - p0.y) - (p1.y - p0.y) * (x - p0.x); };
        const PointF middle = onEllipse(a0 + sweep / 2);
        const double arcSide = side(middle.x, middle.y);
        interior = FilterRegion(inner, [&](double x, double y) {
          // Half a pixel is taken off so the pixel centre is compared in the same index
          // coordinates as p0, p1 and `middle`.
          const double here = side(x - 0.5, y - 0.5);
          return here == 0 || (here > 0) == (arcSide > 0);
        });
      }
      // Only Pie and Chord fill an interior; Arc paints no brush.
      PaintRegion(target, interior, BrushPaint(state, state.brush.get()), state.rop2);
    }
    if (frame.nullPen) return;
    Region ring = outer;
    ring.Subtract(inner);
    // The pen band is limited to the pixels whose centres lie in the sector.
    PaintRegion(target, FilterRegion(ring, inSector), ColorPaint(PenColor(state)), state.rop2);
    if (kind == ArcKind::Pie) {
      const PointF centre{std::round(cx - 0.5), std::round(cy - 0.5)};
      // The two radii run from each arc end to the centre pixel, and including the last point
      // paints p1 as well.
      PaintStroke(target, state, StrokePoints({p0, centre, p1}, false, *state.pen, true, limit));
    } else if (kind == ArcKind::Chord) {
      PaintStroke(target, state, StrokePoints({p0, p1}, false, *state.pen, true, limit));
    }
  });
}

BOOL DrawRoundShape(HDC dc, int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight, bool ellipse) {
  return WithTarget(dc, [&](DrawTarget& target, DcState& state) {
    const RECT logical = NormalRect(left, top, right, bottom);
    // Under a transform that is not simple the shape is drawn as a polygon: 72 sampled points for
    // an ellipse, or for a round rectangle just its four corners without the rounding.
    if (!SimpleMapping(state)) {
      std::vector<PointF> outline = EllipsePolygon(state, logical);
      if (!ellipse) {
        outline = {ToDeviceF(state, logical.left, logical.top), ToDeviceF(state, logical.right - 1, logical.top),
                   ToDeviceF(state, logical.right - 1, logical.bottom - 1), ToDeviceF(state, logical.left, logical.bottom - 1)};
      }
      DrawPolygons(target, state, {outline});
      return;
    }
    const RECT device = ToDeviceRect(state, logical);
    const Frame frame = ShapeFrame(state, device);
    // Narrows a 64-bit size to int, clamped to the int range instead of wrapping.
    const auto held = [](int64_t value) { return static_cast<int>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); };
    const int64_t width = static_cast<int64_t>(frame.outer.right) - frame.outer.left;
    const int64_t height = static_cast<int64_t>(frame.outer.bottom) - frame.outer.top;
    // The pen band's thickness, taken from the frame; zero for a null pen, whose inner and outer
    // rectangles are equal.
    const int64_t penWidth = static_cast<int64_t>(frame.inner.left) - frame.outer.left;
    // Ellipse passes the outer box's own size as the corner size.
    const int64_t ew = ellipse ? width : ellipseWidth, eh = ellipse ? height : ellipseHeight;
    const RECT limit = Limit(target);
    const Region outer = RoundRectRegion(frame.outer.left, frame.outer.top, frame.outer.right, frame.outer.bottom,
                                         held(ew), held(eh), &limit);
    const Region inner = RoundRectRegion(frame.inner.left, frame.inner.top, frame.inner.right, frame.inner.bottom,
                                         held(ew - 2 * penWidth), held(eh - 2 * penWidth), &limit);
    PaintRegion(target, inner, BrushPaint(state, state.brush.get()), state.rop2);
    if (frame.nullPen) return;
    Region ring = outer;
    ring.Subtract(inner);
    PaintRegion(target, ring, ColorPaint(PenColor(state)), state.rop2);
  });
}

}  // namespace

}  // namespace platform::detail

using namespace platform::detail;

// Only records the logical position; nothing is drawn. `previous` may be null.
BOOL MoveToEx(HDC dc, int x, int y, POINT* previous) {
  auto object = GetDc(dc);
  if (!object) return FALSE;
  if (previous) *previous = object->state.position;
  object->state.position = POINT{x, y};
  return TRUE;
}

BOOL GetCurrentPositionEx(HDC dc, POINT* position) {
  auto object = GetDc(dc);
  // A null `position` fails like a bad DC.
  if (!object || !position) return FALSE;
  *position = object->state.position;
  return TRUE;
}

// Strokes from the current position to (x, y) without the end pixel, then makes (x, y), in logical
// coordinates, the new current position.
BOOL LineTo(HDC dc, int x, int y) {
  return WithTarget(dc, [&](DrawTarget& target, DcState& state) {
    const POINT points[2] = {state.position, POINT{x, y}};
    PaintStroke(target, state, StrokePoints(DevicePoints(state, points, 2), false, *state.pen, false, Limit(target)));
    state.position = POINT{x, y};
  });
}

BOOL Polyline(HDC dc, const POINT* points, int count) {
  // Rejected before the DC is looked up, so a bad DC with too few points reports
  // ERROR_INVALID_PARAMETER.
  if (!points || count < 2) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return WithTarget(dc, [&](DrawTarget& target, DcState& state) {
    PaintStroke(target, state,
                StrokePoints(DevicePoints(state, points, static_cast<size_t>(count)), false, *state.pen, false, Limit(target)));
  });
}

BOOL PolylineTo(HDC dc, const POINT* points, DWORD count) {
  if (!points || count == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return WithTarget(dc, [&](DrawTarget& target, DcState& state) {
    // The current position is the path's first point, drawn before the given points.
    std::vector<POINT> all = {state.position};
    all.insert(all.end(), points, points + count);
    PaintStroke(target, state,
                StrokePoints(DevicePoints(state, all.data(), all.size()), false, *state.pen, false, Limit(target)));
    // The new position is the last given point in logical coordinates.
    state.position = points[count - 1];
  });
}

BOOL PolyPolyline(HDC dc, const POINT* points, const DWORD* counts, DWORD polylines) {
  if (!points || !counts) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Each polyline goes through Polyline on its own, so the style pattern restarts for each one.
  // The first failing group stops the loop and earlier groups stay drawn; zero groups return TRUE
  // without looking at the DC.
  for (DWORD i = 0; i < polylines; ++i) {
    if (!Polyline(dc, points, static_cast<int>(counts[i]))) return FALSE;
    points += counts[i];
  }
  return TRUE;
}

BOOL PolyPolygon(HDC dc, const POINT* points, const INT* counts, int polygons) {
  if (!points || !counts || polygons <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Every count is checked before anything is drawn, so a bad count draws no polygon.
  for (int i = 0; i < polygons; ++i) {
    if (counts[i] < 2) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
  }
  // All polygons go into one fill region, so the fill mode applies across them, e.g. overlapping
  // polygons can cancel under ALTERNATE.
  return WithTarget(dc, [&](DrawTarget& target, DcState& state) {
    std::vector<std::vector<PointF>> shapes;
    const POINT* p = points;
    for (int i = 0; i < polygons; ++i) {
      shapes.push_back(DevicePoints(state, p, static_cast<size_t>(counts[i])));
      p += counts[i];
    }
    DrawPolygons(target, state, shapes);
  });
}

// The address of `count` serves as a one-entry counts array.
BOOL Polygon(HDC dc, const POINT* points, int count) { return PolyPolygon(dc, points, &count, 1); }

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) {
  return WithTarget(dc, [&](DrawTarget& target, DcState& state) {
    const RECT logical = NormalRect(left, top, right, bottom);
    // Under a transform that is not simple the rectangle is drawn as a polygon through its
    // inclusive corners, with the right and bottom edges one unit in.
    if (!SimpleMapping(state)) {
      const POINT corners[4] = {{logical.left, logical.top}, {logical.right - 1, logical.top},
                                {logical.right - 1, logical.bottom - 1}, {logical.left, logical.bottom - 1}};
      DrawPolygons(target, state, {DevicePoints(state, corners, 4)});
      return;
    }
    const RECT device = ToDeviceRect(state, logical);
    const Frame frame = ShapeFrame(state, device);
    // The brush fills the inner rectangle before any pen is drawn.
    PaintRegion(target, Region(frame.inner), BrushPaint(state, state.brush.get()), state.rop2);
    // A rectangle with no device width or height has no border; only the fill above was tried.
    if (frame.nullPen || device.right <= device.left || device.bottom <= device.top) return;
    if (state.pen->width <= 1) {
      // One-pixel pens keep their style along the border.
      const std::vector<PointF> corners = {{double(device.left), double(device.top)},
                                           {double(device.right - 1), double(device.top)},
                                           {double(device.right - 1), double(device.bottom - 1)},
                                           {double(device.left), double(device.bottom - 1)}};
      Stroke stroke = StrokePoints(corners, true, *state.pen, false, Limit(target));
      // A one-pixel-wide or one-pixel-tall rectangle has its whole area added to the pen-coloured
      // pixels.
      if (device.right - device.left == 1 || device.bottom - device.top == 1) stroke.on.Unite(Region(device));
      PaintStroke(target, state, stroke);
      return;
    }
    // Wide pens paint the band between outer and inner with the pen colour.
    Region ring(frame.outer);
    ring.Subtract(Region(frame.inner));
    PaintRegion(target, ring, ColorPaint(PenColor(state)), state.rop2);
  });
}

BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight) {
  return DrawRoundShape(dc, left, top, right, bottom, ellipseWidth, ellipseHeight, false);
}

BOOL Ellipse(HDC dc, int left, int top, int right, int bottom) {
  return DrawRoundShape(dc, left, top, right, bottom, 0, 0, true);
}

BOOL Arc(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd) {
  return DrawArc(dc, left, top, right, bottom, xStart, yStart, xEnd, yEnd, ArcKind::Arc);
}

BOOL Pie(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd) {
  return DrawArc(dc, left, top, right, bottom, xStart, yStart, xEnd, yEnd, ArcKind::Pie);
}

BOOL Chord(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd) {
  return DrawArc(dc, left, top, right, bottom, xStart, yStart, xEnd, yEnd, ArcKind::Chord);
}

// A logical rectangle as a device region (a polygon under rotating transforms).
static Region RectShape(const DcState& state, const RECT& rect) {
  const RECT r = NormalRect(rect.left, rect.top, rect.right, rect.bottom);
  // A plain mapping turns the rectangle straight into device coordinates; otherwise its four
  // corners, including the right and bottom edge lines, form a polygon.
  if (SimpleMapping(state)) return Region(ToDeviceRect(state, r));
  std::vector<PointF> corners = {ToDeviceF(state, r.left, r.top), ToDeviceF(state, r.right, r.top),
                                 ToDeviceF(state, r.right, r.bottom), ToDeviceF(state, r.left, r.bottom)};
  return PolygonRegion({corners}, ALTERNATE);
}

int FillRect(HDC dc, const RECT* rect, HBRUSH brushHandle) {
  auto brush = GetGdi<BrushObject>(brushHandle, GdiKind::Brush);
  if (!rect || !brush) {
    // A bad brush reports ERROR_INVALID_HANDLE even when `rect` is null too.
    SetLastError(brush ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return 0;
  }
  // Right and bottom edges are excluded; a reversed rectangle paints nothing.
  if (rect->right <= rect->left || rect->bottom <= rect->top) return GetDc(dc) ? 1 : 0;
  return WithTarget(dc, [&](DrawTarget& target, DcState& state) {
    // Always copies the brush, whatever raster operation the DC holds.
    PaintRegion(target, RectShape(state, *rect), BrushPaint(state, brush.get()), R2_COPYPEN);
  });
}

int FrameRect(HDC dc, const RECT* rect, HBRUSH brushHandle) {
  auto brush = GetGdi<BrushObject>(brushHandle, GdiKind::Brush);
  if (!rect || !brush) {
    SetLastError(brush ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return 0;
  }
  // As in FillRect, an empty rectangle paints nothing and returns 1 only when the DC exists.
  if (rect->right <= rect->left || rect->bottom <= rect->top) return GetDc(dc) ? 1 : 0;
  return WithTarget(dc, [&](DrawTarget& target, DcState& state) {
    Region frame = RectShape(state, *rect);
    // The frame is the rectangle minus itself inset by one logical unit, so its device thickness
    // follows the mapping.
    frame.Subtract(RectShape(state, RECT{rect->left + 1, rect->top + 1, rect->right - 1, rect->bottom - 1}));
    PaintRegion(target, frame, BrushPaint(state, brush.get()), R2_COPYPEN);
  });
}

BOOL InvertRect(HDC dc, const RECT* rect) {
  if (!rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return WithTarget(dc, [&](DrawTarget& target, DcState& state) {
    // R2_NOT inverts the destination, so the paint's colour plays no part.
    PaintRegion(target, RectShape(state, *rect), ColorPaint(0), R2_NOT);
  });
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF color) {
  // Stays CLR_INVALID for a bad DC or a point outside the clip.
  COLORREF result = CLR_INVALID;
  WithTarget(dc, [&](DrawTarget& target, DcState& state) {
    const POINT p = ToDevice(state, x, y);
    if (!target.Clip().Contains(p.x, p.y)) return;
    *target.Pixel(p.x, p.y) = ToPixel(color);
    // Returns the requested colour cut to 24 bits rather than reading the pixel back.
    result = color & 0xFFFFFF;
  });
  return result;
}

BOOL SetPixelV(HDC dc, int x, int y, COLORREF color) { return SetPixel(dc, x, y, color) != CLR_INVALID; }

COLORREF GetPixel(HDC dc, int x, int y) {
  auto object = GetDc(dc);
  if (!object) return CLR_INVALID;
  DrawTarget target(*object, false);
  const POINT p = ToDevice(object->state, x, y);
  // A point outside the clip reads as CLR_INVALID like a bad DC.
  if (!target.Valid() || !target.Clip().Contains(p.x, p.y)) return CLR_INVALID;
  return ToColorRef(*target.Pixel(p.x, p.y));
}
