#pragma once

// Media files whose compressed headers inflate to what a test asks, built byte by byte: an MP4
// whose movie header is compressed, a Matroska file of tracks with compressed codec data, and
// a WAV file behind an ID3 tag with a compressed frame. Header-only; its users link zlib.

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/testing/PngFiles.h"

namespace engines::media::testing {

using Bytes = platform::testing::PngBytes;
using platform::testing::AppendBig32;
using platform::testing::BytesOf;
using platform::testing::Deflate;

namespace detail {

inline uint32_t Big32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

}  // namespace detail

// ---- Matroska, written element by element ---------------------------------------------------

inline Bytes Element(uint32_t id, const Bytes& content) {
  Bytes out;
  for (int shift = 24; shift >= 0; shift -= 8)
    if (id >> shift || shift == 0) out.push_back(uint8_t(id >> shift));
  // Sizes in eight bytes, as a writer that does not know them yet leaves room for.
  out.push_back(0x01);
  for (int shift = 48; shift >= 0; shift -= 8) out.push_back(uint8_t(uint64_t(content.size()) >> shift));
  out.insert(out.end(), content.begin(), content.end());
  return out;
}
inline Bytes Number(uint32_t id, uint64_t value) {
  Bytes bytes;
  for (int shift = 56; shift >= 0; shift -= 8) bytes.push_back(uint8_t(value >> shift));
  return Element(id, bytes);
}
inline Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// A Matroska file of `tracks` subtitle tracks, each with codec data that inflates to
// `privateBytes` and is compressed with zlib (and its cues too, when `cuesToo`).
inline Bytes MatroskaWithCompressedCodecData(int tracks, uint64_t privateBytes, bool cuesToo = false) {
  const Bytes header = Element(0x1A45DFA3, Join({Number(0x4286, 1), Number(0x42F7, 1), Number(0x42F2, 4),
                                                 Number(0x42F3, 8), Element(0x4282, BytesOf("matroska")),
                                                 Number(0x4287, 4), Number(0x4285, 2)}));
  const Bytes info = Element(0x1549A966, Join({Number(0x2AD7B1, 1000000), Element(0x4D80, BytesOf("test")),
                                               Element(0x5741, BytesOf("test"))}));
  // The codec data alone is compressed (scope 2), or the cues too (3), with zlib (algorithm 0).
  const Bytes encodings = Element(
      0x6D80, Element(0x6240, Join({Number(0x5031, 0), Number(0x5032, cuesToo ? 3 : 2), Number(0x5033, 0),
                                    Element(0x5034, Number(0x4254, 0))})));
  const Bytes codecPrivate = Deflate(BytesOf("[Script Info]\n"), privateBytes - 14);
  Bytes entries;
  for (int track = 1; track <= tracks; ++track) {
    const Bytes entry = Element(0xAE, Join({Number(0xD7, uint64_t(track)), Number(0x73C5, uint64_t(track)),
                                            Number(0x83, 17), Element(0x86, BytesOf("S_TEXT/ASS")),
                                            Element(0x63A2, codecPrivate), encodings}));
    entries.insert(entries.end(), entry.begin(), entry.end());
  }
  // One cue of the first track: a reader wants a cluster after the tracks.
  Bytes block = {0x81, 0x00, 0x00, 0x80};
  const Bytes event = cuesToo ? Deflate(BytesOf("0,0,Default,,0,0,0,,hello")) : BytesOf("0,0,Default,,0,0,0,,hello");
  block.insert(block.end(), event.begin(), event.end());
  const Bytes cluster = Element(0x1F43B675, Join({Number(0xE7, 0), Element(0xA3, block)}));
  return Join({header, Element(0x18538067, Join({info, Element(0x1654AE6B, entries), cluster}))});
}

// ---- MP4, its movie header compressed ------------------------------------------------------

// The movie `mp4` with its movie header compressed into a "cmov" box that says it inflates to
// `declared` bytes (0: its true size); empty when the header is not the movie's last box.
inline Bytes WithCompressedMovieHeader(const Bytes& mp4, uint64_t declared = 0) {
  size_t at = 0, moov = 0;
  while (at + 8 <= mp4.size()) {
    if (std::memcmp(&mp4[at + 4], "moov", 4) == 0) moov = at;
    at += detail::Big32(&mp4[at]);
  }
  if (moov == 0 || moov + detail::Big32(&mp4[moov]) != mp4.size()) return {};
  const Bytes header(mp4.begin() + ptrdiff_t(moov), mp4.end());
  const Bytes compressed = Deflate(header);
  Bytes cmov;
  AppendBig32(cmov, 12), cmov.insert(cmov.end(), {'d', 'c', 'o', 'm', 'z', 'l', 'i', 'b'});
  AppendBig32(cmov, uint32_t(12 + compressed.size())), cmov.insert(cmov.end(), {'c', 'm', 'v', 'd'});
  AppendBig32(cmov, uint32_t(declared ? declared : header.size()));
  cmov.insert(cmov.end(), compressed.begin(), compressed.end());
  Bytes box;
  AppendBig32(box, uint32_t(8 + cmov.size())), box.insert(box.end(), {'c', 'm', 'o', 'v'});
  box.insert(box.end(), cmov.begin(), cmov.end());
  Bytes out(mp4.begin(), mp4.begin() + ptrdiff_t(moov));
  AppendBig32(out, uint32_t(8 + box.size())), out.insert(out.end(), {'m', 'o', 'o', 'v'});
  out.insert(out.end(), box.begin(), box.end());
  return out;
}

// ---- a WAV file behind an ID3 tag ----------------------------------------------------------

// Half a second of 8 kHz sound behind an ID3v2.4 tag whose one text frame is compressed and
// says it inflates to `declared` bytes (0: its true size).
inline Bytes WavWithCompressedTag(uint64_t declared = 0) {
  auto little = [](Bytes& b, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b.push_back(uint8_t(v >> (8 * i)));
  };
  auto syncsafe = [](Bytes& b, uint32_t v) {
    b.insert(b.end(), {uint8_t(v >> 21 & 0x7F), uint8_t(v >> 14 & 0x7F), uint8_t(v >> 7 & 0x7F), uint8_t(v & 0x7F)});
  };
  const Bytes text = BytesOf(std::string("\3comment\0a sound", 16));
  const Bytes compressed = Deflate(text);
  Bytes frame = BytesOf("TXXX");
  syncsafe(frame, uint32_t(4 + compressed.size()));
  frame.insert(frame.end(), {0x00, 0x09});  // compressed, with its inflated length
  AppendBig32(frame, uint32_t(declared ? declared : text.size()));
  frame.insert(frame.end(), compressed.begin(), compressed.end());
  Bytes file = BytesOf("ID3");
  file.insert(file.end(), {4, 0, 0});
  syncsafe(file, uint32_t(frame.size()));
  file.insert(file.end(), frame.begin(), frame.end());
  const uint32_t samples = 4000;
  Bytes wav = BytesOf("RIFF");
  little(wav, 36 + samples * 2, 4);
  wav.insert(wav.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  little(wav, 16, 4), little(wav, 1, 2), little(wav, 1, 2), little(wav, 8000, 4), little(wav, 16000, 4);
  little(wav, 2, 2), little(wav, 16, 2);
  wav.insert(wav.end(), {'d', 'a', 't', 'a'});
  little(wav, samples * 2, 4);
  for (uint32_t i = 0; i < samples; ++i) little(wav, uint32_t((i % 40) * 800), 2);
  file.insert(file.end(), wav.begin(), wav.end());
  return file;
}

}  // namespace engines::media::testing
