#pragma once

// Which window a message box belongs to.

#include "platform/user/UserTypes.h"

namespace platform {

// The window a box asked for with `owner` belongs to and holds while it waits: the owner's
// top-level window, or, when that does not show (the application's hidden window, which the
// main window owns), the nearest window up its owner chain that shows; the top-level window
// when none does, null for none. A click on the window the user sees then reaches the box.
HWND MessageBoxOwnerFor(HWND owner);

}  // namespace platform
