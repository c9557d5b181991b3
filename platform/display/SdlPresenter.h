#pragma once

// The SDL2 backend: each shown top-level window is a borderless SDL window at the window's
// screen place, updated from the backing buffer by dirty rectangles, and shaped by its window
// region when it has one, with the window's title and icon, and on the desktop's task bar
// only when the window has a task-bar button (SDL2 fixes that when it makes a window, so a
// change makes the SDL window again). Each display's usable area becomes its monitor's work
// area. SDL's mouse, keyboard, text, wheel, focus and file-drop events are fed to the window
// manager (while a window moves, as in a drag by its caption, with the pointer's place on the
// desktop: events queued before a move give it relative to the window's old place). A
// minimised window is iconified on the desktop and restored with it; the desktop iconifying or
// restoring one (from its task bar, say) minimises or restores the window. While the
// desktop's keyboard focus is in the program it follows the program's active window, so that
// a hint, a menu or a window that goes away never leaves the keys without a window; keys that
// came right behind a press are read once the press is handled, so they go where it put the
// focus; on X the buttons are the server's own events, with the place it gives them. While a
// drop-down or a menu holds the mouse the desktop's pointer and keyboard are held for it. The
// desktop's window manager is told what each window is (its owner, a dialog, modal,
// drawn without the manager's frame) before it is mapped, and is asked to maximise, restore
// and activate (XWindowHints.h); what it does to a window the window follows. Drop-downs, menus
// and tips, which the manager does not stack, are stacked above the program's other windows in
// the program's order when they are shown. SDL's quit
// event (SIGTERM or SIGINT without a handler of the program's own) is the desktop's close
// request for the program's main window. Runs on the GUI thread: events are read whenever the
// message loop runs dry, and a watcher thread wakes the loop while it waits once the X server
// has something for the program (on another video driver, or to read the monitors again, a
// ticker does).

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/display/SdlDrops.h"
#include "platform/display/XInputGrab.h"
#include "platform/user/DesktopMove.h"
#include "platform/user/Present.h"

struct SDL_Window;

namespace platform::display {

class SdlPresenter : public platform::detail::Presenter, public platform::detail::DesktopMover {
 public:
  ~SdlPresenter() override;
  // Starts SDL video; fails with "no display" when SDL has no real video driver.
  bool Start(int* screenWidth, int* screenHeight, std::string* error);
  void Stop();
  std::string Driver() const { return m_driver; }
  void Present(const std::vector<platform::detail::PresentedWindow>& list) override;
  // A window dragged by its caption goes to the window manager where it moves windows itself
  // (XWindowHints.h): the window follows its moves, and the left button's release is given once
  // the server says the button is up (the manager has the real release).
  bool MovesWindow(HWND hwnd) override;
  bool BeginMove(HWND hwnd, POINT pressedAt) override;
  void CancelMove(HWND hwnd) override;

 private:
  static void PumpEvents();
  void HandleEvents();

  struct Shown {
    SDL_Window* window = nullptr;
    RECT rect{};
    bool shapeable = false;       // made by SDL_CreateShapedWindow
    std::vector<RECT> shape;      // the region last applied; empty: the whole window
    bool taskbar = false;         // made without SDL_WINDOW_SKIP_TASKBAR
    platform::detail::WindowRole role = platform::detail::WindowRole::Normal;
    bool minimized = false;       // iconified by us or by the desktop
    // Our request to iconify it, or to show it again, that the X server does not show answered
    // yet: until then what the server shows is the old state, not the desktop's wish.
    bool iconifyAsked = false;
    bool restoreAsked = false;
    bool fullScreen = false;      // SDL full-screen (desktop mode)
    std::u16string title;
    int iconWidth = 0, iconHeight = 0;
    std::vector<uint32_t> icon;   // 0xAARRGGBB; empty: none
    // The places we last put it (newest last) and when: the desktop's reports of those places
    // arrive late, and events queued before a move give the pointer relative to the old place.
    std::vector<POINT> placed;
    uint32_t placedAt = 0;        // SDL ticks
    std::vector<SIZE> sized;      // the sizes we last gave it (newest last): the same for sizes
    // What the desktop's window manager was told (XWindowHints.h): the window's owner (the
    // shown window up its owner chain) and the X window its hint names, whether it is modal,
    // whether it is to be shown maximised, and the activation requests heard.
    HWND owner = nullptr;
    unsigned long ownerX = 0;
    bool dialog = false;
    bool modal = false;
    bool above = false;           // kept above the ordinary windows
    bool maximized = false;
    // The window manager has the window maximised, as it last said (_NET_WM_STATE), and a
    // request of ours to change that is not answered yet.
    bool managerMaximized = false;
    bool maximizeAsked = false;
    unsigned activationRequests = 0;
    bool mapPending = false;      // made hidden this pass: described and shown once all are made
  };
  // Gives the desktop's keyboard focus to the active window's SDL window when it moved to
  // another window or windows were made or unmade. Only while the focus is in the program.
  void KeepFocus(HWND active, bool windowsChanged);
  // Puts the shown drop-downs, menus and tips back above the program's other windows.
  void KeepPopupsAbove();
  // Holds the desktop's pointer and keyboard for the shown drop-down or menu that holds the
  // mouse (XInputGrab.h), and lets them go once none does.
  void HoldInput(const std::vector<platform::detail::PresentedWindow>& list);
  std::vector<SDL_Window*> ShownWindows() const;
  // The window a close request of the whole program goes to (none: no window is shown).
  HWND MainWindow() const;
  // Tells the window manager each window's owner and modal state, and maps the windows made in
  // this pass (bottom first), described before they are first mapped.
  void DescribeAndMap(const std::vector<platform::detail::PresentedWindow>& list);
  // The window manager changed the state of the X window `xWindow`: a window it maximised or
  // restored of its own accord follows.
  void FollowManagerState(unsigned long xWindow);
  // The X windows `xWindows` were mapped or unmapped or their WM_STATE changed: each window
  // follows what the server shows of it now. One iconified by the window manager is
  // minimised; one that shows on the screen while it is minimised (a window manager that went
  // away gives its iconified windows back mapped) is restored, as a minimised window takes no
  // click and no key. An unmap alone (a manager taking the window into its frame, or letting
  // it go) changes nothing.
  void FollowShowing(const std::vector<unsigned long>& xWindows);
  // Another program (a task bar) asked the window manager to iconify the X window `xWindow`.
  // One of the program's windows that is iconified already, while a window it owns shows, is
  // brought back: the task bar took it for the active window (the window it owns is active)
  // and its user clicked its entry to see it.
  void FollowIconifyRequest(unsigned long xWindow);
  // The shown window the window manager is told owns `p` (WM_TRANSIENT_FOR), null for none.
  SDL_Window* ManagerOwnerOf(const platform::detail::PresentedWindow& p) const;
  // The SDL window `hwnd` is shown as, null when none.
  SDL_Window* WindowOf(HWND hwnd) const;
  // Remembers that `shown` was put at (x, y) now.
  static void NotePlace(Shown& shown, int x, int y);
  static void NoteSize(Shown& shown, int width, int height);
  void ApplyShape(Shown& shown, const std::vector<RECT>& shape, int width, int height);
  static void ApplyIcon(const Shown& shown);
  // Hands the displays' bounds and usable areas to the window manager as its monitors.
  static void ReadMonitors();
  // The screen follows the first display's size; a change is announced (WM_DISPLAYCHANGE).
  // SDL2 on X learns of displays coming and going, not of a display changing its mode.
  static void FollowScreenSize();
  std::map<HWND, Shown> m_windows;
  std::vector<HWND> m_stack;  // the shown windows as the program stacks them, the topmost first
  detail::DropTranslator m_drops;
  std::string m_driver;
  bool m_started = false;
  HWND m_waker = nullptr;
  HWND m_focusGivenTo = nullptr;  // the window KeepFocus last gave the keyboard focus
  // The window whose move the window manager was handed (null: none), until the server says
  // the button is up or a button reaches the program again; then the window is put where the
  // server has it and the release is given (EndDesktopMove).
  HWND m_desktopMove = nullptr;
  void EndDesktopMove();
  // The window whose move the window manager ended last pass: the program's move loop has put
  // it where it wants it since (back where the move began, after Escape), which goes to the
  // server though the window may not have moved since the last hand-over.
  HWND m_desktopMoveEnded = nullptr;
  // The window KeepFocus is to give the keyboard once the server shows it (null: none).
  HWND m_focusAwaited = nullptr;
  // The desktop's keyboard focus came to one of our windows and has not left for another
  // program's (a window of ours going away leaves it in the program).
  bool m_focusInProgram = false;
  // The popup the pointer and keyboard are held for (null: none), and whether the server
  // granted it: a refused grab is asked again on the next passes.
  detail::InputHold m_hold;
  HWND m_inputHeldFor = nullptr;
  bool m_inputHeld = false;
  // Where the X server last had the pointer move to, or pressed a button (the place of the
  // next release), from its own events: none before the first.
  std::optional<POINT> m_pointerMovedTo;
  static constexpr uint32_t kGrabRetryMs = 50;
  // A pass ended early (keys waiting behind a press) after the focus left one of our windows
  // with no other taking it yet: the next pass decides.
  bool m_focusLossCarried = false;
  static constexpr uint32_t kMonitorRereadMs = 1000;
  // How long after a window was moved its mouse events take the pointer from the desktop
  // instead of from the window, and how many of its places are remembered.
  static constexpr uint32_t kMovedRecentlyMs = 500;
  static constexpr size_t kPlacesKept = 16;
  // Where SDL parks a shaped window while its size is set, until its shape is set again.
  static constexpr int kShapedParking = -1000;
  uint32_t m_monitorsReadAt = 0;  // SDL ticks
  // The watcher: it waits for the X connection (or the ticker's next beat) only while armed,
  // which the GUI thread does after reading every event it could, and wakes the GUI thread's
  // wait once; then it waits to be armed again.
  void Watch();
  void ArmWatcher();
  static constexpr uint32_t kTickerMs = 15;  // the beat on a video driver other than X
  void* m_xConnection = nullptr;             // set on the GUI thread once a window exists
  int m_stopFd = -1;                          // an eventfd written to end the watcher
  std::mutex m_watchMutex;                    // guards m_armed, m_stop and m_watchFd
  std::condition_variable m_watchArmed;
  bool m_armed = false;
  bool m_stop = false;
  int m_watchFd = -1;
  int m_watchTimeoutMs = 0;
  std::thread m_watcher;
};

}  // namespace platform::display
