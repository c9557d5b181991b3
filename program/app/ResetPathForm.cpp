/*
 * Builds and runs the dialog ShowResetPath opens when the disk-space check finds a shortage.
 * CreateResetPath makes the form, and Setup shows only the rows the shortage code asks for, filled
 * from the "System" settings. The row buttons let the user pick new places, and RefusedFolder
 * turns down, with its reason, any place this user cannot write in. Chosen places wait in the
 * edits and FISOFile until OK; only then does SavePaths write them and ShowResetPath hand the
 * image name back. FKind, set in Setup, decides which chooser the output button opens and which
 * setting SavePaths writes.
 */
#include "program/app/ResetPathForm.h"

#include <memory>

#include "program/app/SelectDirectory.h"
#include "program/app/SharedRoutines.h"
#include "program/app/SmallWindows.h"
#include "program/core/Config.h"
#include "program/core/WideFileUtils.h"
#include "program/core/WritableFolders.h"
#include "program/engine/LanguageEngine.h"
#include "program/skin/FSSkinEngine.h"
#include "rtl/Numbers.h"
#include "rtl/Strings.h"
#include "vcl/Dialogs.h"

namespace {

// A language text by key, turned into UTF-8 for the Ansi captions and message boxes.
AnsiString Text(std::u16string_view key) { return WideToUTF8(LanguageText(key)); }

// The need is raised by 0.01 before formatting, so a need of 0 shows "0.01 MB" and 1.234 shows
// "1.24 MB".
AnsiString Megabytes(double need) { return FormatFloat("0.00", need + 0.01) + " MB"; }

TSelectDirExtOpts FolderOptions() { return TSelectDirExtOpts{sdNewFolder, sdShowEdit, sdNewUI}; }

}  // namespace

// The strings are the names the form's design uses for these controls and events, so a name
// changed on one side only no longer binds.
void TResetPathForm::DescribeClass(TClassBuilder<TResetPathForm>& c) {
  c.Field("imgNote", &TResetPathForm::imgNote);
  c.Field("lblNote", &TResetPathForm::lblNote);
  c.Field("lbltemp", &TResetPathForm::lbltemp);
  c.Field("btnTempPathEdt", &TResetPathForm::btnTempPathEdt);
  c.Field("lblTempNeed", &TResetPathForm::lblTempNeed);
  c.Field("lblNeedTmpSz", &TResetPathForm::lblNeedTmpSz);
  c.Field("lbloutput", &TResetPathForm::lbloutput);
  c.Field("btnFolderEdt", &TResetPathForm::btnFolderEdt);
  c.Field("lblOutputNeed", &TResetPathForm::lblOutputNeed);
  c.Field("lblNeedoutSz", &TResetPathForm::lblNeedoutSz);
  c.Field("btn1", &TResetPathForm::btn1);
  c.Field("btnCancel", &TResetPathForm::btnCancel);
  c.Method("btnTempPathEdtButtonClick", &TResetPathForm::btnTempPathEdtButtonClick);
  c.Method("btnFolderEdtButtonClick", &TResetPathForm::btnFolderEdtButtonClick);
}

TResetPathForm::TResetPathForm(TComponent* owner) : TSkinForm(owner) {}

TResetPathForm* TResetPathForm::CreateResetPath(TComponent* owner) {
  RegisterSmallWindowClasses();
  // The note picture's item lives in the skin's file of pictures (read once).
  if (SkinEngine) SkinEngine->LoadSkinFile("Pictures");
  return TCustomForm::Create<TResetPathForm>(owner);
}

// FKind is reset first, so an output byte other than 1 or 2 leaves the output button doing
// nothing. For example, mode 258 gives FTempShort true and out 2: both rows show and the output
// row is for an ISO image.
void TResetPathForm::Setup(Word mode, double outNeed, double tempNeed) {
  FKind = okNone;
  SetCaption("Information");
  btn1->SetCaption(Text(u"BTN_OK_Caption"));
  btnCancel->SetCaption(Text(u"BTN_Cancel_Caption"));
  FTempShort = mode >= DiskSpaceTempShort;
  // The low byte holds the output code; the 256 bit of the temporary folder falls away.
  const int out = mode & 0xFF;

  const bool showOutput = out != 0;
  for (TControl* control : {static_cast<TControl*>(lbloutput), static_cast<TControl*>(btnFolderEdt),
                            static_cast<TControl*>(lblOutputNeed), static_cast<TControl*>(lblNeedoutSz)})
    control->SetVisible(showOutput);
  // The figure is set even when the row stays hidden.
  lblNeedoutSz->SetCaption(Megabytes(outNeed));

  for (TControl* control : {static_cast<TControl*>(lbltemp), static_cast<TControl*>(btnTempPathEdt),
                            static_cast<TControl*>(lblTempNeed), static_cast<TControl*>(lblNeedTmpSz)})
    control->SetVisible(FTempShort);
  btnTempPathEdt->SetText(AppConfig.ReadStringA("System", "TempPath", ""));
  lblNeedTmpSz->SetCaption(Megabytes(tempNeed));

  // The output row alone takes the first row's place, its figure too.
  if (showOutput && !FTempShort) {
    // With no temporary row, the output row moves up into its place, so no empty gap is left above
    // it.
    lbloutput->SetTop(lbltemp->Top());
    btnFolderEdt->SetTop(btnTempPathEdt->Top());
    lblOutputNeed->SetTop(lblTempNeed->Top());
    lblNeedoutSz->SetTop(lblNeedTmpSz->Top());
  }

  // Other output codes keep the label's design caption and FKind okNone.
  if (out == okDVDFolder) {
    lbloutput->SetCaption(Text(u"Reset_lblDVDFolder"));
    btnFolderEdt->SetText(AppConfig.ReadStringA("System", "DVDFolderOutPath", ""));
    FKind = okDVDFolder;
  } else if (out == okISOFile) {
    lbloutput->SetCaption(Text(u"Reset_lblISO"));
    btnFolderEdt->SetText(AppConfig.ReadStringA("System", "ISOOutPath", ""));
    FKind = okISOFile;
  }

  // The whole code is matched, so codes not listed here (3 or 259, say) keep lblNote's design
  // caption.
  switch (mode) {
    case 256: lblNote->SetCaption(Text(u"Reset_OnlyTemp")); break;
    case 1:
    case 2: lblNote->SetCaption(Text(u"Reset_OnlyOutputPath")); break;
    case 257:
    case 258: lblNote->SetCaption(Text(u"Reset_TempAndOutputPath")); break;
    default: break;
  }
}

// The chosen folder is created before it is checked. The edit then gets the folder plus the
// "System"/"name" value plus "Temp/", and nothing is stored before SavePaths.
void TResetPathForm::btnTempPathEdtButtonClick(TObject*) {
  WideString folder = AppConfig.ReadString(u"System", u"TempPath", u"");
  if (!SelectDirectory(this, Text(u"INF_Select_Folder"), u"", FolderOptions(), folder)) return;
  ForceDirectoriesW(folder);
  if (!WideDirectoryExists(folder)) {
    // One this user cannot reach or make is said with why; otherwise it is not there.
    if (!RefusedFolder(folder)) MsgBox(Handle(), Text(u"INF_Folder_UnExists"), Text(u"Info_Title"), MB_ICONINFORMATION);
  } else if (!RefusedFolder(folder)) {
    const WideString name = AppConfig.ReadString(u"System", u"name", u"");
    btnTempPathEdt->SetText(WideToUTF8(WideIncludeTrailingBackslash(folder) + name + u"Temp/"));
  }
}

bool TResetPathForm::RefusedFolder(const WideString& folder) {
  // A folder this user may not write in would only fail the job once it has run.
  const AnsiString refusal = FolderRefusal(folder);
  if (refusal.empty()) return false;
  MsgBox(Handle(), WideToUTF8(LanguageFormat(u"INF_Folder_NotUsable", {folder, refusal})), Text(u"Info_Title"),
         MB_ICONINFORMATION);
  return true;
}

void TResetPathForm::btnFolderEdtButtonClick(TObject*) {
  if (FKind == okDVDFolder) ChooseDVDFolder();
  else if (FKind == okISOFile) ChooseISOFile();
}

// Checks run in order: the folder must exist, must not be a file system's root and must be
// writable. A root puts the former setting back in the edit.
void TResetPathForm::ChooseDVDFolder() {
  const AnsiString former = AppConfig.ReadStringA("System", "DVDFolderOutPath", "");
  WideString folder = UTF8ToWide(former);
  if (!SelectDirectory(this, Text(u"INF_Select_Folder"), u"", FolderOptions(), folder)) return;
  if (!WideDirectoryExists(folder)) {
    if (!RefusedFolder(folder)) MsgBox(Handle(), Text(u"INF_Folder_UnExists"), Text(u"Info_Title"), MB_ICONINFORMATION);
    return;
  }
  if (!IsDriveRoot(folder)) {
    if (!RefusedFolder(folder)) btnFolderEdt->SetText(WideToUTF8(folder));
    return;
  }
  MessageBoxW(Handle(), LanguageText(u"INF_InvalidFolder").c_str(), LanguageText(u"Info_Title").c_str(),
              MB_ICONINFORMATION);
  btnFolderEdt->SetText(former);
}

void TResetPathForm::ChooseISOFile() {
  // Only an accepted name that passes the refusal check reaches FISOFile. A cancelled or refused
  // choice keeps the earlier one.
  TSaveDialog dialog(nullptr);
  dialog.SetFilter("ISO File(*.iso)|*.iso");
  dialog.SetDefaultExt("*.iso");
  dialog.SetFileName(WideToUTF8(MakeDefaultISOFileName()));
  if (!dialog.Execute()) return;
  const WideString file = UTF8ToWide(dialog.FileName());
  // The image's folder takes the image only once every title is encoded: one this user may
  // not write in is refused now, as the other rows refuse theirs. Nothing is kept before OK.
  if (RefusedFolder(WideExtractFileDir(file))) return;
  FISOFile = file;
  btnFolderEdt->SetText(dialog.FileName());
}

// Only the rows Setup showed are written. With no image chosen, "ISOOutPath" keeps its value.
void TResetPathForm::SavePaths() {
  if (FKind == okDVDFolder) AppConfig.WriteStringA("System", "DVDFolderOutPath", btnFolderEdt->Text());
  // The place of the image is a folder; the image's name goes back to the caller.
  if (FKind == okISOFile && !FISOFile.empty())
    AppConfig.WriteString(u"System", u"ISOOutPath", WideExtractFileDir(FISOFile));
  if (FTempShort) AppConfig.WriteStringA("System", "TempPath", btnTempPathEdt->Text());
}

// isoFile is cleared first, so any return of false leaves it empty. The unique_ptr frees the form
// on every path.
bool ShowResetPath(TComponent* owner, Word mode, double tempNeed, double outNeed, WideString& isoFile) {
  isoFile.clear();
  std::unique_ptr<TResetPathForm> form(TResetPathForm::CreateResetPath(owner));
  // Setup takes the output need before the temporary need, the reverse of this function's
  // parameters.
  form->Setup(mode, outNeed, tempNeed);
  if (form->ShowModal() != mrOk) return false;
  form->SavePaths();
  isoFile = form->ISOFile();
  return true;
}
