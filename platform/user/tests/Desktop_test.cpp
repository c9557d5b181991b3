// Monitors and the work area, maximising and full screen, a screen changing its size, the caret's show/hide counting and blinking on the manual
// clock, and files dropped on windows that accept them.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>

#include "UserTestSupport.h"
#include "platform/gdi/WinGdi.h"
#include "platform/kernel/WinError.h"
#include "platform/user/DisplayChange.h"
#include "platform/user/Monitors.h"
#include "platform/user/Present.h"
#include "platform/user/WinUser.h"

namespace {

using namespace usertest;

// Tests monitors and desktop-wide services through the public calls. The monitor tests cover
// lookup and information for one screen and for a two-monitor layout set with SetMonitorAreas,
// maximised sizes per monitor, the full-screen flag a presenter receives, and WM_DISPLAYCHANGE
// after ChangeScreenSize. The caret tests read window pixels to check inversion, move the manual
// clock past the blink time and pump so the caret toggles, and count nested hides and shows. The
// drop test sends files to the nearest accepting window and reads the HDROP back. MonitorsTest
// returns to a single screen in TearDown, so each test starts from one monitor.
TEST(Monitors, OneMonitorWithTheWorkArea) {
  const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
  HMONITOR primary = MonitorFromPoint(POINT{10, 10}, MONITOR_DEFAULTTONULL);
  ASSERT_NE(primary, nullptr);
  struct Case {
    const char* name;
    HMONITOR got;
    HMONITOR expected;
  };
  // inside lies wholly on the primary screen; outside lies wholly off it, above and left of the
  // origin.
  RECT inside{100, 100, 200, 200}, outside{-500, -500, -400, -400};
  const Case cases[] = {
      {"point outside, null", MonitorFromPoint(POINT{-5, -5}, MONITOR_DEFAULTTONULL), nullptr},
      {"point outside, nearest", MonitorFromPoint(POINT{-5, -5}, MONITOR_DEFAULTTONEAREST), primary},
      {"rect inside", MonitorFromRect(&inside, MONITOR_DEFAULTTONULL), primary},
      {"rect outside, null", MonitorFromRect(&outside, MONITOR_DEFAULTTONULL), nullptr},
      {"rect outside, primary", MonitorFromRect(&outside, MONITOR_DEFAULTTOPRIMARY), primary},
      {"stale window", MonitorFromWindow(reinterpret_cast<HWND>(0x5555), MONITOR_DEFAULTTONEAREST), nullptr},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.name;

  // Reserves 30 pixels at the top and 40 at the bottom; rcMonitor stays the full screen while
  // rcWork becomes this rectangle.
  RECT reserved{0, 30, width, height - 40};
  ASSERT_TRUE(SystemParametersInfoW(SPI_SETWORKAREA, 0, &reserved, 0));
  MONITORINFOEXW info{};
  info.cbSize = sizeof info;
  ASSERT_TRUE(GetMonitorInfoW(primary, &info));
  EXPECT_TRUE(EqualRect(&info.rcMonitor, &(const RECT&)RECT{0, 0, width, height}));
  EXPECT_TRUE(EqualRect(&info.rcWork, &reserved));
  EXPECT_EQ(info.dwFlags, MONITORINFOF_PRIMARY);
  EXPECT_EQ(std::u16string(info.szDevice), u"\\\\.\\DISPLAY1");
  // A cbSize that matches neither structure makes the call fail.
  MONITORINFO bad{};
  bad.cbSize = 5;
  EXPECT_FALSE(GetMonitorInfoA(primary, &bad));
  // Puts the whole screen back as the work area for later tests.
  RECT full{0, 0, width, height};
  SystemParametersInfoW(SPI_SETWORKAREA, 0, &full, 0);

  int calls = 0;
  // The clip reaches past the top-left corner, so the callback runs once and gets its intersection
  // with the monitor, {0, 0, 50, 60}.
  RECT clip{-10, -10, 50, 60};
  struct Seen {
    int* calls;
    RECT rect;
  } seen{&calls, {}};
  ASSERT_TRUE(EnumDisplayMonitors(nullptr, &clip, [](HMONITOR, HDC, RECT* r, LPARAM data) {
    auto* s = reinterpret_cast<Seen*>(data);
    ++*s->calls;
    s->rect = *r;
    return TRUE;
  }, reinterpret_cast<LPARAM>(&seen)));
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(EqualRect(&seen.rect, &(const RECT&)RECT{0, 0, 50, 60}));
}

// Monitors the display names, each with a work area that need not start at the monitor's
// corner: lookups, SPI_SETWORKAREA and maximising follow the monitor a window is on.
class MonitorsTest : public UserTest {
 protected:
  void TearDown() override {
    // An empty list returns to the single screen, even when a test fails partway.
    platform::detail::SetMonitorAreas({});
    UserTest::TearDown();
  }
};

TEST_F(MonitorsTest, SeveralMonitorsWithTheirWorkAreas) {
  const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
  const RECT primaryBounds{0, 0, width, height}, primaryWork{0, 30, width, height};
  const RECT secondBounds{width, 0, width + 1024, 768}, secondWork{width + 40, 0, width + 1024, 768};
  // The second monitor sits right of the primary at 1024 by 768 with 40 pixels reserved on its
  // left; the primary reserves 30 at the top.
  platform::detail::SetMonitorAreas({{primaryBounds, primaryWork}, {secondBounds, secondWork}});
  EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 2);
  // The virtual screen spans both widths side by side.
  EXPECT_EQ(GetSystemMetrics(SM_CXVIRTUALSCREEN), width + 1024);
  RECT work{};
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
  EXPECT_TRUE(EqualRect(&work, &primaryWork)) << "the primary monitor's";

  HMONITOR primary = MonitorFromPoint(POINT{10, 10}, MONITOR_DEFAULTTONULL);
  HMONITOR second = MonitorFromPoint(POINT{width + 10, 10}, MONITOR_DEFAULTTONULL);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, primary);
  // 10 pixels of it lie on the primary and 300 on the second, so the larger overlap wins.
  const RECT mostlyOnSecond{width - 10, 100, width + 300, 200};
  EXPECT_EQ(MonitorFromRect(&mostlyOnSecond, MONITOR_DEFAULTTONULL), second);
  // A point far right of everything is nearest to the second monitor. A point far below both falls
  // back to the primary with MONITOR_DEFAULTTOPRIMARY.
  EXPECT_EQ(MonitorFromPoint(POINT{width + 2000, 10}, MONITOR_DEFAULTTONEAREST), second);
  EXPECT_EQ(MonitorFromPoint(POINT{width + 100, 5000}, MONITOR_DEFAULTTOPRIMARY), primary);
  MONITORINFOEXA info{};
  info.cbSize = sizeof info;
  ASSERT_TRUE(GetMonitorInfoA(second, &info));
  EXPECT_TRUE(EqualRect(&info.rcMonitor, &secondBounds));
  EXPECT_TRUE(EqualRect(&info.rcWork, &secondWork));
  // Only the primary carries MONITORINFOF_PRIMARY.
  EXPECT_EQ(info.dwFlags, 0u);
  EXPECT_STREQ(info.szDevice, "\\\\.\\DISPLAY2");
  int seen = 0;
  EnumDisplayMonitors(nullptr, nullptr, [](HMONITOR, HDC, RECT*, LPARAM count) {
    ++*reinterpret_cast<int*>(count);
    return TRUE;
  }, reinterpret_cast<LPARAM>(&seen));
  EXPECT_EQ(seen, 2);

  // Maximised, a window with a caption fills the work area of its monitor with its frame (4)
  // just outside; one without a caption fills the whole monitor, panels included.
  struct Case {
    const char* what;
    DWORD style;
    RECT place;
    RECT expected;
  };
  // The expected rectangles follow from the areas above. The primary work area {0, 30, width,
  // height} grown by 4 gives {-4, 26, width + 4, height + 4}. The second's work area starting at
  // width + 40 gives width + 36 on the left and 768 + 4 = 772 at the bottom. A sizing frame
  // without a caption grows the whole monitor by 4 instead.
  const std::vector<Case> cases = {
      {"primary, work area below a top panel", WS_OVERLAPPEDWINDOW, {10, 100, 310, 300},
       {-4, 26, width + 4, height + 4}},
      {"second, work area right of a left panel", WS_OVERLAPPEDWINDOW, {width + 100, 100, width + 400, 300},
       {width + 36, -4, width + 1028, 772}},
      {"primary, no caption", WS_POPUP, {10, 100, 310, 300}, {0, 0, width, height}},
      {"second, no caption", WS_POPUP, {width + 100, 100, width + 400, 300}, {width, 0, width + 1024, 768}},
      {"second, no caption but a sizing frame", WS_POPUP | WS_THICKFRAME, {width + 100, 100, width + 400, 300},
       {width - 4, -4, width + 1028, 772}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HWND hwnd = Create(c.style | WS_VISIBLE, c.place.left, c.place.top, c.place.right - c.place.left,
                       c.place.bottom - c.place.top);
    ShowWindow(hwnd, SW_MAXIMIZE);
    RECT r;
    GetWindowRect(hwnd, &r);
    EXPECT_TRUE(EqualRect(&r, &c.expected)) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    ShowWindow(hwnd, SW_MINIMIZE);
    ShowWindow(hwnd, SW_RESTORE);
    ShowWindow(hwnd, SW_MINIMIZE);
    // MonitorFromRect of the creation place names the monitor the window was created on, and the
    // minimised window must report that same monitor.
    EXPECT_EQ(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONULL), MonitorFromRect(&c.place, MONITOR_DEFAULTTONULL))
        << "a minimised window belongs to the monitor it is restored on";
    DestroyWindow(hwnd);
  }

  // SPI_SETWORKAREA changes the monitor that holds the area.
  const RECT reserved{width, 0, width + 1024, 700};
  ASSERT_TRUE(SystemParametersInfoW(SPI_SETWORKAREA, 0, const_cast<RECT*>(&reserved), 0));
  ASSERT_TRUE(GetMonitorInfoA(second, &info));
  EXPECT_TRUE(EqualRect(&info.rcWork, &reserved));
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
  EXPECT_TRUE(EqualRect(&work, &primaryWork)) << "the primary monitor keeps its own";

  platform::detail::SetMonitorAreas({});
  EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 1);
  EXPECT_FALSE(GetMonitorInfoA(second, &info)) << "the second monitor is gone";
}

// What the display is told is full screen: a window without a caption that covers its whole
// monitor, for as long as it does.
TEST_F(MonitorsTest, FullScreenIsACaptionlessWindowCoveringItsMonitor) {
  class FullScreenRecorder : public platform::detail::Presenter {
   public:
    // Keeps the last full-screen flag reported for each window, and a window presented again
    // overwrites its entry.
    void Present(const std::vector<platform::detail::PresentedWindow>& list) override {
      for (const auto& p : list) fullScreen[p.hwnd] = p.fullScreen;
    }
    std::map<HWND, bool> fullScreen;
  } recorder;
  platform::detail::Presenter* old = platform::detail::SetPresenter(&recorder);
  const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
  // The primary reserves 30 pixels at the top, yet a maximised captionless window covers its whole
  // monitor, as the test above shows.
  platform::detail::SetMonitorAreas({{RECT{0, 0, width, height}, RECT{0, 30, width, height}},
                                     {RECT{width, 0, width + 1024, 768}, RECT{}}});
  HWND popup = Create(WS_POPUP | WS_VISIBLE, 100, 100, 300, 200);
  HWND captioned = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200);
  // Pumps and presents before reading, so the flag reflects the last step; at() throws, failing
  // the test, if the window was never presented.
  auto fullScreen = [&](HWND hwnd) {
    Pump();
    platform::detail::PresentChanges();
    return recorder.fullScreen.at(hwnd);
  };
  struct Step {
    const char* what;
    HWND hwnd;
    std::function<void()> act;
    bool expected;
  };
  // Each step starts from the state the one before it left. The pop-up covers the second monitor
  // exactly when it is moved one pixel right and made one pixel narrower, and it is moved back
  // over it just before it is minimised.
  const Step steps[] = {
      {"a pop-up of its own size", popup, [] {}, false},
      {"maximised without a caption", popup, [&] { ShowWindow(popup, SW_MAXIMIZE); }, true},
      {"restored", popup, [&] { ShowWindow(popup, SW_RESTORE); }, false},
      {"sized over the second monitor", popup,
       [&] { SetWindowPos(popup, nullptr, width, 0, 1024, 768, SWP_NOZORDER | SWP_NOACTIVATE); }, true},
      {"one pixel short of it", popup,
       [&] { SetWindowPos(popup, nullptr, width + 1, 0, 1023, 768, SWP_NOZORDER | SWP_NOACTIVATE); }, false},
      {"minimised over it", popup,
       [&] {
         SetWindowPos(popup, nullptr, width, 0, 1024, 768, SWP_NOZORDER | SWP_NOACTIVATE);
         ShowWindow(popup, SW_MINIMIZE);
       },
       false},
      {"a captioned window maximised", captioned, [&] { ShowWindow(captioned, SW_MAXIMIZE); }, false},
      {"a captioned window of the screen's size", captioned,
       [&] {
         ShowWindow(captioned, SW_RESTORE);
         SetWindowPos(captioned, nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
       },
       false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    EXPECT_EQ(fullScreen(step.hwnd), step.expected);
  }
  platform::detail::SetPresenter(old);
}

// A new screen size reaches the metrics and the monitor, and every top-level window hears
// WM_DISPLAYCHANGE once, with the size; the same size again is no change.
TEST_F(MonitorsTest, AScreenOfANewSizeIsAnnounced) {
  const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
  HWND first = Create(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  HWND second = Create(WS_OVERLAPPEDWINDOW, 0, 0, 100, 100);  // hidden ones hear it too
  // A child is not top-level, so it must not hear WM_DISPLAYCHANGE.
  HWND child = Create(WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, first);
  ClearLog();
  ASSERT_TRUE(platform::detail::ChangeScreenSize(1024, 700));
  Pump();
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 700);
  MONITORINFO info{};
  info.cbSize = sizeof info;
  ASSERT_TRUE(GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &info));
  EXPECT_TRUE(EqualRect(&info.rcMonitor, &(const RECT&)RECT{0, 0, 1024, 700}));
  // Exactly one WM_DISPLAYCHANGE per top-level window, two in all, each with a colour depth of 32
  // in wParam and the new size in lParam.
  std::vector<Seen> announced;
  {
    std::lock_guard lock(LogMutex());
    for (const Seen& seen : Log())
      if (seen.msg == WM_DISPLAYCHANGE) announced.push_back(seen);
  }
  ASSERT_EQ(announced.size(), 2u);
  for (const Seen& seen : announced) {
    EXPECT_TRUE(seen.hwnd == first || seen.hwnd == second);
    EXPECT_EQ(seen.wParam, 32u);
    EXPECT_EQ(seen.lParam, MAKELPARAM(1024, 700));
  }
  EXPECT_TRUE(Messages(child, {WM_DISPLAYCHANGE}).empty());

  ClearLog();
  // Changing to the current size succeeds but announces nothing, and a zero width is refused.
  ASSERT_TRUE(platform::detail::ChangeScreenSize(1024, 700));
  EXPECT_FALSE(platform::detail::ChangeScreenSize(0, 700));
  Pump();
  EXPECT_TRUE(Messages(nullptr, {WM_DISPLAYCHANGE}).empty());
  // Puts the original size back for later tests.
  ASSERT_TRUE(platform::detail::ChangeScreenSize(width, height));
}

class CaretTest : public UserTest {};

// Painting over the caret: BeginPaint takes it off and EndPaint draws it again on the new
// pixels, so what is on screen still matches its blink state.
TEST_F(CaretTest, PaintingKeepsTheCaretInStep) {
  // The window paints its whole client area white on every WM_PAINT.
  HWND hwnd = Create(WS_POPUP | WS_VISIBLE, 10, 10, 100, 60, nullptr,
                     [](HWND window, UINT msg, WPARAM, LPARAM, LRESULT* result) {
                       if (msg != WM_PAINT) return false;
                       PAINTSTRUCT paint;
                       HDC dc = BeginPaint(window, &paint);
                       RECT all{0, 0, 100, 60};
                       FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
                       EndPaint(window, &paint);
                       *result = 0;
                       return true;
                     });
  UpdateWindow(hwnd);
  auto pixelAt = [&](int x, int y) {
    platform::detail::WindowPixels pixels;
    EXPECT_TRUE(platform::detail::ReadWindowPixels(hwnd, false, &pixels));
    return pixels.pixels[static_cast<size_t>(y) * pixels.width + x] & 0xFFFFFF;
  };
  ASSERT_TRUE(CreateCaret(hwnd, nullptr, 2, 14));
  ASSERT_TRUE(SetCaretPos(20, 5));
  ASSERT_TRUE(ShowCaret(hwnd));
  // The caret covers x 20 to 21 and y 5 to 18, so (21, 10) is inside it.
  ASSERT_EQ(pixelAt(21, 10), 0u);  // white inverted
  InvalidateRect(hwnd, nullptr, FALSE);
  UpdateWindow(hwnd);
  EXPECT_TRUE(platform::detail::CurrentCaret().drawn);
  EXPECT_EQ(pixelAt(21, 10), 0u) << "drawn again after the paint";
  // Moving the manual clock past one blink time and pumping lets the caret's timer fire once.
  platform::detail::AdvanceManualClock(GetCaretBlinkTime() + 1);
  Pump();
  EXPECT_EQ(pixelAt(21, 10), 0xFFFFFFu) << "the next blink takes it off";
  // A hidden caret stays hidden through a paint.
  HideCaret(hwnd);
  InvalidateRect(hwnd, nullptr, FALSE);
  UpdateWindow(hwnd);
  EXPECT_FALSE(platform::detail::CurrentCaret().shown);
  EXPECT_EQ(pixelAt(21, 10), 0xFFFFFFu);
  DestroyCaret();
}

TEST_F(CaretTest, ABitmapCaretInvertsThroughItsColouredPixels) {
  HWND hwnd = Create(WS_POPUP | WS_VISIBLE, 10, 10, 100, 60);
  UpdateWindow(hwnd);
  // An 8 x 20 caret: a cyan bar in columns 3 and 4, black elsewhere (black inverts nothing).
  HDC screen = GetDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 8, 20);
  HDC memory = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(memory, bitmap);
  // bar covers columns 3 to 4 and rows 2 to 17 of the caret.
  RECT whole{0, 0, 8, 20}, bar{3, 2, 5, 18};
  FillRect(memory, &whole, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  HBRUSH cyan = CreateSolidBrush(RGB(0, 0xFF, 0xFF));
  FillRect(memory, &bar, cyan);
  DeleteObject(cyan);
  SelectObject(memory, old);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  auto pixelAt = [&](int x, int y) {
    platform::detail::WindowPixels pixels;
    EXPECT_TRUE(platform::detail::ReadWindowPixels(hwnd, false, &pixels));
    return pixels.pixels[static_cast<size_t>(y) * pixels.width + x] & 0xFFFFFF;
  };
  const uint32_t background = pixelAt(50, 30);
  ASSERT_TRUE(CreateCaret(hwnd, bitmap, 0, 0));
  DeleteObject(bitmap);  // the caret keeps its own copy
  ASSERT_TRUE(SetCaretPos(20, 5));
  ASSERT_TRUE(ShowCaret(hwnd));
  // With the caret at (20, 5), window x 23 is bar column 3 and x 21 is black column 1, which
  // leaves the background as it was.
  EXPECT_EQ(pixelAt(23, 10), background ^ 0x00FFFFu);  // the bar
  EXPECT_EQ(pixelAt(21, 10), background);              // beside it
  HideCaret(hwnd);
  EXPECT_EQ(pixelAt(23, 10), background);
  DestroyCaret();
}

TEST_F(CaretTest, ShowHideCountingAndBlinkOnTheClock) {
  HWND hwnd = Create(WS_POPUP | WS_VISIBLE, 10, 10, 100, 60);
  UpdateWindow(hwnd);
  ASSERT_TRUE(CreateCaret(hwnd, nullptr, 2, 14));
  EXPECT_FALSE(platform::detail::CurrentCaret().shown);  // created hidden
  ASSERT_TRUE(SetCaretPos(20, 5));
  ASSERT_TRUE(ShowCaret(hwnd));
  auto state = platform::detail::CurrentCaret();
  EXPECT_TRUE(state.shown);
  EXPECT_TRUE(state.drawn);
  // The rectangle is the position plus the 2 by 14 size: {20, 5, 22, 19}.
  EXPECT_TRUE(EqualRect(&state.rect, &(const RECT&)RECT{20, 5, 22, 19}));

  // Drawn means the pixels under it are inverted.
  auto pixelAt = [&](int x, int y) {
    platform::detail::WindowPixels pixels;
    EXPECT_TRUE(platform::detail::ReadWindowPixels(hwnd, false, &pixels));
    return pixels.pixels[static_cast<size_t>(y) * pixels.width + x] & 0xFFFFFF;
  };
  const uint32_t background = pixelAt(50, 30);
  EXPECT_EQ(pixelAt(21, 10), ~background & 0xFFFFFF);

  // Each blink time the caret toggles.
  platform::detail::AdvanceManualClock(GetCaretBlinkTime() + 1);
  Pump();
  EXPECT_FALSE(platform::detail::CurrentCaret().drawn);
  EXPECT_EQ(pixelAt(21, 10), background);
  // A second blink time draws it again.
  platform::detail::AdvanceManualClock(GetCaretBlinkTime() + 1);
  Pump();
  EXPECT_TRUE(platform::detail::CurrentCaret().drawn);

  // Two hides need two shows; extra shows change nothing.
  ASSERT_TRUE(HideCaret(hwnd));
  // A null window also counts as a hide of the current caret, which makes two hides in all.
  ASSERT_TRUE(HideCaret(nullptr));
  EXPECT_EQ(pixelAt(21, 10), background);
  // The first show undoes only one hide and the second shows the caret again. The third changes
  // nothing, as the single hide after it proves.
  ShowCaret(hwnd);
  EXPECT_FALSE(platform::detail::CurrentCaret().shown);
  ShowCaret(hwnd);
  ShowCaret(hwnd);
  EXPECT_TRUE(platform::detail::CurrentCaret().shown);
  HideCaret(hwnd);
  EXPECT_FALSE(platform::detail::CurrentCaret().shown);

  // A window that does not own the caret cannot show it.
  HWND other = Create(WS_POPUP, 0, 0, 10, 10);
  EXPECT_FALSE(ShowCaret(other));  // not its caret
  POINT p{};
  ASSERT_TRUE(GetCaretPos(&p));
  EXPECT_EQ(p.x, 20);
  ASSERT_TRUE(DestroyCaret());
  // With no caret, getting the position and destroying both fail, and a handle that is not a
  // window cannot get a caret.
  EXPECT_FALSE(GetCaretPos(&p));
  EXPECT_FALSE(DestroyCaret());
  EXPECT_FALSE(CreateCaret(reinterpret_cast<HWND>(0x999), nullptr, 1, 1));
}

class DropFilesTest : public UserTest {};

TEST_F(DropFilesTest, DroppedOnTheNearestAcceptingWindow) {
  // The child spans screen x 110 to 210 and y 110 to 160, so (120, 120) lies over it.
  HWND top = Create(WS_POPUP | WS_VISIBLE, 100, 100, 300, 200);
  HWND child = Create(WS_CHILD | WS_VISIBLE, 10, 10, 100, 50, top);
  const std::vector<std::string> files{"/home/user/Videos/holiday.mp4", "/tmp/Caf\xC3\xA9 music.mp3"};

  EXPECT_FALSE(platform::detail::DropFiles(POINT{120, 120}, files));  // nobody accepts yet
  DragAcceptFiles(top, TRUE);
  EXPECT_TRUE(GetWindowLongPtrW(top, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
  ClearLog();
  ASSERT_TRUE(platform::detail::DropFiles(POINT{120, 120}, files));  // over the child: goes to its parent
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_DROPFILES, WM_DROPFILES, PM_REMOVE));
  EXPECT_EQ(msg.hwnd, top);
  HDROP drop = reinterpret_cast<HDROP>(msg.wParam);
  // 0xFFFFFFFF asks for the number of files rather than for one name.
  EXPECT_EQ(DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0), 2u);
  char16_t wide[64];
  // The return is the name's length without the terminating null.
  EXPECT_EQ(DragQueryFileW(drop, 0, wide, 64), 29u);
  EXPECT_EQ(std::u16string(wide), u"/home/user/Videos/holiday.mp4");
  // With no buffer, the A form returns the length the narrow name needs; an 8 character buffer
  // receives 7 characters and a null.
  EXPECT_EQ(DragQueryFileA(drop, 1, nullptr, 0), 20u);
  char narrow[8];
  EXPECT_EQ(DragQueryFileA(drop, 1, narrow, 8), 7u);
  EXPECT_STREQ(narrow, "/tmp/Ca");
  // An index past the last file yields 0.
  EXPECT_EQ(DragQueryFileW(drop, 2, wide, 64), 0u);
  POINT at{};
  EXPECT_TRUE(DragQueryPoint(drop, &at));
  // The drop point comes back in the client coordinates of the receiving window: 120 - 100 = 20 on
  // each axis.
  EXPECT_EQ(at.x, 20);
  EXPECT_EQ(at.y, 20);
  DragFinish(drop);
  // After DragFinish the handle no longer reports any files.
  EXPECT_EQ(DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0), 0u);

  DragAcceptFiles(top, FALSE);
  // With no window accepting files, or with an empty list, DropFiles reports that nothing was
  // delivered.
  EXPECT_FALSE(platform::detail::DropFiles(POINT{120, 120}, files));
  EXPECT_FALSE(platform::detail::DropFiles(POINT{120, 120}, {}));
  (void)child;
}

}  // namespace
