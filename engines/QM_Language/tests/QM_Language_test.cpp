/*
 * Exercises the language engine through its exported C functions. One test checks that the shipped
 * English file gives every key the program uses. A fixture builds a temporary program folder
 * holding the shipped English file and the tests' German file, and points the program-folder
 * environment variable at it. The engine is one per process, so each test starts and ends with
 * MLClose to drop the state an earlier test left. Error reports are read back by capturing
 * standard error around each load.
 */
#include "engines/QM_Language/QM_Language.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Widens each byte to one char16_t, which gives the right text only for ASCII; every key and file
// stem passed through here is ASCII.
std::u16string Ascii(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// The folder from the environment variable when it is set and not empty, otherwise the folder
// compiled in as a macro. SetUp calls this before it changes the variable, so it gets the shipped
// folder.
fs::path ShippedProgramFolder() {
  const char* folder = std::getenv("BRANTWELL_PROGRAM_DIR");
  return folder && *folder ? fs::path(folder) : fs::path(BRANTWELL_BIN_DIR);
}

// Every text key the program looks up so far; the shipped English file must give each one.
TEST(ShippedEnglish, GivesEveryKeyTheProgramUses) {
  // Each key must map to a text of its own in English; the loop below fails per key, naming it.
  const std::vector<std::string> keys = {
      // message boxes, error list, closing
      "Info_Title", "BTN_OK_Caption", "lbl_Save_Info_Caption",
      // main window buttons, radio buttons and group boxes
      "BTN_AddText_Caption", "BTN_Edit_Caption", "BTN_Effect_Caption", "BTN_Menu_Caption",
      "BTN_Preview_Caption", "BTN_Burner_Caption", "ChildFile_Load", "BTN_PlaySlide_Hint",
      "BTN_ClipEdit_Caption", "BTN_AddSlide_Caption", "BTN_RemoveVid_Caption", "BTN_AASlide_Caption",
      "BTN_ClearVid_Caption", "BTN_VidPerproty_Caption", "BTN_ApplyTrans_Caption",
      "BTN_ApplyAllTrans_Caption", "BTN_RandomTrans_Caption", "BTN_ChangeMusic_Hint",
      "BTN_ClearMusic_Hint", "BTN_AddThumb_Caption", "BTN_AddPic_Caption", "Info_DownloadTemp",
      "RB_DVD_Cpation", "RB_DVDFolder_Cpation", "RB_ISO_Cpation", "BTN_Start_Caption",
      "GB_DVDOptions_Caption", "GB_ISOOptions_Caption", "GB_DVDFolderOptions_Caption",
      "BTN_DVDOutDir_Caption",
      // hints
      "BTN_Bold_Hint", "BTN_Italic_Hint", "BTN_Underline_Hint", "BTN_Strikeout_Hint", "BTN_Play_Hint",
      "BTN_Pause_Hint", "BTN_Stop_Hint", "BTN_Photo_Hint", "BTN_Open_Hint", "BTN_AddSlide_Hint",
      "BTN_DelSlide_Hint", "NClearClip", "NRemoveClip", "INF_BtnEditBtn_Hit", "BTN_MenuPrev_Hint",
      "BTN_MenuNext_Hint", "BTN_MenuPlayBack_Hint",
      // menus
      "btnPlay_Hint", "ChildFile_LoadProj", "INF_SaveProj", "INF_SaveProjAs", "ChildFile_Exit",
      "BTN_CheckUpdate_Hint", "ChildSet_Perfer", "ChildHelp_Content", "ChildHelp_Support",
      "ChildHelp_ProducePage", "ChildHelp_About", "miAddtoSlideShow", "miAddAlltoSlideShow",
      "miRemovePhotoView", "miClearPhotoView", "miPhotoViewProperty", "miApplyTrans",
      "miApplyAllTrans", "miRandomAllTrans", "NAddSlideShow", "NRemoveSlideShow", "NPlaySideShow",
      "MainMu_Files", "MainMu_Options", "MainMu_Help",
      // labels
      "LBL_SlideName_Caption", "LBL_SlideLength_Caption", "LBL_ClipSource_Caption",
      "LBL_ClipLength_Caption", "LBL_EffInfo_Caption", "LBL_TransLen_Caption", "LBL_VidInfo_Caption",
      "LBL_FileName_Caption", "LBL_Media_Length", "LBL_Reso_Caption", "LBL_LeadInfo_Caption",
      "LBL_AddItemInfo_Caption", "LBL_CustomMusic_Caption", "LBL_Text_Cpation",
      "LBL_TextContent_Cpation", "LBL_TextFont_Cpation", "LBL_TextColor_Cpation",
      "LBL_TextSize_Cpation", "LBL_DVDLabel_Cpation", "LBL_Burntype_Cpation", "LBL_DriverID_Cpation",
      "LBL_Burnengine_Cpation", "LBL_NeedSpace_Cpation", "LBL_SpareSpace_Cpation", "INF_NotDVDDriver",
      "INF_IsFullDiskSpace", "LBL_DVDFolder_Cpation", "LBL_SaveISO_Cpation", "LBL_TVStand_Cpation",
      "LBL_VidRatio_Cpation", "LBL_WarnInfo_Caption", "LBL_ClipName_Caption", "LBL_Time_Tag",
      // lists and the disc gauge
      "Gb_Collections_Caption", "GB_Trans_Caption", "GB_Videoquality_Highest",
      "GB_Videoquality_Normal", "GB_Videoquality_Low", "CB_Menu_Templates", "CB_Frame_Templates",
      "CB_Button_Templates", "CB_Text_Templates", "INF_D5Hint", "INF_D9Hint", "INF_OutHint",
      // splash, about box, properties
      "LBL_Company_Caption", "GB_Video_Caption", "GB_Audio_Caption", "LBL_Total_Frame",
      "LBL_FRate_Caption", "LBL_SRate_Caption", "LBL_Channel_Caption",
      // main window: messages
      "INF_AllowLeaveEdit_Caption", "INF_DelSlideshow", "INF_HasSlideShowFile", "INF_IsSelectStoryTrans",
      "INF_NoAddSlideShow", "INF_SelectPhotoViewFile", "INF_Video_File_Exist", "INF_Decoder_FailedList",
      "INF_No_Exist_List", "Add_Error_File_to_Form", "INF_NOResource", "INF_NOMusic", "INF_CoverProjectFile",
      "INF_FileIsInUseing", "INF_TimeLineCaption", "INF_GenGenerating_Menu", "INF_SnapShot_Failed",
      "INF_Select_Folder", "INF_Folder_UnExists", "INF_InvalidFolder", "INF_ISOFile_Exists",
      "INF_BurnDriverError", "INF_NotDVDDisk", "Info_CheckDisc", "Info_CreateMenuFailed", "Info_LoadFiles",
      "Info_LoadFiles2", "Info_MusicError", "Info_NoVideo",
      // main window: file types
      "VF_VideoFilter", "VF_AudioFilter", "BF_PictureFilter", "PF_ProjectFilter", "ProjectName",
      // preferences and output folders
      "Title_Option", "LBL_Option_Dir_Caption", "LBL_FormatPhoto_Caption", "LBL_Temppath_Caption",
      "BTN_Default_Caption", "BTN_Cancel_Caption", "BTN_Browse_Caption", "Info_CheckforUpdate", "UpdateTime1",
      "UpdateTime2", "UpdateTime3", "UpdateTime4", "Reset_OnlyTemp", "Reset_OnlyOutputPath",
      "Reset_TempAndOutputPath", "Reset_lblDVDFolder", "Reset_lblISO",
      // output job
      "CB_Preview_Caption", "CB_Shut_Caption", "CB_View_Caption", "BTN_Pause_Caption", "BTN_Resume_Caption",
      "BTN_Close_Caption", "LBL_EncodeTitle_Caption", "LBL_EncodeTitleOf_Caption", "LBL_CreateDVDFolder_Caption",
      "LBL_BurnDVD_Caption",
      "LBL_EraseDisc_Caption", "INF_Cancel_Convert", "INF_Converterfaild", "INF_BurnDVDFolderSuccess",
      "INF_BurnDVDSuccess", "INF_BurnDVDfaild", "INF_BurnISOSuccess", "INF_BurnISOfaild",
      "INF_DVDEraseFailed", "INF_DVDEraseSuccess", "INF_Restart_Burn_DVD", "INF_QueryToEraseDisc",
      "INF_DiscHasDataAndCanNotBeErase", "INF_DiscIsNotDVDHint", "INF_NoDiscHint", "INF_DiscSpaceNotEnough",
      "INF_DVDSpaceNeed", "INF_DVDFreeSpace",
      // clip editor
      "VideoFormTitle", "INF_TabCrop", "INF_TabEffect", "INF_TabTrim", "INF_TabWatermark", "INF_TabSubTitle",
      "INF_Reset", "INF_Preview1", "INF_Preview2", "btnOK_Caption", "btnCancel_Caption", "btnPause_Hint",
      "btnNextFrame_Hint", "btnPlaySect_Hint", "btnCutStart_Hint", "btnCutEnd_Hint", "btnHorzFlip_Hint",
      "btnVertFlip_Hint", "Applytoall", "INF_ApplyToAllEdit", "CutStartOverCutEnd", "CutEndOverStart",
      "CutEndOverAll", "INF_cbEffNoeffect", "INF_cbEffGray", "INF_cbEmboss", "INF_cbNegative",
      "INF_cbOldfilm", "INF_cbNoneInterpolate", "INF_cbRepeatOdd", "INF_cbRepeatEven", "INF_cbOddInterpolate",
      "INF_cbEvennterpolate", "INF_CbZoom1", "INF_CbZoom2", "INF_CbZoom3", "INF_CbZoom4", "INF_CbZoom5",
      "INF_CbZoom6", "INF_Zoom_Caption", "INF_lblCropLeft_Caption", "INF_lblCropTop_Caption",
      "INF_lblCropSize_Caption", "INF_chbKeepRatio_Caption", "INF_lblBrightness_Caption",
      "INF_lblContrast_Caption", "INF_lblSaturation_Caption", "INF_lblEffect_Caption",
      "INF_lblInterlacing_Caption", "INF_lblCutStart_Caption", "INF_lblCutEnd_Caption",
      "INF_lblCutLength_Caption", "INF_chbWatermark_Caption", "INF_rbImageWM_Caption", "INF_rbTextWM_Caption",
      "INF_lblMarkTrans_Caption", "INF_lblMarkTop_Caption", "INF_lblMarkLeft_Caption",
      "INF_lblMarkImageSize_Caption", "INF_ChbSubTitle_Caption", "INF_ChbUserStyle_Caption",
      "INF_lblSubTitleFont_Caption", "INF_lblSubTitleY_Caption", "INF_lblSubTitleX_Caption",
      "INF_lblSubTitleTrans_Caption",
  };
  // Pins the variable to the shipped folder so that the engine reads the real language files
  // rather than a folder a fixture left behind.
  setenv("BRANTWELL_PROGRAM_DIR", ShippedProgramFolder().c_str(), 1);
  MLClose();
  // Exactly one language file ships; the pattern uses '\' as the program passes it.
  EXPECT_EQ(MLInit(u"Languages\\*.dat"), 1);
  ASSERT_EQ(MLLoadLanguageResByName(u"EngLish"), 1);
  for (const std::string& key : keys) {
    const std::u16string text = MLGetText(Ascii(key).c_str());
    EXPECT_FALSE(text.empty()) << key;
    // A missing key comes back as the key itself, so equality here means the English file lacks
    // that key.
    EXPECT_NE(text, Ascii(key)) << "no English text for " << key;
  }
  MLClose();
}

// A program folder of its own, with the language folder named in another case than the
// pattern and the shipped English file beside the tests' German one.
class LanguageEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the trailing XXXXXX in this buffer in place, which is why it is a writable
    // array and not a literal.
    char pattern[] = "/tmp/brantwell-lang-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_programFolder = pattern;
    // Named in capitals while every pattern says "Languages", so each lookup in these tests also
    // checks that the folder is found whatever its case.
    fs::create_directory(Languages());
    fs::copy_file(ShippedProgramFolder() / "Languages" / "EngLish.dat", Languages() / "EngLish.dat");
    fs::copy_file(fs::path(BRANTWELL_TEST_SOURCE_DIR) / "Deutsch.dat", Languages() / "Deutsch.dat");
    // Read before setenv below, while the variable still names the shipped folder, so that
    // TearDown can restore it.
    m_oldProgramFolder = ShippedProgramFolder();
    setenv("BRANTWELL_PROGRAM_DIR", m_programFolder.c_str(), 1);
    // Drops any language or catalogue from an earlier test, so that the engine scans the new
    // folder.
    MLClose();
  }
  void TearDown() override {
    MLClose();
    setenv("BRANTWELL_PROGRAM_DIR", m_oldProgramFolder.c_str(), 1);
    fs::remove_all(m_programFolder);
  }
  fs::path Languages() const { return m_programFolder / "LANGUAGES"; }
  void WriteLanguage(const std::string& fileName, const std::string& content) const {
    // Binary mode writes the bytes exactly as given, so "\r\n" and invalid UTF-8 reach the parser
    // unchanged.
    std::ofstream(Languages() / fileName, std::ios::binary) << content;
  }

  fs::path m_programFolder;
  fs::path m_oldProgramFolder;
};

TEST_F(LanguageEngine, SwitchesLanguagesByFileOrDisplayName) {
  // Both files are found: the shipped English one and the German one.
  EXPECT_EQ(MLInit(u"Languages\\*.dat"), 2);
  // Names as the start-up and the language menu hand them over.
  const std::vector<std::pair<std::u16string, std::u16string>> cases = {
      {u"EngLish", u"Edit"},     {u"deutsch", u"Bearbeiten"}, {u"ENGLISH.", u""},
      {u"English", u"Edit"},     {u"Deutsch ", u"Bearbeiten"}, {u"\tenglish", u"Edit"},
      {u"Français", u""},        {u"", u""},
  };
  // Names that differ only in case or in surrounding blanks and tabs must load. "ENGLISH." (the
  // dot is not stripped), a name with no file and the empty name must fail with "no language
  // named".
  for (const auto& [name, edit] : cases) {
    // Captured per name, so that each failure's message is checked on its own.
    testing::internal::CaptureStderr();
    const int32_t loaded = MLLoadLanguageResByName(name.c_str());
    const std::string errors = testing::internal::GetCapturedStderr();
    const std::string shown(name.begin(), name.end());
    EXPECT_EQ(loaded, edit.empty() ? 0 : 1) << shown;
    if (edit.empty()) {
      EXPECT_NE(errors.find("no language named"), std::string::npos) << shown;
    } else {
      EXPECT_EQ(MLGetText(u"BTN_Edit_Caption"), edit) << shown;
    }
  }
  // The last successful load stays after the failures.
  EXPECT_EQ(std::u16string(MLGetText(u"BTN_Edit_Caption")), u"Edit");
  // The German text checks a decoded "\n" escape and a non-ASCII letter read from UTF-8.
  ASSERT_EQ(MLLoadLanguageResByName(u"Deutsch"), 1);
  EXPECT_EQ(std::u16string(MLGetText(u"lbl_Save_Info_Caption")),
            u"Das Projekt wurde geändert.\nSoll es gespeichert werden?");
}

TEST_F(LanguageEngine, LoadsWithoutInitFromTheDefaultFolderAndFindsNewFiles) {
  // No MLInit beforehand, so the default pattern has to find the fixture's folder.
  ASSERT_EQ(MLLoadLanguageResByName(u"EngLish"), 1);
  // Written after the first load; the next load must still find this file by its stem.
  WriteLanguage("Added.dat", "BTN_Edit_Caption = Added later\n");
  ASSERT_EQ(MLLoadLanguageResByName(u"Added"), 1);
  EXPECT_EQ(std::u16string(MLGetText(u"BTN_Edit_Caption")), u"Added later");
}

TEST_F(LanguageEngine, MissingKeysComeBackAsTheKeyAndTextsStayValidUntilTheNextLoad) {
  // Before any language: the key itself, never null.
  EXPECT_EQ(std::u16string(MLGetText(u"Info_Title")), u"Info_Title");
  EXPECT_EQ(std::u16string(MLGetText(nullptr)), u"");

  ASSERT_EQ(MLLoadLanguageResByName(u"Deutsch"), 1);
  std::u16string key = u"No_Such_Key";
  // The returned text must be the engine's own copy, not the caller's buffer, which is overwritten
  // on the next line.
  const char16_t* missing = MLGetText(key.c_str());
  key.assign(u"Overwritten");  // the caller's buffer changes; the returned text must not
  const char16_t* title = MLGetText(u"Info_Title");
  const char16_t* edit = MLGetText(u"btn_edit_CAPTION");
  // Five thousand further misses each add an echoed key; the pointers taken above must stay valid
  // through them.
  for (int i = 0; i < 5000; ++i) MLGetText(Ascii("Other_Key_" + std::to_string(i)).c_str());
  EXPECT_EQ(std::u16string(missing), u"No_Such_Key");
  EXPECT_EQ(std::u16string(title), u"Brantwell");
  EXPECT_EQ(std::u16string(edit), u"Bearbeiten");
  // A repeated miss must hand back the very same pointer, which shows that one copy serves every
  // lookup of that key.
  EXPECT_EQ(MLGetText(u"No_Such_Key"), missing);  // repeated misses do not pile up copies
}

TEST_F(LanguageEngine, HasTextTellsTheLanguagesOwnTextsFromEchoedKeys) {
  EXPECT_EQ(MLHasText(u"Info_Title"), 0);  // no language yet
  ASSERT_EQ(MLLoadLanguageResByName(u"Deutsch"), 1);
  // Both spellings count as the same key because keys fold to lower case.
  EXPECT_EQ(MLHasText(u"Info_Title"), 1);
  EXPECT_EQ(MLHasText(u"INFO_TITLE"), 1);
  EXPECT_EQ(MLHasText(u"No_Such_Key"), 0);
  // Echoing a key stores a copy but must not make it a text of the language.
  MLGetText(u"No_Such_Key");  // an echoed key does not become a text of the language
  EXPECT_EQ(MLHasText(u"No_Such_Key"), 0);
  EXPECT_EQ(MLHasText(nullptr), 0);
  MLClose();
  // After MLClose no language is loaded, so even a key the German file gives reports 0.
  EXPECT_EQ(MLHasText(u"Info_Title"), 0);
}

TEST_F(LanguageEngine, EnglishTextsStayAtHandWhateverLanguageIsLoaded) {
  ASSERT_EQ(MLLoadLanguageResByName(u"Deutsch"), 1);
  // English lookups fold case too, and they answer while German is the current language.
  EXPECT_EQ(std::u16string(MLGetEnglishText(u"btn_edit_CAPTION")), u"Edit");
  EXPECT_EQ(std::u16string(MLGetText(u"BTN_Edit_Caption")), u"Bearbeiten");
  const char16_t* english = MLGetEnglishText(u"BTN_Edit_Caption");
  ASSERT_EQ(MLLoadLanguageResByName(u"EngLish"), 1);
  ASSERT_EQ(MLLoadLanguageResByName(u"Deutsch"), 1);
  // A pointer from the English texts outlives two loads of the current language.
  EXPECT_EQ(std::u16string(english), u"Edit");  // valid across loads
  EXPECT_EQ(std::u16string(MLGetEnglishText(u"No_Such_Key")), u"No_Such_Key");
  EXPECT_EQ(std::u16string(MLGetEnglishText(nullptr)), u"");
  // Without an English file every key comes back as itself.
  MLClose();
  fs::remove(Languages() / "EngLish.dat");
  ASSERT_EQ(MLLoadLanguageResByName(u"Deutsch"), 1);
  // With no English file to read, the key comes back unchanged.
  EXPECT_EQ(std::u16string(MLGetEnglishText(u"BTN_Edit_Caption")), u"BTN_Edit_Caption");
}

// One language file per case: what it gives for key "K", or the fault it reports.
// `count` lines of texts "T0 = t" ...
std::string ManyTexts(int count) {
  // For example, ManyTexts(2) gives "T0 = t\nT1 = t\n".
  std::string lines;
  for (int i = 0; i < count; ++i) lines += "T" + std::to_string(i) + " = t\n";
  return lines;
}

// Each case is written as CaseN.dat and loaded by that stem. A file that loads must give its text
// for "K", and English is then reloaded. A file that fails must name the file and the fault in the
// error report and must leave English current.
TEST_F(LanguageEngine, ReadsTheFileFormatAndRejectsMalformedFiles) {
  struct Case {
    const char* name;
    std::string content;
    std::u16string text;  // of "K" when the file loads
    std::string fault;    // in the error report when it does not
  };
  const std::vector<Case> cases = {
      {"escapes", "K = one\\ntwo\\tthree\\\\four\n", u"one\ntwo\tthree\\four", ""},
      {"blanks around", "  K  =   spaced   text \t\n", u"spaced   text", ""},
      {"escaped blanks kept", "K = \\tindented\\n\n", u"\tindented\n", ""},
      {"bom, crlf, comments", "\xEF\xBB\xBF# note\r\n\r\n  # indented note\r\nK=x\r\n", u"x", ""},
      {"equals in text", "K = a=b\n", u"a=b", ""},
      {"empty text", "K =\n", u"", ""},
      {"sections group", "[Language]\nName = Test\nK = header note\n[Main window]\nK = grouped\n", u"grouped", ""},
      {"case of keys", "k = lower\n", u"lower", ""},
      {"utf-8", "K = caf\xC3\xA9 \xE2\x9C\x93\n", u"café ✓", ""},
      {"no newline at end", "K = last", u"last", ""},
      {"unknown escape", "A = ok\nK = bad \\q\n", u"", "line 2: unknown escape '\\q'"},
      {"lone backslash", "K = bad \\\n", u"", "line 1: a text ends with a lone '\\'"},
      {"no equals", "K\n", u"", "line 1: expected 'key = text'"},
      {"no key", "= text\n", u"", "line 1: a text has no key"},
      {"blank in key", "My Key = text\n", u"", "line 1: the key 'My Key'"},
      {"key twice", "K = one\n[Other]\nk = two\n", u"", "line 3: the key 'k' is given twice"},
      {"name twice", "[Language]\nName = A\nName = B\n", u"", "line 3: the language's Name is given twice"},
      {"open section", "[Main\nK = x\n", u"", "line 1: a section header must end with ']'"},
      {"not utf-8", "A = ok\nK = caf\xE9\n", u"", "line 2: the text is not valid UTF-8"},
      {"texts up to the most", ManyTexts(16383) + "K = last\n", u"last", ""},
      {"more texts than the most", ManyTexts(16384) + "K = one too many\n", u"",
       "line 16385: the file holds more than 16384 texts"},
  };
  // English is loaded first, so each failing case can show that the current language stayed.
  ASSERT_EQ(MLLoadLanguageResByName(u"EngLish"), 1);
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const std::string stem = "Case" + std::to_string(i);
    WriteLanguage(stem + ".dat", c.content);
    testing::internal::CaptureStderr();
    const int32_t loaded = MLLoadLanguageResByName(Ascii(stem).c_str());
    const std::string errors = testing::internal::GetCapturedStderr();
    if (c.fault.empty()) {
      ASSERT_EQ(loaded, 1) << c.name << ": " << errors;
      EXPECT_EQ(std::u16string(MLGetText(u"K")), c.text) << c.name;
      // Restores English so that the next case starts from the same current language.
      ASSERT_EQ(MLLoadLanguageResByName(u"EngLish"), 1);
    } else {
      EXPECT_EQ(loaded, 0) << c.name;
      EXPECT_NE(errors.find(stem + ".dat"), std::string::npos) << c.name << ": " << errors;
      EXPECT_NE(errors.find(c.fault), std::string::npos) << c.name << ": " << errors;
      // Nothing of the bad file replaced the current language.
      EXPECT_EQ(std::u16string(MLGetText(u"BTN_Edit_Caption")), u"Edit") << c.name;
    }
  }
}

// What lies among the language files may be anything: a FIFO or a device is passed over, and
// a file far larger than a language is neither read at start nor loaded.
TEST_F(LanguageEngine, OnlyRegularFilesOfALanguagesSizeAreRead) {
  // A FIFO with the language extension; opening it to read could block.
  ASSERT_EQ(::mkfifo((Languages() / "Fifo.dat").c_str(), 0600), 0);
  // A symbolic link to a device that never ends.
  fs::create_symlink("/dev/zero", Languages() / "Zero.dat");
  WriteLanguage("Huge.dat", "[Language]\nName = Huge\nBTN_Edit_Caption = Huge\n");
  // Grows the file to 1 GiB after writing a valid header; the rest reads as zero bytes.
  fs::resize_file(Languages() / "Huge.dat", std::uintmax_t{1} << 30);
  // Three files count, namely English, German and Huge; the FIFO and the device link are not
  // counted.
  EXPECT_EQ(MLInit(u"Languages\\*.dat"), 3);
  ASSERT_EQ(MLLoadLanguageResByName(u"Deutsch"), 1);
  for (const char16_t* name : {u"Fifo", u"Zero", u"Huge"}) {
    testing::internal::CaptureStderr();
    // None of the three may load; only Huge's refusal message is checked, and it must name the 16
    // MiB limit.
    EXPECT_EQ(MLLoadLanguageResByName(name), 0);
    const std::string errors = testing::internal::GetCapturedStderr();
    if (std::u16string(name) == u"Huge") {
      EXPECT_NE(errors.find("Huge.dat': it is larger than 16 MiB"), std::string::npos) << errors;
    }
  }
  // German is still current after all three refusals.
  EXPECT_EQ(std::u16string(MLGetText(u"BTN_Edit_Caption")), u"Bearbeiten");
}

}  // namespace
