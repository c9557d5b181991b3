// What a file's compressed parts inflate to, on files built here: PNG photos whose compressed
// text, colour profile or picture stream inflate far, and movie headers, Matroska codec data and
// ID3 tags that ask for more than a header may take, beside the same shapes within bounds.

#include "engines/media/CompressedParts.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engines/media/FileSource.h"
#include "engines/media/FrameConvert.h"
#include "engines/media/testing/CompressedFixtures.h"
#include "engines/media/testing/MediaFixtures.h"
#include "platform/gdi/PngBounds.h"
#include "platform/testing/PngFiles.h"

extern "C" {
#include <libavutil/frame.h>
}

using namespace engines::media;
using engines::media::testing::MatroskaWithCompressedCodecData;
using engines::media::testing::WavWithCompressedTag;
using engines::media::testing::WithCompressedMovieHeader;
using platform::testing::BytesOf;
using platform::testing::Deflate;
using platform::testing::PngBytes;
using platform::testing::PngFile;
using platform::testing::RgbRows;

namespace {

namespace fs = std::filesystem;
using Bytes = PngBytes;

class CompressedPartsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_folder = fs::temp_directory_path() / ("compressed-parts-" + std::to_string(getpid()));
    fs::create_directories(m_folder);
  }
  void TearDown() override { fs::remove_all(m_folder); }

  std::string Write(const std::string& name, const Bytes& bytes) const {
    const fs::path path = m_folder / name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path.string();
  }

  fs::path m_folder;
};

Bytes ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The photo's picture as BGRA bytes.
Bytes Pixels(const std::string& path, const AVFrame** frameOut = nullptr, FramePtr* keep = nullptr) {
  std::string error;
  int32_t status = -1;
  auto source = FileSource::Open(path, StreamKind::Video, {}, error, &status);
  EXPECT_TRUE(source) << error;
  EXPECT_EQ(status, 0);
  if (!source) return {};
  VideoFrame picture;
  EXPECT_TRUE(source->ReadVideo(picture)) << source->LastError();
  if (!picture.frame) return {};
  FrameConverter converter;
  FramePtr bgra = converter.Convert(picture.frame.get(), AV_PIX_FMT_BGRA, picture.frame->width, picture.frame->height);
  if (!bgra) return {};
  Bytes pixels;
  for (int y = 0; y < bgra->height; ++y)
    pixels.insert(pixels.end(), bgra->data[0] + ptrdiff_t(y) * bgra->linesize[0],
                  bgra->data[0] + ptrdiff_t(y) * bgra->linesize[0] + bgra->width * 4);
  if (frameOut && keep) {
    *keep = std::move(picture.frame);
    *frameOut = keep->get();
  }
  return pixels;
}

}  // namespace

// A photo whose compressed text, colour profile or picture stream inflates to tens of megabytes
// opens as the same picture without them: FFmpeg is given the photo without the text and the
// profile, and with its picture stream cut just past the pixels.
TEST_F(CompressedPartsTest, APhotoOpensWithoutWhatItsCompressedPartsInflateTo) {
  const Bytes rows = RgbRows(64, 48);
  PngFile clean;
  clean.Header(64, 48);
  clean.Data(Deflate(rows));
  clean.End();
  const Bytes expected = Pixels(Write("clean.png", clean.bytes));
  ASSERT_FALSE(expected.empty());

  struct Case {
    const char* name;
    std::function<void(PngFile&)> before;  // chunks before the picture
    uint64_t runOn;                        // bytes the picture stream runs on past its pixels
  };
  const Case cases[] = {
      {"compressed texts",
       [](PngFile& png) {
         for (int i = 0; i < 4; ++i)
           png.Compressed("zTXt", std::string("Comment\0\0", 9), Deflate(BytesOf("hello"), 16 << 20));
       },
       0},
      {"international text",
       [](PngFile& png) { png.Compressed("iTXt", std::string("Note\0\1\0\0\0", 9), Deflate(BytesOf("hello"), 16 << 20)); },
       0},
      {"colour profile",
       [](PngFile& png) { png.Compressed("iCCP", std::string("icc\0\0", 5), Deflate(BytesOf("profile"), 32 << 20)); },
       0},
      {"picture stream", [](PngFile&) {}, 64 << 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PngFile png;
    png.Header(64, 48);
    c.before(png);
    png.Data(Deflate(rows, c.runOn));
    png.End();
    const std::string path = Write("inflating.png", png.bytes);

    const CompressedParts parts = CheckCompressedParts(path);
    EXPECT_EQ(parts.status, 0) << parts.refusal;
    ASSERT_TRUE(parts.png);
    EXPECT_LT(parts.png->Size(), png.bytes.size());

    const AVFrame* frame = nullptr;
    FramePtr keep;
    EXPECT_EQ(Pixels(path, &frame, &keep), expected);
    ASSERT_TRUE(frame);
    EXPECT_FALSE(av_frame_get_side_data(frame, AV_FRAME_DATA_ICC_PROFILE));
    EXPECT_FALSE(av_dict_get(frame->metadata, "Comment", nullptr, 0));
    EXPECT_FALSE(av_dict_get(frame->metadata, "Note", nullptr, 0));
  }
  // Nothing is planned for a photo that needs nothing left out.
  EXPECT_FALSE(CheckCompressedParts((m_folder / "clean.png").string()).png);
}

// A movie header, a Matroska file's codec data or an ID3 tag that asks to inflate to more than
// a file's headers may take is refused with that reason before FFmpeg opens the file; the same
// shapes within bounds open as before.
TEST_F(CompressedPartsTest, CompressedHeadersOverTheirCapAreRefusedWithTheReason) {
  const std::string movie = engines::media::testing::Fixture("h264_aac.mp4");
  ASSERT_FALSE(movie.empty()) << "ffmpeg could not make the fixture";
  const Bytes mp4 = ReadAll(movie);
  ASSERT_FALSE(WithCompressedMovieHeader(mp4).empty()) << "the fixture's movie header is not its last box";
  struct Case {
    const char* name;
    Bytes file;
    StreamKind kind;
    bool refused;
    int32_t openStatus;  // when not refused
  };
  const Case cases[] = {
      {"cmov.mp4", WithCompressedMovieHeader(mp4, kMaxInflatedHeaderBytes + 1), StreamKind::Video, true, 0},
      {"cmov-fits.mp4", WithCompressedMovieHeader(mp4), StreamKind::Video, false, 0},
      {"codec-data.mkv", MatroskaWithCompressedCodecData(8, 9 << 20), StreamKind::Video, true, 0},
      {"codec-data-fits.mkv", MatroskaWithCompressedCodecData(2, 9 << 20), StreamKind::Video, false,
       kOpenStatusNoStream},
      {"tagged.wav", WavWithCompressedTag(kMaxInflatedHeaderBytes + 1), StreamKind::Audio, true, 0},
      {"tagged-fits.wav", WavWithCompressedTag(), StreamKind::Audio, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Write(c.name, c.file);
    std::string error;
    int32_t status = 1;
    auto source = FileSource::Open(path, c.kind, {}, error, &status);
    if (c.refused) {
      EXPECT_FALSE(source);
      EXPECT_EQ(status, kOpenStatusHeadersTooLarge);
      EXPECT_EQ(error.rfind("the compressed headers of '" + path + "' inflate to more than 64 MB: ", 0), 0u) << error;
      int64_t width = 0, height = 0;
      EXPECT_FALSE(DeclaredPictureSize(path, width, height));
    } else {
      EXPECT_EQ(status, c.openStatus) << error;
      if (c.openStatus == 0) {
        ASSERT_TRUE(source) << error;
        if (c.kind == StreamKind::Video) {
          VideoFrame picture;
          EXPECT_TRUE(source->ReadVideo(picture)) << source->LastError();
        } else {
          AudioBlock sound;
          EXPECT_TRUE(source->ReadAudio(sound)) << source->LastError();
        }
      }
    }
  }
  // The tracks whose cues are compressed are named, so that the probe leaves their cues out.
  EXPECT_TRUE(CheckCompressedParts((m_folder / "codec-data-fits.mkv").string()).compressedFrameTracks.empty());
  EXPECT_EQ(CheckCompressedParts(Write("cues.mkv", MatroskaWithCompressedCodecData(2, 1 << 10, true))).compressedFrameTracks,
            (std::vector<int64_t>{1, 2}));
}
