// Kept apart from the rest of the display: Xlib's macros would clash with the platform's names.

#include "platform/display/LostDisplay.h"

#include <X11/Xlib.h>
#include <errno.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>

namespace platform::display::detail {
namespace {

std::atomic<void (*)()> g_save{nullptr};
std::atomic<bool> g_ending{false};

int OnLostConnection(::Display* display) {
  // A broken call made while saving (the save reached for the display after all) ends at once.
  const bool again = g_ending.exchange(true);
  if (void (*save)() = again ? nullptr : g_save.load()) {
    try {
      save();
    } catch (...) {
      // Whatever could not be saved stays as it was on disk.
    }
  }
  const char* name = display ? DisplayString(display) : nullptr;
  std::fprintf(stderr, "%s: lost the connection to the X display %s: the X server ended or cannot be reached\n",
               program_invocation_short_name, name && *name ? name : "(unknown)");
  std::fflush(stderr);
  _exit(1);
}

}  // namespace

void WatchForLostXServer() { XSetIOErrorHandler(&OnLostConnection); }

void SetSaveOnLostXServer(void (*save)()) { g_save = save; }

}  // namespace platform::display::detail
