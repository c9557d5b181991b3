// The combo box's window procedure and its list's: the field, the drop button, the popup
// list with its mouse capture, keys, focus and the CB_ messages.

#include "platform/comctl/ComboBox.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/comctl/ControlSupport.h"
#include "platform/comctl/Edit.h"
#include "platform/gdi/WinGdi.h"
#include "platform/user/DrawControls.h"
#include "platform/user/Monitors.h"
#include "platform/user/Subclass.h"
#include "platform/user/SystemParams.h"

namespace platform {
namespace {

using comctl_detail::ListBox;
using comctl_detail::ListBoxOf;

// Upper-cases ASCII letters and the Latin-1 small letters 0xE0 to 0xFE, such as 0xE9 to 0xC9.
// 0xF7, the division sign, has no case partner and is skipped; anything else is returned
// unchanged.
char16_t ToUpper(char16_t c) {
  if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 32);
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 32);
  return c;
}
// The mirror of ToUpper: the Latin-1 capitals 0xC0 to 0xDE become lower case, except 0xD7, the
// multiplication sign.
char16_t ToLower(char16_t c) {
  if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 32);
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char16_t>(c + 32);
  return c;
}

// Half-open test: a point on the right or bottom edge is outside, matching how RECT bounds are
// used for client areas.
bool PointIn(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// One combo box: it owns its list (a child for simple boxes, a popup otherwise) and, unless it is
// a drop-down list, an edit child. Both are subclassed back into ListMessage and EditMessage
// through this object's pointer.
class ComboBox {
 public:
  explicit ComboBox(HWND hwnd) : m_hwnd(hwnd) {}

  LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT ListMessage(HWND list, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT EditMessage(HWND edit, UINT msg, WPARAM wParam, LPARAM lParam);

 private:
  DWORD Style() const { return static_cast<DWORD>(GetWindowLongPtrW(m_hwnd, GWL_STYLE)); }
  // The low two style bits choose between simple, drop-down and drop-down list.
  DWORD Kind() const { return Style() & 3; }
  bool Simple() const { return Kind() == CBS_SIMPLE; }
  bool HasEdit() const { return Kind() != CBS_DROPDOWNLIST; }
  bool OwnerDraw() const { return (Style() & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0; }
  ListBox* List() const { return m_list ? ListBoxOf(m_list) : nullptr; }
  // Without WS_EX_CLIENTEDGE the control draws its own sunken edge in Paint, so it reserves 2
  // pixels for it on each side.
  int Margin() const { return (GetWindowLongPtrW(m_hwnd, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) ? 0 : 2; }

  void Create(const CREATESTRUCTW& create);
  void MeasureField();
  int FieldHeight() const { return m_fieldHeight; }
  int WindowHeight() const;
  RECT ButtonRect() const;
  RECT ItemRect() const;
  void Layout();
  int ListHeight();
  void Notify(WORD code);
  void DropDown();
  void CloseUp(bool ok);
  // The list's selection changed by the user: the field follows and the parent hears it.
  void UserSelect(int index);
  void SyncField(int index);
  void Paint(HDC dc);
  void PaintField(HDC dc);
  void OnKeyDown(int key, bool alt);
  bool NavigationKey(int key) const;
  void GotFocus();
  void LostFocus(HWND next);
  bool OwnsWindow(HWND hwnd) const { return hwnd && (hwnd == m_hwnd || hwnd == m_edit || hwnd == m_list); }
  std::u16string CaseFold(std::u16string text) const;
  LRESULT AddOrInsert(UINT msg, WPARAM wParam, LPARAM lParam);

  HWND m_hwnd;
  HWND m_list = nullptr;
  HWND m_edit = nullptr;
  // The font from WM_SETFONT, which is never deleted here; null means the stock GUI font.
  HFONT m_font = nullptr;
  int m_fieldHeight = 0;
  bool m_fieldHeightSet = false;  // CB_SETITEMHEIGHT -1 fixed it
  int m_dropHeight = 0;           // the dropped combo's height (field and list)
  // The width asked for by CB_SETDROPPEDWIDTH. The list is never narrower than the combo box, so 0
  // means the combo box's own width.
  int m_droppedWidth = 0;
  // Whether the popup list is on show; DropDown never sets it for simple boxes.
  bool m_dropped = false;
  bool m_focused = false;
  bool m_buttonDrag = false;      // the drop came from a press on the combo still held
  bool m_listPressed = false;     // a press in the dropped list is held
  bool m_inListScroll = false;    // the list's scroll bar runs its own loop
  bool m_settingEdit = false;     // the combo box writes the edit's text: no edit notifications
  int m_committedSel = -1;        // the selection the parent last heard of
};

// ---- creation and geometry ----------------------------------------------------------------------

int ComboBox::WindowHeight() const {
  // Height of the closed box: field, both margins, 2 pixels of frame, plus any non-client area.
  // With a 15-pixel field, margin 2 and no non-client area it is 15 + 4 + 2 = 21.
  RECT window{}, client{};
  GetWindowRect(m_hwnd, &window);
  GetClientRect(m_hwnd, &client);
  const int nonClient = static_cast<int>((window.bottom - window.top) - client.bottom);
  return m_fieldHeight + 2 * Margin() + 2 + nonClient;
}

RECT ComboBox::ButtonRect() const {
  if (Simple()) return RECT{};
  RECT client{};
  GetClientRect(m_hwnd, &client);
  const int m = Margin();
  const int width = GetSystemMetrics(SM_CXVSCROLL);
  // The drop button takes the width of a vertical scroll bar at the right, inside the margins.
  return RECT{client.right - m - width, m, client.right - m, client.bottom - m};
}

RECT ComboBox::ItemRect() const {
  RECT client{};
  GetClientRect(m_hwnd, &client);
  const int m = Margin();
  // The field ends one pixel left of the button. Its right edge is clamped so a very narrow box
  // yields an empty rectangle rather than a negative width.
  const LONG right = Simple() ? client.right - m - 1 : ButtonRect().left - 1;
  return RECT{m + 1, m + 1, std::max<LONG>(m + 1, right), m + 1 + m_fieldHeight};
}

// Field height is the font's text height plus 2, or 16 if the metrics cannot be read. An
// owner-drawn box lets the parent change it through WM_MEASUREITEM with item -1, and the answer is
// clamped to 1–255. Once CB_SETITEMHEIGHT -1 has fixed the height, nothing here changes it.
void ComboBox::MeasureField() {
  if (m_fieldHeightSet) return;
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, m_font ? m_font : GetStockObject(DEFAULT_GUI_FONT));
  TEXTMETRICW metrics{};
  m_fieldHeight = GetTextMetricsW(dc, &metrics) ? metrics.tmHeight + 2 : 16;
  SelectObject(dc, old);
  DeleteDC(dc);
  if (OwnerDraw()) {
    MEASUREITEMSTRUCT measure{};
    measure.CtlType = ODT_COMBOBOX;
    measure.CtlID = static_cast<UINT>(GetWindowLongPtrW(m_hwnd, GWLP_ID));
    measure.itemID = static_cast<UINT>(-1);
    measure.itemHeight = static_cast<UINT>(m_fieldHeight);
    if (HWND parent = GetParent(m_hwnd))
      SendMessageW(parent, WM_MEASUREITEM, measure.CtlID, reinterpret_cast<LPARAM>(&measure));
    m_fieldHeight = std::clamp<int>(static_cast<int>(measure.itemHeight), 1, 255);
  }
}

void ComboBox::Create(const CREATESTRUCTW& create) {
  // The height the caller created the box with is kept as the dropped height, because for
  // drop-down styles the window itself is shrunk to the field below.
  m_dropHeight = create.cy;
  MeasureField();
  const DWORD style = create.style;
  // The combo styles map one-to-one onto list styles. LBS_COMBOBOX and LBS_NOTIFY are always set,
  // so the list reports selection changes to its host.
  DWORD listStyle = WS_VSCROLL | WS_BORDER | LBS_COMBOBOX | LBS_NOTIFY;
  if (style & CBS_SORT) listStyle |= LBS_SORT;
  if (style & CBS_HASSTRINGS) listStyle |= LBS_HASSTRINGS;
  if (style & CBS_OWNERDRAWFIXED) listStyle |= LBS_OWNERDRAWFIXED;
  if (style & CBS_OWNERDRAWVARIABLE) listStyle |= LBS_OWNERDRAWVARIABLE;
  if (style & CBS_NOINTEGRALHEIGHT) listStyle |= LBS_NOINTEGRALHEIGHT;
  if (style & CBS_DISABLENOSCROLL) listStyle |= LBS_DISABLENOSCROLL;
  const bool simple = (style & 3) == CBS_SIMPLE;
  HINSTANCE instance = create.hInstance;
  if (simple) {
    // A child of the combo box: the window manager announces it with WM_PARENTNOTIFY.
    m_list = CreateWindowExW(0, WC_COMBOLBOXW, nullptr, WS_CHILD | WS_VISIBLE | listStyle, 0, 0, 0, 0, m_hwnd,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(kComboListId)), instance, nullptr);
  } else {
    // A popup's menu argument names a menu: the id is set after. The list never takes the
    // activation: the keys stay with the combo box while it is open.
    m_list = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, WC_COMBOLBOXW, nullptr, WS_POPUP | listStyle, 0, 0, 0, 0,
                             m_hwnd, nullptr, instance, nullptr);
    if (m_list) {
      SetWindowLongPtrW(m_list, GWLP_ID, kComboListId);
      // The combo box sends itself the same WM_PARENTNOTIFY a child list would have produced, so
      // both kinds announce their list the same way.
      SendMessageW(m_hwnd, WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, kComboListId), reinterpret_cast<LPARAM>(m_list));
    }
  }
  // The list sends its notifications to the combo box, while owner-draw and measure requests go to
  // the combo box's parent, carrying the combo box's id and window.
  if (ListBox* list = List()) {
    comctl_detail::ListBoxHost host;
    host.notify = m_hwnd;
    host.drawParent = GetParent(m_hwnd);
    host.ctlType = ODT_COMBOBOX;
    host.id = static_cast<UINT>(GetWindowLongPtrW(m_hwnd, GWLP_ID));
    host.itemWindow = m_hwnd;
    list->SetHost(host);
  }
  if (HasEdit()) {
    DWORD editStyle = WS_CHILD | WS_VISIBLE;
    if (style & CBS_AUTOHSCROLL) editStyle |= ES_AUTOHSCROLL;
    if (style & CBS_UPPERCASE) editStyle |= ES_UPPERCASE;
    if (style & CBS_LOWERCASE) editStyle |= ES_LOWERCASE;
    m_edit = CreateWindowExW(0, WC_EDITW, create.lpszName && !IS_INTRESOURCE(create.lpszName) ? create.lpszName : u"",
                             editStyle, 0, 0, 0, 0, m_hwnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kComboEditId)),
                             instance, nullptr);
    // The subclass reference is this object, so the edit's messages reach EditMessage. Both
    // subclasses use id 1.
    if (m_edit) SetWindowSubclass(m_edit, [](HWND h, UINT m, WPARAM w, LPARAM l, UINT_PTR, DWORD_PTR ref) {
      return reinterpret_cast<ComboBox*>(ref)->EditMessage(h, m, w, l);
    }, 1, reinterpret_cast<DWORD_PTR>(this));
  }
  if (m_list) SetWindowSubclass(m_list, [](HWND h, UINT m, WPARAM w, LPARAM l, UINT_PTR, DWORD_PTR ref) {
    return reinterpret_cast<ComboBox*>(ref)->ListMessage(h, m, w, l);
  }, 1, reinterpret_cast<DWORD_PTR>(this));
  // Drop-down styles shrink to the closed height at once; WM_WINDOWPOSCHANGING then holds them
  // there.
  if (!simple) {
    RECT window{};
    GetWindowRect(m_hwnd, &window);
    SetWindowPos(m_hwnd, nullptr, 0, 0, window.right - window.left, WindowHeight(),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  Layout();
}

void ComboBox::Layout() {
  const RECT item = ItemRect();
  if (m_edit) MoveWindow(m_edit, item.left, item.top, item.right - item.left, item.bottom - item.top, TRUE);
  if (Simple() && m_list) {
    RECT client{};
    GetClientRect(m_hwnd, &client);
    // The list of a simple box starts right under the field, by the same sum as WindowHeight
    // without the non-client part, and fills the rest of the client.
    const int top = m_fieldHeight + 2 * Margin() + 2;
    MoveWindow(m_list, 0, top, client.right, std::max<int>(0, client.bottom - top), TRUE);
  }
}

// Starts from the room the dropped height leaves below the field, but never less than one item. A
// short list shrinks to its rows, and unless heights are free the result is cut to whole items.
// With 179 pixels of room, 13-pixel items and 20 items: 2 + (177 / 13) * 13 = 171.
int ComboBox::ListHeight() {
  ListBox* list = List();
  if (!list) return 0;
  const int border = 2;
  const int itemHeight = std::max(1, list->ItemHeight(-1));
  int height = m_dropHeight - WindowHeight();
  if (height < itemHeight + border) height = itemHeight + border;
  // A short list takes no more room than its items.
  if (list->Count() > 0) {
    const int content = list->RowsHeight(list->Count()) + border;
    if (content < height) height = content;
  }
  if (!(Style() & (CBS_NOINTEGRALHEIGHT | CBS_OWNERDRAWVARIABLE)))
    height = border + std::max(1, (height - border) / itemHeight) * itemHeight;
  return height;
}

// ---- notifications, dropping and closing ------------------------------------------------------

void ComboBox::Notify(WORD code) {
  HWND parent = GetParent(m_hwnd);
  if (!parent) return;
  const int id = static_cast<int>(GetWindowLongPtrW(m_hwnd, GWLP_ID));
  SendMessageW(parent, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(m_hwnd));
}

void ComboBox::DropDown() {
  // CBN_DROPDOWN goes out before anything is measured, so the parent can fill the list. It may
  // also destroy the box or drop it itself, hence the second check.
  if (m_dropped || Simple() || !m_list) return;
  Notify(CBN_DROPDOWN);
  if (!IsWindow(m_hwnd) || m_dropped) return;
  ListBox* list = List();
  RECT combo{};
  GetWindowRect(m_hwnd, &combo);
  const int width = std::max<int>(combo.right - combo.left, m_droppedWidth);
  int height = ListHeight();
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  if (GetMonitorInfoW(MonitorFromWindow(m_hwnd, MONITOR_DEFAULTTONEAREST), &monitor)) work = monitor.rcWork;
  int top = combo.bottom;
  // Below the box if the list fits. Otherwise above it if there is room there, else on whichever
  // side is larger: above, it starts at the work area's top and takes all of that space; below, it
  // is cut to the space left.
  if (top + height > work.bottom) {
    const int below = static_cast<int>(work.bottom - combo.bottom);
    const int above = static_cast<int>(combo.top - work.top);
    if (above >= height) {
      top = combo.top - height;
    } else if (above > below) {
      height = above;
      top = work.top;
    } else {
      height = std::max(0, below);
    }
  }
  int left = combo.left;
  // Kept inside the work area horizontally; a list wider than the work area is pinned to its left
  // edge.
  if (left + width > work.right) left = std::max<int>(work.left, work.right - width);
  if (left < work.left) left = work.left;
  // The selection at drop time is remembered so a cancelled drop can return to it.
  m_committedSel = list->CurSel();
  SetWindowPos(m_list, HWND_TOPMOST, left, top, width, height, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  m_dropped = true;
  // The selected item opens the list (as far up as it can go).
  list->SetTopIndex(std::max(0, list->CurSel()));
  // With the capture, every mouse message goes to the list's subclass, which is how a press
  // outside the list closes it.
  SetCapture(m_list);
  InvalidateRect(m_hwnd, nullptr, TRUE);
}

// SELENDOK or SELENDCANCEL is sent even when nothing is dropped. The flags are cleared before the
// capture is released, so the resulting WM_CAPTURECHANGED finds m_dropped false and does not close
// the list a second time.
void ComboBox::CloseUp(bool ok) {
  Notify(ok ? CBN_SELENDOK : CBN_SELENDCANCEL);
  if (!m_dropped || !IsWindow(m_hwnd)) return;
  m_dropped = false;
  m_buttonDrag = false;
  m_listPressed = false;
  ListBox* list = List();
  if (!ok && list && list->CurSel() != m_committedSel) {
    // Items only passed over return to the one chosen before.
    list->SetCurSel(m_committedSel);
    SyncField(m_committedSel);
  }
  if (GetCapture() == m_list) ReleaseCapture();
  ShowWindow(m_list, SW_HIDE);
  InvalidateRect(m_hwnd, nullptr, TRUE);
  // CBN_CLOSEUP comes last, after the list is hidden and any cancelled selection has been
  // restored.
  Notify(CBN_CLOSEUP);
}

// Writes the item's text, or nothing for -1, into the edit with m_settingEdit raised, so the
// edit's EN_ notifications are ignored in WM_COMMAND. The text is then fully selected.
void ComboBox::SyncField(int index) {
  if (m_edit) {
    ListBox* list = List();
    const std::u16string text = index >= 0 && list ? list->Text(index) : std::u16string();
    m_settingEdit = true;
    SendMessageW(m_edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    m_settingEdit = false;
    SendMessageW(m_edit, EM_SETSEL, 0, -1);
  }
  InvalidateRect(m_hwnd, nullptr, TRUE);
}

// Scrolls the item into view, but neither selects nor notifies when the item is both current and
// already committed, so repeated keys at the end of the list send no repeated CBN_SELCHANGE.
void ComboBox::UserSelect(int index) {
  ListBox* list = List();
  if (!list || index < 0 || index >= list->Count()) return;
  list->EnsureVisible(index);
  if (index == list->CurSel() && index == m_committedSel) return;
  list->SetCurSel(index);
  m_committedSel = index;
  SyncField(index);
  Notify(CBN_SELCHANGE);
}

// ---- painting -----------------------------------------------------------------------------------

void ComboBox::PaintField(HDC dc) {
  const RECT item = ItemRect();
  ListBox* list = List();
  const int index = list ? list->CurSel() : -1;
  const bool enabled = IsWindowEnabled(m_hwnd) != FALSE;
  const bool highlight = m_focused && !m_dropped && enabled;
  HFONT font = m_font ? m_font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  HGDIOBJ oldFont = SelectObject(dc, font);
  if (OwnerDraw()) {
    HWND parent = GetParent(m_hwnd);
    DRAWITEMSTRUCT draw{};
    draw.CtlType = ODT_COMBOBOX;
    draw.CtlID = static_cast<UINT>(GetWindowLongPtrW(m_hwnd, GWLP_ID));
    // -1 when nothing is selected; this is passed as an unsigned item id, as owner-draw expects
    // for an empty field.
    draw.itemID = static_cast<UINT>(index);
    draw.itemAction = ODA_DRAWENTIRE;
    draw.itemState = ODS_COMBOBOXEDIT | (highlight ? ODS_SELECTED | ODS_FOCUS : 0) | (enabled ? 0 : ODS_DISABLED);
    draw.hwndItem = m_hwnd;
    draw.hDC = dc;
    draw.rcItem = item;
    draw.itemData = list && index >= 0 ? list->Data(index) : 0;
    // The parent's drawing is clipped to the field. SaveDC and RestoreDC undo the clip and
    // whatever the parent selected into the DC.
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, item.left, item.top, item.right, item.bottom);
    if (parent) SendMessageW(parent, WM_DRAWITEM, draw.CtlID, reinterpret_cast<LPARAM>(&draw));
    RestoreDC(dc, saved);
  } else {
    // The field shows as highlighted only while focused, closed and enabled; when the list is
    // open, the highlight belongs to the list.
    if (highlight) {
      detail::FillSolid(dc, item, GetSysColor(COLOR_HIGHLIGHT));
      SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    } else if (!enabled) {
      SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    }
    SetBkMode(dc, TRANSPARENT);
    if (list && index >= 0) {
      const std::u16string text = list->Text(index);
      RECT textRect{item.left + 2, item.top, item.right - 1, item.bottom};
      DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &textRect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
    if (highlight) DrawFocusRect(dc, &item);
  }
  SelectObject(dc, oldFont);
}

void ComboBox::Paint(HDC dc) {
  RECT client{};
  GetClientRect(m_hwnd, &client);
  const bool enabled = IsWindowEnabled(m_hwnd) != FALSE;
  // The field's colours come from the parent: its brush fills the combo box.
  HWND parent = GetParent(m_hwnd);
  HBRUSH brush = nullptr;
  if (parent)
    brush = reinterpret_cast<HBRUSH>(SendMessageW(parent, enabled ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC,
                                                  reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(m_hwnd)));
  RECT fill = client;
  // In a simple box only the field area is filled; the list child covers the rest.
  if (Simple()) fill.bottom = std::min<LONG>(client.bottom, m_fieldHeight + 2 * Margin() + 2);
  if (brush)
    FillRect(dc, &fill, brush);
  else
    detail::FillSolid(dc, fill, GetSysColor(enabled ? COLOR_WINDOW : COLOR_BTNFACE));
  if (Margin() > 0) {
    RECT edge = fill;
    DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RECT);
  }
  if (!Simple()) {
    RECT button = ButtonRect();
    UINT state = DFCS_SCROLLCOMBOBOX;
    // The button shows pushed while the list is dropped.
    if (m_dropped) state |= DFCS_PUSHED | DFCS_FLAT;
    if (!enabled) state |= DFCS_INACTIVE;
    DrawFrameControl(dc, &button, DFC_SCROLL, state);
  }
  // A drop-down list draws its field itself; where there is an edit, the edit child shows the
  // text.
  if (!HasEdit()) PaintField(dc);
}

// ---- input and focus ----------------------------------------------------------------------------

bool ComboBox::NavigationKey(int key) const {
  // Home, End, Left and Right move in the list only when there is no edit; otherwise they stay
  // with the edit's caret.
  switch (key) {
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT: return true;
    case VK_HOME:
    case VK_END:
    case VK_LEFT:
    case VK_RIGHT: return !HasEdit();
    default: return false;
  }
}

// Checked in order: Alt+Up or Alt+Down and F4 toggle the list, then Esc cancels and Enter accepts
// while dropped. Only after these do navigation keys move the selection.
void ComboBox::OnKeyDown(int key, bool alt) {
  if (alt && (key == VK_DOWN || key == VK_UP)) {
    if (m_dropped) CloseUp(false);
    else DropDown();
    return;
  }
  if (key == VK_F4 && !alt) {
    if (m_dropped) CloseUp(false);
    else DropDown();
    return;
  }
  if (m_dropped && key == VK_ESCAPE) {
    CloseUp(false);
    return;
  }
  if (m_dropped && key == VK_RETURN) {
    CloseUp(true);
    return;
  }
  if (NavigationKey(key)) {
    ListBox* list = List();
    if (!list) return;
    int target = list->NavigationTarget(key);
    // From a typed text without a selection, Down starts at the item the text leads to.
    if (target >= 0 && list->CurSel() < 0 && m_edit && (key == VK_DOWN || key == VK_NEXT)) {
      // The buffer has room for the terminator, then shrinks to the count actually copied.
      std::u16string text(static_cast<size_t>(GetWindowTextLengthW(m_edit)) + 1, u'\0');
      text.resize(static_cast<size_t>(GetWindowTextW(m_edit, text.data(), static_cast<int>(text.size()))));
      const int found = text.empty() ? -1 : list->Find(-1, text, false);
      if (found >= 0) target = found;
    }
    if (target >= 0) UserSelect(target);
  }
}

// Guarded because both the combo box and its edit report gaining focus, and the parent should hear
// CBN_SETFOCUS once.
void ComboBox::GotFocus() {
  if (m_focused) return;
  m_focused = true;
  if (m_edit) SendMessageW(m_edit, EM_SETSEL, 0, -1);
  InvalidateRect(m_hwnd, nullptr, TRUE);
  Notify(CBN_SETFOCUS);
}

void ComboBox::LostFocus(HWND next) {
  // Focus moving between the combo box, its edit and its list is not a loss. A real loss cancels
  // an open list first.
  if (!m_focused || OwnsWindow(next)) return;
  if (m_dropped) CloseUp(false);
  m_focused = false;
  // Removes the edit's selection while the box is unfocused.
  if (m_edit) SendMessageW(m_edit, EM_SETSEL, static_cast<WPARAM>(-1), 0);
  InvalidateRect(m_hwnd, nullptr, TRUE);
  Notify(CBN_KILLFOCUS);
}

// Applies the styles in turn: with both set, the text ends up lower case.
std::u16string ComboBox::CaseFold(std::u16string text) const {
  if (Style() & CBS_UPPERCASE) std::transform(text.begin(), text.end(), text.begin(), ToUpper);
  if (Style() & CBS_LOWERCASE) std::transform(text.begin(), text.end(), text.begin(), ToLower);
  return text;
}

// With string items, the text is case-folded into a local copy that stays alive across the send.
// The list's index or error code is returned unchanged.
LRESULT ComboBox::AddOrInsert(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!m_list) return CB_ERR;
  ListBox* list = List();
  std::u16string text;
  if (list->HasStrings() && lParam) {
    text = CaseFold(reinterpret_cast<const char16_t*>(lParam));
    lParam = reinterpret_cast<LPARAM>(text.c_str());
  }
  const LRESULT result = SendMessageW(m_list, msg == CB_ADDSTRING ? LB_ADDSTRING : LB_INSERTSTRING, wParam, lParam);
  if (result == LB_ERRSPACE) Notify(CBN_ERRSPACE);
  // An insert before the selected item moves its index, so the committed selection is read back
  // from the list.
  if (result >= 0 && list->CurSel() >= 0) m_committedSel = list->CurSel();
  if (!HasEdit()) InvalidateRect(m_hwnd, nullptr, TRUE);
  return result;
}

// ---- the combo box's messages -------------------------------------------------------------------

LRESULT ComboBox::Handle(UINT msg, WPARAM wParam, LPARAM lParam) {
  ListBox* list = List();
  switch (msg) {
    case WM_CREATE: {
      const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
      if (create) Create(*create);
      // Returning -1 makes creation fail when no list could be made.
      return m_list ? 0 : -1;
    }
    case WM_DESTROY:
      // The popup list is not a child, so it is destroyed here. m_list is cleared first, so
      // messages arriving during its destruction see no list.
      if (m_list && !Simple()) {
        HWND popup = m_list;
        m_dropped = false;
        m_list = nullptr;
        DestroyWindow(popup);
      }
      return 0;
    case WM_WINDOWPOSCHANGING: {
      auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
      // Drop-down styles keep their closed height; a taller request is taken as the new dropped
      // height. SetWindowPos with cy 300 stores 300 and sizes the window to 21 with a 15-pixel
      // field.
      if (pos && !(pos->flags & SWP_NOSIZE) && !Simple() && m_list) {
        const int height = WindowHeight();
        if (pos->cy != height) {
          if (pos->cy > height) m_dropHeight = pos->cy;
          pos->cy = height;
        }
      }
      return 0;
    }
    case WM_SIZE:
      Layout();
      InvalidateRect(m_hwnd, nullptr, TRUE);
      return 0;
    case WM_SETFONT:
      m_font = reinterpret_cast<HFONT>(wParam);
      // The edit and the list get the font without redrawing; one repaint follows at the end if
      // lParam asked for it.
      if (m_edit) SendMessageW(m_edit, WM_SETFONT, wParam, FALSE);
      if (m_list) SendMessageW(m_list, WM_SETFONT, wParam, FALSE);
      MeasureField();
      if (!Simple()) {
        RECT window{};
        GetWindowRect(m_hwnd, &window);
        SetWindowPos(m_hwnd, nullptr, 0, 0, window.right - window.left, WindowHeight(),
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      }
      Layout();
      if (LOWORD(lParam)) InvalidateRect(m_hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(m_font);
    case WM_ERASEBKGND:
    case WM_PAINT:
    case WM_PRINTCLIENT:
      return comctl_detail::AnswerWholePaint(m_hwnd, msg, wParam, [this](HDC dc) { Paint(dc); });
    case WM_ENABLE:
      if (m_edit) EnableWindow(m_edit, wParam != 0);
      if (m_list) EnableWindow(m_list, wParam != 0);
      // Disabling the box also cancels an open list.
      if (!wParam && m_dropped) CloseUp(false);
      InvalidateRect(m_hwnd, nullptr, TRUE);
      return 0;
    case WM_SETTEXT: {
      // Without an edit, the text must match an item, which becomes the selection. Empty text
      // clears the selection; text with no match returns CB_ERR and changes nothing.
      if (m_edit) return SendMessageW(m_edit, WM_SETTEXT, wParam, lParam);
      const std::u16string text = lParam ? reinterpret_cast<const char16_t*>(lParam) : u"";
      const int found = list && !text.empty() ? list->Find(-1, text, true) : -1;
      if (found < 0 && !text.empty()) return CB_ERR;
      if (list) list->SetCurSel(found);
      m_committedSel = found;
      InvalidateRect(m_hwnd, nullptr, TRUE);
      return TRUE;
    }
    case WM_GETTEXT: {
      if (m_edit) return SendMessageW(m_edit, WM_GETTEXT, wParam, lParam);
      // The current item's text is copied, truncated to fit with its terminator: a buffer of 4 and
      // "Hello" gives "Hel" and returns 3.
      if (wParam == 0 || !lParam) return 0;
      const std::u16string text = list ? list->Text(list->CurSel()) : std::u16string();
      const size_t count = std::min(text.size(), static_cast<size_t>(wParam) - 1);
      auto* buffer = reinterpret_cast<char16_t*>(lParam);
      std::memcpy(buffer, text.data(), count * sizeof(char16_t));
      buffer[count] = 0;
      return static_cast<LRESULT>(count);
    }
    case WM_GETTEXTLENGTH:
      if (m_edit) return SendMessageW(m_edit, WM_GETTEXTLENGTH, 0, 0);
      return list ? static_cast<LRESULT>(list->Text(list->CurSel()).size()) : 0;
    case WM_SETFOCUS:
      // With an edit, focus is passed on to it, and the edit's subclass then calls GotFocus.
      if (m_edit) {
        SetFocus(m_edit);
        return 0;
      }
      GotFocus();
      return 0;
    case WM_KILLFOCUS:
      LostFocus(reinterpret_cast<HWND>(wParam));
      return 0;
    // While the list is open the box asks for every key, so a dialog does not take Enter or Esc
    // for its own buttons.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS | (m_dropped ? DLGC_WANTALLKEYS : 0);
    case WM_KEYDOWN:
      OnKeyDown(static_cast<int>(wParam), false);
      return 0;
    case WM_SYSKEYDOWN:
      // Bit 29 of lParam is the context code, set when Alt is held.
      if ((wParam == VK_DOWN || wParam == VK_UP) && (lParam & (1 << 29))) {
        OnKeyDown(static_cast<int>(wParam), true);
        return 0;
      }
      return DefWindowProcW(m_hwnd, msg, wParam, lParam);
    case WM_CHAR:
      if (!HasEdit() && list) {
        // Type-ahead matching uses the message time, so the list can tell a continued word from a
        // new first letter.
        const int found = list->TypeAhead(static_cast<char16_t>(wParam), GetMessageTime());
        if (found >= 0) UserSelect(found);
      }
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      // A simple box has no button to press; its list is always shown.
      if (Simple()) return 0;
      // Focus comes first, and the handlers that run on focus may destroy the box, hence the check
      // that follows.
      if (GetFocus() != m_hwnd && GetFocus() != m_edit) SetFocus(m_edit ? m_edit : m_hwnd);
      if (!IsWindow(m_hwnd)) return 0;
      // With an edit, only the button opens the list; a drop-down list opens on a press anywhere.
      if (HasEdit() && !PointIn(ButtonRect(), point)) return 0;
      if (m_dropped) {
        CloseUp(false);
      } else {
        DropDown();
        // A press that opened the list and is still held counts as a drag: releasing it over an
        // item in the captured list chooses that item.
        m_buttonDrag = m_dropped;
      }
      return 0;
    }
    case WM_COMMAND: {
      const HWND from = reinterpret_cast<HWND>(lParam);
      const WORD code = HIWORD(wParam);
      if (from && from == m_edit) {
        // Text the combo box writes itself is not reported back to the parent as typing.
        if (m_settingEdit) return 0;
        if (code == EN_UPDATE) Notify(CBN_EDITUPDATE);
        if (code == EN_CHANGE) {
          // The list follows the text: a dropped list shows the first item it starts.
          if (list) {
            std::u16string text(static_cast<size_t>(GetWindowTextLengthW(m_edit)) + 1, u'\0');
            text.resize(static_cast<size_t>(GetWindowTextW(m_edit, text.data(), static_cast<int>(text.size()))));
            const int found = text.empty() ? -1 : list->Find(-1, text, false);
            if (m_dropped && found >= 0) {
              list->SetCurSel(found);
              list->SetTopIndex(found);
            } else {
              list->SetCurSel(-1);
            }
            // The committed selection follows the typed text, so a later cancel does not restore
            // an item the user has typed over.
            m_committedSel = list->CurSel();
          }
          Notify(CBN_EDITCHANGE);
        }
        if (code == EN_MAXTEXT) Notify(CBN_ERRSPACE);
        return 0;
      }
      if (from && from == m_list && list) {
        if (code == LBN_SELCHANGE) {
          // The list's own selection changes are committed at once, mirrored in the field and
          // passed on as CBN_SELCHANGE.
          m_committedSel = list->CurSel();
          SyncField(list->CurSel());
          Notify(CBN_SELCHANGE);
        }
        if (code == LBN_DBLCLK) Notify(CBN_DBLCLK);
      }
      return 0;
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORLISTBOX:
      // Colour requests of the edit and the list go to the combo box's parent.
      if (HWND parent = GetParent(m_hwnd)) return SendMessageW(parent, msg, wParam, lParam);
      return DefWindowProcW(m_hwnd, msg, wParam, lParam);

    case CB_ADDSTRING:
    case CB_INSERTSTRING: return AddOrInsert(msg, wParam, lParam);
    case CB_DELETESTRING: {
      if (!m_list) return CB_ERR;
      const LRESULT result = SendMessageW(m_list, LB_DELETESTRING, wParam, 0);
      // Deleting an item can move or clear the selection, so the committed one is read back from
      // the list.
      m_committedSel = list->CurSel();
      if (!HasEdit()) InvalidateRect(m_hwnd, nullptr, TRUE);
      return result;
    }
    case CB_RESETCONTENT:
      if (!m_list) return CB_ERR;
      SendMessageW(m_list, LB_RESETCONTENT, 0, 0);
      m_committedSel = -1;
      if (m_edit) {
        m_settingEdit = true;
        SendMessageW(m_edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u""));
        m_settingEdit = false;
      }
      InvalidateRect(m_hwnd, nullptr, TRUE);
      return CB_OKAY;
    case CB_INITSTORAGE: return m_list ? SendMessageW(m_list, LB_INITSTORAGE, wParam, lParam) : CB_ERR;
    case CB_GETCOUNT: return list ? list->Count() : CB_ERR;
    case CB_GETCURSEL: return list ? list->CurSel() : CB_ERR;
    case CB_SETCURSEL: {
      if (!list) return CB_ERR;
      const int index = static_cast<int>(static_cast<INT_PTR>(wParam));
      // An index out of range clears the selection and returns CB_ERR. Like the other CB_ setters
      // here, it sends no CBN_SELCHANGE.
      const int target = index >= 0 && index < list->Count() ? index : -1;
      list->SetCurSel(target);
      m_committedSel = target;
      SyncField(target);
      return target >= 0 ? target : CB_ERR;
    }
    case CB_GETLBTEXT: return m_list ? SendMessageW(m_list, LB_GETTEXT, wParam, lParam) : CB_ERR;
    case CB_GETLBTEXTLEN: return m_list ? SendMessageW(m_list, LB_GETTEXTLEN, wParam, lParam) : CB_ERR;
    case CB_GETITEMDATA: return m_list ? SendMessageW(m_list, LB_GETITEMDATA, wParam, lParam) : CB_ERR;
    case CB_SETITEMDATA: return m_list ? SendMessageW(m_list, LB_SETITEMDATA, wParam, lParam) : CB_ERR;
    case CB_FINDSTRING: return m_list ? SendMessageW(m_list, LB_FINDSTRING, wParam, lParam) : CB_ERR;
    case CB_FINDSTRINGEXACT: return m_list ? SendMessageW(m_list, LB_FINDSTRINGEXACT, wParam, lParam) : CB_ERR;
    case CB_SELECTSTRING: {
      if (!m_list) return CB_ERR;
      // The first item found by LB_FINDSTRING becomes the selection and is written into the field,
      // without notifying the parent.
      const LRESULT found = SendMessageW(m_list, LB_FINDSTRING, wParam, lParam);
      if (found < 0) return CB_ERR;
      list->SetCurSel(static_cast<int>(found));
      m_committedSel = static_cast<int>(found);
      SyncField(static_cast<int>(found));
      return found;
    }
    case CB_GETEDITSEL: {
      if (!m_edit) return CB_ERR;
      return SendMessageW(m_edit, EM_GETSEL, wParam, lParam);
    }
    case CB_SETEDITSEL: {
      if (!m_edit) return CB_ERR;
      // Both ends are read as signed 16-bit values, so 0xFFFF reaches the edit as -1.
      const int start = static_cast<SHORT>(LOWORD(lParam));
      const int end = static_cast<SHORT>(HIWORD(lParam));
      SendMessageW(m_edit, EM_SETSEL, static_cast<WPARAM>(start), end);
      return TRUE;
    }
    case CB_LIMITTEXT:
      if (m_edit) SendMessageW(m_edit, EM_SETLIMITTEXT, wParam, 0);
      return TRUE;
    case CB_GETITEMHEIGHT: {
      const int index = static_cast<int>(static_cast<INT_PTR>(wParam));
      // Item -1 is the field; any other index is asked of the list.
      if (index == -1) return m_fieldHeight;
      return m_list ? SendMessageW(m_list, LB_GETITEMHEIGHT, wParam, 0) : CB_ERR;
    }
    case CB_SETITEMHEIGHT: {
      const int index = static_cast<int>(static_cast<INT_PTR>(wParam));
      const int height = static_cast<int>(lParam);
      // Heights outside 1 to 255 are refused, the same range MeasureField clamps to.
      if (height <= 0 || height > 255) return CB_ERR;
      if (index != -1) return m_list ? SendMessageW(m_list, LB_SETITEMHEIGHT, wParam, height) : CB_ERR;
      m_fieldHeight = height;
      // Setting the field height stops MeasureField from changing it again on later font changes.
      m_fieldHeightSet = true;
      if (!Simple()) {
        RECT window{};
        GetWindowRect(m_hwnd, &window);
        SetWindowPos(m_hwnd, nullptr, 0, 0, window.right - window.left, WindowHeight(),
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      }
      Layout();
      InvalidateRect(m_hwnd, nullptr, TRUE);
      return 0;
    }
    case CB_SHOWDROPDOWN:
      if (wParam) DropDown();
      else if (m_dropped) CloseUp(false);
      return TRUE;
    case CB_GETDROPPEDSTATE: return m_dropped ? TRUE : FALSE;
    case CB_GETDROPPEDCONTROLRECT: {
      if (!lParam) return CB_ERR;
      RECT window{};
      GetWindowRect(m_hwnd, &window);
      if (Simple()) {
        *reinterpret_cast<RECT*>(lParam) = window;
      } else {
        // The dropped rectangle spans the closed box plus the list height below it, and is at
        // least as wide as the box.
        const int width = std::max<int>(window.right - window.left, m_droppedWidth);
        *reinterpret_cast<RECT*>(lParam) =
            RECT{window.left, window.top, window.left + width, window.bottom + ListHeight()};
      }
      return TRUE;
    }
    case CB_GETDROPPEDWIDTH: {
      RECT window{};
      GetWindowRect(m_hwnd, &window);
      return std::max<int>(window.right - window.left, m_droppedWidth);
    }
    case CB_SETDROPPEDWIDTH: {
      const int width = static_cast<int>(static_cast<INT_PTR>(wParam));
      // Negative widths are refused. The answer is the width the list will actually get, never
      // less than the box.
      if (width < 0) return CB_ERR;
      m_droppedWidth = width;
      RECT window{};
      GetWindowRect(m_hwnd, &window);
      return std::max<int>(window.right - window.left, m_droppedWidth);
    }
    case CB_GETTOPINDEX: return list ? list->TopIndex() : CB_ERR;
    case CB_SETTOPINDEX: return m_list ? SendMessageW(m_list, LB_SETTOPINDEX, wParam, 0) : CB_ERR;
    case CB_GETCOMBOBOXINFO: {
      auto* info = reinterpret_cast<COMBOBOXINFO*>(lParam);
      // Only a structure whose cbSize matches is filled, and FALSE is returned otherwise.
      if (!info || info->cbSize != sizeof(COMBOBOXINFO)) return FALSE;
      info->rcItem = ItemRect();
      info->rcButton = ButtonRect();
      // A simple box reports its button as invisible; otherwise the button shows as pressed while
      // the list is dropped.
      info->stateButton = Simple() ? STATE_SYSTEM_INVISIBLE : (m_dropped ? STATE_SYSTEM_PRESSED : 0);
      info->hwndCombo = m_hwnd;
      info->hwndItem = m_edit ? m_edit : m_hwnd;
      info->hwndList = m_list;
      return TRUE;
    }
    default: return DefWindowProcW(m_hwnd, msg, wParam, lParam);
  }
}

// ---- the edit child, seen through its subclass --------------------------------------------------

LRESULT ComboBox::EditMessage(HWND edit, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SETFOCUS: {
      // The edit handles the message first; then the combo box takes its own focus state and tells
      // the parent.
      const LRESULT result = DefSubclassProc(edit, msg, wParam, lParam);
      GotFocus();
      return result;
    }
    case WM_KILLFOCUS: {
      const LRESULT result = DefSubclassProc(edit, msg, wParam, lParam);
      LostFocus(reinterpret_cast<HWND>(wParam));
      return result;
    }
    // While the list is dropped, the edit also asks for every key, on top of what it wants itself.
    case WM_GETDLGCODE: return DefSubclassProc(edit, msg, wParam, lParam) | (m_dropped ? DLGC_WANTALLKEYS : 0);
    case WM_KEYDOWN: {
      const int key = static_cast<int>(wParam);
      // F4, navigation keys, and Esc or Enter while dropped go to the combo box. Every other key
      // is typed into the edit as usual.
      if (key == VK_F4 || NavigationKey(key) || (m_dropped && (key == VK_ESCAPE || key == VK_RETURN))) {
        OnKeyDown(key, false);
        return 0;
      }
      break;
    }
    case WM_SYSKEYDOWN:
      if ((wParam == VK_DOWN || wParam == VK_UP) && (lParam & (1 << 29))) {
        OnKeyDown(static_cast<int>(wParam), true);
        return 0;
      }
      break;
    case WM_CHAR:
      // Enter and Esc closing a list leave no character behind.
      if (wParam == u'\r' || wParam == 0x1B) return 0;
      break;
    default: break;
  }
  return DefSubclassProc(edit, msg, wParam, lParam);
}

// ---- the list, seen through its subclass --------------------------------------------------------

LRESULT ComboBox::ListMessage(HWND listWindow, UINT msg, WPARAM wParam, LPARAM lParam) {
  ListBox* list = ListBoxOf(listWindow);
  // The popup never becomes the active window, so keys stay with the combo box or its edit.
  if (msg == WM_MOUSEACTIVATE) return MA_NOACTIVATE;
  // The list of a simple box, or one with no list object, behaves as a plain list box. A click in
  // it moves focus to the edit.
  if (Simple() || !list) {
    if (msg == WM_LBUTTONDOWN && m_edit && GetFocus() != m_edit) SetFocus(m_edit);
    return DefSubclassProc(listWindow, msg, wParam, lParam);
  }
  switch (msg) {
    case WM_MOUSEMOVE: {
      if (!m_dropped) break;
      const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      RECT client{};
      GetClientRect(listWindow, &client);
      // Passing over an item highlights it; the parent hears of it when it is chosen.
      if (PointIn(client, point) || m_listPressed) {
        bool outside = false;
        const int index = list->ItemFromPoint(point, &outside);
        // Hovering only moves the highlight and the field text; the parent hears CBN_SELCHANGE
        // when an item is actually chosen.
        if (index >= 0 && index != list->CurSel()) {
          list->SetCurSel(index);
          list->EnsureVisible(index);
          if (m_edit) SyncField(index);
        }
      }
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (!m_dropped) break;
      const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      RECT client{};
      GetClientRect(listWindow, &client);
      // A press inside the items selects the item under it and is remembered, so the release can
      // choose it.
      if (PointIn(client, point)) {
        m_listPressed = true;
        bool outside = false;
        const int index = list->ItemFromPoint(point, &outside);
        if (index >= 0) list->SetCurSel(index);
        return 0;
      }
      POINT screen = point;
      ClientToScreen(listWindow, &screen);
      RECT window{};
      GetWindowRect(listWindow, &window);
      if (PointIn(window, screen)) {
        // The list's scroll bar runs its own loop; the capture comes back after it.
        const LRESULT hit = SendMessageW(listWindow, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
        m_inListScroll = true;
        // A press on the list's scroll bar is handed straight to the default procedure, which runs
        // the scroll loop. The flag keeps the capture change this causes from closing the list.
        DefWindowProcW(listWindow, WM_NCLBUTTONDOWN, static_cast<WPARAM>(hit), MAKELPARAM(screen.x, screen.y));
        m_inListScroll = false;
        // The capture is taken back after the scroll loop, so a later press outside the list still
        // closes it.
        if (m_dropped && GetCapture() != listWindow) SetCapture(listWindow);
        return 0;
      }
      // A press anywhere else, the combo box's button included, closes the list.
      CloseUp(false);
      return 0;
    }
    case WM_LBUTTONUP: {
      if (!m_dropped) break;
      const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      RECT client{};
      GetClientRect(listWindow, &client);
      // A release chooses an item only if its press started in the list or on the button. Pressing
      // the button, dragging onto item 3 and releasing chooses item 3.
      const bool wasPressed = m_listPressed || m_buttonDrag;
      m_listPressed = false;
      m_buttonDrag = false;
      if (wasPressed && PointIn(client, point)) {
        bool outside = false;
        const int index = list->ItemFromPoint(point, &outside);
        // A point below the last item reports outside, so releasing in empty space chooses
        // nothing.
        if (index >= 0 && !outside) {
          list->SetCurSel(index);
          // Closing sends SELENDOK and CLOSEUP before CBN_SELCHANGE. Any of these may destroy the
          // box, hence the check.
          CloseUp(true);
          if (!IsWindow(m_hwnd)) return 0;
          m_committedSel = index;
          SyncField(index);
          Notify(CBN_SELCHANGE);
        }
      }
      return 0;
    }
    case WM_CAPTURECHANGED:
      // Losing the capture to any other window, outside a scroll loop, cancels the open list.
      if (m_dropped && !m_inListScroll && reinterpret_cast<HWND>(lParam) != listWindow) CloseUp(false);
      return 0;
    default: break;
  }
  return DefSubclassProc(listWindow, msg, wParam, lParam);
}

// ---- window procedures and registration ---------------------------------------------------------

LRESULT ComboWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    // The scroll bars a combo box is made with are its list's: the box itself shows none.
    SetWindowLongPtrW(hwnd, GWL_STYLE, GetWindowLongPtrW(hwnd, GWL_STYLE) & ~static_cast<LONG_PTR>(WS_VSCROLL | WS_HSCROLL));
  }
  return comctl_detail::ControlWindowProc<ComboBox>(hwnd, msg, wParam, lParam);
}

void RegisterComboClasses() {
  comctl_detail::RegisterControlClass({.name = WC_COMBOBOXW,
                                       .procedure = ComboWindowProc,
                                       .style = CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW});
  // The list class uses CS_SAVEBITS, so the screen behind the popup can be restored when it hides.
  comctl_detail::RegisterControlClass(
      {.name = WC_COMBOLBOXW, .procedure = comctl_detail::ListBoxWindowProc, .style = CS_DBLCLKS | CS_SAVEBITS});
}

const comctl_detail::ClassRegistration g_registration(RegisterComboClasses);

}  // namespace

// Returns FALSE when the caller has not set cbSize to the size of COMBOBOXINFO, since the message
// checks it.
BOOL GetComboBoxInfo(HWND combo, COMBOBOXINFO* info) {
  return SendMessageW(combo, CB_GETCOMBOBOXINFO, 0, reinterpret_cast<LPARAM>(info)) ? TRUE : FALSE;
}

}  // namespace platform
