/*
 * Tests the colour picker on its own in a form: the layout and hit testing of the 40-cell grid and
 * its optional rows, the lookup from a colour to a cell, when OnChange and OnClick fire, mouse
 * selection, hints, More Colors and painting. NewPicker builds a form and a picker. ShowForm is
 * called only when a test needs real input or pixels, and At maps picker-relative points to screen
 * points. The colour dialog is answered by a presenter set from the test, and system colours can
 * be replaced through SetSysColorFunc. TearDown clears both after every test.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "platform/comdlg/CommDlg.h"
#include "platform/testing/Synthetic.h"
#include "platform/testing/Watchdog.h"
#include "program/fc/FcColorPicker.h"
#include "rtl/Exceptions.h"
#include "vcl/Application.h"
#include "vcl/Form.h"
#include "vcl/HintWindow.h"

namespace {

using namespace std::chrono_literals;
namespace pt = platform::testing;

// Builds a TColor with red in the low byte, the COLORREF order. For example, Rgb(255, 0, 0) is
// 0x0000FF and Rgb(10, 20, 30) is 0x1E140A.
constexpr TColor Rgb(int r, int g, int b) { return r | (g << 8) | (b << 16); }
// The picture's 0x00RRGGBB of a colour.
uint32_t Shown(TColor c) {
  // ColorToRGB first resolves a system colour such as clBtnFace to its current RGB; the shifts
  // then swap red and blue.
  COLORREF v = ColorToRGB(c);
  return ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
}

class FcColorPickerTest : public ::testing::Test {
 protected:
  // Both overrides are set through free functions rather than on the picker, so they would
  // otherwise outlast the test. TearDown runs even when the test fails.
  void TearDown() override {
    platform::comdlg::SetColorDialogPresenter(nullptr);
    SetSysColorFunc(nullptr);
    DoneApplication();
  }
  // A picker without a frame, in a window of its own when `shown`.
  TFcColorPicker* NewPicker(bool framed = false) {
    form = TCustomForm::CreateNew<TForm>(Application);
    form->SetBounds(40, 40, 320, 320);
    auto* picker = new TFcColorPicker(form);
    if (!framed) {
      picker->SetBorderOuter(fsNone);
      picker->SetBorderWidth(0);
    }
    picker->SetBounds(8, 8, 0, 0);
    picker->SetParent(form);
    picker->OnChange = TNotifyEvent([this](TObject*) { ++changes; });
    picker->OnClick = TNotifyEvent([this](TObject*) { ++clicks; });
    return picker;
  }
  // Only tests that need input or pixels show the form. The layout and lookup tests work on a
  // picker that is never shown.
  void ShowForm() {
    form->Show();
    ASSERT_TRUE(pt::RunUntilIdle());
  }
  // x and y are picker-relative, so the picker's position in the form is added before the point is
  // turned into screen coordinates.
  POINT At(TFcColorPicker* picker, int x, int y) {
    return pt::ScreenPoint(form->Handle(), picker->Left() + x, picker->Top() + y);
  }

  TForm* form = nullptr;
  int changes = 0;
  int clicks = 0;
};

}  // namespace

// The grid is eight columns and five rows of 18 pixels: 8 × 18 = 144 and 5 × 18 = 90. Cell 39 is
// column 7, row 4, so its rect is Rect(126, 72, 144, 90). The frame adds 4 pixels on each side, so
// the width is 144 + 8 = 152.
TEST_F(FcColorPickerTest, GridLayoutWithAndWithoutFrame) {
  TFcColorPicker* plain = NewPicker();
  EXPECT_EQ(plain->Width(), 144);
  EXPECT_EQ(plain->Height(), 90);
  EXPECT_EQ(plain->CellRect(0), Rect(0, 0, 18, 18));
  EXPECT_EQ(plain->CellRect(39), Rect(126, 72, 144, 90));

  TFcColorPicker* framed = NewPicker(true);
  EXPECT_EQ(framed->ClientRect(), Rect(4, 4, 148, 94)) << "lowered frame and a 2-pixel ring";
  EXPECT_EQ(framed->Width(), 152);
  EXPECT_EQ(framed->Height(), 98);
  EXPECT_EQ(framed->CellRect(0), Rect(4, 4, 22, 22));

  // Pixels 17 and 18 are the boundary between cells 0 and 1, and y = 18 starts the second row at
  // cell 8. x = 144 is past the plain grid. In the framed picker, points below 4 or at x = 148
  // fall in the frame.
  struct Case {
    TFcColorPicker* picker;
    int x, y, index;
  } cases[] = {
      {plain, 0, 0, 0},       {plain, 143, 89, 39},   {plain, 17, 17, 0},      {plain, 18, 0, 1},
      {plain, 0, 18, 8},      {plain, 144, 0, FcCellNothing},
      {framed, 4, 4, 0},      {framed, 21, 21, 0},    // the last pixel of a painted cell is that cell
      {framed, 22, 4, 1},     {framed, 147, 93, 39},  {framed, 3, 3, FcCellNothing},
      {framed, 148, 50, FcCellNothing},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.picker->CellAtPos(c.x, c.y), c.index) << (c.picker == plain ? "plain " : "framed ") << c.x << "," << c.y;
}

TEST_F(FcColorPickerTest, EveryOptionalRow) {
  TFcColorPicker* p = NewPicker();
  p->SetShowNoColor(true);
  p->SetShowDefaultColor(true);
  p->SetShowSystemColors(true);
  p->SetShowCustomColor(true);
  // hc is the height of the None, Default, Custom and More Colors rows: the font's height in
  // pixels plus 12, here 23.
  const int hc = -p->Font()->Height() + 12;
  ASSERT_EQ(hc, 23);
  EXPECT_EQ(p->Width(), 144);
  // The rects stack as None 0 to 23, Default 23 to 46, the grid 46 to 136, a dead band 136 to 146,
  // the system cells 146 to 218, and the Custom and More Colors row 218 to 241. That gives the
  // height of 241.
  EXPECT_EQ(p->Height(), 90 + 80 + 24 + 24 + 23);
  EXPECT_EQ(p->CellRect(FcCellNone), Rect(0, 0, 144, 23));
  EXPECT_EQ(p->CellRect(FcCellDefault), Rect(0, 23, 144, 46));
  EXPECT_EQ(p->CellRect(FcCellCustom), Rect(121, 218, 144, 241));
  EXPECT_EQ(p->CellRect(FcCellMoreColors), Rect(0, 218, 121, 241));
  EXPECT_EQ(p->CellRect(0), Rect(0, 46, 18, 64));
  EXPECT_EQ(p->CellRect(40), Rect(0, 146, 18, 164)) << "below the gap of 8 pixels and the remainder";
  EXPECT_EQ(p->CellRect(69), Rect(90, 200, 108, 218));

  // Cells 64 to 69 fill only six of the last system row's eight places. So from x = 108 on, that
  // row is dead like the band above the system cells.
  struct Case {
    int x, y, index;
  } cases[] = {
      {10, 5, FcCellNone},     {10, 22, FcCellNone},   {10, 30, FcCellDefault}, {140, 30, FcCellDefault},
      {0, 46, 0},              {143, 135, 39},         {0, 136, FcCellDead},    {143, 145, FcCellDead},
      {0, 146, 40},            {143, 163, 47},         {100, 210, 69},          {108, 200, FcCellDead},
      {143, 217, FcCellDead},  {121, 230, FcCellCustom}, {120, 230, FcCellMoreColors}, {0, 240, FcCellMoreColors},
  };
  for (const Case& c : cases) EXPECT_EQ(p->CellAtPos(c.x, c.y), c.index) << c.x << "," << c.y;

  // Hiding the rows gives the height back.
  p->SetShowNoColor(false);
  p->SetShowDefaultColor(false);
  p->SetShowCustomColor(false);
  EXPECT_EQ(p->Height(), 170);
  // A hidden row has an empty rect, and the grid moves up to y = 0.
  EXPECT_EQ(p->CellRect(FcCellNone), TRect());
  EXPECT_EQ(p->CellAtPos(0, 0), 0);
  p->SetShowSystemColors(false);
  EXPECT_EQ(p->Height(), 90);
  // y = 89 is in the bottom grid row, whose first cell is 4 × 8 = 32.
  EXPECT_EQ(p->CellAtPos(0, 89), 32);
}

TEST_F(FcColorPickerTest, SelectedColourLookupOrder) {
  // Indices 15 and 13 are fixed, and every other system index gets a grey of its own number, so
  // the lookups here do not depend on the desktop.
  SetSysColorFunc([](int index) -> COLORREF {
    if (index == 15) return Rgb(192, 192, 192);  // button face: Gray 25%
    if (index == 13) return Rgb(0, 0, 128);      // highlight: Dark Blue
    return Rgb(index, index, index);
  });
  TFcColorPicker* p = NewPicker();
  p->SetSelectedColor(clBlack);
  EXPECT_EQ(p->SelectedIndex(), 0);
  p->SetSelectedColor(clBtnFace);
  EXPECT_EQ(p->SelectedIndex(), 31) << "without system colours the RGB is looked up";
  // With system cells shown, the symbolic colour matches cell 55 before any RGB lookup, and
  // GetSelectedColor gives back clBtnFace rather than its RGB.
  p->SetShowSystemColors(true);
  p->SetSelectedColor(clBtnFace);
  EXPECT_EQ(p->SelectedIndex(), 55);
  EXPECT_EQ(p->GetSelectedColor(), clBtnFace);
  p->SetSelectedColor(Rgb(192, 192, 192));
  EXPECT_EQ(p->SelectedIndex(), 31) << "an RGB value matches no system entry exactly";

  p->SetShowDefaultColor(true);
  p->SetSelectedColor(clHighlight);
  EXPECT_EQ(p->SelectedIndex(), FcCellDefault) << "the default colour comes first";
  EXPECT_EQ(p->GetSelectedColor(), clHighlight);
  p->SetShowDefaultColor(false);

  // A colour that is in no cell is taken as the custom colour and fires OnChange and OnClick once
  // each, even though the custom row is not shown here.
  changes = clicks = 0;
  p->SetSelectedColor(Rgb(1, 2, 3));
  EXPECT_EQ(p->SelectedIndex(), FcCellCustom);
  EXPECT_EQ(p->CustomColor(), Rgb(1, 2, 3));
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(clicks, 1);
  // A system colour not in the table becomes its RGB as the custom colour.
  p->SetShowSystemColors(false);
  SetSysColorFunc([](int) -> COLORREF { return Rgb(7, 8, 9); });
  p->SetSelectedColor(clInfoBk);
  EXPECT_EQ(p->SelectedIndex(), FcCellCustom);
  EXPECT_EQ(p->CustomColor(), Rgb(7, 8, 9));

  // clNone selects the None cell even though this picker hides that row.
  p->SetSelectedColor(clNone);
  EXPECT_EQ(p->SelectedIndex(), FcCellNone);
  EXPECT_EQ(p->GetSelectedColor(), clNone);
}

// Selecting index 5 twice fires OnChange once and OnClick never. Each selection of the custom cell
// fires both, so changes goes 1, 2, 3 and clicks goes 0, 1, 2.
TEST_F(FcColorPickerTest, SameIndexFiresNothingButTheCustomSwatchFiresAgain) {
  TFcColorPicker* p = NewPicker();
  p->SetSelectedIndex(5);
  p->SetSelectedIndex(5);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(clicks, 0);
  p->SetSelectedIndex(FcCellCustom);
  p->SetSelectedIndex(FcCellCustom);
  EXPECT_EQ(changes, 3);
  EXPECT_EQ(clicks, 2);

  // Custom and default colours are stored whether or not their rows show.
  p->SetCustomColor(Rgb(9, 9, 9));
  p->SetDefaultColor(Rgb(8, 8, 8));
  EXPECT_EQ(p->CustomColor(), Rgb(9, 9, 9));
  EXPECT_EQ(p->DefaultColor(), Rgb(8, 8, 8));
  // GetSelectedColor gives the new custom colour because the custom cell is still the one selected
  // from above.
  EXPECT_EQ(p->GetSelectedColor(), Rgb(9, 9, 9));
}

TEST_F(FcColorPickerTest, MouseSelectsOnlyOfferedCells) {
  pt::Watchdog watchdog(30s);
  // The picker is framed, so every picker-relative position includes the 4-pixel frame. Only the
  // None row sits above the grid.
  TFcColorPicker* p = NewPicker(true);
  p->SetShowSystemColors(true);
  p->SetShowNoColor(true);
  p->SetShowColorHints(false);
  ShowForm();
  // This is the None row's height, the 23 that EveryOptionalRow checks.
  const int hc = 23;

  // The last pixel of the first painted cell picks that cell.
  pt::Click(At(p, 21, 4 + hc + 17));
  ASSERT_TRUE(pt::RunUntilIdle());
  EXPECT_EQ(p->SelectedIndex(), 0);
  EXPECT_EQ(changes, 1);

  // The gap, the unused system cells and the frame change nothing, by click or by drag.
  const TRect gap(4, 4 + hc + 90, 148, p->CellRect(40).Top);
  // There are three dead points: one in the band under the grid, one in column 6 of the row of
  // cell 64 (x = 4 + 6 × 18 + 3 = 115, past cell 69), and one in the frame at (1, 1).
  for (POINT dead : {At(p, 50, gap.Top + 2), At(p, 4 + 6 * 18 + 3, p->CellRect(64).Top + 3), At(p, 1, 1)}) {
    pt::Click(dead);
    ASSERT_TRUE(pt::RunUntilIdle());
  }
  EXPECT_EQ(p->SelectedIndex(), 0);
  EXPECT_EQ(changes, 1);
  pt::MouseDown(At(p, 10, gap.Top + 1));
  pt::MouseMove(At(p, 130, gap.Top + 3));
  // The drag ends at x = 146, in column 7 of that same row, which is also unused.
  pt::MouseMove(At(p, 146, p->CellRect(64).Top + 3));
  pt::MouseUp(At(p, 146, p->CellRect(64).Top + 3));
  ASSERT_TRUE(pt::RunUntilIdle());
  EXPECT_EQ(p->SelectedIndex(), 0);
  EXPECT_EQ(changes, 1);

  // A drag selects every offered cell it crosses.
  pt::Drag(At(p, 10, p->CellRect(8).Top + 3), At(p, 10 + 18 * 2, p->CellRect(8).Top + 3), 2);
  ASSERT_TRUE(pt::RunUntilIdle());
  // The drag runs from column 0 to column 2 of the row that starts at cell 8, in two steps, and
  // ends on cell 10.
  EXPECT_EQ(p->SelectedIndex(), 10);

  // "None" comes only from its row; the hot cell follows the mouse.
  pt::Click(At(p, 60, 10));
  ASSERT_TRUE(pt::RunUntilIdle());
  EXPECT_EQ(p->SelectedIndex(), FcCellNone);
  EXPECT_EQ(p->GetSelectedColor(), clNone);
  pt::MouseMove(At(p, 4 + 18 + 5, p->CellRect(0).Top + 5));
  ASSERT_TRUE(pt::RunUntilIdle());
  // x = 4 + 18 + 5 is in column 1 of the first grid row, so cell 1 is hot. Over the dead band,
  // HotIndex is FcCellNothing, not FcCellDead.
  EXPECT_EQ(p->HotIndex(), 1);
  pt::MouseMove(At(p, 50, gap.Top + 2));
  ASSERT_TRUE(pt::RunUntilIdle());
  EXPECT_EQ(p->HotIndex(), FcCellNothing);
}

TEST_F(FcColorPickerTest, HintNamesTheCellBelowIt) {
  pt::Watchdog watchdog(30s);
  TFcColorPicker* p = NewPicker(true);
  ShowForm();
  SetActiveWindow(form->Handle());
  const TRect blue = p->CellRect(13);
  // The mouse sits on the last pixel of cell 13, 17 pixels into the cell on each axis.
  pt::MouseMove(At(p, blue.Left + 17, blue.Top + 17));
  ASSERT_TRUE(pt::RunUntilIdle());
  THintWindow* hint = p->HintWindow();
  ASSERT_NE(hint, nullptr);
  EXPECT_TRUE(IsWindowVisible(hint->Handle()));
  EXPECT_EQ(hint->Caption(), "Blue");
  // The expected corner is 4 pixels right of the cell's left edge and 12 below its bottom, in
  // screen coordinates.
  const TPoint corner = p->ClientToScreen(TPoint(blue.Left + 4, blue.Bottom + 12));
  EXPECT_EQ(hint->Left(), corner.X);
  EXPECT_EQ(hint->Top(), corner.Y);

  const TRect white = p->CellRect(39);
  pt::MouseMove(At(p, white.Left + 2, white.Top + 2));
  ASSERT_TRUE(pt::RunUntilIdle());
  EXPECT_EQ(hint->Caption(), "White");
  pt::MouseMove(At(p, 1, 1));  // the frame: no cell
  ASSERT_TRUE(pt::RunUntilIdle());
  EXPECT_FALSE(IsWindowVisible(hint->Handle()));
}

TEST_F(FcColorPickerTest, MoreColoursRunsTheColourDialog) {
  pt::Watchdog watchdog(30s);
  TFcColorPicker* p = NewPicker(true);
  auto* custom = new TFcCustomColors(form);
  p->SetCustomColors(custom);
  p->SetShowCustomColor(true);
  p->SetShowColorHints(false);
  p->SetSelectedColor(clRed);
  ShowForm();
  changes = clicks = 0;

  // The colour dialog as the program shows it: its answer is given here.
  COLORREF offered = 0, firstCustom = 0;
  bool fullOpen = false;
  bool answer = false;
  // The presenter plays the dialog. It records what the picker offers, writes a colour and custom
  // slot 0 into the request every time, and returns answer: false is a cancel and true is OK.
  platform::comdlg::SetColorDialogPresenter([&](platform::comdlg::ColorDialogRequest& request) {
    offered = request.color;
    firstCustom = request.customColors[0];
    fullOpen = request.fullOpen;
    request.color = Rgb(10, 20, 30);
    request.customColors[0] = 0xABC;
    return answer;
  });
  const TRect more = p->CellRect(FcCellMoreColors);
  pt::Click(At(p, more.Left + 10, more.Top + 5));
  ASSERT_TRUE(pt::RunUntilIdle());
  // The offer is the selected red as a COLORREF, and slot 0 holds white from the custom colours.
  // The cancel leaves ColorA as FFFFFF even though the presenter wrote 0xABC into the request.
  EXPECT_EQ(offered, static_cast<COLORREF>(Rgb(255, 0, 0)));
  EXPECT_EQ(firstCustom, 0xFFFFFFu);
  EXPECT_TRUE(fullOpen) << "cdFullOpen, the picker's options";
  EXPECT_EQ(changes, 0) << "cancelled: nothing changes";
  EXPECT_EQ(custom->Colors()->Strings(0), "ColorA=FFFFFF");

  answer = true;
  pt::Click(At(p, more.Left + 10, more.Top + 5));
  ASSERT_TRUE(pt::RunUntilIdle());
  EXPECT_EQ(p->SelectedIndex(), FcCellCustom);
  EXPECT_EQ(p->CustomColor(), Rgb(10, 20, 30));
  // On OK, slot 0 is written back to the custom colours as six hex digits, so 0xABC becomes
  // 000ABC.
  EXPECT_EQ(custom->Colors()->Strings(0), "ColorA=000ABC");
  EXPECT_EQ(changes, 1);
  // One, for the custom swatch: the button coming up after the press that opened the dialog
  // is no click (it would close a drop-down with the colour it had before).
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(p->HotIndex(), FcCellNothing);

  // The custom colours component may go first.
  delete custom;
  EXPECT_EQ(p->CustomColors(), nullptr);
}

TEST_F(FcColorPickerTest, PaintsCellsSelectionAndNewSystemColours) {
  pt::Watchdog watchdog(30s);
  TFcColorPicker* p = NewPicker(true);
  p->SetShowNoColor(true);
  p->SetShowDefaultColor(true);
  p->SetShowSystemColors(true);
  p->SetShowCustomColor(true);
  p->SetSelectedColor(clBtnFace);
  ShowForm();
  auto image = pt::ReadWindow(form->Handle());
  // at reads a picker-relative pixel from the form's picture: the cell's corner plus dx and dy,
  // plus the picker's place in the form.
  auto at = [&](const TRect& cell, int dx, int dy) {
    return image.At(p->Left() + cell.Left + dx, p->Top() + cell.Top + dy) & 0xFFFFFF;
  };
  // (9, 9) is inside an 18-pixel cell and (0, 0) is its edge. The edge shows the background for
  // red and the highlight outline for button face, which was selected at cell 55.
  const TRect red = p->CellRect(16), face = p->CellRect(55);
  EXPECT_EQ(at(red, 9, 9), Shown(clRed));
  EXPECT_EQ(at(red, 0, 0), Shown(clWindow));
  EXPECT_EQ(at(face, 9, 9), Shown(clBtnFace));
  EXPECT_EQ(at(face, 0, 0), Shown(clHighlight)) << "the selected cell is outlined";
  EXPECT_EQ(at(p->CellRect(FcCellCustom), 11, 11), Shown(clWhite));
  EXPECT_EQ(at(p->CellRect(FcCellDefault), p->CellRect(FcCellDefault).Width() - 11, 11), Shown(clHighlight));
  // The picture of the painted form is saved beside the test binaries; the test does not check it.
  pt::SaveWindowPng(form->Handle(), std::string(BRANTWELL_TEST_BIN_DIR) + "/fc_picker.png");

  // New system colours show at the next paint.
  SetSysColorFunc([](int index) -> COLORREF { return index == 15 ? Rgb(200, 30, 30) : GetSysColor(index); });
  p->Perform(CM_SYSCOLORCHANGE);
  ASSERT_TRUE(pt::RunUntilIdle());
  image = pt::ReadWindow(form->Handle());
  EXPECT_EQ(at(face, 9, 9), 0xC81E1Eu);
}
