// The list view's info tips (LVS_EX_INFOTIP): when the pointer rests on an item for the hover
// time, the parent is asked for the item's tip (LVN_GETINFOTIP); a text it gives is shown in a
// small tip window under the pointer until the pointer leaves the item or the view, a button
// or a key is pressed, or the view goes.

#include <algorithm>

#include "platform/comctl/ListViewControl.h"
#include "platform/gdi/DcGuards.h"
#include "platform/kernel/Unicode.h"
#include "platform/user/SystemParams.h"

namespace platform::listview_detail {

namespace {

constexpr char16_t kTipClass[] = u"BrantwellListViewTip";
constexpr int kTipBufferChars = 1024;

// The tip window's text and font live in the list view; the window reaches them through its
// user data (the owning ListView).
LRESULT TipProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_NCHITTEST: return HTTRANSPARENT;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      RECT client{};
      GetClientRect(hwnd, &client);
      FillRect(dc, &client, GetSysColorBrush(COLOR_INFOBK));
      if (auto* view = reinterpret_cast<ListView*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA))) {
        const SelectedObject font(dc, view->Font());
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
        RECT text{client.left + 3, client.top + 1, client.right - 3, client.bottom - 1};
        const std::u16string& tip = view->InfoTipText();
        DrawTextW(dc, tip.c_str(), static_cast<int>(tip.size()), &text, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
      }
      EndPaint(hwnd, &ps);
      return 0;
    }
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

ATOM TipClass() {
  static const ATOM atom = [] {
    WNDCLASSW cls{};
    cls.style = CS_SAVEBITS;
    cls.lpfnWndProc = &TipProc;
    cls.lpszClassName = kTipClass;
    cls.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    return RegisterClassW(&cls);
  }();
  return atom;
}

}  // namespace

void ListView::TrackInfoTip(POINT pt) {
  if (!(m_exStyle & LVS_EX_INFOTIP)) return;
  int row = -1, subItem = 0;
  const UINT hit = HitTest(pt, &row, &subItem);
  if (!(hit & LVHT_ONITEM)) row = -1;
  if (row != m_tipRow) {
    HideInfoTip();
    m_tipRow = row;
    m_tipAsked = false;
  }
  if (row < 0 || m_tipAsked) return;
  // Asked on every move over an item not yet asked about: whoever else tracks the pointer
  // (the leave of the class library) must not cancel the hover, which comes once the pointer
  // rests.
  TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE | TME_HOVER, m_hwnd,
                        m_hoverTime < 0 ? HOVER_DEFAULT : static_cast<DWORD>(m_hoverTime)};
  TrackMouseEvent(&track);
}

void ListView::AskInfoTip(POINT pt) {
  if (!(m_exStyle & LVS_EX_INFOTIP) || m_edit || m_pending.active) return;
  int row = -1, subItem = 0;
  const UINT hit = HitTest(pt, &row, &subItem);
  if (!(hit & LVHT_ONITEM) || !Valid(row)) return;
  m_tipRow = row;
  m_tipAsked = true;
  // The parent's answer in its own character set, whichever the view speaks.
  auto ask = [&](auto tip, auto filler) {
    std::vector<decltype(filler)> buffer(kTipBufferChars, filler);
    tip.pszText = buffer.data();
    tip.cchTextMax = kTipBufferChars;
    tip.iItem = row;
    tip.iSubItem = subItem;
    tip.lParam = ParamOf(row);
    Notify(LVN_GETINFOTIPW, LVN_GETINFOTIPA, &tip.hdr);
    buffer.back() = filler;
    return std::basic_string<decltype(filler)>(buffer.data());
  };
  const std::u16string text =
      m_unicode ? ask(NMLVGETINFOTIPW{}, u'\0') : Utf8ToUtf16(ask(NMLVGETINFOTIPA{}, '\0'));
  // The parent may have handled the tip itself (or had none): nothing to show here.
  if (text.empty() || !IsWindow(m_hwnd)) return;
  ShowInfoTip(text, pt);
}

void ListView::ShowInfoTip(const std::u16string& text, POINT pt) {
  HideInfoTip();
  m_tipText = text;
  TipClass();
  RECT area{0, 0, 400, 0};
  {
    HDC dc = GetDC(nullptr);
    const SelectedObject font(dc, Font());
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &area, DT_CALCRECT | DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
    ReleaseDC(nullptr, dc);
  }
  POINT at = pt;
  ClientToScreen(m_hwnd, &at);
  const int width = area.right - area.left + 8, height = area.bottom - area.top + 4;
  m_tip = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, kTipClass, u"", WS_POPUP | WS_BORDER,
                          at.x, at.y + 20, width, height, m_hwnd, nullptr, nullptr, nullptr);
  if (!m_tip) return;
  SetWindowLongPtrW(m_tip, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  ShowWindow(m_tip, SW_SHOWNOACTIVATE);
}

void ListView::HideInfoTip() {
  if (!m_tip) return;
  HWND tip = m_tip;
  m_tip = nullptr;
  SetWindowLongPtrW(tip, GWLP_USERDATA, 0);
  DestroyWindow(tip);
}

}  // namespace platform::listview_detail
