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
  for (const auto& [path, reason] : cases) {
    SCOPED_TRACE(path);
    // On a thread of its own: an open that waited on the FIFO is let go by opening its other
    // end, so the test fails instead of hanging.
    std::string error;
    auto opened = std::async(std::launch::async,
                             [&] { return FileSource::Open(path, StreamKind::Video, {}, error) != nullptr; });
    if (opened.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
      ADD_FAILURE() << "the open waited on the FIFO";
      const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
      opened.wait();
      if (writer >= 0) ::close(writer);
      continue;
    }
    EXPECT_FALSE(opened.get());
    EXPECT_EQ(error, "cannot open '" + path + "': " + reason);
  }
  fs::remove_all(folder);
}

}  // namespace
