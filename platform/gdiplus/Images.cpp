// Start-up, images and bitmaps: loading, creation, queries, frames, properties, locked pixels
// and palettes.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>

#include "platform/gdiplus/CairoBridge.h"
#include "platform/gdiplus/Codecs.h"
#include "platform/gdiplus/Gdiplus.h"
#include "platform/gdiplus/GdiplusInternal.h"
#include "platform/kernel/PathResolve.h"
#include "platform/kernel/RegularFile.h"
#include "platform/kernel/Unicode.h"
#include "platform/kernel/WinError.h"

namespace platform::detail {
namespace {

// Counts start-ups not yet matched by a shutdown; Started() reads it, and the entry points that
// build images refuse to work while it is zero.
std::atomic<int> g_startCount{0};
// Tokens start at 1 and grow by one per start-up, so no start-up hands out 0, the token
// GdiplusShutdown ignores.
std::atomic<ULONG_PTR> g_nextToken{1};

// Hands back token 0 with Ok: no background thread is run here, so there is nothing for the hook
// to start and UnhookNotification has nothing to undo.
GpStatus HookNotification(ULONG_PTR* token) {
  if (token) *token = 0;
  return Ok;
}
void UnhookNotification(ULONG_PTR) {}

// Maps the errno of fstat or read to a status: a missing path gives FileNotFound, a permission or
// read-only filesystem error gives AccessDenied, and anything unlisted, such as EIO, gives
// Win32Error.
GpStatus StatusFromErrno(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR: return FileNotFound;
    case EACCES:
    case EPERM:
    case EROFS: return AccessDenied;
    case ENOMEM: return OutOfMemory;
    default: return Win32Error;
  }
}

// Only a regular file is read, and only up to kMaxPictureFileBytes: a FIFO or a device named as
// a picture would otherwise hold the caller or fill its memory.
GpStatus ReadWholeFile(const WCHAR* fileName, Bytes* bytes) {
  if (!fileName) return InvalidParameter;
  FileRefusal refusal;
  // OpenRegularFile takes the UTF-8 form of the UTF-16 name and, when it refuses, says why in
  // refusal, which the lines below turn into a status.
  FileDescriptor fd = OpenRegularFile(Utf16ToUtf8(fileName), refusal);
  if (!fd) {
    if (refusal.error == ERROR_FILE_NOT_FOUND || refusal.error == ERROR_PATH_NOT_FOUND) return FileNotFound;
    if (refusal.error == ERROR_ACCESS_DENIED) return AccessDenied;
    return Win32Error;
  }
  struct stat info {};
  // The size comes from the descriptor already open, so it is the size of the very file that will
  // be read.
  if (::fstat(fd.get(), &info) != 0) return StatusFromErrno(errno);
  // A file over the limit reports OutOfMemory with last error ERROR_FILE_TOO_LARGE, so a caller
  // can tell it apart from a real allocation failure.
  if (static_cast<unsigned long long>(info.st_size) > kMaxPictureFileBytes) {
    SetLastError(ERROR_FILE_TOO_LARGE);
    return OutOfMemory;
  }
  try {
    // st_size only sizes the reservation; the loop below still checks the limit chunk by chunk,
    // since the file may change while it is read.
    bytes->reserve(static_cast<size_t>(info.st_size));
    uint8_t buffer[65536];
    for (;;) {
      ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
      // A read interrupted by a signal is retried rather than treated as an error.
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return StatusFromErrno(errno);
      // End of file: bytes holds the whole file, possibly nothing, and the decoder decides what an
      // empty file means.
      if (n == 0) return Ok;
      // Checked before the insert, so bytes never grows past the limit.
      if (bytes->size() + static_cast<size_t>(n) > kMaxPictureFileBytes) {
        // It grew while it was read.
        SetLastError(ERROR_FILE_TOO_LARGE);
        return OutOfMemory;
      }
      bytes->insert(bytes->end(), buffer, buffer + n);
    }
  } catch (const std::bad_alloc&) {
    return OutOfMemory;
  }
}

// What is left of a stream from where it stands, when it says; nothing for a stream that does
// not know its size.
std::optional<unsigned long long> BytesLeft(IStream* stream) {
  // STATFLAG_NONAME asks Stat for no name, so no string comes back that would need freeing.
  STATSTG stat{};
  LARGE_INTEGER none{};
  ULARGE_INTEGER position{};
  // If either call fails the size is unknown and nullopt is returned; the reader then works
  // without reserving and enforces the limit per chunk.
  if (stream->Stat(&stat, STATFLAG_NONAME) != S_OK || stream->Seek(none, STREAM_SEEK_CUR, &position) != S_OK)
    return std::nullopt;
  // A position past the end gives 0 instead of a wrapped unsigned difference: size 100 at position
  // 120 gives 0, size 100 at position 30 gives 70.
  if (stat.cbSize.QuadPart < position.QuadPart) return 0;
  return stat.cbSize.QuadPart - position.QuadPart;
}

// The same limit holds for a picture read from a stream, whatever the stream reads from. A
// stream that says it holds more is refused before it is read.
GpStatus ReadWholeStream(IStream* stream, Bytes* bytes) {
  if (!stream) return InvalidParameter;
  const std::optional<unsigned long long> left = BytesLeft(stream);
  // A stream of unknown size passes this check; only the per-chunk check below limits it.
  if (left && *left > kMaxPictureFileBytes) {
    SetLastError(ERROR_FILE_TOO_LARGE);
    return OutOfMemory;
  }
  uint8_t buffer[65536];
  try {
    if (left) bytes->reserve(static_cast<size_t>(*left));
    for (;;) {
      ULONG read = 0;
      HRESULT result = stream->Read(buffer, sizeof buffer, &read);
      // FAILED is true only for error HRESULTs; S_FALSE, a short read at the end, is a success and
      // its bytes are kept.
      if (FAILED(result)) return Win32Error;
      // Clamps the reported count to the buffer, so a stream that claims more than was asked
      // cannot make the insert read past buffer.
      const size_t got = std::min<ULONG>(read, sizeof buffer);
      if (bytes->size() + got > kMaxPictureFileBytes) {
        SetLastError(ERROR_FILE_TOO_LARGE);
        return OutOfMemory;
      }
      bytes->insert(bytes->end(), buffer, buffer + got);
      // The loop stops only after the chunk is stored, so bytes delivered together with S_FALSE
      // are not lost.
      if (read == 0 || result == S_FALSE) break;
    }
  } catch (const std::bad_alloc&) {
    return OutOfMemory;
  }
  return Ok;
}

// Shared tail of the file and stream loaders. *out is cleared first so every failure leaves a null
// handle, and GdiplusNotInitialized takes precedence over any read error. The bytes are kept only
// for a pending JPEG or for pages not yet decoded; otherwise they are freed on return.
template <typename Result>
GpStatus MakeImage(GpStatus readStatus, Bytes&& bytes, Result** out) {
  if (!out) return InvalidParameter;
  *out = nullptr;
  if (!Started()) return GdiplusNotInitialized;
  if (readStatus != Ok) return readStatus;
  try {
    auto image = std::make_unique<ImageObject>();
    // FF D8 FF is a JPEG start-of-image marker followed by the next marker's lead byte; only such
    // data takes the deferred path.
    if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) {
      // A JPEG's pixels wait for their first use: a thumbnail then decodes only what it needs.
      GpStatus status = ReadJpegHeader(ByteSpan(bytes.data(), bytes.size()), &image->data);
      // On a bad header the unique_ptr frees the unregistered image, so nothing is left behind.
      if (status != Ok) return status;
      image->pendingBytes = std::make_shared<const Bytes>(std::move(bytes));
      // pendingBytes and pending are both set before the image is registered, so no other caller
      // can see one without the other.
      image->pending = true;
      image->readOnlyFlag = true;
      *out = RegisterImage(std::move(image));
      return Ok;
    }
    GpStatus status = DecodeImage(ByteSpan(bytes.data(), bytes.size()), &image->data);
    if (status != Ok) return status;
    // Pages that are not shown yet are decoded from the file when they are.
    const auto& frames = image->data.frames;
    // The file is kept only if some frame came back without pixels, the unshown pages of a
    // multi-page TIFF, which GdipImageSelectActiveFrame decodes from pageSource.
    if (std::any_of(frames.begin(), frames.end(), [](const Frame& frame) { return frame.pixels.empty(); }))
      image->data.pageSource = std::make_shared<const Bytes>(std::move(bytes));
    // Marks loaded images read-only, which makes ImageFlagsOf report their colour space, real
    // pixel size and read-only flags.
    image->readOnlyFlag = true;
    *out = RegisterImage(std::move(image));
    return Ok;
  } catch (const std::bad_alloc&) {
    return OutOfMemory;
  }
}

// Copies the rows of the locked rectangle between the frame and a buffer in another format.
void CopyRows(Frame& frame, const GpRect& rect, PixelFormat format, uint8_t* scan0, INT stride, bool toBuffer) {
  // One row of ARGB scratch space, reused for every row that needs a format conversion.
  std::vector<ARGB> argb(rect.Width);
  // When both sides are indexed, indices are copied unchanged and no palette lookup happens;
  // GdipBitmapLockBits refuses an indexed buffer over a non-indexed frame.
  bool indexed = IsIndexedPixelFormat(format) && IsIndexedPixelFormat(frame.format);
  for (int y = 0; y < rect.Height; ++y) {
    uint8_t* bufferRow = scan0 + static_cast<ptrdiff_t>(y) * stride;
    uint8_t* frameRow = frame.Row(rect.Y + y);
    // Raw bytes are copied only for identical formats of at least 8 bits per pixel; a 1 or 4 bpp
    // rectangle can start mid-byte (1 bpp with X=3), so those formats go through the per-index
    // path.
    if (format == frame.format && GetPixelFormatSize(format) >= 8) {
      // For example, 32 bpp gives 4 bytes per pixel, so a 10-pixel-wide rectangle copies 40 bytes
      // per row.
      size_t bytesPerPixel = GetPixelFormatSize(format) / 8;
      uint8_t* at = frameRow + size_t(rect.X) * bytesPerPixel;
      if (toBuffer) std::memcpy(bufferRow, at, size_t(rect.Width) * bytesPerPixel);
      else std::memcpy(at, bufferRow, size_t(rect.Width) * bytesPerPixel);
    } else if (indexed) {
      for (int x = 0; x < rect.Width; ++x) {
        if (toBuffer) WriteIndex(format, bufferRow, x, ReadIndex(frame.format, frameRow, rect.X + x));
        else WriteIndex(frame.format, frameRow, rect.X + x, ReadIndex(format, bufferRow, x));
      }
    } else if (toBuffer) {
      // Reading out converts through ARGB; the frame's palette serves both sides, which matters
      // only when the buffer format is indexed.
      RowToArgb(frame.format, frameRow, rect.X, rect.Width, frame.palette, argb.data());
      RowFromArgb(format, bufferRow, 0, rect.Width, frame.palette, argb.data());
    } else {
      // Writing back runs the same conversion the other way, from the buffer row into the frame at
      // rect.X.
      RowToArgb(format, bufferRow, 0, rect.Width, frame.palette, argb.data());
      RowFromArgb(frame.format, frameRow, rect.X, rect.Width, frame.palette, argb.data());
    }
  }
}

}  // namespace

// True while at least one start-up has not been matched by a shutdown.
bool Started() { return g_startCount.load() > 0; }

// The object leaves the unique_ptr and is registered under its GpImage* address, the address
// callers pass back; from then on it lives until GdipDisposeImage unregisters and deletes it.
GpImage* RegisterImage(std::unique_ptr<ImageObject> image) {
  ImageObject* raw = image.release();
  RegisterObject(static_cast<GpImage*>(raw), ObjectKind::Image);
  return raw;
}

// Alpha is judged from the active frame's pixels. Only loaded (read-only) images add colour space,
// real pixel size, read-only and, when the file declared one, real DPI; created bitmaps and
// thumbnails report at most the alpha flag.
UINT ImageFlagsOf(const ImageObject& image) {
  UINT flags = 0;
  const Frame& frame = image.Active();
  if (FrameHasAlpha(frame)) flags |= ImageFlagsHasAlpha;
  if (image.readOnlyFlag) {
    flags |= image.data.colorSpaceFlags | ImageFlagsHasRealPixelSize | ImageFlagsReadOnly;
    if (image.data.hasRealDpi) flags |= ImageFlagsHasRealDPI;
  }
  return flags;
}

}  // namespace platform::detail

using namespace platform::detail;

GpStatus GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput* output) {
  if (!token || !input) return InvalidParameter;
  // Versions 1 and 2 are accepted; any other value gives UnsupportedGdiplusVersion before any
  // state changes.
  if (input->GdiplusVersion != 1 && input->GdiplusVersion != 2) return UnsupportedGdiplusVersion;
  // Suppressing the background thread means the caller must run the hooks itself, so it needs
  // output to receive them.
  if (input->SuppressBackgroundThread && !output) return InvalidParameter;
  if (output) {
    output->NotificationHook = HookNotification;
    output->NotificationUnhook = UnhookNotification;
  }
  *token = g_nextToken++;
  // Every successful start-up adds one, so nested start-ups need as many shutdowns before
  // Started() turns false.
  ++g_startCount;
  return Ok;
}

void GdiplusShutdown(ULONG_PTR token) {
  // Token 0 is ignored; any other token ends one start-up.
  if (token == 0) return;
  int count = g_startCount.load();
  // compare_exchange_weak reloads count when it fails, so the loop retries until it lowers the
  // count by one; at zero it stops, so extra shutdowns never drive the count negative.
  while (count > 0 && !g_startCount.compare_exchange_weak(count, count - 1)) {
  }
}

// A zero size becomes 1, so a null return always means the allocation failed rather than an empty
// request.
void* GdipAlloc(size_t size) { return std::malloc(size ? size : 1); }
void GdipFree(void* pointer) { std::free(pointer); }

GpStatus GdipLoadImageFromFile(const WCHAR* fileName, GpImage** image) {
  Bytes bytes;
  // A null out-pointer skips reading the file; MakeImage then reports InvalidParameter.
  GpStatus status = image ? ReadWholeFile(fileName, &bytes) : InvalidParameter;
  return MakeImage(status, std::move(bytes), image);
}
// The ICM variant loads the same way; no colour management is applied here.
GpStatus GdipLoadImageFromFileICM(const WCHAR* fileName, GpImage** image) { return GdipLoadImageFromFile(fileName, image); }

GpStatus GdipLoadImageFromStream(IStream* stream, GpImage** image) {
  Bytes bytes;
  GpStatus status = image ? ReadWholeStream(stream, &bytes) : InvalidParameter;
  return MakeImage(status, std::move(bytes), image);
}
GpStatus GdipLoadImageFromStreamICM(IStream* stream, GpImage** image) { return GdipLoadImageFromStream(stream, image); }

GpStatus GdipCreateBitmapFromFile(const WCHAR* fileName, GpBitmap** bitmap) {
  GpImage* image = nullptr;
  // A null bitmap is passed on as null so the loader reports InvalidParameter; on failure image
  // stays null, so *bitmap is set to nullptr.
  GpStatus status = GdipLoadImageFromFile(fileName, bitmap ? &image : nullptr);
  if (bitmap) *bitmap = static_cast<GpBitmap*>(image);
  return status;
}
GpStatus GdipCreateBitmapFromFileICM(const WCHAR* fileName, GpBitmap** bitmap) { return GdipCreateBitmapFromFile(fileName, bitmap); }

GpStatus GdipCreateBitmapFromStream(IStream* stream, GpBitmap** bitmap) {
  GpImage* image = nullptr;
  GpStatus status = GdipLoadImageFromStream(stream, bitmap ? &image : nullptr);
  if (bitmap) *bitmap = static_cast<GpBitmap*>(image);
  return status;
}
GpStatus GdipCreateBitmapFromStreamICM(IStream* stream, GpBitmap** bitmap) { return GdipCreateBitmapFromStream(stream, bitmap); }

GpStatus GdipCreateBitmapFromScan0(INT width, INT height, INT stride, PixelFormat format, BYTE* scan0,
                                   GpBitmap** bitmap) {
  if (!bitmap) return InvalidParameter;
  *bitmap = nullptr;
  if (!Started()) return GdiplusNotInitialized;
  if (width <= 0 || height <= 0 || !IsSupportedPixelFormat(format)) return InvalidParameter;
  // An oversized request reports OutOfMemory, not InvalidParameter.
  if (!ImageSizeAcceptable(width, height)) return OutOfMemory;
  // Bits are rounded up to whole bytes: width 3 at 1 bpp gives 1 byte, width 5 at 24 bpp gives 15
  // bytes.
  size_t rowBytes = (size_t(width) * GetPixelFormatSize(format) + 7) / 8;
  // The stride may be negative for a bottom-up buffer but must cover a full row; without scan0 the
  // stride is ignored and the pixels stay zeroed by MakeFrame.
  if (scan0 && (stride == 0 || size_t(std::abs(int64_t{stride})) < rowBytes)) return InvalidParameter;
  try {
    auto image = std::make_unique<ImageObject>();
    image->data.rawFormat = ImageFormatMemoryBMP;
    image->data.frames.push_back(MakeFrame(width, height, format));
    Frame& frame = image->data.frames[0];
    // Only rowBytes per row are copied, leaving the frame's padding zero; the pixels are copied
    // and the caller's buffer is not kept.
    if (scan0)
      for (int y = 0; y < height; ++y) std::memcpy(frame.Row(y), scan0 + static_cast<ptrdiff_t>(y) * stride, rowBytes);
    *bitmap = static_cast<GpBitmap*>(RegisterImage(std::move(image)));
    return Ok;
  } catch (const std::bad_alloc&) {
    return OutOfMemory;
  }
}

GpStatus GdipCloneImage(GpImage* image, GpImage** clone) {
  // AsImageInfo leaves a pending JPEG undecoded; the pixel vectors are copied, while pageSource
  // and pendingBytes are shared through their shared_ptrs.
  ImageObject* source = AsImageInfo(image);
  if (!source || !clone) return InvalidParameter;
  try {
    auto copy = std::make_unique<ImageObject>();
    {
      // A pending JPEG is cloned pending: both share its encoded bytes.
      std::lock_guard guard(source->decodeLock);
      // Copied under decodeLock so that a concurrent decode cannot change the frames or the
      // pending state mid-copy. Lock state is not copied, so the clone starts unlocked.
      copy->data = source->data;
      copy->pendingBytes = source->pendingBytes;
      copy->pending = source->pending.load();
    }
    copy->readOnlyFlag = source->readOnlyFlag;
    *clone = RegisterImage(std::move(copy));
    return Ok;
  } catch (const std::bad_alloc&) {
    return OutOfMemory;
  }
}

GpStatus GdipDisposeImage(GpImage* image) {
  ImageObject* object = AsImageInfo(image);
  if (!object) return InvalidParameter;
  // Unregistered before deletion, so a second dispose or any later use of the pointer is refused
  // with InvalidParameter.
  UnregisterObject(static_cast<GpImage*>(object));
  delete object;
  return Ok;
}

GpStatus GdipGetImageType(GpImage* image, ImageType* type) {
  if (!AsImageInfo(image) || !type) return InvalidParameter;
  *type = ImageTypeBitmap;
  return Ok;
}

GpStatus GdipGetImageBounds(GpImage* image, GpRectF* bounds, GpUnit* unit) {
  ImageObject* object = AsImageInfo(image);
  if (!object || !bounds || !unit) return InvalidParameter;
  *bounds = {0, 0, static_cast<REAL>(object->Active().width), static_cast<REAL>(object->Active().height)};
  *unit = UnitPixel;
  return Ok;
}

GpStatus GdipGetImageFlags(GpImage* image, UINT* flags) {
  ImageObject* object = AsImageInfo(image);
  if (!object || !flags) return InvalidParameter;
  *flags = ImageFlagsOf(*object);
  return Ok;
}

GpStatus GdipGetImageRawFormat(GpImage* image, GUID* format) {
  ImageObject* object = AsImageInfo(image);
  if (!object || !format) return InvalidParameter;
  *format = object->data.rawFormat;
  return Ok;
}

GpStatus GdipGetImageWidth(GpImage* image, UINT* width) {
  ImageObject* object = AsImageInfo(image);
  if (!object || !width) return InvalidParameter;
  *width = static_cast<UINT>(object->Active().width);
  return Ok;
}

GpStatus GdipGetImageHeight(GpImage* image, UINT* height) {
  ImageObject* object = AsImageInfo(image);
  if (!object || !height) return InvalidParameter;
  *height = static_cast<UINT>(object->Active().height);
  return Ok;
}

GpStatus GdipGetImagePixelFormat(GpImage* image, PixelFormat* format) {
  ImageObject* object = AsImageInfo(image);
  if (!object || !format) return InvalidParameter;
  *format = object->Active().format;
  return Ok;
}

GpStatus GdipGetImageHorizontalResolution(GpImage* image, REAL* resolution) {
  ImageObject* object = AsImageInfo(image);
  if (!object || !resolution) return InvalidParameter;
  *resolution = object->data.dpiX;
  return Ok;
}

GpStatus GdipGetImageVerticalResolution(GpImage* image, REAL* resolution) {
  ImageObject* object = AsImageInfo(image);
  if (!object || !resolution) return InvalidParameter;
  *resolution = object->data.dpiY;
  return Ok;
}

GpStatus GdipBitmapSetResolution(GpBitmap* bitmap, REAL xdpi, REAL ydpi) {
  ImageObject* object = AsImageInfo(bitmap);
  // !(x > 0) rejects NaN as well as zero and negative values.
  if (!object || !(xdpi > 0) || !(ydpi > 0)) return InvalidParameter;
  object->data.dpiX = xdpi;
  object->data.dpiY = ydpi;
  return Ok;
}

GpStatus GdipGetImageThumbnail(GpImage* image, UINT width, UINT height, GpImage** thumbnail,
                               GetThumbnailImageAbort, void*) {
  ImageObject* object = AsImageInfo(image);
  if (!object || !thumbnail) return InvalidParameter;
  *thumbnail = nullptr;
  // A locked image cannot give a thumbnail.
  if (object->locked) return WrongState;
  // If either side is 0 both become 120, so a request of 0x50 yields 120x120.
  if (width == 0 || height == 0) width = height = 120;  // the customary default size
  if (!ImageSizeAcceptable(width, height)) return OutOfMemory;
  try {
    // A pending JPEG is decoded for the thumbnail alone, at the smallest scale that covers it.
    Frame reduced;
    std::shared_ptr<const Bytes> pendingBytes;
    {
      std::lock_guard guard(object->decodeLock);
      // Only the shared_ptr is taken under the lock; the decode below runs outside it on a
      // reference that keeps the bytes alive, and the image itself stays pending.
      if (object->pending.load()) pendingBytes = object->pendingBytes;
    }
    if (pendingBytes) {
      const Frame& shape = object->Active();
      // The scale is chosen from the full JPEG size and the requested thumbnail size, so only as
      // much of the image as the thumbnail needs is decoded.
      const int eighths = JpegScaleFor(shape.width, shape.height, static_cast<int>(width), static_cast<int>(height));
      if (DecodeJpegPixels(ByteSpan(pendingBytes->data(), pendingBytes->size()), eighths, &reduced) != Ok)
        return GenericError;
    } else if (!AsImage(image)) {
      return InvalidParameter;
    }
    const Frame& frame = pendingBytes ? reduced : object->Active();
    std::vector<ARGB> pixels = FrameToArgb(frame);
    SurfacePtr source = SurfaceFromArgb(pixels.data(), frame.width, frame.height);
    // The source is stretched to exactly width x height; the aspect ratio is not preserved.
    SurfacePtr target(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(width), static_cast<int>(height)));
    if (!source || cairo_surface_status(target.get()) != CAIRO_STATUS_SUCCESS) return OutOfMemory;
    ContextPtr context(cairo_create(target.get()));
    DrawSurface(context.get(), source.get(), 0, 0, frame.width, frame.height, 0, 0, width, height,
                InterpolationModeHighQualityBicubic);
    // The context is released before the target's pixels are read back.
    context.reset();
    auto result = std::make_unique<ImageObject>();
    result->data.rawFormat = ImageFormatMemoryBMP;
    // The thumbnail is a new in-memory bitmap in premultiplied ARGB; it is not read-only.
    result->data.frames.push_back(FrameFromArgb(ArgbFromSurface(target.get()), static_cast<int>(width),
                                                static_cast<int>(height), PixelFormat32bppPARGB));
    *thumbnail = RegisterImage(std::move(result));
    return Ok;
  } catch (const std::bad_alloc&) {
    return OutOfMemory;
  }
}

// Frames.

GpStatus GdipImageGetFrameDimensionsCount(GpImage* image, UINT* count) {
  if (!AsImageInfo(image) || !count) return InvalidParameter;
  *count = 1;
  return Ok;
}

GpStatus GdipImageGetFrameDimensionsList(GpImage* image, GUID* dimensions, UINT count) {
  ImageObject* object = AsImageInfo(image);
  // count must be exactly 1, matching GdipImageGetFrameDimensionsCount.
  if (!object || !dimensions || count != 1) return InvalidParameter;
  dimensions[0] = object->data.dimension;
  return Ok;
}

GpStatus GdipImageGetFrameCount(GpImage* image, const GUID* dimension, UINT* count) {
  ImageObject* object = AsImageInfo(image);
  if (!object || !dimension || !count) return InvalidParameter;
  // A dimension the image does not have holds just the frame shown.
  *count = *dimension == object->data.dimension ? static_cast<UINT>(object->data.frames.size()) : 1;
  return Ok;
}

GpStatus GdipImageSelectActiveFrame(GpImage* image, const GUID* dimension, UINT index) {
  ImageObject* object = AsImageInfo(image);
  if (!object || !dimension) return InvalidParameter;
  if (object->locked) return WrongState;
  // In a dimension the image does not have, only index 0 is valid, and selecting it changes
  // nothing.
  if (*dimension != object->data.dimension) return index == 0 ? Ok : InvalidParameter;
  if (index >= object->data.frames.size()) return InvalidParameter;
  DecodedImage& data = object->data;
  // Pages are decoded on selection only for images with pageSource, and only when the index
  // changes, so reselecting the current page keeps its pixels.
  if (data.pageSource && index != data.activeFrame) {
    std::lock_guard guard(object->decodeLock);
    Frame& page = data.frames[index];
    // A page that already holds pixels is not decoded again.
    if (page.pixels.empty()) {
      // The page's size is checked against the picture cap before any decode.
      if (!platform::picture::CheckPictureCap(page.width, page.height)) return OutOfMemory;
      try {
        Frame decoded;
        const GpStatus status = DecodeTiffPage(ByteSpan(data.pageSource->data(), data.pageSource->size()), index, &decoded);
        if (status != Ok) return status;
        // The decoded page must match the size and format recorded at load time, which queries had
        // already reported from Active().
        if (decoded.width != page.width || decoded.height != page.height || decoded.format != page.format)
          return GenericError;
        // The move into page happens only after every check passes, so a failure leaves the
        // recorded page unchanged.
        page = std::move(decoded);
      } catch (const std::bad_alloc&) {
        return OutOfMemory;
      }
    }
    // One page holds pixels at a time: the page shown before gives them back.
    std::vector<uint8_t>().swap(data.frames[data.activeFrame].pixels);
  }
  // Images without pageSource keep every frame's pixels and only switch the index.
  data.activeFrame = index;
  return Ok;
}

// Properties.

GpStatus GdipGetPropertyCount(GpImage* image, UINT* count) {
  ImageObject* object = AsImageInfo(image);
  if (!object || !count) return InvalidParameter;
  *count = static_cast<UINT>(object->data.properties.size());
  return Ok;
}

GpStatus GdipGetPropertyIdList(GpImage* image, UINT count, PROPID* list) {
  ImageObject* object = AsImageInfo(image);
  // count must equal the number of properties exactly; ids are listed in stored order.
  if (!object || !list || count != object->data.properties.size()) return InvalidParameter;
  for (UINT i = 0; i < count; ++i) list[i] = object->data.properties[i].id;
  return Ok;
}

// Linear search in which the first property with a matching id wins.
static const Property* FindProperty(const ImageObject& image, PROPID id) {
  for (const Property& property : image.data.properties)
    if (property.id == id) return &property;
  return nullptr;
}

GpStatus GdipGetPropertyItemSize(GpImage* image, PROPID id, UINT* size) {
  ImageObject* object = AsImageInfo(image);
  if (!object || !size) return InvalidParameter;
  const Property* property = FindProperty(*object, id);
  if (!property) return PropertyNotFound;
  *size = static_cast<UINT>(sizeof(PropertyItem) + property->value.size());
  return Ok;
}

GpStatus GdipGetPropertyItem(GpImage* image, PROPID id, UINT size, PropertyItem* buffer) {
  ImageObject* object = AsImageInfo(image);
  if (!object || !buffer) return InvalidParameter;
  const Property* property = FindProperty(*object, id);
  if (!property) return PropertyNotFound;
  if (size < sizeof(PropertyItem) + property->value.size()) return InvalidParameter;
  buffer->id = property->id;
  buffer->length = static_cast<ULONG>(property->value.size());
  buffer->type = property->type;
  // value points inside the caller's buffer just past the header, so it is valid for as long as
  // that buffer is; for an empty value it is set all the same.
  buffer->value = reinterpret_cast<uint8_t*>(buffer) + sizeof(PropertyItem);
  if (!property->value.empty()) std::memcpy(buffer->value, property->value.data(), property->value.size());
  return Ok;
}

// Pixels and palettes.

GpStatus GdipBitmapLockBits(GpBitmap* bitmap, const GpRect* rect, UINT flags, PixelFormat format,
                            BitmapData* lockedData) {
  // AsImage decodes a pending JPEG first; an image holds at most one lock at a time.
  ImageObject* object = AsImage(bitmap);
  if (!object || !lockedData) return InvalidParameter;
  if (object->locked) return WrongState;
  Frame& frame = object->Active();
  // A null rect locks the whole active frame.
  GpRect area = rect ? *rect : GpRect{0, 0, frame.width, frame.height};
  // Comparing Width with frame.width - X avoids overflowing X + Width: with a 100-wide frame, X=90
  // and Width=20 gives 20 > 10, which is refused.
  if (area.X < 0 || area.Y < 0 || area.Width <= 0 || area.Height <= 0 || area.Width > frame.width - area.X ||
      area.Height > frame.height - area.Y)
    return InvalidParameter;
  // At least one of read or write must be asked for.
  if (!(flags & (ImageLockModeRead | ImageLockModeWrite)) || !IsSupportedPixelFormat(format)) return InvalidParameter;
  // An indexed lock needs an indexed frame; a non-indexed lock on an indexed frame converts
  // through ARGB.
  if (IsIndexedPixelFormat(format) && !IsIndexedPixelFormat(frame.format)) return InvalidParameter;
  size_t rowBytes = (size_t(area.Width) * GetPixelFormatSize(format) + 7) / 8;
  uint8_t* scan0;
  INT stride;
  try {
    // A caller's buffer is used as given, including a negative stride; the object's own buffer is
    // then emptied because it goes unused.
    if (flags & ImageLockModeUserInputBuf) {
      scan0 = static_cast<uint8_t*>(lockedData->Scan0);
      stride = lockedData->Stride;
      if (!scan0 || size_t(std::abs(int64_t{stride})) < rowBytes) return InvalidParameter;
      object->lockBuffer.clear();
    } else {
      // The object's own buffer is top-down, zeroed, with the frame stride rule for its format.
      stride = StrideFor(area.Width, format);
      object->lockBuffer.assign(size_t(stride) * area.Height, 0);
      scan0 = object->lockBuffer.data();
    }
  } catch (const std::bad_alloc&) {
    return OutOfMemory;
  }
  // Rows are addressed as scan0 + row * stride with a signed stride, so a caller's bottom-up
  // buffer (negative stride, scan0 on its last row in memory) works as well as a top-down one.
  if ((flags & ImageLockModeRead) || !(flags & ImageLockModeUserInputBuf))
    CopyRows(frame, area, format, scan0, stride, true);
  // Unlock works from this saved state, not from the BitmapData the caller hands back.
  object->locked = true;
  object->lockRect = area;
  object->lockFlags = flags;
  object->lockFormat = format;
  object->lockScan0 = scan0;
  object->lockStride = stride;
  *lockedData = {static_cast<UINT>(area.Width), static_cast<UINT>(area.Height), stride, format, scan0, 0};
  return Ok;
}

GpStatus GdipBitmapUnlockBits(GpBitmap* bitmap, BitmapData* lockedData) {
  ImageObject* object = AsImage(bitmap);
  if (!object || !lockedData) return InvalidParameter;
  if (!object->locked) return WrongState;
  // Only a lock that allowed writing copies the buffer back; a read-only lock just ends.
  if (object->lockFlags & ImageLockModeWrite)
    CopyRows(object->Active(), object->lockRect, object->lockFormat, object->lockScan0, object->lockStride, false);
  object->locked = false;
  // Assigning an empty vector frees the buffer's memory.
  object->lockBuffer = {};
  object->lockScan0 = nullptr;
  return Ok;
}

GpStatus GdipGetImagePaletteSize(GpImage* image, INT* size) {
  ImageObject* object = AsImageInfo(image);
  if (!object || !size) return InvalidParameter;
  *size = static_cast<INT>(2 * sizeof(UINT) + object->Active().palette.size() * sizeof(ARGB));
  return Ok;
}

GpStatus GdipGetImagePalette(GpImage* image, ColorPalette* palette, INT size) {
  ImageObject* object = AsImageInfo(image);
  if (!object || !palette) return InvalidParameter;
  const Frame& frame = object->Active();
  if (size < 0 || size_t(size) < 2 * sizeof(UINT) + frame.palette.size() * sizeof(ARGB)) return InvalidParameter;
  // PaletteFlagsHasAlpha is added only for indexed frames whose pixels show alpha.
  palette->Flags = frame.paletteFlags | (FrameHasAlpha(frame) && IsIndexedPixelFormat(frame.format) ? UINT{PaletteFlagsHasAlpha} : 0u);
  palette->Count = static_cast<UINT>(frame.palette.size());
  if (!frame.palette.empty()) std::memcpy(palette->Entries, frame.palette.data(), frame.palette.size() * sizeof(ARGB));
  return Ok;
}

GpStatus GdipSetImagePalette(GpImage* image, const ColorPalette* palette) {
  ImageObject* object = AsImage(image);
  // AsImage decodes a pending JPEG first; a palette must hold from 1 to 256 entries.
  if (!object || !palette || palette->Count == 0 || palette->Count > 256) return InvalidParameter;
  Frame& frame = object->Active();
  // Only the active frame's palette is replaced; the pixels keep their indices, so the colours
  // they show change.
  frame.palette.assign(palette->Entries, palette->Entries + palette->Count);
  frame.paletteFlags = palette->Flags;
  return Ok;
}
