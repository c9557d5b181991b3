// Caption buttons and frame metrics: which press and release clicks, what a disabled button
// does with a press, the skin's (x, y, width, height) bounds, copying a button's settings, the
// change notifications of the metrics, and the hot and pressed looks on the screen.

#include <gtest/gtest.h>

#include "SkinFormTestSupport.h"

using namespace skin_form_test;
using platform::testing::RunUntilIdle;

namespace {

using CaptionButtons = SkinFormFixture;

// The button spans (100, 6) to (116, 22), so (105, 10) is inside it and (150, 10) is outside. Only
// a press inside followed by a release inside clicks. A release on the button without a press is
// still taken, but it does not click. A disabled button takes the press yet never goes down. The
// click's sender is the form, not the button.
TEST_F(CaptionButtons, APressClicksOnlyWhenItIsReleasedOnTheSameEnabledButton) {
  TSkinForm* form = ShowForm();
  TCaptionButton* button = form->CustomButton();
  button->SetVisible(true);
  button->SetEnabled(true);
  button->SetBoundsRect(TRect(100, 6, 116, 22));
  int clicks = 0;
  button->OnClick = TNotifyEvent([&](TObject* sender) {
    EXPECT_EQ(sender, form);
    ++clicks;
  });
  const POINT inside = At(form, 105, 10), outside = At(form, 150, 10);
  struct Case {
    bool enabled;
    POINT press, release;
    bool pressTaken, downAfterPress, releaseTaken;
    int clicks;
    const char* what;
  } cases[] = {
      {true, inside, inside, true, true, true, 1, "press and release on the button"},
      {true, inside, outside, true, true, false, 0, "released elsewhere"},
      {true, outside, inside, false, false, true, 0, "released on it without a press"},
      {false, inside, inside, true, false, false, 0, "a disabled button swallows the press"},
  };
  for (const Case& c : cases) {
    clicks = 0;
    button->SetEnabled(c.enabled);
    TMessage down = NcMessage(WM_NCLBUTTONDOWN, HTCAPTIONBUTTON, c.press);
    EXPECT_EQ(button->NCLButtonDown(down), c.pressTaken) << c.what;
    EXPECT_EQ(button->Down(), c.downAfterPress) << c.what;
    TMessage up = NcMessage(WM_NCLBUTTONUP, HTCAPTIONBUTTON, c.release);
    EXPECT_EQ(button->NCLButtonUp(up), c.releaseTaken) << c.what;
    EXPECT_FALSE(button->Down()) << c.what;
    EXPECT_EQ(clicks, c.clicks) << c.what;
  }

  button->SetEnabled(true);
  // An invisible button answers the hit test with false and leaves the message alone. A visible
  // one returns true and sets Result to HTCAPTIONBUTTON.
  TMessage hit = NcMessage(WM_NCHITTEST, 0, inside);
  button->SetVisible(false);
  EXPECT_FALSE(button->NCHitTest(hit)) << "an invisible button claims nothing";
  button->SetVisible(true);
  EXPECT_TRUE(button->NCHitTest(hit));
  EXPECT_EQ(hit.Result, HTCAPTIONBUTTON);
}

// A form that cannot be maximised keeps its maximize button beside minimize, drawn in the
// skin's disabled look; a click on it, or a double click on the caption, changes nothing.
TEST_F(CaptionButtons, AMaximizeButtonThatDoesNothingIsDrawnDisabledAndAClickChangesNothing) {
  // Without biMaximize, UpdateCaptionButtons before Show keeps the maximize button visible but
  // disabled. The pixel at each button's centre tells the disabled look from the normal one. A
  // hover and a click on it must leave the disabled look unchanged. A double click on the caption
  // at (200, 12) must leave the window unzoomed, in wsNormal and with the same rectangle.
  TSkinForm* form = MakeForm(bsSingle);
  form->SetBorderIcons(TBorderIcons{biSystemMenu, biMinimize});
  form->UpdateCaptionButtons();
  form->Show();
  RunUntilIdle();
  TCaptionButton* max = form->MaxButton();
  ASSERT_TRUE(max->Visible());
  EXPECT_FALSE(max->Enabled());
  auto centre = [](TCaptionButton* b) {
    const TRect r = b->BoundsRect();
    return POINT{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
  };
  auto shown = [&](TCaptionButton* b) {
    const POINT c = centre(b);
    return platform::testing::ReadWindow(form->Handle(), true).At(c.x, c.y) & 0xFFFFFF;
  };
  EXPECT_EQ(shown(max), kButtonDisabled);
  EXPECT_EQ(shown(form->MinButton()), kButtonNormal);

  RECT before{};
  GetWindowRect(form->Handle(), &before);
  const POINT c = centre(max);
  platform::testing::MouseMove(At(form, c.x, c.y));
  RunUntilIdle();
  EXPECT_EQ(shown(max), kButtonDisabled) << "a disabled button has no hover look";
  platform::testing::Click(At(form, c.x, c.y));
  RunUntilIdle();
  EXPECT_EQ(shown(max), kButtonDisabled) << "nor a pressed one";
  platform::testing::DoubleClick(At(form, 200, 12));
  RunUntilIdle();
  RECT after{};
  GetWindowRect(form->Handle(), &after);
  EXPECT_FALSE(IsZoomed(form->Handle()));
  EXPECT_EQ(form->WindowState(), wsNormal);
  EXPECT_TRUE(EqualRect(&before, &after));
}

TEST_F(CaptionButtons, TheCloseButtonSendsItsCommandAndTheFormCloses) {
  TSkinForm* form = ShowForm();
  const POINT close = At(form, form->Width() - 10, 12);
  platform::testing::Click(close);
  RunUntilIdle();
  EXPECT_FALSE(form->Visible()) << "the click became SC_CLOSE and the form hid";
}

// The close button's point is x = Width - 10, y = 12. Hot and pressed looks fade in, so each
// colour is polled until it is within 2 per channel of the target. The mouse moves to (200, 150)
// before the release, so the release lands outside the button: both states clear and no close
// happens.
TEST_F(CaptionButtons, HoverAndPressShowTheirStatesAndTheFrameForgetsHotOnLeave) {
  TSkinForm* form = ShowForm();
  const int x = form->Width() - 10, y = 12;
  platform::testing::MouseMove(At(form, x, y));
  RunUntilIdle();
  EXPECT_TRUE(form->CloseButton()->Hot());
  // The fade's last blended frame may differ from the state by a rounding step.
  auto near = [](uint32_t a, uint32_t b) {
    for (int shift = 0; shift < 24; shift += 8)
      if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 2) return false;
    return true;
  };
  auto shows = [&](uint32_t colour) {
    return platform::testing::RunUntil(
        [&] { return near(platform::testing::ReadWindow(form->Handle(), true).At(x, y), colour); }, 5000);
  };
  EXPECT_TRUE(shows(kButtonHot)) << "the hot look fades in";
  platform::testing::MouseDown(At(form, x, y));
  RunUntilIdle();
  EXPECT_TRUE(form->CloseButton()->Down());
  EXPECT_TRUE(shows(kButtonPressed));
  platform::testing::MouseMove(At(form, 200, 150));
  platform::testing::MouseUp(At(form, 200, 150));
  RunUntilIdle();
  EXPECT_FALSE(form->CloseButton()->Hot());
  EXPECT_FALSE(form->CloseButton()->Down());
  EXPECT_TRUE(form->Visible()) << "released outside: no click";
}

// In TRect(40, 26, 16, 16) the right and bottom values lie below the left and top, so they are
// read as a width and height: 40 + 16 = 56 and 26 + 16 = 42. A rectangle whose corners are already
// ordered is kept as given.
TEST_F(CaptionButtons, BoundsGivenAsWidthAndHeightBecomeARectangle) {
  TSkinForm* form = MakeForm();
  TCaptionButton* button = form->CustomButton();
  button->SetBoundsRect(TRect(40, 26, 16, 16));
  EXPECT_EQ(button->BoundsRect(), TRect(40, 26, 56, 42));
  button->SetBoundsRect(TRect(10, 20, 30, 40));
  EXPECT_EQ(button->BoundsRect(), TRect(10, 20, 30, 40));
}

// Assign copies the hint, the bounds and the system command from the other form's button. The
// target keeps its own form and its own resolved part.
TEST_F(CaptionButtons, AssignCopiesSettingsButNotTheOwnerOrThePart) {
  TSkinForm* form = MakeForm();
  TSkinForm* other = MakeForm();
  TCaptionButton* source = other->CloseButton();
  source->SetHint("Shut the window");
  source->SetBoundsRect(TRect(1, 2, 3, 4));
  source->SetSysCommand(SC_MINIMIZE);
  TCaptionButton* target = form->CloseButton();
  TSkinItemPart* part = target->Part();
  ASSERT_NE(part, nullptr);
  target->Assign(source);
  EXPECT_EQ(target->Form(), form);
  EXPECT_EQ(target->Part(), part) << "the resolved part stays the button's own";
  EXPECT_EQ(target->Hint(), "Shut the window");
  EXPECT_EQ(target->BoundsRect(), TRect(1, 2, 3, 4));
  EXPECT_EQ(target->SysCommand(), SC_MINIMIZE);
}

// Setting a value equal to the current one announces nothing. A real change announces "changing"
// and then "change". Changes made between BeginUpdate and EndUpdate announce nothing, even when
// the update ends. Reset announces one pair and restores a caption height of 24 and a top and
// right of 4.
TEST(NCMetrics, ChangesAreAnnouncedUnlessUpdatesAreSuspended) {
  TNCMetrics metrics;
  std::vector<std::string> events;
  metrics.OnChanging = TNotifyEvent([&](TObject*) { events.push_back("changing"); });
  metrics.OnChange = TNotifyEvent([&](TObject*) { events.push_back("change"); });
  metrics.SetLeft(4);
  EXPECT_TRUE(events.empty()) << "the same value";
  metrics.SetTop(7);
  EXPECT_EQ(events, (std::vector<std::string>{"changing", "change"}));
  events.clear();
  metrics.BeginUpdate();
  metrics.SetCaptionHeight(30);
  metrics.SetRight(9);
  metrics.EndUpdate();
  EXPECT_TRUE(events.empty()) << "nothing between BeginUpdate and EndUpdate, nor at the end";
  EXPECT_EQ(metrics.CaptionHeight(), 30);
  metrics.Reset();
  EXPECT_EQ(events, (std::vector<std::string>{"changing", "change"}));
  EXPECT_EQ(metrics.CaptionHeight(), 24);
  EXPECT_EQ(metrics.Top(), 4);
  EXPECT_EQ(metrics.Right(), 4);
}

}  // namespace
