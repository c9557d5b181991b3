// Kept apart from the rest of the display: Xlib's macros would clash with the platform's names.

#include "platform/display/LostDisplay.h"

#include <SDL.h>

// Xlib last: its macros (None, Status, Bool ...) must not meet the platform's headers.
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <errno.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>

namespace platform::display::detail {
namespace {

std::atomic<void (*)()> g_save{nullptr};
std::atomic<bool> g_ending{false};
std::vector<unsigned long> g_shown;  // GUI thread: the X windows the display made
int g_errorsWritten = 0;             // X errors told on standard error, a few at most

[[noreturn]] void EndProgram(const char* what) {
  // A broken call made while saving (the save reached for the display after all) ends at once.
  const bool again = g_ending.exchange(true);
  if (void (*save)() = again ? nullptr : g_save.load()) {
    try {
      save();
    } catch (...) {
      // Whatever could not be saved stays as it was on disk.
    }
  }
  std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, what);
  std::fflush(stderr);
  _exit(1);
}

int OnLostConnection(::Display* display) {
  const char* name = display ? DisplayString(display) : nullptr;
  char what[512];
  std::snprintf(what, sizeof what, "lost the connection to the X display %s: the X server ended or cannot be reached",
                name && *name ? name : "(unknown)");
  EndProgram(what);
}

bool Shown(unsigned long window) { return window && std::find(g_shown.begin(), g_shown.end(), window) != g_shown.end(); }

int OnError(::Display*, XErrorEvent* error) {
  // A window of ours that is no more: another program destroyed it.
  if ((error->error_code == BadWindow || error->error_code == BadDrawable) && Shown(error->resourceid)) {
    char what[160];
    std::snprintf(what, sizeof what, "the X window 0x%lx was destroyed by another program", error->resourceid);
    EndProgram(what);
  }
  if (g_errorsWritten < 20) {
    ++g_errorsWritten;
    std::fprintf(stderr, "%s: the X server refused a request (error %d, request %d.%d, resource 0x%lx)\n",
                 program_invocation_short_name, error->error_code, error->request_code, error->minor_code,
                 error->resourceid);
  }
  return 0;
}

}  // namespace

void WatchForLostXServer() {
  XSetIOErrorHandler(&OnLostConnection);
  XSetErrorHandler(&OnError);
  // Every X event comes through as well: a window destroyed from outside is told only so.
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void SetSaveOnLostXServer(void (*save)()) { g_save = save; }

void WatchXWindow(unsigned long window) {
  if (window && !Shown(window)) g_shown.push_back(window);
}

void ForgetXWindow(unsigned long window) { g_shown.erase(std::remove(g_shown.begin(), g_shown.end(), window), g_shown.end()); }

void TakeXEvent(const SDL_Event& event) {
  if (event.type != SDL_SYSWMEVENT || !event.syswm.msg || event.syswm.msg->subsystem != SDL_SYSWM_X11) return;
  const XEvent& x = event.syswm.msg->msg.x11.event;
  if (x.type == DestroyNotify && Shown(x.xdestroywindow.window)) {
    char what[160];
    std::snprintf(what, sizeof what, "the X window 0x%lx was destroyed by another program", x.xdestroywindow.window);
    EndProgram(what);
  }
}

}  // namespace platform::display::detail
