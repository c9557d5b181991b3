#pragma once

// The cores this process may run on: under `taskset -c 0-3` four, whatever the machine has.
// std::thread::hardware_concurrency counts the machine's.

#include <sched.h>

#include <thread>

namespace bench_cores {

inline int UsableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
  return static_cast<int>(std::thread::hardware_concurrency());
}

}  // namespace bench_cores
