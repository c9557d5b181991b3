// The child runner of tests: statuses and output, the environment an entry replaces, a
// watched child started again when it ends on its own, a bounded number of times, no child,
// nor what it started, outliving the test program however that ends, and the checks of a
// child test program passed on as the calling test's own result.

#include "platform/testing/ChildProcesses.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <sstream>
#include <thread>

#include "platform/testing/Watchdog.h"

namespace {

using namespace std::chrono_literals;
using platform::testing::KeptChild;
using platform::testing::RunChild;
using platform::testing::StartChild;
namespace fs = std::filesystem;

TEST(ChildProcesses, StatusOutputAndReplacedEnvironment) {
  std::string output;
  EXPECT_EQ(RunChild({"/bin/sh", "-c", "printf '%s' \"$BRANTWELL_CHILD_TEST\"; exit 3"},
                     {"BRANTWELL_CHILD_TEST=given"}, &output),
            3);
  EXPECT_EQ(output, "given");
  EXPECT_EQ(RunChild({"/bin/sh", "-c", "kill -9 $$"}), 128 + 9);
  EXPECT_EQ(RunChild({"/nonexistent/program"}), -1);
}

TEST(ChildProcesses, AKeptChildThatEndsIsStartedAgainAFewTimes) {
  const auto counter = std::filesystem::temp_directory_path() / ("kept-child-" + std::to_string(getpid()));
  std::filesystem::remove(counter);
  {
    // Each start leaves a line and ends at once: the first start and two more.
    KeptChild child({"/bin/sh", "-c", "echo x >> '" + counter.string() + "'"}, {}, 2);
    ASSERT_TRUE(child.Started());
    bool kept = true;
    for (int i = 0; i < 200 && kept; ++i) {
      kept = child.Keep();
      std::this_thread::sleep_for(10ms);
    }
    EXPECT_FALSE(kept);
  }
  std::ifstream lines(counter);
  int starts = 0;
  for (std::string line; std::getline(lines, line);) ++starts;
  EXPECT_EQ(starts, 3);
  std::filesystem::remove(counter);
  // One that keeps running is left running, and killed when it goes.
  KeptChild running({"/bin/sleep", "30"}, {});
  EXPECT_TRUE(running.Keep());
  EXPECT_TRUE(running.Keep());
}

// True once `pid` is no process, or one that has ended and waits to be reaped.
bool Gone(pid_t pid) {
  if (kill(pid, 0) != 0) return errno == ESRCH;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const size_t close = line.rfind(')');
  return close != std::string::npos && line.size() > close + 2 && line[close + 2] == 'Z';
}

// Run by the next test as a child test program: starts a shell that starts a sleeper of its
// own, and when both run, ends as BRANTWELL_SLEEPER_END says.
TEST(ChildProcessesChild, EndsWithASleeperRunning) {
  const char* ids = std::getenv("BRANTWELL_SLEEPER_IDS");
  const char* end = std::getenv("BRANTWELL_SLEEPER_END");
  if (!ids || !end) GTEST_SKIP() << "only run as a child";
  const std::string file = ids;
  ASSERT_GT(StartChild({"/bin/sh", "-c", "sleep 300 & echo $! $$ > \"$0.part\" && mv \"$0.part\" \"$0\"; wait", file}),
            0);
  for (int i = 0; i < 6000 && !fs::exists(file); ++i) std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(fs::exists(file));
  const std::string how = end;
  if (how == "watchdog") {
    platform::testing::Watchdog watchdog(1s);
    std::this_thread::sleep_for(120s);
  } else if (how == "signal") {
    raise(SIGTERM);
  } else if (how == "exit") {
    std::exit(1);  // as Xlib's default error handler ends a program
  }
  // "return": the test ends with its child running.
}

TEST(ChildProcesses, NoChildOutlivesTheTestProgramHoweverItEnds) {
  std::string self(4096, '\0');
  self.resize(static_cast<size_t>(readlink("/proc/self/exe", self.data(), self.size())));
  struct Case {
    const char* end;
    int status;
  };
  for (const Case& c : {Case{"watchdog", 128 + SIGABRT}, Case{"signal", 128 + SIGTERM}, Case{"exit", 1},
                        Case{"return", 0}}) {
    SCOPED_TRACE(c.end);
    const fs::path ids = fs::temp_directory_path() / ("sleeper-ids-" + std::to_string(getpid()));
    fs::remove(ids);
    EXPECT_EQ(RunChild({self, "--gtest_filter=ChildProcessesChild.EndsWithASleeperRunning"},
                       {"BRANTWELL_SLEEPER_IDS=" + ids.string(), std::string("BRANTWELL_SLEEPER_END=") + c.end}),
              c.status);
    pid_t sleeper = 0, shell = 0;
    std::ifstream(ids) >> sleeper >> shell;
    fs::remove(ids);
    ASSERT_GT(sleeper, 0);
    ASSERT_GT(shell, 0);
    bool gone = false;
    for (int i = 0; i < 1000 && !gone; ++i) {
      gone = Gone(sleeper) && Gone(shell);
      if (!gone) std::this_thread::sleep_for(10ms);
    }
    EXPECT_TRUE(gone) << "the shell " << shell << " or its sleeper " << sleeper << " outlived the test program";
    if (!gone) {
      kill(sleeper, SIGKILL);
      kill(shell, SIGKILL);
    }
  }
}

// Run by the next test as a child test program: passes, skips or fails as
// BRANTWELL_CHILD_CHECK says.
TEST(ChildProcessesChild, ACheckOfAChildTestProgram) {
  const char* how = std::getenv("BRANTWELL_CHILD_CHECK");
  if (!how) GTEST_SKIP() << "only run as a child";
  if (std::string(how) == "skip") GTEST_SKIP() << "skipped as asked";
  EXPECT_EQ(std::string(how), "pass") << "failed as asked";
}

// What the child prints reaches the calling test's output without the skip marks the runner
// would take for the caller's own; a skipped check, a failed one, and a filter that matched
// none are the caller's failures.
TEST(ChildProcesses, AChildTestProgramsSkipsAndFailuresAreTheCallersFailures) {
  struct Case {
    const char* how;
    const char* test;
    bool success;
    const char* said;  // in the failure's message
  };
  for (const Case& c : {Case{"pass", "ACheckOfAChildTestProgram", true, ""},
                        Case{"skip", "ACheckOfAChildTestProgram", false, "skipped ChildProcessesChild.ACheckOfAChildTestProgram"},
                        Case{"fail", "ACheckOfAChildTestProgram", false, "exit status 1"},
                        Case{"pass", "NoSuchCheck", false, "no test matched"}}) {
    SCOPED_TRACE(std::string(c.how) + " " + c.test);
    ::testing::internal::CaptureStdout();
    const ::testing::AssertionResult result = platform::testing::RunChildTests(
        std::string("ChildProcessesChild.") + c.test, {std::string("BRANTWELL_CHILD_CHECK=") + c.how});
    const std::string relayed = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(static_cast<bool>(result), c.success) << result.message();
    EXPECT_NE(std::string(result.message()).find(c.said), std::string::npos) << result.message();
    EXPECT_EQ(relayed.find("[  SKIPPED ]"), std::string::npos) << relayed;
    if (std::string(c.test) != "NoSuchCheck")
      EXPECT_NE(relayed.find("[ RUN      ] ChildProcessesChild.ACheckOfAChildTestProgram"), std::string::npos) << relayed;
    if (std::string(c.how) == "skip") EXPECT_NE(relayed.find("skipped as asked"), std::string::npos) << relayed;
  }
}

}  // namespace
