/*
 * Builds the fixtures the authoring tests share. Clips are made by the ffmpeg tool into a fixture
 * folder below the test build folder, and they are reused afterwards. A recording poster keeps
 * each message the engine posts in a list that a mutex guards, so tests can read it while engine
 * threads post. Other helpers make scratch folders, write scripts, draw menu pages and run one
 * authoring job to its end. InstallRecorder must run before Author for the job's messages to be
 * kept.
 */
#include "AuthoringFixtures.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "engines/QM_DVDTitleList/DVDTitleList.h"
#include "engines/common/WindowPoster.h"
#include "platform/kernel/Unicode.h"

namespace fs = std::filesystem;

namespace fixtures {
namespace {

// Guards `recorded`, since Record runs on whatever thread posts while Messages and ClearMessages
// run on the test's thread.
std::mutex recordLock;
std::vector<Posted> recorded;

// Always accepts the post; the fourth argument is not kept.
bool Record(uintptr_t window, uint32_t message, uintptr_t wParam, intptr_t) {
  std::lock_guard guard(recordLock);
  recorded.push_back({window, message, wParam});
  return true;
}

// Runs on each call; create_directories leaves an existing folder as it is.
std::string FixtureFolder() {
  const std::string folder = std::string(BRANTWELL_TEST_BIN_DIR) + "/fixtures/authoring";
  fs::create_directories(folder);
  return folder;
}

}  // namespace

// For example ("pal43", 5) gives ".../pal43_5s.mpg", and ("pal43", 2) gives ".../pal43.mpg". A
// non-empty file already at that path is returned untouched, so changed options take effect only
// once it is deleted.
std::string ClipPath(const std::string& kind, int seconds) {
  static std::mutex lock;
  std::lock_guard guard(lock);
  const std::string path =
      FixtureFolder() + "/" + kind + (seconds == 2 ? "" : "_" + std::to_string(seconds) + "s") + ".mpg";
  if (fs::exists(path) && fs::file_size(path) > 0) return path;
  // Defaults are NTSC 4:3. An empty `audio` adds no audio options, so the `-target` preset decides
  // the audio.
  std::string size = "720x480", rate = "30000/1001", target = "ntsc-dvd", aspect = "4:3", audio;
  if (kind == "ntsc169") aspect = "16:9";
  if (kind == "pal43") size = "720x576", rate = "25", target = "pal-dvd";
  if (kind == "ntscmp2") audio = "-c:a mp2 -b:a 192k";
  // Fixtures only: the engines never run ffmpeg themselves.
  // Test processes run side by side: each writes its own part file and moves it into place.
  const std::string part = path + "." + std::to_string(getpid()) + ".part";
  // The `&&` runs mv only when ffmpeg succeeds, so the final path never holds a half-written clip;
  // a failed run leaves at most the part file.
  const std::string command = "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=size=" + size + ":rate=" + rate +
                              " -f lavfi -i sine=frequency=440:sample_rate=48000 -ac 2 -target " + target +
                              " -aspect " + aspect + " " + audio +  " -t " + std::to_string(seconds) + " -f dvd '" + part + "' && mv '" + part + "' '" + path + "'";
  if (std::system(command.c_str()) != 0) throw std::runtime_error("ffmpeg could not make the fixture " + kind);
  return path;
}

// `options` must name the inputs too; only the output format and path are added here.
std::string MadeClip(const std::string& name, const std::string& options) {
  static std::mutex lock;
  std::lock_guard guard(lock);
  const std::string path = FixtureFolder() + "/" + name;
  if (fs::exists(path) && fs::file_size(path) > 0) return path;
  const std::string part = path + "." + std::to_string(getpid()) + ".part";
  const std::string command = "ffmpeg -nostdin -loglevel error -y " + options + " -f dvd '" + part + "' && mv '" + part +
                              "' '" + path + "'";
  if (std::system(command.c_str()) != 0) throw std::runtime_error("ffmpeg could not make the fixture " + name);
  return path;
}

void InstallRecorder() { engines::SetWindowPoster(&Record); }

std::vector<Posted> Messages() {
  std::lock_guard guard(recordLock);
  return recorded;
}

void ClearMessages() {
  std::lock_guard guard(recordLock);
  recorded.clear();
}

TempFolder::TempFolder() {
  // Straight in the test build folder: a shared parent would outlive the tests.
  std::string pattern = std::string(BRANTWELL_TEST_BIN_DIR) + "/scratch-run-XXXXXX";
  // mkdtemp overwrites the trailing XXXXXX in `pattern`'s own buffer, which then becomes the
  // folder's path.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  m_path = pattern;
}

TempFolder::~TempFolder() {
  // Uses the error_code overload, so the destructor never throws.
  std::error_code ignored;
  fs::remove_all(m_path, ignored);
}

void Copy(const std::string& from, const std::string& to) {
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

void WriteScript(const std::string& path, const std::string& body) {
  {
    // The inner scope closes the stream, flushing the script before it is made executable.
    std::ofstream out(path);
    out << "#!/bin/sh\n" << body << "\n";
  }
  chmod(path.c_str(), 0755);
}

uintptr_t AddPage(uintptr_t menu, const std::vector<OCMenuButton>& buttons, int height,
                  const std::vector<uint8_t>* highlight, const std::string& audioFile) {
  // RGBA with a stride of 720*4 bytes. For example, pixel (300, 100) is 100, 50, 80, 255, a
  // gradient across x and y.
  std::vector<uint8_t> background(720 * height * 4);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < 720; ++x) {
      uint8_t* p = &background[(y * 720 + x) * 4];
      p[0] = static_cast<uint8_t>(x / 3);
      p[1] = static_cast<uint8_t>(y / 2);
      p[2] = 80;
      p[3] = 255;
    }
  // `music` must live until OCMenuAddPage returns, because `info` points into it.
  const std::u16string music = platform::Utf8ToUtf16(audioFile);
  OCMenuPageInfo info{720, height, 720 * 4, background.data(), highlight ? highlight->data() : nullptr, nullptr,
                      audioFile.empty() ? nullptr : music.c_str()};
  // Buttons go onto the page index that OCMenuAddPage answered.
  const int32_t page = OCMenuAddPage(menu, &info);
  for (const OCMenuButton& b : buttons) OCMenuAddButton(menu, page, &b);
  return static_cast<uintptr_t>(page);
}

TwoTitleDisc TwoTitlesWithTwoPageMenu() {
  const uintptr_t list = TLCreate();
  TLInsertTitle(list, 0);
  TLInsertTitle(list, 1);
  const double marks[] = {0.0, 1.0};
  TLSetTitleChapters(list, 0, marks, 2);
  const uintptr_t menu = OCMenuCreate();
  AddPage(menu, {{100, 100, 300, 150, OC_ACTION_PLAY_TITLE, 0},
                 {100, 200, 300, 250, OC_ACTION_PLAY_TITLE, 1},
                 {400, 380, 600, 430, OC_ACTION_GO_TO_PAGE, 1}});
  AddPage(menu, {{100, 100, 300, 150, OC_ACTION_PLAY_TITLE, 1}, {400, 380, 600, 430, OC_ACTION_GO_TO_PAGE, 0}});
  return {list, menu};
}

Outcome Author(const std::string& tempPath, const std::string& dvdFolder, uintptr_t menu, uintptr_t titleList, bool pal,
               bool wide) {
  const uintptr_t ctrl = OCCreateCtrl();
  OCEncParam block{};
  OCInitEncParam(&block);
  OCRegisterMsgHwnd(ctrl, 77);
  OCSetMenuData(ctrl, menu);
  OCSetTitleList(ctrl, titleList);
  OCSetTempPath(ctrl, platform::Utf8ToUtf16(tempPath + "/").c_str());
  OCSetDvdFolder(ctrl, platform::Utf8ToUtf16(dvdFolder).c_str());
  OCSetDVDType(ctrl, OC_TYPE_FOLDER);
  block.height = pal ? 576 : 480;
  block.frameRate = pal ? 25.0 : 30000.0 / 1001;
  block.aspect = wide ? 3 : 2;
  OCSetEncParam(ctrl, &block);
  Outcome outcome{OC_STATE_IDLE, {}};
  // When the job does not start, the outcome stays idle with an empty error, and the control is
  // not destroyed.
  if (OCStartProcess(ctrl) != 1) return outcome;
  // Waits at most 180000 ms, the three-minute watchdog.
  outcome.state = OCWaitProcess(ctrl, 180000);
  char16_t text[1024] = {};
  OCGetLastError(ctrl, text, 1024);
  outcome.error = platform::Utf16ToUtf8(text);
  // Only the control is destroyed; the caller still releases `menu` and `titleList`.
  OCDestroyCtrl(ctrl);
  return outcome;
}

}  // namespace fixtures
