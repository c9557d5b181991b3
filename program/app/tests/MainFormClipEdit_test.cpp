// The clip edit command on the main window made by the real start-up: the selected clip goes
// through the editor and back into the timeline, Cancel changes nothing, the effects and the
// watermark reach every clip when asked (the watermark at the same relative place), a trim
// moves the following clips, a missing file is refused; and the records' helpers.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engines/QM_OutputCtrl/testing/DiscTitles.h"
#include "engines/QM_Timeline/TimelineApi.h"
#include "platform/kernel/Unicode.h"
#include "platform/testing/Pictures.h"
#include "platform/testing/Synthetic.h"
#include "platform/testing/Watchdog.h"
#include "program/app/tests/PlayerTestSupport.h"
#include "program/engine/MediaTask.h"
#include "program/engine/MediaPlayer.h"
#include "program/job/ConverterForm.h"
#include "program/job/MediaPlayerView.h"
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
  const fs::path& Path() const { return m_path; }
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
    const HWND storyboard = GetTimelineHwnd(main->Timelines().at(static_cast<size_t>(main->CurrentTitle())));
    platform::testing::RunUntilIdle();
    const platform::testing::Image untrimmed = platform::testing::ReadWindow(storyboard);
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

    // The storyboard shows the trimmed clip at once: what it shows is what a full repaint draws.
    platform::testing::RunUntilIdle();
    const platform::testing::Image shown = platform::testing::ReadWindow(storyboard);
    RedrawWindow(storyboard, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    const platform::testing::Comparison whole =
        platform::testing::CompareImages(platform::testing::ReadWindow(storyboard), shown);
    EXPECT_TRUE(whole.same) << "the storyboard still shows the clip untrimmed: " << whole.message;
    EXPECT_FALSE(platform::testing::CompareImages(untrimmed, shown).same);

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

// ---- end to end ---------------------------------------------------------------------------

// 4 s of 720 x 480 at 29.97 fps, red and blue halves, a tone and one subtitle through it all.
fs::path SubtitledClip(const fs::path& folder) {
  const fs::path srt = folder / "cues.srt", clip = folder / "subtitled.mkv";
  std::ofstream(srt) << "1\n00:00:00,000 --> 00:00:04,000\nHello\n";
  const int status = player_test::RunProgram(
      {"ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-f", "lavfi", "-i",
       "color=c=red:size=720x480:rate=30000/1001:duration=4,drawbox=x=360:y=0:w=360:h=480:c=blue:t=fill", "-f",
       "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=4", "-i", srt.string(), "-map", "0:v", "-map",
       "1:a", "-map", "2:s", "-ac", "2", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a",
       "aac", "-c:s", "srt",
       // Not -shortest: the subtitle input ends after its one cue.
       "-t", "4", clip.string()});
  return status == 0 ? clip : fs::path();
}

// The picture of `vob` at `seconds`, scaled to width x height, as BGRA rows; empty on failure.
std::vector<uint32_t> DecodedFrame(const fs::path& vob, double seconds, int width, int height, const fs::path& scratch) {
  const fs::path raw = scratch / "frame.bgra";
  if (player_test::RunProgram({"ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-ss", std::to_string(seconds), "-i",
                               vob.string(), "-frames:v", "1", "-vf",
                               "scale=" + std::to_string(width) + ":" + std::to_string(height), "-f", "rawvideo",
                               "-pix_fmt", "bgra", raw.string()}) != 0)
    return {};
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
  std::ifstream in(raw, std::ios::binary);
  in.read(reinterpret_cast<char*>(pixels.data()), static_cast<std::streamsize>(pixels.size() * 4));
  return in.gcount() == static_cast<std::streamsize>(pixels.size() * 4) ? pixels : std::vector<uint32_t>{};
}

double Psnr(const platform::testing::Image& view, int top, const std::vector<uint32_t>& decoded, int width, int height) {
  double squares = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const uint32_t a = view.At(x, top + y), b = decoded[static_cast<size_t>(y) * width + x];
      for (int shift : {0, 8, 16}) {
        const double d = double((a >> shift) & 0xFF) - double((b >> shift) & 0xFF);
        squares += d * d;
      }
    }
  const double mse = squares / (3.0 * width * height);
  return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// Handles the program's messages (through the application, as its loops do) for `ms`.
void Pump(int ms) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < until) {
    Application->ProcessMessages();
    usleep(2000);
  }
}

// A clip given a crop, the negative effect, a flip, a trim, a text watermark and a subtitle
// in the user's style by the clip edit command, as the user does it in the editor, goes
// through the job to a DVD folder: the command wrote every setting back into the clip (the
// subtitle's record too), and the title's picture is what the editor's result view showed.
TEST_F(ClipEditTest, TheJobEncodesWhatTheCommandWroteBackFromTheEditor) {
  platform::testing::Watchdog watchdog(std::chrono::seconds(300));
  ClipFolder folder;
  const fs::path clipFile = SubtitledClip(folder.Path());
  ASSERT_FALSE(clipFile.empty()) << "ffmpeg could not make the clip";
  const fs::path dvd = m_root / "dvd";
  platform::testing::Image view;
  TJobOutcome outcome = TJobOutcome::Cancelled;
  Run([&](TMainForm* main) {
    main->rb43->SetChecked(true);  // the job's disc below
    const EngineHandle clip = Append(main, clipFile);
    main->TimelineElementSelected(clip);
    WhenTheEditorPlays([&](TVideoEditForm& form) {
      form.cbZoom->SetItemIndex(1);  // full screen: stretched to the frame, as the title's frame holds it
      form.chbKeepRatio->Click();    // a crop of its own shape
      form.seCropLeft->SetValue(40);
      form.seCropTop->SetValue(24);
      form.seCropWidth->SetValue(640);
      form.seCropHeight->SetValue(432);
      form.cbZoomChange(form.cbZoom);
      form.cbEffect->SetItemIndex(3);
      form.cbEffectChange(form.cbEffect);
      form.btnHorzFlipClick(form.btnHorzFlip);
      form.chbWatermark->Click();
      form.rbTextWM->Click();
      form.edtMarkText->SetText("Brantwell");
      form.sedMarkLeft->SetText("40");
      form.sedMarkTop->SetText("40");
      form.chbSubTitle->Click();
      form.chbSubTitleUserStyle->Click();
      form.SubTitleFontDialog()->Font()->SetColor(clYellow);
      form.sedSubTitleX->SetText("200");
      form.sedSubTitleY->SetText("380");
      for (auto [edit, time] : {std::pair{form.meCutStart, "00:00:01"}, std::pair{form.meCutEnd, "00:00:03"}}) {
        char16_t enter = u'\r';
        edit->SetText(time);
        form.meCutTimeKeyPress(edit, enter);
      }
      // Paused on 1 s (the subtitle stream reopened the clip), the result view as it shows.
      TMediaPlayer* player = form.Player();
      if (player->State() == psPlaying) form.btnPlayClick(form.btnPlay);
      for (int i = 0; i < 500 && player->State() != psPaused; ++i) Pump(10);
      player->Seek(kSeekExactFrame, 1.0);
      Pump(300);
      form.OutputWindow->SetCropVisible(false);  // the watermark's frame is no part of the picture
      player->Update();
      Pump(250);
      RedrawWindow(form.OutputWindow->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
      view = platform::testing::ReadWindow(form.OutputWindow->Handle());
      form.btnOkClick(form.btnOk);
    });
    main->btnClipEditClick(main->btnClipEdit);

    // What the command wrote back.
    EXPECT_NEAR(TDGetLength(main->GetCurrentTimelineDoc()), 2.0, 0.001);
    EXPECT_EQ(TCGetFilterFlag(clip), 4);
    EXPECT_EQ(TCGetFlipFlag(clip), 1);
    const TWaterMarkData* mark = TCGetWaterMarkData(clip);
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->kind, 1);
    EXPECT_EQ(std::u16string(mark->text), u"Brantwell");
    const TClipSubPicRec* subtitle = TCGetClipSubPicRec(clip);
    ASSERT_NE(subtitle, nullptr);
    EXPECT_EQ(subtitle->shown, 1);
    EXPECT_NE(subtitle->streamId, 0);
    EXPECT_EQ(subtitle->ownStyle, 0) << "the user's style";
    EXPECT_EQ(static_cast<uint32_t>(subtitle->textColor), ColorToRGB(clYellow));
    EXPECT_EQ(subtitle->x, 200);
    EXPECT_EQ(subtitle->y, 380);

    // The job over the main window's title; its end box is answered from the keyboard.
    TBurnInfo info;
    info.TempPath = UTF8ToWide((m_root / "temp").string() + "/");
    fs::create_directories(m_root / "temp");
    fs::create_directories(dvd);
    info.OutputType = TOutputType::DvdFolder;
    info.DVDFolder = UTF8ToWide(dvd.string());
    info.VolumeLabel = u"HOLIDAY";
    info.TVStandard = 0;
    info.Aspect = 0;
    info.VideoBitrate = 4000;
    info.MaxBitrate = 4800;
    std::unique_ptr<TConverterForm> job(TConverterForm::CreateJob(main->Handle(), info, 1, 100000000, {main->Timelines()[0]}));
    const UINT_PTR answer = SetTimer(nullptr, 0, 20, [](HWND, UINT, UINT_PTR, DWORD) {
      const HWND box = FindWindowW(u"#32770", nullptr);
      if (box && IsWindowVisible(box) && IsWindowEnabled(box)) platform::testing::KeyPress(VK_RETURN);
    });
    job->ShowModal();
    KillTimer(nullptr, answer);
    outcome = job->Outcome();
  });
  ASSERT_EQ(outcome, TJobOutcome::Succeeded);
  const std::vector<double> seconds = outputctrl::testing::TitleSeconds(dvd.string());
  ASSERT_EQ(seconds.size(), 1u);
  EXPECT_NEAR(seconds[0], 2.0, 1.0 / 29.97 + 0.001);

  // The view shows the 720 x 480 frame as the 4:3 disc does: 400 x 300, the whole view.
  ASSERT_EQ(view.width, 400);
  ASSERT_EQ(view.height, 300);
  const std::vector<uint32_t> decoded = DecodedFrame(dvd / "VIDEO_TS" / "VTS_01_1.VOB", 1.0, 400, 300, folder.Path());
  ASSERT_FALSE(decoded.empty());
  platform::testing::SavePng(view, BRANTWELL_TEST_BIN_DIR "/clip-edit-result-view.png");
  platform::testing::SavePng(platform::testing::Image{400, 300, decoded}, BRANTWELL_TEST_BIN_DIR "/clip-edit-dvd-frame.png");
  const double psnr = Psnr(view, 0, decoded, 400, 300);
  std::printf("end to end: PSNR %.1f dB between the result view and the disc's frame\n", psnr);
  EXPECT_GE(psnr, 30.0);
}

// A 4:3 clip on a 16:9 disc: the editor's result view shows each resize style as the disc will,
// the 16:9 frame with the picture placed in it: whole between black bars ("Keep original",
// "4:3"), stretched over the frame ("Full screen", "16:9"), or across the frame's width with its
// top and bottom cut ("Letter box", "Pan&Scan"). Each shows as soon as it is chosen in the
// paused editor. The white circle of the grey 640 x 480 picture (its diameter 0.6 of the
// picture's height) tells the picture's shape and size.
TEST_F(ClipEditTest, TheResultViewShowsEachResizeStyleAsTheDiscWill) {
  platform::testing::Watchdog watchdog(std::chrono::seconds(180));
  ClipFolder folder;
  const fs::path clipFile = folder.Path() / "circle.mp4";
  ASSERT_EQ(player_test::RunProgram({"ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-f", "lavfi", "-i",
                                     "color=c=0x808080:size=640x480:rate=25:duration=2,format=gray,"
                                     "geq=lum='if(lt(hypot(X-W/2\\,Y-H/2)\\,144)\\,235\\,128)'",
                                     "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", clipFile.string()}),
            0);
  struct Shown {
    int pictureLeft, pictureTop, pictureWidth, pictureHeight;  // the grey, in view pixels
    int circleWidth, circleHeight;
  };
  struct Case {
    int style;
    const char* name;
    Shown expected;
  };
  // The 400 x 300 view shows the 16:9 frame as 400 x 225, 37 rows down.
  const Case cases[] = {
      {0, "keep-original", {50, 37, 300, 225, 135, 135}}, {1, "full-screen", {0, 37, 400, 225, 180, 135}},
      {2, "16x9", {0, 37, 400, 225, 180, 135}},           {3, "4x3", {50, 37, 300, 225, 135, 135}},
      {4, "letter-box", {0, 37, 400, 225, 180, 180}},      {5, "pan-scan", {0, 37, 400, 225, 180, 180}},
  };
  std::vector<Shown> shown;
  TRect watermarkFrame;
  Run([&](TMainForm* main) {
    main->rb169->SetChecked(true);
    const EngineHandle clip = Append(main, clipFile);
    main->TimelineElementSelected(clip);
    WhenTheEditorPlays([&](TVideoEditForm& form) {
      TMediaPlayer* player = form.Player();
      if (player->State() == psPlaying) form.btnPlayClick(form.btnPlay);
      for (int i = 0; i < 500 && player->State() != psPaused; ++i) Pump(10);
      for (const Case& c : cases) {
        form.cbZoom->SetItemIndex(c.style);
        form.cbZoomChange(form.cbZoom);
        // The paused picture is drawn again by the player's thread: the view is read until it
        // shows the style (ten seconds at most, for a busy machine), and what it showed last is
        // checked below.
        Shown last{};
        platform::testing::Image view;
        for (int attempt = 0; attempt < 100; ++attempt) {
          Pump(100);
          RedrawWindow(form.OutputWindow->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
          view = platform::testing::ReadWindow(form.OutputWindow->Handle());
          // The boxes of the grey and of the white.
          auto box = [&](int threshold) {
            int left = view.width, top = view.height, right = -1, bottom = -1;
            for (int y = 0; y < view.height; ++y)
              for (int x = 0; x < view.width; ++x) {
                const uint32_t p = view.At(x, y);
                if (int((p >> 16) & 0xFF) + int((p >> 8) & 0xFF) + int(p & 0xFF) > 3 * threshold) {
                  left = std::min(left, x), right = std::max(right, x);
                  top = std::min(top, y), bottom = std::max(bottom, y);
                }
              }
            return std::array<int, 4>{left, top, right - left + 1, bottom - top + 1};
          };
          const auto grey = box(72), white = box(190);
          last = {grey[0], grey[1], grey[2], grey[3], white[2], white[3]};
          const Shown& e = c.expected;
          if (std::abs(last.pictureLeft - e.pictureLeft) <= 2 && std::abs(last.pictureTop - e.pictureTop) <= 2 &&
              std::abs(last.pictureWidth - e.pictureWidth) <= 3 && std::abs(last.pictureHeight - e.pictureHeight) <= 3 &&
              std::abs(last.circleWidth - e.circleWidth) <= 4 && std::abs(last.circleHeight - e.circleHeight) <= 4)
            break;
        }
        platform::testing::SavePng(view, BRANTWELL_TEST_BIN_DIR "/clip-edit-style-" + std::string(c.name) + ".png");
        shown.push_back(last);
      }
      // A watermark at the picture's top left corner: its frame in the view lies there too,
      // beside the bar, where the disc shows the watermark.
      form.cbZoom->SetItemIndex(0);
      form.cbZoomChange(form.cbZoom);
      form.chbWatermark->Click();
      form.rbTextWM->Click();
      form.edtMarkText->SetText("Mark");
      form.sedMarkLeft->SetText("0");
      form.sedMarkTop->SetText("0");
      Pump(300);
      watermarkFrame = form.OutputWindow->CropControl()->CropRect();
      form.SetModalResult(mrCancel);
    });
    main->btnClipEditClick(main->btnClipEdit);
  });
  ASSERT_EQ(shown.size(), std::size(cases));
  for (size_t i = 0; i < shown.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    const Shown& e = cases[i].expected;
    EXPECT_NEAR(shown[i].pictureLeft, e.pictureLeft, 2);
    EXPECT_NEAR(shown[i].pictureTop, e.pictureTop, 2);
    EXPECT_NEAR(shown[i].pictureWidth, e.pictureWidth, 3);
    EXPECT_NEAR(shown[i].pictureHeight, e.pictureHeight, 3);
    EXPECT_NEAR(shown[i].circleWidth, e.circleWidth, 4);
    EXPECT_NEAR(shown[i].circleHeight, e.circleHeight, 4);
  }
  EXPECT_NEAR(watermarkFrame.Left, 50, 2);
  EXPECT_NEAR(watermarkFrame.Top, 37, 2);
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
