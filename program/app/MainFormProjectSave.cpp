// Saving projects: Save and Save As, the writer that turns the storyboard, the burn settings
// and the menu into a project document, the modified test the close and the open ask before
// the work is replaced, and the busy guard that keeps a second project command (or a close)
// from starting while one runs.
//
// A project file is never deleted before a save: the project engine writes a new file beside
// it and renames it over the old one, so a failed save leaves the old file as it was. A file
// whose menu could not be read when it was opened keeps that menu until the user agrees to
// replace it.

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <thread>

#include "engines/QM_MenuMgr/MenuMgrApi.h"
#include "engines/QM_OutputCtrl/OutputCtrl.h"
#include "engines/QM_ProjectDoc/ProjectDocApi.h"
#include "platform/kernel/FileApi.h"
#include "platform/kernel/KernelObject.h"
#include "platform/kernel/PathResolve.h"
#include "platform/kernel/RegularFile.h"
#include "platform/kernel/SysInfo.h"
#include "platform/user/WinUser.h"
#include "program/app/MainForm.h"
#include "program/app/SharedRoutines.h"
#include "program/core/Config.h"
#include "program/core/LogFile.h"
#include "program/core/WideFileUtils.h"
#include "program/engine/LanguageEngine.h"
#include "program/engine/Menu.h"
#include "program/engine/ProjectDoc.h"
#include "program/engine/ProjectRecords.h"
#include "program/engine/TimelineEngine.h"
#include "rtl/Format.h"
#include "rtl/Strings.h"
#include "vcl/Application.h"
#include "vcl/Dialogs.h"

namespace {

WideString SystemValue(const char16_t* key, const char16_t* fallback = u"") {
  return AppConfig.ReadString(u"System", key, fallback);
}

void InfoMessage(HWND owner, const WideString& text) {
  MessageBoxW(owner, text.c_str(), LanguageText(u"Info_Title").c_str(), MB_OK | MB_ICONINFORMATION);
}

// A text of a language key with one %s filled in.
WideString TextWith(const char16_t* key, const WideString& value) {
  return LanguageFormat(key, {WideToUTF8(value)});
}

// Copies at most Units - 1 units of a text that may lack its terminator, and ends it.
template <size_t Units>
void CopyBounded(char16_t (&Field)[Units], const char16_t* Source, size_t SourceUnits) {
  size_t length = 0;
  if (Source)
    while (length < SourceUnits && length < Units - 1 && Source[length] != 0) ++length;
  std::copy_n(Source, length, Field);
  Field[length] = 0;
}

// The length of a text that may lack its terminator within SourceUnits.
size_t BoundedLength(const char16_t* Source, size_t SourceUnits) {
  size_t length = 0;
  if (Source)
    while (length < SourceUnits && Source[length] != 0) ++length;
  return length;
}

// Why FileName cannot be written: the save writes a new file beside it and renames it over
// the old one, so its folder must take a new file. Empty when it can (or when the save itself
// will tell what else is wrong with a new file). The probe is a file of
// its own name, removed again (paths of any length).
WideString WriteRefusal(const WideString& FileName) {
  const DWORD attributes = GetFileAttributesW(FileName.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
    return LanguageText(u"INF_FileIsInUseing");
  const WideString folder = WideExtractFileDir(FileName);
  // A folder nobody may write into is not written into, whoever runs the program (as the
  // project engine keeps a file nobody may write).
  struct stat folderInfo {};
  if (::stat(platform::FileSystemPath(WideToUTF8(folder)).c_str(), &folderInfo) == 0 && S_ISDIR(folderInfo.st_mode) &&
      (folderInfo.st_mode & 0222) == 0)
    return TextWith(u"INF_ProjectFolderNotWritable", folder);
  const WideString probe = WideIncludeTrailingBackslash(folder) + u".brantwell-save-probe-" +
                           UTF8ToWide(std::to_string(GetCurrentProcessId()));
  const HANDLE file = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // A read-only disk is no question of permission: the box says which it is.
    if (error == ERROR_WRITE_PROTECT) return TextWith(u"INF_ProjectFolderReadOnly", folder);
    if (error == ERROR_ACCESS_DENIED) return TextWith(u"INF_ProjectFolderNotWritable", folder);
    // A new file's save says itself what else is wrong.
    return attributes != INVALID_FILE_ATTRIBUTES ? LanguageText(u"INF_FileIsInUseing") : WideString();
  }
  CloseHandle(file);
  DeleteFileW(probe.c_str());
  return {};
}

// The temporary file of the modified test: the temporary folder, the local time as
// YYYYMMDDHHMMSS, ".pj".
WideString ComparisonFileName() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", &local);
  return WideIncludeTrailingBackslash(SystemValue(u"TempPath", u"C:\\")) + UTF8ToWide(stamp) + u".pj";
}

// Deletes a temporary file, once more after a short wait when the first try fails.
void DeleteTemporaryFile(const WideString& FileName) {
  if (!WideFileExists(FileName)) return;
  if (DeleteFileW(FileName.c_str())) return;
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  DeleteFileW(FileName.c_str());
}

}  // namespace

// ---- the busy guard -------------------------------------------------------------------------

bool TMainForm::BeginProjectWork() {
  if (FProjectBusy) return false;
  FProjectBusy = true;
  // Input to the window and its pages waits (the pumped messages still paint): a click or a
  // key given meanwhile is handled, in order, once the work is done; the close is refused
  // while the close button is off.
  Application->HoldInput();
  FBusyCloseButtonWasEnabled = CloseButtonEnabled();
  SetCloseButtonEnabled(false);
  FBusyFocus = GetFocus();
  FBusyWindowWasEnabled = HandleAllocated() && IsWindowEnabled(Handle());
  if (FBusyWindowWasEnabled) EnableWindow(Handle(), FALSE);
  return true;
}

void TMainForm::EndProjectWork() {
  if (!FProjectBusy) return;
  if (FBusyWindowWasEnabled && HandleAllocated()) {
    EnableWindow(Handle(), TRUE);
    if (FBusyFocus && IsWindow(FBusyFocus) && IsWindowVisible(FBusyFocus)) ::SetFocus(FBusyFocus);
  }
  SetCloseButtonEnabled(FBusyCloseButtonWasEnabled);
  FBusyFocus = nullptr;
  FProjectBusy = false;
  Application->ReleaseInput();
}

// ---- the content and the modified test --------------------------------------------------------

bool TMainForm::HasStoryboardContent() {
  const TTreeNode* root = tvStoryBoard->Items()->GetFirstNode();
  const int titles = root ? std::min<int>(root->Count(), static_cast<int>(FTimelines.size())) : 0;
  for (int i = 0; i < titles; ++i)
    if (TDGetLength(GetTimelineDoc(FTimelines[static_cast<size_t>(i)])) > 0.0) return true;
  return false;
}

// The same file, also under another name (a link, another spelling of the path).
static bool SameFile(const WideString& a, const WideString& b) {
  if (a.empty() || b.empty()) return false;
  if (a == b) return true;
  platform::FileIdentity first, second;
  return platform::IdentityOf(WideToUTF8(a), first) && platform::IdentityOf(WideToUTF8(b), second) &&
         first.device == second.device && first.inode == second.inode;
}

bool TMainForm::HoldsUnreadMenu(const WideString& FileName) const { return SameFile(FileName, FUnreadMenuFile); }

bool TMainForm::HoldsLeftOutClips(const WideString& FileName) const { return SameFile(FileName, FLeftOutFile); }

AnsiString TMainForm::LeftOutClipsText() const {
  AnsiString text;
  for (const WideString& clip : FLeftOutClips) text += "\n" + WideToUTF8(clip);
  return text.empty() ? text : text.substr(1);
}

TMainForm::TFileStamp TMainForm::StampOfFile(const WideString& FileName) {
  struct stat info {};
  if (FileName.empty() || ::stat(platform::FileSystemPath(WideToUTF8(FileName)).c_str(), &info) != 0) return {};
  return {true, static_cast<int64_t>(info.st_size), static_cast<int64_t>(info.st_mtim.tv_sec),
          static_cast<int64_t>(info.st_mtim.tv_nsec)};
}

bool TMainForm::ChangedSinceRead(const WideString& FileName) const {
  if (!FProjectFileStamp.known) return false;
  const TFileStamp now = StampOfFile(FileName);
  return now.known && now != FProjectFileStamp;
}

bool TMainForm::IsProjectModified() {
  if (!FHasProjectFile) return HasStoryboardContent();
  if (FProjectFileName.empty() || !WideFileExists(FProjectFileName)) return true;
  // The file's menu is not the one shown: saving would change the file.
  if (HoldsUnreadMenu(FProjectFileName)) return true;
  const WideString temporary = ComparisonFileName();
  bool modified = true;
  // A project command already running answers "modified": nothing is dropped unasked.
  if (!BeginProjectWork()) return true;
  {
    struct TEnd {
      TMainForm* form;
      ~TEnd() { form->EndProjectWork(); }
    } end{this};
    TProjectDoc doc;
    WideString error;
    if (SaveProjectTo(doc, temporary, error) && WideFileExists(temporary))
      modified = PDCompareXmlDocs(temporary.c_str(), FProjectFileName.c_str()) != 0;
    else if (!error.empty())
      WriteLog(WideToUTF8(u"The project could not be compared: " + error));
  }
  DeleteTemporaryFile(temporary);
  return modified;
}

// ---- the writer -----------------------------------------------------------------------------

bool TMainForm::SaveProjectTo(TProjectDoc& Doc, const WideString& FileName, WideString& Error) {
  Error.clear();
  uint8_t encoding[kProjectEncodeBlockBytes] = {};
  OCInitEncParam(encoding);
  const TTreeNode* root = tvStoryBoard->Items()->GetFirstNode();
  const int titles = root ? std::min<int>(root->Count(), static_cast<int>(FTimelines.size())) : 0;
  auto record = std::make_unique<TProjectClipInfo>();
  for (int i = 0; i < titles; ++i) {
    if (Doc.AddSlideshow(encoding) == 0) {
      Error = u"the project engine refused title " + UTF8ToWide(std::to_string(i + 1));
      return false;
    }
    // The title's own document and track: the form's current ones stay as they are.
    const EngineHandle document = GetTimelineDoc(FTimelines[static_cast<size_t>(i)]);
    const EngineHandle track = TDGetTrack(document, kTimelineVideoTrack, 0);
    const int clips = TTGetClipCount(track);
    for (int j = 0; j < clips; ++j) {
      Application->ProcessMessages();
      TProjectClipInfo& info = *record;
      Doc.InitClipInfo(info);
      const EngineHandle clip = TTGetClip(track, j);
      const EngineHandle tail = TCGetClipTailTrans(clip);
      info.ClipType = TCGetType(clip);
      info.BeginTime = TCGetBeginTime(clip);
      info.Length = TCGetLength(clip);
      info.PhysicalBegin = TCGetPhysicalBegin(clip);
      const auto clipName = [&] {
        return LanguageFormat(u"INF_ProjectClipName", {j + 1, i + 1});
      };
      if (clip != 0) {
        const char16_t* file = TCGetFileName(clip);
        // A path is stored whole or not at all: a cut path would name another file.
        if (!SetRecordText(info.FileName, file ? std::u16string_view(file) : std::u16string_view())) {
          Error = TextWith(u"INF_ProjectPathTooLong", clipName()) + u"\n" + WideString(file);
          return false;
        }
      }
      if (tail != 0) {
        const char16_t* id = TRGetTransID(tail);
        if (!SetRecordText(info.TransitionID, id ? std::u16string_view(id) : std::u16string_view())) {
          Error = TextWith(u"INF_ProjectTransitionTooLong", clipName()) + u"\n" + WideString(id);
          return false;
        }
      }
      info.AudioFadeIn = TCGetAudioFadeIn(clip);
      info.AudioFadeOut = TCGetAudioFadeOut(clip);
      info.Volume = TCGetVolume(clip);
      info.AudioMute = TCIsAudioMute(clip);
      info.Brightness = TCGetBrightness(clip);
      info.Contrast = TCGetContrast(clip);
      info.Saturation = TCGetSaturation(clip);
      info.CropPresent = -1;
      if (const TWaterMarkData* mark = TCGetWaterMarkData(clip)) {
        TProjectWaterMark& block = info.WaterMark;
        std::memset(&block, 0, sizeof block);
        block.Enabled = mark->enabled;
        block.Kind = mark->kind;
        const size_t imageUnits = BoundedLength(mark->imageFile, std::size(mark->imageFile));
        if (imageUnits >= std::size(block.ImageFile)) {
          Error = TextWith(u"INF_ProjectPathTooLong", clipName()) + u"\n" +
                  WideString(mark->imageFile, std::min<size_t>(imageUnits, 260)) + u"...";
          return false;
        }
        CopyBounded(block.ImageFile, mark->imageFile, std::size(mark->imageFile));
        CopyBounded(block.Text, mark->text, std::size(mark->text));
        CopyBounded(block.FontName, mark->fontName, std::size(mark->fontName));
        block.TextColor = mark->textColor;
        block.FontSize = mark->fontSize;
        block.TextStyle = mark->textStyle;
        block.Transparency = mark->transparency;
        block.Left = mark->left;
        block.Top = mark->top;
        block.Width = mark->width;
        block.Height = mark->height;
      }
      if (const TClipSubPicRec* subtitles = TCGetClipSubPicRec(clip)) {
        std::memcpy(&info.SubPicRec, subtitles, sizeof info.SubPicRec);
        // The font name ends within its field however the timeline left it.
        CopyBounded(info.SubPicRec.fontName, subtitles->fontName, std::size(subtitles->fontName));
      } else {
        info.SubPicRec.shown = 0;
      }
      info.FlipFlag = TCGetFlipFlag(clip);
      info.FilterFlag = TCGetFilterFlag(clip);
      info.Deinterlace = TCGetDeintelace(clip);
      if (tail != 0) info.TransitionLength = static_cast<uint32_t>(std::max(0.0, TCGetLength(tail)));
      if (const TTimelineCropRect* crop = TCGetCropRect(clip))
        info.CropRect = *crop;
      else
        info.CropRect = TTimelineCropRect{};
      info.ResizeStyle = TCGetResizeStyle(clip);
      const int32_t added = Doc.AddClip(i, info);
      if (added == 0) {
        Error = TextWith(u"INF_ProjectClipRefused", clipName());
        return false;
      }
      // The record holds whole seconds (older versions read them); the length the transition
      // was given goes beside them, so a project opened again lays its title out as it was.
      if (tail != 0 && !Doc.SetClipTransitionLength(i, added - 1, TRGetRequestedLength(tail))) {
        Error = TextWith(u"INF_ProjectClipRefused", clipName());
        return false;
      }
    }
  }

  auto burner = std::make_unique<TDVDBurnerParam>();
  std::memset(burner.get(), 0, sizeof *burner);
  struct {
    char16_t* field;
    size_t units;
    WideString text;
  } texts[] = {
      {burner->TempPath, std::size(burner->TempPath), SystemValue(u"TempPath")},
      {burner->DVDFolder, std::size(burner->DVDFolder), UTF8ToWide(beDVDOutDir->Text())},
      {burner->ISOFile, std::size(burner->ISOFile), UTF8ToWide(edtISOFileName->Text())},
      {burner->VolumeLabel, std::size(burner->VolumeLabel), UTF8ToWide(edtLV->Text())},
  };
  for (auto& text : texts) {
    if (text.text.size() >= text.units) {
      Error = TextWith(u"INF_ProjectBurnTextTooLong", text.text);
      return false;
    }
    std::copy(text.text.begin(), text.text.end(), text.field);
  }
  burner->IsISO = rbISO->Checked() ? -1 : 0;
  burner->IsDVDFolder = rbDVDFolder->Checked() ? -1 : 0;
  burner->TVStandard = rbNTSC->Checked() ? 0 : 1;
  burner->AspectRatio = rb43->Checked() ? 0 : 1;
  if (const int type = cbDVDType->ItemIndex(); type == 0 || type == 1) burner->DiscType = type;
  if (const int quality = cbVideoquality->ItemIndex(); quality >= 0 && quality <= 2) burner->Quality = quality;
  Doc.SetDvdBurnerParam(*burner);

  if (FMenu) Doc.SaveMenuXml(FMenu->MenuMgr);
  if (!Doc.SaveToFile(FileName)) {
    Error = Doc.ErrorText();
    return false;
  }
  return true;
}

// ---- the commands -----------------------------------------------------------------------------

void TMainForm::acSaveExecute(TObject*) {
  if (FProjectBusy) return;
  FSaved = false;
  if (!(FHasProjectFile && !FProjectFileName.empty() && WideFileExists(FProjectFileName))) {
    // The open file is gone: it is forgotten and the user names a new one.
    FHasProjectFile = false;
    FProjectFileName.clear();
    miSaveProjAsClick(this);
    return;
  }
  if (HoldsUnreadMenu(FProjectFileName)) {
    // The file's own menu could not be read: it is replaced only when the user says so, and
    // the project can go to another file instead.
    const int answer =
        MessageBoxW(Handle(), LanguageFormat(u"INF_ProjectMenuReplace", {WideToUTF8(FProjectFileName)}).c_str(),
                    LanguageText(u"Info_Title").c_str(), MB_YESNOCANCEL | MB_ICONWARNING | MB_DEFBUTTON2);
    if (answer == IDNO) {
      miSaveProjAsClick(this);
      return;
    }
    if (answer != IDYES) return;
  }
  if (HoldsLeftOutClips(FProjectFileName)) {
    // Clips of the file could not be opened: the file loses them only when the user says so.
    const int answer = MessageBoxW(
        Handle(), LanguageFormat(u"INF_ProjectClipsLeftOut", {WideToUTF8(FProjectFileName), LeftOutClipsText()}).c_str(),
        LanguageText(u"Info_Title").c_str(), MB_YESNOCANCEL | MB_ICONWARNING | MB_DEFBUTTON2);
    if (answer == IDNO) {
      miSaveProjAsClick(this);
      return;
    }
    if (answer != IDYES) return;
  }
  if (ChangedSinceRead(FProjectFileName)) {
    // Another program wrote the file since this one read or wrote it: its changes are
    // replaced only when the user says so.
    const int answer =
        MessageBoxW(Handle(), LanguageFormat(u"INF_ProjectChangedOutside", {WideToUTF8(FProjectFileName)}).c_str(),
                    LanguageText(u"Info_Title").c_str(), MB_YESNOCANCEL | MB_ICONWARNING | MB_DEFBUTTON2);
    if (answer == IDNO) {
      miSaveProjAsClick(this);
      return;
    }
    if (answer != IDYES) return;
  }
  if (const WideString refusal = WriteRefusal(FProjectFileName); !refusal.empty()) {
    InfoMessage(Handle(), refusal);
    return;
  }
  WriteProjectFile(FProjectFileName);
}

void TMainForm::miSaveProjAsClick(TObject*) {
  if (FProjectBusy) return;
  FSaved = false;
  if (!HasStoryboardContent()) {
    InfoMessage(Handle(), LanguageText(u"INF_HasSlideShowFile"));
    return;
  }
  WideString fileName;
  {
    TSaveDialog dialog(nullptr);
    dialog.SetFilter(WideToUTF8(LanguageText(u"PF_ProjectFilter")));
    dialog.SetDefaultExt(WideToUTF8(LanguageText(u"ProjectName")));
    if (!dialog.Execute()) return;
    fileName = UTF8ToWide(dialog.FileName());
  }
  if (fileName.empty()) return;
  if (WideFileExists(fileName) || GetFileAttributesW(fileName.c_str()) != INVALID_FILE_ATTRIBUTES) {
    if (MessageBoxW(Handle(), LanguageText(u"INF_CoverProjectFile").c_str(), LanguageText(u"Info_Title").c_str(),
                    MB_YESNO | MB_ICONQUESTION) != IDYES)
      return;
    if (const WideString refusal = WriteRefusal(fileName); !refusal.empty()) {
      InfoMessage(Handle(), refusal);
      return;
    }
    if (HoldsUnreadMenu(fileName) &&
        MessageBoxW(Handle(), LanguageFormat(u"INF_ProjectMenuReplaceAs", {WideToUTF8(fileName)}).c_str(),
                    LanguageText(u"Info_Title").c_str(), MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES)
      return;
    if (HoldsLeftOutClips(fileName) &&
        MessageBoxW(Handle(),
                    LanguageFormat(u"INF_ProjectClipsLeftOutAs", {WideToUTF8(fileName), LeftOutClipsText()}).c_str(),
                    LanguageText(u"Info_Title").c_str(), MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES)
      return;
  } else if (const WideString refusal = WriteRefusal(fileName); !refusal.empty()) {
    InfoMessage(Handle(), refusal);
    return;
  }
  Application->ProcessMessages();
  WriteProjectFile(fileName);
}

bool TMainForm::WriteProjectFile(const WideString& FileName) {
  WideString error;
  bool saved = false;
  // Asked before the file is replaced, whose identity then changes.
  const bool replacesUnreadMenu = HoldsUnreadMenu(FileName);
  const bool replacesLeftOutClips = HoldsLeftOutClips(FileName);
  if (!BeginProjectWork()) return false;
  {
    struct TEnd {
      TMainForm* form;
      ~TEnd() { form->EndProjectWork(); }
    } end{this};
    TProjectDoc doc;
    saved = SaveProjectTo(doc, FileName, error) && WideFileExists(FileName);
  }
  if (!saved) {
    InfoMessage(Handle(), TextWith(u"INF_ProjectSaveFailed", error));
    return false;
  }
  if (replacesUnreadMenu) FUnreadMenuFile.clear();
  if (replacesLeftOutClips) {
    FLeftOutFile.clear();
    FLeftOutClips.clear();
  }
  FHasProjectFile = true;
  FProjectFileName = FileName;
  FProjectFileStamp = StampOfFile(FileName);
  SetCaption(WideToUTF8(FAppTitle + u" - " + FileName));
  FSaved = true;
  return true;
}
