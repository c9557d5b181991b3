#pragma once

// Media fixtures shaped like the real-world files that showed faults: phone clips with
// rotation, photos with an EXIF orientation, DV and interlaced broadcast video. Made on first
// use with the ffmpeg tool like the fixtures of MediaFixtures.h, some in several steps (a step
// names the previous step's output as "{in}").

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "engines/media/testing/MediaFixtures.h"

namespace engines::media::testing {

// Runs the steps, each writing a temporary file (the last one under `name`); the fixture's
// path, or empty when a step failed.
inline std::string SteppedFixture(const std::string& name, const std::vector<std::vector<std::string>>& steps) {
  const std::filesystem::path path = FixtureFolder() / name;
  if (std::filesystem::exists(path)) return path.string();
  std::vector<std::filesystem::path> made;
  auto cleanUp = [&] {
    for (const auto& file : made) std::filesystem::remove(file);
  };
  for (size_t i = 0; i < steps.size(); ++i) {
    const std::filesystem::path output =
        FixtureFolder() / ("tmp-" + std::to_string(getpid()) + "-" + std::to_string(i) + "-" + name);
    std::vector<std::string> arguments = {"ffmpeg", "-nostdin", "-y", "-loglevel", "error"};
    for (const std::string& argument : steps[i])
      arguments.push_back(argument == "{in}" && !made.empty() ? made.back().string() : argument);
    arguments.push_back(output.string());
    made.push_back(output);
    if (RunProgram(arguments) != 0) {
      cleanUp();
      return {};
    }
  }
  std::filesystem::rename(made.back(), path);
  made.pop_back();
  cleanUp();
  return path.string();
}

// A phone clip: 320x180 as stored, mid grey with a white block in the stored top-left corner,
// 1 s at 25 fps, with the "rotate" tag, which this ffmpeg turns into a display matrix when it
// copies the stream. (It writes the tag's angle as the matrix's counter-clockwise angle: a
// tag of 90 shows the stored picture turned a quarter counter-clockwise.)
inline std::string RotatedClip(int degrees) {
  const std::string name = "rotated_" + std::to_string(degrees) + ".mp4";
  return SteppedFixture(
      name, {{"-f", "lavfi", "-i",
              "color=c=0x808080:size=320x180:rate=25:duration=1,drawbox=x=0:y=0:w=80:h=45:c=white:t=fill",
              "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-f", "mp4"},
             {"-i", "{in}", "-c", "copy", "-metadata:s:v:0", "rotate=" + std::to_string(degrees), "-f", "mp4"}});
}

// The same clip in Matroska with only a "ROTATE" tag of 90 (clockwise degrees), as older
// writers leave it, and no display matrix.
inline std::string RotateTaggedClip() {
  return SteppedFixture(
      "rotate_tag_90.mkv",
      {{"-f", "lavfi", "-i",
        "color=c=0x808080:size=320x180:rate=25:duration=1,drawbox=x=0:y=0:w=80:h=45:c=white:t=fill", "-c:v",
        "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-f", "matroska"},
       {"-i", "{in}", "-c", "copy", "-metadata:s:v:0", "ROTATE=90", "-f", "matroska"}});
}

// The JPEG file `plain` with an EXIF orientation `value` put in, saved as the fixture `name`;
// its path, or empty when it cannot be made.
inline std::string WithExifOrientation(const std::string& plain, int value, const std::string& name) {
  const std::filesystem::path path = FixtureFolder() / name;
  if (std::filesystem::exists(path)) return path.string();
  if (plain.empty()) return {};
  std::ifstream in(plain, std::ios::binary);
  std::string jpeg((std::istreambuf_iterator<char>(in)), {});
  if (jpeg.size() < 2) return {};
  // An APP1 segment right after the start of image: "Exif", then a little-endian TIFF
  // header and one IFD holding the orientation (tag 0x0112, SHORT, one value).
  const std::string tiff = std::string("II*\0\x08\0\0\0", 8) + std::string("\x01\0", 2) +
                           std::string("\x12\x01\x03\0\x01\0\0\0", 8) + char(value) + std::string("\0\0\0", 3) +
                           std::string("\0\0\0\0", 4);
  const std::string payload = std::string("Exif\0\0", 6) + tiff;
  const size_t length = payload.size() + 2;
  const std::string segment = std::string("\xFF\xE1", 2) + char(length >> 8) + char(length & 0xFF) + payload;
  const std::filesystem::path temporary = FixtureFolder() / ("tmp-" + std::to_string(getpid()) + "-" + name);
  {
    std::ofstream out(temporary, std::ios::binary);
    out << jpeg.substr(0, 2) << segment << jpeg.substr(2);
    if (!out) return {};
  }
  std::filesystem::rename(temporary, path);
  return path.string();
}

// A JPEG photo like the RotatedClip picture (64x36 stored, white block top left) carrying
// the EXIF orientation `value`.
inline std::string ExifPhoto(int value) {
  const std::string plain = SteppedFixture(
      "exif_plain.jpg",
      {{"-f", "lavfi", "-i", "color=c=0x808080:size=64x36,drawbox=x=0:y=0:w=16:h=9:c=white:t=fill", "-frames:v",
        "1"}});
  return WithExifOrientation(plain, value, "exif_" + std::to_string(value) + ".jpg");
}

// Clips and photos shaped as users bring them, each a white circle (luma 235) on mid grey
// (128) that is round as the picture is shown, its diameter 0.6 of the shown picture's
// shorter side, in the middle.
struct CircleShape {
  const char* name;          // the fixture's file name
  int width, height;         // as stored
  int pixelWidth = 1, pixelHeight = 1;  // the sample aspect
  int rotate = 0;            // a clip's "rotate" tag (a display matrix once copied), 0 or 90
  int exif = 0;              // a photo's EXIF orientation; 0 for a clip
  // How the picture is shown: upright, with square pixels.
  double ShownWidth() const {
    const double w = double(width) * pixelWidth / pixelHeight;
    return rotate == 90 || exif >= 5 ? height : w;
  }
  double ShownHeight() const {
    const double w = double(width) * pixelWidth / pixelHeight;
    return rotate == 90 || exif >= 5 ? w : height;
  }
};

// The shapes the picture tests use: a 640x360 clip, a phone's portrait clip stored on its side
// with a display matrix, a 4:3 clip, an anamorphic PAL clip (720x576 of 64:45 pixels, shown
// 16:9), a portrait clip stored upright, and a phone photo stored on its side with an EXIF
// orientation of 6.
inline const std::vector<CircleShape>& CircleShapes() {
  static const std::vector<CircleShape> shapes = {
      {"circle_wide.mp4", 640, 360},
      {"circle_phone.mp4", 1920, 1080, 1, 1, 90},
      {"circle_standard.mp4", 640, 480},
      {"circle_anamorphic.mp4", 720, 576, 64, 45},
      {"circle_portrait.mp4", 1080, 1920},
      {"circle_photo.jpg", 640, 360, 1, 1, 0, 6},
  };
  return shapes;
}

// Makes the fixture of a shape (clips `seconds` long at 25 fps, H.264; named with the length
// when it is not 3 s); its path, or empty on failure.
inline std::string CircleFixture(const CircleShape& shape, int seconds = 3) {
  const std::filesystem::path named(shape.name);
  const std::string stem = named.stem().string();
  const std::string name = shape.exif || seconds == 3
                               ? std::string(shape.name)
                               : stem + "_" + std::to_string(seconds) + "s" + named.extension().string();
  // The circle is drawn as stored: narrower by the pixel shape, so that it is round as shown.
  const double radius = 0.3 * std::min(shape.ShownWidth(), shape.ShownHeight());
  const std::string sar = std::to_string(shape.pixelWidth) + "/" + std::to_string(shape.pixelHeight);
  const std::string circle = "color=c=0x808080:size=" + std::to_string(shape.width) + "x" +
                             std::to_string(shape.height) + ":rate=1:duration=1,format=gray,geq=lum='if(lt(hypot((X-W/2)*" +
                             sar + "\\,Y-H/2)\\," + std::to_string(radius) + ")\\,235\\,128)'";
  if (shape.exif) {
    const std::string plain =
        SteppedFixture(stem + "_plain.jpg", {{"-f", "lavfi", "-i", circle, "-frames:v", "1", "-q:v", "2"}});
    return WithExifOrientation(plain, shape.exif, shape.name);
  }
  std::vector<std::vector<std::string>> steps = {
      {"-f", "lavfi", "-i", circle, "-frames:v", "1", "-f", "image2", "-c:v", "png"},
      {"-loop", "1", "-i", "{in}", "-t", std::to_string(seconds), "-r", "25", "-vf", "format=yuv420p", "-c:v",
       "libx264", "-preset", "ultrafast", "-aspect", std::to_string(shape.ShownWidth() / shape.ShownHeight()), "-f", "mp4"}};
  if (shape.rotate) {
    steps[1].erase(steps[1].end() - 4, steps[1].end() - 2);  // a phone's pixels are square
    steps.push_back({"-i", "{in}", "-c", "copy", "-metadata:s:v:0", "rotate=" + std::to_string(shape.rotate), "-f", "mp4"});
  }
  return SteppedFixture(name, steps);
}

// 1 s of 1080i25, top field first, MPEG-2 in a transport stream: a white bar 48 px wide on
// black, moving 24 px a field: at x = 124 + 24 * n in field n (fields counted from 0 in the
// order they are shown; the overlay's expression puts the first one at 124).
constexpr int kBarWidth = 48;
inline int BarLeftInField(int field) { return 124 + 24 * field; }
inline std::string InterlacedBar() {
  return SteppedFixture(
      "interlaced_bar.ts",
      {{"-f", "lavfi", "-i",
        "color=c=black:size=1920x1080:rate=50:duration=1[bg];color=c=white:size=48x1080:rate=50:duration=1[bar];"
        "[bg][bar]overlay=x=100+24*n:y=0:eval=frame:format=yuv420,interlace=scan=tff:lowpass=off[out0]",
        "-c:v", "mpeg2video", "-flags", "+ilme+ildct", "-top", "1", "-q:v", "2", "-g", "12", "-pix_fmt", "yuv420p",
        "-f", "mpegts"}});
}

// Writes `bytes` as the fixture `name` (under a temporary name, then renamed); its path.
inline std::string WrittenFixture(const std::string& name, const std::string& bytes) {
  const std::filesystem::path path = FixtureFolder() / name;
  const std::filesystem::path partial = FixtureFolder() / ("tmp-" + std::to_string(getpid()) + "-" + name);
  {
    std::ofstream out(partial, std::ios::binary);
    out << bytes;
    if (!out) return {};
  }
  std::filesystem::rename(partial, path);
  return path.string();
}

inline std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// 3 s of 320 x 256 FFV1 in Matroska whose track header announces 16000 x 16000: FFV1 keeps no
// size of its own and takes the container's, so a decoder would make pictures of that size.
inline std::string AnnouncedHugeClip() {
  const std::string name = "announced_16000.mkv";
  if (std::filesystem::exists(FixtureFolder() / name)) return (FixtureFolder() / name).string();
  const std::string plain = SteppedFixture(
      "announced_plain.mkv", {{"-f", "lavfi", "-i", "testsrc=size=320x256:rate=25:duration=3", "-c:v", "ffv1", "-f", "matroska"}});
  if (plain.empty()) return {};
  std::string bytes = FileBytes(plain);
  // PixelWidth (0xB0) and PixelHeight (0xBA) as two-byte numbers; 0x54B0 and 0x54BA would be
  // the display size.
  const std::pair<std::string, std::string> patches[] = {{std::string("\xB0\x82\x01\x40", 4), std::string("\xB0\x82\x3E\x80", 4)},
                                                         {std::string("\xBA\x82\x01\x00", 4), std::string("\xBA\x82\x3E\x80", 4)}};
  for (const auto& [from, to] : patches) {
    const size_t at = bytes.find(from);
    if (at == std::string::npos || at == 0 || bytes[at - 1] == '\x54') return {};
    bytes.replace(at, to.size(), to);
  }
  return WrittenFixture(name, bytes);
}

// A 3 s clip whose SubRip track runs on to 50 minutes (a subtitle file timed for a longer cut),
// in Matroska, with sound or without.
inline std::string LateSubtitlesClip(bool withSound) {
  const std::string srt = "late_cues.srt";
  if (!std::filesystem::exists(FixtureFolder() / srt) &&
      WrittenFixture(srt, "1\n00:00:01,000 --> 00:00:02,000\nEarly\n\n2\n00:49:59,000 --> 00:50:00,000\nLate\n").empty())
    return {};
  std::vector<std::string> recipe = {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=3"};
  if (withSound) recipe.insert(recipe.end(), {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=3"});
  recipe.insert(recipe.end(), {"-i", (FixtureFolder() / srt).string(), "-c:v", "libx264", "-preset", "ultrafast",
                               "-pix_fmt", "yuv420p", "-c:s", "srt"});
  if (withSound) recipe.insert(recipe.end(), {"-c:a", "aac"});
  recipe.insert(recipe.end(), {"-f", "matroska"});
  return SteppedFixture(withSound ? "late_subtitles.mkv" : "late_subtitles_silent.mkv", {recipe});
}

// Where a bar of bright pixels lies on a row: its first column and width, and how many pixels
// away from its edges are neither black nor white (a blended ghost).
struct BarOnRow {
  int runs = 0;  // bright runs found; 1 for a sharp single bar
  int left = -1, width = 0;
  int ghostPixels = 0;
};
inline BarOnRow FindBar(const uint8_t* row, int width) {
  BarOnRow bar;
  for (int x = 0; x < width; ++x) {
    if (row[x] >= 160 && (x == 0 || row[x - 1] < 160)) {
      if (++bar.runs == 1) bar.left = x;
    }
    if (row[x] >= 160 && bar.runs == 1) bar.width = x - bar.left + 1;
  }
  for (int x = 0; x < width; ++x) {
    const bool nearEdge = bar.left >= 0 && x >= bar.left - 3 && x < bar.left + bar.width + 3;
    if (!nearEdge && row[x] > 40) ++bar.ghostPixels;
  }
  return bar;
}

}  // namespace engines::media::testing
