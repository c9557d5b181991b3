/*
 * Decides whether this user can keep files in a folder, and makes a folder level by level.
 * FolderRefusal maps the wide path to a file-system path and stats it. An existing folder is
 * checked for write and search access. For a missing one it climbs with ParentOf to the nearest
 * level that exists and checks that level instead. MakeFolder creates each missing level through
 * CreateDirectoryW, and asks FolderRefusal for a reason only when the folder is still absent
 * afterwards.
 */
#include "program/core/WritableFolders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/kernel/FileApi.h"
#include "platform/kernel/KernelObject.h"
#include "platform/kernel/PathResolve.h"
#include "platform/kernel/WinError.h"
#include "program/core/WideFileUtils.h"
#include "rtl/Strings.h"
#include "rtl/SysErrors.h"

namespace {

// A lone "/" survives because of the size test: "/a//" becomes "/a", and "/" stays "/".
std::string WithoutTrailingDelimiters(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// "/a/b" gives "/a"; "/a" and "/" both give "/", because their slash is at index 0.
std::string ParentOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return path.substr(0, slash);
}

AnsiString Quoted(const std::string& path) { return "\"" + path + "\""; }

// Why this user may not create entries in the folder `path`, which the text calls `what`;
// empty when they may.
AnsiString WriteRefusal(const std::string& path, const AnsiString& what) {
  // Making an entry needs both write and search permission on the folder; AT_EACCESS tests the
  // effective user and group.
  if (::faccessat(AT_FDCWD, path.c_str(), W_OK | X_OK, AT_EACCESS) == 0) return {};
  switch (errno) {
    case EROFS: return "the disk that holds " + what + " is read-only";
    case EACCES:
    case EPERM: return "this user may not write in " + what;
    default: return std::strerror(errno);
  }
}

}  // namespace

AnsiString FolderRefusal(const WideString& folder) {
  const std::string path = WithoutTrailingDelimiters(platform::FileSystemPath(WideToUTF8(folder)));
  // A relative path is refused before any stat, so nothing is resolved against the working folder.
  if (path.empty() || path[0] != '/') return "it is not a full path";
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) {
    if (!S_ISDIR(info.st_mode)) return "it is not a folder";
    return WriteRefusal(path, "it");
  }
  // ENOENT and ENOTDIR mean some level is missing or is a file; both fall through to the climb
  // below.
  if (errno != ENOENT && errno != ENOTDIR) {
    if (errno == EACCES) return "this user may not open the folders that lead to it";
    return AnsiString("it cannot be reached: ") + std::strerror(errno);
  }
  // Missing: it can be made when the nearest folder above it that exists takes new entries.
  std::string existing = path;
  // The climb ends at the first level that stats, with info describing it. For "/home/ann/cfg"
  // with "ann" missing, "/home/ann" fails and "/home" is checked.
  do {
    existing = ParentOf(existing);
    if (::stat(existing.c_str(), &info) == 0) break;
    if (errno != ENOENT && errno != ENOTDIR) return AnsiString("it cannot be made: ") + std::strerror(errno);
  } while (existing != "/");
  if (!S_ISDIR(info.st_mode)) return "it cannot be made: " + Quoted(existing) + " is not a folder";
  const AnsiString refusal = WriteRefusal(existing, Quoted(existing));
  return refusal.empty() ? AnsiString() : "it cannot be made: " + refusal;
}

bool MakeFolder(const WideString& folder, AnsiString& reason) {
  reason.clear();
  if (WideDirectoryExists(folder)) return true;
  DWORD error = ERROR_SUCCESS;
  // The loop stops at each delimiter and at the end. For "/a/b", the levels are "/a" (at 2) and
  // "/a/b" (at 4).
  for (size_t at = 1; at <= folder.size(); ++at) {
    if (at < folder.size() && folder[at] != u'/' && folder[at] != u'\\') continue;
    const WideString level = folder.substr(0, at);
    if (WideDirectoryExists(level)) continue;
    // A level that appears between the check and the call does not count as a failure.
    if (!CreateDirectoryW(level.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
      error = GetLastError();
      break;
    }
  }
  if (WideDirectoryExists(folder)) return true;
  reason = FolderRefusal(folder);
  // When FolderRefusal finds nothing wrong, the system message stands in. It is
  // ERROR_PATH_NOT_FOUND when no call failed.
  if (reason.empty()) reason = SysErrorMessage(error != ERROR_SUCCESS ? error : ERROR_PATH_NOT_FOUND);
  return false;
}
