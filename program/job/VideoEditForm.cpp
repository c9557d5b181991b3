// The clip editor's window: its player and two views, playback, the seek and trim controls,
// loading the task into the controls and storing them back, and the answer.

#include "program/job/VideoEditForm.h"
#include "program/job/MediaPlayerView.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>
#include <utility>

#include "platform/comdlg/FontDialog.h"
#include "platform/kernel/TimeApi.h"
#include "platform/user/WinUser.h"
#include "program/engine/LanguageEngine.h"
#include "program/job/VideoEditSupport.h"
#include "rtl/Format.h"
#include "rtl/Maths.h"
#include "rtl/Numbers.h"
#include "rtl/Strings.h"
#include "vcl/Application.h"
#include "vcl/Colors.h"
#include "vcl/Persistent.h"

bool MainFormCanClose = true;

namespace videoedit {

// Formats whole seconds as hh:mm:ss, with negatives shown as 00:00:00. Hours do not wrap, so 90061
// seconds gives 25:01:01.
AnsiString FormatSeconds(int64_t seconds) {
  if (seconds < 0) seconds = 0;
  char text[32];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  return text;
}

// Reads h:m:s from a masked edit. Blanks of the mask count as 0 digits, and an empty piece or one
// with any other non-digit counts as 0. With fewer than three pieces, what was read fills the
// leading parts, and text after a third colon is ignored. For example, "01:30" gives (1*60+30)*60
// = 5400 seconds and " 1:02:03" gives 3723.
int64_t ParseTimeText(const AnsiString& text) {
  int64_t total = 0;
  size_t start = 0;
  for (int part = 0; part < 3; ++part) {
    const size_t colon = text.find(':', start);
    const std::string piece = text.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    int64_t value = 0;
    bool number = !piece.empty();
    for (char c : piece) {
      if (c == ' ') c = '0';  // a blank of the mask
      if (c < '0' || c > '9') {
        number = false;
        break;
      }
      value = value * 10 + (c - '0');
    }
    total = total * 60 + (number ? value : 0);
    if (colon == std::string::npos) {
      // Fewer parts: what was read is the leading part of h:m:s.
      for (int rest = part + 1; rest < 3; ++rest) total *= 60;
      break;
    }
    start = colon + 1;
  }
  return total;
}

// Looks up a language key and converts it to UTF-8 for the controls' AnsiString setters.
AnsiString Text(std::u16string_view key) { return WideToUTF8(LanguageText(key)); }

// Shows a message box whose text and title both come from the language table, and returns
// MessageBoxW's answer.
int MessageByKey(HWND owner, std::u16string_view key, UINT flags) {
  return MessageBoxW(owner, LanguageText(key).c_str(), LanguageText(u"Info_Title").c_str(), flags);
}

// Waits about ms milliseconds while pumping messages, so event handlers of this form may run
// during the wait. The unsigned tick difference stays correct when the tick counter wraps.
void WaitWithMessages(unsigned ms) {
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < ms) {
    Application->ProcessMessages();
    Sleep(1);
  }
}

// Reads a spin's integer, taking 0 for text that is not a number. A value over maximum is clamped
// and written back, and an empty spin is shown as 0. For example, maximum 100 with text "250"
// gives 100.
int SpinValueUpTo(TFSSpinEdit* spin, int maximum) {
  const AnsiString text = spin->Text();
  int value = StrToIntDef(text, 0);
  if (value > maximum) {
    value = maximum;
    spin->SetText(IntToStr(value));
  } else if (text.empty()) {
    spin->SetText("0");
  }
  return value;
}

}  // namespace videoedit

using namespace videoedit;

namespace {

// The play button's glyphs in the "VideoEditForm" item.
constexpr int kPlayGlyph = 10;
// PlayerStateChange picks between these two skin parts by the player's state.
constexpr int kPauseGlyph = 11;

}  // namespace

// ---- the font dialogs ---------------------------------------------------------------------------

bool TVideoEditFontDialog::Execute() {
  // Runs the common font dialog starting from the component's own font, taking its LOGFONT and
  // colour. Only on OK are the face, size, style and (with fdEffects) colour copied back.
  // iPointSize is in tenths of a point, so 120 becomes size 12, and a weight of FW_BOLD or more
  // counts as bold.
  TFont* font = Font();
  LOGFONTA logFont = font->GetLogFont();
  CHOOSEFONTA cf{};
  cf.lStructSize = sizeof(cf);
  cf.hwndOwner = OwnerWindow();
  cf.lpLogFont = &logFont;
  cf.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_NOVERTFONTS;
  if (Options().Contains(fdEffects)) cf.Flags |= CF_EFFECTS;
  if (Options().Contains(fdLimitSize)) cf.Flags |= CF_LIMITSIZE;
  cf.rgbColors = ColorToRGB(font->Color());
  cf.nSizeMin = MinFontSize();
  cf.nSizeMax = MaxFontSize();
  m_lastFlags = cf.Flags;
  // OnShow and OnClose bracket the modal dialog; OnClose runs whether the user chose a font or
  // cancelled.
  if (OnShow) OnShow(this);
  const bool ok = ChooseFontA(&cf) != FALSE;
  if (OnClose) OnClose(this);
  if (!ok) return false;
  font->SetName(logFont.lfFaceName);
  font->SetSize(cf.iPointSize / 10);
  TFontStyles style;
  if (logFont.lfWeight >= FW_BOLD) style.Include(fsBold);
  if (logFont.lfItalic) style.Include(fsItalic);
  if (logFont.lfUnderline) style.Include(fsUnderline);
  if (logFont.lfStrikeOut) style.Include(fsStrikeOut);
  font->SetStyle(style);
  if (Options().Contains(fdEffects)) font->SetColor(static_cast<TColor>(cf.rgbColors));
  return true;
}

// The lambda runs once per process, however many editors are created, so the view class is
// registered only once.
TVideoEditForm::TVideoEditForm(TComponent* owner, TMediaTask* task) : TSkinForm(owner), FTask(task) {
  // The form file names the player view's class.
  static const bool registered = [] {
    RegisterClass(TMediaPlayerView::StaticClass());
    return true;
  }();
  (void)registered;
}

TVideoEditForm::~TVideoEditForm() {
  if (HandleAllocated()) KillTimer(Handle(), kVideoEditStartTimer);
  // The views let go of the player before it goes.
  if (PlayWindow) PlayWindow->SetPlayer(nullptr);
  if (OutputWindow) OutputWindow->SetPlayer(nullptr);
  // The processor belongs to the player, so it is dropped before FPlayer is reset.
  FProcessor = nullptr;
  FPlayer.reset();
  FWatermarkImage.reset();
}

// Builds the form through the framework's factory, passing the task that FormCreate and
// TaskToControls read.
TVideoEditForm* TVideoEditForm::CreateTask(TComponent* owner, TMediaTask* task) {
  return TCustomForm::Create<TVideoEditForm>(owner, task);
}

// clang-format off
void TVideoEditForm::DescribeClass(TClassBuilder<TVideoEditForm>& c) {
// FIELD and METHOD turn each member's name into a string, so every registered name is exactly the
// C++ member name.
#define FIELD(name) c.Field(#name, &TVideoEditForm::name)
  FIELD(PlayWindow); FIELD(OutputWindow); FIELD(lblPreview1); FIELD(lblPreview2); FIELD(vtbPlayer);
  FIELD(btnPlay); FIELD(btnNextFrame); FIELD(btnPlaySect); FIELD(btnCutStart); FIELD(btnCutEnd);
  FIELD(btnHorzFlip); FIELD(btnVertFlip); FIELD(btnResetCut); FIELD(btnProgInfo); FIELD(btnVolume);
  FIELD(btnNVolume); FIELD(tbVolume); FIELD(PgControl); FIELD(TabCrop); FIELD(TabEffect); FIELD(TabTrim);
  FIELD(TabWatermark); FIELD(TabSubtitle);
  FIELD(lblCropLeft); FIELD(seCropLeft); FIELD(lblCropTop); FIELD(seCropTop); FIELD(lblCropSize);
  FIELD(seCropWidth); FIELD(seCropHeight); FIELD(chbKeepRatio); FIELD(lblZoom); FIELD(cbZoom); FIELD(btnResetCrop);
  FIELD(lblBrightness); FIELD(tbBrightness); FIELD(lblContrast); FIELD(tbContrast); FIELD(lblSaturation);
  FIELD(tbSaturation); FIELD(lblEffect); FIELD(cbEffect); FIELD(lblInterlacing); FIELD(cbInterlacing);
  FIELD(chbApplyEffect); FIELD(btnResetEffect);
  FIELD(lblCutStart); FIELD(meCutStart); FIELD(btnSetCutStart); FIELD(lblCutEnd); FIELD(meCutEnd);
  FIELD(btnSetCutEnd); FIELD(lblCutLength); FIELD(meCutLength); FIELD(btnResetTrim);
  FIELD(chbWatermark); FIELD(rbImageWM); FIELD(edtMarkImage); FIELD(rbTextWM); FIELD(edtMarkText);
  FIELD(lblMarkTrans); FIELD(sedMarkTrans); FIELD(tbMarkTrans); FIELD(lblMarkLeft); FIELD(sedMarkLeft);
  FIELD(tbMarkLeft); FIELD(lblMarkTop); FIELD(sedMarkTop); FIELD(tbMarkTop); FIELD(lblMarkImageSize);
  FIELD(sedMarkImageWidth); FIELD(sedMarkImageHeight); FIELD(chbApplyWatermark); FIELD(btnResetWatermark);
  FIELD(chbSubTitle); FIELD(cbSubTitle); FIELD(chbSubTitleUserStyle); FIELD(lblSubTitleFont);
  FIELD(btnSubTitleFont); FIELD(lblSubTitleX); FIELD(sedSubTitleX); FIELD(tbSubTitleX); FIELD(lblSubTitleY);
  FIELD(sedSubTitleY); FIELD(tbSubTitleY); FIELD(lblSubTitleTrans); FIELD(sedSubTitleTrans);
  FIELD(tbSubTitleTrans); FIELD(btnSubTitleReset); FIELD(btnOk); FIELD(btnCancel);
#undef FIELD
#define METHOD(name) c.Method(#name, &TVideoEditForm::name)
  METHOD(FormCreate); METHOD(FormShow); METHOD(FormClose); METHOD(btnOkClick); METHOD(btnPlayClick);
  METHOD(btnNextFrameClick); METHOD(btnPlaySectClick); METHOD(btnCutStartClick); METHOD(btnCutEndClick);
  METHOD(btnSetCutStartClick); METHOD(btnSetCutEndClick); METHOD(btnResetTrimClick); METHOD(btnResetCutClick);
  METHOD(meCutTimeKeyPress); METHOD(meCutTimeExit);
  METHOD(vtbPlayerTrackButtonDown); METHOD(vtbPlayerChanging); METHOD(vtbPlayerChange);
  METHOD(vtbPlayerCutButtonDown); METHOD(vtbPlayerCutButtonUp); METHOD(vtbPlayerCutRangeChanging);
  METHOD(vtbPlayerCutRangeChange); METHOD(ViewKeyDown); METHOD(ViewDblClick);
  METHOD(seCropAreaChange); METHOD(PlayWindowCropAreaChange); METHOD(cbZoomChange); METHOD(btnResetCropClick);
  METHOD(tbBrightnessChange); METHOD(tbContrastChange); METHOD(tbSaturationChange); METHOD(tbBrightnessDrawTick);
  METHOD(cbEffectChange); METHOD(cbInterlacingChange); METHOD(btnResetEffectClick); METHOD(btnHorzFlipClick);
  METHOD(btnVertFlipClick); METHOD(tbVolumeChange); METHOD(btnVolumeClick); METHOD(btnNVolumeClick);
  METHOD(chbApplyClick);
  METHOD(chbWatermarkClick); METHOD(rbWatermarkKindClick); METHOD(edtMarkImageButtonClick);
  METHOD(edtMarkImageChange); METHOD(edtMarkImageExit); METHOD(edtMarkImageKeyPress);
  METHOD(edtMarkTextButtonClick); METHOD(edtMarkTextChange); METHOD(sedMarkTransChange);
  METHOD(tbMarkTransChanging); METHOD(sedMarkPosChange); METHOD(tbMarkPosChanging); METHOD(sedMarkSizeChange);
  METHOD(sedMarkSizeExit); METHOD(sedMarkSizeKeyPress); METHOD(OutputWindowCropAreaChange);
  METHOD(btnResetWatermarkClick);
  METHOD(chbSubTitleClick); METHOD(cbSubTitleChange); METHOD(btnSubTitleFontClick); METHOD(sedSubTitlePosChange);
  METHOD(sedSubTitleTransChange); METHOD(tbSubTitleChanging); METHOD(tbSubTitleChange);
  METHOD(btnSubTitleResetClick);
#undef METHOD
}
// clang-format on

// ---- creation -----------------------------------------------------------------------------------

void TVideoEditForm::ApplyTexts() {
  // Sets every caption, hint and label from the language table. The six reset buttons share one
  // text, and the picture lists are filled last.
  SetCaption(Text(u"VideoFormTitle"));
  const std::pair<TFSTabSheet*, const char16_t*> pages[] = {{TabCrop, u"INF_TabCrop"},
                                                            {TabEffect, u"INF_TabEffect"},
                                                            {TabTrim, u"INF_TabTrim"},
                                                            {TabWatermark, u"INF_TabWatermark"},
                                                            {TabSubtitle, u"INF_TabSubTitle"}};
  for (const auto& [page, key] : pages) page->SetCaption(Text(key));
  const AnsiString reset = Text(u"INF_Reset");
  for (TFSButton* button :
       {btnResetCut, btnResetCrop, btnResetEffect, btnResetTrim, btnResetWatermark, btnSubTitleReset})
    button->SetCaption(reset);
  btnResetCut->SetHint(reset);
  btnResetCut->Font()->SetColor(clWhite);
  btnSubTitleReset->SetHint(reset);
  lblPreview1->SetCaption(Text(u"INF_Preview1"));
  lblPreview2->SetCaption(Text(u"INF_Preview2"));
  btnOk->SetCaption(Text(u"btnOK_Caption"));
  btnCancel->SetCaption(Text(u"btnCancel_Caption"));
  // btnPlay starts with the pause hint because the clip starts playing by itself after FormShow.
  // The set-trim buttons share the hint keys of btnCutStart and btnCutEnd, whose handlers call
  // them.
  const std::pair<TControl*, const char16_t*> hints[] = {
      {btnPlay, u"btnPause_Hint"},        {btnNextFrame, u"btnNextFrame_Hint"},  {btnPlaySect, u"btnPlaySect_Hint"},
      {btnCutStart, u"btnCutStart_Hint"}, {btnCutEnd, u"btnCutEnd_Hint"},        {btnHorzFlip, u"btnHorzFlip_Hint"},
      {btnVertFlip, u"btnVertFlip_Hint"}, {btnSetCutStart, u"btnCutStart_Hint"}, {btnSetCutEnd, u"btnCutEnd_Hint"}};
  for (const auto& [control, key] : hints) control->SetHint(Text(key));
  chbApplyEffect->SetCaption(Text(u"Applytoall"));
  chbApplyWatermark->SetCaption(Text(u"Applytoall"));
  const std::pair<TControl*, const char16_t*> labels[] = {
      {lblZoom, u"INF_Zoom_Caption"},
      {lblCropLeft, u"INF_lblCropLeft_Caption"},
      {lblCropTop, u"INF_lblCropTop_Caption"},
      {lblCropSize, u"INF_lblCropSize_Caption"},
      {chbKeepRatio, u"INF_chbKeepRatio_Caption"},
      {lblBrightness, u"INF_lblBrightness_Caption"},
      {lblContrast, u"INF_lblContrast_Caption"},
      {lblSaturation, u"INF_lblSaturation_Caption"},
      {lblEffect, u"INF_lblEffect_Caption"},
      {lblInterlacing, u"INF_lblInterlacing_Caption"},
      {lblCutStart, u"INF_lblCutStart_Caption"},
      {lblCutEnd, u"INF_lblCutEnd_Caption"},
      {lblCutLength, u"INF_lblCutLength_Caption"},
      {chbWatermark, u"INF_chbWatermark_Caption"},
      {rbImageWM, u"INF_rbImageWM_Caption"},
      {rbTextWM, u"INF_rbTextWM_Caption"},
      {lblMarkTrans, u"INF_lblMarkTrans_Caption"},
      {lblMarkTop, u"INF_lblMarkTop_Caption"},
      {lblMarkLeft, u"INF_lblMarkLeft_Caption"},
      {lblMarkImageSize, u"INF_lblMarkImageSize_Caption"},
      {chbSubTitle, u"INF_ChbSubTitle_Caption"},
      {chbSubTitleUserStyle, u"INF_ChbUserStyle_Caption"},
      {lblSubTitleFont, u"INF_lblSubTitleFont_Caption"},
      {lblSubTitleY, u"INF_lblSubTitleY_Caption"},
      {lblSubTitleX, u"INF_lblSubTitleX_Caption"},
      {lblSubTitleTrans, u"INF_lblSubTitleTrans_Caption"},
  };
  for (const auto& [control, key] : labels) control->SetText(Text(key));
  FillPictureLists();
}

// Creates the dialogs the form owns and sets the texts and the fixed state of the controls before
// TaskToControls loads the task. No player exists yet; the first start-timer tick after FormShow
// makes it.
void TVideoEditForm::FormCreate(TObject*) {
  FMarkFontDialog = new TVideoEditFontDialog(this);
  FSubTitleFontDialog = new TVideoEditFontDialog(this);
  FOpenMarkDialog = new TOpenDialog(this);
  FOpenMarkDialog->SetFilter("Pictures|*.png;*.jpg;*.jpeg;*.bmp;*.gif;*.tif;*.tiff|All files|*.*");
  for (TVideoEditFontDialog* dialog : {FMarkFontDialog, FSubTitleFontDialog}) dialog->SetOptions({fdEffects});
  chbSubTitleUserStyle->SetChecked(false);
  for (TFSTabSheet* page : {TabEffect, TabWatermark, TabSubtitle}) page->SetDoubleBuffered(true);
  ApplyTexts();
  btnVolume->SetVisible(!FTask->Mute);
  btnNVolume->SetVisible(FTask->Mute);
  cbSubTitle->SetEnabled(false);
  PgControl->SetActivePageIndex(0);
  vtbPlayer->SetMin(0);
  vtbPlayer->SetPosition(0);
  // The bar starts with one step per pixel. TaskToControls sets the maximum to the clip's length
  // in whole seconds when that length is known.
  vtbPlayer->SetMax(vtbPlayer->Width());
  cbInterlacing->SetItemIndex(0);
  SetupPictureRanges();
  // A task with either caps flag set gets no trim: the trim page is hidden, and the seek bar and
  // both trim buttons are disabled.
  if (FTask->IsCapsFlag1Set() || FTask->IsCapsFlag2Set()) {
    TabTrim->SetTabVisible(false);
    vtbPlayer->SetEnabled(false);
    btnCutStart->SetEnabled(false);
    btnCutEnd->SetEnabled(false);
  }
  // Both views send their keys to ViewKeyDown.
  PlayWindow->OnKeyDown = TKeyEvent(this, &TVideoEditForm::ViewKeyDown);
  OutputWindow->OnKeyDown = TKeyEvent(this, &TVideoEditForm::ViewKeyDown);
  TaskToControls();
}

void TVideoEditForm::FormShow(TObject*) {
  // A 200 ms timer defers creating the player and starting playback until after the form is shown.
  // OnShown lets tools and tests act on the visible form.
  SetTimer(Handle(), kVideoEditStartTimer, 200, nullptr);
  if (OnShown) OnShown(*this);
}

void TVideoEditForm::Dispatch(TMessage& message) {
  // WM_VIDEOEDIT_REDRAW is posted by RedrawWhenStill and ShowNewCrop. Clearing m_redrawPosted
  // first allows the next change to post a new one.
  if (message.Msg == WM_VIDEOEDIT_REDRAW) {
    m_redrawPosted = false;
    const bool pictureMoved = std::exchange(m_pictureMoved, false);
    // A playing picture is drawn anew too when a crop moved it: the frame is placed over the
    // picture where the engine now puts it, not where it was.
    if (ShowsStillPicture() || (pictureMoved && FPlayer && OutputWindow->CropVisible())) FPlayer->Update();
    PlaceWatermarkFrame();
    return;
  }
  // The start timer fires once: it is killed at once, and the form is painted before the clip is
  // opened. A player made earlier is reused.
  if (message.Msg == WM_TIMER && message.WParam == kVideoEditStartTimer) {
    KillTimer(Handle(), kVideoEditStartTimer);
    Repaint();
    if (!FPlayer) CreatePlayer();
    StartPlay();
    return;
  }
  inherited::Dispatch(message);
}

// Creates the player, hooks its events and hands it to both views. The custom-size choice is set
// before SetPlayer because a view accepts it only while it has no engine view.
void TVideoEditForm::CreatePlayer() {
  FPlayer = std::make_unique<TMediaPlayer>();
  FPlayer->OnStateChange = TPlayerStateEvent(this, &TVideoEditForm::PlayerStateChange);
  FPlayer->OnProgress = TPlayerProgressEvent(this, &TVideoEditForm::PlayerProgress);
  PlayWindow->SetUseCustomSize(false);
  int32_t width = 0, height = 0;
  FTask->GetFrameSize(width, height);
  OutputWindow->SetUseCustomSize(true);
  // The result as the disc shows it: the frame at the disc's aspect, the clip placed in it by
  // its resize style.
  const double aspect = FTask->DiscAspect;
  // DiscAspect is used only between 0.1 and 10, and is passed as a ratio over 1000, so 1.7778
  // becomes 1778:1000. Outside that range the frame shows square pixels.
  if (aspect > 0.1 && aspect < 10.0)
    OutputWindow->SetCustomSize(width, height, static_cast<int>(std::lround(aspect * 1000)), 1000);
  else
    OutputWindow->SetCustomSize(width, height);
  PlayWindow->SetPlayer(FPlayer.get());
  OutputWindow->SetPlayer(FPlayer.get());
}

// ---- playback -----------------------------------------------------------------------------------

void TVideoEditForm::StartPlay() {
  // A paused player resumes where it is; any other state reopens the file from the start.
  if (!FPlayer) return;
  if (FPlayer->State() == psPaused) {
    FPlayer->Resume();
    return;
  }
  OpenAndPlay();
}

void TVideoEditForm::OpenAndPlay() {
  // Both flags are cleared first, so a progress event of the new play neither stops it at the old
  // trim end nor seeks.
  FSeeking = false;
  FSectionPlaying = false;
  FPlayer->Stop();
  Application->ProcessMessages();
  // The decoder delivers the cues of the stream named in its parameters: the one the page
  // shows, so that the preview has them before OK stores the choice into the task.
  TMediaDecodeParams video = FTask->DecodeParams.Video;
  m_openedSubtitleID = WantedSubtitleID();
  // The subtitle id is written into a copy of the task's decode parameters, so the task keeps its
  // stored choice until OK. m_openedSubtitleID records which subtitle was opened.
  std::memcpy(video.data() + kDecodeParamsSubtitleOffset, &m_openedSubtitleID, sizeof m_openedSubtitleID);
  FPlayer->OpenFile(FTask->FileName, FTask->Mode, video.data(), FTask->GetAudioDecodeParams());
  FProcessor = OutputWindow->GetVideoProcessor();
  OutputWindow->SetDisplayResizeMode(1);
  // The left view gets the crop from the spins before its frame is shown, so the frame appears in
  // place.
  PlayWindow->SetCropRect(GetCropRectFromSpins());
  PlayWindow->SetCropVisible(FTask->HasVideo);
  ApplyAllSettings();
  // The whole source plays, so that the trim can be set anywhere in it.
  FPlayer->SetPlayTime(0.0, FTask->Length);
  FPlayer->SetVolume(FTask->Mute ? 0 : tbVolume->Position());
  FPlayer->Play();
}

// PlayerStateChange calls this to show kPlayGlyph while not playing and kPauseGlyph while playing.
void TVideoEditForm::SetPlayGlyph(int part) { btnPlay->SetSkinPart("VideoEditForm", part); }

void TVideoEditForm::btnPlayClick(TObject*) {
  if (!FPlayer) return;
  // The hint names what the next press will do; the glyph changes later, when PlayerStateChange
  // reports the new state.
  if (FPlayer->State() != psPlaying) {
    btnPlay->SetHint(Text(u"btnPause_Hint"));
    StartPlay();
  } else {
    btnPlay->SetHint(Text(u"btnPlay_Hint"));
    FPlayer->Pause();
  }
}

// Records in FWasPlaying whether playback was running before pausing it, so ResumeIfWasPlaying
// restarts only what an edit stopped. Called while not playing, it clears FWasPlaying.
void TVideoEditForm::PauseForEdit() {
  if (!FPlayer) return;
  FWasPlaying = FPlayer->State() == psPlaying;
  if (FWasPlaying) FPlayer->Pause();
}

// Only when the last PauseForEdit found the player playing: a paused player resumes, and a player
// in any other state that is not playing plays again.
void TVideoEditForm::ResumeIfWasPlaying() {
  if (!FPlayer || !FWasPlaying) return;
  if (FPlayer->State() == psPaused)
    FPlayer->Resume();
  else if (FPlayer->State() != psPlaying)
    FPlayer->Play();
}

// Redrawing a paused picture runs it through both views' processors again (tens of
// milliseconds for a large picture): the changes of one pass of the message loop (a drag's
// moves, a bar's steps) share one redraw.
void TVideoEditForm::RedrawWhenStill() {
  // At most one redraw message is outstanding; while m_redrawPosted is set, further changes wait
  // for that one. If posting fails, the picture is updated at once so no change is lost.
  if (!ShowsStillPicture() || m_redrawPosted) return;
  m_redrawPosted = PostMessageW(Handle(), WM_VIDEOEDIT_REDRAW, 0, 0) != FALSE;
  if (!m_redrawPosted) FPlayer->Update();
}

// A crop of another shape moves the picture in the right view's frame (bars beside it), and the
// watermark with it. Playing, the next picture shows the crop by itself, but the watermark's
// frame would stay where the picture was: it is placed anew once the picture is, which for a
// drag is once per pass of the message loop, as a still picture is redrawn.
void TVideoEditForm::ShowNewCrop() {
  // m_pictureMoved tells the redraw handler to update a playing picture too. If posting fails, the
  // flag is cleared and the update and the watermark frame placement happen at once. Nothing is
  // needed while the right view's frame is hidden.
  if (ShowsStillPicture()) {
    RedrawWhenStill();
    return;
  }
  if (!FPlayer || !OutputWindow->CropVisible()) return;
  m_pictureMoved = true;
  if (m_redrawPosted) return;
  m_redrawPosted = PostMessageW(Handle(), WM_VIDEOEDIT_REDRAW, 0, 0) != FALSE;
  if (m_redrawPosted) return;
  m_pictureMoved = false;
  FPlayer->Update();
  PlaceWatermarkFrame();
}

// A photo plays as one picture, shown once: a change made while it plays would show only
// when it is played again.
bool TVideoEditForm::ShowsStillPicture() const {
  // Stopped and paused count as still. Playing counts as still only for a task with video whose
  // caps flag has bit 0 set.
  if (!FPlayer) return false;
  const TPlayerState state = FPlayer->State();
  return state == psStopped || state == psPaused ||
         (state == psPlaying && FTask->HasVideo && (FTask->VideoInfo.dwCapsFlag & 1));
}

void TVideoEditForm::PlaceWatermarkFrame() {
  // Recomputes the right view's frame from its source rectangle, since the picture under it may
  // have moved in the view.
  if (OutputWindow->CropVisible()) OutputWindow->CropControl()->ApplySourceRect();
}

void TVideoEditForm::SeekTo(double seconds) {
  // Seeks with kSeekExactFrame; with no player nothing happens.
  if (FPlayer) FPlayer->Seek(kSeekExactFrame, seconds);
}

// Steps one frame from a pause, then refreshes the bar and time at once instead of waiting for the
// player's next progress event.
void TVideoEditForm::btnNextFrameClick(TObject*) {
  if (!FPlayer) return;
  PauseForEdit();
  FPlayer->Forward();
  PlayerProgress(FPlayer.get(), FPlayer->GetPlayedTime(), FPlayer->GetMovieLength());
}

// Plays the trimmed section. It seeks to FTrimStart and pumps messages for about 100 ms before
// resuming or playing. FSectionPlaying is set last, which makes PlayerProgress stop playback at
// FTrimEnd.
void TVideoEditForm::btnPlaySectClick(TObject*) {
  if (!FPlayer || FTask->Length <= 0) return;
  FSeeking = false;
  FSectionPlaying = false;
  PauseForEdit();
  FWasPlaying = FPlayer->State() == psPlaying;
  SeekTo(FTrimStart);
  WaitWithMessages(100);
  if (FPlayer->State() == psPaused)
    FPlayer->Resume();
  else if (FPlayer->State() != psPlaying)
    FPlayer->Play();
  FSectionPlaying = true;
}

// Keeps the play glyph and both crop frames in step with the player. The left frame shows while a
// task with video is opened or playing. The right frame shows only while playing with the
// watermark checked and an image loaded. A stop hides both frames and a close hides the left one;
// both rewind the bar.
void TVideoEditForm::PlayerStateChange(TObject*, TPlayerState State) {
  switch (State) {
    case psOpened:
      FWasPlaying = false;
      PlayWindow->SetCropVisible(FTask->HasVideo);
      SetPlayGlyph(kPlayGlyph);
      break;
    case psPlaying:
      SetPlayGlyph(kPauseGlyph);
      PlayWindow->SetCropVisible(FTask->HasVideo);
      OutputWindow->SetCropVisible(chbWatermark->Checked() && FWatermarkImage != nullptr);
      break;
    case psStopped:
      FWasPlaying = false;
      vtbPlayer->SetPosition(0);
      SetPlayGlyph(kPlayGlyph);
      PlayWindow->SetCropVisible(false);
      OutputWindow->SetCropVisible(false);
      break;
    case psPaused: SetPlayGlyph(kPlayGlyph); break;
    case psClosed:
      FWasPlaying = false;
      vtbPlayer->SetPosition(0);
      PlayWindow->SetCropVisible(false);
      break;
  }
}

void TVideoEditForm::PlayerProgress(TObject*, double Played, double Length) {
  // During section play, the player is stopped as soon as the played time reaches FTrimEnd.
  if (FSectionPlaying && FPlayer && FPlayer->GetPlayedTime() >= FTrimEnd) {
    FPlayer->Stop();
    Application->ProcessMessages();
  }
  if (Length != 0) {
    const int range = vtbPlayer->Max() - vtbPlayer->Min();
    const bool seeking = FSeeking;
    FSeeking = false;  // the bar follows the player here: no seek back
    // The bar position is the played share of its range. For example, a range of 600 at 150 of 300
    // seconds gives 300, plus Min.
    vtbPlayer->SetPosition(static_cast<int>(Round(range / Length * Played)) + vtbPlayer->Min());
    FSeeking = seeking;
    // The trim end may be set only at least one second after the trim start.
    btnCutEnd->SetEnabled(vtbPlayer->Enabled() && vtbPlayer->CutStartPos() + 1 <= Played);
  }
  UpdateTimeDisplay(vtbPlayer->Position());
}

// Shows the position as seconds next to the rounded clip length.
void TVideoEditForm::UpdateTimeDisplay(int position) {
  btnProgInfo->SetCaption(FormatSeconds(position) + "/" + FormatSeconds(static_cast<int64_t>(Round(FLength))));
}

// Only Esc in a full-screen view is acted on: it leaves full screen.
void TVideoEditForm::ViewKeyDown(TObject* Sender, WORD& Key, TShiftState) {
  auto* view = dynamic_cast<TMediaPlayerView*>(Sender);
  if (Key == VK_ESCAPE && view && view->FullScreen()) view->SetFullScreen(false);
}

// A double click switches the clicked view between full screen and its place in the form.
void TVideoEditForm::ViewDblClick(TObject* Sender) {
  if (auto* view = dynamic_cast<TMediaPlayerView*>(Sender)) view->SetFullScreen(!view->FullScreen());
}

// ---- seek bar and trim --------------------------------------------------------------------------

void TVideoEditForm::vtbPlayerTrackButtonDown(TObject*) {
  // Pressing the thumb starts seeking. Holding Ctrl down skips the pause, so playback continues
  // while the thumb is dragged.
  FSeeking = true;
  if (GetKeyState(VK_CONTROL) >= 0) PauseForEdit();
}

void TVideoEditForm::vtbPlayerChanging(TObject*) {
  const int position = vtbPlayer->Position();
  const int range = vtbPlayer->Max() - vtbPlayer->Min();
  // A bar of one value (a clip under half a second) has no time to seek to.
  if (FSeeking && range > 0) SeekTo((position - vtbPlayer->Min()) * FLength / range);
  UpdateTimeDisplay(position);
  // Reaching either end of the bar leaves full screen. Each trim button is enabled only where its
  // point would stay at least a second from the other point.
  if ((position == 0 || position >= vtbPlayer->Max()) && OutputWindow->FullScreen()) OutputWindow->SetFullScreen(false);
  if (vtbPlayer->Enabled()) {
    btnCutEnd->SetEnabled(position >= vtbPlayer->CutStartPos() + 1);
    btnCutStart->SetEnabled(position <= vtbPlayer->CutEndPos() - 1);
  }
}

// Releasing the bar resumes what the press paused and ends seeking. A bar with no range is left
// alone.
void TVideoEditForm::vtbPlayerChange(TObject*) {
  if (!FPlayer || vtbPlayer->Max() <= 0) return;
  ResumeIfWasPlaying();
  FSeeking = false;
}

// Pressing a trim pointer always starts seeking. If the player is already paused while FWasPlaying
// is still set, it is not paused again, so the release still resumes it.
void TVideoEditForm::vtbPlayerCutButtonDown(TObject*) {
  if (!FPlayer) return;
  if (FPlayer->State() != psPlaying && !FWasPlaying) {
    FSeeking = true;
    return;
  }
  if (FPlayer->State() != psPaused) PauseForEdit();
  FSeeking = true;
}

// Releasing a trim pointer resumes playback only if it was running before, and ends seeking.
void TVideoEditForm::vtbPlayerCutButtonUp(TObject*) {
  if (FWasPlaying) ResumeIfWasPlaying();
  FSeeking = false;
}

void TVideoEditForm::vtbPlayerCutRangeChanging(TObject*, TCutPointer Which) {
  const int at = Which == cpCutStart ? vtbPlayer->CutStartPos() : vtbPlayer->CutEndPos();
  // On a paused player the picture follows the dragged pointer, whose position is taken as
  // seconds.
  if (FPlayer && FPlayer->State() == psPaused && FSeeking) SeekTo(at);
  UpdateTimeDisplay(at);
  UpdateTrimEdits();
}

// Keeps the two pointers at least one position apart by moving back the one just dragged, then
// copies only that one into FTrimStart or FTrimEnd. For example, with the end at 40, a start
// dragged to 40 is put at 39.
void TVideoEditForm::vtbPlayerCutRangeChange(TObject*, TCutPointer Which) {
  if (Which == cpCutStart) {
    if (vtbPlayer->CutEndPos() - 1 <= vtbPlayer->CutStartPos()) vtbPlayer->SetCutStartPos(vtbPlayer->CutEndPos() - 1);
  } else if (vtbPlayer->CutStartPos() + 1 >= vtbPlayer->CutEndPos()) {
    vtbPlayer->SetCutEndPos(vtbPlayer->CutStartPos() + 1);
  }
  const double start = vtbPlayer->CutStartPos(), end = vtbPlayer->CutEndPos();
  if (Which == cpCutStart) {
    FTrimStart = std::min(start, end - 1);
  } else {
    FTrimEnd = std::max(end, start + 1);
    // The bar counts whole seconds: its last one may lie past the clip's end.
    if (FLength > 0) FTrimEnd = std::min(FTrimEnd, FLength);
  }
  UpdateTrimEdits();
  UpdateTimeDisplay(vtbPlayer->Position());
}

// Moves the pointer to the rounded second while FTrimStart keeps the fraction. An equal value
// changes nothing, not even the bar.
void TVideoEditForm::SetTrimStart(double value) {
  if (value == FTrimStart) return;
  FTrimStart = value;
  vtbPlayer->SetCutStartPos(static_cast<int>(Round(value)));
}

// Same as SetTrimStart, for the end pointer and FTrimEnd.
void TVideoEditForm::SetTrimEnd(double value) {
  if (value == FTrimEnd) return;
  FTrimEnd = value;
  vtbPlayer->SetCutEndPos(static_cast<int>(Round(value)));
}

// The edits show the pointers' whole seconds, not FTrimStart and FTrimEnd.
void TVideoEditForm::UpdateTrimEdits() {
  meCutStart->SetText(FormatSeconds(vtbPlayer->CutStartPos()));
  meCutEnd->SetText(FormatSeconds(vtbPlayer->CutEndPos()));
  meCutLength->SetText(FormatSeconds(vtbPlayer->CutEndPos() - vtbPlayer->CutStartPos()));
}

// Takes the typed start if it is at least one second before the typed end, and applies it as a
// drag of the start pointer would. Otherwise it warns and restores the edit from the pointer.
void TVideoEditForm::TakeTypedTrimStart() {
  const int64_t s = ParseTimeText(meCutStart->Text()), e = ParseTimeText(meCutEnd->Text());
  if (s <= e - 1) {
    vtbPlayer->SetCutStartPos(static_cast<int>(s));
    vtbPlayerCutRangeChange(vtbPlayer, cpCutStart);
    return;
  }
  MessageByKey(Handle(), u"CutStartOverCutEnd", MB_OK | MB_ICONWARNING);
  meCutStart->SetText(FormatSeconds(vtbPlayer->CutStartPos()));
}

// A typed end past the task's rounded length, or less than a second after the start, is refused
// with its own warning and the edit is restored. A valid end goes through vtbPlayerCutRangeChange,
// which caps FTrimEnd at the clip's length.
void TVideoEditForm::TakeTypedTrimEnd() {
  const int64_t e = ParseTimeText(meCutEnd->Text()), s = ParseTimeText(meCutStart->Text());
  const int64_t n = Round(FTask->Length);
  const char16_t* error = nullptr;
  if (e > n)
    error = u"CutEndOverAll";
  else if (e >= s + 1) {
    vtbPlayer->SetCutEndPos(static_cast<int>(e));
    vtbPlayerCutRangeChange(vtbPlayer, cpCutEnd);
    return;
  } else {
    error = u"CutEndOverStart";
  }
  MessageByKey(Handle(), error, MB_OK | MB_ICONWARNING);
  meCutEnd->SetText(FormatSeconds(vtbPlayer->CutEndPos()));
}

void TVideoEditForm::btnSetCutStartClick(TObject*) {
  meCutStart->SetText(FormatSeconds(vtbPlayer->Position()));
  TakeTypedTrimStart();
}

void TVideoEditForm::btnSetCutEndClick(TObject*) {
  meCutEnd->SetText(FormatSeconds(vtbPlayer->Position()));
  TakeTypedTrimEnd();
}

void TVideoEditForm::btnCutStartClick(TObject* Sender) { btnSetCutStartClick(Sender); }

void TVideoEditForm::btnCutEndClick(TObject* Sender) { btnSetCutEndClick(Sender); }

// Enter applies the edit it was typed in; Key is set to 0 so the edit does not handle it further.
void TVideoEditForm::meCutTimeKeyPress(TObject* Sender, char16_t& Key) {
  if (Key != u'\r') return;
  Key = 0;
  if (Sender == meCutStart) TakeTypedTrimStart();
  else if (Sender == meCutEnd) TakeTypedTrimEnd();
}

void TVideoEditForm::meCutTimeExit(TObject* Sender) {
  // Only a changed time: passing through an edit (or leaving it to cancel) asks nothing.
  if (Sender == meCutStart && ParseTimeText(meCutStart->Text()) != vtbPlayer->CutStartPos()) TakeTypedTrimStart();
  else if (Sender == meCutEnd && ParseTimeText(meCutEnd->Text()) != vtbPlayer->CutEndPos()) TakeTypedTrimEnd();
}

// Resets the trim to the whole bar by typing 0 and the bar's maximum into the edits, so both
// values pass the same checks as typed ones. The start is checked against the end edit's text as
// it stood before the reset.
void TVideoEditForm::btnResetTrimClick(TObject*) {
  meCutStart->SetText(FormatSeconds(0));
  TakeTypedTrimStart();
  meCutEnd->SetText(FormatSeconds(vtbPlayer->Max()));
  TakeTypedTrimEnd();
}

// Resets the first page: volume 100 and unmuted, the whole trim, and no flips.
void TVideoEditForm::btnResetCutClick(TObject*) {
  tbVolume->SetPosition(100);
  SetMuted(false);
  if (FPlayer) FPlayer->SetVolume(tbVolume->Position());
  btnResetTrimClick(btnResetCut);
  FFlipH = FFlipV = false;
  SendFlips();
}

// ---- the task -----------------------------------------------------------------------------------

void TVideoEditForm::TaskToControls() {
  // Loads the task into the controls. With a known length the bar counts whole seconds, and its
  // end pointer starts at the bar's end. A stored TrimEnd of 0 means the whole clip. The end is
  // set before the start.
  FLength = FTask->Length;
  if (FLength > 0) {
    vtbPlayer->SetShowCuts(true);
    vtbPlayer->SetMax(static_cast<int>(Round(FLength)));
    vtbPlayer->SetCutEndPos(vtbPlayer->Max());
    SetTrimEnd(FTask->TrimEnd != 0 ? FTask->TrimEnd : FLength);
    SetTrimStart(FTask->TrimStart);
  } else {
    vtbPlayer->SetShowCuts(false);
  }
  UpdateTrimEdits();
  UpdateTimeDisplay(vtbPlayer->Position());
  LoadPictureSettings();
  LoadWatermarkSettings();
  LoadSubtitleSettings();
}

void TVideoEditForm::ControlsToTask() {
  StorePictureSettings();
  FTask->TrimStart = FTrimStart;
  // The trim end is capped at the clip's length when that length is known.
  FTask->TrimEnd = FLength > 0 ? std::min(FTrimEnd, FLength) : FTrimEnd;
  StoreWatermarkSettings();
  StoreSubtitleSettings();
}

void TVideoEditForm::btnOkClick(TObject*) {
  // The task is written only here, before the form closes with mrOk.
  ControlsToTask();
  SetModalResult(mrOk);
}

void TVideoEditForm::FormClose(TObject*, TCloseAction&) {
  // Hides both views and stops the player before the form closes, then pumps messages once.
  KillTimer(Handle(), kVideoEditStartTimer);
  PlayWindow->SetVisible(false);
  OutputWindow->SetVisible(false);
  if (FPlayer) FPlayer->Stop();
  Application->ProcessMessages();
}

bool TVideoEditForm::Playing() const { return FPlayer && FPlayer->State() == psPlaying; }

int TVideoEditForm::Answer() const {
  // OK adds kVideoEditOk. The apply-to-all bits come from their check boxes whichever button
  // closed the form, and the watermark bit also needs the watermark itself checked.
  int answer = ModalResult() == mrOk ? kVideoEditOk : 0;
  if (chbApplyEffect->Checked()) answer |= kVideoEditApplyEffect;
  if (chbApplyWatermark->Checked() && chbWatermark->Checked()) answer |= kVideoEditApplyWatermark;
  return answer;
}

int ShowVideoEdit(TComponent* owner, TMediaTask* task) {
  // The unique_ptr frees the form only after Answer has read its controls.
  std::unique_ptr<TVideoEditForm> form(TVideoEditForm::CreateTask(owner, task));
  form->ShowModal();
  return form->Answer();
}
