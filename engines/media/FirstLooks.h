#pragma once

// The first looks of this run (FileLook.h), kept by the identity of the file they saw: a file is
// looked at in the check program once per state, before anything of it is read here; every
// later question about the same state is answered from what was kept. A refusal for a bound or
// a crash is kept too; a look that could not be made, or a stall, is tried again next time.
// Any thread.

#include <cstdint>
#include <memory>
#include <string>

#include "engines/media/FileLook.h"
#include "platform/kernel/RegularFile.h"

namespace engines::media {

struct LookResult {
  enum class Kind {
    Plain,    // no look is needed: the path names no regular file with bytes in it, which the
              // decoders refuse before FFmpeg reads anything
    Refused,  // the file is not to be read here: `status` and `refusal` say why
    Looked,   // `look` says what the decoders make of the file; it may be read here now
  };
  Kind kind = Kind::Plain;
  int32_t status = 0;  // Refused: kOpenStatus...
  std::string refusal;
  std::shared_ptr<const FileLook> look;  // Looked: without its picture
  // Looked, when asked for: the video decoder's first picture, from a look made by this call or
  // made ahead and not taken yet.
  VideoFrame picture;
  // Looked or Refused: made by this call (its lines are in the log already).
  bool fresh = false;
  platform::FileIdentity identity;
};

// The look at the file `path` names now, made in the check program when the file (in this
// state) was not looked at yet. `parts`: LookParts (MediaCheck.h); `wantPicture`: keep the first
// picture for the caller, when the look is made now.
__attribute__((visibility("default"))) LookResult LookAtFile(const std::string& path, uint32_t parts,
                                                             bool wantPicture);

// Looks at `path` ahead, on a thread of the engine's, after the files asked for before it: a
// command over many files (an import) finds each look made when it comes to the file, while it
// was busy with the one before. The first picture waits for the first video decoder over the
// file (two at most wait). A file the decoders ask for first is looked at then, not again. Any
// thread.
__attribute__((visibility("default"))) void LookAhead(const std::string& path);

// How many looks were made in the check program in this run (for tests).
__attribute__((visibility("default"))) uint64_t FirstLookCount();

// What a refusal for a look's end says of the file, as the log and the decoders' reasons say it.
std::string LookRefusal(const std::string& path, int32_t status);

}  // namespace engines::media
