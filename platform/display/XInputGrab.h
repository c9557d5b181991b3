#pragma once

// The pointer and the keyboard held for an open drop-down or menu, as the desktop toolkits hold
// them for theirs: while it is open a press anywhere on the screen comes to the program (and
// closes it), and the keys come to the program whichever window the window manager focused
// (one that gives the focus to what the pointer passes over, say). The program's own windows
// still get their own input (owner events), so a press on another of them is that window's.
//
// SDL lets go of every grab on its connection whenever the pointer enters or leaves one of its
// windows (the grab itself makes the pointer enter the popup): while the input is held, the
// program's windows hear no crossing of the pointer (the display does not use it), and a grab
// SDL let go of for another reason (the keyboard's focus moving) is taken again on the next
// pass.
//
// And the pointer's buttons as the X server reports them. SDL keeps its own idea of which
// buttons are down and drops a press of a button it believes is down already: a release it never
// saw (it went to a window SDL had already unmade, or to another program's window once a grab
// ended) would cost the user's next click. The display takes the buttons from the server's
// events instead, with their place on the screen (a press outside the program's windows during
// a grab is reported to the grab's window, where SDL has no coordinates for it).
//
// Kept apart from the rest of the display: Xlib's macros would clash with the platform's names.
// Nothing happens for windows that are not X windows (SDL on another video driver). GUI thread.

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/user/UserTypes.h"

struct SDL_Window;
union SDL_Event;

namespace platform::display::detail {

class InputHold {
 public:
  // Holds the pointer and the keyboard for `popup` (a window the window manager passes by, shown
  // now), or holds them again; `windows` are all the program's shown windows. Whether both are
  // held: the server refuses while another client holds them for a moment (a window manager
  // passing a click on), and the caller asks again on its next pass.
  bool Hold(SDL_Window* popup, const std::vector<SDL_Window*>& windows);
  // Lets them go; `windows` are the program's windows still shown, which hear the pointer's
  // crossings again.
  void LetGo(const std::vector<SDL_Window*>& windows);
  bool Holding() const { return m_display != nullptr; }

 private:
  void* m_display = nullptr;                              // the connection held on
  std::vector<std::pair<unsigned long, long>> m_quieted;  // windows and the events they heard
};

// A press or release of one of the pointer's three buttons, from an X event SDL passed on
// (SDL_SYSWMEVENT, just before its own button event): the button (1 left, 2 middle, 3 right),
// whether it went down, where the pointer was on the screen and the server's time of it.
struct ButtonEvent {
  int button = 0;
  bool down = false;
  POINT screen{};
  uint32_t time = 0;
};
bool ReadButtonEvent(const SDL_Event& event, ButtonEvent* button);
// A move of the pointer, from an X event SDL passed on: where on the screen the server had it.
// SDL makes no event of its own of a move that leaves the pointer where it was in its window (a
// window that follows the pointer as it is dragged).
bool ReadMotionEvent(const SDL_Event& event, POINT* screen);

}  // namespace platform::display::detail
