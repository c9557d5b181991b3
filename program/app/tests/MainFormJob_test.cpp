// The job window over the real main window on the headless display: minimising it takes the
// whole program to the task bar (the main window, disabled by the job's modal loop, enabled
// so that it can be minimised), and the program's coming back to the desktop disables the
// main window again while the job runs on to its end.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <utility>
#include <memory>
#include <string>

#include "engines/QM_Timeline/TimelineApi.h"
#include "engines/media/testing/MediaFixtures.h"
#include "platform/kernel/Unicode.h"
#include "platform/testing/Synthetic.h"
#include "platform/testing/Watchdog.h"
#include "platform/user/WinUser.h"
#include "program/app/MainForm.h"
#include "program/app/Startup.h"
#include "program/app/tests/ScratchProgramTest.h"
#include "program/core/Config.h"
#include "program/job/ConverterForm.h"
#include "rtl/Strings.h"

namespace {

namespace fs = std::filesystem;
using platform::testing::RunUntilIdle;

class JobOverMainWindow : public app_test::ScratchProgramTest {
 protected:
  void SetUp() override {
    ScratchProgramTest::SetUp();
    MakeProgramFolder();
  }
};

TEST_F(JobOverMainWindow, MinimisingTheJobTakesTheMainWindowAlongAndComingBackDisablesItAgain) {
  platform::testing::Watchdog watchdog(std::chrono::seconds(120));
  const std::string clip = engines::media::testing::Fixture("h264_aac.mp4");
  ASSERT_FALSE(clip.empty());
  const fs::path dvd = m_root / "dvd";
  bool checked = false;
  TJobOutcome outcome = TJobOutcome::Cancelled;
  TStartupSeams seams;
  seams.ProgramFileName = "brantwell";
  seams.MainFormShown = [&](TCustomForm* shown) {
    auto* main = dynamic_cast<TMainForm*>(shown);
    ASSERT_NE(main, nullptr);
    const EngineHandle track = TDGetTrack(GetTimelineDoc(main->Timelines()[0]), kTimelineVideoTrack, 0);
    const EngineHandle added = TCCreate(kTimelineVideoClip);
    TCSetFileName(added, platform::Utf8ToUtf16(clip).c_str());
    TCSetPhysicalBegin(added, 0.0);
    TCSetPhysicalLength(added, 1.0);
    TTInsertClipIndex(track, added, -1);
    TCRelease(added);

    TBurnInfo info;
    info.TempPath = UTF8ToWide((m_root / "temp").string() + "/");
    fs::create_directories(m_root / "temp");
    info.OutputType = TOutputType::DvdFolder;
    info.DVDFolder = UTF8ToWide(dvd.string());
    fs::create_directories(dvd);
    std::unique_ptr<TConverterForm> job(
        TConverterForm::CreateJob(main->Handle(), info, 1, 1000000, {main->Timelines()[0]}));
    TConverterForm* window = job.get();
    // The encoding is paused at its first report, and the window is minimised from the
    // modal loop once it runs.
    static std::function<void()> s_check;
    window->OnStageProgress = [&](TJobStage stage, int) {
      if (s_check || checked || stage != TJobStage::Encoding) return;
      window->btnPauseClick(window->btnPause);
      s_check = [&] {
        checked = true;
        // The one title, named as the user knows it, with its clip.
        EXPECT_EQ(WideToUTF8(window->lblCurrFileName->Caption()), "Encoding Title 1 (1 clip)");
        // The job's modal loop keeps the main window disabled.
        EXPECT_FALSE(IsWindowEnabled(main->Handle()));
        SendMessageW(window->Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
        RunUntilIdle();
        EXPECT_TRUE(IsIconic(window->Handle()));
        EXPECT_TRUE(IsWindowEnabled(main->Handle()));
        EXPECT_EQ(main->WindowState(), wsMinimized);
        // The user comes back to the program: the job window is restored and the main
        // window is locked again.
        platform::testing::SimulateDesktopActivation(false);
        RunUntilIdle();
        ShowWindow(window->Handle(), SW_RESTORE);
        platform::testing::SimulateDesktopActivation(true);
        RunUntilIdle();
        EXPECT_FALSE(IsWindowEnabled(main->Handle()));
        window->btnPauseClick(window->btnPause);
      };
    };
    const UINT_PTR checker = SetTimer(nullptr, 0, 20, [](HWND, UINT, UINT_PTR, DWORD) {
      if (!s_check) return;
      const auto check = std::exchange(s_check, nullptr);
      check();
    });
    // The end box is answered from the keyboard.
    const UINT_PTR timer = SetTimer(nullptr, 0, 20, [](HWND, UINT, UINT_PTR, DWORD) {
      const HWND box = FindWindowW(u"#32770", nullptr);
      if (box && IsWindowVisible(box) && IsWindowEnabled(box)) platform::testing::KeyPress(VK_RETURN);
    });
    window->ShowModal();
    KillTimer(nullptr, timer);
    KillTimer(nullptr, checker);
    outcome = window->Outcome();
    job.reset();
    MainFormCanClose = true;
    const UINT_PTR answerNo = SetTimer(nullptr, 0, 20, [](HWND, UINT, UINT_PTR id, DWORD) {
      const HWND box = FindWindowW(u"#32770", nullptr);
      if (!box || !IsWindowVisible(box)) return;
      KillTimer(nullptr, id);
      platform::testing::KeyPress(VK_RIGHT);
      platform::testing::KeyPress(VK_RETURN);
    });
    (void)answerNo;
    main->Close();
  };
  ASSERT_EQ(RunBrantwell(seams), 0);
  EXPECT_TRUE(checked);
  EXPECT_EQ(outcome, TJobOutcome::Succeeded);
  EXPECT_TRUE(fs::exists(dvd / "VIDEO_TS" / "VIDEO_TS.IFO"));
}

}  // namespace
