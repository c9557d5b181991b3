#include "platform/gdi/PngBounds.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace platform::picture {
namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Small enough to come from the heap's free space: a picture read at start-up touches no fresh
// pages for them.
constexpr size_t kReadBlock = 16 * 1024;
constexpr size_t kInflateBlock = 32 * 1024;
// What one byte of a zlib stream inflates to at most (a run of 258-byte matches in 2-bit codes),
// and a little more for the stream's head.
constexpr uint64_t kMostInflatedPerByte = 1033;

uint32_t Big32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
void PutBig32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24), p[1] = uint8_t(v >> 16), p[2] = uint8_t(v >> 8), p[3] = uint8_t(v);
}
bool Is(const uint8_t* type, const char* name) { return std::memcmp(type, name, 4) == 0; }

uint64_t SaturatingAdd(uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

// What the header chunk says of every frame's pixels.
struct Layout {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t bitsPerPixel = 0;  // 0: no header a decoder reads
  bool interlaced = false;
};

Layout ReadLayout(const uint8_t* header) {
  Layout layout;
  layout.width = Big32(header);
  layout.height = Big32(header + 4);
  const uint32_t depth = header[8];
  uint32_t channels = 0;
  switch (header[9]) {
    case 0: channels = 1; break;  // grey
    case 2: channels = 3; break;  // RGB
    case 3: channels = 1; break;  // palette
    case 4: channels = 2; break;  // grey and alpha
    case 6: channels = 4; break;  // RGBA
    default: break;
  }
  if (channels && (depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16))
    layout.bitsPerPixel = depth * channels;
  layout.interlaced = header[12] == 1;
  return layout;
}

// What a frame of `width` x `height` pixels inflates to: its filtered rows, each with its
// filter byte, in each of the seven passes when it is interlaced. 0 when it cannot be told.
uint64_t FrameBytes(const Layout& layout, uint64_t width, uint64_t height) {
  if (!layout.bitsPerPixel || !width || !height) return 0;
  auto rows = [&](uint64_t w, uint64_t h) -> unsigned __int128 {
    if (!w || !h) return 0;
    return (unsigned __int128)h * (1 + (w * layout.bitsPerPixel + 7) / 8);
  };
  unsigned __int128 total = 0;
  if (!layout.interlaced) {
    total = rows(width, height);
  } else {
    static constexpr int kPasses[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                         {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    for (const auto& pass : kPasses) {
      const uint64_t w = width > uint64_t(pass[0]) ? (width - pass[0] + pass[2] - 1) / pass[2] : 0;
      const uint64_t h = height > uint64_t(pass[1]) ? (height - pass[1] + pass[3] - 1) / pass[3] : 0;
      total += rows(w, h);
    }
  }
  return total > UINT64_MAX ? UINT64_MAX : uint64_t(total);
}

// One frame's zlib stream while it is checked.
struct Stream {
  int frame = -1;              // 0: the picture (IDAT); 1 on: an animation's frames (fdAT)
  bool started = false;
  bool checking = false;
  bool replaced = false;       // its chunks gave way to one of its pixels alone
  uint64_t expected = 0;       // bytes its pixels take
  uint64_t produced = 0;
  bool pixelsReached = false;  // produced == expected
  z_stream z{};
  bool open = false;

  Stream() = default;
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;
  ~Stream() { Close(); }
  void Close() {
    if (open) inflateEnd(&z);
    open = false;
  }
  // A stream of `compressed` bytes that cannot inflate past its pixels and the slack is not
  // checked: a small picture's, as most are.
  void Start(int frameNumber, uint64_t bytes, uint64_t compressed) {
    Close();
    frame = frameNumber;
    started = true;
    replaced = pixelsReached = false;
    expected = bytes;
    produced = 0;
    z = z_stream{};
    const bool mayRunOn = compressed > (UINT64_MAX - kMostInflatedPerByte) / kMostInflatedPerByte ||
                          (compressed + 1) * kMostInflatedPerByte > SaturatingAdd(expected, kPngStreamSlack);
    checking = expected > 0 && mayRunOn;
    if (checking) open = checking = inflateInit(&z) == Z_OK;
  }
};

class Planner {
 public:
  Planner(uint64_t fileSize, const PngSource& source, const PngPlanOptions& options, PngPlan& plan)
      : m_fileSize(fileSize), m_source(source), m_options(options), m_plan(plan), m_budget(options.inflateBudget) {}

  void Run() {
    uint8_t signature[8];
    if (m_fileSize < 8 || m_source(0, signature, 8) != 8 || std::memcmp(signature, kSignature, 8) != 0) return;
    m_plan.png = true;
    Add(0, 8, -1);
    uint64_t at = 8;
    int frames = 0;
    uint64_t frameWidth = 0, frameHeight = 0;
    bool haveLayout = false;
    while (at < m_fileSize && !m_plan.overBudget) {
      uint8_t head[8];
      if (m_fileSize - at < 12 || m_source(at, head, 8) != 8) break;
      const uint32_t length = Big32(head);
      // A chunk that is not whole is damage, which the decoder reports: the rest goes as it is.
      if (length > 0x7FFFFFFFu || uint64_t(length) + 12 > m_fileSize - at) break;
      const uint8_t* type = head + 4;
      const uint64_t size = uint64_t(length) + 12;
      if (Is(type, "IHDR") && !haveLayout && length >= 13) {
        uint8_t header[13];
        if (m_source(at + 8, header, 13) == 13) m_layout = ReadLayout(header), haveLayout = true;
      } else if (Is(type, "fcTL") && length >= 12) {
        uint8_t control[12];
        if (m_source(at + 8, control, 12) == 12) frameWidth = Big32(control + 4), frameHeight = Big32(control + 8);
        // The next fdAT chunks are a new frame's.
        ++frames;
        m_frame.Close();
        m_frame.started = false;
      }
      if (Is(type, "tEXt") || Is(type, "zTXt") || Is(type, "iTXt")) ++m_plan.textChunks;
      if (m_options.leaveOutTextAndProfile && (Is(type, "zTXt") || Is(type, "iTXt") || Is(type, "iCCP"))) {
        m_plan.changed = true;
      } else if (Is(type, "IDAT")) {
        // Every IDAT chunk is one stream, also when other chunks stand between them.
        if (!m_picture.started)
          m_picture.Start(0, FrameBytes(m_layout, m_layout.width, m_layout.height), StreamBytes(at, "IDAT"));
        DataChunk(m_picture, at, length, 0);
      } else if (Is(type, "fdAT") && m_options.animationFrames) {
        if (!m_frame.started) {
          // A frame without its control chunk is as large as the picture at most.
          const bool controlled = frames > 0;
          m_frame.Start(std::max(frames, 1),
                        FrameBytes(m_layout, controlled ? frameWidth : m_layout.width,
                                   controlled ? frameHeight : m_layout.height),
                        StreamBytes(at, "fdAT"));
        }
        DataChunk(m_frame, at, length, 4);
      } else {
        Add(at, size, -1);
      }
      at += size;
      if (Is(type, "IEND")) break;
    }
    if (m_plan.overBudget) return;
    // What follows the end chunk, or damage, goes to the decoder as it is.
    if (at < m_fileSize) Add(at, m_fileSize - at, -1);
  }

  std::vector<PngPiece> TakePieces() {
    std::vector<PngPiece> pieces;
    for (Part& part : m_parts) {
      if (!pieces.empty() && part.piece.bytes.empty() && pieces.back().bytes.empty() &&
          pieces.back().offset + pieces.back().length == part.piece.offset) {
        pieces.back().length += part.piece.length;
      } else {
        pieces.push_back(std::move(part.piece));
      }
    }
    return pieces;
  }

 private:
  // The bytes of the chunks of `type` from `at` on that carry one stream: every IDAT chunk to
  // the end, or the fdAT chunks up to the next frame's control chunk.
  uint64_t StreamBytes(uint64_t at, const char* type) const {
    uint64_t total = 0;
    while (m_fileSize - at >= 12) {
      uint8_t head[8];
      if (m_source(at, head, 8) != 8) break;
      const uint64_t length = Big32(head);
      if (length > 0x7FFFFFFFu || length + 12 > m_fileSize - at || Is(head + 4, "IEND")) break;
      if (Is(head + 4, "fcTL") && std::strcmp(type, "fdAT") == 0) break;
      if (Is(head + 4, type)) total += length;
      at += length + 12;
    }
    return total;
  }

  struct Part {
    PngPiece piece;
    int frame = -1;  // the frame whose stream the chunk carries; -1 for any other chunk
  };

  void Add(uint64_t offset, uint64_t length, int frame) {
    if (frame < 0 && !m_parts.empty() && m_parts.back().frame < 0 && m_parts.back().piece.bytes.empty() &&
        m_parts.back().piece.offset + m_parts.back().piece.length == offset) {
      m_parts.back().piece.length += length;
      return;
    }
    Part part;
    part.piece.offset = offset;
    part.piece.length = length;
    part.frame = frame;
    m_parts.push_back(std::move(part));
  }

  // A chunk of `stream`'s frame at `at`, whose data holds `skip` bytes before its share of the
  // zlib stream (an fdAT chunk's sequence number).
  void DataChunk(Stream& stream, uint64_t at, uint32_t length, uint32_t skip) {
    if (stream.replaced) {
      m_plan.changed = true;
      return;
    }
    Add(at, uint64_t(length) + 12, stream.frame);
    if (!stream.checking || length <= skip) return;
    const uint64_t dataAt = at + 8, end = dataAt + length;
    for (uint64_t offset = dataAt + skip; offset < end && stream.checking;) {
      const size_t n = m_source(offset, m_input.data(), size_t(std::min<uint64_t>(end - offset, m_input.size())));
      if (n == 0) {
        stream.checking = false;
        break;
      }
      stream.z.next_in = m_input.data();
      stream.z.avail_in = uInt(n);
      while (stream.z.avail_in > 0 && stream.checking) {
        const uint64_t limit =
            stream.pixelsReached ? SaturatingAdd(stream.expected, kPngStreamSlack) : stream.expected;
        const uint64_t room = std::min<uint64_t>({m_output.size(), limit - stream.produced, m_budget});
        if (room == 0) {
          // Only the budget can run out here: the limits move on as soon as they are reached.
          m_plan.overBudget = true;
          return;
        }
        stream.z.next_out = m_output.data();
        stream.z.avail_out = uInt(room);
        const int result = inflate(&stream.z, Z_NO_FLUSH);
        const uint64_t made = room - stream.z.avail_out;
        stream.produced += made;
        m_budget -= made;
        // The stream ends within its bounds; or it is damaged, which the decoder reports.
        if (result != Z_OK && result != Z_BUF_ERROR) {
          stream.checking = false;
          break;
        }
        if (!stream.pixelsReached && stream.produced == stream.expected) {
          stream.pixelsReached = true;
        } else if (stream.pixelsReached && stream.produced >= SaturatingAdd(stream.expected, kPngStreamSlack)) {
          Cut(stream);
          return;
        }
        if (made == 0 && result == Z_BUF_ERROR) break;
      }
      offset += n;
    }
  }

  // Ends `stream` with its frame's pixels: its chunks give way to one chunk of the same kind
  // holding those pixels compressed anew, where the first of them stood. (A stream cut short
  // is no good: a decoder that looks for its end fails without it.) The stream's later chunks
  // are left out as they come.
  void Cut(Stream& stream) {
    stream.replaced = true;
    stream.checking = false;
    m_plan.changed = true;
    const auto first = std::find_if(m_parts.begin(), m_parts.end(), [&](const Part& part) { return part.frame == stream.frame; });
    if (first == m_parts.end()) return;
    const uint32_t skip = stream.frame > 0 ? 4 : 0;  // an fdAT chunk's sequence number
    uint8_t head[8 + 4] = {};
    m_source(first->piece.offset, head, 8 + skip);
    Part chunk;
    chunk.piece.bytes.assign(head + 4, head + 8 + skip);  // its type and sequence number
    if (!Recompress(stream, skip, chunk.piece.bytes)) return;
    const uint32_t crc = uint32_t(crc32(0, chunk.piece.bytes.data(), uInt(chunk.piece.bytes.size())));
    const uint32_t length = uint32_t(chunk.piece.bytes.size() - 4);
    uint8_t bytes[4];
    PutBig32(bytes, length);
    chunk.piece.bytes.insert(chunk.piece.bytes.begin(), bytes, bytes + 4);
    PutBig32(bytes, crc);
    chunk.piece.bytes.insert(chunk.piece.bytes.end(), bytes, bytes + 4);
    chunk.piece.length = chunk.piece.bytes.size();
    std::vector<Part> parts;
    parts.reserve(m_parts.size());
    for (Part& part : m_parts) {
      if (part.frame != stream.frame) {
        parts.push_back(std::move(part));
      } else if (&part == &*first) {
        parts.push_back(std::move(chunk));
      }
    }
    m_parts = std::move(parts);
  }

  // Appends to `out` the first `stream.expected` bytes that the stream's chunks inflate to,
  // compressed again as a whole zlib stream.
  bool Recompress(const Stream& stream, uint32_t skip, std::vector<uint8_t>& out) {
    z_stream in{}, again{};
    if (inflateInit(&in) != Z_OK) return false;
    if (deflateInit(&again, Z_BEST_SPEED) != Z_OK) {
      inflateEnd(&in);
      return false;
    }
    std::vector<uint8_t> packed(kInflateBlock);
    uint64_t made = 0;
    auto pack = [&](const uint8_t* data, size_t size, int flush) {
      again.next_in = const_cast<uint8_t*>(data);
      again.avail_in = uInt(size);
      int result = Z_OK;
      do {
        again.next_out = packed.data();
        again.avail_out = uInt(packed.size());
        result = deflate(&again, flush);
        out.insert(out.end(), packed.begin(), packed.end() - again.avail_out);
      } while (again.avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END && result != Z_STREAM_ERROR));
    };
    for (const Part& part : m_parts) {
      if (part.frame != stream.frame || made == stream.expected) continue;
      const uint64_t dataAt = part.piece.offset + 8 + skip, end = part.piece.offset + part.piece.length - 4;
      for (uint64_t offset = dataAt; offset < end && made < stream.expected;) {
        const size_t n = m_source(offset, m_input.data(), size_t(std::min<uint64_t>(end - offset, m_input.size())));
        if (n == 0) break;
        offset += n;
        in.next_in = m_input.data();
        in.avail_in = uInt(n);
        while (in.avail_in > 0 && made < stream.expected) {
          const uint64_t room = std::min<uint64_t>(m_output.size(), stream.expected - made);
          in.next_out = m_output.data();
          in.avail_out = uInt(room);
          const int result = inflate(&in, Z_NO_FLUSH);
          const uint64_t got = room - in.avail_out;
          pack(m_output.data(), size_t(got), Z_NO_FLUSH);
          made += got;
          if (result != Z_OK) break;
        }
      }
    }
    pack(nullptr, 0, Z_FINISH);
    inflateEnd(&in);
    deflateEnd(&again);
    return made == stream.expected;
  }

  const uint64_t m_fileSize;
  const PngSource& m_source;
  const PngPlanOptions m_options;
  PngPlan& m_plan;
  uint64_t m_budget;
  Layout m_layout;
  Stream m_picture;
  Stream m_frame;
  std::vector<Part> m_parts;
  std::vector<uint8_t> m_input = std::vector<uint8_t>(kReadBlock);
  std::vector<uint8_t> m_output = std::vector<uint8_t>(kInflateBlock);
};

}  // namespace

uint64_t PngPlan::Size() const {
  return pieces.empty() ? 0 : starts.back() + pieces.back().length;
}

size_t PngPlan::Read(const PngSource& source, uint64_t offset, uint8_t* buffer, size_t size) const {
  size_t done = 0;
  auto at = std::upper_bound(starts.begin(), starts.end(), offset);
  if (at == starts.begin()) return 0;
  for (size_t i = size_t(at - starts.begin()) - 1; i < pieces.size() && done < size; ++i) {
    const PngPiece& piece = pieces[i];
    const uint64_t within = offset + done - starts[i];
    if (within >= piece.length) continue;
    const size_t n = size_t(std::min<uint64_t>(piece.length - within, size - done));
    if (!piece.bytes.empty()) {
      std::memcpy(buffer + done, piece.bytes.data() + within, n);
      done += n;
    } else {
      const size_t got = source(piece.offset + within, buffer + done, n);
      done += got;
      if (got < n) break;
    }
  }
  return done;
}

PngPlan PlanPng(uint64_t fileSize, const PngSource& source, const PngPlanOptions& options) {
  PngPlan plan;
  Planner planner(fileSize, source, options, plan);
  planner.Run();
  if (plan.changed && !plan.overBudget) {
    plan.pieces = planner.TakePieces();
  } else {
    plan.changed = false;
    plan.pieces = {PngPiece{0, fileSize, {}}};
  }
  plan.starts.reserve(plan.pieces.size());
  uint64_t start = 0;
  for (const PngPiece& piece : plan.pieces) {
    plan.starts.push_back(start);
    start += piece.length;
  }
  return plan;
}

std::vector<uint8_t> AssemblePng(std::span<const uint8_t> file, const PngPlan& plan) {
  std::vector<uint8_t> bytes;
  bytes.reserve(size_t(plan.Size()));
  for (const PngPiece& piece : plan.pieces) {
    if (!piece.bytes.empty()) {
      bytes.insert(bytes.end(), piece.bytes.begin(), piece.bytes.end());
    } else if (piece.offset < file.size()) {
      const size_t length = size_t(std::min<uint64_t>(piece.length, file.size() - piece.offset));
      bytes.insert(bytes.end(), file.begin() + ptrdiff_t(piece.offset), file.begin() + ptrdiff_t(piece.offset + length));
    }
  }
  return bytes;
}

}  // namespace platform::picture
