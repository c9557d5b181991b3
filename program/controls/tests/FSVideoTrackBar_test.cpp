/*
 * Checks the track bar's integer helpers and the TFSVideoTrackBar control built on them. The first
 * group calls MulDivRound, PartLeft, ValueAt and ForEachTick directly with worked numbers. The
 * rest build a bar and observe it through its events, its geometry accessors and captured pixels.
 * Some bars are bare, for the setter rules; others sit at 10,10, 360 by 24, on a shown skinned
 * form. EventLog records each event as a word so a test can compare their exact order, and every
 * pixel read adds the bar's 10,10 offset to a point inside the bar.
 */
#include <gtest/gtest.h>

#include "IndicatorTestSupport.h"
#include "program/controls/FSVideoTrackBar.h"
#include "vcl/Bitmap.h"

using namespace indicator_test;
using namespace track_bar;
namespace pt = platform::testing;

namespace {

TEST(TrackBarArithmetic, PartPositionsAndValuesUseWideExactArithmetic) {
  // Halves round to even.
  EXPECT_EQ(MulDivRound(5, 1, 2), 2);
  // 7/2 is 3.5 and goes to the even neighbour 4, while 5/2 = 2.5 went down to 2.
  EXPECT_EQ(MulDivRound(7, 1, 2), 4);
  // Negative halves also go to the even neighbour: -2.5 gives -2, not -3.
  EXPECT_EQ(MulDivRound(-5, 1, 2), -2);
  // The clip editor's range: 350 pixels of travel over 0..200000000 is exact.
  EXPECT_EQ(PartLeft(0, 350, 100000000, 0, 200000000), 175);
  // The left offset 5 is added: the value at Max puts the part at 5 + 350 = 355.
  EXPECT_EQ(PartLeft(5, 350, 200000000, 0, 200000000), 355);
  // 180 less 5 leaves 175 of the 350 pixels of travel, exactly half of 0..200000000.
  EXPECT_EQ(ValueAt(180, 360, 0, 5, 350, 0, 200000000), 100000000);
  // The full int range does not overflow.
  EXPECT_EQ(PartLeft(0, 1000, INT32_MAX, INT32_MIN, INT32_MAX), 1000);
  // The span INT32_MAX - INT32_MIN is 2^32 - 1, beyond int, so these exact results need wider
  // intermediates.
  EXPECT_EQ(ValueAt(1000, 1000, 0, 0, 1000, INT32_MIN, INT32_MAX), INT32_MAX);
}

TEST(TrackBarArithmetic, AnEmptyRangeOrTravelKeepsPartsLeftAndMapsToMin) {
  struct Case {
    int64_t travel;
    int min, max;
  } cases[] = {{100, 5, 5}, {0, 0, 100}, {-7, 0, 100}};
  for (const Case& c : cases) {
    // With no span to divide by, the part stays at its left offset 3 whatever the value.
    EXPECT_EQ(PartLeft(3, c.travel, c.max, c.min, c.max), 3);
    // Every x, inside the control or outside it, maps to Min.
    for (int x : {-5, 0, 50, 400}) EXPECT_EQ(ValueAt(x, 100, 3, 0, c.travel, c.min, c.max), c.min);
    int count = 0;
    ForEachTick(c.min, c.max, 1, 0, c.travel, [&](const Tick&) { return ++count, true; });
    // No tick is reported in any degenerate case.
    EXPECT_EQ(count, 0);
  }
  // Outside the control: the ends.
  EXPECT_EQ(ValueAt(-1, 100, 0, 0, 90, 10, 20), 10);
  // Left of 0 gives Min 10 and past the width 100 gives Max 20.
  EXPECT_EQ(ValueAt(101, 100, 0, 0, 90, 10, 20), 20);
}

// Collects the tick values over 359 pixels of travel at left 0, in the order ForEachTick reports
// them.
std::vector<int> TickValues(int min, int max, int step) {
  std::vector<int> values;
  ForEachTick(min, max, step, 0, 359, [&](const Tick& t) { return values.push_back(t.Value), true; });
  return values;
}

TEST(TrackBarArithmetic, TicksStandAtTheMultiplesOfTheStep) {
  EXPECT_EQ(TickValues(0, 100, 20), (std::vector<int>{0, 20, 40, 60, 80, 100}));
  // Ticks sit at multiples of the step, not at Min plus steps: from 5 the first is 20.
  EXPECT_EQ(TickValues(5, 100, 20), (std::vector<int>{20, 40, 60, 80, 100}));
  EXPECT_EQ(TickValues(-100, 100, 20).front(), -100);
  // -99 is no multiple of 20, so the first tick inside the range is -80 and the last is 80.
  EXPECT_EQ(TickValues(-99, 99, 20).front(), -80);
  EXPECT_EQ(TickValues(-99, 99, 20).back(), 80);
  // A loop stepping past INT32_MAX would wrap; exactly the 4 values INT32_MAX-3..INT32_MAX must
  // come back.
  EXPECT_EQ(TickValues(INT32_MAX - 3, INT32_MAX, 1).size(), 4u) << "no overflow past the top";
  std::vector<Tick> ticks;
  ForEachTick(0, 100, 20, 4, 351, [&](const Tick& t) { return ticks.push_back(t), true; });
  ASSERT_EQ(ticks.size(), 6u);
  EXPECT_EQ(ticks[1].X, 4 + 70);  // 20 * 351 / 100 = 70.2, truncated
  // The tick at Max sits at the left offset plus the full travel.
  EXPECT_EQ(ticks[5].X, 4 + 351);
}

// ---- the control -------------------------------------------------------------------------------

struct EventLog {
  // Event names in arrival order since the last Take.
  std::vector<std::string> events;
  // Hooks every event; the cut events record which pointer moved.
  void Attach(TFSVideoTrackBar* bar) {
    bar->OnChanging = [this](TObject*) { events.push_back("changing"); };
    bar->OnChange = [this](TObject*) { events.push_back("change"); };
    bar->OnTrackButtonDown = [this](TObject*) { events.push_back("track-down"); };
    bar->OnTrackButtonUp = [this](TObject*) { events.push_back("track-up"); };
    bar->OnCutButtonDown = [this](TObject*) { events.push_back("cut-down"); };
    bar->OnCutButtonUp = [this](TObject*) { events.push_back("cut-up"); };
    bar->OnCutRangeChanging = [this](TObject*, TCutPointer p) {
      events.push_back(p == cpCutStart ? "start-changing" : "end-changing");
    };
    bar->OnCutRangeChange = [this](TObject*, TCutPointer p) {
      events.push_back(p == cpCutStart ? "start-change" : "end-change");
    };
  }
  // Hands back the events so far and empties the log, so each check sees only the events of its
  // own steps.
  std::vector<std::string> Take() { return std::exchange(events, {}); }
};

using TrackBarSetters = IndicatorFixture;

TEST_F(TrackBarSetters, PositionAndCutPointsAreClampedOrIgnoredAsTheRangeSays) {
  TFSVideoTrackBar bar(nullptr);
  EventLog log;
  log.Attach(&bar);
  // A fresh bar clamps 150 to Max 100.
  bar.SetPosition(150);
  EXPECT_EQ(bar.Position(), 100);
  bar.SetPosition(150);
  // The second 150 clamps to the same 100 and raises nothing; the setters here raise only
  // "changing", never "change".
  EXPECT_EQ(log.Take(), (std::vector<std::string>{"changing"}));

  bar.SetCutStartPos(30);
  EXPECT_EQ(bar.CutStartPos(), 0) << "a fresh bar's cut end holds the start at 0";
  bar.SetCutEndPos(80);
  // With the end at 80, 30 is accepted; the first call, which left the start at 0, logged nothing.
  bar.SetCutStartPos(30);
  EXPECT_EQ(bar.CutStartPos(), 30);
  EXPECT_EQ(log.Take(), (std::vector<std::string>{"end-changing", "start-changing"}));
  bar.SetCutEndPos(150);
  // Out-of-range cut values are ignored rather than clamped: the end stays 80, the start 30, and
  // neither logs an event.
  bar.SetCutStartPos(-5);
  EXPECT_EQ(bar.CutEndPos(), 80);
  EXPECT_EQ(bar.CutStartPos(), 30);
  // Lowering Max drags both the cut end (80 to 50) and Position (100 to 50).
  bar.SetMax(50);
  EXPECT_EQ(bar.CutEndPos(), 50);
  EXPECT_EQ(bar.Position(), 50);
  EXPECT_EQ(log.Take(), (std::vector<std::string>{"changing"})) << "no cut event when Max moves the end";
  bar.SetMax(-1);
  EXPECT_EQ(bar.Max(), 50) << "below Min: ignored";
  bar.SetTickStep(0);
  // A zero step is raised to 1.
  EXPECT_EQ(bar.TickStep(), 1);

  bar.SetPosition(10);
  // The slide range limits Position to the cut, 30..50 here.
  bar.SetCutRangeSlide(true);
  EXPECT_EQ(bar.Position(), 30) << "turning the slide range on pulls Position in";
  bar.SetPosition(45);
  bar.SetPosition(90);
  EXPECT_EQ(bar.Position(), 50);
  // Four events: the setters to 10 and 45, the pull in to 30, and 90 clamped to the cut end 50.
  EXPECT_EQ(log.Take(), (std::vector<std::string>{"changing", "changing", "changing", "changing"}));
}

TEST_F(TrackBarSetters, ARangeMovedPastTheCutKeepsTheCutOrderedInsideIt) {
  const struct {
    int min, max;  // set in this order
    int cutStart, cutEnd;
  } cases[] = {
      {70, 100, 70, 70},  // Min above the cut end takes both points up
      {0, 5, 5, 5},       // Max below the cut start takes both points down
      {20, 40, 20, 40},   // a range inside the cut clips both ends
  };
  // Each case starts from a fresh bar with the cut at 10..50; the end is set first because the
  // start may not pass it.
  for (const auto& c : cases) {
    TFSVideoTrackBar bar(nullptr);
    bar.SetCutEndPos(50);
    bar.SetCutStartPos(10);
    bar.SetMin(c.min);
    bar.SetMax(c.max);
    EXPECT_EQ(bar.CutStartPos(), c.cutStart) << c.min << ".." << c.max;
    EXPECT_EQ(bar.CutEndPos(), c.cutEnd) << c.min << ".." << c.max;
    EXPECT_LE(bar.CutStartPos(), bar.CutEndPos());
  }
}

TEST_F(TrackBarSetters, ASingleValueRangeKeepsPartsAtTheLeftAndEveryPointAtMin) {
  WriteItem("VideoTrackBar", kTrackBarItem);
  UseSkin();
  TForm* form = ShowForm();
  auto* bar = Place<TFSVideoTrackBar>(form, 10, 10, 360, 24);
  // Min and Max both 0: the single-value range.
  bar->SetMax(0);
  bar->SetShowTicks(true);
  bar->SetShowCuts(true);
  EXPECT_EQ(bar->ThumbRect().Left, 0);
  EXPECT_EQ(bar->CutEndRect().Left, 0);
  EXPECT_TRUE(bar->TickPositions().empty());
  // A click mid-track still maps to Min 0.
  pt::Click(At(bar, 200, 12));
  pt::RunUntilIdle();
  EXPECT_EQ(bar->Position(), 0);
  // Narrower than the thumb: no travel.
  bar->SetMax(100);
  // Eight pixels is narrower than the thumb, leaving no travel even with a real range.
  bar->SetWidth(8);
  EXPECT_EQ(bar->ThumbRect().Left, 0);
  EXPECT_TRUE(bar->TickPositions().empty());
  Capture(form);  // paints without faulting
}

class TrackBarMouse : public IndicatorFixture {
 protected:
  void SetUp() override {
    IndicatorFixture::SetUp();
    WriteItem("VideoTrackBar", kTrackBarItem);
    UseSkin();
    form = ShowForm();
    bar = Place<TFSVideoTrackBar>(form, 10, 10, 360, 24);
    log.Attach(bar);
  }
  TForm* form = nullptr;
  TFSVideoTrackBar* bar = nullptr;
  EventLog log;
};

TEST_F(TrackBarMouse, ClickingTheThumbReportsAChangeWithoutMovingIt) {
  bar->SetPosition(50);
  log.Take();
  const TRect thumb = bar->ThumbRect();
  EXPECT_EQ(thumb.Left, 175);  // 350 * 50 / 100
  // Two pixels into the thumb, so the press lands on the thumb itself.
  pt::Click(At(bar, thumb.Left + 2, 10));
  pt::RunUntilIdle();
  // No "changing" because Position did not move, yet "change" still follows "track-up".
  EXPECT_EQ(log.Take(), (std::vector<std::string>{"track-down", "track-up", "change"}));
  EXPECT_EQ(bar->Position(), 50);
}

TEST_F(TrackBarMouse, ClickingTheTrackJumpsThereAndDragsUntilRelease) {
  pt::MouseDown(At(bar, 90, 12));  // thumb centred on x: 90 - 5 = 85 of 350 -> 24.28
  pt::RunUntilIdle();
  EXPECT_EQ(bar->Position(), 24);
  EXPECT_TRUE(bar->ThumbPressed());
  pt::MouseMove(At(bar, 600, 12));  // beyond the control: Max
  pt::RunUntilIdle();
  EXPECT_EQ(bar->Position(), 100);
  pt::MouseUp(At(bar, 600, 12));
  pt::RunUntilIdle();
  // One "changing" for the jump on press and one for the drag; "change" comes after "track-up".
  EXPECT_EQ(log.Take(), (std::vector<std::string>{"track-down", "changing", "changing", "track-up", "change"}));
  EXPECT_FALSE(bar->ThumbPressed());
}

TEST_F(TrackBarMouse, AMarkerBroughtBackToItsStartReportsNoRangeChange) {
  // End first, since the start may not pass the end.
  bar->SetCutEndPos(100);
  bar->SetCutStartPos(20);
  bar->SetShowCuts(true);
  bar->SetSlideVisible(false);
  bar->SetPosition(100);  // the thumb out of the marker's way
  log.Take();
  const int left = bar->CutStartRect().Left;  // 354 * 20 / 100 = 70.8 -> 71
  // Cut markers travel 354 pixels and round to nearest, where tick positions truncate.
  EXPECT_EQ(left, 71);
  // y 3 hits the start marker rather than the thumb, which sits at the far right.
  pt::MouseDown(At(bar, left + 1, 3));
  pt::MouseMove(At(bar, left + 60, 3));
  pt::RunUntilIdle();
  const int moved = bar->CutStartPos();
  EXPECT_GT(moved, 20);
  // Back to the press point: the start returns to 20.
  pt::MouseMove(At(bar, left, 3));
  pt::MouseUp(At(bar, left, 3));
  pt::RunUntilIdle();
  EXPECT_EQ(bar->CutStartPos(), 20);
  // Two "start-changing" events (out and back) but no "start-change", because the release value
  // equals the value at press.
  EXPECT_EQ(log.Take(), (std::vector<std::string>{"cut-down", "start-changing", "start-changing", "cut-up"}));

  pt::MouseDown(At(bar, left + 1, 3));
  pt::MouseMove(At(bar, left + 36, 3));
  pt::MouseUp(At(bar, left + 36, 3));
  pt::RunUntilIdle();
  // Here the range change comes before "cut-up", unlike the thumb's "change" after "track-up".
  EXPECT_EQ(log.Take(), (std::vector<std::string>{"cut-down", "start-changing", "start-change", "cut-up"}));
}

TEST_F(TrackBarMouse, TheThumbIsDrawnInTheStateOfThePointer) {
  bar->SetPosition(0);
  // Form point (15,22) is x 5, y 12 in the bar: inside the thumb at Position 0.
  auto thumbColour = [&] { return Rgb(Capture(form), 10 + 5, 10 + 12); };
  EXPECT_EQ(thumbColour(), kThumbNormal);
  pt::MouseMove(At(bar, 5, 12));
  EXPECT_EQ(thumbColour(), kThumbHot);
  pt::MouseDown(At(bar, 5, 12));
  EXPECT_EQ(thumbColour(), kThumbPressed);
  pt::MouseUp(At(bar, 5, 12));
  // Moving to y 100, outside the bar, drops the hot state.
  pt::MouseMove(At(bar, 5, 100));
  EXPECT_EQ(thumbColour(), kThumbNormal);
  bar->SetEnabled(false);
  EXPECT_EQ(thumbColour(), kThumbDisabled);
}

TEST_F(TrackBarMouse, TrackFillsToThePositionAndTheRangeLineOnlyForAPartialRange) {
  bar->SetPosition(50);
  bar->SetSlideVisible(false);
  pt::Image image = Capture(form);
  // With the thumb at 175, x 100 lies in the filled part and x 300 in the plain track.
  EXPECT_EQ(Rgb(image, 10 + 100, 10 + 12), kFilled);
  EXPECT_EQ(Rgb(image, 10 + 300, 10 + 12), kTrack);
  EXPECT_EQ(Rgb(image, 10 + 2, 10 + 12), kWhite) << "inset from the left";

  bar->SetShowCuts(true);
  bar->SetCutEndPos(100);
  bar->SetCutRangeColor(clBlack);
  // Whole range: no line between the markers at the markers' middle height (y 5).
  EXPECT_EQ(Rgb(Capture(form), 10 + 100, 10 + 5), kWhite);
  bar->SetCutStartPos(10);
  bar->SetCutEndPos(90);
  // A 10..90 cut draws the line in the cut range colour.
  EXPECT_EQ(Rgb(Capture(form), 10 + 100, 10 + 5), 0x000000u);
  // clNone turns the line off even for a partial range.
  bar->SetCutRangeColor(clNone);
  EXPECT_EQ(Rgb(Capture(form), 10 + 100, 10 + 5), kWhite);
}

TEST_F(TrackBarMouse, OwnerDrawnTicksSeeEachValueAndMayLeaveTheLineOut) {
  bar->SetMin(-100);
  bar->SetMax(100);
  bar->SetTickStep(20);
  bar->SetShowTicks(true);
  bar->SetTickStyle(tkOwnerDraw);
  bar->SetTickColor(clBlack);
  bar->SetSlideVisible(false);
  std::vector<int> indices;
  std::vector<int> tops;
  bar->OnDrawTick = [&](TObject*, TPoint at, int length, int index) {
    indices.push_back(index);
    tops.push_back(at.Y);
    EXPECT_EQ(length, 7);  // above the track: Y 8 - 1
    // Returning true only for value 0 asks for the standard line at that tick alone.
    return index == 0;
  };
  pt::Image image = Capture(form);
  // The index handed to the handler is the tick value, -100 to 100 in steps of 20, not an ordinal.
  EXPECT_EQ(indices, (std::vector<int>{-100, -80, -60, -40, -20, 0, 20, 40, 60, 80, 100}));
  EXPECT_EQ(tops.front(), 0);
  const auto ticks = bar->TickPositions();
  EXPECT_EQ(Rgb(image, 10 + ticks[5].X, 10 + 3), 0x000000u) << "the handler asked for the line at 0";
  // ticks[4] is value -20; its handler returned false, so no line is drawn there.
  EXPECT_NE(Rgb(image, 10 + ticks[4].X, 10 + 3), 0x000000u);
}

TEST_F(TrackBarMouse, StandardTicksOverAHugeRangeDrawOneLinePerColumn) {
  // Each column of the track gets its line; a loop over every value would take seconds.
  bar->SetMax(200000000);
  bar->SetShowTicks(true);
  bar->SetTickColor(clBlack);
  bar->SetSlideVisible(false);
  pt::Image image = Capture(form);
  // Columns 4 to 354 of the track each carry a line; 356 lies past the last.
  for (int x : {4, 5, 100, 354}) EXPECT_EQ(Rgb(image, 10 + x, 10 + 3), 0x000000u) << x;
  EXPECT_NE(Rgb(image, 10 + 356, 10 + 3), 0x000000u);
}

TEST_F(TrackBarMouse, ASecondSkinFolderRepaintsInTheNewLook) {
  bar->SetPosition(0);
  EXPECT_EQ(Rgb(Capture(form), 10 + 5, 10 + 12), kThumbNormal);
  const auto second = folder / "second";
  std::string item = kTrackBarItem;
  // Each replace swaps the first remaining clBlue, so the item's first two occurrences become
  // clNavy.
  item.replace(item.find("clBlue"), 6, "clNavy");
  item.replace(item.find("clBlue"), 6, "clNavy");
  WriteItem("VideoTrackBar", item, second);
  UseSkin(second);
  TFSSkinEngine::BroadcastSkinChanged(form);
  // The thumb pixel is read again after the broadcast to see the new item's colour.
  EXPECT_EQ(Rgb(Capture(form), 10 + 5, 10 + 12), 0x000080u);
}

}  // namespace
