/*
 * Draws a single-line edit from a skin item. UpdateSkin picks the frame part (part 2 when part 0
 * is a "Button" part), applies it, and recreates the window when a skin appears or goes away. The
 * non-client frame is drawn in WMNCPaint through PaintFrame(true, false) into a memory bitmap, the
 * client through PaintWindow and PaintFrame(false, true), and transparent or skinned text
 * backgrounds through CNCtlColor. WM_PRINT draws the frame and also the text, through PrintText.
 * FCanvas is shared by these paths, so CanvasBinding rebinds it and then puts back the DC it had
 * before. FMouseInClient and FPressed choose the frame state.
 */
#include "program/controls/FSEdit.h"

#include <algorithm>

#include "platform/comctl/Edit.h"
#include "platform/gdi/Text.h"
#include "platform/user/DrawControls.h"
#include "platform/gdi/DcGuards.h"
#include "program/skin/DrawUtils.h"
#include "rtl/Strings.h"

using namespace platform;

namespace {

// An item's part at a list position named `name` (case ignored).
bool PartNamed(const TSkinItemPart* part, const char* name) { return part && SameText(part->Name, name); }

// Binds a canvas to a DC for a scope and gives it back the DC it had: painting nests (the
// edit's own painting asks for its colours, which paint the skin through the same canvas).
class CanvasBinding {
 public:
  CanvasBinding(TCanvas* canvas, HDC dc) : m_canvas(canvas), m_previous(canvas->HandleAllocated() ? canvas->Handle() : nullptr) {
    m_canvas->SetHandle(dc);
  }
  // When the canvas had no DC before, it is left unbound again.
  ~CanvasBinding() { m_canvas->SetHandle(m_previous); }
  CanvasBinding(const CanvasBinding&) = delete;
  CanvasBinding& operator=(const CanvasBinding&) = delete;

 private:
  TCanvas* m_canvas;
  HDC m_previous;
};

}  // namespace

void TFSEdit::DescribeClass(TClassBuilder<TFSEdit>& c) {
  DescribeSkinnedEdit(c);
  // NumberOnly defaults to 0; Text is given neither a default nor a Stored rule.
  c.Property("NumberOnly", &TFSEdit::NumberOnly, &TFSEdit::SetNumberOnly).Default(0);
  c.Property("Text", &TFSEdit::Text, &TFSEdit::SetText);
}

TFSCustomEdit::TFSCustomEdit(TComponent* owner, const char* defaultSkinName)
    : TCustomEdit(owner), FSkinName(defaultSkinName), FDefaultSkinName(defaultSkinName),
      FCanvas(std::make_unique<TControlCanvas>()) {
  // UpdateSkin runs before any window exists, so only the part's settings are applied here.
  FCanvas->SetControl(this);
  UpdateSkin();
}

TFSCustomEdit::~TFSCustomEdit() {
  // Destroying is marked before the canvas is dropped.
  Destroying();
  FCanvas.reset();
}

// ---- skin ---------------------------------------------------------------------------------------

void TFSCustomEdit::SetSkinName(const AnsiString& value) {
  AnsiString name;
  int id = 0;
  // The parsed id is dropped; an unchanged name returns with no redraw.
  TFSSkinEngine::ParseSkinName(value, name, id);
  if (name == FSkinName) return;
  FSkinName = name;
  FSkinItem = nullptr;
  UpdateSkin();
  Invalidate();
}

void TFSCustomEdit::UpdateSkin() {
  TSkinItem* old = FSkinItem;
  FSkinItem = SkinEngine ? SkinEngine->GetSkinItem(FSkinName) : nullptr;
  FButtonLayout = false;
  TSkinItemPart* taken = FSkinItem ? FSkinItem->GetPart(0) : nullptr;
  // Example: parts Button (3 or more states), any part, then Frame give taken = part 2 and
  // FButtonLayout true; if part 2 has 3 or more states and another name, it is still taken but the
  // layout stays false.
  if (FSkinItem && FSkinItem->GetPartCount() >= 3 && taken && taken->GetStateCount() > 2 && PartNamed(taken, "Button")) {
    taken = FSkinItem->GetPart(2);
    FButtonLayout = taken && (taken->GetStateCount() < 3 || PartNamed(taken, "Frame"));
  }
  if (taken) {
    taken->ApplyToControl(this);
    SetTransparent(taken->IsTransparent());
  }
  if (!HandleAllocated()) return;
  // With the skin present both before and after, the frame is only redrawn; a skin appearing or
  // vanishing recreates the window.
  if ((old != nullptr) == (FSkinItem != nullptr)) Redraw(RDW_INVALIDATE | RDW_FRAME);
  else RecreateWnd();
}

void TFSCustomEdit::CMSkinChanged(TMessage& m) {
  inherited::Dispatch(m);
  UpdateSkin();
}

// ---- properties ---------------------------------------------------------------------------------

void TFSCustomEdit::SetAlignment(TAlignment value) {
  if (value == FAlignment) return;
  FAlignment = value;
  // Alignment enters the window style in CreateParams, so it needs a new window.
  RecreateWnd();
}

void TFSCustomEdit::SetNumberOnly(bool value) {
  if (value == FNumberOnly) return;
  FNumberOnly = value;
  RecreateWnd();
}

void TFSCustomEdit::SetBorderColor(TColor value) {
  if (value == FBorderColor) return;
  FBorderColor = value;
  Redraw(RDW_INVALIDATE | RDW_FRAME);
}

void TFSCustomEdit::SetAutoSize(bool value) {
  if (value == FAutoSize) return;
  FAutoSize = value;
  // Turning auto-size on fits the height at once; turning it off keeps the current height.
  if (value) AdjustHeight();
}

void TFSCustomEdit::SetPressed(bool value) {
  if (value == FPressed) return;
  FPressed = value;
  // Only skin frame states depend on FPressed, so an unskinned edit is not redrawn.
  if (FSkinItem) Redraw(RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
}

void TFSCustomEdit::Redraw(UINT flags) {
  if (HandleAllocated()) RedrawWindow(FHandle, nullptr, nullptr, flags);
}

void TFSCustomEdit::AdjustHeight() {
  HDC dc = GetDC(nullptr);
  TEXTMETRICW metrics{};
  {
    // The font is selected only inside the scope, so it is deselected before the screen DC is
    // released.
    SelectedObject font(dc, FFont->Handle());
    GetTextMetricsW(dc, &metrics);
  }
  ReleaseDC(nullptr, dc);
  // Example: a font with tmHeight 16 gives a height of 24.
  SetHeight(metrics.tmHeight + 8);
}

// ---- window -------------------------------------------------------------------------------------

void TFSCustomEdit::Loaded() {
  inherited::Loaded();
  // Auto-size is not applied at design time.
  if (FAutoSize && !ComponentState().Contains(csDesigning)) AdjustHeight();
}

void TFSCustomEdit::CreateParams(TCreateParams& params) {
  inherited::CreateParams(params);
  switch (FAlignment) {
    case taRightJustify: params.Style |= ES_RIGHT; break;
    case taCenter: params.Style |= ES_CENTER; break;
    default: params.Style |= ES_LEFT; break;
  }
  // ES_NUMBER makes the edit accept only digits.
  if (FNumberOnly) params.Style |= ES_NUMBER;
  params.WindowClass.style |= CS_PARENTDC;
}

void TFSCustomEdit::CreateWnd() {
  inherited::CreateWnd();
  // Asks the new window to set its keyboard-cue state.
  Perform(WM_CHANGEUISTATE, MAKEWPARAM(UIS_INITIALIZE, 0), 0);
}

void TFSCustomEdit::Resize() {
  inherited::Resize();
  // The frame's pieces depend on the size, so the frame is redrawn.
  Redraw(RDW_INVALIDATE | RDW_FRAME);
}

void TFSCustomEdit::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  inherited::MouseDown(button, shift, x, y);
  if (button != mbLeft) return;
  SetPressed(true);
  // A left press shows the pressed frame and takes the focus when it can; WMLButtonUp clears the
  // pressed state.
  if (!Focused() && CanFocus()) SetFocus();
}

// ---- painting -----------------------------------------------------------------------------------

void TFSCustomEdit::PaintWindow(HDC dc) {
  CanvasBinding bound(FCanvas.get(), dc);
  // Only the client part is drawn here; the frame belongs to WM_NCPAINT.
  RedrawBorder();
}

void TFSCustomEdit::RedrawBorder() { PaintFrame(false, true); }

void TFSCustomEdit::PaintFallbackFrame(const TRect& rect) {
  HDC dc = FCanvas->Handle();
  FBrush->SetColor(FColor);
  RECT r = rect;
  FillRect(dc, &r, FBrush->Handle());
  if (BorderStyle() != bsSingle) return;
  // BF_ADJUST shrinks r by each edge drawn; Ctl3D gives a sunken edge, otherwise a flat mono one.
  if (Ctl3D()) DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  else DrawEdge(dc, &r, BDR_RAISEDOUTER | BDR_SUNKENOUTER, BF_RECT | BF_ADJUST | BF_MONO);
}

void TFSCustomEdit::PaintBorder(const TRect& rect) {
  if (!Ctl3D()) {
    DrawFrameColors(FCanvas->Handle(), rect, FColor, FBorderColor, false);
    return;
  }
  // A skin state is chosen by enabled, hover and pressed; with none, the fallback frame is drawn.
  TSkinItemState* state = FSkinItem ? FSkinItem->GetPartState(FramePart(), Enabled(), FMouseInClient, FPressed) : nullptr;
  if (state) state->Draw(FCanvas.get(), rect);
  else PaintFallbackFrame(rect);
}

void TFSCustomEdit::PaintFrame(bool drawFrame, bool drawClient) {
  HDC dc = FCanvas->Handle();
  if (!dc) return;
  const TRect whole(0, 0, Width(), Height());
  // The parent's image goes under the frame first when the edit is transparent.
  if (drawFrame && Transparent()) DrawParentImage(this, dc);
  const bool designing = ComponentState().Contains(csDesigning);
  if (BorderStyle() == bsSingle) {
    if (drawFrame) {
      PaintBorder(whole);
      PaintButtons(whole);
    } else if (designing) {
      SavedDcState saved(dc);
      SelectClipRgn(dc, nullptr);
      // At design time the client DC starts inside the frame; moving the origin by the frame size
      // lets the frame, drawn in window coordinates, line up with the window.
      if (Ctl3D()) OffsetWindowOrgEx(dc, FFrameWidth, FFrameHeight, nullptr);
      PaintBorder(whole);
      PaintButtons(whole);
    }
    if (drawClient) {
      SavedDcState saved(dc);
      // Example with a frame of 2: the origin moves by -2, so client (0,0) draws at DC (2,2),
      // inside the frame just drawn.
      if (drawFrame) OffsetWindowOrgEx(dc, -FFrameWidth, -FFrameHeight, nullptr);
      inherited::PaintWindow(dc);
      if (FSelfDrawn && IsFocusRectVisible(FHandle) && Focused()) DrawFocusRectCanvas(FCanvas.get(), ClientRect());
    }
    return;
  }
  // Without a single border there is no frame, only the buttons and the inherited paint.
  if (drawFrame) PaintButtons(whole);
  inherited::PaintWindow(dc);
}

const WideString& TFSCustomEdit::PasswordMask() {
  const size_t length = UTF8ToWide(Text()).size();
  // The mask is rebuilt only when its length in UTF-16 units differs: "héllo" gives 5 mask
  // characters; CMTextChanged clears it.
  if (FPasswordMask.size() != length) FPasswordMask.assign(length, PasswordChar());
  return FPasswordMask;
}

void TFSCustomEdit::PrintText() {
  HDC dc = FCanvas->Handle();
  FCanvas->SetFont(Font());
  FCanvas->Brush()->SetStyle(bsClear);
  SetBkMode(dc, TRANSPARENT);
  TRect r = ClientRect();
  if (BorderStyle() == bsSingle) {
    // With a single border the text moves 1 pixel in for Ctl3D, 2 pixels otherwise.
    const int shift = Ctl3D() ? 1 : 2;
    OffsetRect(r.AsRect(), shift, shift);
  }
  const WideString text = PasswordChar() != 0 ? PasswordMask() : UTF8ToWide(Text());
  RECT box = r;
  SetTextColor(dc, ColorToRGB(Font()->Color()));
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &box, DT_SINGLELINE | DT_NOPREFIX);
  if (FSelfDrawn && FHandle && IsFocusRectVisible(FHandle) && Focused()) {
    FCanvas->Brush()->SetColor(FColor);
    DrawFocusRectCanvas(FCanvas.get(), r);
  }
}

// ---- messages -----------------------------------------------------------------------------------

void TFSCustomEdit::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_PRINT: WMPrint(m); return;
    case CM_SKINCHANGED: CMSkinChanged(m); return;
    default: inherited::Dispatch(m); return;
  }
}

void TFSCustomEdit::WMNCCalcSize(TMessage& m) {
  inherited::WMNCCalcSize(m);
  // The frame is 2 wide with Ctl3D, 1 flat, 0 without a border; the paint offsets in PaintFrame
  // and CNCtlColor use these.
  if (BorderStyle() == bsSingle) FFrameWidth = FFrameHeight = Ctl3D() ? 2 : 1;
  else FFrameWidth = FFrameHeight = 0;
}

void TFSCustomEdit::WMNCPaint(TMessage& m) {
  const HRGN region = reinterpret_cast<HRGN>(m.WParam);
  // The skinned frame is drawn into a memory bitmap and copied in one BitBlt with the client area
  // excluded; the inherited paint is not called.
  if (FSkinItem && BorderStyle() == bsSingle && Ctl3D()) {
    HDC dc = GetNCPaintDC(FHandle, region);
    if (!dc) return;
    const int width = Width(), height = Height();
    if (width > 0 && height > 0) {
      OwnedGdiObject<HBITMAP> bitmap(CreateCompatibleBitmap(dc, width, height));
      BitmapDc memory(bitmap.get(), dc);
      if (memory.Ready()) {
        {
          CanvasBinding bound(FCanvas.get(), memory.get());
          PaintFrame(true, false);
        }
        TRect client = ClientRect();
        if (ClientRectToWindow(FHandle, client))
          ExcludeClipRect(dc, client.Left, client.Top, client.Right, client.Bottom);
        BitBlt(dc, 0, 0, width, height, memory.get(), 0, 0, SRCCOPY);
      }
    }
    ReleaseDC(FHandle, dc);
    m.Result = 0;
    return;
  }
  // Other edits get the inherited frame first, then a flat colour frame when not Ctl3D, and the
  // buttons over it.
  inherited::WMNCPaint(m);
  HDC dc = GetNCPaintDC(FHandle, region);
  if (!dc) return;
  if (BorderStyle() == bsSingle) {
    TRect client = ClientRect();
    if (ClientRectToWindow(FHandle, client)) ExcludeClipRect(dc, client.Left, client.Top, client.Right, client.Bottom);
    if (!Ctl3D()) DrawFrameColors(dc, TRect(0, 0, Width(), Height()), clNone, FBorderColor, false);
  }
  {
    CanvasBinding bound(FCanvas.get(), dc);
    PaintButtons(TRect(0, 0, Width(), Height()));
  }
  ReleaseDC(FHandle, dc);
}

void TFSCustomEdit::WMPaint(TWMPaint& m) {
  FControlState.Include(csCustomPaint);
  try {
    inherited::WMPaint(m);
  } catch (...) {
    // The flag is cleared on an exception too, and the exception is rethrown.
    FControlState.Exclude(csCustomPaint);
    throw;
  }
  FControlState.Exclude(csCustomPaint);
}

void TFSCustomEdit::WMEraseBkgnd(TWMEraseBkgnd& m) {
  if (!FSkinItem) {
    inherited::WMEraseBkgnd(m);
    return;
  }
  // A skinned edit only reports the background as erased; its painting covers it.
  m.SetResult(1);
}

void TFSCustomEdit::WMPrint(TMessage& m) {
  HDC dc = reinterpret_cast<HDC>(m.WParam);
  if (!dc) return;
  // The DC state and the canvas binding are both restored when this handler returns.
  SavedDcState saved(dc);
  CanvasBinding bound(FCanvas.get(), dc);
  PaintFrame(true, false);
  // The inherited handler is not called, so the text is drawn here by PrintText.
  PrintText();
}

void TFSCustomEdit::WMSetFocus(TWMFocus& m) {
  inherited::WMSetFocus(m);
  // When FSelfDrawn is set, the caret is destroyed.
  if (FSelfDrawn) DestroyCaret();
  Redraw(RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
}

void TFSCustomEdit::WMLButtonUp(TWMMouse& m) {
  inherited::WMLButtonUp(m);
  SetPressed(false);
}

void TFSCustomEdit::CNCtlColor(TMessage& m) {
  // A static colour request for an unskinned edit goes to the inherited handler.
  if (m.Msg == CN_CTLCOLORSTATIC && !FSkinItem) {
    inherited::CNCtlColor(m);
    return;
  }
  // With the focus the text stands on the plain colour; the system is past 5.0.
  if (!FSelfDrawn && Focused()) {
    inherited::CNCtlColor(m);
    return;
  }
  HDC dc = reinterpret_cast<HDC>(m.WParam);
  const bool skinned = FSkinItem && BorderStyle() == bsSingle && Ctl3D();
  // Only a skinned Ctl3D single-border edit, or a transparent borderless one, draws its own
  // background; all others get the inherited colours.
  if (!skinned && !(Transparent() && BorderStyle() == bsNone)) {
    inherited::CNCtlColor(m);
    return;
  }
  {
    SavedDcState saved(dc);
    if (skinned) {
      CanvasBinding bound(FCanvas.get(), dc);
      // The origin moves by the frame size, so the parent image and the frame drawn in window
      // coordinates land under the client, clipped to it.
      OffsetWindowOrgEx(dc, FFrameWidth, FFrameHeight, nullptr);
      DrawParentImage(this, dc);
      const TRect client = ClientRect();
      IntersectClipRect(dc, FFrameWidth, FFrameHeight, FFrameWidth + client.Right, FFrameHeight + client.Bottom);
      const TRect whole(0, 0, Width(), Height());
      PaintBorder(whole);
      PaintButtons(whole);
    } else {
      DrawParentImage(this, dc);
    }
  }
  SetTextColor(dc, ColorToRGB(Font()->Color()));
  SetBkMode(dc, TRANSPARENT);
  // The null brush keeps the edit from filling over the background just drawn.
  m.Result = reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
}

void TFSCustomEdit::CMEnabledChanged(TMessage& m) {
  inherited::CMEnabledChanged(m);
  Redraw(RDW_INVALIDATE | RDW_FRAME);
}

// The skin's frame has a hot look while the pointer is over the edit: it follows the pointer
// at once, not only when something else redraws the frame.
void TFSCustomEdit::CMMouseEnter(TCMMouseEnterLeave& m) {
  inherited::CMMouseEnter(m);
  // Only messages with no sender or about this edit itself cause the redraw.
  if (FSkinItem && (!m.Sender || m.Sender == this)) Redraw(RDW_INVALIDATE | RDW_FRAME);
}

void TFSCustomEdit::CMMouseLeave(TCMMouseEnterLeave& m) {
  inherited::CMMouseLeave(m);
  if (FSkinItem && (!m.Sender || m.Sender == this)) Redraw(RDW_INVALIDATE | RDW_FRAME);
}

void TFSCustomEdit::CMFontChanged(TMessage& m) {
  inherited::CMFontChanged(m);
  const TComponentState state = ComponentState();
  // Auto-size runs except while a form is loading at design time.
  if (FAutoSize && !(state.Contains(csDesigning) && state.Contains(csLoading))) AdjustHeight();
}

void TFSCustomEdit::CMTextChanged(TMessage& m) {
  inherited::CMTextChanged(m);
  // The cached mask is cleared, so PasswordMask rebuilds it for the new text.
  FPasswordMask.clear();
}

void TFSCustomEdit::CMSysColorChange(TMessage& m) {
  inherited::CMSysColorChange(m);
  Invalidate();
}

void TFSCustomEdit::CMParentColorChanged(TMessage& m) {
  inherited::CMParentColorChanged(m);
  Invalidate();
}
