// On the menu page, a text item set large through the editor shows on its one typed line in the
// designer: its box grows with the font instead of wrapping the word inside it.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

#include "platform/testing/Pictures.h"
#include "platform/testing/Synthetic.h"
#include "program/app/tests/MenuPageTestSupport.h"
#include "program/fc/FcColorEdit.h"

namespace {

using platform::testing::RunUntilIdle;

// The rows of the designer window in which magenta shows: top and bottom (exclusive).
std::pair<int, int> MagentaRows(HWND designer) {
  const platform::testing::Image image = platform::testing::ReadWindow(designer);
  int top = image.height, bottom = 0;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const uint32_t pixel = image.At(x, y);
      const int a = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
      if (a > 180 && b > 180 && g < 80) {
        top = std::min(top, y);
        bottom = std::max(bottom, y + 1);
      }
    }
  return {top, bottom};
}

class MenuTextBox : public menu_test::MenuPagesTest {};

TEST_F(MenuTextBox, ALargeFontKeepsTheWordOnItsLine) {
  ASSERT_EQ(Run([&](TMainForm* form) {
              MakeTitles(form, 1);
              form->acMenuExecute(form->btnMenu);
              ASSERT_TRUE(RunUntilIdle());
              form->btnAddtextClick(form->btnAddtext);
              ASSERT_TRUE(RunUntilIdle());
              form->ceFontColor->SetSelectedColor(static_cast<TColor>(0x00FF00FF));
              form->ceFontColorChange(form->ceFontColor);
              form->edtSlideText->SetText("Summer");
              form->ComFontSize->SetText("36");
              form->ComFontSizeChange(form->ComFontSize);
              ASSERT_TRUE(RunUntilIdle());

              const HWND designer = DesignerWindow(form);
              RECT client{};
              GetClientRect(designer, &client);
              // The page fills the designer at 4:3: a 36-point line is 36 canvas pixels high.
              const double scale = std::min(client.right / 720.0, client.bottom / 540.0);
              const auto [top, bottom] = MagentaRows(designer);
              ASSERT_LT(top, bottom) << "the text does not show";
              EXPECT_LT(bottom - top, 1.3 * 36 * scale) << "the word wraps inside its box";
              std::string error;
              EXPECT_TRUE(platform::testing::SavePng(platform::testing::ReadWindow(form->pnlMenu->Handle()),
                                                     std::string(BRANTWELL_TEST_BIN_DIR) + "/menu-page-text-36.png",
                                                     &error))
                  << error;
            }),
            0);
}

}  // namespace
