// The main block run in-process against the real engines, in a program folder, home and
// runtime folder of the test's own: the first run's settings and folders, the order of the
// module starts and stops and of the engine managers' start and stop, the splash, the single
// instance with the real program started as a second process, the failure that ends the
// start-up with a message, settings that cannot be saved, and termination signals.

#include "program/app/Startup.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/kernel/Debugger.h"
#include "platform/kernel/Unicode.h"
#include "platform/testing/ChildProcesses.h"
#include "platform/testing/Synthetic.h"
#include "platform/testing/Watchdog.h"
#include "platform/user/WinUser.h"
#include "program/app/Splash.h"
#include "program/app/dialogs/MessageBoxForm.h"
#include "program/app/tests/AsAUser.h"
#include "program/core/Config.h"
#include "program/app/tests/ScratchProgramTest.h"
#include "program/engine/EngineBinding.h"
#include "program/engine/LanguageEngine.h"
#include "rtl/Strings.h"
#include "vcl/Application.h"
#include "vcl/Form.h"

namespace {

namespace fs = std::filesystem;
using app_test::ReadFile;

// Standard error into a file for a scope.
class CapturedStandardError {
 public:
  explicit CapturedStandardError(const fs::path& file) : m_file(file) {
    std::fflush(stderr);
    m_saved = ::dup(STDERR_FILENO);
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, STDERR_FILENO);
    ::close(fd);
  }
  ~CapturedStandardError() { Restore(); }
  std::string Text() {
    Restore();
    return ReadFile(m_file);
  }

 private:
  void Restore() {
    if (m_saved < 0) return;
    std::fflush(stderr);
    ::dup2(m_saved, STDERR_FILENO);
    ::close(m_saved);
    m_saved = -1;
  }
  fs::path m_file;
  int m_saved = -1;
};

// The process's own message box, as the platform shows it: its caption, answered with Enter.
struct MessageBoxAnswer {
  static inline std::vector<std::string> captions, texts;
  static inline HWND answered = nullptr;
  static void Answer(HWND, UINT, UINT_PTR, DWORD) {
    HWND box = FindWindowW(u"#32770", nullptr);
    if (!box || box == answered || !IsWindowVisible(box)) return;
    answered = box;
    char caption[256] = {};
    GetWindowTextA(box, caption, 255);
    captions.push_back(caption);
    auto* form = dynamic_cast<TMessageBoxForm*>(TWinControl::FindControl(box));
    texts.push_back(form ? std::string(form->lblText->Caption()) : std::string());
    platform::testing::KeyPress(VK_RETURN);
  }
};

class MainBlock : public app_test::ScratchProgramTest {
 protected:
  void TearDown() override {
    platform::detail::SetDebuggerStatusFile("");
    ScratchProgramTest::TearDown();
  }

  fs::path Settings() const { return SettingsFile(); }
  std::string LogText() const {
    std::string text;
    if (fs::exists(m_program / "Log"))
      for (const auto& entry : fs::directory_iterator(m_program / "Log")) text += ReadFile(entry.path());
    return text;
  }

  // Runs the main block; `shown` runs once the main window shows, and the window closes after.
  int Run(const std::function<void(TCustomForm*)>& shown = {}, bool closeWhenShown = true) {
    TStartupSeams seams;
    seams.ProgramFileName = "brantwell";
    seams.Trace = [this](const AnsiString& event) {
      m_trace.push_back(event);
      if (event == "splash shown") m_splashShowed = Splash != nullptr && IsWindowVisible(Splash->Handle());
    };
    seams.MainFormShown = [this, shown, closeWhenShown](TCustomForm* form) {
      m_mainShown = true;
      m_splashLeftOpen = Splash != nullptr;
      m_caption = form->Caption();
      if (shown) shown(form);
      if (closeWhenShown) form->Close();
    };
    return RunBrantwell(seams);
  }
  bool Traced(const std::string& event) const {
    return std::find(m_trace.begin(), m_trace.end(), event) != m_trace.end();
  }
  // The traced events among `events`, in the order they happened.
  std::vector<std::string> TracedAmong(const std::vector<std::string>& events) const {
    std::vector<std::string> seen;
    for (const std::string& event : m_trace)
      if (std::find(events.begin(), events.end(), event) != events.end()) seen.push_back(event);
    return seen;
  }

  std::vector<std::string> m_trace;
  bool m_mainShown = false;
  bool m_splashShowed = false;
  bool m_splashLeftOpen = false;
  AnsiString m_caption;
};

TEST_F(MainBlock, FirstRunMakesTheWorkFoldersAndStartsAndStopsEverythingOnceInOrder) {
  MakeProgramFolder();
  ASSERT_EQ(Run([](TCustomForm*) {
              // The media engines' own lines reach the program's log.
              int32_t status = 0;
              EXPECT_EQ(DecoderLibrary.QVDCreate(u"/nonexistent/clip-for-the-log.mp4", nullptr, &status, 0), 0u);
            }),
            0);
  EXPECT_TRUE(m_mainShown);
  EXPECT_TRUE(m_splashShowed);
  EXPECT_FALSE(m_splashLeftOpen);
  EXPECT_EQ(Splash, nullptr);
  EXPECT_EQ(m_caption, "Zelvantic Brantwell");

  const std::string settings = ReadFile(Settings());
  const fs::path temp = m_home / ".cache" / "BrantwellTemp";
  const fs::path snapshots = m_home / "Documents" / "Brantwell" / "Snapshot";
  EXPECT_NE(settings.find("TempPath=" + temp.string() + "/"), std::string::npos) << settings;
  EXPECT_NE(settings.find("SnapshotPath=" + snapshots.string() + "\n"), std::string::npos) << settings;
  EXPECT_NE(settings.find("ThumbnailPath=" + (m_program / "Thumbnail").string() + "/"), std::string::npos) << settings;
  EXPECT_NE(settings.find("AppExeName=brantwell\n"), std::string::npos) << settings;
  EXPECT_TRUE(fs::is_directory(temp));
  EXPECT_TRUE(fs::is_directory(snapshots));
  EXPECT_TRUE(fs::is_directory(m_program / "Thumbnail"));

  // One start line, with the product's full name and the program's three-number version.
  const std::string log = LogText();
  const size_t line = log.find("==Zelvantic Brantwell(Version: ");
  ASSERT_NE(line, std::string::npos) << log;
  EXPECT_EQ(log.find("==Zelvantic Brantwell(Version: ", line + 1), std::string::npos) << log;
  const size_t versionEnd = log.find(")===", line);
  ASSERT_NE(versionEnd, std::string::npos);
  const std::string version = log.substr(line + 31, versionEnd - line - 31);
  EXPECT_EQ(std::count(version.begin(), version.end(), '.'), 2) << version;

  EXPECT_NE(log.find("clip-for-the-log.mp4"), std::string::npos) << log;

  const std::vector<std::string> modules = {"start imaging", "start skin",  "start network",  "start controls",
                                            "start fc",      "start form reader", "start engine poster",
                                            "start dialog presenters", "stop dialog presenters", "stop engine poster", "stop controls", "stop network", "stop skin",
                                            "stop imaging"};
  EXPECT_EQ(TracedAmong(modules), modules);
  const std::vector<std::string> steps = {"start engine poster", "work folders",     "skin",
                                          "language",            "splash shown",     "engines started",
                                          "main window shown",   "message loop ended", "MLClose",
                                          "encoder manager stop", "transition manager stop", "decoder manager stop",
                                          "engines unloaded",    "stop engine poster"};
  EXPECT_EQ(TracedAmong(steps), steps);
  // Each manager is stopped once: the unloading finds them stopped.
  EXPECT_FALSE(DecoderLibrary.Started());
  EXPECT_EQ(EncoderLibrary.EngineHandle(), 0);
  EXPECT_FALSE(TransitionManagerStarted());
  EXPECT_FALSE(DecoderLibrary.Loaded());
}

TEST_F(MainBlock, UnderADebuggerThereIsNoSplash) {
  MakeProgramFolder();
  std::ofstream(m_root / "status") << "Name:\tbrantwell\nTracerPid:\t4242\n";
  platform::detail::SetDebuggerStatusFile((m_root / "status").string());
  ASSERT_EQ(Run(), 0);
  EXPECT_TRUE(m_mainShown);
  EXPECT_FALSE(Traced("splash shown"));
  EXPECT_TRUE(Traced("engines started"));
}

TEST_F(MainBlock, SettingsThatHaveValuesAreLeftAloneAndTheFullNameNamesEverything) {
  const fs::path missingTemp = m_root / "not-there" / "temp";
  MakeProgramFolder({}, "[System]\nFullName=Acme Disc Studio\nname=Acme\nTempPath=" + missingTemp.string() +
                            "\nDefLanguage=Klingon\n");
  ASSERT_EQ(Run([](TCustomForm*) {
              // The stored language does not load: English stands in for it.
              EXPECT_EQ(LanguageText(u"BTN_OK_Caption"), u"OK");
            }),
            0);
  EXPECT_EQ(m_caption, "Acme Disc Studio");
  // The main window makes the temporary folder the settings name when it is created.
  EXPECT_TRUE(fs::is_directory(missingTemp));
  const std::string settings = ReadFile(Settings());
  EXPECT_NE(settings.find("TempPath=" + missingTemp.string() + "\n"), std::string::npos) << settings;
  EXPECT_NE(settings.find("DefLanguage=Klingon"), std::string::npos) << settings;
  EXPECT_TRUE(fs::is_directory(m_home / "Documents" / "Acme" / "Snapshot"));
  EXPECT_NE(LogText().find("==Acme Disc Studio(Version: "), std::string::npos);
}

TEST_F(MainBlock, WithoutAFullNameTheDefaultNameServesTheCaptionToo) {
  MakeProgramFolder({}, "[System]\nname=Brantwell\n");
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(m_caption, "Zelvantic Brantwell");
}

TEST_F(MainBlock, ASecondProcessRaisesTheFirstWindowAndEndsWritingNothing) {
  MakeProgramFolder();
  int childStatus = -1;
  bool childEnded = false;
  std::string settingsBefore, logBefore;
  ASSERT_EQ(Run([&](TCustomForm* form) {
              HWND window = form->Handle();
              ShowWindow(window, SW_MINIMIZE);
              platform::testing::RunUntilIdle();
              ASSERT_TRUE(IsIconic(window));
              settingsBefore = ReadFile(Settings());
              logBefore = LogText();

              const pid_t child = platform::testing::StartChild({BRANTWELL_EXECUTABLE});
              ASSERT_GT(child, 0);
              // The first process keeps handling messages while the second asks for its window.
              platform::testing::RunUntil(
                  [&] {
                    const std::optional<int> status = platform::testing::WaitForChild(child, std::chrono::milliseconds(0));
                    if (!status) return false;
                    childEnded = true;
                    childStatus = *status;
                    return true;
                  },
                  10000);
              if (!childEnded) platform::testing::EndChild(child);
              platform::testing::RunUntilIdle();
              EXPECT_FALSE(IsIconic(window));
              EXPECT_EQ(GetForegroundWindow(), window);
              EXPECT_EQ(ReadFile(Settings()), settingsBefore);
              EXPECT_EQ(LogText(), logBefore);
            }),
            0);
  ASSERT_TRUE(childEnded) << "the second process did not end within 10 s";
  EXPECT_EQ(childStatus, 0);
}

TEST_F(MainBlock, TheSearchForARunningCopyPassesOverThisProcesssOwnWindows) {
  MakeProgramFolder();
  ASSERT_EQ(Run([](TCustomForm* form) {
              HWND window = form->Handle();
              ShowWindow(window, SW_MINIMIZE);
              platform::testing::RunUntilIdle();
              ActivatePreviousInstance();
              platform::testing::RunUntilIdle();
              EXPECT_TRUE(IsIconic(window));
              EXPECT_EQ(FindInstanceWindowProc(window, 0), TRUE);
            }),
            0);
}

TEST_F(MainBlock, AStartUpThatCannotGoOnShowsWhyAndEndsWithOne) {
  MakeProgramFolder({"QMPlayer.so"});
  MessageBoxAnswer::captions.clear();
  MessageBoxAnswer::answered = nullptr;
  const UINT_PTR timer = SetTimer(nullptr, 0, 50, &MessageBoxAnswer::Answer);
  CapturedStandardError captured(m_root / "stderr.txt");
  const int exitCode = Run();
  const std::string errors = captured.Text();
  KillTimer(nullptr, timer);

  EXPECT_EQ(exitCode, 1);
  EXPECT_FALSE(m_mainShown);
  ASSERT_EQ(MessageBoxAnswer::captions.size(), 1u);
  EXPECT_EQ(MessageBoxAnswer::captions[0], "Zelvantic Brantwell");
  // The reason on one line of its own.
  const size_t start = errors.find("brantwell: ");
  ASSERT_NE(start, std::string::npos) << errors;
  const std::string line = errors.substr(start, errors.find('\n', start) - start);
  EXPECT_NE(line.find("QMPlayer"), std::string::npos) << errors;
  // What started is stopped: the managers, the engines and the modules.
  EXPECT_FALSE(DecoderLibrary.Started());
  EXPECT_FALSE(TransitionManagerStarted());
  EXPECT_FALSE(DataProcessLibrary.Loaded());
  EXPECT_TRUE(Traced("stop imaging"));
}

// Settings that cannot be saved do not stop the program: it starts with what it could read
// and its defaults in memory, makes its folders, tells why the settings will not be kept, and
// leaves the settings file as it found it.
TEST_F(MainBlock, SettingsThatCannotBeSavedAreKeptInMemoryAndTheMessageSaysWhy) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
    const char* reason;
  };
  const Case cases[] = {
      {"a folder", [](const fs::path& file) { fs::create_directory(file); }, "it is a folder"},
      {"a FIFO", [](const fs::path& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }, "it is not a file"},
      {"larger than settings are",
       [](const fs::path& file) {
         std::ofstream(file) << "[System]\nname=Huge\n";
         fs::resize_file(file, (size_t{64} << 20) + 1);
       },
       "it is larger than 64 MiB"},
      {"read-only",
       [](const fs::path& file) {
         std::ofstream(file) << "[System]\nFullName=Acme Disc Studio\nname=Acme\n";
         fs::permissions(file, fs::perms::owner_read, fs::perm_options::replace);
       },
       "Access is denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (std::string(c.name) == "read-only" && ::geteuid() == 0) continue;
    for (const auto& entry : fs::directory_iterator(m_program)) fs::remove_all(entry.path());
    fs::remove_all(m_home);
    fs::create_directories(m_home);
    MakeProgramFolder();
    fs::remove(Settings());
    c.make(Settings());
    const fs::file_status before = fs::status(Settings());
    const std::string contentBefore = fs::is_regular_file(before) && fs::file_size(Settings()) < 4096 ? ReadFile(Settings()) : "";
    m_trace.clear();
    m_mainShown = false;
    MessageBoxAnswer::captions.clear();
    MessageBoxAnswer::answered = nullptr;
    WideString tempPath;
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, &MessageBoxAnswer::Answer);
    CapturedStandardError captured(m_root / "stderr.txt");
    const int exitCode = Run([&](TCustomForm*) { tempPath = AppConfig.ReadString(u"System", u"TempPath", u""); });
    const std::string errors = captured.Text();
    KillTimer(nullptr, timer);

    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(m_mainShown);
    EXPECT_TRUE(Traced("settings kept in memory"));
    ASSERT_EQ(MessageBoxAnswer::captions.size(), 1u);
    // The session's settings hold what the start-up set, and its folders exist.
    EXPECT_FALSE(tempPath.empty());
    EXPECT_TRUE(fs::is_directory(platform::Utf16ToUtf8(tempPath)));
    const std::string line = "brantwell: the settings cannot be saved in \"" + Settings().string() + "\": " + c.reason;
    EXPECT_NE(errors.find(line), std::string::npos) << errors;
    // Nothing was written over the settings, whatever they are.
    EXPECT_EQ(fs::status(Settings()).type(), before.type());
    if (!contentBefore.empty()) {
      EXPECT_EQ(ReadFile(Settings()), contentBefore);
    } else if (fs::is_regular_file(before)) {
      EXPECT_EQ(fs::file_size(Settings()), (size_t{64} << 20) + 1);
    }
  }
  // The read-only file's values were read: its full name named the window.
  if (::geteuid() != 0) {
    EXPECT_EQ(m_caption, "Acme Disc Studio");
  }
}

// A user whose settings file they may not replace (run as such a user), naming a temporary
// folder that cannot be made, gets one box at start: the settings are not kept, and the folder
// used instead serves this session, as does any folder chosen now (nothing promises a choice
// kept for later).
TEST_F(MainBlock, ReadOnlySettingsAndAFolderUsedInsteadAreSaidInOneBox) {
  if (!app_test::GoOnAsAUser()) return;
  MakeProgramFolder();
  const fs::path blocker = m_root / "a-file";
  std::ofstream(blocker) << "x";
  const std::string configured = (blocker / "temp").string() + "/";
  fs::remove(Settings());
  std::ofstream(Settings()) << "[System]\nFullName=Acme Disc Studio\nname=Acme\nTempPath=" << configured << "\n";
  fs::permissions(Settings(), fs::perms::owner_read, fs::perm_options::replace);
  MessageBoxAnswer::captions.clear();
  MessageBoxAnswer::texts.clear();
  MessageBoxAnswer::answered = nullptr;
  const UINT_PTR timer = SetTimer(nullptr, 0, 50, &MessageBoxAnswer::Answer);
  CapturedStandardError captured(m_root / "stderr.txt");
  const int exitCode = Run();
  const std::string errors = captured.Text();
  KillTimer(nullptr, timer);
  EXPECT_EQ(exitCode, 0);
  EXPECT_TRUE(Traced("settings kept in memory"));
  ASSERT_EQ(MessageBoxAnswer::texts.size(), 1u) << "one box, not one for the settings and another for the folder";
  const std::string& text = MessageBoxAnswer::texts[0];
  EXPECT_NE(text.find("The settings cannot be saved in \"" + Settings().string() + "\": Access is denied."), std::string::npos)
      << text;
  EXPECT_NE(text.find("Temporary folder: \"" + configured + "\" cannot be used (it cannot be made: \"" + blocker.string() +
                      "\" is not a folder)"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("used until the program closes"), std::string::npos) << text;
  EXPECT_EQ(text.find("from now on"), std::string::npos) << "a choice is promised for later: " << text;
  // Both are said on standard error too.
  EXPECT_NE(errors.find("brantwell: the settings cannot be saved"), std::string::npos) << errors;
  EXPECT_NE(errors.find("Temporary folder: \"" + configured), std::string::npos) << errors;
}

// A termination signal from outside ends the program wherever it is: in the message box of a
// start-up that cannot go on (before any main window exists), and in the box that says the
// settings will not be kept (over the main window). The program is run as the user runs it, in
// a process of its own; the box shows right after its line on standard error.
TEST_F(MainBlock, ATerminationSignalEndsTheProgramWhileAMessageBoxWaits) {
  platform::testing::Watchdog watchdog(std::chrono::seconds(240));
  struct Case {
    const char* name;
    std::set<std::string> leaveOut;
    bool settingsAreAFolder;
    const char* line;
    int exitCode;
  };
  const Case cases[] = {
      {"start-up failure", {"QMPlayer.so"}, false, "brantwell: ", 1},
      {"settings not kept", {}, true, "brantwell: the settings cannot be saved", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& entry : fs::directory_iterator(m_program)) fs::remove_all(entry.path());
    MakeProgramFolder(c.leaveOut);
    if (c.settingsAreAFolder) {
      fs::remove(Settings());
      fs::create_directory(Settings());
    }
    const fs::path errors = m_root / "program-stderr.txt";
    const int file = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(file, 0);
    const pid_t child = platform::testing::StartChild({BRANTWELL_EXECUTABLE}, {}, {{file, STDERR_FILENO}});
    ::close(file);
    ASSERT_GT(child, 0);
    const auto waitFor = [&](const std::function<bool()>& done, std::chrono::seconds limit) {
      for (const auto deadline = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < deadline;) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      return done();
    };
    const bool boxShown = waitFor([&] { return ReadFile(errors).find(c.line) != std::string::npos; }, std::chrono::seconds(60));
    EXPECT_TRUE(boxShown) << ReadFile(errors);
    ::kill(child, SIGTERM);
    const std::optional<int> status = platform::testing::WaitForChild(child, std::chrono::seconds(60));
    if (!status) platform::testing::EndChild(child);
    ASSERT_TRUE(status.has_value()) << "the program went on after SIGTERM";
    EXPECT_EQ(*status, c.exitCode) << "(128 and more: ended by a signal)";
  }
}

// The id of this process's thread named `name`, or 0.
pid_t ThreadNamed(const std::string& name) {
  for (const auto& task : fs::directory_iterator("/proc/self/task")) {
    std::string comm = ReadFile(task.path() / "comm");
    if (!comm.empty() && comm.back() == '\n') comm.pop_back();
    if (comm == name) return static_cast<pid_t>(std::stol(task.path().filename().string()));
  }
  return 0;
}

// The signal may reach any thread: the GUI thread, or the thread that waits to hear of it,
// whose wait the signal interrupts. A termination request and a hang-up (the terminal the
// program was started from closed) close it alike.
TEST_F(MainBlock, ATerminationSignalClosesTheMainWindowLikeItsCloseButton) {
  platform::testing::Watchdog watchdog(std::chrono::seconds(240));
  const std::pair<const char*, std::function<void(TCustomForm*, int)>> ways[] = {
      {"to the GUI thread", [](TCustomForm*, int number) { ::raise(number); }},
      {"to the thread that waits for it",
       [](TCustomForm* form, int number) {
         const pid_t watcher = ThreadNamed("signals");
         EXPECT_NE(watcher, 0) << "no thread waits for the signal";
         if (watcher)
           ::syscall(SYS_tgkill, ::getpid(), watcher, number);
         else
           form->Close();
       }},
  };
  for (const int number : {SIGTERM, SIGHUP}) {
    for (const auto& [name, send] : ways) {
      SCOPED_TRACE(std::string(strsignal(number)) + " " + name);
      m_trace.clear();
      for (const auto& entry : fs::directory_iterator(m_program)) fs::remove_all(entry.path());
      MakeProgramFolder();
      struct sigaction before = {};
      ::sigaction(number, nullptr, &before);
      platform::detail::SetDebuggerStatusFile("/nonexistent");  // no splash: quicker
      const int exitCode = Run([&, number = number](TCustomForm* form) { send(form, number); }, false);
      EXPECT_EQ(exitCode, 0);
      EXPECT_TRUE(Traced("message loop ended"));
      EXPECT_TRUE(Traced("decoder manager stop"));
      // The handler is the program's only while it runs.
      struct sigaction now = {};
      ::sigaction(number, nullptr, &now);
      EXPECT_EQ(now.sa_handler, before.sa_handler);
    }
  }
}

// A closed terminal may send its hang-up twice (the shell passes it on, and the kernel sends it
// once the shell has gone): the program closes as after one, where a second termination
// request would end it at once. A program started to outlive its terminal (nohup) ignores the
// hang-up all its run.
TEST_F(MainBlock, AHangUpComingTwiceClosesTheProgramAsOnceAndOneToIgnoreIsIgnored) {
  platform::testing::Watchdog watchdog(std::chrono::seconds(240));
  platform::detail::SetDebuggerStatusFile("/nonexistent");
  MakeProgramFolder();
  EXPECT_EQ(Run([](TCustomForm*) { ::raise(SIGHUP), ::raise(SIGHUP); }, false), 0);
  EXPECT_TRUE(Traced("message loop ended"));
  EXPECT_TRUE(Traced("decoder manager stop"));

  for (const auto& entry : fs::directory_iterator(m_program)) fs::remove_all(entry.path());
  MakeProgramFolder();
  struct sigaction ignore = {}, before = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGHUP, &ignore, &before);
  bool ignored = false;
  EXPECT_EQ(Run([&](TCustomForm*) {
              struct sigaction now = {};
              ::sigaction(SIGHUP, nullptr, &now);
              ignored = now.sa_handler == SIG_IGN;
            }),
            0);
  EXPECT_TRUE(ignored) << "the program took the hang-up it was started to ignore";
  ::sigaction(SIGHUP, &before, nullptr);
}

TEST(AppExeName, IsTheFileNameWithoutItsExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"brantwell", "brantwell"},
      {"/opt/brantwell/brantwell", "brantwell"},
      {"Brantwell.exe", "Brantwell"},
      {"/a/b/dvd.maker.bin", "dvd.maker"},
      {".hidden", ".hidden"},
  };
  for (const auto& [file, name] : cases) EXPECT_EQ(AppExeNameOf(file), name) << file;
}

}  // namespace
