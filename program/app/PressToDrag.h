#pragma once
// A press on a list that may become a drag. The press alone is the list's click, which the list
// hands on as one; only a press that then moves past the drag distance starts a drag (a drag's
// own loop takes the release, and a drag begun on the press would take every click with it).
// The window's thread only.

#include <cstdlib>
#include <optional>

#include "platform/user/WinUser.h"
#include "vcl/Control.h"

class TPressToDrag {
 public:
  // A press at (X, Y) of the list; `Armed` says whether there is anything to drag.
  void Press(TMouseButton Button, int X, int Y, bool Armed) {
    m_at.reset();
    if (Button == mbLeft && Armed) m_at = TPoint(X, Y);
  }

  // True once, on the move that takes the held left button past the distance the lists
  // themselves take for the start of a drag; the press is then spent.
  bool MovedPast(TShiftState Shift, int X, int Y) {
    if (!m_at) return false;
    if (!Shift.Contains(ssLeft)) {
      m_at.reset();
      return false;
    }
    if (std::abs(X - m_at->X) <= GetSystemMetrics(SM_CXDRAG) && std::abs(Y - m_at->Y) <= GetSystemMetrics(SM_CYDRAG))
      return false;
    m_at.reset();
    return true;
  }

  void Release(TMouseButton Button) {
    if (Button == mbLeft) m_at.reset();
  }

 private:
  std::optional<TPoint> m_at;
};
