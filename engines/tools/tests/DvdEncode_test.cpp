// dvd-encode run as a child process, as a developer or a script runs it.

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ToolRun.h"
#include "ToolTesting.h"
#include "engines/media/testing/MediaFixtures.h"

namespace fs = std::filesystem;
using engines::media::testing::Fixture;
using tools_test::ToolRun;

namespace {

// Each test process writes into its own folder, named with its process id, so parallel runs of
// this binary do not share outputs.
fs::path OutputFolder() { return tools_test::OutputFolder("dvd-encode"); }

// Registered at static initialisation, so the folder is removed once, after every test of the
// process has ended.
const auto* const g_removeOutputFolder =
    ::testing::AddGlobalTestEnvironment(new tools_test::RemoveOutputFolder("dvd-encode"));

// Counts non-overlapping occurrences: each search resumes just past the previous match, so "aa" is
// found twice in "aaaa".
size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

// A minute of small pictures and a tone: long enough to be interrupted while it encodes.
std::string MinuteClip() {
  // The clip is kept in the shared fixture folder and made only when it is not there yet.
  const fs::path path = engines::media::testing::FixtureFolder() / "minute_mpeg4.avi";
  if (fs::exists(path)) return path.string();
  // Encoded under a name carrying the process id and renamed only after ffmpeg succeeds, so the
  // fixture name never holds a partly written clip, even with several processes making it at once.
  const fs::path temporary = path.parent_path() / ("tmp-" + std::to_string(getpid()) + "-minute_mpeg4.avi");
  const int result = engines::media::testing::RunProgram(
      {"ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=60",
       "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=60", "-c:v", "mpeg4", "-q:v", "8", "-c:a",
       "mp2", "-shortest", temporary.string()});
  if (result != 0) return {};
  fs::rename(temporary, path);
  return path.string();
}

TEST(DvdEncode, RefusesOptionsItCannotUse) {
  const std::string input = Fixture("h264_aac.mp4");
  ASSERT_FALSE(input.empty());
  const std::string output = (OutputFolder() / "refused.mpg").string();
  // Each row is a command line and a part of what the tool must print when it refuses it;
  // ExpectRefused also requires exit status 2 and no output file.
  const std::vector<tools_test::Refusal> refusals = {
      {{"--bitrate", "abc", input, output}, "'abc'"},
      {{"--bitrate", "6000k", input, output}, "'6000k'"},
      {{"--maxrate", "-5", input, output}, "'-5'"},
      {{"--maxrate", "99999999999", input, output}, "'99999999999'"},
      {{"--audio", "flac", input, output}, "'flac'"},
      {{"--aspect", "5:4", input, output}, "'5:4'"},
      {{"--speed", input, output}, "'--speed'"},
      {{input, output, "--bitrate"}, "--bitrate needs a value"},
      {{input}, "an input and an output"},
      {{input, input}, "is the input"},
  };
  tools_test::ExpectRefused("dvd-encode", refusals, output);
}

TEST(DvdEncode, ASoundlessSourceIsANoteAndProgressEndsAtAHundred) {
  const std::string input = Fixture("scope_235.mp4");  // pictures only
  ASSERT_FALSE(input.empty());
  const std::string output = (OutputFolder() / "soundless.mpg").string();
  ToolRun run("dvd-encode", {"--bitrate", "4000", input, output});
  ASSERT_TRUE(run.Started());
  ASSERT_EQ(run.Wait(), 0) << run.Errors();
  const std::string& errors = run.Errors();
  // A source without sound is reported as a note and encoded anyway; the decoder's own wording
  // must not reach stderr.
  EXPECT_NE(errors.find("dvd-encode: note: '" + input + "' has no sound"), std::string::npos) << errors;
  EXPECT_EQ(errors.find("no audio stream"), std::string::npos) << errors;
  // The last progress figure is the finished file's.
  const size_t last = errors.rfind('%');
  ASSERT_NE(last, std::string::npos) << errors;
  EXPECT_EQ(errors.substr(last - 3, 4), "100%") << errors;
  EXPECT_GT(fs::file_size(output), 0u);
  fs::remove(output);
}

TEST(DvdEncode, AnInputThatCannotBeReadIsReportedOnce) {
  const fs::path folder = OutputFolder();
  const std::string missing = (folder / "missing.mp4").string();
  const std::string text = (folder / "notes.mp4").string();
  ASSERT_TRUE(tools_test::WriteNotAFilm(text));
  // Both a path that does not exist and a file that is not a film must end with status 1, name the
  // input exactly once and leave no output.
  for (const std::string& input : {missing, text}) {
    SCOPED_TRACE(input);
    const std::string output = (folder / "unread.mpg").string();
    ToolRun run("dvd-encode", {input, output});
    ASSERT_TRUE(run.Started());
    EXPECT_EQ(run.Wait(), 1);
    EXPECT_EQ(Count(run.Errors(), input), 1u) << run.Errors();
    EXPECT_FALSE(fs::exists(output));
  }
  fs::remove(text);
}

TEST(DvdEncode, AnInterruptedRunRemovesItsPartialOutput) {
  const std::string input = MinuteClip();
  ASSERT_FALSE(input.empty());
  // The child dies by the signal only if it does not handle it, and then Wait answers -1; an exit
  // status of 128 plus the signal number shows the tool caught it, cleaned up and exited itself.
  for (const int number : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(number));
    const std::string output = (OutputFolder() / "interrupted.mpg").string();
    ToolRun run("dvd-encode", {input, output});
    ASSERT_TRUE(run.Started());
    // Interrupted once it is encoding, with its output open.
    ASSERT_TRUE(run.ReadUntil([](const std::string& errors) { return errors.find('%') != std::string::npos; }))
        << run.Errors();
    // The output must exist before the signal, so its absence afterwards shows the tool removed
    // it.
    ASSERT_TRUE(fs::exists(output));
    run.Signal(number);
    EXPECT_EQ(run.Wait(), 128 + number) << run.Errors();
    EXPECT_NE(run.Errors().find("interrupted"), std::string::npos) << run.Errors();
    EXPECT_FALSE(fs::exists(output));
  }
}

}  // namespace

// A camera's large JPEG (decoded at a reduced scale) is encoded whole at its own aspect: a
// 2.4:1 photo on a 16:9 PAL frame is letterboxed to 576 x 16/9 / 2.4 = 427 rows of picture.
TEST(DvdEncode, ALargePhotoIsEncodedAtItsOwnAspect) {
  const fs::path folder = OutputFolder();
  const std::string photo = (folder / "wide.jpg").string();
  // 7200x3000 is a 2.4:1 white picture, large enough that the tool decodes it at a reduced scale.
  ASSERT_EQ(engines::media::testing::RunProgram({"ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-f", "lavfi", "-i",
                                                 "color=c=white:size=7200x3000", "-frames:v", "1", photo}),
            0);
  const std::string output = (folder / "wide.mpg").string();
  ToolRun run("dvd-encode", {"--pal", photo, output});
  ASSERT_TRUE(run.Started());
  ASSERT_EQ(run.Wait(), 0) << run.Errors();
  // Gray raw video is one byte per pixel, so the first frame is exactly 720 x 576 bytes.
  const std::string frame = (folder / "wide.gray").string();
  ASSERT_EQ(engines::media::testing::RunProgram({"ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-i", output,
                                                 "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "gray", frame}),
            0);
  std::ifstream in(frame, std::ios::binary);
  const std::string pixels((std::istreambuf_iterator<char>(in)), {});
  ASSERT_EQ(pixels.size(), 720u * 576u);
  int rows = 0;
  // Down the centre column, rows brighter than 128 are the white photo; the letterbox bars above
  // and below are dark. 576 x 16/9 / 2.4 = 426.7, hence 427 with a margin of 4.
  for (int y = 0; y < 576; ++y) rows += static_cast<unsigned char>(pixels[size_t(y) * 720 + 360]) > 128;
  EXPECT_NEAR(rows, 427, 4);
  fs::remove(photo);
  fs::remove(output);
  fs::remove(frame);
}
