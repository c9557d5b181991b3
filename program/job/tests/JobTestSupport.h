#pragma once

// Shared by the job's tests: a scratch folder, a tiny DVD-Video folder made at test time
// (ffmpeg and dvdauthor), and a wait that runs the GUI thread's synchronised calls.

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engines/media/testing/MediaFixtures.h"
#include "program/engine/tests/ScratchFolder.h"
#include "vcl/Thread.h"

extern char** environ;

namespace jobtest {

namespace fs = std::filesystem;

using engines::media::testing::RunProgram;

// A fresh folder job-<name>-<process id> under the test binary folder, removed afterwards.
class ScratchFolder : public enginetest::ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& name) : enginetest::ScratchFolder(name, "job") {}
};

// A one-second NTSC DVD-Video folder (one title) authored into `dvd`; false when a tool failed.
inline bool MakeDvdFolder(const fs::path& dvd) {
  const fs::path title = dvd.parent_path() / "title.mpg";
  if (RunProgram({"ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-f", "lavfi", "-i",
           "testsrc=size=720x480:rate=30000/1001:duration=1", "-f", "lavfi", "-i",
           "sine=frequency=440:sample_rate=48000:duration=1", "-target", "ntsc-dvd", "-b:v", "1500k",
           title.string()}) != 0)
    return false;
  setenv("VIDEO_FORMAT", "NTSC", 1);
  if (RunProgram({"dvdauthor", "-o", dvd.string(), "-t", title.string()}) != 0) return false;
  if (RunProgram({"dvdauthor", "-o", dvd.string(), "-T"}) != 0) return false;
  fs::remove(title);
  return fs::exists(dvd / "VIDEO_TS" / "VIDEO_TS.IFO");
}

// Runs the calls handed to the GUI thread until `done` holds; false when the watchdog
// (`seconds`) ran out first.
inline bool RunSynchronizedUntil(const std::function<bool()>& done, int seconds = 120) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    CheckSynchronize(20);
  }
  return true;
}

}  // namespace jobtest
