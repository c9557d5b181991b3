/*
 * Draws a combo box from a skin item. UpdateSkin looks the item up by name, decides whether the
 * skin has a separate button (part 0 named "Button" followed by a frame part), and applies that
 * frame part's settings to the control. For a skinned box, WMPaint marks custom painting, and
 * PaintWindow then draws the frame, the button, the glyph and, for the drop-down-list style, the
 * text, while clipping out the edit child. The edit child gets the skin under its text through
 * CNCtlColor and PaintSkinUnderEdit. FHot follows the pointer over the button from client and
 * non-client moves, and the dropped list window gets the skinned scroll bars when it is created.
 */
#include "program/controls/FSComboBox.h"

#include <algorithm>

#include "platform/comctl/ComboBox.h"
#include "platform/comctl/Edit.h"
#include "program/controls/ButtonDraw.h"
#include "program/skin/DrawUtils.h"

using namespace platform;

namespace {

// Lengths must match first, then each byte is compared lowercased: "button" matches "Button",
// "Buttons" does not.
bool SameTextAscii(const AnsiString& a, const char* b) {
  const size_t n = std::char_traits<char>::length(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// The skin's part at a list position, nil past the end.
TSkinItemPart* PartAt(TSkinItem* item, int position) {
  return item && position < item->GetPartCount() ? item->GetPart(position) : nullptr;
}

}  // namespace

void TFSComboBox::DescribeClass(TClassBuilder<TFSComboBox>& c) {
  // SkinName is written only when IsSkinNameStored allows it; the other properties carry a default
  // value.
  c.Property("SkinName", &TFSComboBox::SkinName, &TFSComboBox::SetSkinName).Stored(&TFSComboBox::IsSkinNameStored);
  c.Property("Transparent", &TFSComboBox::Transparent, &TFSComboBox::SetTransparent).Default(0);
  c.Property("EnableResizing", &TFSComboBox::EnableResizing, &TFSComboBox::SetEnableResizing).Default(0);
  c.Property("NoIntegralHeight", &TFSComboBox::NoIntegralHeight, &TFSComboBox::SetNoIntegralHeight).Default(1);
  c.Property("BorderStyle", &TFSComboBox::BorderStyle, &TFSComboBox::SetBorderStyle).Default(bsSingle);
  c.Property("ReadOnly", &TFSComboBox::ReadOnly, &TFSComboBox::SetReadOnly).Default(0);
}

TFSCustomComboBox::TFSCustomComboBox(TComponent* owner)
    : TCustomComboBox(owner), FListScrollBar(std::make_unique<TNCScrollBar>(this, SkinEngine)) {
  FListScrollBar->SetMaskFlag(false);
  // FHideFocus starts from the current keyboard-cue setting and then follows WM_UPDATEUISTATE.
  FHideFocus = !GetKeyboardCues();
  UpdateSkin();
}

TFSCustomComboBox::~TFSCustomComboBox() {
  Destroying();
  // The fade animator is dropped before the window handle is destroyed.
  FFadeAnimator.reset();
  // The list window goes with the combo's window; the bars let go of it first.
  if (HandleAllocated()) DestroyHandle();
  FListScrollBar.reset();
}

// ---- skin ---------------------------------------------------------------------------------------

void TFSCustomComboBox::UpdateSkin() {
  FSkinItem = SkinEngine ? SkinEngine->GetSkinItem(FSkinName) : nullptr;
  TSkinItemPart* first = PartAt(FSkinItem, 0);
  TSkinItemPart* third = PartAt(FSkinItem, 2);
  // Example: part 0 named "Button" with 4 states makes buttonFirst true; with only 2 states it
  // stays false.
  const bool buttonFirst = first && first->GetStateCount() > 2 && SameTextAscii(first->Name, "Button");
  // The button counts as separate only with at least three parts and when the third part has fewer
  // than 3 states or is named "Frame".
  FButtonSeparate = FSkinItem && FSkinItem->GetPartCount() >= 3 && buttonFirst &&
                    (third->GetStateCount() < 3 || SameTextAscii(third->Name, "Frame"));
  // The part that sets position, colour, font and transparency: the frame's.
  TSkinItemPart* applied = buttonFirst ? third : first;
  // With no skin item or no part, the control keeps its own colour and font; Invalidate still
  // repaints it.
  if (applied) {
    applied->ApplyToControl(this);
    ApplySkinTransparency(this, applied);
  }
  Invalidate();
}

void TFSCustomComboBox::SetSkinName(const AnsiString& value) {
  AnsiString name;
  int id = 0;
  // Only the name part of the value is kept; the parsed id is dropped, and an unchanged name
  // returns before any repaint.
  TFSSkinEngine::ParseSkinName(value, name, id);
  if (name == FSkinName) return;
  FSkinName = name;
  FSkinItem = nullptr;
  UpdateSkin();
}

void TFSCustomComboBox::Loaded() {
  inherited::Loaded();
  // Properties read from a form may have set SkinName, so the skin is applied again once loading
  // is done.
  UpdateSkin();
}

void TFSCustomComboBox::CMSkinChanged(TMessage& m) {
  // The skin engine's items may have changed, so the item is looked up again after the inherited
  // handling.
  inherited::Dispatch(m);
  UpdateSkin();
}

// ---- properties ---------------------------------------------------------------------------------

void TFSCustomComboBox::SetBorderStyle(TBorderStyle value) {
  // An unchanged value returns early, so no needless window recreation.
  if (value == FBorderStyle) return;
  FBorderStyle = value;
  RecreateWnd();
}

void TFSCustomComboBox::SetEnableResizing(bool value) {
  if (value == FEnableResizing) return;
  FEnableResizing = value;
  // The list scroll bar's size grip follows resizing, and the new window gets the list styles that
  // CreateParams adds for it.
  FListScrollBar->SetAddSizeGrid(value);
  RecreateWnd();
}

void TFSCustomComboBox::SetNoIntegralHeight(bool value) {
  if (value == FNoIntegralHeight) return;
  FNoIntegralHeight = value;
  RecreateWnd();
}

void TFSCustomComboBox::SetReadOnly(bool value) {
  FReadOnly = value;
  // Without an edit handle, only the field is set; CreateWnd applies it to the next edit child.
  if (FEditHandle) SendMessageW(FEditHandle, EM_SETREADONLY, value ? TRUE : FALSE, 0);
}

// ---- window -------------------------------------------------------------------------------------

void TFSCustomComboBox::CreateParams(TCreateParams& params) {
  inherited::CreateParams(params);
  // WS_CLIPCHILDREN keeps the combo's own painting off its edit child.
  params.Style |= WS_CLIPCHILDREN;
  if (FNoIntegralHeight) params.Style |= CBS_NOINTEGRALHEIGHT;
  // Resizing needs a list of any height (CBS_NOINTEGRALHEIGHT), and CBS_DISABLENOSCROLL keeps the
  // scroll bar shown when it is not needed.
  if (FEnableResizing) params.Style |= CBS_NOINTEGRALHEIGHT | CBS_DISABLENOSCROLL;
  params.WindowClass.style |= CS_PARENTDC;
  // The skin draws the frame: no client edge.
  params.ExStyle &= ~WS_EX_CLIENTEDGE;
}

void TFSCustomComboBox::CreateWnd() {
  inherited::CreateWnd();
  if (FEditHandle) {
    // Zero left and right margins, so the edit's text starts where ContentRect begins; read-only
    // is set again because each new edit child is created without it.
    SendMessageW(FEditHandle, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
    SendMessageW(FEditHandle, EM_SETREADONLY, FReadOnly ? TRUE : FALSE, 0);
  }
}

void TFSCustomComboBox::WMParentNotify(TMessage& m) {
  inherited::WMParentNotify(m);
  // Only the creation of the list child, which has id kComboListId, is of interest here.
  if (LOWORD(m.WParam) != WM_CREATE || HIWORD(m.WParam) != kComboListId) return;
  HWND list = reinterpret_cast<HWND>(m.LParam);
  // The dropped list of the drop-down styles gets the skinned bars; the simple style's list
  // is a plain child.
  if (!(GetWindowLongPtrA(list, GWL_STYLE) & WS_POPUP)) return;
  FListScrollBar->SetAddSizeGrid(FEnableResizing);
  FListScrollBar->AttachWindow(list, true);
}

// ---- geometry -----------------------------------------------------------------------------------

TRect TFSCustomComboBox::ButtonRect() {
  // Example with client (0,0,120,22), an edge of 2 and a bar width of 17: first (103,2,120,20),
  // then shifted to (101,2,118,20).
  const TRect client = ClientRect();
  const int cxEdge = GetSystemMetrics(SM_CXEDGE);
  TRect r(client.Right - GetSystemMetrics(SM_CXVSCROLL), client.Top + cxEdge, client.Right, client.Bottom - cxEdge);
  r.Left -= cxEdge;
  r.Right -= cxEdge;
  return r;
}

TRect TFSCustomComboBox::ContentRect() {
  // With the same numbers: (2,2,101,20), ending where ButtonRect begins.
  TRect r = ClientRect();
  r.Left += GetSystemMetrics(SM_CXEDGE);
  r.Right -= GetSystemMetrics(SM_CXEDGE) + GetSystemMetrics(SM_CXVSCROLL);
  r.Top += GetSystemMetrics(SM_CYEDGE);
  r.Bottom -= GetSystemMetrics(SM_CYEDGE);
  return r;
}

// ---- painting -----------------------------------------------------------------------------------

void TFSCustomComboBox::WMPaint(TWMPaint& m) {
  if (!FSkinItem) {
    inherited::WMPaint(m);
    return;
  }
  // csCustomPaint is held only for the inherited paint of this message; PaintWindow checks
  // FSkinItem again itself.
  FControlState.Include(csCustomPaint);
  inherited::WMPaint(m);
  FControlState.Exclude(csCustomPaint);
}

void TFSCustomComboBox::PaintWindow(HDC dc) {
  if (!FSkinItem) {
    inherited::PaintWindow(dc);
    return;
  }
  // The edit child shows the text: the skin and its fade frames stay off it.
  if (FEditHandle && IsWindowVisible(FEditHandle)) {
    RECT edit{};
    GetWindowRect(FEditHandle, &edit);
    POINT corner{edit.left, edit.top};
    ::ScreenToClient(FHandle, &corner);
    // The edit's screen rectangle is turned into combo client coordinates: its corner is
    // converted, and its width and height are kept.
    ExcludeClipRect(dc, corner.x, corner.y, corner.x + (edit.right - edit.left), corner.y + (edit.bottom - edit.top));
  }
  {
    // The canvas is bound to the paint DC only for PaintSkin and is released afterwards, so it
    // keeps no DC that is gone.
    TCanvasLock lock(FCanvas.get());
    FCanvas->SetHandle(dc);
    PaintSkin();
    FCanvas->SetHandle(nullptr);
  }
  // A repaint of the box may have been drawn over by its parent first (a parent that does
  // not clip its children): the edit paints again after it.
  if (FEditHandle) RedrawWindow(FEditHandle, nullptr, nullptr, RDW_INVALIDATE | RDW_NOERASE);
}

void TFSCustomComboBox::PaintSkin() {
  TCanvas* canvas = FCanvas.get();
  const TRect client = ClientRect();
  const bool dropped = DroppedDown();
  const bool focused = Focused();
  // The focus and the dropped state stand where the fade looks for pressed and focused, so a
  // change of either stops a running fade: only the hover fades.
  TSkinFadePaint fade(FFadeAnimator, this, canvas, client, {Enabled(), FHot, focused, dropped});
  // When the fade object reports it is not painting, nothing more is drawn here.
  if (!fade.Painting()) return;

  // The frame state is picked by enabled, hot and dropped; without one, a rectangle filled with
  // Color is drawn, with a black pen only for bsSingle.
  if (TSkinItemState* frame = FSkinItem->GetPartState(FramePartId(), Enabled(), FHot, dropped)) {
    frame->Draw(canvas, client);
  } else {
    canvas->Brush()->SetColor(Color());
    canvas->Pen()->SetColor(FBorderStyle == bsSingle ? clBlack : Color());
    canvas->Rectangle(client);
  }

  if (FStyle != csSimple) {
    const TRect button = ButtonRect();
    const RECT buttonRect{button.Left, button.Top, button.Right, button.Bottom};
    // The button is skipped when it lies outside the clip, for example when only the text area is
    // repainted.
    if (RectVisible(canvas->Handle(), &buttonRect)) {
      if (TSkinItemState* face = FSkinItem->GetPartState(ButtonPartId(), Enabled(), FHot, dropped))
        face->Draw(canvas, button);
      if (TSkinItemState* glyph = FSkinItem->GetPartState(GlyphPartId(), Enabled(), FHot, dropped)) {
        // The glyph is centred, but its left offset is clamped at 0: a 7-wide glyph in a 17-wide
        // button starts 5 in, and a wider glyph starts at the left edge.
        const int x = button.Left + std::max(0, (button.Width() - glyph->GetWidth()) / 2);
        const int y = button.Top + (button.Height() - glyph->GetHeight()) / 2;
        glyph->Draw(canvas, TRect(x, y, x + glyph->GetWidth(), y + glyph->GetHeight()));
      }
    }
  }

  TRect content = ContentRect();
  switch (FStyle) {
    // The edit child shows the text of csDropDown, so nothing is drawn under it here.
    case csDropDown: break;
    case csDropDownList: {
      canvas->SetFont(Font());
      if (!Enabled()) canvas->Font()->SetColor(clGrayText);
      canvas->Brush()->SetStyle(bsClear);
      TRect text = content;
      // The text rectangle moves 1 pixel right, keeping its width.
      text.Left += 1;
      text.Right += 1;
      DrawCanvasText(canvas, Text(), text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
      // The focus rectangle needs shown focus cues, a closed list and the focus.
      if (!FHideFocus && !dropped && focused) {
        canvas->Brush()->SetColor(Color());
        DrawFocusRectCanvas(canvas, content);
      }
      break;
    }
    default: {
      // Other styles draw the selected item through DrawItem, one pixel in and clipped to
      // ContentRect.
      TRect r = content;
      r.Left += 1;
      r.Right += 1;
      r.Top += 1;
      r.Bottom += 1;
      canvas->SetFont(Font());
      canvas->SetBrush(Brush());
      TOwnerDrawState state;
      if (!Enabled()) state.Include(odDisabled);
      if (focused && !dropped) {
        state.Include(odSelected);
        state.Include(odFocused);
      }
      canvas->Brush()->SetStyle(bsClear);
      HDC dc = canvas->Handle();
      const int saved = SaveDC(dc);
      IntersectClipRect(dc, content.Left, content.Top, content.Right, content.Bottom);
      DrawItem(ItemIndex(), r, state);
      RestoreDC(dc, saved);
      break;
    }
  }
}

void TFSCustomComboBox::DrawItem(int index, const TRect& rect, TOwnerDrawState state) {
  // An OnDrawItem handler does all the drawing itself.
  if (OnDrawItem) {
    OnDrawItem(this, index, rect, state);
    return;
  }
  FCanvas->FillRect(rect);
  // After the fill, an index of -1 (no selection) or one past the end leaves only the filled
  // rectangle.
  if (index < 0 || index >= Items()->Count()) return;
  if (state.Contains(odDisabled)) FCanvas->Font()->SetColor(clGrayText);
  const AnsiString text = Items()->Get(index);
  const int height = FCanvas->TextHeight(text);
  // The text sits 2 pixels in and is centred vertically by its measured height.
  FCanvas->TextOut(rect.Left + 2, rect.Top + (rect.Height() - height) / 2, text);
}

void TFSCustomComboBox::WMEraseBkgnd(TWMEraseBkgnd& m) {
  // The transparent erase runs first, whatever happens below.
  const bool erased = EraseTransparentBackground(this, m);
  // When the skin has a state for part 0, the erase is only reported as done, and the skin paints
  // everything.
  if (FSkinItem && FSkinItem->GetPartState(0, true, false, false)) {
    m.SetResult(1);
    return;
  }
  if (erased) return;
  // The simple style fills its client with the parent's brush, or with white when it has no
  // parent.
  if (FStyle == csSimple) {
    RECT client{};
    GetClientRect(FHandle, &client);
    HBRUSH brush = Parent() ? Parent()->Brush()->Handle() : static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    FillRect(m.DC, &client, brush);
    m.SetResult(1);
    return;
  }
  inherited::WMEraseBkgnd(m);
}

// The skin under the edit text. The edit child's place inside the combo box is read from the
// edit window the combo box names, so the skin lines up wherever the field is laid out.
void TFSCustomComboBox::PaintSkinUnderEdit(HDC editDc) {
  COMBOBOXINFO info{};
  info.cbSize = sizeof(info);
  TPoint offset(0, 0);
  // The offset stays (0,0) when the info call fails or when the combo has no separate edit window.
  if (GetComboBoxInfo(FHandle, &info) && info.hwndItem && info.hwndItem != FHandle) {
    RECT edit{};
    GetWindowRect(info.hwndItem, &edit);
    POINT corner{edit.left, edit.top};
    ::ScreenToClient(FHandle, &corner);
    offset = TPoint(corner.x, corner.y);
  }
  const int saved = SaveDC(editDc);
  // Example: with the edit at (3,3) in the combo, the combo's point (3,3) lands on the edit's
  // (0,0), so the frame drawn over the whole client shows just the piece under the edit.
  SetWindowOrgEx(editDc, offset.X, offset.Y, nullptr);
  const TRect content = ContentRect();
  IntersectClipRect(editDc, content.Left, content.Top, content.Right, content.Bottom);
  // A local canvas is used, so FCanvas, which may be bound in PaintWindow, is left alone.
  TCanvas canvas;
  canvas.SetHandle(editDc);
  const TRect client = ClientRect();
  if (TSkinItemState* frame = FSkinItem->GetPartState(FramePartId(), Enabled(), FHot, DroppedDown())) {
    frame->Draw(&canvas, client);
  } else {
    canvas.Brush()->SetColor(Color());
    canvas.Pen()->SetColor(FBorderStyle == bsSingle ? clBlack : Color());
    canvas.Rectangle(client);
  }
  canvas.SetHandle(nullptr);
  RestoreDC(editDc, saved);
}

void TFSCustomComboBox::CNCtlColor(TMessage& m) {
  // Edit colour requests are always handled here; static ones only when skinned.
  const bool edit = m.Msg == WM_CTLCOLOREDIT || m.Msg == CN_CTLCOLOREDIT;
  const bool staticColour = m.Msg == WM_CTLCOLORSTATIC || m.Msg == CN_CTLCOLORSTATIC;
  if (!(edit || (staticColour && FSkinItem))) {
    inherited::CNCtlColor(m);
    return;
  }
  HDC dc = reinterpret_cast<HDC>(m.WParam);
  // A skinned box with no colour of its own paints the skin under the text and returns the null
  // brush, so the edit does not fill over it.
  if (Color() == clNone && FSkinItem) {
    PaintSkinUnderEdit(dc);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ColorToRGB(Font()->Color()));
    m.Result = reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
    return;
  }
  SetTextColor(dc, ColorToRGB(Font()->Color()));
  SetBkColor(dc, ColorToRGB(Brush()->Color()));
  m.Result = reinterpret_cast<LRESULT>(Brush()->Handle());
}

// ---- hover, focus and notifications -------------------------------------------------------------

void TFSCustomComboBox::SetHot(bool value) {
  // FHot only changes on a real change, so repeated moves do not repaint.
  if (value == FHot) return;
  FHot = value;
  if (!HandleAllocated()) return;
  // In csDropDown the edit child covers the rest of the box, so only the button is repainted;
  // other styles repaint everything, frame included.
  if (FStyle == csDropDown) {
    const TRect button = ButtonRect();
    const RECT r{button.Left, button.Top, button.Right, button.Bottom};
    InvalidateRect(FHandle, &r, TRUE);
  } else {
    RedrawWindow(FHandle, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
  }
}

void TFSCustomComboBox::MouseMove(TShiftState shift, int x, int y) {
  inherited::MouseMove(shift, x, y);
  const TRect button = ButtonRect();
  // The test is half-open in client coordinates: x equal to button.Right is outside.
  SetHot(x >= button.Left && x < button.Right && y >= button.Top && y < button.Bottom);
}

void TFSCustomComboBox::WMNCMouseMove(TMessage& m) {
  DefaultHandler(m);
  RECT window{};
  GetWindowRect(FHandle, &window);
  const int cxEdge = GetSystemMetrics(SM_CXEDGE);
  // The same shape as ButtonRect, but built from the window rectangle in screen coordinates, which
  // is what WM_NCMOUSEMOVE carries.
  const TRect button(window.right - GetSystemMetrics(SM_CXVSCROLL) - cxEdge, window.top + cxEdge,
                     window.right - cxEdge, window.bottom - cxEdge);
  // The short casts keep negative coordinates, which occur on monitors left of or above the main
  // one.
  const int x = static_cast<short>(LOWORD(m.LParam)), y = static_cast<short>(HIWORD(m.LParam));
  const bool hot = x >= button.Left && x < button.Right && y >= button.Top && y < button.Bottom;
  SetHot(hot);
  if (hot) {
    // TME_NONCLIENT asks for WM_NCMOUSELEAVE, which clears FHot when the pointer leaves.
    TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE | TME_NONCLIENT, FHandle, HOVER_DEFAULT};
    TrackMouseEvent(&track);
  }
}

void TFSCustomComboBox::WMNCMouseLeave(TMessage& m) {
  DefaultHandler(m);
  SetHot(false);
}

void TFSCustomComboBox::CMMouseLeave(TCMMouseEnterLeave& m) {
  inherited::CMMouseLeave(m);
  SetHot(false);
}

void TFSCustomComboBox::CMEnabledChanged(TMessage& m) {
  inherited::CMEnabledChanged(m);
  // A running fade is stopped, so the new enabled look is drawn at once.
  StopSkinFade(FFadeAnimator);
  Invalidate();
}

void TFSCustomComboBox::WMSetFocus(TWMFocus& m) {
  inherited::WMSetFocus(m);
  if (Focused()) Invalidate();
}

void TFSCustomComboBox::WMKillFocus(TWMFocus& m) {
  inherited::WMKillFocus(m);
  Repaint();
}

void TFSCustomComboBox::CNCommand(TWMCommand& m) {
  inherited::CNCommand(m);
  // CBN_CLOSEUP ends the dropped state, so the box repaints without its dropped look.
  if (m.NotifyCode == CBN_CLOSEUP) Invalidate();
}

void TFSCustomComboBox::WMUpdateUIState(TMessage& m) {
  DefaultHandler(m);
  const WORD action = LOWORD(m.WParam);
  // Only UIS_SET and UIS_CLEAR are handled; UIS_CLEAR with UISF_HIDEFOCUS makes FHideFocus false,
  // and the focus rectangle shows.
  if (action != UIS_SET && action != UIS_CLEAR) return;
  if (HIWORD(m.WParam) & UISF_HIDEFOCUS) FHideFocus = action == UIS_SET;
  Invalidate();
}

void TFSCustomComboBox::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_NCMOUSEMOVE: WMNCMouseMove(m); return;
    case WM_NCMOUSELEAVE: WMNCMouseLeave(m); return;
    case WM_UPDATEUISTATE: WMUpdateUIState(m); return;
    case CM_SKINCHANGED: CMSkinChanged(m); return;
    case CB_SETCURSEL:
      inherited::Dispatch(m);
      // A selection set from code changes text that the skin code draws itself (csDropDownList and
      // the styles after it in the enum), so the box repaints at once.
      if (FSkinItem && FStyle >= csDropDownList && HandleAllocated())
        RedrawWindow(FHandle, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_FRAME);
      return;
    default: inherited::Dispatch(m); return;
  }
}
