// job-demo run as a child process, as a developer runs it: command lines it refuses, the
// storyboard it prints, a project saved and opened again, a short job to a DVD folder with its
// pictures, a menu set through the menu page and found on the disc, a cancelled job, a job
// stopped by a hang-up, and a disc
// that never becomes usable given up on; and a broken media library, which the program names in
// a box instead of ending, at an import and at a project's open, and closes cleanly.

#include <dlfcn.h>
#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engines/media/testing/DiscContent.h"
#include "engines/media/testing/MediaFixtures.h"
#include "platform/testing/ChildProcesses.h"
#include "platform/testing/Pictures.h"
#include "platform/testing/ReadOnlyFolder.h"
#include "platform/testing/Watchdog.h"

extern "C" {
#include <libavcodec/version.h>
#include <libavfilter/version.h>
#include <libavformat/version.h>
#include <libavutil/macros.h>
#include <libavutil/version.h>
#include <libswresample/version.h>
#include <libswscale/version.h>
}

namespace {

namespace fs = std::filesystem;
using engines::media::testing::RunProgram;
using engines::media::testing::FirstPictureRgb;
using engines::media::testing::MeanVolume;

struct Result {
  int status = -1;
  std::string output;
};

// Runs the tool with its standard output and errors captured (the arguments are the tests'
// own paths), in the test's environment changed by `environment`.
Result RunDemo(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {}) {
  std::vector<std::string> command = {std::string(BRANTWELL_BIN_DIR) + "/job-demo"};
  command.insert(command.end(), arguments.begin(), arguments.end());
  Result result;
  result.status =
      platform::testing::RunChild(command, environment, &result.output, platform::testing::Captured::OutputAndErrors);
  return result;
}

// A generated file in the fixture folder, made once: ffmpeg's inputs and output options
// (empty when ffmpeg failed).
std::string Generated(const std::string& name, const std::vector<std::string>& options) {
  const fs::path path = engines::media::testing::FixtureFolder() / name;
  if (fs::exists(path)) return path.string();
  const fs::path part = path.parent_path() / (std::to_string(getpid()) + ".part." + name);
  std::vector<std::string> command = {"ffmpeg", "-nostdin", "-y", "-loglevel", "error"};
  command.insert(command.end(), options.begin(), options.end());
  command.push_back(part.string());
  if (RunProgram(command) != 0) return {};
  fs::rename(part, path);
  return path.string();
}

// A clip of `seconds` with a tone.
std::string Clip(const std::string& name, const std::string& seconds) {
  return Generated(name, {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=" + seconds, "-f", "lavfi", "-i",
                          "sine=frequency=440:sample_rate=48000:duration=" + seconds, "-ac", "2", "-c:v", "libx264",
                          "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest"});
}

// A generated 1.5-s clip with a tone, made once per test run.
std::string ShortClip() { return Clip("job_demo_clip.mp4", "1.5"); }

// The output's printed storyboard: its "title" and "clip" lines.
std::string StoryboardLines(const std::string& output) {
  std::string lines;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("title ", 0) == 0 || line.rfind("clip ", 0) == 0) lines += line + "\n";
  return lines;
}

// Empty where the file cannot be read: a process's file under /proc fails to read (the stream
// throws) once the process has gone.
std::string ReadBytes(const fs::path& file) {
  try {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } catch (const std::ios_base::failure&) {
    return {};
  }
}

constexpr const char* kUtil = "libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR);

// The folder the loader finds the media libraries in; empty (with the loader's reason printed)
// when it finds none.
fs::path MediaLibraryFolder() {
  void* util = dlopen(kUtil, RTLD_NOW);
  if (!util) {
    ADD_FAILURE() << dlerror();
    return {};
  }
  char folder[4096] = {};
  const bool found = dlinfo(util, RTLD_DI_ORIGIN, folder) == 0;
  dlclose(util);
  if (!found) ADD_FAILURE() << "the loader does not say where " << kUtil << " is";
  return found ? fs::path(folder) : fs::path();
}

class JobDemo : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/job-demo-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_root = pattern;
    m_clip = ShortClip();
    ASSERT_FALSE(m_clip.empty()) << "ffmpeg could not make the clip";
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(m_root, ignored);
  }
  fs::path m_root;
  std::string m_clip;
};

TEST_F(JobDemo, RefusesABadCommandLineBeforeStarting) {
  // Sixteen runs of the tool: a sanitized build on a machine with more work than cores was
  // seen to take more than a minute for them.
  platform::testing::Watchdog watchdog(std::chrono::seconds(240));
  const std::string folder = "folder:" + (m_root / "dvd").string();
  const std::vector<std::vector<std::string>> refused = {
      {},
      {"--target", folder},
      {"--title", (m_root / "missing.mp4").string()},
      {"--title", m_clip + ","},
      {"--title", m_clip, "--target", "tape:" + (m_root / "x").string()},
      {"--title", m_clip, "--target", "folder:"},
      {"--title", m_clip, "--quality", "3"},
      {"--title", m_clip, "--target", "disc:" + (m_root / "d.bin").string(), "--copies", "0"},
      {"--title", m_clip, "--target", folder, "--copies", "2"},
      {"--title", m_clip, "--target", folder, "--cancel-at", "burn"},
      {"--title", m_clip, "--cancel-at", "encode"},
      {"--title", m_clip, "--cancel-at", "later"},
      {"--title", m_clip, "--colour"},
      {"--title", m_clip, "--transition"},
      {"--title", m_clip, "--save-project"},
      {"--title", m_clip, "--menu-text"},
  };
  for (const auto& arguments : refused) {
    std::string line;
    for (const std::string& argument : arguments) line += argument + " ";
    const Result result = RunDemo(arguments);
    EXPECT_EQ(result.status, 2) << line << "\n" << result.output;
    EXPECT_NE(result.output.find("usage: job-demo"), std::string::npos) << line;
  }
  EXPECT_FALSE(fs::exists(m_root / "dvd"));
}

TEST_F(JobDemo, RefusesProjectAndMenuFilesItCannotUseWithTheReason) {
  // Eighteen runs of the tool, most of them starting the program's window: on a machine with
  // more work than cores each start can take several seconds.
  platform::testing::Watchdog watchdog(std::chrono::seconds(480));
  const fs::path junkPicture = m_root / "junk.jpg", junkMusic = m_root / "junk.wav", junkProject = m_root / "junk.bwp";
  for (const fs::path& junk : {junkPicture, junkMusic, junkProject}) std::ofstream(junk) << "not what it says";
  // A project of 5 KB whose refusal would quote an encoding name 5,000 characters long, and a
  // picture far wider than a menu page shows.
  const fs::path longEncoding = m_root / "long encoding.bwp", widePicture = m_root / "wide.png";
  std::ofstream(longEncoding) << "<?xml version=\"1.0\" encoding=\"" << std::string(5000, 'x')
                              << "\"?>\n<BrantwellProject format=\"1\"/>\n";
  platform::testing::Image wide;
  wide.width = 9000;
  wide.height = 64;
  wide.pixels.assign(static_cast<size_t>(wide.width) * wide.height, 0xFF336699u);
  ASSERT_TRUE(platform::testing::SavePng(wide, widePicture.string()));
  const std::string missing = (m_root / "missing" / "p.bwp").string();
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string says;
  };
  const std::vector<Case> cases = {
      // Refused on the command line.
      {{"--title", m_clip, "--save-project", missing}, 2, "--save-project: no folder"},
      {{"--title", m_clip, "--save-project", m_root.string()}, 2, "is a folder"},
      {{"--open-project", missing}, 2, "--open-project: no such file"},
      {{"--open-project", junkProject.string(), "--title", m_clip}, 2, "--open-project replaces --title"},
      {{"--title", m_clip, "--menu-background", (m_root / "none.png").string()}, 2, "--menu-background: no such file"},
      {{"--title", m_clip, "--menu-background", m_clip}, 2, "is not a picture"},
      {{"--title", m_clip, "--menu-music", (m_root / "none.wav").string()}, 2, "--menu-music: no such file"},
      {{"--title", m_clip, "--menu-music", junkPicture.string()}, 2, "is not music"},
      {{"--title", m_clip, "--menu-text", ""}, 2, "--menu-text needs a text"},
      {{"--title", m_clip, "--no-menu", "--menu-text", "Hello"}, 2, "--no-menu leaves no menu"},
      // Refused by the program once the window has them.
      {{"--open-project", junkProject.string()}, 1, "job-demo: the project " + junkProject.string() + " did not open"},
      {{"--open-project", longEncoding.string()}, 1, "job-demo: the project " + longEncoding.string() + " did not open"},
      {{"--title", m_clip, "--menu-background", widePicture.string()},
       1,
       "job-demo: the menu page refused " + widePicture.string() + " as the background picture"},
      {{"--title", m_clip, "--menu-background", junkPicture.string()},
       1,
       "job-demo: the menu page refused " + junkPicture.string() + " as the background picture"},
      {{"--title", m_clip, "--menu-music", junkMusic.string()},
       1,
       "job-demo: the menu page refused " + junkMusic.string() + " as music"},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& argument : c.arguments) line += argument + " ";
    const Result result = RunDemo(c.arguments);
    EXPECT_EQ(result.status, c.status) << line << "\n" << result.output;
    EXPECT_NE(result.output.find(c.says), std::string::npos) << line << "\n" << result.output;
    EXPECT_EQ(result.output.find("usage: job-demo") != std::string::npos, c.status == 2) << line;
  }
  // The damaged project's box said why; the one quoting the long name quotes a readable part.
  EXPECT_NE(RunDemo({"--open-project", junkProject.string()}).output.find("is damaged"), std::string::npos);
  const Result refused = RunDemo({"--open-project", longEncoding.string()});
  const size_t box = refused.output.find("box: ");
  ASSERT_NE(box, std::string::npos) << refused.output;
  const std::string boxText = refused.output.substr(box, refused.output.find('\n', box) - box);
  EXPECT_NE(boxText.find("xxx..."), std::string::npos) << boxText;
  EXPECT_LT(boxText.size(), 600u) << boxText;
  EXPECT_FALSE(fs::exists(m_root / "missing"));
}

TEST_F(JobDemo, AProjectSavedAndOpenedAgainPrintsTheSameStoryboard) {
  platform::testing::Watchdog watchdog(std::chrono::seconds(120));
  // Long enough for whole-second transitions: the project keeps a transition's whole seconds.
  const std::string clip = Clip("job_demo_clip_4s.mp4", "4");
  ASSERT_FALSE(clip.empty());
  const fs::path project = m_root / "summer project.bwp";
  const Result saved = RunDemo({"--title", clip + "," + clip, "--title", clip, "--transition", "CrossFade",
                                "--save-project", project.string(), "--print-storyboard"});
  ASSERT_EQ(saved.status, 0) << saved.output;
  EXPECT_NE(saved.output.find("saved " + project.string()), std::string::npos) << saved.output;
  ASSERT_TRUE(fs::is_regular_file(project));
  const std::string before = StoryboardLines(saved.output);
  EXPECT_TRUE(std::regex_search(before, std::regex(R"(^title 1 length=6\.[0-9]+ clips=2\n)"))) << before;

  const Result opened = RunDemo({"--open-project", project.string(), "--print-storyboard"});
  ASSERT_EQ(opened.status, 0) << opened.output;
  EXPECT_NE(opened.output.find("opened " + project.string()), std::string::npos) << opened.output;
  EXPECT_EQ(StoryboardLines(opened.output), before);
  EXPECT_EQ(opened.output.find("stage "), std::string::npos) << opened.output;
}

// A project with a title of no clips: the program asks about it as the menu page opens, and
// the tool answers that box as it answers every other, rather than waiting for ever.
TEST_F(JobDemo, AProjectWithAnEmptyTitleHasItsBoxesAnswered) {
  platform::testing::Watchdog watchdog(std::chrono::seconds(180));
  const fs::path project = m_root / "two titles.bwp";
  const Result saved = RunDemo({"--title", m_clip, "--title", m_clip, "--save-project", project.string()});
  ASSERT_EQ(saved.status, 0) << saved.output;
  std::string text = ReadBytes(project);
  // The second title keeps its encoding block and loses its clip.
  const size_t second = text.find("<Title", text.find("<Title") + 1);
  ASSERT_NE(second, std::string::npos);
  const size_t clip = text.find("<Clip", second), end = text.find("</Clip>", second);
  ASSERT_TRUE(clip != std::string::npos && end != std::string::npos);
  text.erase(clip, end + 7 - clip);
  std::ofstream(project, std::ios::binary | std::ios::trunc) << text;

  const Result opened = RunDemo({"--open-project", project.string(), "--menu-text", "Hello"});
  EXPECT_NE(opened.output.find("opened " + project.string()), std::string::npos) << opened.output;
  EXPECT_NE(opened.output.find("box: "), std::string::npos) << opened.output;
  EXPECT_TRUE(opened.status == 0 || opened.status == 1) << opened.status << "\n" << opened.output;
}

TEST_F(JobDemo, PrintsTheStoryboardAndRunsNoJobWithoutATarget) {
  platform::testing::Watchdog watchdog(std::chrono::seconds(120));
  const Result result =
      RunDemo({"--title", m_clip + "," + m_clip, "--title", m_clip, "--transition", "CrossFade", "--print-storyboard"});
  ASSERT_EQ(result.status, 0) << result.output;
  // Title 1: two 1.5-s clips overlapped by the cross-fade; title 2: one clip.
  std::smatch match;
  ASSERT_TRUE(std::regex_search(result.output, match, std::regex(R"(title 1 length=([0-9.]+) clips=2\n)")))
      << result.output;
  EXPECT_LT(std::stod(match[1]), 3.0);
  EXPECT_TRUE(std::regex_search(result.output, std::regex(R"(title 2 length=1\.[45][0-9]* clips=1\n)"))) << result.output;
  const std::regex clip("clip " + std::regex_replace(m_clip, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") +
                        R"( Begin=[0-9.]+ PhysicalBegin=0\.000 Length=1\.[45][0-9]* .*Transition=CrossFade )");
  EXPECT_EQ(std::distance(std::sregex_iterator(result.output.begin(), result.output.end(), clip), std::sregex_iterator()),
            3)
      << result.output;
  EXPECT_EQ(result.output.find("stage "), std::string::npos) << result.output;
}

TEST_F(JobDemo, MakesADvdFolderTimingEachStageAndSavingThePictures) {
  platform::testing::Watchdog watchdog(std::chrono::seconds(200));
  const fs::path dvd = m_root / "dvd", shots = m_root / "shots", temp = m_root / "temp";
  const Result result = RunDemo({"--title", m_clip, "--no-menu", "--pal", "--quality", "0", "--target",
                                 "folder:" + dvd.string(), "--temp", temp.string(), "--shots", shots.string()});
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_TRUE(std::regex_search(result.output, std::regex(R"(stage encoding [0-9.]+ s\nstage authoring [0-9.]+ s\n)")))
      << result.output;
  EXPECT_TRUE(std::regex_search(result.output, std::regex(R"(job [0-9.]+ s\n)"))) << result.output;
  EXPECT_NE(result.output.find("outcome succeeded"), std::string::npos);
  EXPECT_TRUE(fs::exists(dvd / "VIDEO_TS" / "VIDEO_TS.IFO"));
  for (const char* picture : {"burn-page.png", "encoding.png", "paused.png", "phase.png", "finished.png"})
    EXPECT_GT(fs::exists(shots / picture) ? fs::file_size(shots / picture) : 0u, 1000u) << picture;
  EXPECT_TRUE(fs::is_empty(temp));
}

TEST_F(JobDemo, TheMenuPageFlagsMakeADiscMenuWithThePictureTheMusicAndTheText) {
  platform::testing::Watchdog watchdog(std::chrono::seconds(240));
  const std::string picture =
      Generated("job_demo_magenta.png", {"-f", "lavfi", "-i", "color=c=magenta:size=720x540", "-frames:v", "1"});
  const std::string music =
      Generated("job_demo_tone.wav", {"-f", "lavfi", "-i", "sine=frequency=300:sample_rate=48000:duration=2"});
  ASSERT_FALSE(picture.empty() || music.empty());
  const fs::path dvd = m_root / "dvd", shots = m_root / "shots";
  const Result result =
      RunDemo({"--title", m_clip, "--title", m_clip, "--menu-background", picture, "--menu-music", music, "--menu-text",
               "Our Summer", "--quality", "0", "--target", "folder:" + dvd.string(), "--shots", shots.string()});
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_NE(result.output.find("preview title 2"), std::string::npos) << result.output;
  for (const char* name : {"menu-page.png", "preview-menu.png", "preview-title.png"})
    EXPECT_GT(fs::exists(shots / name) ? fs::file_size(shots / name) : 0u, 1000u) << name;

  // The menu is the disc's first-play menu, in VIDEO_TS.VOB, with one audio stream.
  dvd_reader_t* reader = DVDOpen(dvd.c_str());
  ASSERT_NE(reader, nullptr);
  ifo_handle_t* vmg = ifoOpen(reader, 0);
  ASSERT_NE(vmg, nullptr);
  EXPECT_EQ(vmg->vmgi_mat->nr_of_vmgm_audio_streams, 1);
  EXPECT_EQ(vmg->tt_srpt->nr_of_srpts, 2);
  ifoClose(vmg);
  DVDClose(reader);
  const fs::path menu = dvd / "VIDEO_TS" / "VIDEO_TS.VOB";
  // The music plays under the menu.
  EXPECT_GT(MeanVolume(menu), -40.0);
  // The picture is the page's background: magenta where neither a button nor a text lies.
  const std::vector<uint8_t> page = FirstPictureRgb(menu, m_root / "menu.rgb", 720, 480);
  ASSERT_EQ(page.size(), 720u * 480u * 3u);
  for (const auto& [x, y] : {std::pair{30, 300}, std::pair{690, 300}, std::pair{100, 440}}) {
    const uint8_t* pixel = &page[(static_cast<size_t>(y) * 720 + x) * 3];
    EXPECT_GT(pixel[0], 200) << x << "," << y;
    EXPECT_LT(pixel[1], 60) << x << "," << y;
    EXPECT_GT(pixel[2], 200) << x << "," << y;
  }
}

TEST_F(JobDemo, ACancelledJobExitsWithFailureAndLeavesNoDvd) {
  platform::testing::Watchdog watchdog(std::chrono::seconds(120));
  const fs::path dvd = m_root / "dvd", temp = m_root / "temp";
  const Result result = RunDemo({"--title", m_clip, "--target", "folder:" + dvd.string(), "--temp", temp.string(),
                                 "--cancel-at", "encode"});
  EXPECT_EQ(result.status, 1) << result.output;
  EXPECT_NE(result.output.find("cancel: encoding"), std::string::npos) << result.output;
  EXPECT_NE(result.output.find("outcome cancelled"), std::string::npos) << result.output;
  EXPECT_FALSE(fs::exists(dvd / "VIDEO_TS"));
  EXPECT_TRUE(fs::is_empty(temp));
}

// A hang-up (the terminal job-demo runs in closed), sent twice as a shell and the kernel may
// send it, stops the job as a cancel does; the program closes, and nothing of the job stays.
TEST_F(JobDemo, AHangUpStopsTheJobAndLeavesNothingOfIt) {
  platform::testing::Watchdog watchdog(std::chrono::seconds(240));
  // Still encoding when the hang-up comes: ten minutes.
  const std::string clip = Generated("job_demo_ten_minutes.mp4", {"-f", "lavfi", "-i",
                                                                 "testsrc2=size=320x240:rate=25:duration=600", "-c:v",
                                                                 "mpeg4", "-q:v", "8"});
  ASSERT_FALSE(clip.empty()) << "ffmpeg could not make the clip";
  const fs::path dvd = m_root / "dvd", temp = m_root / "temp", output = m_root / "output.txt";
  const int file = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(file, 0);
  const pid_t demo = platform::testing::StartChild(
      {std::string(BRANTWELL_BIN_DIR) + "/job-demo", "--title", clip, "--target", "folder:" + dvd.string(), "--temp",
       temp.string()},
      {}, {{file, STDOUT_FILENO}, {file, STDERR_FILENO}});
  ::close(file);
  ASSERT_GT(demo, 0);
  // The job is under way once it has its folder and the hidden one it authors into.
  auto holds = [](const fs::path& folder, const std::string& start) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
      if (entry.path().filename().string().rfind(start, 0) == 0) return true;
    return false;
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!(holds(temp, "job-") && holds(dvd, ".brantwell-")) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(holds(temp, "job-") && holds(dvd, ".brantwell-")) << ReadBytes(output);
  ::kill(demo, SIGHUP);
  ::kill(demo, SIGHUP);
  const std::optional<int> status = platform::testing::WaitForChild(demo, std::chrono::seconds(120));
  if (!status) platform::testing::EndChild(demo);
  ASSERT_TRUE(status.has_value()) << "job-demo went on after the hang-up: " << ReadBytes(output);
  EXPECT_EQ(*status, 1) << "(129: the hang-up ended it as it came) " << ReadBytes(output);
  const std::string text = ReadBytes(output);
  EXPECT_NE(text.find("program closed with status 0"), std::string::npos) << text;
  EXPECT_NE(text.find("outcome cancelled"), std::string::npos) << text;
  EXPECT_FALSE(fs::exists(dvd)) << "the DVD folder the job made stays";
  EXPECT_TRUE(fs::is_empty(temp)) << "the job left something in " << temp;
}

// An image the job could write only after every title is encoded is refused at Start: under a
// folder's name, or into a folder that takes no file (read-only). A box says why and no stage
// runs; the folder of the image's name stays as it was.
TEST_F(JobDemo, AnImageTheJobCouldNotWriteIsRefusedBeforeEncoding) {
  // Before any thread of the test: the superuser's read-only folder is a mount of its own.
  const std::string mounts = platform::testing::PrivateMountNamespace();
  platform::testing::Watchdog watchdog(std::chrono::seconds(120));
  const fs::path named = m_root / "images" / "summer.iso";
  fs::create_directories(named / "kept");
  platform::testing::ReadOnlyFolder readOnly(m_root / "read-only");
  struct Case {
    std::string image, box;
  };
  std::vector<Case> cases = {
      {named.string(), "box: The ISO image cannot be written as " + named.string() + ": that is a folder."}};
  if (readOnly.WhyNot().empty())
    cases.push_back({(readOnly.Path() / "summer.iso").string(), "box: The ISO image cannot be written into the folder " +
                                                                    readOnly.Path().string() + ": " +
                                                                    readOnly.WriteError() + "."});
  else
    std::cout << "the read-only folder is skipped: " << readOnly.WhyNot() << "\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.image);
    const fs::path temp = m_root / "temp";
    const Result result = RunDemo({"--title", m_clip, "--target", "iso:" + c.image, "--temp", temp.string()});
    EXPECT_EQ(result.status, 1) << result.output;
    EXPECT_NE(result.output.find(c.box), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("job-demo: Start did not start a job"), std::string::npos) << result.output;
    EXPECT_EQ(result.output.find("stage encoding"), std::string::npos) << result.output;
    EXPECT_FALSE(fs::exists(temp) && !fs::is_empty(temp)) << "the job left files in its temporary folder";
  }
  EXPECT_TRUE(fs::is_directory(named / "kept"));
}

// A disc target the burner cannot use (its file cannot be made): the question to check again
// is answered Yes a few times, then No, and the demo ends saying so, with no job run.
TEST_F(JobDemo, AnUnusableDiscIsGivenUpOnAfterAFewTries) {
  platform::testing::Watchdog watchdog(std::chrono::seconds(120));
  const fs::path drive = m_root / "no such folder" / "drive.bin", temp = m_root / "temp";
  const Result result = RunDemo({"--title", m_clip, "--target", "disc:" + drive.string(), "--temp", temp.string()});
  EXPECT_EQ(result.status, 1) << result.output;
  size_t asked = 0;
  std::istringstream lines(result.output);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("box: The disc in the writer cannot be used.", 0) == 0) ++asked;
  EXPECT_EQ(asked, 4u) << result.output;
  EXPECT_NE(result.output.find("job-demo: no job ran: gave up on \"The disc in the writer cannot be used."),
            std::string::npos)
      << result.output;
  EXPECT_EQ(result.output.find("outcome "), std::string::npos) << result.output;
  EXPECT_FALSE(fs::exists(drive));
}

// A libavformat that cannot be used, found first through LD_LIBRARY_PATH: a file of its name
// that is no library, and a real library that is not libavformat (it lacks every function of
// it). The import names the library in a box, the files are not imported, and the tool ends
// as for any file that did not become a clip, not with the loader's status 127.
TEST_F(JobDemo, ABrokenMediaLibraryIsNamedInABoxAndTheProgramGoesOn) {
  platform::testing::Watchdog watchdog(std::chrono::seconds(180));
  const std::string name = "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR);
  const fs::path utilPath = MediaLibraryFolder();
  ASSERT_FALSE(utilPath.empty());
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
    std::string reason;  // what the box says of it
  };
  const Case cases[] = {
      {"not a library", [](const fs::path& file) { std::ofstream(file) << "not a shared object\n"; },
       (m_root / "not a library" / name).string() + ": "},
      {"another library",
       [&](const fs::path& file) {
         fs::copy_file(utilPath / kUtil, file);
       },
       "avformat_version"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path libraries = m_root / c.what;
    fs::create_directories(libraries);
    c.make(libraries / name);
    const Result result = RunDemo({"--title", m_clip}, {"LD_LIBRARY_PATH=" + libraries.string()});
    EXPECT_EQ(result.status, 1) << result.output;
    std::smatch box;
    ASSERT_TRUE(std::regex_search(result.output, box, std::regex("box: [^\n]*" + name + "[^\n]*"))) << result.output;
    EXPECT_NE(box.str().find(c.reason), std::string::npos) << box.str();
    EXPECT_NE(result.output.find("could not be imported"), std::string::npos) << result.output;
  }
}

// Yesterday's project opened after an FFmpeg upgrade went wrong: each media library in turn
// is a file of its name that is no library, or another library, found first. Opening the
// project names that library and the loader's reason in one box (not "module not found": the
// file is there) that says the project was not opened, leaves the project as it was (nothing
// opens empty over it), and the program
// closes with status 0 however the library failed, the scaler's and the other holders of
// FFmpeg objects freeing nothing they never made.
TEST_F(JobDemo, AProjectOpenedWithEachMediaLibraryBrokenNamesItAndTheProgramClosesCleanly) {
  platform::testing::Watchdog watchdog(std::chrono::seconds(420));
  const fs::path project = m_root / "yesterday.bwp";
  const Result saved = RunDemo({"--title", m_clip, "--save-project", project.string()});
  ASSERT_EQ(saved.status, 0) << saved.output;
  const std::string before = ReadBytes(project);
  const fs::path real = MediaLibraryFolder();
  ASSERT_FALSE(real.empty());
  struct Case {
    const char* library;
    bool anotherLibrary;  // a real library's file under the name; else a file that is no library
  };
  const Case cases[] = {
      {kUtil, false},
      {"libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR), true},
      {"libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR), false},
      {"libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR), true},
      {"libswresample.so." AV_STRINGIFY(LIBSWRESAMPLE_VERSION_MAJOR), false},
      {"libavfilter.so." AV_STRINGIFY(LIBAVFILTER_VERSION_MAJOR), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.library);
    const fs::path folder = m_root / (std::string("broken ") + c.library);
    fs::create_directories(folder);
    if (c.anotherLibrary)
      fs::copy_file(real / kUtil, folder / c.library);
    else
      std::ofstream(folder / c.library) << "not a shared object\n";
    const Result result = RunDemo({"--open-project", project.string()}, {"LD_LIBRARY_PATH=" + folder.string()});
    EXPECT_NE(result.output.find("program closed with status 0\n"), std::string::npos) << result.output;
    // The project did not open: the demo says so and ends with 1.
    EXPECT_EQ(result.status, 1) << result.output;
    EXPECT_EQ(result.output.find("opened " + project.string()), std::string::npos) << result.output;
    std::vector<std::string> boxes;
    std::istringstream lines(result.output);
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("box: ", 0) == 0) boxes.push_back(line);
    ASSERT_EQ(boxes.size(), 1u) << result.output;
    EXPECT_NE(boxes[0].find(c.library), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[0].find(c.anotherLibrary ? "undefined symbol" : (folder / c.library).string() + ": "),
              std::string::npos)
        << boxes[0];
    EXPECT_EQ(boxes[0].find("could not be found"), std::string::npos) << boxes[0];
    // The same box says that the project was not opened.
    EXPECT_NE(boxes[0].find("The project " + project.string() + " was not opened"), std::string::npos) << boxes[0];
    EXPECT_EQ(result.output.find("error: "), std::string::npos) << result.output;
    EXPECT_EQ(ReadBytes(project), before);
  }
}

}  // namespace

namespace {

// Each of FFmpeg's libraries cut to its first 20,000 bytes (an upgrade or a disk that stopped
// half way), found first: the file still begins like a library, and loading it ends a loader
// with a bus error. At the import and at a project's opening the program names the library,
// with why, in one box (the check program's load of it ended, the program's own never began),
// the demo ends as for a file that did not become a clip or a project that did not open, and
// the program closes with status 0.
TEST_F(JobDemo, EachMediaLibraryCutShortIsNamedAtTheImportAndAtAProjectsOpening) {
  platform::testing::Watchdog watchdog(std::chrono::seconds(900));
  const fs::path project = m_root / "yesterday.bwp";
  const Result saved = RunDemo({"--title", m_clip, "--save-project", project.string()});
  ASSERT_EQ(saved.status, 0) << saved.output;
  const fs::path real = MediaLibraryFolder();
  ASSERT_FALSE(real.empty());
  for (const char* library : {kUtil, "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR),
                              "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR),
                              "libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR),
                              "libswresample.so." AV_STRINGIFY(LIBSWRESAMPLE_VERSION_MAJOR),
                              "libavfilter.so." AV_STRINGIFY(LIBAVFILTER_VERSION_MAJOR)}) {
    SCOPED_TRACE(library);
    const fs::path folder = m_root / (std::string("cut ") + library);
    fs::create_directories(folder);
    {
      std::ifstream in(real / library, std::ios::binary);
      std::string head(20000, '\0');
      in.read(head.data(), std::streamsize(head.size()));
      ASSERT_EQ(in.gcount(), 20000);
      std::ofstream(folder / library, std::ios::binary) << head;
    }
    const std::vector<std::string> roads[] = {{"--title", m_clip}, {"--open-project", project.string()}};
    for (const std::vector<std::string>& road : roads) {
      SCOPED_TRACE(road[0]);
      const Result result = RunDemo(road, {"LD_LIBRARY_PATH=" + folder.string()});
      EXPECT_EQ(result.status, 1) << result.output;
      EXPECT_NE(result.output.find("program closed with status 0\n"), std::string::npos) << result.output;
      // One box names the library (the close may ask about the changed project as well).
      std::vector<std::string> boxes;
      std::istringstream lines(result.output);
      for (std::string line; std::getline(lines, line);)
        if (line.rfind("box: ", 0) == 0 && line.find(library) != std::string::npos) boxes.push_back(line);
      ASSERT_EQ(boxes.size(), 1u) << result.output;
      EXPECT_NE(boxes[0].find("'" + (folder / library).string() + "' is damaged or cut short"), std::string::npos)
          << boxes[0];
    }
  }
}

}  // namespace

namespace {

// The process ids whose parent is `parent` and whose name begins with `name`, that run.
std::vector<pid_t> ChildrenNamed(pid_t parent, const std::string& name) {
  std::vector<pid_t> children;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    const std::string id = entry.path().filename().string();
    if (id.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = ReadBytes(entry.path() / "stat");
    const size_t open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close + 4 >= stat.size()) continue;
    const std::string comm = stat.substr(open + 1, close - open - 1);
    const char state = stat[close + 2];
    if (state != 'Z' && std::atoi(stat.c_str() + close + 4) == parent && comm.rfind(name, 0) == 0)
      children.push_back(std::atoi(id.c_str()));
  }
  return children;
}

// A termination signal or a hang-up while twenty files are imported (the desktop closing, a
// user's kill, the terminal closed) ends the import at once: the file being looked at is let go
// with its look's process, no other file is looked at, the program closes as it does on the
// signal (the demo answers the save question No once a clip is in), and nothing of the check
// program is left running.
TEST_F(JobDemo, ATerminationSignalDuringAnImportEndsItAtOnceAndLeavesNoCheckProcess) {
  platform::testing::Watchdog watchdog(std::chrono::seconds(600));
  const std::string clip =
      Generated("job_demo_clip_1080p.mp4", {"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=25:duration=2", "-c:v",
                                            "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
  ASSERT_FALSE(clip.empty());
  std::string files;
  for (int i = 1; i <= 20; ++i) {
    const fs::path copy = m_root / ("clip " + std::to_string(i) + ".mp4");
    fs::copy_file(clip, copy);
    files += (i > 1 ? "," : "") + copy.string();
  }
  struct Case {
    int signal;
    // Looks seen before the signal: the first file's, or four (the first file is in by then:
    // a look is made at most two files ahead of the file being added).
    size_t looksBefore;
  };
  for (const Case& c : {Case{SIGTERM, 1}, Case{SIGHUP, 1}, Case{SIGTERM, 4}, Case{SIGHUP, 4}}) {
    SCOPED_TRACE(std::string(sigabbrev_np(c.signal)) + " after " + std::to_string(c.looksBefore) + " looks");
    const fs::path output = m_root / "output.txt";
    const int descriptor = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(descriptor, 0);
    const pid_t demo = platform::testing::StartChild({std::string(BRANTWELL_BIN_DIR) + "/job-demo", "--title", files},
                                                     {}, {{descriptor, STDOUT_FILENO}, {descriptor, STDERR_FILENO}});
    ::close(descriptor);
    ASSERT_GT(demo, 0);
    // The check program's server under job-demo, and the looks' processes under it.
    constexpr const char* kCheck = "brantwell-media";
    pid_t server = 0;
    std::set<pid_t> looks;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (looks.size() < c.looksBefore && std::chrono::steady_clock::now() < deadline &&
           !platform::testing::WaitForChild(demo, std::chrono::milliseconds(0))) {
      if (!server) {
        const std::vector<pid_t> servers = ChildrenNamed(demo, kCheck);
        if (!servers.empty()) server = servers.front();
      }
      if (server)
        for (pid_t look : ChildrenNamed(server, kCheck)) looks.insert(look);
    }
    ASSERT_GE(looks.size(), c.looksBefore) << "the looks were not seen: " << ReadBytes(output);
    ::kill(demo, c.signal);
    // Every look seen from now on: those under way, and none after them.
    const std::set<pid_t> before = looks;
    std::optional<int> status;
    const auto ends = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!(status = platform::testing::WaitForChild(demo, std::chrono::milliseconds(0))) &&
           std::chrono::steady_clock::now() < ends)
      for (pid_t other : ChildrenNamed(server, kCheck)) looks.insert(other);
    if (!status) {
      ::kill(demo, SIGKILL);
      platform::testing::WaitForChild(demo);
      FAIL() << "job-demo did not end after the signal: " << ReadBytes(output);
    }
    EXPECT_EQ(looks, before) << "files were looked at after the signal";
    EXPECT_LT(*status, 128) << ReadBytes(output);
    EXPECT_NE(ReadBytes(output).find("program closed with status"), std::string::npos) << ReadBytes(output);
    std::vector<pid_t> checks(looks.begin(), looks.end());
    checks.push_back(server);
    for (pid_t pid : checks) {
      const fs::path stat = "/proc/" + std::to_string(pid) + "/stat";
      const auto gone = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (std::chrono::steady_clock::now() < gone && fs::exists(stat) &&
             ReadBytes(stat).find(") Z ") == std::string::npos)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      EXPECT_TRUE(!fs::exists(stat) || ReadBytes(stat).find(") Z ") != std::string::npos)
          << pid << " of the check program outlived job-demo";
    }
  }
}

}  // namespace
