// What the list view paints of selected items: the full-row highlight of a report row leaves
// the check box and the icon of the first column in sight; border selection frames a selected
// picture in the selection's colour and outlines the others in the outline colour.

#include <gtest/gtest.h>

#include "platform/comctl/ListView.h"
#include "platform/comctl/tests/NotifyRecorder.h"
#include "platform/testing/Pictures.h"

namespace {

using namespace platform;
namespace pt = platform::testing;

class ListViewPaintTest : public comctltest::ComctlTest {};

// A COLORREF keeps red in its low byte and blue in its third byte, while the pixels read back from
// a window are compared as 0xRRGGBB, so the two outer bytes are swapped. For example, RGB(0x10,
// 0x20, 0x30) is 0x302010 and becomes 0x102030, the value test two expects for the outline.
uint32_t Rgb(COLORREF c) { return (c & 0xFF) << 16 | (c & 0xFF00) | ((c >> 16) & 0xFF); }

// How many pixels of `rect` have exactly `colour` (0xRRGGBB), and how many do not.
std::pair<int, int> CountColour(const pt::Image& image, const RECT& rect, uint32_t colour) {
  // The rectangle is half-open, right and bottom excluded. An empty or inverted rectangle gives
  // {0, 0}. The top byte of each pixel is masked off, so alpha never decides a match.
  int same = 0, other = 0;
  for (int y = rect.top; y < rect.bottom; ++y)
    for (int x = rect.left; x < rect.right; ++x) ((image.At(x, y) & 0xFFFFFF) == colour ? same : other)++;
  return {same, other};
}

// The same checks run twice, once with LVS_EX_FULLROWSELECT and once without. Only the second
// column's highlight is expected to differ between the two passes.
TEST_F(ListViewPaintTest, ASelectedRowKeepsItsCheckBoxAndIcon) {
  comctltest::ParentWindow parent(420, 200);
  for (const DWORD extra : {DWORD{LVS_EX_FULLROWSELECT}, DWORD{0}}) {
    SCOPED_TRACE(extra ? "full row" : "label only");
    // LVS_SHOWSELALWAYS keeps the selection drawn while the list lacks the focus. That unfocused
    // highlight is the COLOR_BTNFACE colour checked below.
    HWND list = CreateWindowExW(0, WC_LISTVIEWW, u"", WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SHOWSELALWAYS, 10, 10,
                                360, 150, parent.hwnd, nullptr, nullptr, nullptr);
    ListView_SetExtendedListViewStyle(list, LVS_EX_CHECKBOXES | extra);
    // One solid green 16 by 16 picture makes the icon. Green differs from the highlight colour, so
    // the icon's pixels count as "other" in CountColour.
    HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR32, 1, 1);
    HDC screen = GetDC(nullptr);
    HBITMAP picture = CreateCompatibleBitmap(screen, 16, 16);
    HDC dc = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(dc, picture);
    RECT whole{0, 0, 16, 16};
    HBRUSH green = CreateSolidBrush(RGB(0x20, 0xA0, 0x30));
    FillRect(dc, &whole, green);
    // The DC's old bitmap goes back in before the picture is given to ImageList_Add. The GDI
    // objects are then freed, leaving only the image list.
    SelectObject(dc, old);
    ImageList_Add(images, picture, nullptr);
    DeleteObject(green);
    DeleteDC(dc);
    DeleteObject(picture);
    ReleaseDC(nullptr, screen);
    ListView_SetImageList(list, images, LVSIL_SMALL);
    LVCOLUMNW column{};
    column.mask = LVCF_WIDTH;
    // Both columns are 160 pixels wide, so the second column spans x 160 to 320 of the row. The
    // probe at 200 to 300 lies wholly inside it.
    column.cx = 160;
    ListView_InsertColumn(list, 0, &column);
    ListView_InsertColumn(list, 1, &column);
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_IMAGE;
    item.pszText = const_cast<LPWSTR>(u"row");
    for (int i = 0; i < 2; ++i) {
      item.iItem = i;
      ListView_InsertItem(list, &item);
      ListView_SetItemText(list, i, 1, const_cast<LPWSTR>(u"more"));
    }
    // Row 0 is both checked and selected, so its check box shows a mark drawn over the highlight.
    ListView_SetCheckState(list, 0, TRUE);
    ListView_SetItemState(list, 0, LVIS_SELECTED, LVIS_SELECTED);
    InvalidateRect(list, nullptr, TRUE);
    UpdateWindow(list);
    const pt::Image image = pt::ReadWindow(list);
    const uint32_t highlight = Rgb(GetSysColor(COLOR_BTNFACE));  // selected, not focused

    RECT icon{}, label{}, bounds{};
    // LVM_GETITEMRECT reads which part to measure from the rectangle's left field, and wParam 0
    // names row 0.
    icon.left = LVIR_ICON;
    SendMessageW(list, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&icon));
    ListView_GetItemRect(list, 0, &label, LVIR_LABEL);
    ListView_GetItemRect(list, 0, &bounds, LVIR_BOUNDS);
    // The strip between the row's left edge and the icon, inset two pixels, is where the check box
    // lies. More than 20 pixels there must differ from the highlight.
    const RECT box{bounds.left + 2, bounds.top + 2, icon.left, bounds.bottom - 2};
    EXPECT_GT(CountColour(image, box, highlight).second, 20) << "the check box is drawn";
    EXPECT_GT(CountColour(image, icon, highlight).second, 100) << "the icon is drawn";
    // The label is highlighted; the second column too with a full-row selection.
    EXPECT_GT(CountColour(image, label, highlight).first, 100);
    const RECT second{bounds.left + 200, bounds.top + 1, bounds.left + 300, bounds.bottom - 1};
    // With full-row selection the second column shares the highlight. Label-only selection must
    // leave none of the highlight colour there.
    if (extra) EXPECT_GT(CountColour(image, second, highlight).first, 100);
    else EXPECT_EQ(CountColour(image, second, highlight).first, 0);
    // Each pass makes and destroys its own list, so the second pass starts without the first
    // pass's styles or items.
    DestroyWindow(list);
    ImageList_Destroy(images);
  }
}

TEST_F(ListViewPaintTest, BorderSelectionFramesTheSelectedPictureAndOutlinesTheOthers) {
  comctltest::ParentWindow parent(420, 200);
  HWND list = CreateWindowExW(0, WC_LISTVIEWW, u"", WS_CHILD | WS_VISIBLE | LVS_ICON | LVS_SHOWSELALWAYS, 10, 10, 360,
                              150, parent.hwnd, nullptr, nullptr, nullptr);
  ListView_SetExtendedListViewStyle(list, LVS_EX_BORDERSELECT);
  // The 32 by 32 picture is never filled in. Only the pixel at the icon rectangle's corner, where
  // the frame is drawn, is read.
  HIMAGELIST images = ImageList_Create(32, 32, ILC_COLOR32, 1, 1);
  HDC screen = GetDC(nullptr);
  HBITMAP picture = CreateCompatibleBitmap(screen, 32, 32);
  ImageList_Add(images, picture, nullptr);
  DeleteObject(picture);
  ReleaseDC(nullptr, screen);
  ListView_SetImageList(list, images, LVSIL_NORMAL);
  // 0x102030 after Rgb, so an outlined picture's corner must match 0x102030u exactly.
  ListView_SetOutlineColor(list, RGB(0x10, 0x20, 0x30));
  LVITEMW item{};
  item.mask = LVIF_TEXT | LVIF_IMAGE;
  item.pszText = const_cast<LPWSTR>(u"picture");
  for (int i = 0; i < 2; ++i) {
    item.iItem = i;
    ListView_InsertItem(list, &item);
  }
  ListView_SetItemState(list, 0, LVIS_SELECTED, LVIS_SELECTED);
  InvalidateRect(list, nullptr, TRUE);
  UpdateWindow(list);
  pt::Image image = pt::ReadWindow(list);
  // The lambda captures `image` by reference, so after repaint() replaces it, corner reads the new
  // capture. It returns the top-left pixel of a row's icon rectangle with alpha masked off.
  auto corner = [&](int row) {
    RECT icon{};
    icon.left = LVIR_ICON;
    SendMessageW(list, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&icon));
    return image.At(icon.left, icon.top) & 0xFFFFFF;
  };
  // The selected picture is framed in the unfocused selection colour; the unselected one, on the
  // next line, in the outline colour.
  EXPECT_EQ(corner(0), Rgb(GetSysColor(COLOR_BTNFACE)));  // selected, the list not focused
  EXPECT_EQ(corner(1), 0x102030u);
  // The pointer over the other picture frames it in the hot colour; once the pointer has left
  // the list, the frame is the outline again.
  RECT second{};
  second.left = LVIR_ICON;
  SendMessageW(list, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&second));
  // Sending the move to the centre of row 1's icon makes that row hot. The ASSERT stops the test
  // here if it does not, since the frame checks below depend on it.
  SendMessageW(list, WM_MOUSEMOVE, 0, MAKELPARAM((second.left + second.right) / 2, (second.top + second.bottom) / 2));
  ASSERT_EQ(SendMessageW(list, LVM_GETHOTITEM, 0, 0), 1);
  const auto repaint = [&] {
    InvalidateRect(list, nullptr, TRUE);
    UpdateWindow(list);
    image = pt::ReadWindow(list);
  };
  repaint();
  EXPECT_EQ(corner(1), Rgb(GetSysColor(COLOR_HOTLIGHT)));
  // WM_MOUSELEAVE must clear the hot item to -1 before the repaint, so the frame falls back to the
  // outline colour.
  SendMessageW(list, WM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(SendMessageW(list, LVM_GETHOTITEM, 0, 0), -1);
  repaint();
  EXPECT_EQ(corner(1), 0x102030u);
  DestroyWindow(list);
  ImageList_Destroy(images);
}

}  // namespace
