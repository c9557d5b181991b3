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

}  // namespace platform
