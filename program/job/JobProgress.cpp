#include "program/job/JobProgress.h"

#include <algorithm>
#include <cmath>

int AuthoringPercent(WPARAM wParam) {
  const uint64_t value = wParam >= 101 ? wParam / 100 : wParam;
  return static_cast<int>(std::min<uint64_t>(value, 100));
}

int WritingPercent(int32_t pos, int32_t max) {
  if (max <= 0) return 0;
  pos = std::clamp(pos, 0, max);
  const int64_t product = int64_t(pos) * 100;
  int64_t quotient = product / max;
  const int64_t twiceRest = (product % max) * 2;
  if (twiceRest > max || (twiceRest == max && (quotient & 1) != 0)) ++quotient;
  return static_cast<int>(quotient);
}

TEraseProgress::TEraseProgress(HWND window, std::function<void(int)> showPosition)
    : m_window(window), m_showPosition(std::move(showPosition)) {}

TEraseProgress::~TEraseProgress() { Stop(); }

void TEraseProgress::Start() {
  Show(0);
  m_running = SetTimer(m_window, kTimerId, kIntervalMs, nullptr) != 0;
}

bool TEraseProgress::Timer(UINT_PTR timerId) {
  if (timerId != kTimerId) return false;
  if (!m_running) return true;
  Show(std::min(m_position + 1, kMaximum));
  if (m_position >= kMaximum) Stop();
  return true;
}

void TEraseProgress::Finish() {
  Stop();
  Show(kMaximum);
}

void TEraseProgress::Show(int position) {
  m_position = position;
  if (m_showPosition) m_showPosition(position);
}

void TEraseProgress::Stop() {
  if (!m_running) return;
  m_running = false;
  KillTimer(m_window, kTimerId);
}

// ---- the job's one bar -----------------------------------------------------------------------

namespace {

// About how many seconds each step takes, per second of the titles' playing time (an erase:
// in all): the encoder makes DVD video at about twice the playing speed, the authoring and the
// image copy what was encoded, and a burn writes it at about a 4x DVD writer's speed. The
// erase figure is the one the erase bar fills in.
constexpr double kEncodePerSecond = 0.5;
constexpr double kAuthorPerSecond = 0.02;
constexpr double kImagePerSecond = 0.02;
constexpr double kBurnPerSecond = 0.2;
constexpr double kEraseSeconds = 30.0;
// A title without playing time still takes a moment.
constexpr double kShortestTitle = 1.0;

}  // namespace

TJobProgress::TJobProgress(TOutputType target, const std::vector<double>& titleSeconds, int copies) {
  double total = 0.0;
  for (size_t i = 0; i < titleSeconds.size(); ++i) {
    const double seconds = std::max(kShortestTitle, std::isfinite(titleSeconds[i]) ? titleSeconds[i] : 0.0);
    total += seconds;
    m_slots.push_back({TStep::Encode, i, seconds * kEncodePerSecond});
  }
  total = std::max(total, kShortestTitle);
  m_slots.push_back({TStep::Author, 0, total * kAuthorPerSecond});
  if (target == TOutputType::Iso) m_slots.push_back({TStep::WriteImage, 0, total * kImagePerSecond});
  if (target == TOutputType::Disc)
    for (int copy = 0; copy < std::max(1, copies); ++copy)
      m_slots.push_back({TStep::Burn, static_cast<size_t>(copy), total * kBurnPerSecond});
}

double TJobProgress::At(size_t slot, double fraction) const {
  double before = 0.0, all = 0.0;
  for (size_t i = m_first; i < m_slots.size(); ++i) {
    if (i < slot) before += m_slots[i].weight;
    all += m_slots[i].weight;
  }
  if (all <= 0.0) return 100.0;
  return m_base + (100.0 - m_base) * (before + m_slots[slot].weight * fraction) / all;
}

int TJobProgress::ShowSlot(size_t slot, int percent) {
  m_current = static_cast<long>(slot);
  const double exact = At(slot, std::clamp(percent, 0, 100) / 100.0);
  // Whole percent, never 100 before the end, never back.
  const int position = std::min(99, static_cast<int>(std::floor(exact + 1e-9)));
  m_position = std::max(m_position, position);
  return m_position;
}

int TJobProgress::Show(TStep step, size_t index, int percent) {
  for (size_t i = m_first; i < m_slots.size(); ++i)
    if (m_slots[i].step == step && m_slots[i].index == index) return ShowSlot(i, percent);
  return m_position;  // a step the plan does not have (a further copy) moves nothing
}

int TJobProgress::Erasing(int percent) {
  if (m_current >= 0 && m_slots[static_cast<size_t>(m_current)].step == TStep::Erase)
    return ShowSlot(static_cast<size_t>(m_current), percent);
  // The steps shown so far are done; the erase and the steps still to come share the rest.
  const size_t next = static_cast<size_t>(m_current + 1);
  m_base = m_current >= 0 ? std::max<double>(m_position, At(static_cast<size_t>(m_current), 1.0)) : m_position;
  m_first = next;
  m_slots.insert(m_slots.begin() + static_cast<std::ptrdiff_t>(next), TSlot{TStep::Erase, 0, kEraseSeconds});
  return ShowSlot(next, percent);
}

int TJobProgress::Finished() {
  m_position = 100;
  return m_position;
}
