/*
 * Computes and paints the disc-space gauge. CalcGaugeScale picks a megabyte range and a tick step
 * from the position, the mode's capacity and the width. CalcGaugeLayout then walks the ticks
 * across that scale to place both capacity marks and to split the bar into used, over-capacity and
 * free rectangles. Recalculate reruns both on every position, mode or size change and again at
 * each paint. Paint draws the background, the gradients, the mode's mark line and the labelled
 * ticks from the stored layout. Mouse moves pick a hint by the rectangle under the pointer and
 * show it in the control's own hint window.
 */
#include "program/controls/FSGaugeBar.h"

#include <algorithm>

#include "platform/user/WinUser.h"
#include "rtl/Numbers.h"
#include "program/controls/SkinnedControl.h"
#include "vcl/TypInfo.h"

TGaugeScale CalcGaugeScale(int position, TGaugeMode mode, int width) {
  TGaugeScale scale;
  // A zero or negative width leaves every field 0, and CalcGaugeLayout then returns an empty
  // layout because the spacing is 0.
  if (width <= 0) return scale;
  // The scale reaches at least the mode's capacity, so the mark always lies on it. For example, a
  // position of 1000 in GMD5 gives a base of 4483.
  const int64_t base = std::max<int64_t>(position, mode == GMD9 ? GaugeD9Mark : GaugeD5Mark);
  // The base and a tenth, rounded up to the next whole multiple of the width, so that every
  // pixel stands for the same whole number of megabytes.
  scale.ScaleMax = ((base + base / 10) / width + 1) * width;
  // For example, with a base of 4483 and a width of 200: 4483 + 448 = 4931, 4931 / 200 = 24, plus
  // 1 is 25, so ScaleMax is 5000 and MBPerPixel is 25.
  scale.MBPerPixel = scale.ScaleMax / width;
  scale.TickStep = 250;
  scale.TickSpacing = scale.TickStep / scale.MBPerPixel;
  // The tick step doubles until ticks are at least 10 pixels apart. At 25 MB per pixel, 250 MB
  // gives 10 pixels and is kept. At a width of 100 (50 MB per pixel) it gives 5 pixels, so the
  // step becomes 500 MB at 10 pixels.
  while (scale.TickSpacing < 10) {
    scale.TickStep *= 2;
    scale.TickSpacing = scale.TickStep / scale.MBPerPixel;
  }
  return scale;
}

TGaugeLayout CalcGaugeLayout(const TGaugeScale& scale, int position, TGaugeMode mode, int width, int height) {
  TGaugeLayout layout;
  const int64_t spacing = scale.TickSpacing;
  // A gauge narrower than one tick spacing gets no ticks, marks or areas. This also keeps the
  // division by width / spacing below from dividing by zero.
  if (width <= 0 || spacing <= 0 || width < spacing) return layout;
  const int64_t mbPerPixel = scale.MBPerPixel;
  const int64_t step = scale.TickStep;
  const int64_t mark = mode == GMD9 ? GaugeD9Mark : GaugeD5Mark;
  // The pixels left over after the whole tick spacings are spread over the scale: one extra
  // pixel every `everyK` ticks.
  const int64_t everyK = (width % spacing) / (width / spacing);
  int64_t x = 0, m = 0, counter = 0;
  while (x < width) {
    // The counter is 0 only before the first tick, so the x != 0 test skips that case and an extra
    // pixel is only added later, every everyK ticks. When the remainder is smaller than the tick
    // count, everyK is 0 and no pixel is ever added.
    if (counter == everyK && x != 0) {
      counter = 0;
      ++x;
    }
    ++counter;
    // A mark that falls strictly inside this tick's megabyte range is placed proportionally. For
    // example, at 25 MB per pixel the tick at x 170 holds 4250 MB, so 4483 lands at 170 + 233 / 25
    // = 179. Both marks are set before the position test so a mark in the same interval is ready
    // for it.
    if (m < GaugeD5Mark && GaugeD5Mark < m + step) layout.D5MarkX = static_cast<int>((GaugeD5Mark - m) / mbPerPixel + x);
    if (m < GaugeD9Mark && GaugeD9Mark < m + step) layout.D9MarkX = static_cast<int>((GaugeD9Mark - m) / mbPerPixel + x);
    // A negative position matches no interval, so Used and Over stay empty and Free starts at 0.
    if (m <= position && position < m + step) {
      const int markX = mode == GMD9 ? layout.D9MarkX : layout.D5MarkX;
      const int positionX = static_cast<int>((position - m) / mbPerPixel + x);
      layout.Used = TRect(0, 0, 0, height);
      layout.Over = TRect(0, 0, 0, height);
      // Past the capacity, the green part ends at the mode's mark and the red part runs from the
      // mark to the position. Otherwise all of it is green and Over is cleared.
      if (position > mark) {
        layout.Used.Right = markX;
        layout.Over.Left = markX;
        layout.Over.Right = positionX;
      } else {
        layout.Used.Right = positionX;
        layout.Over = TRect(0, 0, 0, 0);
      }
    }
    layout.Ticks.push_back(TGaugeTick{static_cast<int>(x), m});
    x += spacing;
    m += step;
  }
  // Free starts where the last coloured area ends. It uses the red end when Over begins right of
  // 0, else the green end.
  const int freeLeft = layout.Over.Left > 0 ? layout.Over.Right : layout.Used.Right;
  layout.Free = TRect(freeLeft, 0, width, height);
  return layout;
}

// ---- TFSGaugeBar -----------------------------------------------------------------------------

void TFSGaugeBar::DescribeClass(TClassBuilder<TFSGaugeBar>& c) {
  c.Property("Position", &TFSGaugeBar::Position, &TFSGaugeBar::SetPosition).Default(0);
  c.Property("GaugeMode", &TFSGaugeBar::GaugeMode, &TFSGaugeBar::SetGaugeMode).Default(GMD5);
  c.Property("SkinName", &TFSGaugeBar::SkinName, &TFSGaugeBar::SetSkinName).Stored(&TFSGaugeBar::IsSkinNameStored);
  c.Property("D5LineColor", &TFSGaugeBar::D5LineColor, &TFSGaugeBar::SetD5LineColor).Type(ColorTypeInfo()).Default(clRed);
  c.Property("D9LineColor", &TFSGaugeBar::D9LineColor, &TFSGaugeBar::SetD9LineColor).Type(ColorTypeInfo()).Default(clRed);
  c.Property("BarColor", &TFSGaugeBar::BarColor, &TFSGaugeBar::SetBarColor).Type(ColorTypeInfo()).Default(clWindow);
  c.Property("D5Hint", &TFSGaugeBar::D5Hint);
  c.Property("D9Hint", &TFSGaugeBar::D9Hint);
  c.Property("OutHint", &TFSGaugeBar::OutHint);
  c.Property("BarHint", &TFSGaugeBar::BarHint);
}

TFSGaugeBar::TFSGaugeBar(TComponent* owner) : TFSSkinGraphicControl(owner, "GaugeBar") {
  // The part is resolved before the first layout so that paint can read its colour.
  UpdateSkin();
  SetBounds(0, 0, 200, 16);
  FHintWindow = std::make_unique<THintWindow>(nullptr);
  FHintWindow->SetColor(clInfoBk);
  // The scale and layout are ready before the first paint or hint test, for the default 200 by 16
  // bounds.
  Recalculate();
}

TFSGaugeBar::~TFSGaugeBar() {
  // The hint window is owned by the gauge, and its window is released before the unique_ptr frees
  // it.
  if (FHintWindow) FHintWindow->ReleaseHandle();
}

void TFSGaugeBar::UpdateSkin() {
  // The part only places and colours the gauge; it is never drawn.
  FPart = ResolveSkinPart(this, FSkinItemName, FPartId);
}

void TFSGaugeBar::Recalculate() {
  FScale = CalcGaugeScale(FPosition, FGaugeMode, FWidth);
  FLayout = CalcGaugeLayout(FScale, FPosition, FGaugeMode, FWidth, FHeight);
}

void TFSGaugeBar::SetPosition(int value) {
  // No range check: any value is laid out, and a negative one gives an empty used area.
  FPosition = value;
  Recalculate();
  Invalidate();
}

void TFSGaugeBar::SetGaugeMode(TGaugeMode value) {
  FGaugeMode = value;
  Recalculate();
  Invalidate();
}

void TFSGaugeBar::Resize() {
  inherited::Resize();
  // A size change refreshes the scale but does not invalidate; the next paint recalculates again
  // anyway.
  Recalculate();
}

namespace {

bool Inside(const TRect& r, int x, int y) { return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom; }
// Zero-width or zero-height rectangles count as empty; Paint uses this to skip areas the layout
// left unset.
bool EmptyArea(const TRect& r) { return r.Right <= r.Left || r.Bottom <= r.Top; }

// Bands of one colour step each over the first 63 * w pixels, the last colour to the right
// edge; an area narrower than 64 pixels takes one plain colour.
void FillGradient(TCanvas* canvas, const TRect& area, TColor (*band)(int), TColor plain) {
  // Each of the 64 bands is w pixels wide. For example, a 200-pixel area gives w = 3: 63 bands
  // fill 189 pixels and band 63 covers the last 11.
  const int w = (area.Right - area.Left) / 64;
  canvas->Brush()->SetStyle(bsSolid);
  if (w <= 0) {
    canvas->Brush()->SetColor(plain);
    canvas->FillRect(area);
    return;
  }
  int x = area.Left;
  for (int i = 0; i < 63; ++i, x += w) {
    canvas->Brush()->SetColor(band(i));
    canvas->FillRect(TRect(x, area.Top, x + w, area.Bottom));
  }
  canvas->Brush()->SetColor(band(63));
  canvas->FillRect(TRect(x, area.Top, area.Right, area.Bottom));
}

// The green ramp runs from (0, 190, 0) at band 0 to (63, 253, 63) at band 63. RedBand is the same
// ramp on the red channel.
TColor GreenBand(int i) { return RGB(static_cast<BYTE>(i), static_cast<BYTE>(190 + i), static_cast<BYTE>(i)); }
TColor RedBand(int i) { return RGB(static_cast<BYTE>(190 + i), static_cast<BYTE>(i), static_cast<BYTE>(i)); }

}  // namespace

void TFSGaugeBar::Paint() {
  TCanvas* canvas = Canvas();
  // Recomputed here so that Layout() always matches what was last drawn, even after a width change
  // that only went through Resize.
  Recalculate();
  // The skin part's colour is the background (a dark band, say), white without one; the
  // scale takes the font's colour, which the part sets too, so it reads on either.
  const TColor background = FPart && FPart->GetColor() != clNone ? FPart->GetColor() : clWhite;
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(background);
  canvas->FillRect(TRect(0, 0, FWidth, FHeight));
  // Without ticks the gauge is narrower than one spacing and shows only the background.
  if (FLayout.Ticks.empty()) return;

  if (!EmptyArea(FLayout.Used)) FillGradient(canvas, FLayout.Used, GreenBand, clLime);
  if (!EmptyArea(FLayout.Over)) FillGradient(canvas, FLayout.Over, RedBand, clRed);
  if (!EmptyArea(FLayout.Free)) {
    canvas->Brush()->SetColor(FBarColor);
    canvas->FillRect(FLayout.Free);
  }

  canvas->Pen()->SetStyle(psSolid);
  canvas->Pen()->SetWidth(1);
  // Only the current mode's mark is drawn, and only when it lies inside the width. The line stops
  // 2 pixels above the bottom.
  if (FGaugeMode == GMD5 && FWidth > FLayout.D5MarkX) {
    canvas->Pen()->SetColor(FD5LineColor);
    canvas->MoveTo(FLayout.D5MarkX, 0);
    canvas->LineTo(FLayout.D5MarkX, FHeight - 2);
  } else if (FGaugeMode == GMD9 && FWidth > FLayout.D9MarkX) {
    canvas->Pen()->SetColor(FD9LineColor);
    canvas->MoveTo(FLayout.D9MarkX, 0);
    canvas->LineTo(FLayout.D9MarkX, FHeight - 2);
  }

  canvas->Pen()->SetColor(Font()->Color());
  canvas->Font()->Assign(Font());
  canvas->Brush()->SetStyle(bsClear);
  int64_t distance = 0;
  for (const TGaugeTick& tick : FLayout.Ticks) {
    // A tick is long, and labelled, at x 0 and whenever more than 60 pixels have passed since the
    // last long tick. With 10-pixel spacing that is every seventh tick.
    const bool isLong = distance > 60 || tick.X == 0;
    canvas->MoveTo(tick.X, 0);
    canvas->LineTo(tick.X, isLong ? 9 : 4);
    if (isLong) {
      const AnsiString text = IntToStr(static_cast<Int64>(tick.MB)) + "MB";
      const int half = canvas->TextWidth(text) / 2;
      TRect r(tick.X - half, 9, tick.X + half, FHeight - 2);
      // A label is drawn only when it fits wholly inside the gauge. So the label at x 0, which
      // starts left of it, is left out.
      if (r.Left > 0 && r.Right < FWidth) {
        canvas->TextRect(r, r.Left, r.Top, text);
      }
      distance = 0;
    }
    distance += FScale.TickSpacing;
  }
}

// ---- hints ------------------------------------------------------------------------------------

void TFSGaugeBar::MouseMove(TShiftState shift, int x, int y) {
  inherited::MouseMove(shift, x, y);
  AnsiString text;
  // The used area's hint follows the mode. Pointers over no area, or over an area whose hint is
  // empty, change nothing.
  if (Inside(FLayout.Used, x, y))
    text = FGaugeMode == GMD9 ? D9Hint : D5Hint;
  else if (Inside(FLayout.Over, x, y))
    text = OutHint;
  else if (Inside(FLayout.Free, x, y))
    text = BarHint;
  // Staying in one area does not move or re-show the hint window.
  if (text.empty() || text == Hint()) return;
  SetHint(text);
  POINT cursor{0, 0};
  GetCursorPos(&cursor);
  TCanvas* canvas = Canvas();
  canvas->Font()->Assign(Font());
  const TSize size = canvas->TextExtent(text);
  // The hint box opens 20 pixels below the screen cursor, 20 pixels wider than the text and 2
  // pixels taller.
  FHintWindow->ActivateHint(TRect(cursor.x, cursor.y + 20, cursor.x + size.cx + 20, cursor.y + 20 + size.cy + 2), text);
}

void TFSGaugeBar::CMMouseEnter(TCMMouseEnterLeave& m) {
  inherited::CMMouseEnter(m);
  // Re-entering shows the window that already exists without activating it, so the edit keeps the
  // focus.
  if (FHintWindow->HandleAllocated()) ShowWindow(FHintWindow->Handle(), SW_SHOWNOACTIVATE);
}

void TFSGaugeBar::CMMouseLeave(TCMMouseEnterLeave& m) {
  inherited::CMMouseLeave(m);
  // The hint is cleared so that the first move after re-entering counts as a change and shows it
  // again.
  SetHint("");
  if (FHintWindow->HandleAllocated()) ShowWindow(FHintWindow->Handle(), SW_HIDE);
}
