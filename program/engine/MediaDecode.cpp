/*
 * Opens media files through a decoder library chosen by the file name's extension and wraps the
 * engine handle in a reference-counted object. Both the library record and its DLL name come from
 * IsSwfFile, so a .swf file goes to the Flash decoder and every other file to the decoder manager.
 * Each decoder keeps a pointer to its library record and destroys its handle there. Its info
 * getters fall back to a zeroed record of its own.
 */
#include "program/engine/MediaDecode.h"

#include <exception>

#include "program/core/LogFile.h"
#include "program/engine/EngineBinding.h"
#include "rtl/Exceptions.h"
#include "vcl/Thread.h"

namespace {

constexpr const char* kDecoderManager = "QM_DecMgr.dll";
constexpr const char* kFlashDecoder = "QM_SWFDecoder.dll";

TDecoderLibrary& LibraryFor(const WideString& fileName) {
  return IsSwfFile(fileName) ? SwfDecoderLibrary : DecoderLibrary;
}

const char* LibraryNameFor(const WideString& fileName) {
  return IsSwfFile(fileName) ? kFlashDecoder : kDecoderManager;
}

}  // namespace

bool DecodersUsable(TObject* sender) {
  try {
    // Any Exception from loading is logged and then passed to the application handler when one is
    // installed; either way the answer is false.
    return DecoderLibrary.LoadAndStart(kDecoderManager);
  } catch (const Exception& error) {
    WriteLog(error.Message());
    if (ApplicationHandleException) ApplicationHandleException(sender, std::current_exception());
  }
  return false;
}

bool IsSwfFile(const WideString& fileName) {
  // The last dot, slash or backslash is found; when that is a separator, the name has no
  // extension. Example: "clip.SWF " gives dot 4, the trailing blank is trimmed, and ".SWF"
  // lowercases to ".swf", so the answer is true.
  const size_t dot = fileName.find_last_of(u"./\\");
  if (dot == WideString::npos || fileName[dot] != u'.') return false;
  size_t begin = dot, end = fileName.size();
  while (begin < end && fileName[begin] <= u' ') ++begin;
  while (end > begin && fileName[end - 1] <= u' ') --end;
  static constexpr char16_t kSwf[] = u".swf";
  if (end - begin != 4) return false;
  for (size_t i = 0; i < 4; ++i) {
    char16_t c = fileName[begin + i];
    // Only ASCII capitals are folded to lower case.
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
    if (c != kSwf[i]) return false;
  }
  return true;
}

TVideoDecoder::TVideoDecoder(const WideString& fileName, const void* decodeParams, int32_t mode)
    : TVideoDecoder(LibraryFor(fileName), LibraryNameFor(fileName), fileName, decodeParams, mode) {}

TVideoDecoder::TVideoDecoder(TDecoderLibrary& library, const char* libraryName, const WideString& fileName,
                             const void* decodeParams, int32_t mode)
    : m_library(&library) {
  // When the library does not start, the handle stays 0 and m_openStatus stays 0.
  if (library.LoadAndStart(libraryName))
    m_handle = library.QVDCreate(fileName.c_str(), const_cast<void*>(decodeParams), &m_openStatus, mode);
}

TVideoDecoder::~TVideoDecoder() {
  // Only a handle that the engine handed out is destroyed.
  if (m_handle) m_library->QVDDestroy(m_handle);
}

const TVideoInfo* TVideoDecoder::GetVideoInfo() {
  const auto* info = static_cast<const TVideoInfo*>(m_library->QVDGetVideoInfo(m_handle));
  // A null record becomes the decoder's own zero-initialised one, so callers never get null.
  return info ? info : &m_emptyInfo;
}

TAudioDecoder::TAudioDecoder(const WideString& fileName, const void* decodeParams, int32_t mode)
    : TAudioDecoder(LibraryFor(fileName), LibraryNameFor(fileName), fileName, decodeParams, mode) {}

TAudioDecoder::TAudioDecoder(TDecoderLibrary& library, const char* libraryName, const WideString& fileName,
                             const void* decodeParams, int32_t mode)
    : m_library(&library) {
  // The audio decoder follows the same path as the video decoder, through the audio entry points
  // of the same library record.
  if (library.LoadAndStart(libraryName))
    m_handle = library.QADCreate(fileName.c_str(), const_cast<void*>(decodeParams), &m_openStatus, mode);
}

TAudioDecoder::~TAudioDecoder() {
  if (m_handle) m_library->QADDestroy(m_handle);
}

const TAudioInfo* TAudioDecoder::GetAudioInfo() {
  const auto* info = static_cast<const TAudioInfo*>(m_library->QADGetAudioInfo(m_handle));
  // As with video, a null record from the engine is replaced by the zeroed member record.
  return info ? info : &m_emptyInfo;
}
