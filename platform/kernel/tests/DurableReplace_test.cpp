#include "platform/kernel/DurableReplace.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "FileCalls.h"

namespace {

namespace fs = std::filesystem;
using kernel_test::FileCall;

class DurableReplaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/brantwell-replace-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_folder = fs::canonical(pattern).string();
    m_target = m_folder + "/settings.ini";
    m_temporary = m_folder + "/.settings.ini.new";
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(m_folder, ignored);
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  int CreateTemporary(int access = O_WRONLY) const {
    return ::open(m_temporary.c_str(), access | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  }
  std::string m_folder, m_target, m_temporary;
};

// The new content reaches the disk under its own name before it takes the target's, and the
// folder, which holds the rename, after: a crash at any moment leaves one whole file.
TEST_F(DurableReplaceTest, TheNewFileIsFlushedBeforeItTakesTheNameAndTheFolderAfter) {
  std::ofstream(m_target) << "old";
  std::string bytes;
  for (int i = 0; bytes.size() < 3u << 20; ++i) bytes += "line " + std::to_string(i) + "\r\n";
  const int descriptor = CreateTemporary();
  ASSERT_GE(descriptor, 0);
  kernel_test::FileCallLog log;
  ASSERT_EQ(platform::CommitReplacement(descriptor, m_temporary, m_target, bytes), 0);
  EXPECT_EQ(log.In(m_folder), (std::vector<FileCall>{{"fsync", m_temporary, {}},
                                                     {"rename", m_temporary, m_target},
                                                     {"fsync", m_folder, {}}}));
  EXPECT_TRUE(Read(m_target) == bytes);
  EXPECT_FALSE(fs::exists(m_temporary));
  EXPECT_EQ(fcntl(descriptor, F_GETFD), -1);  // closed
}

// A step that fails leaves the target as it was and no new file behind.
TEST_F(DurableReplaceTest, AFailedStepKeepsTheTargetAndRemovesTheNewFile) {
  struct Case {
    const char* step;
    int access;          // how the new file is open
    bool targetFolder;   // the target is a folder that holds a file
  };
  for (const Case& c : {Case{"write", O_RDONLY, false}, Case{"rename", O_WRONLY, true}}) {
    SCOPED_TRACE(c.step);
    if (c.targetFolder) {
      fs::create_directory(m_target);
      std::ofstream(m_target + "/inside") << "kept";
    } else {
      std::ofstream(m_target) << "old";
    }
    const int descriptor = CreateTemporary(c.access);
    ASSERT_GE(descriptor, 0);
    EXPECT_NE(platform::CommitReplacement(descriptor, m_temporary, m_target, "new"), 0);
    EXPECT_FALSE(fs::exists(m_temporary));
    if (c.targetFolder)
      EXPECT_EQ(Read(m_target + "/inside"), "kept");
    else
      EXPECT_EQ(Read(m_target), "old");
    fs::remove_all(m_target);
  }
}

}  // namespace
