// The edit page's commands between the source library and the current title: sources become
// clips at the end of the title, each followed by a random transition; a source plays in the
// player panel or shows its properties; sources leave the library; clips leave the title; the
// library's sources are dragged onto a timeline; the two context menus.

#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <thread>

#include "engines/QM_Timeline/TimelineApi.h"
#include "platform/kernel/FileApi.h"
#include "platform/user/WinUser.h"
#include "program/app/ErrorInfo.h"
#include "program/app/MainForm.h"
#include "program/app/Process.h"
#include "program/app/Properties.h"
#include "program/app/SharedRoutines.h"
#include "program/controls/FSPhotoView.h"
#include "program/core/LogFile.h"
#include "program/core/WideFileUtils.h"
#include "program/engine/FileDrop.h"
#include "program/engine/LanguageEngine.h"
#include "program/engine/MediaDecode.h"
#include "program/engine/MediaTask.h"
#include "program/engine/TimelineEngine.h"
#include "program/engine/VideoLibrary.h"
#include "program/engine/VideoPlayer.h"
#include "rtl/Strings.h"
#include "vcl/Application.h"
#include "vcl/Screen.h"
#include "vcl/StringList.h"

namespace {

std::mt19937& RandomSource() {
  static std::mt19937 generator{std::random_device{}()};
  return generator;
}

void InfoBox(HWND owner, const char16_t* key) {
  MessageBoxW(owner, LanguageText(key).c_str(), LanguageText(u"Info_Title").c_str(), MB_OK | MB_ICONINFORMATION);
}

// A source whose length cannot be computed (no frame rate) makes no clip.
bool HasUsableFrameRate(const TVideoInfo& info) { return info.frame_rate > 0 && std::isfinite(info.frame_rate); }

// Shows the sources a command refused, one list for the whole command.
void ShowRefused(TStrings* names) {
  if (names->Count() == 0) return;
  std::unique_ptr<TErrorInfoForm> list(
      TErrorInfoForm::CreateList(names, WideToUTF8(LanguageText(u"INF_Decoder_FailedList"))));
  list->ShowModal();
}

// The wait overlay of a command, freed however the command ends.
class WaitOverlay {
 public:
  WaitOverlay(HWND owner, const char16_t* key) : m_form(TProcessForm::CreateInfo(owner, WideToUTF8(LanguageText(key)))) {
    Show();
  }
  void Show() {
    m_form->Show();
    m_form->Repaint();
  }
  void Hide() { m_form->Hide(); }

 private:
  std::unique_ptr<TProcessForm> m_form;
};

}  // namespace

int TMainForm::LibraryIndexOf(const WideString& Path) const {
  if (!FVideoLibrary) return -1;
  for (int i = 0; i < FVideoLibrary->GetCount(); ++i)
    if (FVideoLibrary->GetFilePath(i) == Path) return i;
  return -1;
}

// ---- sources into the current title ---------------------------------------------------------

bool TMainForm::AddSourceClip(int Index, const WideString& Path, const WideString& ThumbnailFile) {
  if (FPlayState != 4) acStop->Execute();
  const TTreeNode* root = tvStoryBoard->Items()->GetFirstNode();
  if (!root || root->Count() == 0 || FTimelines.empty()) return false;
  TVideoInfo info{};
  FVideoLibrary->GetVideoInfo(Index, info);
  if (!HasUsableFrameRate(info)) {
    WriteLog("Can not Create Decoder!");
    return false;
  }

  const EngineHandle clip = TCCreate(kTimelineVideoClip);
  TMediaTask* task = FTaskMgr->TaskList()->Add(Path, 0);
  task->SetResizeStyle(0);
  TCSetResizeStyle(clip, 0);
  TCSetClipID(clip, task->ID);
  task->LoadInfo();
  TCSetFileName(clip, Path.c_str());
  TCSetThumbnailPath(clip, ThumbnailFile.c_str());
  TCSetClipVideoWidth(clip, info.Width);
  TCSetClipVideoHeight(clip, info.Height);
  TCSetBeginTime(clip, 0.0);
  TCSetPhysicalBegin(clip, 0.0);
  TCSetPhysicalLength(clip, info.total_frames / info.frame_rate);

  GetCurrentTimelineDoc();
  FVideoTrack = TDGetTrack(FTimelineDoc, 1, 0);
  if (TDGetLength(FTimelineDoc) == 0.0) TTSetIsMenuThumbnail(FVideoTrack, -1);
  TTInsertClipIndex(FVideoTrack, clip, -1);
  if (!ThumbnailFile.empty() && WideFileExists(ThumbnailFile)) SetClipPicture(clip, ThumbnailFile);

  WideString id;
  if (const int count = PVEffect->Items()->Count(); count > 0) {
    std::uniform_int_distribution<int> pick(0, count - 1);
    id = UTF8ToWide(TransitionIdOf(PVEffect->Items()->GetItem(pick(RandomSource()))));
  }
  const EngineHandle transition = TTSetClipTailTransID(FVideoTrack, clip, id.c_str(), kProgramTransitionLength);
  TRSetTransID(transition, id.c_str());
  SetTransitionPicture(transition, id);
  UpdateTimeline(FTimelines[static_cast<size_t>(FCurrentTitle)]);
  TCRelease(clip);
  // The engine reports only the user's own edits of the timeline: the usage label is told.
  UpdateTimeLabel(0);
  return true;
}

void TMainForm::acAddSShowExecute(TObject*) {
  if (pvTessaly->SelCount() <= 0) {
    InfoBox(pvTessaly->Handle(), u"INF_SelectPhotoViewFile");
    return;
  }
  // Without the media libraries no clip could be read: the box names the one missing, once,
  // and the titles stay as they are.
  if (!DecodersUsable(this)) return;
  TStringList refused;
  {
    WaitOverlay overlay(Handle(), u"Info_LoadFiles");
    const int count = pvTessaly->Items()->Count();
    for (int i = 0; i < count; ++i) {
      if (!pvTessaly->Items()->GetItem(i)->Selected()) continue;
      const WideString path = FVideoLibrary->GetFilePath(i);
      if (WideFileExists(path)) {
        if (!AddSourceClip(i, path, FVideoLibrary->GetThumbnailName(i)))
          refused.Add(WideToUTF8(WideExtractFileName(path)));
      } else {
        overlay.Hide();
        InfoBox(pvTessaly->Handle(), u"INF_Video_File_Exist");
        overlay.Show();
      }
    }
  }
  ShowRefused(&refused);
}

void TMainForm::acAddAllSShowExecute(TObject*) {
  if (pvTessaly->Items()->Count() > 0 && !DecodersUsable(this)) return;
  TStringList refused;
  bool missing = false;
  {
    WaitOverlay overlay(Handle(), u"Info_LoadFiles");
    TFSButton* const buttons[] = {btnAddall, btnClearall, btnRmvVidFile, btnAddSShow};
    for (TFSButton* button : buttons) button->SetEnabled(false);
    SetDoubleBuffered(true);
    const int count = pvTessaly->Items()->Count();
    for (int i = 0; i < count; ++i) {
      const WideString path = FVideoLibrary->GetFilePath(i);
      if (!WideFileExists(path)) {
        missing = true;
        continue;
      }
      if (!AddSourceClip(i, path, FVideoLibrary->GetThumbnailName(i)))
        refused.Add(WideToUTF8(WideExtractFileName(path)));
    }
    if (missing) {
      overlay.Hide();
      InfoBox(Handle(), u"INF_Video_File_Exist");
    }
    for (TFSButton* button : buttons) button->SetEnabled(true);
  }
  ShowRefused(&refused);
}

// ---- playing and showing a source ------------------------------------------------------------

void TMainForm::pvTessalyDblClick(TObject*) {
  const int index = pvTessaly->ItemIndex();
  if (pvTessaly->Items()->Count() == 0 || index < 0) return;
  const WideString path = FVideoLibrary->GetFilePath(index);
  if (!WideFileExists(path)) {
    InfoBox(Handle(), u"INF_Video_File_Exist");
    return;
  }
  // Without the media libraries the preview would stay black: the box names the one that
  // cannot be used, and the panel stays as it is.
  if (!DecodersUsable(this)) return;
  VCTrack->SetPosition(0);
  TVideoInfo info{};
  FVideoLibrary->GetVideoInfo(index, info);
  FPlayLength = HasUsableFrameRate(info) ? info.total_frames / info.frame_rate : 0.0;
  if (FPlayLength <= 0) return;
  if (FPlayState == 1) {
    acStop->Execute();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    Application->ProcessMessages();
  }
  lblPlaytimeinfo->SetCaption("00:00:00 / " + FormatDuration(static_cast<Cardinal>(std::floor(FPlayLength + 0.5))));
  VCTrack->SetMax(static_cast<int>(std::lround(FPlayLength)));
  double length = FPlayLength;
  if (!FVideoPlayer->OpenMedia(path, 0, length, false)) return;
  FVideoPlayer->Play(FPlayerView);
  FPlayCaption = lblSlideInfo->Caption();
  FPlayState = 1;
  SetPlayButtons(false);
  // A double click on the picture goes full screen, as it does for a title.
  HookPlayerFrame();
}

void TMainForm::miPlayFileClick(TObject*) {
  // The view's own click handler shows the source first.
  if (pvTessaly->OnClick) pvTessaly->OnClick(pvTessaly);
  pvTessalyDblClick(pvTessaly);
}

void TMainForm::acPhotoFileInfoExecute(TObject*) {
  const int index = pvTessaly->ItemIndex();
  if (index < 0 || index >= FVideoLibrary->GetCount()) return;
  TVideoInfo video{};
  TAudioInfo audio{};
  FVideoLibrary->GetVideoInfo(index, video);
  FVideoLibrary->GetAudioInfo(index, audio);
  std::unique_ptr<TPropertiesForm> form(
      TPropertiesForm::CreateInfo(nullptr, audio, video, FVideoLibrary->GetFilePath(index)));
  form->ShowModal();
}

void TMainForm::pmPhotoViewPopup(TObject*) {
  const bool selected = pvTessaly->ItemIndex() >= 0;
  miPhotoViewProperty->SetEnabled(selected);
  miAddtoSlideShow->SetEnabled(selected);
  miPlayFile->SetEnabled(selected);
}

// ---- sources out of the library --------------------------------------------------------------

void TMainForm::RemoveSelectedSources() {
  if (pvTessaly->ItemIndex() < 0) return;
  acStop->Execute();
  // Stopping the player lets its sources and processors go.
  if (FVideoPlayer) FVideoPlayer->Stop();
  VCTrack->SetPosition(0);
  pvTessaly->Items()->BeginUpdate();
  for (int i = pvTessaly->Items()->Count() - 1; i >= 0; --i) {
    TFSListItem* item = pvTessaly->Items()->GetItem(i);
    if (!item->Selected()) continue;
    item->Delete();
    const WideString thumbnail = FVideoLibrary->GetThumbnailName(i);
    if (!thumbnail.empty() && WideFileExists(thumbnail)) DeleteFileW(thumbnail.c_str());
    FVideoLibrary->RemoveItem(i);
  }
  pvTessaly->Items()->EndUpdate();
  lblSlideInfo->SetCaption("");
  lblPlaytimeinfo->SetCaption("00:00:00 / 00:00:00");
  imgVideo->SetVisible(false);
  pvTessaly->ClearSelection();
  if (pvTessaly->Items()->Count() == 0) {
    ShowInfoPanel(2, 0);
    pnlStart->SetVisible(true);
    pvTessaly->SetVisible(false);
  } else {
    ShowInfoPanel(4, 1);
  }
}

void TMainForm::acRemovePhotoExecute(TObject*) {
  if (pvTessaly->ItemIndex() < 0) {
    InfoBox(Handle(), u"INF_SelectPhotoViewFile");
    return;
  }
  RemoveSelectedSources();
  // The view's own selection handler shows the first source.
  if (pvTessaly->Items()->Count() > 0) pvTessaly->Items()->GetItem(0)->SetSelected(true);
}

void TMainForm::acClearPhotoExecute(TObject*) {
  pvTessaly->SelectAll();
  RemoveSelectedSources();
}

void TMainForm::pvTessalyKeyDown(TObject*, WORD& Key, TShiftState) {
  if (Key == VK_DELETE) acRemovePhotoExecute(pvTessaly);
}

// ---- dragging sources onto a timeline ----------------------------------------------------------

void TMainForm::pvTessalyMouseDown(TObject*, TMouseButton Button, TShiftState, int X, int Y) {
  FSourceDrag.Press(Button, X, Y, pvTessaly->SelCount() > 0);
}

void TMainForm::pvTessalyMouseMove(TObject*, TShiftState Shift, int X, int Y) {
  if (FSourceDrag.MovedPast(Shift, X, Y)) DragSelectedSources();
}

void TMainForm::pvTessalyMouseUp(TObject*, TMouseButton Button, TShiftState, int, int) { FSourceDrag.Release(Button); }

void TMainForm::DragSelectedSources() {
  if (pvTessaly->SelCount() <= 0) return;
  // Each selected source's path and a zero, in view order, then one more zero.
  AnsiString text;
  const int count = pvTessaly->Items()->Count();
  for (int i = 0; i < count; ++i) {
    if (!pvTessaly->Items()->GetItem(i)->Selected()) continue;
    text += WideToUTF8(FVideoLibrary->GetFilePath(i));
    text += '\0';
  }
  text += '\0';
  auto* drop = new TFileDrop(text, "Timeline Video File");
  DWORD effect = DROPEFFECT_NONE;
  DoDragDrop(drop, drop, DROPEFFECT_COPY, &effect);
  drop->OleUninit();
  drop->Release();
}

// ---- clips of the current title ----------------------------------------------------------------

void TMainForm::btnRemoveSlideClick(TObject*) {
  if (TDGetLength(GetCurrentTimelineDoc()) <= 0) return;
  const TCursor saved = Screen->Cursor();
  Screen->SetCursor(crHourGlass);
  TDDeleteSelectedClips(FTimelineDoc);
  Screen->SetCursor(saved);
}

void TMainForm::btnClearSlideClick(TObject*) {
  if (TDGetLength(GetCurrentTimelineDoc()) == 0) return;
  TDSelectAllClips(FTimelineDoc);
  TDDeleteSelectedClips(FTimelineDoc);
}

void TMainForm::pmSlidePopup(TObject*) {
  NEditClip->SetEnabled(FSelectedClip && TCGetType(FSelectedClip) == kTimelineVideoClip && TCGetClipID(FSelectedClip) > 0);
  NRemoveClip->SetEnabled(FSelectedClip != 0);
}
