#pragma once

// The video and audio sources of the program: IVideoDecoder and IAudioDecoder stand for any
// engine object that yields pictures or sound (a decoder, a processor, a track decoder) by its
// handle and its stream record. TVideoDecoder and TAudioDecoder open a file through the
// decoder manager ("QM_DecMgr.dll"), or through the Flash decoder ("QM_SWFDecoder.dll") for a
// ".swf" file.
//
// Sources are reference-counted: the player and the converter's caller keep IntfPtr
// references, and the engine object is destroyed with the last one. A decoder is made on the
// GUI thread; its handle and record may be read from any thread while it lives.

#include <atomic>

#include "program/core/Interfaces.h"
#include "program/engine/EngineLibrary.h"
#include "program/engine/MediaInfo.h"

struct IVideoDecoder : virtual IInterface {
  // The engine handle of the source; 0 when it could not be opened.
  virtual TEngineHandle GetHandle() = 0;
  // The engine's record of the picture stream, or an all-zero record; never null.
  virtual const TVideoInfo* GetVideoInfo() = 0;
};

struct IAudioDecoder : virtual IInterface {
  virtual TEngineHandle GetHandle() = 0;
  virtual const TAudioInfo* GetAudioInfo() = 0;
};

// Reference counting for the source objects; the last release frees the object.
template <class Interface>
class TRefCountedSource : public Interface {
 public:
  int32_t _AddRef() noexcept override { return ++m_refCount; }
  int32_t _Release() noexcept override {
    const int32_t count = --m_refCount;
    if (count == 0) delete this;
    return count;
  }

 private:
  std::atomic<int32_t> m_refCount{0};
};

class TDecoderLibrary;
class TObject;

// Whether files can be decoded: loads and starts the decoder manager and has it open the
// media libraries it decodes with. A library that cannot be loaded goes to the application's
// exception handler (the box that names it and why) and the answer is false, so that a
// command over many files says it once instead of refusing each file for no given reason.
// GUI thread.
bool DecodersUsable(TObject* sender);

// True when the file name's extension, blanks and control characters trimmed off, is ".swf"
// in any letter case.
bool IsSwfFile(const WideString& fileName);

class TVideoDecoder : public TRefCountedSource<IVideoDecoder> {
 public:
  // Opens `fileName` through the decoder manager, or the Flash decoder for a ".swf" file.
  // `decodeParams` is the clip's parameter block (may be null); every caller passes mode 0.
  // Raises EOSError when the decoder library cannot be loaded; any other failure leaves a
  // decoder with handle 0.
  TVideoDecoder(const WideString& fileName, const void* decodeParams = nullptr, int32_t mode = 0);
  // The same through a given binding record, which must outlive the decoder.
  TVideoDecoder(TDecoderLibrary& library, const char* libraryName, const WideString& fileName,
                const void* decodeParams, int32_t mode);
  static IntfPtr<IVideoDecoder> Create(const WideString& fileName, const void* decodeParams = nullptr,
                                       int32_t mode = 0) {
    return IntfPtr<IVideoDecoder>(new TVideoDecoder(fileName, decodeParams, mode));
  }

  TEngineHandle GetHandle() override { return m_handle; }
  const TVideoInfo* GetVideoInfo() override;
  // Why the decoder did not open (0 when it did), as the decoder manager tells it: one of the
  // values below, or -1 for any other failure (a file that is gone or cannot be read).
  int32_t OpenStatus() const { return m_openStatus; }
  static constexpr int32_t kOpenPictureTooLarge = -2;  // a photo larger than a photo may be
  static constexpr int32_t kOpenVideoTooLarge = -3;    // a video larger than a video may be
  static constexpr int32_t kOpenEmptyFile = -4;
  static constexpr int32_t kOpenNotMedia = -5;         // no video, sound or picture format
  static constexpr int32_t kOpenCutOff = -6;           // the file ends before its container does
  static constexpr int32_t kOpenDamaged = -7;          // a known format whose streams do not read
  static constexpr int32_t kOpenNoStream = -8;         // no stream of pictures (sound only)
  static constexpr int32_t kOpenNoDecoder = -9;        // pictures of a kind no decoder reads
  static constexpr int32_t kOpenTooManyTexts = -10;    // a photo of more text chunks than a photo holds
  static constexpr int32_t kOpenHeadersTooLarge = -11; // compressed headers that inflate past their cap
  static constexpr int32_t kOpenFramesTooLarge = -12;  // an animation whose pictures inflate past their cap
  // The file's first look, in a process of its own, needed more memory or processor time than a
  // file may take to be read, or did not end within its time on the clock (a look that crashed
  // is kOpenDamaged).
  static constexpr int32_t kOpenMemoryBound = -20;
  static constexpr int32_t kOpenTimeBound = -21;
  static constexpr int32_t kOpenStalled = -22;

 protected:
  ~TVideoDecoder() override;

 private:
  TDecoderLibrary* m_library;
  TEngineHandle m_handle = 0;
  int32_t m_openStatus = 0;  // written by the engine
  TVideoInfo m_emptyInfo{};
};

class TAudioDecoder : public TRefCountedSource<IAudioDecoder> {
 public:
  TAudioDecoder(const WideString& fileName, const void* decodeParams = nullptr, int32_t mode = 0);
  TAudioDecoder(TDecoderLibrary& library, const char* libraryName, const WideString& fileName,
                const void* decodeParams, int32_t mode);
  static IntfPtr<IAudioDecoder> Create(const WideString& fileName, const void* decodeParams = nullptr,
                                       int32_t mode = 0) {
    return IntfPtr<IAudioDecoder>(new TAudioDecoder(fileName, decodeParams, mode));
  }

  TEngineHandle GetHandle() override { return m_handle; }
  const TAudioInfo* GetAudioInfo() override;

 protected:
  ~TAudioDecoder() override;

 private:
  TDecoderLibrary* m_library;
  TEngineHandle m_handle = 0;
  int32_t m_openStatus = 0;
  TAudioInfo m_emptyInfo{};
};
