// The reset-path dialog through its skinned window and synthetic input: the rows and note each
// shortage code shows, the figures, the output row alone in the first row's place; in mode 258
// a new temporary folder and an ISO image chosen, OK writing the image's folder (never the
// image) and handing the image back; a disk's top folder refused as the DVD folder; Cancel
// after choosing places keeping them all; each row refusing a folder this user may not write
// in (run as such a user).

#include <fstream>
#include <optional>
#include <sstream>

#include "program/app/ResetPathForm.h"
#include "program/app/SharedRoutines.h"
#include "program/app/dialogs/MessageBoxForm.h"
#include "program/app/dialogs/tests/DialogTestSupport.h"
#include "program/app/tests/AsAUser.h"
#include "program/app/tests/SettingsDialogTest.h"
#include "program/controls/FSButton.h"
#include "program/core/Config.h"
#include "program/engine/LanguageEngine.h"
#include "rtl/Strings.h"
#include "vcl/Label.h"

namespace {

namespace pt = platform::testing;
namespace fs = std::filesystem;

// Each test starts from places it owns under `root`: the first folder of each pair is where a
// setting points, the second is the one a test chooses.
class ResetPathFormTest : public SettingsDialogTest {
 protected:
  void SetUp() override {
    SettingsDialogTest::SetUp();
    // The folders must exist before the dialogs can browse into them.
    for (const char* folder : {"temp", "temp2", "iso", "iso2", "dvd", "dvd2"}) fs::create_directories(root / folder);
    // The temporary setting names a BrantwellTemp folder with a trailing slash; choosing temp2
    // later is expected to give temp2/BrantwellTemp/ in the same form.
    AppConfig.WriteStringA("System", "TempPath", (root / "temp" / "BrantwellTemp").string() + "/");
    AppConfig.WriteStringA("System", "ISOOutPath", (root / "iso").string());
    AppConfig.WriteStringA("System", "DVDFolderOutPath", (root / "dvd").string());
  }
  // Saves the ISO image as `name` in `folder` through the save dialog.
  static void SaveAs(const fs::path& folder, const std::u16string& name) {
    // Must be called while the save dialog is the active window; each ASSERT leaves only this
    // helper, not the test.
    TFileDialogForm* dialog = Active<TFileDialogForm>();
    ASSERT_NE(dialog, nullptr) << "no save dialog";
    ASSERT_EQ(dialog->Mode(), TFileDialogForm::TMode::Save);
    // Navigate must succeed, or the name would be saved in whatever folder the dialog was showing.
    ASSERT_TRUE(dialog->Navigate(UTF8ToWide(folder.string())));
    dialog->edtName->SetText(WideToUTF8(name));
    ClickOn(dialog->btnOK);
  }
};

// Mode 256 marks the temporary folder short, 1 a DVD folder, 2 an ISO image; 257 = 256 + 1 and 258
// = 256 + 2 ask for both rows.
TEST_F(ResetPathFormTest, EachShortageShowsItsRowsAndNote) {
  struct Case {
    Word mode;
    bool temp, output;
    const char16_t* note;
    TResetPathForm::TOutputKind kind;
    const char16_t* outputLabel;
  } cases[] = {
      {256, true, false, u"Reset_OnlyTemp", TResetPathForm::okNone, nullptr},
      {1, false, true, u"Reset_OnlyOutputPath", TResetPathForm::okDVDFolder, u"Reset_lblDVDFolder"},
      {2, false, true, u"Reset_OnlyOutputPath", TResetPathForm::okISOFile, u"Reset_lblISO"},
      {257, true, true, u"Reset_TempAndOutputPath", TResetPathForm::okDVDFolder, u"Reset_lblDVDFolder"},
      {258, true, true, u"Reset_TempAndOutputPath", TResetPathForm::okISOFile, u"Reset_lblISO"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    // A fresh form for each case, so no layout from an earlier Setup carries over.
    std::unique_ptr<TResetPathForm> form(TResetPathForm::CreateResetPath(nullptr));
    // Read before Setup, which may move the output row into this place.
    const int firstRow = form->btnTempPathEdt->Top();
    // Here the output need (700) comes before the temporary need (1400.5); ShowResetPath takes the
    // temporary need first.
    form->Setup(c.mode, 700, 1400.5);
    EXPECT_EQ(form->Caption(), "Information");
    EXPECT_EQ(form->ClientWidth(), 403);
    EXPECT_EQ(form->ClientHeight(), 260);
    EXPECT_EQ(form->lblNote->Caption(), Text(c.note));
    EXPECT_EQ(form->btnTempPathEdt->Visible(), c.temp);
    EXPECT_EQ(form->lblNeedTmpSz->Visible(), c.temp);
    EXPECT_EQ(form->btnFolderEdt->Visible(), c.output);
    EXPECT_EQ(form->lblNeedoutSz->Visible(), c.output);
    EXPECT_EQ(form->TempShort(), c.temp);
    EXPECT_EQ(form->Kind(), c.kind);
    // Both figures are set whatever the mode and shown as the need plus 0.01 MB: 1400.5 gives
    // 1400.51 and 700 gives 700.01.
    EXPECT_EQ(form->lblNeedTmpSz->Caption(), "1400.51 MB");
    EXPECT_EQ(form->lblNeedoutSz->Caption(), "700.01 MB");
    EXPECT_EQ(form->btnTempPathEdt->Text(), Setting("TempPath"));
    // Mode 256 has no output row, so its label and place are not checked.
    if (c.outputLabel) {
      EXPECT_EQ(form->lbloutput->Caption(), Text(c.outputLabel));
      EXPECT_EQ(form->btnFolderEdt->Text(), Setting(c.kind == TResetPathForm::okISOFile ? "ISOOutPath" : "DVDFolderOutPath"));
    }
    // The output row alone takes the first row's place, its figure with it.
    const bool alone = c.output && !c.temp;
    // Each check holds both ways: the row must be moved when alone and must stay below otherwise.
    EXPECT_EQ(form->btnFolderEdt->Top() == firstRow, alone);
    EXPECT_EQ(form->lbloutput->Top() == form->lbltemp->Top(), alone);
    EXPECT_EQ(form->lblNeedoutSz->Top() == form->lblNeedTmpSz->Top(), alone);
  }
}

// The ISO image's folder is what "ISOOutPath" keeps; the image itself goes to the caller.
TEST_F(ResetPathFormTest, Mode258ChoosesPlacesAndOKKeepsTheImageFolder) {
  // Script runs its steps in turn, each as the next window comes up, so each step's last action
  // opens the window the next step expects.
  Script({[&] {
            TResetPathForm* form = Active<TResetPathForm>();
            ASSERT_NE(form, nullptr);
            EXPECT_TRUE(form->SkinLoaded());
            EXPECT_EQ(form->lblNote->Caption(), Text(u"Reset_TempAndOutputPath"));
            EXPECT_EQ(form->lblNeedTmpSz->Caption(), "4500.01 MB");
            EXPECT_EQ(form->lblNeedoutSz->Caption(), "2250.01 MB");
            EXPECT_TRUE(form->btnTempPathEdt->Visible());
            EXPECT_TRUE(form->btnFolderEdt->Visible());
            EXPECT_NE(form->imgNote->SkinPart(), nullptr) << "the note picture";
            Picture(form, "reset-path.png");
            ClickEditButton(form->btnFolderEdt);
          },
          [&] {
            TFileDialogForm* dialog = Active<TFileDialogForm>();
            ASSERT_NE(dialog, nullptr);
            // A time-stamped name in the image folder is proposed.
            EXPECT_EQ(dialog->Folder(), UTF8ToWide((root / "iso").string()));
            // Only the length of the proposed name is compared, against a sample of the same
            // shape, since the time in it differs from run to run.
            EXPECT_EQ(dialog->edtName->Text().size(), std::string("2010-06-01-143005.iso").size());
            // The name is typed without an extension; the form is expected to add .iso.
            SaveAs(root / "iso2", u"holiday");
          },
          [&] {
            TResetPathForm* form = Active<TResetPathForm>();
            ASSERT_NE(form, nullptr);
            // The full image path shows in the row, while only its folder is written on OK.
            EXPECT_EQ(form->btnFolderEdt->Text(), (root / "iso2" / "holiday.iso").string());
            ClickEditButton(form->btnTempPathEdt);
          },
          [&] { ChooseInBrowser(root / "temp2"); },
          [&] {
            TResetPathForm* form = Active<TResetPathForm>();
            // The BrantwellTemp folder is put under the folder chosen in the browser.
            EXPECT_EQ(form->btnTempPathEdt->Text(), (root / "temp2" / "BrantwellTemp").string() + "/");
            // btn1 is OK; only now are the chosen places written to the settings.
            ClickOn(form->btn1);
          }});
  // A value that must be replaced, showing that the chosen image is handed back through this
  // argument.
  WideString isoFile = u"left over";
  // Arguments here are mode, temporary need, then output need: 4500 shows as 4500.01 MB in the
  // temporary row.
  EXPECT_TRUE(ShowResetPath(nullptr, 258, 4500, 2250, isoFile));
  EXPECT_EQ(StepsLeft(), 0u);
  EXPECT_EQ(isoFile, UTF8ToWide((root / "iso2" / "holiday.iso").string()));
  EXPECT_EQ(Setting("ISOOutPath"), (root / "iso2").string());
  // rfind with position 0 tests for a prefix: the next default image name is proposed in the new
  // image folder.
  EXPECT_EQ(WideToUTF8(MakeDefaultISOFileName()).rfind((root / "iso2").string() + "/", 0), 0u);
  EXPECT_EQ(Setting("TempPath"), (root / "temp2" / "BrantwellTemp").string() + "/");
  // Mode 258 has no DVD-folder row, so that setting is untouched.
  EXPECT_EQ(Setting("DVDFolderOutPath"), (root / "dvd").string());

  // OK without an image chosen keeps the folder as it was, and hands back no image.
  Script({[&] { ClickOn(Active<TResetPathForm>()->btn1); }});
  // A temporary need of 0 with mode 2; the image handed back before is emptied, since none was
  // chosen this time.
  EXPECT_TRUE(ShowResetPath(nullptr, 2, 0, 2250, isoFile));
  EXPECT_TRUE(isoFile.empty());
  EXPECT_EQ(Setting("ISOOutPath"), (root / "iso2").string());
}

TEST_F(ResetPathFormTest, CancelAfterChoosingPlacesKeepsEveryPlace) {
  Script({[&] { ClickEditButton(Active<TResetPathForm>()->btnFolderEdt); },
          [&] { SaveAs(root / "iso2", u"backup.iso"); },
          [&] {
            TResetPathForm* form = Active<TResetPathForm>();
            ASSERT_NE(form, nullptr);
            ClickEditButton(form->btnTempPathEdt);
          },
          [&] { ChooseInBrowser(root / "temp2"); },
          [&] { pt::KeyPress(VK_ESCAPE); }});
  WideString isoFile;
  // Escape closes with false, after both places had been chosen in the form.
  EXPECT_FALSE(ShowResetPath(nullptr, 258, 4500, 2250, isoFile));
  EXPECT_EQ(StepsLeft(), 0u);
  EXPECT_TRUE(isoFile.empty());
  // The folder of the image chosen before Cancel must not have been written.
  EXPECT_EQ(Setting("ISOOutPath"), (root / "iso").string()) << "the chosen image's folder was kept";
  EXPECT_EQ(Setting("TempPath"), (root / "temp" / "BrantwellTemp").string() + "/");
  EXPECT_EQ(Setting("DVDFolderOutPath"), (root / "dvd").string());
}

TEST_F(ResetPathFormTest, TheTopFolderIsRefusedAsTheDVDFolder) {
  WideString refusal;
  Script({[&] { ClickEditButton(Active<TResetPathForm>()->btnFolderEdt); },
          [&] { ChooseInBrowser("/"); },
          [&] {
            // Choosing "/" brings up a message box instead of taking the folder.
            TMessageBoxForm* box = Active<TMessageBoxForm>();
            ASSERT_NE(box, nullptr);
            refusal = UTF8ToWide(box->lblText->Caption());
            // Enter closes the box and returns to the reset-path form.
            pt::KeyPress(VK_RETURN);
          },
          [&] {
            TResetPathForm* form = Active<TResetPathForm>();
            ASSERT_NE(form, nullptr);
            // The refused folder is not shown; the row keeps the place it had.
            EXPECT_EQ(form->btnFolderEdt->Text(), (root / "dvd").string()) << "the former folder stays";
            ClickEditButton(form->btnFolderEdt);
          },
          [&] { ChooseInBrowser(root / "dvd2"); },
          [&] {
            TResetPathForm* form = Active<TResetPathForm>();
            EXPECT_EQ(form->btnFolderEdt->Text(), (root / "dvd2").string());
            ClickOn(form->btn1);
          }});
  WideString isoFile;
  // Mode 1 shows the DVD-folder row alone, so Enter and clicks act on that row.
  EXPECT_TRUE(ShowResetPath(nullptr, 1, 0, 700, isoFile));
  EXPECT_EQ(StepsLeft(), 0u);
  EXPECT_EQ(refusal, LanguageText(u"INF_InvalidFolder"));
  EXPECT_EQ(Setting("DVDFolderOutPath"), (root / "dvd2").string());
  // The temporary setting must stay as the fixture wrote it, as mode 1 shows no temporary row.
  EXPECT_EQ(Setting("TempPath"), (root / "temp" / "BrantwellTemp").string() + "/") << "no temporary row, no change";
  EXPECT_TRUE(isoFile.empty());
}

// Each row refuses a folder this user may not write in, saying so, and keeps the place it had:
// nothing is written, whether the dialog is then closed with OK or Cancel.
TEST_F(ResetPathFormTest, EveryRowRefusesAFolderThisUserMayNotWriteIn) {
  // Returns early unless run as an ordinary user, as the refusal rests on the folder's missing
  // write bit.
  if (!app_test::GoOnAsAUser()) return;
  const fs::path readOnly = root / "read-only";
  fs::create_directories(readOnly);
  // Owner read and enter only, no write, so any file or folder made inside would fail.
  fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
  // Gives the owner all rights back when the test ends, whichever way it ends, so the folder can
  // be written and removed afterwards.
  struct GiveBack {
    fs::path folder;
    ~GiveBack() { fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace); }
  } giveBack{readOnly};
  // The refusal is expected to name the folder and the reason, filled into the language text.
  const WideString refusal =
      LanguageFormat(u"INF_Folder_NotUsable", {UTF8ToWide(readOnly.string()), WideString(u"this user may not write in it")});
  struct Row {
    const char* what;
    Word mode;
    // Pointer to member, so one script can click whichever edit field the row uses.
    TFSButtonEdit* TResetPathForm::*edit;
    bool image;  // the row chooses an image by the save dialog, else a folder
    WORD close;  // OK (Enter on the OK button) or Esc
    const char* key;
  };
  // Two image rows differ only in the mode and the closing key, checking that neither OK nor
  // Cancel writes the refused folder.
  const Row rows[] = {
      {"the temporary folder", 256, &TResetPathForm::btnTempPathEdt, false, VK_RETURN, "TempPath"},
      {"the DVD folder", 1, &TResetPathForm::btnFolderEdt, false, VK_RETURN, "DVDFolderOutPath"},
      {"the image, then OK", 2, &TResetPathForm::btnFolderEdt, true, VK_RETURN, "ISOOutPath"},
      {"the image, then Cancel", 258, &TResetPathForm::btnFolderEdt, true, VK_ESCAPE, "ISOOutPath"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Besides the row's own setting, one other setting is kept, to show that the refusal writes no
    // other place either.
    const AnsiString before = Setting(row.key), otherBefore = Setting(row.image ? "TempPath" : "ISOOutPath");
    AnsiString shownBefore;
    WideString said;
    Script({[&] {
              TResetPathForm* form = Active<TResetPathForm>();
              ASSERT_NE(form, nullptr);
              // The place shown before choosing, which the row must still show after the refusal.
              shownBefore = (form->*row.edit)->Text();
              ClickEditButton(form->*row.edit);
            },
            [&] {
              // The image rows go through the save dialog; the folder rows go through the folder
              // browser.
              if (row.image) SaveAs(readOnly, u"holiday");
              else ChooseInBrowser(readOnly);
            },
            [&] {
              // The refusal box must be up at this step; its text is kept for the check after the
              // dialog closes.
              said = MessageShown();
              pt::KeyPress(VK_RETURN);
            },
            [&] {
              TResetPathForm* form = Active<TResetPathForm>();
              ASSERT_NE(form, nullptr);
              EXPECT_EQ((form->*row.edit)->Text(), shownBefore) << "the refused place was taken";
              // Checked while the form is still open, so a write made on choosing is caught apart
              // from one made on closing.
              EXPECT_EQ(Setting(row.key), before) << "written before the dialog closed";
              if (row.close == VK_RETURN) ClickOn(form->btn1);
              else pt::KeyPress(VK_ESCAPE);
            }});
    WideString isoFile;
    // True only when the form is closed with OK, false on Escape.
    EXPECT_EQ(ShowResetPath(nullptr, row.mode, 4500, 2250, isoFile), row.close == VK_RETURN);
    EXPECT_EQ(StepsLeft(), 0u);
    EXPECT_EQ(said, refusal);
    EXPECT_TRUE(isoFile.empty());
    EXPECT_EQ(Setting(row.key), before);
    // Checked after the dialog has closed, when OK would write any place it had taken.
    EXPECT_EQ(Setting(row.image ? "TempPath" : "ISOOutPath"), otherBefore);
  }
}

}  // namespace
