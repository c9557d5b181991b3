// The main window on the headless display, made by the real start-up against the real engines
// in a program folder, home and runtime folder of the test's own: what its creation makes, the
// deferred start-up, page switching, the keys, the close with its question, the engines' order
// of release, its texts, and the form file's coverage (every component a field, no visible
// control outside its parent or over a visible sibling, at the design size and the smallest).

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engines/QM_Timeline/TimelineApi.h"
#include "platform/gdi/Text.h"
#include "platform/testing/Synthetic.h"
#include "platform/testing/Watchdog.h"
#include "platform/user/Monitors.h"
#include "platform/user/WinUser.h"
#include "program/app/MainForm.h"
#include "program/app/dialogs/FileDialogForm.h"
#include "program/app/Process.h"
#include "program/app/Splash.h"
#include "program/controls/FSButton.h"
#include "program/controls/FSCheckControl.h"
#include "program/controls/FSPhotoView.h"
#include "program/core/Config.h"
#include "program/engine/LanguageEngine.h"
#include "program/app/tests/MainWindowTest.h"
#include "program/app/tests/ScrambledSettings.h"
#include "rtl/Strings.h"
#include "vcl/Application.h"
#include "vcl/Bitmap.h"
#include "vcl/Label.h"
#include "vcl/Screen.h"

namespace {

namespace fs = std::filesystem;
using app_test::ReadFile;
using app_test::ScopedEnv;
using platform::testing::RunUntil;
using platform::testing::RunUntilIdle;

using app_test::BoxAnswer;

class MainWindow : public app_test::MainWindowTest {
 protected:
  std::string Settings() const { return ReadFile(SettingsFile()); }
};

// Appends a clip of `seconds` to the first title through the timeline engine.
void AddClip(TMainForm* form, double seconds) {
  const EngineHandle doc = GetTimelineDoc(form->Timelines().at(0));
  const EngineHandle track = TDGetTrack(doc, 1, 0);
  const EngineHandle clip = TCCreate(kTimelineVideoClip);
  TCSetPhysicalBegin(clip, 0.0);
  TCSetPhysicalLength(clip, seconds);
  TTInsertClipIndex(track, clip, -1);
}

TEST_F(MainWindow, CreationMakesTheEnginesTheFirstTitleAndTheDefaultSettings) {
  ASSERT_EQ(Run([](TMainForm* form) {
              EXPECT_EQ(Splash, nullptr);
              EXPECT_NE(form->VideoLibrary(), nullptr);
              EXPECT_NE(form->MenuModel(), nullptr);
              EXPECT_NE(form->VideoPlayer(), nullptr);
              EXPECT_NE(form->TaskMgr(), nullptr);
              ASSERT_EQ(form->Timelines().size(), 1u);
              EXPECT_EQ(form->Timeline(), form->Timelines()[0]);
              EXPECT_EQ(form->edtLV->Text(), "My DVD");
              EXPECT_EQ(form->btnFullScreen->Tag(), 1);
              EXPECT_EQ(form->btnMenuPlay->Tag(), 2);
              EXPECT_EQ(form->Caption(), "Zelvantic Brantwell");
              // The library and the catalogue draw 70 x 70 thumbnails, not the view's smallest.
              for (TFSPhotoView* view : {form->pvTessaly, form->PVEffect}) {
                EXPECT_EQ(view->ThumbnailSize(), tsCustom);
                EXPECT_GE(view->GetThumbSize().X, 70);
                EXPECT_GE(view->GetThumbSize().Y, 70);
              }
              // The deferred start-up's storyboard: the disc with its first title selected.
              TTreeNodes* nodes = form->tvStoryBoard->Items();
              ASSERT_EQ(nodes->Count(), 2);
              EXPECT_EQ(nodes->Item(0)->Text(), "DVD-Video");
              EXPECT_EQ(nodes->Item(1)->Text(), "Titleset1");
              EXPECT_EQ(nodes->Item(1)->ImageIndex(), 1);
              EXPECT_EQ(form->tvStoryBoard->Selected(), nodes->Item(1));
              EXPECT_TRUE(form->CloseButton()->Enabled());
              // An empty disc: 0 minutes of 119 (the 4483 MB mark at the lowest rate), an empty gauge.
              EXPECT_EQ(form->lblTimerInfo->Caption(), u"Playing time: 0:00 of 119 min");
              EXPECT_EQ(form->gbDVDVolume->Position(), 0);
            }),
            0);
  const std::string settings = Settings();
  EXPECT_NE(settings.find("UpdatePeriod=7"), std::string::npos) << settings;
  const fs::path iso = m_home / "Documents" / "Brantwell" / "ISO";
  EXPECT_NE(settings.find("ISOOutPath=" + iso.string()), std::string::npos) << settings;
  EXPECT_TRUE(fs::is_directory(iso));
}

TEST_F(MainWindow, PagesShowTheirPanelAndMarkTheirButton) {
  ASSERT_EQ(Run([](TMainForm* form) {
              struct Case {
                uint8_t page;
                TFSPanel* panel;
                TFSButton* button;
              };
              const Case cases[] = {{kPageEdit, form->pnlEditView, form->btnEdit},
                                    {kPageEffect, form->pnlEditView, form->btnEffect},
                                    {kPageMenu, form->pnlMenuView, form->btnMenu},
                                    {kPageBurn, form->pnlBurnerView, form->btnBurn},
                                    {kPagePreview, form->pnlPreview, form->btnPreview}};
              form->btnEdit->SetFocus();
              for (const Case& c : cases) {
                form->ShowPage(c.page, true);
                // The step bar's focus follows the current page: no resting button keeps it.
                EXPECT_TRUE(c.button->Focused()) << int(c.page);
                EXPECT_EQ(form->Page(), c.page);
                for (TFSPanel* panel : {form->pnlEditView, form->pnlMenuView, form->pnlBurnerView, form->pnlPreview})
                  EXPECT_EQ(panel->Visible(), panel == c.panel) << int(c.page) << " " << panel->Name();
                for (TFSButton* button : {form->btnEdit, form->btnEffect, form->btnMenu, form->btnBurn, form->btnPreview})
                  EXPECT_EQ(button->SkinName(), button == c.button ? "MainForm(14)" : "MainForm(10)")
                      << int(c.page) << " " << button->Name();
              }
              EXPECT_EQ(form->cbExplorer->ItemIndex(), 1);
              // The preview page becomes the current one even without activation.
              form->ShowPage(kPageEdit, true);
              form->ShowPage(kPagePreview, false);
              EXPECT_EQ(form->Page(), kPagePreview);
              form->ShowPage(kPageMenu, false);
              EXPECT_EQ(form->Page(), kPagePreview);
            }),
            0);
}

TEST_F(MainWindow, EnterIsSwallowedAndEscLeavesFullScreen) {
  ASSERT_EQ(Run([](TMainForm* form) {
              struct Case {
                WPARAM key;
                HWND target;
                bool handled;
              };
              // Enter meant for another window (a dialog's default answer) is let through.
              const Case cases[] = {{VK_RETURN, form->Handle(), true},
                                    {VK_RETURN, form->btnEdit->Handle(), true},
                                    {VK_RETURN, Application->Handle(), false},
                                    {VK_ESCAPE, form->Handle(), false},
                                    {'A', form->Handle(), false}};
              for (const Case c : cases) {
                MSG msg{};
                msg.message = WM_KEYDOWN;
                msg.hwnd = c.target;
                msg.wParam = c.key;
                bool handled = false;
                form->SetFullScreen(true);
                form->AppMessage(msg, handled);
                EXPECT_EQ(handled, c.handled) << c.key;
                EXPECT_EQ(form->FullScreen(), c.key != VK_ESCAPE) << c.key;
              }
              // A key up is not looked at.
              MSG up{};
              up.message = WM_KEYUP;
              up.wParam = VK_RETURN;
              bool handled = false;
              form->AppMessage(up, handled);
              EXPECT_FALSE(handled);
            }),
            0);
}

TEST_F(MainWindow, AnyResizeSnapsBackToTheFittedSize) {
  ASSERT_EQ(Run([](TMainForm* form) {
              const int width = form->Width(), height = form->Height();
              EXPECT_EQ(width, 1280);
              EXPECT_EQ(height, 800);
              form->SetBounds(form->Left(), form->Top(), 900, 600);
              platform::testing::UseManualClock(true);
              platform::testing::AdvanceClock(200);
              RunUntilIdle();
              platform::testing::UseManualClock(false);
              EXPECT_EQ(form->Width(), width);
              EXPECT_EQ(form->Height(), height);
            }),
            0);
}

TEST_F(MainWindow, TheWaitOverlayBelongsToItsCaller) {
  ASSERT_EQ(Run([](TMainForm* form) {
              std::unique_ptr<TProcessForm> overlay(TProcessForm::CreateInfo(form->Handle(), "Working..."));
              ProcessForm = overlay.get();
              SendMessageW(form->Handle(), WM_CLOSE_WAITFORM, 0, 0);
              EXPECT_EQ(ProcessForm, overlay.get());
              overlay.reset();
              EXPECT_EQ(ProcessForm, nullptr);
            }),
            0);
}

TEST_F(MainWindow, QualityItemsFollowTheirRatesAndALanguageSwitchKeepsTheExplorerPage) {
  ASSERT_EQ(Run([](TMainForm* form) {
              ASSERT_EQ(form->cbVideoquality->Items()->Count(), 3);
              EXPECT_EQ(form->cbVideoquality->Items()->Strings(0), WideToUTF8(LanguageText(u"GB_Videoquality_Low")));
              EXPECT_EQ(form->cbVideoquality->Items()->Strings(2),
                        WideToUTF8(LanguageText(u"GB_Videoquality_Highest")));
              form->cbVideoquality->SetItemIndex(2);
              form->cbExplorer->SetItemIndex(1);
              form->cbExplorerChange(form->cbExplorer);
              EXPECT_EQ(form->cbExplorer->Tag(), 1);
              // The list's choice is the page's own command: the catalogue with its note.
              EXPECT_EQ(form->Page(), kPageEffect);
              EXPECT_TRUE(form->PVEffect->Visible());
              EXPECT_TRUE(form->pnlEffectInfo->Visible());
              EXPECT_FALSE(form->pnlLeadInfo->Visible());

              // The Language menu lists the shipped language by its display name, checked.
              ASSERT_EQ(form->miLanguage->Count(), 1);
              TMenuItem* english = form->miLanguage->Items(0);
              EXPECT_EQ(english->Caption(), "English(&E)");
              EXPECT_TRUE(english->Checked());
              // English is in use: choosing it changes nothing, the settings included.
              form->acChangeLanguageExecute(english);
              EXPECT_EQ(AppConfig.ReadStringA("System", "DefLanguage", ""), "");
              EXPECT_EQ(form->cbExplorer->ItemIndex(), 1);
              // A stored language that could not load (English shows in its place): choosing
              // English switches, and the explorer keeps its page.
              AppConfig.WriteStringA("System", "DefLanguage", "Klingon");
              form->acChangeLanguageExecute(english);
              EXPECT_EQ(AppConfig.ReadStringA("System", "DefLanguage", ""), "English");
              EXPECT_EQ(form->cbExplorer->ItemIndex(), 1);
              EXPECT_EQ(form->cbVideoquality->ItemIndex(), 2);
              EXPECT_EQ(form->miLanguage->Count(), 1);
              EXPECT_TRUE(form->miLanguage->Items(0)->Checked());
              // Not a menu item: nothing happens.
              AppConfig.WriteStringA("System", "DefLanguage", "Klingon");
              form->acChangeLanguageExecute(form);
              EXPECT_EQ(AppConfig.ReadStringA("System", "DefLanguage", ""), "Klingon");
              EXPECT_EQ(form->cbExplorer->ItemIndex(), 1);
              EXPECT_EQ(form->miLanguage->Count(), 1);
              EXPECT_TRUE(form->miLanguage->Items(0)->Checked());
              AppConfig.WriteStringA("System", "DefLanguage", "English");
            }),
            0);
}

// The storyboard's buttons' tips name what the buttons do to titles and clips (the pencil opens
// the clip editor); the library's menu keeps its own words for files.
TEST_F(MainWindow, TheTitleButtonsTipsSayWhatTheyDo) {
  ASSERT_EQ(Run([](TMainForm* form) {
              const std::pair<TControl*, const char*> tips[] = {{form->btnAddSlide, "Add a title"},
                                                                {form->btnDelSlide, "Delete the selected title"},
                                                                {form->btnEditBtn, "Edit Clip"}};
              for (const auto& [button, tip] : tips) EXPECT_EQ(button->Hint(), tip) << button->Name();
              EXPECT_EQ(form->miAddFiles->Caption(), "Add files");
              EXPECT_EQ(form->miDelfiles->Caption(), "Remove the selected files");
            }),
            0);
}

// The menu text's colour edit as the form file sets it: black chosen, black default, the
// custom swatch shown, on white, with a flat button and a visible flat frame.
TEST_F(MainWindow, TheMenuTextsColourEditCarriesItsFormSettings) {
  ASSERT_EQ(Run([](TMainForm* form) {
              TComponent* edit = form->FindComponent("ceFontColor");
              ASSERT_NE(edit, nullptr);
              EXPECT_EQ(GetOrdProp(edit, "CustomColor"), clBlack);
              EXPECT_EQ(GetOrdProp(edit, "DefaultColor"), clBlack);
              EXPECT_EQ(GetOrdProp(edit, "ShowCustomColor"), 1);
              EXPECT_EQ(GetOrdProp(edit, "Color"), clWhite);
              EXPECT_EQ(GetOrdProp(edit, "FlatButtons"), 1);
              EXPECT_EQ(GetOrdProp(edit, "FrameVisible"), 1);
              EXPECT_EQ(GetEnumProp(edit, "FrameHotStyle"), "fsFlat");
              }),
              0);
}

// What lies among the language files may be anything: the Language menu lists the languages
// only, and a FIFO or a device there does not hold the window's creation.
TEST_F(MainWindow, TheLanguageMenuPassesOverWhatIsNoLanguageFile) {
  platform::testing::Watchdog watchdog(std::chrono::seconds(120));
  const fs::path shipped = fs::read_symlink(m_program / "Languages");
  fs::remove(m_program / "Languages");
  fs::create_directory(m_program / "Languages");
  fs::copy_file(shipped / "EngLish.dat", m_program / "Languages" / "EngLish.dat");
  ASSERT_EQ(::mkfifo((m_program / "Languages" / "Fifo.dat").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", m_program / "Languages" / "Zero.dat");
  ASSERT_EQ(Run([](TMainForm* form) {
              ASSERT_EQ(form->miLanguage->Count(), 1);
              EXPECT_EQ(form->miLanguage->Items(0)->Caption(), "English(&E)");
            }),
            0);
}

// A translation is input: a stray "%" in a text that is a format (the playing time, shown at
// start-up) leaves the English text in its place and a line in the log, not a stopped program.
TEST_F(MainWindow, ALanguageTextThatDoesNotFitItsFormatFallsBackToEnglish) {
  platform::testing::Watchdog watchdog(std::chrono::seconds(120));
  const fs::path shipped = fs::read_symlink(m_program / "Languages");
  fs::remove(m_program / "Languages");
  fs::create_directory(m_program / "Languages");
  fs::copy_file(shipped / "EngLish.dat", m_program / "Languages" / "EngLish.dat");
  std::string stray = ReadFile(shipped / "EngLish.dat");
  const size_t name = stray.find("Name = ");
  ASSERT_NE(name, std::string::npos);
  stray.replace(name, stray.find('\n', name) - name, "Name = Stray");
  const std::string english = "LBL_Time_Tag = Playing time: %s of %d min";
  ASSERT_NE(stray.find(english), std::string::npos);
  stray.replace(stray.find(english), english.size(), "LBL_Time_Tag = Spielzeit: 100% %s von %d min");
  std::ofstream(m_program / "Languages" / "Stray.dat") << stray;
  std::string settings = Settings();
  settings.insert(settings.find("[System]\n") + 9, "DefLanguage=Stray\n");
  std::ofstream(SettingsFile()) << settings;

  ASSERT_EQ(Run([](TMainForm* form) {
              EXPECT_EQ(form->lblTimerInfo->Caption(), u"Playing time: 0:00 of 119 min");
            }),
            0);
  std::string log;
  for (const auto& entry : fs::directory_iterator(m_program / "Log")) log += ReadFile(entry.path());
  EXPECT_NE(log.find("The language text of 'LBL_Time_Tag' does not fit its format"), std::string::npos) << log;
}

TEST_F(MainWindow, HelpOpensTheUserGuideOrNamesTheMissingFile) {
  // A stand-in desktop handler first on PATH appends each document it is given to a file.
  const fs::path bin = m_root / "bin", opened = m_root / "opened";
  fs::create_directories(bin);
  {
    std::ofstream script(bin / "xdg-open");
    script << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << opened.string() << "'\n";
  }
  fs::permissions(bin / "xdg-open", fs::perms::owner_all);
  ScopedEnv path("PATH", bin.string() + ":" + std::getenv("PATH"));
  const fs::path guide = m_program / "User Guide.html";
  ASSERT_TRUE(fs::exists(guide));
  ASSERT_EQ(Run([&](TMainForm* form) {
              const std::pair<const char*, std::function<void()>> ways[] = {
                  {"F1", [form] {
                     MSG msg{};
                     msg.message = WM_KEYDOWN;
                     msg.hwnd = form->Handle();
                     msg.wParam = VK_F1;
                     bool handled = false;
                     form->AppMessage(msg, handled);
                   }},
                  {"help button", [form] { form->btnHelpClick(form); }},
                  {"contents item", [form] { form->miContentClick(form->miContent); }},
              };
              int count = 0;
              for (const auto& [name, open] : ways) {
                BoxAnswer::Arm({VK_RETURN});
                open();
                ++count;
                EXPECT_TRUE(RunUntil([&] {
                  std::istringstream lines(ReadFile(opened));
                  int n = 0;
                  for (std::string line; std::getline(lines, line);) n += line == guide.string();
                  return n == count;
                }, 5000)) << name << ": " << ReadFile(opened);
                EXPECT_TRUE(BoxAnswer::texts.empty()) << name;
              }
              // A desktop whose handler finds no program for the guide (it ends with 3, as
              // xdg-open does): a box names the guide once the handler has ended.
              std::ofstream(bin / "xdg-open", std::ios::trunc) << "#!/bin/sh\nexit 3\n";
              BoxAnswer::Arm({VK_RETURN});
              form->btnHelpClick(form);
              EXPECT_TRUE(RunUntil([] { return !BoxAnswer::texts.empty(); }, 10000));
              ASSERT_EQ(BoxAnswer::texts.size(), 1u);
              EXPECT_NE(BoxAnswer::texts[0].find(guide.string()), std::string::npos) << BoxAnswer::texts[0];
              // Without the guide, a message names the file and nothing is started.
              fs::remove(guide);
              BoxAnswer::Arm({VK_RETURN});
              form->btnHelpClick(form);
              ASSERT_EQ(BoxAnswer::texts.size(), 1u);
              EXPECT_NE(BoxAnswer::texts[0].find(guide.string()), std::string::npos) << BoxAnswer::texts[0];
              RunUntilIdle();
              const std::string after = ReadFile(opened);
              EXPECT_EQ(std::count(after.begin(), after.end(), '\n'), count);
            }),
            0);
}

// The help menu offers the support and product pages, and the menu page its template download,
// only when the settings give them an address: as shipped there is none, and an item that opens
// nothing is not shown.
TEST_F(MainWindow, TheHelpMenuOffersOnlyTheWebPagesWithAnAddress) {
  for (const bool configured : {false, true}) {
    SCOPED_TRACE(configured ? "addresses set" : "as shipped");
    if (configured) {
      std::string settings = ReadFile(SettingsFile());
      settings.replace(settings.find("[System]"), 8, "[System]\nCodeKey2=Key-2");
      const std::string support = "https://support.example.com/", product = "https://www.example.com/";
      const std::string templates = "https://templates.example.com/";
      settings += "\n[HTTP]\nSupportPage=" + settings_test::Scramble(support, "Key-2", support.size() + 5) +
                  "\nProductPageURL=" + settings_test::Scramble(product, "Key-2", product.size() + 5) +
                  "\nDownMenusURL=" + settings_test::Scramble(templates, "Key-2", templates.size() + 5) + "\n";
      std::ofstream(SettingsFile()) << settings;
    }
    ASSERT_EQ(Run([&](TMainForm* form) {
                EXPECT_EQ(form->miSupport->Visible(), configured);
                EXPECT_EQ(form->miProducePage->Visible(), configured);
                EXPECT_EQ(form->lbldownloadmenu->Visible(), configured);
                EXPECT_TRUE(form->miAbout->Visible());
              }),
              0);
  }
}

TEST_F(MainWindow, TheUpdateItemRaisesAnOpenLiveUpdateWindow) {
  ASSERT_EQ(Run([](TMainForm* form) {
              // An update window already open (here a minimised stand-in of its class and title)
              // is restored and brought forward.
              WNDCLASSW wc{};
              wc.lpfnWndProc = DefWindowProcW;
              wc.lpszClassName = u"TUpdateMainForm";
              RegisterClassW(&wc);
              const HWND open = CreateWindowExW(0, u"TUpdateMainForm", u"Live Update", WS_OVERLAPPEDWINDOW, 10, 10,
                                                300, 200, nullptr, nullptr, nullptr, nullptr);
              ASSERT_NE(open, nullptr);
              ShowWindow(open, SW_MINIMIZE);
              RunUntilIdle();
              ASSERT_TRUE(IsIconic(open));
              form->miUpdateClick(form->miUpdate);
              RunUntilIdle();
              EXPECT_FALSE(IsIconic(open));
              EXPECT_TRUE(IsWindowVisible(open));
              EXPECT_EQ(GetForegroundWindow(), open);
              DestroyWindow(open);
            }),
            0);
}

TEST_F(MainWindow, APressOnTheHeaderBandMovesTheWindowAndAPageButtonShowsNoFocusRectangle) {
  ASSERT_EQ(Run([](TMainForm* form) {
              // The client area is all controls: the dark header band between the menu and the
              // step bar is where a user grabs the window. The whole gesture is queued first,
              // as the desktop delivers it; the press starts the move loop, which follows it.
              const int x = (form->tbMenu->Left() + form->tbMenu->Width() + form->btnEdit->Left()) / 2;
              const int y = form->pnlHeader->Height() / 2;
              ASSERT_EQ(form->pnlHeader->ControlAtPos(TPoint(x, y), true, true), nullptr) << "a bare place on the band";
              const int left = form->Left(), top = form->Top(), width = form->Width();
              const POINT from = platform::testing::ScreenPoint(form->pnlHeader->Handle(), x, y);
              platform::testing::MouseDown(from);
              for (int step = 1; step <= 5; ++step)
                platform::testing::MouseMove(POINT{from.x + 8 * step, from.y + 6 * step});
              platform::testing::MouseUp(POINT{from.x + 40, from.y + 30});
              RunUntilIdle();
              EXPECT_EQ(form->Left(), left + 40);
              EXPECT_EQ(form->Top(), top + 30);
              EXPECT_EQ(form->Width(), width);
              EXPECT_EQ(GetCapture(), nullptr);

              // A click gives a page button the focus; on the band it draws no dotted rectangle
              // (its top edge, 3 pixels in, would change colour from pixel to pixel).
              TFSButton* page = form->btnEdit;
              platform::testing::Click(platform::testing::ScreenPoint(page->Handle(), page->Width() / 2, page->Height() / 2));
              platform::testing::MouseMove(POINT{from.x + 40, from.y + 30});
              RunUntilIdle();
              ASSERT_TRUE(page->Focused());
              page->Repaint();
              const platform::testing::Image image = platform::testing::ReadWindow(page->Handle());
              ASSERT_EQ(image.width, page->Width());
              int changes = 0;
              for (int px = 20; px < image.width - 20; ++px)
                changes += (image.At(px, 3) & 0xFFFFFF) != (image.At(px + 1, 3) & 0xFFFFFF);
              EXPECT_LT(changes, 4) << "a dotted focus rectangle along the top edge";
            }),
            0);
}

TEST_F(MainWindow, InfoPanelsAndHeaderImagesShowOneAtATime) {
  ASSERT_EQ(Run([](TMainForm* form) {
              // The start shows the lead-in panel.
              EXPECT_TRUE(form->pnlLeadInfo->Visible());
              const std::vector<TControl*> panels = {form->pnlClipEditInfo, form->pnlEffectInfo, form->pnlLeadInfo,
                                                     form->pnlSlideEditInfo, form->pnlVideoInfo};
              for (int kind = 0; kind < 5; ++kind) {
                form->ShowInfoPanel(kind, 0);
                for (int i = 0; i < 5; ++i) EXPECT_EQ(panels[i]->Visible(), i == kind) << kind << " " << panels[i]->Name();
              }
              // The video panel's two halves: tips for 1, the video's details otherwise.
              for (const int sub : {1, 0, 2}) {
                form->ShowInfoPanel(4, sub);
                EXPECT_EQ(form->pnlSubTipsInfo->Visible(), sub == 1) << sub;
                EXPECT_EQ(form->pnlSubVideoInfo->Visible(), sub != 1) << sub;
              }
              const std::vector<TControl*> images = {form->imgSlide, form->imgTrans, form->imgVideo, form->imgClip};
              for (int kind = 0; kind < 4; ++kind) {
                form->ShowInfoImage(kind);
                for (int i = 0; i < 4; ++i) EXPECT_EQ(images[i]->Visible(), i == kind) << kind << " " << images[i]->Name();
              }
            }),
            0);
}

TEST_F(MainWindow, FixedPitchFontsKeepTheirProportionalFaces) {
  ASSERT_EQ(Run([](TMainForm* form) {
              // Creation asked every font for a fixed pitch; the named face still draws the text,
              // so a narrow caption measures narrower than a wide one of the same length.
              TFSLabel* label = form->lblStartInfo;
              EXPECT_EQ(label->Font()->Pitch(), fpFixed);
              TCanvas* canvas = form->Canvas();
              canvas->Font()->Assign(label->Font());
              const int narrow = canvas->TextWidth("iiiiiiiiii"), wide = canvas->TextWidth("MMMMMMMMMM");
              EXPECT_GT(narrow, 0);
              EXPECT_LT(narrow * 2, wide) << narrow << " " << wide;
            }),
            0);
}

TEST_F(MainWindow, ClosingAnEmptyDiscAsksNothingAndFreesTheEnginesInOrder) {
  std::vector<std::string> freed;
  ASSERT_EQ(Run([&](TMainForm* form) {
              form->OnEngineFreed = [&](const char* what) { freed.push_back(what); };
              BoxAnswer::Arm({VK_ESCAPE});
              form->Close();
              EXPECT_TRUE(BoxAnswer::texts.empty());
              EXPECT_TRUE(form->Closing());
              EXPECT_TRUE(form->Timelines().empty());
              EXPECT_EQ(form->Timeline(), 0);
            }),
            0);
  EXPECT_EQ(freed, (std::vector<std::string>{"task manager", "video library", "video player", "menu", "timelines"}));
}

TEST_F(MainWindow, ClosingWithClipsAsksAndOnlyNoCloses) {
  ASSERT_EQ(Run([](TMainForm* form) {
              AddClip(form, 10.0);
              ASSERT_TRUE(form->HasTitleContent());
              // Cancel, Esc and Yes (whose Save As dialog is cancelled) keep the window open; a
              // second close while the question is up is refused.
              const std::vector<std::vector<WORD>> answers = {
                  {VK_RIGHT, VK_RIGHT, VK_RETURN}, {VK_ESCAPE}, {VK_RETURN}};  // Cancel, Esc, Yes
              for (const std::vector<WORD>& key : answers) {
                if (key == std::vector<WORD>{VK_RETURN})
                  SetTimer(nullptr, 0, 20, [](HWND, UINT, UINT_PTR id, DWORD) {
                    auto* dialog = dynamic_cast<TFileDialogForm*>(Screen->ActiveForm());
                    if (!dialog) return;
                    KillTimer(nullptr, id);
                    dialog->btnCancel->Click();
                  });
                BoxAnswer::Arm(key, [form] {
                  form->Close();
                  EXPECT_FALSE(form->Closing());
                });
                form->Close();
                EXPECT_EQ(BoxAnswer::texts.size(), 1u) << key.size();
                EXPECT_FALSE(form->Closing()) << key.size();
                EXPECT_TRUE(IsWindowVisible(form->Handle())) << key.size();
                EXPECT_EQ(form->Timelines().size(), 1u) << key.size();
                EXPECT_TRUE(form->CloseButton()->Enabled()) << key.size();
              }
              // While the clip editor asks, the window does not close at all.
              MainFormCanClose = false;
              BoxAnswer::Arm({VK_RIGHT, VK_RETURN});
              form->Close();
              EXPECT_TRUE(BoxAnswer::texts.empty());
              MainFormCanClose = true;
              RunUntilIdle();
              BoxAnswer::Arm({VK_RIGHT, VK_RETURN});
              form->Close();
              EXPECT_EQ(BoxAnswer::texts.size(), 1u);
              EXPECT_TRUE(form->Closing());
              EXPECT_TRUE(form->Timelines().empty());
            }),
            0);
}

// ---- the form file's coverage --------------------------------------------------------------

// Controls that share one place and are shown one at a time.
const std::set<std::set<std::string>> kStacks = {
    {"pvTessaly", "PVEffect", "pnlStart"},
    {"pnlSourceButtons", "pnlTransButtons"},
    {"pnlClipEditInfo", "pnlEffectInfo", "pnlLeadInfo", "pnlSlideEditInfo", "pnlVideoInfo"},
    {"pnlSubTipsInfo", "pnlSubVideoInfo"},
    {"imgSlide", "imgTrans", "imgVideo", "imgClip"},
    {"pnlVideoPlayer", "pnlTransPlayer"},
    {"btnPlayer", "btnPause"},
    {"btnMenuPlay", "btnMenuPause"},
    {"btnMusicPlay", "btnMusicStop"},
    {"pnlMenuEdit", "pnlTextEdit"},
    {"pnlPrevPlay", "pnlMenuPrev"},
    {"gbDVDOptions", "gbDVDFolder", "gbISOOptions"},
    {"lbldownloadmenu", "btnDownload"},
    {"pnlEditView", "pnlMenuView", "pnlPreview", "pnlBurnerView"},
};

bool Stacked(const std::string& a, const std::string& b) {
  for (const auto& stack : kStacks)
    if (stack.count(a) && stack.count(b)) return true;
  return false;
}

// The room a caption of `control` needs beside its text: a check mark, a button's margins.
std::optional<int> CaptionAllowance(TControl* control) {
  if (dynamic_cast<TCustomLabel*>(control)) return 0;
  if (dynamic_cast<TFSCheckControl*>(control)) return 20;
  if (dynamic_cast<TFSButton*>(control)) return 8;
  return std::nullopt;
}

// A visible caption is whole: on one line it fits the control's width, word-wrapped its lines
// fit the height; labels that ellipsize may cut theirs.
void CheckCaption(TControl* control, TCanvas* canvas, const std::string& where) {
  const std::optional<int> allowance = CaptionAllowance(control);
  if (!allowance) return;
  std::string caption = control->Caption();
  caption.erase(std::remove(caption.begin(), caption.end(), '&'), caption.end());
  if (caption.empty()) return;
  auto* label = dynamic_cast<TCustomLabel*>(control);
  if (label && label->EllipsisPosition() != epNone) return;
  canvas->Font()->Assign(control->Font());
  if (label && label->WordWrap()) {
    const std::u16string text = UTF8ToWide(caption);
    RECT room{0, 0, control->Width(), 0};
    DrawTextW(canvas->Handle(), text.c_str(), -1, &room, DT_CALCRECT | DT_WORDBREAK);
    EXPECT_LE(room.bottom, control->Height()) << where << ": " << control->Name() << " cuts '" << caption << "'";
    return;
  }
  EXPECT_LE(canvas->TextWidth(caption) + *allowance, control->Width())
      << where << ": " << control->Name() << " cuts '" << caption << "'";
}

// Every visible control inside its parent's client area and clear of its visible siblings.
void CheckLayout(TWinControl* parent, const std::string& where) {
  const TRect client = parent->ClientRect();
  std::vector<TControl*> visible;
  for (int i = 0; i < parent->ControlCount(); ++i) {
    TControl* control = parent->Controls(i);
    if (!control->Visible()) continue;
    visible.push_back(control);
    const TRect r = control->BoundsRect();
    EXPECT_TRUE(r.Left >= 0 && r.Top >= 0 && r.Right <= client.Right && r.Bottom <= client.Bottom)
        << where << ": " << control->Name() << " (" << r.Left << "," << r.Top << "," << r.Right << "," << r.Bottom
        << ") leaves " << parent->Name() << " (" << client.Right << "x" << client.Bottom << ")";
    static TBitmap measure(1, 1, pf32bit);
    CheckCaption(control, measure.Canvas(), where);
    if (auto* child = dynamic_cast<TWinControl*>(control)) CheckLayout(child, where);
  }
  for (size_t i = 0; i < visible.size(); ++i)
    for (size_t j = i + 1; j < visible.size(); ++j) {
      if (Stacked(visible[i]->Name(), visible[j]->Name())) continue;
      const TRect a = visible[i]->BoundsRect(), b = visible[j]->BoundsRect();
      EXPECT_FALSE(a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom)
          << where << ": " << visible[i]->Name() << " overlaps " << visible[j]->Name();
    }
}

TEST_F(MainWindow, EveryComponentIsAFieldAndNothingLeavesItsParentOrOverlapsAtBothSizes) {
  ASSERT_EQ(Run([](TMainForm* form) {
              // Every component of the form file is a published field of its class, and every
              // published field names a component the file made.
              int named = 0;
              for (int i = 0; i < form->ComponentCount(); ++i) {
                TComponent* component = form->Components(i);
                if (component->Name().empty()) continue;  // the Language menu's items
                ++named;
                const TFieldEntry* field = form->ClassType()->FieldAddress(component->Name());
                ASSERT_NE(field, nullptr) << component->Name();
                EXPECT_TRUE(component->ClassType()->InheritsFrom(field->ClassGetter())) << component->Name();
              }
              EXPECT_GT(named, 200);
              for (const auto& field : TMainForm::StaticClass()->Fields)
                EXPECT_NE(form->FindComponent(field->Name), nullptr) << field->Name;
              EXPECT_EQ(static_cast<int>(TMainForm::StaticClass()->Fields.size()), named);

              const std::pair<const char*, std::function<void()>> pages[] = {
                  {"edit", [form] { form->ShowPage(kPageEdit, true); }},
                  {"effect", [form] {
                     form->cbExplorer->SetItemIndex(1);
                     form->cbExplorerChange(form->cbExplorer);
                   }},
                  {"menu", [form] { form->ShowPage(kPageMenu, true); }},
                  {"preview", [form] { form->ShowPage(kPagePreview, true); }},
                  {"burn", [form] { form->ShowPage(kPageBurn, true); }},
                  {"burn to a folder", [form] {
                     form->rbDVDFolder->SetChecked(true);
                     form->rbDVDFolderClick(form->rbDVDFolder);
                   }},
                  {"burn to an image", [form] {
                     form->rbISO->SetChecked(true);
                     form->rbISOClick(form->rbISO);
                   }},
              };
              // The work area and the size the window takes in it: a work area below the smallest
              // size (a task bar on a small screen) has the window start at its top, caption shown.
              for (const auto& [work, size] : {std::pair{TSize{1280, 800}, TSize{1280, 800}},
                                               std::pair{TSize{1024, 700}, TSize{1024, 700}},
                                               std::pair{TSize{1024, 680}, TSize{1024, 700}}}) {
                platform::detail::SetMonitorAreas({{RECT{0, 0, 1280, 800}, RECT{0, 0, work.cx, work.cy}}});
                form->FitToWorkArea();
                EXPECT_EQ(form->Width(), size.cx);
                EXPECT_EQ(form->Height(), size.cy);
                EXPECT_EQ(form->Top(), 0) << "the caption is off the work area";
                EXPECT_EQ(form->ClientHeight(), form->gbDVDVolume->Top() + form->gbDVDVolume->Height());
                for (const auto& [name, show] : pages) {
                  show();
                  CheckLayout(form, std::string(name) + " at " + std::to_string(work.cx) + "x" + std::to_string(work.cy));
                }
              }
              platform::detail::SetMonitorAreas({});
            }),
            0);
}

TEST(MainFormSize, TheDesignSizeWhereItFitsElseTheWorkAreaNeverBelowTheSmallest) {
  struct Case {
    TRect work;
    int width, height;
  };
  for (const Case& c : {Case{TRect(0, 0, 1920, 1080), 1280, 800}, Case{TRect(0, 0, 1280, 800), 1280, 800},
                        Case{TRect(0, 0, 1100, 760), 1100, 760}, Case{TRect(0, 0, 800, 600), 1024, 700}}) {
    const TSize size = FitMainFormSize(c.work);
    EXPECT_EQ(size.cx, c.width);
    EXPECT_EQ(size.cy, c.height);
  }
}

}  // namespace
