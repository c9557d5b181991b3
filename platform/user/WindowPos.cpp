// Window geometry: SetWindowPos with its messages and z-order rules, ShowWindow, coordinate
// mapping, window-from-point, system metrics.

#include <algorithm>
#include <atomic>

#include "platform/kernel/WinError.h"
#include "platform/user/MessageQueue.h"
#include "platform/user/Monitors.h"
#include "platform/user/NonClient.h"
#include "platform/user/ProcessRegistry.h"
#include "platform/user/WinUser.h"
#include "platform/user/WindowManager.h"

namespace platform::detail {

Window* MessageRootRaw();

namespace {

// Screen size read without the user lock by GetSystemMetrics and written by SetScreenSizeForUser;
// the defaults apply until that is first called.
std::atomic<int> g_screenWidth{1280};
std::atomic<int> g_screenHeight{800};

// Caller holds the user lock. Index 0 of a parent's children list is the top of the z-order and
// the end is the bottom. Under the desktop, topmost windows form a prefix of the list. Example:
// siblings [T1, T2, N1] with T topmost, a normal w and insertAfter = T1 give index 1, raised to
// firstNormal 2, so w lands below T2.
void PlaceInZOrder(Window* w, HWND insertAfter) {
  Window* parent = w->parent;
  // A window without a parent has no sibling list and is left alone.
  if (!parent) return;
  auto& siblings = parent->children;
  // w is taken out first so firstNormal and the insert index are counted over the other siblings
  // only, and w never appears twice.
  siblings.erase(std::remove(siblings.begin(), siblings.end(), w), siblings.end());
  const bool topLevel = parent == DesktopWindowRaw();
  // Only windows directly under the desktop gain or lose WS_EX_TOPMOST; the flag is changed before
  // the index is chosen so the new state decides the band.
  if (insertAfter == HWND_TOPMOST && topLevel) w->exStyle |= WS_EX_TOPMOST;
  if ((insertAfter == HWND_NOTOPMOST || insertAfter == HWND_BOTTOM) && topLevel) w->exStyle &= ~WS_EX_TOPMOST;
  // Number of leading topmost siblings, which is also the slot just below the topmost band.
  size_t firstNormal = 0;
  if (topLevel)
    while (firstNormal < siblings.size() && (siblings[firstNormal]->exStyle & WS_EX_TOPMOST)) ++firstNormal;
  size_t index;
  if (insertAfter == HWND_BOTTOM) {
    index = siblings.size();
  } else if (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) {
    index = (w->exStyle & WS_EX_TOPMOST) || !topLevel ? 0 : firstNormal;
  } else {
    auto it = std::find_if(siblings.begin(), siblings.end(), [&](Window* s) { return s->handle == insertAfter; });
    index = it == siblings.end() ? 0 : static_cast<size_t>(it - siblings.begin()) + 1;
    // A normal window cannot go above a topmost one, nor a topmost one below a normal one.
    if (topLevel) index = (w->exStyle & WS_EX_TOPMOST) ? std::min(index, firstNormal) : std::max(index, firstNormal);
  }
  // The min keeps the insert position inside the vector.
  siblings.insert(siblings.begin() + static_cast<long>(std::min(index, siblings.size())), w);
}

// Owned top-level windows stay above their owner, and the windows they own above them: a box
// owned by a window that is itself owned (the application's hidden window, which the main
// window owns) stays above the main window when the main window comes to the front. Those
// below the owner go just above it, in their order.
void RaiseOwnedAbove(Window* owner) {
  // Walks the desktop's children, top first, and lifts the owner's windows that sit below it.
  // Windows already above the owner keep their places. Example: [A, O, B(owner O), C, D(owner B)]
  // becomes [A, B, D, O, C].
  auto& siblings = DesktopWindowRaw()->children;
  auto ownedBy = [owner](const Window* w) {
    int depth = 0;
    // Follows the owner chain for at most 64 steps, so a cycle of owner links still ends.
    for (const Window* up = w->owner; up && depth < 64; up = up->owner, ++depth)
      if (up == owner) return true;
    return false;
  };
  auto pos = std::find(siblings.begin(), siblings.end(), owner);
  // An owner that is not a top-level window is left alone.
  if (pos == siblings.end()) return;
  std::vector<Window*> below;
  for (auto it = pos + 1; it != siblings.end(); ++it)
    if (ownedBy(*it)) below.push_back(*it);
  if (below.empty()) return;
  siblings.erase(std::remove_if(pos + 1, siblings.end(),
                                [&](Window* w) { return std::find(below.begin(), below.end(), w) != below.end(); }),
                 siblings.end());
  // Inserting before the owner puts the collected windows directly above it, in the order they
  // had.
  pos = std::find(siblings.begin(), siblings.end(), owner);
  siblings.insert(pos, below.begin(), below.end());
}

// The client rectangle is stored relative to the window's top-left. This puts it in parent
// coordinates, the same frame as w->rect. Example: rect.left 100 and client.left 4 give 104.
RECT ClientInParent(const Window* w) {
  return RECT{w->rect.left + w->client.left, w->rect.top + w->client.top, w->rect.left + w->client.right,
              w->rect.top + w->client.bottom};
}

}  // namespace

// The atomics are set before the lock is taken. The desktop and MessageRootRaw roots then get
// window and client rectangles of the new size at the origin.
void SetScreenSizeForUser(int width, int height) {
  g_screenWidth = width;
  g_screenHeight = height;
  UserGuard guard(UserLock());
  for (Window* root : {DesktopWindowRaw(), MessageRootRaw()}) {
    root->rect = RECT{0, 0, width, height};
    root->client = RECT{0, 0, width, height};
  }
}


// Collects the inputs to the frame layout. A menu counts only for non-child windows, and a window
// without a class gives class style 0.
FrameStyle FrameStyleOf(const Window* w) {
  FrameStyle s;
  s.style = w->style;
  s.exStyle = w->exStyle;
  s.hasMenu = w->menu != nullptr && !(w->style & WS_CHILD);
  s.hscrollShown = w->hscroll.shown;
  s.vscrollShown = w->vscroll.shown;
  s.classStyle = w->cls ? w->cls->style : 0;
  return s;
}

}  // namespace platform::detail

using namespace platform::detail;

// Screen sizes come from the atomics and every other metric is fixed. Any index not listed returns
// 0.
int GetSystemMetrics(int index) {
  const int width = g_screenWidth, height = g_screenHeight;
  switch (index) {
    case SM_CXSCREEN: case SM_CXFULLSCREEN: return width;
    case SM_CYSCREEN: return height;
    // The screen height less the 19-pixel SM_CYCAPTION, so 800 gives 781.
    case SM_CYFULLSCREEN: return height - 19;
    case SM_XVIRTUALSCREEN: case SM_YVIRTUALSCREEN: case SM_CXVIRTUALSCREEN: case SM_CYVIRTUALSCREEN: {
      // The box around every monitor.
      RECT all{0, 0, width, height};
      // The union starts from the primary screen at the origin, and UnionRect skips empty monitor
      // bounds. Example: a 1280x800 screen and a monitor at {-1920, 0, 0, 1080} give left -1920
      // and width 3200.
      for (const MonitorArea& m : MonitorAreas()) UnionRect(&all, &all, &m.bounds);
      if (index == SM_XVIRTUALSCREEN) return all.left;
      if (index == SM_YVIRTUALSCREEN) return all.top;
      return index == SM_CXVIRTUALSCREEN ? all.right - all.left : all.bottom - all.top;
    }
    case SM_CMONITORS: return static_cast<int>(MonitorAreas().size());
    case SM_CXVSCROLL: case SM_CYHSCROLL: case SM_CYVSCROLL: case SM_CXHSCROLL: return 17;
    case SM_CYVTHUMB: case SM_CXHTHUMB: return 17;
    case SM_CYCAPTION: return 19;
    case SM_CYSMCAPTION: return 15;
    case SM_CXBORDER: case SM_CYBORDER: return 1;
    case SM_CXFIXEDFRAME: case SM_CYFIXEDFRAME: return 3;
    case SM_CXSIZEFRAME: case SM_CYSIZEFRAME: return 4;
    case SM_CXEDGE: case SM_CYEDGE: return 2;
    case SM_CXICON: case SM_CYICON: case SM_CXCURSOR: case SM_CYCURSOR: return 32;
    case SM_CXSMICON: case SM_CYSMICON: return 16;
    case SM_CYMENU: return 19;
    case SM_CXSIZE: case SM_CYSIZE: case SM_CXMENUSIZE: case SM_CYMENUSIZE: return 18;
    case SM_CXSMSIZE: return 12;
    case SM_CYSMSIZE: return 14;
    case SM_CXMIN: case SM_CXMINTRACK: return 112;
    case SM_CYMIN: case SM_CYMINTRACK: return 27;
    // Track and maximised sizes exceed the screen. Width + 8 matches the screen plus the 4-pixel
    // SM_CXSIZEFRAME on both sides.
    case SM_CXMAXTRACK: return width + 12;
    case SM_CYMAXTRACK: return height + 12;
    case SM_CXMAXIMIZED: return width + 8;
    case SM_CYMAXIMIZED: return height + 8;
    case SM_CXMINIMIZED: return 160;
    case SM_CYMINIMIZED: return 24;
    case SM_CXDOUBLECLK: case SM_CYDOUBLECLK: return 4;
    case SM_CXDRAG: return DragThreshold().cx;
    case SM_CYDRAG: return DragThreshold().cy;
    case SM_CXMENUCHECK: case SM_CYMENUCHECK: return 13;
    case SM_CXFOCUSBORDER: case SM_CYFOCUSBORDER: return 1;
    case SM_MOUSEWHEELPRESENT: return 1;
    case SM_SWAPBUTTON: return 0;
    default: return 0;
  }
}

// Scroll bar bits are dropped, so their space is never added. The left and top frame thickness is
// l.client.left/top, and the right and bottom thickness is 10000 minus l.client.right/bottom.
// Example: a layout client of {4, 23, 9996, 9996} turns {0, 0, 640, 480} into {-4, -23, 644, 484}.
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle) {
  if (!rect) return FALSE;
  FrameStyle s;
  s.style = style & ~(WS_VSCROLL | WS_HSCROLL);
  s.exStyle = exStyle;
  s.hasMenu = menu != FALSE;
  // Lay out a large window and read the frame's thickness on each side.
  const FrameLayout l = ComputeFrameLayout(s, 10000, 10000);
  rect->left -= l.client.left;
  rect->top -= l.client.top;
  rect->right += 10000 - l.client.right;
  rect->bottom += 10000 - l.client.bottom;
  return TRUE;
}

BOOL AdjustWindowRect(RECT* rect, DWORD style, BOOL menu) { return AdjustWindowRectEx(rect, style, menu, 0); }

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
  WindowPtr w = GetWindowPtr(hwnd);
  if (!w || !rect) return FALSE;
  UserGuard guard(UserLock());
  *rect = WindowRectOnScreen(w.get());
  return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* rect) {
  WindowPtr w = GetWindowPtr(hwnd);
  if (!w || !rect) return FALSE;
  UserGuard guard(UserLock());
  *rect = RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
  return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* point) {
  WindowPtr w = GetWindowPtr(hwnd);
  if (!w || !point) return FALSE;
  UserGuard guard(UserLock());
  const POINT origin = ClientOriginOnScreen(w.get());
  point->x += origin.x;
  point->y += origin.y;
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* point) {
  WindowPtr w = GetWindowPtr(hwnd);
  if (!w || !point) return FALSE;
  UserGuard guard(UserLock());
  const POINT origin = ClientOriginOnScreen(w.get());
  point->x -= origin.x;
  point->y -= origin.y;
  return TRUE;
}

// A null handle stands for the screen, whose origin is 0,0. A non-null handle that does not
// resolve returns 0.
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
  POINT a{0, 0}, b{0, 0};
  {
    WindowPtr wf = from ? GetWindowPtr(from) : nullptr;
    WindowPtr wt = to ? GetWindowPtr(to) : nullptr;
    if ((from && !wf) || (to && !wt)) return 0;
    // The lock is held only while reading the two origins; the points are shifted after it is
    // released.
    UserGuard guard(UserLock());
    if (wf) a = ClientOriginOnScreen(wf.get());
    if (wt) b = ClientOriginOnScreen(wt.get());
  }
  // Example: a from-origin of (100, 50) and a to-origin of (10, 20) give dx 90 and dy 30, returned
  // as MAKELONG(90, 30).
  const LONG dx = a.x - b.x, dy = a.y - b.y;
  for (UINT i = 0; points && i < count; ++i) {
    points[i].x += dx;
    points[i].y += dy;
  }
  // Cleared so a caller can tell a zero offset from a failure when the result is 0.
  SetLastError(ERROR_SUCCESS);
  return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}

// Works in stages: snapshot under the lock, WM_WINDOWPOSCHANGING, WM_NCCALCSIZE when the size or
// frame changes, commit under the lock, hide and activation handling, then WM_WINDOWPOSCHANGED.
// Messages are sent with the lock released. IsWindow is checked after each step that may run a
// handler, because the handler can destroy the window.
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int width, int height, UINT flags) {
  WindowPtr w = GetWindowPtr(hwnd);
  if (!w) return FALSE;
  if (w.get() == DesktopWindowRaw()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // These two flags are outputs worked out at the end, so any the caller passed are discarded.
  flags &= ~(SWP_NOCLIENTSIZE | SWP_NOCLIENTMOVE);
  WINDOWPOS wp{hwnd, insertAfter, x, y, width, height, flags};
  RECT oldRect, oldClient;
  bool wasVisible, isChild;
  {
    UserGuard guard(UserLock());
    oldRect = w->rect;
    oldClient = ClientInParent(w.get());
    wasVisible = (w->style & WS_VISIBLE) != 0;
    isChild = (w->style & WS_CHILD) != 0;
    // Showing a visible window or hiding a hidden one is dropped, so no visibility change happens
    // for it.
    if (wasVisible) wp.flags &= ~SWP_SHOWWINDOW;
    if (!wasVisible) wp.flags &= ~SWP_HIDEWINDOW;
    if (wp.flags & SWP_NOMOVE) wp.x = oldRect.left, wp.y = oldRect.top;
    if (wp.flags & SWP_NOSIZE) wp.cx = oldRect.right - oldRect.left, wp.cy = oldRect.bottom - oldRect.top;
    // The current values are filled in first so WM_WINDOWPOSCHANGING sees real numbers. A request
    // that equals the current position or size is then marked as no move or no size. Example:
    // moving to the current left/top adds SWP_NOMOVE.
    if (wp.x == oldRect.left && wp.y == oldRect.top) wp.flags |= SWP_NOMOVE;
    if (wp.cx == oldRect.right - oldRect.left && wp.cy == oldRect.bottom - oldRect.top) wp.flags |= SWP_NOSIZE;
    // Child windows never take activation here.
    if (isChild) wp.flags |= SWP_NOACTIVATE;
  }
  // Tested on the caller's flags, not on the adjusted wp.flags.
  const bool sendChanging = !(flags & SWP_NOSENDCHANGING);
  if (sendChanging) {
    SendMessageW(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
    if (!IsWindow(hwnd)) return FALSE;
    // The handler may have written negative sizes.
    wp.cx = std::max(wp.cx, 0);
    wp.cy = std::max(wp.cy, 0);
  }
  RECT newRect{wp.x, wp.y, wp.x + std::max(wp.cx, 0), wp.y + std::max(wp.cy, 0)};
  // If the flags say no move or no size, the old position and size win over any numbers the
  // handler left in wp.
  if (wp.flags & SWP_NOMOVE) OffsetRect(&newRect, oldRect.left - newRect.left, oldRect.top - newRect.top);
  if (wp.flags & SWP_NOSIZE) newRect.right = newRect.left + (oldRect.right - oldRect.left), newRect.bottom = newRect.top + (oldRect.bottom - oldRect.top);
  const bool sizeChanged = (newRect.right - newRect.left) != (oldRect.right - oldRect.left) ||
                           (newRect.bottom - newRect.top) != (oldRect.bottom - oldRect.top);

  RECT newClientInParent;
  // rgrc[0] is the new window rect, rgrc[1] the old one and rgrc[2] the old client rect, all in
  // parent coordinates. The handler returns the new client rect in rgrc[0], which is then kept
  // from going negative in size.
  if (sizeChanged || (wp.flags & SWP_FRAMECHANGED)) {
    NCCALCSIZE_PARAMS params{};
    params.rgrc[0] = newRect;
    params.rgrc[1] = oldRect;
    params.rgrc[2] = oldClient;
    params.lppos = &wp;
    SendMessageW(hwnd, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&params));
    if (!IsWindow(hwnd)) return FALSE;
    newClientInParent = params.rgrc[0];
    newClientInParent.right = std::max(newClientInParent.right, newClientInParent.left);
    newClientInParent.bottom = std::max(newClientInParent.bottom, newClientInParent.top);
  } else {
    // Without a size or frame change, the client keeps its size and its offset inside the window
    // and moves with it.
    newClientInParent = oldClient;
    OffsetRect(&newClientInParent, newRect.left - oldRect.left, newRect.top - oldRect.top);
  }

  {
    UserGuard guard(UserLock());
    // Called before w->rect is replaced, so it works from the old rectangle.
    if (!(wp.flags & SWP_NOREDRAW) && wasVisible) InvalidateExposedByMove(w.get());
    w->rect = newRect;
    w->client = RECT{newClientInParent.left - newRect.left, newClientInParent.top - newRect.top,
                     newClientInParent.right - newRect.left, newClientInParent.bottom - newRect.top};
    if (!(wp.flags & SWP_NOZORDER)) {
      PlaceInZOrder(w.get(), wp.hwndInsertAfter);
      // Windows owned by a top-level window follow it up unless SWP_NOOWNERZORDER is given.
      if (!isChild && !(wp.flags & SWP_NOOWNERZORDER)) RaiseOwnedAbove(w.get());
    }
    if (wp.flags & SWP_SHOWWINDOW) w->style |= WS_VISIBLE;
    if (wp.flags & SWP_HIDEWINDOW) w->style &= ~WS_VISIBLE;
    if (wp.flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW)) UpdateTaskbarPresence(w.get());
    const bool nowVisible = (w->style & WS_VISIBLE) != 0;
    if (!(wp.flags & SWP_NOREDRAW) && nowVisible) {
      // Showing, a frame change or a resize repaints the whole window and its children. A plain
      // move or z-order change only invalidates what became exposed.
      const bool moved = sizeChanged || !(wp.flags & SWP_NOMOVE) || (wp.flags & (SWP_SHOWWINDOW | SWP_FRAMECHANGED)) ||
                         !(wp.flags & SWP_NOZORDER);
      if (moved) {
        if ((wp.flags & (SWP_SHOWWINDOW | SWP_FRAMECHANGED)) || sizeChanged) {
          InvalidateInternal(w.get(), nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
        } else {
          InvalidateExposedByMove(w.get());
        }
      }
    }
  }

  // Runs after the lock is released.
  if (wp.flags & SWP_HIDEWINDOW) OnWindowHiddenOrDestroyed(hwnd);
  if (!(wp.flags & SWP_NOACTIVATE) && !isChild && IsWindowVisible(hwnd) && GetActiveWindow() != hwnd) {
    // A window shown or restored while a modal window of its own disables it (the desktop
    // brought the program back from its task bar) leaves the activation, and the keys, with
    // that modal window.
    const HWND target = ActivationTargetFor(hwnd);
    WindowPtr again = FindWindowPtrQuiet(target);
    // A target that refuses activation, or one that is already active, is skipped.
    if (again && !(again->exStyle & WS_EX_NOACTIVATE) && GetActiveWindow() != target)
      ActivateWindowInternal(target, WA_ACTIVE);
  }
  // Activation may have run handlers that destroyed the window.
  if (!IsWindow(hwnd)) return FALSE;

  // Compared in parent coordinates against the client rectangle from before the call.
  if (newClientInParent.right - newClientInParent.left == oldClient.right - oldClient.left &&
      newClientInParent.bottom - newClientInParent.top == oldClient.bottom - oldClient.top)
    wp.flags |= SWP_NOCLIENTSIZE;
  if (newClientInParent.left == oldClient.left && newClientInParent.top == oldClient.top) wp.flags |= SWP_NOCLIENTMOVE;
  // WM_WINDOWPOSCHANGED reports the final rectangle. With SWP_NOSIZE and cx 0, for example, cx
  // becomes the current width.
  wp.x = newRect.left;
  wp.y = newRect.top;
  wp.cx = newRect.right - newRect.left;
  wp.cy = newRect.bottom - newRect.top;
  SendMessageW(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
  return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  // Keeps the z-order and activation. repaint FALSE becomes SWP_NOREDRAW.
  return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

// Activation is not suppressed, so a visible top-level window that is not already active may be
// activated as well.
BOOL BringWindowToTop(HWND hwnd) { return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

namespace {

// What a maximised window fills by default: a window with a caption the monitor's work area,
// one without (a full-screen view) the whole monitor, the desktop's panels included.
RECT MaximizeArea(DWORD style, const MONITORINFO& monitor) {
  // All bits of WS_CAPTION are required, so a window with WS_BORDER alone fills the whole monitor.
  return (style & WS_CAPTION) == WS_CAPTION ? monitor.rcWork : monitor.rcMonitor;
}

// The rectangle a window maximises to on the monitor that holds `place` (its restored
// rectangle). As WM_GETMINMAXINFO has it, the maximised position is relative to that
// monitor's top-left, and by default the window fills its MaximizeArea with its frame just
// outside it.
RECT MaximizedRect(HWND hwnd, DWORD style, const RECT& place) {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  // If the monitor lookup fails, the primary screen size and PrimaryWorkArea are used instead.
  if (!GetMonitorInfoW(MonitorFromRect(&place, MONITOR_DEFAULTTONEAREST), &monitor)) {
    monitor.rcMonitor = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    monitor.rcWork = PrimaryWorkArea();
  }
  const RECT work = MaximizeArea(style, monitor);
  MINMAXINFO info{};
  int frame = 0;
  // The first matching frame style sets the frame thickness. Example: thick frame, a work area of
  // {0, 0, 1280, 760} and a monitor at the origin give a size of 1288x768 at (-4, -4).
  if (style & WS_THICKFRAME) frame = GetSystemMetrics(SM_CXSIZEFRAME);
  else if (style & WS_DLGFRAME) frame = GetSystemMetrics(SM_CXFIXEDFRAME);
  else if (style & WS_BORDER) frame = GetSystemMetrics(SM_CXBORDER);
  info.ptMaxSize = POINT{work.right - work.left + 2 * frame, work.bottom - work.top + 2 * frame};
  info.ptMaxPosition = POINT{work.left - monitor.rcMonitor.left - frame, work.top - monitor.rcMonitor.top - frame};
  info.ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
  info.ptMaxTrackSize = POINT{GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
  // The handler may change ptMaxSize and ptMaxPosition, and the rectangle is built from what it
  // leaves. The track sizes are sent but not applied here.
  SendMessageW(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  const POINT at{monitor.rcMonitor.left + info.ptMaxPosition.x, monitor.rcMonitor.top + info.ptMaxPosition.y};
  return RECT{at.x, at.y, at.x + info.ptMaxSize.x, at.y + info.ptMaxSize.y};
}

}  // namespace

// Works out the new visibility, minimise/maximise state, target rectangle and activation from a
// style snapshot. It then sends WM_SHOWWINDOW when visibility changes, writes the state bits, and
// applies everything in one SetWindowPos call. It returns the old visibility, not success.
BOOL ShowWindow(HWND hwnd, int command) {
  if (IsRemoteWindow(hwnd)) return RemoteShowWindow(hwnd, command);
  WindowPtr w = GetWindowPtr(hwnd);
  if (!w) return FALSE;
  DWORD style;
  RECT rect;
  bool isChild;
  {
    UserGuard guard(UserLock());
    style = w->style;
    rect = w->rect;
    isChild = (style & WS_CHILD) != 0;
  }
  const bool wasVisible = (style & WS_VISIBLE) != 0;
  UINT swp = SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE;
  bool show = true;
  bool activate = !isChild;
  DWORD newState = style & (WS_MINIMIZE | WS_MAXIMIZE);
  RECT target = rect;
  // The restore rectangle is recorded only from a normal window, so going from minimised to
  // maximised keeps the earlier one.
  auto saveNormal = [&] {
    if (!(style & (WS_MINIMIZE | WS_MAXIMIZE))) {
      UserGuard guard(UserLock());
      w->normalRect = w->rect;
    }
  };
  switch (command) {
    case SW_HIDE:
      // Hiding a hidden window returns FALSE without sending any messages.
      if (!wasVisible) return FALSE;
      show = false;
      activate = false;
      break;
    case SW_SHOW: break;
    case SW_SHOWNA: activate = false; break;
    case SW_SHOWNOACTIVATE:
    case SW_SHOWNORMAL:
    case SW_RESTORE:
    case SW_SHOWDEFAULT:
      if (command == SW_SHOWNOACTIVATE) activate = false;
      if (style & WS_MINIMIZE) {
        {
          UserGuard guard(UserLock());
          // Only SW_RESTORE brings a minimised window back to maximised, and only when it was
          // maximised before minimising. The other commands here return it to normalRect.
          newState = w->hadMaximizeBeforeMinimize && command == SW_RESTORE ? WS_MAXIMIZE : 0;
          target = newState ? rect : w->normalRect;
        }
        if (newState == WS_MAXIMIZE) {
          RECT place;
          {
            UserGuard guard(UserLock());
            place = w->normalRect;
          }
          // The maximised rectangle is worked out again on the monitor that holds the restore
          // rectangle.
          target = MaximizedRect(hwnd, style, place);
        }
      } else if (style & WS_MAXIMIZE) {
        newState = 0;
        UserGuard guard(UserLock());
        target = w->normalRect;
      }
      break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
    case SW_FORCEMINIMIZE:
      saveNormal();
      {
        UserGuard guard(UserLock());
        // Remembered so a later SW_RESTORE can return to maximised.
        w->hadMaximizeBeforeMinimize = (style & WS_MAXIMIZE) != 0;
      }
      newState = WS_MINIMIZE;
      // A top-level window is parked at -32000 with the minimised size. A child window goes to its
      // parent's origin.
      target = RECT{-32000, -32000, -32000 + GetSystemMetrics(SM_CXMINIMIZED), -32000 + GetSystemMetrics(SM_CYMINIMIZED)};
      if (isChild) target = RECT{0, 0, GetSystemMetrics(SM_CXMINIMIZED), GetSystemMetrics(SM_CYMINIMIZED)};
      // Among the minimise commands, only SW_SHOWMINIMIZED activates.
      activate = command == SW_SHOWMINIMIZED && !isChild;
      break;
    case SW_MAXIMIZE: {
      saveNormal();
      newState = WS_MAXIMIZE;
      RECT place;
      {
        UserGuard guard(UserLock());
        place = (style & (WS_MINIMIZE | WS_MAXIMIZE)) ? w->normalRect : w->rect;
      }
      target = MaximizedRect(hwnd, style, place);
      // A child fills its parent's client area. MaximizedRect has still been called by then and
      // has sent WM_GETMINMAXINFO.
      if (isChild) {
        RECT parent;
        GetClientRect(GetParent(hwnd), &parent);
        target = parent;
      }
      break;
    }
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
  }

  if (show != wasVisible) {
    SendMessageW(hwnd, WM_SHOWWINDOW, show, 0);
    // If a WM_SHOWWINDOW handler destroyed the window, the old visibility is returned.
    if (!IsWindow(hwnd)) return wasVisible;
  }
  const bool stateChanged = newState != (style & (WS_MINIMIZE | WS_MAXIMIZE));
  if (stateChanged) {
    {
      UserGuard guard(UserLock());
      // Written before SetWindowPos so the messages it sends see the new state. SWP_FRAMECHANGED
      // then forces WM_NCCALCSIZE.
      w->style = (w->style & ~(WS_MINIMIZE | WS_MAXIMIZE)) | newState;
    }
    swp &= ~(SWP_NOMOVE | SWP_NOSIZE);
    swp |= SWP_FRAMECHANGED | SWP_STATECHANGED;
  }
  swp |= show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW;
  if (!activate) swp |= SWP_NOACTIVATE;
  else swp &= ~SWP_NOZORDER;
  SetWindowPos(hwnd, HWND_TOP, target.left, target.top, target.right - target.left, target.bottom - target.top, swp);
  // A window that is minimised while active gives up activation, except under SW_SHOWMINIMIZED.
  if (IsWindow(hwnd) && newState == WS_MINIMIZE && stateChanged && GetActiveWindow() == hwnd && command != SW_SHOWMINIMIZED) {
    OnWindowHiddenOrDestroyed(hwnd);  // a minimised window gives up activation
  }
  return wasVisible;
}

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* placement) {
  WindowPtr w = GetWindowPtr(hwnd);
  if (!w || !placement) return FALSE;
  UserGuard guard(UserLock());
  // Flags are always 0 and the minimised and maximised positions are always -1,-1.
  placement->flags = 0;
  placement->showCmd = (w->style & WS_MINIMIZE) ? SW_SHOWMINIMIZED : (w->style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
  placement->ptMinPosition = POINT{-1, -1};
  placement->ptMaxPosition = POINT{-1, -1};
  // A minimised or maximised window reports its saved restore rectangle.
  placement->rcNormalPosition = (w->style & (WS_MINIMIZE | WS_MAXIMIZE)) ? w->normalRect : w->rect;
  return TRUE;
}

BOOL AnimateWindow(HWND hwnd, DWORD, DWORD flags) {
  // Shown or hidden at once: the display does not animate.
  if (!IsWindow(hwnd)) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), FALSE;
  // AW_HIDE returns TRUE whatever ShowWindow reports.
  if (flags & AW_HIDE) return ShowWindow(hwnd, SW_HIDE), TRUE;
  // AW_ACTIVATE chooses an activating show; otherwise the window is shown without activation.
  ShowWindow(hwnd, (flags & AW_ACTIVATE) ? SW_SHOW : SW_SHOWNA);
  return TRUE;
}

// ---- window from point ------------------------------------------------------------------

namespace platform::detail {

// Bounds are half-open, so with a rect of {100, 100, 200, 200} the point x = 200 is outside. The
// window region is tested in window-relative coordinates.
bool WindowContainsScreenPoint(const Window* w, POINT p) {
  const RECT r = WindowRectOnScreen(w);
  if (p.x < r.left || p.x >= r.right || p.y < r.top || p.y >= r.bottom) return false;
  if (w->windowRegion && !w->windowRegion->Contains(p.x - r.left, p.y - r.top)) return false;
  return true;
}

// The deepest visible, enabled window under a screen point, skipping windows whose hit test
// says HTTRANSPARENT (asked only of windows on the calling thread). `hitOut` gets the code.
HWND HitTestWindowAt(POINT p, LRESULT* hitOut, bool sendHitTest) {
  HWND candidate = nullptr;
  std::vector<HWND> skipped;
  // Each pass walks the tree from the desktop under the lock. A window that answers HTTRANSPARENT
  // is added to skipped and the walk starts again. Because skipped only grows, each window is
  // asked at most once.
  for (;;) {
    candidate = nullptr;
    {
      UserGuard guard(UserLock());
      const Window* level = DesktopWindowRaw();
      for (bool descended = true; descended;) {
        descended = false;
        // Children are in z-order with the front first, so the first visible child holding the
        // point wins at each level.
        for (const Window* child : level->children) {
          if (!(child->style & WS_VISIBLE) || !WindowContainsScreenPoint(child, p)) continue;
          if (std::find(skipped.begin(), skipped.end(), child->handle) != skipped.end()) continue;
          if ((child->style & WS_CHILD) && (child->style & WS_DISABLED)) break;  // a disabled child: its parent
          candidate = child->handle;
          // The walk does not descend into a minimised window.
          if (child->style & WS_MINIMIZE) break;
          // Only into the client area.
          const POINT origin = ClientOriginOnScreen(child);
          const RECT client{origin.x, origin.y, origin.x + child->client.right - child->client.left,
                            origin.y + child->client.bottom - child->client.top};
          // The walk descends only when the point lies in the client area. A point on the frame
          // leaves this child as the result.
          if (p.x >= client.left && p.x < client.right && p.y >= client.top && p.y < client.bottom) {
            level = child;
            descended = true;
          }
          break;
        }
      }
    }
    if (!candidate) {
      if (hitOut) *hitOut = HTNOWHERE;
      return nullptr;
    }
    // Without a hit test, anything found is reported as HTCLIENT, even a frame point.
    if (!sendHitTest) {
      if (hitOut) *hitOut = HTCLIENT;
      return candidate;
    }
    // Sent with the lock released; MAKELPARAM keeps 16 bits of each screen coordinate.
    const LRESULT hit = SendMessageW(candidate, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y));
    if (hit == HTTRANSPARENT) {
      skipped.push_back(candidate);
      continue;
    }
    if (hitOut) *hitOut = hit;
    return candidate;
  }
}

}  // namespace platform::detail

HWND WindowFromPoint(POINT point) { return HitTestWindowAt(point, nullptr, true); }

// The point is in the parent's client coordinates. Only direct children are tested, in list order,
// and the parent itself is returned when none holds the point.
HWND ChildWindowFromPointEx(HWND parent, POINT point, UINT flags) {
  WindowPtr p = GetWindowPtr(parent);
  if (!p) return nullptr;
  UserGuard guard(UserLock());
  const RECT client{0, 0, p->client.right - p->client.left, p->client.bottom - p->client.top};
  // A point outside the parent's client area returns null, except when the parent is the desktop.
  if (p.get() != DesktopWindowRaw() && !PtInRect(&client, point)) return nullptr;
  const POINT origin = ClientOriginOnScreen(p.get());
  const POINT screen{point.x + origin.x, point.y + origin.y};
  for (const Window* child : p->children) {
    if ((flags & CWP_SKIPINVISIBLE) && !(child->style & WS_VISIBLE)) continue;
    if ((flags & CWP_SKIPDISABLED) && (child->style & WS_DISABLED)) continue;
    if ((flags & CWP_SKIPTRANSPARENT) && (child->exStyle & WS_EX_TRANSPARENT)) continue;
    if (WindowContainsScreenPoint(child, screen)) return child->handle;
  }
  return parent;
}

HWND ChildWindowFromPoint(HWND parent, POINT point) { return ChildWindowFromPointEx(parent, point, CWP_ALL); }
// Skips invisible children only; disabled and transparent ones can still be returned.
HWND RealChildWindowFromPoint(HWND parent, POINT point) { return ChildWindowFromPointEx(parent, point, CWP_SKIPINVISIBLE); }

// ---- rectangles ----------------------------------------------------------------------------

BOOL SetRect(RECT* r, int left, int top, int right, int bottom) {
  if (!r) return FALSE;
  *r = RECT{left, top, right, bottom};
  return TRUE;
}
BOOL SetRectEmpty(RECT* r) { return SetRect(r, 0, 0, 0, 0); }
BOOL CopyRect(RECT* dest, const RECT* source) {
  if (!dest || !source) return FALSE;
  *dest = *source;
  return TRUE;
}
BOOL InflateRect(RECT* r, int dx, int dy) {
  if (!r) return FALSE;
  r->left -= dx, r->top -= dy, r->right += dx, r->bottom += dy;
  return TRUE;
}
BOOL OffsetRect(RECT* r, int dx, int dy) {
  if (!r) return FALSE;
  r->left += dx, r->top += dy, r->right += dx, r->bottom += dy;
  return TRUE;
}
// A null rectangle, or one with zero or negative width or height, counts as empty.
BOOL IsRectEmpty(const RECT* r) { return !r || r->left >= r->right || r->top >= r->bottom; }
BOOL EqualRect(const RECT* a, const RECT* b) {
  return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}
// The right and bottom edges are excluded.
BOOL PtInRect(const RECT* r, POINT p) { return r && p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom; }
BOOL IntersectRect(RECT* dest, const RECT* a, const RECT* b) {
  if (!dest || !a || !b) return FALSE;
  RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right), std::min(a->bottom, b->bottom)};
  // An empty overlap writes all zeros and returns FALSE. Touching rectangles such as {0, 0, 10,
  // 10} and {10, 0, 20, 10} give this.
  if (IsRectEmpty(&r)) {
    *dest = RECT{0, 0, 0, 0};
    return FALSE;
  }
  *dest = r;
  return TRUE;
}
BOOL UnionRect(RECT* dest, const RECT* a, const RECT* b) {
  if (!dest || !a || !b) return FALSE;
  // An empty input is ignored. If both are empty, dest is emptied and FALSE is returned.
  if (IsRectEmpty(a)) return IsRectEmpty(b) ? (SetRectEmpty(dest), FALSE) : (*dest = *b, TRUE);
  if (IsRectEmpty(b)) return *dest = *a, TRUE;
  *dest = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right), std::max(a->bottom, b->bottom)};
  return TRUE;
}
// Shrinks a only when b covers a full-width or full-height strip at one of its edges. Example: {0,
// 0, 10, 10} minus {0, 0, 4, 10} gives {4, 0, 10, 10}, while a hole in the middle leaves a
// unchanged.
BOOL SubtractRect(RECT* dest, const RECT* a, const RECT* b) {
  if (!dest || !a || !b) return FALSE;
  RECT r = *a, i;
  if (IntersectRect(&i, a, b)) {
    if (i.top == r.top && i.bottom == r.bottom) {
      if (i.left == r.left) r.left = i.right;
      else if (i.right == r.right) r.right = i.left;
    } else if (i.left == r.left && i.right == r.right) {
      if (i.top == r.top) r.top = i.bottom;
      else if (i.bottom == r.bottom) r.bottom = i.top;
    }
  }
  *dest = r;
  // A b that covers all of a makes r empty and returns FALSE.
  return !IsRectEmpty(&r);
}
