/*
 * Checks the default non-client behaviour of top-level and child windows: hit testing, frame and
 * caption painting, caption drags and edge sizing through the move and size loops, the keyboard
 * side of those loops, caption buttons, scroll bar tracking and repeat, WM_NCPAINT regions, and
 * when SetScrollInfo shows, hides or disables a bar. Each test queues mouse and key input with the
 * Inject helpers before Pump or a hand-run message loop lets the default loops read it. Results
 * come back as window pixels, window rectangles, logged messages or calls seen by swapped-in
 * hooks. Hooks that are swapped in (the desktop mover, the user function table) are put back at
 * the end of the test that set them.
 */
#include "platform/gdi/WinGdi.h"
#include "platform/user/DesktopMove.h"
#include "platform/testing/Pictures.h"
#include "platform/user/FunctionTable.h"
#include "platform/user/InputSink.h"
#include "platform/user/Present.h"
#include "platform/user/ScrollBars.h"
#include "platform/user/tests/UserTestSupport.h"
#include "platform/user/WindowManager.h"

using namespace usertest;
using platform::detail::InjectKey;
using platform::detail::InjectMouseButton;
using platform::detail::InjectMouseMove;
using platform::detail::MouseButton;

namespace {

// A pixel split into channels, so that EXPECT_EQ can compare pixels and print a failing one as
// rgb(r,g,b).
struct Rgb {
  int r, g, b;
};

// Reads the window's pixels afresh on every call, so it reflects whatever the last Pump painted.
// Coordinates are window-relative, with (0,0) at the outer corner of the frame.
Rgb FramePixel(HWND hwnd, int x, int y) {
  platform::detail::WindowPixels px;
  EXPECT_TRUE(platform::detail::ReadWindowPixels(hwnd, true, &px));
  // Rows are stored one after another, px.width pixels each; for example (2,3) in a 300-wide
  // window is index 3*300+2 = 902. at() throws rather than reading past the end when a point lies
  // outside the window.
  const uint32_t v = px.pixels.at(static_cast<size_t>(y) * px.width + x);
  // Red sits in bits 16-23, green in bits 8-15 and blue in bits 0-7 of each 32-bit pixel.
  return Rgb{static_cast<int>((v >> 16) & 0xFF), static_cast<int>((v >> 8) & 0xFF), static_cast<int>(v & 0xFF)};
}

bool operator==(Rgb a, Rgb b) { return a.r == b.r && a.g == b.g && a.b == b.b; }
std::ostream& operator<<(std::ostream& os, Rgb c) { return os << "rgb(" << c.r << "," << c.g << "," << c.b << ")"; }

// Writes the window as it now looks into the test binary directory, to look at by hand. The ASSERT
// returns early if the pixels cannot be read, and a failed write only adds the error text to the
// failure.
void SaveWindowPng(HWND hwnd, const char* name) {
  platform::detail::WindowPixels px;
  ASSERT_TRUE(platform::detail::ReadWindowPixels(hwnd, true, &px));
  platform::testing::Image image{px.width, px.height, px.pixels};
  std::string error;
  EXPECT_TRUE(platform::testing::SavePng(image, std::string(BRANTWELL_TEST_BIN_DIR) + "/" + name, &error)) << error;
}

// A whole press, moves and release, queued before the loop runs (the default loops read
// input already waiting in the queue).
void Drag(std::vector<POINT> path) {
  // The path must not be empty: its first point is both the move and the press, and its last point
  // is the release. A path of two equal points is therefore a plain click.
  InjectMouseMove(path.front());
  InjectMouseButton(MouseButton::Left, true, path.front());
  for (size_t i = 1; i < path.size(); ++i) InjectMouseMove(path[i]);
  InjectMouseButton(MouseButton::Left, false, path.back());
}

// Fixture for these tests; window creation, Pump and the message log come from UserTest.
class FrameTest : public UserTest {
 protected:
  // 300x200 at (100,100): sizing frame 4, caption 19, buttons 16x14 from y 6.
  HWND Overlapped(Handler handler = nullptr, DWORD extraStyle = 0) {
    // The window covers screen x 100..400 and y 100..300, so each window coordinate below is a
    // screen coordinate minus 100.
    return Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE | extraStyle, 100, 100, 300, 200, nullptr, std::move(handler));
  }
};

TEST_F(FrameTest, DefaultHitTesting) {
  HWND hwnd = Overlapped();
  struct Case {
    POINT at;  // window coordinates
    LRESULT hit;
  };
  // The close, maximise and minimise points step leftwards along the caption (285, 268, 250). The
  // point (400,100) lies past the right edge of the 300-wide window, so it hits nothing.
  const std::vector<Case> cases = {
      {{150, 10}, HTCAPTION},   {{285, 12}, HTCLOSE},  {{268, 12}, HTMAXBUTTON}, {{250, 12}, HTMINBUTTON},
      {{10, 12}, HTSYSMENU},    {{150, 100}, HTCLIENT}, {{1, 100}, HTLEFT},       {{298, 100}, HTRIGHT},
      {{150, 1}, HTTOP},        {{150, 198}, HTBOTTOM}, {{1, 1}, HTTOPLEFT},      {{298, 198}, HTBOTTOMRIGHT},
      {{400, 100}, HTNOWHERE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "at " << c.at.x << "," << c.at.y);
    // WM_NCHITTEST takes screen coordinates, hence the window's origin of 100 added to each case.
    EXPECT_EQ(SendMessageW(hwnd, WM_NCHITTEST, 0, MAKELPARAM(100 + c.at.x, 100 + c.at.y)), c.hit);
  }
}

// The default hit test uses the client area the window's WM_NCCALCSIZE left: a child that
// keeps a button strip at its right gets HTNOWHERE there (no part of the frame), while its
// client edge stays HTBORDER and the narrowed client area HTCLIENT.
TEST_F(FrameTest, HitTestFollowsTheClientAreaTheWindowCalculated) {
  HWND parent = Create(WS_POPUP | WS_VISIBLE, 100, 100, 300, 200);
  // Handles both forms of WM_NCCALCSIZE. With wParam set, lParam is an NCCALCSIZE_PARAMS whose
  // rgrc[0] is the window rectangle; otherwise lParam is a bare RECT. Either way the client area
  // loses 2 pixels on each side and a further 16 on the right.
  Handler reserveStrip = [](HWND, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (msg != WM_NCCALCSIZE) return false;
    RECT* r = wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0] : reinterpret_cast<RECT*>(lParam);
    const RECT window = *r;
    *r = RECT{window.left + 2, window.top + 2, window.right - 2 - 16, window.bottom - 2};
    *result = 0;
    return true;
  };
  // The child sits at (10,10) in a parent at (100,100), so its screen origin is (110,110). With
  // its width of 100 the client area spans x 2..82, the strip spans x 82..98 and the right edge
  // spans 98..100.
  HWND child = Create(WS_CHILD | WS_VISIBLE, 10, 10, 100, 24, parent, reserveStrip, 0, WS_EX_CLIENTEDGE);
  struct Case {
    POINT at;  // child window coordinates
    LRESULT hit;
  };
  // x 81 is the last client column and x 82 the first strip column. x 98 and x 1 fall in the
  // two-pixel client edge, and y 0 falls in its top.
  const std::vector<Case> cases = {
      {{20, 12}, HTCLIENT}, {{81, 12}, HTCLIENT}, {{82, 12}, HTNOWHERE}, {{97, 12}, HTNOWHERE},
      {{98, 12}, HTBORDER}, {{1, 12}, HTBORDER},  {{50, 0}, HTBORDER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "at " << c.at.x << "," << c.at.y);
    EXPECT_EQ(SendMessageW(child, WM_NCHITTEST, 0, MAKELPARAM(110 + c.at.x, 110 + c.at.y)), c.hit);
  }
}

TEST_F(FrameTest, DefaultFramePainting) {
  // A second window exists only so that activation can be moved away from the frame under test.
  HWND other = Create(WS_POPUP | WS_VISIBLE, 600, 600, 50, 50);
  HWND hwnd = Overlapped();
  SetWindowTextW(hwnd, u"Brantwell");
  Pump();
  SaveWindowPng(hwnd, "frame-active.png");
  // light is the face colour these frames use; dark is the outermost bottom-right line.
  const Rgb light{212, 208, 200}, white{255, 255, 255}, dark{64, 64, 64}, black{0, 0, 0};
  EXPECT_EQ(FramePixel(hwnd, 0, 0), light) << "raised outer edge";
  EXPECT_EQ(FramePixel(hwnd, 1, 1), white) << "raised inner edge";
  EXPECT_EQ(FramePixel(hwnd, 299, 199), dark);
  EXPECT_EQ(FramePixel(hwnd, 280, 8), light) << "close button face";
  EXPECT_EQ(FramePixel(hwnd, 282, 9), black) << "close glyph";
  const Rgb active = FramePixel(hwnd, 30, 4);
  // A blue-ish caption needs blue more than 50 above red; the inactive check below allows at most
  // 20 between them.
  EXPECT_GT(active.b, active.r + 50) << "active caption is blue: " << active;

  // Losing activation repaints the caption grey.
  SetActiveWindow(other);
  Pump();
  const Rgb inactive = FramePixel(hwnd, 30, 4);
  EXPECT_LT(std::abs(inactive.b - inactive.r), 20) << "inactive caption is grey: " << inactive;
  // Activation changes the caption only: the outer edge keeps its colour.
  EXPECT_EQ(FramePixel(hwnd, 0, 0), light);
}

// Every repaint of the caption (activation going and coming, a new title) keeps the
// system-menu icon and the caption buttons, on dialog frames as on sizing frames.
TEST_F(FrameTest, CaptionRepaintsKeepIconAndButtons) {
  struct Case {
    const char* what;
    DWORD style, exStyle;
    POINT closeFace, closeGlyph, icon;  // window coordinates
  };
  // 300x200 at (100,100). Sizing frame 4: caption from y 4, close button x 280..296 y 6..20;
  // dialog frame 3: one pixel further out. The icon's white inside sits near (8,12).
  const std::vector<Case> cases = {
      {"sizing frame", WS_OVERLAPPEDWINDOW, 0, {280, 8}, {282, 9}, {8, 12}},
      {"dialog frame, close button only", WS_POPUP | WS_CAPTION | WS_SYSMENU, WS_EX_DLGMODALFRAME, {279, 7}, {284, 8},
       {7, 11}},
  };
  const Rgb face{212, 208, 200}, black{0, 0, 0}, white{255, 255, 255};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both windows are made anew for each case and destroyed at its end, so each case starts with
    // the same activation state.
    HWND other = Create(WS_POPUP | WS_VISIBLE, 600, 600, 50, 50);
    HWND hwnd = Create(c.style | WS_VISIBLE, 100, 100, 300, 200, nullptr, nullptr, 0, c.exStyle);
    // Pumps first, so that the repaint queued by the step before has happened before any pixel is
    // read. The hit test also checks that the close button is still where the pixels say it is.
    auto expectParts = [&](const char* when) {
      SCOPED_TRACE(when);
      Pump();
      EXPECT_EQ(SendMessageW(hwnd, WM_NCHITTEST, 0, MAKELPARAM(100 + c.closeFace.x, 100 + c.closeFace.y)), HTCLOSE);
      EXPECT_EQ(FramePixel(hwnd, c.closeFace.x, c.closeFace.y), face) << "close button face";
      EXPECT_EQ(FramePixel(hwnd, c.closeGlyph.x, c.closeGlyph.y), black) << "close glyph";
      EXPECT_EQ(FramePixel(hwnd, c.icon.x, c.icon.y), white) << "system-menu icon";
    };
    SetActiveWindow(hwnd);
    expectParts("active");
    SetActiveWindow(other);
    expectParts("after losing activation");
    SetActiveWindow(hwnd);
    expectParts("after regaining activation");
    // A title this long reaches the caption buttons, so drawing the text must not cover them or
    // the icon.
    SetWindowTextW(hwnd, u"A title long enough to reach the caption buttons of this window");
    expectParts("after a new title");
    // Sent directly, WM_NCACTIVATE repaints the caption as inactive without changing which window
    // is active.
    SendMessageW(hwnd, WM_NCACTIVATE, FALSE, 0);
    expectParts("after a caption-only repaint");
    DestroyWindow(hwnd);
    DestroyWindow(other);
  }
}

TEST_F(FrameTest, DraggingTheCaptionMovesTheWindow) {
  HWND hwnd = Overlapped();
  Pump();
  ClearLog();
  // The press at (250,110) is window (150,10) on the caption. The release 100 right and 80 down
  // moves the window from (100,100) to (200,180), and its width stays 300.
  Drag({{250, 110}, {300, 150}, {350, 190}});
  Pump();
  RECT r;
  GetWindowRect(hwnd, &r);
  EXPECT_EQ(r.left, 200);
  EXPECT_EQ(r.top, 180);
  EXPECT_EQ(r.right - r.left, 300);
  // Only these three messages are kept, in the order the window received them.
  const auto seen = Messages(hwnd, {WM_ENTERSIZEMOVE, WM_MOVING, WM_EXITSIZEMOVE});
  ASSERT_GE(seen.size(), 3u);
  EXPECT_EQ(seen.front(), WM_ENTERSIZEMOVE);
  EXPECT_EQ(seen[1], WM_MOVING);
  EXPECT_EQ(seen.back(), WM_EXITSIZEMOVE);
  // The loop must release the mouse capture it took once it ends.
  EXPECT_EQ(GetCapture(), nullptr);

  // Escape puts it back where the drag began.
  InjectMouseMove({250, 190});
  InjectMouseButton(MouseButton::Left, true, {350, 190});
  InjectMouseMove({500, 400});
  InjectKey(VK_ESCAPE, true);
  InjectKey(VK_ESCAPE, false);
  InjectMouseButton(MouseButton::Left, false, {500, 400});
  Pump();
  GetWindowRect(hwnd, &r);
  EXPECT_EQ(r.left, 200);
  EXPECT_EQ(r.top, 180);
}

// A desktop that moves windows itself: what the move loop asked of it. Taking a move, it puts
// the window at `movesTo`, as a window manager does while the user drags.
struct DesktopThatMoves : platform::detail::DesktopMover {
  // takes says whether BeginMove accepts the move. begun records each press point handed over, and
  // cancelled counts CancelMove calls.
  bool takes = true;
  POINT movesTo{200, 180};
  std::vector<POINT> begun;
  int cancelled = 0;
  // Claims every window, so each caption drag is offered to BeginMove first.
  bool MovesWindow(HWND) override { return true; }
  bool BeginMove(HWND hwnd, POINT pressedAt) override {
    begun.push_back(pressedAt);
    // Moves the window only, keeping its size, z-order and activation, as an outside window
    // manager would.
    if (takes) SetWindowPos(hwnd, nullptr, movesTo.x, movesTo.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return takes;
  }
  void CancelMove(HWND) override { ++cancelled; }
};

TEST_F(FrameTest, ACaptionDragGoesToADesktopThatMovesWindows) {
  struct Case {
    const char* what;
    bool takes;
    std::vector<POINT> path;  // from the press on the caption to the release
    std::vector<int> keys;    // typed before the release
    size_t begun;
    int cancelled;
    POINT ends;
  };
  // The ends point is where the window's top-left corner must be once all input has run. The
  // original place is (100,100).
  const std::vector<Case> cases = {
      {"a drag: handed over once, the window where the desktop put it",
       true, {{250, 110}, {251, 111}, {300, 150}, {350, 190}, {400, 210}}, {}, 1, 0, {200, 180}},
      {"a click, or a press that stays within a drag's distance: nothing moves",
       true, {{250, 110}, {252, 111}, {250, 110}}, {}, 0, 0, {100, 100}},
      {"Escape: the desktop is asked to stop and the window goes back",
       true, {{250, 110}, {300, 150}}, {VK_ESCAPE}, 1, 1, {100, 100}},
      {"a desktop that does not take it: the window follows the pointer",
       false, {{250, 110}, {300, 150}, {350, 190}}, {}, 1, 0, {200, 180}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DesktopThatMoves desktop;
    desktop.takes = c.takes;
    // SetDesktopMover returns the mover it replaces; it is put back after each case so that later
    // tests see the usual one.
    platform::detail::DesktopMover* before = platform::detail::SetDesktopMover(&desktop);
    HWND hwnd = Overlapped();
    Pump();
    InjectMouseMove(c.path.front());
    InjectMouseButton(MouseButton::Left, true, c.path.front());
    for (size_t i = 1; i < c.path.size(); ++i) InjectMouseMove(c.path[i]);
    for (int key : c.keys) {
      InjectKey(key, true);
      InjectKey(key, false);
    }
    InjectMouseButton(MouseButton::Left, false, c.path.back());
    Pump();
    RECT r;
    GetWindowRect(hwnd, &r);
    EXPECT_EQ(r.left, c.ends.x);
    EXPECT_EQ(r.top, c.ends.y);
    // Asserted rather than expected, because begun[0] is read just below.
    ASSERT_EQ(desktop.begun.size(), c.begun);
    if (c.begun) {
      EXPECT_EQ(desktop.begun[0].x, 250) << "handed over with the press's place";
      EXPECT_EQ(desktop.begun[0].y, 110);
    }
    EXPECT_EQ(desktop.cancelled, c.cancelled);
    EXPECT_EQ(GetCapture(), nullptr);
    DestroyWindow(hwnd);
    platform::detail::SetDesktopMover(before);
  }

  // The system menu's Move (the keys, no button held) and a maximised window's caption are no
  // drags for the desktop.
  DesktopThatMoves desktop;
  platform::detail::DesktopMover* before = platform::detail::SetDesktopMover(&desktop);
  HWND hwnd = Overlapped();
  Pump();
  // Posted rather than sent, so the keyboard move loop runs inside Pump and reads the keys queued
  // after it. One right arrow takes the window from 100 to 108, a step of 8.
  PostMessageW(hwnd, WM_SYSCOMMAND, SC_MOVE, 0);
  InjectKey(VK_RIGHT, true);
  InjectKey(VK_RIGHT, false);
  InjectKey(VK_RETURN, true);
  InjectKey(VK_RETURN, false);
  Pump();
  RECT r;
  GetWindowRect(hwnd, &r);
  EXPECT_EQ(r.left, 108);
  // A maximised window must not move: the drag on its caption leaves the rectangle equal to the
  // maximised one and never reaches the desktop.
  ShowWindow(hwnd, SW_MAXIMIZE);
  Pump();
  RECT maximised;
  GetWindowRect(hwnd, &maximised);
  Drag({{maximised.left + 150, maximised.top + 10}, {maximised.left + 300, maximised.top + 100}});
  Pump();
  GetWindowRect(hwnd, &r);
  EXPECT_TRUE(EqualRect(&r, &maximised));
  EXPECT_TRUE(desktop.begun.empty());
  DestroyWindow(hwnd);
  platform::detail::SetDesktopMover(before);
}

TEST_F(FrameTest, DraggingAnEdgeSizesTheWindowWithinItsLimits) {
  // Sets only the smallest tracking size, 250 by 150, and leaves the other limits at their
  // defaults.
  Handler limits = [](HWND, UINT msg, WPARAM, LPARAM lParam, LRESULT* result) {
    if (msg != WM_GETMINMAXINFO) return false;
    auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
    info->ptMinTrackSize = POINT{250, 150};
    *result = 0;
    return true;
  };
  struct Case {
    const char* what;
    POINT from, to;
    RECT expected;
  };
  // The corner moves by (50,30), so right and bottom become 450 and 330. Moving the left edge 100
  // right would leave a width of 200, below the minimum of 250, so left stops at 400 - 250 = 150.
  // The top edge moves up 50 to 50.
  const std::vector<Case> cases = {
      {"bottom-right corner grows", {398, 298}, {448, 328}, {100, 100, 450, 330}},
      {"left edge stops at the minimum width", {101, 200}, {201, 200}, {150, 100, 400, 300}},
      {"top edge grows upwards", {250, 101}, {250, 51}, {100, 50, 400, 300}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HWND hwnd = Overlapped(limits);
    Pump();
    ClearLog();
    Drag({c.from, c.to});
    Pump();
    RECT r;
    GetWindowRect(hwnd, &r);
    EXPECT_TRUE(EqualRect(&r, &c.expected)) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    // Each drag runs exactly one size loop and sends at least one WM_SIZING inside it.
    EXPECT_EQ(Messages(hwnd, {WM_ENTERSIZEMOVE}).size(), 1u);
    EXPECT_FALSE(Messages(hwnd, {WM_SIZING}).empty());
    DestroyWindow(hwnd);
  }
}

TEST_F(FrameTest, ArrowKeysMoveAndSizeInTheLoops) {
  struct Case {
    const char* what;
    POINT press;  // on the caption or an edge of the window at (100,100) 300x200
    std::vector<int> keys;
    RECT expected;
  };
  // Each arrow key moves by 8 pixels. Two rights and a down give (116,108). Left and up on the
  // corner give 392 and 292. On the right edge only left and right count, so one right gives 408.
  const std::vector<Case> cases = {
      {"caption: right twice, down, Enter", {250, 110}, {VK_RIGHT, VK_RIGHT, VK_DOWN, VK_RETURN}, {116, 108, 416, 308}},
      {"caption: Escape puts it back", {250, 110}, {VK_LEFT, VK_UP, VK_ESCAPE}, {100, 100, 400, 300}},
      {"bottom-right corner: left, up, Enter", {398, 298}, {VK_LEFT, VK_UP, VK_RETURN}, {100, 100, 392, 292}},
      {"right edge: up and down do nothing", {398, 200}, {VK_UP, VK_RIGHT, VK_DOWN, VK_RETURN}, {100, 100, 408, 300}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HWND hwnd = Overlapped();
    Pump();
    InjectMouseMove(c.press);
    InjectMouseButton(MouseButton::Left, true, c.press);
    // The button stays down through the keys; Enter or Escape ends the loop before any release
    // arrives.
    for (int key : c.keys) {
      InjectKey(key, true);
      InjectKey(key, false);
    }
    Pump();
    RECT r;
    GetWindowRect(hwnd, &r);
    EXPECT_TRUE(EqualRect(&r, &c.expected)) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    EXPECT_EQ(GetCapture(), nullptr) << "the loop ended with the key";
    // The button comes up after the loop ended: nothing moves any more.
    InjectMouseButton(MouseButton::Left, false, c.press);
    Pump();
    RECT after;
    GetWindowRect(hwnd, &after);
    EXPECT_TRUE(EqualRect(&after, &r));
    DestroyWindow(hwnd);
  }

  // A mouse move after the keys carries on from where they left the window.
  HWND hwnd = Overlapped();
  Pump();
  InjectMouseMove({250, 110});
  InjectMouseButton(MouseButton::Left, true, {250, 110});
  InjectKey(VK_RIGHT, true);
  InjectKey(VK_RIGHT, false);
  InjectMouseMove({260, 110});
  InjectMouseButton(MouseButton::Left, false, {260, 110});
  Pump();
  RECT r;
  GetWindowRect(hwnd, &r);
  EXPECT_EQ(r.left, 118);
  EXPECT_EQ(r.top, 100);
}

TEST_F(FrameTest, CaptionButtonsActOnRelease) {
  HWND hwnd = Overlapped();
  Pump();
  // Pressed on close, released elsewhere: nothing happens.
  Drag({{385, 112}, {200, 250}});
  Pump();
  EXPECT_TRUE(IsWindow(hwnd));
  // (350,112) is window (250,12), the minimise button; pressing and releasing on it minimises.
  Drag({{350, 112}, {350, 112}});  // minimise
  Pump();
  EXPECT_TRUE(IsIconic(hwnd));
  ShowWindow(hwnd, SW_RESTORE);
  Pump();
  Drag({{385, 112}, {385, 112}});  // close
  Pump();
  EXPECT_FALSE(IsWindow(hwnd));
}

TEST_F(FrameTest, ScrollBarTracking) {
  struct Request {
    WORD code;
    int pos;
    int trackPos;
  };
  // Static so that the captureless handler and table lambdas can reach it; it is cleared here
  // because statics outlive a single run.
  static std::vector<Request> requests;
  requests.clear();
  static int tableReads;
  tableReads = 0;
  // A replacement in the function table sees the scroll calls the tracking makes.
  platform::UserFunctionTable saved = platform::UserFunctions();
  // Counts each read through the table and then calls the original, so tracking still gets real
  // values.
  platform::UserFunctions().GetScrollInfo = [](HWND h, int bar, SCROLLINFO* info) {
    ++tableReads;
    return platform::OriginalUserFunctions().GetScrollInfo(h, bar, info);
  };
  Handler scroller = [](HWND hwnd, UINT msg, WPARAM wParam, LPARAM, LRESULT* result) {
    if (msg != WM_VSCROLL) return false;
    // SIF_ALL includes SIF_TRACKPOS, so nTrackPos holds the thumb's position while it is dragged.
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    GetScrollInfo(hwnd, SB_VERT, &info);
    // HIWORD is cast to SHORT so a position above 32767 would come out negative rather than large.
    requests.push_back({LOWORD(wParam), static_cast<SHORT>(HIWORD(wParam)), info.nTrackPos});
    // Only SB_THUMBPOSITION sets the position; the SB_THUMBTRACK requests before it leave it
    // unchanged.
    if (LOWORD(wParam) == SB_THUMBPOSITION) SetScrollPos(hwnd, SB_VERT, static_cast<SHORT>(HIWORD(wParam)), TRUE);
    *result = 0;
    return true;
  };
  HWND hwnd = Overlapped(scroller, WS_VSCROLL);
  // Range 0..100 with a page of 10, position 0, so the bar is needed.
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 100, 10, 0, 0};
  SetScrollInfo(hwnd, SB_VERT, &info, TRUE);
  Pump();
  SaveWindowPng(hwnd, "frame-scrollbar.png");

  // The bar lies at x 279..296, y 23..196 of the window: arrows of 17, thumb of 13 at 40.
  Drag({{387, 145}, {387, 175}, {387, 208}});
  Pump();
  ASSERT_GE(requests.size(), 3u);
  EXPECT_EQ(requests.front().code, SB_THUMBTRACK);
  EXPECT_EQ(requests.front().trackPos, requests.front().pos) << "SIF_TRACKPOS follows the thumb";
  // The request before the last is the final SB_THUMBPOSITION; the last is SB_ENDSCROLL.
  const Request& position = requests[requests.size() - 2];
  EXPECT_EQ(position.code, SB_THUMBPOSITION);
  EXPECT_EQ(position.pos, 46);
  EXPECT_EQ(requests.back().code, SB_ENDSCROLL);
  EXPECT_EQ(GetScrollPos(hwnd, SB_VERT), 46);
  EXPECT_GT(tableReads, 0);

  struct Case {
    const char* what;
    POINT at;
    WORD code;
  };
  // Window y 190 falls in the lower arrow (179..196) and y 30 in the upper one (23..40). With the
  // position now 46, y 50 lies between the upper arrow and the thumb, and y 170 between the thumb
  // and the lower arrow.
  const std::vector<Case> cases = {
      {"down arrow", {387, 290}, SB_LINEDOWN},
      {"up arrow", {387, 130}, SB_LINEUP},
      {"track above the thumb", {387, 150}, SB_PAGEUP},
      {"track below the thumb", {387, 270}, SB_PAGEDOWN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    requests.clear();
    Drag({c.at, c.at});
    Pump();
    // A click with the clock standing still gives one action and then SB_ENDSCROLL, with no
    // repeat.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].code, c.code);
    EXPECT_EQ(requests[1].code, SB_ENDSCROLL);
  }

  // Held down, an arrow repeats as the clock moves.
  requests.clear();
  InjectMouseMove({387, 290});
  InjectMouseButton(MouseButton::Left, true, {387, 290});
  PostMessageW(hwnd, WM_NULL, 0, 0);
  MSG msg;
  int guard = 0;
  // Run the loop by hand: advance the clock from inside it through a timer of our own.
  SetTimer(hwnd, 77, 10, [](HWND h, UINT, UINT_PTR, DWORD) {
    static int ticks = 0;
    platform::detail::AdvanceManualClock(100);
    if (++ticks == 10) {
      ticks = 0;
      KillTimer(h, 77);
      InjectMouseButton(MouseButton::Left, false, {387, 290});
    }
  });
  // Takes the clock past the timer's 10 ms interval, so the timer is due when the messages are
  // read.
  platform::detail::AdvanceManualClock(20);
  while (guard++ < 1000 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  int lines = 0;
  for (auto& r : requests) lines += r.code == SB_LINEDOWN;
  EXPECT_GT(lines, 1) << "the arrow repeated";
  EXPECT_EQ(requests.back().code, SB_ENDSCROLL);
  platform::UserFunctions() = saved;
}

// The default WM_NCPAINT paints exactly the region it is given: a caller painting some parts
// of the frame itself hands over the rest, which need not be a rectangle.
TEST_F(FrameTest, NcPaintKeepsToTheRegionItself) {
  HWND hwnd = Overlapped();
  Pump();
  HDC dc = GetWindowDC(hwnd);
  RECT all{0, 0, 300, 200};
  HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
  // Covers the whole window, frame and client area, with green, so any pixel that WM_NCPAINT
  // paints shows up as not green.
  FillRect(dc, &all, green);
  DeleteObject(green);
  ReleaseDC(hwnd, dc);
  // Two corners of the frame, in screen coordinates: their bounding box is the whole top.
  HRGN region = CreateRectRgn(100, 100, 110, 110);
  HRGN right = CreateRectRgn(390, 100, 400, 110);
  CombineRgn(region, region, right, RGN_OR);
  DeleteObject(right);
  // The region is still owned here and deleted just after the call.
  SendMessageW(hwnd, WM_NCPAINT, reinterpret_cast<WPARAM>(region), 0);
  DeleteObject(region);
  const Rgb greenPixel{0, 255, 0};
  EXPECT_FALSE(FramePixel(hwnd, 2, 2) == greenPixel) << "inside the left corner the frame is painted";
  EXPECT_FALSE(FramePixel(hwnd, 297, 2) == greenPixel) << "inside the right corner too";
  EXPECT_EQ(FramePixel(hwnd, 150, 2), greenPixel) << "between the corners nothing is painted";
  EXPECT_EQ(FramePixel(hwnd, 150, 100), greenPixel) << "the client area is never painted";
}

// The default loops repaint the frame by sending WM_NCPAINT, so a window that paints its own
// frame keeps it while a caption button or a scroll arrow is held.
TEST_F(FrameTest, MouseLoopsRepaintTheFrameThroughTheWindow) {
  // Static for the same reason as in ScrollBarTracking: the handler lambda captures nothing.
  static int ncPaints;
  ncPaints = 0;
  // Swallows WM_VSCROLL so scrolling changes nothing, and paints the whole window magenta on each
  // WM_NCPAINT instead of letting the default frame draw.
  Handler ownFrame = [](HWND hwnd, UINT msg, WPARAM, LPARAM, LRESULT* result) {
    if (msg == WM_VSCROLL) {
      *result = 0;
      return true;
    }
    if (msg != WM_NCPAINT) return false;
    ++ncPaints;
    HDC dc = GetWindowDC(hwnd);
    RECT r;
    GetWindowRect(hwnd, &r);
    // GetWindowRect gives screen coordinates; the window DC needs them shifted so that the window
    // starts at (0,0).
    OffsetRect(&r, -r.left, -r.top);
    HBRUSH magenta = CreateSolidBrush(RGB(255, 0, 255));
    FillRect(dc, &r, magenta);
    DeleteObject(magenta);
    ReleaseDC(hwnd, dc);
    *result = 0;
    return true;
  };
  const Rgb magenta{255, 0, 255};
  struct Case {
    const char* what;
    POINT press, release;
    POINT probe;  // window coordinates of the part held down
  };
  // The close button is pressed and released elsewhere, so the window survives; the scroll arrow
  // is the lower arrow, pressed and released in place.
  const std::vector<Case> cases = {
      {"close button, released elsewhere", {385, 112}, {200, 250}, {285, 12}},
      {"scroll arrow", {387, 290}, {387, 290}, {287, 190}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HWND hwnd = Overlapped(ownFrame, WS_VSCROLL);
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE, 0, 100, 10, 0, 0};
    SetScrollInfo(hwnd, SB_VERT, &info, TRUE);
    Pump();
    // Reset after Pump, so that paints from showing the window do not count.
    ncPaints = 0;
    Drag({c.press, c.release});
    Pump();
    EXPECT_GE(ncPaints, 2) << "pressed and released";
    EXPECT_TRUE(IsWindow(hwnd));
    // The held part is still magenta: the loops' repaints went through the window's own
    // WM_NCPAINT, not straight to default drawing.
    EXPECT_EQ(FramePixel(hwnd, c.probe.x, c.probe.y), magenta) << "the default frame never painted over it";
    DestroyWindow(hwnd);
  }
}

}  // namespace

namespace {

TEST_F(FrameTest, ScrollInfoShowsANeededBarAndHidesOrDisablesOneThatIsNot) {
  struct Case {
    const char* what;
    int min, max;
    UINT page, extraMask;
    bool shown;
    UINT disabledArrows;
  };
  // Every case runs on the same window in order. A page equal to the whole range (0..99 with page
  // 100) makes the bar unneeded, and SIF_DISABLENOSCROLL keeps it shown with both arrows disabled.
  // A case that then needs the bar again enables it.
  const Case cases[] = {
      {"page leaves part out", 0, 100, 10, 0, true, ESB_ENABLE_BOTH},
      {"page covers the range", 0, 99, 100, 0, false, ESB_ENABLE_BOTH},
      {"empty range", 0, 0, 0, 0, false, ESB_ENABLE_BOTH},
      {"no page, a range", 0, 5, 0, 0, true, ESB_ENABLE_BOTH},
      {"covered, kept disabled", 0, 99, 100, SIF_DISABLENOSCROLL, true, ESB_DISABLE_BOTH},
      {"needed again, enabled", 0, 100, 10, SIF_DISABLENOSCROLL, true, ESB_ENABLE_BOTH},
      {"covered again, hidden", 0, 50, 60, 0, false, ESB_ENABLE_BOTH},
  };
  HWND hwnd = Overlapped(nullptr, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | c.extraMask, c.min, c.max, c.page, 0, 0};
    SetScrollInfo(hwnd, SB_VERT, &info, TRUE);
    EXPECT_EQ((GetWindowLongW(hwnd, GWL_STYLE) & WS_VSCROLL) != 0, c.shown);
    // Reads the bar's disabled-arrow flags straight from the window's own data.
    EXPECT_EQ(platform::detail::GetWindowPtr(hwnd)->vscroll.disabledArrows, c.disabledArrows);
  }
  // A position alone never shows or hides the bar.
  SetScrollPos(hwnd, SB_VERT, 3, TRUE);
  EXPECT_EQ(GetWindowLongW(hwnd, GWL_STYLE) & WS_VSCROLL, 0);
}

}  // namespace
