/*
 * Makes a folder unwritable for the running test, first by its permission bits (only with
 * Kind::AnyWay) and otherwise by bind-mounting the folder read-only on itself inside the process's
 * private mount namespace. Each attempt is checked by really creating a probe file, and that same
 * probe supplies the text of the write error the test will later see. The destructor undoes
 * whichever of the mount and the permission change the object recorded as done, so the folder can
 * be removed afterwards.
 */
#include "platform/testing/ReadOnlyFolder.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace platform::testing {

namespace fs = std::filesystem;

namespace {

// Whether a new file can be made in `folder`; `error` says why not.
bool CanWriteInto(const fs::path& folder, std::string& error) {
  // mkstemp fills in the XXXXXX in place, so the name must be a writable copy; the probe is
  // unlinked at once, leaving the folder as it was, and a failed probe's errno text becomes the
  // write error.
  std::string probe = (folder / ".read-only-probe-XXXXXX").string();
  const int file = ::mkstemp(probe.data());
  if (file < 0) {
    error = std::strerror(errno);
    return false;
  }
  ::close(file);
  ::unlink(probe.c_str());
  return true;
}

}  // namespace

std::string PrivateMountNamespace() {
  // The lambda runs once per process through the static initialiser; every later call returns its
  // cached answer. An unreadable /proc/self/task leaves the count at 0, which also refuses.
  static const std::string result = [] {
    std::error_code error;
    size_t threads = 0;
    for ([[maybe_unused]] const auto& task : fs::directory_iterator("/proc/self/task", error)) ++threads;
    if (threads != 1) return std::string("the test process already runs several threads");
    if (::unshare(CLONE_NEWNS) != 0) return std::string("unshare(CLONE_NEWNS): ") + std::strerror(errno);
    // Recursive private propagation keeps the mounts made later in this namespace from spreading
    // to the parent's mounts, and theirs from reaching here.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      return std::string("making the mounts private: ") + std::strerror(errno);
    return std::string();
  }();
  return result;
}

ReadOnlyFolder::ReadOnlyFolder(fs::path path, Kind kind) : m_path(std::move(path)) {
  std::error_code error;
  fs::create_directories(m_path, error);
  if (!fs::is_directory(m_path)) {
    m_whyNot = "cannot make " + m_path.string() + ": " + error.message();
    return;
  }
  // With AnyWay the folder is set to 0555 and probed: if the probe fails, the bits are enough, the
  // folder stays so and m_bitsChanged tells the destructor to restore it.
  if (kind == Kind::AnyWay) {
    if (::chmod(m_path.c_str(), 0555) != 0) {
      m_whyNot = "cannot change the permissions of " + m_path.string() + ": " + std::strerror(errno);
      return;
    }
    m_bitsChanged = true;
    if (!CanWriteInto(m_path, m_writeError)) {
      m_how = "its permission bits";
      return;
    }
    // The bits do not bind this user (the superuser): a read-only mount does.
    ::chmod(m_path.c_str(), 0755);
    m_bitsChanged = false;
  }
  if (const std::string why = PrivateMountNamespace(); !why.empty()) {
    m_whyNot = "a read-only file system needs a private mount namespace (" + why + ")";
    return;
  }
  // The folder mounted on itself, then made read-only: what it holds stays readable.
  if (::mount(m_path.c_str(), m_path.c_str(), nullptr, MS_BIND, nullptr) != 0) {
    m_whyNot = "the folder cannot be mounted on itself (" + std::string(std::strerror(errno)) +
               "): only the superuser mounts one";
    return;
  }
  // Set before the remount, so a failed remount still gets the bind mount undone by the
  // destructor.
  m_mounted = true;
  if (::mount(nullptr, m_path.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
    m_whyNot = "the folder's mount cannot be made read-only: " + std::string(std::strerror(errno));
    return;
  }
  m_how = "a read-only mount of itself";
  // A last probe confirms the mount; if a file can still be made, WhyNot reports it and the test
  // skips.
  if (CanWriteInto(m_path, m_writeError)) m_whyNot = "the read-only mount of " + m_path.string() + " takes files";
}

ReadOnlyFolder::~ReadOnlyFolder() {
  // MNT_DETACH unmounts even while something still uses the folder.
  if (m_mounted) ::umount2(m_path.c_str(), MNT_DETACH);
  if (m_bitsChanged) ::chmod(m_path.c_str(), 0755);
}

}  // namespace platform::testing
