// A small window of the kind the program is made of, driven by synthetic input: a caption
// frame, a line of text, two push buttons and a scrolling list of chapters.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/display/Display.h"
#include "platform/gdi/WinGdi.h"
#include "platform/testing/ChildProcesses.h"
#include "platform/testing/Processes.h"
#include "platform/testing/Synthetic.h"
#include "platform/testing/XServerInput.h"
#include "platform/user/ScrollBars.h"
#include "platform/user/WinUser.h"

namespace pt = platform::testing;

namespace {

using pt::OnPath;

// Each button's control ID goes in through the HMENU argument in MakeDemo. ButtonProc reads it
// back through GWLP_ID, and FrameProc gets it as the low word of WM_COMMAND's wParam.
constexpr int kAddId = 101, kClearId = 102;
// Scroll positions are in pixels. Line i covers rows i*20 to (i+1)*20 before the scroll offset is
// taken off, and one SB_LINEUP or SB_LINEDOWN moves the list by this much.
constexpr int kLineHeight = 20;
constexpr COLORREF kFace = RGB(212, 208, 200);

// A new brush is made and deleted on each call, so no GDI brush outlives the fill.
void Fill(HDC dc, RECT r, COLORREF color) {
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

// A classic two-line edge: raised, or sunken while pressed.
void Edge(HDC dc, RECT r, bool sunken) {
  // The outer pair is drawn first, then the inner pair one pixel further in. Raised, the top-left
  // is white over face and the bottom-right is dark over shadow; sunken swaps each pair. A pressed
  // button's pixel (0,0) is therefore RGB(64,64,64), which the test reads as 0x404040.
  const COLORREF white = RGB(255, 255, 255), light = kFace, shadow = RGB(128, 128, 128), dark = RGB(64, 64, 64);
  const COLORREF outer[2] = {sunken ? dark : white, sunken ? white : dark};
  const COLORREF inner[2] = {sunken ? shadow : light, sunken ? light : shadow};
  for (const COLORREF* pair : {outer, inner}) {
    // The top and left strips stop one pixel short, so the bottom and right strips drawn after
    // them own the far corners.
    Fill(dc, RECT{r.left, r.top, r.right - 1, r.top + 1}, pair[0]);
    Fill(dc, RECT{r.left, r.top, r.left + 1, r.bottom - 1}, pair[0]);
    Fill(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, pair[1]);
    Fill(dc, RECT{r.right - 1, r.top, r.right, r.bottom}, pair[1]);
    InflateRect(&r, -1, -1);
  }
}

HFONT UiFont() {
  // A static local makes the font once, on the first call, and every Text call shares it. The
  // negative height asks GDI for an 11-unit character height rather than cell height.
  static HFONT font = CreateFontW(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Tahoma");
  return font;
}

void Text(HDC dc, const std::u16string& text, RECT r, UINT format, COLORREF color) {
  // The previous font is selected back afterwards, so the DC is left as found. A transparent
  // background keeps the list's tinted rows showing under the text.
  HGDIOBJ old = SelectObject(dc, UiFont());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, color);
  // DT_VCENTER takes effect only together with DT_SINGLELINE. DT_NOPREFIX keeps an '&' literal
  // instead of underlining the next letter.
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, format | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, old);
}

std::u16string TextOf(HWND hwnd) {
  char16_t buffer[256];
  // GetWindowTextW returns the number of units copied, so a title longer than 255 units comes back
  // truncated. The string is built from that count, not from the terminator.
  const int n = GetWindowTextW(hwnd, buffer, 256);
  return std::u16string(buffer, n);
}

LRESULT ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      RECT r;
      GetClientRect(hwnd, &r);
      // The pressed state lives in the window property "pressed": it is present from button-down
      // until a captured button-up.
      const bool pressed = GetPropW(hwnd, u"pressed") != nullptr;
      Fill(dc, r, kFace);
      Edge(dc, r, pressed);
      // While pressed, the caption shifts one pixel right and down along with the sunken edge.
      if (pressed) OffsetRect(&r, 1, 1);
      Text(dc, TextOf(hwnd), r, DT_CENTER | DT_VCENTER, RGB(0, 0, 0));
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_LBUTTONDOWN:
      // Capture sends the button-up here even if the mouse is released over another window.
      // DriveDemo depends on this for the Clear button.
      SetCapture(hwnd);
      SetPropW(hwnd, u"pressed", reinterpret_cast<HANDLE>(1));
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_LBUTTONUP: {
      // A button-up without a preceding button-down here, and so without capture, is ignored.
      if (GetCapture() != hwnd) return 0;
      ReleaseCapture();
      RemovePropW(hwnd, u"pressed");
      InvalidateRect(hwnd, nullptr, FALSE);
      RECT r;
      GetClientRect(hwnd, &r);
      // Under capture, the coordinates are relative to this button and may be negative. A release
      // outside the client rectangle fails PtInRect, so no WM_COMMAND is sent and the press is
      // cancelled.
      const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      if (PtInRect(&r, p))
        SendMessageW(GetParent(hwnd), WM_COMMAND, MAKEWPARAM(GetWindowLongPtrW(hwnd, GWLP_ID), 0),
                     reinterpret_cast<LPARAM>(hwnd));
      return 0;
    }
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

LRESULT LabelProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Only WM_PAINT is handled; the class brush erases the background.
  if (msg != WM_PAINT) return DefWindowProcW(hwnd, msg, wParam, lParam);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT r;
  GetClientRect(hwnd, &r);
  Text(dc, TextOf(hwnd), r, DT_LEFT | DT_VCENTER, RGB(0, 0, 0));
  EndPaint(hwnd, &ps);
  return 0;
}

// The list keeps its line count in GWLP_USERDATA and scrolls by pixels.
int LineCount(HWND list) { return static_cast<int>(GetWindowLongPtrW(list, GWLP_USERDATA)); }

void UpdateListScrollBar(HWND list) {
  RECT r;
  GetClientRect(list, &r);
  // The range is 0 to lines*20-1 and the page is the client height h. With 14 lines the range is
  // 0..279 and the furthest position is 280-h. With no lines, std::max keeps the range at 0..0.
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE, 0, std::max(0, LineCount(list) * kLineHeight - 1),
                  static_cast<UINT>(r.bottom), 0, 0};
  SetScrollInfo(list, SB_VERT, &info, TRUE);
}

void ScrollListTo(HWND list, int pos) {
  // The position is read back after setting it because SetScrollPos clamps to the range. The
  // window then scrolls by the real change: going from 0 to 40 moves the content up by 40 pixels
  // and invalidates and erases the uncovered strip.
  const int old = GetScrollPos(list, SB_VERT);
  SetScrollPos(list, SB_VERT, pos, TRUE);
  const int now = GetScrollPos(list, SB_VERT);
  if (now != old) ScrollWindowEx(list, 0, old - now, nullptr, nullptr, nullptr, nullptr, SW_INVALIDATE | SW_ERASE);
}

LRESULT ListProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      // top is the pixel offset, so line i is painted at i*20-top.
      const int top = GetScrollPos(hwnd, SB_VERT);
      RECT client;
      GetClientRect(hwnd, &client);
      for (int i = 0; i < LineCount(hwnd); ++i) {
        RECT line{0, i * kLineHeight - top, client.right, (i + 1) * kLineHeight - top};
        // Lines wholly outside the update rectangle are skipped; only the strip exposed by
        // ScrollWindowEx gets redrawn.
        if (line.bottom < ps.rcPaint.top || line.top > ps.rcPaint.bottom) continue;
        // Odd lines get a tint; even lines keep the class background.
        if (i % 2) Fill(dc, line, RGB(236, 240, 248));
        line.left += 6;
        const std::string label = "Chapter " + std::to_string(i + 1);
        // The label is ASCII, so widening it byte by byte gives the same text in UTF-16.
        Text(dc, std::u16string(label.begin(), label.end()), line, DT_LEFT | DT_VCENTER, RGB(0, 0, 0));
      }
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_VSCROLL: {
      RECT r;
      GetClientRect(hwnd, &r);
      int pos = GetScrollPos(hwnd, SB_VERT);
      // Line steps are 20 pixels and page steps are the client height. The thumb position is the
      // 16-bit HIWORD, read as signed. An out-of-range pos is left for SetScrollPos in
      // ScrollListTo to clamp.
      switch (LOWORD(wParam)) {
        case SB_LINEUP: pos -= kLineHeight; break;
        case SB_LINEDOWN: pos += kLineHeight; break;
        case SB_PAGEUP: pos -= r.bottom; break;
        case SB_PAGEDOWN: pos += r.bottom; break;
        case SB_THUMBTRACK: case SB_THUMBPOSITION: pos = static_cast<SHORT>(HIWORD(wParam)); break;
        // Other codes, such as SB_ENDSCROLL, change nothing.
        default: return 0;
      }
      ScrollListTo(hwnd, pos);
      return 0;
    }
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

LRESULT FrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COMMAND) {
    // The list is found among the frame's children by class name on each command, not stored.
    HWND list = FindWindowExW(hwnd, nullptr, u"DemoList", nullptr);
    // The line count is kept in GWLP_USERDATA: Add raises it by one and Clear sets it to zero. Any
    // WM_COMMAND then resets the scroll range and erases and repaints the list.
    if (LOWORD(wParam) == kAddId) SetWindowLongPtrW(list, GWLP_USERDATA, LineCount(list) + 1);
    if (LOWORD(wParam) == kClearId) SetWindowLongPtrW(list, GWLP_USERDATA, 0);
    UpdateListScrollBar(list);
    InvalidateRect(list, nullptr, TRUE);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

struct Demo {
  HWND frame = nullptr, label = nullptr, add = nullptr, clear = nullptr, list = nullptr;
};

// RegisterClassW fails for a name already registered, so the static flag limits registration to
// once per process. A failed ASSERT_NE returns only from this function, and MakeDemo still goes
// on.
void RegisterDemoClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  struct Entry {
    const char16_t* name;
    WNDPROC proc;
    HBRUSH brush;
  };
  for (const Entry& e : {Entry{u"DemoFrame", FrameProc, reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(15 + 1))},
                         Entry{u"DemoButton", ButtonProc, nullptr},
                         Entry{u"DemoLabel", LabelProc, reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(15 + 1))},
                         Entry{u"DemoList", ListProc, reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(5 + 1))}}) {
    // Zero-initialised, so no style, icon, cursor or instance is set. DemoButton gets no
    // background brush because its WM_PAINT fills the whole client area itself.
    WNDCLASSW wc{};
    wc.lpfnWndProc = e.proc;
    wc.lpszClassName = e.name;
    wc.hbrBackground = e.brush;
    ASSERT_NE(RegisterClassW(&wc), 0);
  }
}

Demo MakeDemo() {
  RegisterDemoClasses();
  Demo d;
  // WS_CLIPCHILDREN keeps the frame's background erase off the children. Its 420-pixel width is
  // what the test asserts on the captured frame.
  d.frame = CreateWindowExW(0, u"DemoFrame", u"Brantwell demo", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 60, 60, 420, 300,
                            nullptr, nullptr, nullptr, nullptr);
  d.label = CreateWindowExW(0, u"DemoLabel", u"Chapters of the disc", WS_CHILD | WS_VISIBLE, 10, 8, 280, 22, d.frame,
                            nullptr, nullptr, nullptr);
  // For a child window, the HMENU argument is the control ID that ButtonProc sends back in
  // WM_COMMAND.
  d.add = CreateWindowExW(0, u"DemoButton", u"Add chapter", WS_CHILD | WS_VISIBLE, 300, 34, 100, 26, d.frame,
                          reinterpret_cast<HMENU>(kAddId), nullptr, nullptr);
  d.clear = CreateWindowExW(0, u"DemoButton", u"Clear", WS_CHILD | WS_VISIBLE, 300, 66, 100, 26, d.frame,
                            reinterpret_cast<HMENU>(kClearId), nullptr, nullptr);
  d.list = CreateWindowExW(WS_EX_CLIENTEDGE, u"DemoList", u"", WS_CHILD | WS_VISIBLE | WS_VSCROLL, 10, 34, 280, 226,
                           d.frame, reinterpret_cast<HMENU>(103), nullptr, nullptr);
  ShowWindow(d.frame, SW_SHOW);
  // Set once the list exists, with zero lines: range 0..0.
  UpdateListScrollBar(d.list);
  return d;
}

// Adds chapters with the button, scrolls the list by dragging its thumb, presses and
// releases the second button away from it (nothing happens), and leaves "Add chapter" held.
void DriveDemo(const Demo& d) {
  // RunUntilIdle after every click lets each button-up be handled before the next press, so the
  // count reaches exactly 14. At 280 pixels, 14 lines are taller than the list, which enables the
  // thumb drag that follows.
  for (int i = 0; i < 14; ++i) {
    pt::Click(pt::ScreenPoint(d.add, 50, 13));
    ASSERT_TRUE(pt::RunUntilIdle());
  }
  // The list's scroll bar: its thumb starts just below the top arrow.
  RECT bar;
  GetWindowRect(d.list, &bar);
  // This is in screen coordinates from GetWindowRect, so the list's client edge is part of the
  // offsets. The 40-pixel drag must leave the scroll position above 0, which the test checks.
  const POINT thumb{bar.right - 2 - 8, bar.top + 2 + 17 + 10};
  pt::Drag(thumb, POINT{thumb.x, thumb.y + 40});
  ASSERT_TRUE(pt::RunUntilIdle());
  // Clear takes capture on this press. It is released over the frame's caption area, outside
  // Clear's client rectangle, so no command is sent and the count stays 14.
  pt::MouseDown(pt::ScreenPoint(d.clear, 50, 13));
  ASSERT_TRUE(pt::RunUntilIdle());  // the button takes the mouse before it moves away
  pt::MouseMove(pt::ScreenPoint(d.frame, 150, 5));
  pt::MouseUp(pt::ScreenPoint(d.frame, 150, 5));
  ASSERT_TRUE(pt::RunUntilIdle());
  // The press is never released: Add keeps capture and stays drawn sunken for the checks that
  // follow.
  pt::MouseDown(pt::ScreenPoint(d.add, 50, 13));
  ASSERT_TRUE(pt::RunUntilIdle());
}

// The directory comes from a compile-time definition; both PNGs are written there.
std::string OutputDir() { return BRANTWELL_TEST_BIN_DIR; }

class WindowDemo : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(platform::display::StartDisplay(platform::display::Backend::Headless, &error)) << error;
  }
  void TearDown() override {
    // Releases the button that DriveDemo leaves held before the display is stopped.
    pt::MouseUp(POINT{0, 0});
    pt::RunUntilIdle();
    platform::display::StopDisplay();
  }
};

TEST_F(WindowDemo, DrivenBySyntheticInput) {
  const Demo d = MakeDemo();
  ASSERT_NE(d.list, nullptr);
  ASSERT_TRUE(pt::RunUntilIdle());
  DriveDemo(d);
  EXPECT_EQ(LineCount(d.list), 14) << "every click on the button added a chapter";
  EXPECT_GT(GetScrollPos(d.list, SB_VERT), 0) << "the thumb drag scrolled the list";
  EXPECT_EQ(GetCapture(), d.add) << "the held button has the mouse";
  const pt::Image frame = pt::ReadWindow(d.frame, true);
  ASSERT_EQ(frame.width, 420);
  std::string error;
  ASSERT_TRUE(pt::SaveWindowPng(d.frame, OutputDir() + "/demo-headless.png", &error)) << error;

  // The held button is drawn sunken: dark top-left corner; the other one raised: white.
  const pt::Image add = pt::ReadWindow(d.add), clear = pt::ReadWindow(d.clear);
  // The pixels are compared as 0xRRGGBB: Add's sunken outer top-left is dark, and Clear's raised
  // one is white.
  EXPECT_EQ(add.At(0, 0), 0x404040u);
  EXPECT_EQ(clear.At(0, 0), 0xFFFFFFu);
  DestroyWindow(d.frame);
}

// The same demo shown by the sdl backend inside Xvfb; the screenshot of the X window must
// match the headless picture.
TEST(WindowDemoUnderX, SdlScreenshotMatchesHeadless) {
  // The child process runs this same binary with BRANTWELL_DEMO_CHILD set, so this parent half
  // skips there and only WindowDemoChild runs.
  if (getenv("BRANTWELL_DEMO_CHILD")) GTEST_SKIP() << "runs the child half only";
  if (!OnPath("Xvfb")) GTEST_SKIP() << "Xvfb is missing: the sdl demo run under X is skipped";
  const std::string shot = OutputDir() + "/demo-sdl.png";
  // Removing the old shot means LoadPng below cannot pick up a picture left by an earlier run.
  std::remove(shot.c_str());
  {
    pt::ScopedXvfb server("1280x800x24");
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not come up";
    if (!pt::XServerInput(server.Display()).Usable())
      GTEST_SKIP() << "libX11 or libXtst is missing: the sdl demo run under X is skipped";
    // The child is pointed at this server's DISPLAY and asks for the sdl backend through
    // BRANTWELL_DISPLAY.
    ASSERT_TRUE(pt::RunChildTests("WindowDemoChild.UnderSdl",
                                  {"DISPLAY=" + server.Display(), "BRANTWELL_DISPLAY=sdl", "BRANTWELL_DEMO_CHILD=1"}));
  }
  // The same demo on the headless display, in this process.
  std::string error;
  ASSERT_TRUE(platform::display::StartDisplay(platform::display::Backend::Headless, &error)) << error;
  const Demo d = MakeDemo();
  ASSERT_TRUE(pt::RunUntilIdle());
  DriveDemo(d);
  // The frame is read before the held button is released, matching the state of the child's
  // screenshot.
  const pt::Image headless = pt::ReadWindow(d.frame, true);
  pt::MouseUp(POINT{0, 0});
  pt::RunUntilIdle();
  DestroyWindow(d.frame);
  platform::display::StopDisplay();
  pt::Image sdl;
  ASSERT_TRUE(pt::LoadPng(shot, &sdl, &error)) << error;
  const pt::Comparison c = pt::CompareImages(headless, sdl, 0);
  EXPECT_TRUE(c.same) << c.message;
}

TEST(WindowDemoChild, UnderSdl) {
  if (!getenv("BRANTWELL_DEMO_CHILD")) GTEST_SKIP() << "the X half of WindowDemoUnderX";
  std::string error;
  // With no backend given, the choice comes from the environment the parent set. The next two
  // assertions pin it to sdl on the x11 video driver.
  ASSERT_TRUE(platform::display::StartDisplay(&error)) << error;
  ASSERT_EQ(platform::display::ActiveBackend(), platform::display::Backend::Sdl);
  EXPECT_EQ(platform::display::VideoDriver(), "x11");
  const Demo d = MakeDemo();
  ASSERT_TRUE(pt::RunUntilIdle());
  DriveDemo(d);
  // Let the X server take the pictures in.
  pt::RunUntil([] { return false; }, 500);
  RECT r;
  GetWindowRect(d.frame, &r);
  pt::XServerInput server;
  ASSERT_TRUE(server.Usable()) << "cannot reach " << getenv("DISPLAY");
  // The server's screen is grabbed over the frame's screen rectangle. A width mismatch means the
  // read failed.
  const pt::Image window = server.Screen({r.left, r.top, r.right - r.left, r.bottom - r.top});
  ASSERT_EQ(window.width, r.right - r.left) << "the screen could not be read";
  ASSERT_TRUE(pt::SavePng(window, OutputDir() + "/demo-sdl.png", &error)) << error;
  // The window's own rendering in this process must equal what the X server shows.
  const pt::Comparison c = pt::CompareImages(pt::ReadWindow(d.frame, true), window, 0);
  EXPECT_TRUE(c.same) << "the X window shows what the window drew: " << c.message;
  pt::MouseUp(POINT{0, 0});
  pt::RunUntilIdle();
  DestroyWindow(d.frame);
  platform::display::StopDisplay();
}

}  // namespace
