/*
 * Tests LoadPicture against PNG and JPEG files written into a temporary folder. A very wide
 * picture is kept reduced, the same path returns the same cached object, and rewriting that file
 * makes a fresh read. A missing file gives null with its name in the error. Pictures far larger
 * than a page are refused with their path and size, while a JPEG of that size still decodes,
 * smaller. PixelAt reads raw 32-bit pixels from a Picture's Cairo image surface.
 */
#include "engines/menu/PictureCache.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engines/menu/testing/TestTemplate.h"
#include "platform/testing/ChildProcesses.h"

namespace {

using namespace engines::menu;

// The byte offset is y rows of stride plus 4 bytes per column, so the value is the surface's
// native 32-bit pixel, alpha in the top byte (0xFFFF0000 is opaque red).
uint32_t PixelAt(const Picture& picture, int x, int y) {
  uint32_t pixel;
  std::memcpy(&pixel,
              cairo_image_surface_get_data(picture.Surface()) + y * cairo_image_surface_get_stride(picture.Surface()) + x * 4,
              4);
  return pixel;
}

TEST(PictureCache, VeryLargePicturesAreKeptReducedAndChangedFilesReadAgain) {
  fixtures::TempFolder folder;
  const auto path = folder.Path() / "huge.png";
  fixtures::WritePng(path, 4096, 1024, [](cairo_t* cr) {
    cairo_set_source_rgb(cr, 1, 0, 0);
    cairo_rectangle(cr, 0, 0, 2048, 1024);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0, 0, 1);
    cairo_rectangle(cr, 2048, 0, 2048, 1024);
    cairo_fill(cr);
  });
  std::string error;
  const auto picture = LoadPicture(fixtures::U16(path), error);
  ASSERT_NE(picture, nullptr) << error;
  // 4096 x 1024 halved gives 2048 x 512 at scale 0.5, so x 2040 here maps to x 4080 of the file,
  // in its blue half.
  EXPECT_EQ(picture->Width(), 2048);
  EXPECT_EQ(picture->Height(), 512);
  EXPECT_DOUBLE_EQ(picture->Scale(), 0.5);
  EXPECT_EQ(PixelAt(*picture, 10, 500), 0xFFFF0000u);  // upright: red on the left
  EXPECT_EQ(PixelAt(*picture, 2040, 10), 0xFF0000FFu);
  // Pointer equality shows the cached object itself is returned.
  EXPECT_EQ(LoadPicture(fixtures::U16(path)), picture);  // from the cache

  // Same path, new size: a cached answer would still report width 2048, so width 20 proves the
  // file was read again.
  fixtures::WritePng(path, 20, 10, [](cairo_t* cr) {
    cairo_set_source_rgba(cr, 0, 1, 0, 0.5);
    cairo_paint(cr);
  });
  const auto changed = LoadPicture(fixtures::U16(path), error);
  ASSERT_NE(changed, nullptr) << error;
  EXPECT_EQ(changed->Width(), 20);
  // Green at alpha 0.5 reads 128. At x 30, past the 20-pixel width, the test expects 0.
  EXPECT_EQ(changed->AlphaAt(3, 3), 128);
  EXPECT_EQ(changed->AlphaAt(30, 3), 0);

  EXPECT_EQ(LoadPicture(fixtures::U16(folder.Path() / "none.png"), error), nullptr);
  EXPECT_NE(error.find("none.png"), std::string::npos);
}

// A page shows its pictures at 720 x 576: a picture that would decode to far more is refused
// with its name and size before its pixels are decoded, except a photo, which is decoded at a
// JPEG scale that fits.
TEST(PictureCache, PicturesFarLargerThanAPageAreRefusedWithTheirSizeAndPhotosDecodedSmaller) {
  fixtures::TempFolder folder;
  auto grey = [](cairo_t* cr) {
    cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
    cairo_paint(cr);
  };
  fixtures::WritePng(folder.Path() / "wide.png", 9000, 64, grey);
  fixtures::WritePng(folder.Path() / "many.png", 5000, 4000, grey);
  ASSERT_EQ(platform::testing::RunChild({"ffmpeg", "-nostdin", "-loglevel", "error", "-i", (folder.Path() / "many.png").string(),
                                         (folder.Path() / "photo.jpg").string()}),
            0);
  for (const auto& [name, size] : {std::pair{"wide.png", "9000 x 64 pixels"}, std::pair{"many.png", "5000 x 4000 pixels"}}) {
    std::string error;
    EXPECT_EQ(LoadPicture(fixtures::U16(folder.Path() / name), error), nullptr) << name;
    EXPECT_NE(error.find((folder.Path() / name).string()), std::string::npos) << error;
    EXPECT_NE(error.find(size), std::string::npos) << error;
  }
  std::string error;
  const auto photo = LoadPicture(fixtures::U16(folder.Path() / "photo.jpg"), error);
  ASSERT_NE(photo, nullptr) << error;
  // 5000 x 4000 brought to width 2048 gives height 2048 * 4000 / 5000, about 1638.
  EXPECT_EQ(photo->Width(), 2048);
  EXPECT_NEAR(photo->Height(), 1638, 2);
  // The low byte is blue. Grey 0.5 is about 128.
  EXPECT_NEAR(PixelAt(*photo, 1000, 800) & 0xFF, 128, 4);
}

}  // namespace
