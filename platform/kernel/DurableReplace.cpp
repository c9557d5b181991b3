#include "platform/kernel/DurableReplace.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

namespace {

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// A file system that cannot flush at all (some network and virtual ones) answers EINVAL or
// ENOTSUP; nothing better can be done there than the rename.
bool Flushed(int descriptor) { return ::fsync(descriptor) == 0 || errno == EINVAL || errno == ENOTSUP; }

}  // namespace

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
