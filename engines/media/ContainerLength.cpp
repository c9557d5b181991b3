#include "engines/media/ContainerLength.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace engines::media {
namespace {

uint32_t Big32(const unsigned char* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
uint64_t Big64(const unsigned char* p) { return uint64_t(Big32(p)) << 32 | Big32(p + 4); }
uint32_t Little32(const unsigned char* p) { return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]; }

// Boxes that begin an MP4 or QuickTime file; a file that begins otherwise is not taken for one.
bool FirstBoxOfAMovie(const unsigned char* type) {
  static const char* const kTypes[] = {"ftyp", "styp", "moov", "mdat", "free", "skip", "wide", "pnot"};
  return std::any_of(std::begin(kTypes), std::end(kTypes), [&](const char* known) { return std::memcmp(type, known, 4) == 0; });
}

bool PrintableType(const unsigned char* type) {
  return std::all_of(type, type + 4, [](unsigned char c) { return c >= 0x20 && c < 0x7F; });
}

// The top-level boxes, one after the other: the file is as long as they are. A box that runs
// past the end (or a box header cut in two) means the file was cut off.
ContainerLength MeasureBoxes(uint64_t fileSize, ReadAt read, void* opaque) {
  ContainerLength length;
  length.actual = fileSize;
  uint64_t offset = 0;
  constexpr int kMaxBoxes = 1024;
  for (int box = 0; box < kMaxBoxes && offset < fileSize; ++box) {
    unsigned char header[16];
    if (fileSize - offset < 8 || !read(opaque, offset, header, 8)) {
      // Less than a box header is left.
      length.known = true;
      length.declared = offset + 8;
      return length;
    }
    if (!PrintableType(header + 4)) return {};
    uint64_t size = Big32(header);
    uint64_t headerSize = 8;
    if (size == 1) {
      if (fileSize - offset < 16 || !read(opaque, offset + 8, header + 8, 8)) {
        length.known = true;
        length.declared = offset + 16;
        return length;
      }
      size = Big64(header + 8);
      headerSize = 16;
    } else if (size == 0) {
      // The last box, which runs to the end whatever the file's length.
      length.known = true;
      length.declared = fileSize;
      return length;
    }
    if (size < headerSize) return {};
    if (size > fileSize - offset) {
      length.known = true;
      length.declared = offset + size;
      return length;
    }
    offset += size;
  }
  if (offset < fileSize) return {};  // too many boxes to follow: not known
  length.known = true;
  length.declared = offset;
  return length;
}

// A Matroska element size: a variable-length integer of 1 to 8 bytes. False for an unknown
// size (all value bits set) or a malformed one.
bool ElementSize(const unsigned char* p, size_t available, uint64_t& size, size_t& used) {
  if (available == 0 || p[0] == 0) return false;
  used = 1;
  while (!(p[0] & (0x80 >> (used - 1)))) ++used;
  if (used > available) return false;
  size = p[0] & (0xFF >> used);
  bool allOnes = size == (0xFFu >> used);
  for (size_t i = 1; i < used; ++i) {
    size = size << 8 | p[i];
    allOnes = allOnes && p[i] == 0xFF;
  }
  return !allOnes;
}

// The EBML header, then the Segment that holds everything else: its size says how long the
// file is (a live recording writes it as unknown).
ContainerLength MeasureMatroska(uint64_t fileSize, const unsigned char* head, size_t headSize) {
  ContainerLength length;
  length.actual = fileSize;
  uint64_t size = 0;
  size_t used = 0;
  if (!ElementSize(head + 4, headSize - 4, size, used)) return {};
  const uint64_t segmentAt = 4 + used + size;
  if (segmentAt + 4 > headSize) {
    if (segmentAt + 4 > fileSize) {
      length.known = true;
      length.declared = segmentAt + 5;
    }
    return length;
  }
  if (std::memcmp(head + segmentAt, "\x18\x53\x80\x67", 4) != 0) return {};
  if (!ElementSize(head + segmentAt + 4, headSize - segmentAt - 4, size, used)) return {};
  length.known = true;
  length.declared = segmentAt + 4 + used + size;
  return length;
}

}  // namespace

ContainerLength MeasureContainer(uint64_t fileSize, ReadAt read, void* opaque) {
  unsigned char head[256] = {};
  const size_t headSize = size_t(std::min<uint64_t>(fileSize, sizeof head));
  if (headSize < 12 || !read(opaque, 0, head, headSize)) return {};
  if (std::memcmp(head, "RIFF", 4) == 0) {
    const uint32_t size = Little32(head + 4);
    // Streaming writers leave the size 0 or all ones: not known then.
    if (size == 0 || size == 0xFFFFFFFFu) return {};
    ContainerLength length;
    length.known = true;
    length.actual = fileSize;
    length.declared = 8 + uint64_t(size);
    return length;
  }
  if (std::memcmp(head, "\x1A\x45\xDF\xA3", 4) == 0) return MeasureMatroska(fileSize, head, headSize);
  if (FirstBoxOfAMovie(head + 4) && Big32(head) != 0) return MeasureBoxes(fileSize, read, opaque);
  return {};
}

ContainerLength MeasureContainerFile(const std::string& path) {
  std::unique_ptr<FILE, decltype(&std::fclose)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file || fseeko(file.get(), 0, SEEK_END) != 0) return {};
  const off_t end = ftello(file.get());
  if (end <= 0) return {};
  auto read = [](void* opaque, uint64_t offset, unsigned char* buffer, size_t size) {
    FILE* f = static_cast<FILE*>(opaque);
    return fseeko(f, off_t(offset), SEEK_SET) == 0 && std::fread(buffer, 1, size, f) == size;
  };
  return MeasureContainer(uint64_t(end), read, file.get());
}

}  // namespace engines::media
