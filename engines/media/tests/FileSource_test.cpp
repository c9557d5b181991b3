#include "engines/media/FileSource.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <utility>

#include "platform/testing/FifoWait.h"

namespace {

namespace fs = std::filesystem;
using namespace engines::media;

// A clip named by a project or a drop may be anything: only a file is handed to the decoder,
// so a FIFO is not waited on and a device is not decoded without end.
TEST(FileSource, OpensOnlyWhatIsAFile) {
  const fs::path folder = fs::path(BRANTWELL_TEST_BIN_DIR) / "media-not-clips";
  fs::remove_all(folder);
  fs::create_directories(folder / "folder.mp4");
  const std::string fifo = (folder / "fifo.mp4").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_symlink("/dev/urandom", folder / "random.mpg");
  const std::pair<std::string, std::string> cases[] = {
      {fifo, "it is not a file"},
      {(folder / "random.mpg").string(), "it is not a file"},
      {"/dev/zero", "it is not a file"},
      {(folder / "folder.mp4").string(), "it is a folder"},
  };
  for (const auto& [file, reason] : cases) {
    // clang before 16 cannot capture a structured binding in a lambda.
    const std::string path = file;
    SCOPED_TRACE(path);
    std::string error;
    // A call that waits on the FIFO fails the test instead of hanging it.
    const auto opened = platform::testing::UnlessItWaitsOn(
        fifo, [&] { return FileSource::Open(path, StreamKind::Video, {}, error) != nullptr; });
    if (!opened) continue;
    EXPECT_FALSE(*opened);
    EXPECT_EQ(error, "cannot open '" + path + "': " + reason);
  }
  fs::remove_all(folder);
}

}  // namespace
