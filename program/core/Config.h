#pragma once

// TConfig binds an INI file name to the INI routines; each operation forwards to the routine
// of the same kind with FileName in front. Section is a default stored with the record; the
// operations take their section as an argument. A value record: copy it freely (copies share
// the values kept in memory, below).
//
// The file is parsed once and kept by the kernel's profile functions, which read it again only
// when it changed on disk; every write goes through to the file.
//
// Values the file refuses stay in memory (for the file they were meant for: a record given
// another FileName starts afresh): a write that the file refuses is kept (reads of this
// run see it) and raises EIniWriteError as ever; after KeepInMemory, writes go to memory only
// and raise nothing, so a program whose settings cannot be saved runs on with them for the
// session. SetForSession puts a value in memory without writing it. A write that reaches the
// file drops what memory held for that key or section.
//
// AppConfig is the program's settings file. Start-up sets its FileName (the program's path
// with ".ini"); it is flushed when the library unloads. It is used on the GUI thread.

#include <memory>

#include "program/core/IniUtils.h"

struct TConfigMemory;

struct TConfig {
  WideString FileName;
  WideString Section;

  void Create(const WideString& fileName, const WideString& section);
  void Close();
  // IniFlush, only when FileName is set.
  void Flush();
  void EraseSection(const WideString& section);
  bool ValueExists(const WideString& section, const WideString& key);
  WideString ReadString(const WideString& section, const WideString& key, const WideString& defaultValue);
  AnsiString ReadStringA(const AnsiString& section, const AnsiString& key, const AnsiString& defaultValue);
  AnsiString ReadAnsiString(const AnsiString& section, const AnsiString& key, const AnsiString& defaultValue);
  int ReadInteger(const WideString& section, const WideString& key, int defaultValue);
  double ReadFloat(const WideString& section, const WideString& key, double defaultValue);
  void WriteString(const WideString& section, const WideString& key, const WideString& value);
  void WriteStringA(const AnsiString& section, const AnsiString& key, const AnsiString& value);
  void WriteBool(const WideString& section, const WideString& key, bool value);
  void WriteDateTime(const WideString& section, const WideString& key, TDateTime value);

  // A value for this run only: reads see it and the file keeps its own, until a write of the
  // key reaches the file.
  void SetForSession(const WideString& section, const WideString& key, const WideString& value);
  // From now on writes stay in memory and nothing is written to the file.
  void KeepInMemory();
  bool KeepsInMemory() const;
  // Why the file refused its first write ("Access is denied", "it is a folder" ...); empty
  // while the file took every write.
  AnsiString RefusalReason() const;

 private:
  // The memory, made afresh when FileName names another file than the one it belongs to.
  TConfigMemory& Memory();
  // The memory when it belongs to FileName, else null.
  const TConfigMemory* Held() const;
  template <typename Write>
  void WriteThrough(const WideString& section, const WideString& key, const WideString& value, Write write);

  std::shared_ptr<TConfigMemory> FMemory;
};

extern TConfig AppConfig;
