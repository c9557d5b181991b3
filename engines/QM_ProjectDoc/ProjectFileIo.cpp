#include "engines/QM_ProjectDoc/ProjectFileIo.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include "platform/kernel/DurableReplace.h"
#include "platform/kernel/PathResolve.h"

namespace engines::project {

namespace {

// Closes a descriptor when it goes out of scope.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : m_fd(fd) {}
  ~FileDescriptor() {
    if (m_fd >= 0) ::close(m_fd);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return m_fd; }

 private:
  int m_fd;
};

std::string ErrnoText(int error) { return std::strerror(error); }

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a path finally names, following symbolic links (relative ones from the folder of the
// link). A path that is no link, or a link to nothing yet, answers itself or that target.
bool FollowLinks(const std::string& path, std::string& target, std::string& error) {
  target = path;
  for (int depth = 0; depth < 40; ++depth) {
    struct stat info {};
    if (::lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return true;
    std::vector<char> buffer(static_cast<size_t>(info.st_size > 0 ? info.st_size : 255) + 2);
    const ssize_t length = ::readlink(target.c_str(), buffer.data(), buffer.size());
    if (length < 0) {
      error = ErrnoText(errno);
      return false;
    }
    if (static_cast<size_t>(length) >= buffer.size()) continue;  // the link changed meanwhile: read it again
    const std::string text(buffer.data(), static_cast<size_t>(length));
    target = !text.empty() && text.front() == '/' ? text : FolderOf(target) + "/" + text;
  }
  error = ErrnoText(ELOOP);
  return false;
}

// The temporary files this process is writing now; any other of its name is left over from
// an earlier process that had the same id.
std::mutex& WritingLock() {
  static std::mutex lock;
  return lock;
}
std::set<std::string>& Writing() {
  static std::set<std::string> names;
  return names;
}

// Keeps a temporary file's path in Writing() while it is being written.
class WritingTemporary {
 public:
  explicit WritingTemporary(const std::string& path) : m_path(path) {
    std::lock_guard guard(WritingLock());
    Writing().insert(m_path);
  }
  ~WritingTemporary() {
    std::lock_guard guard(WritingLock());
    Writing().erase(m_path);
  }
  WritingTemporary(const WritingTemporary&) = delete;
  WritingTemporary& operator=(const WritingTemporary&) = delete;

 private:
  std::string m_path;
};

// The process id of a save's temporary file of the project `name`: ".NAME.PID.N.tmp" with PID
// and N in decimal digits; 0 for any other name.
pid_t WriterOf(const std::string& entry, const std::string& name) {
  const std::string prefix = "." + name + ".", suffix = ".tmp";
  if (entry.size() <= prefix.size() + suffix.size() || entry.compare(0, prefix.size(), prefix) != 0 ||
      entry.compare(entry.size() - suffix.size(), suffix.size(), suffix) != 0)
    return 0;
  const std::string numbers = entry.substr(prefix.size(), entry.size() - prefix.size() - suffix.size());
  const size_t dot = numbers.find('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == numbers.size()) return 0;
  const auto digits = [](const std::string& text) {
    return text.find_first_not_of("0123456789") == std::string::npos;
  };
  const std::string pid = numbers.substr(0, dot), count = numbers.substr(dot + 1);
  if (!digits(pid) || !digits(count) || pid.size() > 10) return 0;
  const unsigned long long value = std::stoull(pid);
  return value == 0 || value > INT_MAX ? 0 : static_cast<pid_t>(value);
}

// Whether the process that wrote a temporary file may still be writing it.
bool WriterRuns(pid_t writer, const std::string& temporary) {
  if (writer == ::getpid()) {
    std::lock_guard guard(WritingLock());
    return Writing().count(temporary) != 0;
  }
  // A process of another user that has the id answers EPERM: it runs.
  return ::kill(writer, 0) == 0 || errno == EPERM;
}

void RemoveAbandonedIn(const std::string& folder, const std::string& name) {
  if (name.empty()) return;
  DIR* listing = ::opendir(folder.c_str());
  if (!listing) return;
  const int folderFd = ::dirfd(listing);
  while (const dirent* entry = ::readdir(listing)) {
    const std::string file = entry->d_name;
    const pid_t writer = WriterOf(file, name);
    if (writer == 0) continue;
    // Only the user's own regular files: never a folder, a link or another user's file.
    struct stat info {};
    if (::fstatat(folderFd, file.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode) ||
        info.st_uid != ::geteuid())
      continue;
    if (WriterRuns(writer, folder + "/" + file)) continue;
    ::unlinkat(folderFd, file.c_str(), 0);
  }
  ::closedir(listing);
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error) {
  const std::string file = platform::FileSystemPath(path);
  // Opened without waiting: a FIFO would otherwise block the open until some writer came.
  // What the descriptor names is checked before anything is read from it.
  FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (fd.get() < 0) {
    error = ErrnoText(errno);
    return false;
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) {
    error = ErrnoText(errno);
    return false;
  }
  if (!S_ISREG(info.st_mode)) {
    error = S_ISDIR(info.st_mode) ? "it is a folder" : "it is not a file";
    return false;
  }
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
    error = ErrnoText(errno);
    return false;
  }
  if (static_cast<unsigned long long>(info.st_size) > kMaxProjectFileBytes) {
    error = "it is larger than " + std::to_string(kMaxProjectFileBytes >> 20) + " MiB";
    return false;
  }
  // Room for what the file says it holds, so the text does not grow by doubling.
  bytes.clear();
  bytes.reserve(static_cast<size_t>(info.st_size));
  std::vector<char> chunk(64 * 1024);
  for (;;) {
    const ssize_t got = ::read(fd.get(), chunk.data(), chunk.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      error = ErrnoText(errno);
      return false;
    }
    if (got == 0) break;
    bytes.append(chunk.data(), static_cast<size_t>(got));
    if (bytes.size() > kMaxProjectFileBytes) {
      error = "it is larger than " + std::to_string(kMaxProjectFileBytes >> 20) + " MiB";
      return false;
    }
  }
  return true;
}

bool ReplaceFile(const std::string& path, const std::string& bytes, std::string& error) {
  const std::string named = platform::FileSystemPath(path);
  // A link stays a link: the file it leads to is the one replaced, beside itself.
  std::string target;
  if (!FollowLinks(named, target, error)) return false;
  const std::string folder = FolderOf(target);
  const std::string shown = target == named ? "it" : "'" + target + "'";
  struct stat existing {};
  const bool exists = ::stat(target.c_str(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode)) {
    error = shown + " is a folder";
    return false;
  }
  if (exists && !S_ISREG(existing.st_mode)) {
    error = shown + " is not a file";
    return false;
  }
  // A file nobody may write is not replaced behind the user's back (renaming over it would
  // succeed: the folder, not the file, decides that).
  if (exists && ((existing.st_mode & 0222) == 0 || ::access(target.c_str(), W_OK) != 0)) {
    error = shown + " is read-only";
    return false;
  }

  // What saves of this project that never finished left beside it goes first.
  RemoveAbandonedIn(folder, NameOf(target));

  // A name of our own beside the target, created with the usual permissions under the user's
  // umask (the kernel applies it); a replaced file then gets its own permission bits back.
  static std::atomic<unsigned> counter{0};
  std::string temporary;
  std::optional<WritingTemporary> writing;
  int created = -1;
  for (int attempt = 0; attempt < 100 && created < 0; ++attempt) {
    temporary = folder + "/." + NameOf(target) + "." + std::to_string(::getpid()) + "." +
                std::to_string(counter.fetch_add(1)) + ".tmp";
    writing.reset();
    writing.emplace(temporary);
    created = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (created < 0 && errno != EEXIST) break;
  }
  if (created < 0) {
    error = ErrnoText(errno);
    return false;
  }
  if (exists && ::fchmod(created, existing.st_mode & 07777) != 0) {
    error = ErrnoText(errno);
    ::close(created);
    ::unlink(temporary.c_str());
    return false;
  }
  if (const int failed = platform::CommitReplacement(created, temporary, target, bytes); failed != 0) {
    error = ErrnoText(failed);
    return false;
  }
  return true;
}

void RemoveAbandonedTemporaries(const std::string& path) {
  std::string target, ignored;
  if (path.empty() || !FollowLinks(platform::FileSystemPath(path), target, ignored)) return;
  RemoveAbandonedIn(FolderOf(target), NameOf(target));
}

}  // namespace engines::project
