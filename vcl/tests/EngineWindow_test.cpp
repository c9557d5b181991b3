// Controls over windows made by an engine (a player's view): adopting the window and
// handing it back, re-creating it while it shows, keys a view keeps for itself, and the
// full-screen host. Headless window manager.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/testing/Synthetic.h"
#include "platform/user/Monitors.h"
#include "vcl/Application.h"
#include "vcl/Form.h"
#include "vcl/GraphicControl.h"

namespace {

// The "engine": a window class of its own whose procedure logs what reaches it and answers
// one private message, as a player engine's view window would.
constexpr UINT kEngineQuery = WM_USER + 77;
// Each test compares this log to count how many engine windows got WM_NCDESTROY while EngineProc
// was their procedure; SetUp clears it so counts start at zero.
std::vector<std::string> g_engineLog;

// Answering kEngineQuery with 4242 lets a test tell whether messages the control does not handle
// still reach the engine's procedure; everything else goes to the default procedure.
LRESULT EngineProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == kEngineQuery) return 4242;
  if (msg == WM_NCDESTROY) g_engineLog.push_back("ncdestroy");
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// The class is registered on the first call only: GetClassInfoW fails until then, and the
// structure is zeroed again so only the procedure and name are set. The window is a visible child
// at the given parent and bounds.
HWND EngineCreateView(HWND parent, int x, int y, int w, int h) {
  WNDCLASSW cls{};
  if (!GetClassInfoW(nullptr, u"EngineTestView", &cls)) {
    cls = WNDCLASSW{};
    cls.lpfnWndProc = &EngineProc;
    cls.lpszClassName = u"EngineTestView";
    RegisterClassW(&cls);
  }
  return CreateWindowExW(0, u"EngineTestView", u"", WS_CHILD | WS_VISIBLE, x, y, w, h, parent, nullptr, nullptr,
                         nullptr);
}

// A view whose window comes from the engine, and which can keep the dialog keys and Alt+F4.
class TEngineView : public TCustomControl {
  BRANTWELL_CLASS(TEngineView, TCustomControl)
 public:
  // The 160 x 120 size is what the full-screen test expects the client area to return to. The tab
  // stop must show up as WS_TABSTOP on the adopted window, and csAcceptsControls lets TChildBox
  // windows be parented to the view.
  explicit TEngineView(TComponent* owner) : TCustomControl(owner) {
    SetBounds(10, 10, 160, 120);
    SetTabStop(true);
    FControlStyle.Include(csAcceptsControls);
  }
  // When set, the three CN key overrides answer 0 instead of routing on, so Esc reaches the view's
  // OnKeyDown rather than the form's Cancel box.
  bool ownKeys = false;
  // When set, WndProc drops Alt+F4 and SC_CLOSE before the inherited handling, so the form is not
  // closed.
  bool swallowClose = false;
  // Old windows given to DestroyReplacedWindow, which a recreate of a showing view uses.
  std::vector<HWND> replaced;
  // Adopted windows released by DestroyWindowHandle just before they are destroyed, which a hidden
  // view's recreate uses.
  std::vector<HWND> handedBack;
  // Hands the window back by hand, keeping it alive.
  HWND HandBack() { return ReleaseWindowHandle(); }

  void WndProc(TMessage& m) override {
    if (swallowClose && ((m.Msg == WM_SYSKEYDOWN && m.WParam == VK_F4) ||
                         (m.Msg == WM_SYSCOMMAND && (m.WParam & 0xFFF0) == SC_CLOSE))) {
      m.Result = 0;
      return;
    }
    inherited::WndProc(m);
  }

 protected:
  void CreateWindowHandle(const TCreateParams& params) override {
    // Rather than making a window of its own, the control adopts the engine's, built from the
    // parent and bounds in params.
    AdoptWindowHandle(EngineCreateView(params.WndParent, params.X, params.Y, params.Width, params.Height), params);
  }
  // A window that is not adopted takes the inherited path. An adopted one is released first,
  // putting the engine's procedure back on it, so the DestroyWindow after it logs "ncdestroy" in
  // EngineProc.
  void DestroyWindowHandle() override {
    if (!HasAdoptedWindow()) return inherited::DestroyWindowHandle();
    HWND window = ReleaseWindowHandle();
    handedBack.push_back(window);
    DestroyWindow(window);
  }
  void DestroyReplacedWindow(HWND old) override {
    replaced.push_back(old);
    inherited::DestroyReplacedWindow(old);
  }
  void CNKeyDown(TWMKey& m) override { ownKeys ? m.SetResult(0) : inherited::CNKeyDown(m); }
  void CNKeyUp(TWMKey& m) override { ownKeys ? m.SetResult(0) : inherited::CNKeyUp(m); }
  void CNChar(TWMKey& m) override { ownKeys ? m.SetResult(0) : inherited::CNChar(m); }
};

// A focusable child, and the form's "Cancel button": it takes Esc as a dialog key.
class TChildBox : public TCustomControl {
  BRANTWELL_CLASS(TChildBox, TCustomControl)
 public:
  explicit TChildBox(TComponent* owner) : TCustomControl(owner) {
    SetBounds(0, 0, 30, 20);
    SetTabStop(true);
  }
  bool isCancel = false;
  int cancels = 0;

 protected:
  // As the form's Cancel box, this counts Esc and sets the result to 1 to mark the key as handled.
  void CMDialogKey(TWMKey& m) override {
    if (isCancel && m.CharCode == VK_ESCAPE) {
      ++cancels;
      m.SetResult(1);
      return;
    }
    inherited::CMDialogKey(m);
  }
};

class EngineWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_engineLog.clear();
    // Each test gets a fresh form at 20,20 with the view as its child; TearDown ends the
    // application, which frees them.
    form = TCustomForm::CreateNew<TForm>(Application);
    form->SetBounds(20, 20, 300, 220);
    view = new TEngineView(form);
    view->SetParent(form);
  }
  void TearDown() override { DoneApplication(); }
  TForm* form = nullptr;
  TEngineView* view = nullptr;
};

TEST_F(EngineWindowTest, AdoptedWindowRunsTheControlFirstAndTheEngineByDefault) {
  form->Show();
  HWND window = view->Handle();
  ASSERT_TRUE(IsWindow(window));
  char16_t cls[64] = {};
  GetClassNameW(window, cls, 64);
  EXPECT_EQ(std::u16string(cls), u"EngineTestView");
  EXPECT_EQ(TWinControl::FindControl(window), view);
  // While the window is adopted, the control's procedure stands in front of EngineProc.
  EXPECT_NE(reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC)), &EngineProc);
  // The control's parameters are on the window; what the control leaves goes to the engine.
  EXPECT_TRUE(GetWindowLongW(window, GWL_STYLE) & WS_TABSTOP);
  // 4242 shows the control passes on the private message it does not handle.
  EXPECT_EQ(SendMessageW(window, kEngineQuery, 0, 0), 4242);
  SetWindowTextA(window, "titled");
  EXPECT_EQ(view->Caption(), "titled");

  // Destroying the control hands the window back with the engine's procedure on it.
  delete view;
  view = nullptr;
  EXPECT_FALSE(IsWindow(window));
  // Exactly one entry: the window was destroyed once, with the engine's procedure on it.
  EXPECT_EQ(g_engineLog, (std::vector<std::string>{"ncdestroy"}));
}

TEST_F(EngineWindowTest, HandedBackWindowKeepsTheEnginesProcedure) {
  form->Show();
  HWND window = view->Handle();
  // The window is released without being destroyed, so the control forgets it and the test must
  // destroy it itself.
  HWND released = view->HandBack();
  EXPECT_EQ(released, window);
  EXPECT_TRUE(IsWindow(window));
  EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC)), &EngineProc);
  EXPECT_EQ(TWinControl::FindControl(window), nullptr);
  EXPECT_FALSE(view->HandleAllocated());
  DestroyWindow(window);
}

TEST_F(EngineWindowTest, RecreatingAShowingViewMovesItsChildrenAndKeepsTheFocus) {
  auto* top = new TChildBox(form);
  auto* bottom = new TChildBox(form);
  bottom->SetParent(view);
  top->SetParent(view);
  top->SetLeft(40);
  form->Show();
  Application->ProcessMessages();
  HWND old = view->Handle();
  HWND topWnd = GetWindow(old, GW_CHILD);
  HWND bottomWnd = GetWindow(topWnd, GW_HWNDNEXT);
  ASSERT_TRUE(topWnd == top->Handle() || topWnd == bottom->Handle());
  ASSERT_TRUE(bottomWnd == top->Handle() || bottomWnd == bottom->Handle());
  // Focus is put on a child so the test can check that the recreate keeps it there.
  bottom->SetFocus();

  view->RecreateWnd();

  HWND now = view->Handle();
  EXPECT_NE(now, old);
  EXPECT_FALSE(IsWindow(old));
  // Only the showing path calls DestroyReplacedWindow, once, with the old window.
  EXPECT_EQ(view->replaced, (std::vector<HWND>{old}));
  // The old window was told it is gone while the engine's procedure was on it.
  EXPECT_EQ(g_engineLog, (std::vector<std::string>{"ncdestroy", "ncdestroy"}));
  // The same child windows, in the same order, now under the new window.
  EXPECT_TRUE(top->Handle() == topWnd || top->Handle() == bottomWnd);
  EXPECT_TRUE(bottom->Handle() == topWnd || bottom->Handle() == bottomWnd);
  // The child windows keep their handles and are reparented to the new window, not made again.
  EXPECT_EQ(GetParent(topWnd), now);
  EXPECT_EQ(GetParent(bottomWnd), now);
  EXPECT_EQ(GetWindow(now, GW_CHILD), topWnd);
  EXPECT_EQ(GetWindow(topWnd, GW_HWNDNEXT), bottomWnd);
  EXPECT_TRUE(bottom->Focused());
  EXPECT_TRUE(IsWindowVisible(now));
  EXPECT_EQ(TWinControl::FindControl(now), view);

  // The view itself focused comes back focused too.
  view->SetFocus();
  // A second recreate, with the view focused, checks that focus on the view itself survives and
  // that the children move again.
  view->RecreateWnd();
  EXPECT_TRUE(view->Focused());
  EXPECT_EQ(GetParent(topWnd), view->Handle());
}

TEST_F(EngineWindowTest, HiddenViewIsRecreatedTheOrdinaryWay) {
  auto* child = new TChildBox(form);
  child->SetParent(view);
  // The form is hidden, so RecreateWnd takes the ordinary destroy-and-create path: replaced stays
  // empty and handedBack records the old window.
  view->HandleNeeded();  // the form is not showing
  HWND old = view->Handle();
  view->RecreateWnd();
  EXPECT_TRUE(view->replaced.empty());
  EXPECT_EQ(view->handedBack, (std::vector<HWND>{old}));
  EXPECT_FALSE(IsWindow(old));
  EXPECT_EQ(GetParent(child->Handle()), view->Handle());
}

TEST_F(EngineWindowTest, ViewKeepsEscapeAndSwallowsAltF4) {
  auto* cancel = new TChildBox(form);
  cancel->SetParent(form);
  cancel->SetLeft(200);
  cancel->isCancel = true;
  std::vector<WORD> keys;
  view->OnKeyDown = TKeyEvent([&](TObject*, WORD& key, TShiftState) { keys.push_back(key); });
  bool closed = false;
  form->OnClose = TCloseEvent([&](TObject*, TCloseAction&) { closed = true; });
  form->Show();
  Application->ProcessMessages();

  struct Case {
    const char* name;
    bool own;
    int cancels;
    std::vector<WORD> keys;
    bool closed;
  };
  const Case cases[] = {
      {"ordinary routing: Esc is the form's, Alt+F4 closes it", false, 1, {}, true},
      {"the view's own: Esc reaches its OnKeyDown, Alt+F4 does nothing", true, 0, {VK_ESCAPE}, false},
  };
  // The first case closes the form, so each case shows it again and resets the counters before
  // pressing keys.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    form->Show();
    view->ownKeys = view->swallowClose = c.own;
    view->SetFocus();
    keys.clear();
    cancel->cancels = 0;
    closed = false;
    platform::testing::KeyPress(VK_ESCAPE);
    Application->ProcessMessages();
    EXPECT_EQ(cancel->cancels, c.cancels);
    EXPECT_EQ(std::count(keys.begin(), keys.end(), VK_ESCAPE), static_cast<long>(c.keys.size()));
    // 0x20000001 holds a repeat count of 1 and bit 29, the context code that marks Alt as held.
    PostMessageW(view->Handle(), WM_SYSKEYDOWN, VK_F4, 0x20000001);
    Application->ProcessMessages();
    // The close command is sent as well, since a form can also be closed through SC_CLOSE without
    // a key.
    SendMessageW(view->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
    Application->ProcessMessages();
    EXPECT_EQ(closed, c.closed);
  }
}

TEST_F(EngineWindowTest, FullScreenHostCoversTheMonitorAndGivesTheViewBack) {
  view->ownKeys = view->swallowClose = true;
  std::vector<WORD> keys;
  view->OnKeyDown = TKeyEvent([&](TObject*, WORD& key, TShiftState) { keys.push_back(key); });
  auto* cancel = new TChildBox(form);
  cancel->SetParent(form);
  cancel->SetLeft(200);
  cancel->isCancel = true;
  form->Show();
  Application->ProcessMessages();
  HWND window = view->Handle();

  // The bounds are taken before entering, because Leave needs them to put the view back where it
  // was.
  const TRect bounds = view->BoundsRect();
  TFullScreenHost host;
  host.Enter(window, "Player");
  ASSERT_TRUE(host.Active());
  HWND popup = host.Window();
  // Entering reparents the engine's window into the host's popup, which covers the monitor's full
  // rectangle.
  EXPECT_EQ(GetParent(window), popup);
  const DWORD style = static_cast<DWORD>(GetWindowLongW(popup, GWL_STYLE));
  EXPECT_EQ(style & (WS_POPUP | WS_CLIPCHILDREN), WS_POPUP | WS_CLIPCHILDREN);
  EXPECT_EQ(style & (WS_CHILD | WS_BORDER), 0u);
  EXPECT_TRUE(GetWindowLongW(popup, GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_TRUE(IsWindowVisible(popup));
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(popup, MONITOR_DEFAULTTONEAREST), &monitor));
  RECT placed{};
  GetWindowRect(popup, &placed);
  EXPECT_TRUE(EqualRect(&placed, &monitor.rcMonitor));
  RECT viewRect{};
  GetWindowRect(window, &viewRect);
  EXPECT_TRUE(EqualRect(&viewRect, &monitor.rcMonitor))
      << viewRect.left << "," << viewRect.top << "," << viewRect.right << "," << viewRect.bottom << " / "
      << monitor.rcMonitor.right << "," << monitor.rcMonitor.bottom;
  EXPECT_EQ(GetFocus(), window);

  // Esc is the view's, Alt+F4 leaves the host and the view where they are.
  platform::testing::KeyPress(VK_ESCAPE);
  Application->ProcessMessages();
  EXPECT_EQ(keys, (std::vector<WORD>{VK_ESCAPE}));
  EXPECT_EQ(cancel->cancels, 0);
  // With swallowClose set, Alt+F4 neither closes the popup nor destroys the view, and the form
  // stays visible.
  PostMessageW(window, WM_SYSKEYDOWN, VK_F4, 0x20000001);
  Application->ProcessMessages();
  EXPECT_TRUE(IsWindow(popup));
  EXPECT_TRUE(IsWindow(window));
  EXPECT_TRUE(IsWindowVisible(form->Handle()));

  // Leaving gives the window back to the form at the saved bounds and keeps the focus on it.
  host.Leave(window, form->Handle(), bounds);
  EXPECT_FALSE(host.Active());
  EXPECT_FALSE(IsWindow(popup));
  EXPECT_EQ(GetParent(window), form->Handle());
  RECT back{};
  GetClientRect(window, &back);
  EXPECT_EQ(back.right, 160);
  EXPECT_EQ(back.bottom, 120);
  EXPECT_EQ(GetFocus(), window);
  EXPECT_EQ(view->BoundsRect(), bounds);
  // The window only moves between parents, so DestroyWindowHandle never runs and nothing is handed
  // back.
  EXPECT_EQ(view->handedBack.size(), 0u);
}

}  // namespace
