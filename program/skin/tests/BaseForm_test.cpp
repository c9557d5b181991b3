// The self-drawn frame's protocol: hit testing against the skin's metrics, the client area the
// frame leaves, the modal loop that disables only the owner, message boxes centred on their
// form, redraw switched off around border sizing, and maximizing into a work area.

#include <gtest/gtest.h>

#include "SkinFormTestSupport.h"
#include "platform/user/Taskbar.h"
#include "vcl/GraphicControl.h"

using namespace skin_form_test;
using platform::testing::RunUntilIdle;

namespace {

using BaseForm = SkinFormFixture;

// A form that records the WM_SETREDRAW it gets and runs a step when WM_APP arrives.
class TProbeForm : public TSkinForm {
  BRANTWELL_CLASS(TProbeForm, TSkinForm)
 public:
  using TSkinForm::TSkinForm;
  std::vector<WPARAM> redraws;
  std::function<void()> onApp;

 protected:
  void Dispatch(TMessage& m) override {
    if (m.Msg == WM_SETREDRAW) redraws.push_back(m.WParam);
    if (m.Msg == WM_APP && onApp) {
      onApp();
      return;
    }
    inherited::Dispatch(m);
  }
};

// A form that counts the shows it is told of and notes whether it was layered while its
// client was printed.
class TLayeredProbe : public TSkinForm {
  BRANTWELL_CLASS(TLayeredProbe, TSkinForm)
 public:
  using TSkinForm::TSkinForm;
  int shows = 0;
  int prints = 0;
  bool printedLayered = false;

 protected:
  void Dispatch(TMessage& m) override {
    if (m.Msg == WM_SHOWWINDOW && m.WParam) ++shows;
    if (m.Msg == WM_PRINTCLIENT) {
      ++prints;
      printedLayered = (GetWindowLongPtrW(Handle(), GWL_EXSTYLE) & WS_EX_LAYERED) != 0;
    }
    inherited::Dispatch(m);
  }
};

class TCaptionLabel : public TGraphicControl {
  BRANTWELL_CLASS(TCaptionLabel, TGraphicControl)
 public:
  using TGraphicControl::TGraphicControl;
};

// With Top at 3 and CaptionHeight at 27, the caption band covers rows 3 to 29 (3 + 27 - 1).
// Changes made between BeginUpdate and EndUpdate announce nothing, not even at EndUpdate (see the
// metrics test), so the explicit UpdateNonClient(true) is what makes the form take the new frame.
// The button points sit 18 pixels apart from the right edge: close at w - 10, maximize at w - 28,
// minimize at w - 46.
TEST_F(BaseForm, HitTestFollowsTheSkinFrame) {
  TSkinForm* form = ShowForm();
  ASSERT_TRUE(form->IsSkinActive());
  form->NCMetrics()->BeginUpdate();
  form->NCMetrics()->SetTop(3);
  form->NCMetrics()->SetCaptionHeight(27);
  form->NCMetrics()->EndUpdate();
  form->UpdateNonClient(true);
  const int w = form->Width(), h = form->Height();
  struct Case {
    int x, y;
    LRESULT hit;
    const char* what;
  } cases[] = {
      {2, 2, HTTOPLEFT, "corner"},
      {2, 3, HTLEFT, "the side wins over the caption band"},
      {10, 3, HTCAPTION, "first row of the band"},
      {10, 29, HTCAPTION, "last row of the band"},
      {10, 31, HTCLIENT, "client area keeps the default"},
      {w - 2, h - 2, HTBOTTOMRIGHT, "corner"},
      {w / 2, h - 2, HTBOTTOM, "bottom border"},
      {w - 10, 12, HTCLOSE, "close button"},
      {w - 28, 12, HTMAXBUTTON, "maximize button"},
      {w - 46, 12, HTMINBUTTON, "minimize button"},
      {12, 14, HTSYSMENU, "system-menu icon"},
  };
  for (const Case& c : cases) EXPECT_EQ(HitTest(form, c.x, c.y), c.hit) << c.what << " at " << c.x << "," << c.y;

  // A disabled caption button still claims its point as HTCAPTIONBUTTON instead of handing it to
  // the caption. A disabled system-menu icon falls back to HTCAPTION.
  form->CloseButton()->SetEnabled(false);
  EXPECT_EQ(HitTest(form, w - 10, 12), HTCAPTIONBUTTON) << "a disabled button";
  form->SysMenuIcon()->SetEnabled(false);
  EXPECT_EQ(HitTest(form, 12, 14), HTCAPTION) << "a disabled icon is caption";

  // HTLEFT to HTBOTTOMRIGHT is the block of the eight sizing codes in the Windows headers. Once
  // the form is maximized, a point 4 pixels in from the left edge must be none of them.
  ShowWindow(form->Handle(), SW_MAXIMIZE);
  RunUntilIdle();
  const LRESULT maximized = HitTest(form, 4, 150);
  EXPECT_FALSE(maximized >= HTLEFT && maximized <= HTBOTTOMRIGHT) << "a maximized form has no sizing borders: " << maximized;
}

// The label's bounds (50, 2, 40, 16) cover x 50 to 89 and y 2 to 17, all inside the 24-row band.
// So x = 60 lands on the label and gets HTCLIENT, and the enabled graphic control receives the
// click. x = 20 lands on bare band and gets HTCAPTION. Once the label is disabled, its spot
// reverts to HTCAPTION.
TEST_F(BaseForm, AGraphicControlInTheCaptionBandOfABorderlessFormTakesTheClick) {
  TSkinForm* form = ShowForm(bsNone);
  form->NCMetrics()->SetCaptionHeight(24);
  auto* label = new TCaptionLabel(form);
  label->SetParent(form);
  label->SetBounds(50, 2, 40, 16);
  EXPECT_EQ(HitTest(form, 20, 10), HTCAPTION) << "the top rows of a borderless form act as its caption";
  EXPECT_EQ(HitTest(form, 60, 10), HTCLIENT);
  label->SetEnabled(false);
  EXPECT_EQ(HitTest(form, 60, 10), HTCAPTION);
}

// The skin frame here is 5 pixels at the left, right and bottom, and 30 at the top including the
// caption. A 400 by 300 window therefore has a 390 by 265 client area, and the client origin sits
// at window point (5, 30).
TEST_F(BaseForm, TheClientAreaIsWhatTheSkinFrameLeaves) {
  TSkinForm* form = ShowForm(bsSizeable, 400, 300);
  RECT client{};
  GetClientRect(form->Handle(), &client);
  EXPECT_EQ(client.right, 400 - 5 - 5);
  EXPECT_EQ(client.bottom, 300 - 30 - 5);
  const TPoint origin = form->ClientToWindow(TPoint(0, 0));
  EXPECT_EQ(origin, TPoint(5, 30));
  EXPECT_EQ(form->WindowToClient(TPoint(5, 30)), TPoint(0, 0));

  // AdjustWindowRectEx on an empty rectangle grows it by the system frame for the form's current
  // styles. frame.left is negative, so right minus left is the whole horizontal frame width. The
  // client width must equal the window width minus that amount.
  form->SetSkinEnabled(false);
  RunUntilIdle();
  RECT classic{};
  GetClientRect(form->Handle(), &classic);
  RECT frame{0, 0, 0, 0};
  AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(form->Handle(), GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongPtrW(form->Handle(), GWL_EXSTYLE)));
  EXPECT_EQ(classic.right, form->Width() - (frame.right - frame.left)) << "without the skin the system frame is back";
}

// A form owned by the application window gets no task bar button. SetTaskIcon(true) must add
// WS_EX_APPWINDOW and a button. SetTaskIcon(false) must take both away and hand ownership back to
// the application window.
TEST_F(BaseForm, TaskIconGivesAShownFormItsOwnTaskBarButtonAndTakesItAway) {
  TSkinForm* form = ShowForm();
  ASSERT_EQ(GetWindow(form->Handle(), GW_OWNER), Application->Handle());
  EXPECT_FALSE(platform::HasTaskbarButton(form->Handle())) << "owned by the application window";
  form->SetTaskIcon(true);
  EXPECT_TRUE(platform::HasTaskbarButton(form->Handle()));
  EXPECT_NE(GetWindowLongPtrW(form->Handle(), GWL_EXSTYLE) & WS_EX_APPWINDOW, 0);
  form->SetTaskIcon(false);
  EXPECT_FALSE(platform::HasTaskbarButton(form->Handle()));
  EXPECT_EQ(GetWindow(form->Handle(), GW_OWNER), Application->Handle()) << "back with the application window";
}

// Posting WM_APP from OnShow means the probe step runs inside ShowModal's message loop, after the
// form is visible. That is the only point where the owner's disabled state can be observed. The
// owner is the window made active just before the call, and the other form is expected to stay
// enabled throughout.
TEST_F(BaseForm, ShowModalDisablesOnlyItsOwner) {
  TSkinForm* owner = ShowForm();
  TSkinForm* other = ShowForm();
  auto* dialog = MakeForm<TProbeForm>(bsSingle, 200, 120);
  SetActiveWindow(owner->Handle());
  bool ownerEnabled = true, otherEnabled = false;
  dialog->onApp = [&] {
    ownerEnabled = IsWindowEnabled(owner->Handle());
    otherEnabled = IsWindowEnabled(other->Handle());
    dialog->SetModalResult(mrOk);
  };
  dialog->OnShow = TNotifyEvent([&](TObject*) { PostMessageW(dialog->Handle(), WM_APP, 0, 0); });
  EXPECT_EQ(dialog->ShowModal(), mrOk);
  EXPECT_EQ(GetWindow(dialog->Handle(), GW_OWNER), owner->Handle()) << "the active window owns the modal form";
  EXPECT_FALSE(ownerEnabled);
  EXPECT_TRUE(otherEnabled) << "other windows stay usable";
  EXPECT_TRUE(IsWindowEnabled(owner->Handle())) << "the owner is enabled again";
  EXPECT_THROW(other->ShowModal(), EInvalidOperation) << "a visible form cannot be made modal";
}

// A form like the job window: while it is the program's modal window it keeps the main window
// disabled whenever the program becomes active again.
class TOwnerHolderForm : public TSkinForm {
  // Whenever the program is activated (WM_ACTIVATEAPP with a nonzero WParam), this form disables
  // the held window again. It does so after the base class has handled the message, which mimics a
  // modal window that keeps its owner disabled on its own. The test then checks that ShowModal's
  // end re-enables the owner in spite of this.
  BRANTWELL_CLASS(TOwnerHolderForm, TSkinForm)
 public:
  using TSkinForm::TSkinForm;
  HWND held = nullptr;
  std::function<void()> onApp;

 protected:
  void Dispatch(TMessage& m) override {
    if (m.Msg == WM_APP && onApp) {
      onApp();
      return;
    }
    inherited::Dispatch(m);
    if (m.Msg == WM_ACTIVATEAPP && m.WParam && held) EnableWindow(held, FALSE);
  }
};

// Each case ends the dialog a different way. The failing-OnShow case has no end step: OnShow
// throws before WM_APP is posted, so onApp never runs and EAbort leaves ShowModal. After every
// case the owner must be enabled and active again, and the modal level must be back at 0. The
// lambdas capture c and dialog by reference, which stay valid for the whole iteration.
TEST_F(BaseForm, AModalFormsEndLeavesItsOwnerEnabledHoweverItEnds) {
  struct Case {
    const char* how;
    std::function<void(TCustomForm*)> end;
    bool failsToShow;
  };
  // The application's end comes last: it stays terminated.
  const Case cases[] = {
      {"its modal result set", [](TCustomForm* f) { f->SetModalResult(mrOk); }, false},
      {"closed", [](TCustomForm* f) { f->Close(); }, false},
      {"its OnShow failing", nullptr, true},
      {"the application ending", [](TCustomForm*) { Application->Terminate(); }, false},
  };
  TSkinForm* owner = ShowForm();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    auto* dialog = MakeForm<TOwnerHolderForm>(bsSingle, 200, 120);
    SetActiveWindow(owner->Handle());
    dialog->held = owner->Handle();
    dialog->onApp = [&] { c.end(dialog); };
    dialog->OnShow = TNotifyEvent([&](TObject*) {
      if (c.failsToShow) throw EAbort("stopped");
      PostMessageW(dialog->Handle(), WM_APP, 0, 0);
    });
    if (c.failsToShow) EXPECT_THROW(dialog->ShowModal(), EAbort);
    else dialog->ShowModal();
    EXPECT_TRUE(IsWindowEnabled(owner->Handle())) << "the owner is usable again";
    EXPECT_EQ(GetActiveWindow(), owner->Handle());
    EXPECT_EQ(Application->ModalLevel(), 0);
  }
}

// SetFocusedForm gives ShowModal a focused form to push. BeginDrag(true) starts the drag at once,
// so one is under way when the dialog opens. The probe inside the loop expects a saved count of 1
// with the dialog focused and the drag cancelled. After the loop ends, the count must be back to 0
// and the owner refocused.
TEST_F(BaseForm, ShowModalPushesTheFocusedFormAndCancelsADrag) {
  TSkinForm* owner = ShowForm();
  auto* source = new TCaptionLabel(owner);
  source->SetParent(owner);
  source->SetBounds(10, 10, 40, 20);
  source->SetDragMode(dmManual);
  Screen->SetFocusedForm(owner);
  source->BeginDrag(true);
  ASSERT_TRUE(source->Dragging());
  auto* dialog = MakeForm<TProbeForm>(bsSingle, 200, 120);
  TCustomForm* focusedWhileUp = nullptr;
  int keptWhileUp = 0;
  bool draggingWhileUp = true;
  dialog->onApp = [&] {
    focusedWhileUp = Screen->FocusedForm();
    keptWhileUp = Screen->SavedFocusedFormCount();
    draggingWhileUp = source->Dragging();
    dialog->SetModalResult(mrOk);
  };
  dialog->OnShow = TNotifyEvent([&](TObject*) { PostMessageW(dialog->Handle(), WM_APP, 0, 0); });
  dialog->ShowModal();
  EXPECT_EQ(focusedWhileUp, dialog) << "the modal form takes the keyboard";
  EXPECT_EQ(keptWhileUp, 1) << "the form below is kept to come back to";
  EXPECT_EQ(Screen->SavedFocusedFormCount(), 0);
  EXPECT_FALSE(draggingWhileUp) << "a drag under way is cancelled";
  EXPECT_EQ(Screen->FocusedForm(), owner) << "the form below has the keyboard back";
}

// Each dialog is owned by first through GWL_HWNDPARENT, while second is made the active window.
// Only when both the application and the form use pmAuto does the dialog keep first as its owner.
// A pmNone on either side makes the active window, second, the owner while the dialog is up. The
// application mode is put back to pmNone after each case, so later code does not inherit pmAuto.
TEST_F(BaseForm, ShowModalKeepsTheWindowsOwnerWhenTheApplicationAndTheFormAskForTheActiveForm) {
  TSkinForm* first = ShowForm();
  TSkinForm* second = ShowForm();
  struct Case {
    TPopupMode application, form;
    HWND expectedOwner;
    const char* what;
  };
  for (const Case& c : {Case{pmAuto, pmAuto, first->Handle(), "both pmAuto: the owner it was made with"},
                        Case{pmNone, pmAuto, second->Handle(), "the application's pmNone: the active window"},
                        Case{pmAuto, pmNone, second->Handle(), "the form's pmNone: the active window"}}) {
    SCOPED_TRACE(c.what);
    auto* dialog = MakeForm<TProbeForm>(bsSingle, 200, 120);
    dialog->SetPopupMode(c.form);
    Application->SetModalPopupMode(c.application);
    SetWindowLongPtrW(dialog->Handle(), GWL_HWNDPARENT, reinterpret_cast<LONG_PTR>(first->Handle()));
    SetActiveWindow(second->Handle());
    HWND ownerWhileUp = nullptr;
    dialog->onApp = [&] {
      ownerWhileUp = GetWindow(dialog->Handle(), GW_OWNER);
      dialog->SetModalResult(mrOk);
    };
    dialog->OnShow = TNotifyEvent([&](TObject*) { PostMessageW(dialog->Handle(), WM_APP, 0, 0); });
    dialog->ShowModal();
    Application->SetModalPopupMode(pmNone);
    EXPECT_EQ(ownerWhileUp, c.expectedOwner);
  }
}

// The screen cursor a caller set before the modal form comes back after it, unless something
// set the screen cursor while the form was up: then the default does.
TEST_F(BaseForm, ShowModalRestoresTheScreenCursorUnlessItWasSetMeanwhile) {
  // In the "set while up" run, the probe sets the hourglass and then the default. The final value
  // equals what the modal form already shows, yet it still counts as a change, so after ShowModal
  // the default stays. The cursor is reset to crDefault at the end of each run so that the next
  // run starts from a known value.
  TSkinForm* owner = ShowForm();
  for (const bool setMeanwhile : {false, true}) {
    SCOPED_TRACE(setMeanwhile ? "set while up" : "untouched");
    auto* dialog = MakeForm<TProbeForm>(bsSingle, 200, 120);
    SetActiveWindow(owner->Handle());
    Screen->SetCursor(crHourGlass);
    TCursor whileUp = crHourGlass;
    dialog->onApp = [&] {
      whileUp = Screen->Cursor();
      if (setMeanwhile) {
        Screen->SetCursor(crHourGlass);
        Screen->SetCursor(crDefault);
      }
      dialog->SetModalResult(mrOk);
    };
    dialog->OnShow = TNotifyEvent([&](TObject*) { PostMessageW(dialog->Handle(), WM_APP, 0, 0); });
    dialog->ShowModal();
    EXPECT_EQ(whileUp, crDefault) << "the modal form shows the default cursor";
    EXPECT_EQ(Screen->Cursor(), setMeanwhile ? crDefault : crHourGlass);
    Screen->SetCursor(crDefault);
  }
}

// "#32770" is registered as a plain class only when no class of that name is found, which stands
// in for a message box window. Sending WM_ACTIVATE with WA_INACTIVE and the box as lParam is what
// the form receives when the box takes activation. With the form at (100, 80) and sized 400 by
// 300, a 200 by 100 box centres at (100 + 100, 80 + 100) = (200, 180).
TEST_F(BaseForm, AMessageBoxOfTheFormIsCentredOnItOnce) {
  TSkinForm* form = ShowForm(bsSizeable, 400, 300);
  WNDCLASSA dialogClass{};
  if (!GetClassInfoA(nullptr, "#32770", &dialogClass)) {
    dialogClass.lpfnWndProc = DefWindowProcA;
    dialogClass.lpszClassName = "#32770";
    RegisterClassA(&dialogClass);
  }
  HWND box = CreateWindowExA(0, "#32770", "Question", WS_POPUP | WS_CAPTION, 0, 0, 200, 100, form->Handle(), nullptr,
                             nullptr, nullptr);
  ASSERT_NE(box, nullptr);
  SendMessageW(form->Handle(), WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(box));
  RECT r{};
  GetWindowRect(box, &r);
  EXPECT_EQ(r.left, 100 + (400 - 200) / 2);
  EXPECT_EQ(r.top, 80 + (300 - 100) / 2);
  SetWindowPos(box, nullptr, 7, 9, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  SendMessageW(form->Handle(), WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(box));
  GetWindowRect(box, &r);
  EXPECT_EQ(r.left, 7) << "a second activation of the same box leaves it where it is";
  DestroyWindow(box);
}

// A box that comes while its form is minimised (a job that ends in the task bar) keeps the place
// it was given: the form's own place is far off the screen then, and the box centred on it
// would land in the work area's corner.
TEST_F(BaseForm, AMessageBoxOfAMinimisedFormKeepsItsPlace) {
  // Here the box is created at (300, 250) while its owner is iconic. The same activation message
  // as in the centring test must leave the box at that position.
  TSkinForm* form = ShowForm(bsSizeable, 400, 300);
  WNDCLASSA dialogClass{};
  if (!GetClassInfoA(nullptr, "#32770", &dialogClass)) {
    dialogClass.lpfnWndProc = DefWindowProcA;
    dialogClass.lpszClassName = "#32770";
    RegisterClassA(&dialogClass);
  }
  ShowWindow(form->Handle(), SW_MINIMIZE);
  RunUntilIdle();
  ASSERT_TRUE(IsIconic(form->Handle()));
  HWND box = CreateWindowExA(0, "#32770", "Done", WS_POPUP | WS_CAPTION, 300, 250, 200, 100, form->Handle(), nullptr,
                             nullptr, nullptr);
  ASSERT_NE(box, nullptr);
  SendMessageW(form->Handle(), WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(box));
  RECT r{};
  GetWindowRect(box, &r);
  EXPECT_EQ(r.left, 300);
  EXPECT_EQ(r.top, 250);
  DestroyWindow(box);
}

// The press at x = 398 falls inside the 5-pixel right border (395 to 399) at mid height. Dragging
// it to x = 440 in 4 steps exercises border sizing. The first two WM_SETREDRAW values must be 0 at
// the press and 1 once the size loop has begun. RedrawOff must end false, and the window must have
// grown wider than 400.
TEST_F(BaseForm, RedrawIsOffWhileTheBorderIsPressedAndOnWhenSizingStarts) {
  auto* form = ShowForm<TProbeForm>(bsSizeable, 400, 300);
  form->redraws.clear();
  platform::testing::Drag(At(form, 399 - 1, 150), At(form, 440, 150), 4);
  RunUntilIdle();
  ASSERT_GE(form->redraws.size(), 2u);
  EXPECT_EQ(form->redraws[0], 0u) << "off at the press";
  EXPECT_EQ(form->redraws[1], 1u) << "on again once the size loop starts";
  EXPECT_FALSE(form->RedrawOff());
  EXPECT_GT(form->Width(), 400) << "the border sized the window";
}

// The work area is moved in by 60 and 40 at the left and top and by 20 and 30 at the right and
// bottom, so it no longer starts at the screen origin. The maximized size and position add the
// system frame on every side, so that frame lies outside the work area. For example, with a system
// left frame of 8, the window's left edge becomes work.left - 8. The saved work area is put back
// at the end because the setting applies to the whole system.
TEST_F(BaseForm, MaximizingFillsAWorkAreaThatDoesNotStartAtTheOrigin) {
  RECT saved{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &saved, 0);
  RECT work{saved.left + 60, saved.top + 40, saved.right - 20, saved.bottom - 30};
  ASSERT_TRUE(SystemParametersInfoW(SPI_SETWORKAREA, 0, &work, 0));
  TSkinForm* form = ShowForm(bsSizeable, 400, 300);
  const TNCMetrics* sys = form->SystemMetrics();
  MINMAXINFO info{};
  SendMessageW(form->Handle(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(info.ptMaxSize.x, (work.right - work.left) + sys->Left() + sys->Right());
  EXPECT_EQ(info.ptMaxSize.y, (work.bottom - work.top) + sys->Top() + sys->Bottom());

  ShowWindow(form->Handle(), SW_MAXIMIZE);
  RunUntilIdle();
  RECT r{};
  GetWindowRect(form->Handle(), &r);
  EXPECT_EQ(r.left, work.left - sys->Left());
  EXPECT_EQ(r.top, work.top - sys->Top());
  EXPECT_EQ(r.right, work.right + sys->Right());
  EXPECT_EQ(r.bottom, work.bottom + sys->Bottom());
  EXPECT_FALSE(form->MaxButton()->Visible()) << "maximize and restore swap";
  EXPECT_TRUE(form->RestoreButton()->Visible());
  SystemParametersInfoW(SPI_SETWORKAREA, 0, &saved, 0);
}

// Row 2 at x = 200 is the top frame, and column 2 at y = 150 is the left frame. x = 390 (400 - 10)
// at y = 12 is the close button. The low 24 bits are compared so that the alpha byte of the read
// image does not matter.
TEST_F(BaseForm, TheFrameIsPaintedFromTheSkinInItsActiveAndInactiveLooks) {
  TSkinForm* form = ShowForm(bsSizeable, 400, 300);
  SendMessageW(form->Handle(), WM_NCACTIVATE, TRUE, 0);
  RunUntilIdle();
  auto image = platform::testing::ReadWindow(form->Handle(), true);
  ASSERT_EQ(image.width, 400);
  EXPECT_EQ(image.At(200, 2) & 0xFFFFFF, kActiveFrame);
  EXPECT_EQ(image.At(2, 150) & 0xFFFFFF, kActiveFrame);
  EXPECT_EQ(image.At(400 - 10, 12) & 0xFFFFFF, kButtonNormal) << "the close button";
  SendMessageW(form->Handle(), WM_NCACTIVATE, FALSE, 0);
  RunUntilIdle();
  image = platform::testing::ReadWindow(form->Handle(), true);
  EXPECT_EQ(image.At(200, 2) & 0xFFFFFF, kInactiveFrame);
  EXPECT_FALSE(form->RestoreButton()->Visible());
}

// The frame's buffered paint (which keeps its bitmap while the size holds) gives what a
// paint straight onto the window gives, leaves the client area's pixels alone, gives the same
// picture when painted again after the other look, and follows a new size.
TEST_F(BaseForm, TheBufferedFramePaintsAsDirectlyLeavesTheClientAloneAndFollowsTheSize) {
  // fillClient paints the client area through a client DC in a colour the skin does not use. If
  // the client still holds that colour after a frame paint, the frame paint stayed out of the
  // client area.
  TSkinForm* form = ShowForm(bsSizeable, 400, 300);
  const TPoint client = form->ClientToWindow(TPoint(0, 0));
  auto insideClient = [&](int x, int y) {
    return x >= client.X && y >= client.Y && x < client.X + form->ClientWidth() && y < client.Y + form->ClientHeight();
  };
  auto fillClient = [&](COLORREF colour) {
    HDC dc = GetDC(form->Handle());
    RECT r{0, 0, form->ClientWidth(), form->ClientHeight()};
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    ReleaseDC(form->Handle(), dc);
  };
  // Every pixel of the frame, and the client area as one colour or not.
  auto frameOf = [&](const platform::testing::Image& image) {
    std::vector<uint32_t> frame;
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x)
        if (!insideClient(x, y)) frame.push_back(image.At(x, y) & 0xFFFFFF);
    return frame;
  };
  auto clientIs = [&](const platform::testing::Image& image, uint32_t colour) {
    for (int y = client.Y; y < client.Y + form->ClientHeight(); ++y)
      for (int x = client.X; x < client.X + form->ClientWidth(); ++x)
        if ((image.At(x, y) & 0xFFFFFF) != colour) return false;
    return true;
  };

  fillClient(RGB(0xFF, 0x00, 0xFF));
  SendMessageW(form->Handle(), WM_NCACTIVATE, TRUE, 0);
  const auto buffered = platform::testing::ReadWindow(form->Handle(), true);
  ASSERT_EQ(buffered.width, 400);
  EXPECT_TRUE(clientIs(buffered, 0xFF00FF)) << "the frame's paint reached into the client area";
  EXPECT_EQ(buffered.At(200, 2) & 0xFFFFFF, kActiveFrame);
  EXPECT_EQ(buffered.At(400 - 10, 12) & 0xFFFFFF, kButtonNormal);

  // Inactive, then active again: the kept bitmap gives the first picture once more.
  SendMessageW(form->Handle(), WM_NCACTIVATE, FALSE, 0);
  EXPECT_EQ(platform::testing::ReadWindow(form->Handle(), true).At(200, 2) & 0xFFFFFF, kInactiveFrame);
  SendMessageW(form->Handle(), WM_NCACTIVATE, TRUE, 0);
  EXPECT_EQ(frameOf(platform::testing::ReadWindow(form->Handle(), true)), frameOf(buffered));

  // Painted straight onto the window, the frame is the same.
  form->PaintNonClient(nullptr, true, false);
  EXPECT_EQ(frameOf(platform::testing::ReadWindow(form->Handle(), true)), frameOf(buffered));

  // A new size: the frame and its buttons follow the new edges.
  form->SetBounds(form->Left(), form->Top(), 500, 360);
  RunUntilIdle();
  fillClient(RGB(0x00, 0xFF, 0x00));
  SendMessageW(form->Handle(), WM_NCACTIVATE, TRUE, 0);
  const auto resized = platform::testing::ReadWindow(form->Handle(), true);
  ASSERT_EQ(resized.width, 500);
  EXPECT_TRUE(clientIs(resized, 0x00FF00));
  EXPECT_EQ(resized.At(500 - 10, 12) & 0xFFFFFF, kButtonNormal) << "the close button at the new right edge";
  EXPECT_EQ(resized.At(500 - 2, 200) & 0xFFFFFF, kActiveFrame);
  EXPECT_EQ(resized.At(250, 360 - 2) & 0xFFFFFF, kActiveFrame);
}

// An alpha-blended form is shown without the blend animation (which would take over its
// layered alpha) and prints as an ordinary window, its alpha and colour key intact after.
TEST_F(BaseForm, AnAlphaBlendedFormShowsAndPrintsWithItsBlendIntact) {
  // A form with the show animation but no alpha blend is first shown as a baseline: its animation
  // produces a second WM_SHOWWINDOW, so two shows are counted. With AlphaBlend set, the same
  // setting must produce only one.
  auto* animated = MakeForm<TLayeredProbe>();
  animated->SetShowAnimate(true);
  animated->Show();
  RunUntilIdle();
  const int animatedShows = animated->shows;
  EXPECT_EQ(animatedShows, 2) << "the animation shows the window once more";

  auto* form = MakeForm<TLayeredProbe>(bsSizeable, 200, 120);
  form->SetShowAnimate(true);
  form->SetAlphaBlend(true);
  form->SetAlphaBlendValue(160);
  form->SetTransparentColor(true);
  form->SetTransparentColorValue(TColor(0xFF00FF));
  form->Show();
  RunUntilIdle();
  EXPECT_EQ(form->shows, 1) << "shown without the animation";

  // The picture is 200 by 120 in 32-bit pixels. Row 2 at column 100 is in the top frame, which may
  // be drawn in either look, because the form's activation state is not fixed here. After the
  // print, the layered style, the alpha of 160 and the magenta colour key (TColor 0xFF00FF, the
  // same value as RGB(255, 0, 255)) must all still be set.
  TBitmap picture(200, 120, pf32bit);
  TCanvasLock lock(picture.Canvas());
  SendMessageW(form->Handle(), WM_PRINT, reinterpret_cast<WPARAM>(picture.Canvas()->Handle()),
               PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND);
  EXPECT_EQ(form->prints, 1);
  EXPECT_FALSE(form->printedLayered) << "printed as an ordinary window";
  const uint32_t frame = static_cast<uint32_t*>(picture.ScanLine(2))[100] & 0xFFFFFF;
  EXPECT_TRUE(frame == kActiveFrame || frame == kInactiveFrame) << std::hex << frame;
  EXPECT_TRUE(GetWindowLongPtrW(form->Handle(), GWL_EXSTYLE) & WS_EX_LAYERED);
  COLORREF key = 0;
  BYTE alpha = 0;
  DWORD flags = 0;
  ASSERT_TRUE(GetLayeredWindowAttributes(form->Handle(), &key, &alpha, &flags));
  EXPECT_EQ(alpha, 160);
  EXPECT_EQ(key, RGB(255, 0, 255));
  EXPECT_EQ(flags, static_cast<DWORD>(LWA_ALPHA | LWA_COLORKEY));
}

}  // namespace
