#pragma once

// For tests: what an authored disc's VOB files hold, read with the ffmpeg tool as a player
// would decode them: the first picture as RGB bytes and the loudness of the first sound.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engines/media/testing/MediaFixtures.h"

namespace engines::media::testing {

// The first picture of a VOB scaled to `width` x `height` (with the scaler's `flags`, e.g.
// "area", when given) as RGB bytes, through the file `raw`; empty when it has none.
inline std::vector<uint8_t> FirstPictureRgb(const std::filesystem::path& vob, const std::filesystem::path& raw,
                                            int width, int height, const std::string& flags = {}) {
  std::string scale = "scale=" + std::to_string(width) + ":" + std::to_string(height);
  if (!flags.empty()) scale += ":flags=" + flags;
  if (RunProgram({"ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-i", vob.string(), "-frames:v", "1", "-vf",
                  scale, "-pix_fmt", "rgb24", "-f", "rawvideo", raw.string()}) != 0)
    return {};
  std::ifstream in(raw, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The mean volume of a VOB's first sound stream in dB; -inf when it has none.
inline double MeanVolume(const std::filesystem::path& vob) {
  const std::string command = "ffmpeg -nostdin -hide_banner -i '" + vob.string() +
                              "' -map 0:a:0 -af volumedetect -f null - 2>&1 | grep mean_volume";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return -INFINITY;
  char line[256] = {};
  const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
  pclose(pipe);
  const char* at = read ? std::strstr(line, "mean_volume:") : nullptr;
  return at ? std::atof(at + 12) : -INFINITY;
}

}  // namespace engines::media::testing
