// The timeline engine's callbacks: what the main window does when the user selects, plays,
// deletes or changes something in a title's timeline, the pictures and transition identifiers
// the engine asks for, and the clips it asks for the files dropped on a timeline. The engine
// calls them on the GUI thread from inside its window procedure; they reach the window through
// MainForm and ignore their data word. No exception leaves them: the engine's C entry points
// lie between them and the message loop.

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <random>

#include "engines/QM_Timeline/TimelineApi.h"
#include "platform/kernel/FileApi.h"
#include "platform/user/WinUser.h"
#include "program/app/ErrorInfo.h"
#include "program/app/MainForm.h"
#include "program/app/SharedRoutines.h"
#include "program/controls/FSPhotoView.h"
#include "program/core/Config.h"
#include "program/core/LogFile.h"
#include "program/core/WideFileUtils.h"
#include "program/engine/LanguageEngine.h"
#include "program/engine/MediaDecode.h"
#include "program/engine/MediaTask.h"
#include "program/engine/Menu.h"
#include "program/engine/TimelineEngine.h"
#include "program/engine/VideoLibrary.h"
#include "program/engine/VideoPlayer.h"
#include "program/imaging/ClipPictures.h"
#include "rtl/Exceptions.h"
#include "rtl/Strings.h"
#include "vcl/Application.h"
#include "vcl/Bitmap.h"
#include "vcl/StringList.h"

namespace {

int RoundHalfUp(double value) { return static_cast<int>(std::floor(value + 0.5)); }

AnsiString LengthText(double seconds) { return FormatDuration(static_cast<Cardinal>(std::max(0, RoundHalfUp(seconds)))); }

AnsiString TreeText(TMainForm& form) {
  TTreeNode* node = form.tvStoryBoard->Selected();
  return node ? node->Text() : AnsiString();
}

AnsiString Utf8(const char16_t* text) { return text ? WideToUTF8(text) : AnsiString(); }

// The project extension of the configured product; empty for another product.
WideString ProjectExtension() {
  const WideString product = AppConfig.ReadString(u"System", u"FullName", u"");
  if (product == u"Zelvantic Tessaly" || product == u"Zelvantic Palomir" || product == u"Zelvantic Brantwell")
    return u".kzm";
  if (product == u"Corvanel Quorrin") return u".jx";
  return {};
}

// A dropped file new to the library goes in as an import does: decoded, checked, given a
// thumbnail and shown in the library view.
bool InsertDroppedSource(TMainForm& form, const WideString& path) {
  TVideoLibrary* library = form.VideoLibrary();
  if (!form.AddFileToLibrary(library->GetCount(), path, nullptr)) return false;
  const int32_t last = library->GetCount() - 1;
  form.AddSourceToView(WideExtractFileName(library->GetFilePath(last)), library->GetThumbnailName(last));
  return true;
}

// The callbacks registered with every title's timeline.
intptr_t TimelineEventCallback(intptr_t, int32_t code, intptr_t p3, intptr_t p4) {
  if (!MainForm) return 0;
  try {
    return MainForm->TimelineEvent(code, p3, p4);
  } catch (...) {
    Application->HandleException(MainForm, std::current_exception());
  }
  return 0;
}

intptr_t TimelineQueryCallback(intptr_t, int32_t code, intptr_t p3, intptr_t p4) {
  if (!MainForm) return 0;
  try {
    return MainForm->TimelineQuery(code, p3, p4);
  } catch (...) {
    Application->HandleException(MainForm, std::current_exception());
  }
  return 0;
}

void TimelineDrawCallback(intptr_t, intptr_t, intptr_t) {}

std::mt19937& RandomSource() {
  static std::mt19937 generator{std::random_device{}()};
  return generator;
}

}  // namespace

void TMainForm::RegisterTimelineCallbacks(EngineHandle Timeline) {
  SetTimelineEventCallback(Timeline, TimelineEventCallback, static_cast<intptr_t>(Timeline));
  SetTimelineQueryCallback(TimelineQueryCallback, reinterpret_cast<intptr_t>(this));
  SetTimelineDrawCallback(Timeline, TimelineDrawCallback, static_cast<intptr_t>(Timeline));
}

// ---- pictures ---------------------------------------------------------------------------

void TMainForm::SetClipPicture(EngineHandle Clip, const WideString& FileName) {
  try {
    // The element copies the picture, which the cache keeps at tile size for the next
    // element showing the same file.
    TCSetHBitmap(Clip, FClipPictures->Picture(WideToUTF8(FileName)));
  } catch (const Exception& error) {
    // A picture that cannot be read leaves the element with the engine's placeholder.
    WriteLog("Can not load picture " + WideToUTF8(FileName) + ": " + error.Message());
  }
}

void TMainForm::SetTransitionPicture(EngineHandle Transition, const WideString& Id) {
  WideString folder, own, common;
  WideGetAppPaths(u"Transitions/Thumbnail", Id + u".bmp", folder, own);
  WideGetAppPaths(u"Transitions/Thumbnail", u"trans.bmp", folder, common);
  if (!Id.empty() && WideFileExists(own)) SetClipPicture(Transition, own);
  else if (WideFileExists(common)) SetClipPicture(Transition, common);
}

// ---- the menu's title thumbnails -----------------------------------------------------------

namespace {

// The thumbnail of the library source the track's first clip was made from; empty when none.
WideString FirstClipThumbnail(TMainForm& form, EngineHandle track) {
  const char16_t* file = TCGetFileName(TTGetClip(track, 0));
  if (!file) return {};
  const int index = form.LibraryIndexOf(file);
  if (index < 0) return {};
  const WideString thumbnail = form.VideoLibrary()->GetThumbnailName(index);
  return !thumbnail.empty() && WideFileExists(thumbnail) ? thumbnail : WideString();
}

}  // namespace

void TMainForm::RefreshTitleThumbnail() {
  GetCurrentTimelineDoc();
  FVideoTrack = TDGetTrack(FTimelineDoc, 1, 0);
  if (TTGetClipCount(FVideoTrack) <= 0) return;
  int menuIndex = 0;
  if (FCurrentTitle > 0) {
    int filled = 0;
    for (int i = 0; i <= FCurrentTitle && i < static_cast<int>(FTimelines.size()); ++i)
      if (TDGetLength(GetTimelineDoc(FTimelines[static_cast<size_t>(i)])) > 0) ++filled;
    menuIndex = filled - 1;
  }
  const WideString thumbnail = FirstClipThumbnail(*this, FVideoTrack);
  if (!thumbnail.empty() && FMenu) FMenu->SetTitleThumbnail(menuIndex, thumbnail);
  // The source's picture stands in until the menu takes the title's own first picture.
  TTSetIsMenuThumbnail(FVideoTrack, -1);
}

void TMainForm::RefreshTitleThumbnailByIndex() {
  GetCurrentTimelineDoc();
  FVideoTrack = TDGetTrack(FTimelineDoc, 1, 0);
  if (TTGetClipCount(FVideoTrack) <= 0) return;
  const WideString thumbnail = FirstClipThumbnail(*this, FVideoTrack);
  if (!thumbnail.empty() && FMenu) FMenu->SetTitleThumbnail(FCurrentTitle, thumbnail);
  TTSetIsMenuThumbnail(FVideoTrack, -1);
}

// ---- events -------------------------------------------------------------------------------

intptr_t TMainForm::TimelineEvent(int32_t Code, intptr_t P3, intptr_t P4) {
  const auto element = static_cast<EngineHandle>(P4);
  switch (Code) {
    case kTimelineEventLengthChanged:
      if (TCGetType(element) == kTimelineTransition) lblTransLen->SetCaption(LengthText(TCGetLength(element)));
      break;
    case kTimelineEventChanged:
      RefreshTitleThumbnail();
      UpdateTimeLabel(0);
      // A panel that describes the title shows its length as the change left it.
      if (pnlSlideEditInfo->Visible()) DescribeSelectedTitle();
      break;
    case kTimelineEventDeleted:
      ClipsDeleted();
      break;
    case kTimelineEventDropBegins:
      // Each drop keeps its own failures: a list left by an earlier drop is not carried on.
      FDropDone = 0;
      FDropExpected = static_cast<int>(P3);
      FDropFailures = std::make_unique<TStringList>();
      FDropDecodersUsable.reset();
      if (FAddingTogether == 0) FSnapshotFailuresSaid.clear();
      break;
    case kTimelineEventSelectionCleared:
      FSelIsTransition = false;
      UpdateTransitionButtons();
      break;
    case kTimelineEventFirstClipChanged:
      RefreshTitleThumbnail();
      break;
    case kTimelineEventContextMenu:
      TimelineContextMenu(P3, element);
      break;
    case kTimelineEventSelected:
      TimelineElementSelected(element);
      break;
    case kTimelineEventDoubleClicked:
      TimelineElementDoubleClicked(element);
      break;
    default:
      break;
  }
  return 0;
}

void TMainForm::TimelineElementSelected(EngineHandle Element) {
  FSelectedClip = Element;
  FSelectedTrans = 0;
  acStop->Execute();
  switch (TCGetType(Element)) {
    case kTimelineVideoClip: {
      FSelIsTransition = false;
      pvTessaly->ClearSelection();
      const AnsiString label = Utf8(TCGetLabel(Element));
      lblSlideInfo->SetCaption(TreeText(*this) + " : " + label);
      lblClipname->SetCaption(label);
      lblClipLength->SetCaption(LengthText(TCGetLength(Element)));
      edtClipPath->SetText(Utf8(TCGetFileName(Element)));
      ShowInfoPanel(0, 0);
      FPage = kPageEdit;
      FPlaySource = 2;
      pnlStart->SetVisible(pvTessaly->Items()->Count() == 0);
      ShowSourceView(true);
      ShowInfoImage(3);
      UpdatePageButtons(kPageEdit);
      break;
    }
    case kTimelineTransition:
      FSelIsTransition = true;
      FSelectedTrans = Element;
      PVEffect->ClearSelection();
      lblSlideInfo->SetCaption(TransitionSlotCaption(Element));
      lblTransLen->SetCaption(LengthText(TCGetLength(Element)));
      ShowInfoPanel(1, 0);
      FPage = kPageEffect;
      FPlaySource = 3;
      pnlStart->SetVisible(false);
      ShowSourceView(false);
      ShowInfoImage(1);
      UpdatePageButtons(kPageEffect);
      if (FVideoPlayer) FVideoPlayer->StopTransition();
      break;
    default:
      break;
  }
  // Apply gives the catalogue's transition to a selected slot: it follows the selection.
  UpdateTransitionButtons();
}

void TMainForm::TimelineElementDoubleClicked(EngineHandle Element) {
  FSelectedClip = Element;
  switch (TCGetType(Element)) {
    case kTimelineVideoClip:
      FPlayCaption = lblSlideInfo->Caption();
      FPlaySource = 2;
      break;
    case kTimelineTransition:
      ShowPlayerBesideTransitions();
      lblSlideInfo->SetCaption(TransitionSlotCaption(Element));
      FPlayCaption = lblSlideInfo->Caption();
      FSelectedTrans = Element;
      FPlaySource = 3;
      break;
    default:
      return;
  }
  // The player panel's play command plays the element of the play target; it shows its
  // playing buttons when something of a length greater than 0 plays.
  acPlay->Execute();
}

void TMainForm::TimelineContextMenu(intptr_t Position, EngineHandle Element) {
  if (TDGetLength(GetCurrentTimelineDoc()) <= 0) return;
  // The position is in the timeline window's client pixels; the menu takes a place on the
  // screen, just below the pointer as the storyboard has always placed it.
  POINT at{static_cast<int>(Position & 0xFFFF), static_cast<int>((Position >> 16) & 0xFFFF)};
  ::ClientToScreen(TitleTimelineWindow(FCurrentTitle), &at);
  FSelectedClip = Element;
  pmSlide->Popup(at.x - 4, at.y + 4);
}

void TMainForm::ClipsDeleted() {
  acStop->Execute();
  VCTrack->SetPosition(0);
  lblPlaytimeinfo->SetCaption("00:00:00 / 00:00:00");
  const bool titleHasClips = [this] {
    GetCurrentTimelineDoc();
    FVideoTrack = TDGetTrack(FTimelineDoc, 1, 0);
    return TTGetClipCount(FVideoTrack) > 0;
  }();
  // The engine has released what it deleted: a handle of no type is an element that went.
  // The panel that described it (a clip's, a slot's) describes nothing now.
  const bool selectedWent = FSelectedClip != 0 && TCGetType(FSelectedClip) == 0;
  const bool transWent = FSelectedTrans != 0 && TCGetType(FSelectedTrans) == 0;
  const bool clipWent = selectedWent && pnlClipEditInfo->Visible();
  const bool slotWent = !clipWent && (selectedWent || transWent) && FSelIsTransition && pnlEffectInfo->Visible();
  if (transWent) {
    FSelectedTrans = 0;
    FSelIsTransition = false;
  }
  if (clipWent || slotWent) {
    // The panel no longer describes what went (a clip's Edit Clip would have nothing to open).
    lblSlideInfo->SetCaption("");
    ShowInfoImage(-1);
    if (clipWent) ShowInfoPanel(pvTessaly->Items()->Count() > 0 ? 4 : 2, pvTessaly->Items()->Count() > 0 ? 1 : 0);
    else ShowInfoPanel(1, 0);
    FSelectedClip = 0;
    FSelectedTrans = 0;
    FSelIsTransition = false;
  } else {
    // What the panel describes stayed (a title, a source of the library): it stays described,
    // a title with the length the deletion left it.
    if (selectedWent) FSelectedClip = 0;
    if (pnlSlideEditInfo->Visible()) DescribeSelectedTitle();
  }
  UpdateTransitionButtons();
  if (titleHasClips) RefreshTitleThumbnailByIndex();
  UpdateTimeLabel(0);
}

// ---- queries ------------------------------------------------------------------------------

intptr_t TMainForm::TimelineQuery(int32_t Code, intptr_t, intptr_t P4) {
  switch (Code) {
    case kTimelineQueryPicture: {
      const auto element = static_cast<EngineHandle>(P4);
      switch (TCGetType(element)) {
        case kTimelineVideoClip: {
          // A clip of an opened project gets its picture when it is first drawn.
          const char16_t* thumbnail = TCGetThumbnailPath(element);
          if (thumbnail && *thumbnail && WideFileExists(thumbnail)) SetClipPicture(element, thumbnail);
          return 1;
        }
        case kTimelineTransition: {
          const char16_t* id = TRGetTransID(element);
          SetTransitionPicture(element, id ? WideString(id) : WideString());
          return 1;
        }
        default:
          return 0;
      }
    }
    case kTimelineQueryTransitionId: {
      auto* buffer = reinterpret_cast<char16_t*>(P4);
      const int count = PVEffect->Items()->Count();
      if (!buffer || count <= 0) return 1;
      std::uniform_int_distribution<int> pick(0, count - 1);
      const WideString id = UTF8ToWide(TransitionIdOf(PVEffect->Items()->GetItem(pick(RandomSource()))));
      // The engine's buffer holds kTimelineTransitionIdUnits units with the terminator.
      const size_t units = std::min<size_t>(id.size(), kTimelineTransitionIdUnits - 1);
      std::copy_n(id.data(), units, buffer);
      buffer[units] = u'\0';
      return 1;
    }
    case kTimelineQueryClipForFile:
      return static_cast<intptr_t>(ClipForDroppedFile(P4 ? reinterpret_cast<const char16_t*>(P4) : u""));
    default:
      return 0;
  }
}

EngineHandle TMainForm::ClipForDroppedFile(const WideString& Path) {
  if (FPlayState != 4) acStop->Execute();
  EngineHandle answer = 0;
  std::exception_ptr failure;
  try {
    const WideString extension = WideLowerCase(WideExtractFileExt(Path));
    const bool isVideo = !extension.empty() && LanguageText(u"VF_VideoFilter").find(extension) != WideString::npos;
    if (FProjectBusy) {
      // A project is being saved or opened: the storyboard takes nothing meanwhile.
    } else if (!isVideo) {
      // A project file opens once the drop has returned (the open destroys this timeline);
      // any other file the filter does not list is skipped.
      if (const WideString project = ProjectExtension(); !project.empty() && extension == project)
        OpenProjectLater(Path);
    } else if (!WideFileExists(Path)) {
      MessageBoxW(Handle(), LanguageText(u"INF_Video_File_Exist").c_str(), LanguageText(u"Info_Title").c_str(),
                  MB_OK | MB_ICONINFORMATION);
    } else {
      // Without the media libraries no file of the drop can become a clip: the box names the
      // one that cannot be used, once for the whole drop, and its files are not listed again.
      if (!FDropDecodersUsable) FDropDecodersUsable = DecodersUsable(this);
      if (*FDropDecodersUsable) answer = MakeClipForFile(Path);
    }
  } catch (...) {
    failure = std::current_exception();
  }
  // Every file the engine announced counts, refused ones and failed ones too, so the failures
  // of a drop are shown once its last file has been answered.
  ++FDropDone;
  if (FDropDone >= FDropExpected) {
    if (FDropFailures && FDropFailures->Count() > 0) {
      std::unique_ptr<TErrorInfoForm> list(
          TErrorInfoForm::CreateList(FDropFailures.get(), WideToUTF8(LanguageText(u"INF_Decoder_FailedList"))));
      list->ShowModal();
    }
    FDropFailures.reset();
    FDropDecodersUsable.reset();
  }
  if (failure) std::rethrow_exception(failure);
  return answer;
}

EngineHandle TMainForm::MakeClipForFile(const WideString& Path) {
  // The file is a source of the library before anything is made for it, so that a file
  // refused there (or an engine that fails on it) leaves no clip and no task behind.
  int index = LibraryIndexOf(Path);
  if (index < 0) {
    index = FVideoLibrary->GetCount();
    bool inserted = false;
    try {
      inserted = InsertDroppedSource(*this, Path);
    } catch (const Exception& error) {
      // An engine that cannot be loaded fails this file, not the drop.
      WriteLog(error.Message());
    }
    if (!inserted) {
      WriteLog("Can not Create Decoder!");
      if (!FDropFailures) FDropFailures = std::make_unique<TStringList>();
      FDropFailures->Add(RefusedFileLine(Path));
      return 0;
    }
  }
  const EngineHandle clip = TCCreate(kTimelineVideoClip);
  TMediaTask* task = FTaskMgr->TaskList()->Add(Path, 0);
  TCSetResizeStyle(clip, 0);
  task->SetResizeStyle(0);
  TCSetClipID(clip, task->ID);
  task->LoadInfo();
  TCSetFileName(clip, Path.c_str());

  TVideoInfo info{};
  FVideoLibrary->GetVideoInfo(index, info);
  TCSetClipVideoWidth(clip, info.Width);
  TCSetClipVideoHeight(clip, info.Height);
  TCSetBeginTime(clip, 0.0);
  TCSetPhysicalBegin(clip, 0.0);
  TCSetPhysicalLength(clip, info.frame_rate > 0 ? info.total_frames / info.frame_rate : 0.0);
  const WideString thumbnail = FVideoLibrary->GetThumbnailName(index);
  if (!thumbnail.empty() && WideFileExists(thumbnail)) SetClipPicture(clip, thumbnail);
  TCSetThumbnailPath(clip, thumbnail.c_str());
  GetCurrentTimelineDoc();
  FVideoTrack = TDGetTrack(FTimelineDoc, 1, 0);
  if (TDGetLength(FTimelineDoc) == 0.0) TTSetIsMenuThumbnail(FVideoTrack, -1);
  return clip;
}
