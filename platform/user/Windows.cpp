// The window tree: the desktop, CreateWindowEx and DestroyWindow with their message order,
// parents, owners and z-order queries, enumeration and lookup.

#include <unistd.h>

#include <algorithm>

#include "platform/kernel/WinError.h"
#include "platform/user/Classes.h"
#include "platform/user/MessageQueue.h"
#include "platform/user/ProcessRegistry.h"
#include "platform/user/WinUser.h"
#include "platform/user/WindowManager.h"

namespace platform::detail {

// Keeps every window of the process in one handle table and in one tree under two root windows,
// guarded by the recursive UserLock: the desktop holds top-level windows and a message root holds
// message-only ones. CreateWindowInternal builds a Window and links it into its parent's child
// list, whose front is the top of the z-order. It then sends WM_GETMINMAXINFO, WM_NCCREATE,
// WM_NCCALCSIZE, WM_CREATE, WM_SIZE and WM_MOVE, and checks whether the procedure destroyed the
// window. DestroyWindow hides the window and destroys its owned windows, then sends WM_DESTROY
// parent first and WM_NCDESTROY children first before dropping each window from the table. Queries
// read the tree under the lock, while messages and enumeration callbacks run with it released, on
// handles or shared pointers gathered beforehand.
std::recursive_mutex& UserLock() {
  static auto* lock = new std::recursive_mutex;
  return *lock;
}

// The table hands out the HWND values: a window's handle is the key Add returned for it, and Get
// on that key yields the shared pointer the table holds.
HandleTable<Window>& WindowTable() {
  static auto* table = new HandleTable<Window>(handle_tags::kUser);
  return *table;
}

namespace {

// Both roots use this procedure, so every message to the desktop or to the message root gets the
// default handling.
LRESULT DesktopProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Builds one root: a system class of its own and a visible window the size of the screen, whose
// client area equals its rectangle. The window is marked created and entered in the handle table,
// with no parent.
WindowPtr MakeRoot(const char16_t* className) {
  auto cls = std::make_shared<WindowClass>();
  cls->name = className;
  cls->proc = DesktopProc;
  cls->system = true;
  RegisterClassInternal(cls);
  auto w = std::make_shared<Window>();
  w->cls = cls;
  w->proc = DesktopProc;
  w->style = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
  const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
  w->rect = RECT{0, 0, width, height};
  w->client = RECT{0, 0, width, height};
  w->created = true;
  w->handle = reinterpret_cast<HWND>(WindowTable().Add(w));
  return w;
}

// Member order makes the desktop the first root created, and both are built the first time
// TheRoots is called.
struct Roots {
  WindowPtr desktop = MakeRoot(u"#32769");
  WindowPtr messageRoot = MakeRoot(u"Message");
};

// Allocated once and never freed, so both roots stay valid for the whole life of the process.
Roots& TheRoots() {
  static auto* roots = new Roots;
  return *roots;
}

// Detaches a window from its parent's child list, and leaves a window without a parent unchanged.
// Both callers hold UserLock.
void Unlink(Window* w) {
  if (!w->parent) return;
  auto& siblings = w->parent->children;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), w), siblings.end());
  w->parent = nullptr;
}

// Insertion point for a new top of the z-order: below the topmost windows unless topmost.
size_t TopInsertIndex(const Window* parent, const Window* w) {
  // Topmost windows sit at the front of the desktop's list. Example: with desktop children [T1,
  // T2, A], where T1 and T2 are topmost, a plain window gets 2 and so goes above A but below both.
  // A topmost window, or any window under another parent, gets 0, the very top.
  if (parent != DesktopWindowRaw() || (w->exStyle & WS_EX_TOPMOST)) return 0;
  size_t i = 0;
  while (i < parent->children.size() && (parent->children[i]->exStyle & WS_EX_TOPMOST)) ++i;
  return i;
}

// Sends WM_PARENTNOTIFY up the chain. wParam holds the event in its low word and the child's id in
// its high word, and lParam is the original child's handle at every level. The walk stops below
// the desktop, at the first non-child window, or at a window with WS_EX_NOPARENTNOTIFY, whose
// parent is not told.
void SendParentNotify(Window* child, WORD event) {
  // Each ancestor hears of it until a window that does not pass notifications on.
  HWND hwnd = child->handle;
  const WPARAM wParam = MAKEWPARAM(event, static_cast<int>(child->id));
  for (Window* w = child; w && (w->style & WS_CHILD) && !(w->exStyle & WS_EX_NOPARENTNOTIFY);) {
    Window* parent = w->parent;
    if (!parent || parent == DesktopWindowRaw()) break;
    SendMessageW(parent->handle, WM_PARENTNOTIFY, wParam, reinterpret_cast<LPARAM>(hwnd));
    w = parent;
  }
}

// Last step of destruction. Under the lock it orphans any children left, unlinks the window,
// lowers its class's window count and clears it as owner of every other window. Outside the lock
// it drops the properties and removes the handle, after which lookups of it fail.
void RemoveFromTable(const WindowPtr& w) {
  {
    UserGuard guard(UserLock());
    for (Window* child : w->children) child->parent = nullptr;
    w->children.clear();
    Unlink(w.get());
    w->cls->windowCount--;
    // Owned windows that outlive us (another thread's) lose their owner.
    for (auto& [handle, other] : WindowTable().Snapshot())
      if (other->owner == w.get()) other->owner = nullptr;
  }
  w->props.clear();
  WindowTable().Remove(reinterpret_cast<uintptr_t>(w->handle));
}

// Sends WM_DESTROY to the window before its children, recursively, so each window hears it while
// its descendants still exist. Children are first marked destroying, so a DestroyWindow call on
// them from a handler returns at once. They are held by shared pointer so the sends can run
// outside the lock; a child already gone from the table comes back null and is skipped.
void SendDestroyTree(const WindowPtr& w) {
  SendMessageW(w->handle, WM_DESTROY, 0, 0);
  std::vector<WindowPtr> children;
  {
    UserGuard guard(UserLock());
    for (Window* child : w->children) {
      child->destroying = true;
      children.push_back(FindWindowPtrQuiet(child->handle));
    }
  }
  for (auto& child : children)
    if (child) SendDestroyTree(child);
}

// Guards only the hook list and is separate from UserLock.
std::mutex g_destroyedHookMutex;
std::vector<platform::WindowDestroyedHook>& DestroyedHooks() {
  static auto* hooks = new std::vector<platform::WindowDestroyedHook>;
  return *hooks;
}

// Copies the list under the mutex and calls the hooks after releasing it, so a hook can add
// another hook without blocking on the non-recursive mutex. A hook added during the calls first
// runs for the next window.
void NotifyWindowDestroyed(HWND hwnd) {
  std::vector<platform::WindowDestroyedHook> hooks;
  {
    std::lock_guard lock(g_destroyedHookMutex);
    hooks = DestroyedHooks();
  }
  for (auto hook : hooks) hook(hwnd);
}

// Second pass, children before the window itself. For each window the timers are killed and its
// queued messages removed before WM_NCDESTROY, so nothing left in the queue for it is delivered
// after that message. The hooks then hear of the window, and it leaves the table.
void SendNcDestroyTree(const WindowPtr& w) {
  std::vector<WindowPtr> children;
  {
    UserGuard guard(UserLock());
    for (Window* child : w->children) children.push_back(FindWindowPtrQuiet(child->handle));
  }
  for (auto& child : children)
    if (child) SendNcDestroyTree(child);
  KillWindowTimers(w->handle);
  if (w->queue) w->queue->RemoveMessagesFor(w->handle);
  SendMessageW(w->handle, WM_NCDESTROY, 0, 0);
  NotifyWindowDestroyed(w->handle);
  RemoveFromTable(w);
}

// Cascades top-level windows in 26 pixel steps through eight places and then starts over. The
// first call gives (40, 40), the second (66, 66), the eighth (222, 222) and the ninth (40, 40)
// again.
POINT DefaultPosition() {
  static int cascade = 0;
  const int step = 26 * (cascade++ % 8);
  return POINT{40 + step, 40 + step};
}

}  // namespace

Window* DesktopWindowRaw() { return TheRoots().desktop.get(); }
Window* MessageRootRaw() { return TheRoots().messageRoot.get(); }

// Touching TheRoots first puts both roots in the table before the first lookup, so even the
// desktop's handle resolves on a fresh start. A miss sets no error.
WindowPtr FindWindowPtrQuiet(HWND hwnd) {
  TheRoots();
  return WindowTable().Get(reinterpret_cast<uintptr_t>(hwnd));
}

// Like FindWindowPtrQuiet, but a miss sets ERROR_INVALID_WINDOW_HANDLE.
WindowPtr GetWindowPtr(HWND hwnd) {
  WindowPtr w = FindWindowPtrQuiet(hwnd);
  if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return w;
}

// Adds up, level by level to the root, each window's offset in its parent's client area plus its
// own client offset. Example: a top-level window with rect.left 100 and client.left 4 has its
// client origin at x 104. A child inside it with rect.left 10 and client.left 0 has its client
// origin at 114.
POINT ClientOriginOnScreen(const Window* w) {
  // A root's rectangle is the screen itself.
  if (!w->parent) return POINT{0, 0};
  const POINT parent = ClientOriginOnScreen(w->parent);
  return POINT{parent.x + w->rect.left + w->client.left, parent.y + w->rect.top + w->client.top};
}

// rect is kept relative to the parent's client origin, so only the parent's screen origin is
// added; a root's rect is returned as stored.
RECT WindowRectOnScreen(const Window* w) {
  POINT origin{0, 0};
  if (w->parent) origin = ClientOriginOnScreen(w->parent);
  return RECT{w->rect.left + origin.x, w->rect.top + origin.y, w->rect.right + origin.x, w->rect.bottom + origin.y};
}

// True only when the window and every ancestor have WS_VISIBLE and the chain ends at the desktop.
// A window under the message root, or one whose parent was cleared, never counts as visible, and
// null gives false.
bool IsVisibleChain(const Window* w) {
  for (; w; w = w->parent) {
    if (!(w->style & WS_VISIBLE)) return false;
    if (w->parent == nullptr) return w == DesktopWindowRaw();
  }
  return false;
}

// Climbs to the window whose parent is one of the roots. A root, or a window with no parent, is
// returned as itself, and null as null.
Window* TopLevelOf(Window* w) {
  while (w && w->parent && w->parent != DesktopWindowRaw() && w->parent != MessageRootRaw()) w = w->parent;
  return w;
}

// Counts a window as its own descendant, which lets SetParent refuse both a window as its own
// parent and a cycle.
bool IsDescendant(const Window* ancestor, const Window* w) {
  for (; w; w = w->parent)
    if (w == ancestor) return true;
  return false;
}

// Destroys the windows of one thread's queue, collecting handles under the lock and destroying
// them after releasing it, because DestroyWindow sends messages. A window whose parent shares the
// queue is left out, since destroying the parent takes it along.
void DestroyThreadWindows(ThreadQueue* queue) {
  std::vector<HWND> windows;
  {
    UserGuard guard(UserLock());
    for (auto& [handle, w] : WindowTable().Snapshot()) {
      if (w->queue.get() != queue) continue;
      if (w->parent && w->parent->queue.get() == queue) continue;  // goes with its parent
      windows.push_back(w->handle);
    }
  }
  for (HWND hwnd : windows) DestroyWindow(hwnd);
}

// CreateWindowEx for both character sets. unicode picks the set for WM_NCCREATE and WM_CREATE,
// whose CREATESTRUCT carries the caller's own class and title pointers; title has already been
// widened for storage. Returns null with the last error set on bad input, and null when a handler
// destroys the window or refuses creation.
HWND CreateWindowInternal(DWORD exStyle, const ClassName& className, const std::u16string& title, DWORD style,
                          int x, int y, int width, int height, HWND parentHandle, HMENU menu, HINSTANCE instance,
                          LPVOID param, bool unicode, const void* rawClassName, const void* rawTitle) {
  auto cls = FindClass(className);
  if (!cls) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  WindowPtr parent, owner;
  bool messageOnly = parentHandle == HWND_MESSAGE;
  if (parentHandle && !messageOnly) {
    parent = GetWindowPtr(parentHandle);
    if (!parent) return nullptr;
  }
  if ((style & WS_CHILD) && !parent) {
    SetLastError(messageOnly ? ERROR_INVALID_PARAMETER : ERROR_TLW_WITH_WSCHILD);
    if (!messageOnly) return nullptr;
  }
  auto w = std::make_shared<Window>();
  w->cls = cls;
  w->proc = cls->proc;
  w->unicode = cls->unicode;
  w->instance = instance;
  w->text = title;
  w->extra.assign(static_cast<size_t>(cls->windowExtraBytes), 0);
  w->queue = ThreadQueue::Current();
  const bool child = (style & WS_CHILD) != 0;
  // A window that is neither child nor pop-up is overlapped and gets a caption and sibling
  // clipping.
  if (!child && !(style & WS_POPUP)) style |= WS_CLIPSIBLINGS | WS_CAPTION;
  // WS_VISIBLE is held back, so the window stays hidden through creation; the caller's style, with
  // the bit, decides the show at the end.
  w->style = style & ~WS_VISIBLE;
  w->exStyle = exStyle;
  if (child) {
    // For a child the menu argument is its control id.
    w->id = reinterpret_cast<LONG_PTR>(menu);
  } else {
    // A top-level window keeps a real menu. Its owner is the top-level ancestor of the given
    // parent, so naming a child as parent makes that child's top-level window the owner.
    w->menu = menu;
    // The desktop as the parent of a top-level window means no owner at all.
    if (parent && parent.get() != DesktopWindowRaw()) owner = FindWindowPtrQuiet(TopLevelOf(parent.get())->handle);
  }

  if (!child) {
    // A top-level window defaults to the next cascade place and three quarters of the screen, for
    // example 768 by 576 on a 1024 by 768 screen; a child defaults to 0 for position and size.
    // CW_USEDEFAULT in x also replaces y, and in width also replaces height.
    const POINT def = DefaultPosition();
    if (x == CW_USEDEFAULT) x = def.x, y = def.y;
    if (width == CW_USEDEFAULT) width = GetSystemMetrics(SM_CXSCREEN) * 3 / 4, height = GetSystemMetrics(SM_CYSCREEN) * 3 / 4;
  } else {
    if (x == CW_USEDEFAULT) x = 0, y = 0;
    if (width == CW_USEDEFAULT) width = 0, height = 0;
  }
  // Negative sizes become 0, so the rectangle built below never has right < left or bottom < top.
  width = std::max(width, 0);
  height = std::max(height, 0);

  HWND hwnd;
  {
    UserGuard guard(UserLock());
    // A top-level window hangs under the desktop and a message-only one under the message root.
    Window* parentRaw = child ? parent.get() : (messageOnly ? MessageRootRaw() : DesktopWindowRaw());
    w->parent = parentRaw;
    w->owner = owner.get();
    w->rect = RECT{x, y, x + width, y + height};
    w->client = RECT{0, 0, width, height};
    if (child) parentRaw->children.push_back(w.get());  // a new child starts at the bottom
    else parentRaw->children.insert(parentRaw->children.begin() + static_cast<long>(TopInsertIndex(parentRaw, w.get())), w.get());
    // The class count rises with each window, and RemoveFromTable lowers it again.
    cls->windowCount++;
    hwnd = reinterpret_cast<HWND>(WindowTable().Add(w));
    w->handle = hwnd;
  }

  // Overlapped and sizeable top-level windows hear their size limits first.
  if (!child && ((style & WS_THICKFRAME) || !(style & WS_POPUP))) {
    MINMAXINFO info{};
    info.ptMaxSize = POINT{GetSystemMetrics(SM_CXMAXIMIZED), GetSystemMetrics(SM_CYMAXIMIZED)};
    info.ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
    info.ptMaxTrackSize = POINT{GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
    SendMessageW(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    // Only a sizing frame applies the limits, and the upper bound is never below the lower one, as
    // std::clamp requires. Example: a width of 50 with a minimum track of 112 and a maximum of 100
    // becomes 112.
    if (style & WS_THICKFRAME) {
      width = std::clamp<int>(width, info.ptMinTrackSize.x, std::max(info.ptMinTrackSize.x, info.ptMaxTrackSize.x));
      height = std::clamp<int>(height, info.ptMinTrackSize.y, std::max(info.ptMinTrackSize.y, info.ptMaxTrackSize.y));
      UserGuard guard(UserLock());
      w->rect = RECT{x, y, x + width, y + height};
      w->client = RECT{0, 0, width, height};
    }
  }

  // The creation records carry the names in the caller's character set.
  CREATESTRUCTW cs{};
  cs.lpCreateParams = param;
  cs.hInstance = instance;
  cs.hMenu = menu;
  cs.hwndParent = parent ? parent->handle : (messageOnly ? HWND_MESSAGE : nullptr);
  cs.cx = width;
  cs.cy = height;
  cs.x = x;
  cs.y = y;
  cs.style = static_cast<LONG>(style);
  cs.lpszName = static_cast<LPCWSTR>(rawTitle);
  cs.lpszClass = static_cast<LPCWSTR>(rawClassName);
  cs.dwExStyle = exStyle;
  const LPARAM csParam = reinterpret_cast<LPARAM>(&cs);  // CREATESTRUCTA has the same layout
  static_assert(sizeof(CREATESTRUCTA) == sizeof(CREATESTRUCTW));

  // The procedure may destroy the window while handling WM_NCCREATE, so the handle is checked
  // first. A zero result destroys the window while created is still false, which takes
  // DestroyWindow's short path straight to WM_NCDESTROY.
  LRESULT ok = SendMessageInternal(hwnd, WM_NCCREATE, 0, csParam, unicode);
  if (!IsWindow(hwnd)) return nullptr;
  if (!ok) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  {
    UserGuard guard(UserLock());
    // From here on, DestroyWindow runs the full WM_DESTROY and WM_NCDESTROY order.
    w->created = true;
  }

  // WM_NCCALCSIZE gets the window rectangle in parent coordinates and returns the client rectangle
  // in the same coordinates; subtracting x and y makes it window-relative. Example: at x 40, y 40,
  // a result with left 44 and top 70 stores a client origin of (4, 30). A result with right below
  // left is stored with zero width.
  RECT client{x, y, x + width, y + height};
  SendMessageW(hwnd, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&client));
  {
    UserGuard guard(UserLock());
    w->client = RECT{client.left - x, client.top - y, std::max(client.right, client.left) - x,
                     std::max(client.bottom, client.top) - y};
  }

  // A WM_CREATE result of -1 refuses creation.
  if (SendMessageInternal(hwnd, WM_CREATE, 0, csParam, unicode) == -1) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  if (!IsWindow(hwnd)) return nullptr;

  // WM_SIZE carries the client size, and WM_MOVE carries the client area's origin in parent
  // coordinates.
  RECT cr;
  GetClientRect(hwnd, &cr);
  POINT origin;
  {
    UserGuard guard(UserLock());
    origin = POINT{w->rect.left + w->client.left, w->rect.top + w->client.top};
  }
  SendMessageW(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(cr.right, cr.bottom));
  SendMessageW(hwnd, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
  if (!IsWindow(hwnd)) return nullptr;

  // A child's ancestors hear of the creation only once it is complete.
  if (child) SendParentNotify(w.get(), WM_CREATE);
  if (!IsWindow(hwnd)) return nullptr;

  // The minimised and maximised bits are cleared before ShowWindow, so the state comes from the
  // matching show command.
  if (style & WS_VISIBLE) {
    int command = SW_SHOW;
    if (style & WS_MINIMIZE) command = SW_SHOWMINIMIZED;
    else if (style & WS_MAXIMIZE) command = SW_SHOWMAXIMIZED;
    {
      UserGuard guard(UserLock());
      w->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
    }
    ShowWindow(hwnd, command);
  }
  // A handler run during the show may still have destroyed the window.
  return IsWindow(hwnd) ? hwnd : nullptr;
}

}  // namespace platform::detail

using namespace platform::detail;

// Same path as CreateWindowExA but with unicode messages; both pass the caller's original pointers
// on for the creation record.
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  return CreateWindowInternal(exStyle, ClassNameFrom(className), ToWide(windowName), style, x, y, width, height,
                              parent, menu, instance, param, true, className, windowName);
}

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  return CreateWindowInternal(exStyle, ClassNameFrom(className), ToWide(windowName), style, x, y, width, height,
                              parent, menu, instance, param, false, className, windowName);
}

// Only the owning thread may destroy a window, and no thread may destroy a root. A second call,
// including one from a handler while destruction runs, returns TRUE without doing anything again.
// The order is parent notification, hiding, owned windows of the same thread, WM_DESTROY down the
// tree, and then WM_NCDESTROY from the leaves up.
BOOL DestroyWindow(HWND hwnd) {
  WindowPtr w = GetWindowPtr(hwnd);
  if (!w || w.get() == DesktopWindowRaw() || w.get() == MessageRootRaw()) {
    if (w) SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (!w->queue->IsCurrentThread()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  bool wasCreated;
  {
    UserGuard guard(UserLock());
    if (w->destroying) return TRUE;
    w->destroying = true;
    wasCreated = w->created;
  }
  if (!wasCreated) {
    // NCCREATE refused: the window never existed for its procedure beyond this.
    SendNcDestroyTree(w);
    return TRUE;
  }
  if (w->style & WS_CHILD) SendParentNotify(w.get(), WM_DESTROY);
  if (w->style & WS_VISIBLE) {
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                 SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  OnWindowHiddenOrDestroyed(hwnd);

  // Owned windows go first.
  std::vector<HWND> owned;
  {
    // Only owned windows on the same queue are destroyed here, since another thread's would be
    // refused; RemoveFromTable later clears their owner instead.
    UserGuard guard(UserLock());
    for (auto& [handle, other] : WindowTable().Snapshot())
      if (other->owner == w.get() && !other->destroying && other->queue == w->queue) owned.push_back(other->handle);
  }
  for (HWND o : owned) DestroyWindow(o);

  SendDestroyTree(w);
  SendNcDestroyTree(w);
  return TRUE;
}

// A handle counts as a window when it is in the local table or is known as another process's
// window.
BOOL IsWindow(HWND hwnd) { return FindWindowPtrQuiet(hwnd) != nullptr || RemoteIsWindow(hwnd); }

BOOL IsWindowUnicode(HWND hwnd) {
  WindowPtr w = GetWindowPtr(hwnd);
  return w && w->unicode;
}

// Visible means the whole chain up to the desktop is visible, not just this window's bit.
BOOL IsWindowVisible(HWND hwnd) {
  WindowPtr w = FindWindowPtrQuiet(hwnd);
  if (!w) return FALSE;
  UserGuard guard(UserLock());
  return IsVisibleChain(w.get());
}

BOOL IsWindowEnabled(HWND hwnd) {
  WindowPtr w = FindWindowPtrQuiet(hwnd);
  return w && !(w->style & WS_DISABLED);
}

BOOL IsIconic(HWND hwnd) {
  WindowPtr w = FindWindowPtrQuiet(hwnd);
  return w && (w->style & WS_MINIMIZE);
}

BOOL IsZoomed(HWND hwnd) {
  WindowPtr w = FindWindowPtrQuiet(hwnd);
  return w && (w->style & WS_MAXIMIZE);
}

// Follows parent links only while each window is a child, so a pop-up's owner or the desktop never
// counts, and a window is not its own child.
BOOL IsChild(HWND parent, HWND hwnd) {
  WindowPtr p = FindWindowPtrQuiet(parent), w = FindWindowPtrQuiet(hwnd);
  if (!p || !w || p == w) return FALSE;
  UserGuard guard(UserLock());
  for (Window* cur = w.get(); cur && (cur->style & WS_CHILD); cur = cur->parent)
    if (cur->parent == p.get()) return TRUE;
  return FALSE;
}

HWND GetDesktopWindow() { return DesktopWindowRaw()->handle; }

// A child reports its parent and a pop-up its owner; an overlapped window gives null even when it
// is owned.
HWND GetParent(HWND hwnd) {
  WindowPtr w = GetWindowPtr(hwnd);
  if (!w) return nullptr;
  UserGuard guard(UserLock());
  if (w->style & WS_CHILD) return w->parent ? w->parent->handle : nullptr;
  if (w->style & WS_POPUP) return w->owner ? w->owner->handle : nullptr;
  return nullptr;
}

// GA_ROOTOWNER climbs alternately to the top-level window and to its owner until it reaches a
// top-level window without an owner. The desktop has no ancestor of any kind.
HWND GetAncestor(HWND hwnd, UINT flags) {
  WindowPtr w = GetWindowPtr(hwnd);
  if (!w) return nullptr;
  UserGuard guard(UserLock());
  if (w.get() == DesktopWindowRaw()) return nullptr;
  switch (flags) {
    case GA_PARENT: return w->parent ? w->parent->handle : nullptr;
    case GA_ROOT: return TopLevelOf(w.get())->handle;
    case GA_ROOTOWNER: {
      Window* cur = TopLevelOf(w.get());
      while (cur->owner) cur = TopLevelOf(cur->owner);
      return cur->handle;
    }
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
  }
}

// Siblings are the parent's child list, whose front is the top of the z-order, so GW_HWNDNEXT
// moves down and GW_HWNDPREV moves up. A root has no siblings and gets null for the sibling
// commands. GW_ENABLEDPOPUP returns the highest visible, enabled top-level window owned by this
// one.
HWND GetWindow(HWND hwnd, UINT command) {
  WindowPtr w = GetWindowPtr(hwnd);
  if (!w) return nullptr;
  UserGuard guard(UserLock());
  const auto* siblings = w->parent ? &w->parent->children : nullptr;
  auto index = [&]() -> long {
    auto it = std::find(siblings->begin(), siblings->end(), w.get());
    return it == siblings->end() ? -1 : static_cast<long>(it - siblings->begin());
  };
  switch (command) {
    case GW_HWNDFIRST: return siblings && !siblings->empty() ? siblings->front()->handle : nullptr;
    case GW_HWNDLAST: return siblings && !siblings->empty() ? siblings->back()->handle : nullptr;
    case GW_HWNDNEXT: {
      if (!siblings) return nullptr;
      long i = index();
      return i >= 0 && i + 1 < static_cast<long>(siblings->size()) ? (*siblings)[i + 1]->handle : nullptr;
    }
    case GW_HWNDPREV: {
      if (!siblings) return nullptr;
      long i = index();
      return i > 0 ? (*siblings)[i - 1]->handle : nullptr;
    }
    case GW_OWNER: return w->owner ? w->owner->handle : nullptr;
    case GW_CHILD: return w->children.empty() ? nullptr : w->children.front()->handle;
    case GW_ENABLEDPOPUP: {
      for (Window* top : DesktopWindowRaw()->children)
        if (top->owner == w.get() && (top->style & WS_VISIBLE) && !(top->style & WS_DISABLED)) return top->handle;
      return nullptr;
    }
    default: SetLastError(ERROR_INVALID_GW_COMMAND); return nullptr;
  }
}

// A null handle means the desktop, so the result is the top of the whole z-order.
HWND GetTopWindow(HWND hwnd) { return GetWindow(hwnd ? hwnd : GetDesktopWindow(), GW_CHILD); }

// Returns the window itself unless its recorded last active pop-up still exists, is visible and
// enabled, and is owned by it through at most 64 owner links.
HWND GetLastActivePopup(HWND hwnd) {
  WindowPtr w = GetWindowPtr(hwnd);
  if (!w) return nullptr;
  UserGuard guard(UserLock());
  WindowPtr popup = FindWindowPtrQuiet(w->lastActivePopup);
  if (!popup || !(popup->style & WS_VISIBLE) || (popup->style & WS_DISABLED)) return hwnd;
  // Owned by the window, directly or through windows it owns (a box of the application's
  // hidden window, which the main window owns).
  int depth = 0;
  for (const Window* owner = popup->owner; owner && depth < 64; owner = owner->owner, ++depth)
    if (owner == w.get()) return popup->handle;
  return hwnd;
}

// Refuses a new parent inside the window's own subtree. A visible window is hidden during the move
// and shown again without activation, and it lands on top of its new siblings, below any topmost
// ones under the desktop. Null means the desktop and HWND_MESSAGE the message root; for a
// top-level window the returned old parent is a root's handle.
HWND SetParent(HWND hwnd, HWND newParent) {
  WindowPtr w = GetWindowPtr(hwnd);
  if (!w) return nullptr;
  WindowPtr parent;
  if (newParent && newParent != HWND_MESSAGE) {
    parent = GetWindowPtr(newParent);
    if (!parent) return nullptr;
    UserGuard guard(UserLock());
    if (IsDescendant(w.get(), parent.get())) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
  }
  const bool visible = (w->style & WS_VISIBLE) != 0;
  if (visible) ShowWindow(hwnd, SW_HIDE);
  HWND old;
  {
    UserGuard guard(UserLock());
    old = w->parent ? w->parent->handle : nullptr;
    Unlink(w.get());
    Window* target = parent ? parent.get() : (newParent == HWND_MESSAGE ? MessageRootRaw() : DesktopWindowRaw());
    w->parent = target;
    target->children.insert(target->children.begin() + static_cast<long>(TopInsertIndex(target, w.get())), w.get());
    UpdateTaskbarPresence(w.get());
  }
  if (visible) ShowWindow(hwnd, SW_SHOWNA);
  return old;
}

// A window of this process reports our own process id and the thread of its queue, or thread 0
// when it has no queue.
DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId) {
  if (IsRemoteWindow(hwnd)) {
    // Another process's window: its process, and no thread of ours.
    if (processId) *processId = RemoteProcessId(hwnd);
    return 0;
  }
  WindowPtr w = GetWindowPtr(hwnd);
  if (!w) return 0;
  if (processId) *processId = static_cast<DWORD>(::getpid());
  return w->queue ? w->queue->threadId() : 0;
}

namespace {

// Depth first, parent before children, each level in z-order; both callers hold the lock.
void CollectDescendants(const Window* w, std::vector<HWND>& out) {
  for (const Window* child : w->children) {
    out.push_back(child->handle);
    CollectDescendants(child, out);
  }
}

}  // namespace

// Handles are taken under the lock and the callback runs without it, so it may create or destroy
// windows; windows gone by then are skipped. A FALSE from the callback ends the walk before other
// processes' windows are reached.
BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam) {
  std::vector<HWND> windows;
  {
    UserGuard guard(UserLock());
    for (const Window* top : DesktopWindowRaw()->children) windows.push_back(top->handle);
  }
  for (HWND hwnd : windows)
    if (IsWindow(hwnd) && !proc(hwnd, lParam)) return FALSE;
  return EnumRemoteWindows(proc, lParam) ? TRUE : FALSE;  // then other processes' windows
}

// A null parent enumerates top-level windows, remote ones included; otherwise the walk covers
// every descendant, not only direct children.
BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
  if (!parent) return EnumWindows(proc, lParam);
  WindowPtr p = GetWindowPtr(parent);
  if (!p) return FALSE;
  std::vector<HWND> windows;
  {
    UserGuard guard(UserLock());
    CollectDescendants(p.get(), windows);
  }
  for (HWND hwnd : windows)
    if (IsWindow(hwnd) && !proc(hwnd, lParam)) return FALSE;
  return TRUE;
}

// Only top-level windows under the desktop are listed, not their children and not message-only
// windows.
BOOL EnumThreadWindows(DWORD threadId, WNDENUMPROC proc, LPARAM lParam) {
  std::vector<HWND> windows;
  {
    UserGuard guard(UserLock());
    for (const Window* top : DesktopWindowRaw()->children)
      if (top->queue && top->queue->threadId() == threadId) windows.push_back(top->handle);
  }
  for (HWND hwnd : windows)
    if (IsWindow(hwnd) && !proc(hwnd, lParam)) return FALSE;
  return TRUE;
}

namespace {

// Searches only the direct children of the parent, or of the desktop for null, in z-order. A
// non-null after skips up to and including that window, so an after that is not a child finds
// nothing. A class given by atom is compared by atom, otherwise by name without regard to case;
// the title also ignores case, and a null class or title matches any.
HWND FindWindowInternal(HWND parentHandle, HWND after, const ClassName* className, const std::u16string* title) {
  WindowPtr parent = parentHandle ? GetWindowPtr(parentHandle) : nullptr;
  if (parentHandle && !parent) return nullptr;
  UserGuard guard(UserLock());
  const Window* root = parent ? parent.get() : DesktopWindowRaw();
  bool started = after == nullptr;
  for (const Window* w : root->children) {
    if (!started) {
      started = w->handle == after;
      continue;
    }
    if (className && (className->atom ? w->cls->atom != className->atom : !EqualsNoCase(w->cls->name, className->name)))
      continue;
    if (title && !EqualsNoCase(w->text, *title)) continue;
    return w->handle;
  }
  SetLastError(ERROR_FILE_NOT_FOUND);
  return nullptr;
}

}  // namespace

// A null class or title pointer means any.
HWND FindWindowExW(HWND parent, HWND after, LPCWSTR className, LPCWSTR windowName) {
  ClassName cn = ClassNameFrom(className);
  std::u16string title = ToWide(windowName);
  return FindWindowInternal(parent, after, className ? &cn : nullptr, windowName ? &title : nullptr);
}

HWND FindWindowExA(HWND parent, HWND after, LPCSTR className, LPCSTR windowName) {
  ClassName cn = ClassNameFrom(className);
  std::u16string title = ToWide(windowName);
  return FindWindowInternal(parent, after, className ? &cn : nullptr, windowName ? &title : nullptr);
}

// Top-level windows of this process first, then those other processes of the program publish.
HWND FindWindowW(LPCWSTR className, LPCWSTR windowName) {
  if (HWND local = FindWindowExW(nullptr, nullptr, className, windowName)) return local;
  // An atom cannot be looked up in other processes, so only named classes go on to the remote
  // search.
  if (className && IS_INTRESOURCE(className)) return nullptr;
  const std::u16string cls = className ? ToWide(className) : std::u16string(), title = ToWide(windowName);
  HWND remote = FindRemoteWindow(className ? cls.c_str() : nullptr, windowName ? title.c_str() : nullptr);
  if (!remote) SetLastError(ERROR_FILE_NOT_FOUND);
  return remote;
}

HWND FindWindowA(LPCSTR className, LPCSTR windowName) {
  if (HWND local = FindWindowExA(nullptr, nullptr, className, windowName)) return local;
  if (className && IS_INTRESOURCE(className)) return nullptr;
  const std::u16string cls = className ? ToWide(className) : std::u16string(), title = ToWide(windowName);
  HWND remote = FindRemoteWindow(className ? cls.c_str() : nullptr, windowName ? title.c_str() : nullptr);
  if (!remote) SetLastError(ERROR_FILE_NOT_FOUND);
  return remote;
}

// Null hooks are ignored; the others are called in the order added, for every window that reaches
// WM_NCDESTROY.
void platform::AddWindowDestroyedHook(WindowDestroyedHook hook) {
  if (!hook) return;
  std::lock_guard lock(g_destroyedHookMutex);
  DestroyedHooks().push_back(hook);
}
