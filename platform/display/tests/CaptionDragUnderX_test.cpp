// A window dragged by the program's own caption on an X server of the test's own (Xvfb), with
// the server's own pointer (XTEST), on a bare server and under openbox and fluxbox, which both
// move a window with the pointer on its request: the grabbed point stays under the pointer while
// the button is held and after it is released, the window's own idea of its place is the
// server's (a click afterwards lands where the pointer is), a click on the caption moves
// nothing, a maximised window stays put, and Escape puts the window back. Under a manager that
// moves windows itself the move is handed to it (_NET_WM_MOVERESIZE, as the test sees on the
// root window); on a bare server the program moves the window. Skipped with a message where
// Xvfb or a manager is missing.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/display/Display.h"
#include "platform/gdi/WinGdi.h"
#include "platform/testing/ChildProcesses.h"
#include "platform/testing/Processes.h"
#include "platform/testing/Synthetic.h"
#include "platform/testing/Watchdog.h"
#include "platform/testing/XServerInput.h"
#include "platform/user/WinUser.h"

// Last: Xlib's macros must not meet the platform's headers.
#include "platform/testing/XConnection.h"
#include "platform/testing/WindowManager.h"
#include <X11/Xutil.h>

namespace {

namespace pt = platform::testing;
using namespace std::chrono_literals;

constexpr const char* kChild = "BRANTWELL_CAPTION_DRAG_CHILD";

enum class Desktop { Bare, Openbox, Fluxbox };

std::string DesktopName(const ::testing::TestParamInfo<Desktop>& info) {
  return info.param == Desktop::Openbox ? "UnderOpenbox" : info.param == Desktop::Fluxbox ? "UnderFluxbox" : "OnABareServer";
}

class CaptionDragUnderX : public ::testing::TestWithParam<Desktop> {};

TEST_P(CaptionDragUnderX, TheProgramsOwnCaptionMovesTheWindow) {
  if (getenv(kChild)) GTEST_SKIP() << "runs the child half only";
  const auto kind = GetParam() == Desktop::Fluxbox ? pt::ScopedWindowManager::Kind::Fluxbox
                                                   : pt::ScopedWindowManager::Kind::Openbox;
  if (!pt::OnPath("Xvfb")) GTEST_SKIP() << "Xvfb is missing: the checks under X are skipped";
  if (GetParam() != Desktop::Bare && !pt::ScopedWindowManager::Installed(kind))
    GTEST_SKIP() << pt::ScopedWindowManager::Program(kind) << " is missing: the checks under it are skipped";
  pt::Watchdog watchdog(std::chrono::seconds(300));
  pt::ScopedXvfb server("1280x800x24");
  ASSERT_FALSE(server.Display().empty()) << "Xvfb did not come up";
  if (!pt::XServerInput(server.Display()).Usable())
    GTEST_SKIP() << "the XTEST extension or libXtst is missing: the checks under X are skipped";
  const pt::ScratchFolder home(std::filesystem::temp_directory_path() /
                               ("caption-drag-" + DesktopName({GetParam(), 0}) + "-" + std::to_string(getpid())));
  std::optional<pt::ScopedWindowManager> manager;
  if (GetParam() != Desktop::Bare) {
    manager.emplace(server.Display(), home.path, std::chrono::seconds(60), pt::ScopedWindowManager::Start::Fresh, kind);
    ASSERT_TRUE(manager->Running()) << pt::ScopedWindowManager::Program(kind) << " did not take the screen";
  }
  EXPECT_TRUE(pt::RunChildTests("CaptionDragChild.*", {"DISPLAY=" + server.Display(), "BRANTWELL_DISPLAY=sdl",
                                                       std::string(kChild) + "=1"}));
}

INSTANTIATE_TEST_SUITE_P(Desktops, CaptionDragUnderX,
                         ::testing::Values(Desktop::Bare, Desktop::Openbox, Desktop::Fluxbox), DesktopName);

// The window's presses on its client area (client coordinates), as it handled them.
std::vector<POINT> g_presses;

LRESULT RecordingProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_LBUTTONDOWN) g_presses.push_back(POINT{static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l))});
  return DefWindowProcW(h, m, w, l);
}

constexpr DWORD kFramed = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME;
constexpr RECT kPlace{400, 300, 820, 600};

// Runs the program's loop until `done`, with a generous limit for a busy machine.
bool Until(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s) {
  for (const auto deadline = std::chrono::steady_clock::now() + limit;;) {
    pt::RunUntilIdle();
    if (done()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
}

// The test's look at the server: the window, where the server shows it, and the requests to
// move a window with the pointer that reach the root window (the window manager's, which a
// client watching the root's structure hears too).
class Server {
 public:
  Server() : m_x(getenv("DISPLAY") ? getenv("DISPLAY") : "") {
    if (!m_x.Get()) return;
    XSelectInput(m_x, DefaultRootWindow(m_x.Get()), SubstructureNotifyMask);
    XSync(m_x, False);
  }
  ::Display* Get() const { return m_x.Get(); }
  bool ManagerRuns() { return pt::ScopedWindowManager::Managing(m_x.Get()); }
  ::Window Find(const std::string& title) {
    const ::Window found = pt::FindNamedWindow(m_x, title);
    m_x.TakeError();
    return found;
  }
  // The place of `window`'s top left corner on the screen; (-1, -1) when it cannot be read.
  POINT Place(::Window window) {
    ::Window child = 0;
    int x = -1, y = -1;
    if (!XTranslateCoordinates(m_x, window, DefaultRootWindow(m_x.Get()), 0, 0, &x, &y, &child)) x = y = -1;
    m_x.TakeError();
    return POINT{x, y};
  }
  long WmState(::Window window) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    long state = 0;
    const Atom wmState = XInternAtom(m_x, "WM_STATE", False);
    if (XGetWindowProperty(m_x, window, wmState, 0, 2, False, wmState, &type, &format, &count, &after, &data) ==
            Success &&
        data && count)
      state = reinterpret_cast<long*>(data)[0];
    if (data) XFree(data);
    m_x.TakeError();
    return state;
  }
  // The requests to move a window with the pointer heard since the last call.
  int MoveRequests() {
    XSync(m_x, False);
    const Atom moveResize = XInternAtom(m_x, "_NET_WM_MOVERESIZE", False);
    int count = 0;
    XEvent e;
    while (XCheckTypedEvent(m_x, ClientMessage, &e))
      count += e.xclient.message_type == moveResize && e.xclient.data.l[2] == 8 /* move */;
    // The structure's other news is of no interest.
    while (XPending(m_x)) XNextEvent(m_x, &e);
    return count;
  }

 private:
  pt::XConnection m_x;
};

POINT TopLeft(HWND hwnd) {
  RECT r{};
  GetWindowRect(hwnd, &r);
  return POINT{r.left, r.top};
}

bool Same(POINT a, POINT b) { return a.x == b.x && a.y == b.y; }

std::string Text(POINT p) { return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")"; }

// A point of the window's caption, on the screen, clear of its buttons.
POINT CaptionPoint(HWND hwnd) {
  RECT r{};
  GetWindowRect(hwnd, &r);
  for (int y = r.top; y < r.top + 40; ++y)
    if (SendMessageW(hwnd, WM_NCHITTEST, 0, MAKELPARAM(r.left + 120, y)) == HTCAPTION) return POINT{r.left + 120, y + 4};
  return POINT{-1, -1};
}

// The hand's drag, beside the program's loop as a user's hand is: the button pressed at `from`,
// the pointer taken by `by` in small steps; then, the button still held, the server is watched
// until it shows `window` at `heldAt` (the grabbed point under the pointer: the window did not
// lag behind), and `whileHeld` runs (a key typed, say) before the button is released.
//
// Where the program moves the window itself, the hand is a slow one (`stepByStep`): each step
// waits until the server shows the window where that step puts it, as a hand slower than the
// program gives the moves (the program has handled one before the next comes). Elsewhere the
// hand moves on at its own pace and, where the pointer is the program's (`watchPointer`: not once
// a window manager moves the window with the pointer it holds), waits until the program has
// taken the last move: a busy machine may hold the program off for seconds. A window that is to
// stay put gets `stayPut`, a short look once the program has taken the move: a look that ends
// too early can only let a fault pass, never fail a sound program.
struct Drag {
  static constexpr int kSteps = 12;
  POINT from{}, by{};
  ::Window window = 0;
  POINT heldAt{};
  bool stayPut = false;
  bool stepByStep = false;
  bool watchPointer = true;
  std::function<void(pt::XServerInput&)> whileHeld;
  std::atomic<bool> reachedWhileHeld{false};
  std::atomic<bool> pointerTaken{false};
  std::atomic<bool> released{false};
  POINT lastSeen{}, lastWanted{};

  // Watches the server until it shows the window at `at`, `limit` at most.
  bool Shows(Server& server, POINT at, std::chrono::milliseconds limit) {
    lastWanted = at;
    for (const auto deadline = std::chrono::steady_clock::now() + limit;; std::this_thread::sleep_for(20ms)) {
      lastSeen = server.Place(window);
      if (Same(lastSeen, at)) return true;
      if (std::chrono::steady_clock::now() >= deadline) return false;
    }
  }

  void Run() {
    pt::XServerInput hand;
    Server server;
    const POINT end{from.x + by.x, from.y + by.y};
    if (stepByStep) {
      const POINT start{heldAt.x - by.x, heldAt.y - by.y};
      hand.MoveTo(from.x, from.y);
      std::this_thread::sleep_for(150ms);
      hand.Button(1, true);
      bool followed = true;
      for (int step = 1; step <= kSteps && followed; ++step) {
        hand.MoveTo(from.x + by.x * step / kSteps, from.y + by.y * step / kSteps);
        followed = Shows(server, POINT{start.x + by.x * step / kSteps, start.y + by.y * step / kSteps}, 30s);
      }
      reachedWhileHeld = followed;
    } else {
      hand.PressAndMove(from.x, from.y, by.x, by.y);
    }
    POINT cursor{};
    if (watchPointer)
      for (const auto deadline = std::chrono::steady_clock::now() + 60s;
           !(pointerTaken = GetCursorPos(&cursor) && Same(cursor, end)) && std::chrono::steady_clock::now() < deadline;)
        std::this_thread::sleep_for(20ms);
    if (!stepByStep) reachedWhileHeld = Shows(server, heldAt, stayPut ? 1s : 60s);
    if (whileHeld) whileHeld(hand);
    std::this_thread::sleep_for(100ms);
    hand.Button(1, false);
    released = true;
  }
};

class CaptionDragChild : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!getenv(kChild)) GTEST_SKIP() << "the X half of CaptionDragUnderX";
    look = std::make_unique<Server>();
    ASSERT_TRUE(look->Get());
    Server& server = *look;
    managed = server.ManagerRuns();
    std::string error;
    ASSERT_TRUE(platform::display::StartDisplay(&error)) << error;
    started = true;
    WNDCLASSW wc{};
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = u"CaptionDragWindow";
    wc.hbrBackground = CreateSolidBrush(RGB(60, 140, 90));
    RegisterClassW(&wc);
    hwnd = CreateWindowExW(0, u"CaptionDragWindow", u"caption drag", kFramed | WS_VISIBLE, kPlace.left, kPlace.top,
                           kPlace.right - kPlace.left, kPlace.bottom - kPlace.top, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(hwnd);
    ASSERT_TRUE(Until([&] {
      x = server.Find("caption drag");
      return x && (!managed || server.WmState(x) == NormalState) && Same(server.Place(x), TopLeft(hwnd));
    })) << "the window did not show where the program put it";
    // The manager may still be placing and focusing the new window.
    pt::RunUntil([] { return false; }, 500);
    server.MoveRequests();
    g_presses.clear();
  }
  void TearDown() override {
    if (hwnd && IsWindow(hwnd)) DestroyWindow(hwnd);
    pt::RunUntilIdle();
    if (started) platform::display::StopDisplay();
  }

  // Runs `drag` beside the program's loop until the button is up and the loop is done with it.
  void Run(Drag& drag) {
    drag.window = x;
    // A window manager that is handed the move holds the pointer: the program hears none of it.
    drag.watchPointer = !managed || drag.stayPut;
    drag.stepByStep = !managed && !drag.stayPut;
    std::thread hand([&] { drag.Run(); });
    pt::RunUntil([&] { return drag.released.load() && GetCapture() == nullptr; }, 180000);
    hand.join();
    if (drag.watchPointer) {
      EXPECT_TRUE(drag.pointerTaken) << "the program never took the pointer's last move";
    }
  }

  // The window is at `at`, where the server shows it, and a click in its client area lands
  // where the pointer is.
  void ExpectPlacedAt(POINT at) {
    Server& server = *look;
    POINT shown{};
    EXPECT_TRUE(Until([&] { return Same(shown = server.Place(x), at) && Same(TopLeft(hwnd), at); }, 10s))
        << "the window is at " << Text(TopLeft(hwnd)) << ", the server shows it at " << Text(shown) << ", not at "
        << Text(at);
    POINT client{0, 0};
    ClientToScreen(hwnd, &client);
    const POINT inside{client.x + 90, client.y + 70};
    g_presses.clear();
    pt::XServerInput().Click(inside.x, inside.y);
    EXPECT_TRUE(Until([&] { return !g_presses.empty(); }, 10s)) << "a click into the window was lost";
    if (!g_presses.empty()) {
      const POINT expected{inside.x - (shown.x + client.x - at.x), inside.y - (shown.y + client.y - at.y)};
      EXPECT_TRUE(Same(g_presses.front(), expected))
          << "the click landed at " << Text(g_presses.front()) << " of the client area, the pointer was at "
          << Text(expected);
    }
  }

  std::unique_ptr<Server> look;
  bool managed = false, started = false;
  HWND hwnd = nullptr;
  ::Window x = 0;
};

// Two drags, there and back, each ending where the pointer put the window, after a click on
// the caption that moves nothing.
TEST_F(CaptionDragChild, TheWindowEndsWhereThePointerPutsIt) {
  pt::Watchdog watchdog(std::chrono::seconds(120));
  Server& server = *look;
  const POINT original = TopLeft(hwnd);
  const POINT caption = CaptionPoint(hwnd);
  ASSERT_GE(caption.x, 0) << "no caption";
  {
    pt::XServerInput hand;
    hand.Click(caption.x, caption.y);
    pt::RunUntil([] { return false; }, 300);
    // A click is no drag: the pointer moving on with the button up takes nothing with it.
    hand.MoveTo(caption.x + 120, caption.y + 90);
    pt::RunUntil([] { return false; }, 700);
  }
  EXPECT_TRUE(Same(TopLeft(hwnd), original) && Same(server.Place(x), original))
      << "a click on the caption moved the window to " << Text(TopLeft(hwnd)) << ", shown at "
      << Text(server.Place(x));
  EXPECT_EQ(server.MoveRequests(), 0) << "a click on the caption went to the manager as a move";

  const POINT moves[] = {{-200, -100}, {150, 120}};
  POINT at = original;
  for (const POINT& by : moves) {
    SCOPED_TRACE("a drag by " + Text(by));
    const POINT from = CaptionPoint(hwnd);
    const POINT to{at.x + by.x, at.y + by.y};
    Drag drag;
    drag.from = from;
    drag.by = by;
    drag.heldAt = to;
    Run(drag);
    EXPECT_TRUE(drag.reachedWhileHeld) << "while the button was held the window lagged at " << Text(drag.lastSeen)
                                       << ", the pointer had it at " << Text(drag.lastWanted);
    ExpectPlacedAt(to);
    EXPECT_EQ(server.MoveRequests(), managed ? 1 : 0)
        << (managed ? "the move was not handed to the manager" : "a move was asked of no manager");
    at = to;
  }
}

// A maximised window's caption moves nothing: the window stays maximised where it was.
TEST_F(CaptionDragChild, AMaximisedWindowStaysPut) {
  pt::Watchdog watchdog(std::chrono::seconds(120));
  Server& server = *look;
  ShowWindow(hwnd, SW_MAXIMIZE);
  RECT maximised{};
  ASSERT_TRUE(Until([&] {
    GetWindowRect(hwnd, &maximised);
    return IsZoomed(hwnd) && Same(server.Place(x), POINT{maximised.left, maximised.top});
  })) << "the window was not maximised: it is at " << Text(POINT{maximised.left, maximised.top}) << " ("
       << (IsZoomed(hwnd) ? "maximised" : "not maximised") << "), the server shows it at " << Text(server.Place(x));
  pt::RunUntil([] { return false; }, 500);
  GetWindowRect(hwnd, &maximised);
  const POINT at{maximised.left, maximised.top};
  Drag drag;
  drag.from = CaptionPoint(hwnd);
  ASSERT_GE(drag.from.x, 0) << "no caption";
  drag.by = POINT{150, 100};
  drag.heldAt = POINT{at.x + 150, at.y + 100};  // not to be reached
  drag.stayPut = true;
  Run(drag);
  EXPECT_FALSE(drag.reachedWhileHeld) << "the maximised window was moved";
  RECT now{};
  GetWindowRect(hwnd, &now);
  EXPECT_TRUE(IsZoomed(hwnd));
  EXPECT_TRUE(EqualRect(&now, &maximised));
  ExpectPlacedAt(at);
  EXPECT_EQ(server.MoveRequests(), 0) << "a maximised window was handed to the manager to move";
}

// Escape while the button is held puts the window back where the drag began.
TEST_F(CaptionDragChild, EscapePutsTheWindowBack) {
  pt::Watchdog watchdog(std::chrono::seconds(120));
  const POINT original = TopLeft(hwnd);
  Drag drag;
  drag.from = CaptionPoint(hwnd);
  ASSERT_GE(drag.from.x, 0) << "no caption";
  drag.by = POINT{-150, -80};
  drag.heldAt = POINT{original.x - 150, original.y - 80};
  drag.whileHeld = [](pt::XServerInput& hand) {
    hand.Tap("Escape");
    std::this_thread::sleep_for(300ms);
  };
  Run(drag);
  EXPECT_TRUE(drag.reachedWhileHeld) << "while the button was held the window lagged at " << Text(drag.lastSeen)
                                     << ", the pointer had it at " << Text(drag.lastWanted);
  ExpectPlacedAt(original);
}

}  // namespace
