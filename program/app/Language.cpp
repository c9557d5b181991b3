/*
 * Finds, loads and switches the program's language files, and loads skins. InitLanguage and
 * ChooseLanguage both go through the language engine and the "System"/"DefLanguage" setting.
 * Start-up loads the stored name, with English as the fallback. A menu choice loads and stores a
 * new name unless it names the language already in use. LanguageFiles lists the .dat files of the
 * Languages folder with their display names. LanguageFileOf uses that list so a file name and its
 * display name count as one language.
 */
#include "program/app/Language.h"

#include <algorithm>
#include <sstream>
#include <string>

#include "platform/kernel/FileApi.h"
#include "platform/kernel/RegularFile.h"

#include "platform/kernel/Unicode.h"
#include "program/core/Config.h"
#include "program/core/LogFile.h"
#include "program/core/WideFileUtils.h"
#include "program/engine/LanguageEngine.h"
#include "program/skin/FSSkinEngine.h"
#include "program/skin/SkinSystemColors.h"
#include "rtl/Strings.h"

bool InitLanguage() {
  MLInit(u"Languages\\*.dat");
  AnsiString name = AppConfig.ReadStringA("System", "DefLanguage", "");
  if (name.empty()) name = kDefaultLanguage;
  // A non-zero result from the engine counts as loaded.
  if (MLLoadLanguageResByName(UTF8ToWide(name).c_str()) != 0) return true;
  if (name == kDefaultLanguage) return false;
  WriteLog("The language \"" + name + "\" could not be loaded; English is used instead");
  return MLLoadLanguageResByName(UTF8ToWide(AnsiString(kDefaultLanguage)).c_str()) != 0;
}

namespace {

// "Name" of a language file's [Language] section; empty when it gives none.
AnsiString DisplayNameInFile(const AnsiString& path) {
  // As the language engine reads it: a regular file of a language file's size.
  std::string content;
  platform::FileRefusal refusal;
  // A file over 16 << 20 bytes (16 MiB), or one refused for any other reason, gives no display
  // name.
  if (!platform::ReadRegularFile(path, size_t{16} << 20, content, refusal)) return {};
  std::istringstream in(content);
  std::string line;
  bool inLanguage = false;
  while (std::getline(in, line)) {
    const AnsiString trimmed = Trim(AnsiString(line));
    if (!trimmed.empty() && trimmed[0] == '[') {
      // Every section header resets the flag, so "Name" counts only between "[Language]" and the
      // next header. Header case is ignored.
      inLanguage = SameText(trimmed, "[Language]");
      continue;
    }
    const size_t equals = trimmed.find('=');
    // The first match wins, trimmed on both sides: " Name = Deutsch " yields "Deutsch".
    if (inLanguage && equals != AnsiString::npos && SameText(Trim(trimmed.substr(0, equals)), "Name"))
      return Trim(trimmed.substr(equals + 1));
  }
  return {};
}

// The file a language name stands for (its file name or display name, letter case aside); the
// name itself when no file has it.
AnsiString LanguageFileOf(const AnsiString& name) {
  for (const TLanguageFile& file : LanguageFiles())
    if (SameText(name, file.FileName) || SameText(name, file.DisplayName)) return file.FileName;
  return name;
}

}  // namespace

std::vector<TLanguageFile> LanguageFiles() {
  WideString folder, ignored;
  WideGetAppPaths(u"Languages", u"", folder, ignored);
  std::vector<AnsiString> paths;
  WIN32_FIND_DATAW data{};
  HANDLE find = FindFirstFileW((WideIncludeTrailingBackslash(folder) + u"*.dat").c_str(), &data);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        paths.push_back(WideToUTF8(WideIncludeTrailingBackslash(folder) + WideString(data.cFileName)));
    } while (FindNextFileW(find, &data));
    FindClose(find);
  }
  // The paths share one folder, so sorting them puts the list in file-name order.
  std::sort(paths.begin(), paths.end());
  std::vector<TLanguageFile> files;
  for (const AnsiString& path : paths) {
    // A FIFO or a device among the files is no language.
    platform::FileRefusal refusal;
    if (!platform::IsRegularFile(path, refusal)) continue;
    const AnsiString fileName = WideToUTF8(WideExtractFileName(UTF8ToWide(path)));
    TLanguageFile file;
    // The name is cut at its last dot, so "Deutsch.dat" gives "Deutsch".
    file.FileName = fileName.substr(0, fileName.rfind('.'));
    file.DisplayName = DisplayNameInFile(path);
    if (file.DisplayName.empty()) file.DisplayName = file.FileName;
    files.push_back(std::move(file));
  }
  return files;
}

AnsiString LanguageOfCaption(const AnsiString& caption) {
  const size_t paren = caption.find('(');
  if (paren != AnsiString::npos) return caption.substr(0, paren);
  // A caption that starts with "(" gives an empty name.
  return !caption.empty() && caption[0] == '&' ? caption.substr(1) : caption;
}

bool ChooseLanguage(const AnsiString& caption) {
  const AnsiString name = LanguageOfCaption(caption);
  AnsiString current = AppConfig.ReadStringA("System", "DefLanguage", "");
  if (Trim(current).empty()) current = kDefaultLanguage;
  // Both sides go through LanguageFileOf. So picking the display name of the stored file name, or
  // the reverse, counts as no change.
  if (SameText(LanguageFileOf(name), LanguageFileOf(Trim(current)))) return false;
  // The name is stored whether or not the engine loads it. When it does not load, InitLanguage
  // falls back to English at the next start.
  MLLoadLanguageResByName(UTF8ToWide(name).c_str());
  AppConfig.WriteStringA("System", "DefLanguage", name);
  return true;
}

bool LoadDefaultSkin() { return LoadSkin(AppConfig.ReadStringA("System", "DefSkin", "Default")); }

bool LoadSkin(const AnsiString& SkinName) {
  const AnsiString skinsFolder = AppConfig.ReadStringA("System", "SkinPath", "Skin");
  WideString folder, ignored;
  WideGetAppPaths(UTF8ToWide(skinsFolder), u"", folder, ignored);
  // The skin folder is the skins folder plus SkinName. With an empty name it is the skins folder
  // itself, ending in a backslash.
  const WideString skinFolder = WideIncludeTrailingBackslash(folder) + UTF8ToWide(SkinName);
  const AnsiString path = WideToUTF8(skinFolder);
  SkinEngine->SetSkinPath(path);
  // The three parts load in this order from the folder set just above. Then the system colours are
  // read from that same folder.
  SkinEngine->LoadSkinFile("Controls");
  SkinEngine->LoadSkinFile("Pictures");
  SkinEngine->LoadSkinFile("SkinForm");
  ApplySkinSystemColors(path);
  return !SkinName.empty();
}
