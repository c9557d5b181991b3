// A text item's box follows its text: it grows so that the text keeps the lines it was typed on,
// stays inside the page, and shrinks back, never below the size the user gave it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include "engines/menu/Menu.h"
#include "engines/menu/PageRenderer.h"

namespace {

using namespace engines::menu;

constexpr uint32_t kMagenta = 0xFF00FF;

// Where the page shows its text: the bounds of the magenta pixels of page 0 drawn at the
// canvas's size (the page has no titles, so nothing else there is magenta).
Rect InkOf(const Menu& menu, const std::string& shot = {}) {
  const PageView view = menu.View(0);
  cairo_surface_t* page = RenderPage(view, kCanvasWidth, kCanvasHeight);
  if (!shot.empty()) cairo_surface_write_to_png(page, (std::string(BRANTWELL_TEST_BIN_DIR) + "/" + shot).c_str());
  const uint8_t* data = cairo_image_surface_get_data(page);
  const int stride = cairo_image_surface_get_stride(page);
  Rect ink{kCanvasWidth, kCanvasHeight, 0, 0};
  for (int y = 0; y < kCanvasHeight; ++y)
    for (int x = 0; x < kCanvasWidth; ++x) {
      uint32_t pixel;
      std::memcpy(&pixel, data + y * stride + x * 4, 4);
      const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
      if (r < 180 || b < 180 || g > 80) continue;
      ink = {std::min(ink.left, x), std::min(ink.top, y), std::max(ink.right, x + 1), std::max(ink.bottom, y + 1)};
    }
  cairo_surface_destroy(page);
  return ink;
}

// How many lines of `size` points the ink's height makes (a line's letters are about 0.75 of
// its size tall, and lines follow each other about 1.17 of it apart).
int Lines(const Rect& ink, int size) {
  if (ink.Empty()) return 0;
  return 1 + static_cast<int>((ink.Height() - 0.8 * size) / (1.17 * size) + 0.5);
}

bool Inside(const Rect& inner, const Rect& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

const Rect kCanvas{0, 0, kCanvasWidth, kCanvasHeight};

class TextBox : public ::testing::Test {
 protected:
  void SetUp() override {
    menu->AddTextItem(*page);
    ASSERT_TRUE(menu->EditSelectedText(*page, [](TextItem& item) {
      item.color = kMagenta;
      return true;
    }));
    made = Item();
  }
  TextItem Item() const { return *menu->SelectedText(*page); }
  void Edit(const std::function<void(TextItem&)>& change) {
    ASSERT_TRUE(menu->EditSelectedText(*page, [&](TextItem& item) {
      change(item);
      return true;
    }));
  }
  void Text(const char16_t* text, int size) {
    Edit([&](TextItem& item) {
      item.text = text;
      item.size = size;
    });
  }
  // The text shows on `lines` lines, inside its box, and the box inside the page.
  void ExpectShown(int lines, const std::string& what, const std::string& shot = {}) {
    const TextItem item = Item();
    const Rect ink = InkOf(*menu, shot);
    EXPECT_EQ(Lines(ink, item.size), lines) << what << ": ink " << ink.top << ".." << ink.bottom;
    EXPECT_TRUE(Inside(ink, item.box)) << what << ": ink " << ink.left << "," << ink.top << " " << ink.right << ","
                                       << ink.bottom << " box " << item.box.left << "," << item.box.top << " "
                                       << item.box.right << "," << item.box.bottom;
    EXPECT_TRUE(Inside(item.box, kCanvas)) << what;
  }

  std::shared_ptr<Menu> menu = Menu::Create();
  std::shared_ptr<MenuPage> page = menu->PageAt(0);
  TextItem made;  // the item as it was made
};

TEST_F(TextBox, GrowsWithItsTextFontSizeAndStyleAndShrinksBackToItsSize) {
  // The box made for "Text" is too narrow for "Summer" at 36 points: kept, it wrapped the word.
  Text(u"Summer", 36);
  ExpectShown(1, "36 points", "menu-text-36.png");
  EXPECT_GT(Item().box.Width(), made.box.Width());
  EXPECT_GT(Item().box.Height(), made.box.Height());
  // Grown about its centre.
  EXPECT_NEAR((Item().box.left + Item().box.right) / 2, (made.box.left + made.box.right) / 2, 1);

  struct Step {
    const char* what;
    std::function<void(TextItem&)> change;
    int lines;
  };
  const Step steps[] = {
      {"bold", [](TextItem& item) { item.style = kTextBold | kTextItalic; }, 1},
      {"another face", [](TextItem& item) { item.font = u"DejaVu Serif"; }, 1},
      {"a longer text", [](TextItem& item) { item.text = u"Summer holidays"; }, 1},
      {"two typed lines", [](TextItem& item) { item.text = u"Summer\nholidays 2026"; }, 2},
  };
  for (const Step& step : steps) {
    Edit(step.change);
    ExpectShown(step.lines, step.what);
    EXPECT_GE(Item().box.Width(), made.box.Width()) << step.what;
    EXPECT_GE(Item().box.Height(), made.box.Height()) << step.what;
  }
  SavePagePng(menu->View(0), kCanvasWidth, kCanvasHeight, std::string(BRANTWELL_TEST_BIN_DIR) + "/menu-text-lines.png");

  // The colour alone leaves the box as it is.
  const Rect before = Item().box;
  Edit([](TextItem& item) { item.color = 0xFF00FE; });
  EXPECT_EQ(Item().box, before);
  Edit([](TextItem& item) { item.color = kMagenta; });

  // A shorter text shrinks the box, back to the size it was made with for the first text.
  Text(u"Sum", 36);
  ExpectShown(1, "shorter");
  EXPECT_LT(Item().box.Width(), before.Width());
  Edit([&](TextItem& item) {
    item.text = made.text;
    item.font = made.font;
    item.size = made.size;
    item.style = made.style;
  });
  EXPECT_EQ(Item(), made);
}

TEST_F(TextBox, ALongLineNearThePagesRightEdgeStaysOnThePage) {
  const Rect box = made.box;
  ASSERT_TRUE(menu->SetElementRect(*page, ElementKind::Text, 0,
                                   {kCanvasWidth - 8 - box.Width(), 40, kCanvasWidth - 8, 40 + box.Height()}));
  Text(u"A long line beside the page's right edge", 30);
  ExpectShown(1, "long line", "menu-text-edge.png");
  EXPECT_EQ(Item().box.right, kCanvasWidth);
  EXPECT_EQ(Item().box.top, 40 + box.Height() / 2 - Item().box.Height() / 2);
}

TEST_F(TextBox, NeverShrinksBelowTheSizeTheUserGaveIt) {
  const Rect dragged{160, 200, 560, 300};
  ASSERT_TRUE(menu->SetElementRect(*page, ElementKind::Text, 0, dragged));
  Text(u"Hi", 24);
  EXPECT_EQ(Item().box, dragged);

  Text(u"Summer by the sea, 2026", 40);
  ASSERT_GT(MeasureTextBox(Item(), 0, 0).Width(), dragged.Width() + 40 + 16);  // the text alone is wider
  ASSERT_LT(MeasureTextBox(Item(), 0, 0).Width(), kCanvasWidth);
  ExpectShown(1, "wider than the user's box");
  EXPECT_EQ((Item().box.left + Item().box.right) / 2, 360);

  // Moved while grown, it still returns to the user's size.
  const Rect grown = Item().box;
  ASSERT_TRUE(menu->SetElementRect(*page, ElementKind::Text, 0,
                                   {grown.left, grown.top - 100, grown.right, grown.bottom - 100}));
  Text(u"Hi", 24);
  EXPECT_EQ(Item().box, (Rect{dragged.left, dragged.top - 100, dragged.right, dragged.bottom - 100}));

  // Resizing makes the new size the user's.
  const Rect smaller{200, 100, 520, 160};
  ASSERT_TRUE(menu->SetElementRect(*page, ElementKind::Text, 0, smaller));
  Text(u"Ho", 24);
  EXPECT_EQ(Item().box, smaller);
}

TEST_F(TextBox, ATextThePageCannotHoldWrapsAtWordsAcrossThePage) {
  Text(u"Summer holidays by the sea", 100);
  ExpectShown(3, "too long", "menu-text-wrapped.png");
  EXPECT_EQ(Item().box.left, 0);
  EXPECT_EQ(Item().box.right, kCanvasWidth);
  // Larger still, it fills the page and what does not fit is cut off at its edges.
  Text(u"Summer holidays by the sea", 200);
  EXPECT_EQ(Item().box, kCanvas);
}

}  // namespace
