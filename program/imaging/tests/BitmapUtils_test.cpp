/*
 * Exercises the bitmap helpers: loaders that pick a bitmap kind from the file and refuse FIFOs,
 * devices and oversized files, graying that spares a key colour and the alpha, part bitmaps in
 * keyed and alpha modes, clipped alpha and pixel copies, per-format rectangle copies, conversion
 * of 32-bit handles and grayed drawing. Fixture files are written to temporary paths by the
 * ImagingTestSupport helpers. 32-bit pixels are read straight from scan lines as words whose bytes
 * are B G R A, so hex constants read as 0xAARRGGBB.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "ImagingTestSupport.h"
#include "platform/gdi/Objects.h"
#include "platform/testing/FifoWait.h"
#include "program/imaging/BitmapUtils.h"
#include "program/imaging/LoadBitmapFromFile.h"

using namespace imaging_test;

namespace {

// Indexes 4-byte pixels, so it is only meaningful on pf32bit bitmaps.
uint32_t Pixel32(TBitmap& bitmap, int x, int y) { return static_cast<uint32_t*>(bitmap.ScanLine(y))[x]; }

// Writes the same word to every pixel; the copy tests use it to reset the target between cases.
void Fill32(TBitmap& bitmap, uint32_t bgra) {
  for (int y = 0; y < bitmap.Height(); ++y)
    for (int x = 0; x < bitmap.Width(); ++x) static_cast<uint32_t*>(bitmap.ScanLine(y))[x] = bgra;
}

TEST(BitmapUtils, LoadersPickTheBitmapKind) {
  auto alpha = TempPath("alpha.png");
  WriteFile(alpha, PatternFile(ImageFormatPNG, true));
  auto photo = TempPath("photo.jpg");
  WriteFile(photo, PatternFile(ImageFormatJPEG));
  auto gif = TempPath("loader.gif");
  WriteFile(gif, AnimatedGif());
  auto tiff = TempPath("loader.tif");
  WriteTwoPageTiff(tiff);
  // bitmap says whether a TBitmap is expected; format is the pixel format the loader must choose
  // for that file.
  struct Case {
    std::filesystem::path path;
    bool bitmap;
    TPixelFormat format;
  } cases[] = {// The GIF decoder reports alpha for every GIF (frames are composed over transparency).
               {alpha, true, pf32bit}, {photo, true, pf24bit}, {gif, true, pf32bit}, {tiff, true, pf24bit}};
  for (const Case& c : cases) {
    std::unique_ptr<TGraphic> loaded(LoadImageAsBitmap(c.path.string()));
    ASSERT_NE(loaded, nullptr) << c.path;
    // LoadImageAsBitmap returns a TGraphic, so the cast checks that the kind really is a bitmap.
    auto* bitmap = dynamic_cast<TBitmap*>(loaded.get());
    ASSERT_NE(bitmap, nullptr) << c.path;
    EXPECT_EQ(bitmap->PixelFormat(), c.format) << c.path;
  }
  // A separate load, because the loop checks only the format and not the size that comes through.
  std::unique_ptr<TGraphic> gifBitmap(LoadImageAsBitmap(gif.string()));
  EXPECT_EQ(gifBitmap->Width(), 4);

  // missing is never written; damaged holds a JPEG start-of-image marker followed by junk.
  auto missing = TempPath("missing.png");
  auto damaged = TempPath("damaged.jpg");
  WriteFile(damaged, Bytes{0xFF, 0xD8, 0xFF, 1, 2});
  // The two picture loaders report failure with nullptr rather than throwing.
  EXPECT_EQ(LoadImageAsBitmap(missing.string()), nullptr);
  EXPECT_EQ(LoadImageAsBitmap(damaged.string()), nullptr);
  EXPECT_EQ(LoadGPGraphicFile(missing.string()), nullptr);
  EXPECT_EQ(LoadGPGraphicFile(damaged.string()), nullptr);
  // A PNG with alpha comes back in bitmap mode at its 8-pixel width.
  std::unique_ptr<TGPGraphic> skin(LoadGPGraphicFile(alpha.string()));
  ASSERT_NE(skin, nullptr);
  EXPECT_TRUE(skin->BitmapMode());
  EXPECT_EQ(skin->Width(), 8);

  auto bmp = TempPath("loader.bmp");
  WriteFile(bmp, BmpV5WithAlpha());
  // LoadBitmapFile reads the V5 BMP as 24-bit with red at the origin. Unlike the two loaders
  // above, it throws EFOpenError for a missing file.
  std::unique_ptr<TBitmap> plain(LoadBitmapFile(bmp.string()));
  EXPECT_EQ(plain->PixelFormat(), pf24bit);
  EXPECT_EQ(plain->Canvas()->Pixels(0, 0), clRed);
  EXPECT_THROW(LoadBitmapFile(missing.string()), EFOpenError);
}

// A skin or a timeline picture may name anything: the loaders read only regular files of a
// picture's size, and a FIFO is not waited on.
TEST(BitmapUtils, LoadersReadOnlyRegularFilesOfAPicturesSize) {
  const auto folder = TempPath("not-pictures");
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::string fifo = (folder / "fifo.bmp").string();
  // Opening a FIFO for reading blocks until a writer appears, which is what the loaders must not
  // do.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // /dev/zero never ends, so only a check that the file is regular can turn it away.
  std::filesystem::create_symlink("/dev/zero", folder / "zero.bmp");
  WriteFile(folder / "huge.bmp", BmpV5WithAlpha());
  // One byte over the limit is enough; the contents past the BMP don't matter, because the size is
  // checked before reading.
  std::filesystem::resize_file(folder / "huge.bmp", platform::kMaxPictureFileBytes + 1);
  for (const char* name : {"fifo.bmp", "zero.bmp", "huge.bmp"}) {
    SCOPED_TRACE(name);
    const std::string path = (folder / name).string();
    // A call that waits on the FIFO fails the test instead of hanging it.
    const auto outcome = platform::testing::UnlessItWaitsOn(fifo, [&] {
      std::vector<std::string> results;
      std::unique_ptr<TGraphic> asBitmap(LoadImageAsBitmap(path));
      results.push_back(asBitmap ? "loaded" : "nil");
      std::unique_ptr<TGPGraphic> graphic(LoadGPGraphicFile(path));
      results.push_back(graphic ? "loaded" : "nil");
      // Both throwing loaders are called through one pointer type, and their messages are
      // collected so that one vector holds every result.
      for (auto load : {&LoadBitmapFile, &LoadBitmapFromFile}) {
        try {
          std::unique_ptr<TBitmap> bitmap(load(path));
          results.push_back("loaded");
        } catch (const Exception& e) {
          results.push_back(e.Message());
        }
      }
      return results;
    });
    if (!outcome) continue;
    const std::vector<std::string> results = *outcome;
    EXPECT_EQ(results[0], "nil");
    EXPECT_EQ(results[1], "nil");
    // huge.bmp must be refused for its size; the FIFO and the device must be refused at open time
    // with the system message.
    const std::string raised = std::string(name) == "huge.bmp"
                                   ? "Cannot load '" + path + "': it is larger than 256 MiB"
                                   : "Cannot open file \"" + path + "\". The system cannot open the device or file specified";
    EXPECT_EQ(results[2], raised);
    EXPECT_EQ(results[3], raised);
  }
  std::filesystem::remove_all(folder);
}

TEST(BitmapUtils, GrayingKeepsTheKeyAndTheAlpha) {
  TBitmap bitmap(2, 1, pf32bit);
  // In B G R A order this word is blue 0, green 0, red 0xFF and alpha 0x40.
  static_cast<uint32_t*>(bitmap.ScanLine(0))[0] = 0x40FF0000;  // red, alpha 0x40 (bytes B G R A)
  static_cast<uint32_t*>(bitmap.ScanLine(0))[1] = 0x80FF00FF;  // magenta
  // With clFuchsia as the key, the magenta pixel is left alone and the red one becomes gray, with
  // gray = (77 R + 150 G + 29 B + 128) >> 8.
  GrayBitmap(&bitmap, clFuchsia);
  EXPECT_EQ(Pixel32(bitmap, 0, 0), 0x404D4D4Du);  // (77 * 255 + 128) >> 8 = 77
  EXPECT_EQ(Pixel32(bitmap, 1, 0), 0x80FF00FFu);  // the key keeps its colour
  // With clNone there is no key, so magenta grays too and its alpha 0x80 is kept.
  GrayBitmap(&bitmap, clNone);
  EXPECT_EQ(Pixel32(bitmap, 1, 0), 0x806A6A6Au);  // (77 * 255 + 29 * 255 + 128) >> 8 = 106

  // An 8-bit indexed bitmap cannot hold gray levels in place, so graying turns it into 24-bit.
  TBitmap indexed(2, 2, pf8bit);
  GrayBitmap(&indexed, clNone);
  EXPECT_EQ(indexed.PixelFormat(), pf24bit);
}

TEST(BitmapUtils, PartBitmapsInBothModes) {
  TBitmap source(6, 4, pf32bit);
  Fill32(source, 0xFFFF00FF);                              // magenta
  // The green pixel at (2, 1) lands at (1, 0) in the 3 x 2 part cut from (1, 1, 4, 3).
  static_cast<uint32_t*>(source.ScanLine(1))[2] = 0x7F00FF00;  // one green pixel, alpha 0x7F

  // In mode 1 the result is 24-bit, and the magenta pixels stay magenta although clNone is passed;
  // only the green one is grayed.
  std::unique_ptr<TBitmap> keyed(CreatePartBitmap(&source, TRect(1, 1, 4, 3), 1, clNone));
  ASSERT_NE(keyed, nullptr);
  EXPECT_EQ(keyed->PixelFormat(), pf24bit);
  EXPECT_EQ(keyed->Width(), 3);
  EXPECT_EQ(keyed->Canvas()->Pixels(0, 0), clFuchsia);
  EXPECT_EQ(keyed->Canvas()->Pixels(2, 1), clFuchsia);
  EXPECT_EQ(keyed->Canvas()->Pixels(1, 0), TColor(0x959595));  // green grayed: (150 * 255 + 128) >> 8 = 149

  // In mode 2 the part is 32-bit: the alpha 0x7F is kept and magenta is grayed as well, to (77 *
  // 255 + 29 * 255 + 128) >> 8 = 0x6A.
  std::unique_ptr<TBitmap> alpha(CreatePartBitmap(&source, TRect(1, 1, 4, 3), 2, clNone));
  EXPECT_EQ(alpha->PixelFormat(), pf32bit);
  EXPECT_EQ(Pixel32(*alpha, 1, 0), 0x7F959595u);
  EXPECT_EQ(Pixel32(*alpha, 0, 0), 0xFF6A6A6Au);
  // A null source yields nullptr instead of a part.
  EXPECT_EQ(CreatePartBitmap(nullptr, TRect(0, 0, 1, 1), 1, clNone), nullptr);
}

TEST(BitmapUtils, AlphaAndPixelCopiesStayInsideTheBitmaps) {
  TBitmap bitmap(4, 3, pf32bit);
  Fill32(bitmap, 0x00102030);
  // Only the top byte changes, so the colour 0x102030 survives in every pixel.
  SetBitmapAlpha(&bitmap, 0xFF);
  EXPECT_EQ(Pixel32(bitmap, 3, 2), 0xFF102030u);
  // A rectangle reaching outside is clipped, not written past the rows.
  SetBitmapAlphaRect(&bitmap, TRect(-5, 2, 100, 100), 0x10);
  EXPECT_EQ(Pixel32(bitmap, 0, 2), 0x10102030u);
  EXPECT_EQ(Pixel32(bitmap, 3, 1), 0xFF102030u);

  TBitmap rgb(2, 2, pf24bit);
  rgb.Canvas()->Brush()->SetColor(clRed);
  rgb.Canvas()->FillRect(TRect(0, 0, 2, 2));
  // A 24-bit bitmap has no alpha byte, so the call leaves its pixels as they are.
  SetBitmapAlpha(&rgb, 0);
  EXPECT_EQ(rgb.Canvas()->Pixels(0, 0), clRed);

  // CopyBitmapPixels copies only between bitmaps of the same size: 2 x 2 from 2 x 2 is copied, and
  // the 3 x 2 target is left unchanged.
  TBitmap same(2, 2, pf24bit), other(3, 2, pf24bit);
  CopyBitmapPixels(&same, &rgb);
  EXPECT_EQ(same.Canvas()->Pixels(1, 1), clRed);
  const TColor before = other.Canvas()->Pixels(1, 1);
  CopyBitmapPixels(&other, &rgb);
  EXPECT_EQ(other.Canvas()->Pixels(1, 1), before);
  EXPECT_NE(before, clRed);

  // CopyBitmapRect32 clips against both bitmaps.
  TBitmap target(3, 3, pf32bit);
  Fill32(target, 0);
  // The source rect is clipped to columns 2–3 and rows 0–2 of the 4 x 3 bitmap. At (1, 1) the 3 x
  // 3 target holds only 2 x 2 of it, and (0, 0) stays zero.
  CopyBitmapRect32(&bitmap, &target, TRect(2, 0, 10, 10), 1, 1);
  EXPECT_EQ(Pixel32(target, 1, 1), 0xFF102030u);
  EXPECT_EQ(Pixel32(target, 2, 2), 0xFF102030u);
  EXPECT_EQ(Pixel32(target, 0, 0), 0u);
  // Starts before either bitmap move both points along: source row 2 (alpha 0x10) lands on
  // the target's row 0 when the destination starts one row above it.
  Fill32(target, 0);
  // The start at (-1, -1) is moved to (0, 0), and the destination moves by the same one pixel to
  // (1, 1), so source (0..1, 0..1) fills target (1..2, 1..2).
  CopyBitmapRect32(&bitmap, &target, TRect(-1, -1, 2, 2), 0, 0);
  EXPECT_EQ(Pixel32(target, 0, 0), 0u);
  EXPECT_EQ(Pixel32(target, 1, 1), 0xFF102030u);
  EXPECT_EQ(Pixel32(target, 2, 2), 0xFF102030u);
  Fill32(target, 0);
  // The destination start is moved from (-1, -1) to (0, 0), and the source start from (0, 1) to
  // (1, 2). Target row 1 would need source row 3, which does not exist, so it stays zero.
  CopyBitmapRect32(&bitmap, &target, TRect(0, 1, 4, 3), -1, -1);
  EXPECT_EQ(Pixel32(target, 0, 0), 0x10102030u);
  EXPECT_EQ(Pixel32(target, 0, 1), 0u);
}

TEST(BitmapUtils, CopyBitmapRectPerFormat) {
  TBitmap wide(5, 2, pf24bit);
  wide.Canvas()->Brush()->SetColor(clBlue);
  wide.Canvas()->FillRect(TRect(0, 0, 5, 2));
  wide.Canvas()->SetPixels(3, 1, clYellow);
  TBitmap part;
  // Columns 2–4 of row 1 remain after clipping, so the yellow pixel at column 3 lands at x = 1.
  ASSERT_TRUE(CopyBitmapRect(&wide, TRect(2, 1, 9, 7), &part));  // clipped to 3 x 1
  EXPECT_EQ(part.Width(), 3);
  EXPECT_EQ(part.Height(), 1);
  EXPECT_EQ(part.Canvas()->Pixels(1, 0), clYellow);
  EXPECT_EQ(part.Canvas()->Pixels(2, 0), clBlue);

  // 4 bits per pixel from an odd column.
  TBitmap nibbles(4, 1, pf4bit);
  auto* row = static_cast<uint8_t*>(nibbles.ScanLine(0));
  // High nibble first: the row holds the pixels 1, 2, 3, 4.
  row[0] = 0x12, row[1] = 0x34;
  TBitmap nibblePart;
  // Starting at odd column 1, the copy must shift by a nibble, so it packs 2, 3 into the first
  // byte and 4 into the high nibble of the next.
  ASSERT_TRUE(CopyBitmapRect(&nibbles, TRect(1, 0, 4, 1), &nibblePart));
  const auto* copied = static_cast<const uint8_t*>(nibblePart.ScanLine(0));
  EXPECT_EQ(copied[0], 0x23);
  // Only the high nibble is checked, because the low one is padding past the 3-pixel width.
  EXPECT_EQ(copied[1] & 0xF0, 0x40);

  TBitmap device;
  device.SetPixelFormat(pfDevice);
  // pfDevice has no defined byte layout to copy, so the call reports failure.
  EXPECT_FALSE(CopyBitmapRect(&device, TRect(0, 0, 1, 1), &part));
}

TEST(BitmapUtils, ThirtyTwoBitHandlesKeepTheirAlpha) {
  for (bool topDown : {false, true}) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 2;
    // A negative biHeight makes the DIB top-down.
    info.bmiHeader.biHeight = topDown ? -2 : 2;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP handle = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(handle, nullptr);
    auto* pixels = static_cast<uint32_t*>(bits);
    // Memory order: the first row is the top one only when top-down.
    const uint32_t top = 0x80FF0000, bottom = 0x4000FF00;
    pixels[0] = pixels[1] = topDown ? top : bottom;
    pixels[2] = pixels[3] = topDown ? bottom : top;
    TGPBitmap* converted = nullptr;
    // On success the out pointer is owned by the caller, which is why unique_ptr takes it.
    ASSERT_TRUE(GPBitmapFromHBitmap32(handle, converted));
    std::unique_ptr<TGPBitmap> owner(converted);
    // Whatever the DIB's row order, the converted bitmap lists its top row first and keeps each
    // pixel's alpha.
    EXPECT_EQ(ReadArgb(converted), (std::vector<ARGB>{top, top, bottom, bottom})) << topDown;
    DeleteObject(handle);
  }
  TBitmap rgb(2, 2, pf24bit);
  TGPBitmap* none = nullptr;
  // A 24-bit handle is refused and the out pointer stays null; a null handle is refused too.
  EXPECT_FALSE(GPBitmapFromHBitmap32(rgb.Handle(), none));
  EXPECT_EQ(none, nullptr);
  EXPECT_FALSE(GPBitmapFromHBitmap32(nullptr, none));
}

TEST(BitmapUtils, GrayedDrawing) {
  auto path = TempPath("grayed.png");
  WriteFile(path, PatternFile(ImageFormatPNG));
  TPNGImage picture;
  picture.LoadFromFile(path.string());
  TBitmap target(8, 4, pf32bit);
  // The pattern PNG is red on the left and blue on the right; drawing it grayed gives gray levels
  // of roughly 0.299 × 255 and 0.114 × 255.
  DrawGraphicGrayed(target.Canvas(), &picture, TRect(0, 0, 8, 4));
  const TColor red = target.Canvas()->Pixels(1, 1), blue = target.Canvas()->Pixels(6, 1);
  EXPECT_NEAR(red & 0xFF, 76, 2);  // 0.299 * 255
  // Gray means equal channels, so the red and blue bytes of the TColor match.
  EXPECT_EQ(red & 0xFF, (red >> 16) & 0xFF);
  EXPECT_NEAR(blue & 0xFF, 29, 2);  // 0.114 * 255

  // Any other picture is drawn as it is.
  TBitmap plain(2, 2, pf24bit);
  plain.Canvas()->Brush()->SetColor(clRed);
  plain.Canvas()->FillRect(TRect(0, 0, 2, 2));
  // A plain TBitmap is not grayed: its red reaches the canvas unchanged.
  DrawGraphicGrayed(target.Canvas(), &plain, TRect(0, 0, 2, 2));
  EXPECT_EQ(target.Canvas()->Pixels(1, 1), clRed);

  // StretchDrawToDC draws the same picture in colour, so the right half is blue again.
  StretchDrawToDC(&picture, target.Canvas()->Handle(), TRect(0, 0, 8, 4));
  EXPECT_EQ(target.Canvas()->Pixels(6, 1), clBlue);
}

}  // namespace
