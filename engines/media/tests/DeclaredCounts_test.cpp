// What a file declares against what it holds, on files of a few kilobytes built here: MP4
// files whose tables or fragments declare millions of samples, progressive JPEGs of thousands
// of scans or of more coefficients than a decoder may keep, Flash files with a bitmap larger
// than any picture or a body that inflates far, and videos coded as JPEG or PNG pictures;
// beside the same shapes within bounds.

#include "engines/media/DeclaredCounts.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engines/media/CompressedParts.h"
#include "engines/media/FileSource.h"
#include "engines/media/MediaRecords.h"
#include "engines/media/testing/DeclaredFixtures.h"
#include "engines/media/testing/MediaFixtures.h"
#include "platform/testing/PngFiles.h"

using namespace engines::media;
using namespace engines::media::testing;

namespace {

namespace fs = std::filesystem;

class DeclaredCountsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_folder = fs::temp_directory_path() / ("declared-counts-" + std::to_string(getpid()));
    fs::create_directories(m_folder);
  }
  void TearDown() override { fs::remove_all(m_folder); }

  std::string Write(const std::string& name, const Bytes& bytes) const {
    const fs::path path = m_folder / name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path.string();
  }

  // Opening `path` as a video and as a sound is refused with `status` and `reason`, and no size
  // is declared for it unless its header says one (`photo`).
  static void ExpectRefused(const std::string& path, int32_t status, const std::string& reason, bool photo = false) {
    for (const StreamKind kind : {StreamKind::Video, StreamKind::Audio}) {
      std::string error;
      int32_t why = 0;
      EXPECT_FALSE(FileSource::Open(path, kind, {}, error, &why));
      EXPECT_EQ(why, status);
      EXPECT_EQ(error, reason);
    }
    int64_t width = 0, height = 0;
    EXPECT_EQ(DeclaredPictureSize(path, width, height), photo);
  }

  fs::path m_folder;
};

Bytes ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

// A movie whose tables declare more entries than their boxes hold, or whose tracks and
// fragments declare more samples than the file has bytes, is refused as damaged before FFmpeg
// sets memory aside for them (80 million samples in 600 bytes took 3.75 GB and imported as an
// 889-hour clip); the same movies declaring what they hold pass.
TEST_F(DeclaredCountsTest, AMovieDeclaringMoreSamplesThanItHoldsIsRefused) {
  struct Case {
    const char* name;
    MovieStatement says;
    std::string reason;  // after "'<path>' is damaged: its "
  };
  MovieStatement samples;
  samples.sizedSamples = samples.timedSamples = samples.samplesPerChunk = 80'000'000;
  MovieStatement chunks;
  chunks.declaredChunks = 1u << 30;
  MovieStatement fragment;
  fragment.fragmentSamples = 50'000'000;
  MovieStatement sound;
  sound.sound = true;
  sound.sizedSamples = sound.timedSamples = sound.samplesPerChunk = 4'000'000'000u;
  const Case cases[] = {
      {"samples.mp4", samples, "sample tables declare 80,000,000 samples, more than its "},
      {"chunks.mp4", chunks, "stco table declares 1,073,741,824 entries, more than its 12 bytes hold"},
      {"fragment.mp4", fragment, "movie fragments declare 50,000,001 samples, more than its "},
      {"sound.mov", sound, "sound chunks declare 4,000,000,000 samples, more than its "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes bytes = MovieDeclaring(c.says);
    EXPECT_LT(bytes.size(), 2048u);
    const std::string path = Write(c.name, bytes);
    std::string reason = "'" + path + "' is damaged: its " + c.reason;
    if (reason.back() == ' ') reason += std::to_string(bytes.size()) + " bytes hold";
    ExpectRefused(path, kOpenStatusDamaged, reason);
  }
  // What the file holds may be declared: a sample a byte, a sound's samples many to a byte.
  MovieStatement fits;
  fits.sizedSamples = fits.timedSamples = fits.samplesPerChunk = 400;
  MovieStatement soundFits = sound;
  soundFits.samplesPerChunk = soundFits.sizedSamples = soundFits.timedSamples = 40'000;
  MovieStatement fragmentFits;
  fragmentFits.fragmentSamples = 300;
  for (const MovieStatement& says : {fits, soundFits, fragmentFits}) {
    const CompressedParts parts = CheckCompressedParts(Write("fits.mp4", MovieDeclaring(says)));
    EXPECT_EQ(parts.status, 0) << parts.refusal;
  }
}

// A JPEG photo whose scans would decode more blocks than a few hundred photos' worth is refused
// as damaged (40,000 scans of 1.8 MB took twelve seconds), a progressive one whose coefficients
// would take more than a decoder may keep is refused for its size, and a progressive photo of
// ordinary scans opens.
TEST_F(DeclaredCountsTest, AJpegDecodingTooMuchIsRefused) {
  const Bytes scans = ProgressiveJpeg(4096, 4096, 2100);
  EXPECT_LT(scans.size(), 128u << 10);
  const std::string many = Write("scans.jpg", scans);
  ExpectRefused(many, kOpenStatusDamaged,
                "the picture of '" + many + "' is damaged: its scans decode more than 536,870,912 blocks", true);

  // A picture's header is enough: its coefficients are refused before any scan.
  const Bytes header = {0xFF, 0xD8, 0xFF, 0xC2, 0, 11, 8, 0x40, 0x00, 0x40, 0x00, 1, 1, 0x11, 0, 0xFF, 0xD9};
  const std::string large = Write("large.jpg", header);
  for (const StreamKind kind : {StreamKind::Video, StreamKind::Audio}) {
    std::string error;
    int32_t why = 0;
    EXPECT_FALSE(FileSource::Open(large, kind, {}, error, &why));
    EXPECT_EQ(why, kOpenStatusPictureTooLarge);
    EXPECT_EQ(error, "the picture of '" + large +
                         "' is a progressive JPEG of 16384 x 16384 pixels, whose decoding takes more than 256 MB");
  }

  const std::string ordinary = Write("progressive.jpg", ProgressiveJpeg(1024, 1024, 10));
  std::string error;
  auto source = FileSource::Open(ordinary, StreamKind::Video, {}, error);
  ASSERT_TRUE(source) << error;
  VideoFrame picture;
  ASSERT_TRUE(source->ReadVideo(picture)) << source->LastError();
  EXPECT_GT(picture.frame->width, 0);
}

// A Flash file's bitmap larger than a picture may be is refused before FFmpeg inflates it into
// that size (1 MB asked for 2 GB), in a plain or a compressed file; a compressed file whose
// body inflates past its bound is refused; a small bitmap in a compressed file opens.
TEST_F(DeclaredCountsTest, AFlashFileDeclaringTooMuchIsRefused) {
  struct Case {
    const char* name;
    Bytes bytes;
    int32_t status;
    std::string reason;  // "%s": the path
  };
  const Case cases[] = {
      {"bitmap.swf", FlashWithBitmap(16384, 16000, 1 << 20), kOpenStatusPictureTooLarge,
       "a bitmap of '%s' is 16384 x 16000 pixels, more than a picture may be (16384 on a side, 16,777,216 pixels in "
       "all)"},
      {"bitmap-compressed.swf", FlashWithBitmap(16384, 16000, 1 << 20, true), kOpenStatusPictureTooLarge,
       "a bitmap of '%s' is 16384 x 16000 pixels, more than a picture may be (16384 on a side, 16,777,216 pixels in "
       "all)"},
      {"inflating.swf", FlashWithBitmap(64, 48, 64 * 48 * 4, true, 65 << 20), kOpenStatusHeadersTooLarge,
       "the compressed Flash file '%s' inflates to more than 64 MB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_LT(c.bytes.size(), 128u << 10);
    const std::string path = Write(c.name, c.bytes);
    std::string reason = c.reason;
    reason.replace(reason.find("%s"), 2, path);
    // The bitmap's size is declared, for the program to quote.
    ExpectRefused(path, c.status, reason, c.status == kOpenStatusPictureTooLarge);
  }
  const std::string fits = Write("bitmap-fits.swf", FlashWithBitmap(64, 48, 64 * 48 * 4, true, 1 << 20));
  std::string error;
  auto source = FileSource::Open(fits, StreamKind::Video, {}, error);
  ASSERT_TRUE(source) << error;
  VideoFrame picture;
  EXPECT_TRUE(source->ReadVideo(picture)) << source->LastError();
}

// The pictures of a video coded as JPEG or PNG are checked as they are read: a JPEG picture
// whose scans decode too much ends the reading with the reason, a PNG picture is decoded
// without the compressed text it carries (which a decoder would inflate whole).
TEST_F(DeclaredCountsTest, EachPictureOfAJpegOrPngVideoIsChecked) {
  const std::string photo = Fixture("photo.jpg");
  ASSERT_FALSE(photo.empty()) << "ffmpeg could not make the fixture";
  const std::string jpegs =
      Write("pictures.mkv",
            MatroskaOfPictures("V_MJPEG", nullptr, 64, 48, {ReadAll(photo), ProgressiveJpeg(4096, 4096, 2100)}));
  std::string error;
  auto source = FileSource::Open(jpegs, StreamKind::Video, {}, error);
  ASSERT_TRUE(source) << error;
  VideoFrame picture;
  int pictures = 0;
  while (pictures < 3 && source->ReadVideo(picture)) ++pictures;
  EXPECT_LT(pictures, 2);
  EXPECT_EQ(source->LastError(),
            "the picture of '" + jpegs + "' is damaged: its scans decode more than 536,870,912 blocks");

  platform::testing::PngFile text;
  text.Header(64, 48);
  text.Compressed("zTXt", std::string("Comment\0\0", 9), Deflate(BytesOf("hello"), 16 << 20));
  text.Data(Deflate(platform::testing::RgbRows(64, 48)));
  text.End();
  platform::testing::PngFile plain;
  plain.Header(64, 48);
  plain.Data(Deflate(platform::testing::RgbRows(64, 48)));
  plain.End();
  const std::string pngs = Write("pictures-png.mkv", MatroskaOfPictures("V_MS/VFW/FOURCC", "MPNG", 64, 48,
                                                                        {text.bytes, plain.bytes, plain.bytes}));
  source = FileSource::Open(pngs, StreamKind::Video, {}, error);
  ASSERT_TRUE(source) << error;
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(source->ReadVideo(picture)) << source->LastError();
    EXPECT_EQ(picture.frame->width, 64);
    EXPECT_FALSE(av_dict_get(picture.frame->metadata, "Comment", nullptr, 0));
  }
}
