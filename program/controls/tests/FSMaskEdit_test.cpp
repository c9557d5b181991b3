// The skinned masked edit: the clip editor's time masks (length, text, typing), run-time text
// that does not fit, and its own error class on leaving with a broken text.

#include <gtest/gtest.h>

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
