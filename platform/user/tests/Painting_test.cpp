/*
 * Tests how the windowing layer decides what gets painted and where pixels land: which windows
 * receive WM_PAINT, how clipping follows window and class styles, what BeginPaint erases, how
 * update regions, scrolling, window shapes and layered attributes behave, what is handed to the
 * display each pass, WM_PRINT, and GetDCEx clip regions. Most tests draw through a DC or a paint
 * handler and then read the window's pixels back through At, or compare the message log that
 * UserTest records. Handlers installed through Create or Handlers() answer messages before the
 * default procedure.
 */
#include "platform/gdi/WinGdi.h"
#include "platform/user/Present.h"
#include "platform/user/tests/UserTestSupport.h"

using namespace usertest;
using platform::detail::ReadWindowPixels;
using platform::detail::WindowPixels;

namespace {

// Packs a colour as 0xRRGGBB, the layout At compares against, while fills use RGB(), whose
// COLORREF is 0x00BBGGRR: Pixel(255,0,0) is 0xFF0000 and RGB(255,0,0) is 0x0000FF, so the two
// forms are never mixed in one comparison.
constexpr uint32_t Pixel(int r, int g, int b) { return (static_cast<uint32_t>(r) << 16) | (g << 8) | b; }
constexpr uint32_t kRed = Pixel(255, 0, 0), kBlue = Pixel(0, 0, 255), kGreen = Pixel(0, 255, 0);

// Reads the whole client area (or the whole window with withFrame) on every call and indexes it
// row-major: at width 100, (5,5) is index 505. A point off the window gives 0xFFFFFFFF, which
// matches none of the test colours, so the comparison fails instead of reading past the buffer.
uint32_t At(HWND hwnd, int x, int y, bool withFrame = false) {
  WindowPixels px;
  EXPECT_TRUE(ReadWindowPixels(hwnd, withFrame, &px));
  if (x < 0 || y < 0 || x >= px.width || y >= px.height) return 0xFFFFFFFF;
  return px.pixels[static_cast<size_t>(y) * px.width + x];
}

// Draws through GetDC outside any WM_PAINT, so what changes depends only on the clipping of that
// DC; a release that returns 1 shows the DC was handed back.
void FillClient(HWND hwnd, COLORREF color) {
  HDC dc = GetDC(hwnd);
  ASSERT_NE(dc, nullptr);
  RECT r;
  GetClientRect(hwnd, &r);
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
  EXPECT_EQ(ReleaseDC(hwnd, dc), 1);
}

// A handler that paints the update area in one colour.
Handler Painter(COLORREF color) {
  // Returns true with a result of 0 so the default procedure never also handles the WM_PAINT.
  return [color](HWND hwnd, UINT msg, WPARAM, LPARAM, LRESULT* result) {
    if (msg != WM_PAINT) return false;
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    HBRUSH brush = CreateSolidBrush(color);
    RECT all;
    GetClientRect(hwnd, &all);
    FillRect(dc, &all, brush);  // the paint DC itself keeps this to the update area
    DeleteObject(brush);
    EndPaint(hwnd, &ps);
    *result = 0;
    return true;
  };
}

class PaintingTest : public UserTest {};

// The cases run in order on the same three windows, and each Pump leaves nothing invalid, so the
// first case also checks that the initial Pump painted everything. The parent's square
// (60,60)-(70,70) lies between left (x 0-50) and right (x 100-150), so only top is painted; the
// empty rectangle (5,5)-(5,5) adds no area and brings no WM_PAINT.
TEST_F(PaintingTest, PaintGoesOnlyToInvalidWindows) {
  HWND top = Create(WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 10, 10, 200, 100);
  HWND left = Create(WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, top);
  HWND right = Create(WS_CHILD | WS_VISIBLE, 100, 0, 50, 50, top);
  Pump();
  struct Case {
    const char* what;
    HWND invalidate;
    RECT area;
    std::vector<HWND> painted;
  };
  const std::vector<Case> cases = {
      {"nothing invalid", nullptr, {}, {}},
      {"one child", left, {0, 0, 10, 10}, {left}},
      {"the parent only (it clips its children)", top, {60, 60, 70, 70}, {top}},
      {"an empty rectangle", right, {5, 5, 5, 5}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // FALSE asks for no erase, so only WM_PAINT is expected.
    if (c.invalidate) InvalidateRect(c.invalidate, &c.area, FALSE);
    ClearLog();
    Pump();
    std::vector<HWND> painted;
    for (auto [hwnd, msg] : WindowMessages({WM_PAINT})) painted.push_back(hwnd);
    EXPECT_EQ(painted, c.painted);
  }
}

TEST_F(PaintingTest, ChildClippingFollowsTheStyles) {
  struct Case {
    const char* what;
    DWORD parentStyle;
    DWORD childStyle;
    uint32_t childAfterParentFill;
    uint32_t lowerSiblingUnderUpper;
  };
  const std::vector<Case> cases = {
      {"parent clips children, siblings clip", WS_CLIPCHILDREN, WS_CLIPSIBLINGS, kBlue, kBlue},
      {"parent draws over children, siblings overlap", 0, 0, kRed, kGreen},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HWND top = Create(WS_POPUP | WS_VISIBLE | c.parentStyle, 0, 0, 200, 200);
    HWND upper = Create(WS_CHILD | WS_VISIBLE | c.childStyle, 10, 10, 50, 50, top);
    HWND lower = Create(WS_CHILD | WS_VISIBLE | c.childStyle, 40, 40, 50, 50, top);
    // Sets the Z order explicitly, lower to the bottom and then upper to the top, so the overlap
    // test does not rely on creation order.
    SetWindowPos(lower, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SetWindowPos(upper, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    Pump();
    // upper is filled blue first; with WS_CLIPCHILDREN the parent's red fill skips upper and (5,5)
    // stays blue, without it the red covers upper.
    FillClient(upper, RGB(0, 0, 255));
    FillClient(top, RGB(255, 0, 0));
    EXPECT_EQ(At(upper, 5, 5), c.childAfterParentFill);
    FillClient(upper, RGB(0, 0, 255));
    FillClient(lower, RGB(0, 255, 0));
    // (45,45) in the parent is inside both children; the upper one covers it.
    EXPECT_EQ(At(upper, 35, 35), c.lowerSiblingUnderUpper);
    // lower's (40,40) is parent (80,80), outside upper, so it is green in both cases.
    EXPECT_EQ(At(lower, 40, 40), kGreen) << "the lower sibling's own part";
    DestroyWindow(top);
  }
}

// A window of a CS_PARENTDC class draws with its parent's clipping, but one that clips its
// children (a tab page, a page control) still leaves them alone: its background painted, by
// GetDC or by its own paint, does not wipe out the controls on it.
TEST_F(PaintingTest, AParentDcWindowThatClipsItsChildrenLeavesThemAlone) {
  struct Case {
    const char* what;
    DWORD pageStyle;
    uint32_t afterFill, afterPaint;
  };
  const std::vector<Case> cases = {
      {"clips its children", WS_CLIPCHILDREN, kBlue, kBlue},
      // Unclipped, the children are invalid with the page and paint again after it.
      {"draws over them", 0, kRed, kBlue},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HWND top = Create(WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 200, 200);
    HWND page = Create(WS_CHILD | WS_VISIBLE | c.pageStyle, 10, 10, 150, 150, top, Painter(RGB(255, 0, 0)), CS_PARENTDC);
    HWND control = Create(WS_CHILD | WS_VISIBLE, 20, 20, 40, 20, page, Painter(RGB(0, 0, 255)));
    Pump();
    ASSERT_EQ(At(control, 5, 5), kBlue);
    FillClient(page, RGB(255, 0, 0));
    EXPECT_EQ(At(control, 5, 5), c.afterFill) << "GetDC";
    EXPECT_EQ(At(page, 5, 5), kRed) << "the page's own area";
    // Restores the control to blue so the paint step starts from the same pixels in both cases.
    FillClient(control, RGB(0, 0, 255));
    InvalidateRect(page, nullptr, TRUE);
    Pump();
    EXPECT_EQ(At(control, 5, 5), c.afterPaint) << "the page's paint";
    DestroyWindow(top);
  }
}

TEST_F(PaintingTest, BeginPaintErasesWithTheClassBrushAndClipsToTheUpdate) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = RecordingProc;
  wc.lpszClassName = u"PaintingWhiteClass";
  // System colour brushes are given as the colour index plus one, so index 0 is never taken for a
  // null brush.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(5 + 1));  // the window colour
  ASSERT_NE(RegisterClassW(&wc), 0);
  HWND hwnd = CreateWindowExW(0, u"PaintingWhiteClass", u"", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr,
                              nullptr, nullptr);
  m_windows.push_back(hwnd);
  Pump();
  EXPECT_EQ(At(hwnd, 50, 50), Pixel(255, 255, 255)) << "erased with the system window colour";

  FillClient(hwnd, RGB(0, 0, 255));
  Handlers()[hwnd] = Painter(RGB(255, 0, 0));
  RECT area{10, 10, 20, 20};
  InvalidateRect(hwnd, &area, FALSE);
  RECT update;
  EXPECT_TRUE(GetUpdateRect(hwnd, &update, FALSE));
  EXPECT_TRUE(EqualRect(&update, &area));
  ClearLog();
  Pump();
  // InvalidateRect was called with FALSE, so no WM_ERASEBKGND is expected.
  EXPECT_EQ(Messages(hwnd, {WM_ERASEBKGND, WM_PAINT}), (std::vector<UINT>{WM_PAINT})) << "no erase was asked for";
  EXPECT_EQ(At(hwnd, 15, 15), kRed);
  EXPECT_EQ(At(hwnd, 25, 25), kBlue) << "outside the update region nothing changes";
  EXPECT_FALSE(GetUpdateRect(hwnd, nullptr, FALSE));

  // An update region by HRGN, read back and validated in part.
  HRGN region = CreateRectRgn(0, 0, 30, 30);
  HRGN part = CreateRectRgn(0, 0, 30, 10);
  // The update region is the square (0,0)-(30,30); validating the band (0,0)-(30,10) leaves
  // (0,10)-(30,30), still a single rectangle, hence SIMPLEREGION with top 10 and bottom 30.
  InvalidateRgn(hwnd, region, TRUE);
  ValidateRgn(hwnd, part);
  HRGN out = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetUpdateRgn(hwnd, out, FALSE), SIMPLEREGION);
  RECT box;
  GetRgnBox(out, &box);
  EXPECT_EQ(box.top, 10);
  EXPECT_EQ(box.bottom, 30);
  for (HRGN r : {region, part, out}) DeleteObject(r);
  ClearLog();
  Pump();
  // WM_PAINT is logged before WM_ERASEBKGND because Painter's BeginPaint sends the erase while the
  // paint message is still being handled.
  EXPECT_EQ(Messages(hwnd, {WM_ERASEBKGND, WM_PAINT}), (std::vector<UINT>{WM_PAINT, WM_ERASEBKGND})) << "BeginPaint erases";
}

TEST_F(PaintingTest, SetRedrawFalseStopsInvalidation) {
  HWND hwnd = Create(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  Pump();
  // While redraw is off, InvalidateRect leaves no update region; turning it back on lets the same
  // call create one.
  SendMessageW(hwnd, WM_SETREDRAW, FALSE, 0);
  InvalidateRect(hwnd, nullptr, TRUE);
  EXPECT_FALSE(GetUpdateRect(hwnd, nullptr, FALSE));
  SendMessageW(hwnd, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(hwnd, nullptr, TRUE);
  EXPECT_TRUE(GetUpdateRect(hwnd, nullptr, FALSE));
}

TEST_F(PaintingTest, ScrollWindowMovesPixelsAndInvalidatesTheUncoveredStrip) {
  HWND hwnd = Create(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  Pump();
  FillClient(hwnd, RGB(0, 0, 255));
  HDC dc = GetDC(hwnd);
  RECT band{0, 20, 100, 30};
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  FillRect(dc, &band, red);
  DeleteObject(red);
  ReleaseDC(hwnd, dc);
  RECT uncovered;
  HRGN update = CreateRectRgn(0, 0, 0, 0);
  // Scrolling by -10 moves the red band from y 20-30 to y 10-20, so (50,15) turns red and (50,25)
  // takes the blue that was at y 35; the strip freed at the bottom is (0,90)-(100,100), and
  // SW_INVALIDATE puts it into the update region too.
  EXPECT_EQ(ScrollWindowEx(hwnd, 0, -10, nullptr, nullptr, update, &uncovered, SW_INVALIDATE), SIMPLEREGION);
  EXPECT_EQ(At(hwnd, 50, 15), kRed) << "the band moved up by 10";
  EXPECT_EQ(At(hwnd, 50, 25), kBlue);
  const RECT expected{0, 90, 100, 100};
  EXPECT_TRUE(EqualRect(&uncovered, &expected));
  RECT pending;
  EXPECT_TRUE(GetUpdateRect(hwnd, &pending, FALSE));
  EXPECT_TRUE(EqualRect(&pending, &expected));
  DeleteObject(update);
}

TEST_F(PaintingTest, WindowRegionClipsPaintingAndHitTesting) {
  HWND below = Create(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  HWND shaped = Create(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  Pump();
  // Before any shape is set there is no region to copy, so the call reports ERROR.
  EXPECT_EQ(GetWindowRgn(shaped, CreateRectRgn(0, 0, 0, 0)), ERROR) << "no shape yet";
  // On success the window takes ownership of the region, so it is not deleted here.
  ASSERT_TRUE(SetWindowRgn(shaped, CreateRectRgn(50, 0, 100, 100), TRUE));
  HRGN copy = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetWindowRgn(shaped, copy), SIMPLEREGION);
  RECT box;
  GetRgnBox(copy, &box);
  EXPECT_EQ(box.left, 50);
  DeleteObject(copy);
  Pump();
  FillClient(shaped, RGB(255, 0, 0));
  EXPECT_EQ(At(shaped, 75, 50), kRed);
  EXPECT_NE(At(shaped, 25, 50), kRed) << "outside the shape the window draws nothing";
  // shaped was created after below and is hit first wherever its region covers; at x 25 the hit
  // test falls through the hole to below.
  EXPECT_EQ(WindowFromPoint(POINT{75, 50}), shaped);
  EXPECT_EQ(WindowFromPoint(POINT{25, 50}), below) << "the shape's hole shows the window below";
}

TEST_F(PaintingTest, LayeredAttributesNeedTheLayeredStyle) {
  HWND plain = Create(WS_POPUP | WS_VISIBLE, 0, 0, 50, 50);
  HWND layered = Create(WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, 0, WS_EX_LAYERED);
  // Layered attributes are refused for a window without WS_EX_LAYERED.
  EXPECT_FALSE(SetLayeredWindowAttributes(plain, 0, 128, LWA_ALPHA));
  EXPECT_TRUE(SetLayeredWindowAttributes(layered, 0, 128, LWA_ALPHA));
  BYTE alpha = 0;
  DWORD flags = 0;
  EXPECT_TRUE(GetLayeredWindowAttributes(layered, nullptr, &alpha, &flags));
  EXPECT_EQ(alpha, 128);
  EXPECT_EQ(flags, LWA_ALPHA);
}

// Records what the display would be handed.
struct RecordingPresenter : platform::detail::Presenter {
  // One entry per presentation pass, each a copy of the list handed over.
  std::vector<std::vector<platform::detail::PresentedWindow>> calls;
  void Present(const std::vector<platform::detail::PresentedWindow>& list) override {
    calls.push_back(list);
    // Only geometry, alpha and flags are checked, so the pixel copies are emptied from the
    // recorded list.
    for (auto& p : calls.back()) p.pixels = {};
  }
};

TEST_F(PaintingTest, ChangedAreasAreHandedToTheDisplayOncePerPass) {
  RecordingPresenter presenter;
  // SetPresenter returns the presenter it replaces, which is put back at the end of the test.
  auto* previous = platform::detail::SetPresenter(&presenter);
  HWND hwnd = Create(WS_POPUP | WS_VISIBLE, 10, 20, 100, 100, nullptr, nullptr, 0, WS_EX_LAYERED);
  SetLayeredWindowAttributes(hwnd, 0, 100, LWA_ALPHA);
  Pump();
  ASSERT_FALSE(presenter.calls.empty());
  const auto& first = presenter.calls.back();
  auto mine = std::find_if(first.begin(), first.end(), [&](auto& p) { return p.hwnd == hwnd; });
  ASSERT_NE(mine, first.end());
  EXPECT_EQ(mine->screenRect.left, 10);
  EXPECT_EQ(mine->alpha, 100);
  // A window shown for the first time is reported as moved.
  EXPECT_TRUE(mine->moved);

  presenter.calls.clear();
  Pump();
  EXPECT_TRUE(presenter.calls.empty()) << "nothing changed, nothing handed over";

  // Two GetDC/ReleaseDC pairs, only one of which draws, still produce a single hand-over in the
  // next pass, with a dirty area and no move.
  HDC dc = GetDC(hwnd);
  RECT r{5, 5, 10, 10};
  FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  ReleaseDC(hwnd, dc);
  dc = GetDC(hwnd);
  ReleaseDC(hwnd, dc);
  Pump();
  ASSERT_EQ(presenter.calls.size(), 1u);
  mine = std::find_if(presenter.calls[0].begin(), presenter.calls[0].end(), [&](auto& p) { return p.hwnd == hwnd; });
  ASSERT_NE(mine, presenter.calls[0].end());
  EXPECT_FALSE(mine->moved);
  EXPECT_FALSE(mine->dirty.empty());

  presenter.calls.clear();
  // Hiding still causes one pass, but the hidden window is left out of the list.
  ShowWindow(hwnd, SW_HIDE);
  Pump();
  ASSERT_EQ(presenter.calls.size(), 1u);
  EXPECT_TRUE(std::none_of(presenter.calls[0].begin(), presenter.calls[0].end(), [&](auto& p) { return p.hwnd == hwnd; }));
  platform::detail::SetPresenter(previous);
}

TEST_F(PaintingTest, PrintDrawsTheWindowAndItsChildrenIntoAnotherDc) {
  // Both handlers answer WM_PRINTCLIENT, not WM_PAINT, and draw into the DC that arrives in
  // wParam.
  Handler parentPaint = [](HWND hwnd, UINT msg, WPARAM wParam, LPARAM, LRESULT* result) {
    if (msg != WM_PRINTCLIENT) return false;
    RECT r;
    GetClientRect(hwnd, &r);
    HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
    FillRect(reinterpret_cast<HDC>(wParam), &r, brush);
    DeleteObject(brush);
    *result = 0;
    return true;
  };
  Handler childPaint = [](HWND hwnd, UINT msg, WPARAM wParam, LPARAM, LRESULT* result) {
    if (msg != WM_PRINTCLIENT) return false;
    RECT r;
    GetClientRect(hwnd, &r);
    HBRUSH brush = CreateSolidBrush(RGB(0, 255, 0));
    FillRect(reinterpret_cast<HDC>(wParam), &r, brush);
    DeleteObject(brush);
    *result = 0;
    return true;
  };
  HWND top = Create(WS_POPUP | WS_BORDER | WS_VISIBLE, 0, 0, 100, 100, nullptr, parentPaint);
  Create(WS_CHILD | WS_VISIBLE, 10, 10, 20, 20, top, childPaint);
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 100, 100);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(memory, bitmap);
  // The flags ask for the frame, the client area and the children, all drawn into the memory DC.
  SendMessageW(top, WM_PRINT, reinterpret_cast<WPARAM>(memory), PRF_NONCLIENT | PRF_CLIENT | PRF_CHILDREN);
  EXPECT_EQ(GetPixel(memory, 0, 0), RGB(0, 0, 0)) << "the one-pixel border";
  EXPECT_EQ(GetPixel(memory, 50, 50), RGB(0, 0, 255));
  // The child sits at client (10,10), one border pixel in from the window's edge, so 5 pixels into
  // it is (16,16).
  EXPECT_EQ(GetPixel(memory, 1 + 10 + 5, 1 + 10 + 5), RGB(0, 255, 0)) << "the child at its place in the client";
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
}

}  // namespace

namespace {

class GetDCExTest : public UserTest {};

// The clip region of GetDCEx is in screen coordinates, whatever the DC's origin: the region a
// WM_NCPAINT hands over goes straight on, together with the two bits frame painters add.
TEST_F(GetDCExTest, ClipRegionIsReadInScreenCoordinates) {
  // inside and outside are window coordinates when clientArea is false and client coordinates when
  // it is true; they are passed to At with withFrame set to the opposite of clientArea.
  struct Case {
    const char* what;
    DWORD flags;
    bool clientArea;
    POINT inside, outside;  // window (or client) coordinates
  };
  // The window is at (100,100) with a one-pixel border; the region is the screen square
  // (120,130)-(140,150).
  const std::vector<Case> cases = {
      {"window DC, intersect", DCX_WINDOW | DCX_CACHE | DCX_INTERSECTRGN, false, {25, 35}, {5, 5}},
      {"window DC, intersect, extra bits", DCX_WINDOW | DCX_CACHE | DCX_INTERSECTRGN | 0x10000 | 0x40000, false, {25, 35},
       {50, 50}},
      {"window DC, exclude", DCX_WINDOW | DCX_CACHE | DCX_EXCLUDERGN, false, {5, 5}, {25, 35}},
      {"client DC, intersect", DCX_CACHE | DCX_INTERSECTRGN, true, {24, 34}, {5, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HWND hwnd = Create(WS_POPUP | WS_BORDER | WS_VISIBLE, 100, 100, 100, 100);
    Pump();
    FillClient(hwnd, RGB(0, 0, 255));
    // In screen coordinates the square maps to window (20,30)-(40,50) and, one border pixel
    // further in, to client (19,29)-(39,49); (25,35) and (24,34) both lie inside it. With the
    // exclude flag the result is reversed, so (5,5) turns red and (25,35) does not.
    HRGN region = CreateRectRgn(120, 130, 140, 150);
    HDC dc = GetDCEx(hwnd, region, c.flags);
    ASSERT_NE(dc, nullptr);
    // The fill reaches past every edge of the window, so only the clip region decides what turns
    // red.
    RECT all{-10, -10, 200, 200};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(dc, &all, red);
    DeleteObject(red);
    ReleaseDC(hwnd, dc);
    DeleteObject(region);
    EXPECT_EQ(At(hwnd, c.inside.x, c.inside.y, !c.clientArea), kRed);
    EXPECT_NE(At(hwnd, c.outside.x, c.outside.y, !c.clientArea), kRed);
    DestroyWindow(hwnd);
  }
}

}  // namespace
