#pragma once

// A scratch folder of one test under the test binary folder, for the tests of the engine
// wrappers and of the modules above them that drive the engines.

#include <unistd.h>

#include <filesystem>
#include <string>

namespace enginetest {

// A fresh folder `<module>-<name>-<process id>` under the test binary folder, removed
// afterwards.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& name, const std::string& module = "engine-wrappers") {
    m_path = std::filesystem::path(BRANTWELL_TEST_BIN_DIR) / (module + "-" + name + "-" + std::to_string(getpid()));
    std::filesystem::remove_all(m_path);
    std::filesystem::create_directories(m_path);
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
  }
  const std::filesystem::path& path() const { return m_path; }
  std::filesystem::path operator/(const std::string& name) const { return m_path / std::filesystem::u8path(name); }

 private:
  std::filesystem::path m_path;
};

}  // namespace enginetest
