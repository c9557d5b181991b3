#include "platform/kernel/RegularFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>

#include "platform/kernel/FileApi.h"
#include "platform/testing/FifoWait.h"

namespace {

namespace fs = std::filesystem;

// A folder holding what a path from a user may name besides a file: a FIFO nobody writes to,
// a link to /dev/zero, a folder, and a sparse file larger than the limits tried here.
class NamedThings : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/brantwell-regular-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_root = pattern;
    ASSERT_EQ(::mkfifo(Path("fifo.ini").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", Path("zero.png"));
    fs::create_directory(Path("folder.xml"));
    std::ofstream(Path("small.txt"), std::ios::binary) << "four";
    fs::resize_file(Path("small.txt"), 4);
    std::ofstream(Path("sparse.bin"), std::ios::binary).close();
    fs::resize_file(Path("sparse.bin"), std::uintmax_t{1} << 30);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(m_root, ignored);
  }
  std::string Path(const std::string& name) const { return m_root + "/" + name; }

  // A call that waits on the FIFO fails the test instead of hanging it.
  void WithoutWaiting(const std::string& what, const std::function<void()>& call) {
    SCOPED_TRACE(what);
    platform::testing::UnlessItWaitsOn(Path("fifo.ini"), [&] { return (call(), true); });
  }

  std::string m_root;
};

TEST_F(NamedThings, OnlyARegularFileOfItsSizeIsRead) {
  const struct {
    const char* name;
    size_t limit;
    bool read;
    std::string reason;
    DWORD error;
  } cases[] = {
      {"small.txt", 4, true, "", ERROR_SUCCESS},
      {"small.txt", 3, false, "it is larger than 3 bytes", ERROR_FILE_TOO_LARGE},
      {"fifo.ini", 1024, false, "it is not a file", ERROR_OPEN_FAILED},
      {"zero.png", 1024, false, "it is not a file", ERROR_OPEN_FAILED},
      {"folder.xml", 1024, false, "it is a folder", ERROR_ACCESS_DENIED},
      {"sparse.bin", size_t{16} << 20, false, "it is larger than 16 MiB", ERROR_FILE_TOO_LARGE},
      {"missing.txt", 1024, false, "No such file or directory", ERROR_FILE_NOT_FOUND},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = "left over";
    platform::FileRefusal refusal;
    bool read = false;
    DWORD lastError = 0;  // the thread's own
    WithoutWaiting(c.name, [&] {
      read = platform::ReadRegularFile(Path(c.name), c.limit, bytes, refusal);
      lastError = GetLastError();
    });
    EXPECT_EQ(read, c.read);
    EXPECT_EQ(refusal.text, c.reason);
    EXPECT_EQ(refusal.error, c.error);
    EXPECT_EQ(lastError, c.error);
    EXPECT_EQ(bytes, c.read ? "four" : "");
    // The check that opens nothing agrees on what is not a file.
    if (c.error == ERROR_OPEN_FAILED || c.error == ERROR_ACCESS_DENIED) {
      EXPECT_FALSE(platform::IsRegularFile(Path(c.name), refusal));
    }
  }
  platform::FileRefusal refusal;
  EXPECT_TRUE(platform::IsRegularFile(Path("sparse.bin"), refusal));
}

TEST_F(NamedThings, CreateFileOpensFilesAndFoldersOnly) {
  for (const char* name : {"fifo.ini", "zero.png"}) {
    for (const DWORD disposition : {OPEN_EXISTING, OPEN_ALWAYS, CREATE_ALWAYS}) {
      SCOPED_TRACE(std::string(name) + " disposition " + std::to_string(disposition));
      HANDLE file = INVALID_HANDLE_VALUE;
      DWORD lastError = 0;
      WithoutWaiting(name, [&] {
        file = CreateFileA(Path(name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, disposition,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
        lastError = GetLastError();
      });
      EXPECT_EQ(file, INVALID_HANDLE_VALUE);
      EXPECT_EQ(lastError, ERROR_OPEN_FAILED);
      if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    }
  }
  // The FIFO is still a FIFO: nothing was created or truncated over it.
  struct stat info {};
  ASSERT_EQ(::stat(Path("fifo.ini").c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));

  // A file read through the handle reads as ever, blocking as a file does.
  HANDLE file = CreateFileA(Path("small.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_EQ(::fcntl(platform::FileDescriptorOf(file), F_GETFL) & O_NONBLOCK, 0);
  char buffer[8] = {};
  DWORD got = 0;
  EXPECT_TRUE(ReadFile(file, buffer, sizeof buffer, &got, nullptr));
  EXPECT_EQ(std::string(buffer, got), "four");
  CloseHandle(file);
}

TEST(FileIdentity, ChangesWithEveryNewStateOfTheFile) {
  char pattern[] = "/tmp/brantwell-identity-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string file = std::string(pattern) + "/a.ini";
  std::ofstream(file) << "[A]\nb=1\n";
  platform::FileIdentity first, again;
  ASSERT_TRUE(platform::IdentityOf(file, first));
  ASSERT_TRUE(platform::IdentityOf(file, again));
  EXPECT_EQ(first, again);

  // Rewritten in place, then replaced by a rename with as many bytes.
  std::ofstream(file) << "[A]\nb=22\n";
  platform::FileIdentity rewritten;
  ASSERT_TRUE(platform::IdentityOf(file, rewritten));
  EXPECT_NE(rewritten, first);
  std::ofstream(file + ".new") << "[A]\nb=33\n";
  fs::rename(file + ".new", file);
  platform::FileIdentity renamed;
  ASSERT_TRUE(platform::IdentityOf(file, renamed));
  EXPECT_NE(renamed, rewritten);

  fs::remove_all(pattern);
  EXPECT_FALSE(platform::IdentityOf(file, renamed));
}

}  // namespace
