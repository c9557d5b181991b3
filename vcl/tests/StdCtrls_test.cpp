// The edit and memo controls over the platform edit: window styles from properties, settings
// kept across re-creation, OnChange, selection, clipboard and undo, colours, and memo lines
// with and without a window.

#include "vcl/StdCtrls.h"

#include <gtest/gtest.h>

#include "platform/comctl/Edit.h"
#include "platform/testing/Pictures.h"
#include "platform/testing/Synthetic.h"
#include "rtl/Strings.h"
#include "vcl/Application.h"

namespace {

using namespace platform;
namespace test = platform::testing;

// Each test gets a borderless form at fixed screen bounds to put controls on, and TearDown calls
// DoneApplication after every test.
class StdCtrlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_form = TCustomForm::CreateNew<TForm>(Application);
    m_form->SetBorderStyle(bsNone);
    m_form->SetBounds(20, 20, 300, 200);
  }
  void TearDown() override { DoneApplication(); }

  // The control is owned by the form and parented to it so it can have a window. It is then moved
  // to (left, top) but keeps the width and height it was created with.
  template <class T> T* Make(int left, int top) {
    auto* control = new T(m_form);
    control->SetParent(m_form);
    control->SetBounds(left, top, control->Width(), control->Height());
    return control;
  }
  // Focus comes first so the synthetic keystrokes reach this control. ProcessMessages then runs
  // the typed characters before the test reads any text back.
  static void Type(TWinControl* control, const std::u16string& text) {
    control->SetFocus();
    test::TypeText(text);
    Application->ProcessMessages();
  }

  TForm* m_form = nullptr;
};

// These read the style bits from the live window, not from properties, so a test sees what the
// platform edit was really given.
DWORD StyleOf(TWinControl* control) { return static_cast<DWORD>(GetWindowLongPtrA(control->Handle(), GWL_STYLE)); }
DWORD ExStyleOf(TWinControl* control) { return static_cast<DWORD>(GetWindowLongPtrA(control->Handle(), GWL_EXSTYLE)); }

TEST_F(StdCtrlsTest, PropertiesBecomeWindowStylesAndSurviveRecreation) {
  auto* edit = Make<TEdit>(5, 5);
  m_form->Show();
  EXPECT_TRUE(ExStyleOf(edit) & WS_EX_CLIENTEDGE);
  EXPECT_EQ(StyleOf(edit) & (ES_MULTILINE | ES_READONLY), 0u);
  // Each of these is set on the first window so that the checks after the re-creation can show it
  // was carried over.
  edit->SetMaxLength(4);
  edit->SetPasswordChar(u'*');
  edit->SetText("abc");
  edit->SetModified(true);
  edit->SetReadOnly(true);
  EXPECT_TRUE(StyleOf(edit) & ES_READONLY);

  HWND before = edit->Handle();
  edit->SetBorderStyle(bsNone);  // made again
  EXPECT_NE(edit->Handle(), before);
  EXPECT_FALSE(ExStyleOf(edit) & WS_EX_CLIENTEDGE);
  EXPECT_EQ(edit->Perform(EM_GETLIMITTEXT), 4);
  EXPECT_EQ(edit->Perform(EM_GETPASSWORDCHAR), u'*');
  EXPECT_TRUE(StyleOf(edit) & ES_READONLY);
  EXPECT_TRUE(edit->Modified());
  EXPECT_EQ(edit->Text(), "abc");

  // ReadOnly is cleared first, or the typing below would be refused.
  edit->SetReadOnly(false);
  edit->SetCharCase(ecUpperCase);
  edit->SetText("");
  Type(edit, u"hello");
  // MaxLength is still 4 from above, so the five typed letters keep only four.
  EXPECT_EQ(edit->Text(), "HELL");  // upper case, cut at MaxLength
}

// A single border is sunken under Ctl3D and a flat line without it, at creation and when Ctl3D
// changes on a shown edit (or on its parent, for an edit that follows it).
TEST_F(StdCtrlsTest, TheBorderFollowsCtl3D) {
  auto* flat = Make<TEdit>(5, 5);
  // Ctl3D is cleared before Show, so the flat border is there from creation.
  flat->SetCtl3D(false);
  auto* follower = Make<TEdit>(5, 40);
  m_form->Show();
  EXPECT_FALSE(ExStyleOf(flat) & WS_EX_CLIENTEDGE);
  EXPECT_TRUE(StyleOf(flat) & WS_BORDER);
  EXPECT_TRUE(ExStyleOf(follower) & WS_EX_CLIENTEDGE);

  flat->SetText("kept");
  // Ctl3D is switched on an edit that already has a window, and its text must be kept through the
  // change.
  flat->SetCtl3D(true);
  EXPECT_TRUE(ExStyleOf(flat) & WS_EX_CLIENTEDGE);
  EXPECT_FALSE(StyleOf(flat) & WS_BORDER);
  EXPECT_EQ(flat->Text(), "kept");

  // The follower's own Ctl3D was never set, so it takes the form's change, both the property and
  // the border.
  m_form->SetCtl3D(false);
  EXPECT_FALSE(follower->Ctl3D());
  EXPECT_FALSE(ExStyleOf(follower) & WS_EX_CLIENTEDGE);
  EXPECT_TRUE(StyleOf(follower) & WS_BORDER);
}

TEST_F(StdCtrlsTest, OnChangeOncePerChangeWithAndWithoutAWindow) {
  auto* edit = Make<TEdit>(5, 5);
  int changes = 0;
  edit->OnChange = TNotifyEvent([&](TObject*) { ++changes; });
  edit->SetText("before the window");
  // The first change happens before any window exists and still counts once.
  EXPECT_FALSE(edit->HandleAllocated());
  EXPECT_EQ(changes, 1);
  m_form->Show();
  EXPECT_EQ(changes, 1);  // making the window is no change
  edit->SetText("with a window");
  EXPECT_EQ(changes, 2);
  // A single typed character is one change.
  Type(edit, u"x");
  EXPECT_EQ(changes, 3);
  edit->Clear();
  EXPECT_EQ(changes, 4);
  EXPECT_EQ(edit->Text(), "");
}

TEST_F(StdCtrlsTest, SelectionClipboardAndUndo) {
  auto* edit = Make<TEdit>(5, 5);
  m_form->Show();
  edit->SetText("h\xC3\xA9llo world");  // an accented letter: positions count characters
  // The accented letter counts as one position, so h, é, l, l, o and the space put "world" at 6.
  edit->SetSelStart(6);
  edit->SetSelLength(5);
  EXPECT_EQ(edit->SelText(), "world");
  edit->CutToClipboard();
  EXPECT_EQ(edit->Text(), "h\xC3\xA9llo ");
  EXPECT_TRUE(edit->CanUndo());
  edit->Undo();
  EXPECT_EQ(edit->Text(), "h\xC3\xA9llo world");
  edit->SelectAll();
  // The whole text is 11 characters: five, a space, five.
  EXPECT_EQ(edit->SelLength(), 11);
  // The paste replaces the whole selection with "world", cut at the start and not touched by Undo.
  edit->PasteFromClipboard();
  EXPECT_EQ(edit->Text(), "world");
  edit->SetSelStart(0);
  edit->SetSelText("new ");
  EXPECT_EQ(edit->Text(), "new world");
  edit->ClearUndo();
  EXPECT_FALSE(edit->CanUndo());
  // Keyboard focus selects the whole text; a memo does not.
  auto* other = Make<TEdit>(5, 40);
  other->SetText("all of it");
  other->SetFocus();
  // Focus alone selected all 9 characters of "all of it".
  EXPECT_EQ(other->SelLength(), 9);
}

TEST_F(StdCtrlsTest, ColoursComeFromColorAndFont) {
  auto* edit = Make<TEdit>(5, 5);
  edit->SetColor(clYellow);
  edit->Font()->SetColor(clBlue);
  edit->SetText("ink");
  m_form->Show();
  Application->ProcessMessages();
  edit->Repaint();
  const test::Image image = test::ReadWindow(edit->Handle());
  ASSERT_GT(image.width, 20);
  // A pixel 3 in from the right and bottom edges is background, so it must be the Color. The mask
  // drops the top byte.
  EXPECT_EQ(image.At(image.width - 3, image.height - 3) & 0xFFFFFF, 0xFFFF00u);
  bool blue = false;
  // Any one strongly blue pixel is enough, since where the glyphs fall is not known.
  for (uint32_t p : image.pixels) blue = blue || ((p & 0xFF) > 0x80 && ((p >> 16) & 0xFF) < 0x60 && ((p >> 8) & 0xFF) < 0x60);
  EXPECT_TRUE(blue);
}

TEST_F(StdCtrlsTest, MemoLinesAreKeptWithoutAWindowAndFollowIt) {
  auto* memo = Make<TMemo>(5, 5);
  memo->Lines()->Add("first");
  memo->Lines()->Add("second");
  // Inserting at 1 places "middle" between the two added lines.
  memo->Lines()->Insert(1, "middle");
  EXPECT_FALSE(memo->HandleAllocated());
  EXPECT_EQ(memo->Lines()->Count(), 3);
  EXPECT_EQ(memo->Lines()->Get(1), "middle");

  // Clear without a window empties the lines and makes no window.
  auto* idle = Make<TMemo>(100, 5);
  // The trailing newline makes no third, empty line.
  idle->Lines()->SetText("one\ntwo\n");
  EXPECT_EQ(idle->Lines()->Count(), 2);
  idle->Clear();
  EXPECT_EQ(idle->Lines()->Count(), 0);
  EXPECT_FALSE(idle->HandleAllocated());

  m_form->Show();
  // The buffer of 64 holds the 21 characters the window should have, with lines joined by CR LF.
  char16_t text[64] = {};
  GetWindowTextW(memo->Handle(), text, 64);
  EXPECT_EQ(std::u16string(text), u"first\r\nmiddle\r\nsecond");
  EXPECT_EQ(memo->Perform(EM_GETLINECOUNT), 3);

  // Typing shows in Lines; Lines changes show in the window.
  memo->SetFocus();
  memo->Perform(EM_SETSEL, 5, 5);
  test::TypeText(u"\rnew");
  Application->ProcessMessages();
  EXPECT_EQ(memo->Lines()->Count(), 4);
  EXPECT_EQ(memo->Lines()->Get(1), "new");
  // This removes "first", leaving new, middle and second. Put then replaces "new".
  memo->Lines()->Delete(0);
  EXPECT_EQ(memo->Perform(EM_GETLINECOUNT), 3);
  memo->Lines()->Put(0, "changed");
  EXPECT_EQ(memo->Text(), "changed\r\nmiddle\r\nsecond");

  // Re-creation keeps them.
  memo->SetScrollBars(ssVertical);
  EXPECT_TRUE(StyleOf(memo) & WS_VSCROLL);
  EXPECT_EQ(memo->Lines()->Count(), 3);
  EXPECT_EQ(memo->Lines()->Get(2), "second");
  memo->SetWordWrap(false);
  EXPECT_TRUE(StyleOf(memo) & ES_AUTOHSCROLL);
  EXPECT_EQ(memo->CaretPos().Y, 0);
}

TEST_F(StdCtrlsTest, MemoWantsReturnsAndTabsAsSet) {
  auto* memo = Make<TMemo>(5, 5);
  auto* next = Make<TEdit>(5, 120);
  m_form->Show();
  struct Case {
    bool wantReturns, wantTabs;
    std::u16string typed, expected;
    bool keepsFocus;
  } cases[] = {
      {true, false, u"a\rb", u"a\r\nb", true},
      {false, false, u"a\rb", u"ab", true},
      {true, true, u"a\tb", u"a\tb", true},
  };
  for (const Case& c : cases) {
    // The settings are changed and the text cleared at the start of each round, so no case sees
    // the one before.
    memo->SetWantReturns(c.wantReturns);
    memo->SetWantTabs(c.wantTabs);
    memo->Clear();
    Type(memo, c.typed);
    // Text is UTF-8, so it is widened to compare with the expected UTF-16 strings.
    EXPECT_EQ(UTF8ToWide(memo->Text()), c.expected);
    EXPECT_EQ(memo->Focused(), c.keepsFocus);
  }
  // Without WantTabs the Tab key moves on.
  memo->SetWantTabs(false);
  memo->SetFocus();
  test::KeyPress(VK_TAB);
  Application->ProcessMessages();
  // The second edit is the only other control, so Tab must land there.
  EXPECT_TRUE(next->Focused());
}

// The platform edit's own mouse handling runs under the class library: a click places the caret,
// a drag selects, a right click asks for the context menu once, and each control event comes
// once.
TEST_F(StdCtrlsTest, EditAndMemoTakeTheMouse) {
  auto* edit = Make<TEdit>(5, 5);
  auto* memo = Make<TMemo>(5, 40);
  // The memo is enlarged so that both lines are shown and can be clicked.
  memo->SetBounds(5, 40, 200, 100);
  m_form->Show();
  edit->SetText("hello world");
  memo->Lines()->SetText("first line\nsecond line\n");
  Application->ProcessMessages();
  struct Case {
    TCustomEdit* control;
    int line;
  } cases[] = {{edit, 0}, {memo, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control->ClassName());
    int downs = 0, ups = 0, clicks = 0, popups = 0;
    c.control->OnMouseDown = TMouseEvent([&](TObject*, TMouseButton, TShiftState, int, int) { ++downs; });
    c.control->OnMouseUp = TMouseEvent([&](TObject*, TMouseButton, TShiftState, int, int) { ++ups; });
    c.control->OnClick = TNotifyEvent([&](TObject*) { ++clicks; });
    c.control->OnContextPopup = TContextPopupEvent([&](TObject*, TPoint, bool& handled) {
      ++popups;
      handled = true;  // no menu: the test only counts the requests
    });
    // The click lands six characters into the chosen line. For the edit this is 0 + 6, the "w" of
    // "world".
    const int start = static_cast<int>(c.control->Perform(EM_LINEINDEX, static_cast<WPARAM>(c.line))) + 6;
    auto screenAt = [&](int index) {
      const auto pos = static_cast<DWORD>(c.control->Perform(EM_POSFROMCHAR, static_cast<WPARAM>(index)));
      // The point is 1 pixel right of and 3 below the character's corner, inside its left edge, so
      // the caret goes before it.
      return test::ScreenPoint(c.control->Handle(), LOWORD(pos) + 1, HIWORD(pos) + 3);
    };
    test::Click(screenAt(start));
    Application->ProcessMessages();
    EXPECT_TRUE(c.control->Focused());
    EXPECT_EQ(c.control->SelStart(), start);
    EXPECT_EQ(c.control->SelLength(), 0);
    // One left click must give exactly one down, one up and one click event.
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(ups, 1);
    EXPECT_EQ(clicks, 1);

    test::Drag(screenAt(start), screenAt(start + 4));
    Application->ProcessMessages();
    EXPECT_EQ(c.control->SelStart(), start);
    EXPECT_EQ(c.control->SelLength(), 4);
    // No capture left over shows the drag's button-up released the mouse.
    EXPECT_EQ(GetCapture(), nullptr);

    test::Click(screenAt(start), test::MouseButton::Right);
    Application->ProcessMessages();
    EXPECT_EQ(popups, 1);
    // The three downs and ups are one each from the click, the drag and the right click.
    EXPECT_EQ(downs, 3);
    EXPECT_EQ(ups, 3);
  }
}

}  // namespace
