/*
 * Shows a position between Min and Max with a thumb, plus an optional cut range between two
 * markers that can also confine the position when CutRangeSlide is on. UpdateSkin resolves skin
 * parts 0 to 3 as track, thumb, cut start and cut end, and any of them may be null. Values map to
 * pixels through PartLeft and back through ValueAt with 128-bit rounding arithmetic, so full int
 * ranges do not overflow. A mouse press picks the thumb, a marker or the track; dragging moves
 * them through the setters, which fire the changing events, and release fires OnChange or
 * OnCutRangeChange. Paint draws the track, the ticks, then the thumb and markers over them.
 */
#include "program/controls/FSVideoTrackBar.h"

#include <algorithm>
#include <limits>

#include "program/controls/SkinnedControl.h"
#include "program/skin/DrawUtils.h"
#include "program/skin/SkinDraw.h"
#include "vcl/TypInfo.h"

namespace track_bar {

namespace {

// Clamps a 128-bit result into int.
int ToInt(__int128 value) {
  constexpr __int128 lo = std::numeric_limits<int>::min();
  constexpr __int128 hi = std::numeric_limits<int>::max();
  return static_cast<int>(std::clamp(value, lo, hi));
}

// n / d rounded to nearest, halves to even (d > 0).
__int128 RoundDiv(__int128 n, __int128 d) {
  // C++ division truncates toward zero, so a negative remainder is moved up to get the floor; e.g.
  // -7 / 2 gives q -3, r -1, corrected to q -4, r 1.
  __int128 q = n / d;
  __int128 r = n % d;
  if (r < 0) {
    r += d;
    --q;
  }
  // q = floor(n / d), 0 <= r < d
  if (2 * r > d || (2 * r == d && (q & 1) != 0)) ++q;
  return q;
}

}  // namespace

int64_t MulDivRound(int64_t a, int64_t b, int64_t c) {
  // A zero divisor yields 0.
  if (c == 0) return 0;
  // The product of two int64 values always fits in 128 bits.
  __int128 n = static_cast<__int128>(a) * b;
  __int128 d = c;
  // A negative divisor is moved onto the numerator, since RoundDiv needs d > 0.
  if (d < 0) {
    n = -n;
    d = -d;
  }
  __int128 q = RoundDiv(n, d);
  constexpr __int128 lo = std::numeric_limits<int64_t>::min();
  constexpr __int128 hi = std::numeric_limits<int64_t>::max();
  return static_cast<int64_t>(std::clamp(q, lo, hi));
}

int PartLeft(int insetLeft, int64_t travel, int value, int min, int max) {
  // An empty range or no travel puts the part at its left inset.
  if (max <= min || travel <= 0) return insetLeft;
  // E.g. inset 4, travel 200, value 25 in 0..100 gives left 4 + 50 = 54.
  return ToInt(insetLeft + static_cast<__int128>(MulDivRound(travel, int64_t{value} - min, int64_t{max} - min)));
}

int ValueAt(int x, int width, int insetLeft, int anchor, int64_t travel, int min, int max) {
  if (max <= min || travel <= 0) return min;
  // Points left of the control or right of its width snap to the ends of the range.
  if (x < 0) return min;
  if (x > width) return max;
  // The anchor shifts the reference point within the part, e.g. half the thumb's width so a click
  // centres it.
  const int64_t offset = int64_t{x} - insetLeft - anchor;
  // E.g. inset 4, anchor 5, travel 340, range 0..100, x 179: offset 170 maps to 50. Near the edges
  // the result can fall just outside min..max, e.g. x 2 gives -2.
  return ToInt(min + static_cast<__int128>(MulDivRound(offset, int64_t{max} - min, travel)));
}

int64_t FirstMultipleAtOrAbove(int64_t value, int64_t step) {
  // Rounds up to a multiple of step (step > 0); truncation already rounds negatives up, e.g. -7
  // with step 3 gives -6.
  int64_t q = value / step;
  if (q * step < value) ++q;
  return q * step;
}

int64_t FirstTickRightOf(int64_t x, int min, int max, int step, int insetLeft, int64_t span) {
  // The smallest value v with insetLeft + floor((v - min) * span / range) > x, that is
  // (v - min) * span >= (x - insetLeft + 1) * range.
  const int64_t range = int64_t{max} - min;
  const __int128 need = static_cast<__int128>(x - insetLeft + 1) * range;
  __int128 offset = need / span;
  if (offset * span < need) ++offset;
  const __int128 value = min + offset;
  // Max + 1 means no tick is left to the right, which ends the painting loop.
  if (value > max) return int64_t{max} + 1;
  // E.g. min 0, max 1000, span 100, inset 0, x 10, step 1: need 11000, offset 110, and 110 lands
  // on pixel 11.
  return FirstMultipleAtOrAbove(static_cast<int64_t>(value), step);
}

}  // namespace track_bar

using namespace track_bar;

void TFSVideoTrackBar::DescribeClass(TClassBuilder<TFSVideoTrackBar>& c) {
  c.Property("SkinName", &TFSVideoTrackBar::SkinName, &TFSVideoTrackBar::SetSkinName)
      .Stored(&TFSVideoTrackBar::IsSkinNameStored);
  c.Property("Min", &TFSVideoTrackBar::Min, &TFSVideoTrackBar::SetMin).Default(0);
  c.Property("Max", &TFSVideoTrackBar::Max, &TFSVideoTrackBar::SetMax).Default(100);
  c.Property("Position", &TFSVideoTrackBar::Position, &TFSVideoTrackBar::SetPosition).Default(0);
  c.Property("SlideVisible", &TFSVideoTrackBar::SlideVisible, &TFSVideoTrackBar::SetSlideVisible).Default(1);
  c.Property("CutRangeSlide", &TFSVideoTrackBar::CutRangeSlide, &TFSVideoTrackBar::SetCutRangeSlide).Default(0);
  c.Property("ShowCuts", &TFSVideoTrackBar::ShowCuts, &TFSVideoTrackBar::SetShowCuts).Default(0);
  // The end first: the start can never pass it, so a stored range reads back whole.
  c.Property("CutEndPos", &TFSVideoTrackBar::CutEndPos, &TFSVideoTrackBar::SetCutEndPos).Default(0);
  c.Property("CutStartPos", &TFSVideoTrackBar::CutStartPos, &TFSVideoTrackBar::SetCutStartPos).Default(0);
  c.Property("CutRangeColor", &TFSVideoTrackBar::CutRangeColor, &TFSVideoTrackBar::SetCutRangeColor)
      .Type(ColorTypeInfo())
      .Default(clBlue);
  c.Property("ShowTicks", &TFSVideoTrackBar::ShowTicks, &TFSVideoTrackBar::SetShowTicks).Default(0);
  c.Property("TickStyle", &TFSVideoTrackBar::TickStyle, &TFSVideoTrackBar::SetTickStyle).Default(tkStandard);
  c.Property("TickColor", &TFSVideoTrackBar::TickColor, &TFSVideoTrackBar::SetTickColor)
      .Type(ColorTypeInfo())
      .Default(clBtnShadow);
  c.Property("TickStep", &TFSVideoTrackBar::TickStep, &TFSVideoTrackBar::SetTickStep).Default(1);
  c.Property("OnDrawTick", &TFSVideoTrackBar::OnDrawTick);
  c.Property("OnChanging", &TFSVideoTrackBar::OnChanging);
  c.Property("OnChange", &TFSVideoTrackBar::OnChange);
  c.Property("OnCutRangeChanging", &TFSVideoTrackBar::OnCutRangeChanging);
  c.Property("OnCutRangeChange", &TFSVideoTrackBar::OnCutRangeChange);
  c.Property("OnCutButtonDown", &TFSVideoTrackBar::OnCutButtonDown);
  c.Property("OnCutButtonUp", &TFSVideoTrackBar::OnCutButtonUp);
  c.Property("OnTrackButtonDown", &TFSVideoTrackBar::OnTrackButtonDown);
  c.Property("OnTrackButtonUp", &TFSVideoTrackBar::OnTrackButtonUp);
}

TFSVideoTrackBar::TFSVideoTrackBar(TComponent* owner) : TGraphicControl(owner) {
  // Keeps the current position and sets the default size 360 by 24; the skin is resolved at once
  // so painting has its parts.
  SetBounds(FLeft, FTop, 360, 24);
  FSkinName = "VideoTrackBar";
  UpdateSkin();
}

TFSVideoTrackBar::~TFSVideoTrackBar() = default;

void TFSVideoTrackBar::Dispatch(TMessage& message) {
  // The skin-change notification is intercepted so the parts are re-resolved after the inherited
  // handling.
  if (message.Msg == CM_SKINCHANGED) {
    CMSkinChanged(message);
    return;
  }
  inherited::Dispatch(message);
}

void TFSVideoTrackBar::CMSkinChanged(TMessage& m) {
  inherited::Dispatch(m);
  UpdateSkin();
}

void TFSVideoTrackBar::Loaded() {
  inherited::Loaded();
  // Resolved again once all properties have been read.
  UpdateSkin();
}

void TFSVideoTrackBar::UpdateSkin() {
  FSkinItem = ResolveSkinItem(this, FSkinName);
  // With no skin item every part is null, and each user of a part checks for null.
  auto part = [this](int index) { return FSkinItem ? FSkinItem->GetPart(index) : nullptr; };
  FTrackPart = part(0);
  FThumbPart = part(1);
  FCutStartPart = part(2);
  FCutEndPart = part(3);
  Invalidate();
}

// ---- properties ----------------------------------------------------------------------------------

void TFSVideoTrackBar::SetSkinName(const TSkinName& value) {
  if (value == FSkinName) return;
  FSkinName = value;
  FSkinItem = nullptr;
  UpdateSkin();
}

void TFSVideoTrackBar::SetMin(int value) {
  // A Min above Max is ignored; Min equal to Max is allowed and gives an empty range.
  if (value > FMax || value == FMin) return;
  FMin = value;
  // The cut range stays ordered and inside the range: a Min above the cut end takes both.
  if (FCutStartPos < FMin) FCutStartPos = FMin;
  if (FCutEndPos < FMin) FCutEndPos = FMin;
  // Re-clamping the position may fire OnChanging.
  ClampPosition(FPosition);
  Invalidate();
}

void TFSVideoTrackBar::SetMax(int value) {
  if (value < FMin || value == FMax) return;
  FMax = value;
  // Mirror of SetMin: the cut markers are pulled down to a lower Max.
  if (FCutEndPos > FMax) FCutEndPos = FMax;
  if (FCutStartPos > FMax) FCutStartPos = FMax;
  ClampPosition(FPosition);
  Invalidate();
}

void TFSVideoTrackBar::SetPosition(int value) { ClampPosition(value); }

void TFSVideoTrackBar::ClampPosition(int value) {
  // E.g. range 0..100, cut 20..60 and CutRangeSlide on: 80 becomes 60.
  int v = std::min(std::max(value, FMin), FMax);
  if (FCutRangeSlide) v = std::min(std::max(v, FCutStartPos), FCutEndPos);
  // OnChanging fires only when the position really moves; OnChange comes only from a thumb
  // release.
  if (v == FPosition) return;
  FPosition = v;
  if (OnChanging) OnChanging(this);
  Invalidate();
}

void TFSVideoTrackBar::SetSlideVisible(bool value) {
  if (value == FSlideVisible) return;
  FSlideVisible = value;
  Invalidate();
}

void TFSVideoTrackBar::SetCutRangeSlide(bool value) {
  if (value == FCutRangeSlide) return;
  FCutRangeSlide = value;
  // Switching the cut slide on pulls the position into the cut range.
  ClampPosition(FPosition);
}

void TFSVideoTrackBar::SetShowCuts(bool value) {
  if (value == FShowCuts) return;
  FShowCuts = value;
  Invalidate();
}

void TFSVideoTrackBar::SetCutStartPos(int value) {
  // The start is first limited to the end, e.g. end 50 and 70 gives 50; a value below Min is then
  // ignored, not raised.
  value = std::min(value, FCutEndPos);
  if (value < FMin || value == FCutStartPos) return;
  FCutStartPos = value;
  // The position is re-clamped before the event, so the handler sees it inside the new range.
  ClampPosition(FPosition);
  if (OnCutRangeChanging) OnCutRangeChanging(this, cpCutStart);
  Invalidate();
}

void TFSVideoTrackBar::SetCutEndPos(int value) {
  // Mirror of SetCutStartPos: limited to the start, ignored above Max.
  value = std::max(value, FCutStartPos);
  if (value > FMax || value == FCutEndPos) return;
  FCutEndPos = value;
  ClampPosition(FPosition);
  if (OnCutRangeChanging) OnCutRangeChanging(this, cpCutEnd);
  Invalidate();
}

void TFSVideoTrackBar::SetCutRangeColor(TColor value) {
  if (value == FCutRangeColor) return;
  FCutRangeColor = value;
  Invalidate();
}

void TFSVideoTrackBar::SetShowTicks(bool value) {
  if (value == FShowTicks) return;
  FShowTicks = value;
  Invalidate();
}

void TFSVideoTrackBar::SetTickStyle(TTickStyle value) {
  if (value == FTickStyle) return;
  FTickStyle = value;
  Invalidate();
}

void TFSVideoTrackBar::SetTickColor(TColor value) {
  if (value == FTickColor) return;
  FTickColor = value;
  Invalidate();
}

void TFSVideoTrackBar::SetTickStep(int value) {
  // Steps below 1 are rejected, which the tick arithmetic needs for its divisions.
  if (value < 1 || value == FTickStep) return;
  FTickStep = value;
  Invalidate();
}

void TFSVideoTrackBar::DoChange() {
  if (OnChange) OnChange(this);
}

void TFSVideoTrackBar::DoCutRangeChange(TCutPointer pointer) {
  if (OnCutRangeChange) OnCutRangeChange(this, pointer);
}

// ---- geometry ----------------------------------------------------------------------------------

TRect TFSVideoTrackBar::PartRect(TSkinItemPart* part, int value) const {
  // A missing part gives an empty rectangle, which no point is inside, so it is never hit.
  if (!part) return TRect(0, 0, 0, 0);
  const TSkinItemPos& p = part->Position;
  const int left = PartLeft(p.X, Travel(FWidth, p.Width, p.X, p.X2), value, FMin, FMax);
  // The rectangle keeps the part's skin size at its skin Y; only its left edge follows the value.
  return TRect(left, p.Y, left + p.Width, p.Y + p.Height);
}

TRect TFSVideoTrackBar::ThumbRect() const { return PartRect(FThumbPart, FPosition); }
TRect TFSVideoTrackBar::CutStartRect() const { return PartRect(FCutStartPart, FCutStartPos); }
TRect TFSVideoTrackBar::CutEndRect() const { return PartRect(FCutEndPart, FCutEndPos); }

int TFSVideoTrackBar::ThumbValueAt(int x) const {
  if (FThumbPart) {
    const TSkinItemPos& p = FThumbPart->Position;
    return ValueAt(x, FWidth, p.X, p.Width / 2, Travel(FWidth, p.Width, p.X, p.X2), FMin, FMax);
  }
  // Without a thumb part the whole width is used, with one pixel inset on each side.
  return ValueAt(x, FWidth, 1, 0, int64_t{FWidth} - 2, FMin, FMax);
}

int TFSVideoTrackBar::MarkerValueAt(TSkinItemPart* part, int x) const {
  // Markers map from their left edge, with no anchor; a missing marker part reads as Min.
  if (!part) return FMin;
  const TSkinItemPos& p = part->Position;
  return ValueAt(x, FWidth, p.X, 0, Travel(FWidth, p.Width, p.X, p.X2), FMin, FMax);
}

std::vector<Tick> TFSVideoTrackBar::TickPositions() const {
  std::vector<Tick> ticks;
  // Nothing is listed unless ticks are shown and a track part exists; the span matches the one
  // PaintTicks uses.
  if (!FShowTicks || !FTrackPart) return ticks;
  const TSkinItemPos& p = FTrackPart->Position;
  ForEachTick(FMin, FMax, FTickStep, p.X, int64_t{FWidth} - p.X - p.X2 - 1, [&](const Tick& tick) {
    ticks.push_back(tick);
    return true;
  });
  return ticks;
}

// ---- mouse ------------------------------------------------------------------------------------

namespace {
bool Inside(const TRect& r, int x, int y) { return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom; }
}  // namespace

void TFSVideoTrackBar::SetFlag(bool& flag, bool value) {
  // Repaints only when the flag really changes.
  if (flag == value) return;
  flag = value;
  Invalidate();
}

void TFSVideoTrackBar::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  inherited::MouseDown(button, shift, x, y);
  // Hit order decides overlaps: the thumb wins over the cut start, which wins over the cut end.
  if (Inside(ThumbRect(), x, y)) {
    SetFlag(FThumbPressed, true);
    if (OnTrackButtonDown) OnTrackButtonDown(this);
  } else if (Inside(CutStartRect(), x, y)) {
    SetFlag(FCutStartPressed, true);
    // The marker's value at the press is kept so MouseUp can tell whether the drag changed it.
    FSavedCutStart = FCutStartPos;
    if (OnCutButtonDown) OnCutButtonDown(this);
  } else if (Inside(CutEndRect(), x, y)) {
    SetFlag(FCutEndPressed, true);
    FSavedCutEnd = FCutEndPos;
    if (OnCutButtonDown) OnCutButtonDown(this);
  } else if (FSlideVisible) {
    SetFlag(FThumbHot, true);
    SetFlag(FThumbPressed, true);
    if (OnTrackButtonDown) OnTrackButtonDown(this);
    SetPosition(ThumbValueAt(x));
  }
}

void TFSVideoTrackBar::MouseMove(TShiftState shift, int x, int y) {
  // Each move re-reads every hot state; marker drags go through the setters, so the markers cannot
  // cross.
  if (FThumbPressed) SetPosition(ThumbValueAt(x));
  SetFlag(FThumbHot, Inside(ThumbRect(), x, y));
  SetFlag(FCutStartHot, Inside(CutStartRect(), x, y));
  SetFlag(FCutEndHot, Inside(CutEndRect(), x, y));
  if (FCutStartPressed) SetCutStartPos(MarkerValueAt(FCutStartPart, x));
  if (FCutEndPressed) SetCutEndPos(MarkerValueAt(FCutEndPart, x));
  inherited::MouseMove(shift, x, y);
}

void TFSVideoTrackBar::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (FThumbPressed) {
    SetFlag(FThumbPressed, false);
    if (OnTrackButtonUp) OnTrackButtonUp(this);
    // OnChange fires on every thumb release, also when the position did not move.
    DoChange();
  }
  if (FCutStartPressed) {
    // The cut events fire only when the marker moved during the drag.
    if (FCutStartPos != FSavedCutStart) DoCutRangeChange(cpCutStart);
    if (OnCutButtonUp) OnCutButtonUp(this);
  }
  if (FCutEndPressed) {
    if (FCutEndPos != FSavedCutEnd) DoCutRangeChange(cpCutEnd);
    if (OnCutButtonUp) OnCutButtonUp(this);
  }
  // The marker flags are cleared after their events, so the handlers still see them pressed.
  SetFlag(FCutStartPressed, false);
  SetFlag(FCutEndPressed, false);
  inherited::MouseUp(button, shift, x, y);
}

void TFSVideoTrackBar::CMMouseLeave(TCMMouseEnterLeave& m) {
  inherited::CMMouseLeave(m);
  // Leaving clears only the hot states; a drag keeps its pressed flag.
  SetFlag(FThumbHot, false);
  SetFlag(FCutStartHot, false);
  SetFlag(FCutEndHot, false);
}

// ---- painting -----------------------------------------------------------------------------------

void TFSVideoTrackBar::Paint() {
  TCanvas* canvas = Canvas();
  DrawDesignFrame(this, canvas);
  const TRect client(0, 0, FWidth, FHeight);

  // With track states 0 and 1 the track is drawn inside the part's insets, at its height when one
  // is given; otherwise the whole client area is passed to the fallback.
  if (FTrackPart && FTrackPart->GetState(0) && FTrackPart->GetState(1)) {
    const TSkinItemPos& p = FTrackPart->Position;
    TRect r = client;
    r.Left += p.X;
    r.Top += p.Y;
    r.Right -= p.X2;
    if (p.Height > 0) r.Bottom = r.Top + p.Height;
    DrawSkinProgressStates(canvas, r, FTrackPart->GetState(0), FTrackPart->GetState(1), FPosition, FMin, FMax,
                           false);
  } else {
    DrawSkinProgress(canvas, client, FTrackPart, FPosition, FMin, FMax, false);
  }

  // Ticks go before the thumb and markers, which paint over them.
  if (FShowTicks && FTrackPart) PaintTicks();

  if (FSlideVisible && FThumbPart) {
    if (TSkinItemState* state = FThumbPart->GetStateFor(FEnabled, FThumbHot, FThumbPressed))
      state->Draw(canvas, ThumbRect());
  }

  if (FShowCuts && FCutStartPart && FCutEndPart) {
    const TRect startRect = CutStartRect();
    const TRect endRect = CutEndRect();
    if (TSkinItemState* state = FCutStartPart->GetStateFor(FEnabled, FCutStartHot, FCutStartPressed))
      state->Draw(canvas, startRect);
    if (TSkinItemState* state = FCutEndPart->GetStateFor(FEnabled, FCutEndHot, FCutEndPressed))
      state->Draw(canvas, endRect);
    // The line is drawn only for a cut narrower than the whole range, and never with clNone.
    if (FCutRangeColor != clNone && !(FCutStartPos == FMin && FCutEndPos == FMax)) {
      // The end marker's size serves at both ends of the line.
      const TSkinItemPos& e = FCutEndPart->Position;
      canvas->Pen()->SetColor(FCutRangeColor);
      canvas->MoveTo(startRect.Left + e.Width, FCutStartPart->Position.Y + e.Height / 2);
      canvas->LineTo(endRect.Left, e.Y + e.Height / 2);
    }
  }
}

void TFSVideoTrackBar::PaintTicks() {
  TCanvas* canvas = Canvas();
  const TSkinItemPos& p = FTrackPart->Position;
  int top, length;
  // The ticks go above the track when it is inset from the top, below it when inset from the
  // bottom, under a fixed-height track, or else inside the track state's height; e.g. Y 8 gives
  // top 0 and length 7.
  if (p.Y > 0) {
    top = 0;
    length = p.Y - 1;
  } else if (p.Y2 > 0) {
    top = FHeight - (p.Y2 - 1);
    length = p.Y2 - 1;
  } else if (p.Height > 0) {
    top = p.Height;
    length = FHeight - p.Height - 2;
  } else {
    TSkinItemState* state = FTrackPart->GetState(0);
    top = 2;
    length = (state ? state->GetHeight() : 0) - 2;
  }
  canvas->Pen()->SetColor(FTickColor);
  const int64_t span = int64_t{FWidth} - p.X - p.X2 - 1;
  // An empty range or no span draws no ticks.
  if (FMax <= FMin || span <= 0) return;

  if (FTickStyle == tkOwnerDraw) {
    ForEachTick(FMin, FMax, FTickStep, p.X, span, [&](const Tick& tick) {
      // OnDrawTick returns whether to draw the usual line; without a handler every tick gets one.
      const bool drawLine = OnDrawTick ? OnDrawTick(this, TPoint(tick.X, top), length, tick.Value) : true;
      if (drawLine) {
        canvas->MoveTo(tick.X, top);
        canvas->LineTo(tick.X, top + length);
      }
      return true;
    });
    return;
  }
  // Standard ticks are plain lines: once a pixel column is drawn, the ticks that land on it
  // again are skipped, so a long range costs one line per column at most.
  const int64_t range = int64_t{FMax} - FMin;
  // The first tick is the first multiple of the step at or above Min, e.g. Min 3 with step 5
  // starts at 5; x uses the same floor formula as FirstTickRightOf.
  for (int64_t i = FirstMultipleAtOrAbove(FMin, FTickStep); i <= FMax;) {
    const int64_t x = p.X + static_cast<int64_t>((static_cast<__int128>(i - FMin) * span) / range);
    canvas->MoveTo(static_cast<int>(x), top);
    canvas->LineTo(static_cast<int>(x), top + length);
    // The next value is at least one step on, or the first multiple on a later column; e.g. range
    // 0..1000000, span 100, step 1 jumps from 0 to 10000.
    i = std::max(i + FTickStep, FirstTickRightOf(x, FMin, FMax, FTickStep, p.X, span));
  }
}
