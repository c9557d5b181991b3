// The clip edit command on the main window made by the real start-up: the selected clip goes
// through the editor and back into the timeline, Cancel changes nothing, the effects and the
// watermark reach every clip when asked (the watermark at the same relative place), a trim
// moves the following clips, a missing file is refused; and the records' helpers.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>

#include "engines/QM_Timeline/TimelineApi.h"
#include "platform/kernel/Unicode.h"
#include "platform/testing/Watchdog.h"
#include "program/app/tests/PlayerTestSupport.h"
#include "program/engine/MediaTask.h"
#include "program/job/VideoEditForm.h"
#include "rtl/Strings.h"
#include "vcl/Application.h"

namespace {

namespace fs = std::filesystem;
using player_test::BoxCounter;

// Clips of one colour, `width` x `height`, `seconds` long.
class ClipFolder {
 public:
  ClipFolder() {
    m_path = fs::temp_directory_path() / ("brantwell-clipedit-" + std::to_string(getpid()));
    fs::create_directories(m_path);
  }
  ~ClipFolder() {
    std::error_code ignored;
    fs::remove_all(m_path, ignored);
  }
  fs::path Make(const std::string& name, const std::string& colour, int width, int height, double seconds) {
    const fs::path path = m_path / name;
    const std::string duration = std::to_string(seconds);
    const int status = player_test::RunProgram({"ffmpeg",
                                                "-nostdin",
                                                "-y",
                                                "-loglevel",
                                                "error",
                                                "-f",
                                                "lavfi",
                                                "-i",
                                                "color=c=" + colour + ":size=" + std::to_string(width) + "x" +
                                                    std::to_string(height) + ":rate=25:duration=" + duration,
                                                "-f",
                                                "lavfi",
                                                "-i",
                                                "sine=frequency=440:sample_rate=48000:duration=" + duration,
                                                "-ac",
                                                "2",
                                                "-c:v",
                                                "libx264",
                                                "-preset",
                                                "ultrafast",
                                                "-pix_fmt",
                                                "yuv420p",
                                                "-c:a",
                                                "aac",
                                                "-shortest",
                                                path.string()});
    return status == 0 ? path : fs::path();
  }

 private:
  fs::path m_path;
};

// Runs `edit` in the editor once it plays, from a timer of the editor's modal loop.
void WhenTheEditorPlays(std::function<void(TVideoEditForm&)> edit) {
  static std::function<void(TVideoEditForm&)> s_edit;
  static TVideoEditForm* s_form = nullptr;
  s_edit = std::move(edit);
  TVideoEditForm::OnShown = [](TVideoEditForm& form) {
    s_form = &form;
    SetTimer(nullptr, 0, 20, [](HWND, UINT, UINT_PTR id, DWORD) {
      if (!s_form || !s_form->Playing()) return;
      KillTimer(nullptr, id);
      TVideoEditForm* form = s_form;
      s_form = nullptr;
      s_edit(*form);
    });
  };
}

class ClipEditTest : public player_test::PlayerWindowTest {
 protected:
  void TearDown() override {
    TVideoEditForm::OnShown = nullptr;
    PlayerWindowTest::TearDown();
  }
  // The file as a clip with its task, at the end of the current title.
  static EngineHandle Append(TMainForm* main, const fs::path& file) {
    const EngineHandle clip = main->MakeClipForFile(platform::Utf8ToUtf16(file.string()));
    EXPECT_NE(clip, 0u);
    const EngineHandle track = TDGetTrack(main->GetCurrentTimelineDoc(), kTimelineVideoTrack, 0);
    TTInsertClipIndex(track, clip, -1);
    TCRelease(clip);
    UpdateTimeline(main->Timelines().at(static_cast<size_t>(main->CurrentTitle())));
    return TTGetClip(track, TTGetClipCount(track) - 1);
  }
};

TEST_F(ClipEditTest, CancelLeavesTheClipsAndOkWritesThemBack) {
  platform::testing::Watchdog watchdog(std::chrono::seconds(180));
  ClipFolder folder;
  const fs::path small = folder.Make("small.mp4", "red", 720, 480, 3.0);
  const fs::path large = folder.Make("large.mp4", "blue", 1440, 1080, 2.0);
  ASSERT_FALSE(small.empty() || large.empty());
  Run([&](TMainForm* main) {
    const EngineHandle first = Append(main, small);
    const EngineHandle second = Append(main, large);
    TCSetBrightness(second, -20);
    TCSetFilterFlag(second, 1);
    main->TimelineElementSelected(first);
    const double secondBegins = TCGetBeginTime(second);
    EXPECT_NEAR(secondBegins, 3.0, 0.05);

    // Cancel: the editor's changes stay out of the timeline.
    WhenTheEditorPlays([](TVideoEditForm& form) {
      form.tbBrightness->SetPosition(60);
      form.cbEffect->SetItemIndex(3);
      form.chbApplyEffect->SetChecked(true);
      form.SetModalResult(mrCancel);
    });
    main->btnClipEditClick(main->btnClipEdit);
    EXPECT_EQ(TCGetBrightness(first), 0);
    EXPECT_EQ(TCGetBrightness(second), -20);
    EXPECT_EQ(TCGetFilterFlag(first), 0);
    EXPECT_EQ(TCGetWaterMarkData(first), nullptr);

    // OK: effects to every clip, a text watermark to every clip at the same relative place,
    // a crop, a flip and a trim of the selected clip.
    int textHeight = 0;
    WhenTheEditorPlays([&](TVideoEditForm& form) {
      form.tbBrightness->SetPosition(30);
      form.cbEffect->SetItemIndex(3);
      form.chbApplyEffect->SetChecked(true);
      form.seCropLeft->SetValue(8);
      form.btnHorzFlipClick(form.btnHorzFlip);
      form.chbWatermark->Click();
      form.rbTextWM->Click();
      form.edtMarkText->SetText("Mark");
      form.sedMarkImageWidth->SetText("72");
      textHeight = form.WatermarkRect().Height();
      form.sedMarkLeft->SetText("36");
      form.chbApplyWatermark->SetChecked(true);
      char16_t enter = u'\r';
      form.meCutStart->SetText("00:00:01");
      form.meCutTimeKeyPress(form.meCutStart, enter);
      enter = u'\r';
      form.meCutEnd->SetText("00:00:02");
      form.meCutTimeKeyPress(form.meCutEnd, enter);
      form.btnOkClick(form.btnOk);
    });
    main->btnClipEditClick(main->btnClipEdit);

    for (EngineHandle clip : {first, second}) {
      EXPECT_EQ(TCGetBrightness(clip), 30);
      EXPECT_EQ(TCGetFilterFlag(clip), 4);
    }
    const TTimelineCropRect* crop = TCGetCropRect(first);
    ASSERT_NE(crop, nullptr);
    EXPECT_EQ(crop->left, 8);
    EXPECT_EQ(crop->right, 720);
    EXPECT_EQ(TCGetFlipFlag(first), 1);
    EXPECT_EQ(TCGetFlipFlag(second), 0);  // not an effect: the selected clip's only
    EXPECT_DOUBLE_EQ(TCGetPhysicalBegin(first), 1.0);
    EXPECT_DOUBLE_EQ(TCGetLength(first), 1.0);
    EXPECT_NEAR(TCGetBeginTime(second), secondBegins - 2.0, 0.05);  // the next clip moved up
    EXPECT_EQ(WideToUTF8(main->lblClipLength->Caption()), "00:00:01");

    const TWaterMarkData* mark = TCGetWaterMarkData(first);
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->enabled, 1);
    EXPECT_EQ(mark->kind, 1);
    EXPECT_EQ(mark->width, 72);
    EXPECT_EQ(mark->left, 36);
    EXPECT_EQ(std::u16string(mark->text), u"Mark");
    const TWaterMarkData* scaled = TCGetWaterMarkData(second);
    ASSERT_NE(scaled, nullptr);
    EXPECT_EQ(scaled->width, 144);
    EXPECT_EQ(scaled->left, 72);
    EXPECT_EQ(scaled->height, static_cast<int>(std::nearbyint(1080.0 * textHeight / 480.0)));
  });
}

// A clip whose file is gone gets the message; one without a task (no identifier the task list
// knows) is left alone, with a log line.
TEST_F(ClipEditTest, AClipWhoseFileIsGoneOrWithoutATaskIsNotEdited) {
  platform::testing::Watchdog watchdog(std::chrono::seconds(120));
  ClipFolder folder;
  const fs::path clipFile = folder.Make("gone.mp4", "green", 320, 240, 1.0);
  ASSERT_FALSE(clipFile.empty());
  Run([&](TMainForm* main) {
    const EngineHandle clip = Append(main, clipFile);
    main->TimelineElementSelected(clip);
    fs::remove(clipFile);
    bool opened = false;
    TVideoEditForm::OnShown = [&](TVideoEditForm& form) {
      opened = true;
      form.SetModalResult(mrCancel);
    };
    BoxCounter boxes;
    main->btnClipEditClick(main->btnClipEdit);
    EXPECT_FALSE(opened);
    EXPECT_EQ(boxes.Shown(), 1);

    const fs::path other = folder.Make("untasked.mp4", "blue", 320, 240, 1.0);
    ASSERT_FALSE(other.empty());
    const EngineHandle untasked = player_test::AddFileClip(main, other, 1.0);
    main->TimelineElementSelected(untasked);
    main->btnClipEditClick(main->btnClipEdit);
    EXPECT_FALSE(opened);
    EXPECT_EQ(boxes.Shown(), 1);
  });
}

// The records' helpers: the texts are cut to their fields and end in a zero; the relative
// place of a video of no size is nothing.
TEST(ClipEditRecords, WatermarkRecordAndRelativePlace) {
  TMediaTaskMgr tasks;
  TMediaTask* task = tasks.TaskList()->Add(u"/videos/a.mp4", 0);
  task->SetOverlayEnabled(true);
  task->OverlayKind = 1;
  task->OverlayText = WideString(2000, u'x');
  task->OverlayFont->SetName(std::string(300, 'F'));
  task->OverlayLeft = 36;
  task->OverlayTop = 48;
  task->OverlayWidth = 72;
  task->OverlayHeight = 24;
  TWaterMarkData record;
  std::memset(&record, 0xAB, sizeof record);
  TMainForm::FillWatermarkRecord(*task, record);
  EXPECT_EQ(record.enabled, 1);
  EXPECT_EQ(std::u16string(record.text).size(), 1023u);
  EXPECT_EQ(record.text[1023], 0);
  EXPECT_EQ(std::u16string(record.fontName).size(), 127u);
  EXPECT_EQ(record.imageFile[0], 0);
  EXPECT_EQ(record.left, 36);
  float relative[4] = {1, 1, 1, 1};
  TMainForm::GetWatermarkRelRect(*task, relative);  // no video information
  EXPECT_EQ(relative[0] + relative[1] + relative[2] + relative[3], 0.0f);
  task->VideoInfo.Width = 720;
  task->VideoInfo.Height = 480;
  TMainForm::GetWatermarkRelRect(*task, relative);
  EXPECT_FLOAT_EQ(relative[0], 0.05f);
  EXPECT_FLOAT_EQ(relative[1], 0.1f);
  EXPECT_FLOAT_EQ(relative[2], 0.05f);
  EXPECT_FLOAT_EQ(relative[3], 0.1f);
}

}  // namespace
