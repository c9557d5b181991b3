/*
 * Tests the progress bar and gauge bar controls, each either built alone or placed on a shown form
 * and sampled pixel by pixel. The progress bar tests cover clamping of position and bounds,
 * OnChange firing, the repaint step derived from range per pixel, opacity chosen by whether a skin
 * part exists, and how fill, track and percentage text are drawn. The gauge tests first check the
 * pure scale and layout calculations, then the painted colours, the skin's colours and the hint
 * chosen under the pointer. In the skinned tests WriteItem and UseSkin come before the control is
 * created.
 */
#include <gtest/gtest.h>

#include "IndicatorTestSupport.h"
#include "platform/user/Messages.h"
#include "program/controls/FSGaugeBar.h"
#include "program/controls/FSProgressBar.h"
#include "vcl/Reader.h"
#include "vcl/Writer.h"

using namespace indicator_test;
namespace pt = platform::testing;

namespace {

// A progress bar that counts its repaint requests.
class CountingBar : public TFSProgressBar {
 public:
  using TFSProgressBar::TFSProgressBar;
  // Counts the call and then forwards it, so the bar still repaints; tests zero the counter before
  // the step they measure.
  void Invalidate() override {
    ++invalidations;
    TFSProgressBar::Invalidate();
  }
  int invalidations = 0;
};

// Worked numbers: a range of 10000 over 200 pixels gives 50, and reversed bounds give the same; a
// range of 100 over 200 pixels, or any range over zero pixels, gives 1. The full int32 span is
// 4294967295, which does not fit in 32 bits, yet the result must be INT32_MAX.
TEST(ProgressRepaintStep, IsTheRangePerPixelAndNeverBelowOne) {
  EXPECT_EQ(ProgressRepaintStep(0, 10000, 200), 50);
  EXPECT_EQ(ProgressRepaintStep(10000, 0, 200), 50);
  EXPECT_EQ(ProgressRepaintStep(0, 100, 200), 1);
  EXPECT_EQ(ProgressRepaintStep(0, 10000, 0), 1);
  EXPECT_EQ(ProgressRepaintStep(INT32_MIN, INT32_MAX, 1), INT32_MAX) << "no overflow of the range";
}

using ProgressBar = IndicatorFixture;

// The default range is 0..100, so 150 clamps to 100 and -5 to 0. Three changes come from 150, -5
// and the first 40; the repeated 40 fires nothing.
TEST_F(ProgressBar, PositionIsClampedAndChangesFireOnce) {
  TFSProgressBar bar(nullptr);
  int changes = 0;
  bar.OnChange = [&](TObject*) { ++changes; };
  bar.SetPosition(150);
  EXPECT_EQ(bar.Position(), 100);
  bar.SetPosition(-5);
  EXPECT_EQ(bar.Position(), 0);
  bar.SetPosition(40);
  bar.SetPosition(40);
  EXPECT_EQ(changes, 3);
  bar.SetMax(0);
  EXPECT_EQ(bar.Max(), 1) << "a maximum not above Min becomes Min + 1";
  // Narrowing the range to 0..1 pulls the earlier position of 40 down to the new maximum.
  EXPECT_EQ(bar.Position(), 1);
}

// The size message goes through Perform right after SetBounds, because the step is read at once.
TEST_F(ProgressBar, SmallStepsAfterASizeOnlyReportTheChange) {
  CountingBar bar(nullptr);
  bar.SetMax(10000);
  bar.SetBounds(0, 0, 200, 16);
  bar.Perform(WM_SIZE, 0, MAKELPARAM(200, 16));
  // 10000 units over 200 pixels is 50 units per pixel.
  EXPECT_EQ(bar.RepaintStep(), 50);
  int changes = 0;
  bar.OnChange = [&](TObject*) { ++changes; };
  bar.SetPosition(100);
  bar.invalidations = 0;
  // A move of 20 units is under one step of 50: OnChange still fires, but no repaint is asked for.
  bar.SetPosition(120);
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(bar.invalidations, 0);
  bar.SetPosition(10000);
  EXPECT_EQ(bar.invalidations, 1) << "the end always repaints";
  bar.SetBounds(0, 0, 0, 16);
  bar.Perform(WM_SIZE, 0, MAKELPARAM(0, 16));
  // A zero width falls back to a step of 1, the lower limit checked above.
  EXPECT_EQ(bar.RepaintStep(), 1);
}

// The skin part has two box states, and opacity follows whether a part is found when the bar is
// created.
TEST_F(ProgressBar, StartsTransparentUntilItsPartSaysOtherwise) {
  TFSProgressBar bare(nullptr);
  EXPECT_TRUE(bare.Transparent()) << "no part: the published default";
  EXPECT_FALSE(bare.ControlStyle().Contains(csOpaque));

  WriteItem("ProgressBar", R"(<Part><State type="box"><Brush Color="clGray"/></State>
      <State type="box"><Brush Color="clRed"/></State></Part>)");
  UseSkin();
  TFSProgressBar skinned(nullptr);
  EXPECT_FALSE(skinned.Transparent());
  EXPECT_TRUE(skinned.ControlStyle().Contains(csOpaque));
}

// Pen and brush share one colour per state, so sampled pixels are either track or fill.
TEST_F(ProgressBar, AnEmptyRangeDrawsAnEmptyBar) {
  WriteItem("ProgressBar", R"(<Part><State type="box"><Pen Color="clGray"/><Brush Color="clGray"/></State>
      <State type="box"><Pen Color="clRed"/><Brush Color="clRed"/></State></Part>)");
  UseSkin();
  TForm* form = ShowForm();
  auto* bar = Place<TFSProgressBar>(form, 10, 10, 200, 16);
  bar->SetPosition(50);
  // Position 50 of 0..100 on a 200-pixel bar fills to x 100, so x 60 lies inside the fill.
  EXPECT_EQ(Rgb(Capture(form), 10 + 50, 18), kFilled);
  bar->SetMin(100);  // Min reaches Max: nothing to divide by
  bar->SetMin(300);
  // Once Min is raised past the position, neither the left edge nor the middle shows fill.
  pt::Image image = Capture(form);
  EXPECT_EQ(Rgb(image, 10 + 2, 18), kTrack);
  EXPECT_EQ(Rgb(image, 10 + 150, 18), kTrack);
}

// The font is black over the track and white over the fill.
TEST_F(ProgressBar, ThePercentageOverTheTrackLeavesTheTrackAroundItsLetters) {
  WriteItem("ProgressBar", R"(<Part><State type="box"><Pen Color="clGray"/><Brush Color="clGray"/>
      <Font Color="clBlack"/></State>
      <State type="box"><Pen Color="clRed"/><Brush Color="clRed"/><Font Color="clWhite"/></State></Part>)");
  UseSkin();
  TForm* form = ShowForm();
  auto* bar = Place<TFSProgressBar>(form, 10, 10, 200, 18);
  bar->SetShowPercent(true);
  // At 20 the fill ends near x 40, so for both positions the 80..120 window lies over the track.
  for (int position : {0, 20}) {
    bar->SetPosition(position);
    pt::Image image = Capture(form);
    // Between the letters of the centred text the track shows, never a background box.
    int track = 0;
    for (int x = 80; x < 120; ++x)
      for (int y = 1; y < 17; ++y) {
        EXPECT_NE(Rgb(image, 10 + x, 10 + y), kWhite) << position << ": " << x << "," << y;
        track += Rgb(image, 10 + x, 10 + y) == kTrack;
      }
    EXPECT_GT(track, 0);
  }
}

// With no skin part the fill is plain blue, so the text's ink is found only by looking for
// non-white pixels.
TEST_F(ProgressBar, WithoutASkinThePercentageIsDrawnOnceOverTheWholeBar) {
  TForm* form = ShowForm();
  auto* bar = Place<TFSProgressBar>(form, 10, 10, 200, 18);
  bar->SetShowPercent(true);
  bar->SetPosition(25);
  pt::Image image = Capture(form);
  // The filled quarter (x 1..49) is plain blue: the text, centred on the bar, lies in the rest.
  for (int x = 1; x < 49; ++x)
    for (int y = 1; y < 17; ++y) ASSERT_EQ(Rgb(image, 10 + x, 10 + y), 0x0000FFu) << x << "," << y;
  int ink = 0;
  for (int x = 80; x < 120; ++x)
    for (int y = 1; y < 17; ++y) ink += Rgb(image, 10 + x, 10 + y) != kWhite;
  EXPECT_GT(ink, 0) << "the percentage at the middle";
}

// ---- gauge ---------------------------------------------------------------------------------------

TEST(GaugeScale, TheMainWindowsGaugeAt1000And5000MB) {
  // Each case gives the expected scale and layout for one position on a 587-pixel gauge of height
  // 29.
  struct Case {
    int position;
    int64_t scaleMax, mbPerPixel, spacing;
    int markX, usedRight, overLeft, overRight;
  } cases[] = {
      {1000, 5283, 9, 27, 484, 108, 0, 0},
      {5000, 5870, 10, 25, 448, 448, 448, 500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    const TGaugeScale scale = CalcGaugeScale(c.position, GMD5, 587);
    EXPECT_EQ(scale.ScaleMax, c.scaleMax);
    EXPECT_EQ(scale.MBPerPixel, c.mbPerPixel);
    EXPECT_EQ(scale.TickStep, 250);
    EXPECT_EQ(scale.TickSpacing, c.spacing);
    const TGaugeLayout layout = CalcGaugeLayout(scale, c.position, GMD5, 587, 29);
    EXPECT_EQ(layout.D5MarkX, c.markX);
    EXPECT_EQ(layout.Used.Left, 0);
    EXPECT_EQ(layout.Used.Right, c.usedRight);
    EXPECT_EQ(layout.Used.Bottom, 29);
    EXPECT_EQ(layout.Over.Left, c.overLeft);
    EXPECT_EQ(layout.Over.Right, c.overRight);
    // The free part starts where the over part ends, or where the used part ends when there is no
    // over part.
    EXPECT_EQ(layout.Free.Left, c.overRight ? c.overRight : c.usedRight);
    EXPECT_EQ(layout.Free.Right, 587);
    EXPECT_EQ(layout.Ticks[1].X, c.spacing);
    EXPECT_EQ(layout.Ticks[1].MB, 250);
  }
}

TEST(GaugeScale, DualLayerOverflowAndNarrowGauges) {
  const TGaugeScale scale = CalcGaugeScale(9000, GMD9, 587);
  const TGaugeLayout layout = CalcGaugeLayout(scale, 9000, GMD9, 587, 29);
  EXPECT_GT(layout.Over.Right, layout.Over.Left) << "a red part beyond the 8152 mark";
  EXPECT_EQ(layout.Over.Left, layout.D9MarkX);
  EXPECT_EQ(layout.Used.Right, layout.D9MarkX);

  // The spacing doubles its step until ticks are 10 pixels apart.
  const TGaugeScale small = CalcGaugeScale(1000, GMD5, 100);
  EXPECT_GE(small.TickSpacing, 10);
  EXPECT_EQ(small.TickStep % 250, 0);

  // All three widths are under the 10-pixel minimum spacing, so the layout is empty.
  for (int width : {0, 5, 9}) {
    SCOPED_TRACE(width);
    const TGaugeScale narrow = CalcGaugeScale(1000, GMD5, width);
    const TGaugeLayout none = CalcGaugeLayout(narrow, 1000, GMD5, width, 29);
    EXPECT_TRUE(none.Ticks.empty());
    EXPECT_EQ(none.Used.Right, 0);
    EXPECT_EQ(none.Free.Right, 0);
  }
}

using GaugeBar = IndicatorFixture;

// Yellow is set as the bar colour, and it later shows in the free part.
TEST_F(GaugeBar, PaintsFitOverAndFreeAreasAndKeepsLabelsInside) {
  TForm* form = ShowForm(620, 60);
  auto* gauge = Place<TFSGaugeBar>(form, 10, 10, 587, 29);
  gauge->SetBarColor(clYellow);
  gauge->SetPosition(5000);
  pt::Image image = Capture(form);
  EXPECT_EQ(Rgb(image, 10 + 3, 10 + 20), 0x00BE00u) << "first green band: red 0, green 190, blue 0";
  EXPECT_EQ(Rgb(image, 10 + 445, 10 + 20), 0x3FFD3Fu) << "the rest of the fitting part";
  // With the 5000 case from the scale test, the over part runs from 448 to 500, so x 470 lies in
  // it.
  EXPECT_EQ(Rgb(image, 10 + 470, 10 + 20), 0xFF0000u) << "an over part narrower than 64 pixels is plain red";
  EXPECT_EQ(Rgb(image, 10 + 550, 10 + 20), 0xFFFF00u) << "the free part";
  EXPECT_EQ(Rgb(image, 10 + 448, 10 + 2), 0xFF0000u) << "the single-layer mark";
  // With a spacing of 25, x 75 is the third tick and x 25 the first; only the third is drawn long.
  EXPECT_EQ(Rgb(image, 10 + 75, 10 + 8), 0x000000u) << "a long tick";
  EXPECT_NE(Rgb(image, 10 + 25, 10 + 8), 0x000000u) << "a short tick";
  // The label of the tick at 0 would cross the left end: not drawn, so only green shows there.
  for (int x = 1; x < 12; ++x)
    for (int y = 10; y < 27; ++y) EXPECT_GE((Rgb(image, 10 + x, 10 + y) >> 8) & 0xFF, 190u) << x << "," << y;

  // Narrower than one tick spacing: the white background only.
  gauge->SetWidth(6);
  image = Capture(form);
  for (int x = 0; x < 6; ++x) EXPECT_EQ(Rgb(image, 10 + x, 10 + 5), kWhite);
}

TEST_F(GaugeBar, TheSkinPartColoursTheBackgroundAndTheFontTheScale) {
  // As on the main window's dark status band: a dark background and light scale text.
  WriteItem("GaugeBar", R"(<Part id="0"><Font Color="$E1D5CB"/><State><Color>$3B291E</Color></State></Part>)");
  UseSkin();
  TForm* form = ShowForm(620, 60);
  auto* gauge = Place<TFSGaugeBar>(form, 10, 10, 587, 29);
  gauge->SetPosition(5000);
  pt::Image image = Capture(form);
  EXPECT_EQ(Rgb(image, 10 + 75, 10 + 8), 0xCBD5E1u) << "a long tick in the font's colour";
  // Narrowing to 6 pixels leaves no ticks or areas, so only the part's background colour remains.
  gauge->SetWidth(6);
  image = Capture(form);
  EXPECT_EQ(Rgb(image, 10 + 3, 10 + 5), 0x1E293Bu) << "the part's colour under everything";
}

TEST_F(GaugeBar, HintsFollowTheAreaUnderThePointer) {
  TForm* form = ShowForm(620, 60);
  auto* gauge = Place<TFSGaugeBar>(form, 10, 10, 587, 29);
  gauge->D5Hint = "fits";
  gauge->OutHint = "too much";
  gauge->BarHint = "free";
  gauge->SetPosition(5000);
  Capture(form);
  struct Case {
    int x;
    const char* hint;
  } cases[] = {{100, "fits"}, {470, "too much"}, {560, "free"}};
  for (const Case& c : cases) {
    pt::MouseMove(At(gauge, c.x, 15));
    pt::RunUntilIdle();
    EXPECT_EQ(gauge->Hint(), c.hint);
  }
  EXPECT_TRUE(gauge->HintWindow()->HandleAllocated());
  // The pointer leaves the gauge below it, which empties the hint.
  pt::MouseMove(At(gauge, 100, 200));
  pt::RunUntilIdle();
  EXPECT_EQ(gauge->Hint(), "");
}

}  // namespace
