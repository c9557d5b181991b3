#pragma once

// A top-level window dragged by its caption, moved by the desktop's window manager where it
// moves windows with the pointer itself, as it moves the windows it frames: the display backend
// installs a mover that says where it does and hands it the move. The move loop then leaves
// the window to the desktop; the window follows where the desktop puts it, and the left
// button's release, which the mover gives once the desktop's move is over, ends the loop.
// GUI thread.

#include "platform/user/UserTypes.h"

namespace platform::detail {

class DesktopMover {
 public:
  virtual ~DesktopMover() = default;
  // Whether the desktop moves the shown top-level window `hwnd` with the pointer itself.
  virtual bool MovesWindow(HWND hwnd) = 0;
  // Hands the desktop the move of `hwnd`, the left button held since it was pressed at
  // `pressedAt` (screen). False when it did not take it (the button is up already): the
  // program's own loop moves the window.
  virtual bool BeginMove(HWND hwnd, POINT pressedAt) = 0;
  // Asks the desktop to end the move it was handed (the user pressed Escape).
  virtual void CancelMove(HWND hwnd) = 0;
};

// Installs the mover (null: none, the program moves every window itself); the previous one is
// returned. The mover must outlive its installation.
DesktopMover* SetDesktopMover(DesktopMover* mover);

}  // namespace platform::detail
