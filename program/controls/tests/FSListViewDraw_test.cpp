/*
 * Checks the skinned drawing of a report-style list view by reading pixels back from its windows.
 * The fixture writes a bitmap of solid 20-pixel cells and builds a skin from it: a "Header" item
 * whose part 0 takes the first three cells for the section states, plus a one-pixel part at x=60
 * inside the divider cell, and a "Bars" item that takes the track and bar cells. Each test then
 * compares window pixels with those cell colours, covering header height, hot and pressed
 * repaints, the plain fallback face and progress bars drawn from a leading number.
 */
#include <gtest/gtest.h>

#include "FSListViewTestSupport.h"

using namespace listview_test;
using namespace controls_test;
using namespace platform;
namespace pt = platform::testing;

namespace {

// Header sections normal, hot, pressed; the divider; progress track and bar.
constexpr uint32_t kNormal = 0xC0C0C0, kHot = 0xFFFF00, kPressed = 0xFF8000, kDivider = 0x000080, kTrack = 0x404040,
                   kBar = 0x00C000;

class ListViewDrawing : public ListViewFixture {
 protected:
  void SetUp() override {
    ListViewFixture::SetUp();
    WriteCells(folder / "cells.bmp", {kNormal, kHot, kPressed, kDivider, kTrack, kBar}, 20);
    // Part 0 spans three cells from cell 0 (normal, hot, pressed). Part 1 is the single pixel
    // column at x=60, which falls inside the fourth cell, the divider. "Bars" takes two cells from
    // cell 4: track, then bar.
    WriteSkin("Controls", {{"Header", CellPart(0, "cells.bmp", 0, 3) +
                                          "<Part id=\"1\"><Graphic Name=\"cells.bmp\"/><State Left=\"60\" Top=\"0\" "
                                          "Width=\"1\" Height=\"20\"/></Part>"},
                           {"Bars", CellPart(0, "cells.bmp", 4, 2)}});
    UseFolder();
  }
  // Two 100-pixel columns in a 300-pixel view, so the sections cover 0–100 and 100–200 and the
  // header is empty from 200 on.
  TestListView* ReportView() {
    TestListView* view = MakeView(vsReport, 300, 160);
    AddColumns(view, {"Name", "Done"}, 100);
    return view;
  }
  // Asks the header window itself, so the rectangle is in header client coordinates.
  static RECT Section(TFSCustomListView* view, int index) {
    RECT r{};
    SendMessageA(view->HeaderHandle(), HDM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
    return r;
  }
  // Measured from the header window's rectangle, so it reflects what the window really got.
  static int HeaderHeight(TFSCustomListView* view) {
    RECT r{};
    GetWindowRect(view->HeaderHandle(), &r);
    return r.bottom - r.top;
  }
};

TEST_F(ListViewDrawing, TheHeaderIsAsHighAsItsSkinUnlessTold) {
  TestListView* view = ReportView();
  // With no height set, the header takes the 20-pixel height of the skin's cells.
  EXPECT_EQ(HeaderHeight(view), 20);
  view->SetHeaderHeight(30);
  pt::RunUntilIdle();
  EXPECT_EQ(HeaderHeight(view), 30);
  // After owner drawing is switched off, none of these negative heights may bring back the skin's
  // 20 pixels.
  view->SetHeaderHeight(-1);
  view->SetOwnerDrawHeader(false);
  view->SetHeaderHeight(-2);
  view->SetHeaderHeight(-1);
  pt::RunUntilIdle();
  EXPECT_NE(HeaderHeight(view), 20) << "without the skinned header the control's own height";
}

// Visual themes are never on: the skinned hot and pressed looks must repaint all the same.
TEST_F(ListViewDrawing, HotAndPressedSectionsRepaintFromTheSkin) {
  TestListView* view = ReportView();
  pt::RunUntilIdle();
  HWND header = view->HeaderHandle();
  const RECT size = Section(view, 1);
  // The point x = left+60, y = 4 lies inside section 1 (100 wide) and clear of its edges. Each
  // read drains the queue first, so the repaint caused by the last mouse event has already
  // happened.
  auto pixel = [&] {
    pt::RunUntilIdle();
    return WindowPixel(header, size.left + 60, 4);
  };
  EXPECT_EQ(pixel(), kNormal);
  pt::MouseMove(pt::ScreenPoint(header, size.left + 50, 10));
  EXPECT_EQ(pixel(), kHot);
  EXPECT_EQ(view->HotSection(), 1);
  pt::MouseDown(pt::ScreenPoint(header, size.left + 50, 10));
  EXPECT_EQ(pixel(), kPressed);
  pt::MouseUp(pt::ScreenPoint(header, size.left + 50, 10));
  // Moving off the header into the list body must drop the hot look.
  pt::MouseMove(pt::ScreenPoint(view->Handle(), 150, 120));
  EXPECT_EQ(pixel(), kNormal);
  EXPECT_EQ(WindowPixel(header, size.left - 1, 10), kDivider) << "the divider at the section's left edge";
}

// Without a header skin item the sections are raised button faces, on every paint: drawing a
// caption must not leave the next fill without a brush.
TEST_F(ListViewDrawing, AHeaderWithoutItsSkinItemKeepsItsFaceOnEveryPaint) {
  TestListView* view = ReportView();
  view->HeaderSkinName = "NoSuchItem";
  view->UpdateHeaderSkin();
  HWND header = view->HeaderHandle();
  const RECT name = Section(view, 0);
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  // WindowPixel reports 0xRRGGBB, so the COLORREF's channels are repacked into that order for the
  // comparison.
  const uint32_t expected = (GetRValue(face) << 16) | (GetGValue(face) << 8) | GetBValue(face);
  // Repeated so that a paint which depends on state left behind by the previous paint shows up on
  // the second or third pass.
  for (int paint = 0; paint < 3; ++paint) {
    InvalidateRect(header, nullptr, TRUE);
    pt::RunUntilIdle();
    EXPECT_EQ(WindowPixel(header, name.right - 10, (name.bottom - name.top) / 2), expected) << "paint " << paint;
    // x=280 lies past both 100-pixel sections (which end at 200), in the header's empty remainder.
    EXPECT_EQ(WindowPixel(header, 280, (name.bottom - name.top) / 2), expected) << "right of the last section, paint " << paint;
  }
}

TEST_F(ListViewDrawing, ProgressCellsDrawBarsForLeadingNumbersOnly) {
  TestListView* view = ReportView();
  view->ProgressSkinName = "Bars";
  view->ResolveProgressPart();
  view->SetProgressColumn(1);
  AddItem(view, "half", {"45%"});
  AddItem(view, "spaced", {"7 %"});
  AddItem(view, "words", {"waiting"});
  pt::RunUntilIdle();
  // LVM_GETSUBITEMRECT takes the sub-item in top and the rectangle kind in left; sub-item 1 is the
  // "Done" column.
  auto cellPixel = [&](int row, int x) {
    RECT cell{};
    cell.top = 1;
    cell.left = LVIR_BOUNDS;
    view->Perform(LVM_GETSUBITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&cell));
    return WindowPixel(view->Handle(), cell.left + x, cell.top + 2);
  };
  // "45%" in a 100-pixel column puts x=5 on the bar and x=90 past it on the track. "7 %" still
  // starts with a number, so x=3 is bar and x=20 is track.
  EXPECT_EQ(cellPixel(0, 5), kBar);
  EXPECT_EQ(cellPixel(0, 90), kTrack);
  EXPECT_EQ(cellPixel(1, 3), kBar);
  EXPECT_EQ(cellPixel(1, 20), kTrack);
  EXPECT_NE(cellPixel(2, 90), kTrack) << "a text that is no number is the control's to show";
}

}  // namespace
