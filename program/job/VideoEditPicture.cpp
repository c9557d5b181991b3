// The clip editor's picture settings under the views and on its crop and effect pages: crop
// and zoom, brightness, contrast, saturation, effect and deinterlacing, the flips, volume and
// mute, and the apply-to-all question. Every change goes to the output view's processor at once.

#include <algorithm>
#include <thread>

#include "platform/kernel/TimeApi.h"
#include "platform/user/WinUser.h"
#include "program/job/MediaPlayerView.h"
#include "program/job/VideoEditCrop.h"
#include "program/job/VideoEditForm.h"
#include "program/job/VideoEditSupport.h"
#include "rtl/Numbers.h"
#include "rtl/Strings.h"
#include "vcl/Application.h"
#include "vcl/Canvas.h"

using namespace videoedit;

namespace {

// Item index of the effect list to the effect code, and back.
int EffectIndexOf(int32_t code) {
  for (int i = 1; i < 5; ++i)
    if (kEffectCodes[i] == code) return i;
  return 0;
}

int32_t EffectCodeOf(int index) { return index >= 0 && index < 5 ? kEffectCodes[index] : 0; }

int32_t ZoomCodeOf(int index) { return index >= 0 && index <= 5 ? index : 0; }

}  // namespace

void TVideoEditForm::FillPictureLists() {
  auto fill = [](TFSComboBox* list, std::initializer_list<const char16_t*> keys) {
    const int index = list->ItemIndex();
    list->Items()->Clear();
    for (const char16_t* key : keys) list->Items()->Add(Text(key));
    list->SetItemIndex(index);
  };
  fill(cbEffect, {u"INF_cbEffNoeffect", u"INF_cbEffGray", u"INF_cbEmboss", u"INF_cbNegative", u"INF_cbOldfilm"});
  fill(cbInterlacing, {u"INF_cbNoneInterpolate", u"INF_cbRepeatOdd", u"INF_cbRepeatEven", u"INF_cbOddInterpolate",
                       u"INF_cbEvennterpolate"});
  fill(cbZoom, {u"INF_CbZoom2", u"INF_CbZoom1", u"INF_CbZoom3", u"INF_CbZoom4", u"INF_CbZoom5", u"INF_CbZoom6"});
}

void TVideoEditForm::SetupPictureRanges() {
  const int width = FTask->VideoInfo.Width, height = FTask->VideoInfo.Height;
  seCropWidth->SetMinValue(16);
  seCropWidth->SetMaxValue(std::max(16, width));
  seCropHeight->SetMinValue(16);
  seCropHeight->SetMaxValue(std::max(16, height));
  seCropLeft->SetMinValue(0);
  seCropLeft->SetMaxValue(std::max(1, width - 16));
  seCropTop->SetMinValue(0);
  seCropTop->SetMaxValue(std::max(1, height - 16));
  for (TFSVideoTrackBar* bar : {tbBrightness, tbContrast, tbSaturation}) {
    bar->SetMin(-100);
    bar->SetMax(100);
    bar->SetTickStep(20);
    bar->SetShowTicks(true);
  }
  tbVolume->SetMin(0);
  tbVolume->SetMax(200);
  tbVolume->SetPosition(100);
  tbVolume->SetTickStep(20);
  // The subtitle position and transparency.
  const int subtitleX = LastSubtitleX(width), subtitleY = LastSubtitleY(height);
  for (auto [spin, bar, maximum] :
       {std::tuple{sedSubTitleX, tbSubTitleX, subtitleX}, std::tuple{sedSubTitleY, tbSubTitleY, subtitleY},
        std::tuple{sedSubTitleTrans, tbSubTitleTrans, 100}}) {
    spin->SetMinValue(0);
    spin->SetMaxValue(std::max(1, maximum));
    bar->SetMin(0);
    bar->SetMax(maximum);
  }
  sedMarkTrans->SetMinValue(0);
  sedMarkTrans->SetMaxValue(100);
  tbMarkTrans->SetMin(0);
  tbMarkTrans->SetMax(100);
  // The form file gives the box no handler; its click takes or lets go the crop's shape.
  chbKeepRatio->OnClick = TNotifyEvent(this, &TVideoEditForm::chbKeepRatioClick);
}

// ---- crop and zoom ------------------------------------------------------------------------------

TRect TVideoEditForm::GetCropRectFromSpins() {
  // While a number is being typed its spin shows it as typed; the crop is the one worked out
  // from it.
  if (m_cropTyping.spin && m_cropTyping.spin->Typing()) return m_cropTyping.applied;
  int left = seCropLeft->Value(), top = seCropTop->Value();
  if (left >= seCropLeft->MaxValue()) left = seCropLeft->MaxValue();
  if (top >= seCropTop->MaxValue()) top = seCropTop->MaxValue();
  TRect r(left, top, left + seCropWidth->Value(), top + seCropHeight->Value());
  const int width = FTask->VideoInfo.Width, height = FTask->VideoInfo.Height;
  if (width > 0) r.Right = std::min<int>(r.Right, width);
  if (height > 0) r.Bottom = std::min<int>(r.Bottom, height);
  r.Left = std::max<int>(r.Left, 0);
  r.Top = std::max<int>(r.Top, 0);
  return r;
}

void TVideoEditForm::SetCropSpins(const TRect& rect) {
  // Right and bottom 0 reach the picture's edge; a size past the edge is cut to it.
  const int videoWidth = FTask->VideoInfo.Width, videoHeight = FTask->VideoInfo.Height;
  int width = rect.Right == 0 ? videoWidth - rect.Left : rect.Right - rect.Left;
  int height = rect.Bottom == 0 ? videoHeight - rect.Top : rect.Bottom - rect.Top;
  if (videoWidth > 0) width = std::min(width, videoWidth - std::max<int>(rect.Left, 0));
  if (videoHeight > 0) height = std::min(height, videoHeight - std::max<int>(rect.Top, 0));
  seCropWidth->SetValue(width);
  seCropHeight->SetValue(height);
  seCropLeft->SetValue(rect.Left);
  seCropTop->SetValue(rect.Top);
}

void TVideoEditForm::UpdateKeepRatio() {
  if (chbKeepRatio->Checked()) {
    const TRect r = GetCropRectFromSpins();
    m_keepRatioShape = TSize(r.Width(), r.Height());
  } else {
    m_keepRatioShape = TSize();
  }
  PlayWindow->CropControl()->SetKeepAspect(m_keepRatioShape);
}

void TVideoEditForm::chbKeepRatioClick(TObject*) { UpdateKeepRatio(); }

TRect TVideoEditForm::FitCropSpins(TObject* Sender) {
  TFSSpinEdit* const spins[] = {seCropLeft, seCropTop, seCropWidth, seCropHeight};
  const TCropSide sides[] = {TCropSide::Left, TCropSide::Top, TCropSide::Width, TCropSide::Height};
  TFSSpinEdit* changed = nullptr;
  TCropSide side = TCropSide::None;
  for (int i = 0; i < 4; ++i)
    if (Sender == spins[i]) {
      changed = spins[i];
      side = sides[i];
    }
  const auto values = [&] {
    return TCropSpins{seCropLeft->Value(), seCropTop->Value(), seCropWidth->Value(), seCropHeight->Value()};
  };
  // A number being typed passes through others ("7", "70", "700", or a digit typed by mistake
  // and taken back): each is worked out from the crop as the typing found it, so that none
  // leaves its mark on the other sides.
  TCropSpins wanted;
  if (changed && changed->Typing()) {
    if (m_cropTyping.spin != changed) m_cropTyping = {changed, values(), TRect()};
    wanted = m_cropTyping.before;
    int* typed[] = {&wanted.left, &wanted.top, &wanted.width, &wanted.height};
    *typed[static_cast<int>(side) - 1] = changed->Value();
  } else {
    m_cropTyping = {};
    wanted = values();
  }
  const TSize shape = chbKeepRatio->Checked() ? m_keepRatioShape : TSize();
  const TCropSpins fitted =
      FitCrop(wanted, side, shape, TSize(FTask->VideoInfo.Width, FTask->VideoInfo.Height), seCropWidth->MinValue());
  // The spins show the crop worked out; the one being typed keeps the typed number until the
  // typing ends, and then shows it too.
  const int shown[] = {fitted.left, fitted.top, fitted.width, fitted.height};
  FSettingCropSpins = true;
  for (int i = 0; i < 4; ++i)
    if (!(m_cropTyping.spin == spins[i]) && spins[i]->Value() != shown[i]) spins[i]->SetValue(shown[i]);
  FSettingCropSpins = false;
  m_cropTyping.applied = fitted.Rect();
  return fitted.Rect();
}

void TVideoEditForm::seCropAreaChange(TObject* Sender) {
  if (FSettingCropSpins || FCropFromView) return;
  // A place or size typed past the picture's edge is held inside it, in the kept shape.
  const TRect r = FitCropSpins(Sender);
  if (!FPlayer) return;
  if (r.IsEmpty() || r.Width() < 2 || r.Height() < 2) return;
  PlayWindow->SetCropRect(r);
  // Stopped at the clip's end, its last picture stays shown without a frame: the crop typed
  // shows in the result view, and its frame over the source, as it does while the clip plays.
  if (FTask->HasVideo && FPlayer->State() == psStopped) PlayWindow->SetCropVisible(true);
  if (FProcessor) FProcessor->SetCropRect(r, ZoomCodeOf(cbZoom->ItemIndex()));
  // Paused, or stopped at the clip's end with its last picture still shown: the picture shows
  // the new crop at once; and the watermark's frame follows the picture.
  ShowNewCrop();
}

void TVideoEditForm::PlayWindowCropAreaChange(TObject*) {
  if (!FPlayer || !FProcessor) return;
  // The view's frame back in video pixels may reach a pixel past the picture's edge.
  TRect r = PlayWindow->GetCropRect();
  const int videoWidth = FTask->VideoInfo.Width, videoHeight = FTask->VideoInfo.Height;
  r.Left = std::max<int>(r.Left, 0);
  r.Top = std::max<int>(r.Top, 0);
  if (videoWidth > 0) r.Right = std::min<int>(r.Right, videoWidth);
  if (videoHeight > 0) r.Bottom = std::min<int>(r.Bottom, videoHeight);
  FProcessor->SetCropRect(r, ZoomCodeOf(cbZoom->ItemIndex()));
  ShowNewCrop();
  m_cropTyping = {};
  FCropFromView = true;
  SetCropSpins(r);
  FCropFromView = false;
}

void TVideoEditForm::cbZoomChange(TObject*) {
  if (FProcessor) FProcessor->SetCropRect(GetCropRectFromSpins(), ZoomCodeOf(cbZoom->ItemIndex()));
  // The picture takes its new place in the frame at once, playing or not, and the watermark's
  // frame follows it there.
  if (FPlayer) FPlayer->Update();
  PlaceWatermarkFrame();
}

void TVideoEditForm::btnResetCropClick(TObject*) {
  FSettingCropSpins = true;
  seCropLeft->SetValue(0);
  seCropTop->SetValue(0);
  seCropWidth->SetValue(FTask->VideoInfo.Width);
  seCropHeight->SetValue(FTask->VideoInfo.Height);
  FSettingCropSpins = false;
  cbZoom->SetItemIndex(0);
  chbKeepRatio->SetChecked(true);
  UpdateKeepRatio();  // the picture's own shape
  seCropAreaChange(btnResetCrop);
  if (FProcessor) FProcessor->SetCropRect(GetCropRectFromSpins(), ZoomCodeOf(cbZoom->ItemIndex()));
  RefreshWatermark(true);
  ResumeIfWasPlaying();
}

// ---- effects ------------------------------------------------------------------------------------

void TVideoEditForm::tbBrightnessChange(TObject*) {
  if (FProcessor) FProcessor->SetBrightness(tbBrightness->Position());
  RedrawWhenStill();
  tbBrightness->SetHint(IntToStr(tbBrightness->Position()));
}

void TVideoEditForm::tbContrastChange(TObject*) {
  if (FProcessor) FProcessor->SetContrast(tbContrast->Position());
  RedrawWhenStill();
  tbContrast->SetHint(IntToStr(tbContrast->Position()));
}

void TVideoEditForm::tbSaturationChange(TObject*) {
  if (FProcessor) FProcessor->SetSaturation(tbSaturation->Position());
  RedrawWhenStill();
  tbSaturation->SetHint(IntToStr(tbSaturation->Position()));
}

// The labels of the effect bars' ticks: the minimum, 0 and the maximum, at the bar's bottom.
bool TVideoEditForm::tbBrightnessDrawTick(TObject* Sender, TPoint Location, int, int Index) {
  auto* bar = dynamic_cast<TFSVideoTrackBar*>(Sender);
  if (!bar || (Index != bar->Min() && Index != 0 && Index != bar->Max())) return true;
  TCanvas* canvas = bar->Canvas();
  canvas->Font()->Assign(bar->Font());
  canvas->Brush()->SetStyle(bsClear);
  const AnsiString text = IntToStr(Index);
  const int w = canvas->TextWidth(text), h = canvas->TextHeight(text);
  int x = Location.X - w / 2 + 1;
  if (Index == bar->Min())
    x = Location.X - w / 2 + 12;
  else if (Index == bar->Max())
    x = Location.X - w / 2 - 10;
  canvas->TextOut(x, bar->Height() - h, text);
  return true;
}

void TVideoEditForm::cbEffectChange(TObject*) {
  if (FProcessor) FProcessor->SetExFilterFlag(EffectCodeOf(cbEffect->ItemIndex()));
  RedrawWhenStill();
}

void TVideoEditForm::cbInterlacingChange(TObject*) {
  const int index = cbInterlacing->ItemIndex();
  if (FProcessor) FProcessor->SetDeinterlace(index >= 0 && index <= kLastDeinterlaceMode ? index : 0);
  RedrawWhenStill();
}

void TVideoEditForm::btnResetEffectClick(TObject*) {
  tbBrightness->SetPosition(0);
  tbBrightnessChange(tbBrightness);
  tbContrast->SetPosition(0);
  tbContrastChange(tbContrast);
  tbSaturation->SetPosition(0);
  tbSaturationChange(tbSaturation);
  cbEffect->SetItemIndex(0);
  cbEffectChange(cbEffect);
  cbInterlacing->SetItemIndex(0);
  cbInterlacingChange(cbInterlacing);
}

// ---- flips and volume ---------------------------------------------------------------------------

void TVideoEditForm::SendFlips() {
  if (FProcessor) FProcessor->SetFlipFlag((FFlipH ? 1 : 0) | (FFlipV ? 2 : 0));
  if (FPlayer) FPlayer->Update();
}

void TVideoEditForm::btnHorzFlipClick(TObject*) {
  FFlipH = !FFlipH;
  SendFlips();
}

void TVideoEditForm::btnVertFlipClick(TObject*) {
  FFlipV = !FFlipV;
  SendFlips();
}

void TVideoEditForm::tbVolumeChange(TObject*) {
  if (btnVolume->Visible() && FPlayer) FPlayer->SetVolume(tbVolume->Position());
  tbVolume->SetHint(IntToStr(tbVolume->Position()));
}

void TVideoEditForm::SetMuted(bool muted) {
  btnVolume->SetVisible(!muted);
  btnNVolume->SetVisible(muted);
  FTask->Mute = muted;
  if (FPlayer) FPlayer->SetVolume(muted ? 0 : tbVolume->Position());
}

void TVideoEditForm::btnVolumeClick(TObject*) {
  SetMuted(true);
  Sleep(100);
}

void TVideoEditForm::btnNVolumeClick(TObject*) {
  SetMuted(false);
  Sleep(100);
}

// Checking an apply-to-all box asks first; the main window may not close meanwhile.
void TVideoEditForm::chbApplyClick(TObject* Sender) {
  auto* box = dynamic_cast<TFSCheckBox*>(Sender);
  if (!box || !box->Checked()) return;
  MainFormCanClose = false;
  int answer = IDNO;
  try {
    answer = MessageByKey(Application->Handle(), u"INF_ApplyToAllEdit", MB_YESNO | MB_ICONQUESTION);
  } catch (...) {
    MainFormCanClose = true;
    throw;
  }
  MainFormCanClose = true;
  if (answer == IDNO) box->SetChecked(false);
}

// ---- the task -----------------------------------------------------------------------------------

void TVideoEditForm::LoadPictureSettings() {
  tbVolume->SetPosition(FTask->Volume);
  tbBrightness->SetPosition(FTask->Brightness);
  tbContrast->SetPosition(FTask->Contrast);
  tbSaturation->SetPosition(FTask->Saturation);
  FSettingCropSpins = true;
  SetCropSpins(FTask->CropRect);
  FSettingCropSpins = false;
  // The shape kept is the crop's as it opens: a clip cropped to another shape keeps that one.
  UpdateKeepRatio();
  seCropAreaChange(seCropLeft);
  cbEffect->SetItemIndex(EffectIndexOf(FTask->EffectFlags));
  if (FTask->ResizeStyle >= 0 && FTask->ResizeStyle <= 5) cbZoom->SetItemIndex(FTask->ResizeStyle);
  const int32_t flags = FTask->GetFlags();
  FFlipH = flags & 1;
  FFlipV = flags & 2;
  cbInterlacing->SetItemIndex(FTask->Deinterlace >= 1 && FTask->Deinterlace <= 4 ? FTask->Deinterlace : 0);
  for (TWinControl* page : {static_cast<TWinControl*>(TabCrop), static_cast<TWinControl*>(TabEffect)})
    for (int i = 0; i < page->ControlCount(); ++i) page->Controls(i)->SetEnabled(true);
  btnHorzFlip->SetEnabled(true);
  btnVertFlip->SetEnabled(true);
}

void TVideoEditForm::StorePictureSettings() {
  FTask->CropRect = GetCropRectFromSpins();
  FTask->Volume = tbVolume->Position();
  FTask->Brightness = tbBrightness->Position();
  FTask->Contrast = tbContrast->Position();
  FTask->Saturation = tbSaturation->Position();
  FTask->EffectFlags = EffectCodeOf(cbEffect->ItemIndex());
  const int deinterlace = cbInterlacing->ItemIndex();
  FTask->Deinterlace = deinterlace >= 0 && deinterlace <= 4 ? deinterlace : 0;
  const int32_t zoom = ZoomCodeOf(cbZoom->ItemIndex());
  if (zoom != FTask->ResizeStyle) FTask->SetResizeStyle(zoom);
  FTask->SetFlags((FFlipH ? 1 : 0) | (FFlipV ? 2 : 0));
}

void TVideoEditForm::ApplyPictureSettings() {
  if (!FProcessor) return;
  FProcessor->SetCropRect(GetCropRectFromSpins(), ZoomCodeOf(cbZoom->ItemIndex()));
  FProcessor->SetBrightness(tbBrightness->Position());
  FProcessor->SetContrast(tbContrast->Position());
  FProcessor->SetSaturation(tbSaturation->Position());
  FProcessor->SetExFilterFlag(EffectCodeOf(cbEffect->ItemIndex()));
  FProcessor->SetFlipFlag((FFlipH ? 1 : 0) | (FFlipV ? 2 : 0));
  const int deinterlace = cbInterlacing->ItemIndex();
  FProcessor->SetDeinterlace(deinterlace >= 0 && deinterlace <= 4 ? deinterlace : 0);
}

void TVideoEditForm::ApplyAllSettings() {
  ApplyPictureSettings();
  ApplyWatermark();
  ApplySubtitle();
}
