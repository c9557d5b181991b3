#pragma once

// The last steps of replacing a file so that a crash or a power cut at any moment leaves
// either the old file or the new one, whole: the new content goes into a file of the caller's
// beside the target, which is flushed to the disk, renamed over the target, and the folder is
// flushed so that the rename itself is kept. The settings writer and the project writer both
// end their saves here. Any thread.

#include <string>
#include <string_view>

namespace platform {

// Writes `bytes` to `descriptor` (a new file the caller created as `temporary`, in the folder
// of `target`, open for writing; this closes it), flushes it to the disk, renames it over
// `target` and flushes the folder. 0 when the new file is in place; otherwise the errno of
// the step that failed, with the temporary file removed and `target` as it was. A folder
// that cannot be flushed after the rename does not count as a failure: the new file is in
// place either way.
int CommitReplacement(int descriptor, const std::string& temporary, const std::string& target,
                      std::string_view bytes);

// Replaces `target` (the file's own path, links already followed) by `bytes` through a new
// file beside it named ".NAME.PID.N.tmp", committed as above. `mode` gives the new file's
// permission bits; -1 gives a new file's usual ones (0666 less the umask). The replacement
// files of `target` that earlier saves left, killed before their rename, go first. 0 when the
// new file is in place, otherwise the errno of the step that failed, `target` as it was.
int ReplaceFileContents(const std::string& target, std::string_view bytes, int mode);

// Removes the replacement files of `target` whose writer no longer runs: those of another
// process that has ended, and this process's own that it is not writing now. Only the user's
// own regular files of that exact name shape go; never a folder, a link or another's file.
void RemoveAbandonedReplacements(const std::string& target);

}  // namespace platform
