#pragma once

// TVideoEditForm: the modal clip editor. It edits one clip task (TMediaTask) with a live
// preview: one player shows the clip in two views, the left one (PlayWindow) the source with a
// crop rectangle to drag, the right one (OutputWindow) the result as the clip will be encoded,
// every setting applied at once through the output view's video processor. Its pages edit crop
// and zoom, effects, trim, watermark and subtitle; the bar under the views seeks, plays the
// trimmed section and sets the trim range. OK stores the controls into the task.
//
// The code is split by concern: VideoEditForm.cpp the window, its player, playback, the seek
// and trim controls, loading and storing the task and the answer; VideoEditPicture.cpp crop,
// zoom, effects, flips and volume; VideoEditWatermark.cpp and VideoEditSubtitle.cpp their pages.
//
// GUI thread only. The task belongs to the caller; the window owns its player, the output
// view's processor object and the cached watermark picture.

#include <array>
#include <functional>
#include <memory>

#include "program/controls/FSButton.h"
#include "program/controls/FSButtonEdit.h"
#include "program/controls/FSCheckBox.h"
#include "program/controls/FSComboBox.h"
#include "program/controls/FSLabel.h"
#include "program/controls/FSMaskEdit.h"
#include "program/controls/FSPageControl.h"
#include "program/controls/FSRadioButton.h"
#include "program/controls/FSSkinButton.h"
#include "program/controls/FSSpinEdit.h"
#include "program/controls/FSVideoTrackBar.h"
#include "program/engine/MediaDibImage.h"
#include "program/engine/MediaProcess.h"
#include "program/engine/MediaTask.h"
#include "program/job/VideoEdit.h"
#include "program/job/VideoEditCrop.h"
#include "program/skin/SkinForm.h"
#include "vcl/Dialogs.h"

// The player and its views are only named here, so that the main window's code, which has
// message numbers of its own, can include this header.
class TMediaPlayer;
class TMediaPlayerView;
enum TPlayerState : int32_t;

// The editor's window timer: playback starts on its first tick, 200 ms after showing.
constexpr UINT_PTR kVideoEditStartTimer = 4099;
// Posted to the editor: redraw the paused picture with the settings changed since (one redraw
// for every change of a pass of the message loop).
constexpr UINT WM_VIDEOEDIT_REDRAW = WM_APP + 0x310;

// The user subtitle style handed to the processor (320 bytes).
struct TSubtitleStyle {
  int32_t TrackID = 0;
  int32_t OwnStyle = 0;  // 0: the user's style below; -1: the stream's own (the rest stays zero)
  char16_t FontName[128] = {};
  int32_t FontSize = 0;
  int32_t Style = 0;   // text style flags
  uint32_t Color = 0;  // RGB
  uint8_t Reserved[36] = {};
  int32_t X = 0;
  int32_t Y = 0;
};
static_assert(sizeof(TSubtitleStyle) == 320);
static_assert(offsetof(TSubtitleStyle, FontSize) == 264 && offsetof(TSubtitleStyle, Color) == 272);
static_assert(offsetof(TSubtitleStyle, X) == 312 && offsetof(TSubtitleStyle, Y) == 316);

// The editor's font dialogs: the class library's font dialog that never lists vertical fonts.
class TVideoEditFontDialog : public TFontDialog {
  BRANTWELL_CLASS(TVideoEditFontDialog, TFontDialog)

 public:
  explicit TVideoEditFontDialog(TComponent* owner) : TFontDialog(owner) {}
  bool Execute() override;
  // The flags the last Execute asked the platform's dialog for.
  DWORD LastFlags() const { return m_lastFlags; }

 private:
  DWORD m_lastFlags = 0;
};

class TVideoEditForm : public TSkinForm {
  BRANTWELL_CLASS(TVideoEditForm, TSkinForm)

 public:
  // Keeps the task (the caller's); nothing is read from it until the window is created.
  TVideoEditForm(TComponent* owner, TMediaTask* task);
  ~TVideoEditForm() override;
  static void DescribeClass(TClassBuilder<TVideoEditForm>& c);
  static TVideoEditForm* CreateTask(TComponent* owner, TMediaTask* task);

  // The answer for how the window closed (kVideoEdit* bits).
  int Answer() const;

  // ---- form events and handlers bound in the form file
  void FormCreate(TObject* Sender);
  void FormShow(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void btnOkClick(TObject* Sender);
  void btnPlayClick(TObject* Sender);
  void btnNextFrameClick(TObject* Sender);
  void btnPlaySectClick(TObject* Sender);
  void btnCutStartClick(TObject* Sender);
  void btnCutEndClick(TObject* Sender);
  // The trim page's "Start here" and "End here": the seek position, as under the views.
  void btnSetCutStartClick(TObject* Sender);
  void btnSetCutEndClick(TObject* Sender);
  // A time typed into the start or end edit is taken when its editing ends: Enter, or the
  // focus leaving an edit whose time was changed.
  void meCutTimeKeyPress(TObject* Sender, char16_t& Key);
  void meCutTimeExit(TObject* Sender);
  void btnResetTrimClick(TObject* Sender);
  void btnResetCutClick(TObject* Sender);
  void vtbPlayerTrackButtonDown(TObject* Sender);
  void vtbPlayerChanging(TObject* Sender);
  void vtbPlayerChange(TObject* Sender);
  void vtbPlayerCutButtonDown(TObject* Sender);
  void vtbPlayerCutButtonUp(TObject* Sender);
  void vtbPlayerCutRangeChanging(TObject* Sender, TCutPointer Which);
  void vtbPlayerCutRangeChange(TObject* Sender, TCutPointer Which);
  void ViewKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
  void ViewDblClick(TObject* Sender);
  // picture (VideoEditPicture.cpp)
  void seCropAreaChange(TObject* Sender);
  void PlayWindowCropAreaChange(TObject* Sender);
  void cbZoomChange(TObject* Sender);
  void btnResetCropClick(TObject* Sender);
  void chbKeepRatioClick(TObject* Sender);
  void tbBrightnessChange(TObject* Sender);
  void tbContrastChange(TObject* Sender);
  void tbSaturationChange(TObject* Sender);
  bool tbBrightnessDrawTick(TObject* Sender, TPoint Location, int AMaxTickHeight, int Index);
  void cbEffectChange(TObject* Sender);
  void cbInterlacingChange(TObject* Sender);
  void btnResetEffectClick(TObject* Sender);
  void btnHorzFlipClick(TObject* Sender);
  void btnVertFlipClick(TObject* Sender);
  void tbVolumeChange(TObject* Sender);
  void btnVolumeClick(TObject* Sender);
  void btnNVolumeClick(TObject* Sender);
  void chbApplyClick(TObject* Sender);
  // watermark (VideoEditWatermark.cpp)
  void chbWatermarkClick(TObject* Sender);
  void rbWatermarkKindClick(TObject* Sender);
  void edtMarkImageButtonClick(TObject* Sender);
  void edtMarkImageChange(TObject* Sender);
  void edtMarkImageExit(TObject* Sender);
  void edtMarkImageKeyPress(TObject* Sender, char16_t& Key);
  void edtMarkTextButtonClick(TObject* Sender);
  void edtMarkTextChange(TObject* Sender);
  void sedMarkTransChange(TObject* Sender);
  void tbMarkTransChanging(TObject* Sender);
  void sedMarkPosChange(TObject* Sender);
  void tbMarkPosChanging(TObject* Sender);
  void sedMarkSizeChange(TObject* Sender);
  void sedMarkSizeExit(TObject* Sender);
  void sedMarkSizeKeyPress(TObject* Sender, char16_t& Key);
  void OutputWindowCropAreaChange(TObject* Sender);
  void btnResetWatermarkClick(TObject* Sender);
  // subtitle (VideoEditSubtitle.cpp)
  void chbSubTitleClick(TObject* Sender);
  void cbSubTitleChange(TObject* Sender);
  void btnSubTitleFontClick(TObject* Sender);
  void sedSubTitlePosChange(TObject* Sender);
  void sedSubTitleTransChange(TObject* Sender);
  void tbSubTitleChanging(TObject* Sender);
  void tbSubTitleChange(TObject* Sender);
  void btnSubTitleResetClick(TObject* Sender);

  // ---- state, for the command that opens the editor and for tests
  TMediaTask* Task() const { return FTask; }
  TMediaPlayer* Player() const { return FPlayer.get(); }
  // The player exists and plays.
  bool Playing() const;
  TVideoMediaProcessor* Processor() const { return FProcessor.get(); }
  double TrimStart() const { return FTrimStart; }
  double TrimEnd() const { return FTrimEnd; }
  bool SectionPlaying() const { return FSectionPlaying; }
  bool Seeking() const { return FSeeking; }
  bool WasPlaying() const { return FWasPlaying; }
  bool FlipH() const { return FFlipH; }
  bool FlipV() const { return FFlipV; }
  const MediaDibImage::TDibImage* WatermarkImage() const { return FWatermarkImage.get(); }
  // The watermark's place and size in frame pixels and its unit rectangle as last applied.
  TRect WatermarkRect() const;
  const TUnitRect& AppliedWatermarkUnitRect() const { return FAppliedUnitRect; }
  // The subtitle style record as last handed to the processor (zero without one).
  const TSubtitleStyle& AppliedSubtitleStyle() const { return FAppliedSubtitle; }
  bool SubtitleApplied() const { return FSubtitleApplied; }
  TVideoEditFontDialog* MarkFontDialog() const { return FMarkFontDialog; }
  TVideoEditFontDialog* SubTitleFontDialog() const { return FSubTitleFontDialog; }
  TOpenDialog* OpenMarkDialog() const { return FOpenMarkDialog; }

  // Crop rectangle of the spin edits (left, top, right, bottom) in video pixels.
  TRect GetCropRectFromSpins();
  // Starts playback (resumes when paused).
  void StartPlay();
  // Handles a player's progress report (as the player's event does).
  void PlayerProgress(TObject* Sender, double Played, double Length);
  // Called when a window is shown, for tools and tests that drive it.
  static inline std::function<void(TVideoEditForm&)> OnShown;

  // ---- components
  TMediaPlayerView* PlayWindow = nullptr;
  TMediaPlayerView* OutputWindow = nullptr;
  TFSLabel* lblPreview1 = nullptr;
  TFSLabel* lblPreview2 = nullptr;
  TFSVideoTrackBar* vtbPlayer = nullptr;
  TFSSkinButton* btnPlay = nullptr;
  TFSSkinButton* btnNextFrame = nullptr;
  TFSSkinButton* btnPlaySect = nullptr;
  TFSSkinButton* btnCutStart = nullptr;
  TFSSkinButton* btnCutEnd = nullptr;
  TFSSkinButton* btnHorzFlip = nullptr;
  TFSSkinButton* btnVertFlip = nullptr;
  TFSButton* btnResetCut = nullptr;
  TFSLabel* btnProgInfo = nullptr;
  TFSSkinButton* btnVolume = nullptr;
  TFSSkinButton* btnNVolume = nullptr;
  TFSVideoTrackBar* tbVolume = nullptr;
  TFSPageControl* PgControl = nullptr;
  TFSTabSheet* TabCrop = nullptr;
  TFSTabSheet* TabEffect = nullptr;
  TFSTabSheet* TabTrim = nullptr;
  TFSTabSheet* TabWatermark = nullptr;
  TFSTabSheet* TabSubtitle = nullptr;
  // crop
  TFSLabel* lblCropLeft = nullptr;
  TFSSpinEdit* seCropLeft = nullptr;
  TFSLabel* lblCropTop = nullptr;
  TFSSpinEdit* seCropTop = nullptr;
  TFSLabel* lblCropSize = nullptr;
  TFSSpinEdit* seCropWidth = nullptr;
  TFSSpinEdit* seCropHeight = nullptr;
  TFSCheckBox* chbKeepRatio = nullptr;
  TFSLabel* lblZoom = nullptr;
  TFSComboBox* cbZoom = nullptr;
  TFSButton* btnResetCrop = nullptr;
  // effect
  TFSLabel* lblBrightness = nullptr;
  TFSVideoTrackBar* tbBrightness = nullptr;
  TFSLabel* lblContrast = nullptr;
  TFSVideoTrackBar* tbContrast = nullptr;
  TFSLabel* lblSaturation = nullptr;
  TFSVideoTrackBar* tbSaturation = nullptr;
  TFSLabel* lblEffect = nullptr;
  TFSComboBox* cbEffect = nullptr;
  TFSLabel* lblInterlacing = nullptr;
  TFSComboBox* cbInterlacing = nullptr;
  TFSCheckBox* chbApplyEffect = nullptr;
  TFSButton* btnResetEffect = nullptr;
  // trim
  TFSLabel* lblCutStart = nullptr;
  TFSMaskEdit* meCutStart = nullptr;
  TFSSkinButton* btnSetCutStart = nullptr;
  TFSLabel* lblCutEnd = nullptr;
  TFSMaskEdit* meCutEnd = nullptr;
  TFSSkinButton* btnSetCutEnd = nullptr;
  TFSLabel* lblCutLength = nullptr;
  TFSMaskEdit* meCutLength = nullptr;
  TFSButton* btnResetTrim = nullptr;
  // watermark
  TFSCheckBox* chbWatermark = nullptr;
  TFSRadioButton* rbImageWM = nullptr;
  TFSButtonEdit* edtMarkImage = nullptr;
  TFSRadioButton* rbTextWM = nullptr;
  TFSButtonEdit* edtMarkText = nullptr;
  TFSLabel* lblMarkTrans = nullptr;
  TFSSpinEdit* sedMarkTrans = nullptr;
  TFSVideoTrackBar* tbMarkTrans = nullptr;
  TFSLabel* lblMarkLeft = nullptr;
  TFSSpinEdit* sedMarkLeft = nullptr;
  TFSVideoTrackBar* tbMarkLeft = nullptr;
  TFSLabel* lblMarkTop = nullptr;
  TFSSpinEdit* sedMarkTop = nullptr;
  TFSVideoTrackBar* tbMarkTop = nullptr;
  TFSLabel* lblMarkImageSize = nullptr;
  TFSSpinEdit* sedMarkImageWidth = nullptr;
  TFSSpinEdit* sedMarkImageHeight = nullptr;
  TFSCheckBox* chbApplyWatermark = nullptr;
  TFSButton* btnResetWatermark = nullptr;
  // subtitle
  TFSCheckBox* chbSubTitle = nullptr;
  TFSComboBox* cbSubTitle = nullptr;
  TFSCheckBox* chbSubTitleUserStyle = nullptr;
  TFSLabel* lblSubTitleFont = nullptr;
  TFSButton* btnSubTitleFont = nullptr;
  TFSLabel* lblSubTitleX = nullptr;
  TFSSpinEdit* sedSubTitleX = nullptr;
  TFSVideoTrackBar* tbSubTitleX = nullptr;
  TFSLabel* lblSubTitleY = nullptr;
  TFSSpinEdit* sedSubTitleY = nullptr;
  TFSVideoTrackBar* tbSubTitleY = nullptr;
  TFSLabel* lblSubTitleTrans = nullptr;
  TFSSpinEdit* sedSubTitleTrans = nullptr;
  TFSVideoTrackBar* tbSubTitleTrans = nullptr;
  TFSButton* btnSubTitleReset = nullptr;
  TFSButton* btnOk = nullptr;
  TFSButton* btnCancel = nullptr;

 protected:
  void Dispatch(TMessage& message) override;

 private:
  // window, playback and trim
  void ApplyTexts();
  void CreatePlayer();
  // Opens the clip afresh and plays it; the subtitle stream the page shows is decoded.
  void OpenAndPlay();
  // The subtitle stream the page asks for (0: none).
  int32_t WantedSubtitleID();
  void PlayerStateChange(TObject* Sender, TPlayerState State);
  void SetPlayGlyph(int part);
  void PauseForEdit();
  void ResumeIfWasPlaying();
  void UpdateTimeDisplay(int position);
  void SetTrimStart(double value);
  void SetTrimEnd(double value);
  void UpdateTrimEdits();
  // The times of the start and end edits as the trim range: a start not a second before the
  // end, or an end past the clip or not a second after the start, is refused with its
  // warning and the edit shows the bar's time again.
  void TakeTypedTrimStart();
  void TakeTypedTrimEnd();
  void TaskToControls();
  void ControlsToTask();
  // Runs the picture shown through the processors again when no new one comes by itself:
  // paused, stopped with the last picture shown, or a still picture (a photo) playing.
  void RedrawWhenStill();
  bool ShowsStillPicture() const;
  // After the processor took a new crop: a still picture shows it at once, and the watermark's
  // frame goes where the picture now lies in the right view, playing or not.
  void ShowNewCrop();
  // Puts the watermark's frame over the right view's picture where it now lies (a resize style
  // or a crop of another shape moves the picture in the frame).
  void PlaceWatermarkFrame();
  void SeekTo(double seconds);
  // picture
  void SetupPictureRanges();
  void FillPictureLists();
  void LoadPictureSettings();
  void StorePictureSettings();
  void ApplyPictureSettings();
  void SetCropSpins(const TRect& rect);
  // "Keep the aspect ratio": takes the crop's shape now (checked) or lets it go, here and in
  // the left view.
  void UpdateKeepRatio();
  // The crop spins after a change of `Sender` (one of them, or none when the crop is set as a
  // whole): held inside the picture in the kept shape (FitCrop), the spins set to it but the
  // one being typed; the crop to apply.
  TRect FitCropSpins(TObject* Sender);
  void SendFlips();
  void ApplyAllSettings();
  void SetMuted(bool muted);
  // watermark
  int WatermarkKind() const;
  void LoadWatermarkSettings();
  void StoreWatermarkSettings();
  void UpdateWatermarkRanges();
  void EnableWatermarkControls();
  MediaDibImage::TDibImage* GetWatermarkImage();
  void ApplyWatermark();
  void RefreshWatermark(bool newPicture);
  void SetWatermarkPos(int left, int top);
  void SetWatermarkSize(int width, int height);
  void SetWatermarkTransparency(int value);
  TPoint& KindPos() { return WatermarkKind() == 1 ? FTextPos : FImagePos; }
  TSize& KindSize() { return WatermarkKind() == 1 ? FTextSize : FImageSize; }
  int& KindTransparency() { return WatermarkKind() == 1 ? FTextTransparency : FImageTransparency; }
  // subtitle
  void LoadSubtitleSettings();
  void StoreSubtitleSettings();
  void UpdateSubtitleControls();
  void ApplySubtitle();
  void ApplySubtitleIfIdle();
  TSubtitleStyle FillSubtitleStyle();

  TMediaTask* FTask;
  std::unique_ptr<TMediaPlayer> FPlayer;
  IntfPtr<TVideoMediaProcessor> FProcessor;
  double FLength = 0.0;
  double FTrimStart = 0.0;
  double FTrimEnd = 0.0;
  bool FWasPlaying = false;
  bool FSeeking = false;
  bool FSectionPlaying = false;
  // picture settings
  bool FFlipH = false;
  bool FFlipV = false;
  bool FSettingCropSpins = false;
  bool FCropFromView = false;
  TSize m_keepRatioShape;  // the crop's shape while "Keep the aspect ratio" holds it
  // The crop spin being typed into, the crop as its typing found it, and the crop worked out
  // from what is typed so far; no spin while none is typed into.
  struct TCropTyping {
    TFSSpinEdit* spin = nullptr;
    videoedit::TCropSpins before;
    TRect applied;
  } m_cropTyping;
  bool FWatermarkBusy = false;
  bool FSubtitleBusy = false;
  bool FImageNameChanged = false;
  std::unique_ptr<MediaDibImage::TDibImage> FWatermarkImage;
  bool FTakeImageSize = false;
  TPoint FImagePos, FTextPos;
  TSize FImageSize, FTextSize;
  int FImageTransparency = 0, FTextTransparency = 0;
  TUnitRect FAppliedUnitRect{};
  TSubtitleStyle FAppliedSubtitle{};
  bool FSubtitleApplied = false;
  bool m_settingMarkControls = false;  // the watermark's spins and bars are being set together
  // The watermark picture last found unreadable, which the user has been told of: until the
  // name is typed or chosen again, reading it again (choosing it reads it twice, through the
  // edit's change and the dialog; a kind or a reset reads it again) shows no second box.
  WideString m_unreadableWatermark;
  int32_t m_openedSubtitleID = 0;      // the subtitle stream the player's decoder delivers
  bool m_redrawPosted = false;         // a WM_VIDEOEDIT_REDRAW is on its way
  bool m_pictureMoved = false;         // a crop moved the playing picture: the redraw places its frame
  TVideoEditFontDialog* FMarkFontDialog = nullptr;
  TVideoEditFontDialog* FSubTitleFontDialog = nullptr;
  TOpenDialog* FOpenMarkDialog = nullptr;
};
