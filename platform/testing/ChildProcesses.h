#pragma once

// Tests that run other programs as child processes: the built tools, the test program itself
// under an X server, and the X utilities that look at its windows. A child is started from an
// argument vector (no shell), in the test's environment with some entries replaced, and is
// waited for by the test; its standard output can be read back.
//
// No child outlives the test that started it. Each child leads a process group of its own, so
// that what it starts in turn is ended with it, and dies with the test program
// (PR_SET_PDEATHSIG: when the thread that started it ends, so start children that outlive a
// thread from the test's own thread). A child still running when its test ends (a failed
// assertion returned early, an exception) is ended then; one started outside any test (a
// suite's set-up) when the test program ends. A test program that ends on a signal, by exit()
// (Xlib's default error handler) or by its watchdog ends every child first.

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform::testing {

// True when `program` is an executable file in one of the folders of PATH.
bool OnPath(const std::string& program);

// Starts `arguments` (argv[0] a path, or a name looked up on PATH) with the test's environment,
// each "NAME=value" of `environment` replacing the test's own NAME, and each plain "NAME"
// removing it. Each pair of `descriptors`
// (a descriptor of the test, the number the child gets it as) is handed to the child; the
// child inherits no other descriptor that is close-on-exec. The child's process id, or -1 when
// it could not start.
pid_t StartChild(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {},
                 const std::vector<std::pair<int, int>>& descriptors = {});

// Waits for a started child to end: its exit status, 128 plus the number of the signal that
// ended it, or -1 when there is no such child. What the child left running in its process
// group is ended.
int WaitForChild(pid_t pid);

// Waits at most `limit` for a started child to end: its status as WaitForChild gives it, or
// nothing while it still runs.
std::optional<int> WaitForChild(pid_t pid, std::chrono::milliseconds limit);

// Ends a started child and its process group and waits for it; nothing when it has already
// been waited for. With a `grace` period the group is asked first (SIGTERM), so that a server
// removes its sockets and lock files, and killed (SIGKILL) only when still there after it.
void EndChild(pid_t pid, std::chrono::milliseconds grace = std::chrono::milliseconds(0));

// Ends the process group of every started child that has not been waited for. Safe in a
// signal handler; the watchdog calls it before it ends the test program.
void EndChildren();

// What RunChild keeps of what a child writes.
enum class Captured { Output, OutputAndErrors };

// Starts a child as StartChild does and waits for it: its status as WaitForChild gives it, or
// -1 when it could not start. With `output`, what the child wrote to its standard output (and
// with OutputAndErrors to its standard error, in the order written) is put there, whatever its
// status.
int RunChild(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {},
             std::string* output = nullptr, Captured captured = Captured::Output);

// The path of the running test program.
std::string ThisProgram();

// Runs this test program again as a child with `--gtest_filter=filter` (and `arguments`), for
// checks that need a process of their own (a display started under an X server of the test's
// own, say), in the test's environment changed by `environment` as StartChild does. What the
// child prints is passed on as it comes, its test runner's "[  SKIPPED ]" marks written
// "[ CHILD SKIPPED ]": the runner that runs the calling test reads a test as skipped from
// that mark, and the calling test's result must be its own. Success when the child ran at
// least one test and ended with status 0 having skipped none (a check that skipped did not
// run: the caller checks beforehand what the child needs); else a failure that says which.
::testing::AssertionResult RunChildTests(const std::string& filter, const std::vector<std::string>& environment,
                                         const std::vector<std::string>& arguments = {});

// A child a test watches while it runs (a program shown under the test's own X server). A
// program can fail to reach a display that came up a moment ago on a busy machine, so one that
// has ended on its own is started again, a few times at most. Ended with its process group and
// waited for when it goes.
class KeptChild {
 public:
  KeptChild(std::vector<std::string> arguments, std::vector<std::string> environment, int restarts = 3);
  ~KeptChild();
  KeptChild(const KeptChild&) = delete;
  KeptChild& operator=(const KeptChild&) = delete;

  // Starts the child again when it has ended; false once it has ended more often than allowed
  // (or could not start).
  bool Keep();
  bool Started() const { return m_pid > 0; }

 private:
  std::vector<std::string> m_arguments, m_environment;
  int m_restartsLeft;
  pid_t m_pid = -1;
};

}  // namespace platform::testing
