#include <gtest/gtest.h>

#include "program/net/TransferPace.h"

namespace {

using namespace std::chrono_literals;
using Clock = TTransferPace::Clock;

// A clock of the test's own: every time point is the start plus the milliseconds given.
const Clock::time_point kStart{};
Clock::time_point At(std::chrono::milliseconds ms) { return kStart + ms; }

TEST(TransferPace, TheLastWindowOfWhatArrivedDecidesNotTheWholeAverage) {
  // 1000 bytes a second over 30 s: a window needs 30000 bytes.
  TTransferPace pace(1000, 30s);
  pace.Start(At(0ms));
  EXPECT_EQ(pace.Deadline(), At(30s)) << "nothing came: the first window ends it";
  EXPECT_FALSE(pace.TooSlow(At(29999ms)));

  // A burst of a megabyte at first, then a byte a second: the average stays far above the
  // pace for hours, the last 30 s fall below it 30 s after the burst.
  pace.Arrived(1 << 20, At(1s));
  EXPECT_EQ(pace.Deadline(), At(31s));
  int64_t total = 1 << 20;
  for (int second = 2; second <= 30; ++second) {
    pace.Arrived(++total, At(std::chrono::seconds(second)));
    EXPECT_FALSE(pace.TooSlow(At(std::chrono::seconds(second)))) << second;
  }
  pace.Arrived(++total, At(31s));
  EXPECT_TRUE(pace.TooSlow(At(31s)));
  EXPECT_EQ(pace.ArrivedInWindow(At(31s)), 30);
}

TEST(TransferPace, ASteadyBodyAtThePaceHoldsForEver) {
  TTransferPace pace(1000, 30s);
  pace.Start(At(0ms));
  int64_t total = 0;
  for (int tenth = 1; tenth <= 36000; ++tenth) {  // an hour, 100 bytes each tenth of a second
    total += 100;
    pace.Arrived(total, At(std::chrono::milliseconds(tenth * 100)));
    ASSERT_FALSE(pace.TooSlow(At(std::chrono::milliseconds(tenth * 100)))) << tenth;
  }
  EXPECT_NEAR(pace.ArrivedInWindow(At(3600s)), 30000, 1000);
  // Stopping now: the window runs dry 30 s on, less what the last moments brought.
  EXPECT_GT(pace.Deadline(), At(3600s));
  EXPECT_LE(pace.Deadline(), At(3630s));
  EXPECT_TRUE(pace.TooSlow(At(3630s)));
}

TEST(TransferPace, ABodyJustBelowThePaceFailsWhenItsFirstWindowEnds) {
  TTransferPace pace(1000, 30s);
  pace.Start(At(0ms));
  int64_t total = 0;
  bool failed = false;
  for (int tenth = 1; tenth <= 400 && !failed; ++tenth) {  // 99 bytes a tenth of a second
    total += 99;
    pace.Arrived(total, At(std::chrono::milliseconds(tenth * 100)));
    failed = pace.TooSlow(At(std::chrono::milliseconds(tenth * 100)));
    if (failed) {
      EXPECT_EQ(tenth, 300);
    }
  }
  EXPECT_TRUE(failed);
}

TEST(TransferPace, WithoutARateThereIsNoDeadline) {
  TTransferPace pace(0, 30s);
  pace.Start(At(0ms));
  EXPECT_EQ(pace.Deadline(), Clock::time_point::max());
  EXPECT_FALSE(pace.TooSlow(At(100000s)));
}

}  // namespace
