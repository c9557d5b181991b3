// The clip editor's watermark page: a picture file or a text placed on the frame, with one
// set of position, size and transparency per kind, shown live by the output view's processor
// and framed in the right view, where the frame can be dragged.

#include <algorithm>
#include <cstdint>
#include <memory>

#include "platform/kernel/FileApi.h"
#include "platform/user/WinUser.h"
#include "program/engine/EngineBinding.h"
#include "program/engine/LanguageEngine.h"
#include "program/engine/QMTextArt.h"
#include "program/job/MediaPlayerView.h"
#include "program/job/VideoEditForm.h"
#include "program/job/VideoEditSupport.h"
#include "program/skin/DrawUtils.h"
#include "rtl/Numbers.h"
#include "rtl/Strings.h"
#include "vcl/Colors.h"

using namespace videoedit;

namespace {

// Smallest width and height, in pixels, a watermark may have: the size spin edits start here,
// sedMarkSizeChange ignores smaller values and sedMarkSizeExit refills an emptied size edit with
// the same 14.
constexpr int kMinMarkSize = 14;
// Length cap set on the text edit by chbWatermarkClick; edtMarkTextChange rebuilds the text
// picture only while the text is shorter than this.
constexpr int kMarkTextLimit = 250;

// True only for a non-empty name of an existing entry that is not a directory, so a folder or an
// empty edit never reaches the picture loader.
bool IsFile(const WideString& name) {
  if (name.empty()) return false;
  const DWORD attributes = GetFileAttributesW(name.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Clamps to the closed range 0 to 1, e.g. 1.2 gives 1 and -0.05 gives 0.
float Unit(float value) { return std::clamp(value, 0.0f, 1.0f); }

// The box that says why a watermark picture is not shown: its size when it is over the cap of a
// picture on the frame, otherwise that it cannot be read.
void TellUnreadableWatermark(HWND owner, const WideString& name, int64_t refusedWidth, int64_t refusedHeight) {
  // A positive refused width means the loader measured the picture and turned it down for its
  // size; zero means it could not be read at all.
  const WideString text =
      refusedWidth > 0
          ? LanguageFormat(u"INF_WatermarkPictureTooLarge",
                           {name, static_cast<int32_t>(refusedWidth), static_cast<int32_t>(refusedHeight)})
          : LanguageFormat(u"INF_WatermarkPictureDamaged", {name});
  MessageBoxW(owner, text.c_str(), LanguageText(u"Info_Title").c_str(), MB_OK | MB_ICONWARNING);
}

}  // namespace

// 0 is the picture kind and 1 the text kind; with neither radio button checked the picture kind is
// used.
int TVideoEditForm::WatermarkKind() const {
  if (rbImageWM->Checked()) return 0;
  if (rbTextWM->Checked()) return 1;
  return 0;
}

// Built from the position and size stored for the current kind, e.g. position (10, 20) and size
// 100 x 50 give the rectangle from (10, 20) to (110, 70).
TRect TVideoEditForm::WatermarkRect() const {
  const bool text = WatermarkKind() == 1;
  const TPoint& pos = text ? FTextPos : FImagePos;
  const TSize& size = text ? FTextSize : FImageSize;
  return TRect(pos.X, pos.Y, pos.X + size.cx, pos.Y + size.cy);
}

// The position may go as far as leaves the whole watermark on the frame.
void TVideoEditForm::UpdateWatermarkRanges() {
  int32_t frameWidth = 0, frameHeight = 0;
  FTask->GetFrameSize(frameWidth, frameHeight);
  sedMarkImageWidth->SetMinValue(kMinMarkSize);
  sedMarkImageWidth->SetMaxValue(std::max(kMinMarkSize, frameWidth));
  sedMarkImageHeight->SetMinValue(kMinMarkSize);
  sedMarkImageHeight->SetMaxValue(std::max(kMinMarkSize, frameHeight));
  const TSize& size = KindSize();
  // E.g. a 720-wide frame and a 100-wide watermark allow left positions 0 to 620; a watermark
  // wider than the frame leaves only 0.
  const int maxLeft = std::max(0, frameWidth - static_cast<int>(size.cx));
  const int maxTop = std::max(0, frameHeight - static_cast<int>(size.cy));
  sedMarkLeft->SetMinValue(0);
  // The spin edits keep a maximum of at least 1 even when the track bars' maximum is 0.
  sedMarkLeft->SetMaxValue(std::max(1, maxLeft));
  sedMarkTop->SetMinValue(0);
  sedMarkTop->SetMaxValue(std::max(1, maxTop));
  // The flag is saved and restored, not cleared, so that a caller which already set it keeps it
  // set; while it is on, change events raised by the track bars are ignored by their handlers.
  const bool placing = m_settingMarkControls;
  m_settingMarkControls = true;
  tbMarkLeft->SetMin(0);
  tbMarkLeft->SetMax(maxLeft);
  tbMarkTop->SetMin(0);
  tbMarkTop->SetMax(maxTop);
  m_settingMarkControls = placing;
}

// Returns the cached picture of the current kind, building it on first use, or null when the
// watermark is off or there is no usable picture.
MediaDibImage::TDibImage* TVideoEditForm::GetWatermarkImage() {
  if (!chbWatermark->Checked()) return nullptr;
  // The cache is rebuilt only after RefreshWatermark(true) has reset it.
  if (!FWatermarkImage) {
    if (WatermarkKind() == 0) {
      const WideString name = UTF8ToWide(edtMarkImage->Text());
      if (IsFile(name)) {
        // A picture that does not load (damaged, or far larger than the frame it is shown on)
        // is cached empty, so that the box is shown once, and the user is told why.
        FWatermarkImage = std::make_unique<MediaDibImage::TDibImage>();
        int64_t refusedWidth = 0, refusedHeight = 0;
        // The box appears only for a name other than the last refused one, so repeated refreshes
        // of the same bad file stay silent.
        if (FWatermarkImage->LoadShownFromFile32(name, refusedWidth, refusedHeight)) {
          m_unreadableWatermark.clear();
        } else if (name != m_unreadableWatermark) {
          m_unreadableWatermark = name;
          // Cleared so that leaving the edit or pressing Enter does not load the refused file
          // again.
          FImageNameChanged = false;
          TellUnreadableWatermark(Handle(), name, refusedWidth, refusedHeight);
        }
      }
    } else if (!edtMarkText->Text().empty()) {
      // The text picture is drawn with the font dialog's current face, colour, size and style; a
      // zero handle caches nothing, so the next call tries again.
      TNormalTextParam param;
      param.SetText(UTF8ToWide(edtMarkText->Text()));
      TFont* font = FMarkFontDialog->Font();
      param.SetFaceName(UTF8ToWide(font->Name()));
      param.Color = ColorToRGB(font->Color());
      param.FontSize = font->Size();
      param.Style = FontStylesToTextStyle(font->Style());
      if (const TEngineHandle handle = TextArtLibrary.GenerateNormalTextEx(&param, 0, 0, 0))
        FWatermarkImage = MediaDibImage::TDibImage::CreateFromHandle(handle, true);
    }
    // Whenever a build was attempted, the pending change of the file name counts as handled.
    FImageNameChanged = false;
  }
  if (FWatermarkImage && FWatermarkImage->GetWidth() > 0) {
    const TSize stored = KindSize();
    // The picture's own size wins after a new file, font or text, after a reset, or when no size
    // is stored yet; e.g. a 200 x 80 picture with a stored size of 0 gives 200 x 80. The flag
    // serves one build only.
    const bool takeOwn = FTakeImageSize || stored.cx == 0 || stored.cy == 0;
    FTakeImageSize = false;
    const TSize shown = takeOwn ? TSize(FWatermarkImage->GetWidth(), FWatermarkImage->GetHeight()) : stored;
    KindSize() = shown;
    UpdateWatermarkRanges();
    const bool placing = m_settingMarkControls;
    m_settingMarkControls = true;
    sedMarkImageWidth->SetText(IntToStr(static_cast<int>(shown.cx)));
    sedMarkImageHeight->SetText(IntToStr(static_cast<int>(shown.cy)));
    m_settingMarkControls = placing;
  }
  return FWatermarkImage && FWatermarkImage->GetWidth() > 0 ? FWatermarkImage.get() : nullptr;
}

// Hands the processor the picture, its place as fractions of the frame and an opacity of 100 minus
// the transparency, e.g. transparency 30 gives 70; without a picture or a known frame size it
// removes the watermark and hides the frame.
void TVideoEditForm::ApplyWatermark() {
  if (!FProcessor) return;
  MediaDibImage::TDibImage* picture = GetWatermarkImage();
  int32_t frameWidth = 0, frameHeight = 0;
  FTask->GetFrameSize(frameWidth, frameHeight);
  if (picture && FTask->VideoInfo.Width > 0 && FTask->VideoInfo.Height > 0 && frameWidth > 0 && frameHeight > 0) {
    const TRect place = WatermarkRect();
    // The frame in the right view is made visible only while the clip plays or is paused;
    // otherwise only its rectangle is moved.
    const bool running = FPlayer && (FPlayer->State() == psPlaying || FPlayer->State() == psPaused);
    if (running) OutputWindow->SetCropVisible(true);
    OutputWindow->SetCropRect(place);
    OutputWindow->CropControl()->SetHandlesVisible(true);
    TUnitRect unit = PixelRectToUnitRect(place.Left, place.Top, place.Width(), place.Height(), frameWidth, frameHeight);
    // The processor reads the rectangle as fractions of the frame: never outside it.
    unit = {Unit(unit.Left), Unit(unit.Top), Unit(unit.Right), Unit(unit.Bottom)};
    FAppliedUnitRect = unit;
    // Clamped fractions are also kept in FAppliedUnitRect so they stay at hand after the call.
    FProcessor->SetUserWatermarkImage(picture->GetBitmapInfo(), picture->GetBits(), &unit, 100 - KindTransparency());
  } else {
    OutputWindow->SetCropVisible(false);
    FAppliedUnitRect = {};
    // Null picture and rectangle with full opacity take the watermark off.
    FProcessor->SetUserWatermarkImage(nullptr, nullptr, nullptr, 100);
  }
}

// FWatermarkBusy makes nested and batched calls return at once; callers set it around several
// setters and then refresh once. On an exception the flag is cleared before rethrowing so later
// refreshes still run.
void TVideoEditForm::RefreshWatermark(bool newPicture) {
  if (FWatermarkBusy) return;
  FWatermarkBusy = true;
  try {
    if (newPicture) FWatermarkImage.reset();
    ApplyWatermark();
  } catch (...) {
    FWatermarkBusy = false;
    throw;
  }
  FWatermarkBusy = false;
  // Also stopped at the clip's end, whose last picture stays shown.
  if (FPlayer && FPlayer->State() != psClosed && FPlayer->State() != psOpened) FPlayer->Update();
}

// The position goes to the current kind; the spin edits and track bars are updated under the flag
// so their handlers do not call back in here.
void TVideoEditForm::SetWatermarkPos(int left, int top) {
  KindPos() = TPoint(left, top);
  const bool placing = m_settingMarkControls;
  m_settingMarkControls = true;
  sedMarkLeft->SetText(IntToStr(left));
  sedMarkTop->SetText(IntToStr(top));
  tbMarkLeft->SetPosition(left);
  tbMarkTop->SetPosition(top);
  m_settingMarkControls = placing;
  RefreshWatermark(false);
}

// The position ranges are recomputed after the size because the furthest position depends on it.
void TVideoEditForm::SetWatermarkSize(int width, int height) {
  KindSize() = TSize(width, height);
  const bool placing = m_settingMarkControls;
  m_settingMarkControls = true;
  sedMarkImageWidth->SetText(IntToStr(width));
  sedMarkImageHeight->SetText(IntToStr(height));
  m_settingMarkControls = placing;
  UpdateWatermarkRanges();
  RefreshWatermark(false);
}

void TVideoEditForm::SetWatermarkTransparency(int value) {
  KindTransparency() = value;
  const bool placing = m_settingMarkControls;
  m_settingMarkControls = true;
  sedMarkTrans->SetText(IntToStr(value));
  tbMarkTrans->SetPosition(value);
  m_settingMarkControls = placing;
  RefreshWatermark(false);
}

// Every child of the page follows the check box, the box itself excepted, and the edit of the
// unchosen kind stays disabled.
void TVideoEditForm::EnableWatermarkControls() {
  const bool on = chbWatermark->Checked();
  EnableChildControls(TabWatermark, on, {chbWatermark});
  edtMarkImage->SetEnabled(on && WatermarkKind() == 0);
  edtMarkText->SetEnabled(on && WatermarkKind() == 1);
}

void TVideoEditForm::chbWatermarkClick(TObject*) {
  EnableWatermarkControls();
  RefreshWatermark(false);
  sedMarkImageWidth->SetMinValue(kMinMarkSize);
  sedMarkImageHeight->SetMinValue(kMinMarkSize);
  edtMarkText->SetMaxLength(kMarkTextLimit);
}

// Busy is held so the three setters do not each refresh; the single refresh at the end resets the
// picture because the kind has changed. A size is pushed only if that kind has one stored.
void TVideoEditForm::rbWatermarkKindClick(TObject*) {
  FWatermarkBusy = true;
  SetWatermarkTransparency(KindTransparency());
  SetWatermarkPos(KindPos().X, KindPos().Y);
  const TSize size = KindSize();
  if (size.cx > 0 && size.cy > 0) SetWatermarkSize(size.cx, size.cy);
  FWatermarkBusy = false;
  RefreshWatermark(true);
  EnableWatermarkControls();
}

void TVideoEditForm::edtMarkImageButtonClick(TObject*) {
  if (!FOpenMarkDialog->Execute()) return;
  m_unreadableWatermark.clear();  // a file chosen again is told of again
  sedMarkImageWidth->SetMinValue(kMinMarkSize);
  sedMarkImageHeight->SetMinValue(kMinMarkSize);
  edtMarkImage->SetText(FOpenMarkDialog->FileName());
  // The chosen file's own size replaces the stored one.
  FTakeImageSize = true;
  RefreshWatermark(true);
}

void TVideoEditForm::edtMarkImageChange(TObject*) {
  if (m_settingMarkControls) return;
  m_unreadableWatermark.clear();
  // Typing in the edit marks the name as changed and lets the file be reported again.
  FImageNameChanged = true;
  FTakeImageSize = true;
  RefreshWatermark(true);
}

void TVideoEditForm::edtMarkImageExit(TObject*) {
  // GetWatermarkImage clears the flag whenever it builds, so this reload runs only when the last
  // refresh built nothing, for example while the watermark was off or busy.
  if (FImageNameChanged) RefreshWatermark(true);
}

void TVideoEditForm::edtMarkImageKeyPress(TObject*, char16_t& Key) {
  if (Key == u'\r' && FImageNameChanged) RefreshWatermark(true);
}

void TVideoEditForm::edtMarkTextButtonClick(TObject*) {
  if (!FMarkFontDialog->Execute()) return;
  FTakeImageSize = true;
  RefreshWatermark(true);
}

void TVideoEditForm::edtMarkTextChange(TObject*) {
  if (m_settingMarkControls) return;
  FTakeImageSize = true;
  // E.g. at 250 characters the argument is false: the view refreshes but keeps the cached picture.
  RefreshWatermark(UTF8ToWide(edtMarkText->Text()).size() < kMarkTextLimit);
}

void TVideoEditForm::sedMarkTransChange(TObject*) {
  if (m_settingMarkControls) return;
  // Only the track bar is moved here; its changing handler, tbMarkTransChanging, applies the
  // value.
  const int value = SpinValueUpTo(sedMarkTrans, 100);
  tbMarkTrans->SetPosition(value);
}

void TVideoEditForm::tbMarkTransChanging(TObject*) {
  if (m_settingMarkControls) return;
  SetWatermarkTransparency(tbMarkTrans->Position());
}

void TVideoEditForm::sedMarkPosChange(TObject* Sender) {
  if (m_settingMarkControls) return;
  auto* spin = dynamic_cast<TFSSpinEdit*>(Sender);
  // Top edits drive the top bar; any other sender drives the left bar, and the value is capped at
  // that bar's maximum.
  TFSVideoTrackBar* bar = spin == sedMarkTop ? tbMarkTop : tbMarkLeft;
  if (!spin) return;
  const int value = SpinValueUpTo(spin, bar->Max());
  bar->SetPosition(value);
}

void TVideoEditForm::tbMarkPosChanging(TObject*) {
  if (m_settingMarkControls) return;
  SetWatermarkPos(tbMarkLeft->Position(), tbMarkTop->Position());
}

void TVideoEditForm::sedMarkSizeChange(TObject*) {
  if (m_settingMarkControls || !chbWatermark->Checked()) return;
  // Text that does not parse counts as 14; values under 14 are ignored, so half-typed numbers
  // change nothing.
  const int width = StrToIntDef(sedMarkImageWidth->Text(), kMinMarkSize);
  const int height = StrToIntDef(sedMarkImageHeight->Text(), kMinMarkSize);
  if (width >= kMinMarkSize && height >= kMinMarkSize) SetWatermarkSize(width, height);
}

void TVideoEditForm::sedMarkSizeExit(TObject* Sender) {
  if (auto* spin = dynamic_cast<TFSSpinEdit*>(Sender); spin && spin->Text().empty()) spin->SetText("14");
}

void TVideoEditForm::sedMarkSizeKeyPress(TObject* Sender, char16_t& Key) {
  if (Key != u'\r') return;
  TFSSpinEdit* other = Sender == sedMarkImageWidth ? sedMarkImageHeight : sedMarkImageWidth;
  // Enter moves to the other size edit; clearing the key swallows it so the form sees no Enter.
  if (other->CanFocus()) other->SetFocus();
  Key = 0;
}

// The frame dragged in the right view is the watermark's new place and size.
void TVideoEditForm::OutputWindowCropAreaChange(TObject*) {
  // The dragged rectangle becomes the current kind's place and size, the controls are updated
  // without their handlers, and the picture is applied at once without being rebuilt.
  FWatermarkBusy = true;
  const TRect r = OutputWindow->GetCropRect();
  KindPos() = r.TopLeft();
  KindSize() = TSize(r.Width(), r.Height());
  UpdateWatermarkRanges();
  const bool placing = m_settingMarkControls;
  m_settingMarkControls = true;
  sedMarkLeft->SetText(IntToStr(static_cast<int>(r.Left)));
  sedMarkTop->SetText(IntToStr(static_cast<int>(r.Top)));
  tbMarkLeft->SetPosition(r.Left);
  tbMarkTop->SetPosition(r.Top);
  sedMarkImageWidth->SetText(IntToStr(static_cast<int>(r.Width())));
  sedMarkImageHeight->SetText(IntToStr(static_cast<int>(r.Height())));
  m_settingMarkControls = placing;
  FWatermarkBusy = false;
  ApplyWatermark();
  if (FPlayer) FPlayer->Update();
}

void TVideoEditForm::btnResetWatermarkClick(TObject*) {
  FWatermarkBusy = true;
  // Transparency 0 and position (0, 0); the size is then taken from the rebuilt picture.
  SetWatermarkTransparency(0);
  SetWatermarkPos(0, 0);
  FWatermarkBusy = false;
  FTakeImageSize = true;
  RefreshWatermark(true);
}

// ---- the task -----------------------------------------------------------------------------------

void TVideoEditForm::LoadWatermarkSettings() {
  edtMarkText->SetMaxLength(1023);
  // Kind 1 restores the text settings; any other value restores the picture settings.
  const bool text = FTask->OverlayKind == 1;
  (text ? FTextPos : FImagePos) = TPoint(FTask->OverlayLeft, FTask->OverlayTop);
  (text ? FTextSize : FImageSize) = TSize(FTask->OverlayWidth, FTask->OverlayHeight);
  (text ? FTextTransparency : FImageTransparency) = FTask->OverlayTransparency;
  FWatermarkBusy = true;
  // Both flags keep the control setters below from starting refreshes or handler work.
  m_settingMarkControls = true;
  chbWatermark->SetChecked(FTask->OverlayEnabled);
  rbImageWM->SetChecked(!text);
  rbTextWM->SetChecked(text);
  edtMarkImage->SetText(WideToUTF8(FTask->OverlayImageFile));
  edtMarkText->SetText(WideToUTF8(FTask->OverlayText));
  m_settingMarkControls = false;
  if (FTask->OverlayFont) FMarkFontDialog->SetFont(FTask->OverlayFont.get());
  // Ranges are set before the position so the stored values fit the spin edits and bars.
  UpdateWatermarkRanges();
  SetWatermarkTransparency(FTask->OverlayTransparency);
  SetWatermarkPos(FTask->OverlayLeft, FTask->OverlayTop);
  if (FTask->OverlayWidth > 0 && FTask->OverlayHeight > 0) SetWatermarkSize(FTask->OverlayWidth, FTask->OverlayHeight);
  FWatermarkBusy = false;
  // Enables the controls and makes the one refresh of the loaded settings.
  chbWatermarkClick(chbWatermark);
}

// Only the current kind's position, size and transparency are written; the other kind's values
// stay in the form.
void TVideoEditForm::StoreWatermarkSettings() {
  FTask->SetOverlayEnabled(chbWatermark->Checked());
  FTask->OverlayKind = static_cast<uint8_t>(WatermarkKind());
  FTask->OverlayImageFile = UTF8ToWide(edtMarkImage->Text());
  FTask->OverlayText = UTF8ToWide(edtMarkText->Text());
  FTask->SetOverlayFont(FMarkFontDialog->Font());
  // The cached picture, null when none has been built.
  FTask->SetOverlayImage(FWatermarkImage.get());
  FTask->OverlayTransparency = KindTransparency();
  FTask->OverlayLeft = KindPos().X;
  FTask->OverlayTop = KindPos().Y;
  FTask->OverlayWidth = KindSize().cx;
  FTask->OverlayHeight = KindSize().cy;
}
