#include "program/engine/DesktopOpen.h"

#include <cstdint>
#include <string>

#include "platform/shell/ShellApi.h"
#include "platform/user/WinUser.h"
#include "program/core/LogFile.h"
#include "program/engine/LanguageEngine.h"
#include "rtl/Strings.h"
#include "vcl/Thread.h"

namespace {

void TellNotShown(HWND owner, const WideString& failure) {
  MessageBoxW(IsWindow(owner) ? owner : nullptr, failure.c_str(), LanguageText(u"Info_Title").c_str(),
              MB_OK | MB_ICONINFORMATION);
}

}  // namespace

bool OpenOnDesktop(HWND owner, const WideString& path, const WideString& failure) {
  // The handler may also find no program for the path: it says so by its exit status, which
  // comes back on the thread that waits for it. The window may be gone by then; the box is
  // shown without an owner.
  const auto result = reinterpret_cast<uintptr_t>(platform::ShellOpenAndWatch(path, [owner, path, failure](int status) {
    if (status == 0) return;
    WriteLog("The desktop did not show '" + WideToUTF8(path) + "': its handler ended with " + std::to_string(status));
    TThread::Queue(nullptr, [owner, failure] { TellNotShown(owner, failure); });
  }));
  if (result > 32) return true;
  WriteLog("Cannot show '" + WideToUTF8(path) + "': ShellExecute answered " + std::to_string(result));
  TellNotShown(owner, failure);
  return false;
}

bool ShowFolderOnDesktop(HWND owner, const WideString& folder) {
  return OpenOnDesktop(owner, folder, LanguageFormat(u"INF_NoFileManager", {folder}));
}
