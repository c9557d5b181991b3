#pragma once

// The screen taking a new size: the display backends call this when the desktop's screen
// changes (and tests on the headless display, to play such a change). GUI thread.

namespace platform::detail {

// The screen metrics (SM_CXSCREEN, SM_CYSCREEN and the GDI's screen size) take the new size,
// and, when it differs from the old one, every top-level window of the program hears
// WM_DISPLAYCHANGE (wParam: bits per pixel, 32; lParam: MAKELPARAM(width, height)): those of
// this thread at once, those of other threads when their loops run. False (and nothing
// changes) for a size that is not positive.
bool ChangeScreenSize(int width, int height);

}  // namespace platform::detail
