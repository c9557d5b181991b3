// Fonts and text through pango: logical fonts matched by fontconfig, TextOut, ExtTextOut,
// DrawText and measurement. Glyphs are rendered with grayscale coverage into a mask that is
// blended onto the surface in the text colour; the alpha byte is written 0.

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <mutex>

#include "platform/gdi/GdiInternal.h"
#include "platform/kernel/Unicode.h"

// After our headers: glib defines TRUE and FALSE as macros.
#include "platform/gdi/PangoHandles.h"

namespace platform::detail {

namespace {

// fontconfig and pango's font maps are not safe to use from several threads at once, so
// every text call holds this lock; GUI painting and the odd worker thread take turns.
std::recursive_mutex g_textMutex;

using LayoutPtr = PangoLayoutRef;
using SurfacePtr = CairoSurface;
using CairoPtr = CairoContext;

// Sets grayscale or no antialiasing on the given context, always with slight hinting and hinted
// metrics. Because metrics stay hinted either way, turning smoothing off for one draw changes only
// glyph edges, not the widths that the same context measures.
void ApplySmoothing(PangoContext* context, bool smooth) {
  const CairoFontOptions options(cairo_font_options_create());
  cairo_font_options_set_antialias(options.get(), smooth ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
  cairo_font_options_set_hint_style(options.get(), CAIRO_HINT_STYLE_SLIGHT);
  cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_ON);
  pango_cairo_context_set_font_options(context, options.get());
}

// One pango context per thread: pango objects are not shared between threads.
PangoContext* ThreadContext() {
  // Holds the thread's font map and context. Its destructor runs when the thread exits and drops
  // both under the text lock, so that teardown does not overlap fontconfig use on another thread.
  // The context, which was made from the map, is dropped first.
  struct Holder {
    GObjectRef<PangoFontMap> map;
    GObjectRef<PangoContext> context;
    ~Holder() {
      std::lock_guard lock(g_textMutex);
      context.reset();
      map.reset();
    }
  };
  // Built the first time each thread calls this. Every later layout and metrics query on that
  // thread shares this one context, so a font-option change on it reaches them all.
  thread_local Holder holder;
  if (!holder.context) {
    holder.map.reset(pango_cairo_font_map_new());
    // The map is fixed at 96 dpi, the same figure that FillMetrics reports as the digitized
    // aspect.
    pango_cairo_font_map_set_resolution(PANGO_CAIRO_FONT_MAP(holder.map.get()), 96);
    holder.context.reset(pango_font_map_create_context(holder.map.get()));
    ApplySmoothing(holder.context.get(), true);
  }
  return holder.context.get();
}

// Grayscale glyph coverage, or none; metrics stay hinted to whole pixels either way.
void SetSmoothing(bool smooth) { ApplySmoothing(ThreadContext(), smooth); }

// Lowercases one byte at a time through unsigned char, so that face names compare against the
// ASCII table in MatchFamily regardless of case.
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The installed family that stands in for a face name the program asks for.
std::string MatchFamily(const std::string& face, BYTE pitchAndFamily) {
  const std::string name = Lower(face);
  // Matches only whole names. For example, "Arial" lowercases to "arial" and maps to Liberation
  // Sans, but "Arial Black" matches no entry and goes on unchanged.
  static const std::pair<const char*, const char*> kMap[] = {
      {"ms sans serif", "Liberation Sans"},   {"ms shell dlg", "Liberation Sans"},
      {"ms shell dlg 2", "Liberation Sans"},  {"microsoft sans serif", "Liberation Sans"},
      {"arial", "Liberation Sans"},           {"helvetica", "Liberation Sans"},
      {"segoe ui", "Liberation Sans"},        {"system", "Liberation Sans"},
      {"tahoma", "DejaVu Sans"},              {"verdana", "DejaVu Sans"},
      {"courier new", "Liberation Mono"},     {"courier", "Liberation Mono"},
      {"lucida console", "Liberation Mono"},  {"consolas", "Liberation Mono"},
      {"fixedsys", "Liberation Mono"},        {"terminal", "Liberation Mono"},
      {"times new roman", "Liberation Serif"}, {"times", "Liberation Serif"},
      {"georgia", "DejaVu Serif"},
  };
  for (const auto& [from, to] : kMap) {
    if (name == from) return to;
  }
  // A name missing from the table is passed to pango exactly as given, in its original case, and
  // fontconfig resolves it. Only an empty name falls through to the pitch and family bits.
  if (!name.empty()) return face;
  // The low two bits hold the pitch and the high nibble holds the family. For example, 0x31
  // (FIXED_PITCH | FF_MODERN) gives Mono and FF_ROMAN gives Serif; anything else, FF_DONTCARE
  // included, gives Sans.
  if ((pitchAndFamily & 3) == FIXED_PITCH || (pitchAndFamily & 0xF0) == FF_MODERN) return "Liberation Mono";
  if ((pitchAndFamily & 0xF0) == FF_ROMAN) return "Liberation Serif";
  return "Liberation Sans";
}

// Returns a new description that the caller owns. The size is absolute, in pixels times
// PANGO_SCALE. The weight keeps the GDI number, clamped to pango's 100..1000 range, and
// FW_DONTCARE (0) becomes 400. Underline and strike-out are not set here; MakeLayout adds them to
// each layout.
PangoFontDescription* Describe(const FontObject& font, double emPixels) {
  PangoFontDescription* description = pango_font_description_new();
  pango_font_description_set_family(description, font.family.c_str());
  pango_font_description_set_absolute_size(description, emPixels * PANGO_SCALE);
  const int weight = font.logFont.lfWeight == FW_DONTCARE ? FW_NORMAL : font.logFont.lfWeight;
  pango_font_description_set_weight(description, static_cast<PangoWeight>(std::clamp(weight, 100, 1000)));
  pango_font_description_set_style(description, font.logFont.lfItalic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  return description;
}

// Asks the thread's context for the metrics with no language and converts pango units to
// fractional pixels. Callers do their own rounding.
void CellMetrics(PangoFontDescription* description, double* ascent, double* descent) {
  const PangoFontMetricsRef metrics(pango_context_get_metrics(ThreadContext(), description, nullptr));
  *ascent = pango_font_metrics_get_ascent(metrics.get()) / double(PANGO_SCALE);
  *descent = pango_font_metrics_get_descent(metrics.get()) / double(PANGO_SCALE);
}

// Measures the font first, so that font.description exists before it is set on the layout.
// Single-paragraph mode keeps any newline in text on the same line; DrawTextUtf8 splits lines
// itself before it gets here.
LayoutPtr MakeLayout(FontObject& font, const std::string& text, const std::vector<std::pair<int, int>>& underlines = {}) {
  MeasuredFont(font);
  LayoutPtr layout(pango_layout_new(ThreadContext()));
  pango_layout_set_font_description(layout.get(), static_cast<PangoFontDescription*>(font.description));
  pango_layout_set_single_paragraph_mode(layout.get(), TRUE);
  pango_layout_set_text(layout.get(), text.data(), static_cast<int>(text.size()));
  const PangoAttrListRef attributes(pango_attr_list_new());
  if (font.logFont.lfUnderline) pango_attr_list_insert(attributes.get(), pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
  if (font.logFont.lfStrikeOut) pango_attr_list_insert(attributes.get(), pango_attr_strikethrough_new(TRUE));
  // Each pair is a byte range [start, end) into text, the form that pango attribute indexes use.
  // StripPrefixes produces ranges in this form.
  for (const auto& [start, end] : underlines) {
    PangoAttribute* underline = pango_attr_underline_new(PANGO_UNDERLINE_SINGLE);
    underline->start_index = static_cast<guint>(start);
    underline->end_index = static_cast<guint>(end);
    pango_attr_list_insert(attributes.get(), underline);
  }
  pango_layout_set_attributes(layout.get(), attributes.get());
  return layout;
}

// Returns the logical width in whole pixels, which is the advance that positions and lines up
// text, rather than the ink width.
int LayoutWidth(PangoLayout* layout) {
  PangoRectangle logical;
  pango_layout_get_pixel_extents(layout, nullptr, &logical);
  return logical.width;
}

// Empty text returns 0 without building a layout. Every other call shapes a fresh layout, so each
// measurement in the wrapping and ellipsis loops costs a full layout.
int TextWidth(FontObject& font, const std::string& text) {
  if (text.empty()) return 0;
  LayoutPtr layout = MakeLayout(font, text);
  return LayoutWidth(layout.get());
}

// Steps past the continuation bytes (10xxxxxx) that follow a lead byte. In "aé" (61 C3 A9),
// NextChar(0) is 1 and NextChar(1) is 3, the text's size.
size_t NextChar(const std::string& text, size_t index) {
  ++index;
  while (index < text.size() && (static_cast<unsigned char>(text[index]) & 0xC0) == 0x80) ++index;
  return index;
}

// Moves back to the lead byte of the character before index. PreviousChar("aé", 3) is 1, so
// erasing from that point removes the whole é; an index of 0 stays 0.
size_t PreviousChar(const std::string& text, size_t index) {
  if (index == 0) return 0;
  --index;
  while (index > 0 && (static_cast<unsigned char>(text[index]) & 0xC0) == 0x80) --index;
  return index;
}

// Draws one line of text. (x, y) is the logical reference point that the alignment flags
// refer to; the font's escapement turns the line around it.
struct LineOptions {
  // TA_ flags, interpreted as DrawLine does below.
  UINT align = TA_TOP | TA_LEFT;
  bool opaque = false;
  const RECT* opaqueRect = nullptr;  // logical; filled with the background colour
  const RECT* clipRect = nullptr;    // logical
  // Byte ranges in the drawn text to underline, from '&' prefixes; empty for TextOut.
  std::vector<std::pair<int, int>> underlines;
};

// Lays out and measures the line, offsets it for the alignment flags, and builds a
// logical-to-device matrix. It then paints the background cell if asked and renders the glyphs
// into coverage masks tile by tile, blending each mask onto the target's pixels inside the clip.
void DrawLine(DcObject& dc, DrawTarget& target, const std::string& text, int x, int y, const LineOptions& options) {
  DcState& state = dc.state;
  FontObject& font = MeasuredFont(*state.font);
  LayoutPtr layout = MakeLayout(font, text, options.underlines);
  const int width = text.empty() ? 0 : LayoutWidth(layout.get());
  // The cell height comes from the font's rounded metrics, not from the layout, so every line of
  // one font has the same height.
  const int height = font.ascent + font.descent;
  double dx = 0, dy = 0;
  // TA_CENTER contains TA_RIGHT's bit, so the whole mask is compared first. With width 41, integer
  // division gives dx = -20.
  if ((options.align & TA_CENTER) == TA_CENTER) dx = -width / 2;
  else if (options.align & TA_RIGHT) dx = -width;
  // TA_BASELINE likewise contains TA_BOTTOM's bit and is tested first. Baseline alignment lifts
  // the cell by the ascent; bottom alignment lifts it by the whole cell height.
  if ((options.align & TA_BASELINE) == TA_BASELINE) dy = -font.ascent;
  else if (options.align & TA_BOTTOM) dy = -height;

  // Logical -> device, with the escapement turning text counter-clockwise on screen.
  const XFORM device = DeviceMatrix(state);
  cairo_matrix_t matrix;
  cairo_matrix_init(&matrix, device.eM11, device.eM12, device.eM21, device.eM22, device.eDx, device.eDy);
  // After this translation, the line's own offsets (dx, dy) and pango's glyph coordinates are
  // relative to the reference point, in logical units.
  cairo_matrix_translate(&matrix, x, y);
  // lfEscapement is in tenths of a degree, so 900 becomes -π/2. The sign is flipped because device
  // y grows downward.
  const double angle = -font.logFont.lfEscapement / 10.0 * M_PI / 180.0;
  // Whole turns such as 0 or 3600 skip the rotation, so that the matrix stays exact for the
  // axisAligned test below.
  if (font.logFont.lfEscapement % 3600 != 0) cairo_matrix_rotate(&matrix, angle);
  // True only for a pure translation: no rotation and no scaling. In that case the background cell
  // is a plain rounded rectangle.
  const bool axisAligned = matrix.xy == 0 && matrix.yx == 0 && matrix.xx == 1 && matrix.yy == 1;

  // Maps a rectangle given in the line's own coordinates to its four device-space corners, in
  // order around the edge, for polygon regions and bounding boxes.
  auto cellPolygon = [&](double left, double top, double right, double bottom) {
    std::vector<PointF> corners;
    for (auto [px, py] : {std::pair{left, top}, std::pair{right, top}, std::pair{right, bottom}, std::pair{left, bottom}}) {
      double tx = px, ty = py;
      cairo_matrix_transform_point(&matrix, &tx, &ty);
      corners.push_back(PointF{tx, ty});
    }
    return corners;
  };
  // Starts from the target's clip. A clipRect narrows it, as a device rectangle under a simple
  // mapping and otherwise as the polygon of its four mapped corners.
  Region clip = target.Clip();
  if (options.clipRect) {
    const RECT& r = *options.clipRect;
    std::vector<PointF> corners;
    for (const POINT p : {POINT{r.left, r.top}, POINT{r.right, r.top}, POINT{r.right, r.bottom}, POINT{r.left, r.bottom}}) {
      corners.push_back(ToDeviceF(state, p.x, p.y));
    }
    clip.Intersect(SimpleMapping(state) ? Region(ToDeviceRect(state, r)) : PolygonRegion({corners}, WINDING));
  }
  // Opaque mode fills the text cell with the background colour before the glyphs are drawn,
  // clipped like the glyphs.
  if (options.opaque) {
    Region cell;
    if (options.opaqueRect) {
      cell = SimpleMapping(state) ? Region(ToDeviceRect(state, *options.opaqueRect)) : Region();
    } else if (axisAligned) {
      // The cell sits at the matrix origin moved by dx and dy. With x0 = 10.4, dx = -20 and width
      // 41, left is lround(-9.6) = -10 and right is lround(31.4) = 31.
      cell = Region(RECT{static_cast<LONG>(std::lround(matrix.x0 + dx)), static_cast<LONG>(std::lround(matrix.y0 + dy)),
                         static_cast<LONG>(std::lround(matrix.x0 + dx + width)),
                         static_cast<LONG>(std::lround(matrix.y0 + dy + height))});
    } else {
      cell = PolygonRegion({cellPolygon(dx, dy, dx + width, dy + height)}, WINDING);
    }
    cell.Intersect(clip);
    Paint background = ColorPaint(state.bkColor);
    // Writes the background colour straight into every device pixel of the clipped cell. No raster
    // operation or blending is applied.
    for (const auto& box : cell.Boxes()) {
      for (int py = box.y1; py < box.y2; ++py) std::fill_n(target.Pixel(box.x1, py), box.x2 - box.x1, background.color);
    }
  }
  // Empty text still gets its background above; only glyph drawing is skipped.
  if (text.empty()) return;

  // The device box the glyphs can reach (ink may stray outside the logical cell).
  PangoRectangle ink, logical;
  pango_layout_get_pixel_extents(layout.get(), &ink, &logical);
  // Takes the union of ink and logical extents, moved by the alignment offsets. The 2-pixel margin
  // keeps antialiased edge pixels and rounding inside the box.
  const double left = dx + std::min(ink.x, logical.x) - 2, top = dy + std::min(ink.y, logical.y) - 2;
  const double right = dx + std::max(ink.x + ink.width, logical.x + logical.width) + 2;
  const double bottom = dy + std::max(ink.y + ink.height, logical.y + logical.height) + 2;
  // Transforms the grown box's corners and takes their bounds. A rotated line therefore gets the
  // device rectangle that covers it, widened outward to whole pixels by floor and ceil.
  double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
  for (const PointF& p : cellPolygon(left, top, right, bottom)) {
    minX = std::min(minX, p.x);
    minY = std::min(minY, p.y);
    maxX = std::max(maxX, p.x);
    maxY = std::max(maxY, p.y);
  }
  RECT box{static_cast<LONG>(std::floor(minX)), static_cast<LONG>(std::floor(minY)), static_cast<LONG>(std::ceil(maxX)),
           static_cast<LONG>(std::ceil(maxY))};
  Region area(box);
  area.Intersect(clip);
  // A line clipped away entirely allocates no mask at all.
  if (area.Empty()) return;
  box = area.Bounds();
  // Fonts that ask for no smoothing get hard-edged glyphs.
  const bool aliased = font.logFont.lfQuality == NONANTIALIASED_QUALITY;
  // Only the low 24 bits of this colour enter the blend below.
  const uint32_t color = ToPixel(state.textColor);
  // pango_cairo_show_layout puts the layout's top-left at the current point. Starting at this y
  // moves pango's own baseline to dy + font.ascent, the whole-pixel baseline that GDI-style
  // metrics promise. For example, with ascent 13 and a layout baseline of 12.6, y is dy + 0.4.
  const double baseline = dy + font.ascent - pango_layout_get_baseline(layout.get()) / double(PANGO_SCALE);
  // The glyph mask is made a tile at a time: a line may be far wider than a surface can be
  // (a long word on one line), and a tile of it stays small whatever the text.
  constexpr LONG kTile = 2048;
  // With 2048-pixel tiles, each A8 mask is at most 4 MB.
  for (LONG tileTop = box.top; tileTop < box.bottom; tileTop += kTile) {
    for (LONG tileLeft = box.left; tileLeft < box.right; tileLeft += kTile) {
      Region tileArea(RECT{tileLeft, tileTop, std::min(tileLeft + kTile, box.right), std::min(tileTop + kTile, box.bottom)});
      tileArea.Intersect(area);
      if (tileArea.Empty()) continue;
      const RECT tile = tileArea.Bounds();
      // One byte of coverage for each device pixel of the tile, starting at 0.
      SurfacePtr mask(cairo_image_surface_create(CAIRO_FORMAT_A8, tile.right - tile.left, tile.bottom - tile.top));
      // A mask that cannot be created ends the draw. Tiles already blended stay on the target.
      if (cairo_surface_status(mask.get()) != CAIRO_STATUS_SUCCESS) return;
      CairoPtr cr(cairo_create(mask.get()));
      // The thread's shared context is switched to unsmoothed for this one render and switched
      // back right after, because every other layout on the thread uses the same context.
      if (aliased) SetSmoothing(false);
      // Shifts by the tile origin before applying the line matrix, so that device pixel
      // (tile.left, tile.top) lands on mask pixel (0, 0).
      cairo_translate(cr.get(), -tile.left, -tile.top);
      cairo_transform(cr.get(), &matrix);
      // Brings the layout in line with this cairo context's transform before it is shown.
      pango_cairo_update_layout(cr.get(), layout.get());
      cairo_move_to(cr.get(), dx, baseline);
      pango_cairo_show_layout(cr.get(), layout.get());
      if (aliased) SetSmoothing(true);
      // Cairo's drawing is flushed before its bytes are read directly. Rows are then addressed by
      // stride, which may exceed the tile width.
      cairo_surface_flush(mask.get());
      const uint8_t* coverage = cairo_image_surface_get_data(mask.get());
      if (!coverage) return;
      const int stride = cairo_image_surface_get_stride(mask.get());
      for (const auto& part : tileArea.Boxes()) {
        for (int py = part.y1; py < part.y2; ++py) {
          // Only the clipped boxes of this tile are read from the mask and written to the target.
          const uint8_t* row = coverage + static_cast<ptrdiff_t>(py - tile.top) * stride;
          uint32_t* pixels = target.Pixel(part.x1, py);
          for (int px = part.x1; px < part.x2; ++px, ++pixels) {
            const uint32_t a = row[px - tile.left];
            // Zero coverage leaves the pixel untouched, including its top byte.
            if (!a) continue;
            uint32_t result = 0;
            // Each of the three low channels is blended as (t·a + d·(255−a) + 127) / 255, rounded.
            // For example, t = 255, d = 0 and a = 128 give 128. The loop never touches bits 24–31,
            // so they end up 0.
            for (int c = 0; c < 24; c += 8) {
              const uint32_t t = (color >> c) & 0xFF, d = (*pixels >> c) & 0xFF;
              result |= ((t * a + d * (255 - a) + 127) / 255) << c;
            }
            *pixels = result;
          }
        }
      }
    }
  }
}

// DrawText's work on UTF-8 text.
struct PreparedLine {
  // Text after prefix stripping and any ellipsis, ready to draw as it stands.
  std::string text;
  // Byte ranges into text; cleared whenever an ellipsis rewrites text, because the offsets would
  // no longer match.
  std::vector<std::pair<int, int>> underlines;
  // Logical width in pixels, used for horizontal alignment and for DT_CALCRECT.
  int width = 0;
};

// Drops whole characters from the end until text plus "..." fits. If even "..." alone is too wide,
// the loop empties text and still returns "...". Each step takes one measurement.
std::string EndEllipsis(FontObject& font, std::string text, int width) {
  while (!text.empty() && TextWidth(font, text + "...") > width) text.erase(PreviousChar(text, text.size()));
  return text + "...";
}

std::string PathEllipsis(FontObject& font, const std::string& text, int width) {
  // Either slash counts as a separator. The last component, with its slash, is kept and only the
  // head is shortened, so "C:\a\b\file.txt" can become "C:\a...\file.txt".
  const size_t slash = text.find_last_of("\\/");
  if (slash == std::string::npos) return EndEllipsis(font, text, width);
  std::string head = text.substr(0, slash);
  const std::string tail = text.substr(slash);
  while (!head.empty() && TextWidth(font, head + "..." + tail) > width) head.erase(PreviousChar(head, head.size()));
  std::string result = head + "..." + tail;
  // If even "..." plus the last component does not fit, the result is end-trimmed instead, which
  // cuts into the file name too.
  if (TextWidth(font, result) > width) return EndEllipsis(font, "..." + tail, width);
  return result;
}

// Breaks a paragraph into lines no wider than `width` at spaces; a word wider than the
// line stays whole unless `breakWords`, which breaks it after a slash where one fits (a long
// path) and else between characters.
std::vector<std::string> WrapParagraph(FontObject& font, const std::string& paragraph, int width, bool breakWords) {
  std::vector<std::string> lines;
  std::string line;
  size_t i = 0;
  while (i < paragraph.size()) {
    // Each word keeps its one trailing space, so joining words restores the spacing. A run of
    // spaces yields words that are a single " ".
    size_t end = paragraph.find(' ', i);
    end = end == std::string::npos ? paragraph.size() : end + 1;
    const std::string word = paragraph.substr(i, end - i);
    std::string candidate = line + word;
    std::string trimmed = candidate;
    while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
    // The candidate is measured without its trailing spaces, so a space at a line's end never
    // pushes the line over. The first word of a line is always taken, even when it is too wide.
    if (line.empty() || TextWidth(font, trimmed) <= width) {
      line = candidate;
    } else {
      while (!line.empty() && line.back() == ' ') line.pop_back();
      lines.push_back(line);
      // The new line starts with the word that did not fit. breakWords may split it at once.
      line = word;
    }
    // A line that is still too wide is split off piece by piece until the remainder fits or is a
    // single byte.
    if (breakWords) {
      std::string stripped = line;
      while (!stripped.empty() && stripped.back() == ' ') stripped.pop_back();
      while (TextWidth(font, stripped) > width && stripped.size() > 1) {
        // The longest run of whole characters that fits, found by halving: a word of thousands
        // of characters takes a few measurements a line, not one for every shorter prefix.
        std::vector<size_t> ends;
        // Character boundaries after the first character, before the end. The whole string is left
        // out because it is already known not to fit.
        for (size_t at = NextChar(stripped, 0); at < stripped.size(); at = NextChar(stripped, at)) ends.push_back(at);
        // This assumes width grows with prefix length. About 10 measurements find the cut in a
        // word of 1000 characters.
        size_t fits = 0, low = 0, high = ends.size();  // ends[0 .. low) fit; ends[high ..) do not
        while (low < high) {
          const size_t middle = (low + high) / 2;
          if (TextWidth(font, stripped.substr(0, ends[middle])) <= width) low = middle + 1;
          else high = middle;
        }
        if (low > 0) fits = ends[low - 1];
        // If not even one character fits, one is cut anyway, so the loop always advances. A single
        // glyph wider than the line ends up on a line of its own.
        size_t cut = fits > 0 ? fits : NextChar(stripped, 0);
        // A path breaks after the last of its slashes that fits, so that its folders stay whole.
        if (fits > 1) {
          // Only '/' is looked for. The search starts at the last fitting byte, and a slash at
          // position 0 is ignored so the cut is never empty.
          const size_t slash = stripped.rfind('/', fits - 1);
          if (slash != std::string::npos && slash > 0) cut = slash + 1;
        }
        lines.push_back(stripped.substr(0, cut));
        stripped = stripped.substr(cut);
        // line and stripped share this prefix. line may still carry trailing spaces that stripped
        // has lost.
        line = line.substr(cut);
      }
    }
    i = end;
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  // The last line is always pushed, even when empty, so an empty paragraph still takes one line's
  // height.
  lines.push_back(line);
  return lines;
}

// Removes '&' prefixes: "&&" gives "&", "&x" gives an underlined x (unless hidden).
std::string StripPrefixes(const std::string& text, bool show, std::vector<std::pair<int, int>>* underlines) {
  // Underline ranges are byte offsets into the output string, and each covers the whole UTF-8
  // character after the '&'. A lone '&' at the very end is kept as it is.
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // "Save &As" becomes "Save As" with the underline (5, 6). "A&&B" becomes "A&B" with no
    // underline.
    if (text[i] == '&' && i + 1 < text.size()) {
      ++i;
      if (text[i] != '&' && show) {
        const size_t end = NextChar(text, i);
        underlines->emplace_back(static_cast<int>(out.size()), static_cast<int>(out.size() + end - i));
      }
    }
    out += text[i];
  }
  return out;
}

// Splits the text into paragraphs, wraps them, strips prefixes and applies ellipses to build the
// lines. It then either reports their size for DT_CALCRECT or draws them one after another. It
// returns the height used, measured from rect->top.
int DrawTextUtf8(HDC dc, const std::string& input, RECT* rect, UINT format, DRAWTEXTPARAMS* params) {
  std::lock_guard lock(g_textMutex);
  auto object = GetDc(dc);
  // An unknown DC returns 0 without setting an error code. A null rect sets
  // ERROR_INVALID_PARAMETER.
  if (!object) return 0;
  if (!rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  FontObject& font = MeasuredFont(*object->state.font);
  const int leftMargin = params ? params->iLeftMargin : 0, rightMargin = params ? params->iRightMargin : 0;
  // Margins narrow only the horizontal extent. An inverted rectangle gives areaWidth 0, which puts
  // each word on a line of its own when wrapping.
  RECT area{rect->left + leftMargin, rect->top, rect->right - rightMargin, rect->bottom};
  const int areaWidth = std::max<int>(area.right - area.left, 0);
  const bool singleLine = format & DT_SINGLELINE;
  const int lineHeight = font.ascent + font.descent;

  // Paragraphs, each with its own prefix underlines.
  std::vector<std::string> paragraphs;
  // In single-line mode, CR and LF become spaces, so "a\r\nb" is drawn as "a  b".
  if (singleLine) {
    std::string line = input;
    for (char& c : line) {
      if (c == '\r' || c == '\n') c = ' ';
    }
    paragraphs.push_back(line);
  } else {
    std::string current;
    // CR, LF and CRLF each end a paragraph, with CRLF counted once. "\n\n" yields an empty
    // paragraph between the two breaks, and a trailing newline adds an empty last line.
    for (size_t i = 0; i < input.size(); ++i) {
      if (input[i] == '\r' || input[i] == '\n') {
        paragraphs.push_back(current);
        current.clear();
        if (input[i] == '\r' && i + 1 < input.size() && input[i + 1] == '\n') ++i;
      } else {
        current += input[i];
      }
    }
    paragraphs.push_back(current);
  }
  std::vector<PreparedLine> lines;
  for (const std::string& paragraph : paragraphs) {
    std::vector<std::string> pieces = {paragraph};
    // Wrapping needs DT_WORDBREAK without DT_SINGLELINE. DT_EDITCONTROL additionally lets words
    // break inside themselves.
    if ((format & DT_WORDBREAK) && !singleLine) {
      pieces = WrapParagraph(font, paragraph, areaWidth, (format & DT_EDITCONTROL) != 0);
    }
    for (const std::string& piece : pieces) {
      PreparedLine line;
      if (format & DT_NOPREFIX) {
        line.text = piece;
      } else {
        // Prefixes are stripped after wrapping, so the widths that wrapping measures still include
        // the '&' characters.
        line.text = StripPrefixes(piece, !(format & DT_HIDEPREFIX), &line.underlines);
      }
      line.width = TextWidth(font, line.text);
      // The ellipsis for each line is applied only to lines wider than the area. DT_WORD_ELLIPSIS
      // is trimmed from the end, the same as DT_END_ELLIPSIS.
      if (line.width > areaWidth && (format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS))) {
        line.text = (format & DT_PATH_ELLIPSIS) ? PathEllipsis(font, line.text, areaWidth) : EndEllipsis(font, line.text, areaWidth);
        line.underlines.clear();
        line.width = TextWidth(font, line.text);
      }
      lines.push_back(std::move(line));
    }
  }
  // Wrapped text taller than the rectangle ends with an ellipsis on its last whole line.
  const bool ellipsis = format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS);
  // The number of whole lines that fit the height, never below 1. For example, 50 pixels with
  // 16-pixel lines gives 3.
  const int fitting = std::max(1, static_cast<int>(area.bottom - area.top) / std::max(lineHeight, 1));
  // Only when drawing: DT_CALCRECT keeps every line, so the height it reports is that of the whole
  // text.
  if (ellipsis && (format & DT_WORDBREAK) && !singleLine && !(format & DT_CALCRECT) &&
      static_cast<int>(lines.size()) > fitting) {
    lines.resize(static_cast<size_t>(fitting));
    PreparedLine& last = lines.back();
    // The added space is trimmed before any real character. If the line fits with it, the next
    // step tightens " ..." to "...", so "the end" becomes "the end...".
    last.text = EndEllipsis(font, last.text + " ", areaWidth);
    // Erases the single space at position size − 4.
    if (last.text.size() >= 4 && last.text.compare(last.text.size() - 4, 4, " ...") == 0) last.text.erase(last.text.size() - 4, 1);
    last.underlines.clear();
    last.width = TextWidth(font, last.text);
  }
  int widest = 0;
  for (const auto& line : lines) widest = std::max(widest, line.width);
  const int textHeight = lineHeight * static_cast<int>(lines.size());
  // Reports the length of the UTF-8 input in bytes.
  if (params) params->uiLengthDrawn = static_cast<UINT>(input.size());

  // Only right and bottom change: the width becomes the widest line plus both margins. Nothing is
  // drawn, and the text height is returned.
  if (format & DT_CALCRECT) {
    rect->right = rect->left + leftMargin + widest + rightMargin;
    rect->bottom = rect->top + textHeight;
    return textHeight;
  }
  int y = area.top;
  // Vertical centring and bottom alignment apply only to single lines. A 100-pixel area with
  // 16-pixel text starts 42 pixels down.
  if (singleLine && (format & DT_VCENTER)) y = area.top + (area.bottom - area.top - textHeight) / 2;
  else if (singleLine && (format & DT_BOTTOM)) y = area.bottom - textHeight;
  DrawTarget target(*object);
  if (!target.Valid()) return 0;
  LineOptions options;
  // In opaque mode each line fills only its own cell, not the whole rectangle.
  options.opaque = object->state.bkMode == OPAQUE;
  // A local copy of the full rectangle, margins included. It outlives the loop, which matters
  // because options keeps only a pointer to it.
  const RECT clip = *rect;
  if (!(format & DT_NOCLIP)) options.clipRect = &clip;
  for (const auto& line : lines) {
    int x = area.left;
    // If a line is wider than the area, (areaWidth − width) / 2 is negative and the line starts
    // left of the area.
    if (format & DT_CENTER) x = area.left + (areaWidth - line.width) / 2;
    else if (format & DT_RIGHT) x = area.right - line.width;
    options.underlines = line.underlines;
    DrawLine(*object, target, line.text, x, y, options);
    y += lineHeight;
  }
  // Includes any vertical offset. The centred example above returns 42 + 16 = 58.
  return y - rect->top;
}

}  // namespace

// Frees the pango description that MeasuredFont stored in the untyped field, if one was made.
FontObject::~FontObject() {
  if (description) pango_font_description_free(static_cast<PangoFontDescription*>(description));
}

// The first call resolves the family and computes the sizes and metrics, then marks the font
// measured. Later calls return at once. The lock is recursive, so callers already holding it can
// call this.
FontObject& MeasuredFont(FontObject& font) {
  std::lock_guard lock(g_textMutex);
  if (font.measured) return font;
  font.family = MatchFamily(platform::Utf16ToUtf8(font.logFont.lfFaceName), font.logFont.lfPitchAndFamily);
  // Negative heights give the character (em) height; positive ones the cell height.
  const LONG requested = font.logFont.lfHeight == 0 ? -12 : font.logFont.lfHeight;
  double em = std::abs(requested);
  // For a positive cell height, the font is probed at a 100-pixel em and scaled in proportion. If
  // the probe gives ascent 90.5 + descent 21.2 = 111.7, a request of 16 gives em = 1600 / 111.7 ≈
  // 14.32.
  if (requested > 0) {
    const PangoFontDescriptionPtr probe(Describe(font, 100));
    double ascent, descent;
    CellMetrics(probe.get(), &ascent, &descent);
    em = requested * 100.0 / std::max(ascent + descent, 1.0);
  }
  auto* description = Describe(font, em);
  double ascent, descent;
  CellMetrics(description, &ascent, &descent);
  font.description = description;
  font.emHeight = static_cast<int>(std::lround(em));
  // The 0.01 slack keeps values a hair above a whole number from rounding up: 12.004 gives 12, not
  // 13.
  font.ascent = static_cast<int>(std::ceil(ascent - 0.01));
  font.descent = static_cast<int>(std::ceil(descent - 0.01));
  // For a positive request, the descent is chosen so that ascent + descent equals it exactly. For
  // example, 16 with ascent 13 gives descent 3.
  if (requested > 0) font.descent = std::max(0, static_cast<int>(requested) - font.ascent);
  const PangoFontMetricsRef metrics(pango_context_get_metrics(ThreadContext(), description, nullptr));
  // Never below 1.
  font.averageWidth = std::max(1, static_cast<int>(std::lround(pango_font_metrics_get_approximate_char_width(metrics.get()) / double(PANGO_SCALE))));
  font.measured = true;
  return font;
}

}  // namespace platform::detail

using namespace platform::detail;

// ---- fonts -----------------------------------------------------------------------------------

HFONT CreateFontIndirectW(const LOGFONTW* logFont) {
  // The LOGFONT is copied into a new shared object and registered as a GDI object, whose handle is
  // returned.
  if (!logFont) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto font = std::make_shared<FontObject>();
  font->logFont = *logFont;
  // Forces a terminator into the last slot, so later reads of the face name stop inside the array.
  font->logFont.lfFaceName[LF_FACESIZE - 1] = 0;
  return reinterpret_cast<HFONT>(AddGdiObject(std::move(font)));
}

HFONT CreateFontIndirectA(const LOGFONTA* logFont) {
  if (!logFont) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  LOGFONTW wide{};
  // Every field before lfFaceName is copied byte for byte, because the two LOGFONT structures have
  // the same layout up to that point.
  std::memcpy(&wide, logFont, offsetof(LOGFONTA, lfFaceName));
  // strnlen stops at 32 bytes, for a face name with no terminator. The name is read as UTF-8.
  const std::string face(logFont->lfFaceName, strnlen(logFont->lfFaceName, LF_FACESIZE));
  std::u16string name = platform::Utf8ToUtf16(face);
  // At most 31 UTF-16 units are kept, leaving room for the terminator.
  if (name.size() >= LF_FACESIZE) name.resize(LF_FACESIZE - 1);
  std::memcpy(wide.lfFaceName, name.c_str(), (name.size() + 1) * sizeof(char16_t));
  return CreateFontIndirectW(&wide);
}

static LOGFONTW MakeLogFont(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                            DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                            DWORD quality, DWORD pitchAndFamily) {
  LOGFONTW font{};
  font.lfHeight = height;
  font.lfWidth = width;
  font.lfEscapement = escapement;
  font.lfOrientation = orientation;
  font.lfWeight = weight;
  // The three flags become exactly 0 or 1. The other values are cut to their low byte.
  font.lfItalic = static_cast<BYTE>(italic != 0);
  font.lfUnderline = static_cast<BYTE>(underline != 0);
  font.lfStrikeOut = static_cast<BYTE>(strikeOut != 0);
  font.lfCharSet = static_cast<BYTE>(charSet);
  font.lfOutPrecision = static_cast<BYTE>(outPrecision);
  font.lfClipPrecision = static_cast<BYTE>(clipPrecision);
  font.lfQuality = static_cast<BYTE>(quality);
  font.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
  return font;
}

HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, LPCWSTR face) {
  LOGFONTW font = MakeLogFont(height, width, escapement, orientation, weight, italic, underline, strikeOut, charSet,
                              outPrecision, clipPrecision, quality, pitchAndFamily);
  // A null face gives an empty name, and MatchFamily then chooses by the pitch and family bits.
  std::u16string name = face ? std::u16string(face) : std::u16string();
  if (name.size() >= LF_FACESIZE) name.resize(LF_FACESIZE - 1);
  std::memcpy(font.lfFaceName, name.c_str(), (name.size() + 1) * sizeof(char16_t));
  return CreateFontIndirectW(&font);
}

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, LPCSTR face) {
  // The face is read as UTF-8 and converted before being handed to the wide version.
  const std::u16string name = platform::Utf8ToUtf16(face ? face : "");
  return CreateFontW(height, width, escapement, orientation, weight, italic, underline, strikeOut, charSet, outPrecision,
                     clipPrecision, quality, pitchAndFamily, name.c_str());
}

// ---- output ----------------------------------------------------------------------------------

static std::string FromWide(LPCWSTR text, int length) {
  if (!text) return {};
  // A negative length means the text is null-terminated. A null text gives an empty string.
  const size_t count = length < 0 ? std::char_traits<char16_t>::length(text) : static_cast<size_t>(length);
  return platform::Utf16ToUtf8(std::u16string_view(text, count));
}

static std::string FromAnsi(LPCSTR text, int length) {
  if (!text) return {};
  return length < 0 ? std::string(text) : std::string(text, static_cast<size_t>(length));
}

// Resolves the DC and its target, applies the current-position mode and the options, and draws one
// line with the DC's text alignment.
static BOOL TextOutUtf8(HDC dc, int x, int y, UINT options, const RECT* rect, const std::string& text) {
  std::lock_guard lock(g_textMutex);
  auto object = GetDc(dc);
  if (!object) return FALSE;
  DrawTarget target(*object);
  if (!target.Valid()) return FALSE;
  DcState& state = object->state;
  // In TA_UPDATECP mode, the given x and y are ignored and drawing starts at the current position.
  if (state.textAlign & TA_UPDATECP) {
    x = state.position.x;
    y = state.position.y;
  }
  LineOptions line;
  line.align = state.textAlign;
  // With ETO_OPAQUE and a rectangle, the rectangle is filled separately and the line's own cell is
  // not painted. Otherwise the background mode decides.
  if (rect && (options & ETO_OPAQUE)) {
    // ETO_OPAQUE fills the rectangle whatever the background mode.
    PaintRegion(target, Region(ToDeviceRect(state, *rect)), ColorPaint(state.bkColor), R2_COPYPEN);
  } else {
    line.opaque = state.bkMode == OPAQUE;
  }
  // ETO_CLIPPED has an effect only when a rectangle is given.
  if (rect && (options & ETO_CLIPPED)) line.clipRect = rect;
  DrawLine(*object, target, text, x, y, line);
  // Only x advances, by the logical width, whatever the escapement.
  if (state.textAlign & TA_UPDATECP) state.position.x += TextWidth(MeasuredFont(*state.font), text);
  return TRUE;
}

BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int length) {
  // Null text with a positive length fails. A negative length is treated as 0, unlike DrawText,
  // where a negative length means null-terminated.
  if (!text && length > 0) return FALSE;
  return TextOutUtf8(dc, x, y, 0, nullptr, FromAnsi(text, std::max(length, 0)));
}

BOOL TextOutW(HDC dc, int x, int y, LPCWSTR text, int length) {
  if (!text && length > 0) return FALSE;
  return TextOutUtf8(dc, x, y, 0, nullptr, FromWide(text, std::max(length, 0)));
}

BOOL ExtTextOutA(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT length, const INT*) {
  // A null text becomes an empty string, so only the background and clip handling take place.
  return TextOutUtf8(dc, x, y, options, rect, FromAnsi(text, static_cast<int>(length)));
}

BOOL ExtTextOutW(HDC dc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT length, const INT*) {
  return TextOutUtf8(dc, x, y, options, rect, FromWide(text, static_cast<int>(length)));
}

int DrawTextA(HDC dc, LPCSTR text, int length, RECT* rect, UINT format) {
  // A negative length means the text is null-terminated.
  return DrawTextUtf8(dc, FromAnsi(text, length), rect, format, nullptr);
}

int DrawTextW(HDC dc, LPCWSTR text, int length, RECT* rect, UINT format) {
  return DrawTextUtf8(dc, FromWide(text, length), rect, format, nullptr);
}

int DrawTextExA(HDC dc, LPSTR text, int length, RECT* rect, UINT format, DRAWTEXTPARAMS* params) {
  // DT_MODIFYSTRING is removed, so the caller's buffer is never written. Only the converted copy
  // is used.
  return DrawTextUtf8(dc, FromAnsi(text, length), rect, format & ~DT_MODIFYSTRING, params);
}

int DrawTextExW(HDC dc, LPWSTR text, int length, RECT* rect, UINT format, DRAWTEXTPARAMS* params) {
  return DrawTextUtf8(dc, FromWide(text, length), rect, format & ~DT_MODIFYSTRING, params);
}

// ---- measurement -----------------------------------------------------------------------------

static BOOL ExtentUtf8(HDC dc, const std::string& text, SIZE* size) {
  std::lock_guard lock(g_textMutex);
  auto object = GetDc(dc);
  if (!object || !size) return FALSE;
  FontObject& font = MeasuredFont(*object->state.font);
  size->cx = TextWidth(font, text);
  // The height is always the font's cell height, even for empty text, whose width is 0.
  size->cy = font.ascent + font.descent;
  return TRUE;
}

BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int length, SIZE* size) {
  if (!text && length > 0) return FALSE;
  return ExtentUtf8(dc, FromAnsi(text, std::max(length, 0)), size);
}

BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int length, SIZE* size) {
  if (!text && length > 0) return FALSE;
  return ExtentUtf8(dc, FromWide(text, std::max(length, 0)), size);
}

// Extents after each unit of `text` (bytes for UTF-8, code units for UTF-16).
static BOOL ExtentEx(HDC dc, const std::string& text, const std::vector<size_t>& unitEnds, int maxExtent, INT* fit, INT* dx,
                     SIZE* size) {
  std::lock_guard lock(g_textMutex);
  auto object = GetDc(dc);
  if (!object) return FALSE;
  FontObject& font = MeasuredFont(*object->state.font);
  LayoutPtr layout = MakeLayout(font, text);
  // The leading edge of each cluster by the byte it starts at, from one walk over the layout:
  // asking for each position apart costs a walk along the line each, which makes a long text
  // quadratic.
  std::vector<int> leading(text.size(), INT_MIN);
  // Each byte that starts a cluster gets that cluster's leading edge. Bytes inside a cluster stay
  // INT_MIN.
  if (!text.empty()) {
    PangoLayoutIter* iter = pango_layout_get_iter(layout.get());
    do {
      const int index = pango_layout_iter_get_index(iter);
      PangoLayoutRun* run = pango_layout_iter_get_run_readonly(iter);
      // `continue` in a do-while still evaluates the loop condition, so a skipped position still
      // moves the iterator on. A null run marks the line's end.
      if (!run || index < 0 || static_cast<size_t>(index) >= text.size() || leading[index] != INT_MIN) continue;
      PangoRectangle logical;
      pango_layout_iter_get_cluster_extents(iter, nullptr, &logical);
      // An odd bidi level means right-to-left, and then the leading edge is the cluster's right
      // side.
      const bool rightToLeft = run->item->analysis.level % 2 != 0;
      leading[index] = PANGO_PIXELS(rightToLeft ? logical.x + logical.width : logical.x);
    } while (pango_layout_iter_next_cluster(iter));
    pango_layout_iter_free(iter);
  }
  int fitted = 0;
  for (size_t i = 0; i < unitEnds.size(); ++i) {
    // The extent after a unit is the leading edge of the next character.
    int extent;
    // A unit that ends the text gets the full width. Otherwise it gets the leading edge of the
    // following byte, or a direct lookup when that byte falls inside a cluster.
    if (unitEnds[i] >= text.size()) {
      extent = LayoutWidth(layout.get());
    } else if (leading[unitEnds[i]] != INT_MIN) {
      extent = leading[unitEnds[i]];
    } else {
      PangoRectangle position;
      pango_layout_index_to_pos(layout.get(), static_cast<int>(unitEnds[i]), &position);
      extent = PANGO_PIXELS(position.x);
    }
    if (dx) dx[i] = extent;
    // Counts only the unbroken run of units from the start that fit. With extents 10, 20 and 35
    // and a maximum of 25, fit is 2.
    if (extent <= maxExtent && fitted == static_cast<int>(i)) ++fitted;
  }
  if (fit) *fit = fitted;
  if (size) {
    size->cx = text.empty() ? 0 : LayoutWidth(layout.get());
    size->cy = font.ascent + font.descent;
  }
  return TRUE;
}

BOOL GetTextExtentExPointA(HDC dc, LPCSTR text, int length, int maxExtent, INT* fit, INT* dx, SIZE* size) {
  if ((!text && length > 0) || length < 0) return FALSE;
  const std::string utf8 = FromAnsi(text, length);
  std::vector<size_t> ends;
  // Every byte of a multi-byte character gets that character's end. In "aé" the ends are {1, 3,
  // 3}, so both bytes of é report the same extent.
  for (size_t i = 0; i < utf8.size(); ++i) {
    // Every byte of a character ends where its character ends.
    size_t start = i;
    while (start > 0 && (static_cast<unsigned char>(utf8[start]) & 0xC0) == 0x80) --start;
    ends.push_back(NextChar(utf8, start));
  }
  return ExtentEx(dc, utf8, ends, maxExtent, fit, dx, size);
}

BOOL GetTextExtentExPointW(HDC dc, LPCWSTR text, int length, int maxExtent, INT* fit, INT* dx, SIZE* size) {
  if ((!text && length > 0) || length < 0) return FALSE;
  std::vector<size_t> ends;
  std::string utf8;
  for (int i = 0; i < length; ++i) {
    // A high surrogate followed by any unit is converted as a pair. Both units then get the same
    // end, so dx has one entry for each UTF-16 unit.
    const bool pair = text[i] >= 0xD800 && text[i] < 0xDC00 && i + 1 < length;
    utf8 += platform::Utf16ToUtf8(std::u16string_view(text + i, pair ? 2 : 1));
    ends.push_back(utf8.size());
    if (pair) {
      ends.push_back(utf8.size());
      ++i;
    }
  }
  return ExtentEx(dc, utf8, ends, maxExtent, fit, dx, size);
}

template <typename Metrics>
static BOOL FillMetrics(HDC dc, Metrics* metrics) {
  // Shared by the A and W versions. The fields common to both structures are filled from the
  // measured font.
  std::lock_guard lock(g_textMutex);
  auto object = GetDc(dc);
  if (!object || !metrics) return FALSE;
  FontObject& font = MeasuredFont(*object->state.font);
  *metrics = Metrics{};
  metrics->tmAscent = font.ascent;
  metrics->tmDescent = font.descent;
  metrics->tmHeight = font.ascent + font.descent;
  // Internal leading is the cell height minus the em. A 19-pixel cell with a 16-pixel em gives 3.
  metrics->tmInternalLeading = std::max(0, metrics->tmHeight - font.emHeight);
  metrics->tmExternalLeading = 0;
  metrics->tmAveCharWidth = font.averageWidth;
  // "W" and "i" are compared to judge whether the font is proportional.
  const int wide = TextWidth(font, "W");
  const int narrow = TextWidth(font, "i");
  // The maximum width is taken as the wider of "W" and "M".
  metrics->tmMaxCharWidth = std::max(wide, TextWidth(font, "M"));
  metrics->tmWeight = font.logFont.lfWeight == FW_DONTCARE ? FW_NORMAL : font.logFont.lfWeight;
  metrics->tmDigitizedAspectX = 96;
  metrics->tmDigitizedAspectY = 96;
  // The character range is always reported as 32..255, whatever the font holds.
  metrics->tmFirstChar = 32;
  metrics->tmLastChar = 255;
  metrics->tmDefaultChar = '?';
  metrics->tmBreakChar = ' ';
  metrics->tmItalic = font.logFont.lfItalic;
  metrics->tmUnderlined = font.logFont.lfUnderline;
  metrics->tmStruckOut = font.logFont.lfStrikeOut;
  // The "fixed pitch" bit is set for variable-pitch fonts, as documented.
  metrics->tmPitchAndFamily = static_cast<BYTE>(TMPF_TRUETYPE | (wide != narrow ? TMPF_FIXED_PITCH : 0) |
                                                (wide != narrow ? FF_SWISS : FF_MODERN));
  metrics->tmCharSet = font.logFont.lfCharSet;
  return TRUE;
}

BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* metrics) { return FillMetrics(dc, metrics); }
BOOL GetTextMetricsW(HDC dc, TEXTMETRICW* metrics) { return FillMetrics(dc, metrics); }

// Each code point is encoded to UTF-8 by hand and measured on its own, costing one layout per
// character. widths must hold last − first + 1 entries.
BOOL GetCharWidth32W(HDC dc, UINT first, UINT last, INT* widths) {
  std::lock_guard lock(g_textMutex);
  auto object = GetDc(dc);
  // An error code is set only when the DC itself is valid.
  if (!object || !widths || last < first || last > 0x10FFFF) {
    if (object) SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  FontObject& font = MeasuredFont(*object->state.font);
  for (UINT c = first; c <= last; ++c) {
      std::string utf8;
    if (c < 0x80) utf8 = std::string(1, static_cast<char>(c));
    else if (c < 0x800) utf8 = {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
    else if (c < 0x10000)
      utf8 = {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
    else
      utf8 = {static_cast<char>(0xF0 | (c >> 18)), static_cast<char>(0x80 | ((c >> 12) & 0x3F)),
              static_cast<char>(0x80 | ((c >> 6) & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
    widths[c - first] = TextWidth(font, utf8);
  }
  return TRUE;
}

// ANSI character codes are those of the code page, Latin-1 compatible up to 255.
BOOL GetCharWidth32A(HDC dc, UINT first, UINT last, INT* widths) { return GetCharWidth32W(dc, first, last, widths); }

// Reports the face name as the program asked for it, not the family chosen by MatchFamily. The
// font is not measured and the text lock is not taken.
int GetTextFaceW(HDC dc, int count, LPWSTR face) {
  auto object = GetDc(dc);
  if (!object) return 0;
  const std::u16string name = object->state.font->logFont.lfFaceName;
  // With no buffer, the length needed including the terminator is returned.
  if (!face) return static_cast<int>(name.size() + 1);
  if (count <= 0) return 0;
  // At most count − 1 units are copied, then a terminator. The count returned leaves out the
  // terminator.
  const size_t copied = std::min<size_t>(name.size(), static_cast<size_t>(count - 1));
  std::memcpy(face, name.data(), copied * sizeof(char16_t));
  face[copied] = 0;
  return static_cast<int>(copied);
}

int GetTextFaceA(HDC dc, int count, LPSTR face) {
  auto object = GetDc(dc);
  if (!object) return 0;
  // The name is converted to UTF-8, so the counts here are in bytes.
  const std::string name = platform::Utf16ToUtf8(object->state.font->logFont.lfFaceName);
  if (!face) return static_cast<int>(name.size() + 1);
  if (count <= 0) return 0;
  const size_t copied = std::min<size_t>(name.size(), static_cast<size_t>(count - 1));
  std::memcpy(face, name.data(), copied);
  face[copied] = 0;
  return static_cast<int>(copied);
}
