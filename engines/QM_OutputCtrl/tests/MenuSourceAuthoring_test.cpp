// Menus that a menu data object renders for the job (engines::MenuSource), authored and then
// played the way a DVD player plays them: libdvdnav runs the disc's navigation commands, the
// test presses buttons and records which titles play and which page shows afterwards.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "AuthoringFixtures.h"
#include "engines/DiscTools/DvdVerifier.h"
#include "engines/QM_OutputCtrl/OutputCtrl.h"
#include "engines/QM_OutputCtrl/testing/DiscPlayer.h"
#include "engines/common/EngineHandles.h"
#include "engines/common/MenuNavigation.h"
#include "engines/common/MenuSource.h"

namespace fs = std::filesystem;
using engines::MenuAction;
using engines::MenuButtonInfo;

namespace {

// A menu data object with fixed pages: a gradient background, each button's outline in the
// highlight (two colours) and select overlays, and the buttons as given, placed on a
// 720 x 480 grid and scaled to the format's height.
class FakeMenu : public engines::MenuSource {
 public:
  std::vector<std::vector<MenuButtonInfo>> layout;
  std::vector<std::string> music;  // page p's music when music[p] is given and not empty
  std::string failure;      // Describe fails with it when not empty
  int renderHeight = 0;     // renders at this height instead of the format's when not 0
  engines::MenuFormat asked;
  int calls = 0;

  bool Describe(const engines::MenuFormat& format, std::vector<engines::MenuPagePictures>& pages,
                std::string& error) override {
    asked = format;
    ++calls;
    if (!failure.empty()) {
      error = failure;
      return false;
    }
    const int width = format.width, height = renderHeight ? renderHeight : format.height;
    for (const auto& buttons : layout) {
      engines::MenuPagePictures page;
      page.background.resize(static_cast<size_t>(width) * height * 4);
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
          uint8_t* p = &page.background[(static_cast<size_t>(y) * width + x) * 4];
          p[0] = static_cast<uint8_t>(x / 3), p[1] = static_cast<uint8_t>(y / 3), p[2] = 60, p[3] = 255;
        }
      page.highlight.assign(page.background.size(), 0);
      page.select.assign(page.background.size(), 0);
      for (MenuButtonInfo button : buttons) {
        button.top = button.top * height / 480;
        button.bottom = button.bottom * height / 480;
        Outline(page.highlight, width, button, 0xFFFF00, 0x202020);
        Outline(page.select, width, button, 0xFF8000, 0x202020);
        page.buttons.push_back(button);
      }
      if (pages.size() < music.size()) page.audioFile = music[pages.size()];
      pages.push_back(std::move(page));
    }
    return true;
  }

 private:
  // A 3-pixel ring: the outer pixel dark, the inner two in the colour.
  static void Outline(std::vector<uint8_t>& overlay, int width, const MenuButtonInfo& b, uint32_t rgb, uint32_t edge) {
    for (int y = b.top; y < b.bottom; ++y)
      for (int x = b.left; x < b.right; ++x) {
        const int inset = std::min({x - b.left, b.right - 1 - x, y - b.top, b.bottom - 1 - y});
        if (inset > 2) continue;
        const uint32_t colour = inset == 0 ? edge : rgb;
        uint8_t* p = &overlay[(static_cast<size_t>(y) * width + x) * 4];
        p[0] = colour & 0xFF, p[1] = (colour >> 8) & 0xFF, p[2] = (colour >> 16) & 0xFF, p[3] = 255;
      }
  }
};

MenuButtonInfo Button(int column, int row, MenuAction action, int target) {
  const int left = 80 + column * 200, top = 80 + row * 150;
  return {left, top, left + 160, top + 100, action, target};
}

// Page 1: frames of titles 1 and 2, play all, next; page 2: frame of title 3, play all, previous.
std::vector<std::vector<MenuButtonInfo>> ThreeTitleLayout() {
  return {{Button(0, 0, MenuAction::PlayTitle, 0), Button(1, 0, MenuAction::PlayTitle, 1),
           Button(0, 2, MenuAction::PlayAll, 0), Button(2, 2, MenuAction::GoToPage, 1)},
          {Button(0, 0, MenuAction::PlayTitle, 2), Button(1, 2, MenuAction::PlayAll, 0),
           Button(0, 2, MenuAction::GoToPage, 0)}};
}

struct DiscFormat {
  const char* name;
  bool pal;
  bool wide;
  const char* clip;
};

void PrintTo(const DiscFormat& format, std::ostream* out) { *out << format.name; }

class MenuSourceAuthoring : public ::testing::TestWithParam<DiscFormat> {
 protected:
  void SetUp() override {
    fixtures::InstallRecorder();
    unsetenv("BRANTWELL_DVDAUTHOR");
  }
  fixtures::TempFolder temp;
};

TEST_P(MenuSourceAuthoring, PagesPlayTheirTitlesAndComeBack) {
  const DiscFormat& disc = GetParam();
  for (int i = 0; i < 3; ++i) fixtures::Copy(fixtures::ClipPath(disc.clip, 1), temp / ("Slide" + std::to_string(i) + ".mpg"));
  auto menu = std::make_shared<FakeMenu>();
  menu->layout = ThreeTitleLayout();
  const uintptr_t handle = engines::RegisterObject(menu);
  const std::string folder = temp / "DVD";

  const auto outcome = fixtures::Author(temp.path(), folder, handle, 0, disc.pal, disc.wide);
  engines::UnregisterObject(handle);
  ASSERT_EQ(outcome.state, OC_STATE_COMPLETE) << outcome.error;
  EXPECT_EQ(menu->calls, 1);
  EXPECT_EQ(menu->asked.width, 720);
  EXPECT_EQ(menu->asked.height, disc.pal ? 576 : 480);
  EXPECT_EQ(menu->asked.wide, disc.wide);
  EXPECT_EQ(menu->asked.titleCount, 3);

  const auto check = disctools::InspectDvd(folder);
  ASSERT_TRUE(check.ok) << check.error;
  EXPECT_EQ(check.summary.menuButtons, (std::vector<int>{4, 3}));

  outputctrl::testing::DiscPlayer player(folder);
  ASSERT_TRUE(player.ok());
  EXPECT_EQ(player.pageCount(), 2u);
  EXPECT_EQ(player.wideMenus, disc.wide);
  std::vector<int> played;
  ASSERT_EQ(player.RunToMenu(played), 0) << "the disc starts on its first page";
  EXPECT_TRUE(played.empty());

  struct Step {
    int press;                 // button of the showing page, 1-based
    std::vector<int> titles;   // the titles that then play
    int page;                  // the page that shows afterwards
  };
  const Step steps[] = {
      {2, {2}, 0},        // a frame plays its title and returns to its page
      {3, {1, 2, 3}, 0},  // play all, from the first page
      {4, {}, 1},         // next
      {1, {3}, 1},        // a frame on the second page comes back to the second page
      {2, {1, 2, 3}, 1},  // play all, from the second page
      {3, {}, 0},         // previous
      {1, {1}, 0},
  };
  for (size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE("step " + std::to_string(i + 1));
    ASSERT_TRUE(player.Press(steps[i].press));
    played.clear();
    EXPECT_EQ(player.RunToMenu(played), steps[i].page);
    EXPECT_EQ(played, steps[i].titles);
  }
}

// Eight titles four a page: a 2 x 2 grid of frames over a row of previous, play all and next,
// as the paged templates place them. On the disc, every arrow key from every button moves to
// the button the menu preview moves to (or stays where no button lies that way); spumux's own
// guess took Up from play all or next to the top row, past the row just above.
TEST_P(MenuSourceAuthoring, ArrowKeysMoveAsInThePreview) {
  const DiscFormat& disc = GetParam();
  for (int i = 0; i < 8; ++i) fixtures::Copy(fixtures::ClipPath(disc.clip, 1), temp / ("Slide" + std::to_string(i) + ".mpg"));
  auto menu = std::make_shared<FakeMenu>();
  auto frame = [](int column, int row, int title) {
    const int left = 100 + column * 320, top = 60 + row * 150;
    return MenuButtonInfo{left, top, left + 200, top + 130, MenuAction::PlayTitle, title};
  };
  auto below = [](int left, MenuAction action, int target) {
    return MenuButtonInfo{left, 380, left + 64, 437, action, target};
  };
  for (int page = 0; page < 2; ++page) {
    std::vector<MenuButtonInfo> buttons;
    for (int i = 0; i < 4; ++i) buttons.push_back(frame(i % 2, i / 2, page * 4 + i));
    if (page == 1) buttons.push_back(below(80, MenuAction::GoToPage, 0));
    buttons.push_back(below(328, MenuAction::PlayAll, 0));
    if (page == 0) buttons.push_back(below(576, MenuAction::GoToPage, 1));
    menu->layout.push_back(buttons);
  }
  const uintptr_t handle = engines::RegisterObject(menu);
  const std::string folder = temp / "DVD";
  const auto outcome = fixtures::Author(temp.path(), folder, handle, 0, disc.pal, disc.wide);
  engines::UnregisterObject(handle);
  ASSERT_EQ(outcome.state, OC_STATE_COMPLETE) << outcome.error;

  outputctrl::testing::DiscPlayer player(folder);
  ASSERT_TRUE(player.ok());
  std::vector<int> played;
  using engines::MenuDirection;
  using Move = dvdnav_status_t (*)(dvdnav_t*, pci_t*);
  const std::pair<MenuDirection, Move> moves[] = {{MenuDirection::Up, dvdnav_upper_button_select},
                                                  {MenuDirection::Down, dvdnav_lower_button_select},
                                                  {MenuDirection::Left, dvdnav_left_button_select},
                                                  {MenuDirection::Right, dvdnav_right_button_select}};
  const char* const names[] = {"up", "down", "left", "right"};
  for (int page = 0; page < 2; ++page) {
    SCOPED_TRACE("page " + std::to_string(page + 1));
    if (page == 1) {
      ASSERT_TRUE(player.Press(6));  // next
    }
    ASSERT_EQ(player.RunToMenu(played), page);
    // The places on the page as rendered at the format's height.
    std::vector<MenuButtonInfo> places = menu->layout[size_t(page)];
    const int height = disc.pal ? 576 : 480;
    for (MenuButtonInfo& b : places) b.top = b.top * height / 480, b.bottom = b.bottom * height / 480;
    ASSERT_EQ(player.ButtonCount(), int(places.size()));
    dvdnav_t* nav = player.nav();
    pci_t* pci = dvdnav_get_current_nav_pci(nav);
    for (int from = 0; from < int(places.size()); ++from)
      for (size_t m = 0; m < std::size(moves); ++m) {
        const int neighbour = engines::NeighbourButton(places, from, moves[m].first);
        ASSERT_EQ(dvdnav_button_select(nav, pci, from + 1), DVDNAV_STATUS_OK);
        moves[m].second(nav, pci);
        int32_t to = 0;
        dvdnav_get_current_highlight(nav, &to);
        EXPECT_EQ(to, (neighbour < 0 ? from : neighbour) + 1) << names[m] << " from button " << from + 1;
      }
    dvdnav_button_select(nav, pci, 1);
  }
}

// Nine titles on three pages: two frames, play all and next; four frames, previous, play all
// and next; three frames, previous and play all. The highlighted button is a player register
// that would carry over from page to page: each page opens on the button the menu preview
// highlights there (the first), and back from a title on the button that played it, so the
// remote's arrows and Enter work at once. The middle page has music, so it loops.
TEST_P(MenuSourceAuthoring, EachPageOpensOnTheButtonThePreviewHighlights) {
  const DiscFormat& disc = GetParam();
  for (int i = 0; i < 9; ++i) fixtures::Copy(fixtures::ClipPath(disc.clip, 1), temp / ("Slide" + std::to_string(i) + ".mpg"));
  const std::string music = temp / "music.wav";
  ASSERT_EQ(std::system(("ffmpeg -nostdin -loglevel error -y -f lavfi -i sine=frequency=440:sample_rate=48000 -t 1.5 "
                         "-ac 2 '" + music + "'").c_str()),
            0);
  auto menu = std::make_shared<FakeMenu>();
  menu->layout = {{Button(0, 0, MenuAction::PlayTitle, 0), Button(1, 0, MenuAction::PlayTitle, 1),
                   Button(1, 2, MenuAction::PlayAll, 0), Button(2, 2, MenuAction::GoToPage, 1)},
                  {Button(0, 0, MenuAction::PlayTitle, 2), Button(1, 0, MenuAction::PlayTitle, 3),
                   Button(2, 0, MenuAction::PlayTitle, 4), Button(0, 1, MenuAction::PlayTitle, 5),
                   Button(0, 2, MenuAction::GoToPage, 0), Button(1, 2, MenuAction::PlayAll, 0),
                   Button(2, 2, MenuAction::GoToPage, 2)},
                  {Button(0, 0, MenuAction::PlayTitle, 6), Button(1, 0, MenuAction::PlayTitle, 7),
                   Button(2, 0, MenuAction::PlayTitle, 8), Button(0, 2, MenuAction::GoToPage, 1),
                   Button(1, 2, MenuAction::PlayAll, 0)}};
  menu->music = {"", music};
  const uintptr_t handle = engines::RegisterObject(menu);
  const std::string folder = temp / "DVD";
  const auto outcome = fixtures::Author(temp.path(), folder, handle, 0, disc.pal, disc.wide);
  engines::UnregisterObject(handle);
  ASSERT_EQ(outcome.state, OC_STATE_COMPLETE) << outcome.error;

  using outputctrl::testing::DiscPlayer;
  DiscPlayer player(folder, outputctrl::testing::MenuPages::Looping);
  ASSERT_TRUE(player.ok());
  std::vector<int> played;
  ASSERT_EQ(player.RunToMenu(played), 0);
  EXPECT_EQ(player.Highlighted(), 1);

  enum class Key { Press, Enter, RightThenEnter, TopMenuInTitle };
  struct Step {
    const char* what;
    Key key;
    int button;               // pressed, 1-based
    std::vector<int> titles;  // that then play
    int page;                 // that then shows, 0-based
    int highlighted;          // on it as it opens
  };
  const std::vector<int> all = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  const Step steps[] = {
      {"next", Key::Press, 4, {}, 1, 1},
      {"Enter on the page's first button", Key::Enter, 0, {3}, 1, 1},
      {"next to the last page, of fewer buttons", Key::Press, 7, {}, 2, 1},
      {"right, then Enter", Key::RightThenEnter, 0, {8}, 2, 2},
      {"play all", Key::Press, 5, all, 2, 5},
      {"previous", Key::Press, 4, {}, 1, 1},
      {"a frame", Key::Press, 3, {5}, 1, 3},
      {"previous to the first page, of fewer buttons", Key::Press, 5, {}, 0, 1},
      {"a frame", Key::Press, 2, {2}, 0, 2},
      {"play all", Key::Press, 3, all, 0, 3},
      {"the top menu key in a title of the first page", Key::TopMenuInTitle, 2, {2}, 0, 2},
      {"next", Key::Press, 4, {}, 1, 1},
      {"the top menu key in a title of another page", Key::TopMenuInTitle, 2, {4}, 0, 1},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    played.clear();
    switch (step.key) {
      case Key::Press:
        ASSERT_TRUE(player.Press(step.button));
        break;
      case Key::Enter:
        ASSERT_TRUE(player.Enter());
        break;
      case Key::RightThenEnter:
        ASSERT_TRUE(player.Move(DiscPlayer::Arrow::Right));
        ASSERT_TRUE(player.Enter());
        break;
      case Key::TopMenuInTitle:
        ASSERT_TRUE(player.Press(step.button));
        played.push_back(player.RunIntoTitle());
        ASSERT_TRUE(player.TopMenu());
        break;
    }
    ASSERT_EQ(player.RunToMenu(played), step.page);
    EXPECT_EQ(played, step.titles);
    EXPECT_EQ(player.Highlighted(), step.highlighted) << "of " << player.ButtonCount();
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, MenuSourceAuthoring,
                         ::testing::Values(DiscFormat{"NtscWide", false, true, "ntsc43"},
                                           DiscFormat{"Pal", true, false, "pal43"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A full 4:3 page, 36 buttons, with music: each button notes itself before its title plays, and
// a page's commands are few enough for a DVD even then. Every button plays the one title, and
// the last comes back highlighted.
TEST(MenuSourceAuthoringLimits, AFullPageWithMusicStillAuthorsAndComesBack) {
  fixtures::InstallRecorder();
  fixtures::TempFolder temp;
  fixtures::Copy(fixtures::ClipPath("ntsc43", 1), temp / "Slide0.mpg");
  const std::string music = temp / "music.wav";
  ASSERT_EQ(std::system(("ffmpeg -nostdin -loglevel error -y -f lavfi -i sine=frequency=440:sample_rate=48000 -t 1 "
                         "-ac 2 '" + music + "'").c_str()),
            0);
  auto menu = std::make_shared<FakeMenu>();
  std::vector<MenuButtonInfo> buttons;
  for (int i = 0; i < 36; ++i) {
    const int left = 10 + i % 6 * 118, top = 10 + i / 6 * 78;
    buttons.push_back({left, top, left + 110, top + 70, MenuAction::PlayTitle, 0});
  }
  menu->layout = {buttons};
  menu->music = {music};
  const uintptr_t handle = engines::RegisterObject(menu);
  const auto outcome = fixtures::Author(temp.path(), temp / "DVD", handle, 0);
  engines::UnregisterObject(handle);
  ASSERT_EQ(outcome.state, OC_STATE_COMPLETE) << outcome.error;

  outputctrl::testing::DiscPlayer player(temp / "DVD", outputctrl::testing::MenuPages::Looping);
  std::vector<int> played;
  ASSERT_EQ(player.RunToMenu(played), 0);
  ASSERT_EQ(player.ButtonCount(), 36);
  ASSERT_TRUE(player.Press(36));
  EXPECT_EQ(player.RunToMenu(played), 0);
  EXPECT_EQ(played, std::vector<int>{1});
  EXPECT_EQ(player.Highlighted(), 36);
}

TEST(MenuSourceAuthoringErrors, AMenuThatCannotBeMadeFailsTheJob) {
  fixtures::InstallRecorder();
  fixtures::TempFolder temp;
  fixtures::Copy(fixtures::ClipPath("ntsc43", 1), temp / "Slide0.mpg");
  struct Case {
    const char* name;
    std::string failure;
    int renderHeight;
    std::vector<std::vector<MenuButtonInfo>> layout;
    const char* expected;
  };
  const Case cases[] = {
      {"the source fails", "the background 'sea.jpg' no longer loads", 0, {{Button(0, 0, MenuAction::PlayTitle, 0)}},
       "the background 'sea.jpg' no longer loads"},
      {"rendered at PAL height for NTSC", "", 576, {{Button(0, 0, MenuAction::PlayTitle, 0)}},
       "menu page 1's background was not rendered at the disc's 720x480"},
      {"no page", "", 0, {}, "has no page"},
      {"a frame of a title the job lacks", "", 0, {{Button(0, 0, MenuAction::PlayTitle, 4)}}, "does not have"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto menu = std::make_shared<FakeMenu>();
    menu->failure = c.failure;
    menu->renderHeight = c.renderHeight;
    menu->layout = c.layout;
    const uintptr_t handle = engines::RegisterObject(menu);
    const auto outcome = fixtures::Author(temp.path(), temp / "DVD", handle, 0);
    engines::UnregisterObject(handle);
    EXPECT_EQ(outcome.state, OC_STATE_FAILED);
    EXPECT_NE(outcome.error.find(c.expected), std::string::npos) << outcome.error;
    EXPECT_FALSE(fs::exists(temp / "DVD/VIDEO_TS"));
  }
}

}  // namespace
