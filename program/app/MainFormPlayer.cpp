// The player panel of the edit and effect pages: what the preview player plays (a library
// source, a catalogue transition, an element of the current title or the whole title), pause,
// resume and stop, the position bar with seeking, the time label, snapshots of the current
// picture, the snapshot folder and full screen. It also takes the player engine's progress
// messages for the panel's player and for the preview page's title player, and the files
// other processes ask the program to play.
//
// GUI thread only. The preview player (FVideoPlayer) is the form's; this file only drives it.

#include <algorithm>
#include <climits>
#include <cmath>

#include "engines/QMPlayer/PlayerApi.h"
#include "engines/QM_Timeline/TimelineApi.h"
#include "platform/shell/ShellApi.h"
#include "platform/user/SystemParams.h"
#include "platform/user/WinUser.h"
#include "program/app/ErrorInfo.h"
#include "program/app/MainForm.h"
#include "program/app/SharedRoutines.h"
#include "program/core/Config.h"
#include "program/core/WideFileUtils.h"
#include "program/core/WritableFolders.h"
#include "program/controls/FSPhotoView.h"
#include "program/engine/DataProcessLibrary.h"
#include "program/engine/EngineBinding.h"
#include "program/engine/LanguageEngine.h"
#include "program/engine/Menu.h"
#include "program/engine/VideoPlayer.h"
#include "rtl/Numbers.h"
#include "rtl/Strings.h"
#include "vcl/Application.h"
#include "vcl/StringList.h"

namespace {

// FPlayState
constexpr uint8_t kNothingPlayed = 0, kPlaying = 1, kPaused = 2, kStopped = 4;
// FPlaySource
constexpr uint8_t kPlaySourceSelection = 1, kPlaySourceClip = 2, kPlaySourceTransition = 3, kPlaySourceTitle = 4;
// How long the position bar waits after a seek before playback goes on, ms.
constexpr UINT kSeekResumeDelayMs = 500;
constexpr UINT kPositionTimerMs = 500;
// WM_COPYDATA's dwData for a file to play; the number of WM_PLAY_FILE.
constexpr ULONG_PTR kCopyDataPlayFile = 1778;

const char16_t kZeroTimes[] = u"00:00:00 / 00:00:00";
// The player frame's window property holding the procedure the double-click hook replaced.
const char16_t kFrameHookProperty[] = u"BrantwellPlayerFrameProc";

WideString SystemValue(const char16_t* key) { return AppConfig.ReadString(u"System", key, u""); }

// To the nearest second as Pascal's Round gives it, halves to the even second (2.5 s is 2,
// 3.5 s is 4); a time below 0 or not a number is 0.
int RoundSeconds(double seconds) {
  if (!(seconds > 0)) return 0;
  if (seconds >= static_cast<double>(INT_MAX)) return INT_MAX;
  return static_cast<int>(std::nearbyint(seconds));
}

bool IsPlayingOrPaused(uint8_t state) { return state == kPlaying || state == kPaused; }

// The message boxes of the panel: the text of `key`, the program's title, the information icon.
void ShowInfo(HWND owner, const char16_t* key) {
  MessageBoxW(owner, LanguageText(key).c_str(), LanguageText(u"Info_Title").c_str(), MB_ICONINFORMATION);
}

// What a caption names: a title's caption ("Titleset2: clip.mp4") names the text after the
// first ":" and the blank after it; any other caption names itself.
WideString CaptionClipPart(const WideString& caption) {
  if (caption.rfind(u"Titleset", 0) != 0) return caption;
  const size_t colon = caption.find(u':');
  if (colon == WideString::npos) return caption;
  size_t start = colon + 1;
  if (start < caption.size() && caption[start] == u' ') ++start;
  return caption.substr(start);
}

// A file name without its extension; a name without a "." stays whole.
WideString WithoutExtension(const WideString& name) {
  const size_t dot = name.rfind(u'.');
  return dot == WideString::npos ? name : name.substr(0, dot);
}

// The clip files of a title's document that no longer exist, in track and clip order.
std::vector<WideString> MissingClipFiles(EngineHandle document) {
  std::vector<WideString> missing;
  const int tracks = TDGetTypeTrackCount(document, kTimelineVideoTrack);
  for (int t = 0; t < tracks; ++t) {
    const EngineHandle track = TDGetTrack(document, kTimelineVideoTrack, t);
    const int clips = TTGetClipCount(track);
    for (int c = 0; c < clips; ++c) {
      const char16_t* file = TCGetFileName(TTGetClip(track, c));
      if (file && *file && !WideFileExists(file)) missing.emplace_back(file);
    }
  }
  return missing;
}

// WM_PLAY_FILE carries a pointer into the sender's memory: only a message of this process may
// be read. The window registry marks what it delivers from another process in the message's
// extra information, which is 0 for the program's own posts.
bool CameFromAnotherProcess() { return GetMessageExtraInfo() != 0; }

// Maximising and restoring run without the desktop's minimise/restore animation.
class TAnimationOff {
 public:
  TAnimationOff() {
    m_info.cbSize = sizeof m_info;
    if (SystemParametersInfoW(SPI_GETANIMATION, sizeof m_info, &m_info, 0) && m_info.iMinAnimate != 0) {
      ANIMATIONINFO off = m_info;
      off.iMinAnimate = 0;
      m_restore = SystemParametersInfoW(SPI_SETANIMATION, sizeof off, &off, 0) != FALSE;
    }
  }
  ~TAnimationOff() {
    if (m_restore) SystemParametersInfoW(SPI_SETANIMATION, sizeof m_info, &m_info, 0);
  }
  TAnimationOff(const TAnimationOff&) = delete;
  TAnimationOff& operator=(const TAnimationOff&) = delete;

 private:
  ANIMATIONINFO m_info{};
  bool m_restore = false;
};

// The player's frame takes the mouse for the video window, which is disabled while it plays;
// its class knows no double clicks, so two presses within the double-click time and distance
// count as one here.
LRESULT PlayerFrameHookProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  static HWND lastWindow = nullptr;
  static LONG lastTime = 0;
  static POINT lastPoint{};
  auto previous = reinterpret_cast<WNDPROC>(GetPropW(hwnd, kFrameHookProperty));
  if (message == WM_LBUTTONDOWN) {
    const POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    const LONG time = GetMessageTime();
    const bool second = lastWindow == hwnd && static_cast<DWORD>(time - lastTime) <= GetDoubleClickTime() &&
                        std::abs(point.x - lastPoint.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
                        std::abs(point.y - lastPoint.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
    lastWindow = second ? nullptr : hwnd;
    lastTime = time;
    lastPoint = point;
    if (second && MainForm) {
      MainForm->pnlVideoPlayerDblClick(MainForm->pnlVideoPlayer);
      return 0;
    }
  } else if (message == WM_NCDESTROY) {
    RemovePropW(hwnd, kFrameHookProperty);
    if (lastWindow == hwnd) lastWindow = nullptr;
  }
  return previous ? CallWindowProcW(previous, hwnd, message, wParam, lParam) : DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

// ---- play, pause, resume, stop -------------------------------------------------------------

void TMainForm::acPlayExecute(TObject* Sender) {
  if (!FVideoPlayer) return;
  if (FPlayState == kPaused) {
    VPResume(FVideoPlayer->Player());
    FPlayState = kPlaying;
  } else {
    switch (FPlaySource) {
      case kPlaySourceSelection:
        // The library's own double click plays its selected source.
        if (FPage == kPageEdit) {
          if (pvTessaly->OnDblClick) pvTessaly->OnDblClick(pvTessaly);
        } else if (FPage == kPageEffect) {
          PreviewSelectedTransition();
        }
        break;
      case kPlaySourceClip:
        if (FSelectedClip) {
          FPlayCaption = lblSlideInfo->Caption();
          PlayClip(FSelectedClip);
        }
        break;
      case kPlaySourceTransition:
        if (FSelectedTrans) {
          pvTessaly->SetVisible(false);
          btnLoadFile->SetVisible(false);
          pnlVideoPlayer->SetVisible(true);
          PVEffect->SetVisible(true);
          pnlTransPlayer->SetVisible(false);
          if (Sender == btnPlayer) lblSlideInfo->SetCaption(TransitionSlotCaption(FSelectedTrans));
          FPlayCaption = lblSlideInfo->Caption();
          PlayClip(FSelectedTrans);
        }
        break;
      case kPlaySourceTitle:
        acPlaySildeExecute(Sender);
        break;
      default:
        if (!PVEffect->Visible()) ShowInfo(Handle(), u"INF_SelectPhotoViewFile");
        return;
    }
  }
  if (FPlayState == kPlaying) SetPlayButtons(false);
}

void TMainForm::acPauseExecute(TObject*) {
  if (FPlayState != kPlaying || !FVideoPlayer) return;
  FPlayState = kPaused;
  SetPlayButtons(true);
  VPPause(FVideoPlayer->Player());
}

void TMainForm::acResumeExecute(TObject*) {
  if (FPlayState != kPaused || !FVideoPlayer) return;
  FPlayState = kPlaying;
  SetPlayButtons(false);
  FVideoPlayer->Resume();
}

void TMainForm::acStopExecute(TObject*) {
  if (!IsPlayingOrPaused(FPlayState)) return;
  ResetPlayerToStopped();
}

void TMainForm::ResetPlayerToStopped() {
  FPlayState = kStopped;
  // A seek in progress or waiting to resume ends with the playback.
  FSeeking = false;
  if (HandleAllocated()) KillTimer(Handle(), kTimerSeekResume);
  if (FVideoPlayer) {
    // Stop also hands the player no sources before releasing them.
    FVideoPlayer->Stop();
    FVideoPlayer->StopTransition();
  }
  SetPlayButtons(true);
  btnCapture->SetEnabled(false);
  btnStop->SetEnabled(false);
  VCTrack->SetPosition(0);
  MenuTrack->SetPosition(0);
  lblPlaytimeinfo->SetCaption(kZeroTimes);
  SetPositionTimer(kTimerPlayerPosition, false);
}

void TMainForm::StopAllPlayback() {
  if (FPage == kPagePreview && btnBack->Enabled() && btnBack->OnClick) btnBack->OnClick(btnBack);
  acStopExecute(this);
}

void TMainForm::SetPlayButtons(bool ShowPlay) {
  btnPlayer->SetVisible(ShowPlay);
  btnPause->SetVisible(!ShowPlay);
  btnCapture->SetEnabled(true);
  btnStop->SetEnabled(true);
  btnFullScreen->SetEnabled(true);
}

// ---- what plays ----------------------------------------------------------------------------

void TMainForm::PlayClip(EngineHandle Clip) {
  if (!Clip || !FVideoPlayer) return;
  if (TCGetType(Clip) == kTimelineVideoClip) {
    const char16_t* file = TCGetFileName(Clip);
    if (!file || !WideFileExists(file)) {
      ShowInfo(Handle(), u"INF_Video_File_Exist");
      return;
    }
  }
  if (IsPlayingOrPaused(FPlayState)) acStopExecute(this);
  const double length = TCGetLength(Clip);
  if (length <= 0) return;
  try {
    FPlayLength = length;
    VCTrack->SetPosition(0);
    VCTrack->SetMax(std::max(1, static_cast<int>(length)));
    UpdatePlayTimeLabel(0);
    FVideoPlayer->OpenFile(GetCurrentTimelineDoc());
    // The element's own span of the title; the last tenth of a second is left out so that
    // the next element's first picture does not show.
    VPSetPlayTime(FVideoPlayer->Player(), TCGetBeginTime(Clip), length - 0.1);
    FVideoPlayer->Play(FPlayerView);
    FPlayCaption = lblSlideInfo->Caption();
    FPlayState = kPlaying;
    HookPlayerFrame();
  } catch (const std::exception&) {
    // Nothing plays; the panel stays as it was.
  }
}

void TMainForm::acPlaySildeExecute(TObject*) {
  if (!FVideoPlayer || FTimelines.empty()) return;
  if (IsPlayingOrPaused(FPlayState)) {
    acStopExecute(this);
    WaitWithMessages(100);
  }
  VCTrack->SetPosition(0);
  const EngineHandle document = GetCurrentTimelineDoc();
  const std::vector<WideString> missing = MissingClipFiles(document);
  if (!missing.empty()) {
    TStringList list;
    for (const WideString& file : missing) list.Add(WideToUTF8(file));
    std::unique_ptr<TErrorInfoForm> errors(TErrorInfoForm::CreateList(&list, WideToUTF8(LanguageText(u"INF_No_Exist_List"))));
    errors->ShowModal();
    return;
  }
  FPlayLength = TDGetLength(document);
  if (FPlayLength <= 0) {
    ShowInfo(Handle(), u"Info_NoVideo");
    return;
  }
  try {
    if (FPage == kPageEffect) ShowPlayerBesideTransitions();
    else ShowSourceView(true);
    SetPlayButtons(false);
    // The panel describes what plays: the title, with its name and length (not a source or a
    // slot's length it showed before).
    ShowInfoImage(0);
    ShowInfoPanel(3, 0);
    DescribeSelectedTitle();
    UpdatePlayTimeLabel(0);
    VCTrack->SetMax(std::max(1, static_cast<int>(FPlayLength)));
    FVideoPlayer->OpenFile(document);
    FVideoPlayer->Play(FPlayerView);
    FPlayCaption = lblSlideInfo->Caption();
    FPlaySource = kPlaySourceTitle;
    FPlayState = kPlaying;
    HookPlayerFrame();
  } catch (const std::exception&) {
    // Nothing plays.
  }
}

void TMainForm::PlayAudioFile(const WideString& FileName) {
  if (!FVideoPlayer) return;
  if (IsPlayingOrPaused(FPlayState)) acStopExecute(this);
  else FVideoPlayer->Stop();
  double length = 0.0;
  // A file without sound plays nothing and leaves the panel stopped.
  if (!FVideoPlayer->OpenMedia(FileName, 0, length, true)) return;
  FPlayLength = length;
  FVideoPlayer->Play(FPlayerView);
  FPlayState = kPlaying;
}

// ---- position and time ---------------------------------------------------------------------

void TMainForm::UpdatePlayTimeLabel(double Seconds) {
  const AnsiString text = FormatSeconds(static_cast<Cardinal>(RoundSeconds(Seconds))) + " / " +
                          FormatSeconds(static_cast<Cardinal>(RoundSeconds(FPlayLength)));
  lblPlaytimeinfo->SetCaption(UTF8ToWide(text));
}

void TMainForm::PlayerPositionTick() {
  if (FVideoPlayer && FPlayState == kPlaying && !FSeeking)
    VCTrack->SetPosition(RoundSeconds(VPGetPlayedTime(FVideoPlayer->Player())));
}

void TMainForm::SetPositionTimer(UINT_PTR TimerId, bool On) {
  if (HandleAllocated()) {
    if (On) SetTimer(Handle(), TimerId, kPositionTimerMs, nullptr);
    else KillTimer(Handle(), TimerId);
  }
  FPositionTimerOn = On;
}

void TMainForm::VCTrackTrackButtonDown(TObject*) {
  // Nothing to seek in: the press moves the bar only, and its release puts it back.
  if (!IsPlayingOrPaused(FPlayState)) return;
  FSeeking = true;
  FSeekResumeState = FPlayState;
  KillTimer(Handle(), kTimerSeekResume);
  acPauseExecute(this);
}

void TMainForm::VCTrackChanging(TObject*) {
  if (!FSeeking || !FVideoPlayer) return;
  VPSeek(FVideoPlayer->Player(), VCTrack->Position(), kPlayerSeekExact);
  UpdatePlayTimeLabel(VCTrack->Position());
}

void TMainForm::VCTrackChange(TObject*) {
  if (!FSeeking) {
    if (!IsPlayingOrPaused(FPlayState)) VCTrack->SetPosition(0);
    return;
  }
  FSeeking = false;
  // Playback goes on after a pause, so that the picture sought shows first; the window keeps
  // handling messages meanwhile.
  if (FSeekResumeState == kPlaying) SetTimer(Handle(), kTimerSeekResume, kSeekResumeDelayMs, nullptr);
}

// ---- messages ------------------------------------------------------------------------------

void TMainForm::WMPlayerNotify(TMessage& message) {
  message.Result = 0;
  if (FClosing) return;
  if (message.WParam == kPlayerNotifyTick) {
    const EngineHandle titlePlayer = FMenu ? FMenu->Player : 0;
    if (!FVideoPlayer && !titlePlayer) return;
    if (FVideoPlayer && FPlayState == kPlaying) {
      UpdatePlayTimeLabel(VPGetPlayedTime(FVideoPlayer->Player()));
      if (!FPositionTimerOn) SetPositionTimer(kTimerPlayerPosition, true);
    } else if (titlePlayer && btnMenuPlay->Tag() == 0) {
      const AnsiString text = FormatDuration(static_cast<Cardinal>(RoundSeconds(VPGetPlayedTime(titlePlayer)))) + " / " +
                              FormatDuration(static_cast<Cardinal>(RoundSeconds(VPGetMovieLength(titlePlayer))));
      lblMenuTime->SetCaption(UTF8ToWide(text));
      if (!FPositionTimerOn) SetPositionTimer(kTimerMenuPosition, true);
    }
  } else if (message.WParam == kPlayerNotifyEnd) {
    acStopExecute(this);
    ResetPlayerToStopped();
    // The preview page's title player has ended too.
    btnMenuPlay->SetTag(2);
    for (TFSSkinButton* button : {btnMenuPlay, btnMenuStop, btnPrev, btnNext, btnBack}) button->SetEnabled(true);
    for (TFSSkinButton* button : {btnMenuStop, btnPrev, btnNext}) button->SetEnabled(false);
    btnMusicStop->SetVisible(false);
    btnMusicPlay->SetVisible(true);
    btnMenuPlay->SetVisible(true);
    btnMenuPlay->SetEnabled(true);
    btnMenuPause->SetVisible(false);
    lblMenuTime->SetCaption(kZeroTimes);
  }
}

void TMainForm::WMDisplayChange(TMessage& message) {
  message.Result = 0;
  if (HWND window = PlayerWindow()) PostMessageW(window, WM_DISPLAYCHANGE, 0, 0);
}

void TMainForm::WMPlayFile(TMessage& message) {
  message.Result = 0;
  if (CameFromAnotherProcess()) return;
  const auto* fileName = reinterpret_cast<const char16_t*>(message.WParam);
  if (!fileName || !*fileName) return;
  PlayAudioFile(fileName);
}

void TMainForm::WMShowPauseButton(TMessage& message) {
  message.Result = 0;
  SetPlayButtons(false);
}

void TMainForm::WMCopyData(TMessage& message) {
  const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(message.LParam);
  if (!data || data->dwData != kCopyDataPlayFile) {
    inherited::Dispatch(message);
    return;
  }
  message.Result = FALSE;
  if (!data->lpData || data->cbData < sizeof(char16_t)) return;
  WideString fileName(static_cast<const char16_t*>(data->lpData), data->cbData / sizeof(char16_t));
  if (const size_t end = fileName.find(u'\0'); end != WideString::npos) fileName.resize(end);
  if (fileName.empty()) return;
  message.Result = TRUE;
  PlayAudioFile(fileName);
}

// ---- snapshots -----------------------------------------------------------------------------

void TMainForm::btnCaptureClick(TObject*) {
  if (FPlayState == kStopped || !FVideoPlayer) return;
  WideString baseName;
  if (FPlaySource == kPlaySourceTransition) {
    baseName = CaptionClipPart(FPlayCaption);
  } else if (FPlaySource == kPlaySourceTitle) {
    if (TTreeNode* node = tvStoryBoard->Selected()) baseName = UTF8ToWide(node->Text());
  } else {
    baseName = WithoutExtension(CaptionClipPart(FPlayCaption));
  }
  WideString fileName;
  TakeSnapshot(baseName, FVideoPlayer->VideoProcessor(), true, fileName);
}

namespace {

// The snapshot folder of the settings; when none is set, the program folder's "Snapshot"
// folder, written back.
WideString SnapshotFolder() {
  WideString folder = SystemValue(u"SnapshotPath");
  if (folder.empty()) {
    WideString programFolder, ignored;
    WideGetAppPaths(u"", u"", programFolder, ignored);
    folder = WideIncludeTrailingBackslash(programFolder) + u"Snapshot/";
    AppConfig.WriteString(u"System", u"SnapshotPath", folder);
  }
  return folder;
}

}  // namespace

bool TMainForm::TakeSnapshot(const WideString& BaseName, EngineHandle Processor, bool ToSnapshotFolder,
                             WideString& FileName) {
  FileName.clear();
  WideString folder = ToSnapshotFolder ? SnapshotFolder()
                                       : UTF8ToWide(GetMyDocumentsPath()) + SystemValue(u"name") + u"/Thumbnail/";
  folder = WideIncludeTrailingBackslash(folder);
  // A picture that cannot be saved is said with the folder and why, when the folder tells.
  // Files added together that all fail for one folder get one box for it.
  const auto failed = [&](const AnsiString& reason) {
    const WideString text = reason.empty() ? LanguageText(u"INF_SnapShot_Failed")
                                           : LanguageFormat(u"INF_SnapShot_FailedIn", {folder, UTF8ToWide(reason)});
    const bool together = FAddingTogether > 0 || FDropDone < FDropExpected;
    if (!together || FSnapshotFailuresSaid.insert(text).second)
      MessageBoxW(Handle(), text.c_str(), LanguageText(u"Info_Title").c_str(), MB_OK | MB_ICONINFORMATION);
    return false;
  };
  if (AnsiString reason; !MakeFolder(folder, reason)) return failed(reason);
  WideString format = SystemValue(u"SnapshotFormat");
  if (format.empty()) format = u"jpg";
  std::transform(format.begin(), format.end(), format.begin(),
                 [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; });
  const bool jpeg = format == u"jpg";
  // A name is taken while a picture of either kind has it.
  WideString stem = folder + BaseName;
  for (int n = 2; WideFileExists(stem + u".bmp") || WideFileExists(stem + u".jpg"); ++n)
    stem = folder + BaseName + u"_" + UTF8ToWide(IntToStr(n));
  const WideString name = stem + (jpeg ? u".jpg" : u".bmp");
  if (!DataProcessLibrary.SaveSnapshot(Processor, name.c_str(), jpeg ? 1 : 0, false)) return failed(FolderRefusal(folder));
  FileName = name;
  return true;
}

void TMainForm::btnOpenClick(TObject*) {
  const WideString folder = SnapshotFolder();
  // The folder opens even before the first snapshot made it.
  if (!WideDirectoryExists(folder)) ForceDirectoriesW(WideIncludeTrailingBackslash(folder));
  ShowFolderOnDesktop(Handle(), folder);
}

// ---- full screen ---------------------------------------------------------------------------

HWND TMainForm::PlayerWindow() const {
  if (!FVideoPlayer || !FVideoPlayer->Player()) return nullptr;
  return VPGetPlayerHwnd(FVideoPlayer->Player(), FPlayerView);
}

HWND TMainForm::FullScreenWindow() const { return FFullScreen && FFullScreenHost ? FFullScreenHost->Window() : nullptr; }

void TMainForm::HookPlayerFrame() {
  HWND window = PlayerWindow();
  HWND frame = window ? GetParent(window) : nullptr;
  if (!frame || GetPropW(frame, kFrameHookProperty)) return;
  const LONG_PTR previous = GetWindowLongPtrW(frame, GWLP_WNDPROC);
  SetPropW(frame, kFrameHookProperty, reinterpret_cast<HANDLE>(previous));
  SetWindowLongPtrW(frame, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&PlayerFrameHookProc));
}

void TMainForm::btnFullScreenClick(TObject*) {
  if (FPlayState == kNothingPlayed || FPlayState == kStopped) return;
  SetFullScreen(true);
}

void TMainForm::pnlVideoPlayerDblClick(TObject*) {
  if (FPlayState == kNothingPlayed) return;
  SetFullScreen(!FFullScreen);
}

void TMainForm::SetFullScreen(bool On) {
  HWND window = PlayerWindow();
  if (!window) return;
  HWND frame = GetParent(window);
  if (!frame) return;
  HookPlayerFrame();
  TAnimationOff animationOff;
  if (On && !FFullScreen) {
    FPlayerParent = GetParent(frame);
    RECT bounds{};
    GetWindowRect(frame, &bounds);
    MapWindowPoints(nullptr, FPlayerParent, reinterpret_cast<POINT*>(&bounds), 2);
    FPlayerFrameBounds = TRect(bounds.left, bounds.top, bounds.right, bounds.bottom);
    if (!FFullScreenHost) FFullScreenHost = std::make_unique<TFullScreenHost>();
    // A borderless topmost window maximised over the whole monitor holds the frame; the frame
    // sizes the video window to itself.
    FFullScreenHost->Enter(frame, WideToUTF8(FAppTitle));
    FFullScreen = true;
  } else if (!On && FFullScreen) {
    FFullScreen = false;
    FFullScreenHost->Leave(frame, FPlayerParent, FPlayerFrameBounds);
    FPlayerParent = nullptr;
    RECT client{};
    GetClientRect(frame, &client);
    SendMessageW(frame, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
  }
}
