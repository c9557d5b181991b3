#pragma once

// The progress arithmetic of the job window's bar (0..100): the authoring engine's reports,
// the writing threads' positions, the erase bar, which runs on a window timer because the
// engine reports no progress while it erases, and the plan that puts every step of a job on
// the one bar. GUI thread.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/user/WinUser.h"
#include "program/job/BurnInfo.h"

// Authoring progress as the output control engine posts it: 101 and above are hundredths of a
// percent, anything else is the percentage itself; clamped to 0..100.
int AuthoringPercent(WPARAM wParam);

// A writing thread's position of its maximum as a whole percentage, halves to even; 0 when
// the maximum is 0 or less.
int WritingPercent(int32_t pos, int32_t max);

// The erase bar: from Start, one step every 300 ms on timer 4099 of the window until the bar
// is full (30 s, whatever the erase really takes); Finish fills it at once and stops the
// timer. The window hands its WM_TIMER messages to Timer.
class TEraseProgress {
 public:
  static constexpr UINT_PTR kTimerId = 4099;
  static constexpr UINT kIntervalMs = 300;
  static constexpr int kMaximum = 100;

  // showPosition is called with every new position.
  TEraseProgress(HWND window, std::function<void(int)> showPosition);
  ~TEraseProgress();
  TEraseProgress(const TEraseProgress&) = delete;
  TEraseProgress& operator=(const TEraseProgress&) = delete;

  void Start();
  // True when the timer was this bar's.
  bool Timer(UINT_PTR timerId);
  void Finish();

  int Position() const { return m_position; }
  bool Running() const { return m_running; }

 private:
  void Show(int position);
  void Stop();

  HWND m_window;
  std::function<void(int)> m_showPosition;
  int m_position = 0;
  bool m_running = false;
};

// The job's one bar: every step of the job (each title's encoding, the authoring, the image or
// each copy's burn, and an erase where one comes) has a share of 0..100 by about how long it
// takes, so the bar moves to 100 over the whole job and never goes back. Each step reports its
// own percentage; the answer is the bar's position. An erase is known only once a disc has
// been looked at: it takes its share from what is left from the bar's position on. The bar
// reaches 100 only when Finished is called.
class TJobProgress {
 public:
  enum class TStep { Encode, Author, WriteImage, Erase, Burn };

  // titleSeconds: each title's playing time, in disc order; copies: the discs to burn.
  TJobProgress(TOutputType target, const std::vector<double>& titleSeconds, int copies);

  int Encoding(size_t title, int percent) { return Show(TStep::Encode, title, percent); }
  int Authoring(int percent) { return Show(TStep::Author, 0, percent); }
  int WritingImage(int percent) { return Show(TStep::WriteImage, 0, percent); }
  // copy counts from 0.
  int Burning(size_t copy, int percent) { return Show(TStep::Burn, copy, percent); }
  // The first report of an erase puts it before the next step to come.
  int Erasing(int percent);
  int Finished();
  int Position() const { return m_position; }

 private:
  struct TSlot {
    TStep step;
    size_t index;
    double weight;
  };
  int Show(TStep step, size_t index, int percent);
  int ShowSlot(size_t slot, int percent);
  // The exact position at `fraction` (0..1) of slot `slot`.
  double At(size_t slot, double fraction) const;

  std::vector<TSlot> m_slots;
  size_t m_first = 0;      // the slots from here on share the bar from m_base to 100
  double m_base = 0.0;
  long m_current = -1;     // the last slot shown; -1 before any
  int m_position = 0;
};
