/*
 * Wraps a GDI bitmap handle, either a DIB section with directly addressable pixels or a
 * device-dependent bitmap, together with its size, pixel format, transparency and alpha settings.
 * Every change of size, format or content source builds a new handle, copies the pixels across and
 * passes it to Adopt, which frees the old handle and reads width, height, format and row layout
 * back from GDI. A canvas draws through a memory DC that holds the bitmap selected; before the
 * bitmap is read through any other DC, that canvas DC is released. Canvas DCs are listed
 * process-wide so FreeMemoryContexts can release those not in use.
 */
#include "vcl/Bitmap.h"

#include "platform/gdi/DcGuards.h"
#include "platform/gdi/Objects.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

namespace {

// The memory DCs of bitmap canvases, so that they can be released all at once. Both live until
// the process ends: a bitmap held by a static object may free its canvas after every static
// of this file is gone.
std::mutex& CanvasListLock() {
  static auto* lock = new std::mutex;
  return *lock;
}
// A canvas is listed exactly while it owns a DC: CreateHandle adds it and FreeContext removes it.
std::vector<TBitmapCanvas*>& CanvasList() {
  static auto* list = new std::vector<TBitmapCanvas*>;
  return *list;
}

// A memory DC with a bitmap selected, for the duration of a scope.
using SelectedBitmap = platform::BitmapDc;

// The pixels of any bitmap as top-down 32-bit values (0xAARRGGBB).
std::vector<uint32_t> ReadPixels32(HBITMAP bitmap, int width, int height) {
  // The product is taken in size_t so large dimensions do not overflow int; GetDIBits converts
  // whatever format the bitmap has into 32-bit top-down rows.
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
  BITMAPINFO info = platform::TopDownBitmapInfo32(width, height);
  const platform::OwnedDc dc(CreateCompatibleDC(nullptr));
  GetDIBits(dc.get(), bitmap, 0, static_cast<UINT>(height), pixels.data(), &info, DIB_RGB_COLORS);
  return pixels;
}

// The reverse of ReadPixels32: SetDIBits converts the 32-bit rows into the target bitmap's own
// format.
void WritePixels32(HBITMAP bitmap, int width, int height, const std::vector<uint32_t>& pixels) {
  BITMAPINFO info = platform::TopDownBitmapInfo32(width, height);
  const platform::OwnedDc dc(CreateCompatibleDC(nullptr));
  SetDIBits(dc.get(), bitmap, 0, static_cast<UINT>(height), pixels.data(), &info, DIB_RGB_COLORS);
}

// GetDIBColorTable reads the table of the bitmap selected in the DC, hence the selection; the
// count is 0 when the bitmap has no table, and the empty result then makes CreateSection use the
// default table.
std::vector<RGBQUAD> ColorTableOf(HBITMAP bitmap) {
  SelectedBitmap selected(bitmap);
  RGBQUAD colors[256];
  const UINT count = GetDIBColorTable(selected.get(), 0, 256, colors);
  return std::vector<RGBQUAD>(colors, colors + count);
}

}  // namespace

// Rounds the row's bit length up to a multiple of alignment bits, then converts to bytes: 10
// pixels at 24 bits with alignment 32 gives 240 bits, rounded to 256, so 32 bytes. Alignment 0 or
// less means byte alignment.
int BytesPerScanline(int pixelsPerScanline, int bitsPerPixel, int alignment) {
  if (alignment <= 0) alignment = 8;
  const long long bits = static_cast<long long>(pixelsPerScanline) * bitsPerPixel;
  return static_cast<int>(((bits + alignment - 1) / alignment) * alignment / 8);
}

// pf15bit is stored in 16-bit pixels; device and any other formats give 0, which CreateSection
// rejects and palette checks treat as no table.
int PixelFormatBits(TPixelFormat format) {
  switch (format) {
    case pf1bit: return 1;
    case pf4bit: return 4;
    case pf8bit: return 8;
    case pf15bit:
    case pf16bit: return 16;
    case pf24bit: return 24;
    case pf32bit: return 32;
    default: return 0;
  }
}

namespace vcl::detail {

// 1 bit gives black and white, 4 bits the 16 base colours, and 8 bits those 16 plus a 6x6x6 cube
// in steps of 51 (232 entries) topped up with grays to 256.
std::vector<RGBQUAD> DefaultColorTable(int bitsPerPixel) {
  auto quad = [](BYTE r, BYTE g, BYTE b) { return RGBQUAD{b, g, r, 0}; };
  if (bitsPerPixel == 1) return {quad(0, 0, 0), quad(255, 255, 255)};
  std::vector<RGBQUAD> table = {
      quad(0, 0, 0),       quad(128, 0, 0),   quad(0, 128, 0),   quad(128, 128, 0),
      quad(0, 0, 128),     quad(128, 0, 128), quad(0, 128, 128), quad(192, 192, 192),
      quad(128, 128, 128), quad(255, 0, 0),   quad(0, 255, 0),   quad(255, 255, 0),
      quad(0, 0, 255),     quad(255, 0, 255), quad(0, 255, 255), quad(255, 255, 255)};
  if (bitsPerPixel == 4) return table;
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b)
        table.push_back(quad(static_cast<BYTE>(r * 51), static_cast<BYTE>(g * 51), static_cast<BYTE>(b * 51)));
  // 24 grays between the cube's steps.
  for (int i = 1; table.size() < 256; ++i) {
    // i = 1 gives 10 and i = 24 gives 244.
    const BYTE level = static_cast<BYTE>(i * 255 / 25);
    table.push_back(quad(level, level, level));
  }
  return table;
}

HBITMAP CreateSection(TPixelFormat format, int width, int height, bool topDown, const std::vector<RGBQUAD>& colors,
                      void** bits) {
  const int depth = PixelFormatBits(format);
  if (depth == 0) throw EInvalidGraphic("Invalid pixel format");
  // Room for the header plus 256 entries covers both the three bitfield masks and a full palette.
  std::vector<uint8_t> buffer(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
  auto* info = reinterpret_cast<BITMAPINFO*>(buffer.data());
  info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info->bmiHeader.biWidth = width;
  info->bmiHeader.biHeight = topDown ? -height : height;
  info->bmiHeader.biPlanes = 1;
  info->bmiHeader.biBitCount = static_cast<WORD>(depth);
  info->bmiHeader.biCompression = BI_RGB;
  uint8_t* after = buffer.data() + sizeof(BITMAPINFOHEADER);
  // pf16bit uses 5-6-5 masks; pf15bit stays BI_RGB at 16 bits, the 5-5-5 layout GDI assumes there.
  if (format == pf16bit) {
    info->bmiHeader.biCompression = BI_BITFIELDS;
    const DWORD masks[3] = {0xF800, 0x07E0, 0x001F};
    std::memcpy(after, masks, sizeof(masks));
  } else if (depth <= 8) {
    std::vector<RGBQUAD> table = colors.empty() ? DefaultColorTable(depth) : colors;
    // A table longer than the depth allows is cut: 256 entries become 16 for 4 bits.
    table.resize(std::min<size_t>(table.size(), size_t{1} << depth));
    info->bmiHeader.biClrUsed = static_cast<DWORD>(table.size());
    std::memcpy(after, table.data(), table.size() * sizeof(RGBQUAD));
  }
  // The pixel memory returned through bits belongs to the section and goes away with the handle.
  HBITMAP bitmap = CreateDIBSection(nullptr, info, DIB_RGB_COLORS, bits, nullptr, 0);
  if (!bitmap) throw EOutOfResources("Cannot create a bitmap of " + std::to_string(width) + " x " + std::to_string(height) + " pixels");
  return bitmap;
}

}  // namespace vcl::detail

// ---- canvas ---------------------------------------------------------------------------

TBitmapCanvas::~TBitmapCanvas() { FreeContext(); }

// Created on demand; the DC's previous bitmap is kept so FreeContext can select it back before
// deleting the DC. An empty bitmap gets a DC with no bitmap of its own selected.
void TBitmapCanvas::CreateHandle() {
  if (FContext) return;
  HBITMAP bitmap = FBitmap->Handle();
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) throw EOutOfResources("Cannot create a memory device context");
  FOldBitmap = bitmap ? SelectObject(dc, bitmap) : nullptr;
  FContext = dc;
  SetHandle(dc);
  std::lock_guard<std::mutex> guard(CanvasListLock());
  CanvasList().push_back(this);
}

// Unlisting comes first, under the lock; selecting the old bitmap back frees the bitmap for
// selection elsewhere or deletion. A second call does nothing.
void TBitmapCanvas::FreeContext() {
  if (!FContext) return;
  {
    std::lock_guard<std::mutex> guard(CanvasListLock());
    auto& list = CanvasList();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
  SetHandle(nullptr);
  if (FOldBitmap) SelectObject(FContext, FOldBitmap);
  DeleteDC(FContext);
  FContext = nullptr;
  FOldBitmap = nullptr;
}

// The list is copied and the lock released before freeing, because FreeContext takes the same
// non-recursive mutex to unlist itself.
void FreeMemoryContexts() {
  std::vector<TBitmapCanvas*> canvases;
  {
    std::lock_guard<std::mutex> guard(CanvasListLock());
    canvases = CanvasList();
  }
  for (TBitmapCanvas* canvas : canvases) {
    // A locked canvas is in use on some thread: it keeps its DC.
    if (!canvas->TryLock()) continue;
    canvas->FreeContext();
    canvas->Unlock();
  }
}

// ---- bitmap ---------------------------------------------------------------------------

TBitmap::TBitmap() = default;

TBitmap::TBitmap(int width, int height, TPixelFormat format) {
  // The format is set first so the handle SetSize creates already has it.
  FPixelFormat = format;
  SetSize(width, height);
}

TBitmap::~TBitmap() {
  // The canvas goes first so its DC lets go of the bitmap before the handle is deleted.
  FCanvas.reset();
  if (FHandle) DeleteObject(FHandle);
}

void TBitmap::DetachCanvas() {
  // Only the DC is freed; the canvas object stays.
  if (FCanvas) FCanvas->FreeContext();
}

// Takes ownership of handle and resets every layout field before reading them back from GDI; a
// null handle leaves an empty bitmap, keeping the handle type and format as they were.
void TBitmap::Adopt(HBITMAP handle) {
  DetachCanvas();
  if (FHandle && FHandle != handle) DeleteObject(FHandle);
  FHandle = handle;
  FBits = nullptr;
  FStride = 0;
  FTopDown = false;
  FWidth = FHeight = 0;
  if (!handle) return;
  DIBSECTION section{};
  const int size = GetObjectA(handle, sizeof(section), &section);
  FWidth = section.dsBm.bmWidth;
  FHeight = section.dsBm.bmHeight;
  // GetObject fills a whole DIBSECTION only for a DIB section; for a device bitmap it returns the
  // smaller BITMAP size.
  if (size == static_cast<int>(sizeof(DIBSECTION))) {
    FHandleType = bmDIB;
    FBits = static_cast<uint8_t*>(section.dsBm.bmBits);
    FStride = section.dsBm.bmWidthBytes;
    FTopDown = section.dsBmih.biHeight < 0;
    switch (section.dsBm.bmBitsPixel) {
      case 1: FPixelFormat = pf1bit; break;
      case 4: FPixelFormat = pf4bit; break;
      case 8: FPixelFormat = pf8bit; break;
      // A green mask of 0x07E0 means 5-6-5 (pf16bit); any other mask, including none, counts as
      // pf15bit.
      case 16: FPixelFormat = section.dsBitfields[1] == 0x07E0 ? pf16bit : pf15bit; break;
      case 24: FPixelFormat = pf24bit; break;
      default: FPixelFormat = pf32bit; break;
    }
  } else {
    FHandleType = bmDDB;
    FPixelFormat = section.dsBm.bmBitsPixel == 1 ? pf1bit : pfDevice;
  }
}

TCanvas* TBitmap::Canvas() {
  if (!FCanvas) {
    FCanvas = std::make_unique<TBitmapCanvas>(this);
    // Drawing on the canvas is reported as a change of the bitmap.
    FCanvas->SetOnChange(TNotifyEvent(this, &TBitmap::CanvasChanged));
  }
  return FCanvas.get();
}

void TBitmap::CanvasChanged(TObject*) { Changed(this); }

HBITMAP TBitmap::Handle() { return FHandle; }

void TBitmap::SetHandle(HBITMAP value) {
  if (value == FHandle) return;
  // The bitmap takes ownership of value, and Adopt deletes the previous handle.
  if (value && GetObjectType(value) != OBJ_BITMAP) throw EInvalidGraphic("Invalid bitmap handle");
  Adopt(value);
  Changed(this);
}

HBITMAP TBitmap::ReleaseHandle() {
  DetachCanvas();
  HBITMAP handle = FHandle;
  // Clearing FHandle first keeps Adopt from deleting the handle now owned by the caller; no change
  // is reported.
  FHandle = nullptr;
  Adopt(nullptr);
  return handle;
}

void TBitmap::SetHandleType(TBitmapHandleType value) {
  // Without a handle the type is only recorded; with one, the bitmap is converted, to pfDevice or
  // to pf32bit.
  if (value == FHandleType || !FHandle) {
    FHandleType = value;
    return;
  }
  SetPixelFormat(value == bmDDB ? pfDevice : pf32bit);
}

void TBitmap::SetSize(int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  // A positive size with no handle yet falls through, so a bitmap whose format was set before its
  // size gets its handle here.
  if (width == FWidth && height == FHeight && (FHandle || width == 0 || height == 0)) return;
  // A zero dimension frees the handle but keeps the requested size, so 0 x 40 stays 0 x 40.
  if (width == 0 || height == 0) {
    // An empty bitmap keeps its format for the next size.
    const TPixelFormat format = FPixelFormat;
    Adopt(nullptr);
    FWidth = width;
    FHeight = height;
    FPixelFormat = format;
    Changed(this);
    return;
  }
  const TPixelFormat format = FPixelFormat;
  DetachCanvas();  // the old bitmap is read through DCs of our own below
  HBITMAP created;
  // pfDevice and pfCustom both yield a bitmap compatible with the display; afterwards pfCustom is
  // recorded as pfDevice.
  if (format == pfDevice || format == pfCustom) {
    HDC screen = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    created = CreateCompatibleBitmap(screen, width, height);
    DeleteDC(screen);
    if (!created) throw EOutOfResources("Cannot create a bitmap");
  } else {
    void* bits = nullptr;
    std::vector<RGBQUAD> colors;
    // The old palette carries over, and orientation is kept only when there was an old handle.
    if (FHandle && PixelFormatBits(format) <= 8 && FHandleType == bmDIB) colors = ColorTableOf(FHandle);
    created = vcl::detail::CreateSection(format, width, height, FTopDown && FHandle, colors, &bits);
  }
  {
    // New pixels are white; the old picture keeps its place at the top left.
    SelectedBitmap target(created);
    RECT all{0, 0, width, height};
    FillRect(target.get(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    if (FHandle) {
      SelectedBitmap source(FHandle);
      // Only the overlap is copied: 100 x 50 grown to 80 x 60 copies 80 x 50, leaving the bottom
      // 10 rows white.
      BitBlt(target.get(), 0, 0, std::min(width, FWidth), std::min(height, FHeight), source.get(), 0, 0, SRCCOPY);
    }
  }
  Adopt(created);
  if (format == pfCustom) FPixelFormat = pfDevice;
  Changed(this);
}

void TBitmap::SetPixelFormat(TPixelFormat value) {
  if (value == pfCustom) throw EInvalidGraphic("Invalid pixel format");
  // Nothing to do when the format matches and the handle type agrees with it (DIB for every format
  // but pfDevice).
  if (value == FPixelFormat && (FHandleType == bmDIB) == (value != pfDevice)) return;
  if (!FHandle) {
    FPixelFormat = value;
    FHandleType = value == pfDevice ? bmDDB : bmDIB;
    return;
  }
  DetachCanvas();
  // Conversion goes through 32-bit pixels: read everything, build the new handle, write the pixels
  // back into it.
  const std::vector<uint32_t> pixels = ReadPixels32(FHandle, FWidth, FHeight);
  std::vector<RGBQUAD> colors;
  const int depth = PixelFormatBits(value);
  // 4-bit to 8-bit keeps the 16 existing entries; any other case gets the default table.
  if (depth > 0 && depth <= 8 && FHandleType == bmDIB && PixelFormatBits(FPixelFormat) <= depth)
    colors = ColorTableOf(FHandle);  // a wider table keeps every colour exactly
  HBITMAP created;
  if (value == pfDevice) {
    HDC screen = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    created = CreateCompatibleBitmap(screen, FWidth, FHeight);
    DeleteDC(screen);
    if (!created) throw EOutOfResources("Cannot create a bitmap");
  } else {
    void* bits = nullptr;
    created = vcl::detail::CreateSection(value, FWidth, FHeight, FTopDown, colors, &bits);
  }
  WritePixels32(created, FWidth, FHeight, pixels);
  Adopt(created);
  Changed(this);
}

void TBitmap::SetAlphaFormat(TAlphaFormat value) {
  if (value == FAlphaFormat) return;
  FAlphaFormat = value;
  Changed(this);
}

void* TBitmap::ScanLine(int row) {
  if (!FHandle || row < 0 || row >= FHeight) throw EInvalidGraphic("Scan line index out of range");
  // Direct row access needs a DIB: a device bitmap becomes pf32bit, a monochrome one stays pf1bit.
  if (FHandleType == bmDDB) SetPixelFormat(FPixelFormat == pf1bit ? pf1bit : pf32bit);
  if (!FBits) SetPixelFormat(pf32bit);
  // Pending GDI drawing must land in memory before the caller touches it.
  GdiFlush();
  // Bottom-up sections store the last row first: with height 10, row 0 is stored row 9, at offset
  // 9 * stride. The pointer lasts only until the handle is replaced.
  const int stored = FTopDown ? row : FHeight - 1 - row;
  return FBits + static_cast<size_t>(stored) * FStride;
}

TColor TBitmap::TransparentColor() {
  if (FTransparentColor != clDefault) return FTransparentColor;
  if (!FHandle) return clDefault;
  // The automatic colour is that of the bottom-left pixel.
  const TColor color = Canvas()->Pixels(0, FHeight - 1);
  // No pixel value from the canvas is reported as no fixed colour.
  return color == clNone ? clDefault : color;
}

void TBitmap::SetTransparentColor(TColor value) {
  if (value == FTransparentColor) return;
  FTransparentColor = value;
  // The mode follows the colour: clDefault means automatic, any other colour fixed.
  FTransparentMode = value == clDefault ? tmAuto : tmFixed;
  Changed(this);
}

void TBitmap::SetTransparentMode(TTransparentMode value) {
  if (value == FTransparentMode) return;
  if (value == tmAuto)
    SetTransparentColor(clDefault);
  else
    SetTransparentColor(TransparentColor());
}

void TBitmap::Dormant() { DetachCanvas(); }

void TBitmap::Assign(TPersistent* source) {
  // A null source empties the bitmap; another graphic class goes to the base class, and assigning
  // to itself does nothing.
  if (!source) {
    Adopt(nullptr);
    Changed(this);
    return;
  }
  auto* bitmap = dynamic_cast<TBitmap*>(source);
  if (!bitmap) {
    inherited::Assign(source);
    return;
  }
  if (bitmap == this) return;
  FTransparent = bitmap->FTransparent;
  FTransparentColor = bitmap->FTransparentColor;
  FTransparentMode = bitmap->FTransparentMode;
  FAlphaFormat = bitmap->FAlphaFormat;
  if (!bitmap->FHandle) {
    Adopt(nullptr);
    FPixelFormat = bitmap->FPixelFormat;
    FWidth = bitmap->FWidth;
    FHeight = bitmap->FHeight;
    Changed(this);
    return;
  }
  // A copy of the handle in the same format and orientation.
  bitmap->DetachCanvas();
  HBITMAP created;
  if (bitmap->FHandleType == bmDIB) {
    void* bits = nullptr;
    std::vector<RGBQUAD> colors;
    if (PixelFormatBits(bitmap->FPixelFormat) <= 8) colors = ColorTableOf(bitmap->FHandle);
    created = vcl::detail::CreateSection(bitmap->FPixelFormat, bitmap->FWidth, bitmap->FHeight, bitmap->FTopDown,
                                         colors, &bits);
    GdiFlush();
    // The new section has the same format, width and orientation, so its stride equals the
    // source's and the whole pixel block copies at once.
    std::memcpy(bits, bitmap->FBits, static_cast<size_t>(bitmap->FStride) * bitmap->FHeight);
  } else {
    HDC screen = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    // A monochrome device bitmap stays monochrome; any other becomes compatible with the display.
    created = bitmap->FPixelFormat == pf1bit ? CreateBitmap(bitmap->FWidth, bitmap->FHeight, 1, 1, nullptr)
                                             : CreateCompatibleBitmap(screen, bitmap->FWidth, bitmap->FHeight);
    DeleteDC(screen);
    if (!created) throw EOutOfResources("Cannot create a bitmap");
    SelectedBitmap target(created);
    SelectedBitmap from(bitmap->FHandle);
    BitBlt(target.get(), 0, 0, bitmap->FWidth, bitmap->FHeight, from.get(), 0, 0, SRCCOPY);
  }
  Adopt(created);
  Changed(this);
}

void TBitmap::Draw(TCanvas* canvas, const TRect& rect) {
  if (!FHandle) return;
  HDC dc = canvas->Handle();
  // The bitmap can be selected into one DC at a time: read it through its canvas's DC when
  // that exists, else through a private one.
  std::optional<SelectedBitmap> own;
  HDC sourceDc;
  if (FCanvas && FCanvas->HandleAllocated()) {
    sourceDc = FCanvas->Handle();
  } else {
    own.emplace(FHandle);
    sourceDc = own->get();
  }
  const int oldMode = GetStretchBltMode(dc);
  const bool stretched = rect.Width() != FWidth || rect.Height() != FHeight;
  // BLACKONWHITE combines the pixels that collapse when shrinking, which darkens colour images;
  // monochrome images keep it.
  if (stretched && oldMode == BLACKONWHITE && FPixelFormat != pf1bit) SetStretchBltMode(dc, COLORONCOLOR);
  if (Transparent()) {
    // TransparentBlt takes an RGB key, so the colour is resolved and its top byte cleared.
    const COLORREF key = ColorToRGB(TransparentColor()) & 0xFFFFFF;
    TransparentBlt(dc, rect.Left, rect.Top, rect.Width(), rect.Height(), sourceDc, 0, 0, FWidth, FHeight, key);
  } else if (FPixelFormat == pf32bit && FAlphaFormat != afIgnored) {
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    if (FAlphaFormat == afPremultiplied) {
      AlphaBlend(dc, rect.Left, rect.Top, rect.Width(), rect.Height(), sourceDc, 0, 0, FWidth, FHeight, blend);
    } else {
      // Straight alpha: blend from a premultiplied copy.
      TBitmap copy(FWidth, FHeight, pf32bit);
      for (int y = 0; y < FHeight; ++y) {
        const auto* from = static_cast<const uint8_t*>(ScanLine(y));
        auto* to = static_cast<uint8_t*>(copy.ScanLine(y));
        for (int x = 0; x < FWidth; ++x) {
          const int a = from[4 * x + 3];
          // Premultiplying rounds to nearest: colour 200 at alpha 128 gives (25600 + 127) / 255 =
          // 100.
          for (int c = 0; c < 3; ++c) to[4 * x + c] = static_cast<uint8_t>((from[4 * x + c] * a + 127) / 255);
          to[4 * x + 3] = static_cast<uint8_t>(a);
        }
      }
      SelectedBitmap premultiplied(copy.FHandle);
      AlphaBlend(dc, rect.Left, rect.Top, rect.Width(), rect.Height(), premultiplied.get(), 0, 0, FWidth, FHeight,
                 blend);
    }
  } else {
    StretchBlt(dc, rect.Left, rect.Top, rect.Width(), rect.Height(), sourceDc, 0, 0, FWidth, FHeight,
               static_cast<DWORD>(canvas->CopyMode()));
  }
  // The stretch mode is put back so the target canvas is left as it was found.
  if (GetStretchBltMode(dc) != oldMode) SetStretchBltMode(dc, oldMode);
}

// The data is a 32-bit byte count followed by that many bytes of the saved image, copied into
// memory and loaded from there; a count of 0 loads an empty stream.
void TBitmap::ReadData(TStream& stream) {
  int32_t size = 0;
  stream.ReadBuffer(&size, sizeof(size));
  if (size < 0) throw EInvalidGraphic("Bitmap image is not valid");
  TMemoryStream data;
  if (size > 0) data.CopyFrom(stream, size);
  data.SetPosition(0);
  LoadFromStream(data);
}

// Mirrors ReadData: the saved image's size, then its bytes.
void TBitmap::WriteData(TStream& stream) {
  TMemoryStream data;
  SaveToStream(data);
  const int32_t size = static_cast<int32_t>(data.Size());
  stream.WriteBuffer(&size, sizeof(size));
  if (size > 0) stream.WriteBuffer(data.Memory(), size);
}
