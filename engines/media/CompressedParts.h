#pragma once

// What a media file's compressed parts may inflate to, bounded before FFmpeg opens the file.
// FFmpeg inflates some parts whole as it opens a file, to whatever size the file asks for: a
// movie header (an MP4 or QuickTime "cmov" box), a Matroska track's codec data, the frames of
// an ID3 tag (at the start of any file, or in a WAV or AIFF chunk), and a PNG photo's
// compressed text and colour profile, at the probe and again at each decode. A 2 MB file can
// ask for gigabytes and take a minute. None of them is needed as large as that:
//
// - compressed headers (every movie header, codec data and ID3 frame of a file together) may
//   inflate to kMaxInflatedHeaderBytes; a file whose headers ask for more is refused;
// - the cues of a Matroska subtitle track that compresses them (each may inflate to megabytes
//   as FFmpeg reads it) stay out of the probe;
// - of a PNG (a photo, or an animation read as a clip) FFmpeg reads a plan of the file
//   (platform/gdi/PngBounds.h): its compressed text and colour profile left out (the program
//   uses neither), and a picture's stream that runs on past its pixels replaced by one that
//   holds just them. More than
//   kMaxPngTextChunks text chunks, or an animation whose pictures take more than
//   kMaxCheckedPictureBytes to check, are refused.
//
// The same walk checks what a file declares against what it holds (DeclaredCounts.h): an MP4's
// sample tables, a JPEG's scans, a Flash file's bitmaps and compressed body; a file that
// declares more is refused with the reason here too.
//
// Any thread.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavformat/avio.h>
}

namespace platform::picture {
struct PngPlan;
}

namespace engines::media {

constexpr uint64_t kMaxInflatedHeaderBytes = uint64_t{64} << 20;
constexpr uint64_t kMaxCheckedPictureBytes = uint64_t{1} << 30;

struct CompressedParts {
  int32_t status = 0;    // 0, or why the file is refused (kOpenStatus..., MediaRecords.h)
  std::string refusal;   // why, when refused
  int64_t width = 0, height = 0;  // the size of a picture refused for its size, when known
  // A PNG that FFmpeg reads as planned instead of as it is; null when it reads the file.
  std::shared_ptr<const platform::picture::PngPlan> png;
  // The numbers of a Matroska file's tracks whose frames are compressed (FFmpeg inflates each
  // frame as it reads it, to some megabytes at most): as their streams' ids.
  std::vector<int64_t> compressedFrameTracks;
};

// Reads the structure of the file at `path` (never more than its headers, and the pictures of
// a PNG) and bounds its compressed parts. A file that cannot be read is left to FFmpeg.
CompressedParts CheckCompressedParts(const std::string& path);

// FFmpeg's input over the planned PNG of the file at `path`; nullptr when the file cannot be
// opened. Given to a format context as its pb; CloseInput (AvPtr.h) frees it.
AVIOContext* OpenPlannedInput(const std::string& path, std::shared_ptr<const platform::picture::PngPlan> plan);

}  // namespace engines::media
