#pragma once

// How long a media file says it is, read from its container's outer structure without FFmpeg:
// the top-level boxes of an MP4 or QuickTime file, the RIFF chunk of an AVI or WAV file, the
// Segment of a Matroska or WebM file. It tells a file that was cut off (an interrupted copy or
// download) from one that is no media file at all, when FFmpeg cannot open either. Any thread.

#include <cstdint>
#include <string>

namespace engines::media {

struct ContainerLength {
  bool known = false;      // the file is of a kind whose outer structure gives its length
  uint64_t declared = 0;   // bytes the structure says the file holds (when known)
  uint64_t actual = 0;     // bytes the file holds
  bool CutOff() const { return known && declared > actual; }
};

// Measures a file of `fileSize` bytes whose bytes `read` gives, `size` of them from an offset
// (false when they are not there). Reads a few kilobytes at most, however the file is made.
using ReadAt = bool (*)(void* opaque, uint64_t offset, unsigned char* buffer, size_t size);
ContainerLength MeasureContainer(uint64_t fileSize, ReadAt read, void* opaque);

// The same for a file on disk; not known when it cannot be read.
ContainerLength MeasureContainerFile(const std::string& path);

}  // namespace engines::media
