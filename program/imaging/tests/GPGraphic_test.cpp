/*
 * Tests the GDI+ picture classes: any of them loads PNG, BMP and TIFF input and saves in its own
 * format; JPEG quality reaches the encoder; GIF saving keeps a GIF's own bytes, builds a palette
 * for photos, keeps transparent regions and replaces the output of a failed write. The tests then
 * cover empty pictures, thumbnails, when resizing is allowed, assignment to and from bitmaps, form
 * data, the display size from resolution, opening files through TPicture, stretched drawing and
 * loading from resources. Most fixtures come from PatternFile, an 8 x 4 picture whose asserts show
 * red on the left and blue on the right.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "ImagingTestSupport.h"
#include "vcl/GraphicsObject.h"
#include "vcl/Picture.h"
#include "vcl/StringList.h"
#include "platform/user/Resources.h"
#include "program/imaging/GPPictures.h"

using namespace imaging_test;

namespace {

// Fixture names repeat across cases, so each call overwrites the file before it is used.
std::filesystem::path Fixture(const std::string& name, const Bytes& bytes) {
  auto path = TempPath(name);
  WriteFile(path, bytes);
  return path;
}

// Any picture class and any input format: the saved file is in the class's format and
// reloads with the picture's pixels.
TEST(GPGraphic, LoadSaveReloadThroughEveryClass) {
  // magic holds the leading bytes of the class's file format; tolerance is the per-channel slack
  // for lossy formats (40 for JPEG, 8 for GIF, 0 for the rest).
  struct Case {
    const char* name;
    std::unique_ptr<TGPGraphic> (*make)();
    std::initializer_list<uint8_t> magic;
    int tolerance;
  };
  const Case cases[] = {
      {"jpg", [] { return std::unique_ptr<TGPGraphic>(new TJPEGImage); }, {0xFF, 0xD8}, 40},
      {"png", [] { return std::unique_ptr<TGPGraphic>(new TPNGImage); }, {0x89, 'P', 'N', 'G'}, 0},
      {"gif", [] { return std::unique_ptr<TGPGraphic>(new TGIFImage); }, {'G', 'I', 'F'}, 8},
      {"tif", [] { return std::unique_ptr<TGPGraphic>(new TTIFImage); }, {'I', 'I', 42}, 0},
      {"bmp", [] { return std::unique_ptr<TGPGraphic>(new TBMPImage); }, {'B', 'M'}, 0},
  };
  const std::pair<const char*, Bytes> inputs[] = {
      {"png", PatternFile(ImageFormatPNG)}, {"bmp", PatternFile(ImageFormatBMP)}, {"tif", PatternFile(ImageFormatTIFF)}};
  for (const Case& c : cases) {
    for (const auto& [inputName, bytes] : inputs) {
      SCOPED_TRACE(std::string(inputName) + " as " + c.name);
      auto source = Fixture(std::string("in.") + inputName, bytes);
      std::unique_ptr<TGPGraphic> picture = c.make();
      picture->LoadFromFile(source.string());
      EXPECT_EQ(picture->Width(), 8);
      EXPECT_EQ(picture->Height(), 4);
      auto saved = TempPath(std::string("out.") + c.name);
      picture->SaveToFile(saved.string());
      // The saved file starts with the class's signature, whatever format was loaded.
      EXPECT_TRUE(StartsWith(ReadFile(saved), c.magic));
      std::unique_ptr<TGPGraphic> again = c.make();
      again->LoadFromFile(saved.string());
      // 32 pixels = 8 × 4. In row-major order, index 9 is (1, 1) in the red half and index 14 is
      // (6, 1) in the blue half.
      const std::vector<ARGB> pixels = ReadArgb(again->GetGPImage());
      ASSERT_EQ(pixels.size(), 32u);
      EXPECT_TRUE(Near(pixels[9], 0xFFFF0000u, c.tolerance)) << std::hex << pixels[9];
      EXPECT_TRUE(Near(pixels[14], 0xFF0000FFu, c.tolerance)) << std::hex << pixels[14];
    }
  }
}

TEST(GPGraphic, JpegQualityAndGifBytes) {
  auto png = Fixture("photo.png", PatternFile(ImageFormatPNG));
  TJPEGImage jpeg;
  // 90 is the default; 5 is set only to prove the value changes the output.
  EXPECT_EQ(jpeg.Quality, 90);
  jpeg.LoadFromFile(png.string());
  TMemoryStream high, low;
  jpeg.SaveToStream(high);
  jpeg.Quality = 5;
  jpeg.SaveToStream(low);
  // Only a difference is asserted, not which size is smaller.
  EXPECT_NE(high.Size(), low.Size());  // the quality reached the encoder

  // A GIF file saved by a GIF picture: its own bytes, both frames.
  const Bytes gifBytes = AnimatedGif();
  auto gif = Fixture("anim.gif", gifBytes);
  TGIFImage animation;
  animation.LoadFromFile(gif.string());
  auto copy = TempPath("anim-copy.gif");
  animation.SaveToFile(copy.string());
  // A GIF loaded into a GIF picture is saved byte for byte as read.
  EXPECT_EQ(ReadFile(copy), gifBytes);

  // A JPEG saved by a GIF picture goes through the quantizer to an 8-bit GIF.
  auto photo = Fixture("photo.jpg", PatternFile(ImageFormatJPEG));
  TGIFImage fromPhoto;
  fromPhoto.LoadFromFile(photo.string());
  auto quantized = TempPath("quantized.gif");
  fromPhoto.SaveToFile(quantized.string());
  std::unique_ptr<TGPImage> back(TGPImage::FromFile(WidePath(quantized)));
  EXPECT_EQ(back->GetRawFormat(), ImageFormatGIF);
  // Indexed 8-bit output shows that the quantizer ran, not a pass-through of the JPEG.
  EXPECT_EQ(back->GetPixelFormat(), PixelFormat8bppIndexed);
}

double MeanBlockError(const std::vector<ARGB>& a, const std::vector<ARGB>& b, int width, int height) {
  const std::vector<double> errors = BlockErrors(a, b, width, height);
  double total = 0;
  for (double error : errors) total += error;
  // With no blocks the mean is 1e9 rather than a division by zero, so any comparison against it
  // fails.
  return errors.empty() ? 1e9 : total / static_cast<double>(errors.size());
}

std::vector<ARGB> DecodeArgb(TMemoryStream& stream) {
  TMemoryStream copy;
  // The bytes are copied from the stream's memory into a fresh stream, rewound to the start for
  // GDI+, whatever the original stream's position.
  copy.WriteBuffer(stream.Memory(), static_cast<int32_t>(stream.Size()));
  copy.SetPosition(0);
  std::unique_ptr<TGPImage> image(TGPImage::FromStream(copy));
  EXPECT_EQ(image->GetRawFormat(), ImageFormatGIF);
  return ReadArgb(image.get());
}

// A photo saved by a GIF picture gets a palette made for it: its colours come back close,
// far closer than through the fixed palette of the plain GIF encoding.
TEST(GPGraphic, GifOfAPhotoKeepsItsColours) {
  const int width = 128, height = 96;
  std::vector<ARGB> pixels;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // shade runs from 0 to 1, so green spans 30 to 220 while red ramps with x and blue falls
      // with y. This gives far more colours than a fixed palette holds.
      const double shade = 0.5 + 0.5 * std::sin(x / 9.0) * std::cos(y / 13.0);
      pixels.push_back(MakeColor(static_cast<uint8_t>(40 + x * 200 / width), static_cast<uint8_t>(30 + 190 * shade),
                                 static_cast<uint8_t>(220 - y * 180 / height)));
    }
  std::unique_ptr<TGPBitmap> source(BitmapFromArgb(width, height, pixels));
  auto photo = Fixture("colours.jpg", Encode(source.get(), ImageFormatJPEG));

  TGIFImage picture;
  picture.LoadFromFile(photo.string());
  const std::vector<ARGB> decoded = ReadArgb(picture.GetGPImage());
  TMemoryStream quantized, plain;
  picture.SaveToStream(quantized);
  // The GDI+ encoder called directly on the same image gives the fixed-palette baseline.
  picture.GetGPImage()->SaveToStream(plain, ImageFormatGIF);

  const double quantizedError = MeanBlockError(decoded, DecodeArgb(quantized), width, height);
  const double plainError = MeanBlockError(decoded, DecodeArgb(plain), width, height);
  EXPECT_LT(quantizedError, 6.0);
  // The own palette must at least halve the block error of the baseline.
  EXPECT_LT(quantizedError * 2, plainError) << quantizedError << " against " << plainError;
}

// A picture with a transparent region saved by a GIF picture: the region comes back
// transparent, and the opaque colours around it as close as in an opaque photo.
TEST(GPGraphic, GifKeepsTransparentRegions) {
  const int width = 64, height = 48;
  std::vector<ARGB> pixels;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // A 24 x 24 hole at x 16–39 and y 8–31 is fully transparent; all the other pixels are
      // opaque.
      const bool inHole = x >= 16 && x < 40 && y >= 8 && y < 32;
      pixels.push_back(inHole ? 0x00000000u
                              : MakeColor(static_cast<uint8_t>(40 + x * 3), static_cast<uint8_t>(200 - y * 3),
                                          static_cast<uint8_t>(60 + (x + y) * 2)));
    }
  std::unique_ptr<TGPBitmap> source(BitmapFromArgb(width, height, pixels));
  auto file = Fixture("holed.png", Encode(source.get(), ImageFormatPNG));

  TGIFImage picture;
  picture.LoadFromFile(file.string());
  TMemoryStream saved;
  picture.SaveToStream(saved);
  const std::vector<ARGB> back = DecodeArgb(saved);
  ASSERT_EQ(back.size(), pixels.size());
  int wrongAlpha = 0;
  for (size_t i = 0; i < pixels.size(); ++i)
    if ((back[i] >> 24) != (pixels[i] >> 24)) ++wrongAlpha;
  EXPECT_EQ(wrongAlpha, 0);
  EXPECT_LT(MeanBlockError(pixels, back, width, height), 6.0);
}

// A stream that takes a burst of bytes, then fails once.
class FailingOnceStream : public TMemoryStream {
 public:
  // The first write after Arm appends 100000 bytes of 0xEE and then throws; every later write
  // passes through.
  int32_t Write(const void* buffer, int32_t count) override {
    if (m_armed) {
      m_armed = false;
      std::vector<uint8_t> junk(100000, 0xEE);
      TMemoryStream::Write(junk.data(), static_cast<int32_t>(junk.size()));
      throw EWriteError("disk hiccup");
    }
    return TMemoryStream::Write(buffer, count);
  }

 private:
  bool m_armed = false;

 public:
  void Arm() { m_armed = true; }
};

TEST(GPGraphic, GifFallbackReplacesWhatTheFailedAttemptWrote) {
  auto photo = Fixture("fallback.png", PatternFile(ImageFormatPNG));
  TGIFImage picture;
  picture.LoadFromFile(photo.string());
  FailingOnceStream stream;
  // Written before arming, so the save must start after these 4 bytes and keep them.
  stream.WriteBuffer("HEAD", 4);
  stream.Arm();
  // The save is expected to absorb the EWriteError, rewind to where it started and write again.
  picture.SaveToStream(stream);
  const auto* bytes = static_cast<const uint8_t*>(stream.Memory());
  ASSERT_GT(stream.Size(), 10);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), 4), "HEAD");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes) + 4, 3), "GIF");
  // Because the junk was 100000 bytes, the size check below also shows that it was cut off, not
  // merely overwritten.
  EXPECT_EQ(bytes[stream.Size() - 1], 0x3B);  // the GIF trailer ends the stream: no junk after it
  EXPECT_LT(stream.Size(), 10000);
  // What follows the header is GDI+'s own GIF encoding of the picture.
  EXPECT_EQ(Bytes(bytes + 4, bytes + stream.Size()), Encode(picture.GetGPImage(), ImageFormatGIF));
}

TEST(GPGraphic, EmptyPicturesSaveAndDrawNothing) {
  TPNGImage empty;
  EXPECT_TRUE(empty.Empty());
  auto path = TempPath("never.png");
  // Removed first, so the absence afterwards can only mean the save wrote nothing.
  std::filesystem::remove(path);
  empty.SaveToFile(path.string());
  EXPECT_FALSE(std::filesystem::exists(path));
  TMemoryStream stream;
  empty.SaveToStream(stream);
  EXPECT_EQ(stream.Size(), 0);
  TBitmap target(4, 4);
  // Drawing an empty picture must return without throwing; nothing is asserted about the target.
  target.Canvas()->StretchDraw(TRect(0, 0, 4, 4), &empty);
  EXPECT_EQ(empty.GetThumbnail(10, 10), nullptr);
}

TEST(GPGraphic, ThumbnailsKeepTheAspectRatio) {
  struct Case {
    // The thumbnail fits inside the size asked and keeps the aspect: 400 x 200 in 100 x 100 scales
    // by 0.25, giving 100 x 50.
    int width, height, askWidth, askHeight, gotWidth, gotHeight;
  } cases[] = {
      {400, 200, 100, 100, 100, 50},
      {200, 400, 100, 100, 50, 100},
      {400, 200, 40, 20, 40, 20},
  };
  for (const Case& c : cases) {
    std::unique_ptr<TGPBitmap> bitmap(BitmapFromArgb(c.width, c.height, std::vector<ARGB>(size_t(c.width) * c.height, 0xFF336699u)));
    TMemoryStream png;
    bitmap->SaveToStream(png, ImageFormatPNG);
    png.SetPosition(0);
    TPNGImage picture;
    picture.LoadFromStream(png);
    std::unique_ptr<TBMPImage> thumbnail(picture.GetThumbnail(c.askWidth, c.askHeight));
    ASSERT_NE(thumbnail, nullptr);
    EXPECT_EQ(thumbnail->Width(), c.gotWidth);
    EXPECT_EQ(thumbnail->Height(), c.gotHeight);
    EXPECT_EQ(thumbnail->PixelFormat(), pf32bit);
  }
}

// A loaded JPEG is not in bitmap mode, so SetWidth throws. A blank picture in bitmap mode accepts
// sizes.
TEST(GPGraphic, ResizingOnlyInBitmapModeOrWhenEmpty) {
  auto photo = Fixture("resize.jpg", PatternFile(ImageFormatJPEG));
  TJPEGImage loaded;
  loaded.LoadFromFile(photo.string());
  try {
    loaded.SetWidth(20);
    ADD_FAILURE();
  } catch (const EInvalidGraphicOperation& e) {
    EXPECT_EQ(e.Message(), "Cannot change the size of This image type");
  }
  TPNGImage blank;
  blank.SetBitmapMode(true);
  blank.SetWidth(6);
  // A width alone makes no image; once the height is set too, a 6 x 3 32-bit ARGB image exists.
  EXPECT_TRUE(blank.Empty());
  blank.SetHeight(3);
  ASSERT_FALSE(blank.Empty());
  EXPECT_EQ(blank.GetGPImage()->GetWidth(), 6u);
  EXPECT_EQ(blank.GetGPImage()->GetPixelFormat(), PixelFormat32bppARGB);
}

TEST(GPGraphic, AssignFromAndToBitmaps) {
  TBitmap bitmap(3, 2, pf24bit);
  bitmap.Canvas()->Brush()->SetColor(clLime);
  bitmap.Canvas()->FillRect(TRect(0, 0, 3, 2));
  bitmap.Canvas()->SetPixels(2, 1, clFuchsia);  // bottom-left stays lime: the automatic key
  bitmap.SetTransparent(true);
  TPNGImage picture;
  picture.Assign(&bitmap);
  EXPECT_EQ(picture.Width(), 3);
  std::vector<ARGB> pixels = ReadArgb(picture.GetGPImage());
  // Index 0 is the lime pixel at (0, 0), now transparent; index 5 is the fuchsia pixel at (2, 1),
  // still opaque.
  EXPECT_EQ(pixels[0] >> 24, 0u);  // lime became transparent
  EXPECT_EQ(pixels[5], 0xFFFF00FFu);

  // Back into a bitmap through BMP.
  TBitmap copy;
  copy.Assign(&picture);
  EXPECT_EQ(copy.Width(), 3);
  EXPECT_EQ(copy.Canvas()->Pixels(2, 1), clFuchsia);

  // Pictures share what they were assigned; other sources are refused.
  TJPEGImage shared;
  shared.Assign(&picture);
  // Assignment between pictures shares the same GDI+ image pointer instead of a copy.
  EXPECT_EQ(shared.GetGPImage(), picture.GetGPImage());
  // Only rules out equality with the bitmap when the shared pictures are unequal; picture versus
  // bitmap is checked on its own below.
  EXPECT_TRUE(shared.Equals(&picture) || !shared.Equals(&bitmap));
  EXPECT_FALSE(picture.Equals(&bitmap));
  TStringList notAPicture;
  // A TStringList is not a picture source, so Assign raises EConvertError.
  EXPECT_THROW(picture.Assign(&notAPicture), EConvertError);
}

// A picture assigned to a bitmap holds what a BMP of the picture read back would: the same
// depth, row order and bytes (row padding and alpha too), whatever the picture's own format.
TEST(GPGraphic, AssignedToABitmapAsItsBmpWouldBe) {
  // 5 x 3 (24-bit rows are padded), a different colour at every pixel, some half transparent.
  std::vector<ARGB> pixels(15);
  // Every third pixel has alpha 0x80. i × 0x110B07 gives each of the 15 pixels its own colour, at
  // most 0xEE9A62 for i = 14, which stays within 24 bits.
  for (size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = (i % 3 == 0 ? 0x80000000u : 0xFF000000u) | static_cast<ARGB>(i * 0x110B07u);
  std::unique_ptr<TGPBitmap> source(BitmapFromArgb(5, 3, pixels));
  TBitmap fromBitmap(5, 3, pf24bit);
  fromBitmap.Canvas()->Brush()->SetColor(clTeal);
  fromBitmap.Canvas()->FillRect(TRect(0, 0, 5, 3));
  fromBitmap.Canvas()->SetPixels(4, 2, clYellow);
  TPNGImage assigned;
  // A picture assigned from a 24-bit bitmap is added below as the last input.
  assigned.Assign(&fromBitmap);
  const std::pair<const char*, Bytes> inputs[] = {
      {"png", Encode(source.get(), ImageFormatPNG)}, {"bmp", Encode(source.get(), ImageFormatBMP)},
      {"jpg", Encode(source.get(), ImageFormatJPEG)}, {"gif", Encode(source.get(), ImageFormatGIF)},
      {"tif", Encode(source.get(), ImageFormatTIFF)}, {"bmp", BmpV5WithAlpha()}};
  std::vector<std::unique_ptr<TGPGraphic>> pictures;
  for (const auto& [name, bytes] : inputs) {
    auto picture = std::make_unique<TPNGImage>();
    picture->LoadFromFile(Fixture(std::string("assign.") + name, bytes).string());
    pictures.push_back(std::move(picture));
  }
  pictures.push_back(std::make_unique<TPNGImage>());
  pictures.back()->Assign(&assigned);
  for (const auto& picture : pictures) {
    TGPImage* image = picture->GetGPImage();
    SCOPED_TRACE("picture format " + std::to_string(image->GetPixelFormat()));
    TMemoryStream bmp;
    // The expected bitmap comes from saving the picture as BMP and loading that back into a
    // TBitmap.
    image->SaveToStream(bmp, ImageFormatBMP);
    bmp.SetPosition(0);
    TBitmap expected;
    expected.LoadFromStream(bmp);
    TBitmap bitmap;
    bitmap.Assign(picture.get());
    ASSERT_EQ(bitmap.Width(), expected.Width());
    ASSERT_EQ(bitmap.Height(), expected.Height());
    EXPECT_EQ(bitmap.PixelFormat(), expected.PixelFormat());
    EXPECT_EQ(bitmap.HandleType(), expected.HandleType());
    EXPECT_EQ(bitmap.TopDown(), expected.TopDown());
    // Rows are padded to 32 bits, so a 5-pixel 24-bit row is 15 bytes padded to 16. The whole
    // stride is compared, padding included.
    const int stride = BytesPerScanline(bitmap.Width(), PixelFormatBits(bitmap.PixelFormat()), 32);
    for (int y = 0; y < bitmap.Height(); ++y)
      EXPECT_EQ(0, std::memcmp(bitmap.ScanLine(y), expected.ScanLine(y), static_cast<size_t>(stride))) << "row " << y;
  }
}

// Form data goes through the protected pair; a small window onto them.
class TFormDataPicture : public TPNGImage {
 public:
  // Opens the protected WriteData and ReadData to the test.
  void Write(TStream& s) { WriteData(s); }
  void Read(TStream& s) { ReadData(s); }
};

TEST(GPGraphic, FormDataRoundTripAndBadLengths) {
  auto source = Fixture("form.bmp", PatternFile(ImageFormatBMP));
  TFormDataPicture picture;
  picture.LoadFromFile(source.string());
  TMemoryStream data;
  picture.Write(data);
  data.WriteBuffer("next", 4);  // what follows in the form stays unread
  data.SetPosition(0);
  TFormDataPicture copy;
  copy.Read(data);
  // Form data is stored as PNG even for a picture loaded from a BMP, and reading it back restores
  // the pattern's pixels.
  EXPECT_EQ(copy.GetGPImage()->GetRawFormat(), ImageFormatPNG);
  EXPECT_EQ(ReadArgb(copy.GetGPImage()), Pattern());
  char next[4];
  data.ReadBuffer(next, 4);
  // Reading consumes only the picture's data, so the marker written after it is read next.
  EXPECT_EQ(std::string(next, 4), "next");

  // An empty picture writes no bytes and reads back empty, leaving what follows alone.
  TFormDataPicture empty, readBack;
  TMemoryStream emptyData;
  empty.Write(emptyData);
  emptyData.WriteBuffer("more", 4);
  emptyData.SetPosition(0);
  readBack.Read(emptyData);
  EXPECT_TRUE(readBack.Empty());
  EXPECT_EQ(emptyData.Position(), 4);

  // The data begins with a 32-bit length. A negative length and one larger than the 8 bytes that
  // follow must both raise EReadError.
  for (int32_t length : {-5, 1000}) {
    TMemoryStream bad;
    bad.WriteBuffer(&length, 4);
    bad.WriteBuffer("abcdefgh", 8);
    bad.SetPosition(0);
    EXPECT_THROW(copy.Read(bad), EReadError) << length;
  }
}

TEST(GPGraphic, DisplaySizeFromResolution) {
  using imaging::detail::DisplaySize;
  // With a real pixel size the picture keeps its pixel size whatever its DPI.
  EXPECT_EQ(DisplaySize(ImageFlagsHasRealPixelSize | ImageFlagsHasRealDPI, 300, 200, 300, 300, 96), TSize(300, 200));
  // With only a real DPI, each side scales by the screen DPI: 300 × 96 / 192 = 150 and 200 × 96 /
  // 48 = 400.
  EXPECT_EQ(DisplaySize(ImageFlagsHasRealDPI, 300, 200, 192, 48, 96), TSize(150, 400));
  // A DPI that rounds to zero is ignored, and the pixel size is used.
  EXPECT_EQ(DisplaySize(ImageFlagsHasRealDPI, 300, 200, 0.4f, 72, 96), TSize(300, 200));  // rounds to 0 dpi
  // Without flags the DPI is ignored.
  EXPECT_EQ(DisplaySize(0, 300, 200, 192, 192, 96), TSize(300, 200));
}

TEST(GPGraphic, PictureFilesOpenWithTheRegisteredClasses) {
  struct Case {
    std::string name;
    Bytes bytes;
    TClass expected;
  };
  auto tiff = TempPath("pages.tiff");
  WriteTwoPageTiff(tiff);
  // The class is chosen by extension, case-insensitively (.JPEG), with .tiff as well as .tif
  // accepted.
  const Case cases[] = {
      {"a.jpg", PatternFile(ImageFormatJPEG), TJPEGImage::StaticClass()},
      {"a.JPEG", PatternFile(ImageFormatJPEG), TJPEGImage::StaticClass()},
      {"a.png", PatternFile(ImageFormatPNG), TPNGImage::StaticClass()},
      {"a.gif", AnimatedGif(), TGIFImage::StaticClass()},
      {"pages.tiff", ReadFile(tiff), TTIFImage::StaticClass()},
  };
  for (const Case& c : cases) {
    auto path = Fixture(c.name, c.bytes);
    TPicture picture;
    picture.LoadFromFile(path.string());
    ASSERT_NE(picture.Graphic(), nullptr) << c.name;
    EXPECT_EQ(picture.Graphic()->ClassType(), c.expected) << c.name;
  }
  // Damaged content raises with the file's name.
  auto damaged = Fixture("damaged.png", Bytes{0x89, 'P', 'N', 'G', 1, 2, 3});
  TPicture picture;
  try {
    picture.LoadFromFile(damaged.string());
    ADD_FAILURE();
  } catch (const GDIPlusException& e) {
    // The GDIPlusException message must name the file.
    EXPECT_NE(e.Message().find("damaged.png"), std::string::npos) << e.Message();
  }
}

TEST(GPGraphic, DrawsStretchedIntoACanvas) {
  auto source = Fixture("draw.png", PatternFile(ImageFormatPNG, true));
  TPNGImage picture;
  picture.LoadFromFile(source.string());
  // Nearest-neighbour makes the 4× stretch exact: target (8, 8) samples source (2, 2), which is
  // red, and (24, 8) samples (6, 2), which is blue.
  picture.InterpolationMode = InterpolationModeNearestNeighbor;
  TBitmap target(32, 16, pf32bit);
  target.Canvas()->Brush()->SetColor(clWhite);
  target.Canvas()->FillRect(TRect(0, 0, 32, 16));
  target.Canvas()->StretchDraw(TRect(0, 0, 32, 16), &picture);
  EXPECT_EQ(target.Canvas()->Pixels(8, 8), clRed);
  EXPECT_EQ(target.Canvas()->Pixels(24, 8), clBlue);
  // The half-transparent corner pixel is blended over the white.
  const TColor corner = target.Canvas()->Pixels(1, 1);
  // The corner keeps a full red channel, while green lands near half, as a half-alpha pixel
  // blended over white would.
  EXPECT_EQ(corner & 0xFF, 0xFF);
  EXPECT_NEAR((corner >> 8) & 0xFF, 0x7F, 2);
  TPNGImage look;
  // The drawn result is saved for inspection only; nothing checks it.
  look.Assign(&target);
  look.SaveToFile(TempPath("drawn.png").string());
}

}  // namespace

namespace {

// A picture compiled into the program loads by its resource name; an unknown name raises.
TEST(GPGraphic, LoadsFromTheProgramsResources) {
  // Static, so the file is read once. Its bytes are registered as an RT_RCDATA resource under a
  // test-only name and then loaded with a null instance.
  static const Bytes bytes = ReadFile(std::filesystem::path(BRANTWELL_SOURCE_DIR) / "resources/embedded/PhotoError.png");
  ASSERT_FALSE(bytes.empty());
  platform::RegisterEmbeddedResource(RT_RCDATA, u"PhotoErrorForTest", bytes.data(), bytes.size());
  TPNGImage picture;
  picture.LoadFromResourceName(nullptr, "PhotoErrorForTest");
  EXPECT_GT(picture.Width(), 16);
  // The picture is square and wider than 16, which shows that its real pixels were decoded.
  EXPECT_EQ(picture.Width(), picture.Height());
  EXPECT_THROW(picture.LoadFromResourceName(nullptr, "NoSuchPicture"), EResNotFound);
}

}  // namespace
