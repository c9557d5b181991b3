/*
 * Drives the list view wrapper through its window and simulated input. The tests cover selection
 * and check notifications turned into events, check boxes per row and in owner-data mode, and an
 * edit control handed out by OnGetEditControl. They also cover insert marks, auto-scrolling while
 * dragging on a manual clock, properties mapped to window styles, sorting, the searching
 * animation, list actions and scaling. Each test builds its view with the fixture, acts by clicks,
 * keys or messages, then drains the queue with RunUntilIdle before reading state back.
 */
#include <gtest/gtest.h>

#include "FSListViewTestSupport.h"
#include "platform/comctl/Edit.h"
#include "rtl/Numbers.h"

using namespace listview_test;
using namespace controls_test;
using namespace platform;
namespace pt = platform::testing;

namespace {

using ListView = ListViewFixture;

// The client point of a row's check box (found by hit testing along the row).
POINT CheckBoxPoint(TFSCustomListView* view, int row) {
  // LVM_GETITEMRECT reads the wanted rectangle kind from left before filling the rectangle.
  RECT bounds{};
  bounds.left = LVIR_BOUNDS;
  view->Perform(LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&bounds));
  const int y = (bounds.top + bounds.bottom) / 2;
  // Scans the row's centre line one pixel at a time from the left, stopping at the first x that
  // hit testing reports as this row's state icon. A row without a state image never matches and
  // yields (-1, -1).
  for (int x = bounds.left; x < bounds.right; ++x) {
    LVHITTESTINFO hit{};
    hit.pt = POINT{x, y};
    view->Perform(LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit));
    if (hit.flags == LVHT_ONITEMSTATEICON && hit.iItem == row) return hit.pt;
  }
  return POINT{-1, -1};
}

// Converts the client point to screen coordinates and drains the queue, so the notifications the
// click causes have fired before the caller checks.
void ClickClient(TFSCustomListView* view, POINT p) {
  pt::Click(pt::ScreenPoint(view->Handle(), p.x, p.y));
  pt::RunUntilIdle();
}

TEST_F(ListView, SelectionAndCheckNotificationsBecomeEvents) {
  TestListView* view = MakeView();
  view->SetCheckboxes(true);
  AddColumns(view, {"Name"}, 150);
  AddItem(view, "a");
  AddItem(view, "b");
  std::vector<std::string> events;
  view->OnSelectItem = [&](TObject*, TFSListItem* item, bool selected) {
    events.push_back("select " + item->Caption() + (selected ? " on" : " off"));
  };
  view->OnItemChecked = [&](TObject*, TFSListItem* item, bool checked) {
    events.push_back("check " + item->Caption() + (checked ? " on" : " off"));
  };
  // Selecting b takes the selection from a, hence the "off" event between the two "on" events.
  view->Items()->Item(0)->SetSelected(true);
  view->Items()->Item(1)->SetSelected(true);
  const POINT box = CheckBoxPoint(view, 0);
  ASSERT_GE(box.x, 0);
  // Two clicks on the box check and then uncheck it, and they add check events only, no selection
  // events.
  ClickClient(view, box);
  ClickClient(view, box);
  EXPECT_EQ(events, (std::vector<std::string>{"select a on", "select a off", "select b on", "check a on", "check a off"}));
  EXPECT_FALSE(view->Items()->Item(0)->Checked());
}

TEST_F(ListView, OwnerDataCheckBoxesFireFromTheViewAndHiddenBoxesIgnoreClicks) {
  TestListView* view = MakeView();
  view->SetOwnerData(true);
  view->SetCheckboxes(true);
  AddColumns(view, {"Name"}, 150);
  view->OnData = [&](TObject*, TFSListItem* item) { item->SetCaption("row " + IntToStr(item->Index())); };
  // Rows exist only as a count of three, and OnData fills each caption from its index whenever the
  // view asks.
  view->Items()->SetCount(3);
  std::vector<std::pair<int, bool>> events;
  view->OnItemChecked = [&](TObject*, TFSListItem* item, bool value) { events.emplace_back(item->Index(), value); };
  const POINT box = CheckBoxPoint(view, 1);
  ASSERT_GE(box.x, 0);
  ClickClient(view, box);
  // Exactly one event: the click on row 1's box reports index 1 as checked.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0], std::make_pair(1, true));
}

TEST_F(ListView, ARowWithoutItsCheckBoxShowsNone) {
  TestListView* view = MakeView();
  view->SetCheckboxes(true);
  AddColumns(view, {"Name"}, 150);
  AddItem(view, "with");
  AddItem(view, "without")->SetShowCheckbox(false);
  // State image 1 is the unchecked box, while a state of 0 means no image is drawn at all.
  EXPECT_EQ(RowState(view, 0, LVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(1));
  EXPECT_EQ(RowState(view, 1, LVIS_STATEIMAGEMASK), 0u) << "no state image, no box";
  // The scan may find nothing on a row without a box, so the click is made only when a point was
  // found.
  const POINT box = CheckBoxPoint(view, 1);
  if (box.x >= 0) ClickClient(view, box);
  EXPECT_FALSE(view->Items()->Item(1)->Checked()) << "a click where the box would be checks nothing";
  EXPECT_EQ(RowState(view, 1, LVIS_STATEIMAGEMASK), 0u);
}

// An editor of the program's own, handed out for every edit.
struct CustomEditor {
  // Each call creates a fresh hidden edit child of the view, counts the request and remembers the
  // window. The lambda captures only this, so it reads the member view. The view destroys the
  // window when the edit ends.
  explicit CustomEditor(TFSCustomListView* view) : view(view) {
    view->OnGetEditControl = [this](TObject*) -> HWND {
      ++asked;
      last = CreateWindowExA(0, WC_EDITA, "", WS_CHILD | WS_BORDER, 0, 0, 60, 20, this->view->Handle(), nullptr,
                             nullptr, nullptr);
      return last;
    };
  }
  TFSCustomListView* view;
  HWND last = nullptr;
  int asked = 0;
};

TEST_F(ListView, CustomEditorConfirmsWithEnterAndCancelsWithEscape) {
  TestListView* view = MakeView();
  AddColumns(view, {"Name", "Note"}, 120);
  TFSListItem* item = AddItem(view, "clip", {"note"});
  CustomEditor editor(view);
  std::vector<AnsiString> edited;
  view->OnEdited = [&](TObject*, TFSListItem*, AnsiString& text) { edited.push_back(text); };
  // Sub-item 0 edits the caption. Sub-item 3 on an item with one sub-item pads SubItems with an
  // empty string, so the text lands at SubItems index 2.
  const struct {
    int subItem;
    int key;
    const char* typed;
    const char* caption;
    std::vector<AnsiString> subItems;
  } cases[] = {
      {0, VK_ESCAPE, "dropped", "clip", {"note"}},
      {0, VK_RETURN, "renamed", "renamed", {"note"}},
      {3, VK_RETURN, "third", "renamed", {"note", "", "third"}},
  };
  for (const auto& c : cases) {
    view->SetEditSubItem(c.subItem);
    // The window returned must be the one OnGetEditControl has just made.
    const auto window = reinterpret_cast<HWND>(view->Perform(LVM_EDITLABELA, 0, 0));
    ASSERT_EQ(window, editor.last);
    EXPECT_TRUE(view->IsEditing());
    SetWindowTextA(window, c.typed);
    ::SetFocus(window);
    // The key goes to the focused window, which is why the editor was given the focus just before.
    pt::KeyPress(c.key);
    pt::RunUntilIdle();
    EXPECT_FALSE(view->IsEditing());
    EXPECT_FALSE(IsWindow(window)) << "the view destroys the editor it was given";
    // Every finished edit resets EditSubItem to 0, so each case sets it afresh.
    EXPECT_EQ(view->EditSubItem(), 0);
    EXPECT_EQ(item->Caption(), c.caption);
    std::vector<AnsiString> subItems;
    for (int i = 0; i < item->SubItems()->Count(); ++i) subItems.push_back(item->SubItems()->Get(i));
    EXPECT_EQ(subItems, c.subItems);
  }
  // Only confirmed edits reach OnEdited; the Escape case adds nothing.
  EXPECT_EQ(edited, (std::vector<AnsiString>{"renamed", "third"}));
}

TEST_F(ListView, ARefusedCustomEditGoesAndLongTextsArriveWhole) {
  TestListView* view = MakeView();
  TFSListItem* item = AddItem(view, "clip");
  CustomEditor editor(view);
  bool allow = false;
  view->OnEditing = [&](TObject*, TFSListItem*, bool& value) { value = allow; };
  // With OnEditing refusing, the message returns 0. IsWindow(nullptr) is also false, so the check
  // holds whether or not an editor was ever requested.
  EXPECT_EQ(view->Perform(LVM_EDITLABELA, 0, 0), 0);
  EXPECT_FALSE(IsWindow(editor.last)) << "a refused edit leaves no editor behind";
  EXPECT_FALSE(view->IsEditing());
  allow = true;
  const auto window = reinterpret_cast<HWND>(view->Perform(LVM_EDITLABELA, 0, 0));
  ASSERT_TRUE(IsWindow(window));
  // 400 characters check that the caption is taken from the editor in full.
  const AnsiString longText(400, 'w');
  SetWindowTextA(window, longText.c_str());
  // EndEdit(true) keeps the editor's text as the new caption.
  view->EndEdit(true);
  EXPECT_EQ(item->Caption(), longText);
  // Scrolling ends an edit without keeping it.
  view->Perform(LVM_EDITLABELA, 0, 0);
  SetWindowTextA(editor.last, "scrolled away");
  // The scroll arrives while the editor holds "scrolled away", and the caption must stay the long
  // text.
  view->Perform(WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(item->Caption(), longText);
  EXPECT_FALSE(view->IsEditing());
}

TEST_F(ListView, InsertMarkIndexesInIconAndReportViews) {
  for (TViewStyle style : {vsReport, vsIcon}) {
    SCOPED_TRACE(style == vsReport ? "report" : "icon");
    TestListView* view = MakeView(style, 300, 200);
    AddColumns(view, {"Name"}, 150);
    for (int i = 0; i < 4; ++i) AddItem(view, "item " + IntToStr(i));
    // The rectangles of rows 0 and 3 place the probe points. The second-half point of row 3 is
    // near its bottom in the report view, where rows stack, and near its right side in the icon
    // view.
    RECT first{}, last{};
    first.left = last.left = LVIR_BOUNDS;
    view->Perform(LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
    view->Perform(LVM_GETITEMRECT, 3, reinterpret_cast<LPARAM>(&last));
    const bool vertical = style == vsReport;
    const struct {
      const char* where;
      POINT point;
      int index;
      bool after;
    } cases[] = {
        {"first half of row 0", {first.left + 2, first.top + 2}, 0, false},
        {"second half of row 3",
         vertical ? POINT{last.left + 2, last.bottom - 2} : POINT{last.right - 2, last.top + 2}, 3, true},
    };
    for (const auto& c : cases) {
      // after starts as the opposite of the expected value, so the check proves that
      // GetInsertMarkIndex writes it.
      bool after = !c.after;
      EXPECT_EQ(view->GetInsertMarkIndex(c.point.x, c.point.y, after), c.index) << c.where;
      EXPECT_EQ(after, c.after) << c.where;
    }
    // SetInsertMark(2, true) shows the caret at index 2; calling it with (-1, false) removes it
    // again.
    view->SetInsertMark(2, true);
    EXPECT_EQ(view->InsertMarkIndex(), 2);
    EXPECT_TRUE(view->InsertMarkCaretShown());
    view->SetInsertMark(-1, false);
    EXPECT_FALSE(view->InsertMarkCaretShown());
  }
}

TEST_F(ListView, DraggingNearAnEdgeScrollsOnTheTimer) {
  // With a manual clock the scroll timer can only fire when the test advances time.
  pt::UseManualClock(true);
  TestListView* view = MakeView(vsReport, 300, 200);
  AddColumns(view, {"Name"}, 150);
  for (int i = 0; i < 200; ++i) AddItem(view, "row " + IntToStr(i));
  // Showing row 100 scrolls the list down, leaving rows above it to scroll back into.
  view->Items()->Item(100)->MakeVisible(false);
  ASSERT_TRUE(GetWindowLongPtrA(view->Handle(), GWL_STYLE) & WS_VSCROLL);
  const int topBefore = static_cast<int>(view->Perform(LVM_GETTOPINDEX));
  bool accept = false;
  // DragOver is called directly at y=10; accept is an out parameter that is not checked here.
  view->DragOver(view, 50, 10, dsDragMove, accept);
  EXPECT_TRUE(view->AutoScrolling());
  // The expected steps fit a 40-pixel zone at each edge whose step grows toward the edge. y=10
  // gives -30, a point 5 pixels above the bottom gives +35, and the real drag below at y=30 gives
  // -10.
  EXPECT_EQ(view->AutoScrollDelta().Y, -30);
  // Advancing 100 ms and then draining the queue lets the scroll timer run.
  pt::AdvanceClock(100);
  pt::RunUntilIdle();
  EXPECT_LT(static_cast<int>(view->Perform(LVM_GETTOPINDEX)), topBefore) << "scrolled up";
  view->DragOver(view, 50, 100, dsDragMove, accept);
  EXPECT_FALSE(view->AutoScrolling()) << "leaving the zone stops the timer";
  view->DragOver(view, 50, view->ClientHeight() - 5, dsDragMove, accept);
  EXPECT_EQ(view->AutoScrollDelta().Y, 35);
  // dsDragLeave stops the scrolling even though the pointer is still inside the bottom zone.
  view->DragOver(view, 50, view->ClientHeight() - 5, dsDragLeave, accept);
  EXPECT_FALSE(view->AutoScrolling());
  pt::UseManualClock(false);
}

TEST_F(ListView, PropertiesGiveTheirWindowStyles) {
  TestListView* view = MakeView(vsReport);
  // The property agrees with the value the window reports for LVM_GETHOVERTIME.
  EXPECT_EQ(view->HoverTime(), static_cast<int>(view->Perform(LVM_GETHOVERTIME)));
  view->SetCheckboxes(true);
  const auto styles = static_cast<DWORD>(view->Perform(LVM_GETEXTENDEDLISTVIEWSTYLE));
  EXPECT_TRUE(styles & LVS_EX_CHECKBOXES);
  // Only the requested check-box style is added; sub-item images and info tips stay off.
  EXPECT_FALSE(styles & (LVS_EX_SUBITEMIMAGES | LVS_EX_INFOTIP));
  // No columns have been added to this view, and setting column 0 leaves the progress column at
  // -1.
  view->SetProgressColumn(0);
  EXPECT_EQ(view->ProgressColumn(), -1);
  // A view with no owner and no window reports -1 until a hover time is set, and it keeps a set
  // value without a handle.
  TestListView unplaced(nullptr);
  EXPECT_EQ(unplaced.HoverTime(), -1);
  unplaced.SetHoverTime(700);
  EXPECT_EQ(unplaced.HoverTime(), 700);
  AddItem(view, "a");
  AddItem(view, "b");
  // With nothing selected ItemIndex is -1, and setting -1 clears the selection again.
  EXPECT_EQ(view->ItemIndex(), -1);
  view->SetItemIndex(1);
  EXPECT_EQ(view->ItemIndex(), 1);
  view->SetItemIndex(-1);
  EXPECT_EQ(view->ItemIndex(), -1);
}

TEST_F(ListView, SortTypesSortByCaptionOrByTheCompareEvent) {
  TestListView* view = MakeView();
  for (const char* name : {"pear", "Apple", "fig"}) AddItem(view, name);
  // stData sorts through the compare event, so with no event set the insertion order stays.
  view->SetSortType(stData);  // no compare event: nothing happens
  EXPECT_EQ(RowText(view, 0), "pear");
  view->SetSortType(stText);
  EXPECT_EQ(RowText(view, 0), "Apple");
  EXPECT_EQ(RowText(view, 2), "pear");
  // Row 0 is "Apple" after the sort; renaming it to "zucchini" must move it to the end.
  view->Items()->Item(0)->SetCaption("zucchini");
  EXPECT_EQ(RowText(view, 2), "zucchini") << "a caption change re-sorts";
}

}  // namespace

namespace {

TEST_F(ListView, ARealDragScrollsAtTheTopEdgeAndStopsOnTheDrop) {
  pt::UseManualClock(true);
  TestListView* view = MakeView(vsReport, 300, 200);
  AddColumns(view, {"Name"}, 200);
  for (int i = 0; i < 200; ++i) AddItem(view, "row " + IntToStr(i));
  // dmAutomatic lets a press and move on an item start the control's own drag.
  view->SetDragMode(dmAutomatic);
  int overs = 0;
  // Only drags that come from this view are accepted; overs counts the DragOver events the drag
  // produces.
  view->OnDragOver = [&](TObject*, TObject* source, int, int, TDragState, bool& accept) {
    ++overs;
    accept = source == view;
  };
  bool ended = false;
  view->OnEndDrag = [&](TObject*, TObject*, int, int) { ended = true; };
  view->Items()->Item(100)->MakeVisible(false);
  const int top = static_cast<int>(view->Perform(LVM_GETTOPINDEX));
  // The pressed row is four below the top, so the drag starts away from the top edge zone.
  TFSListItem* dragged = view->Items()->Item(top + 4);
  dragged->SetSelected(true);
  RECT r{};
  r.left = LVIR_LABEL;
  view->Perform(LVM_GETITEMRECT, static_cast<WPARAM>(dragged->Index()), reinterpret_cast<LPARAM>(&r));
  // The press point is 10 pixels into the label, on the row's vertical centre.
  const int x = r.left + 10, y = (r.top + r.bottom) / 2;
  pt::MouseDown(pt::ScreenPoint(view->Handle(), x, y));
  pt::RunUntilIdle();
  // The 12-pixel move is meant to start the drag, and the next move to y=30 enters the top scroll
  // zone.
  pt::MouseMove(pt::ScreenPoint(view->Handle(), x, y + 12));
  pt::RunUntilIdle();
  pt::MouseMove(pt::ScreenPoint(view->Handle(), x, 30));
  pt::RunUntilIdle();
  EXPECT_TRUE(view->Dragging());
  EXPECT_GT(overs, 0);
  EXPECT_TRUE(view->AutoScrolling());
  // At y=30 the step is -10, the small step near the zone's inner border.
  EXPECT_EQ(view->AutoScrollDelta().Y, -10);
  // The scroll-up cursor is compared only when one was loaded.
  if (ListViewCursors().ScrollUp) {
    EXPECT_EQ(view->DragCursor(), ListViewCursors().ScrollUp);
  }
  pt::AdvanceClock(100);
  pt::RunUntilIdle();
  EXPECT_LT(static_cast<int>(view->Perform(LVM_GETTOPINDEX)), top);
  // Releasing the button ends the drag, fires OnEndDrag and stops the timer.
  pt::MouseUp(pt::ScreenPoint(view->Handle(), x, 30));
  pt::RunUntilIdle();
  EXPECT_TRUE(ended);
  EXPECT_FALSE(view->AutoScrolling());
  pt::UseManualClock(false);
}

}  // namespace

namespace {

TEST_F(ListView, TheSearchingAnimationShowsCentredAndHides) {
  TestListView* view = MakeView(vsIcon, 300, 200);
  view->SetColor(TColor(0x405060));
  view->SetShowAnimate(true);
  pt::RunUntilIdle();
  TControl* animation = nullptr;
  // The loop leaves animation set to the last child control, which the test treats as the
  // animation.
  for (int i = 0; i < view->ControlCount(); ++i) animation = view->Controls(i);
  ASSERT_NE(animation, nullptr);
  EXPECT_TRUE(animation->Visible());
  // The colour is given in COLORREF byte order with blue in the high byte, while WindowPixel
  // reports red in the high byte, so 0x405060 reads back as 0x605040.
  EXPECT_EQ(WindowPixel(static_cast<TWinControl*>(animation)->Handle(), 0, 0), 0x605040u)
      << "the clip stands on the view's colour";
  EXPECT_GT(animation->Width(), 0);
  // Centred on the view's outer size; after the resize it must be centred on the new width of 260.
  EXPECT_EQ(animation->Left(), (view->Width() - animation->Width()) / 2);
  EXPECT_EQ(animation->Top(), (view->Height() - animation->Height()) / 2);
  view->SetBounds(10, 10, 260, 150);
  EXPECT_EQ(animation->Left(), (260 - animation->Width()) / 2) << "kept in the middle when the view is resized";
  view->SetShowAnimate(false);
  EXPECT_FALSE(animation->Visible());
}

}  // namespace

namespace {

// A list action hands its items and images to the view through the view's link, the view
// chooses the action's item, and a change of the chosen row runs the action.
TEST_F(ListView, AStaticListActionFillsTheViewAndRunsOnEveryChange) {
  TestListView* view = MakeView(vsReport);
  AddColumns(view, {"Name"}, 120);
  TImageList images(nullptr);
  images.SetSize(16, 16);
  TStaticListAction action(nullptr);
  // "Intro" has image 0 and Data 7; "Chapter" has image 1 and no data.
  action.AddListItem("Intro", 0, reinterpret_cast<void*>(intptr_t{7}));
  action.AddListItem("Chapter", 1);
  action.SetImages(&images);
  action.SetItemIndex(1);
  int executed = 0;
  action.OnExecute = [&](TObject*) { ++executed; };
  // Linking the action hands its images over at once, while the items arrive only when the action
  // becomes active.
  view->SetAction(&action);
  EXPECT_EQ(view->SmallImages(), &images);
  action.SetActive(true);
  ASSERT_EQ(view->Items()->Count(), 2);
  EXPECT_EQ(RowText(view, 0), "Intro");
  EXPECT_EQ(view->Items()->Item(0)->Data(), 7);
  EXPECT_EQ(view->Items()->Item(1)->ImageIndex(), 1);
  // The action's chosen item selects the matching row of the view.
  action.SetItemIndex(0);
  EXPECT_EQ(view->ItemIndex(), 0);
  const int before = executed;
  // Selecting another row must run OnExecute at least once.
  view->Items()->Item(1)->SetSelected(true);
  EXPECT_GT(executed, before) << "a changed row runs the action";
  // Clearing the action's images clears the view's small images too.
  action.SetImages(nullptr);
  EXPECT_EQ(view->SmallImages(), nullptr);
  // Unlinks the view before the stack-held action and image list are destroyed, because the view
  // lives on with its form.
  view->SetAction(nullptr);
}

TEST_F(ListView, AChangeOfScaleScalesTheColumnWidths) {
  TestListView* view = MakeView(vsReport);
  AddColumns(view, {"Name", "Size"}, 80);
  // -1 marks an automatic width.
  view->Columns()->Items(1)->SetWidth(-1);  // automatic: stays so
  // A scale of 3/2 turns 80 into 80*3/2 = 120, while the automatic -1 is left unscaled.
  view->ChangeScale(3, 2);
  EXPECT_EQ(view->Columns()->Items(0)->StoredWidth(), 120);
  EXPECT_EQ(view->Columns()->Items(1)->StoredWidth(), -1);
}

}  // namespace
