/*
 * A dialog that lists error lines under an explanation. CreateList builds it with no owner and
 * passes the lines and the info text in. The constructor copies those lines into a list the form
 * owns; the list stays empty when no lines are given. FormCreate sets the title, the button and
 * the info label. FormShow writes the copied lines, numbered from 1, into the list box and shows
 * its vertical bar only when they overflow. FormClose frees the copied list.
 */
#include "program/app/ErrorInfo.h"

#include "program/app/SmallWindows.h"
#include "program/engine/LanguageEngine.h"
#include "rtl/Strings.h"

void TErrorInfoForm::DescribeClass(TClassBuilder<TErrorInfoForm>& c) {
  c.Field("lblErrorInfo", &TErrorInfoForm::lblErrorInfo);
  c.Field("lbErrorInfo", &TErrorInfoForm::lbErrorInfo);
  c.Field("btnOK", &TErrorInfoForm::btnOK);
  c.Method("FormCreate", &TErrorInfoForm::FormCreate);
  c.Method("FormShow", &TErrorInfoForm::FormShow);
  c.Method("FormClose", &TErrorInfoForm::FormClose);
  c.Method("btnOKClick", &TErrorInfoForm::btnOKClick);
}

TErrorInfoForm::TErrorInfoForm(TComponent* owner, TStrings* items, const AnsiString& info)
    : TSkinForm(owner), FList(std::make_unique<TStringList>()), FInfo(info) {
  if (items) FList->Assign(items);
}

TErrorInfoForm::~TErrorInfoForm() = default;

TErrorInfoForm* TErrorInfoForm::CreateList(TStrings* items, const AnsiString& info) {
  RegisterSmallWindowClasses();
  return TCustomForm::Create<TErrorInfoForm>(nullptr, items, info);
}

std::vector<AnsiString> TErrorInfoForm::NumberedLines(TStrings* items) {
  std::vector<AnsiString> lines;
  if (!items) return lines;
  // Numbering starts at 1, so the items "disk full" and "no drive" become "1. disk full" and "2.
  // no drive".
  for (int i = 0; i < items->Count(); ++i) lines.push_back(std::to_string(i + 1) + ". " + items->Strings(i));
  return lines;
}

void TErrorInfoForm::FormCreate(TObject*) {
  SetCaption(WideToUTF8(LanguageText(u"Info_Title")));
  btnOK->SetCaption(WideToUTF8(LanguageText(u"BTN_OK_Caption")));
  lblErrorInfo->SetCaption(UTF8ToWide(FInfo));
}

void TErrorInfoForm::FormShow(TObject*) {
  TStrings* lines = lbErrorInfo->Lines();
  // Bracketing the refill with BeginUpdate and EndUpdate lets the box redraw once rather than once
  // per line.
  lines->BeginUpdate();
  lines->Clear();
  for (const AnsiString& line : NumberedLines(FList.get())) lines->Add(line);
  lines->EndUpdate();
  // The list's bar is there only when the lines do not all fit: a short list shows no empty bar.
  SCROLLINFO bar{sizeof bar, SIF_RANGE | SIF_PAGE, 0, 0, 0, 0, 0};
  // If GetScrollInfo fails, fits is false and the bar is shown. Otherwise a range ending at 9 fits
  // a page of 12 lines but not a page of 9.
  const bool fits = GetScrollInfo(lbErrorInfo->Handle(), SB_VERT, &bar) && bar.nMax < static_cast<int>(bar.nPage);
  lbErrorInfo->SetScrollBars(fits ? ssNone : ssVertical);
}

// After this, a later FormShow would pass a null list, and NumberedLines gives no lines for null.
void TErrorInfoForm::FormClose(TObject*, TCloseAction&) { FList.reset(); }

void TErrorInfoForm::btnOKClick(TObject*) { Close(); }
