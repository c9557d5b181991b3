#include "platform/testing/DesktopStandIns.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace platform::testing {

namespace {

constexpr char kScript[] =
    "#!/bin/sh\n"
    "# A test's stand-in for a program of the desktop: it does nothing (platform/testing/DesktopStandIns.h).\n"
    "exit 0\n";

std::string FolderOfThisProgram() {
  char self[4096];
  const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return {};
  const std::string path(self, static_cast<size_t>(length));
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Whether `file` is an executable regular file that holds the stand-in's script.
bool IsStandIn(const std::string& file) {
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || ::access(file.c_str(), X_OK) != 0) return false;
  if (static_cast<size_t>(info.st_size) != sizeof kScript - 1) return false;
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char text[sizeof kScript];
  const ssize_t got = ::read(fd, text, sizeof text);
  ::close(fd);
  return got == static_cast<ssize_t>(sizeof kScript - 1) && std::memcmp(text, kScript, sizeof kScript - 1) == 0;
}

// Writes the stand-in `name` into `folder` when it is not there as it should be. Written under
// a name of this process's and renamed into place: test programs started together each find a
// whole script, whichever wrote it.
bool PlaceStandIn(const std::string& folder, const std::string& name) {
  const std::string file = folder + "/" + name;
  if (IsStandIn(file)) return true;
  const std::string part = file + "." + std::to_string(::getpid()) + ".part";
  const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0755);
  if (fd < 0) return false;
  const bool written = ::write(fd, kScript, sizeof kScript - 1) == static_cast<ssize_t>(sizeof kScript - 1);
  const bool closed = ::close(fd) == 0;
  if (!written || !closed || ::chmod(part.c_str(), 0755) != 0 || ::rename(part.c_str(), file.c_str()) != 0) {
    ::unlink(part.c_str());
    return false;
  }
  return true;
}

bool PlaceStandIns(const std::string& folder) {
  if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) return false;
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) return false;
  for (const std::string& name : DesktopProgramsStoodIn())
    if (!PlaceStandIn(folder, name)) return false;
  return true;
}

// A folder of this process's own under the temporary folder, removed with its stand-ins when
// the test program ends.
std::string TemporaryFolder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/brantwell-desktop-stand-ins-XXXXXX";
  if (!::mkdtemp(pattern.data())) return {};
  static std::string made;
  made = pattern;
  std::atexit([] {
    for (const std::string& name : DesktopProgramsStoodIn()) ::unlink((made + "/" + name).c_str());
    ::rmdir(made.c_str());
  });
  return pattern;
}

// The first folder of PATH when it holds every stand-in: the test program was started by one
// that put its folder there (run again as a child, say).
std::string InheritedFolder() {
  const char* path = std::getenv("PATH");
  if (!path || !*path) return {};
  const std::string first(path, std::strcspn(path, ":"));
  if (first.empty()) return {};
  for (const std::string& name : DesktopProgramsStoodIn())
    if (!IsStandIn(first + "/" + name)) return {};
  return first;
}

std::string MakeFolder() {
  if (std::string inherited = InheritedFolder(); !inherited.empty()) return inherited;
  if (const std::string beside = FolderOfThisProgram(); !beside.empty()) {
    const std::string folder = beside + "/desktop-stand-ins";
    if (PlaceStandIns(folder)) return folder;
  }
  if (const std::string own = TemporaryFolder(); !own.empty() && PlaceStandIns(own)) return own;
  std::fprintf(stderr,
               "desktop stand-ins: no folder for them could be made; the tests may start this machine's own "
               "desktop programs (%s)\n",
               std::strerror(errno));
  return {};
}

// Before main: the test program and all it starts find the stand-ins first.
const bool g_onPath = [] {
  const std::string path = PathWithDesktopStandIns(std::getenv("PATH"));
  return ::setenv("PATH", path.c_str(), 1) == 0;
}();

}  // namespace

const std::vector<std::string>& DesktopProgramsStoodIn() {
  static const std::vector<std::string> names{"xdg-open", "xdg-email", "fbsetbg", "fbsetroot", "xmessage", "gxmessage"};
  return names;
}

const std::string& DesktopStandInFolder() {
  static const std::string folder = MakeFolder();
  return folder;
}

std::string PathWithDesktopStandIns(const char* path) {
  const std::string rest = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
  const std::string& folder = DesktopStandInFolder();
  if (folder.empty() || (":" + rest + ":").find(":" + folder + ":") != std::string::npos) return rest;
  return folder + ":" + rest;
}

}  // namespace platform::testing
