#pragma once

// For tests of the main window: the error list (`TErrorInfoForm`) that shows, and a timer that
// closes each one as it shows, keeping its lines. GUI thread.

#include <string>
#include <utility>
#include <vector>

#include "platform/testing/Synthetic.h"
#include "platform/user/WinUser.h"
#include "program/app/ErrorInfo.h"
#include "vcl/Application.h"
#include "vcl/Screen.h"

namespace app_test {

// The error list on screen, or null.
inline TErrorInfoForm* ShownErrorList() {
  for (int i = 0; i < Screen->FormCount(); ++i)
    if (auto* form = dynamic_cast<TErrorInfoForm*>(Screen->Forms(i)); form && form->Visible()) return form;
  return nullptr;
}

// Closes each error list that shows, keeping its lines; the first is saved as a picture when
// a name is given.
struct ErrorListAnswer {
  static inline std::vector<std::vector<std::string>> lists;
  static inline std::string picture;
  static inline UINT_PTR timer = 0;
  static void Arm(std::string pictureFile = {}) {
    Disarm();
    lists.clear();
    picture = std::move(pictureFile);
    timer = SetTimer(nullptr, 0, 20, [](HWND, UINT, UINT_PTR, DWORD) {
      TErrorInfoForm* form = ShownErrorList();
      if (!form || form->ModalResult() != mrNone) return;
      std::vector<std::string> lines;
      for (int i = 0; i < form->lbErrorInfo->Lines()->Count(); ++i)
        lines.push_back(form->lbErrorInfo->Lines()->Strings(i));
      lists.push_back(lines);
      if (!picture.empty()) {
        platform::testing::SaveWindowPng(form->Handle(), picture);
        picture.clear();
      }
      form->SetModalResult(mrOk);
    });
  }
  static void Disarm() {
    if (timer) KillTimer(nullptr, timer);
    timer = 0;
  }
};

}  // namespace app_test
