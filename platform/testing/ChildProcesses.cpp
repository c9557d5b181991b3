#include "platform/testing/ChildProcesses.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

extern char** environ;

namespace platform::testing {

namespace {

// The "NAME=" that starts an environment entry.
std::string EntryName(const std::string& entry) { return entry.substr(0, entry.find('=') + 1); }

pid_t Spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
            const posix_spawn_file_actions_t* actions) {
  if (arguments.empty()) return -1;
  std::vector<std::string> all = arguments;
  std::vector<char*> argv;
  for (std::string& argument : all) argv.push_back(argument.data());
  argv.push_back(nullptr);
  std::vector<std::string> entries = environment;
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
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], actions, nullptr, argv.data(), envp.data()) != 0) return -1;
  return pid;
}

}  // namespace

bool OnPath(const std::string& program) {
  const char* path = getenv("PATH");
  const std::string all = path ? path : "";
  size_t start = 0;
  while (start <= all.size()) {
    const size_t end = all.find(':', start);
    const std::string dir = all.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return true;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return false;
}

pid_t StartChild(const std::vector<std::string>& arguments, const std::vector<std::string>& environment) {
  return Spawn(arguments, environment, nullptr);
}

int WaitForChild(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int RunChild(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
             std::string* output) {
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
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fileno(file.get()), STDOUT_FILENO);
  const pid_t pid = Spawn(arguments, environment, &actions);
  posix_spawn_file_actions_destroy(&actions);
  if (pid < 0) return -1;
  const int status = WaitForChild(pid);
  std::rewind(file.get());
  output->clear();
  char buffer[4096];
  while (const size_t got = std::fread(buffer, 1, sizeof buffer, file.get())) output->append(buffer, got);
  return status;
}

KeptChild::KeptChild(std::vector<std::string> arguments, std::vector<std::string> environment, int restarts)
    : m_arguments(std::move(arguments)), m_environment(std::move(environment)), m_restartsLeft(restarts) {
  m_pid = StartChild(m_arguments, m_environment);
}

KeptChild::~KeptChild() {
  if (m_pid <= 0) return;
  kill(m_pid, SIGKILL);
  WaitForChild(m_pid);
}

bool KeptChild::Keep() {
  if (m_pid <= 0) return false;
  int status = 0;
  if (waitpid(m_pid, &status, WNOHANG) != m_pid) return true;  // still running
  m_pid = -1;
  if (m_restartsLeft-- <= 0) return false;
  m_pid = StartChild(m_arguments, m_environment);
  return m_pid > 0;
}

}  // namespace platform::testing
