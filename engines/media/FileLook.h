#pragma once

// The first look at a file: what the decoders make of it, found in the check program's look
// process (MediaCheck.h), where a reader that takes all memory, spins or crashes ends nothing
// but that process. The look opens the file as the video decoder and as the audio decoder
// (FileSource::Open, the same code and bounds as in the program), reads the first picture
// (what a thumbnail is made of), and when asked reads the file information (FileInfo.h); what
// it found comes back as bytes. The program keeps it by the file's identity (FirstLooks.h) and
// opens the file itself only once a look has come back: the same reads then stay within the
// same bounds.

#include <cstdint>
#include <string>
#include <vector>

#include "engines/media/MediaRecords.h"
#include "engines/media/MediaSource.h"

namespace engines::media {

struct FileLook {
  // What QVDCreate and QADCreate give for the file: 0 or why it did not open, and the reason.
  struct Opening {
    int32_t status = kOpenStatusFailed;
    std::string error;
    double duration = 0.0;
  };
  Opening videoOpening, audioOpening;
  TVideoInfo video{};
  int32_t fieldOrder = 0;  // AVFieldOrder of the video decoder
  TAudioInfo audio{};
  // The video decoder's first picture as it delivered it; null when it read none (`pictureError`
  // says why) or none was asked for.
  VideoFrame picture;
  std::string pictureError;
  // kLookInformation: the file information as FileInfoBytes gives it, or why there is none.
  bool informationRead = false;
  std::string information;
  std::string informationError;
  // The size the file declares for its pictures, when it was refused for its size.
  bool declaredSizeKnown = false;
  int64_t declaredWidth = 0, declaredHeight = 0;
  // The lines the look logged, in order; the program logs them as its own.
  std::vector<std::string> log;
};

// In the look's process: looks at `path` (parts: LookParts of MediaCheck.h) and returns what it
// found as bytes for ReadFileLook.
std::string MakeFileLook(const std::string& path, uint32_t parts);

// The look that MakeFileLook's bytes hold; false (with why) when they hold none: bytes of
// another build, cut off, or a picture whose description does not add up.
bool ReadFileLook(const std::string& bytes, FileLook& look, std::string& error);

}  // namespace engines::media
