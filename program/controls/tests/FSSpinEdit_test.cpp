// The spin edit: the value rules (one bound rule, 32 bits saturating, a non-number counts as
// MinValue), the change requests, the bounds of a form applied together, the keys it takes,
// and stepping with auto-repeat on the manual clock by key and by mouse.

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "EditTestSupport.h"
#include "platform/user/InputSink.h"
#include "program/controls/FSSpinEdit.h"
#include "rtl/Numbers.h"
#include "vcl/Reader.h"
#include "vcl/Writer.h"

using namespace edit_test;
using platform::testing::RunUntilIdle;

namespace {

class SpinEditSkin : public EditFixture {
 protected:
  void TearDown() override {
    platform::testing::UseManualClock(false);
    EditFixture::TearDown();
  }
  void Advance(unsigned ms) {
    platform::testing::AdvanceClock(ms);
    RunUntilIdle();
  }
};

TEST_F(SpinEditSkin, ValueRules) {
  TFSSpinEdit spin(nullptr);
  EXPECT_EQ(spin.Text(), "0");
  struct Case {
    int min, max;
    const char* text;  // null: write `write` through Value
    int write;
    const char* shown;
    int value;
  } cases[] = {
      {0, 100, "abc", 0, "abc", 0},         // not a number: MinValue
      {-5, 100, "abc", 0, "abc", -5},
      {0, 100, "250", 0, "250", 100},       // read through the bounds
      {0, 100, nullptr, 250, "100", 100},   // written through the same bounds
      {0, 0, nullptr, 50, "50", 50},        // MaxValue 0: no upper bound, both ways
      {0, 0, "70000", 0, "70000", 70000},   // 32 bits
      {10, 0, nullptr, 3, "10", 10},
      {0, 100, "99999999999", 0, "99999999999", 100},
      {16, 720, "99999999999999999999", 0, "99999999999999999999", 720},  // digits past any integer
      {-5, 100, "-99999999999999999999", 0, "-99999999999999999999", -5},
  };
  for (const Case& c : cases) {
    spin.SetMaxValue(0);
    spin.SetMinValue(c.min);
    spin.SetMaxValue(c.max);
    if (c.text) spin.SetText(c.text);
    else spin.SetValue(c.write);
    EXPECT_EQ(spin.Text(), c.shown) << c.min << ".." << c.max;
    EXPECT_EQ(spin.Value(), c.value) << c.min << ".." << c.max;
  }

  // A MinValue above MaxValue is refused; equal bounds are taken.
  spin.SetMinValue(0);
  spin.SetMaxValue(3);
  spin.SetMinValue(5);
  EXPECT_EQ(spin.MinValue(), 0);
  spin.SetMaxValue(0);
  spin.SetMinValue(5);
  spin.SetMaxValue(5);
  EXPECT_EQ(spin.MaxValue(), 5);
}

TEST_F(SpinEditSkin, StepsSaturateAndAskFirst) {
  auto* spin = Add<TFSSpinEdit>(10, 10);
  spin->SetMinValue(INT_MIN);
  spin->SetMaxValue(0);
  spin->SetIncrement(40000);
  std::vector<std::pair<int, TUpDownDirection>> asked;
  std::vector<TUDBtnType> clicks;
  bool allow = true;
  spin->OnChangingEx = TUDChangingEventEx([&](TObject*, bool& allowChange, int value, TUpDownDirection direction) {
    asked.emplace_back(value, direction);
    allowChange = allow;
  });
  spin->OnClick = TUDClickEvent([&](TObject*, TUDBtnType button) { clicks.push_back(button); });
  spin->SetFocus();
  RunUntilIdle();

  platform::testing::KeyPress(VK_UP);
  RunUntilIdle();
  EXPECT_EQ(spin->Value(), 40000) << "past 16 bits, no wrap";
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked.back(), std::make_pair(40000, updUp));
  EXPECT_EQ(clicks, std::vector<TUDBtnType>{btPrev});

  spin->SetValue(INT_MAX - 5);
  platform::testing::KeyPress(VK_UP);
  RunUntilIdle();
  EXPECT_EQ(spin->Value(), INT_MAX);

  allow = false;
  platform::testing::KeyPress(VK_DOWN);
  RunUntilIdle();
  EXPECT_EQ(spin->Value(), INT_MAX) << "refused";
  EXPECT_EQ(asked.back().second, updDown);
}

TEST_F(SpinEditSkin, KeysAndLeaving) {
  auto* spin = Add<TFSSpinEdit>(10, 10);
  auto* other = Add<TFSSpinEdit>(10, 50);
  spin->SetFocus();
  spin->SetText("");
  platform::testing::TypeText(u"-1a2");
  RunUntilIdle();
  EXPECT_EQ(spin->Text(), "12") << "no minus while MinValue is 0, no letters";
  spin->SetMinValue(-10);
  spin->SetText("");
  platform::testing::TypeText(u"-3");
  RunUntilIdle();
  EXPECT_EQ(spin->Text(), "-3");
  // Ctrl+A selects the number: what is typed then replaces it; a paste's Ctrl+V is dropped.
  platform::testing::TypeText(u"\x01" u"7\x16");
  RunUntilIdle();
  EXPECT_EQ(spin->Text(), "7");

  // Leaving with a text that is not a number gives MinValue; out of bounds is brought in.
  spin->SetText("x");
  other->SetFocus();
  RunUntilIdle();
  EXPECT_EQ(spin->Text(), "-10");
  other->SetText("500");
  spin->SetFocus();
  RunUntilIdle();
  EXPECT_EQ(other->Text(), "100");
}

// What the user types stays as typed, however the change handler clamps: "320" typed over
// "14" reads 3, 32, 320 with the caret after the last digit; the editing's end (Enter,
// leaving, an arrow) bounds it, and the handler hears the finished number.
TEST_F(SpinEditSkin, TypedTextStaysUntilTheEditingEnds) {
  auto* spin = Add<TFSSpinEdit>(10, 10);
  auto* other = Add<TFSSpinEdit>(10, 50);
  spin->SetMaxValue(100);
  std::vector<std::string> heard;
  // A handler as the program's are: it puts the text in line with the value it takes.
  spin->OnChange = TNotifyEvent([&](TObject*) {
    heard.push_back(spin->Text());
    if (IntToStr(spin->Value()) != spin->Text()) spin->SetText(IntToStr(spin->Value()));
  });
  struct Case {
    const char* how;
    std::function<void()> end;
    const char* after;
  };
  const Case cases[] = {
      {"Enter", [] { platform::testing::KeyPress(VK_RETURN); }, "100"},
      {"leaving", [&] { other->SetFocus(); }, "100"},
      {"the up arrow", [] { platform::testing::KeyPress(VK_UP); }, "100"},
      {"the down arrow", [] { platform::testing::KeyPress(VK_DOWN); }, "99"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    spin->SetText("14");
    spin->SetFocus();
    spin->SelectAll();
    heard.clear();
    std::string seen;
    for (const char16_t digit : std::u16string(u"320")) {
      platform::testing::TypeText(std::u16string(1, digit));
      RunUntilIdle();
      seen += spin->Text() + " ";
    }
    EXPECT_EQ(seen, "3 32 320 ");
    EXPECT_EQ(spin->SelStart(), 3);
    EXPECT_TRUE(spin->Typing());
    c.end();
    RunUntilIdle();
    EXPECT_EQ(spin->Text(), c.after);
    EXPECT_FALSE(spin->Typing());
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.back(), c.after);
  }
  // A number typed inside the bounds is heard once more when the editing ends, unchanged.
  spin->SetFocus();
  spin->SelectAll();
  platform::testing::TypeText(u"42");
  RunUntilIdle();
  heard.clear();
  platform::testing::KeyPress(VK_RETURN);
  RunUntilIdle();
  EXPECT_EQ(heard, std::vector<std::string>{"42"});
}

TEST_F(SpinEditSkin, AFormsBoundsAreTakenTogether) {
  TFSSpinEdit source(nullptr);
  source.SetName("Burn");
  source.SetMaxValue(300);
  source.SetMinValue(150);
  source.SetValue(200);
  TStringStream stream;
  {
    TWriter writer(&stream, 4096);
    writer.WriteRootComponent(&source);
  }
  TFSSpinEdit read(nullptr);
  TStringStream input(stream.DataString());
  TReader reader(&input, 4096);
  reader.ReadRootComponent(&read);
  EXPECT_EQ(read.MinValue(), 150);
  EXPECT_EQ(read.MaxValue(), 300);
  EXPECT_EQ(read.Value(), 150) << "the text (not stored) is brought into the bounds";
}

TEST_F(SpinEditSkin, HoldingRepeatsAfterTheBlinkTime) {
  platform::testing::UseManualClock(true);
  auto* spin = Add<TFSSpinEdit>(10, 10);
  spin->SetMaxValue(0);
  spin->SetFocus();
  RunUntilIdle();
  const unsigned blink = GetCaretBlinkTime();

  platform::detail::InjectKey(VK_UP, true);
  RunUntilIdle();
  EXPECT_EQ(spin->Value(), 1) << "at once";
  Advance(blink - 1);
  EXPECT_EQ(spin->Value(), 1);
  Advance(1);
  EXPECT_EQ(spin->Value(), 2) << "after the blink time";
  Advance(TFSCustomSpinEdit::kKeyboardRepeatMs);
  EXPECT_EQ(spin->Value(), 3);
  Advance(TFSCustomSpinEdit::kKeyboardRepeatMs);
  EXPECT_EQ(spin->Value(), 4);
  platform::detail::InjectKey(VK_UP, false);
  RunUntilIdle();
  EXPECT_FALSE(spin->UpPressed());
  Advance(1000);
  EXPECT_EQ(spin->Value(), 4) << "released: no more steps";

  // The mouse on the down arrow: 100 ms steps after the first delay.
  const TRect down = TFSCustomSpinEdit::DownHalf(spin->ButtonsRect(false));
  const POINT at = Screen(spin, (down.Left + down.Right) / 2, (down.Top + down.Bottom) / 2);
  platform::testing::MouseMove(at);
  platform::testing::MouseDown(at);
  RunUntilIdle();
  EXPECT_TRUE(spin->DownPressed());
  EXPECT_EQ(FramePixel(spin, down.Left + 2, down.Top + 1), kButtonPressed);
  EXPECT_EQ(spin->Value(), 3);
  Advance(blink);
  EXPECT_EQ(spin->Value(), 2);
  Advance(TFSCustomSpinEdit::kMouseRepeatMs - 1);
  EXPECT_EQ(spin->Value(), 2);
  Advance(1);
  EXPECT_EQ(spin->Value(), 1);
  platform::testing::MouseUp(at);
  RunUntilIdle();
  EXPECT_FALSE(spin->DownPressed());
  EXPECT_EQ(GetCapture(), nullptr);
  Advance(1000);
  EXPECT_EQ(spin->Value(), 1);
}

}  // namespace
