// A new file is first looked at in the check program: its decoders answer what the look found
// and deliver the very pictures a decoder opened here delivers (the first one from the look, the
// file opened here only for the next), for clips and photos shaped as users bring them; the
// look is made once per state of a file; a file its look could not read within the bounds is
// refused for them by every entry point, with the file and the bound in the log.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <filesystem>
#include <string>
#include <vector>

#include "engines/media/DecoderApi.h"
#include "engines/media/FileSource.h"
#include "engines/media/FirstLooks.h"
#include "engines/media/LookedSource.h"
#include "engines/media/MediaCheck.h"
#include "engines/media/testing/LogCapture.h"
#include "engines/media/testing/MediaFixtures.h"
#include "engines/media/testing/ShapedFixtures.h"
#include "platform/kernel/Unicode.h"

extern "C" {
#include <libavutil/common.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

using namespace engines::media;
namespace fs = std::filesystem;
namespace mt = engines::media::testing;

namespace {

std::u16string Wide(const std::string& text) { return platform::Utf8ToUtf16(text); }

// A copy of `fixture` under a name of this test's own: a file no look has seen yet.
std::string FreshCopy(const std::string& fixture, const std::string& name) {
  const fs::path folder = mt::FixtureFolder() / ("first_look_" + std::to_string(getpid()));
  fs::create_directories(folder);
  const fs::path copy = folder / name;
  fs::copy_file(fixture, copy, fs::copy_options::overwrite_existing);
  return copy.string();
}

// The bytes of a picture's planes, row by row, without the padding of its lines.
std::string PictureBytes(const AVFrame* frame) {
  std::string bytes;
  const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(AVPixelFormat(frame->format));
  for (int plane = 0; plane < 4 && frame->data[plane]; ++plane) {
    const bool palette = (descriptor->flags & AV_PIX_FMT_FLAG_PAL) && plane == 1;
    const int width = palette ? 1024 : av_image_get_linesize(AVPixelFormat(frame->format), frame->width, plane);
    const int rows = palette ? 1 : (plane == 1 || plane == 2) ? AV_CEIL_RSHIFT(frame->height, descriptor->log2_chroma_h)
                                                              : frame->height;
    for (int row = 0; row < rows; ++row)
      bytes.append(reinterpret_cast<const char*>(frame->data[plane] + ptrdiff_t(row) * frame->linesize[plane]),
                   size_t(width));
  }
  return bytes;
}

struct Picture {
  int format, width, height;
  double time, aspect;
  std::string bytes;
};

std::vector<Picture> FirstPictures(MediaSource& source, size_t count) {
  std::vector<Picture> pictures;
  VideoFrame frame;
  while (pictures.size() < count && source.ReadVideo(frame))
    pictures.push_back({frame.frame->format, frame.frame->width, frame.frame->height, frame.time, frame.Aspect(),
                        PictureBytes(frame.frame.get())});
  return pictures;
}

TEST(FirstLooks, ADecoderOverALookedFileDeliversThePicturesADecoderHereDelivers) {
  const std::vector<std::string> fixtures = {
      mt::Fixture("h264_aac.mp4"),    mt::Fixture("irregular.mkv"), mt::RotatedClip(90),
      mt::InterlacedBar(),            mt::ExifPhoto(6),            mt::Fixture("photo.gif"),
      mt::Fixture("transparent.png"), mt::Fixture("audio_only.m4a")};
  for (const std::string& fixture : fixtures) {
    SCOPED_TRACE(fixture);
    ASSERT_FALSE(fixture.empty());
    const std::string path = FreshCopy(fixture, fs::path(fixture).filename().string());
    const uint64_t looks = FirstLookCount();
    int32_t status = 1;
    const EngineHandle video = QVDCreate(Wide(path).c_str(), nullptr, &status, 0);
    const EngineHandle audio = QADCreate(Wide(path).c_str(), nullptr, nullptr, 0);
    EXPECT_EQ(FirstLookCount(), looks + 1) << "one look for both decoders";

    std::string error;
    int32_t hereStatus = 1;
    auto here = FileSource::Open(path, StreamKind::Video, {}, error, &hereStatus);
    EXPECT_EQ(status, here ? 0 : hereStatus);
    ASSERT_EQ(video != 0, here != nullptr) << error;
    if (here) {
      auto looked = engines::Lookup<LookedSource>(video);
      ASSERT_TRUE(looked);
      EXPECT_EQ(std::memcmp(looked->VideoInfo(), here->VideoInfo(), sizeof(TVideoInfo)), 0);
      EXPECT_DOUBLE_EQ(looked->Duration(), here->Duration());
      EXPECT_EQ(looked->FieldOrder(), here->FieldOrder());
      const std::vector<Picture> expected = FirstPictures(*here, 3);
      ASSERT_FALSE(expected.empty());
      const auto same = [&](const std::vector<Picture>& got) {
        ASSERT_EQ(got.size(), expected.size());
        for (size_t i = 0; i < got.size(); ++i) {
          SCOPED_TRACE(i);
          EXPECT_EQ(got[i].format, expected[i].format);
          EXPECT_EQ(got[i].width, expected[i].width);
          EXPECT_EQ(got[i].height, expected[i].height);
          EXPECT_DOUBLE_EQ(got[i].time, expected[i].time);
          EXPECT_DOUBLE_EQ(got[i].aspect, expected[i].aspect);
          EXPECT_TRUE(got[i].bytes == expected[i].bytes);
        }
      };
      // The first picture is the look's; the file is opened here for the next, past it.
      std::vector<Picture> got = FirstPictures(*looked, 1);
      EXPECT_FALSE(looked->OpenedHere()) << "the first picture is the look's";
      for (const Picture& next : FirstPictures(*looked, expected.size() - 1)) got.push_back(next);
      same(got);
      ASSERT_TRUE(looked->Seek(0.0));
      same(FirstPictures(*looked, 3));
    }
    // A later decoder over the file (the look is kept, its picture was the first decoder's)
    // reads the file here from its first picture on.
    if (video && here) {
      const EngineHandle again = QVDCreate(Wide(path).c_str(), nullptr, nullptr, 0);
      auto plain = engines::Lookup<MediaSource>(again);
      EXPECT_EQ(FirstLookCount(), looks + 1);
      const std::vector<Picture> got = FirstPictures(*plain, 2);
      auto fresh = FileSource::Open(path, StreamKind::Video, {}, error);
      const std::vector<Picture> expected = FirstPictures(*fresh, 2);
      ASSERT_EQ(got.size(), expected.size());
      for (size_t i = 0; i < got.size(); ++i) EXPECT_TRUE(got[i].bytes == expected[i].bytes) << i;
      plain.reset();
      QVDDestroy(again);
    }
    auto hereAudio = FileSource::Open(path, StreamKind::Audio, {}, error);
    ASSERT_EQ(audio != 0, hereAudio != nullptr);
    if (hereAudio) {
      auto looked = engines::Lookup<MediaSource>(audio);
      EXPECT_EQ(std::memcmp(looked->AudioInfo(), hereAudio->AudioInfo(), sizeof(TAudioInfo)), 0);
      AudioBlock block, expected;
      ASSERT_TRUE(looked->ReadAudio(block));
      ASSERT_TRUE(hereAudio->ReadAudio(expected));
      EXPECT_EQ(block.samples, expected.samples);
    }
    QVDDestroy(video);
    QADDestroy(audio);
  }
}

// An import names its files first: each is looked at ahead, once, in order, and the decoders
// over it find the look made, its first picture from the look; a file that is not a media file
// is refused by its decoder with its reason, and the log names it.
TEST(FirstLooks, FilesLookedAtAheadAreLookedAtOnceAndTheirDecodersFindTheLook) {
  std::vector<std::string> paths;
  for (int i = 0; i < 4; ++i) paths.push_back(FreshCopy(mt::Fixture("h264_aac.mp4"), "ahead " + std::to_string(i) + ".mp4"));
  const std::string text = FreshCopy(mt::Fixture("h264_aac.mp4"), "not media.mp4");
  std::ofstream(text, std::ios::trunc) << "these are a user's notes, not a clip\n";
  paths.push_back(text);
  const uint64_t looks = FirstLookCount();
  const uint64_t informationReads = QDMGetFileInfoReadCount();
  for (const std::string& path : paths) QDMLookAhead(Wide(path).c_str());
  mt::LogCapture log;
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    int32_t status = 1;
    const EngineHandle video = QVDCreate(Wide(path).c_str(), nullptr, &status, 0);
    if (path == text) {
      EXPECT_EQ(video, 0u);
      EXPECT_EQ(status, kOpenStatusNotMedia);
      continue;
    }
    ASSERT_NE(video, 0u);
    auto looked = engines::Lookup<LookedSource>(video);
    ASSERT_TRUE(looked);
    VideoFrame first;
    ASSERT_TRUE(looked->ReadVideo(first));
    EXPECT_FALSE(looked->OpenedHere()) << "the first picture is the look's";
    looked.reset();
    QVDDestroy(video);
  }
  EXPECT_EQ(FirstLookCount(), looks + paths.size());
  EXPECT_NE(log.Text().find("not media.mp4"), std::string::npos) << log.Text();
  // The looks ahead brought each clip's information (one read each, in the look), and the
  // import's question for it is answered from them, not by a read here.
  EXPECT_EQ(QDMGetFileInfoReadCount(), informationReads + paths.size() - 1);
  for (const std::string& path : paths) {
    if (path == text) continue;
    TMediaFileInfo* info = QDMGetFileInfo(Wide(path).c_str(), 0);
    ASSERT_NE(info, nullptr) << path;
    QDMFreeFileInfo(info);
  }
  EXPECT_EQ(QDMGetFileInfoReadCount(), informationReads + paths.size() - 1);
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// A file whose look needs more memory than the bound is refused by each entry point for it,
// after one look; the log names the file and the bound.
TEST(FirstLooks, AFileOverTheMemoryBoundIsRefusedForItByEveryEntryPoint) {
  const LookBounds before = CurrentLookBounds();
  SetLookBounds({int64_t{1} << 20, before.cpuSeconds, before.wallSeconds});
  const std::string path = FreshCopy(mt::Fixture("h264_aac.mp4"), "memory bound.mp4");
  mt::LogCapture log;
  const uint64_t looks = FirstLookCount();
  int32_t videoStatus = 0, audioStatus = 0;
  EXPECT_EQ(QVDCreate(Wide(path).c_str(), nullptr, &videoStatus, 0), 0u);
  EXPECT_EQ(QADCreate(Wide(path).c_str(), nullptr, &audioStatus, 0), 0u);
  EXPECT_EQ(QDMGetFileInfo(Wide(path).c_str(), 0), nullptr);
  int32_t width = 0, height = 0;
  EXPECT_EQ(QDMGetPictureSize(Wide(path).c_str(), &width, &height), 0);
  SetLookBounds(before);
  EXPECT_EQ(videoStatus, kOpenStatusMemoryBound);
  EXPECT_EQ(audioStatus, kOpenStatusMemoryBound);
  EXPECT_EQ(FirstLookCount(), looks + 1);
  EXPECT_NE(log.Text().find("'" + path + "' needs more than 1 MB of memory to read"), std::string::npos) << log.Text();
}
#endif

}  // namespace
