// The check program (MediaCheck.h): a look ends as its process ended, whatever the file made it
// do; what the program takes from the check program is this build's answer to its own request
// or nothing; no check process outlives the process that started it; and a library cut short
// is named with how its load ended, in the check program, not here.

#include "engines/media/MediaCheck.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <link.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "engines/media/AvLibraries.h"
#include "platform/testing/ChildProcesses.h"
#include "platform/testing/Watchdog.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define BRANTWELL_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define BRANTWELL_SANITIZED 1
#endif
#endif

namespace {

namespace fs = std::filesystem;
using namespace engines::media;
using Clock = std::chrono::steady_clock;

class BoundsForTheTest {
 public:
  explicit BoundsForTheTest(const LookBounds& bounds) : m_before(CurrentLookBounds()) { SetLookBounds(bounds); }
  ~BoundsForTheTest() { SetLookBounds(m_before); }

 private:
  LookBounds m_before;
};

// A look that grows without end, spins, crashes or sleeps is told for what it is, within the
// bounds given for it; the same server then serves the next look. (The processor time bound is
// reached on a busy machine too: the wall-clock bound is far from it but for the sleep.)
TEST(MediaCheck, EachEndOfALookIsToldAndTheNextLookIsServed) {
  platform::testing::Watchdog watchdog(std::chrono::seconds(240));
  struct Case {
    const char* what;
    LookEnd end;
    int wallSeconds;
  };
  const Case cases[] = {
      {"echo", LookEnd::Done, 60},
#ifndef BRANTWELL_SANITIZED
      // A sanitized build maps a shadow of all memory: no memory bound can hold there.
      {"grow", LookEnd::MemoryBound, 60},
#endif
      {"spin", LookEnd::TimeBound, 60},
      {"crash", LookEnd::Crashed, 60},
      {"sleep", LookEnd::Stalled, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BoundsForTheTest bounds({int64_t{64} << 20, 1, c.wallSeconds});
    const LookAnswer answer = ExerciseInCheckProcess(c.what);
    EXPECT_EQ(int(answer.end), int(c.end)) << answer.reason;
    if (c.end == LookEnd::Done) EXPECT_EQ(answer.bytes, "echo");
    if (c.end == LookEnd::Crashed) {
      EXPECT_EQ(answer.signal, SIGSEGV);
      EXPECT_NE(answer.reason.find("SIGSEGV"), std::string::npos) << answer.reason;
    }
    if (c.end == LookEnd::TimeBound) EXPECT_GE(answer.cpuMs, 900);
    const int server = CheckServerProcess();
    EXPECT_GT(server, 0);
    EXPECT_EQ(int(ExerciseInCheckProcess("echo").end), int(LookEnd::Done));
    EXPECT_EQ(CheckServerProcess(), server) << "the server was started again";
  }
}

// The stand-in of MediaCheck_helper.cpp answers as a check program of another build would, or
// with the answer to another request: nothing it says is taken, and a look is refused as one
// that could not be made.
TEST(MediaCheck, AnAnswerOfAnotherBuildOrToAnotherRequestIsRefused) {
  platform::testing::Watchdog watchdog(std::chrono::seconds(60));
  for (const char* mode : {"other-version", "other-token", "stale"}) {
    SCOPED_TRACE(mode);
    ::setenv("BRANTWELL_CHECK_STAND_IN", mode, 1);
    SetCheckProgram(platform::testing::ThisProgram());
    const LookAnswer answer = ExerciseInCheckProcess("echo");
    EXPECT_EQ(int(answer.end), int(LookEnd::Unavailable)) << answer.bytes;
    EXPECT_TRUE(answer.bytes.empty()) << answer.bytes;
    if (std::string(mode) != "stale") {
      EXPECT_NE(answer.reason.find("not the one of this build"), std::string::npos) << answer.reason;
      const LibraryCheck check = CheckLibrariesInCheckProcess({});
      EXPECT_NE(check.checkRefusal.find(platform::testing::ThisProgram()), std::string::npos) << check.checkRefusal;
      for (const std::string& refusal : check.refusals) EXPECT_EQ(refusal, check.checkRefusal);
    }
  }
  ::unsetenv("BRANTWELL_CHECK_STAND_IN");
  SetCheckProgram("");
  EXPECT_EQ(int(ExerciseInCheckProcess("echo").end), int(LookEnd::Done));
}

// A check program that is not there is said, with its path.
TEST(MediaCheck, AMissingCheckProgramIsNamed) {
  const std::string missing = (fs::temp_directory_path() / "no-such-check-program").string();
  SetCheckProgram(missing);
  const LookAnswer answer = ExerciseInCheckProcess("echo");
  EXPECT_EQ(int(answer.end), int(LookEnd::Unavailable));
  EXPECT_NE(answer.reason.find(missing), std::string::npos) << answer.reason;
  SetCheckProgram("");
}

// The processes of a process's check: its server's and its look's, by their parents.
struct CheckProcesses {
  pid_t server = 0, look = 0;
};
// The process's /proc stat line; empty once it has gone (its file then fails to read, and the
// stream throws).
std::string StatOf(pid_t pid) {
  try {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    return std::string((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  } catch (const std::ios_base::failure&) {
    return {};
  }
}
pid_t ParentOf(pid_t pid) {
  const std::string text = StatOf(pid);
  const size_t close = text.rfind(')');
  if (close == std::string::npos || close + 4 >= text.size()) return 0;
  return std::atoi(text.c_str() + close + 4);
}
bool Running(pid_t pid) {
  const std::string text = StatOf(pid);
  const size_t close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}
std::optional<pid_t> ChildOf(pid_t parent) {
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = std::atoi(name.c_str());
    if (ParentOf(pid) == parent && Running(pid)) return pid;
  }
  return std::nullopt;
}

// Waits in a look that never ends, in a process of its own that the test kills.
TEST(MediaCheckChild, WaitsInALook) {
  SetLookBounds({int64_t{64} << 20, 1, 600});
  ExerciseInCheckProcess("sleep");
}

// The program is killed while a look runs: the server and the look's process end with it.
TEST(MediaCheck, NoCheckProcessOutlivesTheProcessThatStartedIt) {
  platform::testing::Watchdog watchdog(std::chrono::seconds(120));
  const pid_t program =
      platform::testing::StartChild({platform::testing::ThisProgram(), "--gtest_filter=MediaCheckChild.WaitsInALook"});
  ASSERT_GT(program, 0);
  CheckProcesses check;
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  while (Clock::now() < deadline && !check.look) {
    if (!check.server) check.server = ChildOf(program).value_or(0);
    if (check.server) check.look = ChildOf(check.server).value_or(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_GT(check.look, 0) << "no look process under " << program << " (server " << check.server << ")";
  kill(program, SIGKILL);
  platform::testing::WaitForChild(program);
  const auto gone = Clock::now() + std::chrono::seconds(10);
  while (Clock::now() < gone && (Running(check.server) || Running(check.look)))
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(Running(check.server)) << "the server outlived the program";
  EXPECT_FALSE(Running(check.look)) << "the look outlived the program";
}

// Stopped from another thread (the program was told to end): the look under way ends at once,
// its processes with it, and every later look is refused without one.
TEST(MediaCheckChild, StoppingEndsTheLookUnderWayAndRefusesTheNext) {
  SetLookBounds({int64_t{64} << 20, 1, 600});
  ASSERT_EQ(int(ExerciseInCheckProcess("echo").end), int(LookEnd::Done));
  const pid_t server = CheckServerProcess();
  std::optional<pid_t> look;
  std::thread stopper([&] {
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (!(look = ChildOf(server)) && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    StopLooks();
  });
  const LookAnswer answer = ExerciseInCheckProcess("sleep");
  stopper.join();
  ASSERT_TRUE(look.has_value()) << "the look never started";
  EXPECT_EQ(int(answer.end), int(LookEnd::Stopped)) << answer.reason;
  EXPECT_FALSE(Running(server));
  const auto gone = Clock::now() + std::chrono::seconds(10);
  while (Clock::now() < gone && Running(*look)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(Running(*look));
  EXPECT_EQ(int(ExerciseInCheckProcess("echo").end), int(LookEnd::Stopped));
  EXPECT_EQ(CheckServerProcess(), 0);
}

TEST(MediaCheck, StoppingEndsTheLookUnderWayAndRefusesTheNext) {
  platform::testing::Watchdog watchdog(std::chrono::seconds(120));
  EXPECT_TRUE(platform::testing::RunChildTests("MediaCheckChild.StoppingEndsTheLookUnderWayAndRefusesTheNext", {}));
}

// The file the loader finds for library `name`.
fs::path LoadedLibrary(const char* name) {
  void* handle = dlopen(name, RTLD_NOW);
  if (!handle) return {};
  link_map* map = nullptr;
  fs::path path;
  if (dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name) path = fs::canonical(map->l_name);
  dlclose(handle);
  return path;
}

// Each of FFmpeg's libraries cut to its first 20,000 bytes (an upgrade that stopped half way),
// found first: the check program's start names it, says it is damaged or cut short, and how its
// load ended; the libraries before it loaded, and this process goes on.
TEST(MediaCheck, ALibraryCutShortIsNamedWithHowItsLoadEnded) {
  platform::testing::Watchdog watchdog(std::chrono::seconds(300));
  const fs::path root = fs::temp_directory_path() / ("media-check-" + std::to_string(getpid()));
  std::array<const char*, 6> names{};
  const AvLibrary order[] = {AvLibrary::Util, AvLibrary::Resample, AvLibrary::Codec, AvLibrary::Format,
                             AvLibrary::Scale, AvLibrary::Filter};
  for (size_t i = 0; i < names.size(); ++i) names[i] = AvLibraryFile(static_cast<AvLibrary>(i));
  const char* formerPath = std::getenv("LD_LIBRARY_PATH");
  const std::string former = formerPath ? formerPath : "";
  for (AvLibrary library : order) {
    const size_t index = static_cast<size_t>(library);
    SCOPED_TRACE(names[index]);
    const fs::path real = LoadedLibrary(names[index]);
    ASSERT_FALSE(real.empty());
    const fs::path folder = root / names[index];
    fs::create_directories(folder);
    const fs::path cut = folder / names[index];
    {
      std::ifstream in(real, std::ios::binary);
      std::string head(20000, '\0');
      in.read(head.data(), std::streamsize(head.size()));
      std::ofstream(cut, std::ios::binary).write(head.data(), in.gcount());
    }
    // The check program starts with it first on its library path; this process has its
    // libraries already.
    ::setenv("LD_LIBRARY_PATH", folder.c_str(), 1);
    SetCheckProgram("");  // no server running: the check starts one
    const LibraryCheck check = CheckLibrariesInCheckProcess(names);
    if (formerPath)
      ::setenv("LD_LIBRARY_PATH", former.c_str(), 1);
    else
      ::unsetenv("LD_LIBRARY_PATH");
    EXPECT_TRUE(check.checkRefusal.empty()) << check.checkRefusal;
    const std::string& refusal = check.refusals[index];
    EXPECT_NE(refusal.find(cut.string()), std::string::npos) << refusal;
    // However the loader met the cut: it ended the check on a signal, or refused the file.
    const bool ended = refusal.find("is damaged or cut short: loading it ended the check with") != std::string::npos;
    const bool refused = refusal.find(cut.string() + ": ") != std::string::npos;
    EXPECT_TRUE(ended || refused) << refusal;
    for (AvLibrary before : order) {
      if (before == library) break;
      EXPECT_EQ(check.refusals[static_cast<size_t>(before)], "") << names[static_cast<size_t>(before)];
    }
  }
  fs::remove_all(root);
  // The next look starts a server with the libraries of this process's own path.
  SetCheckProgram("");
  EXPECT_EQ(int(ExerciseInCheckProcess("echo").end), int(LookEnd::Done));
}

}  // namespace
