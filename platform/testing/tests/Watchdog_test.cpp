// The shared test watchdog: a test that ends in time is left alone; one that hangs is ended
// with a message naming it.

#include "platform/testing/Watchdog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Watchdogs called off stay quiet past their deadline: the test program lives on and ends as
// it chooses.
TEST(WatchdogDeathTest, CalledOffWhenTheTestEndsInTime) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        for (int i = 0; i < 3; ++i) {
          platform::testing::Watchdog watchdog(1s);
          std::this_thread::sleep_for(1ms);
        }
        std::this_thread::sleep_for(2500ms);
        std::fprintf(stderr, "still here\n");
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "still here");
}

TEST(WatchdogDeathTest, EndsAHungTestAndNamesIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        platform::testing::Watchdog watchdog(1s);
        std::this_thread::sleep_for(60s);
      },
      "watchdog: WatchdogDeathTest.EndsAHungTestAndNamesIt hung");
}

// Under CTest the deadline comes before CTest's own limit, however long the test asked for.
TEST(WatchdogDeathTest, ComesBeforeTheTestsTimeLimit) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        setenv("BRANTWELL_TEST_TIMEOUT", "21", 1);
        platform::testing::Watchdog watchdog(3600s);
        std::this_thread::sleep_for(60s);
      },
      "watchdog: WatchdogDeathTest.ComesBeforeTheTestsTimeLimit hung \\(still running after 1 s\\)");
}

}  // namespace
