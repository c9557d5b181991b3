#pragma once

// PNG files built in tests, byte by byte: chunks with their CRCs, zlib streams that may run on
// past what they hold, and a picture's filtered rows. Header-only; its users link zlib.

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::testing {

using PngBytes = std::vector<uint8_t>;

inline void AppendBig32(PngBytes& bytes, uint32_t value) {
  bytes.insert(bytes.end(), {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)});
}

inline PngBytes BytesOf(const std::string& text) { return PngBytes(text.begin(), text.end()); }

// `raw` and then `zeros` zero bytes as one zlib stream: a stream that runs on for megabytes
// costs a few kilobytes.
inline PngBytes Deflate(const PngBytes& raw, uint64_t zeros = 0) {
  z_stream z{};
  deflateInit(&z, 9);
  PngBytes out, block(1 << 16), nothing(1 << 20, 0);
  auto feed = [&](const uint8_t* data, size_t size, int flush) {
    z.next_in = const_cast<uint8_t*>(data);
    z.avail_in = uInt(size);
    do {
      z.next_out = block.data();
      z.avail_out = uInt(block.size());
      deflate(&z, flush);
      out.insert(out.end(), block.begin(), block.end() - z.avail_out);
    } while (z.avail_out == 0 || z.avail_in > 0);
  };
  feed(raw.data(), raw.size(), Z_NO_FLUSH);
  for (uint64_t left = zeros; left > 0;) {
    const size_t n = size_t(std::min<uint64_t>(left, nothing.size()));
    feed(nothing.data(), n, Z_NO_FLUSH);
    left -= n;
  }
  feed(nullptr, 0, Z_FINISH);
  deflateEnd(&z);
  return out;
}

// The filtered rows (filter 0) of a width x height RGB picture in which each pixel has its own
// colour; interlaced, the rows of the seven passes one after the other.
inline PngBytes RgbRows(uint32_t width, uint32_t height, bool interlaced = false) {
  PngBytes raw;
  auto pass = [&](uint32_t x0, uint32_t y0, uint32_t dx, uint32_t dy) {
    if (x0 >= width) return;
    for (uint32_t y = y0; y < height; y += dy) {
      raw.push_back(0);
      for (uint32_t x = x0; x < width; x += dx) raw.insert(raw.end(), {uint8_t(x * 7), uint8_t(y * 11), uint8_t(x + y)});
    }
  };
  if (!interlaced) {
    pass(0, 0, 1, 1);
  } else {
    static constexpr std::array<std::array<uint32_t, 4>, 7> kPasses = {
        {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}}};
    for (const auto& p : kPasses) pass(p[0], p[1], p[2], p[3]);
  }
  return raw;
}

struct PngFile {
  PngBytes bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

  void Chunk(const char* type, const PngBytes& data) {
    AppendBig32(bytes, uint32_t(data.size()));
    const size_t start = bytes.size();
    bytes.insert(bytes.end(), type, type + 4);
    bytes.insert(bytes.end(), data.begin(), data.end());
    AppendBig32(bytes, uint32_t(crc32(0, bytes.data() + start, uInt(bytes.size() - start))));
  }
  // An 8-bit RGB picture's header.
  void Header(uint32_t width, uint32_t height, bool interlaced = false) {
    PngBytes data;
    AppendBig32(data, width), AppendBig32(data, height);
    data.insert(data.end(), {8, 2, 0, 0, uint8_t(interlaced)});
    Chunk("IHDR", data);
  }
  // A chunk whose data is `prefix` and then `stream` (a compressed text or profile).
  void Compressed(const char* type, const std::string& prefix, const PngBytes& stream) {
    PngBytes data = BytesOf(prefix);
    data.insert(data.end(), stream.begin(), stream.end());
    Chunk(type, data);
  }
  // `stream` as `pieces` IDAT chunks.
  void Data(const PngBytes& stream, int pieces = 1) {
    const size_t step = std::max<size_t>(1, (stream.size() + size_t(pieces) - 1) / size_t(pieces));
    for (size_t at = 0; at < stream.size(); at += step)
      Chunk("IDAT", PngBytes(stream.begin() + ptrdiff_t(at), stream.begin() + ptrdiff_t(std::min(stream.size(), at + step))));
  }
  void End() { Chunk("IEND", {}); }
};

}  // namespace platform::testing
