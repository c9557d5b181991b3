#pragma once

// The sweep of the skin coverage test: classes of the program made, exercised and told of a
// skin change while the skin engine's lookup-miss hook collects what each looked up and did
// not find. The lists of classes are kept by module in the helper files beside it (the
// modules' headers cannot all meet in one file). GUI thread, inside the running program.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "vcl/Form.h"

class TMediaTask;

namespace skin_coverage {

using Misses = std::vector<std::string>;

class Sweep {
 public:
  explicit Sweep(TCustomForm* main);
  ~Sweep();
  Sweep(const Sweep&) = delete;
  Sweep& operator=(const Sweep&) = delete;

  // A control made by `make` (or its class's constructor) on a borderless window of its own,
  // shown, hovered, pressed, released, told of a skin change, disabled and repainted.
  void Control(TClass cls, const std::function<TControl*(TComponent* owner)>& make = {});
  // A window made by `make`: printed whole with its children, told of a skin change and
  // printed again. With `shown` it is shown and hovered as well; windows whose showing starts
  // work (a job, a shut-down count, an update check, playing) are only printed.
  void Window(TClass cls, const std::function<TCustomForm*()>& make, bool shown = false);
  // The main window the start-up showed: told of a skin change and printed.
  void MainWindow();

  TCustomForm* Main() const { return m_main; }
  // The lookups that found nothing, by class name (a class swept without one has none).
  std::map<std::string, Misses> found;

 private:
  void Record(TClass cls);

  TCustomForm* m_main;
  Misses m_current;
};

// The classes of each part of the program.
void SweepControls(Sweep& sweep);
void SweepFcControls(Sweep& sweep);
void SweepProgramWindows(Sweep& sweep);
void SweepJobAndUpdateWindows(Sweep& sweep, TMediaTask* clip);

}  // namespace skin_coverage
