// The main window after an output job, on an X server of the test's own: job-demo runs a job
// on the sdl display and, once the job window has closed (the job finished or was cancelled),
// waits for the user; the test presses the left button on the burn page's label box and types
// a key through the XTEST extension, as a user's hand would, and both must reach the main
// window. The job window used to leave it disabled and the keyboard's focus with no window.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engines/media/testing/MediaFixtures.h"
#include "platform/testing/Processes.h"
#include "platform/testing/Watchdog.h"
#include "platform/testing/XServerInput.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A child whose standard output (and error) the test reads line by line while it runs.
class ReadChild {
 public:
  ReadChild(const std::vector<std::string>& arguments, const std::vector<std::string>& extraEnvironment) {
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return;
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) environment.emplace_back(*e);
    environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
    std::vector<char*> argv, envp;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    m_fd = pipeFds[0];
  }
  ~ReadChild() {
    if (m_pid > 0 && waitpid(m_pid, nullptr, WNOHANG) == 0) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
    }
    if (m_fd >= 0) close(m_fd);
  }
  ReadChild(const ReadChild&) = delete;
  ReadChild& operator=(const ReadChild&) = delete;

  bool Started() const { return m_pid > 0; }
  const std::string& Output() const { return m_output; }

  // Reads until a line starts with `prefix` (that line, without its end) or the output ends
  // or `limit` passes (empty).
  std::string LineStartingWith(const std::string& prefix, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    for (;;) {
      size_t start = 0;
      while (start < m_output.size()) {
        const size_t end = m_output.find('\n', start);
        if (end == std::string::npos) break;
        if (start >= m_scanned && m_output.compare(start, prefix.size(), prefix) == 0) {
          m_scanned = end + 1;
          return m_output.substr(start, end - start);
        }
        start = end + 1;
      }
      if (!ReadSome(deadline)) return {};
    }
  }
  // Reads to the end of the output and waits for the child: its exit status, -1 when it did
  // not end within `limit`.
  int Finish(std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (ReadSome(deadline)) {
    }
    for (; Clock::now() < deadline; std::this_thread::sleep_for(20ms)) {
      int status = 0;
      if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
    }
    return -1;
  }

 private:
  // False at the end of the output or the deadline.
  bool ReadSome(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0 || m_fd < 0) return false;
    pollfd fd{m_fd, POLLIN, 0};
    if (poll(&fd, 1, static_cast<int>(left)) <= 0) return false;
    char buffer[4096];
    const ssize_t got = read(m_fd, buffer, sizeof buffer);
    if (got <= 0) return false;
    m_output.append(buffer, static_cast<size_t>(got));
    return true;
  }

  pid_t m_pid = -1;
  int m_fd = -1;
  std::string m_output;
  size_t m_scanned = 0;
};

TEST(JobWindowEndUnderX, TheMainWindowHearsAClickAndAKeyAfterTheJob) {
  if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed: the check under X is skipped";
  platform::testing::Watchdog watchdog(std::chrono::seconds(400));
  const fs::path clip = engines::media::testing::FixtureFolder() / "job_window_end_x.mp4";
  if (!fs::exists(clip)) {
    ASSERT_EQ(engines::media::testing::RunProgram(
                  {"ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-f", "lavfi", "-i",
                   "testsrc=size=320x240:rate=25:duration=2", "-f", "lavfi", "-i",
                   "sine=frequency=440:sample_rate=48000:duration=2", "-ac", "2", "-c:v", "libx264", "-preset",
                   "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", clip.string()}),
              0);
  }
  platform::testing::ScratchFolder scratch(fs::path(BRANTWELL_TEST_BIN_DIR) /
                                           ("job-window-end-x-" + std::to_string(getpid())));
  fs::create_directories(scratch.path);

  struct Case {
    const char* what;
    std::vector<std::string> job;
    const char* outcome;
  };
  const std::vector<Case> cases = {
      {"a DVD folder, finished", {"--target", "folder:" + (scratch.path / "dvd").string()}, "outcome succeeded"},
      {"an ISO image, finished", {"--target", "iso:" + (scratch.path / "disc.iso").string()}, "outcome succeeded"},
      {"cancelled while encoding",
       {"--target", "folder:" + (scratch.path / "cancelled").string(), "--cancel-at", "encode"},
       "outcome cancelled"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::testing::ScopedXvfb server("1280x800x24");
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not come up";
    platform::testing::XServerInput hand(server.Display());
    if (!hand.Usable()) GTEST_SKIP() << "the XTEST extension or libXtst is missing: the check under X is skipped";
    std::vector<std::string> arguments = {std::string(BRANTWELL_BIN_DIR) + "/job-demo", "--display", "sdl",
                                          "--input-after-job", "30", "--title", clip.string(), "--no-menu",
                                          "--temp", (scratch.path / "temp").string()};
    arguments.insert(arguments.end(), c.job.begin(), c.job.end());
    ReadChild demo(arguments, {"DISPLAY=" + server.Display(), "BRANTWELL_AUDIO=null"});
    ASSERT_TRUE(demo.Started());
    const std::string ready = demo.LineStartingWith("after-job label box at ", 180s);
    ASSERT_FALSE(ready.empty()) << "the job did not end with the main window waiting:\n" << demo.Output();
    int x = 0, y = 0;
    ASSERT_EQ(std::sscanf(ready.c_str(), "after-job label box at %d %d", &x, &y), 2) << ready;
    hand.Click(x, y);
    EXPECT_FALSE(demo.LineStartingWith("after-job click reached the main window", 10s).empty())
        << "the press did not reach the main window:\n" << demo.Output();
    EXPECT_NE(hand.FocusWindow(), 0ul) << "the X server's keyboard focus went to no window";
    hand.Tap("x");
    EXPECT_FALSE(demo.LineStartingWith("after-job key reached the main window", 10s).empty())
        << "the key did not reach the main window:\n" << demo.Output();
    // job-demo's status: 0 only for a job that succeeded.
    EXPECT_EQ(demo.Finish(60s), std::string(c.outcome) == "outcome succeeded" ? 0 : 1) << demo.Output();
    EXPECT_NE(demo.Output().find(c.outcome), std::string::npos) << demo.Output();
  }
}

}  // namespace
