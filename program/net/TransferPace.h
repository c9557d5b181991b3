#pragma once

// The pace a body must keep: once it has run for a whole window, at least MinimumRate bytes a
// second must have come over the last window (measured by what arrived, never by what the
// server announced). The caller gives every time point, so the rule is tested with a clock of
// its own.
//
// Threads: used by the one thread that runs a transfer.

#include <chrono>
#include <cstdint>
#include <deque>

class TTransferPace {
 public:
  using Clock = std::chrono::steady_clock;

  // A rate of 0 or less sets no pace.
  TTransferPace(int64_t minimumRate, std::chrono::milliseconds window);

  // The body starts: nothing has come yet.
  void Start(Clock::time_point now);
  // total bytes of the body have come by now.
  void Arrived(int64_t total, Clock::time_point now);
  // The time by which more must come for the pace to hold; Clock::time_point::max() without a
  // pace or before Start.
  Clock::time_point Deadline() const;
  bool TooSlow(Clock::time_point now) const { return now >= Deadline(); }
  // The bytes that came over the window up to now.
  int64_t ArrivedInWindow(Clock::time_point now) const;

  int64_t MinimumRate() const { return m_rate; }
  std::chrono::milliseconds Window() const { return m_window; }

 private:
  struct TSample {
    Clock::time_point time;
    int64_t total;
  };
  int64_t Needed() const;

  int64_t m_rate;
  std::chrono::milliseconds m_window;
  bool m_started = false;
  Clock::time_point m_start;
  int64_t m_total = 0;
  // Totals at points in time, oldest first; the first is the start or the last one that fell
  // out of the window.
  std::deque<TSample> m_samples;
};
