#pragma once

// A folder the test's own user cannot write into, made at test time. For an ordinary user
// its permission bits do it; the superuser, whom permission bits do not stop, gets the folder
// mounted read-only on itself instead (a read-only disk, as far as any program can tell),
// which needs the private mount namespace that PrivateMountNamespace gives the test process
// (so that the mount is seen by the test and the programs it starts, and nowhere else, and
// goes with the process).

#include <filesystem>
#include <string>

namespace platform::testing {

// Gives this process a mount namespace of its own, every mount in it private. Must run before
// the process starts its first thread: call it from a static initialiser of the test's file
// (each test runs in a process of its own). Empty when it worked, else why not. Runs once per
// process; later calls answer what the first one did.
std::string PrivateMountNamespace();

class ReadOnlyFolder {
 public:
  enum class Kind {
    AnyWay,        // whatever stops this user: the permission bits when they do
    ReadOnlyDisk,  // a read-only mount, whoever the user (only the superuser mounts one)
  };
  // Makes `path` (with its parents) when it is missing, then makes it read-only; the files it
  // holds stay and can be read.
  explicit ReadOnlyFolder(std::filesystem::path path, Kind kind = Kind::AnyWay);
  // Writable again (unmounted), so that the test's scratch folder can be removed.
  ~ReadOnlyFolder();
  ReadOnlyFolder(const ReadOnlyFolder&) = delete;
  ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

  const std::filesystem::path& Path() const { return m_path; }
  // Empty when the folder is read-only; else why it could not be made so (the test skips).
  const std::string& WhyNot() const { return m_whyNot; }
  // How it was made read-only, for the test's output: "its permission bits" or "a read-only
  // mount of itself".
  const std::string& How() const { return m_how; }
  // The reason a write into it fails: "Read-only file system" (a mount) or "Permission
  // denied" (the bits).
  const std::string& WriteError() const { return m_writeError; }

 private:
  std::filesystem::path m_path;
  std::string m_whyNot, m_how, m_writeError;
  bool m_mounted = false;
  bool m_bitsChanged = false;
};

}  // namespace platform::testing
