// The burn page's settings as the user edits them: entering the page, the output type, the DVD
// folder and the ISO file with their choosers, the disc type and quality boxes, the volume label
// and the number of copies.

#include <algorithm>

#include "engines/QM_Timeline/TimelineApi.h"
#include "platform/comctl/ComboBox.h"
#include "platform/shell/ShellApi.h"
#include "platform/user/WinUser.h"
#include "program/app/MainForm.h"
#include "program/app/SelectDirectory.h"
#include "program/app/SharedRoutines.h"
#include "program/core/Config.h"
#include "program/core/WideFileUtils.h"
#include "program/engine/LanguageEngine.h"
#include "program/engine/VideoPlayer.h"
#include "rtl/Format.h"
#include "rtl/Numbers.h"
#include "rtl/Strings.h"
#include "vcl/Canvas.h"
#include "vcl/Dialogs.h"

namespace {

WideString SystemValue(const char16_t* key) { return AppConfig.ReadString(u"System", key, u""); }

// A path that is more than blanks and control characters.
bool IsBlankPath(const WideString& path) {
  return std::all_of(path.begin(), path.end(), [](char16_t c) { return c <= u' '; });
}

WideString MegabyteText(double megabytes) { return UTF8ToWide(FormatFloat("#0.00", megabytes) + "M"); }

int MessageBoxText(HWND owner, const WideString& text, UINT flags) {
  return MessageBoxW(owner, text.c_str(), LanguageText(u"Info_Title").c_str(), flags);
}

// Opens folder in the desktop's file manager, making it first when it is missing.
void OpenFolder(HWND owner, const WideString& folder) {
  if (folder.empty()) return;
  const WideString path = ResolveVirtualStorePath(folder);
  if (!WideDirectoryExists(path)) ForceDirectoriesW(path);
  ShowFolderOnDesktop(owner, path);
}

}  // namespace

// ---- entering the page --------------------------------------------------------------------

void TMainForm::acBurnerExecute(TObject*) {
  // Every title must have clips before the disc can be made; the first empty one is shown.
  if (!PrepareToLeaveEditPage()) return;
  ShowPage(kPageBurn, true);
  if (rbDVD->Checked()) rbDVDClick(this);
  else if (rbDVDFolder->Checked()) rbDVDFolderClick(this);
  else if (rbISO->Checked()) rbISOClick(this);
  ProposeISOFileName();
}

void TMainForm::ProposeISOFileName() {
  // The image's name is the project's: a dated default only where it has none, so a name the
  // user typed or the project brought stays, and a look at the page changes nothing.
  if (IsBlankPath(UTF8ToWide(edtISOFileName->Text()))) edtISOFileName->SetText(WideToUTF8(MakeDefaultISOFileName()));
}

// ---- output type --------------------------------------------------------------------------

void TMainForm::rbDVDClick(TObject*) {
  gbDVDOptions->SetVisible(true);
  gbISOOptions->SetVisible(false);
  gbDVDFolder->SetVisible(false);
  UpdateSizeEstimate();
}

void TMainForm::rbISOClick(TObject*) {
  gbISOOptions->SetVisible(true);
  gbDVDOptions->SetVisible(false);
  gbDVDFolder->SetVisible(false);
  ProposeISOFileName();
  UpdateSizeEstimate();
}

void TMainForm::rbDVDFolderClick(TObject*) {
  gbDVDFolder->SetVisible(true);
  gbDVDOptions->SetVisible(false);
  gbISOOptions->SetVisible(false);
  if (SystemValue(u"DVDFolderOutPath").empty()) {
    const WideString folder = UTF8ToWide(GetMyDocumentsPath()) + SystemValue(u"name") + u"/DVD";
    ForceDirectoriesW(folder);
    AppConfig.WriteString(u"System", u"DVDFolderOutPath", folder);
  }
  beDVDOutDir->SetText(WideToUTF8(SystemValue(u"DVDFolderOutPath")));
  UpdateSizeEstimate();
}

// ---- folder and file ----------------------------------------------------------------------

void TMainForm::beDVDOutDirButtonClick(TObject*) {
  const TSelectDirExtOpts options{sdNewFolder, sdShowEdit, sdNewUI};
  WideString folder = UTF8ToWide(beDVDOutDir->Text());
  for (;;) {
    if (!SelectDirectory(this, WideToUTF8(LanguageText(u"INF_Select_Folder")), u"", options, folder)) return;
    if (WideDirectoryExists(folder)) break;
    MessageBoxText(Handle(), LanguageText(u"INF_Folder_UnExists"), MB_OK | MB_ICONINFORMATION);
  }
  // A file system's root would take the DVD's folders among everything else there.
  if (IsDriveRoot(folder)) {
    MessageBoxText(Handle(), LanguageText(u"INF_InvalidFolder"), MB_OK | MB_ICONINFORMATION);
    return;
  }
  if (CheckTargetFreeSpace(folder, 1)) {
    lblDVDSpareDisk->SetCaption(MegabyteText(FreeMegabytes(folder)));
    lblDVDFolderInfo->SetVisible(false);
  }
  // A folder short of room is still taken: Start checks the room again.
  beDVDOutDir->SetText(WideToUTF8(folder));
}

void TMainForm::beDVDOutDirChange(TObject*) {
  const WideString folder = UTF8ToWide(beDVDOutDir->Text());
  AppConfig.WriteString(u"System", u"DVDFolderOutPath", folder);
  lblDVDSpareDisk->SetCaption(MegabyteText(FreeMegabytes(folder)));
}

void TMainForm::edtISOFileNameButtonClick(TObject*) {
  TSaveDialog dialog(nullptr);
  dialog.SetFilter("ISO File(*.iso)|*.iso");
  dialog.SetDefaultExt("*.iso");
  const AnsiString current = edtISOFileName->Text();
  dialog.SetFileName(IsBlankPath(UTF8ToWide(current)) ? WideToUTF8(MakeDefaultISOFileName()) : current);
  if (!dialog.Execute()) return;
  const WideString file = UTF8ToWide(dialog.FileName());
  edtISOFileName->SetText(WideToUTF8(file));
  // The settings keep the image's folder; its name stays in the box.
  AppConfig.WriteString(u"System", u"ISOOutPath", WideExtractFileDir(file));
}

void TMainForm::edtISOFileNameChange(TObject*) {
  lblISOSpareDisk->SetCaption(MegabyteText(FreeMegabytes(UTF8ToWide(CopyBeforeLast('/', edtISOFileName->Text())))));
}

void TMainForm::btnDVDOutDirClick(TObject*) { OpenFolder(Handle(), UTF8ToWide(beDVDOutDir->Text())); }

void TMainForm::btnISOOutDirClick(TObject*) {
  OpenFolder(Handle(), UTF8ToWide(CopyBeforeLast('/', edtISOFileName->Text())));
}

// ---- other controls -----------------------------------------------------------------------

void TMainForm::cbDVDTypeChange(TObject*) {
  gbDVDVolume->SetGaugeMode(cbDVDType->ItemIndex() != 0 ? GMD9 : GMD5);
  UpdateTimeLabel(0);
  if (FPage == kPageBurn) UpdateSizeEstimate();
}

void TMainForm::cbVideoqualityDropDown(TObject*) {
  int width = 100;
  TCanvas* canvas = cbVideoquality->Canvas();
  TStrings* items = cbVideoquality->Items();
  if (canvas) {
    canvas->SetFont(cbVideoquality->Font());
    for (int i = 0; i < items->Count(); ++i) width = std::max(width, canvas->TextWidth(items->Strings(i)));
  }
  SendMessageW(cbVideoquality->Handle(), platform::CB_SETDROPPEDWIDTH, static_cast<WPARAM>(width + 36), 0);
}

void TMainForm::edtLVKeyPress(TObject*, char16_t& Key) {
  // The edit's own commands pass: Ctrl+A (select all), Ctrl+C, Ctrl+X and Ctrl+Z. A paste
  // (Ctrl+V) would bring characters a label cannot hold.
  const bool command = Key == 0x01 || Key == 0x03 || Key == 0x18 || Key == 0x1A;
  const bool accepted = command || Key == u'\b' || Key == u' ' || (Key >= u'0' && Key <= u'9') ||
                        (Key >= u'A' && Key <= u'Z') || (Key >= u'a' && Key <= u'z');
  if (!accepted) Key = 0;
}

void TMainForm::SEdtBurnTimeChange(TObject*) {
  const AnsiString text = SEdtBurnTime->Text();
  const int value = StrToIntDef(text, 0);
  if (value > 100 || value <= 0 || (!text.empty() && text[0] == '0'))
    SEdtBurnTime->SetText(IntToStr(static_cast<Integer>(SEdtBurnTime->Value())));
}
