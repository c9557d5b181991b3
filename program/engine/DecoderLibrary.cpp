/*
 * Binds the decoder engine's exported entry points through the TEngineLibrary entry table and
 * wraps each one. Every wrapper fetches its entry with EntryAs and does nothing, or returns 0,
 * null or false, when the entry is missing. Start and Stop are guarded by the atomic m_started
 * flag. LoadAndStart chains Load, Start and CheckMediaLibraries. MediaLibraryError turns the
 * engine's report of a media library that failed to load into an EOSError.
 */
#include "program/engine/DecoderLibrary.h"

#include <cerrno>
#include <cstring>

#include "platform/kernel/WinError.h"
#include "rtl/Exceptions.h"
#include "rtl/Format.h"
#include "rtl/SysErrors.h"

namespace {

using Procedure = void (*)();
using CreateFunction = TEngineHandle (*)(const char16_t*, void*, int32_t*, int32_t);
using DestroyProcedure = void (*)(TEngineHandle);
using InfoFunction = void* (*)(TEngineHandle);

}  // namespace

// The list is in Entry order, kStart through kLookAhead. The first four entries are bound by
// ordinal and the rest by name, so the list and the enumeration must change together.
TDecoderLibrary::TDecoderLibrary(AnsiString libraryName)
    : TEngineLibrary(std::move(libraryName),
                     {ByOrdinal(30), ByOrdinal(31), ByOrdinal(1), ByOrdinal(2), ByName("QVDCreate"),
                      ByName("QVDDestroy"), ByName("QVDGetVideoInfo"), ByName("QADCreate"), ByName("QADDestroy"),
                      ByName("QADGetAudioInfo"), ByName("QDMGetPictureSize"), ByName("QDMLoadLibraries"),
                      ByName("QDMStopFileChecks"), ByName("QDMLookAhead")}) {}

bool TDecoderLibrary::Load(const char* libraryName) {
  // A null name loads the record's own library.
  if (!libraryName) return Load();
  return LoadNamed(libraryName, libraryName);
}

// The flag is set only after the start entry has returned. If that entry is missing, nothing runs
// and false is returned.
bool TDecoderLibrary::Start() {
  if (m_started.load() == 0 && Load()) {
    if (auto start = EntryAs<Procedure>(kStart)) {
      start();
      m_started.exchange(1);
    }
  }
  return m_started.load() != 0;
}

// The flag is cleared even when there is no stop entry, so a later Start can run again.
void TDecoderLibrary::Stop() {
  if (m_started.load() != 0) {
    if (auto stop = EntryAs<Procedure>(kStop)) stop();
    m_started.exchange(0);
  }
}

// CheckMediaLibraries reports failure by raising, so true means that all three steps succeeded.
bool TDecoderLibrary::LoadAndStart(const char* libraryName) {
  if (!Load(libraryName) || !Start()) return false;
  CheckMediaLibraries();
  return true;
}

void TDecoderLibrary::StopFileChecks() const {
  if (auto entry = EntryAs<Procedure>(kStopFileChecks)) entry();
}

void TDecoderLibrary::LookAhead(const char16_t* fileName) const {
  if (auto entry = EntryAs<void (*)(const char16_t*)>(kLookAhead)) entry(fileName);
}

void TDecoderLibrary::CheckMediaLibraries() const {
  using LoadLibrariesFunction = int32_t (*)(char*, int32_t, char*, int32_t);
  auto entry = EntryAs<LoadLibrariesFunction>(kLoadLibraries);
  if (!entry) return;
  // Both buffers are zeroed, so an entry that writes nothing leaves empty strings.
  char library[256] = {};
  char reason[1024] = {};
  // A nonzero result means the media libraries loaded. Otherwise the named library is blamed, or
  // this record's library when the name is empty.
  if (entry(library, sizeof library, reason, sizeof reason)) return;
  throw MediaLibraryError(*library ? AnsiString(library) : LibraryName(), reason);
}

EOSError TDecoderLibrary::MediaLibraryError(const AnsiString& library, const AnsiString& reason) {
  // Reported as RaiseLoadLibraryError reports a failed load: the system-error line, the text,
  // and the library's name. Only a library the loader found nowhere is "not found"; a file
  // that is there but is no library, another library or another version is told by the
  // loader's own reason alone.
  const AnsiString absent = std::strerror(ENOENT);
  // An empty reason, or one ending in the system's text for ENOENT, counts as not found. Any other
  // reason is a bad format.
  const bool notFound = reason.empty() || reason.ends_with(absent);
  const DWORD code = notFound ? ERROR_MOD_NOT_FOUND : ERROR_BAD_FORMAT;
  // Not found gives the system message for the code, followed by ". " and the reason when there is
  // one. Otherwise the reason stands alone.
  const AnsiString text = notFound ? SysErrorMessage(code) + (reason.empty() ? "" : ". " + reason) : reason;
  return EOSError(Format("System Error.  Code: %d.\r\n%s\r\n%s", {static_cast<int>(code), text, library}), code);
}

void* TDecoderLibrary::GetFileInfo(const char16_t* fileName, int32_t mode) const {
  auto entry = EntryAs<void* (*)(const char16_t*, int32_t)>(kGetFileInfo);
  return entry ? entry(fileName, mode) : nullptr;
}

void TDecoderLibrary::FreeFileInfo(void* info) const {
  if (auto entry = EntryAs<void (*)(void*)>(kFreeFileInfo)) entry(info);
}

TEngineHandle TDecoderLibrary::QVDCreate(const char16_t* fileName, void* decodeParams, int32_t* outValue,
                                         int32_t mode) const {
  auto entry = EntryAs<CreateFunction>(kQVDCreate);
  return entry ? entry(fileName, decodeParams, outValue, mode) : 0;
}

void TDecoderLibrary::QVDDestroy(TEngineHandle decoder) const {
  if (auto entry = EntryAs<DestroyProcedure>(kQVDDestroy)) entry(decoder);
}

void* TDecoderLibrary::QVDGetVideoInfo(TEngineHandle decoder) const {
  auto entry = EntryAs<InfoFunction>(kQVDGetVideoInfo);
  return entry ? entry(decoder) : nullptr;
}

TEngineHandle TDecoderLibrary::QADCreate(const char16_t* fileName, void* decodeParams, int32_t* outValue,
                                         int32_t mode) const {
  auto entry = EntryAs<CreateFunction>(kQADCreate);
  return entry ? entry(fileName, decodeParams, outValue, mode) : 0;
}

void TDecoderLibrary::QADDestroy(TEngineHandle decoder) const {
  if (auto entry = EntryAs<DestroyProcedure>(kQADDestroy)) entry(decoder);
}

void* TDecoderLibrary::QADGetAudioInfo(TEngineHandle decoder) const {
  auto entry = EntryAs<InfoFunction>(kQADGetAudioInfo);
  return entry ? entry(decoder) : nullptr;
}

bool TDecoderLibrary::GetPictureSize(const char16_t* fileName, int32_t* width, int32_t* height) const {
  auto entry = EntryAs<int32_t (*)(const char16_t*, int32_t*, int32_t*)>(kGetPictureSize);
  // True only when the entry exists and reports success with a nonzero result.
  return entry && entry(fileName, width, height) != 0;
}
