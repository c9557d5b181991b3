#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <zlib.h>

#include "engines/media/FileSource.h"
#include "engines/media/FrameConvert.h"
#include "engines/media/testing/MediaFixtures.h"

using namespace engines::media;
using engines::media::testing::Fixture;

namespace {

struct Rgb {
  int r = 0, g = 0, b = 0;
};

Rgb At(const AVFrame* bgra, int x, int y) {
  const uint8_t* p = bgra->data[0] + ptrdiff_t(y) * bgra->linesize[0] + x * 4;
  return {p[2], p[1], p[0]};
}

}  // namespace

// A photo is a still of the length pictures are shown for, and what it leaves transparent is
// black, as on the disc, in every format that carries transparency.
TEST(Stills, AreFiveSecondsAndTransparentPartsAreBlack) {
  for (const char* name : {"transparent.png", "transparent.tif", "transparent.gif"}) {
    SCOPED_TRACE(name);
    const std::string path = Fixture(name);
    ASSERT_FALSE(path.empty()) << "ffmpeg could not make the fixture";
    std::string error;
    auto source = FileSource::Open(path, StreamKind::Video, {}, error);
    ASSERT_TRUE(source) << error;
    EXPECT_DOUBLE_EQ(source->Duration(), kStillSeconds);
    const TVideoInfo* info = source->VideoInfo();
    ASSERT_GT(info->frame_rate, 0.0);
    EXPECT_NEAR(info->total_frames / info->frame_rate, kStillSeconds, 1e-9);
    EXPECT_EQ(info->dwCapsFlag & kCapsStillPicture, kCapsStillPicture);

    VideoFrame picture;
    ASSERT_TRUE(source->ReadVideo(picture)) << source->LastError();
    FrameConverter converter;
    FramePtr bgra = converter.Convert(picture.frame.get(), AV_PIX_FMT_BGRA, 64, 48);
    ASSERT_TRUE(bgra);
    const Rgb left = At(bgra.get(), 8, 24), right = At(bgra.get(), 56, 24);
    EXPECT_LE(left.r + left.g + left.b, 12) << left.r << "," << left.g << "," << left.b;
    EXPECT_GE(right.r, 240);
    EXPECT_LE(right.g + right.b, 12);
    // One picture, then the end; a seek to the start gives it again.
    EXPECT_FALSE(source->ReadVideo(picture));
    EXPECT_TRUE(source->LastError().empty()) << source->LastError();
    ASSERT_TRUE(source->Seek(0.0));
    EXPECT_TRUE(source->ReadVideo(picture));
  }
}

// A photo cut off anywhere, as an interrupted copy leaves it, is refused as damaged when it is
// opened, instead of showing what was lost in green; the whole photo opens.
TEST(Stills, ACutOffPhotoIsRefusedAsDamaged) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / ("stills-cut-" + std::to_string(getpid()));
  fs::create_directories(folder);
  const fs::path whole = folder / "whole.jpg";
  const std::string command = "ffmpeg -nostdin -y -loglevel error -f lavfi -i testsrc2=size=640x480 -frames:v 1 '" +
                              whole.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::string bytes;
  {
    std::ifstream in(whole, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  ASSERT_GT(bytes.size(), 4000u);
  std::string error;
  auto source = FileSource::Open(whole.string(), StreamKind::Video, {}, error);
  ASSERT_TRUE(source) << error;
  VideoFrame picture;
  EXPECT_TRUE(source->ReadVideo(picture)) << source->LastError();

  for (const size_t kept : {size_t(2000), bytes.size() / 2, bytes.size() - 100}) {
    SCOPED_TRACE(kept);
    const fs::path cut = folder / ("cut-" + std::to_string(kept) + ".jpg");
    std::ofstream(cut, std::ios::binary) << bytes.substr(0, kept);
    error.clear();
    EXPECT_FALSE(FileSource::Open(cut.string(), StreamKind::Video, {}, error));
    EXPECT_NE(error.find("the picture of '" + cut.string() + "' is damaged"), std::string::npos) << error;
  }
  fs::remove_all(folder);
}

namespace {

// A grey RGB PNG of that size, written a row at a time (a 16384-pixel square is under 1 MB),
// with that many text chunks (keys "k0", "k1" ...) before its pixels.
void WriteGreyPng(const std::string& path, uint32_t width, uint32_t height, int textChunks = 0) {
  std::ofstream out(path, std::ios::binary);
  auto chunk = [&](const char* type, const std::string& data) {
    auto big32 = [](uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; };
    std::string body = std::string(type, 4) + data;
    out << big32(uint32_t(data.size())) << body
        << big32(uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
  };
  auto big32 = [](uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; };
  out << "\x89PNG\r\n\x1a\n";
  chunk("IHDR", big32(width) + big32(height) + std::string{8, 2, 0, 0, 0});
  for (int i = 0; i < textChunks; ++i) chunk("tEXt", "k" + std::to_string(i) + std::string(1, '\0') + "text");
  z_stream z{};
  deflateInit(&z, 9);
  std::string row(1 + size_t(width) * 3, '\x80'), packed, buffer(1 << 16, '\0');
  row[0] = 0;
  for (uint32_t y = 0; y < height; ++y) {
    z.next_in = reinterpret_cast<Bytef*>(row.data());
    z.avail_in = uInt(row.size());
    const int flush = y + 1 == height ? Z_FINISH : Z_NO_FLUSH;
    do {
      z.next_out = reinterpret_cast<Bytef*>(buffer.data());
      z.avail_out = uInt(buffer.size());
      deflate(&z, flush);
      packed.append(buffer.data(), buffer.size() - z.avail_out);
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  chunk("IDAT", packed);
  chunk("IEND", "");
}

}  // namespace

// A photo far larger than a frame: any picture but a JPEG over the photo cap is refused, with
// its size, before its pixels are decoded; a JPEG is decoded at the smallest scale that still
// covers a frame, at its own aspect.
TEST(Stills, AHugePhotoIsRefusedWithItsSizeOrAJpegDecodedScaled) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / ("stills-huge-" + std::to_string(getpid()));
  fs::create_directories(folder);
  const std::string png = (folder / "huge.png").string();
  WriteGreyPng(png, 16384, 16384);
  ASSERT_LT(fs::file_size(png), 1u << 20);
  const std::string tiff = (folder / "square.tif").string();
  ASSERT_EQ(std::system(("ffmpeg -nostdin -y -loglevel error -f lavfi -i color=c=gray:size=4200x4200 -frames:v 1 '" +
                         tiff + "'").c_str()), 0);
  struct Case {
    std::string path, size;
  };
  for (const Case& refused : {Case{png, "16384 x 16384"}, Case{tiff, "4200 x 4200"}}) {
    SCOPED_TRACE(refused.path);
    std::string error;
    int32_t status = 0;
    EXPECT_FALSE(FileSource::Open(refused.path, StreamKind::Video, {}, error, &status));
    EXPECT_EQ(status, kOpenStatusPictureTooLarge);
    EXPECT_NE(error.find("the picture of '" + refused.path + "' is " + refused.size + " pixels, more than a photo may be"),
              std::string::npos)
        << error;
  }

  // 21.6 megapixels at 2.4:1: a half is 3600 x 1500, a quarter 1800 x 750, an eighth too short.
  const std::string jpeg = (folder / "wide.jpg").string();
  ASSERT_EQ(std::system(("ffmpeg -nostdin -y -loglevel error -f lavfi -i testsrc2=size=7200x3000 -frames:v 1 '" +
                         jpeg + "'").c_str()), 0);
  std::string error;
  int32_t status = -1;
  auto source = FileSource::Open(jpeg, StreamKind::Video, {}, error, &status);
  ASSERT_TRUE(source) << error;
  EXPECT_EQ(status, 0);
  VideoFrame picture;
  ASSERT_TRUE(source->ReadVideo(picture)) << source->LastError();
  EXPECT_EQ(picture.frame->width, 1800);
  EXPECT_EQ(picture.frame->height, 750);
  EXPECT_NEAR(picture.displayAspect, 2.4, 0.01);
  EXPECT_NEAR(double(source->VideoInfo()->xratio) / source->VideoInfo()->yratio, 2.4, 0.01);
  fs::remove_all(folder);
}

// A PNG of more text chunks than a photo holds is refused for them, saying so, before it is
// decoded (the decoder searched every text read so far for each new one: a 2 MB file of them
// took many minutes); one of as many as it may hold opens.
TEST(Stills, APngOfMoreTextChunksThanAPhotoHoldsIsRefusedForThem) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / ("stills-texts-" + std::to_string(getpid()));
  fs::create_directories(folder);
  const std::string some = (folder / "some.png").string(), many = (folder / "many.png").string();
  WriteGreyPng(some, 64, 48, 4096);
  WriteGreyPng(many, 64, 48, 4097);
  std::string error;
  int32_t status = -1;
  auto source = FileSource::Open(some, StreamKind::Video, {}, error, &status);
  ASSERT_TRUE(source) << error;
  VideoFrame picture;
  EXPECT_TRUE(source->ReadVideo(picture)) << source->LastError();
  EXPECT_FALSE(FileSource::Open(many, StreamKind::Video, {}, error, &status));
  EXPECT_EQ(status, kOpenStatusTooManyTexts);
  EXPECT_EQ(error, "the picture of '" + many + "' holds more than 4,096 text chunks");
  fs::remove_all(folder);
}
