#pragma once

// The end of a program whose X server went away (it ended, or the connection broke), or whose
// window another program destroyed: Xlib's own answers end the process through exit(), which
// runs every destructor while the program's threads still run (and may never end). Instead the
// program's handler saves what it can, one line on standard error says what happened, and the
// process ends at once with status 1.
//
// An X error about any other thing (a window of another program that went away, a request the
// server refused) is written to standard error and the program goes on.

#include <vector>

union SDL_Event;

namespace platform::display::detail {

// Installs the handlers on the X connection the sdl display uses (x11 driver only).
void WatchForLostXServer();
// What the handler runs first, on the thread that met the broken connection (the GUI thread);
// it must not touch the display. Null: nothing.
void SetSaveOnLostXServer(void (*save)());
// The X windows the display made and has not unmade. One of them destroyed by another client
// (its DestroyNotify, or an error naming it) ends the program; a window the display unmakes
// itself is forgotten first. GUI thread only, as the X calls are.
void WatchXWindow(unsigned long window);
void ForgetXWindow(unsigned long window);
// An X event SDL passed on (SDL_SYSWMEVENT).
void TakeXEvent(const SDL_Event& event);

}  // namespace platform::display::detail
