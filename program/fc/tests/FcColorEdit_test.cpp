// The colour edit on the headless display, driven by synthetic input from inside its
// drop-down: the swatch and the hatch, keys, picking and cancelling, read-only, no form,
// Tab, new system colours in a shown picker, and the form freed while dropped.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "platform/comdlg/CommDlg.h"
#include "platform/testing/Synthetic.h"
#include "platform/testing/Watchdog.h"
#include "platform/user/InputSink.h"
#include "program/fc/FcColorEdit.h"
#include "program/fc/FcColorPicker.h"
#include "program/fc/FcModule.h"
#include "program/fc/FcPopup.h"
#include "vcl/Application.h"
#include "vcl/Form.h"

namespace {

using namespace std::chrono_literals;
namespace pt = platform::testing;

// Turns the COLORREF from ColorToRGB, which has red in its low byte, into the 0x00RRGGBB order of
// a pixel read by pt::ReadWindow by swapping the outer bytes. For example, RGB(200, 30, 30) is
// 0x1E1EC8 and comes out as 0xC81E1E.
uint32_t Shown(TColor c) {
  COLORREF v = ColorToRGB(c);
  return ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
}

class FcColorEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form = TCustomForm::CreateNew<TForm>(Application);
    form->SetBorderStyle(bsNone);
    form->SetBounds(80, 80, 400, 300);
    edit = new TFcColorEdit(form);
    edit->SetParent(form);
    edit->SetBounds(200, 20, 120, 22);
    // As the main window sets its colour edit.
    edit->SetCustomColor(clBlack);
    edit->SetDefaultColor(clBlack);
    edit->SetSelectedColor(clBlack);
    edit->SetShowCustomColor(true);
    edit->SetColor(clWhite);
    edit->SetFlatButtons(true);
    edit->SetFrameVisible(true);
    edit->SetFrameHotStyle(fsFlat);
    edit->OnChange = [this](TObject*) { ++changes; };
    // The step of a test runs from inside the drop-down's loop: posted as it opens.
    edit->OnDropDown = [this](TObject*) {
      ++drops;
      // A message is posted only while a DropWith step waits in pending, so a drop opened any
      // other way sends nothing to the application window.
      if (pending) PostMessageA(Application->Handle(), kRunStep, 0, 0);
    };
    edit->OnCloseUp = [this](TObject*) { ++closeUps; };
    other = new TEdit(form);
    other->SetParent(form);
    other->SetBounds(20, 20, 100, 22);
    form->Show();
    // A fatal failure in SetUp skips the test body, so no test runs against a form that never went
    // idle.
    ASSERT_TRUE(pt::RunUntilIdle());
  }
  void TearDown() override { DoneApplication(); }

  // Presses on the edit; `step` runs once the picker shows (the drop-down's loop reaches
  // the posted call), with the loop still running around it.
  void DropWith(std::function<void(TFcColorPicker*)> step, bool byKey = false) {
    pending = std::move(step);
    ran = false;
    Application->HookMainWindow(&hook);
    if (byKey) {
      edit->SetFocus();
      platform::detail::InjectKey(VK_MENU, true);
      pt::KeyPress(VK_DOWN);
      platform::detail::InjectKey(VK_MENU, false);
    } else {
      pt::Click(pt::ScreenPoint(edit->Handle(), 10, 8));
    }
    pt::RunUntil([&] { return ran; }, 5000);
    pt::RunUntilIdle();
    Application->UnhookMainWindow(&hook);
  }
  static constexpr UINT kRunStep = WM_APP + 78;
  // Other messages return false, so the application handles them as usual. The picker is found
  // through the edit, which is null after the freed-form test. With no picker the message is still
  // consumed but ran stays false, so DropWith's wait runs to its limit. The step is moved out and
  // pending is cleared before it runs, so each step runs at most once.
  TWindowHook hook = [this](TMessage& m) {
    if (m.Msg != kRunStep) return false;
    TFcColorPicker* picker = edit ? edit->DropDownPicker() : nullptr;
    EXPECT_TRUE(picker && picker->Parent() && IsWindowVisible(picker->Parent()->Handle())) << "the picker shows";
    if (!picker) return true;
    auto step = std::move(pending);
    pending = nullptr;
    ran = true;
    if (step) step(picker);
    return true;
  };
  // Takes the midpoint of the cell in the picker's client coordinates and turns it into a screen
  // point for the synthetic mouse. For example, a cell of Rect(0, 46, 18, 64) gives client point
  // (9, 55).
  static POINT CellCentre(TFcColorPicker* picker, int index) {
    const TRect cell = picker->CellRect(index);
    const TPoint p = picker->ClientToScreen(TPoint((cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2));
    return POINT{p.X, p.Y};
  }
  // How many pixels of the swatch area (inside the 2-pixel margin and the outline) show c.
  int CountInside(TColor c) {
    const pt::Image image = pt::ReadWindow(edit->Handle());
    int count = 0;
    for (int y = 4; y < edit->ClientHeight() - 4; ++y)
      for (int x = 4; x < edit->ClientWidth() - 4; ++x)
        if ((image.At(x, y) & 0xFFFFFF) == Shown(c)) ++count;
    return count;
  }

  TForm* form = nullptr;
  TFcColorEdit* edit = nullptr;
  TEdit* other = nullptr;
  // These start at zero in each test because gtest builds a new fixture for every test. The Esc
  // test also clears them before each of its cases.
  int changes = 0, drops = 0, closeUps = 0;
  // pending holds the step that DropWith hands to the hook; it is empty once the hook has taken
  // it. ran is set by the hook when it takes the step, and DropWith waits on it.
  std::function<void(TFcColorPicker*)> pending;
  bool ran = false;
};

// The red check compares with 0xFF0000, which is Shown(clRed). clNone is checked with the focus
// away first and then with the focus on the edit. Each state must show none of the other state's
// line colour, so the counts tell the two looks apart.
TEST_F(FcColorEditTest, PaintsTheSwatchOrTheHatch) {
  edit->SetSelectedColor(clRed);
  ASSERT_TRUE(pt::RunUntilIdle());
  const pt::Image image = pt::ReadWindow(edit->Handle());
  EXPECT_EQ(image.At(edit->ClientWidth() / 2, edit->ClientHeight() / 2) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(image.At(0, 0) & 0xFFFFFF, Shown(clWhite)) << "the margin in the edit's colour";

  edit->SetSelectedColor(clNone);
  other->SetFocus();
  ASSERT_TRUE(pt::RunUntilIdle());
  EXPECT_GT(CountInside(clBtnFace), 10) << "hatched in the button face";
  EXPECT_EQ(CountInside(clBtnShadow), 0);
  EXPECT_GT(CountInside(clWhite), 10) << "between the hatch lines";
  edit->SetFocus();
  ASSERT_TRUE(pt::RunUntilIdle());
  EXPECT_GT(CountInside(clBtnShadow), 10) << "focused: hatched in the shadow";
  EXPECT_EQ(CountInside(clBtnFace), 0);
}

TEST_F(FcColorEditTest, TakesNoKeysButAltDown) {
  pt::Watchdog watchdog(30s);
  edit->SetFocus();
  // Typing, Delete and Down alone must leave no text, keep the black from SetUp and open nothing.
  pt::TypeText(u"abc");
  pt::KeyPress(VK_DELETE);
  pt::KeyPress(VK_DOWN);
  Application->ProcessMessages();
  EXPECT_EQ(edit->EditText(), "");
  EXPECT_EQ(edit->SelectedColor(), clBlack);
  EXPECT_EQ(drops, 0) << "Down without Alt opens nothing";

  bool opened = false;
  // Alt+Down goes through DropWith, and Esc cancels from inside the drop-down, which gives one
  // drop and one close-up.
  DropWith([&](TFcColorPicker*) {
    opened = true;
    pt::KeyPress(VK_ESCAPE);
  }, true);
  EXPECT_TRUE(opened);
  EXPECT_EQ(drops, 1);
  EXPECT_EQ(closeUps, 1);

  // The desktop's system keys still work: Alt+F4 closes the window.
  bool closing = false;
  // The close query refuses, so the form survives for the rest of the test and for TearDown.
  // closing only records that Alt+F4 reached the form.
  form->OnCloseQuery = [&](TObject*, bool& canClose) {
    closing = true;
    canClose = false;
  };
  edit->SetFocus();
  platform::detail::InjectKey(VK_MENU, true);
  pt::KeyPress(VK_F4);
  platform::detail::InjectKey(VK_MENU, false);
  Application->ProcessMessages();
  EXPECT_TRUE(closing);
  // The count is still 1, so Alt with F4 opened no drop-down.
  EXPECT_EQ(drops, 1);
}

TEST_F(FcColorEditTest, PickingAColourTakesItAndFiresOnChangeEachTime) {
  pt::Watchdog watchdog(30s);
  // The custom colours component is owned by the form and handed to the edit, which passes the
  // same object on to the picker it makes.
  auto* custom = new TFcCustomColors(form);
  edit->SetCustomColors(custom);
  RECT dropDown{};
  TFcColorPicker* seen = nullptr;
  // Inside the drop-down the picker takes its state from the edit: black is selected at index 0,
  // the custom row shows, the border is flat and the frame colour is the edit's.
  DropWith([&](TFcColorPicker* picker) {
    seen = picker;
    GetWindowRect(picker->Parent()->Handle(), &dropDown);
    EXPECT_TRUE(picker->ShowCustomColor());
    EXPECT_EQ(picker->SelectedIndex(), 0) << "black";
    EXPECT_EQ(picker->CustomColors(), custom);
    EXPECT_EQ(picker->BorderOuter(), fsFlat) << "a flat edit gets a flat drop-down";
    EXPECT_EQ(picker->FlatColor(), edit->FrameColor());
    EXPECT_EQ(edit->ButtonState(), 2);
    pt::Click(CellCentre(picker, 16));  // red
  });
  // A non-null seen shows the step ran, so the checks after it are about a real drop-down.
  ASSERT_NE(seen, nullptr);
  EXPECT_EQ(edit->SelectedColor(), clRed);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(closeUps, 1);
  EXPECT_EQ(edit->DropDownPanel(), nullptr) << "the panel and the picker went with the drop-down";
  EXPECT_EQ(edit->ButtonState(), 0);
  RECT window{};
  GetWindowRect(edit->Handle(), &window);
  // The drop-down window's rectangle, saved inside the step, hangs below the edit: its top is the
  // edit's bottom.
  EXPECT_EQ(dropDown.right, window.right) << "right edges line up";
  EXPECT_EQ(dropDown.top, window.bottom);

  // Picking the colour already selected still goes through OnChange, so the count reaches 2 while
  // the colour stays red.
  DropWith([&](TFcColorPicker* picker) { pt::Click(CellCentre(picker, 16)); });
  EXPECT_EQ(edit->SelectedColor(), clRed);
  EXPECT_EQ(changes, 2) << "the same colour picked again";
}

// "More Colors..." opens the colour dialog on the press; the button is let go while the
// dialog shows (over the drop-down, which stays usable). The colour confirmed there is the
// edit's and the custom swatch's.
TEST_F(FcColorEditTest, AColourChosenThroughMoreColoursBecomesTheEditsColour) {
  pt::Watchdog watchdog(30s);
  POINT more{};
  int dialogs = 0;
  // The presenter plays the colour dialog and is called from the press on More Colors. It lets the
  // button go at the pressed point, runs the loop idle as a shown dialog would, then confirms the
  // colour by returning true.
  platform::comdlg::SetColorDialogPresenter([&](platform::comdlg::ColorDialogRequest& request) {
    ++dialogs;
    pt::MouseUp(more);
    pt::RunUntilIdle();
    request.color = RGB(0x12, 0x34, 0x56);
    return true;
  });
  // PresenterBack clears the presenter on any path out of the test, so no later test meets this
  // lambda, which refers to locals that are gone by then.
  struct PresenterBack {
    ~PresenterBack() { platform::comdlg::SetColorDialogPresenter(nullptr); }
  } presenterBack;
  // more is set before the press because the presenter reads it by reference to release the button
  // at the same place.
  DropWith([&](TFcColorPicker* picker) {
    more = CellCentre(picker, FcCellMoreColors);
    pt::MouseMove(more);
    pt::MouseDown(more);
  });
  EXPECT_EQ(dialogs, 1);
  EXPECT_EQ(edit->SelectedColor(), static_cast<TColor>(RGB(0x12, 0x34, 0x56)));
  EXPECT_EQ(edit->CustomColor(), static_cast<TColor>(RGB(0x12, 0x34, 0x56)));
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(closeUps, 1);
}

TEST_F(FcColorEditTest, EscOrAPressOutsideChangesNothing) {
  pt::Watchdog watchdog(30s);
  struct Case {
    const char* what;
    std::function<void()> act;
  };
  const Case cases[] = {
      {"Esc", [] { pt::KeyPress(VK_ESCAPE); }},
      {"press outside", [this] { pt::Click(pt::ScreenPoint(form->Handle(), 30, 200)); }},
      {"the program loses the desktop", [] { pt::SimulateDesktopActivation(false); }},
  };
  // Each case first hovers over red, so a cancel that took the hot cell would show up as a change.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    drops = closeUps = changes = 0;
    DropWith([&](TFcColorPicker* picker) {
      pt::MouseMove(CellCentre(picker, 16));
      pt::RunUntilIdle();
      c.act();
    });
    EXPECT_EQ(drops, 1);
    EXPECT_EQ(closeUps, 1);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(edit->SelectedColor(), clBlack);
    // Activation is given back and the form made active again before the next case, because the
    // third case leaves the program inactive.
    pt::SimulateDesktopActivation(true);
    SetActiveWindow(form->Handle());
    ASSERT_TRUE(pt::RunUntilIdle());
  }
}

// Read-only removes the button and gives its width, SM_CXVSCROLL, to the client area. A press then
// only moves the focus from the other edit and opens nothing. Clearing ReadOnly brings back both
// the button and the first width.
TEST_F(FcColorEditTest, ReadOnlyHidesTheButtonAndOpensNothing) {
  const int withButton = edit->ClientWidth();
  edit->SetReadOnly(true);
  ASSERT_TRUE(pt::RunUntilIdle());
  EXPECT_FALSE(edit->DropButtonVisible());
  EXPECT_EQ(edit->ClientWidth(), withButton + GetSystemMetrics(SM_CXVSCROLL));
  other->SetFocus();
  pt::Click(pt::ScreenPoint(edit->Handle(), 10, 8));
  ASSERT_TRUE(pt::RunUntilIdle());
  EXPECT_TRUE(edit->Focused()) << "the press only takes the focus";
  EXPECT_EQ(drops, 0);
  EXPECT_EQ(closeUps, 0);

  edit->SetReadOnly(false);
  ASSERT_TRUE(pt::RunUntilIdle());
  EXPECT_TRUE(edit->DropButtonVisible());
  EXPECT_EQ(edit->ClientWidth(), withButton);
}

TEST_F(FcColorEditTest, WithoutAFormNothingOpens) {
  // The new edit is owned by the form but never given a parent. The count of 3 is edit, other and
  // loose, so the call made nothing else. loose is deleted here because it was made here.
  auto* loose = new TFcColorEdit(form);
  loose->DropDown();
  EXPECT_EQ(loose->DropDownPanel(), nullptr);
  EXPECT_EQ(form->ComponentCount(), 3) << "no panel was made";
  delete loose;
}

// The form has only these two focusable controls, so Tab and Shift+Tab both land on the other
// edit. That shows the colour edit lets both keys go instead of taking them.
TEST_F(FcColorEditTest, TabAndShiftTabLeaveTheEdit) {
  edit->SetFocus();
  pt::KeyPress(VK_TAB);
  Application->ProcessMessages();
  EXPECT_TRUE(other->Focused());
  edit->SetFocus();
  Application->ProcessMessages();
  platform::detail::InjectKey(VK_SHIFT, true);
  pt::KeyPress(VK_TAB);
  platform::detail::InjectKey(VK_SHIFT, false);
  Application->ProcessMessages();
  EXPECT_TRUE(other->Focused());
}

TEST_F(FcColorEditTest, NewSystemColoursRepaintAShownPicker) {
  pt::Watchdog watchdog(30s);
  edit->SetShowSystemColors(true);
  const COLORREF oldFace = GetSysColor(COLOR_BTNFACE);
  uint32_t before = 0, after = 0;
  DropWith([&](TFcColorPicker* picker) {
    const HWND dropDown = picker->Parent()->Handle();
    pt::RunUntilIdle();
    // Cell 55 is the button face cell once system colours show, as the picker's lookup test finds.
    const TRect face = picker->CellRect(55);
    // The picker's position is added because the picture is of the drop-down window, the picker's
    // parent.
    const int x = picker->Left() + (face.Left + face.Right) / 2, y = picker->Top() + (face.Top + face.Bottom) / 2;
    before = pt::ReadWindow(dropDown).At(x, y) & 0xFFFFFF;
    const INT index = COLOR_BTNFACE;
    const COLORREF red = RGB(200, 30, 30);
    // The real system colour is changed while the picker shows, then put back before Esc so later
    // tests see the first button face.
    SetSysColors(1, &index, &red);
    pt::RunUntilIdle();
    after = pt::ReadWindow(dropDown).At(x, y) & 0xFFFFFF;
    SetSysColors(1, &index, &oldFace);
    pt::KeyPress(VK_ESCAPE);
  });
  // before is oldFace with red and blue swapped, as Shown does. after is RGB(200, 30, 30) in the
  // same order, which is 0xC81E1E.
  EXPECT_EQ(before, ((oldFace & 0xFF) << 16) | (oldFace & 0xFF00) | ((oldFace >> 16) & 0xFF));
  EXPECT_EQ(after, 0xC81E1Eu);
  ASSERT_TRUE(pt::RunUntilIdle());
}

TEST_F(FcColorEditTest, TheFormFreedWhileDroppedEndsEverythingSafely) {
  pt::Watchdog watchdog(30s);
  // Deleting the form from inside the step takes the edit and its drop-down away while the
  // drop-down's loop is still running. form and edit are set to null so the hook and the fixture
  // touch nothing freed. The test passes if the loop ends and the application reaches idle.
  DropWith([&](TFcColorPicker*) {
    delete form;
    form = nullptr;
    edit = nullptr;
  });
  ASSERT_TRUE(pt::RunUntilIdle());
}

TEST(FcColorEditClass, IsRegisteredWithItsDefaults) {
  // RegisterFcClasses makes the class findable by name. The edit is then made through the class
  // registry with a bare TComponent owner and no form.
  RegisterFcClasses();
  ASSERT_NE(GetClass("TFcColorEdit"), nullptr);
  TComponent owner(nullptr);
  TComponent* made = CreateComponent(FindClass("TFcColorEdit"), &owner);
  auto* edit = dynamic_cast<TFcColorEdit*>(made);
  ASSERT_NE(edit, nullptr);
  EXPECT_TRUE(edit->DropButtonVisible());
  EXPECT_FALSE(edit->ParentColor());
  EXPECT_EQ(edit->SelectedColor(), clNone);
  EXPECT_EQ(edit->ColorDlgOptions(), TColorDialogOptions{cdFullOpen});
  // A new edit writes none of these to a form file.
  for (const char* name : {"DropButtonVisible", "ParentColor", "SelectedColor", "ColorDlgOptions", "FrameStyle",
                           "FrameHotStyle", "FrameSides", "ShowColorHints", "FlatButtons", "DefaultColor"}) {
    // ASSERT_NE stops at any name the class does not publish. GetOrdProp then reads the current
    // ordinal value, which must equal the Default in the property info.
    const TPropInfo* prop = GetPropInfo(edit, name);
    ASSERT_NE(prop, nullptr) << name;
    EXPECT_EQ(GetOrdProp(edit, prop), prop->Default) << name;
  }
}

}  // namespace
