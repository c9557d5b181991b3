/*
 * Draws menu pages with cairo and pango, and answers geometric questions about them for editing.
 * LayoutPage turns a PageView into an ordered list of elements (frames, then Previous, Play and
 * Next buttons, then texts) in page coordinates; HitTest, FirstElement, FreePlace and DrawElements
 * all walk that list, so later elements are drawn on top and HitTest finds them first by walking
 * it backwards. Every text layout is built by TextLayout, so the measuring helpers (TextBoxSize,
 * PlaceTextLayout, TextRangePlaces, TextPositionAt) see the same lines DrawText draws. Pictures
 * come from LoadPicture; while drawing, Load appends each path that fails to load to the caller's
 * `missing` list. RenderPage scales page coordinates to the requested pixel size and hands the
 * surface to the caller.
 */
#include "engines/menu/PageRenderer.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "engines/menu/PictureCache.h"
#include "platform/kernel/Unicode.h"

namespace engines::menu {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Deleters for std::unique_ptr, so pango and cairo objects are released on every return path,
// including early ones.
struct LayoutFree {
  void operator()(PangoLayout* layout) const { g_object_unref(layout); }
};
using LayoutPtr = std::unique_ptr<PangoLayout, LayoutFree>;

struct ContextFree {
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
using CairoPtr = std::unique_ptr<cairo_t, ContextFree>;

struct SurfaceFree {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceFree>;

// Saves the cairo state and restores it at the end of the scope.
class SavedState {
 public:
  explicit SavedState(cairo_t* cr) : m_cr(cr) { cairo_save(cr); }
  ~SavedState() { cairo_restore(m_cr); }
  // Copying is deleted so that each cairo_save is matched by exactly one cairo_restore; a copy
  // would restore twice.
  SavedState(const SavedState&) = delete;
  SavedState& operator=(const SavedState&) = delete;

 private:
  cairo_t* m_cr;
};

// The colour packs red in the lowest byte, green in the next and blue in the third; the top byte
// is ignored. For example 0x00FF8000 gives red 0, green 128/255 and blue 1.
void SetColour(cairo_t* cr, uint32_t colorref, double alpha = 1.0) {
  cairo_set_source_rgba(cr, (colorref & 0xFF) / 255.0, ((colorref >> 8) & 0xFF) / 255.0,
                        ((colorref >> 16) & 0xFF) / 255.0, alpha);
}

void RoundedRect(cairo_t* cr, double x, double y, double width, double height, double radius) {
  // The radius is limited to half the shorter side so the corner arcs never overlap: a 10×4
  // rectangle asked for radius 5 gets radius 2, and its short sides become half circles.
  radius = std::min({radius, width / 2, height / 2});
  // A new sub-path keeps cairo from drawing a line from the current point to the first arc.
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + width - radius, y + radius, radius, -kPi / 2, 0);
  cairo_arc(cr, x + width - radius, y + height - radius, radius, 0, kPi / 2);
  cairo_arc(cr, x + radius, y + height - radius, radius, kPi / 2, kPi);
  cairo_arc(cr, x + radius, y + radius, radius, kPi, 3 * kPi / 2);
  cairo_close_path(cr);
}

// Draws `picture` stretched over the rectangle.
void DrawStretched(cairo_t* cr, const Picture& picture, double x, double y, double width, double height) {
  // A zero or negative size is skipped before it reaches cairo_scale, where a zero factor would
  // put the context into an invalid-matrix error.
  if (width <= 0 || height <= 0) return;
  SavedState state(cr);
  cairo_rectangle(cr, x, y, width, height);
  cairo_clip(cr);
  cairo_translate(cr, x, y);
  // Each axis is scaled on its own, so the picture's proportions are not kept.
  cairo_scale(cr, width / picture.Width(), height / picture.Height());
  cairo_set_source_surface(cr, picture.Surface(), 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  // Padding repeats the edge pixels, so filtering at the picture's border does not fade into
  // transparency.
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_paint(cr);
}

// How a picture fills a rectangle of another shape, kept in proportion and centred: covering
// it, cut at the sides that stand out, or whole in it, with bars where the shapes differ
// (whatever the picture's size in pixels).
enum class Fit { Cover, Contain };

void DrawFitted(cairo_t* cr, const Picture& picture, double x, double y, double width, double height, Fit fit) {
  if (width <= 0 || height <= 0) return;
  // Worked example: a 200×100 picture in a 100×100 rectangle gives across 0.5 and down 1. Cover
  // takes 1, draws 200×100 from x − 50 and clips the 50 that stand out on each side; Contain takes
  // 0.5, draws 100×50 from y + 25 and leaves bars above and below.
  const double across = width / picture.Width(), down = height / picture.Height();
  const double scale = fit == Fit::Cover ? std::max(across, down) : std::min(across, down);
  const double drawnWidth = picture.Width() * scale;
  const double drawnHeight = picture.Height() * scale;
  const double left = x + (width - drawnWidth) / 2, top = y + (height - drawnHeight) / 2;
  SavedState state(cr);
  // Cover clips to the target rectangle to cut the overhang; Contain clips to the drawn picture
  // itself, so the bars stay untouched.
  if (fit == Fit::Cover) cairo_rectangle(cr, x, y, width, height);
  else cairo_rectangle(cr, left, top, drawnWidth, drawnHeight);
  cairo_clip(cr);
  cairo_translate(cr, left, top);
  cairo_scale(cr, scale, scale);
  cairo_set_source_surface(cr, picture.Surface(), 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_paint(cr);
}

// An empty path means no picture and is never counted missing. Each failed call appends its path,
// so a path used by several elements can appear more than once.
std::shared_ptr<const Picture> Load(const std::u16string& path, std::vector<std::u16string>* missing) {
  if (path.empty()) return nullptr;
  auto picture = LoadPicture(path);
  if (!picture && missing) missing->push_back(path);
  return picture;
}

// A title's own frame from titleFrames wins; otherwise the page's frame is used. A title of −1
// gets the page's frame unless titleFrames has a −1 key.
const std::u16string& FrameOf(const PageContent& content, int title) {
  const auto found = content.titleFrames.find(title);
  return found == content.titleFrames.end() ? content.frame : found->second;
}

// The transparent window of a frame picture: from its centre outwards to the first opaque
// pixel in each direction. Empty when the centre itself is opaque.
Rect WindowOfFrame(const Picture& frame) {
  // Only the centre row and centre column are scanned, so the window is the rectangle reached by
  // those four rays; its corners are not checked. With alpha below 128 counting as transparent, a
  // 100×80 frame whose centre row is clear over columns 10–89 and whose centre column is clear
  // over rows 8–71 gives {10, 8, 90, 72}.
  const int cx = frame.Width() / 2;
  const int cy = frame.Height() / 2;
  constexpr uint8_t kOpaque = 128;
  if (frame.AlphaAt(cx, cy) >= kOpaque) return {};
  // The window starts as the centre pixel, with right and bottom exclusive.
  Rect window{cx, cy, cx + 1, cy + 1};
  while (window.left > 0 && frame.AlphaAt(window.left - 1, cy) < kOpaque) --window.left;
  while (window.right < frame.Width() && frame.AlphaAt(window.right, cy) < kOpaque) ++window.right;
  while (window.top > 0 && frame.AlphaAt(cx, window.top - 1) < kOpaque) --window.top;
  while (window.bottom < frame.Height() && frame.AlphaAt(cx, window.bottom) < kOpaque) ++window.bottom;
  // A window that reaches the picture's edge is no window: the frame is open there.
  if (window.left == 0 || window.top == 0 || window.right == frame.Width() || window.bottom == frame.Height())
    return {};
  return window;
}

// The border width of the frame drawn for a page without a frame picture.
int PlainFrameBorder(const Rect& box) { return std::max(2, box.Width() / 40); }

// The sides are moved inwards by dx and dy; nothing stops a rectangle from inverting when the
// inset exceeds half its size.
Rect Inset(const Rect& rect, int dx, int dy) { return {rect.left + dx, rect.top + dy, rect.right - dx, rect.bottom - dy}; }

// Where the thumbnail of a frame in `box` (its slot as shown) shows.
Rect ThumbnailRectIn(const PageContent& content, const Rect& box, int title) {
  const std::u16string& framePath = FrameOf(content, title);
  // The frame is loaded only for its size and its window; drawing loads it again.
  const auto frame = framePath.empty() ? nullptr : LoadPicture(framePath);
  Rect window;
  if (frame) {
    // The template names its own frame's window; any other frame picture shows its own.
    if (framePath == content.layout.frame && !content.layout.frameWindow.Empty()) {
      const Rect& w = content.layout.frameWindow;  // in pixels of the file
      // The template's window is in file pixels; it is multiplied by the picture's Scale() and
      // rounded before being mapped like a measured window.
      const double s = frame->Scale();
      window = {static_cast<int>(std::lround(w.left * s)), static_cast<int>(std::lround(w.top * s)),
                static_cast<int>(std::lround(w.right * s)), static_cast<int>(std::lround(w.bottom * s))};
    } else {
      window = WindowOfFrame(*frame);
    }
  }
  // With no frame picture, or one whose window is empty (opaque centre or open edge), the
  // thumbnail fills the inside of the plain frame: a 200-wide box gets a border of max(2, 5) = 5
  // and is inset by 5 on each side.
  if (!frame || window.Empty()) {
    const int border = PlainFrameBorder(box);
    return Inset(box, border, border);
  }
  // The frame picture is stretched over the box, so its window scales by the same factor on each
  // axis. Example: a 400×300 frame with window {40, 30, 360, 270} in box {100, 50, 300, 200} gives
  // sx = sy = 0.5 and the rectangle {120, 65, 280, 185}.
  const double sx = static_cast<double>(box.Width()) / frame->Width();
  const double sy = static_cast<double>(box.Height()) / frame->Height();
  return {box.left + static_cast<int>(std::lround(window.left * sx)), box.top + static_cast<int>(std::lround(window.top * sy)),
          box.left + static_cast<int>(std::lround(window.right * sx)),
          box.top + static_cast<int>(std::lround(window.bottom * sy))};
}

// The layout is centred. With a width above 0 it wraps at that width, breaking between words or
// inside a long word; with 0 it has no width, and lines break only at the text's own newlines.
LayoutPtr TextLayout(cairo_t* cr, const std::u16string& text, const std::u16string& font, int size, uint32_t style,
                     int width) {
  LayoutPtr layout(pango_cairo_create_layout(cr));
  // Pages are drawn scaled, and unevenly for wide discs: metrics hinted at the canvas's size
  // would space the letters unevenly once scaled.
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  pango_cairo_context_set_font_options(pango_layout_get_context(layout.get()), options);
  cairo_font_options_destroy(options);
  // The layout has to be told its context changed, or the new font options would not reach text it
  // has already cached.
  pango_layout_context_changed(layout.get());
  PangoFontDescription* description = pango_font_description_new();
  pango_font_description_set_family(description, platform::Utf16ToUtf8(font).c_str());
  // The size is absolute (in user-space units, not points) and at least 1.
  pango_font_description_set_absolute_size(description, std::max(1, size) * PANGO_SCALE);
  pango_font_description_set_weight(description, style & kTextBold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(description, style & kTextItalic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  pango_layout_set_font_description(layout.get(), description);
  pango_font_description_free(description);
  // With no start or end set, the attributes cover the whole text.
  PangoAttrList* attributes = pango_attr_list_new();
  if (style & kTextUnderline) pango_attr_list_insert(attributes, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
  if (style & kTextStrikeOut) pango_attr_list_insert(attributes, pango_attr_strikethrough_new(TRUE));
  pango_layout_set_attributes(layout.get(), attributes);
  pango_attr_list_unref(attributes);
  pango_layout_set_alignment(layout.get(), PANGO_ALIGN_CENTER);
  if (width > 0) {
    pango_layout_set_width(layout.get(), width * PANGO_SCALE);
    pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
  }
  // Pango gets UTF-8, so every index it returns is a byte offset in this converted text;
  // ByteOffset and UnitOffset translate to and from UTF-16.
  pango_layout_set_text(layout.get(), platform::Utf16ToUtf8(text).c_str(), -1);
  return layout;
}

// Draws `text` centred in the rectangle (wrapped to its width), with a faint shadow so that it
// reads on any background.
void DrawText(cairo_t* cr, const std::u16string& text, const std::u16string& font, int size, uint32_t color,
              uint32_t style, const Rect& box) {
  if (text.empty() || box.Empty()) return;
  // Horizontal centring comes from the centred alignment inside a layout as wide as the box.
  const LayoutPtr layout = TextLayout(cr, text, font, size, style, box.Width());
  int width = 0, height = 0;
  pango_layout_get_pixel_size(layout.get(), &width, &height);
  // Vertical centring: text taller than the box starts above its top and is not clipped.
  const double y = box.top + (box.Height() - height) / 2.0;
  SavedState state(cr);
  // The shadow's offset grows with the size: 1 up to size 18, 2 at size 36.
  const double shadow = std::max(1.0, size / 18.0);
  cairo_move_to(cr, box.left + shadow, y + shadow);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.45);
  // The shadow is drawn first so the coloured text lies over it.
  pango_cairo_show_layout(cr, layout.get());
  cairo_move_to(cr, box.left, y);
  SetColour(cr, color);
  pango_cairo_show_layout(cr, layout.get());
}

// A plain round button with a glyph, for a page without button pictures.
void DrawGlyphButton(cairo_t* cr, PageButton button, double x, double y, double width, double height) {
  SavedState state(cr);
  const double cx = x + width / 2, cy = y + height / 2;
  // The circle stays 1 inside half the shorter side; a button whose radius would be 2 or less is
  // not drawn at all.
  const double radius = std::min(width, height) / 2 - 1;
  if (radius <= 2) return;
  cairo_arc(cr, cx, cy, radius, 0, 2 * kPi);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.88);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0.16, 0.2, 0.26);
  // g is the glyph's half-extent. For a 40×40 button the radius is 19, g is 8.55 and the line
  // width below is max(2, 3.42) = 3.42.
  const double g = radius * 0.45;
  switch (button) {
    case PageButton::Previous:
      cairo_move_to(cr, cx + g * 0.55, cy - g);
      cairo_line_to(cr, cx - g * 0.75, cy);
      cairo_line_to(cr, cx + g * 0.55, cy + g);
      break;
    case PageButton::Next:
      cairo_move_to(cr, cx - g * 0.55, cy - g);
      cairo_line_to(cr, cx + g * 0.75, cy);
      cairo_line_to(cr, cx - g * 0.55, cy + g);
      break;
    // Play is a filled triangle and returns before the stroke; Previous and Next are open chevrons
    // stroked after the switch.
    case PageButton::Play:
      cairo_move_to(cr, cx - g * 0.6, cy - g);
      cairo_line_to(cr, cx + g, cy);
      cairo_line_to(cr, cx - g * 0.6, cy + g);
      cairo_close_path(cr);
      cairo_fill(cr);
      return;
  }
  cairo_set_line_width(cr, std::max(2.0, radius * 0.18));
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_stroke(cr);
}

// An empty frame for a page without a frame picture: a light rounded border.
void DrawPlainFrame(cairo_t* cr, const Rect& box) {
  SavedState state(cr);
  const double width = PlainFrameBorder(box);
  // The path is inset by half the line width so the whole stroke lies inside the box. For a
  // 200-wide box the border is 5, the path starts 2.5 in and the corner radius is 12.5.
  RoundedRect(cr, box.left + width / 2, box.top + width / 2, box.Width() - width, box.Height() - width, width * 2.5);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.92);
  cairo_set_line_width(cr, width);
  cairo_stroke(cr);
}

// The size of the box `item` needs (each side at most the canvas's): its text laid out on the
// lines it was typed on, or wrapped to `wrapWidth` canvas pixels when that is above 0, with
// room around it, so that a handle can be grabbed and a bold change still fits.
std::pair<int, int> TextBoxSize(const TextItem& item, int wrapWidth) {
  // A 1×1 scratch surface exists only to give a cairo context to build the layout on.
  SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1));
  CairoPtr cr(cairo_create(surface.get()));
  const LayoutPtr layout =
      TextLayout(cr.get(), item.text.empty() ? u" " : item.text, item.font, item.size, item.style, wrapWidth);
  int width = 0, height = 0;
  pango_layout_get_pixel_size(layout.get(), &width, &height);
  // The margin is the font size plus 16 across and 8 down: text of 100×20 at size 24 needs 140×28.
  return {std::min(kCanvasWidth, width + item.size + 16), std::min(kCanvasHeight, height + 8)};
}

// A text item's layout as DrawText places it in `box`, on a scratch surface, and the top of
// the layout in page coordinates.
struct PlacedLayout {
  // The surface and context are kept with the layout that was made from them; members are
  // destroyed in reverse order, layout first.
  SurfacePtr surface;
  CairoPtr cr;
  LayoutPtr layout;
  double top = 0;
};

PlacedLayout PlaceTextLayout(const TextItem& item, const Rect& box) {
  PlacedLayout placed;
  placed.surface.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1));
  placed.cr.reset(cairo_create(placed.surface.get()));
  // The width is at least 1 so the layout always wraps; for any non-empty box it equals the layout
  // DrawText builds.
  placed.layout = TextLayout(placed.cr.get(), item.text, item.font, item.size, item.style, std::max(1, box.Width()));
  int width = 0, height = 0;
  pango_layout_get_pixel_size(placed.layout.get(), &width, &height);
  // The same vertical centring as DrawText, so the places found here match the drawn text.
  placed.top = box.top + (box.Height() - height) / 2.0;
  return placed;
}

// The byte offset in the UTF-8 form of `text` of UTF-16 position `units`, and back.
int ByteOffset(const std::u16string& text, size_t units) {
  // The position is clamped to the text's length, and the UTF-8 length of that prefix is the byte
  // offset.
  return static_cast<int>(platform::Utf16ToUtf8(text.substr(0, std::min(units, text.size()))).size());
}

size_t UnitOffset(const std::string& utf8, int bytes) {
  // The byte count is clamped to the text, and the UTF-16 length of that prefix is the position.
  return platform::Utf8ToUtf16(utf8.substr(0, static_cast<size_t>(std::clamp(bytes, 0, int(utf8.size()))))).size();
}

}  // namespace

// Returns rectangles in the box's coordinates covering UTF-16 positions from..to: one per x range
// on each line touched, or a single zero-width caret line when the range is empty.
std::vector<PagePlace> TextRangePlaces(const TextItem& item, const Rect& box, size_t from, size_t to) {
  std::vector<PagePlace> places;
  const PlacedLayout placed = PlaceTextLayout(item, box);
  PangoLayout* layout = placed.layout.get();
  from = std::min(from, item.text.size());
  // A start past the end becomes the end, and an end before the start becomes the start, so from ≤
  // to ≤ size.
  to = std::clamp(to, from, item.text.size());
  const int start = ByteOffset(item.text, from);
  if (from == to) {
    PangoRectangle strong{}, weak{};
    // Only the strong cursor, the one for the text's own direction, is used for the caret.
    pango_layout_get_cursor_pos(layout, start, &strong, &weak);
    const double x = box.left + double(strong.x) / PANGO_SCALE, y = placed.top + double(strong.y) / PANGO_SCALE;
    places.push_back({x, y, x, y + double(strong.height) / PANGO_SCALE});
    return places;
  }
  const int end = ByteOffset(item.text, to);
  PangoLayoutIter* iter = pango_layout_get_iter(layout);
  do {
    PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter);
    // Lines wholly outside [start, end) are skipped; in a do-while, continue still goes through
    // the condition, so the iterator advances.
    if (line->start_index + line->length <= start || line->start_index >= end) continue;
    int lineTop = 0, lineBottom = 0;
    pango_layout_iter_get_line_yrange(iter, &lineTop, &lineBottom);
    int* ranges = nullptr;
    int count = 0;
    // The range is intersected with the line, and Pango gives x pairs in Pango units from the
    // layout's left edge, which box.left offsets.
    pango_layout_line_get_x_ranges(line, std::max(start, line->start_index),
                                   std::min(end, line->start_index + line->length), &ranges, &count);
    for (int i = 0; i < count; ++i)
      places.push_back({box.left + double(ranges[2 * i]) / PANGO_SCALE, placed.top + double(lineTop) / PANGO_SCALE,
                        box.left + double(ranges[2 * i + 1]) / PANGO_SCALE,
                        placed.top + double(lineBottom) / PANGO_SCALE});
    // The ranges array is allocated by Pango and must be freed with g_free.
    g_free(ranges);
  } while (pango_layout_iter_next_line(iter));
  pango_layout_iter_free(iter);
  return places;
}

size_t TextPositionAt(const TextItem& item, const Rect& box, double x, double y) {
  if (item.text.empty()) return 0;
  const PlacedLayout placed = PlaceTextLayout(item, box);
  int index = 0, trailing = 0;
  // The point is made relative to the layout's origin at box.left and placed.top, and scaled to
  // Pango units.
  pango_layout_xy_to_index(placed.layout.get(), int(std::lround((x - box.left) * PANGO_SCALE)),
                           int(std::lround((y - placed.top) * PANGO_SCALE)), &index, &trailing);
  const std::string utf8 = pango_layout_get_text(placed.layout.get());
  // `trailing` counts characters past the one found: the caret goes after them.
  for (; trailing > 0 && index < int(utf8.size()); --trailing) {
    ++index;
    while (index < int(utf8.size()) && (static_cast<unsigned char>(utf8[size_t(index)]) & 0xC0) == 0x80) ++index;
  }
  return UnitOffset(utf8, index);
}

// The list's order (frames, Previous, Play, Next, texts) is the drawing order and, read backwards,
// the hit-test order.
std::vector<PageElement> LayoutPage(const PageView& view) {
  std::vector<PageElement> elements;
  const auto& content = view.content;
  auto add = [&](ElementKind kind, int index, int title, const Rect& place) {
    elements.push_back({kind, index, title, CanvasToPage(place, view.wide)});
  };
  // A page shows at most as many frames as it has slots, and fewer when fewer titles are left.
  const int frames = std::min<int>(view.titleCount, static_cast<int>(content.slots.size()));
  for (int slot = 0; slot < frames; ++slot)
    add(ElementKind::Frame, slot, view.firstTitle + slot, content.slots[static_cast<size_t>(slot)]);
  // buttonRects holds Previous, Play and Next at 0, 1 and 2. Play is always present; the other two
  // only when there is a page to go to.
  if (view.hasPrevious) add(ElementKind::Previous, 0, -1, content.buttonRects[0]);
  add(ElementKind::Play, 0, -1, content.buttonRects[1]);
  if (view.hasNext) add(ElementKind::Next, 0, -1, content.buttonRects[2]);
  for (size_t i = 0; i < content.texts.size(); ++i) add(ElementKind::Text, static_cast<int>(i), -1, content.texts[i].box);
  return elements;
}

PageElement HitTest(const PageView& view, double x, double y) {
  const auto elements = LayoutPage(view);
  // The point is floored to a pixel, so 10.7 tests pixel 10.
  const int px = static_cast<int>(std::floor(x));
  const int py = static_cast<int>(std::floor(y));
  // Walking backwards returns the topmost element under the point.
  for (auto it = elements.rbegin(); it != elements.rend(); ++it)
    if (it->rect.Contains(px, py)) return *it;
  // Nothing hit: the background, covering the whole page.
  return {ElementKind::Background, 0, -1, {0, 0, PageWidth(view.wide), kCanvasHeight}};
}

std::optional<PageElement> FirstElement(const PageView& view, ElementKind kind) {
  // The background is not in LayoutPage's list, so it is built here.
  if (kind == ElementKind::Background)
    return PageElement{ElementKind::Background, 0, -1, {0, 0, PageWidth(view.wide), kCanvasHeight}};
  for (const auto& element : LayoutPage(view))
    if (element.kind == kind) return element;
  return std::nullopt;
}

Rect ThumbnailRect(const PageContent& content, int slot) {
  // A slot out of range gives an empty rectangle.
  if (slot < 0 || slot >= static_cast<int>(content.slots.size())) return {};
  // The result is in canvas coordinates, since the slot is not passed through CanvasToPage, and
  // title −1 selects the page's frame.
  return ThumbnailRectIn(content, content.slots[static_cast<size_t>(slot)], -1);
}

Rect CaptionRect(const PageContent& content, const Rect& slot) {
  // The caption sits 2 below the slot and is 1.5 times the title size plus 4 high: size 20 gives
  // 34, from bottom + 2 to bottom + 36.
  const int height = content.layout.titleSize * 3 / 2 + 4;
  return {slot.left, slot.bottom + 2, slot.right, slot.bottom + 2 + height};
}

Rect FreePlace(const PageView& view, int width, int height) {
  constexpr int kClearance = 4;
  width = std::clamp(width, 1, kCanvasWidth);
  height = std::clamp(height, 1, kCanvasHeight);
  std::vector<Rect> taken;
  PageView onCanvas = view;
  // With wide off, the elements come out in the canvas coordinates in which the candidate places
  // below are measured.
  onCanvas.wide = false;
  for (const PageElement& element : LayoutPage(onCanvas)) {
    Rect rect = element.rect;
    // A frame takes its caption's room as well.
    if (element.kind == ElementKind::Frame) rect.bottom = CaptionRect(view.content, rect).bottom;
    taken.push_back(rect);
  }
  // Every taken rectangle grows by 4 on each side, so a place that merely touches an element still
  // counts as covered.
  for (Rect& rect : taken) rect = {rect.left - kClearance, rect.top - kClearance, rect.right + kClearance, rect.bottom + kClearance};

  // The overlap areas are summed in 64 bits; where taken rectangles overlap each other, that part
  // counts once for each.
  auto covered = [&](int left, int top) {
    int64_t area = 0;
    for (const Rect& rect : taken) {
      const int64_t w = std::min(left + width, rect.right) - std::max(left, rect.left);
      const int64_t h = std::min(top + height, rect.bottom) - std::max(top, rect.top);
      if (w > 0 && h > 0) area += w * h;
    }
    return area;
  };
  // The places tried: the page's centre, then every place on the design grid and along the
  // page's right and bottom edges; the least covered wins, the nearest the centre among equals.
  const int centreLeft = (kCanvasWidth - width) / 2, centreTop = (kCanvasHeight - height) / 2;
  // Candidates may repeat (the centre, or an edge on the grid); the strict comparisons below keep
  // the first one found.
  std::vector<int> lefts{centreLeft}, tops{centreTop};
  for (int left = 0; left <= kCanvasWidth - width; left += kDesignGrid) lefts.push_back(left);
  for (int top = 0; top <= kCanvasHeight - height; top += kDesignGrid) tops.push_back(top);
  lefts.push_back(kCanvasWidth - width);
  tops.push_back(kCanvasHeight - height);
  int bestLeft = centreLeft, bestTop = centreTop;
  // The centre starts as best with distance 0, so it wins every tie in cover.
  int64_t bestCover = covered(centreLeft, centreTop), bestDistance = 0;
  for (const int top : tops)
    for (const int left : lefts) {
      const int64_t cover = covered(left, top);
      // Doubled offsets of the candidate's centre from the canvas's centre keep the distance in
      // integers.
      const int64_t dx = 2 * left + width - kCanvasWidth, dy = 2 * top + height - kCanvasHeight;
      const int64_t distance = dx * dx + dy * dy;
      if (cover < bestCover || (cover == bestCover && distance < bestDistance)) {
        bestLeft = left, bestTop = top, bestCover = cover, bestDistance = distance;
      }
    }
  return {bestLeft, bestTop, bestLeft + width, bestTop + height};
}

Rect MeasureTextBox(const TextItem& item, int centreX, int centreY) {
  // The box is sized for the unwrapped text, centred on the point, then moved inside the canvas. A
  // 140×28 box at (360, 200) becomes {290, 186, 430, 214} before that.
  const auto [boxWidth, boxHeight] = TextBoxSize(item, 0);
  return KeepInsideCanvas({centreX - boxWidth / 2, centreY - boxHeight / 2, centreX - boxWidth / 2 + boxWidth,
                           centreY - boxHeight / 2 + boxHeight});
}

void FitTextBox(TextItem& item) {
  // givenWidth and givenHeight remember the size set for the box while the text forces it larger;
  // when both are set they are the base, otherwise the current box is.
  const bool given = item.givenWidth > 0 && item.givenHeight > 0;
  const int givenWidth = given ? item.givenWidth : item.box.Width();
  const int givenHeight = given ? item.givenHeight : item.box.Height();
  const int centreX = (item.box.left + item.box.right) / 2;
  const int centreY = (item.box.top + item.box.bottom) / 2;
  auto [neededWidth, neededHeight] = TextBoxSize(item, 0);
  // Too wide for the page: the text wraps at the page's width, and needs the height of its
  // wrapped lines.
  if (neededWidth >= kCanvasWidth) neededHeight = TextBoxSize(item, kCanvasWidth).second;
  // The box is never smaller than the given size or than the text needs, and never larger than the
  // canvas.
  const int width = std::min(kCanvasWidth, std::max(givenWidth, neededWidth));
  const int height = std::min(kCanvasHeight, std::max(givenHeight, neededHeight));
  // The grown or shrunk box keeps the old box's centre.
  const int left = centreX - width / 2;
  const int top = centreY - height / 2;
  item.box = KeepInsideCanvas({left, top, left + width, top + height});
  // Example: a 100×30 box whose text needs 160×28 becomes 160×30 and stores 100×30 as given; when
  // the text later needs only 80×28 the box returns to 100×30, which matches the given size, so
  // both are cleared to 0.
  const bool atGiven = width == givenWidth && height == givenHeight;
  item.givenWidth = atGiven ? 0 : givenWidth;
  item.givenHeight = atGiven ? 0 : givenHeight;
}

// The template's wide picture is used only on a wide page whose background is still the template's
// own; a page with another background keeps it on wide pages too.
const std::u16string& BackgroundPicture(const PageContent& content, bool wide) {
  const MenuTemplate& layout = content.layout;
  // A wide picture that no longer loads leaves the page its own background, covering it.
  if (wide && !layout.wideBackground.empty() && content.background == layout.background &&
      LoadPicture(layout.wideBackground))
    return layout.wideBackground;
  return content.background;
}

void DrawBackground(cairo_t* cr, const PageContent& content, bool wide, double x, double y, double width,
                    double height) {
  const std::u16string& path = BackgroundPicture(content, wide);
  // A background picture covers the page in proportion, cut where the shapes differ.
  if (const auto picture = path.empty() ? nullptr : LoadPicture(path)) {
    DrawFitted(cr, *picture, x, y, width, height, Fit::Cover);
    return;
  }
  // No picture: a calm dark gradient.
  SavedState state(cr);
  // The gradient runs top to bottom, from the lighter colour to the darker.
  cairo_pattern_t* gradient = cairo_pattern_create_linear(x, y, x, y + height);
  cairo_pattern_add_color_stop_rgb(gradient, 0, 0.13, 0.19, 0.29);
  cairo_pattern_add_color_stop_rgb(gradient, 1, 0.05, 0.07, 0.12);
  cairo_rectangle(cr, x, y, width, height);
  cairo_set_source(cr, gradient);
  cairo_fill(cr);
  cairo_pattern_destroy(gradient);
}

void DrawButton(cairo_t* cr, const PageContent& content, PageButton button, double x, double y, double width,
                double height) {
  // Buttons are indexed by PageButton's value; a picture is stretched over the rectangle, not kept
  // in proportion.
  const auto& path = content.buttons[static_cast<size_t>(button)];
  if (const auto picture = path.empty() ? nullptr : LoadPicture(path))
    DrawStretched(cr, *picture, x, y, width, height);
  else
    DrawGlyphButton(cr, button, x, y, width, height);
}

void DrawElements(cairo_t* cr, const PageView& view, std::vector<std::u16string>* missing) {
  const auto& content = view.content;
  const auto& layout = content.layout;
  for (const auto& element : LayoutPage(view)) {
    const Rect& r = element.rect;
    switch (element.kind) {
      case ElementKind::Frame: {
        // r is already in page coordinates, so the window is too.
        const Rect window = ThumbnailRectIn(content, r, element.title);
        const size_t slot = static_cast<size_t>(element.index);
        // Thumbnails are indexed by slot on this page, not by title number; a slot without one
        // gets the dark grey placeholder.
        const TitleThumbnail* title = slot < view.titles.size() ? &view.titles[slot] : nullptr;
        const auto thumbnail = title ? PictureFromBgra(title->bgra.data(), title->width, title->height) : nullptr;
        const auto frame = Load(FrameOf(content, element.title), missing);
        {
          SavedState state(cr);
          // Without a frame picture the thumbnail takes the rounded inside of the plain frame.
          if (!frame) {
            RoundedRect(cr, window.left, window.top, window.Width(), window.Height(), 2.0 * PlainFrameBorder(r));
            cairo_clip(cr);
          }
          // A title's picture shows whole, as its title does: one of another shape than the
          // frame's window gets black bars, as on a player's screen.
          cairo_rectangle(cr, window.left, window.top, window.Width(), window.Height());
          // Black under a thumbnail makes its bars; dark grey marks a slot with no thumbnail.
          if (thumbnail) cairo_set_source_rgb(cr, 0, 0, 0);
          else cairo_set_source_rgb(cr, 0.1, 0.1, 0.12);
          cairo_fill(cr);
          if (thumbnail) DrawFitted(cr, *thumbnail, window.left, window.top, window.Width(), window.Height(), Fit::Contain);
        }
        // The frame is drawn after the thumbnail, so its opaque parts cover the thumbnail's edges.
        if (frame)
          DrawStretched(cr, *frame, r.left, r.top, r.Width(), r.Height());
        else
          DrawPlainFrame(cr, r);
        // Captions number titles from 1, in the template's title font, with no style flags.
        DrawText(cr, u"Title " + platform::Utf8ToUtf16(std::to_string(element.title + 1)), layout.titleFont,
                 layout.titleSize, layout.titleColor, 0, CaptionRect(content, r));
        break;
      }
      case ElementKind::Previous:
      case ElementKind::Play:
      case ElementKind::Next: {
        // The button is the element kind's distance from Previous, which the cast maps onto
        // PageButton.
        const auto button = static_cast<PageButton>(static_cast<int>(element.kind) - static_cast<int>(ElementKind::Previous));
        const auto& path = content.buttons[static_cast<size_t>(button)];
        // This load only records a missing path; DrawButton loads the picture again to draw it.
        if (!path.empty()) Load(path, missing);
        DrawButton(cr, content, button, r.left, r.top, r.Width(), r.Height());
        break;
      }
      case ElementKind::Text: {
        const auto& item = content.texts[static_cast<size_t>(element.index)];
        DrawText(cr, item.text, item.font, item.size, item.color, item.style, r);
        break;
      }
      // LayoutPage never yields the background; DrawPage draws it before the elements.
      case ElementKind::Background:
        break;
    }
  }
}

void DrawPage(cairo_t* cr, const PageView& view, std::vector<std::u16string>* missing) {
  const std::u16string& background = BackgroundPicture(view.content, view.wide);
  // The background is loaded here only to record a missing path; DrawBackground loads it again to
  // draw it.
  if (missing && !background.empty()) Load(background, missing);
  DrawBackground(cr, view.content, view.wide, 0, 0, PageWidth(view.wide), kCanvasHeight);
  DrawElements(cr, view, missing);
}

cairo_surface_t* RenderPage(const PageView& view, int width, int height) {
  // The surface is at least 1×1, and the caller owns it and must free it with
  // cairo_surface_destroy.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(1, width), std::max(1, height));
  CairoPtr cr(cairo_create(surface));
  // Black first, so any part the page does not paint is black.
  cairo_set_source_rgb(cr.get(), 0, 0, 0);
  cairo_paint(cr.get());
  // The page is stretched to the requested size on each axis independently, so other proportions
  // distort it.
  cairo_scale(cr.get(), static_cast<double>(width) / PageWidth(view.wide), static_cast<double>(height) / kCanvasHeight);
  // No missing list is collected here.
  DrawPage(cr.get(), view);
  // Flushing finishes cairo's drawing before the caller reads the pixels.
  cairo_surface_flush(surface);
  return surface;
}

bool SavePagePng(const PageView& view, int width, int height, const std::string& path) {
  // The surface is freed on return; the result is false when cairo cannot write the PNG.
  SurfacePtr surface(RenderPage(view, width, height));
  return cairo_surface_write_to_png(surface.get(), path.c_str()) == CAIRO_STATUS_SUCCESS;
}

}  // namespace engines::menu
