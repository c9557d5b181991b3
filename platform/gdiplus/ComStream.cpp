// The memory and file streams.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/gdiplus/ComStream.h"
#include "platform/kernel/PathResolve.h"
#include "platform/kernel/RegularFile.h"
#include "platform/kernel/WinError.h"

namespace platform {
namespace {

// What both streams share: reference counting, the interfaces, and the methods that only
// need Read, Write, Seek and a size.
class StreamBase : public IStream {
 public:
  // Hands out this same object for IUnknown, ISequentialStream and IStream, adding a reference the
  // caller must Release. Any other IID nulls the out pointer and adds no reference.
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_ISequentialStream || iid == IID_IStream) {
      *object = static_cast<IStream*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++m_references; }
  // The count starts at 1 for the creator's reference, and the stream deletes itself when it
  // reaches zero. The returned count is read before any delete, so the object must not be touched
  // once 0 is returned.
  ULONG Release() override {
    ULONG left = --m_references;
    if (left == 0) delete this;
    return left;
  }
  // Copies in 64 KiB chunks through this stream's Read and the target's Write. For example, a
  // count of 150000 moves 65536, 65536, then 18928 bytes. The totals report what was really read
  // and written, even when the copy stops early.
  HRESULT CopyTo(IStream* target, ULARGE_INTEGER count, ULARGE_INTEGER* readTotal,
                 ULARGE_INTEGER* writtenTotal) override {
    if (!target) return STG_E_INVALIDPOINTER;
    std::vector<uint8_t> buffer(64 * 1024);
    uint64_t left = count.QuadPart, read = 0, written = 0;
    HRESULT result = S_OK;
    while (left > 0) {
      ULONG chunk = static_cast<ULONG>(std::min<uint64_t>(left, buffer.size())), got = 0, put = 0;
      result = Read(buffer.data(), chunk, &got);
      // A short Read returns S_FALSE, which is not FAILED, so only zero bytes (end of data) or a
      // real failure ends the loop.
      if (FAILED(result) || got == 0) break;
      read += got;
      result = target->Write(buffer.data(), got, &put);
      written += put;
      // A short write stops the copy. The written total then tells the caller how far it got.
      if (FAILED(result) || put < got) break;
      left -= got;
    }
    if (readTotal) readTotal->QuadPart = read;
    if (writtenTotal) writtenTotal->QuadPart = written;
    // An S_FALSE from the last Read or Write is reported as S_OK.
    return FAILED(result) ? result : S_OK;
  }
  // Writes go straight to memory or the file, so there is nothing to commit or revert. Region
  // locking is refused.
  HRESULT Commit(DWORD) override { return S_OK; }
  HRESULT Revert() override { return S_OK; }
  HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
  HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
  // Fills in only the type and the size. The memset leaves pwcsName null, so the caller has no
  // name to free whatever the flags.
  HRESULT Stat(STATSTG* stat, DWORD) override {
    if (!stat) return STG_E_INVALIDPOINTER;
    std::memset(stat, 0, sizeof *stat);
    stat->type = STGTY_STREAM;
    stat->cbSize.QuadPart = Size();
    return S_OK;
  }
  // The out pointer is nulled so a caller that releases it on failure does not release garbage.
  HRESULT Clone(IStream** clone) override {
    if (clone) *clone = nullptr;
    return E_NOTIMPL;
  }

 protected:
  virtual ~StreamBase() = default;
  virtual uint64_t Size() = 0;

  // The new position for a Seek, or -1 when it would fall before the start.
  int64_t Target(LARGE_INTEGER move, DWORD origin, uint64_t position) {
    // Example: at position 10, moving -4 from STREAM_SEEK_CUR gives 6. With size 100, moving -120
    // from STREAM_SEEK_END gives -20, which the callers refuse. Callers check the origin first,
    // because any origin other than SET or CUR is taken here as END.
    int64_t base = origin == STREAM_SEEK_SET ? 0 : origin == STREAM_SEEK_CUR ? int64_t(position) : int64_t(Size());
    return base + move.QuadPart;
  }

 private:
  std::atomic<ULONG> m_references{1};
};

// Owns a copy of the bytes. A Seek may leave the position past the end: a Read there returns
// nothing, and a Write grows the vector up to it.
class MemoryStream final : public StreamBase {
 public:
  MemoryStream(const void* data, size_t size)
      : m_bytes(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size) {}

  HRESULT Read(void* buffer, ULONG count, ULONG* read) override {
    if (!buffer && count) return STG_E_INVALIDPOINTER;
    // At or past the end, n is 0, so the read returns S_FALSE with nothing copied.
    size_t n = m_position < m_bytes.size() ? std::min<size_t>(count, m_bytes.size() - m_position) : 0;
    if (n) std::memcpy(buffer, m_bytes.data() + m_position, n);
    m_position += n;
    if (read) *read = static_cast<ULONG>(n);
    return n < count ? S_FALSE : S_OK;
  }
  HRESULT Write(const void* buffer, ULONG count, ULONG* written) override {
    if (!buffer && count) return STG_E_INVALIDPOINTER;
    try {
      // The resize zero-fills any gap. Example: with size 10 and position 20, writing 5 bytes
      // gives size 25, and bytes 10 to 19 are zero.
      if (m_position + count > m_bytes.size()) m_bytes.resize(m_position + count);
    } catch (const std::bad_alloc&) {
      return STG_E_MEDIUMFULL;
    }
    if (count) std::memcpy(m_bytes.data() + m_position, buffer, count);
    m_position += count;
    if (written) *written = count;
    return S_OK;
  }
  HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) override {
    if (origin > STREAM_SEEK_END) return STG_E_INVALIDFUNCTION;
    int64_t target = Target(move, origin, m_position);
    if (target < 0) return STG_E_INVALIDFUNCTION;
    m_position = static_cast<uint64_t>(target);
    if (newPosition) newPosition->QuadPart = m_position;
    return S_OK;
  }
  // Does not move the position, so shrinking below it leaves the position past the end.
  HRESULT SetSize(ULARGE_INTEGER size) override {
    try {
      m_bytes.resize(static_cast<size_t>(size.QuadPart));
    } catch (const std::exception&) {
      return STG_E_MEDIUMFULL;
    }
    return S_OK;
  }

 protected:
  uint64_t Size() override { return m_bytes.size(); }

 private:
  std::vector<uint8_t> m_bytes;
  uint64_t m_position = 0;
};

class FileStream final : public StreamBase {
 public:
  explicit FileStream(int fd) : m_fd(fd) {}

  // Loops because read may return fewer bytes than asked. EINTR is retried, and 0 means end of
  // file, giving a short count and S_FALSE.
  HRESULT Read(void* buffer, ULONG count, ULONG* read) override {
    if (!buffer && count) return STG_E_INVALIDPOINTER;
    size_t done = 0;
    while (done < count) {
      ssize_t n = ::read(m_fd, static_cast<uint8_t*>(buffer) + done, count - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        // On an error the bytes already read are still reported.
        if (read) *read = static_cast<ULONG>(done);
        return STG_E_READFAULT;
      }
      if (n == 0) break;
      done += static_cast<size_t>(n);
    }
    if (read) *read = static_cast<ULONG>(done);
    return done < count ? S_FALSE : S_OK;
  }
  HRESULT Write(const void* buffer, ULONG count, ULONG* written) override {
    if (!buffer && count) return STG_E_INVALIDPOINTER;
    size_t done = 0;
    while (done < count) {
      ssize_t n = ::write(m_fd, static_cast<const uint8_t*>(buffer) + done, count - done);
      if (n < 0 && errno == EINTR) continue;
      // A write of 0 bytes also stops the loop, so it cannot spin forever.
      if (n <= 0) {
        if (written) *written = static_cast<ULONG>(done);
        return errno == ENOSPC ? STG_E_MEDIUMFULL : STG_E_WRITEFAULT;
      }
      done += static_cast<size_t>(n);
    }
    if (written) *written = count;
    return S_OK;
  }
  HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) override {
    if (origin > STREAM_SEEK_END) return STG_E_INVALIDFUNCTION;
    // The position is the descriptor's own offset, fetched from the kernel for every seek so
    // STREAM_SEEK_CUR works.
    off_t current = ::lseek(m_fd, 0, SEEK_CUR);
    int64_t target = Target(move, origin, static_cast<uint64_t>(current));
    if (target < 0) return STG_E_INVALIDFUNCTION;
    off_t result = ::lseek(m_fd, static_cast<off_t>(target), SEEK_SET);
    if (result < 0) return STG_E_INVALIDFUNCTION;
    if (newPosition) newPosition->QuadPart = static_cast<uint64_t>(result);
    return S_OK;
  }
  // The position is left unchanged, and any ftruncate failure is reported as STG_E_MEDIUMFULL.
  HRESULT SetSize(ULARGE_INTEGER size) override {
    return ::ftruncate(m_fd, static_cast<off_t>(size.QuadPart)) == 0 ? S_OK : STG_E_MEDIUMFULL;
  }

 protected:
  // The destructor is protected, so only Release deletes a stream, and the descriptor is closed
  // with it.
  ~FileStream() override { ::close(m_fd); }
  // A failed fstat reports size 0.
  uint64_t Size() override {
    struct stat info {};
    return ::fstat(m_fd, &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
  }

 private:
  int m_fd;
};

}  // namespace

IStream* CreateMemoryStream(const void* data, size_t size) {
  // Null data gives an empty stream whatever the size. Null comes back if the allocation fails.
  return new (std::nothrow) MemoryStream(data, data ? size : 0);
}

IStream* CreateFileStream(std::string_view path, FileStreamMode mode) {
  FileDescriptor fd;
  if (mode == FileStreamMode::Read) {
    FileRefusal refusal;
    fd = OpenRegularFile(path, refusal);  // leaves the reason as the last error
    if (!fd) return nullptr;
  } else {
    // A FIFO or a device is not written to either; the open does not wait on one.
    std::string resolved = detail::ResolvePath(path);
    // O_NONBLOCK keeps the open from waiting on a FIFO with no reader. Truncation waits until the
    // file is known to be regular, so nothing else is truncated.
    fd.reset(::open(resolved.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666));
    if (!fd) {
      detail::SetLastErrorFromErrno(errno, resolved);
      return nullptr;
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
      SetLastError(ERROR_OPEN_FAILED);
      return nullptr;
    }
    const int flags = ::fcntl(fd.get(), F_GETFL);
    // Blocking mode is restored so later writes complete normally. Only then is the file
    // truncated.
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0 || ::ftruncate(fd.get(), 0) != 0) {
      detail::SetLastErrorFromErrno(errno, resolved);
      return nullptr;
    }
  }
  // The descriptor passes to the stream only once the stream exists; otherwise fd keeps it.
  IStream* stream = new (std::nothrow) FileStream(fd.get());
  if (stream) (void)fd.release();
  return stream;
}

}  // namespace platform
