// The tree view over the platform control: nodes with and without a window and across
// re-creation, the selection, expansion, deletion and editing events, clicks reaching the
// window, the wheel scrolling the tree under the pointer, moving and sorting nodes, and item
// custom draw through the canvas.

#include "vcl/TreeView.h"

#include <gtest/gtest.h>

#include "platform/testing/Pictures.h"
#include "platform/testing/Synthetic.h"
#include "platform/user/InputSink.h"
#include "vcl/Application.h"
#include "vcl/StdCtrls.h"

namespace {

using namespace platform;
namespace test = platform::testing;

// Fixture for the tree view tests: a borderless 300×240 form with a 200×200 tree at (10, 10). The
// tree's window is not made until the form is shown. The manual clock is switched off only after
// DoneApplication.
class TreeViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::UseManualClock(true);
    m_form = TCustomForm::CreateNew<TForm>(Application);
    m_form->SetBorderStyle(bsNone);
    m_form->SetBounds(20, 20, 300, 240);
    m_tree = new TTreeView(m_form);
    m_tree->SetParent(m_form);
    m_tree->SetBounds(10, 10, 200, 200);
  }
  void TearDown() override {
    DoneApplication();
    test::UseManualClock(false);
  }
  // Walks the nodes in GetNext order and joins their texts with commas, prefixing each with one
  // '>' per Level. For example, a root "Titles" with child "Birthday" gives "Titles,>Birthday".
  std::string Texts() {
    std::string out;
    for (TTreeNode* n = m_tree->Items()->GetFirstNode(); n; n = n->GetNext())
      out += (out.empty() ? "" : ",") + std::string(n->Level(), '>') + n->Text();
    return out;
  }
  // Clicks inside the node's text rectangle, dx pixels from its left and 3 from its top, then
  // pumps so the tree's events have run.
  void ClickNode(TTreeNode* node, int dx = 3) {
    const TRect r = node->DisplayRect(true);
    test::Click(test::ScreenPoint(m_tree->Handle(), r.Left + dx, r.Top + 3));
    Application->ProcessMessages();
  }

  TForm* m_form = nullptr;
  TTreeView* m_tree = nullptr;
};

TEST_F(TreeViewTest, NodesLiveWithoutAWindowAndAcrossRecreation) {
  TTreeNodes* items = m_tree->Items();
  // Add appends at the root level, and AddChildFirst puts Birthday ahead of Holiday. Insert places
  // Chapters before Menus, which gives the order checked below.
  TTreeNode* titles = items->Add(nullptr, "Titles");
  TTreeNode* menus = items->Add(nullptr, "Menus");
  TTreeNode* holiday = items->AddChild(titles, "Holiday");
  items->AddChildFirst(titles, "Birthday");
  items->Insert(menus, "Chapters");
  // 42 is an opaque pointer value that must come back unchanged after the window is made again.
  holiday->SetData(reinterpret_cast<void*>(42));
  EXPECT_EQ(Texts(), "Titles,>Birthday,>Holiday,Chapters,Menus");
  // No window exists yet. The expansion and selection set next are kept by the control and must
  // reach the window when the form is shown.
  EXPECT_FALSE(m_tree->HandleAllocated());
  titles->Expand(false);
  m_tree->SetSelected(holiday);

  m_form->Show();
  // All five nodes reached the window, not just the root ones.
  EXPECT_EQ(SendMessageW(m_tree->Handle(), TVM_GETCOUNT, 0, 0), 5);
  EXPECT_TRUE(titles->Expanded());
  EXPECT_EQ(m_tree->Selected(), holiday);
  EXPECT_FALSE(holiday->DisplayRect(true).IsEmpty());

  // Check boxes as state images, read back from the window before it goes.
  SetWindowLongPtrW(m_tree->Handle(), GWL_STYLE, GetWindowLongPtrW(m_tree->Handle(), GWL_STYLE) | TVS_CHECKBOXES);
  holiday->SetStateIndex(2);
  menus->SetText("Main menu");
  HWND before = m_tree->Handle();
  m_tree->SetBorderStyle(bsNone);  // makes the window again
  EXPECT_NE(m_tree->Handle(), before);
  EXPECT_EQ(Texts(), "Titles,>Birthday,>Holiday,Chapters,Main menu");
  EXPECT_TRUE(titles->Expanded());
  EXPECT_EQ(m_tree->Selected(), holiday);
  EXPECT_EQ(holiday->StateIndex(), 2);
  EXPECT_EQ(holiday->Data(), reinterpret_cast<void*>(42));
  EXPECT_EQ(m_tree->Items()->Count(), 5);
  // Item takes an absolute index in Texts order: Titles 0, Birthday 1, Holiday 2.
  EXPECT_EQ(m_tree->Items()->Item(2), holiday);
  EXPECT_EQ(holiday->AbsoluteIndex(), 2);
}

TEST_F(TreeViewTest, EventsOfSelectionExpansionAndDeletion) {
  m_form->Show();
  TTreeNodes* items = m_tree->Items();
  TTreeNode* a = items->Add(nullptr, "a");
  TTreeNode* a1 = items->AddChild(a, "a1");
  TTreeNode* b = items->Add(nullptr, "b");
  std::vector<std::string> log;
  bool refuse = false;
  // A single refuse flag drives both OnChanging and OnExpanding, so one switch refuses selection
  // and expansion alike.
  m_tree->OnChanging = [&](TObject*, TTreeNode* node, bool& allow) {
    log.push_back("changing " + node->Text());
    allow = !refuse;
  };
  m_tree->OnChange = [&](TObject*, TTreeNode* node) { log.push_back("change " + (node ? node->Text() : "-")); };
  m_tree->OnExpanding = [&](TObject*, TTreeNode* node, bool& allow) {
    log.push_back("expanding " + node->Text());
    allow = !refuse;
  };
  m_tree->OnExpanded = [&](TObject*, TTreeNode* node) { log.push_back("expanded " + node->Text()); };
  m_tree->OnCollapsing = [&](TObject*, TTreeNode* node, bool&) { log.push_back("collapsing " + node->Text()); };
  m_tree->OnCollapsed = [&](TObject*, TTreeNode* node) { log.push_back("collapsed " + node->Text()); };
  m_tree->OnDeletion = [&](TObject*, TTreeNode* node) { log.push_back("deletion " + node->Text()); };
  m_tree->OnClick = [&](TObject*) { log.push_back("click"); };

  ClickNode(b);
  // For a click, OnClick is logged before the changing and change pair.
  EXPECT_EQ(log, (std::vector<std::string>{"click", "changing b", "change b"}));
  log.clear();
  refuse = true;
  // The change is refused, so the selection stays on b.
  ClickNode(a);
  EXPECT_EQ(m_tree->Selected(), b);
  // This expansion is refused through OnExpanding, so a stays collapsed.
  a->Expand(false);
  EXPECT_FALSE(a->Expanded());
  refuse = false;
  log.clear();
  a->Expand(false);  // asked once, not again through the window's notices
  // Exactly two entries are expected; a second "expanding a" raised by the window would fail here.
  EXPECT_EQ(log, (std::vector<std::string>{"expanding a", "expanded a"}));
  log.clear();
  // A double click on the label toggles through the window: the same events.
  const TRect r = a->DisplayRect(true);
  // a is expanded at this point, so the double click collapses it. Only "collapsed a" is looked
  // for, because the click also logs other events.
  test::DoubleClick(test::ScreenPoint(m_tree->Handle(), r.Left + 3, r.Top + 3));
  Application->ProcessMessages();
  EXPECT_FALSE(a->Expanded());
  EXPECT_NE(std::find(log.begin(), log.end(), "collapsed a"), log.end());

  log.clear();
  // Clearing the selection first logs "change -" for the null node. After that, deleting a logs
  // its child a1 before a itself.
  m_tree->SetSelected(nullptr);
  a->Delete();
  EXPECT_EQ(log, (std::vector<std::string>{"change -", "deletion a1", "deletion a"}));
  EXPECT_EQ(Texts(), "b");
  (void)a1;
  log.clear();
  // Clear raises OnDeletion for the remaining node, b.
  items->Clear();
  EXPECT_EQ(items->Count(), 0);
  EXPECT_NE(std::find(log.begin(), log.end(), "deletion b"), log.end());
}

TEST_F(TreeViewTest, LabelEditingAsksAndReportsTheNewText) {
  m_form->Show();
  TTreeNode* node = m_tree->Items()->Add(nullptr, "Old");
  bool allow = false;
  m_tree->OnEditing = [&](TObject*, TTreeNode*, bool& a) { a = allow; };
  m_tree->OnEdited = [&](TObject*, TTreeNode*, AnsiString& s) { s = s + "!"; };
  // EditText returns false when OnEditing refuses, and no editing starts.
  EXPECT_FALSE(node->EditText());
  allow = true;
  ASSERT_TRUE(node->EditText());
  EXPECT_TRUE(m_tree->IsEditing());
  // The typed text replaces "Old". OnEdited appends "!", and the node takes the changed string:
  // "New" becomes "New!".
  test::TypeText(u"New");
  test::KeyPress(VK_RETURN);
  Application->ProcessMessages();
  EXPECT_FALSE(m_tree->IsEditing());
  EXPECT_EQ(node->Text(), "New!");
  // ReadOnly stops editing even though OnEditing would allow it.
  m_tree->SetReadOnly(true);
  EXPECT_FALSE(node->EditText());
}

// The wheel scrolls the tree under the pointer, whether it has the keyboard's focus or another
// control of the form has it; a turn over a control that does not scroll reaches its form.
TEST_F(TreeViewTest, TheWheelScrollsTheTreeUnderThePointer) {
  // Sixty nodes overflow the 200-pixel-high tree, so it has room to scroll.
  for (int i = 0; i < 60; ++i) m_tree->Items()->Add(nullptr, "Title " + std::to_string(i));
  auto* field = new TEdit(m_form);
  field->SetParent(m_form);
  field->SetBounds(220, 10, 70, 20);
  int formTurns = 0;
  // Counts every turn that reaches the form and marks it handled.
  m_form->OnMouseWheel = [&](TObject*, TShiftState, int, TPoint, bool& handled) {
    ++formTurns;
    handled = true;
  };
  m_form->Show();
  Application->ProcessMessages();
  for (const bool treeFocused : {true, false}) {
    SCOPED_TRACE(treeFocused ? "the tree has the focus" : "another control has the focus");
    // The tree is scrolled back to the first node on each pass, so each single notch starts from
    // "Title 0".
    m_tree->SetTopItem(m_tree->Items()->GetFirstNode());
    if (treeFocused) m_tree->SetFocus();
    else field->SetFocus();
    Application->ProcessMessages();
    // One notch down (-WHEEL_DELTA) at (50, 50) inside the tree is expected to leave "Title 3" as
    // the top item.
    platform::detail::InjectMouseWheel(-WHEEL_DELTA, test::ScreenPoint(m_tree->Handle(), 50, 50));
    Application->ProcessMessages();
    ASSERT_NE(m_tree->TopItem(), nullptr);
    EXPECT_EQ(m_tree->TopItem()->Text(), "Title 3") << "a notch scrolls three rows";
  }
  EXPECT_EQ(formTurns, 0) << "the tree took the turns";
  // (250, 150) lies right of the tree (x 10 to 210) and below the field (y 10 to 30), so the turn
  // lands on the form itself.
  platform::detail::InjectMouseWheel(-WHEEL_DELTA, test::ScreenPoint(m_form->Handle(), 250, 150));
  Application->ProcessMessages();
  EXPECT_EQ(formTurns, 1) << "a turn over the form itself";
}

TEST_F(TreeViewTest, MovingAndSortingKeepWindowAndNodesInStep) {
  m_form->Show();
  TTreeNodes* items = m_tree->Items();
  TTreeNode* c = items->Add(nullptr, "c");
  TTreeNode* a = items->Add(nullptr, "a");
  TTreeNode* b = items->Add(nullptr, "b");
  TTreeNode* b1 = items->AddChild(b, "b1");
  // naAddChild makes b1 a child of c, and c becomes expanded.
  b1->MoveTo(c, naAddChild);
  EXPECT_EQ(Texts(), "c,>b1,a,b");
  EXPECT_TRUE(c->Expanded());
  // naInsert puts a just before c at the root level.
  a->MoveTo(c, naInsert);
  EXPECT_EQ(Texts(), "a,c,>b1,b");
  // Sorting turns a,c,b into a,b,c; moving b with naAddFirst then gives b,a,c.
  m_tree->AlphaSort();
  b->MoveTo(nullptr, naAddFirst);
  EXPECT_EQ(Texts(), "b,a,c,>b1");
  // The window agrees with the nodes.
  std::string window;
  // Walks only the root-level siblings in the window, from TVGN_ROOT along TVGN_NEXT, and maps
  // each handle back to its node. b1 is never visited, so the result is "bac".
  for (auto item = reinterpret_cast<HTREEITEM>(m_tree->Perform(TVM_GETNEXTITEM, TVGN_ROOT, 0)); item;
       item = reinterpret_cast<HTREEITEM>(m_tree->Perform(TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item))))
    window += m_tree->Items()->GetNode(item)->Text();
  EXPECT_EQ(window, "bac");
  // With stText the existing roots are sorted, going from b,a,c to a,b,c, and a node added
  // afterwards goes into its sorted place: "ab" lands between "a" and "b".
  m_tree->SetSortType(stText);
  items->Add(nullptr, "ab");
  EXPECT_EQ(Texts(), "a,ab,b,c,>b1");
}

TEST_F(TreeViewTest, CustomDrawItemSetsColoursOrDrawsItself) {
  m_form->Show();
  TTreeNode* red = m_tree->Items()->Add(nullptr, "WWWWW");
  TTreeNode* own = m_tree->Items()->Add(nullptr, "WWWWW");
  m_tree->SetColor(clWhite);
  // For red, only the font colour changes and the default drawing goes on. For the other node the
  // whole row is filled with lime and defaultDraw is cleared, so no text is drawn over the fill.
  m_tree->OnCustomDrawItem = [&](TCustomTreeView* sender, TTreeNode* node, TCustomDrawState, bool& defaultDraw) {
    if (node == red) {
      sender->Canvas()->Font()->SetColor(clRed);
      return;
    }
    sender->Canvas()->Brush()->SetColor(clLime);
    TRect r = node->DisplayRect(false);
    sender->Canvas()->FillRect(r);
    defaultDraw = false;
  };
  m_tree->Invalidate();
  m_tree->Update();
  const test::Image image = test::ReadWindow(m_tree->Handle());
  const TRect lr = red->DisplayRect(true);
  bool sawRed = false;
  // Looks across the label rectangle for any pixel whose low 24 bits match the red value.
  for (int x = lr.Left; x < lr.Right; ++x)
    for (int y = lr.Top; y < lr.Bottom; ++y) sawRed |= (image.At(x, y) & 0xFFFFFF) == 0xFF0000;
  EXPECT_TRUE(sawRed);
  const TRect orow = own->DisplayRect(false);
  // A point 50 pixels into the row and 2 down must show the lime fill, not the white background.
  EXPECT_EQ(image.At(orow.Left + 50, orow.Top + 2) & 0xFFFFFF, 0x00FF00u);
}

}  // namespace
