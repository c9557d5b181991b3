#include "program/net/TransferPace.h"

#include <algorithm>

TTransferPace::TTransferPace(int64_t minimumRate, std::chrono::milliseconds window)
    : m_rate(std::max<int64_t>(minimumRate, 0)), m_window(std::max(window, std::chrono::milliseconds(1))) {}

int64_t TTransferPace::Needed() const { return std::max<int64_t>(m_rate * m_window.count() / 1000, 1); }

void TTransferPace::Start(Clock::time_point now) {
  m_started = true;
  m_start = now;
  m_total = 0;
  m_samples.assign(1, TSample{now, 0});
}

void TTransferPace::Arrived(int64_t total, Clock::time_point now) {
  if (!m_started) Start(now);
  m_total = std::max(total, m_total);
  // Arrivals close together share one sample, which moves on to the latest of them (counting
  // the earlier ones a little late, in the body's favour), so a window holds a bounded number
  // of samples however small the reads are.
  const auto grain = m_window / 64;
  if (m_samples.size() > 2 && now - m_samples[m_samples.size() - 2].time < grain) {
    m_samples.back() = TSample{now, m_total};
  } else {
    m_samples.push_back(TSample{now, m_total});
  }
  // Only the last sample at or before the window's start still matters for it.
  while (m_samples.size() > 1 && m_samples[1].time <= now - m_window) m_samples.pop_front();
}

TTransferPace::Clock::time_point TTransferPace::Deadline() const {
  if (!m_started || m_rate <= 0) return Clock::time_point::max();
  // With nothing more coming, the window that ends at T holds m_total less the total at T less
  // the window: the pace fails once that total is above m_total less what a window needs.
  const int64_t floor = m_total - Needed();
  for (const TSample& sample : m_samples) {
    if (sample.total > floor) return sample.time + m_window;
  }
  return m_start + m_window;
}

int64_t TTransferPace::ArrivedInWindow(Clock::time_point now) const {
  int64_t before = 0;
  for (const TSample& sample : m_samples) {
    if (sample.time > now - m_window) break;
    before = sample.total;
  }
  return m_total - before;
}
