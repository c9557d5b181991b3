// What a user who is not the superuser meets (a folder they may not enter or write in, a
// settings file they may not replace) can only be seen in a process of such a user: the
// superuser passes every permission. A test of it started by the superuser runs itself again,
// alone, in a child process of user 65534 (through setpriv), whose result is the test's.

#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <iostream>
#include <string>

#include "platform/testing/ChildProcesses.h"
#include "platform/testing/Watchdog.h"

namespace app_test {

// The user the test runs as when it is started by the superuser.
constexpr int kOrdinaryUser = 65534;

// True when the calling test is to go on in this process (it does not run as the superuser).
// Otherwise the test has been run in a child process of user 65534, its output passed on and
// its failure made this test's, and the caller returns.
inline bool GoOnAsAUser() {
  if (::geteuid() != 0) return true;
  if (!platform::testing::OnPath("setpriv")) {
    ADD_FAILURE() << "setpriv is not installed: the test cannot run as a user who is not the superuser";
    return false;
  }
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string name = std::string(test->test_suite_name()) + "." + test->name();
  const std::string user = std::to_string(kOrdinaryUser);
  std::string output;
  // A child that hangs is ended with the test.
  const platform::testing::Watchdog watchdog(std::chrono::seconds(240));
  // The test's working folder may be one of the superuser's scratch folders: the child starts
  // in the root folder (its test works with full paths).
  const int status = platform::testing::RunChild({"setpriv", "--reuid=" + user, "--regid=" + user, "--clear-groups", "--",
                                                  "env", "--chdir=/", platform::testing::ThisProgram(),
                                                  "--gtest_filter=" + name},
                                                 {}, &output, platform::testing::Captured::OutputAndErrors);
  std::cout << "---- " << name << " as user " << user << "\n" << output << "---- end of the run as user " << user << "\n";
  EXPECT_EQ(status, 0) << "the test failed as user " << user;
  EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << "the test did not run as user " << user;
  return false;
}

}  // namespace app_test
