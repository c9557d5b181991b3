/*
 * Reads the bytes that the structure checks walk. ReadAt repeats pread until it has everything or
 * a read fails; FileReader serves small reads from one kept 4096-byte block and larger ones
 * straight from the file; MemorySource wraps a vector. Both FileReader and MemorySource hand out
 * Source callbacks that capture the reader or the vector by reference. Inflate decodes a whole
 * zlib range at once, while ByteStream walks a Source range front to back, inflating through its
 * Zlib buffers in Refill when it was made by Inflating. A ByteStream keeps a pointer to its
 * Source, so the Source must outlive the stream.
 */
#include "engines/media/FileStructure.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>

namespace engines::media::structure {

// A comma goes before each digit whose count of digits after it, itself included, is a multiple of
// three: 1234567 has seven digits and gets commas before indexes 1 and 4, giving "1,234,567".
std::string Grouped(uint64_t value) {
  const std::string digits = std::to_string(value);
  std::string grouped;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return grouped;
}

// An end of file or any error (n <= 0) stops the loop, and the bytes got so far are returned, so a
// short count is the only sign of failure.
size_t ReadAt(int fd, uint64_t offset, uint8_t* buffer, size_t count) {
  size_t done = 0;
  while (done < count) {
    const ssize_t n = ::pread(fd, buffer + done, count - done, off_t(offset + done));
    if (n <= 0) break;
    done += size_t(n);
  }
  return done;
}

// m_size stays 0 unless the open succeeds and the path is a regular file, so Usable is false for
// directories, devices and failed opens, and Read then returns 0.
FileReader::FileReader(const std::string& path) : m_fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
  struct stat info {};
  if (m_fd >= 0 && ::fstat(m_fd, &info) == 0 && S_ISREG(info.st_mode)) m_size = uint64_t(info.st_size);
}

FileReader::~FileReader() {
  if (m_fd >= 0) ::close(m_fd);
}

size_t FileReader::Read(uint64_t offset, uint8_t* buffer, size_t count) {
  if (offset >= m_size) return 0;
  count = size_t(std::min<uint64_t>(count, m_size - offset));
  // A read of a whole block or more goes straight to the file and leaves the kept block as it is.
  if (count >= kBlock) return ReadAt(m_fd, offset, buffer, count);
  size_t done = 0;
  while (done < count) {
    const uint64_t at = offset + done;
    // The aligned block holding `at` is fetched when none is kept or `at` lies outside it; for
    // example, `at` = 5000 fetches the block at 4096.
    if (!m_blockValid || at < m_blockAt || at >= m_blockAt + m_blockLength) {
      m_blockAt = at / kBlock * kBlock;
      m_blockLength = ReadAt(m_fd, m_blockAt, m_block.data(), kBlock);
      m_blockValid = m_blockLength > 0;
      // A block shorter than expected (a file that shrank) ends the read early with the bytes
      // copied so far.
      if (!m_blockValid || at >= m_blockAt + m_blockLength) break;
    }
    const size_t n = size_t(std::min<uint64_t>(count - done, m_blockAt + m_blockLength - at));
    std::memcpy(buffer + done, m_block.data() + (at - m_blockAt), n);
    done += n;
  }
  return done;
}

Source FileReader::AsSource() {
  return Source{m_size, [this](uint64_t offset, uint8_t* buffer, size_t count) { return Read(offset, buffer, count); }};
}

Source MemorySource(const std::vector<uint8_t>& bytes) {
  return Source{bytes.size(), [&bytes](uint64_t offset, uint8_t* buffer, size_t count) -> size_t {
                  if (offset >= bytes.size()) return 0;
                  const size_t n = std::min<size_t>(count, bytes.size() - size_t(offset));
                  std::memcpy(buffer, bytes.data() + offset, n);
                  return n;
                }};
}

// Without `out`, the inflated bytes go to a 256 KB scratch buffer that is overwritten, so only
// their count is kept. With `out`, the vector is sized to `limit` up front and trimmed to what was
// produced at the end.
uint64_t Inflate(const Source& source, uint64_t at, uint64_t length, uint64_t limit, std::vector<uint8_t>* out,
                 bool* ended) {
  if (ended) *ended = false;
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return 0;
  std::vector<uint8_t> input(64 * 1024), scratch(out ? 0 : 256 * 1024);
  if (out) out->resize(size_t(limit));
  uint64_t produced = 0;
  for (uint64_t done = 0; done < length && produced < limit;) {
    const size_t n = size_t(std::min<uint64_t>(length - done, input.size()));
    if (!source.Read(at + done, input.data(), n)) break;
    done += n;
    z.next_in = input.data();
    z.avail_in = uInt(n);
    int result = Z_OK;
    while (z.avail_in > 0 && produced < limit) {
      // avail_out is a uInt, so each call's room is capped at UINT32_MAX.
      const uint64_t room = std::min<uint64_t>(limit - produced, out ? UINT32_MAX : scratch.size());
      z.next_out = out ? out->data() + produced : scratch.data();
      z.avail_out = uInt(room);
      result = inflate(&z, Z_NO_FLUSH);
      produced += room - z.avail_out;
      if (result != Z_OK) break;
    }
    if (result == Z_STREAM_END) {
      if (ended) *ended = true;
      break;
    }
    // Z_BUF_ERROR only means that more input is needed, so the loop goes on to the next piece; any
    // other error ends it with what was made.
    if (result != Z_OK && result != Z_BUF_ERROR) break;
  }
  inflateEnd(&z);
  if (out) out->resize(size_t(produced));
  return produced;
}

// The inflater of an inflating stream, with the compressed bytes it has taken in and the
// inflated ones not read yet.
struct ByteStream::Zlib {
  z_stream z{};
  bool ended = false;
  uint64_t produced = 0;
  std::vector<uint8_t> input = std::vector<uint8_t>(64 * 1024);
  std::vector<uint8_t> output = std::vector<uint8_t>(64 * 1024);
  size_t next = 0, length = 0;
  ~Zlib() { inflateEnd(&z); }
};

ByteStream::ByteStream(const Source& source, uint64_t at, uint64_t end)
    : m_source(&source), m_at(at), m_end(std::min(end, source.size)) {}

ByteStream ByteStream::Inflating(const Source& source, uint64_t at, uint64_t end, uint64_t limit) {
  ByteStream stream(source, at, end);
  stream.m_limit = limit;
  stream.m_zlib = std::make_unique<Zlib>();
  // When init fails, the stream reads as ended from the start.
  if (inflateInit(&stream.m_zlib->z) != Z_OK) stream.m_zlib->ended = true;
  return stream;
}

ByteStream::~ByteStream() = default;
ByteStream::ByteStream(ByteStream&& other) noexcept = default;

bool ByteStream::Refill() {
  Zlib& zlib = *m_zlib;
  zlib.next = zlib.length = 0;
  if (zlib.ended || m_overLimit) return false;
  zlib.z.next_out = zlib.output.data();
  zlib.z.avail_out = uInt(zlib.output.size());
  // The loop runs until one inflate call has produced output or the stream has ended, pulling
  // input 64 KB at a time from m_at. Any result other than Z_OK ends the stream, but bytes made by
  // that last call still count.
  while (!zlib.ended && zlib.z.avail_out == zlib.output.size()) {
    if (zlib.z.avail_in == 0) {
      const size_t n = size_t(std::min<uint64_t>(zlib.input.size(), m_end - std::min(m_at, m_end)));
      if (n == 0 || !m_source->Read(m_at, zlib.input.data(), n)) {
        zlib.ended = true;
        break;
      }
      m_at += n;
      zlib.z.next_in = zlib.input.data();
      zlib.z.avail_in = uInt(n);
    }
    if (inflate(&zlib.z, Z_NO_FLUSH) != Z_OK) zlib.ended = true;
  }
  zlib.length = zlib.output.size() - zlib.z.avail_out;
  // Past the limit the stream reads as ended, and says it went over.
  if (zlib.length > m_limit - zlib.produced) {
    m_overLimit = true;
    zlib.length = size_t(m_limit - zlib.produced);
  }
  zlib.produced += zlib.length;
  return zlib.length > 0;
}

size_t ByteStream::Next(uint8_t* buffer, size_t count) {
  if (!m_zlib) {
    // A plain stream reads straight from the Source; a request past m_end is cut to what is left.
    const size_t n = size_t(std::min<uint64_t>(count, m_end - std::min(m_at, m_end)));
    if (n == 0 || !m_source->Read(m_at, buffer, n)) return 0;
    m_at += n;
    return n;
  }
  Zlib& zlib = *m_zlib;
  if (zlib.next == zlib.length && !Refill()) return 0;
  const size_t n = std::min(count, zlib.length - zlib.next);
  // A null buffer passes over the bytes without copying them.
  if (buffer) std::memcpy(buffer, zlib.output.data() + zlib.next, n);
  zlib.next += n;
  return n;
}

bool ByteStream::Read(uint8_t* buffer, size_t count) {
  size_t done = 0;
  while (done < count) {
    const size_t n = Next(buffer + done, count - done);
    if (n == 0) return false;
    done += n;
    // The position advances as each piece arrives, so a read that fails partway still counts the
    // bytes it got.
    m_position += n;
  }
  return true;
}

bool ByteStream::Skip(uint64_t count) {
  if (!m_zlib) {
    const uint64_t left = m_end - std::min(m_at, m_end);
    const uint64_t n = std::min(count, left);
    // On a short skip the stream moves to its end, and the position counts the bytes passed.
    m_at += n;
    m_position += n;
    return n == count;
  }
  while (count > 0) {
    // The count is capped at SIZE_MAX because size_t may be narrower than uint64_t.
    const size_t n = Next(nullptr, size_t(std::min<uint64_t>(count, SIZE_MAX)));
    if (n == 0) return false;
    count -= n;
    m_position += n;
  }
  return true;
}

uint64_t ByteStream::SkipZeroPairs() {
  if (!m_zlib) return 0;
  Zlib& zlib = *m_zlib;
  uint64_t pairs = 0;
  for (;;) {
    if (zlib.next == zlib.length && !Refill()) return pairs;
    const uint8_t* bytes = zlib.output.data();
    size_t at = zlib.next;
    while (at + 1 < zlib.length && (bytes[at] | bytes[at + 1]) == 0) at += 2;
    pairs += (at - zlib.next) / 2;
    m_position += at - zlib.next;
    zlib.next = at;
    // A pair that is not zeros, or one cut by the end of the bytes at hand, is read as it is.
    if (zlib.next != zlib.length) return pairs;
  }
}

}  // namespace engines::media::structure
