// The preview page on the headless display with the real menu previewer and players: the
// previewer's actions, the navigation buttons, the way back to the menu with its music,
// leaving the page, seeking, titles with missing files and posts that come too late.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engines/QMPlayer/PlayerApi.h"
#include "platform/testing/Synthetic.h"
#include "program/app/tests/MenuPageTestSupport.h"
#include "vcl/Application.h"

namespace {

namespace fs = std::filesystem;
using menu_test::Answers;
using platform::testing::RunUntilIdle;

constexpr int kTitlePlaying = 0, kTitlePaused = 1, kTitleStopped = 2;
constexpr uint8_t kPanelPlaying = 1, kPanelStopped = 4;

class PreviewPage : public menu_test::MenuPagesTest {
 protected:
  static void Choose(TMainForm* form, int title) {
    SendMessageW(form->Handle(), WM_MENUPREVIEW_ACTION, 0, title);
    ASSERT_TRUE(RunUntilIdle());
  }
  static void ShowMenuPage(TMainForm* form, int page) {
    SendMessageW(form->Handle(), WM_MENUPREVIEW_ACTION, 1, page);
    ASSERT_TRUE(RunUntilIdle());
  }
  static void Enter(TMainForm* form) {
    form->acPreviewExecute(form->btnPreview);
    ASSERT_TRUE(RunUntilIdle());
    ASSERT_EQ(form->Page(), kPagePreview);
  }
  static bool TitleShown(TMainForm* form) {
    return form->pnlMenuPrev->Visible() && !form->pnlPrevPlay->Visible() && form->lblMenuTime->Visible();
  }
  static bool MenuShown(TMainForm* form) {
    return !form->pnlMenuPrev->Visible() && form->pnlPrevPlay->Visible() && !form->lblMenuTime->Visible();
  }
};

TEST_F(PreviewPage, TheNavigationButtonsFollowTheTitleChosen) {
  ASSERT_EQ(Run([&](TMainForm* form) {
              MakeTitles(form, 3);
              Enter(form);
              EXPECT_TRUE(MenuShown(form));
              EXPECT_EQ(form->btnMenuPlay->Tag(), kTitleStopped);
              EXPECT_EQ(form->lblMenuTime->Caption(), u"00:00:00 / 00:00:00");
              EXPECT_FALSE(form->btnBack->Enabled());
              struct Case {
                int title;
                bool plays, previous, next;
              };
              for (const Case c : {Case{0, true, false, true}, Case{2, true, true, false}, Case{1, true, true, true},
                                   Case{3, false, true, true}}) {
                Choose(form, c.title);
                EXPECT_EQ(TitleShown(form), c.plays) << c.title;
                EXPECT_EQ(form->btnMenuPlay->Tag(), c.plays ? kTitlePlaying : kTitleStopped) << c.title;
                EXPECT_EQ(form->btnPrev->Enabled(), c.previous) << c.title;
                EXPECT_EQ(form->btnNext->Enabled(), c.next) << c.title;
                if (c.plays) {
                  EXPECT_EQ(form->PreviewIndex(), c.title);
                  EXPECT_EQ(form->btnMenuPlay->Tag(), kTitlePlaying);
                  EXPECT_TRUE(form->btnMenuPause->Visible());
                  EXPECT_FALSE(form->btnMenuPlay->Visible());
                  EXPECT_EQ(form->lblMenuTime->Caption(), u"00:00:00 / 00:00:02");
                  EXPECT_EQ(form->MenuTrack->Max(), 2);
                  // The title fills the panel: its lower right corner is the player's, not the panel's.
                  ASSERT_TRUE(RunUntilIdle());
                  const auto panel = platform::testing::ReadWindow(form->pnlMenuPrev->Handle());
                  EXPECT_EQ(panel.At(panel.width - 3, panel.height - 3) & 0xFFFFFF, 0u) << c.title;
                  EXPECT_TRUE(form->btnBack->Enabled());
                  form->btnBackClick(form->btnBack);
                  ASSERT_TRUE(RunUntilIdle());
                  EXPECT_TRUE(MenuShown(form));
                  EXPECT_FALSE(form->btnBack->Enabled());
                }
              }
              // Previous and next walk the titles and stop at the ends.
              Choose(form, 1);
              form->btnNextClick(form->btnNext);
              ASSERT_TRUE(RunUntilIdle());
              EXPECT_EQ(form->PreviewIndex(), 2);
              EXPECT_TRUE(form->btnPrev->Enabled());
              EXPECT_FALSE(form->btnNext->Enabled());
              form->btnNextClick(form->btnNext);
              EXPECT_EQ(form->PreviewIndex(), 2);
              form->btnPrevClick(form->btnPrev);
              form->btnPrevClick(form->btnPrev);
              ASSERT_TRUE(RunUntilIdle());
              EXPECT_EQ(form->PreviewIndex(), 0);
              EXPECT_FALSE(form->btnPrev->Enabled());
              EXPECT_TRUE(form->btnNext->Enabled());
              EXPECT_TRUE(TitleShown(form));
            }),
            0);
}

TEST_F(PreviewPage, ASingleTitleHasNeitherNeighbour) {
  ASSERT_EQ(Run([&](TMainForm* form) {
              MakeTitles(form, 1);
              Enter(form);
              Choose(form, 0);
              EXPECT_TRUE(TitleShown(form));
              EXPECT_FALSE(form->btnPrev->Enabled());
              EXPECT_FALSE(form->btnNext->Enabled());
              // Stopped, Play starts the first title again.
              form->btnMenuStopClick(form->btnMenuStop);
              EXPECT_EQ(form->btnMenuPlay->Tag(), kTitleStopped);
              form->btnMenuPlayClick(form->btnMenuPlay);
              ASSERT_TRUE(RunUntilIdle());
              EXPECT_EQ(form->btnMenuPlay->Tag(), kTitlePlaying);
              EXPECT_FALSE(form->btnPrev->Enabled());
              EXPECT_FALSE(form->btnNext->Enabled());
            }),
            0);
}

TEST_F(PreviewPage, BackReturnsToThePageShownLastWithItsMusicAndLeavingStopsBoth) {
  Answers answers;
  ASSERT_EQ(Run([&](TMainForm* form) {
              MakeTitles(form, 3);
              // Two titles a page, each page with music of its own length, set on the menu page.
              form->acMenuExecute(form->btnMenu);
              ASSERT_TRUE(RunUntilIdle());
              form->cbTemplates->SetItemIndex(0);
              form->cbTemplatesChange(form->cbTemplates);
              form->MenuModel()->SetTemplatePath(UTF8ToWide(BRANTWELL_BIN_DIR "/templates/Festive/lanterns/"));
              ASSERT_EQ(form->MenuModel()->PageCount(), 2);
              answers.Files({s_media->Tone(2)});
              form->btnChangeMusicClick(form->btnChangeMusic);
              form->btnNextMenuPageClick(form->btnNextMenuPage);
              answers.Files({s_media->Tone(3)});
              form->btnChangeMusicClick(form->btnChangeMusic);
              ASSERT_TRUE(RunUntilIdle());
              ASSERT_TRUE(answers.Seen().empty());

              Enter(form);
              EXPECT_EQ(form->pnlPrevPlay->Tag(), 1);
              EXPECT_EQ(form->PlayState(), kPanelPlaying);
              EXPECT_NEAR(form->PlayLength(), 2.0, 0.1) << "the first page's music";
              ShowMenuPage(form, 1);
              EXPECT_EQ(form->pnlMenuPrev->Tag(), 1);
              EXPECT_NEAR(form->PlayLength(), 3.0, 0.1) << "the second page's music";

              // A title stops the music; Esc on the title goes back to the second page's music.
              Choose(form, 2);
              EXPECT_TRUE(TitleShown(form));
              EXPECT_EQ(form->PlayState(), kPanelStopped);
              EXPECT_EQ(form->pnlPrevPlay->Tag(), 0);
              // The key reaches the application's message hook through its loop.
              platform::testing::KeyPress(VK_ESCAPE);
              Application->ProcessMessages();
              ASSERT_TRUE(RunUntilIdle());
              EXPECT_TRUE(MenuShown(form));
              EXPECT_EQ(form->PlayState(), kPanelPlaying);
              EXPECT_NEAR(form->PlayLength(), 3.0, 0.1);
              EXPECT_EQ(form->pnlPrevPlay->Tag(), 1);
              EXPECT_EQ(form->btnMenuPlay->Tag(), kTitleStopped);

              // Another page stops the music and the title.
              Choose(form, 0);
              EXPECT_EQ(form->btnMenuPlay->Tag(), kTitlePlaying);
              form->acEditExecute(form);
              ASSERT_TRUE(RunUntilIdle());
              EXPECT_EQ(form->btnMenuPlay->Tag(), kTitleStopped);
              EXPECT_EQ(form->PlayState(), kPanelStopped);
              EXPECT_EQ(form->pnlPrevPlay->Tag(), 0);
              EXPECT_TRUE(MenuShown(form));
              EXPECT_EQ(form->MenuModel()->VideoDecoder, 0u);
              // From the menu page the same: its music stops with the page.
              Enter(form);
              EXPECT_EQ(form->PlayState(), kPanelPlaying);
              form->acMenuExecute(form->btnMenu);
              ASSERT_TRUE(RunUntilIdle());
              EXPECT_EQ(form->PlayState(), kPanelStopped);
              EXPECT_EQ(form->pnlPrevPlay->Tag(), 0);
            }),
            0);
}

TEST_F(PreviewPage, SeekingMissingFilesAndLatePosts) {
  Answers answers;
  const fs::path gone = s_media->Folder() / "gone.mp4";
  fs::copy_file(s_media->Clip(1), gone, fs::copy_options::overwrite_existing);
  ASSERT_EQ(Run([&](TMainForm* form) {
              MakeTitles(form, 1);
              form->acAddSlideExecute(form);
              form->tvStoryBoard->SetSelected(form->tvStoryBoard->Items()->GetFirstNode()->Item(1));
              player_test::AddFileClip(form, gone, 2.0);
              fs::remove(gone);
              Enter(form);

              // A title whose clip is gone is listed and not played.
              Choose(form, 1);
              EXPECT_EQ(answers.Seen(), std::vector<std::string>{"error list: 1"});
              EXPECT_TRUE(MenuShown(form));
              EXPECT_EQ(form->btnMenuPlay->Tag(), kTitleStopped);

              // Seeking: refused while stopped, pauses and resumes while playing.
              Choose(form, 0);
              form->btnMenuStopClick(form->btnMenuStop);
              form->MenuTrackTrackButtonDown(form->MenuTrack);
              form->MenuTrack->SetPosition(1);
              form->MenuTrackChanging(form->MenuTrack);
              EXPECT_EQ(form->lblMenuTime->Caption(), u"00:00:00 / 00:00:02");
              form->MenuTrackChange(form->MenuTrack);
              EXPECT_EQ(form->MenuTrack->Position(), 0);
              EXPECT_EQ(form->btnMenuPlay->Tag(), kTitleStopped);

              form->btnMenuPlayClick(form->btnMenuPlay);
              ASSERT_TRUE(RunUntilIdle());
              ASSERT_EQ(form->btnMenuPlay->Tag(), kTitlePlaying);
              form->MenuTrackTrackButtonDown(form->MenuTrack);
              EXPECT_EQ(form->btnMenuPlay->Tag(), kTitlePaused);
              form->MenuTrack->SetPosition(1);
              form->MenuTrackChanging(form->MenuTrack);
              EXPECT_EQ(form->lblMenuTime->Caption(), u"00:00:01 / 00:00:02");
              form->MenuTrackChange(form->MenuTrack);
              EXPECT_EQ(form->btnMenuPlay->Tag(), kTitlePlaying);

              // Posts that arrive after the page went change nothing.
              form->acEditExecute(form);
              ASSERT_TRUE(RunUntilIdle());
              PostMessageW(form->Handle(), WM_MENUPREVIEW_ACTION, 0, 0);
              PostMessageW(form->Handle(), WM_MENUPREVIEW_ACTION, 1, 0);
              ASSERT_TRUE(RunUntilIdle());
              EXPECT_EQ(form->btnMenuPlay->Tag(), kTitleStopped);
              EXPECT_FALSE(form->pnlMenuPrev->Visible());
              EXPECT_EQ(form->pnlPrevPlay->Tag(), 0);
              EXPECT_EQ(form->MenuModel()->VideoDecoder, 0u);
            }),
            0);
}

}  // namespace
