// The clip editor over generated clips on the headless display, with the real player, data
// process and text-art engines: playback and its controls, the trim edits and their warnings,
// the picture settings as the right view shows them, the watermark and subtitle pages, and
// the answer.

#include "program/job/VideoEditForm.h"

#include "program/job/MediaPlayerView.h"

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <fstream>

#include "JobWindowTestSupport.h"
#include "engines/media/testing/ShapedFixtures.h"
#include "platform/comdlg/FontDialog.h"
#include "platform/kernel/GlobalMemory.h"
#include "platform/testing/Pictures.h"
#include "platform/testing/Watchdog.h"
#include "platform/user/Clipboard.h"
#include "platform/user/SystemParams.h"

namespace {

using namespace jobwindow;
namespace pt = platform::testing;
namespace emt = engines::media::testing;

// A generated clip in the build's fixture folder, made on first use from ffmpeg arguments.
std::string EditorClip(const std::string& name, const std::vector<std::string>& arguments) {
  const fs::path path = fs::path(BRANTWELL_TEST_BIN_DIR) / ("editclip-" + name);
  if (fs::exists(path)) return path.string();
  const fs::path temporary = fs::path(BRANTWELL_TEST_BIN_DIR) / ("tmp-" + std::to_string(getpid()) + "-" + name);
  std::vector<std::string> command = {"ffmpeg", "-nostdin", "-y", "-loglevel", "error"};
  command.insert(command.end(), arguments.begin(), arguments.end());
  command.push_back(temporary.string());
  if (jobtest::RunProgram(command) != 0) return {};
  fs::rename(temporary, path);
  return path.string();
}

// 3 s of 720 x 480, the left half red and the right half blue, with a tone.
std::string RedBlueClip() {
  return EditorClip(
      "redblue.mp4",
      {"-f", "lavfi", "-i", "color=c=red:size=720x480:rate=25:duration=3,drawbox=x=360:y=0:w=360:h=480:c=blue:t=fill",
       "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=3", "-ac", "2", "-c:v", "libx264", "-preset",
       "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest"});
}

// A photo of 720 x 480, the left half red and the right half blue.
std::string RedBluePhoto() {
  return EditorClip("redblue.jpg", {"-f", "lavfi", "-i",
                                    "color=c=red:size=720x480,drawbox=x=360:y=0:w=360:h=480:c=blue:t=fill",
                                    "-frames:v", "1"});
}

// 30 s of 720 x 480 at 5 pictures a second, the left half red and the right half blue: it
// plays on through a test.
std::string LongRedBlueClip() {
  return EditorClip(
      "redblue30.mp4",
      {"-f", "lavfi", "-i", "color=c=red:size=720x480:rate=5:duration=30,drawbox=x=360:y=0:w=360:h=480:c=blue:t=fill",
       "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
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

// Types a time into a trim edit and ends the editing with Enter, as a user sets a trim by
// typing.
void TypeTime(TFSMaskEdit* edit, const char* time) {
  // The trim page is shown first, as the user opens it to type there.
  if (auto* page = dynamic_cast<TTabSheet*>(edit->Parent())) page->PageControl()->SetActivePage(page);
  edit->SetFocus();
  edit->SetText(time);
  pt::KeyPress(VK_RETURN);
  Pump(30);
}

void PutOnClipboard(const std::u16string& text) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(char16_t));
  std::memcpy(GlobalLock(block), text.c_str(), (text.size() + 1) * sizeof(char16_t));
  GlobalUnlock(block);
  SetClipboardData(CF_UNICODETEXT, block);
  CloseClipboard();
}

bool IsRed(Rgb c) { return c.r > 180 && c.g < 80 && c.b < 80; }
bool IsBlue(Rgb c) { return c.b > 180 && c.r < 80 && c.g < 80; }
bool IsCyan(Rgb c) { return c.g > 180 && c.b > 180 && c.r < 80; }
bool IsYellow(Rgb c) { return c.r > 180 && c.g > 180 && c.b < 80; }
std::string Describe(Rgb c) { return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b); }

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
  // Without `untilPlaying` only until its player is there: a clip shorter than a second may
  // have played to its end on a busy machine before it is ever seen playing.
  TVideoEditForm* Open(TMediaTask* task, double pauseAt = -1, bool untilPlaying = true) {
    form.reset(TVideoEditForm::CreateTask(nullptr, task));
    form->Show();
    EXPECT_TRUE(PumpUntil([&] { return form->Player() && (!untilPlaying || form->Player()->State() == psPlaying); }));
    if (pauseAt >= 0) PauseAt(pauseAt);
    return form.get();
  }

  void PauseAt(double seconds) {
    TMediaPlayer* player = form->Player();
    // A picture on the screen first, as a user sees one before pausing.
    if (player->State() == psPlaying) PumpUntil([&] { return player->GetPlayedTime() > 0.1; });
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
  form->chbKeepRatio->Click();  // half the picture is another shape
  form->seCropWidth->SetValue(360);
  EXPECT_EQ(form->PlayWindow->GetCropRect(), TRect(0, 0, 360, 480));
  right = Output();
  // The half keeps its shape (black beside it) and no blue is left.
  EXPECT_TRUE(IsRed(PixelAt(right, 200, 150))) << Describe(PixelAt(right, 200, 150));
  for (int x = 0; x < right.width; ++x) EXPECT_FALSE(IsBlue(PixelAt(right, x, 150))) << x;
  SaveShot(form->Handle(), "editor-crop-left-half.png");
}

// A still picture takes a change of the crop or the watermark at once, as typed into the page's
// spins: the right view shows it with nothing else done, no seek and no play. Still is paused,
// or stopped at the clip's end with its last picture left on the screen, which looks the same.
TEST_F(VideoEditTest, AStillPictureShowsCropAndWatermarkChangesAtOnce) {
  pt::Watchdog watchdog(std::chrono::seconds(90));
  const std::string clip = RedBlueClip(), picture = GreenPicture();
  ASSERT_FALSE(clip.empty());
  ASSERT_FALSE(picture.empty());
  for (const bool atTheEnd : {false, true}) {
    SCOPED_TRACE(atTheEnd ? "stopped at the end" : "paused");
    Open(Task(clip), atTheEnd ? -1 : 1.0);
    TMediaPlayer* player = form->Player();
    if (atTheEnd) ASSERT_TRUE(PumpUntil([&] { return player->State() == psStopped; }));
    ASSERT_EQ(player->State(), atTheEnd ? psStopped : psPaused);
    auto type = [&](TFSSpinEdit* spin, const char16_t* text) {
      if (auto* page = dynamic_cast<TTabSheet*>(spin->Parent())) page->PageControl()->SetActivePage(page);
      spin->SetFocus();
      spin->SelectAll();
      pt::TypeText(text);
      Pump(400);  // the text reaches the spin: keys go where the focus is when they are handled
      form->btnOk->SetFocus();  // the editing ends
      Pump(400);
    };
    // What the right view has drawn, with no call to the player and no repaint asked for.
    auto shown = [&] { return pt::ReadWindow(form->OutputWindow->Handle()); };
    pt::Image right = shown();
    ASSERT_TRUE(IsBlue(PixelAt(right, 300, 150))) << "the last picture left shown: " << Describe(PixelAt(right, 300, 150));

    // The crop: the left half only, the blue gone.
    form->chbKeepRatio->Click();
    type(form->seCropWidth, u"360");
    right = shown();
    EXPECT_TRUE(IsRed(PixelAt(right, 200, 150))) << Describe(PixelAt(right, 200, 150));
    int blue = 0;
    for (int x = 0; x < right.width; ++x) blue += IsBlue(PixelAt(right, x, 150));
    EXPECT_EQ(blue, 0);
    SaveShot(form->Handle(), atTheEnd ? "editor-ended-crop.png" : "editor-paused-crop.png");

    // The watermark, over the whole picture again: on, then moved down by its spin.
    form->btnResetCropClick(form->btnResetCrop);
    form->chbWatermark->Click();
    form->edtMarkImage->SetText(picture);
    Pump(400);
    right = shown();
    // The green picture is 200 x 80 at (0, 0) of the 720 x 480 frame, shown 400 x 267 from row 16.
    EXPECT_GT(PixelAt(right, 50, 35).g, 180) << Describe(PixelAt(right, 50, 35));
    type(form->sedMarkTop, u"300");
    right = shown();
    EXPECT_GT(PixelAt(right, 50, 16 + 190).g, 180) << Describe(PixelAt(right, 50, 16 + 190));
    EXPECT_TRUE(IsRed(PixelAt(right, 50, 35))) << Describe(PixelAt(right, 50, 35));
    SaveShot(form->Handle(), atTheEnd ? "editor-ended-watermark.png" : "editor-paused-watermark.png");
  }
}

// A photo shows its one picture while it plays: a crop set then shows in the right view at
// once, with nothing else done, and stays shown once the photo has played.
TEST_F(VideoEditTest, APhotoShowsACropSetWhileItPlays) {
  pt::Watchdog watchdog(std::chrono::seconds(60));
  const std::string photo = RedBluePhoto();
  ASSERT_FALSE(photo.empty());
  TMediaTask* task = Task(photo);
  ASSERT_TRUE(task->IsCapsFlag1Set()) << "a photo is a still picture";
  Open(task);
  TMediaPlayer* player = form->Player();
  auto shown = [&] { return pt::ReadWindow(form->OutputWindow->Handle()); };
  auto blueAt150 = [](const pt::Image& right) {
    int blue = 0;
    for (int x = 0; x < right.width; ++x) blue += IsBlue(PixelAt(right, x, 150));
    return blue;
  };
  ASSERT_TRUE(PumpUntil([&] { return blueAt150(shown()) > 0; })) << "the photo is not shown";
  form->chbKeepRatio->Click();
  form->seCropWidth->SetValue(360);  // the red half
  Pump(400);
  ASSERT_EQ(player->State(), psPlaying) << "the photo played out before the crop was set";
  pt::Image right = shown();
  EXPECT_EQ(blueAt150(right), 0) << "the right view still shows the whole photo while it plays";
  EXPECT_TRUE(IsRed(PixelAt(right, 200, 150))) << Describe(PixelAt(right, 200, 150));
  SaveShot(form->Handle(), "editor-photo-crop.png");
  ASSERT_TRUE(PumpUntil([&] { return player->State() == psStopped; }, 20000));
  Pump(300);
  EXPECT_EQ(blueAt150(shown()), 0) << "the right view shows the whole photo once it has played";
}

// While the clip plays, a crop of another shape moves the picture in the right view's frame
// (bars beside it), and the watermark with it: the watermark's dashed frame follows it there,
// for a crop typed into the spins as for one dragged in the left view.
TEST_F(VideoEditTest, TheWatermarksFrameFollowsThePictureACropMovesWhilePlaying) {
  pt::Watchdog watchdog(std::chrono::seconds(90));
  const std::string clip = LongRedBlueClip(), picture = GreenPicture();
  ASSERT_FALSE(clip.empty());
  ASSERT_FALSE(picture.empty());
  Open(Task(clip));
  TMediaPlayer* player = form->Player();
  form->cbZoom->SetItemIndex(0);  // the picture keeps its shape in the frame
  form->cbZoomChange(form->cbZoom);
  form->chbWatermark->Click();
  form->edtMarkImage->SetText(picture);
  // The watermark's green as the right view shows it now, in view pixels (empty when none).
  const auto green = [&] {
    const pt::Image shown = pt::ReadWindow(form->OutputWindow->Handle());
    TRect box(shown.width, shown.height, -1, -1);
    for (int y = 0; y < shown.height; ++y)
      for (int x = 0; x < shown.width; ++x) {
        const Rgb c = PixelAt(shown, x, y);
        if (c.g > 180 && c.r < 80 && c.b < 80) {
          box.Left = std::min<LONG>(box.Left, x);
          box.Top = std::min<LONG>(box.Top, y);
          box.Right = std::max<LONG>(box.Right, x);
          box.Bottom = std::max<LONG>(box.Bottom, y);
        }
      }
    return box;
  };
  TMPVCropControl* frame = form->OutputWindow->CropControl();
  // The frame's lines lie on the green's edges, give or take a pixel of scaling.
  const auto frameOnGreen = [&] {
    const TRect g = green(), f = frame->CropRect();
    return g.Right >= 0 && std::abs(f.Left - g.Left) <= 2 && std::abs(f.Top - g.Top) <= 2 &&
           std::abs(f.Right - g.Right) <= 2 && std::abs(f.Bottom - g.Bottom) <= 2;
  };
  const auto describe = [&] {
    const TRect g = green(), f = frame->CropRect();
    return "green " + std::to_string(g.Left) + "," + std::to_string(g.Top) + "," + std::to_string(g.Right) + "," +
           std::to_string(g.Bottom) + ", frame " + std::to_string(f.Left) + "," + std::to_string(f.Top) + "," +
           std::to_string(f.Right) + "," + std::to_string(f.Bottom);
  };
  ASSERT_TRUE(PumpUntil([&] { return frame->Visible() && frameOnGreen(); })) << describe();
  const TRect whole = green();

  // A quarter of the width typed: the picture, a narrow strip in the middle, takes the green
  // with it, and the frame goes along.
  form->chbKeepRatio->Click();
  form->seCropWidth->SetFocus();
  form->seCropWidth->SelectAll();
  pt::TypeText(u"180");
  Pump(30);
  form->btnOk->SetFocus();  // the editing ends
  ASSERT_TRUE(PumpUntil([&] { return green().Left > whole.Left + 100; })) << "the picture did not move: " << describe();
  EXPECT_TRUE(PumpUntil([&] { return frameOnGreen(); }, 5000))
      << "the watermark's frame stayed where the picture was: " << describe();
  ASSERT_EQ(player->State(), psPlaying);
  SaveShot(form->Handle(), "editor-playing-crop-watermark.png");

  // The left view's frame widened back to half the picture by its right handle: the picture
  // widens, the green goes back towards the left, and the frame with it.
  const TRect moved = green();
  TMPVCropControl* crop = form->PlayWindow->CropControl();
  const TRect cropped = crop->CropRect();
  HWND view = form->PlayWindow->Handle();
  const int middle = (cropped.Top + cropped.Bottom) / 2;
  pt::MouseDown(pt::ScreenPoint(view, cropped.Right, middle));
  Pump(20);
  for (int step = 1; step <= 4; ++step) {
    pt::MouseMove(pt::ScreenPoint(view, cropped.Right + step * 25, middle));
    Pump(20);
  }
  pt::MouseUp(pt::ScreenPoint(view, cropped.Right + 100, middle));
  ASSERT_TRUE(PumpUntil([&] { return green().Left < moved.Left - 20; })) << "the picture did not widen: " << describe();
  EXPECT_TRUE(PumpUntil([&] { return frameOnGreen(); }, 5000))
      << "the watermark's frame stayed where the picture was: " << describe();
  ASSERT_EQ(player->State(), psPlaying);
  SaveShot(form->Handle(), "editor-playing-dragged-crop-watermark.png");
}

// A crop typed on the crop page shows in the left view too: its frame takes the size typed and
// shows over the picture, paused, playing, and stopped at the clip's end with its last picture
// left on the screen (where the right view shows the crop too).
TEST_F(VideoEditTest, TheLeftViewsFrameShowsACropTyped) {
  pt::Watchdog watchdog(std::chrono::seconds(90));
  struct Case {
    const char* name;
    TPlayerState state;
  };
  for (const Case& c : {Case{"paused", psPaused}, Case{"playing", psPlaying}, Case{"at the end", psStopped}}) {
    SCOPED_TRACE(c.name);
    const std::string clip = c.state == psStopped ? RedBlueClip() : LongRedBlueClip();
    ASSERT_FALSE(clip.empty());
    Open(Task(clip), c.state == psPaused ? 1.0 : -1);
    if (c.state == psStopped) ASSERT_TRUE(PumpUntil([&] { return form->Player()->State() == psStopped; }));
    TMPVCropControl* crop = form->PlayWindow->CropControl();
    form->seCropWidth->SetFocus();
    form->seCropWidth->SelectAll();
    pt::TypeText(u"360");
    Pump(30);
    form->btnOk->SetFocus();  // the editing ends
    Pump(400);
    ASSERT_EQ(form->Player()->State(), c.state);
    // Half the width and height (the shape is kept) of a picture shown 400 x 267 from row 16.
    EXPECT_TRUE(crop->Visible());
    EXPECT_EQ(crop->CropRect(), TRect(0, 16, 199, 148));
    // What the view shows, with no repaint asked for: the frame's right line (dotted black on
    // white) and its middle handle where the left half ends.
    const pt::Image shown = pt::ReadWindow(form->PlayWindow->Handle());
    int frame = 0;
    for (int y = 20; y < 146; ++y) {
      const Rgb p = PixelAt(shown, 199, y);
      frame += (p.r > 200 && p.g > 200 && p.b > 200) || (p.r < 60 && p.g < 60 && p.b < 60);
    }
    SaveShot(form->Handle(), std::string("editor-typed-crop-") + (c.state == psStopped ? "ended" : c.name) + ".png");
    EXPECT_GT(frame, 100) << "the left view does not show the frame's right line";
  }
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

// The editor's number fields keep what is typed until the editing ends, though their
// handlers bound the value they pass on at once; then the field shows the bounded number.
TEST_F(VideoEditTest, TypedNumbersStayAsTypedUntilTheEditingEnds) {
  pt::Watchdog watchdog(std::chrono::seconds(60));
  const std::string clip = RedBlueClip();
  ASSERT_FALSE(clip.empty());
  Open(Task(clip), 1.0);
  form->chbWatermark->Click();
  struct Case {
    TFSSpinEdit* spin;
    const char16_t* typed;
    const char* after;
  };
  const Case cases[] = {{form->seCropTop, u"500", "464"}, {form->sedMarkTrans, u"320", "100"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spin->Name());
    if (auto* page = dynamic_cast<TTabSheet*>(c.spin->Parent())) page->PageControl()->SetActivePage(page);
    c.spin->SetFocus();
    c.spin->SelectAll();
    pt::TypeText(c.typed);
    Pump(30);
    EXPECT_EQ(UTF8ToWide(c.spin->Text()), c.typed);
    form->btnOk->SetFocus();
    Pump(30);
    EXPECT_EQ(c.spin->Text(), c.after);
  }
  EXPECT_EQ(form->tbMarkTrans->Position(), 100);
}

// "Keep the aspect ratio" holds the crop to the shape it had when checked (the picture's, as
// it opens uncropped): a size spin changes the other one, inside the picture and not below
// 16, and a corner dragged in the left view does the same; unchecked the sides are free.
TEST_F(VideoEditTest, KeepTheAspectRatioHoldsTheCropsShape) {
  pt::Watchdog watchdog(std::chrono::seconds(60));
  const std::string clip = RedBlueClip();  // 720 x 480
  ASSERT_FALSE(clip.empty());
  Open(Task(clip), 1.0);
  ASSERT_TRUE(form->chbKeepRatio->Checked());
  EXPECT_EQ(form->PlayWindow->CropControl()->KeepAspect(), TSize(720, 480));
  struct Case {
    const char* name;
    bool keep;
    int left, top;
    TFSSpinEdit* spin;
    int value;
    TRect expected;
  };
  const Case cases[] = {
      {"a width gives the height", true, 0, 0, form->seCropWidth, 360, TRect(0, 0, 360, 240)},
      {"a height gives the width", true, 0, 0, form->seCropHeight, 300, TRect(0, 0, 450, 300)},
      {"on the picture's bottom the frame cannot grow", true, 0, 240, form->seCropWidth, 600, TRect(0, 240, 360, 480)},
      {"past the right side the width shrinks to fit", true, 600, 0, form->seCropWidth, 300, TRect(600, 0, 720, 80)},
      {"a width below the shape's smallest frame gives that frame", true, 0, 0, form->seCropWidth, 16,
       TRect(0, 0, 24, 16)},
      {"unchecked the sides are free", false, 0, 0, form->seCropWidth, 360, TRect(0, 0, 360, 480)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    form->btnResetCropClick(form->btnResetCrop);
    if (!c.keep) form->chbKeepRatio->Click();
    form->seCropLeft->SetValue(c.left);
    form->seCropTop->SetValue(c.top);
    c.spin->SetValue(c.value);
    EXPECT_EQ(form->GetCropRectFromSpins(), c.expected);
    EXPECT_EQ(form->PlayWindow->GetCropRect(), c.expected);  // the left view's frame follows
  }

  // Checked again, the frame keeps the shape it has now.
  form->chbKeepRatio->Click();
  EXPECT_EQ(form->PlayWindow->CropControl()->KeepAspect(), TSize(360, 480));
  form->seCropHeight->SetValue(240);
  EXPECT_EQ(form->GetCropRectFromSpins(), TRect(0, 0, 180, 240));

  // The reset brings back the picture's shape; the bottom-right handle dragged in the left
  // view then keeps it, and the spins show it in source pixels.
  form->btnResetCropClick(form->btnResetCrop);
  EXPECT_EQ(form->PlayWindow->CropControl()->KeepAspect(), TSize(720, 480));
  form->seCropWidth->SetValue(360);
  TMPVCropControl* crop = form->PlayWindow->CropControl();
  ASSERT_EQ(crop->CropRect(), TRect(0, 16, 199, 148));
  HWND view = form->PlayWindow->Handle();
  pt::MouseDown(pt::ScreenPoint(view, 199, 148));
  Pump(20);
  for (int step = 1; step <= 5; ++step) {
    pt::MouseMove(pt::ScreenPoint(view, 199 + step * 10, 148 + step));
    Pump(20);
  }
  pt::MouseUp(pt::ScreenPoint(view, 249, 153));
  Pump(100);
  EXPECT_EQ(crop->CropRect(), TRect(0, 16, 249, 182));
  EXPECT_EQ(form->seCropWidth->Value(), 450);
  EXPECT_EQ(form->seCropHeight->Value(), 300);
  SaveShot(form->Handle(), "editor-crop-kept-shape.png");
}

// A crop typed past the picture's edge is held inside it: the size is cut to the edge (its
// other side following while the shape is kept, the place held back where even the shape's
// smallest frame would not fit), in the spins as in the left view's frame.
TEST_F(VideoEditTest, ACropSetPastThePicturesEdgeIsHeldInsideIt) {
  pt::Watchdog watchdog(std::chrono::seconds(60));
  const std::string clip = RedBlueClip();  // 720 x 480
  ASSERT_FALSE(clip.empty());
  Open(Task(clip), 1.0);
  struct Step {
    TFSSpinEdit* spin;
    int value;
  };
  struct Case {
    const char* name;
    bool keep;
    std::vector<Step> typed;
    TRect expected;
  };
  const Case cases[] = {
      {"a left moves the right side to the edge", false, {{form->seCropLeft, 32}}, TRect(32, 0, 720, 480)},
      {"a width past the edge", false, {{form->seCropLeft, 32}, {form->seCropWidth, 720}}, TRect(32, 0, 720, 480)},
      {"a top and a height past the edge", false, {{form->seCropTop, 100}, {form->seCropHeight, 480}},
       TRect(0, 100, 720, 480)},
      {"kept, a left shrinks the frame in its shape", true, {{form->seCropLeft, 32}}, TRect(32, 0, 720, 459)},
      // Past the room of the shape's smallest frame (24 x 16), the place is held back.
      {"kept, a left past the edge", true, {{form->seCropLeft, 710}}, TRect(696, 0, 720, 16)},
      {"kept, a left and a top past the edge", true, {{form->seCropLeft, 710}, {form->seCropTop, 470}},
       TRect(696, 464, 720, 480)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    form->btnResetCropClick(form->btnResetCrop);
    if (!c.keep) form->chbKeepRatio->Click();
    for (const Step& step : c.typed) step.spin->SetValue(step.value);
    EXPECT_EQ(form->seCropLeft->Value(), c.expected.Left);
    EXPECT_EQ(form->seCropTop->Value(), c.expected.Top);
    EXPECT_EQ(form->seCropWidth->Value(), c.expected.Width());
    EXPECT_EQ(form->seCropHeight->Value(), c.expected.Height());
    EXPECT_EQ(form->PlayWindow->GetCropRect(), c.expected);
  }
}

// A crop typed key by key past the picture's edge, on clips of the shapes users bring, with the
// aspect kept and not: every number typed on the way ("7", "70", "700") is worked out from the
// crop as the typing found it, so a digit taken back leaves no mark; while the last number is
// still being typed the other spins and the left view's frame show the crop it gives, and once
// the editing ends (Tab) every spin shows what the crop is. The frame stays inside the picture,
// in the clip's shape while it is kept.
TEST_F(VideoEditTest, ACropTypedPastThePicturesEdgeIsHeldInsideIt) {
  pt::Watchdog watchdog(std::chrono::seconds(180));
  enum Spin { Left, Top, Width, Height };
  struct Typed {
    Spin spin;
    const char16_t* keys;  // \b: Backspace, \u2191: the Up key
    const char16_t* pasted = nullptr;  // pasted over the number before the keys
  };
  struct Case {
    const char* name;
    std::string clip;
    bool keep;
    std::vector<Typed> typed;
    TRect expected;
  };
  const std::string standard = EditorClip(
      "quarters320.mp4", {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=5:duration=3", "-c:v", "libx264", "-preset",
                          "ultrafast", "-pix_fmt", "yuv420p"});
  const std::string wide = EditorClip("wide640.mp4", {"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=5:duration=3",
                                                      "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
  // A phone's clip stored 320 x 180 on its side, shown upright 180 x 320; a PAL clip of 720 x 576
  // shown 16:9.
  const std::string phone = emt::RotatedClip(90);
  const std::string anamorphic = emt::CircleFixture(emt::CircleShapes()[3]);
  for (const std::string* clip : {&standard, &wide, &phone, &anamorphic}) ASSERT_FALSE(clip->empty());
  const Case cases[] = {
      // The shape's smallest frame is 21 x 16: a left past 299 is held there.
      {"320 x 240 kept, left 310", standard, true, {{Left, u"310"}}, TRect(299, 0, 320, 16)},
      {"320 x 240 kept, left 299", standard, true, {{Left, u"299"}}, TRect(299, 0, 320, 16)},
      {"320 x 240, left 700", standard, false, {{Left, u"700"}}, TRect(304, 0, 320, 240)},
      {"320 x 240, top 300", standard, false, {{Top, u"300"}}, TRect(0, 224, 320, 240)},
      {"320 x 240 kept, top 300", standard, true, {{Top, u"300"}}, TRect(0, 224, 21, 240)},
      {"320 x 240 kept, the Up key at the left held", standard, true, {{Left, u"299\u2191"}}, TRect(299, 0, 320, 16)},
      {"320 x 240, the Up key at the right edge", standard, false, {{Left, u"100"}, {Width, u"220\u2191"}},
       TRect(100, 0, 320, 240)},
      {"320 x 240 kept, a width past the edge", standard, true, {{Left, u"100"}, {Width, u"999"}},
       TRect(100, 0, 320, 165)},
      {"320 x 240 kept, a width below the smallest", standard, true, {{Width, u"5"}}, TRect(0, 0, 21, 16)},
      // 28 x 16 is the smallest 16:9 frame.
      {"640 x 360 kept, left 700", wide, true, {{Left, u"700"}}, TRect(612, 0, 640, 16)},
      {"640 x 360 kept, left 700 pasted", wide, true, {{Left, u"", u"700"}}, TRect(612, 0, 640, 16)},
      {"640 x 360 kept, left 700 taken back to 70", wide, true, {{Left, u"700\b"}}, TRect(70, 0, 640, 321)},
      {"640 x 360, left 700 taken back to 70", wide, false, {{Left, u"700\b"}}, TRect(70, 0, 640, 360)},
      {"640 x 360, a height past the edge", wide, false, {{Top, u"300"}, {Height, u"999"}}, TRect(0, 300, 640, 360)},
      {"640 x 360 kept, a height past the edge", wide, true, {{Top, u"300"}, {Height, u"999"}},
       TRect(0, 300, 107, 360)},
      // Upright 180 x 320: the smallest frame is 16 x 28.
      {"phone kept, top 400", phone, true, {{Top, u"400"}}, TRect(0, 292, 16, 320)},
      {"phone kept, left 170", phone, true, {{Left, u"170"}}, TRect(164, 0, 180, 28)},
      {"phone, a width past the edge", phone, false, {{Left, u"100"}, {Width, u"500"}}, TRect(100, 0, 180, 320)},
      // Stored 720 x 576: the smallest frame of its shape is 20 x 16.
      {"anamorphic kept, left 710", anamorphic, true, {{Left, u"710"}}, TRect(700, 0, 720, 16)},
      {"anamorphic kept, a height past the edge", anamorphic, true, {{Top, u"288"}, {Height, u"999"}},
       TRect(0, 288, 360, 576)},
  };
  std::string opened;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (opened != c.clip) {
      Open(Task(c.clip), -1, false);
      opened = c.clip;
    }
    TFSSpinEdit* const spins[] = {form->seCropLeft, form->seCropTop, form->seCropWidth, form->seCropHeight};
    const int expected[] = {c.expected.Left, c.expected.Top, c.expected.Width(), c.expected.Height()};
    form->btnResetCropClick(form->btnResetCrop);
    if (!c.keep) form->chbKeepRatio->Click();
    for (size_t i = 0; i < c.typed.size(); ++i) {
      TFSSpinEdit* spin = spins[c.typed[i].spin];
      spin->SetFocus();
      spin->SelectAll();
      if (c.typed[i].pasted) {
        PutOnClipboard(c.typed[i].pasted);
        SendMessageW(spin->Handle(), WM_PASTE, 0, 0);  // as the edit's menu pastes
      }
      for (const char16_t* key = c.typed[i].keys; *key; ++key) {
        if (*key == u'\b')
          pt::KeyPress(VK_BACK);
        else if (*key == u'\u2191')
          pt::KeyPress(VK_UP);
        else
          pt::TypeText(std::u16string(1, *key));
        Pump(5);
      }
      if (i + 1 < c.typed.size()) {
        pt::KeyPress(VK_TAB);
        Pump(10);
      }
    }
    // The last number still being typed: the crop worked out from it is shown and applied.
    for (int spin = Left; spin <= Height; ++spin)
      if (spin != c.typed.back().spin) EXPECT_EQ(spins[spin]->Text(), std::to_string(expected[spin])) << spin;
    EXPECT_EQ(form->GetCropRectFromSpins(), c.expected);
    EXPECT_EQ(form->PlayWindow->GetCropRect(), c.expected);
    pt::KeyPress(VK_TAB);  // the editing ends
    Pump(10);
    for (int spin = Left; spin <= Height; ++spin)
      EXPECT_EQ(spins[spin]->Text(), std::to_string(expected[spin])) << spin;
    EXPECT_EQ(form->GetCropRectFromSpins(), c.expected);
    EXPECT_EQ(form->PlayWindow->GetCropRect(), c.expected);
  }
}

// A size typed past the picture with "Keep the aspect ratio" checked, whatever its number of
// digits, is held to the largest size of the kept shape that fits from the crop's place, in the
// spins as in the left view's frame, once the editing ends.
TEST_F(VideoEditTest, ACropSizeTypedTooLargeIsTheLargestOfItsShape) {
  pt::Watchdog watchdog(std::chrono::seconds(60));
  const std::string clip = RedBlueClip();  // 720 x 480
  ASSERT_FALSE(clip.empty());
  Open(Task(clip), 1.0);
  struct Case {
    TFSSpinEdit* spin;
    const char16_t* typed;
    int left, top;
    TRect expected;
  };
  const char16_t* const huge = u"99999999999999999999";  // past any integer
  const Case cases[] = {
      {form->seCropWidth, u"5000", 0, 0, TRect(0, 0, 720, 480)},
      {form->seCropWidth, huge, 0, 0, TRect(0, 0, 720, 480)},
      {form->seCropHeight, huge, 0, 0, TRect(0, 0, 720, 480)},
      {form->seCropWidth, huge, 100, 0, TRect(100, 0, 720, 413)},
      {form->seCropHeight, huge, 0, 100, TRect(0, 100, 570, 480)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUTF8(c.typed) + " into " + c.spin->Name());
    form->btnResetCropClick(form->btnResetCrop);
    ASSERT_TRUE(form->chbKeepRatio->Checked());
    form->seCropLeft->SetValue(c.left);
    form->seCropTop->SetValue(c.top);
    c.spin->SetFocus();
    c.spin->SelectAll();
    pt::TypeText(c.typed);
    Pump(30);
    form->btnOk->SetFocus();  // the editing ends
    Pump(30);
    EXPECT_EQ(form->GetCropRectFromSpins(), c.expected);
    EXPECT_EQ(form->seCropWidth->Text(), std::to_string(c.expected.Width()));
    EXPECT_EQ(form->seCropHeight->Text(), std::to_string(c.expected.Height()));
    EXPECT_EQ(form->PlayWindow->GetCropRect(), c.expected);
  }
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
  ASSERT_TRUE(PumpUntil([&] { return std::fabs(player->GetPlayedTime() - 1.0) < 0.001; }));
  form->btnNextFrameClick(form->btnNextFrame);
  ASSERT_TRUE(PumpUntil([&] { return player->GetPlayedTime() > 1.02; }));
  EXPECT_NEAR(player->GetPlayedTime(), 1.04, 0.005);
  EXPECT_EQ(player->State(), psPaused);
  EXPECT_EQ(WideToUTF8(form->btnProgInfo->Caption()), "00:00:01/00:00:03");

  // The trimmed section, 1 s to 2 s: the player stops at its end and the flag stays.
  TypeTime(form->meCutStart, "00:00:01");
  TypeTime(form->meCutEnd, "00:00:02");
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
    bool setEnd;              // which edit's Enter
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
    TypeTime(c.setEnd ? form->meCutEnd : form->meCutStart, c.setEnd ? c.end : c.start);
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

  // A time typed and left (the focus moving on) is taken too; a visit that changes nothing
  // asks nothing.
  form->PgControl->SetActivePage(form->TabTrim);
  form->meCutEnd->SetFocus();
  form->meCutEnd->SetText("00:00:40");
  form->meCutStart->SetFocus();
  Pump(30);
  EXPECT_EQ(form->TrimEnd(), 40.0);
  MessageBoxes() = {};
  form->meCutEnd->SetFocus();
  form->meCutStart->SetFocus();
  Pump(30);
  EXPECT_TRUE(MessageBoxes().shown.empty());

  // The trim page's "Start here" and "End here" take the seek position, as the buttons under
  // the views do.
  for (const bool underTheViews : {false, true}) {
    SCOPED_TRACE(underTheViews ? "under the views" : "trim page");
    form->vtbPlayer->SetPosition(underTheViews ? 30 : 15);
    if (underTheViews) form->btnCutStartClick(form->btnCutStart);
    else form->btnSetCutStartClick(form->btnSetCutStart);
    form->vtbPlayer->SetPosition(underTheViews ? 50 : 35);
    if (underTheViews) form->btnCutEndClick(form->btnCutEnd);
    else form->btnSetCutEndClick(form->btnSetCutEnd);
    EXPECT_EQ(form->TrimStart(), underTheViews ? 30.0 : 15.0);
    EXPECT_EQ(form->TrimEnd(), underTheViews ? 50.0 : 35.0);
    EXPECT_EQ(ShownTime(form->meCutStart), underTheViews ? "00:00:30" : "00:00:15");
    EXPECT_EQ(ShownTime(form->meCutEnd), underTheViews ? "00:00:50" : "00:00:35");
  }
  TypeTime(form->meCutStart, "00:00:10");
  TypeTime(form->meCutEnd, "00:00:20");

  // Dragging the start marker onto the end leaves it a second before.
  form->vtbPlayer->SetCutStartPos(20);
  form->vtbPlayerCutRangeChange(form->vtbPlayer, cpCutStart);
  EXPECT_EQ(form->vtbPlayer->CutStartPos(), 19);
  EXPECT_EQ(form->TrimStart(), 19.0);

  // The bar's last second, 96, is stored as the clip's end.
  TypeTime(form->meCutEnd, "00:01:36");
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
  Open(Task(clip), -1, false);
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

namespace {

// ---- the watermark ------------------------------------------------------------------------

bool IsGreen(Rgb c) { return c.g > 180 && c.r < 80 && c.b < 80; }

TEST_F(VideoEditTest, WatermarkPicturesAndTextsSitAtTheirPlaceAndKeepASetEach) {
  pt::Watchdog watchdog(std::chrono::seconds(60));
  const std::string clip = RedBlueClip(), picture = GreenPicture();
  ASSERT_FALSE(clip.empty());
  ASSERT_FALSE(picture.empty());
  TMediaTask* task = Task(clip);
  Open(task, 1.0);
  EXPECT_FALSE(form->edtMarkImage->Enabled());  // the page is off until the box is checked
  form->chbWatermark->Click();
  ASSERT_TRUE(form->chbWatermark->Checked());
  EXPECT_TRUE(form->edtMarkImage->Enabled());
  EXPECT_FALSE(form->edtMarkText->Enabled());
  form->edtMarkImage->SetText(picture);
  ASSERT_NE(form->WatermarkImage(), nullptr);
  EXPECT_EQ(form->sedMarkImageWidth->Text(), "200");
  EXPECT_EQ(form->sedMarkImageHeight->Text(), "80");
  // The position may reach as far as keeps the picture on the 720 x 480 frame.
  EXPECT_EQ(form->tbMarkLeft->Max(), 520);
  EXPECT_EQ(form->tbMarkTop->Max(), 400);
  form->sedMarkLeft->SetText("600");
  EXPECT_EQ(form->sedMarkLeft->Text(), "520");
  form->sedMarkLeft->SetText("20");
  form->sedMarkTop->SetText("30");
  EXPECT_EQ(form->WatermarkRect(), TRect(20, 30, 220, 110));
  const TUnitRect unit = form->AppliedWatermarkUnitRect();
  EXPECT_NEAR(unit.Left, 0.0278, 0.0001);
  EXPECT_NEAR(unit.Top, 0.0625, 0.0001);
  EXPECT_NEAR(unit.Right, 0.3056, 0.0001);
  EXPECT_NEAR(unit.Bottom, 0.2292, 0.0001);
  // The right view shows it there, framed.
  pt::Image right = Output();
  EXPECT_TRUE(IsGreen(PixelAt(right, 66, 55))) << Describe(PixelAt(right, 66, 55));
  EXPECT_TRUE(IsRed(PixelAt(right, 150, 150)));
  EXPECT_TRUE(form->OutputWindow->CropVisible());
  EXPECT_EQ(form->OutputWindow->GetCropRect(), TRect(20, 30, 220, 110));
  SaveShot(form->Handle(), "editor-watermark-picture.png");

  // The frame dragged in the right view moves the watermark and its spins, in frame pixels.
  TMPVCropControl* frame = form->OutputWindow->CropControl();
  EXPECT_EQ(frame->CropRect(), TRect(11, 33, 121, 76));
  HWND output = form->OutputWindow->Handle();
  pt::MouseDown(pt::ScreenPoint(output, 66, 55));
  Pump(20);
  for (int step = 1; step <= 4; ++step) {
    pt::MouseMove(pt::ScreenPoint(output, 66 + step * 10, 55 + step * 5));
    Pump(20);
  }
  pt::MouseUp(pt::ScreenPoint(output, 106, 75));
  Pump(50);
  EXPECT_EQ(frame->CropRect(), TRect(51, 53, 161, 96));
  EXPECT_EQ(form->sedMarkLeft->Text(), "92");
  EXPECT_EQ(form->sedMarkTop->Text(), "67");
  EXPECT_EQ(form->WatermarkRect().TopLeft(), TPoint(92, 67));
  form->sedMarkLeft->SetText("20");
  form->sedMarkTop->SetText("30");
  form->sedMarkImageWidth->SetText("200");
  form->sedMarkImageHeight->SetText("80");
  EXPECT_EQ(form->WatermarkRect(), TRect(20, 30, 220, 110));

  // Transparency: above 100 reads as 100, empty as 0.
  form->sedMarkTrans->SetText("150");
  EXPECT_EQ(form->sedMarkTrans->Text(), "100");
  EXPECT_EQ(form->tbMarkTrans->Position(), 100);
  form->sedMarkTrans->SetText("");
  EXPECT_EQ(form->sedMarkTrans->Text(), "0");
  form->sedMarkTrans->SetText("25");

  // Text: its own set; back to the picture brings the picture's set back.
  form->rbTextWM->Click();
  EXPECT_TRUE(form->edtMarkText->Enabled());
  EXPECT_FALSE(form->edtMarkImage->Enabled());
  form->edtMarkText->SetText("Brantwell");
  ASSERT_NE(form->WatermarkImage(), nullptr);
  const int textWidth = form->WatermarkImage()->GetWidth(), textHeight = form->WatermarkImage()->GetHeight();
  EXPECT_GT(textWidth, textHeight);
  form->sedMarkLeft->SetText("100");
  form->sedMarkTop->SetText("200");
  EXPECT_EQ(form->WatermarkRect(), TRect(100, 200, 100 + textWidth, 200 + textHeight));
  EXPECT_EQ(form->sedMarkTrans->Text(), "0");
  SaveShot(form->Handle(), "editor-watermark-text.png");
  form->rbImageWM->Click();
  EXPECT_EQ(form->WatermarkRect(), TRect(20, 30, 220, 110));
  EXPECT_EQ(form->sedMarkTrans->Text(), "25");
  EXPECT_EQ(form->sedMarkLeft->Text(), "20");
  form->rbTextWM->Click();
  EXPECT_EQ(form->WatermarkRect(), TRect(100, 200, 100 + textWidth, 200 + textHeight));

  form->btnOkClick(form->btnOk);
  EXPECT_TRUE(task->OverlayEnabled);
  EXPECT_EQ(task->OverlayKind, 1);
  EXPECT_EQ(task->OverlayText, u"Brantwell");
  EXPECT_EQ(task->OverlayImageFile, UTF8ToWide(picture));
  EXPECT_EQ(task->OverlayLeft, 100);
  EXPECT_EQ(task->OverlayTop, 200);
  EXPECT_EQ(task->OverlayWidth, textWidth);
  EXPECT_EQ(task->OverlayTransparency, 0);
  ASSERT_NE(task->OverlayImage, nullptr);
}

// A task's watermark comes back into the page as it was stored, at its size, not the picture's.
TEST_F(VideoEditTest, AStoredWatermarkOpensAsItWasStored) {
  pt::Watchdog watchdog(std::chrono::seconds(60));
  const std::string clip = RedBlueClip(), picture = GreenPicture();
  ASSERT_FALSE(clip.empty() || picture.empty());
  TMediaTask* task = Task(clip);
  task->SetOverlayEnabled(true);
  task->OverlayKind = 0;
  task->OverlayImageFile = UTF8ToWide(picture);
  task->OverlayLeft = 40;
  task->OverlayTop = 50;
  task->OverlayWidth = 100;
  task->OverlayHeight = 40;
  task->OverlayTransparency = 30;
  Open(task, 1.0);
  EXPECT_TRUE(form->chbWatermark->Checked());
  EXPECT_TRUE(form->rbImageWM->Checked());
  EXPECT_EQ(form->WatermarkRect(), TRect(40, 50, 140, 90));
  EXPECT_EQ(form->sedMarkImageWidth->Text(), "100");
  EXPECT_EQ(form->sedMarkTrans->Text(), "30");
  EXPECT_EQ(form->tbMarkLeft->Max(), 620);
  EXPECT_TRUE(form->edtMarkImage->Enabled());
  // Reset: no transparency, top-left corner, the picture's own size.
  form->btnResetWatermarkClick(form->btnResetWatermark);
  EXPECT_EQ(form->WatermarkRect(), TRect(0, 0, 200, 80));
  EXPECT_EQ(form->sedMarkTrans->Text(), "0");
}

// A stored place reaching past the frame (a watermark applied from a clip of another size) is
// brought onto it, and the processor gets a rectangle inside the frame.
TEST_F(VideoEditTest, AWatermarkPastTheFrameReachesTheProcessorInsideIt) {
  pt::Watchdog watchdog(std::chrono::seconds(60));
  const std::string clip = RedBlueClip(), picture = GreenPicture();
  ASSERT_FALSE(clip.empty() || picture.empty());
  TMediaTask* task = Task(clip);
  task->SetOverlayEnabled(true);
  task->OverlayImageFile = UTF8ToWide(picture);
  task->OverlayLeft = 680;
  task->OverlayTop = 460;
  task->OverlayWidth = 100;
  task->OverlayHeight = 40;
  Open(task, 1.0);
  EXPECT_EQ(form->WatermarkRect(), TRect(620, 440, 720, 480));
  const TUnitRect unit = form->AppliedWatermarkUnitRect();
  EXPECT_LE(unit.Right, 1.0f);
  EXPECT_LE(unit.Bottom, 1.0f);
  EXPECT_NEAR(unit.Left, 620.0 / 720, 0.0001);
}

// A watermark picture far larger than a picture on the frame may be is refused before it
// decodes, and a damaged one does not load: either way one box names it (with its size, when
// that is the reason), the edit keeps its name, nothing is shown and the clip's other settings
// stay. A good picture chosen next shows where the watermark was.
TEST_F(VideoEditTest, AWatermarkPictureThatDoesNotLoadIsRefusedByNameAndTheSettingsStay) {
  pt::Watchdog watchdog(std::chrono::seconds(90));
  const std::string clip = RedBlueClip(), picture = GreenPicture();
  auto green = [](const std::string& name, const std::string& size) {
    return EditorClip(name, {"-f", "lavfi", "-i", "color=c=0x00FF00:size=" + size, "-frames:v", "1"});
  };
  const std::string wide = green("wide.png", "9000x16"), many = green("many.png", "5000x4000");
  // Wider than any picture the program decodes.
  const std::string panorama = green("panorama.png", "70000x8");
  ASSERT_FALSE(clip.empty() || picture.empty() || wide.empty() || many.empty() || panorama.empty());
  const std::string damaged = (fs::path(BRANTWELL_TEST_BIN_DIR) / "editclip-damaged.png").string();
  std::ofstream(damaged, std::ios::binary) << "\x89PNG\r\n\x1a\n not a picture";
  TMediaTask* task = Task(clip);
  task->Brightness = 40;
  task->SetOverlayEnabled(true);
  task->OverlayImageFile = UTF8ToWide(wide);
  task->OverlayLeft = 40;
  task->OverlayTop = 50;
  task->OverlayWidth = 100;
  task->OverlayHeight = 40;
  task->OverlayTransparency = 30;
  // Stored with the clip, it is refused as the editor opens; typed, as it is typed.
  const struct {
    const std::string& file;
    const char* reason;  // in the box besides the name
  } cases[] = {{wide, "9000 x 16 pixels"}, {many, "5000 x 4000 pixels"}, {panorama, "70000 x 8 pixels"},
               {damaged, "cannot be read"}, {wide, "9000 x 16 pixels"}};
  MessageBoxes() = {};
  Open(task, 1.0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    if (&c != &cases[0]) {
      MessageBoxes() = {};
      form->edtMarkImage->SetText(c.file);
    }
    // Reading it again (leaving the edit, another kind and back) shows no second box.
    form->edtMarkImageExit(form->edtMarkImage);
    form->rbTextWM->Click();
    form->rbImageWM->Click();
    ASSERT_EQ(MessageBoxes().shown.size(), 1u);
    const Box& box = MessageBoxes().shown[0];
    EXPECT_NE(box.text.find(c.file), std::string::npos) << box.text;
    EXPECT_NE(box.text.find(c.reason), std::string::npos) << box.text;
    EXPECT_EQ(box.type & MB_ICONMASK, static_cast<UINT>(MB_ICONWARNING));
    EXPECT_TRUE(!form->WatermarkImage() || form->WatermarkImage()->GetWidth() == 0);
    EXPECT_FALSE(form->OutputWindow->CropVisible());
    EXPECT_EQ(form->edtMarkImage->Text(), c.file);
    EXPECT_EQ(form->WatermarkRect(), TRect(40, 50, 140, 90));
    EXPECT_EQ(form->sedMarkTrans->Text(), "30");
    EXPECT_EQ(form->tbBrightness->Position(), 40);
  }

  MessageBoxes() = {};
  form->edtMarkImage->SetText(picture);
  EXPECT_TRUE(MessageBoxes().shown.empty());
  ASSERT_NE(form->WatermarkImage(), nullptr);
  EXPECT_EQ(form->WatermarkImage()->GetWidth(), 200);
  EXPECT_EQ(form->WatermarkRect(), TRect(40, 50, 240, 130));
  EXPECT_TRUE(form->OutputWindow->CropVisible());
  form->btnOkClick(form->btnOk);
  EXPECT_EQ(task->OverlayImageFile, UTF8ToWide(picture));
  EXPECT_EQ(task->OverlayLeft, 40);
  EXPECT_EQ(task->OverlayTransparency, 30);
  EXPECT_EQ(task->Brightness, 40);
}

// ---- the subtitle -------------------------------------------------------------------------

bool IsYellowish(Rgb c) { return c.r > 200 && c.g > 200 && c.b < 100; }

TEST_F(VideoEditTest, TheSubtitlePageChoosesTheStreamAndTheUsersStyle) {
  pt::Watchdog watchdog(std::chrono::seconds(60));
  const std::string clip = SubtitledClip();
  ASSERT_FALSE(clip.empty());
  TMediaTask* task = Task(clip);
  ASSERT_TRUE(task->HasSubtitles);
  Open(task, 1.0);
  EXPECT_TRUE(form->chbSubTitle->Enabled());
  EXPECT_FALSE(form->cbSubTitle->Enabled());
  EXPECT_EQ(form->cbSubTitle->Items()->Count(), 1);
  EXPECT_EQ(form->cbSubTitle->ItemIndex(), 0);  // no stream chosen: the last one
  EXPECT_FALSE(form->SubtitleApplied());
  form->PgControl->SetActivePage(form->TabSubtitle);
  SaveShot(form->Handle(), "editor-subtitle-off.png");  // the list disabled: its text grey

  form->chbSubTitle->Click();
  EXPECT_TRUE(form->cbSubTitle->Enabled());
  EXPECT_FALSE(form->sedSubTitleX->Enabled());
  ASSERT_TRUE(form->SubtitleApplied());
  TSubtitleStyle stream = form->AppliedSubtitleStyle();
  EXPECT_EQ(stream.TrackID, task->GetSubtitleID(0));
  EXPECT_EQ(stream.OwnStyle, -1);
  TSubtitleStyle streamOnly{};
  streamOnly.TrackID = stream.TrackID;
  streamOnly.OwnStyle = -1;
  EXPECT_EQ(std::memcmp(&stream, &streamOnly, sizeof stream), 0);

  // The user's style: reset places it low in the middle of the 720 x 576 picture.
  form->chbSubTitleUserStyle->Click();
  EXPECT_TRUE(form->sedSubTitleX->Enabled());
  form->btnSubTitleResetClick(form->btnSubTitleReset);
  EXPECT_EQ(form->sedSubTitleY->Text(), "482");
  EXPECT_EQ(form->sedSubTitleX->Text(), "213");
  EXPECT_EQ(form->tbSubTitleY->Position(), 482);
  form->sedSubTitleX->SetText("100");
  form->sedSubTitleY->SetText("400");
  form->SubTitleFontDialog()->Font()->SetColor(clYellow);
  form->SubTitleFontDialog()->Font()->SetSize(40);
  form->chbSubTitleClick(form->chbSubTitleUserStyle);
  const TSubtitleStyle own = form->AppliedSubtitleStyle();
  EXPECT_EQ(own.OwnStyle, 0);
  EXPECT_EQ(own.Color, 0x00FFFFu);
  EXPECT_EQ(own.FontSize, 40);
  EXPECT_EQ(own.X, 100);
  EXPECT_EQ(own.Y, 400);
  // The right view draws it in yellow, where it was put.
  const pt::Image right = Output();
  int yellow = 0;
  for (int y = 0; y < right.height; ++y)
    for (int x = 0; x < right.width; ++x)
      if (IsYellowish(PixelAt(right, x, y))) {
        ++yellow;
        EXPECT_GT(y, 300 * 400 / 576 - 10);
      }
  EXPECT_GT(yellow, 20);
  SaveShot(form->Handle(), "editor-subtitle.png");

  form->sedSubTitleTrans->SetText("150");
  EXPECT_EQ(form->sedSubTitleTrans->Text(), "100");
  form->sedSubTitleTrans->SetText("10");
  form->btnOkClick(form->btnOk);
  EXPECT_TRUE(task->SubtitleEnabled);
  EXPECT_TRUE(task->SubtitleUserStyle);
  EXPECT_EQ(task->GetSubtitleIndex(), 0);
  EXPECT_EQ(task->SubtitleX, 100);
  EXPECT_EQ(task->SubtitleY, 400);
  EXPECT_EQ(task->SubtitleTransparency, 10);
  EXPECT_EQ(task->SubtitleFont->Color(), clYellow);
}

// ---- loading, storing and the answer ----------------------------------------------------------

// The resize list names the styles in the order projects store them; a new clip's style (0)
// is "Keep original".
TEST_F(VideoEditTest, TheResizeListNamesTheStylesInTheOrderProjectsStoreThem) {
  pt::Watchdog watchdog(std::chrono::seconds(60));
  const std::string clip = RedBlueClip();
  ASSERT_FALSE(clip.empty());
  TMediaTask* task = Task(clip);
  task->SetResizeStyle(0);
  Open(task);
  std::vector<std::string> names;
  for (int i = 0; i < form->cbZoom->Items()->Count(); ++i) names.push_back(form->cbZoom->Items()->Strings(i));
  EXPECT_EQ(names, (std::vector<std::string>{"Keep original", "Full screen", "16:9", "4:3", "Letter box", "Pan&Scan"}));
  EXPECT_EQ(form->cbZoom->ItemIndex(), 0);
}

TEST_F(VideoEditTest, TheTaskLoadsIntoTheControlsAndOkStoresThem) {
  pt::Watchdog watchdog(std::chrono::seconds(60));
  const std::string clip = RedBlueClip();
  ASSERT_FALSE(clip.empty());
  TMediaTask* task = Task(clip);
  task->EffectFlags = 8;  // no effect of the list
  task->Deinterlace = 7;
  task->ResizeStyle = 3;
  task->Brightness = 40;
  task->CropRect = TRect(10, 20, 0, 0);  // right and bottom 0: to the picture's edge
  task->SetFlags(2);
  Open(task, 1.0);
  EXPECT_EQ(form->cbEffect->ItemIndex(), 0);
  EXPECT_EQ(form->cbInterlacing->ItemIndex(), 0);
  EXPECT_EQ(form->cbZoom->ItemIndex(), 3);
  EXPECT_EQ(form->tbBrightness->Position(), 40);
  EXPECT_EQ(form->seCropWidth->Value(), 710);  // to the picture's edge, not past it
  EXPECT_EQ(form->seCropLeft->Value(), 10);
  EXPECT_EQ(form->GetCropRectFromSpins(), TRect(10, 20, 720, 480));  // cut at the picture's edge
  EXPECT_TRUE(form->FlipV());
  EXPECT_FALSE(form->FlipH());

  form->cbEffect->SetItemIndex(4);  // old film
  // A width below the smallest is read as 16; with the aspect kept (the crop's own, 710 x 460)
  // it gives the shape's smallest frame, 25 x 16.
  form->seCropWidth->SetText("8");
  EXPECT_EQ(form->GetCropRectFromSpins(), TRect(10, 20, 35, 36));
  form->chbKeepRatio->Click();
  form->seCropWidth->SetText("8");
  EXPECT_EQ(form->GetCropRectFromSpins().Width(), 16);
  form->btnResetCropClick(form->btnResetCrop);
  EXPECT_EQ(form->GetCropRectFromSpins(), TRect(0, 0, 720, 480));
  EXPECT_EQ(form->cbZoom->ItemIndex(), 0);
  form->tbVolume->SetPosition(150);
  form->btnVolumeClick(form->btnVolume);  // mute reaches the task at once
  EXPECT_TRUE(task->Mute);
  EXPECT_FALSE(form->btnVolume->Visible());
  EXPECT_TRUE(form->btnNVolume->Visible());
  form->btnHorzFlipClick(form->btnHorzFlip);
  form->btnOkClick(form->btnOk);
  EXPECT_EQ(form->ModalResult(), mrOk);
  EXPECT_EQ(task->EffectFlags, 32);
  EXPECT_EQ(task->ResizeStyle, 0);
  EXPECT_EQ(task->CropRect, TRect(0, 0, 720, 480));
  EXPECT_EQ(task->Volume, 150);
  EXPECT_EQ(task->GetFlags(), 3);
  EXPECT_EQ(task->Brightness, 40);

  // Reset under the views: full volume, sound on, whole clip, no flips.
  form->btnResetCutClick(form->btnResetCut);
  EXPECT_EQ(form->tbVolume->Position(), 100);
  EXPECT_FALSE(task->Mute);
  EXPECT_FALSE(form->FlipH() || form->FlipV());
  EXPECT_EQ(form->TrimStart(), 0.0);
  EXPECT_EQ(form->TrimEnd(), 3.0);
}

// The modal editor through ShowVideoEdit: its answer bits, and the apply-to-all question
// during which the main window may not close.
TEST_F(VideoEditTest, ShowVideoEditAnswersWhatTheUserChose) {
  pt::Watchdog watchdog(std::chrono::seconds(90));
  const std::string clip = RedBlueClip();
  ASSERT_FALSE(clip.empty());
  TMediaTask* task = Task(clip);
  static std::function<bool()> step;
  static TIMERPROC tick = [](HWND, UINT, UINT_PTR id, DWORD) {
    if (step && step()) {
      KillTimer(nullptr, id);
      step = nullptr;
    }
  };
  struct Case {
    const char* name;
    bool applyEffect, applyWatermark, watermark, ok;
    int answer;
  };
  const Case cases[] = {
      {"OK with both boxes and the watermark", true, true, true, true, 0x10101},
      {"Cancel with the effect box", true, false, false, false, 256},
      {"OK with the watermark box but no watermark", false, true, false, true, 0x10000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MessageBoxes() = {};
    task->SetOverlayEnabled(false);
    platform::UserFunctions().MessageBoxW = [](HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
      if ((type & 0xF) == MB_YESNO) MessageBoxes().answers.push_front(MainFormCanClose ? IDNO : IDYES);
      return ScriptedMessageBox(owner, text, caption, type);
    };
    TVideoEditForm::OnShown = [&](TVideoEditForm& shown) {
      step = [&shown, &c] {
        if (!shown.Player() || shown.Player()->State() != psPlaying) return false;
        if (c.watermark) shown.chbWatermark->Click();
        if (c.applyEffect) shown.chbApplyEffect->Click();
        if (c.applyWatermark) shown.chbApplyWatermark->Click();
        if (c.ok)
          shown.btnOkClick(shown.btnOk);
        else
          shown.SetModalResult(mrCancel);
        return true;
      };
      SetTimer(nullptr, 0, 20, tick);
    };
    const int answer = ShowVideoEdit(nullptr, task);
    EXPECT_EQ(answer, c.answer);
    EXPECT_TRUE(MainFormCanClose);
    // Each checked box asked once; the answer was yes only because the main window could not
    // close meanwhile.
    const size_t questions = (c.applyEffect ? 1 : 0) + (c.applyWatermark ? 1 : 0);
    EXPECT_EQ(MessageBoxes().shown.size(), questions);
    for (const Box& box : MessageBoxes().shown) EXPECT_EQ(box.text, Text(u"INF_ApplyToAllEdit"));
  }
  platform::UserFunctions().MessageBoxW = ScriptedMessageBox;
}

// A "No" to the question unchecks the box again.
TEST_F(VideoEditTest, NoToTheApplyQuestionUnchecksTheBox) {
  const std::string clip = RedBlueClip();
  ASSERT_FALSE(clip.empty());
  form.reset(TVideoEditForm::CreateTask(nullptr, Task(clip)));
  MessageBoxes().answers = {IDNO};
  form->chbApplyEffect->Click();
  EXPECT_FALSE(form->chbApplyEffect->Checked());
  EXPECT_EQ(form->Answer() & kVideoEditApplyEffect, 0);
}

// Full screen: a double click sends the result view there; Esc brings it back and the editor
// stays open; Alt+F4 on the view does nothing.
TEST_F(VideoEditTest, TheResultViewGoesFullScreenAndEscBringsItBack) {
  pt::Watchdog watchdog(std::chrono::seconds(60));
  const std::string clip = RedBlueClip();
  ASSERT_FALSE(clip.empty());
  Open(Task(clip), 1.0);
  TMediaPlayerView* view = form->OutputWindow;
  pt::DoubleClick(pt::ScreenPoint(view->Handle(), 200, 150));
  ASSERT_TRUE(PumpUntil([&] { return view->FullScreen(); }));
  EXPECT_EQ(view->ClientRect().Width(), GetSystemMetrics(SM_CXSCREEN));
  SaveShot(view->FullScreenWindow(), "editor-full-screen.png");
  PostMessageW(view->Handle(), WM_SYSKEYDOWN, VK_F4, 0x20000001);
  Pump(50);
  EXPECT_TRUE(view->FullScreen());
  pt::KeyPress(VK_ESCAPE);
  ASSERT_TRUE(PumpUntil([&] { return !view->FullScreen(); }));
  Pump(50);
  EXPECT_EQ(form->ModalResult(), mrNone);
  EXPECT_TRUE(form->Visible());
  EXPECT_EQ(view->BoundsRect(), TRect(412, 22, 812, 322));
}

}  // namespace

namespace {

// The editor's font dialogs never list vertical faces, and what the user chooses there becomes
// the subtitle's and the watermark text's font.
TEST_F(VideoEditTest, TheFontDialogsLeaveOutVerticalFacesAndTakeTheChoice) {
  const std::string clip = RedBlueClip();
  ASSERT_FALSE(clip.empty());
  form.reset(TVideoEditForm::CreateTask(nullptr, Task(clip)));
  platform::comdlg::SetFontFamiliesForTesting({u"@Vertical Mincho", u"DejaVu Sans", u"DejaVu Serif"});
  std::vector<std::u16string> offered;
  auto previous = platform::comdlg::SetFontDialogPresenter([&](platform::comdlg::FontDialogRequest& request) {
    offered = request.families;
    request.face = u"DejaVu Serif";
    request.pointSize = 240;
    request.bold = true;
    request.color = RGB(255, 255, 0);
    return true;
  });
  form->btnSubTitleFontClick(form->btnSubTitleFont);
  EXPECT_EQ(offered, (std::vector<std::u16string>{u"DejaVu Sans", u"DejaVu Serif"}));
  EXPECT_TRUE(form->SubTitleFontDialog()->LastFlags() & CF_NOVERTFONTS);
  TFont* font = form->SubTitleFontDialog()->Font();
  EXPECT_EQ(font->Name(), "DejaVu Serif");
  EXPECT_EQ(font->Size(), 24);
  EXPECT_TRUE(font->Style().Contains(fsBold));
  EXPECT_EQ(font->Color(), clYellow);
  offered.clear();
  form->edtMarkTextButtonClick(form->edtMarkText);
  EXPECT_EQ(offered.size(), 2u);
  EXPECT_EQ(form->MarkFontDialog()->Font()->Name(), "DejaVu Serif");
  platform::comdlg::SetFontDialogPresenter(previous);
  platform::comdlg::SetFontFamiliesForTesting({});
}

}  // namespace

