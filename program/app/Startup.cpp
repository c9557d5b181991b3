#include "program/app/Startup.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <iterator>
#include <mutex>
#include <thread>
#include <vector>

#include "engines/common/WindowPoster.h"
#include "engines/QM_Log/QM_Log.h"
#include "platform/kernel/DebugOutput.h"
#include "platform/kernel/Debugger.h"
#include "platform/kernel/FileApi.h"
#include "platform/kernel/KernelObject.h"
#include "platform/kernel/ProgramFolder.h"
#include "platform/kernel/Synch.h"
#include "platform/kernel/SysInfo.h"
#include "platform/kernel/Threads.h"
#include "platform/kernel/Unicode.h"
#include "platform/kernel/WinError.h"
#include "platform/ole/ComInit.h"
#include "platform/user/ProcessRegistry.h"
#include "platform/user/WinUser.h"
#include "program/app/Language.h"
#include "program/app/MainForm.h"
#include "program/app/SharedRoutines.h"
#include "program/app/Splash.h"
#include "program/app/dialogs/DialogPresenters.h"
#include "program/controls/ControlsModule.h"
#include "program/core/Config.h"
#include "program/core/FSXMLPersistent.h"
#include "program/core/LogFile.h"
#include "program/core/WideFileUtils.h"
#include "program/core/WritableFolders.h"
#include "program/engine/EngineBinding.h"
#include "program/engine/LanguageEngine.h"
#include "program/engine/SourcesList.h"
#include "program/fc/FcModule.h"
#include "program/job/JobFolder.h"
#include "program/imaging/GPInit.h"
#include "program/net/NetStartup.h"
#include "program/skin/BaseForm.h"
#include "program/skin/SkinForm.h"
#include "program/skin/SkinModule.h"
#include "rtl/Exceptions.h"
#include "rtl/Format.h"
#include "rtl/Random.h"
#include "rtl/Strings.h"
#include "vcl/Application.h"
#include "vcl/Screen.h"


namespace {

constexpr char kDefaultFullName[] = "Zelvantic Brantwell";

WideString g_productFullName;

// A folder of the settings this user cannot keep files in, and the default used instead for
// the run. The settings live in the program folder, which every user and home of the program
// shares, so they may name a folder of another home (the one that started the program first).
struct TFolderFallback {
  const char16_t* caption;  // the language key that names the folder's use
  WideString configured, used;
  AnsiString reason;
};
// InitWorkFolders's, told once the main window shows.
std::vector<TFolderFallback> g_folderFallbacks;

// ---- signals ------------------------------------------------------------------------------
//
// SIGINT, SIGTERM and SIGHUP (the terminal the program was started from closed, a hang-up)
// each end the program as a close does, but an interrupt or a hang-up the program was started
// to ignore stays ignored; SIGQUIT is left to end it with a core dump, as its sender asks. The
// handler only writes a byte into a pipe; a watcher thread reads it and posts the main
// window its termination request (PostMessage is safe from any thread, not from a handler),
// which closes it as its close button does without waiting on windows that wait for the user. A
// signal before the main window exists ends the start-up: the GUI thread gets WM_QUIT, which
// also ends a message box it shows, and the start-up goes to its shut-down; the signal is
// kept too and closes the main window should one be made all the same.

int g_signalPipe[2] = {-1, -1};
std::atomic<int> g_signalsSeen{0};
std::atomic<int> g_hurryingSeen{0};
constexpr char kSignalByte = 's';
constexpr char kQuitByte = 'q';

extern "C" void OnTerminationSignal(int signalNumber) {
  // A second interrupt or termination request ends the program now, as the signal would have
  // without a handler. A hang-up never hurries the close: one closed terminal may send it
  // twice (the shell passes it on, and the kernel sends it once the shell has gone).
  if (signalNumber != SIGHUP && g_hurryingSeen.fetch_add(1) > 0) {
    ::signal(signalNumber, SIG_DFL);
    ::raise(signalNumber);
    return;
  }
  // The close is under way.
  if (g_signalsSeen.fetch_add(1) > 0) return;
  const int savedErrno = errno;
  const char byte = kSignalByte;
  [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &byte, 1);
  errno = savedErrno;
}

class TSignalWatcher {
 public:
  TSignalWatcher() : m_guiThread(GetCurrentThreadId()) {
    if (::pipe2(g_signalPipe, O_CLOEXEC) != 0) return;
    g_signalsSeen = 0;
    g_hurryingSeen = 0;
    m_thread = std::thread([this] { Watch(); });
    struct sigaction action = {};
    action.sa_handler = &OnTerminationSignal;
    // Calls the signal interrupts on the program's threads go on instead of failing.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < std::size(kSignals); ++i) {
      ::sigaction(kSignals[i], nullptr, &m_former[i]);
      // A program started to outlive its terminal (nohup) or in the background of a shell
      // without job control was told to ignore the hang-up and the terminal's interrupt.
      if (kSignals[i] != SIGTERM && m_former[i].sa_handler == SIG_IGN) continue;
      ::sigaction(kSignals[i], &action, nullptr);
    }
    m_installed = true;
  }
  ~TSignalWatcher() {
    if (!m_installed) return;
    for (size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &m_former[i], nullptr);
    const char byte = kQuitByte;
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &byte, 1);
    m_thread.join();
    ::close(g_signalPipe[0]);
    ::close(g_signalPipe[1]);
    g_signalPipe[0] = g_signalPipe[1] = -1;
  }
  TSignalWatcher(const TSignalWatcher&) = delete;
  TSignalWatcher& operator=(const TSignalWatcher&) = delete;

  // From now on a signal closes this window (one that came earlier closes it at once); null:
  // signals are kept again.
  void SetMainWindow(HWND window) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_window = window;
    if (m_window && m_pending) {
      m_pending = false;
      PostClose(m_window);
    }
  }

 private:
  static void PostClose(HWND window) { PostMessageW(window, WM_TERMINATE_REQUEST, 0, 0); }
  void Watch() {
    // Named, so that the thread is told apart in a process listing.
    ::pthread_setname_np(::pthread_self(), "signals");
    char byte = 0;
    for (;;) {
      // The signal may be handled on this very thread, interrupting the read that waits to
      // hear of it: the read goes on.
      const ssize_t got = ::read(g_signalPipe[0], &byte, 1);
      if (got < 0 && errno == EINTR) continue;
      if (got != 1 || byte == kQuitByte) break;
      // A file being looked at ends now, and no other is: an import under way ends with it.
      DecoderLibrary.StopFileChecks();
      std::lock_guard<std::mutex> lock(m_mutex);
      if (m_window) {
        PostClose(m_window);
      } else {
        m_pending = true;
        PostThreadMessageW(m_guiThread, WM_QUIT, 0, 0);
      }
    }
  }

  bool m_installed = false;
  const DWORD m_guiThread;
  std::thread m_thread;
  std::mutex m_mutex;  // guards m_window and m_pending
  HWND m_window = nullptr;
  bool m_pending = false;
  static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
  struct sigaction m_former[std::size(kSignals)] = {};
};

// ---- the run ------------------------------------------------------------------------------

class TStartup {
 public:
  explicit TStartup(const TStartupSeams& seams) : m_seams(seams) {}
  int Run();

 private:
  void Trace(const AnsiString& event) const {
    if (m_seams.Trace) m_seams.Trace(event);
    MarkStartupMoment("step " + event);
  }
  void StartModules();
  void StopModules();
  void BindEngines();
  void CreateMainWindow();
  void ShutDown();
  void ReportFailure(const AnsiString& text);
  void KeepSettingsIfRefused(const std::function<void()>& step);
  static void TellSettingsAreNotKept(HWND owner);
  static void TellFoldersFellBack(HWND owner);
  static WideString FolderFallbackLines();
  // The library's source list that cannot be read, named once: it is kept as it is, and this
  // run's clips will not be kept.
  static void TellSourcesListUnreadable(HWND owner, TFileSourcesList& list);
  AnsiString ProgramFileName() const;
  static void MainWindowShown(HWND window, UINT message, UINT_PTR id, DWORD time);
  static constexpr UINT_PTR kShownTimer = 0x5EED;

  const TStartupSeams& m_seams;
  TSignalWatcher m_signals;
  HANDLE m_mutex = nullptr;
  bool m_comStarted = false;
  bool m_skinLoaded = false;
  bool m_languageStarted = false;
  bool m_logHookSet = false;
};

TStartup* g_running = nullptr;

// The engines' own log lines go to the program's log.
void EngineLogLine(const char* line) {
  AnsiString text(line ? line : "");
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  QMLog(UTF8ToWide(text).c_str());
}

using TMediaSetLogHook = void (*)(void (*hook)(const char* line));

// The media engines share one log hook; the decoder manager exports its setter.
void SetMediaLogHook(void (*hook)(const char* line)) {
  if (!DecoderLibrary.Loaded()) return;
  if (FARPROC entry = GetProcAddress(DecoderLibrary.Module(), "MediaSetLogHook"))
    reinterpret_cast<TMediaSetLogHook>(reinterpret_cast<void (*)()>(entry))(hook);
}

void TStartup::StartModules() {
  InitImaging();
  Trace("start imaging");
  StartSkinModule();
  Trace("start skin");
  StartNetwork();
  Trace("start network");
  StartControlsModule();
  Trace("start controls");
  RegisterFcClasses();
  Trace("start fc");
  RegisterXMLFormReader();
  Trace("start form reader");
  engines::SetWindowPoster(&platform::PostMessageForEngines);
  Trace("start engine poster");
  // The program's own message box, file and folder dialogs and colour dialog.
  InstallDialogPresenters();
  Trace("start dialog presenters");
}

void TStartup::StopModules() {
  UninstallDialogPresenters();
  Trace("stop dialog presenters");
  engines::SetWindowPoster(nullptr);
  Trace("stop engine poster");
  // The form reader and the Fc classes stay registered: registration is idempotent and frees
  // nothing.
  StopControlsModule();
  Trace("stop controls");
  StopNetwork();
  Trace("stop network");
  StopSkinModule();
  Trace("stop skin");
  DoneImaging();
  Trace("stop imaging");
}

void TStartup::BindEngines() {
  Trace("bind engines");
  BindStartupEngines();
  SetMediaLogHook(&EngineLogLine);
  m_logHookSet = true;
}

AnsiString TStartup::ProgramFileName() const {
  if (!m_seams.ProgramFileName.empty()) return m_seams.ProgramFileName;
  return WideToUTF8(WideExtractFileName(UTF8ToWide(platform::ExecutablePath())));
}

void TStartup::CreateMainWindow() {
  TMainForm* form = TMainForm::CreateMainForm(Application);
  Application->SetMainForm(form);
  form->HandleNeeded();
  m_signals.SetMainWindow(form->Handle());
  // Once shown (a posted timer, so the first paint and the window's deferred start-up come
  // first) tests take over; the window's own OnShow runs before.
  const TNotifyEvent formShow = form->OnShow;
  form->OnShow = [form, formShow](TObject* sender) {
    if (formShow) formShow(sender);
    SetTimer(form->Handle(), kShownTimer, 0, &TStartup::MainWindowShown);
  };
}

// A step that writes settings runs to its end: when the settings file refuses a write, the
// settings are kept in memory from then on (the refused value among them) and the step runs
// again, finding what it already set.
void TStartup::KeepSettingsIfRefused(const std::function<void()>& step) {
  try {
    step();
  } catch (const EIniWriteError&) {
    AppConfig.KeepInMemory();
    Trace("settings kept in memory");
    step();
  }
}

// The lines that name each folder of the settings this session does not use, also said on
// standard error; empty when every folder is used.
WideString TStartup::FolderFallbackLines() {
  WideString lines;
  for (const TFolderFallback& fallback : g_folderFallbacks) {
    if (!lines.empty()) lines += u"\n\n";
    lines += LanguageFormat(u"INF_FolderFallBackLine", {LanguageText(fallback.caption), fallback.configured,
                                                        UTF8ToWide(fallback.reason), fallback.used});
  }
  if (!lines.empty()) {
    std::fprintf(stderr, "brantwell: %s\n", WideToUTF8(lines).c_str());
    std::fflush(stderr);
  }
  return lines;
}

void TStartup::TellSettingsAreNotKept(HWND owner) {
  const WideString product = g_productFullName.empty() ? UTF8ToWide(kDefaultFullName) : g_productFullName;
  AnsiString text =
      Format("The settings cannot be saved in \"%s\": %s.\n\n%s keeps its settings in memory for this session; "
             "changes made now will be lost when it closes.",
             {WideToUTF8(AppConfig.FileName), AppConfig.RefusalReason(), WideToUTF8(product)});
  std::fprintf(stderr, "brantwell: the settings cannot be saved in \"%s\": %s\n", WideToUTF8(AppConfig.FileName).c_str(),
               AppConfig.RefusalReason().c_str());
  std::fflush(stderr);
  // The folders used instead are said in the same box, in words that promise nothing the
  // settings cannot keep: a folder chosen now serves this session only.
  if (const WideString lines = FolderFallbackLines(); !lines.empty())
    text += "\n\n" + WideToUTF8(LanguageFormat(u"INF_FoldersFallBackNotKept", {lines}));
  MessageBoxW(owner, UTF8ToWide(text).c_str(), product.c_str(), MB_OK | MB_ICONWARNING);
}

void TStartup::TellFoldersFellBack(HWND owner) {
  const WideString text = LanguageFormat(u"INF_FoldersFallBack", {FolderFallbackLines()});
  const WideString product = g_productFullName.empty() ? UTF8ToWide(kDefaultFullName) : g_productFullName;
  MessageBoxW(owner, text.c_str(), product.c_str(), MB_OK | MB_ICONWARNING);
}

void TStartup::MainWindowShown(HWND window, UINT, UINT_PTR id, DWORD) {
  KillTimer(window, id);
  CloseSplash();
  if (!g_running) return;
  g_running->Trace("main window shown");
  // One box: settings that are not kept say which folders are used instead, if any.
  if (AppConfig.KeepsInMemory()) {
    g_running->Trace("settings not kept");
    TellSettingsAreNotKept(window);
  } else if (!g_folderFallbacks.empty() && !Application->Terminated()) {
    g_running->Trace("folders fell back");
    TellFoldersFellBack(window);
  }
  if (auto* form = dynamic_cast<TMainForm*>(Application->MainForm());
      form && form->SourcesList() && !Application->Terminated())
    TellSourcesListUnreadable(window, *form->SourcesList());
  if (g_running->m_seams.MainFormShown) g_running->m_seams.MainFormShown(Application->MainForm());
}

void TStartup::TellSourcesListUnreadable(HWND owner, TFileSourcesList& list) {
  // The deferred start-up may not have restored the library yet (a box of its own is up): the
  // list is looked at here, and from then on it is never written over.
  if (list.UnreadableReason().empty()) list.GetCount();
  const std::string reason = list.UnreadableReason();
  if (reason.empty()) return;
  g_running->Trace("source list unreadable");
  const std::string file = WideToUTF8(list.FileName());
  WriteLog("The source list \"" + file + "\" cannot be read (" + reason + "); it is kept as it is");
  std::fprintf(stderr, "brantwell: the source list \"%s\" cannot be read: %s\n", file.c_str(), reason.c_str());
  std::fflush(stderr);
  MessageBoxW(owner, LanguageFormat(u"INF_SourcesListUnreadable", {list.FileName(), UTF8ToWide(reason)}).c_str(),
              LanguageText(u"Info_Title").c_str(), MB_OK | MB_ICONWARNING);
}

void TStartup::ReportFailure(const AnsiString& text) {
  CloseSplash();
  // A failure before step 12 still gets a skinned box in the user's language.
  if (!m_skinLoaded) {
    m_skinLoaded = true;
    LoadDefaultSkin();
  }
  if (!m_languageStarted) {
    m_languageStarted = true;
    InitLanguage();
  }
  // One line on standard error: the message's own line breaks become blanks.
  AnsiString line;
  for (char c : text) {
    if (c == '\r') continue;
    line += c == '\n' ? ' ' : c;
  }
  std::fprintf(stderr, "brantwell: %s\n", line.c_str());
  std::fflush(stderr);
  // Ended by a signal already: nobody is left to answer a box.
  if (Application->Terminated()) return;
  const AnsiString caption = g_productFullName.empty() ? AnsiString(kDefaultFullName) : WideToUTF8(g_productFullName);
  MessageBoxW(nullptr, UTF8ToWide(text).c_str(), UTF8ToWide(caption).c_str(), MB_OK | MB_ICONERROR);
}

void TStartup::ShutDown() {
  Trace("shut down");
  try {
    AppConfig.Close();
  } catch (const std::exception&) {
    // Already reported by the write that failed.
  }
  AppConfig = TConfig();
  if (m_mutex) {
    ReleaseMutex(m_mutex);
    CloseHandle(m_mutex);
    m_mutex = nullptr;
  }
  if (m_languageStarted) {
    MLClose();
    Trace("MLClose");
  }
  if (EncoderLibrary.EngineHandle() != 0) {
    EncoderLibrary.Stop();
    Trace("encoder manager stop");
  }
  if (TransitionManagerStarted()) {
    ReleaseTransitionManager();
    Trace("transition manager stop");
  }
  if (DecoderLibrary.Started()) {
    DecoderLibrary.Stop();
    Trace("decoder manager stop");
  }
  if (m_comStarted) CoUninitialize();
}

int TStartup::Run() {
  g_running = this;
  StartModules();
  int exitCode = 0;
  CoInitialize(nullptr);
  m_comStarted = true;
  HideApplicationTaskButton();
  Randomize();
  Application->Initialize();
  Screen->SetPixelsPerInch(96);

  const AnsiString programFile = ProgramFileName();
  const WideString settingsFile = WideIncludeTrailingBackslash(UTF8ToWide(platform::ProgramFolder())) +
                                  WideChangeFileExt(UTF8ToWide(programFile), u".ini");
  AppConfig.Create(settingsFile, u"");
  g_productFullName = GetProductName();
  Trace("settings " + WideToUTF8(settingsFile));

  platform::PublishTopLevelWindows();
  m_mutex = CreateMutexA(nullptr, FALSE, WideToUTF8(g_productFullName).c_str());
  if (m_mutex && GetLastError() == ERROR_ALREADY_EXISTS) {
    Trace("already running");
    ActivatePreviousInstance();
    ReleaseMutex(m_mutex);
    CloseHandle(m_mutex);
    m_mutex = nullptr;
    // Nothing of this process was written: drop the settings record without a flush.
    AppConfig = TConfig();
    CoUninitialize();
    DoneApplication();
    StopModules();
    g_running = nullptr;
    return 0;
  }

  bool started = false;
  try {
    InitLog(u"", -1, 0, 0);
    KeepSettingsIfRefused(&InitWorkFolders);
    Trace("work folders");
    QMLog(UTF8ToWide(Format("==%s(Version: %s)===", {WideToUTF8(g_productFullName), GetProgramVersion()})).c_str());
    m_skinLoaded = true;
    LoadDefaultSkin();
    Trace("skin");
    m_languageStarted = true;
    InitLanguage();
    Trace("language");
    if (!IsDebuggerPresent()) {
      ShowSplash();
      Trace("splash shown");
      WaitWithMessages(100);
    }
    BindEngines();
    Trace("engines started");
    KeepSettingsIfRefused([&] { AppConfig.WriteStringA("System", "AppExeName", AppExeNameOf(programFile)); });
    // A termination signal during the start-up ends it here.
    if (!Application->Terminated()) {
      CreateMainWindow();
      started = true;
    } else {
      Trace("start-up ended by a signal");
    }
  } catch (const std::exception& error) {
    ReportFailure(error.what());
    exitCode = 1;
  }

  if (started) {
    Trace("message loop");
    Application->Run();
    Trace("message loop ended");
  }
  CloseSplash();
  m_signals.SetMainWindow(nullptr);
  ShutDown();
  // Engine threads are done with the log before the engines unload.
  if (m_logHookSet) SetMediaLogHook(nullptr);
  DoneApplication();
  UnloadEngineLibraries();
  Trace("engines unloaded");
  StopModules();
  g_running = nullptr;
  return exitCode;
}

}  // namespace

WideString GetProductName() { return UTF8ToWide(AppConfig.ReadStringA("System", "FullName", kDefaultFullName)); }

const WideString& ProductFullName() { return g_productFullName; }

BOOL FindInstanceWindowProc(HWND hwnd, LPARAM) {
  // Only a window of another process of the program: this process's own windows (the splash
  // of a start-up that is still running, say) never count.
  DWORD process = 0;
  GetWindowThreadProcessId(hwnd, &process);
  if (process == 0 || process == GetCurrentProcessId()) return TRUE;
  const AnsiString fullName = WideToUTF8(g_productFullName);
  char title[256] = {};
  GetWindowTextA(hwnd, title, 255);
  if (fullName.empty() || AnsiString(title).compare(0, fullName.size(), fullName) != 0) return TRUE;
  ShowWindow(hwnd, SW_RESTORE);
  SetForegroundWindow(hwnd);
  return FALSE;
}

void ActivatePreviousInstance() { EnumWindows(&FindInstanceWindowProc, 0); }

namespace {

bool SameFolder(const WideString& a, const WideString& b) {
  return WideIncludeTrailingBackslash(a) == WideIncludeTrailingBackslash(b);
}

// A folder key whose folder this user cannot keep files in takes its default for this run,
// when the default serves; the settings keep what they name. A folder that is merely missing
// and can be made is kept: it is made when it is needed.
void FallBackWhenUnusable(const char16_t* key, const char16_t* caption, const WideString& defaultFolder) {
  const WideString configured = AppConfig.ReadString(u"System", key, u"");
  if (configured.empty() || SameFolder(configured, defaultFolder)) return;
  const AnsiString reason = FolderRefusal(configured);
  if (reason.empty()) return;
  AnsiString defaultRefusal;
  if (!MakeFolder(defaultFolder, defaultRefusal)) {
    WriteLog(Format("The folder \"%s\" of \"%s\" cannot be used (%s), nor its default \"%s\" (%s)",
                    {WideToUTF8(configured), WideToUTF8(key), reason, WideToUTF8(defaultFolder), defaultRefusal}));
    return;
  }
  AppConfig.SetForSession(u"System", key, defaultFolder);
  g_folderFallbacks.push_back({caption, configured, defaultFolder, reason});
  WriteLog(Format("The folder \"%s\" of \"%s\" cannot be used (%s); \"%s\" is used instead",
                  {WideToUTF8(configured), WideToUTF8(key), reason, WideToUTF8(defaultFolder)}));
}

}  // namespace

void InitWorkFolders() {
  WideString programFolder, ignored;
  WideGetAppPaths(u"", u"", programFolder, ignored);
  programFolder = WideIncludeTrailingBackslash(programFolder);
  const WideString name = AppConfig.ReadString(u"System", u"name", u"");
  const WideString temp = GetUserTempPath() + name + u"Temp/";
  const WideString documents = UTF8ToWide(GetMyDocumentsPath()) + name;
  // Run again when the settings refused a write: the values are found set then.
  g_folderFallbacks.clear();

  if (AppConfig.ReadString(u"System", u"TempPath", u"").empty()) {
    if (!WideDirectoryExists(temp)) CreateDirectoryW(temp.c_str(), nullptr);
    AppConfig.WriteString(u"System", u"TempPath", temp);
  }
  if (AppConfig.ReadString(u"System", u"SnapshotPath", u"").empty()) {
    const WideString snapshot = documents + u"/Snapshot";
    ForceDirectoriesW(snapshot);
    AppConfig.WriteString(u"System", u"SnapshotPath", snapshot);
  }
  if (AppConfig.ReadString(u"System", u"ThumbnailPath", u"").empty()) {
    const WideString thumbnails = programFolder + u"Thumbnail/";
    if (!WideDirectoryExists(thumbnails)) CreateDirectoryW(thumbnails.c_str(), nullptr);
    AppConfig.WriteString(u"System", u"ThumbnailPath", thumbnails);
  }
  FallBackWhenUnusable(u"TempPath", u"LBL_Temppath_Caption", temp);
  FallBackWhenUnusable(u"SnapshotPath", u"LBL_Option_Dir_Caption", documents + u"/Snapshot");
  FallBackWhenUnusable(u"ISOOutPath", u"LBL_ISOFolder_Caption", documents + u"/ISO");
  FallBackWhenUnusable(u"DVDFolderOutPath", u"Reset_lblDVDFolder", documents + u"/DVD");
  // Job folders of sessions that were killed would stay for ever; a running instance's stay.
  if (const int removed = RemoveAbandonedJobFolders(AppConfig.ReadString(u"System", u"TempPath", u"")); removed > 0)
    WriteLog("Removed " + std::to_string(removed) + " job folder(s) of sessions no longer running");
}

AnsiString AppExeNameOf(const AnsiString& programFile) {
  const AnsiString name = WideToUTF8(WideExtractFileName(UTF8ToWide(programFile)));
  const size_t dot = name.rfind('.');
  return dot == AnsiString::npos || dot == 0 ? name : name.substr(0, dot);
}

int RunBrantwell(const TStartupSeams& seams) { return TStartup(seams).Run(); }

void MarkStartupMoment(const AnsiString& what) {
  if (!std::getenv("BRANTWELL_DEBUG_OUTPUT")) return;
  struct rusage usage {};
  ::getrusage(RUSAGE_SELF, &usage);
  const long long cpuMs = (static_cast<long long>(usage.ru_utime.tv_sec) + usage.ru_stime.tv_sec) * 1000 +
                          (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
  OutputDebugStringA(("Brantwell: " + what + " (minor faults " + std::to_string(usage.ru_minflt) + ", CPU " +
                      std::to_string(cpuMs) + " ms)\n")
                         .c_str());
}

void SaveForLostDisplay() {
  // Only what a normal end writes: the library's sources and the settings file. The rest of
  // the end (windows, engines) cannot run without the display.
  if (Application) {
    if (auto* form = dynamic_cast<TMainForm*>(Application->MainForm())) {
      // No box can show without the display: standard error says it.
      if (const AnsiString failure = form->SaveSourcesList(); !failure.empty()) {
        std::fprintf(stderr, "brantwell: %s\n", failure.c_str());
        std::fflush(stderr);
      }
    }
  }
  try {
    AppConfig.Flush();
  } catch (const std::exception&) {
    // The settings file keeps what it had.
  }
}
