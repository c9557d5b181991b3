#include "engines/QM_OutputCtrl/OutputCtrl.h"

#include <gtest/gtest.h>

#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>

#include "AuthoringFixtures.h"
#include "engines/DiscTools/DvdVerifier.h"
#include "engines/QM_OutputCtrl/testing/DiscPlayer.h"
#include "engines/QM_DVDTitleList/DVDTitleList.h"
#include "engines/media/MediaLog.h"
#include "engines/media/testing/MediaFixtures.h"
#include "platform/kernel/Unicode.h"

extern "C" {
#include <libavutil/log.h>
}

namespace fs = std::filesystem;
using disctools::DvdAspect;

namespace {

// Nothing of a job's own folders may stay behind, whatever its outcome.
void ExpectNoScratchLeft(const std::string& tempPath, const std::string& dvdFolder) {
  // Both the temp folder and the DVD folder are scanned. A folder that does not exist is skipped,
  // because a job that fails early may never create the DVD folder.
  for (const std::string& folder : {tempPath, dvdFolder}) {
    if (!fs::exists(folder)) continue;
    for (const auto& entry : fs::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      // rfind(prefix, 0) returns 0 only when the name starts with the prefix, so each EXPECT_NE
      // fails for any entry named .authoring-… or .dvd-…
      EXPECT_NE(name.rfind(".authoring-", 0), 0u) << name;
      EXPECT_NE(name.rfind(".dvd-", 0), 0u) << name;
    }
  }
}

// What a player reads on an authored disc: each title's aspect and length in the disc's
// numbering, and how long each main-menu page plays.
struct PlayerView {
  // One entry per title, in the order of the disc's title table, holding its aspect and its first
  // program chain's playback time in seconds.
  std::vector<std::pair<DvdAspect, double>> titles;
  std::vector<double> pageSeconds;  // how long each main-menu page plays before it loops or holds
};

// dvd_time_t stores hours, minutes, seconds and frames as BCD. The top two bits of frame_u select
// the rate: 1 gives 25 fps, and anything else is read as 30000/1001. Example: hour 0x01, minute
// 0x02, second 0x30 and frame_u 0x52 give 3600 + 120 + 30 + 12/25 = 3750.48.
double Seconds(const dvd_time_t& time) {
  auto bcd = [](uint8_t v) { return (v >> 4) * 10 + (v & 0x0F); };
  const double rate = (time.frame_u >> 6) == 1 ? 25.0 : 30000.0 / 1001;
  return bcd(time.hour) * 3600 + bcd(time.minute) * 60 + bcd(time.second) + bcd(time.frame_u & 0x3F) / rate;
}

// Returns an empty view when the folder does not open. Each title set is opened and closed inside
// the loop, and the VMG and the reader are closed at the end.
PlayerView ReadAsPlayer(const std::string& folder) {
  PlayerView view;
  dvd_reader_t* dvd = DVDOpen(folder.c_str());
  if (!dvd) return view;
  ifo_handle_t* vmg = ifoOpen(dvd, 0);
  for (int t = 0; vmg && vmg->tt_srpt && t < vmg->tt_srpt->nr_of_srpts; ++t) {
    const title_info_t& title = vmg->tt_srpt->title[t];
    ifo_handle_t* vts = ifoOpen(dvd, title.title_set_nr);
    // A title set that fails to open ends the walk, so the view then holds fewer titles and the
    // callers' size assertions fail.
    if (!vts) break;
    // vts_ttn and pgcn are 1-based in the IFO tables, hence the -1. Only the title's first part is
    // followed to find its program chain.
    const int pgcNumber = vts->vts_ptt_srpt->title[title.vts_ttn - 1].ptt[0].pgcn;
    const pgc_t* pgc = vts->vts_pgcit->pgci_srp[pgcNumber - 1].pgc;
    // The value 3 is the one this code maps to 16:9; every other value is counted as 4:3.
    const bool wide = vts->vtsi_mat->vts_video_attr.display_aspect_ratio == 3;
    view.titles.emplace_back(wide ? DvdAspect::SixteenNine : DvdAspect::FourThree, Seconds(pgc->playback_time));
    ifoClose(vts);
  }
  // Only the first language unit of the VMG menu table is read. Program chains without cells hold
  // no picture and are skipped, so pageSeconds counts only pages that show something.
  if (vmg && vmg->pgci_ut) {
    const pgcit_t* pages = vmg->pgci_ut->lu[0].pgcit;
    for (int p = 0; p < pages->nr_of_pgci_srp; ++p) {
      const pgc_t* pgc = pages->pgci_srp[p].pgc;
      if (pgc->cell_playback) view.pageSeconds.push_back(Seconds(pgc->playback_time));
    }
  }
  if (vmg) ifoClose(vmg);
  DVDClose(dvd);
  return view;
}

class OutputCtrl : public ::testing::Test {
 protected:
  void SetUp() override {
    fixtures::InstallRecorder();
    fixtures::ClearMessages();
    unsetenv("BRANTWELL_DVDAUTHOR");
    // Every test starts from two titles, a 4:3 clip and a 16:9 clip; tests that need other titles
    // overwrite or remove these files.
    fixtures::Copy(fixtures::ClipPath("ntsc43"), temp / "Slide0.mpg");
    fixtures::Copy(fixtures::ClipPath("ntsc169"), temp / "Slide1.mpg");
    dvdFolder = temp / "DVD";
  }
  void TearDown() override { unsetenv("BRANTWELL_DVDAUTHOR"); }

 public:
  fixtures::TempFolder temp;
  std::string dvdFolder;
};

// The block is prefilled with 0xAB, so a field the call leaves untouched reads as 0xABABABAB
// instead of passing by chance at zero.
TEST(OutputCtrlParams, DefaultsAndOffsetsTheJobRelies) {
  uint8_t block[112];
  std::fill(std::begin(block), std::end(block), 0xAB);
  OCInitEncParam(block);
  // memcpy reads the int32 at any offset without alignment or aliasing problems.
  auto at32 = [&](int offset) { int32_t v; std::memcpy(&v, block + offset, 4); return v; };
  double rate;
  std::memcpy(&rate, block + 16, 8);
  EXPECT_EQ(at32(0), 112);
  EXPECT_EQ(at32(4), 720);
  EXPECT_EQ(at32(8), 480);
  EXPECT_NEAR(rate, 29.97002997, 1e-6);
  EXPECT_EQ(at32(60), 2);
  EXPECT_EQ(at32(76), 48000);
  EXPECT_EQ(at32(80), 2);
  EXPECT_EQ(at32(108), 0);  // reserved tail is zeroed
}

TEST_F(OutputCtrl, AuthorsTwoPageMenuThatLibdvdreadReadsBack) {
  const auto [list, menu] = fixtures::TwoTitlesWithTwoPageMenu();

  const auto outcome = fixtures::Author(temp.path(), dvdFolder, menu, list);
  ASSERT_EQ(outcome.state, OC_STATE_COMPLETE) << outcome.error;

  const auto check = disctools::InspectDvd(dvdFolder);
  ASSERT_TRUE(check.ok) << check.error;
  ASSERT_EQ(check.summary.titles.size(), 2u);
  EXPECT_EQ(check.summary.titles[0].chapters, 2);
  EXPECT_EQ(check.summary.titles[0].aspect, DvdAspect::FourThree);
  EXPECT_EQ(check.summary.titles[1].chapters, 1);
  EXPECT_EQ(check.summary.titles[1].aspect, DvdAspect::SixteenNine);
  // Buttons per menu page, in page order: three on the first page and two on the second.
  EXPECT_EQ(check.summary.menuButtons, (std::vector<int>{3, 2}));
  EXPECT_TRUE(fs::is_directory(dvdFolder + "/AUDIO_TS"));
  ExpectNoScratchLeft(temp.path(), dvdFolder);

  // Progress only rises, stays inside 0..10000 and never takes a value the job would read
  // as a whole percentage; exactly one state message ends the job.
  int last = -1, states = 0;
  // Every message is expected to go to window 77, the handle the job reports to.
  for (const auto& m : fixtures::Messages()) {
    EXPECT_EQ(m.window, 77u);
    if (m.message == WM_OUTPUTCTRL_PROGRESS) {
      EXPECT_GE(static_cast<int>(m.wParam), last);
      EXPECT_TRUE(m.wParam == 0 || (m.wParam > 100 && m.wParam <= 10000)) << m.wParam;
      last = static_cast<int>(m.wParam);
    } else if (m.message == WM_OUTPUTCTRL_STATE) {
      EXPECT_EQ(m.wParam, static_cast<uintptr_t>(OC_STATE_COMPLETE));
      ++states;
    }
  }
  // The last progress value must be exactly 10000, the top of the range.
  EXPECT_EQ(last, 10000);
  EXPECT_EQ(states, 1);
  OCMenuRelease(menu);
  TLRelease(list);
}

// Menu handle 0 and list 0: the disc gets a first-play that starts a title and has no menu pages.
TEST_F(OutputCtrl, WithoutMenuTheDiscStartsTheFirstTitle) {
  const auto outcome = fixtures::Author(temp.path(), dvdFolder, 0, 0);
  ASSERT_EQ(outcome.state, OC_STATE_COMPLETE) << outcome.error;
  const auto check = disctools::InspectDvd(dvdFolder);
  ASSERT_TRUE(check.ok) << check.error;
  EXPECT_TRUE(check.summary.hasFirstPlay);
  EXPECT_EQ(check.summary.titles.size(), 2u);
  EXPECT_TRUE(check.summary.menuButtons.empty());
}

TEST_F(OutputCtrl, MixedAspectTitlesKeepTheJobsOrderOnTheDisc) {
  // 16:9, 4:3, 16:9 of different lengths: the third title must not join the first one's set.
  fixtures::Copy(fixtures::ClipPath("ntsc169"), temp / "Slide0.mpg");
  // The second argument picks the clip's length; together with the default clip this gives the 2,
  // 3 and 1 s expected below.
  fixtures::Copy(fixtures::ClipPath("ntsc43", 3), temp / "Slide1.mpg");
  fixtures::Copy(fixtures::ClipPath("ntsc169", 1), temp / "Slide2.mpg");
  // The buttons target zero-based titles 2, 0 and 1. ButtonTitles reports the disc's 1-based
  // titles, so {3, 1, 2} shows each button still reaches its own title after the titles are sorted
  // into title sets.
  const uintptr_t menu = OCMenuCreate();
  fixtures::AddPage(menu, {{100, 100, 300, 150, OC_ACTION_PLAY_TITLE, 2},
                           {100, 200, 300, 250, OC_ACTION_PLAY_TITLE, 0},
                           {100, 300, 300, 350, OC_ACTION_PLAY_TITLE, 1}});
  const auto outcome = fixtures::Author(temp.path(), dvdFolder, menu, 0);
  ASSERT_EQ(outcome.state, OC_STATE_COMPLETE) << outcome.error;

  const PlayerView view = ReadAsPlayer(dvdFolder);
  ASSERT_EQ(view.titles.size(), 3u);
  const std::pair<DvdAspect, double> expected[] = {
      {DvdAspect::SixteenNine, 2.0}, {DvdAspect::FourThree, 3.0}, {DvdAspect::SixteenNine, 1.0}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(view.titles[i].first, expected[i].first) << "title " << i + 1;
    // Lengths are allowed 0.1 s either way, which covers rounding to whole frames.
    EXPECT_NEAR(view.titles[i].second, expected[i].second, 0.1) << "title " << i + 1;
  }
  EXPECT_EQ(outputctrl::testing::ButtonTitles(dvdFolder, {}), (std::vector<int>{3, 1, 2}));
  OCMenuRelease(menu);
}

// Kept at namespace scope because SetLogHook takes a plain function pointer, which cannot capture
// a local vector.
std::vector<std::string> loggedLines;
void KeepLine(const char* line) { loggedLines.push_back(line); }

TEST_F(OutputCtrl, MenuRenderingLeavesFfmpegsLogRoutedToOurs) {
  const auto [list, menu] = fixtures::TwoTitlesWithTwoPageMenu();
  ASSERT_EQ(fixtures::Author(temp.path(), dvdFolder, menu, list).state, OC_STATE_COMPLETE);
  // Rendering menus must neither silence FFmpeg for the whole process nor bypass our log.
  loggedLines.clear();
  // The hook is installed only after authoring, so the check sees whether the menu rendering left
  // FFmpeg's log callback in place. The hook is reset before the comparison so it does not outlive
  // the test.
  engines::media::SetLogHook(&KeepLine);
  av_log(nullptr, AV_LOG_ERROR, "a decoder complains\n");
  engines::media::SetLogHook(nullptr);
  EXPECT_EQ(loggedLines, (std::vector<std::string>{"ffmpeg: a decoder complains"}));
  OCMenuRelease(menu);
  TLRelease(list);
}

TEST_F(OutputCtrl, APageWithMusicPlaysAsLongAsItsMusic) {
  const std::string music = temp / "Musik.wav";
  // 2.5 s of mono 44.1 kHz tone. The job has to resample it, and the page must still last 2.5 s.
  ASSERT_EQ(std::system(("ffmpeg -nostdin -loglevel error -y -f lavfi -i sine=frequency=440:sample_rate=44100 -t 2.5 "
                         "-ac 1 '" + music + "'").c_str()),
            0);
  const uintptr_t menu = OCMenuCreate();
  // The first page gets height 480, no overlay and the music file; the second page is silent.
  fixtures::AddPage(menu, {{100, 100, 300, 150, OC_ACTION_PLAY_TITLE, 0}, {100, 200, 300, 250, OC_ACTION_GO_TO_PAGE, 1}},
                    480, nullptr, music);
  fixtures::AddPage(menu, {{100, 100, 300, 150, OC_ACTION_GO_TO_PAGE, 0}});
  const auto outcome = fixtures::Author(temp.path(), dvdFolder, menu, 0);
  ASSERT_EQ(outcome.state, OC_STATE_COMPLETE) << outcome.error;
  const PlayerView view = ReadAsPlayer(dvdFolder);
  ASSERT_EQ(view.pageSeconds.size(), 2u);
  EXPECT_NEAR(view.pageSeconds[0], 2.5, 0.1);  // the music, resampled to 48 kHz
  EXPECT_NEAR(view.pageSeconds[1], 1.0, 0.1);  // a silent still: the job's menu length
  using outputctrl::testing::MenuPages;
  // Expected 0 marks a button that changes page instead of playing a title. The second call
  // presses button 2 first and so reads the second page, whose one button only goes back.
  EXPECT_EQ(outputctrl::testing::ButtonTitles(dvdFolder, {}, MenuPages::Looping), (std::vector<int>{1, 0}));
  EXPECT_EQ(outputctrl::testing::ButtonTitles(dvdFolder, {2}, MenuPages::Looping), std::vector<int>{0});
  OCMenuRelease(menu);
}

// Music that breaks off long before its declared end fails the job, naming the file, instead of
// becoming a page of silence reported as done: 5 s declared, the file cut at 40 % with its index
// in front.
TEST_F(OutputCtrl, APageWhoseMusicIsCutOffFailsTheJob) {
  const std::string cut = temp / "cut.m4a";
  ASSERT_EQ(engines::media::testing::RunProgram({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi",
                                                 "-i", "sine=frequency=660:sample_rate=48000:duration=5", "-ac", "2",
                                                 "-c:a", "aac", "-movflags", "+faststart", cut}),
            0);
  // Keeps the first 2/5 of the bytes; multiplying before dividing keeps the integer result exact,
  // e.g. 80,000 bytes become 32,000.
  fs::resize_file(cut, fs::file_size(cut) * 2 / 5);
  const uintptr_t menu = OCMenuCreate();
  fixtures::AddPage(menu, {{100, 100, 300, 150, OC_ACTION_PLAY_TITLE, 0}}, 480, nullptr, cut);
  const auto outcome = fixtures::Author(temp.path(), dvdFolder, menu, 0);
  EXPECT_EQ(outcome.state, OC_STATE_FAILED);
  EXPECT_NE(outcome.error.find("cut.m4a"), std::string::npos) << outcome.error;
  OCMenuRelease(menu);
}

// Each case starts from the two fixture clips, changes them or builds a menu, and expects a FAILED
// outcome whose error contains the case's phrase.
TEST_F(OutputCtrl, RefusesWhatWouldMakeABrokenDisc) {
  struct Case {
    const char* name;
    std::function<uintptr_t(OutputCtrl&)> setUp;  // answers the menu handle (or 0)
    const char* expected;
  };
  auto oneButton = [](uintptr_t menu) { return fixtures::AddPage(menu, {{10, 10, 60, 60, OC_ACTION_PLAY_TITLE, 0}}); };
  const Case cases[] = {
      {"PAL title on an NTSC disc",
       [](OutputCtrl& t) { fixtures::Copy(fixtures::ClipPath("pal43"), t.temp / "Slide1.mpg"); return uintptr_t(0); },
       "a disc holds one TV standard"},
      {"MPEG audio on NTSC",
       [](OutputCtrl& t) { fixtures::Copy(fixtures::ClipPath("ntscmp2"), t.temp / "Slide1.mpg"); return uintptr_t(0); },
       "needs AC-3 or LPCM"},
      {"not an MPEG file",
       [](OutputCtrl& t) { std::ofstream(t.temp / "Slide1.mpg") << "not video"; return uintptr_t(0); },
       "title 2"},
      {"no encoded titles",
       [](OutputCtrl& t) { fs::remove(t.temp / "Slide0.mpg"); fs::remove(t.temp / "Slide1.mpg"); return uintptr_t(0); },
       "no encoded title"},
      {"DVD folder already authored",
       [](OutputCtrl& t) { fs::create_directories(t.dvdFolder + "/VIDEO_TS"); return uintptr_t(0); },
       "already holds VIDEO_TS"},
      {"too many buttons",
       [](OutputCtrl&) {
         const uintptr_t menu = OCMenuCreate();
         std::vector<OCMenuButton> buttons;
         // 37 buttons on a 6-column grid, one more than a page may hold. Each cell is 110 px wide
         // and 60 px tall, so the rows run from 0 to 6.
         for (int i = 0; i < 37; ++i) buttons.push_back({(i % 6) * 110 + 10, (i / 6) * 60 + 10, (i % 6) * 110 + 100, (i / 6) * 60 + 50, OC_ACTION_PLAY_TITLE, 0});
         fixtures::AddPage(menu, buttons);
         return menu;
       },
       "at most 36"},
      {"button to a missing title",
       [](OutputCtrl&) { const uintptr_t m = OCMenuCreate(); fixtures::AddPage(m, {{10, 10, 60, 60, OC_ACTION_PLAY_TITLE, 5}}); return m; },
       "does not have"},
      {"overlapping buttons",
       [](OutputCtrl&) { const uintptr_t m = OCMenuCreate(); fixtures::AddPage(m, {{10, 10, 60, 60, 1, 0}, {50, 50, 90, 90, 1, 1}}); return m; },
       "overlaps"},
      {"menu page of the wrong height",
       [](OutputCtrl&) { const uintptr_t m = OCMenuCreate(); fixtures::AddPage(m, {{10, 10, 60, 60, 1, 0}}, 576); return m; },
       "720x480"},
      {"overlay with four colours",
       [oneButton](OutputCtrl&) {
         std::vector<uint8_t> overlay(720 * 480 * 4, 0);
         // Four opaque pixels with red values 0, 60, 120 and 180 give four distinct colours in one
         // overlay.
         for (int i = 0; i < 4; ++i) { overlay[i * 4] = static_cast<uint8_t>(i * 60); overlay[i * 4 + 3] = 255; }
         const uintptr_t m = OCMenuCreate();
         fixtures::AddPage(m, {{10, 10, 60, 60, 1, 0}}, 480, &overlay);
         (void)oneButton;
         return m;
       },
       "more than 3 colours"},
      {"anti-aliased overlay",
       [](OutputCtrl&) {
         std::vector<uint8_t> overlay(720 * 480 * 4, 0);
         // A single pixel at alpha 128 is enough to be reported as anti-aliasing.
         overlay[3] = 128;
         const uintptr_t m = OCMenuCreate();
         fixtures::AddPage(m, {{10, 10, 60, 60, 1, 0}}, 480, &overlay);
         return m;
       },
       "anti-aliased"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The folder is reset first because the "already authored" case creates VIDEO_TS itself, which
    // would make every later case fail for that reason alone.
    fs::remove_all(dvdFolder);
    // Both clips are recopied, since earlier cases overwrite or delete them.
    fixtures::Copy(fixtures::ClipPath("ntsc43"), temp / "Slide0.mpg");
    fixtures::Copy(fixtures::ClipPath("ntsc169"), temp / "Slide1.mpg");
    const uintptr_t menu = c.setUp(*this);
    const auto outcome = fixtures::Author(temp.path(), dvdFolder, menu, 0);
    EXPECT_EQ(outcome.state, OC_STATE_FAILED);
    EXPECT_NE(outcome.error.find(c.expected), std::string::npos) << outcome.error;
    // That case made VIDEO_TS itself, so its presence proves nothing about the job.
    if (std::string(c.name) != "DVD folder already authored") {
      EXPECT_FALSE(fs::exists(dvdFolder + "/VIDEO_TS"));
    }
    ExpectNoScratchLeft(temp.path(), dvdFolder);
    // Handle 0 means the case built no menu, so there is nothing to release.
    if (menu) OCMenuRelease(menu);
  }
}

TEST_F(OutputCtrl, RefusesChapterBeyondTheTitle) {
  const uintptr_t list = TLCreate();
  TLInsertTitle(list, 0);
  const double marks[] = {0.0, 5.0};
  // Two marks, at 0 s and at 5 s. The job must refuse because the mark at 5 s lies past the end of
  // title 1.
  TLSetTitleChapters(list, 0, marks, 2);
  const auto outcome = fixtures::Author(temp.path(), dvdFolder, 0, list);
  EXPECT_EQ(outcome.state, OC_STATE_FAILED);
  EXPECT_NE(outcome.error.find("beyond the title's end"), std::string::npos) << outcome.error;
  TLRelease(list);
}

TEST_F(OutputCtrl, AFailingToolFailsTheJobEvenWithExitCodeZero) {
  const struct {
    const char* script;
    const char* expected;
  } cases[] = {
      {"echo 'ERR: cannot jump to title 3' >&2; exit 0", "cannot jump to title 3"},
      {"echo 'something odd'; exit 3", "exit code 3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    // Each case replaces dvdauthor with a shell script through BRANTWELL_DVDAUTHOR. An ERR line on
    // stderr must fail the job even with exit code 0, and a nonzero exit without an ERR line is
    // reported by its code.
    fixtures::WriteScript(temp / "fake-dvdauthor", c.script);
    setenv("BRANTWELL_DVDAUTHOR", (temp / "fake-dvdauthor").c_str(), 1);
    const auto outcome = fixtures::Author(temp.path(), dvdFolder, 0, 0);
    EXPECT_EQ(outcome.state, OC_STATE_FAILED);
    EXPECT_NE(outcome.error.find(c.expected), std::string::npos) << outcome.error;
    EXPECT_FALSE(fs::exists(dvdFolder + "/VIDEO_TS"));
    ExpectNoScratchLeft(temp.path(), dvdFolder);
  }
}

// A disk that fills while dvdauthor writes is named as full, with the room the DVD needs and
// the room there is; another write failure keeps dvdauthor's own words.
TEST_F(OutputCtrl, AFullDiskIsNamedWithTheRoomNeededAndFree) {
  const struct {
    const char* line;
    bool full;
  } cases[] = {
      {"ERR: Error 0 -- Success -- writing data", true},
      {"ERR: Error 28 -- No space left on device -- writing data", true},
      {"ERR: Error 5 -- Input/output error -- writing data", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // The script prints the case's line on stderr and exits 1. Both Error 0 and Error 28 must be
    // read as a full disk; Error 5 must not.
    fixtures::WriteScript(temp / "full-dvdauthor", std::string("echo '") + c.line + "' >&2; exit 1");
    setenv("BRANTWELL_DVDAUTHOR", (temp / "full-dvdauthor").c_str(), 1);
    const auto outcome = fixtures::Author(temp.path(), dvdFolder, 0, 0);
    EXPECT_EQ(outcome.state, OC_STATE_FAILED);
    const std::string full = "the disk holding '" + dvdFolder + "' is full: ";
    if (c.full) {
      // rfind(full, 0) == 0 only when the error starts with the full-disk prefix.
      ASSERT_EQ(outcome.error.rfind(full, 0), 0u) << outcome.error;
      double needed = 0, free = -1;
      // Both numbers must parse: sscanf returns 2 only when the whole sentence after the prefix
      // matches.
      ASSERT_EQ(std::sscanf(outcome.error.c_str() + full.size(), "%lf MB are needed and %lf MB are free", &needed, &free), 2)
          << outcome.error;
      // The two encoded titles, at the least.
      const double titles = double(fs::file_size(temp / "Slide0.mpg") + fs::file_size(temp / "Slide1.mpg")) / (1024 * 1024);
      EXPECT_GE(needed, titles - 0.1);
      EXPECT_GE(free, 0.0);
    } else {
      EXPECT_EQ(outcome.error, std::string("dvdauthor failed: ") + c.line);
    }
    ExpectNoScratchLeft(temp.path(), dvdFolder);
  }
}

TEST_F(OutputCtrl, CancelKillsTheToolAndRemovesThePartialFolder) {
  // A stand-in dvdauthor that starts writing into its destination and then hangs.
  const std::string marker = temp / "started";
  // The script reads dest="…" from the file passed as its second argument, writes a partial VOB
  // there and touches the marker. It then uses exec to replace the shell with sleep, so killing
  // the tool's process kills the sleep itself.
  fixtures::WriteScript(temp / "slow-dvdauthor",
                        "dest=$(grep -o 'dest=\"[^\"]*\"' \"$2\" | cut -d'\"' -f2)\n"
                        "mkdir -p \"$dest/VIDEO_TS\" && echo partial > \"$dest/VIDEO_TS/VTS_01_1.VOB\"\n"
                        "touch '" + marker + "'\nexec sleep 60");
  setenv("BRANTWELL_DVDAUTHOR", (temp / "slow-dvdauthor").c_str(), 1);
  const uintptr_t ctrl = OCCreateCtrl();
  OCRegisterMsgHwnd(ctrl, 77);
  OCSetTempPath(ctrl, platform::Utf8ToUtf16(temp.path()).c_str());
  OCSetDvdFolder(ctrl, platform::Utf8ToUtf16(dvdFolder).c_str());
  ASSERT_EQ(OCStartProcess(ctrl), 1);
  // Polls every 50 ms, at most 600 times, until the script shows it has started.
  for (int i = 0; i < 600 && !fs::exists(marker); ++i) usleep(50000);  // watchdog: 30 s
  ASSERT_TRUE(fs::exists(marker));
  EXPECT_EQ(OCGetState(ctrl), OC_STATE_RUNNING);
  OCCancelProcess(ctrl);
  // Cancelling must end the job as CANCELLED and remove the partial VIDEO_TS the script wrote.
  EXPECT_EQ(OCWaitProcess(ctrl, 20000), OC_STATE_CANCELLED);
  EXPECT_FALSE(fs::exists(dvdFolder + "/VIDEO_TS"));
  ExpectNoScratchLeft(temp.path(), dvdFolder);
  bool cancelledPosted = false;
  for (const auto& m : fixtures::Messages()) {
    // A cancelled job must never post COMPLETE, and must post CANCELLED at least once.
    EXPECT_FALSE(m.message == WM_OUTPUTCTRL_STATE && m.wParam == OC_STATE_COMPLETE);
    cancelledPosted |= m.message == WM_OUTPUTCTRL_STATE && m.wParam == OC_STATE_CANCELLED;
  }
  EXPECT_TRUE(cancelledPosted);
  OCDestroyCtrl(ctrl);
}

}  // namespace
