// Entry points of the decoder manager. The same file builds QM_DecMgr.so and
// QM_SWFDecoder.so.

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include "engines/common/EngineGuard.h"
#include "engines/media/AvLibraries.h"
#include "engines/media/DecoderApi.h"
#include "engines/media/FileInfo.h"
#include "engines/media/FileSource.h"
#include "engines/media/FirstLooks.h"
#include "engines/media/LookedSource.h"
#include "engines/media/MediaCheck.h"
#include "platform/kernel/Unicode.h"

namespace {

using namespace engines::media;

// Set by QDMStart and cleared by QDMStop, including their ordinal aliases.
std::atomic<bool> g_started{false};

// The caller's UTF-16 name is read through engines::ReadText and converted to UTF-8. Every caller
// treats an empty result as no file given.
std::string PathOf(const char16_t* fileName) {
  return platform::Utf16ToUtf8(engines::ReadText(fileName));
}

EngineHandle CreateDecoder(const char* entry, const char16_t* fileName, const void* params, int32_t* status,
                           StreamKind kind) {
  // Written before the guarded work, so an empty file name leaves -1, as does any exit that writes
  // no other status.
  if (status) *status = -1;
  return engines::Guarded(entry, EngineHandle(0), [&]() -> EngineHandle {
    const std::string path = PathOf(fileName);
    if (path.empty()) {
      LogLine("cannot open a decoder: no file name given");
      return 0;
    }
    DecoderOptions options;
    // Only subtitleStreamId is taken from the caller's block. Copying it to a local reads it
    // without relying on the block's alignment.
    if (params) {
      TDecodeParams block;
      std::memcpy(&block, params, sizeof(block));
      options.subtitleStreamId = block.subtitleStreamId;
    }
    // A new file is looked at in the check program first; the first picture comes along for
    // this decoder unless it shows subtitles, which the look did not read.
    LookResult looked = LookAtFile(path, kLookDecoders, kind == StreamKind::Video && options.subtitleStreamId == 0);
    std::shared_ptr<MediaSource> source;
    switch (looked.kind) {
      case LookResult::Kind::Refused:
        // A fresh look has already logged its refusal, so only a repeated one is logged here.
        if (!looked.fresh) LogLine(looked.refusal);
        if (status) *status = looked.status;
        return 0;
      case LookResult::Kind::Looked: {
        const FileLook::Opening& opening =
            kind == StreamKind::Video ? looked.look->videoOpening : looked.look->audioOpening;
        if (opening.status != 0) {
          // The look logged it when it was made; a later decoder logs it again, as its own.
          if (!looked.fresh && !opening.error.empty()) LogLine(opening.error);
          if (status) *status = opening.status;
          return 0;
        }
        // The look's result, first picture and identity go to the source, so a file already looked
        // at is not opened from scratch.
        source = std::make_shared<LookedSource>(path, kind, options, looked.look, std::move(looked.picture),
                                                looked.identity);
        break;
      }
      case LookResult::Kind::Plain: {
        // No regular file with bytes in it: refused before FFmpeg reads anything.
        std::string error;
        // Starts as the generic failure, so a failed Open that gives no reason still reports one.
        int32_t why = kOpenStatusFailed;
        source = FileSource::Open(path, kind, options, error, &why);
        if (!source) {
          if (status) *status = why;
          return 0;
        }
        break;
      }
    }
    EngineHandle handle = engines::RegisterObject(std::move(source));
    // Status turns 0 only when the registry returned a non-zero handle.
    if (handle && status) *status = 0;
    return handle;
  });
}

// Copies `text` into the caller's buffer of `capacity` bytes, cut to fit, zero-terminated.
void CopyText(const std::string& text, char* buffer, int32_t capacity) {
  // With capacity 4, "abcdef" becomes "abc" plus the terminator. A capacity of 1 writes only the
  // terminator.
  if (!buffer || capacity <= 0) return;
  const size_t length = std::min(text.size(), static_cast<size_t>(capacity) - 1);
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
}

void DestroyDecoder(const char* entry, EngineHandle handle) {
  engines::Guarded(entry, [&] {
    // Only file decoders are destroyed here; another engine's object is left alone.
    if (engines::Lookup<FileSource>(handle) || engines::Lookup<LookedSource>(handle)) engines::UnregisterObject(handle);
  });
}

}  // namespace

ENGINE_API void QDMLookAhead(const char16_t* fileName) {
  engines::Guarded("QDMLookAhead", [&] {
    const std::string path = PathOf(fileName);
    // Empty names are ignored; any other path is handed to LookAhead.
    if (!path.empty()) LookAhead(path);
  });
}

ENGINE_API void QDMStopFileChecks() {
  engines::Guarded("QDMStopFileChecks", [] { StopLooks(); });
}

// Calls RouteAvLog and marks the manager started; the result is always 1.
ENGINE_API int32_t QDMStart() {
  RouteAvLog();
  g_started = true;
  return 1;
}

ENGINE_API void QDMStop() { g_started = false; }

ENGINE_API int32_t QDMLoadLibraries(char* library, int32_t libraryCapacity, char* reason, int32_t reasonCapacity) {
  return engines::Guarded("QDMLoadLibraries", int32_t(0), [&]() -> int32_t {
    std::string failedLibrary, why;
    // Returns 1 when every library loaded. Otherwise the failing library's name and the reason go
    // into the caller's buffers, each cut to fit, and 0 is returned.
    if (AvLoadLibraries(failedLibrary, why)) return 1;
    CopyText(failedLibrary, library, libraryCapacity);
    CopyText(why, reason, reasonCapacity);
    return 0;
  });
}
// The same start and stop, exported under ordinal names.
ENGINE_API int32_t ordinal_30() { return QDMStart(); }
ENGINE_API void ordinal_31() { QDMStop(); }

// The mode argument is not used.
ENGINE_API TMediaFileInfo* QDMGetFileInfo(const char16_t* fileName, int32_t /*mode*/) {
  return engines::Guarded("QDMGetFileInfo", static_cast<TMediaFileInfo*>(nullptr), [&]() -> TMediaFileInfo* {
    const std::string path = PathOf(fileName);
    if (path.empty()) return nullptr;
    // A new file is looked at in the check program first, which reads its information too; a
    // file looked at before is read here, within what its look showed.
    const LookResult looked = LookAtFile(path, kLookInformation, false);
    if (looked.kind == LookResult::Kind::Refused) {
      if (!looked.fresh) LogLine(looked.refusal);
      return nullptr;
    }
    // A look that failed to read the information and recorded why refuses the file. A look without
    // an error, or no look, goes on to CreateFileInfo.
    if (looked.look && !looked.look->informationRead && !looked.look->informationError.empty()) {
      if (!looked.fresh) LogLine(looked.look->informationError);
      return nullptr;
    }
    std::string error;
    return CreateFileInfo(path, error);
  });
}

ENGINE_API void QDMFreeFileInfo(TMediaFileInfo* info) {
  engines::Guarded("QDMFreeFileInfo", [&] { FreeFileInfo(info); });
}

ENGINE_API uint64_t QDMGetFileInfoReadCount() { return FileInfoReadCount(); }

ENGINE_API TMediaFileInfo* ordinal_1(const char16_t* fileName, int32_t mode) { return QDMGetFileInfo(fileName, mode); }
ENGINE_API void ordinal_2(TMediaFileInfo* info) { QDMFreeFileInfo(info); }

ENGINE_API EngineHandle QVDCreate(const char16_t* fileName, const void* params, int32_t* status, int32_t) {
  return CreateDecoder("QVDCreate", fileName, params, status, StreamKind::Video);
}

ENGINE_API EngineHandle QADCreate(const char16_t* fileName, const void* params, int32_t* status, int32_t) {
  return CreateDecoder("QADCreate", fileName, params, status, StreamKind::Audio);
}

ENGINE_API int32_t QDMGetPictureSize(const char16_t* fileName, int32_t* width, int32_t* height) {
  return engines::Guarded("QDMGetPictureSize", int32_t(0), [&]() -> int32_t {
    const std::string path = PathOf(fileName);
    if (path.empty() || !width || !height) return 0;
    int64_t w = 0, h = 0;
    // Takes the declared size from the look when it knows one, otherwise reads it with
    // DeclaredPictureSize.
    const LookResult looked = LookAtFile(path, kLookDecoders, false);
    if (looked.kind == LookResult::Kind::Refused) return 0;
    if (looked.look && looked.look->declaredSizeKnown) {
      w = looked.look->declaredWidth, h = looked.look->declaredHeight;
    } else if (!DeclaredPictureSize(path, w, h)) {
      return 0;
    }
    // Zero, negative, or larger than an int32 side gives 0 and leaves the outputs untouched. A
    // 16000 x 16000 declared size passes and is reported.
    if (w <= 0 || h <= 0 || w > INT32_MAX || h > INT32_MAX) return 0;
    *width = int32_t(w), *height = int32_t(h);
    return 1;
  });
}

ENGINE_API void QVDDestroy(EngineHandle decoder) { DestroyDecoder("QVDDestroy", decoder); }
ENGINE_API void QADDestroy(EngineHandle decoder) { DestroyDecoder("QADDestroy", decoder); }

// Returns nullptr for a handle that is no MediaSource or has no video, so a video decoder's audio
// information is nullptr.
ENGINE_API const TVideoInfo* QVDGetVideoInfo(EngineHandle source) {
  return engines::Guarded("QVDGetVideoInfo", static_cast<const TVideoInfo*>(nullptr), [&]() -> const TVideoInfo* {
    auto found = engines::Lookup<MediaSource>(source);
    return found && found->HasVideo() ? found->VideoInfo() : nullptr;
  });
}

ENGINE_API const TAudioInfo* QADGetAudioInfo(EngineHandle source) {
  return engines::Guarded("QADGetAudioInfo", static_cast<const TAudioInfo*>(nullptr), [&]() -> const TAudioInfo* {
    auto found = engines::Lookup<MediaSource>(source);
    return found && found->HasAudio() ? found->AudioInfo() : nullptr;
  });
}

ENGINE_API void MediaSetLogHook(LogHook hook) { SetLogHook(hook); }
