#pragma once

// The decoder manager's binding ("QM_DecMgr.dll"), and the Flash decoder's, which has the
// same entry points ("QM_SWFDecoder.dll"). The manager is started (ordinal 30) once and
// stopped (ordinal 31) once; the started flag is an atomic, so a manager stopped at shut-down
// is not stopped again when its record unloads. File names are zero-terminated UTF-16.

#include "program/engine/EngineLibrary.h"
#include "rtl/Exceptions.h"

class TDecoderLibrary : public TEngineLibrary {
 public:
  explicit TDecoderLibrary(AnsiString libraryName = "QM_DecMgr.dll");
  ~TDecoderLibrary() override = default;

  using TEngineLibrary::Load;
  // Loads `libraryName` instead of the record's own (a failure is reported under it).
  bool Load(const char* libraryName);
  // Loads the record's library and calls the start entry, once; returns the started flag.
  bool Start();
  // Calls the stop entry when started, then clears the flag.
  void Stop();
  // Load(libraryName), then Start, then CheckMediaLibraries; True only when all succeed.
  // Raises EOSError when the library, or a media library it decodes with, cannot be loaded.
  bool LoadAndStart(const char* libraryName);
  // Has the engine open the media libraries it decodes with (the first call does; the engine
  // keeps the answer): raises EOSError naming the one that cannot be loaded and why, so that
  // the caller's command fails with that box instead of every decoder quietly opening
  // nothing. Nothing happens when the library is not loaded or has no such entry.
  void CheckMediaLibraries() const;
  // The error CheckMediaLibraries raises for `library` (its file name) and the loader's
  // `reason`: "not found" with the system's text only when the loader found no such file;
  // a file that is there but cannot be used is told by the loader's reason alone.
  static EOSError MediaLibraryError(const AnsiString& library, const AnsiString& reason);
  bool Started() const { return m_started.load() != 0; }
  // Stops the engine's first looks at files for good (the one under way ends, later files are
  // refused): for a program told to end, so that an import under way ends at once. Any thread,
  // also while another thread is inside the engine. Nothing happens when the library is not
  // loaded or has no such entry.
  void StopFileChecks() const;
  // Has the engine look at the file ahead of its decoders, after the files named before it (an
  // import names its files first). Nothing happens when the entry is missing.
  void LookAhead(const char16_t* fileName) const;

  // Wrappers: neutral values 0/null when the entry is missing.
  void* GetFileInfo(const char16_t* fileName, int32_t mode) const;
  void FreeFileInfo(void* info) const;
  TEngineHandle QVDCreate(const char16_t* fileName, void* decodeParams, int32_t* outValue, int32_t mode) const;
  void QVDDestroy(TEngineHandle decoder) const;
  void* QVDGetVideoInfo(TEngineHandle decoder) const;
  TEngineHandle QADCreate(const char16_t* fileName, void* decodeParams, int32_t* outValue, int32_t mode) const;
  void QADDestroy(TEngineHandle decoder) const;
  void* QADGetAudioInfo(TEngineHandle decoder) const;
  // The width and height a photo's header declares; false when the file does not say or the
  // library has no such entry (the Flash decoder).
  bool GetPictureSize(const char16_t* fileName, int32_t* width, int32_t* height) const;

  enum Entry : size_t {
    kStart, kStop, kGetFileInfo, kFreeFileInfo, kQVDCreate, kQVDDestroy, kQVDGetVideoInfo,
    kQADCreate, kQADDestroy, kQADGetAudioInfo, kGetPictureSize, kLoadLibraries, kStopFileChecks, kLookAhead, kEntryCount
  };

 protected:
  void BeforeUnload() override { Stop(); }
  void ClearState() override { m_started.store(0); }

 private:
  std::atomic<int32_t> m_started{0};
};
