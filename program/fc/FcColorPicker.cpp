/*
 * Implements a palette drop-down control: 40 standard colours in an 8-column grid, and optionally
 * 30 system colours below them, a None row and a Default row above, and a More Colors row with a
 * custom swatch at the bottom. Layout() rebuilds every rectangle from the client rectangle on each
 * call, so CellAtPos, CellRect and Paint always agree with the current size and shown rows. Mouse
 * input turns positions into cell indexes, which drive the hot and selected state, hints, OnChange
 * and the colour dialog. Paint draws each part, removes it from the clip region, and finally fills
 * whatever is left with the background colour.
 */
#include "program/fc/FcColorPicker.h"

#include <algorithm>
#include <cstdlib>

#include "platform/user/DrawControls.h"
#include "program/fc/FcColors.h"
#include "program/fc/FcSetter.h"
#include "vcl/Application.h"
#include "vcl/Dialogs.h"
#include "vcl/HintWindow.h"
#include "vcl/Screen.h"
#include "vcl/TypInfo.h"

namespace {

// Packs the channels as a COLORREF, red in the low byte, e.g. Rgb(255, 102, 0) is 0x0066FF.
constexpr TColor Rgb(int r, int g, int b) { return r | (g << 8) | (b << 16); }

// The first 40 entries of FcPickerColors fill five rows of eight in the standard grid.
constexpr int kStandardCount = 40;
// 40 standard plus 30 system colours; the system grid holds 32 places, so its last two are dead
// space.
constexpr int kCellCount = 70;

// Keeps the DC's clip region of a paint and puts it back afterwards.
class TSavedClip {
 public:
  // GetClipRgn returns 1 only when the DC has a clip region; otherwise m_had stays false and the
  // destructor removes clipping altogether.
  explicit TSavedClip(HDC dc) : m_dc(dc), m_region(CreateRectRgn(0, 0, 0, 0)) {
    m_had = GetClipRgn(dc, m_region) == 1;
  }
  // Runs when Paint returns, so the ExcludeClipRect calls made during painting do not outlive the
  // paint.
  ~TSavedClip() {
    SelectClipRgn(m_dc, m_had ? m_region : nullptr);
    DeleteObject(m_region);
  }
  TSavedClip(const TSavedClip&) = delete;
  TSavedClip& operator=(const TSavedClip&) = delete;

 private:
  HDC m_dc;
  HRGN m_region;
  bool m_had = false;
};

// A negative n grows the rectangle, as PaintCell does to reach the one-pixel edge around a swatch.
TRect Deflate(const TRect& r, int n) { return TRect(r.Left + n, r.Top + n, r.Right - n, r.Bottom - n); }
bool Contains(const TRect& r, int x, int y) { return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom; }

}  // namespace

// Standard colours come first, row by row, then system colour constants, which stay symbolic so
// they follow the current scheme; the names serve as hint texts.
const TFcColorData FcPickerColors[70] = {
    {Rgb(0, 0, 0), "Black"},
    {Rgb(153, 51, 0), "Brown"},
    {Rgb(51, 51, 0), "Olive Green"},
    {Rgb(0, 51, 0), "Dark Green"},
    {Rgb(0, 51, 102), "Dark Teal"},
    {Rgb(0, 0, 128), "Dark Blue"},
    {Rgb(51, 51, 153), "Indigo"},
    {Rgb(51, 51, 51), "Gray 80%"},
    {Rgb(128, 0, 0), "Dark Red"},
    {Rgb(255, 102, 0), "Orange"},
    {Rgb(128, 128, 0), "Dark Yellow"},
    {Rgb(0, 128, 0), "Green"},
    {Rgb(0, 128, 128), "Teal"},
    {Rgb(0, 0, 255), "Blue"},
    {Rgb(102, 102, 153), "Blue Gray"},
    {Rgb(128, 128, 128), "Gray 50%"},
    {Rgb(255, 0, 0), "Red"},
    {Rgb(255, 153, 0), "Light Orange"},
    {Rgb(153, 204, 0), "Lime"},
    {Rgb(51, 153, 102), "Sea Green"},
    {Rgb(51, 153, 153), "Aqua"},
    {Rgb(51, 102, 255), "Light Blue"},
    {Rgb(128, 0, 128), "Violet"},
    {Rgb(153, 153, 153), "Gray 40%"},
    {Rgb(255, 0, 255), "Pink"},
    {Rgb(255, 204, 0), "Gold"},
    {Rgb(255, 255, 0), "Yellow"},
    {Rgb(0, 255, 0), "Bright Green"},
    {Rgb(0, 255, 255), "Turquoise"},
    {Rgb(0, 204, 255), "Sky Blue"},
    {Rgb(153, 51, 102), "Plum"},
    {Rgb(192, 192, 192), "Gray 25%"},
    {Rgb(255, 153, 204), "Rose"},
    {Rgb(255, 204, 153), "Tan"},
    {Rgb(255, 255, 153), "Light Yellow"},
    {Rgb(204, 255, 204), "Light Green"},
    {Rgb(204, 255, 255), "Light Turquoise"},
    {Rgb(153, 204, 255), "Pale Blue"},
    {Rgb(204, 153, 255), "Lavender"},
    {Rgb(255, 255, 255), "White"},
    {clScrollBar, "Scroll Bar"},
    {clBackground, "Background"},
    {clActiveCaption, "Active Caption"},
    {clInactiveCaption, "Inactive Caption"},
    {clMenu, "Menu"},
    {clWindow, "Window"},
    {clWindowFrame, "Window Frame"},
    {clMenuText, "Menu Text"},
    {clWindowText, "Window Text"},
    {clCaptionText, "Caption Text"},
    {clActiveBorder, "Active Border"},
    {clInactiveBorder, "Inactive Border"},
    {clAppWorkSpace, "App WorkSpace"},
    {clHighlight, "Highlight"},
    {clHighlightText, "Highlight Text"},
    {clBtnFace, "Button Face"},
    {clBtnShadow, "Button Shadow"},
    {clGrayText, "Gray Text"},
    {clBtnText, "Button Text"},
    {clInactiveCaptionText, "Inactive Caption Text"},
    {clBtnHighlight, "Button Highlight"},
    {cl3DDkShadow, "3D Dark Shadow"},
    {cl3DLight, "3D Light"},
    {clInfoText, "Info Text"},
    {clInfoBk, "Info Background"},
    {clHotLight, "Hot Light"},
    {clGradientActiveCaption, "Gradient Active Caption"},
    {clGradientInactiveCaption, "Gradient Inactive Caption"},
    {clMenuHighlight, "Menu Highlight"},
    {clMenuBar, "Menu Bar"},
};

// Captions used when the matching caption property is empty.
AnsiString FcNoColorText() { return "None"; }
AnsiString FcDefaultColorText() { return "Default"; }
AnsiString FcMoreColorsText() { return "More Colors..."; }

// Where everything is painted, from the client rectangle left by the frame.
struct TFcColorPicker::TLayout {
  TRect Client;
  // Caption row height, as CaptionHeight gives it; also the width of the square swatch at the
  // right end of a row.
  int Hc = 0;
  // Default-constructed when the row is hidden, so CellRect returns an empty rectangle for it and
  // Contains never matches it.
  TRect NoneRow, DefaultRow, BottomRow;  // empty when not shown
  int GridTop = 0;
  int CellWidth = 0, CellHeight = 0;
  int SystemTop = 0;

  // A square Hc wide at the right end of the row; CaptionPart is the rest of the row to its left.
  TRect Swatch(const TRect& row) const { return TRect(row.Right - Hc, row.Top, row.Right, row.Bottom); }
  TRect CaptionPart(const TRect& row) const { return TRect(row.Left, row.Top, row.Right - Hc, row.Bottom); }
  // Indexes below 40 use the standard grid, the rest restart at row 0 of the system grid, e.g.
  // index 45 gives base 5, row 0, column 5, at SystemTop.
  TRect Cell(int index) const {
    const int base = index < kStandardCount ? index : index - kStandardCount;
    const int r = base / 8, c = base % 8;
    const int top = index < kStandardCount ? GridTop : SystemTop;
    return Bounds(Client.Left + c * CellWidth, top + r * CellHeight, CellWidth, CellHeight);
  }
  // The band between the standard and the system grid.
  TRect Gap() const { return TRect(Client.Left, GridTop + 5 * CellHeight, Client.Right, SystemTop); }
};

// Opaque because Paint covers the whole client area itself; with visual styles the frame is drawn
// flat in the theme's frame colour, otherwise lowered.
TFcColorPicker::TFcColorPicker(TComponent* owner) : TFcBorder(owner) {
  SetControlStyle(ControlStyle() + TControlStyle{csOpaque});
  FBorderWidth = 2;
  SetColor(clWindow);
  FFlatColorAdjustment = 0;
  FBorderColor = clWindow;
  SetParentColor(false);
  if (UsesVisualStyle()) {
    FThemeFrameColor = ThemeColor(0);
    FBorderOuter = fsFlat;
    FFlatColor = FThemeFrameColor;
  } else {
    FBorderOuter = fsLowered;
  }
  AdjustSize();
}

TFcColorPicker::~TFcColorPicker() = default;

// Registers each streamed property with its getter, setter, type information for colours and
// default value.
void TFcColorPicker::DescribeClass(TClassBuilder<TFcColorPicker>& c) {
  using T = TFcColorPicker;
  c.Property("ButtonColor", &T::ButtonColor, &T::SetButtonColor).Type(ColorTypeInfo()).Default(clBtnFace);
  c.Property("CustomColorCaption", &T::CustomColorCaption, &T::SetCustomColorCaption);
  c.Property("CustomColor", &T::CustomColor, &T::SetCustomColor).Type(ColorTypeInfo()).Default(clWhite);
  c.Property("CustomColors", &T::CustomColors, &T::SetCustomColors);
  c.Property("ColorDlgOptions", &T::ColorDlgOptions, &T::SetColorDlgOptions)
      .Default(TColorDialogOptions{cdFullOpen}.Bits());
  c.Property("DefaultColor", &T::DefaultColor, &T::SetDefaultColor).Type(ColorTypeInfo()).Default(clHighlight);
  c.Property("DefaultColorCaption", &T::DefaultColorCaption, &T::SetDefaultColorCaption);
  c.Property("ShowColorHints", &T::ShowColorHints, &T::SetShowColorHints).Default(1);
  c.Property("NoColorCaption", &T::NoColorCaption, &T::SetNoColorCaption);
  c.Property("SelectedColor", &T::GetSelectedColor, &T::SetSelectedColor).Type(ColorTypeInfo()).Default(clNone);
  c.Property("ShowNoColor", &T::ShowNoColor, &T::SetShowNoColor).Default(0);
  c.Property("ShowCustomColor", &T::ShowCustomColor, &T::SetShowCustomColor).Default(0);
  c.Property("ShowDefaultColor", &T::ShowDefaultColor, &T::SetShowDefaultColor).Default(0);
  c.Property("ShowSystemColors", &T::ShowSystemColors, &T::SetShowSystemColors).Default(0);
  c.Property("OnChange", &T::OnChange);
  c.Property("AutoSize", &T::AutoSize, &T::SetAutoSize).Default(1);
  c.Property("BorderWidth", &T::BorderWidth, &T::SetBorderWidth).Default(2);
  c.Property("BorderColor", &T::BorderColor, &T::SetBorderColor).Type(ColorTypeInfo()).Default(clWindow);
  c.Property("FlatColorAdjustment", &T::FlatColorAdjustment, &T::SetFlatColorAdjustment).Default(0);
}

// E.g. a font height of -11 gives rows 23 pixels high.
int TFcColorPicker::CaptionHeight() const { return std::abs(Font()->Height()) + 12; }

// Top rows are taken from the top of the client area and the More Colors row from the bottom; what
// remains is shared by the grids.
TFcColorPicker::TLayout TFcColorPicker::Layout() {
  TLayout l;
  l.Client = ClientRect();
  l.Hc = CaptionHeight();
  const TRect& cr = l.Client;
  int y = cr.Top, grid = cr.Height();
  if (FShowNoColor) {
    l.NoneRow = TRect(cr.Left, y, cr.Right, y + l.Hc);
    y += l.Hc;
    grid -= l.Hc;
  }
  if (FShowDefaultColor) {
    l.DefaultRow = TRect(cr.Left, y, cr.Right, y + l.Hc);
    y += l.Hc;
    grid -= l.Hc;
  }
  if (FShowCustomColor) {
    grid -= l.Hc;
    l.BottomRow = TRect(cr.Left, cr.Bottom - l.Hc, cr.Right, cr.Bottom);
  }
  l.GridTop = y;
  l.CellWidth = cr.Width() / 8;
  // With system colours, nine rows (five standard, four system) share the height after an 8-pixel
  // gap, e.g. 170 pixels give (170 - 8) / 9 = 18; otherwise five rows share it, e.g. 90 / 5 = 18.
  l.CellHeight = FShowSystemColors ? (grid - 8) / 9 : grid / 5;
  // The system grid is anchored to the bottom, above the More Colors row, e.g. 170 - 4 * 18 = 98,
  // leaving the gap 90 to 98 below the standard grid.
  l.SystemTop = cr.Bottom - 4 * l.CellHeight - (FShowCustomColor ? l.Hc : 0);
  return l;
}

// Gives the rectangle of a cell or row index, empty for an index whose part is hidden or unknown.
TRect TFcColorPicker::CellRect(int index) {
  const TLayout l = Layout();
  if (index >= 0 && index < kStandardCount) return l.Cell(index);
  // System cells exist only while ShowSystemColors is set; None and Default return their rows,
  // which are already empty when hidden.
  if (index >= kStandardCount && index < kCellCount) return FShowSystemColors ? l.Cell(index) : TRect();
  switch (index) {
    case FcCellNone: return l.NoneRow;
    case FcCellDefault: return l.DefaultRow;
    case FcCellCustom: return FShowCustomColor ? l.Swatch(l.BottomRow) : TRect();
    case FcCellMoreColors: return FShowCustomColor ? l.CaptionPart(l.BottomRow) : TRect();
    default: return TRect();
  }
}

// Rows are tested before the grids, and the More Colors row splits into its swatch (FcCellCustom)
// and its caption (FcCellMoreColors).
int TFcColorPicker::CellAtPos(int x, int y) {
  const TLayout l = Layout();
  if (!Contains(l.Client, x, y)) return FcCellNothing;
  if (FShowNoColor && Contains(l.NoneRow, x, y)) return FcCellNone;
  if (FShowDefaultColor && Contains(l.DefaultRow, x, y)) return FcCellDefault;
  if (FShowCustomColor && Contains(l.BottomRow, x, y))
    return Contains(l.Swatch(l.BottomRow), x, y) ? FcCellCustom : FcCellMoreColors;
  // A client area too small for any cell hits no grid cell.
  if (l.CellWidth <= 0 || l.CellHeight <= 0) return FcCellNothing;
  for (int i = 0; i < kStandardCount; ++i)
    if (Contains(l.Cell(i), x, y)) return i;
  if (FShowSystemColors) {
    if (Contains(l.Gap(), x, y)) return FcCellDead;
    // Scans all 32 places of the four system rows so the two unused places after index 69 report
    // FcCellDead, as the gap does, rather than FcCellNothing.
    for (int i = kStandardCount; i < kStandardCount + 32; ++i)
      if (Contains(l.Cell(i), x, y)) return i < kCellCount ? i : FcCellDead;
  }
  return FcCellNothing;
}

// ---- Size -----------------------------------------------------------------------------

bool TFcColorPicker::CanAutoSize(int& width, int& height) {
  // The frame's inset, measured on a rectangle large enough to hold it.
  const TRect probe = FrameInset(TRect(0, 0, 1000, 1000));
  // The natural size is 144 by 90 inside the frame, giving 18-pixel cells in eight columns and
  // five rows; the system grid adds 80 (four rows and the gap), and each top row adds its height
  // plus one.
  const int hc = CaptionHeight();
  width = 2 * probe.Left + 144;
  height = 2 * probe.Top + 90;
  if (FShowSystemColors) height += 80;
  if (FShowNoColor) height += hc + 1;
  if (FShowDefaultColor) height += hc + 1;
  if (FShowCustomColor) height += hc;
  return true;
}

void TFcColorPicker::SetBounds(int left, int top, int width, int height) {
  // While streaming, the stored bounds are kept as they are; Loaded calls AdjustSize afterwards.
  if (FAutoSize && !ComponentState().Contains(csLoading)) CanAutoSize(width, height);
  inherited::SetBounds(left, top, width, height);
}

void TFcColorPicker::AdjustSize() {
  if (FAutoSize) SetBounds(Left(), Top(), Width(), Height());
}

void TFcColorPicker::SetAutoSize(bool value) {
  if (value == FAutoSize) return;
  FAutoSize = value;
  AdjustSize();
}

void TFcColorPicker::Loaded() {
  inherited::Loaded();
  // Puts the flat themed frame back after the streamed properties have been read, since streaming
  // may have set other border values.
  if (UsesVisualStyle()) {
    FBorderOuter = fsFlat;
    FFlatColor = FThemeFrameColor;
    FFlatColorAdjustment = 0;
  }
  AdjustSize();
}

// ---- Setters ----------------------------------------------------------------------------

FC_DEFINE_SETTER(TFcColorPicker, ButtonColor, TColor, FButtonColor, Invalidate())
FC_DEFINE_SETTER(TFcColorPicker, CustomColorCaption, const AnsiString&, FCustomColorCaption, Invalidate())
FC_DEFINE_SETTER(TFcColorPicker, NoColorCaption, const AnsiString&, FNoColorCaption, Invalidate())
FC_DEFINE_SETTER(TFcColorPicker, DefaultColorCaption, const AnsiString&, FDefaultColorCaption, Invalidate())

void TFcColorPicker::SetCustomColor(TColor value) {
  // The custom swatch is painted only when its row is shown, so only then is a repaint needed.
  FCustomColor = value;
  if (FShowCustomColor) Invalidate();
}

void TFcColorPicker::SetDefaultColor(TColor value) {
  FDefaultColor = value;
  if (FShowDefaultColor) Invalidate();
}

// Cleared again in Notification when that component is removed.
void TFcColorPicker::SetCustomColors(TFcCustomColors* value) {
  SetComponentReference(this, FCustomColors, value);
}

// The rows shown change the picker's size.
#define FC_PICKER_ROWS_SETTER(Name, Field) \
  FC_DEFINE_SETTER(TFcColorPicker, Name, bool, Field, AdjustSize(); Invalidate())

// Each row changes the height that CanAutoSize returns, hence AdjustSize before the repaint.
FC_PICKER_ROWS_SETTER(ShowCustomColor, FShowCustomColor)
FC_PICKER_ROWS_SETTER(ShowNoColor, FShowNoColor)
FC_PICKER_ROWS_SETTER(ShowDefaultColor, FShowDefaultColor)
FC_PICKER_ROWS_SETTER(ShowSystemColors, FShowSystemColors)

#undef FC_PICKER_ROWS_SETTER

// ---- Selection ----------------------------------------------------------------------------

void TFcColorPicker::SetSelectedIndex(int index) {
  // Choosing the custom colour again still notifies, because the custom colour itself may have
  // changed (as after the colour dialog) while the index stays the same.
  if (index == FSelectedIndex && index != FcCellCustom) return;
  FSelectedIndex = index;
  Invalidate();
  Change();
  // Only the custom cell also counts as a click.
  if (index == FcCellCustom) Click();
}

void TFcColorPicker::SetHotIndex(int index) {
  if (index == FHotIndex) return;
  FHotIndex = index;
  Invalidate();
}

void TFcColorPicker::Change() {
  if (OnChange) OnChange(this);
}

// Grid cells read the table, both parts of the custom row give the custom colour, and None or any
// other index gives clNone.
TColor TFcColorPicker::GetSelectedColor() const {
  if (FSelectedIndex >= 0 && FSelectedIndex < kCellCount) return FcPickerColors[FSelectedIndex].Color;
  switch (FSelectedIndex) {
    case FcCellCustom:
    case FcCellMoreColors: return FCustomColor;
    case FcCellDefault: return FDefaultColor;
    default: return clNone;
  }
}

// Maps a colour to a cell: Default first, then system cells by exact value, then standard cells by
// RGB, and otherwise the colour becomes the custom colour.
void TFcColorPicker::SetSelectedColor(TColor value) {
  if (value == clNone) {
    SetSelectedIndex(FcCellNone);
    return;
  }
  const COLORREF rgb = ColorToRGB(value);
  int index = FcCellNothing;
  // Compared by RGB, so a system constant that currently resolves to the default colour also
  // selects the Default row.
  if (FShowDefaultColor && rgb == ColorToRGB(FDefaultColor)) index = FcCellDefault;
  // System cells are matched by their symbolic value, so clWindow selects Window even when its RGB
  // equals that of White.
  if (index == FcCellNothing && FShowSystemColors)
    for (int i = kStandardCount; i < kCellCount && index == FcCellNothing; ++i)
      if (FcPickerColors[i].Color == value) index = i;
  // Standard colours are compared by RGB, e.g. Rgb(255, 0, 0) matches index 16, Red.
  if (index == FcCellNothing)
    for (int i = 0; i < kStandardCount && index == FcCellNothing; ++i)
      if (static_cast<COLORREF>(FcPickerColors[i].Color) == rgb) index = i;
  // An unlisted colour, e.g. Rgb(1, 2, 3), is stored as the custom colour and selects the custom
  // swatch.
  if (index == FcCellNothing) {
    SetCustomColor(static_cast<TColor>(rgb));
    index = FcCellCustom;
  }
  SetSelectedIndex(index);
}

// The program's colour dialog (the common dialog, which the program shows in its own skinned
// window), freed when it closes whatever the answer.
void TFcColorPicker::ShowColorDialog() {
  // The dialog is owned by the unique_ptr, so every return path frees it.
  std::unique_ptr<TColorDialog> dialog = std::make_unique<TColorDialog>(this);
  dialog->SetColor(GetSelectedColor());
  if (FCustomColors) dialog->SetCustomColors(FCustomColors->Colors());
  dialog->SetOptions(FColorDlgOptions);
  // A cancelled dialog changes neither the selection nor the custom colours.
  if (!dialog->Execute()) return;
  if (FCustomColors) FCustomColors->SetColors(dialog->CustomColors());
  SetCustomColor(dialog->Color());
  SetSelectedIndex(FcCellCustom);
}

// ---- Mouse and hints ----------------------------------------------------------------------

void TFcColorPicker::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  // Only the left button selects; every press still reaches the inherited handler.
  if (button == mbLeft) {
    const int index = CellAtPos(x, y);
    if (index == FcCellMoreColors) {
      // The hot edge is removed and painted at once, before the modal dialog takes over the
      // message loop.
      SetHotIndex(FcCellNothing);
      Repaint();
      // The press has opened the dialog: letting the button go (over the drop-down, which the
      // dialog leaves usable) is no click of the picker, which would close the drop-down with
      // the colour it had before the dialog.
      FControlState.Exclude(csClicked);
      ShowColorDialog();
    } else if (index != FcCellDead && index != FcCellNothing) {
      SetSelectedIndex(index);
    }
  }
  inherited::MouseDown(button, shift, x, y);
}

void TFcColorPicker::MouseMove(TShiftState shift, int x, int y) {
  if (FShowColorHints) UpdateHint(x, y);
  const int index = CellAtPos(x, y);
  // Dragging with the left button held selects each cell passed over; More Colors is left out, so
  // a drag never opens the dialog.
  if (shift.Contains(ssLeft)) {
    if (index != FcCellMoreColors && index != FcCellDead && index != FcCellNothing) SetSelectedIndex(index);
  } else {
    // Dead space shows no hot cell.
    SetHotIndex(index == FcCellDead ? FcCellNothing : index);
  }
  inherited::MouseMove(shift, x, y);
}

void TFcColorPicker::UpdateHint(int x, int y) {
  const int index = CellAtPos(x, y);
  const bool designing = ComponentState().Contains(csDesigning);
  const bool appActive = GetActiveWindow() != nullptr;
  // Only non-negative indexes, which are entries of FcPickerColors, get a hint, and none is shown
  // while designing or when the program has no active window.
  if (index < 0 || designing || !appActive) {
    HideHint();
    return;
  }
  // Made on first use with the application's hint window class when one is set, and dropped in
  // Notification when it is removed.
  if (!FHintWindow) {
    FHintWindow = Application && Application->HintWindowClass ? Application->HintWindowClass(this)
                                                               : new THintWindow(this);
    FHintWindow->SetColor(Application ? Application->HintColor() : clInfoBk);
  }
  const AnsiString text = FcPickerColors[index].Name;
  FHintWindow->Font()->Assign(Font());
  // The screen width limits how wide the hint may wrap; 4096 stands in when there is no screen
  // object.
  TRect r = FHintWindow->CalcHintRect(Screen ? Screen->Width() : 4096, text);
  const TRect cell = CellRect(index);
  // The hint sits 4 pixels right of the cell's left edge and 12 below its bottom, in screen
  // coordinates.
  const TPoint at = ClientToScreen(TPoint(cell.Left + 4, cell.Bottom + 12));
  r = Bounds(at.X, at.Y, r.Width(), r.Height());
  // Moving within one cell keeps the same position, so a hint already shown there is not activated
  // again.
  if (FHintWindow->HandleAllocated() && IsWindowVisible(FHintWindow->Handle()) && FHintWindow->Left() == r.Left &&
      FHintWindow->Top() == r.Top)
    return;
  FHintWindow->ActivateHint(r, text);
}

void TFcColorPicker::HideHint() {
  if (FHintWindow && FHintWindow->HandleAllocated() && IsWindowVisible(FHintWindow->Handle())) {
    ShowWindow(FHintWindow->Handle(), SW_HIDE);
    Invalidate();
  }
}

// Shows the hint for the cell under the cursor on entry, without waiting for the first move.
void TFcColorPicker::CMMouseEnter(TCMMouseEnterLeave& m) {
  inherited::CMMouseEnter(m);
  if (ComponentState().Contains(csDesigning) || !FShowColorHints) return;
  POINT p{};
  GetCursorPos(&p);
  const TPoint local = ScreenToClient(p);
  UpdateHint(local.X, local.Y);
}

void TFcColorPicker::CMMouseLeave(TCMMouseEnterLeave& m) {
  inherited::CMMouseLeave(m);
  SetHotIndex(FcCellNothing);
  HideHint();
}

void TFcColorPicker::CMFontChanged(TMessage& m) {
  inherited::CMFontChanged(m);
  AdjustSize();
  Invalidate();
}

void TFcColorPicker::CMSysColorChange(TMessage& m) {
  inherited::CMSysColorChange(m);
  Invalidate();
}

// Both references point to components that may be freed elsewhere; clearing them keeps later calls
// from using them.
void TFcColorPicker::Notification(TComponent* component, TOperation operation) {
  inherited::Notification(component, operation);
  if (operation != opRemove) return;
  if (component == FCustomColors) FCustomColors = nullptr;
  if (component == FHintWindow) FHintWindow = nullptr;
}

// ---- Painting -------------------------------------------------------------------------------

void TFcColorPicker::Exclude(const TRect& r) { ExcludeClipRect(Canvas()->Handle(), r.Left, r.Top, r.Right, r.Bottom); }

// Inside PaintCell the swatch is already excluded from clipping, so the fill only paints the ring
// around it before the highlight frame.
void TFcColorPicker::MarkSelected(const TRect& r) {
  TCanvas* canvas = Canvas();
  canvas->Brush()->SetColor(clWindow);
  canvas->FillRect(r);
  canvas->Brush()->SetColor(clHighlight);
  canvas->FrameRect(r);
}

// Paints a swatch 4 pixels inside the cell with a raised edge, then the selected or hot marking of
// the whole cell; each painted part is excluded so the final background fill leaves it alone.
void TFcColorPicker::PaintCell(const TRect& cell, TColor color, int index, bool system) {
  TCanvas* canvas = Canvas();
  const TRect swatch = Deflate(cell, 4);
  canvas->Brush()->SetColor(color);
  canvas->FillRect(swatch);
  TRect edge = Deflate(swatch, -1);
  DrawEdge(canvas->Handle(), edge.AsRect(), BDR_RAISEDOUTER, BF_RECT | BF_FLAT);
  // Excludes the swatch together with its edge, so MarkSelected and the hot edge below paint only
  // around it.
  Exclude(Deflate(swatch, -1));
  if (index == FSelectedIndex) {
    MarkSelected(cell);
    Exclude(cell);
  } else if (index == FHotIndex) {
    TRect r = cell;
    // Standard and system cells are drawn with different DrawEdge flags.
    DrawEdge(canvas->Handle(), r.AsRect(), BDR_RAISEDOUTER, system ? 0x580F : 0x480F);
    Exclude(cell);
  }
}

// Framed 3 pixels inside the given rectangle in the flat frame colour, filled with the button
// colour, caption centred.
void TFcColorPicker::PaintCaptionButton(const TRect& rect, const AnsiString& caption) {
  TCanvas* canvas = Canvas();
  const TRect outline = Deflate(rect, 3);
  canvas->Brush()->SetColor(FFlatColor);
  canvas->FrameRect(outline);
  const TRect inside = Deflate(outline, 1);
  canvas->Brush()->SetColor(FButtonColor);
  canvas->FillRect(inside);
  const TSize text = canvas->TextExtent(caption);
  canvas->TextRect(inside, inside.Left + (inside.Width() - text.cx) / 2, inside.Top + (inside.Height() - text.cy) / 2,
                   caption);
  Exclude(outline);
}

// Every part is painted and then excluded from the clip region, so the closing background fill
// reaches only the space left between them.
void TFcColorPicker::Paint() {
  inherited::Paint();
  TCanvas* canvas = Canvas();
  canvas->Font()->Assign(Font());
  HDC dc = canvas->Handle();
  // Restores the DC's clip region when Paint returns, undoing all exclusions.
  TSavedClip clip(dc);
  const TLayout l = Layout();

  if (FShowNoColor) {
    const TRect& row = l.NoneRow;
    if (FSelectedIndex == FcCellNone) {
      MarkSelected(row);
    } else if (FHotIndex == FcCellNone) {
      TRect r = row;
      DrawEdge(dc, r.AsRect(), BDR_RAISEDOUTER, 0x580F);
    }
    PaintCaptionButton(row, FNoColorCaption.empty() ? FcNoColorText() : FNoColorCaption);
    Exclude(row);
  }
  if (FShowDefaultColor) {
    const TRect& row = l.DefaultRow;
    const TRect swatch = l.Swatch(row);
    // The swatch is a cell of its own; its hot state belongs to the whole row.
    const int hot = FHotIndex;
    // PaintCell sees no hot index, so the swatch gets no hot edge of its own; FHotIndex is
    // restored right after.
    FHotIndex = FcCellNothing;
    PaintCell(swatch, FDefaultColor, FcCellDefault, false);
    FHotIndex = hot;
    // The hot edge of the Default row is drawn only when the row is not selected.
    if (FSelectedIndex != FcCellDefault && FHotIndex == FcCellDefault) {
      TRect r = row;
      DrawEdge(dc, r.AsRect(), BDR_RAISEDOUTER, 0x500F);
    }
    PaintCaptionButton(l.CaptionPart(row), FDefaultColorCaption.empty() ? FcDefaultColorText() : FDefaultColorCaption);
    Exclude(row);
  }
  if (FShowCustomColor) {
    const TRect& row = l.BottomRow;
    // Painted as the FcCellCustom cell, so selecting the custom colour marks this swatch.
    PaintCell(l.Swatch(row), FCustomColor, FcCellCustom, true);
    if (FHotIndex == FcCellMoreColors) {
      TRect r = l.CaptionPart(row);
      DrawEdge(dc, r.AsRect(), BDR_RAISEDOUTER, 0x500F);
    }
    PaintCaptionButton(l.CaptionPart(row), FCustomColorCaption.empty() ? FcMoreColorsText() : FCustomColorCaption);
    Exclude(row);
  }
  // Cells are skipped when the client area is too small to give them a size.
  if (l.CellWidth > 0 && l.CellHeight > 0) {
    for (int i = 0; i < kStandardCount; ++i) PaintCell(l.Cell(i), FcPickerColors[i].Color, i, false);
    if (FShowSystemColors) {
      // The separator sits 4 pixels into the 8-pixel gap between the grids, and is excluded so the
      // background fill keeps it.
      const int y = l.GridTop + 5 * l.CellHeight + 4;
      canvas->Pen()->SetColor(clBtnShadow);
      canvas->MoveTo(l.Client.Left + 3, y);
      canvas->LineTo(l.Client.Right - 3, y);
      Exclude(TRect(l.Client.Left + 3, y, l.Client.Right - 3, y + 1));
      for (int i = kStandardCount; i < kCellCount; ++i) PaintCell(l.Cell(i), FcPickerColors[i].Color, i, true);
    }
  }
  // Covers only what no part excluded, e.g. the gaps around swatches and unused pixels from
  // rounding the cell size down.
  canvas->Brush()->SetColor(Color());
  canvas->FillRect(l.Client);
}
