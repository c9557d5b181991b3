/*
 * Shared helpers for the control classes. They register a class with one pointer of extra bytes
 * for the control object and send WM_NOTIFY. They copy text into callers' fixed buffers without
 * splitting a character, read a window's whole text, build the hidden label editor and track
 * whether the parent takes UTF-16 or ANSI notifications. ParentTakesUnicode gives a control its
 * first format, and AnswerNotifyFormat keeps the caller's flag current through
 * CCM_SETUNICODEFORMAT and NF_REQUERY. No function keeps state of its own; every flag and buffer
 * belongs to the caller.
 */
#include "platform/comctl/ControlSupport.h"

#include <algorithm>

#include "platform/comctl/CommonMessages.h"
#include "platform/comctl/Edit.h"
#include "platform/gdi/Text.h"
#include "platform/gdi/WinGdi.h"
#include "platform/kernel/Unicode.h"

namespace platform::comctl_detail {

void RegisterControlClass(const ClassShape& shape) {
  WNDCLASSW wc{};
  wc.style = shape.style;
  wc.lpfnWndProc = shape.procedure;
  // One pointer of extra bytes, at offset 0, is where ControlWindowProc keeps the control object.
  wc.cbWndExtra = sizeof(void*);
  wc.hCursor = LoadCursorW(nullptr, shape.cursor);
  wc.hbrBackground = shape.background;
  wc.lpszClassName = shape.name;
  RegisterClassW(&wc);
}

LRESULT SendNotify(HWND from, HWND to, UINT code, NMHDR* header) {
  if (!to) return 0;
  header->hwndFrom = from;
  // The sender's child id goes into the header and also into wParam of the WM_NOTIFY below.
  header->idFrom = static_cast<UINT_PTR>(GetWindowLongPtrW(from, GWLP_ID));
  header->code = code;
  return SendMessageW(to, WM_NOTIFY, header->idFrom, reinterpret_cast<LPARAM>(header));
}

void CopyOut(const std::u16string& text, LPWSTR buffer, int capacity) {
  if (!buffer || capacity <= 0) return;
  size_t n = std::min(text.size(), static_cast<size_t>(capacity - 1));
  // Drops a high surrogate left last by the cut. Take capacity 4 on a 5-unit text whose units 2
  // and 3 form a pair: n starts at 3, text[2] is a high surrogate, so only 2 units are copied.
  if (n > 0 && n < text.size() && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
  std::copy_n(text.data(), n, buffer);
  buffer[n] = 0;
}

void CopyOut(const std::string& text, LPSTR buffer, int capacity) {
  if (!buffer || capacity <= 0) return;
  // Then steps back while the first byte left out is a UTF-8 continuation byte (10xxxxxx). A
  // 3-byte character at index 2 with capacity 4 gives n 3; text[3] continues it, so n becomes 2
  // and the copy ends before the character.
  size_t n = std::min(text.size(), static_cast<size_t>(capacity - 1));
  while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  std::copy_n(text.data(), n, buffer);
  buffer[n] = 0;
}

// The UTF-8 copy is made only for a non-Unicode parent; the UTF-16 text is kept either way.
NotifyText::NotifyText(const std::u16string& text, bool unicode)
    : m_unicode(unicode), m_wide(text), m_ansi(unicode ? std::string() : Utf16ToUtf8(text)) {}

// The record's text field is wide, so for an ANSI parent the narrow buffer is cast to that type.
LPWSTR NotifyText::Text() { return m_unicode ? m_wide.data() : reinterpret_cast<LPWSTR>(m_ansi.data()); }

// Length plus one counts the terminator both string types keep after their data.
int NotifyText::Capacity() const { return static_cast<int>(m_unicode ? m_wide.size() : m_ansi.size()) + 1; }

std::u16string WindowTextOf(HWND hwnd) {
  const int length = GetWindowTextLengthW(hwnd);
  // One extra unit for the terminator GetWindowTextW writes; a negative length counts as 0.
  std::u16string text(static_cast<size_t>(std::max(length, 0)) + 1, u'\0');
  const int got = GetWindowTextW(hwnd, text.data(), length + 1);
  // Trimmed to what was copied and never beyond the length asked first, so text that grew between
  // the two calls comes back cut.
  text.resize(static_cast<size_t>(std::clamp(got, 0, std::max(length, 0))));
  return text;
}

HWND CreateLabelEdit(const LabelEditShape& shape, SUBCLASSPROC subclass, UINT_PTR subclassId, DWORD_PTR data) {
  const RECT& r = shape.bounds;
  HWND edit = CreateWindowExW(0, WC_EDITW, shape.text, shape.style, r.left, r.top, r.right - r.left,
                              r.bottom - r.top, shape.parent, reinterpret_cast<HMENU>(shape.childId), nullptr, nullptr);
  if (!edit) return nullptr;
  SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(shape.font), FALSE);
  SendMessageW(edit, EM_SETSEL, 0, -1);
  // The subclass is attached last, so the font and selection messages above reach the plain edit.
  SetWindowSubclass(edit, subclass, subclassId, data);
  return edit;
}

bool ParentTakesUnicode(HWND hwnd) {
  HWND parent = GetParent(hwnd);
  if (!parent) return false;
  const LRESULT format = SendMessageW(parent, WM_NOTIFYFORMAT, reinterpret_cast<WPARAM>(hwnd), NF_QUERY);
  // An explicit NFR_UNICODE or NFR_ANSI answer wins; any other answer falls back to whether the
  // parent is a Unicode window.
  return format == NFR_UNICODE || (format != NFR_ANSI && IsWindowUnicode(parent));
}

void RequeryNotifyFormat(HWND hwnd, bool& unicode) {
  HWND parent = GetParent(hwnd);
  // Without a parent the answer counts as 0, which matches neither format, so the flag stays.
  const LRESULT format = parent ? SendMessageW(parent, WM_NOTIFYFORMAT, reinterpret_cast<WPARAM>(hwnd), NF_QUERY) : 0;
  if (format == NFR_UNICODE || format == NFR_ANSI) unicode = format == NFR_UNICODE;
}

LRESULT AnswerNotifyFormat(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool& unicode) {
  if (msg == CCM_SETUNICODEFORMAT) {
    const bool old = unicode;
    unicode = wParam != 0;
    // The old flag is the answer, as the format in force before the change.
    return old;
  }
  if (msg == WM_NOTIFYFORMAT && lParam == NF_REQUERY) RequeryNotifyFormat(hwnd, unicode);
  if (msg == WM_NOTIFYFORMAT) return unicode ? NFR_UNICODE : NFR_ANSI;
  // Any other message, CCM_GETUNICODEFORMAT among them, gets the current flag.
  return unicode;
}

int FontCellHeight(HWND hwnd, HFONT font) {
  HDC dc = GetDC(hwnd);
  // The font is selected only for the measurement; the DC's old object goes back before ReleaseDC.
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  return tm.tmHeight;
}

}  // namespace platform::comctl_detail
