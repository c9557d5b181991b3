// The titles' pictures on the disc menu, as a user makes them: clips imported into the library and
// added to titles through the main window, the first one trimmed. Each title's frame shows a
// picture of the title (the trimmed clip from where it now starts, also after a later trim), and
// a 320 x 180 and a 640 x 360 clip (16:9, a yellow stripe down their left edge) show alike and
// whole in their 4:3 frames, with bars: in the menu designer, in the preview and in the first
// menu picture of the DVD folder the job makes. Saves build/tests-bin/menu-title-pictures-*.png.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "engines/media/testing/DiscContent.h"
#include "platform/testing/Pictures.h"
#include "platform/testing/Synthetic.h"
#include "platform/testing/Watchdog.h"
#include "program/app/tests/MenuPageTestSupport.h"
#include "vcl/StringList.h"

namespace {

namespace fs = std::filesystem;
namespace pt = platform::testing;
using menu_test::Answers;
using pt::RunUntil;
using pt::RunUntilIdle;

// The default template's frame windows on the 720 x 540 canvas (slot + the frame picture's
// window 12,11 .. 172,131): titles 1, 2 and 3.
struct CanvasRect {
  int left, top, right, bottom;
};
constexpr CanvasRect kWindows[] = {{156, 107, 316, 227}, {404, 107, 564, 227}, {156, 289, 316, 409}};

enum class Hue { Other, Red, Green, Blue, Yellow };

Hue HueOf(uint32_t pixel) {
  const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
  if (r > 150 && g > 150 && b < 110) return Hue::Yellow;
  if (r > 140 && g < 90 && b < 90) return Hue::Red;
  if (g > 110 && r < 90 && b < 90) return Hue::Green;
  if (b > 140 && r < 90 && g < 90) return Hue::Blue;
  return Hue::Other;
}

// What one frame window shows.
struct Shown {
  int red = 0, green = 0, blue = 0, yellow = 0;
  // The box around the picture's own colours, as shown (square pixels).
  double width = 0, height = 0;
};

// The page's place in a picture: `page` is where the 720 x 540 canvas lies, in pixels; `unit`
// how wide a pixel shows (the disc's frame: 720 x 480 shown at 4:3).
struct PagePlace {
  double left, top, width, height, unit = 1.0;
};

// The page as the designer and the previewer show it: at 4:3, as large as fits, centred.
PagePlace ShownPage(const pt::Image& window) {
  double width = window.width, height = window.width * 3.0 / 4.0;
  if (height > window.height) {
    height = window.height;
    width = window.height * 4.0 / 3.0;
  }
  return {(window.width - width) / 2, (window.height - height) / 2, width, height};
}

Shown Measure(const pt::Image& picture, const PagePlace& page, const CanvasRect& window) {
  Shown shown;
  const int x0 = int(page.left + window.left * page.width / 720) + 2;
  const int x1 = int(page.left + window.right * page.width / 720) - 2;
  const int y0 = int(page.top + window.top * page.height / 540) + 2;
  const int y1 = int(page.top + window.bottom * page.height / 540) - 2;
  int left = x1, right = x0 - 1, top = y1, bottom = y0 - 1;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const Hue hue = HueOf(picture.At(x, y));
      shown.red += hue == Hue::Red;
      shown.green += hue == Hue::Green;
      shown.blue += hue == Hue::Blue;
      shown.yellow += hue == Hue::Yellow;
      if (hue == Hue::Blue || hue == Hue::Yellow) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
    }
  if (right >= left) {
    shown.width = (right - left + 1) * page.unit;
    shown.height = bottom - top + 1;
  }
  return shown;
}

// The three titles as `where` shows them: title 1 `firstHue` (the trimmed clip's picture from
// where it starts), titles 2 and 3 16:9 whole, with their yellow edge, alike.
void ExpectTitles(const pt::Image& picture, const PagePlace& page, Hue firstHue, const std::string& where) {
  SCOPED_TRACE(where);
  const Shown first = Measure(picture, page, kWindows[0]);
  const int firstArea = int((kWindows[0].right - kWindows[0].left) * page.width / 720 *
                            (kWindows[0].bottom - kWindows[0].top) * page.height / 540);
  const int wanted = firstHue == Hue::Green ? first.green : first.red;
  const int other = firstHue == Hue::Green ? first.red : first.green;
  EXPECT_GT(wanted, firstArea / 2) << "title 1 does not show its first picture";
  EXPECT_LT(other, firstArea / 50) << "title 1 shows a picture from before where it starts";
  for (int title : {1, 2}) {
    SCOPED_TRACE("title " + std::to_string(title + 1));
    const Shown wide = Measure(picture, page, kWindows[title]);
    ASSERT_GT(wide.height, 0);
    EXPECT_NEAR(wide.width / wide.height, 16.0 / 9.0, 0.1) << wide.width << " x " << wide.height;
    EXPECT_GT(wide.yellow, wide.blue / 30) << "the picture's left edge is cut away";
  }
}

class MenuTitlePictures : public menu_test::MenuPagesTest {
 protected:
  void SetUp() override {
    MenuPagesTest::SetUp();
    char pattern[] = "/tmp/menu-title-pictures-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_root = pattern;
    using player_test::RunProgram;
    // Red for its first second, then green.
    ASSERT_EQ(RunProgram({"ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-f", "lavfi", "-i",
                          "color=c=red:size=320x240:rate=25:duration=1[a];color=c=0x00C000:size=320x240:rate=25:"
                          "duration=2[b];[a][b]concat=n=2:v=1:a=0",
                          "-c:v", "mpeg4", "-q:v", "2", Clip(0).string()}),
              0);
    for (const auto& [index, size, stripe] : {std::tuple{1, "320x180", 32}, std::tuple{2, "640x360", 64}})
      ASSERT_EQ(RunProgram({"ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-f", "lavfi", "-i",
                            std::string("color=c=0x2030D0:size=") + size + ":rate=25:duration=2,drawbox=x=0:y=0:w=" +
                                std::to_string(stripe) + ":h=ih:color=yellow:t=fill",
                            "-c:v", "mpeg4", "-q:v", "2", Clip(index).string()}),
                0);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(m_root, ignored);
    MenuPagesTest::TearDown();
  }
  fs::path Clip(int i) const { return m_root / ("title" + std::to_string(i) + ".mp4"); }

  // Imports the clips and adds each to a title of its own, as the library's Add button does.
  void MakeTitlesFromLibrary(TMainForm* form) {
    TStringList list;
    for (int i = 0; i < 3; ++i) list.Add(Clip(i).string());
    form->AddFiles(&list, nullptr);
    ASSERT_TRUE(RunUntilIdle());
    TTreeNode* root = form->tvStoryBoard->Items()->GetFirstNode();
    for (int i = 0; i < 3; ++i) {
      if (i > 0) form->acAddSlideExecute(form);
      form->tvStoryBoard->SetSelected(root->Item(i));
      form->SelectSource(i);
      form->acAddSShowExecute(form->btnAddSShow);
      ASSERT_TRUE(RunUntilIdle());
    }
    form->tvStoryBoard->SetSelected(root->Item(0));
    ASSERT_TRUE(RunUntilIdle());
  }

  // Trims title 1's clip to start `begin` seconds in, as the clip editor does.
  static void TrimFirstTitle(TMainForm* form, double begin) {
    const EngineHandle track = TDGetTrack(GetTimelineDoc(form->Timelines()[0]), kTimelineVideoTrack, 0);
    const EngineHandle clip = TTGetClip(track, 0);
    TCSetPhysicalBegin(clip, begin);
    TCSetLength(clip, 3.0 - begin);
    TTAdjustClipPos(track);
  }

  pt::Image Designer(TMainForm* form, const std::string& name) {
    HWND designer = DesignerWindow(form);
    EXPECT_NE(designer, nullptr);
    RedrawWindow(designer, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_TRUE(RunUntilIdle());
    const pt::Image shown = pt::ReadWindow(designer);
    pt::SavePng(shown, (fs::path(BRANTWELL_TEST_BIN_DIR) / ("menu-title-pictures-" + name + ".png")).string());
    return shown;
  }

  fs::path m_root;
};

TEST_F(MenuTitlePictures, EachTitleShowsItsOwnFirstPictureWholeInItsFrame) {
  pt::Watchdog watchdog(std::chrono::seconds(600));
  const fs::path dvd = m_root / "dvd";
  Answers answers;
  ASSERT_EQ(Run([&](TMainForm* form) {
              MakeTitlesFromLibrary(form);
              ASSERT_EQ(form->Timelines().size(), 3u);
              form->rb43->SetChecked(true);
              TrimFirstTitle(form, 1.5);

              form->btnMenu->Click();
              ASSERT_TRUE(RunUntilIdle());
              ASSERT_EQ(form->Page(), kPageMenu);
              pt::Image designer = Designer(form, "designer");
              ExpectTitles(designer, ShownPage(designer), Hue::Green, "the designer");

              // Trimmed again after the menu took its pictures: back to its start.
              form->btnEdit->Click();
              ASSERT_TRUE(RunUntilIdle());
              TrimFirstTitle(form, 0.0);
              form->btnMenu->Click();
              ASSERT_TRUE(RunUntilIdle());
              designer = Designer(form, "designer-untrimmed");
              ExpectTitles(designer, ShownPage(designer), Hue::Red, "the designer after the trim is undone");
              form->btnEdit->Click();
              ASSERT_TRUE(RunUntilIdle());
              TrimFirstTitle(form, 1.5);

              form->btnPreview->Click();
              ASSERT_TRUE(RunUntilIdle());
              ASSERT_EQ(form->Page(), kPagePreview);
              HWND previewer = GetWindow(form->pnlPrevPlay->Handle(), GW_CHILD);
              ASSERT_NE(previewer, nullptr);
              RunUntil([] { return false; }, 500);
              const pt::Image preview = pt::ReadWindow(previewer);
              pt::SavePng(preview, (fs::path(BRANTWELL_TEST_BIN_DIR) / "menu-title-pictures-preview.png").string());
              ExpectTitles(preview, ShownPage(preview), Hue::Green, "the preview");

              form->btnBurn->Click();
              ASSERT_TRUE(RunUntilIdle());
              ASSERT_EQ(form->Page(), kPageBurn);
              form->rbDVDFolder->SetChecked(true);
              form->rbDVDFolderClick(form->rbDVDFolder);
              form->beDVDOutDir->SetText(dvd.string());
              form->btnStartClick(form->btnStart);
              const std::string success = WideToUTF8(LanguageText(u"INF_BurnDVDFolderSuccess"));
              std::vector<std::string> seen;
              ASSERT_TRUE(RunUntil(
                  [&] {
                    for (const std::string& text : answers.Seen()) seen.push_back(text);
                    return std::find(seen.begin(), seen.end(), success) != seen.end();
                  },
                  280000))
                  << "the job did not succeed; shown: " << ::testing::PrintToString(seen);
              ASSERT_TRUE(RunUntilIdle());
            }),
            0);

  // The disc's first menu picture: 720 x 480, shown at 4:3.
  const std::vector<uint8_t> rgb = engines::media::testing::FirstPictureRgb(dvd / "VIDEO_TS" / "VIDEO_TS.VOB",
                                                                             m_root / "menu.rgb", 720, 480);
  ASSERT_EQ(rgb.size(), size_t(720) * 480 * 3);
  pt::Image disc{720, 480, std::vector<uint32_t>(size_t(720) * 480)};
  for (size_t p = 0; p < disc.pixels.size(); ++p)
    disc.pixels[p] = 0xFF000000u | uint32_t(rgb[p * 3]) << 16 | uint32_t(rgb[p * 3 + 1]) << 8 | rgb[p * 3 + 2];
  pt::SavePng(disc, (fs::path(BRANTWELL_TEST_BIN_DIR) / "menu-title-pictures-disc.png").string());
  ExpectTitles(disc, PagePlace{0, 0, 720, 480, (4.0 / 3.0) / (720.0 / 480.0)}, Hue::Green, "the disc");
}

}  // namespace
