// The source list file: its place, reading it whole, and replacing it through a new file.

#include "program/engine/SourcesList.h"

#include <algorithm>

#include "platform/kernel/FileApi.h"
#include "platform/kernel/KernelObject.h"
#include "platform/kernel/RegularFile.h"
#include "platform/kernel/WinError.h"
#include "program/core/Config.h"
#include "program/core/WideFileUtils.h"
#include "program/core/WritableFolders.h"
#include "rtl/Exceptions.h"
#include "rtl/Format.h"
#include "rtl/Strings.h"
#include "rtl/SysErrors.h"

namespace {

class TFileHandle {
 public:
  explicit TFileHandle(HANDLE handle) : m_handle(handle) {}
  ~TFileHandle() {
    if (Valid()) CloseHandle(m_handle);
  }
  TFileHandle(const TFileHandle&) = delete;
  TFileHandle& operator=(const TFileHandle&) = delete;
  bool Valid() const { return m_handle != INVALID_HANDLE_VALUE && m_handle != nullptr; }
  HANDLE Get() const { return m_handle; }
  // Closes now; false when the close failed.
  bool Close() {
    const bool ok = !Valid() || CloseHandle(m_handle);
    m_handle = INVALID_HANDLE_VALUE;
    return ok;
  }

 private:
  HANDLE m_handle;
};

}  // namespace

TFileSourcesList::TFileSourcesList(const WideString& documentsFolder) {
  const WideString folder =
      WideIncludeTrailingBackslash(documentsFolder + AppConfig.ReadString(u"System", u"name", u""));
  // A home never used before has no documents folder yet either. What cannot be made here
  // is reported by the first write.
  AnsiString ignored;
  MakeFolder(folder, ignored);
  FFileName = folder + kFileName;
}

bool TFileSourcesList::ReadText(std::string& text, std::string& reason) const {
  platform::FileRefusal refusal;
  if (platform::ReadRegularFile(WideToUTF8(FFileName), kMaxFileBytes, text, refusal)) return true;
  // A list not made yet is an empty one.
  if (refusal.error == ERROR_FILE_NOT_FOUND || refusal.error == ERROR_PATH_NOT_FOUND) return true;
  reason = refusal.text;
  if (FUnreadableReason.empty()) FUnreadableReason = reason;
  return false;
}

std::string TFileSourcesList::ReadText() const {
  std::string text, reason;
  ReadText(text, reason);
  return text;
}

void TFileSourcesList::RefuseUnreadable(std::string* text) const {
  // A list this object could not read once holds sources the library never took in: it is not
  // replaced even when it reads again now.
  std::string current, reason;
  const bool readable = ReadText(current, reason);
  if (readable && FUnreadableReason.empty()) {
    if (text) *text = std::move(current);
    return;
  }
  throw EFCreateError(
      Format("Cannot write the source list \"%s\" over a file it cannot read (%s): the file is kept as it is",
             {WideToUTF8(FFileName), readable ? FUnreadableReason : reason}));
}

int32_t TFileSourcesList::GetCount() const { return SourcesListCount(ParseSourcesList(ReadText())); }

TSourceData TFileSourcesList::ReadSourceData(int32_t Index) const {
  return SourcesListRecord(ParseSourcesList(ReadText()), Index);
}

TSourceDataArray TFileSourcesList::ReadSources() const { return SourcesListRecords(ParseSourcesList(ReadText())); }

void TFileSourcesList::WriteSources(const TSourceDataArray& Sources) {
  RefuseUnreadable(nullptr);
  ReplaceText(FormatSourcesList(Sources));
}

void TFileSourcesList::EraseSources() {
  // What else the file holds is kept.
  std::string text;
  RefuseUnreadable(&text);
  ReplaceText(RemoveSourcesSection(text));
}

void TFileSourcesList::ReplaceText(const std::string& text) {
  // The folder may have gone since the list was opened, or could not be made then.
  const WideString folder = WideExtractFileDir(FFileName);
  if (AnsiString reason; !MakeFolder(folder, reason))
    throw EFCreateError(Format("Cannot write the source list \"%s\": its folder \"%s\" cannot be used (%s)",
                               {WideToUTF8(FFileName), WideToUTF8(folder), reason}));
  const WideString temporary = FFileName + u".new";
  auto fail = [&](DWORD error) {
    DeleteFileW(temporary.c_str());
    throw EFCreateError(Format("Cannot write the source list \"%s\": %s",
                               {WideToUTF8(FFileName), SysErrorMessage(error)}));
  };
  {
    TFileHandle file(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                 nullptr));
    if (!file.Valid()) fail(GetLastError());
    size_t done = 0;
    while (done < text.size()) {
      const DWORD chunk = static_cast<DWORD>(std::min<size_t>(text.size() - done, 1u << 30));
      DWORD written = 0;
      if (!WriteFile(file.Get(), text.data() + done, chunk, &written, nullptr) || written == 0) fail(GetLastError());
      done += written;
    }
    // The new list is on disk before it replaces the old one.
    if (!FlushFileBuffers(file.Get())) fail(GetLastError());
    if (!file.Close()) fail(GetLastError());
  }
  if (!MoveFileExW(temporary.c_str(), FFileName.c_str(), MOVEFILE_REPLACE_EXISTING)) fail(GetLastError());
}
