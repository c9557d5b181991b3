#pragma once

// What the checks of a file's structure read with, before FFmpeg opens the file
// (CompressedParts.h, DeclaredCounts.h): the bytes of a file or of a header inflated from it,
// read a few at a time through a kept block; zlib streams inflated within a limit; the
// numbers of file formats. Internal to the media engine. Any thread; nothing is shared.

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engines::media::structure {

inline uint32_t Big16(const uint8_t* p) { return uint32_t(p[0]) << 8 | p[1]; }
inline uint32_t Big32(const uint8_t* p) { return Big16(p) << 16 | Big16(p + 2); }
inline uint64_t Big64(const uint8_t* p) { return uint64_t(Big32(p)) << 32 | Big32(p + 4); }
inline uint32_t Little16(const uint8_t* p) { return uint32_t(p[1]) << 8 | p[0]; }
inline uint32_t Little32(const uint8_t* p) { return Little16(p + 2) << 16 | Little16(p); }
inline bool Is(const uint8_t* type, const char* name) { return std::memcmp(type, name, 4) == 0; }

// A number with its thousands grouped, as refusals quote numbers ("4,096").
std::string Grouped(uint64_t value);

// The bytes being checked: a file, or a header inflated from it.
struct Source {
  uint64_t size = 0;
  // Reads up to `count` bytes at `offset` into `buffer`; answers how many (the shape of a
  // PNG plan's source, PngBounds.h).
  std::function<size_t(uint64_t offset, uint8_t* buffer, size_t count)> read;
  bool Read(uint64_t at, uint8_t* buffer, size_t count) const {
    return at <= size && count <= size - at && read(at, buffer, count) == count;
  }
};

// Up to `count` bytes of the file `fd` at `offset`; how many there were.
size_t ReadAt(int fd, uint64_t offset, uint8_t* buffer, size_t count);

// A file read through a block that is kept: the walks read many small headers.
class FileReader {
 public:
  explicit FileReader(const std::string& path);
  ~FileReader();
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;

  bool Usable() const { return m_fd >= 0 && m_size > 0; }
  uint64_t Size() const { return m_size; }
  size_t Read(uint64_t offset, uint8_t* buffer, size_t count);
  // The file as a Source; it reads through this reader, which must outlive it.
  Source AsSource();

 private:
  static constexpr size_t kBlock = 4096;

  int m_fd;
  uint64_t m_size = 0;
  std::vector<uint8_t> m_block = std::vector<uint8_t>(kBlock);
  uint64_t m_blockAt = 0;
  size_t m_blockLength = 0;
  bool m_blockValid = false;
};

// Bytes held in memory as a Source; they must outlive it.
Source MemorySource(const std::vector<uint8_t>& bytes);

// Inflates the zlib data [at, at + length) of `source`, at most `limit` bytes of it, into `out`
// (or only counts them when out is null). Returns how many it made; `ended` says whether the
// stream ended within them.
uint64_t Inflate(const Source& source, uint64_t at, uint64_t length, uint64_t limit, std::vector<uint8_t>* out,
                 bool* ended = nullptr);

// A stream of bytes read front to back: part of a Source, or the zlib data of one inflated as
// it is read (at most `limit` bytes of it: past them it reads as ended, and OverLimit says so).
class ByteStream {
 public:
  ByteStream(const Source& source, uint64_t at, uint64_t end);
  static ByteStream Inflating(const Source& source, uint64_t at, uint64_t end, uint64_t limit);
  ~ByteStream();
  ByteStream(ByteStream&& other) noexcept;
  ByteStream(const ByteStream&) = delete;
  ByteStream& operator=(const ByteStream&) = delete;
  ByteStream& operator=(ByteStream&&) = delete;

  // Exactly `count` bytes, or false at the end.
  bool Read(uint8_t* buffer, size_t count);
  // Passes over `count` bytes; false when the stream ends first.
  bool Skip(uint64_t count);
  // Passes over the pairs of zero bytes that come next in an inflating stream's inflated bytes
  // at hand (a quick way over a run of empty records); how many pairs.
  uint64_t SkipZeroPairs();
  // Bytes read or passed over so far.
  uint64_t Position() const { return m_position; }
  bool OverLimit() const { return m_overLimit; }

 private:
  struct Zlib;
  // Up to `count` bytes more (into `buffer`, or passed over when it is null); 0 at the end.
  size_t Next(uint8_t* buffer, size_t count);
  // Inflates the next piece of an inflating stream; false when none comes.
  bool Refill();

  const Source* m_source;
  uint64_t m_at, m_end;
  uint64_t m_position = 0;
  uint64_t m_limit = UINT64_MAX;
  bool m_overLimit = false;
  std::unique_ptr<Zlib> m_zlib;
};

}  // namespace engines::media::structure
