/*
 * Forwards TConfig reads and writes to the INI routines, with an in-memory overlay, TConfigMemory,
 * kept per file name. The overlay holds values the file refused, session values, and
 * erased-section marks, all keyed by trimmed, lower-cased section and key. Reads consult the
 * overlay first, and an erased section hides the file's keys. Writes go to the file unless
 * KeepInMemory is set; a refused write keeps its value, records the first refusal reason and
 * rethrows. A write that reaches the file drops the overlay's entry, and copies of a TConfig share
 * one overlay through a shared_ptr.
 */
#include "program/core/Config.h"

#include <map>

#include "rtl/DateTime.h"
#include "rtl/Strings.h"

TConfig AppConfig;

// The values of a TConfig that did not reach its file, by section and key (compared without
// case, as the file compares them). An erased section hides the file's keys of that section.
struct TConfigMemory {
  // An entry that is erased hides the file's keys of the section; values set after the erasure
  // still count.
  struct Section {
    bool erased = false;
    std::map<WideString, WideString> values;  // by lower-case key
  };

  // Held and Memory compare this with TConfig::FileName, so a record renamed to another file stops
  // seeing it.
  WideString fileName;  // what the memory belongs to
  bool keepInMemory = false;
  // Only the first refusal is kept; later ones leave it unchanged.
  AnsiString refusal;
  std::map<WideString, Section> sections;  // by lower-case name

  // Strips spaces and tabs from both ends; an all-blank name gives an empty string, e.g. " Main\t"
  // gives "Main".
  static WideString Trimmed(const WideString& name) {
    const size_t first = name.find_first_not_of(u" \t");
    if (first == WideString::npos) return {};
    return name.substr(first, name.find_last_not_of(u" \t") - first + 1);
  }
  // " Main " and "main" fold to the same entry.
  static WideString Fold(const WideString& name) { return WideLowerCase(Trimmed(name)); }

  // The value memory holds for the key, or null; `hidden` when the file's value does not count.
  const WideString* Find(const WideString& section, const WideString& key, bool& hidden) const {
    hidden = false;
    const auto found = sections.find(Fold(section));
    if (found == sections.end()) return nullptr;
    hidden = found->second.erased;
    const auto value = found->second.values.find(Fold(key));
    return value == found->second.values.end() ? nullptr : &value->second;
  }
  // Creates the section entry unerased when it is missing.
  void Set(const WideString& section, const WideString& key, const WideString& value) {
    sections[Fold(section)].values[Fold(key)] = value;
  }
  // Drops the values held so far; only later Sets fill the section again.
  void Erase(const WideString& section) {
    Section& held = sections[Fold(section)];
    held.erased = true;
    held.values.clear();
  }
  // The file took a write of this key (or, with an empty key, the whole section's erasure).
  void Written(const WideString& section, const WideString& key) {
    const auto found = sections.find(Fold(section));
    if (found == sections.end()) return;
    if (key.empty()) {
      sections.erase(found);
      return;
    }
    found->second.values.erase(Fold(key));
    if (found->second.values.empty() && !found->second.erased) sections.erase(found);
  }
};

namespace {

// Flushes the settings file when the library unloads.
struct AppConfigFinaliser {
  // Defined after AppConfig in this file, so it is destroyed first and AppConfig is still alive
  // here. Close flushes, then the assignment clears FileName and the overlay.
  ~AppConfigFinaliser() {
    AppConfig.Close();
    AppConfig = TConfig();
  }
} g_appConfigFinaliser;

}  // namespace

TConfigMemory& TConfig::Memory() {
  // A fresh overlay replaces one that belongs to another file; copies still sharing the old one
  // keep it.
  if (!FMemory || FMemory->fileName != FileName) {
    FMemory = std::make_shared<TConfigMemory>();
    FMemory->fileName = FileName;
  }
  return *FMemory;
}

const TConfigMemory* TConfig::Held() const {
  // Null when there is no overlay or it belongs to another file, so reads go straight to the file.
  return FMemory && FMemory->fileName == FileName ? FMemory.get() : nullptr;
}

void TConfig::Create(const WideString& fileName, const WideString& section) {
  FileName = fileName;
  Section = section;
  // Drops the overlay even when the name is unchanged.
  FMemory.reset();
}

void TConfig::Close() { Flush(); }

void TConfig::Flush() {
  // Skipped for an empty name and while writes stay in memory.
  if (!FileName.empty() && !KeepsInMemory()) IniFlush(FileName);
}

void TConfig::SetForSession(const WideString& section, const WideString& key, const WideString& value) {
  Memory().Set(section, key, value);
}

void TConfig::KeepInMemory() { Memory().keepInMemory = true; }

// False once FileName names another file, so KeepInMemory applies only to the file named when it
// was called.
bool TConfig::KeepsInMemory() const { return Held() && Held()->keepInMemory; }

AnsiString TConfig::RefusalReason() const { return Held() ? Held()->refusal : AnsiString(); }

template <typename Write>
void TConfig::WriteThrough(const WideString& section, const WideString& key, const WideString& value, Write write) {
  // Held() is checked before Written so a successful write never creates an overlay.
  if (KeepsInMemory()) {
    Memory().Set(section, key, value);
    return;
  }
  try {
    write();
  } catch (const EIniWriteError& error) {
    TConfigMemory& memory = Memory();
    memory.Set(section, key, value);
    // The value is stored before rethrowing, so reads in this run see it even though the file
    // refused it.
    if (memory.refusal.empty()) memory.refusal = error.Reason();
    throw;
  }
  if (Held()) FMemory->Written(section, key);
}

void TConfig::EraseSection(const WideString& section) {
  if (KeepsInMemory()) {
    Memory().Erase(section);
    return;
  }
  try {
    IniEraseSection(FileName, section);
  } catch (const EIniWriteError& error) {
    TConfigMemory& memory = Memory();
    memory.Erase(section);
    if (memory.refusal.empty()) memory.refusal = error.Reason();
    throw;
  }
  // An empty key tells Written to drop the whole section entry, including its erased mark.
  if (Held()) FMemory->Written(section, u"");
}

bool TConfig::ValueExists(const WideString& section, const WideString& key) {
  bool hidden = false;
  if (Held() && Held()->Find(section, key, hidden)) return true;
  // A section erased in memory reports no value, whatever the file holds.
  return !hidden && IniValueExists(FileName, section, key);
}

WideString TConfig::ReadString(const WideString& section, const WideString& key, const WideString& defaultValue) {
  bool hidden = false;
  if (const TConfigMemory* memory = Held()) {
    if (const WideString* value = memory->Find(section, key, hidden)) return *value;
    if (hidden) return defaultValue;
  }
  return IniReadString(FileName, section, key, defaultValue);
}

AnsiString TConfig::ReadStringA(const AnsiString& section, const AnsiString& key, const AnsiString& defaultValue) {
  bool hidden = false;
  if (const TConfigMemory* memory = Held()) {
    // The overlay stores wide text, so the narrow section and key go through UTF-8 for lookup and
    // the value comes back as UTF-8.
    if (const WideString* value = memory->Find(UTF8ToWide(section), UTF8ToWide(key), hidden)) return WideToUTF8(*value);
    if (hidden) return defaultValue;
  }
  return IniReadStringA(WideToUTF8(FileName), section, key, defaultValue);
}

AnsiString TConfig::ReadAnsiString(const AnsiString& section, const AnsiString& key,
                                   const AnsiString& defaultValue) {
  bool hidden = false;
  if (const TConfigMemory* memory = Held()) {
    if (const WideString* value = memory->Find(UTF8ToWide(section), UTF8ToWide(key), hidden)) return WideToUTF8(*value);
    if (hidden) return defaultValue;
  }
  return IniReadAnsiString(WideToUTF8(FileName), section, key, defaultValue);
}

int TConfig::ReadInteger(const WideString& section, const WideString& key, int defaultValue) {
  if (!Held()) return IniReadInteger(FileName, section, key, defaultValue);
  // With an overlay, the text ReadString returns (empty default) is parsed, so values held in
  // memory count.
  return IniIntegerOf(WideToUTF8(ReadString(section, key, u"")), defaultValue);
}

double TConfig::ReadFloat(const WideString& section, const WideString& key, double defaultValue) {
  if (!Held()) return IniReadFloat(FileName, section, key, defaultValue);
  return IniFloatOf(WideToUTF8(ReadString(section, key, u"")), defaultValue);
}

void TConfig::WriteString(const WideString& section, const WideString& key, const WideString& value) {
  WriteThrough(section, key, value, [&] { IniWriteString(FileName, section, key, value); });
}

void TConfig::WriteStringA(const AnsiString& section, const AnsiString& key, const AnsiString& value) {
  WriteThrough(UTF8ToWide(section), UTF8ToWide(key), UTF8ToWide(value),
               [&] { IniWriteStringA(WideToUTF8(FileName), section, key, value); });
}

void TConfig::WriteBool(const WideString& section, const WideString& key, bool value) {
  // The overlay holds "1" or "0" for the value.
  WriteThrough(section, key, value ? u"1" : u"0", [&] { IniWriteBool(FileName, section, key, value); });
}

void TConfig::WriteDateTime(const WideString& section, const WideString& key, TDateTime value) {
  // The overlay holds DateTimeToStr's text, converted to wide.
  WriteThrough(section, key, UTF8ToWide(DateTimeToStr(value)), [&] { IniWriteDateTime(FileName, section, key, value); });
}
