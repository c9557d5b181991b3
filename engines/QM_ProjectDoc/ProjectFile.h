#pragma once

// The project document as the engine keeps it, and its file format: UTF-8 XML, written and
// read here (README.md describes it). Pure functions over memory, no handles and no files, so
// the fuzz target and the comparison use exactly what the entry points use. Any thread.

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engines/QM_ProjectDoc/ProjectDocApi.h"

namespace engines::project {

// The newest project format this engine reads and the one it writes.
constexpr int kProjectFormat = 1;

// A clip record as a document keeps it: the record's bytes outside its texts, and each text up
// to its terminator. A project of many clips then takes about the room its file takes, not
// 6000 bytes a clip. What follows a text's terminator in its field is not kept.
class StoredClip {
 public:
  // The bytes of the record that are not texts.
  static constexpr size_t kNumberBytes = 240;
  static constexpr size_t kTextCount = 6;

  StoredClip() = default;  // what PDInitClipInfo gives: every byte zero
  // Keeps `record`; false, and `stored` untouched, when one of its texts does not end within
  // its field (`field` then names that text: "file", "transition", ...).
  static bool FromRecord(const PDClipRecord& record, StoredClip& stored, const char** field = nullptr);
  void ToRecord(PDClipRecord& record) const;

  // The tail transition's exact length in seconds, kept beside the record's whole seconds
  // (which older readers take); unset when the project has whole seconds only.
  const std::optional<double>& TransitionLength() const { return m_transitionLength; }
  void SetTransitionLength(std::optional<double> seconds) { m_transitionLength = seconds; }

  bool operator==(const StoredClip&) const = default;

 private:
  std::array<uint8_t, kNumberBytes> m_numbers{};
  std::array<std::u16string, kTextCount> m_texts;
  std::optional<double> m_transitionLength;
};

// A length in seconds a project can hold: finite and not negative.
inline bool IsLength(double seconds) { return std::isfinite(seconds) && seconds >= 0.0; }

struct Title {
  std::array<uint8_t, PD_ENCODE_BLOCK_BYTES> encodeBlock{};
  std::vector<StoredClip> clips;
};

struct Project {
  std::vector<Title> titles;
  PDBurnerRecord burner{};
  std::u16string menuXml;
};

// A clip record's defaults: what PDInitClipInfo gives, and what a loaded clip's bytes that no
// field names come back as.
inline void InitClipRecord(PDClipRecord& clip) { std::memset(&clip, 0, sizeof clip); }

// True when the two hold the same titles, clip records, burner record and menu text.
bool SameProject(const Project& a, const Project& b);

// The file's bytes for the project. Every text of the records must end within its field (the
// entry points check that when a record comes in). `programFolder` (absolute, no trailing "/")
// is the program folder the menu's paths are relative to: the file records it beside the menu.
std::string WriteProject(const Project& project, std::string_view programFolder);

struct ReadOutcome {
  enum class Kind { Read, Damaged, Newer } kind = Kind::Damaged;
  // Damaged: what and where ("line 12, column 5: ...", "line 9: clip 3 of title 2 has no file").
  std::string what;
  // Newer: the file's format.
  long long format = 0;
};

// Reads a project file's bytes into `project` (replaced only when the outcome is Read).
// Refuses: text that is not well-formed XML, a document type, another root than
// <BrantwellProject>, a missing, non-numeric or out-of-range field, a text longer than its
// record field, more than PD_MAX_TITLES titles or PD_MAX_CLIPS clips in a title, and a newer
// format. Unknown attributes and elements are ignored. The menu's paths inside the program folder
// the file was saved from are read as the same places inside `programFolder` (see
// MoveMenuPaths); an empty `programFolder` reads them as they stand.
ReadOutcome ReadProject(std::string_view bytes, Project& project, std::string_view programFolder);

// The menu text with every attribute value that names the folder `from` or a path inside it
// naming the same place inside `to` instead; the text unchanged when it is not XML or names
// nothing inside `from`.
std::u16string MoveMenuPaths(const std::u16string& menu, std::string_view from, std::string_view to);

// The text of a record field of `units` units, up to its terminator; false when the field holds
// no terminator.
bool FieldText(const char16_t* field, size_t units, std::u16string& text);

}  // namespace engines::project
