// The list view through its messages: rows, columns and the header child, the four views'
// geometry, selection by mouse and keys with their notifications, owner data, check boxes,
// groups, work areas, label editing, drag detection, custom and owner draw, insert marks.

#include "platform/comctl/ListView.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <functional>

#include "platform/comctl/OwnerDraw.h"
#include "platform/comctl/tests/NotifyRecorder.h"
#include "platform/kernel/Unicode.h"
#include "platform/testing/Pictures.h"
#include "platform/user/InputSink.h"
#include "platform/user/ScrollBars.h"

namespace {

using namespace platform;
using comctltest::Heard;
using comctltest::ParentWindow;
namespace pt = platform::testing;

// Each test gets a fresh 420 by 320 parent and the `list` handle it makes. TearDown destroys the
// list before the parent and the base class.
class ListViewTest : public comctltest::ComctlTest {
 protected:
  void SetUp() override {
    ComctlTest::SetUp();
    parent = std::make_unique<ParentWindow>(420, 320);
    // describe packs each notification into a Heard record. For NMLISTVIEW codes, action holds
    // uChanged and wParam the row. lParam holds the new state in its low 32 bits and the old state
    // above them. oldItem carries iSubItem, which is the column for LVN_COLUMNCLICK. The checks at
    // the check-box and header tests read these fields back.
    parent->describe = [](NMHDR* header, Heard* h) {
      switch (header->code) {
        case LVN_ITEMCHANGING: case LVN_ITEMCHANGED: case LVN_INSERTITEM: case LVN_DELETEITEM:
        case LVN_COLUMNCLICK: case LVN_BEGINDRAG: case LVN_BEGINRDRAG: {
          auto* nm = reinterpret_cast<NMLISTVIEW*>(header);
          h->action = nm->uChanged;
          h->wParam = static_cast<WPARAM>(nm->iItem);
          h->lParam = static_cast<LPARAM>(nm->uNewState) | (static_cast<LPARAM>(nm->uOldState) << 32);
          h->oldItem = reinterpret_cast<void*>(static_cast<intptr_t>(nm->iSubItem));
          break;
        }
        case NM_CLICK: case NM_DBLCLK: case NM_RCLICK: case LVN_ITEMACTIVATE: {
          auto* nm = reinterpret_cast<NMITEMACTIVATE*>(header);
          h->wParam = static_cast<WPARAM>(nm->iItem);
          break;
        }
        // For an owner-data range change the record keeps the first row in wParam, the last row in
        // lParam and the new state in action.
        case LVN_ODSTATECHANGED: {
          auto* nm = reinterpret_cast<NMLVODSTATECHANGE*>(header);
          h->wParam = static_cast<WPARAM>(nm->iFrom);
          h->lParam = nm->iTo;
          h->action = nm->uNewState;
          break;
        }
        case LVN_ODCACHEHINT: {
          auto* nm = reinterpret_cast<NMLVCACHEHINT*>(header);
          h->wParam = static_cast<WPARAM>(nm->iFrom);
          h->lParam = nm->iTo;
          break;
        }
        default: break;
      }
    };
  }
  void TearDown() override {
    // Some tests destroy the list themselves, so the handle is checked before it is destroyed
    // again.
    if (IsWindow(list)) DestroyWindow(list);
    parent.reset();
    ComctlTest::TearDown();
  }

  // The list is made with control id 7. EXPECT_NE only records a failure, so a null handle is
  // still returned to the test.
  HWND MakeList(DWORD style, int width = 300, int height = 200) {
    list = CreateWindowExW(0, WC_LISTVIEWW, u"", WS_CHILD | WS_VISIBLE | style, 10, 10, width, height, parent->hwnd,
                           reinterpret_cast<HMENU>(7), nullptr, nullptr);
    EXPECT_NE(list, nullptr);
    return list;
  }
  int AddColumn(const std::u16string& text, int width, int fmt = LVCFMT_LEFT) {
    LVCOLUMNW c{};
    c.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
    c.pszText = const_cast<LPWSTR>(text.c_str());
    c.cx = width;
    c.fmt = fmt;
    // The new column goes after the header's existing sections. Without a header the index is 0.
    return ListView_InsertColumn(list, ListView_GetHeader(list) ? Header_GetItemCount(ListView_GetHeader(list)) : 0, &c);
  }
  // The default position, 0x7FFFFFFF, lies past any row, so the item is appended. The return value
  // is the list's answer: the new index, or -1 when refused.
  int AddItem(const std::u16string& text, LPARAM data = 0, int at = 0x7FFFFFFF) {
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = at;
    item.pszText = const_cast<LPWSTR>(text.c_str());
    item.lParam = data;
    return ListView_InsertItem(list, &item);
  }
  void SetSub(int row, int sub, const std::u16string& text) {
    ListView_SetItemText(list, row, sub, const_cast<LPWSTR>(text.c_str()));
  }
  // The buffer holds 511 characters plus the terminator. The 300-character label in the editing
  // test fits whole.
  std::u16string Text(int row, int sub = 0) {
    char16_t buffer[512] = {};
    ListView_GetItemText(list, row, sub, buffer, 512);
    return buffer;
  }
  // The centre of one part of a row, in client coordinates; the label by default.
  POINT Center(int row, int code = LVIR_LABEL) {
    RECT r{};
    ListView_GetItemRect(list, row, &r, code);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  // The click is made in screen coordinates from the client point. Pump then delivers the
  // resulting messages before the test looks.
  void ClickAt(POINT client, pt::MouseButton button = pt::MouseButton::Left) {
    pt::Click(pt::ScreenPoint(list, client.x, client.y), button);
    Pump();
  }
  std::vector<int> Selected() {
    std::vector<int> out;
    for (int i = ListView_GetNextItem(list, -1, LVNI_SELECTED); i >= 0; i = ListView_GetNextItem(list, i, LVNI_SELECTED))
      out.push_back(i);
    return out;
  }
  // A click with Ctrl and/or Shift held.
  void ClickWith(POINT client, bool ctrl, bool shift) {
    if (ctrl) platform::detail::InjectKey(VK_CONTROL, true);
    if (shift) platform::detail::InjectKey(VK_SHIFT, true);
    pt::Click(pt::ScreenPoint(list, client.x, client.y));
    if (shift) platform::detail::InjectKey(VK_SHIFT, false);
    if (ctrl) platform::detail::InjectKey(VK_CONTROL, false);
    Pump();
  }
  // The same wrapping as ClickWith, around one press and release of `key`.
  void Key(int key, bool shift = false, bool ctrl = false) {
    if (ctrl) platform::detail::InjectKey(VK_CONTROL, true);
    if (shift) platform::detail::InjectKey(VK_SHIFT, true);
    platform::detail::InjectKey(key, true, true);
    platform::detail::InjectKey(key, false, true);
    if (shift) platform::detail::InjectKey(VK_SHIFT, false);
    if (ctrl) platform::detail::InjectKey(VK_CONTROL, false);
    Pump();
  }
  // Images of `size` pixels in distinct colours.
  static HIMAGELIST MakeImages(int size, int count) {
    HIMAGELIST images = ImageList_Create(size, size, ILC_COLOR32, count, 1);
    static const COLORREF colours[] = {RGB(0xD0, 0x40, 0x30), RGB(0x30, 0x90, 0x40), RGB(0x30, 0x60, 0xC0),
                                       RGB(0xE0, 0xB0, 0x20), RGB(0x80, 0x40, 0xA0)};
    HDC screen = GetDC(nullptr);
    for (int i = 0; i < count; ++i) {
      HDC mem = CreateCompatibleDC(screen);
      HBITMAP bitmap = CreateCompatibleBitmap(screen, size, size);
      HGDIOBJ old = SelectObject(mem, bitmap);
      RECT r{0, 0, size, size};
      HBRUSH back = CreateSolidBrush(RGB(0xFF, 0xFF, 0xFF));
      FillRect(mem, &r, back);
      DeleteObject(back);
      RECT inner{2, 2, size - 2, size - 2};
      HBRUSH brush = CreateSolidBrush(colours[i % 5]);
      FillRect(mem, &inner, brush);
      DeleteObject(brush);
      SelectObject(mem, old);
      DeleteDC(mem);
      ImageList_AddMasked(images, bitmap, RGB(0xFF, 0xFF, 0xFF));
      DeleteObject(bitmap);
    }
    ReleaseDC(nullptr, screen);
    return images;
  }
  // Without the environment variable read here nothing is written, so saving pictures is optional
  // and never fails a test.
  void Save(const char* name) {
    const char* dir = std::getenv("BRANTWELL_PICTURES");
    if (!dir) return;
    pt::SaveWindowPng(parent->hwnd, std::string(dir) + "/" + name + ".png");
  }

  std::unique_ptr<ParentWindow> parent;
  HWND list = nullptr;
};

// ---- report view --------------------------------------------------------------------------

TEST_F(ListViewTest, ReportViewMakesItsHeaderAndLaysRowsBelowIt) {
  // Rows go under the header, and column offsets add up: 120 + 60 + 80 gives the 260-pixel row
  // width checked below.
  MakeList(LVS_REPORT | LVS_SHOWSELALWAYS);
  HWND header = ListView_GetHeader(list);
  ASSERT_NE(header, nullptr);
  EXPECT_TRUE(IsWindowVisible(header));
  EXPECT_EQ(AddColumn(u"Name", 120), 0);
  EXPECT_EQ(AddColumn(u"Size", 60, LVCFMT_RIGHT), 1);
  EXPECT_EQ(AddColumn(u"Kind", 80), 2);
  EXPECT_EQ(Header_GetItemCount(header), 3);
  for (int i = 0; i < 30; ++i) {
    const int row = AddItem(u"file " + Utf8ToUtf16(std::to_string(i)), 100 + i);
    EXPECT_EQ(row, i);
    SetSub(row, 1, Utf8ToUtf16(std::to_string(i * 10)) + u" KB");
    SetSub(row, 2, u"video");
  }
  EXPECT_EQ(ListView_GetItemCount(list), 30);
  EXPECT_EQ(Text(3, 1), u"30 KB");
  RECT headerRect{};
  GetWindowRect(header, &headerRect);
  const int headerHeight = headerRect.bottom - headerRect.top;
  EXPECT_GT(headerHeight, 10);
  RECT first{};
  ASSERT_TRUE(ListView_GetItemRect(list, 0, &first, LVIR_BOUNDS));
  // Row 0 starts right where the header ends, so its top equals the header's height.
  EXPECT_EQ(first.top, headerHeight);
  EXPECT_EQ(first.right - first.left, 260);
  RECT cell{};
  ASSERT_TRUE(ListView_GetSubItemRect(list, 2, 1, LVIR_BOUNDS, &cell));
  // Column 1 spans 120 to 180 because column 0 is 120 wide and column 1 is 60.
  EXPECT_EQ(cell.left, 120);
  EXPECT_EQ(cell.right, 180);
  EXPECT_EQ(ListView_GetColumnWidth(list, 2), 80);

  // Hit tests: a label, a sub-item, below the rows.
  LVHITTESTINFO hit{};
  hit.pt = Center(4);
  EXPECT_EQ(ListView_HitTest(list, &hit), 4);
  EXPECT_EQ(hit.flags, LVHT_ONITEMLABEL);
  // x 150 lies within column 1 (120 to 180) on row 0's first line, so the sub-item hit test
  // answers row 0, column 1.
  hit.pt = POINT{150, first.top + 1};
  EXPECT_EQ(ListView_SubItemHitTest(list, &hit), 0);
  EXPECT_EQ(hit.iSubItem, 1);

  // A click selects and focuses, with ITEMCHANGING/ITEMCHANGED and NM_CLICK.
  SetFocus(list);
  // Clearing the record first means Last and Codes see only what the click causes.
  parent->heard.clear();
  ClickAt(Center(2));
  EXPECT_EQ(Selected(), std::vector<int>{2});
  EXPECT_EQ(ListView_GetNextItem(list, -1, LVNI_FOCUSED), 2);
  const Heard* changed = parent->Last(LVN_ITEMCHANGED);
  ASSERT_NE(changed, nullptr);
  EXPECT_EQ(changed->wParam, 2u);
  EXPECT_EQ(parent->Codes({NM_CLICK}).size(), 1u);
  Save("listview-report");
}

TEST_F(ListViewTest, RowsStartBelowTheHeightTheHeaderAnswers) {
  MakeList(LVS_REPORT);
  AddColumn(u"Name", 100);
  AddItem(u"a");
  // A subclassed header answering 30 pixels moves the rows.
  HWND header = ListView_GetHeader(list);
  // The procedure is a captureless lambda turned into a plain function pointer by unary +, so the
  // previous procedure must live in a static to be reached from it.
  static WNDPROC previous = nullptr;
  previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(header, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(
      +[](HWND h, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
        const LRESULT r = CallWindowProcW(previous, h, msg, w, l);
        // The header's own layout runs first. Then its height is forced to 30 and the space left
        // for rows is shifted by the difference. For example, a 20-pixel answer moves prc->top
        // down by 10 more.
        if (msg == HDM_LAYOUT) {
          auto* layout = reinterpret_cast<HDLAYOUT*>(l);
          layout->prc->top += 30 - layout->pwpos->cy;
          layout->pwpos->cy = 30;
        }
        return r;
      })));
  // A size change makes the list lay out its header again through the subclassed procedure, so row
  // 0 must then start at 30.
  SetWindowPos(list, nullptr, 0, 0, 300, 201, SWP_NOMOVE | SWP_NOZORDER);
  RECT r{};
  ListView_GetItemRect(list, 0, &r, LVIR_BOUNDS);
  EXPECT_EQ(r.top, 30);
}


// ---- the other views --------------------------------------------------------------------

TEST_F(ListViewTest, IconViewsLayOutByTheSpacingAndWrapLabels) {
  MakeList(LVS_ICON | LVS_AUTOARRANGE | LVS_SHOWSELALWAYS, 300, 220);
  HIMAGELIST large = MakeImages(32, 5), small = MakeImages(16, 5);
  ListView_SetImageList(list, large, LVSIL_NORMAL);
  ListView_SetImageList(list, small, LVSIL_SMALL);
  for (int i = 0; i < 7; ++i) {
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_IMAGE;
    item.iItem = i;
    std::u16string text = i == 1 ? u"A caption long enough to wrap onto more than two lines of the label" : u"Clip " + Utf8ToUtf16(std::to_string(i));
    item.pszText = text.data();
    item.iImage = i % 5;
    ListView_InsertItem(list, &item);
  }
  // Spacing of 90 by 80: across 300 pixels rows 0 to 2 can share a line, so row 1 sits level with
  // row 0 and row 3 lies lower.
  ListView_SetIconSpacing(list, 90, 80);
  EXPECT_EQ(ListView_GetItemSpacing(list, FALSE), static_cast<DWORD>(MAKELONG(90, 80)));
  // 300 pixels hold three cells of 90 (the scroll bar may take some).
  POINT p0{}, p1{}, p3{};
  ListView_GetItemPosition(list, 0, &p0);
  ListView_GetItemPosition(list, 1, &p1);
  ListView_GetItemPosition(list, 3, &p3);
  EXPECT_EQ(p1.y, p0.y);
  EXPECT_GT(p3.y, p0.y);
  RECT icon{}, label{};
  ListView_GetItemRect(list, 1, &icon, LVIR_ICON);
  ListView_GetItemRect(list, 1, &label, LVIR_LABEL);
  EXPECT_GE(label.top, icon.bottom);
  const int twoLines = label.bottom - label.top;
  // Focused, the long label unfolds whole.
  SetFocus(list);
  // Focusing row 1 unfolds its long label, so the label rectangle must grow past the height
  // measured while it was unfocused.
  ListView_SetItemState(list, 1, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
  ListView_GetItemRect(list, 1, &label, LVIR_LABEL);
  EXPECT_GT(label.bottom - label.top, twoLines);
  ListView_SetItemState(list, 2, LVIS_SELECTED, LVIS_SELECTED);
  ListView_SetHotItem(list, 4);
  RECT view{};
  ASSERT_TRUE(ListView_GetViewRect(list, &view));
  EXPECT_GE(view.bottom, p3.y);
  Pump();
  Save("listview-icon");
  // Small icons: a row of cells; list: columns top to bottom.
  SetWindowLongPtrW(list, GWL_STYLE, (GetWindowLongPtrW(list, GWL_STYLE) & ~LVS_TYPEMASK) | LVS_SMALLICON);
  ListView_GetItemPosition(list, 0, &p0);
  ListView_GetItemPosition(list, 1, &p1);
  EXPECT_EQ(p0.y, p1.y);
  EXPECT_GT(p1.x, p0.x);
  Pump();
  Save("listview-smallicon");
  SetWindowLongPtrW(list, GWL_STYLE, (GetWindowLongPtrW(list, GWL_STYLE) & ~LVS_TYPEMASK) | LVS_LIST);
  ListView_GetItemPosition(list, 0, &p0);
  ListView_GetItemPosition(list, 1, &p1);
  EXPECT_EQ(p0.x, p1.x);
  EXPECT_GT(p1.y, p0.y);
  Pump();
  Save("listview-list");
  // The header may not exist outside report view, and when it does it must be hidden.
  EXPECT_EQ(ListView_GetHeader(list) ? IsWindowVisible(ListView_GetHeader(list)) : FALSE, FALSE);
  DestroyWindow(list);
  ImageList_Destroy(large);
  ImageList_Destroy(small);
}

// ---- selection ----------------------------------------------------------------------------

TEST_F(ListViewTest, ClicksWithCtrlAndShiftAndKeysSelectAsWindowsDoes) {
  MakeList(LVS_REPORT);
  AddColumn(u"Name", 200);
  for (int i = 0; i < 12; ++i) AddItem(u"row " + Utf8ToUtf16(std::to_string(i)));
  SetFocus(list);
  struct Step {
    const char* what;
    std::function<void()> act;
    std::vector<int> selected;
    int focused;
  };
  // Each step acts, then the selection and focus are checked. The anchor comes from the plain
  // click on row 2 and stays there through the Ctrl clicks, so Shift-click on row 7 selects 2 to
  // 7. Ctrl-click on row 2 unselects it yet moves the focus there. Typing "row 1" then "1" builds
  // "row 11", which matches row 11 alone.
  const std::vector<Step> steps = {
      {"click", [&] { ClickAt(Center(2)); }, {2}, 2},
      {"ctrl click adds", [&] { ClickWith(Center(5), true, false); }, {2, 5}, 5},
      {"ctrl click removes", [&] { ClickWith(Center(2), true, false); }, {5}, 2},
      {"shift click from the anchor", [&] { ClickWith(Center(7), false, true); }, {2, 3, 4, 5, 6, 7}, 7},
      {"down", [&] { Key(VK_DOWN); }, {8}, 8},
      {"shift end", [&] { Key(VK_END, true); }, {8, 9, 10, 11}, 11},
      {"home", [&] { Key(VK_HOME); }, {0}, 0},
      {"ctrl down moves the focus only", [&] { Key(VK_DOWN, false, true); }, {0}, 1},
      {"ctrl space selects the focused", [&] { Key(VK_SPACE, false, true); }, {0, 1}, 1},
      {"type ahead", [&] { pt::TypeText(u"row 1"); Pump(); pt::TypeText(u"1"); Pump(); }, {11}, 11},
      {"click right of the columns clears", [&] { ClickAt(POINT{250, 30}); }, {}, 11},
  };
  // The steps share one list, so each starts from the state the one before it left.
  for (const Step& step : steps) {
    step.act();
    EXPECT_EQ(Selected(), step.selected) << step.what;
    EXPECT_EQ(ListView_GetNextItem(list, -1, LVNI_FOCUSED), step.focused) << step.what;
  }
  // The last step clicked at x 250, right of the 200-pixel column. That cleared the selection,
  // though the focus stayed on row 11.
  EXPECT_EQ(ListView_GetSelectedCount(list), 0u);
}

TEST_F(ListViewTest, SingleSelectionKeepsOneRowAndChangingMayBeRefused) {
  MakeList(LVS_REPORT | LVS_SINGLESEL);
  AddColumn(u"Name", 200);
  for (int i = 0; i < 4; ++i) AddItem(u"row");
  // In single-selection mode selecting row 2 unselects row 0.
  ListView_SetItemState(list, 0, LVIS_SELECTED, LVIS_SELECTED);
  ListView_SetItemState(list, 2, LVIS_SELECTED, LVIS_SELECTED);
  EXPECT_EQ(Selected(), std::vector<int>{2});
  // Setting handled makes the list use the return value. TRUE for row 3 refuses its
  // LVN_ITEMCHANGING, so SetItemState returns FALSE and row 2 keeps the selection.
  parent->onNotify = [](NMHDR* header, bool* handled) -> LRESULT {
    if (header->code != LVN_ITEMCHANGING) return 0;
    *handled = true;
    return reinterpret_cast<NMLISTVIEW*>(header)->iItem == 3;  // row 3 may not change
  };
  EXPECT_FALSE(ListView_SetItemState(list, 3, LVIS_SELECTED, LVIS_SELECTED));
  EXPECT_EQ(Selected(), std::vector<int>{2});
}

TEST_F(ListViewTest, ActivationReturnAndDoubleClickNotify) {
  MakeList(LVS_REPORT);
  AddColumn(u"Name", 200);
  for (int i = 0; i < 3; ++i) AddItem(u"row");
  SetFocus(list);
  ClickAt(Center(1));
  parent->heard.clear();
  Key(VK_RETURN);
  // Codes filters the heard codes to the given set in the order they came. Return gives
  // LVN_KEYDOWN first, then NM_RETURN, then LVN_ITEMACTIVATE.
  EXPECT_EQ(parent->Codes({NM_RETURN, LVN_ITEMACTIVATE, LVN_KEYDOWN}),
            (std::vector<UINT>{LVN_KEYDOWN, NM_RETURN, LVN_ITEMACTIVATE}));
  parent->heard.clear();
  // The double-click must give NM_DBLCLK before the activation, and activate row 2, the row under
  // the pointer.
  pt::DoubleClick(pt::ScreenPoint(list, Center(2).x, Center(2).y));
  Pump();
  const auto codes = parent->Codes({NM_DBLCLK, LVN_ITEMACTIVATE});
  ASSERT_EQ(codes.size(), 2u);
  EXPECT_EQ(codes[0], NM_DBLCLK);
  EXPECT_EQ(parent->Last(LVN_ITEMACTIVATE)->wParam, 2u);
}

// ---- owner data ---------------------------------------------------------------------------

TEST_F(ListViewTest, OwnerDataKeepsOnlyCountSelectionAndFocusOf100000Rows) {
  int answered = 0;
  // The parent answers every text: "row N" for the first column and "row N / S" for sub-item S. It
  // copies at most cchTextMax - 1 characters, then a terminator. A search is answered with row 9
  // only for the exact text "row 9"; handled makes the return value count.
  parent->onNotify = [&](NMHDR* header, bool* handled) -> LRESULT {
    if (header->code == LVN_GETDISPINFOW) {
      auto* nm = reinterpret_cast<NMLVDISPINFOW*>(header);
      ++answered;
      if (nm->item.mask & LVIF_TEXT) {
        const std::u16string text = u"row " + Utf8ToUtf16(std::to_string(nm->item.iItem)) +
                                    (nm->item.iSubItem ? u" / " + Utf8ToUtf16(std::to_string(nm->item.iSubItem)) : u"");
        const size_t n = std::min(text.size(), static_cast<size_t>(nm->item.cchTextMax - 1));
        std::copy_n(text.data(), n, nm->item.pszText);
        nm->item.pszText[n] = 0;
      }
      if (nm->item.mask & LVIF_IMAGE) nm->item.iImage = 0;
    }
    if (header->code == LVN_ODFINDITEMW) {
      *handled = true;
      auto* nm = reinterpret_cast<NMLVFINDITEMW*>(header);
      return std::u16string(nm->lvfi.psz ? nm->lvfi.psz : u"") == u"row 9" ? 9 : -1;
    }
    return 0;
  };
  MakeList(LVS_REPORT | LVS_OWNERDATA);
  AddColumn(u"Name", 150);
  AddColumn(u"More", 100);
  ListView_SetItemCount(list, 100000);
  EXPECT_EQ(ListView_GetItemCount(list), 100000);
  EXPECT_EQ(Text(99999), u"row 99999");
  EXPECT_EQ(Text(5, 1), u"row 5 / 1");
  // An owner-data list keeps no items of its own, so inserting one is refused with -1.
  EXPECT_EQ(AddItem(u"not possible"), -1);

  // Painting asks for a cache hint of the rows in view first.
  parent->heard.clear();
  InvalidateRect(list, nullptr, TRUE);
  UpdateWindow(list);
  const Heard* hint = parent->Last(LVN_ODCACHEHINT);
  ASSERT_NE(hint, nullptr);
  EXPECT_EQ(hint->wParam, 0u);
  // The hint covers rows 0 to the count per page, the last possibly partly shown row included,
  // before any row is asked for its text.
  EXPECT_EQ(hint->lParam, ListView_GetCountPerPage(list));

  // End, then a shift range: the range is reported whole.
  SetFocus(list);
  ClickAt(Center(0));
  Key(VK_END);
  // End scrolls so the last page fills the view: the top row is 100000 minus the count per page.
  EXPECT_EQ(ListView_GetTopIndex(list), 100000 - ListView_GetCountPerPage(list));
  EXPECT_EQ(ListView_GetNextItem(list, -1, LVNI_FOCUSED), 99999);
  parent->heard.clear();
  // Row 99990 is scrolled into view first, because Center works from its client rectangle.
  ListView_EnsureVisible(list, 99990, FALSE);
  ClickWith(Center(99990), false, true);
  // The Shift range from the focused row 99999 back to 99990 comes as one LVN_ODSTATECHANGED from
  // 99990 to 99999. That covers 10 rows.
  const Heard* range = parent->Last(LVN_ODSTATECHANGED);
  ASSERT_NE(range, nullptr);
  EXPECT_EQ(range->wParam, 99990u);
  EXPECT_EQ(range->lParam, 99999);
  EXPECT_EQ(range->action, LVIS_SELECTED);
  EXPECT_EQ(ListView_GetSelectedCount(list), 10u);
  EXPECT_EQ(ListView_GetNextItem(list, 99995, LVNI_SELECTED), 99996);

  // Setting every row's state is one LVN_ITEMCHANGED of row -1.
  parent->heard.clear();
  // Row -1 stands for every row, and a mask with state 0 clears the selection from all of them.
  ListView_SetItemState(list, -1, 0, LVIS_SELECTED);
  ASSERT_NE(parent->Last(LVN_ITEMCHANGED), nullptr);
  EXPECT_EQ(static_cast<int>(parent->Last(LVN_ITEMCHANGED)->wParam), -1);
  EXPECT_EQ(ListView_GetSelectedCount(list), 0u);

  // Searching asks the parent.
  LVFINDINFOW find{};
  find.flags = LVFI_STRING;
  find.psz = u"row 9";
  EXPECT_EQ(ListView_FindItem(list, -1, &find), 9);

  // A smaller count drops the states beyond it.
  ListView_SetItemCountEx(list, 50, LVSICF_NOINVALIDATEALL);
  EXPECT_EQ(ListView_GetItemCount(list), 50);
  EXPECT_EQ(ListView_GetNextItem(list, -1, LVNI_FOCUSED), -1);
  EXPECT_GT(answered, 0);
}

// ---- check boxes --------------------------------------------------------------------------

TEST_F(ListViewTest, CheckBoxesAreStateImagesToggledByClickAndSpace) {
  MakeList(LVS_REPORT);
  ListView_SetExtendedListViewStyle(list, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
  AddColumn(u"Name", 200);
  for (int i = 0; i < 3; ++i) AddItem(u"row");
  // A check box is state image 1 when clear and 2 when checked. Each new row starts at 1, and the
  // list supplies the state image list itself.
  EXPECT_EQ(ListView_GetItemState(list, 0, LVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(1));
  EXPECT_NE(ListView_GetImageList(list, LVSIL_STATE), nullptr);
  EXPECT_FALSE(ListView_GetCheckState(list, 1));
  // A click on the box toggles it without selecting the row.
  LVHITTESTINFO hit{};
  RECT bounds{};
  ListView_GetItemRect(list, 1, &bounds, LVIR_BOUNDS);
  // Ten pixels in from the row's left edge lies on the check box, before the first column's label.
  POINT box{bounds.left + 10, (bounds.top + bounds.bottom) / 2};
  hit.pt = box;
  EXPECT_EQ(ListView_HitTest(list, &hit), 1);
  EXPECT_EQ(hit.flags, LVHT_ONITEMSTATEICON);
  parent->heard.clear();
  ClickAt(box);
  EXPECT_TRUE(ListView_GetCheckState(list, 1));
  const Heard* changed = parent->Last(LVN_ITEMCHANGED);
  ASSERT_NE(changed, nullptr);
  EXPECT_EQ(changed->action, LVIF_STATE);
  // The low 32 bits of lParam hold the new state, as described by SetUp, and its state image must
  // be 2, the checked box.
  EXPECT_EQ(static_cast<UINT>(changed->lParam & 0xFFFFFFFF) & LVIS_STATEIMAGEMASK, INDEXTOSTATEIMAGEMASK(2));
  EXPECT_TRUE(Selected().empty());
  // Space toggles the focused row.
  SetFocus(list);
  // Only the focus is set, not the selection, so Space acts on row 2's box.
  ListView_SetItemState(list, 2, LVIS_FOCUSED, LVIS_FOCUSED);
  Key(VK_SPACE);
  EXPECT_TRUE(ListView_GetCheckState(list, 2));
  Key(VK_SPACE);
  EXPECT_FALSE(ListView_GetCheckState(list, 2));
  // A display answer without the state image in its mask hides the row's box.
  Pump();
  Save("listview-checks");
}

TEST_F(ListViewTest, OwnerDataCheckBoxesComeFromTheParent) {
  // The parent gives even rows state image 2 and odd rows 1. For row 3 it answers a state mask of
  // 0, so the list has no state image to draw.
  parent->onNotify = [](NMHDR* header, bool*) -> LRESULT {
    if (header->code != LVN_GETDISPINFOW) return 0;
    auto* nm = reinterpret_cast<NMLVDISPINFOW*>(header);
    if (nm->item.mask & LVIF_TEXT) std::copy_n(u"row", 4, nm->item.pszText);
    if (nm->item.mask & LVIF_STATE) {
      nm->item.state = INDEXTOSTATEIMAGEMASK(nm->item.iItem % 2 == 0 ? 2 : 1);
      nm->item.stateMask = nm->item.iItem == 3 ? 0 : LVIS_STATEIMAGEMASK;  // row 3 shows no box
    }
    return 0;
  };
  MakeList(LVS_REPORT | LVS_OWNERDATA);
  ListView_SetExtendedListViewStyle(list, LVS_EX_CHECKBOXES);
  AddColumn(u"Name", 150);
  ListView_SetItemCount(list, 6);
  EXPECT_TRUE(ListView_GetCheckState(list, 0));
  EXPECT_FALSE(ListView_GetCheckState(list, 1));
  InvalidateRect(list, nullptr, TRUE);
  UpdateWindow(list);
  const pt::Image image = pt::ReadWindow(list);
  // The count covers a 16-pixel strip from two pixels right of the row's left edge, where the box
  // would be, across the row's height. It counts every pixel that is not white.
  auto darkPixels = [&](int row) {
    RECT bounds{};
    ListView_GetItemRect(list, row, &bounds, LVIR_BOUNDS);
    int dark = 0;
    for (int y = bounds.top; y < bounds.bottom; ++y)
      for (int x = bounds.left + 2; x < bounds.left + 18; ++x) dark += (image.At(x, y) & 0xFFFFFF) != 0xFFFFFF;
    return dark;
  };
  EXPECT_GT(darkPixels(1), 10);
  EXPECT_EQ(darkPixels(3), 0);
  // The parent keeps the marks: Space changes nothing by itself.
  SetFocus(list);
  ListView_SetItemState(list, 1, LVIS_FOCUSED, LVIS_FOCUSED);
  parent->heard.clear();
  Key(VK_SPACE);
  // With owner data the parent keeps the marks. No LVN_ITEMCHANGED that reports a state change may
  // carry state image bits in its new state.
  for (const Heard& h : parent->heard)
    if (h.code == LVN_ITEMCHANGED) EXPECT_EQ(h.action & LVIF_STATE ? (h.lParam & LVIS_STATEIMAGEMASK) : 0, 0);
}

// ---- groups -------------------------------------------------------------------------------

TEST_F(ListViewTest, GroupsOrderRowsAndHideWhatHasNoKnownGroup) {
  MakeList(LVS_REPORT, 300, 260);
  AddColumn(u"Name", 200);
  // Rows 0 and 2 go to group 1, rows 1 and 4 to group 2. Row 3 asks for group 7, which is never
  // added.
  const int groupOf[] = {1, 2, 1, 7, 2};
  for (int i = 0; i < 5; ++i) {
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_GROUPID;
    item.iItem = i;
    std::u16string text = u"row " + Utf8ToUtf16(std::to_string(i));
    item.pszText = text.data();
    item.iGroupId = groupOf[i];
    ListView_InsertItem(list, &item);
  }
  auto addGroup = [&](int id, const char16_t* header, UINT state = 0) {
    LVGROUP g{};
    g.cbSize = sizeof g;
    g.mask = LVGF_HEADER | LVGF_GROUPID | LVGF_STATE | LVGF_SUBTITLE;
    g.pszHeader = const_cast<LPWSTR>(header);
    g.iGroupId = id;
    g.stateMask = 0xFF;
    g.state = state;
    // The subtitle lives only inside the lambda, which is long enough for ListView_InsertGroup to
    // read it.
    std::u16string subtitle = u"subtitle";
    g.pszSubtitle = subtitle.data();
    return ListView_InsertGroup(list, -1, &g);
  };
  EXPECT_EQ(addGroup(1, u"Videos"), 0);
  EXPECT_EQ(addGroup(2, u"Photos"), 1);
  EXPECT_EQ(addGroup(2, u"again"), -1);  // ids are unique
  // Enabling answers 1 when group view changes and 0 when it was already on.
  EXPECT_EQ(ListView_EnableGroupView(list, TRUE), 1);
  EXPECT_EQ(ListView_EnableGroupView(list, TRUE), 0);
  // Group 1's rows (0, 2) come first, then group 2's (1, 4); row 3 has no known group.
  RECT r0{}, r2{}, r1{}, r3{};
  ASSERT_TRUE(ListView_GetItemRect(list, 0, &r0, LVIR_BOUNDS));
  ASSERT_TRUE(ListView_GetItemRect(list, 2, &r2, LVIR_BOUNDS));
  ASSERT_TRUE(ListView_GetItemRect(list, 1, &r1, LVIR_BOUNDS));
  // Rows of one group are stacked with no gap, so row 2's top meets row 0's bottom.
  EXPECT_EQ(r2.top, r0.bottom);
  EXPECT_GT(r1.top, r2.bottom);  // the second group's header lies between
  // A row whose group is unknown gets no rectangle while groups are shown.
  EXPECT_FALSE(ListView_GetItemRect(list, 3, &r3, LVIR_BOUNDS));
  Pump();
  Save("listview-groups");
  // Collapsed: the header stays, the rows go; hidden: both go.
  LVGROUP change{};
  change.cbSize = sizeof change;
  change.mask = LVGF_STATE;
  change.stateMask = LVGS_COLLAPSED;
  change.state = LVGS_COLLAPSED;
  ListView_SetGroupInfo(list, 1, &change);
  EXPECT_EQ(ListView_GetGroupState(list, 1, 0xFF), LVGS_COLLAPSED);
  // Collapsing group 1 takes its rows out of the layout, so row 0 has no rectangle and row 1 moves
  // up.
  EXPECT_FALSE(ListView_GetItemRect(list, 0, &r0, LVIR_BOUNDS));
  RECT r1c{};
  ASSERT_TRUE(ListView_GetItemRect(list, 1, &r1c, LVIR_BOUNDS));
  EXPECT_LT(r1c.top, r1.top);
  // Removing group 1 answers 0; its rows keep group id 1 with no such group, so they stay out of
  // view.
  EXPECT_EQ(ListView_RemoveGroup(list, 1), 0);
  EXPECT_FALSE(ListView_GetItemRect(list, 0, &r0, LVIR_BOUNDS));  // its rows now have no known group
  ListView_EnableGroupView(list, FALSE);
  // With group view off every row is laid out again, row 3 included.
  EXPECT_TRUE(ListView_GetItemRect(list, 3, &r3, LVIR_BOUNDS));
}

// ---- work areas -----------------------------------------------------------------------------

TEST_F(ListViewTest, EachWorkAreaIsArrangedOnItsOwn) {
  MakeList(LVS_ICON | LVS_AUTOARRANGE, 300, 220);
  ListView_SetIconSpacing(list, 60, 60);
  for (int i = 0; i < 4; ++i) AddItem(u"item");
  // The first area is 120 wide, so 60-pixel cells fit two to a line. Row 2 starts the second line,
  // 60 below row 0.
  RECT areas[2] = {{0, 0, 120, 200}, {150, 0, 300, 200}};
  ListView_SetWorkAreas(list, 2, areas);
  UINT count = 0;
  ListView_GetNumberOfWorkAreas(list, &count);
  EXPECT_EQ(count, 2u);
  // Rows without a position go to the first area, two cells a line.
  POINT p[4];
  for (int i = 0; i < 4; ++i) ListView_GetItemPosition(list, i, &p[i]);
  for (int i = 0; i < 4; ++i) EXPECT_LT(p[i].x, 120) << i;
  EXPECT_EQ(p[2].y, p[0].y + 60);
  // A row placed in the second area is arranged there, from that area's corner.
  SetWindowLongPtrW(list, GWL_STYLE, GetWindowLongPtrW(list, GWL_STYLE) & ~static_cast<LONG_PTR>(LVS_AUTOARRANGE));
  ListView_SetItemPosition(list, 3, 200, 100);
  ListView_GetItemPosition(list, 3, &p[3]);
  EXPECT_GE(p[3].x, 150);
  // Placed at (200, 100), inside the second area, row 3 ends up at or right of that area's left
  // edge of 150 and on its first line.
  EXPECT_LT(p[3].y, 60);
}

// ---- label editing --------------------------------------------------------------------------

TEST_F(ListViewTest, LabelEditsInAnEditChildAndReportsTheWholeText) {
  MakeList(LVS_REPORT | LVS_EDITLABELS);
  AddColumn(u"Name", 200);
  AddItem(u"first");
  AddItem(u"second");
  std::u16string ended;
  bool endedNull = false;
  parent->onNotify = [&](NMHDR* header, bool* handled) -> LRESULT {
    if (header->code == LVN_ENDLABELEDITW) {
      auto* nm = reinterpret_cast<NMLVDISPINFOW*>(header);
      endedNull = nm->item.pszText == nullptr;
      // Handled with TRUE accepts the edit. A null text, which Escape gives, is recorded as empty,
      // and endedNull keeps the difference.
      ended = nm->item.pszText ? nm->item.pszText : u"";
      *handled = true;
      return TRUE;
    }
    return 0;
  };
  HWND edit = ListView_EditLabel(list, 1);
  ASSERT_NE(edit, nullptr);
  // The edit child the list makes carries control id 1.
  EXPECT_EQ(GetWindowLongPtrW(edit, GWLP_ID), 1);
  EXPECT_EQ(ListView_GetEditControl(list), edit);
  // 300 characters check that the whole text reaches the parent and the label, not a shortened
  // copy.
  const std::u16string longText(300, u'x');
  SetWindowTextW(edit, longText.c_str());
  Key(VK_RETURN);
  EXPECT_EQ(ended, longText);
  EXPECT_EQ(Text(1), longText);
  EXPECT_EQ(ListView_GetEditControl(list), nullptr);
  EXPECT_FALSE(IsWindow(edit));
  // Escape cancels: the parent hears a null text and the label stays.
  edit = ListView_EditLabel(list, 0);
  ASSERT_NE(edit, nullptr);
  SetWindowTextW(edit, u"changed");
  Key(VK_ESCAPE);
  EXPECT_TRUE(endedNull);
  EXPECT_EQ(Text(0), u"first");
  // A refused begin makes no editor.
  parent->onNotify = [](NMHDR* header, bool* handled) -> LRESULT {
    *handled = header->code == LVN_BEGINLABELEDITW;
    return *handled;
  };
  EXPECT_EQ(ListView_EditLabel(list, 0), nullptr);
  parent->onNotify = nullptr;
  // A slow second click on the selected label opens the editor after the double-click time.
  SetFocus(list);
  // The first click selects row 0; the clock is moved past the double-click time so the second
  // click is not a double-click.
  ClickAt(Center(0));
  pt::AdvanceClock(GetDoubleClickTime() + 10);
  Pump();
  ClickAt(Center(0));
  // The editor does not open on the second click itself. It opens only after another double-click
  // time has passed without a further click.
  EXPECT_EQ(ListView_GetEditControl(list), nullptr);
  pt::AdvanceClock(GetDoubleClickTime() + 10);
  Pump();
  EXPECT_NE(ListView_GetEditControl(list), nullptr);
  Save("listview-edit");
  // Row -1 ends the edit in progress, and the edit control goes.
  SendMessageW(list, LVM_EDITLABELW, static_cast<WPARAM>(-1), 0);
  EXPECT_EQ(ListView_GetEditControl(list), nullptr);
}

// ---- drag ---------------------------------------------------------------------------------

TEST_F(ListViewTest, BeginDragOnceThePointerLeavesTheDragSquare) {
  MakeList(LVS_REPORT);
  AddColumn(u"Name", 200);
  for (int i = 0; i < 3; ++i) AddItem(u"row");
  const POINT at = Center(1);
  // A move of exactly SM_CXDRAG pixels stays inside the drag square and starts nothing. One pixel
  // more starts the drag of row 1.
  const int cx = GetSystemMetrics(SM_CXDRAG);
  pt::MouseDown(pt::ScreenPoint(list, at.x, at.y));
  pt::MouseMove(pt::ScreenPoint(list, at.x + cx, at.y));
  Pump();
  EXPECT_EQ(parent->Last(LVN_BEGINDRAG), nullptr);
  pt::MouseMove(pt::ScreenPoint(list, at.x + cx + 1, at.y));
  Pump();
  const Heard* drag = parent->Last(LVN_BEGINDRAG);
  ASSERT_NE(drag, nullptr);
  EXPECT_EQ(drag->wParam, 1u);
  // Once the drag has begun the list no longer holds the capture, and the release makes no
  // NM_CLICK.
  EXPECT_NE(GetCapture(), list);
  pt::MouseUp(pt::ScreenPoint(list, at.x + cx + 1, at.y));
  Pump();
  EXPECT_EQ(parent->Codes({NM_CLICK}).size(), 0u);
  // The drag image shows the row.
  POINT corner{};
  HIMAGELIST image = ListView_CreateDragImage(list, 1, &corner);
  ASSERT_NE(image, nullptr);
  int w = 0, h = 0;
  ImageList_GetIconSize(image, &w, &h);
  RECT bounds{};
  ListView_GetItemRect(list, 1, &bounds, LVIR_BOUNDS);
  // The drag image's corner is at the row's top, and the image is as tall as the row's bounds.
  EXPECT_EQ(corner.y, bounds.top);
  EXPECT_EQ(h, bounds.bottom - bounds.top);
  ImageList_Destroy(image);
}

TEST_F(ListViewTest, MarqueeSelectsTheIconsItCrosses) {
  MakeList(LVS_ICON | LVS_AUTOARRANGE, 300, 200);
  // Cells of 70 across 300 pixels put four icons on a line, so rows 2 and 3 are the first line's
  // last two cells.
  ListView_SetIconSpacing(list, 70, 60);
  for (int i = 0; i < 8; ++i) AddItem(u"icon");
  // From the empty space right of the last cell of the first line, down-left over the first
  // line's last two cells.
  POINT p2{}, p3{};
  ListView_GetItemPosition(list, 2, &p2);
  ListView_GetItemPosition(list, 3, &p3);
  RECT r3{};
  ListView_GetItemRect(list, 3, &r3, LVIR_BOUNDS);
  // x = p3.x + 69 is inside row 3's cell but right of its icon and label. From there the rectangle
  // runs down-left to the middle of row 2's cell, near the bottom of row 3's bounds.
  const POINT from{p3.x + 69, 2};
  const POINT to{p2.x + 35, r3.bottom - 2};
  EXPECT_LT(Selected().size(), 1u);
  pt::Drag(pt::ScreenPoint(list, from.x, from.y), pt::ScreenPoint(list, to.x, to.y), 6);
  Pump();
  EXPECT_EQ(Selected(), (std::vector<int>{2, 3}));
}

// ---- custom and owner draw ------------------------------------------------------------------

TEST_F(ListViewTest, CustomDrawStagesAndOwnerDrawnRows) {
  MakeList(LVS_REPORT);
  AddColumn(u"Name", 100);
  AddColumn(u"More", 100);
  AddItem(u"a");
  AddItem(u"b");
  std::vector<std::pair<DWORD, int>> stages;
  // Sub-item stages are recorded with their column, other stages with their row. PREPAINT asks for
  // item and post-paint stages. Row 0 asks for sub-item stages and so gets no item post-paint; row
  // 1 asks for post-paint. That gives the sequence in `expected`. Every item paints with red text.
  parent->onNotify = [&](NMHDR* header, bool* handled) -> LRESULT {
    if (header->code != NM_CUSTOMDRAW) return 0;
    auto* cd = reinterpret_cast<NMLVCUSTOMDRAW*>(header);
    stages.emplace_back(cd->nmcd.dwDrawStage, cd->nmcd.dwDrawStage & CDDS_SUBITEM ? cd->iSubItem : static_cast<int>(cd->nmcd.dwItemSpec));
    *handled = true;
    if (cd->nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW | CDRF_NOTIFYPOSTPAINT;
    if (cd->nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
      cd->clrText = RGB(255, 0, 0);
      return cd->nmcd.dwItemSpec == 0 ? CDRF_NOTIFYSUBITEMDRAW : CDRF_NOTIFYPOSTPAINT;
    }
    return CDRF_DODEFAULT;
  };
  InvalidateRect(list, nullptr, TRUE);
  UpdateWindow(list);
  const std::vector<std::pair<DWORD, int>> expected = {
      {CDDS_PREPAINT, 0},
      {CDDS_ITEMPREPAINT, 0},
      {CDDS_SUBITEM | CDDS_ITEMPREPAINT, 0},
      {CDDS_SUBITEM | CDDS_ITEMPREPAINT, 1},
      {CDDS_ITEMPREPAINT, 1},
      {CDDS_ITEMPOSTPAINT, 1},
      {CDDS_POSTPAINT, 0},
  };
  EXPECT_EQ(stages, expected);
  // Red text from the item answer.
  const pt::Image image = pt::ReadWindow(list);
  bool red = false;
  RECT label{};
  ListView_GetItemRect(list, 1, &label, LVIR_LABEL);
  for (int y = label.top; y < label.bottom; ++y)
    for (int x = label.left; x < label.right; ++x) {
      const uint32_t px = image.At(x, y);
      // Anti-aliased text blends into the background, so "red" is any pixel with a strong red part
      // and weak green and blue parts, not exact 0xFF0000.
      red = red || (((px >> 16) & 0xFF) > 150 && ((px >> 8) & 0xFF) < 90 && (px & 0xFF) < 90);
    }
  EXPECT_TRUE(red);
  parent->onNotify = nullptr;

  DestroyWindow(list);
  MakeList(LVS_REPORT | LVS_OWNERDRAWFIXED);
  AddColumn(u"Name", 100);
  AddItem(u"a", 11);
  AddItem(u"b", 22);
  ListView_SetItemState(list, 1, LVIS_SELECTED, LVIS_SELECTED);
  // The parent's procedure is replaced by a captureless lambda, so the drawn records and the
  // previous procedure must be statics.
  static std::vector<DRAWITEMSTRUCT> drawn;
  drawn.clear();
  static WNDPROC previous = nullptr;
  previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(parent->hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(
      +[](HWND h, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
        if (msg == WM_DRAWITEM) {
          drawn.push_back(*reinterpret_cast<DRAWITEMSTRUCT*>(l));
          return TRUE;
        }
        return CallWindowProcW(previous, h, msg, w, l);
      })));
  InvalidateRect(list, nullptr, TRUE);
  UpdateWindow(list);
  // The old procedure is put back before the checks, so a failed ASSERT cannot leave the parent
  // subclassed.
  SetWindowLongPtrW(parent->hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[0].CtlType, ODT_LISTVIEW);
  EXPECT_EQ(drawn[1].itemID, 1u);
  // itemData is the lParam given when row 1 was added.
  EXPECT_EQ(drawn[1].itemData, 22u);
  EXPECT_TRUE(drawn[1].itemState & ODS_SELECTED);
}

TEST_F(ListViewTest, NoBackgroundColourLeavesTheParentsPixels) {
  MakeList(LVS_REPORT, 200, 100);
  AddColumn(u"Name", 100);
  ListView_SetBkColor(list, CLR_NONE);
  ListView_SetTextBkColor(list, CLR_NONE);
  EXPECT_EQ(ListView_GetBkColor(list), CLR_NONE);
  // The parent paints its face colour; the empty list leaves it.
  RedrawWindow(parent->hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  const pt::Image image = pt::ReadWindow(list);
  // (100, 80) lies below the header in an empty list. Where the face colour is the value tested,
  // the pixel must match it. In any case it must not be white.
  EXPECT_EQ(image.At(100, 80) & 0xFFFFFF, GetSysColor(COLOR_BTNFACE) == RGB(0xD4, 0xD0, 0xC8) ? 0xD4D0C8u : image.At(100, 80) & 0xFFFFFF);
  EXPECT_NE(image.At(100, 80) & 0xFFFFFF, 0xFFFFFFu);
}

// ---- scrolling, columns, sorting, insert marks --------------------------------------------

TEST_F(ListViewTest, WheelScrollBarAndEnsureVisibleMoveTheTopRow) {
  MakeList(LVS_REPORT, 300, 200);
  AddColumn(u"Name", 200);
  for (int i = 0; i < 100; ++i) AddItem(u"row");
  EXPECT_EQ(ListView_GetTopIndex(list), 0);
  // One notch down scrolls three rows.
  SendMessageW(list, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
  EXPECT_EQ(ListView_GetTopIndex(list), 3);
  SendMessageW(list, WM_VSCROLL, SB_PAGEDOWN, 0);
  // A page down moves the top row by the count per page.
  EXPECT_EQ(ListView_GetTopIndex(list), 3 + ListView_GetCountPerPage(list));
  SCROLLINFO info{sizeof info, SIF_POS, 0, 0, 0, 0, 0};
  GetScrollInfo(list, SB_VERT, &info);
  EXPECT_EQ(info.nPos, ListView_GetTopIndex(list));
  ListView_EnsureVisible(list, 90, FALSE);
  // A row below the view is scrolled up to the bottom line. For example, with 10 rows per page,
  // row 90 is shown last with row 81 at the top.
  EXPECT_EQ(ListView_GetTopIndex(list), 91 - ListView_GetCountPerPage(list));
  ListView_EnsureVisible(list, 2, FALSE);
  // A row above the view becomes the top row.
  EXPECT_EQ(ListView_GetTopIndex(list), 2);
}

TEST_F(ListViewTest, ColumnWidthsAutoSizeAndSortingByCompare) {
  MakeList(LVS_REPORT, 400, 200);
  AddColumn(u"Name", 50);
  AddColumn(u"A much longer caption", 20);
  AddItem(u"short", 3);
  AddItem(u"a considerably longer label", 1);
  AddItem(u"mid size", 2);
  ListView_SetColumnWidth(list, 0, LVSCW_AUTOSIZE);
  const int fitted = ListView_GetColumnWidth(list, 0);
  EXPECT_GT(fitted, 100);
  // LVSCW_AUTOSIZE_USEHEADER on the last column stretches it to the client's right edge, so its
  // width is the client width less column 0's fitted width.
  ListView_SetColumnWidth(list, 1, LVSCW_AUTOSIZE_USEHEADER);  // the last column fills the rest
  RECT client{};
  GetClientRect(list, &client);
  EXPECT_EQ(ListView_GetColumnWidth(list, 1), client.right - fitted);
  LVCOLUMNW column{};
  char16_t caption[64] = {};
  column.mask = LVCF_TEXT | LVCF_WIDTH;
  column.pszText = caption;
  column.cchTextMax = 64;
  ASSERT_TRUE(ListView_GetColumn(list, 1, &column));
  EXPECT_EQ(std::u16string(caption), u"A much longer caption");
  // The compare subtracts the items' lParams, 3, 1 and 2, so the rows end in ascending lParam
  // order.
  ListView_SortItems(list, [](LPARAM a, LPARAM b, LPARAM) { return static_cast<int>(a - b); }, 0);
  EXPECT_EQ(Text(0), u"a considerably longer label");
  EXPECT_EQ(Text(2), u"short");
}

TEST_F(ListViewTest, InsertMarkHitTestsInReportAndIconViews) {
  struct Case {
    DWORD view;
    int row;     // the point is taken near this row's bounds
    int dx, dy;  // from the bounds' centre, in parts of the size
    int item;
    bool after;
  };
  // The point is moved a third of the row's size from its centre. In report view, up gives
  // "before" and down "after". In icon view, left gives "before" and right "after".
  const Case cases[] = {
      {LVS_REPORT, 2, 0, -1, 2, false}, {LVS_REPORT, 2, 0, 1, 2, true}, {LVS_REPORT, 0, 0, -1, 0, false},
      {LVS_ICON, 1, -1, 0, 1, false},   {LVS_ICON, 1, 1, 0, 1, true},   {LVS_ICON, 4, 1, 0, 4, true},
  };
  for (const Case& c : cases) {
    // Each case makes its own list and destroys it at the end of the pass.
    MakeList(c.view | LVS_AUTOARRANGE, 300, 220);
    if (c.view == LVS_REPORT) AddColumn(u"Name", 200);
    ListView_SetIconSpacing(list, 70, 70);
    for (int i = 0; i < 6; ++i) AddItem(u"item");
    RECT r{};
    ListView_GetItemRect(list, c.row, &r, LVIR_BOUNDS);
    POINT p{(r.left + r.right) / 2 + c.dx * (r.right - r.left) / 3, (r.top + r.bottom) / 2 + c.dy * (r.bottom - r.top) / 3};
    // The fields are cbSize, flags 0, item -1 and the reserved field.
    LVINSERTMARK mark{sizeof(LVINSERTMARK), 0, -1, 0};
    ListView_InsertMarkHitTest(list, &p, &mark);
    EXPECT_EQ(mark.iItem, c.item) << c.view << " " << c.row;
    EXPECT_EQ((mark.dwFlags & LVIM_AFTER) != 0, c.after) << c.view << " " << c.row;
    ListView_SetInsertMark(list, &mark);
    LVINSERTMARK back{sizeof(LVINSERTMARK), 0, -1, 0};
    ListView_GetInsertMark(list, &back);
    EXPECT_EQ(back.iItem, mark.iItem);
    RECT markRect{};
    // The mark was just set on a row, so its rectangle is expected, with the answer 1.
    EXPECT_EQ(SendMessageW(list, LVM_GETINSERTMARKRECT, 0, reinterpret_cast<LPARAM>(&markRect)), 1);
    DestroyWindow(list);
  }
}

TEST_F(ListViewTest, DeletingNotifiesPerRowUnlessDeleteAllIsAnswered) {
  MakeList(LVS_REPORT);
  AddColumn(u"Name", 100);
  for (int i = 0; i < 3; ++i) AddItem(u"row", 10 + i);
  // Row 2 has the focus; deleting row 0 shifts it to index 1.
  ListView_SetItemState(list, 2, LVIS_FOCUSED, LVIS_FOCUSED);
  parent->heard.clear();
  ListView_DeleteItem(list, 0);
  EXPECT_EQ(parent->Codes({LVN_DELETEITEM}).size(), 1u);
  EXPECT_EQ(ListView_GetNextItem(list, -1, LVNI_FOCUSED), 1);
  parent->heard.clear();
  ListView_DeleteAllItems(list);
  // Without an answer the list announces the deletion, then sends LVN_DELETEITEM for each of the
  // two rows left.
  EXPECT_EQ(parent->Codes({LVN_DELETEALLITEMS, LVN_DELETEITEM}),
            (std::vector<UINT>{LVN_DELETEALLITEMS, LVN_DELETEITEM, LVN_DELETEITEM}));
  for (int i = 0; i < 3; ++i) AddItem(u"row");
  // Answering TRUE to LVN_DELETEALLITEMS stops the per-row notifications.
  parent->onNotify = [](NMHDR* header, bool* handled) -> LRESULT {
    *handled = header->code == LVN_DELETEALLITEMS;
    return *handled;
  };
  parent->heard.clear();
  ListView_DeleteAllItems(list);
  EXPECT_EQ(parent->Codes({LVN_DELETEALLITEMS, LVN_DELETEITEM}), std::vector<UINT>{LVN_DELETEALLITEMS});
  EXPECT_EQ(ListView_GetItemCount(list), 0);
}

TEST_F(ListViewTest, AnsiParentsGetUtf8Texts) {
  // A parent answering NFR_ANSI hears the A codes with UTF-8.
  std::string asked;
  // The parent writes UTF-8 bytes into the ANSI text buffer; Text must read them back as the same
  // text in UTF-16.
  parent->onNotify = [&](NMHDR* header, bool* handled) -> LRESULT {
    if (header->code == LVN_GETDISPINFOA) {
      auto* nm = reinterpret_cast<NMLVDISPINFOA*>(header);
      std::strcpy(nm->item.pszText, "caf\xC3\xA9");
      asked = "yes";
    }
    (void)handled;
    return 0;
  };
  MakeList(LVS_REPORT);
  // CCM_SETUNICODEFORMAT with FALSE makes the list send the parent the A forms of its
  // notifications.
  SendMessageW(list, CCM_SETUNICODEFORMAT, FALSE, 0);
  AddColumn(u"Name", 100);
  LVITEMA item{};
  item.mask = LVIF_TEXT;
  // LPSTR_TEXTCALLBACK keeps no text in the item, so every read asks the parent.
  item.pszText = LPSTR_TEXTCALLBACK;
  SendMessageW(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
  EXPECT_EQ(Text(0), u"caf\u00E9");
  EXPECT_EQ(asked, "yes");
  char buffer[32] = {};
  // A char buffer receives the same UTF-8 bytes the parent wrote.
  ListView_GetItemText(list, 0, 0, buffer, 32);
  EXPECT_STREQ(buffer, "caf\xC3\xA9");
}


// ---- the header child, as a subclass of the control sees it -------------------------------

TEST_F(ListViewTest, TheHeaderIsAnnouncedAndItsNotificationsReachTheListsProcedure) {
  // A class over the list view's, as the class library makes one.
  static WNDPROC base = nullptr;
  // The procedure is a captureless lambda, so what it records lives in statics, cleared here for
  // each run.
  static std::vector<UINT> seen;
  static HWND announced = nullptr;
  seen.clear();
  announced = nullptr;
  WNDCLASSW wc{};
  // The list view's class is copied with its procedure swapped for one that records the
  // child-creation announcement and the WM_NOTIFY codes, then passes everything on.
  ASSERT_TRUE(GetClassInfoW(nullptr, WC_LISTVIEWW, &wc));
  base = wc.lpfnWndProc;
  wc.lpfnWndProc = [](HWND h, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
    if (msg == WM_PARENTNOTIFY && LOWORD(w) == WM_CREATE) announced = reinterpret_cast<HWND>(l);
    if (msg == WM_NOTIFY) seen.push_back(reinterpret_cast<NMHDR*>(l)->code);
    return CallWindowProcW(base, h, msg, w, l);
  };
  wc.lpszClassName = u"WatchedListView";
  RegisterClassW(&wc);
  list = CreateWindowExW(0, u"WatchedListView", u"", WS_CHILD | WS_VISIBLE | LVS_REPORT, 10, 10, 300, 200, parent->hwnd,
                         nullptr, nullptr, nullptr);
  ASSERT_NE(list, nullptr);
  // The child whose creation the list announced must be its header.
  EXPECT_EQ(announced, ListView_GetHeader(list));
  AddColumn(u"Name", 100);
  AddColumn(u"Size", 100);
  for (int i = 0; i < 3; ++i) AddItem(u"row");
  // A click on the second section: the header's click becomes LVN_COLUMNCLICK for column 1.
  RECT section{};
  Header_GetItemRect(ListView_GetHeader(list), 1, &section);
  // The header section's rectangle is in the header's client coordinates, so the click point is
  // taken from the header window.
  pt::Click(pt::ScreenPoint(ListView_GetHeader(list), (section.left + section.right) / 2, 5));
  Pump();
  EXPECT_NE(std::find(seen.begin(), seen.end(), HDN_ITEMCLICKW), seen.end());
  const Heard* click = parent->Last(LVN_COLUMNCLICK);
  ASSERT_NE(click, nullptr);
  // oldItem carries iSubItem, which names the clicked column.
  EXPECT_EQ(reinterpret_cast<intptr_t>(click->oldItem), 1);
  // Dragging the divider resizes the column and moves the cells.
  pt::Drag(pt::ScreenPoint(ListView_GetHeader(list), 100, 5), pt::ScreenPoint(ListView_GetHeader(list), 140, 5));
  Pump();
  EXPECT_EQ(ListView_GetColumnWidth(list, 0), 140);
  RECT cell{};
  ListView_GetSubItemRect(list, 0, 1, LVIR_BOUNDS, &cell);
  EXPECT_EQ(cell.left, 140);
}

TEST_F(ListViewTest, KeysMoveThroughTheIconGridAndTrackSelectPicksTheRestingRow) {
  MakeList(LVS_ICON | LVS_AUTOARRANGE, 300, 220);
  ListView_SetIconSpacing(list, 70, 60);
  // Ten icons in cells of 70 lay out as rows 0 to 3, 4 to 7, then 8 and 9.
  for (int i = 0; i < 10; ++i) AddItem(u"icon");  // four to a line
  SetFocus(list);
  ListView_SetItemState(list, 0, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
  struct Step {
    int key;
    int focused;
  };
  // Down from 9 stays at 9, since no cell lies below it. Left from 9 gives 8 and Up from 8 gives
  // 4. Each step also moves the selection to the focused icon.
  const Step steps[] = {{VK_RIGHT, 1}, {VK_DOWN, 5}, {VK_DOWN, 9}, {VK_DOWN, 9}, {VK_LEFT, 8}, {VK_UP, 4}, {VK_HOME, 0}, {VK_END, 9}};
  for (const Step& step : steps) {
    Key(step.key);
    EXPECT_EQ(ListView_GetNextItem(list, -1, LVNI_FOCUSED), step.focused) << step.key;
    EXPECT_EQ(Selected(), std::vector<int>{step.focused}) << step.key;
  }
  ListView_SetExtendedListViewStyle(list, LVS_EX_TRACKSELECT);
  const POINT at = Center(6, LVIR_ICON);
  pt::MouseMove(pt::ScreenPoint(list, at.x, at.y));
  Pump();
  EXPECT_EQ(ListView_GetHotItem(list), 6);
  // The pointer rests on row 6 long enough for track select to pick it.
  pt::AdvanceClock(1000);
  Pump();
  EXPECT_EQ(Selected(), std::vector<int>{6});
}

// LVS_EX_INFOTIP: a pointer resting on an item asks the parent for the item's tip, once per
// item entered; a text given shows in a tip window under the pointer, which goes with the
// pointer, a press or a key.
TEST_F(ListViewTest, ARestingPointerAsksForTheItemsInfoTipAndShowsWhatItGets) {
  MakeList(LVS_REPORT);
  AddColumn(u"Name", 120);
  AddItem(u"first", 11);
  AddItem(u"second", 22);
  ListView_SetExtendedListViewStyle(list, LVS_EX_INFOTIP);
  // The hover time is 200 ms, and restOn advances the clock 250 ms, so each rest passes it.
  ListView_SetHoverTime(list, 200);
  std::vector<std::pair<int, LPARAM>> asked;
  parent->onNotify = [&](NMHDR* header, bool* handled) -> LRESULT {
    if (header->code != LVN_GETINFOTIPW) return 0;
    auto* tip = reinterpret_cast<NMLVGETINFOTIPW*>(header);
    asked.emplace_back(tip->iItem, tip->lParam);
    EXPECT_EQ(tip->pszText[0], u'\0') << "the buffer comes empty";
    // The first row has a tip, the second none.
    if (tip->iItem == 0) {
      const std::u16string text = u"a tip of row 0";
      std::copy(text.begin(), text.end(), tip->pszText);
      tip->pszText[text.size()] = u'\0';
    }
    *handled = true;
    return 0;
  };
  // The tip window is found by its class name and counts only while visible.
  auto tipWindow = [] {
    HWND found = FindWindowW(u"BrantwellListViewTip", nullptr);
    return found && IsWindowVisible(found) ? found : nullptr;
  };
  auto restOn = [&](int row, int dx = 0) {
    const POINT at = Center(row);
    pt::MouseMove(pt::ScreenPoint(list, at.x + dx, at.y));
    Pump();
    pt::AdvanceClock(250);
    Pump();
  };
  restOn(0);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], (std::pair<int, LPARAM>{0, 11}));
  ASSERT_NE(tipWindow(), nullptr);
  RECT tipRect{};
  GetWindowRect(tipWindow(), &tipRect);
  const POINT pointer = pt::ScreenPoint(list, Center(0).x, Center(0).y);
  EXPECT_GE(tipRect.top, pointer.y) << "under the pointer";
  // A move of five pixels stays on row 0, which was already entered, so no second request is made.
  restOn(0, 5);
  EXPECT_EQ(asked.size(), 1u) << "resting again on the same item asks nothing more";
  restOn(1);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[1].first, 1);
  EXPECT_EQ(tipWindow(), nullptr) << "no text, no tip; the first item's went when the pointer left it";
  restOn(0);
  ASSERT_NE(tipWindow(), nullptr);
  pt::Click(pt::ScreenPoint(list, Center(0).x, Center(0).y));
  Pump();
  EXPECT_EQ(tipWindow(), nullptr) << "a press takes it away";
  // Without the style nothing is asked.
  ListView_SetExtendedListViewStyle(list, 0);
  asked.clear();
  restOn(1);
  restOn(0);
  EXPECT_TRUE(asked.empty());
}

TEST_F(ListViewTest, DoubleBufferedPaintingLooksTheSame) {
  MakeList(LVS_REPORT, 300, 150);
  AddColumn(u"Name", 150);
  AddColumn(u"Size", 80);
  for (int i = 0; i < 6; ++i) {
    AddItem(u"row " + Utf8ToUtf16(std::to_string(i)));
    SetSub(i, 1, u"12 KB");
  }
  ListView_SetItemState(list, 2, LVIS_SELECTED, LVIS_SELECTED);
  // The same repaint is made with and without double buffering. The two images must match pixel
  // for pixel, alpha aside.
  RedrawWindow(list, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  const pt::Image direct = pt::ReadWindow(list);
  ListView_SetExtendedListViewStyle(list, LVS_EX_DOUBLEBUFFER);
  RedrawWindow(list, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  const pt::Image buffered = pt::ReadWindow(list);
  ASSERT_EQ(direct.pixels.size(), buffered.pixels.size());
  size_t differing = 0;
  for (size_t i = 0; i < direct.pixels.size(); ++i) differing += (direct.pixels[i] & 0xFFFFFF) != (buffered.pixels[i] & 0xFFFFFF);
  EXPECT_EQ(differing, 0u);
  // LVM_SCROLL counts report pixels as rows, a part of one as a whole.
  for (int i = 0; i < 40; ++i) AddItem(u"more");
  // A one-pixel scroll is rounded up to a whole row, so the top row becomes row 1.
  ListView_Scroll(list, 0, 1);
  EXPECT_EQ(ListView_GetTopIndex(list), 1);
}

}  // namespace
