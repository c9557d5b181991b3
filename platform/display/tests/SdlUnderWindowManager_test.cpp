// The sdl backend under a window manager (openbox, in an Xvfb of the test's own), checked with
// the X server's own answers: what each window tells the manager (its owner, its type, its
// modal state, an undecorated frame) and what the manager then does with it (an owned window
// kept above its owner after a click on the owner, the keyboard with the window clicked and
// with a new modal window and back with its owner's control afterwards, minimising, restoring
// and maximising through the manager, the program's own caption moving the window and its own
// buttons working, the program started again bringing the window to the front); a manager
// started after the window was shown leaving it undecorated; and a window destroyed by another
// program ending the program as a lost X server does (status 1, its handler run). Skipped with
// a message where Xvfb or openbox is missing.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/display/Display.h"
#include "platform/gdi/WinGdi.h"
#include "platform/testing/ChildProcesses.h"
#include "platform/testing/Pictures.h"
#include "platform/testing/Processes.h"
#include "platform/testing/Synthetic.h"
#include "platform/testing/Watchdog.h"
#include "platform/testing/XServerInput.h"
#include "platform/user/ProcessRegistry.h"
#include "platform/user/WinUser.h"

// Last: Xlib's macros must not meet the platform's headers.
#include "platform/testing/XConnection.h"
#include "platform/testing/WindowManager.h"
#include <X11/Xatom.h>
#include <X11/Xutil.h>

namespace {

namespace pt = platform::testing;
using namespace std::chrono_literals;

constexpr const char* kChild = "BRANTWELL_SDL_WM_CHILD";

// The test's own look at the server, as a window manager or a task bar has it.
class Look {
 public:
  Look() : m_x(getenv("DISPLAY") ? getenv("DISPLAY") : "") {}
  bool Usable() const { return m_x.Get() != nullptr; }
  ::Display* Get() const { return m_x.Get(); }
  Atom A(const char* name) const { return XInternAtom(m_x, name, False); }

  // The client window named `title` anywhere under the root (a manager puts it in a frame).
  ::Window Find(const std::string& title) {
    const ::Window found = pt::FindNamedWindow(m_x, title);
    m_x.TakeError();
    return found;
  }

  std::vector<long> Longs(::Window window, const char* property) {
    std::vector<long> out;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(m_x, window, A(property), 0, 64, False, AnyPropertyType, &type, &format, &count, &after,
                           &data) == Success &&
        data && format == 32)
      out.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count);
    if (data) XFree(data);
    m_x.TakeError();
    return out;
  }
  bool Has(::Window window, const char* property, const char* atom) {
    for (long value : Longs(window, property))
      if (static_cast<Atom>(value) == A(atom)) return true;
    return false;
  }
  std::string Type(::Window window) {
    const auto types = Longs(window, "_NET_WM_WINDOW_TYPE");
    if (types.empty()) return "(none)";
    char* name = XGetAtomName(m_x, static_cast<Atom>(types.front()));
    std::string out = name ? name : "?";
    if (name) XFree(name);
    return out;
  }
  ::Window TransientFor(::Window window) {
    ::Window owner = 0;
    const bool has = XGetTransientForHint(m_x, window, &owner);
    m_x.TakeError();
    return has ? owner : 0;
  }
  // The root's child that holds `window` (its frame under a manager, else the window).
  ::Window Frame(::Window window) {
    for (int depth = 0; window && depth < 16; ++depth) {
      ::Window root = 0, parent = 0, *children = nullptr;
      unsigned count = 0;
      if (!XQueryTree(m_x, window, &root, &parent, &children, &count)) return 0;
      if (children) XFree(children);
      if (parent == root) return window;
      window = parent;
    }
    return 0;
  }
  // The place of the root's child in the stacking order, bottom 0; -1 when it is not there.
  int StackPlace(::Window frame) {
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    int place = -1;
    if (XQueryTree(m_x, DefaultRootWindow(Get()), &root, &parent, &children, &count))
      for (unsigned i = 0; i < count; ++i)
        if (children[i] == frame) place = static_cast<int>(i);
    if (children) XFree(children);
    return place;
  }
  ::Window Focus() {
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(m_x, &focus, &revert);
    return focus;
  }
  // ICCCM's WM_STATE: 1 normal, 3 iconic, 0 withdrawn (or none).
  long WmState(::Window window) {
    const auto state = Longs(window, "WM_STATE");
    return state.empty() ? 0 : state.front();
  }
  // A message to the root as a task bar or a pager sends it about `window`.
  void Ask(::Window window, const char* type, long l0, long l1 = 0, long l2 = 0, long l3 = 0) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = A(type);
    e.xclient.format = 32;
    e.xclient.data.l[0] = l0;
    e.xclient.data.l[1] = l1;
    e.xclient.data.l[2] = l2;
    e.xclient.data.l[3] = l3;
    XSendEvent(m_x, DefaultRootWindow(Get()), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XFlush(m_x);
  }
  // From now on the requests clients send the window manager (client messages to the root) are
  // heard here too.
  void HearRequests() {
    XSelectInput(m_x, DefaultRootWindow(Get()), SubstructureNotifyMask);
    XSync(m_x, False);
  }
  // Whether a client asked the manager `type` about `window` with the first two words `l0`, `l1`
  // since HearRequests (the requests read are kept).
  bool Asked(::Window window, const char* type, long l0, long l1) {
    XEvent event;
    while (XCheckTypedEvent(m_x, ClientMessage, &event)) m_requests.push_back(event.xclient);
    for (const XClientMessageEvent& request : m_requests)
      if (request.window == window && request.message_type == A(type) && request.data.l[0] == l0 &&
          request.data.l[1] == l1)
        return true;
    return false;
  }
  // A manager that ended may leave the root's property behind.
  bool ManagerRuns() { return pt::ScopedWindowManager::Managing(Get()); }
  // Whether no other client holds the pointer, or the keyboard (this connection can take it).
  bool PointerFree() {
    if (XGrabPointer(m_x, DefaultRootWindow(Get()), False, 0, GrabModeAsync, GrabModeAsync, 0, 0, CurrentTime) !=
        GrabSuccess)
      return false;
    XUngrabPointer(m_x, CurrentTime);
    XSync(m_x, False);
    return true;
  }
  bool KeyboardFree() {
    if (XGrabKeyboard(m_x, DefaultRootWindow(Get()), False, GrabModeAsync, GrabModeAsync, CurrentTime) != GrabSuccess)
      return false;
    XUngrabKeyboard(m_x, CurrentTime);
    XSync(m_x, False);
    return true;
  }
  int TakeError() { return m_x.TakeError(); }

 private:
  pt::XConnection m_x;
  std::vector<XClientMessageEvent> m_requests;
};

// A window manager on the test's server (openbox unless the child is told fluxbox), its home a
// scratch folder of the test's, ended with the test.
using Kind = pt::ScopedWindowManager::Kind;
struct Manager {
  explicit Manager(const std::string& display, Kind kind = Kind::Openbox)
      : home(std::filesystem::temp_directory_path() /
             (std::string("sdl-wm-") + pt::ScopedWindowManager::Program(kind) + "-" + std::to_string(getpid()))),
        manager(display, home.path, std::chrono::seconds(60), pt::ScopedWindowManager::Start::Fresh, kind) {}
  pt::ScratchFolder home;
  pt::ScopedWindowManager manager;
};

bool Needs(Kind kind, std::string* why) {
  for (const char* program : {"Xvfb", pt::ScopedWindowManager::Program(kind)}) {
    if (pt::OnPath(program)) continue;
    *why = std::string(program) + " is missing: the checks under a window manager are skipped";
    return false;
  }
  return true;
}

// The child halves under the window manager `kind`; then, after openbox, the bare server's.
void RunUnder(Kind kind) {
  std::string why;
  if (!Needs(kind, &why)) GTEST_SKIP() << why;
  pt::Watchdog watchdog(std::chrono::seconds(400));
  pt::ScopedXvfb server("1280x800x24");
  ASSERT_FALSE(server.Display().empty()) << "Xvfb did not come up";
  if (!pt::XServerInput(server.Display()).Usable())
    GTEST_SKIP() << "the XTEST extension or libXtst is missing: the checks under a window manager are skipped";
  const std::string display = "DISPLAY=" + server.Display();
  const std::string program = pt::ScopedWindowManager::Program(kind);
  {
    setenv("DISPLAY", server.Display().c_str(), 1);
    Manager manager(server.Display(), kind);
    ASSERT_TRUE(manager.manager.Running()) << program << " did not take the screen";
    EXPECT_TRUE(pt::RunChildTests("SdlUnderWmChild.*",
                                  {display, "BRANTWELL_DISPLAY=sdl", std::string(kChild) + "=" + program}));
  }
  if (kind != Kind::Openbox) return;
  // The bare server again: a manager that comes after the windows, and a window destroyed by
  // another program.
  EXPECT_TRUE(pt::RunChildTests("SdlLaterWmChild.*:SdlOutsideChild.*",
                                {display, "BRANTWELL_DISPLAY=sdl", std::string(kChild) + "=bare"}));
}

TEST(SdlUnderWindowManager, UnderOpenbox) {
  if (getenv(kChild)) GTEST_SKIP() << "runs the child half only";
  RunUnder(Kind::Openbox);
}

TEST(SdlUnderWindowManager, UnderFluxbox) {
  if (getenv(kChild)) GTEST_SKIP() << "runs the child half only";
  RunUnder(Kind::Fluxbox);
}

LRESULT Proc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }

void Register(WNDPROC proc, const char16_t* name, COLORREF background) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = proc;
  wc.lpszClassName = name;
  wc.hbrBackground = CreateSolidBrush(background);
  RegisterClassW(&wc);
}

void RegisterPlain() {
  static bool done = false;
  if (done) return;
  Register(Proc, u"SdlUnderWm", RGB(40, 120, 200));
  done = true;
}

HWND Make(const char16_t* title, DWORD style, DWORD exStyle, RECT at, HWND owner) {
  RegisterPlain();
  return CreateWindowExW(exStyle, u"SdlUnderWm", title, style, at.left, at.top, at.right - at.left, at.bottom - at.top,
                         owner, nullptr, nullptr, nullptr);
}

void Settle(int ms = 300) {
  pt::RunUntilIdle();
  pt::RunUntil([] { return false; }, ms);
}

// Runs the program's loop until `done`, with a generous limit for a busy machine. The loop runs
// dry between two looks (a look at the server takes a while, and the loop shows the windows
// only when it runs out of messages).
bool Until(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (true) {
    pt::RunUntilIdle();
    if (done()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
}

// Waits until a window the program has just shown has the keyboard (a manager gives it to a
// window it maps, and the program asks for it once the server shows the window), and lets the
// program's loop take what the server told it meanwhile, so that the program's own request for
// the keyboard has reached the server before the test goes on: one made later would take the
// keyboard from another program's window the test maps next, and raise the window above it.
bool ShownWithTheKeyboard(Look& look, ::Window window) {
  if (!Until([&] { return look.Focus() == window; })) return false;
  pt::RunUntilIdle();
  return true;
}

constexpr DWORD kFramed = WS_POPUP | WS_CAPTION | WS_SYSMENU;

void SavePicture(const std::string& name) {
  pt::XServerInput screen;
  const pt::Image image = screen.Screen();
  const std::string path = std::string(getenv("BRANTWELL_TEST_OUTPUT") ? getenv("BRANTWELL_TEST_OUTPUT") : "/tmp") + "/" + name;
  if (!image.pixels.empty()) pt::SavePng(image, path);
}

// The program's windows as the manager has them: the main window ordinary and on the task bar,
// the job window (owned, with a minimise box) ordinary, transient and on the task bar too, a
// message box a modal dialog of the job window, every managed one undecorated and where the
// program put it; a combo box's list, a drop-down and a tip passing the manager by. A click on
// the main window leaves the job window and the box above it, the box with the keyboard, and
// the list, the drop-down and the tip above them all; the box gone and the main window enabled,
// the job window is no longer modal.
TEST(SdlUnderWmChild, EachWindowTellsTheManagerWhatItIs) {
  if (!getenv(kChild)) GTEST_SKIP() << "the X half of SdlUnderWindowManager";
  pt::Watchdog watchdog(std::chrono::seconds(120));
  Look look;
  ASSERT_TRUE(look.Usable());
  std::string error;
  ASSERT_TRUE(platform::display::StartDisplay(&error)) << error;
  HWND main = Make(u"wm main", kFramed | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_VISIBLE, 0, {60, 60, 760, 560}, nullptr);
  Settle();
  HWND job = Make(u"wm job", kFramed | WS_MINIMIZEBOX, 0, {120, 120, 520, 420}, main);
  ShowWindow(job, SW_SHOW);
  EnableWindow(main, FALSE);
  HWND box = Make(u"wm box", kFramed, WS_EX_DLGMODALFRAME, {200, 200, 460, 330}, job);
  // Shaped, as the skinned boxes are: SDL makes such a window off the screen.
  SetWindowRgn(box, CreateRoundRectRgn(0, 0, 261, 131, 8, 8), FALSE);
  ShowWindow(box, SW_SHOW);
  EnableWindow(job, FALSE);
  HWND drop = Make(u"wm drop", WS_POPUP | WS_BORDER | WS_VISIBLE, WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, {130, 450, 330, 540},
                   main);
  // A combo box's list: a captionless popup of its owner's, kept on top, never activated.
  HWND list = Make(u"wm list", WS_POPUP | WS_BORDER | WS_VISIBLE, WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE,
                   {560, 440, 700, 520}, main);
  HWND tip = Make(u"wm tip", WS_POPUP | WS_BORDER | WS_VISIBLE, WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE,
                  {400, 470, 500, 490}, main);
  ::Window xMain = 0, xJob = 0, xBox = 0, xList = 0, xDrop = 0, xTip = 0;
  ASSERT_TRUE(Until([&] {
    xMain = look.Find("wm main"), xJob = look.Find("wm job"), xBox = look.Find("wm box"), xList = look.Find("wm list");
    xDrop = look.Find("wm drop"), xTip = look.Find("wm tip");
    return xMain && xJob && xBox && xList && xDrop && xTip && look.WmState(xBox) == NormalState;
  })) << "the windows were not all managed: " << xMain << " " << xJob << " " << xBox << " " << xDrop << " " << xTip
      << ", the box's state " << look.WmState(xBox);
  Settle();

  struct Expected {
    ::Window window;
    const char* name;
    const char* type;
    ::Window owner;
    bool modal, listed;
    POINT at;
  };
  for (const Expected& e : {Expected{xMain, "main", "_NET_WM_WINDOW_TYPE_NORMAL", 0, false, true, {60, 60}},
                            Expected{xJob, "job", "_NET_WM_WINDOW_TYPE_NORMAL", xMain, true, true, {120, 120}},
                            Expected{xBox, "box", "_NET_WM_WINDOW_TYPE_DIALOG", xJob, true, false, {200, 200}}}) {
    SCOPED_TRACE(e.name);
    pt::XServerInput::Place place;
    EXPECT_TRUE(pt::XServerInput().WindowPlace(e.window, &place));
    EXPECT_EQ(place.x, e.at.x) << "the manager leaves it where the program put it";
    // fluxbox may map a window of a program whose windows name a group leader one title bar
    // lower than asked, as if it framed it with a bar it then takes away.
    if (std::string(getenv(kChild)) == "fluxbox") {
      EXPECT_GE(place.y, e.at.y);
      EXPECT_LE(place.y, e.at.y + 24);
    } else {
      EXPECT_EQ(place.y, e.at.y);
    }
    EXPECT_EQ(look.Type(e.window), e.type);
    EXPECT_EQ(look.TransientFor(e.window), e.owner);
    EXPECT_EQ(look.Has(e.window, "_NET_WM_STATE", "_NET_WM_STATE_MODAL"), e.modal);
    EXPECT_EQ(look.Has(e.window, "_NET_WM_STATE", "_NET_WM_STATE_SKIP_TASKBAR"), !e.listed);
    const auto motif = look.Longs(e.window, "_MOTIF_WM_HINTS");
    ASSERT_GE(motif.size(), 3u);
    EXPECT_TRUE(motif[0] & 2) << "the decorations field counts";
    EXPECT_EQ(motif[2], 0) << "no decorations";
    // What the manager made of it: no frame of its own around ours.
    EXPECT_EQ(look.Longs(e.window, "_NET_FRAME_EXTENTS"), (std::vector<long>{0, 0, 0, 0}));
  }
  for (::Window passing : {xList, xDrop, xTip}) {
    XWindowAttributes attributes{};
    ASSERT_TRUE(XGetWindowAttributes(look.Get(), passing, &attributes));
    EXPECT_TRUE(attributes.override_redirect) << "lists, drop-downs and tips pass the manager by";
    EXPECT_EQ(look.TransientFor(passing), 0u);
  }
  SavePicture("sdl-under-openbox.png");

  // A click on the main window (where nothing covers it) leaves the job window and the box above.
  pt::XServerInput hand;
  ASSERT_TRUE(hand.Usable());
  hand.Click(730, 540);
  Settle(500);
  const int mainPlace = look.StackPlace(look.Frame(xMain));
  EXPECT_GT(look.StackPlace(look.Frame(xJob)), mainPlace);
  EXPECT_GT(look.StackPlace(look.Frame(xBox)), look.StackPlace(look.Frame(xJob)));
  EXPECT_TRUE(Until([&] { return look.Focus() == xBox; })) << "the box keeps the keyboard";
  EXPECT_EQ(GetActiveWindow(), box);
  // The list, the drop-down and the tip stay above every window of the program, in the
  // program's order (the tip, made last, on top), however the manager stacked its windows: after
  // the click, and after a task bar raised the main window.
  const auto popupsOnTop = [&] {
    const int list = look.StackPlace(xList), drop = look.StackPlace(xDrop), tip = look.StackPlace(xTip);
    for (::Window managed : {xMain, xJob, xBox})
      if (look.StackPlace(look.Frame(managed)) > std::min(list, drop)) return false;
    return tip > drop && tip > list;
  };
  EXPECT_TRUE(Until(popupsOnTop)) << "after the click: list " << look.StackPlace(xList) << ", drop " << look.StackPlace(xDrop) << ", tip "
                                  << look.StackPlace(xTip) << ", main " << look.StackPlace(look.Frame(xMain));
  look.Ask(xMain, "_NET_ACTIVE_WINDOW", 2, CurrentTime);
  Settle(500);
  EXPECT_TRUE(Until(popupsOnTop)) << "after the main window was raised: list " << look.StackPlace(xList) << ", drop "
                                  << look.StackPlace(xDrop) << ", tip "
                                  << look.StackPlace(xTip) << ", main " << look.StackPlace(look.Frame(xMain));

  // The box ends: the job window has the keyboard again.
  EnableWindow(job, TRUE);
  DestroyWindow(box);
  SetActiveWindow(job);
  EXPECT_TRUE(Until([&] { return look.Focus() == xJob; })) << "the job window has the keyboard back";
  // The job ends its modal state: the manager is asked to drop it (a manager may keep it, as
  // fluxbox does: the request is what the program owes it), and openbox drops it.
  look.HearRequests();
  EnableWindow(main, TRUE);
  EXPECT_TRUE(Until([&] {
    return look.Asked(xJob, "_NET_WM_STATE", 0, static_cast<long>(look.A("_NET_WM_STATE_MODAL")));
  })) << "the manager was not asked to drop the modal state";
  if (std::string(getenv(kChild)) == "openbox")
    EXPECT_TRUE(Until([&] { return !look.Has(xJob, "_NET_WM_STATE", "_NET_WM_STATE_MODAL"); }));
  DestroyWindow(tip);
  DestroyWindow(list);
  DestroyWindow(drop);
  DestroyWindow(job);
  DestroyWindow(main);
  pt::RunUntilIdle();
  platform::display::StopDisplay();
}

// A click into a window gives it the keyboard; a new modal window takes it, and gives it back
// to the owner, whose control that had it (as a form puts it back) gets the keys again.
std::u16string g_typed;
HWND g_field = nullptr;
std::map<HWND, int> g_clicks;  // the clicks each form has handled

LRESULT FieldProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_CHAR) g_typed += static_cast<char16_t>(w);
  return DefWindowProcW(h, m, w, l);
}

LRESULT FormProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_LBUTTONUP) ++g_clicks[h];
  if (m == WM_ACTIVATE && LOWORD(w) != WA_INACTIVE && g_field && GetParent(g_field) == h) {
    SetFocus(g_field);
    return 0;
  }
  return DefWindowProcW(h, m, w, l);
}

TEST(SdlUnderWmChild, TheKeyboardFollowsClicksAndModalWindows) {
  if (!getenv(kChild)) GTEST_SKIP() << "the X half of SdlUnderWindowManager";
  pt::Watchdog watchdog(std::chrono::seconds(120));
  Look look;
  std::string error;
  ASSERT_TRUE(platform::display::StartDisplay(&error)) << error;
  Register(FormProc, u"SdlUnderWmForm", RGB(200, 200, 200));
  Register(FieldProc, u"SdlUnderWmField", RGB(255, 255, 255));
  HWND left = CreateWindowExW(0, u"SdlUnderWmForm", u"wm left", kFramed | WS_VISIBLE, 40, 40, 400, 300, nullptr, nullptr,
                              nullptr, nullptr);
  g_field = CreateWindowExW(0, u"SdlUnderWmField", u"", WS_CHILD | WS_VISIBLE | WS_BORDER, 20, 40, 200, 24, left, nullptr,
                            nullptr, nullptr);
  ASSERT_TRUE(g_field);
  HWND field = g_field;
  HWND right = CreateWindowExW(0, u"SdlUnderWmForm", u"wm right", kFramed | WS_VISIBLE, 500, 40, 400, 300, nullptr, nullptr,
                               nullptr, nullptr);
  ::Window xLeft = 0, xRight = 0;
  ASSERT_TRUE(Until([&] {
    xLeft = look.Find("wm left"), xRight = look.Find("wm right");
    return xLeft && xRight && look.WmState(xLeft) == NormalState && look.WmState(xRight) == NormalState;
  }));
  pt::XServerInput hand;
  ASSERT_TRUE(hand.Usable());
  // Each click handled before the next step: the manager may have given a window the keyboard
  // before the program read the click (the window last shown has it already), and a click read
  // later would activate its window again.
  hand.Click(700, 200);
  EXPECT_TRUE(Until([&] { return g_clicks[right] == 1 && look.Focus() == xRight && GetActiveWindow() == right; }));
  hand.Click(100, 200);
  EXPECT_TRUE(Until([&] { return g_clicks[left] == 1 && look.Focus() == xLeft && GetActiveWindow() == left; }));
  ASSERT_EQ(GetFocus(), field);

  // A modal box of the left window, as a message box shows.
  EnableWindow(left, FALSE);
  HWND box = Make(u"wm modal", kFramed, WS_EX_DLGMODALFRAME, {120, 120, 380, 250}, left);
  ShowWindow(box, SW_SHOW);
  ::Window xBox = 0;
  EXPECT_TRUE(Until([&] { return (xBox = look.Find("wm modal")) && look.Focus() == xBox && GetActiveWindow() == box; }))
      << "the new modal window has the keyboard: X focus " << look.Focus() << " (box " << xBox << ", left " << xLeft
      << "), active " << GetActiveWindow() << " (box " << box << ")";
  hand.Click(300, 300);  // on its owner: the box keeps it
  Settle(500);
  EXPECT_EQ(look.Focus(), xBox);
  const ::Window boxFrame = look.Frame(xBox);
  EnableWindow(left, TRUE);
  DestroyWindow(box);
  SetActiveWindow(left);
  EXPECT_TRUE(Until([&] { return look.Focus() == xLeft && GetFocus() == field; }))
      << "back with the owner's field: focus " << look.Focus() << " (left " << xLeft << "), control " << GetFocus()
      << " (field " << field << ")";
  // The manager gives the owner the keyboard too when it lets the box go, which may be a moment
  // after the program did (for that moment the keyboard is the manager's, and a key typed then
  // is lost, as it is to any program): the keys come once the manager has taken its frame away
  // and the focus is with the owner.
  ASSERT_TRUE(Until([&] { return look.StackPlace(boxFrame) < 0 && look.Focus() == xLeft && GetFocus() == field; }))
      << "the box's frame stays: " << look.StackPlace(boxFrame);
  hand.Type("ok");
  EXPECT_TRUE(Until([&] { return g_typed == u"ok"; }))
      << "keys reach the field: '" << std::string(g_typed.begin(), g_typed.end()) << "', X focus " << look.Focus()
      << " (left " << xLeft << "), active " << GetActiveWindow() << " (left " << left << "), control " << GetFocus()
      << " (field " << field << ")";
  DestroyWindow(right);
  DestroyWindow(left);
  g_field = nullptr;
  pt::RunUntilIdle();
  platform::display::StopDisplay();
}

// A press on the window drops a combo box's list (kept on top, never activated), as a combo box
// does on the press.
HWND g_dropped = nullptr;

LRESULT OpenerProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_LBUTTONDOWN && !g_dropped)
    g_dropped = Make(u"wm list", WS_POPUP | WS_BORDER | WS_VISIBLE, WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE,
                     {80, 300, 280, 460}, h);
  return DefWindowProcW(h, m, w, l);
}

// A drop-down shown over a window stays above it when the manager raises that window, and
// above a window of the program's that the manager raises over it; a combo box's list dropped
// by a press on a window behind another (filling the screen) stays above both, though the
// manager raises the window for the press after the list came.
TEST(SdlUnderWmChild, DropDownsStayAboveTheWindowsTheManagerRaises) {
  if (!getenv(kChild)) GTEST_SKIP() << "the X half of SdlUnderWindowManager";
  pt::Watchdog watchdog(std::chrono::seconds(120));
  Look look;
  std::string error;
  ASSERT_TRUE(platform::display::StartDisplay(&error)) << error;
  Register(OpenerProc, u"SdlUnderWmOpener", RGB(90, 160, 90));
  HWND main = CreateWindowExW(0, u"SdlUnderWmOpener", u"wm main", kFramed | WS_VISIBLE, 60, 60, 700, 500, nullptr, nullptr,
                              nullptr, nullptr);
  HWND other = Make(u"wm other", kFramed | WS_VISIBLE, 0, {400, 100, 900, 500}, nullptr);
  // Whatever fails below, the windows go and the display ends before the next test.
  struct Ending {
    HWND main, other;
    ~Ending() {
      for (HWND window : {g_dropped, other, main})
        if (window && IsWindow(window)) DestroyWindow(window);
      g_dropped = nullptr;
      pt::RunUntilIdle();
      platform::display::StopDisplay();
    }
  } ending{main, other};
  ::Window xMain = 0, xOther = 0;
  ASSERT_TRUE(Until([&] {
    xMain = look.Find("wm main"), xOther = look.Find("wm other");
    return xMain && xOther && look.WmState(xMain) == NormalState && look.WmState(xOther) == NormalState;
  }));
  pt::XServerInput hand;
  ASSERT_TRUE(hand.Usable());
  // The other window in front, as a task bar brings it, and staying there: the manager may
  // still be stacking the two new windows (and a click right after they came may reach a
  // window before the manager watches its clicks).
  const auto otherInFront = [&] { return look.StackPlace(look.Frame(xOther)) > look.StackPlace(look.Frame(xMain)); };
  for (int asked = 0; asked < 5; ++asked) {
    look.Ask(xOther, "_NET_ACTIVE_WINDOW", 2, CurrentTime);
    if (!Until(otherInFront, 5s)) continue;
    Settle(500);
    if (otherInFront()) break;
  }
  ASSERT_TRUE(otherInFront())
      << "other " << xOther << " frame " << look.Frame(xOther) << " at " << look.StackPlace(look.Frame(xOther)) << ", main "
      << xMain << " frame " << look.Frame(xMain) << " at " << look.StackPlace(look.Frame(xMain)) << ", focus " << look.Focus()
      << ", states " << look.Longs(xOther, "_NET_WM_STATE").size() << "/" << look.Longs(xMain, "_NET_WM_STATE").size();
  Settle(300);
  // Under the other window's corner, as a list dropped from a combo box near it.
  HWND drop = Make(u"wm drop", WS_POPUP | WS_BORDER | WS_VISIBLE, WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, {300, 380, 500, 540},
                   main);
  ::Window xDrop = 0;
  ASSERT_TRUE(Until([&] { return (xDrop = look.Find("wm drop")) != 0; }));
  const auto dropOnTop = [&] {
    return look.StackPlace(xDrop) > look.StackPlace(look.Frame(xMain)) &&
           look.StackPlace(xDrop) > look.StackPlace(look.Frame(xOther));
  };
  ASSERT_TRUE(Until(dropOnTop));
  // A click on the main window: the manager raises it.
  hand.Click(100, 150);
  ASSERT_TRUE(Until([&] { return look.StackPlace(look.Frame(xMain)) > look.StackPlace(look.Frame(xOther)); }));
  Settle(300);
  EXPECT_TRUE(Until(dropOnTop)) << "after a click on its window: drop " << look.StackPlace(xDrop) << ", main "
                                << look.StackPlace(look.Frame(xMain)) << ", other " << look.StackPlace(look.Frame(xOther));
  // A task bar raising the other window over it.
  look.Ask(xOther, "_NET_ACTIVE_WINDOW", 2, CurrentTime);
  ASSERT_TRUE(Until([&] { return look.StackPlace(look.Frame(xOther)) > look.StackPlace(look.Frame(xMain)); }));
  Settle(300);
  EXPECT_TRUE(Until(dropOnTop)) << "after the other window was raised: drop " << look.StackPlace(xDrop) << ", main "
                                << look.StackPlace(look.Frame(xMain)) << ", other " << look.StackPlace(look.Frame(xOther));
  DestroyWindow(drop);

  // The list: the main window filling the screen (a manager puts such a window above those kept
  // on top while it has the keyboard) and the other window in front, then a press on the main
  // window beside it.
  SetWindowPos(main, nullptr, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
               SWP_NOZORDER | SWP_NOACTIVATE);
  ASSERT_TRUE(Until([&] {
    pt::XServerInput::Place place;
    return pt::XServerInput().WindowPlace(xMain, &place) && place.x == 0 && place.y == 0;
  }));
  look.Ask(xOther, "_NET_ACTIVE_WINDOW", 2, CurrentTime);
  ASSERT_TRUE(Until([&] { return look.StackPlace(look.Frame(xOther)) > look.StackPlace(look.Frame(xMain)); }));
  Settle(300);
  hand.Click(150, 200);
  ::Window xList = 0;
  ASSERT_TRUE(Until([&] { return (xList = look.Find("wm list")) != 0; }));
  XWindowAttributes attributes{};
  ASSERT_TRUE(XGetWindowAttributes(look.Get(), xList, &attributes));
  EXPECT_TRUE(attributes.override_redirect) << "the list passes the manager by";
  EXPECT_FALSE(look.Has(xMain, "_NET_WM_STATE", "_NET_WM_STATE_ABOVE"));
  ASSERT_TRUE(Until([&] { return look.StackPlace(look.Frame(xMain)) > look.StackPlace(look.Frame(xOther)); }));
  Settle(300);
  EXPECT_TRUE(Until([&] {
    const int list = look.StackPlace(xList);
    return list > look.StackPlace(look.Frame(xMain)) && list > look.StackPlace(look.Frame(xOther));
  })) << "the list is behind: list " << look.StackPlace(xList) << ", main " << look.StackPlace(look.Frame(xMain))
      << ", other " << look.StackPlace(look.Frame(xOther));
  SavePicture("sdl-dropped-list-under-openbox.png");
}

// A drop-down that holds the mouse, as an open combo box's list or menu does: a press
// anywhere closes it (its place on the screen as the press was made), and it lets the mouse go.
std::vector<POINT> g_heldPresses;  // where presses reached the drop-down, on the screen
std::map<HWND, int> g_presses;     // the presses each window has handled

LRESULT HeldProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_MOUSEACTIVATE) return MA_NOACTIVATE;
  if (m == WM_LBUTTONDOWN) {
    POINT at{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
    ClientToScreen(h, &at);
    g_heldPresses.push_back(at);
    ReleaseCapture();
    DestroyWindow(h);
    return 0;
  }
  return DefWindowProcW(h, m, w, l);
}

LRESULT CountingProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_LBUTTONDOWN) ++g_presses[h];
  return DefWindowProcW(h, m, w, l);
}

// While a drop-down of the program holds the mouse the desktop's pointer and keyboard are the
// program's, whatever the manager: a press on another program's window reaches the drop-down,
// where it was made, and not that program; once it has let the mouse go the desktop has them
// back, and the next click on the program's window is that window's.
TEST(SdlUnderWmChild, ADropDownHoldingTheMouseHoldsTheDesktopsPointerAndKeyboard) {
  if (!getenv(kChild)) GTEST_SKIP() << "the X half of SdlUnderWindowManager";
  pt::Watchdog watchdog(std::chrono::seconds(120));
  Look look;
  std::string error;
  ASSERT_TRUE(platform::display::StartDisplay(&error)) << error;
  Register(CountingProc, u"SdlUnderWmCounting", RGB(200, 200, 200));
  Register(HeldProc, u"SdlUnderWmHeld", RGB(250, 250, 200));
  HWND main = CreateWindowExW(0, u"SdlUnderWmCounting", u"wm held", kFramed | WS_VISIBLE, 40, 40, 600, 500, nullptr,
                              nullptr, nullptr, nullptr);
  ::Window xMain = 0;
  ASSERT_TRUE(Until([&] { return (xMain = look.Find("wm held")) && look.WmState(xMain) == NormalState; }));
  ASSERT_TRUE(ShownWithTheKeyboard(look, xMain)) << "the shown window did not get the keyboard";
  // Another program's window beside it, which hears its presses.
  ::Display* d = look.Get();
  const ::Window other = XCreateSimpleWindow(d, DefaultRootWindow(d), 800, 100, 400, 400, 0, 0, 0xFFFFFF);
  XStoreName(d, other, "another program");
  XSelectInput(d, other, ButtonPressMask);
  XMapWindow(d, other);
  XFlush(d);
  // The manager gives it the keyboard as it maps it: the click below takes it back.
  ASSERT_TRUE(Until([&] { return look.WmState(other) == NormalState && look.Focus() == other; }));
  pt::XServerInput hand;
  ASSERT_TRUE(hand.Usable());
  hand.Click(300, 300);
  ASSERT_TRUE(Until([&] { return g_presses[main] == 1 && look.Focus() == xMain && GetActiveWindow() == main; }))
      << "presses " << g_presses[main] << ", X focus " << look.Focus() << " (main " << xMain << ", other " << other
      << "), active " << GetActiveWindow() << " (main " << main << ")";
  Settle(300);

  HWND held = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, u"SdlUnderWmHeld", u"wm drop held",
                              WS_POPUP | WS_BORDER | WS_VISIBLE, 100, 300, 200, 160, main, nullptr, nullptr, nullptr);
  SetCapture(held);
  EXPECT_TRUE(Until([&] { return !look.PointerFree() && !look.KeyboardFree(); }))
      << "the pointer and the keyboard are not held: pointer free " << look.PointerFree() << ", keyboard free "
      << look.KeyboardFree();
  hand.Click(1000, 300);
  EXPECT_TRUE(Until([&] { return !IsWindow(held); })) << "the press elsewhere did not reach the drop-down";
  ASSERT_EQ(g_heldPresses.size(), 1u);
  EXPECT_EQ(g_heldPresses[0].x, 1000);
  EXPECT_EQ(g_heldPresses[0].y, 300);
  EXPECT_TRUE(Until([&] { return look.PointerFree() && look.KeyboardFree(); })) << "the pointer and keyboard stay held";
  XEvent event;
  EXPECT_FALSE(XCheckWindowEvent(d, other, ButtonPressMask, &event)) << "the other program had the press too";
  hand.Click(300, 300);
  EXPECT_TRUE(Until([&] { return g_presses[main] == 2; })) << "the next click on the window was lost";
  if (IsWindow(held)) DestroyWindow(held);
  XDestroyWindow(d, other);
  XFlush(d);
  DestroyWindow(main);
  pt::RunUntilIdle();
  platform::display::StopDisplay();
}

// A window that goes on a press (a dialog closed by a double click in its list) while the
// program is busy: the button's release, which the server gave that window meanwhile, is read
// once it is gone. The next click on the window behind it is taken all the same.
std::atomic<bool> g_pressHandled{false}, g_released{false};

LRESULT ClosingProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_LBUTTONDOWN) {
    g_pressHandled = true;
    // Busy until the hand has let go of the button.
    for (int waited = 0; !g_released && waited < 10000; waited += 10) std::this_thread::sleep_for(10ms);
    DestroyWindow(h);
    return 0;
  }
  return DefWindowProcW(h, m, w, l);
}

TEST(SdlUnderWmChild, AClickRightAfterAWindowWentOnAPressIsTaken) {
  if (!getenv(kChild)) GTEST_SKIP() << "the X half of SdlUnderWindowManager";
  pt::Watchdog watchdog(std::chrono::seconds(120));
  Look look;
  std::string error;
  ASSERT_TRUE(platform::display::StartDisplay(&error)) << error;
  Register(CountingProc, u"SdlUnderWmCounting", RGB(200, 200, 200));
  Register(ClosingProc, u"SdlUnderWmClosing", RGB(200, 220, 250));
  HWND main = CreateWindowExW(0, u"SdlUnderWmCounting", u"wm behind", kFramed | WS_VISIBLE, 40, 40, 600, 500, nullptr,
                              nullptr, nullptr, nullptr);
  HWND dialog = CreateWindowExW(WS_EX_DLGMODALFRAME, u"SdlUnderWmClosing", u"wm closing", kFramed | WS_VISIBLE, 150, 150,
                                300, 200, main, nullptr, nullptr, nullptr);
  ::Window xDialog = 0;
  ASSERT_TRUE(Until([&] { return (xDialog = look.Find("wm closing")) && look.WmState(xDialog) == NormalState; }));
  Settle(300);
  pt::XServerInput hand;
  ASSERT_TRUE(hand.Usable());
  std::thread presser([&] {
    pt::XServerInput own;
    own.MoveTo(300, 300);
    own.Button(1, true);
    for (int waited = 0; !g_pressHandled && waited < 20000; waited += 10) std::this_thread::sleep_for(10ms);
    own.Button(1, false);
    g_released = true;
  });
  EXPECT_TRUE(Until([&] { return !IsWindow(dialog) && g_released; })) << "the press did not close the window";
  presser.join();
  Settle(300);
  hand.Click(500, 450);
  EXPECT_TRUE(Until([&] { return g_presses[main] == 1; })) << "the click after the window went was lost";
  DestroyWindow(main);
  pt::RunUntilIdle();
  platform::display::StopDisplay();
}

// Minimising asks the manager (WM_CHANGE_STATE) and the window is iconified; the manager
// restoring it (as a task bar does) restores the window; maximising and restoring are the
// manager's state too, and the manager maximising it maximises the window.
TEST(SdlUnderWmChild, MinimiseMaximiseAndRestoreGoThroughTheManager) {
  if (!getenv(kChild)) GTEST_SKIP() << "the X half of SdlUnderWindowManager";
  pt::Watchdog watchdog(std::chrono::seconds(120));
  Look look;
  std::string error;
  ASSERT_TRUE(platform::display::StartDisplay(&error)) << error;
  HWND main = Make(u"wm states", kFramed | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME | WS_VISIBLE, 0,
                   {100, 100, 600, 500}, nullptr);
  ::Window x = 0;
  ASSERT_TRUE(Until([&] { return (x = look.Find("wm states")) && look.WmState(x) == NormalState; }));

  ShowWindow(main, SW_MINIMIZE);
  EXPECT_TRUE(Until([&] { return look.WmState(x) == IconicState; })) << "the manager iconified it";
  EXPECT_TRUE(IsIconic(main));
  look.Ask(x, "_NET_ACTIVE_WINDOW", 2, CurrentTime);  // the task bar's button
  EXPECT_TRUE(Until([&] { return look.WmState(x) == NormalState && !IsIconic(main); })) << "restored from the task bar";
  look.Ask(x, "WM_CHANGE_STATE", IconicState);  // the manager's own iconify
  EXPECT_TRUE(Until([&] { return IsIconic(main) != FALSE; })) << "iconified by the manager";
  ShowWindow(main, SW_RESTORE);
  EXPECT_TRUE(Until([&] { return look.WmState(x) == NormalState; }))
      << "state " << look.WmState(x) << ", iconic " << IsIconic(main) << ", focus " << look.Focus();

  ShowWindow(main, SW_MAXIMIZE);
  EXPECT_TRUE(Until([&] {
    return look.Has(x, "_NET_WM_STATE", "_NET_WM_STATE_MAXIMIZED_VERT") &&
           look.Has(x, "_NET_WM_STATE", "_NET_WM_STATE_MAXIMIZED_HORZ");
  })) << "the manager has it maximised";
  ShowWindow(main, SW_RESTORE);
  EXPECT_TRUE(Until([&] { return !look.Has(x, "_NET_WM_STATE", "_NET_WM_STATE_MAXIMIZED_VERT"); }));
  Settle();
  RECT r{};
  GetWindowRect(main, &r);
  EXPECT_EQ(r.left, 100);
  EXPECT_EQ(r.right, 600);
  pt::XServerInput::Place place;
  EXPECT_TRUE(pt::XServerInput().WindowPlace(x, &place));
  EXPECT_EQ(place.x, 100) << "the place the manager restored it to";
  EXPECT_EQ(place.width, 500);
  look.Ask(x, "_NET_WM_STATE", 1, static_cast<long>(look.A("_NET_WM_STATE_MAXIMIZED_VERT")),
           static_cast<long>(look.A("_NET_WM_STATE_MAXIMIZED_HORZ")), 2);
  EXPECT_TRUE(Until([&] { return IsZoomed(main) != FALSE; })) << "maximised by the manager";
  look.Ask(x, "_NET_WM_STATE", 0, static_cast<long>(look.A("_NET_WM_STATE_MAXIMIZED_VERT")),
           static_cast<long>(look.A("_NET_WM_STATE_MAXIMIZED_HORZ")), 2);
  EXPECT_TRUE(Until([&] { return !IsZoomed(main); })) << "restored by the manager";
  DestroyWindow(main);
  pt::RunUntilIdle();
  platform::display::StopDisplay();
}

// The program's own frame under the manager: a drag by its caption (made at 100, 100, and
// wherever the manager put it) moves the window by the drag where the server shows it, and its
// own minimise and close buttons work.
void CheckOwnFrame(Look& look, HWND main, ::Window x) {
  pt::XServerInput hand;
  ASSERT_TRUE(hand.Usable());
  RECT start{};
  ASSERT_TRUE(GetWindowRect(main, &start));
  // A click into it first (a manager started later leaves the keyboard where it was).
  hand.Click(start.left + 200, start.top + 200);
  ASSERT_TRUE(Until([&] { return look.Focus() == x && GetActiveWindow() == main; }))
      << "the window has the keyboard: X focus " << look.Focus() << " (window " << x << "), active " << GetActiveWindow()
      << " (window " << main << ")";
  // The press starts the move loop inside its dispatch: the hand runs beside the loop.
  std::atomic<bool> released{false};
  const int pressX = start.left + 100, pressY = start.top + 10;
  std::thread mover([&] {
    hand.MoveTo(pressX, pressY);
    std::this_thread::sleep_for(100ms);
    hand.Button(1, true);
    for (int step = 1; step <= 20; ++step) {
      std::this_thread::sleep_for(12ms);
      hand.MoveTo(pressX + step * 5, pressY + step * 3);
    }
    std::this_thread::sleep_for(100ms);
    hand.Button(1, false);
    released = true;
  });
  pt::RunUntil([&] { return released.load() && GetCapture() == nullptr; }, 20000);
  mover.join();
  const int movedX = start.left + 100, movedY = start.top + 60;
  RECT r{};
  EXPECT_TRUE(Until([&] { return GetWindowRect(main, &r) && r.left == movedX && r.top == movedY; }))
      << "the window is at " << r.left << ", " << r.top << ", not " << movedX << ", " << movedY;
  pt::XServerInput::Place place;
  EXPECT_TRUE(Until([&] { return hand.WindowPlace(x, &place) && place.x == movedX && place.y == movedY; }))
      << "the server shows it at " << place.x << ", " << place.y;

  // The caption's own buttons, found where the frame answers for them.
  auto button = [&](LRESULT part) {
    GetWindowRect(main, &r);
    for (int bx = r.right - 1; bx > r.left; --bx)
      for (int by = r.top; by < r.top + 30; ++by)
        if (SendMessageW(main, WM_NCHITTEST, 0, MAKELPARAM(bx, by)) == part) return POINT{bx - 4, by + 4};
    return POINT{-1, -1};
  };
  const POINT minimise = button(HTMINBUTTON);
  ASSERT_GE(minimise.x, 0);
  hand.Click(minimise.x, minimise.y);
  EXPECT_TRUE(Until([&] { return IsIconic(main) && look.WmState(x) == IconicState; })) << "minimised by its button";
  look.Ask(x, "_NET_ACTIVE_WINDOW", 2, CurrentTime);  // the task bar's button
  EXPECT_TRUE(Until([&] { return !IsIconic(main) && look.WmState(x) == NormalState; }));
  Settle();
  const POINT close = button(HTCLOSE);
  ASSERT_GE(close.x, 0);
  hand.Click(close.x, close.y);
  EXPECT_TRUE(Until([&] { return !IsWindow(main); })) << "closed by its button";
}

TEST(SdlUnderWmChild, TheProgramsOwnCaptionMovesAndItsButtonsWork) {
  if (!getenv(kChild)) GTEST_SKIP() << "the X half of SdlUnderWindowManager";
  pt::Watchdog watchdog(std::chrono::seconds(120));
  Look look;
  std::string error;
  ASSERT_TRUE(platform::display::StartDisplay(&error)) << error;
  HWND main = Make(u"wm caption", kFramed | WS_MINIMIZEBOX | WS_VISIBLE, 0, {100, 100, 500, 400}, nullptr);
  ::Window x = 0;
  ASSERT_TRUE(Until([&] { return (x = look.Find("wm caption")) && look.WmState(x) == NormalState; }));
  Settle();
  CheckOwnFrame(look, main, x);
  platform::display::StopDisplay();
}

// A request from outside the program (the program started again) brings its window to the
// front past another program's window that has the keyboard.
TEST(SdlUnderWmChild, ARequestFromOutsideActivatesTheWindow) {
  if (!getenv(kChild)) GTEST_SKIP() << "the X half of SdlUnderWindowManager";
  pt::Watchdog watchdog(std::chrono::seconds(120));
  Look look;
  // The per-user registry the second start looks in, in a runtime folder of the test's own.
  const pt::ScratchFolder run(std::filesystem::temp_directory_path() / ("sdl-wm-run-" + std::to_string(getpid())));
  std::filesystem::create_directories(run.path);
  std::filesystem::permissions(run.path, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
  setenv("XDG_RUNTIME_DIR", run.path.c_str(), 1);
  ASSERT_TRUE(platform::PublishTopLevelWindows());
  std::string error;
  ASSERT_TRUE(platform::display::StartDisplay(&error)) << error;
  HWND main = Make(u"wm front", kFramed | WS_VISIBLE, 0, {100, 100, 500, 400}, nullptr);
  ::Window x = 0;
  ASSERT_TRUE(Until([&] { return (x = look.Find("wm front")) && look.WmState(x) == NormalState; }));
  ASSERT_TRUE(ShownWithTheKeyboard(look, x)) << "the shown window did not get the keyboard";
  // Another program's window over ours, with the keyboard.
  ::Display* d = look.Get();
  ::Window other = XCreateSimpleWindow(d, DefaultRootWindow(d), 50, 50, 600, 500, 0, 0, 0xFFFFFF);
  XStoreName(d, other, "another program");
  XMapWindow(d, other);
  XFlush(d);
  ASSERT_TRUE(Until([&] {
    return (look.Focus() == other || look.Frame(look.Focus()) == look.Frame(other)) &&
           look.StackPlace(look.Frame(other)) > look.StackPlace(look.Frame(x));
  })) << "the manager did not give the other program's window the keyboard in front of ours: its place "
      << look.StackPlace(look.Frame(other)) << ", ours " << look.StackPlace(look.Frame(x));

  // The program started again finds this one and brings its window to the front, as the
  // program's start-up does.
  const pid_t second = pt::StartChild({pt::ThisProgram(), "--gtest_filter=SdlSecondStartChild.*"},
                                      {"BRANTWELL_SDL_WM_SECOND=1", kChild});
  ASSERT_GT(second, 0);
  std::optional<int> status;
  ASSERT_TRUE(pt::RunUntil([&] { return (status = pt::WaitForChild(second, 0ms)).has_value(); }, 60000))
      << "the second start did not end";
  EXPECT_EQ(*status, 0) << "the second start did not reach the window";
  EXPECT_TRUE(Until([&] { return look.Focus() == x; })) << "the window has the keyboard";
  EXPECT_GT(look.StackPlace(look.Frame(x)), look.StackPlace(look.Frame(other))) << "and is in front";
  XDestroyWindow(d, other);
  XFlush(d);
  DestroyWindow(main);
  pt::RunUntilIdle();
  platform::display::StopDisplay();
  platform::StopPublishingWindows();
}

// The second start of the program, for the test above.
TEST(SdlSecondStartChild, BringsTheFirstToTheFront) {
  if (!getenv("BRANTWELL_SDL_WM_SECOND")) GTEST_SKIP() << "started by ARequestFromOutsideActivatesTheWindow";
  const HWND first = FindWindowW(nullptr, u"wm front");
  ASSERT_TRUE(first) << "the first start's window was not found";
  ShowWindow(first, SW_RESTORE);
  EXPECT_TRUE(SetForegroundWindow(first));
}

// A manager that starts while the window is shown finds it undecorated and not transient for
// anything, and the window's own frame goes on working.
TEST(SdlLaterWmChild, AManagerStartedLaterLeavesTheWindowUndecorated) {
  if (!getenv(kChild)) GTEST_SKIP() << "the X half of SdlUnderWindowManager";
  pt::Watchdog watchdog(std::chrono::seconds(120));
  Look look;
  ASSERT_FALSE(look.ManagerRuns());
  std::string error;
  ASSERT_TRUE(platform::display::StartDisplay(&error)) << error;
  HWND main = Make(u"wm later", kFramed | WS_MINIMIZEBOX | WS_VISIBLE, 0, {100, 100, 500, 400}, nullptr);
  ::Window x = 0;
  ASSERT_TRUE(Until([&] { return (x = look.Find("wm later")) != 0; }));
  Settle();
  EXPECT_EQ(look.TransientFor(x), 0u) << "no hint that a later manager would misread";
  Manager openbox(getenv("DISPLAY"));
  ASSERT_TRUE(openbox.manager.Running());
  EXPECT_TRUE(Until([&] { return look.Frame(x) != x && look.WmState(x) == NormalState; })) << "the manager took it";
  EXPECT_TRUE(Until([&] { return look.Longs(x, "_NET_FRAME_EXTENTS") == std::vector<long>{0, 0, 0, 0}; }))
      << "no frame of the manager's";
  Settle();
  SavePicture("sdl-openbox-started-later.png");
  // Still where the program put it, and its own frame works.
  pt::XServerInput::Place place;
  pt::XServerInput server;
  ASSERT_TRUE(server.WindowPlace(x, &place));
  EXPECT_EQ(place.x, 100);
  EXPECT_EQ(place.y, 100);
  CheckOwnFrame(look, main, x);
  platform::display::StopDisplay();
}

// The child's own program for the test below: a window shown until another program destroys it.
std::string g_savedMark;
void SaveMark() { std::ofstream(g_savedMark) << "saved\n"; }

TEST(SdlOutsideVictimChild, ShowsAWindow) {
  if (!getenv("BRANTWELL_SDL_WM_VICTIM")) GTEST_SKIP() << "started by SdlOutsideChild";
  g_savedMark = getenv("BRANTWELL_SDL_WM_VICTIM");
  std::string error;
  ASSERT_TRUE(platform::display::StartDisplay(&error)) << error;
  platform::display::SetDisplayLostHandler(&SaveMark);
  Make(u"wm victim", kFramed | WS_VISIBLE, 0, {100, 100, 500, 400}, nullptr);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  ADD_FAILURE() << "the message loop ended";
}

// Another program destroys the window: the program runs its handler and ends with status 1.
TEST(SdlOutsideChild, AWindowDestroyedFromOutsideEndsTheProgram) {
  if (!getenv(kChild)) GTEST_SKIP() << "the X half of SdlUnderWindowManager";
  pt::Watchdog watchdog(std::chrono::seconds(120));
  Look look;
  const std::string mark = std::filesystem::temp_directory_path() / ("sdl-victim-" + std::to_string(getpid()));
  std::filesystem::remove(mark);
  const pid_t victim = pt::StartChild({pt::ThisProgram(), "--gtest_filter=SdlOutsideVictimChild.*"},
                                      {"BRANTWELL_SDL_WM_VICTIM=" + mark, kChild});
  ASSERT_GT(victim, 0);
  ::Window x = 0;
  ASSERT_TRUE(pt::RunUntil([&] { return (x = look.Find("wm victim")) != 0; }, 30000)) << "the window did not show";
  XDestroyWindow(look.Get(), x);
  XFlush(look.Get());
  const auto status = pt::WaitForChild(victim, 60s);
  ASSERT_TRUE(status.has_value()) << "the program did not end";
  EXPECT_EQ(*status, 1);
  EXPECT_TRUE(std::filesystem::exists(mark)) << "the handler saved";
  std::filesystem::remove(mark);
}

}  // namespace
