/*
 * A label control that draws its caption with DrawText on its own canvas. Paint fills the
 * background unless the label is transparent, shifts the text for Layout and calls DoDrawText,
 * which measures when given DT_CALCRECT and draws otherwise. AdjustBounds reuses that measuring
 * pass to resize the label when AutoSize is on, and so do the setters, text changes and font
 * changes that can alter the text's size. The focus control is held under a free notification that
 * Notification clears, and a matching accelerator key arriving as CM_DIALOGCHAR focuses it.
 */
#include "vcl/Label.h"

#include <algorithm>

#include "platform/gdi/Text.h"
#include "rtl/Strings.h"

namespace {

// Appended to wrapped text after it is cut; its width is kept free while measuring.
constexpr const char* kEllipsis = "...";

UINT AlignmentFlags(TAlignment alignment) {
  switch (alignment) {
    case taRightJustify: return DT_RIGHT;
    case taCenter: return DT_CENTER;
    default: return DT_LEFT;
  }
}

// epNone gives no flag, so DrawText clips the text without adding "...".
UINT EllipsisFlags(TEllipsisPosition position) {
  switch (position) {
    case epPathEllipsis: return DT_PATH_ELLIPSIS;
    case epEndEllipsis: return DT_END_ELLIPSIS;
    case epWordEllipsis: return DT_WORD_ELLIPSIS;
    default: return 0;
  }
}

// The text cut before its last blank or tab, or else by its last whole character (never
// inside a UTF-8 sequence).
AnsiString CutLastPiece(const AnsiString& text) {
  // "one two" gives "one"; "ab" gives "a"; for 'a' followed by the two bytes of a two-byte
  // character, end steps back over the continuation byte and the lead byte, giving "a".
  size_t delimiter = text.find_last_of(" \t");
  if (delimiter != AnsiString::npos) return text.substr(0, delimiter);
  size_t end = text.size();
  if (end == 0) return text;
  --end;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

// The byte length is passed explicitly, and the rect is copied back so a DT_CALCRECT measurement
// reaches the caller.
int DrawUtf8(HDC dc, const AnsiString& text, TRect& rect, UINT flags) {
  RECT r = rect;
  int height = DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r, flags);
  rect = r;
  return height;
}

}  // namespace

// Transparent has no default value; IsTransparentStored decides whether it is stored.
void TCustomLabel::DescribeClass(TClassBuilder<TCustomLabel>& c) {
  c.Property("Caption", &TCustomLabel::Caption, &TCustomLabel::SetCaption);
  c.Property("Alignment", &TCustomLabel::Alignment, &TCustomLabel::SetAlignment).Default(taLeftJustify);
  c.Property("AutoSize", &TCustomLabel::AutoSize, &TCustomLabel::SetAutoSize).Default(1);
  c.Property("Layout", &TCustomLabel::Layout, &TCustomLabel::SetLayout).Default(tlTop);
  c.Property("WordWrap", &TCustomLabel::WordWrap, &TCustomLabel::SetWordWrap).Default(0);
  c.Property("ShowAccelChar", &TCustomLabel::ShowAccelChar, &TCustomLabel::SetShowAccelChar).Default(1);
  c.Property("Transparent", &TCustomLabel::Transparent, &TCustomLabel::SetTransparent)
      .Stored(&TCustomLabel::IsTransparentStored);
  c.Property("EllipsisPosition", &TCustomLabel::EllipsisPosition, &TCustomLabel::SetEllipsisPosition).Default(epNone);
  c.Property("FocusControl", &TCustomLabel::FocusControl, &TCustomLabel::SetFocusControl);
}

// csOpaque starts the label non-transparent; SetTransparent switches this flag.
TCustomLabel::TCustomLabel(TComponent* owner) : TGraphicControl(owner) {
  FControlStyle.Include(csOpaque);
  FControlStyle.Include(csReplicatable);
  SetBounds(0, 0, 65, 17);
}

TCustomLabel::~TCustomLabel() { Destroying(); }

void TCustomLabel::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case CM_DIALOGCHAR: { TWMKey v(m); CMDialogChar(v); return; }
    default: inherited::Dispatch(m); return;
  }
}

AnsiString TCustomLabel::GetLabelText() { return Caption(); }

// With DT_CALCRECT the text is only measured and rect takes the result; otherwise the text is
// drawn inside rect.
void TCustomLabel::DoDrawText(TRect& rect, UINT flags) {
  AnsiString text = GetLabelText();
  const bool measuring = (flags & DT_CALCRECT) != 0;
  // An empty text (or a lone accelerator mark) still measures one line high.
  if (measuring && (text.empty() || (FShowAccelChar && text == "&"))) text += ' ';
  if (!FShowAccelChar) flags |= DT_NOPREFIX;
  // The right-to-left adjustment happens here, after DT_NOPREFIX, so every flag is already present
  // when it is applied.
  flags = DrawTextBiDiModeFlags(flags);
  FCanvas->SetFont(Font());
  FCanvas->RequiredState({csHandleValid, csFontValid, csBrushValid});
  HDC dc = FCanvas->Handle();
  // An auto-sized label takes its size from the measured text, so only a label of fixed size gets
  // an ellipsis.
  if (FEllipsisPosition != epNone && !FAutoSize) {
    AnsiString shown = text;
    flags &= ~DT_EXPANDTABS;
    flags |= EllipsisFlags(FEllipsisPosition);
    // Wrapped text loses words from its end until it fits the label's height with "..."
    // after it; DrawText alone would only cut the last line.
    if (FWordWrap && (FEllipsisPosition == epEndEllipsis || FEllipsisPosition == epWordEllipsis)) {
      const int ellipsisWidth = FCanvas->TextWidth(kEllipsis);
      const int clientHeight = ClientHeight();
      // The first pass measures the whole text; each later pass measures the shortened text with
      // "..." appended. The loop stops once the height fits the client height or the font's
      // Height, or once nothing is left.
      for (;;) {
        TRect probe = rect;
        probe.Right -= ellipsisWidth;
        DrawUtf8(dc, shown, probe, flags | DT_CALCRECT);
        const int height = probe.Bottom - probe.Top;
        if (height <= clientHeight || height <= FCanvas->Font()->Height()) break;
        text = CutLastPiece(text);
        shown = text + kEllipsis;
        if (text.empty()) break;
      }
    }
    // If cutting left nothing, text stays empty; otherwise it becomes the shortened text with
    // "...", or the whole text when no cut was made.
    if (!text.empty()) text = shown;
  }
  if (!Enabled()) {
    // Embossed: a highlight one pixel down and right, the shadow in place over it.
    rect.Left += 1;
    rect.Top += 1;
    rect.Right += 1;
    rect.Bottom += 1;
    // RequiredState is asked again after each color change so the DC draws with the new color.
    FCanvas->Font()->SetColor(clBtnHighlight);
    FCanvas->RequiredState({csHandleValid, csFontValid});
    DrawUtf8(dc, text, rect, flags);
    rect.Left -= 1;
    rect.Top -= 1;
    rect.Right -= 1;
    rect.Bottom -= 1;
    FCanvas->Font()->SetColor(clBtnShadow);
    FCanvas->RequiredState({csHandleValid, csFontValid});
    DrawUtf8(dc, text, rect, flags);
  } else {
    DrawUtf8(dc, text, rect, flags);
  }
}

void TCustomLabel::Paint() {
  const TRect client = ClientRect();
  if (!Transparent()) {
    FCanvas->Brush()->SetColor(Color());
    FCanvas->Brush()->SetStyle(bsSolid);
    FCanvas->FillRect(client);
  }
  FCanvas->Brush()->SetStyle(bsClear);
  SetBkMode(FCanvas->Handle(), TRANSPARENT);
  TRect rect = client;
  // Alignment only: DoDrawText turns it round for right-to-left labels.
  const UINT style = DT_EXPANDTABS | (FWordWrap ? DT_WORDBREAK | (FBreakWords ? DT_EDITCONTROL : 0) : 0) |
                     AlignmentFlags(FAlignment);
  // Example: Height 40 and a measured Bottom of 16 give an offset of 24 for tlBottom and 12 for
  // centered text.
  if (FLayout != tlTop) {
    TRect measured = rect;
    DoDrawText(measured, style | DT_CALCRECT);
    const int offset = FLayout == tlBottom ? Height() - measured.Bottom : (Height() - measured.Bottom) / 2;
    rect.Top += offset;
    rect.Bottom += offset;
  }
  DoDrawText(rect, style);
}

void TCustomLabel::AdjustBounds() {
  // During streaming this returns early; Loaded calls it once all properties are read.
  if (ComponentState().Contains(csReading) || ComponentState().Contains(csLoading) || !FAutoSize) return;
  TRect rect = ClientRect();
  const UINT flags = DT_EXPANDTABS | DT_CALCRECT | (FWordWrap ? DT_WORDBREAK | (FBreakWords ? DT_EDITCONTROL : 0) : 0);
  if (FCanvas->HandleAllocated()) {
    // The canvas already has a DC, so it can measure directly.
    DoDrawText(rect, flags);
  } else {
    // Measured on the screen's DC: the label may have no parent window yet.
    HDC dc = GetDC(nullptr);
    PaintOnCanvas(*FCanvas, dc, [&] { DoDrawText(rect, flags); });
    ReleaseDC(nullptr, dc);
  }
  // A right-aligned label keeps its right edge: with FLeft 10, FWidth 100 and a measured width of
  // 60, left becomes 50 and the right edge stays at 110. Right-to-left labels swap the alignment
  // first.
  int left = FLeft;
  TAlignment alignment = FAlignment;
  if (UseRightToLeftAlignment()) {
    if (alignment == taLeftJustify) alignment = taRightJustify;
    else if (alignment == taRightJustify) alignment = taLeftJustify;
  }
  if (alignment == taRightJustify) left += FWidth - rect.Right;
  // The measured Right and Bottom are used as the new width and height.
  SetBounds(left, FTop, rect.Right, rect.Bottom);
}

void TCustomLabel::Loaded() {
  inherited::Loaded();
  AdjustBounds();
}

void TCustomLabel::SetAlignment(TAlignment value) {
  if (value == FAlignment) return;
  FAlignment = value;
  Invalidate();
}

// Turning AutoSize off keeps the current size, because AdjustBounds returns early when the flag is
// off.
void TCustomLabel::SetAutoSize(bool value) {
  if (value == FAutoSize) return;
  FAutoSize = value;
  AdjustBounds();
}

void TCustomLabel::SetLayout(TTextLayout value) {
  if (value == FLayout) return;
  FLayout = value;
  Invalidate();
}

void TCustomLabel::SetWordWrap(bool value) {
  if (value == FWordWrap) return;
  FWordWrap = value;
  // AdjustBounds does nothing without AutoSize, so Invalidate is still needed to repaint with the
  // new wrapping.
  AdjustBounds();
  Invalidate();
}

// DT_EDITCONTROL is added only when WordWrap is on, so this setting has no effect without
// wrapping.
void TCustomLabel::SetBreakWords(bool value) {
  if (value == FBreakWords) return;
  FBreakWords = value;
  AdjustBounds();
  Invalidate();
}

void TCustomLabel::SetShowAccelChar(bool value) {
  if (value == FShowAccelChar) return;
  FShowAccelChar = value;
  AdjustBounds();  // "&&" measures one character or two
  Invalidate();
}

void TCustomLabel::SetTransparent(bool value) {
  // FTransparentSet is set on every call, even when the value doesn't change.
  FTransparentSet = true;
  if (value == Transparent()) return;
  if (value) FControlStyle.Exclude(csOpaque);
  else FControlStyle.Include(csOpaque);
  // Whatever lay under an opaque label must show again.
  InvalidateControl(FVisible, false);
}

void TCustomLabel::SetEllipsisPosition(TEllipsisPosition value) {
  if (value == FEllipsisPosition) return;
  FEllipsisPosition = value;
  AdjustBounds();
  Invalidate();
}

// The old control stops notifying this label and the new one starts, so Notification can clear the
// pointer if the control is destroyed first.
void TCustomLabel::SetFocusControl(TWinControl* value) {
  if (value == FFocusControl) return;
  if (FFocusControl) FFocusControl->RemoveFreeNotification(this);
  FFocusControl = value;
  if (value) value->FreeNotification(this);
}

void TCustomLabel::Notification(TComponent* component, TOperation operation) {
  inherited::Notification(component, operation);
  // Only the focus control's removal matters here; other components are handled by the inherited
  // call.
  if (operation == opRemove && component == FFocusControl) FFocusControl = nullptr;
}

// The accelerator of an enabled label focuses its FocusControl, when that one can take it.
void TCustomLabel::CMDialogChar(TWMKey& m) {
  // The key is claimed only if every condition holds; otherwise the message result is left
  // unchanged.
  if (FFocusControl && Enabled() && FShowAccelChar && IsAccel(m.CharCode, Caption()) && FFocusControl->CanFocus()) {
    FFocusControl->SetFocus();
    // A result of 1 marks the character as handled.
    m.SetResult(1);
  }
}

void TCustomLabel::CMTextChanged(TMessage& m) {
  inherited::CMTextChanged(m);
  // A new caption can change the measured size.
  AdjustBounds();
}

void TCustomLabel::CMFontChanged(TMessage& m) {
  inherited::CMFontChanged(m);
  // A new font changes the text's measured size, so the bounds are recomputed.
  AdjustBounds();
}
