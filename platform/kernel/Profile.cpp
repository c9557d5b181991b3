#include "platform/kernel/Profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/kernel/DurableReplace.h"
#include "platform/kernel/PathResolve.h"
#include "platform/kernel/RegularFile.h"
#include "platform/kernel/TextBuffers.h"

namespace platform::detail {

namespace {

static_assert(kMaxProfileFileBytes < (size_t{1} << 31), "offsets of a profile's lines fit 32 bits");

std::mutex& ProfileLock() {
  static std::mutex lock;
  return lock;
}

enum class Encoding { Utf8, Utf8Bom, Utf16Le };

constexpr const char* kBlanks = " \t";

std::string_view TrimView(std::string_view text) {
  const auto first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

std::string Trim(std::string_view text) { return std::string(TrimView(text)); }

std::string StripQuotes(std::string value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

// The section name of a "[name]" line.
std::optional<std::string_view> SectionOf(std::string_view line) {
  const std::string_view trimmed = TrimView(line);
  if (trimmed.empty() || trimmed[0] != '[') return std::nullopt;
  const auto close = trimmed.find(']');
  return TrimView(trimmed.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
}

bool IsComment(std::string_view line) {
  const std::string_view trimmed = TrimView(line);
  return trimmed.empty() || trimmed[0] == ';';
}

// Key and raw trimmed value of an entry line; a line without "=" is a key without a value.
void SplitEntry(std::string_view line, std::string_view& key, std::string_view& value) {
  const auto equals = line.find('=');
  key = TrimView(line.substr(0, equals));
  value = equals == std::string_view::npos ? std::string_view() : TrimView(line.substr(equals + 1));
}

bool IsAscii(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

bool Equal(std::string_view a, std::string_view b) {
  if (a.size() == b.size()) {
    bool same = true;
    for (size_t i = 0; i < a.size() && same; ++i) {
      same = std::tolower(static_cast<unsigned char>(a[i])) == std::tolower(static_cast<unsigned char>(b[i]));
    }
    if (same) return true;
  }
  return !(IsAscii(a) && IsAscii(b)) && NamesEqualIgnoringCase(a, b);
}

// A hash that names equal ignoring case share (FNV-1a over the folded code points).
uint64_t FoldedHash(std::string_view name) {
  uint64_t hash = 14695981039346656037ull;
  auto mix = [&hash](uint32_t unit) {
    for (int shift = 0; shift < 32; shift += 8) {
      hash ^= (unit >> shift) & 0xFF;
      hash *= 1099511628211ull;
    }
  };
  if (IsAscii(name)) {
    for (const char c : name) mix(static_cast<uint32_t>(std::tolower(static_cast<unsigned char>(c))));
  } else {
    for (const char32_t c : FoldedCodePoints(name)) mix(static_cast<uint32_t>(c));
  }
  return hash;
}

// One line of a text: its characters are [start, textEnd), its line end [textEnd, end).
struct LineSpan {
  size_t start = 0, textEnd = 0, end = 0;
};

LineSpan LineAt(std::string_view text, size_t start) {
  LineSpan line{start, start, start};
  size_t i = start;
  while (i < text.size() && text[i] != '\r' && text[i] != '\n') ++i;
  line.textEnd = i;
  if (i < text.size()) i += (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
  line.end = i;
  return line;
}

// One parsed INI file: its text kept as it was read (only the encoding's mark removed), and
// an index of its sections, built once per text. Keys are indexed per section when the
// section is first asked for, so a read costs a look-up, not a pass over the file.
class IniDocument {
 public:
  Encoding encoding = Encoding::Utf8;
  std::string newline = "\r\n";

  const std::string& Text() const { return m_text; }
  // Takes the text and indexes it.
  void SetText(std::string text);
  std::string_view LineText(const LineSpan& line) const {
    return std::string_view(m_text).substr(line.start, line.textEnd - line.start);
  }
  LineSpan Line(size_t start) const { return LineAt(m_text, start); }

  size_t SectionCount() const { return m_sections.size(); }
  std::string_view SectionName(size_t index) const;
  // Index of the first section of that name (blanks around it ignored), or npos.
  size_t FindSection(std::string_view name) const;
  size_t HeaderStart(size_t index) const { return m_sections[index].header; }
  size_t BodyStart(size_t index) const { return m_sections[index].body; }
  size_t SectionEnd(size_t index) const {
    return index + 1 < m_sections.size() ? m_sections[index + 1].header : m_text.size();
  }
  // Start of the first entry line of the key in the section (blanks around it ignored), or npos.
  size_t FindKey(size_t section, std::string_view key) const;

 private:
  struct Section {
    uint32_t header;  // start of the "[name]" line
    uint32_t body;    // start of the line after it
  };
  struct KeyEntry {
    uint64_t hash;
    uint32_t line;
  };

  std::string m_text;
  std::vector<Section> m_sections;
  // Names asked for and what they found; the answers stand until the text changes.
  mutable std::unordered_map<std::string, size_t> m_sectionAnswers;
  // Per asked section, its entry lines ordered by key hash (file order among equal hashes).
  mutable std::unordered_map<size_t, std::vector<KeyEntry>> m_keys;
};

void IniDocument::SetText(std::string text) {
  m_text = std::move(text);
  m_sections.clear();
  m_sectionAnswers.clear();
  m_keys.clear();
  for (size_t start = 0; start < m_text.size();) {
    const LineSpan line = Line(start);
    const std::string_view lineText = LineText(line);
    const size_t first = lineText.find_first_not_of(kBlanks);
    if (first != std::string_view::npos && lineText[first] == '[') {
      m_sections.push_back({static_cast<uint32_t>(line.start), static_cast<uint32_t>(line.end)});
    }
    start = line.end;
  }
}

std::string_view IniDocument::SectionName(size_t index) const {
  return *SectionOf(LineText(Line(m_sections[index].header)));
}

size_t IniDocument::FindSection(std::string_view name) const {
  const std::string wanted = Trim(name);
  if (const auto known = m_sectionAnswers.find(wanted); known != m_sectionAnswers.end()) return known->second;
  size_t found = std::string::npos;
  for (size_t i = 0; i < m_sections.size(); ++i) {
    if (Equal(SectionName(i), wanted)) {
      found = i;
      break;
    }
  }
  m_sectionAnswers.emplace(wanted, found);
  return found;
}

size_t IniDocument::FindKey(size_t section, std::string_view key) const {
  auto indexed = m_keys.find(section);
  if (indexed == m_keys.end()) {
    std::vector<KeyEntry> entries;
    const size_t end = SectionEnd(section);
    for (size_t start = BodyStart(section); start < end;) {
      const LineSpan line = Line(start);
      const std::string_view text = LineText(line);
      if (!IsComment(text)) {
        std::string_view name, value;
        SplitEntry(text, name, value);
        entries.push_back({FoldedHash(name), static_cast<uint32_t>(line.start)});
      }
      start = line.end;
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const KeyEntry& a, const KeyEntry& b) { return a.hash < b.hash; });
    indexed = m_keys.emplace(section, std::move(entries)).first;
  }
  const std::string_view wanted = TrimView(key);
  const uint64_t hash = FoldedHash(wanted);
  const auto& entries = indexed->second;
  auto at = std::lower_bound(entries.begin(), entries.end(), hash,
                             [](const KeyEntry& entry, uint64_t value) { return entry.hash < value; });
  for (; at != entries.end() && at->hash == hash; ++at) {
    std::string_view name, value;
    SplitEntry(LineText(Line(at->line)), name, value);
    if (Equal(name, wanted)) return at->line;
  }
  return std::string::npos;
}

// Decodes the file's bytes (taken from `bytes`) into the document.
void Parse(std::string& bytes, IniDocument& document) {
  std::string text;
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE) {
    document.encoding = Encoding::Utf16Le;
    std::u16string wide;
    wide.reserve(bytes.size() / 2);
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
      wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    }
    bytes.clear();
    bytes.shrink_to_fit();
    text = Utf16ToUtf8(wide);
  } else if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    document.encoding = Encoding::Utf8Bom;
    text = bytes.substr(3);
  } else {
    document.encoding = Encoding::Utf8;
    text = std::move(bytes);
  }
  // New lines are written with the file's first line end.
  const size_t end = text.find_first_of("\r\n");
  if (end != std::string::npos) {
    document.newline = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? "\r\n" : std::string(1, text[end]);
  }
  document.SetText(std::move(text));
}

// The bytes of the text in the document's encoding.
std::string Encode(Encoding encoding, const std::string& text) {
  if (encoding == Encoding::Utf16Le) {
    std::string bytes = "\xFF\xFE";
    for (const char16_t c : Utf8ToUtf16(text)) {
      bytes.push_back(static_cast<char>(c & 0xFF));
      bytes.push_back(static_cast<char>(c >> 8));
    }
    return bytes;
  }
  return (encoding == Encoding::Utf8Bom ? "\xEF\xBB\xBF" : "") + text;
}

// Writes the file next to itself and renames it into place.
bool Save(const std::string& path, const std::string& bytes, bool exists) {
  // A new file gets 0666 less the process's umask from open itself (the umask is never
  // changed: other threads create files meanwhile); a file that is there keeps its mode.
  bool keepMode = false;
  mode_t mode = 0666;
  if (exists) {
    struct stat info {};
    if (stat(path.c_str(), &info) == 0) {
      mode = info.st_mode & 07777;
      keepMode = true;
    }
    if (access(path.c_str(), W_OK) != 0) {
      // A read-only file stays as it is; so does a file on a read-only disk, which says so.
      SetLastError(errno == EROFS ? ERROR_WRITE_PROTECT : ERROR_ACCESS_DENIED);
      return false;
    }
  }
  // Written, flushed to the disk and renamed as the project writer does it: a crash right
  // after a save leaves the old settings or the new ones, never an empty file, and what a
  // write killed before its rename left beside the file goes with the next write.
  if (const int error = ReplaceFileContents(path, bytes, keepMode ? static_cast<int>(mode) : -1); error != 0) {
    SetLastErrorFromErrno(error, path);
    return false;
  }
  SetLastError(ERROR_SUCCESS);
  return true;
}

// The file's path on disk: case-insensitive, and through a symbolic link so that an atomic
// replacement changes the file the link points to.
std::string ProfilePath(const std::string& fileName) {
  std::string path = ResolvePath(fileName);
  if (char* real = realpath(path.c_str(), nullptr)) {
    path = real;
    std::free(real);
  }
  return path;
}

// ---- the kept documents ----
//
// Each file is parsed once and kept with the identity of the state it was read in; a later
// call uses it as long as the file on disk still has that identity, and a write replaces the
// file and the kept document together. A few files are kept, the least recently used goes.

struct KeptFile {
  std::string path;
  FileIdentity identity;
  IniDocument document;
};

constexpr size_t kKeptFiles = 4;

std::list<KeptFile>& KeptFiles() {
  static std::list<KeptFile> files;
  return files;
}

// What a call works on: a kept document, or an empty one for a missing file.
struct Opened {
  const IniDocument* document = nullptr;
  KeptFile* kept = nullptr;  // null for a missing file
  bool exists = false;
};

const IniDocument& EmptyDocument() {
  static const IniDocument empty;
  return empty;
}

void Forget(const std::string& path) {
  KeptFiles().remove_if([&](const KeptFile& file) { return file.path == path; });
}

// Finds or reads the file at the resolved path; false (last error set) when it exists but
// cannot be read. Caller holds ProfileLock.
bool Open(const std::string& path, Opened& opened) {
  opened = {};
  auto& files = KeptFiles();
  FileIdentity now;
  if (!IdentityOf(path, now)) {
    const int error = errno;
    Forget(path);
    if (error == ENOENT) {
      opened.document = &EmptyDocument();
      return true;
    }
    SetLastErrorFromErrno(error, path);
    return false;
  }
  for (auto it = files.begin(); it != files.end(); ++it) {
    if (it->path != path) continue;
    if (it->identity == now) {
      files.splice(files.begin(), files, it);
      opened = {&files.front().document, &files.front(), true};
      return true;
    }
    files.erase(it);
    break;
  }
  KeptFile file;
  file.path = path;
  std::string bytes;
  FileRefusal refusal;
  if (!ReadRegularFile(path, kMaxProfileFileBytes, bytes, refusal, &file.identity)) {
    SetLastError(refusal.error);
    return false;
  }
  Parse(bytes, file.document);
  files.push_front(std::move(file));
  while (files.size() > kKeptFiles) files.pop_back();
  opened = {&files.front().document, &files.front(), true};
  return true;
}

// Writes the new text of the opened file and keeps it as the file's document.
bool Replace(const std::string& path, Opened& opened, std::string text) {
  const Encoding encoding = opened.exists ? opened.document->encoding : Encoding::Utf8;
  const std::string newline = opened.exists ? opened.document->newline : std::string("\r\n");
  if (!Save(path, Encode(encoding, text), opened.exists)) return false;
  Forget(path);
  KeptFile file;
  file.path = path;
  if (!IdentityOf(path, file.identity)) {
    SetLastError(ERROR_SUCCESS);  // written; it is read again next time
    return true;
  }
  file.document.encoding = encoding;
  file.document.newline = newline;
  file.document.SetText(std::move(text));
  auto& files = KeptFiles();
  files.push_front(std::move(file));
  while (files.size() > kKeptFiles) files.pop_back();
  SetLastError(ERROR_SUCCESS);
  return true;
}

// ---- editing: each edit gives the file's new text ----

class TextEdit {
 public:
  TextEdit(const IniDocument& document) : m_document(document), m_text(document.Text()) {}

  // The text with `line` (its characters, without a line end) put in at the line start
  // `at`; a last line without a line end gets one first.
  void Insert(size_t at, std::string_view line) {
    std::string piece;
    if (at > 0 && at == m_text.size() && m_text.back() != '\n' && m_text.back() != '\r') piece = m_document.newline;
    piece.append(line);
    piece += m_document.newline;
    m_text.insert(at, piece);
  }
  void Erase(size_t from, size_t to) { m_text.erase(from, to - from); }
  void ReplaceLineText(const LineSpan& line, std::string_view text) {
    m_text.replace(line.start, line.textEnd - line.start, text);
  }
  size_t Size() const { return m_text.size(); }
  std::string Take() { return std::move(m_text); }

 private:
  const IniDocument& m_document;
  std::string m_text;
};

// Where a new entry of the section goes: after its last line that is not blank.
size_t InsertionPoint(const IniDocument& document, size_t section) {
  const size_t end = document.SectionEnd(section);
  size_t at = document.BodyStart(section);
  for (size_t start = at; start < end;) {
    const LineSpan line = document.Line(start);
    if (!TrimView(document.LineText(line)).empty()) at = line.end;
    start = line.end;
  }
  return at;
}

bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

// ---- reading ----

enum class Query { Value, KeyNames, SectionNames, SectionLines };

struct ReadResult {
  bool list = false;
  std::vector<std::string> items;  // list entries
  std::string value;
};

ReadResult Read(Query query, const std::string& fileName, const std::string& section, const std::string& key,
                const std::string& defaultValue) {
  ReadResult result;
  result.list = query != Query::Value;
  std::string fallback = defaultValue;
  while (!fallback.empty() && (fallback.back() == ' ' || fallback.back() == '\t')) fallback.pop_back();

  std::lock_guard lock(ProfileLock());
  Opened opened;
  if (!Open(ProfilePath(fileName), opened)) {
    // A file that cannot be read reads as an empty one; the reason stays the last error.
    const DWORD error = GetLastError();
    if (query == Query::Value) result.value = fallback;
    SetLastError(error);
    return result;
  }
  const IniDocument& document = *opened.document;
  if (query == Query::SectionNames) {
    for (size_t i = 0; i < document.SectionCount(); ++i) result.items.emplace_back(document.SectionName(i));
    SetLastError(ERROR_SUCCESS);
    return result;
  }
  const size_t index = document.FindSection(section);
  if (index == std::string::npos) {
    result.value = fallback;
    SetLastError(opened.exists ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND);
    return result;
  }
  if (query == Query::Value) {
    const size_t at = document.FindKey(index, key);
    if (at == std::string::npos) {
      result.value = fallback;
    } else {
      std::string_view name, value;
      SplitEntry(document.LineText(document.Line(at)), name, value);
      result.value = StripQuotes(std::string(value));
    }
    SetLastError(ERROR_SUCCESS);
    return result;
  }
  const size_t end = document.SectionEnd(index);
  for (size_t start = document.BodyStart(index); start < end;) {
    const LineSpan line = document.Line(start);
    start = line.end;
    const std::string_view text = document.LineText(line);
    if (IsComment(text)) continue;
    std::string_view name, value;
    SplitEntry(text, name, value);
    if (query == Query::KeyNames || text.find('=') == std::string_view::npos) {
      result.items.emplace_back(name);
    } else {
      result.items.push_back(std::string(name) + "=" + std::string(value));
    }
  }
  SetLastError(ERROR_SUCCESS);
  return result;
}

template <typename Char>
DWORD DeliverValue(const std::string& value, Char* buffer, DWORD size) {
  if (!buffer || size == 0) return 0;
  const TextOf<Char> text = Widen<Char>(value);
  if (text.size() < size) {
    std::copy(text.begin(), text.end(), buffer);
    buffer[text.size()] = 0;
    return static_cast<DWORD>(text.size());
  }
  std::copy(text.begin(), text.begin() + (size - 1), buffer);
  buffer[size - 1] = 0;
  SetLastError(ERROR_MORE_DATA);
  return size - 1;
}

template <typename Char>
DWORD DeliverList(const std::vector<std::string>& items, Char* buffer, DWORD size) {
  if (!buffer || size == 0) return 0;
  TextOf<Char> joined;
  for (const auto& item : items) {
    joined += Widen<Char>(item);
    joined.push_back(0);
  }
  if (joined.size() + 1 <= size) {
    std::copy(joined.begin(), joined.end(), buffer);
    buffer[joined.size()] = 0;
    if (joined.empty() && size > 1) buffer[1] = 0;
    return static_cast<DWORD>(joined.empty() ? 0 : joined.size());
  }
  if (size < 2) {
    buffer[0] = 0;
    return 0;
  }
  std::copy(joined.begin(), joined.begin() + (size - 2), buffer);
  buffer[size - 2] = 0;
  buffer[size - 1] = 0;
  SetLastError(ERROR_MORE_DATA);
  return size - 2;
}

template <typename Char>
DWORD GetString(const Char* section, const Char* key, const Char* defaultValue, Char* buffer, DWORD size,
                const Char* fileName) {
  const Query query = !section ? Query::SectionNames : !key ? Query::KeyNames : Query::Value;
  const ReadResult result = Read(query, Narrow(fileName), Narrow(section), Narrow(key), Narrow(defaultValue));
  return result.list ? DeliverList<Char>(result.items, buffer, size) : DeliverValue<Char>(result.value, buffer, size);
}

UINT GetInt(const std::string& section, const std::string& key, INT defaultValue, const std::string& fileName) {
  const ReadResult result = Read(Query::Value, fileName, section, key, "");
  const std::string& text = result.value;
  if (text.empty()) return static_cast<UINT>(defaultValue);
  size_t i = 0;
  bool negative = false;
  if (text[i] == '-' || text[i] == '+') negative = text[i++] == '-';
  int base = 10;
  if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  uint64_t value = 0;
  for (; i < text.size(); ++i) {
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
    const int digit = (c >= '0' && c <= '9') ? c - '0' : (base == 16 && c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
    if (digit < 0) break;
    value = (value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit)) & 0xFFFFFFFFu;
  }
  return static_cast<UINT>(negative ? (0u - static_cast<UINT>(value)) : static_cast<UINT>(value));
}

// ---- writing ----

BOOL WriteString(const char* sectionOrNull, const char* keyOrNull, const char* valueOrNull, const std::string& fileName) {
  if (fileName.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!sectionOrNull) return TRUE;  // A flush: every write is on disk already.
  const std::string section = sectionOrNull;
  const std::string key = keyOrNull ? Trim(keyOrNull) : std::string();
  const std::string value = valueOrNull ? valueOrNull : "";
  if (HasLineBreak(section) || section.find(']') != std::string::npos || HasLineBreak(key) ||
      key.find('=') != std::string::npos || (keyOrNull && key.empty()) || HasLineBreak(value)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard lock(ProfileLock());
  const std::string path = ProfilePath(fileName);
  Opened opened;
  if (!Open(path, opened)) return FALSE;
  const IniDocument& document = *opened.document;
  const size_t index = document.FindSection(section);
  TextEdit edit(document);
  if (!keyOrNull || !valueOrNull) {
    // Deleting: only when there is something to delete.
    if (index == std::string::npos) return TRUE;
    if (!keyOrNull) {
      edit.Erase(document.HeaderStart(index), document.SectionEnd(index));
    } else {
      const size_t at = document.FindKey(index, key);
      if (at == std::string::npos) return TRUE;
      edit.Erase(at, document.Line(at).end);
    }
    return Replace(path, opened, edit.Take());
  }
  if (index == std::string::npos) {
    edit.Insert(edit.Size(), "[" + section + "]");
    edit.Insert(edit.Size(), key + "=" + value);
  } else if (const size_t at = document.FindKey(index, key); at != std::string::npos) {
    // Keep the key as the file spells it, with its indentation.
    const LineSpan line = document.Line(at);
    const std::string_view old = document.LineText(line);
    std::string_view head = old.substr(0, old.find('='));
    while (!head.empty() && (head.back() == ' ' || head.back() == '\t')) head.remove_suffix(1);
    edit.ReplaceLineText(line, std::string(head) + "=" + value);
  } else {
    edit.Insert(InsertionPoint(document, index), key + "=" + value);
  }
  return Replace(path, opened, edit.Take());
}

BOOL WriteSection(const std::string& section, const std::vector<std::string>& entries, const std::string& fileName) {
  if (fileName.empty() || HasLineBreak(section) || section.find(']') != std::string::npos) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  for (const auto& entry : entries) {
    if (HasLineBreak(entry)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
  }
  std::lock_guard lock(ProfileLock());
  const std::string path = ProfilePath(fileName);
  Opened opened;
  if (!Open(path, opened)) return FALSE;
  const IniDocument& document = *opened.document;
  const size_t index = document.FindSection(section);
  TextEdit edit(document);
  size_t at = 0;
  if (index == std::string::npos) {
    edit.Insert(edit.Size(), "[" + section + "]");
    at = edit.Size();
  } else {
    // The section's entries go; its comments and blank lines stay. From the end, so that
    // the offsets still to come stay valid.
    std::vector<LineSpan> entryLines;
    const size_t end = document.SectionEnd(index);
    for (size_t start = document.BodyStart(index); start < end;) {
      const LineSpan line = document.Line(start);
      if (!IsComment(document.LineText(line))) entryLines.push_back(line);
      start = line.end;
    }
    for (auto line = entryLines.rbegin(); line != entryLines.rend(); ++line) edit.Erase(line->start, line->end);
    at = document.BodyStart(index);
  }
  for (const auto& entry : entries) {
    const size_t before = edit.Size();
    edit.Insert(at, entry);
    at += edit.Size() - before;
  }
  return Replace(path, opened, edit.Take());
}

template <typename Char>
std::vector<std::string> SplitList(const Char* list) {
  std::vector<std::string> out;
  while (list && *list) {
    const Char* end = list;
    while (*end) ++end;
    out.push_back(Narrow(TextOf<Char>(list, end).c_str()));
    list = end + 1;
  }
  return out;
}

const char* OrNull(const std::string& text, const void* original) { return original ? text.c_str() : nullptr; }

}  // namespace

}  // namespace platform::detail

using namespace platform::detail;

DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR returned, DWORD size,
                               LPCWSTR fileName) {
  return GetString<char16_t>(section, key, defaultValue, returned, size, fileName);
}

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR returned, DWORD size,
                               LPCSTR fileName) {
  return GetString<char>(section, key, defaultValue, returned, size, fileName);
}

UINT GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, INT defaultValue, LPCWSTR fileName) {
  return GetInt(Narrow(section), Narrow(key), defaultValue, Narrow(fileName));
}

UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName) {
  return GetInt(Narrow(section), Narrow(key), defaultValue, Narrow(fileName));
}

DWORD GetPrivateProfileSectionW(LPCWSTR section, LPWSTR returned, DWORD size, LPCWSTR fileName) {
  const ReadResult result = Read(Query::SectionLines, Narrow(fileName), Narrow(section), "", "");
  return DeliverList<char16_t>(result.items, returned, size);
}

DWORD GetPrivateProfileSectionA(LPCSTR section, LPSTR returned, DWORD size, LPCSTR fileName) {
  const ReadResult result = Read(Query::SectionLines, Narrow(fileName), Narrow(section), "", "");
  return DeliverList<char>(result.items, returned, size);
}

DWORD GetPrivateProfileSectionNamesW(LPWSTR returned, DWORD size, LPCWSTR fileName) {
  return GetString<char16_t>(nullptr, nullptr, nullptr, returned, size, fileName);
}

DWORD GetPrivateProfileSectionNamesA(LPSTR returned, DWORD size, LPCSTR fileName) {
  return GetString<char>(nullptr, nullptr, nullptr, returned, size, fileName);
}

BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR fileName) {
  const std::string s = Narrow(section), k = Narrow(key), v = Narrow(value);
  return WriteString(OrNull(s, section), OrNull(k, key), OrNull(v, value), Narrow(fileName));
}

BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName) {
  return WriteString(section, key, value, Narrow(fileName));
}

BOOL WritePrivateProfileSectionW(LPCWSTR section, LPCWSTR lines, LPCWSTR fileName) {
  return WriteSection(Narrow(section), SplitList(lines), Narrow(fileName));
}

BOOL WritePrivateProfileSectionA(LPCSTR section, LPCSTR lines, LPCSTR fileName) {
  return WriteSection(Narrow(section), SplitList(lines), Narrow(fileName));
}
