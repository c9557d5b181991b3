// The job window itself: creation, start, the stage machine's shared steps, the close and
// cancel question, minimising and re-activation, and the one end of the job.

#include "program/job/ConverterForm.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <chrono>
#include <cwctype>
#include <filesystem>

#include "engines/QMPlayer/PlayerApi.h"
#include "engines/QM_DVDBurner/DVDBurner.h"
#include "engines/QM_OutputCtrl/OutputCtrl.h"
#include "engines/QM_Timeline/TimelineApi.h"
#include "platform/kernel/ProgramFolder.h"
#include "platform/shell/ShellApi.h"
#include "program/controls/ControlsModule.h"
#include "platform/kernel/TimeApi.h"
#include "program/core/LogFile.h"
#include "program/engine/DesktopOpen.h"
#include "program/engine/LanguageEngine.h"
#include "program/engine/MediaEncode.h"
#include "program/engine/OutputControl.h"
#include "program/imaging/GPPictures.h"
#include "program/job/JobFolder.h"
#include "program/job/ShutdownForm.h"
#include "rtl/Exceptions.h"
#include "rtl/Format.h"
#include "rtl/Strings.h"
#include "vcl/Application.h"
#include "vcl/Image.h"
#include "vcl/Label.h"

namespace fs = std::filesystem;

namespace {

constexpr UINT WM_JOB_CLOSE = WM_USER + 3005;

void RegisterJobWindowClasses() {
  static const bool registered = [] {
    StartControlsModule();
    RegisterClasses({TLabel::StaticClass(), TImage::StaticClass(), TPNGImage::StaticClass()});
    return true;
  }();
  (void)registered;
}

}  // namespace

TJobTimings& JobTimings() {
  static TJobTimings timings;
  return timings;
}

void TConverterForm::DescribeClass(TClassBuilder<TConverterForm>& c) {
  c.Field("pnlPreview", &TConverterForm::pnlPreview);
  c.Field("PreviewImage", &TConverterForm::PreviewImage);
  c.Field("lblCurrFileName", &TConverterForm::lblCurrFileName);
  c.Field("pbTotal", &TConverterForm::pbTotal);
  c.Field("cbHidePreview", &TConverterForm::cbHidePreview);
  c.Field("cbShut", &TConverterForm::cbShut);
  c.Field("cbView", &TConverterForm::cbView);
  c.Field("btnPause", &TConverterForm::btnPause);
  c.Field("btnCancel", &TConverterForm::btnCancel);
  c.Method("FormCreate", &TConverterForm::FormCreate);
  c.Method("FormShow", &TConverterForm::FormShow);
  c.Method("FormClose", &TConverterForm::FormClose);
  c.Method("SkinFormCloseQuery", &TConverterForm::SkinFormCloseQuery);
  c.Method("btnPauseClick", &TConverterForm::btnPauseClick);
  c.Method("btnCancelClick", &TConverterForm::btnCancelClick);
  c.Method("cbHidePreviewClick", &TConverterForm::cbHidePreviewClick);
  c.Method("cbShutClick", &TConverterForm::cbShutClick);
  c.Method("cbViewClick", &TConverterForm::cbViewClick);
}

TConverterForm::TConverterForm(TComponent* owner, HWND notifyWnd, const TBurnInfo& info, int copies,
                               int64_t bytesNeeded, const std::vector<uintptr_t>& titles)
    : TSkinForm(owner),
      FInfo(info),
      FTitles(titles),
      FCopiesLeft(copies < 1 ? 1 : copies),
      m_copies(FCopiesLeft),
      FBytesNeeded(bytesNeeded),
      FNotifyWnd(notifyWnd) {
  std::vector<double> seconds;
  for (uintptr_t title : FTitles) seconds.push_back(TDGetLength(GetTimelineDoc(title)));
  m_bar = std::make_unique<TJobProgress>(FInfo.OutputType, seconds, m_copies);
}

TConverterForm::~TConverterForm() {
  // A window freed without its close handler (never shown) still lets go of its engines.
  CloseEncoder();
  FreeOutputCtrl();
  if (m_thread) m_thread->Detach();
}

TConverterForm* TConverterForm::CreateJob(HWND NotifyWnd, const TBurnInfo& Info, int Copies, int64_t BytesNeeded,
                                          const std::vector<uintptr_t>& Titles) {
  RegisterJobWindowClasses();
  return TCustomForm::Create<TConverterForm>(nullptr, NotifyWnd, Info, Copies, BytesNeeded, Titles);
}

TJobOutcome RunOutputJob(HWND notifyWnd, const TBurnInfo& info, int copies, int64_t bytesNeeded,
                         const std::vector<uintptr_t>& titles) {
  std::unique_ptr<TConverterForm> form(TConverterForm::CreateJob(notifyWnd, info, copies, bytesNeeded, titles));
  form->ShowModal();
  return form->Outcome();
}

WideString TConverterForm::Text(const char16_t* key) const { return LanguageText(key); }

int TConverterForm::Ask(const WideString& text, UINT flags) {
  return MessageBoxW(HandleAllocated() ? Handle() : nullptr, text.c_str(), Text(u"Info_Title").c_str(), flags);
}

// ---- creation and start ---------------------------------------------------------------------

void TConverterForm::FormCreate(TObject*) {
  SetCaption(WideToUTF8(Text(u"FRM_Converter_Caption")));
  btnCancel->SetCaption(WideToUTF8(Text(u"BTN_Cancel_Caption")));
  btnPause->SetCaption(WideToUTF8(Text(u"BTN_Pause_Caption")));
  cbHidePreview->SetCaption(WideToUTF8(Text(u"CB_Preview_Caption")));
  cbView->SetCaption(WideToUTF8(Text(u"CB_View_Caption")));
  cbShut->SetCaption(WideToUTF8(Text(u"CB_Shut_Caption")));
  pbTotal->SetShowPercent(true);
  btnPause->SetTag(-1);
  FFolderMade = false;
  FPhase = 0;
  cbHidePreview->SetEnabled(true);
  cbHidePreview->SetChecked(true);
  cbHidePreviewClick(cbHidePreview);
  if (FInfo.OutputType == TOutputType::Disc) cbView->SetEnabled(false);
}

void TConverterForm::FormShow(TObject*) {
  FCurrentTitle = 0;
  Closed = false;
  BNRegisterMsgHwnd(reinterpret_cast<uintptr_t>(Handle()));
  const RECT client{0, 0, pnlPreview->ClientWidth(), pnlPreview->ClientHeight()};
  FPreviewView = ::EVCreate(pnlPreview->Handle(), &client);
  if (FPreviewView) ::EVShowYUVImage(FPreviewView, nullptr);
  cbHidePreviewClick(cbHidePreview);

  // The job's own folder: everything the job writes on the way lives there.
  WideString error;
  if (!MakeJobFolder(FInfo.TempPath, m_jobFolder, error)) {
    FailJob(error);
    return;
  }
  if (FInfo.OutputType == TOutputType::DvdFolder) {
    std::error_code missing;
    m_madeDvdFolder = !FInfo.DVDFolder.empty() && !fs::is_directory(fs::path(WideToUTF8(FInfo.DVDFolder)), missing);
    if (!MakeStagingFolder(FInfo.DVDFolder, m_authorFolder, error)) {
      FailJob(error);
      return;
    }
  } else {
    m_authorFolder = m_jobFolder + u"dvd/";
  }
  WriteLog("Job folder: " + WideToUTF8(m_jobFolder));

  if (FInfo.OutputType == TOutputType::Disc) {
    SetStage(TJobStage::DiscWait);
    m_discCheckPending = true;
    PostMessageW(Handle(), WM_JOB_CHECK_DISC, 0, 0);
  } else {
    EncodeTitle(0);
  }
}

// ---- the stage machine's shared steps -------------------------------------------------------

void TConverterForm::SetStage(TJobStage stage) { m_stage = stage; }

void TConverterForm::ShowProgress(int stagePercent, int position) {
  pbTotal->SetPosition(position);
  if (OnStageProgress) OnStageProgress(m_stage, stagePercent);
}

void TConverterForm::ShowPhaseImage(int phase) {
  FPhase = phase;
  if (phase == 0) {
    PreviewImage->SetVisible(false);
    return;
  }
  static const char* const names[] = {"converting.png", "erasing.png", "burning.png"};
  if (phase < 1 || phase > 3) return;
  const fs::path file = fs::path(platform::ProgramFolder()) / "Skin" / names[phase - 1];
  if (!fs::exists(file)) return;
  try {
    PreviewImage->Picture()->LoadFromFile(file.string());
  } catch (const Exception& e) {
    WriteLog("The phase picture " + file.string() + " could not be read: " + e.Message());
    return;
  }
  PreviewImage->SetVisible(true);
  PreviewImage->BringToFront();
}

void TConverterForm::EnableCancel(bool enabled) {
  // The close command (Alt+F4, the desktop's close) stays: the close query answers it.
  btnCancel->SetEnabled(enabled);
  CloseButton()->SetEnabled(enabled);
}

bool TConverterForm::EngineRunning() const {
  return (m_encoder && m_encoderEnd.load() < 0) || FOutputCtrl != 0 || (m_thread && !m_thread->Reported());
}

void TConverterForm::FinishJob(TJobOutcome outcome, const WideString& text) {
  if (m_finished) return;
  m_finished = true;
  m_outcome = outcome;
  m_endText = text;
  if (outcome == TJobOutcome::Succeeded) pbTotal->SetPosition(m_bar->Finished());
  SetStage(TJobStage::Finished);
  btnPause->SetEnabled(false);
  btnPause->SetTag(2);
  btnCancel->SetCaption(WideToUTF8(Text(u"BTN_Close_Caption")));
  EnableCancel(true);
  cbHidePreview->SetEnabled(false);
  lblCurrFileName->SetCaption(text);
  WriteLog("Job ended: " + WideToUTF8(text));

  if (outcome == TJobOutcome::Succeeded && cbShut->Checked()) {
    // A user at the machine may still stop the power-off; an unattended job powers off.
    if (ShowShutdownCountdown(this)) {
      if (!JobShutdown()) {
        const WideString reason = UTF8ToWide(LastShutdownError());
        WriteLog("The computer could not be shut down: " + WideToUTF8(reason));
        Ask(text + u"\r\r" + reason, MB_OK | MB_ICONINFORMATION);
      }
    } else {
      // The user stopped the power-off and is here to read how the job ended.
      Ask(text, MB_OK | MB_ICONINFORMATION);
    }
  } else if (outcome == TJobOutcome::Succeeded) {
    Ask(text, MB_OK | MB_ICONINFORMATION);
    if (cbView->Checked() && cbView->Enabled()) {
      WideString folder;
      if (FInfo.OutputType == TOutputType::Iso) folder = UTF8ToWide(fs::path(WideToUTF8(FInfo.ISOPath)).parent_path().string() + "/");
      else if (FInfo.OutputType == TOutputType::DvdFolder) folder = FInfo.DVDFolder;
      if (!folder.empty()) ShowFolderOnDesktop(Handle(), folder);
    }
  } else if (outcome == TJobOutcome::Failed) {
    Ask(text, MB_OK | MB_ICONERROR);
    // After the text that says why it is kept; where no file manager shows it, a box says so.
    if (!m_keptFolder.empty()) ShowFolderOnDesktop(Handle(), m_keptFolder);
  }
  CloseWhenIdle();
}

namespace {

// A folder's path without its trailing separators ("/a/b/" is "/a/b").
WideString WithoutTrailingSlash(WideString folder) {
  while (folder.size() > 1 && folder.back() == u'/') folder.pop_back();
  return folder;
}

// The figures an engine gives with a full disk ("12.5 MB are needed and 0.0 MB are free"),
// or empty.
WideString FullDiskFigures(const WideString& text) {
  const WideString needed = u" MB are needed and ", free = u" MB are free";
  const size_t middle = text.find(needed);
  if (middle == WideString::npos) return {};
  const size_t end = text.find(free, middle + needed.size());
  if (end == WideString::npos) return {};
  size_t start = middle;
  while (start > 0 && (std::iswdigit(text[start - 1]) || text[start - 1] == u'.')) --start;
  if (start == middle) return {};
  return text.substr(start, end + free.size() - start);
}

}  // namespace

WideString TConverterForm::UserFolder(const WideString& folder) const {
  const WideString plain = WithoutTrailingSlash(folder);
  // A DVD folder target is authored into a staging folder inside the chosen folder.
  if (FInfo.OutputType == TOutputType::DvdFolder && !m_authorFolder.empty() &&
      plain == WithoutTrailingSlash(m_authorFolder))
    return FInfo.DVDFolder;
  // The job folder, and the DVD authored inside it, lie in the temporary folder.
  if (!m_jobFolder.empty() && plain.compare(0, m_jobFolder.size(), m_jobFolder) == 0) return FInfo.TempPath;
  if (!m_jobFolder.empty() && plain == WithoutTrailingSlash(m_jobFolder)) return FInfo.TempPath;
  return folder;
}

WideString TConverterForm::FullDiskText(const WideString& folder, const WideString& figures) const {
  WideString text = u"The disk holding " + UserFolder(folder) + u" is full";
  if (!figures.empty()) text += u": " + figures;
  return text + u".";
}

// A failure on a full disk says, in one sentence, which of the user's folders is on the full
// disk: the engines' own reasons do not always say so (a tool may report only that a write
// failed), and those that do name the job's working folders. Empty for any other failure.
WideString TConverterForm::FullDiskFailure(const WideString& text) const {
  std::vector<WideString> folders;
  switch (m_stage) {
    case TJobStage::Encoding:
      folders = {m_jobFolder};
      break;
    case TJobStage::Authoring:
      folders = {m_jobFolder, m_authorFolder};
      break;
    case TJobStage::WritingImage:
      folders = {UTF8ToWide(fs::path(WideToUTF8(FInfo.ISOPath)).parent_path().string())};
      break;
    case TJobStage::Erasing:
    case TJobStage::Burning:
      // A drive that burns into a file writes onto a disk of this computer.
      folders = {DriveFileFolder()};
      break;
    default:
      return {};
  }
  const AnsiString said = WideToUTF8(text);
  const bool saysFull = said.find("No space left") != std::string::npos || said.find("is full") != std::string::npos;
  auto names = [&text](const WideString& folder) {
    return !folder.empty() && text.find(WithoutTrailingSlash(folder)) != WideString::npos;
  };
  WideString full;
  for (const WideString& folder : folders) {
    if (folder.empty()) continue;
    struct statvfs info {};
    const bool nearlyFull = statvfs(WideToUTF8(folder).c_str(), &info) == 0 &&
                            static_cast<uint64_t>(info.f_bavail) * info.f_frsize < 1024 * 1024;
    if (saysFull && (names(folder) || names(UserFolder(folder)))) {
      full = folder;
      break;
    }
    if (full.empty() && (nearlyFull || (saysFull && folders.size() == 1))) full = folder;
  }
  if (full.empty()) return {};
  return FullDiskText(full, FullDiskFigures(text));
}

void TConverterForm::FailJob(const WideString& text, const WideString& keptFolder) {
  m_keptFolder = keptFolder;
  const WideString full = FullDiskFailure(text);
  if (!full.empty()) WriteLog("The job failed on a full disk: " + WideToUTF8(text));
  FinishJob(TJobOutcome::Failed, full.empty() ? text : full);
}

void TConverterForm::CloseWhenIdle() {
  if (HandleAllocated()) PostMessageW(Handle(), WM_JOB_CLOSE, 0, 0);
}

// ---- pause, cancel and close ----------------------------------------------------------------

void TConverterForm::btnPauseClick(TObject*) {
  if (m_stage != TJobStage::Encoding) return;
  if (btnPause->Tag() == 0) {
    cbHidePreview->SetEnabled(false);
    if (m_encoder) m_encoder->Pause();
    btnPause->SetTag(1);
    btnPause->SetCaption(WideToUTF8(Text(u"BTN_Resume_Caption")));
  } else {
    cbHidePreview->SetEnabled(true);
    if (m_encoder) m_encoder->Resume();
    btnPause->SetTag(0);
    btnPause->SetCaption(WideToUTF8(Text(u"BTN_Pause_Caption")));
  }
}

void TConverterForm::btnCancelClick(TObject*) { Close(); }

void TConverterForm::cbShutClick(TObject*) {
  if (cbShut->Checked()) cbView->SetChecked(false);
}

void TConverterForm::cbViewClick(TObject*) {
  if (cbView->Checked()) cbShut->SetChecked(false);
}

void TConverterForm::SkinFormCloseQuery(TObject*, bool& CanClose) {
  CanClose = false;
  if (m_closing) {
    CanClose = true;
    return;
  }
  if (m_inCloseQuery) return;
  struct Guard {
    bool& flag;
    explicit Guard(bool& f) : flag(f) { flag = true; }
    ~Guard() { flag = false; }
  } guard(m_inCloseQuery);

  if (m_sessionEnding) {
    // Nothing is asked: whatever runs is stopped and the window goes.
    if (m_finished || m_stage == TJobStage::Starting || m_stage == TJobStage::Finished) {
      CloseFinishedJob(CanClose);
      return;
    }
    CancelJob();
    CanClose = true;
    return;
  }
  switch (m_stage) {
    case TJobStage::Starting:
    case TJobStage::Finished:
      CanClose = !EngineRunning();
      if (CanClose) m_closing = true;
      return;
    case TJobStage::DiscWait:
    case TJobStage::Erasing:
      // An erase cannot be stopped half way; the disc wait has its own Cancel in its box.
      return;
    case TJobStage::Encoding: {
      WriteLog("btnPause.tag in [0, 1]");
      const bool wasPaused = btnPause->Tag() == 1;
      cbHidePreview->SetEnabled(false);
      if (m_encoder && !wasPaused) m_encoder->Pause();
      if (FStopState == 1) {
        m_closing = true;
        CanClose = true;
        return;
      }
      // The session's end answers the question as Yes, whatever the box gave.
      const bool cancel = Ask(Text(u"INF_Cancel_Convert"), MB_YESNO | MB_ICONQUESTION) == IDYES || m_sessionEnding;
      if (m_finished) {
        CloseFinishedJob(CanClose);
        return;
      }
      if (!cancel) {
        if (!wasPaused) {
          cbHidePreview->SetEnabled(true);
          if (m_encoder) m_encoder->Resume();
        }
        return;
      }
      btnPause->SetTag(0);
      btnPause->SetCaption(WideToUTF8(Text(u"BTN_Pause_Caption")));
      Repaint();
      CancelJob();
      CanClose = true;
      return;
    }
    case TJobStage::Authoring:
    case TJobStage::WritingImage:
    case TJobStage::Burning:
      // A write-once disc is lost when a burn stops half way: ask first.
      if (Ask(Text(u"INF_Cancel_Convert"), MB_YESNO | MB_ICONQUESTION) != IDYES && !m_sessionEnding) {
        if (m_finished) CloseFinishedJob(CanClose);
        return;
      }
      if (m_finished) {
        CloseFinishedJob(CanClose);
        return;
      }
      CancelJob();
      CanClose = true;
      return;
  }
}

// The job ended while the cancel question was open (its end was reported meanwhile and has
// been shown): there is nothing left to cancel, and what it made stays. The window closes
// once no engine can report to it.
void TConverterForm::CloseFinishedJob(bool& CanClose) {
  CanClose = !EngineRunning();
  if (CanClose) m_closing = true;
}

void TConverterForm::CancelJob() {
  m_cancelRequested = true;
  m_outcome = TJobOutcome::Cancelled;
  m_finished = true;
  WriteLog("The job is cancelled");
  switch (m_stage) {
    case TJobStage::Encoding:
      StopEncoding();
      break;
    case TJobStage::Authoring:
      if (FOutputCtrl) {
        ::CancelOutputCtrl(FOutputCtrl);
        // The engine removes what it wrote and reports its end; wait for that (pumping, so
        // the window keeps answering), bounded. Freeing the controller waits for the rest.
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(JobTimings().EngineEndWaitMs);
        while (FOutputCtrl && std::chrono::steady_clock::now() < deadline) {
          Application->ProcessMessages();
          if (FOutputCtrl) Sleep(5);
        }
        FreeOutputCtrl();
      }
      break;
    case TJobStage::WritingImage:
    case TJobStage::Burning:
    case TJobStage::Erasing:
      if (m_thread) {
        m_thread->Cancel();
        if (!m_thread->WaitForReport(JobTimings().EngineEndWaitMs)) {
          WriteLog("The disc thread did not end after the cancel; it no longer reports here");
          m_thread->Detach();
        }
      }
      break;
    default:
      break;
  }
  SetStage(TJobStage::Finished);
  m_closing = true;
}

void TConverterForm::EndSession() {
  if (m_sessionEnding || m_closing) return;
  m_sessionEnding = true;
  WriteLog("The session ends: the job is stopped");
  // A box of the job waiting for an answer (the cancel question, the disc boxes) takes the
  // answer the session's end gives it; the step that asked sees the session end and stops.
  // It need not be the active window: the desktop's focus may be in another program.
  HWND box = GetActiveWindow();
  if (!box || box == Handle() || GetWindow(box, GW_OWNER) != Handle()) {
    box = nullptr;
    for (HWND top = GetTopWindow(nullptr); top && !box; top = GetWindow(top, GW_HWNDNEXT))
      if (top != Handle() && GetWindow(top, GW_OWNER) == Handle() && IsWindowVisible(top) && IsWindowEnabled(top))
        box = top;
  }
  if (box) {
    SendMessageW(box, WM_ENDSESSION, TRUE, 0);
    return;
  }
  // The disc wait's pause, or a close query under way, goes on to its end and sees it.
  if (m_inCloseQuery || m_waitingForDisc) return;
  Close();
}

void TConverterForm::FormClose(TObject*, TCloseAction& Action) {
  Action = caHide;
  Closed = true;
  SetModalResult(mrOk);
  KillTimer(Handle(), TEraseProgress::kTimerId);
  CloseEncoder();
  FreeOutputCtrl();
  if (FPreviewView) {
    ::EVDestroy(FPreviewView);
    FPreviewView = 0;
  }
  if (m_thread) {
    // Only a thread that cannot be waited for is left running; it reports nowhere.
    m_thread->Detach();
    m_thread.reset();
  }
  BNRegisterMsgHwnd(reinterpret_cast<uintptr_t>(FNotifyWnd));
  if (!m_authorFolder.empty() && FInfo.OutputType == TOutputType::DvdFolder) RemoveFolderTree(m_authorFolder);
  // A DVD folder the job made goes again when the job did not fill it (failed or cancelled).
  if (m_madeDvdFolder && m_outcome != TJobOutcome::Succeeded) {
    std::error_code ignored;
    const fs::path made(WideToUTF8(FInfo.DVDFolder));
    if (fs::is_directory(made, ignored) && fs::is_empty(made, ignored)) fs::remove(made, ignored);
  }
  if (Tag() != 1) DeleteJobFolder();
  else if (!m_jobFolder.empty()) KeepJobFolder(m_jobFolder);
  WriteLog("ConverterForm.Close");
}

void TConverterForm::DeleteJobFolder() {
  if (!m_jobFolder.empty()) RemoveFolderTree(m_jobFolder);
}

// ---- messages --------------------------------------------------------------------------------

void TConverterForm::Dispatch(TMessage& message) {
  switch (message.Msg) {
    case WM_JOB_ENCODE_PROGRESS:
      WMJobEncodeProgress(message);
      return;
    case WM_JOB_TITLE_DONE:
      WMJobTitleDone(message);
      return;
    case WM_JOB_BURN:
      WMJobBurn(message);
      return;
    case WM_JOB_CHECK_DISC:
      WMJobCheckDisc(message);
      return;
    case WM_JOB_CLOSE:
      m_closing = true;
      Close();
      return;
    case WM_ENDSESSION:
      if (message.WParam) EndSession();
      message.Result = 0;
      return;
    case WM_OUTPUTCTRL_STATE:
      WMOutputCtrlState(message);
      return;
    case WM_OUTPUTCTRL_PROGRESS:
      WMOutputCtrlProgress(message);
      return;
    case WM_DVDBURNER_EVENT:
      WMDvdBurnerEvent(message);
      return;
    case WM_TIMER:
      WMTimerMessage(message);
      return;
    case WM_SYSCOMMAND:
      WMSysCommand(message);
      return;
    case WM_ACTIVATEAPP:
      WMActivateApp(message);
      return;
    case WM_SHOWWINDOW:
      WMShowWindowMessage(message);
      return;
    default:
      break;
  }
  inherited::Dispatch(message);
}

void TConverterForm::WMTimerMessage(TMessage& m) {
  if (m_eraseProgress && m_eraseProgress->Timer(m.WParam)) return;
  inherited::Dispatch(m);
}

void TConverterForm::WMSysCommand(TMessage& m) {
  if ((m.WParam & 0xFFF0) == SC_MINIMIZE) {
    // The whole program goes to the task bar: the main window, disabled by the modal loop,
    // must be enabled to be minimised and restored.
    if (TCustomForm* main = Application->MainForm()) {
      EnableWindow(main->Handle(), TRUE);
      main->SetWindowState(wsMinimized);
    }
    ShowWindow(Handle(), SW_MINIMIZE);
    m.Result = 0;
    return;
  }
  inherited::Dispatch(m);
}

void TConverterForm::WMActivateApp(TMessage& m) {
  inherited::Dispatch(m);
  if (m.WParam) {
    if (TCustomForm* main = Application->MainForm())
      if (main != this && main->HandleAllocated()) EnableWindow(main->Handle(), FALSE);
  }
}

void TConverterForm::WMSetCursor(TMessage& m) {
  if (FPreviewView && FStopState != 0 && reinterpret_cast<HWND>(m.WParam) == ::EVGetHwnd(FPreviewView)) {
    ::SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    m.Result = 1;
    return;
  }
  inherited::WMSetCursor(m);
}

void TConverterForm::WMShowWindowMessage(TMessage& m) {
  inherited::Dispatch(m);
  if (m.WParam && btnPause->Tag() == 1 && cbHidePreview->Checked() && FPreviewView)
    InvalidateRect(::EVGetHwnd(FPreviewView), nullptr, TRUE);
}
