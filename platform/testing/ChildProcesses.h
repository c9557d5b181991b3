#pragma once

// Tests that run other programs as child processes: the built tools, the test program itself
// under an X server, and the X utilities that look at its windows. A child is started from an
// argument vector (no shell), in the test's environment with some entries replaced, and is
// waited for by the test; its standard output can be read back.

#include <sys/types.h>

#include <string>
#include <vector>

namespace platform::testing {

// True when `program` is an executable file in one of the folders of PATH.
bool OnPath(const std::string& program);

// Starts `arguments` (argv[0] a path, or a name looked up on PATH) with the test's environment,
// each "NAME=value" of `environment` replacing the test's own NAME. The child's process id, or
// -1 when it could not start.
pid_t StartChild(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {});

// Waits for a started child to end: its exit status, 128 plus the number of the signal that
// ended it, or -1 when there is no such child.
int WaitForChild(pid_t pid);

// Starts a child as StartChild does and waits for it: its status as WaitForChild gives it, or
// -1 when it could not start. With `output`, what the child wrote to its standard output is
// put there (whatever its status).
int RunChild(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {},
             std::string* output = nullptr);

// A child a test watches while it runs (a program shown under the test's own X server). A
// program can fail to reach a display that came up a moment ago on a busy machine, so one that
// has ended on its own is started again, a few times at most. Killed and waited for when it
// goes.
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
