// A disc designed and tried on the main window's menu and preview pages, then made by the job:
// three titles of one clip each on a two-titles-a-page template, a frame, a text item with
// font, size, colour and bold, a background picture and music, all set through the page's
// controls and the designer's window. The preview shows the first page with its music and
// plays the title chosen in it. The disc, as a DVD folder and as an ISO image, is played with
// libdvdnav as a DVD player plays it, its titles are measured with libdvdread, and mpv plays
// each title to its end. For a 4:3 disc and for a 16:9 one: the designer and the preview show
// the page at the disc's aspect, and the disc's pages are what the designer showed.

#include <dvdnav/dvdnav.h>
#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "engines/QM_OutputCtrl/testing/DiscPlayer.h"
#include "engines/QM_OutputCtrl/testing/DiscTitles.h"
#include "engines/common/EngineHandles.h"
#include "engines/common/MenuNavigation.h"
#include "engines/common/MenuSource.h"
#include "engines/media/testing/DiscContent.h"
#include "platform/testing/Synthetic.h"
#include "platform/testing/Watchdog.h"
#include "program/app/tests/MenuPageTestSupport.h"
#include "program/controls/FSPhotoView.h"
#include "program/fc/FcColorEdit.h"
#include "vcl/Application.h"

namespace {

namespace fs = std::filesystem;

// The colour edit of the menu page's text editor, picked as its drop-down picks.
void PickMenuTextColour(TMainForm* form, uint32_t colour) {
  form->ceFontColor->SetSelectedColor(static_cast<TColor>(colour));
  if (form->ceFontColor->OnChange) form->ceFontColor->OnChange(form->ceFontColor);
}
using engines::media::testing::FirstPictureRgb;
using engines::media::testing::MeanVolume;
using outputctrl::testing::DiscPlayer;
using outputctrl::testing::MenuPages;
using outputctrl::testing::MenuPageSectors;
using outputctrl::testing::TitleSeconds;
using menu_test::Answers;
using platform::testing::RunUntil;
using platform::testing::RunUntilIdle;

// The clips' lengths, so each title is told by its length.
constexpr double kLengths[] = {1.0, 1.4, 1.8};
const char* const kColours[] = {"red", "green", "blue"};

// ---- reading the disc ----------------------------------------------------------------------

// The disc's menu pages have music, so they loop instead of holding a still picture.
class MenuPlayer : public DiscPlayer {
 public:
  explicit MenuPlayer(const std::string& disc) : DiscPlayer(disc, MenuPages::Looping) {}
};

// What pressing a button does: the titles that play, then the page that shows.
struct Outcome {
  std::vector<int> titles;
  int page;
  bool operator<(const Outcome& other) const { return std::tie(titles, page) < std::tie(other.titles, other.page); }
  bool operator==(const Outcome&) const = default;
};

void PrintTo(const Outcome& outcome, std::ostream* out) {
  *out << "titles " << ::testing::PrintToString(outcome.titles) << " then page " << outcome.page;
}

// Reaches the page that `route` (buttons pressed from the first page) leads to.
bool Reach(MenuPlayer& player, const std::vector<int>& route) {
  std::vector<int> played;
  if (!player.ok() || player.RunToMenu(played) != 0) return false;
  for (int step : route)
    if (!player.Press(step) || player.RunToMenu(played) < 0) return false;
  return true;
}

// Presses each button of the page reached by `route` on a disc started afresh each time.
std::vector<Outcome> PressEachButton(const std::string& disc, const std::vector<int>& route) {
  std::vector<Outcome> outcomes;
  for (int button = 1, count = 0; count == 0 || button <= count; ++button) {
    MenuPlayer player(disc);
    if (!Reach(player, route)) return {};
    if (count == 0 && (count = player.ButtonCount()) == 0) return {};
    std::vector<int> played;
    if (!player.Press(button)) return {};
    const int after = player.RunToMenu(played);
    outcomes.push_back({played, after});
  }
  std::sort(outcomes.begin(), outcomes.end());
  return outcomes;
}

// The buttons of the page reached by `route` that the arrow keys reach from the one
// highlighted when the page shows.
std::set<int> ButtonsReachedByArrows(const std::string& disc, const std::vector<int>& route, int& count) {
  std::set<int> reached;
  MenuPlayer player(disc);
  count = 0;
  if (!Reach(player, route)) return reached;
  dvdnav_t* nav = player.nav();
  pci_t* pci = dvdnav_get_current_nav_pci(nav);
  count = player.ButtonCount();
  int32_t first = 0;
  dvdnav_get_current_highlight(nav, &first);
  // Each page opens on its first button, as the preview shows it.
  EXPECT_EQ(first, 1);
  std::vector<int> queue{first};
  reached.insert(first);
  using Move = dvdnav_status_t (*)(dvdnav_t*, pci_t*);
  const Move moves[] = {dvdnav_upper_button_select, dvdnav_lower_button_select, dvdnav_left_button_select,
                        dvdnav_right_button_select};
  while (!queue.empty()) {
    const int from = queue.back();
    queue.pop_back();
    for (Move move : moves) {
      dvdnav_button_select(nav, pci, from);
      move(nav, pci);
      int32_t to = 0;
      dvdnav_get_current_highlight(nav, &to);
      if (to > 0 && reached.insert(to).second) queue.push_back(to);
    }
  }
  return reached;
}

// mpv plays title `n` of the disc with null outputs for `seconds` at most: its exit status and
// what it wrote. At a title's end the disc goes back to its menu, and a menu page with music
// loops for ever, so mpv is stopped a little after the title's length.
std::pair<int, std::string> PlayWithMpv(const std::string& disc, int n, double seconds, const fs::path& log) {
  const std::string command = "mpv --no-config --vo=null --ao=null --length=" + std::to_string(seconds) +
                              " --dvd-device='" + disc + "' dvd://" + std::to_string(n) + " > '" + log.string() +
                              "' 2>&1";
  const int status = std::system(command.c_str());
  std::ifstream in(log);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text};
}

bool HaveMpv() { return std::system("command -v mpv > /dev/null 2>&1") == 0; }

// ---- comparing the designed pages with the authored ones -------------------------------------

constexpr int kCompareWidth = 360, kCompareHeight = 240;

// 360 x 240 RGB pictures, three bytes a pixel.
using Rgb = std::vector<uint8_t>;

// The page the designer window shows (at the disc's aspect, as large as fits, centred),
// averaged down as a DVD player's frame of it would be.
Rgb DesignedPage(const platform::testing::Image& window, bool wide) {
  const int aspectWidth = wide ? 16 : 4, aspectHeight = wide ? 9 : 3;
  int width = window.width, height = window.width * aspectHeight / aspectWidth;
  if (height > window.height) {
    height = window.height;
    width = window.height * aspectWidth / aspectHeight;
  }
  const int left = (window.width - width) / 2, top = (window.height - height) / 2;
  Rgb out(static_cast<size_t>(kCompareWidth) * kCompareHeight * 3);
  for (int y = 0; y < kCompareHeight; ++y)
    for (int x = 0; x < kCompareWidth; ++x) {
      const int x0 = left + x * width / kCompareWidth, x1 = left + (x + 1) * width / kCompareWidth;
      const int y0 = top + y * height / kCompareHeight, y1 = top + (y + 1) * height / kCompareHeight;
      double sum[3] = {0, 0, 0};
      int n = 0;
      for (int sy = y0; sy < std::max(y1, y0 + 1); ++sy)
        for (int sx = x0; sx < std::max(x1, x0 + 1); ++sx, ++n) {
          const uint32_t pixel = window.At(sx, sy);
          sum[0] += (pixel >> 16) & 0xFF;
          sum[1] += (pixel >> 8) & 0xFF;
          sum[2] += pixel & 0xFF;
        }
      for (int c = 0; c < 3; ++c) out[(static_cast<size_t>(y) * kCompareWidth + x) * 3 + c] = uint8_t(sum[c] / n + 0.5);
    }
  return out;
}

// Copies one menu page's part of the menu VOB of a DVD folder into its own file.
bool CutMenuPage(const fs::path& folder, std::pair<uint32_t, uint32_t> sectors, const fs::path& out) {
  std::ifstream in(folder / "VIDEO_TS" / "VIDEO_TS.VOB", std::ios::binary);
  std::vector<char> bytes(static_cast<size_t>(sectors.second - sectors.first + 1) * DVD_VIDEO_LB_LEN);
  in.seekg(static_cast<std::streamoff>(sectors.first) * DVD_VIDEO_LB_LEN);
  if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) return false;
  std::ofstream(out, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return true;
}

// PSNR of two pictures, leaving out a 3-pixel border: the designer outlines the chosen
// element (the page's edge) there.
double Psnr(const Rgb& a, const Rgb& b) {
  double squared = 0;
  int n = 0;
  for (int y = 3; y < kCompareHeight - 3; ++y)
    for (int x = 3; x < kCompareWidth - 3; ++x)
      for (int c = 0; c < 3; ++c, ++n) {
        const size_t i = (static_cast<size_t>(y) * kCompareWidth + x) * 3 + c;
        squared += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
      }
  const double mse = squared / n;
  return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

// ---- the window ----------------------------------------------------------------------------

class MenuPagesDisc : public menu_test::MenuPagesTest {
 protected:
  // Three titles of one clip each, of the lengths above.
  void MakeClips() {
    for (int i = 0; i < 3; ++i) {
      const fs::path clip = m_root / ("title" + std::to_string(i) + ".mp4");
      ASSERT_TRUE(player_test::MakeColourClip(clip, kColours[i], kLengths[i]));
      m_clips.push_back(clip);
    }
    // A photo-like background: soft colours, as menu backgrounds are. Every colour and place is
    // given: the source's seed does not make its random ones the same from run to run.
    m_background = m_root / "background.jpg";
    ASSERT_EQ(player_test::RunProgram(
                  {"ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-f", "lavfi", "-i",
                   "gradients=size=720x540:c0=0xd86a3a:c1=0xf3dcae:nb_colors=2:x0=0:y0=0:x1=719:y1=539:duration=1",
                   "-frames:v", "1", m_background.string()}),
              0);
  }
  void MakeTitles(TMainForm* form) {
    TTreeNode* root = form->tvStoryBoard->Items()->GetFirstNode();
    for (int i = 0; i < 3; ++i) {
      if (i > 0) form->acAddSlideExecute(form);
      form->tvStoryBoard->SetSelected(root->Item(i));
      player_test::AddFileClip(form, m_clips[static_cast<size_t>(i)], kLengths[i]);
    }
    form->tvStoryBoard->SetSelected(root->Item(0));
  }
  // Double-clicks the list's entry whose file lies in a folder named `folder`.
  static void ApplyListEntry(TMainForm* form, const std::string& folder) {
    TFSPhotoList* items = form->pvMenu->PhotoItems();
    int index = -1;
    for (int i = 0; i < items->Count(); ++i)
      if (WideToUTF8(items->GetItem(i)->FileName()).find("/" + folder + "/") != std::string::npos) index = i;
    ASSERT_GE(index, 0) << folder;
    items->GetItem(index)->SetSelected(true);
    form->pvMenuDblClick(form->pvMenu);
    ASSERT_TRUE(RunUntilIdle());
  }
  // Runs the job for the chosen target until its success message.
  static void RunJob(TMainForm* form, Answers& answers, const char16_t* successKey) {
    form->btnStartClick(form->btnStart);
    const std::string success = WideToUTF8(LanguageText(successKey));
    std::vector<std::string> seen;
    ASSERT_TRUE(RunUntil(
        [&] {
          for (const std::string& text : answers.Seen()) seen.push_back(text);
          return std::find(seen.begin(), seen.end(), success) != seen.end();
        },
        280000))
        << "the job did not succeed; shown: " << ::testing::PrintToString(seen);
    ASSERT_TRUE(RunUntilIdle());
  }

  std::vector<fs::path> m_clips;
  fs::path m_background;
};

// Where a place of the 720 x 540 canvas shows across a page of the disc's aspect: a wide
// page (960 units across) spreads the canvas's places by a third.
double AcrossPage(double x, bool wide) { return wide ? x * 4 / 3 : x; }

class MenuPagesDiscAspects : public MenuPagesDisc, public ::testing::WithParamInterface<bool> {};

TEST_P(MenuPagesDiscAspects, ADesignedMenuIsPreviewedAndAuthoredAsDesigned) {
  platform::testing::Watchdog watchdog(std::chrono::seconds(900));
  const bool wide = GetParam();
  const int pageUnits = wide ? 960 : 720;
  MakeClips();
  const fs::path dvd = m_root / "out" / "dvd";
  const fs::path iso = m_root / "out" / "disc.iso";
  fs::create_directories(m_root / "out");
  Answers answers;
  std::vector<int> previewTitles;
  std::vector<Rgb> designed;
  ASSERT_EQ(Run([&](TMainForm* form) {
              MakeTitles(form);
              // The disc's display aspect, on the burn page.
              form->rb43->SetChecked(!wide);
              form->rb169->SetChecked(wide);

              // ---- the menu page
              form->btnMenu->Click();
              ASSERT_TRUE(RunUntilIdle());
              ASSERT_EQ(form->Page(), kPageMenu);
              HWND designer = GetWindow(form->pnlMenu->Handle(), GW_CHILD);
              ASSERT_NE(designer, nullptr);
              // Template: two titles a page, so three titles make two pages.
              ApplyListEntry(form, "lanterns");
              ASSERT_EQ(form->MenuModel()->PageCount(), 2);
              EXPECT_TRUE(form->btnNextMenuPage->Enabled());
              // A frame: chosen in the designer, then another frame picture from the list.
              RECT client{};
              GetClientRect(designer, &client);
              const int pageWidth = std::min<int>(client.right, client.bottom * pageUnits / 540);
              const int left = (client.right - pageWidth) / 2, top = (client.bottom - pageWidth * 540 / pageUnits) / 2;
              auto designerPoint = [&](int x, int y) {  // a canvas (720 x 540) place to screen
                return platform::testing::ScreenPoint(designer, left + int(AcrossPage(x, wide) * pageWidth / pageUnits),
                                                      top + y * pageWidth / pageUnits);
              };
              platform::testing::Click(designerPoint(200, 250));
              ASSERT_TRUE(RunUntilIdle());
              ASSERT_EQ(form->cbTemplates->ItemIndex(), 1);
              ApplyListEntry(form, "aurora");
              // A text item: content, font, size, colour and bold.
              form->btnAddtext->Click();
              ASSERT_TRUE(RunUntilIdle());
              ASSERT_TRUE(form->pnlTextEdit->Visible());
              form->edtSlideText->SetText("Our Summer");
              const int dejaVu = form->cmbFontName->Items()->IndexOf("DejaVu Sans");
              ASSERT_GE(dejaVu, 0);
              form->cmbFontName->SetItemIndex(dejaVu);
              form->cmbFontNameChange(form->cmbFontName);
              form->ComFontSize->SetText("36");
              form->ComFontSizeChange(form->ComFontSize);
              PickMenuTextColour(form, 0x0000D7FF);  // gold: 0x00BBGGRR
              form->btnBold->Click();
              const uMenu::TMenuTextItem text = form->MenuModel()->GetCurrentTextItem();
              EXPECT_EQ(std::u16string(text.Text), u"Our Summer");
              EXPECT_EQ(std::u16string(text.FontName), u"DejaVu Sans");
              EXPECT_EQ(text.FontSize, 36);
              EXPECT_EQ(text.Color, 0x0000D7FFu);
              uint32_t style = 0;
              std::memcpy(&style, text.Reserved, sizeof style);
              EXPECT_EQ(style, 1u) << "bold";
              // A background picture and the first page's music.
              answers.Files({m_background});
              form->btnAddPicture->Click();
              ASSERT_TRUE(RunUntilIdle());
              answers.Files({s_media->Tone(3)});
              form->btnChangeMusic->Click();
              ASSERT_TRUE(RunUntilIdle());
              EXPECT_EQ(form->edtMusic->Text(), s_media->Tone(3).string());
              EXPECT_TRUE(answers.Seen().empty());
              // What the designer shows of each page, with the background chosen (its outline
              // is the page's edge).
              form->cbTemplates->SetItemIndex(0);
              form->cbTemplatesChange(form->cbTemplates);
              ASSERT_TRUE(RunUntilIdle());
              designed.push_back(DesignedPage(platform::testing::ReadWindow(designer), wide));
              // Kept beside the test binaries for a look.
              const std::string aspect = wide ? "-16x9" : "";
              platform::testing::SaveWindowPng(
                  form->Handle(), (fs::path(BRANTWELL_TEST_BIN_DIR) / ("menu-pages-designer" + aspect + ".png")).string());
              form->btnNextMenuPage->Click();
              ASSERT_TRUE(RunUntilIdle());
              designed.push_back(DesignedPage(platform::testing::ReadWindow(designer), wide));
              platform::testing::SaveWindowPng(
                  form->Handle(),
                  (fs::path(BRANTWELL_TEST_BIN_DIR) / ("menu-pages-designer-2" + aspect + ".png")).string());
              form->btnPrevMenuPage->Click();
              ASSERT_TRUE(RunUntilIdle());

              // ---- the preview page: page 1 with its music, title 2 chosen in it
              form->btnPreview->Click();
              ASSERT_TRUE(RunUntilIdle());
              ASSERT_EQ(form->Page(), kPagePreview);
              EXPECT_EQ(form->pnlPrevPlay->Tag(), 1);
              EXPECT_EQ(form->PlayState(), 1);
              EXPECT_NEAR(form->PlayLength(), 3.0, 0.1);
              HWND previewer = GetWindow(form->pnlPrevPlay->Handle(), GW_CHILD);
              ASSERT_NE(previewer, nullptr);
              RECT shown{};
              GetClientRect(previewer, &shown);
              // The lanterns' second slot spans 384..648 x 152..358 of the 720 x 540 canvas,
              // shown at the disc's aspect.
              const int width = std::min<int>(shown.right, shown.bottom * pageUnits / 540);
              const int x0 = (shown.right - width) / 2, y0 = (shown.bottom - width * 540 / pageUnits) / 2;
              platform::testing::SaveWindowPng(
                  form->Handle(),
                  (fs::path(BRANTWELL_TEST_BIN_DIR) / ("menu-pages-preview" + std::string(wide ? "-16x9" : "") + ".png"))
                      .string());
              platform::testing::Click(platform::testing::ScreenPoint(
                  previewer, x0 + int(AcrossPage(516, wide) * width / pageUnits), y0 + 255 * width / pageUnits));
              ASSERT_TRUE(RunUntil([&] { return form->pnlMenuPrev->Visible(); }, 5000));
              previewTitles.push_back(form->PreviewIndex() + 1);
              EXPECT_EQ(form->PreviewIndex(), 1);
              EXPECT_EQ(form->PlayState(), 4) << "the page's music stops";
              // The title plays in its panel and the time counts.
              ASSERT_TRUE(RunUntil(
                  [&] { return WideToUTF8(form->lblMenuTime->Caption()).rfind("00:00:01", 0) == 0; }, 5000))
                  << WideToUTF8(form->lblMenuTime->Caption());
              const auto frame = platform::testing::ReadWindow(form->pnlMenuPrev->Handle());
              const uint32_t middle = frame.At(frame.width / 2, frame.height / 2);
              EXPECT_GT((middle >> 8) & 0xFF, 100u) << std::hex << middle;
              EXPECT_LT((middle >> 16) & 0xFF, 60u) << std::hex << middle;
              // At the disc's aspect: the whole 4:3 screen, or a 16:9 band across it.
              int titleRows = 0;
              for (int y = 0; y < frame.height; ++y) titleRows += ((frame.At(frame.width / 2, y) >> 8) & 0xFF) > 100;
              EXPECT_NEAR(double(titleRows) / frame.height, wide ? 0.75 : 1.0, 0.02);
              ASSERT_TRUE(RunUntilIdle());
              platform::testing::SaveWindowPng(
                  form->Handle(),
                  (fs::path(BRANTWELL_TEST_BIN_DIR) / ("menu-pages-preview-title" + std::string(wide ? "-16x9" : "") + ".png"))
                      .string());
              form->btnBack->Click();
              ASSERT_TRUE(RunUntilIdle());
              EXPECT_TRUE(form->pnlPrevPlay->Visible());
              EXPECT_EQ(form->PlayState(), 1) << "the page's music again";

              // ---- the job: a DVD folder, then an ISO image
              form->btnBurn->Click();
              ASSERT_TRUE(RunUntilIdle());
              ASSERT_EQ(form->Page(), kPageBurn);
              form->rbDVDFolder->SetChecked(true);
              form->rbDVDFolderClick(form->rbDVDFolder);
              form->beDVDOutDir->SetText(dvd.string());
              RunJob(form, answers, u"INF_BurnDVDFolderSuccess");
              form->rbISO->SetChecked(true);
              form->rbISOClick(form->rbISO);
              form->edtISOFileName->SetText(iso.string());
              RunJob(form, answers, u"INF_BurnISOSuccess");
            }),
            0);

  for (const fs::path& disc : {dvd, iso}) {
    SCOPED_TRACE(disc.string());
    ASSERT_TRUE(fs::exists(disc));
    // libdvdread: the three titles, each as long as its timeline.
    const std::vector<double> lengths = TitleSeconds(disc.string());
    ASSERT_EQ(lengths.size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(lengths[i], kLengths[i], 0.2) << "title " << i + 1;

    // libdvdnav: first play reaches page 1; its frame buttons play their titles (title 2 as in
    // the preview) and come back, play plays all, next leads to page 2, and back.
    MenuPlayer player(disc.string());
    ASSERT_TRUE(player.ok());
    EXPECT_EQ(player.pageCount(), 2u);
    const std::vector<int> all = {1, 2, 3};
    std::vector<Outcome> expected = {{{1}, 0}, {{2}, 0}, {all, 0}, {{}, 1}};
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(PressEachButton(disc.string(), {}), expected);
    EXPECT_EQ(previewTitles, std::vector<int>{2});
    int next = 0;
    for (int button = 1; button <= 4 && next == 0; ++button) {
      MenuPlayer probe(disc.string());
      std::vector<int> played;
      if (Reach(probe, {}) && probe.Press(button) && probe.RunToMenu(played) == 1) next = button;
    }
    ASSERT_NE(next, 0);
    expected = {{{3}, 1}, {all, 1}, {{}, 0}};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(PressEachButton(disc.string(), {next}), expected);
    // Every button of both pages is reached with the arrows from the highlighted one.
    for (const std::vector<int>& route : {std::vector<int>{}, std::vector<int>{next}}) {
      int count = 0;
      const std::set<int> reached = ButtonsReachedByArrows(disc.string(), route, count);
      EXPECT_EQ(static_cast<int>(reached.size()), count) << "page " << route.size() + 1;
    }
  }

  // Designed is authored: each page's first picture on the disc is the designer's, and the
  // first page's music is the menu's sound there (the second page has none).
  const auto sectors = MenuPageSectors(dvd.string());
  ASSERT_EQ(sectors.size(), 2u);
  ASSERT_EQ(designed.size(), 2u);
  for (size_t page = 0; page < 2; ++page) {
    const fs::path vob = m_root / ("page" + std::to_string(page) + ".vob");
    ASSERT_TRUE(CutMenuPage(dvd, sectors[page], vob));
    // The first picture of the cut page, averaged down as the designed one is.
    const Rgb authored = FirstPictureRgb(vob, m_root / "page.rgb", 360, 240, "area");
    ASSERT_EQ(authored.size(), designed[page].size()) << "page " << page + 1;
    EXPECT_GE(Psnr(designed[page], authored), 30.0) << "page " << page + 1;
    if (page == 0) EXPECT_GT(MeanVolume(vob), -40.0);
    else EXPECT_LT(MeanVolume(vob), -60.0);
  }
  // The buttons lie where the designer shows them: the template's places on the page (spread
  // across a wide one, sizes kept), at the disc's 720 x 480 pixels.
  {
    MenuPlayer player(dvd.string());
    ASSERT_TRUE(Reach(player, {}));
    const pci_t* pci = dvdnav_get_current_nav_pci(player.nav());
    struct Place {
      int left, top, right, bottom;
    };
    // The lanterns' two slots, the play and the next button.
    const Place designedPlaces[] = {{72, 152, 336, 358}, {384, 152, 648, 358}, {332, 448, 388, 504}, {592, 448, 648, 504}};
    ASSERT_EQ(player.ButtonCount(), 4);
    for (int b = 0; b < 4; ++b) {
      const btni_t& button = pci->hli.btnit[b];
      const Place& place = designedPlaces[b];
      const int shift = wide ? int(std::lround((place.left + place.right) / 6.0)) : 0;
      const int storedLeft = int(std::lround((place.left + shift) * 720.0 / pageUnits));
      const int storedRight = int(std::lround((place.right + shift) * 720.0 / pageUnits));
      EXPECT_EQ(int(button.x_start), storedLeft) << "button " << b + 1;
      EXPECT_EQ(int(button.x_end), storedRight - 1) << "button " << b + 1;
      EXPECT_NEAR(int(button.y_start), place.top * 480 / 540, 1) << "button " << b + 1;
      EXPECT_NEAR(int(button.y_end), place.bottom * 480 / 540 - 1, 1) << "button " << b + 1;
    }
  }

  // mpv plays each title to its end and refuses the one past the last.
  if (!HaveMpv()) {
    std::printf("mpv is not installed: its check of the titles is skipped\n");
    return;
  }
  for (int n = 0; n <= 3; ++n) {
    const auto [status, output] = PlayWithMpv(dvd.string(), n, n < 3 ? kLengths[n] + 0.5 : 5.0, m_root / "mpv.log");
    if (n < 3) {
      EXPECT_EQ(status, 0) << "title " << n << ": " << output;
      EXPECT_NE(output.find("End of file"), std::string::npos) << "title " << n << ": " << output;
      // It played the title's whole seconds.
      EXPECT_NE(output.find("V: 00:00:0" + std::to_string(static_cast<int>(kLengths[n]))), std::string::npos)
          << "title " << n;
    } else {
      EXPECT_NE(status, 0);
      EXPECT_NE(output.find("Title out of range"), std::string::npos) << output;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Aspects, MenuPagesDiscAspects, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "SixteenNine" : "FourThree"); });

// ---- walking the menu as a remote does -----------------------------------------------------

// The pages as the job hands them to authoring: pictures, overlays and buttons at 720 x 480.
std::vector<engines::MenuPagePictures> DiscPages(TMainForm* form, int titles) {
  std::vector<engines::MenuPagePictures> pages;
  const auto source = engines::Lookup<engines::MenuSource>(form->MenuModel()->MenuData);
  engines::MenuFormat format;
  format.titleCount = titles;
  std::string error;
  if (!source || !source->Describe(format, pages, error)) ADD_FAILURE() << "the menu data renders no pages: " << error;
  return pages;
}

// The button (0-based) the previewer shows highlighted on `page`: the one whose highlight
// ring shows in the window, its ring's pixels nearer the overlay's colour than the page's
// own; -1 when no button or more than one shows it.
int PreviewHighlight(HWND previewer, const engines::MenuPagePictures& page) {
  const platform::testing::Image shown = platform::testing::ReadWindow(previewer);
  // The 720 x 480 page fills the window at 4:3, centred.
  int width = shown.width, height = shown.width * 3 / 4;
  if (height > shown.height) {
    height = shown.height;
    width = shown.height * 4 / 3;
  }
  const int left = (shown.width - width) / 2, top = (shown.height - height) / 2;
  auto distance = [](uint32_t rgb, const uint8_t* bgra) {
    return std::abs(int((rgb >> 16) & 0xFF) - bgra[2]) + std::abs(int((rgb >> 8) & 0xFF) - bgra[1]) +
           std::abs(int(rgb & 0xFF) - bgra[0]);
  };
  int found = -1;
  for (int b = 0; b < int(page.buttons.size()); ++b) {
    const engines::MenuButtonInfo& button = page.buttons[size_t(b)];
    int ring = 0, lit = 0;
    for (int y = button.top; y < button.bottom; ++y)
      for (int x = button.left; x < button.right; ++x) {
        const size_t at = (size_t(y) * 720 + x) * 4;
        const uint8_t* overlay = &page.highlight[at];
        const uint8_t* own = &page.background[at];
        if (overlay[3] != 255) continue;
        const uint32_t pixel = shown.At(left + (2 * x + 1) * width / 1440, top + (2 * y + 1) * height / 960);
        if (distance((uint32_t(overlay[2]) << 16) | (uint32_t(overlay[1]) << 8) | overlay[0], own) < 60) continue;
        ++ring;
        lit += distance(pixel, overlay) < distance(pixel, own);
      }
    if (ring > 0 && lit * 2 > ring) {
      if (found >= 0) return -1;
      found = b;
    }
  }
  return found;
}

// The arrow keys that move the highlight from button `from` to button `to` on a page with
// `buttons`, as the previewer and the disc both move it; empty when `to` cannot be reached.
std::vector<int> ArrowsTo(const std::vector<engines::MenuButtonInfo>& buttons, int from, int to) {
  const std::pair<engines::MenuDirection, int> arrows[] = {{engines::MenuDirection::Up, VK_UP},
                                                           {engines::MenuDirection::Down, VK_DOWN},
                                                           {engines::MenuDirection::Left, VK_LEFT},
                                                           {engines::MenuDirection::Right, VK_RIGHT}};
  std::map<int, std::vector<int>> paths{{from, {}}};
  std::vector<int> queue{from};
  for (size_t next = 0; next < queue.size(); ++next) {
    const int at = queue[next];
    if (at == to) return paths[at];
    for (const auto& [direction, key] : arrows) {
      const int neighbour = engines::NeighbourButton(buttons, at, direction);
      if (neighbour < 0 || paths.count(neighbour)) continue;
      paths[neighbour] = paths[at];
      paths[neighbour].push_back(key);
      queue.push_back(neighbour);
    }
  }
  return {};
}

// What one step of the walk saw: the page that shows then (0-based), its highlighted button
// (1-based) and the title chosen on the way (1-based, 0 when none).
struct Seen {
  int page, highlighted, title;
  bool operator==(const Seen&) const = default;
};

void PrintTo(const Seen& seen, std::ostream* out) {
  *out << "page " << seen.page + 1 << " button " << seen.highlighted;
  if (seen.title) *out << " after title " << seen.title;
}

// Nine titles on three pages of different templates, as in the issue a user met: two frames,
// play and next; four frames, previous, play and next; three frames, previous and play. The
// preview is walked with the remote's keys through the program (a title chosen is left with
// Escape), then the disc the job made with the same keys through libdvdnav: every page opens
// on the button the preview highlights there, Next and Previous both ways and back from a
// title, and the keys then do on the disc what they did in the preview.
TEST_F(MenuPagesDisc, NineTitlesOnThreePagesWalkOnTheDiscAsInThePreview) {
  platform::testing::Watchdog watchdog(std::chrono::seconds(900));
  constexpr int kTitles = 9;
  const fs::path clip = m_root / "clip.mp4";
  ASSERT_TRUE(player_test::MakeColourClip(clip, "teal", 1.0));
  const fs::path dvd = m_root / "out" / "dvd";
  fs::create_directories(m_root / "out");
  Answers answers;
  // Where the walk goes on each step: a title's frame, "play", "previous" or "next".
  struct Goal {
    engines::MenuAction action;
    int target;  // a frame's title (0-based); for previous and next, the page they lead to
  };
  const Goal goals[] = {
      {engines::MenuAction::PlayTitle, 0}, {engines::MenuAction::PlayTitle, 1}, {engines::MenuAction::GoToPage, 1},
      {engines::MenuAction::PlayTitle, 5}, {engines::MenuAction::GoToPage, 2}, {engines::MenuAction::PlayAll, 0},
      {engines::MenuAction::GoToPage, 1},  {engines::MenuAction::GoToPage, 0}, {engines::MenuAction::PlayAll, 0},
  };
  std::vector<engines::MenuPagePictures> pages;
  std::vector<std::vector<int>> keys;  // typed on each step, Enter last
  std::vector<Seen> preview;           // what the preview showed after each step
  std::vector<Seen> expected{{0, 1, 0}};  // the first button, or the button that played the title
  ASSERT_EQ(Run([&](TMainForm* form) {
              TTreeNode* root = form->tvStoryBoard->Items()->GetFirstNode();
              for (int i = 0; i < kTitles; ++i) {
                if (i > 0) form->acAddSlideExecute(form);
                form->tvStoryBoard->SetSelected(root->Item(i));
                player_test::AddFileClip(form, clip, 1.0);
              }
              form->tvStoryBoard->SetSelected(root->Item(0));
              form->rb43->SetChecked(true);
              form->rb169->SetChecked(false);

              // The first page on the two-frame template, the others on the four-frame one.
              form->btnMenu->Click();
              ASSERT_TRUE(RunUntilIdle());
              ApplyListEntry(form, "lanterns");
              ASSERT_EQ(form->MenuModel()->PageCount(), 3);
              pages = DiscPages(form, kTitles);
              std::vector<size_t> buttons;
              for (const auto& page : pages) buttons.push_back(page.buttons.size());
              ASSERT_EQ(buttons, (std::vector<size_t>{4, 7, 5}));

              // ---- the preview, walked with the keys
              form->btnPreview->Click();
              ASSERT_TRUE(RunUntilIdle());
              ASSERT_EQ(form->Page(), kPagePreview);
              HWND previewer = form->MenuModel()->PreviewerWindow();
              ASSERT_NE(previewer, nullptr);
              const auto until = [](const std::function<bool()>& done) {
                for (int i = 0; i < 3000 && !done(); ++i) {  // 30 s at most
                  Application->ProcessMessages();
                  usleep(10000);
                }
                return done();
              };
              const auto menuShown = [&] { return form->pnlPrevPlay->Visible() && !form->pnlMenuPrev->Visible(); };
              const auto look = [&](int title) {
                const int page = form->pnlMenuPrev->Tag();
                const int highlighted = PreviewHighlight(previewer, pages.at(size_t(page))) + 1;
                platform::testing::SaveWindowPng(
                    previewer, (fs::path(BRANTWELL_TEST_BIN_DIR) /
                                ("menu-walk-preview-" + std::to_string(preview.size()) + ".png"))
                                   .string());
                preview.push_back({page, highlighted, title});
              };
              look(0);
              for (const Goal& goal : goals) {
                const Seen now = preview.back();
                const auto& page = pages.at(size_t(now.page));
                int to = -1;
                for (int b = 0; b < int(page.buttons.size()); ++b)
                  if (page.buttons[size_t(b)].action == goal.action &&
                      (goal.action == engines::MenuAction::PlayAll || page.buttons[size_t(b)].target == goal.target))
                    to = b;
                ASSERT_GE(to, 0) << "page " << now.page + 1;
                ASSERT_GE(now.highlighted, 1) << "page " << now.page + 1 << " shows no highlight";
                std::vector<int> typed = ArrowsTo(page.buttons, now.highlighted - 1, to);
                ASSERT_TRUE(!typed.empty() || now.highlighted - 1 == to) << "page " << now.page + 1;
                typed.push_back(VK_RETURN);
                if (goal.action == engines::MenuAction::GoToPage)
                  expected.push_back({goal.target, 1, 0});
                else
                  expected.push_back({now.page, to + 1, goal.action == engines::MenuAction::PlayAll ? 1 : goal.target + 1});
                keys.push_back(typed);
                for (int key : typed) {
                  platform::testing::KeyPress(key);
                  Application->ProcessMessages();
                }
                if (goal.action == engines::MenuAction::GoToPage) {
                  ASSERT_TRUE(until([&] { return form->pnlMenuPrev->Tag() == goal.target; }));
                  ASSERT_TRUE(RunUntilIdle());
                  look(0);
                } else {
                  ASSERT_TRUE(until([&] { return form->pnlMenuPrev->Visible(); }));
                  const int title = form->PreviewIndex() + 1;
                  platform::testing::KeyPress(VK_ESCAPE);
                  ASSERT_TRUE(until(menuShown));
                  ASSERT_TRUE(RunUntilIdle());
                  look(title);
                }
              }

              // ---- the job: a DVD folder
              form->btnBurn->Click();
              ASSERT_TRUE(RunUntilIdle());
              form->rbDVDFolder->SetChecked(true);
              form->rbDVDFolderClick(form->rbDVDFolder);
              form->beDVDOutDir->SetText(dvd.string());
              RunJob(form, answers, u"INF_BurnDVDFolderSuccess");
            }),
            0);

  // The preview: each page opens on its first button, and back from a title on the button
  // that played it ("play" plays the first title there).
  ASSERT_EQ(preview, expected);

  // The disc, with the same keys.
  MenuPlayer player(dvd.string());
  ASSERT_TRUE(player.ok());
  std::vector<int> played;
  ASSERT_EQ(player.RunToMenu(played), 0);
  std::vector<Seen> disc{{0, player.Highlighted(), 0}};
  EXPECT_EQ(disc.back(), preview.front());
  std::vector<int> all(kTitles);
  for (int i = 0; i < kTitles; ++i) all[size_t(i)] = i + 1;
  for (size_t step = 0; step < keys.size(); ++step) {
    SCOPED_TRACE("step " + std::to_string(step + 1));
    // A key the disc refuses (no button highlighted) leaves it where it is, as on a player.
    for (int key : keys[step]) {
      switch (key) {
        case VK_UP: EXPECT_TRUE(player.Move(DiscPlayer::Arrow::Up)) << "up"; break;
        case VK_DOWN: EXPECT_TRUE(player.Move(DiscPlayer::Arrow::Down)) << "down"; break;
        case VK_LEFT: EXPECT_TRUE(player.Move(DiscPlayer::Arrow::Left)) << "left"; break;
        case VK_RIGHT: EXPECT_TRUE(player.Move(DiscPlayer::Arrow::Right)) << "right"; break;
        case VK_RETURN: EXPECT_TRUE(player.Enter()) << "Enter"; break;
      }
    }
    played.clear();
    const int page = player.RunToMenu(played);
    ASSERT_GE(page, 0) << "the disc stopped";
    // "Play" plays every title on the disc; the preview plays the first.
    if (goals[step].action == engines::MenuAction::PlayAll) EXPECT_EQ(played, all);
    disc.push_back({page, player.Highlighted(), played.empty() ? 0 : played.front()});
    // The disc's highlight lies where the preview's does.
    const int highlighted = disc.back().highlighted;
    if (page >= 0 && highlighted >= 1 && highlighted <= player.ButtonCount() && size_t(page) < pages.size() &&
        size_t(highlighted) <= pages[size_t(page)].buttons.size()) {
      const btni_t& onDisc = dvdnav_get_current_nav_pci(player.nav())->hli.btnit[highlighted - 1];
      const engines::MenuButtonInfo& inPreview = pages[size_t(page)].buttons[size_t(highlighted - 1)];
      EXPECT_EQ(int(onDisc.x_start), inPreview.left);
      EXPECT_EQ(int(onDisc.y_start), inPreview.top);
      EXPECT_EQ(int(onDisc.x_end), inPreview.right - 1);
      EXPECT_EQ(int(onDisc.y_end), inPreview.bottom - 1);
    }
    EXPECT_EQ(disc.back(), preview.at(step + 1));
  }
}

}  // namespace
