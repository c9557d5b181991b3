// The clip editor's subtitle page: which subtitle stream the clip shows, and optionally the
// user's own font, colour, place and transparency for it, shown live by the processor.

#include <algorithm>
#include <cstring>

#include "platform/kernel/TimeApi.h"
#include "program/engine/QMTextArt.h"
#include "program/job/MediaPlayerView.h"
#include "program/job/VideoEditForm.h"
#include "program/job/VideoEditSupport.h"
#include "rtl/Numbers.h"
#include "rtl/Strings.h"
#include "vcl/Colors.h"

using namespace videoedit;

// The stream list, the own-style box and the reset button follow only the subtitle box; the place,
// font and transparency controls also need the own-style box checked.
void TVideoEditForm::UpdateSubtitleControls() {
  const bool on = chbSubTitle->Checked();
  const bool own = on && chbSubTitleUserStyle->Checked();
  btnSubTitleReset->SetEnabled(on);
  chbSubTitleUserStyle->SetEnabled(on);
  cbSubTitle->SetEnabled(on);
  for (TControl* control : std::initializer_list<TControl*>{lblSubTitleX, tbSubTitleX, sedSubTitleX, lblSubTitleY,
                                                            tbSubTitleY, sedSubTitleY, lblSubTitleFont, btnSubTitleFont,
                                                            lblSubTitleTrans, tbSubTitleTrans, sedSubTitleTrans})
    control->SetEnabled(own);
}

// OwnStyle -1 leaves the stream's own look and fills only the track; 0 takes the dialog's font and
// the spins' place, and transparency goes to the processor separately.
TSubtitleStyle TVideoEditForm::FillSubtitleStyle() {
  TSubtitleStyle style;
  style.TrackID = FTask->GetSubtitleID(cbSubTitle->ItemIndex());
  if (!chbSubTitleUserStyle->Checked()) {
    style.OwnStyle = -1;
    return style;
  }
  style.OwnStyle = 0;
  TFont* font = FSubTitleFontDialog->Font();
  const WideString name = UTF8ToWide(font->Name());
  // At most 127 UTF-16 units of the font name are copied, and a longer name is cut there.
  const size_t length = std::min<size_t>(name.size(), 127);
  std::memcpy(style.FontName, name.data(), length * sizeof(char16_t));
  style.FontSize = font->Size();
  style.Style = FontStylesToTextStyle(font->Style());
  style.Color = ColorToRGB(font->Color());
  style.X = sedSubTitleX->Value();
  style.Y = sedSubTitleY->Value();
  return style;
}

// 0 when subtitles are off, so switching them off differs from any opened stream and reopens the
// clip.
int32_t TVideoEditForm::WantedSubtitleID() {
  return chbSubTitle->Checked() ? FTask->GetSubtitleID(cbSubTitle->ItemIndex()) : 0;
}

void TVideoEditForm::ApplySubtitle() {
  if (!FProcessor) return;
  // Another stream than the decoder delivers: the clip opens again with it, where it was.
  if (FPlayer && FPlayer->State() != psClosed && WantedSubtitleID() != m_openedSubtitleID) {
    const double at = FPlayer->GetPlayedTime();
    const bool playing = FPlayer->State() == psPlaying;
    OpenAndPlay();  // applies everything, this subtitle too
    // The player seeks well once it has presented its first picture: a moment of playing.
    const DWORD start = GetTickCount();
    // Waits at most 1000 ms, pumping messages every 5 ms, until the reopened clip has played past
    // time 0 or stops playing.
    while (FPlayer->State() == psPlaying && FPlayer->GetPlayedTime() <= 0.0 && GetTickCount() - start < 1000)
      WaitWithMessages(5);
    // It pauses before seeking if it was not playing before, so a paused clip comes back paused at
    // the same time.
    if (!playing) FPlayer->Pause();
    FPlayer->Seek(kSeekExactFrame, at);
    return;
  }
  if (chbSubTitle->Checked()) {
    FAppliedSubtitle = FillSubtitleStyle();
    FSubtitleApplied = true;
    // Passes the opacity: 100 minus the transparency, so a transparency of 30 gives 70. The style
    // is a member, so its address stays valid after this returns.
    FProcessor->SetUserSubPicture(&FAppliedSubtitle, 100 - sedSubTitleTrans->Value());
  } else {
    FAppliedSubtitle = TSubtitleStyle{};
    FSubtitleApplied = false;
    FProcessor->SetUserSubPicture(nullptr, 0);
  }
}

// A call made while another apply is running does nothing. The flag is cleared even when
// ApplySubtitle throws, and the picture is redrawn only after it succeeds.
void TVideoEditForm::ApplySubtitleIfIdle() {
  if (FSubtitleBusy) return;
  FSubtitleBusy = true;
  try {
    ApplySubtitle();
  } catch (...) {
    FSubtitleBusy = false;
    throw;
  }
  FSubtitleBusy = false;
  RedrawWhenStill();
}

void TVideoEditForm::chbSubTitleClick(TObject*) {
  ApplySubtitleIfIdle();
  UpdateSubtitleControls();
}

void TVideoEditForm::cbSubTitleChange(TObject*) { ApplySubtitleIfIdle(); }

void TVideoEditForm::btnSubTitleFontClick(TObject*) {
  if (FSubTitleFontDialog->Execute()) ApplySubtitleIfIdle();
}

void TVideoEditForm::sedSubTitlePosChange(TObject* Sender) {
  auto* spin = dynamic_cast<TFSSpinEdit*>(Sender);
  if (!spin || FSubtitleBusy) return;
  // Only sedSubTitleY moves the Y bar; any other spin moves the X bar.
  TFSVideoTrackBar* bar = spin == sedSubTitleY ? tbSubTitleY : tbSubTitleX;
  const int value = SpinValueUpTo(spin, bar->Max());
  // The busy flag makes the bar's own change handler skip its apply, so the change is applied
  // once, below.
  FSubtitleBusy = true;
  bar->SetPosition(value);
  FSubtitleBusy = false;
  ApplySubtitleIfIdle();
}

void TVideoEditForm::sedSubTitleTransChange(TObject*) {
  if (FSubtitleBusy) return;
  const int value = SpinValueUpTo(sedSubTitleTrans, 100);
  FSubtitleBusy = true;
  tbSubTitleTrans->SetPosition(value);
  FSubtitleBusy = false;
  ApplySubtitleIfIdle();
}

// A bar moving copies the three bars into their spins; its change applies.
void TVideoEditForm::tbSubTitleChanging(TObject*) {
  if (FSubtitleBusy) return;
  FSubtitleBusy = true;
  sedSubTitleX->SetText(IntToStr(tbSubTitleX->Position()));
  sedSubTitleY->SetText(IntToStr(tbSubTitleY->Position()));
  sedSubTitleTrans->SetText(IntToStr(tbSubTitleTrans->Position()));
  FSubtitleBusy = false;
}

void TVideoEditForm::tbSubTitleChange(TObject*) { ApplySubtitleIfIdle(); }

void TVideoEditForm::btnSubTitleResetClick(TObject*) {
  FSubtitleBusy = true;
  // Y goes to nine tenths of its bar's maximum and X to a third of its own. For a 1280×720 clip
  // the maxima are 1200 and 680, giving x 400 and y 612.
  const int y = static_cast<int>(tbSubTitleY->Max() / 10.0 * 9);
  const int x = static_cast<int>(tbSubTitleX->Max() / 3.0);
  sedSubTitleY->SetText(IntToStr(y));
  sedSubTitleX->SetText(IntToStr(x));
  tbSubTitleY->SetPosition(y);
  tbSubTitleX->SetPosition(x);
  sedSubTitleTrans->SetText("0");
  tbSubTitleTrans->SetPosition(0);
  FSubTitleFontDialog->Font()->SetSize(36);
  FSubTitleFontDialog->Font()->SetColor(static_cast<TColor>(0xFFFFFF));
  FSubtitleBusy = false;
  ApplySubtitleIfIdle();
}

// ---- the task -----------------------------------------------------------------------------------

void TVideoEditForm::LoadSubtitleSettings() {
  // The busy flag holds back an apply for each control that is set, and the settings are applied
  // once at the end.
  FSubtitleBusy = true;
  chbSubTitle->SetEnabled(FTask->HasSubtitles);
  chbSubTitle->SetChecked(FTask->SubtitleEnabled);
  chbSubTitleUserStyle->SetChecked(FTask->SubtitleUserStyle);
  if (FTask->SubtitleFont) FSubTitleFontDialog->SetFont(FTask->SubtitleFont.get());
  sedSubTitleTrans->SetText(IntToStr(FTask->SubtitleTransparency));
  tbSubTitleTrans->SetPosition(FTask->SubtitleTransparency);
  sedSubTitleX->SetText(IntToStr(FTask->SubtitleX));
  tbSubTitleX->SetPosition(FTask->SubtitleX);
  sedSubTitleY->SetText(IntToStr(FTask->SubtitleY));
  tbSubTitleY->SetPosition(FTask->SubtitleY);
  cbSubTitle->Items()->Clear();
  if (FTask->SubtitleList)
    for (int i = 0; i < FTask->SubtitleList->Count(); ++i)
      cbSubTitle->Items()->Add(WideToUTF8(FTask->SubtitleList->Strings(i)));
  const int index = FTask->GetSubtitleIndex();
  // A negative task index selects the last item. With an empty list this is -1, so nothing is
  // selected.
  cbSubTitle->SetItemIndex(index < 0 ? cbSubTitle->Items()->Count() - 1 : index);
  FSubtitleBusy = false;
  ApplySubtitle();
  UpdateSubtitleControls();
}

void TVideoEditForm::StoreSubtitleSettings() {
  FTask->SubtitleEnabled = chbSubTitle->Checked();
  FTask->SelectSubtitle(cbSubTitle->ItemIndex());
  FTask->SubtitleUserStyle = chbSubTitleUserStyle->Checked();
  FTask->SetSubtitleFont(FSubTitleFontDialog->Font());
  // Transparency and place are read from the spins, not the bars.
  FTask->SubtitleTransparency = sedSubTitleTrans->Value();
  FTask->SubtitleX = sedSubTitleX->Value();
  FTask->SubtitleY = sedSubTitleY->Value();
}
