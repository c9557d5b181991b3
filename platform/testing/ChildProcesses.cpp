#include "platform/testing/ChildProcesses.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <utility>

extern char** environ;

namespace platform::testing {

namespace {

// The children started and not yet waited for. A table of atomics, not a container, so that a
// signal handler can read it: a slot is free while its pid is 0, and taken but not yet filled
// while it is -1.
struct Slot {
  std::atomic<pid_t> pid{0};
  std::atomic<pid_t> starter{0};                  // the process that started it (not a forked copy)
  std::atomic<const void*> test{nullptr};         // the test it belongs to; null: the program
};
constexpr int kSlots = 1024;
Slot g_slots[kSlots];

void Register(pid_t pid) {
  const void* test = ::testing::UnitTest::GetInstance()->current_test_info();
  for (Slot& slot : g_slots) {
    pid_t free = 0;
    if (!slot.pid.compare_exchange_strong(free, -1)) continue;
    slot.test.store(test);
    slot.starter.store(getpid());
    slot.pid.store(pid);
    return;
  }
  std::fprintf(stderr, "child processes: more than %d children at once; child %d is not tracked\n", kSlots,
               static_cast<int>(pid));
}

// True when `pid` was registered (and is no longer).
bool Unregister(pid_t pid) {
  for (Slot& slot : g_slots) {
    pid_t expected = pid;
    if (slot.pid.compare_exchange_strong(expected, 0)) return true;
  }
  return false;
}

// The group leader and whatever it left in its group. Signal-safe.
void KillGroup(pid_t pid) {
  ::kill(-pid, SIGKILL);
  ::kill(pid, SIGKILL);
}

int StatusOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

// Ends the children a test left running when the test ends: by then its body, its fixture and
// their destructors have run, so anything still registered for it was left behind.
class EndChildrenOfTest : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo& test) override {
    const pid_t self = getpid();
    for (Slot& slot : g_slots) {
      const pid_t pid = slot.pid.load();
      if (pid > 0 && slot.test.load() == &test && slot.starter.load() == self) {
        std::fprintf(stderr, "child processes: %s.%s left child %d running; ended it\n", test.test_suite_name(),
                     test.name(), static_cast<int>(pid));
        EndChild(pid);
      }
    }
  }
};

struct sigaction g_previous[NSIG];

void OnFatalSignal(int signal, siginfo_t* info, void*) {
  EndChildren();
  ::sigaction(signal, &g_previous[signal], nullptr);
  // A fault happens again when the handler returns, and then reaches the previous handler (a
  // sanitizer's report); a sent signal is sent again.
  const bool fault = (signal == SIGSEGV || signal == SIGBUS || signal == SIGFPE || signal == SIGILL) && info &&
                     info->si_code > 0;
  if (!fault) ::raise(signal);
}

// Once per test program, before its first child: the listener, the signal handlers and the
// exit handler that end the children.
void InstallEnders() {
  static std::once_flag once;
  std::call_once(once, [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new EndChildrenOfTest);
    for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGPIPE}) {
      struct sigaction previous {};
      if (::sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) continue;
      g_previous[signal] = previous;
      struct sigaction action {};
      action.sa_sigaction = &OnFatalSignal;
      action.sa_flags = SA_SIGINFO | SA_RESTART | SA_ONSTACK;
      sigemptyset(&action.sa_mask);
      ::sigaction(signal, &action, nullptr);
    }
    std::atexit([] { EndChildren(); });
  });
}

// The file to run for `program`: itself when it names a folder, else the first match on PATH.
std::optional<std::string> Resolve(const std::string& program) {
  if (program.find('/') != std::string::npos) return program;
  const char* path = getenv("PATH");
  const std::string all = path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  while (start <= all.size()) {
    const size_t end = all.find(':', start);
    const std::string dir = all.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return std::nullopt;
}

// The NAME of an environment entry "NAME=value", or of a plain "NAME".
std::string EntryName(const std::string& entry) { return entry.substr(0, entry.find('=')); }

pid_t Spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
            const std::vector<std::pair<int, int>>& descriptors) {
  if (arguments.empty()) return -1;
  InstallEnders();
  const std::optional<std::string> file = Resolve(arguments[0]);
  if (!file) return -1;
  // Everything the child needs is made before the fork: after it, the child of a test program
  // with threads may call only what is safe in a signal handler.
  std::vector<std::string> all = arguments;
  std::vector<char*> argv;
  for (std::string& argument : all) argv.push_back(argument.data());
  argv.push_back(nullptr);
  std::vector<std::string> entries;
  for (const std::string& own : environment)
    if (own.find('=') != std::string::npos) entries.push_back(own);
  for (char** e = environ; *e; ++e) {
    const std::string entry(*e);
    bool replaced = false;
    for (const std::string& own : environment)
      if (EntryName(entry) == EntryName(own)) replaced = true;
    if (!replaced) entries.push_back(entry);
  }
  std::vector<char*> envp;
  for (std::string& entry : entries) envp.push_back(entry.data());
  envp.push_back(nullptr);
  // The child reports a failed exec through this pipe; a successful one closes it.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return -1;
  sigset_t none;
  sigemptyset(&none);

  const pid_t parent = getpid();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);  // the test program ended before the line above
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // The child hears an interrupt and a hang-up as a program started from a desktop does,
    // also when the test program was started to ignore them (nohup).
    for (const int signal : {SIGINT, SIGHUP}) ::signal(signal, SIG_DFL);
    // Moved out of the way first, so that one pair's target is not another pair's source.
    int moved[16];
    const size_t count = descriptors.size() < 16 ? descriptors.size() : 16;
    for (size_t i = 0; i < count; ++i) moved[i] = ::fcntl(descriptors[i].first, F_DUPFD_CLOEXEC, 64);
    for (size_t i = 0; i < count; ++i)
      if (moved[i] < 0 || ::dup2(moved[i], descriptors[i].second) < 0) {
        const int error = errno;
        (void)!::write(report[1], &error, sizeof error);
        _exit(127);
      }
    ::execve(file->c_str(), argv.data(), envp.data());
    const int error = errno;
    (void)!::write(report[1], &error, sizeof error);
    _exit(127);
  }
  ::close(report[1]);
  if (pid < 0) {
    ::close(report[0]);
    return -1;
  }
  // Both sides set the group, so it is set whichever runs first.
  ::setpgid(pid, pid);
  Register(pid);
  int error = 0;
  ssize_t got;
  do got = ::read(report[0], &error, sizeof error);
  while (got < 0 && errno == EINTR);
  ::close(report[0]);
  if (got > 0) {
    WaitForChild(pid);
    return -1;
  }
  return pid;
}

// The status of a child that has ended, reaped, its group's remains ended and its slot freed;
// nothing while it runs (or, with `block`, after waiting for it). -1 when there is no such child.
std::optional<int> Reap(pid_t pid, bool block) {
  int status = 0;
  pid_t done;
  do done = ::waitpid(pid, &status, block ? 0 : WNOHANG);
  while (done < 0 && errno == EINTR);
  if (done == 0) return std::nullopt;
  if (Unregister(pid)) ::kill(-pid, SIGKILL);
  return done == pid ? StatusOf(status) : -1;
}

}  // namespace

bool OnPath(const std::string& program) {
  return program.find('/') == std::string::npos && Resolve(program).has_value();
}

pid_t StartChild(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                 const std::vector<std::pair<int, int>>& descriptors) {
  return Spawn(arguments, environment, descriptors);
}

int WaitForChild(pid_t pid) { return *Reap(pid, true); }

std::optional<int> WaitForChild(pid_t pid, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (const std::optional<int> status = Reap(pid, false)) return status;
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    ::usleep(20000);
  }
}

void EndChild(pid_t pid, std::chrono::milliseconds grace) {
  if (pid <= 0) return;
  bool registered = false;
  for (Slot& slot : g_slots) registered = registered || slot.pid.load() == pid;
  if (!registered) {
    // Already waited for (its id may be another process's by now), or not ours: only reap.
    int status = 0;
    ::waitpid(pid, &status, WNOHANG);
    return;
  }
  if (grace.count() > 0) {
    ::kill(-pid, SIGTERM);
    if (WaitForChild(pid, grace)) return;
  }
  KillGroup(pid);
  Reap(pid, true);
}

void EndChildren() {
  const pid_t self = getpid();
  for (Slot& slot : g_slots) {
    const pid_t pid = slot.pid.load();
    if (pid > 0 && slot.starter.load() == self) KillGroup(pid);
  }
}

int RunChild(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
             std::string* output, Captured captured) {
  if (!output) {
    const pid_t pid = StartChild(arguments, environment);
    return pid < 0 ? -1 : WaitForChild(pid);
  }
  // The output goes to an unnamed file rather than a pipe, so a child that leaves a process
  // of its own holding its standard output cannot keep the test waiting.
  const std::unique_ptr<FILE, int (*)(FILE*)> file(std::tmpfile(), &std::fclose);
  if (!file) return -1;
  // Only the child's standard output is the file; other children do not inherit it.
  fcntl(fileno(file.get()), F_SETFD, FD_CLOEXEC);
  std::vector<std::pair<int, int>> descriptors = {{fileno(file.get()), STDOUT_FILENO}};
  if (captured == Captured::OutputAndErrors) descriptors.push_back({fileno(file.get()), STDERR_FILENO});
  const pid_t pid = StartChild(arguments, environment, descriptors);
  if (pid < 0) return -1;
  const int status = WaitForChild(pid);
  std::rewind(file.get());
  output->clear();
  char buffer[4096];
  while (const size_t got = std::fread(buffer, 1, sizeof buffer, file.get())) output->append(buffer, got);
  return status;
}

std::string ThisProgram() {
  char self[4096];
  const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
  return length > 0 ? std::string(self, static_cast<size_t>(length)) : std::string();
}

namespace {

// Passes on one line of a child test program's output, its skip marks renamed; notes the tests
// it ran and the ones it skipped.
void RelayTestLine(std::string line, int& ran, std::set<std::string>& skipped) {
  static const std::string kRun = "[ RUN      ] ", kSkipped = "[  SKIPPED ] ";
  if (line.rfind(kRun, 0) == 0) ++ran;
  if (line.rfind(kSkipped, 0) == 0) {
    // "[  SKIPPED ] Suite.Name (3 ms)" for each test, and in the summary a count line and the
    // names again.
    const std::string rest = line.substr(kSkipped.size());
    const std::string name = rest.substr(0, rest.find(' '));
    if (name.find('.') != std::string::npos) skipped.insert(name);
    line = "[ CHILD SKIPPED ] " + rest;
  }
  std::fwrite(line.data(), 1, line.size(), stdout);
}

}  // namespace

::testing::AssertionResult RunChildTests(const std::string& filter, const std::vector<std::string>& environment,
                                         const std::vector<std::string>& arguments) {
  const std::string program = ThisProgram();
  if (program.empty()) return ::testing::AssertionFailure() << "the test program's own path cannot be read";
  std::vector<std::string> command{program, "--gtest_filter=" + filter};
  command.insert(command.end(), arguments.begin(), arguments.end());
  int output[2];
  if (::pipe2(output, O_CLOEXEC) != 0) return ::testing::AssertionFailure() << "no pipe: " << std::strerror(errno);
  const pid_t pid = StartChild(command, environment, {{output[1], STDOUT_FILENO}, {output[1], STDERR_FILENO}});
  ::close(output[1]);
  if (pid < 0) {
    ::close(output[0]);
    return ::testing::AssertionFailure() << "cannot start " << program;
  }
  std::fflush(stdout);
  int ran = 0;
  std::set<std::string> skipped;
  std::string pending;
  std::optional<int> status;
  // Until the output ends; once the child has ended, only what is there already (a process it
  // left behind may hold the pipe open).
  for (;;) {
    pollfd ready{output[0], POLLIN, 0};
    const int polled = ::poll(&ready, 1, status ? 0 : 200);
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) {
      if (status) break;
      status = WaitForChild(pid, std::chrono::milliseconds(0));
      continue;
    }
    char buffer[4096];
    const ssize_t got = ::read(output[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    pending.append(buffer, static_cast<size_t>(got));
    for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1))
      RelayTestLine(pending.substr(0, end + 1), ran, skipped);
    std::fflush(stdout);
  }
  if (!pending.empty()) RelayTestLine(pending + "\n", ran, skipped);
  std::fflush(stdout);
  ::close(output[0]);
  if (!status) status = WaitForChild(pid);
  if (*status != 0)
    return ::testing::AssertionFailure() << "the checks of " << filter << " in a process of their own failed (exit status "
                                         << *status << "; their output is above)";
  if (ran == 0) return ::testing::AssertionFailure() << "no test matched " << filter;
  if (!skipped.empty()) {
    std::string names;
    for (const std::string& name : skipped) names += (names.empty() ? "" : ", ") + name;
    return ::testing::AssertionFailure() << "the process of their own skipped " << names
                                         << ": a check that skipped did not run (the reason is above)";
  }
  return ::testing::AssertionSuccess();
}

KeptChild::KeptChild(std::vector<std::string> arguments, std::vector<std::string> environment, int restarts)
    : m_arguments(std::move(arguments)), m_environment(std::move(environment)), m_restartsLeft(restarts) {
  m_pid = StartChild(m_arguments, m_environment);
}

KeptChild::~KeptChild() { EndChild(m_pid); }

bool KeptChild::Keep() {
  if (m_pid <= 0) return false;
  if (!Reap(m_pid, false)) return true;  // still running
  m_pid = -1;
  if (m_restartsLeft-- <= 0) return false;
  m_pid = StartChild(m_arguments, m_environment);
  return m_pid > 0;
}

}  // namespace platform::testing
