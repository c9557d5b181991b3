/*
 * Gives tests a list view that sits on a shown form and owns a window handle from the start.
 * Helpers add columns and items and read a row's text and state back through list-view messages,
 * so assertions see what the window holds.
 */
#pragma once

// A list view on a shown form, with what its tests reach inside: owner-data mode and the
// protected hooks.

#include "ControlsTestSupport.h"
#include "platform/comctl/Header.h"
#include "platform/comctl/ListView.h"
#include "program/controls/FSListView.h"

namespace listview_test {

// Only widens access: DragOver, SetOwnerData and ChangeScale become callable from tests, with no
// change in behaviour.
class TestListView : public TFSCustomListView {
 public:
  using TFSCustomListView::TFSCustomListView;
  using TFSCustomListView::DragOver;
  using TFSCustomListView::SetOwnerData;
  using TFSCustomListView::ChangeScale;
};

class ListViewFixture : public controls_test::ControlsFixture {
 protected:
  // The form is 40 pixels larger each way so that the view at (10,10) fits. HandleNeeded creates
  // the window at once, so Perform and the message helpers work immediately.
  TestListView* MakeView(TViewStyle style = vsReport, int width = 300, int height = 200) {
    TForm* form = MakeForm(width + 40, height + 40);
    auto* view = new TestListView(form);
    view->SetParent(form);
    view->SetBounds(10, 10, width, height);
    view->SetViewStyle(style);
    view->HandleNeeded();
    return view;
  }
  // Appends the columns in the order given, all with the same width.
  static void AddColumns(TFSCustomListView* view, std::initializer_list<const char*> captions, int width = 80) {
    for (const char* caption : captions) {
      TFSListColumn* column = view->Columns()->Add();
      column->SetCaption(caption);
      column->SetWidth(width);
    }
  }
  static TFSListItem* AddItem(TFSCustomListView* view, const AnsiString& caption,
                              std::initializer_list<const char*> subItems = {}) {
    TFSListItem* item = view->Items()->Add();
    item->SetCaption(caption);
    for (const char* text : subItems) item->SubItems()->Add(text);
    return item;
  }
  // The text the window shows for a row and column (asked through display information).
  static AnsiString RowText(TFSCustomListView* view, int row, int column = 0) {
    // The 512-byte buffer caps what is read, so a longer text comes back cut to the buffer.
    char buffer[512] = {};
    platform::LVITEMA item{};
    item.iSubItem = column;
    item.pszText = buffer;
    item.cchTextMax = sizeof(buffer);
    view->Perform(platform::LVM_GETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    return buffer;
  }
  // Returns only the state bits selected by mask, for example LVIS_STATEIMAGEMASK for the check
  // box image.
  static UINT RowState(TFSCustomListView* view, int row, UINT mask) {
    return static_cast<UINT>(view->Perform(platform::LVM_GETITEMSTATE, static_cast<WPARAM>(row), mask));
  }
};

}  // namespace listview_test
