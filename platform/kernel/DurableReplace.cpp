#include "platform/kernel/DurableReplace.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <mutex>
#include <optional>
#include <set>

#include "platform/kernel/PathResolve.h"

namespace platform {

namespace {

std::string NameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A file system that cannot flush at all (some network and virtual ones) answers EINVAL or
// ENOTSUP; nothing better can be done there than the rename.
bool Flushed(int descriptor) { return ::fsync(descriptor) == 0 || errno == EINVAL || errno == ENOTSUP; }

// The replacement files this process is writing now; any other of its name is left over from
// an earlier process that had the same id.
std::mutex& WritingLock() {
  static std::mutex lock;
  return lock;
}
std::set<std::string>& Writing() {
  static std::set<std::string> names;
  return names;
}

// Keeps a replacement file's path in Writing() while it is being written.
class WritingReplacement {
 public:
  explicit WritingReplacement(const std::string& path) : m_path(path) {
    std::lock_guard guard(WritingLock());
    Writing().insert(m_path);
  }
  ~WritingReplacement() {
    std::lock_guard guard(WritingLock());
    Writing().erase(m_path);
  }
  WritingReplacement(const WritingReplacement&) = delete;
  WritingReplacement& operator=(const WritingReplacement&) = delete;

 private:
  std::string m_path;
};

// The process id in a replacement file's name for the file `name`: ".NAME.PID.N.tmp" with PID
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

// Whether the process that wrote a replacement file may still be writing it.
bool WriterRuns(pid_t writer, const std::string& temporary) {
  if (writer == ::getpid()) {
    std::lock_guard guard(WritingLock());
    return Writing().count(temporary) != 0;
  }
  // A process of another user that has the id answers EPERM: it runs.
  return ::kill(writer, 0) == 0 || errno == EPERM;
}

}  // namespace

void RemoveAbandonedReplacements(const std::string& target) {
  const std::string folder = FolderOf(target), name = NameOf(target);
  if (name.empty()) return;
  DIR* listing = ::opendir(folder.c_str());
  if (!listing) return;
  const int folderFd = ::dirfd(listing);
  while (const dirent* entry = ::readdir(listing)) {
    const std::string file = entry->d_name;
    const pid_t writer = WriterOf(file, name);
    if (writer == 0) continue;
    struct stat info {};
    if (::fstatat(folderFd, file.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode) ||
        info.st_uid != ::geteuid())
      continue;
    if (WriterRuns(writer, folder + "/" + file)) continue;
    ::unlinkat(folderFd, file.c_str(), 0);
  }
  ::closedir(listing);
}

int ReplaceFileContents(const std::string& target, std::string_view bytes, int mode) {
  RemoveAbandonedReplacements(target);
  // A name of our own beside the target. A new file gets its usual permissions from open
  // under the user's umask (the umask is never changed: other threads create files
  // meanwhile); one that takes the old file's bits is private until it has them.
  static std::atomic<unsigned> counter{0};
  const std::string stem = FolderOf(target) + "/." + NameOf(target) + "." + std::to_string(::getpid()) + ".";
  std::string temporary;
  std::optional<WritingReplacement> writing;
  int created = -1;
  for (int attempt = 0; attempt < 100 && created < 0; ++attempt) {
    temporary = stem + std::to_string(counter.fetch_add(1)) + ".tmp";
    writing.reset();
    writing.emplace(temporary);
    created = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode >= 0 ? 0600 : 0666);
    if (created < 0 && errno != EEXIST) break;
  }
  if (created < 0) return errno;
  if (mode >= 0 && ::fchmod(created, static_cast<mode_t>(mode) & 07777) != 0) {
    const int error = errno;
    ::close(created);
    ::unlink(temporary.c_str());
    return error;
  }
  return CommitReplacement(created, temporary, target, bytes);
}

int CommitReplacement(int descriptor, const std::string& temporary, const std::string& target,
                      std::string_view bytes) {
  int error = 0;
  for (size_t done = 0; done < bytes.size() && error == 0;) {
    const ssize_t put = ::write(descriptor, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0)
      error = errno;
    else
      done += static_cast<size_t>(put);
  }
  // Flushed before the rename: renamed first, a crash could leave the target's name on a file
  // whose blocks never reached the disk (an empty file after the restart).
  if (error == 0 && !Flushed(descriptor)) error = errno;
  // A delayed write error can surface only at the close.
  if (::close(descriptor) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temporary.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temporary.c_str());
    return error;
  }
  const int folder = ::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
  return 0;
}

}  // namespace platform
