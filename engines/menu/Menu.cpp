/*
 * Keeps a menu's pages as pairs of a registered MenuPage handle and the PageContent drawn on it,
 * and keeps the page count matched to the titles a TitleSource reports. Public calls take the
 * recursive lock, work through a *Locked helper, and call Changed only after the lock is released.
 * SyncLocked is where the page count follows the titles: it runs FitPagesToTitles on copied
 * contents, then unregisters dropped pages or registers new ones. Views and XML are built from
 * copies taken under the lock.
 */
#include "engines/menu/Menu.h"

#include <algorithm>

#include "engines/common/WindowPoster.h"
#include "engines/menu/MenuXml.h"
#include "engines/menu/PageRenderer.h"

namespace engines::menu {

namespace {

constexpr uint32_t kDesignerNotify = 0x0400 + 1501;
constexpr uintptr_t kElementChosen = 2;

// A page's title capacity is its slot count, so every per-page title range below comes from it.
int SlotCount(const PageContent& content) { return static_cast<int>(content.slots.size()); }

}  // namespace

// Builds the layout used when there are no pages: four slots in a two-by-two grid, three button
// rectangles along the bottom and a heading box.
MenuTemplate DefaultLayout() {
  MenuTemplate layout;
  layout.name = u"default";
  layout.slots = {{100, 125, 340, 275}, {380, 125, 620, 275}, {100, 290, 340, 440}, {380, 290, 620, 440}};
  layout.buttonRects = {Rect{80, 450, 144, 514}, Rect{328, 450, 392, 514}, Rect{576, 450, 640, 514}};
  layout.headingRect = {60, 40, 660, 110};
  return layout;
}

// The template is kept in content.layout so that a page added later for more titles can be rebuilt
// from it. A heading becomes a text item, cut to kTextUnitsMax code units, only when the template
// has one.
PageContent ContentFromTemplate(const MenuTemplate& layout) {
  PageContent content;
  content.layout = layout;
  content.background = layout.background;
  content.frame = layout.frame;
  content.buttons = layout.buttons;
  content.buttonRects = layout.buttonRects;
  content.slots = layout.slots;
  if (!layout.heading.empty()) {
    TextItem heading;
    heading.text = layout.heading.substr(0, kTextUnitsMax);
    heading.font = layout.headingFont;
    heading.size = layout.headingSize;
    heading.color = layout.headingColor;
    heading.box = layout.headingRect;
    content.texts.push_back(std::move(heading));
  }
  return content;
}

// Example with four-slot pages: 10 titles and one page give capacity 4, 8, then 12, so three
// pages. For 3 titles and three pages, 12 minus 4 is 8 and 8 minus 4 is 4, both at least 3, so two
// pages go and one is left. 0 titles also leave one page.
void FitPagesToTitles(std::vector<PageContent>& pages, int titleCount) {
  if (pages.empty()) pages.push_back(ContentFromTemplate(DefaultLayout()));
  int capacity = 0;
  for (const auto& page : pages) capacity += SlotCount(page);
  while (capacity < titleCount) {
    pages.push_back(ContentFromTemplate(pages.back().layout));
    const int slots = SlotCount(pages.back());
    if (slots <= 0) break;  // a template always has slots; never loop on one that has none
    capacity += slots;
  }
  // Trailing pages whose first title does not exist go, down to one page.
  while (pages.size() > 1 && capacity - SlotCount(pages.back()) >= titleCount) {
    capacity -= SlotCount(pages.back());
    pages.pop_back();
  }
}

Menu::Menu() = default;

// A shared_ptr must own the menu before its first page is made, because NewPageLocked gives the
// page weak_from_this, which is empty until then. The lock is taken because NewPageLocked runs
// under it.
std::shared_ptr<Menu> Menu::Create() {
  std::shared_ptr<Menu> menu(new Menu());
  std::lock_guard guard(menu->m_lock);
  menu->m_pages.push_back({menu->NewPageLocked(), ContentFromTemplate(DefaultLayout())});
  return menu;
}

// Each page's engine handle is unregistered, as SyncLocked and FromXml do for the pages they drop.
Menu::~Menu() {
  for (auto& slot : m_pages) engines::UnregisterObject(slot.page->handle);
}

// Ids come from m_nextId and are not reused after pages are removed. The caller holds m_lock.
std::shared_ptr<MenuPage> Menu::NewPageLocked() {
  auto page = std::make_shared<MenuPage>(weak_from_this(), m_nextId++);
  page->handle = engines::RegisterObject(page);
  return page;
}

// The listener is copied under the lock and called after the lock is released, so it runs without
// the menu's lock held.
void Menu::Changed() const {
  std::function<void()> listener;
  {
    std::lock_guard guard(m_lock);
    listener = m_listener;
  }
  if (listener) listener();
}

// --- titles ---

void Menu::SetTitleSource(std::shared_ptr<TitleSource> source) {
  {
    std::lock_guard guard(m_lock);
    m_titles = std::move(source);
    // Changed runs even when the page count stayed the same, since the titles shown may differ.
    SyncLocked(m_titles ? m_titles->Count() : 0);
  }
  Changed();
}

int Menu::TitleCount() const {
  std::lock_guard guard(m_lock);
  return m_titles ? m_titles->Count() : 0;
}

bool Menu::SyncToTitles() {
  bool changed;
  {
    std::lock_guard guard(m_lock);
    changed = SyncLocked(m_titles ? m_titles->Count() : 0);
  }
  if (changed) Changed();
  return changed;
}

// Returns true only when the page count changed. Kept pages keep their content, since
// FitPagesToTitles only appends or drops pages at the end. If the current page is dropped, the new
// last page becomes current and the selection is cleared. A current page that remains keeps its
// selection.
bool Menu::SyncLocked(int titleCount) {
  std::vector<PageContent> contents;
  for (const auto& slot : m_pages) contents.push_back(slot.content);
  const size_t before = contents.size();
  FitPagesToTitles(contents, titleCount);
  if (contents.size() == before) return false;
  while (m_pages.size() > contents.size()) {
    engines::UnregisterObject(m_pages.back().page->handle);
    m_pages.pop_back();
  }
  for (size_t i = m_pages.size(); i < contents.size(); ++i) m_pages.push_back({NewPageLocked(), contents[i]});
  if (m_current >= static_cast<int>(m_pages.size())) {
    m_current = static_cast<int>(m_pages.size()) - 1;
    m_selection = {};
  }
  return true;
}

// --- pages ---

int Menu::PageCount() const {
  std::lock_guard guard(m_lock);
  return static_cast<int>(m_pages.size());
}

int Menu::CurrentPageIndex() const {
  std::lock_guard guard(m_lock);
  return m_current;
}

// Choosing the page already shown returns true without clearing the selection or notifying.
bool Menu::SetCurrentPage(int index) {
  {
    std::lock_guard guard(m_lock);
    if (index < 0 || index >= static_cast<int>(m_pages.size())) return false;
    if (index == m_current) return true;
    m_current = index;
    m_selection = {};
  }
  Changed();
  return true;
}

// Both step through SetCurrentPage, whose range check makes NextPage false at the last page.
bool Menu::NextPage() { return SetCurrentPage(CurrentPageIndex() + 1); }
bool Menu::PreviousPage() { return CurrentPageIndex() > 0 && SetCurrentPage(CurrentPageIndex() - 1); }

std::shared_ptr<MenuPage> Menu::PageAt(int index) const {
  std::lock_guard guard(m_lock);
  if (index < 0 || index >= static_cast<int>(m_pages.size())) return nullptr;
  return m_pages[static_cast<size_t>(index)].page;
}

EngineHandle Menu::PageHandle(int index) const {
  const auto page = PageAt(index);
  return page ? page->handle : 0;
}

// Pages are matched by address, so a MenuPage that was dropped from the menu gives -1.
int Menu::IndexLocked(const MenuPage& page) const {
  for (size_t i = 0; i < m_pages.size(); ++i)
    if (m_pages[i].page.get() == &page) return static_cast<int>(i);
  return -1;
}

int Menu::IndexOfPage(const MenuPage& page) const {
  std::lock_guard guard(m_lock);
  return IndexLocked(page);
}

// Sums the slots of the pages before index. Pages of 4, 6 and 4 slots give first titles 0, 4 and
// 10. An index past the end sums all pages.
int Menu::FirstTitleLocked(int index) const {
  int first = 0;
  for (int i = 0; i < index && i < static_cast<int>(m_pages.size()); ++i)
    first += SlotCount(m_pages[static_cast<size_t>(i)].content);
  return first;
}

int Menu::FirstTitleOfPage(int index) const {
  std::lock_guard guard(m_lock);
  return FirstTitleLocked(index);
}

// Titles left after the earlier pages, clamped to this page's slots. With 10 titles and four-slot
// pages this gives 4, 4 and 2, and a page past the last title gives 0.
int Menu::TitlesOnPage(int index) const {
  std::lock_guard guard(m_lock);
  if (index < 0 || index >= static_cast<int>(m_pages.size())) return 0;
  const int count = m_titles ? m_titles->Count() : 0;
  return std::clamp(count - FirstTitleLocked(index), 0, SlotCount(m_pages[static_cast<size_t>(index)].content));
}

PageContent Menu::Content(int index) const {
  std::lock_guard guard(m_lock);
  if (index < 0 || index >= static_cast<int>(m_pages.size())) return {};
  return m_pages[static_cast<size_t>(index)].content;
}

// The edit works on a copy, so an edit that answers false leaves the page untouched and sends no
// notification. A changed slot count runs SyncLocked, which may add or drop pages.
bool Menu::EditPage(const MenuPage& page, const std::function<bool(PageContent&)>& edit) {
  {
    std::lock_guard guard(m_lock);
    const int index = IndexLocked(page);
    if (index < 0) return false;
    PageContent& content = m_pages[static_cast<size_t>(index)].content;
    PageContent changed = content;
    if (!edit(changed)) return false;
    const bool slotsChanged = changed.slots.size() != content.slots.size();
    content = std::move(changed);
    if (index == m_current) {
      // A selection that no longer exists falls back to the background.
      if ((m_selection.kind == ElementKind::Text && m_selection.index >= static_cast<int>(content.texts.size())) ||
          (m_selection.kind == ElementKind::Frame && m_selection.index >= SlotCount(content)))
        m_selection = {};
    }
    // A template with another number of slots moves titles between pages.
    if (slotsChanged) SyncLocked(m_titles ? m_titles->Count() : 0);
  }
  Changed();
  return true;
}

// Emptiness is checked before clamping. The clamped rect is what gets stored and compared, so a
// move that clamping undoes counts as no change.
bool Menu::SetElementRect(const MenuPage& page, ElementKind kind, int index, Rect rect) {
  if (rect.Empty()) return false;
  rect = KeepInsideCanvas(rect);
  return EditPage(page, [&](PageContent& content) {
    Rect* target = nullptr;
    switch (kind) {
      case ElementKind::Frame:
        if (index >= 0 && index < SlotCount(content)) target = &content.slots[static_cast<size_t>(index)];
        break;
      case ElementKind::Previous:
      case ElementKind::Play:
      case ElementKind::Next:
        // Button kinds index buttonRects by their offset from Previous.
        target = &content.buttonRects[static_cast<size_t>(static_cast<int>(kind) - static_cast<int>(ElementKind::Previous))];
        break;
      case ElementKind::Text:
        if (index >= 0 && index < static_cast<int>(content.texts.size())) {
          TextItem& item = content.texts[static_cast<size_t>(index)];
          target = &item.box;
          // Resized by the user, the box has the size the user gave it; moved, it keeps that.
          if (rect.Width() != item.box.Width() || rect.Height() != item.box.Height())
            item.givenWidth = item.givenHeight = 0;
        }
        break;
      case ElementKind::Background:
        break;
    }
    // A missing element or an unchanged rect makes EditPage return false without notifying.
    if (!target || *target == rect) return false;
    *target = rect;
    return true;
  });
}

// --- what is drawn ---

void Menu::SetWide(bool wide) {
  {
    std::lock_guard guard(m_lock);
    if (m_wide == wide) return;
    m_wide = wide;
  }
  Changed();
}

bool Menu::Wide() const {
  std::lock_guard guard(m_lock);
  return m_wide;
}

// An out-of-range index gives a view with only the aspect set. With 10 titles and four-slot pages,
// page 2 fetches titles 8 and 9.
PageView Menu::ViewLocked(int index, int titleCount) const {
  PageView view;
  view.wide = m_wide;
  if (index < 0 || index >= static_cast<int>(m_pages.size())) return view;
  view.index = index;
  view.content = m_pages[static_cast<size_t>(index)].content;
  view.firstTitle = FirstTitleLocked(index);
  view.titleCount = std::clamp(titleCount - view.firstTitle, 0, SlotCount(view.content));
  view.hasPrevious = index > 0;
  view.hasNext = index + 1 < static_cast<int>(m_pages.size());
  for (int i = 0; i < view.titleCount; ++i) view.titles.push_back(m_titles->Title(view.firstTitle + i));
  return view;
}

PageView Menu::View(int index) const {
  std::lock_guard guard(m_lock);
  return ViewLocked(index, m_titles ? m_titles->Count() : 0);
}

// All views share one lock hold and one title count, so pages and titles agree.
std::vector<PageView> Menu::Snapshot() const {
  std::lock_guard guard(m_lock);
  const int count = m_titles ? m_titles->Count() : 0;
  std::vector<PageView> views;
  for (int i = 0; i < static_cast<int>(m_pages.size()); ++i) views.push_back(ViewLocked(i, count));
  return views;
}

// Nothing in the menu changes: the fit runs on copies, and titles the source lacks get empty
// thumbnails. With four-slot pages, 6 titles requested and 4 known give two views, the second
// holding titles 4 and 5, both empty.
std::vector<PageView> Menu::ViewsForTitles(int titleCount) const {
  titleCount = std::max(0, titleCount);
  std::lock_guard guard(m_lock);
  std::vector<PageContent> contents;
  for (const auto& slot : m_pages) contents.push_back(slot.content);
  FitPagesToTitles(contents, titleCount);
  const int known = m_titles ? m_titles->Count() : 0;
  std::vector<PageView> views;
  int first = 0;
  for (size_t i = 0; i < contents.size(); ++i) {
    PageView view;
    view.index = static_cast<int>(i);
    view.firstTitle = first;
    view.titleCount = std::clamp(titleCount - first, 0, SlotCount(contents[i]));
    view.hasPrevious = i > 0;
    view.hasNext = i + 1 < contents.size();
    view.wide = m_wide;
    for (int t = 0; t < view.titleCount; ++t)
      view.titles.push_back(first + t < known ? m_titles->Title(first + t) : TitleThumbnail{});
    first += SlotCount(contents[i]);
    view.content = std::move(contents[i]);
    views.push_back(std::move(view));
  }
  return views;
}

// --- selection ---

Selection Menu::GetSelection() const {
  std::lock_guard guard(m_lock);
  return m_selection;
}

// The new selection is not checked against the current page's elements.
void Menu::Select(Selection selection) {
  {
    std::lock_guard guard(m_lock);
    if (selection == m_selection) return;
    m_selection = selection;
  }
  Changed();
}

// With four-slot pages, frame 2 on page 1 is title 6. A frame beyond the last title gives -1.
int Menu::SelectedTitle() const {
  std::lock_guard guard(m_lock);
  if (m_selection.kind != ElementKind::Frame) return -1;
  const int title = FirstTitleLocked(m_current) + m_selection.index;
  const int count = m_titles ? m_titles->Count() : 0;
  return title < count ? title : -1;
}

// Only the current page has a selection; any other page gives nothing.
std::optional<TextItem> Menu::SelectedText(const MenuPage& page) const {
  std::lock_guard guard(m_lock);
  const int index = IndexLocked(page);
  if (index < 0 || index != m_current || m_selection.kind != ElementKind::Text) return std::nullopt;
  const auto& texts = m_pages[static_cast<size_t>(index)].content.texts;
  if (m_selection.index < 0 || m_selection.index >= static_cast<int>(texts.size())) return std::nullopt;
  return texts[static_cast<size_t>(m_selection.index)];
}

// The edit works on a copy. A moved or resized box clears the given size. FitTextBox runs only for
// changed text, font, size or style.
bool Menu::EditSelectedText(const MenuPage& page, const std::function<bool(TextItem&)>& edit) {
  {
    std::lock_guard guard(m_lock);
    const int index = IndexLocked(page);
    if (index < 0 || index != m_current || m_selection.kind != ElementKind::Text) return false;
    auto& texts = m_pages[static_cast<size_t>(index)].content.texts;
    if (m_selection.index < 0 || m_selection.index >= static_cast<int>(texts.size())) return false;
    const TextItem& before = texts[static_cast<size_t>(m_selection.index)];
    TextItem item = before;
    if (!edit(item)) return false;
    // An edit that places the box itself gives the box its size.
    if (item.box != before.box) item.givenWidth = item.givenHeight = 0;
    if (item.text != before.text || item.font != before.font || item.size != before.size || item.style != before.style)
      FitTextBox(item);
    texts[static_cast<size_t>(m_selection.index)] = std::move(item);
  }
  Changed();
  return true;
}

// A default item is measured as if centred. FreePlace then places it against a view built with the
// current title count. The item is selected only when this is the current page. The element-chosen
// post comes after Changed, outside the lock.
int Menu::AddTextItem(const MenuPage& page) {
  int added;
  bool selected = false;
  {
    std::lock_guard guard(m_lock);
    const int index = IndexLocked(page);
    if (index < 0) return -1;
    TextItem item;
    const Rect measured = MeasureTextBox(item, kCanvasWidth / 2, kCanvasHeight / 2);
    // Clear of what the page shows (frames and their captions, buttons, the other texts) where
    // it has room.
    item.box = FreePlace(ViewLocked(index, m_titles ? m_titles->Count() : 0), measured.Width(), measured.Height());
    auto& texts = m_pages[static_cast<size_t>(index)].content.texts;
    texts.push_back(std::move(item));
    added = static_cast<int>(texts.size()) - 1;
    if (index == m_current) {
      m_selection = {ElementKind::Text, added};
      selected = true;
    }
  }
  Changed();
  if (selected) NotifyElementChosen(ElementKind::Text);
  return added;
}

// --- notifications ---

void Menu::SetNotifyWindow(uintptr_t window) {
  std::lock_guard guard(m_lock);
  m_notifyWindow = window;
}

uintptr_t Menu::NotifyWindow() const {
  std::lock_guard guard(m_lock);
  return m_notifyWindow;
}

// The window is read under the lock and the post is made without it; nothing is posted while the
// window is 0.
void Menu::NotifyElementChosen(ElementKind kind) const {
  const uintptr_t window = NotifyWindow();
  if (window) engines::PostToWindow(window, kDesignerNotify, kElementChosen, static_cast<intptr_t>(kind));
}

void Menu::SetChangeListener(std::function<void()> listener) {
  std::lock_guard guard(m_lock);
  m_listener = std::move(listener);
}

// --- XML ---

std::u16string Menu::ToXml() const {
  MenuDocument document;
  {
    std::lock_guard guard(m_lock);
    for (const auto& slot : m_pages) document.pages.push_back(slot.content);
    const int count = m_titles ? m_titles->Count() : 0;
    for (int i = 0; i < count; ++i) document.thumbnails.push_back(m_titles->ThumbnailPath(i));
  }
  return WriteMenuXml(document);
}

// Parsing happens before the lock, so damaged XML leaves the menu untouched. Pages are reused by
// position. An XML with no pages ends with one default page, because SyncLocked's fit adds one to
// an empty list.
bool Menu::FromXml(std::u16string_view xml, std::string& error) {
  MenuDocument document;
  if (!ReadMenuXml(xml, document, error)) return false;
  {
    std::lock_guard guard(m_lock);
    // The pages are replaced one for one, so page handles stay valid where a page remains.
    while (m_pages.size() > document.pages.size()) {
      engines::UnregisterObject(m_pages.back().page->handle);
      m_pages.pop_back();
    }
    for (size_t i = 0; i < document.pages.size(); ++i) {
      if (i < m_pages.size())
        m_pages[i].content = std::move(document.pages[i]);
      else
        m_pages.push_back({NewPageLocked(), std::move(document.pages[i])});
    }
    m_current = 0;  // a restored menu is walked from its first page
    m_selection = {};
    SyncLocked(m_titles ? m_titles->Count() : 0);
  }
  Changed();
  return true;
}

}  // namespace engines::menu
