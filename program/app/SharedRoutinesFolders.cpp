// Shared routines: folders, paths and the disk-space check.

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <vector>

#include "engines/QM_Converter/ConverterApi.h"
#include "platform/kernel/FindFile.h"
#include "platform/kernel/PathResolve.h"
#include "platform/kernel/UserInfo.h"
#include "platform/shell/FileOperation.h"
#include "platform/shell/PathApi.h"
#include "platform/shell/ShellApi.h"
#include "platform/shell/SpecialFolders.h"
#include "platform/shell/UserDirs.h"
#include "program/app/SharedRoutines.h"
#include "program/core/Config.h"
#include "program/core/LogFile.h"
#include "program/core/WideFileUtils.h"
#include "program/engine/LanguageEngine.h"
#include "platform/user/WinUser.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"

namespace fs = std::filesystem;

namespace {

bool IsDelimiter(char16_t c) { return c == u'/' || c == u'\\'; }

// Strips every trailing '/' or '\' but keeps at least one character, so "a/b//" becomes "a/b"
// while "/" stays "/".
AnsiString WithoutTrailingDelimiters(AnsiString path) {
  while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
  return path;
}

}  // namespace

// ---- folders and paths -------------------------------------------------------------------

WideString GetUserTempPath() {
  std::string folder;
  // XDG_CACHE_HOME is used only when it is set to an absolute path; an unset, empty or relative
  // value falls back to the home folder's ".cache".
  if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache == '/') {
    folder = cache;
  } else {
    const std::string home = platform::HomeFolder();
    // A home of "/" gives "/.cache" rather than "//.cache".
    folder = (home == "/" ? std::string() : home) + "/.cache";
  }
  folder = WithoutTrailingDelimiters(folder);
  struct stat info{};
  // The folder is made, and its mode set to owner-only, only when stat finds nothing there;
  // create_directories reports through error instead of throwing, so a failure still returns the
  // path.
  if (::stat(folder.c_str(), &info) != 0) {
    std::error_code error;
    fs::create_directories(folder, error);
    ::chmod(folder.c_str(), 0700);
  }
  return WideIncludeTrailingBackslash(UTF8ToWide(folder));
}

AnsiString GetMyDocumentsPath() {
  char path[MAX_PATH] = {};
  // "/" is returned when the special folder cannot be read; otherwise the result always ends with
  // '/'.
  if (!SHGetSpecialFolderPathA(nullptr, path, CSIDL_PERSONAL, FALSE)) return "/";
  AnsiString result = path;
  if (result.empty() || result.back() != '/') result += '/';
  return result;
}

bool ForceDirectoriesW(const WideString& path) {
  // False for an empty path or one with no delimiter at all, without creating anything.
  if (path.empty() || std::none_of(path.begin(), path.end(), IsDelimiter)) return false;
  bool result = false;
  // Each prefix that ends just before a delimiter is a level, and the whole path is the last one:
  // for "/a/b" the prefixes are "" (skipped), "/a" and "/a/b". The result is that of the last
  // level created, so it is false when every level already existed.
  for (size_t at = 0; at <= path.size(); ++at) {
    if (at < path.size() && !IsDelimiter(path[at])) continue;
    const WideString level = path.substr(0, at);
    if (level.empty() || WideDirectoryExists(level)) continue;
    result = CreateDirectoryW(level.c_str(), nullptr) != FALSE;
  }
  return result;
}

void GetFileCreationTime(const WideString& path, FILETIME& time) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  // time is left as it was when the attributes cannot be read.
  if (GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) time = data.ftCreationTime;
}

bool IsProtectedSystemPath(const WideString& path) {
  // The first folder name after the root (a leading "x:" of a Windows path counts as root).
  size_t start = 0;
  // For "C:\Windows\x" start moves past "C:" and the delimiter to 3, end stops at 10, and the name
  // "Windows" matches; the comparison is case-sensitive.
  if (path.size() >= 2 && path[1] == u':') start = 2;
  while (start < path.size() && IsDelimiter(path[start])) ++start;
  size_t end = start;
  while (end < path.size() && !IsDelimiter(path[end])) ++end;
  // "/Windows" with nothing after it counts as a file name, so it is not protected.
  if (end == path.size()) return false;  // no folder name, only a file
  const WideString first = path.substr(start, end - start);
  return first == u"Program Files" || first == u"Windows";
}

WideString GetVirtualStorePath(const WideString& path) {
  char16_t windows[MAX_PATH] = {};
  GetWindowsDirectoryW(windows, MAX_PATH);
  WideString root = windows;
  // The Windows folder is cut just after its first delimiter, leaving only its root.
  if (const size_t delimiter = root.find_first_of(u"/\\"); delimiter != WideString::npos) root.resize(delimiter + 1);
  char16_t user[256] = {};
  DWORD size = 256;
  // An unreadable user name leaves that part of the path empty.
  if (!GetUserNameW(user, &size)) user[0] = 0;
  const WideString folder = WideExtractFilePath(path);
  const char16_t* withoutRoot = PathFindNextComponentW(folder.c_str());
  // PathFindNextComponentW drops the first component of the file's folder, so the rest is placed
  // under the per-user VirtualStore folder.
  return root + u"users/" + user + u"/AppData/Local/VirtualStore/" + (withoutRoot ? withoutRoot : u"");
}

WideString ResolveVirtualStorePath(const WideString& path) { return path; }

WideString MakeDefaultISOFileName() { return MakeDefaultISOFileName(Now()); }

WideString MakeDefaultISOFileName(TDateTime now) {
  WideString folder = UTF8ToWide(AppConfig.ReadStringA("System", "ISOOutPath", ""));
  // A '/' is added unless the configured ISOOutPath already ends in a delimiter; an unset value
  // gives a name directly under "/".
  if (folder.empty() || !IsDelimiter(folder.back())) folder += u'/';
  return folder + UTF8ToWide(FormatDateTime("yyyy-mm-dd-hhnnss", now)) + u".iso";
}

// Only files directly in the folder are deleted; subfolders and their contents stay, and a file
// that cannot be deleted is passed over silently.
void DeleteFolderFiles(const AnsiString& folder) {
  const WideString base = WideIncludeTrailingBackslash(UTF8ToWide(folder));
  WIN32_FIND_DATAW data{};
  const HANDLE find = FindFirstFileW((base + u"*.*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    const WideString name = data.cFileName;
    if (name == u"." || name == u".." || (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
    DeleteFileW((base + name).c_str());
  } while (FindNextFileW(find, &data));
  FindClose(find);
}

namespace {

// Folders no program routine may empty: the home folder, the desktop's user folders and the
// per-user base folders, with each one's real path.
std::vector<fs::path> ProtectedFolders() {
  std::vector<fs::path> folders;
  std::error_code error;
  // Each folder is stored twice, as written (lexically normalised) and with links resolved, so
  // RefusalOf matches either spelling.
  auto add = [&](const std::string& folder) {
    if (folder.empty()) return;
    folders.push_back(fs::path(folder).lexically_normal());
    folders.push_back(fs::weakly_canonical(folder, error));
  };
  add(platform::HomeFolder());
  for (const char* name : {"DESKTOP", "DOCUMENTS", "DOWNLOAD", "MUSIC", "PICTURES", "PUBLICSHARE", "TEMPLATES", "VIDEOS"})
    add(platform::ReadUserDir(name));
  for (int csidl : {CSIDL_PERSONAL, CSIDL_DESKTOPDIRECTORY, CSIDL_MYMUSIC, CSIDL_MYVIDEO, CSIDL_MYPICTURES,
                    CSIDL_TEMPLATES, CSIDL_COMMON_DOCUMENTS, CSIDL_APPDATA, CSIDL_LOCAL_APPDATA, CSIDL_INTERNET_CACHE}) {
    char path[MAX_PATH] = {};
    if (SHGetSpecialFolderPathA(nullptr, path, csidl, FALSE)) add(path);
  }
  const std::string home = platform::HomeFolder();
  // Downloads under the home folder is guarded even when the user-dirs lookup gives nothing.
  add((home == "/" ? std::string() : home) + "/Downloads");
  return folders;
}

// Counts names after the root, ignoring the empty element a trailing delimiter yields: "/a/b/"
// gives 2, "/" gives 0.
size_t FolderNames(const fs::path& path) {
  size_t names = 0;
  for (const fs::path& part : path.relative_path())
    if (!part.empty()) ++names;
  return names;
}

bool IsMountPoint(const fs::path& path) {
  struct stat self{}, parent{};
  if (::stat(path.c_str(), &self) != 0) return false;
  if (::stat(path.parent_path().c_str(), &parent) != 0) return false;
  // A different device than the parent marks a mount point; an equal inode marks "/", whose parent
  // is itself. A folder that cannot be stat'ed is never one.
  return self.st_dev != parent.st_dev || self.st_ino == parent.st_ino;
}

// Why folder must not be emptied; empty when it may.
AnsiString RefusalOf(const AnsiString& folder) {
  if (folder.empty()) return "no folder given";
  std::string normal = folder;
  std::replace(normal.begin(), normal.end(), '\\', '/');
  // folder is non-empty here, so normal[0] exists.
  if (normal[0] != '/') return "not an absolute path";
  std::error_code error;
  const fs::path lexical = fs::path(platform::FileSystemPath(normal)).lexically_normal();
  const fs::path real = fs::weakly_canonical(lexical, error);
  const std::vector<fs::path> guarded = ProtectedFolders();
  // Both the lexical and the resolved path must pass; when resolving fails the lexical one is
  // checked twice.
  for (const fs::path& path : {lexical, real.empty() ? lexical : real}) {
    fs::path candidate = path;
    if (candidate.has_relative_path() && !candidate.has_filename()) candidate = candidate.parent_path();
    if (FolderNames(candidate) == 0) return "the root folder";
    if (IsMountPoint(candidate)) return "a mount point";
    for (const fs::path& protectedFolder : guarded)
      if (candidate == protectedFolder) return "the home folder or one of the user's folders";
    // "/home/user" has two names and is refused; "/home/user/x" has three and passes unless an
    // earlier check refused it.
    if (FolderNames(candidate) < 3) return "fewer than three folder names";
  }
  return {};
}

}  // namespace

// Applies RefusalOf's root and mount-point checks, on the lexical path only.
bool IsDriveRoot(const WideString& folder) {
  if (folder.empty()) return false;
  std::string normal = WideToUTF8(folder);
  std::replace(normal.begin(), normal.end(), '\\', '/');
  if (normal[0] != '/') return false;
  const fs::path path = fs::path(platform::FileSystemPath(normal)).lexically_normal();
  fs::path candidate = path;
  if (candidate.has_relative_path() && !candidate.has_filename()) candidate = candidate.parent_path();
  return FolderNames(candidate) == 0 || IsMountPoint(candidate);
}

bool EmptyFolder(const AnsiString& folder) {
  // Anything RefusalOf names is logged and nothing is deleted.
  if (const AnsiString refusal = RefusalOf(folder); !refusal.empty()) {
    WriteLog("Folder not emptied, " + refusal + ": '" + folder + "'");
    return false;
  }
  const AnsiString path = WithoutTrailingDelimiters(folder);
  bool emptied = true;
  // The whole folder is deleted, not only its contents, and made again below; a folder that is not
  // there is simply made.
  if (WideDirectoryExists(UTF8ToWide(path))) {
    const std::string list = path + '\0';  // a second NUL ends the list
    SHFILEOPSTRUCTA operation{};
    operation.wFunc = FO_DELETE;
    operation.pFrom = list.c_str();
    operation.fFlags = FOF_NOCONFIRMATION | FOF_NOERRORUI;
    if (const int code = SHFileOperationA(&operation); code != 0) {
      WriteLog(Format("Folder not emptied completely, error %d: '%s'", {code, path}));
      emptied = false;
    }
  }
  // Runs even after a partial delete; CreateDirectoryA makes one level only, so a missing parent
  // leaves the folder absent.
  if (!WideDirectoryExists(UTF8ToWide(path))) CreateDirectoryA(path.c_str(), nullptr);
  return emptied;
}

// ---- disk space --------------------------------------------------------------------------

int QualitySizeRate(int quality) {
  switch (quality) {
    case 0: return 5120;
    case 1: return 7520;
    case 2: return 10112;
    // An unknown quality gives a rate of 0, so CheckDiskSpace then asks for no space.
    default: return 0;
  }
}

namespace {

// Climbs from the path to the nearest existing ancestor and returns its device plus one, so 0 is
// kept for "unknown": an empty or relative path, or no existing folder up to the root.
uint64_t DeviceOfNearestFolder(const WideString& path) {
  if (path.empty()) return 0;
  fs::path folder = platform::FileSystemPath(WideToUTF8(path));
  if (folder.is_relative()) return 0;
  for (;;) {
    struct stat info{};
    if (::stat(folder.c_str(), &info) == 0) return static_cast<uint64_t>(info.st_dev) + 1;  // never 0
    if (folder == folder.parent_path()) return 0;
    folder = folder.parent_path();
  }
}

std::mutex ProbeLock;
TDiskSpaceProbe& CurrentProbe() {
  // Built on first use; every later read or replacement goes through ProbeLock.
  static TDiskSpaceProbe probe = DefaultDiskSpaceProbe();
  return probe;
}

TDiskSpaceProbe Probe() {
  std::lock_guard lock(ProbeLock);
  // A copy is returned so the probe's functions run outside the lock.
  return CurrentProbe();
}

// 5242880 bytes give 5.0.
double Megabytes(int64_t bytes) { return static_cast<double>(bytes) / 1024 / 1024; }

}  // namespace

TDiskSpaceProbe DefaultDiskSpaceProbe() {
  return {[](const WideString& path) { return QEGetDiskFreeSpace(path.c_str()); }, DeviceOfNearestFolder};
}

void SetDiskSpaceProbe(TDiskSpaceProbe probe) {
  std::lock_guard lock(ProbeLock);
  // A probe lacking either function is replaced by the default one rather than kept half-set.
  CurrentProbe() = probe.FreeBytes && probe.FileSystemId ? std::move(probe) : DefaultDiskSpaceProbe();
}

Word CheckDiskSpace(const WideString& outputPath, Byte kind, Byte quality, double seconds, double& tempNeed,
                    double& outNeed) {
  // Quality 0 for 60 seconds: 60 × 5120 / 8 / 1024 = 37.5, compared against the free sizes in
  // Megabytes.
  const double n = seconds * QualitySizeRate(quality) / 8 / 1024;
  const WideString tempPath = UTF8ToWide(AppConfig.ReadStringA("System", "TempPath", ""));
  const TDiskSpaceProbe probe = Probe();
  const double freeTemp = Megabytes(probe.FreeBytes(tempPath));
  const double freeOut = Megabytes(probe.FreeBytes(outputPath));
  const uint64_t tempSystem = probe.FileSystemId(tempPath);
  // Unknown ids (0) count as different file systems, so each folder is then checked on its own.
  const bool sameFileSystem = tempSystem != 0 && tempSystem == probe.FileSystemId(outputPath);
  double temp = 0, out = 0;
  Word code = 0;
  switch (kind) {
    case 0:
      temp = 2 * n;
      if (temp > freeTemp) code = DiskSpaceTempShort;
      break;
    case 1:
      temp = n;
      out = n;
      if (sameFileSystem) {
        // Sharing one file system, the combined need is checked against the temp folder's free
        // space and both flags are set together: 37.5 each against 50 free fails with both.
        if (2 * n > freeTemp) code = DiskSpaceTempShort + DiskSpaceFolderShort;
      } else {
        if (temp > freeTemp) code += DiskSpaceTempShort;
        if (out > freeOut) code += DiskSpaceFolderShort;
      }
      break;
    case 2:
      temp = 2 * n;
      out = n;
      if (sameFileSystem) {
        if (2 * n > freeTemp) code = DiskSpaceTempShort + DiskSpaceImageShort;
      } else {
        if (temp > freeTemp) code += DiskSpaceTempShort;
        if (out > freeOut) code += DiskSpaceImageShort;
      }
      break;
    // An unknown kind needs nothing and reports no shortage.
    default:
      tempNeed = 0;
      outNeed = 0;
      return 0;
  }
  tempNeed = temp;
  outNeed = out;
  return code;
}
