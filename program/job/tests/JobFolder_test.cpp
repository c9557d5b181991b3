// Job folders left by sessions: a start removes those of sessions no longer running (a killed
// one), and leaves a running instance's, this process's own and a kept one.

#include "program/job/JobFolder.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "rtl/Strings.h"

namespace {

namespace fs = std::filesystem;

class JobFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    m_temp = fs::temp_directory_path() / ("job-folders-" + std::to_string(getpid()));
    fs::remove_all(m_temp);
    fs::create_directories(m_temp);
  }
  void TearDown() override {
    for (pid_t child : m_children) {
      kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
    }
    fs::remove_all(m_temp);
  }

  // A session in a child process that makes a job folder, writes its name to a pipe and
  // waits to be killed; answers the folder.
  fs::path SessionFolder() {
    int channel[2];
    if (pipe(channel) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
      close(channel[0]);
      WideString folder, error;
      const std::string made = MakeJobFolder(UTF8ToWide(m_temp.string() + "/"), folder, error) ? WideToUTF8(folder) : "";
      (void)!write(channel[1], made.data(), made.size());
      close(channel[1]);
      for (;;) pause();
    }
    close(channel[1]);
    m_children.push_back(child);
    std::string made;
    char buffer[512];
    for (ssize_t n; (n = read(channel[0], buffer, sizeof buffer)) > 0;) made.append(buffer, static_cast<size_t>(n));
    close(channel[0]);
    return made;
  }

  void Kill(size_t index) {
    kill(m_children[index], SIGKILL);
    waitpid(m_children[index], nullptr, 0);
    m_children.erase(m_children.begin() + static_cast<std::ptrdiff_t>(index));
  }

  fs::path m_temp;
  std::vector<pid_t> m_children;
};

TEST_F(JobFolders, AStartRemovesOnlyTheFoldersOfSessionsNoLongerRunning) {
  const fs::path killed = SessionFolder(), running = SessionFolder();
  ASSERT_FALSE(killed.empty());
  ASSERT_FALSE(running.empty());
  std::ofstream(killed / "Slide0.mpg") << "half a title";
  WideString own, kept, error;
  ASSERT_TRUE(MakeJobFolder(UTF8ToWide(m_temp.string()), own, error)) << WideToUTF8(error);
  ASSERT_TRUE(MakeJobFolder(UTF8ToWide(m_temp.string()), kept, error)) << WideToUTF8(error);
  KeepJobFolder(kept);
  // Something of the user's own that merely looks alike, and a folder of another kind.
  fs::create_directories(m_temp / "job-notes");
  fs::create_directories(m_temp / "other");

  // While every session lives, nothing goes.
  EXPECT_EQ(RemoveAbandonedJobFolders(UTF8ToWide(m_temp.string())), 0);
  EXPECT_TRUE(fs::exists(killed / "Slide0.mpg"));

  Kill(0);
  EXPECT_EQ(RemoveAbandonedJobFolders(UTF8ToWide(m_temp.string() + "/")), 1);
  EXPECT_FALSE(fs::exists(killed));
  for (const fs::path& stays : {running, fs::path(WideToUTF8(own)), fs::path(WideToUTF8(kept)), m_temp / "job-notes",
                                m_temp / "other"})
    EXPECT_TRUE(fs::is_directory(stays)) << stays;

  // This process's own folder, removed at the job's end, leaves no lock behind to hold.
  RemoveFolderTree(own);
  EXPECT_FALSE(fs::exists(WideToUTF8(own)));
  Kill(0);
  EXPECT_EQ(RemoveAbandonedJobFolders(UTF8ToWide(m_temp.string())), 1);
  EXPECT_FALSE(fs::exists(running));
  EXPECT_TRUE(fs::is_directory(WideToUTF8(kept)));
}

}  // namespace
