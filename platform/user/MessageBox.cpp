// The message box window, its layout and painting, and its modal loop.

#include "platform/user/MessageBox.h"

#include <algorithm>
#include <cwctype>

#include "platform/gdi/DcGuards.h"
#include "platform/gdi/WinGdi.h"
#include "platform/kernel/WinError.h"
#include "platform/kernel/Threads.h"
#include "platform/user/DrawControls.h"
#include "platform/user/FunctionTable.h"
#include "platform/user/Icons.h"
#include "platform/user/Menus.h"
#include "platform/user/MessageBoxOwner.h"
#include "platform/user/MessageText.h"
#include "platform/user/SystemParams.h"
#include "platform/user/WinUser.h"
#include "platform/user/WindowManager.h"

namespace platform {

// Returns text unchanged when it fits. Otherwise it keeps the most whole lines that fit, followed
// by more(count of dropped lines) on a line of its own. The binary search assumes that if a piece
// fits, every shorter piece also fits.
std::u16string FitMessageText(const std::u16string& text, const std::function<bool(const std::u16string&)>& fits,
                              const std::function<std::u16string(size_t)>& more) {
  if (fits(text)) return text;
  // Where each line ends (its break, or the end of the text); a break at the very end starts no
  // line of its own.
  std::vector<size_t> ends;
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] == u'\n' && i + 1 < text.size()) ends.push_back(i);
  ends.push_back(text.size());
  const size_t lines = ends.size();
  // Takes the first count lines, with count from 1 to lines. A '\r' before the cut is dropped so a
  // CRLF break leaves no stray CR.
  auto firstLines = [&](size_t count) {
    size_t end = ends[count - 1];
    if (end > 0 && end <= text.size() && text[end - 1] == u'\r') --end;
    return text.substr(0, end);
  };
  // The most whole lines that fit with the count of the others after them, found by halving.
  size_t low = 0, high = lines - 1;
  while (low < high) {
    // Rounding up makes middle exceed low, so the loop always shrinks the range and ends.
    const size_t middle = (low + high + 1) / 2;
    // For example, 10 lines of which 6 fit with their summary give the first 6 lines plus more(4).
    if (fits(firstLines(middle) + u"\n" + more(lines - middle))) low = middle;
    else high = middle - 1;
  }
  if (low > 0) return firstLines(low) + u"\n" + more(lines - low);
  // Not even the first line fits: the longest start of it that does.
  const std::u16string first = firstLines(1);
  // With one line there is nothing left out to count, so only "..." follows.
  const std::u16string tail = lines > 1 ? u"...\n" + more(lines - 1) : std::u16string(u"...");
  size_t shown = 0, longest = first.size();
  // Searches for the longest prefix of the first line that fits with its tail; 0 means only the
  // tail is shown.
  while (shown < longest) {
    const size_t middle = (shown + longest + 1) / 2;
    if (fits(first.substr(0, middle) + tail)) shown = middle;
    else longest = middle - 1;
  }
  // A high surrogate at the cut would be left without its low half.
  if (shown > 0 && first[shown - 1] >= 0xD800 && first[shown - 1] <= 0xDBFF) --shown;  // not half a character
  return first.substr(0, shown) + tail;
}

}  // namespace platform

namespace platform::detail {
namespace {

// Layout sizes in client pixels, used by LayoutMessageBox and TextColumn.
constexpr int kMargin = 12;
constexpr int kIconSize = 32;
constexpr int kIconGap = 12;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
constexpr int kButtonGap = 6;
constexpr int kTextButtonGap = 16;
constexpr int kMaxTextWidth = 480;

struct ButtonInfo {
  int id;
  const char16_t* label;
};

// Buttons in left-to-right order, with '&' marking each mnemonic letter. An unknown type yields
// none, which RealMessageBoxW rejects.
std::vector<ButtonInfo> ButtonsOf(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OK: return {{IDOK, u"OK"}};
    case MB_OKCANCEL: return {{IDOK, u"OK"}, {IDCANCEL, u"Cancel"}};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, u"&Abort"}, {IDRETRY, u"&Retry"}, {IDIGNORE, u"&Ignore"}};
    case MB_YESNOCANCEL: return {{IDYES, u"&Yes"}, {IDNO, u"&No"}, {IDCANCEL, u"Cancel"}};
    case MB_YESNO: return {{IDYES, u"&Yes"}, {IDNO, u"&No"}};
    case MB_RETRYCANCEL: return {{IDRETRY, u"&Retry"}, {IDCANCEL, u"Cancel"}};
    case MB_CANCELTRYCONTINUE: return {{IDCANCEL, u"Cancel"}, {IDTRYAGAIN, u"&Try Again"}, {IDCONTINUE, u"&Continue"}};
    default: return {};
  }
}

LPCWSTR IconOf(UINT type) {
  // Any other icon value gives a box without an icon.
  switch (type & MB_ICONMASK) {
    case MB_ICONHAND: return IDI_HAND;
    case MB_ICONQUESTION: return IDI_QUESTION;
    case MB_ICONEXCLAMATION: return IDI_EXCLAMATION;
    case MB_ICONASTERISK: return IDI_ASTERISK;
    default: return nullptr;
  }
}

// What Escape and the close button answer: Cancel when there is one, OK when it is alone.
int CancelAnswer(UINT type) {
  for (const ButtonInfo& b : ButtonsOf(type))
    if (b.id == IDCANCEL) return IDCANCEL;
  // A box with several buttons and no Cancel yields 0. For example, with MB_YESNO, Escape and the
  // close button do nothing.
  return (type & MB_TYPEMASK) == MB_OK ? IDOK : 0;
}

HFONT BoxFont() { return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

// Lives on RealMessageBoxW's stack and is reached from BoxProc through a window property. focused
// and pressed index layout.buttons. result is meaningful only once done is set.
struct BoxState {
  std::u16string text;
  UINT type = 0;
  MessageBoxLayout layout;
  int focused = 0;
  int pressed = -1;   // the button held down by the mouse
  bool pressedInside = false;
  int result = 0;
  bool done = false;
};

// Returns null until RealMessageBoxW sets the property, so messages sent during creation go to
// DefWindowProcW.
BoxState* StateOf(HWND hwnd) { return reinterpret_cast<BoxState*>(GetPropW(hwnd, u"MessageBoxState")); }

int ButtonAt(const MessageBoxLayout& layout, POINT p) {
  for (size_t i = 0; i < layout.buttons.size(); ++i)
    if (PtInRect(&layout.buttons[i], p)) return static_cast<int>(i);
  return -1;
}

// The posted WM_NULL wakes a modal loop blocked in WaitMessage, so it rechecks done.
void Finish(HWND hwnd, BoxState* s, int id) {
  s->result = id;
  s->done = true;
  PostMessageW(hwnd, WM_NULL, 0, 0);  // wake the loop
}

void SetFocused(HWND hwnd, BoxState* s, int index) {
  const int count = static_cast<int>(s->layout.buttons.size());
  // Wraps in both directions. With 3 buttons, -1 becomes 2 and 3 becomes 0. The count is never 0
  // because boxes without buttons are refused.
  s->focused = (index % count + count) % count;
  InvalidateRect(hwnd, nullptr, FALSE);
}

char16_t Mnemonic(const char16_t* label) {
  for (const char16_t* p = label; *p; ++p)
    if (*p == u'&' && p[1]) return static_cast<char16_t>(std::towlower(p[1]));
  return 0;
}

bool OnKey(HWND hwnd, BoxState* s, WPARAM key) {
  switch (key) {
    case VK_TAB:
      // Shift+Tab moves focus backwards.
      SetFocused(hwnd, s, s->focused + ((GetKeyState(VK_SHIFT) & 0x8000) ? -1 : 1));
      return true;
    case VK_RIGHT: case VK_DOWN: SetFocused(hwnd, s, s->focused + 1); return true;
    case VK_LEFT: case VK_UP: SetFocused(hwnd, s, s->focused - 1); return true;
    // Enter and Space answer with the focused button.
    case VK_RETURN: case VK_SPACE: Finish(hwnd, s, s->layout.buttonIds[s->focused]); return true;
    case VK_ESCAPE:
      if (const int answer = CancelAnswer(s->type)) Finish(hwnd, s, answer);
      return true;
    // Unhandled keys return false so BoxProc passes them to DefWindowProcW.
    default: return false;
  }
}

void OnChar(HWND hwnd, BoxState* s, char16_t ch) {
  // Both the typed character and the mnemonic are lowercased, so matching ignores case.
  const char16_t key = static_cast<char16_t>(std::towlower(ch));
  const auto buttons = ButtonsOf(s->type);
  for (const ButtonInfo& b : buttons)
    if (Mnemonic(b.label) == key) Finish(hwnd, s, b.id);
}

LRESULT BoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  BoxState* s = StateOf(hwnd);
  if (!s) return DefWindowProcW(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      // A held button is drawn pushed only while the mouse is still over it.
      if (dc) PaintMessageBox(dc, s->text, s->type, s->layout, s->focused, s->pressedInside ? s->pressed : -1);
      EndPaint(hwnd, &ps);
      return 0;
    }
    // WM_PAINT fills the whole client area, so erasing is skipped.
    case WM_ERASEBKGND: return 1;
    case WM_KEYDOWN: case WM_SYSKEYDOWN:
      if (OnKey(hwnd, s, wParam)) return 0;
      break;
    case WM_CHAR: case WM_SYSCHAR: OnChar(hwnd, s, static_cast<char16_t>(wParam)); return 0;
    case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK: {
      const int index = ButtonAt(s->layout, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      if (index >= 0) {
        s->pressed = index;
        s->pressedInside = true;
        s->focused = index;
        // With the mouse captured, the release is seen even if it happens outside the box.
        SetCapture(hwnd);
        InvalidateRect(hwnd, nullptr, FALSE);
      }
      return 0;
    }
    case WM_MOUSEMOVE:
      if (s->pressed >= 0) {
        const bool inside = ButtonAt(s->layout, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}) == s->pressed;
        if (inside != s->pressedInside) {
          s->pressedInside = inside;
          InvalidateRect(hwnd, nullptr, FALSE);
        }
      }
      return 0;
    case WM_LBUTTONUP:
      if (s->pressed >= 0) {
        const int index = s->pressed;
        const bool inside = ButtonAt(s->layout, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}) == index;
        s->pressed = -1;
        s->pressedInside = false;
        ReleaseCapture();
        InvalidateRect(hwnd, nullptr, FALSE);
        // A click answers only when the release lands on the same button that was pressed.
        if (inside) Finish(hwnd, s, s->layout.buttonIds[index]);
      }
      return 0;
    case WM_CAPTURECHANGED:
      // Losing capture abandons the press without answering.
      s->pressed = -1;
      s->pressedInside = false;
      return 0;
    case WM_COMMAND: {
      // A button's id (as a program may post it) answers with that button.
      const int id = LOWORD(wParam);
      if (std::find(s->layout.buttonIds.begin(), s->layout.buttonIds.end(), id) != s->layout.buttonIds.end())
        Finish(hwnd, s, id);
      else if (id == IDCANCEL && CancelAnswer(s->type))
        Finish(hwnd, s, CancelAnswer(s->type));
      return 0;
    }
    case WM_CLOSE:
      if (const int answer = CancelAnswer(s->type)) Finish(hwnd, s, answer);
      return 0;
    case WM_GETDLGCODE: return 0x0004 | 0x0080;  // all keys
    default: break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

bool RegisterBoxClass() {
  // Registration happens once per process; a failure is cached and not retried.
  static const bool registered = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = BoxProc;
    // Win32 takes a system colour index plus one in place of a brush.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_BTNFACE + 1));
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = u"#32770";
    // The dialog class may already be registered by the dialog code: then the box takes it
    // over with its own procedure after creation.
    return RegisterClassW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  }();
  return registered;
}

void CollectThreadWindows(std::vector<HWND>* out) {
  // Appends each window that EnumThreadWindows reports for the calling thread.
  EnumThreadWindows(GetCurrentThreadId(), [](HWND h, LPARAM list) {
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(h);
    return TRUE;
  }, reinterpret_cast<LPARAM>(out));
}

// The column the text of a box with `type` has within the work area, and how the text measures
// in it.
struct TextColumn {
  int maxWidth = 0, maxHeight = 0;
  explicit TextColumn(UINT type) {
    // The box fits the work area: a word wider than the column is broken across lines, and a
    // text taller than the screen shows the lines that fit and how many are left out.
    RECT work;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const int workWidth = work.right - work.left, workHeight = work.bottom - work.top;
    const int frameAllowance = 48;  // caption and borders
    const bool icon = IconOf(type) != nullptr;
    // For example, a 1920-wide work area with an icon gives 1920 - 48 - 24 - 44 = 1804, clamped to
    // 480. A 300-wide area without an icon gives 228.
    maxWidth = std::clamp(workWidth - frameAllowance - 2 * kMargin - (icon ? kIconSize + kIconGap : 0), 100,
                          kMaxTextWidth);
    // For example, a 1040-high work area gives 1040 - 48 - 24 - 16 - 23 = 929. The floor of 13
    // keeps at least one line.
    maxHeight = std::max(13, workHeight - frameAllowance - 2 * kMargin - kTextButtonGap - kButtonHeight);
  }
  RECT Measure(HDC dc, const std::u16string& text) const {
    // DT_CALCRECT keeps the column width fixed and grows the height as lines wrap. DT_EDITCONTROL
    // breaks words wider than the column.
    RECT r{0, 0, maxWidth, 0};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r,
              DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL | DT_EXPANDTABS | DT_NOPREFIX);
    return r;
  }
};

}  // namespace

std::u16string ShownMessageText(const std::u16string& text, unsigned int type) {
  const TextColumn column(type);
  // The text is measured on a memory DC with the box font, the same font used for painting.
  const OwnedDc dc(CreateCompatibleDC(nullptr));
  const SelectedObject font(dc.get(), BoxFont());
  return FitMessageText(
      text, [&](const std::u16string& piece) { return column.Measure(dc.get(), piece).bottom <= column.maxHeight; },
      [](size_t count) {
        return count == 1 ? std::u16string(u"... and 1 more line")
                          : u"... and " + ToWide(std::to_string(count).c_str()) + u" more lines";
      });
}

MessageBoxLayout LayoutMessageBox(const std::u16string& text, UINT type) {
  MessageBoxLayout layout;
  const bool icon = IconOf(type) != nullptr;
  const TextColumn column(type);
  const int maxTextWidth = column.maxWidth, maxTextHeight = column.maxHeight;
  RECT textRect{};
  {
    const OwnedDc dc(CreateCompatibleDC(nullptr));
    const SelectedObject font(dc.get(), BoxFont());
    textRect = column.Measure(dc.get(), text);
  }
  const int textWidth = std::min<int>(textRect.right - textRect.left, maxTextWidth);
  // The height is clamped between 13 and the column height, so an empty text still gets room for
  // one line.
  const int textHeight = std::clamp<int>(textRect.bottom - textRect.top, 13, maxTextHeight);
  const int contentHeight = std::max(textHeight, icon ? kIconSize : 0);
  const int textLeft = kMargin + (icon ? kIconSize + kIconGap : 0);
  // A text shorter than the icon is centred against it. For example, 26 pixels of text gives
  // textTop = 12 + 3 = 15.
  const int textTop = kMargin + (icon && textHeight < kIconSize ? (kIconSize - textHeight) / 2 : 0);
  if (icon) layout.icon = RECT{kMargin, kMargin, kMargin + kIconSize, kMargin + kIconSize};
  layout.text = RECT{textLeft, textTop, textLeft + textWidth, textTop + textHeight};

  const auto buttons = ButtonsOf(type);
  const int rowWidth = static_cast<int>(buttons.size()) * kButtonWidth + (static_cast<int>(buttons.size()) - 1) * kButtonGap;
  // For example, 200 pixels of text with an icon and two buttons: the row is 156 wide, the width
  // is max(268, 180, 160) = 268, and the row starts at x = 56.
  const int width = std::max({textLeft + textWidth + kMargin, rowWidth + 2 * kMargin, 160});
  const int buttonTop = kMargin + contentHeight + kTextButtonGap;
  int x = (width - rowWidth) / 2;
  for (const ButtonInfo& b : buttons) {
    layout.buttonIds.push_back(b.id);
    layout.buttons.push_back(RECT{x, buttonTop, x + kButtonWidth, buttonTop + kButtonHeight});
    x += kButtonWidth + kButtonGap;
  }
  // Continuing that example: buttonTop = 12 + 32 + 16 = 60, so the client area is 268 by 95.
  layout.client = SIZE{width, buttonTop + kButtonHeight + kMargin};
  return layout;
}

void PaintMessageBox(HDC dc, const std::u16string& text, UINT type, const MessageBoxLayout& layout, int focused,
                     int pressed) {
  RECT all{0, 0, layout.client.cx, layout.client.cy};
  // The whole client area is painted, which is why BoxProc skips WM_ERASEBKGND.
  FillRect(dc, &all, GetSysColorBrush(COLOR_BTNFACE));
  if (LPCWSTR icon = IconOf(type)) DrawIcon(dc, layout.icon.left, layout.icon.top, LoadIconW(nullptr, icon));
  const SelectedObject font(dc, BoxFont());
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  const COLORREF oldColor = SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  RECT textRect = layout.text;
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &textRect,
            DT_WORDBREAK | DT_EDITCONTROL | DT_EXPANDTABS | DT_NOPREFIX | DT_END_ELLIPSIS);
  const auto buttons = ButtonsOf(type);
  // Stops at the shorter of the layout and the button list, so a mismatched layout does not index
  // past either.
  for (size_t i = 0; i < layout.buttons.size() && i < buttons.size(); ++i) {
    RECT r = layout.buttons[i];
    const bool isFocused = static_cast<int>(i) == focused;
    if (isFocused) {
      // The default button has a dark outline around its face.
      HBRUSH frame = GetSysColorBrush(COLOR_WINDOWFRAME);
      FrameRect(dc, &r, frame);
      // The frame takes one pixel, and the button face is drawn inside it.
      InflateRect(&r, -1, -1);
    }
    RECT face = r;
    DrawFrameControl(dc, &face, DFC_BUTTON,
                     DFCS_BUTTONPUSH | DFCS_ADJUSTRECT | (static_cast<int>(i) == pressed ? DFCS_PUSHED : 0));
    RECT label = r;
    // A pushed label shifts one pixel down and right with its face.
    if (static_cast<int>(i) == pressed) OffsetRect(&label, 1, 1);
    DrawTextW(dc, buttons[i].label, -1, &label, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    if (isFocused) {
      RECT focus = r;
      InflateRect(&focus, -4, -4);
      DrawFocusRect(dc, &focus);
    }
  }
  SetTextColor(dc, oldColor);
  SetBkMode(dc, oldMode);
}

}  // namespace platform::detail

namespace platform {

HWND MessageBoxOwnerFor(HWND owner) {
  // A null or invalid owner is returned unchanged.
  if (!owner || !IsWindow(owner)) return owner;
  const HWND top = GetAncestor(owner, GA_ROOT);
  int depth = 0;
  // Starting from the root window, this walks at most 64 steps up the owner chain to the first
  // visible window. If none is visible, it falls back to the root.
  for (HWND up = top; up && depth < 64; up = GetWindow(up, GW_OWNER), ++depth)
    if (IsWindowVisible(up)) return up;
  return top;
}

}  // namespace platform

namespace platform::detail {

int RealMessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  if (owner && !IsWindow(owner)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  // Types with no buttons and icon values above MB_ICONASTERISK fail with ERROR_INVALID_PARAMETER.
  if (ButtonsOf(type).empty() || (type & MB_ICONMASK) > MB_ICONASTERISK) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (!RegisterBoxClass()) return 0;
  owner = MessageBoxOwnerFor(owner);

  BoxState state;
  // A text taller than the screen shows the lines that fit and how many are left out.
  state.text = ShownMessageText(text ? text : u"", type);
  state.type = type;
  state.layout = LayoutMessageBox(state.text, type);
  // For example, MB_DEFBUTTON2 gives index 1. An index past the last button falls back to the
  // first.
  const int defaultIndex = static_cast<int>((type & MB_DEFMASK) >> 8);
  state.focused = defaultIndex < static_cast<int>(state.layout.buttons.size()) ? defaultIndex : 0;

  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPSIBLINGS;
  const DWORD exStyle = WS_EX_DLGMODALFRAME | ((type & (MB_TOPMOST | MB_SYSTEMMODAL)) ? WS_EX_TOPMOST : 0);
  RECT frame{0, 0, state.layout.client.cx, state.layout.client.cy};
  AdjustWindowRectEx(&frame, style, FALSE, exStyle);
  const int width = frame.right - frame.left, height = frame.bottom - frame.top;
  // Centred on the owner when it is showing, else on the work area.
  RECT area;
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  if (owner && IsWindowVisible(owner) && !IsIconic(owner)) GetWindowRect(owner, &area);
  RECT work;
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  // The box is centred on the owner or on the work area, then clamped so its top-left corner stays
  // inside the work area.
  const int x = std::clamp<int>((area.left + area.right - width) / 2, work.left, std::max<int>(work.left, work.right - width));
  const int y = std::clamp<int>((area.top + area.bottom - height) / 2, work.top, std::max<int>(work.top, work.bottom - height));

  HWND box = CreateWindowExW(exStyle, u"#32770", caption ? caption : u"Error", style, x, y, width, height, owner,
                             nullptr, nullptr, nullptr);
  if (!box) return 0;
  // The property points at this function's local state. It is removed before this function
  // returns.
  SetPropW(box, u"MessageBoxState", &state);
  // When the dialog code already owns the class, the procedure is replaced so the box gets
  // BoxProc.
  if (reinterpret_cast<WNDPROC>(GetWindowLongPtrW(box, GWLP_WNDPROC)) != BoxProc)
    SetWindowLongPtrW(box, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(BoxProc));
  // The caption's close button answers as Escape does; boxes without such an answer have it
  // greyed in their system menu.
  if (!CancelAnswer(type)) EnableMenuItem(GetSystemMenu(box, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);

  // Modal: the owner, or every other window of the thread for a task-modal box, is disabled.
  std::vector<HWND> disabled;
  std::vector<HWND> candidates;
  if (owner) candidates.push_back(owner);
  else if (type & MB_TASKMODAL) CollectThreadWindows(&candidates);
  // Only windows enabled right now are disabled and recorded. Windows that were already disabled
  // stay disabled afterwards.
  for (HWND h : candidates)
    if (h != box && IsWindowEnabled(h)) {
      EnableWindow(h, FALSE);
      disabled.push_back(h);
    }

  ShowWindow(box, SW_SHOW);
  SetForegroundWindow(box);
  SetActiveWindow(box);
  SetFocus(box);
  UpdateWindow(box);

  // WM_ENTERIDLE goes to the owner once per idle stretch. The loop then peeks again, because the
  // owner may have queued something.
  bool idleSent = false, quit = false;
  int quitCode = 0;
  while (!state.done && IsWindow(box)) {
    MSG msg;
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (!idleSent && owner && IsWindow(owner)) {
        idleSent = true;
        SendMessageW(owner, WM_ENTERIDLE, MSGF_DIALOGBOX, reinterpret_cast<LPARAM>(box));
        continue;
      }
      idleSent = true;
      WaitMessage();
      continue;
    }
    idleSent = false;
    // WM_QUIT ends the modal loop. It is posted again after cleanup so the caller's own loop still
    // sees it.
    if (msg.message == WM_QUIT) {
      quit = true;
      quitCode = static_cast<int>(msg.wParam);
      break;
    }
    // Keys belong to the box whichever window of the thread they were aimed at.
    if (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST && msg.hwnd != box && !IsChild(box, msg.hwnd))
      msg.hwnd = box;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }

  for (HWND h : disabled)
    if (IsWindow(h)) EnableWindow(h, TRUE);
  // Activation goes back to the owner before the box is destroyed.
  if (owner && IsWindow(owner)) SetActiveWindow(owner);
  if (IsWindow(box)) {
    RemovePropW(box, u"MessageBoxState");
    DestroyWindow(box);
  }
  if (quit) {
    PostQuitMessage(quitCode);
    // Shutting down: the answer that does nothing.
    const int cancel = CancelAnswer(type);
    // With no cancel answer, the last button is used. For example, MB_YESNO gives IDNO.
    return cancel ? cancel : state.layout.buttonIds.back();
  }
  if (!state.done) {
    // The box was destroyed from outside: treat it as cancelled.
    const int cancel = CancelAnswer(type);
    return cancel ? cancel : state.layout.buttonIds.back();
  }
  return state.result;
}

}  // namespace platform::detail

using namespace platform::detail;

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  // Calls go through the function table, so a replaced MessageBoxW entry takes effect here too.
  return platform::UserFunctions().MessageBoxW(owner, text, caption, type);
}

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  const std::u16string wideText = text ? ToWide(text) : std::u16string();
  const std::u16string wideCaption = caption ? ToWide(caption) : std::u16string();
  // A null caption stays null, so the box still falls back to its default caption.
  return MessageBoxW(owner, text ? wideText.c_str() : nullptr, caption ? wideCaption.c_str() : nullptr, type);
}

int MessageBoxExW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type, WORD) {
  // The language argument is ignored.
  return MessageBoxW(owner, text, caption, type);
}

int MessageBoxExA(HWND owner, LPCSTR text, LPCSTR caption, UINT type, WORD) {
  return MessageBoxA(owner, text, caption, type);
}
