// The menu page's text item editor on the headless display with the real menu engines: the
// item's values come into the editor when it is chosen, and each control sends its change.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/testing/Synthetic.h"
#include "program/app/tests/MenuPageTestSupport.h"
#include "program/fc/FcColorEdit.h"

namespace {

using platform::testing::RunUntilIdle;

// Each helper reads the model's current text item afresh, so a check made right after a control's
// change sees the item as that change left it.
class MenuText : public menu_test::MenuPagesTest {
 protected:
  static uMenu::TMenuTextItem Item(TMainForm* form) { return form->MenuModel()->GetCurrentTextItem(); }
  static uint32_t Style(TMainForm* form) {
    const uMenu::TMenuTextItem item = Item(form);
    uint32_t style = 0;
    // The style flags are the first four bytes of the item's Reserved field, copied out with
    // memcpy rather than read through a cast pointer.
    std::memcpy(&style, item.Reserved, sizeof style);
    return style;
  }
  static std::u16string FontName(TMainForm* form) { return Item(form).FontName; }
};

TEST_F(MenuText, TheChosenItemFillsTheEditorAndEachControlSendsItsChange) {
  ASSERT_EQ(Run([&](TMainForm* form) {
              MakeTitles(form, 1);
              form->acMenuExecute(form->btnMenu);
              ASSERT_TRUE(RunUntilIdle());
              form->btnAddtextClick(form->btnAddtext);
              ASSERT_TRUE(RunUntilIdle());
              // The new item is chosen: the editor shows it.
              EXPECT_EQ(form->MenuModel()->PictureKind, 5);
              EXPECT_EQ(form->cbTemplates->ItemIndex(), 3);
              EXPECT_TRUE(form->pnlTextEdit->Visible());
              EXPECT_FALSE(form->pnlMenuEdit->Visible());
              const uMenu::TMenuTextItem added = Item(form);
              EXPECT_EQ(Text(form->edtSlideText), std::u16string(added.Text));
              ASSERT_GT(form->cmbFontName->Items()->Count(), 0);
              EXPECT_EQ(UTF8ToWide(form->cmbFontName->Text()), std::u16string(added.FontName));
              EXPECT_EQ(static_cast<uint32_t>(form->ceFontColor->SelectedColor()), added.Color);
              EXPECT_EQ(form->ComFontSize->Value(), added.FontSize);

              form->edtSlideText->SetText("Summer 2026");
              EXPECT_EQ(std::u16string(Item(form).Text), u"Summer 2026");
              const int last = form->cmbFontName->Items()->Count() - 1;
              // The change handler is called by hand after SetItemIndex, as it is for the colour
              // below; the text edit's change goes through SetText alone.
              form->cmbFontName->SetItemIndex(last);
              form->cmbFontNameChange(form->cmbFontName);
              EXPECT_EQ(FontName(form), UTF8ToWide(form->cmbFontName->Items()->Strings(last)));
              // The colour edit's value is a Windows colour: 0x00BBGGRR.
              form->ceFontColor->SetSelectedColor(static_cast<TColor>(0x00336699));
              form->ceFontColorChange(form->ceFontColor);
              EXPECT_EQ(Item(form).Color, 0x00336699u);

              struct SizeCase {
                const char* typed;
                const char* shown;
                int applied;
              };
              // Traced in order: "250" is shown and applied as 200; "2" stays in the box but the
              // item keeps 200; an empty box is shown and applied as 4; "x" keeps 4; "200" leaves
              // the item at the 200 that the last check expects.
              for (const SizeCase c : {SizeCase{"36", "36", 36}, SizeCase{"250", "200", 200}, SizeCase{"2", "2", 200},
                                       SizeCase{"", "4", 4}, SizeCase{"x", "x", 4}, SizeCase{"200", "200", 200}}) {
                form->ComFontSize->SetText(c.typed);
                form->ComFontSizeChange(form->ComFontSize);
                EXPECT_EQ(form->ComFontSize->Text(), c.shown) << c.typed;
                EXPECT_EQ(Item(form).FontSize, c.applied) << c.typed;
              }

              // Each style button switches its style on, then off.
              struct StyleCase {
                TFSSkinButton* button;
                uint32_t bit;
              };
              // Each case ends with its flag cleared, so the next button starts from zero and the
              // style equals that button's single flag; the button's Tag follows its pressed
              // state.
              for (const StyleCase c : {StyleCase{form->btnBold, 1}, StyleCase{form->btnItalic, 2},
                                        StyleCase{form->btnUnderline, 4}, StyleCase{form->btnStrikeout, 8}}) {
                c.button->Click();
                EXPECT_EQ(Style(form), c.bit) << c.button->Name();
                EXPECT_EQ(c.button->Tag(), 1);
                c.button->Click();
                EXPECT_EQ(Style(form), 0u) << c.button->Name();
                EXPECT_EQ(c.button->Tag(), 0);
              }

              // A font the engine does not list selects nothing; the item keeps its font.
              form->MenuModel()->SetTextFont(u"No Such Family Anywhere");
              // The notification for element 6 reloads the editor from the item; the other fields
              // still show what earlier steps set, including the size 200 from the last size case.
              SendMessageW(form->Handle(), WM_MENUDESIGNER_NOTIFY, 2, 6);
              EXPECT_EQ(form->cmbFontName->ItemIndex(), -1);
              EXPECT_EQ(FontName(form), u"No Such Family Anywhere");
              EXPECT_EQ(Text(form->edtSlideText), u"Summer 2026");
              EXPECT_EQ(form->ComFontSize->Value(), 200);
            }),
            0);
}

}  // namespace
