// The list view's mouse and keyboard handling: selection (click, Ctrl, Shift, marquee, keys,
// type-ahead), hot tracking, activation, check boxes, drag detection, label editing and the
// header's notifications.

#include <algorithm>

#include "platform/comctl/Edit.h"
#include "platform/comctl/ListViewControl.h"
#include "platform/kernel/Unicode.h"
#include "platform/user/Subclass.h"

namespace platform::listview_detail {

namespace {

// Timer ids kept clear of the ones a subclass of the control may use.
constexpr UINT_PTR kEditTimer = 0x4C5601;
// The id the label edit's subclass is installed under; EditLabel passes it to CreateLabelEdit
// together with `this` as the subclass data, which is how EditSubclass gets back to the view.
constexpr UINT_PTR kEditSubclassId = 0x4C56;
// When the gap between two characters, measured with GetMessageTime, exceeds this, OnChar starts a
// new search string instead of extending the old one.
constexpr LONG kTypeAheadMs = 1000;

// GetKeyState sets the high bit (a negative SHORT) when the key was down as of the message being
// handled, not at this instant.
bool CtrlDown() { return GetKeyState(VK_CONTROL) < 0; }
bool ShiftDown() { return GetKeyState(VK_SHIFT) < 0; }

}  // namespace

// Nothing happens when the hot row is unchanged; otherwise both the old and the new hot row are
// invalidated so the hot look moves between them.
void ListView::SetHot(int row) {
  if (row == m_hot) return;
  const int old = m_hot;
  m_hot = row;
  InvalidateRow(old);
  InvalidateRow(row);
  if (row >= 0) {
    // A hover event is needed only for track-select and info tips; the leave event is asked for in
    // every case.
    const bool hover = (m_exStyle & (LVS_EX_TRACKSELECT | LVS_EX_INFOTIP)) != 0;
    TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE | (hover ? TME_HOVER : 0U), m_hwnd,
                          m_hoverTime < 0 ? HOVER_DEFAULT : static_cast<DWORD>(m_hoverTime)};
    TrackMouseEvent(&track);
    // LVN_HOTTRACK is sent only on entering a row; moving off all rows (row -1) sends nothing.
    NotifyListView(LVN_HOTTRACK, row, 0, 0, 0, 0);
  }
}

// Only the focus bit changes; selection and anchor are untouched, and an invalid row is ignored.
void ListView::SetFocusRow(int row, bool ensureVisible) {
  if (!Valid(row)) return;
  SetState(row, LVIS_FOCUSED, LVIS_FOCUSED);
  if (ensureVisible) EnsureVisible(row, false);
}

// A plain key press: the row becomes the only selected one, focused, and the anchor.
void ListView::SelectByKey(int row) {
  if (!Valid(row)) return;
  // A Shift range needs multiple selection and a valid anchor; otherwise the key falls through to
  // the Ctrl or plain cases.
  if (ShiftDown() && !(Style() & LVS_SINGLESEL) && Valid(m_anchor)) {
    if (!CtrlDown()) {
      // The range from the anchor replaces the selection.
      const int from = std::min(m_anchor, row), to = std::max(m_anchor, row);
      // With owner data the selection is cleared and the range set in two calls; otherwise each
      // row is compared and only rows whose selection differs are changed, so unchanged rows get
      // no state change.
      if (OwnerData()) {
        ClearSelection();
        SelectRange(from, to, true);
      } else {
        for (int i = 0; i < Count(); ++i) {
          const bool inside = i >= from && i <= to;
          if (inside != ((StateOf(i) & LVIS_SELECTED) != 0)) SetState(i, inside ? LVIS_SELECTED : 0, LVIS_SELECTED);
        }
      }
    } else {
      // Ctrl+Shift adds the anchor-to-row range and keeps everything already selected.
      SelectRange(m_anchor, row, true);
    }
    // The anchor is not moved, so the next Shift key extends from the same point.
    SetFocusRow(row, true);
    return;
  }
  // Ctrl alone moves only the focus, leaving the selection as it was.
  if (CtrlDown() && !(Style() & LVS_SINGLESEL)) {
    SetFocusRow(row, true);
    return;
  }
  // ClearSelection(row) clears every row except this one before it is selected, focused and made
  // the anchor.
  ClearSelection(row);
  SetState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  m_anchor = row;
  EnsureVisible(row, false);
}

void ListView::OnButtonDown(bool right, POINT pt, bool dblclk) {
  // A press hides any tip, ends an open label edit keeping its text, and cancels a slow-click edit
  // waiting on the timer.
  HideInfoTip();
  if (m_edit) EndEdit(false);
  KillTimer(m_hwnd, kEditTimer);
  m_editAfterTimer = -1;
  if (GetFocus() != m_hwnd) SetFocus(m_hwnd);
  int row = -1, subItem = 0;
  const UINT hit = HitTest(pt, &row, &subItem);
  // The hit must be on the item itself; a row number with only a nearby hit does not count.
  const bool onItem = row >= 0 && (hit & LVHT_ONITEM);
  const DWORD style = Style();
  // A double click toggles a clicked check box, then sends NM_DBLCLK; a nonzero answer stops
  // there, otherwise the item is activated unless the click was on the box or one-click activation
  // already fired on release.
  if (dblclk) {
    if (onItem && (hit & LVHT_ONITEMSTATEICON) && HasCheckBoxes()) ToggleCheck(row);
    if (NotifyActivate(NM_DBLCLK, row, subItem, pt)) return;
    if (onItem && !(hit & LVHT_ONITEMSTATEICON) && !(m_exStyle & LVS_EX_ONECLICKACTIVATE))
      NotifyActivate(LVN_ITEMACTIVATE, row, subItem, pt);
    return;
  }
  // A left click on a check box toggles it at once; the press is marked dragged so moving starts
  // no drag and the release sends only NM_CLICK.
  if (!right && onItem && (hit & LVHT_ONITEMSTATEICON) && HasCheckBoxes()) {
    ToggleCheck(row);
    m_pending = Pending{};
    m_pending.active = true;
    m_pending.at = pt;
    m_pending.row = row;
    m_pending.hit = hit;
    m_pending.dragged = true;  // no drag and no selection from a click on the box
    SetCapture(m_hwnd);
    return;
  }
  const bool single = (style & LVS_SINGLESEL) != 0;
  // Ctrl and Shift are ignored with single selection and for the right button.
  const bool ctrl = CtrlDown() && !single && !right;
  const bool shift = ShiftDown() && !single && !right;
  m_pending = Pending{};
  m_pending.active = true;
  m_pending.right = right;
  m_pending.at = pt;
  m_pending.row = onItem ? row : -1;
  m_pending.hit = hit;
  // Recorded before any change, since the release uses it to narrow the selection, for two-click
  // activation and for the slow-click edit.
  m_pending.wasSelected = onItem && (StateOf(row) & LVIS_SELECTED);
  m_pending.keys = (ctrl ? MK_CONTROL : 0) | (shift ? MK_SHIFT : 0);
  // Capture keeps move and release messages coming even when the pointer leaves the view.
  SetCapture(m_hwnd);
  if (!onItem) {
    // A press on empty space without modifiers clears the selection now.
    if (!ctrl && !shift) ClearSelection();
    // A marquee may start from here once the pointer moves (icon views, several may be
    // selected).
    return;
  }
  // SelectByKey reads Shift again itself and selects the range from the anchor.
  if (shift && Valid(m_anchor)) {
    SelectByKey(row);
    return;
  }
  // Ctrl toggles the row's selection, focuses it and makes it the anchor.
  if (ctrl) {
    const bool now = !(StateOf(row) & LVIS_SELECTED);
    SetState(row, (now ? LVIS_SELECTED : 0) | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_anchor = row;
    return;
  }
  // Pressing one of several selected rows keeps all of them; OnButtonUp narrows to this row if no
  // drag followed.
  if (m_pending.wasSelected && SelectedCount() > 1) {
    // Keep the selection for a drag of all of it; a plain click narrows it on release.
    SetFocusRow(row, false);
    m_anchor = row;
    return;
  }
  ClearSelection(row);
  SetState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  m_anchor = row;
}

void ListView::OnMouseMove(POINT pt, WPARAM keys) {
  (void)keys;
  // Hot tracking runs only while no button is pending and one of the styles that show or use a hot
  // item is on.
  if (!m_pending.active && (m_exStyle & (LVS_EX_TRACKSELECT | LVS_EX_ONECLICKACTIVATE | LVS_EX_TWOCLICKACTIVATE |
                                         LVS_EX_UNDERLINEHOT | LVS_EX_BORDERSELECT))) {
    int row = -1, subItem = 0;
    const UINT hit = HitTest(pt, &row, &subItem);
    SetHot(row >= 0 && (hit & LVHT_ONITEM) ? row : -1);
  }
  if (!m_pending.active) TrackInfoTip(pt);
  // With no press pending, or a press already counted as a drag, only an active marquee is
  // updated.
  if (!m_pending.active || m_pending.dragged) {
    if (m_marquee) {
      // Marquee ends are kept in view coordinates so scrolling during the drag does not move the
      // start; the box goes back to client coordinates to compare with ItemRect. Example:
      // m_scrollY 100, pt.y 20 stores 120.
      m_marqueeTo = POINT{pt.x + m_scrollX, pt.y + m_scrollY};
      const RECT box{std::min(m_marqueeFrom.x, m_marqueeTo.x) - m_scrollX, std::min(m_marqueeFrom.y, m_marqueeTo.y) - m_scrollY,
                     std::max(m_marqueeFrom.x, m_marqueeTo.x) - m_scrollX, std::max(m_marqueeFrom.y, m_marqueeTo.y) - m_scrollY};
      for (int row = 0; row < Count(); ++row) {
        if (!ShowsRow(row)) continue;
        const RECT r = ItemRect(row, LVIR_SELECTBOUNDS);
        RECT overlap;
        const bool inside = IntersectRect(&overlap, &r, &box) != 0;
        // Rows beyond the snapshot, such as ones added during the drag, count as unselected
        // before.
        const bool before = row < static_cast<int>(m_marqueeStart.size()) && (m_marqueeStart[static_cast<size_t>(row)] & LVIS_SELECTED);
        // With Ctrl the box inverts each row's starting state, with Shift it adds to the start,
        // otherwise only rows inside stay selected. Example: a row selected at the start and
        // inside the box under Ctrl ends unselected.
        const bool want = (m_pending.keys & MK_CONTROL) ? (before != inside) : (inside || ((m_pending.keys & MK_SHIFT) && before));
        if (want != ((StateOf(row) & LVIS_SELECTED) != 0)) SetState(row, want ? LVIS_SELECTED : 0, LVIS_SELECTED);
      }
      // The whole client is invalidated so the marquee rectangle is redrawn at its new size.
      InvalidateRect(m_hwnd, nullptr, TRUE);
    }
    return;
  }
  const int cx = GetSystemMetrics(SM_CXDRAG), cy = GetSystemMetrics(SM_CYDRAG);
  // Nothing happens until the pointer leaves the drag rectangle around the press; with SM_CXDRAG
  // 4, a 4-pixel move is ignored and a 5-pixel one counts.
  if (std::abs(pt.x - m_pending.at.x) <= cx && std::abs(pt.y - m_pending.at.y) <= cy) return;
  m_pending.dragged = true;
  // The press state is reset and capture released before the begin-drag notification, so the later
  // release finds nothing pending.
  if (m_pending.row >= 0) {
    const int row = m_pending.row;
    const POINT at = m_pending.at;
    const bool right = m_pending.right;
    // The parent runs the drag from here; the control lets go of the mouse.
    m_pending = Pending{};
    if (GetCapture() == m_hwnd) ReleaseCapture();
    NotifyListView(right ? LVN_BEGINRDRAG : LVN_BEGINDRAG, row, 0, 0, 0, 0, at);
    return;
  }
  const DWORD view = View();
  // A left press on empty space starts a marquee only in icon views with multiple selection; a
  // nonzero answer to LVN_MARQUEEBEGIN refuses it.
  if (!m_pending.right && (view == LVS_ICON || view == LVS_SMALLICON) && !(Style() & LVS_SINGLESEL)) {
    if (NotifyCode(LVN_MARQUEEBEGIN)) return;
    m_marquee = true;
    m_marqueeFrom = POINT{m_pending.at.x + m_scrollX, m_pending.at.y + m_scrollY};
    m_marqueeTo = POINT{pt.x + m_scrollX, pt.y + m_scrollY};
    m_marqueeStart.assign(static_cast<size_t>(Count()), 0);
    // Snapshot of every row's state, against which each marquee move is measured.
    for (int row = 0; row < Count(); ++row) m_marqueeStart[static_cast<size_t>(row)] = StateOf(row);
    // The press is now marked dragged, so this call takes the marquee branch and applies the first
    // box.
    OnMouseMove(pt, keys);
  }
}

void ListView::OnButtonUp(bool right, POINT pt) {
  // A release of a different button, or with no press pending, only gives up the capture.
  if (!m_pending.active || m_pending.right != right) {
    if (GetCapture() == m_hwnd) ReleaseCapture();
    return;
  }
  // The press is copied and reset first, so notifications sent below that re-enter the view see no
  // pending press.
  const Pending pending = m_pending;
  m_pending = Pending{};
  if (m_marquee) {
    m_marquee = false;
    m_marqueeStart.clear();
    InvalidateRect(m_hwnd, nullptr, TRUE);
  }
  if (GetCapture() == m_hwnd) ReleaseCapture();
  int row = -1, subItem = 0;
  // Only the sub-item under the release point is taken from here; the row comes from the press.
  HitTest(pt, &row, &subItem);
  if (right) {
    // Right-clicking an unselected row makes it the only selection; on a selected row the
    // selection is kept.
    if (Valid(pending.row) && !(StateOf(pending.row) & LVIS_SELECTED)) {
      ClearSelection(pending.row);
      SetState(pending.row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }
    // A zero answer to NM_RCLICK turns into WM_CONTEXTMENU sent to the view itself, with the point
    // in screen coordinates.
    if (!NotifyActivate(NM_RCLICK, pending.row, subItem, pt)) {
      POINT screen = pt;
      ClientToScreen(m_hwnd, &screen);
      SendMessageW(m_hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(m_hwnd), MAKELPARAM(screen.x, screen.y));
    }
    return;
  }
  // A click that toggled a check box sends NM_CLICK and nothing else.
  if (pending.dragged && pending.row >= 0 && (pending.hit & LVHT_ONITEMSTATEICON)) {
    NotifyActivate(NM_CLICK, pending.row, subItem, pt);
    return;
  }
  // A plain click on one of several selected rows leaves it the only one.
  if (!pending.dragged && Valid(pending.row) && pending.wasSelected && !pending.keys && SelectedCount() > 1) {
    // The narrowing deferred by OnButtonDown: the clicked row becomes the only selected one.
    ClearSelection(pending.row);
    SetState(pending.row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  }
  // A nonzero NM_CLICK answer stops activation and editing; after it, drags and clicks on empty
  // space end here.
  if (NotifyActivate(NM_CLICK, pending.row, subItem, pt)) return;
  if (!Valid(pending.row) || pending.dragged) return;
  // One-click activation fires on any click, two-click only on a click on a row already selected
  // at the press.
  if ((m_exStyle & LVS_EX_ONECLICKACTIVATE) || ((m_exStyle & LVS_EX_TWOCLICKACTIVATE) && pending.wasSelected)) {
    NotifyActivate(LVN_ITEMACTIVATE, pending.row, subItem, pt);
    return;
  }
  // A slow second click on the label of the only selected row edits it.
  if (pending.wasSelected && (pending.hit & LVHT_ONITEMLABEL) && (Style() & LVS_EDITLABELS) && !pending.keys &&
      SelectedCount() == 1 && GetFocus() == m_hwnd) {
    // The edit waits a double-click time, so a second click becomes a double click instead:
    // OnButtonDown kills the timer and resets the row.
    m_editAfterTimer = pending.row;
    SetTimer(m_hwnd, kEditTimer, GetDoubleClickTime(), nullptr);
  }
}

void ListView::OnTimer(UINT_PTR id) {
  if (id != kEditTimer) return;
  KillTimer(m_hwnd, kEditTimer);
  const int row = m_editAfterTimer;
  m_editAfterTimer = -1;
  // The row is checked again because it may have been removed, deselected or lost focus while the
  // timer ran.
  if (Valid(row) && (StateOf(row) & LVIS_SELECTED) && GetFocus() == m_hwnd) EditLabel(row);
}

// LVN_KEYDOWN is sent for every key and its answer is not used; in an empty list only Enter goes
// on.
void ListView::OnKeyDown(WPARAM key) {
  NMLVKEYDOWN nm{};
  nm.wVKey = static_cast<WORD>(key);
  Notify(LVN_KEYDOWN, LVN_KEYDOWN, &nm.hdr);
  const int count = Count();
  if (count == 0 && key != VK_RETURN) return;
  // A stale focus index is treated as no focus.
  const int focus = Valid(m_focus) ? m_focus : -1;
  int target = -1;
  const DWORD view = View();
  switch (key) {
    case VK_HOME: target = 0; break;
    case VK_END: target = count - 1; break;
    case VK_UP:
    case VK_DOWN:
    case VK_LEFT:
    case VK_RIGHT: {
      // Without a focused row, any arrow goes to the first row.
      if (focus < 0) {
        target = 0;
        break;
      }
      // In report view Left and Right scroll by 16 pixels instead of moving the focus.
      if (view == LVS_REPORT && (key == VK_LEFT || key == VK_RIGHT)) {
        ScrollBy(key == VK_LEFT ? -16 : 16, 0);
        return;
      }
      const RECT r = ItemRect(focus, LVIR_BOUNDS);
      // NearestItem searches from the focused item's top-left in the key's direction; -1 means
      // nothing lies that way.
      target = NearestItem(POINT{r.left, r.top}, static_cast<UINT>(key), focus);
      if (target < 0) return;
      break;
    }
    case VK_PRIOR:
    case VK_NEXT: {
      // Report pages by one less than a full page so the last visible row stays on screen; the
      // step is at least 1. Example: 10 rows per page, focus 5, Page Down gives 14, clamped to
      // count - 1.
      const int page = std::max(1, view == LVS_REPORT ? CountPerPage() - 1 : ItemsPerLine());
      target = std::clamp(std::max(focus, 0) + (key == VK_NEXT ? page : -page), 0, count - 1);
      break;
    }
    case VK_SPACE:
      if (focus < 0) return;
      // With check boxes, Space toggles the focused box unless Ctrl is held.
      if (HasCheckBoxes() && !CtrlDown()) {
        ToggleCheck(focus);
        return;
      }
      if (CtrlDown() && !(Style() & LVS_SINGLESEL)) {
        SetState(focus, (StateOf(focus) & LVIS_SELECTED) ? 0 : LVIS_SELECTED, LVIS_SELECTED);
        m_anchor = focus;
        return;
      }
      // A plain Space selects the focused row only when it is not yet selected.
      if (!(StateOf(focus) & LVIS_SELECTED)) SelectByKey(focus);
      return;
    case VK_RETURN:
      // A nonzero NM_RETURN answer consumes the key; otherwise the focused row is activated.
      if (NotifyCode(NM_RETURN)) return;
      if (focus >= 0) NotifyActivate(LVN_ITEMACTIVATE, focus, 0, POINT{});
      return;
    case VK_F2:
      if ((Style() & LVS_EDITLABELS) && focus >= 0) EditLabel(focus);
      return;
    default: return;
  }
  // Navigation keys go through SelectByKey so Shift and Ctrl shape the selection.
  SelectByKey(target);
}

void ListView::OnChar(char16_t ch) {
  // Control characters and DEL never join the search.
  if (ch < 0x20 || ch == 0x7F) return;
  const LONG now = GetMessageTime();
  if (now - m_searchTime > kTypeAheadMs) m_search.clear();
  m_searchTime = now;
  // A repeated first letter steps through the rows starting with it.
  const bool repeat = m_search.size() == 1 && m_search[0] == ch;
  // A repeated single letter is not appended, so "a" then "a" keeps the text "a" and the search
  // moves on to the next matching row.
  if (!repeat) m_search.push_back(ch);
  const int count = Count();
  if (count == 0) return;
  LVFINDINFOW find{};
  find.flags = LVFI_PARTIAL | LVFI_WRAP | LVFI_STRING;
  const std::u16string& prefix = repeat ? m_search : m_search;
  int start = Valid(m_focus) ? m_focus : -1;
  // With more than one character the search starts a row earlier, so the focused row, matched by
  // the shorter text, can still match the longer one.
  if (m_search.size() > 1 && start >= 0) --start;  // the current row may still match longer text
  int found = FindItem(start, find, prefix);
  // When nothing matches from the focus, a second search starts from -1.
  if (found < 0 && start >= 0) found = FindItem(-1, find, prefix);
  if (found >= 0) SelectByKey(found);
}

// ---- label editing ---------------------------------------------------------------------------

HWND ListView::EditLabel(int row) {
  // An edit already open ends first, keeping its text.
  if (m_edit) EndEdit(false);
  if (!Valid(row)) return nullptr;
  if (GetFocus() != m_hwnd) SetFocus(m_hwnd);
  // No edit is created when the row cannot be scrolled into view.
  if (!EnsureVisible(row, false)) return nullptr;
  // Pending painting is done now, so the row is drawn at its new place before the edit covers it.
  UpdateWindow(m_hwnd);
  const std::u16string text = TextOf(row, 0);
  NMLVDISPINFOW nm{};
  nm.item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_STATE;
  nm.item.iItem = row;
  nm.item.state = StateOf(row);
  nm.item.lParam = ParamOf(row);
  comctl_detail::NotifyText shown(text, m_unicode);
  nm.item.pszText = shown.Text();
  nm.item.cchTextMax = shown.Capacity();
  // A nonzero LVN_BEGINLABELEDIT answer refuses the edit; the row is checked again since the
  // parent may remove items while handling the notification.
  if (Notify(LVN_BEGINLABELEDITW, LVN_BEGINLABELEDITA, &nm.hdr) || !Valid(row)) return nullptr;
  const ItemGeometry g = Geometry(row);
  RECT r = g.label;
  RECT client;
  GetClientRect(m_hwnd, &client);
  DWORD style = WS_CHILD | WS_BORDER | ES_AUTOHSCROLL;
  // In icon view the edit is centred, one row height plus 4 tall, and widened by 8 on each side.
  if (View() == LVS_ICON) {
    style |= ES_CENTER;
    r.bottom = r.top + RowHeight() + 4;
    InflateRect(&r, 8, 0);
  } else {
    // Elsewhere it is at least 40 wide and starts 2 left of the label; in report view it ends at
    // column 0's right edge.
    r.right = std::max<int>(r.right, r.left + 40);
    r.left -= 2;
    if (View() == LVS_REPORT && !m_columns.empty()) r.right = std::min<int>(r.right, ColumnLeft(0) - m_scrollX + m_columns[0].width);
  }
  r.right = std::min(r.right, client.right);
  // After clipping to the client it is still at least 24 wide. Example: left 300 and client right
  // 310 give right 310, then widened to 324.
  r.right = r.left + std::max<int>(r.right - r.left, 24);
  HWND edit = comctl_detail::CreateLabelEdit({m_hwnd, text.c_str(), style, r, Font(), 1}, EditSubclass, kEditSubclassId,
                                             reinterpret_cast<DWORD_PTR>(this));
  if (!edit) return nullptr;
  m_edit = edit;
  m_editRow = row;
  ShowWindow(edit, SW_SHOW);
  SetFocus(edit);
  InvalidateRow(row);
  return edit;
}

// m_ending blocks re-entry: hiding or destroying the edit, or the parent's handling, can reach
// EditSubclass and call back here.
bool ListView::EndEdit(bool cancel) {
  if (!m_edit || m_ending) return false;
  m_ending = true;
  HWND edit = m_edit;
  const int row = m_editRow;
  // The text is read before the edit is hidden and destroyed.
  const std::u16string text = comctl_detail::WindowTextOf(edit);
  ShowWindow(edit, SW_HIDE);
  bool kept = false;
  if (Valid(row)) {
    NMLVDISPINFOW nm{};
    nm.item.mask = LVIF_TEXT | LVIF_PARAM;
    nm.item.iItem = row;
    nm.item.lParam = ParamOf(row);
    comctl_detail::NotifyText edited(text, m_unicode);
    // On cancel pszText stays null, which is how the parent learns the edit was cancelled.
    if (!cancel) {
      nm.item.pszText = edited.Text();
      nm.item.cchTextMax = edited.Capacity();
    }
    const LRESULT keep = Notify(LVN_ENDLABELEDITW, LVN_ENDLABELEDITA, &nm.hdr);
    // Only a nonzero answer to an edit not cancelled stores the text: owner-data and callback
    // labels go back to the parent with LVN_SETDISPINFO, other rows are set directly.
    if (keep && !cancel && Valid(row)) {
      const bool callback = OwnerData() || m_rows[static_cast<size_t>(row)].label.callback;
      if (callback) {
        NMLVDISPINFOW set{};
        set.item.mask = LVIF_TEXT;
        set.item.iItem = row;
        set.item.lParam = ParamOf(row);
        set.item.pszText = edited.Text();
        Notify(LVN_SETDISPINFOW, LVN_SETDISPINFOA, &set.hdr);
      } else {
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        item.iItem = row;
        SetItem(item, &text);
      }
      kept = true;
    }
  }
  // The fields are cleared only if they still name this edit, since a new edit may have opened
  // during the notification.
  if (m_edit == edit) {
    m_edit = nullptr;
    m_editRow = -1;
  }
  // Focus held by the edit returns to the view once it is destroyed.
  const bool hadFocus = GetFocus() == edit;
  DestroyWindow(edit);
  if (hadFocus && IsWindow(m_hwnd)) SetFocus(m_hwnd);
  if (Valid(row)) InvalidateRow(row);
  m_ending = false;
  // True only when the new text was stored.
  return kept;
}

LRESULT ListView::EditSubclass(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
  auto* self = reinterpret_cast<ListView*>(data);
  // The edit's messages are handled with the knowledge of whether it is still the current edit and
  // whether an end is under way.
  return comctl_detail::LabelEditMessage(hwnd, msg, wParam, lParam, self->m_edit == hwnd, self->m_ending,
                                         [self](bool cancel) { self->EndEdit(cancel); });
}

// ---- header ----------------------------------------------------------------------------------

void ListView::OnHeaderNotify(const NMHDR* header) {
  if (!header) return;
  const UINT code = header->code;
  // NM_ codes come with a bare NMHDR (or a record of their own): nothing past it is read.
  if (code == NM_RELEASEDCAPTURE) {
    LayoutChanged();
    return;
  }
  // Only codes in the HDN_ range, from HDN_FIRST - 99 up to HDN_FIRST as unsigned values, go on to
  // be read as an NMHEADER.
  if (code > HDN_FIRST || code <= HDN_FIRST - 100) return;
  const auto* nm = reinterpret_cast<const NMHEADERW*>(header);
  const int column = nm->iItem;
  if (code == HDN_BEGINTRACKA || code == HDN_BEGINTRACKW || code == HDN_BEGINDRAG || code == HDN_ITEMCLICKA ||
      code == HDN_ITEMCLICKW || code == HDN_DIVIDERDBLCLICKA || code == HDN_DIVIDERDBLCLICKW) {
    // Resizing, reordering, clicking or autosizing a column ends any label edit, keeping its text.
    if (m_edit) EndEdit(false);
  }
  if (code == HDN_ITEMCHANGEDA || code == HDN_ITEMCHANGEDW) {
    if (nm->pitem && (nm->pitem->mask & HDI_WIDTH) && column >= 0 && column < ColumnCount()) {
      // Negative widths become 0 before the new layout.
      m_columns[static_cast<size_t>(column)].width = std::max(0, nm->pitem->cxy);
      LayoutChanged();
    }
    return;
  }
  if (code == HDN_ITEMCLICKA || code == HDN_ITEMCLICKW) {
    // A column click is sent as LVN_COLUMNCLICK with row -1 and the column as sub-item, unless
    // LVS_NOSORTHEADER is set.
    if (!(Style() & LVS_NOSORTHEADER)) NotifyListView(LVN_COLUMNCLICK, -1, column, 0, 0, 0);
    return;
  }
  if (code == HDN_DIVIDERDBLCLICKA || code == HDN_DIVIDERDBLCLICKW) {
    if (column >= 0 && column < ColumnCount()) SetColumnWidth(column, LVSCW_AUTOSIZE);
    return;
  }
  if (code == HDN_ENDDRAG) {
    LayoutChanged();
    return;
  }
}

}  // namespace platform::listview_detail
