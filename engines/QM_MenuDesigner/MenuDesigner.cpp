/*
 * Exposes menu-page editing as C entry points working on handles. Each page call goes through
 * WithPage, which resolves the handle, checks that the page still belongs to its menu and hands
 * both to an action, with a fallback result for a stale page. Changes go through the menu's
 * EditPage or EditSelectedText with a lambda that edits the content. Pictures are test-loaded
 * before a page stores them, and text from the caller is filtered by ItemText before it is stored.
 */
#include <algorithm>
#include <climits>
#include <memory>
#include <string>

#include "engines/QM_MenuDesigner/MenuDesignerApi.h"
#include "engines/common/EngineGuard.h"
#include "engines/common/EngineLog.h"
#include "engines/menu/Fonts.h"
#include "engines/menu/Menu.h"
#include "engines/menu/PictureCache.h"

namespace {

using engines::menu::Menu;
using engines::menu::MenuPage;
using engines::menu::PageContent;
using engines::menu::TextItem;

// Runs `action` with the page and its menu; `missing` for a stale page or one whose menu is gone.
template <typename Result, typename Action>
Result WithPage(const char* entry, EngineHandle handle, Result missing, Action action) {
  return engines::Guarded(entry, missing, [&]() -> Result {
    // A handle whose page is gone, or whose page has been removed from its menu (IndexOfPage below
    // 0), gets `missing` instead of running the action.
    const auto page = engines::Lookup<MenuPage>(handle);
    if (!page) return missing;
    const auto menu = page->GetMenu();
    if (!menu || menu->IndexOfPage(*page) < 0) return missing;
    return action(*menu, *page);
  });
}

// The page's content (a copy); the page must exist.
PageContent ContentOf(const Menu& menu, const MenuPage& page) { return menu.Content(menu.IndexOfPage(page)); }

// A text of a text item, cut to what the record holds; characters XML cannot carry are left out.
std::u16string ItemText(const char16_t* text) {
  std::u16string result;
  // A null `text` gives an empty result; copying stops at kTextUnitsMax units.
  for (const char16_t* c = text; c && *c && result.size() < static_cast<size_t>(engines::menu::kTextUnitsMax); ++c) {
    // Control characters are dropped except tab, line feed and carriage return, as are U+FFFE and
    // U+FFFF.
    if (*c < 0x20 && *c != u'\t' && *c != u'\n' && *c != u'\r') continue;
    if (*c == 0xFFFE || *c == 0xFFFF) continue;
    result += *c;
  }
  // A cut must not leave half of a surrogate pair at the end.
  if (!result.empty() && result.back() >= 0xD800 && result.back() <= 0xDBFF) result.pop_back();
  return result;
}

// Checks that a picture loads before a page takes it, so that a page never names a picture it
// cannot draw.
bool PictureLoads(const std::u16string& path, const char* entry) {
  std::string error;
  if (engines::menu::LoadPicture(path, error)) return true;
  engines::LogLine(std::string(entry) + ": " + error);
  return false;
}

}  // namespace

ENGINE_API int32_t MDCheckPicture(const char16_t* path, int32_t* width, int32_t* height) {
  return engines::Guarded(__func__, int32_t(kMDPictureNotAPicture), [&]() -> int32_t {
    // Zeroed first, so every result except kMDPictureTooLarge reports a size of 0 by 0.
    if (width) *width = 0;
    if (height) *height = 0;
    std::string error;
    engines::menu::PictureRefusal refusal;
    if (engines::menu::LoadPicture(engines::ReadText(path), error, &refusal)) return kMDPictureLoads;
    engines::LogLine(std::string("MDCheckPicture: ") + error);
    switch (refusal.fault) {
      case engines::menu::PictureFault::Missing: return kMDPictureMissing;
      case engines::menu::PictureFault::Damaged: return kMDPictureDamaged;
      case engines::menu::PictureFault::TooLarge: {
        // A refused size that does not fit an int32_t is clamped; a width of 3000000000 reports
        // 2147483647.
        auto clamp = [](int64_t value) { return static_cast<int32_t>(std::min<int64_t>(value, INT32_MAX)); };
        if (width) *width = clamp(refusal.width);
        if (height) *height = clamp(refusal.height);
        return kMDPictureTooLarge;
      }
      default: return kMDPictureNotAPicture;
    }
  });
}

ENGINE_API int32_t MDSetTemplatePath(EngineHandle handle, const char16_t* folder) {
  return WithPage(__func__, handle, int32_t(0), [&](Menu& menu, MenuPage& page) -> int32_t {
    engines::menu::MenuTemplate layout;
    std::string error;
    // The template is read before the page is touched, so a bad folder leaves the page as it was
    // and returns 0.
    if (!engines::menu::LoadMenuTemplate(engines::ReadText(folder), layout, error)) {
      engines::LogLine(std::string("MDSetTemplatePath: ") + error);
      return 0;
    }
    return menu.EditPage(page, [&](PageContent& content) {
      // The new content comes from the template, so background, frame and button pictures set
      // earlier are replaced; only audio and text items are carried over.
      PageContent fresh = engines::menu::ContentFromTemplate(layout);
      // The page's music and the user's text items stay. A heading the user rewrote keeps its
      // words in the new template's heading style; an untouched one becomes the new heading.
      fresh.audio = content.audio;
      size_t firstOwn = 0;
      // When the old layout had a heading, texts[0] is taken as the heading item. If its words
      // differ from the layout's heading, the user changed them: they go into the new heading
      // item, keeping its style, or, when the new template has no heading, the whole old item is
      // appended. An unchanged heading is dropped in favour of the new one.
      if (!content.layout.heading.empty() && !content.texts.empty()) {
        firstOwn = 1;
        const auto& oldHeading = content.texts[0];
        if (oldHeading.text != content.layout.heading) {
          if (!fresh.texts.empty() && !layout.heading.empty())
            fresh.texts[0].text = oldHeading.text;
          else
            fresh.texts.push_back(oldHeading);
        }
      }
      // The user's own items follow the template's, in their old order.
      for (size_t i = firstOwn; i < content.texts.size(); ++i) fresh.texts.push_back(content.texts[i]);
      content = std::move(fresh);
      return true;
    }) ? 1 : 0;
  });
}

ENGINE_API int32_t MDSetBackgndPicture(EngineHandle handle, const char16_t* path) {
  return WithPage(__func__, handle, int32_t(0), [&](Menu& menu, MenuPage& page) -> int32_t {
    const std::u16string picture = engines::ReadText(path);
    // A picture that fails to load leaves the page unchanged and returns 0.
    if (!PictureLoads(picture, "MDSetBackgndPicture")) return 0;
    return menu.EditPage(page, [&](PageContent& content) {
      content.background = picture;
      return true;
    }) ? 1 : 0;
  });
}

ENGINE_API int32_t MDGetXmlBkgdPic(EngineHandle handle, char16_t* buffer, int32_t capacity) {
  return WithPage(__func__, handle, int32_t(0), [&](Menu& menu, MenuPage& page) {
    return int32_t(engines::CopyText(ContentOf(menu, page).background, buffer, capacity));
  });
}

ENGINE_API int32_t MDSetBackgndAudio(EngineHandle handle, const char16_t* path) {
  return WithPage(__func__, handle, int32_t(0), [&](Menu& menu, MenuPage& page) -> int32_t {
    const std::u16string audio = engines::ReadText(path);
    // The audio path is stored without any check, an empty one included.
    return menu.EditPage(page, [&](PageContent& content) {
      content.audio = audio;
      return true;
    }) ? 1 : 0;
  });
}

ENGINE_API int32_t MDGetBackgndAudio(EngineHandle handle, char16_t* buffer, int32_t capacity) {
  return WithPage(__func__, handle, int32_t(0), [&](Menu& menu, MenuPage& page) {
    return int32_t(engines::CopyText(ContentOf(menu, page).audio, buffer, capacity));
  });
}

ENGINE_API int32_t MDSetFrameImage(EngineHandle handle, int32_t title, const char16_t* path) {
  return WithPage(__func__, handle, int32_t(0), [&](Menu& menu, MenuPage& page) -> int32_t {
    const std::u16string picture = engines::ReadText(path);
    // Title -1 means the page's frame; titles below -1 are rejected before any picture is loaded.
    if (title < -1 || !PictureLoads(picture, "MDSetFrameImage")) return 0;
    return menu.EditPage(page, [&](PageContent& content) {
      if (title == -1) {
        content.frame = picture;
        // Setting the page frame drops every per-title frame.
        content.titleFrames.clear();
      } else {
        content.titleFrames[title] = picture;
      }
      return true;
    }) ? 1 : 0;
  });
}

ENGINE_API int32_t MDSetButtonImage(EngineHandle handle, int32_t button, const char16_t* path) {
  return WithPage(__func__, handle, int32_t(0), [&](Menu& menu, MenuPage& page) -> int32_t {
    const std::u16string picture = engines::ReadText(path);
    // Only indexes 0 to kPageButtonCount - 1 are accepted.
    if (button < 0 || button >= engines::menu::kPageButtonCount || !PictureLoads(picture, "MDSetButtonImage"))
      return 0;
    return menu.EditPage(page, [&](PageContent& content) {
      content.buttons[static_cast<size_t>(button)] = picture;
      return true;
    }) ? 1 : 0;
  });
}

ENGINE_API int32_t MDAddTextItem(EngineHandle handle) {
  // -1 marks a stale page, unlike the 0 most calls here use.
  return WithPage(__func__, handle, int32_t(-1),
                  [&](Menu& menu, MenuPage& page) { return int32_t(menu.AddTextItem(page)); });
}

ENGINE_API int32_t MDGetCurrentTextItem(EngineHandle handle, MDTextItem* record) {
  return WithPage(__func__, handle, int32_t(0), [&](Menu& menu, MenuPage& page) -> int32_t {
    if (!record) return 0;
    const auto item = menu.SelectedText(page);
    if (!item) return 0;
    *record = MDTextItem{};
    engines::CopyText(item->text, record->text, kMenuTextUnits);
    engines::CopyText(item->font, record->fontName, kMenuTextUnits);
    record->fontSize = item->size;
    record->color = item->color;
    record->style = item->style;
    return 1;
  });
}

namespace {

template <typename Change>
int32_t ChangeText(const char* entry, EngineHandle handle, Change change) {
  return WithPage(entry, handle, int32_t(0), [&](Menu& menu, MenuPage& page) -> int32_t {
    return menu.EditSelectedText(page, change) ? 1 : 0;
  });
}

}  // namespace

ENGINE_API int32_t MDSetTextContent(EngineHandle handle, const char16_t* text) {
  // Filtered outside the guard; an empty text is allowed and clears the item's words.
  const std::u16string content = ItemText(text);
  return ChangeText(__func__, handle, [&](TextItem& item) {
    item.text = content;
    return true;
  });
}

ENGINE_API int32_t MDSetTextFont(EngineHandle handle, const char16_t* family) {
  const std::u16string font = ItemText(family);
  // A family name that is empty after filtering, such as one made only of control characters, is
  // refused.
  if (font.empty()) return 0;
  return ChangeText(__func__, handle, [&](TextItem& item) {
    item.font = font;
    return true;
  });
}

ENGINE_API int32_t MDSetTextFontSize(EngineHandle handle, int32_t points) {
  // Only sizes from 1 to 200 points are accepted.
  if (points <= 0 || points > 200) return 0;
  return ChangeText(__func__, handle, [&](TextItem& item) {
    item.size = points;
    return true;
  });
}

ENGINE_API int32_t MDSetTextColor(EngineHandle handle, uint32_t color) {
  return ChangeText(__func__, handle, [&](TextItem& item) {
    // Keeps the low 24 bits, so 0xFF112233 is stored as 0x112233.
    item.color = color & 0xFFFFFF;
    return true;
  });
}

ENGINE_API int32_t MDSetTextStyle(EngineHandle handle, int32_t style, int32_t on) {
  // `style` is a bit index, so a style of 2 gives the bit 1u << 2 = 4. A nonzero `on` sets that
  // bit and 0 clears it, leaving the other styles as they were.
  if (style < kMenuTextBold || style > kMenuTextStrikeOut) return 0;
  const uint32_t bit = 1u << style;
  return ChangeText(__func__, handle, [&](TextItem& item) {
    item.style = on ? (item.style | bit) : (item.style & ~bit);
    return true;
  });
}

ENGINE_API int32_t MDGetSupportFontCount() {
  return engines::Guarded("MDGetSupportFontCount", int32_t(0),
                          [] { return int32_t(engines::menu::SupportedFontFamilies().size()); });
}

ENGINE_API int32_t MDGetSupportFontName(int32_t index, char16_t* buffer) {
  return engines::Guarded("MDGetSupportFontName", int32_t(0), [&]() -> int32_t {
    const auto& families = engines::menu::SupportedFontFamilies();
    // An index outside the list empties the caller's buffer and returns 0; `buffer` is taken to
    // hold kMenuFontNameUnits units.
    if (index < 0 || index >= static_cast<int32_t>(families.size())) {
      if (buffer) buffer[0] = 0;
      return 0;
    }
    return engines::CopyText(families[static_cast<size_t>(index)], buffer, kMenuFontNameUnits);
  });
}
