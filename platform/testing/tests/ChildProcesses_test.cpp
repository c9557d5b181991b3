// The child runner of tests: statuses and output, the environment an entry replaces, and a
// watched child started again when it ends on its own, a bounded number of times.

#include "platform/testing/ChildProcesses.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;
using platform::testing::KeptChild;
using platform::testing::RunChild;

TEST(ChildProcesses, StatusOutputAndReplacedEnvironment) {
  std::string output;
  EXPECT_EQ(RunChild({"/bin/sh", "-c", "printf '%s' \"$BRANTWELL_CHILD_TEST\"; exit 3"},
                     {"BRANTWELL_CHILD_TEST=given"}, &output),
            3);
  EXPECT_EQ(output, "given");
  EXPECT_EQ(RunChild({"/bin/sh", "-c", "kill -9 $$"}), 128 + 9);
  EXPECT_EQ(RunChild({"/nonexistent/program"}), -1);
}

TEST(ChildProcesses, AKeptChildThatEndsIsStartedAgainAFewTimes) {
  const auto counter = std::filesystem::temp_directory_path() / ("kept-child-" + std::to_string(getpid()));
  std::filesystem::remove(counter);
  {
    // Each start leaves a line and ends at once: the first start and two more.
    KeptChild child({"/bin/sh", "-c", "echo x >> '" + counter.string() + "'"}, {}, 2);
    ASSERT_TRUE(child.Started());
    bool kept = true;
    for (int i = 0; i < 200 && kept; ++i) {
      kept = child.Keep();
      std::this_thread::sleep_for(10ms);
    }
    EXPECT_FALSE(kept);
  }
  std::ifstream lines(counter);
  int starts = 0;
  for (std::string line; std::getline(lines, line);) ++starts;
  EXPECT_EQ(starts, 3);
  std::filesystem::remove(counter);
  // One that keeps running is left running, and killed when it goes.
  KeptChild running({"/bin/sleep", "30"}, {});
  EXPECT_TRUE(running.Keep());
  EXPECT_TRUE(running.Keep());
}

}  // namespace
