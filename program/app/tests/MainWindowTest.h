// What the tests of the main window share: the message box on screen and an answer for the
// next one that shows, and the main window made by the real start-up on the headless display,
// closed after the test's steps. GUI thread.

#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/testing/Synthetic.h"
#include "platform/user/WinUser.h"
#include "program/app/MainForm.h"
#include "program/app/Startup.h"
#include "program/app/dialogs/FileDialogForm.h"
#include "program/app/dialogs/MessageBoxForm.h"
#include "program/app/tests/ScratchProgramTest.h"
#include "vcl/Application.h"
#include "vcl/Screen.h"

namespace app_test {

// The visible skinned message box (or file dialog, which shares its class), or null.
inline HWND MessageBoxWindow() {
  HWND box = FindWindowW(u"#32770", nullptr);
  return box && IsWindowVisible(box) ? box : nullptr;
}

// Answers the next message box that shows with `keys`, keeping its text; `whileShown` runs
// while it is up, before the keys. The box's focus starts on its first button (Yes): Enter
// takes it, the arrows move along. Only one box is answered per arming, and a file dialog is
// passed over.
struct BoxAnswer {
  static inline std::vector<WORD> keys;
  static inline std::vector<std::string> texts;
  static inline std::function<void()> whileShown;
  static inline UINT_PTR timer = 0;
  static void Arm(std::vector<WORD> answerKeys, std::function<void()> during = {}) {
    Disarm();
    keys = std::move(answerKeys);
    texts.clear();
    whileShown = std::move(during);
    timer = SetTimer(nullptr, 0, 20, [](HWND, UINT, UINT_PTR, DWORD) {
      HWND box = MessageBoxWindow();
      if (!box || dynamic_cast<TFileDialogForm*>(Screen->ActiveForm())) return;
      Disarm();
      std::string text;
      if (auto* form = dynamic_cast<TMessageBoxForm*>(Screen->ActiveForm())) text = form->lblText->Caption();
      texts.push_back(text);
      if (whileShown) whileShown();
      for (WORD key : keys) platform::testing::KeyPress(key);
    });
  }
  static void Disarm() {
    if (timer) KillTimer(nullptr, timer);
    timer = 0;
  }
};

// The program folder of the test's own with the built program linked in, and the main window
// through the real start-up.
class MainWindowTest : public ScratchProgramTest {
 protected:
  void SetUp() override {
    ScratchProgramTest::SetUp();
    MakeProgramFolder();
  }

  // `shown` runs once the main window has shown and finished its deferred start-up. Unless
  // `shown` closed it, the window is closed afterwards without saving: BeforeClose runs
  // first, and the close's question, if any, is answered No.
  int Run(const std::function<void(TMainForm*)>& shown) {
    TStartupSeams seams;
    seams.ProgramFileName = "brantwell";
    seams.MainFormShown = [this, shown](TCustomForm* form) {
      auto* main = dynamic_cast<TMainForm*>(form);
      ASSERT_NE(main, nullptr);
      BeforeSteps(main);
      shown(main);
      // An idle script of the steps ends with them: its steps may hold their locals.
      Application->OnIdle = nullptr;
      if (MainForm == main && !main->Closing()) {
        BeforeClose(main);
        MainFormCanClose = true;
        BoxAnswer::Arm({VK_RIGHT, VK_RETURN});
        main->Close();
        BoxAnswer::Disarm();
      }
    };
    return RunBrantwell(seams);
  }

  // What the fixture does to the window before the steps run, and to the window left open by
  // them before it is closed.
  virtual void BeforeSteps(TMainForm*) {}
  virtual void BeforeClose(TMainForm*) {}
};

}  // namespace app_test
