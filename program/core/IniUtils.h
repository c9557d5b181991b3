#pragma once

// INI routines: one value at a time straight through the kernel's private-profile functions,
// with no cache and no open file kept between calls. Any thread may call them; the kernel
// serialises access to the files.
//
// Values are text: integers in decimal (or hexadecimal after "0x" or "$"), Booleans "0" and
// "1", floats with the locale's decimal separator, date-times in the default date-time text.
// Reading never fails: a missing file, section or key, or a value that does not convert,
// gives the default. Values and key lists are read whole, however long. Writing raises
// EIniWriteError "Unable to write to <file>" when the system refuses.

#include <string>
#include <vector>

#include "rtl/Exceptions.h"
#include "rtl/SysTypes.h"

class TStrings;

// What the INI writes raise when the system refuses: the message is "Unable to write to
// <file>"; ErrorCode is the system's error and Reason() says why in words ("it is a folder",
// "it is larger than 64 MiB", or the system's text for the error).
class EIniWriteError : public Exception {
 public:
  EIniWriteError(const AnsiString& fileName, unsigned errorCode);
  const AnsiString& FileName() const { return FFileName; }
  unsigned ErrorCode() const { return FErrorCode; }
  const AnsiString& Reason() const { return FReason; }

 private:
  AnsiString FFileName;
  unsigned FErrorCode;
  AnsiString FReason;
};

WideString IniReadString(const WideString& fileName, const WideString& section, const WideString& key,
                         const WideString& defaultValue);
AnsiString IniReadAnsiString(const AnsiString& fileName, const AnsiString& section, const AnsiString& key,
                             const AnsiString& defaultValue);
AnsiString IniReadStringA(const AnsiString& fileName, const AnsiString& section, const AnsiString& key,
                          const AnsiString& defaultValue);
int IniReadInteger(const WideString& fileName, const WideString& section, const WideString& key, int defaultValue);
double IniReadFloat(const WideString& fileName, const WideString& section, const WideString& key,
                    double defaultValue);

// The conversions of IniReadInteger and IniReadFloat, for a text already read.
int IniIntegerOf(AnsiString text, int defaultValue);
double IniFloatOf(const AnsiString& text, double defaultValue);

void IniWriteString(const WideString& fileName, const WideString& section, const WideString& key,
                    const WideString& value);
// Returns the system's non-zero result.
int IniWriteAnsiString(const AnsiString& fileName, const AnsiString& section, const AnsiString& key,
                       const AnsiString& value);
int IniWriteStringA(const AnsiString& fileName, const AnsiString& section, const AnsiString& key,
                    const AnsiString& value);
void IniWriteBool(const WideString& fileName, const WideString& section, const WideString& key, bool value);
void IniWriteDateTime(const WideString& fileName, const WideString& section, const WideString& key,
                      TDateTime value);

// The key names of a section, in file order; empty for a missing file or section.
std::vector<AnsiString> IniReadSectionKeys(const WideString& fileName, const WideString& section);
std::vector<AnsiString> IniReadSectionKeysA(const AnsiString& fileName, const AnsiString& section);
// The same into a string list: it is cleared (in one update) and filled with the key names;
// a missing file or section, or a section without keys, leaves it empty.
void IniReadSection(const WideString& fileName, const WideString& section, TStrings& list);
void IniReadSectionA(const AnsiString& fileName, const AnsiString& section, TStrings& list);
// True when the section holds the key, whatever its letter case.
bool IniValueExists(const WideString& fileName, const WideString& section, const WideString& key);
void IniEraseSection(const WideString& fileName, const WideString& section);
// Asks the system to write any cached copy of the file; the result is ignored.
void IniFlush(const WideString& fileName);
