// The header control: sections, their display order, divider tracking, clicks, drag and drop
// of sections, hot tracking and the classic painting.

#include "platform/comctl/Header.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/comctl/ControlSupport.h"
#include "platform/gdi/DcGuards.h"
#include "platform/gdi/Text.h"
#include "platform/gdi/WinGdi.h"
#include "platform/kernel/Unicode.h"
#include "platform/user/DrawControls.h"

namespace platform {
namespace header_detail {

namespace {

// A point counts as on a divider when its distance from the divider's x is at most this. For a
// divider at x = 100, that is x from 95 to 105.
constexpr int kDividerReach = 5;  // pixels either side of a divider that grab it
// The gap kept between a section's left and right edges and its image and caption. The sort arrow
// is placed from the right edge using the same gap.
constexpr int kTextInset = 6;

using comctl_detail::CopyOut;

// HDITEMW and NMHEADERW records are read as their A forms through reinterpret_cast further down.
// These checks hold that both forms have the same size.
static_assert(sizeof(HDITEMA) == sizeof(HDITEMW));
static_assert(sizeof(NMHEADERA) == sizeof(NMHEADERW));

// The cursor over a divider: a double bar with arrows to either side, drawn once.
HCURSOR SplitCursor() {
  // The lambda runs once, on the first call, and its result is kept in a function-local static. If
  // the DIB section or the icon cannot be made, the stock IDC_SIZEWE cursor is returned instead.
  static HCURSOR cursor = [] {
    constexpr int kSize = 32;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = kSize;
    // A negative height makes the DIB top-down, so row 0 is the top row and px[y * kSize + x]
    // addresses pixel (x, y).
    bi.bmiHeader.biHeight = -kSize;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP colour = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!colour || !bits) return LoadCursorW(nullptr, IDC_SIZEWE);
    auto* px = static_cast<DWORD*>(bits);
    // Every pixel starts as zero, including the alpha byte, so anything not drawn below is fully
    // transparent.
    std::fill_n(px, kSize * kSize, 0u);
    auto put = [&](int x, int y, DWORD argb) {
      if (x >= 0 && y >= 0 && x < kSize && y < kSize) px[y * kSize + x] = argb;
    };
    constexpr DWORD kBlack = 0xFF000000u;
    constexpr DWORD kWhite = 0xFFFFFFFFu;
    // The shape is centred on (15, 15), which also becomes the hotspot.
    const int cx = 15, cy = 15;
    // White outline first, then the black shape over it.
    for (int pass = 0; pass < 2; ++pass) {
      const DWORD c = pass == 0 ? kWhite : kBlack;
      // The white pass draws every shape one pixel larger on each side. The black pass then covers
      // the inside, leaving a one-pixel white border.
      const int grow = pass == 0 ? 1 : 0;
      // The bars span columns 13 to 16 and rows 7 to 23. The black pass paints only columns 13 and
      // 16, so white stays between them and a double bar shows.
      for (int y = cy - 8 - grow; y <= cy + 8 + grow; ++y)
        for (int x = cx - 2 - grow; x <= cx + 1 + grow; ++x)
          if (pass == 0 || x == cx - 2 || x == cx + 1) put(x, y, c);
      // The shaft covers rows 14 and 15 from x = 6 to 23. The black pass skips columns 13 to 16 so
      // the bars' white gap stays open.
      for (int x = cx - 9 - grow; x <= cx + 8 + grow; ++x)
        for (int y = cy - 1 - grow; y <= cy + grow; ++y)
          if (pass == 0 || x < cx - 2 || x > cx + 1) put(x, y, c);
      // Each arrowhead widens by two rows per column. On the left, d = 1 draws column 7 over rows
      // 14–15, and d = 4 draws column 10 over rows 11–18. The right head mirrors this at columns
      // 22 down to 19, so both tips point outward.
      for (int d = 1; d <= 4; ++d)
        for (int y = cy - d - grow; y <= cy + d - 1 + grow; ++y) {
          put(cx - 9 + d - grow, y, c);
          put(cx + 8 - d + grow, y, c);
        }
    }
    // ICONINFO needs a monochrome mask of the same size as the colour bitmap.
    HBITMAP mask = CreateBitmap(kSize, kSize, 1, 1, nullptr);
    ICONINFO info{};
    info.fIcon = FALSE;
    info.xHotspot = cx;
    info.yHotspot = cy;
    info.hbmColor = colour;
    info.hbmMask = mask;
    HCURSOR made = CreateIconIndirect(&info);
    // CreateIconIndirect copies both bitmaps into the cursor, so they are deleted here whether or
    // not the cursor was made.
    DeleteObject(colour);
    DeleteObject(mask);
    return made ? made : LoadCursorW(nullptr, IDC_SIZEWE);
  }();
  return cursor;
}

}  // namespace

// Per-window state of one header. m_items holds sections by item index and m_order lists those
// indexes in display order. Every insert, delete and reorder keeps m_order a permutation of
// 0..Count()-1.
class Header {
 public:
  explicit Header(HWND hwnd) : m_hwnd(hwnd) {
    // This decides whether notifications go out with W or A codes. It also decides whether text
    // exchanged with the parent is UTF-16 or UTF-8.
    m_unicode = comctl_detail::ParentTakesUnicode(hwnd);
  }

  LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam);

 private:
  // The stored attributes of one section. When textCallback is set, text is left empty and the
  // caption is asked of the parent with HDN_GETDISPINFO each time it is needed.
  struct Section {
    int width = 0;
    std::u16string text;
    bool textCallback = false;
    // The format used when HDI_FORMAT is not in an insert's mask.
    int fmt = HDF_LEFT | HDF_STRING;
    LPARAM lParam = 0;
    // A negative image index means PaintSection draws no image for the section.
    int image = I_IMAGENONE;
    HBITMAP bitmap = nullptr;
    UINT state = 0;
  };

  int Count() const { return static_cast<int>(m_items.size()); }
  bool Valid(int index) const { return index >= 0 && index < Count(); }
  // The style is read from the window each time, so a style change takes effect at the next use
  // without any cached copy.
  DWORD Style() const { return static_cast<DWORD>(GetWindowLongPtrW(m_hwnd, GWL_STYLE)); }
  // Falls back to the stock GUI font while no font has been set, or after a null font is set.
  HFONT Font() const { return m_font ? m_font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }
  int Height();
  RECT ItemRect(int index) const;
  int PositionOf(int index) const;
  UINT HitTest(POINT pt, int* item) const;

  int Insert(int index, const HDITEMW& in, const std::u16string* text);
  bool Delete(int index);
  bool Get(int index, HDITEMW& out, bool ansi);
  bool Set(int index, const HDITEMW& in, const std::u16string* text, bool notify);
  void ApplyOrder(int index, int position);

  LRESULT Notify(UINT codeW, UINT codeA, NMHDR* header);
  LRESULT NotifyHeader(UINT codeW, UINT codeA, int item, int button, HDITEMW* values);
  LRESULT NotifyCode(UINT code);

  void OnButtonDown(POINT pt, bool dblclk);
  void OnMouseMove(POINT pt);
  void OnButtonUp(POINT pt);
  void EndTrack(bool cancel);
  void SetHot(int item);
  void Paint(HDC dc);
  void PaintSection(HDC dc, int index, const RECT& r);
  void Invalidate() { InvalidateRect(m_hwnd, nullptr, TRUE); }

  HWND m_hwnd;
  std::vector<Section> m_items;
  std::vector<int> m_order;  // display position -> item index
  HIMAGELIST m_images = nullptr;
  HFONT m_font = nullptr;
  bool m_unicode = true;
  // The cached height, or -1 to make Height() recompute it. It is reset on font, image list,
  // style, enable and system colour changes.
  int m_height = -1;
  // The section painted as hot, or -1 for none. It is set only in idle mode when HDS_HOTTRACK is
  // on.
  int m_hot = -1;
  // None is idle. Pressed follows a button-down on a section. Tracking resizes a section from its
  // divider, and Dragging moves a section to a new display position.
  enum class Mode { None, Pressed, Tracking, Dragging } m_mode = Mode::None;
  int m_active = -1;        // the pressed, tracked or dragged item
  // The button-down point. The drag threshold and the tracked width change are both measured from
  // it.
  POINT m_downAt{};
  int m_trackStartX = 0;    // the divider's x when tracking began
  int m_trackWidth = 0;     // the width while tracking
  int m_trackOriginal = 0;  // the width before tracking
  int m_dropPosition = -1;  // display position a dragged section would take
  bool m_inside = false;    // the pointer is over the pressed section
  bool m_releasing = false;
};

// ---- geometry --------------------------------------------------------------------------------

int Header::Height() {
  // Uses the cache when one is set.
  if (m_height > 0) return m_height;
  // The font's cell height plus seven pixels of padding. For example, a 16-pixel cell gives 23.
  int height = comctl_detail::FontCellHeight(m_hwnd, Font()) + 7;
  int cx = 0, cy = 0;
  // Icons taller than the text raise the height. With 24-pixel icons it becomes max(23, 30) = 30.
  if (m_images && ImageList_GetIconSize(m_images, &cx, &cy)) height = std::max(height, cy + 6);
  m_height = height;
  return height;
}

// A linear search of the display order. It returns -1 when the index is not present.
int Header::PositionOf(int index) const {
  for (size_t i = 0; i < m_order.size(); ++i)
    if (m_order[i] == index) return static_cast<int>(i);
  return -1;
}

// Adds up widths in display order, treating negative widths as zero. The rectangle spans the full
// client height, and an index not in the order gives an empty rectangle.
RECT Header::ItemRect(int index) const {
  RECT client;
  GetClientRect(m_hwnd, &client);
  int x = 0;
  for (int item : m_order) {
    const int w = std::max(0, m_items[static_cast<size_t>(item)].width);
    if (item == index) return RECT{x, 0, x + w, client.bottom};
    x += w;
  }
  return RECT{};
}

// Points outside the client area return only the outside flags, with *item left at -1.
UINT Header::HitTest(POINT pt, int* item) const {
  *item = -1;
  RECT client;
  GetClientRect(m_hwnd, &client);
  UINT flags = 0;
  if (pt.y < 0) flags |= HHT_ABOVE;
  if (pt.y >= client.bottom) flags |= HHT_BELOW;
  if (pt.x < 0) flags |= HHT_TOLEFT;
  if (pt.x >= client.right) flags |= HHT_TORIGHT;
  if (flags) return flags;
  // Dividers first: the nearest right edge within reach, the later one winning ties so that
  // a section squeezed to nothing can still be widened.
  int x = 0;
  // The search starts one pixel beyond reach, and the test uses <=, so on equal distance the later
  // divider wins. With widths 50 and 0, both dividers sit at 50. At x = 52 both are 2 away, so the
  // zero-width section is chosen and HHT_ONDIVOPEN is returned.
  int best = -1, bestDistance = kDividerReach + 1;
  bool bestZero = false;
  for (int item0 : m_order) {
    const int w = std::max(0, m_items[static_cast<size_t>(item0)].width);
    x += w;
    const int distance = std::abs(pt.x - x);
    if (distance <= kDividerReach && distance <= bestDistance) {
      best = item0;
      bestDistance = distance;
      bestZero = w == 0;
    }
  }
  // With HDS_NOSIZING, divider hits are ignored and the point is tested against the sections
  // instead.
  if (best >= 0 && !(Style() & HDS_NOSIZING)) {
    *item = best;
    return bestZero ? HHT_ONDIVOPEN : HHT_ONDIVIDER;
  }
  // Each section covers the half-open range [x, x + w). A zero-width section can therefore never
  // be hit as a section.
  x = 0;
  for (int item0 : m_order) {
    const int w = std::max(0, m_items[static_cast<size_t>(item0)].width);
    if (pt.x >= x && pt.x < x + w) {
      *item = item0;
      return HHT_ONHEADER;
    }
    x += w;
  }
  // This is reached for points inside the client area but right of the last section.
  return HHT_NOWHERE;
}

// ---- model -----------------------------------------------------------------------------------

int Header::Insert(int index, const HDITEMW& in, const std::u16string* text) {
  // An out-of-range index is clamped. With 3 items, an index of 99 appends at 3 and -4 inserts at
  // 0.
  index = std::clamp(index, 0, Count());
  Section s;
  if (in.mask & HDI_WIDTH) s.width = in.cxy;
  if (in.mask & HDI_TEXT) {
    // A null text pointer marks a callback caption rather than an empty one.
    if (text) s.text = *text;
    else s.textCallback = true;
  }
  if (in.mask & HDI_FORMAT) s.fmt = in.fmt;
  if (in.mask & HDI_LPARAM) s.lParam = in.lParam;
  if (in.mask & HDI_IMAGE) s.image = in.iImage;
  if (in.mask & HDI_BITMAP) s.bitmap = in.hbm;
  if (in.mask & HDI_STATE) s.state = in.state;
  m_items.insert(m_items.begin() + index, s);
  // Existing indexes at or above the new slot move up by one, so m_order still names the same
  // sections after the vector insert.
  for (int& item : m_order)
    if (item >= index) ++item;
  // By default a new section's display position equals its index. The position is clamped to the
  // old count, so it can at most be appended to the display order.
  int position = index;
  if (in.mask & HDI_ORDER) position = in.iOrder;
  position = std::clamp(position, 0, static_cast<int>(m_order.size()));
  m_order.insert(m_order.begin() + position, index);
  // -1 is never shifted because index is at least 0.
  if (m_hot >= index) ++m_hot;
  if (m_active >= index) ++m_active;
  Invalidate();
  return index;
}

bool Header::Delete(int index) {
  if (!Valid(index)) return false;
  // A press, track or drag of the section being removed is ended without notifying, and m_active
  // becomes -1.
  if (m_active == index) EndTrack(true);
  m_items.erase(m_items.begin() + index);
  // The find always succeeds because m_order holds every valid index once.
  m_order.erase(std::find(m_order.begin(), m_order.end(), index));
  for (int& item : m_order)
    if (item > index) --item;
  if (m_hot == index) m_hot = -1;
  else if (m_hot > index) --m_hot;
  if (m_active > index) --m_active;
  Invalidate();
  return true;
}

// Only fields named in out.mask are written. The rest of the caller's record is left as it was.
bool Header::Get(int index, HDITEMW& out, bool ansi) {
  if (!Valid(index)) return false;
  const Section& s = m_items[static_cast<size_t>(index)];
  if (out.mask & HDI_WIDTH) out.cxy = s.width;
  if (out.mask & HDI_FORMAT) out.fmt = s.fmt;
  if (out.mask & HDI_LPARAM) out.lParam = s.lParam;
  if (out.mask & HDI_IMAGE) out.iImage = s.image;
  if (out.mask & HDI_BITMAP) out.hbm = s.bitmap;
  // The display position is derived from m_order, not stored in the section.
  if (out.mask & HDI_ORDER) out.iOrder = PositionOf(index);
  if (out.mask & HDI_STATE) out.state = s.state;
  if (out.mask & HDI_TEXT) {
    std::u16string text = s.text;
    // The parent fills a 1024-character buffer, or points pszText elsewhere; a null pointer gives
    // an empty caption. For an A parent, the buffer is read as UTF-8 bytes.
    if (s.textCallback) {
      NMHDDISPINFOW nm{};
      std::vector<char16_t> buffer(1024, 0);
      nm.iItem = index;
      nm.mask = HDI_TEXT;
      nm.pszText = buffer.data();
      nm.cchTextMax = static_cast<int>(buffer.size());
      nm.lParam = s.lParam;
      Notify(HDN_GETDISPINFOW, HDN_GETDISPINFOA, &nm.hdr);
      if (!nm.pszText) text.clear();
      else if (m_unicode) text.assign(nm.pszText);
      else text = Utf8ToUtf16(reinterpret_cast<const char*>(nm.pszText));
    }
    // For the A message, the caller's record is read as HDITEMA. The text is then copied out as
    // UTF-8 within cchTextMax.
    if (ansi) CopyOut(Utf16ToUtf8(text), reinterpret_cast<HDITEMA&>(out).pszText, out.cchTextMax);
    else CopyOut(text, out.pszText, out.cchTextMax);
  }
  return true;
}

bool Header::Set(int index, const HDITEMW& in, const std::u16string* text, bool notify) {
  if (!Valid(index)) return false;
  HDITEMW values = in;
  // A nonzero answer to HDN_ITEMCHANGING vetoes the whole change. The parent is shown a copy of
  // the requested values.
  if (notify && NotifyHeader(HDN_ITEMCHANGINGW, HDN_ITEMCHANGINGA, index, 0, &values)) return false;
  // Checked again because the parent may have deleted sections while handling the notification.
  if (!Valid(index)) return false;
  Section& s = m_items[static_cast<size_t>(index)];
  if (in.mask & HDI_WIDTH) s.width = in.cxy;
  if (in.mask & HDI_TEXT) {
    // Setting text without a string switches the section to callback text. Setting a string ends
    // callback mode.
    s.textCallback = text == nullptr;
    s.text = text ? *text : std::u16string();
  }
  if (in.mask & HDI_FORMAT) s.fmt = in.fmt;
  if (in.mask & HDI_LPARAM) s.lParam = in.lParam;
  if (in.mask & HDI_IMAGE) s.image = in.iImage;
  if (in.mask & HDI_BITMAP) s.bitmap = in.hbm;
  if (in.mask & HDI_STATE) s.state = in.state;
  if (in.mask & HDI_ORDER) ApplyOrder(index, in.iOrder);
  Invalidate();
  // HDN_ITEMCHANGED is sent after the repaint is queued, and its answer is ignored.
  if (notify) NotifyHeader(HDN_ITEMCHANGEDW, HDN_ITEMCHANGEDA, index, 0, &values);
  return true;
}

// The section is removed first and then reinserted into the shortened list at a clamped position.
// From order [0,1,2], moving index 0 to position 2 gives [1,2] and then [1,2,0].
void Header::ApplyOrder(int index, int position) {
  auto it = std::find(m_order.begin(), m_order.end(), index);
  if (it == m_order.end()) return;
  m_order.erase(it);
  position = std::clamp(position, 0, static_cast<int>(m_order.size()));
  m_order.insert(m_order.begin() + position, index);
  Invalidate();
}

// ---- notifications ---------------------------------------------------------------------------

LRESULT Header::Notify(UINT codeW, UINT codeA, NMHDR* header) {
  // Notifications go to the parent window, using the W or A code as the parent prefers.
  return comctl_detail::SendNotify(m_hwnd, GetParent(m_hwnd), m_unicode ? codeW : codeA, header);
}

LRESULT Header::NotifyHeader(UINT codeW, UINT codeA, int item, int button, HDITEMW* values) {
  NMHEADERW nm{};
  nm.iItem = item;
  nm.iButton = button;
  // The A record carries UTF-8 text: hand over a copy whose text pointer reads as such.
  HDITEMW copy{};
  std::string ansi;
  if (values) {
    copy = *values;
    // The UTF-8 copy lives in ansi until this function returns, so the pointer handed over stays
    // valid through the send. The callback marker is passed through unchanged.
    if (!m_unicode && (copy.mask & HDI_TEXT) && copy.pszText && copy.pszText != LPSTR_TEXTCALLBACKW) {
      ansi = Utf16ToUtf8(copy.pszText);
      copy.pszText = reinterpret_cast<LPWSTR>(ansi.data());
    }
    nm.pitem = &copy;
  }
  const LRESULT answer = Notify(codeW, codeA, &nm.hdr);
  // Only the width and order can flow back from the parent. Everything else in *values is left as
  // the caller set it.
  if (values) {
    // What the parent may change in place (the width while tracking, the new order).
    values->cxy = copy.cxy;
    values->iOrder = copy.iOrder;
  }
  return answer;
}

// Used for codes whose A and W values are the same, with an empty NMHDR.
LRESULT Header::NotifyCode(UINT code) {
  NMHDR header{};
  return Notify(code, code, &header);
}

// ---- input -----------------------------------------------------------------------------------

void Header::OnButtonDown(POINT pt, bool dblclk) {
  int item = -1;
  const UINT where = HitTest(pt, &item);
  // A double click on a divider only notifies and does not start tracking. A double click on a
  // section notifies and then falls through to act as a press.
  if (dblclk) {
    if ((where & (HHT_ONDIVIDER | HHT_ONDIVOPEN)) && item >= 0) {
      NotifyHeader(HDN_DIVIDERDBLCLICKW, HDN_DIVIDERDBLCLICKA, item, 0, nullptr);
      return;
    }
    if ((where & HHT_ONHEADER) && item >= 0) NotifyHeader(HDN_ITEMDBLCLICKW, HDN_ITEMDBLCLICKA, item, 0, nullptr);
    // A double click is also a press (the second click of a button).
  }
  if ((where & (HHT_ONDIVIDER | HHT_ONDIVOPEN)) && item >= 0) {
    HDITEMW values{};
    values.mask = HDI_WIDTH;
    values.cxy = m_items[static_cast<size_t>(item)].width;
    // A nonzero answer to HDN_BEGINTRACK refuses the resize. The index is checked again because
    // the parent may have removed sections meanwhile.
    if (NotifyHeader(HDN_BEGINTRACKW, HDN_BEGINTRACKA, item, 0, &values)) return;
    if (!Valid(item)) return;
    m_mode = Mode::Tracking;
    m_active = item;
    m_downAt = pt;
    m_trackOriginal = m_trackWidth = m_items[static_cast<size_t>(item)].width;
    m_trackStartX = ItemRect(item).right;
    // Capture keeps moves and the release coming here even when the pointer leaves the control.
    SetCapture(m_hwnd);
    return;
  }
  if ((where & HHT_ONHEADER) && item >= 0) {
    m_active = item;
    m_downAt = pt;
    m_inside = true;
    m_mode = Mode::Pressed;
    SetCapture(m_hwnd);
    // Only HDS_BUTTONS sections are drawn pressed, so other styles need no repaint.
    if (Style() & HDS_BUTTONS) InvalidateRect(m_hwnd, nullptr, TRUE);
  }
}

void Header::OnMouseMove(POINT pt) {
  switch (m_mode) {
    case Mode::None: {
      // Hot tracking runs only when idle, and only over sections. Pointing at a divider or outside
      // clears the hot section.
      if (Style() & HDS_HOTTRACK) {
        int item = -1;
        const UINT where = HitTest(pt, &item);
        SetHot((where & HHT_ONHEADER) ? item : -1);
      }
      return;
    }
    case Mode::Tracking: {
      // The new width is the original plus the horizontal move, never below 0. From width 100 and
      // a press at x = 150, moving to 130 gives 80, while moving to 40 gives -10, clamped to 0.
      const int width = std::max(0, m_trackOriginal + pt.x - m_downAt.x);
      // An unchanged width sends no HDN_TRACK.
      if (width == m_trackWidth) return;
      HDITEMW values{};
      values.mask = HDI_WIDTH;
      values.cxy = width;
      // A nonzero answer stops tracking as if the button were released, so HDN_ENDTRACK still
      // reports the last accepted width.
      if (NotifyHeader(HDN_TRACKW, HDN_TRACKA, m_active, 0, &values)) {
        EndTrack(false);
        return;
      }
      // The parent may adjust cxy during HDN_TRACK. The adjusted value is kept, floored at 0.
      m_trackWidth = std::max(0, values.cxy);
      // Full drag resizes the section live through Set, with its change notifications. Otherwise
      // only a repaint is queued so Paint can draw the inverted tracking line.
      if (Style() & HDS_FULLDRAG) {
        HDITEMW set{};
        set.mask = HDI_WIDTH;
        set.cxy = m_trackWidth;
        Set(m_active, set, nullptr, true);
      } else {
        Invalidate();
      }
      return;
    }
    case Mode::Pressed: {
      // The vertical test uses Height() rather than the client height.
      const bool inside = ItemRect(m_active).left <= pt.x && pt.x < ItemRect(m_active).right && pt.y >= 0 &&
                          pt.y < Height();
      const int cx = GetSystemMetrics(SM_CXDRAG), cy = GetSystemMetrics(SM_CYDRAG);
      // Dragging starts only with HDS_DRAGDROP, once the pointer passes the system drag distance
      // on either axis. A nonzero answer to HDN_BEGINDRAG keeps the plain press.
      if ((Style() & HDS_DRAGDROP) && (std::abs(pt.x - m_downAt.x) > cx || std::abs(pt.y - m_downAt.y) > cy)) {
        if (!NotifyHeader(HDN_BEGINDRAG, HDN_BEGINDRAG, m_active, 0, nullptr) && Valid(m_active)) {
          m_mode = Mode::Dragging;
          m_dropPosition = PositionOf(m_active);
          Invalidate();
          // Re-entering with the new mode computes the first drop position at once.
          OnMouseMove(pt);
          return;
        }
      }
      // A repaint is queued only when the pointer crosses the pressed section's edge.
      if (inside != m_inside) {
        m_inside = inside;
        if (Style() & HDS_BUTTONS) Invalidate();
      }
      return;
    }
    case Mode::Dragging: {
      // The position whose section's middle the pointer passed.
      int position = 0, x = 0;
      for (size_t i = 0; i < m_order.size(); ++i) {
        const int w = std::max(0, m_items[static_cast<size_t>(m_order[i])].width);
        // The position counts the sections whose midpoint the pointer has reached. With three
        // 100-pixel sections and x = 160, midpoints 50 and 150 are passed, giving 2.
        if (pt.x >= x + w / 2) position = static_cast<int>(i) + 1;
        x += w;
      }
      const int from = PositionOf(m_active);
      // Dragging the first section to that spot gives 1, because once it leaves its own place the
      // others shift left.
      if (position > from) --position;  // the section leaves its own place first
      position = std::clamp(position, 0, std::max(0, Count() - 1));
      if (position != m_dropPosition) {
        m_dropPosition = position;
        Invalidate();
      }
      return;
    }
  }
}

// Mode and item are read before anything is reset, since both decide what this release does.
void Header::OnButtonUp(POINT pt) {
  const Mode mode = m_mode;
  const int item = m_active;
  if (mode == Mode::None) return;
  // EndTrack sends HDN_ENDTRACK and releases capture itself.
  if (mode == Mode::Tracking) {
    EndTrack(false);
    return;
  }
  // Idle mode is set before any notification, so a handler that reenters sees no press or drag in
  // progress.
  m_mode = Mode::None;
  m_active = -1;
  if (mode == Mode::Dragging) {
    HDITEMW values{};
    values.mask = HDI_ORDER;
    values.iOrder = m_dropPosition;
    const int position = m_dropPosition;
    m_dropPosition = -1;
    // A nonzero answer to HDN_ENDDRAG keeps the old order. Otherwise the section moves to the last
    // drop position shown.
    if (!NotifyHeader(HDN_ENDDRAG, HDN_ENDDRAG, item, 0, &values) && Valid(item)) ApplyOrder(item, position);
    Invalidate();
  } else {
    Invalidate();
    const RECT r = ItemRect(item);
    // A click is reported only for HDS_BUTTONS, and only when released inside the section that was
    // pressed. An invalid index is filtered by Valid before its empty rectangle is used.
    if (Valid(item) && pt.x >= r.left && pt.x < r.right && pt.y >= 0 && pt.y < r.bottom && (Style() & HDS_BUTTONS))
      NotifyHeader(HDN_ITEMCLICKW, HDN_ITEMCLICKA, item, 0, nullptr);
  }
  // The new order is in place before anyone learns the capture is gone.
  if (GetCapture() == m_hwnd) ReleaseCapture();
}

void Header::EndTrack(bool cancel) {
  // Outside tracking, this only clears a press or drag, as Delete relies on.
  if (m_mode != Mode::Tracking) {
    m_mode = Mode::None;
    m_active = -1;
    return;
  }
  const int item = m_active;
  // Idle mode is set before HDN_ENDTRACK, so the capture release below does not reach tracking
  // again through WM_CAPTURECHANGED.
  m_mode = Mode::None;
  m_active = -1;
  if (!cancel && Valid(item)) {
    HDITEMW values{};
    values.mask = HDI_WIDTH;
    values.cxy = m_trackWidth;
    // If the parent accepts and the final width differs from the stored one, it is applied through
    // Set. Under full drag the width was already set live, so Set runs only if the parent changed
    // cxy.
    const LRESULT refused = NotifyHeader(HDN_ENDTRACKW, HDN_ENDTRACKA, item, 0, &values);
    if (!refused && Valid(item) && m_items[static_cast<size_t>(item)].width != values.cxy) {
      HDITEMW set{};
      set.mask = HDI_WIDTH;
      set.cxy = std::max(0, values.cxy);
      Set(item, set, nullptr, true);
    } else if (refused && Valid(item) && (Style() & HDS_FULLDRAG)) {
      HDITEMW set{};
      set.mask = HDI_WIDTH;
      set.cxy = m_trackOriginal;
      Set(item, set, nullptr, true);
    }
  }
  Invalidate();
  // After mode is cleared, the WM_CAPTURECHANGED this causes only resets state and sends
  // NM_RELEASEDCAPTURE.
  if (GetCapture() == m_hwnd) ReleaseCapture();
}

// Repeating the current hot section does nothing. A new hot section requests WM_MOUSELEAVE, which
// clears it again.
void Header::SetHot(int item) {
  if (item == m_hot) return;
  m_hot = item;
  Invalidate();
  if (item >= 0) {
    TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hwnd, 0};
    TrackMouseEvent(&track);
  }
}

// ---- painting --------------------------------------------------------------------------------

void Header::PaintSection(HDC dc, int index, const RECT& r) {
  const Section& s = m_items[static_cast<size_t>(index)];
  // A section looks pressed only while the pointer stays over it with HDS_BUTTONS set.
  const bool pressed = m_mode == Mode::Pressed && m_active == index && m_inside && (Style() & HDS_BUTTONS);
  const bool hot = m_hot == index && (Style() & HDS_HOTTRACK);
  RECT box = r;
  // The hot face is a fixed light grey, not a system colour. The brush is created and deleted for
  // each section.
  HBRUSH face = CreateSolidBrush(hot ? RGB(0xE8, 0xE8, 0xE8) : GetSysColor(COLOR_BTNFACE));
  FillRect(dc, &box, face);
  DeleteObject(face);
  // A pressed section gets a flat shadow frame instead of a raised edge. Its content is also
  // shifted one pixel right and down.
  if (pressed) {
    HBRUSH shadow = GetSysColorBrush(COLOR_BTNSHADOW);
    FrameRect(dc, &box, shadow);
  } else {
    DrawEdge(dc, &box, EDGE_RAISED, BF_RECT | BF_SOFT);
  }
  RECT content{r.left + kTextInset, r.top + 1, r.right - kTextInset, r.bottom - 1};
  if (pressed) OffsetRect(&content, 1, 1);
  // Image on the left (or right with HDF_BITMAP_ON_RIGHT), then the caption.
  int cx = 0, cy = 0;
  // An image is drawn only when the format asks for one, a list is set, the image index is not
  // negative, and the content area is wider than the icon. It is centred vertically with a
  // three-pixel gap to the caption.
  if ((s.fmt & HDF_IMAGE) && m_images && s.image >= 0 && ImageList_GetIconSize(m_images, &cx, &cy) &&
      content.right - content.left > cx) {
    const int y = content.top + (content.bottom - content.top - cy) / 2;
    if (s.fmt & HDF_BITMAP_ON_RIGHT) {
      ImageList_Draw(m_images, s.image, dc, content.right - cx, y, ILD_TRANSPARENT);
      content.right -= cx + 3;
    } else {
      ImageList_Draw(m_images, s.image, dc, content.left, y, ILD_TRANSPARENT);
      content.left += cx + 3;
    }
  }
  const bool sortMark = (s.fmt & (HDF_SORTUP | HDF_SORTDOWN)) != 0;
  // Twelve pixels are kept clear at the right for the sort arrow.
  if (sortMark) content.right -= 12;
  std::u16string text = s.text;
  if (s.textCallback) {
    HDITEMW get{};
    std::vector<char16_t> buffer(1024, 0);
    get.mask = HDI_TEXT;
    get.pszText = buffer.data();
    get.cchTextMax = static_cast<int>(buffer.size());
    // Callback text goes through Get, so every repaint of such a section sends HDN_GETDISPINFO to
    // the parent.
    if (Get(index, get, false)) text.assign(buffer.data());
  }
  UINT align = DT_LEFT;
  if ((s.fmt & HDF_JUSTIFYMASK) == HDF_RIGHT) align = DT_RIGHT;
  else if ((s.fmt & HDF_JUSTIFYMASK) == HDF_CENTER) align = DT_CENTER;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(IsWindowEnabled(m_hwnd) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  if (!text.empty() && content.right > content.left)
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &content,
              align | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
  // The arrow is drawn only when the section is wider than 20 pixels. Each of four rows is one
  // pixel wider on each side than the last. LineTo stops short of its end point, so rows run 1, 3,
  // 5 and 7 pixels wide, with the 1-pixel row on top for ascending.
  if (sortMark && r.right - r.left > 20) {
    // A small triangle at the right, pointing up for ascending.
    const int ax = r.right - kTextInset - 8;
    const int ay = (r.top + r.bottom) / 2;
    const bool up = (s.fmt & HDF_SORTUP) != 0;
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    for (int i = 0; i < 4; ++i) {
      const int y = up ? ay - 2 + i : ay + 1 - i;
      MoveToEx(dc, ax + 3 - i, y, nullptr);
      LineTo(dc, ax + 4 + i, y);
    }
    SelectObject(dc, oldPen);
    DeleteObject(pen);
  }
}

void Header::Paint(HDC dc) {
  SavedDcState state(dc);
  SelectObject(dc, Font());
  RECT client;
  GetClientRect(m_hwnd, &client);
  int x = 0;
  for (int item : m_order) {
    const int w = std::max(0, m_items[static_cast<size_t>(item)].width);
    RECT r{x, 0, x + w, client.bottom};
    // Zero-width sections are skipped, and so are negative ones, which count as zero.
    if (w > 0) PaintSection(dc, item, r);
    x += w;
  }
  // Client area past the last section is painted as an empty raised face.
  if (x < client.right) {
    RECT rest{x, 0, client.right, client.bottom};
    FillRect(dc, &rest, GetSysColorBrush(COLOR_BTNFACE));
    DrawEdge(dc, &rest, EDGE_RAISED, BF_RECT | BF_SOFT);
  }
  // The bar's x is found in the order with the dragged section taken out, matching how OnMouseMove
  // counts positions. With widths 80, 60 and 40, dragging the first to position 1 puts the bar at
  // x = 60.
  if (m_mode == Mode::Dragging && m_dropPosition >= 0) {
    // Where the dragged section would land: a bar at the left edge of that position.
    std::vector<int> order = m_order;
    order.erase(std::find(order.begin(), order.end(), m_active));
    int bx = 0;
    for (int i = 0; i < m_dropPosition && i < static_cast<int>(order.size()); ++i)
      bx += std::max(0, m_items[static_cast<size_t>(order[static_cast<size_t>(i)])].width);
    RECT bar{std::max(0, bx - 1), 0, bx + 2, client.bottom};
    FillRect(dc, &bar, GetSysColorBrush(COLOR_HIGHLIGHT));
  }
  // Without full drag, the tracked width is shown as a two-pixel inverted line at the would-be
  // right edge.
  if (m_mode == Mode::Tracking && !(Style() & HDS_FULLDRAG) && m_active >= 0) {
    const int lineX = ItemRect(m_active).left + m_trackWidth;
    RECT bar{lineX - 1, 0, lineX + 1, client.bottom};
    InvertRect(dc, &bar);
  }
}

// ---- messages --------------------------------------------------------------------------------

LRESULT Header::Handle(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case HDM_GETITEMCOUNT: return Count();
    case HDM_INSERTITEMW:
    case HDM_INSERTITEMA: {
      // Returns -1 for a missing record, the same as a failed insert.
      if (!lParam) return -1;
      const auto& in = *reinterpret_cast<const HDITEMW*>(lParam);
      std::u16string text;
      const std::u16string* textPtr = nullptr;
      if (in.mask & HDI_TEXT) {
        // A-form text is UTF-8 and is converted to UTF-16. The callback marker leaves textPtr null
        // so the section uses callback text, and a null string becomes an empty caption.
        if (msg == HDM_INSERTITEMA) {
          auto p = reinterpret_cast<const HDITEMA&>(in).pszText;
          if (p != LPSTR_TEXTCALLBACKA) text = Utf8ToUtf16(p ? p : ""), textPtr = &text;
        } else if (in.pszText != LPSTR_TEXTCALLBACKW) {
          text.assign(in.pszText ? in.pszText : u""), textPtr = &text;
        }
      }
      return Insert(static_cast<int>(wParam), in, textPtr);
    }
    case HDM_DELETEITEM: return Delete(static_cast<int>(wParam));
    case HDM_GETITEMW:
    case HDM_GETITEMA:
      if (!lParam) return FALSE;
      // The caller's record is read as HDITEMW, with the A flag deciding how text is written back.
      return Get(static_cast<int>(wParam), *reinterpret_cast<HDITEMW*>(lParam), msg == HDM_GETITEMA);
    case HDM_SETITEMW:
    case HDM_SETITEMA: {
      if (!lParam) return FALSE;
      const auto& in = *reinterpret_cast<const HDITEMW*>(lParam);
      std::u16string text;
      const std::u16string* textPtr = nullptr;
      if (in.mask & HDI_TEXT) {
        if (msg == HDM_SETITEMA) {
          auto p = reinterpret_cast<const HDITEMA&>(in).pszText;
          if (p != LPSTR_TEXTCALLBACKA) text = Utf8ToUtf16(p ? p : ""), textPtr = &text;
        } else if (in.pszText != LPSTR_TEXTCALLBACKW) {
          text.assign(in.pszText ? in.pszText : u""), textPtr = &text;
        }
      }
      return Set(static_cast<int>(wParam), in, textPtr, true);
    }
    // The header takes the full width at the top of the given rectangle, with zero height when
    // HDS_HIDDEN. Moving r.top down leaves the caller the area below it.
    case HDM_LAYOUT: {
      auto* layout = reinterpret_cast<HDLAYOUT*>(lParam);
      if (!layout || !layout->prc || !layout->pwpos) return FALSE;
      const int height = (Style() & HDS_HIDDEN) ? 0 : Height();
      RECT& r = *layout->prc;
      WINDOWPOS& pos = *layout->pwpos;
      pos = WINDOWPOS{};
      pos.hwnd = m_hwnd;
      pos.x = r.left;
      pos.y = r.top;
      pos.cx = r.right - r.left;
      pos.cy = height;
      pos.flags = SWP_NOZORDER | SWP_NOACTIVATE;
      r.top += height;
      return TRUE;
    }
    // The hit item is returned and also stored, or -1 when the point hits no section or divider.
    case HDM_HITTEST: {
      auto* info = reinterpret_cast<HDHITTESTINFO*>(lParam);
      if (!info) return -1;
      int item = -1;
      info->flags = HitTest(info->pt, &item);
      info->iItem = item;
      return item;
    }
    case HDM_GETITEMRECT: {
      auto* rect = reinterpret_cast<RECT*>(lParam);
      if (!rect || !Valid(static_cast<int>(wParam))) return FALSE;
      *rect = ItemRect(static_cast<int>(wParam));
      return TRUE;
    }
    // Only the normal list is kept. Changing it drops the cached height, since tall icons raise
    // it. The previous list is returned.
    case HDM_SETIMAGELIST: {
      if (wParam != HDSIL_NORMAL) return 0;
      HIMAGELIST old = m_images;
      m_images = reinterpret_cast<HIMAGELIST>(lParam);
      m_height = -1;
      Invalidate();
      return reinterpret_cast<LRESULT>(old);
    }
    case HDM_GETIMAGELIST: return wParam == HDSIL_NORMAL ? reinterpret_cast<LRESULT>(m_images) : 0;
    case HDM_ORDERTOINDEX: {
      const auto position = static_cast<int>(wParam);
      // An out-of-range position is returned unchanged.
      if (position < 0 || position >= static_cast<int>(m_order.size())) return static_cast<LRESULT>(wParam);
      return m_order[static_cast<size_t>(position)];
    }
    case HDM_GETORDERARRAY: {
      auto* out = reinterpret_cast<int*>(lParam);
      // The array size must equal the section count exactly, or nothing is copied.
      if (!out || static_cast<int>(wParam) != Count()) return FALSE;
      std::copy(m_order.begin(), m_order.end(), out);
      return TRUE;
    }
    case HDM_SETORDERARRAY: {
      const auto* in = reinterpret_cast<const int*>(lParam);
      if (!in || static_cast<int>(wParam) != Count()) return FALSE;
      // The new order is accepted only if it is a permutation of 0..Count()-1. For [2,0,2], the
      // sorted form [0,2,2] fails at slot 1.
      std::vector<int> order(in, in + Count());
      std::vector<int> sorted = order;
      std::sort(sorted.begin(), sorted.end());
      for (int i = 0; i < Count(); ++i)
        if (sorted[static_cast<size_t>(i)] != i) return FALSE;  // not a permutation
      m_order = std::move(order);
      Invalidate();
      return TRUE;
    }
    // The section is painted into a memory bitmap the size of its rectangle. SetWindowOrgEx maps
    // the section's client x to bitmap column 0. The image list copies the bitmap, so the bitmap
    // is deleted and the caller receives the list.
    case HDM_CREATEDRAGIMAGE: {
      const int index = static_cast<int>(wParam);
      if (!Valid(index)) return 0;
      const RECT r = ItemRect(index);
      const int w = std::max(1, static_cast<int>(r.right - r.left)), h = std::max(1, static_cast<int>(r.bottom - r.top));
      HDC screen = GetDC(nullptr);
      HDC mem = CreateCompatibleDC(screen);
      HBITMAP bitmap = CreateCompatibleBitmap(screen, w, h);
      HGDIOBJ old = SelectObject(mem, bitmap);
      SetWindowOrgEx(mem, r.left, 0, nullptr);
      {
        SavedDcState state(mem);
        SelectObject(mem, Font());
        PaintSection(mem, index, r);
      }
      SelectObject(mem, old);
      DeleteDC(mem);
      ReleaseDC(nullptr, screen);
      HIMAGELIST list = ImageList_Create(w, h, ILC_COLOR32, 1, 1);
      ImageList_Add(list, bitmap, nullptr);
      DeleteObject(bitmap);
      return reinterpret_cast<LRESULT>(list);
    }
    case CCM_SETUNICODEFORMAT:
    case CCM_GETUNICODEFORMAT:
    case WM_NOTIFYFORMAT: return comctl_detail::AnswerNotifyFormat(m_hwnd, msg, wParam, lParam, m_unicode);
    // A nonzero lParam asks for an immediate repaint. The cached height is dropped either way,
    // since the font sets it.
    case WM_SETFONT:
      m_font = reinterpret_cast<HFONT>(wParam);
      m_height = -1;
      if (lParam) Invalidate();
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(m_font);
    // Paint covers the whole client area, so background erasing is skipped.
    case WM_ERASEBKGND: return TRUE;
    case WM_PAINT: return comctl_detail::AnswerPaint(m_hwnd, wParam, [this](HDC dc, const RECT&) { Paint(dc); });
    case WM_PRINTCLIENT: Paint(reinterpret_cast<HDC>(wParam)); return 0;
    // The split cursor shows over dividers and throughout tracking. Other cases fall to the
    // default procedure.
    case WM_SETCURSOR:
      if (reinterpret_cast<HWND>(wParam) == m_hwnd && LOWORD(lParam) == HTCLIENT) {
        POINT pt;
        GetCursorPos(&pt);
        ScreenToClient(m_hwnd, &pt);
        int item = -1;
        const UINT where = HitTest(pt, &item);
        if (m_mode == Mode::Tracking || (where & (HHT_ONDIVIDER | HHT_ONDIVOPEN))) {
          SetCursor(SplitCursor());
          return TRUE;
        }
      }
      break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      OnButtonDown(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, msg == WM_LBUTTONDBLCLK);
      return 0;
    case WM_MOUSEMOVE: OnMouseMove(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}); return 0;
    case WM_LBUTTONUP: OnButtonUp(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}); return 0;
    // A right-button release always notifies the parent, wherever it happens.
    case WM_RBUTTONUP: {
      NMHDR header{};
      Notify(NM_RCLICK, NM_RCLICK, &header);
      return 0;
    }
    case WM_MOUSELEAVE: SetHot(-1); return 0;
    // Escape cancels without HDN_ENDTRACK, HDN_ENDDRAG or a click. A full-drag resize has its
    // original width restored first.
    case WM_KEYDOWN:
      if (wParam == VK_ESCAPE && m_mode != Mode::None) {
        if (m_mode == Mode::Tracking) {
          if (Style() & HDS_FULLDRAG) {
            HDITEMW set{};
            set.mask = HDI_WIDTH;
            set.cxy = m_trackOriginal;
            Set(m_active, set, nullptr, true);
          }
          EndTrack(true);
        } else {
          m_mode = Mode::None;
          m_active = -1;
          m_dropPosition = -1;
          Invalidate();
          if (GetCapture() == m_hwnd) ReleaseCapture();
        }
        return 0;
      }
      break;
    // lParam names the window gaining capture. Losing capture to another window cancels any track,
    // press or drag, and the parent is told.
    case WM_CAPTURECHANGED:
      if (reinterpret_cast<HWND>(lParam) != m_hwnd) {
        if (m_mode == Mode::Tracking) EndTrack(true);
        m_mode = Mode::None;
        m_active = -1;
        m_dropPosition = -1;
        Invalidate();
        NotifyCode(NM_RELEASEDCAPTURE);
      }
      return 0;
    case WM_SIZE: Invalidate(); return 0;
    case WM_STYLECHANGED:
    case WM_ENABLE:
    // Each of these can change the metrics or the look, so the cached height is dropped and the
    // control repainted.
    case WM_SYSCOLORCHANGE: m_height = -1; Invalidate(); return 0;
    default: break;
  }
  return DefWindowProcW(m_hwnd, msg, wParam, lParam);
}

namespace {

// CS_DBLCLKS is what makes WM_LBUTTONDBLCLK arrive for OnButtonDown.
void RegisterHeaderClass() {
  comctl_detail::RegisterControlClass(
      {.name = WC_HEADERW, .procedure = comctl_detail::ControlWindowProc<Header>, .style = CS_DBLCLKS | CS_GLOBALCLASS});
}

const comctl_detail::ClassRegistration g_registration(RegisterHeaderClass);

}  // namespace

}  // namespace header_detail
}  // namespace platform
