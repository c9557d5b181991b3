#include "platform/display/SdlPresenter.h"

#include <SDL.h>
#include <SDL_shape.h>

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <utility>

#include "platform/display/LostDisplay.h"
#include "platform/display/XInputGrab.h"
#include "platform/display/XWindowHints.h"
#include "platform/kernel/Unicode.h"
#include "platform/user/DisplayChange.h"
#include "platform/user/InputSink.h"
#include "platform/user/Monitors.h"
#include "platform/user/WinUser.h"
#include "platform/user/WindowManager.h"

namespace platform::display {
namespace {

using platform::detail::InjectKey;
using platform::detail::InjectMouseButton;
using platform::detail::InjectMouseMove;
using platform::detail::InjectMouseWheel;
using platform::detail::InjectText;
using platform::detail::MouseButton;

SdlPresenter* g_active = nullptr;

int VirtualKeyFor(SDL_Keycode key) {
  if (key >= SDLK_a && key <= SDLK_z) return 'A' + (key - SDLK_a);
  if (key >= SDLK_0 && key <= SDLK_9) return '0' + (key - SDLK_0);
  if (key >= SDLK_F1 && key <= SDLK_F12) return VK_F1 + (key - SDLK_F1);
  switch (key) {
    case SDLK_RETURN: case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_TAB: return VK_TAB;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_DELETE: return VK_DELETE;
    case SDLK_INSERT: return VK_INSERT;
    case SDLK_HOME: return VK_HOME;
    case SDLK_END: return VK_END;
    case SDLK_PAGEUP: return VK_PRIOR;
    case SDLK_PAGEDOWN: return VK_NEXT;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_UP: return VK_UP;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_LSHIFT: case SDLK_RSHIFT: return VK_SHIFT;
    case SDLK_LCTRL: case SDLK_RCTRL: return VK_CONTROL;
    case SDLK_LALT: case SDLK_RALT: return VK_MENU;
    case SDLK_CAPSLOCK: return VK_CAPITAL;
    case SDLK_MINUS: return VK_OEM_MINUS;
    case SDLK_EQUALS: return VK_OEM_PLUS;
    case SDLK_COMMA: return VK_OEM_COMMA;
    case SDLK_PERIOD: return VK_OEM_PERIOD;
    case SDLK_SLASH: return VK_OEM_2;
    case SDLK_SEMICOLON: return VK_OEM_1;
    default: return 0;
  }
}

LRESULT WakeProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) { return DefWindowProcW(hwnd, msg, wParam, lParam); }

bool SameRects(const std::vector<RECT>& a, const std::vector<RECT>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const RECT& x, const RECT& y) { return EqualRect(&x, &y) != FALSE; });
}

}  // namespace

SdlPresenter::~SdlPresenter() { Stop(); }

bool SdlPresenter::Start(int* screenWidth, int* screenHeight, std::string* error) {
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  // The desktop closing a window is that window's close request, nothing more: the program
  // decides whether it ends.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  // A press that comes with the keyboard's focus (the window was just given it, or the click
  // itself activates it) is a press like any other: SDL would drop it.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    if (error) *error = std::string("no display: set DISPLAY or use the headless display (SDL: ") + SDL_GetError() + ")";
    return false;
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  m_driver = driver ? driver : "";
  if (m_driver.empty() || m_driver == "offscreen" || m_driver == "dummy" || m_driver == "evdev") {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (error) *error = "no display: set DISPLAY or use the headless display (SDL picked '" + m_driver + "')";
    return false;
  }
  // SDL's X connection breaking ends the program through the display's own handler, not
  // through Xlib's exit().
  if (m_driver == "x11") detail::WatchForLostXServer();
  SDL_DisplayMode mode;
  if (SDL_GetDesktopDisplayMode(0, &mode) == 0) *screenWidth = mode.w, *screenHeight = mode.h;
  else *screenWidth = 1280, *screenHeight = 800;
  ReadMonitors();
  SDL_StartTextInput();
  m_started = true;
  g_active = this;
  platform::detail::SetPresentHook(&SdlPresenter::PumpEvents);
  platform::detail::SetDesktopMover(this);
  // The loop sleeps in GetMessage; a message-only window lets the watcher wake it to read events.
  WNDCLASSW wc{};
  wc.lpfnWndProc = WakeProc;
  wc.lpszClassName = u"BrantwellDisplayWake";
  RegisterClassW(&wc);
  m_waker = CreateWindowExW(0, u"BrantwellDisplayWake", u"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  m_stopFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  {
    std::lock_guard lock(m_watchMutex);
    m_stop = false;
    m_armed = false;
  }
  m_watcher = std::thread([this] { Watch(); });
  // The first pass arms it.
  PostMessageW(m_waker, WM_NULL, 0, 0);
  return true;
}

void SdlPresenter::Watch() {
  ::pthread_setname_np(::pthread_self(), "display");
  for (;;) {
    int fd = -1, timeoutMs = 0;
    {
      std::unique_lock lock(m_watchMutex);
      m_watchArmed.wait(lock, [this] { return m_stop || m_armed; });
      if (m_stop) return;
      fd = m_watchFd;
      timeoutMs = m_watchTimeoutMs;
    }
    pollfd fds[2] = {{m_stopFd, POLLIN, 0}, {fd, POLLIN, 0}};
    const int count = ::poll(fds, fd >= 0 ? 2 : 1, timeoutMs);
    if (count < 0 && errno == EINTR) continue;  // still armed: wait again
    // What the server sends comes in bursts (a key's press and release, the window manager's
    // focus moving from one of our windows to another as a loss and a gain): the loop reads
    // them on the beat of the ticker the display had, and so in the same passes as it did.
    if (count > 0 && fd >= 0 && (fds[1].revents & POLLIN)) {
      const auto now = std::chrono::steady_clock::now().time_since_epoch();
      const auto beat = std::chrono::milliseconds(kTickerMs);
      std::this_thread::sleep_for(beat - (now % beat));
    }
    {
      std::lock_guard lock(m_watchMutex);
      if (m_stop) return;
      m_armed = false;
    }
    PostMessageW(m_waker, WM_NULL, 0, 0);
  }
}

void SdlPresenter::ArmWatcher() {
  if (!m_waker) return;
  if (!m_xConnection && m_driver == "x11")
    for (const auto& [hwnd, shown] : m_windows)
      if ((m_xConnection = detail::XConnectionOf(shown.window))) {
        // A task bar's requests about the program's windows (FollowIconifyRequest).
        detail::HearRequestsToTheManager(m_xConnection);
        break;
      }
  // Events SDL or Xlib hold already (a pass cut short, or read along with a reply since) leave
  // nothing on the connection to wake the watcher: the loop comes straight back for them.
  if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) || detail::XEventsWaiting(m_xConnection)) {
    PostMessageW(m_waker, WM_NULL, 0, 0);
    return;
  }
  const int fd = detail::XConnectionFd(m_xConnection);
  // On X the server says when there is something to read, and the monitors are read again
  // on time; elsewhere the ticker beats.
  int timeoutMs = static_cast<int>(kTickerMs);
  if (fd >= 0) {
    const Uint32 since = SDL_GetTicks() - m_monitorsReadAt;
    timeoutMs = since >= kMonitorRereadMs ? 0 : static_cast<int>(kMonitorRereadMs - since);
    // A refused grab is asked again soon: the server says nothing when it could be granted.
    if (m_inputHeldFor && !m_inputHeld) timeoutMs = std::min(timeoutMs, static_cast<int>(kGrabRetryMs));
  }
  // The end of the window manager's move tells the program nothing: the button is asked for.
  if (m_desktopMove) timeoutMs = std::min(timeoutMs, static_cast<int>(kTickerMs));
  {
    std::lock_guard lock(m_watchMutex);
    m_armed = true;
    m_watchFd = fd;
    m_watchTimeoutMs = timeoutMs;
  }
  m_watchArmed.notify_one();
}

void SdlPresenter::Stop() {
  if (!m_started) return;
  {
    std::lock_guard lock(m_watchMutex);
    m_stop = true;
  }
  m_watchArmed.notify_one();
  if (m_stopFd >= 0) {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_stopFd, &one, sizeof one);
  }
  if (m_watcher.joinable()) m_watcher.join();
  if (m_stopFd >= 0) ::close(m_stopFd);
  m_stopFd = -1;
  m_xConnection = nullptr;
  if (m_waker) DestroyWindow(m_waker);
  m_waker = nullptr;
  platform::detail::SetPresentHook(nullptr);
  platform::detail::SetDesktopMover(nullptr);
  m_desktopMove = m_desktopMoveEnded = nullptr;
  for (auto& [hwnd, shown] : m_windows) {
    detail::ForgetXWindow(detail::XWindowOf(shown.window));
    SDL_DestroyWindow(shown.window);
  }
  m_windows.clear();
  // The connection goes with SDL's video, and its grabs with it.
  m_hold = detail::InputHold{};
  m_inputHeldFor = nullptr;
  m_inputHeld = false;
  detail::EndWindowGroup();
  SDL_StopTextInput();
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  platform::detail::SetMonitorAreas({});
  m_started = false;
  if (g_active == this) g_active = nullptr;
}

void SdlPresenter::Present(const std::vector<platform::detail::PresentedWindow>& list) {
  // Whether the desktop's keyboard focus is in the program: in one of its windows, or
  // nowhere after one of them went away (the desktop's focus moving to another program's
  // window is what clears it).
  SDL_Window* focus = SDL_GetKeyboardFocus();
  const bool focusInProgram =
      m_focusInProgram ||
      (focus && std::any_of(m_windows.begin(), m_windows.end(), [&](const auto& entry) { return entry.second.window == focus; }));
  bool madeOrUnmade = false, popupMade = false;
  HWND active = nullptr;
  std::map<HWND, Shown> next;
  for (const auto& p : list) {
    if (p.active && p.role == platform::detail::WindowRole::Normal && !p.minimized) active = p.hwnd;
    const int width = p.screenRect.right - p.screenRect.left, height = p.screenRect.bottom - p.screenRect.top;
    if (width <= 0 || height <= 0) continue;
    // An owned window that can be minimised keeps a task-bar entry of its own: minimised, it has
    // no other way back (the job window during a long job).
    const bool listed = p.taskbar || (p.owner && p.minimizable);
    auto it = m_windows.find(p.hwnd);
    Shown shown;
    bool fresh = false;
    if (it != m_windows.end()) {
      shown = it->second;
      m_windows.erase(it);
      // SDL2 fixes the task-bar flag and the kind of window when it makes one: a change of
      // either makes the window again. (A region never does: a window SDL did not make
      // shapeable is cut by the X server's shape extension, so it keeps its X window, and with
      // it its task-bar entry and what the window manager knows of it.)
      if (shown.taskbar != listed || shown.role != p.role) {
        detail::ForgetXWindow(detail::XWindowOf(shown.window));
        SDL_DestroyWindow(shown.window);
        madeOrUnmade = true;
        Shown again;
        again.iconWidth = shown.iconWidth, again.iconHeight = shown.iconHeight;
        again.icon = std::move(shown.icon);
        again.activationRequests = shown.activationRequests;
        shown = std::move(again);
      }
    }
    if (p.iconChanged) {
      shown.iconWidth = p.iconWidth, shown.iconHeight = p.iconHeight;
      shown.icon = p.iconPixels;
    }
    const std::string title = platform::Utf16ToUtf8(p.title);
    // A minimised window keeps its SDL window, iconified: nothing of it is drawn or placed
    // until it is restored (its place and size then count as changed).
    if (p.minimized && shown.window) {
      if (!shown.minimized) {
        // A window the server shows waits for the manager's answer (it unmaps it); one the
        // manager iconified already (the window followed it) needs none.
        const bool showing = detail::ShowingOnServer(shown.window) == detail::Showing::Viewable;
        shown.iconifyAsked = detail::RequestIconic(shown.window) && showing;
        shown.restoreAsked = false;
      }
      shown.minimized = true;
      if (shown.title != p.title) {
        SDL_SetWindowTitle(shown.window, title.c_str());
        shown.title = p.title;
      }
      if (p.iconChanged) ApplyIcon(shown);
      next[p.hwnd] = shown;
      continue;
    }
    if (!shown.window && p.minimized) {
      // First shown minimised: made iconified at the size it will come back with.
      const RECT& back = p.restoredRect;
      const int backWidth = std::max<int>(1, back.right - back.left), backHeight = std::max<int>(1, back.bottom - back.top);
      Uint32 flags = SDL_WINDOW_BORDERLESS | SDL_WINDOW_MINIMIZED | (listed ? 0 : SDL_WINDOW_SKIP_TASKBAR);
      shown.window = SDL_CreateWindow(title.c_str(), back.left, back.top, backWidth, backHeight, flags);
      if (!shown.window) continue;
      detail::WatchXWindow(detail::XWindowOf(shown.window));
      madeOrUnmade = true;
      NotePlace(shown, back.left, back.top);
      shown.minimized = true;
      shown.iconifyAsked = false;
      shown.rect = back;
      shown.taskbar = listed;
      shown.maximized = p.maximized;
      // Mapped at once (iconified): described right after.
      SDL_Window* owner = ManagerOwnerOf(p);
      detail::DescribeWindow(shown.window, {p.dialog, p.modal && p.captioned, owner, p.maximized, p.topmost,
                                            static_cast<int>(back.left), static_cast<int>(back.top)});
      shown.owner = p.owner;
      shown.ownerX = detail::XWindowOf(owner);
      shown.modal = p.modal && p.captioned;
      shown.above = p.topmost;
      shown.dialog = p.dialog;
      shown.role = p.role;
      shown.title = p.title;
      ApplyIcon(shown);
      next[p.hwnd] = shown;
      continue;
    }
    bool restored = false, sized = false;
    if (shown.window && shown.minimized) {
      SDL_RestoreWindow(shown.window);
      // SDL leaves a window the window manager iconified of its own accord unmapped.
      detail::RequestNormalState(shown.window);
      shown.minimized = false;
      shown.iconifyAsked = false;
      shown.restoreAsked = detail::ShowingOnServer(shown.window) != detail::Showing::Viewable;
      restored = true;
      // Whatever place the desktop gave it meanwhile, the window's own is put back below.
      shown.rect = RECT{};
    }
    if (!shown.window) {
      // An ordinary window is made hidden: the window manager learns what it is (its owner, a
      // dialog, modal) before it is mapped, which is when it decides.
      const bool ordinary = p.role == platform::detail::WindowRole::Normal;
      Uint32 flags = SDL_WINDOW_BORDERLESS | (ordinary ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN) |
                     (listed ? 0 : SDL_WINDOW_SKIP_TASKBAR);
      // X11 shows these override-redirect: the desktop leaves them alone and never focuses them.
      if (p.role == platform::detail::WindowRole::PopupMenu) flags |= SDL_WINDOW_POPUP_MENU | SDL_WINDOW_SKIP_TASKBAR;
      if (p.role == platform::detail::WindowRole::Tooltip) flags |= SDL_WINDOW_TOOLTIP | SDL_WINDOW_SKIP_TASKBAR;
      if (!p.shape.empty()) {
        shown.window = SDL_CreateShapedWindow(title.c_str(), p.screenRect.left, p.screenRect.top, width, height, flags);
        shown.shapeable = shown.window != nullptr;
      }
      // Without shaping (a desktop that cannot do it) the window is shown whole.
      if (!shown.window) shown.window = SDL_CreateWindow(title.c_str(), p.screenRect.left, p.screenRect.top, width, height, flags);
      if (!shown.window) continue;
      // Ours from now on: destroyed by another program before it is even shown, it ends the
      // program too (mapping it would wait for ever).
      detail::WatchXWindow(detail::XWindowOf(shown.window));
      if (!ordinary) popupMade = true;
      // A window the user may size or maximise says so to the window manager (SDL would fix its
      // size), which otherwise refuses to maximise it.
      if (ordinary && p.sizable) SDL_SetWindowResizable(shown.window, SDL_TRUE);
      NoteSize(shown, width, height);
      fresh = true;
      madeOrUnmade = true;
      shown.mapPending = ordinary;
      if (!shown.activationRequests) shown.activationRequests = p.activationRequests;
      NotePlace(shown, p.screenRect.left, p.screenRect.top);
      // Made there, not moved: its events never give the pointer relative to an older place,
      // and a click queued before the pointer moved on stays where it was made.
      shown.placedAt = 0;
      shown.taskbar = listed;
      shown.role = p.role;
      shown.title = p.title;
      ApplyIcon(shown);
    } else {
      // The window manager hears of a maximised window before its new size, and of a restored
      // one before its old size comes back: it keeps the size to restore to from then.
      if (shown.maximized != p.maximized) {
        shown.maximizeAsked = detail::RequestMaximized(shown.window, p.maximized);
        shown.maximized = p.maximized;
      }
      // A window the window manager is moving follows it: its place is the manager's already,
      // and asking for it again would put the window back where the manager had it a moment ago.
      const bool followingManager = p.hwnd == m_desktopMove && EqualRect(&p.screenRect, &shown.rect);
      // A window the program put elsewhere than the manager has it (back where a move began,
      // say) is put there, whether or not it moved since the last hand-over.
      if ((p.moved || IsRectEmpty(&shown.rect) || !EqualRect(&p.screenRect, &shown.rect)) && !followingManager) {
        if (p.screenRect.left != shown.rect.left || p.screenRect.top != shown.rect.top)
          NotePlace(shown, p.screenRect.left, p.screenRect.top);
        SDL_SetWindowPosition(shown.window, p.screenRect.left, p.screenRect.top);
        // SDL sizes a shaped window by parking it off-screen until its shape is set again; the
        // desktop's report of that place is late news of our own doing, not a move to follow.
        if (shown.shapeable) NotePlace(shown, kShapedParking, kShapedParking);
        SDL_SetWindowSize(shown.window, width, height);
        NoteSize(shown, width, height);
        sized = true;
      }
      if (shown.title != p.title) {
        SDL_SetWindowTitle(shown.window, title.c_str());
        shown.title = p.title;
      }
      if (p.iconChanged) ApplyIcon(shown);
    }
    if (shown.fullScreen != p.fullScreen) {
      SDL_SetWindowFullscreen(shown.window, p.fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
      shown.fullScreen = p.fullScreen;
      if (!p.fullScreen) {
        // Back at the window's own place and size, not at what SDL kept from before.
        SDL_SetWindowSize(shown.window, width, height);
        NoteSize(shown, width, height);
        SDL_SetWindowPosition(shown.window, p.screenRect.left, p.screenRect.top);
      }
    }
    if (shown.shapeable && (fresh || p.moved)) ApplyShape(shown, p.shape, width, height);
    else if (!shown.shapeable && (fresh || p.moved) && !SameRects(shown.shape, p.shape) &&
             detail::SetShape(shown.window, p.shape))
      shown.shape = p.shape;
    // Shaping may place the window itself, and brings a parked window back only to a place
    // whose coordinates are both non-zero (a window at the screen's left or top edge would stay
    // parked): ours is the place that counts.
    if (shown.shapeable && (fresh || sized)) SDL_SetWindowPosition(shown.window, p.screenRect.left, p.screenRect.top);
    shown.rect = p.screenRect;
    // A changed alpha comes with `moved`; setting it on every pass costs a trip to the X server.
    if (fresh || p.moved) SDL_SetWindowOpacity(shown.window, p.alpha / 255.0f);
    SDL_Surface* surface = SDL_GetWindowSurface(shown.window);
    if (surface && surface->format->BytesPerPixel == 4) {
      std::vector<SDL_Rect> rects;
      std::vector<RECT> areas = p.dirty;
      if (fresh || p.moved || restored || surface->w != p.pixels.width || surface->h != p.pixels.height)
        areas = {RECT{0, 0, p.pixels.width, p.pixels.height}};
      SDL_LockSurface(surface);
      for (const RECT& r : areas) {
        const int left = std::max<int>(0, r.left), top = std::max<int>(0, r.top);
        const int right = std::min({static_cast<int>(r.right), surface->w, p.pixels.width});
        const int bottom = std::min({static_cast<int>(r.bottom), surface->h, p.pixels.height});
        if (right <= left || bottom <= top) continue;
        // Our buffers are B,G,R,x bytes: the same as SDL's 32-bit RGB formats on this machine.
        for (int y = top; y < bottom; ++y)
          std::memcpy(static_cast<uint8_t*>(surface->pixels) + static_cast<size_t>(y) * surface->pitch + left * 4,
                      p.pixels.pixels + static_cast<size_t>(y) * p.pixels.stride + left * 4, static_cast<size_t>(right - left) * 4);
        rects.push_back(SDL_Rect{left, top, right - left, bottom - top});
      }
      SDL_UnlockSurface(surface);
      if (!rects.empty()) SDL_UpdateWindowSurfaceRects(shown.window, rects.data(), static_cast<int>(rects.size()));
    }
    next[p.hwnd] = shown;
  }
  for (auto& [hwnd, shown] : m_windows) {
    detail::ForgetXWindow(detail::XWindowOf(shown.window));
    SDL_DestroyWindow(shown.window);
    madeOrUnmade = true;
  }
  m_windows = std::move(next);
  m_stack.clear();
  for (const auto& p : list)
    if (m_windows.count(p.hwnd)) m_stack.push_back(p.hwnd);
  DescribeAndMap(list);
  // Drop-downs, menus and tips are shown as they are made, the topmost first: stacked again in
  // the program's order.
  if (popupMade) KeepPopupsAbove();
  if (focusInProgram) KeepFocus(active, madeOrUnmade);
  if (madeOrUnmade && m_xConnection) detail::HearRequestsToTheManager(m_xConnection);
  HoldInput(list);
}

void SdlPresenter::HoldInput(const std::vector<platform::detail::PresentedWindow>& list) {
  HWND wanted = nullptr;
  for (const auto& p : list) {
    auto it = m_windows.find(p.hwnd);
    if (p.holdsInput && it != m_windows.end() && !it->second.minimized) wanted = p.hwnd;
  }
  // A popup that went took the server's grab with it; one that stays lets it go.
  if (wanted != m_inputHeldFor && m_hold.Holding()) m_hold.LetGo(ShownWindows());
  m_inputHeldFor = wanted;
  // Held again for windows made since (a submenu), which must not hear the pointer cross.
  m_inputHeld = wanted && m_hold.Hold(WindowOf(wanted), ShownWindows());
}

std::vector<SDL_Window*> SdlPresenter::ShownWindows() const {
  std::vector<SDL_Window*> windows;
  for (const auto& [hwnd, shown] : m_windows) windows.push_back(shown.window);
  return windows;
}

SDL_Window* SdlPresenter::ManagerOwnerOf(const platform::detail::PresentedWindow& p) const {
  // A window without a caption (an overlay) stays an ordinary window of no owner's, as the
  // desktop took it before; but a window kept on top without a caption is its owner's, so the
  // manager stacks it with its owner: in the layer of a window that fills the screen (which a
  // manager puts above those kept on top while it has the keyboard), and above it.
  return p.captioned || p.topmost ? WindowOf(p.owner) : nullptr;
}

SDL_Window* SdlPresenter::WindowOf(HWND hwnd) const {
  auto it = hwnd ? m_windows.find(hwnd) : m_windows.end();
  return it != m_windows.end() ? it->second.window : nullptr;
}

void SdlPresenter::DescribeAndMap(const std::vector<platform::detail::PresentedWindow>& list) {
  for (const auto& p : list) {
    auto it = m_windows.find(p.hwnd);
    if (it == m_windows.end()) continue;
    Shown& shown = it->second;
    if (shown.role != platform::detail::WindowRole::Normal) continue;
    SDL_Window* owner = ManagerOwnerOf(p);
    const unsigned long ownerX = detail::XWindowOf(owner);
    const bool modal = p.modal && p.captioned;
    if (shown.mapPending) {
      detail::DescribeWindow(shown.window, {p.dialog, modal, owner, p.maximized, p.topmost,
                                            static_cast<int>(p.screenRect.left), static_cast<int>(p.screenRect.top)});
      shown.dialog = p.dialog;
      shown.maximized = p.maximized;
      shown.maximizeAsked = p.maximized;
    } else {
      // An owner made again (a changed task-bar entry) has another X window.
      if (shown.owner != p.owner || shown.ownerX != ownerX) detail::SetTransientFor(shown.window, owner);
      if (shown.modal != modal) detail::SetModalState(shown.window, modal);
      if (shown.above != p.topmost) detail::SetAboveState(shown.window, p.topmost);
    }
    shown.above = p.topmost;
    shown.owner = p.owner;
    shown.ownerX = ownerX;
    shown.modal = modal;
  }
  // Bottom first: with no window manager the last one mapped is on top.
  for (auto p = list.rbegin(); p != list.rend(); ++p) {
    auto it = m_windows.find(p->hwnd);
    if (it == m_windows.end() || !it->second.mapPending) continue;
    Shown& shown = it->second;
    shown.mapPending = false;
    SDL_ShowWindow(shown.window);
    // What was drawn before the window was mapped is not on the screen.
    SDL_UpdateWindowSurface(shown.window);
  }
  // A request from outside the program to bring a window to the front.
  for (const auto& p : list) {
    auto it = m_windows.find(p.hwnd);
    if (it == m_windows.end() || it->second.activationRequests == p.activationRequests) continue;
    it->second.activationRequests = p.activationRequests;
    if (!it->second.minimized) detail::RequestActivation(it->second.window, true);
  }
}

void SdlPresenter::KeepFocus(HWND active, bool windowsChanged) {
  // The keyboard follows the program's active window. Without a window manager SDL gives
  // every window it shows the X focus (a hint or a menu takes it from the window the user
  // types in), and a window that goes away leaves it with no window at all: keys would then
  // reach none. With one, the request matches what the window manager was asked for.
  auto it = m_windows.find(active);
  if (it == m_windows.end() || it->second.minimized) return;
  if (!windowsChanged && active == m_focusGivenTo) return;
  // The server gives the keyboard only to a window it shows: a window manager may map the
  // frame it puts a new window in after the window itself, and the request would be refused.
  // It is made once the server shows the window (its first exposure wakes the loop).
  if (detail::ShowingOnServer(it->second.window) != detail::Showing::Viewable) {
    m_focusAwaited = active;
    m_focusGivenTo = nullptr;
    return;
  }
  m_focusAwaited = nullptr;
  SDL_SetWindowInputFocus(it->second.window);
  m_focusGivenTo = active;
}

void SdlPresenter::KeepPopupsAbove() {
  // Drop-downs, menus and tips stay above every window of the program, in the program's order
  // (a window manager stacks only the windows it manages).
  std::vector<SDL_Window*> popups, managed;
  for (HWND hwnd : m_stack) {
    auto it = m_windows.find(hwnd);
    if (it == m_windows.end() || it->second.minimized) continue;
    (it->second.role == platform::detail::WindowRole::Normal ? managed : popups).push_back(it->second.window);
  }
  if (!popups.empty()) detail::KeepAbove(popups, managed);
}

HWND SdlPresenter::MainWindow() const {
  // The shown window the desktop lists as the program (a task-bar button) and that no other
  // window owns; else the root owner of any shown ordinary window.
  HWND fallback = nullptr;
  for (const auto& [hwnd, shown] : m_windows) {
    if (shown.role != platform::detail::WindowRole::Normal || !IsWindow(hwnd)) continue;
    if (shown.taskbar && !GetWindow(hwnd, GW_OWNER)) return hwnd;
    if (!fallback) fallback = GetAncestor(hwnd, GA_ROOTOWNER);
  }
  return fallback;
}

void SdlPresenter::NotePlace(Shown& shown, int x, int y) {
  if (shown.placed.size() >= kPlacesKept) shown.placed.erase(shown.placed.begin());
  shown.placed.push_back(POINT{x, y});
  shown.placedAt = SDL_GetTicks();
}

bool SdlPresenter::MovesWindow(HWND hwnd) {
  auto it = m_windows.find(hwnd);
  return it != m_windows.end() && it->second.role == platform::detail::WindowRole::Normal && !it->second.minimized &&
         detail::ManagerMovesWindows(it->second.window);
}

bool SdlPresenter::BeginMove(HWND hwnd, POINT pressedAt) {
  auto it = m_windows.find(hwnd);
  if (it == m_windows.end() || !detail::RequestMove(it->second.window, pressedAt)) return false;
  m_desktopMove = hwnd;
  // Every place the manager reports from now on is its move, one of ours it may repeat too.
  it->second.placed.clear();
  return true;
}

void SdlPresenter::CancelMove(HWND hwnd) {
  if (SDL_Window* window = WindowOf(hwnd)) detail::CancelMove(window);
}

void SdlPresenter::EndDesktopMove() {
  const HWND hwnd = m_desktopMove;
  m_desktopMove = nullptr;
  m_desktopMoveEnded = hwnd;
  // The window is where the server has it (a manager may report the place only at the end, or
  // not at all), before the release ends the program's move loop.
  auto it = m_windows.find(hwnd);
  POINT at{};
  if (it != m_windows.end() && detail::PlaceOnScreen(it->second.window, &at) &&
      (at.x != it->second.rect.left || at.y != it->second.rect.top)) {
    RECT& rect = it->second.rect;
    rect = RECT{at.x, at.y, at.x + (rect.right - rect.left), at.y + (rect.bottom - rect.top)};
    SetWindowPos(hwnd, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  int x = 0, y = 0;
  SDL_GetGlobalMouseState(&x, &y);
  InjectMouseButton(MouseButton::Left, false, POINT{x, y});
}

void SdlPresenter::FollowManagerState(unsigned long xWindow) {
  auto it = std::find_if(m_windows.begin(), m_windows.end(),
                         [&](const auto& entry) { return detail::XWindowOf(entry.second.window) == xWindow; });
  if (it == m_windows.end() || it->second.role != platform::detail::WindowRole::Normal) return;
  const HWND hwnd = it->first;
  Shown& shown = it->second;
  const bool maximized = detail::ManagerHasMaximized(shown.window);
  // Our own request is answered first: until then the state is the manager's old one.
  if (shown.maximizeAsked) {
    if (maximized != shown.maximized) return;
    shown.maximizeAsked = false;
    // Maximised, the window is where the manager put it, which it may have reported before it
    // said it had maximised it (the report was passed over then). A place and size the program
    // gave it are old news: the manager has still to move it, and will report it.
    RECT at{};
    if (maximized && detail::RectOnScreen(shown.window, &at) && !EqualRect(&at, &shown.rect) &&
        !(std::any_of(shown.placed.begin(), shown.placed.end(),
                      [&](const POINT& p) { return p.x == at.left && p.y == at.top; }) &&
          std::any_of(shown.sized.begin(), shown.sized.end(),
                      [&](const SIZE& size) { return size.cx == at.right - at.left && size.cy == at.bottom - at.top; }))) {
      shown.rect = at;
      NoteSize(shown, at.right - at.left, at.bottom - at.top);
      SetWindowPos(hwnd, nullptr, at.left, at.top, at.right - at.left, at.bottom - at.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  if (maximized == shown.managerMaximized) return;
  shown.managerMaximized = maximized;
  if (IsIconic(hwnd) || maximized == (IsZoomed(hwnd) != FALSE)) return;
  // The manager maximised or restored it of its own accord (its user asked it): the window
  // follows, as far as it can be maximised.
  if (maximized && !(GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_MAXIMIZEBOX)) return;
  shown.maximized = maximized;
  PostMessageW(hwnd, WM_SYSCOMMAND, maximized ? SC_MAXIMIZE : SC_RESTORE, 0);
}

void SdlPresenter::FollowShowing(const std::vector<unsigned long>& xWindows) {
  for (auto& [hwnd, shown] : m_windows) {
    if (shown.role != platform::detail::WindowRole::Normal || !IsWindow(hwnd)) continue;
    if (std::find(xWindows.begin(), xWindows.end(), detail::XWindowOf(shown.window)) == xWindows.end()) continue;
    const detail::Showing showing = detail::ShowingOnServer(shown.window);
    // The manager has started to answer an iconify request once it unmapped the window.
    if (showing != detail::Showing::Viewable) shown.iconifyAsked = false;
    if (showing == detail::Showing::Iconic) {
      // A manager that hides the windows of a desktop it no longer shows may make them iconic:
      // the window is as it was, and shows again with its desktop.
      if (!detail::OnCurrentDesktop(shown.window)) continue;
      // A request to show it again that the manager has not answered yet leaves it iconified
      // for now: that is old news.
      if (shown.restoreAsked && detail::WindowManagerRunsFor(shown.window)) continue;
      shown.restoreAsked = false;
      // The desktop iconified it (its manager's button, a task bar): the window follows.
      if (!IsIconic(hwnd)) PostMessageW(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    } else if (showing == detail::Showing::Viewable) {
      shown.restoreAsked = false;
      // Our iconify request not answered yet: the manager has still to unmap it. With no
      // manager left to answer it (one that went away meanwhile) the window shows as it is.
      if (shown.iconifyAsked && detail::WindowManagerRunsFor(shown.window)) continue;
      shown.iconifyAsked = false;
      // The desktop brought it back (from its task bar, say), or a window manager that went
      // away left it on the screen: restoring the window presents it placed and drawn whole.
      if (IsIconic(hwnd)) PostMessageW(hwnd, WM_SYSCOMMAND, SC_RESTORE, 0);
    }
  }
}

void SdlPresenter::FollowIconifyRequest(unsigned long xWindow) {
  auto it = std::find_if(m_windows.begin(), m_windows.end(),
                         [&](const auto& entry) { return detail::XWindowOf(entry.second.window) == xWindow; });
  if (it == m_windows.end() || it->second.role != platform::detail::WindowRole::Normal) return;
  const HWND hwnd = it->first;
  const Shown& shown = it->second;
  // Only a window iconified on the screen (a request to iconify it is old news to the manager)
  // while a window it owns shows: the manager kept that one up (KWin keeps a modal window up,
  // so that its progress can be watched, as it minimises the window it is for).
  if (!shown.minimized || !IsIconic(hwnd) || detail::ShowingOnServer(shown.window) != detail::Showing::Iconic) return;
  const bool ownedShows = std::any_of(m_windows.begin(), m_windows.end(), [&](const auto& entry) {
    if (entry.first == hwnd || entry.second.minimized || entry.second.role != platform::detail::WindowRole::Normal)
      return false;
    int depth = 0;
    for (HWND owner = GetWindow(entry.first, GW_OWNER); owner && depth < 64; owner = GetWindow(owner, GW_OWNER), ++depth)
      if (owner == hwnd) return true;
    return false;
  });
  // A task bar lists a window transient for another as that one's, and takes the other for the
  // active window while the transient window is: a click on its entry asks to iconify what is
  // iconified already. The user asked for the window back.
  if (ownedShows) PostMessageW(hwnd, WM_SYSCOMMAND, SC_RESTORE, 0);
}

void SdlPresenter::NoteSize(Shown& shown, int width, int height) {
  if (shown.sized.size() >= kPlacesKept) shown.sized.erase(shown.sized.begin());
  shown.sized.push_back(SIZE{width, height});
}

void SdlPresenter::ApplyShape(Shown& shown, const std::vector<RECT>& shape, int width, int height) {
  // A region in window coordinates stays valid through moves and sizes; the whole-window
  // shape is stored as one rectangle of the old size, so it is made again on a resize.
  if (!shown.shape.empty() && SameRects(shown.shape, shape)) return;
  // The mask: opaque inside the region's rectangles (the whole window when it has none).
  SDL_Surface* mask = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
  if (!mask) return;
  SDL_FillRect(mask, nullptr, SDL_MapRGBA(mask->format, 0, 0, 0, 0));
  const Uint32 opaque = SDL_MapRGBA(mask->format, 255, 255, 255, 255);
  if (shape.empty()) SDL_FillRect(mask, nullptr, opaque);
  for (const RECT& r : shape) {
    SDL_Rect area{static_cast<int>(r.left), static_cast<int>(r.top), static_cast<int>(r.right - r.left),
                  static_cast<int>(r.bottom - r.top)};
    SDL_FillRect(mask, &area, opaque);
  }
  SDL_WindowShapeMode mode{};
  mode.mode = ShapeModeBinarizeAlpha;
  mode.parameters.binarizationCutoff = 1;
  if (SDL_SetWindowShape(shown.window, mask, &mode) == 0) shown.shape = shape.empty() ? std::vector<RECT>{RECT{0, 0, width, height}} : shape;
  SDL_FreeSurface(mask);
}

void SdlPresenter::ApplyIcon(const Shown& shown) {
  if (shown.icon.empty() || shown.iconWidth <= 0 || shown.iconHeight <= 0) return;
  // SDL copies the pixels; the surface only borrows ours for the call.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(shown.icon.data()), shown.iconWidth,
                                                            shown.iconHeight, 32, shown.iconWidth * 4,
                                                            SDL_PIXELFORMAT_ARGB8888);
  if (!surface) return;
  SDL_SetWindowIcon(shown.window, surface);
  SDL_FreeSurface(surface);
}

void SdlPresenter::ReadMonitors() {
  std::vector<platform::detail::MonitorArea> monitors;
  const int count = SDL_GetNumVideoDisplays();
  for (int i = 0; i < count; ++i) {
    SDL_Rect bounds, usable;
    if (SDL_GetDisplayBounds(i, &bounds) != 0) continue;
    if (SDL_GetDisplayUsableBounds(i, &usable) != 0) usable = bounds;
    monitors.push_back({RECT{bounds.x, bounds.y, bounds.x + bounds.w, bounds.y + bounds.h},
                        RECT{usable.x, usable.y, usable.x + usable.w, usable.y + usable.h}});
  }
  platform::detail::SetMonitorAreas(monitors);
}

void SdlPresenter::FollowScreenSize() {
  SDL_Rect bounds;
  if (SDL_GetDisplayBounds(0, &bounds) != 0 || bounds.w <= 0 || bounds.h <= 0) return;
  if (bounds.w != GetSystemMetrics(SM_CXSCREEN) || bounds.h != GetSystemMetrics(SM_CYSCREEN))
    platform::detail::ChangeScreenSize(bounds.w, bounds.h);
}

void SdlPresenter::PumpEvents() {
  if (g_active) g_active->HandleEvents();
}

void SdlPresenter::HandleEvents() {
  // SDL tells of displays coming and going, not of the desktop's panels changing the usable
  // area: that is read again now and then.
  const Uint32 now = SDL_GetTicks();
  if (now - m_monitorsReadAt >= kMonitorRereadMs) {
    m_monitorsReadAt = now;
    ReadMonitors();
    FollowScreenSize();
  }
  if (const HWND ended = std::exchange(m_desktopMoveEnded, nullptr); ended && ended != m_desktopMove) {
    auto it = m_windows.find(ended);
    RECT wanted{};
    if (it != m_windows.end() && !it->second.minimized && GetWindowRect(ended, &wanted) &&
        (wanted.left != it->second.rect.left || wanted.top != it->second.rect.top)) {
      Shown& shown = it->second;
      NotePlace(shown, wanted.left, wanted.top);
      OffsetRect(&shown.rect, wanted.left - shown.rect.left, wanted.top - shown.rect.top);
      SDL_SetWindowPosition(shown.window, wanted.left, wanted.top);
    }
  }
  // The window manager's move of a window ends with the button's release, which it keeps.
  if (m_desktopMove) {
    auto it = m_windows.find(m_desktopMove);
    if (it == m_windows.end() || !detail::LeftButtonHeld(it->second.window)) EndDesktopMove();
  }
  // The shown window an event names, or m_windows.end() for one we did not make.
  auto shownFor = [&](Uint32 windowId) {
    SDL_Window* window = SDL_GetWindowFromID(windowId);
    return std::find_if(m_windows.begin(), m_windows.end(), [&](const auto& entry) { return entry.second.window == window; });
  };
  // The pointer on the desktop, asked once per pass.
  bool haveGlobal = false;
  POINT global{};
  auto globalPoint = [&] {
    if (!haveGlobal) {
      int gx = 0, gy = 0;
      SDL_GetGlobalMouseState(&gx, &gy);
      global = POINT{gx, gy};
      haveGlobal = true;
    }
    return global;
  };
  // A mouse event's place on the screen: where the X server had the pointer when it happened,
  // which it tells in the event SDL passes on first (`serverPoint`, taken once). Elsewhere: its
  // window's place plus the event's coordinates. A window moved lately (dragged by its caption,
  // say) may have been elsewhere when the event happened, and adding its new place would throw
  // the pointer ahead by the move, and the drag after it: such a window's events take the
  // pointer's place on the desktop. (SDL refreshes that place only when the server reports raw
  // device motion, and not for every motion: it lags behind the pointer, and serves only when
  // the server's own word is missing.)
  std::optional<POINT> serverPoint;
  auto screenPoint = [&](Uint32 windowId, int x, int y) {
    if (serverPoint) return *std::exchange(serverPoint, std::nullopt);
    auto it = shownFor(windowId);
    if (it == m_windows.end()) return globalPoint();
    // Only X tells the pointer's place on the desktop; elsewhere SDL would answer with a place
    // in some window.
    if (m_driver == "x11" && now - it->second.placedAt < kMovedRecentlyMs) return globalPoint();
    return POINT{it->second.rect.left + x, it->second.rect.top + y};
  };
  auto buttonOf = [](Uint8 b) {
    return b == SDL_BUTTON_RIGHT ? MouseButton::Right : b == SDL_BUTTON_MIDDLE ? MouseButton::Middle : MouseButton::Left;
  };
  // The desktop's focus moving between two of our windows comes as a loss and a gain in the
  // same pass; a loss alone means it left the program. (A pass cut short carries a loss on.)
  bool focusLost = m_focusLossCarried, focusGained = false;
  m_focusLossCarried = false;
  // Keys typed right after a press go where the press puts the focus: the pass ends with the
  // press, and the keys are read once the window manager has handled it.
  bool pressHandledFirst = false;
  // Whether keys wait behind the button event just handled.
  auto keysWaiting = [] {
    SDL_Event key;
    return SDL_PeepEvents(&key, 1, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_TEXTINPUT) > 0;
  };
  std::vector<unsigned long> showingChanged;
  // On X every move of the pointer is the server's own (its MotionNotify, passed on first), and
  // the move SDL makes of the same event right after it is no other. SDL drops a move that
  // leaves the pointer where it was in its window, which is every other move of a window that
  // follows the pointer (dragged by its caption) once the window has caught up: the window
  // would trail the pointer by the last step.
  bool serverMoved = false;
  SDL_Event e;
  while (!pressHandledFirst && SDL_PollEvent(&e)) {
    const bool afterServerMove = std::exchange(serverMoved, false);
    switch (e.type) {
      case SDL_MOUSEMOTION:
        if (afterServerMove) {
          serverPoint.reset();
          break;
        }
        InjectMouseMove(screenPoint(e.motion.windowID, e.motion.x, e.motion.y));
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        // On X the server's own button events count (SDL_SYSWMEVENT, just before these).
        if (m_driver == "x11") break;
        InjectMouseButton(buttonOf(e.button.button), e.type == SDL_MOUSEBUTTONDOWN,
                          screenPoint(e.button.windowID, e.button.x, e.button.y));
        pressHandledFirst = keysWaiting();
        break;
      case SDL_MOUSEWHEEL: {
        POINT p;
        GetCursorPos(&p);
        if (e.wheel.y) InjectMouseWheel(e.wheel.y * 120, p, false);
        if (e.wheel.x) InjectMouseWheel(e.wheel.x * 120, p, true);
        break;
      }
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        const int vk = VirtualKeyFor(e.key.keysym.sym);
        if (!vk) break;
        // Printable keys without Ctrl or Alt come back as text input.
        const bool text = (vk == VK_SPACE || (vk >= '0' && vk <= 'Z') || (vk >= VK_OEM_1 && vk <= VK_OEM_7)) &&
                          !(e.key.keysym.mod & (KMOD_CTRL | KMOD_ALT));
        InjectKey(vk, e.type == SDL_KEYDOWN, text);
        break;
      }
      case SDL_TEXTINPUT: {
        std::u16string text = platform::Utf8ToUtf16(e.text.text);
        if (!text.empty()) InjectText(text);
        break;
      }
      case SDL_DROPBEGIN:
      case SDL_DROPFILE:
      case SDL_DROPCOMPLETE: {
        int x = 0, y = 0;
        SDL_GetGlobalMouseState(&x, &y);
        POINT pointer{x, y};
        auto it = shownFor(e.drop.windowID);
        if (it != m_windows.end()) detail::PointerFromServer(it->second.window, pointer);
        const RECT target = it != m_windows.end() ? it->second.rect : RECT{x, y, x + 1, y + 1};
        m_drops.Take(e, detail::DropPoint(target, pointer));
        SDL_free(e.drop.file);
        break;
      }
      case SDL_DROPTEXT: SDL_free(e.drop.file); break;
      case SDL_QUIT: {
        // SDL's answer to SIGTERM or SIGINT (when the program has no handler of its own): the
        // desktop's close request for the program's main window, which ends the program the
        // way its user would. With no window shown, the message loop ends.
        const HWND main = MainWindow();
        if (main) PostMessageW(main, WM_SYSCOMMAND, SC_CLOSE, 0);
        else PostQuitMessage(0);
        break;
      }
      case SDL_SYSWMEVENT: {
        // A window of ours destroyed by another program ends the program here.
        detail::TakeXEvent(e);
        // A pointer event's place on the screen, as the server had it (for the motion SDL
        // reads next).
        if (POINT at{}; detail::IsPointerEvent(e, &at)) serverPoint = at;
        else serverPoint.reset();
        // Every press and release the server reports: SDL drops a press of a button it believes
        // is down (it missed the release), and has no place for a press outside the program's
        // windows that a held popup gets. A press is where the server says; a release is where
        // the server last had the pointer move to, or pressed: a window manager that froze the
        // pointer while it passed a click on (a passive grab, replayed) may give the release
        // the place of a move that came after it. The release made up when a move went to the
        // window manager is not the program's to hear; any other button reaching the program
        // again ends the manager's move.
        if (POINT moved{}; detail::ReadMotionEvent(e, &moved)) {
          m_pointerMovedTo = moved;
          InjectMouseMove(moved);
          serverMoved = true;
        }
        if (detail::ButtonEvent button; detail::ReadButtonEvent(e, &button)) {
          serverPoint.reset();
          if (detail::IsOwnRelease(e)) break;
          if (m_desktopMove) EndDesktopMove();
          const MouseButton which = button.button == 3 ? MouseButton::Right : button.button == 2 ? MouseButton::Middle
                                                                                                 : MouseButton::Left;
          if (button.down) m_pointerMovedTo = button.screen;
          const POINT at = button.down ? button.screen : m_pointerMovedTo.value_or(button.screen);
          InjectMouseButton(which, button.down, at, button.time);
          pressHandledFirst = keysWaiting();
          break;
        }
        unsigned long changed = 0;
        if (detail::IsIconifyRequest(e, &changed)) {
          FollowIconifyRequest(changed);
          break;
        }
        if (detail::IsStateChange(e, &changed)) FollowManagerState(changed);
        // Whether the desktop iconified a window or brought it back is read from the server
        // once the pass's events are in (SDL's own minimised and restored events come from
        // every unmap and map, a window manager's reparenting among them).
        int mapping = 0;
        if (detail::IsShowingChange(e, &changed, &mapping)) {
          if (std::find(showingChanged.begin(), showingChanged.end(), changed) == showingChanged.end())
            showingChanged.push_back(changed);
          // A map or unmap is the manager's answer to a request of ours, whatever it did since.
          for (auto& [hwnd, shown] : m_windows)
            if (mapping && detail::XWindowOf(shown.window) == changed) {
              if (mapping < 0) shown.iconifyAsked = false;
              else shown.restoreAsked = false;
            }
        }
        break;
      }
      case SDL_DISPLAYEVENT:
        ReadMonitors();
        FollowScreenSize();
        break;
      case SDL_WINDOWEVENT: {
        auto it = shownFor(e.window.windowID);
        if (it == m_windows.end()) break;
        const HWND hwnd = it->first;
        Shown& shown = it->second;
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
          // The focus stays in the program; a window that never takes the activation (a
          // drop-down, a menu, a hint) leaves the activation where it is.
          focusGained = true;
          m_focusInProgram = true;
          if (shown.role == platform::detail::WindowRole::Normal) platform::detail::SetDesktopActivation(true, hwnd);
        } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
          focusLost = true;
        } else if (e.window.event == SDL_WINDOWEVENT_MOVED && !shown.minimized && !shown.maximizeAsked &&
                   (e.window.data1 != shown.rect.left || e.window.data2 != shown.rect.top) &&
                   std::none_of(shown.placed.begin(), shown.placed.end(), [&](const POINT& at) {
                     return at.x == e.window.data1 && at.y == e.window.data2;
                   })) {
          // The desktop's window manager placed it elsewhere: follow it. (A report of a place
          // we put it at earlier is late news of our own move, and a step back; so is one that
          // comes while the manager has not answered a request to maximise or restore it.)
          // SDL reckons a report made before the manager took the window into its frame from
          // the frame's place, which doubles it: the server says where the window is now.
          POINT at{e.window.data1, e.window.data2};
          if (detail::PlaceOnScreen(shown.window, &at) && at.x == shown.rect.left && at.y == shown.rect.top) break;
          shown.rect = RECT{at.x, at.y, at.x + (shown.rect.right - shown.rect.left), at.y + (shown.rect.bottom - shown.rect.top)};
          SetWindowPos(hwnd, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        } else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && !shown.minimized && !shown.maximizeAsked &&
                   (e.window.data1 != shown.rect.right - shown.rect.left ||
                    e.window.data2 != shown.rect.bottom - shown.rect.top) &&
                   std::none_of(shown.sized.begin(), shown.sized.end(), [&](const SIZE& size) {
                     return size.cx == e.window.data1 && size.cy == e.window.data2;
                   })) {
          // The window manager sized it (maximised it to its own work area, say): follow it.
          shown.rect.right = shown.rect.left + e.window.data1;
          shown.rect.bottom = shown.rect.top + e.window.data2;
          NoteSize(shown, e.window.data1, e.window.data2);
          SetWindowPos(hwnd, nullptr, 0, 0, e.window.data1, e.window.data2, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED) {
          SDL_UpdateWindowSurface(shown.window);
        } else if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
          PostMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        break;
      }
      default: break;
    }
  }
  if (!showingChanged.empty()) FollowShowing(showingChanged);
  // The keyboard waits for the window it goes to to show; a window that is no longer the
  // active one has lost its claim.
  if (m_focusAwaited) {
    const HWND awaited = m_focusAwaited;
    m_focusAwaited = nullptr;
    if (awaited == GetActiveWindow()) KeepFocus(awaited, true);
  }
  // The grab is asked again after every pass: the server may have refused it (another client
  // held the pointer for a moment), or SDL let go of it (the keyboard's focus moved).
  if (m_inputHeldFor) m_inputHeld = m_hold.Hold(WindowOf(m_inputHeldFor), ShownWindows());
  if (pressHandledFirst) {
    m_focusLossCarried = focusLost && !focusGained;
  } else if (focusLost && !focusGained) {
    m_focusInProgram = false;
    platform::detail::SetDesktopActivation(false);
  }
  ArmWatcher();
}

}  // namespace platform::display
