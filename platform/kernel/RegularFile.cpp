/*
 * Opens a path-named file without blocking, checks with fstat that the descriptor names a regular
 * file, then makes it blocking again. ReadRegularFile builds on that open and checks the size both
 * before and while reading. Each refusal goes through Refuse, which sets the FileRefusal and the
 * thread's last error together.
 */
#include "platform/kernel/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/kernel/PathResolve.h"
#include "platform/kernel/WinError.h"

namespace platform {

namespace {

// Always returns false, so a caller can refuse and return in one statement.
bool Refuse(FileRefusal& refusal, DWORD error, std::string text) {
  refusal.error = error;
  refusal.text = std::move(text);
  SetLastError(error);
  return false;
}

// Turns errno into a Windows error, with the path's help; the text is the system's own message.
bool RefuseErrno(FileRefusal& refusal, int error, std::string_view path) {
  return Refuse(refusal, detail::ErrorFromErrno(error, path), std::strerror(error));
}

// Only a regular file passes.
bool CheckKind(mode_t mode, FileRefusal& refusal) {
  if (S_ISREG(mode)) return true;
  if (S_ISDIR(mode)) return Refuse(refusal, ERROR_ACCESS_DENIED, "it is a folder");
  return Refuse(refusal, ERROR_OPEN_FAILED, "it is not a file");
}

FileIdentity IdentityFrom(const struct stat& info) {
  FileIdentity identity;
  identity.device = info.st_dev;
  identity.inode = info.st_ino;
  identity.size = static_cast<unsigned long long>(info.st_size);
  // Times become nanoseconds: 2 s and 5 ns give 2000000005.
  identity.modifiedNs = static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec;
  identity.changedNs = static_cast<long long>(info.st_ctim.tv_sec) * 1000000000LL + info.st_ctim.tv_nsec;
  return identity;
}

bool RefuseSize(FileRefusal& refusal, size_t maxBytes) {
  return Refuse(refusal, ERROR_FILE_TOO_LARGE, "it is larger than " + SizeLimitText(maxBytes));
}

}  // namespace

void CloseFileDescriptor(int descriptor) { ::close(descriptor); }

FileDescriptor OpenRegularFile(std::string_view path, FileRefusal& refusal) {
  // Reset first, so a success carries no reason left from an earlier call.
  refusal = {};
  const std::string file = FileSystemPath(path);
  // Without waiting: a FIFO would otherwise hold the open until some writer came. What the
  // descriptor names is checked before anything is read from it.
  FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!fd) {
    RefuseErrno(refusal, errno, file);
    return {};
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) {
    RefuseErrno(refusal, errno, file);
    return {};
  }
  if (!CheckKind(info.st_mode, refusal)) return {};
  const int flags = ::fcntl(fd.get(), F_GETFL);
  // Cleared so that later reads wait for data as usual; flags < 0 means F_GETFL itself failed.
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
    RefuseErrno(refusal, errno, file);
    return {};
  }
  // Drops any error an earlier call left as the last error.
  SetLastError(ERROR_SUCCESS);
  return fd;
}

bool IdentityOf(std::string_view path, FileIdentity& identity) {
  struct stat info {};
  if (::stat(FileSystemPath(path).c_str(), &info) != 0) return false;
  identity = IdentityFrom(info);
  return true;
}

bool ReadRegularFile(std::string_view path, size_t maxBytes, std::string& bytes, FileRefusal& refusal,
                     FileIdentity* identity) {
  bytes.clear();
  FileDescriptor fd = OpenRegularFile(path, refusal);
  if (!fd) return false;
  struct stat info {};
  // A second fstat on the same open descriptor, so the size and identity belong to the file
  // actually read, not to whatever the path names now.
  if (::fstat(fd.get(), &info) != 0) return RefuseErrno(refusal, errno, path);
  // Filled before the size check, so a file refused as too large still reports its identity.
  if (identity) *identity = IdentityFrom(info);
  if (static_cast<unsigned long long>(info.st_size) > maxBytes) return RefuseSize(refusal, maxBytes);
  // Room for what the file says it holds, plus one byte to notice growth without a copy.
  bytes.reserve(static_cast<size_t>(info.st_size) + 1);
  char chunk[65536];
  for (;;) {
    const ssize_t got = ::read(fd.get(), chunk, sizeof chunk);
    // A read cut short by a signal is retried, not refused.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      // errno is saved first, because clear and shrink_to_fit may change it.
      const int error = errno;
      bytes.clear();
      bytes.shrink_to_fit();
      return RefuseErrno(refusal, error, path);
    }
    if (got == 0) break;
    // Catches growth after the fstat: with maxBytes 100 and 80 bytes held, a read of 30 more gives
    // 110, and the whole read is refused.
    if (bytes.size() + static_cast<size_t>(got) > maxBytes) {
      bytes.clear();
      bytes.shrink_to_fit();
      return RefuseSize(refusal, maxBytes);
    }
    bytes.append(chunk, static_cast<size_t>(got));
  }
  SetLastError(ERROR_SUCCESS);
  return true;
}

bool IsRegularFile(std::string_view path, FileRefusal& refusal) {
  refusal = {};
  const std::string file = FileSystemPath(path);
  struct stat info {};
  // stat follows symbolic links, so a link to a regular file passes.
  if (::stat(file.c_str(), &info) != 0) return RefuseErrno(refusal, errno, file);
  return CheckKind(info.st_mode, refusal);
}

std::string SizeLimitText(size_t bytes) {
  // Only exact multiples are shortened: 16777216 gives "16 MiB", 3072 gives "3 KiB", 1536 gives
  // "1536 bytes" and 1 gives "1 byte".
  if (bytes >= (size_t{1} << 20) && bytes % (size_t{1} << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes >> 10) + " KiB";
  return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

}  // namespace platform
