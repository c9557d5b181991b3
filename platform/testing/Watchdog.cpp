#include "platform/testing/Watchdog.h"

#include <gtest/gtest.h>

#include "platform/testing/ChildProcesses.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace platform::testing {

namespace {

std::string CurrentTestName() {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  if (!test) return "the test program";
  return std::string(test->test_suite_name()) + "." + test->name();
}

// The limit, or less when CTest would end the test program first (BRANTWELL_TEST_TIMEOUT, in
// seconds): the watchdog must come first to name the test and end its children.
std::chrono::seconds WithinTheTimeout(std::chrono::seconds limit) {
  const char* timeout = std::getenv("BRANTWELL_TEST_TIMEOUT");
  const long seconds = timeout ? std::strtol(timeout, nullptr, 10) : 0;
  if (seconds <= 0) return limit;
  const std::chrono::seconds latest(std::max(1L, seconds - 20));
  return std::min(limit, latest);
}

}  // namespace

Watchdog::Watchdog(std::chrono::seconds requested) : m_testName(CurrentTestName()) {
  const std::chrono::seconds limit = WithinTheTimeout(requested);
  m_thread = std::thread([this, limit] {
    std::unique_lock lock(m_mutex);
    if (m_wake.wait_for(lock, limit, [this] { return m_finished; })) return;
    std::fprintf(stderr, "watchdog: %s hung (still running after %lld s)\n", m_testName.c_str(),
                 static_cast<long long>(limit.count()));
    std::fflush(stderr);
    // The children first: ended by the abort alone, they would be orphaned, not ended.
    EndChildren();
    std::abort();
  });
}

Watchdog::~Watchdog() {
  {
    std::lock_guard lock(m_mutex);
    m_finished = true;
  }
  m_wake.notify_one();
  m_thread.join();
}

}  // namespace platform::testing
