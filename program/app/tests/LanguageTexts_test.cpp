// The shipped English texts against the program: every key a source file hands to the text
// lookup has an English text, the texts that are formats take exactly the arguments their
// callers pass (in that order), and no other text holds a format specifier. And the start-up's
// choice of language: the stored one, or English when that one does not load.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "program/app/Language.h"
#include "program/core/Config.h"
#include "program/engine/LanguageEngine.h"
#include "rtl/Exceptions.h"
#include "rtl/Format.h"
#include "rtl/Strings.h"

namespace {

namespace fs = std::filesystem;

// Reads the whole file as bytes; a file that cannot be opened gives an empty string.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The language file of the source tree: its keys are read from here, while LanguageText looks
// texts up in the copy under the build folder loaded by ShippedTexts, so the two must agree.
const fs::path kEnglish = fs::path(BRANTWELL_SOURCE_DIR) / "resources" / "Languages" / "EngLish.dat";

// English loaded from the built program folder for each test.
class ShippedTexts : public ::testing::Test {
 protected:
  // Whatever language an earlier test left loaded is closed; English is loaded from the build
  // folder's Languages, and a load result other than 1 stops the test.
  void SetUp() override {
    MLClose();
    MLInit((UTF8ToWide(AnsiString(BRANTWELL_BIN_DIR)) + u"/Languages/*.dat").c_str());
    ASSERT_EQ(MLLoadLanguageResByName(u"EngLish"), 1);
  }
  void TearDown() override { MLClose(); }
};

// The keys of the language file, in file order.
std::vector<std::string> FileKeys() {
  std::vector<std::string> keys;
  std::istringstream lines(ReadFile(kEnglish));
  std::string line, section;
  const std::regex entry(R"(^\s*([A-Za-z0-9_]+)\s*=)");
  while (std::getline(lines, line)) {
    if (line.rfind("[", 0) == 0) section = line;
    std::smatch match;
    if (section != "[Language]" && std::regex_search(line, match, entry)) keys.push_back(match[1]);
  }
  return keys;
}

// The conversion letters of a format text, in order ("%%" is no conversion).
std::string Conversions(const std::string& text) {
  std::string letters;
  for (size_t at = text.find('%'); at != std::string::npos; at = text.find('%', at + 1)) {
    if (at + 1 < text.size() && text[at + 1] == '%') {
      ++at;
      continue;
    }
    size_t end = at + 1;
    while (end < text.size() && !std::isalpha(static_cast<unsigned char>(text[end]))) ++end;
    letters += end < text.size() ? text[end] : '?';
  }
  return letters;
}

// The literal keys a source text hands to the program's lookup (LanguageText) or to the
// engine's (MLGetText), and the keys of the formats (LanguageFormat).
std::vector<std::string> KeysLookedUpIn(const std::string& text) {
  static const std::regex call(R"((?:^|[^A-Za-z0-9_])(?:LanguageText|LanguageFormat|MLGetText)\(\s*u"([^"]+)\")");
  std::vector<std::string> keys;
  for (std::sregex_iterator it(text.begin(), text.end(), call), end; it != end; ++it) keys.push_back((*it)[1]);
  return keys;
}

TEST(LanguageKeyScan, FindsTheLiteralKeysOfBothLookups) {
  const std::string source =
      "lbl->SetCaption(LanguageText(u\"Info_Title\"));\n"
      "const char16_t* t = MLGetText( u\"BTN_OK_Caption\");\n"
      "text = LanguageFormat(u\"LBL_Time_Tag\", {used, minutes});\n"
      "FormatLanguageText(u\"INF_UpdateSaved\", u\"default\", {});  // the update window's own texts\n"
      "LanguageText(key);\n";
  // The line of FormatLanguageText and the call with a variable key give nothing, so three keys
  // come out.
  EXPECT_EQ(KeysLookedUpIn(source), (std::vector<std::string>{"Info_Title", "BTN_OK_Caption", "LBL_Time_Tag"}));
}

// emplace keeps the first file found for each key, which is the one named in a failure. Files
// under a tests folder are skipped, so keys only the tests look up need no English text.
TEST_F(ShippedTexts, EveryKeyTheSourcesLookUpHasAnEnglishText) {
  std::map<std::string, std::string> keys;  // key -> a file that uses it
  for (const char* folder : {"program", "tools"}) {
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(BRANTWELL_SOURCE_DIR) / folder)) {
      const fs::path& path = entry.path();
      if (!entry.is_regular_file() || (path.extension() != ".cpp" && path.extension() != ".h")) continue;
      if (path.string().find("/tests/") != std::string::npos) continue;
      for (const std::string& key : KeysLookedUpIn(ReadFile(path)))
        keys.emplace(key, path.lexically_relative(BRANTWELL_SOURCE_DIR).string());
    }
  }
  for (const auto& [key, file] : keys)
    EXPECT_EQ(MLHasText(UTF8ToWide(key).c_str()), 1) << key << " (used in " << file << ") has no English text";
}

// Each table entry gives a format key, the conversion letters its callers pass in order, and
// sample arguments of those kinds. Every key of the language file must either be in the table,
// with exactly those letters and a Format that accepts the samples, or hold no conversion at all.
TEST_F(ShippedTexts, FormatsTakeTheirCallersArgumentsAndNoOtherTextIsAFormat) {
  struct FormatKey {
    const char* key;
    const char* conversions;  // what the callers pass, in order
    TVarRecs arguments;
  };
  const std::vector<FormatKey> formats = {
      {"INF_AllowLeaveEdit_Caption", "ds", {2, AnsiString("Titleset2,Titleset3")}},
      {"INF_AllowLeaveEdit_One", "s", {AnsiString("Titleset2")}},
      {"INF_AllowLeaveEdit_Only", "s", {AnsiString("Titleset1")}},
      {"Info_LoadFiles2", "dd", {3, 12}},
      {"LBL_EncodeTitle_Caption", "ds", {1, AnsiString("3 clips")}},
      {"LBL_EncodeTitleOf_Caption", "dds", {1, 2, AnsiString("1 clip")}},
      {"INF_Clips", "d", {3}},
      {"LBL_Time_Tag", "sd", {AnsiString("12:05"), 122}},
      {"INF_ISOFile_Exists", "s", {AnsiString("/home/me/disc.iso")}},
      {"INF_DVDFolder_Exists", "s", {AnsiString("/home/me/Documents/Brantwell/DVD")}},
      {"INF_NoFileManager", "s", {AnsiString("/home/me/Documents/Brantwell/DVD")}},
      {"INF_DVDFolder_CannotCreate", "ss", {AnsiString("/media/cd/DVD"), AnsiString("Read-only file system")}},
      {"INF_TempFolder_Unsafe", "s", {AnsiString("/home/me/")}},
      {"INF_Folder_NotUsable", "ss", {AnsiString("/usr/share"), AnsiString("this user may not write in it")}},
      {"INF_SnapShot_FailedIn", "ss", {AnsiString("/media/cd/Snapshot/"), AnsiString("the disk that holds it is read-only")}},
      {"INF_FoldersFallBack", "s", {AnsiString("Snapshot folder: ...")}},
      {"INF_ProjectNotOpened", "s", {AnsiString("/home/me/Yesterday.kzm")}},
      {"INF_FoldersFallBackNotKept", "s", {AnsiString("Snapshot folder: ...")}},
      {"INF_SpaceNeededWithTemp", "ss", {AnsiString("4500.00M"), AnsiString("2250.00M")}},
      {"INF_FolderFallBackLine", "ssss",
       {AnsiString("Snapshot folder:"), AnsiString("/home/ann/Documents/Brantwell/Snapshot"),
        AnsiString("this user may not write in it"), AnsiString("/home/me/Documents/Brantwell/Snapshot")}},
      {"INF_SourcesListNotSaved", "s",
       {AnsiString("Cannot write the source list \"/home/me/Documents/Brantwell/QuorrinSource.ini\": Disk full")}},
      {"INF_SourcesListUnreadable", "ss",
       {AnsiString("/home/me/Documents/Brantwell/QuorrinSource.ini"), AnsiString("Permission denied")}},
      {"INF_DiscTooSmallForTitles", "dd", {22500, 4483}},
      {"INF_TitleTooLongForDisc", "ssd", {AnsiString("Titleset1"), AnsiString("10:00:00"), 22500}},
      {"INF_TitleLengthUnusable", "ss", {AnsiString("Titleset2"), AnsiString("inf")}},
      {"INF_ISOFolder_CannotCreate", "ss", {AnsiString("/media/cd/images"), AnsiString("Read-only file system")}},
      {"INF_ISOFolder_CannotWrite", "ss", {AnsiString("/media/cd/images"), AnsiString("Read-only file system")}},
      {"INF_ISOFile_IsFolder", "s", {AnsiString("/home/me/images")}},
      {"INF_ISOFile_NotAFileName", "s", {AnsiString("holiday.iso")}},
      {"INF_DVDFolder_CannotWrite", "ss", {AnsiString("/media/cd/DVD"), AnsiString("Read-only file system")}},
      {"INF_TempFolder_CannotWrite", "ss", {AnsiString("/media/cd/temp/"), AnsiString("Permission denied")}},
      {"INF_MenuCannotBeMade", "s", {AnsiString("cannot render the background of menu page 1: the picture '/home/me/sea.jpg' does not exist")}},
      {"INF_HelpFile_Missing", "s", {AnsiString("/opt/brantwell/User Guide.html")}},
      {"INF_BurnDVDfaild", "s", {AnsiString("/home/me/.cache/BrantwellTemp/")}},
      {"INF_Restart_Burn_DVD", "d", {2}},
      {"INF_Shutdown_Prompt", "d", {60}},
      {"FD_NoSuchFolder", "s", {AnsiString("/home/me/Videos/old")}},
      {"FD_CannotCreateFolder", "ss", {AnsiString("New Folder"), AnsiString("Permission denied")}},
      {"FD_CannotRenameFolder", "ss", {AnsiString("Holiday"), AnsiString("File exists")}},
      {"FontDlg_SizeRange", "dd", {8, 72}},
      {"INF_ProjectSaveFailed", "s", {AnsiString("cannot write '/home/me/a.kzm': No space left on device")}},
      {"INF_ProjectLoadFailed", "s", {AnsiString("'/home/me/a.kzm', line 12, column 5: clip 3 of title 2 has no file")}},
      {"INF_ProjectClipName", "dd", {3, 2}},
      {"INF_ProjectPathTooLong", "s", {AnsiString("Clip 3 of title 2")}},
      {"INF_ProjectTransitionTooLong", "s", {AnsiString("Clip 3 of title 2")}},
      {"INF_ProjectClipRefused", "s", {AnsiString("Clip 3 of title 2")}},
      {"INF_ProjectBurnTextTooLong", "s", {AnsiString("/home/me/disc.iso")}},
      {"INF_ProjectMenuUnread", "s", {AnsiString("the menu XML is damaged: the menu was written by a newer version")}},
      {"INF_ProjectMenuReplace", "s", {AnsiString("/home/me/Holiday.kzm")}},
      {"INF_ProjectMenuReplaceAs", "s", {AnsiString("/home/me/Holiday.kzm")}},
      {"INF_ProjectClipsLeftOut", "ss", {AnsiString("/home/me/Holiday.kzm"), AnsiString("Clip 1 of title 1: /a.mp4")}},
      {"INF_ProjectClipsLeftOutAs", "ss", {AnsiString("/home/me/Holiday.kzm"), AnsiString("Clip 1 of title 1: /a.mp4")}},
      {"INF_ProjectChangedOutside", "s", {AnsiString("/home/me/Holiday.kzm")}},
      {"INF_ProjectFolderNotWritable", "s", {AnsiString("/media/cd")}},
      {"INF_ProjectFolderReadOnly", "s", {AnsiString("/media/cd")}},
      {"INF_ProjectValueHeld", "sss", {AnsiString("length (s)"), AnsiString("100"), AnsiString("4")}},
      {"INF_Refused_PictureTooLarge", "dd", {20000, 15000}},
      {"INF_Refused_VideoTooLarge", "dd", {16000, 16000}},
      {"INF_Refused_FileType", "s", {AnsiString(".txt")}},
      {"INF_WatermarkPictureDamaged", "s", {AnsiString("/home/me/Pictures/logo.png")}},
      {"INF_WatermarkPictureTooLarge", "sdd", {AnsiString("/home/me/Pictures/logo.png"), 30000, 8000}},
      {"INF_MenuBackgroundRefused", "ss", {AnsiString("/home/me/Pictures/sea.png"), AnsiString("the picture is damaged")}},
      {"INF_MenuTitlePictureRefused", "ss", {AnsiString("/home/me/Pictures/sea.png"), AnsiString("the picture is damaged")}},
      {"INF_MenuPicture_TooLarge", "dd", {20000, 15000}},
      {"MB_MoreLines", "d", {4998}},
  };
  // The pointers go into formats, which outlives the map.
  std::map<std::string, const FormatKey*> byKey;
  for (const FormatKey& f : formats) byKey[f.key] = &f;

  const std::vector<std::string> keys = FileKeys();
  // The lower bound stops a key pattern that matches nothing from passing the loop below with no
  // checks.
  EXPECT_GT(keys.size(), 250u);
  for (const std::string& key : keys) {
    // The text comes from the loaded build copy, the key from the source file.
    const AnsiString text = WideToUTF8(LanguageText(UTF8ToWide(key)));
    const auto found = byKey.find(key);
    if (found == byKey.end()) {
      EXPECT_EQ(Conversions(text), "") << key << ": " << text;
      continue;
    }
    EXPECT_EQ(Conversions(text), found->second->conversions) << key << ": " << text;
    EXPECT_NO_THROW(Format(text, found->second->arguments)) << key;
  }
  // A table key that is not in the language file fails, so an entry left behind for a text that is
  // gone shows up.
  for (const FormatKey& f : formats) EXPECT_NE(std::find(keys.begin(), keys.end(), f.key), keys.end()) << f.key;
}

TEST_F(ShippedTexts, FileTypesMatchWhatTheProgramOpensAndSaves) {
  // "*.kzm" is the project file pattern, and the project filter must offer it after a '|'.
  EXPECT_EQ(LanguageText(u"ProjectName"), u"*.kzm");
  EXPECT_NE(WideToUTF8(LanguageText(u"PF_ProjectFilter")).find("|*.kzm"), std::string::npos);
  // The source import tests an extension by finding it in the video filter.
  const AnsiString videos = WideToUTF8(LanguageText(u"VF_VideoFilter"));
  for (const char* extension : {".mpg", ".mp4", ".avi", ".mkv", ".mov", ".vob", ".swf", ".jpg", ".png", ".bmp"})
    EXPECT_NE(videos.find(extension), std::string::npos) << extension;
  // The video filter must have at least one '|' between its parts.
  EXPECT_NE(videos.find('|'), std::string::npos);
}

// Only a key with no text reaches the hook: "info_title" finds Info_Title's text because lookup
// ignores letter case, and a missing key comes back as the key itself.
TEST_F(ShippedTexts, TheMissHookHearsEachKeyTheLanguageLacks) {
  std::vector<std::u16string> missed;
  {
    TScopedLanguageMissHook hook([&](std::u16string_view key) { missed.emplace_back(key); });
    EXPECT_EQ(LanguageText(u"BTN_OK_Caption"), u"OK");
    EXPECT_EQ(LanguageText(u"No_Such_Text_Key"), u"No_Such_Text_Key");
    EXPECT_EQ(LanguageText(u"info_title"), LanguageText(u"Info_Title"));
  }
  EXPECT_EQ(missed, std::vector<std::u16string>{u"No_Such_Text_Key"});
  LanguageText(u"Another_Missing_Key");  // the hook is gone with its scope
  EXPECT_EQ(missed.size(), 1u);
}

// InitLanguage over a settings file of the test's own.
class LanguageChoice : public ::testing::Test {
 protected:
  // A settings file named after the process; the program folder is pointed at the build folder,
  // and any loaded language is closed so InitLanguage starts from nothing.
  void SetUp() override {
    m_settings = fs::temp_directory_path() / ("language-choice-" + std::to_string(::getpid()) + ".ini");
    ::setenv("BRANTWELL_PROGRAM_DIR", BRANTWELL_BIN_DIR, 1);
    MLClose();
  }
  // The global settings are reset to a default TConfig before their file is removed.
  void TearDown() override {
    MLClose();
    AppConfig = TConfig();
    fs::remove(m_settings);
  }
  // The temporary ofstream is closed, and the text written, at the end of its statement, before
  // AppConfig reads the file.
  void UseSettings(const std::string& text) {
    std::ofstream(m_settings) << text;
    AppConfig.Create(UTF8ToWide(AnsiString(m_settings.string())), u"");
  }
  fs::path m_settings;
};

// For each case, InitLanguage must succeed, OK must read "OK" even for an unknown or blank name,
// and the settings file must be left byte for byte as written.
TEST_F(LanguageChoice, TheStoredLanguageOrEnglishWhenItDoesNotLoad) {
  struct Case {
    const char* settings;
    const char16_t* okText;
  };
  const Case cases[] = {
      {"[System]\n", u"OK"},                        // none stored: English
      {"[System]\nDefLanguage=EngLish\n", u"OK"},
      {"[System]\nDefLanguage=Klingon\n", u"OK"},   // no such file: English, not bare keys
      {"[System]\nDefLanguage=  \n", u"OK"},
  };
  for (const Case& c : cases) {
    MLClose();
    UseSettings(c.settings);
    EXPECT_TRUE(InitLanguage()) << c.settings;
    EXPECT_EQ(LanguageText(u"BTN_OK_Caption"), c.okText) << c.settings;
    // The stored name is kept as it was: only the user changes it.
    EXPECT_EQ(ReadFile(m_settings), c.settings);
  }
}

// The Language menu's choice, in a program folder with English and German: a caption names
// its language with or without its accelerator, and choosing the language in use changes
// nothing (nothing loaded, the stored name not rewritten).
TEST_F(LanguageChoice, ACaptionChoosesItsLanguageAndTheOneInUseIsLeftAlone) {
  // A program folder of its own holding English and German only; the Remove guard deletes it and
  // points the program folder back at the build folder even when an ASSERT returns early.
  const fs::path program = fs::temp_directory_path() / ("language-program-" + std::to_string(::getpid()));
  fs::create_directories(program / "Languages");
  struct Remove {
    fs::path path;
    ~Remove() {
      std::error_code error;
      fs::remove_all(path, error);
      ::setenv("BRANTWELL_PROGRAM_DIR", BRANTWELL_BIN_DIR, 1);
    }
  } remove{program};
  fs::copy_file(kEnglish, program / "Languages" / "EngLish.dat");
  // A German file holding only the OK text; rewriting it later shows whether choosing German again
  // reloads it.
  auto writeGerman = [&](const char* ok) {
    std::ofstream(program / "Languages" / "Deutsch.dat") << "[Language]\nName = Deutsch\n\n[Common]\nBTN_OK_Caption = "
                                                            << ok << "\n";
  };
  writeGerman("Gut");
  ::setenv("BRANTWELL_PROGRAM_DIR", program.c_str(), 1);

  // The "(&D)" suffix and a lone '&' are stripped, so all three captions name Deutsch.
  for (const char* caption : {"Deutsch(&D)", "&Deutsch", "Deutsch"}) EXPECT_EQ(LanguageOfCaption(caption), "Deutsch");

  UseSettings("[System]\nDefLanguage=EngLish\n");
  ASSERT_TRUE(InitLanguage());
  // English in use: its display name, its file name, any letter case.
  for (const char* caption : {"English(&E)", "&English", "ENGLISH(&E)", "EngLish"}) {
    EXPECT_FALSE(ChooseLanguage(caption)) << caption;
    EXPECT_EQ(ReadFile(m_settings), "[System]\nDefLanguage=EngLish\n") << caption;
  }
  EXPECT_EQ(LanguageText(u"BTN_OK_Caption"), u"OK");

  // Choosing another language returns true, loads it and stores its name.
  EXPECT_TRUE(ChooseLanguage("Deutsch(&D)"));
  EXPECT_EQ(LanguageText(u"BTN_OK_Caption"), u"Gut");
  EXPECT_EQ(AppConfig.ReadStringA("System", "DefLanguage", ""), "Deutsch");
  // German in use now: choosing it again reloads nothing (the file changed since would show).
  writeGerman("Sehr gut");
  EXPECT_FALSE(ChooseLanguage("&Deutsch"));
  EXPECT_EQ(LanguageText(u"BTN_OK_Caption"), u"Gut");

  // The name stored is "English", as the caption gives it, not the file name "EngLish".
  EXPECT_TRUE(ChooseLanguage("English(&E)"));
  EXPECT_EQ(LanguageText(u"BTN_OK_Caption"), u"OK");
  EXPECT_EQ(AppConfig.ReadStringA("System", "DefLanguage", ""), "English");
  // Nothing stored: English is the language in use.
  UseSettings("[System]\n");
  EXPECT_FALSE(ChooseLanguage("English(&E)"));
  EXPECT_EQ(ReadFile(m_settings), "[System]\n");
}

}  // namespace
