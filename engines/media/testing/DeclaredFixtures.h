#pragma once

// Media files that declare more than they hold, built byte by byte in a few kilobytes: MP4
// files whose sample tables or fragments declare millions of samples, Flash files with a bitmap larger than any picture or a body that
// inflates far, and Matroska files of JPEG or PNG pictures. Header-only; its users link zlib.

#include <cstdint>
#include <string>
#include <vector>

#include "engines/media/testing/CompressedFixtures.h"
#include "platform/testing/JpegFiles.h"

namespace engines::media::testing {

// ---- MP4 ------------------------------------------------------------------------------------

inline Bytes Box(const char* type, const Bytes& content) {
  Bytes box;
  AppendBig32(box, uint32_t(8 + content.size()));
  box.insert(box.end(), type, type + 4);
  box.insert(box.end(), content.begin(), content.end());
  return box;
}
inline Bytes FullBox(const char* type, uint32_t versionAndFlags, const Bytes& content) {
  Bytes body;
  AppendBig32(body, versionAndFlags);
  body.insert(body.end(), content.begin(), content.end());
  return Box(type, body);
}
inline Bytes Words(std::initializer_list<uint32_t> values) {
  Bytes bytes;
  for (uint32_t value : values) AppendBig32(bytes, value);
  return bytes;
}

// What a small movie of one 64 x 48 JPEG track (or one track of sound) says of its samples.
struct MovieStatement {
  bool sound = false;         // a sound track timed a sample a tick (read in chunks)
  uint32_t sizedSamples = 1;  // samples of one size (the sample size box)
  uint32_t timedSamples = 1;  // samples of the time-to-sample table
  uint32_t samplesPerChunk = 1;
  uint32_t declaredChunks = 1;   // the chunk offset table's count (one offset is there)
  uint32_t fragmentSamples = 0;  // samples of one movie fragment without bytes of their own
};

inline Bytes MovieDeclaring(const MovieStatement& says) {
  const Bytes matrix = Words({0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x40000000});
  const Bytes mvhd =
      FullBox("mvhd", 0, Join({Words({0, 0, 25, 25, 0x10000}), Bytes{1, 0}, Bytes(10), matrix, Bytes(24), Words({2})}));
  const Bytes tkhd = FullBox("tkhd", 3,
                             Join({Words({0, 0, 1, 0, 25}), Bytes(8), Bytes(8), matrix,
                                   Words({says.sound ? 0 : 64u << 16, says.sound ? 0 : 48u << 16})}));
  const Bytes mdhd = FullBox("mdhd", 0, Join({Words({0, 0, says.sound ? 8000u : 25u, 25}), Bytes{0x55, 0xC4, 0, 0}}));
  const Bytes hdlr = FullBox("hdlr", 0, Join({Words({0}), BytesOf(says.sound ? "soun" : "vide"), Bytes(12), Bytes{0}}));
  Bytes entry;
  if (says.sound) {
    // 8-bit mono sound ("raw "), 8 kHz.
    entry = Box("raw ", Join({Bytes(6), Bytes{0, 1}, Bytes(8), Bytes{0, 1, 0, 8, 0, 0, 0, 0}, Words({8000u << 16})}));
  } else {
    entry = Box("jpeg", Join({Bytes(6), Bytes{0, 1}, Bytes(16), Bytes{0, 64, 0, 48}, Words({0x480000, 0x480000, 0}),
                              Bytes{0, 1}, Bytes(32), Bytes{0, 24, 0xFF, 0xFF}}));
  }
  const Bytes stsd = FullBox("stsd", 0, Join({Words({1}), entry}));
  const Bytes stts = FullBox("stts", 0, Words({1, says.timedSamples, 1}));
  const Bytes stsc = FullBox("stsc", 0, Words({1, 1, says.samplesPerChunk, 1}));
  const Bytes stsz = FullBox("stsz", 0, Words({1, says.sizedSamples}));
  const Bytes media = says.sound ? FullBox("smhd", 0, Words({0})) : FullBox("vmhd", 1, Bytes(8));
  const Bytes dinf = Box("dinf", FullBox("dref", 0, Join({Words({1}), FullBox("url ", 1, {})})));
  const Bytes ftyp = Box("ftyp", Join({BytesOf("isom"), Words({512}), BytesOf("isomiso2mp41")}));
  const Bytes mvex = says.fragmentSamples ? Box("mvex", FullBox("trex", 0, Words({1, 1, 1, 0, 0}))) : Bytes{};
  auto movie = [&](uint32_t dataAt) {
    const Bytes stco = FullBox("stco", 0, Words({says.declaredChunks, dataAt}));
    const Bytes stbl = Box("stbl", Join({stsd, stts, stsc, stsz, stco}));
    const Bytes trak =
        Box("trak", Join({tkhd, Box("mdia", Join({mdhd, hdlr, Box("minf", Join({media, dinf, stbl}))}))}));
    return Box("moov", Join({mvhd, trak, mvex}));
  };
  // A fragment whose samples have no entries of their own: their size is the default, 1.
  const Bytes fragment =
      says.fragmentSamples ? Box("moof", Join({FullBox("mfhd", 0, Words({1})),
                                               Box("traf", Join({FullBox("tfhd", 0x10, Words({1, 1})),
                                                                 FullBox("trun", 0, Words({says.fragmentSamples}))}))}))
                           : Bytes{};
  const uint32_t dataAt = uint32_t(ftyp.size() + movie(0).size() + fragment.size() + 8);
  return Join({ftyp, movie(dataAt), fragment, Box("mdat", Bytes(16))});
}

// ---- JPEG ----------------------------------------------------------------------------------

// A grey progressive JPEG of as many scans as a test asks (platform/testing/JpegFiles.h).
using platform::testing::ProgressiveJpeg;

// ---- Flash ----------------------------------------------------------------------------------

namespace detail {

inline Bytes SwfTag(uint32_t code, const Bytes& payload) {
  Bytes tag = {uint8_t((code << 6 | 0x3F) & 0xFF), uint8_t((code << 6 | 0x3F) >> 8)};
  for (int i = 0; i < 4; ++i) tag.push_back(uint8_t(payload.size() >> (8 * i)));
  tag.insert(tag.end(), payload.begin(), payload.end());
  return tag;
}

}  // namespace detail

// A Flash file of one lossless bitmap tag declaring `width` x `height` 32-bit pixels of
// `inflated` zero bytes; compressed as a whole (a "CWS" file) when `compressed`, followed by
// `padding` bytes of empty tags inside that body.
inline Bytes FlashWithBitmap(uint16_t width, uint16_t height, uint64_t inflated, bool compressed = false,
                             uint64_t padding = 0) {
  const Bytes bitmap = Join({Bytes{1, 0, 5, uint8_t(width), uint8_t(width >> 8), uint8_t(height), uint8_t(height >> 8)},
                             Deflate({}, inflated)});
  // The frame's rectangle (0 to 1280 by 0 to 960 twips, in 16-bit fields), 24 frames a
  // second, one frame.
  const Bytes frame = {0x80, 0x00, 0x00, 0x28, 0x00, 0x00, 0x00, 0x1E, 0x00, 0x00, 0x18, 1, 0};
  Bytes body = Join({frame, detail::SwfTag(36, bitmap), detail::SwfTag(1, {})});
  body.insert(body.end(), size_t(padding), 0);
  body.insert(body.end(), {0, 0});
  Bytes file = BytesOf(compressed ? "CWS" : "FWS");
  file.push_back(10);
  for (int i = 0; i < 4; ++i) file.push_back(uint8_t((body.size() + 8) >> (8 * i)));
  const Bytes stored = compressed ? Deflate(body) : body;
  file.insert(file.end(), stored.begin(), stored.end());
  return file;
}

// The Flash file `flash` ("FWS") compressed as a whole ("CWS").
inline Bytes CompressedFlash(const Bytes& flash) {
  if (flash.size() < 8 || flash[0] != 'F') return {};
  Bytes file(flash.begin(), flash.begin() + 8);
  file[0] = 'C';
  const Bytes stored = Deflate(Bytes(flash.begin() + 8, flash.end()));
  file.insert(file.end(), stored.begin(), stored.end());
  return file;
}

// ---- Matroska of pictures -------------------------------------------------------------------

// A Matroska file of one video track (`codec`: "V_MJPEG", or "V_MS/VFW/FOURCC" with a bitmap
// header naming `fourcc`) of `width` x `height`, its pictures `frames`, 40 ms apart.
inline Bytes MatroskaOfPictures(const std::string& codec, const char* fourcc, uint32_t width, uint32_t height,
                                const std::vector<Bytes>& frames) {
  const Bytes header =
      Element(0x1A45DFA3, Join({Number(0x4286, 1), Number(0x42F7, 1), Number(0x42F2, 4), Number(0x42F3, 8),
                                Element(0x4282, BytesOf("matroska")), Number(0x4287, 4), Number(0x4285, 2)}));
  Bytes duration(8);
  const double milliseconds = 40.0 * double(frames.size());
  uint64_t bits = 0;
  std::memcpy(&bits, &milliseconds, 8);
  for (int i = 0; i < 8; ++i) duration[size_t(i)] = uint8_t(bits >> (56 - 8 * i));
  const Bytes info = Element(0x1549A966, Join({Number(0x2AD7B1, 1000000), Element(0x4489, duration),
                                               Element(0x4D80, BytesOf("test")), Element(0x5741, BytesOf("test"))}));
  Bytes entry = Join({Number(0xD7, 1), Number(0x73C5, 1), Number(0x83, 1), Element(0x86, BytesOf(codec)),
                      Element(0xE0, Join({Number(0xB0, width), Number(0xBA, height)}))});
  if (fourcc) {
    Bytes bitmapHeader;
    auto little = [&](uint32_t value, int bytes) {
      for (int i = 0; i < bytes; ++i) bitmapHeader.push_back(uint8_t(value >> (8 * i)));
    };
    little(40, 4), little(width, 4), little(height, 4), little(1, 2), little(24, 2);
    bitmapHeader.insert(bitmapHeader.end(), fourcc, fourcc + 4);
    little(width * height * 3, 4), little(0, 4), little(0, 4), little(0, 4), little(0, 4);
    entry = Join({entry, Element(0x63A2, bitmapHeader)});
  }
  Bytes clusters;
  for (size_t i = 0; i < frames.size(); ++i) {
    Bytes block = {0x81, 0x00, 0x00, 0x80};
    block.insert(block.end(), frames[i].begin(), frames[i].end());
    const Bytes cluster = Element(0x1F43B675, Join({Number(0xE7, 40 * i), Element(0xA3, block)}));
    clusters.insert(clusters.end(), cluster.begin(), cluster.end());
  }
  return Join({header, Element(0x18538067, Join({info, Element(0x1654AE6B, Element(0xAE, entry)), clusters}))});
}

}  // namespace engines::media::testing
