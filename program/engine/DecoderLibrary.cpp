#include "program/engine/DecoderLibrary.h"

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

TDecoderLibrary::TDecoderLibrary(AnsiString libraryName)
    : TEngineLibrary(std::move(libraryName),
                     {ByOrdinal(30), ByOrdinal(31), ByOrdinal(1), ByOrdinal(2), ByName("QVDCreate"),
                      ByName("QVDDestroy"), ByName("QVDGetVideoInfo"), ByName("QADCreate"), ByName("QADDestroy"),
                      ByName("QADGetAudioInfo"), ByName("QDMGetPictureSize"), ByName("QDMLoadLibraries")}) {}

bool TDecoderLibrary::Load(const char* libraryName) {
  if (!libraryName) return Load();
  return LoadNamed(libraryName, libraryName);
}

bool TDecoderLibrary::Start() {
  if (m_started.load() == 0 && Load()) {
    if (auto start = EntryAs<Procedure>(kStart)) {
      start();
      m_started.exchange(1);
    }
  }
  return m_started.load() != 0;
}

void TDecoderLibrary::Stop() {
  if (m_started.load() != 0) {
    if (auto stop = EntryAs<Procedure>(kStop)) stop();
    m_started.exchange(0);
  }
}

bool TDecoderLibrary::LoadAndStart(const char* libraryName) {
  if (!Load(libraryName) || !Start()) return false;
  CheckMediaLibraries();
  return true;
}

void TDecoderLibrary::CheckMediaLibraries() const {
  using LoadLibrariesFunction = int32_t (*)(char*, int32_t, char*, int32_t);
  auto entry = EntryAs<LoadLibrariesFunction>(kLoadLibraries);
  if (!entry) return;
  char library[256] = {};
  char reason[1024] = {};
  if (entry(library, sizeof library, reason, sizeof reason)) return;
  // Reported as RaiseLoadLibraryError reports a failed load: the system-error
  // line, the system's text with the loader's reason, and the library's name.
  const DWORD code = ERROR_MOD_NOT_FOUND;
  EOSError error(
      Format("System Error.  Code: %d.\r\n%s", {static_cast<int>(code), SysErrorMessage(code) + ". " + reason}));
  error.SetMessage(error.Message() + "\r\n" + (*library ? AnsiString(library) : LibraryName()));
  throw error;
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
  return entry && entry(fileName, width, height) != 0;
}
