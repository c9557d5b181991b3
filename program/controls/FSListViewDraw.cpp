// How the list view looks: the skinned header (through a window procedure on the window's
// header control), the custom-draw protocol with progress cells and column lines, work areas,
// the border, printing, transparency and the searching animation.

#include <algorithm>
#include <cstdlib>

#include "platform/comctl/Header.h"
#include "platform/gdi/Text.h"
#include "platform/user/ScrollBars.h"
#include "platform/user/DrawControls.h"
#include "program/controls/FSListView.h"
#include "program/controls/SkinnedControl.h"
#include "program/skin/DrawUtils.h"
#include "program/skin/FSSkinEngine.h"
#include "program/skin/SkinDraw.h"
#include "rtl/Strings.h"
#include "vcl/Animate.h"
#include "vcl/Colors.h"

using namespace platform;

namespace {

// Name of the window property that holds the view pointer on the header window. HeaderProc reads
// it to find its view, and WM_NCDESTROY removes it again.
constexpr char kHeaderOwnerProp[] = "BrantwellListViewHeader";

// Restores a DC's state when it goes.
class SavedDcState {
 public:
  // SaveDC returns a level, and RestoreDC to that level undoes every pen, brush, font, mode or
  // clip change made in between, including the ones made by DrawSkinProgress. Copying is deleted
  // so the restore runs exactly once.
  explicit SavedDcState(HDC dc) : m_dc(dc), m_saved(SaveDC(dc)) {}
  ~SavedDcState() { RestoreDC(m_dc, m_saved); }
  SavedDcState(const SavedDcState&) = delete;
  SavedDcState& operator=(const SavedDcState&) = delete;

 private:
  HDC m_dc;
  int m_saved;
};

// Binds a canvas to a DC for one drawing, locked.
class CanvasOnDc {
 public:
  // The canvas is locked before it gets the DC. The destructor detaches the handle before
  // unlocking, so the canvas never keeps a DC that the caller deletes or releases afterwards, such
  // as PaintHeader's memory DC or DrawWorkAreas' window DC.
  CanvasOnDc(TCanvas* canvas, HDC dc) : m_canvas(canvas) {
    m_canvas->Lock();
    m_canvas->SetHandle(dc);
  }
  ~CanvasOnDc() {
    m_canvas->SetHandle(nullptr);
    m_canvas->Unlock();
  }
  CanvasOnDc(const CanvasOnDc&) = delete;
  CanvasOnDc& operator=(const CanvasOnDc&) = delete;

 private:
  TCanvas* m_canvas;
};

// The leading number of a text ("45%" and "7 %" give 45 and 7); false when it starts with none.
bool LeadingNumber(const AnsiString& text, int& value) {
  // strtol skips leading white space and reads base-10 digits. `end` is left on the first
  // character it did not use, so "45%" gives 45 with `end` on '%', and "%" leaves `end` on
  // `start`.
  const char* start = text.c_str();
  char* end = nullptr;
  const long parsed = std::strtol(start, &end, 10);
  // No digits were read, so `value` is left untouched.
  if (end == start) return false;
  value = static_cast<int>(parsed);
  return true;
}

// Copies each custom-draw item state bit to the matching TCustomDrawState member; bits not listed
// here are dropped.
TCustomDrawState DrawStateOfItem(UINT state) {
  TCustomDrawState result;
  if (state & CDIS_SELECTED) result.Include(cdsSelected);
  if (state & CDIS_GRAYED) result.Include(cdsGrayed);
  if (state & CDIS_DISABLED) result.Include(cdsDisabled);
  if (state & CDIS_CHECKED) result.Include(cdsChecked);
  if (state & CDIS_FOCUS) result.Include(cdsFocused);
  if (state & CDIS_DEFAULT) result.Include(cdsDefault);
  if (state & CDIS_HOT) result.Include(cdsHot);
  if (state & CDIS_MARKED) result.Include(cdsMarked);
  if (state & CDIS_INDETERMINATE) result.Include(cdsIndeterminate);
  return result;
}

// The low word holds the stage and the high word holds CDDS_ITEM and CDDS_SUBITEM. Masking lets
// CDDS_ITEMPOSTPAINT map to cdPostPaint just like CDDS_POSTPAINT. Any other value, including both
// pre-paint stages, maps to cdPrePaint.
TCustomDrawStage StageOfDraw(DWORD stage) {
  switch (stage & 0xFFFF) {
    case CDDS_POSTPAINT: return cdPostPaint;
    case CDDS_PREERASE: return cdPreErase;
    case CDDS_POSTERASE: return cdPostErase;
    default: return cdPrePaint;
  }
}

}  // namespace

// ---- header ----------------------------------------------------------------------------------

void TFSCustomListView::UpdateHeaderSkin() {
  // FHeaderSkin is null when there is no skin engine or the name is not found; every header
  // drawing path then falls back to the plain button face.
  FHeaderSkin = SkinEngine ? SkinEngine->GetSkinItem(HeaderSkinName) : nullptr;
  InvalidateHeader();
}

void TFSCustomListView::InvalidateHeader() {
  // Does nothing until a header has been subclassed, or after it was destroyed. TRUE makes the
  // next paint send WM_ERASEBKGND.
  if (FHeaderHandle) InvalidateRect(FHeaderHandle, nullptr, TRUE);
}

void TFSCustomListView::ResolveProgressPart() {
  // Resolves only once: after FProgressPart is set, changing ProgressSkinName or
  // ProgressSkinPartIndex has no effect. With no engine or no name it stays null, and that null is
  // what DrawSkinProgress receives.
  if (FProgressPart || !SkinEngine || ProgressSkinName.empty()) return;
  if (TSkinItem* item = SkinEngine->GetSkinItem(ProgressSkinName)) FProgressPart = item->GetPart(ProgressSkinPartIndex);
}

// The property is set before the window procedure is replaced, so the first message that reaches
// HeaderProc already finds the view. The previous procedure is kept for CallHeaderDefault and for
// the restore at WM_NCDESTROY.
void TFSCustomListView::SubclassHeader(HWND header) {
  FHeaderHandle = header;
  SetPropA(header, kHeaderOwnerProp, reinterpret_cast<HANDLE>(this));
  FDefHeaderProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(header, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TFSCustomListView::HeaderProc)));
}

LRESULT TFSCustomListView::HeaderProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Once WM_NCDESTROY has removed the property, any message that still arrives goes to
  // DefWindowProcA.
  auto* view = reinterpret_cast<TFSCustomListView*>(GetPropA(window, kHeaderOwnerProp));
  if (!view) return DefWindowProcA(window, msg, wParam, lParam);
  return view->HeaderWndProc(msg, wParam, lParam);
}

LRESULT TFSCustomListView::CallHeaderDefault(UINT msg, WPARAM wParam, LPARAM lParam) {
  return CallWindowProcA(FDefHeaderProc, FHeaderHandle, msg, wParam, lParam);
}

// Adds up the column widths in collection order from the header's left edge and returns the
// collection index whose span holds x. A boundary belongs to the left column: with widths 100 and
// 80, x=100 gives 0, x=150 gives 1 and x=200 gives -1.
int TFSCustomListView::SectionAt(int x) {
  int left = 0;
  for (int i = 0; i < FListColumns->Count(); ++i) {
    const int width = FListColumns->Items(i)->Width();
    if (x >= left && x <= left + width) return i;
    left += width;
  }
  return -1;
}

// The hot and pressed looks come from the skin whatever the theme: a change repaints.
void TFSCustomListView::SetHotSection(int value) {
  // Only a real change repaints the header, so the many WM_MOUSEMOVE calls with the same section
  // cost nothing.
  if (FHotSection == value) return;
  FHotSection = value;
  InvalidateHeader();
}

void TFSCustomListView::SetPressedSection(int value) {
  if (FPressedSection == value) return;
  FPressedSection = value;
  InvalidateHeader();
}

// Runs when a column drag in the header has ended. It reorders the collection so that its order
// matches the window's display order.
void TFSCustomListView::TakeOverColumnOrder() {
  const int count = FListColumns->Count();
  std::vector<int> order(static_cast<size_t>(count));
  // Fills `order` with one entry per display position; each entry is matched against the columns'
  // OrderTag values.
  Perform(LVM_GETCOLUMNORDERARRAY, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(order.data()));
  // BeginUpdate and EndUpdate group the moves into one collection update.
  FListColumns->BeginUpdate();
  // For each display position i, the column whose OrderTag equals order[i] is moved to index i.
  // The inner loop searches the whole collection because earlier moves shift the items. Example:
  // order {2,0,1} first moves the column tagged 2 to index 0, then the one tagged 0 to index 1.
  for (int i = 0; i < count; ++i)
    for (int j = 0; j < count; ++j)
      if (FListColumns->Items(j)->OrderTag() == order[static_cast<size_t>(i)]) {
        FListColumns->Items(j)->TCollectionItem::SetIndex(i);
        break;
      }
  FListColumns->EndUpdate();
  if (OnColumnDragged) OnColumnDragged(this);
  // Cleared last so that the next WM_CAPTURECHANGED does not take the order over a second time.
  FUpdatingColumnOrder = false;
}

LRESULT TFSCustomListView::HeaderWndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND header = FHeaderHandle;
  switch (msg) {
    // A WM_PAINT that carries a DC in wParam is drawn into that DC. BeginPaint and EndPaint are
    // used only when wParam is null.
    case WM_PAINT: {
      PAINTSTRUCT ps{};
      HDC dc = reinterpret_cast<HDC>(wParam);
      const bool begun = dc == nullptr;
      if (begun) dc = BeginPaint(header, &ps);
      // The whole header is drawn by PaintHeader when it is owner drawn or shows sort marks, and
      // headers are visible. Otherwise the header paints itself and the arrows are laid over that.
      if ((FOwnerDrawHeader || FShowSortMark) && FShowColumnHeaders) {
        PaintHeader(dc);
      } else {
        CallHeaderDefault(WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
        if (FShowSortMark) {
          CanvasOnDc bound(FHeaderCanvas.get(), dc);
          FHeaderCanvas->Font()->Assign(FFont.get());
          for (int i = 0; i < FListColumns->Count(); ++i) {
            // `i` is the display position: HDM_ORDERTOINDEX gives the header item at that
            // position, and HDM_GETITEMRECT gives that item's rectangle.
            const int index = static_cast<int>(CallHeaderDefault(HDM_ORDERTOINDEX, static_cast<WPARAM>(i), 0));
            RECT section{};
            CallHeaderDefault(HDM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&section));
            TFSListColumn* column = FListColumns->Items(i);
            if (column->SortMark() == smsNone) continue;
            const int textWidth = FHeaderCanvas->TextWidth(column->Caption());
            // The arrow is drawn only if the section is at least 21 px wider than the caption. The
            // arrow starts 5+4 px past the section's left edge plus the text width: a 60 px
            // caption needs 81 px and puts the arrow at left+69.
            if (section.right - section.left >= textWidth + 21)
              DrawSortArrow(column->SortMark() == smsAsc,
                            TRect(section.left + 5 + textWidth + 4, section.top, section.right, section.bottom));
          }
        }
      }
      if (begun) EndPaint(header, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      // Returning 1 tells the caller the background is done; for a skinned owner-drawn header the
      // skin paint covers the whole client area.
      if (FOwnerDrawHeader && FHeaderSkin) return 1;
      return CallHeaderDefault(msg, wParam, lParam);
    // The default layout runs first. Then the height is replaced by FHeaderHeight or, when that is
    // negative, by the height of skin part 0, state 0. If neither exists, the default stands.
    case HDM_LAYOUT: {
      const LRESULT result = CallHeaderDefault(msg, wParam, lParam);
      if (!FShowColumnHeaders) return result;
      int height = FHeaderHeight;
      if (height < 0) {
        TSkinItemState* state = FOwnerDrawHeader && FHeaderSkin ? FHeaderSkin->GetPartStateByIndex(0, 0) : nullptr;
        if (!state) return result;
        height = state->GetHeight();
      }
      auto* layout = reinterpret_cast<HDLAYOUT*>(lParam);
      // The list area's top is moved by the same amount as the height change. Example: a default
      // height of 20 and a skin height of 24 add 4 to prc->top and set cy to 24.
      if (layout && layout->pwpos && layout->prc && height != layout->pwpos->cy) {
        layout->prc->top += height - layout->pwpos->cy;
        layout->pwpos->cy = height;
        InvalidateHeader();
      }
      return result;
    }
    case WM_MOUSEMOVE: {
      const LRESULT result = CallHeaderDefault(msg, wParam, lParam);
      // Tracking is requested only while no section is hot. The request ends with the next
      // WM_MOUSELEAVE, which sets the hot section back to -1, so each entry into the header asks
      // once.
      if (FHotSection == -1) {
        TRACKMOUSEEVENT track{};
        track.cbSize = sizeof(track);
        track.dwFlags = TME_HOVER | TME_LEAVE;
        track.hwndTrack = header;
        track.dwHoverTime = 0;
        TrackMouseEvent(&track);
      }
      HDHITTESTINFO hit{};
      hit.pt = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      CallHeaderDefault(HDM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
      // The hot section is set only when the hit test reports a position on a section; over a
      // divider or the empty area to the right it goes back to -1.
      SetHotSection(hit.flags & HHT_ONHEADER ? SectionAt(hit.pt.x) : -1);
      return result;
    }
    case WM_MOUSELEAVE: {
      const LRESULT result = CallHeaderDefault(msg, wParam, lParam);
      SetHotSection(-1);
      return result;
    }
    case WM_LBUTTONDOWN: {
      const LRESULT result = CallHeaderDefault(msg, wParam, lParam);
      HDHITTESTINFO hit{};
      hit.pt = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      CallHeaderDefault(HDM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
      // The pressed section is recorded only when the button goes down on a section. WM_LBUTTONUP
      // clears it again.
      if (hit.flags & HHT_ONHEADER) SetPressedSection(SectionAt(hit.pt.x));
      InvalidateHeader();
      return result;
    }
    case WM_LBUTTONUP: {
      const LRESULT result = CallHeaderDefault(msg, wParam, lParam);
      SetPressedSection(-1);
      InvalidateHeader();
      return result;
    }
    case WM_CAPTURECHANGED:
      // The column order is taken over before the header's default handling of the capture change.
      if (FUpdatingColumnOrder) TakeOverColumnOrder();
      return CallHeaderDefault(msg, wParam, lParam);
    case WM_SETCURSOR:
      // When resizing is not allowed, the header's own cursor handling is skipped while the cursor
      // is over a divider, so the resize cursor it would show is not set.
      if (!FAllowColumnResize) {
        POINT p{};
        GetCursorPos(&p);
        ::ScreenToClient(header, &p);
        HDHITTESTINFO hit{};
        hit.pt = p;
        CallHeaderDefault(HDM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
        if (hit.flags & HHT_ONDIVIDER) return 0;
      }
      return CallHeaderDefault(msg, wParam, lParam);
    case WM_NCHITTEST:
      // At design time HTTRANSPARENT passes mouse hits on the header through to the list view
      // underneath.
      if (ComponentState().Contains(csDesigning)) return HTTRANSPARENT;
      return CallHeaderDefault(msg, wParam, lParam);
    case WM_NCDESTROY: {
      // The previous procedure is copied first because the field is cleared before the final call.
      // The original procedure and property are restored, and the handle and sections are reset so
      // InvalidateHeader and PaintHeader do nothing until the next header is subclassed.
      WNDPROC previous = FDefHeaderProc;
      RemovePropA(header, kHeaderOwnerProp);
      SetWindowLongPtrA(header, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
      FHeaderHandle = nullptr;
      FDefHeaderProc = nullptr;
      FHotSection = FPressedSection = -1;
      return CallWindowProcA(previous, header, msg, wParam, lParam);
    }
    default: return CallHeaderDefault(msg, wParam, lParam);
  }
}

void TFSCustomListView::PaintHeader(HDC dc) {
  // Does nothing without a header. An empty client area still gets a 1x1 bitmap below, because a
  // zero-sized compatible bitmap cannot be created.
  if (!FHeaderHandle) return;
  RECT client{};
  if (!GetClientRect(FHeaderHandle, &client)) return;
  const TRect r(client);
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, std::max(1, r.Width()), std::max(1, r.Height()));
  HGDIOBJ old = SelectObject(memory, bitmap);
  {
    // Everything is drawn into the memory bitmap and copied to `dc` by a single BitBlt. The canvas
    // is bound only inside this block, so it is detached before the bitmap is deselected and
    // deleted.
    CanvasOnDc bound(FHeaderCanvas.get(), memory);
    CallHeaderDefault(WM_ERASEBKGND, reinterpret_cast<WPARAM>(memory), reinterpret_cast<LPARAM>(memory));
    if (!FOwnerDrawHeader || !FHeaderSkin) {
      // Erase did nothing for a skinned header; a plain one gets the button face.
      FHeaderCanvas->Brush()->SetColor(clBtnFace);
      FHeaderCanvas->FillRect(r);
    }
    const int count = FListColumns->Count();
    // With no columns, a zero-width section at the left edge is passed with `last` set, so the
    // whole client area is painted as the space after the last section.
    if (count == 0) DrawHeaderSection(nullptr, r, TRect(r.Left, r.Top, r.Left, r.Bottom), 0, true, true);
    for (int i = 0; i < count; ++i) {
      const int index = static_cast<int>(CallHeaderDefault(HDM_ORDERTOINDEX, static_cast<WPARAM>(i), 0));
      RECT section{};
      CallHeaderDefault(HDM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&section));
      // The display position `i` is what FHotSection and FPressedSection are compared with.
      // `first` and `last` come from the header item index, not from the position.
      DrawHeaderSection(FListColumns->Items(i), r, TRect(section), i, index == 0, index >= count - 1);
    }
  }
  BitBlt(dc, 0, 0, r.Width(), r.Height(), memory, 0, 0, SRCCOPY);
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
}

void TFSCustomListView::DrawHeaderSection(TFSListColumn* column, const TRect& client, const TRect& section,
                                          int position, bool first, bool last) {
  TCanvas* canvas = FHeaderCanvas.get();
  canvas->Font()->Assign(FFont.get());
  // Hot and pressed come from the display position of this section.
  const bool hot = position == FHotSection, pressed = position == FPressedSection;
  // Draws a skin state with that state's font applied to the canvas, so a caption drawn afterwards
  // uses that font. With no state it draws a button face with a raised edge.
  auto paint = [&](TSkinItemState* state, const TRect& rect) {
    if (state) {
      state->Font.ApplyToFont(canvas->Font());
      state->Draw(canvas, rect);
      return;
    }
    canvas->Brush()->SetColor(clBtnFace);
    canvas->FillRect(rect);
    RECT edge = rect;
    DrawEdge(canvas->Handle(), &edge, EDGE_RAISED, BF_RECT | BF_ADJUST);
  };
  TSkinItemState* state = FHeaderSkin && FOwnerDrawHeader ? FHeaderSkin->GetPartState(0, true, hot, pressed) : nullptr;
  if (column) {
    paint(state, section);
    DrawSectionCaption(column, section);
  }
  if (last) {
    // The space right of the last section is painted with part 0, state 0, whatever the hot or
    // pressed state of the section.
    TSkinItemState* rest = FHeaderSkin && FOwnerDrawHeader ? FHeaderSkin->GetPartStateByIndex(0, 0) : nullptr;
    const TRect area(section.Right, client.Top, client.Right, client.Bottom);
    if (area.Width() > 0) paint(rest, area);
  }
  // Dividers come from skin part 1. They are drawn just left of each section's left edge (inside
  // the previous section) except for the item at index 0, and also at the inner right edge of the
  // last item. With no column nothing is drawn here.
  TSkinItemState* divider = FHeaderSkin && FOwnerDrawHeader ? FHeaderSkin->GetPartStateByIndex(1, 0) : nullptr;
  if (!divider || !column) return;
  const int width = divider->GetWidth();
  if (!first) divider->Draw(canvas, TRect(section.Left - width, section.Top, section.Left, section.Bottom));
  if (last) divider->Draw(canvas, TRect(section.Right - width, section.Top, section.Right, section.Bottom));
}

void TFSCustomListView::DrawSectionCaption(TFSListColumn* column, const TRect& section) {
  TCanvas* canvas = FHeaderCanvas.get();
  // Example: a 24 px high section gives 24*2/4-1 = 11.
  const int arrowSize = section.Height() * 2 / 4 - 1;
  const bool hasMark = FShowSortMark && column->SortMark() != smsNone;
  const AnsiString caption = column->Caption();
  const int textWidth = canvas->TextWidth(caption);
  TRect text = section;
  int arrowX = 0;
  UINT align = DT_LEFT;
  switch (column->Alignment()) {
    // The caption sits 5 px in from the left, and the arrow starts 4 px after the text.
    case taLeftJustify:
      text.Left += 5;
      arrowX = text.Left + textWidth + 4;
      break;
    case taRightJustify:
      align = DT_RIGHT;
      // With a mark, arrowSize+9 px are kept free on the right (20 px for a 24 px section), and
      // the arrow starts 4 px into that space.
      if (hasMark) {
        text.Right -= arrowSize + 9;
        arrowX = text.Right + 4;
      } else {
        text.Right -= 5;
      }
      break;
    case taCenter:
      align = DT_CENTER;
      // The text rectangle loses half of the arrow's room, so centred text moves left. The arrow
      // is placed half of textWidth+4 right of the middle: section 0..100 with a 40 px caption
      // gives arrowX = 72.
      if (hasMark) text.Right -= (arrowSize + 4) / 2;
      arrowX = (section.Right - section.Left + textWidth + 4) / 2 + section.Left;
      break;
  }
  canvas->Brush()->SetStyle(bsClear);
  RECT rect = text;
  SetBkMode(canvas->Handle(), TRANSPARENT);
  DrawTextA(canvas->Handle(), caption.c_str(), static_cast<int>(caption.size()), &rect,
            DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX | align);
  // The next section and the next paint fill with this brush: it must not stay clear.
  canvas->Brush()->SetStyle(bsSolid);
  // The arrow is drawn only for an ascending or descending mark, and only when sort marks are
  // shown.
  if (FShowSortMark && (column->SortMark() == smsAsc || column->SortMark() == smsDesc))
    DrawSortArrow(column->SortMark() == smsAsc, TRect(arrowX, section.Top, section.Right, section.Bottom));
}

void TFSCustomListView::DrawSortArrow(bool up, const TRect& rect) {
  TCanvas* canvas = FHeaderCanvas.get();
  const int height = rect.Height();
  // Example: height 24 gives size 12, half 6 and y = top+9, so the triangle is 12 px wide and 6 px
  // high, centred vertically in the rectangle.
  const int size = height * 2 / 4;
  const int half = size / 2;
  const int x = rect.Left, y = (height - half) / 2 + rect.Top;
  const TColor grey = static_cast<TColor>(0x808080);
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(grey);
  canvas->Pen()->SetStyle(psSolid);
  canvas->Pen()->SetColor(grey);
  canvas->Font()->SetColor(grey);
  // An isosceles triangle `half` high and twice that wide.
  if (up) canvas->Polygon({TPoint{x, y + half}, TPoint{x + half, y}, TPoint{x + 2 * half, y + half}});
  else canvas->Polygon({TPoint{x, y}, TPoint{x + half, y + half}, TPoint{x + 2 * half, y}});
}

// ---- custom draw -----------------------------------------------------------------------------

bool TFSCustomListView::IsCustomDrawn(TCustomDrawTarget target, TCustomDrawStage stage) {
  // Tells which custom-draw notifications to ask the control for. At pre-paint, the control target
  // answers yes whenever any item or sub-item event exists, because the item notifications are
  // only requested from the control's pre-paint answer.
  bool result = false;
  if (stage == cdPrePaint) {
    switch (target) {
      case dtControl:
        result = OnCustomDraw || OnAdvancedCustomDraw || OnCustomDrawItem || OnAdvancedCustomDrawItem ||
                 OnCustomDrawSubItem || OnAdvancedCustomDrawSubItem;
        break;
      case dtItem:
        result = OnCustomDrawItem || OnAdvancedCustomDrawItem || OnCustomDrawSubItem || OnAdvancedCustomDrawSubItem;
        break;
      case dtSubItem: result = OnCustomDrawSubItem || OnAdvancedCustomDrawSubItem; break;
    }
  } else {
    switch (target) {
      case dtControl: result = static_cast<bool>(OnAdvancedCustomDraw) || OnAdvancedCustomDrawItem || OnAdvancedCustomDrawSubItem; break;
      case dtItem: result = OnAdvancedCustomDrawItem || OnCustomDrawItem; break;
      case dtSubItem: result = OnAdvancedCustomDrawSubItem || OnCustomDrawSubItem; break;
    }
  }
  // In report view the progress column needs every sub-item's pre-paint, and sub-item editing
  // needs the item post-paint that draws the caption.
  if (FViewStyle == vsReport) {
    if (target == dtSubItem && FProgressColumn != -1) result = true;
    if (target == dtItem && FEditSubItem >= 1) result = true;
  }
  // The column lines are drawn at the control's pre-paint.
  if (stage == cdPrePaint && (FColLines || FRowLines)) result = true;
  return result;
}

bool TFSCustomListView::CustomDraw(const TRect& rect, TCustomDrawStage stage) {
  // Both events share `defaultDraw`, so either one can turn default drawing off. OnCustomDraw
  // fires only at pre-paint; the advanced event fires at every stage.
  bool defaultDraw = true;
  if (stage == cdPrePaint && OnCustomDraw) OnCustomDraw(this, rect, defaultDraw);
  if (OnAdvancedCustomDraw) OnAdvancedCustomDraw(this, rect, stage, defaultDraw);
  if (stage == cdPrePaint) DrawColumnLines(cdPrePaint);
  return defaultDraw;
}

TColor TFSCustomListView::GetItemTextColor(TFSListItem* item) {
  // While a sub-item is edited, the caption is always drawn in the font colour. Otherwise a
  // selected item gets highlight text when focused, and button text when unfocused with
  // HideSelection off. An unfocused selection with HideSelection on uses the font colour.
  if (FEditSubItem > 0) return FFont->Color();
  if (item && item->Selected() && (!FHideSelection || Focused()))
    return !FHideSelection && !Focused() ? clBtnText : clHighlightText;
  return FFont->Color();
}

bool TFSCustomListView::CustomDrawItem(TFSListItem* item, TCustomDrawState state, TCustomDrawStage stage) {
  bool defaultDraw = true;
  if (!item) return defaultDraw;
  if (stage == cdPrePaint && OnCustomDrawItem) OnCustomDrawItem(this, item, state, defaultDraw);
  if (OnAdvancedCustomDrawItem) OnAdvancedCustomDrawItem(this, item, state, stage, defaultDraw);
  if (defaultDraw && stage == cdPostPaint && FEditSubItem >= 1) {
    // The control shows no caption while a sub-item is edited (display information hands it an
    // empty one): the caption is drawn here.
    TRect r = item->DisplayRect(drLabel);
    // Inset from the label rectangle, 2 px on the left and 3 px on the right.
    r.Left += 2;
    r.Right -= 3;
    SetBkMode(FCanvas->Handle(), TRANSPARENT);
    SetTextColor(FCanvas->Handle(), ColorToRGB(GetItemTextColor(item)));
    RECT rect = r;
    const AnsiString caption = item->Caption();
    DrawTextA(FCanvas->Handle(), caption.c_str(), static_cast<int>(caption.size()), &rect,
              DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
  }
  return defaultDraw;
}

bool TFSCustomListView::CustomDrawSubItem(TFSListItem* item, int subItem, TCustomDrawState state,
                                          TCustomDrawStage stage) {
  bool defaultDraw = true;
  if (!item) return defaultDraw;
  if (stage == cdPrePaint && OnCustomDrawSubItem) OnCustomDrawSubItem(this, item, subItem, state, defaultDraw);
  if (OnAdvancedCustomDrawSubItem) OnAdvancedCustomDrawSubItem(this, item, subItem, state, stage, defaultDraw);
  // The progress bar is drawn only at pre-paint of the progress column. Column n reads
  // SubItems[n-1], so an item with fewer than n sub-items is left to the default drawing.
  if (subItem != FProgressColumn || item->SubItems()->Count() < subItem || stage != cdPrePaint) return defaultDraw;
  int value = 0;
  // The cell text must start with a number: "45%" shows 45 on a 0 to 100 scale. Text with no
  // leading number is drawn normally.
  if (!LeadingNumber(item->SubItems()->Get(subItem - 1), value)) return defaultDraw;
  RECT cell{};
  // LVM_GETSUBITEMRECT takes the sub-item index in `top` and the rectangle kind in `left`.
  cell.top = subItem;
  cell.left = LVIR_BOUNDS;
  Perform(LVM_GETSUBITEMRECT, static_cast<WPARAM>(item->Index()), reinterpret_cast<LPARAM>(&cell));
  {
    // DC changes made by the skin drawing are undone when this block ends. The canvas brush and
    // font are assigned again from the view's own objects so the canvas matches the restored DC.
    SavedDcState saved(FCanvas->Handle());
    SetBkMode(FCanvas->Handle(), TRANSPARENT);
    DrawSkinProgress(FCanvas.get(), TRect(cell), FProgressPart, value, 0, 100, FProgLabelCenter);
    FCanvas->Brush()->Assign(FBrush.get());
    FCanvas->Font()->Assign(FFont.get());
  }
  SetBkMode(FCanvas->Handle(), TRANSPARENT);
  // False means CDRF_SKIPDEFAULT, so the control does not draw the cell text over the bar,
  // whatever the events set.
  return false;
}

void TFSCustomListView::CustomDrawNotify(TWMNotify& m) {
  auto* cd = reinterpret_cast<NMLVCUSTOMDRAW*>(m.NMHdr);
  const DWORD drawStage = cd->nmcd.dwDrawStage;
  const TCustomDrawStage stage = StageOfDraw(drawStage);
  // The canvas stays locked for the whole notification. The result starts as CDRF_DODEFAULT so
  // that the early return for sub-item 0 keeps it.
  TCanvasLock lock(FCanvas.get());
  m.SetResult(CDRF_DODEFAULT);
  HDC dc = cd->nmcd.hdc;
  auto bind = [&] {
    FCanvas->SetHandle(dc);
    FCanvas->Font()->Assign(FFont.get());
    FCanvas->Brush()->Assign(FBrush.get());
  };
  // Control stages: the control events run with the canvas bound to the notification's DC. If
  // pre-paint is not skipped, the item, post-paint and sub-item notifications are requested
  // according to IsCustomDrawn.
  if (!(drawStage & CDDS_ITEM)) {
    LRESULT result = CDRF_DODEFAULT;
    if (IsCustomDrawn(dtControl, stage)) {
      bind();
      if (!CustomDraw(ClientRect(), stage)) result = CDRF_SKIPDEFAULT;
      FCanvas->SetHandle(nullptr);
    }
    if (stage == cdPrePaint && result != CDRF_SKIPDEFAULT) {
      // The cdPreErase query goes through IsCustomDrawn's non-pre-paint branch, so the item
      // advanced events or OnCustomDrawItem alone are enough to request item notifications.
      if (IsCustomDrawn(dtItem, cdPrePaint) || IsCustomDrawn(dtItem, cdPreErase)) result |= CDRF_NOTIFYITEMDRAW;
      if (IsCustomDrawn(dtItem, cdPostPaint)) result |= CDRF_NOTIFYPOSTPAINT;
      if (IsCustomDrawn(dtItem, cdPostErase)) result |= CDRF_NOTIFYPOSTERASE;
      if (IsCustomDrawn(dtSubItem, cdPrePaint) || IsCustomDrawn(dtSubItem, cdPostPaint)) result |= CDRF_NOTIFYSUBITEMDRAW;
    }
    m.SetResult(result);
    return;
  }
  const bool subItemStage = (drawStage & CDDS_SUBITEM) != 0;
  // Column 0 is drawn through the item stage, so its sub-item stage is passed over with the
  // default result.
  if (subItemStage && cd->iSubItem == 0) return;
  const int row = static_cast<int>(cd->nmcd.dwItemSpec);
  // In owner-data mode the row's item comes from ItemOfRow; otherwise it comes from the row's
  // lParam. The index lookup is the fallback when either gives null.
  TFSListItem* item = FOwnerData ? ItemOfRow(row, 0, nullptr) : reinterpret_cast<TFSListItem*>(cd->nmcd.lItemlParam);
  if (!item) item = ItemFromIndex(row);
  const TCustomDrawState state = DrawStateOfItem(cd->nmcd.uItemState);
  bind();
  // The canvas starts with the colours the control is about to use. Only colours that an event
  // changed are written back into the notification, so the control draws the text with them.
  FCanvas->Font()->SetColor(static_cast<TColor>(cd->clrText));
  FCanvas->Brush()->SetColor(static_cast<TColor>(cd->clrTextBk));
  const TColor fontBefore = FCanvas->Font()->Color(), brushBefore = FCanvas->Brush()->Color();
  const bool drawn = subItemStage ? CustomDrawSubItem(item, cd->iSubItem, state, stage) : CustomDrawItem(item, state, stage);
  LRESULT result = CDRF_DODEFAULT;
  if (!drawn) {
    result = CDRF_SKIPDEFAULT;
  } else if (stage == cdPrePaint) {
    if (FCanvas->Font()->Color() != fontBefore) cd->clrText = ColorToRGB(FCanvas->Font()->Color());
    if (FCanvas->Brush()->Color() != brushBefore) cd->clrTextBk = ColorToRGB(FCanvas->Brush()->Color());
    if (subItemStage) {
      // A sub-item pre-paint can request only its own post-paint; an item pre-paint requests its
      // post stages and the sub-item notifications.
      if (IsCustomDrawn(dtSubItem, cdPostPaint)) result |= CDRF_NOTIFYPOSTPAINT;
    } else {
      if (IsCustomDrawn(dtItem, cdPostPaint)) result |= CDRF_NOTIFYPOSTPAINT;
      if (IsCustomDrawn(dtItem, cdPostErase)) result |= CDRF_NOTIFYPOSTERASE;
      if (IsCustomDrawn(dtSubItem, cdPrePaint) || IsCustomDrawn(dtSubItem, cdPostPaint)) result |= CDRF_NOTIFYSUBITEMDRAW;
    }
  }
  FCanvas->SetHandle(nullptr);
  m.SetResult(result);
}

// ---- lines, work areas, painting -------------------------------------------------------------

void TFSCustomListView::DrawColumnLines(TCustomDrawStage stage) {
  // Only column lines are drawn here; a header and a bound canvas are required.
  if (!FColLines || !FHeaderHandle || !FCanvas->HandleAllocated()) return;
  const TRect client = ClientRect();
  const int scroll = GetScrollPos(Handle(), SB_HORZ);
  if (stage == cdPrePaint && FLinesWidth >= 2) return;
  TPen* pen = FCanvas->Pen();
  // Pre-paint, and a width of 0, draw 1 px lines in the background colour. Post-paint uses
  // LinesWidth and LinesColor.
  if (stage == cdPrePaint || FLinesWidth == 0) {
    pen->SetWidth(1);
    pen->SetColor(FColor);
  } else {
    pen->SetWidth(FLinesWidth);
    pen->SetColor(FLinesColor);
  }
  for (int i = 0; i < FListColumns->Count(); ++i) {
    const int index = static_cast<int>(SendMessageA(FHeaderHandle, HDM_ORDERTOINDEX, static_cast<WPARAM>(i), 0));
    RECT section{};
    SendMessageA(FHeaderHandle, HDM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&section));
    // Each line sits at its section's right edge, shifted by the horizontal scroll, and pre-paint
    // lines sit 1 px further left. Example: right edge 150 and scroll 30 put the post-paint line
    // at 119 and the pre-paint line at 118.
    int x = section.right - scroll - 1;
    if (stage == cdPrePaint) --x;
    FCanvas->MoveTo(x, client.Top);
    FCanvas->LineTo(x, client.Bottom);
  }
  SetBkMode(FCanvas->Handle(), TRANSPARENT);
}

void TFSCustomListView::PaintWindow(HDC dc) {
  // The column lines are drawn after the inherited paint, so they lie on top of it.
  inherited::PaintWindow(dc);
  CanvasOnDc bound(FCanvas.get(), dc);
  DrawColumnLines(cdPostPaint);
}

void TFSCustomListView::DrawWorkAreas(HDC) {
  if (!HandleAllocated() || FWorkAreas->Count() == 0) return;
  // The DC argument is not used; the window's own DC is fetched and released here.
  HDC dc = GetDC(Handle());
  {
    CanvasOnDc bound(FCanvas.get(), dc);
    POINT origin{};
    Perform(LVM_GETORIGIN, 0, reinterpret_cast<LPARAM>(&origin));
    FCanvas->Brush()->SetStyle(bsClear);
    for (int i = 0; i < FWorkAreas->Count(); ++i) {
      TFSWorkArea* area = FWorkAreas->Items(i);
      FCanvas->Pen()->SetStyle(psDot);
      FCanvas->Pen()->SetColor(area->Color());
      TRect r = area->Rect();
      // Work-area rectangles are in view coordinates; subtracting the origin from LVM_GETORIGIN
      // gives client coordinates.
      r = TRect(r.Left - origin.x, r.Top - origin.y, r.Right - origin.x, r.Bottom - origin.y);
      FCanvas->Rectangle(r);
      if (!area->DisplayName().empty()) {
        FCanvas->Pen()->SetStyle(psSolid);
        FCanvas->Font()->SetColor(area->Color());
        // The name is written with its top at the rectangle's bottom edge, in the area's colour.
        FCanvas->TextOut(r.Left, r.Bottom, area->DisplayName());
      }
    }
  }
  ReleaseDC(Handle(), dc);
}

void TFSCustomListView::NCPaint(TMessage& m) {
  inherited::Dispatch(m);
  // The one-colour frame is drawn only for a single border without Ctl3D, over the region passed
  // in wParam, after the inherited non-client paint.
  if (FBorderStyle == bsSingle && !Ctl3D())
    DrawWindowFrame(Handle(), reinterpret_cast<HRGN>(m.WParam), clNone, FBorderColor, false);
}

void TFSCustomListView::PrintWindow(TMessage& m) {
  auto* dc = reinterpret_cast<HDC>(m.WParam);
  const bool frame = !Ctl3D() && FBorderStyle == bsSingle && (m.LParam & PRF_NONCLIENT);
  // Without a header skin, printing is the inherited one plus the one-colour frame when
  // PRF_NONCLIENT asks for it.
  if (!FHeaderSkin) {
    inherited::Dispatch(m);
    if (frame) DrawFrameColors(dc, TRect(0, 0, Width(), Height()), clNone, FBorderColor, false);
    return;
  }
  const bool buffered = FDoubleBuffered;
  // Double buffering is off during the inherited print and restored at the end.
  FDoubleBuffered = false;
  inherited::Dispatch(m);
  // The header and frame are skipped when the view is hidden and no DC was given, or when
  // PRF_CHECKVISIBLE is set.
  if (!((!Visible() && !dc) || (m.LParam & PRF_CHECKVISIBLE))) {
    if (FOwnerDrawHeader && FHeaderHandle) {
      // The header's client origin lies inside the view's border: 2 px with Ctl3D, 1 px flat, 0
      // without a border. The window origin is shifted by that amount before PaintHeader.
      const int border = FBorderStyle == bsSingle ? (Ctl3D() ? 2 : 1) : 0;
      POINT old{};
      OffsetWindowOrgEx(dc, -border, -border, &old);
      PaintHeader(dc);
      SetWindowOrgEx(dc, old.x, old.y, nullptr);
    }
    if (frame) DrawFrameColors(dc, TRect(0, 0, Width(), Height()), clNone, FBorderColor, false);
  }
  FDoubleBuffered = buffered;
}

// ---- animation -------------------------------------------------------------------------------

void TFSCustomListView::SetShowAnimate(bool value) {
  // The animation control is made once with the view as owner and parent, and is reused
  // afterwards.
  if (FShowAnimate == value) return;
  FShowAnimate = value;
  if (value) {
    if (!FAnimate) {
      FAnimate = new TAnimate(this);
      FAnimate->SetParent(this);
      FAnimate->SetTransparent(true);
      FAnimate->SetAutoSize(true);
      FAnimate->SetCenter(true);
    }
    // Before showing, the background follows the view's colour and the common find-folder clip is
    // loaded.
    FAnimate->SetColor(FColor);
    FAnimate->SetCommonAVI(aviFindFolder);
    CenterAnimation();
    FAnimate->SetActive(true);
    FAnimate->SetVisible(true);
    // With a window already made, it is shown without activation and raised above the view's other
    // child windows.
    if (FAnimate->HandleAllocated()) {
      ShowWindow(FAnimate->Handle(), SW_SHOWNOACTIVATE);
      SetWindowPos(FAnimate->Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
  } else if (FAnimate) {
    // Hiding only stops and hides the control; it is not freed here.
    FAnimate->SetActive(false);
    FAnimate->SetVisible(false);
  }
}

void TFSCustomListView::CenterAnimation() {
  if (!FAnimate) return;
  // Centred in the view's outer size: an 80x50 animation in a 300x200 view goes to (110, 75).
  FAnimate->SetBounds((Width() - FAnimate->Width()) / 2, (Height() - FAnimate->Height()) / 2, FAnimate->Width(),
                      FAnimate->Height());
}
