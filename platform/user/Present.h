#pragma once

// Where the window manager meets the display. Every top-level window draws into its own
// backing buffer (window coordinates, BGRA, the size of the window); after each pass of the
// message loop the windows whose pixels, place, stacking or visibility changed are handed to
// the installed presenter once, with the areas that changed. Display backends install a
// presenter; tests read back a window's pixels from here.

#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/BufferDC.h"
#include "platform/user/UserTypes.h"

namespace platform::detail {

// How the desktop should treat a window. Windows that never take the activation
// (WS_EX_NOACTIVATE) are shown as popup menus (menus, combo boxes' lists, drop-downs), or as
// tooltips when they also stay on top and are neither a menu nor a combo box's list: the
// desktop neither decorates, places, focuses nor lists them.
enum class WindowRole { Normal, PopupMenu, Tooltip };

struct PresentedWindow {
  HWND hwnd = nullptr;
  RECT screenRect{};           // where the window is on the screen
  BYTE alpha = 255;            // constant alpha of a layered window
  bool colorKeyed = false;     // pixels of `colorKey` are transparent (layered windows)
  COLORREF colorKey = 0;
  std::vector<RECT> shape;     // the window region, window coordinates; empty: rectangular
  PixelBuffer pixels;          // the backing buffer; valid only during the call
  std::vector<RECT> dirty;     // changed areas, window coordinates (may be empty)
  bool moved = false;          // place, size, shape or alpha changed since the last hand-over
  bool taskbar = false;        // the window has a task-bar button (Taskbar.h)
  bool active = false;         // the window manager's active window
  WindowRole role = WindowRole::Normal;
  // A drop-down or a menu that holds the mouse (the capture is in it): while it is open the
  // desktop's pointer and keyboard are the program's, wherever they are, so that a press
  // anywhere closes it and its keys reach it whichever window the desktop focused.
  bool holdsInput = false;
  // Minimised (WS_MINIMIZE): the desktop shows it iconified, and screenRect is the window
  // manager's parking place for it; restoredRect is where it comes back to.
  bool minimized = false;
  RECT restoredRect{};
  std::u16string title;        // the window text
  // A window without a caption that covers its whole monitor: the desktop shows it full
  // screen (and no longer once it does not cover the monitor).
  bool fullScreen = false;
  // The window's icon (WM_SETICON: the big one, else the small one, else the class's):
  // straight 0xAARRGGBB pixels, top-down; empty without one. `iconChanged` tells a new icon
  // (or the first hand-over of the window).
  int iconWidth = 0;
  int iconHeight = 0;
  std::vector<uint32_t> iconPixels;
  bool iconChanged = false;
  // The nearest shown window up the owner chain (null: unowned, or no owner is shown): the
  // desktop keeps the window above it and treats the two as one program's.
  HWND owner = nullptr;
  // The owner is disabled while the window is not: the owner waits for it (a message box, a
  // dialog, a form shown modally).
  bool modal = false;
  // Stays above the ordinary windows (WS_EX_TOPMOST): a combo box's list, a form kept on top.
  bool topmost = false;
  // Has a caption (WS_CAPTION): a window of its own to the desktop, not a drop-down list or an
  // overlay of its owner's.
  bool captioned = false;
  // A dialog: with a caption, owned or with a dialog frame (WS_EX_DLGMODALFRAME), and without
  // a minimise or maximise box.
  bool dialog = false;
  // Has a minimise box (WS_MINIMIZEBOX).
  bool minimizable = false;
  // Maximised (WS_MAXIMIZE).
  bool maximized = false;
  // The user may size or maximise it (WS_THICKFRAME or WS_MAXIMIZEBOX).
  bool sizable = false;
  // Counts the requests to bring the window to the front that came from outside the program
  // (AskDesktopToActivate): a new count asks the desktop to activate it.
  unsigned activationRequests = 0;
};

// A display backend. `Present` gets every visible top-level window, topmost first, whenever
// anything changed (the activation moving among them included); a window missing from the list is hidden or gone. Called on the GUI
// thread with the window manager's lock held: copy what you need and do not call back.
class Presenter {
 public:
  virtual ~Presenter() = default;
  virtual void Present(const std::vector<PresentedWindow>& windowsTopFirst) = 0;
};

// Installs the presenter (null: none); the previous one is returned. The presenter must
// outlive its installation.
Presenter* SetPresenter(Presenter* presenter);
// Hands the changes since the last call to the presenter. The message loop calls this
// whenever it runs out of messages; tests may call it directly.
void PresentChanges();

// A copy of a window's pixels from its top-level window's backing buffer: the client area,
// or with `withFrame` the whole window. Empty for a stale handle or a hidden window's
// unpainted buffer. Top-down 0x00RRGGBB values (GDI leaves alpha 0).
struct WindowPixels {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
};
bool ReadWindowPixels(HWND hwnd, bool withFrame, WindowPixels* out);

// Asks the desktop to bring the window's top-level window to the front and give it the
// keyboard, for a request from outside the program (a second start of it): the program's own
// activation moves only among its windows while the desktop lets it have the keyboard.
void AskDesktopToActivate(HWND hwnd);

}  // namespace platform::detail
