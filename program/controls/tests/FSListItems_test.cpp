/*
 * Checks how a list view's items are kept and shown: once the view has its window the rows live
 * there, and texts come back through the window's display requests. Items made before the window,
 * or while an update is open, wait in an internal list and reach the window with their values when
 * it exists. The rows also outlast a re-created window of the view or of a parent. Further checks
 * cover the order of deletion events, how the check state is read, moving items, streaming, and
 * owner-data views whose rows the program supplies on request.
 */
#include <gtest/gtest.h>

#include "FSListViewTestSupport.h"
#include "rtl/Numbers.h"
#include "vcl/Classes.h"
#include "vcl/Panel.h"

using namespace listview_test;
using namespace platform;

namespace {

using ListItems = ListViewFixture;

// The view already has its window, so even the inserted item goes straight into it and no internal
// list exists. Insert(1) places c.mpg between a.mpg and b.mpg, giving row order a, c, b; that is
// why row 2's second column shows b.mpg's "0:20".
TEST_F(ListItems, RowsLiveInTheWindowAndShowTheirTextsThroughDisplayInformation) {
  TestListView* view = MakeView();
  AddColumns(view, {"Name", "Length"});
  AddItem(view, "a.mpg", {"0:10"});
  AddItem(view, "b.mpg", {"0:20"});
  TFSListItem* c = view->Items()->Insert(1);
  c->SetCaption("c.mpg");
  EXPECT_FALSE(view->Items()->HasInternalList());
  ASSERT_EQ(view->Items()->Count(), 3);
  EXPECT_EQ(view->Perform(LVM_GETITEMCOUNT), 3);
  EXPECT_EQ(RowText(view, 0), "a.mpg");
  EXPECT_EQ(RowText(view, 1), "c.mpg");
  EXPECT_EQ(RowText(view, 2, 1), "0:20");
  EXPECT_EQ(view->Items()->IndexOf(c), 1);
  EXPECT_EQ(view->Items()->Item(2)->Caption(), "b.mpg");
  view->Items()->Item(0)->SubItems()->Put(0, "0:11");
  EXPECT_EQ(RowText(view, 0, 1), "0:11");
}

// The view has no parent here, so no window exists while the items are added. The sort type is set
// before any item, and the update stays open across the creation of the window.
TEST_F(ListItems, ItemsAddedBeforeTheWindowExistsReachItWithTheirValues) {
  TForm* form = MakeForm(340, 240);
  auto* view = new TestListView(form);
  view->SetBounds(10, 10, 300, 200);
  view->SetViewStyle(vsReport);
  view->SetCheckboxes(true);
  AddColumns(view, {"Name", "Length"});
  int inserted = 0;
  view->OnInsert = [&](TObject*, TFSListItem*) { ++inserted; };
  view->SetSortType(stText);
  // An update opened before the window and closed after it keeps the sort order.
  view->Items()->BeginUpdate();
  ASSERT_FALSE(view->HandleAllocated());
  TFSListItem* b = AddItem(view, "b.mpg", {"0:20"});
  b->SetChecked(true);
  b->SetData(42);
  AddItem(view, "a.mpg", {"0:10"});
  // This item is added and then deleted, so the count stays at three, but its addition still fires
  // OnInsert.
  TFSListItem* gone = AddItem(view, "gone.mpg");
  EXPECT_EQ(view->Items()->Count(), 3);
  gone->Delete();
  // Streams read before the window take the same way.
  TMemoryStream stream;
  {
    // A second list writes one item to a stream and a third reads it back. That copy is then
    // assigned into a new item of the view, so a streamed item takes the same path as one added by
    // hand.
    TFSListItems source(nullptr, true);
    source.Add()->SetCaption("c.mpg");
    source.WriteItemData(&stream);
  }
  stream.SetPosition(0);
  TFSListItems read(nullptr, true);
  read.ReadItemData(&stream);
  view->Items()->AddItem(nullptr)->Assign(read.Item(0));
  EXPECT_EQ(view->Items()->Count(), 3);

  view->SetParent(form);
  view->HandleNeeded();
  view->Items()->EndUpdate();
  // Four announcements: b.mpg, a.mpg, the deleted gone.mpg, and the new item that took the
  // streamed c.mpg.
  EXPECT_EQ(inserted, 4) << "each item is announced once, when it is added";
  EXPECT_EQ(view->SortType(), stText);
  ASSERT_EQ(view->Perform(LVM_GETITEMCOUNT), 3);
  EXPECT_FALSE(view->Items()->HasInternalList());
  EXPECT_EQ(RowText(view, 0), "a.mpg") << "sorted by text once the window holds the rows";
  EXPECT_EQ(RowText(view, 1), "b.mpg");
  EXPECT_EQ(RowText(view, 1, 1), "0:20");
  EXPECT_EQ(RowText(view, 2), "c.mpg");
  // The pointer kept from before the window is the one at row 1. Sorting moved a.mpg ahead of it,
  // but the object itself was not copied.
  EXPECT_EQ(view->Items()->Item(1), b) << "the same objects, not copies";
  EXPECT_TRUE(b->Checked());
  EXPECT_EQ(b->Data(), 42);
  EXPECT_FALSE(view->Items()->Item(0)->Checked());
}

// Items that count how many of them are alive.
int g_liveItems = 0;
// Each construction raises g_liveItems and each destruction lowers it, so a nonzero count after
// the view is freed means items were left behind.
class CountedItem : public TFSListItem {
 public:
  explicit CountedItem(TFSListItems* owner) : TFSListItem(owner) { ++g_liveItems; }
  ~CountedItem() override { --g_liveItems; }
};

// A view that never had its window frees the items it kept for it.
TEST_F(ListItems, AViewFreedBeforeItsWindowFreesItsItems) {
  g_liveItems = 0;
  auto* view = new TestListView(nullptr);
  // The factory handed back through OnCreateItemClass makes every item of this view a CountedItem.
  view->OnCreateItemClass = [](TObject*, TFSListItemFactory& factory) {
    factory = [](TFSListItems* owner) -> TFSListItem* { return new CountedItem(owner); };
  };
  AddItem(view, "a", {"1"});
  AddItem(view, "b");
  ASSERT_FALSE(view->HandleAllocated());
  EXPECT_EQ(g_liveItems, 2);
  delete view;  // the sanitizers also see any item touched after it went
  EXPECT_EQ(g_liveItems, 0) << "every item kept for the window is freed with the view";
}

// Delete(1) removes "b". Then Item(0) is "a", so the recorded order is b, a, with one event per
// deletion.
TEST_F(ListItems, DeletionsFireOnDeletionOnceEachLastFirstOnClear) {
  TestListView* view = MakeView();
  for (const char* name : {"a", "b", "c", "d"}) AddItem(view, name);
  std::vector<AnsiString> deleted;
  view->OnDeletion = [&](TObject*, TFSListItem* item) { deleted.push_back(item->Caption()); };
  view->Items()->Delete(1);
  view->Items()->Item(0)->Delete();
  EXPECT_EQ(deleted, (std::vector<AnsiString>{"b", "a"}));
  ASSERT_EQ(view->Items()->Count(), 2);
  deleted.clear();
  AddItem(view, "e");
  // The list is c, d, e when Clear runs, and the events arrive from the last row to the first.
  view->Clear();
  EXPECT_EQ(deleted, (std::vector<AnsiString>{"e", "d", "c"})) << "the window's delete-all goes last to first";
  EXPECT_EQ(view->Items()->Count(), 0);
}

// The 300-character caption and a Data value of 2^40, which needs more than 32 bits, both have to
// survive the window being rebuilt.
TEST_F(ListItems, ARecreatedWindowKeepsLongTextsWideDataChecksAndSelection) {
  TestListView* view = MakeView();
  view->SetCheckboxes(true);
  const AnsiString longCaption(300, 'L');
  TFSListItem* first = AddItem(view, longCaption, {"sub"});
  first->SetData(static_cast<intptr_t>(int64_t{1} << 40));
  first->SetChecked(true);
  AddItem(view, "second")->SetSelected(true);
  view->SetReadOnly(true);  // re-creates the window
  ASSERT_EQ(view->Items()->Count(), 2);
  TFSListItem* back = view->Items()->Item(0);
  EXPECT_EQ(back->Caption(), longCaption);
  EXPECT_EQ(back->Data(), static_cast<intptr_t>(int64_t{1} << 40));
  EXPECT_EQ(back->SubItems()->Get(0), "sub");
  EXPECT_TRUE(back->Checked());
  EXPECT_FALSE(view->Items()->Item(1)->Checked());
  EXPECT_EQ(view->ItemIndex(), 1);
}

// The rows live in the window, which goes with its parent's: a panel or form made again
// takes the view's window with it, and the view keeps its rows for the new one.
TEST_F(ListItems, TheRowsOutliveTheWindowOfTheParentsAroundTheView) {
  TForm* form = MakeForm(400, 300);
  auto* panel = new TPanel(form);
  panel->SetParent(form);
  panel->SetBounds(10, 10, 360, 260);
  auto* view = new TestListView(form);
  view->SetParent(panel);
  view->SetBounds(10, 10, 300, 200);
  view->SetViewStyle(vsReport);
  AddColumns(view, {"Name", "Sub"});
  view->HandleNeeded();
  AddItem(view, "first", {"one"});
  AddItem(view, "second", {"two"})->SetSelected(true);
  // The panel is re-created first, then the form, then the panel again. Each time the view must
  // come back with both rows, the sub-item text and the selection.
  for (TWinControl* parent : std::initializer_list<TWinControl*>{panel, form, panel}) {
    SCOPED_TRACE(parent->ClassName());
    const HWND before = view->Handle();
    parent->RecreateWnd();
    view->HandleNeeded();
    ASSERT_EQ(view->Items()->Count(), 2);
    EXPECT_EQ(view->Items()->Item(0)->Caption(), "first");
    EXPECT_EQ(RowText(view, 1, 1), "two");
    EXPECT_EQ(view->ItemIndex(), 1);
    // Once the rebuild is over, the view must no longer be marked as re-creating.
    EXPECT_FALSE(view->ControlState().Contains(csRecreating));
    // Only when the panel is re-created must the view get a new window handle, since the view sits
    // on the panel.
    if (parent == panel) EXPECT_NE(view->Handle(), before) << "the panel's re-creation kept the view's window";
  }
}

TEST_F(ListItems, CheckedReadsOnlyStateImageTwoAsChecked) {
  TestListView* view = MakeView();
  TFSListItem* item = AddItem(view, "row");
  const struct {
    unsigned stateImage;
    bool stored;
    bool expected;
  } cases[] = {{2, false, true}, {1, true, false}, {3, true, false}, {0, true, true}, {0, false, false}};
  for (const auto& c : cases) {
    item->SetChecked(c.stored);
    LVITEMA state{};
    // The state-image index goes into the item state's state-image bits. wParam 0 targets row 0,
    // the only row.
    state.state = INDEXTOSTATEIMAGEMASK(c.stateImage);
    state.stateMask = LVIS_STATEIMAGEMASK;
    view->Perform(LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&state));
    EXPECT_EQ(item->Checked(), c.expected) << "state image " << c.stateImage << ", stored " << c.stored;
  }
}

// Move deletes the row and makes a new item at the target, which takes the old one's values.
TEST_F(ListItems, MovesCarryTheValuesToTheNewPlaceAndMoveSelectedToReordersTheSelection) {
  TestListView* view = MakeView();
  AddColumns(view, {"Name", "Sub"});
  view->SetMultiSelect(true);
  for (const char* name : {"0", "1", "2", "3", "4", "5"}) AddItem(view, name);
  auto order = [&] {
    AnsiString text;
    for (int i = 0; i < view->Items()->Count(); ++i) text += view->Items()->Item(i)->Caption();
    return text;
  };
  TFSListItem* first = view->Items()->Item(0);
  first->SetData(7);
  first->SetTag(9);
  first->SubItems()->Add("sub");
  // Move(0, 2) takes out row 0 and re-inserts it at index 2: 0 1 2 3 4 5 becomes 1 2 0 3 4 5. The
  // new item there carries the old one's Data 7, Tag 9 and "sub".
  view->Items()->Move(0, 2);
  EXPECT_EQ(order(), "120345");
  TFSListItem* moved = view->Items()->Item(2);
  EXPECT_EQ(moved->Data(), 7);
  EXPECT_EQ(moved->Tag(), 9);
  EXPECT_EQ(RowText(view, 2, 1), "sub");
  view->Items()->Move(2, 0);
  ASSERT_EQ(order(), "012345");
  const struct {
    int target;
    const char* expected;
  } cases[] = {{5, "024135"}, {-1, "024513"}, {0, "130245"}};
  for (const auto& c : cases) {
    // Rebuild 0..5 with 1 and 3 selected.
    view->Clear();
    for (const char* name : {"0", "1", "2", "3", "4", "5"}) AddItem(view, name);
    view->Items()->Item(1)->SetSelected(true);
    view->Items()->Item(3)->SetSelected(true);
    view->Items()->MoveSelectedTo(c.target);
    EXPECT_EQ(order(), c.expected) << "target " << c.target;
    EXPECT_EQ(view->SelCount(), 2);
  }
}

// The stream holds two items. The view is then reset to a single "kept" item, so the effect of a
// failed read can be seen.
TEST_F(ListItems, FormStreamsCarryTheItemsAndADamagedStreamLosesNothing) {
  TestListView* view = MakeView();
  AddItem(view, AnsiString(300, 'x'), {"a", "b"});
  AddItem(view, "short");
  TMemoryStream stream;
  view->Items()->WriteItemData(&stream);
  view->Clear();
  AddItem(view, "kept");
  // A copy of the stream without its last 3 bytes, so the read runs out partway through the data.
  RawByteString damaged(static_cast<size_t>(stream.Size()) - 3, '\0');
  stream.SetPosition(0);
  stream.ReadBuffer(damaged.data(), static_cast<int32_t>(damaged.size()));
  TMemoryStream bad;
  bad.WriteBuffer(damaged.data(), static_cast<int32_t>(damaged.size()));
  bad.SetPosition(0);
  // The truncated read throws EReadError and leaves the list as it was, with only "kept".
  EXPECT_THROW(view->Items()->ReadItemData(&bad), EReadError);
  ASSERT_EQ(view->Items()->Count(), 1);
  EXPECT_EQ(view->Items()->Item(0)->Caption(), "kept");
  stream.SetPosition(0);
  // The intact stream replaces the list rather than adding to it: two items, not three.
  view->Items()->ReadItemData(&stream);
  ASSERT_EQ(view->Items()->Count(), 2);
  EXPECT_EQ(view->Items()->Item(0)->Caption(), AnsiString(300, 'x'));
  EXPECT_EQ(view->Items()->Item(0)->SubItems()->Count(), 2);
}

// A view whose rows the program keeps (owner data): 100,000 of them.
TEST_F(ListItems, OwnerDataServesAHundredThousandRows) {
  TestListView* view = MakeView();
  view->SetOwnerData(true);
  ASSERT_TRUE(view->HandleAllocated());
  AddColumns(view, {"Name", "Index"});
  int fetches = 0;
  // Each fetch builds the row from its index, so row 50000 gets caption "Row 50000" and sub-item
  // "100000" (50000 * 2).
  view->OnData = [&](TObject*, TFSListItem* item) {
    ++fetches;
    item->SetCaption("Row " + IntToStr(item->Index()));
    item->SubItems()->Add(IntToStr(item->Index() * 2));
  };
  std::vector<std::pair<int, int>> changes;
  // Every reported range is recorded. For the single-row change at 70000, the new state must hold
  // isChecked and the old one must not.
  view->OnDataStateChange = [&](TObject*, int from, int to, TFSItemStates oldState, TFSItemStates newState) {
    changes.emplace_back(from, to);
    if (from == to && from == 70000) {
      EXPECT_TRUE(newState.Contains(isChecked));
      EXPECT_FALSE(oldState.Contains(isChecked));
    }
  };
  view->Items()->SetCount(100000);
  EXPECT_EQ(view->Items()->Count(), 100000);
  EXPECT_EQ(view->Items()->Item(99999)->Caption(), "Row 99999");
  EXPECT_EQ(RowText(view, 50000), "Row 50000");
  EXPECT_EQ(RowText(view, 50000, 1), "100000");
  view->Items()->Item(70000)->SetChecked(true);
  EXPECT_FALSE(changes.empty());
  view->Repaint();
  // Out of 100,000 rows only those read or painted are fetched, so fewer than 1000 requests are
  // expected.
  EXPECT_LT(fetches, 1000) << "only the rows asked for are fetched";
}

TEST_F(ListItems, OwnerDataAddsGoToAnInternalListAndTheCountFollowsAfterTheUpdate) {
  TestListView* view = MakeView(vsReport);
  // With owner data, items added inside an open update go to the internal list. The window's row
  // count is updated only at EndUpdate.
  view->SetAllocBy(50);
  view->SetOwnerData(true);
  view->Items()->BeginUpdate();
  for (int i = 0; i < 10; ++i) AddItem(view, "item " + IntToStr(i));
  EXPECT_TRUE(view->Items()->HasInternalList());
  EXPECT_EQ(view->Items()->Count(), 10);
  EXPECT_NE(view->Perform(LVM_GETITEMCOUNT), 10) << "not while the update is open";
  view->Items()->EndUpdate();
  EXPECT_EQ(view->Perform(LVM_GETITEMCOUNT), 10);
  EXPECT_EQ(RowText(view, 9), "item 9");
  // Moving row 9 to -1, the end, leaves the order as it was. Moving row 0 to the end then gives 1
  // through 9 and then 0, so index 9 holds "item 0".
  view->Items()->Move(9, -1);
  view->Items()->Move(0, -1);
  EXPECT_EQ(view->Items()->Item(9)->Caption(), "item 0");
}

}  // namespace
