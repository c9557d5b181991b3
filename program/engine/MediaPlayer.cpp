/*
 * Drives one engine player through a binding record. Open and OpenFile hand decoder sources to the
 * engine and keep a reference to each. The playback calls forward to the engine and record the
 * state through SetState, which raises OnStateChange. The first CreateView subclasses its parent
 * window, with this object's address as id and reference data, and registers that window with the
 * engine. ViewWndProc then turns the engine's posted messages into Stop, OnProgress and
 * OnComplete. The destructor stops and flushes, destroys the engine player, releases the sources
 * and removes the subclass, in that order.
 */
#include "program/engine/MediaPlayer.h"

#include <cstring>
#include <exception>

#include "platform/user/Subclass.h"
#include "platform/user/SystemParams.h"
#include "platform/user/WinUser.h"
#include "program/engine/EngineBinding.h"
#include "vcl/Thread.h"

namespace {

// A decoder that could not be made goes to the application's exception handler; the player
// carries on without it.
template <class Make>
auto CreateSource(TObject* sender, Make make) -> decltype(make()) {
  // Whatever make() throws is caught here, so a failed decoder yields a null result instead of
  // ending OpenFile.
  try {
    return make();
  } catch (...) {
    // With no handler assigned, the exception is dropped silently and only the null result
    // remains.
    if (ApplicationHandleException) ApplicationHandleException(sender, std::current_exception());
    return nullptr;
  }
}

}  // namespace

TMediaPlayer::TMediaPlayer() : TMediaPlayer(PlayerLibrary, nullptr) {}

TMediaPlayer::TMediaPlayer(TPlayerLibrary& library, const char* libraryName) : FLibrary(&library) {
  // When Load answers false or VPCreate yields 0, FPlayer stays 0; Open, Play, Pause, Resume and
  // DestroyView then return early.
  if (FPlayer == 0 && FLibrary->Load(libraryName)) FPlayer = FLibrary->VPCreate();
  // No state event is raised here: no handler can be assigned before the object exists, so
  // there is nobody to tell.
}

TMediaPlayer::~TMediaPlayer() {
  if (FPlayer != 0) {
    // Stopping and dropping the queued position ticks first means no tick posted before
    // destruction reaches ViewWndProc through the hook, which stays installed until the end of the
    // destructor.
    StopAndFlush();
    FMainView = 0;
    FLibrary->VPDestroy(FPlayer);
    FPlayer = 0;
  }
  // The sources are released only after the engine player that used their handles is gone.
  FVideoSource.reset();
  FAudioSource.reset();
  // The subclass carries this object's address as reference data, so it must be removed before the
  // object is freed.
  UnhookViewWindow();
}

// ---- Views ---------------------------------------------------------------------------------

TEngineHandle TMediaPlayer::CreateView(HWND parentWnd, const RECT& rect, bool useCustomSize,
                                       const TPlayerSizeRecord* size) {
  const TEngineHandle view = FLibrary->CreateView(FPlayer, parentWnd, &rect, useCustomSize, size);
  // Only the first view becomes the main view; a later view becomes main only after DestroyView
  // has cleared it.
  if (FMainView == 0) FMainView = view;
  // HookViewWindow answers false once any window is hooked, so VPSetCallBack is registered only
  // for the first parent that could be hooked. Later parents get views but no notifications.
  if (HookViewWindow(parentWnd)) FLibrary->VPSetCallBack(FPlayer, parentWnd);
  return view;
}

void TMediaPlayer::DestroyView(TEngineHandle view) {
  if (FPlayer == 0) return;
  // The hook stays on the old parent window even when its main view goes.
  if (view == FMainView) FMainView = 0;
  FLibrary->VPDestroyView(FPlayer, view);
}

HWND TMediaPlayer::GetPlayerHwnd(TEngineHandle view) const { return FLibrary->VPGetPlayerHwnd(FPlayer, view); }

int32_t TMediaPlayer::GetDisplayResizeMode(TEngineHandle view) const {
  return FLibrary->VPGetDisplayResizeMode(FPlayer, view);
}

int32_t TMediaPlayer::SetDisplayResizeMode(TEngineHandle view, int32_t mode) const {
  return FLibrary->VPSetDisplayResizeMode(FPlayer, view, mode);
}

void TMediaPlayer::GetCropRect(TEngineHandle view, RECT& rect) const { FLibrary->VPGetCropRect(FPlayer, view, &rect); }

bool TMediaPlayer::GetPictureRect(TEngineHandle view, RECT& rect) const {
  return FLibrary->VPGetPictureRect(FPlayer, view, &rect) != 0;
}

TEngineHandle TMediaPlayer::GetVideoDataProcessHandle(TEngineHandle view) const {
  return FLibrary->VPGetVideoDataProcessHandle(FPlayer, view);
}

IntfPtr<TVideoMediaProcessor> TMediaPlayer::GetVideoProcessor(TEngineHandle view) const {
  return IntfPtr<TVideoMediaProcessor>(new TVideoMediaProcessor(GetVideoDataProcessHandle(view), false));
}

// ---- Opening -------------------------------------------------------------------------------

bool TMediaPlayer::Open(IVideoDecoder* videoSource, IAudioDecoder* audioSource) {
  if (FPlayer == 0) return false;
  const bool wasPlaying = FState == psPlaying;
  // Zero play length tells Play to read the new sources' movie length again.
  FPlayBegin = 0.0;
  FPlayLength = 0.0;
  const TEngineHandle videoHandle = videoSource ? videoSource->GetHandle() : 0;
  const TEngineHandle audioHandle = audioSource ? audioSource->GetHandle() : 0;
  // The old sources are stopped, and their queued ticks dropped, before the engine switches to the
  // new ones.
  if (FState == psPlaying || FState == psPaused) StopAndFlush();
  FLibrary->SetSources(FPlayer, videoHandle, audioHandle);
  // Assigning takes a reference to each new source and releases the previous ones, after the
  // engine no longer uses their handles.
  FVideoSource = IntfPtr<IVideoDecoder>(videoSource);
  FAudioSource = IntfPtr<IAudioDecoder>(audioSource);
  // OpenFile sets FKeepFileName so its name survives this one Open; a direct Open clears the name.
  if (!FKeepFileName) FFileName.clear();
  FKeepFileName = false;
  if (videoSource)
    std::memcpy(&FVideoInfo, videoSource->GetVideoInfo(), sizeof FVideoInfo);
  else
    FVideoInfo = TVideoInfo{};
  if (audioSource)
    std::memcpy(&FAudioInfo, audioSource->GetAudioInfo(), sizeof FAudioInfo);
  else
    FAudioInfo = TAudioInfo{};
  // OnStateChange is raised here directly rather than through SetState, so it fires even when the
  // state is unchanged, for example psClosed to psClosed.
  FState = videoHandle != 0 || audioHandle != 0 ? psOpened : psClosed;
  if (OnStateChange) OnStateChange(this, FState);
  if (wasPlaying) Play();
  return true;
}

bool TMediaPlayer::OpenFile(const WideString& fileName, int32_t mode, const void* videoParams,
                            const void* audioParams) {
  // Each decoder is made on its own, so a failure of one becomes a null source without stopping
  // the other.
  IntfPtr<IVideoDecoder> video =
      CreateSource(this, [&] { return TVideoDecoder::Create(fileName, videoParams, mode); });
  IntfPtr<IAudioDecoder> audio =
      CreateSource(this, [&] { return TAudioDecoder::Create(fileName, audioParams, mode); });
  // The name is set before Open, and FKeepFileName keeps Open from clearing it.
  FFileName = fileName;
  FKeepFileName = true;
  // Without an engine player nothing was opened, whatever the decoders managed.
  if (!Open(video.get(), audio.get())) {
    // Without an engine player the flag is reset here, so the next direct Open clears the name
    // again.
    FKeepFileName = false;
    return false;
  }
  // For example, a failed video decoder (null) with an audio handle of 5 gives true. The local
  // references are released at return while the player keeps its own.
  return (video && video->GetHandle() != 0) || (audio && audio->GetHandle() != 0);
}

// ---- Playback ------------------------------------------------------------------------------

void TMediaPlayer::Play() {
  if (FPlayer == 0) return;
  // Zero means no play length was set, so the first Play after an Open takes the whole movie
  // length.
  if (FPlayLength == 0.0) FPlayLength = FLibrary->VPGetMovieLength(FPlayer);
  FLibrary->VPPlay(FPlayer);
  SetState(psPlaying);
}

void TMediaPlayer::Pause() {
  if (FPlayer == 0) return;
  FLibrary->VPPause(FPlayer);
  SetState(psPaused);
}

void TMediaPlayer::Resume() {
  if (FPlayer == 0) return;
  FLibrary->VPResume(FPlayer);
  SetState(psPlaying);
}

void TMediaPlayer::Stop() {
  FLibrary->VPStop(FPlayer);
  SetState(psStopped);
}

void TMediaPlayer::Seek(int32_t flag, double time) { FLibrary->VPSeek(FPlayer, time, flag); }
void TMediaPlayer::Forward() { FLibrary->VPForward(FPlayer); }
void TMediaPlayer::Update() { FLibrary->VPUpdate(FPlayer); }
int32_t TMediaPlayer::SetVolume(int32_t volume) { return FLibrary->VPSetVolume(FPlayer, volume); }

void TMediaPlayer::SetPlayTime(double begin, double length) {
  FLibrary->VPSetPlayTime(FPlayer, begin, length);
  FPlayBegin = begin;
  // Length 0 plays to the end, so the recorded play length becomes the movie length, which
  // ViewWndProc reports through OnProgress.
  FPlayLength = length != 0.0 ? length : FLibrary->VPGetMovieLength(FPlayer);
}

double TMediaPlayer::GetMovieLength() const { return FLibrary->VPGetMovieLength(FPlayer); }
double TMediaPlayer::GetPlayedTime() const { return FLibrary->VPGetPlayedTime(FPlayer); }

TEngineHandle TMediaPlayer::EVCreate(HWND parentWnd, const RECT& clientRect) const {
  return FLibrary->EVCreate(parentWnd, &clientRect);
}
bool TMediaPlayer::EVShowYUVImage(TEngineHandle view, const void* frame) const {
  return FLibrary->EVShowYUVImage(view, frame);
}
HWND TMediaPlayer::EVGetHwnd(TEngineHandle view) const { return FLibrary->EVGetHwnd(view); }
void TMediaPlayer::EVDestroy(TEngineHandle view) const { FLibrary->EVDestroy(view); }

void TMediaPlayer::SetState(TPlayerState state) {
  // An unchanged state raises no event, so repeated Stop calls fire OnStateChange once.
  if (state == FState) return;
  FState = state;
  if (OnStateChange) OnStateChange(this, state);
}

void TMediaPlayer::StopAndFlush() {
  FLibrary->VPStop(FPlayer);
  // Only this window's WM_PLAYER_NOTIFY messages are discarded; a queued WM_PLAYER_COMPLETE is
  // still delivered.
  if (FHookedWnd) PumpWindowMessages(FHookedWnd, WM_PLAYER_NOTIFY, true);
}

// ---- The hooked window ---------------------------------------------------------------------

// Each player has a subclass of its own on the window: its id is the player's address.
bool TMediaPlayer::HookViewWindow(HWND wnd) {
  if (!wnd || FHookedWnd) return false;
  const auto id = reinterpret_cast<UINT_PTR>(this);
  // A subclass with this player's id is already on the window, so it is not installed twice.
  if (GetWindowSubclass(wnd, &TMediaPlayer::HookProc, id, nullptr)) return false;
  // The reference data is this object's address, which HookProc casts back to reach the member
  // handler.
  if (!SetWindowSubclass(wnd, &TMediaPlayer::HookProc, id, reinterpret_cast<DWORD_PTR>(this))) return false;
  FHookedWnd = wnd;
  return true;
}

void TMediaPlayer::UnhookViewWindow() {
  if (!FHookedWnd) return;
  RemoveWindowSubclass(FHookedWnd, &TMediaPlayer::HookProc, reinterpret_cast<UINT_PTR>(this));
  FHookedWnd = nullptr;
}

LRESULT TMediaPlayer::HookProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR refData) {
  return reinterpret_cast<TMediaPlayer*>(refData)->ViewWndProc(wnd, msg, wParam, lParam);
}

LRESULT TMediaPlayer::ViewWndProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_NCDESTROY:
      // WM_NCDESTROY is the window's last message: playback stops, and the subclass is removed
      // while the window still exists. Stop raises an event only if the state actually changes.
      if (FState != psClosed) Stop();
      UnhookViewWindow();
      break;
    case WM_PLAYER_NOTIFY:
      if (wParam == kPlayerPositionTick) {
        // Ticks arriving while paused or stopped are ignored; the reported length is the play
        // length, not the movie length.
        if (FState == psPlaying && OnProgress) OnProgress(this, GetPlayedTime(), FPlayLength);
      } else if (wParam == kPlayerReachedEnd) {
        // The end of playback becomes psStopped through Stop, so OnStateChange reports it.
        Stop();
      }
      break;
    case WM_PLAYER_COMPLETE:
      if (OnComplete) OnComplete(this);
      break;
    default:
      break;
  }
  // The window's own handling (and any older subclass) sees every message, these included.
  return DefSubclassProc(wnd, msg, wParam, lParam);
}

// ---- Helpers -------------------------------------------------------------------------------

BOOL ShowWindowNoAnimate(HWND wnd, int cmdShow) {
  // cbSize must hold the structure's size for the SPI_GETANIMATION query to be accepted.
  ANIMATIONINFO animation{sizeof(ANIMATIONINFO), 0};
  // When the query fails or animation is already off, there is nothing to switch off and the
  // window is shown plainly.
  if (!SystemParametersInfoW(SPI_GETANIMATION, sizeof animation, &animation, 0) || animation.iMinAnimate == 0)
    return ShowWindow(wnd, cmdShow);
  // Switched off for this call only, never saved to the user's profile.
  const int saved = animation.iMinAnimate;
  animation.iMinAnimate = 0;
  SystemParametersInfoW(SPI_SETANIMATION, sizeof animation, &animation, 0);
  const BOOL result = ShowWindow(wnd, cmdShow);
  // The user's earlier value is put back whatever ShowWindow answered.
  animation.iMinAnimate = saved;
  SystemParametersInfoW(SPI_SETANIMATION, sizeof animation, &animation, 0);
  return result;
}

bool PumpWindowMessages(HWND wnd, UINT msg, bool discard) {
  bool found = false;
  MSG message{};
  // Filtering on the window and on a min and max both equal to msg removes only that window's
  // messages of that number.
  while (PeekMessageW(&message, wnd, msg, msg, PM_REMOVE)) {
    found = true;
    if (discard) continue;
    if (IsWindowUnicode(message.hwnd))
      DispatchMessageW(&message);
    else
      DispatchMessageA(&message);
  }
  return found;
}
