#pragma once

// The end of a program whose X server went away (it ended, or the connection broke): Xlib's
// own answer ends the process through exit(), which runs every destructor while the program's
// threads still run. Instead the program's handler saves what it can, one line on standard
// error says what happened, and the process ends at once with status 1.

namespace platform::display::detail {

// Installs the handler on the X connection the sdl display uses (x11 driver only).
void WatchForLostXServer();
// What the handler runs first, on the thread that met the broken connection (the GUI thread);
// it must not touch the display. Null: nothing.
void SetSaveOnLostXServer(void (*save)());

}  // namespace platform::display::detail
