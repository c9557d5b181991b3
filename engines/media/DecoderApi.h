#pragma once

// The C API of the decoder manager engines (QM_DecMgr.so, and QM_SWFDecoder.so with the
// same entry points). File names are zero-terminated UTF-16. Handles live in the shared
// engine handle space; QVDGetVideoInfo and QADGetAudioInfo answer for any source handle
// (decoders, processors, track decoders). No entry point throws. The program binds some
// entries by ordinal: ordinal_30 = QDMStart, ordinal_31 = QDMStop, ordinal_1 = QDMGetFileInfo,
// ordinal_2 = QDMFreeFileInfo (declared where they are defined, as every engine has its own).

#include <cstdint>

#include "engines/common/EngineApi.h"
#include "engines/common/EngineHandles.h"
#include "engines/media/MediaLog.h"
#include "engines/media/MediaRecords.h"

using engines::EngineHandle;
using engines::media::TAudioInfo;
using engines::media::TMediaFileInfo;
using engines::media::TVideoInfo;

// Start (ordinal 30) routes FFmpeg's log into the engine log and returns 1; stop (ordinal
// 31) ends that. Decoders work whether or not the manager was started.
ENGINE_API int32_t QDMStart();
ENGINE_API void QDMStop();

// Opens the media libraries the decoders read with (FFmpeg), once: 1 when they can be used.
// Else 0, with the file name of the first that cannot be used (or that lacked a function a
// decoder asked for) and why, as UTF-8 in the caller's buffers, cut to their capacities.
// Costs nothing at the start: the libraries are opened here or by the first decoder, not
// by QDMStart.
ENGINE_API int32_t QDMLoadLibraries(char* library, int32_t libraryCapacity, char* reason, int32_t reasonCapacity);

// A file not seen before in this run (in its present state) is first looked at in the check
// program (engines/media/MediaCheck.h, FileLook.h), within a memory and a processor time bound,
// before anything of it is read here: a file the look could not read within them, or that
// ended it, is refused (kOpenStatusMemoryBound, kOpenStatusTimeBound, kOpenStatusStalled,
// kOpenStatusDamaged), and so is every file once the check was stopped. What the look found
// answers the file information and the decoders' records; a decoder reads the file here from
// its second picture, its sound or a seek on.

// Has the file looked at ahead, after the files asked for before it (FirstLooks.h): a command
// over many files names them all first, and each decoder finds its file's look made. Any thread.
ENGINE_API void QDMLookAhead(const char16_t* fileName);

// Stops the checks for good: the one under way ends, later files are refused. For a program
// that was told to end (SIGTERM): an import then ends at once. Any thread.
ENGINE_API void QDMStopFileChecks();

// File information (ordinal 1), nullptr when the file cannot be read; free it with ordinal 2.
// Each state of a file is read once per run (engines/media/FileInfo.h): asking again for an
// unchanged file answers a copy without opening it.
ENGINE_API TMediaFileInfo* QDMGetFileInfo(const char16_t* fileName, int32_t mode);
ENGINE_API void QDMFreeFileInfo(TMediaFileInfo* info);
// How many times file information was read from a file (not from what was kept) in this run.
ENGINE_API uint64_t QDMGetFileInfoReadCount();

// Decoders over a file. `params` is the clip's 36-byte decode parameter block (may be null);
// `status` (may be null) receives 0 when the decoder opened, else why it did not
// (kOpenStatus..., MediaRecords.h: a photo or video over its cap, an empty, cut-off or damaged
// file, no media file, no stream of the kind, no decoder; -1 for any other failure). 0 on
// failure, with the reason in the engine log.
ENGINE_API EngineHandle QVDCreate(const char16_t* fileName, const void* params, int32_t* status, int32_t mode);
ENGINE_API void QVDDestroy(EngineHandle decoder);
ENGINE_API const TVideoInfo* QVDGetVideoInfo(EngineHandle source);
ENGINE_API EngineHandle QADCreate(const char16_t* fileName, const void* params, int32_t* status, int32_t mode);
ENGINE_API void QADDestroy(EngineHandle decoder);
ENGINE_API const TAudioInfo* QADGetAudioInfo(EngineHandle source);
// The width and height a file declares for its pictures, read without decoding any (what a
// refusal for its size quotes): a photo's header, or that of the video stream the decoders
// read as its container or stream headers give it. 1 with the size, 0 when nothing says. QM_DecMgr only.
ENGINE_API int32_t QDMGetPictureSize(const char16_t* fileName, int32_t* width, int32_t* height);

// Points the media engines' log at `hook` (nullptr: stderr).
ENGINE_API void MediaSetLogHook(engines::media::LogHook hook);
