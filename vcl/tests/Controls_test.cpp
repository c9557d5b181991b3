// Controls, forms and the application on the headless window manager: message dispatch,
// control messages, alignment, focus and tab order, window re-creation, clicks from
// synthetic input, modal forms, worker threads, timers, actions and menus.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/testing/Pictures.h"
#include "platform/testing/Synthetic.h"
#include "platform/testing/Watchdog.h"
#include "platform/user/Present.h"
#include "platform/user/Menus.h"
#include "platform/user/MessageBox.h"
#include "vcl/ActionList.h"
#include "vcl/Application.h"
#include "vcl/GraphicControl.h"
#include "vcl/Menu.h"
#include "vcl/Screen.h"
#include "vcl/Thread.h"
#include "vcl/Timer.h"

namespace {

using namespace std::chrono_literals;
using platform::testing::Watchdog;

// What a popup menu holds, read through the menu calls as the window manager shows it.
struct MenuItemShown {
  // The fields mirror the fType, fState, wID, hSubMenu and string members that ItemsOf reads from
  // MENUITEMINFOW.
  UINT type = 0;
  UINT state = 0;
  UINT id = 0;
  HMENU submenu = nullptr;
  std::u16string text;
};

std::vector<MenuItemShown> ItemsOf(HMENU menu) {
  std::vector<MenuItemShown> items;
  // Items are read by position; a failed read ends the list early rather than leaving a gap.
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    char16_t text[256] = {};
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_STRING;
    info.dwTypeData = text;
    // The buffer length is set anew for each item because GetMenuItemInfoW writes the text length
    // back into cch.
    info.cch = 256;
    if (!GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info)) break;
    items.push_back({info.fType, info.fState, info.wID, info.hSubMenu, text});
  }
  return items;
}

class ControlsTest : public ::testing::Test {
 protected:
  // DoneApplication runs after every test, so no test sees the forms or state left by an earlier
  // one.
  void TearDown() override { DoneApplication(); }
};

// A window-less control that records what reaches it.
class TProbe : public TGraphicControl {
  BRANTWELL_CLASS(TProbe, TGraphicControl)
 public:
  explicit TProbe(TComponent* owner) : TGraphicControl(owner) { SetBounds(0, 0, 40, 20); }
  std::vector<UINT> seen;
  int clicks = 0;
  int paints = 0;
  void WndProc(TMessage& m) override {
    // Only control messages in the CM_BASE to CM_BASE + 99 range are recorded, so window traffic
    // does not clutter the list the tests compare.
    if (m.Msg >= CM_BASE && m.Msg < CM_BASE + 100) seen.push_back(m.Msg);
    inherited::WndProc(m);
  }
  void Click() override {
    ++clicks;
    inherited::Click();
  }

 protected:
  void Paint() override {
    ++paints;
    Canvas()->Brush()->SetColor(clRed);
    // The solid red fill gives the screenshot tests a colour they can look for.
    Canvas()->FillRect(ClientRect());
  }
};

// A windowed control that can take the focus.
class TBox : public TCustomControl {
  BRANTWELL_CLASS(TBox, TCustomControl)
 public:
  explicit TBox(TComponent* owner) : TCustomControl(owner) {
    SetBounds(0, 0, 50, 30);
    SetTabStop(true);
  }
  int dialogKeys = 0;
  bool isDefault = false;

 protected:
  void CMDialogKey(TWMKey& m) override {
    // Enter is taken only by a box marked as default; the result 1 tells the sender that the key
    // was handled, and every other key goes on to the inherited handling.
    if (isDefault && m.CharCode == VK_RETURN) {
      ++dialogKeys;
      m.SetResult(1);
      return;
    }
    inherited::CMDialogKey(m);
  }
};

// CreateNew builds the form with no stored design, owned by Application.
TForm* NewForm() { return TCustomForm::CreateNew<TForm>(Application); }

TEST_F(ControlsTest, PerformReachesTypedHandlersAndTextGoesThroughMessages) {
  TForm* form = NewForm();
  auto* probe = new TProbe(form);
  probe->SetParent(form);
  // The list is cleared so that only the messages raised by the four setters below are compared,
  // in their order.
  probe->seen.clear();
  probe->SetEnabled(false);
  probe->SetVisible(false);
  probe->SetColor(clBlue);
  probe->SetCaption("Title");
  EXPECT_EQ(probe->Caption(), "Title");
  EXPECT_EQ(probe->seen, (std::vector<UINT>{CM_ENABLEDCHANGED, CM_VISIBLECHANGED, CM_COLORCHANGED, CM_TEXTCHANGED}));
  // A replaced WindowProc sees everything first and may keep a message from the control.
  int hooked = 0;
  auto previous = probe->WindowProc;
  probe->WindowProc = [&](TMessage& m) {
    if (m.Msg == WM_USER + 5) {
      ++hooked;
      m.Result = 42;
      return;
    }
    // Calling the saved procedure passes on every other message, so the control keeps working
    // under the hook.
    previous(m);
  };
  // Perform returns m.Result, so 42 shows that the hook answered and the control never saw the
  // message.
  EXPECT_EQ(probe->Perform(WM_USER + 5), 42);
  EXPECT_EQ(hooked, 1);
  // The form's text is its window's text once the window exists, and survives re-creation.
  form->SetCaption("Form one");
  HWND first = form->Handle();
  char buffer[32] = {};
  GetWindowTextA(first, buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "Form one");
}

TEST_F(ControlsTest, ParentColorAndFontFollowTheParentUntilSetOwnValue) {
  TForm* form = NewForm();
  auto* a = new TProbe(form);
  auto* b = new TProbe(form);
  a->SetParent(form);
  b->SetParent(form);
  b->SetColor(clYellow);
  form->SetColor(clGreen);
  // a has no colour of its own, so it takes the form's green and still reports ParentColor; b set
  // its own yellow and ignores the form's change.
  EXPECT_EQ(a->Color(), clGreen);
  EXPECT_TRUE(a->ParentColor());
  EXPECT_EQ(b->Color(), clYellow);
  form->Font()->SetSize(14);
  EXPECT_EQ(a->Font()->Size(), 14);
  EXPECT_TRUE(a->ParentFont());
}

TEST_F(ControlsTest, AlignmentFillsEdgesInOrderAndAnchorsKeepDistances) {
  TForm* form = NewForm();
  form->SetBorderStyle(bsNone);
  form->SetBounds(0, 0, 200, 100);
  auto make = [&](TAlign align, int w, int h) {
    auto* c = new TProbe(form);
    c->SetBounds(0, 0, w, h);
    c->SetParent(form);
    c->SetAlign(align);
    return c;
  };
  TProbe* top = make(alTop, 10, 20);
  TProbe* bottom = make(alBottom, 10, 10);
  TProbe* left = make(alLeft, 30, 10);
  TProbe* client = make(alClient, 1, 1);
  // On a 200 x 100 client, top takes rows 0 to 20 and bottom takes rows 90 to 100. Left gets the
  // 30-wide band between them, rows 20 to 90, and client fills the rest, x 30 to 200 and rows 20
  // to 90.
  EXPECT_EQ(top->BoundsRect(), Rect(0, 0, 200, 20));
  EXPECT_EQ(bottom->BoundsRect(), Rect(0, 90, 200, 100));
  EXPECT_EQ(left->BoundsRect(), Rect(0, 20, 30, 90));
  EXPECT_EQ(client->BoundsRect(), Rect(30, 20, 200, 90));
  auto* anchored = new TProbe(form);
  anchored->SetParent(form);
  anchored->SetBounds(150, 40, 20, 10);
  anchored->SetAnchors({akRight, akBottom});
  form->SetBounds(0, 0, 300, 150);
  // Anchored right and bottom, the control keeps its distances of 30 to the right edge and 50 to
  // the bottom edge: at 300 x 150 its right edge becomes 270 and its bottom 100.
  EXPECT_EQ(anchored->BoundsRect(), Rect(250, 90, 270, 100));
  // Anchored on neither side of an axis, a control keeps its centre in proportion.
  auto* centred = new TProbe(form);
  centred->SetParent(form);
  centred->SetBounds(130, 40, 40, 10);  // centre x 150 of 300
  centred->SetAnchors({akTop});
  form->SetBounds(0, 0, 200, 150);
  // The centre at x 150 of 300 is 0.5 of the width; at width 200 the centre becomes 100, so the
  // 40-wide control spans 80 to 120, while akTop keeps its y.
  EXPECT_EQ(centred->BoundsRect(), Rect(80, 40, 120, 50));
  form->SetBounds(0, 0, 300, 150);
  // At 300 x 150 bottom moves to rows 140 to 150, so client runs from row 20 to 140 and out to x
  // 300.
  EXPECT_EQ(client->BoundsRect(), Rect(30, 20, 300, 140));
  // Hiding an aligned control gives its edge back.
  top->SetVisible(false);
  // With top hidden, left runs from row 0.
  EXPECT_EQ(left->BoundsRect(), Rect(0, 0, 30, 140));
}

TEST_F(ControlsTest, TabOrderAndDialogKeysMoveTheFocus) {
  Watchdog watchdog(20s);
  TForm* form = NewForm();
  form->SetBounds(100, 100, 300, 200);
  auto* a = new TBox(form);
  auto* b = new TBox(form);
  auto* c = new TBox(form);
  for (TBox* box : {a, b, c}) box->SetParent(form);
  // Tab order 0 puts c first, giving c, a, b; b is then taken out of the cycle by clearing its tab
  // stop.
  c->SetTabOrder(0);  // c, a, b
  b->SetTabStop(false);
  std::vector<AnsiString> entered;
  a->SetName("A");
  c->SetName("C");
  for (TBox* box : {a, b, c}) box->OnEnter = TNotifyEvent([&entered](TObject* s) { entered.push_back(static_cast<TBox*>(s)->Name()); });
  form->Show();
  Application->ProcessMessages();
  c->SetFocus();
  EXPECT_TRUE(c->Focused());
  EXPECT_EQ(form->ActiveControl(), c);
  form->SelectNext(c, true, true);
  EXPECT_TRUE(a->Focused());
  form->SelectNext(a, true, true);  // b has no tab stop
  EXPECT_TRUE(c->Focused());
  // OnEnter fires for each focus change: c first, then a, then c again after b is skipped.
  EXPECT_EQ(entered, (std::vector<AnsiString>{"C", "A", "C"}));
  // Enter goes to the form as a dialog key and reaches the default "button".
  a->isDefault = true;
  // The key is sent to c, yet a handles it: the form passes Enter to its controls as a dialog key,
  // and the result 1 comes back through SendMessageA.
  EXPECT_EQ(SendMessageA(c->Handle(), CN_KEYDOWN, VK_RETURN, 0), 1);
  EXPECT_EQ(a->dialogKeys, 1);
  // A disabled control cannot take the focus.
  a->SetEnabled(false);
  EXPECT_THROW(a->SetFocus(), EInvalidOperation);
}

TEST_F(ControlsTest, RecreatedWindowKeepsTextBoundsAndFocus) {
  TForm* form = NewForm();
  form->SetBounds(10, 10, 200, 150);
  auto* box = new TBox(form);
  box->SetParent(form);
  box->SetBounds(5, 6, 70, 40);
  form->Show();
  box->SetCaption("kept");
  box->SetFocus();
  HWND old = box->Handle();
  // Changing the border style destroys the form's window and its children's and creates new ones,
  // so the old child handle is no longer a window.
  form->SetBorderStyle(bsDialog);  // re-creates the form and its children
  EXPECT_FALSE(IsWindow(old));
  EXPECT_NE(box->Handle(), old);
  EXPECT_EQ(box->Caption(), "kept");
  // SetBounds took a width of 70 and a height of 40, so the rectangle kept through re-creation
  // ends at 75, 46.
  EXPECT_EQ(box->BoundsRect(), Rect(5, 6, 75, 46));
  EXPECT_TRUE(box->Focused());
  EXPECT_TRUE(IsWindowVisible(form->Handle()));
}

TEST_F(ControlsTest, SyntheticClickReachesAGraphicControlsHandler) {
  Watchdog watchdog(20s);
  TForm* form = NewForm();
  form->SetBorderStyle(bsNone);
  form->SetBounds(50, 60, 200, 100);
  auto* probe = new TProbe(form);
  probe->SetParent(form);
  probe->SetBounds(20, 30, 40, 20);
  int clicked = 0;
  probe->OnClick = TNotifyEvent([&](TObject*) { ++clicked; });
  int entered = 0;
  probe->OnMouseEnter = TNotifyEvent([&](TObject*) { ++entered; });
  form->Show();
  Application->ProcessMessages();
  // The borderless form's client starts at (50, 60), so (75, 95) is client (25, 35), inside the
  // probe at 20..60, 30..50.
  POINT inside{50 + 25, 60 + 35};
  platform::testing::Click(inside);
  Application->ProcessMessages();
  EXPECT_EQ(clicked, 1);
  EXPECT_EQ(entered, 1);
  // Pressed inside, released outside: no click.
  platform::testing::MouseDown(inside);
  // The button is released outside the probe's bounds, so the press must not count as a click.
  platform::testing::MouseMove({50 + 150, 60 + 80});
  platform::testing::MouseUp({50 + 150, 60 + 80});
  Application->ProcessMessages();
  EXPECT_EQ(clicked, 1);
  EXPECT_GT(probe->paints, 0);
}

TEST_F(ControlsTest, ModalFormReturnsItsResultAndSynchronizeRunsMeanwhile) {
  Watchdog watchdog(30s);
  TForm* main = NewForm();
  main->Show();
  TForm* dialog = NewForm();
  std::atomic<bool> ranOnGuiThread{false};
  bool mainDisabledMeanwhile = false;
  std::thread worker;
  dialog->OnShow = TNotifyEvent([&](TObject*) {
    // The worker is started from OnShow, while ShowModal's loop is running. Synchronize blocks the
    // worker until that loop runs the call on the GUI thread, and setting the modal result there
    // ends the loop.
    worker = std::thread([&] {
      TThread::Synchronize(nullptr, [&] {
        ranOnGuiThread = IsMainThread();
        mainDisabledMeanwhile = !IsWindowEnabled(main->Handle());
        dialog->SetModalResult(mrOk);
      });
    });
  });
  EXPECT_EQ(dialog->ShowModal(), mrOk);
  worker.join();
  EXPECT_TRUE(ranOnGuiThread);
  EXPECT_TRUE(mainDisabledMeanwhile);
  // The main form is disabled only while the dialog is modal and is enabled again once ShowModal
  // returns.
  EXPECT_TRUE(IsWindowEnabled(main->Handle()));
  EXPECT_FALSE(dialog->Visible());
  dialog->OnShow = nullptr;
  // ShowModal on a form that is already visible throws EInvalidOperation.
  EXPECT_THROW({
    dialog->Show();
    dialog->ShowModal();
  }, EInvalidOperation);
}

TEST_F(ControlsTest, CloseQueryAndCloseActions) {
  Watchdog watchdog(20s);
  TForm* form = NewForm();
  form->Show();
  bool allow = false;
  form->OnCloseQuery = TCloseQueryEvent([&](TObject*, bool& canClose) { canClose = allow; });
  TCloseAction chosen = caHide;
  form->OnClose = TCloseEvent([&](TObject*, TCloseAction& action) { action = chosen; });
  // OnCloseQuery sets canClose to false, so Close does nothing and the form stays shown.
  form->Close();
  EXPECT_TRUE(form->Visible());
  allow = true;
  form->Close();
  EXPECT_FALSE(form->Visible());
  form->Show();
  chosen = caFree;
  bool destroyed = false;
  form->OnDestroy = TNotifyEvent([&](TObject*) { destroyed = true; });
  form->Close();
  // With caFree the form is not destroyed inside Close; processing messages lets the deferred
  // release run, after which no form remains on the screen.
  Application->ProcessMessages();
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(Screen->FormCount(), 0);
}

TEST_F(ControlsTest, DesignlessFormClassIsReportedAndDesignHookRuns) {
  class TNoDesign : public TForm {
    BRANTWELL_CLASS(TNoDesign, TForm)
   public:
    explicit TNoDesign(TComponent* owner) : TForm(owner) {}
    TNoDesign(TComponent* owner, int dummy) : TForm(owner, dummy) {}
  };
  // With no design hook, Create finds no design for TNoDesign, throws EResNotFound naming the
  // class and leaves no form registered.
  SetInitInheritedComponentProc(nullptr);
  try {
    TCustomForm::Create<TNoDesign>(Application);
    FAIL() << "no error";
  } catch (const EResNotFound& e) {
    EXPECT_EQ(e.Message(), "Resource TNoDesign not found");
  }
  EXPECT_EQ(Screen->FormCount(), 0);
  // The variable is static because the hook lambda captures nothing, yet it still has to report
  // the instance's class to the test.
  static TClass seenClass = nullptr;
  SetInitInheritedComponentProc([](TComponent* instance, TClass root) {
    seenClass = instance->ClassType();
    // The hook returns true only for the TForm root.
    return root == TForm::StaticClass();
  });
  bool created = false;
  auto* form = TCustomForm::Create<TNoDesign>(Application);
  (void)created;
  EXPECT_EQ(seenClass, TNoDesign::StaticClass());
  delete form;
  SetInitInheritedComponentProc(nullptr);
  // CreateNew reads no design.
  EXPECT_NO_THROW(delete TCustomForm::CreateNew<TNoDesign>(nullptr));
}

TEST_F(ControlsTest, TimerFiresOnTheManualClock) {
  Watchdog watchdog(20s);
  platform::testing::UseManualClock(true);
  // The destructor switches the manual clock off on every exit from the test, so that later tests
  // run on the real clock.
  struct Restore {
    ~Restore() { platform::testing::UseManualClock(false); }
  } restore;
  auto* timer = new TTimer(Application);
  int ticks = 0;
  timer->SetInterval(100);
  timer->SetOnTimer(TNotifyEvent([&](TObject*) { ++ticks; }));
  Application->ProcessMessages();
  EXPECT_EQ(ticks, 0);
  // The timer fires only once the manual clock is advanced by a full 100 ms interval; messages
  // processed before that produce no tick.
  platform::testing::AdvanceClock(100);
  Application->ProcessMessages();
  EXPECT_EQ(ticks, 1);
  // A disabled timer does not tick, even after 300 ms, three intervals, have passed.
  timer->SetEnabled(false);
  platform::testing::AdvanceClock(300);
  Application->ProcessMessages();
  EXPECT_EQ(ticks, 1);
}

TEST_F(ControlsTest, ActionsDriveTheirClientsAndRunOnce) {
  TForm* form = NewForm();
  auto* list = new TActionList(form);
  auto* action = new TAction(form);
  action->SetActionList(list);
  int executed = 0;
  action->OnExecute = TNotifyEvent([&](TObject*) { ++executed; });
  action->SetCaption("&Burn");
  auto* probe = new TProbe(form);
  probe->SetParent(form);
  probe->SetAction(action);
  auto* item = new TMenuItem(form);
  item->SetAction(action);
  // Linking a client to the action copies the action's caption, and later the action's enabled
  // state, to the probe and the menu item alike.
  EXPECT_EQ(probe->Caption(), "&Burn");
  EXPECT_EQ(item->Caption(), "&Burn");
  action->SetEnabled(false);
  EXPECT_FALSE(probe->Enabled());
  EXPECT_FALSE(item->Enabled());
  // Clicking a disabled action's client does not run OnExecute.
  item->Click();
  EXPECT_EQ(executed, 0);
  action->SetEnabled(true);
  probe->Click();
  item->Click();
  EXPECT_EQ(executed, 2);
  // The list sees the action first and may take it.
  list->OnExecute = TActionEvent2([](TBasicAction*, bool& handled) { handled = true; });
  action->Execute();
  EXPECT_EQ(executed, 2);
  // Freeing the action unlinks its clients.
  delete action;
  // Deleting the action clears the Action link of both clients.
  EXPECT_EQ(probe->Action(), nullptr);
  EXPECT_EQ(item->Action(), nullptr);
}

// Actions follow what the program's state says on idle, once something was handled: a
// posted notification, input, a call handed over by another thread. The bare wake-ups the
// display sends (WM_NULL) change nothing, so an idle program runs no updates at all.
TEST_F(ControlsTest, ActionsAreUpdatedAfterWhatCanChangeThemNotOnBareWakeUps) {
  Watchdog watchdog(30s);
  TForm* form = NewForm();
  auto* list = new TActionList(form);
  auto* action = new TAction(form);
  action->SetActionList(list);
  bool allowed = false;
  int updates = 0;
  action->OnUpdate = TNotifyEvent([&](TObject*) {
    ++updates;
    action->SetEnabled(allowed);
  });
  auto* probe = new TProbe(form);
  probe->SetParent(form);
  probe->SetAction(action);
  form->SetBounds(0, 0, 300, 200);
  form->Show();
  // Each idle pass asks for another wake-up, so the loop below never waits for ever.
  int idles = 0;
  // Each idle pass posts a WM_NULL to the application window, so the next HandleMessage always has
  // a message and returns instead of blocking.
  Application->OnIdle = TIdleEvent([&](TObject*, bool&) {
    ++idles;
    PostMessageW(Application->Handle(), WM_NULL, 0, 0);
  });
  auto idlePasses = [&](int count) {
    // HandleMessage is called until the idle count has grown by count, so each call to idlePasses
    // runs exactly that many idle passes.
    for (const int until = idles + count; idles < until;) Application->HandleMessage();
  };
  auto post = [&](UINT message) { PostMessageW(form->Handle(), message, 0, 0); };

  idlePasses(2);
  EXPECT_GE(updates, 1) << "the first idle pass brings the actions up to date";
  EXPECT_FALSE(probe->Enabled());
  // The update count is recorded once settled, so any update run by the bare wake-ups below would
  // show as a difference.
  const int settled = updates;
  idlePasses(20);
  EXPECT_EQ(updates, settled) << "wake-ups alone run no updates";

  // A notification that changes the state: the button linked to the action follows at once.
  allowed = true;
  // WM_APP is an ordinary posted message; handling it is enough for the next idle pass to update
  // the action from the new allowed value.
  post(WM_APP);
  idlePasses(2);
  EXPECT_GT(updates, settled);
  EXPECT_TRUE(probe->Enabled());

  // Input counts: a click anywhere.
  allowed = false;
  platform::testing::Click(platform::testing::ScreenPoint(form->Handle(), 100, 100));
  idlePasses(2);
  EXPECT_FALSE(probe->Enabled());

  // So does a call another thread hands over.
  const int beforeCall = updates;
  std::thread worker([&] { TThread::Queue(nullptr, [&] { allowed = true; }); });
  // join makes sure the call is queued before the idle passes start; the third pass leaves room
  // for the queued call to run before the update.
  worker.join();
  idlePasses(3);
  EXPECT_GT(updates, beforeCall);
  EXPECT_TRUE(probe->Enabled());
  Application->OnIdle = nullptr;
}

TEST_F(ControlsTest, MenuCommandsAndRadioGroupsDispatch) {
  TForm* form = NewForm();
  auto* menu = new TMainMenu(form);
  form->SetMenu(menu);
  auto* file = new TMenuItem(form);
  file->SetCaption("&File");
  menu->Items()->Add(file);
  auto* open = new TMenuItem(form);
  open->SetCaption("&Open");
  open->SetShortCut(ShortCut('O', {ssCtrl}));
  file->Add(open);
  int opened = 0;
  open->OnClick = TNotifyEvent([&](TObject*) { ++opened; });
  EXPECT_EQ(file->Find("open"), open);
  // WM_COMMAND carries the item's command id in its low word; the form finds the item by that id
  // and clicks it.
  SendMessageA(form->Handle(), WM_COMMAND, MAKEWPARAM(open->Command(), 0), 0);
  EXPECT_EQ(opened, 1);
  open->SetEnabled(false);
  // A disabled item ignores its command.
  SendMessageA(form->Handle(), WM_COMMAND, MAKEWPARAM(open->Command(), 0), 0);
  EXPECT_EQ(opened, 1);
  // Popup menus answer WM_COMMAND too.
  auto* popup = new TPopupMenu(form);
  auto* small = new TMenuItem(form);
  auto* large = new TMenuItem(form);
  for (TMenuItem* item : {small, large}) {
    item->SetRadioItem(true);
    item->SetGroupIndex(1);
    item->SetAutoCheck(true);
    popup->Items()->Add(item);
  }
  // Items in group 1 with radio and auto-check set behave as one radio group: checking one item
  // unchecks the other.
  SendMessageA(form->Handle(), WM_COMMAND, MAKEWPARAM(small->Command(), 0), 0);
  EXPECT_TRUE(small->Checked());
  SendMessageA(form->Handle(), WM_COMMAND, MAKEWPARAM(large->Command(), 0), 0);
  EXPECT_TRUE(large->Checked());
  EXPECT_FALSE(small->Checked());
  // Freed items give their command ids back.
  WORD id = small->Command();
  delete small;
  // Deleting an item releases its command id, so the id no longer finds an item and the popup
  // holds only large.
  EXPECT_EQ(TMenuItem::FindByCommand(id), nullptr);
  EXPECT_EQ(popup->Items()->Count(), 1);
}

// A form with a coloured window-less control and a double-buffered windowed one, as shown.
TEST_F(ControlsTest, FormPaintsItsControlsThroughTheParent) {
  Watchdog watchdog(20s);
  TForm* form = NewForm();
  form->SetBorderStyle(bsNone);
  form->SetBounds(0, 0, 160, 100);
  form->SetColor(RGB(0, 0, 255));
  auto* probe = new TProbe(form);
  probe->SetParent(form);
  probe->SetBounds(10, 10, 40, 20);
  auto* box = new TBox(form);
  box->SetParent(form);
  box->SetBounds(80, 40, 60, 40);
  box->SetColor(RGB(0, 200, 0));
  box->SetDoubleBuffered(true);
  form->Show();
  Application->ProcessMessages();
  form->Update();
  const platform::testing::Image shot = platform::testing::ReadWindow(form->Handle());
  ASSERT_EQ(shot.width, 160);
  // The mask drops the top byte; pixels read as 0xRRGGBB, so RGB(0, 200, 0) reads as 0x00C800.
  auto at = [&](int x, int y) { return shot.pixels[static_cast<size_t>(y) * shot.width + x] & 0xFFFFFF; };
  EXPECT_EQ(at(20, 20), 0xFF0000u);   // the probe's red
  EXPECT_EQ(at(5, 5), 0x0000FFu);     // the form's blue
  EXPECT_EQ(at(100, 60), 0x00C800u);  // the box's green, through its buffer
  platform::testing::SavePng(shot, BRANTWELL_TEST_BIN_DIR "/vcl-form.png");
}

// A windowed control brought to the front covers its siblings on the screen, not only in the
// list of controls: its window is raised, and what overlaps it shows its colour.
TEST_F(ControlsTest, BringToFrontAndSendToBackMoveAWindowedControlAmongItsSiblings) {
  Watchdog watchdog(20s);
  TForm* form = NewForm();
  form->SetBorderStyle(bsNone);
  form->SetBounds(0, 0, 160, 100);
  // A window made later starts below its siblings.
  auto* upper = new TBox(form);
  upper->SetParent(form);
  upper->SetBounds(50, 30, 80, 60);
  upper->SetColor(RGB(0, 200, 0));
  auto* lower = new TBox(form);
  lower->SetParent(form);
  lower->SetBounds(10, 10, 80, 60);
  lower->SetColor(RGB(200, 0, 0));
  form->Show();
  Application->ProcessMessages();
  // The point (70, 50) lies in both boxes: upper spans 50..130, 30..90 and lower spans 10..90,
  // 10..70.
  const POINT overlap{70, 50};
  ASSERT_EQ(ChildWindowFromPoint(form->Handle(), overlap), upper->Handle());

  lower->BringToFront();
  Application->ProcessMessages();
  form->Update();
  EXPECT_EQ(ChildWindowFromPoint(form->Handle(), overlap), lower->Handle());
  EXPECT_EQ(GetTopWindow(form->Handle()), lower->Handle());
  // BringToFront also moves the control to the end of the parent's control list, which is where
  // the top of the order is kept.
  EXPECT_EQ(form->Controls(form->ControlCount() - 1), lower);
  const platform::testing::Image shot = platform::testing::ReadWindow(form->Handle());
  ASSERT_EQ(shot.width, 160);
  // lower's colour RGB(200, 0, 0) reads as 0xC80000 in the screenshot.
  EXPECT_EQ(shot.pixels[static_cast<size_t>(overlap.y) * shot.width + overlap.x] & 0xFFFFFF, 0xC80000u)
      << "the raised control does not show over its sibling";
  EXPECT_FALSE(lower->Focused()) << "raising a control does not give it the focus";

  // And back behind its sibling.
  lower->SendToBack();
  Application->ProcessMessages();
  form->Update();
  EXPECT_EQ(ChildWindowFromPoint(form->Handle(), overlap), upper->Handle());
  EXPECT_EQ(GetTopWindow(form->Handle()), upper->Handle());
  const platform::testing::Image back = platform::testing::ReadWindow(form->Handle());
  EXPECT_EQ(back.pixels[static_cast<size_t>(overlap.y) * back.width + overlap.x] & 0xFFFFFF, 0x00C800u)
      << "the control sent back still shows over its sibling";
}

// An error that reaches the application is shown in a message box with the application's
// title; a worker thread's goes to the error stream.
TEST_F(ControlsTest, ShowExceptionAsksInAMessageBox) {
  Watchdog watchdog(20s);
  Application->SetTitle("Brantwell test");
  HWND box = nullptr;
  char caption[64] = {};
  TWindowHook hook = [&](TMessage& m) {
    // The first WM_ENTERIDLE from a dialog carries the message box's window in LParam. Its caption
    // is read, and IDOK is posted to close it so that ShowException returns; returning false lets
    // the message go on.
    if (m.Msg == WM_ENTERIDLE && m.WParam == MSGF_DIALOGBOX && !box) {
      box = reinterpret_cast<HWND>(m.LParam);
      GetWindowTextA(box, caption, sizeof caption);
      PostMessageA(box, WM_COMMAND, IDOK, 0);
    }
    return false;
  };
  Application->HookMainWindow(&hook);
  ::testing::internal::CaptureStderr();
  Application->ShowException(std::make_exception_ptr(EInvalidOperation("The drive is empty")));
  // On the GUI thread the error appears only in the message box and writes nothing to stderr.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  Application->UnhookMainWindow(&hook);
  ASSERT_NE(box, nullptr);
  EXPECT_STREQ(caption, "Brantwell test");
  EXPECT_FALSE(IsWindow(box));

  ::testing::internal::CaptureStderr();
  std::thread([] { Application->ShowException(std::make_exception_ptr(EInvalidOperation("No disc"))); }).join();
  // On a worker thread no box is shown; the line reads "title: message." with a final full stop
  // added.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Brantwell test: No disc.\n");
}

// A popup menu is built from its items (separators, greyed, checked and radio items,
// submenus, hidden items left out), tracked on its control's form, and the choice clicks the item.
TEST_F(ControlsTest, PopupMenuTracksItsItemsAndClicksTheChoice) {
  Watchdog watchdog(30s);
  TForm* form = NewForm();
  form->SetBounds(100, 100, 300, 200);
  auto* box = new TBox(form);
  box->SetParent(form);
  form->Show();
  Application->ProcessMessages();
  auto* popup = new TPopupMenu(form);
  popup->SetPopupComponent(box);
  auto add = [&](TMenuItem* parent, const char* caption) {
    auto* item = new TMenuItem(form);
    item->SetCaption(caption);
    parent->Add(item);
    return item;
  };
  std::vector<std::string> clicked;
  auto onClick = TNotifyEvent([&](TObject* sender) { clicked.push_back(static_cast<TMenuItem*>(sender)->Caption()); });
  TMenuItem* copy = add(popup->Items(), "&Copy");
  // A caption of "-" makes a separator.
  add(popup->Items(), "-");
  TMenuItem* paste = add(popup->Items(), "&Paste");
  paste->SetEnabled(false);
  TMenuItem* hidden = add(popup->Items(), "Secret");
  hidden->SetVisible(false);
  TMenuItem* more = add(popup->Items(), "&More");
  TMenuItem* deep = add(more, "&Deep");
  TMenuItem* small = add(popup->Items(), "&Small");
  TMenuItem* large = add(popup->Items(), "&Large");
  for (TMenuItem* item : {copy, paste, hidden, deep, small, large}) item->OnClick = onClick;
  for (TMenuItem* item : {small, large}) {
    item->SetRadioItem(true);
    item->SetGroupIndex(1);
    item->SetAutoCheck(true);
  }
  large->SetChecked(true);

  std::vector<MenuItemShown> shown;
  std::vector<int> keys;
  bool keysSent = false;
  auto original = form->WindowProc;
  form->WindowProc = [&](TMessage& m) {
    // Only the first popup's menu is captured, so shown reflects the state before any case changed
    // the radio group: large is checked at that point.
    if (m.Msg == WM_INITMENUPOPUP && shown.empty())
      shown = ItemsOf(reinterpret_cast<HMENU>(m.WParam));
    // MSGF_MENU idle means the menu is up and waiting; the case's keys are sent once per popup,
    // and keysSent stops them being sent again on later idle messages.
    if (m.Msg == WM_ENTERIDLE && m.WParam == MSGF_MENU && !keysSent) {
      keysSent = true;
      for (int key : keys) {
        platform::testing::KeyPress(key);
      }
    }
    original(m);
  };

  struct Case {
    const char* name;
    std::vector<int> keys;
    std::vector<std::string> clicked;
  };
  // The hidden item is left out, so the menu shows Copy, separator, Paste, More, Small, Large. Two
  // presses of up from the end reach Small, and three reach More, whose submenu opens with right.
  const Case cases[] = {
      {"first item", {VK_DOWN, VK_RETURN}, {"&Copy"}},
      {"radio item from the end", {VK_UP, VK_UP, VK_RETURN}, {"&Small"}},
      {"into the submenu", {VK_UP, VK_UP, VK_UP, VK_RIGHT, VK_RETURN}, {"&Deep"}},
      {"cancelled", {VK_DOWN, VK_ESCAPE}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    keys = c.keys;
    keysSent = false;
    clicked.clear();
    popup->Popup(150, 150);
    Application->ProcessMessages();
    EXPECT_TRUE(keysSent);
    EXPECT_EQ(clicked, c.clicked);
  }
  // Choosing Small in the second case checks it and unchecks Large in the same group.
  EXPECT_TRUE(small->Checked());
  EXPECT_FALSE(large->Checked());

  // Six entries, not seven, because the hidden item is not put into the menu.
  ASSERT_EQ(shown.size(), 6u);
  EXPECT_EQ(shown[0].id, copy->Command());
  EXPECT_EQ(shown[0].text, u"&Copy");
  EXPECT_TRUE(shown[1].type & MFT_SEPARATOR);
  EXPECT_TRUE(shown[2].state & MFS_GRAYED);
  EXPECT_NE(shown[3].submenu, nullptr);
  EXPECT_TRUE(shown[4].type & MFT_RADIOCHECK);
  EXPECT_TRUE(shown[5].state & MFS_CHECKED);
  EXPECT_FALSE(shown[4].state & MFS_CHECKED);
  form->WindowProc = original;
}

}  // namespace

TEST(ScreenDensity, TestsMaySetItAndTheDesktopStaysAt96) {
  // Before any change, PixelsPerInch reports the desktop's 96.
  EXPECT_EQ(Screen->PixelsPerInch(), 96);
  Screen->SetPixelsPerInch(144);
  EXPECT_EQ(Screen->PixelsPerInch(), 144);
  // Setting 0 clears the override, and the density goes back to 96.
  Screen->SetPixelsPerInch(0);
  EXPECT_EQ(Screen->PixelsPerInch(), 96) << "no density is the desktop's";
}
