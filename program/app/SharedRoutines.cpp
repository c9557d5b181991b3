// Shared routines: texts, message boxes, settings, versions, web pages and published
// properties. The folder, path and disk-space routines are in SharedRoutinesFolders.cpp.

#include "program/app/SharedRoutines.h"

#include "platform/kernel/KernelObject.h"
#include "platform/kernel/ProcessToken.h"
#include "platform/kernel/SysInfo.h"
#include "platform/kernel/TimeApi.h"
#include "platform/user/ExitWindows.h"
#include "platform/user/MessageBox.h"
#include "platform/user/WinUser.h"
#include "program/core/Config.h"
#include "program/core/LogFile.h"
#include "program/core/WideFileUtils.h"
#include "program/core/WideShellExecute.h"
#include "program/net/UpdateHelper.h"
#include "rtl/SysUtils.h"
#include "vcl/Application.h"
#include "vcl/Consts.h"
#include "vcl/Control.h"
#include "vcl/Screen.h"

// ---- time texts --------------------------------------------------------------------------

AnsiString FormatSeconds(Cardinal seconds) {
  // %.2u pads each number to at least two digits, so 3725 gives "01:02:05" and 360000 gives
  // "100:00:00".
  return Format("%.2u:%.2u:%.2u", {seconds / 3600, seconds % 3600 / 60, seconds % 60});
}

AnsiString FormatDuration(Cardinal seconds) {
  return FormatFloat("00", seconds / 3600) + ":" + FormatFloat("00", seconds % 3600 / 60) + ":" +
         FormatFloat("00", seconds % 60);
}

// Text after a second colon all stays in the seconds part. "1:2:3" gives 3723, "45" gives 45, and
// "1:2:3:4" gives 3720, because "3:4" is not a number.
Cardinal ParseTime(const AnsiString& text) {
  AnsiString rest = text;
  AnsiString hours, minutes;
  if (size_t colon = rest.find(':'); colon != AnsiString::npos) {
    hours = rest.substr(0, colon);
    rest = rest.substr(colon + 1);
    if (colon = rest.find(':'); colon != AnsiString::npos) {
      minutes = rest.substr(0, colon);
      rest = rest.substr(colon + 1);
    }
  }
  // A part that is trimmed and still not a whole number counts 0.
  auto number = [](const AnsiString& part) { return static_cast<Cardinal>(StrToIntDef(Trim(part), 0)); };
  return number(hours) * 3600 + number(minutes) * 60 + number(rest);
}

AnsiString SpacesToZeros(const AnsiString& text) {
  AnsiString result = text;
  for (char& c : result)
    if (c == ' ') c = '0';
  return result;
}

// The larger half of an odd padding goes in front: "abcd" has 3 to fill, 2 blanks before and 1
// after.
AnsiString CenterInSevenChars(const AnsiString& text) {
  if (text.size() >= 7) return text;
  const size_t pad = 7 - text.size();
  return AnsiString(pad - pad / 2, ' ') + text + AnsiString(pad / 2, ' ');
}

// ---- strings -----------------------------------------------------------------------------

AnsiString CopyBeforeLast(char delimiter, const AnsiString& text) {
  // The search runs from the end, so CopyBeforeLast('.', "a.b.c") is "a.b" and CopyAfterLast gives
  // "c".
  const size_t at = text.rfind(delimiter);
  return at == AnsiString::npos ? AnsiString() : text.substr(0, at);
}

AnsiString CopyAfterLast(char delimiter, const AnsiString& text) {
  const size_t at = text.rfind(delimiter);
  return at == AnsiString::npos ? AnsiString() : text.substr(at + 1);
}

// An empty path gives ":".
AnsiString GetDriveLetter(const AnsiString& path) { return path.substr(0, 1) + ":"; }

// ---- message boxes and the log -----------------------------------------------------------

int MsgBox(HWND owner, const AnsiString& text, const AnsiString& caption, UINT flags) {
  return MessageBoxA(owner, text.c_str(), caption.c_str(), flags);
}

// 0x30 holds both the 0x10 and 0x20 bits, so it is tested first; tested later it would read as
// Error.
AnsiString MessageBoxCaptionFor(UINT flags) {
  if ((flags & 0x30) == 0x30) return SMsgDlgWarning;
  if (flags & 0x10) return SMsgDlgError;
  if (flags & 0x20) return SMsgDlgConfirm;
  return SMsgDlgInformation;
}

int ShowMessageBoxA(HWND owner, const AnsiString& text, UINT flags) {
  return MessageBoxA(owner, text.c_str(), MessageBoxCaptionFor(flags).c_str(), flags);
}

bool LogBurnError(int code) {
  if (code == 0) return true;
  WriteLog(Format("Burn error code : %d", {code}));
  return false;
}

// The elapsed time is an unsigned difference of tick counts, which stays right when the counter
// wraps.
void WaitWithMessages(Cardinal ms) {
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < ms) {
    Application->ProcessMessages();
    Sleep(1);
  }
}

// An empty class name or caption becomes null, which FindWindowA treats as matching any.
bool ActivateWindow(const AnsiString& className, const AnsiString& caption) {
  const HWND window = FindWindowA(className.empty() ? nullptr : className.c_str(),
                                  caption.empty() ? nullptr : caption.c_str());
  if (!window) return false;
  ShowWindow(window, SW_RESTORE);
  SetForegroundWindow(window);
  return true;
}

// ---- settings ----------------------------------------------------------------------------

AnsiString ReadCodeKey() { return AppConfig.ReadStringA("System", "CodeKey2", ""); }

AnsiString ReadProductID() { return AppConfig.ReadStringA("System", "ProductID", ""); }

AnsiString DescrambleConfigText(const AnsiString& hex, const AnsiString& key) {
  // One descrambler serves the program and the live update.
  return DescrambleConfigValue(hex, key);
}

// Without a code key nothing is read and the result is empty.
WideString ReadScrambledValue(const AnsiString& section, const AnsiString& key) {
  const AnsiString codeKey = ReadCodeKey();
  if (codeKey.empty()) return {};
  return UTF8ToWide(DescrambleConfigText(AppConfig.ReadStringA(section, key, ""), codeKey));
}

// ---- versions ----------------------------------------------------------------------------

AnsiString GetFileVersionText(const WideString& fileName) {
  // The version packs four 16-bit numbers, highest first, into one 64-bit value.
  const uint64_t version = GetFileVersion(fileName);
  return Format("%d.%d.%d.%d", {static_cast<int>((version >> 48) & 0xFFFF), static_cast<int>((version >> 32) & 0xFFFF),
                                static_cast<int>((version >> 16) & 0xFFFF), static_cast<int>(version & 0xFFFF)});
}

AnsiString GetProgramVersion() {
  const AnsiString full = GetProgramFullVersion();
  size_t at = 0;
  for (int dots = 0; dots < 3; ++dots) {
    at = full.find('.', dots == 0 ? 0 : at + 1);
    if (at == AnsiString::npos) return {};
  }
  return full.substr(0, at);
}

AnsiString GetProgramFullVersion() { return GetFileVersionText(WideGetModuleFileName(nullptr)); }

int GetWindowsMajorVersion() {
  OSVERSIONINFOA info{};
  info.dwOSVersionInfoSize = sizeof info;
  return GetVersionExA(&info) ? static_cast<int>(info.dwMajorVersion) : 0;
}

// ---- web pages ---------------------------------------------------------------------------

namespace {

bool IsWebAddress(const AnsiString& url) {
  const AnsiString lower = LowerCase(Trim(url));
  return (lower.rfind("http://", 0) == 0 && lower.size() > 7) || (lower.rfind("https://", 0) == 0 && lower.size() > 8);
}

}  // namespace

bool OpenUrlInBrowser(const AnsiString& url, bool visible) {
  (void)visible;
  if (url.empty()) return false;
  if (!IsWebAddress(url)) {
    WriteLog("Not opened, not a web address: " + url);
    return false;
  }
  // The cursor is put back once the shell call returns, whatever its result.
  const TCursor saved = Screen->Cursor();
  Screen->SetCursor(crHourGlass);
  const HINSTANCE result = WideShellExecute(nullptr, u"open", UTF8ToWide(Trim(url)), u"", u"", SW_SHOW);
  Screen->SetCursor(saved);
  // By the ShellExecute convention, a value above 32 means the page was opened.
  return reinterpret_cast<UINT_PTR>(result) > 32;
}

// ---- published properties ----------------------------------------------------------------

TObject* GetClassPropByName(TObject* instance, const AnsiString& name) {
  if (!instance) return nullptr;
  const TPropInfo* prop = GetPropInfo(instance, name);
  // The property's type name must be "T" plus its own name: "Font" passes only when its type is
  // named TFont.
  if (!prop || prop->Kind() != tkClass || prop->PropType()->Name != "T" + name) return nullptr;
  return GetObjectProp(instance, prop);
}

void SetOrdPropChecked(TObject* instance, const AnsiString& name, TTypeKind kind, const Variant& value) {
  if (!instance) return;
  const TPropInfo* prop = GetPropInfo(instance, name);
  // The property must exist, be writable and be of the kind given; otherwise nothing is set.
  if (!prop || !prop->Writable || prop->Kind() != kind) return;
  Int64 ordinal = 0;
  // Only Int64 and bool values count; a bool is stored as 1 or 0.
  if (value.Holds<Int64>()) {
    ordinal = value.Get<Int64>();
  } else if (value.Holds<bool>()) {
    ordinal = value.Get<bool>() ? 1 : 0;
  } else {
    return;  // not an ordinal value
  }
  SetOrdProp(instance, prop, ordinal);
}

void SetNestedOrdProp(TObject* instance, const AnsiString& objectName, const AnsiString& name, const Variant& value,
                      TTypeKind kind) {
  if (TObject* nested = GetClassPropByName(instance, objectName)) SetOrdPropChecked(nested, name, kind, value);
}

// The token is closed whether or not the privilege lookup worked, and the shut-down is tried even
// when the token could not be opened.
bool ShutdownWindows() {
  HANDLE token = nullptr;
  if (OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) {
    TOKEN_PRIVILEGES privileges{};
    if (LookupPrivilegeValueA(nullptr, SE_SHUTDOWN_NAME, &privileges.Privileges[0].Luid)) {
      privileges.PrivilegeCount = 1;
      privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
      AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
    }
    CloseHandle(token);
  }
  // The shut-down is forced: a job that ends at night must not wait on another program's
  // question. The login manager still honours inhibitors (an unsaved document elsewhere).
  return ExitWindowsEx(EWX_SHUTDOWN | EWX_FORCE | EWX_POWEROFF, 0xFFFF) != FALSE;
}
