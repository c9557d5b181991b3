#pragma once

// TConverterForm: the modal job window that carries one output job from the storyboard's
// titles to its end: it encodes each title into the job's own folder (ConverterEncoding.cpp),
// authors the DVD structure through the output control engine (ConverterAuthoring.cpp), and
// for an ISO or disc target writes the image, or waits for a usable disc, erases it when
// needed and burns it once per copy (ConverterDisc.cpp). ConverterForm.cpp holds the window,
// its stage machine, the close and cancel question and the end of the job.
//
// The job works in a folder of its own, made below the record's TempPath ("job-XXXXXX/"); the
// encoded titles go there, and disc and ISO targets are authored into its "dvd/". A DVD folder
// target is authored into a staging folder inside the chosen folder and moved in only once
// the engine has verified it, so an earlier VIDEO_TS there survives a failed or cancelled job.
// The job folder goes when the window closes (it stays after a failed burn, for the user).
//
// Life: the window neither closes nor is freed while an engine or a disc thread can still
// report to it; a job finishes once (a later end report is ignored).
//
// GUI thread only. The form owns its engines (converter, track decoders, preview view,
// output control) and frees them on close; disc threads free themselves and are detached or
// waited for before the window goes.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "program/controls/FSButton.h"
#include "program/controls/FSCheckBox.h"
#include "vcl/Image.h"
#include "program/controls/FSLabel.h"
#include "program/controls/FSPanel.h"
#include "program/controls/FSProgressBar.h"
#include "program/job/BurnInfo.h"
#include "program/job/DiscThreads.h"
#include "program/job/EncodeParams.h"
#include "program/job/JobProgress.h"
#include "program/skin/SkinForm.h"

class TMediaEncoder;

// Messages the job window posts itself to step through its stages.
constexpr UINT WM_JOB_TITLE_DONE = WM_USER + 3001;
constexpr UINT WM_JOB_BURN = WM_USER + 3002;
constexpr UINT WM_JOB_CHECK_DISC = WM_USER + 3003;
// Posted by the encoder callback while no progress message is pending.
constexpr UINT WM_JOB_ENCODE_PROGRESS = WM_USER + 3004;

// How a job ended, as the caller of the window learns it.
enum class TJobOutcome {
  Succeeded,  // the target was written (every copy burnt)
  Failed,     // an engine, a thread or the disc failed; the end text says why
  Cancelled,  // the user stopped it (cancel, the disc box, a refused erase or copy)
};

// The job's stages, as the window shows them.
enum class TJobStage { Starting, DiscWait, Erasing, Encoding, Authoring, WritingImage, Burning, Finished };

// Delays of the job, lowered by tests: the pause after Retry in the disc box, the longest
// wait for the converter's end after an abort, and for any other engine's end on close.
struct TJobTimings {
  unsigned DiscRetryPauseMs = 30000;
  unsigned StopEncodingWaitMs = 30000;
  unsigned EngineEndWaitMs = 60000;
};
TJobTimings& JobTimings();

class TConverterForm : public TSkinForm {
  BRANTWELL_CLASS(TConverterForm, TSkinForm)

 public:
  TConverterForm(TComponent* owner, HWND notifyWnd, const TBurnInfo& info, int copies, int64_t bytesNeeded,
                 const std::vector<uintptr_t>& titles);
  ~TConverterForm() override;
  static void DescribeClass(TClassBuilder<TConverterForm>& c);

  // The job window without owner, for `copies` discs of `bytesNeeded` bytes from the
  // titles' timeline handles (in disc order). notifyWnd gets the burner engine's messages
  // back when the window closes. The caller shows it modally, reads Outcome and frees it.
  static TConverterForm* CreateJob(HWND NotifyWnd, const TBurnInfo& Info, int Copies, int64_t BytesNeeded,
                                   const std::vector<uintptr_t>& Titles);

  // Designed handlers.
  void FormCreate(TObject* Sender);
  void FormShow(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void SkinFormCloseQuery(TObject* Sender, bool& CanClose);
  void btnPauseClick(TObject* Sender);
  void btnCancelClick(TObject* Sender);
  void cbHidePreviewClick(TObject* Sender);
  void cbShutClick(TObject* Sender);
  void cbViewClick(TObject* Sender);

  // True once the close handler has run.
  bool Closed = false;
  TJobOutcome Outcome() const { return m_outcome; }
  // The text the job ended with (success, or what failed and why).
  const WideString& EndText() const { return m_endText; }
  TJobStage Stage() const { return m_stage; }
  // The job's own folder ("…/job-XXXXXX/"); empty before the window is shown.
  const WideString& JobFolder() const { return m_jobFolder; }
  // The block handed to the engines for a title (audio fields set) or the authoring.
  DvdEncodeParam EncodeParamsFor(bool perTitle) const { return MakeEncodeParams(FInfo, perTitle); }

  // Called on the GUI thread with every progress report of a stage: the stage and how far it
  // is (0..100 of that stage; pbTotal shows the whole job's). For tools and tests that follow
  // the job (screenshots, cancel at a stage).
  std::function<void(TJobStage stage, int percent)> OnStageProgress;

  TFSPanel* pnlPreview = nullptr;
  TImage* PreviewImage = nullptr;
  TFSLabel* lblCurrFileName = nullptr;
  TFSProgressBar* pbTotal = nullptr;
  TFSCheckBox* cbHidePreview = nullptr;
  TFSCheckBox* cbShut = nullptr;
  TFSCheckBox* cbView = nullptr;
  TFSButton* btnPause = nullptr;
  TFSButton* btnCancel = nullptr;

 protected:
  void Dispatch(TMessage& message) override;

 private:
  // ---- window and stage machine (ConverterForm.cpp)
  void SetStage(TJobStage stage);
  // Shows the whole job's position (from m_bar) on the bar and tells OnStageProgress the
  // stage's own percentage.
  void ShowProgress(int stagePercent, int position);
  void ShowPhaseImage(int phase);
  void EnableCancel(bool enabled);
  // Ends the job once: the outcome, the end text (shown, or the shut-down countdown), and
  // the folder to open. Later calls are ignored.
  void FinishJob(TJobOutcome outcome, const WideString& text);
  // A failure: the text, then (when given) the folder that keeps what the job made, shown on
  // the desktop.
  void FailJob(const WideString& text, const WideString& keptFolder = {});
  // The folder the user chose that holds one of the job's working folders (the job folder
  // and what it holds: the temporary folder; a staging folder: the DVD folder); any other
  // folder as it is.
  WideString UserFolder(const WideString& folder) const;
  // "The disk holding <the user's folder> is full[: figures]."
  WideString FullDiskText(const WideString& folder, const WideString& figures = {}) const;
  // That sentence, in place of a failure's text, when the failure is a full disk; else empty.
  WideString FullDiskFailure(const WideString& text) const;
  void CancelJob();
  // WM_ENDSESSION: the program is told to end (a termination signal, the desktop's session
  // ending). The job is stopped without a question at whatever stage, as a cancel stops it,
  // and the window closes; a question of the job open now is taken as Yes.
  void EndSession();
  void CloseFinishedJob(bool& CanClose);
  void CloseWhenIdle();
  bool EngineRunning() const;
  void WMSysCommand(TMessage& m);
  void WMActivateApp(TMessage& m);
  // The wait cursor over the preview while the encoding stops; else the form's own.
  void WMSetCursor(TMessage& m) override;
  void WMShowWindowMessage(TMessage& m);
  void WMTimerMessage(TMessage& m);
  void DeleteJobFolder();
  WideString Text(const char16_t* key) const;
  // What the label says while title `index` (of document `doc`) is encoded: its number among
  // the titles and how many clips it holds.
  WideString EncodingLabel(int index, uintptr_t doc) const;
  int Ask(const WideString& text, UINT flags);

  // ---- encoding (ConverterEncoding.cpp)
  void EncodeTitle(int index);
  bool OpenTitleEncoder(int index);
  void CloseEncoder();
  void WMJobEncodeProgress(TMessage& m);
  void WMJobTitleDone(TMessage& m);
  void EncoderEnded(int32_t code);
  // Aborts the running encoding and waits (pumping, bounded) for the converter's end.
  void StopEncoding();
  static int32_t EncoderCallback(void* userData, int32_t message, int32_t code, void* progress);

  // ---- authoring (ConverterAuthoring.cpp)
  void StartAuthoring();
  void WMOutputCtrlProgress(TMessage& m);
  void WMOutputCtrlState(TMessage& m);
  bool InstallDvdFolder(WideString& error);
  void FreeOutputCtrl();

  // ---- disc steps (ConverterDisc.cpp)
  void WMJobCheckDisc(TMessage& m);
  bool WaitForDisc(const AnsiString& drive);
  bool AskDiscRetry(const AnsiString& drive, const WideString& text);
  bool QueryAndEraseDisc();
  void WMJobBurn(TMessage& m);
  void StartImage();
  void StartThread(TDiscThread* thread);
  void BurnProgress(TDiscThread* Sender, int32_t Pos, int32_t Max);
  void ThreadFinished(TDiscThread* Sender, int32_t Result);
  void WMDvdBurnerEvent(TMessage& m);
  void NextCopy();
  // The copy being burnt, from 0.
  size_t BurningCopy() const;
  // The folder of the file a pseudo-drive burns into; empty for a real drive.
  WideString DriveFileFolder() const;

  TBurnInfo FInfo;
  std::vector<uintptr_t> FTitles;
  int FCurrentTitle = 0;
  int FCopiesLeft = 0;
  int m_copies = 0;  // the discs asked for
  int64_t FBytesNeeded = 0;
  HWND FNotifyWnd = nullptr;
  uintptr_t FOutputCtrl = 0;
  std::unique_ptr<TMediaEncoder> m_encoder;
  uintptr_t FVideoDecoder = 0, FAudioDecoder = 0;
  uintptr_t FPreviewView = 0;
  // 0 running, 1 stopping (abort requested), 2 stopped (the converter reported its end).
  std::atomic<int> FStopState{0};
  // The encoder callback's last percentage and whether a progress message is on its way.
  std::atomic<int> m_encodePercent{0};
  std::atomic<bool> m_progressPending{false};
  std::atomic<int32_t> m_encoderEnd{-1};
  std::atomic<bool> m_previewOn{true};
  HWND m_window = nullptr;  // the form's window, for the encoder callback's posts
  bool FEraseNeeded = false;
  int FPhase = 0;
  bool FFolderMade = false;
  bool m_discCheckPending = false;  // a WM_JOB_CHECK_DISC is posted and not handled yet
  bool m_waitingForDisc = false;    // the disc wait (with its boxes and pauses) runs
  bool m_closeAfterDiscWait = false;
  TJobStage m_stage = TJobStage::Starting;
  TJobOutcome m_outcome = TJobOutcome::Cancelled;
  bool m_finished = false;
  bool m_closing = false;
  bool m_cancelRequested = false;
  bool m_inCloseQuery = false;
  bool m_sessionEnding = false;  // WM_ENDSESSION came: stop without asking
  WideString m_endText;
  WideString m_keptFolder;     // shown after a failure's text (a failed burn's DVD folder)
  WideString m_jobFolder;      // the job's own folder, ending with "/"
  WideString m_authorFolder;   // where the engine authors (the job's "dvd/", or a staging folder)
  bool m_madeDvdFolder = false;  // the DVD folder target did not exist: the job made it
  std::unique_ptr<TEraseProgress> m_eraseProgress;
  std::unique_ptr<TJobProgress> m_bar;  // the whole job on pbTotal
  std::shared_ptr<TDiscThreadControl> m_thread;  // the running disc thread's control
  TDiscThread* m_threadObject = nullptr;         // valid while m_thread has not reported
};

// Shows the job window modally for one job and frees it: the burn page's one call. notifyWnd
// gets the burner engine's messages back afterwards. GUI thread.
TJobOutcome RunOutputJob(HWND notifyWnd, const TBurnInfo& info, int copies, int64_t bytesNeeded,
                         const std::vector<uintptr_t>& titles);
