// The clip editor's player view over a real player engine on the headless display: the
// picture rectangle per display mode, the crop rectangle's handles, moves and keys, the
// conversions between view and video pixels, a new player's window, and full screen.

#include "program/job/MediaPlayerView.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "engines/media/testing/ShapedFixtures.h"
#include "platform/kernel/Unicode.h"
#include "platform/testing/Synthetic.h"
#include "platform/testing/Watchdog.h"
#include "platform/user/InputSink.h"
#include "platform/user/WinUser.h"
#include "program/engine/EngineBinding.h"
#include "vcl/Application.h"
#include "vcl/Form.h"

namespace {

namespace pt = platform::testing;
namespace mt = engines::media::testing;

// A 2 s 720 x 576 clip shown at 4:3, as a PAL DVD source.
std::string PalClip() {
  return mt::SteppedFixture(
      "mpv_pal_43.mp4", {{"-f", "lavfi", "-i", "testsrc2=size=720x576:rate=25:duration=2", "-vf", "setdar=4/3", "-c:v",
                          "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-an"}});
}

// A form's Cancel button stand-in: counts the Esc the form hands it as a dialog key.
class TCancelCatcher : public TCustomControl {
  BRANTWELL_CLASS(TCancelCatcher, TCustomControl)
 public:
  explicit TCancelCatcher(TComponent* owner) : TCustomControl(owner) { SetBounds(420, 10, 40, 20); }
  int cancels = 0;

 protected:
  void CMDialogKey(TWMKey& m) override {
    if (m.CharCode == VK_ESCAPE) {
      ++cancels;
      m.SetResult(1);
      return;
    }
    inherited::CMDialogKey(m);
  }
};

// Messages handled after each step, as a hand on the mouse gives the program time to take
// the capture before the pointer moves on.
void Pump() { Application->ProcessMessages(); }

void DragSlowly(POINT from, POINT to, int steps = 4) {
  pt::MouseDown(from);
  Pump();
  for (int i = 1; i <= steps; ++i) {
    pt::MouseMove(POINT{from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps});
    Pump();
  }
  pt::MouseUp(to);
  Pump();
}

class MediaPlayerViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("BRANTWELL_AUDIO", "null", 1);
    BindStartupEngines();
    form = TCustomForm::CreateNew<TForm>(Application);
    form->SetBounds(10, 10, 480, 360);
    view = new TMediaPlayerView(form);
    view->SetParent(form);
    view->SetBounds(8, 8, 400, 300);
    form->Show();
    Pump();
  }
  void TearDown() override {
    if (player) player->Stop();
    delete form;
    player.reset();
    DoneApplication();
    UnloadEngineLibraries();
  }

  // The view on a player with the PAL clip open and paused on its first picture.
  void OpenClip() {
    const std::string clip = PalClip();
    ASSERT_FALSE(clip.empty()) << "ffmpeg could not make the clip";
    // The view gives its window back through the player it has, so that one goes only after
    // the view has moved to the new one.
    auto next = std::make_unique<TMediaPlayer>();
    view->SetPlayer(next.get());
    player = std::move(next);
    ASSERT_NE(view->ViewHandle(), 0u);
    ASSERT_TRUE(player->OpenFile(platform::Utf8ToUtf16(clip), 0, nullptr, nullptr));
    view->SetDisplayResizeMode(1);
  }

  POINT At(int x, int y) { return pt::ScreenPoint(view->Handle(), x, y); }

  TForm* form = nullptr;
  TMediaPlayerView* view = nullptr;
  std::unique_ptr<TMediaPlayer> player;
};

TEST_F(MediaPlayerViewTest, PictureRectangleFollowsTheDisplayMode) {
  // Without a player the whole client area.
  EXPECT_EQ(view->VideoRect(), TRect(0, 0, 400, 300));
  OpenClip();
  int width = 0, height = 0, rx = 0, ry = 0;
  ASSERT_TRUE(view->SourceSize(width, height, rx, ry));
  ASSERT_EQ(width, 720);
  ASSERT_EQ(height, 576);
  ASSERT_EQ(rx * 3, ry * 4);
  struct Case {
    int mode;
    TRect expected;
  };
  const Case cases[] = {
      {0, TRect(0, 0, 400, 300)},   // stretched
      {1, TRect(0, 0, 400, 300)},   // the source's 4:3 fills a 4:3 view
      {2, TRect(0, 37, 400, 262)},  // 16:9 letterboxed: 225 high, 37 above
      {3, TRect(0, 0, 400, 300)},   // 4:3
      {5, TRect(0, 0, 400, 300)},   // the client height
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    view->SetDisplayResizeMode(c.mode);
    EXPECT_EQ(view->GetDisplayResizeMode(), c.mode);
    EXPECT_EQ(view->VideoRect(), c.expected);
  }
  // A wide view: 16:9 fills the height, 4:3 is pillarboxed.
  view->SetBounds(8, 8, 400, 200);
  view->SetDisplayResizeMode(3);
  EXPECT_EQ(view->VideoRect(), TRect(66, 0, 333, 200));
  view->SetDisplayResizeMode(5);
  EXPECT_EQ(view->VideoRect(), TRect(66, 0, 333, 200));
}

TEST_F(MediaPlayerViewTest, ConversionsPassRectanglesUnchangedWithoutASourceOrPicture) {
  TMPVCropControl* crop = view->CropControl();
  const TRect r(10, 20, 110, 120);
  // No player; then a player with nothing open (a source of no size).
  EXPECT_EQ(crop->VideoToView(r), r);
  EXPECT_EQ(crop->ViewToVideo(r), r);
  player = std::make_unique<TMediaPlayer>();
  view->SetPlayer(player.get());
  EXPECT_EQ(crop->VideoToView(r), r);
  EXPECT_EQ(crop->ViewToVideo(r), r);
  // A view of no size: no picture rectangle to scale into.
  OpenClip();
  view->SetBounds(8, 8, 0, 0);
  EXPECT_EQ(crop->VideoToView(r), r);
  EXPECT_EQ(crop->ViewToVideo(r), r);
  // The picture at last: 720 x 576 onto 400 x 300 and back.
  view->SetBounds(8, 8, 400, 300);
  const TRect whole = crop->VideoToView(TRect(0, 0, 720, 576));
  EXPECT_EQ(whole, TRect(0, 0, 399, 299));
  EXPECT_EQ(crop->ViewToVideo(whole), TRect(0, 0, 720, 576));
  EXPECT_EQ(crop->VideoToView(TRect(360, 288, 720, 576)), TRect(200, 150, 399, 299));
}

TEST_F(MediaPlayerViewTest, HandleDragsKeepTheSmallestSizeAndThePicture) {
  OpenClip();
  view->SetDisplayResizeMode(2);  // picture (0, 37) - (400, 262)
  TMPVCropControl* crop = view->CropControl();
  crop->SetVisible(true);
  struct Case {
    const char* name;
    int kind;
    TPoint from, to;
    TRect expected;
  };
  const Case cases[] = {
      {"left edge to a width of 10 stays", 3, {100, 150}, {190, 150}, TRect(100, 100, 200, 200)},
      {"left edge to a width of 16 stays", 3, {100, 150}, {184, 150}, TRect(100, 100, 200, 200)},
      {"left edge to a width of 17 moves", 3, {100, 150}, {183, 150}, TRect(183, 100, 200, 200)},
      {"right edge to a width of 10 gives 16", 4, {200, 150}, {110, 150}, TRect(100, 100, 116, 200)},
      {"right edge past the picture stops inside it", 4, {200, 150}, {480, 150}, TRect(100, 100, 399, 200)},
      {"top-left corner past the picture's top stops on it", 0, {100, 100}, {50, 0}, TRect(50, 37, 200, 200)},
      {"bottom edge past the picture's bottom stops inside it", 6, {150, 200}, {150, 290}, TRect(100, 100, 200, 261)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    crop->SetCropRectEx(TRect(100, 100, 200, 200), 3);
    crop->BeginHandleDrag(c.from);
    crop->DragHandle(c.kind, c.to.X, c.to.Y);
    crop->EndHandleDrag();
    EXPECT_EQ(crop->CropRect(), c.expected);
  }
}

// A frame told to keep a shape: the other side follows the handle, inside the picture and
// not below the smallest size. The PAL picture fills the view: a 4:3 shape is 4:3 on screen.
TEST_F(MediaPlayerViewTest, AKeptShapeMakesTheOtherSideFollow) {
  OpenClip();  // picture (0, 0) - (400, 300)
  TMPVCropControl* crop = view->CropControl();
  crop->SetVisible(true);
  const TRect middle(100, 100, 219, 189);  // 120 x 90 pixels under its lines: 4:3
  const TRect atBottom(100, 210, 219, 299);
  struct Case {
    const char* name;
    TSize shape;
    TRect from;
    int kind;
    TPoint press, to;
    TRect expected;
  };
  const TSize pal(720, 576), tall(360, 576), none;
  const Case cases[] = {
      {"a corner follows its longer move", pal, middle, 7, {219, 189}, {259, 199}, TRect(100, 100, 259, 219)},
      {"the top-left corner, led by its height", pal, middle, 0, {100, 100}, {90, 60}, TRect(47, 60, 219, 189)},
      {"an edge grows about the middle", pal, middle, 4, {219, 145}, {259, 145}, TRect(100, 85, 259, 204)},
      {"an edge on the bottom grows upward", pal, atBottom, 4, {219, 255}, {259, 255}, TRect(100, 180, 259, 299)},
      {"a corner on the bottom cannot grow", pal, atBottom, 7, {219, 299}, {279, 330}, atBottom},
      {"at the smallest size, in shape", pal, middle, 7, {219, 189}, {50, 50}, TRect(100, 100, 122, 116)},
      {"a shape of its own", tall, TRect(100, 100, 159, 189), 4, {159, 145}, {189, 145}, TRect(100, 78, 189, 212)},
      {"no shape kept: both moves count", none, middle, 7, {219, 189}, {259, 199}, TRect(100, 100, 259, 199)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    crop->SetKeepAspect(c.shape);
    crop->SetCropRectEx(c.from, 3);
    crop->BeginHandleDrag(c.press);
    crop->DragHandle(c.kind, c.to.X, c.to.Y);
    crop->EndHandleDrag();
    EXPECT_EQ(crop->CropRect(), c.expected);
  }

  // Shift with an arrow: the right or bottom edge leads, the top-left corner stays.
  crop->SetKeepAspect({720, 576});
  crop->SetCropRectEx(middle, 3);
  view->SetFocus();
  const std::pair<int, TRect> keys[] = {
      {VK_RIGHT, TRect(100, 100, 220, 190)}, {VK_DOWN, TRect(100, 100, 222, 191)}, {VK_UP, TRect(100, 100, 220, 190)}};
  for (const auto& [key, expected] : keys) {
    platform::detail::InjectKey(VK_SHIFT, true);
    pt::KeyPress(key);
    platform::detail::InjectKey(VK_SHIFT, false);
    Pump();
    EXPECT_EQ(crop->CropRect(), expected) << key;
  }

  // The mouse on the corner handle: the frame follows from the press however the pointer
  // went, and reports the shape in video pixels (to within a pixel of the view).
  std::vector<TRect> reported;
  view->OnCropAreaChange = TNotifyEvent([&](TObject*) { reported.push_back(view->GetCropRect()); });
  crop->SetCropRectEx(middle, 3);
  DragSlowly(At(219, 189), At(259, 199), 7);
  EXPECT_EQ(crop->CropRect(), TRect(100, 100, 259, 219));
  ASSERT_FALSE(reported.empty());
  EXPECT_EQ(reported.back(), TRect(180, 192, 468, 422));
  // Moving it keeps its size.
  DragSlowly(At(150, 150), At(170, 140));
  EXPECT_EQ(crop->CropRect(), TRect(120, 90, 279, 209));
}

TEST_F(MediaPlayerViewTest, MouseDragsMoveAndResizeAndReportInVideoPixels) {
  OpenClip();
  TMPVCropControl* crop = view->CropControl();
  std::vector<TRect> reported;
  view->OnCropAreaChange = TNotifyEvent([&](TObject*) { reported.push_back(view->GetCropRect()); });
  view->SetCropVisible(true);
  view->SetCropRect(TRect(0, 0, 360, 288));
  EXPECT_EQ(crop->CropRect(), TRect(0, 0, 199, 149));
  EXPECT_TRUE(reported.empty());  // set by the program: no report

  // Moved past the picture's right edge: it stops one pixel inside.
  DragSlowly(At(100, 75), At(390, 75));
  Pump();
  EXPECT_EQ(crop->CropRect(), TRect(200, 0, 399, 149));
  ASSERT_FALSE(reported.empty());
  EXPECT_EQ(reported.back(), TRect(360, 0, 720, 288));
  EXPECT_FALSE(crop->Moving());

  // The bottom-right handle dragged by the mouse, through the handle's own window.
  TMPVResizeHandler* corner = crop->Handler(7);
  ASSERT_TRUE(corner->Visible());
  EXPECT_EQ(corner->BoundsRect(), TRect(396, 146, 403, 153));
  EXPECT_EQ(corner->Cursor(), crSizeNWSE);
  reported.clear();
  DragSlowly(At(398, 148), At(300, 100));
  Pump();
  EXPECT_EQ(crop->CropRect(), TRect(200, 0, 301, 101));
  ASSERT_FALSE(reported.empty());
  EXPECT_FALSE(crop->Resizing());

  // A rectangle the program sets while the user holds a handle is ignored.
  pt::MouseDown(At(300, 100));
  Pump();
  EXPECT_TRUE(crop->Resizing());
  view->SetCropRect(TRect(0, 0, 100, 100));
  EXPECT_EQ(crop->CropRect(), TRect(200, 0, 301, 101));
  pt::MouseUp(At(300, 100));
  Pump();
  view->SetCropRect(TRect(0, 0, 180, 144));
  EXPECT_EQ(crop->CropRect(), TRect(0, 0, 99, 74));
}

TEST_F(MediaPlayerViewTest, CtrlArrowsMoveAndShiftArrowsResize) {
  OpenClip();
  TMPVCropControl* crop = view->CropControl();
  view->SetCropVisible(true);
  int reports = 0;
  view->OnCropAreaChange = TNotifyEvent([&](TObject*) { ++reports; });
  crop->SetCropRectEx(TRect(100, 100, 200, 200), 3);
  view->SetFocus();
  struct Case {
    int modifier, key;
    TRect expected;
  };
  const Case cases[] = {
      {VK_CONTROL, VK_RIGHT, TRect(101, 100, 201, 200)}, {VK_CONTROL, VK_DOWN, TRect(101, 101, 201, 201)},
      {VK_CONTROL, VK_LEFT, TRect(100, 101, 200, 201)},  {VK_CONTROL, VK_UP, TRect(100, 100, 200, 200)},
      {VK_SHIFT, VK_RIGHT, TRect(100, 100, 201, 200)},   {VK_SHIFT, VK_DOWN, TRect(100, 100, 201, 201)},
      {VK_SHIFT, VK_LEFT, TRect(100, 100, 200, 201)},    {VK_SHIFT, VK_UP, TRect(100, 100, 200, 200)},
  };
  for (const Case& c : cases) {
    platform::detail::InjectKey(c.modifier, true);
    pt::KeyPress(c.key);
    platform::detail::InjectKey(c.modifier, false);
    Pump();
    EXPECT_EQ(crop->CropRect(), c.expected) << c.modifier << " " << c.key;
  }
  EXPECT_EQ(reports, 8);
  EXPECT_TRUE(view->Focused());  // the arrows did not move the focus on
  // Moved into the corner: stops one pixel inside, keeping its size.
  crop->SetCropRectEx(TRect(382, 282, 398, 298), 3);
  platform::detail::InjectKey(VK_CONTROL, true);
  pt::KeyPress(VK_RIGHT);
  pt::KeyPress(VK_RIGHT);
  platform::detail::InjectKey(VK_CONTROL, false);
  Pump();
  EXPECT_EQ(crop->CropRect(), TRect(383, 282, 399, 298));
}

TEST_F(MediaPlayerViewTest, ANewPlayerGivesANewWindowKeepingChildrenAndFocus) {
  OpenClip();
  TMPVCropControl* crop = view->CropControl();
  view->SetCropVisible(true);
  view->SetFocus();
  Pump();
  const HWND oldWindow = view->Handle();
  const TEngineHandle oldView = view->ViewHandle();
  const HWND handleWindow = crop->Handler(0)->Handle();
  ASSERT_EQ(GetParent(handleWindow), oldWindow);

  TMediaPlayer second;
  view->SetPlayer(&second);
  const HWND newWindow = view->Handle();
  EXPECT_NE(newWindow, oldWindow);
  EXPECT_FALSE(IsWindow(oldWindow));
  EXPECT_EQ(player->GetPlayerHwnd(oldView), nullptr);  // the old view went with the old player
  EXPECT_EQ(second.GetPlayerHwnd(view->ViewHandle()), newWindow);
  EXPECT_EQ(crop->Handler(0)->Handle(), handleWindow);
  EXPECT_EQ(GetParent(handleWindow), newWindow);
  EXPECT_TRUE(view->Focused());
  EXPECT_TRUE(IsWindowVisible(newWindow));
  EXPECT_EQ(GetParent(newWindow), form->Handle());
  RECT placed{};
  GetWindowRect(newWindow, &placed);
  MapWindowPoints(nullptr, form->Handle(), reinterpret_cast<POINT*>(&placed), 2);
  EXPECT_EQ(TRect(placed), TRect(8, 8, 408, 308));

  // A new output size is a new engine view of the same player.
  view->SetUseCustomSize(false);
  view->SetCustomSize(720, 480);
  EXPECT_NE(view->Handle(), newWindow);
  EXPECT_FALSE(IsWindow(newWindow));

  // No player: the engine's view goes, the control keeps an ordinary window.
  view->SetPlayer(nullptr);
  EXPECT_EQ(view->ViewHandle(), 0u);
  EXPECT_TRUE(IsWindow(view->Handle()));
}

TEST_F(MediaPlayerViewTest, FullScreenKeepsEscapeForTheViewAndSwallowsAltF4) {
  OpenClip();
  auto* cancel = new TCancelCatcher(form);
  cancel->SetParent(form);
  std::vector<WORD> keys;
  view->OnKeyDown = TKeyEvent([&](TObject*, WORD& key, TShiftState) {
    keys.push_back(key);
    if (key == VK_ESCAPE) view->SetFullScreen(false);
  });
  bool closed = false;
  form->OnClose = TCloseEvent([&](TObject*, TCloseAction&) { closed = true; });
  view->SetFocus();

  // Outside full screen Esc is the form's.
  pt::KeyPress(VK_ESCAPE);
  Pump();
  EXPECT_EQ(cancel->cancels, 1);

  view->SetFullScreen(true);
  ASSERT_TRUE(view->FullScreen());
  const HWND popup = view->FullScreenWindow();
  ASSERT_TRUE(IsWindow(popup));
  EXPECT_EQ(GetParent(view->Handle()), popup);
  EXPECT_TRUE(GetWindowLongW(popup, GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_EQ(view->ClientRect().Width(), GetSystemMetrics(SM_CXSCREEN));

  PostMessageW(view->Handle(), WM_SYSKEYDOWN, VK_F4, 0x20000001);
  SendMessageW(view->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
  Pump();
  EXPECT_TRUE(view->FullScreen());
  EXPECT_FALSE(closed);

  pt::KeyPress(VK_ESCAPE);
  Pump();
  EXPECT_EQ(keys, (std::vector<WORD>{VK_ESCAPE}));
  EXPECT_EQ(cancel->cancels, 1);
  EXPECT_FALSE(view->FullScreen());
  EXPECT_FALSE(IsWindow(popup));
  EXPECT_EQ(GetParent(view->Handle()), form->Handle());
  EXPECT_EQ(view->BoundsRect(), TRect(8, 8, 408, 308));
  EXPECT_TRUE(IsWindowVisible(form->Handle()));
  EXPECT_FALSE(closed);
}

}  // namespace
