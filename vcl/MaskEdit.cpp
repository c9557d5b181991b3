/*
 * Implements the masked-edit behaviour. The edit window holds the whole masked text, one character
 * per mask position, and the behaviour keeps its caret as a one-character selection over the
 * position being typed. Each handler reads the selection with EM_GETSEL, rewrites characters by
 * position through the format, writes them back with EM_REPLACESEL or a full text set, then places
 * the caret with SetCursor. m_oldValue holds the text that Escape restores, and m_caretPos tracks
 * the moving end of a Shift selection. TCustomMaskEdit's ValidateError beeps and raises
 * EDBEditError.
 */
#include "vcl/MaskEdit.h"

#include <algorithm>

#include "platform/comctl/Edit.h"
#include "platform/user/Clipboard.h"
#include "rtl/Strings.h"
#include "vcl/Messages.h"

using namespace platform;

namespace {

// The characters KeyPress delivers for Escape and for Ctrl with A, C, V and X.
constexpr char16_t kEscape = 0x1B;
constexpr char16_t kCtrlA = 0x01;
constexpr char16_t kCtrlC = 0x03;
constexpr char16_t kCtrlV = 0x16;
constexpr char16_t kCtrlX = 0x18;

// The clipboard's Unicode text is returned. It is empty when the clipboard can't be opened or
// holds no CF_UNICODETEXT, and the lock is released before the clipboard closes.
WideString ClipboardText(HWND owner) {
  WideString text;
  if (!OpenClipboard(owner)) return text;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* chars = static_cast<const char16_t*>(GlobalLock(data))) {
      text = chars;
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return text;
}

}  // namespace

// ---- TMaskEditBehaviour -------------------------------------------------------------------------

TMaskEditBehaviour::TMaskEditBehaviour(TCustomEdit& edit, THost& host) : m_edit(edit), m_host(host) {}

bool TMaskEditBehaviour::Designing() const { return m_edit.ComponentState().Contains(csDesigning); }

WideString TMaskEditBehaviour::WideEditText() const { return UTF8ToWide(m_edit.GetText()); }

void TMaskEditBehaviour::SetWideEditText(const WideString& text) {
  if (WideEditText() == text) return;
  // TControl::SetText is called directly, not the masked SetText, so the text goes in as given,
  // with no formatting or validation.
  m_edit.TControl::SetText(WideToUTF8(text));
  CheckCursor();
}

AnsiString TMaskEditBehaviour::EditText() const { return m_edit.GetText(); }

void TMaskEditBehaviour::SetEditText(const AnsiString& value) { SetWideEditText(UTF8ToWide(value)); }

void TMaskEditBehaviour::GetSel(int& start, int& stop) const {
  DWORD from = 0, to = 0;
  // Without a window handle both ends report 0.
  if (m_edit.HandleAllocated())
    m_edit.Perform(EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
  start = static_cast<int>(from);
  stop = static_cast<int>(to);
}

void TMaskEditBehaviour::SetSel(int anchor, int caret) {
  m_edit.Perform(EM_SETSEL, static_cast<WPARAM>(anchor), static_cast<LPARAM>(caret));
}

void TMaskEditBehaviour::ReplaceSel(const WideString& text) {
  m_edit.Perform(EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(WideToUTF8(text).c_str()));
}

// Example: with a literal '-' at position 2 and '_' as the blank, "12-_5" gives "12 5". An
// unmasked format returns the text unchanged, and the loop stops at the shorter of mask and text.
WideString TMaskEditBehaviour::EditableCharacters(const TEditMaskFormat& format, const WideString& editText) {
  if (!format.IsMasked()) return editText;
  WideString characters;
  for (int i = 0; i < format.Length() && static_cast<size_t>(i) < editText.size(); ++i) {
    if (format.IsLiteral(i)) continue;
    const char16_t c = editText[static_cast<size_t>(i)];
    characters += c == format.Blank() ? u' ' : c;
  }
  return characters;
}

WideString TMaskEditBehaviour::LayEditable(const WideString& characters) const {
  // The characters carry no literals; a mask that saves them wants them in the value.
  if (!m_format.SaveLiterals()) return m_format.Format(characters);
  // The full layout is rebuilt with each literal in place and the characters filling editable
  // positions in order. Spaces follow once the characters run out: "12 5" in a five-position mask
  // with '-' at 2 becomes "12- 5".
  WideString value;
  size_t next = 0;
  for (int i = 0; i < m_format.Length(); ++i) {
    if (m_format.IsLiteral(i)) {
      value += m_format.At(i).literal;
    } else if (next < characters.size()) {
      value += characters[next++];
    } else {
      value += u' ';
    }
  }
  return m_format.Format(value);
}

void TMaskEditBehaviour::SetEditMask(const TEditMask& value) {
  if (value == m_editMask) return;
  const bool loading = m_edit.ComponentState().Contains(csLoading);
  // At design time a newly given mask (not while loading) empties the text first, so no characters
  // carry over.
  if (Designing() && !value.empty() && !loading) SetWideEditText(WideString());
  int start = 0, stop = 0;
  GetSel(start, stop);
  // This is read under the old format, before m_format changes, so the old mask's literals are
  // dropped and only typed characters move into the new one.
  const WideString characters = EditableCharacters(m_format, WideEditText());
  m_editMask = value;
  m_format = TEditMaskFormat(value);
  // The limit is cleared before the text is laid in and set to the new mask's length afterwards;
  // an unmasked edit keeps 0.
  m_edit.TCustomEdit::SetMaxLength(0);
  if (IsMasked()) {
    SetWideEditText(LayEditable(characters));
    m_edit.TCustomEdit::SetMaxLength(m_format.Length());
  }
  // The caret returns to the old selection start only when the edit has the focus at run time.
  if (m_edit.HandleAllocated() && GetFocus() == m_edit.Handle() && !Designing()) SetCursor(start);
}

AnsiString TMaskEditBehaviour::Text() const {
  if (!IsMasked()) return m_edit.GetText();
  return WideToUTF8(m_format.Value(WideEditText()));
}

void TMaskEditBehaviour::SetText(const AnsiString& value, bool dataDriven) {
  if (!IsMasked()) {
    m_edit.TControl::SetText(value);
    return;
  }
  const WideString text = m_format.Format(UTF8ToWide(value));
  int bad = 0;
  if (!dataDriven && Designing() && !m_edit.ComponentState().Contains(csLoading) && !Validate(WideToUTF8(text), bad))
    throw EDBEditError("Invalid input value");
  SetWideEditText(text);
}

int TMaskEditBehaviour::MaxLength() const { return m_edit.TCustomEdit::MaxLength(); }

void TMaskEditBehaviour::SetMaxLength(int value) {
  // A masked edit ignores the requested value.
  m_edit.TCustomEdit::SetMaxLength(IsMasked() ? m_format.Length() : value);
}

bool TMaskEditBehaviour::Validate(const AnsiString& editText, int& position) const {
  position = m_format.FirstInvalid(UTF8ToWide(editText));
  // FirstInvalid is negative when every position fits; position is then reported as 0.
  if (position < 0) {
    position = 0;
    return true;
  }
  return false;
}

void TMaskEditBehaviour::ValidateEdit() {
  if (!IsMasked() || !m_edit.Modified()) return;
  int bad = 0;
  if (Validate(EditText(), bad)) return;
  if (!Designing()) {
    // m_reEnter makes the CM_ENTER caused by SetFocus skip the inherited handling and keep
    // m_oldValue, so Escape still restores the text from before the first entry.
    m_reEnter = true;
    if (m_edit.CanFocus()) m_edit.SetFocus();
  }
  if (m_edit.HandleAllocated()) SetCursor(bad);
  m_host.ValidateError();
}

void TMaskEditBehaviour::Reset() {
  if (!m_edit.Modified()) return;
  SetWideEditText(m_oldValue);
  m_edit.SetModified(false);
}

// ---- caret --------------------------------------------------------------------------------------

// The caret stands left of one selected character (anchor right of it), so that what is
// typed replaces that character; past the last position it is a plain caret.
void TMaskEditBehaviour::SetCursor(int position) {
  if (!m_edit.HandleAllocated()) return;
  // Example: with a mask of length 5, position 2 selects 2..3 with the caret at 2, while position
  // 7 clamps to 5 with an empty selection.
  int start = std::max(0, position);
  if (IsMasked()) {
    int stop = start + 1;
    if (start >= m_format.Length()) {
      start = m_format.Length();
      stop = start;
    }
    // The flag is held around SetSel so that TMaskEditBase skips the inherited KeyDown and KeyUp
    // meanwhile.
    m_settingCursor = true;
    SetSel(stop, start);
    m_settingCursor = false;
    m_caretPos = start;
    return;
  }
  // An unmasked edit gets a plain caret, clamped to the text length.
  start = std::min<int>(start, static_cast<int>(WideEditText().size()));
  SetSel(start, start);
}

void TMaskEditBehaviour::CheckCursor() {
  if (!m_edit.HandleAllocated() || !IsMasked()) return;
  int start = 0, stop = 0;
  GetSel(start, stop);
  if (start == stop) SetCursor(start);
}

void TMaskEditBehaviour::CursorInc(int position, int step) {
  int next = m_format.NextEditable(position + step);
  // When the position found is a literal, none editable lies ahead, so the caret stays.
  if (m_format.IsLiteral(next)) next = position;
  SetCursor(next);
}

void TMaskEditBehaviour::CursorDec(int position) {
  int previous = m_format.PreviousEditable(position - 1);
  // With nothing editable before, the first editable position is used instead.
  if (previous < 0) previous = m_format.NextEditable(0);
  SetCursor(previous);
}

void TMaskEditBehaviour::ArrowKeys(WORD key, TShiftState shift) {
  // Ctrl+arrows are left to the window; KeyUp then restores the caret form.
  if (shift.Contains(ssCtrl)) return;
  int start = 0, stop = 0;
  GetSel(start, stop);
  if (shift.Contains(ssShift)) {
    // The window extends the selection; the caret position follows it.
    if (key == VK_RIGHT) {
      ++m_caretPos;
      // The caret form is re-anchored at start with the caret at stop. Counting that step and the
      // window's own Shift+Right, m_caretPos moves by two.
      if (stop == start + 1) {
        SetSel(start, stop);
        ++m_caretPos;
      }
      m_caretPos = std::min(m_caretPos, m_format.Length());
    } else {
      --m_caretPos;
      if (stop == start + 2 && m_caretPos > start) {
        SetSel(start + 1, start + 1);
        --m_caretPos;
      }
      m_caretPos = std::max(m_caretPos, 0);
    }
    return;
  }
  // Without Shift a wider selection collapses onto its moving end, one back when that is the right
  // edge, so the caret lands on the last selected character.
  if (stop - start > 1) {
    if (stop == m_caretPos) --m_caretPos;
    SetCursor(m_caretPos);
  } else if (key == VK_LEFT) {
    CursorDec(start);
  } else if (stop == start) {
    SetCursor(start);
  } else {
    CursorInc(start, 1);
  }
}

void TMaskEditBehaviour::HomeEndKeys(WORD key, TShiftState shift) {
  int start = 0, stop = 0;
  GetSel(start, stop);
  if (key == VK_HOME) {
    if (shift.Contains(ssShift)) {
      if (start != m_caretPos && stop != start + 1) stop = start + 1;
      SetSel(stop, 0);
      CheckCursor();
    } else {
      SetCursor(0);
    }
    // m_caretPos records the moving end for later Shift+arrows.
    m_caretPos = 0;
    return;
  }
  if (shift.Contains(ssShift)) {
    if (stop != m_caretPos && stop != start + 1) start = stop - 1;
    SetSel(start, m_format.Length());
    CheckCursor();
  } else {
    SetCursor(m_format.Length());
  }
  m_caretPos = m_format.Length();
}

// Example: blanking positions 1..2 of "12-45" with '-' a literal at 2 and '_' the blank gives
// "1_-45".
void TMaskEditBehaviour::DeleteSelection(WideString& text, int offset, int length) const {
  for (int i = offset; i < offset + length && i < static_cast<int>(text.size()); ++i)
    text[static_cast<size_t>(i)] = m_format.IsLiteral(i) ? m_format.At(i).literal : m_format.Blank();
}

void TMaskEditBehaviour::DeleteKeys(WORD key) {
  if (m_edit.ReadOnly()) return;
  int start = 0, stop = 0;
  GetSel(start, stop);
  // Backspace on the caret form or an empty selection first steps back to the previous editable
  // position, then deletes that one character.
  if (stop - start <= 1 && key == VK_BACK) {
    const int before = start;
    CursorDec(start);
    GetSel(start, stop);
    if (start == before) return;  // nothing editable before the caret
  }
  if (stop - start < 1) return;
  WideString text = WideEditText();
  DeleteSelection(text, start, stop - start);
  // Only the selected stretch is written back, taken from a blanked copy of the whole text so its
  // positions match the mask.
  ReplaceSel(text.substr(static_cast<size_t>(start), static_cast<size_t>(stop - start)));
  // After one character the replace left the caret just past it, and start-1 puts it back on that
  // position. After a wider delete the caret goes to the first editable position from start.
  if (stop - start != 1) {
    SetCursor(m_format.NextEditable(start));
  } else {
    GetSel(start, stop);
    SetCursor(start - 1);
  }
}

void TMaskEditBehaviour::CharKeys(char16_t c) {
  if (c == kEscape) {
    Reset();
    return;
  }
  // Escape works even on a read-only edit, and Backspace is left to DeleteKeys from KeyDown.
  if (!m_host.EditCanModify() || m_edit.ReadOnly()) return;
  if (c == u'\b') return;
  int start = 0, stop = 0;
  GetSel(start, stop);
  // A wider selection is blanked first, and typing starts at its first editable position.
  if (stop - start > 1) {
    DeleteKeys(VK_DELETE);
    start = m_format.NextEditable(start);
    SetCursor(start);
  }
  if (start >= m_format.Length()) {
    MessageBeep(0);
    return;
  }
  if (m_format.IsLiteral(start)) {
    // Typing the literal itself steps over it; anything else goes to the next position that
    // takes it, the separators skipped.
    if (c == m_format.At(start).literal) {
      CursorInc(start, 1);
      return;
    }
    const int next = m_format.NextEditable(start);
    if (next >= m_format.Length()) {
      MessageBeep(0);
      return;
    }
    SetCursor(next);
    start = next;
  } else if (start > 0 && m_format.IsLiteral(start - 1) && c == m_format.At(start - 1).literal) {
    // The separator typed after the digits before it: the caret stepped over it already.
    return;
  }
  // Accept gives the character as it goes into that position, or 0 when the position refuses it.
  const char16_t accepted = m_format.Accept(start, c);
  if (!accepted) {
    MessageBeep(0);
    return;
  }
  // The typed character replaces the one-character selection, leaving the caret after it, and
  // CursorInc with step 0 moves it onto the next editable position.
  ReplaceSel(WideString(1, accepted));
  GetSel(start, stop);
  CursorInc(start, 0);
}

// Example: "1245" at 0 in a five-position mask with '-' at 2 writes 1 and 2, keeps '-', writes 4
// and 5, and returns 5. Refused characters and spaces become blanks.
int TMaskEditBehaviour::InputString(WideString& text, const WideString& value, int offset) const {
  int position = offset;
  for (size_t next = 0; next < value.size() && position < m_format.Length(); ++position) {
    const char16_t c = value[next];
    if (m_format.IsLiteral(position)) {
      // A pasted literal in its place is taken; otherwise the mask supplies it.
      if (c == m_format.At(position).literal) ++next;
      continue;
    }
    const char16_t accepted = m_format.Accept(position, c);
    text[static_cast<size_t>(position)] = accepted && accepted != u' ' ? accepted : m_format.Blank();
    ++next;
  }
  return position;
}

// ---- handlers -----------------------------------------------------------------------------------

void TMaskEditBehaviour::KeyDown(WORD& key, TShiftState shift) {
  if (!IsMasked() || key == 0 || shift.Contains(ssAlt)) return;
  switch (key) {
    case VK_LEFT:
    case VK_RIGHT:
      ArrowKeys(key, shift);
      // Shift or Ctrl arrows go on to the window, while plain arrows are consumed once the caret
      // is placed.
      if (!shift.Contains(ssShift) && !shift.Contains(ssCtrl)) key = 0;
      return;
    case VK_UP:
    case VK_DOWN: key = 0; return;
    case VK_HOME:
    case VK_END:
      HomeEndKeys(key, shift);
      key = 0;
      return;
    case VK_DELETE:
      if (shift.Contains(ssShift)) {
        Cut();
      } else if (m_host.EditCanModify()) {
        DeleteKeys(key);
      }
      key = 0;
      return;
    case VK_BACK:
      if (m_host.EditCanModify()) DeleteKeys(key);
      key = 0;
      return;
    case VK_INSERT:
      if (shift.Contains(ssShift)) {
        Paste();
        key = 0;
      }
      return;
    default: CheckCursor(); return;
  }
}

void TMaskEditBehaviour::KeyUp(WORD& key, TShiftState shift) {
  if (IsMasked() && key != 0 && (key == VK_LEFT || key == VK_RIGHT) && shift.Contains(ssCtrl)) CheckCursor();
}

void TMaskEditBehaviour::KeyPress(char16_t& key) {
  if (!IsMasked() || key == 0) return;
  switch (key) {
    case kCtrlA:  // the window selects the whole text; what is typed next fills it from the start
    case kCtrlC: return;  // the window copies
    case kCtrlV: Paste(); break;
    case kCtrlX: Cut(); break;
    default: CharKeys(key); break;
  }
  // A handled character is zeroed so the window does not insert it as well; Ctrl+A and Ctrl+C
  // return before this.
  key = 0;
}

void TMaskEditBehaviour::DoubleClick() {
  m_enteringClick = false;
  if (!IsMasked() || !m_selectWholeValue || !m_edit.HandleAllocated()) return;
  m_edit.SelectAll();
  m_doubleClickSelectedAll = true;
}

void TMaskEditBehaviour::MouseUp(int x) {
  const bool entering = m_enteringClick;
  m_enteringClick = false;
  if (m_doubleClickSelectedAll) {
    // The pointer may have moved while the button was down; the double click stands.
    m_doubleClickSelectedAll = false;
    if (IsMasked() && m_edit.HandleAllocated()) {
      m_edit.SelectAll();
      m_caretPos = 0;
      return;
    }
  }
  if (!IsMasked()) return;
  int start = 0, stop = 0;
  GetSel(start, stop);
  if (start == stop) {
    // A click: the window put its caret on the boundary nearest the pointer, but the caret of
    // a masked edit stands on a character, the one the pointer is on.
    if (start > 0 && m_edit.HandleAllocated()) {
      const LRESULT left = m_edit.Perform(EM_POSFROMCHAR, static_cast<WPARAM>(start), 0);
      // EM_POSFROMCHAR gives the left edge of character start in its low word. Example: caret at
      // 3, click at x=40, character 3 beginning at x=44, so the pointer was on character 2.
      if (left != -1 && x < static_cast<short>(LOWORD(left))) --start;
    }
    m_caretPos = start;
    if (entering && m_selectWholeValue && m_edit.AutoSelect() && m_edit.HandleAllocated() &&
        GetFocus() == m_edit.Handle()) {
      // The arrow keys still start from the character clicked.
      m_edit.SelectAll();
      return;
    }
    SetCursor(start);
    return;
  }
  // After a drag, the moving end is the one in the direction the pointer travelled.
  m_caretPos = x > m_buttonDownX ? stop : start;
}

bool TMaskEditBehaviour::BeginEnter() {
  if (!IsMasked() || Designing()) return true;
  // A re-entry after a failed validation skips the inherited handling and keeps m_oldValue.
  const bool callInherited = !m_reEnter;
  if (callInherited) m_oldValue = WideEditText();
  return callInherited;
}

void TMaskEditBehaviour::EndEnter() {
  if (!IsMasked() || Designing()) return;
  m_reEnter = false;
  CheckCursor();
}

void TMaskEditBehaviour::Exit() {
  if (!IsMasked() || Designing()) return;
  ValidateEdit();
  CheckCursor();
}

bool TMaskEditBehaviour::Cut() {
  if (!IsMasked()) return false;
  m_edit.CopyToClipboard();
  // The selection is copied as shown, literals and blanks included, then blanked. The true result
  // keeps the window's own cut from running.
  if (m_host.EditCanModify()) DeleteKeys(VK_DELETE);
  return true;
}

bool TMaskEditBehaviour::Paste() {
  if (!IsMasked() || m_edit.ReadOnly()) return false;
  // A refused edit still returns true, so the window's own paste does not run either.
  if (!m_host.EditCanModify()) return true;
  const WideString value = ClipboardText(m_edit.HandleAllocated() ? m_edit.Handle() : nullptr);
  int start = 0, stop = 0;
  GetSel(start, stop);
  WideString text = WideEditText();
  DeleteSelection(text, start, stop - start);
  const int caret = InputString(text, value, start);
  // A paste is the user's edit: Escape still gives back the text from before it.
  m_pasting = true;
  SetWideEditText(text);
  m_pasting = false;
  m_edit.SetModified(true);
  SetCursor(m_format.NextEditable(caret));
  return true;
}

void TMaskEditBehaviour::TextChanged() {
  // Any text change other than a paste becomes the value Escape returns to.
  if (!m_pasting) m_oldValue = WideEditText();
  if (!m_edit.HandleAllocated() || !IsMasked()) return;
  int start = 0, stop = 0;
  GetSel(start, stop);
  const int next = m_format.NextEditable(start);
  // A caret left on a literal moves to the next editable position.
  if (next != start) SetCursor(next);
}

bool TMaskEditBehaviour::WantsKey(WORD key) { return key == VK_ESCAPE && IsMasked() && m_edit.Modified(); }

// ---- TCustomMaskEdit ----------------------------------------------------------------------------

void TCustomMaskEdit::DescribeClass(TClassBuilder<TCustomMaskEdit>& c) {
  c.Property("EditMask", &TCustomMaskEdit::EditMask, &TCustomMaskEdit::SetEditMask);
  c.Property("MaxLength", &TCustomMaskEdit::MaxLength, &TCustomMaskEdit::SetMaxLength).Default(0);
  c.Property("Text", &TCustomMaskEdit::Text, &TCustomMaskEdit::SetText);
}

void TCustomMaskEdit::ValidateError() {
  // ValidateEdit reaches this last, with the caret already on the bad position. Raised from
  // CM_EXIT, it leaves before the inherited exit handling.
  MessageBeep(0);
  throw EDBEditError("Invalid input value.  Use escape key to abandon changes");
}
