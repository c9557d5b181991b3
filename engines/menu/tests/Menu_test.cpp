/*
 * Tests Menu, which splits the titles of a TitleSource over pages by each page's slot count and
 * keeps, for each page, its content and a handle. It also tracks a current page and a selection,
 * and turns the whole menu into XML and back. FakeTitles gives a title count that tests change
 * between SyncToTitles calls, and MenuWithTitles wires one into a fresh Menu. RichMenu fills four
 * pages with everything a page can hold, for the XML tests. Those tests write the menu and read it
 * back into another menu, feed it damaged XML to show that a failed read leaves the menu as it
 * was, and edit places off the page to show that they are clamped on reading.
 */
#include "engines/menu/Menu.h"

#include <gtest/gtest.h>

#include "engines/common/EngineHandles.h"
#include "engines/menu/MenuXml.h"
#include "engines/menu/PageRenderer.h"
#include "engines/menu/testing/TestTemplate.h"

namespace {

using namespace engines::menu;
using engines::menu::fixtures::TempFolder;
using engines::menu::fixtures::TemplateOptions;
using engines::menu::fixtures::U16;
using engines::menu::fixtures::WriteTemplate;

// count is public so a test can change it and then call SyncToTitles; each thumbnail is 8 by 6 in
// a colour that steps with the index, 0x102030 for title 0 and 0x204060 for title 1.
class FakeTitles : public TitleSource {
 public:
  explicit FakeTitles(int count) : count(count) {}
  int Count() const override { return count; }
  TitleThumbnail Title(int index) const override {
    return {ThumbnailPath(index), 8, 6, fixtures::SolidBgra(8, 6, 0x102030u * (index + 1))};
  }
  // Only the last digit of the index is used, so title 12 gives /thumbs/t2.jpg, which the
  // round-trip test checks.
  std::u16string ThumbnailPath(int index) const override { return u"/thumbs/t" + std::u16string(1, u'0' + index % 10) + u".jpg"; }
  int count;
};

// SetTitleSource already splits the titles into pages, so the returned menu has its pages without
// a SyncToTitles call; the source is also handed out through titles when that pointer is not null.
std::shared_ptr<Menu> MenuWithTitles(int count, std::shared_ptr<FakeTitles>* titles = nullptr) {
  auto menu = Menu::Create();
  auto source = std::make_shared<FakeTitles>(count);
  menu->SetTitleSource(source);
  if (titles) *titles = source;
  return menu;
}

TEST(Menu, PagesFollowTheTitlesAsTheyComeAndGo) {
  std::shared_ptr<FakeTitles> titles;
  const auto menu = MenuWithTitles(0, &titles);
  struct Case {
    int titles, pages, titlesOnLast;
  };
  // With four slots a page, the page count is the title count divided by four and rounded up, and
  // never less than one. Nine titles give three pages, the last starting at title 8 and holding
  // one. The cases also shrink from nine titles to zero, so pages are removed as well as added.
  // Zero titles leave one empty page.
  for (const Case& c : {Case{1, 1, 1}, Case{4, 1, 4}, Case{5, 2, 1}, Case{9, 3, 1}, Case{8, 2, 4}, Case{0, 1, 0}}) {
    titles->count = c.titles;
    menu->SyncToTitles();
    EXPECT_EQ(menu->PageCount(), c.pages) << c.titles << " titles";
    EXPECT_EQ(menu->TitlesOnPage(menu->PageCount() - 1), c.titlesOnLast) << c.titles << " titles";
    EXPECT_EQ(menu->FirstTitleOfPage(menu->PageCount() - 1), (c.pages - 1) * 4) << c.titles << " titles";
  }
}

TEST(Menu, ANewPageTakesTheLastPagesTemplateAndSlotCountsDecideTheSplit) {
  TempFolder folder;
  MenuTemplate two;
  std::string error;
  ASSERT_TRUE(LoadMenuTemplate(U16(WriteTemplate(folder.Path() / "two", TemplateOptions{.slots = 2})), two, error))
      << error;
  std::shared_ptr<FakeTitles> titles;
  const auto menu = MenuWithTitles(3, &titles);
  ASSERT_EQ(menu->PageCount(), 1);
  // The first page gets a two-slot template: its third title moves to a new page of that template.
  ASSERT_TRUE(menu->EditPage(*menu->PageAt(0), [&](PageContent& content) {
    content = ContentFromTemplate(two);
    return true;
  }));
  // Page 0 now holds two titles, so the third goes to a new page 1, which takes page 0's two-slot
  // template.
  ASSERT_EQ(menu->PageCount(), 2);
  EXPECT_EQ(menu->Content(1).layout, two);
  EXPECT_EQ(menu->TitlesOnPage(1), 1);
  titles->count = 7;  // 2 + 2 + 2 + 1
  menu->SyncToTitles();
  EXPECT_EQ(menu->PageCount(), 4);
}

TEST(Menu, PageWalksAndHandlesStayWithTheirPages) {
  const auto menu = MenuWithTitles(9);
  ASSERT_EQ(menu->PageCount(), 3);
  const auto first = menu->PageHandle(0);
  // Walking past either end returns false and leaves the current page where it is.
  EXPECT_FALSE(menu->PreviousPage());
  EXPECT_TRUE(menu->NextPage());
  EXPECT_TRUE(menu->NextPage());
  EXPECT_FALSE(menu->NextPage());
  EXPECT_EQ(menu->CurrentPageIndex(), 2);
  EXPECT_TRUE(menu->PreviousPage());
  EXPECT_EQ(menu->CurrentPageIndex(), 1);
  // A page keeps its handle while the current page moves, and Lookup resolves that handle to a
  // MenuPage that points back to this menu.
  EXPECT_EQ(menu->PageHandle(0), first);
  EXPECT_EQ(engines::Lookup<MenuPage>(first)->GetMenu(), menu);

  // Pages that are no longer needed go with their handles; the current page moves back.
  const auto last = menu->PageHandle(2);
  menu->NextPage();
  std::shared_ptr<FakeTitles> titles;
  auto source = std::make_shared<FakeTitles>(2);
  // Two titles need one page, so pages 1 and 2 go. The current page, 2 here after NextPage, falls
  // back to 0, and page 2's handle no longer resolves.
  menu->SetTitleSource(source);
  EXPECT_EQ(menu->PageCount(), 1);
  EXPECT_EQ(menu->CurrentPageIndex(), 0);
  EXPECT_EQ(engines::Lookup<MenuPage>(last), nullptr);
}

TEST(Menu, SelectionOfFramesAndTextItems) {
  const auto menu = MenuWithTitles(6);
  menu->NextPage();
  // With six titles, page 1 holds titles 4 and 5, so frame 1 there selects title 5; frame 3 has no
  // title and gives -1.
  menu->Select({ElementKind::Frame, 1});
  EXPECT_EQ(menu->SelectedTitle(), 5);
  menu->Select({ElementKind::Frame, 3});  // a slot without a title
  EXPECT_EQ(menu->SelectedTitle(), -1);

  const auto page = menu->PageAt(1);
  // AddTextItem returns the new item's index and selects it; its text starts as "Text".
  const int added = menu->AddTextItem(*page);
  EXPECT_EQ(menu->GetSelection(), (Selection{ElementKind::Text, added}));
  ASSERT_TRUE(menu->SelectedText(*page));
  EXPECT_EQ(menu->SelectedText(*page)->text, u"Text");
  EXPECT_TRUE(menu->EditSelectedText(*page, [](TextItem& item) {
    item.text = u"Holiday";
    return true;
  }));
  EXPECT_EQ(menu->Content(1).texts.back().text, u"Holiday");
  // Another page's text is not the selection.
  EXPECT_FALSE(menu->SelectedText(*menu->PageAt(0)));
  EXPECT_FALSE(menu->EditSelectedText(*menu->PageAt(0), [](TextItem&) { return true; }));
}

// The strict comparisons treat rectangles as half-open, so two rectangles that only share an edge
// do not overlap.
bool Overlap(const Rect& a, const Rect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// A new text item lands where the page shows nothing: not on a frame, the caption under it, a
// button or another text; a page without such room still gets it on the page.
TEST(Menu, ANewTextItemTakesFreeSpaceNearestTheCentre) {
  TempFolder folder;
  MenuTemplate layout;
  std::string error;
  ASSERT_TRUE(LoadMenuTemplate(U16(WriteTemplate(folder.Path() / "t")), layout, error)) << error;
  // Frames in two close columns, as the sea template has them: the page's centre is a caption.
  layout.slots = {{144, 96, 328, 242}, {392, 96, 576, 242}, {144, 278, 328, 424}, {392, 278, 576, 424}};
  const auto menu = MenuWithTitles(4);
  const auto page = menu->PageAt(0);
  ASSERT_TRUE(menu->EditPage(*page, [&](PageContent& content) {
    content = ContentFromTemplate(layout);
    return true;
  }));
  const PageContent before = menu->Content(0);
  std::vector<Rect> taken;
  // Each slot counts down to the bottom of its caption, so a new item may not sit on the caption
  // under a frame.
  for (const Rect& slot : before.slots) taken.push_back({slot.left, slot.top, slot.right, CaptionRect(before, slot).bottom});
  taken.push_back(before.buttonRects[1]);   // play: a menu of one page has no previous or next
  taken.push_back(before.texts.at(0).box);  // the heading

  for (int added = 0; added < 2; ++added) {
    const int index = menu->AddTextItem(*page);
    const Rect box = menu->Content(0).texts.at(static_cast<size_t>(index)).box;
    EXPECT_TRUE(KeepInsideCanvas(box) == box);
    for (const Rect& other : taken) EXPECT_FALSE(Overlap(box, other)) << "item " << added << " at " << box.left << "," << box.top;
    // Adding each placed box to taken makes the second item avoid the first one as well.
    taken.push_back(box);
  }
  // The first sits in the middle band between the rows, as near the centre as it can.
  const Rect first = menu->Content(0).texts.at(1).box;
  EXPECT_LT(std::abs((first.left + first.right) / 2 - kCanvasWidth / 2), 120);

  // A page covered with frames: the item still comes, on the page.
  ASSERT_TRUE(menu->EditPage(*page, [&](PageContent& content) {
    // Slots covering the whole canvas leave no free space; the new item must still be non-empty
    // and inside the canvas.
    for (Rect& slot : content.slots) slot = {0, 0, kCanvasWidth, kCanvasHeight};
    return true;
  }));
  const int crowded = menu->AddTextItem(*page);
  const Rect box = menu->Content(0).texts.at(static_cast<size_t>(crowded)).box;
  EXPECT_FALSE(box.Empty());
  EXPECT_TRUE(KeepInsideCanvas(box) == box);
}

TEST(Menu, ChangesReachTheListener) {
  const auto menu = MenuWithTitles(1);
  int calls = 0;
  menu->SetChangeListener([&] { ++calls; });
  menu->EditPage(*menu->PageAt(0), [](PageContent& content) {
    content.audio = u"/music.mp3";
    return true;
  });
  menu->EditPage(*menu->PageAt(0), [](PageContent&) { return false; });  // nothing changed
  menu->Select({ElementKind::Play, 0});
  // Two calls: one for the audio edit and one for the Select; the edit whose callback returns
  // false does not reach the listener.
  EXPECT_EQ(calls, 2);
}

// A menu with everything a page can hold: a template, texts that XML must escape, music,
// per-title frames, moved slots and buttons, four pages.
std::shared_ptr<Menu> RichMenu(const TempFolder& folder) {
  const auto menu = MenuWithTitles(13);
  MenuTemplate layout;
  std::string error;
  EXPECT_TRUE(LoadMenuTemplate(U16(WriteTemplate(folder.Path() / "sea")), layout, error)) << error;
  // Thirteen titles on four-slot pages make four pages (4 + 4 + 4 + 1). On page i, slot 0 moves
  // right by 8 * i and the play button rises by i.
  for (int i = 0; i < menu->PageCount(); ++i) {
    menu->EditPage(*menu->PageAt(i), [&](PageContent& content) {
      content = ContentFromTemplate(layout);
      content.audio = i == 1 ? u"/music/Fl\u00f6te & <Harfe>.mp3" : u"";
      // titleFrames is indexed by title number; 4 * i is the first title on page i.
      content.titleFrames[4 * i] = u"/frames/gold.png";
      content.slots[0].left += 8 * i;
      content.buttonRects[1].top -= i;
      TextItem item;
      // The text holds a newline, quotes, a tab, a character outside the BMP, "]]>" and a literal
      // "&amp;", and all of them must survive writing and reading.
      item.text = u"Line one\nline \"two\"\t\u00e9\U0001F600 ]]> &amp;";
      item.font = u"DejaVu Serif";
      item.size = 30;
      item.color = 0x123456;
      item.style = kTextBold | kTextStrikeOut;
      item.box = {10, 20, 300, 90};
      item.givenWidth = 200;  // the text grew the box from the user's size
      item.givenHeight = 50;
      content.texts.push_back(item);
      return true;
    });
  }
  return menu;
}

TEST(MenuXml, RoundTripGivesTheSameMenu) {
  TempFolder folder;
  const auto menu = RichMenu(folder);
  const std::u16string xml = menu->ToXml();

  const auto restored = MenuWithTitles(13);
  std::string error;
  // restored has the same thirteen titles. Reading must give equal contents page by page, and
  // writing again must give the same XML text.
  ASSERT_TRUE(restored->FromXml(xml, error)) << error;
  ASSERT_EQ(restored->PageCount(), menu->PageCount());
  for (int i = 0; i < menu->PageCount(); ++i) EXPECT_EQ(restored->Content(i), menu->Content(i)) << "page " << i;
  EXPECT_EQ(restored->ToXml(), xml);

  MenuDocument document;
  ASSERT_TRUE(ReadMenuXml(xml, document, error)) << error;
  // The document lists one thumbnail path per title, as the title source gives it.
  ASSERT_EQ(document.thumbnails.size(), 13u);
  EXPECT_EQ(document.thumbnails[12], u"/thumbs/t2.jpg");
}

TEST(MenuXml, DamagedXmlIsRefusedAndTheMenuStaysAsItWas) {
  TempFolder folder;
  const auto menu = RichMenu(folder);
  const std::u16string xml = menu->ToXml();
  const auto replace = [&](std::u16string_view from, std::u16string_view to) {
    std::u16string text = xml;
    const auto at = text.find(from);
    // Each damaged text is built from the original XML; this check catches a change in what ToXml
    // writes that would leave a case undamaged.
    EXPECT_NE(at, std::u16string::npos) << "fixture lacks the text to damage";
    if (at != std::u16string::npos) text.replace(at, from.size(), to);
    return text;
  };
  // A DOCTYPE is refused even though the intact document follows it, and a given width of 900 is
  // refused, while rectangles off the page are clamped in the next test.
  const std::vector<std::pair<const char*, std::u16string>> damaged = {
      {"empty", u""},
      {"cut in half", xml.substr(0, xml.size() / 2)},
      {"not XML", u"menu: yes"},
      {"another root", u"<project version=\"1\"/>"},
      {"a document type", u"<!DOCTYPE menu [<!ENTITY a \"aaaa\">]>" + xml},
      {"no page", u"<menu version=\"1\"><titles/></menu>"},
      {"newer version", replace(u"version=\"1\"", u"version=\"2\"")},
      {"bad rectangle", replace(u"rect=\"100,", u"rect=\"x100,")},
      {"bad colour", replace(u"color=\"#563412\"", u"color=\"blue\"")},
      {"bad size", replace(u"size=\"30\"", u"size=\"-3\"")},
      {"slot lost", replace(u"<slot rect=\"420,280,620,430\"/>", u"")},
      {"text cut off", replace(u"text=\"Line", u"tixt=\"Line")},
      {"given size without its height", replace(u"given_height=\"50\"", u"")},
      {"given size off the page", replace(u"given_width=\"200\"", u"given_width=\"900\"")},
  };
  const std::u16string before = menu->ToXml();
  for (const auto& [name, text] : damaged) {
    std::string error;
    // A refused text must give a reason and leave ToXml output unchanged, so no part of a damaged
    // document may reach the menu.
    EXPECT_FALSE(menu->FromXml(text, error)) << name;
    EXPECT_FALSE(error.empty()) << name;
    EXPECT_EQ(menu->ToXml(), before) << name;
  }
}

// Menus saved while templates could place elements anywhere hold numbers of any size: they are
// read, each place brought onto the page, and written back as read.
TEST(MenuXml, PlacesBeyondThePageAreReadOntoIt) {
  TempFolder folder;
  const auto menu = RichMenu(folder);
  std::u16string xml = menu->ToXml();
  const std::pair<std::u16string, std::u16string> edits[] = {
      {u"<slot rect=\"420,280,620,430\"/>", u"<slot rect=\"420,280,2147483647,430\"/>"},
      {u"frame_window=\"12,12,148,108\"", u"frame_window=\"-5,12,99999999,108\""},
      {u"rect=\"10,20,300,90\"", u"rect=\"-2147483648,20,300,90\""},
  };
  for (const auto& [from, to] : edits) {
    const size_t at = xml.find(from);
    ASSERT_NE(at, std::u16string::npos);
    xml.replace(at, from.size(), to);
  }
  std::string error;
  ASSERT_TRUE(menu->FromXml(xml, error)) << error;
  const PageContent page = menu->Content(0);
  // Slot 3's right edge of 2147483647 becomes 720. The frame window's left edge of -5 becomes 0
  // and its right edge becomes kFrameWindowLimit. The text box from -2147483648 to 300 becomes the
  // full width, 0..720.
  EXPECT_EQ(page.layout.slots[3], (Rect{0, 280, 720, 430}));
  EXPECT_EQ(page.layout.frameWindow, (Rect{0, 12, kFrameWindowLimit, 108}));
  EXPECT_EQ(page.texts.back().box, (Rect{0, 20, 720, 90}));
  // Writing the clamped menu and reading it again must give the same text.
  const std::u16string again = menu->ToXml();
  ASSERT_TRUE(menu->FromXml(again, error)) << error;
  EXPECT_EQ(menu->ToXml(), again);
}

TEST(MenuXml, WhatTheMenuWritesItCanReadBack) {
  // Texts with characters XML cannot hold, and a text item without a box yet.
  const auto menu = MenuWithTitles(1);
  menu->EditPage(*menu->PageAt(0), [](PageContent& content) {
    TextItem item;
    item.text = u"bell\x07 and \xFFFF, lone \xD800 half";
    content.texts.push_back(item);
    return true;
  });
  std::string error;
  ASSERT_TRUE(menu->FromXml(menu->ToXml(), error)) << error;
  // The bell and U+FFFF are dropped and the lone surrogate becomes U+FFFD, so the written XML
  // reads back.
  EXPECT_EQ(menu->Content(0).texts.back().text, u"bell and , lone \xFFFD half");
}

TEST(MenuXml, OverlongTextsAreCutToTheRecord) {
  const auto menu = MenuWithTitles(1);
  menu->EditPage(*menu->PageAt(0), [](PageContent& content) {
    content.texts.push_back(TextItem{});
    return true;
  });
  std::u16string xml = menu->ToXml();
  const std::u16string longText(300, u'x');
  // 11 is the length of text="Text", the default item's attribute.
  xml.replace(xml.find(u"text=\"Text\""), 11, u"text=\"" + longText + u"\"");
  std::string error;
  ASSERT_TRUE(menu->FromXml(xml, error)) << error;
  // Reading cuts the 300 characters to 255.
  EXPECT_EQ(menu->Content(0).texts.back().text, std::u16string(255, u'x'));
}

}  // namespace

namespace {

TEST(Menu, ElementsMoveAndResizeInsideTheCanvas) {
  const auto menu = MenuWithTitles(2);
  const auto page = menu->PageAt(0);
  menu->AddTextItem(*page);
  EXPECT_TRUE(menu->SetElementRect(*page, ElementKind::Frame, 1, {400, 100, 600, 250}));
  EXPECT_TRUE(menu->SetElementRect(*page, ElementKind::Next, 0, {700, 500, 764, 564}));  // dragged past the corner
  EXPECT_TRUE(menu->SetElementRect(*page, ElementKind::Text, 0, {-40, 10, 60, 50}));
  const auto content = menu->Content(0);
  EXPECT_EQ(content.slots[1], (Rect{400, 100, 600, 250}));
  // The Next button dragged to 700,500..764,564 moves back to 656,476..720,540, keeping its 64 by
  // 64 size; the text box at -40 shifts to 0 and keeps its width of 100.
  EXPECT_EQ(content.buttonRects[2], (Rect{656, 476, 720, 540}));
  EXPECT_EQ(content.texts[0].box, (Rect{0, 10, 100, 50}));
  // The background cannot be moved, text item 5 does not exist, and a rectangle with equal left
  // and right is empty, so each of these is refused.
  EXPECT_FALSE(menu->SetElementRect(*page, ElementKind::Background, 0, {0, 0, 10, 10}));
  EXPECT_FALSE(menu->SetElementRect(*page, ElementKind::Text, 5, {0, 0, 10, 10}));
  EXPECT_FALSE(menu->SetElementRect(*page, ElementKind::Frame, 0, {10, 10, 10, 40}));
}

}  // namespace
