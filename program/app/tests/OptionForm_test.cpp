// The options dialog through its skinned window and synthetic input: the settings it shows
// (and the update period it stores at once), Cancel that changes nothing, the period and
// format rows a stored value chooses, folders chosen through the folder chooser (a folder that
// went away, or one this user may not write in, is told and asked again), the defaults, the
// snapshot folder opened only when it is a folder, and OK writing everything and making the
// temporary folder.

#include <unistd.h>

#include <chrono>
#include <deque>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>

#include "program/app/OptionForm.h"
#include "program/app/SharedRoutines.h"
#include "program/app/dialogs/MessageBoxForm.h"
#include "program/app/dialogs/tests/DialogTestSupport.h"
#include "program/app/tests/SettingsDialogTest.h"
#include "program/controls/FSButton.h"
#include "program/core/Config.h"
#include "program/engine/LanguageEngine.h"
#include "rtl/Strings.h"
#include "vcl/Label.h"

namespace {

namespace pt = platform::testing;
namespace fs = std::filesystem;

// Reads the whole file as text. A file that cannot be opened puts no characters into the stream,
// so the result is an empty string; the polling loop near the end relies on that.
std::string ReadAll(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs each options test with XDG_CACHE_HOME removed, so the default temporary folder comes from
// the home folder (home/.cache/BrantwellTemp/ in the defaults test). TearDown puts the variable
// back before the base fixture tears down.
class OptionFormTest : public SettingsDialogTest {
 protected:
  void SetUp() override {
    SettingsDialogTest::SetUp();
    if (const char* cache = getenv("XDG_CACHE_HOME")) savedCache = cache;
    unsetenv("XDG_CACHE_HOME");
  }
  void TearDown() override {
    if (savedCache) setenv("XDG_CACHE_HOME", savedCache->c_str(), 1);
    SettingsDialogTest::TearDown();
  }

  // Holds the caller's XDG_CACHE_HOME only when it was set. If it was unset, TearDown leaves it
  // unset.
  std::optional<std::string> savedCache;
};

// UpdatePeriodIndex maps a stored number of days to a row: 0, 1, 7 and 30 give rows 0 to 3. -1
// gives the default row 2 whatever the current row is. Any other number keeps the current row, so
// 3 from -1 stays at -1 and 14 from 1 stays at 1.
TEST(OptionForm, StoredPeriodsChooseTheirRow) {
  struct Case {
    int days, current, row;
  } cases[] = {{0, -1, 0}, {1, -1, 1}, {7, -1, 2}, {30, -1, 3}, {-1, -1, 2}, {-1, 0, 2}, {3, -1, -1}, {14, 1, 1}};
  for (const Case& c : cases) EXPECT_EQ(UpdatePeriodIndex(c.days, c.current), c.row) << c.days << " from " << c.current;
}

TEST_F(OptionFormTest, ShowsTheSettingsAndCancelChangesNothing) {
  const fs::path temp = root / "cache" / "BrantwellTemp";
  const fs::path shots = root / "home" / "Documents" / "Brantwell" / "Snapshot";
  // Written with a trailing slash, which the edit shows unchanged.
  AppConfig.WriteStringA("System", "TempPath", temp.string() + "/");
  AppConfig.WriteStringA("System", "SnapshotPath", shots.string());
  // BMP is the second format row, so row 1 is expected below.
  AppConfig.WriteStringA("System", "SnapshotFormat", "BMP");
  std::string storedPeriod;
  Script({[&] {
    TOptionForm* form = Active<TOptionForm>();
    ASSERT_NE(form, nullptr);
    // The period is stored as soon as the dialog opens.
    storedPeriod = ReadAll(settings);
    EXPECT_TRUE(form->SkinLoaded());
    EXPECT_EQ(form->ClientWidth(), 463);
    EXPECT_EQ(form->ClientHeight(), 331);
    EXPECT_EQ(form->Caption(), Text(u"Title_Option"));
    EXPECT_EQ(form->lblTemppath->Caption(), Text(u"LBL_Temppath_Caption"));
    EXPECT_EQ(form->lblDir->Caption(), Text(u"LBL_Option_Dir_Caption"));
    EXPECT_EQ(form->lblformat->Caption(), Text(u"LBL_FormatPhoto_Caption"));
    EXPECT_EQ(form->lblCheckUpdate->Caption(), Text(u"Info_CheckforUpdate"));
    EXPECT_EQ(form->btnBrowse->Caption(), Text(u"BTN_Browse_Caption"));
    EXPECT_EQ(form->btnDefault->Caption(), Text(u"BTN_Default_Caption"));
    EXPECT_EQ(form->btnCancel->Caption(), Text(u"BTN_Cancel_Caption"));
    EXPECT_EQ(form->btnOK->Caption(), Text(u"BTN_OK_Caption"));
    // These titles have no control to compare with, so they are only looked up.
    for (const char16_t* key : {u"OPT_TempTitle", u"OPT_SnapshotTitle", u"OPT_UpdateTitle"}) Text(key);
    ASSERT_EQ(form->cbbUpdatePeriod->Items()->Count(), 4);
    EXPECT_EQ(form->cbbUpdatePeriod->Items()->Strings(3), Text(u"UpdateTime4"));
    EXPECT_EQ(form->cboformat->Items()->Strings(0), "Jpeg file (*.jpg)");
    EXPECT_EQ(form->beTemppath->Text(), temp.string() + "/");
    EXPECT_EQ(form->bePhotoDir->Text(), shots.string());
    EXPECT_TRUE(form->bePhotoDir->ReadOnly());
    EXPECT_EQ(form->bePhotoDir->SelStart(), 1);
    EXPECT_EQ(form->beTemppath->SelStart(), 1);
    EXPECT_EQ(form->cboformat->ItemIndex(), 1);
    // No UpdatePeriod is stored yet, so the default row 2 (7 days) is chosen. That same 7 is what
    // opening the dialog writes.
    EXPECT_EQ(form->cbbUpdatePeriod->ItemIndex(), 2);
    Picture(form, "options.png");
    // Escape closes the dialog as Cancel, so ShowOptions returns false.
    pt::KeyPress(VK_ESCAPE);
  }});
  // Read before the dialog opens. It must differ from the text read inside the dialog, which shows
  // that the period is written on opening and not on closing.
  const std::string before = ReadAll(settings);
  EXPECT_FALSE(ShowOptions(nullptr));
  EXPECT_EQ(StepsLeft(), 0u);
  EXPECT_NE(storedPeriod.find("UpdatePeriod=7"), std::string::npos) << storedPeriod;
  EXPECT_EQ(ReadAll(settings), storedPeriod) << "Cancel writes nothing";
  EXPECT_NE(before, storedPeriod);
  // Only OK makes the temporary folder, so Cancel leaves it absent.
  EXPECT_FALSE(fs::exists(temp));
}

TEST_F(OptionFormTest, StoredValuesChooseTheRowsAndOKWritesThem) {
  struct Case {
    const char* period;
    const char* format;
    int periodRow, formatRow;
    const char* periodAfter;
    const char* formatAfter;
  } cases[] = {
      {"0", "JPG", 0, 0, "0", "JPG"},
      {"30", "BMP", 3, 1, "30", "BMP"},
      {"abc", "bmp", 2, 0, "7", "JPG"},  // no number; the format is matched with its letter case
      {"3", "", -1, 0, "3", "JPG"},      // no such period: none is chosen and the value stays
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.period);
    AppConfig.WriteStringA("System", "UpdatePeriod", c.period);
    AppConfig.WriteStringA("System", "SnapshotFormat", c.format);
    // The path is rewritten for each case so that every OK gets the same missing folder to make.
    AppConfig.WriteStringA("System", "TempPath", (root / "work" / "BrantwellTemp").string() + "/");
    Script({[&] {
      TOptionForm* form = Active<TOptionForm>();
      ASSERT_NE(form, nullptr);
      EXPECT_EQ(form->cbbUpdatePeriod->ItemIndex(), c.periodRow);
      EXPECT_EQ(form->cboformat->ItemIndex(), c.formatRow);
      ClickOn(form->btnOK);
    }});
    EXPECT_TRUE(ShowOptions(nullptr));
    EXPECT_EQ(Setting("UpdatePeriod"), c.periodAfter);
    EXPECT_EQ(Setting("SnapshotFormat"), c.formatAfter);
  }
  // OK made the temporary folder, with its missing parent.
  EXPECT_TRUE(fs::is_directory(root / "work" / "BrantwellTemp"));
}

// The final choices are Work for both folders, rows 0 and 3, so OK writes JPG and 30. The chooser
// is refused once on the way.
TEST_F(OptionFormTest, FoldersComeFromTheChooserAndOKWritesThem) {
  fs::create_directories(root / "Work");
  fs::create_directories(root / "Shots");
  fs::create_directories(root / "Pictures");
  // This folder does not exist. Only the folder shown when OK is pressed is made, never this one.
  AppConfig.WriteStringA("System", "TempPath", (root / "old" / "BrantwellTemp").string() + "/");
  AppConfig.WriteStringA("System", "SnapshotPath", (root / "Pictures").string());
  AppConfig.WriteStringA("System", "SnapshotFormat", "BMP");
  AppConfig.WriteStringA("System", "UpdatePeriod", "1");
  WideString message, chooserCaption;
  std::deque<std::function<void()>> steps = {
      [&] { ClickEditButton(Active<TOptionForm>()->beTemppath); },
      [&] {
        TFileDialogForm* chooser = Active<TFileDialogForm>();
        ASSERT_NE(chooser, nullptr) << "no folder chooser";
        chooserCaption = UTF8ToWide(chooser->Caption());
        ChooseInBrowser(root / "Work");
      },
      [&] {
        TOptionForm* form = Active<TOptionForm>();
        ASSERT_NE(form, nullptr);
        // Choosing a folder for the temporary path appends BrantwellTemp and the delimiter to it.
        EXPECT_EQ(form->beTemppath->Text(), (root / "Work" / "BrantwellTemp").string() + "/");
        ClickEditButton(form->beTemppath);
      }};
  // A folder that already ends with the delimiter gets no second one: the top folder, where
  // whoever runs the test may write.
  if (::access("/", W_OK) == 0) {
    // Runs only where the test may write in the top folder. Otherwise the chooser would refuse it
    // and the scripted steps would fall out of step.
    steps.push_back([&] { ChooseInBrowser("/"); });
    steps.push_back([&] {
      TOptionForm* form = Active<TOptionForm>();
      EXPECT_EQ(form->beTemppath->Text(), "/BrantwellTemp/");
      ClickEditButton(form->beTemppath);
    });
  }
  // Choosing Work again means OK never makes /BrantwellTemp, as checked at the end.
  steps.push_back([&] { ChooseInBrowser(root / "Work"); });
  steps.push_back([&] { ClickEditButton(Active<TOptionForm>()->bePhotoDir); });
  steps.push_back([&] {
    // The chooser starts at the edit's folder; the folder goes away before OK.
    TFileDialogForm* chooser = Active<TFileDialogForm>();
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->Folder(), UTF8ToWide((root / "Pictures").string()));
    ASSERT_TRUE(chooser->Navigate(UTF8ToWide((root / "Shots").string())));
    // Removed after navigating but before OK, so the dialog's check finds the folder gone. It
    // shows INF_Folder_UnExists and then opens the chooser again.
    fs::remove(root / "Shots");
    ClickOn(chooser->btnOK);
  });
  steps.push_back([&] {
    message = MessageShown();
    pt::KeyPress(VK_RETURN);
  });
  steps.push_back([&] { ChooseInBrowser(root / "Work"); });
  steps.push_back([&] {
    TOptionForm* form = Active<TOptionForm>();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->bePhotoDir->Text(), (root / "Work").string());
    form->cboformat->SetItemIndex(0);
    form->cbbUpdatePeriod->SetItemIndex(3);
    ClickOn(form->btnOK);
  });
  Script(steps);
  EXPECT_TRUE(ShowOptions(nullptr));
  EXPECT_EQ(StepsLeft(), 0u);
  EXPECT_EQ(chooserCaption, LanguageText(u"INF_Select_Folder"));
  EXPECT_EQ(message, LanguageText(u"INF_Folder_UnExists"));
  EXPECT_EQ(Setting("TempPath"), (root / "Work" / "BrantwellTemp").string() + "/");
  EXPECT_EQ(Setting("SnapshotPath"), (root / "Work").string());
  EXPECT_EQ(Setting("SnapshotFormat"), "JPG");
  EXPECT_EQ(Setting("UpdatePeriod"), "30");
  EXPECT_TRUE(fs::is_directory(root / "Work" / "BrantwellTemp"));
  // The root choice was replaced before OK, so its folder was never created.
  EXPECT_FALSE(fs::exists("/BrantwellTemp"));
}

// A folder this user may not write in would only fail at the first file put there: it is
// refused with the reason, and the chooser asks again.
TEST_F(OptionFormTest, AFolderThisUserMayNotWriteInIsRefusedWithTheReason) {
  // The superuser may write in any folder, so the refusal cannot happen.
  if (::geteuid() == 0) GTEST_SKIP() << "every folder takes the superuser's files";
  fs::create_directories(root / "Theirs");
  fs::create_directories(root / "Mine");
  // The owner keeps read and search rights but loses write, which is the case the dialog must
  // refuse.
  fs::permissions(root / "Theirs", fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
  WideString message;
  Script({[&] { ClickEditButton(Active<TOptionForm>()->bePhotoDir); },
          [&] { ChooseInBrowser(root / "Theirs"); },
          [&] {
            message = MessageShown();
            pt::KeyPress(VK_RETURN);
          },
          [&] { ChooseInBrowser(root / "Mine"); },
          [&] {
            TOptionForm* form = Active<TOptionForm>();
            ASSERT_NE(form, nullptr);
            EXPECT_EQ(form->bePhotoDir->Text(), (root / "Mine").string());
            ClickOn(form->btnOK);
          }});
  EXPECT_TRUE(ShowOptions(nullptr));
  EXPECT_EQ(StepsLeft(), 0u);
  EXPECT_EQ(message, LanguageFormat(u"INF_Folder_NotUsable", {UTF8ToWide((root / "Theirs").string()),
                                                               AnsiString("this user may not write in it")}));
  EXPECT_EQ(Setting("SnapshotPath"), (root / "Mine").string());
  // Gives the owner full rights back after the test.
  fs::permissions(root / "Theirs", fs::perms::owner_all, fs::perm_options::replace);
}

TEST_F(OptionFormTest, DefaultsAndTheSnapshotFolderOpenedOnlyWhenItIsOne) {
  // A stand-in for the desktop's handler records what it is given.
  const fs::path bin = root / "bin";
  fs::create_directories(bin);
  const fs::path record = root / "opened";
  std::ofstream(bin / "xdg-open") << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << record.string() << "'\n";
  fs::permissions(bin / "xdg-open", fs::perms::owner_all);
  const char* oldPath = getenv("PATH");
  const std::string savedPath = oldPath ? oldPath : "";
  setenv("PATH", (bin.string() + ":/usr/bin:/bin").c_str(), 1);

  const fs::path documents = root / "home" / "Documents";
  fs::create_directories(documents / "Brantwell" / "Snapshot");
  // This folder does not exist, so the first Browse only shows INF_Folder_UnExists and opens
  // nothing.
  AppConfig.WriteStringA("System", "SnapshotPath", (root / "gone").string());
  AppConfig.WriteStringA("System", "TempPath", (root / "old").string() + "/");
  AppConfig.WriteStringA("System", "SnapshotFormat", "JPG");
  AppConfig.WriteStringA("System", "UpdatePeriod", "0");
  WideString message;
  Script({[&] { ClickOn(Active<TOptionForm>()->btnBrowse); },
          [&] {
            message = MessageShown();
            pt::KeyPress(VK_RETURN);
          },
          [&] {
            TOptionForm* form = Active<TOptionForm>();
            ASSERT_NE(form, nullptr);
            // Default sets the documents snapshot folder, the temporary folder under home/.cache,
            // BMP (row 1) and 7 days (row 2). These are checked in the next step and written by
            // OK.
            ClickOn(form->btnDefault);
          },
          [&] {
            TOptionForm* form = Active<TOptionForm>();
            EXPECT_EQ(form->bePhotoDir->Text(), (documents / "Brantwell" / "Snapshot").string());
            EXPECT_EQ(form->beTemppath->Text(), (root / "home" / ".cache" / "BrantwellTemp").string() + "/");
            EXPECT_EQ(form->cboformat->ItemIndex(), 1);
            EXPECT_EQ(form->cbbUpdatePeriod->ItemIndex(), 2);
            // Now the snapshot folder exists, so this Browse hands it to the handler.
            ClickOn(form->btnBrowse);
          },
          [&] { ClickOn(Active<TOptionForm>()->btnOK); }});
  EXPECT_TRUE(ShowOptions(nullptr));
  // Restored right after the dialog closes, before any check that could end the test.
  setenv("PATH", savedPath.c_str(), 1);
  EXPECT_EQ(message, LanguageText(u"INF_Folder_UnExists"));
  const std::string expected = (documents / "Brantwell" / "Snapshot").string() + "\n";
  // The handler runs on its own, so the record is polled for up to 500 × 10 ms = 5 seconds until
  // it holds the expected line.
  for (int i = 0; i < 500 && ReadAll(record) != expected; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // Exactly one line is expected. A line for the missing folder would make the record differ.
  EXPECT_EQ(ReadAll(record), expected) << "only the folder that exists was opened";
  EXPECT_EQ(Setting("SnapshotPath"), (documents / "Brantwell" / "Snapshot").string());
  EXPECT_EQ(Setting("TempPath"), (root / "home" / ".cache" / "BrantwellTemp").string() + "/");
  EXPECT_EQ(Setting("SnapshotFormat"), "BMP");
  EXPECT_EQ(Setting("UpdatePeriod"), "7");
  // OK created the default temporary folder.
  EXPECT_TRUE(fs::is_directory(root / "home" / ".cache" / "BrantwellTemp"));
}

}  // namespace
