// The menu page's text item editor: the selected text item of the current menu page, its
// content, font, size, colour and styles, each change sent to the page at once.

#include <memory>

#include "program/app/MainForm.h"
#include "program/engine/Menu.h"
#include "program/fc/FcColorEdit.h"
#include "rtl/Numbers.h"
#include "rtl/Strings.h"
#include "vcl/Dialogs.h"

namespace {

// The glyphs of the style buttons: off, and switched on (the accent).
struct TStyleGlyphs {
  int off, on;
};
constexpr TStyleGlyphs kStyleGlyphs[] = {{99, 116}, {100, 117}, {101, 118}, {102, 119}};

// A fixed text field of the engine's record: up to its first zero, never past its end.
template <size_t N>
WideString UpToZero(const char16_t (&field)[N]) {
  const std::u16string_view view(field, N);
  return WideString(view.substr(0, std::min(view.find(u'\0'), view.size())));
}

}  // namespace

void TMainForm::ShowTextItemEditor() {
  FLoadingTextItem = true;
  cmbFontName->Items()->Clear();
  const int32_t fonts = FMenu->GetSupportFontCount();
  for (int32_t i = 0; i < fonts; ++i) cmbFontName->Items()->Add(WideToUTF8(FMenu->GetSupportFontName(i)));
  const uMenu::TMenuTextItem item = FMenu->GetCurrentTextItem();
  edtSlideText->SetText(WideToUTF8(UpToZero(item.Text)));
  cmbFontName->SetItemIndex(cmbFontName->Items()->IndexOf(WideToUTF8(UpToZero(item.FontName))));
  ceFontColor->SetSelectedColor(static_cast<TColor>(item.Color));
  ComFontSize->SetValue(item.FontSize);
  FLoadingTextItem = false;
  pnlMenuEdit->SetVisible(false);
  pnlTextEdit->SetVisible(true);
}

// ---- text items ----------------------------------------------------------------------------

void TMainForm::btnAddtextClick(TObject*) {
  if (FMenu) FMenu->AddTextItem();
}

void TMainForm::edtSlideTextChange(TObject*) {
  if (FMenu && !FLoadingTextItem) FMenu->SetTextContent(UTF8ToWide(edtSlideText->Text()));
}

void TMainForm::cmbFontNameChange(TObject*) {
  if (FMenu && !FLoadingTextItem) FMenu->SetTextFont(UTF8ToWide(cmbFontName->Text()));
}

void TMainForm::ceFontColorChange(TObject*) {
  if (!FMenu || FLoadingTextItem) return;
  const TColor color = ceFontColor->SelectedColor();
  // "No colour" is not a colour a text can take.
  if (color == clNone) return;
  FMenu->SetTextColor(static_cast<uint32_t>(color));
}

void TMainForm::ComFontSizeChange(TObject*) {
  if (!FMenu || FLoadingTextItem) return;
  const AnsiString typed = Trim(ComFontSize->Text());
  AnsiString text = typed;
  int size = 0;
  const bool number = TryStrToInt(typed, size);
  if (typed.empty())
    text = "4";
  else if (number && size > 200)
    text = "200";
  if (text != typed) {
    // The edit shows the size applied; its own change goes nowhere.
    FLoadingTextItem = true;
    ComFontSize->SetText(text);
    FLoadingTextItem = false;
  }
  if (TryStrToInt(text, size) && size >= 4 && size <= 200) FMenu->SetTextFontSize(size);
}

void TMainForm::ComFontSizeKeyPress(TObject*, char16_t&) {}

void TMainForm::ToggleTextStyle(TFSSkinButton* Button, int Style) {
  if (!FMenu || !Button || Style < 0 || Style > 3) return;
  const bool on = Button->Tag() == 0;
  FMenu->SetTextStyle(Style, on);
  Button->SetTag(on ? 1 : 0);
  Button->SetSkinPart("MainForm", on ? kStyleGlyphs[Style].on : kStyleGlyphs[Style].off);
}

void TMainForm::btnBoldClick(TObject*) { ToggleTextStyle(btnBold, 0); }
void TMainForm::btnItalicClick(TObject*) { ToggleTextStyle(btnItalic, 1); }
void TMainForm::btnUnderlineClick(TObject*) { ToggleTextStyle(btnUnderline, 2); }
void TMainForm::btnStrikeoutClick(TObject*) { ToggleTextStyle(btnStrikeout, 3); }

void TMainForm::FSSkinButton1Click(TObject*) {
  std::unique_ptr<TColorDialog> dialog = std::make_unique<TColorDialog>(this);
  if (!dialog->Execute()) return;
  FSEdit1->SetColor(dialog->Color());
  if (FMenu) FMenu->SetTextColor(static_cast<uint32_t>(dialog->Color()));
}
