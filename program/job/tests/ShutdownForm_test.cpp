// The shut-down at the end of a job: the countdown window on the manual clock, and whole jobs
// with "shut down when done" against a stand-in login manager on a private system bus.

#include "program/job/ShutdownForm.h"

#include <atomic>
#include <thread>

#include "JobWindowTestSupport.h"
#include "platform/testing/LoginManagerStandIn.h"
#include "platform/testing/Watchdog.h"

namespace {

using namespace jobwindow;
namespace pt = platform::testing;

class ShutdownTest : public JobWindowTest {
 protected:
  void TearDown() override {
    TShutdownForm::OnShown = nullptr;
    pt::UseManualClock(false);
    JobWindowTest::TearDown();
  }
};

TEST_F(ShutdownTest, TheCountdownRunsSixtySecondsOnTheClockThenShutsDown) {
  pt::UseManualClock(true);
  std::unique_ptr<TShutdownForm> form(TCustomForm::Create<TShutdownForm>(nullptr));
  form->Show();
  EXPECT_EQ(WideToUTF8(form->lblPrompt->Caption()), WideToUTF8(WideFormat(LanguageText(u"INF_Shutdown_Prompt"), {60})));
  for (int second = 1; second < 60; ++second) {
    pt::AdvanceClock(1000);
    ASSERT_TRUE(pt::RunUntilIdle());
  }
  EXPECT_EQ(form->SecondsLeft(), 1);
  EXPECT_EQ(form->ModalResult(), mrNone);
  pt::AdvanceClock(1000);
  ASSERT_TRUE(pt::RunUntilIdle());
  EXPECT_EQ(form->SecondsLeft(), 0);
  EXPECT_EQ(form->ModalResult(), mrOk);
}

// A finished job with "shut down when done": the login manager is asked to power off once,
// interactively, after the countdown; never after Cancel; a refusal is shown with its reason.
TEST_F(ShutdownTest, AFinishedJobPowersOffAfterTheCountdownUnlessCancelled) {
  pt::Watchdog watchdog(std::chrono::seconds(120));
  const std::string clip = Clip("short", "testsrc", 1.0);
  ASSERT_FALSE(clip.empty());
  Titles titles;
  titles.Add({clip}, 1.0);
  enum class Answer { RunOut, Cancel, Refused };
  for (Answer answer : {Answer::RunOut, Answer::Cancel, Answer::Refused}) {
    SCOPED_TRACE(static_cast<int>(answer));
    MessageBoxes() = {};
    // A short folder: the bus's socket path has a length limit.
    pt::LoginManagerStandIn login(fs::temp_directory_path() /
                                  ("jb-" + std::to_string(getpid()) + "-" + std::to_string(static_cast<int>(answer))));
    ASSERT_TRUE(login.Ok()) << login.Error();
    if (answer == Answer::Refused) login.Refuse("org.freedesktop.DBus.Error.AccessDenied", "Not allowed by policy");
    // The clock runs fast while the countdown shows (the manual clock may be advanced from
    // any thread); Cancel is clicked as it shows.
    std::atomic<bool> counting{false}, done{false};
    TShutdownForm::OnShown = [&](TShutdownForm& form) {
      if (answer == Answer::Cancel) form.btnCancelClick(form.btnCancel);
      else counting = true;
    };
    pt::UseManualClock(true);
    std::thread clock([&] {
      while (!done) {
        if (counting) pt::AdvanceClock(1000);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    });
    fs::remove_all(folder / "dvd");
    const TJobOutcome outcome = RunJob(Info(TOutputType::DvdFolder), titles.Handles(), 1, {},
                                       [](TConverterForm& form) { form.cbShut->SetChecked(true); });
    done = true;
    clock.join();
    pt::UseManualClock(false);
    EXPECT_EQ(outcome, TJobOutcome::Succeeded) << endText;
    const auto calls = login.Calls();
    if (answer == Answer::Cancel) {
      EXPECT_TRUE(calls.empty());
    } else {
      ASSERT_EQ(calls.size(), 1u);
      EXPECT_EQ(calls[0].method, "PowerOff");
      EXPECT_TRUE(calls[0].interactive);
    }
    if (answer == Answer::Cancel) {
      EXPECT_EQ(BoxTexts(), std::vector<std::string>{Text(u"INF_BurnDVDFolderSuccess")});
    } else if (answer == Answer::Refused) {
      ASSERT_EQ(MessageBoxes().shown.size(), 1u);
      EXPECT_NE(MessageBoxes().shown[0].text.find(Text(u"INF_BurnDVDFolderSuccess")), std::string::npos);
      EXPECT_NE(MessageBoxes().shown[0].text.find("Not allowed by policy"), std::string::npos)
          << MessageBoxes().shown[0].text;
    } else {
      EXPECT_TRUE(MessageBoxes().shown.empty()) << "no end box when shutting down";
    }
  }
}

}  // namespace
