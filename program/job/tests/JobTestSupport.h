#pragma once

// Shared by the job's tests: a scratch folder, a tiny DVD-Video folder made at test time
// (ffmpeg and dvdauthor), the process's pseudo-drive, and a wait that runs the GUI thread's
// synchronised calls.

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/mount.h>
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

// The pseudo-drive of this test process (a file libburn writes as it would a disc), blank: its
// file is gone. The burner engines look for their drives once and keep the list for the whole
// process, so every test of the process burns to this one file, whichever suite it is in. It
// lies in a folder of its own: the drive's disc is as large as that folder's file system, and a
// test may mount a small one there (in a mount namespace of its own) and leave it for the rest
// of the process, as the drive stays. The folder goes when the process ends.
// BRANTWELL_TEST_DRIVES names the file and no real drive is looked for.
inline fs::path UseBlankPseudoDrive() {
  static const struct DriveFolder {
    fs::path path = fs::path(BRANTWELL_TEST_BIN_DIR) / ("job-drive-" + std::to_string(getpid()));
    ~DriveFolder() {
      umount2(path.c_str(), MNT_DETACH);  // nothing mounted there: nothing to do
      std::error_code ignored;
      fs::remove_all(path, ignored);
    }
  } folder;
  fs::create_directories(folder.path);
  const fs::path drive = folder.path / "drive.bin";
  fs::remove(drive);
  setenv("BRANTWELL_TEST_DRIVES", drive.c_str(), 1);
  setenv("BRANTWELL_SCAN_REAL_DRIVES", "0", 1);
  return drive;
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
