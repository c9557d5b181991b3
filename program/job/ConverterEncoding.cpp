// The job window's encoding stage: each title through the converter engine over the track
// decoders of its timeline, one after the other, into the job folder as Slide<i>.mpg.

#include <chrono>

#include "engines/QMPlayer/PlayerApi.h"
#include "engines/QM_Converter/ConverterApi.h"
#include "engines/QM_Timeline/TimelineApi.h"
#include "engines/TracksDecoder/TracksDecoderApi.h"
#include "platform/kernel/TimeApi.h"
#include "program/core/LogFile.h"
#include "program/engine/LanguageEngine.h"
#include "program/engine/MediaEncode.h"
#include "program/job/ConverterForm.h"
#include "rtl/Format.h"
#include "rtl/Strings.h"
#include "vcl/Application.h"
#include "vcl/Screen.h"

namespace {

// The video clips of a title's document (its transitions are no clips of their own).
int ClipCount(uintptr_t doc) {
  int clips = 0;
  const int tracks = TDGetTypeTrackCount(doc, kTimelineVideoTrack);
  for (int t = 0; t < tracks; ++t) {
    const EngineHandle track = TDGetTrack(doc, kTimelineVideoTrack, t);
    for (int i = 0; i < TTGetClipCount(track); ++i)
      if (TCGetType(TTGetClip(track, i)) == kTimelineVideoClip) ++clips;
  }
  return clips;
}

}  // namespace

WideString TConverterForm::EncodingLabel(int index, uintptr_t doc) const {
  const int clips = doc ? ClipCount(doc) : 0;
  const AnsiString count = clips == 1 ? WideToUTF8(Text(u"INF_OneClip"))
                                      : WideToUTF8(LanguageFormat(u"INF_Clips", {clips}));
  const int titles = static_cast<int>(FTitles.size());
  if (titles > 1) return LanguageFormat(u"LBL_EncodeTitleOf_Caption", {index + 1, titles, count});
  return LanguageFormat(u"LBL_EncodeTitle_Caption", {index + 1, count});
}

void TConverterForm::EncodeTitle(int index) {
  SetStage(TJobStage::Encoding);
  btnPause->SetTag(0);
  btnPause->SetEnabled(true);
  btnPause->SetCaption(WideToUTF8(Text(u"BTN_Pause_Caption")));
  EnableCancel(true);
  cbHidePreview->SetEnabled(true);
  if (!cbHidePreview->Checked()) cbHidePreview->SetChecked(true);
  FPhase = 1;
  if (!OpenTitleEncoder(index)) return;
  ShowProgress(0, m_bar->Encoding(static_cast<size_t>(index), 0));
  cbHidePreviewClick(cbHidePreview);
}

bool TConverterForm::OpenTitleEncoder(int index) {
  const DvdEncodeParam block = MakeEncodeParams(FInfo, true);
  CloseEncoder();
  const WideString name = u"Slide" + UTF8ToWide(std::to_string(index)) + u".mpg";
  const uintptr_t doc = index >= 0 && index < static_cast<int>(FTitles.size()) ? GetTimelineDoc(FTitles[index]) : 0;
  // The user's words: the title and what it holds, not the job's file.
  lblCurrFileName->SetCaption(EncodingLabel(index, doc));

  if (doc) {
    FVideoDecoder = MTDVideoCreate(doc, 720, block.height, block.frameRate, kMTDOutputFrame);
    FAudioDecoder = MTDAudioCreate(doc, 48000, 2);
  }
  if (!FVideoDecoder && !FAudioDecoder) {
    FailJob(Text(u"INF_Converterfaild") + u"\r\r" +
            UTF8ToWide("Title " + std::to_string(index + 1) + " has nothing to encode."));
    return false;
  }
  m_encoder = std::make_unique<TMediaEncoder>(FVideoDecoder, FAudioDecoder);
  FStopState = 0;
  m_encoderEnd = -1;
  m_encodePercent = 0;
  m_progressPending = false;
  m_previewOn = cbHidePreview->Checked();
  m_window = Handle();
  const TEncodeStartResult started = m_encoder->Start(m_jobFolder + name, &block, &EncoderCallback, this);
  if (!started.Started()) {
    // Nothing runs: no question, no wait.
    WriteLog("The encoder did not start: " + started.Message);
    WideString reason = m_encoder->LastError();
    if (reason.empty()) reason = UTF8ToWide(started.Message);
    CloseEncoder();
    FailJob(Text(u"INF_Converterfaild") + u"\r\r" + reason);
    return false;
  }
  WriteLog("Encoding " + WideToUTF8(m_jobFolder + name));
  return true;
}

void TConverterForm::CloseEncoder() {
  // The converter goes first: it stops calling back before the sources it reads go.
  m_encoder.reset();
  if (FVideoDecoder) MTDVideoDestroy(FVideoDecoder);
  if (FAudioDecoder) MTDAudioDestroy(FAudioDecoder);
  FVideoDecoder = FAudioDecoder = 0;
}

// On the converter's thread: store, post, touch no control. The progress record is read here
// and nowhere else.
int32_t TConverterForm::EncoderCallback(void* userData, int32_t message, int32_t code, void* progress) {
  if (!userData) return 0;
  auto* form = static_cast<TConverterForm*>(userData);
  if (message == kQEMessageProgress && progress) {
    const auto* record = static_cast<const QEProgress*>(progress);
    form->m_encodePercent = record->percent;
    const QEPreviewBlock* preview = record->preview;
    if (preview && preview->kind == 2 && preview->valid == 1 && form->m_previewOn && form->FPreviewView)
      ::EVShowYUVImage(form->FPreviewView, &preview->frame);
    if (!form->m_progressPending.exchange(true)) PostMessageW(form->m_window, WM_JOB_ENCODE_PROGRESS, 0, 0);
  } else if (message == kQEMessageEnd) {
    if (code >= 1 && code <= 3) form->FStopState = 2;
    form->m_encoderEnd = code;
    PostMessageW(form->m_window, WM_JOB_TITLE_DONE, static_cast<WPARAM>(code), 0);
  }
  return -1;
}

void TConverterForm::WMJobEncodeProgress(TMessage&) {
  m_progressPending = false;
  if (m_stage != TJobStage::Encoding || m_finished) return;
  const int percent = m_encodePercent.load();
  ShowProgress(percent, m_bar->Encoding(static_cast<size_t>(FCurrentTitle), percent));
}

void TConverterForm::WMJobTitleDone(TMessage& m) {
  // Only the end of the title being encoded counts, once; a stop under way waits for it in
  // StopEncoding.
  if (m_finished || m_stage != TJobStage::Encoding || m_cancelRequested || !m_encoder) return;
  const int32_t code = static_cast<int32_t>(m.WParam);
  if (code != 0) {
    EncoderEnded(code);
    return;
  }
  ++FCurrentTitle;
  if (FCurrentTitle < static_cast<int>(FTitles.size())) {
    EncodeTitle(FCurrentTitle);
    return;
  }
  btnPause->SetTag(2);
  btnPause->SetEnabled(false);
  EnableCancel(false);
  cbHidePreview->SetChecked(false);
  cbHidePreviewClick(cbHidePreview);
  cbHidePreview->SetEnabled(false);
  lblCurrFileName->SetCaption(Text(u"LBL_CreateDVDFolder_Caption"));
  StartAuthoring();
}

// An end the user did not ask for: the job fails and says why. The encoder did start and ran:
// what stopped it (a full disk, a clip that cannot be read) is the whole message.
void TConverterForm::EncoderEnded(int32_t code) {
  WideString reason = m_encoder ? m_encoder->LastError() : WideString();
  if (code == kQEEndNoSpace) {
    // One sentence that names the user's folder; the encoder's own words go to the log.
    WriteLog("Encoding ran out of space: " + WideToUTF8(reason));
    reason = FullDiskText(m_jobFolder);
  } else if (reason.empty()) {
    reason = code == kQEEndAborted ? WideString(u"The encoding was stopped.") : WideString(u"The encoding failed.");
  }
  WriteLog("Encoding ended with code " + std::to_string(code) + ": " + WideToUTF8(reason));
  CloseEncoder();
  FailJob(reason);
}

void TConverterForm::StopEncoding() {
  if (!m_encoder) return;
  FStopState = 1;
  m_encoder->Abort();
  const TCursor saved = Screen->Cursor();
  Screen->SetCursor(crHourGlass);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(JobTimings().StopEncodingWaitMs);
  while (m_encoderEnd.load() < 0 && std::chrono::steady_clock::now() < deadline) {
    Application->ProcessMessages();
    if (m_encoderEnd.load() < 0) Sleep(5);
  }
  Screen->SetCursor(saved);
  if (m_encoderEnd.load() < 0) WriteLog("The converter did not report its end after the abort; it is destroyed");
  CloseEncoder();
}

void TConverterForm::cbHidePreviewClick(TObject*) {
  const bool on = cbHidePreview->Checked();
  m_previewOn = on;
  if (m_encoder) m_encoder->EnablePreview(on);
  const HWND view = FPreviewView ? ::EVGetHwnd(FPreviewView) : nullptr;
  if (on) {
    if (view) ShowWindow(view, SW_SHOW);
    PreviewImage->SetVisible(false);
  } else {
    if (FPreviewView) ::EVShowYUVImage(FPreviewView, nullptr);
    if (view) ShowWindow(view, SW_HIDE);
    pnlPreview->SetDoubleBuffered(true);
    ShowPhaseImage(FPhase);
  }
}
