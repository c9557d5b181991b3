// ShellExecute: documents and addresses go to the desktop's handler program.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/kernel/PathResolve.h"
#include "platform/kernel/TextBuffers.h"
#include "platform/kernel/WinError.h"
#include "platform/shell/ShellApi.h"

// The handler gets this program's environment as it stands at the moment of the call.
extern char** environ;

namespace platform::detail {
namespace {

constexpr UINT_PTR kSuccess = 42;

// Failure codes (32 or less) are also stored as the last error, so callers can read either one; on
// success the last error is left untouched.
HINSTANCE Result(UINT_PTR code) {
  if (code <= 32) SetLastError(static_cast<DWORD>(code));
  return reinterpret_cast<HINSTANCE>(code);
}

// Only ASCII letters are folded, so "OPEN" matches "open" but any other bytes must be equal.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// An address starts with a scheme of two or more characters: a letter, then letters,
// digits, "+", "-" or ".", then ":".
bool HasScheme(std::string_view text) {
  if (text.empty() || !IsAsciiLetter(text[0])) return false;
  for (size_t i = 1; i < text.size(); ++i) {
    const char c = text[i];
    // "https:" reaches its colon at i=5 and is an address; "c:" reaches it at i=1 and fails the
    // two-character rule, so a drive-letter path is treated as a path.
    if (c == ':') return i >= 2;
    if (!IsAsciiLetter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return false;
  }
  // With no colon at all, as in "notes.txt", the text is a path.
  return false;
}

// The handler program on PATH, or "" when there is none.
std::string FindOpener() {
  const char* path = std::getenv("PATH");
  // An unset or empty PATH falls back to the common system folders.
  std::string_view folders = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
  while (!folders.empty()) {
    const size_t colon = folders.find(':');
    std::string folder(folders.substr(0, colon));
    folders = colon == std::string_view::npos ? std::string_view() : folders.substr(colon + 1);
    // Empty entries, such as in "a::b" or after a trailing colon, are skipped rather than read as
    // the current folder.
    if (folder.empty()) continue;
    std::string candidate = folder + "/xdg-open";
    struct stat info{};
    // Only a regular, executable file counts; a folder or an unexecutable match lets the search go
    // on.
    if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(candidate.c_str(), X_OK) == 0)
      return candidate;
  }
  return {};
}

// Starts `program` with the one argument, its input from /dev/null and none of our other
// descriptors, and reaps it in the background. False when it could not be started.
bool SpawnDetached(const std::string& program, const std::string& argument,
                   std::function<void(int)> ended = {}) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  if (posix_spawn_file_actions_init(&actions) != 0) return false;
  if (posix_spawnattr_init(&attributes) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return false;
  }
  // Standard output and error stay shared with this program; every descriptor from 3 up is closed
  // in the handler.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  // The handler starts with no blocked signals and default handling of SIGPIPE, whatever
  // this thread had.
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  std::string name = "xdg-open", arg = argument;
  // posix_spawn takes non-const strings, hence the copies; argv[0] is "xdg-open" whichever folder
  // the program came from.
  char* argv[] = {name.data(), arg.data(), nullptr};
  pid_t pid = 0;
  const int error = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // When the spawn fails, no thread is started and `ended` is never called.
  if (error != 0) return false;
  // One detached thread per handler waits on its pid so it leaves no zombie; `ended` moves into
  // that thread and runs there.
  std::thread([pid, ended = std::move(ended)] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A handler that exits with 3 reports 3; one killed by SIGTERM (15) reports 143.
    if (ended) ended(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0));
  }).detach();
  return true;
}

HINSTANCE Execute(const std::string& operation, const std::string& file, const std::string& directory,
                  std::function<void(int)> ended = {}) {
  // The verb is checked first, so "print" with an empty file still gives SE_ERR_NOASSOC.
  if (!operation.empty() && !EqualsIgnoringCase(operation, "open")) return Result(SE_ERR_NOASSOC);
  if (file.empty()) return Result(SE_ERR_FNF);
  std::string target;
  if (HasScheme(file)) {
    target = file;
  } else {
    std::string path = NormalizeDelimiters(file);
    if (path[0] != '/') {
      std::string base = NormalizeDelimiters(directory);
      if (base.empty()) {
        char buffer[4096];
        // A current folder that cannot be read is reported as a missing path.
        if (!getcwd(buffer, sizeof buffer)) return Result(SE_ERR_PNF);
        base = buffer;
      }
      // Base "/home/u" and file "docs/a.txt" join to "/home/u/docs/a.txt".
      if (base.back() != '/') base += '/';
      path = base + path;
    }
    // Absolute, so the handler can never read the path as one of its options.
    target = ResolvePath(path);
    struct stat info{};
    if (stat(target.c_str(), &info) != 0) {
      if (errno == EACCES) return Result(SE_ERR_ACCESSDENIED);
      const std::string parent = ParentOf(target);
      struct stat folder{};
      // For a missing /x/docs/none.txt, an existing /x/docs gives SE_ERR_FNF and a missing one
      // gives SE_ERR_PNF.
      return Result(parent.empty() || stat(parent.c_str(), &folder) == 0 ? SE_ERR_FNF : SE_ERR_PNF);
    }
  }
  // The handler is looked up only after the file checks, so a file error is reported even when no
  // handler exists.
  const std::string opener = FindOpener();
  if (opener.empty()) return Result(SE_ERR_NOASSOC);
  // Any spawn failure is reported as SE_ERR_OOM, whatever its cause.
  if (!SpawnDetached(opener, target, std::move(ended))) return Result(SE_ERR_OOM);
  return Result(kSuccess);
}

}  // namespace
}  // namespace platform::detail

HINSTANCE ShellExecuteA(HWND window, LPCSTR operation, LPCSTR file, LPCSTR parameters, LPCSTR directory,
                        int showCommand) {
  (void)window;
  (void)parameters;
  (void)showCommand;
  using namespace platform::detail;
  // The window, parameters and show command are dropped before the shared path.
  return Execute(Narrow(operation), Narrow(file), Narrow(directory));
}

HINSTANCE ShellExecuteW(HWND window, LPCWSTR operation, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory,
                        int showCommand) {
  (void)window;
  (void)parameters;
  (void)showCommand;
  using namespace platform::detail;
  return Execute(Narrow(operation), Narrow(file), Narrow(directory));
}

HINSTANCE platform::ShellOpenAndWatch(const std::u16string& file, std::function<void(int exitStatus)> ended) {
  using namespace platform::detail;
  // The verb is fixed to "open" and no folder is passed, so a relative file is resolved against
  // the current folder.
  return Execute("open", Narrow(file.c_str()), {}, std::move(ended));
}
