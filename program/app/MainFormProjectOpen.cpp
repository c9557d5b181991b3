// Opening projects: the File menu's open command, the project named on the command line or
// dropped on the window or a timeline, and the load that rebuilds the storyboard, the burn
// settings and the menu from a project document, listing every file the project names that
// is gone (clips, menu pictures and music, title thumbnails), and every clip's file that is
// there but cannot be read, with the reason, in one error list.
//
// The file is read first; only a project that was read whole replaces the storyboard, so a
// missing, damaged or newer file changes nothing. Nor does a project with clips while a media
// library the decoders need cannot be used: a box names the library instead.

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>
#include <vector>

#include "engines/QM_DVDTitleList/DVDTitleList.h"
#include "engines/QM_MenuDesigner/MenuDesignerApi.h"
#include "engines/QM_MenuMgr/MenuMgrApi.h"
#include "platform/kernel/PathResolve.h"
#include "platform/user/WinUser.h"
#include "program/app/ErrorInfo.h"
#include "program/app/MainForm.h"
#include "program/app/Process.h"
#include "program/app/ProjectClipRanges.h"
#include "program/app/SharedRoutines.h"
#include "program/controls/FSPhotoView.h"
#include "program/core/Config.h"
#include "program/core/LogFile.h"
#include "program/core/WideFileUtils.h"
#include "program/engine/EngineBinding.h"
#include "program/engine/LanguageEngine.h"
#include "program/engine/MediaTask.h"
#include "program/engine/Menu.h"
#include "program/engine/ProjectDoc.h"
#include "program/engine/ProjectRecords.h"
#include "program/engine/TimelineEngine.h"
#include "program/engine/VideoLibrary.h"
#include "rtl/Exceptions.h"
#include "rtl/Format.h"
#include "rtl/Numbers.h"
#include "rtl/Strings.h"
#include "vcl/Application.h"
#include "vcl/Dialogs.h"
#include "vcl/StringList.h"

namespace {

// A path that is more than blanks and control characters.
bool IsBlankPath(const WideString& path) {
  return std::all_of(path.begin(), path.end(), [](char16_t c) { return c <= u' '; });
}

// A file the open may hand on to be read: a regular file. The paths come from the project, so
// any of them may name a FIFO (whose reader would wait for a writer) or a device (which never
// ends); such a path counts as a missing file.
bool IsUsableFile(const WideString& path) {
  if (IsBlankPath(path)) return false;
  struct stat info {};
  return ::stat(platform::FileSystemPath(WideToUTF8(path)).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// A path the open leaves out because it names no file to read, listed with why: it is gone, or
// it is something that is no file (a folder, a pipe, a device).
AnsiString NoFileLine(const WideString& path) {
  struct stat info {};
  const bool there = ::stat(platform::FileSystemPath(WideToUTF8(path)).c_str(), &info) == 0;
  return WideToUTF8(path) + " (" + WideToUTF8(LanguageText(there ? u"INF_Refused_Unreadable" : u"INF_Refused_Missing")) +
         ")";
}

// Whether the project has a clip whose file is there: opening it decodes that file.
bool HasClipToDecode(TProjectDoc& doc) {
  auto record = std::make_unique<TProjectClipInfo>();
  for (int t = 0; t < doc.GetSlideshowCount(); ++t)
    for (int c = 0; c < doc.GetClipCount(t); ++c)
      if (doc.GetClipInfo(t, c, *record) && IsUsableFile(RecordText(record->FileName))) return true;
  return false;
}

// Null when the media libraries can be used; else the failure that names the one that cannot
// and why, for the box.
std::exception_ptr MediaLibrariesFailure() {
  try {
    DecoderLibrary.LoadAndStart(nullptr);
  } catch (const Exception& error) {
    WriteLog(error.Message());
    return std::current_exception();
  }
  return nullptr;
}

// A text an engine gives with its length asked first: never cut to a fixed buffer.
template <typename Get>
WideString EngineText(Get get) {
  const int length = get(nullptr, 0);
  if (length <= 0) return {};
  std::vector<char16_t> buffer(static_cast<size_t>(length) + 1, 0);
  get(buffer.data(), length + 1);
  return WideString(buffer.data());
}

// True when every byte of a record is zero.
template <typename Record>
bool AllZero(const Record& record) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
  return std::all_of(bytes, bytes + sizeof record, [](uint8_t byte) { return byte == 0; });
}

// A source's whole length in seconds, as adding it to a title computes it; 0 without a usable
// frame rate.
double SourceLength(const TVideoInfo& info) {
  return info.frame_rate > 0 && std::isfinite(info.frame_rate) ? info.total_frames / info.frame_rate : 0.0;
}

// A number as the list of held values shows it: as short as it reads back.
AnsiString NumberText(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return AnsiString(text, result.ptr);
}

// "volume was 900, now 200; length (s) was 100, now 4": the settings named in the language.
WideString HeldValuesText(const std::vector<THeldClipValue>& changes) {
  WideString parts;
  for (const THeldClipValue& change : changes) {
    if (!parts.empty()) parts += u"; ";
    parts += LanguageFormat(u"INF_ProjectValueHeld", {WideToUTF8(LanguageText(change.Setting)),
                                                      NumberText(change.Stored), NumberText(change.Held)});
  }
  return parts;
}

WideString DefaultMenuBackground() {
  WideString programFolder, ignored;
  WideGetAppPaths(u"", u"", programFolder, ignored);
  return WideIncludeTrailingBackslash(programFolder) + u"templates/Landscape/sea1/midbackgnd.jpg";
}

}  // namespace

// ---- the entries ----------------------------------------------------------------------------

void TMainForm::acLoadProjExecute(TObject*) {
  if (FProjectBusy) return;
  WideString fileName;
  {
    TOpenDialog dialog(nullptr);
    dialog.SetFilter(WideToUTF8(LanguageText(u"PF_ProjectFilter")));
    if (!dialog.Execute()) return;
    fileName = UTF8ToWide(dialog.FileName());
  }
  if (fileName.empty() || !OpenProject(fileName)) return;
  SetCaption(WideToUTF8(FAppTitle + u" - " + fileName));
  SelectAfterOpen();
}

void TMainForm::SelectAfterOpen() {
  // The library's last source is selected, as after an import. The storyboard shows the
  // current title selected, so the panel describes that title, as a click on it does.
  SelectSource(pvTessaly->PhotoItems()->Count() - 1);
  tvStoryBoardClick(tvStoryBoard);
}

// The project extension of the configured product; empty for a product without projects.
// The program's own default name saves ".kzm" projects (its file dialogs offer them).
static WideString ProjectExtensionOfProduct() {
  const WideString product = AppConfig.ReadString(u"System", u"FullName", u"");
  if (product == u"Zelvantic Tessaly" || product == u"Zelvantic Palomir" || product == u"Zelvantic Brantwell")
    return u".kzm";
  if (product == u"Corvanel Quorrin") return u".jx";
  return {};
}

bool TMainForm::IsProjectFile(const WideString& FileName) {
  const WideString extension = ProjectExtensionOfProduct();
  return !extension.empty() && WideLowerCase(WideExtractFileExt(FileName)) == extension;
}

bool TMainForm::OpenCommandLineProject(const WideString& Argument) {
  // A product without projects takes no argument.
  const WideString extension = ProjectExtensionOfProduct();
  if (Argument.empty() || extension.empty()) return false;
  // A name with the product's extension is opened (or said to be missing); so is any other
  // file there is: a project saved under another extension opens, and a file that is no
  // project is named with the reason, never passed over in silence. An argument that names
  // no file and no project is no project. The open runs the target's click handler itself
  // when the project was read.
  if (Argument.find(extension) == WideString::npos && !IsUsableFile(Argument)) return false;
  return OpenProject(Argument);
}

void TMainForm::OpenProjectLater(const WideString& FileName) {
  // One open per drop: the last project dropped is the one opened.
  const bool posted = !FPendingProject.empty();
  FPendingProject = FileName;
  if (!posted && HandleAllocated()) PostMessageW(Handle(), WM_OPEN_PROJECT, 0, 0);
}

void TMainForm::WMOpenProject(TMessage& message) {
  message.Result = 0;
  const WideString fileName = std::move(FPendingProject);
  FPendingProject.clear();
  if (fileName.empty() || FClosing) return;
  if (OpenProject(fileName)) SelectAfterOpen();
}

// ---- opening ----------------------------------------------------------------------------------

bool TMainForm::OpenProject(const WideString& FileName) {
  if (FProjectBusy || FOpeningProject) return false;
  if (IsProjectModified()) {
    const int answer = MessageBoxW(Handle(), LanguageText(u"lbl_Save_Info_Caption").c_str(),
                                   LanguageText(u"Info_Title").c_str(), MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDYES) {
      acSaveExecute(this);
      if (!FSaved) return false;
    } else if (answer != IDNO) {
      return false;
    }
  }
  WideString failure;
  std::exception_ptr libraryFailure;
  if (!BeginProjectWork()) return false;
  FMenuRefusal.clear();
  {
    FOpeningProject = true;
    struct TEnd {
      TMainForm* form;
      ~TEnd() {
        form->FOpeningProject = false;
        form->EndProjectWork();
      }
    } end{this};
    TProjectDoc doc;
    // Taken before the read: a change made while it reads counts as a change made after it.
    const TFileStamp stamp = StampOfFile(FileName);
    if (!doc.LoadFromFile(FileName)) {
      failure = doc.ErrorText().empty() ? FileName : doc.ErrorText();
    } else if (HasClipToDecode(doc) && (libraryFailure = MediaLibrariesFailure())) {
      // Without the media libraries every clip would be left out and the titles opened
      // empty, for a Save to write over the project: the storyboard stays as it is.
    } else {
      ShowPage(kPageEdit, false);
      Application->ProcessMessages();
      StopAllPlayback();
      ClearStoryboardForProject();
      LoadProjectContent(doc);
      FHasProjectFile = true;
      FProjectFileName = FileName;
      FUnreadMenuFile = FMenuRefusal.empty() ? WideString() : FileName;
      FLeftOutFile = FLeftOutClips.empty() ? WideString() : FileName;
      FProjectFileStamp = stamp;
      SetCaption(WideToUTF8(FAppTitle + u" - " + FileName));
    }
  }
  if (libraryFailure) {
    // The box that names the library, once the window takes input again, says too that the
    // project was not opened: the storyboard shown is still the one before.
    try {
      std::rethrow_exception(libraryFailure);
    } catch (const Exception& error) {
      AnsiString text = error.Message();
      if (!text.empty() && text.back() > '.') text += '.';
      libraryFailure = std::make_exception_ptr(
          Exception(text + "\r\n\r\n" + WideToUTF8(LanguageFormat(u"INF_ProjectNotOpened", {FileName}))));
    } catch (...) {
    }
    Application->HandleException(this, libraryFailure);
    return false;
  }
  if (!failure.empty()) {
    // Told once the window takes input again, so the message has the keyboard.
    MessageBoxW(Handle(),
                LanguageFormat(u"INF_ProjectLoadFailed", {WideToUTF8(failure)}).c_str(),
                LanguageText(u"Info_Title").c_str(), MB_OK | MB_ICONINFORMATION);
    return false;
  }
  // The target's handler lays out the page and puts its own default name in place; the
  // project's own folder and image name, when it has them, are put back over that default, so
  // that the opened project is the saved one.
  const AnsiString folder = beDVDOutDir->Text(), image = edtISOFileName->Text();
  if (rbDVDFolder->Checked()) rbDVDFolderClick(rbDVDFolder);
  if (rbISO->Checked()) rbISOClick(rbISO);
  if (!IsBlankPath(UTF8ToWide(folder))) beDVDOutDir->SetText(folder);
  if (!IsBlankPath(UTF8ToWide(image))) edtISOFileName->SetText(image);
  if (!FMenuRefusal.empty()) {
    MessageBoxW(Handle(), LanguageFormat(u"INF_ProjectMenuUnread", {WideToUTF8(FMenuRefusal)}).c_str(),
                LanguageText(u"Info_Title").c_str(), MB_OK | MB_ICONWARNING);
    FMenuRefusal.clear();
  }
  return true;
}

void TMainForm::ClearStoryboardForProject() {
  for (size_t i = FTimelines.size(); i-- > 0;) {
    if (FMenu) FMenu->RemoveTitle(static_cast<int32_t>(i));
    DestroyTimeline(FTimelines[i]);
  }
  FTimelines.clear();
  FTimeline = 0;
  FSelectedClip = 0;
  FSelectedTrans = 0;
  FSelIsTransition = false;
  TTreeNodes* nodes = tvStoryBoard->Items();
  TTreeNode* root = nodes->GetFirstNode();
  if (!root) {
    root = nodes->AddChild(nullptr, "DVD-Video");
    nodes->AddChild(root, "Titleset1");
    tvStoryBoard->FullExpand();
  }
  if (root->Count() == 0) nodes->AddChild(root, "Titleset1");
  // The first title stays selected while the others go, so no change of title runs.
  TTreeNode* first = root->Item(0);
  FCurrentTitle = 0;
  tvStoryBoard->SetSelected(first);
  while (root->Count() > 1) root->GetLastChild()->Delete();
  first->SetText("Titleset1");
  first->SetImageIndex(1);
  FCurrentTitle = 0;
  CreateTitleTimeline();
}

// ---- loading ------------------------------------------------------------------------------------

bool TMainForm::CheckProjectFiles(TProjectDoc& Doc, int TitleCount, TStrings* Missing) {
  bool all = true;
  auto record = std::make_unique<TProjectClipInfo>();
  for (int t = 0; t < TitleCount; ++t)
    for (int c = 0; c < Doc.GetClipCount(t); ++c) {
      if (!Doc.GetClipInfo(t, c, *record)) continue;
      const WideString path = RecordText(record->FileName);
      if (IsUsableFile(path)) continue;
      all = false;
      if (!IsBlankPath(path) && Missing->IndexOf(NoFileLine(path)) < 0) Missing->Add(NoFileLine(path));
    }
  return all;
}

bool TMainForm::LoadProjectContent(TProjectDoc& Doc) {
  const TAddingTogether together(*this);
  FLeftOutClips.clear();
  TStringList missing;
  const int titles = Doc.GetSlideshowCount();
  CheckProjectFiles(Doc, titles, &missing);

  std::unique_ptr<TProcessForm> wait(
      TProcessForm::CreateInfo(Handle(), WideToUTF8(LanguageFormat(u"Info_LoadFiles2", {1, std::max(titles, 1)}))));
  ProcessForm = wait.get();
  wait->lblinfo->SetCaption(LanguageFormat(u"Info_LoadFiles2", {1, std::max(titles, 1)}));
  wait->Show();
  wait->Repaint();

  // The titles get their windows when they are first shown: a project of many titles costs
  // a window and its painting surface only for the title on screen.
  FDeferTimelineWindows = true;
  struct TEndDefer {
    TMainForm* form;
    ~TEndDefer() { form->FDeferTimelineWindows = false; }
  } endDefer{this};
  TTreeNode* root = tvStoryBoard->Items()->GetFirstNode();
  auto record = std::make_unique<TProjectClipInfo>();
  for (int t = 0; t < titles; ++t) {
    if (ProcessForm == wait.get()) wait->lblinfo->SetCaption(LanguageFormat(u"Info_LoadFiles2", {t + 1, titles}));
    Application->ProcessMessages();
    for (int c = 0; c < Doc.GetClipCount(t); ++c) {
      const WideString clipName = LanguageFormat(u"INF_ProjectClipName", {c + 1, t + 1});
      if (!Doc.GetClipInfo(t, c, *record)) {
        FLeftOutClips.push_back(clipName);
        continue;
      }
      double transitionLength = 0;
      const bool added = Doc.GetClipTransitionLength(t, c, transitionLength)
                             ? AddVideoClip(*record, transitionLength, &missing)
                             : AddVideoClip(*record, std::nullopt, &missing);
      if (!added) FLeftOutClips.push_back(clipName + u": " + RecordText(record->FileName));
    }
    if (t < titles - 1) {
      for (EngineHandle timeline : FTimelines) ShowWindow(GetTimelineHwnd(timeline), SW_HIDE);
      CreateTitleTimeline(false);
      TTSetIsMenuThumbnail(TDGetTrack(GetTimelineDoc(FTimeline), kTimelineVideoTrack, 0), -1);
      // Named after the node count before the add, the root included: the title's number.
      const int nodeCount = tvStoryBoard->Items()->Count();
      tvStoryBoard->Items()->AddChild(root, "Titleset" + IntToStr(nodeCount));
      TTreeNode* added = root->GetLastChild();
      tvStoryBoard->SetSelected(added);
      added->SetImageIndex(1);
    }
    if (FMenu) FMenu->InsertTitle(t);
    FCurrentTitle = root->Count() - 1;
    Application->ProcessMessages();
    RegisterTimelineCallbacks(FTimelines[static_cast<size_t>(FCurrentTitle)]);
  }
  // A project without titles still leaves the one empty title in the menu's list.
  if (titles == 0 && FMenu) FMenu->InsertTitle(0);
  FDeferTimelineWindows = false;
  for (size_t i = 0; i < FTimelines.size(); ++i)
    if (static_cast<int>(i) != FCurrentTitle) ShowWindow(GetTimelineHwnd(FTimelines[i]), SW_HIDE);
  ShowWindow(TitleTimelineWindow(FCurrentTitle), SW_SHOW);
  ShowTitleAdded();

  if (std::unique_ptr<TDVDBurnerParam> burner = Doc.GetDvdBurnerParam()) {
    edtLV->SetText(WideToUTF8(RecordText(burner->VolumeLabel)));
    if (burner->IsISO != 0)
      rbISO->SetChecked(true);
    else if (burner->IsDVDFolder != 0)
      rbDVDFolder->SetChecked(true);
    else
      rbDVD->SetChecked(true);
    if (burner->TVStandard == 0)
      rbNTSC->SetChecked(true);
    else
      rbPAL->SetChecked(true);
    if (burner->AspectRatio == 0)
      rb43->SetChecked(true);
    else
      rb169->SetChecked(true);
    if (burner->DiscType == 0 || burner->DiscType == 1) cbDVDType->SetItemIndex(burner->DiscType);
    if (burner->Quality >= 0 && burner->Quality <= 2) cbVideoquality->SetItemIndex(burner->Quality);
    beDVDOutDir->SetText(WideToUTF8(RecordText(burner->DVDFolder)));
    edtISOFileName->SetText(WideToUTF8(RecordText(burner->ISOFile)));
  }
  if (ProcessForm == wait.get()) ProcessForm = nullptr;
  wait.reset();

  if (FMenu) {
    // A menu the manager refuses (damaged, or from a newer version) leaves the menu shown as it
    // was; the open then says so, and the file's own menu is not saved over unasked.
    Doc.RestoreMenuXml(FMenu->MenuMgr, FMenuRefusal);
    std::unique_ptr<char16_t[]> text;
    int32_t size = 0;
    const bool hasText = Doc.GetMenuXml(text, size);
    TLSetMenuXml(FMenu->TitleList, hasText ? text.get() : nullptr);
    CheckMenuFiles(titles, &missing);
  }

  if (missing.Count() > 0) {
    std::unique_ptr<TErrorInfoForm> list(
        TErrorInfoForm::CreateList(&missing, WideToUTF8(LanguageText(u"Add_Error_File_to_Form"))));
    list->ShowModal();
  }
  UpdateTimeLabel(0);
  return true;
}

void TMainForm::CheckMenuFiles(int TitleCount, TStrings* Missing) {
  const EngineHandle manager = FMenu->MenuMgr;
  auto addMissing = [Missing](const WideString& path) {
    if (!IsBlankPath(path) && Missing->IndexOf(NoFileLine(path)) < 0) Missing->Add(NoFileLine(path));
  };
  // Every page from the first, whichever page the restored menu made current; the first page
  // is current again afterwards.
  while (MGPrevMenuPage(manager) != 0) {}
  const WideString defaultBackground = DefaultMenuBackground();
  for (EngineHandle page = MGGetCurrentPage(manager); page != 0;) {
    const WideString picture =
        EngineText([page](char16_t* buffer, int capacity) { return MDGetXmlBkgdPic(page, buffer, capacity); });
    if (!IsUsableFile(picture)) {
      addMissing(picture);
      MDSetBackgndPicture(page, defaultBackground.c_str());
    } else if (MDSetBackgndPicture(page, picture.c_str()) == 0) {
      // There, but not a picture the page can draw (the page's own check, given the picture
      // it already names): named now rather than when a disc's menu is made from it.
      const AnsiString line =
          WideToUTF8(picture) + " (" + WideToUTF8(LanguageText(u"INF_ProjectMenuPictureUnreadable")) + ")";
      if (Missing->IndexOf(line) < 0) Missing->Add(line);
      MDSetBackgndPicture(page, defaultBackground.c_str());
    }
    const WideString music =
        EngineText([page](char16_t* buffer, int capacity) { return MDGetBackgndAudio(page, buffer, capacity); });
    if (!music.empty() && !IsUsableFile(music)) {
      addMissing(music);
      MDSetBackgndAudio(page, u"");
    }
    page = MGNextMenuPage(manager) != 0 ? MGGetCurrentPage(manager) : 0;
  }
  while (MGPrevMenuPage(manager) != 0) {}
  const auto list = static_cast<uintptr_t>(FMenu->TitleList);
  for (int t = 0; t < TitleCount; ++t) {
    const WideString thumbnail = EngineText(
        [list, t](char16_t* buffer, int capacity) { return TLGetTitleThumbnailPath(list, t, buffer, capacity); });
    if (IsBlankPath(thumbnail) || IsUsableFile(thumbnail)) continue;
    TLSetTitleThumbnailPath(list, t, u" ");
    addMissing(thumbnail);
  }
}

// ---- one clip -------------------------------------------------------------------------------------

bool TMainForm::AddVideoClip(const TProjectClipInfo& Stored, std::optional<double> TransitionLength,
                             TStrings* Unreadable) {
  const WideString name = RecordText(Stored.FileName);
  // A clip whose file is gone (or is no file to read) is left out; the open lists it.
  if (!IsUsableFile(name)) return false;
  // A file that is there but cannot be a source is as lost to the user: it is left out and
  // listed with the gone ones, with the reason (once, however many clips use it).
  const AnsiString listed = WideToUTF8(name) + " (";
  const auto alreadyListed = [&] {
    if (Unreadable)
      for (int i = 0; i < Unreadable->Count(); ++i)
        if (Unreadable->Strings(i).starts_with(listed)) return true;
    return false;
  };
  const auto leaveOut = [&] {
    if (Unreadable && !alreadyListed()) Unreadable->Add(listed + WideToUTF8(RefusalReason(name)) + ")");
  };
  const WideString extension = WideLowerCase(WideExtractFileExt(name));
  if (extension.empty() || LanguageText(u"VF_VideoFilter").find(extension) == WideString::npos) {
    leaveOut();
    return false;
  }
  int index = LibraryIndexOf(name);
  bool added = false;
  if (index < 0) {
    // A file an earlier clip found unreadable is not decoded again.
    if (alreadyListed()) return false;
    bool decoded = false;
    try {
      decoded = AddFileToLibrary(0, name, nullptr);
    } catch (const Exception& error) {
      WriteLog(error.Message());
    }
    if (!decoded) {
      WriteLog("Can not Create Decoder!");
      leaveOut();
      return false;
    }
    index = FVideoLibrary->GetCount() - 1;
    added = true;
  }
  const WideString thumbnail = FVideoLibrary->GetThumbnailName(index);

  TVideoInfo info{};
  FVideoLibrary->GetVideoInfo(index, info);
  // The stored numbers are held to the file as it is now; the clip is named with what changed.
  auto held = std::make_unique<TProjectClipInfo>(Stored);
  const TProjectClipInfo& Record = *held;
  const std::vector<THeldClipValue> changes =
      HoldClipToSource(*held, TransitionLength, {SourceLength(info), info.Width, info.Height});
  if (!changes.empty() && Unreadable) Unreadable->Add(listed + WideToUTF8(HeldValuesText(changes)) + ")");

  const EngineHandle clip = TCCreate(kTimelineVideoClip);
  TMediaTask* task = FTaskMgr->TaskList()->Add(name, 0);
  TCSetClipID(clip, task->ID);
  task->SetResizeStyle(Record.ResizeStyle);
  task->LoadInfo();
  TCSetClipVideoWidth(clip, info.Width);
  TCSetClipVideoHeight(clip, info.Height);

  TCSetFileName(clip, name.c_str());
  TCSetBeginTime(clip, Record.BeginTime);
  TCSetThumbnailPath(clip, thumbnail.c_str());
  // The physical length is the source's whole length, as when the file was first added (it
  // bounds how far the clip can be lengthened), and the clip's own length is the stored one:
  // a clip trimmed at its start keeps its end.
  TCSetPhysicalBegin(clip, Record.PhysicalBegin);
  TCSetPhysicalLength(clip, SourceLength(info));
  TCSetLength(clip, Record.Length);
  TCSetAudioFadeIn(clip, Record.AudioFadeIn);
  TCSetAudioFadeOut(clip, Record.AudioFadeOut);
  TCSetVolume(clip, Record.Volume);
  TCSetAudioMute(clip, Record.AudioMute);
  TCSetBrightness(clip, Record.Brightness);
  TCSetContrast(clip, Record.Contrast);
  TCSetSaturation(clip, Record.Saturation);
  // A crop, subtitle or watermark setting stored as nothing but zeros is how a clip without one
  // is saved: such a clip gets none again (the clip editor then offers its own defaults).
  if (Record.CropPresent != 0 && !AllZero(Record.CropRect)) TCSetCropRect(clip, &Record.CropRect);
  TCSetResizeStyle(clip, Record.ResizeStyle);
  if (!AllZero(Record.SubPicRec)) TCSetClipSubPicRec(clip, &Record.SubPicRec);
  TCSetFlipFlag(clip, Record.FlipFlag);
  TCSetFilterFlag(clip, Record.FilterFlag);
  TCSetDeintelace(clip, Record.Deinterlace);
  auto mark = std::make_unique<TWaterMarkData>();
  std::memset(mark.get(), 0, sizeof *mark);
  const TProjectWaterMark& block = Record.WaterMark;
  const bool hasWaterMark = !AllZero(block);
  mark->enabled = static_cast<uint8_t>(block.Enabled);
  mark->kind = static_cast<uint8_t>(block.Kind);
  std::copy(std::begin(block.ImageFile), std::end(block.ImageFile), mark->imageFile);
  std::copy(std::begin(block.Text), std::end(block.Text), mark->text);
  std::copy(std::begin(block.FontName), std::end(block.FontName), mark->fontName);
  mark->textColor = block.TextColor;
  mark->fontSize = block.FontSize;
  mark->textStyle = block.TextStyle;
  mark->transparency = block.Transparency;
  mark->left = block.Left;
  mark->top = block.Top;
  mark->width = block.Width;
  mark->height = block.Height;
  if (hasWaterMark) TCSetWaterMarkData(clip, mark.get());

  const TTreeNode* root = tvStoryBoard->Items()->GetFirstNode();
  if (root && root->Count() > 0 && !FTimelines.empty()) {
    GetCurrentTimelineDoc();
    FVideoTrack = TDGetTrack(FTimelineDoc, kTimelineVideoTrack, 0);
    // A title's first clip gives the title its picture in the menu: the menu page makes it.
    if (TDGetLength(FTimelineDoc) == 0.0) TTSetIsMenuThumbnail(FVideoTrack, -1);
    // The clip's and the transition's pictures are set when they are first drawn (the
    // timeline asks for them), so opening decodes no picture and a title never shown holds none.
    TTInsertClipIndex(FVideoTrack, clip, -1);
    const WideString id = RecordText(Record.TransitionID);
    if (!id.empty()) {
      // The exact length when the project has one; else its whole seconds.
      const EngineHandle transition = TTSetClipTailTransID(
          FVideoTrack, clip, id.c_str(), TransitionLength.value_or(static_cast<double>(Record.TransitionLength)));
      TRSetTransID(transition, id.c_str());
    }
    GetCurrentTimelineDoc();
    FVideoTrack = TDGetTrack(FTimelineDoc, kTimelineVideoTrack, 0);
    UpdateTimeline(FTimelines[static_cast<size_t>(FCurrentTitle)]);
  }
  TCRelease(clip);
  if (added) {
    const int32_t last = FVideoLibrary->GetCount() - 1;
    AddSourceToView(WideExtractFileName(FVideoLibrary->GetFilePath(last)), FVideoLibrary->GetThumbnailName(last));
  }
  return true;
}
