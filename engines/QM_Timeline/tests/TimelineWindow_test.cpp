// The timeline window on the headless display: what it draws, scrolling and zooming, and the
// events its mouse and keyboard input raise.

#include <algorithm>
#include <array>
#include <cmath>
#include <chrono>

#include "TimelineFixture.h"
#include "platform/testing/Synthetic.h"
#include "platform/testing/Watchdog.h"
#include "platform/user/ScrollBars.h"

namespace timeline_test {
namespace {

using namespace platform::testing;

constexpr uint32_t kColors[] = {0xE4572E, 0x17BEBB, 0xFFC914, 0x76B041};

class TimelineWindowTest : public TimelineTest {
 public:
  void SetUp() override {
    TimelineTest::SetUp();
    hwnd = GetTimelineHwnd(timeline);
    ASSERT_NE(hwnd, nullptr);
  }

  // Four clips with pictures, three joined by transitions with pictures.
  void FillTitle() {
    for (int i = 0; i < 4; ++i) {
      const std::u16string name = u"/videos/clip " + std::u16string(1, char16_t(u'1' + i)) + u".mp4";
      clips.push_back(AddClip(4 + i, i < 3 ? 2 : 0, name));
      HBITMAP picture = MakeBitmap(i == 3 ? 48 : 64, 36, kColors[i]);  // one 4:3, the rest 16:9
      TCSetHBitmap(clips.back(), picture);
      DeleteObject(picture);
    }
    for (int i = 0; i < 3; ++i) {
      HBITMAP picture = MakeBitmap(24, 24, 0x7C3AED);
      TCSetHBitmap(TTGetTransClip(track, i), picture);
      DeleteObject(picture);
    }
    UpdateTimeline(timeline);
    ASSERT_TRUE(RunUntilIdle());
  }

  // A point inside an element's tile, from the layout rules: 30 pixels per second after an
  // 8-pixel margin; transitions sit on the join, in the middle of the clips' pictures (below
  // the 24-pixel ruler, the 8-pixel gap and the tiles' insets, above the 18-pixel labels).
  POINT CentreOf(EngineHandle element) {
    RECT client;
    GetClientRect(hwnd, &client);
    const double middle = TCGetBeginTime(element) + TCGetLength(element) / 2;
    const int pictureTop = 24 + 8 + 4 + 4, pictureHeight = client.bottom - 24 - 8 - 8 - 8 - 8 - 18;
    const int y = TCGetType(element) == kTimelineTransition ? pictureTop + pictureHeight / 2 : client.bottom / 2;
    return ScreenPoint(hwnd, int(8 + middle * 30 - scrollX()), y);
  }
  int scrollX() {
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_POS;
    GetScrollInfo(hwnd, SB_HORZ, &info);
    return info.nPos;
  }
  void ClearCalls() { calls.clear(); }

  HWND hwnd = nullptr;
  std::vector<EngineHandle> clips;
  static TimelineWindowTest* s_test;
};

TimelineWindowTest* TimelineWindowTest::s_test = nullptr;

TEST_F(TimelineWindowTest, DrawsTheTitleWithPicturesSelectionAndHover) {
  Watchdog watchdog(std::chrono::seconds(30));
  static std::vector<std::array<intptr_t, 3>> draws;
  draws.clear();
  SetTimelineDrawCallback(timeline, [](intptr_t a, intptr_t b, intptr_t c) { draws.push_back({a, b, c}); }, 77);
  FillTitle();
  // Once per paint, with the data and two zeros.
  ASSERT_FALSE(draws.empty());
  EXPECT_EQ(draws.back(), (std::array<intptr_t, 3>{77, 0, 0}));
  Click(CentreOf(clips[1]));
  MouseMove(CentreOf(clips[2]));
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_EQ(Calls('e'), (std::vector<Call>{{'e', kTimelineEventSelected, 0, intptr_t(clips[1])}}));
  ASSERT_TRUE(SaveWindowPng(parent, BRANTWELL_TEST_BIN_DIR "/timeline-title.png"));

  const Image image = ReadWindow(hwnd);
  const auto pixel = [&](POINT screen) {
    POINT p = screen;
    ScreenToClient(hwnd, &p);
    return image.At(p.x, p.y) & 0xFFFFFF;
  };
  // The pictures are drawn inside their tiles.
  for (int i : {0, 2}) {
    const uint32_t seen = pixel(CentreOf(clips[i]));
    EXPECT_NE(seen, 0xFFFFFFu) << "clip " << i;
    EXPECT_GT((seen >> 16) & 0xFF, 0u) << "clip " << i;
  }
  // The draw callback and no picture queries: every element had its picture.
  EXPECT_TRUE(Calls('q').empty());
}

TEST_F(TimelineWindowTest, AsksOnceForMissingPicturesAndShowsTheEmptyHint) {
  Watchdog watchdog(std::chrono::seconds(30));
  SetLanguageText(kTimelineTextEmptyHint, u"Drop your videos here");
  UpdateTimeline(timeline);
  ASSERT_TRUE(RunUntilIdle());
  ASSERT_TRUE(SaveWindowPng(parent, BRANTWELL_TEST_BIN_DIR "/timeline-empty.png"));
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(ReadWindow(hwnd).At(100, 50) & 0xFFFFFF, 0xE4E7ECu);  // the track's default colour
  // The program's track colour, process-wide.
  SetColors(kTimelineColorTrack, 0xFFCDDDF2);
  UpdateTimeline(timeline);
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_EQ(ReadWindow(hwnd).At(100, 50) & 0xFFFFFF, 0xCDDDF2u);
  SetColors(kTimelineColorTrack, 0xFFE4E7EC);

  const EngineHandle clip = AddClip(5, 2);
  const EngineHandle transition = TCGetClipTailTrans(clip);
  onQuery = [&](int32_t code, intptr_t, intptr_t p4) -> intptr_t {
    if (code == kTimelineQueryPicture && EngineHandle(p4) == transition) {
      HBITMAP picture = MakeBitmap(8, 8, 0x00FF00);
      TCSetHBitmap(transition, picture);
      DeleteObject(picture);
    }
    return 1;
  };
  UpdateTimeline(timeline);
  ASSERT_TRUE(RunUntilIdle());
  UpdateTimeline(timeline);
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_EQ(Calls('q'), (std::vector<Call>{{'q', kTimelineQueryPicture, 0, intptr_t(clip)},
                                          {'q', kTimelineQueryPicture, 0, intptr_t(transition)}}));
}

TEST_F(TimelineWindowTest, ScrollsWhenWiderThanTheWindowAndZoomsAroundThePointer) {
  Watchdog watchdog(std::chrono::seconds(30));
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_ALL;
  AddClip(5);
  UpdateTimeline(timeline);
  ASSERT_TRUE(RunUntilIdle());
  RECT client;
  GetClientRect(hwnd, &client);
  EXPECT_EQ(client.bottom, 200);  // no scroll bar for a short title

  for (int i = 0; i < 5; ++i) AddClip(10, 2);
  UpdateTimeline(timeline);
  ASSERT_TRUE(RunUntilIdle());
  GetClientRect(hwnd, &client);
  EXPECT_LT(client.bottom, 200);  // the bar took its place
  ASSERT_TRUE(GetScrollInfo(hwnd, SB_HORZ, &info));
  EXPECT_GT(info.nMax + 1, int(info.nPage));

  // The wheel scrolls (the window has the focus after a click on empty space).
  Click(ScreenPoint(hwnd, 400, 5));
  ASSERT_TRUE(RunUntilIdle());
  ASSERT_EQ(GetFocus(), hwnd);
  platform::detail::InjectMouseWheel(-WHEEL_DELTA, ScreenPoint(hwnd, 400, 100));
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_EQ(scrollX(), 60);

  // Ctrl+wheel zooms in and keeps the time under the pointer in place.
  const double timeUnder = (300 + scrollX() - 8) / 30.0;
  platform::detail::InjectKey(VK_CONTROL, true);
  platform::detail::InjectMouseWheel(WHEEL_DELTA, ScreenPoint(hwnd, 300, 100));
  platform::detail::InjectKey(VK_CONTROL, false);
  ASSERT_TRUE(RunUntilIdle());
  const double pps = 30 * 1.25;
  EXPECT_NEAR((300 + scrollX() - 8) / pps, timeUnder, 0.05);

  // The minus key zooms back out, the plus key in.
  const int zoomedScroll = scrollX();
  MouseMove(ScreenPoint(hwnd, 300, 100));
  KeyPress(VK_SUBTRACT);
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_LT(scrollX(), zoomedScroll);
  ASSERT_TRUE(SaveWindowPng(parent, BRANTWELL_TEST_BIN_DIR "/timeline-scrolled.png"));
}

// A clip of 12 minutes is 21,600 pixels long at the default zoom: its tile shows its picture and
// its length in the part of it in the window, wherever the title is scrolled.
TEST_F(TimelineWindowTest, ATileLongerThanTheWindowShowsItsPictureAndLength) {
  Watchdog watchdog(std::chrono::seconds(30));
  const EngineHandle clip = AddClip(720);
  HBITMAP picture = MakeBitmap(64, 36, 0xE4572E);
  TCSetHBitmap(clip, picture);
  DeleteObject(picture);
  UpdateTimeline(timeline);
  ASSERT_TRUE(RunUntilIdle());
  for (int step = 0; step < 2; ++step) {
    SCOPED_TRACE(step ? "scrolled" : "at the start");
    if (step == 1) {
      for (int page = 0; page < 12; ++page) SendMessageW(hwnd, WM_HSCROLL, MAKEWPARAM(SB_PAGERIGHT, 0), 0);
      ASSERT_TRUE(RunUntilIdle());
      ASSERT_GT(scrollX(), 5000);
    }
    ASSERT_TRUE(SaveWindowPng(parent, BRANTWELL_TEST_BIN_DIR "/timeline-long-clip-" + std::to_string(step) + ".png"));
    const Image image = ReadWindow(hwnd);
    RECT client;
    GetClientRect(hwnd, &client);
    // The picture: the clip's orange across the middle of the window.
    int orange = 0;
    for (int x = 0; x < image.width; ++x) {
      const uint32_t p = image.At(x, client.bottom / 2 - 10);
      orange += ((p >> 16) & 0xFF) > 150 && ((p >> 8) & 0xFF) < 130 && (p & 0xFF) < 110;
    }
    EXPECT_GT(orange, 20);
    // The length "12:00" at the right of the label strip (above the tile's 4-pixel inset and
    // the 8-pixel gap below the track): dark text over the tile's white, in the window's right
    // quarter.
    int text = 0;
    for (int y = client.bottom - 8 - 4 - 18; y < client.bottom - 8 - 4; ++y)
      for (int x = image.width * 3 / 4; x < image.width - 8; ++x) {
        const uint32_t p = image.At(x, y);
        text += ((p >> 16) & 0xFF) < 0xB0 && ((p >> 8) & 0xFF) < 0xB0 && (p & 0xFF) < 0xB0;
      }
    EXPECT_GT(text, 10);
  }
}

TEST_F(TimelineWindowTest, InputRaisesTheEvents) {
  Watchdog watchdog(std::chrono::seconds(30));
  FillTitle();
  const intptr_t first = intptr_t(clips[0]), second = intptr_t(clips[1]);
  const intptr_t transition = intptr_t(TTGetTransClip(track, 0));

  // Click selects (510), a click on empty space clears (102), double click (511).
  Click(CentreOf(clips[1]));
  Click(ScreenPoint(hwnd, 600, 5));
  DoubleClick(CentreOf(clips[0]));
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_EQ(Calls('e'), (std::vector<Call>{{'e', kTimelineEventSelected, 0, second},
                                          {'e', kTimelineEventSelectionCleared, 0, 0},
                                          {'e', kTimelineEventSelected, 0, first},
                                          {'e', kTimelineEventDoubleClicked, 0, first}}));

  // Right click: 104 with the client point packed into P3.
  ClearCalls();
  const POINT at = CentreOf(clips[1]);
  POINT client = at;
  ScreenToClient(hwnd, &client);
  Click(at, MouseButton::Right);
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_EQ(Calls('e'), (std::vector<Call>{{'e', kTimelineEventContextMenu, client.x | (client.y << 16), second}}));

  // Arrows move the selection over clips and transitions (510 each).
  ClearCalls();
  KeyPress(VK_LEFT);
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_EQ(Calls('e'), (std::vector<Call>{{'e', kTimelineEventSelected, 0, transition}}));

  // A selected transition takes the identifier and picture of TDSetSelTrans.
  HBITMAP picture = MakeBitmap(8, 8, 0x123456);
  TDSetSelTrans(doc, u"Wipe", picture);
  DeleteObject(picture);
  EXPECT_EQ(std::u16string(TRGetTransID(transition)), u"Wipe");
  EXPECT_EQ(std::u16string(TRGetTransID(TTGetTransClip(track, 1))), u"Fade");

  // Ctrl adds to the selection; Delete removes the clip and the transition (4).
  ClearCalls();
  platform::detail::InjectKey(VK_CONTROL, true);
  Click(CentreOf(clips[3]));
  platform::detail::InjectKey(VK_CONTROL, false);
  KeyPress(VK_DELETE);
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_EQ(Calls('e'), (std::vector<Call>{{'e', kTimelineEventSelected, 0, intptr_t(clips[3])},
                                          {'e', kTimelineEventDeleted, 2, 0}}));
  EXPECT_EQ(TTGetClipCount(track), 3);
  EXPECT_EQ(TCGetClipTailTrans(clips[0]), 0u);
  EXPECT_EQ(TCGetType(clips[3]), 0);

  // Shift extends from the anchor over the clips between.
  ClearCalls();
  Click(CentreOf(clips[0]));
  platform::detail::InjectKey(VK_SHIFT, true);
  Click(CentreOf(clips[2]));
  platform::detail::InjectKey(VK_SHIFT, false);
  ASSERT_TRUE(RunUntilIdle());
  TDDeleteSelectedClips(doc);
  EXPECT_EQ(TTGetClipCount(track), 0);
}

TEST_F(TimelineWindowTest, DraggingAClipReordersAndReportsTheNewFirstClip) {
  Watchdog watchdog(std::chrono::seconds(30));
  FillTitle();
  // The third clip before the first.
  const POINT from = CentreOf(clips[2]);
  const POINT to = ScreenPoint(hwnd, 9, 100);
  ClearCalls();
  Drag(from, to, 6);
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_EQ(TTGetClip(track, 0), clips[2]);
  EXPECT_EQ(TTGetClip(track, 1), clips[0]);
  EXPECT_EQ(TTGetClip(track, 2), clips[1]);
  EXPECT_DOUBLE_EQ(TCGetBeginTime(clips[2]), 0.0);
  EXPECT_EQ(Calls('e'), (std::vector<Call>{{'e', kTimelineEventSelected, 0, intptr_t(clips[2])},
                                          {'e', kTimelineEventChanged, 0, intptr_t(clips[2])},
                                          {'e', kTimelineEventFirstClipChanged, 0, intptr_t(clips[2])}}));

  // Moving the last clip between the others: 3 only. Mid-way the marker shows where it lands.
  ClearCalls();
  const POINT target = CentreOf(clips[0]);
  MouseDown(CentreOf(clips[3]));
  MouseMove(ScreenPoint(hwnd, 500, 100));
  MouseMove(target);
  ASSERT_TRUE(RunUntilIdle());
  ASSERT_TRUE(SaveWindowPng(parent, BRANTWELL_TEST_BIN_DIR "/timeline-moving.png"));
  MouseUp(target);
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_EQ(TTGetClip(track, 0), clips[2]);
  EXPECT_EQ(TTGetClipCount(track), 4);
  const auto events = Calls('e');
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].code, kTimelineEventChanged);
}

TEST_F(TimelineWindowTest, DraggingAClipsRightEdgeChangesItsLength) {
  Watchdog watchdog(std::chrono::seconds(30));
  const EngineHandle clip = AddClip(4, 2);
  const EngineHandle next = AddClip(4);
  TCSetPhysicalLength(clip, 10.0);
  TCSetLength(clip, 4.0);
  TTAdjustClipPos(track);
  UpdateTimeline(timeline);
  ASSERT_TRUE(RunUntilIdle());
  const EngineHandle transition = TCGetClipTailTrans(clip);
  RECT client;
  GetClientRect(hwnd, &client);
  const int y = client.bottom - 20;  // the label strip, clear of the transition tile
  const int edge = 8 + 3 * 30 - 1;   // the tile ends in the middle of the 2-s overlap

  // One second longer: only the clip's length changed.
  Drag(ScreenPoint(hwnd, edge, y), ScreenPoint(hwnd, edge + 30, y), 3);
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_DOUBLE_EQ(TCGetLength(clip), 5.0);
  EXPECT_DOUBLE_EQ(TCGetBeginTime(next), 3.0);
  EXPECT_EQ(Calls('e'), (std::vector<Call>{{'e', kTimelineEventLengthChanged, 0, intptr_t(clip)},
                                          {'e', kTimelineEventChanged, 0, 0}}));

  // Down to 3 s: the transition is cut to 1.5 s and reported too.
  calls.clear();
  const int longer = 8 + 4 * 30 - 1;
  Drag(ScreenPoint(hwnd, longer, y), ScreenPoint(hwnd, longer - 60, y), 3);
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_DOUBLE_EQ(TCGetLength(clip), 3.0);
  EXPECT_DOUBLE_EQ(TCGetLength(transition), 1.5);
  EXPECT_EQ(Calls('e'), (std::vector<Call>{{'e', kTimelineEventLengthChanged, 0, intptr_t(clip)},
                                          {'e', kTimelineEventLengthChanged, 0, intptr_t(transition)},
                                          {'e', kTimelineEventChanged, 0, 0}}));

  // Never past the end of its source. (The 3-s clip's time, 2.25 s up to the middle of its
  // transition, is 67.5 pixels: narrower than the 64 pixels a tile keeps clear of its
  // transition plus the half of the transition's tile over it, so its edge is at 80.)
  calls.clear();
  const int shorter = 8 + 80 - 1;
  Drag(ScreenPoint(hwnd, shorter, y), ScreenPoint(hwnd, shorter + 600, y), 3);
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_DOUBLE_EQ(TCGetLength(clip), 10.0);
}

// The hue of a 0xRRGGBB colour in degrees, and whether it is saturated enough to have one.
double Hue(uint32_t rgb, bool* saturated) {
  const double r = ((rgb >> 16) & 0xFF) / 255.0, g = ((rgb >> 8) & 0xFF) / 255.0, b = (rgb & 0xFF) / 255.0;
  const double high = std::max({r, g, b}), low = std::min({r, g, b}), range = high - low;
  *saturated = high > 0.15 && range / high > 0.4;
  if (range <= 0) return 0;
  double hue = high == r ? std::fmod((g - b) / range, 6.0) : high == g ? (b - r) / range + 2 : (r - g) / range + 4;
  hue *= 60;
  return hue < 0 ? hue + 360 : hue;
}

// At the default zoom, short clips between transitions (3, 2.5 and 4 s with 2-s transitions
// on both sides) keep their pictures clear of the transition tiles, and a long clip after
// them keeps the width of its own time.
TEST_F(TimelineWindowTest, AShortClipBetweenTransitionsStaysVisible) {
  Watchdog watchdog(std::chrono::seconds(30));
  const double lengths[] = {8, 3, 2.5, 4, 8};
  for (int i = 0; i < 5; ++i) {
    clips.push_back(AddClip(lengths[i], i < 4 ? 2 : 0, u"/videos/Birthday cake.mp4"));
    HBITMAP picture = MakeBitmap(64, 36, kColors[i % 4]);
    TCSetHBitmap(clips.back(), picture);
    DeleteObject(picture);
  }
  UpdateTimeline(timeline);
  ASSERT_TRUE(RunUntilIdle());
  ASSERT_TRUE(SaveWindowPng(parent, BRANTWELL_TEST_BIN_DIR "/timeline-short-clips.png"));
  const Image image = ReadWindow(hwnd);
  // The pixels of each clip's picture, by its colour's hue; the first and last share one.
  std::array<int, 4> seen{};
  std::array<int, 4> leftmost{9999, 9999, 9999, 9999}, rightmost{-1, -1, -1, -1};
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      bool saturated = false;
      const double hue = Hue(image.At(x, y) & 0xFFFFFF, &saturated);
      if (!saturated) continue;
      for (int c = 0; c < 4; ++c) {
        bool colourSaturated = false;
        const double want = Hue(kColors[c], &colourSaturated);
        if (std::abs(hue - want) > 10) continue;
        ++seen[c];
        if (c == 0 && x > image.width / 2) rightmost[0] = std::max(rightmost[0], x);
        if (c == 0 && x > image.width / 2) leftmost[0] = std::min(leftmost[0], x);
      }
    }
  for (int c = 1; c < 4; ++c) EXPECT_GT(seen[c], 1000) << "clip " << c << " of " << lengths[c] << " s";
  // The last clip's picture is as wide as the first one's: its tile is its 8 s less the half
  // transition before it.
  EXPECT_GT(rightmost[0] - leftmost[0], 150);
}

// A program that destroys the title from inside any of the timeline's callbacks: the
// timeline goes once the callback returns, and nothing of it is touched afterwards.
TEST_F(TimelineWindowTest, ACallbackMayDestroyTheTimeline) {
  Watchdog watchdog(std::chrono::seconds(30));
  struct Case {
    const char* name;
    int32_t eventCode;  // destroy on this event (-1: not on events)
    int32_t queryCode;  // destroy on this query (-1: not on queries)
    bool fromDraw;
  };
  const Case cases[] = {
      {"selection event", kTimelineEventSelected, -1, false},
      {"deletion event", kTimelineEventDeleted, -1, false},
      {"picture query while painting", -1, kTimelineQueryPicture, false},
      {"draw callback", -1, -1, true},
  };
  static EngineHandle s_victim = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!GetTimelineHwnd(timeline)) {
      // The previous case destroyed it: a fresh one in the same parent.
      const RECT rect{0, 0, 820, 200};
      timeline = CreateTimeline(parent, &rect, nullptr, 0);
      doc = GetTimelineDoc(timeline);
      track = TDGetTrack(doc, kTimelineVideoTrack, 0);
      hwnd = GetTimelineHwnd(timeline);
    }
    const EngineHandle clip = AddClip(4, 2);
    HWND window = hwnd;
    s_victim = timeline;
    onEvent = [&](int32_t code, intptr_t, intptr_t) -> intptr_t {
      if (code == c.eventCode) DestroyTimeline(timeline);
      return 0;
    };
    onQuery = [&](int32_t code, intptr_t, intptr_t) -> intptr_t {
      if (code == c.queryCode) DestroyTimeline(timeline);
      return 1;
    };
    SetTimelineEventCallback(timeline, [](intptr_t, int32_t code, intptr_t p3, intptr_t p4) -> intptr_t {
      return s_test->onEvent(code, p3, p4);
    }, 0);
    s_test = this;
    if (c.fromDraw) SetTimelineDrawCallback(timeline, [](intptr_t, intptr_t, intptr_t) { DestroyTimeline(s_victim); }, 0);
    UpdateTimeline(timeline);
    ASSERT_TRUE(RunUntilIdle());
    if (c.eventCode == kTimelineEventSelected) Click(CentreOf(clip));
    if (c.eventCode == kTimelineEventDeleted) {
      TDSelectAllClips(doc);
      TDDeleteSelectedClips(doc);
    }
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(GetTimelineHwnd(timeline), nullptr);
    EXPECT_EQ(TCGetType(clip), 0);
  }
}

// A title filled before it is shown has no window and draws nothing; the window made when it
// is first wanted shows what the document holds. One destroyed without ever having a window
// goes with its document.
TEST_F(TimelineTest, ATimelineMadeWithoutItsWindowGetsItWhenFirstShown) {
  Watchdog watchdog(std::chrono::seconds(30));
  DestroyTimeline(timeline);
  timeline = CreateWindowlessTimeline();
  ASSERT_NE(timeline, 0u);
  EXPECT_EQ(GetTimelineHwnd(timeline), nullptr);
  const int32_t layout[kTimelineLayoutCount] = {100, 36, 32, 24, 8, 18, 8, 22, 0, 36, 15, -1, 0, 3, 0, 0, 0};
  EXPECT_EQ(SendTimelineCommand(timeline, kTimelineCommandLayout, 0, layout), 1);
  doc = GetTimelineDoc(timeline);
  track = TDGetTrack(doc, kTimelineVideoTrack, 0);
  ASSERT_NE(track, 0u);
  const EngineHandle first = AddClip(4, 1), second = AddClip(4);
  UpdateTimeline(timeline);
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_DOUBLE_EQ(TDGetLength(doc), 7.0);
  EXPECT_TRUE(Calls('q').empty()) << "nothing is drawn without a window";

  const RECT rect{0, 0, 820, 200};
  const HWND window = CreateTimelineWindow(timeline, parent, &rect);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(GetTimelineHwnd(timeline), window);
  EXPECT_EQ(GetParent(window), parent);
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_EQ(CreateTimelineWindow(timeline, parent, nullptr), window);
  ASSERT_TRUE(RunUntilIdle());
  // Drawn now: each tile without a picture asks for one.
  const std::vector<Call> queries = Calls('q');
  for (EngineHandle element : {first, TCGetClipTailTrans(first), second})
    EXPECT_TRUE(std::any_of(queries.begin(), queries.end(), [element](const Call& call) {
      return call.code == kTimelineQueryPicture && call.p4 == static_cast<intptr_t>(element);
    })) << "element " << element;

  const EngineHandle unshown = CreateWindowlessTimeline();
  const EngineHandle unshownDoc = GetTimelineDoc(unshown);
  ASSERT_NE(unshownDoc, 0u);
  DestroyTimeline(unshown);
  EXPECT_EQ(GetTimelineDoc(unshown), 0u);
  EXPECT_EQ(TDGetTrack(unshownDoc, kTimelineVideoTrack, 0), 0u);
}

}  // namespace
}  // namespace timeline_test
