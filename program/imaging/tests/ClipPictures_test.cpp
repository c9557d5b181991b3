// The storyboard's tile pictures: kept at most at tile size with their aspect and colours,
// decoded once per file, and decoded again when the file changed.

#include <gtest/gtest.h>

#include <memory>

#include "ImagingTestSupport.h"
#include "platform/gdi/WinGdi.h"
#include "program/imaging/ClipPictures.h"
#include "rtl/Exceptions.h"

namespace {

using namespace imaging_test;

// Left half red, right half blue.
Bytes HalvesPng(int width, int height) {
  std::vector<ARGB> pixels(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) pixels[static_cast<size_t>(y) * width + x] = x < width / 2 ? 0xFFFF0000u : 0xFF0000FFu;
  std::unique_ptr<TGPBitmap> bitmap(BitmapFromArgb(width, height, pixels));
  return Encode(bitmap.get(), ImageFormatPNG);
}

SIZE SizeOf(HBITMAP bitmap) {
  BITMAP info{};
  EXPECT_NE(GetObjectW(bitmap, sizeof info, &info), 0);
  return {info.bmWidth, std::abs(info.bmHeight)};
}

// The colour at a point, 0x00RRGGBB.
uint32_t PixelOf(HBITMAP bitmap, int x, int y) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  const COLORREF colour = GetPixel(dc, x, y);
  SelectObject(dc, old);
  DeleteDC(dc);
  return (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
}

TEST(ClipPictures, AreKeptAtMostAtTileSizeWithTheirAspect) {
  struct Case {
    int width, height, keptWidth, keptHeight;
  };
  const Case cases[] = {
      {1920, 1080, 256, 144},  // a 1080p source's thumbnail
      {720, 576, 180, 144},
      {300, 1000, 43, 144},
      {2000, 20, 256, 3},
      {120, 90, 120, 90},  // small enough already
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    const auto path = TempPath("tile-" + std::to_string(c.width) + "x" + std::to_string(c.height) + ".png");
    WriteFile(path, HalvesPng(c.width, c.height));
    TClipPictures pictures;
    const HBITMAP picture = pictures.Picture(path.string());
    const SIZE size = SizeOf(picture);
    EXPECT_EQ(size.cx, c.keptWidth);
    EXPECT_EQ(size.cy, c.keptHeight);
    EXPECT_TRUE(Near(PixelOf(picture, size.cx / 4, size.cy / 2), 0xFF0000, 8)) << std::hex << PixelOf(picture, size.cx / 4, size.cy / 2);
    EXPECT_TRUE(Near(PixelOf(picture, size.cx * 3 / 4, size.cy / 2), 0x0000FF, 8));
  }
}

TEST(ClipPictures, AFileIsDecodedOnceUntilItChanges) {
  const auto first = TempPath("tile-once-a.png"), second = TempPath("tile-once-b.png");
  WriteFile(first, HalvesPng(640, 360));
  WriteFile(second, HalvesPng(64, 48));
  TClipPictures pictures;
  const HBITMAP picture = pictures.Picture(first.string());
  for (int i = 0; i < 20; ++i) EXPECT_EQ(pictures.Picture(first.string()), picture);
  EXPECT_EQ(pictures.Decodes(), 1);
  EXPECT_EQ(SizeOf(pictures.Picture(second.string())).cx, 64);
  EXPECT_EQ(pictures.Decodes(), 2);

  // Rewritten with another picture: decoded again, and the new picture is the one given.
  WriteFile(first, HalvesPng(360, 640));
  const SIZE size = SizeOf(pictures.Picture(first.string()));
  EXPECT_EQ(pictures.Decodes(), 3);
  EXPECT_EQ(size.cx, 81);
  EXPECT_EQ(size.cy, 144);

  // Past kMaxFiles files, the one asked for longest ago goes: `second` (its last use is older
  // than `first`'s) is decoded again, `first` is not.
  const Bytes small = HalvesPng(8, 8);
  for (size_t i = 0; i + 2 < TClipPictures::kMaxFiles; ++i) {
    const auto other = TempPath("tile-many-" + std::to_string(i) + ".png");
    WriteFile(other, small);
    pictures.Picture(other.string());
  }
  pictures.Picture(first.string());
  const int before = pictures.Decodes();
  WriteFile(TempPath("tile-many-last.png"), small);
  pictures.Picture(TempPath("tile-many-last.png").string());
  pictures.Picture(first.string());
  EXPECT_EQ(pictures.Decodes(), before + 1);
  pictures.Picture(second.string());
  EXPECT_EQ(pictures.Decodes(), before + 2);

  // A file that cannot be read raises, and the cache keeps nothing for it.
  WriteFile(second, Bytes{'n', 'o', 'p', 'e'});
  EXPECT_THROW(pictures.Picture(second.string()), Exception);
  EXPECT_THROW(pictures.Picture(TempPath("tile-missing.png").string()), Exception);
}

}  // namespace
