// The preview page: the finished menu run by the menu previewer as a DVD player would, with
// each page's music through the preview player, and the title chosen in it played in the
// title panel (the menu model's player) with its transport, position bar and a way back.

#include <algorithm>
#include <cmath>
#include <memory>

#include "engines/QMPlayer/PlayerApi.h"
#include "engines/QM_Timeline/TimelineApi.h"
#include "program/app/ErrorInfo.h"
#include "program/app/MainForm.h"
#include "program/core/WideFileUtils.h"
#include "program/engine/LanguageEngine.h"
#include "program/engine/Menu.h"
#include "rtl/Strings.h"
#include "vcl/Application.h"
#include "vcl/StringList.h"

namespace {

// btnMenuPlay's Tag: the title player's state.
constexpr int kTitlePlaying = 0, kTitlePaused = 1, kTitleStopped = 2;
// The state when a drag of the position bar began.
constexpr uint8_t kSeekFromPlaying = 1, kSeekFromPaused = 2;
// The previewer's actions.
constexpr WPARAM kPreviewTitleChosen = 0, kPreviewPageShown = 1;
// WM_UPDATE_NAV_BUTTONS: which of btnPrev and btnNext go disabled.
constexpr WPARAM kNavBoth = 0, kNavNoPrevious = 1, kNavNoNext = 2, kNavNeither = 3;
constexpr char kZeroTimes[] = "00:00:00 / 00:00:00";

// To the nearest second, halves up, as every length the program shows.
Cardinal WholeSeconds(double seconds) { return static_cast<Cardinal>(std::floor(std::max(0.0, seconds) + 0.5)); }

}  // namespace

// ---- entering and leaving ------------------------------------------------------------------

void TMainForm::acPreviewExecute(TObject*) {
  if (!PrepareToLeaveEditPage()) return;
  // Listening on the menu page ends with the page (this switch skips the activation steps).
  StopMusicPreview();
  ShowPage(kPagePreview, false);
  ShowMenuPreview();
}

void TMainForm::ShowMenuPreview() {
  if (!FMenu) return;
  // The menu and its titles show as the disc's display shows them.
  FMenu->SetWideScreen(rb169->Checked());
  FMenu->AttachPreviewer();
  FocusMenuPreviewer();
  const WideString music = FMenu->GetPageAudio(0);
  Application->ProcessMessages();
  if (!music.empty() && WideFileExists(music)) {
    PlayAudioFile(music);
    pnlPrevPlay->SetTag(1);
  }
  if (btnMenuPlay->Tag() == kTitleStopped) PostMessageW(Handle(), WM_RESET_TIME_LABEL, 0, 0);
}

void TMainForm::StopMenuPreview() {
  if (pnlPrevPlay->Tag() == 1) {
    acStopExecute(this);
    pnlPrevPlay->SetTag(0);
  }
  // A paused title is stopped as well: nothing of it is left to resume once the page goes.
  if (btnMenuPlay->Tag() != kTitleStopped) {
    if (FMenu) FMenu->StopPreview();
    btnMenuPlay->SetTag(kTitleStopped);
    btnMenuPlay->SetVisible(true);
    btnMenuPause->SetVisible(false);
  }
  FSeeking = false;
  pnlMenuPrev->SetVisible(false);
  pnlPrevPlay->SetVisible(true);
  lblMenuTime->SetVisible(false);
  MenuTrack->SetPosition(0);
  if (HandleAllocated()) PostMessageW(Handle(), WM_RESET_TIME_LABEL, 0, 0);
}

void TMainForm::FocusMenuPreviewer() {
  // The menu is walked with the remote's keys at once, as a player's menu is.
  HWND previewer = FMenu ? FMenu->PreviewerWindow() : nullptr;
  if (previewer && pnlPrevPlay->Visible() && IsWindowVisible(previewer)) ::SetFocus(previewer);
}

bool TMainForm::MenuPreviewKey(const MSG& Msg) {
  if (Msg.message != WM_KEYDOWN || !FMenu || FClosing) return false;
  HWND previewer = FMenu->PreviewerWindow();
  if (!previewer || Msg.hwnd != previewer || !IsWindowVisible(previewer)) return false;
  switch (Msg.wParam) {
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
    case VK_RETURN:
      // The window's own key handling would take the arrows to move between its controls and
      // drop Enter; the previewer navigates with them.
      DispatchMessageW(&Msg);
      return true;
    default:
      return false;
  }
}

void TMainForm::SetMenuPreviewButtonsEnabled(bool Enabled) {
  for (TFSSkinButton* button : {btnMenuPlay, btnMenuStop, btnPrev, btnNext, btnBack}) button->SetEnabled(Enabled);
}

// ---- the previewer's actions ---------------------------------------------------------------

EngineHandle TMainForm::TitleDocumentWithLength(int Index, int* Count) {
  EngineHandle found = 0;
  int k = -1;
  for (EngineHandle timeline : FTimelines) {
    const EngineHandle doc = GetTimelineDoc(timeline);
    if (TDGetLength(doc) <= 0) continue;
    ++k;
    if (k == Index) found = doc;
  }
  if (Count) *Count = k + 1;
  return found;
}

void TMainForm::WMMenuPreviewAction(TMessage& message) {
  message.Result = 0;
  // A late post after the page went (or while the window closes) changes nothing.
  if (FClosing || !FMenu || FPage != kPagePreview || !pnlPreview->Visible()) return;
  if (message.WParam == kPreviewPageShown) {
    if (pnlPrevPlay->Tag() == 1) acStopExecute(this);
    PostMessageW(Handle(), WM_RESET_TIME_LABEL, 0, 0);
    const int page = static_cast<int>(message.LParam);
    pnlMenuPrev->SetTag(page);
    const WideString music = FMenu->GetPageAudio(page);
    if (!music.empty() && WideFileExists(music)) {
      Application->ProcessMessages();
      PlayAudioFile(music);
      pnlPrevPlay->SetTag(1);
    }
    return;
  }
  if (message.WParam != kPreviewTitleChosen) return;
  if (pnlPrevPlay->Tag() == 1) acStopExecute(this);
  pnlPrevPlay->SetTag(0);
  const int index = static_cast<int>(message.LParam);
  int count = 0;
  const EngineHandle doc = TitleDocumentWithLength(index, &count);
  if (doc && PlayTitleDocument(doc)) {
    SetMenuPreviewButtonsEnabled(true);
    FPreviewIndex = index;
    btnMenuPlay->SetTag(kTitlePlaying);
    btnMenuPlay->SetEnabled(false);
    btnMenuPlay->SetVisible(false);
    btnMenuPause->SetVisible(true);
    btnMenuPause->SetEnabled(true);
    lblMenuTime->SetCaption(UTF8ToWide("00:00:00 / " + FormatDuration(WholeSeconds(TDGetLength(doc)))));
  }
  const int last = count - 1;
  WPARAM nav = kNavBoth;
  if (index == 0)
    nav = last <= 0 ? kNavNeither : kNavNoPrevious;
  else if (index == last)
    nav = kNavNoNext;
  PostMessageW(Handle(), WM_UPDATE_NAV_BUTTONS, nav, 0);
}

void TMainForm::WMUpdateNavButtons(TMessage& message) {
  message.Result = 0;
  btnPrev->SetEnabled(message.WParam != kNavNoPrevious && message.WParam != kNavNeither);
  btnNext->SetEnabled(message.WParam != kNavNoNext && message.WParam != kNavNeither);
  // The transport shows a playing title only when one was loaded: a choice that played nothing
  // (no such title, or its files are gone) leaves the player stopped.
  if (!pnlMenuPrev->Visible()) return;
  btnMenuPlay->SetTag(kTitlePlaying);
  btnMenuPlay->SetEnabled(false);
  btnMenuPlay->SetVisible(false);
  btnMenuPause->SetVisible(true);
  btnMenuPause->SetEnabled(true);
  btnMenuStop->SetVisible(true);
  btnMenuStop->SetEnabled(true);
}

void TMainForm::WMResetTimeLabel(TMessage& message) {
  message.Result = 0;
  lblMenuTime->SetCaption(UTF8ToWide(kZeroTimes));
  MenuTrack->SetPosition(0);
  SetMenuPreviewButtonsEnabled(false);
}

// ---- playing a title -----------------------------------------------------------------------

bool TMainForm::CheckDocumentFiles(EngineHandle Document, TStrings* List) {
  const int tracks = TDGetTypeTrackCount(Document, kTimelineVideoTrack);
  bool missing = false;
  for (int t = 0; t < tracks; ++t) {
    const EngineHandle track = TDGetTrack(Document, kTimelineVideoTrack, t);
    for (int i = 0; i < TTGetClipCount(track); ++i) {
      const char16_t* file = TCGetFileName(TTGetClip(track, i));
      if (!file || !*file || WideFileExists(file)) continue;
      if (List) List->Add(WideToUTF8(file));
      missing = true;
    }
  }
  return tracks > 0 && !missing;
}

bool TMainForm::PlayTitleDocument(EngineHandle Document) {
  if (!FMenu) return false;
  if (btnMenuPlay->Tag() != kTitleStopped) FMenu->StopPreview();
  MenuTrack->SetPosition(0);
  TStringList missing;
  if (!CheckDocumentFiles(Document, &missing) && missing.Count() > 0) {
    std::unique_ptr<TErrorInfoForm> list(
        TErrorInfoForm::CreateList(&missing, WideToUTF8(LanguageText(u"INF_No_Exist_List"))));
    list->ShowModal();
    return false;
  }
  FTimelineDoc = Document;
  const double length = TDGetLength(Document);
  if (length > 0) {
    pnlMenuPrev->SetVisible(true);
    pnlPrevPlay->SetVisible(false);
    lblMenuTime->SetVisible(true);
    MenuTrack->SetMax(static_cast<int>(WholeSeconds(length)));
    // The player's frame was made with the panel before the window was fitted to the screen:
    // it takes the panel's size now (its own window follows the frame).
    if (HWND player = VPGetPlayerHwnd(FMenu->Player, FMenu->PlayerView))
      if (HWND frame = GetParent(player))
        MoveWindow(frame, 0, 0, pnlMenuPrev->ClientWidth(), pnlMenuPrev->ClientHeight(), TRUE);
    FMenu->PlayTimelineDocument(Document, length);
    FMenu->PlayPreview();
  }
  return true;
}

// ---- the title transport -------------------------------------------------------------------

void TMainForm::btnMenuPlayClick(TObject*) {
  if (!FMenu) return;
  if (btnMenuPlay->Tag() == kTitlePaused) {
    FMenu->ResumePreview();
  } else if (btnMenuPlay->Tag() == kTitleStopped) {
    int count = 0;
    const EngineHandle doc = TitleDocumentWithLength(0, &count);
    if (doc && PlayTitleDocument(doc)) {
      FPreviewIndex = 0;
      PostMessageW(Handle(), WM_UPDATE_NAV_BUTTONS, count <= 1 ? kNavNeither : kNavNoPrevious, 0);
    }
  }
  btnMenuPlay->SetTag(kTitlePlaying);
  btnMenuPause->SetVisible(true);
  btnMenuPlay->SetVisible(false);
}

void TMainForm::btnMenuPauseClick(TObject*) {
  if (!FMenu || btnMenuPlay->Tag() != kTitlePlaying) return;
  FMenu->PausePreview();
  btnMenuPlay->SetTag(kTitlePaused);
  btnMenuPause->SetVisible(false);
  btnMenuPlay->SetVisible(true);
  btnMenuPlay->SetEnabled(true);
}

void TMainForm::btnMenuStopClick(TObject*) {
  // StopPreview also hands the player no sources before the decoders go.
  if (FMenu) FMenu->StopPreview();
  btnMenuStop->SetEnabled(false);
  MenuTrack->SetPosition(0);
  btnMenuPlay->SetTag(kTitleStopped);
  btnMenuPause->SetVisible(false);
  btnMenuPlay->SetEnabled(true);
  btnMenuPlay->SetVisible(true);
}

void TMainForm::btnPrevClick(TObject*) {
  if (FPreviewIndex < 1) return;
  btnPrev->SetEnabled(true);
  --FPreviewIndex;
  const EngineHandle doc = TitleDocumentWithLength(FPreviewIndex);
  if (doc && PlayTitleDocument(doc))
    PostMessageW(Handle(), WM_UPDATE_NAV_BUTTONS, FPreviewIndex == 0 ? kNavNoPrevious : kNavBoth, 0);
}

void TMainForm::btnNextClick(TObject*) {
  if (FPreviewIndex >= static_cast<int>(FTimelines.size()) - 1) return;
  int count = 0;
  TitleDocumentWithLength(0, &count);
  ++FPreviewIndex;
  const EngineHandle doc = TitleDocumentWithLength(FPreviewIndex);
  btnPrev->SetEnabled(true);
  btnNext->SetEnabled(false);
  if (doc && PlayTitleDocument(doc))
    PostMessageW(Handle(), WM_UPDATE_NAV_BUTTONS, FPreviewIndex == count - 1 ? kNavNoNext : kNavBoth, 0);
}

void TMainForm::btnBackClick(TObject*) {
  if (FClosing) return;
  if (FMenu) FMenu->StopPreview();
  // The title player is stopped from here on: Play starts the first title again.
  btnMenuPlay->SetTag(kTitleStopped);
  FSeeking = false;
  pnlMenuPrev->SetVisible(false);
  pnlPrevPlay->SetVisible(true);
  lblMenuTime->SetVisible(false);
  const WideString music = FMenu ? FMenu->GetPageAudio(pnlMenuPrev->Tag()) : WideString();
  if (!music.empty() && WideFileExists(music)) {
    Application->ProcessMessages();
    PlayAudioFile(music);
    pnlPrevPlay->SetTag(1);
  }
  MenuTrack->SetPosition(0);
  PostMessageW(Handle(), WM_RESET_TIME_LABEL, 0, 0);
  SetMenuPreviewButtonsEnabled(false);
  btnMenuPlay->SetVisible(true);
  btnMenuPause->SetVisible(false);
  lblMenuTime->SetCaption(UTF8ToWide(kZeroTimes));
  FocusMenuPreviewer();
}

// ---- seeking -------------------------------------------------------------------------------

void TMainForm::MenuTrackTrackButtonDown(TObject*) {
  // Nothing to seek in: the press moves the bar only, and its release puts it back.
  if (pnlPrevPlay->Visible() || btnMenuPlay->Tag() == kTitleStopped) return;
  if (!CheckDocumentFiles(TitleDocumentWithLength(FPreviewIndex), nullptr)) return;
  if (!pnlMenuPrev->Visible()) return;
  if (btnMenuPlay->Tag() == kTitlePaused) {
    FPreviewSeekState = kSeekFromPaused;
  } else {
    FPreviewSeekState = kSeekFromPlaying;
    btnMenuPauseClick(this);
  }
  FSeeking = true;
}

void TMainForm::MenuTrackChanging(TObject*) {
  if (!FSeeking || !FMenu) return;
  VPSeek(FMenu->Player, MenuTrack->Position(), -1);
  const WideString caption = lblMenuTime->Caption();
  const size_t slash = caption.rfind(u'/');
  const WideString length = Trim(slash == WideString::npos ? WideString() : caption.substr(slash + 1));
  lblMenuTime->SetCaption(UTF8ToWide(FormatSeconds(static_cast<Cardinal>(std::max(0, MenuTrack->Position())))) +
                          u" / " + length);
}

void TMainForm::MenuTrackChange(TObject*) {
  if (!FSeeking) {
    if (btnMenuPlay->Tag() == kTitleStopped) MenuTrack->SetPosition(0);
    return;
  }
  if (!pnlMenuPrev->Visible()) return;
  FSeeking = false;
  if (FPreviewSeekState == kSeekFromPlaying) btnMenuPlayClick(this);
}

void TMainForm::enTrackDown(TObject*) {
  if (pnlMenuPrev->Visible()) btnMenuPauseClick(this);
}

// Timer 4099: the bar follows the title played.
void TMainForm::MenuPositionTick() {
  if (FMenu && FMenu->Player && btnMenuPlay->Tag() == kTitlePlaying && !FSeeking)
    MenuTrack->SetPosition(static_cast<int>(WholeSeconds(VPGetPlayedTime(FMenu->Player))));
}
