// The menu page on the headless display with the real menu engines: entering it, the designer's
// notifications and the picture lists, menu pages, background music and its size limit, a
// title's own picture, and the template download link.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engines/QM_DVDTitleList/DVDTitleList.h"
#include "engines/QM_MenuDesigner/MenuDesignerApi.h"
#include "engines/QM_MenuMgr/MenuMgrApi.h"
#include "platform/testing/Synthetic.h"
#include "program/app/tests/MenuPageTestSupport.h"
#include "program/controls/FSPhotoView.h"
#include "program/core/Config.h"
#include "vcl/Application.h"
#include "ScrambledSettings.h"

namespace {

namespace fs = std::filesystem;
using settings_test::Scramble;
using menu_test::Answers;
using platform::testing::RunUntilIdle;

class MenuPage : public menu_test::MenuPagesTest {
 protected:
  // The template list's first group shown; the row of the template whose folder is named
  // `name`, -1 when none.
  static int ShowTemplates(TMainForm* form, const std::string& name) {
    form->cbTemplates->SetItemIndex(0);
    form->cbTemplatesChange(form->cbTemplates);
    EXPECT_TRUE(RunUntilIdle());
    TFSPhotoList* items = form->pvMenu->PhotoItems();
    int index = -1;
    for (int i = 0; i < items->Count(); ++i)
      if (WideToUTF8(items->GetItem(i)->FileName()).find("/" + name + "/") != std::string::npos) index = i;
    return index;
  }
  // Applies the template whose folder is named `name` through the template list.
  static void ApplyTemplate(TMainForm* form, const std::string& name) {
    const int index = ShowTemplates(form, name);
    ASSERT_GE(index, 0) << name;
    form->pvMenu->PhotoItems()->GetItem(index)->SetSelected(true);
    form->pvMenuDblClick(form->pvMenu);
    ASSERT_TRUE(RunUntilIdle());
  }
  static int ViewCount(TMainForm* form) { return form->pvMenu->PhotoItems()->Count(); }
  // What the list shows of its first `count` pictures once the thumbnail thread has drawn them:
  // the size each is drawn at (its thumbnail's border, in the view's border colour, as the list
  // shows it), and how many of them share the first one's row.
  struct Shown {
    std::vector<TSize> sizes;
    int firstRow = 0;
  };
  static Shown ShownPictures(TMainForm* form, int count) {
    Shown shown;
    TFSPhotoView* view = form->pvMenu;
    TFSPhotoList* items = view->PhotoItems();
    count = std::min(count, items->Count());
    EXPECT_TRUE(platform::testing::RunUntil([&] {
      for (int i = 0; i < count; ++i)
        if (items->GetItem(i)->ImageIndex() < 2) return false;
      return true;
    })) << "the thumbnails were not drawn";
    EXPECT_TRUE(RunUntilIdle());
    const platform::testing::Image list = platform::testing::ReadWindow(view->Handle());
    const uint32_t border = RgbOf(view->ThumbBorderColor());
    for (int i = 0; i < count; ++i) {
      const TRect icon = items->GetItem(i)->DisplayRect(drIcon);
      int left = list.width, top = list.height, right = -1, bottom = -1;
      for (int y = std::max(0, int(icon.Top)); y < std::min(list.height, int(icon.Bottom)); ++y)
        for (int x = std::max(0, int(icon.Left)); x < std::min(list.width, int(icon.Right)); ++x)
          if ((list.At(x, y) & 0xFFFFFF) == border) {
            left = std::min(left, x);
            top = std::min(top, y);
            right = std::max(right, x);
            bottom = std::max(bottom, y);
          }
      shown.sizes.push_back(right < 0 ? TSize{0, 0} : TSize{right - left + 1, bottom - top + 1});
      if (icon.Top == items->GetItem(0)->DisplayRect(drIcon).Top && icon.Right <= list.width) ++shown.firstRow;
    }
    return shown;
  }
  // A colour value (0x00BBGGRR) as the window's pixels hold it (0xRRGGBB).
  static uint32_t RgbOf(TColor color) {
    const auto value = static_cast<uint32_t>(color);
    return ((value & 0xFF) << 16) | (value & 0xFF00) | ((value >> 16) & 0xFF);
  }
};

TEST_F(MenuPage, EnteringMakesOneDesignerAndAlwaysShowsTheFirstMenuPage) {
  ASSERT_EQ(Run([&](TMainForm* form) {
              MakeTitles(form, 3);
              form->acMenuExecute(form->btnMenu);
              ASSERT_TRUE(RunUntilIdle());
              EXPECT_EQ(form->Page(), kPageMenu);
              EXPECT_TRUE(form->pnlMenuView->Visible());
              EXPECT_EQ(form->btnMenu->Tag(), 1);
              HWND designer = DesignerWindow(form);
              ASSERT_NE(designer, nullptr);
              ApplyTemplate(form, "lanterns");  // two titles a page: two pages
              EXPECT_EQ(form->MenuModel()->PageCount(), 2);
              EXPECT_FALSE(form->btnPrevMenuPage->Enabled());
              EXPECT_TRUE(form->btnNextMenuPage->Enabled());
              form->btnNextMenuPageClick(form->btnNextMenuPage);
              EXPECT_EQ(form->MenuModel()->CurrentPageIndex(), 1);
              EXPECT_TRUE(form->btnPrevMenuPage->Enabled());
              EXPECT_FALSE(form->btnNextMenuPage->Enabled());

              form->acEditExecute(form);
              form->acMenuExecute(form->btnMenu);
              ASSERT_TRUE(RunUntilIdle());
              EXPECT_EQ(form->MenuModel()->CurrentPageIndex(), 0);
              EXPECT_EQ(DesignerWindow(form), designer);
              EXPECT_EQ(GetWindow(designer, GW_HWNDNEXT), nullptr) << "a second designer window";
              EXPECT_FALSE(form->btnPrevMenuPage->Enabled());
              EXPECT_EQ(form->edtMusic->Text(), "...");
              EXPECT_FALSE(form->btnclearMusic->Enabled());
              EXPECT_FALSE(form->btnMusicPlay->Enabled());
            }),
            0);
}

// The hint under the template list says a click applies a template: one click on a picture
// does; a click beside the pictures applies nothing.
TEST_F(MenuPage, OneClickOnATemplateAppliesIt) {
  ASSERT_EQ(Run([&](TMainForm* form) {
              MakeTitles(form, 3);
              form->acMenuExecute(form->btnMenu);
              ASSERT_TRUE(RunUntilIdle());
              ASSERT_EQ(form->MenuModel()->PageCount(), 1);
              const int index = ShowTemplates(form, "lanterns");
              ASSERT_GE(index, 0);
              TFSPhotoList* items = form->pvMenu->PhotoItems();
              const HWND list = form->pvMenu->Handle();
              // Below the last picture: nothing.
              platform::testing::Click(platform::testing::ScreenPoint(list, 10, form->pvMenu->ClientHeight() - 4));
              ASSERT_TRUE(RunUntilIdle());
              EXPECT_EQ(form->MenuModel()->PageCount(), 1);
              // On the two-titles-a-page template: two pages.
              const TRect picture = items->GetItem(index)->DisplayRect(drIcon);
              platform::testing::Click(platform::testing::ScreenPoint(list, (picture.Left + picture.Right) / 2,
                                                                      (picture.Top + picture.Bottom) / 2));
              ASSERT_TRUE(RunUntilIdle());
              EXPECT_TRUE(items->GetItem(index)->Selected());
              EXPECT_EQ(form->MenuModel()->PageCount(), 2);
            }),
            0);
}

TEST_F(MenuPage, EachElementChosenInTheDesignerShowsItsList) {
  ASSERT_EQ(Run([&](TMainForm* form) {
              MakeTitles(form, 1);
              form->acMenuExecute(form->btnMenu);
              ASSERT_TRUE(RunUntilIdle());
              // Every template names a picture for each list, so each list shows them all.
              int templates = 0;
              for (const auto& entry : fs::recursive_directory_iterator(BRANTWELL_BIN_DIR "/templates"))
                templates += entry.path().extension() == ".ini";
              EXPECT_GE(templates, 6);
              EXPECT_EQ(ViewCount(form), templates);

              // A frame chosen with the mouse comes as the designer's notification.
              HWND designer = DesignerWindow(form);
              ApplyTemplate(form, "lanterns");
              // The lanterns' first slot spans 72..336 x 152..358 of the 720 x 540 page.
              platform::testing::Click(platform::testing::ScreenPoint(designer, 136, 170));
              ASSERT_TRUE(RunUntilIdle());
              EXPECT_EQ(form->MenuModel()->PictureKind, 1);
              EXPECT_EQ(form->cbTemplates->ItemIndex(), 1);
              EXPECT_EQ(form->MenuModel()->GetCurFrameTotalIndex(), 0);
              EXPECT_TRUE(form->btnAddThumb->Enabled());

              // Each list draws its pictures at its own size (its border around them), as many a
              // row as the list's width holds: two templates or frames, three buttons.
              struct Case {
                LPARAM element;
                int kind, list, thumb, aRow;
                bool textEditor;
              };
              const Case cases[] = {
                  {1, 0, 0, 95, 2, false}, {1, 0, 0, 95, 2, false},  // repeated: nothing changes
                  {2, 1, 1, 90, 2, false}, {3, 2, 2, 55, 3, false}, {4, 3, 2, 55, 3, false},
                  {5, 4, 2, 55, 3, false}, {6, 5, 3, 0, 0, true},    {6, 5, 3, 0, 0, true},
                  {3, 2, 2, 55, 3, false}, {7, 2, 2, 55, 3, false},  // unknown elements change nothing
              };
              for (const Case& c : cases) {
                SendMessageW(form->Handle(), WM_MENUDESIGNER_NOTIFY, 2, c.element);
                EXPECT_EQ(form->MenuModel()->PictureKind, c.kind) << c.element;
                EXPECT_EQ(form->cbTemplates->ItemIndex(), c.list) << c.element;
                EXPECT_EQ(form->pnlTextEdit->Visible(), c.textEditor) << c.element;
                EXPECT_EQ(form->pnlMenuEdit->Visible(), !c.textEditor) << c.element;
                EXPECT_EQ(form->btnAddThumb->Enabled(), c.list == 1) << c.element;
                if (c.textEditor) continue;
                EXPECT_EQ(ViewCount(form), templates) << c.element;
                const Shown shown = ShownPictures(form, 3);
                for (const TSize& size : shown.sizes) {
                  EXPECT_EQ(size.cx, c.thumb + 2) << c.element;
                  EXPECT_EQ(size.cy, c.thumb + 2) << c.element;
                }
                EXPECT_EQ(shown.firstRow, c.aRow) << c.element;
              }
              for (const auto& [kind, name] : {std::pair{1, "templates"}, std::pair{2, "frames"}, std::pair{3, "buttons"}}) {
                SendMessageW(form->Handle(), WM_MENUDESIGNER_NOTIFY, 2, kind);
                ShownPictures(form, templates);
                platform::testing::SaveWindowPng(form->Handle(),
                                                 std::string(BRANTWELL_TEST_BIN_DIR) + "/menu-page-" + name + ".png");
              }
              // Another wParam is not a choice.
              SendMessageW(form->Handle(), WM_MENUDESIGNER_NOTIFY, 1, 1);
              EXPECT_EQ(form->MenuModel()->PictureKind, 2);

              // The text list shows no pictures; the designer focuses the text item and the
              // editor follows its notification.
              form->cbTemplates->SetItemIndex(3);
              form->cbTemplatesChange(form->cbTemplates);
              EXPECT_EQ(ViewCount(form), 0);
              ASSERT_TRUE(RunUntilIdle());
              EXPECT_EQ(ViewCount(form), 0);
              EXPECT_EQ(form->MenuModel()->PictureKind, 5);
              EXPECT_TRUE(form->pnlTextEdit->Visible());
              EXPECT_FALSE(form->btnAddThumb->Enabled());
            }),
            0);
}

// The burn page's "Space needed" and the usage bar count the menu music the project holds now:
// a refresh of the bar for another reason keeps it, a title deleted with the menu page whose
// music it was takes that music out of the figure at once, and a look at the menu page
// afterwards changes nothing.
TEST_F(MenuPage, TheSpaceNeededFollowsTheMusicThePagesHold) {
  Answers answers;
  ASSERT_EQ(Run([&](TMainForm* form) {
              MakeTitles(form, 3);
              form->acMenuExecute(form->btnMenu);
              ASSERT_TRUE(RunUntilIdle());
              ApplyTemplate(form, "lanterns");
              ASSERT_EQ(form->MenuModel()->PageCount(), 2);
              form->btnNextMenuPageClick(form->btnNextMenuPage);
              answers.Files({s_media->Tone(3)});
              form->btnChangeMusicClick(form->btnChangeMusic);
              ASSERT_TRUE(RunUntilIdle());
              EXPECT_NEAR(form->GetTotalSeconds(), 6.0 + 3.0, 0.2);
              // The usage bar keeps counting the music when it is refreshed for something else
              // (the other disc type chosen and the first again).
              const int withMusic = form->gbDVDVolume->Position();
              for (int type : {1, 0}) {
                form->cbDVDType->SetItemIndex(type);
                form->cbDVDTypeChange(form->cbDVDType);
                EXPECT_EQ(form->gbDVDVolume->Position(), withMusic) << "disc type " << type;
              }

              // The third title goes, and with it the second menu page and its music.
              form->acEditExecute(form);
              TTreeNode* root = form->tvStoryBoard->Items()->GetFirstNode();
              form->tvStoryBoard->SetSelected(root->Item(2));
              form->acDelSlideExecute(form);
              ASSERT_TRUE(RunUntilIdle());
              ASSERT_EQ(form->MenuModel()->PageCount(), 1);
              EXPECT_NEAR(form->GetTotalSeconds(), 4.0, 0.2);
              form->acBurnerExecute(form->btnBurn);
              ASSERT_TRUE(RunUntilIdle());
              form->rbISO->SetChecked(true);
              form->rbISOClick(form->rbISO);
              const WideString needed = form->lblISONeedDisk->Caption();

              form->acMenuExecute(form->btnMenu);
              ASSERT_TRUE(RunUntilIdle());
              form->acBurnerExecute(form->btnBurn);
              ASSERT_TRUE(RunUntilIdle());
              SendMessageW(form->Handle(), WM_TIMER, kTimerBurnSpace, 0);
              EXPECT_EQ(form->lblISONeedDisk->Caption(), needed);
              EXPECT_NEAR(form->GetTotalSeconds(), 4.0, 0.2);
            }),
            0);
}

TEST_F(MenuPage, MusicIsMeasuredAgainstTheLimitWithTheOtherPagesMusic) {
  Answers answers;
  ASSERT_EQ(Run([&](TMainForm* form) {
              MakeTitles(form, 3);
              form->cbVideoquality->SetItemIndex(2);
              form->acMenuExecute(form->btnMenu);
              ASSERT_TRUE(RunUntilIdle());
              ApplyTemplate(form, "lanterns");
              ASSERT_EQ(form->MenuModel()->PageCount(), 2);
              auto choose = [&](const fs::path& file) {
                answers.Files({file});
                form->btnChangeMusicClick(form->btnChangeMusic);
                EXPECT_TRUE(RunUntilIdle());
                return answers.Seen();
              };
              const std::string tooLarge = WideToUTF8(LanguageText(u"Info_CreateMenuFailed"));
              const std::string noSound = WideToUTF8(LanguageText(u"Info_MusicError"));

              // Ignored: a Flash file, a cancelled dialog; refused: no sound, too long.
              EXPECT_TRUE(choose(s_media->Flash()).empty());
              EXPECT_TRUE(choose(fs::path()).empty());
              EXPECT_EQ(choose(s_media->Silent()), std::vector<std::string>{noSound});
              EXPECT_EQ(choose(s_media->LongTone()), std::vector<std::string>{tooLarge});
              EXPECT_EQ(form->edtMusic->Text(), "...");
              EXPECT_EQ(form->MenuModel()->GetBackgroundAudio(), u"");

              EXPECT_TRUE(choose(s_media->Tone(2)).empty());
              EXPECT_EQ(form->edtMusic->Text(), s_media->Tone(2).string());
              EXPECT_NEAR(form->MenuMusicTotal(), 2.0, 0.1);
              EXPECT_TRUE(form->btnclearMusic->Enabled());
              EXPECT_TRUE(form->btnMusicPlay->Enabled());

              // On the second page the long file is measured with the first page's music.
              form->btnNextMenuPageClick(form->btnNextMenuPage);
              EXPECT_EQ(form->edtMusic->Text(), "...");
              EXPECT_FALSE(form->btnclearMusic->Enabled());
              EXPECT_EQ(choose(s_media->LongTone()), std::vector<std::string>{tooLarge});
              EXPECT_TRUE(choose(s_media->Tone(3)).empty());
              EXPECT_NEAR(form->MenuMusicTotal(), 5.0, 0.1);
              // Replacing a page's music measures the new file in its place.
              EXPECT_TRUE(choose(s_media->Tone(2)).empty());
              EXPECT_NEAR(form->MenuMusicTotal(), 4.0, 0.1);
              EXPECT_TRUE(choose(s_media->Tone(3)).empty());

              // Removing the second page's music leaves the first page's.
              form->btnclearMusicClick(form->btnclearMusic);
              EXPECT_NEAR(form->MenuMusicTotal(), 2.0, 0.1);
              EXPECT_EQ(form->edtMusic->Text(), "...");
              EXPECT_FALSE(form->btnclearMusic->Enabled());
              form->btnPrevMenuPageClick(form->btnPrevMenuPage);
              EXPECT_EQ(form->edtMusic->Text(), s_media->Tone(2).string());
              EXPECT_NEAR(form->GetTotalSeconds(), 6.0 + 2.0, 0.2);

              // Listening plays through the preview player and stops with a page change.
              form->btnMusicPlayClick(form->btnMusicPlay);
              ASSERT_TRUE(RunUntilIdle());
              EXPECT_EQ(form->btnMusicPlay->Tag(), 1);
              EXPECT_TRUE(form->btnMusicStop->Visible());
              EXPECT_EQ(form->PlayState(), 1);
              form->btnNextMenuPageClick(form->btnNextMenuPage);
              EXPECT_EQ(form->btnMusicPlay->Tag(), 0);
              EXPECT_FALSE(form->btnMusicStop->Visible());
              // Without music there is nothing to listen to.
              form->btnMusicPlayClick(form->btnMusicPlay);
              ASSERT_TRUE(RunUntilIdle());
              EXPECT_EQ(answers.Seen(), std::vector<std::string>{WideToUTF8(LanguageText(u"INF_NOMusic"))});
            }),
            0);
}

TEST_F(MenuPage, ATitlesOwnPictureWinsOverLaterThumbnails) {
  Answers answers;
  ASSERT_EQ(Run([&](TMainForm* form) {
              MakeTitles(form, 1);
              form->acMenuExecute(form->btnMenu);
              ASSERT_TRUE(RunUntilIdle());
              ApplyTemplate(form, "lanterns");
              form->cbTemplates->SetItemIndex(1);
              form->cbTemplatesChange(form->cbTemplates);
              ASSERT_TRUE(RunUntilIdle());
              ASSERT_EQ(form->MenuModel()->GetCurFrameTotalIndex(), 0);
              answers.Files({s_media->Picture()});
              form->btnAddThumbClick(form->btnAddThumb);
              ASSERT_TRUE(RunUntilIdle());
              HWND designer = DesignerWindow(form);
              auto magentaInFrame = [&] {
                const auto image = platform::testing::ReadWindow(designer);
                int count = 0;
                // The first slot, inside its frame picture.
                for (int y = 120; y < 220; ++y)
                  for (int x = 70; x < 200; ++x) {
                    const uint32_t pixel = image.At(x, y);
                    const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
                    if (r > 200 && g < 60 && b > 200) ++count;
                  }
                return count;
              };
              EXPECT_GT(magentaInFrame(), 1000);
              // The first clip changes: the automatic thumbnail gives way to the picture.
              TTSetIsMenuThumbnail(TDGetTrack(form->GetCurrentTimelineDoc(), kTimelineVideoTrack, 0), -1);
              EXPECT_TRUE(form->GenerateMenuThumbnails());
              ASSERT_TRUE(RunUntilIdle());
              EXPECT_GT(magentaInFrame(), 1000);
            }),
            0);
}

// Pictures the menu cannot take, chosen as the background or as a title's picture: a box names
// each and says why, and the page and the title keep what they had.
TEST_F(MenuPage, APictureThatDoesNotLoadIsNamedWithItsReason) {
  const fs::path folder = s_media->Folder() / "refused";
  fs::create_directories(folder);
  // A PNG cut short after its header, bytes that are no picture at all named .jpg, a PNG wider
  // than a menu picture may be, and one wider than any picture the program decodes.
  const fs::path damaged = folder / "damaged.png", noise = folder / "noise.jpg", wide = folder / "wide.png",
                 panorama = folder / "panorama.png";
  {
    std::ifstream in(s_media->Picture(), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 100u);
    std::ofstream(damaged, std::ios::binary) << bytes.substr(0, 60);
    std::string random(3000, '\0');
    uint32_t seed = 12345;
    for (char& c : random) c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 24);
    std::ofstream(noise, std::ios::binary) << random;
  }
  ASSERT_EQ(player_test::RunProgram({"ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-f", "lavfi", "-i",
                                     "color=c=gray:size=8200x64", "-frames:v", "1", wide.string()}),
            0);
  ASSERT_EQ(player_test::RunProgram({"ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-f", "lavfi", "-i",
                                     "color=c=gray:size=70000x8", "-frames:v", "1", panorama.string()}),
            0);
  Answers answers;
  ASSERT_EQ(Run([&](TMainForm* form) {
              MakeTitles(form, 1);
              form->acMenuExecute(form->btnMenu);
              ASSERT_TRUE(RunUntilIdle());
              auto background = [&] {
                char16_t buffer[1024] = {};
                MDGetXmlBkgdPic(MGGetCurrentPage(form->MenuModel()->MenuMgr), buffer, 1024);
                return WideString(buffer);
              };
              answers.Files({s_media->Picture()});
              form->btnAddPictureClick(form->btnAddPicture);
              ASSERT_TRUE(RunUntilIdle());
              EXPECT_TRUE(answers.Seen().empty());
              ASSERT_EQ(background(), UTF8ToWide(s_media->Picture().string()));

              const struct {
                fs::path file;
                WideString why;
              } cases[] = {
                  {damaged, LanguageText(u"INF_MenuPicture_Damaged")},
                  {noise, LanguageText(u"INF_MenuPicture_NotAPicture")},
                  {wide, LanguageFormat(u"INF_MenuPicture_TooLarge", {8200, 64})},
                  {panorama, LanguageFormat(u"INF_MenuPicture_TooLarge", {70000, 8})},
              };
              for (const auto& c : cases) {
                SCOPED_TRACE(c.file.filename().string());
                const WideString name = UTF8ToWide(c.file.string());
                answers.Files({c.file});
                form->btnAddPictureClick(form->btnAddPicture);
                ASSERT_TRUE(RunUntilIdle());
                EXPECT_EQ(answers.Seen(),
                          std::vector<std::string>{WideToUTF8(LanguageFormat(u"INF_MenuBackgroundRefused", {name, c.why}))});
                EXPECT_EQ(background(), UTF8ToWide(s_media->Picture().string())) << "the page lost its background";
                // The check others make before a project's menu is used says the same.
                WideString refusal;
                EXPECT_FALSE(uMenu::CheckBackgroundPicture(name, refusal));
                EXPECT_EQ(refusal, LanguageFormat(u"INF_MenuBackgroundRefused", {name, c.why}));
              }

              // A title's picture: recorded only once it has loaded.
              form->cbTemplates->SetItemIndex(1);
              form->cbTemplatesChange(form->cbTemplates);
              ASSERT_TRUE(RunUntilIdle());
              ASSERT_EQ(form->MenuModel()->GetCurFrameTotalIndex(), 0);
              auto recorded = [&] {
                char16_t buffer[1024] = {};
                TLGetTitleThumbnailPath(form->MenuModel()->TitleList, 0, buffer, 1024);
                return WideString(buffer);
              };
              answers.Files({damaged});
              form->btnAddThumbClick(form->btnAddThumb);
              ASSERT_TRUE(RunUntilIdle());
              EXPECT_EQ(answers.Seen(), std::vector<std::string>{WideToUTF8(LanguageFormat(
                                            u"INF_MenuTitlePictureRefused",
                                            {UTF8ToWide(damaged.string()), LanguageText(u"INF_MenuPicture_Damaged")}))});
              EXPECT_EQ(recorded(), u"") << "a picture that did not load was recorded for the title";
              answers.Files({s_media->Picture()});
              form->btnAddThumbClick(form->btnAddThumb);
              ASSERT_TRUE(RunUntilIdle());
              EXPECT_TRUE(answers.Seen().empty());
              EXPECT_EQ(recorded(), UTF8ToWide(s_media->Picture().string()));
            }),
            0);
}

TEST_F(MenuPage, TheDownloadLinkOpensOnlyWebAddresses) {
  ASSERT_EQ(Run([&](TMainForm* form) {
              std::vector<AnsiString> opened;
              form->OnOpenUrl = [&](const AnsiString& url) {
                opened.push_back(url);
                return true;
              };
              AppConfig.WriteStringA("System", "CodeKey2", "Key-2");
              struct Case {
                const char* stored;
                const char* opens;
              };
              for (const Case c : {Case{"https://templates.example.org/menus", "https://templates.example.org/menus"},
                                   Case{"HTTP://example.org/", "HTTP://example.org/"}, Case{"file:///etc/passwd", ""},
                                   Case{"/usr/bin/xterm", ""}, Case{"", ""}}) {
                opened.clear();
                AppConfig.WriteStringA("HTTP", "DownMenusURL",
                                       *c.stored ? Scramble(c.stored, "Key-2", std::string(c.stored).size() + 5) : "");
                form->lbldownloadmenuClick(form->lbldownloadmenu);
                form->btnDownloadClick(form->btnDownload);
                if (*c.opens)
                  EXPECT_EQ(opened, (std::vector<AnsiString>{c.opens, c.opens})) << c.stored;
                else
                  EXPECT_TRUE(opened.empty()) << c.stored;
              }
            }),
            0);
}

}  // namespace
