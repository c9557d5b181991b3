/*
 * Checks drawing primitives pixel by pixel: each case draws into a fresh Canvas and compares the
 * canvas's text picture of one colour with rows written out by hand. RunShapes drives the
 * table-driven cases, each of which selects its own pens and brushes and puts a stock object back
 * before deleting what it created. Other tests cover raster operations and the alpha byte, pattern
 * brush origins, clipping, and lines whose ends lie far off the surface. For those lines, Walk
 * gives a reference Bresenham walk to compare against.
 */
#include <gtest/gtest.h>

#include <functional>

#include "Canvas.h"

namespace {

// Black ink and green fill both differ from the white an unpainted canvas shows (the clipping test
// expects white there), so a picture of one never picks up the other.
constexpr COLORREF kInk = RGB(0, 0, 0);
constexpr COLORREF kFill = RGB(0, 160, 0);

// One table row: the canvas size, a drawing callback given the canvas DC, the colour the picture
// is taken in, and the expected rows.
struct ShapeCase {
  const char* name;
  int width;
  int height;
  std::function<void(HDC)> draw;
  // Only pixels of this colour count: the brush-fill case checks kFill, so the black frame drawn
  // around the fill reads as dots.
  COLORREF ink;
  std::string expected;
};

// Every case gets its own canvas, so modes and objects a callback leaves selected never reach the
// next case; SCOPED_TRACE names the case that failed.
void RunShapes(const std::vector<ShapeCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas canvas(c.width, c.height);
    c.draw(canvas.dc);
    EXPECT_EQ(canvas.Picture(c.ink), c.expected);
  }
}

}  // namespace

TEST(Primitives, WindowsPixelRules) {
  // With the null brush only the pen outline is drawn, so frame pictures see no fill.
  auto nullBrush = [](HDC dc) { SelectObject(dc, GetStockObject(NULL_BRUSH)); };
  RunShapes({
      {"a 1-pixel rectangle frames pixels 0..3", 6, 6,
       [&](HDC dc) { nullBrush(dc); Rectangle(dc, 0, 0, 4, 4); }, kInk,
       Rows({"####..", "#..#..", "#..#..", "####..", "......", "......"})},
      {"the brush fills inside the frame", 6, 6,
       [](HDC dc) { SelectObject(dc, CreateSolidBrush(kFill)); Rectangle(dc, 0, 0, 5, 5);
                    // Selecting the stock brush back returns the created brush, which is then
                    // deleted while no longer selected in the DC.
                    DeleteObject(SelectObject(dc, GetStockObject(WHITE_BRUSH))); }, kFill,
       Rows({"......", ".###..", ".###..", ".###..", "......", "......"})},
      {"a null pen fills one pixel less", 6, 6,
       [](HDC dc) { SelectObject(dc, GetStockObject(NULL_PEN)); SelectObject(dc, GetStockObject(BLACK_BRUSH));
                    // Without a pen, the interior is right- and bottom-exclusive: the box 0..4
                    // fills columns and rows 0 to 2 only.
                    Rectangle(dc, 0, 0, 4, 4); }, kInk,
       Rows({"###...", "###...", "###...", "......", "......", "......"})},
      {"FillRect excludes right and bottom", 5, 5,
       [](HDC dc) { RECT r{1, 1, 3, 4}; FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))); }, kInk,
       Rows({".....", ".##..", ".##..", ".##..", "....."})},
      {"FillRect with an empty rectangle paints nothing", 3, 3,
       [](HDC dc) { RECT r{2, 2, 1, 1}; FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))); }, kInk,
       Rows({"...", "...", "..."})},
      {"FrameRect", 5, 5,
       [](HDC dc) { RECT r{0, 0, 4, 3}; FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))); }, kInk,
       Rows({"####.", "#..#.", "####.", ".....", "....."})},
      {"LineTo excludes its end point", 6, 2,
       [](HDC dc) { MoveToEx(dc, 0, 0, nullptr); LineTo(dc, 4, 0); }, kInk,
       Rows({"####..", "......"})},
      {"a diagonal line", 4, 4,
       [](HDC dc) { MoveToEx(dc, 0, 0, nullptr); LineTo(dc, 3, 3); }, kInk,
       Rows({"#...", ".#..", "..#.", "...."})},
      {"a line drawn right to left", 6, 1,
       [](HDC dc) { MoveToEx(dc, 5, 0, nullptr); LineTo(dc, 1, 0); }, kInk,
       Rows({"..####"})},
      {"Polyline leaves out only the last point", 5, 5,
       [](HDC dc) { const POINT p[3] = {{0, 0}, {3, 0}, {3, 3}}; Polyline(dc, p, 3); }, kInk,
       Rows({"####.", "...#.", "...#.", ".....", "....."})},
      {"Polygon closes its outline and includes every vertex", 6, 6,
       [&](HDC dc) { nullBrush(dc); const POINT p[4] = {{1, 1}, {4, 1}, {4, 4}, {1, 4}}; Polygon(dc, p, 4); }, kInk,
       Rows({"......", ".####.", ".#..#.", ".#..#.", ".####.", "......"})},
      {"Polygon fills pixel centres inside", 6, 6,
       [](HDC dc) { SelectObject(dc, GetStockObject(NULL_PEN)); SelectObject(dc, GetStockObject(BLACK_BRUSH));
                    // A pixel is filled when its centre lies inside: centres 1.5, 2.5 and 3.5 fall
                    // within 1..4, so columns and rows 1 to 3 fill.
                    const POINT p[4] = {{1, 1}, {4, 1}, {4, 4}, {1, 4}}; Polygon(dc, p, 4); }, kInk,
       Rows({"......", ".###..", ".###..", ".###..", "......", "......"})},
      {"a 3-pixel pen is centred on the frame", 10, 10,
       [&](HDC dc) { nullBrush(dc); SelectObject(dc, CreatePen(PS_SOLID, 3, kInk)); Rectangle(dc, 2, 2, 8, 8);
                     // The frame runs along 2 and 7 (the right edge minus one); a 3-pixel pen
                     // widens each side to 1..3 and 6..8, leaving the 4..5 hole.
                     DeleteObject(SelectObject(dc, GetStockObject(BLACK_PEN))); }, kInk,
       Rows({"..........", ".########.", ".########.", ".########.", ".###..###.", ".###..###.", ".########.",
             ".########.", ".########.", ".........."})},
      {"an inside-frame pen stays inside", 8, 8,
       [&](HDC dc) { nullBrush(dc); SelectObject(dc, CreatePen(PS_INSIDEFRAME, 2, kInk)); Rectangle(dc, 1, 1, 7, 7);
                     // A 2-pixel inside-frame pen keeps within 1..7: its sides cover 1..2 and
                     // 5..6.
                     DeleteObject(SelectObject(dc, GetStockObject(BLACK_PEN))); }, kInk,
       Rows({"........", ".######.", ".######.", ".##..##.", ".##..##.", ".######.", ".######.", "........"})},
      {"dotted lines skip in threes", 14, 1,
       [](HDC dc) { SetBkMode(dc, TRANSPARENT); SelectObject(dc, CreatePen(PS_DOT, 1, kInk)); MoveToEx(dc, 0, 0, nullptr);
                    // The line covers pixels 0 to 13 in runs of three on, three off; transparent
                    // mode leaves the gaps untouched.
                    LineTo(dc, 14, 0); DeleteObject(SelectObject(dc, GetStockObject(BLACK_PEN))); }, kInk,
       Rows({"###...###...##"})},
      {"opaque gaps take the background colour", 8, 1,
       [](HDC dc) { SetBkColor(dc, kFill); SelectObject(dc, CreatePen(PS_DOT, 1, kInk)); MoveToEx(dc, 0, 0, nullptr);
                    // The picture is taken in the background colour, so only the gap at 3..5
                    // shows; pixels 6 and 7 start the next dot.
                    LineTo(dc, 8, 0); DeleteObject(SelectObject(dc, GetStockObject(BLACK_PEN))); }, kFill,
       Rows({"...###.."})},
      {"an ellipse is round and inside its box", 7, 7,
       [&](HDC dc) { nullBrush(dc); Ellipse(dc, 0, 0, 7, 7); }, kInk,
       Rows({"..###..", ".#...#.", "#.....#", "#.....#", "#.....#", ".#...#.", "..###.."})},
      {"a round rectangle cuts its corners", 8, 5,
       [&](HDC dc) { nullBrush(dc); RoundRect(dc, 0, 0, 8, 5, 4, 4); }, kInk,
       Rows({".######.", "#......#", "#......#", "#......#", ".######."})},
      {"a pie quarter fills counter-clockwise from start to end", 10, 10,
       [](HDC dc) { SelectObject(dc, GetStockObject(NULL_PEN)); SelectObject(dc, GetStockObject(BLACK_BRUSH));
                    // The start radial points right from the centre and the end radial up, so the
                    // pie spans the top-right quarter, columns 5 to 9 and rows 0 to 4.
                    Pie(dc, 0, 0, 11, 11, 10, 5, 5, 0); }, kInk,
       Rows({".....##...", ".....####.", ".....####.", ".....#####", ".....#####", "..........", "..........",
             "..........", "..........", ".........."})},
      {"a 3-pixel line covers three rows and ends round", 11, 9,
       [](HDC dc) { SelectObject(dc, CreatePen(PS_SOLID, 3, kInk)); MoveToEx(dc, 2, 4, nullptr); LineTo(dc, 8, 4);
                    // Three rows, 3 to 5, are covered, and the round caps reach one pixel past
                    // each end, so columns 1 to 9 fill though the line runs from 2 to 8.
                    DeleteObject(SelectObject(dc, GetStockObject(BLACK_PEN))); }, kInk,
       Rows({"...........", "...........", "...........", ".#########.", ".#########.", ".#########.",
             "...........", "...........", "..........."})},
      {"an arc runs counter-clockwise from the start radial", 7, 7,
       [](HDC dc) { Arc(dc, 0, 0, 7, 7, 7, 4, 3, 0); }, kInk,
       Rows({"...##..", ".....#.", "......#", "......#", ".......", ".......", "......."})},
      {"a chord fills the side of its line", 7, 7,
       [](HDC dc) { SelectObject(dc, GetStockObject(NULL_PEN)); SelectObject(dc, GetStockObject(BLACK_BRUSH));
                    // Both radials lie on row 3; the filled segment lies at and below that row.
                    Chord(dc, 0, 0, 7, 7, 0, 3, 7, 3); }, kInk,
       Rows({".......", ".......", ".......", "######.", "######.", ".####..", "......."})},
      {"a hatched brush draws its lines in the brush colour", 8, 8,
       [](HDC dc) { RECT r{0, 0, 8, 8}; HBRUSH b = CreateHatchBrush(HS_CROSS, kInk); FillRect(dc, &r, b); DeleteObject(b); },
       kInk, Rows({".......#", ".......#", ".......#", ".......#", ".......#", ".......#", ".......#", "########"})},
  });
}

TEST(Primitives, RasterOperationsAndAlpha) {
  Canvas canvas(4, 1);
  // XOR of 0x123456 with white gives 0xEDCBA9, and the drawn pixels come out with alpha 0 though
  // they started at 0xFF.
  for (int i = 0; i < 4; ++i) canvas.bits[i] = 0xFF123456;  // alpha set, as a blit may leave it
  SelectObject(canvas.dc, GetStockObject(WHITE_PEN));
  SetROP2(canvas.dc, R2_XORPEN);
  MoveToEx(canvas.dc, 0, 0, nullptr);
  LineTo(canvas.dc, 2, 0);
  EXPECT_EQ(canvas.Raw(0, 0), 0x00EDCBA9u);  // xor with white, alpha byte 0
  // LineTo leaves out its end point, so pixel 2 keeps its alpha and colour.
  EXPECT_EQ(canvas.Raw(2, 0), 0xFF123456u);
  MoveToEx(canvas.dc, 0, 0, nullptr);
  LineTo(canvas.dc, 2, 0);
  // The second XOR restores the colour, but the alpha byte stays 0.
  EXPECT_EQ(canvas.Raw(0, 0), 0x00123456u);  // xor twice restores the colour
  SetROP2(canvas.dc, R2_NOT);
  MoveToEx(canvas.dc, 3, 0, nullptr);
  LineTo(canvas.dc, 4, 0);
  EXPECT_EQ(canvas.Raw(3, 0), 0x00EDCBA9u);
  RECT r{2, 0, 3, 1};
  InvertRect(canvas.dc, &r);
  EXPECT_EQ(canvas.Color(2, 0), RGB(0xED, 0xCB, 0xA9));
  // SetPixel returns the colour it set and writes it with a zero alpha byte.
  EXPECT_EQ(SetPixel(canvas.dc, 1, 0, RGB(1, 2, 3)), RGB(1, 2, 3));
  EXPECT_EQ(canvas.Raw(1, 0), 0x00010203u);
  // Coordinates off the surface, past the right edge or negative, give CLR_INVALID.
  EXPECT_EQ(GetPixel(canvas.dc, 9, 0), CLR_INVALID);
  EXPECT_EQ(SetPixel(canvas.dc, -1, 0, 0), CLR_INVALID);
}

TEST(Primitives, PatternBrushesTileFromTheBrushOrigin) {
  // A 2x1 pattern: red, blue.
  HBITMAP pattern = CreateBitmap(2, 1, 1, 32, nullptr);
  const uint32_t pixels[2] = {0x00FF0000, 0x000000FF};
  // Pixels are in 0x00RRGGBB order: red first, then blue.
  SetBitmapBits(pattern, sizeof(pixels), pixels);
  HBRUSH brush = CreatePatternBrush(pattern);
  Canvas canvas(4, 1);
  RECT r{0, 0, 4, 1};
  FillRect(canvas.dc, &r, brush);
  EXPECT_EQ(canvas.Color(0, 0), RGB(255, 0, 0));
  EXPECT_EQ(canvas.Color(1, 0), RGB(0, 0, 255));
  EXPECT_EQ(canvas.Color(2, 0), RGB(255, 0, 0));
  // With the brush origin at 1, device x takes pattern entry (x - 1) mod 2, so pixel 0 takes entry
  // 1, blue.
  SetBrushOrgEx(canvas.dc, 1, 0, nullptr);
  FillRect(canvas.dc, &r, brush);
  EXPECT_EQ(canvas.Color(0, 0), RGB(0, 0, 255));
  DeleteObject(brush);
  DeleteObject(pattern);
}

TEST(Primitives, ClippingAppliesToEveryPrimitive) {
  Canvas canvas(6, 6);
  // Only columns 0 to 2 stay drawable; everything in columns 3 to 5 must remain white.
  IntersectClipRect(canvas.dc, 0, 0, 3, 6);
  SelectObject(canvas.dc, GetStockObject(BLACK_BRUSH));
  Ellipse(canvas.dc, 0, 0, 6, 6);
  MoveToEx(canvas.dc, 0, 5, nullptr);
  LineTo(canvas.dc, 6, 5);
  for (int y = 0; y < 6; ++y)
    for (int x = 3; x < 6; ++x) EXPECT_EQ(canvas.Color(x, y), RGB(255, 255, 255));
  // Row 5 inside the clip is black, so clipping cut the drawing off without suppressing it.
  EXPECT_EQ(canvas.Color(2, 5), RGB(0, 0, 0));
}

// The pixels of Bresenham's walk from a to b (b left out), walked step by step: what a line
// must show of itself however far its ends lie.
std::vector<POINT> Walk(POINT a, POINT b) {
  std::vector<POINT> pixels;
  long x = a.x, y = a.y;
  // dy is kept negative so that error starts at dx + dy and one comparison against each axis
  // decides the step.
  const long dx = std::labs(b.x - a.x), dy = -std::labs(b.y - a.y);
  const int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
  long error = dx + dy;
  // The loop stops on reaching b, so b is never pushed, matching LineTo leaving out its end point.
  while (x != b.x || y != b.y) {
    pixels.push_back(POINT{static_cast<LONG>(x), static_cast<LONG>(y)});
    // x steps when 2 * error >= dy, y when 2 * error <= dx, and both on a diagonal step. For (0,0)
    // to (3,1): dx 3, dy -1, error 2, giving pixels (0,0), (1,0), (2,1).
    const long e2 = 2 * error;
    if (e2 >= dy) {
      error += dy;
      x += sx;
    }
    if (e2 <= dx) {
      error += dx;
      y += sy;
    }
  }
  return pixels;
}

// A line whose ends lie far off the surface is drawn pixel for pixel as the whole walk would
// draw it, in every direction and at every slope, and costs what the surface shows of it.
TEST(Primitives, ALineDrawsWhatTheSurfaceShowsOfItWhereverItsEndsLie) {
  // Both directions of one line, steep, shallow, near-vertical and diagonal lines; each crosses
  // the 20 x 20 surface.
  const POINT lines[][2] = {{{-3000, -1000}, {5000, 1700}}, {{5000, 1700}, {-3000, -1000}},
                            {{-1000, 3000}, {1700, -5000}}, {{20, -4321}, {-7, 4000}},
                            {{-999, 7}, {999, 8}},          {{3, -5000}, {4, 5000}},
                            {{-2500, -2500}, {2500, 2500}}};
  for (const auto& line : lines) {
    SCOPED_TRACE(testing::Message() << line[0].x << "," << line[0].y << " to " << line[1].x << "," << line[1].y);
    Canvas canvas(20, 20);
    MoveToEx(canvas.dc, line[0].x, line[0].y, nullptr);
    ASSERT_TRUE(LineTo(canvas.dc, line[1].x, line[1].y));
    Canvas expected(20, 20);
    // Only the walk's pixels on the surface are painted in the reference canvas.
    for (const POINT& p : Walk(line[0], line[1]))
      if (p.x >= 0 && p.x < 20 && p.y >= 0 && p.y < 20) SetPixel(expected.dc, p.x, p.y, kInk);
    EXPECT_EQ(canvas.Picture(kInk), expected.Picture(kInk));
    // Requiring some ink keeps the comparison from passing on two blank pictures.
    EXPECT_GT(expected.Count(kInk), 0) << "the line crosses the surface";
  }

  // Ends at the far corners of the coordinate range, thin and wide, solid and dotted.
  const int far = 2000000000;
  // The ends lie near the limit of int, so anything that squares or sums coordinates in 32 bits
  // would overflow here.
  RunShapes({
      {"a thin line across the whole range", 6, 3,
       [&](HDC dc) { MoveToEx(dc, -far, 1, nullptr); LineTo(dc, far, 1); }, kInk,
       Rows({"......", "######", "......"})},
      {"a diagonal from corner to corner", 4, 4,
       [&](HDC dc) { MoveToEx(dc, -far, -far, nullptr); LineTo(dc, far, far); }, kInk,
       Rows({"#...", ".#..", "..#.", "...#"})},
      {"a dotted line keeps its pattern from its far start", 8, 1,
       [&](HDC dc) { SetBkMode(dc, TRANSPARENT); SelectObject(dc, CreatePen(PS_DOT, 1, kInk));
                     // The start is 600000000 pixels left of pixel 0, a multiple of the six-pixel
                     // dot period, so the pattern shows at pixel 0 in the same phase as at the
                     // start.
                     MoveToEx(dc, -6 * 100000000, 0, nullptr); LineTo(dc, far, 0);
                     DeleteObject(SelectObject(dc, GetStockObject(BLACK_PEN))); }, kInk,
       Rows({"###...##"})},
      {"a 3-pixel line across the whole range", 6, 5,
       [&](HDC dc) { SelectObject(dc, CreatePen(PS_SOLID, 3, kInk)); MoveToEx(dc, -far, 2, nullptr); LineTo(dc, far, 2);
                     DeleteObject(SelectObject(dc, GetStockObject(BLACK_PEN))); }, kInk,
       Rows({"......", "######", "######", "######", "......"})},
      {"a pen a billion pixels wide covers everything", 4, 3,
       [&](HDC dc) { SelectObject(dc, CreatePen(PS_SOLID, 1000000000, kInk)); MoveToEx(dc, 0, 0, nullptr);
                     // The pen's width dwarfs the surface, so every pixel is covered.
                     LineTo(dc, 3, 2); DeleteObject(SelectObject(dc, GetStockObject(BLACK_PEN))); }, kInk,
       Rows({"####", "####", "####"})},
      {"an ellipse of the whole range filled", 4, 3,
       [&](HDC dc) { SelectObject(dc, GetStockObject(BLACK_BRUSH)); Ellipse(dc, -far, -far, far, far); }, kInk,
       Rows({"####", "####", "####"})},
      {"a polygon with a far vertex", 5, 5,
       [&](HDC dc) { SelectObject(dc, GetStockObject(NULL_PEN)); SelectObject(dc, GetStockObject(BLACK_BRUSH));
                     // The far vertices put the hypotenuse far beyond the surface, so every pixel
                     // of the 5 x 5 surface lies inside the triangle.
                     const POINT p[3] = {{0, 0}, {far, 0}, {0, far}}; Polygon(dc, p, 3); }, kInk,
       Rows({"#####", "#####", "#####", "#####", "#####"})},
  });
}
