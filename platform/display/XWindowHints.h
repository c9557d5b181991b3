#pragma once

// What the sdl display tells the desktop's window manager about the windows it shows, and what
// it asks of it, in the X protocols every window manager follows (ICCCM and the extended
// window manager hints). SDL2 says little of its own: every window is an ordinary one, a
// borderless window is undecorated only when some window manager has run on the server before
// it was made, and a window has no owner.
//
// - An owned window is transient for its owner's X window (WM_TRANSIENT_FOR); a dialog is of
//   the dialog type; a window whose owner waits for it has the modal state. The window manager
//   then keeps it above its owner and gives it the keyboard when the owner is clicked. A
//   window kept on top is in the manager's layer above the ordinary ones.
// - Every window the program draws its own frame for says so (_MOTIF_WM_HINTS without
//   decorations), whether a window manager runs yet or not: one that starts later reads it.
// - Maximising asks the window manager (_NET_WM_STATE), activating too (_NET_ACTIVE_WINDOW).
// - Every window is in one group, the program's (WM_HINTS window group and WM_CLIENT_LEADER name
//   one leader), so that a manager minimises and restores a window with the windows it owns.
// - A window dragged by its own caption is moved by the manager where it can do so
//   (_NET_WM_MOVERESIZE), as it moves the windows it frames itself.
// - A region is the window's shape (the shape extension): the window keeps its X window.
// - Drop-downs, combo boxes' lists, menus and tips pass the manager by (override-redirect):
//   the program stacks them itself.
//
// Kept apart from the rest of the display: Xlib's macros would clash with the platform's names.
// Each call does nothing on a window that is not an X window (SDL on another video driver).

#include <cstdint>
#include <vector>

#include "platform/user/UserTypes.h"

struct SDL_Window;
union SDL_Event;

namespace platform::display::detail {

struct WindowDescription {
  bool dialog = false;           // _NET_WM_WINDOW_TYPE_DIALOG; else _NET_WM_WINDOW_TYPE_NORMAL
  bool modal = false;            // _NET_WM_STATE_MODAL
  SDL_Window* owner = nullptr;   // WM_TRANSIENT_FOR; none: the hint is removed
  bool maximized = false;        // _NET_WM_STATE_MAXIMIZED_VERT and _HORZ
  bool above = false;            // _NET_WM_STATE_ABOVE: kept above the ordinary windows
  int x = 0, y = 0;              // where the program places it (WM_NORMAL_HINTS, user-specified)
};

// Before the window is first mapped: its type, owner, modal state, undecorated frame and the
// place the window manager is to leave it at (SDL names the place it made the window at, which
// for a shaped window is a parking place off the screen).
void DescribeWindow(SDL_Window* window, const WindowDescription& description);
// The group's leader goes (before SDL's connection closes): a connection opened later makes
// its own.
void EndWindowGroup();
// The owner of a mapped window (its owner's X window was made again, or it has another owner).
void SetTransientFor(SDL_Window* window, SDL_Window* owner);
// The modal state of a mapped window changed: the window manager is asked (with none running
// the window's own state is written).
void SetModalState(SDL_Window* window, bool modal);
// The same for the state of being kept above the ordinary windows.
void SetAboveState(SDL_Window* window, bool above);
// Asks the window manager to maximise or restore a mapped window (both directions at once);
// false when no window manager runs to answer.
bool RequestMaximized(SDL_Window* window, bool maximized);
// Asks the window manager to iconify a mapped window (ICCCM WM_CHANGE_STATE), whatever SDL
// believes of it (SDL takes every unmap for an iconify, and would then ask nothing), unless the
// manager has it iconified already; false when no window manager runs to answer.
bool RequestIconic(SDL_Window* window);
// The requests other programs (a task bar, a pager) send the window manager about windows: the
// ICCCM and the extended hints send them to the root window, where any client may hear them
// (SubstructureNotify). From now on the connection's events include them. Once per connection.
void HearRequestsToTheManager(void* connection);
// Whether an X event SDL passed on is another program's request to the window manager to
// iconify a window (ICCCM WM_CHANGE_STATE with IconicState), and of which X window. The
// program's own requests (RequestIconic) are not.
bool IsIconifyRequest(const SDL_Event& event, unsigned long* window);
// Brings an iconified window back (ICCCM: the client maps it again, and the window manager
// shows it) and asks the window manager to activate it.
void RequestNormalState(SDL_Window* window);
// Asks the window manager to activate a mapped window (raise it and give it the keyboard), as
// a request the user made (a second start of the program) or as the program's own.
void RequestActivation(SDL_Window* window, bool byUser);
// Whether a window manager runs that moves a window with the pointer on the window's request
// (it lists _NET_WM_MOVERESIZE in _NET_SUPPORTED).
bool ManagerMovesWindows(SDL_Window* window);
// Hands the move of the window to the window manager, the left button held since it was
// pressed at `pressedAt` (screen): the pointer's grab is given up, and SDL hears a release of
// the button (the manager has the real one), which IsOwnRelease tells apart. False when the
// button is no longer held: nothing was asked.
bool RequestMove(SDL_Window* window, POINT pressedAt);
// Asks the window manager to end a move it was handed.
void CancelMove(SDL_Window* window);
// Whether the pointer's left button is held now, as the X server has it.
bool LeftButtonHeld(SDL_Window* window);
// Whether an X event SDL passed on is the release RequestMove made up.
bool IsOwnRelease(const SDL_Event& event);
// Whether the window manager has the window maximised (both directions, in _NET_WM_STATE).
bool ManagerHasMaximized(SDL_Window* window);
// Whether an X event SDL passed on (SDL_SYSWMEVENT) tells a changed _NET_WM_STATE, and of
// which X window.
bool IsStateChange(const SDL_Event& event, unsigned long* window);
// Whether an X event SDL passed on may change whether a window shows (it was mapped or
// unmapped, or its WM_STATE or _NET_WM_STATE changed), and of which X window; `mapping` tells
// a map (1) or an unmap (-1) from a change of state (0).
bool IsShowingChange(const SDL_Event& event, unsigned long* window, int* mapping);
// Whether an X event SDL passed on is one of the pointer's (a move, a button, the pointer coming
// or going), and where on the screen the server had the pointer then: SDL passes the event on
// just before its own mouse event, whose place it gives only in the window, wherever the window
// was at that moment.
bool IsPointerEvent(const SDL_Event& event, POINT* screen);
// How the X server shows a window now: on the screen (viewable), iconified by the window
// manager (not viewable, and its ICCCM WM_STATE is IconicState, or its _NET_WM_STATE holds
// _NET_WM_STATE_HIDDEN), or neither
// (not mapped yet, withdrawn, or between two frames while a window manager takes it in or lets
// it go). A window manager unmaps a window for a moment whenever it takes it into its frame or
// gives it back; only its word makes the window iconified.
enum class Showing { Viewable, Iconic, Hidden };
Showing ShowingOnServer(SDL_Window* window);
// Whether the window is on the desktop the window manager shows (its _NET_WM_DESKTOP is the
// root's _NET_CURRENT_DESKTOP, or all desktops'). A manager that hides the windows of the other
// desktops may unmap them and make them iconic (ICCCM 4.1.3.1: a window not on the screen is in
// IconicState), which is not the user minimising them. True when the manager says nothing of
// desktops, and for a window that is no X window.
bool OnCurrentDesktop(SDL_Window* window);
// Whether a window manager runs on the window's server now (false for a window that is no X
// window).
bool WindowManagerRunsFor(SDL_Window* window);
// Cuts the window to `rects` (window coordinates) with the X server's shape extension; none:
// the whole window again. False when the server cannot shape windows.
bool SetShape(SDL_Window* window, const std::vector<RECT>& rects);
// Puts `popups` (windows the manager passes by, the topmost first) above the program's
// `managed` windows and in their order among themselves, unless they are so already. Other
// programs' windows above them are left there. Returns whether it restacked them.
bool KeepAbove(const std::vector<SDL_Window*>& popups, const std::vector<SDL_Window*>& managed);
// Where the X server has the window on the screen now; false when it cannot tell.
bool PlaceOnScreen(SDL_Window* window, POINT* place);
// The same with the window's size: its rectangle on the screen.
bool RectOnScreen(SDL_Window* window, RECT* rect);
// The X window of `window`, 0 when it is none.
unsigned long XWindowOf(SDL_Window* window);
// The X connection SDL shows `window` through, null when it is no X window.
void* XConnectionOf(SDL_Window* window);
// The connection's file descriptor, which turns readable when the server has something for it.
int XConnectionFd(void* connection);
// Sends what the connection holds back and reads what the server sent meanwhile: whether events
// wait to be read (Xlib may hold them without the descriptor being readable).
bool XEventsWaiting(void* connection);

}  // namespace platform::display::detail
