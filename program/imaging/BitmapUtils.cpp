/*
 * Implements the bitmap helpers declared in the header: loaders that turn a file into a
 * TGPGraphic, TBitmap or TPNGImage, grayed drawing and grayed copies, alpha setting, and raw row
 * copies between bitmaps. The pixel routines work directly on ScanLine rows, with 24-bit pixels as
 * three bytes and 32-bit pixels as four, in blue, green, red (and alpha) order. Before any row is
 * touched, rectangles are passed through ClipToBitmap or ClipSpan. GrayBitmap does the graying for
 * CreatePartBitmap, and CopyBitmapRect32 does the copying for that function's 32-bit mode.
 */
#include "program/imaging/BitmapUtils.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/gdi/DC.h"
#include "platform/gdi/Objects.h"
#include "platform/gdiplus/Gdiplus.h"
#include "platform/kernel/RegularFile.h"
#include "program/imaging/ColorBlend.h"

namespace {

// rect clipped to a bitmap of the given size; empty when nothing is left.
TRect ClipToBitmap(const TRect& rect, int width, int height) {
  TRect clipped;
  clipped.Left = std::clamp<LONG>(rect.Left, 0, width);
  clipped.Top = std::clamp<LONG>(rect.Top, 0, height);
  // Right and Bottom are clamped from the already clipped Left and Top, so the result is never
  // inverted: (-10, 5, 50, 3) in a 40 x 40 bitmap gives (0, 5, 40, 5), which has zero height.
  clipped.Right = std::clamp<LONG>(rect.Right, clipped.Left, width);
  clipped.Bottom = std::clamp<LONG>(rect.Bottom, clipped.Top, height);
  return clipped;
}

// The gray of a colour, in the rounding the skins were drawn for.
uint8_t Gray(uint8_t red, uint8_t green, uint8_t blue) {
  // The weights are out of 256 and sum to 256, and the 128 rounds the result: white (255, 255,
  // 255) gives (256 * 255 + 128) >> 8 = 255, so the result always fits a byte.
  return static_cast<uint8_t>((77 * red + 150 * green + 29 * blue + 128) >> 8);
}

// Colour matrix of the grayed drawing: each colour channel 0.299 R + 0.587 G + 0.114 B.
ColorMatrix GrayMatrix() {
  // Rows 0 to 2 feed red, green and blue into all three output columns alike, so each channel gets
  // the same gray; m[3][3] passes alpha through, and m[4][4] is the matrix's constant 1.
  ColorMatrix m{};
  for (int column = 0; column < 3; ++column) {
    m.m[0][column] = 0.299f;
    m.m[1][column] = 0.587f;
    m.m[2][column] = 0.114f;
  }
  m.m[3][3] = 1;
  m.m[4][4] = 1;
  return m;
}

}  // namespace

// ---- loaders ----------------------------------------------------------------------------

TGPGraphic* LoadGPGraphicFile(const AnsiString& fileName) {
  try {
    // Any std::exception from opening or decoding becomes nullptr, and the unique_ptr frees a
    // half-loaded graphic.
    TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
    auto graphic = std::make_unique<TGPGraphic>();
    graphic->SetBitmapMode(true);
    graphic->LoadFromStream(stream);
    return graphic.release();
  } catch (const std::exception&) {
    return nullptr;
  }
}

TGraphic* LoadImageAsBitmap(const AnsiString& fileName) {
  auto picture = std::make_unique<TPNGImage>();
  try {
    picture->LoadFromFile(fileName);
  } catch (const std::exception&) {
    return nullptr;
  }
  TGPImage* image = picture->GetGPImage();
  if (!image) return nullptr;
  try {
    // An image with several frame dimensions is not converted; the TPNGImage itself is released to
    // the caller.
    if (image->GetFrameDimensionsCount() > 1) return picture.release();
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->Assign(picture.get());
    // The result is 32-bit only when GDI+ reports an alpha channel, so an opaque PNG costs no
    // alpha byte per pixel.
    bitmap->SetPixelFormat((image->GetFlags() & ImageFlagsHasAlpha) ? pf32bit : pf24bit);
    return bitmap.release();
  } catch (const std::exception&) {
    // A half-converted bitmap is of no use to anyone.
    return nullptr;
  }
}

void LoadBitmapFromBmpFile(TBitmap& bitmap, const AnsiString& fileName) {
  // The size is checked before anything is read, so an oversized file never reaches the decoder.
  TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
  // The whole file is read into memory before it is decoded.
  if (stream.Size() > static_cast<int64_t>(platform::kMaxPictureFileBytes))
    throw EInvalidGraphic("Cannot load '" + fileName + "': it is larger than " +
                          platform::SizeLimitText(platform::kMaxPictureFileBytes));
  try {
    bitmap.LoadFromStream(stream);
  } catch (EInvalidGraphic& e) {
    // Only decoding errors get the file name prepended; other exception types pass through
    // unchanged.
    throw EInvalidGraphic("Cannot load '" + fileName + "': " + e.Message());
  }
}

TBitmap* LoadBitmapFile(const AnsiString& fileName) {
  auto bitmap = std::make_unique<TBitmap>();
  LoadBitmapFromBmpFile(*bitmap, fileName);
  // The result is forced to 24 bits, which drops any alpha a 32-bit BMP carried.
  bitmap->SetPixelFormat(pf24bit);
  return bitmap.release();
}

// ---- drawing ----------------------------------------------------------------------------

void DrawGraphicGrayed(TCanvas* canvas, TGraphic* graphic, const TRect& rect) {
  if (!canvas || !graphic) return;
  if (auto* picture = dynamic_cast<TGPGraphic*>(graphic)) {
    if (!picture->GetGPImage()) return;
    TGPGraphics graphics(canvas->Handle());
    TGPImageAttributes attributes;
    attributes.SetColorMatrix(GrayMatrix(), ColorAdjustTypeBitmap);
    // The whole source picture, in pixels, is scaled into rect, and the gray matrix applies to
    // bitmap drawing.
    graphics.DrawImage(picture->GetGPImage(), MakeRect(rect), 0, 0, picture->Width(), picture->Height(), UnitPixel,
                       &attributes);
    return;
  }
  // The 24-bit copy leaves the caller's graphic and its format untouched.
  TBitmap copy;
  copy.Assign(graphic);
  copy.SetPixelFormat(pf24bit);
  canvas->StretchDraw(rect, &copy);
}

void StretchDrawToDC(TGraphic* graphic, HDC dc, const TRect& rect) {
  TCanvas canvas;
  canvas.SetHandle(dc);
  // The handle is detached on both the normal and the exception path, so the TCanvas never holds
  // the caller's DC past this call.
  try {
    canvas.StretchDraw(rect, graphic);
  } catch (...) {
    canvas.SetHandle(nullptr);
    throw;
  }
  canvas.SetHandle(nullptr);
}

// ---- copies and alpha -------------------------------------------------------------------

void GrayBitmap(TBitmap* bitmap, TColor transparentColor) {
  if (!bitmap || bitmap->Empty()) return;
  // The caller's bitmap is converted in place, so it changes format even if no pixel ends up
  // grayed.
  if (bitmap->PixelFormat() != pf24bit && bitmap->PixelFormat() != pf32bit) bitmap->SetPixelFormat(pf24bit);
  const int step = bitmap->PixelFormat() == pf32bit ? 4 : 3;
  const bool all = transparentColor == clNone;
  const COLORREF key = all ? 0 : ColorToRGB(transparentColor);
  for (int y = 0; y < bitmap->Height(); ++y) {
    auto* pixel = static_cast<uint8_t*>(bitmap->ScanLine(y));
    for (int x = 0; x < bitmap->Width(); ++x, pixel += step) {
      const uint8_t blue = pixel[0], green = pixel[1], red = pixel[2];
      // This rebuilds the COLORREF layout 0x00BBGGRR from the stored blue, green, red bytes so it
      // compares with ColorToRGB: a pure red pixel gives 255.
      if (!all && static_cast<COLORREF>(red + green * 256 + blue * 65536) == key) continue;
      // In 32-bit pixels the alpha byte at pixel[3] is left as it was.
      pixel[0] = pixel[1] = pixel[2] = Gray(red, green, blue);
    }
  }
}

TBitmap* CreatePartBitmap(TBitmap* source, const TRect& rect, int mode, TColor) {
  if (!source) return nullptr;
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetPixelFormat(mode == 2 ? pf32bit : pf24bit);
  // A rect with negative width or height yields a zero-size bitmap instead of failing.
  bitmap->SetSize(std::max<LONG>(rect.Right - rect.Left, 0), std::max<LONG>(rect.Bottom - rect.Top, 0));
  if (mode == 2) {
    // Mode 2 keeps the source's alpha, and clipping is left to CopyBitmapRect32.
    CopyBitmapRect32(source, bitmap.get(), rect, 0, 0);
    GrayBitmap(bitmap.get(), clNone);
  } else {
    // The copy's own transparent colour is the key, so a colour-keyed skin part stays keyed.
    bitmap->Canvas()->CopyRect(bitmap->Canvas()->ClipRect(), source->Canvas(), rect);
    GrayBitmap(bitmap.get(), bitmap->TransparentColor());
  }
  return bitmap.release();
}

void SetBitmapAlpha(TBitmap* bitmap, uint8_t alpha) {
  if (!bitmap || bitmap->PixelFormat() != pf32bit) return;
  SetBitmapAlphaRect(bitmap, TRect(0, 0, bitmap->Width(), bitmap->Height()), alpha);
}

void SetBitmapAlphaRect(TBitmap* bitmap, const TRect& rect, uint8_t alpha) {
  if (!bitmap || bitmap->PixelFormat() != pf32bit || bitmap->Empty()) return;
  const TRect r = ClipToBitmap(rect, bitmap->Width(), bitmap->Height());
  for (LONG y = r.Top; y < r.Bottom; ++y) {
    auto* row = static_cast<uint8_t*>(bitmap->ScanLine(y));
    // Byte 3 of each four-byte pixel is the alpha.
    for (LONG x = r.Left; x < r.Right; ++x) row[x * 4 + 3] = alpha;
  }
}

void CopyBitmapPixels(TBitmap* dest, TBitmap* source) {
  if (!dest || !source || dest->Empty() || source->Empty()) return;
  if (dest->Width() != source->Width() || dest->Height() != source->Height() ||
      dest->PixelFormat() != source->PixelFormat())
    return;
  int bytes;
  // A 24-bit row is padded to a 32-bit boundary: a width of 5 gives 15 bytes of pixels in a
  // 16-byte row, and the whole padded row is copied.
  if (source->PixelFormat() == pf24bit) bytes = BytesPerScanline(source->Width(), 24, 32);
  else if (source->PixelFormat() == pf32bit) bytes = source->Width() * 4;
  else return;
  for (int y = 0; y < source->Height(); ++y) std::memcpy(dest->ScanLine(y), source->ScanLine(y), static_cast<size_t>(bytes));
}

bool CopyBitmapRect(TBitmap* source, const TRect& rect, TBitmap* dest) {
  if (!source || !dest) return false;
  const int bits = PixelFormatBits(source->PixelFormat());
  // When false is returned, dest has not been changed.
  if (bits == 0) return false;
  const TRect r = ClipToBitmap(rect, source->Width(), source->Height());
  const int width = r.Right - r.Left, height = r.Bottom - r.Top;
  dest->SetPixelFormat(source->PixelFormat());
  // dest is resized even when the clipped rectangle is empty; the function then returns true with
  // a zero-size dest.
  dest->SetSize(width, height);
  if (width == 0 || height == 0) return true;
  for (int i = 0; i < height; ++i) {
    const auto* from = static_cast<const uint8_t*>(source->ScanLine(r.Top + i));
    auto* to = static_cast<uint8_t*>(dest->ScanLine(i));
    if (bits >= 8) {
      // For formats of 8 or more bits, each row is a single memcpy starting bits/8 * Left bytes
      // into the source row.
      std::memcpy(to, from + static_cast<size_t>(bits / 8) * r.Left, static_cast<size_t>(bits / 8) * width);
      continue;
    }
    // 1 and 4 bits: pixel by pixel, so a rectangle may start anywhere in a byte.
    const int perByte = 8 / bits, mask = (1 << bits) - 1;
    // The row is zeroed first because the pixels are OR-ed into it.
    std::memset(to, 0, static_cast<size_t>(BytesPerScanline(width, bits, 32)));
    for (int x = 0; x < width; ++x) {
      const int sx = r.Left + x;
      const int value = (from[sx / perByte] >> ((perByte - 1 - sx % perByte) * bits)) & mask;
      to[x / perByte] |= static_cast<uint8_t>(value << ((perByte - 1 - x % perByte) * bits));
    }
  }
  return true;
}

void CopyBitmapRect32(TBitmap* source, TBitmap* dest, const TRect& rect, int destY, int destX) {
  if (!source || !dest || source->PixelFormat() != pf32bit || dest->PixelFormat() != pf32bit) return;
  if (source->Empty() || dest->Empty()) return;
  int sourceX = rect.Left, sourceY = rect.Top;
  int width = rect.Right - rect.Left, height = rect.Bottom - rect.Top;
  imaging::detail::ClipSpan(sourceX, destX, width, source->Width(), dest->Width());
  imaging::detail::ClipSpan(sourceY, destY, height, source->Height(), dest->Height());
  // The width > 0 guard stops the copy when horizontal clipping leaves nothing.
  for (int i = 0; i < height && width > 0; ++i) {
    const auto* from = static_cast<const uint8_t*>(source->ScanLine(sourceY + i)) + sourceX * 4;
    auto* to = static_cast<uint8_t*>(dest->ScanLine(destY + i)) + destX * 4;
    std::memcpy(to, from, static_cast<size_t>(width) * 4);
  }
}

bool GPBitmapFromHBitmap32(HBITMAP bitmap, TGPBitmap*& gpBitmap) {
  // GetDIBits needs a DC; a memory DC compatible with the screen is enough.
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return false;
  // A whole BITMAPINFO: the header and room for masks or a 256-entry colour table, which
  // GetDIBits may fill.
  std::vector<uint8_t> infoBlock(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD), 0);
  auto* info = reinterpret_cast<BITMAPINFO*>(infoBlock.data());
  info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bool done = false;
  try {
    // The first call, with no bits buffer, only fills the header, which gives the depth and size
    // before any memory is allocated.
    if (GetDIBits(dc, bitmap, 0, 0, nullptr, info, DIB_RGB_COLORS) != 0 && info->bmiHeader.biBitCount == 32 &&
        info->bmiHeader.biWidth > 0 && info->bmiHeader.biHeight != 0) {
      const int width = info->bmiHeader.biWidth;
      // A negative biHeight means top-down rows.
      const int height = std::abs(info->bmiHeader.biHeight);
      const bool bottomUp = info->bmiHeader.biHeight > 0;
      const size_t rowBytes = static_cast<size_t>(width) * 4;
      std::vector<uint8_t> buffer(rowBytes * static_cast<size_t>(height));
      // Asking for BI_RGB gives plain rows of width * 4 bytes without bitfield masks; 32-bit rows
      // never need padding.
      info->bmiHeader.biCompression = BI_RGB;
      // Anything short of every scan line counts as a failure, and no bitmap is made.
      if (GetDIBits(dc, bitmap, 0, static_cast<UINT>(height), buffer.data(), info, DIB_RGB_COLORS) == height) {
        std::unique_ptr<TGPBitmap> result(new TGPBitmap(width, height, PixelFormat32bppARGB));
        TGPLockedBits locked(*result, GpRect{0, 0, width, height}, ImageLockModeWrite, PixelFormat32bppARGB);
        for (int i = 0; i < height; ++i) {
          // Bottom-up rows are flipped: with height 3, GDI+ row 0 takes buffer row 2.
          const size_t sourceRow = static_cast<size_t>(bottomUp ? height - 1 - i : i);
          std::memcpy(locked.ScanLine(i), buffer.data() + sourceRow * rowBytes, rowBytes);
        }
        // The bits are unlocked before ownership passes out, so the caller gets a usable bitmap;
        // on failure gpBitmap is left untouched.
        locked.Unlock();
        gpBitmap = result.release();
        done = true;
      }
    }
  } catch (...) {
    // The DC is deleted whether the conversion succeeds, fails or throws.
    DeleteDC(dc);
    throw;
  }
  DeleteDC(dc);
  return done;
}
