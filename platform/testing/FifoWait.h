#pragma once

// A test that hands a FIFO to code that must refuse it: the call runs on a thread of its own,
// so that a call that waits for the FIFO's writer fails the test instead of hanging it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <utility>

namespace platform::testing {

// The result of `call`; nothing when it was still running after 30 s: the test has failed, and
// the call has been let go by opening the other end of the FIFO at `fifo`.
template <class Call>
auto UnlessItWaitsOn(const std::string& fifo, Call&& call) -> std::optional<decltype(call())> {
  auto done = std::async(std::launch::async, std::forward<Call>(call));
  if (done.wait_for(std::chrono::seconds(30)) == std::future_status::ready) return done.get();
  ADD_FAILURE() << "the call waited for a writer of the FIFO " << fifo;
  const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
  done.wait();
  if (writer >= 0) ::close(writer);
  return std::nullopt;
}

}  // namespace platform::testing
