#pragma once

// What the two menu fuzz targets share: the checks every page read from a file must pass
// (each place on the page, counts and sizes in their ranges), a title source, and drawing the
// pages as the designer and the disc draw them, without their pictures and music (the paths
// come from the input and name nothing of the fuzzer's).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engines/menu/Menu.h"
#include "engines/menu/MenuData.h"
#include "engines/menu/PageRenderer.h"

namespace menu_fuzzing {

using namespace engines::menu;

// A failed check in the fuzzer is a crash, so that it is kept and reported.
inline void Check(bool condition) {
  if (!condition) __builtin_trap();
}

inline bool OnPage(const Rect& rect) {
  return rect.left >= 0 && rect.top >= 0 && rect.right <= kCanvasWidth && rect.bottom <= kCanvasHeight &&
         rect.left <= rect.right && rect.top <= rect.bottom;
}

inline void CheckTemplate(const MenuTemplate& layout) {
  Check(!layout.slots.empty() && layout.slots.size() <= static_cast<size_t>(kMaxSlots));
  for (const Rect& slot : layout.slots) Check(OnPage(slot) && !slot.Empty());
  for (const Rect& button : layout.buttonRects) Check(OnPage(button));
  Check(OnPage(layout.headingRect));
  const Rect& window = layout.frameWindow;
  Check(window.left >= 0 && window.top >= 0 && window.right <= kFrameWindowLimit && window.bottom <= kFrameWindowLimit);
  Check(layout.headingSize >= 1 && layout.headingSize <= 200 && layout.titleSize >= 1 && layout.titleSize <= 200);
}

inline void CheckPage(const PageContent& page) {
  CheckTemplate(page.layout);
  Check(page.slots.size() == page.layout.slots.size());
  for (const Rect& slot : page.slots) Check(OnPage(slot));
  for (const Rect& button : page.buttonRects) Check(OnPage(button));
  for (const TextItem& item : page.texts) {
    Check(OnPage(item.box));
    Check(item.size >= 1 && item.size <= 200);
    Check(item.text.size() <= static_cast<size_t>(kTextUnitsMax) && item.font.size() <= static_cast<size_t>(kTextUnitsMax));
  }
}

class SolidTitles : public TitleSource {
 public:
  explicit SolidTitles(int count) : m_count(count) {}
  int Count() const override { return m_count; }
  TitleThumbnail Title(int index) const override {
    TitleThumbnail title{ThumbnailPath(index), 4, 3, std::vector<uint8_t>(4 * 3 * 4, 0x80)};
    return title;
  }
  std::u16string ThumbnailPath(int index) const override { return u"/titles/" + std::u16string(1, u'a' + index % 26); }

 private:
  int m_count;
};

inline void WithoutFiles(PageContent& content) {
  content.background.clear();
  content.audio.clear();
  content.frame.clear();
  content.titleFrames.clear();
  for (auto& button : content.buttons) button.clear();
  content.layout.background.clear();
  content.layout.wideBackground.clear();
  content.layout.frame.clear();
  content.layout.preview.clear();
  for (auto& button : content.layout.buttons) button.clear();
}

// Draws the first pages of `views` as the designer does and as the disc does, at 4:3 and at
// 16:9, and fits each text item's box as an edit of its text would; everything must stay on
// the page.
inline void DrawPages(std::vector<PageView> views) {
  constexpr size_t kPagesDrawn = 3;
  if (views.size() > kPagesDrawn) views.resize(kPagesDrawn);
  for (PageView& view : views) {
    WithoutFiles(view.content);
    view.wide = false;
    for (const PageElement& element : LayoutPage(view)) Check(OnPage(element.rect));
    for (TextItem item : view.content.texts) {
      FitTextBox(item);
      Check(OnPage(item.box));
    }
    for (const bool wide : {false, true}) {
      PageView shown = view;
      shown.wide = wide;
      for (const PageElement& element : LayoutPage(shown))
        Check(element.rect.left >= 0 && element.rect.right <= PageWidth(wide) && element.rect.top >= 0 &&
              element.rect.bottom <= kCanvasHeight);
      cairo_surface_t* surface = RenderPage(shown, wide ? 240 : 180, 135);
      Check(cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS);
      cairo_surface_destroy(surface);
    }
    for (const bool wide : {false, true}) {
      engines::MenuFormat format;
      format.width = 360;
      format.height = 240;
      format.wide = wide;
      engines::MenuPagePictures pictures;
      std::string error;
      Check(RenderDiscPage(view, format, pictures, error));
      for (const engines::MenuButtonInfo& button : pictures.buttons)
        Check(button.left >= 0 && button.top >= 0 && button.right <= format.width && button.bottom <= format.height);
    }
  }
}

}  // namespace menu_fuzzing
