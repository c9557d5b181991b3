#pragma once

// What the skin's tests and the tests of the controls drawn with it start from: GDI+ and the
// picture formats started once for the test program, a fresh folder of each test's own under
// the test binaries, and the skin and form files a test writes into it.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include <unistd.h>

#include "program/imaging/GPInit.h"

namespace skin_test {

class ImagingEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { InitImaging(); }
  void TearDown() override { DoneImaging(); }
};

// The fresh folders made by the test program, removed when it ends, so that runs do not pile
// them up. (The area folder stays: test programs running side by side make folders in it.)
class FreshFolders {
 public:
  static void Add(const std::filesystem::path& folder) {
    static FreshFolders folders;
    std::lock_guard lock(folders.m_mutex);
    folders.m_folders.push_back(folder);
  }
  ~FreshFolders() {
    std::error_code ignored;
    for (const std::filesystem::path& folder : m_folders) std::filesystem::remove_all(folder, ignored);
  }

 private:
  std::mutex m_mutex;
  std::vector<std::filesystem::path> m_folders;  // guarded by m_mutex
};

// A fresh folder for one test under the test binaries' `area` folder ("skin-fixtures"), named
// after `name` and unique in the test program; removed when the test program ends.
inline std::filesystem::path FreshFolder(const std::string& area, const std::string& name) {
  static std::atomic<int> counter{0};
  auto folder = std::filesystem::path(BRANTWELL_TEST_BIN_DIR) / area /
                (name + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  FreshFolders::Add(folder);
  return folder;
}

inline void WriteText(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

}  // namespace skin_test
