#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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
