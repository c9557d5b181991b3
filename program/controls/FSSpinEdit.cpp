/*
 * Keeps an integer in the edit's text, bounded below by MinValue and above by MaxValue unless
 * MaxValue is 0, and steps it by Increment from arrow buttons drawn in the non-client area or from
 * the Up and Down keys. Every read parses the text through TextValue and Bounded, and every write
 * passes CanChange, where OnChanging and OnChangingEx may refuse, before SetText. Dispatch routes
 * non-client mouse messages to handlers that set the hot and pressed flags. A press steps once and
 * arms timer kRepeatTimer, which steps again on each tick. Dispatch also counts the user-edit
 * messages being handled, so Change can mark the text as typed and a WM_SETTEXT raised from that
 * OnChange is dropped until FinishTyping or leaving the edit bounds the text.
 */
#include "program/controls/FSSpinEdit.h"

#include <algorithm>
#include <limits>

#include "platform/gdi/DcGuards.h"
#include "platform/user/DrawControls.h"
#include "rtl/Numbers.h"
#include "rtl/Strings.h"

using namespace platform;

namespace {

// Narrows a 64-bit result to int by clamping, e.g. 3000000000 becomes 2147483647 and -5000000000
// becomes the int minimum.
int Saturate(int64_t value) {
  return static_cast<int>(std::clamp<int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Half-open test: a point on the right or bottom edge is outside, as with a Win32 RECT.
bool Contains(const TRect& r, POINT p) { return p.x >= r.Left && p.x < r.Right && p.y >= r.Top && p.y < r.Bottom; }

}  // namespace

// Value is marked not stored, so a form never sets it apart from the text; it is derived from the
// text on every read.
void TFSSpinEdit::DescribeClass(TClassBuilder<TFSSpinEdit>& c) {
  DescribeSkinnedEdit(c);
  c.Property("NumberOnly", &TFSSpinEdit::NumberOnly, &TFSSpinEdit::SetNumberOnly).Default(0);
  c.Property("Increment", &TFSSpinEdit::Increment, &TFSSpinEdit::SetIncrement).Default(1);
  c.Property("MinValue", &TFSSpinEdit::MinValue, &TFSSpinEdit::SetMinValue).Default(0);
  c.Property("MaxValue", &TFSSpinEdit::MaxValue, &TFSSpinEdit::SetMaxValue).Default(100);
  c.Property("Value", &TFSSpinEdit::Value, &TFSSpinEdit::SetValue).Stored(false);
  c.Property("OnClick", static_cast<TUDClickEvent TFSSpinEdit::*>(&TFSSpinEdit::OnClick));
  c.Property("OnChanging", static_cast<TUDChangingEvent TFSSpinEdit::*>(&TFSSpinEdit::OnChanging));
  c.Property("OnChangingEx", static_cast<TUDChangingEventEx TFSSpinEdit::*>(&TFSSpinEdit::OnChangingEx));
}

// The starting text "0" matches the default MinValue of 0, so text and Value agree from
// construction; csCaptureMouse lets the control keep the mouse while a button is held.
TFSCustomSpinEdit::TFSCustomSpinEdit(TComponent* owner) : TFSCustomEdit(owner, "SpinEdit") {
  SetText("0");
  FControlStyle.Include(csCaptureMouse);
}

// ---- values -------------------------------------------------------------------------------------

int TFSCustomSpinEdit::TextValue() {
  // Trimmed so that surrounding spaces do not make the text read as no number.
  const AnsiString text = Trim(Text());
  Int64 value = 0;
  // Any number that fits 64 bits is saturated to int here, e.g. "-9999999999" gives the int
  // minimum.
  if (TryStrToInt64(text, value)) return Saturate(value);
  // Digits too many for any integer are a number past every bound, not a text that is no
  // number: it reads as the largest (or, with a minus, the smallest) there is.
  const bool negative = !text.empty() && text[0] == '-';
  // Digits start after a leading minus; a lone "-" fails the size test and reads as FMinValue.
  const size_t first = negative ? 1 : 0;
  if (text.size() > first && text.find_first_not_of("0123456789", first) == AnsiString::npos)
    return negative ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
  // Empty or non-numeric text, or a minus in another place, reads as the minimum, e.g. "abc" with
  // MinValue 5 gives 5.
  return FMinValue;
}

// Works in 64 bits: the value is raised to FMinValue first, then capped at a nonzero FMaxValue.
// With Min 10 and Max 0, 5 gives 10 and 10^12 saturates to the int maximum.
int TFSCustomSpinEdit::Bounded(int64_t value) const {
  value = std::max<int64_t>(value, FMinValue);
  if (FMaxValue != 0) value = std::min<int64_t>(value, FMaxValue);
  return Saturate(value);
}

int TFSCustomSpinEdit::Value() { return Bounded(TextValue()); }

// Handlers start from allow = true and either may clear it; OnChangingEx sees what OnChanging
// left. Direction is updNone for a zero step or a step leaving the bounds, e.g. Min 0, newValue
// -1, step -1.
bool TFSCustomSpinEdit::CanChange(int newValue, int64_t step) {
  bool allow = true;
  TUpDownDirection direction = updNone;
  const bool belowMin = newValue < FMinValue && step < 0;
  const bool aboveMax = FMaxValue != 0 && newValue > FMaxValue && step > 0;
  if (!belowMin && !aboveMax) direction = step < 0 ? updDown : step > 0 ? updUp : updNone;
  if (OnChanging) OnChanging(this, allow);
  if (OnChangingEx) OnChangingEx(this, allow, newValue, direction);
  return allow;
}

void TFSCustomSpinEdit::SetValue(int value) {
  const int bounded = Bounded(value);
  // The step is the distance from the current text value, so setting the number already shown
  // reaches the handlers with updNone.
  if (!CanChange(bounded, static_cast<int64_t>(bounded) - TextValue())) return;
  SetText(IntToStr(bounded));
}

void TFSCustomSpinEdit::SetMinValue(int value) {
  // While a form is read the bounds are only recorded, so whichever of the two is read first is
  // never refused against the other's default.
  if (ComponentState().Contains(csLoading)) {
    FLoadedMin = value;
    FLoadedBounds = true;
    return;
  }
  // A minimum above a nonzero maximum is ignored, e.g. SetMinValue(150) with Max 100; with Max 0
  // any minimum is taken.
  if (value == FMinValue || (FMaxValue != 0 && value > FMaxValue)) return;
  FMinValue = value;
  // Raising the minimum past the shown number moves the text up through SetValue, so the change
  // handlers run.
  if (TextValue() < value) SetValue(value);
}

void TFSCustomSpinEdit::SetMaxValue(int value) {
  if (ComponentState().Contains(csLoading)) {
    FLoadedMax = value;
    FLoadedBounds = true;
    return;
  }
  // A nonzero maximum below the minimum is ignored; 0 is always accepted and removes the cap.
  if (value == FMaxValue || (value != 0 && value < FMinValue)) return;
  FMaxValue = value;
  // A maximum of 0 never lowers the text.
  if (value != 0 && TextValue() > value) SetValue(value);
}

// The bounds of a form are taken as a pair, so neither is judged against the other's
// default while the form is read.
void TFSCustomSpinEdit::Loaded() {
  inherited::Loaded();
  if (!FLoadedBounds) return;
  FLoadedBounds = false;
  // A reversed pair is swapped, e.g. Min 50, Max 10 becomes 10..50; with a maximum of 0 there is
  // no cap to compare against.
  if (FLoadedMax != 0 && FLoadedMin > FLoadedMax) std::swap(FLoadedMin, FLoadedMax);
  FMinValue = FLoadedMin;
  FMaxValue = FLoadedMax;
  const int bounded = Bounded(TextValue());
  // The text is written directly, without CanChange, so no changing handler runs while loading,
  // and only when it differs, to avoid a needless Change.
  if (IntToStr(bounded) != Text()) SetText(IntToStr(bounded));
}

void TFSCustomSpinEdit::FinishTyping() {
  // FTyped is cleared before anything else, so a call re-entered from the change handlers returns
  // at once.
  if (!FTyped) return;
  FTyped = false;
  const int value = Value();
  // A text that bounds to something else, e.g. "007" or "500" with Max 100, is rewritten through
  // SetValue; otherwise Change is called once more so OnChange sees the finished number.
  if (IntToStr(value) != Text()) SetValue(value);
  else Change();
}

void TFSCustomSpinEdit::Change() {
  // Outside a user-edit message the text was set by the program and the change is passed on
  // unmarked.
  if (FUserEditDepth == 0) {
    inherited::Change();
    return;
  }
  // The depth lets Dispatch drop any WM_SETTEXT made while this OnChange runs; the guard restores
  // it even if a handler throws.
  FTyped = true;
  ++FTypedChangeDepth;
  struct Leave {
    int& depth;
    ~Leave() { --depth; }
  } leave{FTypedChangeDepth};
  inherited::Change();
}

void TFSCustomSpinEdit::Step(bool up) {
  // A step starts from the bounded value: what was typed is finished by it.
  FTyped = false;
  // Negated in 64 bits, so an Increment of the int minimum does not overflow.
  const int64_t step = up ? static_cast<int64_t>(FIncrement) : -static_cast<int64_t>(FIncrement);
  const int newValue = Saturate(static_cast<int64_t>(Value()) + step);
  // The handlers get the unbounded target, so the direction can show that the step leaves the
  // bounds.
  if (!CanChange(newValue, step)) return;
  // E.g. Max 100, value 98, Increment 5: 103 is offered to the handlers, then 100 is shown.
  const int bounded = Bounded(newValue);
  if (IntToStr(bounded) != Text()) SetText(IntToStr(bounded));
  // OnClick runs for every allowed step, also one stopped at a bound; up reports btPrev and down
  // btNext.
  if (OnClick) OnClick(this, up ? btPrev : btNext);
}

// ---- geometry and painting ----------------------------------------------------------------------

TRect TFSCustomSpinEdit::ButtonsRect(bool screen) {
  TRect r(0, 0, Width(), Height());
  // Screen coordinates come from the window rectangle, for hit tests against the screen point in
  // non-client mouse messages.
  if (screen && HandleAllocated()) {
    RECT window{};
    GetWindowRect(FHandle, &window);
    r = window;
  }
  // The buttons sit inside the frame at the right, kButtonWidth + 1 pixels wide, e.g. Width 120
  // and frame width 2 give Left 98 and Right 118.
  r.Top += FFrameHeight;
  r.Bottom -= FFrameHeight;
  r.Right -= FFrameWidth;
  r.Left = r.Right - kButtonWidth - 1;
  return r;
}

TRect TFSCustomSpinEdit::UpHalf(const TRect& buttons) {
  return TRect(buttons.Left, buttons.Top, buttons.Right, buttons.Top + buttons.Height() / 2);
}

TRect TFSCustomSpinEdit::DownHalf(const TRect& buttons) {
  // Each half takes floor(height / 2), so with an odd height, e.g. 21, the middle row belongs to
  // neither half.
  return TRect(buttons.Left, buttons.Bottom - buttons.Height() / 2, buttons.Right, buttons.Bottom);
}

// The rectangle argument is not used; both halves are drawn whenever the buttons' area is visible.
void TFSCustomSpinEdit::PaintButtons(const TRect&) {
  HDC dc = FCanvas->Handle();
  const TRect buttons = ButtonsRect(false);
  if (!dc || !RectVisible(dc, buttons.AsRect())) return;
  SavedDcState saved(dc);
  struct Half {
    TRect rect;
    int button, arrow;
    bool hot, pressed;
    UINT classic;
  } halves[] = {
      {UpHalf(buttons), 1, 2, FUpHot, FUpPressed, DFCS_SCROLLUP},
      {DownHalf(buttons), 3, 4, FDownHot, FDownPressed, DFCS_SCROLLDOWN},
  };
  // With a skin, the button face and the centred arrow come from the parts for the enabled, hot
  // and pressed state; a part with no such state is not drawn. E.g. a half 19 wide with a 7-wide
  // arrow puts the arrow 6 pixels in.
  for (const Half& half : halves) {
    if (FSkinItem) {
      if (TSkinItemState* face = FSkinItem->GetPartState(half.button, Enabled(), half.hot, half.pressed))
        face->Draw(FCanvas.get(), half.rect);
      if (TSkinItemState* arrow = FSkinItem->GetPartState(half.arrow, Enabled(), half.hot, half.pressed)) {
        const int x = half.rect.Left + (half.rect.Width() - arrow->GetWidth()) / 2;
        const int y = half.rect.Top + (half.rect.Height() - arrow->GetHeight()) / 2;
        arrow->DrawAt(FCanvas.get(), x, y);
      }
      continue;
    }
    // Without a skin, the system scroll arrows are drawn with pushed, inactive and hot flags from
    // the same state.
    UINT state = half.classic;
    if (half.pressed) state |= DFCS_PUSHED;
    if (!Enabled()) state |= DFCS_INACTIVE;
    if (half.hot) state |= DFCS_HOT;
    RECT r = half.rect;
    DrawFrameControl(dc, &r, DFC_SCROLL, state);
  }
}

void TFSCustomSpinEdit::RedrawButtons() {
  if (!HandleAllocated()) return;
  TRect r = ButtonsRect(false);
  // ButtonsRect(false) is in window coordinates; the offset makes it relative to the client origin
  // as RedrawWindow takes it, and RDW_FRAME lets the invalidation reach the non-client buttons.
  OffsetRect(r.AsRect(), -FFrameWidth, -FFrameHeight);
  RedrawWindow(FHandle, r.AsRect(), nullptr, RDW_INVALIDATE | RDW_NOERASE | RDW_FRAME);
}

// ---- flags --------------------------------------------------------------------------------------

void TFSCustomSpinEdit::SetUpHot(bool value) {
  if (value == FUpHot) return;
  FUpHot = value;
  RedrawButtons();
}

void TFSCustomSpinEdit::SetDownHot(bool value) {
  if (value == FDownHot) return;
  FDownHot = value;
  RedrawButtons();
}

void TFSCustomSpinEdit::StartRepeat() {
  // The first repeat waits the caret blink time; WMTimer shortens every later interval.
  if (HandleAllocated()) SetTimer(FHandle, kRepeatTimer, GetCaretBlinkTime(), nullptr);
}

void TFSCustomSpinEdit::StopRepeatWhenReleased() {
  // The timer runs on while either button is still held, e.g. the Down key held after the mouse
  // releases the up button.
  if (!FUpPressed && !FDownPressed && HandleAllocated()) KillTimer(FHandle, kRepeatTimer);
}

// A press steps at once and starts the repeat.
void TFSCustomSpinEdit::SetUpPressed(bool value) {
  // Unchanged state is ignored, so the key's own auto-repeat WM_KEYDOWN does not step again; held
  // steps come from the timer only.
  if (value == FUpPressed) return;
  FUpPressed = value;
  RedrawButtons();
  if (value) {
    Step(true);
    StartRepeat();
  } else {
    StopRepeatWhenReleased();
  }
}

void TFSCustomSpinEdit::SetDownPressed(bool value) {
  if (value == FDownPressed) return;
  FDownPressed = value;
  RedrawButtons();
  if (value) {
    Step(false);
    StartRepeat();
  } else {
    StopRepeatWhenReleased();
  }
}

// ---- keys ---------------------------------------------------------------------------------------

void TFSCustomSpinEdit::KeyDown(WORD& key, TShiftState shift) {
  inherited::KeyDown(key, shift);
  // Enter finishes the typed text; the key itself goes on as usual.
  if (key == VK_RETURN) FinishTyping();
  if (key != VK_UP && key != VK_DOWN) return;
  // FKeyboard selects the faster repeat in WMTimer.
  FKeyboard = true;
  if (key == VK_UP) {
    SetUpHot(true);
    SetUpPressed(true);
  } else {
    SetDownHot(true);
    SetDownPressed(true);
  }
  // Zeroing the key keeps the edit from moving the caret for the arrow.
  key = 0;
}

void TFSCustomSpinEdit::KeyUp(WORD& key, TShiftState shift) {
  inherited::KeyUp(key, shift);
  if (key != VK_UP && key != VK_DOWN) return;
  // Releasing the key clears both hot and pressed, which stops the repeat unless the other button
  // is held.
  FKeyboard = false;
  if (key == VK_UP) {
    SetUpHot(false);
    SetUpPressed(false);
  } else {
    SetDownHot(false);
    SetDownPressed(false);
  }
  key = 0;
}

void TFSCustomSpinEdit::KeyPress(char16_t& key) {
  inherited::KeyPress(key);
  const bool digit = key >= u'0' && key <= u'9';
  // A minus is allowed only when MinValue permits negative numbers.
  const bool minus = key == u'-' && FMinValue < 0;
  // The edit's own commands pass: Ctrl+A (select all, so that what is typed next replaces the
  // number), Ctrl+C, Ctrl+X and Ctrl+Z. A paste (Ctrl+V) could bring what is not a number.
  const bool command = key == 0x01 || key == 0x03 || key == 0x18 || key == 0x1A;
  // Backspace passes; every other character that is not a digit, a permitted minus or a listed
  // command is dropped.
  if (key != u'\b' && !digit && !minus && !command) key = 0;
}

// ---- messages -----------------------------------------------------------------------------------

bool TFSCustomSpinEdit::IsUserEdit(const TMessage& m) {
  switch (m.Msg) {
    case WM_CHAR:
    case WM_CUT:
    case WM_PASTE:
    case WM_CLEAR:
    case WM_UNDO:
      return true;
    case WM_KEYDOWN:
      // Deleting, and the clipboard keys; not the arrows, which step.
      return m.WParam == VK_DELETE || m.WParam == VK_BACK || m.WParam == VK_INSERT;
    default:
      return false;
  }
}

void TFSCustomSpinEdit::Dispatch(TMessage& m) {
  if (m.Msg == WM_SETTEXT && FTypedChangeDepth > 0) {
    // Set from the change the user's typing made: the user's text stays.
    m.Result = TRUE;
    return;
  }
  // The depth stays raised for the whole inherited handling, so any Change it causes is marked as
  // typed.
  if (IsUserEdit(m)) {
    ++FUserEditDepth;
    struct Leave {
      int& depth;
      ~Leave() { --depth; }
    } leave{FUserEditDepth};
    inherited::Dispatch(m);
    return;
  }
  // User-edit messages never reach these handlers.
  switch (m.Msg) {
    case WM_NCHITTEST: WMNCHitTest(m); return;
    case WM_NCMOUSEMOVE: WMNCMouseMove(m); return;
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK: WMNCLButtonDown(m); return;
    case WM_NCLBUTTONUP: WMNCLButtonUp(m); return;
    case WM_NCMOUSELEAVE: WMNCMouseLeave(m); return;
    case WM_TIMER: WMTimer(m); return;
    default: inherited::Dispatch(m); return;
  }
}

void TFSCustomSpinEdit::WMNCCalcSize(TMessage& m) {
  inherited::WMNCCalcSize(m);
  // A zero LParam has no rectangle to narrow.
  if (!m.LParam) return;
  // With WParam set the first rectangle of NCCALCSIZE_PARAMS is the client area; otherwise LParam
  // is the RECT itself.
  RECT* r = m.WParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(m.LParam)->rgrc[0] : reinterpret_cast<RECT*>(m.LParam);
  // The client area loses the buttons' width but never gets a negative width.
  r->right = std::max(r->left, r->right - kButtonWidth);
}

void TFSCustomSpinEdit::WMNCHitTest(TMessage& m) {
  const POINT at{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)};
  // Over the buttons the hit test reports HTOBJECT, so the mouse arrives as non-client messages;
  // at design time the normal hit test is kept.
  if (!ComponentState().Contains(csDesigning) && Contains(ButtonsRect(true), at)) {
    m.Result = HTOBJECT;
    return;
  }
  inherited::Dispatch(m);
}

void TFSCustomSpinEdit::WMNCMouseMove(TMessage& m) {
  inherited::Dispatch(m);
  const POINT at{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)};
  const TRect buttons = ButtonsRect(true);
  SetUpHot(Contains(UpHalf(buttons), at));
  SetDownHot(Contains(DownHalf(buttons), at));
  // Leave tracking is requested with TME_NONCLIENT, so WM_NCMOUSELEAVE arrives to clear the hot
  // flags.
  if (FUpHot || FDownHot) {
    TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE | TME_NONCLIENT, FHandle, 0};
    TrackMouseEvent(&track);
  }
}

void TFSCustomSpinEdit::WMNCLButtonDown(TMessage& m) {
  inherited::Dispatch(m);
  // A mouse press uses the slower mouse repeat. A double click arrives here too and counts as
  // another press.
  FKeyboard = false;
  if (FUpHot) {
    SetUpPressed(true);
    // Capture keeps the button-up message coming to the edit even when released outside it.
    SetCapture(FHandle);
  } else if (FDownHot) {
    SetDownPressed(true);
    SetCapture(FHandle);
  }
}

void TFSCustomSpinEdit::WMNCLButtonUp(TMessage& m) {
  inherited::Dispatch(m);
  if (GetCapture() == FHandle) ReleaseCapture();
  // Both halves are released whichever was pressed, which stops the repeat.
  SetUpPressed(false);
  SetDownPressed(false);
}

void TFSCustomSpinEdit::WMNCMouseLeave(TMessage& m) {
  inherited::Dispatch(m);
  SetUpHot(false);
  SetDownHot(false);
}

void TFSCustomSpinEdit::WMMouseLeave(TMessage& m) {
  inherited::WMMouseLeave(m);
  SetUpHot(false);
  SetDownHot(false);
}

void TFSCustomSpinEdit::WMLButtonUp(TWMMouse& m) {
  inherited::WMLButtonUp(m);
  if (GetCapture() == FHandle) ReleaseCapture();
  SetUpPressed(false);
  SetDownPressed(false);
}

void TFSCustomSpinEdit::WMTimer(TMessage& m) {
  // Timers with other ids are passed on unchanged.
  if (m.WParam != kRepeatTimer) {
    inherited::Dispatch(m);
    return;
  }
  // Re-arming replaces the first blink-time delay with the repeat interval for every tick after
  // it.
  SetTimer(FHandle, kRepeatTimer, FKeyboard ? kKeyboardRepeatMs : kMouseRepeatMs, nullptr);
  if (FUpPressed) Step(true);
  else if (FDownPressed) Step(false);
}

// Leaving puts the text in line with Value; a text that is not a number becomes MinValue.
void TFSCustomSpinEdit::CMExit(TMessage& m) {
  inherited::CMExit(m);
  if (FTyped) {
    FinishTyping();
    return;
  }
  const int value = Value();
  // Without typing the text is still normalised on leaving, e.g. a program-set "abc" becomes
  // MinValue.
  if (IntToStr(value) != Text()) SetValue(value);
}
