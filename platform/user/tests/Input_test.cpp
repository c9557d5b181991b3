#include "platform/kernel/Threads.h"
#include "platform/user/InputSink.h"
#include "platform/user/tests/UserTestSupport.h"

#include <atomic>
#include <optional>
#include <chrono>
#include <thread>

using namespace usertest;
using platform::detail::InjectKey;
using platform::detail::InjectText;
using platform::detail::InjectMouseButton;
using platform::detail::InjectMouseMove;
using platform::detail::MouseButton;

namespace {

class InputTest : public UserTest {
 protected:
  void Click(POINT p, MouseButton b = MouseButton::Left) {
    InjectMouseMove(p);
    InjectMouseButton(b, true, p);
    InjectMouseButton(b, false, p);
    Pump();
  }
};

TEST_F(InputTest, FocusAndActivationOrder) {
  HWND a = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 200);
  HWND edit = Create(WS_CHILD | WS_VISIBLE, 10, 10, 50, 20, a);
  HWND b = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 300, 0, 200, 200);
  EXPECT_EQ(GetActiveWindow(), b);
  EXPECT_EQ(GetFocus(), b);
  ClearLog();
  EXPECT_EQ(SetFocus(edit), b);
  const std::vector<UINT> kFocus = {WM_NCACTIVATE, WM_ACTIVATE, WM_SETFOCUS, WM_KILLFOCUS};
  const auto seen = WindowMessages(kFocus);
  const std::vector<std::pair<HWND, UINT>> expected = {{b, WM_NCACTIVATE}, {b, WM_ACTIVATE}, {a, WM_NCACTIVATE},
                                                       {a, WM_ACTIVATE},   {b, WM_KILLFOCUS}, {a, WM_SETFOCUS},
                                                       {a, WM_KILLFOCUS},  {edit, WM_SETFOCUS}};
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(GetActiveWindow(), a);
  EXPECT_EQ(GetFocus(), edit);

  // Hiding the focused child moves focus to its parent; destroying the active window
  // activates the next one.
  ShowWindow(edit, SW_HIDE);
  EXPECT_EQ(GetFocus(), a);
  DestroyWindow(a);
  EXPECT_EQ(GetActiveWindow(), b);
  EXPECT_EQ(GetFocus(), b);
}

TEST_F(InputTest, MouseGoesToTheWindowUnderThePointerInClientCoordinates) {
  HWND top = Create(WS_POPUP | WS_VISIBLE, 100, 100, 200, 200);
  HWND child = Create(WS_CHILD | WS_VISIBLE, 20, 30, 50, 50, top);
  Pump();
  ClearLog();
  Click(POINT{125, 135});
  std::lock_guard lock(LogMutex());
  std::vector<Seen> downs;
  for (auto& s : Log())
    if (s.msg == WM_LBUTTONDOWN) downs.push_back(s);
  ASSERT_EQ(downs.size(), 1u);
  EXPECT_EQ(downs[0].hwnd, child);
  EXPECT_EQ(GET_X_LPARAM(downs[0].lParam), 5);
  EXPECT_EQ(GET_Y_LPARAM(downs[0].lParam), 5);
  EXPECT_EQ(downs[0].wParam & MK_LBUTTON, MK_LBUTTON);
}

// A peek that names its kinds takes only those: a click and a key given meanwhile stay
// queued, in order, while the posted messages, the painting and the timers run; a window
// disabled meanwhile and enabled again gets them all.
TEST_F(InputTest, APeekNamingItsKindsLeavesTheInputQueuedInOrder) {
  HWND top = Create(WS_POPUP | WS_VISIBLE, 100, 100, 200, 200);
  Pump();
  SetFocus(top);
  EnableWindow(top, FALSE);
  InjectMouseButton(MouseButton::Left, true, POINT{150, 150});
  InjectMouseButton(MouseButton::Left, false, POINT{150, 150});
  InjectKey(VK_RIGHT, true);
  InjectKey(VK_RIGHT, false);
  PostMessageW(top, WM_USER + 1, 0, 0);
  InvalidateRect(top, nullptr, FALSE);
  SetTimer(top, 1, 10, nullptr);
  platform::detail::AdvanceManualClock(20);
  std::vector<UINT> seen;
  MSG msg;
  for (int i = 0; i < 10 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE | PM_QS_POSTMESSAGE | PM_QS_PAINT); ++i) {
    seen.push_back(msg.message);
    DispatchMessageW(&msg);
  }
  KillTimer(top, 1);
  EXPECT_EQ(seen, (std::vector<UINT>{WM_USER + 1, WM_PAINT, WM_TIMER}));
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_INPUT));
  EXPECT_EQ(msg.message, UINT(WM_LBUTTONDOWN));

  EnableWindow(top, TRUE);
  SetFocus(top);
  seen.clear();
  for (int i = 0; i < 10 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
    if (msg.message == WM_MOUSEMOVE) continue;
    seen.push_back(msg.message);
    EXPECT_EQ(msg.hwnd, top) << msg.message;
    DispatchMessageW(&msg);
  }
  EXPECT_EQ(seen, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_KEYDOWN, WM_KEYUP}));
}

TEST_F(InputTest, ClickActivatesThroughMouseActivate) {
  HWND a = Create(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  HWND b = Create(WS_POPUP | WS_VISIBLE, 200, 0, 100, 100, nullptr, [](HWND, UINT msg, WPARAM, LPARAM, LRESULT* r) {
    if (msg != WM_MOUSEACTIVATE) return false;
    *r = MA_NOACTIVATEANDEAT;
    return true;
  });
  SetActiveWindow(a);
  Pump();
  ClearLog();
  Click(POINT{250, 50});
  EXPECT_EQ(GetActiveWindow(), a) << "MA_NOACTIVATEANDEAT keeps activation";
  EXPECT_TRUE(Messages(b, {WM_LBUTTONDOWN}).empty()) << "and eats the click";
  EXPECT_EQ(Messages(b, {WM_LBUTTONUP}).size(), 1u);
  Handlers().erase(b);
  Click(POINT{250, 50});
  EXPECT_EQ(GetActiveWindow(), b);
}

TEST_F(InputTest, DoubleClicksOnlyForClassesThatAskForThem) {
  for (UINT classStyle : {0u, CS_DBLCLKS}) {
    SCOPED_TRACE(classStyle);
    HWND hwnd = Create(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, classStyle);
    Pump();
    ClearLog();
    Click(POINT{10, 10});
    platform::detail::AdvanceManualClock(100);
    Click(POINT{11, 11});
    platform::detail::AdvanceManualClock(100);
    Click(POINT{11, 11});
    const auto seen = Messages(hwnd, {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK});
    if (classStyle) {
      EXPECT_EQ(seen, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_LBUTTONDOWN}));
    } else {
      EXPECT_EQ(seen, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONDOWN, WM_LBUTTONDOWN}));
    }
    platform::detail::AdvanceManualClock(1000);
    DestroyWindow(hwnd);
  }
}

// A busy program may read two presses long after the user made them, or together: the
// device's times of the presses decide, where it gives them.
TEST_F(InputTest, APressPairIsADoubleClickByTheDevicesTimesWhenItGivesThem) {
  struct Case {
    const char* name;
    uint64_t readApart;                   // ms between the program's reading of the presses
    std::optional<uint32_t> first, second;  // the device's times
    bool doubleClick;
  };
  const Case cases[] = {
      {"read late, pressed close", 900, 1000, 1200, true},
      {"read close, pressed apart", 10, 1000, 1900, false},
      {"the device's clock wrapped", 900, 0xFFFFFF00u, 0x40u, true},
      {"no device times: as read", 100, {}, {}, true},
      {"no device times, read late", 900, {}, {}, false},
      {"only one device time: as read", 900, 1000, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND hwnd = Create(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, CS_DBLCLKS);
    Pump();
    ClearLog();
    const POINT p{10, 10};
    InjectMouseMove(p);
    InjectMouseButton(MouseButton::Left, true, p, c.first);
    InjectMouseButton(MouseButton::Left, false, p, c.first);
    platform::detail::AdvanceManualClock(c.readApart);
    InjectMouseButton(MouseButton::Left, true, p, c.second);
    InjectMouseButton(MouseButton::Left, false, p, c.second);
    Pump();
    EXPECT_EQ(Messages(hwnd, {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}),
              (std::vector<UINT>{WM_LBUTTONDOWN, c.doubleClick ? UINT(WM_LBUTTONDBLCLK) : UINT(WM_LBUTTONDOWN)}));
    platform::detail::AdvanceManualClock(1000);
    DestroyWindow(hwnd);
  }
}

TEST_F(InputTest, CaptureRoutesEverythingAndReportsItsLoss) {
  HWND a = Create(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  HWND b = Create(WS_POPUP | WS_VISIBLE, 200, 0, 100, 100);
  Pump();
  SetCapture(a);
  ClearLog();
  InjectMouseMove(POINT{250, 50});
  Pump();
  std::vector<Seen> moves;
  {
    std::lock_guard lock(LogMutex());
    for (auto& s : Log())
      if (s.msg == WM_MOUSEMOVE) moves.push_back(s);
  }
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0].hwnd, a);
  EXPECT_EQ(GET_X_LPARAM(moves[0].lParam), 250) << "captured input is in the capturing window's coordinates";
  SetCapture(b);
  EXPECT_EQ(Messages(a, {WM_CAPTURECHANGED}).size(), 1u);
  ReleaseCapture();
  EXPECT_EQ(Messages(b, {WM_CAPTURECHANGED}).size(), 1u);
  EXPECT_EQ(GetCapture(), nullptr);
}

// A thread idle in GetMessage or WaitMessage, with no timer of its own, still gets its hover
// notification; HOVER_DEFAULT takes the system's hover time.
TEST_F(InputTest, HoverWakesAnIdleQueue) {
  HWND a = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 200);
  InjectMouseMove(POINT{50, 50});
  Pump();
  UINT saved = 0;
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETMOUSEHOVERTIME, 0, &saved, 0));
  ASSERT_TRUE(SystemParametersInfoW(SPI_SETMOUSEHOVERTIME, 20, nullptr, 0));
  platform::detail::UseManualClock(false);

  // Should the wait never end, the watchdog's message ends it and the check below fails.
  const DWORD self = GetCurrentThreadId();
  std::atomic<bool> stop{false};
  std::thread watchdog([&] {
    for (int i = 0; i < 1000 && !stop; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    PostThreadMessageW(self, WM_APP, 0, 0);
  });
  for (const bool useWaitMessage : {false, true}) {
    TRACKMOUSEEVENT track{sizeof track, TME_HOVER, a, HOVER_DEFAULT};
    ASSERT_TRUE(TrackMouseEvent(&track));
    TRACKMOUSEEVENT query{sizeof query, TME_QUERY, nullptr, 0};
    ASSERT_TRUE(TrackMouseEvent(&query));
    EXPECT_EQ(query.dwHoverTime, 20u);
    if (useWaitMessage) WaitMessage();
    MSG msg{};
    ASSERT_TRUE(GetMessageW(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, UINT(WM_MOUSEHOVER)) << (useWaitMessage ? "after WaitMessage" : "in GetMessage");
    EXPECT_EQ(msg.hwnd, a);
  }
  stop = true;
  watchdog.join();
  Pump();
  SystemParametersInfoW(SPI_SETMOUSEHOVERTIME, saved, nullptr, 0);
}

TEST_F(InputTest, MouseLeaveAndHover) {
  HWND a = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 200);
  HWND b = Create(WS_POPUP | WS_VISIBLE, 300, 0, 100, 100);
  InjectMouseMove(POINT{50, 50});
  Pump();
  TRACKMOUSEEVENT track{sizeof track, TME_LEAVE | TME_HOVER, a, 300};
  ASSERT_TRUE(TrackMouseEvent(&track));
  ClearLog();
  platform::detail::AdvanceManualClock(300);
  Pump();
  EXPECT_EQ(Messages(a, {WM_MOUSEHOVER}).size(), 1u);
  InjectMouseMove(POINT{50, 10});  // onto the caption: leaves the client area
  Pump();
  EXPECT_EQ(Messages(a, {WM_MOUSELEAVE}).size(), 1u);
  TRACKMOUSEEVENT nc{sizeof nc, TME_LEAVE | TME_NONCLIENT, a, 0};
  ASSERT_TRUE(TrackMouseEvent(&nc));
  InjectMouseMove(POINT{350, 50});
  Pump();
  EXPECT_EQ(Messages(a, {WM_NCMOUSELEAVE}).size(), 1u);
  EXPECT_EQ(Messages(a, {WM_MOUSELEAVE}).size(), 1u) << "each tracking request ends once";
  (void)b;
}

// Client or frame is what the window's hit test answers, not where its client rectangle lies.
TEST_F(InputTest, MouseLeaveTrackingFollowsTheHitTest) {
  HWND knob = Create(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, [](HWND, UINT msg, WPARAM, LPARAM, LRESULT* result) {
    if (msg != WM_NCHITTEST) return false;
    *result = HTOBJECT;
    return true;
  });
  InjectMouseMove(POINT{50, 50});
  Pump();
  ClearLog();
  TRACKMOUSEEVENT nc{sizeof nc, TME_LEAVE | TME_NONCLIENT, knob, 0};
  ASSERT_TRUE(TrackMouseEvent(&nc));
  TRACKMOUSEEVENT client{sizeof client, TME_LEAVE, knob, 0};
  Pump();
  EXPECT_TRUE(Messages(knob, {WM_NCMOUSELEAVE}).empty()) << "the pointer is over the frame part";
  ASSERT_TRUE(TrackMouseEvent(&client));
  Pump();
  EXPECT_EQ(Messages(knob, {WM_MOUSELEAVE}).size(), 1u) << "and not over the client part";
}

TEST_F(InputTest, KeysGoToFocusWithTheirLayoutAndTranslate) {
  HWND top = Create(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  HWND edit = Create(WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, top);
  SetFocus(edit);
  Pump();
  ClearLog();
  InjectKey(VK_SHIFT, true);
  InjectKey('A', true);
  InjectKey('A', false);
  InjectKey(VK_SHIFT, false);
  Pump();
  std::vector<Seen> keys;
  {
    std::lock_guard lock(LogMutex());
    for (auto& s : Log())
      if (s.hwnd == edit && (s.msg == WM_KEYDOWN || s.msg == WM_KEYUP || s.msg == WM_CHAR)) keys.push_back(s);
  }
  ASSERT_EQ(keys.size(), 5u);
  EXPECT_EQ(keys[1].msg, WM_KEYDOWN);
  EXPECT_EQ(keys[1].wParam, static_cast<WPARAM>('A'));
  EXPECT_EQ((keys[1].lParam >> 16) & 0xFF, 0x1E) << "scan code";
  EXPECT_EQ(keys[2].msg, WM_CHAR);
  EXPECT_EQ(keys[2].wParam, static_cast<WPARAM>('A'));
  EXPECT_EQ(static_cast<uint32_t>(keys[3].lParam) >> 30, 3u) << "key up: previous state and transition bits";
  EXPECT_EQ(GetKeyState(VK_SHIFT) & 0x8000, 0);

  ClearLog();
  InjectKey(VK_MENU, true);
  InjectKey(VK_F4, true);
  InjectKey(VK_F4, false);
  InjectKey(VK_MENU, false);
  Pump();
  EXPECT_EQ(Messages(edit, {WM_SYSKEYDOWN}).size(), 2u);
  EXPECT_FALSE(IsWindow(top)) << "Alt+F4 closes the top-level window";
}

// A shortcut and the same key typed right after it, at one message time, as a fast hand gives
// them: the shortcut makes its control character, the typed key its text once.
TEST_F(InputTest, AShortcutAndTheSameKeyTypedAfterItEachMakeTheirCharacter) {
  HWND top = Create(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  HWND edit = Create(WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, top);
  SetFocus(edit);
  for (int modifier : {VK_MENU, VK_CONTROL, VK_SHIFT}) InjectKey(modifier, false);  // none held from before
  Pump();
  ClearLog();
  InjectKey(VK_CONTROL, true);
  InjectKey('A', true);  // Ctrl+A: no text of its own
  InjectKey('A', false);
  InjectKey(VK_CONTROL, false);
  InjectKey('A', true, true);  // "a" typed: its text comes from the device
  InjectText(u"a");
  InjectKey('A', false, true);
  Pump();
  std::u16string characters;
  {
    std::lock_guard lock(LogMutex());
    for (const Seen& s : Log())
      if (s.hwnd == edit && s.msg == WM_CHAR) characters += static_cast<char16_t>(s.wParam);
  }
  EXPECT_EQ(characters, u"\x01" u"a");
}

// A fast typist's keys all wait in the queue before the first is handled. Each takes its
// window as it is retrieved: the Tab before the digits moves the focus to the next field, the
// Enter that opens a window sends what follows there, and the Esc that closes it sends the
// rest back. The key states follow the same order (Shift held for the key it goes with only).
TEST_F(InputTest, KeysQueuedBehindAFocusChangeGoWhereTheFocusMoved) {
  HWND top = Create(WS_POPUP | WS_VISIBLE, 0, 0, 200, 100);
  HWND second = nullptr, opened = nullptr;
  HWND first = Create(WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, top, [&](HWND, UINT msg, WPARAM wParam, LPARAM, LRESULT*) {
    if (msg == WM_KEYDOWN && wParam == VK_TAB) SetFocus(second);
    return false;
  });
  second = Create(WS_CHILD | WS_VISIBLE, 0, 30, 50, 20, top, [&](HWND, UINT msg, WPARAM wParam, LPARAM, LRESULT*) {
    if (msg == WM_KEYDOWN && wParam == VK_RETURN) {
      opened = Create(WS_POPUP | WS_VISIBLE, 50, 50, 80, 40, top, [&](HWND self, UINT m, WPARAM w, LPARAM, LRESULT*) {
        if (m == WM_KEYDOWN && w == VK_ESCAPE) {
          SetFocus(second);
          DestroyWindow(self);
        }
        return false;
      });
      SetFocus(opened);
    }
    return false;
  });
  SetFocus(first);
  for (int modifier : {VK_MENU, VK_CONTROL, VK_SHIFT}) InjectKey(modifier, false);
  Pump();
  ClearLog();

  auto press = [](int vk) {
    InjectKey(vk, true);
    InjectKey(vk, false);
  };
  auto type = [](int vk, const std::u16string& text) {  // a key whose text the device sends apart
    InjectKey(vk, true, true);
    InjectText(text);
    InjectKey(vk, false, true);
  };
  press(VK_TAB);
  type('6', u"6");
  type('4', u"4");
  InjectKey(VK_SHIFT, true);
  press('5');  // translated here: '%' only while the Shift before it counts
  InjectKey(VK_SHIFT, false);
  press('5');
  press(VK_RETURN);
  type('7', u"7");
  press(VK_ESCAPE);
  type('8', u"8");
  Pump();

  auto typed = [](HWND hwnd) {
    std::u16string characters;
    std::lock_guard lock(LogMutex());
    for (const Seen& s : Log())
      if (s.hwnd == hwnd && s.msg == WM_CHAR && s.wParam >= u' ') characters += static_cast<char16_t>(s.wParam);
    return characters;
  };
  EXPECT_EQ(typed(first), u"");
  EXPECT_EQ(typed(second), u"64%58");
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(typed(opened), u"7");
  EXPECT_FALSE(IsWindow(opened));
  EXPECT_EQ(GetFocus(), second);
  EXPECT_EQ(Messages(first, {WM_KEYDOWN}).size(), 1u) << "only the Tab";
  EXPECT_EQ(GetKeyState(VK_SHIFT) & 0x8000, 0);
}
}  // namespace

namespace {

// The desktop's focus leaving the program deactivates the active window and tells every
// top-level window; coming back tells them again and activates the same window.
TEST_F(InputTest, DesktopFocusLeavingAndComingBack) {
  HWND a = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 200);
  HWND b = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 300, 0, 200, 200);
  SetActiveWindow(a);
  Pump();
  ClearLog();
  auto activateApp = [](HWND hwnd) {
    std::lock_guard lock(LogMutex());
    std::vector<WPARAM> seen;
    for (const Seen& s : Log())
      if (s.hwnd == hwnd && s.msg == WM_ACTIVATEAPP) seen.push_back(s.wParam);
    return seen;
  };
  platform::detail::SetDesktopActivation(false);
  EXPECT_EQ(GetActiveWindow(), nullptr);
  EXPECT_FALSE(platform::detail::DesktopActivation());
  EXPECT_EQ(activateApp(a), std::vector<WPARAM>{FALSE});
  EXPECT_EQ(activateApp(b), std::vector<WPARAM>{FALSE});
  platform::detail::SetDesktopActivation(false);  // no second round
  EXPECT_EQ(activateApp(a).size(), 1u);

  ClearLog();
  platform::detail::SetDesktopActivation(true);
  EXPECT_EQ(GetActiveWindow(), a);
  EXPECT_EQ(activateApp(a), std::vector<WPARAM>{TRUE});
  EXPECT_EQ(activateApp(b), std::vector<WPARAM>{TRUE});

  // Leaving with nothing active still tells the windows, and a destroyed window is not
  // brought back.
  platform::detail::SetDesktopActivation(false);
  DestroyWindow(a);
  ClearLog();
  platform::detail::SetDesktopActivation(true);
  EXPECT_EQ(GetActiveWindow(), nullptr);
  EXPECT_EQ(activateApp(b), std::vector<WPARAM>{TRUE});
  platform::detail::SetDesktopActivation(false);
  ClearLog();
  platform::detail::SetDesktopActivation(true);
  platform::detail::SetDesktopActivation(false);
  EXPECT_EQ(activateApp(b), (std::vector<WPARAM>{TRUE, FALSE}));
  platform::detail::SetDesktopActivation(true);
}

// The desktop's focus given back to a window that a modal window of its own has disabled (the
// main window under the job window under its end box, brought back from the task bar) goes to
// that modal window: the disabled window takes no key.
TEST_F(InputTest, DesktopFocusGivenToADisabledWindowGoesToItsModalWindow) {
  HWND main = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300);
  HWND job = Create(WS_POPUP | WS_CAPTION | WS_VISIBLE, 50, 50, 200, 150, main);
  HWND box = Create(WS_POPUP | WS_CAPTION | WS_VISIBLE, 80, 80, 100, 60, job);
  EnableWindow(main, FALSE);
  EnableWindow(job, FALSE);
  SetActiveWindow(box);
  Pump();
  platform::detail::SetDesktopActivation(false);
  EXPECT_EQ(GetActiveWindow(), nullptr);
  platform::detail::SetDesktopActivation(true, main);
  EXPECT_EQ(GetActiveWindow(), box);
  platform::detail::SetDesktopActivation(true, job);
  EXPECT_EQ(GetActiveWindow(), box) << "the focus moved to the disabled job window";
  EnableWindow(main, TRUE);
  EnableWindow(job, TRUE);
  platform::detail::SetDesktopActivation(true, main);
  EXPECT_EQ(GetActiveWindow(), main) << "an enabled window takes the activation itself";
}

// The desktop brings a minimised program back while a box waits over its windows: the box has
// the desktop's focus, and restoring the windows it disables leaves the activation, its caption
// and the keys with it.
TEST_F(InputTest, RestoringAWindowAModalBoxDisablesLeavesTheActivationWithTheBox) {
  HWND main = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300);
  HWND job = Create(WS_POPUP | WS_CAPTION | WS_MINIMIZEBOX | WS_VISIBLE, 50, 50, 200, 150, main);
  ShowWindow(main, SW_MINIMIZE);
  ShowWindow(job, SW_MINIMIZE);
  HWND box = Create(WS_POPUP | WS_CAPTION | WS_VISIBLE, 80, 80, 100, 60, job);
  EnableWindow(main, FALSE);
  EnableWindow(job, FALSE);
  SetActiveWindow(box);
  Pump();
  ASSERT_EQ(GetActiveWindow(), box);
  for (HWND restored : {main, job}) {
    ShowWindow(restored, SW_RESTORE);
    EXPECT_FALSE(IsIconic(restored));
    EXPECT_EQ(GetActiveWindow(), box) << "the restored window took the activation from the box";
  }
  ShowWindow(main, SW_MINIMIZE);
  EnableWindow(main, TRUE);
  ShowWindow(main, SW_RESTORE);
  EXPECT_EQ(GetActiveWindow(), main) << "an enabled window restored takes the activation itself";
}

}  // namespace
