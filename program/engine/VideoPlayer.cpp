/*
 * Drives the main window's preview: the constructor makes one engine player with a view over the
 * video window and one transition preview over the transition window. OpenFile (track decoders
 * over a timeline document) and OpenMedia (decoder-manager decoders over a file) each stop first,
 * then create the sources and their processors, give the player what it plays with ordinal_3 and
 * set the play time. Stop detaches the player and releases the processors before the sources,
 * choosing each source's release entry by FSourcesFromDecoder. The destructor stops before
 * destroying the player and the preview, and FCalls lets tests watch the release and transition
 * calls.
 */
#include "program/engine/VideoPlayer.h"

#include <filesystem>

#include "engines/QMPlayer/PlayerApi.h"
#include "engines/TracksDecoder/TracksDecoderApi.h"
#include "engines/TransPreview/TransPreviewApi.h"
#include "platform/kernel/ProgramFolder.h"
#include "platform/kernel/Unicode.h"
#include "platform/user/WinUser.h"
#include "program/engine/EngineBinding.h"
#include "program/engine/MediaInfo.h"
#include "program/engine/TimelineEngine.h"

namespace {

// The preview's frame rate and sound format.
constexpr double kPreviewFrameRate = 29.97002997;
constexpr int32_t kPreviewSampleRate = 48000;
constexpr int32_t kPreviewChannels = 2;
// Every transition preview lasts this long, seconds.
constexpr double kTransitionPreviewLength = 2.0;

TEngineHandle CreateVideoProcessor(TEngineHandle source) { return DataProcessLibrary.CreateVideoProcessor(source, 0, -1.0); }

// The audio processor's create entry is taken from the data-process record by ordinal; when that
// entry is missing no processor is made and 0 is returned, so Stop has nothing to release.
TEngineHandle CreateAudioProcessor(TEngineHandle source) {
  using Create = TEngineHandle (*)(TEngineHandle, int32_t, double);
  auto entry = reinterpret_cast<Create>(
      reinterpret_cast<void (*)()>(DataProcessLibrary.EntryPoint(TDataProcessLibrary::kOrdinal3)));
  return entry ? entry(source, 0, 0.0) : 0;
}

// A missing destroy entry makes this call do nothing.
void DestroyAudioProcessor(TEngineHandle processor) {
  using Destroy = void (*)(TEngineHandle);
  if (auto entry = reinterpret_cast<Destroy>(
          reinterpret_cast<void (*)()>(DataProcessLibrary.EntryPoint(TDataProcessLibrary::kOrdinal4))))
    entry(processor);
}

// The sound's length comes from the decoder's audio information; when the decoder gives none, 0.0.
double AudioLength(TEngineHandle decoder) {
  const auto* info = static_cast<const TAudioInfo*>(DecoderLibrary.QADGetAudioInfo(decoder));
  return info ? info->length : 0.0;
}

}  // namespace

TVideoPlayerCalls TVideoPlayerCalls::Linked() {
  // The five entries are listed in the field order of TVideoPlayerCalls.
  return {::MTDVideoDestroy, ::MTDAudioDestroy, ::TPSetTransID, ::TPSetImage, ::TPPlay};
}

TVideoPlayer::TVideoPlayer(HWND notifyWnd, HWND videoWnd, HWND transitionWnd, std::string transitionFolder,
                           TVideoPlayerCalls calls)
    : FNotifyWnd(notifyWnd),
      FVideoWnd(videoWnd),
      FTransitionWnd(transitionWnd),
      FTransitionFolder(std::move(transitionFolder)),
      FCalls(calls) {
  if (FTransitionFolder.empty())
    FTransitionFolder = (std::filesystem::path(platform::ProgramFolder()) / "Transitions").string();
  RECT rect{};
  // The view is sized to the window's client area as it is at construction.
  GetClientRect(FVideoWnd, &rect);
  FPlayer = VPCreate();
  FView = VPCreateView(FPlayer, FVideoWnd, &rect, nullptr);
  VPSetCallBack(FPlayer, FNotifyWnd);
  RECT previewRect{};
  GetClientRect(FTransitionWnd, &previewRect);
  FPreview = TPCreate(FTransitionWnd, &previewRect);
}

// Stop runs in both branches because it releases sources and processors even without a player; the
// player is destroyed only after Stop has detached them.
TVideoPlayer::~TVideoPlayer() {
  if (FPlayer != 0) {
    Stop();
    VPDestroy(FPlayer);
    FPlayer = 0;
    FView = 0;
  } else {
    Stop();
  }
  if (FPreview != 0) {
    // The preview is stopped before it is destroyed.
    TPStop(FPreview);
    TPDestroy(FPreview);
    FPreview = 0;
  }
}

void TVideoPlayer::OpenFile(TEngineHandle document) {
  // Whatever was open goes first: its sources would otherwise be overwritten and leak.
  Stop();
  RECT rect{};
  GetClientRect(FVideoWnd, &rect);
  // Cleared before the sources are made, so Stop releases them through the track-decoder destroy
  // entries.
  FSourcesFromDecoder = false;
  // The track decoders render at the window's client size, right - left by bottom - top.
  FVideoSource = MTDVideoCreate(document, rect.right - rect.left, rect.bottom - rect.top, kPreviewFrameRate, kMTDPreview);
  FAudioSource = MTDAudioCreate(document, kPreviewSampleRate, kPreviewChannels);
  // A processor is made only for a source that opened.
  if (FVideoSource != 0) FVideoProcessor = CreateVideoProcessor(FVideoSource);
  if (FAudioSource != 0) FAudioProcessor = CreateAudioProcessor(FAudioSource);
  // The player plays the track decoders themselves.
  ordinal_3(FPlayer, FVideoSource, FAudioSource);
  VPSetPlayTime(FPlayer, 0.0, TDGetLength(document));
}

bool TVideoPlayer::OpenMedia(const WideString& fileName, int32_t mode, double& length, bool audioOnly) {
  // Asked before anything stops: without the media libraries no decoder would open, and the
  // preview would go black with no word.
  DecoderLibrary.CheckMediaLibraries();
  Stop();
  TEngineHandle video = 0;
  // In audio-only mode no video decoder is made, so video stays 0.
  if (!audioOnly) video = DecoderLibrary.QVDCreate(fileName.c_str(), nullptr, nullptr, mode);
  const TEngineHandle audio = DecoderLibrary.QADCreate(fileName.c_str(), nullptr, nullptr, mode);
  // Stop has already run, so a file that opens neither decoder leaves nothing open.
  if (video == 0 && audio == 0) return false;
  // Set before Stop can run again, so these sources are released with the decoder manager's
  // destroy entries.
  FSourcesFromDecoder = true;
  FVideoSource = video;
  FAudioSource = audio;
  // Only audio-only mode fills `length`; otherwise the caller's value is kept and becomes the end
  // of the play time.
  if (audioOnly)
    length = audio != 0 ? AudioLength(audio) : 0.0;
  else if (video != 0)
    FVideoProcessor = CreateVideoProcessor(video);
  if (audio != 0) FAudioProcessor = CreateAudioProcessor(audio);
  // Here the player is given the processors rather than the decoders.
  ordinal_3(FPlayer, FVideoProcessor, FAudioProcessor);
  VPSetPlayTime(FPlayer, 0.0, length);
  return true;
}

void TVideoPlayer::Play(TEngineHandle view) {
  if (FPlayer == 0) return;
  // A view with no engine window is played without disabling anything.
  if (HWND window = VPGetPlayerHwnd(FPlayer, view)) EnableWindow(window, FALSE);
  VPPlay(FPlayer);
}

void TVideoPlayer::Resume() {
  if (FPlayer != 0) VPResume(FPlayer);
}

void TVideoPlayer::Stop() {
  if (FPlayer != 0) {
    VPStop(FPlayer);
    // The player lets go of the sources before they are released.
    ordinal_3(FPlayer, 0, 0);
  }
  // A processor reads its source, so the processors go first.
  if (FVideoProcessor != 0) DataProcessLibrary.DestroyVideoProcessor(FVideoProcessor);
  // Each handle is zeroed whether or not it was set, so a second Stop releases nothing twice.
  FVideoProcessor = 0;
  if (FAudioProcessor != 0) DestroyAudioProcessor(FAudioProcessor);
  FAudioProcessor = 0;
  if (FVideoSource != 0) {
    // The release entry matches the maker: the decoder manager after OpenMedia, the track-decoder
    // entries after OpenFile.
    if (FSourcesFromDecoder)
      DecoderLibrary.QVDDestroy(FVideoSource);
    else
      FCalls.MTDVideoDestroy(FVideoSource);
  }
  FVideoSource = 0;
  if (FAudioSource != 0) {
    if (FSourcesFromDecoder)
      DecoderLibrary.QADDestroy(FAudioSource);
    else
      FCalls.MTDAudioDestroy(FAudioSource);
  }
  FAudioSource = 0;
  FSourcesFromDecoder = false;
}

double TVideoPlayer::GetAudioDuration(const WideString& fileName, int32_t mode) const {
  // A decoder of its own, apart from whatever is open, destroyed before returning.
  const TEngineHandle decoder = DecoderLibrary.QADCreate(fileName.c_str(), nullptr, nullptr, mode);
  if (decoder == 0) return 0.0;
  const double length = AudioLength(decoder);
  DecoderLibrary.QADDestroy(decoder);
  return length;
}

void TVideoPlayer::PlayTransition(const WideString& transitionId) {
  if (FPreview == 0) return;
  // The id goes to the preview as UTF-8, with the fixed 2-second length.
  FCalls.TPSetTransID(FPreview, platform::Utf16ToUtf8(transitionId).c_str(), kTransitionPreviewLength);
  const std::filesystem::path folder(FTransitionFolder);
  const std::u16string from = platform::Utf8ToUtf16((folder / "TrFrom.jpg").string());
  const std::u16string to = platform::Utf8ToUtf16((folder / "TrTo.jpg").string());
  // The image library is loaded before any of its entries is called.
  ImageProcLibrary.Load();
  const TEngineHandle first = ImageProcLibrary.DICreate();
  const TEngineHandle second = ImageProcLibrary.DICreate();
  int32_t shown = 0;
  // The second picture is loaded only when the first loaded, and TPSetImage runs only with both.
  if (ImageProcLibrary.DILoadImage(first, from.c_str()) != 0 && ImageProcLibrary.DILoadImage(second, to.c_str()) != 0)
    shown = FCalls.TPSetImage(FPreview, ImageProcLibrary.DIGetBitmapInfo(first), ImageProcLibrary.DIGetBits(first),
                              ImageProcLibrary.DIGetBitmapInfo(second), ImageProcLibrary.DIGetBits(second));
  // Both images are destroyed on every path, also when loading failed.
  ImageProcLibrary.DIDestroy(first);
  ImageProcLibrary.DIDestroy(second);
  // The transition plays only when the preview accepted the pictures.
  if (shown != 0) FCalls.TPPlay(FPreview);
}

void TVideoPlayer::StopTransition() {
  if (FPreview != 0) TPStop(FPreview);
}
