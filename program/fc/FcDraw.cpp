/*
 * Draws control frames, drop-down arrows and gradients on a TCanvas, and repaints or invalidates
 * what lies behind or around a control. Each border routine takes a rectangle and returns the
 * rectangle left inside what it drew, so calls chain from the outside in; DrawFrameSet chains the
 * outer style, a plain ring of BorderWidth pixels and the inner style in that order, and
 * FrameStylesInset gives the rectangle the two styles leave without drawing. PaintGradient paints
 * into an off-screen 32-bit bitmap: a linear, diagonal or rectangular painter takes each cell's
 * colour from a TColorRamp, TRunFiller fills equal-coloured runs with one FillRect, and the bitmap
 * is then drawn once. The last helpers have a parent paint its background into a control's DC and
 * invalidate non-client areas and transparent children.
 */
#include "program/fc/FcDraw.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/gdi/DC.h"
#include "platform/user/WinUser.h"
#include "program/fc/FcColors.h"
#include "vcl/Bitmap.h"
#include "vcl/Form.h"
#include "vcl/GraphicControl.h"

namespace {

// The end point lies on the rectangle's exclusive edge (for example r.Bottom), so the line covers
// the rows or columns inside the rectangle.
void Line(TCanvas* canvas, int x1, int y1, int x2, int y2) {
  canvas->MoveTo(x1, y1);
  canvas->LineTo(x2, y2);
}

// Moves only the listed sides inward; for example (0,0,10,10) with left and top and amount 2 gives
// (2,2,10,10).
TRect Inset(TRect r, TSides sides, int amount) {
  if (sides.Contains(TSide::sdLeft)) r.Left += amount;
  if (sides.Contains(TSide::sdTop)) r.Top += amount;
  if (sides.Contains(TSide::sdRight)) r.Right -= amount;
  if (sides.Contains(TSide::sdBottom)) r.Bottom -= amount;
  return r;
}

// First colours the left and top lines, Second the right and bottom lines.
struct TStyleColors {
  TColor First;
  TColor Second;
};

// Fixed colours of the one-ring styles.
TStyleColors OneRingColors(TFrameStyle style) {
  // Styles not listed here get the shadow colour on all four sides.
  switch (style) {
    case fsFlat: return {cl3DDkShadow, cl3DDkShadow};
    case fsGroove:
    case fsStatus: return {clBtnShadow, clBtnHighlight};
    case fsBump:
    case fsPopup: return {clBtnHighlight, clBtnShadow};
    default: return {clBtnShadow, clBtnShadow};
  }
}

// Outer ring and inner ring of the two-ring styles.
bool TwoRingColors(TFrameStyle style, TStyleColors& outer, TStyleColors& inner) {
  // Returns false and leaves both rings untouched for every style not listed.
  switch (style) {
    case fsLowered: outer = {clBtnShadow, clBtnHighlight}; inner = {cl3DDkShadow, cl3DLight}; return true;
    case fsRaised: outer = {cl3DLight, cl3DDkShadow}; inner = {clBtnHighlight, clBtnShadow}; return true;
    case fsButtonDown: outer = {clBtnText, clBtnText}; inner = {clBtnShadow, clBtnShadow}; return true;
    case fsButtonUp: outer = {clBtnHighlight, cl3DDkShadow}; inner = {cl3DLight, clBtnShadow}; return true;
    default: return false;
  }
}

}  // namespace

// Draws one ring one pixel wide; right and bottom lines sit at Right - 1 and Bottom - 1 because
// those edges are exclusive. A colour of clNone skips its two sides, but each listed side is still
// inset, so (0,0,20,10) with all sides always yields (1,1,19,9).
TRect DrawSides(TCanvas* canvas, TRect r, TColor first, TColor second, TSides sides) {
  if (first != clNone) {
    canvas->Pen()->SetColor(first);
    if (sides.Contains(TSide::sdLeft)) Line(canvas, r.Left, r.Top, r.Left, r.Bottom);
    if (sides.Contains(TSide::sdTop)) Line(canvas, r.Left, r.Top, r.Right, r.Top);
  }
  if (second != clNone) {
    canvas->Pen()->SetColor(second);
    if (sides.Contains(TSide::sdRight)) Line(canvas, r.Right - 1, r.Top, r.Right - 1, r.Bottom);
    if (sides.Contains(TSide::sdBottom)) Line(canvas, r.Left, r.Bottom - 1, r.Right, r.Bottom - 1);
  }
  return Inset(r, sides, 1);
}

// Draws `width` nested one-pixel rings, each inside the one before; a width of 0 draws nothing and
// returns the rectangle unchanged.
TRect DrawBevel(TCanvas* canvas, TRect rect, TColor first, TColor second, TSides sides, int width) {
  canvas->Pen()->SetWidth(1);
  for (int i = 0; i < width; ++i) rect = DrawSides(canvas, rect, first, second, sides);
  return rect;
}

// Draws two rings: b is drawn first, shifted one pixel right and down, then a over it, so a forms
// the outer left and top lines and b shows just inside them and on the outermost right and bottom
// lines. The result is inset by 2 on each listed side.
TRect DrawEtchedBorder(TCanvas* canvas, TRect r, TColor a, TColor b, TSides sides) {
  const bool left = sides.Contains(TSide::sdLeft), top = sides.Contains(TSide::sdTop);
  const bool right = sides.Contains(TSide::sdRight), bottom = sides.Contains(TSide::sdBottom);
  // The corner pixels that neither ring reaches.
  if (right)
    canvas->SetPixels(r.Right - 1, r.Top, b);
  else if (top)
    canvas->SetPixels(r.Right - 1, r.Top, a);
  if (bottom)
    canvas->SetPixels(r.Left, r.Bottom - 1, b);
  else if (left)
    canvas->SetPixels(r.Left, r.Bottom - 1, a);
  // Where a drawn side meets an undrawn one, the pixel at that end of the two-ring band is set by
  // hand, since the shifted rings do not match there.
  if (top && !left) canvas->SetPixels(r.Left, r.Top + 1, b);
  if (left && !top) canvas->SetPixels(r.Left + 1, r.Top, b);
  if (bottom && !right) canvas->SetPixels(r.Right - 1, r.Bottom - 2, a);
  if (right && !bottom) canvas->SetPixels(r.Right - 2, r.Bottom - 1, a);
  // The inner colour one pixel right and down of the outer one.
  const TRect outer(r.Left, r.Top, r.Right - 1, r.Bottom - 1);
  // The order matters: a, drawn second, wins every pixel where the two rings overlap.
  DrawSides(canvas, TRect(outer.Left + 1, outer.Top + 1, outer.Right + 1, outer.Bottom + 1), b, b, sides);
  DrawSides(canvas, outer, a, a, sides);
  return Inset(r, sides, 2);
}

// Draws the frame style with fixed system colours and returns the inner rectangle; fsNone and
// fsFlatRounded draw nothing here and return the rectangle as given.
TRect DrawStyleBorder(TCanvas* canvas, TRect rect, TFrameStyle style, TSides sides) {
  TStyleColors outer, inner;
  switch (style) {
    case fsNone:
    case fsFlatRounded: return rect;
    case fsFlat:
    case fsStatus:
    case fsPopup: {
      TStyleColors c = OneRingColors(style);
      return DrawSides(canvas, rect, c.First, c.Second, sides);
    }
    case fsFlatBold: return DrawBevel(canvas, rect, clBtnShadow, clBtnShadow, sides, 2);
    case fsGroove:
    case fsBump: {
      TStyleColors c = OneRingColors(style);
      return DrawEtchedBorder(canvas, rect, c.First, c.Second, sides);
    }
    // Lowered, raised and the button styles draw two one-pixel rings, insetting 2 in all.
    default:
      TwoRingColors(style, outer, inner);
      rect = DrawSides(canvas, rect, outer.First, outer.Second, sides);
      return DrawSides(canvas, rect, inner.First, inner.Second, sides);
  }
}

// Same styles as DrawStyleBorder, but every colour is derived from c by DarkerColor or
// LighterColor. The ring lambda writes back into rect, so a second call nests inside the first.
TRect DrawColorBorder(TCanvas* canvas, TRect rect, TColor c, TSides sides, TFrameStyle style) {
  auto ring = [&](TColor first, TColor second) { rect = DrawSides(canvas, rect, first, second, sides); };
  switch (style) {
    case fsNone:
    case fsFlatRounded: break;
    case fsFlat: ring(DarkerColor(c, 50), DarkerColor(c, 50)); break;
    case fsStatus: ring(DarkerColor(c, 50), LighterColor(c, 100)); break;
    case fsPopup: ring(LighterColor(c, 100), DarkerColor(c, 50)); break;
    case fsFlatBold:
      ring(DarkerColor(c, 50), DarkerColor(c, 50));
      ring(DarkerColor(c, 50), DarkerColor(c, 50));
      break;
    case fsLowered:
      ring(DarkerColor(c, 50), LighterColor(c, 100));
      ring(DarkerColor(c, 100), LighterColor(c, 50));
      break;
    case fsRaised:
      ring(LighterColor(c, 50), DarkerColor(c, 100));
      ring(LighterColor(c, 100), DarkerColor(c, 50));
      break;
    case fsButtonDown:
      ring(DarkerColor(c, 100), DarkerColor(c, 100));
      ring(DarkerColor(c, 50), DarkerColor(c, 50));
      break;
    case fsButtonUp:
      ring(LighterColor(c, 100), DarkerColor(c, 100));
      ring(LighterColor(c, 40), DarkerColor(c, 50));
      break;
    // Etched styles return at once with their own inset of 2.
    case fsGroove: return DrawEtchedBorder(canvas, rect, DarkerColor(c, 50), LighterColor(c, 100), sides);
    case fsBump: return DrawEtchedBorder(canvas, rect, LighterColor(c, 100), DarkerColor(c, 50), sides);
  }
  return rect;
}

TRect DrawColorBorder(TCanvas* canvas, TRect rect, TColor base, TFrameStyle style) {
  return DrawColorBorder(canvas, rect, base, AllSides, style);
}

// Always draws all four sides in one colour and returns the rectangle shrunk by 1 on each side.
TRect DrawBox(TCanvas* canvas, TRect r, TColor color) {
  canvas->Pen()->SetColor(color);
  Line(canvas, r.Left, r.Top, r.Left, r.Bottom);
  Line(canvas, r.Left, r.Top, r.Right, r.Top);
  Line(canvas, r.Right - 1, r.Top, r.Right - 1, r.Bottom);
  Line(canvas, r.Left, r.Bottom - 1, r.Right, r.Bottom - 1);
  return TRect(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1);
}

// Shortens each line by 2 at an end where the adjacent side is also drawn and puts one pixel
// diagonally inside that corner. With (0,0,10,10) and all sides: the left line runs at x = 0 from
// y = 2 to 8, the top line at y = 0 from x = 2 to 8, and (1,1) is set. Only the outer line and the
// corner pixels are painted; the result is inset by 2.
TRect DrawRoundedFlatBorder(TCanvas* canvas, TRect r, TColor color, TSides sides) {
  const bool left = sides.Contains(TSide::sdLeft), top = sides.Contains(TSide::sdTop);
  const bool right = sides.Contains(TSide::sdRight), bottom = sides.Contains(TSide::sdBottom);
  canvas->Pen()->SetColor(color);
  const int y1 = top ? r.Top + 2 : r.Top, y2 = bottom ? r.Bottom - 2 : r.Bottom;
  const int x1 = left ? r.Left + 2 : r.Left, x2 = right ? r.Right - 2 : r.Right;
  if (left) Line(canvas, r.Left, y1, r.Left, y2);
  if (top) Line(canvas, x1, r.Top, x2, r.Top);
  if (right) Line(canvas, r.Right - 1, y1, r.Right - 1, y2);
  if (bottom) Line(canvas, x1, r.Bottom - 1, x2, r.Bottom - 1);
  if (left && top) canvas->SetPixels(r.Left + 1, r.Top + 1, color);
  if (right && top) canvas->SetPixels(r.Right - 2, r.Top + 1, color);
  if (right && bottom) canvas->SetPixels(r.Right - 2, r.Bottom - 2, color);
  if (left && bottom) canvas->SetPixels(r.Left + 1, r.Bottom - 2, color);
  return Inset(r, sides, 2);
}

// Must agree with the widths the drawing code uses: fsNone 0, fsFlat 1, fsStatus and fsPopup
// bevelWidth, all other styles 2. The BorderWidth ring is not included here.
TRect FrameStylesInset(TRect rect, TFrameStyleEx outer, TFrameStyleEx inner, TSides sides, int bevelWidth) {
  for (TFrameStyleEx style : {outer, inner}) {
    switch (style) {
      case fsNone: break;
      case fsFlat: rect = Inset(rect, sides, 1); break;
      case fsStatus:
      case fsPopup: rect = Inset(rect, sides, bevelWidth); break;
      default: rect = Inset(rect, sides, 2); break;
    }
  }
  return rect;
}

namespace {

// `outer` says whether this is the outer style of the set, which matters only for fsFlatRounded;
// `flat` colours the flat styles, while popup and status use the set's highlight and shadow
// colours over BevelWidth rings.
TRect DrawFramePart(TCanvas* canvas, TRect rect, TFrameStyleEx style, bool outer, const TFrameSet& f,
                    TColor flat) {
  switch (style) {
    case fsFlat: return DrawSides(canvas, rect, flat, flat, f.Sides);
    case fsFlatBold: return DrawBevel(canvas, rect, flat, flat, f.Sides, 2);
    case fsPopup: return DrawBevel(canvas, rect, f.BorderHighlight, f.BorderShadow, f.Sides, f.BevelWidth);
    case fsStatus: return DrawBevel(canvas, rect, f.BorderShadow, f.BorderHighlight, f.Sides, f.BevelWidth);
    case fsFlatRounded: {
      // The rings fill the pixels that the cut corners leave open: outside them the parent's
      // colour, inside them the colour of what follows.
      TRect inner = rect;
      if (outer) {
        // When a border ring or an inner style comes next, the inner half of the rounded band
        // takes BorderColor; otherwise it takes the control colour.
        const bool ringFollows = f.BorderWidth > 0 || f.Inner != fsNone;
        // DrawRoundedFlatBorder paints only the outer line and the corner dots, so the
        // parent-coloured outer ring still shows in the cut corners and the second ring fills the
        // rest of the two-pixel band.
        if (!f.Transparent) {
          inner = DrawSides(canvas, inner, f.ParentColor, f.ParentColor, f.Sides);
          TColor c = ringFollows ? f.BorderColor : f.ControlColor;
          DrawSides(canvas, inner, c, c, f.Sides);
        } else if (ringFollows) {
          // When transparent, the parent's pixels are left alone and only the inner half of the
          // band is painted.
          DrawSides(canvas, Inset(rect, f.Sides, 1), f.BorderColor, f.BorderColor, f.Sides);
        }
      } else {
        // As an inner style, the outer half of the band touches the border ring and the inner half
        // touches the control area.
        inner = DrawSides(canvas, inner, f.BorderColor, f.BorderColor, f.Sides);
        if (!f.Transparent) DrawSides(canvas, inner, f.ControlColor, f.ControlColor, f.Sides);
      }
      return DrawRoundedFlatBorder(canvas, rect, flat, f.Sides);
    }
    default: return DrawStyleBorder(canvas, rect, style, f.Sides);
  }
}

}  // namespace

// The flat colour is adjusted once and shared by both parts; each step draws inside the rectangle
// the step before returned.
TRect DrawFrameSet(TCanvas* canvas, TRect rect, const TFrameSet& f) {
  const TColor flat = AdjustColor(f.FlatColor, f.FlatColorAdjustment);
  rect = DrawFramePart(canvas, rect, f.Outer, true, f, flat);
  if (f.BorderWidth > 0) rect = DrawBevel(canvas, rect, f.BorderColor, f.BorderColor, f.Sides, f.BorderWidth);
  return DrawFramePart(canvas, rect, f.Inner, false, f, flat);
}

// A two-pixel ring in the control colour is painted on all sides first, covering any earlier
// frame, before the style is drawn on the chosen sides. Other styles use colours derived from
// controlColor unless it is clWindow, which keeps the system colours.
void DrawEditFrame(TCanvas* canvas, int width, int height, TSides sides, TColor frameColor, TColor controlColor,
                   TFrameStyle style) {
  const TRect r(0, 0, width, height);
  DrawBevel(canvas, r, controlColor, controlColor, AllSides, 2);
  switch (style) {
    case fsFlat: DrawSides(canvas, r, frameColor, frameColor, sides); break;
    case fsFlatBold: DrawBevel(canvas, r, frameColor, frameColor, sides, 2); break;
    default:
      if (controlColor != clWindow)
        DrawColorBorder(canvas, r, controlColor, sides, style);
      else
        DrawStyleBorder(canvas, r, style, sides);
  }
}

// The arrow is centred in r, nudged up one pixel for an even height, then moved down 4 pixels when
// flat or 2 otherwise, and one pixel right and down more when pressed.
void DrawDropArrow(TCanvas* canvas, const TRect& r, bool flat, bool pressed, bool enabled) {
  TColor color = !enabled ? clBtnShadow : flat ? cl3DDkShadow : clBlack;
  int cx = r.Left + (r.Right - r.Left) / 2;
  int cy = r.Top + (r.Bottom - r.Top) / 2;
  if ((r.Bottom - r.Top) % 2 == 0) --cy;
  cy += flat ? 4 : 2;
  if (pressed) {
    ++cx;
    ++cy;
  }
  TBrush* brush = canvas->Brush();
  const TColor oldColor = brush->Color();
  const TPenStyle oldPenStyle = canvas->Pen()->Style();
  // The pen is cleared so the polygon and fills have no outline; pen style and brush colour are
  // put back at the end.
  canvas->Pen()->SetStyle(psClear);
  brush->SetColor(color);
  if (flat) {
    canvas->Polygon({Point(cx, cy), Point(cx - 4, cy - 5), Point(cx - 3, cy - 7), Point(cx, cy - 3),
                     Point(cx + 3, cy - 7), Point(cx + 5, cy - 5)});
  } else {
    // Rows upward from the tip at cy, widths 1, 3, 5 and 7 pixels, form a downward triangle 4 rows
    // high.
    for (int row = 0; row < 4; ++row) canvas->FillRect(TRect(cx - row, cy - row, cx + row + 1, cy - row + 1));
  }
  brush->SetColor(oldColor);
  canvas->Pen()->SetStyle(oldPenStyle);
}

// ---- Gradients ---------------------------------------------------------------------------

namespace {

// Linear interpolation of the three channels in 16.16 fixed point over `steps` steps: step
// 0 is the first colour, step steps - 1 the second.
class TColorRamp {
 public:
  // Each step adds (b - a) * 65536 / (steps - 1) to a channel; span is at least 1, so 0 or 1 steps
  // do not divide by zero. For a = 0, b = 255 and 256 steps, delta is 65536, one level per step.
  TColorRamp(COLORREF first, COLORREF second, int steps) : m_first(first) {
    const int span = std::max(steps - 1, 1);
    for (int shift = 0; shift < 24; shift += 8) {
      const int a = (first >> shift) & 0xFF, b = (second >> shift) & 0xFF;
      m_delta[shift / 8] = ((b - a) * 65536) / span;
    }
  }
  TColor At(int step) const {
    TColor color = 0;
    for (int shift = 0; shift < 24; shift += 8) {
      const int a = (m_first >> shift) & 0xFF;
      // Adding 0x8000 rounds to the nearest level; the clamp keeps steps beyond the ramp within 0
      // to 255. Step 255 in the example gives (65536 * 255 + 32768) >> 16 = 255.
      const int value = ((a << 16) + m_delta[shift / 8] * step + 0x8000) >> 16;
      color |= std::clamp(value, 0, 255) << shift;
    }
    return color;
  }

 private:
  COLORREF m_first;
  int m_delta[3] = {};
};

// Fills runs of equal colour along one line of the bitmap with one brush each; a run is
// closed at a colour change only after `merge` steps.
class TRunFiller {
 public:
  // A merge of at least 1 means every colour change closes a run.
  TRunFiller(TCanvas* canvas, int merge) : m_canvas(canvas), m_merge(std::max(merge, 1)) {}
  // Paints cells [0, count) of a line; cell i covers the rectangle cellRect(i).
  template <class ColorOf, class CellRect> void Line(int count, ColorOf colorOf, CellRect cellRect) {
    int start = 0;
    // With count 0 the loop never runs and nothing is painted.
    TColor runColor = count > 0 ? colorOf(0) : 0;
    for (int i = 1; i <= count; ++i) {
      const bool end = i == count;
      if (!end) {
        TColor c = colorOf(i);
        // With merge 3 and colours A, B, B, C: at i = 1 and i = 2 the run is under 3 cells long,
        // so it continues; at i = 3 cells 0 to 2 are filled in A, the two B cells included.
        if (c == runColor || i - start < m_merge) continue;
      }
      // Cells are assumed adjacent, so one rectangle from the first cell's top-left to the last
      // cell's bottom-right covers the run.
      TRect a = cellRect(start), b = cellRect(i - 1);
      m_canvas->Brush()->SetColor(runColor);
      m_canvas->FillRect(TRect(a.Left, a.Top, b.Right, b.Bottom));
      if (!end) {
        start = i;
        runColor = colorOf(i);
      }
    }
  }

 private:
  TCanvas* m_canvas;
  int m_merge;
};

// Copies the painted block [0, size) of the bitmap next to itself until `total` is covered.
void DoubleAcross(TCanvas* canvas, int size, int total, bool horizontally, int other) {
  // Each pass copies at most what is already painted, doubling the covered part; size 8 and total
  // 20 copy 8 pixels (to 16), then 4 (to 20). `other` is the extent along the other axis.
  while (size < total) {
    const int n = std::min(size, total - size);
    if (horizontally)
      canvas->CopyRect(TRect(size, 0, size + n, other), canvas, TRect(0, 0, n, other));
    else
      canvas->CopyRect(TRect(0, size, other, size + n), canvas, TRect(0, 0, other, n));
    size += n;
  }
}

// Paints one strip at most 8 pixels across and copies it over the rest of the bitmap.
void PaintLinear(TCanvas* canvas, int w, int h, int kind, COLORREF c1, COLORREF c2, int merge) {
  const bool vertical = kind == gkVertical || kind == gkVerticalCentre;
  const bool centred = kind == gkVerticalCentre || kind == gkHorizontalCentre;
  const int length = vertical ? h : w;
  const int strip = std::min(8, vertical ? w : h);
  // Centred kinds run from the edges to the middle and mirror there.
  const int half = (length - 1) / 2;
  const TColorRamp ramp(c1, c2, centred ? half + 1 : length);
  auto colorOf = [&](int i) { return ramp.At(centred ? std::min(i, length - 1 - i) : i); };
  TRunFiller filler(canvas, merge);
  if (vertical)
    filler.Line(length, colorOf, [&](int i) { return TRect(0, i, strip, i + 1); });
  else
    filler.Line(length, colorOf, [&](int i) { return TRect(i, 0, i + 1, strip); });
  // The strip of a vertical gradient spans rows, so it is copied horizontally and vice versa.
  DoubleAcross(canvas, strip, vertical ? w : h, vertical, length);
}

void PaintDiagonal(TCanvas* canvas, int w, int h, int kind, COLORREF c1, COLORREF c2, int merge) {
  // One step per pixel of the diagonal; w = 3 and h = 4 give 5 + 1 = 6 steps.
  const int steps = static_cast<int>(std::sqrt(static_cast<double>(w) * w + static_cast<double>(h) * h)) + 1;
  const TColorRamp ramp(c1, c2, steps);
  TRunFiller filler(canvas, merge);
  for (int y = 0; y < h; ++y) {
    // Bands parallel to the diagonal from the top-left corner to the bottom-right one
    // (mirrored for kind 1): u runs from -1 at the first colour's corner to 1 at the other.
    const int row = kind == gkDiagonalUp ? y : h - 1 - y;
    auto colorOf = [&](int x) {
      // For gkDiagonalUp, row equals y, so the bottom-left corner gives u near -1 (step 0, the
      // first colour) and the top-right near 1; u = 0 maps to step steps / 2.
      const double u = (x + 0.5) / w - (row + 0.5) / h;
      const int step = std::clamp(static_cast<int>((u + 1.0) / 2.0 * steps), 0, steps - 1);
      return ramp.At(step);
    };
    filler.Line(w, colorOf, [&](int x) { return TRect(x, y, x + 1, y + 1); });
  }
}

void PaintRectangular(TCanvas* canvas, int w, int h, int kind, COLORREF c1, COLORREF c2, int merge) {
  canvas->Brush()->SetColor(static_cast<TColor>(c1));
  canvas->FillRect(TRect(0, 0, w, h));
  // Equal colours or a side under 5 pixels leave the plain fill in the first colour.
  if (c1 == c2 || w < 5 || h < 5) return;
  int hx = (w - 1) / 2, hy = (h - 1) / 2;
  // The wide and small kinds shrink the horizontal half-extent, the tall and small kinds the
  // vertical one, so the ramp reaches the edge colour sooner along that axis; points beyond it
  // clamp to the last step.
  if (kind == gkRectangleWide || kind == gkRectangleSmall) hx -= w / 4;
  if (kind == gkRectangleTall || kind == gkRectangleSmall) hy -= h / 4;
  hx = std::max(hx, 1);
  hy = std::max(hy, 1);
  const int steps = std::max(hx, hy) + 1;
  // From the second colour in the centre to the first at the edge of the rectangles.
  const TColorRamp ramp(c2, c1, steps);
  const double cx = (w - 1) / 2.0, cy = (h - 1) / 2.0;
  TRunFiller filler(canvas, merge);
  for (int y = 0; y < h; ++y) {
    const double dy = std::abs(y - cy) / hy;
    auto colorOf = [&](int x) {
      // t is the larger of the two normalised distances, so equal-colour lines are rectangles in
      // the ratio hx to hy. For w = 21, h = 11 and gkRectangle: hx 10, hy 5, 11 steps; the centre
      // (10,5) is the second colour and (15,5) gives t = 0.5, step 5.
      const double t = std::max(std::abs(x - cx) / hx, dy);
      return ramp.At(std::min(static_cast<int>(t * (steps - 1) + 0.5), steps - 1));
    };
    filler.Line(w, colorOf, [&](int x) { return TRect(x, y, x + 1, y + 1); });
  }
}

}  // namespace

void PaintGradient(TCanvas* canvas, const TRect& rect, int kind, TColor first, TColor second, int stepMerge) {
  // The size uses absolute values, but the bitmap is still drawn at rect.Left and rect.Top.
  const int w = std::abs(rect.Right - rect.Left), h = std::abs(rect.Bottom - rect.Top);
  if (w == 0 || h == 0) return;
  int merge = stepMerge;
  // Merge values above 8 are turned into a step count: 64 becomes 255 / 64 + 1 = 4, 255 becomes 2.
  if (merge > 8) merge = 255 / merge + 1;
  const COLORREF c1 = ColorToRGB(first), c2 = ColorToRGB(second);
  TBitmap buffer(w, h, pf32bit);
  TCanvas* c = buffer.Canvas();
  c->Pen()->SetStyle(psClear);
  c->SetCopyMode(cmSrcCopy);
  c->Brush()->SetStyle(bsSolid);
  // Rectangular kinds are excluded because PaintRectangular handles equal colours itself.
  if (c1 == c2 && kind != gkRectangleWide && kind != gkRectangleTall && kind != gkRectangle &&
      kind != gkRectangleSmall) {
    c->Brush()->SetColor(static_cast<TColor>(c1));
    c->FillRect(TRect(0, 0, w, h));
  } else {
    switch (kind) {
      case gkDiagonalUp:
      case gkDiagonalDown: PaintDiagonal(c, w, h, kind, c1, c2, merge); break;
      case gkVertical:
      case gkVerticalCentre:
      case gkHorizontal:
      case gkHorizontalCentre: PaintLinear(c, w, h, kind, c1, c2, merge); break;
      case gkRectangleWide:
      case gkRectangleTall:
      case gkRectangle:
      case gkRectangleSmall: PaintRectangular(c, w, h, kind, c1, c2, merge); break;
      // An unknown kind returns before anything reaches the target canvas.
      default: return;
    }
  }
  canvas->Draw(rect.Left, rect.Top, &buffer);
}

// ---- Backgrounds and invalidation -----------------------------------------------------------

void PaintParentBackground(TControl* control, HDC dc, bool invalidateParent) {
  // Has the parent paint its background and content into the control's DC, so a control can show
  // what lies behind it.
  TWinControl* parent = control->Parent();
  if (!parent) return;
  const bool designing = control->ComponentState().Contains(csDesigning);
  {
    // The saved state puts back the viewport origin and clip region the parent's painting changes.
    const int saved = SaveDC(dc);
    POINT origin{};
    GetViewportOrgEx(dc, &origin);
    // Shifting the origin by the control's position lets the parent paint in its own coordinates
    // while the pixels land in the control's DC.
    SetViewportOrgEx(dc, origin.x - control->Left(), origin.y - control->Top(), nullptr);
    const TRect client = parent->ClientRect();
    // In the shifted coordinates this limits painting to the parent's client area.
    IntersectClipRect(dc, 0, 0, client.Right, client.Bottom);
    try {
      parent->Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
      parent->Perform(WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
    } catch (...) {
      if (!designing) {
        RestoreDC(dc, saved);
        throw;
      }
    }
    RestoreDC(dc, saved);
  }
  // Only when asked, and not for TCustomControl or TCustomForm parents or while designing, is the
  // parent invalidated.
  if (invalidateParent && !parent->Is<TCustomControl>() && !parent->Is<TCustomForm>() && !designing)
    parent->Invalidate();
}

void InvalidateNonClient(HWND window, const TRect& rect) {
  HDC dc = GetWindowDC(window);
  if (!dc) return;
  RECT box{};
  // A null or failed clip box means nothing of the window can show, so no redraw is requested.
  const int kind = GetClipBox(dc, &box);
  ReleaseDC(window, dc);
  // RDW_FRAME includes the non-client area in the redraw.
  if (kind != NULLREGION && kind != ERROR) RedrawWindow(window, rect.AsRect(), nullptr, RDW_INVALIDATE | RDW_FRAME);
}

void InvalidateTransparentChildren(TWinControl* control) {
  for (int i = 0; i < control->ControlCount(); ++i) {
    TControl* child = control->Controls(i);
    const TPropInfo* prop = GetPropInfo(child, "Transparent");
    // Only direct children with an enumeration property named "Transparent" whose ordinal value is
    // nonzero are invalidated.
    if (prop && prop->Kind() == tkEnumeration && GetOrdProp(child, prop) != 0) child->Invalidate();
  }
}
