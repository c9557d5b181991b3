// The kinds of file the program reads, and no other: every extension the import and the menus
// take has its readers in this FFmpeg and a file of each opens and decodes (phone, camcorder
// and broadcast shapes, names of any script); a file FFmpeg would read with another reader (a
// playlist that names itself, a list of files to join, gzip, an SVG drawing) is refused for
// what it is; a photo is the one file named; an open ends at its deadline or its job's cancel.

#include "engines/media/Readers.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "engines/media/FileSource.h"
#include "engines/media/FrameConvert.h"
#include "engines/media/MediaRecords.h"
#include "engines/media/ReadDeadline.h"
#include "engines/media/testing/CompressedFixtures.h"
#include "engines/media/testing/DeclaredFixtures.h"
#include "engines/media/testing/MediaFixtures.h"
#include "engines/media/testing/ShapedFixtures.h"

extern "C" {
#include <libavformat/avformat.h>
}

using namespace engines::media;
using namespace engines::media::testing;

namespace {

namespace fs = std::filesystem;

// The "*.ext" patterns of a filter text of the shipped language file.
std::set<std::string> FilterExtensions(const std::string& key) {
  std::ifstream in(fs::path(BRANTWELL_BIN_DIR) / "Languages" / "EngLish.dat");
  std::set<std::string> extensions;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(key + " ", 0) != 0) continue;
    for (size_t at = line.find("*."); at != std::string::npos; at = line.find("*.", at + 1)) {
      const size_t end = line.find_first_of(";| \r", at);
      extensions.insert(line.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1));
    }
  }
  return extensions;
}

std::string WriteFile(const fs::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return path.string();
}

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The colour at the middle of a video source's first picture, as 0xRRGGBB.
uint32_t MiddleColour(FileSource& source) {
  VideoFrame picture;
  if (!source.ReadVideo(picture) || !picture.frame) return 0xFFFFFFFF;
  FrameConverter converter;
  const FramePtr bgra =
      converter.Convert(picture.frame.get(), AV_PIX_FMT_BGRA, picture.frame->width, picture.frame->height);
  const uint8_t* p = bgra->data[0] + ptrdiff_t(bgra->height / 2) * bgra->linesize[0] + (bgra->width / 2) * 4;
  return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

class ReadersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_folder = fs::temp_directory_path() / ("readers-" + std::to_string(getpid()));
    fs::create_directories(m_folder);
  }
  void TearDown() override { fs::remove_all(m_folder); }
  fs::path m_folder;
};

}  // namespace

// The readers are those of the extensions the import and the menus offer, each one a reader of
// the FFmpeg the program runs with.
TEST(Readers, AreThoseOfTheExtensionsTheProgramTakes) {
  std::set<std::string> offered = FilterExtensions("VF_VideoFilter");
  const std::set<std::string> music = FilterExtensions("VF_AudioFilter");
  ASSERT_FALSE(offered.empty());
  ASSERT_FALSE(music.empty());
  offered.insert(music.begin(), music.end());
  const std::set<std::string> readable(ReadableExtensions().begin(), ReadableExtensions().end());
  EXPECT_EQ(readable, offered);
  const std::string whitelist = "," + ReaderWhitelist() + ",";
  for (const std::string& extension : offered) {
    SCOPED_TRACE(extension);
    const std::vector<std::string> readers = ReadersOf(extension);
    EXPECT_FALSE(readers.empty());
    for (const std::string& reader : readers) {
      EXPECT_TRUE(av_find_input_format(reader.c_str())) << reader << " is no reader of this FFmpeg";
      EXPECT_NE(whitelist.find("," + reader + ","), std::string::npos) << reader;
    }
  }
  EXPECT_TRUE(ReadersOf(".m3u8").empty());
}

// A file of every kind the program takes opens and gives its first picture or sound, whatever
// its name is written in, and so do the shapes users bring: a phone clip turned by its display
// matrix, interlaced broadcast video, DV from a camcorder, MJPEG with IMA ADPCM sound from an
// old camera, a compressed Flash file.
TEST_F(ReadersTest, AFileOfEachKindTakenOpens) {
  struct Kind {
    std::string name;
    std::vector<std::string> recipe;  // ffmpeg's arguments; empty: `made` says
    StreamKind kind = StreamKind::Video;
    std::string made;  // a fixture made otherwise
  };
  const std::vector<std::string> picture = {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=0.5"};
  const std::vector<std::string> sound = {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=0.5"};
  auto with = [](std::vector<std::string> base, std::initializer_list<std::string> more) {
    base.insert(base.end(), more);
    return base;
  };
  const std::vector<std::string> both =
      with(picture, {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=0.5"});
  const std::vector<Kind> kinds = {
      {"kind.avi", {}, StreamKind::Video, Fixture("mpeg4_mp3.avi")},
      {"kind.mpg", with(both, {"-c:v", "mpeg1video", "-c:a", "mp2", "-f", "mpeg"}), StreamKind::Video, {}},
      {"kind.mpeg", with(picture, {"-c:v", "mpeg2video", "-f", "mpeg2video"}), StreamKind::Video, {}},
      {"kind.mp4", {}, StreamKind::Video, Fixture("h264_aac.mp4")},
      {"kind.m4v", with(picture, {"-c:v", "mpeg4", "-f", "m4v"}), StreamKind::Video, {}},
      {"kind.mov", with(both, {"-c:v", "mjpeg", "-c:a", "adpcm_ima_qt", "-f", "mov"}), StreamKind::Video, {}},
      {"kind.mkv", {}, StreamKind::Video, Fixture("irregular.mkv")},
      {"kind.wmv", with(both, {"-c:v", "wmv2", "-c:a", "wmav2", "-f", "asf"}), StreamKind::Video, {}},
      {"kind.asf", with(picture, {"-c:v", "msmpeg4", "-f", "asf"}), StreamKind::Video, {}},
      {"kind.flv",
       with(both, {"-c:v", "flv1", "-c:a", "libmp3lame", "-ar", "44100", "-f", "flv"}),
       StreamKind::Video,
       {}},
      {"kind.webm", with(picture, {"-c:v", "libvpx", "-deadline", "realtime", "-f", "webm"}), StreamKind::Video, {}},
      {"kind.vob", with(both, {"-c:v", "mpeg2video", "-c:a", "ac3", "-f", "vob"}), StreamKind::Video, {}},
      {"kind.ts", with(both, {"-c:v", "mpeg2video", "-c:a", "mp2", "-f", "mpegts"}), StreamKind::Video, {}},
      {"kind.m2ts",
       with(picture, {"-c:v", "libx264", "-preset", "ultrafast", "-f", "mpegts", "-mpegts_m2ts_mode", "1"}),
       StreamKind::Video,
       {}},
      {"kind.mts",
       with(picture, {"-c:v", "libx264", "-preset", "ultrafast", "-f", "mpegts", "-mpegts_m2ts_mode", "1"}),
       StreamKind::Video,
       {}},
      {"kind.3gp",
       with({"-f", "lavfi", "-i", "testsrc=size=176x144:rate=15:duration=0.5"}, {"-c:v", "h263", "-f", "3gp"}),
       StreamKind::Video,
       {}},
      {"kind.dv",
       with({"-f", "lavfi", "-i", "testsrc=size=720x576:rate=25:duration=0.2"},
            {"-c:v", "dvvideo", "-pix_fmt", "yuv420p", "-f", "dv"}),
       StreamKind::Video,
       {}},
      {"kind.ogv", with(picture, {"-c:v", "libtheora", "-f", "ogg"}), StreamKind::Video, {}},
      {"kind.swf", with(picture, {"-c:v", "flv1", "-f", "swf"}), StreamKind::Video, {}},
      {"kind.jpg", {}, StreamKind::Video, Fixture("photo.jpg")},
      {"kind.jpeg", {}, StreamKind::Video, Fixture("photo.jpg")},
      {"kind.png", {}, StreamKind::Video, Fixture("photo.png")},
      {"kind.bmp", {}, StreamKind::Video, Fixture("photo.bmp")},
      {"kind.gif", {}, StreamKind::Video, Fixture("photo.gif")},
      {"kind.tif", {}, StreamKind::Video, Fixture("photo.tif")},
      {"kind.tiff", {}, StreamKind::Video, Fixture("photo.tif")},
      {"kind.mp3", with(sound, {"-c:a", "libmp3lame", "-f", "mp3"}), StreamKind::Audio, {}},
      {"kind.wav", with(sound, {"-c:a", "pcm_s16le", "-f", "wav"}), StreamKind::Audio, {}},
      {"kind.wma", with(sound, {"-c:a", "wmav2", "-f", "asf"}), StreamKind::Audio, {}},
      {"kind.ogg", with(sound, {"-c:a", "libvorbis", "-f", "ogg"}), StreamKind::Audio, {}},
      {"kind.m4a", {}, StreamKind::Audio, Fixture("audio_only.m4a")},
      {"kind.aac", with(sound, {"-c:a", "aac", "-f", "adts"}), StreamKind::Audio, {}},
      {"kind.ac3", with(sound, {"-c:a", "ac3", "-f", "ac3"}), StreamKind::Audio, {}},
      {"kind.flac", with(sound, {"-c:a", "flac", "-f", "flac"}), StreamKind::Audio, {}},
      // The shapes users bring.
      {"turned phone clip.mp4", {}, StreamKind::Video, RotatedClip(90)},
      {"interlaced broadcast.ts", {}, StreamKind::Video, InterlacedBar()},
      {"Ferien am Zürichsee – 夏.mp4", {}, StreamKind::Video, Fixture("h264_aac.mp4")},
      {"Strand 100%.jpg", {}, StreamKind::Video, Fixture("photo.jpg")},
  };
  std::set<std::string> covered;
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    std::string made = kind.made;
    if (!kind.recipe.empty()) made = SteppedFixture("kinds-" + kind.name, {kind.recipe});
    ASSERT_FALSE(made.empty()) << "ffmpeg could not make the fixture";
    const std::string path = WriteFile(m_folder / kind.name, ReadFile(made));
    covered.insert(fs::path(path).extension().string());
    std::string error;
    int32_t status = 1;
    auto source = FileSource::Open(path, kind.kind, {}, error, &status);
    ASSERT_TRUE(source) << error;
    EXPECT_EQ(status, 0);
    if (kind.kind == StreamKind::Video) {
      VideoFrame frame;
      EXPECT_TRUE(source->ReadVideo(frame)) << source->LastError();
    } else {
      AudioBlock block;
      EXPECT_TRUE(source->ReadAudio(block)) << source->LastError();
    }
  }
  // The same Flash file compressed as a whole.
  const std::string compressed =
      WriteFile(m_folder / "kind compressed.swf", CompressedFlash(ReadFile((m_folder / "kind.swf").string())));
  std::string error;
  auto flash = FileSource::Open(compressed, StreamKind::Video, {}, error);
  ASSERT_TRUE(flash) << error;
  VideoFrame frame;
  EXPECT_TRUE(flash->ReadVideo(frame)) << flash->LastError();
  for (const std::string& extension : ReadableExtensions()) EXPECT_TRUE(covered.count(extension)) << extension;
}

// A file FFmpeg would read with a reader of another kind is refused with what it is, before
// any reader runs: a playlist and a list of files to join that name another file of the user's
// (or the file itself, which FFmpeg would open again and again: the fuzz seeds and
// bench/inflating_files.sh have that one), a gzip file (which the game-music reader inflates
// whole) and an SVG drawing (drawn at whatever size it asks for), whatever their names say.
TEST_F(ReadersTest, FilesOfOtherKindsAreRefusedForWhatTheyAre) {
  struct Case {
    const char* name;
    Bytes bytes;
    const char* kind;
  };
  Bytes gzip = {0x1F, 0x8B, 0x08, 0x00, 0, 0, 0, 0, 0x02, 0x03};
  const Bytes deflated = Deflate({}, 32 << 20);
  // The raw deflate stream of a zlib stream: without its two-byte head and four-byte sum.
  gzip.insert(gzip.end(), deflated.begin() + 2, deflated.end() - 4);
  gzip.insert(gzip.end(), 8, 0);
  const std::string clip = Fixture("h264_aac.mp4");
  ASSERT_FALSE(clip.empty()) << "ffmpeg could not make the fixture";
  WriteFile(m_folder / "other.mp4", ReadFile(clip));
  const Case cases[] = {
      {"playlist.mp4", BytesOf("#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2,\nother.mp4\n#EXT-X-ENDLIST\n"),
       "an HLS playlist"},
      {"joined.mp4", BytesOf("ffconcat version 1.0\nfile other.mp4\nfile other.mp4\n"), "a list of files to join"},
      {"packed.mp4", gzip, "game music or a compressed file"},
      {"drawing.mp4",
       BytesOf("<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4000\" height=\"4000\">"
               "<rect width=\"4000\" "
               "height=\"4000\" fill=\"red\"/></svg>\n"),
       "an SVG drawing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = WriteFile(m_folder / c.name, c.bytes);
    for (const StreamKind kind : {StreamKind::Video, StreamKind::Audio}) {
      std::string error;
      int32_t status = 0;
      EXPECT_FALSE(FileSource::Open(path, kind, {}, error, &status));
      EXPECT_EQ(status, kOpenStatusNotMedia);
      EXPECT_EQ(error, "'" + path + "' is " + c.kind + ", not a kind of file this program reads");
    }
    int64_t width = 0, height = 0;
    EXPECT_FALSE(DeclaredPictureSize(path, width, height));
  }
}

// A photo is the file named, never a sequence or a pattern of names: one named like a numbered
// sequence does not read its neighbour, and one whose name holds a pattern's signs opens.
TEST_F(ReadersTest, APhotoIsTheOneFileNamed) {
  const std::string blue =
      SteppedFixture("blue.jpg", {{"-f", "lavfi", "-i", "color=c=blue:size=64x48", "-frames:v", "1"}});
  const std::string red =
      SteppedFixture("red.jpg", {{"-f", "lavfi", "-i", "color=c=red:size=64x48", "-frames:v", "1"}});
  ASSERT_FALSE(blue.empty() || red.empty()) << "ffmpeg could not make the fixtures";
  WriteFile(m_folder / "holiday1.jpg", ReadFile(blue));
  for (const char* name : {"holiday%d.jpg", "holiday?{1}*.jpg"}) {
    SCOPED_TRACE(name);
    const std::string path = WriteFile(m_folder / name, ReadFile(red));
    std::string error;
    auto source = FileSource::Open(path, StreamKind::Video, {}, error);
    ASSERT_TRUE(source) << error;
    const uint32_t colour = MiddleColour(*source);
    EXPECT_GT(colour >> 16, 0xC0u) << std::hex << colour;
    EXPECT_LT(colour & 0xFF, 0x40u) << std::hex << colour;
  }
}

// Opening a file ends at its deadline, and with the job that reads it, each with the reason;
// a source that opened reads on whatever the deadline.
TEST_F(ReadersTest, AnOpenEndsAtItsDeadlineOrWithItsJob) {
  const std::string clip = Fixture("h264_aac.mp4");
  ASSERT_FALSE(clip.empty()) << "ffmpeg could not make the fixture";
  std::string error;
  auto opened = FileSource::Open(clip, StreamKind::Video, {}, error);
  ASSERT_TRUE(opened) << error;

  const auto limit = OpenDeadline::Limit();
  OpenDeadline::SetLimit(std::chrono::milliseconds(0));
  int32_t status = 0;
  EXPECT_FALSE(FileSource::Open(clip, StreamKind::Video, {}, error, &status));
  EXPECT_EQ(error, "reading '" + clip + "' took longer than 0 s: the file, or the disk it is on, is too slow to read");
  EXPECT_EQ(status, kOpenStatusFailed);
  int64_t width = 0, height = 0;
  EXPECT_FALSE(DeclaredPictureSize(clip, width, height));
  VideoFrame frame;
  EXPECT_TRUE(opened->ReadVideo(frame)) << opened->LastError();
  OpenDeadline::SetLimit(limit);

  std::atomic<bool> cancel{true};
  {
    const ReadCancel job(cancel);
    EXPECT_FALSE(FileSource::Open(clip, StreamKind::Audio, {}, error, &status));
    EXPECT_EQ(error, "reading '" + clip + "' was cancelled");
  }
  EXPECT_TRUE(FileSource::Open(clip, StreamKind::Audio, {}, error)) << error;
}
