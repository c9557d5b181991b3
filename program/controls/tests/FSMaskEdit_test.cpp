// The skinned masked edit: the clip editor's time masks (length, text, typing), run-time text
// that does not fit, and its own error class on leaving with a broken text.

#include <gtest/gtest.h>

#include <functional>

#include "EditTestSupport.h"
#include "program/controls/FSMaskEdit.h"

using namespace edit_test;
using platform::testing::RunUntilIdle;

namespace {

using MaskEditSkin = EditFixture;

TEST_F(MaskEditSkin, TheTimeMasksOfTheClipEditor) {
  auto* start = Add<TFSMaskEdit>(10, 10);
  start->SetEditMask("!99:99:99;1;0");
  start->SetMaxLength(3);
  EXPECT_EQ(start->MaxLength(), 8) << "the mask keeps its length";
  EXPECT_EQ(start->Text(), "  :  :  ");
  start->SetText("1:02:03");  // run time: laid into the mask, never refused
  EXPECT_EQ(start->EditText(), "01:02:03");
  start->SetText("not a time");
  EXPECT_EQ(start->EditText().size(), 8u);

  start->SetText("");
  start->SetFocus();
  RunUntilIdle();
  platform::testing::KeyPress(VK_HOME);
  platform::testing::TypeText(u"12x3456");
  RunUntilIdle();
  EXPECT_EQ(start->EditText(), "12:34:56");
  EXPECT_EQ(start->Text(), "12:34:56");
  EXPECT_EQ(start->SkinItem(), SkinEngine->GetSkinItem("Edit")) << "drawn as the skinned edit";
}

// A click that brings the focus into a time, and a double click anywhere in it, select the
// whole time, wherever they land: a whole time typed then is the time. A click into the
// focused time places the caret on the character under the pointer, and what is typed goes
// there.
TEST_F(MaskEditSkin, AClickIntoATimeWithoutTheFocusOrADoubleClickSelectsTheWholeTime) {
  auto* end = Add<TFSMaskEdit>(10, 10);
  end->SetEditMask("!99:99:99;1;0");
  auto* other = Add<TFSMaskEdit>(10, 40);
  const auto left = [&](int index) {
    return static_cast<int>(static_cast<short>(LOWORD(end->Perform(EM_POSFROMCHAR, static_cast<WPARAM>(index), 0))));
  };
  const auto selection = [&] {
    DWORD from = 0, to = 0;
    end->Perform(EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    return std::make_pair(static_cast<int>(from), static_cast<int>(to));
  };
  const auto click = [&](int character) {
    const int x = (left(character) + left(character + 1)) / 2;
    platform::testing::Click(platform::testing::ScreenPoint(end->Handle(), x, end->ClientHeight() / 2));
    RunUntilIdle();
  };
  struct Case {
    const char* where;
    int character;
  };
  for (const Case& c : {Case{"the hours", 1}, Case{"a separator", 2}, Case{"the minutes", 4}, Case{"the seconds", 6},
                        Case{"the last digit", 7}}) {
    SCOPED_TRACE(c.where);
    other->SetFocus();
    end->SetText("00:00:05");
    RunUntilIdle();
    click(c.character);
    EXPECT_TRUE(end->Focused());
    EXPECT_EQ(selection(), std::make_pair(0, 8));
    platform::testing::TypeText(u"00:00:04");
    RunUntilIdle();
    EXPECT_EQ(end->EditText(), "00:00:04");
  }

  // The focus there already: the click places the caret.
  click(4);
  EXPECT_EQ(selection(), std::make_pair(4, 5));
  platform::testing::TypeText(u"1");
  RunUntilIdle();
  EXPECT_EQ(end->EditText(), "00:01:04");

  // A double click selects the whole time too, with the focus there before or not, on each
  // group and on a separator: a whole time typed then is the time.
  const auto doubleClick = [&](int character) {
    const int x = (left(character) + left(character + 1)) / 2;
    platform::testing::DoubleClick(platform::testing::ScreenPoint(end->Handle(), x, end->ClientHeight() / 2));
    RunUntilIdle();
  };
  for (bool focused : {false, true}) {
    for (const Case& c : {Case{"the hours", 0}, Case{"a separator", 5}, Case{"the minutes", 3}, Case{"the seconds", 7}}) {
      SCOPED_TRACE(std::string(c.where) + (focused ? ", the focus there" : ", the focus elsewhere"));
      end->SetText("00:00:05");
      focused ? end->SetFocus() : other->SetFocus();
      RunUntilIdle();
      doubleClick(c.character);
      EXPECT_EQ(selection(), std::make_pair(0, 8));
      platform::testing::TypeText(u"00:00:04");
      RunUntilIdle();
      EXPECT_EQ(end->EditText(), "00:00:04");
    }
  }

  // Without AutoSelect a click always places the caret.
  end->SetAutoSelect(false);
  other->SetFocus();
  RunUntilIdle();
  click(3);
  EXPECT_EQ(selection(), std::make_pair(3, 4));
}

// A whole time, separators included, typed after whatever placed the caret is the time: after a
// click into the focused time on any group (the caret on one digit), after a triple click (which
// selects the whole time, as a double click does) and after a digit typed first. A digit typed
// after a single click still replaces the digit clicked, and a part of a time ("05:30" from the
// minutes) still fills from the caret. Escape gives back the time from before the typing.
TEST_F(MaskEditSkin, AWholeTimeTypedIsTheTimeWhateverPlacedTheCaret) {
  // The clock moves only where the test says, so that two clicks are a double click or not.
  platform::testing::UseManualClock(true);
  struct ClockBack {
    ~ClockBack() { platform::testing::UseManualClock(false); }
  } clockBack;
  auto* end = Add<TFSMaskEdit>(10, 10);
  end->SetEditMask("!99:99:99;1;0");
  auto* other = Add<TFSMaskEdit>(10, 40);
  const auto at = [&](int character) {
    const auto left = [&](int index) {
      return static_cast<int>(static_cast<short>(LOWORD(end->Perform(EM_POSFROMCHAR, static_cast<WPARAM>(index), 0))));
    };
    return platform::testing::ScreenPoint(end->Handle(), (left(character) + left(character + 1)) / 2,
                                          end->ClientHeight() / 2);
  };
  const auto selection = [&] {
    DWORD from = 0, to = 0;
    end->Perform(EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    return std::make_pair(static_cast<int>(from), static_cast<int>(to));
  };
  // The focus there, the click puts the caret on the character clicked.
  const auto secondClick = [&](int character) {
    platform::testing::Click(at(character));
    RunUntilIdle();
    platform::testing::AdvanceClock(1000);  // no double click
    platform::testing::Click(at(character));
    RunUntilIdle();
  };
  const auto tripleClick = [&](int character) {
    platform::testing::DoubleClick(at(character));
    platform::testing::Click(at(character));
    RunUntilIdle();
  };
  struct Case {
    const char* what;
    std::function<void(int)> place;
    int character;
    std::pair<int, int> placed;  // the selection the clicks leave
    const char16_t* typed;
    const char* shown;
  };
  const Case cases[] = {
      {"a second click on the hours", secondClick, 1, {1, 2}, u"00:00:04", "00:00:04"},
      {"a second click on the minutes", secondClick, 3, {3, 4}, u"00:00:04", "00:00:04"},
      {"a second click on the seconds", secondClick, 7, {7, 8}, u"01:02:03", "01:02:03"},
      {"a triple click on the hours", tripleClick, 0, {0, 8}, u"00:00:04", "00:00:04"},
      {"a triple click on the minutes", tripleClick, 4, {0, 8}, u"00:00:04", "00:00:04"},
      {"a triple click on the seconds", tripleClick, 6, {0, 8}, u"00:00:04", "00:00:04"},
      {"a digit typed after a second click", secondClick, 4, {4, 5}, u"1", "00:01:05"},
      {"a part of a time from the minutes", secondClick, 3, {3, 4}, u"05:30", "00:05:30"},
      {"a digit, then a whole time", secondClick, 6, {6, 7}, u"900:00:04", "00:00:04"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    end->SetText("00:00:05");
    other->SetFocus();
    RunUntilIdle();
    c.place(c.character);
    EXPECT_EQ(selection(), c.placed);
    platform::testing::TypeText(c.typed);
    RunUntilIdle();
    EXPECT_EQ(end->EditText(), c.shown);
  }

  // Escape after a whole time gives back the time the edit had when it got the focus.
  end->SetText("00:00:05");
  other->SetFocus();
  RunUntilIdle();
  secondClick(6);
  platform::testing::TypeText(u"00:00:04");
  RunUntilIdle();
  ASSERT_EQ(end->EditText(), "00:00:04");
  EXPECT_TRUE(end->Modified());
  platform::testing::KeyPress(VK_ESCAPE);
  RunUntilIdle();
  EXPECT_EQ(end->EditText(), "00:00:05");

  // A read-only time takes nothing.
  end->SetReadOnly(true);
  secondClick(6);
  platform::testing::TypeText(u"00:00:04");
  RunUntilIdle();
  EXPECT_EQ(end->EditText(), "00:00:05");
}

TEST_F(MaskEditSkin, LeavingWithABrokenTextRaisesItsOwnError) {
  auto* code = Add<TFSMaskEdit>(10, 10);
  code->SetEditMask("000;0;_");
  code->SetFocus();
  RunUntilIdle();
  platform::testing::TypeText(u"1");
  RunUntilIdle();
  EXPECT_THROW(code->ValidateEdit(), TFSCustomMaskEdit::EDBEditError);
  try {
    code->ValidateEdit();
  } catch (const ::EDBEditError&) {
    FAIL() << "the class library's error class";
  } catch (const TFSCustomMaskEdit::EDBEditError& e) {
    EXPECT_EQ(e.Message(), "Invalid input value.  Use escape key to abandon changes");
  }
}

}  // namespace
