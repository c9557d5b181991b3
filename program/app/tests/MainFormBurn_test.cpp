// The burn page on the headless display, in the real main window over the real engines: the
// size figures over two file systems of the test's own making, the record a job starts with,
// every refusal of the Start button, the disc check with the burner engine's test drives, and
// the settings the user edits (copies, the volume label, the ISO name, the DVD folder).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engines/QM_DVDBurner/DVDBurner.h"
#include "engines/QM_Timeline/TimelineApi.h"
#include "platform/testing/Pictures.h"
#include "platform/testing/ReadOnlyFolder.h"
#include "platform/testing/Synthetic.h"
#include "platform/user/WinUser.h"
#include "program/app/MainForm.h"
#include "program/app/SharedRoutines.h"
#include "program/app/Startup.h"
#include "program/app/dialogs/MessageBoxForm.h"
#include "program/app/tests/AsAUser.h"
#include "program/app/tests/MainWindowTest.h"
#include "program/core/Config.h"
#include "program/core/WideFileUtils.h"
#include "program/engine/LanguageEngine.h"
#include "program/engine/Menu.h"
#include "rtl/Strings.h"
#include "vcl/Application.h"

namespace {

namespace fs = std::filesystem;
using app_test::ScopedEnv;
using platform::testing::RunUntil;

constexpr int64_t kMB = 1024 * 1024;

// A read-only folder of the superuser's is a read-only mount, in a mount namespace of this
// process's own, made before any thread starts.
const std::string g_burnPageMounts = platform::testing::PrivateMountNamespace();

std::string Text(const char16_t* key) { return WideToUTF8(LanguageText(key)); }

// Answers the dialogs that show while a step runs, one answer each, in order, and keeps what
// each said: a message box its text, any other window its class name (closed, as the
// desktop's close button does). A box beyond the answers given is closed with Esc.
class Dialogs {
 public:
  explicit Dialogs(std::vector<std::vector<WORD>> answers) {
    s_answers = std::move(answers);
    s_seen.clear();
    s_last = nullptr;
    m_timer = SetTimer(nullptr, 0, 20, &Dialogs::Tick);
  }
  ~Dialogs() { KillTimer(nullptr, m_timer); }
  const std::vector<std::string>& Seen() const { return s_seen; }

 private:
  static void Tick(HWND, UINT, UINT_PTR, DWORD) {
    HWND shown = nullptr;
    for (const char16_t* cls : {u"#32770", u"TResetPathForm", u"TErrorInfoForm"}) {
      HWND window = FindWindowW(cls, nullptr);
      if (window && IsWindowVisible(window) && IsWindowEnabled(window)) shown = window;
    }
    if (!shown || shown == s_last) return;
    s_last = shown;
    char16_t cls[64] = {};
    GetClassNameW(shown, cls, 64);
    if (std::u16string(cls) == u"#32770") {
      auto* box = dynamic_cast<TMessageBoxForm*>(TWinControl::FindControl(shown));
      s_seen.push_back(box ? AnsiString(box->lblText->Caption()) : "?");
    } else {
      // Other windows are closed as the desktop's close button does.
      s_seen.push_back(WideToUTF8(cls));
      PostMessageW(shown, WM_CLOSE, 0, 0);
      return;
    }
    const std::vector<WORD> keys = s_seen.size() <= s_answers.size() ? s_answers[s_seen.size() - 1] : std::vector<WORD>{VK_ESCAPE};
    for (WORD key : keys) platform::testing::KeyPress(key);
  }
  static inline std::vector<std::vector<WORD>> s_answers;
  static inline std::vector<std::string> s_seen;
  static inline HWND s_last = nullptr;
  UINT_PTR m_timer = 0;
};

const std::vector<WORD> kYes{VK_RETURN}, kNo{VK_RIGHT, VK_RETURN}, kOk{VK_RETURN};

class BurnPage : public app_test::MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    m_other = m_root / "other";
    fs::create_directories(m_other);
    // Two test drives: D: in a folder that does not exist (no disc can be read there) and E:,
    // an empty file (a blank DVD).
    m_goodDrive = m_root / "drive.bin";
    std::ofstream(m_goodDrive).close();
    m_env.emplace_back(std::make_unique<ScopedEnv>(
        "BRANTWELL_TEST_DRIVES", "/nonexistent-brantwell-drive/d.bin;" + m_goodDrive.string()));
    m_env.emplace_back(std::make_unique<ScopedEnv>("BRANTWELL_SCAN_REAL_DRIVES", "0"));
  }
  void TearDown() override {
    SetDiskSpaceProbe({});
    MainWindowTest::TearDown();
  }

  // Two file systems: everything below m_other, and the rest (the temporary folder's).
  void SetFreeSpace(TMainForm* form, double tempMB, double otherMB) {
    const std::string other = m_other.string();
    auto onOther = [other](const WideString& path) { return WideToUTF8(path).rfind(other, 0) == 0; };
    TDiskSpaceProbe probe;
    probe.FreeBytes = [=](const WideString& path) {
      return static_cast<int64_t>((onOther(path) ? otherMB : tempMB) * kMB);
    };
    probe.FileSystemId = [=](const WideString& path) -> uint64_t { return onOther(path) ? 2 : 1; };
    SetDiskSpaceProbe(probe);
    form->BurnSpaceProbe = probe;
  }

  void BeforeSteps(TMainForm* form) override {
    form->OnRunJob = [this](const TMainForm::TBurnJob& job) {
      m_jobs.push_back(job);
      return true;
    };
  }

  // A clip of `seconds` (of `file`, when given) at the end of a title.
  static void AddClip(EngineHandle timeline, double seconds, const WideString& file = {}) {
    const EngineHandle track = TDGetTrack(GetTimelineDoc(timeline), 1, 0);
    const EngineHandle clip = TCCreate(kTimelineVideoClip);
    TCSetPhysicalBegin(clip, 0.0);
    TCSetPhysicalLength(clip, seconds);
    if (!file.empty()) TCSetFileName(clip, file.c_str());
    TTInsertClipIndex(track, clip, -1);
  }

  // Chooses an output type as a click on its button does.
  static void Choose(TMainForm* form, TFSRadioButton* target) {
    target->SetChecked(true);
    if (target == form->rbDVD) form->rbDVDClick(target);
    else if (target == form->rbDVDFolder) form->rbDVDFolderClick(target);
    else form->rbISOClick(target);
  }

  // Presses Start and lets a posted job start run.
  void Start(TMainForm* form) {
    const size_t before = m_jobs.size();
    form->btnStartClick(form->btnStart);
    RunUntil([&] { return m_jobs.size() > before; }, 300);
  }

  fs::path m_other, m_goodDrive;
  std::vector<TMainForm::TBurnJob> m_jobs;
};

TEST_F(BurnPage, SizeFiguresCountTwiceOnTheTemporaryFoldersFileSystem) {
  ASSERT_EQ(Run([this](TMainForm* form) {
              // One hour at the lowest quality: 3600 x 5120 / 8 / 1024 = 2250 MB.
              AddClip(form->Timelines()[0], 3600);
              form->cbVideoquality->SetItemIndex(0);
              SetFreeSpace(form, 10000, 3000);
              form->acBurnerExecute(form->btnBurn);
              EXPECT_EQ(form->Page(), kPageBurn);
              EXPECT_DOUBLE_EQ(form->GetTotalSeconds(), 3600);

              // On the temporary folder's file system the figure says what it counts: the disc's
              // own figure (the one Start's check of the disc names) and the work files beside it.
              const WideString twice =
                  u"4500.00M: the disc's 2250.00M, and as much again for the encoded titles in the temporary folder on this "
                  u"disk";
              Choose(form, form->rbISO);
              EXPECT_EQ(form->lblISONeedDisk->Caption(), twice);
              EXPECT_EQ(form->lblISOSpareDisk->Caption(), u"10000.00M");
              ASSERT_TRUE(platform::testing::RunUntilIdle());
              platform::testing::SaveWindowPng(form->Handle(), BRANTWELL_TEST_BIN_DIR "/burn-page-space-needed.png");
              form->edtISOFileName->SetText((m_other / "film.iso").string());
              form->UpdateSizeEstimate();
              EXPECT_EQ(form->lblISONeedDisk->Caption(), u"2250.00M");
              EXPECT_EQ(form->lblISOSpareDisk->Caption(), u"3000.00M");

              Choose(form, form->rbDVDFolder);
              EXPECT_EQ(form->lblDVDNeedDisk->Caption(), twice);
              form->beDVDOutDir->SetText(m_other.string());
              form->UpdateSizeEstimate();
              EXPECT_EQ(form->lblDVDNeedDisk->Caption(), u"2250.00M");
              EXPECT_EQ(form->lblDVDSpareDisk->Caption(), u"3000.00M");

              // The room check: the temporary folder holds the titles, the target the result;
              // on one file system both come out of the same room.
              struct Case {
                const char* what;
                int kind;
                bool other;
                double tempMB, otherMB;
                bool fits;
              };
              const Case cases[] = {
                  {"disc, twice the size in the temporary folder", 0, false, 4500, 0, true},
                  {"disc, a megabyte short", 0, false, 4499, 0, false},
                  {"folder elsewhere, room on both", 1, true, 2250, 2250, true},
                  {"folder elsewhere, temporary folder short", 1, true, 2249, 9999, false},
                  {"folder elsewhere, target short", 1, true, 9999, 2249, false},
                  {"folder beside the temporary folder", 1, false, 4500, 0, true},
                  {"folder beside the temporary folder, short", 1, false, 4499, 0, false},
                  {"image elsewhere, target short", 2, true, 9999, 2249, false},
                  {"image beside the temporary folder, short", 2, false, 4499, 0, false},
                  {"unknown kind", 7, false, 0, 0, true},
              };
              for (const Case& c : cases) {
                SetFreeSpace(form, c.tempMB, c.otherMB);
                const std::string path = c.other ? m_other.string() : (m_home / "out").string();
                EXPECT_EQ(form->CheckTargetFreeSpace(UTF8ToWide(path), c.kind), c.fits) << c.what;
              }

              // Each second the page's note says whether the target has room.
              form->beDVDOutDir->SetText(m_other.string());
              SetFreeSpace(form, 9999, 100);
              form->BurnSpaceTick();
              EXPECT_TRUE(form->lblDVDFolderInfo->Visible());
              SetFreeSpace(form, 9999, 9999);
              SendMessageW(form->Handle(), WM_TIMER, kTimerBurnSpace, 0);
              EXPECT_FALSE(form->lblDVDFolderInfo->Visible());
            }),
            0);
}

TEST_F(BurnPage, TheJobGetsThePagesRecordTheTitlesWithClipsAndTheBytesNeeded) {
  ASSERT_EQ(Run([this](TMainForm* form) {
              // Titles 1 and 3 have half an hour each; title 2 has nothing and is left out.
              AddClip(form->Timelines()[0], 1800);
              form->CreateTitleTimeline();
              form->CreateTitleTimeline();
              AddClip(form->Timelines()[2], 1800);
              SetFreeSpace(form, 1e6, 1e6);
              form->ShowPage(kPageBurn, true);

              struct Case {
                TFSRadioButton* target;
                bool pal, wide;
                int quality, copies;
                TOutputType type;
                int32_t videoRate, maxRate;
                int64_t bytes;
              };
              const Case cases[] = {
                  {form->rbDVDFolder, false, true, 1, 1, TOutputType::DvdFolder, 6000, 7200, 3465216000LL},
                  {form->rbISO, true, false, 0, 1, TOutputType::Iso, 4000, 4800, 2359296000LL},
                  {form->rbDVDFolder, false, false, 2, 1, TOutputType::DvdFolder, 8000, 9600, 4659609600LL},
              };
              for (const Case& c : cases) {
                Choose(form, c.target);
                (c.pal ? form->rbPAL : form->rbNTSC)->SetChecked(true);
                (c.wide ? form->rb169 : form->rb43)->SetChecked(true);
                form->cbVideoquality->SetItemIndex(c.quality);
                form->edtLV->SetText("Summer 2026");
                const size_t before = m_jobs.size();
                Start(form);
                ASSERT_EQ(m_jobs.size(), before + 1) << int(c.type);
                const TMainForm::TBurnJob& job = m_jobs.back();
                EXPECT_EQ(job.Info.OutputType, c.type);
                EXPECT_EQ(job.Info.TVStandard, c.pal ? 1 : 0);
                EXPECT_EQ(job.Info.Aspect, c.wide ? 1 : 0);
                EXPECT_EQ(job.Info.VideoBitrate, c.videoRate);
                EXPECT_EQ(job.Info.MaxBitrate, c.maxRate);
                EXPECT_EQ(job.BytesNeeded, c.bytes);
                EXPECT_EQ(job.Copies, 1);
                EXPECT_EQ(job.Info.VolumeLabel, u"Summer 2026");
                const WideString temp = AppConfig.ReadString(u"System", u"TempPath", u"");
                EXPECT_EQ(WideToUTF8(job.Info.TempPath), WideToUTF8(WideIncludeTrailingBackslash(temp)));
                EXPECT_EQ(job.Info.MenuData, form->MenuModel()->MenuData);
                EXPECT_EQ(job.Info.TitleList, form->MenuModel()->TitleList);
                ASSERT_EQ(job.Titles.size(), 2u);
                EXPECT_EQ(job.Titles[0], form->Timelines()[0]);
                EXPECT_EQ(job.Titles[1], form->Timelines()[2]);
                if (c.type == TOutputType::DvdFolder) {
                  EXPECT_EQ(WideToUTF8(job.Info.DVDFolder), form->beDVDOutDir->Text());
                } else {
                  EXPECT_EQ(job.Info.DVDFolder, job.Info.TempPath);
                  EXPECT_EQ(WideToUTF8(job.Info.ISOPath), form->edtISOFileName->Text());
                }
              }
            }),
            0);
}

TEST_F(BurnPage, MissingFilesOrNoClipsStartNoJob) {
  ASSERT_EQ(Run([this](TMainForm* form) {
              SetFreeSpace(form, 1e6, 1e6);
              form->ShowPage(kPageBurn, true);
              Choose(form, form->rbDVDFolder);
              {
                Dialogs boxes({kOk});
                Start(form);
                ASSERT_EQ(boxes.Seen().size(), 1u);
                EXPECT_EQ(boxes.Seen()[0], Text(u"INF_NOResource"));
              }
              AddClip(form->Timelines()[0], 10, UTF8ToWide((m_root / "gone.mp4").string()));
              {
                Dialogs boxes({});
                Start(form);
                ASSERT_EQ(boxes.Seen().size(), 1u);
                EXPECT_EQ(boxes.Seen()[0], "TErrorInfoForm");
              }
              EXPECT_TRUE(m_jobs.empty());
            }),
            0);
}

// Titles the disc type cannot hold, by the usage bar's own figures (the playing time at the
// quality's rate against the disc's mark), start no job, whatever the target: the box says how
// much they need and names each title too long for the disc on its own.
TEST_F(BurnPage, TitlesTheDiscCannotHoldStartNoJob) {
  ASSERT_EQ(Run([this](TMainForm* form) {
              SetFreeSpace(form, 1e7, 1e7);
              form->ShowPage(kPageBurn, true);
              const std::string refused = Text(u"INF_DiscTooSmallHint");
              struct Case {
                const char* what;
                std::vector<double> titles;
                int quality, discType;
                TFSRadioButton* target;
                std::vector<std::string> named;  // each title's part of the box; empty: a job starts
                const char* needs;
              };
              const Case cases[] = {
                  {"ten hours, lowest rate", {36000}, 0, 0, form->rbISO, {"Titleset1 (10:00:00) alone needs 22500 MB."},
                   "The titles need 22500 MB on the disc, but the disc holds 4483 MB."},
                  {"ten hours on the larger disc", {36000}, 0, 1, form->rbDVDFolder,
                   {"Titleset1 (10:00:00) alone needs 22500 MB."}, "The titles need 22500 MB on the disc, but the disc holds 8152 MB."},
                  {"titles that fit one by one", {3600, 1800, 3000}, 1, 0, form->rbDVDFolder, {},
                   "The titles need 7710 MB on the disc, but the disc holds 4483 MB."},
                  {"the same on the larger disc", {3600, 1800, 3000}, 1, 1, form->rbDVDFolder, {}, nullptr},
                  {"up to the mark", {7173}, 0, 0, form->rbISO, {}, nullptr},  // 4483.1 MB: the bar's 4483
                  {"a megabyte over", {7175}, 0, 0, form->rbISO, {"Titleset1 (01:59:35) alone needs 4484 MB."},
                   "The titles need 4484 MB on the disc, but the disc holds 4483 MB."},
              };
              for (const Case& c : cases) {
                SCOPED_TRACE(c.what);
                while (form->Timelines().size() < c.titles.size()) form->CreateTitleTimeline();
                for (size_t i = 0; i < form->Timelines().size(); ++i) {
                  const EngineHandle doc = GetTimelineDoc(form->Timelines()[i]);
                  TDSelectAllClips(doc);
                  TDDeleteSelectedClips(doc);
                  if (i < c.titles.size()) AddClip(form->Timelines()[i], c.titles[i]);
                }
                form->cbVideoquality->SetItemIndex(c.quality);
                form->cbDVDType->SetItemIndex(c.discType);
                Choose(form, c.target);
                const size_t before = m_jobs.size();
                Dialogs boxes({kOk, kOk});
                Start(form);
                if (!c.needs) {
                  EXPECT_EQ(m_jobs.size(), before + 1);
                  continue;
                }
                EXPECT_EQ(m_jobs.size(), before);
                ASSERT_EQ(boxes.Seen().size(), 1u);
                std::string expected = c.needs;
                for (const std::string& name : c.named) expected += "\r" + name;
                EXPECT_EQ(boxes.Seen()[0], expected + "\r\r" + refused);
              }
            }),
            0);
}

// The playing-time label's room is the disc's mark at the chosen quality in whole minutes,
// rounded down: a playing time the label shows as fitting is one Start takes, at every quality
// and disc type; one the label shows as over the room (two hours and 30 seconds at the lowest
// quality, over the 4483 MB of the smaller disc) Start refuses with the same figures.
TEST_F(BurnPage, WhatTheLabelSaysFitsStartTakes) {
  ASSERT_EQ(Run([this](TMainForm* form) {
              SetFreeSpace(form, 1e7, 1e7);
              form->ShowPage(kPageBurn, true);
              Choose(form, form->rbDVDFolder);
              const EngineHandle doc = GetTimelineDoc(form->Timelines()[0]);
              auto setLength = [&](double seconds) {
                TDSelectAllClips(doc);
                TDDeleteSelectedClips(doc);
                AddClip(form->Timelines()[0], seconds);
              };
              struct Case {
                int quality, discType, roomMinutes;
              };
              const Case cases[] = {{0, 0, 119}, {0, 1, 217}, {1, 0, 81}, {1, 1, 148}, {2, 0, 60}, {2, 1, 110}};
              for (const Case& c : cases) {
                SCOPED_TRACE("quality " + std::to_string(c.quality) + ", disc type " + std::to_string(c.discType));
                setLength(c.roomMinutes * 60.0);
                form->cbVideoquality->SetItemIndex(c.quality);
                form->cbDVDType->SetItemIndex(c.discType);
                form->cbDVDTypeChange(form->cbDVDType);
                const std::string room = std::to_string(c.roomMinutes);
                EXPECT_EQ(WideString(form->lblTimerInfo->Caption()), UTF8ToWide("Playing time: " + room + ":00 of " + room + " min"));
                const size_t before = m_jobs.size();
                Dialogs boxes({kOk});
                Start(form);
                EXPECT_EQ(boxes.Seen(), std::vector<std::string>{});
                EXPECT_EQ(m_jobs.size(), before + 1);
              }

              setLength(2 * 3600 + 30);
              form->cbVideoquality->SetItemIndex(0);
              form->cbDVDType->SetItemIndex(0);
              form->cbDVDTypeChange(form->cbDVDType);
              EXPECT_EQ(WideString(form->lblTimerInfo->Caption()), u"Playing time: 120:30 of 119 min");
              EXPECT_EQ(form->gbDVDVolume->Position(), 4518);
              const size_t before = m_jobs.size();
              Dialogs boxes({kOk});
              Start(form);
              ASSERT_EQ(boxes.Seen().size(), 1u);
              EXPECT_EQ(boxes.Seen()[0].rfind("The titles need 4518 MB on the disc, but the disc holds 4483 MB.", 0), 0u)
                  << boxes.Seen()[0];
              EXPECT_EQ(m_jobs.size(), before);
            }),
            0);
}

// A title whose length no figure can count (a damaged project's clip of 1e300 seconds, or an
// endless one) is refused at Start by name, before any space is checked; the usage bar and the
// label stay at their largest figures.
TEST_F(BurnPage, ATitleOfALengthNoDiscHoldsIsRefusedByName) {
  ASSERT_EQ(Run([this](TMainForm* form) {
              SetFreeSpace(form, 1e7, 1e7);
              form->ShowPage(kPageBurn, true);
              form->CreateTitleTimeline();
              AddClip(form->Timelines()[0], 60);
              struct Case {
                double seconds;
                const char* shown;
              };
              const Case cases[] = {{1e300, "1e+300"}, {HUGE_VAL, "inf"}, {5e9, "5e+09"}};
              for (const Case& c : cases) {
                SCOPED_TRACE(c.shown);
                const EngineHandle doc = GetTimelineDoc(form->Timelines()[1]);
                TDSelectAllClips(doc);
                TDDeleteSelectedClips(doc);
                AddClip(form->Timelines()[1], c.seconds);
                ASSERT_EQ(TDGetLength(doc), c.seconds);
                form->cbDVDTypeChange(form->cbDVDType);
                EXPECT_EQ(form->gbDVDVolume->Position(), TMainForm::kMostDiscMegabytes);
                EXPECT_EQ(WideString(form->lblTimerInfo->Caption()), u"Playing time: 35791394:07 of 119 min");
                for (TFSRadioButton* target : {form->rbISO, form->rbDVDFolder}) {
                  Choose(form, target);
                  Dialogs boxes({kOk});
                  Start(form);
                  EXPECT_EQ(boxes.Seen(), std::vector<std::string>{WideToUTF8(WideFormat(
                                              LanguageText(u"INF_TitleLengthUnusable"),
                                              {WideString(u"Titleset2"), UTF8ToWide(c.shown)}))});
                }
              }
              EXPECT_TRUE(m_jobs.empty());
            }),
            0);
}

// The folders Start makes for a job: an image's folder that is missing is made at Start (the
// image is written only after every title is encoded), or Start refuses saying why; what Start
// made and the job left empty (a failed or cancelled job's) goes when the job is over, while
// what a job filled and folders that were there before stay.
TEST_F(BurnPage, StartMakesTheTargetsFolderAndAJobThatLeavesItEmptyTakesItAway) {
  ASSERT_EQ(Run([this](TMainForm* form) {
              AddClip(form->Timelines()[0], 60);
              SetFreeSpace(form, 1e6, 1e6);
              form->ShowPage(kPageBurn, true);
              // What the job writes: nothing (it failed), or its result.
              bool writes = false;
              std::vector<fs::path> seenAtTheJob;
              form->OnRunJob = [&](const TMainForm::TBurnJob& job) {
                m_jobs.push_back(job);
                const fs::path iso = WideToUTF8(job.Info.ISOPath), dvd = WideToUTF8(job.Info.DVDFolder);
                seenAtTheJob = {};
                if (job.Info.OutputType == TOutputType::Iso && fs::is_directory(iso.parent_path()))
                  seenAtTheJob.push_back(iso.parent_path());
                if (job.Info.OutputType == TOutputType::DvdFolder && fs::is_directory(dvd)) seenAtTheJob.push_back(dvd);
                if (writes && job.Info.OutputType == TOutputType::Iso) std::ofstream(iso) << "image";
                if (writes && job.Info.OutputType == TOutputType::DvdFolder) fs::create_directories(dvd / "VIDEO_TS");
                return true;
              };
              const fs::path blocker = m_other / "a-file";
              std::ofstream(blocker) << "x";
              const fs::path there = m_other / "there";
              fs::create_directories(there);

              struct Case {
                const char* what;
                TFSRadioButton* target;
                fs::path folder;     // the image's folder or the DVD folder
                bool writes;
                bool stays;
              };
              const Case cases[] = {
                  {"an image into a missing folder, failed", form->rbISO, m_other / "new" / "images", false, false},
                  {"an image into a missing folder, written", form->rbISO, m_other / "new" / "images", true, true},
                  {"a DVD folder that was missing, failed", form->rbDVDFolder, m_other / "made" / "dvd", false, false},
                  {"a DVD folder that was missing, written", form->rbDVDFolder, m_other / "made" / "dvd", true, true},
                  {"a DVD folder that was there, failed", form->rbDVDFolder, there, false, true},
              };
              for (const Case& c : cases) {
                SCOPED_TRACE(c.what);
                fs::remove_all(m_other / "new");
                fs::remove_all(m_other / "made");
                Choose(form, c.target);
                // The DVD folder box names a folder of its own, made by every start.
                if (c.target == form->rbISO) {
                  form->beDVDOutDir->SetText((m_other / "made" / "unused").string());
                  form->edtISOFileName->SetText((c.folder / "holiday.iso").string());
                } else {
                  form->beDVDOutDir->SetText(c.folder.string());
                }
                writes = c.writes;
                const size_t before = m_jobs.size();
                Dialogs boxes({});
                Start(form);
                EXPECT_EQ(boxes.Seen(), std::vector<std::string>{});
                ASSERT_EQ(m_jobs.size(), before + 1);
                EXPECT_EQ(seenAtTheJob, std::vector<fs::path>{c.folder});
                EXPECT_EQ(fs::is_directory(c.folder), c.stays);
                EXPECT_FALSE(fs::exists(m_other / "made" / "unused"));
                if (!c.stays) EXPECT_FALSE(fs::exists(c.folder.parent_path())) << "its parent, made with it";
              }
              EXPECT_TRUE(fs::is_directory(there));

              // A folder for the image that cannot be made: Start says which and why.
              Choose(form, form->rbISO);
              form->edtISOFileName->SetText((blocker / "images" / "holiday.iso").string());
              const size_t before = m_jobs.size();
              Dialogs boxes({kOk});
              Start(form);
              EXPECT_EQ(boxes.Seen(), std::vector<std::string>{WideToUTF8(WideFormat(
                                          LanguageText(u"INF_ISOFolder_CannotCreate"),
                                          {UTF8ToWide((blocker / "images").string()),
                                           UTF8ToWide("\"" + blocker.string() + "\" is not a folder")}))});
              EXPECT_EQ(m_jobs.size(), before);
              EXPECT_TRUE(fs::is_regular_file(blocker));
            }),
            0);
}

// A menu background that no longer loads (the picture deleted or damaged since it was chosen)
// is refused at Start, naming the picture and why, instead of failing the job after every
// title is encoded; once it loads again, the job starts.
TEST_F(BurnPage, AMenuBackgroundThatDoesNotLoadIsRefusedAtStart) {
  ASSERT_EQ(Run([this](TMainForm* form) {
              AddClip(form->Timelines()[0], 60);
              SetFreeSpace(form, 1e6, 1e6);
              form->ShowPage(kPageBurn, true);
              Choose(form, form->rbDVDFolder);
              const fs::path picture = m_other / "Strand in Åhus.png";
              platform::testing::Image image;
              image.width = 64;
              image.height = 48;
              image.pixels.assign(64 * 48, 0xFF3366AAu);
              ASSERT_TRUE(platform::testing::SavePng(image, picture.string()));
              form->MenuModel()->SetBackgroundPicture(UTF8ToWide(picture.string()));
              auto refusal = [&](const std::string& why) {
                return WideToUTF8(WideFormat(LanguageText(u"INF_MenuCannotBeMade"),
                                             {UTF8ToWide("cannot render the background of menu page 1: " + why)}));
              };
              struct Case {
                const char* what;
                std::function<void()> change;
                std::vector<std::string> seen;
              };
              const Case cases[] = {
                  {"the picture loads", [] {}, {}},
                  {"the picture was deleted", [&] { fs::remove(picture); },
                   {refusal("the picture '" + picture.string() + "' does not exist")}},
                  {"the picture was damaged", [&] { std::ofstream(picture) << "not a picture any more"; },
                   {refusal("cannot load the picture '" + picture.string() + "': the file is not a picture")}},
                  {"the picture is back", [&] { ASSERT_TRUE(platform::testing::SavePng(image, picture.string())); }, {}},
              };
              for (const Case& c : cases) {
                SCOPED_TRACE(c.what);
                c.change();
                const size_t before = m_jobs.size();
                Dialogs boxes({kOk});
                Start(form);
                EXPECT_EQ(boxes.Seen(), c.seen);
                EXPECT_EQ(m_jobs.size(), before + (c.seen.empty() ? 1 : 0));
              }
            }),
            0);
}

TEST_F(BurnPage, StartRefusesWhatCannotWorkAndAsksBeforeReplacing) {
  ASSERT_EQ(Run([this](TMainForm* form) {
              AddClip(form->Timelines()[0], 60);
              form->ShowPage(kPageBurn, true);
              const WideString temp = AppConfig.ReadString(u"System", u"TempPath", u"");
              const fs::path blocker = m_root / "a-file";
              std::ofstream(blocker) << "x";
              const fs::path existingIso = m_other / "old.iso";
              std::ofstream(existingIso) << "iso";
              const fs::path oldDvd = m_other / "dvd";
              fs::create_directories(oldDvd / "VIDEO_TS");

              struct Case {
                const char* what;
                std::function<void()> setup;
                std::vector<std::vector<WORD>> answers;
                std::vector<std::string> seen;
                bool starts;
              };
              const Case cases[] = {
                  {"the root as temporary folder",
                   [&] {
                     AppConfig.WriteString(u"System", u"TempPath", u"/");
                     Choose(form, form->rbDVDFolder);
                   },
                   {kOk},
                   {WideToUTF8(WideFormat(LanguageText(u"INF_TempFolder_Unsafe"), {WideString(u"/")}))},
                   false},
                  {"the home folder as temporary folder",
                   [&] { AppConfig.WriteString(u"System", u"TempPath", UTF8ToWide(m_home.string() + "/")); },
                   {kOk},
                   {WideToUTF8(WideFormat(LanguageText(u"INF_TempFolder_Unsafe"), {UTF8ToWide(m_home.string() + "/")}))},
                   false},
                  // The box says which folder and why: here a file stands in its way.
                  {"a DVD folder that cannot be made",
                   [&] {
                     AppConfig.WriteString(u"System", u"TempPath", temp);
                     form->beDVDOutDir->SetText((blocker / "dvd").string());
                   },
                   {kOk},
                   {"The DVD folder " + (blocker / "dvd").string() + " cannot be created: \"" + blocker.string() +
                    "\" is not a folder."},
                   false},
                  {"a DVD folder short of room", [&] {
                     form->beDVDOutDir->SetText((m_other / "new").string());
                     SetFreeSpace(form, 1e6, 1);
                   },
                   {}, {"TResetPathForm"}, false},
                  {"a DVD folder holding a DVD, kept", [&] {
                     SetFreeSpace(form, 1e6, 1e6);
                     form->beDVDOutDir->SetText(oldDvd.string());
                   },
                   {kNo}, {WideToUTF8(WideFormat(LanguageText(u"INF_DVDFolder_Exists"), {UTF8ToWide(oldDvd.string())}))}, false},
                  {"a DVD folder holding a DVD, replaced", [] {}, {kYes}, {WideToUTF8(WideFormat(LanguageText(u"INF_DVDFolder_Exists"), {UTF8ToWide(oldDvd.string())}))}, true},
                  {"an image short of room", [&] {
                     Choose(form, form->rbISO);
                     form->edtISOFileName->SetText(existingIso.string());
                     SetFreeSpace(form, 1e6, 1);
                   },
                   {}, {"TResetPathForm"}, false},
                  {"an existing image, kept", [&] { SetFreeSpace(form, 1e6, 1e6); }, {kNo},
                   {WideToUTF8(WideFormat(LanguageText(u"INF_ISOFile_Exists"), {UTF8ToWide(existingIso.string())}))}, false},
                  {"an existing image, replaced", [] {}, {kYes},
                   {WideToUTF8(WideFormat(LanguageText(u"INF_ISOFile_Exists"), {UTF8ToWide(existingIso.string())}))}, true},
                  {"a disc without a writer", [&] {
                     Choose(form, form->rbDVD);
                     form->lblDirverInfo->SetVisible(true);
                   },
                   {kOk}, {Text(u"INF_NotDVDDriver")}, false},
                  {"a disc with no writer chosen", [&] {
                     form->lblDirverInfo->SetVisible(false);
                     form->cbDriver->Items()->Clear();
                   },
                   {kOk}, {Text(u"INF_BurnDriverError")}, false},
              };
              for (const Case& c : cases) {
                c.setup();
                const size_t before = m_jobs.size();
                Dialogs boxes(c.answers);
                Start(form);
                EXPECT_EQ(boxes.Seen(), c.seen) << c.what;
                EXPECT_EQ(m_jobs.size(), before + (c.starts ? 1 : 0)) << c.what;
                if (std::string(c.what) == "an image short of room")
                  // The image's own name stays: the settings keep only its folder.
                  EXPECT_EQ(form->edtISOFileName->Text(), existingIso.string());
              }
              EXPECT_TRUE(fs::is_regular_file(blocker));
            }),
            0);
}

// Where the job would write only after every title is encoded (the image, the DVD folder,
// the temporary folder) is checked at Start: a folder of the image's name, a name that is no
// file's, a folder that takes no file are refused there, saying which and why, and no job
// starts. The same image, once its name is a file's in a folder that can be written, starts.
TEST_F(BurnPage, StartRefusesATargetTheJobCouldNotWrite) {
  ASSERT_EQ(Run([this](TMainForm* form) {
              AddClip(form->Timelines()[0], 60);
              SetFreeSpace(form, 1e6, 1e6);
              form->ShowPage(kPageBurn, true);
              const WideString temp = AppConfig.ReadString(u"System", u"TempPath", u"");
              const fs::path images = m_other / "images";
              fs::create_directories(images / "holiday.iso");
              platform::testing::ReadOnlyFolder readOnly(m_other / "read-only");
              std::cout << "read-only folder: "
                        << (readOnly.WhyNot().empty() ? readOnly.How() : "not made: " + readOnly.WhyNot()) << "\n";
              auto format = [](const char16_t* key, std::vector<std::string> values) {
                TVarRecs arguments;
                for (const std::string& value : values) arguments.push_back(UTF8ToWide(value));
                return WideToUTF8(WideFormat(LanguageText(key), arguments));
              };
              const std::string cannotWrite = readOnly.WriteError();
              // Why a folder cannot be made in it, as the program words it.
              const std::string cannotMakeIn = cannotWrite == "Read-only file system"
                                                   ? "the disk that holds \"" + readOnly.Path().string() + "\" is read-only"
                                                   : "this user may not write in \"" + readOnly.Path().string() + "\"";

              struct Case {
                const char* what;
                TFSRadioButton* target;
                std::string name;  // the image's name or the DVD folder
                std::string tempFolder;
                bool needsReadOnly;
                std::string seen;  // the box; empty: the job starts
              };
              const std::string ro = readOnly.Path().string();
              const Case cases[] = {
                  {"an image under a folder's name", form->rbISO, (images / "holiday.iso").string(), "", false,
                   format(u"INF_ISOFile_IsFolder", {(images / "holiday.iso").string()})},
                  {"an image under a folder's name, written with a slash", form->rbISO,
                   (images / "holiday.iso").string() + "/", "", false,
                   format(u"INF_ISOFile_NotAFileName", {(images / "holiday.iso").string() + "/"})},
                  {"an image without its folder", form->rbISO, "holiday.iso", "", false,
                   format(u"INF_ISOFile_NotAFileName", {"holiday.iso"})},
                  // The image is written as its name with ".part" first: 257 characters here.
                  {"an image of a name with no room left for the written part's", form->rbISO,
                   (images / (std::string(248, 'a') + ".iso")).string(), "", false,
                   format(u"INF_ISOFolder_CannotWrite", {images.string(), "File name too long"})},
                  {"an image into a read-only folder", form->rbISO, ro + "/holiday.iso", "", true,
                   format(u"INF_ISOFolder_CannotWrite", {ro, cannotWrite})},
                  {"an image into a missing folder of a read-only one", form->rbISO, ro + "/new/holiday.iso", "", true,
                   format(u"INF_ISOFolder_CannotCreate", {ro + "/new", cannotMakeIn})},
                  {"a read-only DVD folder", form->rbDVDFolder, ro, "", true,
                   format(u"INF_DVDFolder_CannotWrite", {ro, cannotWrite})},
                  {"a read-only temporary folder", form->rbDVDFolder, (m_other / "dvd").string(), ro + "/", true,
                   format(u"INF_TempFolder_CannotWrite", {ro + "/", cannotWrite})},
                  {"an image with a name of its own", form->rbISO, (images / "holiday 2.iso").string(), "", false, ""},
              };
              for (const Case& c : cases) {
                SCOPED_TRACE(c.what);
                if (c.needsReadOnly && !readOnly.WhyNot().empty()) {
                  std::cout << "skipped, no read-only folder: " << c.what << "\n";
                  continue;
                }
                AppConfig.WriteString(u"System", u"TempPath", c.tempFolder.empty() ? temp : UTF8ToWide(c.tempFolder));
                Choose(form, c.target);
                if (c.target == form->rbISO) form->edtISOFileName->SetText(c.name);
                else form->beDVDOutDir->SetText(c.name);
                const size_t before = m_jobs.size();
                Dialogs boxes({kOk});
                Start(form);
                EXPECT_EQ(boxes.Seen(), c.seen.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.seen});
                EXPECT_EQ(m_jobs.size(), before + (c.seen.empty() ? 1 : 0));
              }
              EXPECT_TRUE(fs::is_directory(images / "holiday.iso"));
              AppConfig.WriteString(u"System", u"TempPath", temp);
            }),
            0);
}

// A folder of the job's below one this user may not enter (run as such a user) is refused at
// Start with that reason, in the program's words: the temporary folder (no longer taken for
// the home or the root), the DVD folder and the image's folder. Nothing starts.
TEST_F(BurnPage, StartSaysWhenAFolderIsOutOfThisUsersReach) {
  if (!app_test::GoOnAsAUser()) return;
  const fs::path locked = m_other / "locked";
  fs::create_directories(locked / "temp");
  fs::create_directories(locked / "dvd");
  fs::permissions(locked, fs::perms::none, fs::perm_options::replace);
  struct GiveBack {
    fs::path folder;
    ~GiveBack() { fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace); }
  } giveBack{locked};
  ASSERT_EQ(Run([&](TMainForm* form) {
              AddClip(form->Timelines()[0], 60);
              SetFreeSpace(form, 1e6, 1e6);
              form->ShowPage(kPageBurn, true);
              const WideString temp = AppConfig.ReadString(u"System", u"TempPath", u"");
              const std::string why = "this user may not open the folders that lead to it";
              auto format = [](const char16_t* key, const std::string& folder, const std::string& reason) {
                return WideToUTF8(WideFormat(LanguageText(key), {UTF8ToWide(folder), UTF8ToWide(reason)}));
              };
              struct Case {
                const char* what;
                TFSRadioButton* target;
                std::string name;  // the image's name or the DVD folder
                std::string tempFolder;
                std::string seen;
              };
              const std::string dvd = (locked / "dvd").string(), images = (locked / "images").string();
              const Case cases[] = {
                  {"the temporary folder", form->rbDVDFolder, (m_other / "dvd").string(), (locked / "temp").string() + "/",
                   format(u"INF_TempFolder_CannotWrite", (locked / "temp").string() + "/", why)},
                  {"a missing temporary folder", form->rbDVDFolder, (m_other / "dvd").string(),
                   (locked / "new temp").string() + "/", format(u"INF_TempFolder_CannotWrite", (locked / "new temp").string() + "/", why)},
                  {"the DVD folder", form->rbDVDFolder, dvd, "", format(u"INF_DVDFolder_CannotWrite", dvd, why)},
                  {"a missing DVD folder", form->rbDVDFolder, dvd + "/new", "",
                   format(u"INF_DVDFolder_CannotWrite", dvd + "/new", why)},
                  {"the image's folder", form->rbISO, images + "/holiday.iso", "",
                   format(u"INF_ISOFolder_CannotWrite", images, why)},
              };
              for (const Case& c : cases) {
                SCOPED_TRACE(c.what);
                AppConfig.WriteString(u"System", u"TempPath", c.tempFolder.empty() ? temp : UTF8ToWide(c.tempFolder));
                Choose(form, c.target);
                if (c.target == form->rbISO) form->edtISOFileName->SetText(c.name);
                else form->beDVDOutDir->SetText(c.name);
                const size_t before = m_jobs.size();
                Dialogs boxes({kOk});
                Start(form);
                EXPECT_EQ(boxes.Seen(), std::vector<std::string>{c.seen});
                EXPECT_EQ(m_jobs.size(), before);
              }
              AppConfig.WriteString(u"System", u"TempPath", temp);
            }),
            0);
}

TEST_F(BurnPage, OnlyTheAnswerToStartsDiscCheckStartsAJob) {
  ASSERT_EQ(Run([this](TMainForm* form) {
              AddClip(form->Timelines()[0], 60);
              SetFreeSpace(form, 1e6, 1e6);
              form->ShowPage(kPageBurn, true);
              Choose(form, form->rbDVD);
              // The engine lists its test drives: D: cannot be read, E: holds a blank disc.
              ASSERT_TRUE(RunUntil([&] { return form->cbDriver->Items()->Count() == 2; }));
              EXPECT_FALSE(form->lblDirverInfo->Visible());

              // An answer nobody waits for, and the overlay asked for with no check running.
              PostMessageW(form->Handle(), WM_DVDBURNER_EVENT, BN_EVENT_DISC_INFO, BN_DISC_USABLE);
              PostMessageW(form->Handle(), WM_SHOW_CHECKDISC, 0, 0);
              platform::testing::RunUntilIdle();
              EXPECT_TRUE(m_jobs.empty());
              EXPECT_FALSE(form->DiscCheckPending());

              // A drive without a readable disc: Yes checks again, No gives up.
              form->cbDriver->SetItemIndex(0);
              {
                Dialogs boxes({kYes, kNo});
                form->btnStartClick(form->btnStart);
                EXPECT_EQ(boxes.Seen(), (std::vector<std::string>{Text(u"INF_NotDVDDisk"), Text(u"INF_NotDVDDisk")}));
              }
              EXPECT_TRUE(m_jobs.empty());
              EXPECT_FALSE(form->DiscCheckPending());

              // A blank disc: the job starts from the engine's answer, with the drive.
              form->cbDriver->SetItemIndex(1);
              form->SEdtBurnTime->SetText("2");
              form->btnStartClick(form->btnStart);
              ASSERT_EQ(m_jobs.size(), 1u);
              EXPECT_EQ(m_jobs[0].Info.OutputType, TOutputType::Disc);
              EXPECT_EQ(m_jobs[0].Info.Drive, u"E:");
              EXPECT_EQ(m_jobs[0].Info.DriveIndex, 1);
              EXPECT_EQ(m_jobs[0].Info.DVDFolder, m_jobs[0].Info.TempPath);
              EXPECT_EQ(m_jobs[0].Copies, 2);
              EXPECT_FALSE(form->DiscCheckPending());
            }),
            0);
}

TEST_F(BurnPage, CopiesLabelAndTargetsKeepTheirRules) {
  ASSERT_EQ(Run([this](TMainForm* form) {
              AddClip(form->Timelines()[0], 60);
              form->acBurnerExecute(form->btnBurn);
              ASSERT_EQ(form->Page(), kPageBurn);
              // The engine that burns is named after its label's caption.
              EXPECT_EQ(form->lblBurnengine->Caption().rfind(u"Burning engine: libburn 1.", 0), 0u);

              // Copies run from 1 to 100; anything else falls back to the box's own value.
              const std::pair<const char*, const char*> copies[] = {
                  {"0", "1"}, {"007", "7"}, {"101", "100"}, {"", "1"}, {"x", "1"}, {"1", "1"}, {"100", "100"}, {"42", "42"}};
              for (const auto& [typed, kept] : copies) {
                form->SEdtBurnTime->SetText(typed);
                EXPECT_EQ(form->SEdtBurnTime->Text(), kept) << '"' << typed << '"';
              }
              // Typed, the number stays as typed until Enter ends it (the window takes Enter
              // through the application's hook).
              for (const auto& [typed, kept] : {std::pair{u"320", "100"}, std::pair{u"007", "7"}}) {
                form->SEdtBurnTime->SetFocus();
                form->SEdtBurnTime->SelectAll();
                platform::testing::TypeText(typed);
                Application->ProcessMessages();
                EXPECT_EQ(UTF8ToWide(form->SEdtBurnTime->Text()), typed);
                platform::testing::KeyPress(VK_RETURN);
                Application->ProcessMessages();
                EXPECT_EQ(form->SEdtBurnTime->Text(), kept);
              }

              // The label takes letters, digits and blanks, typed, up to 50 characters.
              form->edtLV->SetText("");
              form->edtLV->SetFocus();
              platform::testing::TypeText(u"My-Disc_2 ÄÖ/:é");
              platform::testing::RunUntilIdle();
              EXPECT_EQ(form->edtLV->Text(), "MyDisc2 ");
              platform::testing::KeyPress(VK_BACK);
              platform::testing::TypeText(std::u16string(60, u'a'));
              platform::testing::RunUntilIdle();
              EXPECT_EQ(form->edtLV->Text(), "MyDisc2" + std::string(43, 'a'));
              // Ctrl+A selects the whole label: what is typed then replaces it.
              platform::testing::TypeText(u"\x01" u"Urlaub 2026");
              platform::testing::RunUntilIdle();
              EXPECT_EQ(form->edtLV->Text(), "Urlaub 2026");

              // The first DVD folder is the documents folder's "Brantwell/DVD", made at once.
              const fs::path dvd = m_home / "Documents" / "Brantwell" / "DVD";
              EXPECT_FALSE(fs::exists(dvd));
              Choose(form, form->rbDVDFolder);
              EXPECT_TRUE(fs::is_directory(dvd));
              EXPECT_EQ(form->beDVDOutDir->Text(), dvd.string());
              EXPECT_EQ(AppConfig.ReadStringA("System", "DVDFolderOutPath", ""), dvd.string());
              EXPECT_TRUE(form->gbDVDFolder->Visible());
              EXPECT_FALSE(form->gbDVDOptions->Visible());
              EXPECT_FALSE(form->gbISOOptions->Visible());

              // The image's name is the project's: a typed one stays through the choice of
              // the image and every visit of the page; only an empty box gets a time-stamped
              // name in the image folder.
              form->edtISOFileName->SetText("/somewhere/else.iso");
              Choose(form, form->rbISO);
              EXPECT_EQ(form->edtISOFileName->Text(), "/somewhere/else.iso");
              EXPECT_TRUE(form->gbISOOptions->Visible());
              EXPECT_FALSE(form->gbDVDFolder->Visible());
              form->acEditExecute(form->btnEdit);
              form->acBurnerExecute(form->btnBurn);
              Choose(form, form->rbISO);
              EXPECT_EQ(form->edtISOFileName->Text(), "/somewhere/else.iso");
              for (const char* blank : {"", "  "}) {
                form->edtISOFileName->SetText(blank);
                Choose(form, form->rbISO);
                const std::string iso = form->edtISOFileName->Text();
                const std::string folder = AppConfig.ReadStringA("System", "ISOOutPath", "");
                EXPECT_EQ(fs::path(iso).parent_path(), fs::path(folder));
                EXPECT_TRUE(std::regex_match(fs::path(iso).filename().string(),
                                             std::regex(R"(\d{4}-\d\d-\d\d-\d{6}\.iso)")))
                    << iso;
              }

              // The larger disc type switches the gauge's scale.
              form->cbDVDType->SetItemIndex(1);
              form->cbDVDTypeChange(form->cbDVDType);
              EXPECT_EQ(form->gbDVDVolume->GaugeMode(), GMD9);
              form->cbDVDType->SetItemIndex(0);
              form->cbDVDTypeChange(form->cbDVDType);
              EXPECT_EQ(form->gbDVDVolume->GaugeMode(), GMD5);
            }),
            0);
}

TEST_F(BurnPage, AnEmptyTitleKeepsThePageClosedAndNamesIt) {
  ASSERT_EQ(Run([this](TMainForm* form) {
              AddClip(form->Timelines()[0], 60);
              form->CreateTitleTimeline();
              Dialogs boxes({kOk});
              form->acBurnerExecute(form->btnBurn);
              ASSERT_EQ(boxes.Seen().size(), 1u);
              EXPECT_EQ(boxes.Seen()[0], "Titleset2 has no clips yet. Add clips to it or remove it before you go on.");
              EXPECT_EQ(form->Page(), kPageEdit);
              EXPECT_FALSE(form->pnlBurnerView->Visible());
            }),
            0);
}

TEST_F(BurnPage, TheOpenButtonsHandTheFolderToTheDesktopMakingItFirst) {
  // A stand-in desktop handler first on PATH appends each folder it is given to a file.
  const fs::path bin = m_root / "bin", opened = m_root / "opened";
  fs::create_directories(bin);
  std::ofstream(bin / "xdg-open") << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << opened.string() << "'\n";
  fs::permissions(bin / "xdg-open", fs::perms::owner_all);
  ScopedEnv path("PATH", bin.string() + ":" + std::getenv("PATH"));
  ASSERT_EQ(Run([&](TMainForm* form) {
              const fs::path folder = m_other / "new dvd", isoFolder = m_other / "images";
              form->beDVDOutDir->SetText(folder.string());
              form->btnDVDOutDirClick(form->btnDVDOutDir);
              form->edtISOFileName->SetText((isoFolder / "a.iso").string());
              form->btnISOOutDirClick(form->btnISOOutDir);
              EXPECT_TRUE(fs::is_directory(folder));
              EXPECT_TRUE(fs::is_directory(isoFolder));
              // The two handlers run side by side: their lines may come in either order.
              auto lines = [&] {
                std::vector<std::string> got;
                std::istringstream in(app_test::ReadFile(opened));
                for (std::string line; std::getline(in, line);) got.push_back(line);
                std::sort(got.begin(), got.end());
                return got;
              };
              std::vector<std::string> expected{folder.string(), isoFolder.string()};
              std::sort(expected.begin(), expected.end());
              EXPECT_TRUE(RunUntil([&] { return lines() == expected; })) << app_test::ReadFile(opened);

              // A desktop without a file manager: the box says so and names the folder, whether
              // there is no handler program or the handler finds no program for folders (it ends
              // with 3, as xdg-open does).
              const std::string told =
                  WideToUTF8(WideFormat(LanguageText(u"INF_NoFileManager"), {UTF8ToWide(folder.string())}));
              const fs::path bare = m_root / "bare-bin";
              fs::create_directories(bare);
              for (const bool handler : {false, true}) {
                SCOPED_TRACE(handler ? "a handler that finds no file manager" : "no handler");
                if (handler) {
                  std::ofstream(bare / "xdg-open") << "#!/bin/sh\nexit 3\n";
                  fs::permissions(bare / "xdg-open", fs::perms::owner_all);
                }
                ScopedEnv noOpener("PATH", bare.string());
                Dialogs boxes({kOk});
                form->btnDVDOutDirClick(form->btnDVDOutDir);
                EXPECT_TRUE(RunUntil([&] { return !boxes.Seen().empty(); }, 10000));
                RunUntil([] { return false; }, 300);
                EXPECT_EQ(boxes.Seen(), std::vector<std::string>{told});
              }
            }),
            0);
}

TEST_F(BurnPage, MenuThumbnailsAreTakenOnceForFlaggedTitles) {
  ASSERT_EQ(Run([](TMainForm* form) {
              AddClip(form->Timelines()[0], 60);
              form->CreateTitleTimeline();
              AddClip(form->Timelines()[1], 60);
              auto firstTrack = [&](size_t title) { return TDGetTrack(GetTimelineDoc(form->Timelines()[title]), 1, 0); };
              EXPECT_FALSE(form->GenerateMenuThumbnails());
              // A title whose first clip changed asks for a new picture: every title gets one.
              TTSetIsMenuThumbnail(firstTrack(1), -1);
              EXPECT_TRUE(form->GenerateMenuThumbnails());
              EXPECT_EQ(TTGetIsMenuThumbnail(firstTrack(0)), 0);
              EXPECT_EQ(TTGetIsMenuThumbnail(firstTrack(1)), 0);
              for (TFSButton* button : {form->btnEdit, form->btnEffect, form->btnMenu, form->btnBurn, form->btnPreview})
                EXPECT_TRUE(button->Enabled()) << button->Name();
              EXPECT_FALSE(form->GenerateMenuThumbnails());
            }),
            0);
}

}  // namespace
