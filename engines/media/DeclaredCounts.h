#pragma once

// What a media file declares, checked against what it holds before FFmpeg's memory and time
// follow it. FFmpeg takes the counts and sizes a file states for true: it sets memory aside
// for every entry a table says it has before it reads one, builds an index entry for every
// sample a track says it has, decodes a JPEG scan by scan over the whole picture however many
// scans the file has, and inflates a Flash file's bitmap into the size its tag gives. A few
// hundred bytes can ask for gigabytes and minutes. A file whose statements its bytes cannot
// bear is refused with the reason, before FFmpeg opens it:
//
// - an MP4 or QuickTime table (stts, stsc, stsz, stco, ctts, stss, elst, trun ...) holds no
//   more entries than its box has room for, and a file's tracks together declare no more
//   samples than the file has bytes (each sample is a byte of it at least; a sound track read
//   in chunks counts its index entries, one per 160 samples at most);
// - the scans of a JPEG photo, or of a JPEG picture in a Flash file, decode no more than
//   kMaxJpegScanBlocks blocks in all, and a progressive one keeps no more than
//   kMaxJpegCoefficientBytes of coefficients while it is decoded;
// - a Flash file's bitmaps are no larger than a photo may be (FileSource.h), and a compressed
//   Flash file inflates to no more than kMinSwfInflateLimit or kSwfInflateRatio times its size.
//
// The pictures of a video coded as JPEG or PNG are checked one by one as they are decoded
// (CheckPicturePacket). Any thread; nothing is kept.

#include <cstdint>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/codec_id.h>
#include <libavcodec/packet.h>
}

namespace engines::media {

namespace structure {
struct Source;
}

// The 8 x 8 blocks the scans of one JPEG picture may decode in all: a few hundred times a
// camera photo's, some seconds of a decoder's time. A progressive JPEG passes over every block
// of its picture in each scan, and a scan may be a few bytes: 40,000 scans of a 1.8 MB file
// took twelve seconds.
constexpr uint64_t kMaxJpegScanBlocks = uint64_t{1} << 29;
// What a progressive JPEG's coefficients may take while it is decoded (128 bytes a block, at
// the size the file declares whatever scale it is shown at): a photo of some 85 megapixels.
constexpr uint64_t kMaxJpegCoefficientBytes = uint64_t{256} << 20;
// What a compressed Flash file may inflate to: FFmpeg inflates all of it as it looks for its
// video and sound, and passes over every tag of it one by one.
constexpr uint64_t kMinSwfInflateLimit = uint64_t{64} << 20;
constexpr uint64_t kSwfInflateRatio = 16;

struct DeclaredCheck {
  int32_t status = 0;             // 0, or why the file is refused (kOpenStatus..., MediaRecords.h)
  std::string refusal;            // why, naming the file
  int64_t width = 0, height = 0;  // the size of a picture refused for it
};

// The sample tables of an MP4 or QuickTime file, told about each box as the walk of the
// file's boxes meets it (CompressedParts.cpp walks them, compressed movie headers included).
class SampleTables {
 public:
  explicit SampleTables(uint64_t fileSize);
  ~SampleTables();
  SampleTables(const SampleTables&) = delete;
  SampleTables& operator=(const SampleTables&) = delete;

  // A box whose boxes the walk reads, before and after them.
  void Enter(const uint8_t* type);
  void Leave(const uint8_t* type);
  // Any other box, its content at [content, end) of `source`.
  void Box(const structure::Source& source, const uint8_t* type, uint64_t content, uint64_t end);
  // Once the walk is done: whether the file says more than it holds, and what.
  bool Over() const { return !m_what.empty(); }
  const std::string& What() const { return m_what; }
  void Finish();

 private:
  struct Track;
  // Counts `entries` index entries (the samples the file must hold a byte each of); the
  // refusal quotes `samples` when it is given, else the entries counted in all.
  void Count(uint64_t entries, const char* what, uint64_t samples = 0);
  void Refuse(std::string what);

  uint64_t m_fileSize;
  uint64_t m_samples = 0;
  std::vector<std::string> m_containers;
  std::vector<Track> m_tracks;
  std::string m_what;
};

// The scans of the JPEG picture [at, end) of `source`; refused with the reason (naming `path`)
// when they decode too much. A picture that cannot be walked is left to the decoder.
DeclaredCheck CheckJpegScans(const structure::Source& source, uint64_t at, uint64_t end, const std::string& path);

// The bitmaps, JPEG pictures and compressed body of the Flash file `source`.
DeclaredCheck CheckSwf(const structure::Source& source, const std::string& path);

// A picture of a video stream coded as `codec`, before it is decoded: a JPEG whose scans
// decode too much is refused (its reason in `refusal`); a PNG's compressed text and colour
// profile are left out of it and its picture stream is cut just past its pixels, as for a PNG
// photo (CompressedParts.h). False when the picture is refused.
bool CheckPicturePacket(AVCodecID codec, AVPacket* packet, const std::string& path, std::string& refusal);

}  // namespace engines::media
