// The list view's message dispatch and its window class.

#include <algorithm>
#include <cstring>

#include "platform/comctl/ListViewControl.h"
#include "platform/kernel/Unicode.h"
#include "platform/user/ScrollBars.h"

namespace platform::listview_detail {

// ---- messages --------------------------------------------------------------------------------

LRESULT ListView::Handle(UINT msg, WPARAM wParam, LPARAM lParam) {
  // Dispatches every window message to the list view. LVM_ messages read or change the control's
  // fields and helpers, and window messages drive creation, painting, input and teardown. Anything
  // not handled here falls through to DefWindowProcW at the end. Setters that change what is drawn
  // either invalidate directly, gated by m_redraw, or call LayoutChanged so rows are laid out
  // again.
  switch (msg) {
    case LVM_GETBKCOLOR: return static_cast<LRESULT>(m_bkColor);
    // Each color setter returns TRUE and repaints the whole client only while redrawing is on;
    // with WM_SETREDRAW off, the new color shows on the repaint that turning redraw back on
    // triggers.
    case LVM_SETBKCOLOR:
      m_bkColor = static_cast<COLORREF>(lParam);
      if (m_redraw) InvalidateRect(m_hwnd, nullptr, TRUE);
      return TRUE;
    case LVM_GETTEXTCOLOR: return static_cast<LRESULT>(m_textColor);
    case LVM_SETTEXTCOLOR:
      m_textColor = static_cast<COLORREF>(lParam);
      if (m_redraw) InvalidateRect(m_hwnd, nullptr, TRUE);
      return TRUE;
    case LVM_GETTEXTBKCOLOR: return static_cast<LRESULT>(m_textBkColor);
    case LVM_SETTEXTBKCOLOR:
      m_textBkColor = static_cast<COLORREF>(lParam);
      if (m_redraw) InvalidateRect(m_hwnd, nullptr, TRUE);
      return TRUE;
    case LVM_GETIMAGELIST:
      switch (wParam) {
        case LVSIL_NORMAL: return reinterpret_cast<LRESULT>(m_normalImages);
        case LVSIL_SMALL: return reinterpret_cast<LRESULT>(m_smallImages);
        // Without an explicit state list, the generated check-box list is reported, so callers
        // asking for state images see the boxes drawn for LVS_EX_CHECKBOXES.
        case LVSIL_STATE: return reinterpret_cast<LRESULT>(m_stateImages ? m_stateImages : m_checkImages);
        case LVSIL_GROUPHEADER: return reinterpret_cast<LRESULT>(m_groupImages);
        default: return 0;
      }
    case LVM_SETIMAGELIST: {
      // Only the four known slots can be replaced; any other wParam leaves every list untouched
      // and returns 0. The previous handle is returned, not destroyed.
      HIMAGELIST* slot = wParam == LVSIL_NORMAL ? &m_normalImages : wParam == LVSIL_SMALL ? &m_smallImages
                         : wParam == LVSIL_STATE ? &m_stateImages : wParam == LVSIL_GROUPHEADER ? &m_groupImages : nullptr;
      if (!slot) return 0;
      HIMAGELIST old = *slot;
      *slot = reinterpret_cast<HIMAGELIST>(lParam);
      // The header shares the small list, so column images come from the same handle.
      if (wParam == LVSIL_SMALL && m_header) SendMessageW(m_header, HDM_SETIMAGELIST, HDSIL_NORMAL, lParam);
      LayoutChanged();
      return reinterpret_cast<LRESULT>(old);
    }
    case LVM_GETITEMCOUNT: return Count();
    case LVM_GETITEMA:
    case LVM_GETITEMW:
      // The A and W forms share one LVITEMW layout here; the flag tells GetItem to write text back
      // in narrow form.
      if (!lParam) return FALSE;
      return GetItem(*reinterpret_cast<LVITEMW*>(lParam), msg == LVM_GETITEMA);
    case LVM_SETITEMA:
    case LVM_SETITEMW: {
      if (!lParam) return FALSE;
      const auto& item = *reinterpret_cast<const LVITEMW*>(lParam);
      std::u16string text;
      bool hasText = false;
      // Text is read only when LVIF_TEXT is set, and SetItem gets a null pointer unless ReadText
      // produced a string, so it can tell "no new text" from new text.
      if (item.mask & LVIF_TEXT) hasText = ReadText(msg == LVM_SETITEMA, item.pszText, &text);
      return SetItem(item, hasText ? &text : nullptr);
    }
    case LVM_INSERTITEMA:
    case LVM_INSERTITEMW: {
      // A missing item is an insert failure, hence -1 rather than FALSE.
      if (!lParam) return -1;
      const auto& item = *reinterpret_cast<const LVITEMW*>(lParam);
      std::u16string text;
      bool hasText = false;
      if (item.mask & LVIF_TEXT) hasText = ReadText(msg == LVM_INSERTITEMA, item.pszText, &text);
      return InsertItem(item, hasText ? &text : nullptr);
    }
    case LVM_DELETEITEM: return DeleteItem(static_cast<int>(wParam));
    case LVM_DELETEALLITEMS: return DeleteAll();
    case LVM_GETCALLBACKMASK: return m_callbackMask;
    case LVM_SETCALLBACKMASK:
      m_callbackMask = static_cast<UINT>(wParam);
      return TRUE;
    // wParam is the start row and lParam the LVNI_ flags that pick direction and required state.
    case LVM_GETNEXTITEM: return NextItem(static_cast<int>(wParam), static_cast<UINT>(lParam));
    case LVM_FINDITEMA:
    case LVM_FINDITEMW: {
      if (!lParam) return -1;
      const auto& find = *reinterpret_cast<const LVFINDINFOW*>(lParam);
      std::u16string text;
      // The string is built only for the string-matching flags. A null psz becomes an empty
      // string, and the A form is read as UTF-8.
      if (find.flags & (LVFI_STRING | LVFI_PARTIAL | LVFI_SUBSTRING)) {
        if (msg == LVM_FINDITEMA) text = Utf8ToUtf16(reinterpret_cast<const LVFINDINFOA&>(find).psz ? reinterpret_cast<const LVFINDINFOA&>(find).psz : "");
        else text = find.psz ? find.psz : u"";
      }
      // wParam goes through INT_PTR so a start of -1 stays negative.
      return FindItem(static_cast<int>(static_cast<INT_PTR>(wParam)), find, text);
    }
    case LVM_GETITEMRECT: {
      auto* rect = reinterpret_cast<RECT*>(lParam);
      if (!rect || !Valid(static_cast<int>(wParam))) return FALSE;
      // The caller passes the LVIR_ code in rect->left. It is read before the rectangle is
      // overwritten with the answer.
      const int code = rect->left;
      // Rows ShowsRow rejects get FALSE, leaving the caller's rectangle as it came in.
      if (!ShowsRow(static_cast<int>(wParam))) return FALSE;
      *rect = ItemRect(static_cast<int>(wParam), code);
      return TRUE;
    }
    case LVM_GETSUBITEMRECT: {
      auto* rect = reinterpret_cast<RECT*>(lParam);
      if (!rect || !Valid(static_cast<int>(wParam)) || View() != LVS_REPORT) return FALSE;
      // Here the subitem arrives in rect->top and the code in rect->left, both read before *rect
      // is replaced. With no columns, subitem 0 is still accepted because the bound is at least 1.
      const int subItem = rect->top;
      const int code = rect->left;
      if (subItem < 0 || subItem >= std::max(1, ColumnCount())) return FALSE;
      *rect = SubItemRect(static_cast<int>(wParam), subItem, code);
      return TRUE;
    }
    case LVM_SETITEMPOSITION:
    case LVM_SETITEMPOSITION32: {
      const int row = static_cast<int>(wParam);
      // Owner-data lists are refused before m_rows is indexed.
      if (!Valid(row) || OwnerData()) return FALSE;
      // LVM_SETITEMPOSITION packs x and y as signed 16-bit halves of lParam, e.g. 0xFFF6000A gives
      // (10, -10). The 32 form points to a POINT, and a null pointer places the row at (0, 0).
      POINT pt = msg == LVM_SETITEMPOSITION32 ? (lParam ? *reinterpret_cast<const POINT*>(lParam) : POINT{})
                                              : POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      Row& r = m_rows[static_cast<size_t>(row)];
      r.position = pt;
      // placed marks the position as set by the caller; a change of view type in WM_STYLECHANGED
      // clears it again.
      r.placed = true;
      LayoutChanged();
      return TRUE;
    }
    case LVM_GETITEMPOSITION: {
      auto* pt = reinterpret_cast<POINT*>(lParam);
      if (!pt || !Valid(static_cast<int>(wParam))) return FALSE;
      *pt = ItemPosition(static_cast<int>(wParam));
      return TRUE;
    }
    case LVM_GETSTRINGWIDTHA:
    case LVM_GETSTRINGWIDTHW: {
      if (!lParam) return 0;
      // A strings are converted from UTF-8. Width is measured in the control's own font, so it
      // matches how rows are drawn.
      const std::u16string text = msg == LVM_GETSTRINGWIDTHA ? Utf8ToUtf16(reinterpret_cast<const char*>(lParam))
                                                             : std::u16string(reinterpret_cast<const char16_t*>(lParam));
      HDC dc = GetDC(m_hwnd);
      HGDIOBJ old = SelectObject(dc, Font());
      SIZE size{};
      GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
      // The original object is put back before the DC is released, returning the borrowed DC as it
      // was.
      SelectObject(dc, old);
      ReleaseDC(m_hwnd, dc);
      return size.cx;
    }
    case LVM_HITTEST:
    case LVM_SUBITEMHITTEST: {
      auto* info = reinterpret_cast<LVHITTESTINFO*>(lParam);
      if (!info) return -1;
      // row starts at -1, so a miss that HitTest leaves alone reports -1 in iItem and as the
      // return value.
      int row = -1, subItem = 0, group = -1;
      info->flags = HitTest(info->pt, &row, &subItem, &group);
      info->iItem = row;
      // Plain LVM_HITTEST always reports subitem 0, even over another column.
      info->iSubItem = msg == LVM_SUBITEMHITTEST ? subItem : 0;
      info->iGroup = group;
      return row;
    }
    case LVM_ENSUREVISIBLE: return EnsureVisible(static_cast<int>(wParam), lParam != 0);
    case LVM_SCROLL: {
      const int dx = static_cast<int>(static_cast<INT_PTR>(wParam));
      int dy = static_cast<int>(lParam);
      // Only report view converts to rows; other views pass dx and dy to ScrollBy as given.
      if (View() == LVS_REPORT) {
        // Pixels to rows, a part of a row counting as a whole one.
        const int rh = RowHeight();
        // Both directions round away from zero: with a 16-pixel row, dy = 25 gives (25 + 15) / 16
        // = 2 rows, and dy = -25 gives -2.
        dy = dy >= 0 ? (dy + rh - 1) / rh : -((-dy + rh - 1) / rh);
      }
      ScrollBy(dx, dy);
      return TRUE;
    }
    case LVM_REDRAWITEMS: {
      // The range is clamped to existing rows; an empty list makes last -1, so nothing is
      // invalidated.
      const int first = std::max(0, static_cast<int>(wParam));
      const int last = std::min(Count() - 1, static_cast<int>(lParam));
      // While a layout is pending, row rectangles are stale, so the whole client is invalidated
      // instead.
      if (m_layoutDirty) {
        if (m_redraw) InvalidateRect(m_hwnd, nullptr, TRUE);
        return TRUE;
      }
      // Only the rows that can be seen.
      const int top = TopIndex();
      // Two extra rows cover rows cut by the edges: with top 10 and 20 rows per page, rows 10
      // through 32 are repainted. Grouped and non-report layouts don't map rows to lines by index,
      // so every row in range is invalidated there.
      const int page = CountPerPage() + 2;
      for (int row = first; row <= last; ++row) {
        if ((View() == LVS_REPORT && !GroupedLayout()) && (row < top || row > top + page)) continue;
        InvalidateRow(row);
      }
      return TRUE;
    }
    case LVM_UPDATE:
      if (!Valid(static_cast<int>(wParam))) return FALSE;
      // With auto-arrange the item may move, so the layout is redone rather than just repainting
      // the row.
      if (Style() & LVS_AUTOARRANGE) LayoutChanged();
      else InvalidateRow(static_cast<int>(wParam));
      return TRUE;
    case LVM_ARRANGE: Arrange(wParam); return TRUE;
    case LVM_EDITLABELA:
    case LVM_EDITLABELW:
      // A negative row cancels any running edit and returns no edit control.
      if (static_cast<int>(wParam) < 0) {
        if (m_edit) EndEdit(true);
        return 0;
      }
      return reinterpret_cast<LRESULT>(EditLabel(static_cast<int>(wParam)));
    case LVM_CANCELEDITLABEL:
      if (m_edit) EndEdit(true);
      return 0;
    case LVM_GETEDITCONTROL: return reinterpret_cast<LRESULT>(m_edit);
    case LVM_GETCOLUMNA:
    case LVM_GETCOLUMNW:
      if (!lParam) return FALSE;
      return GetColumn(static_cast<int>(wParam), *reinterpret_cast<LVCOLUMNW*>(lParam), msg == LVM_GETCOLUMNA);
    case LVM_SETCOLUMNA:
    case LVM_SETCOLUMNW:
    case LVM_INSERTCOLUMNA:
    case LVM_INSERTCOLUMNW: {
      // A missing column struct returns -1 for inserts and FALSE for sets, matching each message's
      // failure value.
      if (!lParam) return msg == LVM_INSERTCOLUMNA || msg == LVM_INSERTCOLUMNW ? -1 : FALSE;
      const auto& column = *reinterpret_cast<const LVCOLUMNW*>(lParam);
      std::u16string text;
      bool hasText = false;
      if (column.mask & LVCF_TEXT) {
        // Only the A message forms read the text as narrow.
        hasText = ReadText(msg == LVM_SETCOLUMNA || msg == LVM_INSERTCOLUMNA, column.pszText, &text);
      }
      if (msg == LVM_INSERTCOLUMNA || msg == LVM_INSERTCOLUMNW)
        return InsertColumn(static_cast<int>(wParam), column, hasText ? &text : nullptr);
      return SetColumn(static_cast<int>(wParam), column, hasText ? &text : nullptr);
    }
    case LVM_DELETECOLUMN: return DeleteColumn(static_cast<int>(wParam));
    case LVM_GETCOLUMNWIDTH:
      // In list view all columns share one width, whatever wParam names.
      if (View() == LVS_LIST) return ListColumnWidth();
      if (static_cast<int>(wParam) < 0 || static_cast<int>(wParam) >= ColumnCount()) return 0;
      return m_columns[wParam].width;
    case LVM_SETCOLUMNWIDTH:
      // The low word is sign-extended so negative special widths survive: lParam 0xFFFF arrives as
      // -1, LVSCW_AUTOSIZE.
      return SetColumnWidth(static_cast<int>(wParam), static_cast<int>(static_cast<SHORT>(LOWORD(lParam))));
    case LVM_GETHEADER: return reinterpret_cast<LRESULT>(m_header);
    case LVM_CREATEDRAGIMAGE:
      return reinterpret_cast<LRESULT>(CreateDragImage(static_cast<int>(wParam), reinterpret_cast<POINT*>(lParam)));
    case LVM_GETVIEWRECT: {
      auto* rect = reinterpret_cast<RECT*>(lParam);
      if (!rect) return FALSE;
      *rect = ViewRect();
      return TRUE;
    }
    case LVM_APPROXIMATEVIEWRECT: {
      const RECT r = ViewRect();
      // Width goes in the low word and height in the high word of the full view rectangle. The
      // wParam and lParam passed in are ignored.
      return MAKELONG(r.right - r.left, r.bottom - r.top);
    }
    case LVM_GETTOPINDEX: return TopIndex();
    case LVM_GETCOUNTPERPAGE: return CountPerPage();
    case LVM_GETORIGIN: {
      auto* pt = reinterpret_cast<POINT*>(lParam);
      if (!pt) return FALSE;
      // Report and list views have no origin, so the point is zeroed and FALSE returned. Icon
      // views report the current scroll offsets.
      if (View() == LVS_REPORT || View() == LVS_LIST) {
        *pt = POINT{};
        return FALSE;
      }
      *pt = POINT{m_scrollX, m_scrollY};
      return TRUE;
    }
    case LVM_SETITEMSTATE: {
      if (!lParam) return FALSE;
      const auto& item = *reinterpret_cast<const LVITEMW*>(lParam);
      // wParam goes through INT_PTR so a negative row such as -1 reaches SetState intact.
      return SetState(static_cast<int>(static_cast<INT_PTR>(wParam)), item.state, item.stateMask);
    }
    case LVM_GETITEMSTATE: {
      const int row = static_cast<int>(wParam);
      if (!Valid(row)) return 0;
      const UINT mask = static_cast<UINT>(lParam);
      UINT state = StateOf(row);
      // For owner-data lists the control keeps selection, focus, cut and drop-highlight itself.
      // Any other requested bit is asked of the parent through FillDispInfo, and only those other
      // bits are taken from m_dispState, so the answer can't override the four kept here.
      if (OwnerData() && (mask & ~(LVIS_SELECTED | LVIS_FOCUSED | LVIS_CUT | LVIS_DROPHILITED))) {
        FillDispInfo(row, 0, LVIF_STATE, nullptr, nullptr, nullptr);
        state |= m_dispState & ~(LVIS_SELECTED | LVIS_FOCUSED | LVIS_CUT | LVIS_DROPHILITED);
      }
      return state & mask;
    }
    case LVM_GETITEMTEXTA:
    case LVM_GETITEMTEXTW: {
      auto* item = reinterpret_cast<LVITEMW*>(lParam);
      // An invalid row or missing struct returns 0 characters.
      if (!item || !Valid(static_cast<int>(wParam))) return 0;
      const std::u16string text = TextOf(static_cast<int>(wParam), item->iSubItem);
      if (msg == LVM_GETITEMTEXTA) {
        const std::string ansi = Utf16ToUtf8(text);
        CopyOut(ansi, reinterpret_cast<LVITEMA*>(item)->pszText, item->cchTextMax);
        // The return is the length of what ended up in the caller's buffer, measured after
        // CopyOut, so a truncated copy reports its truncated length; a null buffer gives 0.
        return reinterpret_cast<LVITEMA*>(item)->pszText ? static_cast<LRESULT>(std::strlen(reinterpret_cast<LVITEMA*>(item)->pszText)) : 0;
      }
      CopyOut(text, item->pszText, item->cchTextMax);
      return item->pszText ? static_cast<LRESULT>(std::char_traits<char16_t>::length(item->pszText)) : 0;
    }
    case LVM_SETITEMTEXTA:
    case LVM_SETITEMTEXTW: {
      auto* in = reinterpret_cast<const LVITEMW*>(lParam);
      if (!in) return FALSE;
      // A fresh item carries only the text flag, row and subitem, so no other field of the
      // caller's struct is applied.
      LVITEMW item{};
      item.mask = LVIF_TEXT;
      item.iItem = static_cast<int>(wParam);
      item.iSubItem = in->iSubItem;
      std::u16string text;
      const bool hasText = ReadText(msg == LVM_SETITEMTEXTA, in->pszText, &text);
      return SetItem(item, hasText ? &text : nullptr);
    }
    // lParam carries the LVSICF_ flags; the message always reports success.
    case LVM_SETITEMCOUNT: SetItemCount(static_cast<int>(wParam), lParam); return TRUE;
    case LVM_SORTITEMS:
    case LVM_SORTITEMSEX:
      // The comparison function comes in lParam and its user data in wParam; the flag tells
      // SortItems which message form was sent.
      return SortItems(reinterpret_cast<PFNLVCOMPARE>(lParam), static_cast<LPARAM>(wParam), msg == LVM_SORTITEMSEX);
    case LVM_GETSELECTEDCOUNT: return SelectedCount();
    case LVM_GETITEMSPACING: {
      // Nonzero wParam asks for small-icon spacing; width and height come back packed in one
      // value.
      const SIZE s = IconSpacing(wParam != 0);
      return MAKELONG(s.cx, s.cy);
    }
    case LVM_SETICONSPACING: {
      // The previous large-icon spacing is returned. The new halves are sign-extended, so negative
      // values reach m_iconSpacing as given.
      const SIZE old = IconSpacing(false);
      const int cx = static_cast<SHORT>(LOWORD(lParam)), cy = static_cast<SHORT>(HIWORD(lParam));
      m_iconSpacing = SIZE{cx, cy};
      LayoutChanged();
      return MAKELONG(old.cx, old.cy);
    }
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
      const DWORD old = m_exStyle;
      // wParam 0 lets every bit change. Example: old style 0x5, mask 0x4, lParam 0 gives (0x5 &
      // ~0x4) | 0 = 0x1, clearing only bit 0x4.
      const DWORD mask = wParam ? static_cast<DWORD>(wParam) : 0xFFFFFFFFu;
      m_exStyle = (m_exStyle & ~mask) | (static_cast<DWORD>(lParam) & mask);
      // When check boxes turn on, each row with no state image gets image 1, the empty box; rows
      // already holding a state image keep it.
      if ((m_exStyle & LVS_EX_CHECKBOXES) && !(old & LVS_EX_CHECKBOXES) && !OwnerData())
        for (Row& r : m_rows)
          if (!(r.state & LVIS_STATEIMAGEMASK)) r.state |= INDEXTOSTATEIMAGEMASK(1);
      if ((m_exStyle & LVS_EX_CHECKBOXES) && !m_checkImages) {
        // The check boxes as state images 1 (empty) and 2 (checked), for those who ask.
        m_checkImages = ImageList_Create(16, 16, ILC_COLOR32, 2, 1);
        HDC screen = GetDC(nullptr);
        for (int checked = 0; checked < 2; ++checked) {
          BITMAPINFO bi{};
          bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
          bi.bmiHeader.biWidth = 16;
          // Negative height makes the DIB top-down, so the first row of bits is the top line of
          // the picture.
          bi.bmiHeader.biHeight = -16;
          bi.bmiHeader.biPlanes = 1;
          bi.bmiHeader.biBitCount = 32;
          void* bits = nullptr;
          HBITMAP bitmap = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
          HDC mem = CreateCompatibleDC(screen);
          HGDIOBJ previous = SelectObject(mem, bitmap);
          RECT all{0, 0, 16, 16};
          HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
          FillRect(mem, &all, white);
          DeleteObject(white);
          PaintCheckBox(mem, all, checked + 1);
          SelectObject(mem, previous);
          DeleteDC(mem);
          if (bits) {
            auto* px = static_cast<DWORD*>(bits);
            // Alpha is set to 0xFF in each of the 16 × 16 = 256 pixels, so the 32-bit image list
            // draws the box opaque whatever GDI left in that byte.
            for (int i = 0; i < 256; ++i) px[i] |= 0xFF000000u;
          }
          ImageList_Add(m_checkImages, bitmap, nullptr);
          DeleteObject(bitmap);
        }
        ReleaseDC(nullptr, screen);
      }
      // Turning boxes off strips every row's state image, including images the caller set.
      if (!(m_exStyle & LVS_EX_CHECKBOXES) && (old & LVS_EX_CHECKBOXES) && !OwnerData())
        for (Row& r : m_rows) r.state &= ~LVIS_STATEIMAGEMASK;
      if (m_header) {
        LONG_PTR hs = GetWindowLongPtrW(m_header, GWL_STYLE);
        // Column dragging in the header follows LVS_EX_HEADERDRAGDROP.
        hs = (m_exStyle & LVS_EX_HEADERDRAGDROP) ? (hs | HDS_DRAGDROP) : (hs & ~static_cast<LONG_PTR>(HDS_DRAGDROP));
        SetWindowLongPtrW(m_header, GWL_STYLE, hs);
      }
      LayoutChanged();
      // The full previous extended style is returned, not just the masked bits.
      return old;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE: return m_exStyle;
    case LVM_SETCOLUMNORDERARRAY:
      if (!m_header) return FALSE;
      {
        // The header holds the column order; the list view relays it and lays out again.
        const LRESULT done = SendMessageW(m_header, HDM_SETORDERARRAY, wParam, lParam);
        LayoutChanged();
        return done;
      }
    case LVM_GETCOLUMNORDERARRAY: {
      auto* out = reinterpret_cast<int*>(lParam);
      // The caller's count must equal the column count exactly, so the copy fills precisely an
      // array of that size.
      if (!out || static_cast<int>(wParam) != ColumnCount()) return FALSE;
      const std::vector<int> order = ColumnOrder();
      std::copy(order.begin(), order.end(), out);
      return TRUE;
    }
    case LVM_SETHOTITEM: {
      const int old = m_hot;
      // An invalid row clears the hot item; the previous hot row is returned either way.
      SetHot(Valid(static_cast<int>(wParam)) ? static_cast<int>(wParam) : -1);
      return old;
    }
    case LVM_GETHOTITEM: return m_hot;
    case LVM_SETWORKAREAS: {
      m_workAreas.clear();
      const auto* areas = reinterpret_cast<const RECT*>(lParam);
      // A null array just clears all work areas.
      for (int i = 0; areas && i < static_cast<int>(wParam); ++i) m_workAreas.push_back(areas[i]);
      LayoutChanged();
      return 0;
    }
    case LVM_GETWORKAREAS: {
      auto* areas = reinterpret_cast<RECT*>(lParam);
      // At most wParam rectangles are copied, and never more than are stored.
      for (int i = 0; areas && i < static_cast<int>(wParam) && i < static_cast<int>(m_workAreas.size()); ++i)
        areas[i] = m_workAreas[static_cast<size_t>(i)];
      return 0;
    }
    case LVM_GETNUMBEROFWORKAREAS:
      if (lParam) *reinterpret_cast<UINT*>(lParam) = static_cast<UINT>(m_workAreas.size());
      return 0;
    case LVM_GETSELECTIONMARK: return m_anchor;
    case LVM_SETSELECTIONMARK: {
      const int old = m_anchor;
      // Any invalid row, including -1, clears the mark.
      m_anchor = Valid(static_cast<int>(lParam)) ? static_cast<int>(lParam) : -1;
      return old;
    }
    case LVM_SETHOVERTIME: {
      const int old = m_hoverTime;
      m_hoverTime = static_cast<int>(lParam);
      return old;
    }
    case LVM_GETHOVERTIME: return m_hoverTime;
    case LVM_GETGROUPSTATE: {
      // wParam is a group id, mapped to an index in m_groups. lParam masks the state bits
      // returned, and an unknown id gives 0.
      const int index = GroupIndex(static_cast<int>(wParam));
      return index < 0 ? 0 : static_cast<LRESULT>(m_groups[static_cast<size_t>(index)].state & static_cast<UINT>(lParam));
    }
    case LVM_INSERTGROUP:
      if (!lParam) return -1;
      return InsertGroup(static_cast<int>(static_cast<INT_PTR>(wParam)), *reinterpret_cast<const LVGROUP*>(lParam));
    case LVM_SETGROUPINFO:
      if (!lParam) return -1;
      // Success returns the group id the caller passed; failure returns -1.
      return SetGroupInfo(static_cast<int>(wParam), *reinterpret_cast<const LVGROUP*>(lParam)) ? static_cast<LRESULT>(wParam) : -1;
    case LVM_GETGROUPINFO:
      if (!lParam) return -1;
      return GetGroupInfo(static_cast<int>(wParam), *reinterpret_cast<LVGROUP*>(lParam)) ? static_cast<LRESULT>(wParam) : -1;
    case LVM_REMOVEGROUP: {
      // The index is looked up before removal, since afterwards the id no longer resolves.
      const int index = GroupIndex(static_cast<int>(wParam));
      return RemoveGroup(static_cast<int>(wParam)) ? index : -1;
    }
    case LVM_REMOVEALLGROUPS:
      m_groups.clear();
      LayoutChanged();
      return 0;
    case LVM_HASGROUP: return GroupIndex(static_cast<int>(wParam)) >= 0;
    case LVM_GETGROUPCOUNT: return static_cast<LRESULT>(m_groups.size());
    case LVM_MOVEITEMTOGROUP:
      if (!Valid(static_cast<int>(wParam)) || OwnerData()) return 0;
      m_rows[wParam].groupId = static_cast<int>(lParam);
      LayoutChanged();
      return 0;
    case LVM_ENABLEGROUPVIEW: {
      const bool on = wParam != 0;
      // Returns 0 when nothing changes, -1 when an owner-data list is asked to group, and 1 when
      // the view switched.
      if (on == m_groupView) return 0;
      if (OwnerData() && on) return -1;
      m_groupView = on;
      LayoutChanged();
      return 1;
    }
    case LVM_ISGROUPVIEWENABLED: return m_groupView;
    case LVM_SETINSERTMARK: {
      const auto* mark = reinterpret_cast<const LVINSERTMARK*>(lParam);
      if (!mark || mark->cbSize != sizeof(LVINSERTMARK)) return FALSE;
      // An out-of-range iItem, such as -1, hides the mark.
      const int row = Valid(mark->iItem) ? mark->iItem : -1;
      const bool after = (mark->dwFlags & LVIM_AFTER) != 0;
      // Nothing is repainted when neither row nor side changed. Otherwise the old mark's area is
      // invalidated before the fields change and the new one's after.
      if (row != m_insertMark || after != m_insertAfter) {
        if (m_insertMark >= 0) {
          const RECT old = InsertMarkRect();
          InvalidateRect(m_hwnd, &old, TRUE);
        }
        m_insertMark = row;
        m_insertAfter = after;
        if (m_insertMark >= 0) {
          const RECT now = InsertMarkRect();
          InvalidateRect(m_hwnd, &now, TRUE);
        }
      }
      return TRUE;
    }
    case LVM_GETINSERTMARK: {
      auto* mark = reinterpret_cast<LVINSERTMARK*>(lParam);
      if (!mark || mark->cbSize != sizeof(LVINSERTMARK)) return FALSE;
      mark->iItem = m_insertMark;
      mark->dwFlags = m_insertAfter ? LVIM_AFTER : 0;
      return TRUE;
    }
    case LVM_INSERTMARKHITTEST: {
      auto* pt = reinterpret_cast<POINT*>(wParam);
      auto* mark = reinterpret_cast<LVINSERTMARK*>(lParam);
      if (!pt || !mark || mark->cbSize != sizeof(LVINSERTMARK)) return FALSE;
      return InsertMarkHitTest(*pt, mark) ? TRUE : FALSE;
    }
    case LVM_GETINSERTMARKRECT: {
      auto* rect = reinterpret_cast<RECT*>(lParam);
      if (!rect) return 0;
      // Without a mark the rectangle is zeroed and 0 returned.
      if (m_insertMark < 0) {
        *rect = RECT{};
        return 0;
      }
      *rect = InsertMarkRect();
      return 1;
    }
    case LVM_SETINSERTMARKCOLOR: {
      const COLORREF old = m_insertMarkColor;
      // The insert-mark color doesn't invalidate; it shows the next time the mark is painted.
      m_insertMarkColor = static_cast<COLORREF>(lParam);
      return static_cast<LRESULT>(old);
    }
    case LVM_GETINSERTMARKCOLOR: return static_cast<LRESULT>(m_insertMarkColor);
    case LVM_SETOUTLINECOLOR: {
      const COLORREF old = m_outlineColor;
      m_outlineColor = static_cast<COLORREF>(lParam);
      if (m_redraw) InvalidateRect(m_hwnd, nullptr, TRUE);
      return static_cast<LRESULT>(old);
    }
    case LVM_GETOUTLINECOLOR: return static_cast<LRESULT>(m_outlineColor);
    case LVM_SETVIEW: {
      // Views past LV_VIEW_LIST are rejected with -1; a valid one replaces only the LVS_TYPEMASK
      // bits of the window style.
      if (wParam > LV_VIEW_LIST) return -1;
      const DWORD style = (Style() & ~LVS_TYPEMASK) | static_cast<DWORD>(wParam);
      SetWindowLongPtrW(m_hwnd, GWL_STYLE, static_cast<LONG_PTR>(style));
      return 1;
    }
    case LVM_GETVIEW: return View();
    case CCM_SETUNICODEFORMAT: {
      const LRESULT old = comctl_detail::AnswerNotifyFormat(m_hwnd, msg, wParam, lParam, m_unicode);
      // The header speaks to the list view as the list view speaks to its parent.
      if (m_header) SendMessageW(m_header, CCM_SETUNICODEFORMAT, wParam, 0);
      return old;
    }
    case CCM_GETUNICODEFORMAT: return m_unicode;
    case WM_NOTIFYFORMAT:
      // The header asks with its own handle in wParam and is answered from the list view's current
      // format. Other askers trigger a requery only when lParam is NF_REQUERY.
      if (reinterpret_cast<HWND>(wParam) == m_header) return m_unicode ? NFR_UNICODE : NFR_ANSI;
      if (lParam == NF_REQUERY) {
        // After the parent is asked again, the header is told to requery the list view, so both
        // levels end up agreeing.
        comctl_detail::RequeryNotifyFormat(m_hwnd, m_unicode);
        if (m_header) SendMessageW(m_header, WM_NOTIFYFORMAT, reinterpret_cast<WPARAM>(m_hwnd), NF_REQUERY);
      }
      return m_unicode ? NFR_UNICODE : NFR_ANSI;
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lParam);
      if (header && header->hwndFrom == m_header && m_header) {
        // Header notifications: the list view acts on them, and its parent hears them too.
        HWND parent = GetParent(m_hwnd);
        // The parent's reply is returned, after the list view has also applied the notification
        // itself.
        const LRESULT answer = parent ? SendMessageW(parent, WM_NOTIFY, wParam, lParam) : 0;
        OnHeaderNotify(header);
        return answer;
      }
      return 0;
    }
    case WM_CREATE: {
      const DWORD style = Style();
      HDLAYOUT unused{};
      (void)unused;
      // The header starts at zero size and PlaceHeader fits it. It is visible only in report view
      // without LVS_NOCOLUMNHEADER, and its columns are clickable buttons unless LVS_NOSORTHEADER
      // is set.
      DWORD headerStyle = WS_CHILD | HDS_HORZ | HDS_FULLDRAG | HDS_HOTTRACK;
      if (!(style & LVS_NOSORTHEADER)) headerStyle |= HDS_BUTTONS;
      if ((style & LVS_TYPEMASK) == LVS_REPORT && !(style & LVS_NOCOLUMNHEADER)) headerStyle |= WS_VISIBLE;
      m_header = CreateWindowExW(0, WC_HEADERW, u"", headerStyle, 0, 0, 0, 0, m_hwnd, nullptr, nullptr, nullptr);
      PlaceHeader();
      return 0;
    }
    case WM_SETFONT:
      // The font handle is stored, and the header gets the same font, so PlaceHeader sizes it for
      // the new text.
      m_font = reinterpret_cast<HFONT>(wParam);
      if (m_header) SendMessageW(m_header, WM_SETFONT, wParam, lParam);
      PlaceHeader();
      LayoutChanged();
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(m_font);
    case WM_SETREDRAW:
      m_redraw = wParam != 0;
      // Turning redraw back on catches up the scroll bars and repaints whatever changed while it
      // was off.
      if (m_redraw) {
        UpdateScrollBars();
        InvalidateRect(m_hwnd, nullptr, TRUE);
      }
      return 0;
    case WM_ERASEBKGND:
      // Double buffered, the background is painted with the rows.
      if (!DoubleBuffered()) EraseBackground(reinterpret_cast<HDC>(wParam));
      // TRUE tells the system the background is handled, even when painting takes it over.
      return TRUE;
    case WM_PAINT:
      return comctl_detail::AnswerPaint(m_hwnd, wParam, [this](HDC dc, const RECT& area) {
        if (!DoubleBuffered()) {
          Paint(dc, area);
          return;
        }
        // The bitmap covers only the update area, at least 1 × 1. The viewport offset lets Paint
        // draw in client coordinates: for area (10, 20)-(110, 70), a 100 × 50 bitmap is made and
        // client point (10, 20) lands at its (0, 0).
        const int w = std::max(1, static_cast<int>(area.right - area.left));
        const int h = std::max(1, static_cast<int>(area.bottom - area.top));
        HDC mem = CreateCompatibleDC(dc);
        HBITMAP bitmap = CreateCompatibleBitmap(dc, w, h);
        HGDIOBJ old = SelectObject(mem, bitmap);
        SetViewportOrgEx(mem, -area.left, -area.top, nullptr);
        EraseBackground(mem, &area);
        Paint(mem, area);
        // The origin is reset so BitBlt copies from the bitmap's top-left corner.
        SetViewportOrgEx(mem, 0, 0, nullptr);
        BitBlt(dc, area.left, area.top, w, h, mem, 0, 0, SRCCOPY);
        SelectObject(mem, old);
        DeleteObject(bitmap);
        DeleteDC(mem);
      });
    case WM_MOUSEHOVER:
      // Track select: the row the pointer rests on becomes the selection.
      if ((m_exStyle & LVS_EX_TRACKSELECT) && Valid(m_hot) && !(StateOf(m_hot) & LVIS_SELECTED)) {
        ClearSelection(m_hot);
        SetState(m_hot, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        // The selection mark moves with it, so later range selection starts from this row.
        m_anchor = m_hot;
      }
      // Hovering also offers the info tip for the point under the pointer.
      AskInfoTip(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return 0;
    case WM_PRINTCLIENT: {
      RECT client;
      GetClientRect(m_hwnd, &client);
      // The whole client is painted into the given DC, with the background only when
      // PRF_ERASEBKGND asks for it.
      if (lParam & PRF_ERASEBKGND) EraseBackground(reinterpret_cast<HDC>(wParam));
      Paint(reinterpret_cast<HDC>(wParam), client);
      return 0;
    }
    case WM_SIZE:
      PlaceHeader();
      LayoutChanged();
      return 0;
    case WM_STYLECHANGED:
      if (wParam == static_cast<WPARAM>(GWL_STYLE) && lParam) {
        const auto* change = reinterpret_cast<const STYLESTRUCT*>(lParam);
        // A change of view type ends any edit, scrolls back to the origin and drops every
        // caller-set position, so rows are placed afresh for the new view.
        if ((change->styleNew ^ change->styleOld) & LVS_TYPEMASK) {
          if (m_edit) EndEdit(true);
          m_scrollX = m_scrollY = 0;
          for (Row& r : m_rows) r.placed = false;
        }
        if (m_header) {
          LONG_PTR hs = GetWindowLongPtrW(m_header, GWL_STYLE);
          // Header buttons follow LVS_NOSORTHEADER in the new style.
          hs = (change->styleNew & LVS_NOSORTHEADER) ? (hs & ~static_cast<LONG_PTR>(HDS_BUTTONS)) : (hs | HDS_BUTTONS);
          SetWindowLongPtrW(m_header, GWL_STYLE, hs);
        }
      }
      PlaceHeader();
      LayoutChanged();
      return 0;
    case WM_ENABLE:
    case WM_SYSCOLORCHANGE: InvalidateRect(m_hwnd, nullptr, TRUE); return 0;
    // Arrow keys and characters come to the control; other dialog keys stay with the dialog.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
      m_focused = true;
      // The focused row is repainted so its focus mark appears.
      if (m_focus >= 0) InvalidateRow(m_focus);
      if (m_redraw) InvalidateRect(m_hwnd, nullptr, FALSE);
      NotifyCode(NM_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      m_focused = false;
      if (m_redraw) InvalidateRect(m_hwnd, nullptr, FALSE);
      NotifyCode(NM_KILLFOCUS);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
      // The first flag tells OnButtonDown which button; the last marks a double click.
      OnButtonDown(msg == WM_RBUTTONDOWN, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, false);
      return 0;
    case WM_LBUTTONDBLCLK:
      OnButtonDown(false, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, true);
      return 0;
    case WM_RBUTTONDBLCLK: {
      NMITEMACTIVATE nm{};
      int row = -1, sub = 0;
      const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      // A right double click only notifies the parent with the row and subitem under the pointer;
      // selection is left alone.
      HitTest(pt, &row, &sub);
      NotifyActivate(NM_RDBLCLK, row, sub, pt);
      (void)nm;
      return 0;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
      OnButtonUp(msg == WM_RBUTTONUP, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return 0;
    case WM_MOUSEMOVE: OnMouseMove(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, wParam); return 0;
    case WM_MOUSELEAVE:
      // The pointer is gone: no row is under it, and a border-selected picture loses the hot
      // frame that would pass for a selection.
      SetHot(-1);
      HideInfoTip();
      m_tipRow = -1;
      m_tipAsked = false;
      return 0;
    case WM_CAPTURECHANGED:
      // Capture lost to another window ends a marquee drag, erasing its rectangle, and drops any
      // pending click. Capture moving to the control itself changes nothing.
      if (reinterpret_cast<HWND>(lParam) != m_hwnd) {
        if (m_marquee) {
          m_marquee = false;
          InvalidateRect(m_hwnd, nullptr, TRUE);
        }
        m_pending = Pending{};
      }
      return 0;
    case WM_MOUSEWHEEL: {
      if (m_edit) EndEdit(false);
      // Integer division drops partial notches: a delta of 60 gives 0 and is ignored.
      const int notches = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
      if (!notches) return 0;
      // Report scrolls three rows per notch, list one column width, and icon views three
      // half-spacings in pixels: with a spacing height of 75, one notch down scrolls 3 × 37 = 111.
      if (View() == LVS_REPORT) ScrollBy(0, -notches * 3);
      else if (View() == LVS_LIST) ScrollBy(-notches * ListColumnWidth(), 0);
      else ScrollBy(0, -notches * 3 * std::max(1, static_cast<int>(IconSpacing(View() == LVS_SMALLICON).cy) / 2));
      return 0;
    }
    case WM_VSCROLL:
    case WM_HSCROLL:
      // Any label edit is ended before the view moves.
      if (m_edit) EndEdit(false);
      OnScroll(msg == WM_VSCROLL ? SB_VERT : SB_HORZ, LOWORD(wParam));
      return 0;
    case WM_KEYDOWN:
      HideInfoTip();
      OnKeyDown(wParam);
      return 0;
    case WM_CHAR: OnChar(static_cast<char16_t>(wParam)); return 0;
    case WM_TIMER: OnTimer(wParam); return 0;
    case WM_DESTROY:
      HideInfoTip();
      m_inDestroy = true;
      if (m_edit) EndEdit(true);
      m_redraw = false;
      if (!OwnerData() && !m_rows.empty()) {
        // Owner-data lists keep no rows to report. If the parent answers LVN_DELETEALLITEMS with
        // zero, each row is reported from last to first. i is checked against Count again at each
        // step, so rows removed during a notification are skipped.
        if (!NotifyListView(LVN_DELETEALLITEMS, -1, 0, 0, 0, 0))
          for (int i = Count() - 1; i >= 0; --i)
            if (i < Count()) NotifyListView(LVN_DELETEITEM, i, 0, 0, 0, 0);
        m_rows.clear();
      }
      return 0;
    default: break;
  }
  return DefWindowProcW(m_hwnd, msg, wParam, lParam);
}

namespace {

// Registers the list view class, routing its windows to ListView through ControlWindowProc.
// CS_DBLCLKS makes the system send the double-click messages handled above, and CS_GLOBALCLASS
// makes the class usable from any module in the process.
void RegisterListViewClass() {
  comctl_detail::RegisterControlClass({.name = WC_LISTVIEWW,
                                       .procedure = comctl_detail::ControlWindowProc<ListView>,
                                       .style = CS_DBLCLKS | CS_GLOBALCLASS});
}

// A namespace-scope object, built during static initialization, that is handed the registration
// function.
const comctl_detail::ClassRegistration g_registration(RegisterListViewClass);

}  // namespace

}  // namespace platform::listview_detail
