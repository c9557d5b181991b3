#pragma once

// For tests: the settings' scrambled values, made the way ReadScrambledValue undoes them.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace settings_test {

// What the settings store for plain under key: the scrambling the descrambler undoes, padded
// to n bytes.
inline std::string Scramble(const std::string& plain, const std::string& key, size_t n) {
  std::vector<uint8_t> bytes(n, 0x33);
  uint8_t keyXor = 0;
  for (char c : key) keyXor ^= static_cast<uint8_t>(c);
  bytes[n - 1] = static_cast<uint8_t>((static_cast<int>(plain.size()) - static_cast<int>(key.size())) ^ keyXor);
  for (size_t j = 0; j < plain.size(); ++j)
    bytes[j] = static_cast<uint8_t>(plain[j] ^ key[j % key.size()] ^ bytes[n - 1]);
  // The segment reversals depend only on the key and the length, and each is its own inverse.
  std::vector<std::pair<size_t, size_t>> steps;
  for (size_t at = 0, k = 0; at + 1 < n && k < 1000; ++k) {
    size_t length = static_cast<uint8_t>(key[k % key.size()]) % 10;
    length = std::min(length, n - 1 - at);
    steps.push_back({at, length});
    at += length;
  }
  for (auto step = steps.rbegin(); step != steps.rend(); ++step)
    std::reverse(bytes.begin() + static_cast<long>(step->first),
                 bytes.begin() + static_cast<long>(step->first + step->second));
  std::string hex;
  for (uint8_t byte : bytes) {
    hex += "0123456789ABCDEF"[byte >> 4];
    hex += "0123456789ABCDEF"[byte & 15];
  }
  return hex;
}

}  // namespace settings_test
