// The clip editor over generated clips on the headless display, with the real player, data
// process and text-art engines: playback and its controls, the trim edits and their warnings,
// the picture settings as the right view shows them, the watermark and subtitle pages, and
// the answer.

#include "program/job/VideoEditForm.h"

#include <unistd.h>

#include <cmath>
#include <fstream>

#include "JobWindowTestSupport.h"
#include "platform/testing/Pictures.h"
#include "platform/testing/Watchdog.h"
#include "platform/user/SystemParams.h"

namespace {

using namespace jobwindow;
namespace pt = platform::testing;

// A generated clip in the build's fixture folder, made on first use from ffmpeg arguments.
std::string EditorClip(const std::string& name, const std::vector<std::string>& arguments) {
  const fs::path path = fs::path(BRANTWELL_TEST_BIN_DIR) / ("editclip-" + name);
  if (fs::exists(path)) return path.string();
  const fs::path temporary = fs::path(BRANTWELL_TEST_BIN_DIR) / ("tmp-" + std::to_string(getpid()) + "-" + name);
  std::vector<std::string> command = {"ffmpeg", "-nostdin", "-y", "-loglevel", "error"};
  command.insert(command.end(), arguments.begin(), arguments.end());
  command.push_back(temporary.string());
  if (jobtest::Run(command) != 0) return {};
  fs::rename(temporary, path);
  return path.string();
}

// 3 s of 720 x 480, the left half red and the right half blue, with a tone.
std::string RedBlueClip() {
  return EditorClip("redblue.mp4", {"-f", "lavfi", "-i",
                                    "color=c=red:size=720x480:rate=25:duration=3,drawbox=x=360:y=0:w=360:h=480:c=blue:t=fill",
                                    "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=3", "-ac", "2",
                                    "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac",
                                    "-shortest"});
}

// 95.6 s, small and cheap to decode.
std::string LongClip() {
  return EditorClip("long956.mp4", {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=5:duration=95.6", "-c:v",
                                    "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
}

// 2 s of 720 x 576 grey with one subtitle stream.
std::string SubtitledClip() {
  const fs::path srt = fs::path(BRANTWELL_TEST_BIN_DIR) / "editclip-cues.srt";
  if (!fs::exists(srt)) std::ofstream(srt) << "1\n00:00:00,000 --> 00:00:02,000\nHello there\n";
  return EditorClip("subtitled.mkv", {"-f", "lavfi", "-i", "color=c=gray:size=720x576:rate=25:duration=2", "-i",
                                      srt.string(), "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
                                      "-c:s", "srt", "-metadata:s:s:0", "title=English"});
}

// A 200 x 80 green picture for the watermark.
std::string GreenPicture() {
  return EditorClip("green.png", {"-f", "lavfi", "-i", "color=c=0x00FF00:size=200x80", "-frames:v", "1"});
}

// Handles the program's messages (through the application, as its loop does) until done.
bool PumpUntil(const std::function<bool()>& done, int ms = 10000) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    Application->ProcessMessages();
    usleep(2000);
  }
  return true;
}

void Pump(int ms) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  PumpUntil([&] { return std::chrono::steady_clock::now() >= until; }, ms + 1000);
}

struct Rgb {
  int r, g, b;
};
Rgb PixelAt(const pt::Image& image, int x, int y) {
  const uint32_t p = image.At(x, y);
  return {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF)};
}
// A trim edit's text as it shows: its blanks are zeros.
std::string ShownTime(TFSMaskEdit* edit) {
  std::string text = edit->Text();
  for (char& c : text)
    if (c == ' ') c = '0';
  return text;
}

bool IsRed(Rgb c) { return c.r > 180 && c.g < 80 && c.b < 80; }
bool IsBlue(Rgb c) { return c.b > 180 && c.r < 80 && c.g < 80; }
bool IsCyan(Rgb c) { return c.g > 180 && c.b > 180 && c.r < 80; }
bool IsYellow(Rgb c) { return c.r > 180 && c.g > 180 && c.b < 80; }
std::string Describe(Rgb c) {
  return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}

class VideoEditTest : public JobWindowTest {
 protected:
  void SetUp() override {
    setenv("BRANTWELL_AUDIO", "null", 1);
    JobWindowTest::SetUp();
  }
  void TearDown() override {
    TVideoEditForm::OnShown = nullptr;
    pt::UseManualClock(false);
    form.reset();
    JobWindowTest::TearDown();
  }

  TMediaTask* Task(const std::string& file) {
    TMediaTask* task = tasks.TaskList()->Add(UTF8ToWide(file), 0);
    EXPECT_TRUE(task->LoadInfo());
    return task;
  }

  // The editor on the task, shown, playing, then paused at `pauseAt` seconds (when >= 0).
  TVideoEditForm* Open(TMediaTask* task, double pauseAt = -1) {
    form.reset(TVideoEditForm::CreateTask(nullptr, task));
    form->Show();
    EXPECT_TRUE(PumpUntil([&] { return form->Player() && form->Player()->State() == psPlaying; }));
    if (pauseAt >= 0) PauseAt(pauseAt);
    return form.get();
  }

  void PauseAt(double seconds) {
    TMediaPlayer* player = form->Player();
    if (player->State() == psPlaying) form->btnPlayClick(form->btnPlay);
    EXPECT_TRUE(PumpUntil([&] { return player->State() == psPaused; }));
    player->Seek(kSeekExactFrame, seconds);
    Pump(300);
  }

  // What a view shows now.
  pt::Image View(TMediaPlayerView* view) {
    RedrawWindow(view->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    return pt::ReadWindow(view->Handle());
  }

  // The right view's picture after the processor took a new setting.
  pt::Image Output() {
    form->Player()->Update();
    Pump(250);
    return View(form->OutputWindow);
  }

  TMediaTaskMgr tasks;
  std::unique_ptr<TVideoEditForm> form;
};

TEST_F(VideoEditTest, BothViewsShowTheClipAndTheRightOneFollowsEverySetting) {
  pt::Watchdog watchdog(std::chrono::seconds(60));
  const std::string clip = RedBlueClip();
  ASSERT_FALSE(clip.empty());
  Open(Task(clip), 1.0);
  SaveShot(form->Handle(), "editor-crop.png");

  // Left view: the source, the crop frame around it.
  pt::Image left = View(form->PlayWindow);
  EXPECT_TRUE(IsRed(PixelAt(left, 100, 150))) << Describe(PixelAt(left, 100, 150));
  EXPECT_TRUE(IsBlue(PixelAt(left, 300, 150))) << Describe(PixelAt(left, 300, 150));
  EXPECT_TRUE(form->PlayWindow->CropVisible());
  pt::Image right = Output();
  EXPECT_TRUE(IsRed(PixelAt(right, 100, 150))) << Describe(PixelAt(right, 100, 150));
  EXPECT_TRUE(IsBlue(PixelAt(right, 300, 150))) << Describe(PixelAt(right, 300, 150));

  // Negative: the right view turns cyan and yellow, the left one stays red and blue.
  form->cbEffect->SetItemIndex(3);
  form->cbEffectChange(form->cbEffect);
  right = Output();
  left = View(form->PlayWindow);
  EXPECT_TRUE(IsCyan(PixelAt(right, 100, 150))) << Describe(PixelAt(right, 100, 150));
  EXPECT_TRUE(IsYellow(PixelAt(right, 300, 150))) << Describe(PixelAt(right, 300, 150));
  EXPECT_TRUE(IsRed(PixelAt(left, 100, 150)));
  EXPECT_TRUE(IsBlue(PixelAt(left, 300, 150)));

  // A horizontal flip mirrors it.
  form->btnHorzFlipClick(form->btnHorzFlip);
  right = Output();
  EXPECT_TRUE(IsYellow(PixelAt(right, 100, 150))) << Describe(PixelAt(right, 100, 150));
  EXPECT_TRUE(IsCyan(PixelAt(right, 300, 150))) << Describe(PixelAt(right, 300, 150));
  SaveShot(form->Handle(), "editor-negative-flipped.png");

  // A crop over the left half: the right view shows only red. The left view's frame follows
  // the spins.
  form->cbEffect->SetItemIndex(0);
  form->cbEffectChange(form->cbEffect);
  form->btnHorzFlipClick(form->btnHorzFlip);
  form->seCropWidth->SetValue(360);
  EXPECT_EQ(form->PlayWindow->GetCropRect(), TRect(0, 0, 360, 480));
  right = Output();
  // The half keeps its shape (black beside it) and no blue is left.
  EXPECT_TRUE(IsRed(PixelAt(right, 200, 150))) << Describe(PixelAt(right, 200, 150));
  for (int x = 0; x < right.width; ++x) EXPECT_FALSE(IsBlue(PixelAt(right, x, 150))) << x;
  SaveShot(form->Handle(), "editor-crop-left-half.png");
}

// Dragging the left view's crop frame moves the spins, in source pixels.
TEST_F(VideoEditTest, DraggingTheLeftViewsCropMovesTheSpins) {
  pt::Watchdog watchdog(std::chrono::seconds(60));
  const std::string clip = RedBlueClip();
  ASSERT_FALSE(clip.empty());
  Open(Task(clip), 1.0);
  form->seCropWidth->SetValue(360);
  form->seCropHeight->SetValue(240);
  TMPVCropControl* crop = form->PlayWindow->CropControl();
  ASSERT_TRUE(crop->Visible());
  const TRect before = crop->CropRect();
  // The frame is 400 x 267 at (0, 16) in the view: half the width, half the height.
  EXPECT_EQ(before, TRect(0, 16, 199, 148));
  HWND view = form->PlayWindow->Handle();
  pt::MouseDown(pt::ScreenPoint(view, 100, 80));
  Pump(20);
  for (int step = 1; step <= 4; ++step) {
    pt::MouseMove(pt::ScreenPoint(view, 100 + step * 25, 80 + step * 10));
    Pump(20);
  }
  pt::MouseUp(pt::ScreenPoint(view, 200, 120));
  Pump(100);
  EXPECT_EQ(crop->CropRect(), TRect(100, 56, 299, 188));
  EXPECT_EQ(form->seCropLeft->Value(), 180);
  EXPECT_EQ(form->seCropTop->Value(), 72);
  EXPECT_EQ(form->seCropWidth->Value(), 360);
  EXPECT_EQ(form->seCropHeight->Value(), 239);  // view pixels back to source pixels
  // The right view now shows the crop: the blue half's left part at its left.
  const pt::Image right = Output();
  EXPECT_TRUE(IsRed(PixelAt(right, 60, 150))) << Describe(PixelAt(right, 60, 150));
  EXPECT_TRUE(IsBlue(PixelAt(right, 300, 150))) << Describe(PixelAt(right, 300, 150));
}

// Playback starts by itself after the window shows; the controls under the views drive it.
TEST_F(VideoEditTest, PlaybackStartsAfterShowingAndItsButtonsDriveIt) {
  pt::Watchdog watchdog(std::chrono::seconds(60));
  const std::string clip = RedBlueClip();
  ASSERT_FALSE(clip.empty());
  // The window's start timer on the manual clock: nothing plays before its 200 ms.
  pt::UseManualClock(true);
  form.reset(TVideoEditForm::CreateTask(nullptr, Task(clip)));
  form->Show();
  ASSERT_TRUE(pt::RunUntilIdle());
  pt::AdvanceClock(199);
  ASSERT_TRUE(pt::RunUntilIdle());
  EXPECT_EQ(form->Player(), nullptr);
  pt::AdvanceClock(1);
  ASSERT_TRUE(pt::RunUntilIdle());
  pt::UseManualClock(false);
  ASSERT_NE(form->Player(), nullptr);
  ASSERT_TRUE(PumpUntil([&] { return form->Player()->State() == psPlaying; }));
  TMediaPlayer* player = form->Player();
  EXPECT_EQ(form->btnPlay->GlyphSkinName(), "VideoEditForm(11)");

  form->btnPlayClick(form->btnPlay);  // pause
  ASSERT_TRUE(PumpUntil([&] { return player->State() == psPaused; }));
  EXPECT_EQ(form->btnPlay->GlyphSkinName(), "VideoEditForm(10)");
  EXPECT_EQ(WideToUTF8(LanguageText(u"btnPlay_Hint")), form->btnPlay->Hint());
  player->Seek(kSeekExactFrame, 1.0);
  Pump(100);
  const double at = player->GetPlayedTime();
  form->btnNextFrameClick(form->btnNextFrame);
  EXPECT_NEAR(player->GetPlayedTime() - at, 0.04, 0.005);
  EXPECT_EQ(player->State(), psPaused);
  EXPECT_EQ(WideToUTF8(form->btnProgInfo->Caption()), "00:00:01/00:00:03");

  // The trimmed section, 1 s to 2 s: the player stops at its end and the flag stays.
  form->meCutStart->SetText("00:00:01");
  form->btnSetCutStartClick(form->btnSetCutStart);
  form->meCutEnd->SetText("00:00:02");
  form->btnSetCutEndClick(form->btnSetCutEnd);
  EXPECT_EQ(form->TrimStart(), 1.0);
  EXPECT_EQ(form->TrimEnd(), 2.0);
  form->btnPlaySectClick(form->btnPlaySect);
  EXPECT_TRUE(form->SectionPlaying());
  EXPECT_EQ(player->State(), psPlaying);
  ASSERT_TRUE(PumpUntil([&] { return player->State() == psStopped; }));
  EXPECT_TRUE(form->SectionPlaying());
  EXPECT_EQ(form->vtbPlayer->Position(), 2);  // the report that stopped it places the bar
  EXPECT_EQ(form->btnPlay->GlyphSkinName(), "VideoEditForm(10)");
  // A fresh start clears it.
  form->btnPlayClick(form->btnPlay);
  ASSERT_TRUE(PumpUntil([&] { return player->State() == psPlaying; }));
  EXPECT_FALSE(form->SectionPlaying());
}

// The trim of a 95.6 s clip: the bar counts whole seconds, the edits warn, and the stored end
// never passes the clip.
TEST_F(VideoEditTest, TrimEditsWarnAndTheStoredEndStaysInsideTheClip) {
  pt::Watchdog watchdog(std::chrono::seconds(90));
  const std::string clip = LongClip();
  ASSERT_FALSE(clip.empty());
  TMediaTask* task = Task(clip);
  ASSERT_NEAR(task->Length, 95.6, 0.05);
  task->Length = 95.6;
  Open(task, 0.0);
  EXPECT_EQ(form->vtbPlayer->Max(), 96);
  EXPECT_EQ(form->vtbPlayer->CutEndPos(), 96);
  EXPECT_DOUBLE_EQ(form->TrimEnd(), 95.6);
  EXPECT_EQ(ShownTime(form->meCutEnd), "00:01:36");

  struct Case {
    const char* start;
    const char* end;
    bool setEnd;  // which button
    const char16_t* warning;  // null: taken
    const char* startAfter;
    const char* endAfter;
  };
  const Case cases[] = {
      {"00:01:30", "00:01:30", false, u"CutStartOverCutEnd", "00:00:00", "00:01:30"},
      {"00:01:29", "00:01:30", false, nullptr, "00:01:29", "00:01:30"},
      {"00:01:29", "00:01:40", true, u"CutEndOverAll", "00:01:29", "00:01:36"},
      {"00:01:29", "00:01:29", true, u"CutEndOverStart", "00:01:29", "00:01:36"},
      {"00:00:10", "00:00:20", false, nullptr, "00:00:10", "00:00:20"},
      {"00:00:10", "00:00:20", true, nullptr, "00:00:10", "00:00:20"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.start) + " " + c.end);
    MessageBoxes() = {};
    form->meCutStart->SetText(c.start);
    form->meCutEnd->SetText(c.end);
    if (c.setEnd) form->btnSetCutEndClick(form->btnSetCutEnd);
    else form->btnSetCutStartClick(form->btnSetCutStart);
    if (c.warning) {
      ASSERT_EQ(MessageBoxes().shown.size(), 1u);
      EXPECT_EQ(MessageBoxes().shown[0].text, Text(c.warning));
      EXPECT_EQ(MessageBoxes().shown[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONWARNING));
    } else {
      EXPECT_TRUE(MessageBoxes().shown.empty());
    }
    EXPECT_EQ(ShownTime(form->meCutStart), c.startAfter);
    if (c.setEnd || c.warning) EXPECT_EQ(ShownTime(form->meCutEnd), c.endAfter);
  }
  EXPECT_EQ(form->TrimStart(), 10.0);
  EXPECT_EQ(form->TrimEnd(), 20.0);
  EXPECT_EQ(ShownTime(form->meCutLength), "00:00:10");

  // Dragging the start marker onto the end leaves it a second before.
  form->vtbPlayer->SetCutStartPos(20);
  form->vtbPlayerCutRangeChange(form->vtbPlayer, cpCutStart);
  EXPECT_EQ(form->vtbPlayer->CutStartPos(), 19);
  EXPECT_EQ(form->TrimStart(), 19.0);

  // The bar's last second, 96, is stored as the clip's end.
  form->meCutEnd->SetText("00:01:36");
  form->btnSetCutEndClick(form->btnSetCutEnd);
  EXPECT_DOUBLE_EQ(form->TrimEnd(), 95.6);
  form->btnOkClick(form->btnOk);
  EXPECT_DOUBLE_EQ(task->TrimStart, 19.0);
  EXPECT_DOUBLE_EQ(task->TrimEnd, 95.6);
  EXPECT_EQ(form->Answer(), kVideoEditOk);
}

// A clip under half a second has a bar of one value: moving it seeks nowhere, and nothing divides by 0.
TEST_F(VideoEditTest, ABarOfOneValueDoesNotSeek) {
  pt::Watchdog watchdog(std::chrono::seconds(60));
  const std::string clip = EditorClip("short.mp4", {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=0.4",
                                                    "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
  ASSERT_FALSE(clip.empty());
  Open(Task(clip));
  EXPECT_EQ(form->vtbPlayer->Max(), 0);
  form->vtbPlayerTrackButtonDown(form->vtbPlayer);
  EXPECT_TRUE(form->Seeking());
  form->vtbPlayerChanging(form->vtbPlayer);
  Pump(50);
  const double played = form->Player()->GetPlayedTime();
  EXPECT_TRUE(std::isfinite(played));
  EXPECT_LT(played, 0.5);
  form->vtbPlayerChange(form->vtbPlayer);
}

}  // namespace
