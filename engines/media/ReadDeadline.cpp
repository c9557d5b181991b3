/*
 * Keeps each thread's deadline and cancel flag, which FFmpeg's interrupt callback checks.
 * OpenDeadline and ReadCancel save the thread's outer values when built and restore them when
 * destroyed, so they must nest as scopes on one thread. The limit is shared by all threads and is
 * read when a deadline starts.
 */
#include "engines/media/ReadDeadline.h"

namespace engines::media {
namespace {

using Clock = std::chrono::steady_clock;

std::atomic<int64_t> g_limitMs{std::chrono::duration_cast<std::chrono::milliseconds>(kOpenDeadline).count()};

// The running thread's deadline (none: the far future), whether a read was ended for it, and
// its job's cancel flag.
thread_local Clock::time_point t_end = Clock::time_point::max();
thread_local bool t_passed = false;
thread_local const std::atomic<bool>* t_cancel = nullptr;

// Stops a read on cancel or a passed deadline; only the deadline sets t_passed, so Passed tells a
// timeout from a cancel.
int Interrupted(void*) {
  if (t_cancel && t_cancel->load(std::memory_order_relaxed)) return 1;
  if (t_end != Clock::time_point::max() && Clock::now() >= t_end) {
    t_passed = true;
    return 1;
  }
  return 0;
}

}  // namespace

AVIOInterruptCB ReadInterrupt() { return AVIOInterruptCB{&Interrupted, nullptr}; }

OpenDeadline::OpenDeadline() : m_outerEnd(t_end), m_outerPassed(t_passed) {
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(g_limitMs.load());
  // An earlier outer deadline wins: with 5 s left outside and a 30 s limit, reads end after 5 s.
  t_end = std::min(t_end, end);
  // Cleared so Passed reports only reads ended under this deadline; the outer flag comes back in
  // the destructor.
  t_passed = false;
}

OpenDeadline::~OpenDeadline() {
  t_end = m_outerEnd;
  t_passed = m_outerPassed;
}

bool OpenDeadline::Passed() const { return t_passed; }

void OpenDeadline::SetLimit(std::chrono::milliseconds limit) { g_limitMs = limit.count(); }
std::chrono::milliseconds OpenDeadline::Limit() { return std::chrono::milliseconds(g_limitMs.load()); }

ReadCancel::ReadCancel(const std::atomic<bool>& cancel) : m_outer(t_cancel) { t_cancel = &cancel; }
ReadCancel::~ReadCancel() { t_cancel = m_outer; }

bool ReadCancel::Cancelled() { return t_cancel && t_cancel->load(std::memory_order_relaxed); }

}  // namespace engines::media
