/*
 * Runs the shut-down countdown and the power-off. FormCreate sets the texts and the count, and
 * FormShow starts a one-second timer on the window. Dispatch turns each tick into one step of the
 * count. The form closes with mrOk when the count reaches 0 or "Shut down now" is pressed, and
 * with mrCancel on Cancel. ShowShutdownCountdown turns that result into a bool. JobShutdown
 * enables the shut-down privilege on the process token, asks Windows to power off, and keeps the
 * error text that LastShutdownError returns.
 */
#include "program/job/ShutdownForm.h"

#include "platform/kernel/KernelObject.h"
#include "platform/kernel/ProcessToken.h"
#include "platform/user/ExitWindows.h"
#include "program/core/LogFile.h"
#include "program/engine/LanguageEngine.h"
#include "rtl/Format.h"
#include "rtl/Strings.h"
#include "rtl/SysErrors.h"

namespace {
// Holds the text of the last failed JobShutdown and is emptied by a successful one; as a
// function-local static it is built on first use.
AnsiString& ShutdownError() {
  static AnsiString error;
  return error;
}
}  // namespace

TShutdownForm::TShutdownForm(TComponent* owner) : TSkinForm(owner) {}

void TShutdownForm::DescribeClass(TClassBuilder<TShutdownForm>& c) {
  c.Field("lblPrompt", &TShutdownForm::lblPrompt);
  c.Field("btnShutNow", &TShutdownForm::btnShutNow);
  c.Field("btnCancel", &TShutdownForm::btnCancel);
  c.Method("FormCreate", &TShutdownForm::FormCreate);
  c.Method("FormShow", &TShutdownForm::FormShow);
  c.Method("FormClose", &TShutdownForm::FormClose);
  c.Method("btnShutNowClick", &TShutdownForm::btnShutNowClick);
  c.Method("btnCancelClick", &TShutdownForm::btnCancelClick);
}

void TShutdownForm::FormCreate(TObject*) {
  SetCaption(WideToUTF8(LanguageText(u"Info_Title")));
  btnShutNow->SetCaption(WideToUTF8(LanguageText(u"BTN_ShutdownNow_Caption")));
  btnCancel->SetCaption(WideToUTF8(LanguageText(u"BTN_Cancel_Caption")));
  // The prompt shows the full count of kSeconds before the first tick, which arrives one second
  // after FormShow.
  m_secondsLeft = kSeconds;
  ShowSecondsLeft();
}

void TShutdownForm::FormShow(TObject*) {
  // The timer belongs to the form's window handle, and Dispatch consumes its WM_TIMER messages.
  SetTimer(Handle(), kTimerId, 1000, nullptr);
  if (OnShown) OnShown(*this);
}

// Closing by any button stops the ticks, so no step reaches a form that is going away.
void TShutdownForm::FormClose(TObject*, TCloseAction&) { KillTimer(Handle(), kTimerId); }

void TShutdownForm::ShowSecondsLeft() {
  lblPrompt->SetCaption(LanguageFormat(u"INF_Shutdown_Prompt", {m_secondsLeft}));
}

void TShutdownForm::btnShutNowClick(TObject*) { SetModalResult(mrOk); }

void TShutdownForm::btnCancelClick(TObject*) { SetModalResult(mrCancel); }

void TShutdownForm::Dispatch(TMessage& message) {
  // Each tick takes one second off, never going below 0. At 0 the timer is stopped before the form
  // answers mrOk, so after 60 ticks the result is the same as pressing "Shut down now". Ticks with
  // this id never reach the inherited handler.
  if (message.Msg == WM_TIMER && message.WParam == kTimerId) {
    if (m_secondsLeft > 0) --m_secondsLeft;
    ShowSecondsLeft();
    if (m_secondsLeft == 0) {
      KillTimer(Handle(), kTimerId);
      SetModalResult(mrOk);
    }
    return;
  }
  inherited::Dispatch(message);
}

bool ShowShutdownCountdown(TComponent* owner) {
  (void)owner;
  std::unique_ptr<TShutdownForm> form(TCustomForm::Create<TShutdownForm>(nullptr));
  return form->ShowModal() == mrOk;
}

bool JobShutdown() {
  HANDLE token = nullptr;
  // Enabling SE_SHUTDOWN_NAME on the process token lets ExitWindowsEx power off. If opening the
  // token, looking up the privilege or adjusting it fails, that is passed over and the request is
  // still made.
  if (OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) {
    TOKEN_PRIVILEGES privileges{};
    if (LookupPrivilegeValueA(nullptr, SE_SHUTDOWN_NAME, &privileges.Privileges[0].Luid)) {
      privileges.PrivilegeCount = 1;
      privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
      AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
    }
    CloseHandle(token);
  }
  WriteLog("Shutting the computer down");
  // Success means Windows accepted the request. On failure, the GetLastError code is turned into
  // the text that LastShutdownError returns.
  if (ExitWindowsEx(EWX_SHUTDOWN | EWX_POWEROFF, 0xFFFF)) {
    ShutdownError().clear();
    return true;
  }
  ShutdownError() = SysErrorMessage(GetLastError());
  return false;
}

const AnsiString& LastShutdownError() { return ShutdownError(); }
