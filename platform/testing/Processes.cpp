#include "platform/testing/Processes.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <fstream>

#include "platform/testing/ChildProcesses.h"

namespace platform::testing {

int RunProgram(const std::vector<std::string>& arguments) { return arguments.empty() ? -1 : RunChild(arguments); }

bool WriteTextFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  return static_cast<bool>(out);
}

ScopedXvfb::ScopedXvfb(const std::string& screen, std::chrono::milliseconds wait) {
  if (::access("/usr/bin/Xvfb", X_OK) != 0) return;
  int ready[2];
  if (::pipe2(ready, O_CLOEXEC) != 0) return;
  // Xvfb writes its display number to this descriptor once it listens; the child gets it as
  // descriptor 3. Without -noreset the server starts itself afresh whenever its last client
  // leaves, and a client that connects meanwhile is refused: a program that had just ended
  // its test's connection, or a check run right after another, would find no display.
  m_pid = StartChild({"/usr/bin/Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"}, {},
                     {{ready[1], 3}});
  ::close(ready[1]);
  if (m_pid <= 0) {
    m_pid = -1;
    ::close(ready[0]);
    return;
  }
  std::string number;
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (number.find('\n') == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd fd{ready[0], POLLIN, 0};
    if (::poll(&fd, 1, static_cast<int>(left.count())) <= 0) break;
    char buffer[32];
    const ssize_t got = ::read(ready[0], buffer, sizeof buffer);
    if (got <= 0) break;  // the server ended before it named a display
    number.append(buffer, static_cast<size_t>(got));
  }
  ::close(ready[0]);
  if (number.find('\n') != std::string::npos) m_display = ":" + number.substr(0, number.find('\n'));
}

// Asked to end first: a server that is killed leaves its socket and lock file behind.
ScopedXvfb::~ScopedXvfb() { EndChild(m_pid, std::chrono::seconds(5)); }

}  // namespace platform::testing
