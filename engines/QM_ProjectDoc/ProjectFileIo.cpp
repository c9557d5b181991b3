#include "engines/QM_ProjectDoc/ProjectFileIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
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
    target = !text.empty() && text.front() == '/' ? text : platform::FolderOf(target) + "/" + text;
  }
  error = ErrnoText(ELOOP);
  return false;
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

  // A replaced file keeps its permission bits. What saves of this project that never finished
  // left beside it goes first.
  const int mode = exists ? static_cast<int>(existing.st_mode & 07777) : -1;
  if (const int failed = platform::ReplaceFileContents(target, bytes, mode); failed != 0) {
    error = ErrnoText(failed);
    return false;
  }
  return true;
}

void RemoveAbandonedTemporaries(const std::string& path) {
  std::string target, ignored;
  if (path.empty() || !FollowLinks(platform::FileSystemPath(path), target, ignored)) return;
  platform::RemoveAbandonedReplacements(target);
}

}  // namespace engines::project
