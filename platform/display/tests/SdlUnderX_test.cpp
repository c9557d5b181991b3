// The sdl backend inside Xvfb, checked from outside with xprop: each window's title, icon and
// task-bar flag as the desktop sees them, a changed task-bar button, and the work area the
// desktop's panels leave; and a window dragged by its body with the X server's own pointer
// (the XTEST extension, opened at run time), checked where the server shows it; a drag inside a window
// that follows every place of the pointer, moved as a device moves it and by warps; keys that
// reach the window typed in while a hint shows and after it went, and the field clicked just
// before; the wheel turning the window
// under the pointer; and a minimised window
// iconified on the desktop and restored, a window with a region in the screen's corner staying
// there through sizes and restores, and a maximised topmost pop-up made full screen and
// back, as the requests to the desktop's window manager on
// the root window show. Skipped with a message where Xvfb or xprop is missing.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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
#include "platform/user/Monitors.h"
#include "platform/user/Taskbar.h"
#include "platform/user/WinUser.h"

namespace {

namespace pt = platform::testing;

using pt::OnPath;
using pt::RunChild;

// The properties of the X window whose name is `title`.
std::string WindowProperties(const std::string& title) {
  std::string out;
  RunChild({"xprop", "-name", title}, {}, &out);
  return out;
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(SdlUnderX, TitleIconTaskbarAndWorkArea) {
  if (getenv("BRANTWELL_SDL_X_CHILD")) GTEST_SKIP() << "runs the child half only";
  if (!OnPath("Xvfb")) GTEST_SKIP() << "Xvfb is missing: the sdl checks under X are skipped";
  if (!OnPath("xprop")) GTEST_SKIP() << "xprop (x11-utils) is missing: the sdl checks under X are skipped";
  pt::Watchdog watchdog(std::chrono::seconds(120));
  pt::ScopedXvfb server("1280x800x24");
  ASSERT_FALSE(server.Display().empty()) << "Xvfb did not come up";
  if (!pt::XServerInput(server.Display()).Usable())
    GTEST_SKIP() << "the XTEST extension or libXtst is missing: the sdl checks under X are skipped";
  EXPECT_TRUE(pt::RunChildTests("SdlUnderXChild.*",
                                {"DISPLAY=" + server.Display(), "BRANTWELL_DISPLAY=sdl", "BRANTWELL_SDL_X_CHILD=1"}));
}

LRESULT Proc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }

// A visible popup of one colour at (100, 100), 300 x 200, of a class of its own.
HWND PlainPopup(WNDPROC proc, const char16_t* className, COLORREF color, const char16_t* title) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = proc;
  wc.lpszClassName = className;
  wc.hbrBackground = CreateSolidBrush(color);
  RegisterClassW(&wc);
  return CreateWindowExW(0, className, title, WS_POPUP | WS_VISIBLE, 100, 100, 300, 200, nullptr, nullptr, nullptr,
                         nullptr);
}

TEST(SdlUnderXChild, Checks) {
  if (!getenv("BRANTWELL_SDL_X_CHILD")) GTEST_SKIP() << "the X half of SdlUnderX";
  std::string error;
  ASSERT_TRUE(platform::display::StartDisplay(&error)) << error;
  ASSERT_EQ(platform::display::ActiveBackend(), platform::display::Backend::Sdl);
  // A panel along the top of the screen, as a desktop would announce it.
  ASSERT_EQ(RunChild({"xprop", "-root", "-f", "_NET_WORKAREA", "32c", "-set", "_NET_WORKAREA", "0, 30, 1280, 770"}), 0);
  RECT work{};
  pt::RunUntil([&] { return SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0) && work.top == 30; }, 5000);
  EXPECT_EQ(work.top, 30) << "the work area comes from the display's usable bounds";
  EXPECT_EQ(work.bottom, 800);

  HWND main = PlainPopup(Proc, u"SdlUnderX", RGB(0, 128, 0), u"Brantwell main \u00e9");
  SetWindowRgn(main, CreateRoundRectRgn(0, 0, 301, 201, 20, 20), TRUE);
  SendMessageW(main, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(LoadIconW(nullptr, IDI_APPLICATION)));
  HWND hint = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, u"SdlUnderX", u"Brantwell hint", WS_POPUP | WS_VISIBLE,
                              150, 150, 80, 20, main, nullptr, nullptr, nullptr);
  ASSERT_TRUE(pt::RunUntilIdle());
  pt::RunUntil([] { return false; }, 300);

  const std::string mainProps = WindowProperties("Brantwell main \u00e9");
  EXPECT_TRUE(Has(mainProps, "_NET_WM_NAME(UTF8_STRING) = \"Brantwell main \u00e9\"")) << mainProps;
  EXPECT_TRUE(Has(mainProps, "_NET_WM_ICON(CARDINAL)")) << "the icon of WM_SETICON\n" << mainProps;
  EXPECT_FALSE(Has(mainProps, "_NET_WM_STATE_SKIP_TASKBAR")) << mainProps;
  const std::string hintProps = WindowProperties("Brantwell hint");
  EXPECT_TRUE(Has(hintProps, "_NET_WM_STATE_SKIP_TASKBAR")) << hintProps;

  // The task-bar button goes: the SDL window is made again with the flag, title and icon.
  platform::SetTaskbarButton(main, false);
  SetWindowTextW(main, u"Brantwell renamed");
  ASSERT_TRUE(pt::RunUntilIdle());
  pt::RunUntil([] { return false; }, 300);
  const std::string renamed = WindowProperties("Brantwell renamed");
  EXPECT_TRUE(Has(renamed, "_NET_WM_STATE_SKIP_TASKBAR")) << renamed;
  EXPECT_TRUE(Has(renamed, "_NET_WM_ICON(CARDINAL)")) << renamed;

  // A panel changed while windows show is followed too.
  ASSERT_EQ(RunChild({"xprop", "-root", "-f", "_NET_WORKAREA", "32c", "-set", "_NET_WORKAREA", "0, 30, 1280, 730"}), 0);
  pt::RunUntil([&] { return SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0) && work.bottom == 760; }, 5000);
  EXPECT_EQ(work.bottom, 760) << "the work area changed while windows show";

  DestroyWindow(hint);
  DestroyWindow(main);
  pt::RunUntilIdle();
  platform::display::StopDisplay();
}

// An error handler for the length of a connection opened through libX11 at run time: a window
// that goes before a request about it reaches the server (one named in a message, closing)
// answers with an error that the request's caller sees fail, instead of ending the test program
// as Xlib's default handler does.
class XErrorsAnswered {
 public:
  using Handler = int (*)(void*, void*);
  void Install(void* x11) {
    m_set = reinterpret_cast<Handler (*)(Handler)>(dlsym(x11, "XSetErrorHandler"));
    if (m_set) m_previous = m_set(&Ignore);
  }
  void Restore() {
    if (m_set) m_set(m_previous);
    m_set = nullptr;
  }

 private:
  static int Ignore(void*, void*) { return 0; }
  Handler (*m_set)(Handler) = nullptr;
  Handler m_previous = nullptr;
};

// Where the X server has the window whose name is `title`; (-1, -1) when it has none.
POINT XWindowPlace(const std::string& title) {
  pt::XServerInput server;
  pt::XServerInput::Place place;
  const unsigned long window = server.Usable() ? server.FindWindow(title) : 0;
  if (!window || !server.WindowPlace(window, &place)) return POINT{-1, -1};
  return POINT{place.x, place.y};
}

// A window dragged by its body: a press on the client area answered as a caption press
// (capture released, WM_NCLBUTTONDOWN with HTCAPTION and no point).
std::vector<POINT> g_places;

LRESULT DragByBodyProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_LBUTTONDOWN) {
    ReleaseCapture();
    SendMessageW(h, WM_NCLBUTTONDOWN, HTCAPTION, 0);
    return 0;
  }
  if (m == WM_MOVE) {
    RECT r{};
    GetWindowRect(h, &r);
    g_places.push_back(POINT{r.left, r.top});
  }
  return DefWindowProcW(h, m, w, l);
}

TEST(SdlUnderXChild, APressOnTheBodyDragsTheWindow) {
  if (!getenv("BRANTWELL_SDL_X_CHILD")) GTEST_SKIP() << "the X half of SdlUnderX";
  pt::XServerInput pointer;
  ASSERT_TRUE(pointer.Usable()) << "no XTEST on " << getenv("DISPLAY");
  std::string error;
  ASSERT_TRUE(platform::display::StartDisplay(&error)) << error;
  HWND hwnd = PlainPopup(DragByBodyProc, u"SdlDragByBody", RGB(0, 0, 200), u"Brantwell dragged");
  ASSERT_TRUE(pt::RunUntilIdle());
  pt::RunUntil([] { return false; }, 300);
  ASSERT_EQ(XWindowPlace("Brantwell dragged").x, 100);
  g_places.clear();

  // The pointer's gesture runs beside the message loop, as a user's hand would: the press
  // starts the move loop inside its dispatch, and the loop reads the rest.
  std::atomic<bool> released{false};
  std::thread hand([&] {
    const auto pause = std::chrono::milliseconds(12);
    pointer.MoveTo(250, 200);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    pointer.Button(1, true);
    for (int step = 1; step <= 30; ++step) {
      std::this_thread::sleep_for(pause);
      pointer.MoveTo(250 + step * 5, 200 + step * 3);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    pointer.Button(1, false);
    released = true;
  });
  pt::RunUntil([&] { return released.load() && GetCapture() == nullptr; }, 10000);
  hand.join();
  pt::RunUntil([] { return false; }, 300);

  RECT r{};
  GetWindowRect(hwnd, &r);
  EXPECT_EQ(r.left, 250);
  EXPECT_EQ(r.top, 190);
  const POINT shown = XWindowPlace("Brantwell dragged");
  EXPECT_EQ(shown.x, 250) << "where the X server shows it";
  EXPECT_EQ(shown.y, 190);
  // It follows the pointer without overshooting or stepping back.
  ASSERT_FALSE(g_places.empty());
  for (size_t i = 1; i < g_places.size(); ++i) {
    EXPECT_GE(g_places[i].x, g_places[i - 1].x) << "move " << i;
    EXPECT_GE(g_places[i].y, g_places[i - 1].y) << "move " << i;
    EXPECT_LE(g_places[i].x, 250) << "move " << i;
    EXPECT_LE(g_places[i].y, 190) << "move " << i;
  }
  DestroyWindow(hwnd);
  pt::RunUntilIdle();
  platform::display::StopDisplay();
}

// A drag inside a window (a track bar's thumb, an item dragged to the storyboard): the window
// takes the capture on the press and must hear every place of the pointer until the release,
// outside the window too.
std::vector<POINT> g_dragged;

LRESULT CaptureDragProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  switch (m) {
    case WM_LBUTTONDOWN: SetCapture(h); return 0;
    case WM_MOUSEMOVE:
      if (GetCapture() == h) g_dragged.push_back(POINT{static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l))});
      return 0;
    case WM_LBUTTONUP:
      g_dragged.push_back(POINT{static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l))});
      ReleaseCapture();
      return 0;
    default: return DefWindowProcW(h, m, w, l);
  }
}

TEST(SdlUnderXChild, ADragInsideAWindowFollowsEveryMoveOfThePointer) {
  if (!getenv("BRANTWELL_SDL_X_CHILD")) GTEST_SKIP() << "the X half of SdlUnderX";
  pt::Watchdog watchdog(std::chrono::seconds(60));
  pt::XServerInput hand;
  ASSERT_TRUE(hand.Usable()) << "no XTEST on " << getenv("DISPLAY");
  std::string error;
  ASSERT_TRUE(platform::display::StartDisplay(&error)) << error;
  HWND hwnd = PlainPopup(CaptureDragProc, u"SdlCaptureDrag", RGB(0, 160, 0), u"Brantwell captured drag");
  ASSERT_TRUE(pt::RunUntilIdle());
  pt::RunUntil([] { return false; }, 300);

  // The pointer moved as a device moves it, and as a remote desktop or an accessibility tool
  // may move it (a warp: no device motion, which leaves SDL's idea of the pointer's place on
  // the desktop behind).
  for (const bool warped : {false, true}) {
    SCOPED_TRACE(warped ? "warped" : "device motion");
    g_dragged.clear();
    std::atomic<bool> released{false};
    std::thread gesture([&] {
      hand.MoveTo(150, 150);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      hand.Button(1, true);
      for (int step = 1; step <= 20; ++step) {
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
        // Ends at (450, 250): beyond the window's right edge.
        if (warped) hand.WarpTo(150 + step * 15, 150 + step * 5);
        else hand.MoveTo(150 + step * 15, 150 + step * 5);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      hand.Button(1, false);
      released = true;
    });
    pt::RunUntil([&] { return released.load() && GetCapture() == nullptr; }, 10000);
    gesture.join();

    ASSERT_GE(g_dragged.size(), 2u) << "the window heard no drag";
    // Client points: the window's client area starts at the screen's (100, 100).
    const POINT last = g_dragged.back();
    EXPECT_EQ(last.x, 350) << "the release's place";
    EXPECT_EQ(last.y, 150);
    std::vector<POINT> moves(g_dragged.begin(), g_dragged.end() - 1);
    ASSERT_FALSE(moves.empty());
    EXPECT_EQ(moves.back().x, 350) << "the last move's place";
    EXPECT_EQ(moves.back().y, 150);
    // Moves come in order, and many of the twenty (the loop may merge some).
    size_t distinct = 1;
    for (size_t i = 1; i < moves.size(); ++i) {
      EXPECT_GE(moves[i].x, moves[i - 1].x) << "move " << i;
      distinct += moves[i].x != moves[i - 1].x;
    }
    EXPECT_GE(distinct, 5u) << "the drag followed only " << distinct << " places of the pointer";
  }
  DestroyWindow(hwnd);
  pt::RunUntilIdle();
  platform::display::StopDisplay();
}

// Keys typed while a hint shows and after it went: the window being typed in hears them. (With
// no window manager, SDL gives each window it shows the X focus, a hint's too, and a window
// that goes away leaves the focus with none.)
std::vector<WPARAM> g_keys;

LRESULT KeyRecorderProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_KEYDOWN) g_keys.push_back(w);
  return DefWindowProcW(h, m, w, l);
}

TEST(SdlUnderXChild, KeysReachTheActiveWindowWhileAHintShowsAndAfterItGoes) {
  if (!getenv("BRANTWELL_SDL_X_CHILD")) GTEST_SKIP() << "the X half of SdlUnderX";
  pt::Watchdog watchdog(std::chrono::seconds(60));
  pt::XServerInput hand;
  ASSERT_TRUE(hand.Usable()) << "no XTEST on " << getenv("DISPLAY");
  std::string error;
  ASSERT_TRUE(platform::display::StartDisplay(&error)) << error;
  auto settle = [] {
    pt::RunUntilIdle();
    pt::RunUntil([] { return false; }, 300);
  };
  HWND typed = PlainPopup(KeyRecorderProc, u"SdlKeyRecorder", RGB(200, 200, 200), u"Brantwell typed in");
  SetActiveWindow(typed);
  SetFocus(typed);
  settle();
  auto typeAndHear = [&](const char* key, WPARAM vk) {
    g_keys.clear();
    hand.Tap(key);
    pt::RunUntil([&] { return !g_keys.empty(); }, 3000);
    return std::find(g_keys.begin(), g_keys.end(), vk) != g_keys.end();
  };
  EXPECT_TRUE(typeAndHear("a", 'A')) << "before any hint";

  HWND hint = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, u"SdlKeyRecorder", u"Brantwell hint",
                              WS_POPUP, 150, 320, 120, 20, typed, nullptr, nullptr, nullptr);
  ShowWindow(hint, SW_SHOWNOACTIVATE);
  settle();
  EXPECT_EQ(GetActiveWindow(), typed) << "a hint never takes the activation";
  EXPECT_TRUE(typeAndHear("b", 'B')) << "while the hint shows";
  DestroyWindow(hint);
  settle();
  EXPECT_NE(hand.FocusWindow(), 0ul) << "the X server's keyboard focus went to no window";
  EXPECT_TRUE(typeAndHear("c", 'C')) << "after the hint went";

  DestroyWindow(typed);
  pt::RunUntilIdle();
  platform::display::StopDisplay();
}

// A key typed right after a click on another field of the window goes to that field, as the
// click has put the focus there by then (both come in one read of the display's events).
std::vector<std::pair<HWND, WPARAM>> g_fieldKeys;

LRESULT FieldProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_LBUTTONDOWN) SetFocus(h);
  if (m == WM_KEYDOWN) g_fieldKeys.emplace_back(h, w);
  return DefWindowProcW(h, m, w, l);
}

TEST(SdlUnderXChild, AKeyRightAfterAClickGoesToTheClickedField) {
  if (!getenv("BRANTWELL_SDL_X_CHILD")) GTEST_SKIP() << "the X half of SdlUnderX";
  pt::Watchdog watchdog(std::chrono::seconds(60));
  pt::XServerInput hand;
  ASSERT_TRUE(hand.Usable()) << "no XTEST on " << getenv("DISPLAY");
  std::string error;
  ASSERT_TRUE(platform::display::StartDisplay(&error)) << error;
  HWND top = PlainPopup(Proc, u"SdlFieldsWindow", RGB(220, 220, 220), u"Brantwell fields");
  WNDCLASSW wc{};
  wc.lpfnWndProc = FieldProc;
  wc.lpszClassName = u"SdlField";
  wc.hbrBackground = CreateSolidBrush(RGB(255, 255, 255));
  RegisterClassW(&wc);
  HWND first = CreateWindowExW(0, u"SdlField", u"", WS_CHILD | WS_VISIBLE, 10, 10, 120, 20, top, nullptr, nullptr, nullptr);
  HWND second = CreateWindowExW(0, u"SdlField", u"", WS_CHILD | WS_VISIBLE, 150, 10, 120, 20, top, nullptr, nullptr, nullptr);
  SetActiveWindow(top);
  SetFocus(first);
  pt::RunUntilIdle();
  pt::RunUntil([] { return false; }, 300);
  g_fieldKeys.clear();
  // Everything reaches the server before the program reads any of it.
  hand.Click(100 + 200, 100 + 20);
  hand.Tap("k");
  pt::RunUntil([] { return !g_fieldKeys.empty(); }, 3000);
  ASSERT_FALSE(g_fieldKeys.empty()) << "the key reached no field";
  EXPECT_EQ(g_fieldKeys[0].first, second) << "the key went to the field the focus left";
  EXPECT_EQ(g_fieldKeys[0].second, static_cast<WPARAM>('K'));
  DestroyWindow(top);
  pt::RunUntilIdle();
  platform::display::StopDisplay();
}

// The wheel turned over a list while another control of the window has the keyboard's focus:
// the list under the pointer hears it.
std::vector<std::pair<HWND, int>> g_turns;

LRESULT WheelRecorderProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_MOUSEWHEEL) {
    g_turns.emplace_back(h, GET_WHEEL_DELTA_WPARAM(w));
    return 0;
  }
  return DefWindowProcW(h, m, w, l);
}

TEST(SdlUnderXChild, TheWheelTurnsWhatIsUnderThePointer) {
  if (!getenv("BRANTWELL_SDL_X_CHILD")) GTEST_SKIP() << "the X half of SdlUnderX";
  pt::Watchdog watchdog(std::chrono::seconds(60));
  pt::XServerInput hand;
  ASSERT_TRUE(hand.Usable()) << "no XTEST on " << getenv("DISPLAY");
  std::string error;
  ASSERT_TRUE(platform::display::StartDisplay(&error)) << error;
  HWND top = PlainPopup(Proc, u"SdlWheelWindow", RGB(220, 220, 220), u"Brantwell wheel");
  WNDCLASSW wc{};
  wc.lpfnWndProc = WheelRecorderProc;
  wc.lpszClassName = u"SdlWheelChild";
  wc.hbrBackground = CreateSolidBrush(RGB(255, 255, 255));
  RegisterClassW(&wc);
  HWND list = CreateWindowExW(0, u"SdlWheelChild", u"", WS_CHILD | WS_VISIBLE, 10, 10, 130, 180, top, nullptr, nullptr, nullptr);
  HWND field = CreateWindowExW(0, u"SdlWheelChild", u"", WS_CHILD | WS_VISIBLE, 160, 10, 130, 20, top, nullptr, nullptr, nullptr);
  SetActiveWindow(top);
  SetFocus(field);
  pt::RunUntilIdle();
  pt::RunUntil([] { return false; }, 300);
  g_turns.clear();
  hand.MoveTo(100 + 60, 100 + 100);  // over the list (the window's client area is at the screen's (100, 100))
  hand.Wheel(-1);
  pt::RunUntil([] { return !g_turns.empty(); }, 3000);
  ASSERT_EQ(g_turns.size(), 1u) << "one notch, one turn";
  EXPECT_EQ(g_turns[0].first, list) << "the window under the pointer, not the one with the focus";
  EXPECT_EQ(g_turns[0].second, -WHEEL_DELTA) << "towards the user";
  DestroyWindow(top);
  pt::RunUntilIdle();
  platform::display::StopDisplay();
}

// The requests clients send to the desktop's window manager (client messages to the root
// window), read on a connection of its own; libX11 is opened at run time, and the few shapes
// of its interface used here are declared as the protocol lays them out (Xlib's header would
// bring its macros into the program's own names).
class RootRequests {
 public:
  using XWindowId = unsigned long;
  struct ClientMessageEvent {
    int type;
    unsigned long serial;
    int sendEvent;
    void* display;
    XWindowId window;
    unsigned long messageType;
    int format;
    long data[5];
  };
  union Event {
    int type;
    ClientMessageEvent client;
    long pad[24];
  };
  static constexpr int kClientMessage = 33;
  static constexpr long kSubstructureNotifyMask = 1L << 19;
  static constexpr long kIconicState = 3;

  RootRequests() {
    m_x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!m_x11) return;
    auto open = reinterpret_cast<void* (*)(const char*)>(dlsym(m_x11, "XOpenDisplay"));
    m_close = reinterpret_cast<int (*)(void*)>(dlsym(m_x11, "XCloseDisplay"));
    auto select = reinterpret_cast<int (*)(void*, XWindowId, long)>(dlsym(m_x11, "XSelectInput"));
    auto root = reinterpret_cast<XWindowId (*)(void*)>(dlsym(m_x11, "XDefaultRootWindow"));
    m_sync = reinterpret_cast<int (*)(void*, int)>(dlsym(m_x11, "XSync"));
    m_pending = reinterpret_cast<int (*)(void*)>(dlsym(m_x11, "XPending"));
    m_next = reinterpret_cast<int (*)(void*, Event*)>(dlsym(m_x11, "XNextEvent"));
    m_fetchName = reinterpret_cast<int (*)(void*, XWindowId, char**)>(dlsym(m_x11, "XFetchName"));
    m_atomName = reinterpret_cast<char* (*)(void*, unsigned long)>(dlsym(m_x11, "XGetAtomName"));
    m_free = reinterpret_cast<int (*)(void*)>(dlsym(m_x11, "XFree"));
    m_map = reinterpret_cast<int (*)(void*, XWindowId)>(dlsym(m_x11, "XMapWindow"));
    m_unmap = reinterpret_cast<int (*)(void*, XWindowId)>(dlsym(m_x11, "XUnmapWindow"));
    m_internAtom = reinterpret_cast<unsigned long (*)(void*, const char*, int)>(dlsym(m_x11, "XInternAtom"));
    m_changeProperty = reinterpret_cast<int (*)(void*, XWindowId, unsigned long, unsigned long, int, int,
                                                const unsigned char*, int)>(dlsym(m_x11, "XChangeProperty"));
    if (!open || !m_close || !select || !root || !m_sync || !m_pending || !m_next || !m_fetchName || !m_atomName ||
        !m_free || !m_map || !m_unmap || !m_internAtom || !m_changeProperty)
      return;
    m_errors.Install(m_x11);
    m_display = open(nullptr);
    if (m_display) {
      select(m_display, root(m_display), kSubstructureNotifyMask);
      m_sync(m_display, 0);
    }
  }
  ~RootRequests() {
    if (m_display) m_close(m_display);
    m_errors.Restore();
    if (m_x11) dlclose(m_x11);
  }
  bool Usable() const { return m_display != nullptr; }

  struct Request {
    std::string type;  // the message's atom: "WM_CHANGE_STATE", "_NET_ACTIVE_WINDOW" ...
    long first = 0;    // its first datum
    XWindowId window = 0;
  };
  // What a window manager does to iconify a window (mark it hidden, unmap it) and to bring it
  // back (clear the mark; map it unless its client mapped it already).
  void Iconify(XWindowId window) {
    SetHidden(window, true);
    m_unmap(m_display, window);
    m_sync(m_display, 0);
  }
  // What a window manager does when it takes a window into its frame or hides the desktop it
  // is on: the window is unmapped, and stays in its normal state.
  void Unmap(XWindowId window) {
    m_unmap(m_display, window);
    m_sync(m_display, 0);
  }
  void Deiconify(XWindowId window, bool map) {
    SetHidden(window, false);
    if (map) m_map(m_display, window);
    m_sync(m_display, 0);
  }
  // The requests about the window named `title` that arrived since the last call.
  std::vector<Request> Take(const std::string& title) {
    std::vector<Request> found;
    m_sync(m_display, 0);
    while (m_pending(m_display) > 0) {
      Event event{};
      m_next(m_display, &event);
      if (event.type != kClientMessage) continue;
      char* name = nullptr;
      const bool ours = m_fetchName(m_display, event.client.window, &name) && name && title == name;
      if (name) m_free(name);
      if (!ours) continue;
      char* type = m_atomName(m_display, event.client.messageType);
      found.push_back({type ? type : "", event.client.data[0], event.client.window});
      if (type) m_free(type);
    }
    return found;
  }

 private:
  void* m_x11 = nullptr;
  XErrorsAnswered m_errors;
  void* m_display = nullptr;
  int (*m_close)(void*) = nullptr;
  int (*m_sync)(void*, int) = nullptr;
  int (*m_pending)(void*) = nullptr;
  int (*m_next)(void*, Event*) = nullptr;
  int (*m_fetchName)(void*, XWindowId, char**) = nullptr;
  char* (*m_atomName)(void*, unsigned long) = nullptr;
  int (*m_free)(void*) = nullptr;
  int (*m_map)(void*, XWindowId) = nullptr;
  int (*m_unmap)(void*, XWindowId) = nullptr;
  unsigned long (*m_internAtom)(void*, const char*, int) = nullptr;
  int (*m_changeProperty)(void*, XWindowId, unsigned long, unsigned long, int, int, const unsigned char*, int) = nullptr;

  void SetHidden(XWindowId window, bool hidden) {
    constexpr unsigned long kAtomType = 4;  // XA_ATOM
    constexpr int kReplace = 0;
    const unsigned long state = m_internAtom(m_display, "_NET_WM_STATE", 0);
    const long hiddenAtom = static_cast<long>(m_internAtom(m_display, "_NET_WM_STATE_HIDDEN", 0));
    m_changeProperty(m_display, window, state, kAtomType, 32, kReplace, reinterpret_cast<const unsigned char*>(&hiddenAtom),
                     hidden ? 1 : 0);
  }
};

bool Asked(const std::vector<RootRequests::Request>& requests, const std::string& type, long first = -1) {
  return std::any_of(requests.begin(), requests.end(),
                     [&](const auto& r) { return r.type == type && (first == -1 || r.first == first); });
}

// Whether the X server shows the top-level window named `title`.
bool XWindowViewable(const std::string& title) {
  pt::XServerInput server;
  const unsigned long window = server.FindWindow(title);
  for (const auto& shown : server.TopLevels())
    if (window && shown.id == window) return shown.viewable;
  return false;
}

// Minimising asks the desktop to iconify the window, which keeps its place meanwhile (the
// window manager's parking place is ours alone); restoring brings it back and activates it.
// The desktop iconifying and restoring the window (from its task bar, say) minimises and
// restores it. This desktop has no window manager: the test does its part, unmapping and
// mapping the window.
TEST(SdlUnderXChild, AMinimisedWindowIsIconifiedAndRestored) {
  if (!getenv("BRANTWELL_SDL_X_CHILD")) GTEST_SKIP() << "the X half of SdlUnderX";
  pt::Watchdog watchdog(std::chrono::seconds(60));
  RootRequests requests;
  ASSERT_TRUE(requests.Usable()) << "libX11 cannot reach " << getenv("DISPLAY");
  std::string error;
  ASSERT_TRUE(platform::display::StartDisplay(&error)) << error;
  const std::string title = "Brantwell iconified";
  HWND hwnd = PlainPopup(Proc, u"SdlIconified", RGB(200, 0, 0), u"Brantwell iconified");
  ASSERT_TRUE(pt::RunUntilIdle());
  pt::RunUntil([] { return false; }, 300);
  requests.Take(title);
  auto settle = [] {
    pt::RunUntilIdle();
    pt::RunUntil([] { return false; }, 300);
  };

  ShowWindow(hwnd, SW_MINIMIZE);
  settle();
  EXPECT_TRUE(IsIconic(hwnd));
  const auto minimised = requests.Take(title);
  ASSERT_TRUE(Asked(minimised, "WM_CHANGE_STATE", RootRequests::kIconicState)) << minimised.size() << " requests";
  const RootRequests::XWindowId window = minimised.front().window;
  const POINT parked = XWindowPlace(title);
  EXPECT_EQ(parked.x, 100) << "the desktop's window stays where it was, not at the parking place";
  EXPECT_EQ(parked.y, 100);
  requests.Iconify(window);  // the window manager does as asked
  settle();
  EXPECT_TRUE(IsIconic(hwnd)) << "the desktop's report of our own iconifying changes nothing";

  ShowWindow(hwnd, SW_RESTORE);
  settle();
  EXPECT_FALSE(IsIconic(hwnd));
  EXPECT_TRUE(XWindowViewable(title));
  requests.Deiconify(window, false);  // the window manager sees it mapped again
  settle();
  EXPECT_FALSE(IsIconic(hwnd));
  const auto restored = requests.Take(title);
  EXPECT_TRUE(Asked(restored, "_NET_ACTIVE_WINDOW")) << restored.size() << " requests";
  EXPECT_FALSE(Asked(restored, "WM_CHANGE_STATE", RootRequests::kIconicState));
  const POINT back = XWindowPlace(title);
  EXPECT_EQ(back.x, 100);
  EXPECT_EQ(back.y, 100);

  // From the desktop's side.
  requests.Iconify(window);
  EXPECT_TRUE(pt::RunUntil([&] { return IsIconic(hwnd) != FALSE; }, 5000)) << "the desktop iconified it";
  requests.Deiconify(window, true);
  EXPECT_TRUE(pt::RunUntil([&] { return !IsIconic(hwnd); }, 5000)) << "the desktop restored it";
  settle();
  EXPECT_TRUE(XWindowViewable(title));
  // An unmap alone is no iconify: the window stays as it is, and shows again as it was.
  requests.Unmap(window);
  settle();
  EXPECT_FALSE(IsIconic(hwnd)) << "an unmap without the desktop's iconify minimised the window";
  requests.Deiconify(window, true);
  settle();
  EXPECT_FALSE(IsIconic(hwnd));
  EXPECT_TRUE(XWindowViewable(title));
  const POINT again = XWindowPlace(title);
  EXPECT_EQ(again.x, 100);
  EXPECT_EQ(again.y, 100);

  DestroyWindow(hwnd);
  pt::RunUntilIdle();
  platform::display::StopDisplay();
}

// A window with a region (the program's skinned forms) in the screen's top-left corner stays
// there when it is sized, and when it is minimised and restored by the program or by the
// desktop: SDL parks such a window off-screen while its size is set.
TEST(SdlUnderXChild, AShapedWindowInTheScreensCornerStaysThere) {
  if (!getenv("BRANTWELL_SDL_X_CHILD")) GTEST_SKIP() << "the X half of SdlUnderX";
  pt::Watchdog watchdog(std::chrono::seconds(60));
  RootRequests requests;
  if (!requests.Usable()) GTEST_SKIP() << "libX11 cannot be opened: the shaped window checks under X are skipped";
  std::string error;
  ASSERT_TRUE(platform::display::StartDisplay(&error)) << error;
  const std::string title = "Brantwell cornered";
  HWND hwnd = PlainPopup(Proc, u"SdlCornered", RGB(0, 160, 160), u"Brantwell cornered");
  SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  SetWindowRgn(hwnd, CreateRoundRectRgn(0, 0, 301, 201, 20, 20), TRUE);
  auto settle = [] {
    pt::RunUntilIdle();
    pt::RunUntil([] { return false; }, 300);
  };
  auto expectInCorner = [&](const char* after) {
    const POINT shown = XWindowPlace(title);
    EXPECT_EQ(shown.x, 0) << after;
    EXPECT_EQ(shown.y, 0) << after;
  };
  settle();
  expectInCorner("shown");

  SetWindowPos(hwnd, nullptr, 0, 0, 320, 220, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  settle();
  expectInCorner("sized");

  requests.Take(title);
  ShowWindow(hwnd, SW_MINIMIZE);
  settle();
  const auto minimised = requests.Take(title);
  ASSERT_TRUE(Asked(minimised, "WM_CHANGE_STATE", RootRequests::kIconicState)) << minimised.size() << " requests";
  const RootRequests::XWindowId window = minimised.front().window;
  requests.Iconify(window);
  settle();
  ShowWindow(hwnd, SW_RESTORE);
  requests.Deiconify(window, false);
  settle();
  expectInCorner("minimised and restored");

  requests.Iconify(window);
  EXPECT_TRUE(pt::RunUntil([&] { return IsIconic(hwnd) != FALSE; }, 5000)) << "the desktop iconified it";
  requests.Deiconify(window, true);
  EXPECT_TRUE(pt::RunUntil([&] { return !IsIconic(hwnd); }, 5000)) << "the desktop restored it";
  settle();
  expectInCorner("iconified and restored by the desktop");
  RECT place{};
  GetWindowRect(hwnd, &place);
  EXPECT_EQ(place.left, 0) << "the window follows no place of SDL's own";
  EXPECT_EQ(place.top, 0);

  DestroyWindow(hwnd);
  pt::RunUntilIdle();
  platform::display::StopDisplay();
}

// A maximised topmost pop-up without a frame (a player shown full screen) asks the desktop for
// its full-screen state, and gives it up when restored; so does any captionless window that
// comes to cover the screen and leaves it.
TEST(SdlUnderXChild, AMaximisedTopmostPopupIsFullScreen) {
  if (!getenv("BRANTWELL_SDL_X_CHILD")) GTEST_SKIP() << "the X half of SdlUnderX";
  pt::Watchdog watchdog(std::chrono::seconds(60));
  RootRequests requests;
  ASSERT_TRUE(requests.Usable()) << "libX11 cannot reach " << getenv("DISPLAY");
  std::string error;
  ASSERT_TRUE(platform::display::StartDisplay(&error)) << error;
  const std::string title = "Brantwell full screen";
  HWND hwnd = PlainPopup(Proc, u"SdlFullScreen", RGB(0, 0, 200), u"Brantwell full screen");
  auto settle = [] {
    pt::RunUntilIdle();
    pt::RunUntil([] { return false; }, 300);
  };
  settle();
  requests.Take(title);

  ShowWindow(hwnd, SW_MAXIMIZE);
  SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 1280, 800, SWP_NOACTIVATE);
  settle();
  const auto entered = requests.Take(title);
  EXPECT_TRUE(Asked(entered, "_NET_WM_STATE", 1)) << entered.size() << " requests";

  ShowWindow(hwnd, SW_RESTORE);
  SetWindowPos(hwnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  settle();
  const auto left = requests.Take(title);
  EXPECT_TRUE(Asked(left, "_NET_WM_STATE", 0)) << left.size() << " requests";
  const POINT back = XWindowPlace(title);
  EXPECT_EQ(back.x, 100);
  EXPECT_EQ(back.y, 100);

  // Any window without a caption that comes to cover the screen is full screen while it does.
  SetWindowPos(hwnd, nullptr, 0, 0, 1280, 800, SWP_NOZORDER | SWP_NOACTIVATE);
  settle();
  const auto covering = requests.Take(title);
  EXPECT_TRUE(Asked(covering, "_NET_WM_STATE", 1)) << covering.size() << " requests";
  SetWindowPos(hwnd, nullptr, 100, 100, 300, 200, SWP_NOZORDER | SWP_NOACTIVATE);
  settle();
  const auto uncovered = requests.Take(title);
  EXPECT_TRUE(Asked(uncovered, "_NET_WM_STATE", 0)) << uncovered.size() << " requests";

  DestroyWindow(hwnd);
  pt::RunUntilIdle();
  platform::display::StopDisplay();
}

}  // namespace
