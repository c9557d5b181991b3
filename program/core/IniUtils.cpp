/*
 * Implements the INI routines over the kernel's private-profile calls. Every read passes through
 * ReadWhole, which repeats the call with a bigger buffer until the text fits, and each write the
 * system refuses raises EIniWriteError. Key lists come back zero-separated; SplitList cuts them
 * into names, and FillList copies those into a string list. Integer and float reads fetch the text
 * with an empty default and then convert it, so a missing key and an unconvertible value both give
 * the caller's default.
 */
#include "program/core/IniUtils.h"

#include "platform/kernel/Profile.h"
#include "platform/kernel/RegularFile.h"
#include "platform/kernel/Unicode.h"
#include "rtl/DateTime.h"
#include "rtl/Exceptions.h"
#include "rtl/Numbers.h"
#include "rtl/Strings.h"
#include "rtl/SysErrors.h"
#include "vcl/StringList.h"

namespace {

// Starting sizes of the read buffers, in characters with the terminator. A read that fills
// its buffer is repeated with a bigger one, so nothing is cut.
constexpr DWORD kWideValueChars = 4096;
constexpr DWORD kAnsiValueBytes = 2048;
// Key lists start at 16384 bytes; the wide reader asks for half as many characters, which is the
// same number of bytes.
constexpr DWORD kKeyListBytes = 16384;

// GetLastError is read as the argument, before the exception's constructor makes other calls that
// could change it.
[[noreturn]] void RaiseWriteError(const AnsiString& fileName) { throw EIniWriteError(fileName, GetLastError()); }

// The reason a file was not written, in words: what the path names when that is the cause,
// otherwise the system's text.
AnsiString WriteFailureReason(const AnsiString& fileName, unsigned errorCode) {
  platform::FileRefusal refusal;
  // A size refusal is worded from the limit. Otherwise, a path refused as not a regular file with
  // a text starting "it is ", such as "it is a folder", gives that text. Failing both, the system
  // message is used, with trailing periods, spaces and line breaks stripped.
  if (errorCode == ERROR_FILE_TOO_LARGE) return "it is larger than " + platform::SizeLimitText(platform::kMaxProfileFileBytes);
  if (!platform::IsRegularFile(fileName, refusal) && refusal.text.rfind("it is ", 0) == 0) return refusal.text;
  AnsiString text = SysErrorMessage(errorCode);
  while (!text.empty() && (text.back() == '.' || text.back() == ' ' || text.back() == '\n' || text.back() == '\r'))
    text.pop_back();
  return text;
}

// Reads through `read(buffer, size)`, which follows GetPrivateProfileString's rules: a value
// that does not fit returns size - 1 (size - 2 for a list), so a result that reaches that
// mark may have been cut and is read again with a buffer four times the size.
template <typename Char, typename Read>
std::basic_string<Char> ReadWhole(DWORD initialSize, DWORD cutMark, Read read) {
  std::basic_string<Char> buffer;
  // Sizes grow fourfold from the start. Worked example: a 5000-character value with a start of
  // 4096 and a mark of 1 first returns 4095, which is not below 4095, so it is read again at 16384
  // and returns 5000. At 1<<24 or more, the last read is kept as it is.
  for (DWORD size = initialSize;; size *= 4) {
    buffer.assign(size, Char(0));
    const DWORD length = read(buffer.data(), size);
    if (length < size - cutMark || size >= (1u << 24)) {
      buffer.resize(length);
      return buffer;
    }
  }
}

// Splits a zero-separated list ending with an empty name.
template <typename Char>
std::vector<std::basic_string<Char>> SplitList(const std::basic_string<Char>& list) {
  std::vector<std::basic_string<Char>> names;
  size_t start = 0;
  // Stops at the first empty name, which ends the list; a list without a final zero still yields
  // its last name.
  while (start < list.size() && list[start] != 0) {
    size_t end = list.find(Char(0), start);
    if (end == std::basic_string<Char>::npos) end = list.size();
    names.emplace_back(list, start, end - start);
    start = end + 1;
  }
  return names;
}

}  // namespace

// The reason is built in the constructor from the same code, so every raise carries it.
EIniWriteError::EIniWriteError(const AnsiString& fileName, unsigned errorCode)
    : Exception(Format("Unable to write to %s", {fileName})),
      FFileName(fileName),
      FErrorCode(errorCode),
      FReason(WriteFailureReason(fileName, errorCode)) {}

WideString IniReadString(const WideString& fileName, const WideString& section, const WideString& key,
                         const WideString& defaultValue) {
  // Cut mark 1, because a single value that does not fit comes back as size - 1.
  return ReadWhole<char16_t>(kWideValueChars, 1, [&](char16_t* buffer, DWORD size) {
    return GetPrivateProfileStringW(section.c_str(), key.c_str(), defaultValue.c_str(), buffer, size,
                                    fileName.c_str());
  });
}

AnsiString IniReadAnsiString(const AnsiString& fileName, const AnsiString& section, const AnsiString& key,
                             const AnsiString& defaultValue) {
  return ReadWhole<char>(kAnsiValueBytes, 1, [&](char* buffer, DWORD size) {
    return GetPrivateProfileStringA(section.c_str(), key.c_str(), defaultValue.c_str(), buffer, size,
                                    fileName.c_str());
  });
}

AnsiString IniReadStringA(const AnsiString& fileName, const AnsiString& section, const AnsiString& key,
                          const AnsiString& defaultValue) {
  return IniReadAnsiString(fileName, section, key, defaultValue);
}

int IniIntegerOf(AnsiString text, int defaultValue) {
  // Turns the 0x prefix into $, the hexadecimal prefix TryStrToInt reads, so "0x1F" becomes "$1F",
  // which is 31. A bare "0x" has only two characters, is left as it is and falls back to the
  // default.
  if (text.size() >= 3 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.replace(0, 2, "$");
  Integer value = 0;
  if (text.empty() || !TryStrToInt(text, value)) return defaultValue;
  return value;
}

double IniFloatOf(const AnsiString& text, double defaultValue) {
  double value = 0;
  if (text.empty() || !TryStrToFloat(text, value)) return defaultValue;
  return value;
}

int IniReadInteger(const WideString& fileName, const WideString& section, const WideString& key, int defaultValue) {
  // With an empty default, a missing key and an empty value both reach IniIntegerOf empty, and
  // both give defaultValue.
  return IniIntegerOf(WideToUTF8(IniReadString(fileName, section, key, u"")), defaultValue);
}

double IniReadFloat(const WideString& fileName, const WideString& section, const WideString& key,
                    double defaultValue) {
  return IniFloatOf(WideToUTF8(IniReadString(fileName, section, key, u"")), defaultValue);
}

void IniWriteString(const WideString& fileName, const WideString& section, const WideString& key,
                    const WideString& value) {
  if (!WritePrivateProfileStringW(section.c_str(), key.c_str(), value.c_str(), fileName.c_str()))
    RaiseWriteError(WideToUTF8(fileName));
}

int IniWriteAnsiString(const AnsiString& fileName, const AnsiString& section, const AnsiString& key,
                       const AnsiString& value) {
  const BOOL result = WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), fileName.c_str());
  if (!result) RaiseWriteError(fileName);
  return result;
}

int IniWriteStringA(const AnsiString& fileName, const AnsiString& section, const AnsiString& key,
                    const AnsiString& value) {
  return IniWriteAnsiString(fileName, section, key, value);
}

void IniWriteBool(const WideString& fileName, const WideString& section, const WideString& key, bool value) {
  // Booleans are stored as "1" and "0".
  IniWriteString(fileName, section, key, value ? u"1" : u"0");
}

void IniWriteDateTime(const WideString& fileName, const WideString& section, const WideString& key,
                      TDateTime value) {
  // Stored in DateTimeToStr's text, so reading it back depends on that same format.
  IniWriteString(fileName, section, key, UTF8ToWide(DateTimeToStr(value)));
}

std::vector<AnsiString> IniReadSectionKeys(const WideString& fileName, const WideString& section) {
  // A null key makes the call return all key names of the section, zero-separated and ending in an
  // extra zero, hence cut mark 2.
  const std::u16string list = ReadWhole<char16_t>(kKeyListBytes / 2, 2, [&](char16_t* buffer, DWORD size) {
    return GetPrivateProfileStringW(section.c_str(), nullptr, nullptr, buffer, size, fileName.c_str());
  });
  std::vector<AnsiString> keys;
  for (const std::u16string& name : SplitList(list)) keys.push_back(WideToUTF8(name));
  return keys;
}

std::vector<AnsiString> IniReadSectionKeysA(const AnsiString& fileName, const AnsiString& section) {
  const std::string list = ReadWhole<char>(kKeyListBytes, 2, [&](char* buffer, DWORD size) {
    return GetPrivateProfileStringA(section.c_str(), nullptr, nullptr, buffer, size, fileName.c_str());
  });
  return SplitList(list);
}

namespace {

// Clear and the adds share one BeginUpdate; EndUpdate also runs when an exception passes, so the
// list is not left in update mode.
void FillList(TStrings& list, const std::vector<AnsiString>& keys) {
  list.BeginUpdate();
  try {
    list.Clear();
    for (const AnsiString& key : keys) list.Add(key);
  } catch (...) {
    list.EndUpdate();
    throw;
  }
  list.EndUpdate();
}

}  // namespace

void IniReadSection(const WideString& fileName, const WideString& section, TStrings& list) {
  FillList(list, IniReadSectionKeys(fileName, section));
}

void IniReadSectionA(const AnsiString& fileName, const AnsiString& section, TStrings& list) {
  FillList(list, IniReadSectionKeysA(fileName, section));
}

// Compares the UTF-8 names without regard to letter case, and reads the whole key list on each
// call.
bool IniValueExists(const WideString& fileName, const WideString& section, const WideString& key) {
  const AnsiString wanted = WideToUTF8(key);
  for (const AnsiString& name : IniReadSectionKeys(fileName, section))
    if (AnsiSameText(name, wanted)) return true;
  return false;
}

// A null key deletes the whole section.
void IniEraseSection(const WideString& fileName, const WideString& section) {
  if (!WritePrivateProfileStringW(section.c_str(), nullptr, nullptr, fileName.c_str()))
    RaiseWriteError(WideToUTF8(fileName));
}

// All nulls except the file name ask the system to flush its cached copy; the result is not
// checked.
void IniFlush(const WideString& fileName) { WritePrivateProfileStringW(nullptr, nullptr, nullptr, fileName.c_str()); }
