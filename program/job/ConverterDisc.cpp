// The job window's disc steps: waiting for a usable disc (with its retry box and pause),
// erasing it, burning the DVD folder once per copy, and writing the ISO image. The long
// operations run on the disc threads; their reports come back here on the GUI thread.

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "engines/QM_DVDBurner/DVDBurner.h"
#include "platform/kernel/TimeApi.h"
#include "program/core/LogFile.h"
#include "program/engine/LanguageEngine.h"
#include "program/engine/QmBurner.h"
#include "program/job/ConverterForm.h"
#include "program/job/DiscCheck.h"
#include "program/job/JobFolder.h"
#include "rtl/Exceptions.h"
#include "rtl/Format.h"
#include "rtl/Strings.h"
#include "vcl/Application.h"

namespace {

// The burner and the disc threads take narrow strings; this hands them UTF-8.
AnsiString Narrow(const WideString& text) { return WideToUTF8(text); }

}  // namespace

// Handles the posted disc check. It waits for a usable disc and then either asks to erase it,
// starts encoding the first title while no folder is authored yet, or posts the burn. Every way
// that does not go on ends the job as cancelled.
void TConverterForm::WMJobCheckDisc(TMessage&) {
  m_discCheckPending = false;
  if (m_finished) return;
  SetStage(TJobStage::DiscWait);
  // Pause, cancel and the preview box stay locked while the disc box and the retry pause run.
  btnPause->SetEnabled(false);
  EnableCancel(false);
  cbHidePreview->SetChecked(false);
  cbHidePreview->SetEnabled(false);
  bool wentOn = false;
  try {
    if (WaitForDisc(Narrow(FInfo.Drive))) {
      WriteLog("CheckIsNeedEraseDisc");
      if (FEraseNeeded) {
        WriteLog("EraseDisc");
        if (QueryAndEraseDisc()) {
          wentOn = true;
        } else {
          WriteLog("Burner -- User Quit Erase Disc Error!");
        }
      } else if (!FFolderMade) {
        // Before encoding starts, the preview box is enabled again and ticked.
        cbHidePreview->SetEnabled(true);
        if (!cbHidePreview->Checked()) cbHidePreview->SetChecked(true);
        EncodeTitle(0);
        wentOn = true;
      } else {
        PostMessageW(Handle(), WM_JOB_BURN, 0, 0);
        wentOn = true;
      }
    } else {
      WriteLog("Burner -- WaitForInsertDisc Error!");
    }
  } catch (const Exception& e) {
    WriteLog("Burner -- except: " + e.Message());
    FailJob(UTF8ToWide(e.Message()));
    return;
  }
  // Both a failed wait and a refused erase land here. m_finished keeps a job that already ended
  // while a box was open from being ended twice.
  if (!wentOn && !m_finished) {
    // The user cancelled the disc box or refused the erase.
    m_outcome = TJobOutcome::Cancelled;
    m_finished = true;
    SetStage(TJobStage::Finished);
    CloseWhenIdle();
  }
}

// Returns the folder of the file that a pseudo-drive burns into. It returns empty for a real
// drive, for a name without a parenthesised device, or when no drive matches. For example, the
// device "stdio:/tmp/out.iso" gives "/tmp".
WideString TConverterForm::DriveFileFolder() const {
  // The burner names a drive "D: vendor product (device)": a drive that burns into a file
  // (a pseudo-drive) has that file's path as its device.
  const WideString letter = FInfo.Drive.substr(0, 1);
  if (letter.empty()) return {};
  const int count = BNGetBurnDriverCount();
  for (int i = 0; i < count; ++i) {
    const char16_t* name = BNGetBurnDriverName(i);
    if (!name || WideString(name).substr(0, 1) != letter) continue;
    const AnsiString text = WideToUTF8(name);
    // rfind takes the last parentheses, so parentheses inside the vendor or product name are
    // passed over.
    const size_t open = text.rfind('('), close = text.rfind(')');
    if (open == AnsiString::npos || close == AnsiString::npos || close < open) return {};
    AnsiString device = text.substr(open + 1, close - open - 1);
    // A "stdio:" prefix is dropped before the path is judged.
    if (device.rfind("stdio:", 0) == 0) device.erase(0, 6);
    // Only an absolute path outside /dev/ counts as a file; a device node is a real drive.
    if (device.empty() || device[0] != '/' || device.rfind("/dev/", 0) == 0) return {};
    return UTF8ToWide(std::filesystem::path(device).parent_path().string());
  }
  return {};
}

// Loops until the disc in the drive passes CheckDisc, which also records whether it must be
// erased. Otherwise it stops when the user cancels the retry box or the session ends. Each pass
// reads the disc's information and, when that succeeds, its space, and the verdict picks the retry
// box's text.
bool TConverterForm::WaitForDisc(const AnsiString& drive) {
  TQmBurner burner;
  m_waitingForDisc = true;
  // Clears m_waitingForDisc on every return, including one by exception.
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{m_waitingForDisc};
  for (;;) {
    if (m_sessionEnding) return false;
    TQmBurnDiscInfo info{};
    TQmBurnDiscSpace space{};
    WriteLog("GetDiscInformation");
    // Keeps the window answering between probes of the drive.
    Application->ProcessMessages();
    const int32_t infoCode = burner.GetDiscInformation(drive, info);
    if (infoCode != 0) WriteLog(Format("Burn error code : %d", {infoCode}));
    const bool infoOk = infoCode == 0;
    // Space is not asked of a disc that holds data and cannot be erased, so CheckDisc then sees
    // the zeroed space.
    if (infoOk && !(info.Status == kQmBurnDiscHasData && info.Erasable == 0)) {
      WriteLog("GetDiscSpace");
      burner.GetDiscSpace(drive, space);
      WriteLog(Format("Disc size: free %d, used %d, available %d",
                      {space.liDiscFreeSpace, space.liDiscUsedSpace, space.liAvailableSpace}));
      if (space.liAvailableSpace > 1000000000LL) WriteLog("bDiscSizeEnough: " + std::to_string(FBytesNeeded));
    }
    // A failed information read still goes to CheckDisc, with infoOk false.
    const TDiscCheck check = CheckDisc(infoOk, info, space, FBytesNeeded);
    WideString text;
    switch (check.Verdict) {
      case TDiscVerdict::Usable:
        FEraseNeeded = check.EraseNeeded;
        WriteLog("WaitForInsertDisc dispose(pDiscInfo)");
        return true;
      case TDiscVerdict::NoDisc:
        text = Text(u"INF_NoDiscHint");
        break;
      case TDiscVerdict::HasDataNotErasable:
        text = Text(u"INF_DiscHasDataAndCanNotBeErase");
        break;
      case TDiscVerdict::NotDvd:
        text = Text(u"INF_DiscIsNotDVDHint");
        break;
      case TDiscVerdict::TooSmall:
        text = DiscSpaceText(Text(u"INF_DiscSpaceNotEnough"), Text(u"INF_DVDSpaceNeed"), Text(u"INF_DVDFreeSpace"),
                             FBytesNeeded, space.liAvailableSpace);
        break;
    }
    WriteLog("WaitForInsertDisc dispose(pDiscInfo)");
    if (!AskDiscRetry(drive, text)) return false;
  }
}

// Ejects the drive and shows the text with Retry and Cancel. After Retry it pauses for
// DiscRetryPauseMs before the next probe. It returns false on Cancel or once the session is
// ending.
bool TConverterForm::AskDiscRetry(const AnsiString& drive, const WideString& text) {
  {
    TQmBurner ejector;
    ejector.Eject(drive);  // a drive that cannot eject is no reason to stop
  }
  if (Ask(text, MB_RETRYCANCEL | MB_ICONINFORMATION) != IDRETRY || m_sessionEnding) return false;
  // The pause keeps the window answering (the desktop offers to kill one that does not),
  // with its controls disabled; the session's end ends it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(JobTimings().DiscRetryPauseMs);
  // Sleeping 10 ms between message pumps keeps the loop from spinning.
  while (std::chrono::steady_clock::now() < deadline && !m_sessionEnding) {
    Application->ProcessMessages();
    Sleep(10);
  }
  // A session that ended during the pause counts as a cancel.
  return !m_sessionEnding;
}

// Returns true once the erase has started on its thread, whose result arrives in ThreadFinished.
// It returns false only when the user says no or the session is ending.
bool TConverterForm::QueryAndEraseDisc() {
  if (Ask(Text(u"INF_QueryToEraseDisc"), MB_YESNO | MB_ICONQUESTION) != IDYES || m_sessionEnding) return false;
  WriteLog("Erasing the disc");
  SetStage(TJobStage::Erasing);
  ShowPhaseImage(2);
  lblCurrFileName->SetCaption(Text(u"LBL_EraseDisc_Caption"));
  // TEraseProgress drives the bar through this callback from Start until ThreadFinished calls
  // Finish.
  m_eraseProgress =
      std::make_unique<TEraseProgress>(Handle(), [this](int percent) { ShowProgress(percent, m_bar->Erasing(percent)); });
  m_eraseProgress->Start();
  StartThread(new TBurnEraseDisc(Narrow(FInfo.Drive)));
  return true;
}

// Starts one burn of the authored folder; each further copy comes back here through a new disc
// check.
void TConverterForm::WMJobBurn(TMessage&) {
  if (m_finished) return;
  SetStage(TJobStage::Burning);
  EnableCancel(false);
  ShowPhaseImage(3);
  WriteLog("Burning the disc");
  lblCurrFileName->SetCaption(Text(u"LBL_BurnDVD_Caption"));
  ShowProgress(0, m_bar->Burning(BurningCopy(), 0));
  StartThread(new TBurnDirToDisk(Narrow(m_authorFolder), Narrow(FInfo.Drive), Narrow(FInfo.VolumeLabel)));
}

void TConverterForm::StartImage() {
  SetStage(TJobStage::WritingImage);
  EnableCancel(false);
  ShowPhaseImage(3);
  lblCurrFileName->SetCaption(Text(u"LBL_BurnISO_Caption"));
  ShowProgress(0, m_bar->WritingImage(0));
  StartThread(new TBurnDirToImage(Narrow(m_authorFolder), Narrow(FInfo.ISOPath), Narrow(FInfo.VolumeLabel)));
}

// The copy under way, counted from zero: with 3 copies and 3 left it is 0, and with 1 left it is
// 2. It is never negative.
size_t TConverterForm::BurningCopy() const { return static_cast<size_t>(std::max(0, m_copies - FCopiesLeft)); }

// The events, m_thread and m_threadObject are all set before Start, so they are in place before
// the thread can report.
void TConverterForm::StartThread(TDiscThread* thread) {
  thread->OnFinish = TDiscThreadFinishEvent(this, &TConverterForm::ThreadFinished);
  thread->OnProgress = TDiscThreadProgressEvent(this, &TConverterForm::BurnProgress);
  m_thread = thread->Control();
  m_threadObject = thread;
  thread->Start();
}

// Serves both burning and image writing; the stage picks the bar's text.
void TConverterForm::BurnProgress(TDiscThread*, int32_t Pos, int32_t Max) {
  if (m_finished) return;
  const int percent = WritingPercent(Pos, Max);
  ShowProgress(percent,
               m_stage == TJobStage::Burning ? m_bar->Burning(BurningCopy(), percent) : m_bar->WritingImage(percent));
  WriteLog(Format("Burn progress: %d of %d", {Pos, Max}));
}

void TConverterForm::ThreadFinished(TDiscThread* Sender, int32_t Result) {
  // The kind of thread is told apart by its dynamic type: an erase, an image, or else a burn.
  const bool erase = dynamic_cast<TBurnEraseDisc*>(Sender) != nullptr;
  const bool image = dynamic_cast<TBurnDirToImage*>(Sender) != nullptr;
  const WideString reason = UTF8ToWide(Sender->ErrorText());
  // The thread object is dropped first, even when the job has already finished.
  m_threadObject = nullptr;
  // The erase bar is stopped even for a cancelled job.
  if (erase && m_eraseProgress) m_eraseProgress->Finish();
  // A cancel under way waits for this report in the close; nothing more happens.
  if (m_finished) return;

  if (erase) {
    if (Result != 0) {
      FailJob(Text(u"INF_DVDEraseFailed") + u"\r\r" + reason);
      return;
    }
    lblCurrFileName->SetCaption(Text(u"INF_DVDEraseSuccess"));
    // After an erase, a folder already authored goes to burning; otherwise the first title is
    // encoded.
    if (FFolderMade) PostMessageW(Handle(), WM_JOB_BURN, 0, 0);
    else EncodeTitle(0);
    return;
  }
  if (image) {
    if (Result != 0) {
      WriteLog("The ISO image could not be written: " + WideToUTF8(reason));
      FailJob(Text(u"INF_BurnISOfaild") + u"\r\r" + reason);
    } else {
      FinishJob(TJobOutcome::Succeeded, Text(u"INF_BurnISOSuccess"));
    }
    return;
  }
  // The burn.
  if (Result != 0) {
    WriteLog("The disc could not be burnt: " + WideToUTF8(reason));
    // The authored folder stays for the user, who gets it opened.
    SetTag(1);
    FailJob(LanguageFormat(u"INF_BurnDVDfaild", {m_jobFolder}) + u"\r\r" + reason, m_jobFolder);
    return;
  }
  // A copy counts only when its burn succeeded, and the disc is then ejected.
  --FCopiesLeft;
  {
    TQmBurner ejector;
    ejector.Eject(Narrow(FInfo.Drive));
  }
  // Using <= 0 means a count already at zero or below also ends the job.
  if (FCopiesLeft <= 0) {
    FinishJob(TJobOutcome::Succeeded, Text(u"INF_BurnDVDSuccess"));
    return;
  }
  lblCurrFileName->SetCaption(Text(u"INF_BurnDVDSuccess"));
  NextCopy();
}

// Asks whether to burn another copy. OK posts a fresh disc check, and Cancel ends the job as
// cancelled with no copies left.
void TConverterForm::NextCopy() {
  if (Ask(LanguageFormat(u"INF_Restart_Burn_DVD", {FCopiesLeft}), MB_OKCANCEL | MB_ICONINFORMATION) == IDOK) {
    Application->ProcessMessages();
    SetStage(TJobStage::DiscWait);
    m_discCheckPending = true;
    PostMessageW(Handle(), WM_JOB_CHECK_DISC, 0, 0);
    return;
  }
  FCopiesLeft = 0;
  m_outcome = TJobOutcome::Cancelled;
  m_finished = true;
  SetStage(TJobStage::Finished);
  CloseWhenIdle();
}

void TConverterForm::WMDvdBurnerEvent(TMessage& m) {
  // The disc threads report through their own calls; the engine's messages about an ISO or a
  // burn count only when no thread of this job is running and the job has not ended.
  const unsigned event = static_cast<unsigned>(m.WParam & 0xFF);
  // A thread that has not yet reported will decide the outcome through its own call.
  if (m_finished || (m_thread && !m_thread->Reported())) return;
  if (event == BN_EVENT_ISO_WRITTEN && m_stage == TJobStage::WritingImage) {
    // A nonzero LParam means success.
    if (m.LParam) FinishJob(TJobOutcome::Succeeded, Text(u"INF_BurnISOSuccess"));
    else FailJob(Text(u"INF_BurnISOfaild"));
  } else if (event == BN_EVENT_DISC_BURNT && m_stage == TJobStage::Burning) {
    if (m.LParam) {
      FinishJob(TJobOutcome::Succeeded, Text(u"INF_BurnDVDSuccess"));
    } else {
      SetTag(1);
      FailJob(LanguageFormat(u"INF_BurnDVDfaild", {m_jobFolder}), m_jobFolder);
    }
  }
}
