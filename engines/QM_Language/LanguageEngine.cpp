/*
 * Lists the language files matching a wildcard pattern, loads one as the current language and
 * answers text lookups by a folded key. Every public method holds m_mutex, and the methods named
 * Locked expect it already held. A scan fills m_catalogue with each regular file's path, folded
 * stem and folded display name; Load and GetEnglishText scan on first use if Init has not. A
 * lookup that finds no text returns the key itself, kept in the loaded language's echoed keys.
 * Close drops both languages and the catalogue and restores the default pattern, so the next call
 * scans again.
 */
#include "engines/QM_Language/LanguageEngine.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#include "platform/kernel/PathResolve.h"
#include "platform/kernel/ProgramFolder.h"
#include "platform/kernel/RegularFile.h"
#include "platform/kernel/Unicode.h"

namespace qmlanguage {

namespace {

// A language file holds some tens of kilobytes of texts.
constexpr size_t kMaxLanguageFileBytes = size_t{16} << 20;

// Only a regular file of a language file's size: a FIFO or a device among the language files
// must not hold the start-up, nor a huge file fill memory.
bool ReadLanguageFile(const std::string& path, std::string& content, std::string& reason) {
  // A failed read leaves content unusable and puts the refusal's text in reason for the caller's
  // message.
  platform::FileRefusal refusal;
  if (platform::ReadRegularFile(path, kMaxLanguageFileBytes, content, refusal)) return true;
  reason = refusal.text;
  return false;
}

std::u16string TrimBlanks(std::u16string_view text) {
  while (!text.empty() && (text.front() == u' ' || text.front() == u'\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == u' ' || text.back() == u'\t')) text.remove_suffix(1);
  return std::u16string(text);
}

}  // namespace

// An empty pattern keeps the current one; the result is the number of files listed.
int LanguageEngine::Init(std::u16string_view pattern) {
  std::lock_guard lock(m_mutex);
  if (!pattern.empty()) m_pattern = pattern;
  ScanLocked();
  return static_cast<int>(m_catalogue.size());
}

void LanguageEngine::ScanLocked() {
  m_scanned = true;
  m_catalogue.clear();
  std::string pattern = platform::Utf16ToUtf8(m_pattern);
  std::replace(pattern.begin(), pattern.end(), '\\', '/');
  if (pattern.front() != '/') pattern = platform::ProgramFolder() + "/" + pattern;
  const size_t slash = pattern.rfind('/');
  const std::string mask = pattern.substr(slash + 1);
  // The folder may differ in case from the pattern; the mask matches names without regard to case.
  const std::string folder = platform::FileSystemPath(slash == 0 ? "/" : pattern.substr(0, slash));
  DIR* dir = opendir(folder.c_str());
  if (!dir) {
    std::fprintf(stderr, "QM_Language: no folder of language files for '%s'\n", pattern.c_str());
    return;
  }
  std::vector<std::string> names;
  while (const dirent* entry = readdir(dir)) {
    // With FNM_PERIOD, a name starting with a dot matches only a mask that starts with a literal
    // dot.
    if (fnmatch(mask.c_str(), entry->d_name, FNM_CASEFOLD | FNM_PERIOD) == 0) names.emplace_back(entry->d_name);
  }
  closedir(dir);
  // Sorting fixes the order, so when two files share a stem or display name, the first name in
  // sorted order is found.
  std::sort(names.begin(), names.end());

  for (const std::string& name : names) {
    CatalogueEntry entry;
    entry.path = folder + "/" + name;
    struct stat info {};
    if (stat(entry.path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    const size_t dot = name.rfind('.');
    // The stem drops only the last extension: "German.dat" gives "German", while ".dat" keeps its
    // whole name.
    entry.foldedStem = FoldKey(platform::Utf8ToUtf16(dot == 0 || dot == std::string::npos ? name : name.substr(0, dot)));
    // The display name; a malformed file is still listed by its file name and reports its
    // fault when it is loaded.
    std::string content;
    std::string error;
    LanguageData data;
    // A file that cannot be read or parsed keeps an empty display name, which FindLocked never
    // matches.
    if (ReadLanguageFile(entry.path, content, error) && ParseLanguage(content, data, error)) {
      entry.foldedDisplayName = FoldKey(TrimBlanks(data.displayName));
    }
    m_catalogue.push_back(std::move(entry));
  }
}

// Stems are searched before display names, so a file's stem wins over another file's display name.
const LanguageEngine::CatalogueEntry* LanguageEngine::FindLocked(const std::u16string& foldedName) const {
  for (const auto& entry : m_catalogue) {
    if (entry.foldedStem == foldedName) return &entry;
  }
  for (const auto& entry : m_catalogue) {
    if (!entry.foldedDisplayName.empty() && entry.foldedDisplayName == foldedName) return &entry;
  }
  return nullptr;
}

bool LanguageEngine::Load(std::u16string_view name) {
  std::lock_guard lock(m_mutex);
  const std::u16string wanted = FoldKey(TrimBlanks(name));
  if (!m_scanned) ScanLocked();
  const CatalogueEntry* entry = wanted.empty() ? nullptr : FindLocked(wanted);
  // A miss rescans once; an empty name never rescans and fails.
  if (!entry && !wanted.empty()) {
    // A language file may have been added since the folder was read.
    ScanLocked();
    entry = FindLocked(wanted);
  }
  if (!entry) {
    std::fprintf(stderr, "QM_Language: no language named '%s' among the files '%s'\n",
                 platform::Utf16ToUtf8(name).c_str(), platform::Utf16ToUtf8(m_pattern).c_str());
    return false;
  }

  auto loaded = std::make_unique<LoadedLanguage>();
  // On a failed read the current language stays as it was.
  if (!ReadEntry(*entry, loaded->data)) return false;
  m_current = std::move(loaded);
  return true;
}

bool LanguageEngine::ReadEntry(const CatalogueEntry& entry, LanguageData& data) {
  std::string content;
  std::string reason;
  if (!ReadLanguageFile(entry.path, content, reason)) {
    std::fprintf(stderr, "QM_Language: cannot read '%s': %s\n", entry.path.c_str(), reason.c_str());
    return false;
  }
  std::string error;
  if (!ParseLanguage(content, data, error)) {
    std::fprintf(stderr, "QM_Language: cannot load '%s': %s\n", entry.path.c_str(), error.c_str());
    return false;
  }
  return true;
}

const char16_t* LanguageEngine::GetEnglishText(std::u16string_view key) {
  std::lock_guard lock(m_mutex);
  // The English texts are read once; with no file of that stem, or a failed read, empty data is
  // kept and every key is echoed until Close.
  if (!m_english) {
    if (!m_scanned) ScanLocked();
    auto english = std::make_unique<LoadedLanguage>();
    const std::u16string stem = FoldKey(u"EngLish");
    for (const auto& entry : m_catalogue) {
      if (entry.foldedStem != stem) continue;
      if (!ReadEntry(entry, english->data)) english->data = LanguageData{};
      break;
    }
    m_english = std::move(english);
  }
  const auto& texts = m_english->data.texts;
  if (const auto found = texts.find(FoldKey(key)); found != texts.end()) return found->second.c_str();
  return m_english->echoedKeys.emplace(key).first->c_str();
}

const char16_t* LanguageEngine::GetText(std::u16string_view key) {
  std::lock_guard lock(m_mutex);
  // Before any Load an empty language is made, so GetText echoes each key.
  if (!m_current) m_current = std::make_unique<LoadedLanguage>();
  const auto& texts = m_current->data.texts;
  if (const auto found = texts.find(FoldKey(key)); found != texts.end()) return found->second.c_str();
  return m_current->echoedKeys.emplace(key).first->c_str();
}

bool LanguageEngine::HasText(std::u16string_view key) {
  std::lock_guard lock(m_mutex);
  // Unlike GetText, this creates no language and answers false before any Load.
  return m_current && m_current->data.texts.count(FoldKey(key)) != 0;
}

void LanguageEngine::Close() {
  std::lock_guard lock(m_mutex);
  m_current.reset();
  m_english.reset();
  m_catalogue.clear();
  m_scanned = false;
  m_pattern = u"Languages/*.dat";
}

}  // namespace qmlanguage
