#pragma once

// File information as the decoder manager hands it to the program: one block per call, owned
// by the engine until FreeFileInfo is called with it. Any thread.
//
// A file is read once per state: the answer is kept for the run under the file's identity
// (device, inode, size, modification and change times), and every later call for that file,
// by any path that names it, gets a copy of it without opening the file. A file changed since
// is read again. Answers for files that cannot be read are not kept.

#include <cstdint>
#include <string>

#include "engines/media/MediaRecords.h"
#include "platform/kernel/RegularFile.h"

namespace engines::media {

// nullptr when the file cannot be read (the reason is logged and stored in `error`).
TMediaFileInfo* CreateFileInfo(const std::string& path, std::string& error);
// How many times CreateFileInfo opened a file to read it, since the library was loaded.
__attribute__((visibility("default"))) uint64_t FileInfoReadCount();
// Frees a block CreateFileInfo returned; an unknown pointer or nullptr is ignored.
void FreeFileInfo(TMediaFileInfo* info);

// For the first look (FileLook.h), which reads a file in a process of its own: the file
// information of `path` as bytes (false, with why in `error`, when the file cannot be read), and
// in the program, those bytes kept for the file whose identity `identity` is, as if read here
// (counted as a read). False when the bytes hold no file information.
bool FileInfoBytes(const std::string& path, std::string& bytes, std::string& error);
bool KeepFileInfoBytes(const platform::FileIdentity& identity, const std::string& bytes);

// Copies UTF-8 text into a fixed UTF-16 field, cut to capacity - 1 units and zero-terminated
// (never splitting a surrogate pair).
void CopyToField(const std::string& text, char16_t* field, size_t capacity);

}  // namespace engines::media
