// The job window carrying whole jobs on the headless display: generated clips on real
// timelines, through the real engines, to a DVD folder, an ISO image and a pseudo-drive,
// read back with libdvdread; cancelled at each stage; failing on a full disk; and its
// failures' texts.

#include "program/job/ConverterForm.h"

#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>

#include "JobWindowTestSupport.h"
#include "engines/QM_DVDBurner/DVDBurner.h"
#include "engines/QM_OutputCtrl/OutputCtrl.h"
#include "platform/testing/Watchdog.h"

namespace {

using namespace jobwindow;
using platform::testing::Watchdog;

// The full-disk test mounts small file systems. They must be seen by the engines' threads and
// the tools they start, so the whole test process gets a private mount namespace before any
// thread exists (each test runs in a process of its own); this is the error when it could not.
const std::string g_privateMounts = [] {
  std::error_code error;
  size_t threads = 0;
  for ([[maybe_unused]] const auto& task : fs::directory_iterator("/proc/self/task", error)) ++threads;
  if (threads != 1) return std::string("the test process already runs several threads");
  if (unshare(CLONE_NEWNS) != 0) return std::string("unshare(CLONE_NEWNS): ") + strerror(errno);
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return std::string("making the mounts private: ") + strerror(errno);
  return std::string();
}();

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A menu of one black page with a button to each of two titles.
class TwoButtonMenu {
 public:
  TwoButtonMenu() : m_pixels(720 * 480 * 4, 0) {
    for (size_t i = 3; i < m_pixels.size(); i += 4) m_pixels[i] = 255;
    m_menu = OCMenuCreate();
    const OCMenuPageInfo page{720, 480, 720 * 4, m_pixels.data(), nullptr, nullptr, nullptr};
    const int index = OCMenuAddPage(m_menu, &page);
    const OCMenuButton first{100, 300, 300, 360, OC_ACTION_PLAY_TITLE, 0};
    const OCMenuButton second{420, 300, 620, 360, OC_ACTION_PLAY_TITLE, 1};
    OCMenuAddButton(m_menu, index, &first);
    OCMenuAddButton(m_menu, index, &second);
  }
  ~TwoButtonMenu() { OCMenuRelease(m_menu); }
  uintptr_t Handle() const { return m_menu; }

 private:
  std::vector<uint8_t> m_pixels;
  uintptr_t m_menu = 0;
};

// The DVD at path holds the two titles of `titles` as the job was asked to make them.
void ExpectTwoTitleDisc(const std::string& path, const Titles& titles, int menuButtons) {
  const disctools::DvdCheck check = disctools::InspectDvd(path);
  ASSERT_TRUE(check.ok) << check.error;
  ASSERT_EQ(check.summary.titles.size(), 2u) << disctools::DescribeSummary(check.summary);
  for (const disctools::DvdTitleInfo& title : check.summary.titles) {
    EXPECT_EQ(title.width, 720);
    EXPECT_EQ(title.height, 480);
    EXPECT_EQ(title.aspect, disctools::DvdAspect::SixteenNine);
    EXPECT_EQ(title.audioFormat, 0) << "AC-3";
  }
  const std::vector<double> seconds = TitleSeconds(path);
  ASSERT_EQ(seconds.size(), 2u);
  for (size_t i = 0; i < 2; ++i) EXPECT_NEAR(seconds[i], titles.Length(i), 0.2) << "title " << i + 1;
  if (menuButtons > 0) {
    ASSERT_FALSE(check.summary.menuButtons.empty());
    EXPECT_EQ(check.summary.menuButtons[0], menuButtons);
  }
}

// The job window's bar over a whole job that succeeded, as each stage's report left it and as
// the window ended: from the start of the job to 100 at its end, through every stage, never
// back (the start of a stage is not lower than the end of the one before it).
void ExpectBarCrossesTheJobOnce(const std::vector<int>& bar, int atTheEnd) {
  ASSERT_GE(bar.size(), 3u);
  EXPECT_LE(bar.front(), 5);
  EXPECT_TRUE(std::is_sorted(bar.begin(), bar.end())) << ::testing::PrintToString(bar);
  EXPECT_LT(bar.back(), 100) << "100 before the end: " << ::testing::PrintToString(bar);
  EXPECT_EQ(atTheEnd, 100);
}

class ConverterFormTest : public JobWindowTest {
 protected:
  // Title 1: two clips with a cross-fade; title 2: one clip.
  void MakeTitles() {
    const std::string a = Clip("a", "testsrc", 2.0), b = Clip("b", "smptebars", 2.0), c = Clip("c", "rgbtestsrc", 1.5);
    ASSERT_FALSE(a.empty() || b.empty() || c.empty()) << "ffmpeg could not make the clips";
    titles.Add({a, b}, 2.0, 1.0);
    titles.Add({c}, 1.5);
  }
  // The process's one pseudo-drive, blank (the engines keep the drives they found first).
  fs::path UsePseudoDrive() { return jobtest::UseBlankPseudoDrive(); }
  void TearDown() override {
    unsetenv("BRANTWELL_TEST_DRIVES");
    unsetenv("BRANTWELL_SCAN_REAL_DRIVES");
    JobWindowTest::TearDown();
  }
  Titles titles;
};

// The script of a stand-in for the desktop's handler (xdg-open) that records the path it was
// given in `record`, whole once the file shows: it is written beside and renamed.
std::string OpenedRecorder(const fs::path& record) {
  return "#!/bin/sh\nprintf '%s' \"$1\" > '" + record.string() + ".part' && mv '" + record.string() + ".part' '" +
         record.string() + "'\n";
}

TEST_F(ConverterFormTest, MakesADvdFolderOfTwoTitlesInPlaceOfAnEarlierOne) {
  Watchdog watchdog(std::chrono::seconds(240));
  MakeTitles();
  // An earlier DVD in the folder is replaced only by a verified new one.
  fs::create_directories(folder / "dvd" / "VIDEO_TS");
  std::ofstream(folder / "dvd" / "VIDEO_TS" / "OLD.IFO") << "old";
  // The output folder is opened with the desktop's handler: a stand-in records it.
  fs::create_directories(folder / "bin");
  std::ofstream(folder / "bin" / "xdg-open") << OpenedRecorder(folder / "opened");
  fs::permissions(folder / "bin" / "xdg-open", fs::perms::owner_all);
  const std::string path = std::string(getenv("PATH") ? getenv("PATH") : "");
  setenv("PATH", ((folder / "bin").string() + ":" + path).c_str(), 1);

  std::vector<std::string> labels;
  std::set<std::string> jobFiles;
  platform::testing::Image preview;
  const TJobOutcome outcome = RunJob(
      Info(TOutputType::DvdFolder), titles.Handles(), 1,
      [&](TConverterForm& form, TJobStage stage, int) {
        if (stage != TJobStage::Encoding) return;
        const std::string label = WideToUTF8(form.lblCurrFileName->Caption());
        if (labels.empty() || labels.back() != label) labels.push_back(label);
        for (const auto& entry : fs::directory_iterator(WideToUTF8(form.JobFolder())))
          jobFiles.insert(entry.path().filename().string());
        // The preview of the first title once it shows a picture.
        if (preview.width == 0 && label.find("Title 1") != std::string::npos)
          if (HWND view = GetWindow(form.pnlPreview->Handle(), GW_CHILD)) {
            RedrawWindow(view, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
            platform::testing::Image shown = platform::testing::ReadWindow(view);
            for (uint32_t p : shown.pixels)
              if ((p & 0xFFFFFF) != 0) {
                preview = std::move(shown);
                break;
              }
          }
      },
      [](TConverterForm& form) { form.cbView->SetChecked(true); });
  setenv("PATH", path.c_str(), 1);

  EXPECT_EQ(outcome, TJobOutcome::Succeeded) << endText;
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{Text(u"INF_BurnDVDFolderSuccess")});
  // The preview shows the 720 x 480 frame at the disc's 16:9, as a player does, not at the 3:2
  // of its pixels: the 4:3 clip kept whole inside it (bars at its sides) shows at its own 4:3,
  // where the squeezed frame narrowed it to 9:8.
  ASSERT_GT(preview.width, 0) << "no preview showed";
  platform::testing::SavePng(preview, BRANTWELL_TEST_BIN_DIR "/job-preview-16x9.png");
  int left = preview.width, top = preview.height, right = -1, bottom = -1;
  for (int y = 0; y < preview.height; ++y)
    for (int x = 0; x < preview.width; ++x)
      if ((preview.At(x, y) & 0xFFFFFF) != 0) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  EXPECT_NEAR(double(right - left + 1) / (bottom - top + 1), 4.0 / 3.0, 0.03)
      << left << "," << top << " to " << right << "," << bottom << " of " << preview.width << "x" << preview.height;
  // The label names the title and its clips in the user's words, not the job's files.
  EXPECT_EQ(labels, (std::vector<std::string>{"Encoding Title 1 of 2 (2 clips)", "Encoding Title 2 of 2 (1 clip)"}));
  EXPECT_TRUE(jobFiles.count("Slide0.mpg") && jobFiles.count("Slide1.mpg"));
  ExpectTwoTitleDisc((folder / "dvd").string(), titles, 0);
  EXPECT_FALSE(fs::exists(folder / "dvd" / "VIDEO_TS" / "OLD.IFO"));
  // Nothing of the job is left: its folder, the staging folder beside the DVD.
  EXPECT_FALSE(fs::exists(jobFolder));
  EXPECT_TRUE(fs::is_empty(folder / "temp"));
  for (const auto& entry : fs::directory_iterator(folder / "dvd"))
    EXPECT_TRUE(entry.path().filename() == "VIDEO_TS" || entry.path().filename() == "AUDIO_TS") << entry.path();
  ASSERT_TRUE(platform::testing::RunUntil([&] { return fs::exists(folder / "opened"); }, 5000));
  EXPECT_EQ(ReadText(folder / "opened"), (folder / "dvd").string());
}

TEST_F(ConverterFormTest, WritesAnIsoImageWithAMenuAndTheLabel) {
  Watchdog watchdog(std::chrono::seconds(240));
  MakeTitles();
  TwoButtonMenu menu;
  TBurnInfo info = Info(TOutputType::Iso);
  info.MenuData = menu.Handle();
  // The image's folder is handed to a desktop whose handler finds no program for folders (it
  // ends with 3, as xdg-open does): a box says so once the handler has ended.
  fs::create_directories(folder / "bin");
  std::ofstream(folder / "bin" / "xdg-open") << OpenedRecorder(folder / "opened") << "exit 3\n";
  fs::permissions(folder / "bin" / "xdg-open", fs::perms::owner_all);
  const std::string path = std::string(getenv("PATH") ? getenv("PATH") : "");
  setenv("PATH", ((folder / "bin").string() + ":" + path).c_str(), 1);
  std::set<TJobStage> stages;
  std::vector<int> bar;
  int atTheEnd = -1;
  bool shot = false;
  const TJobOutcome outcome = RunJob(info, titles.Handles(), 1, [&](TConverterForm& form, TJobStage stage, int percent) {
    if (stage == TJobStage::Authoring && !stages.count(stage)) SaveShot(form.Handle(), "phase.png");
    if (stage == TJobStage::WritingImage && !stages.count(stage)) SaveShot(form.Handle(), "image.png");
    stages.insert(stage);
    bar.push_back(form.pbTotal->Position());
    if (stage == TJobStage::Encoding && percent >= 40 && !shot) {
      // Seen by a developer: the live preview, then the paused window.
      shot = true;
      SaveShot(form.Handle(), "encoding.png");
      if (getenv("BRANTWELL_JOB_SHOTS")) {
        form.btnPauseClick(nullptr);
        platform::testing::RunUntilIdle();
        SaveShot(form.Handle(), "paused.png");
        form.btnPauseClick(nullptr);
      }
    }
  }, [](TConverterForm& form) { form.cbView->SetChecked(true); }, [&](TConverterForm& form) { atTheEnd = form.pbTotal->Position(); });
  const std::string imageFolder = folder.string() + "/";
  EXPECT_TRUE(platform::testing::RunUntil([] { return MessageBoxes().shown.size() >= 2; }, 10000));
  setenv("PATH", path.c_str(), 1);
  EXPECT_EQ(outcome, TJobOutcome::Succeeded) << endText;
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{Text(u"INF_BurnISOSuccess"),
                                                  WideToUTF8(WideFormat(LanguageText(u"INF_NoFileManager"),
                                                                        {UTF8ToWide(imageFolder)}))}));
  EXPECT_EQ(ReadText(folder / "opened"), imageFolder);
  EXPECT_EQ(stages, (std::set<TJobStage>{TJobStage::Encoding, TJobStage::Authoring, TJobStage::WritingImage}));
  ExpectBarCrossesTheJobOnce(bar, atTheEnd);
  ExpectTwoTitleDisc((folder / "holiday.iso").string(), titles, 2);
  EXPECT_EQ(VolumeLabel((folder / "holiday.iso").string()), "HOLIDAY");
  EXPECT_FALSE(fs::exists(jobFolder));
  EXPECT_FALSE(fs::exists(folder / "holiday.iso.part"));
}

TEST_F(ConverterFormTest, BurnsTwoCopiesToAPseudoDriveErasingItForTheSecond) {
  Watchdog watchdog(std::chrono::seconds(280));
  MakeTitles();
  const fs::path drive = UsePseudoDrive();
  int burns = 0;
  bool closeTried = false;
  TJobStage last = TJobStage::Starting;
  std::vector<int> bar;
  int atTheEnd = -1;
  const TJobOutcome outcome = RunJob(Info(TOutputType::Disc), titles.Handles(), 2,
                                     [&](TConverterForm& form, TJobStage stage, int) {
                                       bar.push_back(form.pbTotal->Position());
                                       if (stage != last) SaveShot(form.Handle(), "copies-" + std::to_string(bar.size()) + ".png");
                                       if (stage == TJobStage::Burning && last != TJobStage::Burning) ++burns;
                                       // An erase cannot stop half way: the close command is
                                       // refused, without a question.
                                       if (stage == TJobStage::Erasing && !closeTried) {
                                         closeTried = true;
                                         SendMessageW(form.Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
                                         EXPECT_TRUE(IsWindowVisible(form.Handle()));
                                       }
                                       last = stage;
                                     },
                                     {}, [&](TConverterForm& form) { atTheEnd = form.pbTotal->Position(); });
  EXPECT_EQ(outcome, TJobOutcome::Succeeded) << endText;
  EXPECT_TRUE(closeTried);
  EXPECT_EQ(burns, 2);
  ExpectBarCrossesTheJobOnce(bar, atTheEnd);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{WideToUTF8(WideFormat(LanguageText(u"INF_Restart_Burn_DVD"), {1})),
                                                  Text(u"INF_QueryToEraseDisc"), Text(u"INF_BurnDVDSuccess")}));
  ExpectTwoTitleDisc(drive.string(), titles, 0);
  EXPECT_FALSE(fs::exists(jobFolder));
}

// Cancel at each stage, fired from the stage's first progress report: encoding by the
// buttons while paused, the later stages by the close command. Nothing is claimed done,
// nothing half-made stays, and what the target held before is intact.
TEST_F(ConverterFormTest, CancelAtEachStageLeavesNothingAndKeepsTheEarlierTarget) {
  Watchdog watchdog(std::chrono::seconds(290));
  MakeTitles();
  struct Case {
    const char* name;
    TOutputType type;
    TJobStage stage;
  };
  const Case cases[] = {
      {"encoding", TOutputType::Iso, TJobStage::Encoding},
      {"authoring", TOutputType::DvdFolder, TJobStage::Authoring},
      {"ISO writing", TOutputType::Iso, TJobStage::WritingImage},
      {"burning", TOutputType::Disc, TJobStage::Burning},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MessageBoxes() = {};
    fs::remove_all(folder / "dvd");
    fs::create_directories(folder / "dvd" / "VIDEO_TS");
    std::ofstream(folder / "dvd" / "VIDEO_TS" / "OLD.IFO") << "old";
    std::ofstream(folder / "holiday.iso") << "earlier image";
    UsePseudoDrive();
    bool fired = false;
    const TJobOutcome outcome = RunJob(Info(c.type), titles.Handles(), 1, [&](TConverterForm& form, TJobStage stage, int) {
      if (fired || stage != c.stage) return;
      fired = true;
      // Encoding is paused first; then the close command, answered by the question.
      if (stage == TJobStage::Encoding) form.btnPauseClick(form.btnPause);
      PostMessageW(form.Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
    });
    EXPECT_TRUE(fired);
    EXPECT_EQ(outcome, TJobOutcome::Cancelled) << endText;
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{Text(u"INF_Cancel_Convert")});
    EXPECT_FALSE(fs::exists(jobFolder));
    EXPECT_TRUE(fs::is_empty(folder / "temp"));
    EXPECT_EQ(ReadText(folder / "dvd" / "VIDEO_TS" / "OLD.IFO"), "old");
    EXPECT_EQ(ReadText(folder / "holiday.iso"), "earlier image");
    EXPECT_FALSE(fs::exists(folder / "holiday.iso.part"));
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder / "dvd")) ++entries;
    EXPECT_EQ(entries, 1u) << "only the earlier VIDEO_TS";
  }
}

// The session ends (the program was told to terminate) while a job runs: the job stops as a
// cancel stops it, without a question, at whatever stage. With the cancel question open, the
// box's own answer to a session's end (No) does not let the job run on. Nothing is claimed
// done, and nothing the job made stays.
TEST_F(ConverterFormTest, TheSessionsEndStopsTheJobWithoutAsking) {
  Watchdog watchdog(std::chrono::seconds(290));
  MakeTitles();
  struct Case {
    const char* name;
    TOutputType type;
    TJobStage stage;
    bool questionOpen;  // the user had asked to cancel: the question waits for its answer
  };
  const Case cases[] = {
      {"encoding, the question open", TOutputType::Iso, TJobStage::Encoding, true},
      {"encoding", TOutputType::DvdFolder, TJobStage::Encoding, false},
      {"authoring, the question open", TOutputType::DvdFolder, TJobStage::Authoring, true},
      {"ISO writing", TOutputType::Iso, TJobStage::WritingImage, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MessageBoxes() = {};
    fs::remove_all(folder / "dvd");
    fs::remove(folder / "holiday.iso");
    bool fired = false;
    const TJobOutcome outcome = RunJob(Info(c.type), titles.Handles(), 1, [&](TConverterForm& form, TJobStage stage, int) {
      if (fired || stage != c.stage) return;
      fired = true;
      const HWND window = form.Handle();
      if (!c.questionOpen) {
        PostMessageW(window, WM_ENDSESSION, TRUE, 0);
        return;
      }
      MessageBoxes().answers = {IDNO};
      MessageBoxes().whileShown = [window](const std::string&) { SendMessageW(window, WM_ENDSESSION, TRUE, 0); };
      PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    });
    EXPECT_TRUE(fired);
    EXPECT_EQ(outcome, TJobOutcome::Cancelled) << endText;
    EXPECT_EQ(BoxTexts(), c.questionOpen ? std::vector<std::string>{Text(u"INF_Cancel_Convert")} : std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(jobFolder));
    EXPECT_TRUE(fs::is_empty(folder / "temp"));
    EXPECT_FALSE(fs::exists(folder / "dvd"));
    EXPECT_FALSE(fs::exists(folder / "holiday.iso"));
    EXPECT_FALSE(fs::exists(folder / "holiday.iso.part"));
  }
}

// A job ends once: the burner engine's reports of a written image or a burnt disc coming
// after the end (failed ones, too) change nothing.
TEST_F(ConverterFormTest, BurnerReportsAfterTheEndAreIgnored) {
  Watchdog watchdog(std::chrono::seconds(240));
  MakeTitles();
  TConverterForm* window = nullptr;
  const TJobOutcome outcome = RunJob(
      Info(TOutputType::Iso), titles.Handles(), 1, {}, [&](TConverterForm& form) {
        window = &form;
        MessageBoxes().whileShown = [&](const std::string&) {
          for (WPARAM event : {WPARAM(BN_EVENT_ISO_WRITTEN), WPARAM(BN_EVENT_DISC_BURNT)})
            for (LPARAM result : {LPARAM(0), LPARAM(1)}) PostMessageW(window->Handle(), WM_DVDBURNER_EVENT, event, result);
          platform::testing::RunUntilIdle();
        };
      });
  EXPECT_EQ(outcome, TJobOutcome::Succeeded) << endText;
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{Text(u"INF_BurnISOSuccess")});
  EXPECT_EQ(endText, Text(u"INF_BurnISOSuccess"));
  EXPECT_FALSE(fs::exists(jobFolder));
  ExpectTwoTitleDisc((folder / "holiday.iso").string(), titles, 0);
}

// The pointer moving over the window while it encodes (over the preview, the texts and the
// buttons) leaves the job running to its end.
TEST_F(ConverterFormTest, ThePointerOverTheWindowWhileEncodingChangesNothing) {
  Watchdog watchdog(std::chrono::seconds(120));
  MakeTitles();
  bool moved = false;
  const TJobOutcome outcome = RunJob(Info(TOutputType::DvdFolder), titles.Handles(), 1,
                                     [&](TConverterForm& form, TJobStage stage, int percent) {
                                       // A report from the converter, once the window shows.
                                       if (moved || stage != TJobStage::Encoding || percent == 0) return;
                                       moved = true;
                                       for (TWinControl* over : std::initializer_list<TWinControl*>{
                                                form.pnlPreview, &form, form.btnCancel, form.btnPause}) {
                                         platform::testing::MouseMove(platform::testing::ScreenPoint(
                                             over->Handle(), over->Width() / 2, over->Height() / 2));
                                         EXPECT_TRUE(platform::testing::RunUntilIdle(100000, 5000));
                                       }
                                     });
  EXPECT_TRUE(moved);
  EXPECT_EQ(outcome, TJobOutcome::Succeeded) << endText;
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{Text(u"INF_BurnDVDFolderSuccess")});
}

// The close's question is still open when the image is done: the job has ended, so Yes
// cancels nothing. The image stays, the job counts as done and the window closes.
TEST_F(ConverterFormTest, AJobThatEndsWhileTheCancelQuestionIsOpenStaysDone) {
  Watchdog watchdog(std::chrono::seconds(240));
  MakeTitles();
  bool fired = false;
  const TJobOutcome outcome = RunJob(Info(TOutputType::Iso), titles.Handles(), 1, [&](TConverterForm& form, TJobStage stage, int) {
    if (fired || stage != TJobStage::WritingImage) return;
    fired = true;
    MessageBoxes().whileShown = [&form](const std::string&) {
      // The image thread reports its end while the question waits for its answer.
      EXPECT_TRUE(jobtest::RunSynchronizedUntil([&] {
        platform::testing::RunUntilIdle();
        return form.Stage() == TJobStage::Finished;
      }));
    };
    PostMessageW(form.Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
  });
  EXPECT_TRUE(fired);
  EXPECT_EQ(outcome, TJobOutcome::Succeeded) << endText;
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{Text(u"INF_Cancel_Convert"), Text(u"INF_BurnISOSuccess")}));
  ExpectTwoTitleDisc((folder / "holiday.iso").string(), titles, 0);
  EXPECT_FALSE(fs::exists(jobFolder));
}

// A burn that fails keeps the DVD folder the job made and shows it after saying so; on a desktop
// whose handler finds no file manager (it ends with 3, as xdg-open does) a box says that and
// names the folder. The burn fails as on a drive that stops taking data: once it has begun,
// the process may write no more than 64 KB into any file.
TEST_F(ConverterFormTest, AFailedBurnShowsTheKeptFolderOrSaysItCannot) {
  Watchdog watchdog(std::chrono::seconds(240));
  MakeTitles();
  UsePseudoDrive();
  fs::create_directories(folder / "bin");
  std::ofstream(folder / "bin" / "xdg-open") << OpenedRecorder(folder / "opened") << "exit 3\n";
  fs::permissions(folder / "bin" / "xdg-open", fs::perms::owner_all);
  const std::string path = std::string(getenv("PATH") ? getenv("PATH") : "");
  setenv("PATH", ((folder / "bin").string() + ":" + path).c_str(), 1);
  // A write past the limit then fails (EFBIG) instead of ending the process. The signal stays
  // ignored: the burner's threads block signals, and theirs would still be pending.
  signal(SIGXFSZ, SIG_IGN);
  rlimit savedLimit{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &savedLimit), 0);
  bool limited = false;
  const TJobOutcome outcome = RunJob(Info(TOutputType::Disc), titles.Handles(), 1, [&](TConverterForm&, TJobStage stage, int) {
    if (stage != TJobStage::Burning || limited) return;
    limited = true;
    const rlimit small{64 * 1024, savedLimit.rlim_max};
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  });
  EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &savedLimit), 0);
  EXPECT_TRUE(platform::testing::RunUntil([] { return MessageBoxes().shown.size() >= 2; }, 10000));
  setenv("PATH", path.c_str(), 1);

  EXPECT_TRUE(limited);
  EXPECT_EQ(outcome, TJobOutcome::Failed) << endText;
  const std::vector<std::string> boxes = BoxTexts();
  ASSERT_EQ(boxes.size(), 2u) << ::testing::PrintToString(boxes);
  EXPECT_EQ(boxes[0].rfind(WideToUTF8(WideFormat(LanguageText(u"INF_BurnDVDfaild"), {UTF8ToWide(jobFolder)})), 0), 0u)
      << boxes[0];
  EXPECT_EQ(boxes[1], WideToUTF8(WideFormat(LanguageText(u"INF_NoFileManager"), {UTF8ToWide(jobFolder)})));
  EXPECT_EQ(ReadText(folder / "opened"), jobFolder);
  // The folder stays for the user, with the DVD in it.
  EXPECT_TRUE(fs::exists(fs::path(jobFolder) / "dvd" / "VIDEO_TS" / "VIDEO_TS.IFO")) << jobFolder;
  fs::remove_all(jobFolder);
}

TEST_F(ConverterFormTest, CancelInTheDiscBoxEndsTheJobBeforeAnythingIsEncoded) {
  Watchdog watchdog(std::chrono::seconds(60));
  MakeTitles();
  UsePseudoDrive();
  TBurnInfo info = Info(TOutputType::Disc);
  info.Drive = u"Q:";  // no such drive: no disc
  MessageBoxes().answers = {IDRETRY, IDCANCEL};
  bool encoded = false;
  const TJobOutcome outcome = RunJob(info, titles.Handles(), 1, [&](TConverterForm&, TJobStage stage, int) {
    if (stage == TJobStage::Encoding) encoded = true;
  });
  EXPECT_EQ(outcome, TJobOutcome::Cancelled);
  EXPECT_FALSE(encoded);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{Text(u"INF_NoDiscHint"), Text(u"INF_NoDiscHint")}));
  EXPECT_FALSE(fs::exists(jobFolder));
}

TEST_F(ConverterFormTest, AnEncoderThatCannotStartFailsAtOnceWithoutTheCancelQuestion) {
  Watchdog watchdog(std::chrono::seconds(60));
  Titles empty;
  empty.Add({}, 1.0);
  const TJobOutcome outcome = RunJob(Info(TOutputType::Iso), empty.Handles());
  EXPECT_EQ(outcome, TJobOutcome::Failed);
  ASSERT_EQ(MessageBoxes().shown.size(), 1u);
  EXPECT_EQ(MessageBoxes().shown[0].text.rfind(Text(u"INF_Converterfaild"), 0), 0u) << MessageBoxes().shown[0].text;
  EXPECT_EQ(MessageBoxes().shown[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
  EXPECT_FALSE(fs::exists(jobFolder));
  EXPECT_FALSE(fs::exists(folder / "holiday.iso"));
}

// A clip cut short after it was put into the title (a copy that did not finish, a card pulled
// out): the encoder starts and then cannot read it. The job fails saying which file and why,
// not that the encoder could not be started.
TEST_F(ConverterFormTest, ADamagedClipFailsTheJobNamingTheClip) {
  Watchdog watchdog(std::chrono::seconds(120));
  const std::string whole = Clip("a", "testsrc", 2.0);
  ASSERT_FALSE(whole.empty()) << "ffmpeg could not make the clip";
  const fs::path damaged = folder / "Strand in Åhus.mp4";
  fs::copy_file(whole, damaged);
  Titles title;
  title.Add({damaged.string()}, 2.0);
  fs::resize_file(damaged, fs::file_size(damaged) / 2);

  const TJobOutcome outcome = RunJob(Info(TOutputType::DvdFolder), title.Handles());
  EXPECT_EQ(outcome, TJobOutcome::Failed);
  ASSERT_EQ(MessageBoxes().shown.size(), 1u);
  EXPECT_EQ(MessageBoxes().shown[0].text, endText);
  EXPECT_EQ(endText.find(Text(u"INF_Converterfaild")), std::string::npos) << endText;
  EXPECT_NE(endText.find(damaged.string()), std::string::npos) << endText;
  // The DVD folder was missing: the job made it, and it goes with the job.
  EXPECT_FALSE(fs::exists(folder / "dvd"));
  EXPECT_FALSE(fs::exists(jobFolder));
}

TEST_F(ConverterFormTest, ATemporaryFolderThatIsTheHomeFolderIsRefused) {
  TBurnInfo info = Info(TOutputType::Iso);
  const char* home = getenv("HOME");
  ASSERT_NE(home, nullptr);
  info.TempPath = UTF8ToWide(std::string(home) + "/");
  Titles none;
  EXPECT_EQ(RunJob(info, none.Handles()), TJobOutcome::Failed);
  EXPECT_NE(endText.find("home folder"), std::string::npos) << endText;
}

// A full disk at each writing stage, on a small tmpfs in a private mount namespace of this
// test process: the job fails, names the full folder, and claims nothing done.
TEST_F(ConverterFormTest, AFullDiskAtEachStageFailsNamingTheFolder) {
  ASSERT_EQ(g_privateMounts, "") << "no private mount namespace for the small file systems";
  std::cout << "disk full: a small tmpfs in a private mount namespace\n";
  Watchdog watchdog(std::chrono::seconds(290));
  MakeTitles();
  struct Case {
    const char* name;
    TOutputType type;
    const char* where;  // what is on the full disk: temp, dvd, iso, drive
  };
  const Case cases[] = {
      {"encoding", TOutputType::Iso, "temp"},
      {"authoring", TOutputType::DvdFolder, "dvd"},
      {"ISO writing", TOutputType::Iso, "iso"},
      {"burning", TOutputType::Disc, "drive"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MessageBoxes() = {};
    const std::string where = c.where;
    // The burn fills the pseudo-drive's own folder (the one drive of the process), the other
    // stages a folder of the test.
    const fs::path drive = UsePseudoDrive();
    const fs::path full = where == "drive" ? drive.parent_path() : folder / "full";
    fs::create_directories(full);
    // A pseudo-drive's disc is as large as its file system's free space, checked before the
    // burn (a disc of 1 GB or less is no DVD): that disk has the room at first and is filled
    // up once the burn has begun.
    ASSERT_EQ(mount("tmpfs", full.c_str(), "tmpfs", 0, where == "drive" ? "size=1010m" : "size=256k"), 0)
        << strerror(errno);
    TBurnInfo info = Info(c.type);
    if (where == "temp") info.TempPath = UTF8ToWide(full.string() + "/");
    if (where == "dvd") info.DVDFolder = UTF8ToWide((full / "dvd").string());
    if (where == "iso") info.ISOPath = UTF8ToWide((full / "holiday.iso").string());
    bool filled = false;
    const TJobOutcome outcome = RunJob(info, titles.Handles(), 1, [&](TConverterForm&, TJobStage stage, int) {
      if (where != "drive" || stage != TJobStage::Burning || filled) return;
      filled = true;
      struct statvfs room {};
      ASSERT_EQ(statvfs(full.c_str(), &room), 0);
      const int fd = open((full / "filler").c_str(), O_CREAT | O_WRONLY, 0600);
      ASSERT_GE(fd, 0);
      EXPECT_EQ(posix_fallocate(fd, 0, static_cast<off_t>(room.f_bavail * room.f_frsize)), 0);
      close(fd);
    });
    EXPECT_EQ(filled, where == "drive");
    EXPECT_EQ(outcome, TJobOutcome::Failed) << endText;
    // One sentence, naming the folder the user chose: not the job's own working folders.
    const std::string userFolder = where == "temp"  ? WideToUTF8(info.TempPath)
                                   : where == "dvd" ? WideToUTF8(info.DVDFolder)
                                                    : full.string();
    EXPECT_EQ(endText.rfind("The disk holding " + userFolder + " is full", 0), 0u) << endText;
    EXPECT_EQ(endText.find("is full", endText.find("is full") + 1), std::string::npos) << endText;
    EXPECT_EQ(endText.find('\r'), std::string::npos) << endText;
    ASSERT_FALSE(jobFolder.empty());
    for (const std::string& hidden : {jobFolder.substr(0, jobFolder.size() - 1), std::string("/.brantwell-")})
      EXPECT_EQ(endText.find(hidden), std::string::npos) << endText;
    EXPECT_NE(endText.find(full.string()), std::string::npos) << endText;
    // The encoder ran until the disk was full: that is what the box says, and only that.
    EXPECT_EQ(endText.find(Text(u"INF_Converterfaild")), std::string::npos) << endText;
    for (const char16_t* success : {u"INF_BurnISOSuccess", u"INF_BurnDVDSuccess", u"INF_BurnDVDFolderSuccess"})
      EXPECT_FALSE(Shown(Text(success)));
    EXPECT_FALSE(fs::exists(full / "holiday.iso"));
    EXPECT_FALSE(fs::exists(full / "dvd" / "VIDEO_TS"));
    fs::remove(full / "filler");
    // Under the drive the disk stays: libburn keeps the drive it wrote to, and a file system
    // gone from under it would fail the next burn of the process.
    if (where != "drive") {
      ASSERT_EQ(umount(full.c_str()), 0) << strerror(errno);
    }
  }
}

}  // namespace

