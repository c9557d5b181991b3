/*
 * Implements the single-line edit and the multi-line memo on the platform's edit window class.
 * TCustomEdit keeps its settings in fields while it has no window. It applies them as window
 * styles in CreateParams, or as edit messages once the window exists. Every reported change bumps
 * FChangeStamp before OnChange is raised. TMemoStrings presents the memo's text as a list of
 * lines: it splits the text lazily, reuses the split while the stamp is unchanged, and writes the
 * joined lines back after each edit or once at the end of an update. TCustomMemo makes the edit
 * multi-line and adds scroll bars, word wrap and control over Tab and Enter.
 */
#include "vcl/StdCtrls.h"

#include <algorithm>

#include "platform/comctl/Edit.h"
#include "rtl/Format.h"
#include "rtl/Strings.h"
#include "vcl/Messages.h"

using namespace platform;

namespace {

// The window's text joined from lines, with the edit's line breaks.
AnsiString JoinLines(const std::vector<AnsiString>& lines) {
  AnsiString text;
  size_t size = 0;
  // Two bytes are reserved for each CR LF, which is two more than needed because the last line has
  // no break. For example, {"ab","c"} joins to "ab\r\nc".
  for (const AnsiString& line : lines) size += line.size() + 2;
  text.reserve(size);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += "\r\n";
    text += lines[i];
  }
  return text;
}

// Splits at CR LF, CR or LF; a break at the very end starts no further line.
std::vector<AnsiString> SplitLines(const AnsiString& text) {
  std::vector<AnsiString> lines;
  size_t start = 0;
  // An empty text gives no lines. For example, "a\r\nb\n" gives {"a","b"}, and "a\n\nb" gives
  // {"a","","b"}.
  while (start < text.size()) {
    size_t end = start;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
    lines.push_back(text.substr(start, end - start));
    // CR followed by LF is skipped as one break, and a lone CR or LF also ends a line. "\n\r" is
    // two breaks, giving {"",""}.
    if (end < text.size() && text[end] == '\r') ++end;
    if (end < text.size() && text[end] == '\n') ++end;
    start = end;
  }
  return lines;
}

}  // namespace

// ---- TCustomEdit ---------------------------------------------------------------------------

void TCustomEdit::DescribeClass(TClassBuilder<TCustomEdit>& c) {
  c.Property("AutoSelect", &TCustomEdit::AutoSelect, &TCustomEdit::SetAutoSelect).Default(1);
  c.Property("BorderStyle", &TCustomEdit::BorderStyle, &TCustomEdit::SetBorderStyle).Default(bsSingle);
  c.Property("CharCase", &TCustomEdit::CharCase, &TCustomEdit::SetCharCase).Default(ecNormal);
  c.Property("HideSelection", &TCustomEdit::HideSelection, &TCustomEdit::SetHideSelection).Default(1);
  c.Property("MaxLength", &TCustomEdit::MaxLength, &TCustomEdit::SetMaxLength).Default(0);
  c.Property("OEMConvert", &TCustomEdit::OEMConvert, &TCustomEdit::SetOEMConvert).Default(0);
  c.Property("PasswordChar", &TCustomEdit::PasswordChar, &TCustomEdit::SetPasswordChar).Default(0);
  c.Property("ReadOnly", &TCustomEdit::ReadOnly, &TCustomEdit::SetReadOnly).Default(0);
  c.Property("OnChange", &TCustomEdit::OnChange);
}

TCustomEdit::TCustomEdit(TComponent* owner) : TWinControl(owner) {
  // The colour is copied to the brush as well, so CNCtlColor paints the right background from the
  // start.
  FControlStyle = TControlStyle{csClickEvents, csSetCaption, csDoubleClicks, csFixedHeight};
  FParentColor = false;
  FColor = clWindow;
  FBrush->SetColor(FColor);
  FTabStop = true;
  // Starts at 121 × 21 pixels at its current position.
  SetBounds(Left(), Top(), 121, 21);
}

void TCustomEdit::CreateParams(TCreateParams& params) {
  InitCommonControls();
  inherited::CreateParams(params);
  // The window is a subclass of the stock edit class, and the common controls are initialised
  // before it is made.
  CreateSubClass(params, WC_EDITA);
  // Auto-scrolling in both directions lets typing go past the visible area. The memo removes
  // horizontal auto-scroll when it wraps.
  params.Style |= ES_AUTOHSCROLL | ES_AUTOVSCROLL;
  if (FBorderStyle == bsSingle) {
    // A 3D edit gets a sunken client edge and a flat one gets a plain border; bsNone gets neither.
    if (Ctl3D()) params.ExStyle |= WS_EX_CLIENTEDGE;
    else params.Style |= WS_BORDER;
  }
  if (!FHideSelection) params.Style |= ES_NOHIDESEL;
  if (FOEMConvert) params.Style |= ES_OEMCONVERT;
  if (FReadOnly) params.Style |= ES_READONLY;
  if (FCharCase == ecUpperCase) params.Style |= ES_UPPERCASE;
  else if (FCharCase == ecLowerCase) params.Style |= ES_LOWERCASE;
}

void TCustomEdit::CreateWnd() {
  // FCreating stops EN_CHANGE from raising Change while the window is being built. The catch
  // resets the flag, so a failed create does not silence later changes.
  FCreating = true;
  try {
    inherited::CreateWnd();
  } catch (...) {
    FCreating = false;
    throw;
  }
  FCreating = false;
  // These settings are messages rather than styles, so they are pushed to each new window once it
  // exists. A MaxLength of 0 lets the edit use its largest limit.
  Perform(EM_LIMITTEXT, static_cast<WPARAM>(FMaxLength), 0);
  Perform(EM_SETMODIFY, FModified ? TRUE : FALSE, 0);
  if (FPasswordChar != 0) Perform(EM_SETPASSWORDCHAR, FPasswordChar, 0);
}

void TCustomEdit::DestroyWnd() {
  // The modified flag lives in the window, so it is read before the window goes. A recreate, for
  // example after SetCharCase, then keeps it.
  FModified = Modified();
  inherited::DestroyWnd();
}

void TCustomEdit::SetBorderStyle(TBorderStyle value) {
  // Any value other than bsNone is treated as bsSingle.
  if (value != bsNone) value = bsSingle;
  if (FBorderStyle == value) return;
  FBorderStyle = value;
  // The border is a creation style, so the window is made again.
  RecreateWnd();
}

void TCustomEdit::SetCharCase(TEditCharCase value) {
  if (FCharCase == value) return;
  FCharCase = value;
  RecreateWnd();
}

void TCustomEdit::SetHideSelection(bool value) {
  if (FHideSelection == value) return;
  FHideSelection = value;
  RecreateWnd();
}

void TCustomEdit::SetMaxLength(int value) {
  // A negative length becomes 0.
  value = std::max(0, value);
  if (FMaxLength == value) return;
  FMaxLength = value;
  if (HandleAllocated()) Perform(EM_LIMITTEXT, static_cast<WPARAM>(value), 0);
}

bool TCustomEdit::Modified() {
  // With a window, the window's flag is read and refreshes the field; without one, the stored
  // field is returned.
  if (HandleAllocated()) FModified = Perform(EM_GETMODIFY) != 0;
  return FModified;
}

void TCustomEdit::SetModified(bool value) {
  FModified = value;
  if (HandleAllocated()) Perform(EM_SETMODIFY, value ? TRUE : FALSE, 0);
}

void TCustomEdit::SetOEMConvert(bool value) {
  if (FOEMConvert == value) return;
  FOEMConvert = value;
  RecreateWnd();
}

void TCustomEdit::SetPasswordChar(char16_t value) {
  if (FPasswordChar == value) return;
  FPasswordChar = value;
  if (HandleAllocated()) {
    Perform(EM_SETPASSWORDCHAR, value, 0);
    // The repaint shows the existing text with the new mask at once.
    Invalidate();
  }
}

void TCustomEdit::SetReadOnly(bool value) {
  if (FReadOnly == value) return;
  FReadOnly = value;
  // Read-only is changed on the live window by a message, with no recreate.
  if (HandleAllocated()) Perform(EM_SETREADONLY, value ? TRUE : FALSE, 0);
}

int TCustomEdit::SelStart() {
  if (!HandleAllocated()) return 0;
  DWORD from = 0;
  Perform(EM_GETSEL, reinterpret_cast<WPARAM>(&from), 0);
  return static_cast<int>(from);
}

void TCustomEdit::SetSelStart(int value) {
  // A negative start becomes 0. Start and end are equal, so the selection collapses to a caret,
  // which is then scrolled into view.
  Perform(EM_SETSEL, static_cast<WPARAM>(std::max(0, value)), std::max(0, value));
  Perform(EM_SCROLLCARET);
}

int TCustomEdit::SelLength() {
  if (!HandleAllocated()) return 0;
  DWORD from = 0, to = 0;
  Perform(EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
  return static_cast<int>(to - from);
}

void TCustomEdit::SetSelLength(int value) {
  const int start = SelStart();
  // The end never goes before the start, so a negative length gives an empty selection. For
  // example, start 5 and length -3 give EM_SETSEL(5, 5).
  Perform(EM_SETSEL, static_cast<WPARAM>(start), std::max(start, start + value));
  Perform(EM_SCROLLCARET);
}

AnsiString TCustomEdit::SelText() {
  if (!HandleAllocated()) return AnsiString();
  DWORD from = 0, to = 0;
  Perform(EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
  // The positions are applied to the text after it is converted to wide characters, and the piece
  // is converted back. A start beyond the text is clamped to its end.
  const WideString text = UTF8ToWide(GetText());
  return WideToUTF8(text.substr(std::min<size_t>(from, text.size()), to - from));
}

void TCustomEdit::SetSelText(const AnsiString& value) {
  // The replacement needs a window, so one is made if none exists. TRUE makes the replacement
  // undoable.
  HandleNeeded();
  Perform(EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(value.c_str()));
}

void TCustomEdit::SelectAll() {
  // A range from 0 to -1 selects the whole text.
  if (HandleAllocated()) Perform(EM_SETSEL, 0, -1);
}

void TCustomEdit::ClearSelection() { Perform(WM_CLEAR); }

bool TCustomEdit::CanUndo() { return HandleAllocated() && Perform(EM_CANUNDO) != 0; }

void TCustomEdit::Undo() { Perform(WM_UNDO); }

void TCustomEdit::ClearUndo() {
  if (HandleAllocated()) Perform(EM_EMPTYUNDOBUFFER);
}

void TCustomEdit::CopyToClipboard() { Perform(WM_COPY); }

void TCustomEdit::CutToClipboard() { Perform(WM_CUT); }

void TCustomEdit::PasteFromClipboard() { Perform(WM_PASTE); }

void TCustomEdit::Clear() { SetText(AnsiString()); }

void TCustomEdit::Change() {
  // The stamp is bumped before OnChange, so a handler that reads the memo's lines gets a fresh
  // split.
  ++FChangeStamp;
  if (OnChange) OnChange(this);
}

void TCustomEdit::Dispatch(TMessage& m) {
  switch (m.Msg) {
    // EN_CHANGE arrives as CN_COMMAND. The edit sends the static colour request when it is
    // read-only or disabled, and both colour requests share one handler.
    case CN_COMMAND: { TWMCommand v(m); CNCommand(v); return; }
    case CN_CTLCOLOREDIT:
    case CN_CTLCOLORSTATIC: CNCtlColor(m); return;
    default: inherited::Dispatch(m); return;
  }
}

void TCustomEdit::CMCtl3DChanged(TMessage& m) {
  inherited::CMCtl3DChanged(m);
  // The sunken edge is a window style: the window is made again with it.
  if (FBorderStyle == bsSingle) RecreateWnd();
}

void TCustomEdit::CNCommand(TWMCommand& m) {
  if (m.NotifyCode == EN_CHANGE && !FCreating) Change();
}

void TCustomEdit::CNCtlColor(TMessage& m) {
  HDC dc = reinterpret_cast<HDC>(m.WParam);
  // Text and background colours are set on the DC, and the returned brush paints the rest. The
  // brush colour is set again each time in case Color changed.
  SetTextColor(dc, ColorToRGB(FFont->Color()));
  SetBkColor(dc, ColorToRGB(FColor));
  FBrush->SetColor(FColor);
  m.Result = reinterpret_cast<LRESULT>(FBrush->Handle());
}

// GetKeyState below zero means the left button is down: entering by a click keeps the caret where
// the click put it. Multi-line windows are never auto-selected, whatever FAutoSelect says.
void TCustomEdit::CMEnter(TMessage& m) {
  // Entered by the keyboard: the whole text is selected, ready to be typed over.
  if (FAutoSelect && GetKeyState(VK_LBUTTON) >= 0 && !(GetWindowLongPtrA(Handle(), GWL_STYLE) & ES_MULTILINE))
    SelectAll();
  inherited::CMEnter(m);
}

void TCustomEdit::CMTextChanged(TMessage& m) {
  // Without a window there is no EN_CHANGE, so Change is raised here. With a window, raising it
  // here as well would report each change twice.
  inherited::CMTextChanged(m);
  // With a window, the window's EN_CHANGE reports the change.
  if (!HandleAllocated()) Change();
}

// ---- TMemoStrings --------------------------------------------------------------------------

std::vector<AnsiString>& TMemoStrings::Lines() const {
  // During an update, the cached list is the working copy and must not be replaced by a split of
  // the window's older text.
  if (m_updating && m_valid) return m_lines;
  // The text is split again only when the memo's stamp has moved, which means the text changed
  // through the edit since the last split.
  if (!m_valid || m_stamp != FMemo->FChangeStamp) {
    m_lines = SplitLines(FMemo->GetText());
    m_stamp = FMemo->FChangeStamp;
    m_valid = true;
  }
  return m_lines;
}

void TMemoStrings::Store() {
  // Inside an update the list is only marked dirty, and SetUpdateState stores it once when the
  // update ends.
  if (m_updating) {
    m_dirty = true;
    return;
  }
  // The lines are copied first because SetText bumps the stamp, and an OnChange handler reading
  // the lines would split m_lines again. For example, {"a",""} joins to "a\r\n", which splits to
  // {"a"}. Restoring the copy and the new stamp keeps the list exactly as it was stored.
  const std::vector<AnsiString> lines = m_lines;
  FMemo->SetText(JoinLines(lines));
  m_lines = lines;
  m_stamp = FMemo->FChangeStamp;
  m_valid = true;
}

int TMemoStrings::Count() const { return static_cast<int>(Lines().size()); }

AnsiString TMemoStrings::Get(int index) const {
  const std::vector<AnsiString>& lines = Lines();
  if (index < 0 || index >= static_cast<int>(lines.size()))
    throw EStringListError(Format("List index out of bounds (%d)", {index}));
  return lines[static_cast<size_t>(index)];
}

void TMemoStrings::Put(int index, const AnsiString& value) {
  std::vector<AnsiString>& lines = Lines();
  if (index < 0 || index >= static_cast<int>(lines.size()))
    throw EStringListError(Format("List index out of bounds (%d)", {index}));
  lines[static_cast<size_t>(index)] = value;
  Store();
}

void TMemoStrings::Insert(int index, const AnsiString& value) {
  std::vector<AnsiString>& lines = Lines();
  // An index equal to Count is allowed and appends the line.
  if (index < 0 || index > static_cast<int>(lines.size()))
    throw EStringListError(Format("List index out of bounds (%d)", {index}));
  lines.insert(lines.begin() + index, value);
  Store();
}

void TMemoStrings::Delete(int index) {
  std::vector<AnsiString>& lines = Lines();
  if (index < 0 || index >= static_cast<int>(lines.size()))
    throw EStringListError(Format("List index out of bounds (%d)", {index}));
  lines.erase(lines.begin() + index);
  Store();
}

void TMemoStrings::Clear() {
  // An empty list joins to an empty text.
  Lines().clear();
  Store();
}

void TMemoStrings::Assign(TPersistent* source) {
  if (auto* other = dynamic_cast<TStrings*>(source)) {
    // The whole list is built inside one update, so the memo's text is set once rather than once
    // per line. EndUpdate also runs when copying throws, so the update begun here always ends.
    BeginUpdate();
    try {
      std::vector<AnsiString>& lines = Lines();
      lines.clear();
      lines.reserve(static_cast<size_t>(other->Count()));
      for (int i = 0; i < other->Count(); ++i) lines.push_back(other->Get(i));
      // The list is marked dirty even when the source is empty, so EndUpdate stores the cleared
      // list.
      m_dirty = true;
    } catch (...) {
      EndUpdate();
      throw;
    }
    EndUpdate();
    return;
  }
  inherited::Assign(source);
}

void TMemoStrings::SetUpdateState(bool updating) {
  if (updating) {
    // The text is split before the update starts, so edits made during the update work on a
    // current list.
    Lines();
    m_updating = true;
    m_dirty = false;
    return;
  }
  m_updating = false;
  // The text is stored only if something changed during the update.
  if (m_dirty) {
    m_dirty = false;
    Store();
  }
}

// ---- TCustomMemo ---------------------------------------------------------------------------

void TCustomMemo::DescribeClass(TClassBuilder<TCustomMemo>& c) {
  c.Property("Lines", &TCustomMemo::Lines, &TCustomMemo::SetLines);
  c.Property("ScrollBars", &TCustomMemo::ScrollBars, &TCustomMemo::SetScrollBars).Default(ssNone);
  c.Property("WantReturns", &TCustomMemo::WantReturns, &TCustomMemo::SetWantReturns).Default(1);
  c.Property("WantTabs", &TCustomMemo::WantTabs, &TCustomMemo::SetWantTabs).Default(0);
  c.Property("WordWrap", &TCustomMemo::WordWrap, &TCustomMemo::SetWordWrap).Default(1);
}

TCustomMemo::TCustomMemo(TComponent* owner) : TCustomEdit(owner), FLines(std::make_unique<TMemoStrings>(this)) {
  SetBounds(Left(), Top(), 185, 89);
  // A memo does not select all of its text when entered.
  SetAutoSelect(false);
  // Unlike the edit, a memo's height is free.
  FControlStyle.Exclude(csFixedHeight);
}

TCustomMemo::~TCustomMemo() = default;

void TCustomMemo::CreateParams(TCreateParams& params) {
  inherited::CreateParams(params);
  // Horizontal auto-scroll and want-return are cleared first, so only the memo's own settings
  // decide them.
  params.Style &= ~(ES_AUTOHSCROLL | ES_WANTRETURN);
  params.Style |= ES_MULTILINE;
  if (FWantReturns) params.Style |= ES_WANTRETURN;
  if (FScrollBars == ssVertical || FScrollBars == ssBoth) params.Style |= WS_VSCROLL;
  if (FScrollBars == ssHorizontal || FScrollBars == ssBoth) params.Style |= WS_HSCROLL;
  // Without ES_AUTOHSCROLL, a multi-line edit wraps at the window width; with it, long lines
  // scroll sideways.
  if (!FWordWrap) params.Style |= ES_AUTOHSCROLL;
}

void TCustomMemo::SetScrollBars(TScrollStyle value) {
  if (FScrollBars == value) return;
  FScrollBars = value;
  RecreateWnd();
}

void TCustomMemo::SetWordWrap(bool value) {
  if (FWordWrap == value) return;
  FWordWrap = value;
  RecreateWnd();
}

TPoint TCustomMemo::CaretPos() {
  if (!HandleAllocated()) return TPoint(0, 0);
  DWORD from = 0, to = 0;
  Perform(EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
  // The caret is taken to be at the selection's end. The line comes from EM_LINEFROMCHAR, and the
  // column is the offset from that line's first character. For example, a caret at 12 on a line
  // that starts at 9 gives column 3.
  const int line = static_cast<int>(Perform(EM_LINEFROMCHAR, to, 0));
  const int start = static_cast<int>(Perform(EM_LINEINDEX, static_cast<WPARAM>(line), 0));
  return TPoint(static_cast<int>(to) - start, line);
}

void TCustomMemo::KeyPress(char16_t& key) {
  inherited::KeyPress(key);
  // Without WantReturns, Enter is swallowed, so no line break is typed.
  if (key == u'\r' && !FWantReturns) key = 0;
}

void TCustomMemo::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_GETDLGCODE: WMGetDlgCode(m); return;
    default: inherited::Dispatch(m); return;
  }
}

void TCustomMemo::WMGetDlgCode(TMessage& m) {
  // The edit's own answer is taken first and then adjusted. Tab is claimed only with WantTabs, and
  // without WantReturns the memo stops claiming all keys, so Enter is left to the form.
  DefaultHandler(m);
  if (FWantTabs) m.Result |= DLGC_WANTTAB;
  else m.Result &= ~DLGC_WANTTAB;
  if (!FWantReturns) m.Result &= ~DLGC_WANTALLKEYS;
}
