#include "program/controls/FSMaskEdit.h"

#include <algorithm>
#include <cstdlib>

#include "platform/comctl/Edit.h"
#include "platform/user/WinUser.h"
#include "rtl/Strings.h"

using namespace platform;

void TFSMaskEdit::DescribeClass(TClassBuilder<TFSMaskEdit>& c) {
  DescribeSkinnedEdit(c);
  c.Property("EditMask", &TFSMaskEdit::EditMask, &TFSMaskEdit::SetEditMask);
  c.Property("MaxLength", &TFSMaskEdit::MaxLength, &TFSMaskEdit::SetMaxLength).Default(0);
  c.Property("Text", &TFSMaskEdit::Text, &TFSMaskEdit::SetText);
}

void TFSCustomMaskEdit::SetText(const TMaskedText& value) {
  try {
    m_mask.SetText(value);
  } catch (const ::EDBEditError& e) {
    throw EDBEditError(e.Message());
  }
}

void TFSCustomMaskEdit::Clear() { SetText(AnsiString()); }

void TFSCustomMaskEdit::ValidateError() {
  MessageBeep(0);
  throw EDBEditError("Invalid input value.  Use escape key to abandon changes");
}

// ---- times typed whole --------------------------------------------------------------------------

int TFSCustomMaskEdit::MaskPrefixAtEnd(const WideString& typed) const {
  const TEditMaskFormat& format = m_mask.Format();
  const int longest = std::min<int>(format.Length(), static_cast<int>(typed.size()));
  for (int length = longest; length > 0; --length) {
    const size_t from = typed.size() - static_cast<size_t>(length);
    bool laid = true;
    for (int i = 0; i < length && laid; ++i) {
      const char16_t c = typed[from + static_cast<size_t>(i)];
      laid = format.IsLiteral(i) ? c == format.At(i).literal : c != u' ' && format.Accept(i, c) != 0;
    }
    if (laid) return length;
  }
  return 0;
}

void TFSCustomMaskEdit::TypeWholeText(const WideString& text) {
  const TEditMaskFormat& format = m_mask.Format();
  WideString laid;
  for (int i = 0; i < format.Length(); ++i)
    laid += format.IsLiteral(i) ? format.At(i).literal : format.Accept(i, text[static_cast<size_t>(i)]);
  // Replaced as typing replaces a selection, so that the edit counts as modified and Escape
  // still gives back the text it had on entering.
  Perform(EM_SETSEL, 0, static_cast<LPARAM>(format.Length()));
  Perform(EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(WideToUTF8(laid).c_str()));
  Perform(EM_SETSEL, static_cast<WPARAM>(format.Length()), static_cast<LPARAM>(format.Length()));
}

void TFSCustomMaskEdit::KeyPress(char16_t& key) {
  const char16_t typed = key;
  if (!IsMasked() || !HandleAllocated() || ReadOnly() || typed < u' ') {
    // Ctrl+A, Backspace, Escape and the like: what comes next is typed anew.
    m_caretAfterTyping = -1;
    m_typed.clear();
    TMaskEditBase::KeyPress(key);
    return;
  }
  const TEditMaskFormat& format = m_mask.Format();
  DWORD start = 0, stop = 0;
  Perform(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&stop));
  if (m_caretAfterTyping < 0 || static_cast<int>(start) != m_caretAfterTyping) m_typed.clear();
  m_typed += typed;
  if (m_typed.size() > static_cast<size_t>(format.Length())) m_typed.erase(0, m_typed.size() - format.Length());
  const int laid = MaskPrefixAtEnd(m_typed);
  int firstLiteral = 0;
  while (firstLiteral < format.Length() && !format.IsLiteral(firstLiteral)) ++firstLiteral;
  const bool separated = firstLiteral < format.Length() && laid > firstLiteral;
  if (separated && laid == format.Length()) {
    // A whole time with its separators: the time, wherever the caret stood when it began.
    TypeWholeText(m_typed.substr(m_typed.size() - static_cast<size_t>(laid)));
    key = 0;
  } else if (separated && static_cast<int>(start) >= format.Length()) {
    // The keys of a whole time begun where its first digits ran the caret to the end: they
    // wait for the rest without a beep each.
    key = 0;
  } else {
    TMaskEditBase::KeyPress(key);
  }
  Perform(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&stop));
  m_caretAfterTyping = static_cast<int>(start);
}

// ---- clicks -------------------------------------------------------------------------------------

void TFSCustomMaskEdit::WMLButtonDown(TWMMouse& m) {
  // A press soon after a double click, where it was, is a triple click.
  const LONG now = GetMessageTime();
  m_tripleClick = m_doubleClicked && static_cast<DWORD>(now - m_doubleClickTime) <= GetDoubleClickTime() &&
                  std::abs(m.XPos - m_doubleClickPoint.X) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
                  std::abs(m.YPos - m_doubleClickPoint.Y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
  m_doubleClicked = false;
  m_caretAfterTyping = -1;
  TMaskEditBase::WMLButtonDown(m);
}

void TFSCustomMaskEdit::WMLButtonDblClk(TWMMouse& m) {
  TMaskEditBase::WMLButtonDblClk(m);
  m_doubleClicked = true;
  m_doubleClickTime = GetMessageTime();
  m_doubleClickPoint = m.Pos();
  m_caretAfterTyping = -1;
}

void TFSCustomMaskEdit::WMLButtonUp(TWMMouse& m) {
  TMaskEditBase::WMLButtonUp(m);
  if (!m_tripleClick) return;
  m_tripleClick = false;
  if (IsMasked() && HandleAllocated()) SelectAll();
}

void TFSCustomMaskEdit::CMEnter(TMessage& m) {
  m_caretAfterTyping = -1;
  m_doubleClicked = false;
  TMaskEditBase::CMEnter(m);
}
