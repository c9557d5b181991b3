// Source import: the open command, files dropped from the desktop, the decoding check and
// thumbnail of each new source, the library view's selection and information, dragging
// sources onto a title's timeline, and the source list carried from one run to the next.

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>

#include "engines/QM_Timeline/TimelineApi.h"
#include "platform/kernel/FileApi.h"
#include "platform/kernel/KernelObject.h"
#include "platform/ole/Ole.h"
#include "platform/user/DropFiles.h"
#include "platform/user/WinUser.h"
#include "program/app/ErrorInfo.h"
#include "program/app/MainForm.h"
#include "program/app/Process.h"
#include "program/app/Properties.h"
#include "program/app/SharedRoutines.h"
#include "program/controls/FSPhotoView.h"
#include "program/core/Config.h"
#include "program/core/LogFile.h"
#include "program/core/WideFileUtils.h"
#include "program/engine/EngineBinding.h"
#include "program/engine/FileDrop.h"
#include "program/engine/LanguageEngine.h"
#include "program/engine/MediaDecode.h"
#include "program/engine/SourcesList.h"
#include "program/engine/VideoLibrary.h"
#include "rtl/Exceptions.h"
#include "rtl/Format.h"
#include "rtl/Strings.h"
#include "vcl/Application.h"
#include "vcl/Dialogs.h"
#include "vcl/Screen.h"
#include "vcl/StringList.h"

namespace {

WideString SystemValue(const char16_t* key) { return AppConfig.ReadString(u"System", key, u""); }

// The close waits while a scope runs (and is carried out when it ends).
using TCloseButtonOff = TMainForm::TCloseHold;

// The hourglass while a scope runs; the cursor before it comes back however it ends.
class THourglass {
 public:
  THourglass() : m_saved(Screen->Cursor()) { Screen->SetCursor(crHourGlass); }
  ~THourglass() { Screen->SetCursor(m_saved); }
  THourglass(const THourglass&) = delete;
  THourglass& operator=(const THourglass&) = delete;

 private:
  TCursor m_saved;
};

// A processor the program made over a decoder, destroyed with the scope.
class TOwnedProcessor {
 public:
  explicit TOwnedProcessor(TEngineHandle source)
      : m_handle(source ? DataProcessLibrary.CreateVideoProcessor(source, 0, -1.0) : 0) {}
  ~TOwnedProcessor() {
    if (m_handle) DataProcessLibrary.DestroyVideoProcessor(m_handle);
  }
  TOwnedProcessor(const TOwnedProcessor&) = delete;
  TOwnedProcessor& operator=(const TOwnedProcessor&) = delete;
  TEngineHandle Get() const { return m_handle; }

 private:
  TEngineHandle m_handle;
};

// The type test of the library: the extension, lower case with its dot, occurs in the video
// filter text. A name without an extension never passes.
bool InVideoFilter(const WideString& fileName) {
  const WideString extension = WideLowerCase(WideExtractFileExt(fileName));
  if (extension.empty()) return false;
  return LanguageText(u"VF_VideoFilter").find(extension) != WideString::npos;
}

// Sound files: a drop hands them on, so that they are named among the refused files (they
// have no pictures) instead of vanishing without a word.
bool IsSoundFile(const WideString& fileName) {
  static const char16_t* const kExtensions[] = {u".mp3", u".wav", u".wma", u".m4a", u".aac", u".ogg",
                                                u".oga", u".opus", u".flac", u".ac3", u".mp2", u".mpa",
                                                u".aif", u".aiff", u".amr", u".ape", u".mka"};
  const WideString extension = WideLowerCase(WideExtractFileExt(fileName));
  return std::any_of(std::begin(kExtensions), std::end(kExtensions), [&](const char16_t* known) { return extension == known; });
}

bool IsPictureFile(const WideString& fileName) {
  static const char16_t* const kExtensions[] = {u".jpg", u".jpeg", u".png", u".bmp", u".gif", u".tif", u".tiff"};
  const WideString extension = WideLowerCase(WideExtractFileExt(fileName));
  return std::any_of(std::begin(kExtensions), std::end(kExtensions), [&](const char16_t* known) { return extension == known; });
}

// The project extension of the configured product: ".kzm" or ".jx"; empty for other names.
WideString ProjectExtension() {
  const WideString fullName = SystemValue(u"FullName");
  if (fullName == u"Zelvantic Tessaly" || fullName == u"Zelvantic Palomir" || fullName == u"Zelvantic Brantwell")
    return u".kzm";
  if (fullName == u"Corvanel Quorrin") return u".jx";
  return {};
}

WideString FileNameWithoutExtension(const WideString& path) {
  const WideString name = WideExtractFileName(path);
  const WideString extension = WideExtractFileExt(name);
  return name.substr(0, name.size() - extension.size());
}

}  // namespace

bool TMainForm::SourceLengthUsable(const TVideoInfo& Info) {
  // A decoder that reports no frame rate gives no length: dividing by it would make one
  // infinite (or NaN) and let the file through.
  if (!(Info.frame_rate > 0) || !std::isfinite(Info.frame_rate)) return false;
  const double seconds = Info.total_frames / Info.frame_rate;
  return std::isfinite(seconds) && seconds >= 1.0;
}

void TMainForm::InitSourceImport() {
  FSourcesList = std::make_unique<TFileSourcesList>(UTF8ToWide(GetMyDocumentsPath()));
  pvTessaly->OnClick = TNotifyEvent(this, &TMainForm::pvTessalyClick);
  pvTessaly->OnSelectItem = TFSLVSelectItemEvent(this, &TMainForm::pvTessalySelectItem);
  pvTessaly->OnChange = TFSLVChangeEvent([this](TObject* sender, TFSListItem*, TItemChange) { pvTessalyChange(sender); });
  pvTessaly->OnMouseDown = TMouseEvent(this, &TMainForm::pvTessalyMouseDown);
  pvTessaly->OnMouseMove = TMouseMoveEvent(this, &TMainForm::pvTessalyMouseMove);
  pvTessaly->OnMouseUp = TMouseEvent(this, &TMainForm::pvTessalyMouseUp);
}

AnsiString TMainForm::SaveSourcesList() {
  if (!FSourcesList) return {};
  TSourceDataArray sources;
  if (FVideoLibrary) {
    for (int32_t i = 0; i < FVideoLibrary->GetCount(); ++i) {
      TSourceData source;
      source.FileName = FVideoLibrary->GetFilePath(i);
      source.ThumbnailName = FVideoLibrary->GetThumbnailName(i);
      FVideoLibrary->GetVideoInfo(i, source.VideoInfo);
      FVideoLibrary->GetAudioInfo(i, source.AudioInfo);
      FILETIME time{};
      FVideoLibrary->GetVideoChangeTime(i, time);
      source.dwLowDateTime = time.dwLowDateTime;
      source.dwHighDateTime = time.dwHighDateTime;
      sources.push_back(std::move(source));
    }
  }
  // A list found unreadable before the close was named at the start-up, with what becomes of
  // this run's clips.
  const bool named = !FSourcesList->UnreadableReason().empty();
  AnsiString failure;
  try {
    FSourcesList->WriteSources(sources);
  } catch (const Exception& error) {
    // The window closes all the same; the previous list stays whole on disk.
    WriteLog(error.Message());
    if (!named) failure = error.Message();
  }
  FSourcesList.reset();
  return failure;
}

// ---- the open command ----------------------------------------------------------------------

void TMainForm::acLoadFilesExecute(TObject*) {
  TCloseButtonOff closeOff(this);
  std::unique_ptr<TOpenDialog> dialog = std::make_unique<TOpenDialog>(this);
  dialog->SetFilter(WideToUTF8(LanguageText(u"VF_VideoFilter")));
  dialog->SetOptions(TOpenOptions{ofHideReadOnly, ofNoChangeDir, ofAllowMultiSelect, ofFileMustExist, ofEnableSizing});
  if (!dialog->Execute()) return;
  StopAllPlayback();
  Application->ProcessMessages();
  THourglass hourglass;
  AddFiles(dialog->Files(), nullptr);
  const int count = pvTessaly->PhotoItems()->Count();
  if (count > 0) {
    ShowInfoPanel(4, 0);
    SelectSource(count - 1);
  }
}

// ---- adding files --------------------------------------------------------------------------

void TMainForm::AddFiles(TStrings* Files, void* DecodeParams) {
  if (!Files) return;
  // Without the media libraries no file would open: the box names the one missing, once.
  if (!DecodersUsable(this)) return;
  TStringList failures;
  {
    const TAddingTogether together(*this);
    TCloseButtonOff closeOff(this);
    std::unique_ptr<TProcessForm> overlay(
        TProcessForm::CreateInfo(Handle(), WideToUTF8(LanguageText(u"Info_LoadFiles2"))));
    ProcessForm = overlay.get();
    overlay->Show();
    TFSPhotoList* items = pvTessaly->PhotoItems();
    items->BeginUpdate();
    struct TEndUpdate {
      TFSPhotoList* items;
      ~TEndUpdate() { items->EndUpdate(); }
    } endUpdate{items};
    const int total = Files->Count();
    // Each new file is looked at ahead, while the one before it is added.
    for (int i = 0; i < total; ++i)
      if (const WideString path = UTF8ToWide(Files->Strings(i)); !IsInLibrary(path) && InVideoFilter(path))
        DecoderLibrary.LookAhead(path.c_str());
    for (int i = 0; i < total; ++i) {
      const WideString path = UTF8ToWide(Files->Strings(i));
      if (IsInLibrary(path)) continue;
      if (ProcessForm == overlay.get()) {
        overlay->lblinfo->SetCaption(LanguageFormat(u"Info_LoadFiles2", {i + 1, total}));
      }
      Application->ProcessMessages();
      if (!InVideoFilter(path)) {
        failures.Add(RefusedFileLine(path));
        continue;
      }
      bool added = false;
      try {
        added = AddFileToLibrary(FVideoLibrary->GetCount(), path, DecodeParams);
      } catch (const Exception& error) {
        // An engine that cannot be loaded fails this file, not the whole import.
        WriteLog(error.Message());
      }
      if (!added) {
        WriteLog("Can not Create Decoder!");
        failures.Add(RefusedFileLine(path));
        continue;
      }
      const int32_t last = FVideoLibrary->GetCount() - 1;
      AddSourceToView(WideExtractFileName(FVideoLibrary->GetFilePath(last)), FVideoLibrary->GetThumbnailName(last));
    }
    if (ProcessForm == overlay.get()) ProcessForm = nullptr;
  }
  if (failures.Count() > 0) {
    // The close button stays off while the list is up.
    TCloseButtonOff closeOff(this);
    std::unique_ptr<TErrorInfoForm> list(
        TErrorInfoForm::CreateList(&failures, WideToUTF8(LanguageText(u"INF_Decoder_FailedList"))));
    list->ShowModal();
  }
}

AnsiString TMainForm::RefusedFileLine(const WideString& FileName) {
  const AnsiString name = WideToUTF8(WideExtractFileName(FileName));
  return name + " (" + WideToUTF8(RefusalReason(FileName)) + ")";
}

WideString TMainForm::RefusalReason(const WideString& FileName) {
  WideString reason;
  try {
    // What the file holds first: a sound file or a damaged video says so whatever its name.
    auto* video = new TVideoDecoder(FileName, nullptr, 0);
    const IntfPtr<IVideoDecoder> owner(video);
    int32_t width = 0, height = 0;
    const auto declaredSize = [&] { return DecoderLibrary.GetPictureSize(FileName.c_str(), &width, &height); };
    if (video->GetHandle()) {
      const TVideoInfo& info = *video->GetVideoInfo();
      if (InVideoFilter(FileName) && info.frame_rate > 0 && !SourceLengthUsable(info))
        reason = LanguageText(u"INF_Refused_TooShort");
    } else {
      switch (video->OpenStatus()) {
        case TVideoDecoder::kOpenPictureTooLarge:
          if (declaredSize()) reason = LanguageFormat(u"INF_Refused_PictureTooLarge", {width, height});
          break;
        case TVideoDecoder::kOpenVideoTooLarge:
          if (declaredSize()) reason = LanguageFormat(u"INF_Refused_VideoTooLarge", {width, height});
          break;
        case TVideoDecoder::kOpenEmptyFile: reason = LanguageText(u"INF_Refused_EmptyFile"); break;
        case TVideoDecoder::kOpenNotMedia: reason = LanguageText(u"INF_Refused_NotMedia"); break;
        case TVideoDecoder::kOpenCutOff: reason = LanguageText(u"INF_Refused_CutOff"); break;
        case TVideoDecoder::kOpenDamaged:
          reason = LanguageText(IsPictureFile(FileName) ? u"INF_Refused_DamagedPicture" : u"INF_Refused_Damaged");
          break;
        case TVideoDecoder::kOpenNoDecoder: reason = LanguageText(u"INF_Refused_NoDecoder"); break;
        case TVideoDecoder::kOpenTooManyTexts: reason = LanguageText(u"INF_Refused_TooManyTexts"); break;
        case TVideoDecoder::kOpenHeadersTooLarge: reason = LanguageText(u"INF_Refused_HeadersTooLarge"); break;
        case TVideoDecoder::kOpenFramesTooLarge: reason = LanguageText(u"INF_Refused_FramesTooLarge"); break;
        case TVideoDecoder::kOpenMemoryBound: reason = LanguageText(u"INF_Refused_MemoryBound"); break;
        case TVideoDecoder::kOpenTimeBound: reason = LanguageText(u"INF_Refused_TimeBound"); break;
        case TVideoDecoder::kOpenStalled: reason = LanguageText(u"INF_Refused_Stalled"); break;
        case TVideoDecoder::kOpenNoStream:
          reason = LanguageText(TAudioDecoder::Create(FileName, nullptr, 0)->GetHandle() ? u"INF_Refused_NoPictures"
                                                                                         : u"INF_Refused_NotMedia");
          break;
        default: break;
      }
    }
  } catch (const Exception& error) {
    WriteLog(error.Message());
  }
  if (!reason.empty()) return reason;
  // The content would do, the name does not: the type test goes by the extension.
  if (!InVideoFilter(FileName)) {
    const WideString extension = WideLowerCase(WideExtractFileExt(FileName));
    return extension.empty() ? LanguageText(u"INF_Refused_NoFileType")
                             : LanguageFormat(u"INF_Refused_FileType", {WideToUTF8(extension)});
  }
  return LanguageText(u"INF_Refused_Unreadable");
}

bool TMainForm::AddFileToLibrary(int, const WideString& FileName, void* DecodeParams) {
  IntfPtr<IVideoDecoder> video = TVideoDecoder::Create(FileName, DecodeParams, 0);
  if (!video->GetHandle()) return false;
  const TVideoInfo videoInfo = *video->GetVideoInfo();
  if (videoInfo.dwCapsFlag > 2) return false;
  TOwnedProcessor processor(video->GetHandle());
  if (!SourceLengthUsable(videoInfo)) return false;
  TAudioInfo audioInfo{};
  IntfPtr<IAudioDecoder> audio = TAudioDecoder::Create(FileName, DecodeParams, 0);
  if (audio->GetHandle()) audioInfo = *audio->GetAudioInfo();
  const WideString thumbnail = MakeSourceThumbnail(FileNameWithoutExtension(FileName), processor.Get());
  FILETIME changeTime{};
  GetFileWriteTime(FileName, changeTime);

  FVideoLibrary->SetFileName(FileName);
  const int32_t index = FVideoLibrary->InsertItem();
  // A file that went away since it was decoded gets no item.
  if (index < 0) return false;
  FVideoLibrary->SetCurrentIndex(index);
  FVideoLibrary->SetThumbnailName(thumbnail);
  FVideoLibrary->SetVideoInfo(videoInfo);
  FVideoLibrary->SetAudioInfo(audioInfo);
  FVideoLibrary->SetVideoChangeTime(changeTime);
  return true;
}

WideString TMainForm::MakeSourceThumbnail(const WideString& BaseName, EngineHandle Processor) {
  WideString name;
  TakeSnapshot(BaseName, Processor, false, name);
  return name;
}

void TMainForm::GetFileWriteTime(const WideString& FileName, FILETIME& Time) {
  const HANDLE file = CreateFileW(FileName.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE || !file) return;
  GetFileTime(file, nullptr, nullptr, &Time);
  CloseHandle(file);
}

bool TMainForm::IsInLibrary(const WideString& Path) {
  if (!FVideoLibrary) return false;
  for (int32_t i = 0; i < FVideoLibrary->GetCount(); ++i)
    if (FVideoLibrary->GetFilePath(i) == Path) return true;
  return false;
}

void TMainForm::AddSourceToView(const WideString& Caption, const WideString& ThumbnailFile) {
  pvTessaly->PhotoItems()->AddFile(WideToUTF8(Caption), ThumbnailFile);
  pnlStart->SetVisible(pvTessaly->PhotoItems()->Count() == 0);
  pvTessaly->SetVisible(!pnlStart->Visible());
}

// ---- the source list -----------------------------------------------------------------------

bool TMainForm::RestoreSources() {
  if (!FSourcesList || !FVideoLibrary) return false;
  TFSPhotoList* items = pvTessaly->PhotoItems();
  items->BeginUpdate();
  struct TEndUpdate {
    TFSPhotoList* items;
    ~TEndUpdate() { items->EndUpdate(); }
  } endUpdate{items};
  for (const TSourceData& source : FSourcesList->ReadSources()) {
    if (IsInLibrary(source.FileName) || !WideFileExists(source.FileName) || !WideFileExists(source.ThumbnailName))
      continue;
    // An entry without a frame rate has no length: it could only make clips of infinite length.
    if (!(source.VideoInfo.frame_rate > 0)) continue;
    FVideoLibrary->SetFileName(source.FileName);
    const int32_t index = FVideoLibrary->InsertItem();
    if (index < 0) continue;
    FVideoLibrary->SetCurrentIndex(index);
    FVideoLibrary->SetThumbnailName(source.ThumbnailName);
    FVideoLibrary->SetVideoInfo(source.VideoInfo);
    FVideoLibrary->SetAudioInfo(source.AudioInfo);
    FVideoLibrary->SetVideoChangeTime(FILETIME{source.dwLowDateTime, source.dwHighDateTime});
    AddSourceToView(WideExtractFileName(source.FileName), source.ThumbnailName);
  }
  return FVideoLibrary->GetCount() > 0;
}

void TMainForm::RestoreSourcesAtStartup() {
  bool restored = false;
  {
    THourglass hourglass;
    restored = RestoreSources();
  }
  if (restored) {
    // The library comes back with nothing selected: the panel describes no source the user
    // did not choose (a drop that follows leaves it so too), and asks for one.
    pvTessaly->ClearSelection();
    FPlaySource = 0;
    lblSlideInfo->SetCaption(u"");
    ShowInfoImage(-1);
    ShowInfoPanel(4, 1);
  }
}

// ---- files dropped from the desktop -------------------------------------------------------

void TMainForm::WMDropFiles(TMessage& message) {
  const auto drop = reinterpret_cast<HDROP>(message.WParam);
  DragAcceptFiles(Handle(), FALSE);
  struct TAcceptAgain {
    TMainForm* form;
    ~TAcceptAgain() {
      if (form->HandleAllocated()) DragAcceptFiles(form->Handle(), TRUE);
    }
  } acceptAgain{this};
  TCloseButtonOff closeOff(this);
  TStringList paths;
  const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  const WideString projectExtension = ProjectExtension();
  for (UINT i = 0; i < count; ++i) {
    // The name's whole length first: a path is never cut to a fixed buffer.
    const UINT length = DragQueryFileW(drop, i, nullptr, 0);
    WideString path(length, u'\0');
    path.resize(DragQueryFileW(drop, i, path.data(), length + 1));
    if (path.empty()) continue;
    const WideString extension = WideLowerCase(WideExtractFileExt(path));
    if (!projectExtension.empty() && extension == projectExtension) {
      // Opened once this drop has returned: the open replaces the whole storyboard.
      OpenProjectLater(path);
      continue;
    }
    if (InVideoFilter(path) || IsSoundFile(path)) paths.Add(WideToUTF8(path));
  }
  try {
    if (paths.Count() > 0) {
      pnlStart->SetVisible(false);
      AddFiles(&paths, nullptr);
    }
  } catch (...) {
    DragFinish(drop);
    throw;
  }
  message.Result = 0;
  DragFinish(drop);
  if (pvTessaly->PhotoItems()->Count() == 0) {
    ShowInfoPanel(2, 0);
    pnlStart->SetVisible(true);
  }
}

// ---- selection and information ------------------------------------------------------------

void TMainForm::SelectSource(int Index) {
  TFSPhotoList* items = pvTessaly->PhotoItems();
  if (items->Count() == 0 || Index < 0 || Index >= items->Count()) return;
  // The source selected is the only one: what was selected after it too loses its selection,
  // so that what the panel describes is what "Add to Title" adds.
  for (int i = 0; i < items->Count(); ++i)
    if (i != Index) items->GetItem(i)->SetSelected(false);
  items->GetItem(Index)->SetSelected(true);
  FPlaySource = 1;
  lblSlideInfo->SetCaption(WideExtractFileName(FVideoLibrary->GetFilePath(Index)));
  ShowInfoPanel(4, 0);
  ShowSourceInfo(Index);
  ShowInfoImage(2);
}

void TMainForm::ShowSourceInfo(int Index) {
  TVideoInfo info{};
  FVideoLibrary->GetVideoInfo(Index, info);
  edtFileName->SetText(WideToUTF8(FVideoLibrary->GetFilePath(Index)));
  // A photo is described as a picture.
  lblVideoInfo->SetCaption(LanguageText((info.dwCapsFlag & kMediaCapsStillPicture) ? u"LBL_PicInfo_Caption" : u"LBL_VidInfo_Caption"));
  // Rounded as the Properties window rounds it.
  lblLength->SetCaption(UTF8ToWide(FormatDuration(MediaLengthSeconds(info.total_frames, info.frame_rate))));
  lblReso->SetCaption(UTF8ToWide(std::to_string(info.Width) + " * " + std::to_string(info.Height)));
}

void TMainForm::ShowClickedSource() {
  const int index = pvTessaly->ItemIndex();
  if (index >= 0) {
    FPlaySource = 1;
    lblSlideInfo->SetCaption(WideExtractFileName(FVideoLibrary->GetFilePath(index)));
    ShowInfoPanel(4, 0);
    ShowSourceInfo(index);
    ShowInfoImage(2);
  } else {
    FPlaySource = 0;
    lblSlideInfo->SetCaption(u"");
    ShowInfoImage(-1);
    if (pvTessaly->PhotoItems()->Count() > 0) ShowInfoPanel(4, 1);
    else ShowInfoPanel(2, 0);
  }
  // The library's selection and the timeline's are never both shown.
  if (!FTimelines.empty()) {
    TDSelectClear(GetCurrentTimelineDoc());
    UpdateTimeline(FTimelines.at(static_cast<size_t>(FCurrentTitle)));
  }
}

void TMainForm::pvTessalyClick(TObject*) { ShowClickedSource(); }

void TMainForm::pvTessalySelectItem(TObject*, TFSListItem*, bool Selected) {
  if (Selected) ShowClickedSource();
}

void TMainForm::pvTessalyChange(TObject*) { StopAllPlayback(); }

