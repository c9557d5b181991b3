#pragma once

// Reading and atomically replacing a project file. Paths are the program's (UTF-8, "/" or "\"
// delimiters, matched case-insensitively where the exact name does not exist). Any thread.

#include <string>

namespace engines::project {

// A project file is never larger than this; a larger one is refused before it is read.
constexpr size_t kMaxProjectFileBytes = size_t{512} << 20;

// Reads the whole file into `bytes`; on failure answers false with why in `error`. Only a
// regular file is read (a FIFO, a device or a folder is refused without waiting on it).
bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error);

// Writes `bytes` to a new temporary file in the target's folder, flushes it to the disk,
// renames it over the target and flushes the folder. On any failure the target is left as it
// was, the temporary file is removed, and the answer is false with why in `error`. A target
// that exists keeps its permission bits. A symbolic link is followed: the file it leads to is
// replaced (beside itself) and the link stays. A read-only target is refused, as is anything
// that is not a file.
//
// A save starts by removing what earlier saves of the same target left behind
// (RemoveAbandonedTemporaries).
bool ReplaceFile(const std::string& path, const std::string& bytes, std::string& error);

// Removes the temporary files that saves of the project at `path` left beside it when their
// process ended before the rename (killed, or the computer stopped): ".NAME.PID.N.tmp", NAME
// being the project's file name (of the file a link leads to), whose process PID no longer
// runs, or is this process and is not writing it now. Only the user's own regular files of
// exactly that shape go: another project's, and those of a running writer (another copy of
// the program saving the same project), stay.
void RemoveAbandonedTemporaries(const std::string& path);

}  // namespace engines::project
