// TIFF through libtiff: every directory is a page (frame dimension "page"), decoded through
// libtiff's RGBA reader so that every photometric interpretation and compression it knows
// works. Only the page shown holds pixels: the first is decoded with the file, a later one when
// it is selected (DecodeTiffPage), and the page shown before gives its pixels back. The encoder
// writes one LZW-compressed RGB or RGBA page.

#include <tiffio.h>

#include <cmath>
#include <cstring>

#include "platform/gdiplus/Codecs.h"

namespace platform::detail {
namespace {

struct MemoryFile {
  ByteSpan input;   // reading
  Bytes* output = nullptr;  // writing
  uint64_t position = 0;
  size_t Size() const { return output ? output->size() : input.size(); }
};

tmsize_t ReadProc(thandle_t handle, void* buffer, tmsize_t count) {
  auto* file = static_cast<MemoryFile*>(handle);
  if (count <= 0 || file->position >= file->Size()) return 0;
  size_t n = std::min<size_t>(static_cast<size_t>(count), file->Size() - file->position);
  const uint8_t* data = file->output ? file->output->data() : file->input.data();
  std::memcpy(buffer, data + file->position, n);
  file->position += n;
  return static_cast<tmsize_t>(n);
}

tmsize_t WriteProc(thandle_t handle, void* buffer, tmsize_t count) {
  auto* file = static_cast<MemoryFile*>(handle);
  if (!file->output || count < 0) return -1;
  size_t end = file->position + static_cast<size_t>(count);
  if (end > file->output->size()) file->output->resize(end);
  std::memcpy(file->output->data() + file->position, buffer, static_cast<size_t>(count));
  file->position = end;
  return count;
}

toff_t SeekProc(thandle_t handle, toff_t offset, int whence) {
  auto* file = static_cast<MemoryFile*>(handle);
  int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? int64_t(file->position) : int64_t(file->Size());
  int64_t target = base + static_cast<int64_t>(offset);
  if (target < 0) return static_cast<toff_t>(-1);
  file->position = static_cast<uint64_t>(target);
  return file->position;
}

int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t handle) { return static_cast<MemoryFile*>(handle)->Size(); }
int MapProc(thandle_t, void**, toff_t*) { return 0; }
void UnmapProc(thandle_t, void*, toff_t) {}
int QuietHandler(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TiffHandle {
  TIFF* tiff = nullptr;
  ~TiffHandle() {
    if (tiff) TIFFClose(tiff);
  }
};

TIFF* Open(MemoryFile* file, const char* mode) {
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  TIFFOpenOptionsSetErrorHandlerExtR(options, QuietHandler, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(options, QuietHandler, nullptr);
  TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t{1} << 30);
  TIFF* tiff = TIFFClientOpenExt("memory", mode, file, ReadProc, WriteProc, SeekProc, CloseProc, SizeProc, MapProc,
                                 UnmapProc, options);
  TIFFOpenOptionsFree(options);
  return tiff;
}

}  // namespace

namespace {

// What a page needs to be listed: a size within the limits and this thread's cap, and a kind
// of pixels the RGBA reader knows.
struct PageHeader {
  uint32_t width = 0;
  uint32_t height = 0;
  bool alpha = false;
  PixelFormat Format() const { return alpha ? PixelFormat32bppARGB : PixelFormat24bppRGB; }
};

bool ReadPageHeader(TIFF* tiff, PageHeader* page) {
  TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &page->width);
  TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &page->height);
  if (!DecodableSize(page->width, page->height) || !picture::CheckPictureCap(page->width, page->height)) return false;
  char message[1024];
  if (!TIFFRGBAImageOK(tiff, message)) return false;
  uint16_t extraCount = 0;
  uint16_t* extraTypes = nullptr;
  page->alpha = TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extraTypes) && extraCount > 0 &&
                (extraTypes[0] == EXTRASAMPLE_ASSOCALPHA || extraTypes[0] == EXTRASAMPLE_UNASSALPHA);
  return true;
}

// The pixels of the current directory.
bool ReadPagePixels(TIFF* tiff, const PageHeader& page, Frame* frame) {
  std::vector<uint32_t> raster(size_t(page.width) * page.height);
  if (!TIFFReadRGBAImageOriented(tiff, page.width, page.height, raster.data(), ORIENTATION_TOPLEFT, 0)) return false;
  // libtiff's ABGR with premultiplied colour, converted in place.
  for (uint32_t& v : raster) {
    const ARGB c = (v & 0xFF000000u) | (v & 0xFF) << 16 | (v & 0xFF00) | ((v >> 16) & 0xFF);
    v = page.alpha ? Unpremultiply(c) : (c | 0xFF000000u);
  }
  *frame = FrameFromArgb(raster, static_cast<int>(page.width), static_cast<int>(page.height), page.Format());
  return true;
}

}  // namespace

GpStatus DecodeTiff(ByteSpan bytes, DecodedImage* image) {
  MemoryFile file{bytes};
  TiffHandle handle;
  handle.tiff = Open(&file, "rm");
  if (!handle.tiff) return GenericError;
  TIFF* tiff = handle.tiff;
  int64_t listedPixels = 0;
  do {
    PageHeader page;
    if (!ReadPageHeader(tiff, &page)) break;
    // Whoever goes through the pages decodes each of them: however well they compress, the
    // pages listed stay within the pixels of one image, as an animation's frames do.
    const int64_t pixels = int64_t{page.width} * page.height;
    if (!image->frames.empty() && listedPixels + pixels > kMaxImagePixels) break;
    if (image->frames.empty()) {
      Frame first;
      if (!ReadPagePixels(tiff, page, &first)) break;
      image->frames.push_back(std::move(first));
      float xres = 0, yres = 0;
      uint16_t unit = RESUNIT_INCH;
      TIFFGetFieldDefaulted(tiff, TIFFTAG_RESOLUTIONUNIT, &unit);
      if (TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &xres) && TIFFGetField(tiff, TIFFTAG_YRESOLUTION, &yres) &&
          xres > 0 && yres > 0 && std::isfinite(xres) && std::isfinite(yres) && unit != RESUNIT_NONE) {
        float scale = unit == RESUNIT_CENTIMETER ? 2.54f : 1.0f;
        image->dpiX = xres * scale, image->dpiY = yres * scale, image->hasRealDpi = true;
      }
      char* date = nullptr;
      if (TIFFGetField(tiff, TIFFTAG_DATETIME, &date) && date) {
        Property property{PropertyTagDateTime, PropertyTagTypeASCII, {}};
        property.value.assign(date, date + std::strlen(date) + 1);
        image->properties.push_back(std::move(property));
      }
    } else {
      // A later page: its size and format, its pixels when it is shown.
      Frame later;
      later.width = static_cast<int>(page.width);
      later.height = static_cast<int>(page.height);
      later.format = page.Format();
      later.stride = StrideFor(later.width, later.format);
      image->frames.push_back(std::move(later));
    }
    listedPixels += pixels;
  } while (TIFFReadDirectory(tiff));
  // A page that cannot be shown ends the list; the pages before it stay.
  if (image->frames.empty()) return GenericError;
  image->rawFormat = ImageFormatTIFF;
  image->dimension = FrameDimensionPage;
  return Ok;
}

GpStatus DecodeTiffPage(ByteSpan bytes, size_t index, Frame* frame) {
  MemoryFile file{bytes};
  TiffHandle handle;
  handle.tiff = Open(&file, "rm");
  if (!handle.tiff) return GenericError;
  PageHeader page;
  if (!TIFFSetDirectory(handle.tiff, static_cast<tdir_t>(index)) || !ReadPageHeader(handle.tiff, &page)) return GenericError;
  return ReadPagePixels(handle.tiff, page, frame) ? Ok : GenericError;
}

GpStatus EncodeTiff(const Frame& frame, REAL dpiX, REAL dpiY, Bytes* out) {
  out->clear();
  MemoryFile file;
  file.output = out;
  TiffHandle handle;
  handle.tiff = Open(&file, "w");
  if (!handle.tiff) return GenericError;
  TIFF* tiff = handle.tiff;
  bool alpha = FrameHasAlpha(frame);
  uint16_t channels = alpha ? 4 : 3;
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(frame.width));
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(frame.height));
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, channels);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));
  TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  TIFFSetField(tiff, TIFFTAG_XRESOLUTION, static_cast<double>(dpiX));
  TIFFSetField(tiff, TIFFTAG_YRESOLUTION, static_cast<double>(dpiY));
  if (alpha) {
    uint16_t extra = EXTRASAMPLE_UNASSALPHA;
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &extra);
  }
  std::vector<ARGB> argb(frame.width);
  std::vector<uint8_t> row(size_t(frame.width) * channels);
  for (int y = 0; y < frame.height; ++y) {
    RowToArgb(frame.format, frame.Row(y), 0, frame.width, frame.palette, argb.data());
    for (int x = 0; x < frame.width; ++x) {
      ARGB c = argb[x];
      uint8_t* p = &row[size_t(x) * channels];
      p[0] = uint8_t(c >> 16), p[1] = uint8_t(c >> 8), p[2] = uint8_t(c);
      if (alpha) p[3] = uint8_t(c >> 24);
    }
    if (TIFFWriteScanline(tiff, row.data(), static_cast<uint32_t>(y), 0) < 0) return GenericError;
  }
  if (!TIFFWriteDirectory(tiff)) return GenericError;
  TIFFClose(tiff);
  handle.tiff = nullptr;
  return Ok;
}

}  // namespace platform::detail
