// Clip pictures from files: every format the decoder reads becomes a bitmap with the
// picture's size and colours, whatever the file's extension says; bitmap files are read
// directly; unreadable files raise.

#include <gtest/gtest.h>

#include <memory>

#include "ImagingTestSupport.h"
#include "program/imaging/LoadBitmapFromFile.h"
#include "rtl/Exceptions.h"
#include "vcl/Canvas.h"

namespace {

using namespace imaging_test;

std::filesystem::path Fixture(const std::string& name, const Bytes& bytes) {
  auto path = TempPath("clip-picture-" + name);
  WriteFile(path, bytes);
  return path;
}

struct FormatCase {
  const char* name;
  Bytes bytes;
  int width, height;
  // A pixel inside each colour area and its colour (TColor: 0x00BBGGRR).
  std::vector<std::pair<POINT, TColor>> colours;
  int tolerance;
};

TEST(LoadBitmapFromFile, ReadsEveryDecodedFormat) {
  const std::vector<std::pair<POINT, TColor>> pattern = {{{1, 1}, 0x0000FF}, {{6, 2}, 0xFF0000}};
  const FormatCase cases[] = {
      {"picture.bmp", PatternFile(ImageFormatBMP), 8, 4, pattern, 0},
      {"PICTURE.BMP", PatternFile(ImageFormatBMP), 8, 4, pattern, 0},
      {"picture.png", PatternFile(ImageFormatPNG), 8, 4, pattern, 0},
      {"picture.jpg", PatternFile(ImageFormatJPEG), 8, 4, pattern, 48},
      {"picture.gif", PatternFile(ImageFormatGIF), 8, 4, pattern, 8},
      {"picture.tif", PatternFile(ImageFormatTIFF), 8, 4, pattern, 0},
      // The largest entry of an icon.
      {"picture.ico", IconWithTwoSizes(), 32, 32, {{{5, 5}, 0x665544}}, 0},
      // The extension does not decide the decoder: the content does.
      {"png-named.jpg", PatternFile(ImageFormatPNG), 8, 4, pattern, 0},
      {"no-extension", PatternFile(ImageFormatGIF), 8, 4, pattern, 8},
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = Fixture(c.name, c.bytes);
    std::unique_ptr<TBitmap> bitmap(LoadBitmapFromFile(path.string()));
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->Width(), c.width);
    EXPECT_EQ(bitmap->Height(), c.height);
    for (const auto& [at, colour] : c.colours) {
      const TColor got = bitmap->Canvas()->Pixels(at.x, at.y);
      EXPECT_TRUE(Near(static_cast<ARGB>(got), static_cast<ARGB>(colour), c.tolerance))
          << std::hex << got << " at " << std::dec << at.x << "," << at.y;
    }
  }
}

TEST(LoadBitmapFromFile, UnreadableFilesRaise) {
  const std::pair<const char*, Bytes> cases[] = {
      {"text.png", Bytes{'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'}},
      {"text.bmp", Bytes{'n', 'o', 't', ' ', 'a', ' ', 'b', 'i', 't', 'm', 'a', 'p'}},
      {"empty.jpg", Bytes{}},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    const auto path = Fixture(name, bytes);
    EXPECT_THROW(delete LoadBitmapFromFile(path.string()), Exception);
  }
  for (const char* missing : {"missing.png", "missing.bmp"}) {
    SCOPED_TRACE(missing);
    EXPECT_THROW(delete LoadBitmapFromFile(TempPath(missing).string()), Exception);
  }
}

}  // namespace
