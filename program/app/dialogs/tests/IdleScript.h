#pragma once

// For tests that drive modal windows: steps run one per idle moment of whichever of the
// application's loops is running (the main loop or a dialog's). A step that queues no input
// still wakes the loop, so the next one comes. GUI thread.

#include <cstddef>
#include <deque>
#include <functional>

#include "platform/user/WinUser.h"
#include "vcl/Application.h"

namespace dialog_test {

class IdleScript {
 public:
  void Script(std::deque<std::function<void()>> steps) {
    m_steps = std::move(steps);
    Application->OnIdle = [this](TObject*, bool&) {
      if (m_steps.empty()) return;
      auto step = std::move(m_steps.front());
      m_steps.pop_front();
      step();
      PostMessageW(Application->Handle(), WM_NULL, 0, 0);
    };
  }
  size_t StepsLeft() const { return m_steps.size(); }

 protected:
  // The steps still to run; a step may put more in front.
  std::deque<std::function<void()>> m_steps;
};

}  // namespace dialog_test
