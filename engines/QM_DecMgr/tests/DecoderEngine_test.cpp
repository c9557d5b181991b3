#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <random>
#include <thread>
#include <vector>

#include "engines/media/DecoderApi.h"
#include "engines/media/FileSource.h"
#include "engines/media/FrameConvert.h"
#include "engines/media/MediaSource.h"
#include "engines/media/testing/LogCapture.h"
#include "engines/media/testing/MediaFixtures.h"
#include "engines/media/testing/ShapedFixtures.h"
#include "platform/kernel/Unicode.h"

// The program binds file information by ordinal.
ENGINE_API TMediaFileInfo* ordinal_1(const char16_t* fileName, int32_t mode);
ENGINE_API void ordinal_2(TMediaFileInfo* info);

using namespace engines::media;
using engines::media::testing::Fixture;

namespace {

std::u16string Wide(const std::string& text) { return platform::Utf8ToUtf16(text); }

struct InfoCase {
  const char* fixture;
  int width, height;
  double frameRate;
  int xratio, yratio;
  int sampleRate, channels;  // 0: no audio
  double duration;
  uint32_t caps;
};

void PrintTo(const InfoCase& c, std::ostream* out) { *out << c.fixture; }

class FileInformation : public ::testing::TestWithParam<InfoCase> {};

TEST_P(FileInformation, MatchesWhatTheFixtureWasMadeWith) {
  const InfoCase& c = GetParam();
  const std::string path = Fixture(c.fixture);
  ASSERT_FALSE(path.empty()) << "ffmpeg could not make " << c.fixture;
  ASSERT_EQ(QDMStart(), 1);
  TMediaFileInfo* info = ordinal_1(Wide(path).c_str(), 0);
  ASSERT_NE(info, nullptr);
  EXPECT_NEAR(info->duration, c.duration, 0.15);
  ASSERT_EQ(info->programCount, 1);
  const TMediaProgram& program = info->programs[0];
  EXPECT_EQ(program.videoStreamCount > 0, c.width > 0);
  EXPECT_EQ(program.audioStreamCount > 0, c.sampleRate > 0);
  if (c.width > 0) {
    const TVideoInfo& video = program.video->video;
    EXPECT_EQ(video.Width, c.width);
    EXPECT_EQ(video.Height, c.height);
    EXPECT_NEAR(video.frame_rate, c.frameRate, 0.01);
    EXPECT_EQ(video.xratio, c.xratio);
    EXPECT_EQ(video.yratio, c.yratio);
    EXPECT_EQ(video.dwCapsFlag, c.caps);
    // A photo counts the frames of the time it is shown for.
    EXPECT_NEAR(video.total_frames, c.frameRate * c.duration, 2);
    // The record lies at byte 416 of the stream description, as the program reads it.
    EXPECT_EQ(reinterpret_cast<const char*>(&video) - reinterpret_cast<const char*>(program.video), 416);
  } else {
    EXPECT_EQ(program.video, nullptr);
  }
  if (c.sampleRate > 0) {
    const TAudioInfo& audio = program.audio->audio;
    EXPECT_EQ(audio.sample_rate, c.sampleRate);
    EXPECT_EQ(audio.channels, c.channels);
    EXPECT_NEAR(audio.length, c.duration, 0.15);
    EXPECT_GT(audio.bytespersecond, 0);
  }
  ordinal_2(info);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, FileInformation,
    ::testing::Values(InfoCase{"h264_aac.mp4", 320, 240, 29.97, 4, 3, 44100, 2, 2.0, 0},
                      InfoCase{"mpeg4_mp3.avi", 352, 288, 25.0, 11, 9, 22050, 1, 2.0, 0},
                      InfoCase{"scope_235.mp4", 470, 200, 24.0, 47, 20, 0, 0, 2.0, 0},
                      InfoCase{"audio_only.m4a", 0, 0, 0, 0, 0, 48000, 2, 2.0, 0},
                      InfoCase{"photo.jpg", 64, 48, 25.0, 4, 3, 0, 0, kStillSeconds, kCapsStillPicture},
                      InfoCase{"photo.png", 64, 48, 25.0, 4, 3, 0, 0, kStillSeconds, kCapsStillPicture},
                      InfoCase{"photo.bmp", 64, 48, 25.0, 4, 3, 0, 0, kStillSeconds, kCapsStillPicture},
                      InfoCase{"photo.gif", 64, 48, 25.0, 4, 3, 0, 0, kStillSeconds, kCapsStillPicture},
                      InfoCase{"photo.tif", 64, 48, 25.0, 4, 3, 0, 0, kStillSeconds, kCapsStillPicture}),
    [](const auto& info) {
      std::string name = info.param.fixture;
      for (char& c : name) if (!isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

// A file's information is read once per state of the file, whichever path names it; each
// caller gets a block of its own; a file rewritten or touched is read again.
TEST(FileInformationReads, AFileIsReadOncePerStateAndAgainWhenItChanges) {
  namespace fs = std::filesystem;
  const std::string video = Fixture("h264_aac.mp4"), other = Fixture("mpeg4_mp3.avi");
  ASSERT_FALSE(video.empty() || other.empty());
  const fs::path folder = engines::media::testing::FixtureFolder() / ("reads_" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  const fs::path clip = folder / "clip.mp4", link = folder / "same clip.mp4";
  fs::copy_file(video, clip);
  fs::create_hard_link(clip, link);

  auto width = [](TMediaFileInfo* info) { return info ? info->programs[0].video->video.Width : -1; };
  const uint64_t before = QDMGetFileInfoReadCount();
  TMediaFileInfo* first = ordinal_1(Wide(clip.string()).c_str(), 0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(QDMGetFileInfoReadCount(), before + 1);
  // Many clips of the file, from several threads at once, and the same file by another name.
  std::vector<std::thread> threads;
  std::vector<int> widths(8 * 25, 0);
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 25; ++i) {
        TMediaFileInfo* info = ordinal_1(Wide((i % 2 ? link : clip).string()).c_str(), 0);
        widths[static_cast<size_t>(t * 25 + i)] = width(info);
        ordinal_2(info);
      }
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(QDMGetFileInfoReadCount(), before + 1);
  EXPECT_TRUE(std::all_of(widths.begin(), widths.end(), [](int w) { return w == 320; }));
  // A copy is the caller's own: the first block is still whole after all the others went.
  EXPECT_EQ(width(first), 320);
  EXPECT_NEAR(first->duration, 2.0, 0.15);
  EXPECT_EQ(first->programs[0].audio->audio.sample_rate, 44100);
  ordinal_2(first);

  // Rewritten with other content: read again, and the answer is the new file's.
  fs::copy_file(other, clip, fs::copy_options::overwrite_existing);
  TMediaFileInfo* rewritten = ordinal_1(Wide(clip.string()).c_str(), 0);
  EXPECT_EQ(QDMGetFileInfoReadCount(), before + 2);
  EXPECT_EQ(width(rewritten), 352);
  ordinal_2(rewritten);
  // Only touched: read again too.
  fs::last_write_time(clip, fs::last_write_time(clip) + std::chrono::seconds(5));
  ordinal_2(ordinal_1(Wide(clip.string()).c_str(), 0));
  EXPECT_EQ(QDMGetFileInfoReadCount(), before + 3);
  ordinal_2(ordinal_1(Wide(link.string()).c_str(), 0));
  EXPECT_EQ(QDMGetFileInfoReadCount(), before + 3);
  fs::remove_all(folder);
}

TEST(SubStreams, NameIsCutToItsFieldAndTerminated) {
  const auto folder = engines::media::testing::FixtureFolder();
  const std::string srt = (folder / "long_title.srt").string();
  std::ofstream(srt) << "1\n00:00:00,000 --> 00:00:01,000\nHello\n";
  const std::string output = (folder / ("long_title_" + std::to_string(getpid()) + ".mkv")).string();
  // 200 characters, the last of them outside the BMP, so the cut falls on a surrogate pair.
  std::string title(126, 'T');
  title += "\xF0\x9F\x8E\xAC";
  title += std::string(73, 'x');
  ASSERT_EQ(engines::media::testing::RunProgram(
                {"ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-f", "lavfi", "-i",
                 "testsrc=size=64x48:rate=10:duration=1", "-i", srt, "-c:v", "mpeg4", "-c:s", "srt",
                 "-metadata:s:s:0", "title=" + title, "-metadata:s:s:0", "language=eng", output}),
            0);
  TMediaFileInfo* info = ordinal_1(Wide(output).c_str(), 0);
  ASSERT_NE(info, nullptr);
  const TMediaProgram& program = info->programs[0];
  ASSERT_EQ(program.subStreamCount, 1);
  const TSubStreamInfo& sub = program.subStreams[0];
  EXPECT_EQ(sub.streamId, 2);  // stream index 1, plus one
  const std::u16string name(sub.name);
  EXPECT_EQ(name.size(), 126u);  // the pair that would not fit whole is left out
  EXPECT_EQ(name, std::u16string(126, u'T'));
  EXPECT_EQ(sub.name[127], 0);
  ordinal_2(info);
  std::filesystem::remove(output);
}

TEST(Decoders, VideoDeliversFramesAndSeeksToTheFrameShownAtATime) {
  const std::string path = Fixture("h264_aac.mp4");
  ASSERT_FALSE(path.empty());
  int32_t status = 7;
  EngineHandle handle = QVDCreate(Wide(path).c_str(), nullptr, &status, 0);
  ASSERT_NE(handle, 0u);
  EXPECT_EQ(status, 0);
  const TVideoInfo* info = QVDGetVideoInfo(handle);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->Width, 320);
  EXPECT_EQ(QADGetAudioInfo(handle), nullptr);  // a video decoder has no audio

  auto source = engines::Lookup<MediaSource>(handle);
  ASSERT_TRUE(source);
  std::vector<double> times;
  std::vector<uint64_t> sums;
  VideoFrame frame;
  while (source->ReadVideo(frame)) {
    times.push_back(frame.time);
    uint64_t sum = 0;
    for (int x = 0; x < frame.frame->width; ++x) sum += frame.frame->data[0][x + 100 * frame.frame->linesize[0]];
    sums.push_back(sum);
    EXPECT_NEAR(frame.Aspect(), 4.0 / 3.0, 1e-6);
  }
  ASSERT_EQ(times.size(), 60u);
  EXPECT_NEAR(times.front(), 0.0, 1e-6);
  for (size_t i = 1; i < times.size(); ++i) EXPECT_NEAR(times[i] - times[i - 1], 1001.0 / 30000, 1e-3);

  // Seek to a time between frames 37 and 38: the next frame is 37, the one shown then.
  const double target = times[37] + 0.01;
  ASSERT_TRUE(source->Seek(target));
  ASSERT_TRUE(source->ReadVideo(frame));
  EXPECT_NEAR(frame.time, times[37], 1e-6);
  uint64_t sum = 0;
  for (int x = 0; x < frame.frame->width; ++x) sum += frame.frame->data[0][x + 100 * frame.frame->linesize[0]];
  EXPECT_EQ(sum, sums[37]);
  ASSERT_TRUE(source->ReadVideo(frame));
  EXPECT_NEAR(frame.time, times[38], 1e-6);

  ASSERT_TRUE(source->Seek(0.0));
  ASSERT_TRUE(source->ReadVideo(frame));
  EXPECT_NEAR(frame.time, 0.0, 1e-6);
  source.reset();
  QVDDestroy(handle);
  EXPECT_EQ(QVDGetVideoInfo(handle), nullptr);  // a destroyed handle is stale
}

TEST(Decoders, AudioIsResampledTo48kStereoAndSeeks) {
  for (const char* name : {"h264_aac.mp4", "mpeg4_mp3.avi"}) {
    SCOPED_TRACE(name);
    const std::string path = Fixture(name);
    EngineHandle handle = QADCreate(Wide(path).c_str(), nullptr, nullptr, 0);
    ASSERT_NE(handle, 0u);
    auto source = engines::Lookup<MediaSource>(handle);
    AudioBlock block;
    size_t total = 0;
    float peak = 0;
    while (source->ReadAudio(block)) {
      total += block.SampleCount();
      for (float s : block.samples) peak = std::max(peak, std::fabs(s));
    }
    EXPECT_NEAR(double(total) / kAudioRate, 2.0, 0.1);
    EXPECT_GT(peak, 0.05f);
    ASSERT_TRUE(source->Seek(1.0));
    ASSERT_TRUE(source->ReadAudio(block));
    EXPECT_NEAR(block.time, 1.0, 1.0 / kAudioRate + 1e-6);
    size_t rest = block.SampleCount();
    while (source->ReadAudio(block)) rest += block.SampleCount();
    EXPECT_NEAR(double(rest) / kAudioRate, 1.0, 0.1);
    source.reset();
    QADDestroy(handle);
  }
}

TEST(Decoders, PhotoIsOneStillPicture) {
  for (const char* name : {"photo.jpg", "photo.png", "photo.bmp", "photo.gif", "photo.tif"}) {
    SCOPED_TRACE(name);
    EngineHandle handle = QVDCreate(Wide(Fixture(name)).c_str(), nullptr, nullptr, 0);
    ASSERT_NE(handle, 0u);
    auto source = engines::Lookup<MediaSource>(handle);
    EXPECT_DOUBLE_EQ(source->Duration(), kStillSeconds);
    VideoFrame frame;
    for (int pass = 0; pass < 2; ++pass) {
      ASSERT_TRUE(source->ReadVideo(frame));
      EXPECT_EQ(frame.time, 0.0);
      FrameConverter converter;
      FramePtr bgra = converter.Convert(frame.frame.get(), AV_PIX_FMT_BGRA, 64, 48);
      ASSERT_TRUE(bgra);
      const uint8_t* left = bgra->data[0] + 24 * bgra->linesize[0] + 8 * 4;
      const uint8_t* right = bgra->data[0] + 24 * bgra->linesize[0] + 56 * 4;
      EXPECT_GT(left[2], 150);  // red (GIF keeps a palette of its own)
      EXPECT_LT(left[0], 90);
      EXPECT_GT(right[0], 150);  // blue
      EXPECT_LT(right[2], 90);
      EXPECT_FALSE(source->ReadVideo(frame));  // then the end
      ASSERT_TRUE(source->Seek(0.0));          // and again after a seek
    }
    source.reset();
    QVDDestroy(handle);
  }
}

// A file that cannot be a source says why, in its status and in the log: empty, no media file
// (text or noise under a video's name), cut off (an MP4 whose copy stopped before its index),
// sound alone, gone.
TEST(Decoders, UnreadableInputFailsWithAClearReason) {
  namespace fs = std::filesystem;
  namespace mt = engines::media::testing;
  const fs::path folder = mt::FixtureFolder() / ("unreadable_" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  const std::string noise = (folder / "noise.avi").string();
  {
    std::ofstream out(noise, std::ios::binary);
    std::mt19937 random(7);
    for (int i = 0; i < 4096; ++i) out.put(char(random()));
  }
  const std::string empty = (folder / "empty.mp4").string(), text = (folder / "text.mp4").string();
  std::ofstream(empty).close();
  std::ofstream(text) << "this is no video at all";
  // An MP4 keeps its index after the pictures: cut in the middle, it has pictures but no index.
  const std::string whole = mt::FileBytes(Fixture("h264_aac.mp4"));
  ASSERT_GT(whole.size(), 10000u);
  const std::string cut = (folder / "cut.mp4").string(), cutHeader = (folder / "cut header.mp4").string();
  std::ofstream(cut, std::ios::binary) << whole.substr(0, whole.size() / 2);
  std::ofstream(cutHeader, std::ios::binary) << whole.substr(0, 30);
  const std::string missing = (folder / "no-such-file.mp4").string();
  struct Case {
    std::string path;
    int32_t status;
    std::string reason;
  };
  for (const Case& c : {Case{empty, kOpenStatusEmptyFile, "the file is empty"}, Case{text, kOpenStatusNotMedia, "Invalid data"},
                        Case{noise, kOpenStatusNotMedia, "Invalid data"}, Case{cut, kOpenStatusCutOff, "is cut off"},
                        Case{cutHeader, kOpenStatusCutOff, "is cut off"}, Case{missing, kOpenStatusFailed, "No such file"},
                        Case{Fixture("audio_only.m4a"), kOpenStatusNoStream, "no video stream"}}) {
    SCOPED_TRACE(c.path);
    engines::media::testing::LogCapture log;
    int32_t status = 0;
    EXPECT_EQ(QVDCreate(Wide(c.path).c_str(), nullptr, &status, 0), 0u);
    EXPECT_EQ(status, c.status);
    EXPECT_NE(log.Text().find(c.reason), std::string::npos) << log.Text();
    EXPECT_NE(log.Text().find(c.path), std::string::npos) << log.Text();
  }
  // The cut is told by what the file holds against where its container goes on to (the end of
  // the pictures, which the index follows).
  engines::media::testing::LogCapture log;
  EXPECT_EQ(QVDCreate(Wide(cut).c_str(), nullptr, nullptr, 0), 0u);
  EXPECT_NE(log.Text().find("it holds " + std::to_string(whole.size() / 2) + " bytes, and its container goes on to byte "),
            std::string::npos)
      << log.Text();
  EXPECT_EQ(ordinal_1(Wide(noise).c_str(), 0), nullptr);
  EXPECT_EQ(QVDCreate(nullptr, nullptr, nullptr, 0), 0u);
  EXPECT_EQ(QVDGetVideoInfo(0), nullptr);
  QVDDestroy(0);
  ordinal_2(nullptr);
  fs::remove_all(folder);
}

// A video whose headers announce a size no disc source has is refused with that size before a
// picture of it is made: run in a child whose address space could not hold one such picture,
// the probe, the decoder and the file information all answer, and say so. The size comes from
// the container (Matroska's track header, which FFV1 takes as its own) or only from the
// stream's own headers (H.264 in a transport stream).
TEST(Decoders, AVideoLargerThanAnySourceIsRefusedBeforeAPictureIsMade) {
  namespace mt = engines::media::testing;
  struct Case {
    std::string path;
    int width, height;
  };
  const Case cases[] = {
      {mt::AnnouncedHugeClip(), 16000, 16000},
      {mt::SteppedFixture("wide_8200.ts", {{"-f", "lavfi", "-i", "color=c=gray:size=8200x64:rate=25:duration=0.2",
                                            "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-f", "mpegts"}}),
       8200, 64},
  };
  for (const Case& c : cases) {
    ASSERT_FALSE(c.path.empty()) << "the fixture could not be made";
    SCOPED_TRACE(c.path);
    EXPECT_LT(std::filesystem::file_size(c.path), 1u << 20);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
#if !defined(__SANITIZE_ADDRESS__)
      // What the process holds now and 256 MB more: one 16000 x 16000 picture is a gigabyte.
      long pages = 0;
      if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
        std::fclose(statm);
      }
      const rlim_t limit = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t{256} << 20);
      const rlimit bound{limit, limit};
      if (pages <= 0 || setrlimit(RLIMIT_AS, &bound) != 0) _exit(10);
#endif
      int32_t status = 0;
      if (QVDCreate(Wide(c.path).c_str(), nullptr, &status, 0) != 0) _exit(11);
      if (status != kOpenStatusVideoTooLarge) _exit(12);
      int32_t width = 0, height = 0;
      if (!QDMGetPictureSize(Wide(c.path).c_str(), &width, &height)) _exit(13);
      if (width != c.width || height != c.height) _exit(14);
      if (ordinal_1(Wide(c.path).c_str(), 0) != nullptr) _exit(15);
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10: no limit set, 11: it opened, 12: another status, 13/14: no or another "
                                         "size, 15: it has file information";
  }
  // The log says what was refused and why.
  engines::media::testing::LogCapture log;
  EXPECT_EQ(QVDCreate(Wide(cases[0].path).c_str(), nullptr, nullptr, 0), 0u);
  EXPECT_NE(log.Text().find("is 16000 x 16000 pixels, more than a video may be (8192 on a side, 33554432 pixels in all)"),
            std::string::npos)
      << log.Text();
}

// A clip lasts as long as its pictures and sound: a subtitle track that runs on to 50 minutes
// does not make it longer, with sound or without, and its pictures read to their end.
TEST(FileInformationReads, SubtitlesPastThePicturesDoNotLengthenTheFile) {
  for (const bool withSound : {true, false}) {
    const std::string path = engines::media::testing::LateSubtitlesClip(withSound);
    ASSERT_FALSE(path.empty()) << "the fixture could not be made";
    SCOPED_TRACE(path);
    TMediaFileInfo* info = ordinal_1(Wide(path).c_str(), 0);
    ASSERT_NE(info, nullptr);
    EXPECT_NEAR(info->duration, 3.0, 0.1);
    EXPECT_NEAR(info->programs[0].duration, 3.0, 0.1);
    EXPECT_EQ(info->programs[0].subStreamCount, 1);
    const TVideoInfo& video = info->programs[0].video->video;
    EXPECT_NEAR(video.total_frames / video.frame_rate, 3.0, 0.1);
    if (withSound) {
      EXPECT_NEAR(info->programs[0].audio->audio.length, 3.0, 0.1);
    }
    ordinal_2(info);

    std::string error;
    auto source = FileSource::Open(path, StreamKind::Video, {}, error);
    ASSERT_NE(source, nullptr) << error;
    EXPECT_NEAR(source->Duration(), 3.0, 0.1);
    int frames = 0;
    VideoFrame frame;
    while (source->ReadVideo(frame)) ++frames;
    EXPECT_EQ(source->LastError(), "");
    EXPECT_EQ(frames, 75);
  }
}

}  // namespace

namespace {

// A 2 s, 10 fps clip with a subtitle stream of two cues, the first of two lines with styling.
std::string SubtitledClip() {
  const auto folder = engines::media::testing::FixtureFolder();
  const std::string srt = (folder / ("cues_" + std::to_string(getpid()) + ".srt")).string();
  std::ofstream(srt) << "1\n00:00:00,500 --> 00:00:01,000\n<i>Hello</i>\nthere\n\n"
                        "2\n00:00:01,200 --> 00:00:01,500\nWorld\n";
  const std::string output = (folder / ("cues_" + std::to_string(getpid()) + ".mkv")).string();
  const int result = engines::media::testing::RunProgram(
      {"ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=2",
       "-i", srt, "-c:v", "mpeg4", "-c:s", "ass", output});
  std::filesystem::remove(srt);
  return result == 0 ? output : std::string();
}

}  // namespace

TEST(Decoders, SelectedSubtitleStreamComesWithThePicturesItIsShownOn) {
  const std::string path = SubtitledClip();
  ASSERT_FALSE(path.empty());
  std::string error;
  DecoderOptions options;
  options.subtitleStreamId = 2;
  auto source = FileSource::Open(path, StreamKind::Video, options, error);
  ASSERT_NE(source, nullptr) << error;

  auto textsAt = [&](double from, double to) {
    std::set<std::string> texts;
    VideoFrame frame;
    while (source->ReadVideo(frame)) {
      if (frame.time >= from - 0.001 && frame.time < to - 0.001) {
        std::string joined;
        for (const auto& cue : frame.subtitles) joined += (joined.empty() ? "" : "|") + cue->text;
        texts.insert(joined);
      }
      if (frame.time >= to - 0.001) break;
    }
    return texts;
  };
  EXPECT_EQ(textsAt(0.0, 0.5), std::set<std::string>{""});
  EXPECT_EQ(textsAt(0.5, 1.0), std::set<std::string>{"Hello\nthere"}) << "styling dropped, lines kept";
  EXPECT_EQ(textsAt(1.0, 1.2), std::set<std::string>{""});
  EXPECT_EQ(textsAt(1.2, 1.5), std::set<std::string>{"World"});

  // After a seek the cues come again; no stream, or one that is not subtitles, brings none.
  ASSERT_TRUE(source->Seek(0.0));
  EXPECT_EQ(textsAt(0.5, 0.7), std::set<std::string>{"Hello\nthere"});
  EXPECT_FALSE(source->SelectSubtitles(1)) << "stream 1 is the video";
  EXPECT_FALSE(source->SelectSubtitles(9));
  ASSERT_TRUE(source->SelectSubtitles(0));
  ASSERT_TRUE(source->Seek(0.0));
  EXPECT_EQ(textsAt(0.5, 1.0), std::set<std::string>{""});
  source.reset();
  std::filesystem::remove(path);
}

namespace {

namespace mt = engines::media::testing;

// A /proc/self/status value in kB, or -1.
long StatusKb(const char* key) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::string(key).size()));
  return -1;
}

// How far the process's resident memory rose above what it held when this was made, in kB.
class PeakGrowth {
 public:
  // Writing 5 to clear_refs sets the high-water mark back to the resident size.
  PeakGrowth() {
    std::ofstream("/proc/self/clear_refs") << "5";
    m_start = StatusKb("VmRSS:");
  }
  long Kb() const { return StatusKb("VmHWM:") - m_start; }

 private:
  long m_start = 0;
};

// `copies` copies of one 1.2 s video stream of `size` in one Matroska file.
std::string CopiesOfAStream(const std::string& size, int copies) {
  std::vector<std::string> mapping = {"-i", "{in}"};
  for (int i = 0; i < copies; ++i) mapping.insert(mapping.end(), {"-map", "0:v"});
  mapping.insert(mapping.end(), {"-c", "copy", "-f", "matroska"});
  return mt::SteppedFixture(
      "copies_" + std::to_string(copies) + "_" + size + ".mkv",
      {{"-f", "lavfi", "-i", "color=c=0x406080:size=" + size + ":rate=25:duration=1.2,drawbox=x=t*400:y=64:w=256:h=256:c=white:t=fill",
        "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-f", "matroska"},
       mapping});
}

}  // namespace

// A file of many video streams is read as the one stream that is used: its information, its
// declared size and its first picture cost what they cost for that stream alone, however many
// other streams the file holds (no decoder is opened for any other).
TEST(Decoders, OnlyTheStreamThatIsReadIsProbedAndDecoded) {
  const std::string path = CopiesOfAStream("2048x1024", 32);
  ASSERT_FALSE(path.empty()) << "the fixture could not be made";
  auto readAll = [](const std::string& file, TVideoInfo& described, TVideoInfo& decoded, int& streams) {
    TMediaFileInfo* info = ordinal_1(Wide(file).c_str(), 0);
    if (!info || !info->programs[0].video) return false;
    described = info->programs[0].video->video;
    streams = info->programs[0].videoStreamCount;
    ordinal_2(info);
    int32_t width = 0, height = 0;
    if (!QDMGetPictureSize(Wide(file).c_str(), &width, &height) || width != described.Width) return false;
    const EngineHandle handle = QVDCreate(Wide(file).c_str(), nullptr, nullptr, 0);
    if (!handle) return false;
    decoded = *QVDGetVideoInfo(handle);
    VideoFrame frame;
    const bool read = engines::Lookup<MediaSource>(handle)->ReadVideo(frame);
    QVDDestroy(handle);
    return read;
  };
  TVideoInfo described{}, decoded{};
  int streams = 0;
  // What one stream of that size costs, FFmpeg's libraries loaded and its pools made first.
  const std::string single = CopiesOfAStream("2048x1024", 1);
  ASSERT_FALSE(single.empty());
  ASSERT_TRUE(readAll(single, described, decoded, streams));
  const PeakGrowth oneStream;
  ASSERT_TRUE(readAll(single, described, decoded, streams));
  const long oneKb = oneStream.Kb();

  const PeakGrowth manyStreams;
  ASSERT_TRUE(readAll(path, described, decoded, streams));
  const long manyKb = manyStreams.Kb();
  EXPECT_EQ(streams, 32);
  EXPECT_EQ(described.Width, 2048);
  EXPECT_EQ(decoded.Width, 2048);
  EXPECT_EQ(decoded.Height, 1024);
  // Each further stream probed and decoded cost some 10 MB of pictures (340 MB in all), and
  // each one that the probe only opened a decoder for 1 MB (32 MB). (AddressSanitizer keeps
  // what is freed a while before it reuses it: its figures are its own, not the program's.)
#if !defined(__SANITIZE_ADDRESS__)
  EXPECT_LT(manyKb, oneKb + 16 * 1024) << "one stream: " << oneKb << " kB, 32 streams: " << manyKb << " kB";
#else
  (void)oneKb, (void)manyKb;
#endif
}

// A stream that is not read does not decide about the file: a clip whose second video stream
// declares 16000 x 16000 imports as its first, and the file information describes the streams
// the decoders read (an audio stream marked as the default before the first).
TEST(Decoders, TheFileInformationDescribesTheStreamsThatAreRead) {
  const std::string plain = mt::SteppedFixture(
      "unused_large_plain.mkv",
      {{"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:duration=1", "-f", "lavfi", "-i",
        "testsrc=size=320x256:rate=25:duration=1", "-f", "lavfi", "-i", "sine=sample_rate=8000:duration=1", "-f",
        "lavfi", "-i", "sine=sample_rate=22050:duration=1", "-map", "0", "-map", "1", "-map", "2", "-map", "3",
        "-c:v:0", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:v:1", "ffv1", "-c:a", "pcm_s16le",
        "-disposition:a:0", "0", "-disposition:a:1", "default", "-f", "matroska"}});
  ASSERT_FALSE(plain.empty()) << "the fixture could not be made";
  std::string bytes = mt::FileBytes(plain);
  // The second video's PixelWidth (0xB0) and PixelHeight (0xBA), 320 and 256, become 16000.
  const std::pair<std::string, std::string> patches[] = {
      {std::string("\xB0\x82\x01\x40", 4), std::string("\xB0\x82\x3E\x80", 4)},
      {std::string("\xBA\x82\x01\x00", 4), std::string("\xBA\x82\x3E\x80", 4)}};
  for (const auto& [from, to] : patches) {
    const size_t at = bytes.find(from);
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at, to.size(), to);
  }
  const std::string path = mt::WrittenFixture("unused_large.mkv", bytes);
  ASSERT_FALSE(path.empty());

  TMediaFileInfo* info = ordinal_1(Wide(path).c_str(), 0);
  ASSERT_NE(info, nullptr);
  const TMediaProgram& program = info->programs[0];
  EXPECT_EQ(program.videoStreamCount, 2);
  EXPECT_EQ(program.audioStreamCount, 2);
  ASSERT_NE(program.video, nullptr);
  ASSERT_NE(program.audio, nullptr);
  EXPECT_EQ(program.video->video.Width, 64);
  EXPECT_EQ(program.audio->audio.sample_rate, 22050);
  ordinal_2(info);

  int32_t status = -7;
  const EngineHandle video = QVDCreate(Wide(path).c_str(), nullptr, &status, 0);
  ASSERT_NE(video, 0u) << "status " << status;
  EXPECT_EQ(QVDGetVideoInfo(video)->Width, 64);
  QVDDestroy(video);
  const EngineHandle audio = QADCreate(Wide(path).c_str(), nullptr, &status, 0);
  ASSERT_NE(audio, 0u) << "status " << status;
  EXPECT_EQ(QADGetAudioInfo(audio)->sample_rate, 22050);
  QADDestroy(audio);
  int32_t width = 0, height = 0;
  ASSERT_TRUE(QDMGetPictureSize(Wide(path).c_str(), &width, &height));
  EXPECT_EQ(width, 64);
  EXPECT_EQ(height, 48);
}
