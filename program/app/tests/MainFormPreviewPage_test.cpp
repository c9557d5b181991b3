// The preview page on the headless display with the real menu previewer and players: the
// previewer's actions, the navigation buttons, the way back to the menu with its music,
// leaving the page, seeking, titles with missing files and posts that come too late.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include <functional>
#include <string>
#include <vector>

#include "engines/QMPlayer/PlayerApi.h"
#include "platform/kernel/Profile.h"
#include "platform/testing/ChildProcesses.h"
#include "platform/testing/Processes.h"
#include "platform/testing/Watchdog.h"
#include "platform/testing/Synthetic.h"
#include "platform/testing/XServerInput.h"
#include "program/app/tests/MenuPageTestSupport.h"
#include "vcl/Application.h"
#include "vcl/Timer.h"

namespace {

namespace fs = std::filesystem;
using menu_test::Answers;
using platform::testing::RunUntilIdle;

constexpr int kTitlePlaying = 0, kTitlePaused = 1, kTitleStopped = 2;
constexpr uint8_t kPanelPlaying = 1, kPanelStopped = 4;

class PreviewPage : public menu_test::MenuPagesTest {
 protected:
  // `titles` titles, saved as the project `file` through Save As.
  static void SaveTitlesAs(TMainForm* form, menu_test::Answers& answers, const fs::path& file, int titles) {
    MakeTitles(form, titles);
    answers.Files({file});
    form->miSaveProjAsClick(form);
    ASSERT_TRUE(fs::exists(file));
  }
  // Handles what the last step posted, and what came before it, but no more: a title of two
  // seconds keeps posting its progress, and on a slow machine pumping until the queue is
  // empty could run it to its end before the step's outcome is looked at. A mark posted after
  // the step to a window of the test's own is handled after what the step posted, by whichever
  // message loop takes it (the program runs loops of its own inside some steps).
  static void HandlePosted(TMainForm*) {
    static bool handled = false;
    static const HWND marker = AllocateHWnd([](TMessage& message) {
      if (message.Msg == WM_USER) handled = true;
      else message.Result = DefWindowProcW(marker, message.Msg, message.WParam, message.LParam);
    });
    handled = false;
    ASSERT_TRUE(PostMessageW(marker, WM_USER, 0, 0));
    ASSERT_TRUE(platform::testing::RunUntil([] { return handled; }));
  }
  static void Choose(TMainForm* form, int title) {
    SendMessageW(form->Handle(), WM_MENUPREVIEW_ACTION, 0, title);
    HandlePosted(form);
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
                  // The title fills the panel at the disc's 4:3: once its picture shows, the
                  // panel's lower right corner is the picture's, as its middle is.
                  HWND panelWindow = form->pnlMenuPrev->Handle();
                  const auto middleOf = [](const platform::testing::Image& image) {
                    return image.At(image.width / 2, image.height / 2) & 0xFFFFFF;
                  };
                  // The clips are red, green and blue: a saturated middle is the picture.
                  const auto saturated = [](uint32_t rgb) {
                    const int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
                    return std::max({r, g, b}) - std::min({r, g, b}) > 100;
                  };
                  ASSERT_TRUE(platform::testing::RunUntil(
                      [&] { return saturated(middleOf(platform::testing::ReadWindow(panelWindow))); }, 5000));
                  const auto panel = platform::testing::ReadWindow(panelWindow);
                  EXPECT_EQ(panel.At(panel.width - 3, panel.height - 3) & 0xFFFFFF, middleOf(panel)) << c.title;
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
              HandlePosted(form);
              EXPECT_EQ(form->PreviewIndex(), 2);
              EXPECT_TRUE(form->btnPrev->Enabled());
              EXPECT_FALSE(form->btnNext->Enabled());
              form->btnNextClick(form->btnNext);
              EXPECT_EQ(form->PreviewIndex(), 2);
              form->btnPrevClick(form->btnPrev);
              form->btnPrevClick(form->btnPrev);
              HandlePosted(form);
              EXPECT_EQ(form->PreviewIndex(), 0);
              EXPECT_FALSE(form->btnPrev->Enabled());
              EXPECT_TRUE(form->btnNext->Enabled());
              EXPECT_TRUE(TitleShown(form));
            }),
            0);
}

// The remote's keys, typed as a user types them and run through the program's own loop: they
// reach the previewer as soon as the menu shows, the arrows walk the frames as on the disc and
// Enter plays the title highlighted; back from the title, the menu has the keys again.
TEST_F(PreviewPage, TheArrowsAndEnterWalkTheMenuAndPlayTheTitleHighlighted) {
  ASSERT_EQ(Run([&](TMainForm* form) {
              MakeTitles(form, 4);
              Enter(form);
              HWND previewer = form->MenuModel()->PreviewerWindow();
              ASSERT_NE(previewer, nullptr);
              EXPECT_EQ(GetFocus(), previewer);
              const auto type = [](int key) {
                platform::testing::KeyPress(key);
                Application->ProcessMessages();
              };
              const auto until = [](const std::function<bool()>& done) {
                for (int i = 0; i < 500 && !done(); ++i) {
                  Application->ProcessMessages();
                  usleep(10000);
                }
                return done();
              };
              // The sea template's four frames in two rows: right, down, the fourth title.
              type(VK_RIGHT);
              type(VK_DOWN);
              type(VK_RETURN);
              ASSERT_TRUE(until([&] { return TitleShown(form); }));
              EXPECT_EQ(form->PreviewIndex(), 3);
              type(VK_ESCAPE);
              ASSERT_TRUE(until([&] { return MenuShown(form); }));
              EXPECT_EQ(GetFocus(), previewer);
              type(VK_LEFT);
              type(VK_RETURN);
              ASSERT_TRUE(until([&] { return TitleShown(form); }));
              EXPECT_EQ(form->PreviewIndex(), 2);
            }),
            0);
}

// What a user gives while a project opens: a click on the Preview step and the remote's keys,
// given at the open's first pause (the window is disabled then). They wait for the open to end.
struct GivenWhileOpening {
  static inline TMainForm* form = nullptr;
  static inline bool given = false;
  static void Arm(TMainForm* mainForm) {
    form = mainForm;
    given = false;
    SetTimer(nullptr, 0, 0, [](HWND, UINT, UINT_PTR id, DWORD) {
      if (!form->ProjectBusy()) return;
      KillTimer(nullptr, id);
      given = true;
      TFSButton* preview = form->btnPreview;
      platform::testing::Click(
          platform::testing::ScreenPoint(preview->Handle(), preview->Width() / 2, preview->Height() / 2));
      for (int key : {VK_RIGHT, VK_DOWN, VK_RETURN}) platform::testing::KeyPress(key);
    });
  }
};

// A click and keys given while a project opens are handled once it is open, in order: nothing
// of them runs halfway through the open (which would show its Edit page again over the page
// clicked), and nothing is dropped.
TEST_F(PreviewPage, AClickAndKeysGivenWhileAProjectOpensAreHandledInOrderOnceItIsOpen) {
  const fs::path project = m_root / "busy.kzm";
  Answers answers;
  ASSERT_EQ(Run([&](TMainForm* form) {
              ASSERT_NO_FATAL_FAILURE(SaveTitlesAs(form, answers, project, 4));
              GivenWhileOpening::Arm(form);
              ASSERT_TRUE(form->OpenProject(UTF8ToWide(project.string())));
              ASSERT_TRUE(GivenWhileOpening::given);
              EXPECT_EQ(form->Page(), kPageEdit);
              EXPECT_EQ(form->Timelines().size(), 4u);
              // The click opens the menu, Right and Down walk it to the fourth frame, Enter plays it.
              EXPECT_TRUE(platform::testing::RunUntil([&] { return form->Page() == kPagePreview && TitleShown(form); }))
                  << "page " << int(form->Page());
              EXPECT_EQ(form->PreviewIndex(), 3);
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
              HandlePosted(form);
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
              HandlePosted(form);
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

// ---- the real program under an X server ---------------------------------------------------

bool Near(uint32_t pixel, uint32_t rgb, int tolerance) {
  for (int shift : {0, 8, 16})
    if (std::abs(int((pixel >> shift) & 0xFF) - int((rgb >> shift) & 0xFF)) > tolerance) return false;
  return true;
}

// Where the pixels of `rgb` inside `area` are: their count and centre.
struct Found {
  int count = 0;
  double x = 0, y = 0;
};
Found FindColour(const platform::testing::Image& screen, RECT area, uint32_t rgb) {
  Found found;
  for (int y = std::max<LONG>(0, area.top); y < std::min<LONG>(screen.height, area.bottom); ++y)
    for (int x = std::max<LONG>(0, area.left); x < std::min<LONG>(screen.width, area.right); ++x)
      if (Near(screen.At(x, y), rgb, 24)) {
        ++found.count;
        found.x += x;
        found.y += y;
      }
  if (found.count > 0) found.x /= found.count, found.y /= found.count;
  return found;
}

// The menu as the program shows it on an X desktop, driven by the X server's own keyboard and
// pointer: the preview page's menu takes the arrows and Enter at once, the pointer highlights
// the frame it rests on, and Enter plays the highlighted title.
TEST_F(PreviewPage, UnderXTheKeysAndThePointerWalkTheMenu) {
  if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "Xvfb is missing: the menu under X is skipped";
  platform::testing::Watchdog watchdog(std::chrono::seconds(240));
  const fs::path project = m_root / "remote.kzm";
  // The places on the screen, from the same window laid out on a screen of the same size.
  POINT previewButton{};
  RECT menuArea{}, tvArea{};
  Answers answers;
  ASSERT_EQ(Run([&](TMainForm* form) {
              ASSERT_NO_FATAL_FAILURE(SaveTitlesAs(form, answers, project, 4));
              ASSERT_EQ(form->Left(), 0);
              ASSERT_EQ(form->Top(), 0);
              previewButton = platform::testing::ScreenPoint(form->btnPreview->Handle(), form->btnPreview->Width() / 2,
                                                             form->btnPreview->Height() / 2);
              Enter(form);
              GetWindowRect(form->MenuModel()->PreviewerWindow(), &menuArea);
              GetWindowRect(form->pnlTV->Handle(), &tvArea);
            }),
            0);
  // The sea template's frames: where each one's centre shows in the menu.
  const std::string ini = std::string(BRANTWELL_BIN_DIR) + "/templates/Landscape/sea1/sea1.ini";
  std::vector<POINT> frames;
  for (int slot = 0; slot < 4; ++slot) {
    char text[64] = {};
    GetPrivateProfileStringA("main", ("slot" + std::to_string(slot)).c_str(), "", text, sizeof text, ini.c_str());
    int left = 0, top = 0, right = 0, bottom = 0;
    ASSERT_EQ(std::sscanf(text, "%d,%d,%d,%d", &left, &top, &right, &bottom), 4) << text;
    const int width = menuArea.right - menuArea.left, height = menuArea.bottom - menuArea.top;
    frames.push_back(POINT{LONG(menuArea.left + (left + right) / 2 * width / 720),
                           LONG(menuArea.top + (top + bottom) / 2 * height / 540)});
  }
  constexpr uint32_t kHighlight = 0xFFD24A;  // the sea template's highlight colour
  constexpr uint32_t kFourthTitle = 0xFF0000;  // the titles' clips: red, green, blue, red

  platform::testing::ScopedXvfb server("1280x800x24");
  ASSERT_FALSE(server.Display().empty()) << "Xvfb did not come up";
  const fs::path home = m_root / "home-x", run = m_root / "run-x";
  fs::create_directories(home);
  fs::create_directories(run);
  fs::permissions(run, fs::perms::owner_all, fs::perm_options::replace);
  platform::testing::KeptChild program(
      {(m_program / "brantwell").string(), project.string()},
      {"DISPLAY=" + server.Display(), "BRANTWELL_DISPLAY=sdl", "BRANTWELL_AUDIO=null", "HOME=" + home.string(),
       "XDG_RUNTIME_DIR=" + run.string(), "XDG_CONFIG_HOME=" + (home / ".config").string()});
  platform::testing::XServerInput hand(server.Display());
  if (!hand.Usable()) GTEST_SKIP() << "the XTEST extension or libXtst is missing: the menu under X is skipped";
  const std::string shots = BRANTWELL_TEST_BIN_DIR;
  platform::testing::Image screen;
  // Grabs the screen until `done` holds for it (half a minute at most), keeping the last as `name`.
  auto until = [&](const std::string& name, const std::function<bool()>& done) {
    for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
         std::chrono::steady_clock::now() < deadline;) {
      if (!program.Keep()) return false;
      screen = hand.Screen();
      platform::testing::SavePng(screen, shots + "/menu-under-x-" + name + ".png");
      if (screen.width > 0 && done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return false;
  };
  auto highlightAt = [&](POINT frame) {
    const Found found = FindColour(screen, menuArea, kHighlight);
    const int width = menuArea.right - menuArea.left;
    return found.count > 50 && std::abs(found.x - frame.x) < width / 8 && std::abs(found.y - frame.y) < width / 8;
  };

  // The project's titles are in once its clips have their thumbnails in the library.
  const fs::path thumbnails = home / "Documents" / "Brantwell" / "Thumbnail";
  ASSERT_TRUE(until("started", [&] {
    std::error_code error;
    int count = 0;
    for (auto it = fs::directory_iterator(thumbnails, error); !error && it != fs::directory_iterator(); ++it) ++count;
    return count >= 3;
  })) << "the program did not open the project";
  // The preview page: its menu shows with the first frame highlighted. One click: a second
  // one, given while a busy program has not yet drawn the page the first one opened, opens the
  // page again after the keys below were typed, and the menu starts over at its first frame.
  // A desktop's window manager gives the clicked window the keyboard; this server has none.
  using Title = platform::testing::XServerInput::Title;
  if (const unsigned long window = hand.FindWindow(project.filename().string(), Title::Part)) hand.Focus(window);
  hand.Click(previewButton.x, previewButton.y);
  ASSERT_TRUE(until("first-frame", [&] { return highlightAt(frames[0]); }))
      << "the menu did not show its first frame highlighted";
  hand.Tap("Right");
  EXPECT_TRUE(until("right", [&] { return highlightAt(frames[1]); })) << "Right did not move to the second frame";
  hand.Tap("Down");
  EXPECT_TRUE(until("down", [&] { return highlightAt(frames[3]); })) << "Down did not move to the fourth frame";
  hand.MoveTo(frames[2].x, frames[2].y);
  EXPECT_TRUE(until("hover", [&] { return highlightAt(frames[2]); })) << "the pointer did not highlight the third frame";
  hand.MoveTo(tvArea.left + 2, tvArea.top + 2);
  hand.Tap("Up");
  EXPECT_TRUE(until("up", [&] { return highlightAt(frames[0]); })) << "Up did not move to the first frame";
  hand.Tap("Right");
  hand.Tap("Down");
  EXPECT_TRUE(until("fourth", [&] { return highlightAt(frames[3]); }));
  hand.Tap("Return");
  // The title fills the screen of the preview, where the menu showed it in a frame only.
  const int menuPixels = (menuArea.right - menuArea.left) * (menuArea.bottom - menuArea.top);
  EXPECT_TRUE(until("title", [&] { return FindColour(screen, menuArea, kFourthTitle).count > menuPixels * 2 / 5; }))
      << "Enter did not play the fourth title";
}

}  // namespace
