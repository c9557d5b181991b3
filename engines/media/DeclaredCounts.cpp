/*
 * Checks what a media file declares against the bytes it holds, in three walks and one per-packet
 * check. SampleTables is fed each MP4 or QuickTime box in file order: Enter and Leave keep a stack
 * of open containers and of open tracks, Box records table counts into the innermost track, and
 * Leave turns a closed track into index entries added to one running total that may not pass the
 * file's size. The first reason found is kept, and it stops all later counting. CheckJpegScans
 * walks JPEG segments with a buffered reader, adding up the blocks each scan decodes. CheckSwf
 * walks the Flash tags and checks bitmaps and embedded JPEGs, and CheckPicturePacket applies the
 * JPEG or PNG checks to one packet, replacing its bytes when the PNG plan changed them.
 */
#include "engines/media/DeclaredCounts.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <span>

#include "engines/media/AvPtr.h"
#include "engines/media/CompressedParts.h"
#include "engines/media/FileSource.h"
#include "engines/media/FileStructure.h"
#include "engines/media/MediaRecords.h"
#include "platform/gdi/PngBounds.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace engines::media {

using namespace structure;

namespace {

// ---- MP4 and QuickTime sample tables ----------------------------------------------------

uint64_t Sum(uint64_t a, uint64_t b) { return b > UINT64_MAX - a ? UINT64_MAX : a + b; }

// The samples a sound track read in chunks stands for in one index entry, at the fewest: FFmpeg
// makes one entry per 1,024 samples, or per frame of a codec that packs 160 or more into one.
constexpr uint64_t kFewestSamplesPerChunkEntry = 160;

// The table boxes whose entries FFmpeg sets memory aside for as the box says, and where their
// count and entries lie: `countAt` bytes into the box's content (after its version and
// flags), then entries of `entryBytes` each. 0 for a layout that depends on the box (below).
struct TableLayout {
  const char* type;
  uint64_t countAt;
  uint64_t entryBytes;
};
// Room for entries is the box's bytes past the count. For example, an stco box with 100 content
// bytes has its entries at content + 8, so 92 bytes of room, which holds 92 * 8 / 32 = 23 entries.
constexpr TableLayout kTables[] = {
    {"stts", 4, 8}, {"ctts", 4, 8}, {"stsc", 4, 12}, {"stco", 4, 4}, {"co64", 4, 8},
    {"stss", 4, 4}, {"stps", 4, 4}, {"stsz", 8, 0},  {"stz2", 8, 0}, {"elst", 4, 0},
    {"sbgp", 0, 8}, {"trun", 4, 0}, {"tfra", 12, 0}, {"saio", 0, 0}, {"senc", 4, 0},
};

}  // namespace

// One per open trak, filled in by Box as its tables are met and judged only when Leave closes it.
struct SampleTables::Track {
  bool sound = false;
  uint64_t sizes = 0;         // samples the sample size box declares
  uint64_t timedSamples = 0;  // samples the time-to-sample table declares
  uint64_t timeEntries = 0;
  // The tick length of the first stts entry; together with timeEntries == 1 it says that every
  // sample lasts one tick.
  uint32_t firstDelta = 0;
  uint64_t chunks = 0;                                   // chunks the chunk offset table declares
  // The stsc entries in file order; each run lasts up to the first chunk of the next run, and the
  // last run lasts up to the last chunk.
  std::vector<std::pair<uint32_t, uint32_t>> chunkRuns;  // first chunk, samples per chunk
};

SampleTables::SampleTables(uint64_t fileSize) : m_fileSize(fileSize) {}
SampleTables::~SampleTables() = default;

// Only the first reason is kept; once it is set, Over() makes Count and Box return at once.
void SampleTables::Refuse(std::string what) {
  if (m_what.empty()) m_what = std::move(what);
}

// The total is summed over every track and fragment and saturates rather than wrapping. It may not
// exceed the file size, since each entry needs at least one byte of the file.
void SampleTables::Count(uint64_t entries, const char* what, uint64_t samples) {
  if (Over()) return;
  m_samples = Sum(m_samples, entries);
  if (m_samples > m_fileSize)
    Refuse(std::string("its ") + what + " declare " + Grouped(samples ? samples : m_samples) +
           " samples, more than its " + Grouped(m_fileSize) + " bytes hold");
}

// The container stack lets Box see the parent of a box (hdlr under mdia). Each trak pushes a
// Track, so the tables of a nested track land on the innermost one.
void SampleTables::Enter(const uint8_t* type) {
  m_containers.emplace_back(reinterpret_cast<const char*>(type), 4);
  if (Is(type, "trak")) m_tracks.emplace_back();
}

void SampleTables::Leave(const uint8_t* type) {
  if (!m_containers.empty()) m_containers.pop_back();
  if (!Is(type, "trak") || m_tracks.empty()) return;
  const Track track = std::move(m_tracks.back());
  m_tracks.pop_back();
  // FFmpeg reads the sound of a track timed a sample a tick in chunks, an index entry per
  // piece of a chunk; any other track an entry per sample, as many as its sizes declare (and
  // its length is as many samples as its times declare).
  if (track.sound && track.timeEntries == 1 && track.firstDelta == 1) {
    // Example: runs (1, 2048) and (5, 100) with 10 chunks. The first run covers chunks 1 to 4 at
    // (2048 + 159) / 160 = 13 entries each, giving 52 entries and 8,192 samples. The second covers
    // chunks 5 to 10 at 1 entry each, giving 6 entries and 600 samples, for 58 entries in all.
    uint64_t entries = 0, samples = 0;
    for (size_t i = 0; i < track.chunkRuns.size(); ++i) {
      const uint64_t first = track.chunkRuns[i].first;
      const uint64_t next = i + 1 < track.chunkRuns.size() ? track.chunkRuns[i + 1].first : track.chunks + 1;
      // Runs listed out of order give no chunks rather than wrapping below zero.
      const uint64_t chunks = next > first ? next - first : 0;
      const uint64_t perChunk =
          (track.chunkRuns[i].second + kFewestSamplesPerChunkEntry - 1) / kFewestSamplesPerChunkEntry;
      // Capping chunks at UINT32_MAX keeps each product, with a 32-bit factor, within 64 bits.
      entries = Sum(entries, std::min<uint64_t>(chunks, UINT32_MAX) * perChunk);
      samples = Sum(samples, std::min<uint64_t>(chunks, UINT32_MAX) * track.chunkRuns[i].second);
    }
    Count(entries, "sound chunks", samples);
  } else {
    // The larger of the two declarations is counted, so a track cannot pass with a small size
    // table beside a huge time table, or the reverse.
    Count(std::max(track.sizes, track.timedSamples), "sample tables");
  }
}

void SampleTables::Box(const Source& source, const uint8_t* type, uint64_t content, uint64_t end) {
  if (Over()) return;
  const std::string parent = m_containers.empty() ? std::string() : m_containers.back();
  Track* track = m_tracks.empty() ? nullptr : &m_tracks.back();
  if (Is(type, "hdlr")) {
    uint8_t handler[12];
    // The handler type sits 8 bytes into the content, after version, flags and a 4-byte field; it
    // is only taken inside the mdia of an open track.
    if (track && parent == "mdia" && end - content >= 12 && source.Read(content, handler, 12))
      track->sound = Is(handler + 8, "soun");
    return;
  }
  const TableLayout* layout = nullptr;
  for (const TableLayout& known : kTables)
    if (Is(type, known.type)) layout = &known;
  // Fewer than 8 bytes cannot hold version, flags and a count, so such a box is passed over.
  if (!layout || end - content < 8) return;

  // At most 20 bytes are read; the check on countAt below makes sure the count lies within the
  // bytes actually read.
  uint8_t head[20] = {};
  const size_t headBytes = size_t(std::min<uint64_t>(sizeof head, end - content));
  if (!source.Read(content, head, headBytes)) return;
  const uint8_t version = head[0];
  const uint32_t flags = Big32(head) & 0xFFFFFF;
  uint64_t countAt = layout->countAt;
  uint64_t entryBits = layout->entryBytes * 8;
  uint64_t after = 0;  // bytes between the count and the entries
  const std::string name(reinterpret_cast<const char*>(type), 4);
  if (name == "stsz") {
    // A nonzero common sample size means no per-sample table follows. The room check is then
    // skipped, but the count is still kept as the track's sizes.
    if (Big32(head + 4) != 0) entryBits = 0;  // one size for every sample: no table
  } else if (name == "stz2") {
    // The field size in bits is stored in byte 7, and each entry is that many bits.
    entryBits = head[7];
  } else if (name == "elst") {
    entryBits = version == 1 ? 20 * 8 : 12 * 8;
  } else if (name == "sbgp") {
    // A version 1 box has an extra 4-byte field before its count.
    countAt = version == 1 ? 12 : 8;
  } else if (name == "trun") {
    // Flags 0x100 to 0x800 each add a 4-byte field per sample, and flags 0x1 and 0x4 each add 4
    // bytes before the entries. For example, flags 0x305 give 64 bits per entry and 8 bytes
    // between the count and the entries.
    entryBits = 32 * uint64_t(std::popcount(flags & 0xF00));
    after = 4 * uint64_t(std::popcount(flags & 0x5));
  } else if (name == "tfra") {
    // The lengths word follows version, flags and the track id; each 2-bit field gives 1 to 4
    // bytes. Version 0 with lengths 0 thus gives 8 + 1 + 1 + 1 = 11 bytes per entry.
    const uint32_t lengths = headBytes >= 12 ? Big32(head + 8) : 0;
    entryBits =
        8 * ((version == 1 ? 16 : 8) + ((lengths >> 4 & 3) + 1) + ((lengths >> 2 & 3) + 1) + ((lengths & 3) + 1));
  } else if (name == "saio") {
    // Flag 1 puts 8 bytes of aux info type fields before the count; entries are 4-byte offsets in
    // version 0, else 8-byte ones.
    countAt = (flags & 1) ? 12 : 4;
    entryBits = version == 0 ? 32 : 64;
  }
  if (countAt + 4 > headBytes) return;
  const uint64_t count = Big32(head + countAt);
  const uint64_t entriesAt = content + countAt + 4 + after;
  const uint64_t room = end > entriesAt ? end - entriesAt : 0;
  // An entry size of 0 (a fixed-size stsz, senc) means the count cannot be bounded by the box, so
  // only Count limits it.
  if (entryBits > 0 && count > room * 8 / entryBits) {
    Refuse("its " + name + " table declares " + Grouped(count) + " entries, more than its " + Grouped(end - content) +
           " bytes hold");
    return;
  }
  // Fragments and encrypted samples are counted wherever they appear, even outside a trak.
  if (name == "trun") Count(count, "movie fragments");
  if (name == "senc") Count(count, "encrypted samples");
  if (!track) return;
  if (name == "stsz" || name == "stz2") {
    track->sizes = count;
  } else if (name == "stco" || name == "co64") {
    track->chunks = count;
  } else if (name == "stts") {
    track->timeEntries = count;
    track->timedSamples = 0;
    uint8_t entry[8];
    // The room check already bounds count by the box's size. A failed read ends the loop and keeps
    // the partial sum.
    for (uint64_t i = 0; i < count && source.Read(entriesAt + 8 * i, entry, 8); ++i) {
      if (i == 0) track->firstDelta = Big32(entry + 4);
      track->timedSamples = Sum(track->timedSamples, Big32(entry));
    }
  } else if (name == "stsc") {
    // A second stsc in the same track replaces the first rather than adding to it.
    track->chunkRuns.clear();
    uint8_t entry[12];
    for (uint64_t i = 0; i < count && source.Read(entriesAt + 12 * i, entry, 12); ++i)
      track->chunkRuns.emplace_back(Big32(entry), Big32(entry + 4));
  }
}

void SampleTables::Finish() {
  // Tracks left open by a file that ends inside one count as they are.
  while (!m_tracks.empty()) Leave(reinterpret_cast<const uint8_t*>("trak"));
}

namespace {

// ---- JPEG ---------------------------------------------------------------------------------

// Reads a JPEG picture front to back, a block of it kept.
class JpegReader {
 public:
  JpegReader(const Source& source, uint64_t at, uint64_t end)
      : m_source(source), m_at(at), m_end(std::min(end, source.size)) {}

  // Refills up to 64 KiB from m_at when the buffer is used up. It returns -1 at the end or on a
  // failed read, leaving the buffer empty.
  int Byte() {
    if (m_next == m_length) {
      // The remaining bytes, or 0 once m_at has reached m_end, without unsigned wraparound.
      m_length = size_t(std::min<uint64_t>(m_buffer.size(), m_end - std::min(m_at, m_end)));
      if (m_length == 0 || !m_source.Read(m_at, m_buffer.data(), m_length)) {
        m_length = m_next = 0;
        return -1;
      }
      m_at += m_length;
      m_next = 0;
    }
    return m_buffer[m_next++];
  }
  bool Read(uint8_t* out, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      const int byte = Byte();
      if (byte < 0) return false;
      out[i] = uint8_t(byte);
    }
    return true;
  }
  // Takes bytes from the buffer first; otherwise it drops the buffer and moves m_at forward
  // without reading. It gives false when that would pass the end.
  bool Skip(uint64_t count) {
    const uint64_t buffered = m_length - m_next;
    if (count <= buffered) {
      m_next += size_t(count);
      return true;
    }
    count -= buffered;
    m_next = m_length = 0;
    if (count > m_end - std::min(m_at, m_end)) return false;
    m_at += count;
    return true;
  }
  // Passes over entropy-coded data to the marker that ends it; answers the marker (its 0xFF
  // read), or -1 at the end.
  int NextMarker() {
    for (;;) {
      // Refills an empty buffer, then gives back the byte just taken so the search starts at it.
      if (m_next == m_length && Byte() >= 0) --m_next;
      if (m_next == m_length) return -1;
      const uint8_t* from = m_buffer.data() + m_next;
      const void* found = std::memchr(from, 0xFF, m_length - m_next);
      if (!found) {
        m_next = m_length;
        continue;
      }
      // Resumes after the 0xFF; any fill bytes of 0xFF that follow are passed over before the
      // marker code.
      m_next = size_t(static_cast<const uint8_t*>(found) - m_buffer.data()) + 1;
      int marker = Byte();
      while (marker == 0xFF) marker = Byte();
      if (marker < 0) return -1;
      // A stuffed zero or a restart marker belongs to the data.
      if (marker == 0x00 || (marker >= 0xD0 && marker <= 0xD7)) continue;
      return marker;
    }
  }

 private:
  const Source& m_source;
  uint64_t m_at, m_end;
  std::vector<uint8_t> m_buffer = std::vector<uint8_t>(64 * 1024);
  size_t m_next = 0, m_length = 0;
};

// SOF0 to SOF15 except DHT (C4), JPG (C8) and DAC (CC), plus the JPEG-LS frame marker F7.
bool IsFrameHeader(int marker) {
  return (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) || marker == 0xF7;
}

}  // namespace

DeclaredCheck CheckJpegScans(const Source& source, uint64_t at, uint64_t end, const std::string& path) {
  JpegReader reader(source, at, end);
  // Old Flash files put an end and a start of picture before the picture.
  int first = reader.Byte(), second = reader.Byte();
  // Up to two leading end-of-picture pairs are passed over before the start-of-picture is
  // required.
  if (first == 0xFF && second == 0xD9) first = reader.Byte(), second = reader.Byte();
  if (first == 0xFF && second == 0xD9) first = reader.Byte(), second = reader.Byte();
  if (first != 0xFF || second != 0xD8) return {};

  struct Component {
    int id = 0;
    uint64_t work = 0;  // a scan of it: blocks, or for a lossless picture four a pixel
  };
  std::vector<Component> components;
  uint64_t work = 0;
  int marker = -1;
  // The segment limit bounds the walk, however many empty segments a file repeats.
  for (int segments = 0; segments < (1 << 24); ++segments) {
    if (marker < 0) {
      int byte = reader.Byte();
      if (byte != 0xFF) return {};  // damage: the decoder says what it is
      while (byte == 0xFF) byte = reader.Byte();
      marker = byte;
    }
    // The end of the picture, or the end of the bytes, stops the walk without a refusal.
    if (marker < 0 || marker == 0xD9) break;
    // TEM and the restart markers carry no length, so the next marker is read at once.
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      marker = -1;
      continue;
    }
    uint8_t lengthBytes[2];
    if (!reader.Read(lengthBytes, 2)) break;
    const uint32_t length = Big16(lengthBytes);
    if (length < 2) break;
    // The stored length counts its own two bytes.
    std::vector<uint8_t> segment(length - 2);
    if (!reader.Read(segment.data(), segment.size())) break;
    if (IsFrameHeader(marker) && segment.size() >= 6) {
      // Frame header layout: precision, height, width, component count, then id, sampling and
      // table for each component. The count is clamped to what the segment holds.
      const uint64_t height = Big16(segment.data() + 1), width = Big16(segment.data() + 3);
      const size_t count = std::min<size_t>(segment[5], (segment.size() - 6) / 3);
      int hMax = 1, vMax = 1;
      for (size_t i = 0; i < count; ++i) {
        hMax = std::max(hMax, segment[6 + 3 * i + 1] >> 4);
        vMax = std::max(vMax, segment[6 + 3 * i + 1] & 15);
      }
      const bool lossless = marker == 0xC3 || marker == 0xC7 || marker == 0xCB || marker == 0xCF || marker == 0xF7;
      const bool progressive = marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
      // Example: 1000 x 750 pixels with maximum sampling 2 x 2 gives 63 MCU columns and 47 rows. A
      // 2 x 2 component then has 63 * 2 * 47 * 2 = 11,844 blocks, and each 1 x 1 component has
      // 2,961.
      const uint64_t columns = (width + 8 * hMax - 1) / (8 * hMax), rows = (height + 8 * vMax - 1) / (8 * vMax);
      components.clear();
      uint64_t blocks = 0;
      for (size_t i = 0; i < count; ++i) {
        const int h = std::max(1, segment[6 + 3 * i + 1] >> 4), v = std::max(1, segment[6 + 3 * i + 1] & 15);
        const uint64_t componentBlocks = columns * h * rows * v;
        blocks += componentBlocks;
        components.push_back({segment[6 + 3 * i], lossless ? componentBlocks * 64 * 4 : componentBlocks});
      }
      // 128 bytes a block are 64 coefficients of 2 bytes each.
      if (progressive && blocks * 128 > kMaxJpegCoefficientBytes) {
        return {kOpenStatusPictureTooLarge, "the picture of '" + path + "' is a progressive JPEG of " +
                                                std::to_string(width) + " x " + std::to_string(height) +
                                                " pixels, whose decoding takes more than " +
                                                Grouped(kMaxJpegCoefficientBytes >> 20) + " MB"};
      }
    } else if (marker == 0xDA && !segment.empty()) {
      // Each component a scan names adds that component's work. The total runs over all scans of
      // the picture, so many small scans add up.
      const size_t count = std::min<size_t>(segment[0], (segment.size() - 1) / 2);
      for (size_t i = 0; i < count; ++i) {
        for (const Component& component : components)
          if (component.id == segment[1 + 2 * i]) work += component.work;
      }
      if (work > kMaxJpegScanBlocks) {
        return {kOpenStatusDamaged, "the picture of '" + path + "' is damaged: its scans decode more than " +
                                        Grouped(kMaxJpegScanBlocks) + " blocks"};
      }
      // Entropy-coded data follows the scan header; the marker that ends it is handled by the next
      // pass of the loop.
      marker = reader.NextMarker();
      continue;
    }
    marker = -1;
  }
  return {};
}

namespace {

// ---- Flash --------------------------------------------------------------------------------

constexpr uint32_t kTagDefineBitsJpeg2 = 21, kTagDefineBitsLossless = 20, kTagDefineBitsLossless2 = 36;
// A JPEG picture of a Flash file larger than this is not read into memory to be checked.
constexpr uint64_t kMaxCheckedSwfJpegBytes = uint64_t{64} << 20;

// The Source only refers to the bytes, so they must outlive it. A read gives the bytes copied, 0
// at or past the end.
Source SpanSource(std::span<const uint8_t> bytes) {
  return Source{bytes.size(), [bytes](uint64_t offset, uint8_t* buffer, size_t count) -> size_t {
                  if (offset >= bytes.size()) return 0;
                  const size_t n = std::min<size_t>(count, bytes.size() - size_t(offset));
                  std::memcpy(buffer, bytes.data() + offset, n);
                  return n;
                }};
}

}  // namespace

DeclaredCheck CheckSwf(const Source& source, const std::string& path) {
  uint8_t head[8];
  if (source.size < 9 || !source.Read(0, head, 8) || head[1] != 'W' || head[2] != 'S') return {};
  // Example: a 10 MB file may inflate to 160 MB, while a 1 MB file gets the 64 MB floor.
  const uint64_t limit = std::max(kMinSwfInflateLimit, source.size * kSwfInflateRatio);
  ByteStream stream = head[0] == 'F'   ? ByteStream(source, 8, source.size)
                      : head[0] == 'C' ? ByteStream::Inflating(source, 8, source.size, limit)
                                       : ByteStream(source, 0, 0);
  uint8_t rect = 0;
  if (!stream.Read(&rect, 1)) return {};
  // The frame rectangle holds a 5-bit field size n, then four fields of n bits. For example, n =
  // 15 gives 65 bits, so 9 bytes; one is already read, and 4 bytes of frame rate and count follow.
  const uint64_t rectBytes = (5 + 4 * uint64_t(rect >> 3) + 7) / 8;
  if (!stream.Skip(rectBytes - 1 + 4)) return {};
  for (;;) {
    uint8_t tag[6];
    if (!stream.Read(tag, 2)) break;
    // A run of empty tags (ends of sprites, or padding) is passed over at once.
    if (Little16(tag) == 0) {
      stream.SkipZeroPairs();
      continue;
    }
    // The top 10 bits are the tag code and the low 6 bits the length; 0x3F means a 32-bit length
    // follows.
    const uint32_t code = Little16(tag) >> 6;
    uint64_t length = Little16(tag) & 0x3F;
    if (length == 0x3F) {
      if (!stream.Read(tag + 2, 4)) break;
      length = Little32(tag + 2);
    }
    if ((code == kTagDefineBitsLossless || code == kTagDefineBitsLossless2) && length >= 7) {
      uint8_t bitmap[7];
      if (!stream.Read(bitmap, 7)) break;
      // After a 2-byte character id and a 1-byte format come the width and the height.
      const int64_t width = Little16(bitmap + 3), height = Little16(bitmap + 5);
      if (width > kMaxPhotoSide || height > kMaxPhotoSide || width * height > kMaxPhotoPixels) {
        return {kOpenStatusPictureTooLarge,
                "a bitmap of '" + path + "' is " + std::to_string(width) + " x " + std::to_string(height) +
                    " pixels, more than a picture may be (" + std::to_string(kMaxPhotoSide) + " on a side, " +
                    Grouped(uint64_t(kMaxPhotoPixels)) + " pixels in all)",
                width, height};
      }
      length -= 7;
    } else if (code == kTagDefineBitsJpeg2 && length > 2 && length <= kMaxCheckedSwfJpegBytes) {
      std::vector<uint8_t> picture(static_cast<size_t>(length));
      if (!stream.Read(picture.data(), picture.size())) break;
      const std::span<const uint8_t> jpeg(picture.data() + 2, picture.size() - 2);
      DeclaredCheck scans = CheckJpegScans(SpanSource(jpeg), 0, jpeg.size(), path);
      if (scans.status) return scans;
      continue;
    }
    if (!stream.Skip(length)) break;
  }
  // Reading stops when the stream fails; the stream tells whether it stopped at the inflate limit
  // or at the end of the file.
  if (stream.OverLimit()) {
    return {kOpenStatusHeadersTooLarge,
            "the compressed Flash file '" + path + "' inflates to more than " + Grouped(limit >> 20) + " MB"};
  }
  return {};
}

bool CheckPicturePacket(AVCodecID codec, AVPacket* packet, const std::string& path, std::string& refusal) {
  // An empty packet, or any codec but MJPEG and PNG, passes unchanged.
  if (!packet || !packet->data || packet->size <= 0) return true;
  const std::span<const uint8_t> bytes(packet->data, size_t(packet->size));
  if (codec == AV_CODEC_ID_MJPEG) {
    const DeclaredCheck scans = CheckJpegScans(SpanSource(bytes), 0, bytes.size(), path);
    refusal = scans.refusal;
    return scans.status == 0;
  }
  if (codec != AV_CODEC_ID_PNG) return true;
  platform::picture::PngPlanOptions options;
  options.leaveOutTextAndProfile = true;
  options.inflateBudget = kMaxCheckedPictureBytes;
  const Source source = SpanSource(bytes);
  const platform::picture::PngPlan plan = platform::picture::PlanPng(bytes.size(), source.read, options);
  if (plan.overBudget || plan.textChunks > platform::picture::kMaxPngTextChunks) {
    refusal = "a picture of '" + path + "' inflates too far to be decoded";
    return false;
  }
  // When the plan changed the PNG, the packet's data is released and replaced by the assembled
  // bytes with the same properties. The caller's packet then holds the new bytes, and the emptied
  // replacement is freed by its owner.
  if (!plan.changed) return true;
  const std::vector<uint8_t> planned = platform::picture::AssemblePng(bytes, plan);
  PacketPtr replacement = MakePacket();
  if (!replacement || av_new_packet(replacement.get(), int(planned.size())) < 0 ||
      av_packet_copy_props(replacement.get(), packet) < 0) {
    refusal = "cannot read a picture of '" + path + "': out of memory";
    return false;
  }
  std::memcpy(replacement->data, planned.data(), planned.size());
  av_packet_unref(packet);
  av_packet_move_ref(packet, replacement.get());
  return true;
}

}  // namespace engines::media
