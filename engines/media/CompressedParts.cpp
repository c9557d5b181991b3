#include "engines/media/CompressedParts.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "engines/media/AvPtr.h"
#include "engines/media/DeclaredCounts.h"
#include "engines/media/FileSource.h"
#include "engines/media/FileStructure.h"
#include "engines/media/MediaRecords.h"
#include "platform/gdi/PngBounds.h"

namespace engines::media {
namespace {

using platform::picture::PngPlan;
using platform::picture::PngSource;
using namespace structure;

uint32_t Syncsafe(uint32_t v) {
  return (v >> 24 & 0x7F) << 21 | (v >> 16 & 0x7F) << 14 | (v >> 8 & 0x7F) << 7 | (v & 0x7F);
}

// What the compressed headers found so far inflate to, against their cap.
struct HeaderBudget {
  uint64_t used = 0;
  bool over = false;
  std::string what;  // the header that went over, and what it asked for

  bool Take(uint64_t bytes, const std::string& header) {
    if (over) return false;
    if (bytes > kMaxInflatedHeaderBytes - used) {
      over = true;
      what = header + " " + Grouped(bytes) + " bytes";
      return false;
    }
    used += bytes;
    return true;
  }
  uint64_t Left() const { return over ? 0 : kMaxInflatedHeaderBytes - used; }
};

// ---- MP4 and QuickTime ------------------------------------------------------------------

constexpr int kMaxBoxDepth = 10;   // as deep as FFmpeg reads boxes
constexpr int kMaxBoxes = 1 << 20;

// Boxes FFmpeg reads the boxes inside of, where a compressed movie header is read too.
bool IsContainerBox(const uint8_t* type) {
  static const char* const kContainers[] = {"moov", "trak", "mdia", "minf", "stbl", "dinf", "edts", "udta", "mvex",
                                            "moof", "traf", "tref", "clip", "matt", "sinf", "schi", "wave", "ilst",
                                            "mfra"};
  return std::any_of(std::begin(kContainers), std::end(kContainers), [&](const char* name) { return Is(type, name); });
}

bool PrintableType(const uint8_t* type) {
  return std::all_of(type, type + 4, [](uint8_t c) { return c >= 0x20 && c < 0x7F; });
}

// What a walk of a file's boxes bounds: its compressed headers and its sample tables.
struct BoxWalk {
  HeaderBudget& budget;
  SampleTables& tables;
  int boxes = 0;
  bool Over() const { return budget.over || tables.Over(); }
};

void WalkBoxes(const Source& source, uint64_t begin, uint64_t end, int depth, BoxWalk& walk);

// A compressed movie header: "dcom" naming zlib, then "cmvd" with the size it inflates to and
// the data, laid out as FFmpeg reads it. It counts for the size it says (FFmpeg sets that much
// aside and inflates into it); one within the cap is inflated here and read on, as FFmpeg
// reads it, so that a header compressed inside it counts too.
void CompressedMovieHeader(const Source& source, uint64_t begin, uint64_t end, int depth, BoxWalk& walk) {
  uint8_t head[24];
  if (end - begin < 24 || !source.Read(begin, head, 24)) return;
  if (!Is(head + 4, "dcom") || !Is(head + 8, "zlib") || !Is(head + 16, "cmvd")) return;
  const uint64_t declared = Big32(head + 20);
  if (!walk.budget.Take(declared, "its compressed movie header asks for")) return;
  std::vector<uint8_t> header;
  bool ended = false;
  Inflate(source, begin + 24, end - begin - 24, declared, &header, &ended);
  if (!ended || depth >= kMaxBoxDepth) return;
  WalkBoxes(MemorySource(header), 0, header.size(), depth + 1, walk);
}

// The boxes of [begin, end), and the boxes inside those FFmpeg reads the boxes of; the sample
// tables are told of each.
void WalkBoxes(const Source& source, uint64_t begin, uint64_t end, int depth, BoxWalk& walk) {
  for (uint64_t at = begin; end - at >= 8 && !walk.Over() && ++walk.boxes < kMaxBoxes;) {
    uint8_t head[16];
    if (!source.Read(at, head, 8)) return;
    uint64_t size = Big32(head), headerSize = 8;
    if (size == 1) {
      if (end - at < 16 || !source.Read(at + 8, head + 8, 8)) return;
      size = Big64(head + 8);
      headerSize = 16;
    } else if (size == 0) {
      size = end - at;
    }
    if (size < headerSize) return;
    size = std::min(size, end - at);
    const uint8_t* type = head + 4;
    const uint64_t content = at + headerSize, contentEnd = at + size;
    if (Is(type, "cmov")) {
      CompressedMovieHeader(source, content, contentEnd, depth, walk);
    } else if (depth < kMaxBoxDepth && IsContainerBox(type)) {
      walk.tables.Enter(type);
      WalkBoxes(source, content, contentEnd, depth + 1, walk);
      walk.tables.Leave(type);
    } else if (depth < kMaxBoxDepth && Is(type, "meta")) {
      // FFmpeg reads a meta box's boxes from its handler on, after a version or none.
      for (uint64_t look = content; contentEnd - look >= 8; look += 4) {
        uint8_t tag[4];
        if (!source.Read(look + 4, tag, 4)) break;
        if (Is(tag, "hdlr")) {
          walk.tables.Enter(type);
          WalkBoxes(source, look, contentEnd, depth + 1, walk);
          walk.tables.Leave(type);
          break;
        }
      }
    } else if (depth < kMaxBoxDepth && (Is(type, "free") || Is(type, "hoov")) && contentEnd - content >= 8) {
      // A movie header that an editor left in a free box is read as one.
      uint8_t first[8];
      if (source.Read(content, first, 8) && (Is(first + 4, "mvhd") || Is(first + 4, "cmov"))) {
        walk.tables.Enter(reinterpret_cast<const uint8_t*>("moov"));
        WalkBoxes(source, content, contentEnd, depth + 1, walk);
        walk.tables.Leave(reinterpret_cast<const uint8_t*>("moov"));
      }
    } else {
      walk.tables.Box(source, type, content, contentEnd);
    }
    at += size;
  }
}

// ---- ID3 tags -----------------------------------------------------------------------------

// A frame identifier as FFmpeg takes one when it guesses how a frame's size was written: four
// capitals or digits, or nothing (padding).
bool FrameIdentifier(const Source& source, uint64_t at) {
  uint8_t id[4];
  if (!source.Read(at, id, 4)) return false;
  if (Big32(id) == 0) return true;
  return std::all_of(id, id + 4, [](uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); });
}

// The ID3 tags one after the other from `at`, as FFmpeg reads them at the start of a file or in
// a chunk. A compressed frame counts for the size it says it inflates to (FFmpeg sets that much
// aside and inflates into it).
void Id3Tags(const Source& source, uint64_t at, uint64_t end, HeaderBudget& budget) {
  for (int tags = 0; tags < 1024 && end - at >= 10 && !budget.over; ++tags) {
    uint8_t head[10];
    if (!source.Read(at, head, 10)) return;
    if (std::memcmp(head, "ID3", 3) != 0) return;
    if (head[3] == 0xFF || head[4] == 0xFF || (head[6] | head[7] | head[8] | head[9]) & 0x80) return;
    const int version = head[3];
    const uint8_t flags = head[5];
    const uint64_t length = Syncsafe(Big32(head + 6));
    const uint64_t tagEnd = std::min(end, at + 10 + length);
    uint64_t frame = at + 10;
    if (version == 3 || version == 4) {
      if (flags & 0x40) {
        uint8_t extended[4];
        if (!source.Read(frame, extended, 4)) return;
        uint64_t skip = Syncsafe(Big32(extended));
        if (version == 4) skip = skip >= 4 ? skip - 4 : 0;
        frame += 4 + skip;
      }
      for (int frames = 0; frames < 65536 && tagEnd > frame && tagEnd - frame >= 10; ++frames) {
        uint8_t header[10];
        if (!source.Read(frame, header, 10)) break;
        uint64_t size = Big32(header + 4);
        const uint32_t frameFlags = Big16(header + 8);
        const uint64_t left = tagEnd - frame - 10;
        if (version == 4 && size > 0x7F) {
          // Some writers give v3 sizes in v4 tags; FFmpeg looks at which one a frame follows.
          if (size < left) {
            if (FrameIdentifier(source, frame + 10 + Syncsafe(uint32_t(size))))
              size = Syncsafe(uint32_t(size));
            else if (!FrameIdentifier(source, frame + 10 + size))
              break;
          } else {
            size = Syncsafe(uint32_t(size));
          }
        }
        if (size > left) break;
        const bool compressed = frameFlags & 0x0008, encrypted = frameFlags & 0x0004;
        if (compressed && !encrypted && size > 0) {
          uint64_t inflated = size;
          if (frameFlags & 0x0001) {
            uint8_t dataLength[4];
            if (size < 4 || !source.Read(frame + 10, dataLength, 4)) break;
            inflated = Big32(dataLength);
          }
          if (!budget.Take(inflated, "a compressed frame of its ID3 tag asks for")) return;
        }
        frame += 10 + size;
      }
    }
    at = at + 10 + length + ((version == 4 && (flags & 0x10)) ? 10 : 0);
  }
}

// The ID3 chunks of a WAV (RIFF, little-endian sizes) or AIFF (FORM, big-endian) file.
void Id3Chunks(const Source& source, bool bigEndian, HeaderBudget& budget) {
  for (uint64_t at = 12; source.size - at >= 8 && !budget.over;) {
    uint8_t head[8];
    if (!source.Read(at, head, 8)) return;
    const uint64_t size = bigEndian ? Big32(head + 4) : Little32(head + 4);
    const uint64_t data = at + 8, dataEnd = data + std::min(size, source.size - data);
    if (Is(head, "ID3 ") || Is(head, "id3 ")) Id3Tags(source, data, dataEnd, budget);
    at = dataEnd + (size & 1);
  }
}

// ---- Matroska -----------------------------------------------------------------------------

constexpr uint32_t kSegment = 0x18538067, kSeekHead = 0x114D9B74, kSeek = 0x4DBB, kSeekId = 0x53AB,
                   kSeekPosition = 0x53AC, kTracks = 0x1654AE6B, kTrackEntry = 0xAE, kTrackNumber = 0xD7,
                   kCluster = 0x1F43B675,
                   kCodecPrivate = 0x63A2, kContentEncodings = 0x6D80, kContentEncoding = 0x6240,
                   kEncodingScope = 0x5032, kEncodingType = 0x5033, kContentCompression = 0x5034,
                   kCompressionAlgorithm = 0x4254;

struct Element {
  uint32_t id = 0;
  uint64_t data = 0;  // where its content starts
  uint64_t size = 0;  // its content's length (to its parent's end when unknown)
};

// The element at `at`, within `end`: its ID (marker bits kept, as IDs are listed) and size.
bool ReadElement(const Source& source, uint64_t at, uint64_t end, Element& element) {
  uint8_t bytes[12];
  const size_t have = size_t(std::min<uint64_t>(sizeof bytes, end - at));
  if (have < 2 || !source.Read(at, bytes, have)) return false;
  size_t idLength = 1;
  while (idLength <= 4 && !(bytes[0] & (0x80 >> (idLength - 1)))) ++idLength;
  if (idLength > 4 || idLength >= have) return false;
  element.id = 0;
  for (size_t i = 0; i < idLength; ++i) element.id = element.id << 8 | bytes[i];
  const uint8_t* size = bytes + idLength;
  size_t sizeLength = 1;
  while (sizeLength <= 8 && !(size[0] & (0x80 >> (sizeLength - 1)))) ++sizeLength;
  if (sizeLength > 8 || idLength + sizeLength > have) return false;
  uint64_t value = size[0] & (0xFF >> sizeLength);
  bool unknown = value == (0xFFu >> sizeLength);
  for (size_t i = 1; i < sizeLength; ++i) {
    value = value << 8 | size[i];
    unknown = unknown && size[i] == 0xFF;
  }
  element.data = at + idLength + sizeLength;
  element.size = unknown ? end - element.data : std::min(value, end - element.data);
  return true;
}

uint64_t ReadNumber(const Source& source, const Element& element) {
  uint8_t bytes[8];
  const size_t length = size_t(std::min<uint64_t>(element.size, 8));
  if (!source.Read(element.data, bytes, length)) return 0;
  uint64_t value = 0;
  for (size_t i = 0; i < length; ++i) value = value << 8 | bytes[i];
  return value;
}

// Calls `visit` for each child element of [begin, end).
template <class Visit>
void Children(const Source& source, uint64_t begin, uint64_t end, Visit visit) {
  for (uint64_t at = begin; at < end;) {
    Element child;
    if (!ReadElement(source, at, end, child)) return;
    if (!visit(child)) return;
    at = child.data + child.size;
  }
}

// What FFmpeg inflates a track's compressed data into at most: three times as much, again and
// again, until that is ten million bytes or more.
uint64_t FfmpegInflateCap(uint64_t compressed) {
  uint64_t cap = std::max<uint64_t>(compressed, 1);
  do cap *= 3;
  while (cap < 10'000'000);
  return cap;
}

// A track's codec data that its first content encoding compresses: FFmpeg inflates it as it
// opens the file, for every track. Zlib data is inflated here, as far as the budget; other
// algorithms count as much as FFmpeg would make. A track whose frames are compressed is noted
// in `compressedFrames`.
void TrackEntry(const Source& source, const Element& entry, HeaderBudget& budget, std::vector<int64_t>& compressedFrames) {
  Element codecPrivate;
  bool havePrivate = false, compressesPrivate = false, compressesFrames = false;
  uint64_t algorithm = 0, number = 0;
  Children(source, entry.data, entry.data + entry.size, [&](const Element& child) {
    if (child.id == kTrackNumber) number = ReadNumber(source, child);
    if (child.id == kCodecPrivate) {
      codecPrivate = child;
      havePrivate = true;
    } else if (child.id == kContentEncodings) {
      Children(source, child.data, child.data + child.size, [&](const Element& encoding) {
        if (encoding.id != kContentEncoding) return true;
        uint64_t scope = 1, type = 0;
        bool compression = false;
        Children(source, encoding.data, encoding.data + encoding.size, [&](const Element& field) {
          if (field.id == kEncodingScope) scope = ReadNumber(source, field);
          if (field.id == kEncodingType) type = ReadNumber(source, field);
          if (field.id == kContentCompression) {
            compression = true;
            Children(source, field.data, field.data + field.size, [&](const Element& setting) {
              if (setting.id == kCompressionAlgorithm) algorithm = ReadNumber(source, setting);
              return true;
            });
          }
          return true;
        });
        compressesPrivate = type == 0 && compression && (scope & 2) && algorithm <= 2;
        compressesFrames = type == 0 && compression && (scope & 1) && algorithm <= 2;
        return false;  // only the first encoding is applied
      });
    }
    return true;
  });
  if (compressesFrames && number > 0) compressedFrames.push_back(int64_t(std::min<uint64_t>(number, INT64_MAX)));
  if (!havePrivate || !compressesPrivate || codecPrivate.size == 0) return;
  const uint64_t cap = FfmpegInflateCap(codecPrivate.size);
  uint64_t inflated = cap;
  if (algorithm == 0) {
    inflated = Inflate(source, codecPrivate.data, codecPrivate.size, std::min(cap, budget.Left() + 1), nullptr);
  }
  budget.Take(inflated, "the compressed codec data of a track inflates to");
}

void Tracks(const Source& source, const Element& tracks, HeaderBudget& budget, std::vector<int64_t>& compressedFrames) {
  int entries = 0;
  Children(source, tracks.data, tracks.data + tracks.size, [&](const Element& child) {
    if (child.id == kTrackEntry) TrackEntry(source, child, budget, compressedFrames);
    return !budget.over && ++entries < 65536;
  });
}

// The tracks of a Matroska file, where FFmpeg finds them: among the segment's elements before
// its first cluster, and wherever its seek heads point.
void Matroska(const Source& source, HeaderBudget& budget, std::vector<int64_t>& compressedFrames) {
  Element header;
  if (!ReadElement(source, 0, source.size, header)) return;
  Element segment;
  if (!ReadElement(source, header.data + header.size, source.size, segment) || segment.id != kSegment) return;
  const uint64_t segmentEnd = segment.data + segment.size;
  std::vector<Element> tracks;
  int elements = 0;
  Children(source, segment.data, segmentEnd, [&](const Element& child) {
    if (child.id == kCluster) return false;
    if (child.id == kTracks) tracks.push_back(child);
    if (child.id == kSeekHead) {
      Children(source, child.data, child.data + child.size, [&](const Element& seek) {
        if (seek.id != kSeek) return true;
        uint64_t id = 0, position = UINT64_MAX;
        Children(source, seek.data, seek.data + seek.size, [&](const Element& field) {
          if (field.id == kSeekId) id = ReadNumber(source, field);
          if (field.id == kSeekPosition) position = ReadNumber(source, field);
          return true;
        });
        Element found;
        if (id == kTracks && position < segmentEnd - segment.data &&
            ReadElement(source, segment.data + position, segmentEnd, found) && found.id == kTracks)
          tracks.push_back(found);
        return true;
      });
    }
    return ++elements < 65536;
  });
  std::vector<uint64_t> seen;
  for (const Element& element : tracks) {
    if (std::find(seen.begin(), seen.end(), element.data) != seen.end()) continue;
    seen.push_back(element.data);
    Tracks(source, element, budget, compressedFrames);
    if (budget.over) return;
  }
}

// ---- FFmpeg's input over a planned PNG ----------------------------------------------------

struct PlannedInput {
  int fd = -1;
  std::shared_ptr<const PngPlan> plan;
  uint64_t position = 0;
  PngSource source;
  ~PlannedInput() {
    if (fd >= 0) ::close(fd);
  }
};

int ReadPlanned(void* opaque, uint8_t* buffer, int size) {
  auto* input = static_cast<PlannedInput*>(opaque);
  if (size <= 0) return 0;
  const size_t n = input->plan->Read(input->source, input->position, buffer, size_t(size));
  if (n == 0) return AVERROR_EOF;
  input->position += n;
  return int(n);
}

int64_t SeekPlanned(void* opaque, int64_t offset, int whence) {
  auto* input = static_cast<PlannedInput*>(opaque);
  const int64_t size = int64_t(input->plan->Size());
  if (whence & AVSEEK_SIZE) return size;
  int64_t target = 0;
  switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET: target = offset; break;
    case SEEK_CUR: target = int64_t(input->position) + offset; break;
    case SEEK_END: target = size + offset; break;
    default: return AVERROR(EINVAL);
  }
  if (target < 0) return AVERROR(EINVAL);
  input->position = uint64_t(target);
  return target;
}

}  // namespace

CompressedParts CheckCompressedParts(const std::string& path) {
  CompressedParts parts;
  FileReader file(path);
  if (!file.Usable()) return parts;
  const Source source = file.AsSource();
  uint8_t head[12] = {};
  const size_t headSize = size_t(std::min<uint64_t>(source.size, sizeof head));
  if (!source.Read(0, head, headSize)) return parts;

  if (headSize >= 8 && std::memcmp(head, "\x89PNG\r\n\x1a\n", 8) == 0) {
    // A PNG larger than any picture is taken (a photo or a video) is refused for its size
    // before its pixels are read: it is not checked here.
    uint8_t header[24];
    if (!source.Read(0, header, sizeof header) || !Is(header + 12, "IHDR")) return parts;
    const int64_t width = Big32(header + 16), height = Big32(header + 20);
    if (width > kMaxPhotoSide || height > kMaxPhotoSide || width * height > kMaxVideoPixels) return parts;
    platform::picture::PngPlanOptions options;
    options.leaveOutTextAndProfile = true;
    options.inflateBudget = kMaxCheckedPictureBytes;
    auto plan = std::make_shared<PngPlan>(platform::picture::PlanPng(source.size, source.read, options));
    if (plan->textChunks > platform::picture::kMaxPngTextChunks) {
      parts.status = kOpenStatusTooManyTexts;
      parts.refusal = "the picture of '" + path + "' holds more than " +
                      Grouped(platform::picture::kMaxPngTextChunks) + " text chunks";
    } else if (plan->overBudget) {
      parts.status = kOpenStatusFramesTooLarge;
      parts.refusal = "the pictures of '" + path + "' inflate to more than " +
                      Grouped(kMaxCheckedPictureBytes >> 30) + " GB";
    } else if (plan->changed) {
      parts.png = std::move(plan);
    }
    return parts;
  }

  // What a picture or a Flash file declares that FFmpeg would decode or inflate.
  DeclaredCheck declared;
  if (headSize >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF) {
    declared = CheckJpegScans(source, 0, source.size, path);
  } else if (headSize >= 3 && (head[0] == 'F' || head[0] == 'C') && head[1] == 'W' && head[2] == 'S') {
    declared = CheckSwf(source, path);
  }
  if (declared.status) {
    parts.status = declared.status;
    parts.refusal = declared.refusal;
    parts.width = declared.width, parts.height = declared.height;
    return parts;
  }

  HeaderBudget budget;
  SampleTables tables(source.size);
  Id3Tags(source, 0, source.size, budget);
  if (headSize == 12 && Is(head, "RIFF") && Is(head + 8, "WAVE")) {
    Id3Chunks(source, false, budget);
  } else if (headSize == 12 && Is(head, "FORM") && (Is(head + 8, "AIFF") || Is(head + 8, "AIFC"))) {
    Id3Chunks(source, true, budget);
  } else if (headSize >= 4 && Big32(head) == 0x1A45DFA3) {
    Matroska(source, budget, parts.compressedFrameTracks);
  } else if (headSize >= 8 && PrintableType(head + 4)) {
    BoxWalk walk{budget, tables};
    WalkBoxes(source, 0, source.size, 0, walk);
    tables.Finish();
  }
  if (budget.over) {
    parts.status = kOpenStatusHeadersTooLarge;
    parts.refusal = "the compressed headers of '" + path + "' inflate to more than " +
                    Grouped(kMaxInflatedHeaderBytes >> 20) + " MB: " + budget.what;
  } else if (tables.Over()) {
    parts.status = kOpenStatusDamaged;
    parts.refusal = "'" + path + "' is damaged: " + tables.What();
  }
  return parts;
}

AVIOContext* OpenPlannedInput(const std::string& path, std::shared_ptr<const PngPlan> plan) {
  auto input = std::make_unique<PlannedInput>();
  input->fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (input->fd < 0 || !plan) return nullptr;
  input->plan = std::move(plan);
  const int fd = input->fd;
  input->source = [fd](uint64_t offset, uint8_t* buffer, size_t count) { return ReadAt(fd, offset, buffer, count); };
  constexpr int kBufferSize = 64 * 1024;
  auto* buffer = static_cast<uint8_t*>(av_malloc(kBufferSize));
  if (!buffer) return nullptr;
  AVIOContext* io = avio_alloc_context(buffer, kBufferSize, 0, input.get(), &ReadPlanned, nullptr, &SeekPlanned);
  if (!io) {
    av_free(buffer);
    return nullptr;
  }
  input.release();
  return io;
}

void FreeCustomInput(AVIOContext* io) {
  // Only an input made here is freed here, with what it reads.
  if (!io || io->read_packet != &ReadPlanned) return;
  delete static_cast<PlannedInput*>(io->opaque);
  av_freep(&io->buffer);
  avio_context_free(&io);
}

}  // namespace engines::media
