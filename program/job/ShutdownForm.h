#pragma once

// The shut-down countdown the job window shows when "shut down when done" is checked and the
// job succeeded: the computer powers off when the count reaches 0 (one step a second on the
// window's timer, so a test's manual clock drives it) or at once by "Shut down now"; Cancel
// keeps it running. An unattended job still powers off; a user present can stop it.
//
// GUI thread only.

#include <functional>

#include "program/controls/FSButton.h"
#include "program/controls/FSLabel.h"
#include "program/skin/SkinForm.h"

class TShutdownForm : public TSkinForm {
  BRANTWELL_CLASS(TShutdownForm, TSkinForm)

 public:
  static constexpr int kSeconds = 60;
  static constexpr UINT_PTR kTimerId = 1;

  explicit TShutdownForm(TComponent* owner);
  static void DescribeClass(TClassBuilder<TShutdownForm>& c);

  void FormCreate(TObject* Sender);
  void FormShow(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void btnShutNowClick(TObject* Sender);
  void btnCancelClick(TObject* Sender);

  int SecondsLeft() const { return m_secondsLeft; }

  // Called when a countdown window shows; for tools and tests that answer it.
  static inline std::function<void(TShutdownForm&)> OnShown;

  TFSLabel* lblPrompt = nullptr;
  TFSButton* btnShutNow = nullptr;
  TFSButton* btnCancel = nullptr;

 protected:
  void Dispatch(TMessage& message) override;

 private:
  void ShowSecondsLeft();
  int m_secondsLeft = kSeconds;
};

// Shows the countdown modally; true when the computer is to be shut down (the count ran
// out, or "Shut down now").
bool ShowShutdownCountdown(TComponent* owner);

// Powers the machine off through the login manager, never forced: the shut-down privilege is
// switched on first (it changes nothing here). False when the login manager refused or is
// missing; LastShutdownError then says why.
bool JobShutdown();
const AnsiString& LastShutdownError();
