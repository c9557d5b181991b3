#pragma once

// JPEG files built in tests, byte by byte: a progressive picture of as many scans as a test
// asks, each a few bytes that a decoder still passes over every block of the picture for.
// Header-only.

#include <cstdint>
#include <string>
#include <vector>

namespace platform::testing {

namespace jpeg_detail {

inline std::vector<uint8_t> Segment(uint8_t marker, const std::vector<uint8_t>& payload) {
  std::vector<uint8_t> segment = {0xFF, marker, uint8_t((payload.size() + 2) >> 8), uint8_t(payload.size() + 2)};
  segment.insert(segment.end(), payload.begin(), payload.end());
  return segment;
}

// Bits as bytes, the last one filled with ones, and a 0xFF followed by a stuffed zero.
inline std::vector<uint8_t> EntropyBytes(const std::string& bits) {
  std::vector<uint8_t> out;
  for (size_t at = 0; at < bits.size(); at += 8) {
    std::string byte = bits.substr(at, 8);
    byte.resize(8, '1');
    out.push_back(uint8_t(std::stoi(byte, nullptr, 2)));
    if (out.back() == 0xFF) out.push_back(0x00);
  }
  return out;
}

}  // namespace jpeg_detail

// A grey progressive JPEG of `width` x `height` (its 8 x 8 blocks a multiple of 16,384), one
// flat grey: its DC scan, then `acScans` scans of all its AC coefficients, each an end-of-band
// run over every block (a few bytes). A picture a decoder reads.
inline std::vector<uint8_t> ProgressiveJpeg(uint32_t width, uint32_t height, int acScans) {
  using jpeg_detail::Segment;
  const uint64_t blocks = uint64_t((width + 7) / 8) * ((height + 7) / 8);
  std::vector<uint8_t> quantisation = {0};
  quantisation.insert(quantisation.end(), 64, 1);
  const std::vector<uint8_t> sof = {
      8, uint8_t(height >> 8), uint8_t(height), uint8_t(width >> 8), uint8_t(width), 1, 1, 0x11, 0};
  // DC table 0: one code, "0", for a difference of 0; AC table 0: one code, "0", for an
  // end-of-band run of 16,384 blocks and more (EOB14).
  std::vector<uint8_t> tables = {0x00, 1};
  tables.insert(tables.end(), 15, 0);
  tables.push_back(0x00);
  tables.push_back(0x10), tables.push_back(1);
  tables.insert(tables.end(), 15, 0);
  tables.push_back(0xE0);
  std::vector<uint8_t> file = {0xFF, 0xD8};
  for (const auto& part :
       {Segment(0xDB, quantisation), Segment(0xC2, sof), Segment(0xC4, tables), Segment(0xDA, {1, 1, 0x00, 0, 0, 0}),
        jpeg_detail::EntropyBytes(std::string(size_t(blocks), '0'))})
    file.insert(file.end(), part.begin(), part.end());
  std::string runs;
  for (uint64_t left = blocks; left >= 16384; left -= 16384) runs += std::string(15, '0');
  std::vector<uint8_t> ac = Segment(0xDA, {1, 1, 0x00, 1, 63, 0});
  const std::vector<uint8_t> data = jpeg_detail::EntropyBytes(runs);
  ac.insert(ac.end(), data.begin(), data.end());
  for (int scan = 0; scan < acScans; ++scan) file.insert(file.end(), ac.begin(), ac.end());
  file.insert(file.end(), {0xFF, 0xD9});
  return file;
}

}  // namespace platform::testing
