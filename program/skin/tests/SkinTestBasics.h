#pragma once

// What the skin's tests and the tests of the controls drawn with it start from: GDI+ and the
// picture formats started once for the test program, a fresh folder of each test's own under
// the test binaries, and the skin and form files a test writes into it.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "program/imaging/GPInit.h"

namespace skin_test {

class ImagingEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { InitImaging(); }
  void TearDown() override { DoneImaging(); }
};

// A fresh folder for one test under the test binaries' `area` folder ("skin-fixtures"), named
// after `name` and unique in the test program.
inline std::filesystem::path FreshFolder(const std::string& area, const std::string& name) {
  static std::atomic<int> counter{0};
  auto folder = std::filesystem::path(BRANTWELL_TEST_BIN_DIR) / area /
                (name + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

inline void WriteText(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

}  // namespace skin_test
