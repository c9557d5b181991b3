#pragma once

// Reading a file named by a path that came from a user or from another file (a picture, a
// skin, a template, a language file, the settings, a source list ...): only a regular file is
// opened, and only up to a size that fits its kind.
//
// A FIFO, a device, a socket or a folder is refused without waiting on it (the open never
// blocks), so a path such as /dev/zero or a named pipe cannot hang the program or fill its
// memory. Symbolic links are followed: what counts is the object the path finally names.
// Paths go through FileSystemPath ("\" accepted, case-insensitive where the exact name is
// missing). Any thread.

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/kernel/UniqueHandle.h"
#include "platform/kernel/WinTypes.h"

namespace platform {

void CloseFileDescriptor(int descriptor);
using FileDescriptor = UniqueHandle<int, CloseFileDescriptor, -1>;

// What tells one state of a file from another without reading it: a file replaced by a
// rename, rewritten in place or touched differs in at least one field.
struct FileIdentity {
  unsigned long long device = 0, inode = 0, size = 0;
  long long modifiedNs = 0, changedNs = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The identity of what the path names now; false when it cannot be examined (errno set).
bool IdentityOf(std::string_view path, FileIdentity& identity);

// Why a path could not be read; `text` is short and meant to follow the file's name in a
// message ("'x.png': it is not a file"), `error` the matching Windows error, which the
// functions below also leave as the thread's last error.
struct FileRefusal {
  DWORD error = 0;
  std::string text;
};

// Opens the regular file for reading (blocking reads, close-on-exec). An invalid descriptor
// and the reason otherwise: "it is a folder", "it is not a file" (a FIFO, device or socket),
// or the system's text for a failed open.
FileDescriptor OpenRegularFile(std::string_view path, FileRefusal& refusal);

// The whole content of the regular file when it holds at most maxBytes; false and the reason
// otherwise ("it is larger than 16 MiB" is checked before anything is read, and again while
// reading, in case the file grows meanwhile). `bytes` is left empty on failure.
// With `identity`, also the identity of the file read, taken from the open file itself.
bool ReadRegularFile(std::string_view path, size_t maxBytes, std::string& bytes, FileRefusal& refusal,
                     FileIdentity* identity = nullptr);

// True when the path names a regular file (after following links); otherwise false with the
// reason, as OpenRegularFile gives it. Nothing is opened.
bool IsRegularFile(std::string_view path, FileRefusal& refusal);

// "16 MiB", "512 KiB", "100 bytes": a size limit as messages name it.
std::string SizeLimitText(size_t bytes);

}  // namespace platform
