/*
 * Makes, locks, keeps and removes a job's working folders, and swaps an authored VIDEO_TS and
 * AUDIO_TS into a DVD folder. A job folder is made by mkdtemp and holds a lock file that stays
 * flock-ed through a descriptor kept open in a process-wide map, keyed by the folder's path with a
 * trailing '/'. RemoveAbandonedJobFolders probes each other job folder's lock file, and a lock it
 * can take means the owning process is gone. KeepJobFolder and RemoveFolderTree close the
 * descriptor, which drops the lock. A DVD folder target is authored into a staging folder inside
 * it, and InstallAuthoredFolder renames the results into place with a rollback.
 */
#include "program/job/JobFolder.h"

#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>
#include <vector>

#include "rtl/Strings.h"

namespace fs = std::filesystem;

namespace {

// Converted through UTF-8 so that non-ASCII names keep their bytes on disk.
fs::path PathOf(const WideString& text) { return fs::u8path(WideToUTF8(text)); }

// Map keys use this form, so "t/job-a" and "t/job-a/" give the same key.
WideString WithSlash(const fs::path& path) {
  std::string text = path.string();
  if (text.empty() || text.back() != '/') text += '/';
  return UTF8ToWide(text);
}

// The error_code form answers false instead of throwing when either path is missing or cannot be
// resolved.
bool SameFolder(const fs::path& a, const fs::path& b) {
  std::error_code error;
  return fs::equivalent(a, b, error);
}

// mkdtemp below `parent` with `prefix`; empty on failure, errno kept.
fs::path MakeTemporaryFolder(const fs::path& parent, const std::string& prefix) {
  // mkdtemp rewrites the six X's in place in pattern's buffer, so pattern holds the made folder's
  // name on success.
  std::string pattern = (parent / (prefix + "XXXXXX")).string();
  if (!::mkdtemp(pattern.data())) return {};
  return pattern;
}

// The lock file in a job folder; a folder without one (a kept folder) is never removed by
// another session.
constexpr const char* kLockName = ".session-lock";
constexpr const char* kStagedLockName = ".session-lock.new";

// The lock files this process holds, by job folder (with its trailing '/').
std::mutex& HeldLocksMutex() {
  static std::mutex mutex;
  return mutex;
}
std::map<std::string, int>& HeldLocks() {
  static std::map<std::string, int> locks;
  return locks;
}

// Locks the folder's lock file for this process. The file is made and locked under another
// name first, so that a lock file found under its own name is always locked while its
// session lives.
bool LockJobFolder(const fs::path& folder) {
  const fs::path staged = folder / kStagedLockName;
  const int fd = ::open(staged.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // The file is locked before it takes its real name, so no one can find an unlocked lock file. On
  // failure the staged file stays, and MakeJobFolder removes the whole folder.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::rename(staged.c_str(), (folder / kLockName).c_str()) != 0) {
    ::close(fd);
    return false;
  }
  std::lock_guard guard(HeldLocksMutex());
  // The descriptor must stay open for the flock to last; closing it lets go of the lock.
  HeldLocks()[WideToUTF8(WithSlash(folder))] = fd;
  return true;
}

// Lets go of this process's lock on the folder, if it holds one.
void ReleaseJobFolder(const fs::path& folder) {
  std::lock_guard guard(HeldLocksMutex());
  const auto found = HeldLocks().find(WideToUTF8(WithSlash(folder)));
  if (found == HeldLocks().end()) return;
  ::close(found->second);
  HeldLocks().erase(found);
}

}  // namespace

bool MakeJobFolder(const WideString& tempPath, WideString& folder, WideString& error) {
  const fs::path temp = PathOf(tempPath);
  if (temp.empty()) {
    error = u"No temporary folder is set.";
    return false;
  }
  const char* home = getenv("HOME");
  // The literal "/" check catches the root even when equivalent fails, for instance when it cannot
  // be resolved.
  if (SameFolder(temp, "/") || (home && *home && SameFolder(temp, home)) || temp == "/") {
    error = UTF8ToWide("The temporary folder '" + temp.string() + "' is the root or the home folder; choose another.");
    return false;
  }
  std::error_code ignored;
  // Errors are ignored here; a folder that still cannot be used shows up as mkdtemp's errno below.
  fs::create_directories(temp, ignored);
  const fs::path made = MakeTemporaryFolder(temp, "job-");
  if (made.empty()) {
    error = UTF8ToWide("The job folder cannot be made in '" + temp.string() + "': " + strerror(errno));
    return false;
  }
  if (!LockJobFolder(made)) {
    // errno is saved before remove_all can change it.
    const int reason = errno;
    std::error_code ignored;
    fs::remove_all(made, ignored);
    error = UTF8ToWide("The job folder '" + made.string() + "' cannot be locked: " + strerror(reason));
    return false;
  }
  folder = WithSlash(made);
  return true;
}

void KeepJobFolder(const WideString& folder) {
  const fs::path path = PathOf(folder);
  ReleaseJobFolder(path);
  std::error_code ignored;
  // Without its lock file, RemoveAbandonedJobFolders cannot open it and skips the folder.
  fs::remove(path / kLockName, ignored);
}

int RemoveAbandonedJobFolders(const WideString& tempPath) {
  const fs::path temp = PathOf(tempPath);
  if (temp.empty() || SameFolder(temp, "/")) return 0;
  int removed = 0;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(temp, error)) {
    std::error_code ignored;
    // Only real directories named "job-" are judged, never symbolic links, so a link's target is
    // never removed.
    if (entry.path().filename().string().rfind("job-", 0) != 0 || !entry.is_directory(ignored) ||
        entry.is_symlink(ignored))
      continue;
    {
      // This process's own folders are in use.
      std::lock_guard guard(HeldLocksMutex());
      if (HeldLocks().count(WideToUTF8(WithSlash(entry.path())))) continue;
    }
    // O_NOFOLLOW refuses a lock file that is a symbolic link, so that folder is skipped.
    const int fd = ::open((entry.path() / kLockName).c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) continue;  // a kept folder, or one not ours to judge
    // Locked: its session (or a tool it started) still runs.
    const bool abandoned = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (abandoned) {
      fs::remove_all(entry.path(), ignored);
      // A folder is counted only when remove_all reported no error.
      if (!ignored) ++removed;
    }
    ::close(fd);
  }
  return removed;
}

bool MakeStagingFolder(const WideString& dvdFolder, WideString& staging, WideString& error) {
  const fs::path target = PathOf(dvdFolder);
  std::error_code failure;
  // For an empty path, failure stays unset, so the message gives "no folder given".
  if (target.empty() || (!fs::is_directory(target) && !fs::create_directories(target, failure))) {
    error = UTF8ToWide("The DVD folder '" + target.string() + "' cannot be made: " +
                       (failure ? failure.message() : std::string("no folder given")));
    return false;
  }
  // The staging folder lives inside the target, so the later renames stay on one file system.
  const fs::path made = MakeTemporaryFolder(target, ".brantwell-");
  if (made.empty()) {
    error = UTF8ToWide("Cannot write into the DVD folder '" + target.string() + "': " + strerror(errno));
    return false;
  }
  staging = WithSlash(made);
  return true;
}

bool InstallAuthoredFolder(const WideString& staging, const WideString& dvdFolder, WideString& error) {
  const fs::path from = PathOf(staging), to = PathOf(dvdFolder);
  // The replaced folders are parked inside staging, so the removal of staging at the end deletes
  // them after a success.
  const fs::path old = from / "previous";
  std::error_code failure;
  fs::create_directories(old, failure);
  const char* const names[] = {"VIDEO_TS", "AUDIO_TS"};
  // Earlier folders step aside first, so that a failed move can put them back.
  std::vector<std::string> movedAside, movedIn;
  bool ok = !failure;
  for (const char* name : names) {
    if (!ok) break;
    if (fs::exists(to / name)) {
      fs::rename(to / name, old / name, failure);
      if (failure) ok = false;
      else movedAside.push_back(name);
    }
  }
  for (const char* name : names) {
    if (!ok) break;
    if (!fs::exists(from / name)) {
      // A missing AUDIO_TS is made empty. A missing VIDEO_TS fails with no_such_file_or_directory.
      if (std::string(name) == "AUDIO_TS") fs::create_directories(from / name, failure);
      if (failure || !fs::exists(from / name)) {
        ok = false;
        if (!failure) failure = std::make_error_code(std::errc::no_such_file_or_directory);
        break;
      }
    }
    fs::rename(from / name, to / name, failure);
    if (failure) ok = false;
    else movedIn.push_back(name);
  }
  // Rollback: the moved-in folders are deleted first, and then the parked ones are renamed back,
  // with errors ignored.
  if (!ok) {
    error = UTF8ToWide("The new DVD folder cannot be moved into '" + to.string() + "': " + failure.message());
    std::error_code ignored;
    for (const std::string& name : movedIn) fs::remove_all(to / name, ignored);
    for (const std::string& name : movedAside) fs::rename(old / name, to / name, ignored);
  }
  // Staging goes in both outcomes, taking with it the old folders after a success and any new ones
  // not moved in after a failure.
  RemoveFolderTree(staging);
  return ok;
}

void DeleteFolderFiles(const WideString& folder) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(PathOf(folder), error)) {
    std::error_code ignored;
    // is_directory follows links, so a link to a folder stays as well as real subfolders.
    if (!entry.is_directory(ignored)) fs::remove(entry.path(), ignored);
  }
}

void RemoveFolderTree(const WideString& folder) {
  const fs::path path = PathOf(folder);
  if (path.empty() || SameFolder(path, "/")) return;
  // The lock is released before deletion, so the descriptor of a removed job folder does not stay
  // open.
  ReleaseJobFolder(path);
  std::error_code ignored;
  fs::remove_all(path, ignored);
}
