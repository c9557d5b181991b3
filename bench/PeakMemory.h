#pragma once

// The memory a step of a benchmark takes at its peak: mark the start with `StartPeak`, which
// resets the process's high-water mark and gives the resident size then, and read `PeakKb`
// after the step; the difference is what the step took at its most, in kB.

#include <fstream>
#include <string>

namespace bench_memory {

// A /proc/self/status value in kB, or -1.
inline long StatusKb(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::string(key).size()));
  return -1;
}

// Writing 5 to clear_refs resets the high-water mark to the resident size.
inline long StartPeak() {
  std::ofstream("/proc/self/clear_refs") << "5";
  return StatusKb("VmRSS:");
}

inline long PeakKb() { return StatusKb("VmHWM:"); }

}  // namespace bench_memory
