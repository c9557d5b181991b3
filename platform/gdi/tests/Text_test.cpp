/*
 * Checks the GDI text calls against drawing on a Canvas: font metrics, text extents, where TextOut
 * and ExtTextOut put ink, DrawText layout (wrapping, breaking, ellipses, prefixes, margins),
 * rotated lines, edge quality, the current position, and text drawn from several threads at once.
 * MakeFont, Extent and InkBox are the shared helpers. Most tests select a font into the canvas DC,
 * measure with Extent, draw, then compare InkBox or pixel colours with the measured cell. Each
 * test selects the stock SYSTEM_FONT again before deleting its own font, so no deleted font stays
 * selected in the DC.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <thread>
#include <vector>
#include <string>

#include "Canvas.h"

namespace {

HFONT MakeFont(const char* face, int height, int weight = FW_NORMAL, int escapement = 0) {
  // The escapement is passed as the orientation too, so glyphs turn with the line. A negative
  // height asks for character height and a positive one for cell height.
  return CreateFontA(height, 0, escapement, escapement, weight, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, face);
}

// The extent covers the whole string, so an empty string gives a width of 0.
SIZE Extent(HDC dc, const std::string& text) {
  SIZE size{};
  GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &size);
  return size;
}

// The columns and rows that hold any pixel other than white.
RECT InkBox(const Canvas& canvas) {
  // The box starts inverted (left at the width, right at 0), so the first non-white pixel sets all
  // four sides. If there is no ink, left stays greater than right.
  RECT box{canvas.width, canvas.height, 0, 0};
  for (int y = 0; y < canvas.height; ++y) {
    for (int x = 0; x < canvas.width; ++x) {
      if (canvas.Color(x, y) == RGB(255, 255, 255)) continue;
      box.left = std::min<LONG>(box.left, x);
      box.top = std::min<LONG>(box.top, y);
      // Right and bottom are exclusive, one past the last inked column and row.
      box.right = std::max<LONG>(box.right, x + 1);
      box.bottom = std::max<LONG>(box.bottom, y + 1);
    }
  }
  return box;
}

}  // namespace

TEST(Fonts, HeightsFollowTheLogicalFontRules) {
  Canvas canvas(10, 10);
  for (const char* face : {"MS Sans Serif", "Tahoma", "Arial", "Verdana", "Courier New"}) {
    SCOPED_TRACE(face);
    HFONT character = MakeFont(face, -20);  // character height 20
    HFONT cell = MakeFont(face, 20);        // cell height 20
    TEXTMETRICA metrics{};
    HGDIOBJ old = SelectObject(canvas.dc, cell);
    ASSERT_TRUE(GetTextMetrics(canvas.dc, &metrics));
    EXPECT_EQ(metrics.tmHeight, 20);
    SelectObject(canvas.dc, character);
    ASSERT_TRUE(GetTextMetrics(canvas.dc, &metrics));
    // The font asked for with character height 20 adds internal leading on top, so its cell is
    // taller than 20 and subtracting the leading gives 20 again.
    EXPECT_GT(metrics.tmHeight, 20);
    EXPECT_EQ(metrics.tmHeight - metrics.tmInternalLeading, 20);
    EXPECT_EQ(metrics.tmAscent + metrics.tmDescent, metrics.tmHeight);
    EXPECT_GT(metrics.tmAveCharWidth, 0);
    // In tmPitchAndFamily this bit set means variable pitch, so its absence marks a fixed-pitch
    // face. Only Courier New should have it clear.
    const bool fixed = !(metrics.tmPitchAndFamily & TMPF_FIXED_PITCH);
    EXPECT_EQ(fixed, std::strcmp(face, "Courier New") == 0);
    SelectObject(canvas.dc, old);
    DeleteObject(character);
    DeleteObject(cell);
  }
  // The default GUI font is an 8-point sans serif face: 11 pixels of character height.
  SelectObject(canvas.dc, GetStockObject(DEFAULT_GUI_FONT));
  TEXTMETRICW metrics{};
  ASSERT_TRUE(GetTextMetrics(canvas.dc, &metrics));
  // The character height is 11 pixels; the cell height may vary with internal leading, so only a
  // range is checked.
  EXPECT_EQ(metrics.tmHeight - metrics.tmInternalLeading, 11);
  EXPECT_GE(metrics.tmHeight, 12);
  EXPECT_LE(metrics.tmHeight, 15);
  char face[LF_FACESIZE];
  EXPECT_GT(GetTextFaceA(canvas.dc, LF_FACESIZE, face), 0);
  EXPECT_STREQ(face, "MS Shell Dlg");
}

TEST(TextMeasure, ExtentsGrowWithTextAndWeight) {
  Canvas canvas(10, 10);
  HFONT normal = MakeFont("Arial", -14), bold = MakeFont("Arial", -14, FW_BOLD);
  SelectObject(canvas.dc, normal);
  const SIZE one = Extent(canvas.dc, "Menu");
  const SIZE two = Extent(canvas.dc, "Menu Menu");
  EXPECT_GT(one.cx, 0);
  // The space between the words adds width, so "Menu Menu" is wider than twice "Menu".
  EXPECT_GT(two.cx, one.cx * 2);
  EXPECT_EQ(one.cy, two.cy);
  EXPECT_EQ(Extent(canvas.dc, "").cx, 0);
  // Wide and ANSI forms agree, also beyond ASCII.
  SIZE wide{};
  GetTextExtentPoint32(canvas.dc, u"Menü", 4, &wide);
  EXPECT_EQ(wide.cx, Extent(canvas.dc, "Menü").cx);
  SelectObject(canvas.dc, bold);
  EXPECT_GT(Extent(canvas.dc, "Menu").cx, one.cx);

  // GetTextExtentExPoint: how much fits, and the extent after each character.
  SelectObject(canvas.dc, normal);
  INT fit = 0;
  INT dx[4] = {};
  SIZE size{};
  // The maximum extent is one pixel short of the whole word, so the fourth character does not fit
  // and fit comes back as 3. dx still gets the running extent after each of the four characters,
  // and dx[3] is the width of all of "Menu".
  ASSERT_TRUE(GetTextExtentExPoint(canvas.dc, "Menu", 4, one.cx - 1, &fit, dx, &size));
  EXPECT_EQ(fit, 3);
  EXPECT_EQ(dx[3], one.cx);
  EXPECT_LT(dx[0], dx[1]);
  EXPECT_EQ(size.cx, one.cx);
  INT widths[2] = {};
  // A range of 'i' through 'j' fills two entries, widths[0] for 'i' and widths[1] for 'j'.
  ASSERT_TRUE(GetCharWidth32(canvas.dc, 'i', 'j', widths));
  INT m = 0;
  GetCharWidth32(canvas.dc, 'M', 'M', &m);
  EXPECT_GT(m, widths[0]);
  SelectObject(canvas.dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(normal);
  DeleteObject(bold);
}

TEST(TextOutput, DrawsWithinTheMeasuredCell) {
  Canvas canvas(120, 40);
  HFONT font = MakeFont("Arial", -16);
  SelectObject(canvas.dc, font);
  SetBkMode(canvas.dc, TRANSPARENT);
  SetTextColor(canvas.dc, RGB(0, 0, 0));
  const SIZE size = Extent(canvas.dc, "Chapter");
  EXPECT_TRUE(TextOut(canvas.dc, 10, 5, "Chapter", 7));
  const RECT ink = InkBox(canvas);
  EXPECT_GE(ink.left, 10);
  // One extra pixel is allowed on the right for a glyph that overhangs its advance.
  EXPECT_LE(ink.right, 10 + size.cx + 1);
  EXPECT_GE(ink.top, 5);
  EXPECT_LE(ink.bottom, 5 + size.cy);
  EXPECT_GT(ink.right - ink.left, size.cx / 2);
  // Drawing text must leave the top byte (alpha) of every pixel at zero.
  for (int i = 0; i < canvas.width * canvas.height; ++i) EXPECT_EQ(canvas.bits[i] >> 24, 0u);

  // Opaque mode fills the whole cell with the background colour.
  canvas.Fill(RGB(255, 255, 255));
  SetBkMode(canvas.dc, OPAQUE);
  SetBkColor(canvas.dc, RGB(0, 0, 255));
  TextOut(canvas.dc, 0, 0, u"Chapter", 7);
  EXPECT_EQ(canvas.Color(0, 0), RGB(0, 0, 255));
  EXPECT_EQ(canvas.Color(size.cx - 1, size.cy - 1), RGB(0, 0, 255));
  EXPECT_EQ(canvas.Color(size.cx, 0), RGB(255, 255, 255));

  // Right and bottom alignment put the cell before the reference point.
  canvas.Fill(RGB(255, 255, 255));
  SetTextAlign(canvas.dc, TA_RIGHT | TA_BOTTOM);
  TextOut(canvas.dc, 100, 30, "Chapter", 7);
  // With the opaque blue background still set, the cell spans columns 100 - cx to 99 and rows 30 -
  // cy to 29. So (99, 29) is blue, while column 100 and row 30 lie just outside and stay white.
  EXPECT_EQ(canvas.Color(99, 29), RGB(0, 0, 255));
  EXPECT_EQ(canvas.Color(100, 29), RGB(255, 255, 255));
  EXPECT_EQ(canvas.Color(99, 30), RGB(255, 255, 255));
  EXPECT_EQ(canvas.Color(100 - size.cx, 30 - size.cy), RGB(0, 0, 255));
  SetTextAlign(canvas.dc, TA_LEFT | TA_TOP);

  // ExtTextOut: ETO_OPAQUE fills the rectangle, ETO_CLIPPED keeps glyphs inside it.
  canvas.Fill(RGB(255, 255, 255));
  SetBkMode(canvas.dc, TRANSPARENT);
  RECT r{5, 5, 25, 30};
  EXPECT_TRUE(ExtTextOut(canvas.dc, 5, 5, ETO_OPAQUE | ETO_CLIPPED, &r, "Chapter", 7, nullptr));
  // ETO_OPAQUE fills the whole rectangle, so its last pixel (24, 29) is blue. The ink box then
  // reaches exactly the rectangle's exclusive edges, 25 and 30.
  EXPECT_EQ(canvas.Color(24, 29), RGB(0, 0, 255));
  const RECT clipped = InkBox(canvas);
  EXPECT_EQ(clipped.right, 25);
  EXPECT_EQ(clipped.bottom, 30);
  SelectObject(canvas.dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(font);
}

// One line wider than any single cairo surface may be (a refusal quoting a 5,000-character
// encoding name, on the widest bitmap there is): every part of it that shows is drawn.
TEST(TextOutput, ALineWiderThanASurfaceIsDrawnWhereverItShows) {
  // The word's extent is over twice this width. Starting at x = -30000, the visible part is the
  // middle of the line, far from both of its ends.
  Canvas canvas(32768, 24);
  HFONT font = MakeFont("Arial", -16);
  SelectObject(canvas.dc, font);
  SetBkMode(canvas.dc, TRANSPARENT);
  SetTextColor(canvas.dc, RGB(0, 0, 0));
  const std::string word(5000, 'W');
  ASSERT_GT(Extent(canvas.dc, word).cx, 2 * canvas.width);
  for (const int x : {0, -30000}) {
    canvas.Fill(RGB(255, 255, 255));
    EXPECT_TRUE(TextOut(canvas.dc, x, 2, word.c_str(), static_cast<int>(word.size())));
    const RECT ink = InkBox(canvas);
    EXPECT_LE(ink.left, 2) << x;
    EXPECT_GE(ink.right, canvas.width - 2) << x;
    // No stretch as wide as a letter is left blank: each part of the line got its glyphs.
    int blank = 0, longestBlank = 0;
    for (int column = 0; column < canvas.width; ++column) {
      bool inked = false;
      for (int y = 0; y < canvas.height && !inked; ++y) inked = canvas.Color(column, y) != RGB(255, 255, 255);
      blank = inked ? 0 : blank + 1;
      longestBlank = std::max(longestBlank, blank);
    }
    EXPECT_LT(longestBlank, 8) << x;
  }
  SelectObject(canvas.dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(font);
}

TEST(DrawText, CalcRectAgreesWithWhatIsDrawn) {
  Canvas canvas(200, 100);
  HFONT font = MakeFont("Tahoma", -13);
  SelectObject(canvas.dc, font);
  SetBkMode(canvas.dc, TRANSPARENT);
  RECT calc{10, 10, 10, 10};
  // DT_CALCRECT only measures. It returns the height and moves the rectangle's right and bottom
  // edges, so calc grows from an empty rectangle at (10, 10) to the size of the text.
  const int height = DrawText(canvas.dc, "Burn to disc", -1, &calc, DT_CALCRECT | DT_SINGLELINE);
  EXPECT_EQ(height, calc.bottom - calc.top);
  EXPECT_EQ(calc.right - calc.left, Extent(canvas.dc, "Burn to disc").cx);
  EXPECT_EQ(canvas.Count(RGB(0, 0, 0)), 0);  // measuring draws nothing
  RECT draw = calc;
  EXPECT_EQ(DrawText(canvas.dc, "Burn to disc", -1, &draw, DT_SINGLELINE), height);
  const RECT ink = InkBox(canvas);
  EXPECT_GE(ink.left, calc.left);
  EXPECT_LE(ink.right, calc.right + 1);
  EXPECT_GE(ink.top, calc.top);
  EXPECT_LE(ink.bottom, calc.bottom);

  // Centred in both directions within a larger rectangle.
  canvas.Fill(RGB(255, 255, 255));
  RECT box{0, 0, 200, 100};
  DrawText(canvas.dc, "Burn to disc", -1, &box, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
  const RECT centred = InkBox(canvas);
  // The midpoint of the ink must lie near the rectangle's centre (100, 50). The vertical tolerance
  // is larger because the ink box leaves out the empty parts of the cell above and below the
  // glyphs.
  EXPECT_NEAR((centred.left + centred.right) / 2, 100, 3);
  EXPECT_NEAR((centred.top + centred.bottom) / 2, 50, 4);
  SelectObject(canvas.dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(font);
}

TEST(DrawText, WordBreakEllipsisAndPrefixes) {
  Canvas canvas(200, 200);
  HFONT font = MakeFont("Arial", -12);
  SelectObject(canvas.dc, font);
  const int lineHeight = Extent(canvas.dc, "x").cy;
  const char* text = "Add video files to the project before you burn the disc";
  const int fullWidth = Extent(canvas.dc, text).cx;

  // Word break wraps into lines no wider than the rectangle.
  RECT wrap{0, 0, fullWidth / 3, 0};
  // At a third of the full width the sentence needs at least three lines. The returned height is a
  // whole number of line heights, and the rectangle never grows wider than asked.
  const int height = DrawText(canvas.dc, text, -1, &wrap, DT_CALCRECT | DT_WORDBREAK);
  EXPECT_GE(height, 3 * lineHeight);
  EXPECT_EQ(height % lineHeight, 0);
  EXPECT_LE(wrap.right, fullWidth / 3);
  // With DT_EDITCONTROL a word wider than the line is broken: a path after its last slash that
  // fits, anything else between characters.
  const char longPath[] = "/media/holiday/clips/setup.bin";
  // The width is one pixel more than "/media/holiday/clips/se", so the whole path does not fit.
  // The break falls after the last slash, giving "/media/holiday/clips/" on the first line and
  // "setup.bin" on the second.
  RECT broken{0, 0, Extent(canvas.dc, "/media/holiday/clips/se").cx + 1, 0};
  EXPECT_EQ(DrawText(canvas.dc, longPath, -1, &broken, DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL), 2 * lineHeight);
  EXPECT_EQ(broken.right, Extent(canvas.dc, "/media/holiday/clips/").cx);
  // This word has no slash, so it breaks between characters after "holidayclips" and "setup" goes
  // on the second line.
  RECT characters{0, 0, Extent(canvas.dc, "holidayclips").cx + 1, 0};
  EXPECT_EQ(DrawText(canvas.dc, "holidayclipssetup", -1, &characters, DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL),
            2 * lineHeight);
  EXPECT_EQ(characters.right, Extent(canvas.dc, "holidayclips").cx);
  // Explicit line breaks start new lines even without word break.
  RECT lines{0, 0, 200, 0};
  // "\r\n" and a bare "\n" each start a line, so this gives three lines. DT_SINGLELINE below keeps
  // the same breaks on one line.
  EXPECT_EQ(DrawText(canvas.dc, "one\r\ntwo\nthree", -1, &lines, DT_CALCRECT), 3 * lineHeight);
  RECT single{0, 0, 200, 0};
  EXPECT_EQ(DrawText(canvas.dc, "one\r\ntwo", -1, &single, DT_CALCRECT | DT_SINGLELINE), lineHeight);

  // Ellipses shorten the text to fit.
  RECT narrow{0, 0, fullWidth / 2, 0};
  DrawText(canvas.dc, text, -1, &narrow, DT_CALCRECT | DT_SINGLELINE | DT_END_ELLIPSIS);
  EXPECT_LE(narrow.right, fullWidth / 2);
  // The ellipsis keeps as much text as fits, so the result is wider than a quarter of the full
  // width.
  EXPECT_GT(narrow.right, fullWidth / 4);
  const char* path = "/home/user/Videos/Holidays/2024/summer/beach.mpg";
  RECT pathRect{0, 0, Extent(canvas.dc, path).cx / 2, 0};
  DrawText(canvas.dc, path, -1, &pathRect, DT_CALCRECT | DT_SINGLELINE | DT_PATH_ELLIPSIS);
  EXPECT_LE(pathRect.right, Extent(canvas.dc, path).cx / 2);
  // A path ellipsis replaces the middle of the path and keeps the file name, so the result is at
  // least as wide as ".../beach.mpg".
  EXPECT_GE(pathRect.right, Extent(canvas.dc, ".../beach.mpg").cx);

  // Wrapped text taller than its box stops at the last whole line, which ends in "...".
  RECT shortBox{0, 0, fullWidth / 3, 2 * lineHeight + lineHeight / 2};
  // The box is two and a half lines tall, so only two whole lines are drawn. The tall box below
  // fits everything and gives the same height the measurement above gave.
  EXPECT_EQ(DrawText(canvas.dc, text, -1, &shortBox, DT_WORDBREAK | DT_END_ELLIPSIS), 2 * lineHeight);
  RECT tallBox{0, 0, fullWidth / 3, 20 * lineHeight};
  EXPECT_EQ(DrawText(canvas.dc, text, -1, &tallBox, DT_WORDBREAK | DT_END_ELLIPSIS), height);

  // DrawTextEx margins widen the measured rectangle on both sides.
  RECT margins{10, 0, 10, 0};
  // The fields are size, tab length, left margin 4, right margin 6 and length drawn. Starting at
  // left 10, right becomes 10 + 4 + width of "Burn" + 6.
  DRAWTEXTPARAMS params{sizeof(DRAWTEXTPARAMS), 0, 4, 6, 0};
  // DrawTextEx takes a writable character pointer, so the text is held in a non-const array.
  char burn[] = "Burn";
  DrawTextEx(canvas.dc, burn, -1, &margins, DT_CALCRECT | DT_SINGLELINE, &params);
  EXPECT_EQ(margins.right, 10 + 4 + Extent(canvas.dc, "Burn").cx + 6);

  // '&' prefixes vanish from the measured text; && stays a single '&'.
  RECT prefixed{0, 0, 200, 0}, plain{0, 0, 200, 0}, literal{0, 0, 200, 0};
  DrawText(canvas.dc, "&Burn", -1, &prefixed, DT_CALCRECT | DT_SINGLELINE);
  DrawText(canvas.dc, "Burn", -1, &plain, DT_CALCRECT | DT_SINGLELINE);
  DrawText(canvas.dc, "&Burn", -1, &literal, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  EXPECT_EQ(prefixed.right, plain.right);
  EXPECT_GT(literal.right, plain.right);
  RECT ampersand{0, 0, 200, 0}, one{0, 0, 200, 0};
  // "A&&B" measures like the literal "A&B": the doubled ampersand is drawn as one '&'.
  DrawText(canvas.dc, "A&&B", -1, &ampersand, DT_CALCRECT | DT_SINGLELINE);
  DrawText(canvas.dc, "A&B", -1, &one, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  EXPECT_EQ(ampersand.right, one.right);
  // The prefixed letter is underlined: more ink below the baseline than without.
  SetBkMode(canvas.dc, TRANSPARENT);
  RECT at{0, 0, 100, 30};
  // Every DrawText before this one only measured, so the canvas holds just this drawing.
  // DT_HIDEPREFIX then draws the same text without the underline, for comparison.
  DrawText(canvas.dc, "&Burn", -1, &at, DT_SINGLELINE);
  const int underlined = canvas.Ink();
  canvas.Fill(RGB(255, 255, 255));
  DrawText(canvas.dc, "&Burn", -1, &at, DT_SINGLELINE | DT_HIDEPREFIX);
  EXPECT_GT(underlined, canvas.Ink());
  SelectObject(canvas.dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(font);
}

TEST(TextOutput, EscapementTurnsTheLine) {
  Canvas canvas(60, 120);
  HFONT upward = MakeFont("Arial", -16, FW_NORMAL, 900);
  SelectObject(canvas.dc, upward);
  SetBkMode(canvas.dc, TRANSPARENT);
  SIZE size = Extent(canvas.dc, "Rotated");
  TextOut(canvas.dc, 10, 110, "Rotated", 7);
  const RECT ink = InkBox(canvas);
  // Running upwards from (10, 110): tall and narrow, above the reference point.
  EXPECT_GT(ink.bottom - ink.top, size.cx / 2);
  // Turned, the line's width on screen is at most the unrotated cell height, and its height is
  // over half the unrotated width.
  EXPECT_LE(ink.right - ink.left, size.cy);
  EXPECT_LE(ink.bottom, 111);
  EXPECT_GE(ink.left, 9);
  SelectObject(canvas.dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(upward);
}

TEST(TextOutput, QualityChoosesSmoothOrHardEdges) {
  for (BYTE quality : {DEFAULT_QUALITY, NONANTIALIASED_QUALITY}) {
    SCOPED_TRACE(int(quality));
    Canvas canvas(120, 30);
    HFONT font = CreateFontA(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                             quality, DEFAULT_PITCH, "Arial");
    SelectObject(canvas.dc, font);
    SetBkMode(canvas.dc, TRANSPARENT);
    TextOut(canvas.dc, 2, 2, "Smooth edges", 12);
    const int black = canvas.Count(RGB(0, 0, 0));
    const int ink = canvas.Ink();
    EXPECT_GT(black, 0);
    if (quality == NONANTIALIASED_QUALITY) {
      // Without antialiasing each glyph pixel is exactly the text colour, so the ink count equals
      // the black count. With default quality, grey edge pixels add to the ink.
      EXPECT_EQ(ink, black);  // only text colour and background
    } else {
      EXPECT_GT(ink, black);  // grey coverage at the edges
    }
    SelectObject(canvas.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
  }
}

TEST(TextOutput, UpdateCurrentPositionAdvancesPastTheText) {
  Canvas canvas(100, 20);
  // TA_UPDATECP makes TextOut ignore its own (0, 0) and draw at the current position (5, 2). It
  // then moves that position past the text, by the text's width in x, with y unchanged.
  SetTextAlign(canvas.dc, TA_UPDATECP);
  MoveToEx(canvas.dc, 5, 2, nullptr);
  TextOut(canvas.dc, 0, 0, "Menu", 4);
  POINT position{};
  GetCurrentPositionEx(canvas.dc, &position);
  EXPECT_EQ(position.x, 5 + Extent(canvas.dc, "Menu").cx);
  EXPECT_EQ(position.y, 2);
}

TEST(TextOutput, ThreadsDrawTextSideBySide) {
  // Worker threads (engines, thumbnails) draw into their own DCs at the same time.
  auto work = [] {
    Canvas canvas(200, 40);
    HFONT font = MakeFont("Verdana", -12);
    SelectObject(canvas.dc, font);
    int ink = 0;
    for (int i = 0; i < 30; ++i) {
      RECT r{0, 0, 200, 40};
      canvas.Fill(RGB(255, 255, 255));
      DrawText(canvas.dc, "Encoding title 3 of 7", -1, &r, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
      ink = canvas.Ink();
    }
    SelectObject(canvas.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
    return ink;
  };
  std::vector<std::future<int>> workers;
  for (int i = 0; i < 4; ++i) workers.push_back(std::async(std::launch::async, work));
  // The calling thread runs the same work while the four workers run. Its final ink count is the
  // value each worker must match.
  const int expected = work();
  for (auto& worker : workers) {
    // A worker not ready within 60 seconds fails the test with this message.
    ASSERT_EQ(worker.wait_for(std::chrono::seconds(60)), std::future_status::ready) << "text drawing hangs";
    EXPECT_EQ(worker.get(), expected);
  }
}
