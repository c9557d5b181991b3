/*
 * Implements a toolbar window: the buttons live in m_buttons, Layout turns them into rectangles,
 * and Paint draws them while offering custom-draw notifications to the owner. Handle receives
 * every message. Messages that change buttons, sizes, fonts or image lists go through Changed,
 * which re-lays out before repainting, so hit tests, painting and TB_GETITEMRECT always read
 * current rectangles. Mouse input runs as a small state machine. A button-down records m_pressed
 * and captures the mouse, moves toggle the pressed look, and a button-up releases capture and
 * sends NM_CLICK and then WM_COMMAND. Hot tracking (m_hot) is active only in flat or list style.
 * Insert and TB_DELETEBUTTON shift m_hot and m_pressed so they keep naming the same button.
 */
#include "platform/comctl/ToolBar.h"

#include <algorithm>
#include <cwctype>
#include <string>
#include <vector>

#include "platform/comctl/ControlSupport.h"
#include "platform/gdi/WinGdi.h"
#include "platform/kernel/Unicode.h"
#include "platform/user/DrawControls.h"

namespace platform {
namespace {

// Layout adds this to a drop-down button's width, and the arrow's rectangle and arrow hit zone are
// cut from the button's right edge.
constexpr int kDropArrowWidth = 14;  // the split arrow part of a drop-down button
// Used only when a separator's image field is zero or negative; a positive image value on a
// separator is its width in pixels.
constexpr int kSeparatorWidth = 8;
constexpr int kDividerHeight = 2;    // the etched line above the buttons without CCS_NODIVIDER

// One toolbar entry; state and style hold TBSTATE_ and BTNS_ bits, and rect is written only by
// Layout and is all zero while the button is hidden.
struct Button {
  // An image-list index for ordinary buttons, but for separators Layout reads it as the separator
  // width.
  int image = 0;
  int id = 0;
  BYTE state = TBSTATE_ENABLED;
  BYTE style = 0;
  DWORD_PTR data = 0;
  std::u16string text;
  // Nonzero overrides both the shared width and BTNS_AUTOSIZE in Layout.
  int fixedWidth = 0;  // TBIF_SIZE
  RECT rect{};
  bool IsSeparator() const { return (style & BTNS_SEP) != 0; }
  bool Hidden() const { return (state & TBSTATE_HIDDEN) != 0; }
  bool Enabled() const { return (state & TBSTATE_ENABLED) != 0; }
};

// The caption without its "&" markers ("&&" stays one "&").
std::u16string VisibleText(const std::u16string& text, bool prefix) {
  if (!prefix) return text;
  std::u16string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'&' && i + 1 < text.size()) ++i;
    out += text[i];
  }
  return out;
}

// Returns the lowercased character after the first single "&", stepping over "&&" pairs, or 0 when
// there is none. Example: "&&Go &Now" skips the pair at 0, then finds "&N" and returns 'n'.
char16_t Accelerator(const std::u16string& text) {
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != u'&') continue;
    if (text[i + 1] != u'&') return static_cast<char16_t>(std::towlower(text[i + 1]));
    ++i;
  }
  return 0;
}

// Handle is the only public entry point; all other members serve the messages it dispatches.
class ToolBar {
 public:
  // The notification target starts as the parent window and can later be replaced by TB_SETPARENT.
  explicit ToolBar(HWND hwnd) : m_hwnd(hwnd), m_notify(GetParent(hwnd)) {}
  LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam);

 private:
  // Read from the window on each call, so a style set with TB_SETSTYLE or SetWindowLongPtr takes
  // effect without a cached copy.
  DWORD Style() const { return static_cast<DWORD>(GetWindowLongPtrW(m_hwnd, GWL_STYLE)); }
  // Linear search in list order, so the first button wins when command ids repeat; -1 when none
  // matches.
  int IndexOfId(int id) const {
    for (size_t i = 0; i < m_buttons.size(); ++i)
      if (m_buttons[i].id == id) return static_cast<int>(i);
    return -1;
  }
  // The pointer is into m_buttons and is invalidated by any insert or erase.
  Button* ById(int id) {
    const int i = IndexOfId(id);
    return i < 0 ? nullptr : &m_buttons[i];
  }
  // Falls back to the stock GUI font until WM_SETFONT supplies one.
  HFONT Font() const { return m_font ? m_font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }
  // Zero text rows hides every caption; in list style with TBSTYLE_EX_MIXEDBUTTONS, only buttons
  // carrying BTNS_SHOWTEXT show theirs.
  bool ShowsText(const Button& b) const {
    if (m_maxTextRows == 0 || b.text.empty()) return false;
    if ((Style() & TBSTYLE_LIST) && (m_exStyle & TBSTYLE_EX_MIXEDBUTTONS)) return (b.style & BTNS_SHOWTEXT) != 0;
    return true;
  }
  // The arrow is drawn when the extended style asks for arrows or the button is
  // BTNS_WHOLEDROPDOWN; a plain BTNS_DROPDOWN without the extended style gets none.
  bool HasSplitArrow(const Button& b) const {
    return (b.style & BTNS_DROPDOWN) && ((m_exStyle & TBSTYLE_EX_DRAWDDARROWS) || (b.style & BTNS_WHOLEDROPDOWN));
  }
  SIZE TextSize(const Button& b);
  SIZE ImageSize() const;
  void Layout();
  void Changed();
  void InvalidateButton(int index);
  int HitTest(POINT pt) const;
  LRESULT Notify(UINT code, NMHDR* header);
  void SetHot(int index, DWORD flags);
  void Click(int index);
  bool Insert(int index, const TBBUTTON& button, bool unicode);
  void Autosize();

  void OnButtonDown(POINT pt);
  void OnButtonUp(POINT pt);
  void OnMouseMove(POINT pt);
  void DropDown(int index);

  void Erase(HDC dc);
  void Paint(HDC dc);
  void PaintButton(HDC dc, int index, LRESULT controlAnswer);

  bool GetInfo(int index, TBBUTTONINFOW& info, bool unicode);
  bool SetInfo(int index, const TBBUTTONINFOW& info, bool unicode);

  HWND m_hwnd;
  HWND m_notify;
  std::vector<Button> m_buttons;
  std::vector<std::u16string> m_strings;
  SIZE m_bitmapSize{16, 15};
  SIZE m_buttonSize{23, 22};
  SIZE m_padding{7, 6};
  int m_minWidth = 0;
  int m_maxWidth = 0;
  int m_indent = 0;
  int m_listGap = 4;
  int m_maxTextRows = 1;
  UINT m_drawTextMask = 0;
  UINT m_drawTextFlags = 0;
  DWORD m_exStyle = 0;
  HIMAGELIST m_images = nullptr;
  HIMAGELIST m_hotImages = nullptr;
  HIMAGELIST m_disabledImages = nullptr;
  HFONT m_font = nullptr;
  int m_hot = -1;
  int m_pressed = -1;        // the button tracking a press
  bool m_pressedInside = false;
  bool m_inDropDown = false;
  SIZE m_total{};            // the buttons' extent after layout
  int m_rows = 1;
  bool m_unicode = true;
};

SIZE ToolBar::ImageSize() const {
  int cx = 0, cy = 0;
  // An image list's icon size takes precedence, so TB_SETBITMAPSIZE only matters while no list is
  // set.
  if (m_images && ImageList_GetIconSize(m_images, &cx, &cy)) return SIZE{cx, cy};
  return m_bitmapSize;
}

// Measures the caption without its "&" markers in the toolbar font, and returns zero when the
// caption is not shown at all.
SIZE ToolBar::TextSize(const Button& b) {
  if (!ShowsText(b)) return SIZE{0, 0};
  const std::u16string text = VisibleText(b.text, !(b.style & BTNS_NOPREFIX));
  HDC dc = GetDC(m_hwnd);
  HGDIOBJ old = SelectObject(dc, Font());
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(m_hwnd, dc);
  // The font's full height is used, so every shown caption measures to the same height regardless
  // of its letters.
  size.cy = tm.tmHeight;
  return size;
}

// Places the buttons: one row, or wrapped at the client's width (TBSTYLE_WRAPABLE) and after
// TBSTATE_WRAP. Buttons without BTNS_AUTOSIZE share the widest one's width.
void ToolBar::Layout() {
  const DWORD style = Style();
  const bool list = (style & TBSTYLE_LIST) != 0;
  const SIZE image = ImageSize();
  // Without an image list the bitmap size still reserves image room, since m_bitmapSize defaults
  // to a positive width.
  const bool hasImages = m_images != nullptr || image.cx > 0;
  int textHeight = 0;
  // Each caption is measured once per layout and reused by both the width pass and the placement
  // pass.
  std::vector<SIZE> texts(m_buttons.size());
  for (size_t i = 0; i < m_buttons.size(); ++i) {
    texts[i] = TextSize(m_buttons[i]);
    textHeight = std::max<int>(textHeight, texts[i].cy);
  }
  // The common height and width.
  int height = m_buttonSize.cy;
  int commonWidth = m_buttonSize.cx;
  const int imageHeight = hasImages ? image.cy : 0;
  // Example with default sizes, a 15-pixel image and 13-pixel text: list style gives max(22, 15+6)
  // = 22; otherwise the image sits above the text, giving max(22, 15+13+2+6) = 36.
  if (list) height = std::max<int>(height, std::max(imageHeight, textHeight) + m_padding.cy);
  else height = std::max<int>(height, imageHeight + (textHeight ? textHeight + 2 : 0) + m_padding.cy);
  // Example with a 16-pixel image, 40-pixel text, gap 4 and padding 7: list style puts them side
  // by side for 16+40+4+7 = 67; otherwise max(16, 40)+7 = 47.
  auto naturalWidth = [&](size_t i) {
    const Button& b = m_buttons[i];
    // Buttons marked I_IMAGENONE_TB reserve no image width.
    const int imageWidth = hasImages && b.image != I_IMAGENONE_TB ? image.cx : 0;
    int w;
    if (list) w = imageWidth + (texts[i].cx ? texts[i].cx + (imageWidth ? m_listGap : 0) : 0) + m_padding.cx;
    else w = std::max<int>(imageWidth, texts[i].cx) + m_padding.cx;
    return w;
  };
  for (size_t i = 0; i < m_buttons.size(); ++i) {
    const Button& b = m_buttons[i];
    // Only buttons that neither autosize nor have a fixed width raise the shared width; separators
    // never do.
    if (b.IsSeparator() || (b.style & BTNS_AUTOSIZE) || b.fixedWidth) continue;
    commonWidth = std::max(commonWidth, naturalWidth(i));
  }
  // The minimum is applied before the maximum, so when TB_SETBUTTONWIDTH gives min 80 and max 60,
  // the result is 60.
  if (m_minWidth) commonWidth = std::max(commonWidth, m_minWidth);
  if (m_maxWidth) commonWidth = std::min(commonWidth, m_maxWidth);

  RECT client;
  GetClientRect(m_hwnd, &client);
  // Leaves two pixels for the etched divider that Erase draws across the top.
  const int top = (style & CCS_NODIVIDER) ? 0 : kDividerHeight;
  int x = m_indent, y = top;
  m_rows = 1;
  int right = 0;
  for (size_t i = 0; i < m_buttons.size(); ++i) {
    Button& b = m_buttons[i];
    // Hidden buttons take no space and keep an empty rect, which HitTest and TB_GETITEMRECT also
    // skip.
    if (b.Hidden()) {
      b.rect = RECT{0, 0, 0, 0};
      continue;
    }
    int w;
    if (b.IsSeparator()) w = b.image > 0 ? b.image : kSeparatorWidth;
    else if (b.fixedWidth) w = b.fixedWidth;
    else if (b.style & BTNS_AUTOSIZE) w = std::max(naturalWidth(i), m_minWidth);
    else w = commonWidth;
    // The arrow width is added after the min and max clamp, so a drop-down button can be 14 pixels
    // wider than the maximum.
    if (!b.IsSeparator() && HasSplitArrow(b)) w += kDropArrowWidth;
    // A wrap happens only when something already sits on the row, so a button wider than the
    // client still gets placed; a separator never starts a new row.
    if ((style & TBSTYLE_WRAPABLE) && x > m_indent && x + w > client.right && !b.IsSeparator()) {
      x = m_indent;
      y += height;
      ++m_rows;
    }
    b.rect = RECT{x, y, x + w, y + (b.IsSeparator() && !(style & TBSTYLE_WRAPABLE) ? height : height)};
    x += w;
    right = std::max(right, x);
    // TBSTATE_WRAP breaks after this button, so a wrap on the last visible button adds an empty
    // row that still counts in m_rows and m_total.
    if (b.state & TBSTATE_WRAP) {
      x = m_indent;
      y += height;
      ++m_rows;
    }
  }
  // The height includes the divider offset and the final row.
  m_total = SIZE{right, y + height};
}

void ToolBar::Changed() {
  // Layout runs first so the repaint uses the new rectangles.
  Layout();
  InvalidateRect(m_hwnd, nullptr, TRUE);
}

void ToolBar::InvalidateButton(int index) {
  // Out-of-range indices, -1 included, are ignored, so callers may pass m_hot or m_pressed without
  // checking.
  if (index < 0 || index >= static_cast<int>(m_buttons.size())) return;
  InvalidateRect(m_hwnd, &m_buttons[index].rect, TRUE);
}

// Returns the button index on a hit. A hit on separator i returns -(i)-1, and a miss returns
// -(nearest)-1. Example: a point on separator 3 gives -4, and a point right of the last button 5
// gives -6; a miss before every button also gives -1.
int ToolBar::HitTest(POINT pt) const {
  int nearest = -1;
  for (size_t i = 0; i < m_buttons.size(); ++i) {
    const Button& b = m_buttons[i];
    if (b.Hidden()) continue;
    if (PtInRect(&b.rect, pt)) return b.IsSeparator() ? -static_cast<int>(i) - 1 : static_cast<int>(i);
    // The nearest button is the last visible one in list order whose left edge is at or left of
    // the point, regardless of row.
    if (pt.x >= b.rect.left) nearest = static_cast<int>(i);
  }
  return -(nearest < 0 ? 0 : nearest) - 1;
}

LRESULT ToolBar::Notify(UINT code, NMHDR* header) {
  // When m_notify no longer names a window, notifications go to the current parent instead.
  return comctl_detail::SendNotify(m_hwnd, IsWindow(m_notify) ? m_notify : GetParent(m_hwnd), code, header);
}

void ToolBar::SetHot(int index, DWORD flags) {
  // Indices past the end, separators and disabled buttons all become -1, meaning no hot item.
  if (index >= static_cast<int>(m_buttons.size()) || (index >= 0 && (m_buttons[index].IsSeparator() || !m_buttons[index].Enabled())))
    index = -1;
  if (index == m_hot) return;
  NMTBHOTITEM nm{};
  nm.idOld = m_hot >= 0 ? m_buttons[m_hot].id : -1;
  nm.idNew = index >= 0 ? m_buttons[index].id : -1;
  nm.dwFlags = flags | (index < 0 ? HICF_LEAVING : 0);
  // A nonzero reply from the owner vetoes the change, and m_hot stays as it was.
  if (Notify(TBN_HOTITEMCHANGE, &nm.hdr)) return;
  InvalidateButton(m_hot);
  m_hot = index;
  InvalidateButton(m_hot);
}

// A click on a button: check buttons toggle (a group keeps one checked), then WM_COMMAND.
void ToolBar::Click(int index) {
  Button& b = m_buttons[index];
  const int id = b.id;
  // The full BTNS_CHECKGROUP mask is compared, so plain BTNS_CHECK buttons neither form nor join a
  // group.
  if ((b.style & BTNS_CHECKGROUP) == BTNS_CHECKGROUP) {
    // The group is the run of check-group buttons around this one.
    size_t first = static_cast<size_t>(index), last = static_cast<size_t>(index);
    while (first > 0 && (m_buttons[first - 1].style & BTNS_CHECKGROUP) == BTNS_CHECKGROUP) --first;
    while (last + 1 < m_buttons.size() && (m_buttons[last + 1].style & BTNS_CHECKGROUP) == BTNS_CHECKGROUP) ++last;
    // The clicked button ends up checked and the rest of the run unchecked, so clicking an
    // already-checked group button leaves it checked.
    for (size_t i = first; i <= last; ++i) {
      const bool mine = i == static_cast<size_t>(index);
      const BYTE old = m_buttons[i].state;
      m_buttons[i].state = mine ? (old | TBSTATE_CHECKED) : (old & ~TBSTATE_CHECKED);
      if (old != m_buttons[i].state) InvalidateButton(static_cast<int>(i));
    }
  } else if (b.style & BTNS_CHECK) {
    b.state ^= TBSTATE_CHECKED;
    InvalidateButton(index);
  }
  HWND target = IsWindow(m_notify) ? m_notify : GetParent(m_hwnd);
  // The id was captured before the toggles and is sent in the low word with the toolbar window as
  // lParam.
  if (target) SendMessageW(target, WM_COMMAND, MAKEWPARAM(id, 0), reinterpret_cast<LPARAM>(m_hwnd));
}

void ToolBar::DropDown(int index) {
  Button& b = m_buttons[index];
  const int id = b.id;
  // UpdateWindow repaints at once, so the button already looks pressed while the owner's handler
  // runs, for example while it shows a menu.
  b.state |= TBSTATE_PRESSED;
  InvalidateButton(index);
  UpdateWindow(m_hwnd);
  NMTOOLBARW nm{};
  nm.iItem = id;
  nm.tbButton.iBitmap = b.image;
  nm.tbButton.idCommand = id;
  nm.tbButton.fsState = b.state;
  nm.tbButton.fsStyle = b.style;
  nm.tbButton.dwData = b.data;
  nm.rcButton = b.rect;
  // While this flag is set, PaintButton draws a pressed button's arrow part sunken.
  m_inDropDown = true;
  const LRESULT answer = Notify(TBN_DROPDOWN, &nm.hdr);
  m_inDropDown = false;
  // The handler may have changed the buttons; find ours again by its id.
  const int now = IndexOfId(id);
  if (now < 0) return;
  // The owner asked for an ordinary press, so the button stays pressed and is tracked like a
  // click, and a later button-up inside it produces NM_CLICK and WM_COMMAND.
  if (answer == TBDDRET_TREATPRESSED) {
    m_pressed = now;
    m_pressedInside = true;
    SetCapture(m_hwnd);
    return;
  }
  // Any other reply ends the drop-down look immediately.
  m_buttons[now].state &= ~TBSTATE_PRESSED;
  InvalidateButton(now);
}

void ToolBar::OnButtonDown(POINT pt) {
  const int index = HitTest(pt);
  // Negative results cover both misses and separators, so neither starts a press.
  if (index < 0) return;
  Button& b = m_buttons[index];
  if (!b.Enabled()) return;
  if (b.style & BTNS_DROPDOWN) {
    // Without TBSTYLE_EX_DRAWDDARROWS the whole drop-down button acts as the arrow. Otherwise only
    // the rightmost 14 pixels do: with rect.right 100, presses at x 86 or more drop down.
    const bool whole = (b.style & BTNS_WHOLEDROPDOWN) || !(m_exStyle & TBSTYLE_EX_DRAWDDARROWS);
    if (whole || pt.x >= b.rect.right - kDropArrowWidth) {
      DropDown(index);
      return;
    }
  }
  m_pressed = index;
  m_pressedInside = true;
  b.state |= TBSTATE_PRESSED;
  InvalidateButton(index);
  // Capture makes the button-up arrive even if it happens outside the toolbar.
  SetCapture(m_hwnd);
}

void ToolBar::OnButtonUp(POINT pt) {
  if (m_pressed < 0) return;
  const int index = m_pressed;
  // m_pressed is cleared before anything else, so the release of capture below cannot re-enter the
  // press logic.
  m_pressed = -1;
  if (GetCapture() == m_hwnd) ReleaseCapture();
  if (index >= static_cast<int>(m_buttons.size())) return;
  m_buttons[index].state &= ~TBSTATE_PRESSED;
  InvalidateButton(index);
  // Releasing outside the button, or on a button disabled during the press, cancels without a
  // click.
  if (!PtInRect(&m_buttons[index].rect, pt) || !m_buttons[index].Enabled()) return;
  NMMOUSE nm{};
  nm.dwItemSpec = static_cast<DWORD_PTR>(m_buttons[index].id);
  nm.dwItemData = m_buttons[index].data;
  nm.pt = pt;
  // A nonzero NM_CLICK reply suppresses the toggle and WM_COMMAND.
  if (Notify(NM_CLICK, &nm.hdr)) return;
  // The owner's NM_CLICK handler may have removed buttons, so the index is checked again.
  if (index < static_cast<int>(m_buttons.size())) Click(index);
}

void ToolBar::OnMouseMove(POINT pt) {
  // While a press is tracked, moving out of and back into the button toggles its pressed look, and
  // hot tracking is paused.
  if (m_pressed >= 0 && m_pressed < static_cast<int>(m_buttons.size())) {
    const bool inside = PtInRect(&m_buttons[m_pressed].rect, pt) != 0;
    if (inside != m_pressedInside) {
      m_pressedInside = inside;
      if (inside) m_buttons[m_pressed].state |= TBSTATE_PRESSED;
      else m_buttons[m_pressed].state &= ~TBSTATE_PRESSED;
      InvalidateButton(m_pressed);
    }
    return;
  }
  // Only flat or list toolbars track a hot item.
  if (!(Style() & (TBSTYLE_FLAT | TBSTYLE_LIST))) return;
  const int index = HitTest(pt);
  SetHot(index, HICF_MOUSE);
  if (m_hot >= 0) {
    // A leave notification is requested so WM_MOUSELEAVE can clear the hot item when the pointer
    // exits.
    TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hwnd, 0};
    TrackMouseEvent(&track);
  }
}

bool ToolBar::Insert(int index, const TBBUTTON& in, bool unicode) {
  Button b;
  b.image = in.iBitmap;
  b.id = in.idCommand;
  b.state = in.fsState;
  b.style = in.fsStyle;
  b.data = in.dwData;
  // An iString of 0 or -1 means no caption. Values below 0x10000 index m_strings from
  // TB_ADDSTRING, and an out-of-range index leaves the caption empty. Larger values are string
  // pointers, read as UTF-16 or converted from UTF-8 depending on the unicode flag.
  if (in.iString != 0 && in.iString != -1) {
    if (static_cast<ULONG_PTR>(in.iString) < 0x10000) {
      if (in.iString < static_cast<INT_PTR>(m_strings.size())) b.text = m_strings[static_cast<size_t>(in.iString)];
    } else if (unicode) {
      b.text = reinterpret_cast<const char16_t*>(in.iString);
    } else {
      b.text = Utf8ToUtf16(reinterpret_cast<const char*>(in.iString));
    }
  }
  // Negative or too-large indices append the button.
  if (index < 0 || index > static_cast<int>(m_buttons.size())) index = static_cast<int>(m_buttons.size());
  m_buttons.insert(m_buttons.begin() + index, b);
  // Indices at or after the insertion point moved up by one.
  if (m_hot >= index) ++m_hot;
  if (m_pressed >= index) ++m_pressed;
  Changed();
  return true;
}

void ToolBar::Autosize() {
  // The first layout gives m_total for the new height.
  Layout();
  const DWORD style = Style();
  if (style & CCS_NORESIZE) return;
  HWND parent = GetParent(m_hwnd);
  RECT parentClient{0, 0, 0, 0};
  if (parent) GetClientRect(parent, &parentClient);
  RECT mine;
  GetWindowRect(m_hwnd, &mine);
  // Example: buttons that end at y 36 give a window height of 38.
  const int height = m_total.cy + 2;  // a little room below the buttons
  // CCS_NOPARENTALIGN keeps the current position and width and changes only the height.
  if (style & CCS_NOPARENTALIGN) {
    SetWindowPos(m_hwnd, nullptr, 0, 0, mine.right - mine.left, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  } else {
    // CCS_BOTTOM is compared as a whole value because it shares a bit with CCS_TOP. Example: a
    // height of 38 in a parent whose client bottom is 400 places the toolbar at y 362.
    const bool bottom = (style & CCS_BOTTOM) == CCS_BOTTOM;
    SetWindowPos(m_hwnd, nullptr, 0, bottom ? parentClient.bottom - height : 0, parentClient.right, height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // A second layout is needed because the new width can change where TBSTYLE_WRAPABLE rows break.
  Layout();
}

bool ToolBar::GetInfo(int index, TBBUTTONINFOW& info, bool unicode) {
  if (index < 0 || index >= static_cast<int>(m_buttons.size())) return false;
  const Button& b = m_buttons[index];
  // Only fields named in dwMask are written; the rest of the caller's structure is left untouched.
  if (info.dwMask & TBIF_COMMAND) info.idCommand = b.id;
  if (info.dwMask & TBIF_IMAGE) info.iImage = b.image;
  if (info.dwMask & TBIF_STATE) info.fsState = b.state;
  if (info.dwMask & TBIF_STYLE) info.fsStyle = b.style;
  if (info.dwMask & TBIF_LPARAM) info.lParam = b.data;
  // The width reported is the laid-out width, which includes any drop-down arrow.
  if (info.dwMask & TBIF_SIZE) info.cx = static_cast<WORD>(b.rect.right - b.rect.left);
  if ((info.dwMask & TBIF_TEXT) && info.pszText && info.cchText > 0) {
    if (unicode) {
      // At most cchText-1 characters are copied, and a terminator always follows.
      const size_t n = std::min(b.text.size(), static_cast<size_t>(info.cchText - 1));
      std::copy_n(b.text.data(), n, info.pszText);
      info.pszText[n] = 0;
    } else {
      std::string text = Utf16ToUtf8(b.text);
      size_t n = std::min(text.size(), static_cast<size_t>(info.cchText - 1));
      while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
      auto* out = reinterpret_cast<char*>(info.pszText);
      std::copy_n(text.data(), n, out);
      out[n] = 0;
    }
  }
  return true;
}

bool ToolBar::SetInfo(int index, const TBBUTTONINFOW& info, bool unicode) {
  if (index < 0 || index >= static_cast<int>(m_buttons.size())) return false;
  Button& b = m_buttons[index];
  if (info.dwMask & TBIF_COMMAND) b.id = info.idCommand;
  if (info.dwMask & TBIF_IMAGE) b.image = info.iImage;
  if (info.dwMask & TBIF_STATE) b.state = info.fsState;
  if (info.dwMask & TBIF_STYLE) b.style = info.fsStyle;
  if (info.dwMask & TBIF_LPARAM) b.data = info.lParam;
  if (info.dwMask & TBIF_SIZE) b.fixedWidth = info.cx;
  if (info.dwMask & TBIF_TEXT) {
    // A null text pointer with TBIF_TEXT clears the caption.
    if (!info.pszText) b.text.clear();
    else if (unicode) b.text = info.pszText;
    else b.text = Utf8ToUtf16(reinterpret_cast<const char*>(info.pszText));
  }
  // A re-layout runs even when only the data or state changed.
  Changed();
  return true;
}

// ---- painting --------------------------------------------------------------------------------

void ToolBar::Erase(HDC dc) {
  RECT client;
  GetClientRect(m_hwnd, &client);
  const DWORD style = Style();
  // With TBSTYLE_CUSTOMERASE the owner can take over the background, and CDRF_SKIPDEFAULT also
  // skips the divider.
  if (style & TBSTYLE_CUSTOMERASE) {
    NMTBCUSTOMDRAW cd{};
    cd.nmcd.dwDrawStage = CDDS_PREERASE;
    cd.nmcd.hdc = dc;
    cd.nmcd.rc = client;
    const LRESULT answer = Notify(NM_CUSTOMDRAW, &cd.nmcd.hdr);
    if (answer & CDRF_SKIPDEFAULT) return;
  }
  HWND parent = GetParent(m_hwnd);
  if ((style & TBSTYLE_TRANSPARENT) && parent) {
    // The parent erases behind the tool bar, its origin moved to the tool bar's corner.
    POINT offset{0, 0};
    // Maps the toolbar's corner into parent coordinates, and shifting the DC origin by that amount
    // makes the parent's background line up behind the toolbar.
    MapWindowPoints(m_hwnd, parent, &offset, 1);
    POINT old;
    OffsetWindowOrgEx(dc, offset.x, offset.y, &old);
    SendMessageW(parent, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    // The previous origin is restored so the button painting that follows uses toolbar
    // coordinates.
    SetWindowOrgEx(dc, old.x, old.y, nullptr);
  } else {
    detail::FillSolid(dc, client, GetSysColor(COLOR_BTNFACE));
  }
  // The shadow and highlight lines fill the two pixels Layout reserves with kDividerHeight.
  if (!(style & CCS_NODIVIDER)) {
    detail::FillSolid(dc, RECT{client.left, 0, client.right, 1}, GetSysColor(COLOR_BTNSHADOW));
    detail::FillSolid(dc, RECT{client.left, 1, client.right, 2}, GetSysColor(COLOR_BTNHIGHLIGHT));
  }
}

void ToolBar::Paint(HDC dc) {
  RECT client;
  GetClientRect(m_hwnd, &client);
  NMTBCUSTOMDRAW cd{};
  cd.nmcd.dwDrawStage = CDDS_PREPAINT;
  cd.nmcd.hdc = dc;
  cd.nmcd.rc = client;
  // The reply to the paint-stage notification is passed to every button, and only
  // CDRF_NOTIFYITEMDRAW in it enables per-button notifications.
  const LRESULT answer = Notify(NM_CUSTOMDRAW, &cd.nmcd.hdr);
  if (!(answer & CDRF_SKIPDEFAULT)) {
    // SaveDC and RestoreDC undo the font selection made for the buttons.
    const int saved = SaveDC(dc);
    SelectObject(dc, Font());
    for (size_t i = 0; i < m_buttons.size(); ++i) {
      if (i >= m_buttons.size()) break;  // a handler changed the buttons
      if (!m_buttons[i].Hidden()) PaintButton(dc, static_cast<int>(i), answer);
    }
    RestoreDC(dc, saved);
  }
  // The post-paint stage is sent even when default painting was skipped.
  if (answer & CDRF_NOTIFYPOSTPAINT) {
    cd.nmcd.dwDrawStage = CDDS_POSTPAINT;
    Notify(NM_CUSTOMDRAW, &cd.nmcd.hdr);
  }
}

void ToolBar::PaintButton(HDC dc, int index, LRESULT controlAnswer) {
  const DWORD style = Style();
  // List style counts as flat for edges and separators.
  const bool flat = (style & (TBSTYLE_FLAT | TBSTYLE_LIST)) != 0;
  Button b = m_buttons[index];  // a copy: a custom-draw handler may change the buttons
  RECT r = b.rect;
  if (b.IsSeparator()) {
    // Flat separators get an etched vertical line, unless they carry TBSTATE_WRAP.
    if (flat && !(b.state & TBSTATE_WRAP)) {
      const int x = (r.left + r.right) / 2 - 1;
      detail::FillSolid(dc, RECT{x, r.top + 2, x + 1, r.bottom - 2}, GetSysColor(COLOR_BTNSHADOW));
      detail::FillSolid(dc, RECT{x + 1, r.top + 2, x + 2, r.bottom - 2}, GetSysColor(COLOR_BTNHIGHLIGHT));
    }
    return;
  }
  // A disabled toolbar window draws all its buttons disabled.
  const bool enabled = b.Enabled() && IsWindowEnabled(m_hwnd);
  const bool pressed = (b.state & TBSTATE_PRESSED) != 0;
  const bool checked = (b.state & TBSTATE_CHECKED) != 0;
  const bool hot = index == m_hot && enabled;

  NMTBCUSTOMDRAW cd{};
  cd.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
  cd.nmcd.hdc = dc;
  cd.nmcd.rc = r;
  cd.nmcd.dwItemSpec = static_cast<DWORD_PTR>(b.id);
  cd.nmcd.lItemlParam = static_cast<LPARAM>(b.data);
  // Each TBSTATE bit is translated to its CDIS counterpart for the handler.
  cd.nmcd.uItemState = (pressed ? CDIS_SELECTED : 0) | (checked ? CDIS_CHECKED : 0) | (enabled ? 0 : CDIS_DISABLED) |
                       (hot ? CDIS_HOT : 0) | ((b.state & TBSTATE_INDETERMINATE) ? CDIS_INDETERMINATE : 0) |
                       ((b.state & TBSTATE_MARKED) ? CDIS_MARKED : 0);
  cd.clrText = GetSysColor(COLOR_BTNTEXT);
  cd.clrTextHighlight = GetSysColor(COLOR_HIGHLIGHTTEXT);
  cd.clrBtnFace = GetSysColor(COLOR_BTNFACE);
  cd.clrBtnHighlight = GetSysColor(COLOR_BTNHIGHLIGHT);
  cd.clrHighlightHotTrack = GetSysColor(COLOR_HIGHLIGHT);
  cd.clrMark = GetSysColor(COLOR_HIGHLIGHT);
  cd.nStringBkMode = TRANSPARENT;
  cd.nHLStringBkMode = OPAQUE;
  cd.iListGap = m_listGap;
  // Starts as the button rect; if a handler changes it, the caption is drawn in the handler's
  // rectangle instead.
  cd.rcText = r;
  LRESULT answer = CDRF_DODEFAULT;
  if (controlAnswer & CDRF_NOTIFYITEMDRAW) {
    answer = Notify(NM_CUSTOMDRAW, &cd.nmcd.hdr);
    if (answer & CDRF_SKIPDEFAULT) return;
  }

  // Only a split drop-down gives the arrow its own edge; with BTNS_WHOLEDROPDOWN the arrow sits
  // inside the single face.
  const bool split = HasSplitArrow(b) && !(b.style & BTNS_WHOLEDROPDOWN);
  RECT face = r;
  RECT arrow{};
  if (HasSplitArrow(b)) {
    arrow = RECT{r.right - kDropArrowWidth, r.top, r.right, r.bottom};
    if (split) face.right = arrow.left;
  }
  // Background: hot highlight, a checked button's lighter face, or the bar's own.
  if (hot && (answer & TBCDRF_HILITEHOTTRACK)) {
    detail::FillSolid(dc, r, cd.clrHighlightHotTrack);
  } else if (checked && !pressed && !(answer & TBCDRF_NOBACKGROUND)) {
    detail::FillSolid(dc, face, (answer & TBCDRF_USECDCOLORS) ? cd.clrBtnHighlight : GetSysColor(COLOR_3DLIGHT));
  } else if (answer & TBCDRF_USECDCOLORS) {
    detail::FillSolid(dc, r, cd.clrBtnFace);
  }
  if (!(answer & TBCDRF_NOEDGES)) {
    UINT edge = 0;
    // Pressed or checked buttons look sunken, non-flat buttons are always raised, and flat buttons
    // get an edge only while hot.
    if (pressed || checked) edge = flat ? BDR_SUNKENOUTER : EDGE_SUNKEN;
    else if (!flat) edge = EDGE_RAISED;
    else if (hot) edge = BDR_RAISEDINNER;
    if (edge) {
      RECT e = face;
      DrawEdge(dc, &e, edge, BF_RECT);
      if (split) {
        RECT a = arrow;
        // The arrow part looks sunken only during a drop-down on a pressed button.
        DrawEdge(dc, &a, pressed && m_inDropDown ? (flat ? BDR_SUNKENOUTER : EDGE_SUNKEN) : (flat ? BDR_RAISEDINNER : EDGE_RAISED), BF_RECT);
      }
    }
  }
  // Pressed or checked content shifts one pixel down and right unless the handler returned
  // TBCDRF_NOOFFSET.
  const int offset = (pressed || checked) && !(answer & TBCDRF_NOOFFSET) ? 1 : 0;

  // Image and caption.
  const bool list = (style & TBSTYLE_LIST) != 0;
  const SIZE imageSize = ImageSize();
  const bool text = ShowsText(b);
  const std::u16string caption = VisibleText(b.text, !(b.style & BTNS_NOPREFIX));
  SIZE textSize{0, 0};
  if (text) GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &textSize);
  // The disabled list is used when the button is disabled and that list exists, then the hot list
  // when hot, otherwise the normal list.
  HIMAGELIST images = !enabled && m_disabledImages ? m_disabledImages : hot && m_hotImages ? m_hotImages : m_images;
  // Negative image indices draw no image.
  const bool drawImage = images && b.image >= 0;
  const int faceWidth = face.right - face.left;
  const int faceHeight = face.bottom - face.top;
  int imageX, imageY;
  RECT textRect;
  if (list) {
    // Image and caption are centered together as one row. Example: face width 67, image 16, text
    // 40 and gap 4 give content 60, so the image starts 3 pixels in and the text 23 pixels in.
    const int content = (drawImage ? imageSize.cx : 0) + (text ? textSize.cx + (drawImage ? m_listGap : 0) : 0);
    imageX = face.left + (faceWidth - content) / 2;
    imageY = face.top + (faceHeight - imageSize.cy) / 2;
    const int textLeft = imageX + (drawImage ? imageSize.cx + m_listGap : 0);
    textRect = RECT{textLeft, face.top, face.right, face.bottom};
  } else {
    // The image sits above the caption with a 2-pixel gap, and the stack is centered vertically.
    // Example: face height 36, image 15 and text 13 give content 30, so the image starts at top+3
    // and the text at top+20.
    const int content = (drawImage ? imageSize.cy : 0) + (text ? textSize.cy + 2 : 0);
    imageX = face.left + (faceWidth - imageSize.cx) / 2;
    imageY = face.top + (faceHeight - content) / 2;
    textRect = RECT{face.left, imageY + (drawImage ? imageSize.cy + 2 : 0), face.right, face.bottom};
  }
  if (drawImage) {
    UINT flags = ILD_TRANSPARENT;
    if (answer & TBCDRF_BLENDICON) flags |= ILD_BLEND50;
    // Without a disabled image list, a disabled button's normal image is drawn half-blended.
    if (!enabled && images == m_images) flags |= ILD_BLEND50;
    ImageList_Draw(images, b.image, dc, imageX + offset, imageY + offset, flags);
  }
  if (text) {
    if (controlAnswer & CDRF_NOTIFYITEMDRAW) {
      // The handler's text rectangle wins when it changed it.
      if (!EqualRect(&cd.rcText, &r)) textRect = cd.rcText;
    }
    OffsetRect(&textRect, offset, offset);
    SetBkMode(dc, cd.nStringBkMode);
    UINT format = DT_SINGLELINE | (list ? DT_LEFT | DT_VCENTER : DT_CENTER | DT_TOP);
    if (b.style & BTNS_NOPREFIX) format |= DT_NOPREFIX;
    // Only bits inside the TB_SETDRAWTEXTFLAGS mask are replaced. Example: mask DT_SINGLELINE with
    // flags 0 turns single-line drawing off.
    format = (format & ~m_drawTextMask) | (m_drawTextFlags & m_drawTextMask);
    if (!list) textRect.right = face.right;
    // The raw caption is drawn, so DrawText hides the "&" markers and underlines the accelerator
    // unless DT_NOPREFIX is set.
    const std::u16string& shown = b.text;
    // The etched look draws a highlight copy one pixel down and right, then the gray caption over
    // it.
    if (!enabled && !(answer & TBCDRF_NOETCHEDEFFECT)) {
      RECT etched = textRect;
      OffsetRect(&etched, 1, 1);
      SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
      DrawTextW(dc, shown.c_str(), static_cast<int>(shown.size()), &etched, format);
      SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    } else if (!enabled) {
      SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    } else {
      SetTextColor(dc, hot && (answer & TBCDRF_HILITEHOTTRACK) ? cd.clrTextHighlight : cd.clrText);
    }
    DrawTextW(dc, shown.c_str(), static_cast<int>(shown.size()), &textRect, format);
  }
  if (HasSplitArrow(b)) {
    // The arrow is three filled rows 5, 3 and 1 pixels wide, centered in the arrow area and
    // shifted with the pressed offset.
    const int cx = (arrow.left + arrow.right) / 2 + offset, cy = (arrow.top + arrow.bottom) / 2 + offset;
    const COLORREF c = enabled ? cd.clrText : GetSysColor(COLOR_GRAYTEXT);
    for (int k = 0; k < 3; ++k) detail::FillSolid(dc, RECT{cx - 2 + k, cy - 1 + k, cx + 3 - k, cy + k}, c);
  }
  if (answer & CDRF_NOTIFYPOSTPAINT) {
    cd.nmcd.dwDrawStage = CDDS_ITEMPOSTPAINT;
    Notify(NM_CUSTOMDRAW, &cd.nmcd.hdr);
  }
}

// ---- messages --------------------------------------------------------------------------------

LRESULT ToolBar::Handle(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    // The structure size is not recorded; buttons are always read as this build's TBBUTTON.
    case TB_BUTTONSTRUCTSIZE: return 0;
    case TB_ADDBUTTONSW:
    case TB_ADDBUTTONSA: {
      auto* buttons = reinterpret_cast<const TBBUTTON*>(lParam);
      if (!buttons) return FALSE;
      // Each button is appended through Insert, which re-lays out after each one; W or A decides
      // how caption pointers are read.
      for (WPARAM i = 0; i < wParam; ++i) Insert(-1, buttons[i], msg == TB_ADDBUTTONSW);
      return TRUE;
    }
    case TB_INSERTBUTTONW:
    case TB_INSERTBUTTONA: {
      auto* button = reinterpret_cast<const TBBUTTON*>(lParam);
      if (!button) return FALSE;
      return Insert(static_cast<int>(wParam), *button, msg == TB_INSERTBUTTONW);
    }
    case TB_DELETEBUTTON: {
      const int index = static_cast<int>(wParam);
      if (index < 0 || index >= static_cast<int>(m_buttons.size())) return FALSE;
      m_buttons.erase(m_buttons.begin() + index);
      // A deleted hot or pressed button is dropped, and later indices move down by one so they
      // keep naming the same buttons.
      if (m_hot == index) m_hot = -1;
      else if (m_hot > index) --m_hot;
      if (m_pressed == index) {
        m_pressed = -1;
        // A press on the deleted button ends, and capture is released with it.
        if (GetCapture() == m_hwnd) ReleaseCapture();
      } else if (m_pressed > index) {
        --m_pressed;
      }
      Changed();
      return TRUE;
    }
    case TB_BUTTONCOUNT: return static_cast<LRESULT>(m_buttons.size());
    // Returns -1 for an unknown id.
    case TB_COMMANDTOINDEX: return IndexOfId(static_cast<int>(wParam));
    case TB_GETBUTTON: {
      auto* out = reinterpret_cast<TBBUTTON*>(lParam);
      const int index = static_cast<int>(wParam);
      if (!out || index < 0 || index >= static_cast<int>(m_buttons.size())) return FALSE;
      const Button& b = m_buttons[index];
      *out = TBBUTTON{};
      out->iBitmap = b.image;
      out->idCommand = b.id;
      out->fsState = b.state;
      out->fsStyle = b.style;
      out->dwData = b.data;
      // The caption is never returned through this message.
      out->iString = -1;
      return TRUE;
    }
    case TB_GETITEMRECT:
    case TB_GETRECT: {
      auto* out = reinterpret_cast<RECT*>(lParam);
      // TB_GETRECT takes a command id, while TB_GETITEMRECT takes an index; both fail for hidden
      // buttons.
      const int index = msg == TB_GETRECT ? IndexOfId(static_cast<int>(wParam)) : static_cast<int>(wParam);
      if (!out || index < 0 || index >= static_cast<int>(m_buttons.size()) || m_buttons[index].Hidden()) return FALSE;
      *out = m_buttons[index].rect;
      return TRUE;
    }
    case TB_GETBUTTONINFOW:
    case TB_GETBUTTONINFOA: {
      auto* info = reinterpret_cast<TBBUTTONINFOW*>(lParam);
      // Both the A and W forms require the wide structure's size; the return is the button's index
      // on success and -1 otherwise.
      if (!info || info->cbSize != sizeof(TBBUTTONINFOW)) return -1;
      // TBIF_BYINDEX makes wParam an index; without it wParam is a command id.
      const int index = (info->dwMask & TBIF_BYINDEX) ? static_cast<int>(wParam) : IndexOfId(static_cast<int>(wParam));
      return GetInfo(index, *info, msg == TB_GETBUTTONINFOW) ? index : -1;
    }
    case TB_SETBUTTONINFOW:
    case TB_SETBUTTONINFOA: {
      auto* info = reinterpret_cast<const TBBUTTONINFOW*>(lParam);
      if (!info || info->cbSize != sizeof(TBBUTTONINFOW)) return FALSE;
      const int index = (info->dwMask & TBIF_BYINDEX) ? static_cast<int>(wParam) : IndexOfId(static_cast<int>(wParam));
      return SetInfo(index, *info, msg == TB_SETBUTTONINFOW);
    }
    case TB_GETBUTTONTEXTW:
    case TB_GETBUTTONTEXTA: {
      Button* b = ById(static_cast<int>(wParam));
      if (!b) return -1;
      if (msg == TB_GETBUTTONTEXTW) {
        // The whole caption and its terminator are copied when a buffer is given; the length
        // without the terminator is returned either way, so a null lParam just asks for the
        // length.
        if (lParam) std::copy(b->text.c_str(), b->text.c_str() + b->text.size() + 1, reinterpret_cast<char16_t*>(lParam));
        return static_cast<LRESULT>(b->text.size());
      }
      const std::string text = Utf16ToUtf8(b->text);
      if (lParam) std::copy(text.c_str(), text.c_str() + text.size() + 1, reinterpret_cast<char*>(lParam));
      return static_cast<LRESULT>(text.size());
    }
    case TB_ADDSTRINGW:
    case TB_ADDSTRINGA: {
      if (wParam != 0 || !lParam) return -1;  // strings from resources are not kept here
      const int first = static_cast<int>(m_strings.size());
      if (msg == TB_ADDSTRINGW) {
        // The input is a list of strings each ending in a terminator, with an empty string at the
        // end. Example: "Open\0Save\0\0" adds two strings.
        for (auto p = reinterpret_cast<const char16_t*>(lParam); *p; p += std::char_traits<char16_t>::length(p) + 1)
          m_strings.emplace_back(p);
      } else {
        for (auto p = reinterpret_cast<const char*>(lParam); *p; p += std::char_traits<char>::length(p) + 1)
          m_strings.push_back(Utf8ToUtf16(p));
      }
      // The index of the first added string is returned; for an empty list nothing is added and
      // the current count comes back.
      return first;
    }
    case TB_GETSTATE: {
      Button* b = ById(static_cast<int>(wParam));
      // The state byte is returned, or -1 for an unknown id.
      return b ? b->state : -1;
    }
    case TB_SETSTATE: {
      const int index = IndexOfId(static_cast<int>(wParam));
      if (index < 0) return FALSE;
      // Only changes to HIDDEN or WRAP move buttons, so any other change just repaints this
      // button.
      const bool layout = ((m_buttons[index].state ^ static_cast<BYTE>(lParam)) & (TBSTATE_HIDDEN | TBSTATE_WRAP)) != 0;
      m_buttons[index].state = static_cast<BYTE>(lParam);
      if (layout) Changed();
      else InvalidateButton(index);
      return TRUE;
    }
    case TB_CHECKBUTTON:
    case TB_ENABLEBUTTON:
    case TB_PRESSBUTTON:
    case TB_HIDEBUTTON:
    case TB_INDETERMINATE:
    case TB_MARKBUTTON: {
      const int index = IndexOfId(static_cast<int>(wParam));
      if (index < 0) return FALSE;
      // Each message maps to the single state bit it sets or clears.
      BYTE bit = msg == TB_CHECKBUTTON ? TBSTATE_CHECKED : msg == TB_ENABLEBUTTON ? TBSTATE_ENABLED
                 : msg == TB_PRESSBUTTON ? TBSTATE_PRESSED : msg == TB_HIDEBUTTON ? TBSTATE_HIDDEN
                 : msg == TB_INDETERMINATE ? TBSTATE_INDETERMINATE : TBSTATE_MARKED;
      Button& b = m_buttons[index];
      // The low word of lParam decides set or clear.
      const bool on = LOWORD(lParam) != 0;
      if (msg == TB_CHECKBUTTON && on && (b.style & BTNS_CHECKGROUP) == BTNS_CHECKGROUP) {
        // Checking one button of a group clears the others.
        for (int i = index - 1; i >= 0 && (m_buttons[i].style & BTNS_CHECKGROUP) == BTNS_CHECKGROUP; --i)
          m_buttons[i].state &= ~TBSTATE_CHECKED, InvalidateButton(i);
        for (int i = index + 1; i < static_cast<int>(m_buttons.size()) && (m_buttons[i].style & BTNS_CHECKGROUP) == BTNS_CHECKGROUP; ++i)
          m_buttons[i].state &= ~TBSTATE_CHECKED, InvalidateButton(i);
      }
      if (on) b.state |= bit;
      else b.state &= ~bit;
      // Disabling the hot button also drops the hot item, because SetHot never keeps a disabled
      // button hot.
      if (msg == TB_ENABLEBUTTON && !on && m_hot == index) SetHot(-1, HICF_OTHER);
      // Hiding or showing changes the layout; every other bit only needs this button repainted.
      if (msg == TB_HIDEBUTTON) Changed();
      else InvalidateButton(index);
      return TRUE;
    }
    case TB_ISBUTTONENABLED:
    case TB_ISBUTTONCHECKED:
    case TB_ISBUTTONPRESSED:
    case TB_ISBUTTONHIDDEN: {
      Button* b = ById(static_cast<int>(wParam));
      // An unknown id answers 0, the same as an unset bit.
      if (!b) return 0;
      const BYTE bit = msg == TB_ISBUTTONENABLED ? TBSTATE_ENABLED : msg == TB_ISBUTTONCHECKED ? TBSTATE_CHECKED
                       : msg == TB_ISBUTTONPRESSED ? TBSTATE_PRESSED : TBSTATE_HIDDEN;
      return (b->state & bit) != 0;
    }
    case TB_SETCMDID: {
      const int index = static_cast<int>(wParam);
      if (index < 0 || index >= static_cast<int>(m_buttons.size())) return FALSE;
      // No layout is needed because the id does not affect geometry.
      m_buttons[index].id = static_cast<int>(lParam);
      return TRUE;
    }
    case TB_SETBUTTONSIZE:
      // Both dimensions are clamped to at least 1.
      m_buttonSize = SIZE{std::max<int>(LOWORD(lParam), 1), std::max<int>(HIWORD(lParam), 1)};
      Changed();
      return TRUE;
    case TB_GETBUTTONSIZE: {
      // Reports the laid-out size of the first visible non-separator button, falling back to the
      // requested size when there is none.
      Layout();
      for (const Button& b : m_buttons)
        if (!b.IsSeparator() && !b.Hidden()) return MAKELONG(b.rect.right - b.rect.left, b.rect.bottom - b.rect.top);
      return MAKELONG(m_buttonSize.cx, m_buttonSize.cy);
    }
    case TB_SETBITMAPSIZE:
      m_bitmapSize = SIZE{LOWORD(lParam), HIWORD(lParam)};
      Changed();
      return TRUE;
    case TB_SETPADDING: {
      const LRESULT old = MAKELONG(m_padding.cx, m_padding.cy);
      // The previous padding is returned packed in the same format.
      m_padding = SIZE{LOWORD(lParam), HIWORD(lParam)};
      Changed();
      return old;
    }
    case TB_GETPADDING: return MAKELONG(m_padding.cx, m_padding.cy);
    case TB_SETBUTTONWIDTH:
      // The low word is the minimum and the high word the maximum; zero turns either limit off in
      // Layout.
      m_minWidth = LOWORD(lParam);
      m_maxWidth = HIWORD(lParam);
      Changed();
      return TRUE;
    case TB_SETINDENT:
      m_indent = static_cast<int>(wParam);
      Changed();
      return TRUE;
    case TB_SETLISTGAP:
      m_listGap = static_cast<int>(wParam);
      Changed();
      return 0;
    case TB_SETMAXTEXTROWS:
      // Zero rows hides every caption through ShowsText.
      m_maxTextRows = static_cast<int>(wParam);
      Changed();
      return TRUE;
    case TB_GETTEXTROWS: return m_maxTextRows;
    case TB_SETDRAWTEXTFLAGS: {
      // The previous flags are returned, not the previous mask.
      const LRESULT old = m_drawTextFlags;
      m_drawTextMask = static_cast<UINT>(wParam);
      m_drawTextFlags = static_cast<UINT>(lParam);
      InvalidateRect(m_hwnd, nullptr, TRUE);
      return old;
    }
    case TB_AUTOSIZE: Autosize(); InvalidateRect(m_hwnd, nullptr, TRUE); return 0;
    case TB_GETROWS: return m_rows;
    case TB_GETMAXSIZE: {
      auto* size = reinterpret_cast<SIZE*>(lParam);
      if (!size) return FALSE;
      Layout();
      *size = m_total;
      return TRUE;
    }
    case TB_SETPARENT: {
      HWND old = m_notify;
      // The new target is stored without a check; Notify and Click fall back to the parent if it
      // is not a window.
      m_notify = reinterpret_cast<HWND>(wParam);
      return reinterpret_cast<LRESULT>(old);
    }
    case TB_SETIMAGELIST:
    case TB_SETHOTIMAGELIST:
    case TB_SETDISABLEDIMAGELIST: {
      // The reference picks which of the three fields to replace; the old list is returned and not
      // released here.
      HIMAGELIST& slot = msg == TB_SETIMAGELIST ? m_images : msg == TB_SETHOTIMAGELIST ? m_hotImages : m_disabledImages;
      HIMAGELIST old = slot;
      slot = reinterpret_cast<HIMAGELIST>(lParam);
      Changed();
      return reinterpret_cast<LRESULT>(old);
    }
    case TB_GETIMAGELIST: return reinterpret_cast<LRESULT>(m_images);
    case TB_GETHOTIMAGELIST: return reinterpret_cast<LRESULT>(m_hotImages);
    case TB_GETDISABLEDIMAGELIST: return reinterpret_cast<LRESULT>(m_disabledImages);
    case TB_SETSTYLE:
      // Layout is left to the WM_STYLECHANGED message that SetWindowLongPtr sends.
      SetWindowLongPtrW(m_hwnd, GWL_STYLE, static_cast<LONG_PTR>(lParam));
      return 0;
    case TB_GETSTYLE: return static_cast<LRESULT>(Style());
    case TB_SETEXTENDEDSTYLE: {
      const LRESULT old = m_exStyle;
      // A nonzero wParam is a mask that limits which bits change; zero replaces the whole extended
      // style. Example: style 0x8 with mask 0x1 and value 0x1 becomes 0x9.
      m_exStyle = wParam ? (m_exStyle & ~static_cast<DWORD>(wParam)) | (static_cast<DWORD>(lParam) & static_cast<DWORD>(wParam))
                         : static_cast<DWORD>(lParam);
      Changed();
      return old;
    }
    case TB_GETEXTENDEDSTYLE: return m_exStyle;
    case TB_GETHOTITEM: return m_hot;
    case TB_SETHOTITEM: {
      const LRESULT old = m_hot;
      // wParam is read as a signed index, so -1 clears the hot item.
      SetHot(static_cast<int>(static_cast<INT_PTR>(wParam)), HICF_OTHER);
      return old;
    }
    case TB_HITTEST: {
      auto* point = reinterpret_cast<const POINT*>(lParam);
      // The result uses HitTest's negative encoding for separators and misses, or -1 when no point
      // is given.
      return point ? HitTest(*point) : -1;
    }
    case TB_MAPACCELERATORW:
    case TB_MAPACCELERATORA: {
      auto* id = reinterpret_cast<UINT*>(lParam);
      // The key is lowercased to match Accelerator, and the first visible, enabled, prefix-bearing
      // button with that accelerator wins.
      const auto key = static_cast<char16_t>(std::towlower(static_cast<wint_t>(wParam)));
      for (const Button& b : m_buttons) {
        if (b.IsSeparator() || b.Hidden() || !b.Enabled() || (b.style & BTNS_NOPREFIX)) continue;
        if (Accelerator(b.text) == key) {
          if (id) *id = static_cast<UINT>(b.id);
          return TRUE;
        }
      }
      return FALSE;
    }
    case CCM_SETUNICODEFORMAT:
    case CCM_GETUNICODEFORMAT: return comctl_detail::AnswerNotifyFormat(m_hwnd, msg, wParam, lParam, m_unicode);
    case WM_NOTIFYFORMAT: return m_unicode ? NFR_UNICODE : NFR_ANSI;
    case WM_SETFONT:
      // The font is not deleted here; Layout always runs, but the repaint happens only when lParam
      // asks for it.
      m_font = reinterpret_cast<HFONT>(wParam);
      Layout();
      if (lParam) InvalidateRect(m_hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(m_font);
    case WM_SIZE:
    case WM_STYLECHANGED:
      Layout();
      InvalidateRect(m_hwnd, nullptr, TRUE);
      return 0;
    case WM_ERASEBKGND:
      // TRUE is returned even without a DC, so default erasing never runs over the toolbar.
      if (wParam) Erase(reinterpret_cast<HDC>(wParam));
      return TRUE;
    case WM_PAINT:
      return comctl_detail::AnswerPaint(m_hwnd, wParam, [this](HDC dc, const RECT&) { Paint(dc); });
    case WM_PRINTCLIENT:
      // Printing erases only when PRF_ERASEBKGND is set, then paints into the given DC.
      if (lParam & PRF_ERASEBKGND) Erase(reinterpret_cast<HDC>(wParam));
      Paint(reinterpret_cast<HDC>(wParam));
      return 0;
    case WM_LBUTTONDOWN:
    // A double-click counts as a second press, so rapid clicks each reach the button.
    case WM_LBUTTONDBLCLK:
      OnButtonDown(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return 0;
    case WM_LBUTTONUP: OnButtonUp(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}); return 0;
    case WM_RBUTTONUP: {
      NMMOUSE nm{};
      nm.pt = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      const int index = HitTest(nm.pt);
      // Misses and separators report -1 as the item.
      nm.dwItemSpec = index >= 0 ? static_cast<DWORD_PTR>(m_buttons[index].id) : static_cast<DWORD_PTR>(-1);
      // A zero reply from the owner lets default processing see the click.
      if (!Notify(NM_RCLICK, &nm.hdr)) return DefWindowProcW(m_hwnd, msg, wParam, lParam);
      return 0;
    }
    case WM_MOUSEMOVE: OnMouseMove(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}); return 0;
    case WM_MOUSELEAVE:
      // The hot item stays while a press is being tracked.
      if (m_pressed < 0) SetHot(-1, HICF_MOUSE);
      return 0;
    case WM_CAPTURECHANGED:
      // lParam names the window that gains capture, so losing capture to another window cancels
      // the press without a click.
      if (reinterpret_cast<HWND>(lParam) != m_hwnd && m_pressed >= 0) {
        if (m_pressed < static_cast<int>(m_buttons.size())) {
          m_buttons[m_pressed].state &= ~TBSTATE_PRESSED;
          InvalidateButton(m_pressed);
        }
        m_pressed = -1;
      }
      return 0;
    case WM_ENABLE:
    case WM_SYSCOLORCHANGE: InvalidateRect(m_hwnd, nullptr, TRUE); return 0;
    default: break;
  }
  return DefWindowProcW(m_hwnd, msg, wParam, lParam);
}

void RegisterToolBarClass() {
  // CS_DBLCLKS is what delivers WM_LBUTTONDBLCLK to the press handling.
  comctl_detail::RegisterControlClass({.name = TOOLBARCLASSNAMEW,
                                       .procedure = comctl_detail::ControlWindowProc<ToolBar>,
                                       .style = CS_DBLCLKS | CS_GLOBALCLASS});
}

const comctl_detail::ClassRegistration g_registration(RegisterToolBarClass);

}  // namespace
}  // namespace platform
