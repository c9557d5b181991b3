/*
 * Tests the canvas drawing layer against a real device context: each test paints into a fresh
 * bitmap made by Surface and reads the result back pixel by pixel. InkBounds turns every pixel
 * that differs from the paper colour into one box, which the layout checks then measure. The tests
 * cover how pen, brush and font handles are replaced and deleted, text backgrounds and placement,
 * copy modes, a canvas with no handle, locking across threads, the release of memory DCs and
 * change events. One test composes a picture from most drawing calls and saves it as a PNG to look
 * at.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "platform/testing/Pictures.h"
#include "vcl/Graphics.h"

namespace {

// A white 32-bit bitmap to draw on.
std::unique_ptr<TBitmap> Surface(int width, int height, TColor fill = clWhite) {
  auto bitmap = std::make_unique<TBitmap>(width, height, pf32bit);
  // The brush keeps the fill colour afterwards, so a later FillRect that sets no colour of its own
  // paints with the paper colour.
  bitmap->Canvas()->Brush()->SetColor(fill);
  bitmap->Canvas()->FillRect(Rect(0, 0, width, height));
  return bitmap;
}

// The bounding box of pixels that are not `paper`.
TRect InkBounds(TCanvas* canvas, int width, int height, TColor paper = clWhite) {
  // The box starts inverted, Left at width and Right at 0, so a canvas with no ink returns a box
  // with Left past Right, which the tests treat as empty.
  TRect box(width, height, 0, 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (canvas->Pixels(x, y) != paper) {
        box.Left = std::min<LONG>(box.Left, x);
        box.Top = std::min<LONG>(box.Top, y);
        // Right and Bottom are exclusive, so a single ink pixel at (4, 7) gives the box (4, 7, 5,
        // 8).
        box.Right = std::max<LONG>(box.Right, x + 1);
        box.Bottom = std::max<LONG>(box.Bottom, y + 1);
      }
  return box;
}

}  // namespace

// GetObjectType returns 0 for a handle that no longer names a GDI object, so each zero check
// proves that the old tool was deleted when a property changed.
TEST(Canvas, ChangedToolsAreSelectedAgainAndTheirOldHandlesDeleted) {
  auto surface = Surface(20, 20);
  TCanvas* canvas = surface->Canvas();

  canvas->Pen()->SetColor(clRed);
  canvas->MoveTo(0, 2);
  canvas->LineTo(20, 2);
  // The handle is read after a drawing call, so it is the pen actually selected into the DC;
  // changing the colour must still delete it.
  HPEN firstPen = canvas->Pen()->Handle();
  canvas->Pen()->SetColor(clBlue);
  EXPECT_EQ(GetObjectType(firstPen), 0u) << "the old pen must be deleted, not leaked";
  canvas->MoveTo(0, 4);
  canvas->LineTo(20, 4);
  EXPECT_EQ(canvas->Pixels(5, 2), clRed);
  EXPECT_EQ(canvas->Pixels(5, 4), clBlue);

  canvas->Brush()->SetColor(clLime);
  canvas->FillRect(Rect(0, 6, 20, 8));
  HBRUSH firstBrush = canvas->Brush()->Handle();
  // A change of style alone replaces the brush handle just as a change of colour does.
  canvas->Brush()->SetStyle(bsCross);
  EXPECT_EQ(GetObjectType(firstBrush), 0u);
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(clYellow);
  canvas->Rectangle(0, 10, 20, 14);
  EXPECT_EQ(canvas->Pixels(5, 7), clLime);
  EXPECT_EQ(canvas->Pixels(5, 12), clYellow);
  EXPECT_EQ(canvas->Pixels(5, 10), clBlue) << "the outline uses the current pen";

  // Pen mode goes into the DC as its raster operation.
  canvas->Pen()->SetColor(clWhite);
  canvas->Pen()->SetMode(pmXor);
  canvas->MoveTo(0, 12);
  canvas->LineTo(20, 12);
  // Yellow 0x00FFFF xor white 0xFFFFFF gives 0xFF0000, which is clBlue in the 0x00BBGGRR layout
  // that TColor uses.
  EXPECT_EQ(canvas->Pixels(5, 12), clBlue) << "yellow xor white";

  HFONT firstFont = canvas->Font()->Handle();
  canvas->TextOut(0, 0, "x");
  canvas->Font()->SetSize(20);
  EXPECT_EQ(GetObjectType(firstFont), 0u);
  canvas->TextOut(0, 0, "x");  // selects the new font; must not fail on the deleted one

  // Freeing the bitmap leaves no tool handle behind.
  HPEN pen = canvas->Pen()->Handle();
  HBRUSH brush = canvas->Brush()->Handle();
  surface.reset();
  EXPECT_EQ(GetObjectType(pen), 0u);
  EXPECT_EQ(GetObjectType(brush), 0u);
}

TEST(Canvas, TextBackgroundFollowsTheBrush) {
  auto surface = Surface(60, 30);
  TCanvas* canvas = surface->Canvas();
  canvas->Font()->SetColor(clBlack);
  canvas->Brush()->SetColor(clAqua);
  canvas->TextOut(2, 2, "ii");
  EXPECT_EQ(canvas->Pixels(3, 3), clAqua) << "a solid brush fills behind the text";
  // TextOut leaves the pen position at the end of the text on the same baseline: x grows by the
  // text width and y stays 2.
  EXPECT_EQ(canvas->PenPos(), TPoint(2 + canvas->TextWidth("ii"), 2));

  canvas->Brush()->SetStyle(bsClear);
  canvas->TextOut(30, 2, "ii");
  // Every pixel in the second text cell is checked, so a clear brush leaves no aqua background
  // behind the glyphs, and ink.Right past 30 shows that the text itself was drawn.
  const TRect ink = InkBounds(canvas, 60, 30);
  for (int y = 2; y < 2 + canvas->TextHeight("ii"); ++y)
    for (int x = 30; x < 30 + canvas->TextWidth("ii"); ++x) EXPECT_NE(canvas->Pixels(x, y), clAqua);
  EXPECT_GT(ink.Right, 30);

  // Setting the colour a clear brush already has makes it solid again: the fill paints.
  canvas->Brush()->SetColor(clAqua);
  // Style reports solid again without an explicit SetStyle call.
  EXPECT_EQ(canvas->Brush()->Style(), bsSolid);
  canvas->FillRect(Rect(40, 20, 50, 28));
  EXPECT_EQ(canvas->Pixels(45, 24), clAqua);
}

TEST(Canvas, TextRectPlacesTextByItsFormat) {
  // Each flag asks for the ink to hug that side of the rectangle; when both flags on an axis are
  // false, the ink must sit centred on that axis.
  struct Case {
    const char* name;
    TTextFormat format;
    // Where the ink must lie within the 100 x 40 rectangle at (10, 10).
    bool left, right, top, bottom;
  };
  const Case cases[] = {
      {"left top", {tfSingleLine}, true, false, true, false},
      {"right bottom", {tfSingleLine, tfRight, tfBottom}, false, true, false, true},
      {"centred", {tfSingleLine, tfCenter, tfVerticalCenter}, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto surface = Surface(120, 60);
    TCanvas* canvas = surface->Canvas();
    canvas->Brush()->SetStyle(bsClear);
    canvas->Font()->SetColor(clBlack);
    TRect rect(10, 10, 110, 50);
    AnsiString text = "Menu";
    canvas->TextRect(rect, text, c.format);
    const TRect ink = InkBounds(canvas, 120, 60);
    ASSERT_FALSE(ink.IsEmpty());
    // Gaps are measured from the ink, not from the text cell, so the limits allow a few pixels of
    // blank around the glyphs; for example, ink ending at x 108 leaves rightGap 2, which passes
    // the limit of 3.
    const int leftGap = ink.Left - 10, rightGap = 110 - ink.Right, topGap = ink.Top - 10, bottomGap = 50 - ink.Bottom;
    if (c.left) { EXPECT_LT(leftGap, 3); }
    if (c.right) { EXPECT_LT(rightGap, 3); }
    if (c.top) { EXPECT_LT(topGap, 5); }
    if (c.bottom) { EXPECT_LT(bottomGap, 5); }
    if (!c.left && !c.right) { EXPECT_NEAR(leftGap, rightGap, 2); }
    if (!c.top && !c.bottom) { EXPECT_NEAR(topGap, bottomGap, 3); }
  }

  // tfCalcRect measures without drawing.
  auto surface = Surface(120, 60);
  TCanvas* canvas = surface->Canvas();
  // An empty rectangle at (5, 5) is passed in; tfCalcRect grows it in place to the text's extent.
  TRect rect(5, 5, 5, 5);
  AnsiString text = "Chapter 1";
  canvas->TextRect(rect, text, {tfCalcRect, tfSingleLine});
  EXPECT_EQ(rect.Width(), canvas->TextWidth(text));
  EXPECT_EQ(rect.Height(), canvas->TextHeight(text));
  // Nothing has been drawn on this surface yet, so the empty ink box proves that measuring painted
  // nothing.
  EXPECT_TRUE(InkBounds(canvas, 120, 60).IsEmpty());

  // An ellipsis keeps the text inside a narrow rectangle.
  TRect narrow(0, 30, canvas->TextWidth("Chap") + 2, 50);
  canvas->TextRect(narrow, "Chapter one of the disc", {tfSingleLine, tfEndEllipsis});
  const TRect ink = InkBounds(canvas, 120, 60);
  EXPECT_LE(ink.Right, narrow.Right);
  EXPECT_GT(ink.Right, 0);
}

TEST(Canvas, CopyRectAppliesTheCopyMode) {
  struct Case {
    TCopyMode mode;
    TColor expected;  // source red 0x0000FF over destination 0x00FF0F
  };
  // Each expected value follows from bitwise logic on source 0x0000FF and destination 0x00FF0F:
  // xor gives 0x00FFF0, and gives 0x00000F, or gives 0x00FFFF, not-source gives 0xFFFF00 and
  // not-destination gives 0xFF00F0.
  const Case cases[] = {{cmSrcCopy, 0x0000FF},   {cmSrcInvert, 0x00FFF0}, {cmSrcAnd, 0x00000F},
                        {cmSrcPaint, 0x00FFFF},  {cmNotSrcCopy, 0xFFFF00}, {cmBlackness, 0x000000},
                        {cmWhiteness, 0xFFFFFF}, {cmDstInvert, 0xFF00F0}};
  auto source = Surface(4, 4, 0x0000FF);
  for (const Case& c : cases) {
    // The mode is printed in hex so that a failing case names its raster code.
    SCOPED_TRACE(testing::Message() << std::hex << c.mode);
    auto dest = Surface(8, 8, 0x00FF0F);
    dest->Canvas()->SetCopyMode(c.mode);
    // Source and destination are both 4 x 4, so the copy is one to one, and pixel (3, 3) lies
    // inside the target rectangle.
    dest->Canvas()->CopyRect(Rect(2, 2, 6, 6), source->Canvas(), Rect(0, 0, 4, 4));
    EXPECT_EQ(dest->Canvas()->Pixels(3, 3), c.expected);
    EXPECT_EQ(dest->Canvas()->Pixels(1, 1), 0x00FF0F) << "outside the rectangle nothing changes";
  }
  // Different sizes stretch.
  auto dest = Surface(8, 8);
  // A 4 x 4 source stretched to 8 x 8 doubles each pixel; destination (7, 7) maps to source (3,
  // 3), which is red.
  dest->Canvas()->CopyRect(Rect(0, 0, 8, 8), source->Canvas(), Rect(0, 0, 4, 4));
  EXPECT_EQ(dest->Canvas()->Pixels(7, 7), clRed);
}

TEST(Canvas, PixelsClipRectAndMissingHandle) {
  auto surface = Surface(10, 6);
  TCanvas* canvas = surface->Canvas();
  canvas->SetPixels(3, 4, clPurple);
  EXPECT_EQ(canvas->Pixels(3, 4), clPurple);
  // x 10 is one past the last column of a 10-wide bitmap, so the read falls outside and returns
  // clNone rather than a colour.
  EXPECT_EQ(canvas->Pixels(10, 0), clNone);
  EXPECT_EQ(canvas->ClipRect(), Rect(0, 0, 10, 6));
  canvas->SetPixels(3, 3, clBtnFace);  // system colours are drawn as their RGB
  // A system colour is resolved through ColorToRGB before it is drawn, so the pixel read back is
  // the plain RGB value, not clBtnFace itself.
  EXPECT_EQ(canvas->Pixels(3, 3), static_cast<TColor>(ColorToRGB(clBtnFace)));

  TCanvas bare;
  // A canvas that has never been given a DC refuses to draw and throws EInvalidOperation.
  EXPECT_THROW(bare.FillRect(Rect(0, 0, 1, 1)), EInvalidOperation);
  HDC dc = CreateCompatibleDC(nullptr);
  bare.SetHandle(dc);
  bare.Pen()->SetColor(clRed);
  bare.MoveTo(0, 0);
  bare.LineTo(1, 1);  // selects the pen into a DC it does not own
  HPEN pen = bare.Pen()->Handle();
  // Dropping the handle takes the canvas's pen back out of the DC. Afterwards the pen can be
  // deleted, and the DC, which the canvas never owned, is freed by the test.
  bare.SetHandle(nullptr);  // takes the tools out again
  EXPECT_TRUE(DeleteObject(pen)) << "the pen is no longer selected in the DC";
  DeleteDC(dc);
}

// Lock is recursive on its own thread, and the count must fall back to 0 before another thread can
// take the lock.
TEST(Canvas, LockKeepsOtherThreadsOut) {
  auto surface = Surface(2, 2);
  TCanvas* canvas = surface->Canvas();
  canvas->Lock();
  canvas->Lock();  // recursive
  EXPECT_EQ(canvas->LockCount(), 2);
  auto tryFromOtherThread = [canvas] {
    return std::async(std::launch::async, [canvas] {
      const bool taken = canvas->TryLock();
      // A lock taken on the worker is released at once, so that a passing try leaves nothing held.
      if (taken) canvas->Unlock();
      return taken;
    });
  };
  auto first = tryFromOtherThread();
  // The 10-second wait turns a hung worker into a failed assertion instead of a test that never
  // ends.
  ASSERT_EQ(first.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_FALSE(first.get());
  canvas->Unlock();
  canvas->Unlock();
  EXPECT_EQ(canvas->LockCount(), 0);
  auto second = tryFromOtherThread();
  ASSERT_EQ(second.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_TRUE(second.get());
}

TEST(Canvas, FreeMemoryContextsSparesLockedCanvases) {
  auto locked = Surface(2, 2);
  auto idle = Surface(2, 2);
  // A worker holds the lock while the GUI thread releases memory DCs.
  std::promise<void> holding, release;
  // The two promises fix the order: the worker signals holding only once the lock is taken, then
  // waits for release before its TCanvasLock goes out of scope.
  auto worker = std::async(std::launch::async, [&] {
    TCanvasLock lock(locked->Canvas());
    holding.set_value();
    release.get_future().wait_for(std::chrono::seconds(10));
  });
  ASSERT_EQ(holding.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
  // Only the canvas whose lock is held on the worker keeps its DC; the idle canvas loses its DC.
  FreeMemoryContexts();
  EXPECT_TRUE(locked->Canvas()->HandleAllocated());
  EXPECT_FALSE(idle->Canvas()->HandleAllocated());
  release.set_value();
  ASSERT_EQ(worker.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  // A released canvas makes its DC again and still draws into the bitmap.
  idle->Canvas()->SetPixels(0, 0, clRed);
  EXPECT_EQ(idle->Canvas()->Pixels(0, 0), clRed);
}

TEST(Canvas, ChangeEventsWrapEachDrawingCall) {
  auto surface = Surface(4, 4);
  int changing = 0, changed = 0, bitmapChanged = 0;
  surface->Canvas()->SetOnChanging([&](TObject*) { ++changing; });
  surface->SetOnChange([&](TObject*) { ++bitmapChanged; });
  surface->Canvas()->FillRect(Rect(0, 0, 2, 2));
  surface->Canvas()->SetOnChange([&](TObject*) { ++changed; });
  surface->Canvas()->LineTo(3, 3);
  // FillRect and LineTo each fire OnChanging once, giving 2. The canvas's OnChange is set only
  // before LineTo, giving 1. The bitmap's hook hears only the FillRect, giving 1, because
  // assigning the canvas's OnChange displaces it.
  EXPECT_EQ(changing, 2);
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(bitmapChanged, 1) << "the bitmap hears of drawing on its canvas until the hook is replaced";
}

// A menu-like picture made with every kind of drawing call, saved to look at.
TEST(Canvas, ComposedPicture) {
  auto surface = Surface(240, 140, clNavy);
  TCanvas* canvas = surface->Canvas();
  canvas->Brush()->SetColor(clBtnFace);
  canvas->Pen()->SetColor(clWhite);
  // The brush here is clBtnFace, so the inside of the rounded box is the background that shows
  // through the sprite's left-out pixels later.
  canvas->RoundRect(10, 10, 230, 130, 16, 16);
  canvas->Brush()->SetStyle(bsClear);
  canvas->Font()->SetColor(clMaroon);
  canvas->Font()->SetSize(14);
  canvas->Font()->SetStyle({fsBold});
  TRect title(10, 12, 230, 40);
  canvas->TextRect(title, "My Holiday DVD", {tfCenter, tfSingleLine, tfVerticalCenter});

  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(clYellow);
  canvas->Pen()->SetColor(clBlack);
  canvas->Ellipse(20, 45, 60, 85);
  canvas->Brush()->SetColor(clRed);
  // The radial start point (110, 65) is the middle of the box's right edge and the end point (90,
  // 45) is the middle of its top edge.
  canvas->Pie(70, 45, 110, 85, 110, 65, 90, 45);
  canvas->Brush()->SetStyle(bsDiagCross);
  canvas->Brush()->SetColor(clGreen);
  canvas->Polygon({{120, 85}, {140, 45}, {160, 85}});
  canvas->Pen()->SetWidth(3);
  canvas->Pen()->SetColor(clBlue);
  canvas->Polyline({{170, 85}, {185, 50}, {200, 85}, {215, 50}});
  canvas->Pen()->SetWidth(1);

  TBitmap sprite(16, 16, pf24bit);
  sprite.Canvas()->Brush()->SetColor(clFuchsia);
  sprite.Canvas()->FillRect(Rect(0, 0, 16, 16));
  sprite.Canvas()->Brush()->SetColor(clTeal);
  sprite.Canvas()->Ellipse(2, 2, 14, 14);
  sprite.SetTransparent(true);
  // Bounds(20, 95, 32, 32) spans x 20..52 and y 95..127, twice the sprite's size. So canvas (21,
  // 96) comes from sprite pixel (0, 0), which is fuchsia and left out, and (36, 111) comes from
  // (8, 8), inside the teal ellipse.
  canvas->StretchDraw(Bounds(20, 95, 32, 32), &sprite);

  TImageList list(nullptr);
  list.SetSize(16, 16);
  list.AddMasked(&sprite, clDefault);
  list.Draw(canvas, 60, 103, 0);
  // The second draw passes false in place of the default; the test checks no pixel of it.
  list.Draw(canvas, 80, 103, 0, false);

  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(clWhite);
  canvas->Font()->SetSize(9);
  canvas->Font()->SetStyle({});
  canvas->Font()->SetColor(clBlack);
  canvas->TextOut(110, 105, "Play all");
  canvas->DrawFocusRect(Rect(106, 102, 170, 122));

  EXPECT_EQ(canvas->Pixels(0, 0), clNavy);
  EXPECT_EQ(canvas->Pixels(40, 65), clYellow);
  EXPECT_EQ(canvas->Pixels(21, 96), static_cast<TColor>(ColorToRGB(clBtnFace))) << "sprite key left out";
  EXPECT_EQ(canvas->Pixels(36, 111), clTeal);
  // Canvas (68, 111) is image pixel (8, 8) of the list's first image drawn at (60, 103), the teal
  // centre.
  EXPECT_EQ(canvas->Pixels(68, 111), clTeal);

  // The picture is written next to the test binary, in the directory the build gives as
  // BRANTWELL_TEST_BIN_DIR.
  const std::string path = std::string(BRANTWELL_TEST_BIN_DIR) + "/vcl_canvas_composed.png";
  std::string error;
  EXPECT_TRUE(platform::testing::SaveDcPng(canvas->Handle(), path, &error)) << error;
}

TEST(Canvas, TheHandleCarriesTheCanvasToolsForDirectDrawing) {
  auto surface = Surface(20, 20);
  TCanvas* canvas = surface->Canvas();
  canvas->Pen()->SetColor(clRed);
  canvas->Brush()->SetColor(clBlue);
  canvas->Font()->SetColor(clLime);
  HDC dc = canvas->Handle();
  // Asking for Handle selects the current pen, brush and font into the DC and sets its text
  // colour, so plain GDI calls on that DC draw with the canvas's tools.
  EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), canvas->Pen()->Handle());
  EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), canvas->Brush()->Handle());
  EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), canvas->Font()->Handle());
  EXPECT_EQ(GetTextColor(dc), ColorToRGB(clLime));
  Rectangle(dc, 2, 2, 18, 18);
  // Plain Rectangle draws the outline at x 2 with the red pen and fills the inside with the blue
  // brush.
  EXPECT_EQ(canvas->Pixels(2, 10), clRed);
  EXPECT_EQ(canvas->Pixels(10, 10), clBlue);
}
