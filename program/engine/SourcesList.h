#pragma once

// TFileSourcesList: the source list, the small INI file that carries the user's imported
// sources from one run to the next. The main window writes every library item into it when
// it closes and reads them back at the next start.
//
// The file is "QuorrinSource.ini" in the documents folder + "System"/"name" + "/". Its text
// is UTF-8 with CR LF lines: "[SourcesFile]", "Count=n", then for each source i the 19 lines
// "FileName<i>=" ... "dwHighDateTime<i>=" in the order of TSourceData. Decimal numbers are
// written with "." and read with "." or ",". Reading never fails: a missing file, section,
// key or a value that is not a number reads as zero or empty. A write builds the whole text,
// writes it to a new file beside the list and renames that over the list, so a failed write
// leaves the previous list whole.
//
// A list that is there but cannot be read (larger than kMaxFileBytes, no permission, an I/O
// error, a FIFO, a device or a folder under its name) reads as empty, and from the first read
// that found it so, this object never replaces the file: it still holds the sources of earlier
// runs, which the library could not take in.
//
// The object keeps no copy of the data: every read goes to the file. GUI thread (any one
// thread at a time).

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "program/engine/MediaInfo.h"
#include "rtl/SysTypes.h"

struct TSourceData {
  WideString FileName;
  WideString ThumbnailName;
  TVideoInfo VideoInfo{};
  TAudioInfo AudioInfo{};  // its reserved word is not stored
  uint32_t dwLowDateTime = 0;
  uint32_t dwHighDateTime = 0;
};

using TSourceDataArray = std::vector<TSourceData>;

// The text functions (SourcesListText.cpp) touch no file; any thread.
// The keys and values of the section "SourcesFile" of a source list's text: keys in lower
// case (keys and section names match in any letter case), the first of a repeated key kept.
using TSourcesListValues = std::map<std::string, std::string, std::less<>>;
TSourcesListValues ParseSourcesList(std::string_view text);
// "Count" of the section; 0 when missing, not a number or negative.
int32_t SourcesListCount(const TSourcesListValues& values);
// The record of entry `index`; all zero (empty texts) for an index outside 0 .. Count - 1.
TSourceData SourcesListRecord(const TSourcesListValues& values, int32_t index);
// Every entry below Count that names a file, in index order.
TSourceDataArray SourcesListRecords(const TSourcesListValues& values);
// The text WriteSources saves for `sources`.
std::string FormatSourcesList(const TSourceDataArray& sources);
// The text without the section "SourcesFile"; every other line kept as it was.
std::string RemoveSourcesSection(std::string_view text);

class TFileSourcesList {
 public:
  static constexpr const char16_t* kFileName = u"QuorrinSource.ini";

  // The list in documentsFolder (with a trailing delimiter) + "System"/"name" + "/"; that
  // folder is made, with every level it lacks, when missing. The file need not exist.
  explicit TFileSourcesList(const WideString& documentsFolder);
  TFileSourcesList(const TFileSourcesList&) = delete;
  TFileSourcesList& operator=(const TFileSourcesList&) = delete;

  const WideString& FileName() const { return FFileName; }

  int32_t GetCount() const;
  TSourceData ReadSourceData(int32_t Index) const;
  // Every stored source in order, read in one pass over the file.
  TSourceDataArray ReadSources() const;
  // Replaces the file's content with the list of `Sources`. A source whose path or thumbnail
  // holds a line break cannot be told apart from the lines around it and is left out.
  // The folder is made again when it went away. Raises EFCreateError naming the file and why
  // when it cannot be written, or when it is there but cannot be read now or could not be
  // at an earlier read; the file then stays as it is.
  void WriteSources(const TSourceDataArray& Sources);
  // Removes the section "SourcesFile" (the same replacement as a write, refused as a write is).
  void EraseSources();

  // Why the list could not be read ("it is larger than 64 MiB", "Permission denied"), from
  // the first read that found it there and unreadable; empty while every read could read it
  // (or found no list). Once set, writes are refused.
  const std::string& UnreadableReason() const { return FUnreadableReason; }

  // Only a regular file of at most this size is read as the list; anything else (a FIFO, a
  // device, a folder, a larger file) reads as an empty list.
  static constexpr size_t kMaxFileBytes = size_t{64} << 20;

 private:
  // The file's text; a missing file is an empty list. False with the reason otherwise, which
  // is also kept as UnreadableReason when it is the first.
  bool ReadText(std::string& text, std::string& reason) const;
  std::string ReadText() const;
  // Raises EFCreateError when the file is there and cannot be read, or could not be before.
  void RefuseUnreadable(std::string* text) const;
  void ReplaceText(const std::string& text);

  WideString FFileName;
  // Set by a read (reads are const: what they find about the file is not the list's data).
  mutable std::string FUnreadableReason;
};
