/*
 * Turns program paths into file-system paths and maps errno values to Windows errors. ResolvePath
 * first swaps "\" for "/"; only when lstat fails on the whole path does it walk the components and
 * replace each missing one by a folder entry whose name matches ignoring case. Case comparison
 * decodes UTF-8 into code points (CodePoints) and folds each one (Fold), by ASCII rules or by
 * towlower_l in a C.UTF-8 locale made once. ErrorFromErrno uses ParentOf and IsDirectory to split
 * ENOENT into file-not-found and path-not-found.
 */
#include "platform/kernel/PathResolve.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cwctype>
#include <memory>
#include <vector>

#include "platform/kernel/WinError.h"

namespace platform::detail {

namespace {

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

// Decodes UTF-8 into code points; malformed bytes stand for themselves so that two names
// with the same bad bytes still compare equal.
std::u32string CodePoints(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    // The sequence length comes from the lead byte: 0xC3 gives 2, 0xE2 gives 3, 0xF0 gives 4, and
    // a lone continuation byte such as 0x9F gives 0.
    int length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (length == 0 || i + length > text.size()) {
      // Only bytes from 0x80 up reach here, so a bad byte lands in 0xDC80–0xDCFF: 0xFF becomes
      // 0xDCFF.
      out.push_back(0xDC00 + c);
      ++i;
      continue;
    }
    // The mask keeps the lead byte's payload bits: 0x1F for length 2, 0x0F for 3, 0x07 for 4.
    char32_t value = length == 1 ? c : c & (0x7F >> length);
    bool ok = true;
    for (int k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) ok = false;
      value = (value << 6) | (next & 0x3F);
    }
    // Only the lead byte is consumed, so the bytes after it are decoded again on their own.
    if (!ok) {
      out.push_back(0xDC00 + c);
      ++i;
      continue;
    }
    out.push_back(value);
    i += length;
  }
  return out;
}

locale_t FoldingLocale() {
  // The static is set once, even with several threads. If newlocale fails it stays null and Fold
  // leaves non-ASCII code points unchanged.
  static locale_t locale = [] {
    locale_t made = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return made;
  }();
  return locale;
}

char32_t Fold(char32_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
  if (locale_t locale = FoldingLocale()) return static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), locale));
  return c;
}

bool IsDirectory(const std::string& path) {
  struct stat info {};
  // An empty path stands for the current folder, matching ParentOf's "" for a bare name.
  return stat(path.empty() ? "." : path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The real name in folder that matches name ignoring case, or empty.
std::string FindIgnoringCase(const std::string& folder, const std::string& name) {
  std::unique_ptr<DIR, DirCloser> dir(opendir(folder.empty() ? "." : folder.c_str()));
  if (!dir) return {};
  while (dirent* entry = readdir(dir.get())) {
    // When several entries differ only in case, the first one readdir returns wins.
    if (NamesEqualIgnoringCase(entry->d_name, name)) return entry->d_name;
  }
  return {};
}

}  // namespace

std::string NormalizeDelimiters(std::string_view path) {
  std::string out(path);
  for (char& c : out) {
    if (c == '\\') c = '/';
  }
  return out;
}

bool NamesEqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a == b) return true;
  const std::u32string left = CodePoints(a);
  const std::u32string right = CodePoints(b);
  // Fold maps one code point to one code point, so names of different lengths can never match.
  if (left.size() != right.size()) return false;
  for (size_t i = 0; i < left.size(); ++i) {
    if (Fold(left[i]) != Fold(right[i])) return false;
  }
  return true;
}

std::u32string FoldedCodePoints(std::string_view name) {
  std::u32string folded = CodePoints(name);
  for (char32_t& c : folded) c = Fold(c);
  return folded;
}

std::string ResolvePath(std::string_view input) {
  std::string path = NormalizeDelimiters(input);
  struct stat info {};
  // An existing path is returned as written. lstat also accepts a dangling symlink.
  if (path.empty() || lstat(path.c_str(), &info) == 0) return path;

  // Walk the components, replacing each missing one by a case-insensitive match.
  std::string resolved;
  size_t pos = 0;
  if (path[0] == '/') {
    resolved = "/";
    pos = 1;
  }
  bool matching = true;
  // The condition uses <=, so the last component is still processed. Empty components, as in
  // "a//b", are dropped.
  while (pos <= path.size()) {
    size_t end = path.find('/', pos);
    if (end == std::string::npos) end = path.size();
    std::string component = path.substr(pos, end - pos);
    const bool last = end >= path.size();
    if (!component.empty()) {
      std::string candidate = resolved;
      if (!candidate.empty() && candidate.back() != '/') candidate += '/';
      // Example: "Data/x.bin" with only "data/X.bin" on disk. lstat of "Data" fails and
      // FindIgnoringCase gives "data". Then "data/x.bin" fails and the search gives "X.bin". "."
      // and ".." are kept as written.
      if (matching && component != "." && component != ".." && lstat((candidate + component).c_str(), &info) != 0) {
        std::string real = FindIgnoringCase(resolved, component);
        if (!real.empty()) {
          component = real;
        } else {
          matching = false;  // Nothing below a missing folder can match.
        }
      }
      resolved = candidate + component;
    }
    if (last) {
      // A trailing delimiter survives resolution, so "Dir/" comes back as "dir/".
      if (!path.empty() && path.back() == '/' && resolved.back() != '/') resolved += '/';
      break;
    }
    pos = end + 1;
  }
  return resolved;
}

std::string ParentOf(std::string_view input) {
  std::string path(input);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? "/" : path.substr(0, slash);
}

DWORD ErrorFromErrno(int error, std::string_view path) {
  switch (error) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: {
      // "dir/missing.txt" gives FILE_NOT_FOUND when dir exists; "nodir/x" gives PATH_NOT_FOUND.
      const std::string folder = ParentOf(NormalizeDelimiters(path));
      return IsDirectory(folder) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    }
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    // Only EROFS becomes WRITE_PROTECT; the other three become ACCESS_DENIED.
    case EROFS: return error == EROFS ? ERROR_WRITE_PROTECT : ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case EBADF: return ERROR_INVALID_HANDLE;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    case EBUSY:
    case ETXTBSY: return ERROR_SHARING_VIOLATION;
    case ELOOP: return ERROR_CANT_RESOLVE_FILENAME;
    case EIO: return ERROR_GEN_FAILURE;
    case ENODEV:
    case ENXIO: return ERROR_NOT_READY;
    case EFBIG: return ERROR_FILE_TOO_LARGE;
    case ESPIPE: return ERROR_SEEK;
    case EPIPE: return ERROR_BROKEN_PIPE;
    // EAGAIN is reported as a lock violation.
    case EAGAIN: return ERROR_LOCK_VIOLATION;
    case ENOSYS:
    case EOPNOTSUPP: return ERROR_NOT_SUPPORTED;
    default: return ERROR_GEN_FAILURE;
  }
}

void SetLastErrorFromErrno(int error, std::string_view path) { SetLastError(ErrorFromErrno(error, path)); }

}  // namespace platform::detail

namespace platform {

std::string FileSystemPath(std::string_view path) { return detail::ResolvePath(path); }

std::string FolderOf(std::string_view path) {
  std::string folder = detail::ParentOf(path);
  // An empty parent becomes ".", so POSIX calls get a usable folder.
  return folder.empty() ? "." : folder;
}

}  // namespace platform
