/*
 * Adds skin painting to the tab control and the page control through one template, TFSTabSkin,
 * built here for both. UpdateSkin looks up the skin item by FSkinName and decides which of its
 * parts is applied to the control. While no item is found, each painting override passes straight
 * to the base. With an item, PaintWindow points the canvas at the paint context and PaintSkin
 * draws, in order, the erased background, the frame and then every tab through DrawTab. DrawTab
 * picks each tab's state from the selection and from FHotTab, which mouse moves keep current.
 * TFSTabSheet paints its background and border from its parent's picture while its page control is
 * skinned.
 */
#include "program/controls/FSPageControl.h"

#include <algorithm>
#include <numeric>
#include <vector>

#include "platform/comctl/TabControl.h"
#include "program/controls/ButtonDraw.h"
#include "program/skin/DrawUtils.h"

using namespace platform;

namespace {

// Compares a with the null-terminated b byte by byte through tolower, so "frame" matches "Frame".
// Strings of different lengths never match.
bool SameTextAscii(const AnsiString& a, const char* b) {
  const size_t n = std::char_traits<char>::length(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

RECT ToRect(const TRect& r) { return RECT{r.Left, r.Top, r.Right, r.Bottom}; }

}  // namespace

// The skin is looked up with whatever FSkinName holds at construction. Loaded, SetSkinName and
// CM_SKINCHANGED look it up again.
template <class Base>
TFSTabSkin<Base>::TFSTabSkin(TComponent* owner) : Base(owner) {
  UpdateSkin();
}

// ---- skin ---------------------------------------------------------------------------------------

template <class Base>
void TFSTabSkin<Base>::UpdateSkin() {
  // With no engine, or a name the engine does not know, FSkinItem stays null and every painting
  // override below falls back to the base.
  FSkinItem = SkinEngine ? SkinEngine->GetSkinItem(FSkinName) : nullptr;
  const int count = FSkinItem ? FSkinItem->GetPartCount() : 0;
  TSkinItemPart* first = count > 0 ? FSkinItem->GetPart(0) : nullptr;
  TSkinItemPart* second = count > 1 ? FSkinItem->GetPart(1) : nullptr;
  // Example: a first part with 3 states and a second part named "Frame" give a separate frame, and
  // the second part is the one applied. A first part with only 2 states gives no separate frame,
  // and the first part is applied.
  FFrameSeparate = second && first->GetStateCount() > 2 &&
                   (second->GetStateCount() < 3 || SameTextAscii(second->Name, "Frame"));
  TSkinItemPart* applied = second && first->GetStateCount() > 2 ? second : first;
  if (applied) applied->ApplyToControl(this);
  // The sheets are included in the repaint because they draw the page control's picture under
  // themselves.
  if (this->HandleAllocated())
    RedrawWindow(this->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

template <class Base>
void TFSTabSkin<Base>::SetSkinName(const AnsiString& value) {
  AnsiString name;
  int id = 0;
  // Only the name is compared and stored; the id is ignored. A value that differs only in its id
  // therefore causes no lookup.
  TFSSkinEngine::ParseSkinName(value, name, id);
  if (name == FSkinName) return;
  FSkinName = name;
  FSkinItem = nullptr;
  UpdateSkin();
}

template <class Base>
void TFSTabSkin<Base>::Loaded() {
  Base::Loaded();
  UpdateSkin();
}

template <class Base>
void TFSTabSkin<Base>::CreateWnd() {
  Base::CreateWnd();
  // UIS_INITIALIZE has the system set the window's keyboard-cue state (focus rectangles,
  // underlines) from how input last arrived.
  SendMessageA(this->Handle(), WM_CHANGEUISTATE, MAKEWPARAM(UIS_INITIALIZE, 0), 0);
}

// ---- geometry -----------------------------------------------------------------------------------

template <class Base>
TRect TFSTabSkin<Base>::TabStripRect() {
  const TRect display = this->DisplayRect();
  const int dh = display.Height(), dw = display.Width();
  const int width = this->Width(), height = this->Height();
  switch (this->TabPosition()) {
    // The strip is the part of the control beyond the display rect on the tab side, with a 5-pixel
    // overlap. Example: top tabs, height 200 and display height 170 give a strip from 0 to 25.
    case tpTop: return TRect(0, 0, width, height - dh - 5);
    case tpBottom: return TRect(0, dh - 5, width, height);
    case tpLeft: return TRect(0, 0, width - dw - 5, height);
    case tpRight: return TRect(dw - 5, 0, width, height);
  }
  // Reached only for a position outside the four cases, which gives an empty rect.
  return TRect(0, 0, 0, 0);
}

template <class Base>
TRect TFSTabSkin<Base>::FrameRect() {
  // Example: top tabs with display rect (4,28,196,196) grow by 4 on each side to (0,24,200,200).
  // The tab side then comes back by 1, giving (0,25,200,200).
  TRect r = this->DisplayRect();
  r.Left -= 4;
  r.Top -= 4;
  r.Right += 4;
  r.Bottom += 4;
  switch (this->TabPosition()) {
    case tpTop: r.Top += 1; break;
    case tpBottom: r.Bottom -= 1; break;
    case tpLeft: r.Left += 1; break;
    case tpRight: r.Right -= 1; break;
  }
  return r;
}

// ---- painting -----------------------------------------------------------------------------------

template <class Base>
void TFSTabSkin<Base>::WMPaint(TWMPaint& m) {
  if (!FSkinItem) {
    Base::WMPaint(m);
    return;
  }
  // csCustomPaint is set only while the base handles this paint. Without a skin it is never set
  // and the base paints as usual.
  this->FControlState.Include(csCustomPaint);
  Base::WMPaint(m);
  this->FControlState.Exclude(csCustomPaint);
}

template <class Base>
void TFSTabSkin<Base>::PaintWindow(HDC dc) {
  if (!FSkinItem) {
    Base::PaintWindow(dc);
    return;
  }
  TCanvas* canvas = this->Canvas();
  // The canvas holds the paint context only while PaintSkin runs. It is detached afterwards so it
  // keeps no context that the paint cycle releases.
  TCanvasLock lock(canvas);
  canvas->SetHandle(dc);
  PaintSkin();
  canvas->SetHandle(nullptr);
}

template <class Base>
void TFSTabSkin<Base>::PaintSkin() {
  TCanvas* canvas = this->Canvas();
  HDC dc = canvas->Handle();
  const int selected = this->TabIndex();
  const int count = this->Tabs()->Count();

  // The strip's background first, as the erase draws it (asked as for a buffer: the request
  // names the same device context twice). The tabs' rounded corners are blended over what
  // lies under them, and a repaint without an erase (a tab turning hot or cold) would blend
  // them over their own last picture.
  this->Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(dc));

  // The frame, kept off the selected tab so that the tab joins its page.
  {
    const int saved = SaveDC(dc);
    if (selected >= 0) {
      const TRect tab = this->TabRect(selected);
      // The excluded rect has the same offsets as the single-line tab rects handed to DrawTab
      // below (left -2, top -2, right -2, bottom +2).
      ExcludeClipRect(dc, tab.Left - 2, tab.Top - 2, tab.Right - 2, tab.Bottom + 2);
    }
    const TRect frame = FrameRect();
    // The frame is drawn in state 0, and only when it is at least 3 pixels tall.
    if (frame.Height() >= 3)
      if (TSkinItemState* state = FSkinItem->GetPartStateByIndex(FramePartId(), 0)) state->Draw(canvas, frame);
    RestoreDC(dc, saved);
  }

  if (this->MultiLine()) {
    // Rows drawn from the top one down, so that the row with the greatest Top comes last.
    std::vector<int> order(static_cast<size_t>(count));
    std::iota(order.begin(), order.end(), 0);
    std::vector<TRect> rects;
    for (int i = 0; i < count; ++i) rects.push_back(this->TabRect(i));
    // The sort puts the greatest Top first and the loop walks the order backwards. Within one row
    // this draws later indices first: tabs 0 and 1 at Top 0 and tab 2 at Top 20 are drawn as 1, 0,
    // 2. Multi-line rects keep their right edge, and no scroller arrows are drawn.
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return rects[static_cast<size_t>(a)].Top > rects[static_cast<size_t>(b)].Top; });
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
      TRect r = rects[static_cast<size_t>(*it)];
      r.Left -= 2;
      r.Top -= 2;
      r.Bottom += 2;
      DrawTab(*it, r, *it == selected);
    }
    return;
  }
  // An overflowing strip of top or bottom tabs ends in the scroller's two arrows, which the
  // standard painting would draw: the tabs stay clear of them.
  const bool horizontal = this->TabPosition() == tpTop || this->TabPosition() == tpBottom;
  const int arrowWidth = GetSystemMetrics(SM_CXVSCROLL);
  // Example: ClientWidth 300 and a 17-pixel arrow give usable 264. On overflow, x from 264 to 300
  // is clipped out across the strip while the tabs are drawn. Left and right tabs never count as
  // overflowing.
  const int usable = this->ClientWidth() - 2 * arrowWidth - 2;
  const bool overflow = horizontal && count > 0 &&
                        this->TabRect(count - 1).Right - this->TabRect(0).Left > this->ClientWidth() - 4;
  const TRect strip = TabStripRect();
  const int saved = SaveDC(dc);
  if (overflow) ExcludeClipRect(dc, usable, strip.Top, this->ClientWidth(), strip.Bottom);
  for (int i = 0; i < count; ++i) {
    TRect r = this->TabRect(i);
    r.Left -= 2;
    r.Right -= 2;
    r.Top -= 2;
    r.Bottom += 2;
    DrawTab(i, r, i == selected);
  }
  RestoreDC(dc, saved);
  if (!overflow) return;
  const TRect row = this->TabRect(count - 1);
  // The arrows are as tall as the last tab, but no taller than a scroll-bar arrow. They sit 2
  // pixels inside the last tab's row, on its outer edge, with the right arrow at the client edge
  // and the left arrow just before it.
  const int height = std::min<int>(row.Height(), GetSystemMetrics(SM_CYHSCROLL));
  const int top = this->TabPosition() == tpBottom ? row.Top + 2 : row.Bottom - height - 2;
  RECT right{this->ClientWidth() - arrowWidth, top, this->ClientWidth(), top + height};
  RECT left{right.left - arrowWidth, top, right.left, top + height};
  const bool enabled = this->Enabled();
  DrawFrameControl(dc, &left, DFC_SCROLL,
                   DFCS_SCROLLLEFT | (this->TabRect(0).Left < 0 && enabled ? 0 : DFCS_INACTIVE));
  DrawFrameControl(dc, &right, DFC_SCROLL,
                   DFCS_SCROLLRIGHT | (this->TabRect(count - 1).Right > usable && enabled ? 0 : DFCS_INACTIVE));
}

template <class Base>
void TFSTabSkin<Base>::DrawTab(int tabIndex, const TRect& rect, bool active) {
  if (!FSkinItem) {
    Base::DrawTab(tabIndex, rect, active);
    return;
  }
  TCanvas* canvas = this->Canvas();
  // Selected gives state 2, hot gives state 1 and any other tab gives state 0. A tab that is both
  // selected and hot draws as selected.
  const int stateIndex = active ? 2 : tabIndex == FHotTab ? 1 : 0;
  if (TSkinItemState* state = FSkinItem->GetPartStateByIndex(TabPartId(), stateIndex)) state->Draw(canvas, rect);
  // For an owner-drawn control, the base draws the content over the skinned state. This code then
  // adds no caption, image or focus rectangle.
  if (this->OwnerDraw()) {
    Base::DrawTab(tabIndex, rect, active);
    return;
  }

  TRect r = rect;
  canvas->SetFont(this->Font());
  const TTabPosition position = this->TabPosition();
  switch (position) {
    case tpTop: r.Top += 2; break;
    case tpBottom: r.Bottom -= 2; break;
    case tpLeft:
      r.Left += 2;
      // Orientation is in tenths of a degree: 900 makes the text run upward and 2700 makes it run
      // downward.
      canvas->Font()->SetOrientation(900);
      break;
    case tpRight:
      r.Right -= 2;
      canvas->Font()->SetOrientation(2700);
      break;
  }
  const int w = r.Width(), h = r.Height();
  const AnsiString caption = this->Tabs()->Get(tabIndex);
  // The extent of the unrotated caption: its length along the text and its height across.
  const TSize extent = [&] {
    const int orientation = canvas->Font()->Orientation();
    canvas->Font()->SetOrientation(0);
    const TSize size = canvas->TextExtent(caption);
    canvas->Font()->SetOrientation(orientation);
    return size;
  }();
  const int tw = extent.cx, th = extent.cy;
  TCustomImageList* images = this->Images();
  const int imageIndex = images ? this->GetImageIndex(tabIndex) : -1;
  const int iw = images ? images->Width() : 0, ih = images ? images->Height() : 0, gap = images ? 4 : 0;
  canvas->Brush()->SetStyle(bsClear);
  auto drawImage = [&](int x, int y) {
    if (images && imageIndex >= 0) images->Draw(canvas, x, y, imageIndex, true);
  };
  switch (position) {
    case tpTop:
    case tpBottom: {
      // Example: w 80, caption 40 wide and a 16-pixel image with its 4-pixel gap give x = r.Left +
      // 10. The image starts there and the caption starts 20 pixels further on.
      const int x = r.Left + (w - tw - iw - gap) / 2;
      drawImage(x, r.Top + (h - ih) / 2);
      canvas->TextRect(r, x + iw + gap, r.Top + (h - th) / 2, caption);
      break;
    }
    case tpLeft: {
      // Upward text starts at its bottom end, so y is placed the caption's length below the
      // centred start. The image goes below the caption.
      const int y = r.Top + tw + (h - tw - ih - gap) / 2;
      canvas->TextRect(r, r.Left + (w - th) / 2, y, caption);
      drawImage(r.Left + (w - iw) / 2, y + gap);
      break;
    }
    case tpRight: {
      const int y0 = (h - tw - ih - gap) / 2;
      drawImage(r.Left + (w - iw) / 2, r.Top + y0);
      // Downward text lies to the left of its start point, so x is moved right by the caption's
      // height. The image goes above the caption.
      canvas->TextRect(r, r.Left + th + (w - th) / 2, r.Top + y0 + ih + gap, caption);
      break;
    }
  }
  // The orientation is reset so that later text drawn with this canvas is not rotated.
  canvas->Font()->SetOrientation(0);

  if (active && this->HandleAllocated() && this->Focused() && IsFocusRectVisible(this->Handle())) {
    TRect focus = rect;
    const bool across = position == tpTop || position == tpBottom;
    // The focus rectangle is inset by 3 along the tab's caption direction and by 1 across it. It
    // is drawn only on the selected tab, while the control has focus and focus rectangles are
    // shown.
    focus.Left += across ? 3 : 1;
    focus.Right -= across ? 3 : 1;
    focus.Top += across ? 1 : 3;
    focus.Bottom -= across ? 1 : 3;
    canvas->Brush()->SetColor(this->Color());
    DrawFocusRectCanvas(canvas, focus);
  }
}

template <class Base>
void TFSTabSkin<Base>::WMEraseBkgnd(TWMEraseBkgnd& m) {
  const TRect display = this->DisplayRect();
  if (this->ParentBackground()) {
    // A request whose wParam and lParam name the same context is the buffered one that PaintSkin
    // sends. A double-buffered control skips only the other kind, so the parent's picture goes
    // into the buffer and not onto the screen. The result 1 reports the background as erased.
    const bool screenRequest = m.Message.WParam != static_cast<WPARAM>(m.Message.LParam);
    if (!(this->DoubleBuffered() && screenRequest)) {
      const int saved = SaveDC(m.DC);
      ExcludeClipRect(m.DC, display.Left, display.Top, display.Right, display.Bottom);
      DrawParentImage(this, m.DC);
      RestoreDC(m.DC, saved);
    }
    m.SetResult(1);
    return;
  }
  // With tabs present, the base erases everything except the display rect. With no tabs, it erases
  // the whole area.
  if (this->Tabs()->Count() > 0) {
    const int saved = SaveDC(m.DC);
    ExcludeClipRect(m.DC, display.Left, display.Top, display.Right, display.Bottom);
    Base::WMEraseBkgnd(m);
    RestoreDC(m.DC, saved);
    return;
  }
  Base::WMEraseBkgnd(m);
}

// ---- hover --------------------------------------------------------------------------------------

template <class Base>
void TFSTabSkin<Base>::SetHotTab(int value) {
  if (value == FHotTab) return;
  FHotTab = value;
  // Without a skin, or before a handle exists, the hot tab is only recorded. The strip is
  // invalidated without erase because PaintSkin sends its own erase first.
  if (!FSkinItem || !this->HandleAllocated()) return;
  const RECT strip = ToRect(TabStripRect());
  InvalidateRect(this->Handle(), &strip, FALSE);
}

template <class Base>
void TFSTabSkin<Base>::MouseMove(TShiftState shift, int x, int y) {
  Base::MouseMove(shift, x, y);
  SetHotTab(this->IndexOfTabAt(x, y));
}

template <class Base>
void TFSTabSkin<Base>::CMMouseLeave(TCMMouseEnterLeave& m) {
  Base::CMMouseLeave(m);
  SetHotTab(-1);
}

template <class Base>
void TFSTabSkin<Base>::Dispatch(TMessage& m) {
  switch (m.Msg) {
    // After the base scrolls, the whole strip is invalidated with erase so that the tabs and
    // arrows are redrawn at their new places.
    case WM_HSCROLL:
    case WM_VSCROLL: {
      Base::Dispatch(m);
      const RECT strip = ToRect(TabStripRect());
      if (this->HandleAllocated()) InvalidateRect(this->Handle(), &strip, TRUE);
      return;
    }
    case TCM_SETIMAGELIST:
      Base::Dispatch(m);
      // A new image list repaints the control and its sheets with erase.
      if (this->HandleAllocated())
        RedrawWindow(this->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
      return;
    case CM_SKINCHANGED:
      Base::Dispatch(m);
      UpdateSkin();
      return;
    default: Base::Dispatch(m); return;
  }
}

// The template's member definitions exist only in this file, so both bases in use are instantiated
// here.
template class TFSTabSkin<TCustomTabControl>;
template class TFSTabSkin<TPageControl>;

// ---- the page control ---------------------------------------------------------------------------

void TFSPageControl::DescribeClass(TClassBuilder<TFSPageControl>& c) {
  c.Property("SkinName", &TFSPageControl::SkinName, &TFSPageControl::SetSkinName)
      .Stored(&TFSPageControl::IsSkinNameStored);
  c.Property("Transparent", &TFSPageControl::Transparent, &TFSPageControl::SetTransparent).Default(0);
}

TFSPageControl::TFSPageControl(TComponent* owner) : TFSTabSkin<TPageControl>(owner) { SetParentColor(true); }

// ---- the sheet ----------------------------------------------------------------------------------

void TFSTabSheet::DescribeClass(TClassBuilder<TFSTabSheet>& c) { (void)c; }

bool TFSTabSheet::PageControlSkinned() const {
  // True only when the sheet's page control is a TFSPageControl that has a skin item. With any
  // other page control, or none, the sheet behaves as its base.
  auto* pages = dynamic_cast<TFSPageControl*>(PageControl());
  return pages && pages->SkinItem();
}

void TFSTabSheet::CreateParams(TCreateParams& params) {
  inherited::CreateParams(params);
  // CS_PARENTDC gives the sheet its parent's clipping area. Without CS_HREDRAW and CS_VREDRAW, a
  // resize repaints only the newly exposed part rather than the whole sheet.
  params.WindowClass.style |= CS_PARENTDC;
  params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

void TFSTabSheet::WMEraseBkgnd(TWMEraseBkgnd& m) {
  if (!PageControlSkinned()) {
    inherited::WMEraseBkgnd(m);
    return;
  }
  // This uses the same buffered-request test as the page control's erase. The background is always
  // reported as erased.
  const bool screenRequest = m.Message.WParam != static_cast<WPARAM>(m.Message.LParam);
  if (!(DoubleBuffered() && screenRequest)) DrawParentImage(this, m.DC);
  m.SetResult(1);
}

void TFSTabSheet::WMNCPaint(TMessage& m) {
  if (!PageControlSkinned() || BorderWidth() == 0) {
    inherited::WMNCPaint(m);
    return;
  }
  // The border shows the page control's picture under it.
  HDC dc = GetWindowDC(Handle());
  RECT client{};
  GetClientRect(Handle(), &client);
  // The client area is clipped out of the window context. Moving the origin by the border width
  // makes client coordinates line up, so the parent's picture fills just the border. A result of 0
  // marks the message handled without the base's non-client painting.
  ExcludeClipRect(dc, BorderWidth(), BorderWidth(), BorderWidth() + client.right, BorderWidth() + client.bottom);
  SetWindowOrgEx(dc, -BorderWidth(), -BorderWidth(), nullptr);
  DrawParentImage(this, dc);
  ReleaseDC(Handle(), dc);
  m.Result = 0;
}
