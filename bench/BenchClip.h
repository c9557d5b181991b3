#pragma once

// The clip the media benchmarks play: a 1920x1080 H.264 test picture at 30 frames a second,
// made with the ffmpeg tool on first use and kept in the temporary folder for later runs.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace bench_clip {

// Runs `arguments` (the program found on the PATH, its errors discarded) and waits for it;
// true when it exited with 0.
inline bool Run(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  return started == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The path of the clip `name` (a file name in the temporary folder) lasting `seconds`; empty
// when ffmpeg could not make it.
inline std::string Clip1080p(const std::string& name, int seconds) {
  const auto path = std::filesystem::temp_directory_path() / name;
  if (std::filesystem::exists(path)) return path.string();
  const auto temporary = path.string() + ".part.mp4";
  if (!Run({"ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-f", "lavfi", "-i",
            "testsrc2=size=1920x1080:rate=30:duration=" + std::to_string(seconds), "-c:v", "libx264", "-preset",
            "veryfast", "-pix_fmt", "yuv420p", temporary}))
    return {};
  std::filesystem::rename(temporary, path);
  return path.string();
}

}  // namespace bench_clip
