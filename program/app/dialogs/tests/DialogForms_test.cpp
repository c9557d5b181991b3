// The program's message box and file dialog driven by synthetic input through the platform's
// calls: the window manager's message box table against the skinned box, its modality and
// closing rules; the open dialog's listing, multi-select answer (Ctrl+A in its list too) and too
// small a buffer; the save dialog's default extension and overwrite prompt; pictures of each.

#include <algorithm>
#include <atomic>
#include <fstream>
#include <thread>

#include "DialogTestSupport.h"
#include "platform/comdlg/FileDialogs.h"
#include "platform/testing/MessageBoxCases.h"
#include "platform/user/InputSink.h"
#include "program/app/dialogs/MessageBoxForm.h"
#include "program/app/dialogs/PlacesBar.h"
#include "program/controls/FSButton.h"
#include "program/controls/FSEdit.h"
#include "program/controls/FSListItems.h"
#include "program/controls/FSListView.h"
#include "rtl/Strings.h"
#include "vcl/Dialogs.h"
#include "vcl/Label.h"

namespace {

namespace pt = platform::testing;
using dialog_test::DialogTest;
namespace fs = std::filesystem;

class DialogFormsTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    owner = TCustomForm::CreateNew<TForm>(Application);
    owner->SetBounds(100, 80, 700, 560);
    owner->SetCaption("Owner");
    owner->Show();
    ASSERT_TRUE(pt::RunUntilIdle());
  }
  // Saves the active top-level window as a picture in the tests' folder.
  static void Picture(HWND window, const std::string& name) {
    UpdateWindow(window);
    pt::RunUntilIdle();
    std::string error;
    EXPECT_TRUE(pt::SaveWindowPng(window, std::string(BRANTWELL_TEST_BIN_DIR) + "/" + name, &error)) << error;
  }
  // Clicks the list's row `name`, with Shift or Ctrl held when asked.
  static void ClickRow(TFileDialogForm* dialog, const std::string& name, int modifier = 0) {
    TFSCustomListView* list = dialog->FileList();
    for (int i = 0; i < list->Items()->Count(); ++i) {
      TFSListItem* item = list->Items()->Item(i);
      if (item->Caption() != name) continue;
      const TRect r = item->DisplayRect(drLabel);
      if (modifier) platform::detail::InjectKey(modifier, true);
      pt::Click(pt::ScreenPoint(list->Handle(), r.Left + 4, (r.Top + r.Bottom) / 2));
      if (modifier) platform::detail::InjectKey(modifier, false);
      return;
    }
    ADD_FAILURE() << "no row " << name;
  }
  // Checks the box's frame lies within the work area, and returns it.
  static RECT ExpectWithinTheWorkArea(HWND box) {
    RECT work, frame;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    GetWindowRect(box, &frame);
    EXPECT_GE(frame.left, work.left);
    EXPECT_LE(frame.right, work.right);
    EXPECT_GE(frame.top, work.top);
    EXPECT_LE(frame.bottom, work.bottom);
    return frame;
  }
  static void TypeInto(TFSEdit* edit, const std::u16string& text) {
    edit->SetFocus();
    edit->SelectAll();
    pt::TypeText(text);
  }
  TForm* owner = nullptr;
};

TEST_F(DialogFormsTest, TheMessageBoxTableHoldsForTheSkinnedBox) {
  for (const pt::MessageBoxKeyCase& c : pt::MessageBoxKeyCases()) {
    SCOPED_TRACE(c.name);
    Script({[&] { c.input(); }});
    EXPECT_EQ(MessageBoxW(owner->Handle(), u"Save the project before closing?", u"Brantwell", c.type), c.expected);
  }
}

TEST_F(DialogFormsTest, TheBoxIsModalCentredAndClosesOnlyWithACancellingAnswer) {
  TMessageBoxForm* seen = nullptr;
  Script({[&] {
            seen = Active<TMessageBoxForm>();
            ASSERT_NE(seen, nullptr);
            char16_t name[32] = {};
            GetClassNameW(seen->Handle(), name, 32);
            EXPECT_EQ(std::u16string(name), u"#32770");
            EXPECT_EQ(GetWindow(seen->Handle(), GW_OWNER), owner->Handle());
            EXPECT_FALSE(IsWindowEnabled(owner->Handle()));
            RECT box, area;
            GetWindowRect(seen->Handle(), &box);
            GetWindowRect(owner->Handle(), &area);
            EXPECT_NEAR((box.left + box.right) / 2, (area.left + area.right) / 2, 1);
            EXPECT_NEAR((box.top + box.bottom) / 2, (area.top + area.bottom) / 2, 1);
            // The default button is the second, in the accent.
            EXPECT_TRUE(seen->Buttons()[1]->Default());
            EXPECT_EQ(seen->Buttons()[1]->SkinName(), TMessageBoxForm::DefaultButtonSkin);
            Picture(seen->Handle(), "message-question.png");
            PostMessageW(seen->Handle(), WM_CLOSE, 0, 0);  // no cancelling answer: ignored
          },
          [&] {
            EXPECT_EQ(Active<TMessageBoxForm>(), seen) << "still open";
            PostMessageW(seen->Handle(), WM_COMMAND, IDNO, 0);
          }});
  EXPECT_EQ(MessageBoxA(owner->Handle(), "Replace the existing DVD folder?", "Brantwell",
                        MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2),
            IDNO);
  EXPECT_EQ(StepsLeft(), 0u);
  EXPECT_TRUE(IsWindowEnabled(owner->Handle()));
  Script({[&] { PostMessageW(Active<TMessageBoxForm>()->Handle(), WM_CLOSE, 0, 0); }});
  EXPECT_EQ(MessageBoxW(owner->Handle(), u"Burn now?", u"t", MB_OKCANCEL), IDCANCEL);
  Script({[&] { PostMessageW(Active<TMessageBoxForm>()->Handle(), WM_CLOSE, 0, 0); }});
  EXPECT_EQ(MessageBoxW(owner->Handle(), u"Done.", u"t", MB_OK), IDOK) << "a lone OK is the cancelling answer";
  // Bad arguments fail as the window manager's box does.
  EXPECT_EQ(MessageBoxW(reinterpret_cast<HWND>(0x4321), u"x", u"y", MB_OK), 0);
  EXPECT_EQ(MessageBoxW(owner->Handle(), u"x", u"y", 7), 0);
}

// The session ending (the program told to terminate) answers every box, one that its close
// does not answer too: with its cancelling answer, else its last (No, never Yes).
TEST_F(DialogFormsTest, TheSessionEndingAnswersTheBoxWithItsSafeAnswer) {
  struct Case {
    UINT type;
    int expected;
  };
  for (const Case c : {Case{MB_YESNO | MB_ICONQUESTION, IDNO}, Case{MB_YESNOCANCEL, IDCANCEL}, Case{MB_OK, IDOK},
                       Case{MB_RETRYCANCEL, IDCANCEL}}) {
    SCOPED_TRACE(c.type);
    Script({[&] { PostMessageW(Active<TMessageBoxForm>()->Handle(), WM_ENDSESSION, TRUE, 0); }});
    EXPECT_EQ(MessageBoxW(owner->Handle(), u"Remove the selected title?", u"Brantwell", c.type), c.expected);
    EXPECT_EQ(StepsLeft(), 0u);
  }
}

// A message of one unbroken run of characters (a long path, a damaged language text) keeps the
// skinned box within the work area: the word is broken across lines, and a text taller than
// the screen shows what fits, ending in "...".
TEST_F(DialogFormsTest, ALongWordKeepsTheBoxWithinTheWorkArea) {
  for (const size_t length : {size_t(600), size_t(5000)}) {
    SCOPED_TRACE(length);
    std::u16string word;
    for (size_t i = 0; i < length; ++i) word += static_cast<char16_t>(u'a' + i % 26);
    Script({[&] {
      TMessageBoxForm* box = Active<TMessageBoxForm>();
      ASSERT_NE(box, nullptr);
      ExpectWithinTheWorkArea(box->Handle());
      EXPECT_LE(box->lblText->Width(), TMessageBoxForm::MaxTextWidth + 2);
      EXPECT_GT(box->lblText->Height(), 3 * 16) << "the word spans lines";
      EXPECT_TRUE(box->lblText->BreakWords());
      const std::string caption = box->lblText->Caption();
      if (length == 600) EXPECT_EQ(caption.size(), length) << "all of it shows";
      else EXPECT_TRUE(caption.size() == length || caption.ends_with("...")) << caption.size();
      Picture(box->Handle(), "message-long-word-" + std::to_string(length) + ".png");
      PostMessageW(box->Handle(), WM_COMMAND, IDOK, 0);
    }});
    EXPECT_EQ(MessageBoxW(owner->Handle(), word.c_str(), u"Brantwell", MB_OK | MB_ICONERROR), IDOK);
  }
}

// A text of 5,000 lines (a long list of files) keeps the skinned box and its buttons within the
// work area: the lines that fit show, the last line says how many are left out, and a click on
// the button answers.
TEST_F(DialogFormsTest, ATextTallerThanTheScreenKeepsTheButtonsOnIt) {
  std::string text;
  for (int line = 1; line <= 5000; ++line) text += "refused-clip-" + std::to_string(line) + ".mp4\n";
  Script({[&] {
    TMessageBoxForm* box = Active<TMessageBoxForm>();
    ASSERT_NE(box, nullptr);
    const RECT frame = ExpectWithinTheWorkArea(box->Handle());
    const std::string caption = box->lblText->Caption();
    EXPECT_TRUE(caption.starts_with("refused-clip-1.mp4\nrefused-clip-2.mp4\n")) << caption.substr(0, 80);
    const size_t shownLines = static_cast<size_t>(std::count(caption.begin(), caption.end(), '\n'));
    EXPECT_GT(shownLines, 10u);
    EXPECT_EQ(caption.substr(caption.rfind('\n') + 1), "... and " + std::to_string(5000 - shownLines) + " more lines");
    EXPECT_LE(box->lblText->Top() + box->lblText->Height(), box->Buttons()[0]->Top());
    for (TFSButton* button : box->Buttons()) {
      RECT r;
      GetWindowRect(button->Handle(), &r);
      EXPECT_GE(r.top, frame.top);
      EXPECT_LE(r.bottom, frame.bottom);
    }
    Picture(box->Handle(), "message-tall-text.png");
    ClickOn(box->Buttons()[1]);
  }});
  EXPECT_EQ(MessageBoxA(owner->Handle(), text.c_str(), "Brantwell", MB_OKCANCEL | MB_ICONWARNING), IDCANCEL);
  EXPECT_EQ(StepsLeft(), 0u);
}

TEST_F(DialogFormsTest, AnotherThreadGetsTheWindowManagersBox) {
  // The program's windows belong to the GUI thread: a worker's box is the window manager's.
  std::atomic<int> answer{-1};
  std::thread worker([&] { answer = MessageBoxW(nullptr, u"Worker finished.", u"Worker", MB_OK); });
  bool sawPlatformBox = false;
  ASSERT_TRUE(pt::RunUntil([&] {
    if (HWND box = FindWindowW(u"#32770", u"Worker")) {
      sawPlatformBox = sawPlatformBox || TWinControl::FindControl(box) == nullptr;
      PostMessageW(box, WM_COMMAND, IDOK, 0);
    }
    return answer != -1;
  }));
  worker.join();
  EXPECT_EQ(answer, IDOK);
  EXPECT_TRUE(sawPlatformBox);
}

TEST_F(DialogFormsTest, OpenListsTheFolderAndAnswersSeveralFiles) {
  const fs::path clips = root / "Clips";
  fs::create_directories(clips / "Sub");
  for (const char* name : {"b.mp4", "a.mp4", "notes.txt", ".hidden.mp4", "C.MP4"}) std::ofstream(clips / name) << "x";
  TOpenDialog dialog(owner);
  dialog.SetFilter("Video Files (*.mp4)|*.mp4|All Files|*.*");
  dialog.SetInitialDir(clips.string());
  dialog.SetOptions(TOpenOptions{ofHideReadOnly, ofNoChangeDir, ofAllowMultiSelect, ofFileMustExist, ofEnableSizing});
  Script({[&] {
            TFileDialogForm* d = Active<TFileDialogForm>();
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->Caption(), "Open");
            EXPECT_EQ(d->Folder(), UTF8ToWide(clips.string()));
            EXPECT_FALSE(IsWindowEnabled(owner->Handle()));
            // Folders first, hidden files hidden, the filter applied, names in order.
            EXPECT_EQ(d->ListedNames(), (std::vector<WideString>{u"Sub", u"a.mp4", u"b.mp4", u"C.MP4"}));
            d->SortBy(0);  // the name again: the other way, folders still first
            EXPECT_EQ(d->ListedNames(), (std::vector<WideString>{u"Sub", u"C.MP4", u"b.mp4", u"a.mp4"}));
            d->SortBy(0);
            Picture(d->Handle(), "open.png");
            // With OFN_ENABLESIZING it grows, and the buttons keep to the bottom-right corner.
            EXPECT_NE(GetWindowLongW(d->Handle(), GWL_STYLE) & WS_THICKFRAME, 0);
            const int right = d->ClientWidth() - d->btnOK->Left(), bottom = d->ClientHeight() - d->btnOK->Top();
            d->SetBounds(d->Left(), d->Top(), d->Width() + 100, d->Height() + 60);
            EXPECT_EQ(d->ClientWidth() - d->btnOK->Left(), right);
            EXPECT_EQ(d->ClientHeight() - d->btnOK->Top(), bottom);
            d->SetBounds(d->Left(), d->Top(), 200, 150);
            EXPECT_GE(d->ClientWidth(), 640) << "never below its designed size";
            ClickRow(d, "a.mp4");
          },
          [&] { ClickRow(Active<TFileDialogForm>(), "C.MP4", VK_SHIFT); },
          [&] {
            TFileDialogForm* d = Active<TFileDialogForm>();
            EXPECT_EQ(d->edtName->Text(), "\"a.mp4\" \"b.mp4\" \"C.MP4\"");
            ClickOn(d->btnOK);
          }});
  ASSERT_TRUE(dialog.Execute());
  ASSERT_EQ(dialog.Files()->Count(), 3);
  EXPECT_EQ(dialog.Files()->Strings(0), (clips / "a.mp4").string());
  EXPECT_EQ(dialog.Files()->Strings(2), (clips / "C.MP4").string());
  EXPECT_TRUE(IsWindowEnabled(owner->Handle()));

  // The raw call with too small a buffer: the size needed in its first character.
  Script({[&] { TypeInto(Active<TFileDialogForm>()->edtName, u"\"a.mp4\" \"b.mp4\""); },
          [&] { pt::KeyPress(VK_RETURN); }});
  char16_t file[16] = {};
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner->Handle();
  ofn.lpstrFile = file;
  ofn.nMaxFile = 16;
  ofn.lpstrInitialDir = u"";
  ofn.Flags = OFN_ALLOWMULTISELECT | OFN_EXPLORER | OFN_NOCHANGEDIR;
  EXPECT_FALSE(GetOpenFileNameW(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
  EXPECT_EQ(file[0], clips.string().size() + 1 + 6 + 6 + 1) << "the last folder is where it starts";
}

// Ctrl+A in the list chooses every file shown (not the folders) where several may be chosen,
// and Enter in the list then answers them all; where one may be chosen it changes nothing.
TEST_F(DialogFormsTest, CtrlAInTheListChoosesEveryFileWhereSeveralMayBeChosen) {
  const fs::path clips = root / "Clips";
  fs::create_directories(clips / "Sub");
  for (const char* name : {"b.mp4", "a.mp4", "notes.txt"}) std::ofstream(clips / name) << "x";
  const auto ctrlA = [] {
    platform::detail::InjectKey(VK_CONTROL, true);
    pt::KeyPress('A');
    platform::detail::InjectKey(VK_CONTROL, false);
  };
  for (const bool several : {true, false}) {
    SCOPED_TRACE(several ? "several files" : "one file");
    TOpenDialog dialog(owner);
    dialog.SetFilter("Video Files (*.mp4)|*.mp4");
    dialog.SetInitialDir(clips.string());
    TOpenOptions options{ofHideReadOnly, ofNoChangeDir, ofFileMustExist};
    if (several) options.Include(ofAllowMultiSelect);
    dialog.SetOptions(options);
    Script(
        {[&] { ClickRow(Active<TFileDialogForm>(), "b.mp4"); }, ctrlA,
         [&] {
           TFileDialogForm* d = Active<TFileDialogForm>();
           ASSERT_NE(d, nullptr);
           std::vector<std::string> chosen;
           for (int i = 0; i < d->FileList()->Items()->Count(); ++i)
             if (d->FileList()->Items()->Item(i)->Selected())
               chosen.push_back(d->FileList()->Items()->Item(i)->Caption());
           const std::vector<std::string> files = several ? std::vector<std::string>{"a.mp4", "b.mp4"}
                                                          : std::vector<std::string>{"b.mp4"};
           EXPECT_EQ(chosen, files);
           EXPECT_EQ(d->edtName->Text(), several ? "\"a.mp4\" \"b.mp4\"" : "b.mp4");
           if (several) Picture(d->Handle(), "open-ctrl-a.png");
         },
         [] { pt::KeyPress(VK_RETURN); },
         // A dialog Enter left open is closed, so that the test goes on.
         [&] {
           if (TFileDialogForm* d = Active<TFileDialogForm>()) {
             ADD_FAILURE() << "Enter in the list left the dialog open";
             ClickOn(d->btnCancel);
           }
         }});
    ASSERT_TRUE(dialog.Execute());
    if (several) {
      ASSERT_EQ(dialog.Files()->Count(), 2);
      EXPECT_EQ(dialog.Files()->Strings(0), (clips / "a.mp4").string());
      EXPECT_EQ(dialog.Files()->Strings(1), (clips / "b.mp4").string());
    } else {
      EXPECT_EQ(dialog.FileName(), (clips / "b.mp4").string());
    }
  }
}

TEST_F(DialogFormsTest, SaveAddsTheDefaultExtensionAndAsksBeforeReplacing) {
  const fs::path out = root / "home" / "Documents";
  std::ofstream(out / "disc.iso") << "old";
  TSaveDialog dialog(owner);
  dialog.SetFilter("ISO File(*.iso)|*.iso");
  dialog.SetDefaultExt("*.iso");
  dialog.SetOptions(TOpenOptions{ofOverwritePrompt, ofNoChangeDir});
  WideString prompt;
  Script({[&] {
            TFileDialogForm* d = Active<TFileDialogForm>();
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->Folder(), UTF8ToWide(out.string())) << "no other start: the documents folder";
            EXPECT_EQ(d->Caption(), "Save As");
            TypeInto(d->edtName, u"disc");
          },
          [&] {
            Picture(Active<TFileDialogForm>()->Handle(), "save.png");
            pt::KeyPress(VK_RETURN);
          },
          [&] {
            TMessageBoxForm* box = Active<TMessageBoxForm>();
            ASSERT_NE(box, nullptr);
            prompt = UTF8ToWide(box->lblText->Caption());
            pt::TypeText(u"n");
          },
          [&] {
            TFileDialogForm* d = Active<TFileDialogForm>();
            ASSERT_NE(d, nullptr) << "No keeps the dialog open";
            TypeInto(d->edtName, u"new disc");
          },
          [&] { pt::KeyPress(VK_RETURN); }});
  ASSERT_TRUE(dialog.Execute());
  EXPECT_EQ(prompt, u"disc.iso already exists.\nDo you want to replace it?");
  EXPECT_EQ(dialog.FileName(), (out / "new disc.iso").string());
  std::ifstream kept(out / "disc.iso");
  std::string text;
  kept >> text;
  EXPECT_EQ(text, "old");
}

// As a file dialog opens, the keyboard is in its name field with the name given selected: a
// name typed at once replaces it, and Enter answers it.
TEST_F(DialogFormsTest, ANameTypedAsTheDialogOpensIsTheAnswer) {
  const fs::path out = root / "home" / "Documents";
  std::ofstream(out / "holiday.kzm") << "x";
  struct Case {
    bool save;
    const char* given;
    const char16_t* typed;
    const char* answer;
  };
  for (const Case& c : {Case{true, "Project 1", u"holiday trip", "holiday trip.kzm"},
                        Case{false, "", u"holiday.kzm", "holiday.kzm"}}) {
    SCOPED_TRACE(c.save ? "save" : "open");
    std::unique_ptr<TOpenDialog> dialog(c.save ? new TSaveDialog(owner) : new TOpenDialog(owner));
    dialog->SetFilter("Projects (*.kzm)|*.kzm");
    dialog->SetDefaultExt("kzm");
    dialog->SetFileName(c.given);
    std::string typed;
    Script({[&] { pt::TypeText(c.typed); },
            [&] {
              TFileDialogForm* d = Active<TFileDialogForm>();
              ASSERT_NE(d, nullptr);
              typed = d->edtName->Text();
              pt::KeyPress(typed == WideToUTF8(c.typed) ? VK_RETURN : VK_ESCAPE);
            }});
    EXPECT_TRUE(dialog->Execute());
    EXPECT_EQ(typed, WideToUTF8(c.typed));
    EXPECT_EQ(dialog->FileName(), (out / c.answer).string());
  }
}

TEST_F(DialogFormsTest, ThePathFieldGoesWhereItSays) {
  fs::create_directories(root / "Clips" / "Sub");
  WideString folderAfter, message;
  Script({[&] { TypeInto(Active<TFileDialogForm>()->edtPath, UTF8ToWide((root / "Clips" / "Sub").string())); },
          [&] { pt::KeyPress(VK_RETURN); },
          [&] {
            TFileDialogForm* d = Active<TFileDialogForm>();
            ASSERT_NE(d, nullptr) << "Enter in the path field does not answer the dialog";
            folderAfter = d->Folder();
            TypeInto(d->edtPath, u"/no/such/place");
          },
          [&] { pt::KeyPress(VK_RETURN); },
          [&] {
            TMessageBoxForm* box = Active<TMessageBoxForm>();
            ASSERT_NE(box, nullptr);
            message = UTF8ToWide(box->lblText->Caption());
            pt::KeyPress(VK_RETURN);
          },
          [&] {
            TFileDialogForm* d = Active<TFileDialogForm>();
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->edtPath->Text(), (root / "Clips" / "Sub").string()) << "the field shows the folder again";
            pt::KeyPress(VK_ESCAPE);
          }});
  TOpenDialog dialog(owner);
  EXPECT_FALSE(dialog.Execute());
  EXPECT_EQ(folderAfter, UTF8ToWide((root / "Clips" / "Sub").string()));
  EXPECT_EQ(message, u"The folder \"/no/such/place\" does not exist.");
}

TEST_F(DialogFormsTest, PlacesAreTheUsersFolders) {
  fs::create_directories(root / "home" / "Videos");
  const std::vector<TDialogPlace> places = DialogPlaces();
  ASSERT_GE(places.size(), 4u);
  EXPECT_EQ(places[0].Caption, u"Home");
  EXPECT_EQ(places[0].Path, UTF8ToWide((root / "home").string()));
  EXPECT_EQ(places[1].Caption, u"Documents");
  EXPECT_EQ(places[2].Caption, u"Videos");
  EXPECT_EQ(places[3].Path, u"/");
}

}  // namespace
