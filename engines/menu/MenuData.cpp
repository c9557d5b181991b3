/*
 * Turns menu pages into the pictures and button tables a disc needs. RenderDiscPage draws a
 * PageView with DrawPage at display size with square pixels and scales the result into the stored
 * frame. It then walks LayoutPage's elements, making one button entry per frame or navigation
 * button and marking each outline into a one-bit mask that becomes the highlight and select
 * overlays. MenuData holds only a weak reference to a Menu. Its three queries all plan pages with
 * Menu::ViewsForTitles for the format's title count.
 */
#include "engines/menu/MenuData.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engines/menu/PageRenderer.h"
#include "engines/menu/PictureCache.h"
#include "platform/kernel/PathResolve.h"
#include "platform/kernel/Unicode.h"

namespace engines::menu {

namespace {

constexpr int kFrameRingRadius = 8;  // stored pixels

// These deleters make every cairo surface and context be destroyed on each early return.
struct SurfaceFree {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceFree>;
struct ContextFree {
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
using CairoPtr = std::unique_ptr<cairo_t, ContextFree>;

// How the page maps into the stored frame. The page is the display at the canvas's height
// (720 x 540 or 960 x 540, MenuGeometry.h); the stored frame squeezes it into width x height
// pixels.
struct DiscGeometry {
  int width = 0, height = 0;
  int displayWidth = kCanvasWidth;
  double scaleX = 1, scaleY = 1;

  // Horizontal and vertical scales are separate. A display width of 960 and a stored width of 720
  // give scaleX 0.75.
  explicit DiscGeometry(const MenuFormat& format)
      : width(format.width), height(format.height), displayWidth(PageWidth(format.wide)),
        scaleX(static_cast<double>(format.width) / displayWidth),
        scaleY(static_cast<double>(format.height) / kCanvasHeight) {}

  // A page rectangle in stored pixels, inside the frame.
  Rect ToStored(const Rect& r) const {
    // Results are rounded and clamped into the frame, so with scaleX 0.75 a left edge at 100
    // becomes 75. A rect partly outside the frame shrinks, and one fully outside becomes empty.
    auto x = [&](int v) { return std::clamp(static_cast<int>(std::lround(v * scaleX)), 0, width); };
    auto y = [&](int v) { return std::clamp(static_cast<int>(std::lround(v * scaleY)), 0, height); };
    return {x(r.left), y(r.top), x(r.right), y(r.bottom)};
  }
};

// A one-bit picture of the frame: which pixels belong to a button's outline.
struct OutlineMask {
  int width, height;
  std::vector<uint8_t> bits;
  OutlineMask(int w, int h) : width(w), height(h), bits(static_cast<size_t>(w) * h, 0) {}
  // Bits are row-major, one byte per pixel. Coordinates outside the frame are dropped, so callers
  // need not clip.
  void Set(int x, int y) {
    if (x >= 0 && y >= 0 && x < width && y < height) bits[static_cast<size_t>(y) * width + x] = 1;
  }
};

void RoundedRectPath(cairo_t* cr, double x, double y, double w, double h, double radius) {
  constexpr double kPi = 3.14159265358979323846;
  // The radius is at most half of either side, and a negative radius becomes 0, which gives square
  // corners.
  radius = std::max(0.0, std::min({radius, w / 2, h / 2}));
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - radius, y + radius, radius, -kPi / 2, 0);
  cairo_arc(cr, x + w - radius, y + h - radius, radius, 0, kPi / 2);
  cairo_arc(cr, x + radius, y + h - radius, radius, kPi / 2, kPi);
  cairo_arc(cr, x + radius, y + radius, radius, kPi, 3 * kPi / 2);
  cairo_close_path(cr);
}

// A frame's outline: a ring kFrameRingWidth pixels wide just inside its rectangle, with
// rounded corners, drawn without anti-aliasing.
void AddFrameRing(OutlineMask& mask, const Rect& r) {
  // A rect no wider or taller than two ring widths leaves no hole, so it is skipped.
  if (r.Width() <= 2 * kFrameRingWidth || r.Height() <= 2 * kFrameRingWidth) return;
  SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_A8, r.Width(), r.Height()));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return;
  CairoPtr cr(cairo_create(surface.get()));
  cairo_set_antialias(cr.get(), CAIRO_ANTIALIAS_NONE);
  // With even-odd filling, the outer and inner paths together cover only the band between them.
  // The inner radius is smaller by the ring width so its curve follows the outer one.
  cairo_set_fill_rule(cr.get(), CAIRO_FILL_RULE_EVEN_ODD);
  RoundedRectPath(cr.get(), 0, 0, r.Width(), r.Height(), kFrameRingRadius);
  RoundedRectPath(cr.get(), kFrameRingWidth, kFrameRingWidth, r.Width() - 2 * kFrameRingWidth,
                  r.Height() - 2 * kFrameRingWidth, kFrameRingRadius - kFrameRingWidth);
  cairo_fill(cr.get());
  cairo_surface_flush(surface.get());
  const uint8_t* data = cairo_image_surface_get_data(surface.get());
  const int stride = cairo_image_surface_get_stride(surface.get());
  // A8 holds one coverage byte per pixel. With anti-aliasing off, 128 or more picks the filled
  // pixels, offset back by the rect's top-left.
  for (int y = 0; y < r.Height(); ++y)
    for (int x = 0; x < r.Width(); ++x)
      if (data[y * stride + x] >= 128) mask.Set(r.left + x, r.top + y);
}

// A button's outline: the rim of its picture's shape (the opaque part of the picture as it
// is drawn into the stored rectangle), kFrameRingWidth pixels deep.
void AddButtonRim(OutlineMask& mask, const PageContent& content, PageButton button, const Rect& r) {
  if (r.Empty()) return;
  const int w = r.Width(), h = r.Height();
  SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return;
  CairoPtr cr(cairo_create(surface.get()));
  // The button is drawn as on the page, so the rim follows its picture's opaque part.
  DrawButton(cr.get(), content, button, 0, 0, w, h);
  cairo_surface_flush(surface.get());
  const uint8_t* data = cairo_image_surface_get_data(surface.get());
  const int stride = cairo_image_surface_get_stride(surface.get());
  std::vector<uint8_t> shape(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t pixel;
      // Cairo's ARGB32 keeps each pixel as a native-endian 32-bit word with alpha in the top byte.
      // An alpha of 128 or more counts as shape.
      std::memcpy(&pixel, data + y * stride + x * 4, 4);
      shape[static_cast<size_t>(y) * w + x] = (pixel >> 24) >= 128;
    }
  // Pixels beyond the rect count as outside the shape, so a picture reaching the rect's edge gets
  // a rim there.
  auto inside = [&](int x, int y) { return x >= 0 && y >= 0 && x < w && y < h && shape[static_cast<size_t>(y) * w + x]; };
  const int d = kFrameRingWidth;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (!inside(x, y)) continue;
      bool rim = false;
      // A shape pixel is rim when any pixel within distance d is outside the shape. This tests up
      // to (2d+1)² neighbours per pixel.
      for (int dy = -d; dy <= d && !rim; ++dy)
        for (int dx = -d; dx <= d && !rim; ++dx)
          rim = dx * dx + dy * dy <= d * d && !inside(x + dx, y + dy);
      if (rim) mask.Set(r.left + x, r.top + y);
    }
}

// Each marked pixel takes byte 0 from bits 16–23 of colorref, byte 1 from bits 8–15, byte 2 from
// the low byte, and alpha 255. Unmarked pixels stay fully transparent.
std::vector<uint8_t> Overlay(const OutlineMask& mask, uint32_t colorref) {
  std::vector<uint8_t> pixels(mask.bits.size() * 4, 0);
  for (size_t i = 0; i < mask.bits.size(); ++i) {
    if (!mask.bits[i]) continue;
    pixels[i * 4 + 0] = static_cast<uint8_t>((colorref >> 16) & 0xFF);
    pixels[i * 4 + 1] = static_cast<uint8_t>((colorref >> 8) & 0xFF);
    pixels[i * 4 + 2] = static_cast<uint8_t>(colorref & 0xFF);
    pixels[i * 4 + 3] = 255;
  }
  return pixels;
}

// Only spaces and tabs count as blank, and an empty string is blank, so no picture or audio is
// then checked.
bool IsBlank(const std::u16string& text) { return text.find_first_not_of(u" \t") == std::u16string::npos; }

}  // namespace

// The checks come first: each frame side from 1 to 4096, a loadable background, and audio that is
// a regular file. `page` is assigned only at the end, so a failure leaves it untouched and sets
// `error`. Page numbers in messages are one-based.
bool RenderDiscPage(const PageView& shown, const MenuFormat& format, MenuPagePictures& page, std::string& error) {
  const std::string pageName = "menu page " + std::to_string(shown.index + 1);
  if (format.width <= 0 || format.height <= 0 || format.width > 4096 || format.height > 4096) {
    error = "cannot render " + pageName + " at " + std::to_string(format.width) + " x " + std::to_string(format.height);
    return false;
  }
  // The page at the disc's aspect, whatever aspect the view was made for.
  PageView view = shown;
  // The disc's aspect, not the view's, decides the layout and background from here on.
  view.wide = format.wide;
  const auto& content = view.content;
  // Loading here turns a bad background into an error that names the page.
  if (const std::u16string& background = BackgroundPicture(content, format.wide); !IsBlank(background)) {
    std::string why;
    if (!LoadPicture(background, why)) {
      error = "cannot render the background of " + pageName + ": " + why;
      return false;
    }
  }
  MenuPagePictures result;
  if (!IsBlank(content.audio)) {
    result.audioFile = platform::FileSystemPath(platform::Utf16ToUtf8(content.audio));
    struct stat info {};
    // The path must stat successfully and be a regular file, so a directory fails too.
    if (stat(result.audioFile.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
      error = "the music of " + pageName + " ('" + platform::Utf16ToUtf8(content.audio) + "') does not exist";
      return false;
    }
  }

  const DiscGeometry geometry(format);
  {
    // The page is drawn with square pixels at the display's size first and then squeezed into
    // the stored frame: text laid out under an uneven scale spaces its letters unevenly.
    const int displayWidth = geometry.displayWidth;
    SurfacePtr display(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, displayWidth, kCanvasHeight));
    {
      CairoPtr cr(cairo_create(display.get()));
      // Black under the page makes any part the page leaves uncovered opaque after scaling.
      cairo_set_source_rgb(cr.get(), 0, 0, 0);
      cairo_paint(cr.get());
      DrawPage(cr.get(), view);
    }
    SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, format.width, format.height));
    {
      CairoPtr cr(cairo_create(surface.get()));
      cairo_scale(cr.get(), static_cast<double>(format.width) / displayWidth,
                  static_cast<double>(format.height) / kCanvasHeight);
      cairo_set_source_surface(cr.get(), display.get(), 0, 0);
      // PAD repeats the edge pixels, so the frame's borders do not blend with transparency beyond
      // the source.
      cairo_pattern_set_filter(cairo_get_source(cr.get()), CAIRO_FILTER_GOOD);
      cairo_pattern_set_extend(cairo_get_source(cr.get()), CAIRO_EXTEND_PAD);
      cairo_paint(cr.get());
    }
    cairo_surface_flush(surface.get());
    const uint8_t* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    const size_t row = static_cast<size_t>(format.width) * 4;
    result.background.resize(row * format.height);
    // Rows are copied one by one because cairo's stride may exceed width times four. Alpha is then
    // forced to 255 so the stored background is opaque.
    for (int y = 0; y < format.height; ++y) std::memcpy(result.background.data() + row * y, data + stride * y, row);
    for (size_t i = 3; i < result.background.size(); i += 4) result.background[i] = 255;
  }

  OutlineMask mask(format.width, format.height);
  for (const auto& element : LayoutPage(view)) {
    MenuButtonInfo button;
    const Rect stored = geometry.ToStored(element.rect);
    // An element clamped to nothing inside the frame gives no button.
    if (stored.Empty()) continue;
    button.left = stored.left;
    button.top = stored.top;
    button.right = stored.right;
    button.bottom = stored.bottom;
    switch (element.kind) {
      case ElementKind::Frame:
        button.action = MenuAction::PlayTitle;
        button.target = element.title;
        AddFrameRing(mask, stored);
        break;
      case ElementKind::Play:
        button.action = MenuAction::PlayAll;
        button.target = 0;
        AddButtonRim(mask, content, PageButton::Play, stored);
        break;
      case ElementKind::Previous:
        button.action = MenuAction::GoToPage;
        // Previous and Next target the page index one below or above this one.
        button.target = view.index - 1;
        AddButtonRim(mask, content, PageButton::Previous, stored);
        break;
      case ElementKind::Next:
        button.action = MenuAction::GoToPage;
        button.target = view.index + 1;
        AddButtonRim(mask, content, PageButton::Next, stored);
        break;
      default:
        continue;  // text items and the background are not buttons
    }
    result.buttons.push_back(button);
  }
  // Both overlays come from the same mask and differ only in colour.
  result.highlight = Overlay(mask, content.layout.highlightColor);
  result.select = Overlay(mask, content.layout.selectColor);
  page = std::move(result);
  return true;
}

// ViewsForTitles clamps a negative count to 0 and always gives at least one page.
std::vector<PageView> DiscPageViews(const Menu& menu, const MenuFormat& format) {
  return menu.ViewsForTitles(format.titleCount);
}

// Only a weak reference is stored, so MenuData does not keep the menu alive, and GetMenu returns
// null once it is gone.
void MenuData::Attach(std::shared_ptr<Menu> menu) {
  std::lock_guard guard(m_lock);
  m_menu = menu;
}

std::shared_ptr<Menu> MenuData::GetMenu() const {
  std::lock_guard guard(m_lock);
  return m_menu.lock();
}

// Pages are rendered into a local list, so `pages` changes only when every page succeeds; the
// first failure stops with its error.
bool MenuData::Describe(const MenuFormat& format, std::vector<MenuPagePictures>& pages, std::string& error) {
  const auto menu = GetMenu();
  if (!menu) {
    error = "the menu data belongs to no menu";
    return false;
  }
  std::vector<MenuPagePictures> described;
  for (const auto& view : DiscPageViews(*menu, format)) {
    MenuPagePictures page;
    if (!RenderDiscPage(view, format, page, error)) return false;
    described.push_back(std::move(page));
  }
  pages = std::move(described);
  return true;
}

// All views are planned so the chosen page's first title and neighbours match what Describe gives.
// The index is zero-based and the message one-based.
bool MenuData::DescribePage(const MenuFormat& format, int index, MenuPagePictures& page, std::string& error) {
  const auto menu = GetMenu();
  if (!menu) {
    error = "the menu data belongs to no menu";
    return false;
  }
  const auto views = DiscPageViews(*menu, format);
  if (index < 0 || index >= static_cast<int>(views.size())) {
    error = "the menu has no page " + std::to_string(index + 1);
    return false;
  }
  return RenderDiscPage(views[static_cast<size_t>(index)], format, page, error);
}

// 0 without a menu; otherwise at least 1.
int MenuData::DiscPageCount(const MenuFormat& format) const {
  const auto menu = GetMenu();
  return menu ? static_cast<int>(DiscPageViews(*menu, format).size()) : 0;
}

}  // namespace engines::menu
