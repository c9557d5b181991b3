#include "engines/QM_OutputCtrl/TitleProbe.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "engines/media/StreamProbe.h"

namespace outputctrl {
namespace {

// The 90 kHz presentation times of the video packets seen in a stretch of a program stream.
struct VideoTimes {
  int64_t first = -1;  // the smallest
  int64_t last = -1;   // the largest
  void Add(int64_t pts) {
    first = first < 0 ? pts : std::min(first, pts);
    last = std::max(last, pts);
  }
};

bool ReadTimestamp(const uint8_t* b, int64_t& pts) {
  if ((b[0] & 1) != 1 || (b[2] & 1) != 1 || (b[4] & 1) != 1) return false;
  pts = int64_t((b[0] >> 1) & 7) << 30 | int64_t(b[1]) << 22 | int64_t(b[2] >> 1) << 15 | int64_t(b[3]) << 7 |
        int64_t(b[4] >> 1);
  return true;
}

// The presentation time of a video PES packet (MPEG-2 or MPEG-1 header), when it carries one.
bool PacketTimestamp(const uint8_t* packet, size_t length, int64_t& pts) {
  if (length < 9) return false;
  if ((packet[6] & 0xC0) == 0x80) {
    if (!(packet[7] & 0x80) || length < 14 || (packet[9] >> 4 & 0xE) != 2) return false;
    return ReadTimestamp(packet + 9, pts);
  }
  size_t at = 6;
  while (at < length && packet[at] == 0xFF) ++at;
  if (at < length && (packet[at] & 0xC0) == 0x40) at += 2;
  if (at + 5 > length || (packet[at] & 0xE0) != 0x20) return false;
  return ReadTimestamp(packet + at, pts);
}

size_t NextPackStart(const std::vector<uint8_t>& data, size_t from) {
  for (size_t p = from; p + 4 <= data.size(); ++p)
    if (data[p] == 0 && data[p + 1] == 0 && data[p + 2] == 1 && data[p + 3] == 0xBA) return p;
  return data.size();
}

// Walks the packs and packets of `data`, which begins at a pack (`aligned`) or anywhere in
// the stream. Away from the start the walk first finds a pack start and trusts what it reads
// only once a packet has followed it where its length said, since payload bytes can look
// like a pack start.
void ScanVideoTimes(const std::vector<uint8_t>& data, bool aligned, VideoTimes& times) {
  size_t p = aligned ? 0 : NextPackStart(data, 0);
  int chained = aligned ? 2 : 0;
  while (p + 6 <= data.size()) {
    const uint8_t* b = data.data() + p;
    size_t length = 0;
    if (b[0] == 0 && b[1] == 0 && b[2] == 1) {
      const uint8_t id = b[3];
      if (id == 0xBA && p + 14 <= data.size()) {
        if ((b[4] & 0xC0) == 0x40) {
          length = 14 + (b[13] & 7);  // MPEG-2 pack header and its stuffing
        } else if ((b[4] & 0xF0) == 0x20) {
          length = 12;  // MPEG-1
        }
      } else if (id == 0xB9) {
        length = 4;
      } else if (id >= 0xBB) {
        length = 6 + (size_t(b[4]) << 8 | b[5]);
      }
    }
    if (length == 0) {
      p = NextPackStart(data, p + 1);
      chained = 0;
      continue;
    }
    if (p + length > data.size()) break;
    int64_t pts = 0;
    if ((b[3] & 0xF0) == 0xE0 && chained >= 2 && PacketTimestamp(b, length, pts)) times.Add(pts);
    ++chained;
    p += length;
  }
}

std::vector<uint8_t> ReadPart(std::ifstream& in, long long offset, size_t size) {
  std::vector<uint8_t> data(size);
  in.clear();
  in.seekg(offset);
  in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(size));
  data.resize(static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
  return data;
}

// How long the video of a program stream plays: from its earliest picture to the end of its
// latest, read from the packets' times at the file's start and end (the file's other streams
// may start earlier or run on). A picture that starts in the packet of another has no time of
// its own, so the length can come out a few pictures short, never long. 0 when the file shows
// no video times.
double MeasureVideoSeconds(const std::string& file, long long bytes, double frameRate) {
  constexpr long long kHead = 2 << 20, kTail = 4 << 20;
  std::ifstream in(file, std::ios::binary);
  if (!in || bytes <= 0) return 0;
  VideoTimes head;
  ScanVideoTimes(ReadPart(in, 0, static_cast<size_t>(std::min(bytes, kHead))), true, head);
  if (head.first < 0) return 0;
  // The last pictures lie near the end, unless audio or subtitles run on past them.
  VideoTimes tail;
  for (long long window = kTail; tail.last < 0; window *= 4) {
    const long long offset = std::max(0LL, bytes - window);
    ScanVideoTimes(ReadPart(in, offset, static_cast<size_t>(bytes - offset)), offset == 0, tail);
    if (offset == 0) break;
  }
  if (tail.last < 0) return 0;
  int64_t last = std::max(tail.last, head.last);
  if (last < head.first) last += int64_t(1) << 33;  // the clock wrapped
  return double(last - head.first) / 90000 + (frameRate > 0 ? 1 / frameRate : 0);
}

}  // namespace

std::string ProbeTitle(const std::string& file, TitleInfo& info) {
  info = TitleInfo{};
  info.file = file;
  struct stat st{};
  if (stat(file.c_str(), &st) != 0) return "cannot find '" + file + "'";
  info.bytes = st.st_size;
  engines::media::ProbedFile probed;
  std::string error = engines::media::ProbeStreams(file, probed);
  if (!error.empty()) return error;
  if (probed.videoCodec.empty()) return "'" + file + "' holds no video";
  info.container = probed.container;
  info.videoCodec = probed.videoCodec;
  info.width = probed.width;
  info.height = probed.height;
  info.frameRate = probed.frameRate;
  info.displayAspect = probed.displayAspect;
  info.wide = probed.displayAspect > 1.55;
  info.seconds = probed.seconds;
  if (info.container == "mpeg") info.videoSeconds = MeasureVideoSeconds(file, info.bytes, info.frameRate);
  for (const engines::media::ProbedAudio& audio : probed.audio)
    info.audio.push_back({audio.codec, audio.channels, audio.sampleRate});
  return {};
}

}  // namespace outputctrl
