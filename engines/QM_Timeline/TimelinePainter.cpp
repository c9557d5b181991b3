/*
 * Draws a timeline window with cairo and Pango from a TimelineLayout that has already placed every
 * tile. PaintTimeline fills the background, then draws the ruler, the track band, the empty-title
 * hint, the clip tiles, the transition tiles over them and the insertion marker, the last three
 * clipped to the track. Colours are looked up by palette index at each draw, so a SetColors change
 * shows on the next paint. When `missing` is given, every clip or transition drawn without a
 * picture is appended to it. ChooseRulerSteps picks the tick spacing and FormatSeconds writes the
 * labels and durations.
 */
#include "engines/QM_Timeline/TimelinePainter.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/gdi/PangoHandles.h"
#include "platform/kernel/Unicode.h"

namespace qmtimeline {

namespace {

constexpr const char* kFontFamily = "DejaVu Sans";
constexpr double kTileRadius = 4.0;
constexpr double kTransitionRadius = 3.0;

void SetColor(cairo_t* cr, int index, double alpha = 1.0) {
  // Palette entries hold 0xRRGGBB with no alpha; the translucency comes only from the `alpha`
  // argument.
  const uint32_t c = PaletteColor(index);
  cairo_set_source_rgba(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0, alpha);
}

void RoundedRect(cairo_t* cr, const Box& b, double r) {
  // The radius is capped at half the shorter side so the corner arcs never cross: a box 6 pixels
  // wide asked for radius 4 gets 3.
  r = std::min({r, b.width / 2, b.height / 2});
  // A new sub-path keeps the first arc from being joined by a line to the current point.
  cairo_new_sub_path(cr);
  cairo_arc(cr, b.x + b.width - r, b.y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, b.x + b.width - r, b.y + b.height - r, r, 0, M_PI / 2);
  cairo_arc(cr, b.x + r, b.y + b.height - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, b.x + r, b.y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

// A soft shadow: a few widening translucent outlines under the tile.
void Shadow(cairo_t* cr, const Box& b, double radius, int size) {
  // Passes go from the widest outline to the narrowest, each shifted a pixel lower; the
  // translucent fills add up, darkest near the tile. With size 3 the last pass is the tile's own
  // box moved down one pixel.
  for (int i = size; i >= 1; --i) {
    Box s{b.x - i + 1, b.y - i + 2, b.width + 2 * i - 2, b.height + 2 * i - 2};
    RoundedRect(cr, s, radius + i);
    SetColor(cr, kTimelineColorShadow, 0.05);
    cairo_fill(cr);
  }
}

// Draws text in the UI font at (x, y) (top-left), cut with an ellipsis to `width`; answers
// the width drawn.
double Text(cairo_t* cr, const std::string& text, double x, double y, double width, double pixels, int color,
            bool bold = false, PangoAlignment align = PANGO_ALIGN_LEFT) {
  // A cell 4 pixels wide or less, or no text, draws nothing and answers 0.
  if (width <= 4 || text.empty()) return 0;
  platform::PangoLayoutRef layout(pango_cairo_create_layout(cr));
  platform::PangoFontDescriptionPtr font(pango_font_description_new());
  pango_font_description_set_family(font.get(), kFontFamily);
  pango_font_description_set_absolute_size(font.get(), pixels * PANGO_SCALE);
  if (bold) pango_font_description_set_weight(font.get(), PANGO_WEIGHT_SEMIBOLD);
  pango_layout_set_font_description(layout.get(), font.get());
  pango_layout_set_text(layout.get(), text.c_str(), int(text.size()));
  // No label needs a million pixels, which Pango's units still hold (a tile of an absurd
  // length is wider).
  pango_layout_set_width(layout.get(), std::min(StripPixel(width), 1 << 20) * PANGO_SCALE);
  // Ellipsizing only takes effect because a layout width was set just above.
  pango_layout_set_ellipsize(layout.get(), PANGO_ELLIPSIZE_END);
  pango_layout_set_alignment(layout.get(), align);
  pango_layout_set_single_paragraph_mode(layout.get(), TRUE);
  SetColor(cr, color);
  cairo_move_to(cr, x, y);
  pango_cairo_show_layout(cr, layout.get());
  // The answer is the drawn layout's pixel width, after any ellipsis.
  int w = 0, h = 0;
  pango_layout_get_pixel_size(layout.get(), &w, &h);
  return w;
}

double TextWidth(cairo_t* cr, const std::string& text, double pixels) {
  // No width is set, so this measures the text's full natural width, with no ellipsis.
  platform::PangoLayoutRef layout(pango_cairo_create_layout(cr));
  platform::PangoFontDescriptionPtr font(pango_font_description_new());
  pango_font_description_set_family(font.get(), kFontFamily);
  pango_font_description_set_absolute_size(font.get(), pixels * PANGO_SCALE);
  pango_layout_set_font_description(layout.get(), font.get());
  pango_layout_set_text(layout.get(), text.c_str(), int(text.size()));
  int w = 0, h = 0;
  pango_layout_get_pixel_size(layout.get(), &w, &h);
  return w;
}

// The part of `box` between x = `margin` and `viewWidth` - `margin`; the box itself when none
// of it is.
Box InView(Box box, double viewWidth, double margin = 0) {
  // Example: a box at x = -100, 300 wide, in a view 150 wide with no margin, becomes x = 0, width
  // 150.
  const double left = std::max(box.x, margin), right = std::min(box.Right(), viewWidth - margin);
  // A box wholly outside the band comes back unchanged, so callers always get an area to draw in.
  if (right <= left) return box;
  box.x = left;
  box.width = right - left;
  return box;
}

// The picture scaled into `box` with its aspect kept, centred on the part of the box in a view
// `viewWidth` wide (a long clip's tile reaches far past the window), clipped to the box.
void DrawPicture(cairo_t* cr, const Picture& picture, const Box& box, double viewWidth) {
  if (picture.width <= 0 || picture.height <= 0 || box.width < 1 || box.height < 1) return;
  // The surface only wraps the picture's pixels with a 4-byte stride for 32-bit ARGB; it must not
  // outlive this call, and the const_cast is needed because cairo reads the data here.
  platform::CairoSurface image(cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(picture.pixels.data())), CAIRO_FORMAT_ARGB32,
      picture.width, picture.height, picture.width * 4));
  // The picture fits the box with its aspect kept: 160×90 into 80×60 takes min(0.5, 0.667) = 0.5,
  // giving 80×45.
  const double scale = std::min(box.width / picture.width, box.height / picture.height);
  const double w = picture.width * scale, h = picture.height * scale;
  const Box shown = InView(box, viewWidth);
  // The picture is centred on the visible part of the tile, then clamped to stay inside the box;
  // since w never exceeds the box width, the clamp's bounds stay ordered.
  const double left = std::clamp(shown.x + (shown.width - w) / 2, box.x, box.Right() - w);
  cairo_save(cr);
  RoundedRect(cr, box, 2);
  cairo_clip(cr);
  cairo_translate(cr, left, box.y + (box.height - h) / 2);
  cairo_scale(cr, scale, scale);
  cairo_set_source_surface(cr, image.get(), 0, 0);
  // The GOOD filter smooths the downscaled picture.
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_paint(cr);
  cairo_restore(cr);
}

// A film frame: a rounded frame with sprocket holes along its top and bottom.
void FilmGlyph(cairo_t* cr, const Box& area) {
  // The frame is at most 60% of the area's height and 40 pixels, and at most 80% of its width and
  // 1.4 times its own height; anything under 6 pixels is skipped.
  const double h = std::min(area.height * 0.6, 40.0), w = std::min(area.width * 0.8, h * 1.4);
  if (w < 6 || h < 6) return;
  const Box frame{area.x + (area.width - w) / 2, area.y + (area.height - h) / 2, w, h};
  SetColor(cr, kTimelineColorGlyph);
  cairo_set_line_width(cr, 1.5);
  RoundedRect(cr, frame, 3);
  cairo_stroke(cr);
  // Holes are an eighth of the frame height (at least 2 pixels), spaced one hole apart, and stop
  // short of the right edge.
  const double hole = std::max(2.0, h / 8);
  for (double x = frame.x + hole; x + hole < frame.Right() - hole / 2; x += hole * 2) {
    cairo_rectangle(cr, x, frame.y + hole * 0.6, hole, hole);
    cairo_rectangle(cr, x, frame.Bottom() - hole * 1.6, hole, hole);
  }
  // One fill covers all the hole rectangles queued by the loop.
  cairo_fill(cr);
  cairo_rectangle(cr, frame.x + w * 0.2, frame.y + h * 0.32, w * 0.6, h * 0.36);
  cairo_stroke(cr);
}

// Two overlapping squares: a transition without a picture.
void TransitionGlyph(cairo_t* cr, const Box& area) {
  // Each square takes 42% of the area's side; the second is filled with the surface colour before
  // it is stroked, so it hides the part of the first it overlaps.
  const double s = area.width * 0.42;
  SetColor(cr, kTimelineColorGlyph);
  cairo_set_line_width(cr, 1.5);
  RoundedRect(cr, {area.x + area.width * 0.18, area.y + area.height * 0.18, s, s}, 2);
  cairo_stroke(cr);
  RoundedRect(cr, {area.x + area.width * 0.40, area.y + area.height * 0.40, s, s}, 2);
  SetColor(cr, kTimelineColorSurface);
  cairo_fill_preserve(cr);
  SetColor(cr, kTimelineColorGlyph);
  cairo_stroke(cr);
}

void Outline(cairo_t* cr, const Box& b, double radius, int color, double width) {
  // The path is grown by half the line width, so the stroke's inner edge lies on the tile's edge
  // and the outline sits wholly outside it.
  Box o{b.x - width / 2, b.y - width / 2, b.width + width, b.height + width};
  RoundedRect(cr, o, radius + width / 2);
  SetColor(cr, color);
  cairo_set_line_width(cr, width);
  cairo_stroke(cr);
}

void PaintRuler(cairo_t* cr, const TimelineLayout& layout, const Metrics& metrics, const PaintState& state) {
  const Box& r = layout.ruler;
  cairo_rectangle(cr, r.x, r.y, r.width, r.height);
  SetColor(cr, kTimelineColorRuler);
  cairo_fill(cr);
  cairo_rectangle(cr, r.x, r.Bottom() - 1, r.width, 1);
  SetColor(cr, kTimelineColorBorder);
  cairo_fill(cr);

  const RulerSteps steps = ChooseRulerSteps(metrics.PixelsPerSecond(), metrics.minTickSpacing);
  const double minor = steps.major / steps.minorPerMajor;
  // The first tick falls at or just before the left edge and never before time 0: a left edge at
  // 7.3 s with 2 s minors starts at 6 s.
  const double first = std::max(0.0, std::floor(layout.XToTime(0) / minor) * minor);
  // One minor step past the right edge, so a tick cut by the edge is still drawn.
  const double last = layout.XToTime(state.width) + minor;
  const double label = std::clamp(r.height * 0.42, 8.0, 13.0);
  cairo_set_line_width(cr, 1);
  // Ticks are counted by integer index, so i % minorPerMajor finds the major ticks exactly, with
  // no floating-point remainder.
  for (long i = std::lround(first / minor);; ++i) {
    const double t = i * minor;
    if (t > last) break;
    // Flooring and adding half a pixel centres the 1-pixel line on a pixel, so it stays sharp.
    const double x = std::floor(layout.TimeToX(t)) + 0.5;
    const bool major = i % steps.minorPerMajor == 0;
    const double tick = major ? r.height * 0.45 : r.height * 0.2;
    SetColor(cr, major ? kTimelineColorSecondaryText : kTimelineColorBorder);
    cairo_move_to(cr, x, r.Bottom() - 1);
    cairo_line_to(cr, x, r.Bottom() - 1 - tick);
    cairo_stroke(cr);
    if (major) Text(cr, FormatSeconds(t), x + 3, r.y + 2, 80, label, kTimelineColorSecondaryText);
  }
}

void PaintClip(cairo_t* cr, const TimelineLayout& layout, const Metrics& metrics, const Tile& tile,
               const PaintState& state, std::vector<std::shared_ptr<Element>>* missing) {
  const Element& clip = *tile.element;
  const Box& b = tile.box;
  // The clip being dragged is drawn with a translucent surface.
  const bool moving = state.dragged == &clip;
  Shadow(cr, b, kTileRadius, metrics.shadowSize);
  RoundedRect(cr, b, kTileRadius);
  SetColor(cr, kTimelineColorSurface, moving ? 0.6 : 1.0);
  cairo_fill_preserve(cr);
  SetColor(cr, kTimelineColorBorder);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);

  const Box picture = layout.PictureBox(tile);
  if (clip.picture) {
    DrawPicture(cr, *clip.picture, picture, state.width);
  } else {
    FilmGlyph(cr, InView(picture, state.width));
    if (missing) missing->push_back(tile.element);
  }
  // Label strip: the name on the left, the duration on the right, of the part in view; a strip
  // too narrow for both gives the name all of it.
  const Box label = InView(layout.LabelBox(tile), state.width, 6);
  // Label text is 62% of the strip height, held to 8..13 pixels; the default 18-pixel strip gives
  // about 11.2.
  const double textSize = std::clamp(metrics.labelHeight * 0.62, 8.0, 13.0);
  // Text is centred vertically on the assumption that a line is 1.25 times the font size.
  const double y = label.y + (label.height - textSize * 1.25) / 2;
  const std::string duration = FormatSeconds(clip.Length());
  double durationWidth = TextWidth(cr, duration, textSize) + 6;
  // The duration is only shown when it takes less than half the strip; otherwise durationWidth
  // becomes 0 and the name gets the whole width. Example: on a 100-pixel strip, a 30-pixel "1:05"
  // plus 6 is 36, and 72 < 100, so it shows.
  if (2 * durationWidth < label.width)
    Text(cr, duration, label.Right() - durationWidth + 6, y, durationWidth, textSize, kTimelineColorSecondaryText);
  else
    durationWidth = 0;
  Text(cr, platform::Utf16ToUtf8(clip.label), label.x, y, label.width - durationWidth, textSize, kTimelineColorText,
       true);

  // Selection wins over hover: a selected tile never shows the hover outline.
  if (clip.selected) Outline(cr, b, kTileRadius, kTimelineColorAccent, metrics.selectionWidth);
  else if (state.hover == &clip) Outline(cr, b, kTileRadius, kTimelineColorHover, 1.5);
}

void PaintTransition(cairo_t* cr, const Metrics& metrics, const Tile& tile, const PaintState& state,
                     std::vector<std::shared_ptr<Element>>* missing) {
  const Element& transition = *tile.element;
  const Box& b = tile.box;
  // A transition's shadow is one step smaller than a clip's, but at least 1.
  Shadow(cr, b, kTransitionRadius, std::max(1, metrics.shadowSize - 1));
  RoundedRect(cr, b, kTransitionRadius);
  SetColor(cr, kTimelineColorSurface);
  cairo_fill_preserve(cr);
  SetColor(cr, kTimelineColorBorder);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  // The picture or glyph sits 3 pixels inside the tile's border.
  const Box inner{b.x + 3, b.y + 3, b.width - 6, b.height - 6};
  if (transition.picture) {
    DrawPicture(cr, *transition.picture, inner, state.width);
  } else {
    TransitionGlyph(cr, inner);
    if (missing) missing->push_back(tile.element);
  }
  if (transition.selected) Outline(cr, b, kTransitionRadius, kTimelineColorAccent, metrics.selectionWidth);
  else if (state.hover == &transition) Outline(cr, b, kTransitionRadius, kTimelineColorHover, 1.5);
}

void PaintMarker(cairo_t* cr, const TimelineLayout& layout, int join) {
  // A negative or past-the-end join draws no marker.
  if (join < 0 || join >= int(layout.joins.size())) return;
  const double x = std::round(layout.joins[join]);
  const Box& t = layout.track;
  SetColor(cr, kTimelineColorAccent);
  cairo_rectangle(cr, x - 1, t.y + 2, 2, t.height - 4);
  cairo_fill(cr);
  // A small triangle sits at each end of the bar, each pointing into the track.
  for (double y : {t.y + 2, t.Bottom() - 2}) {
    const double dir = y < t.y + t.height / 2 ? 1 : -1;
    cairo_move_to(cr, x - 5, y);
    cairo_line_to(cr, x + 5, y);
    cairo_line_to(cr, x, y + dir * 6);
    cairo_close_path(cr);
    cairo_fill(cr);
  }
}

}  // namespace

RulerSteps ChooseRulerSteps(double pixelsPerSecond, int minSpacing) {
  // Major tick steps in seconds, from half a second to an hour.
  static const double ladder[] = {0.5, 1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600};
  RulerSteps steps;
  steps.major = ladder[std::size(ladder) - 1];
  for (double step : ladder) {
    // The major step is the first that spans four times the minimum spacing, or an hour when none
    // does. At zoom 100 (30 px/s) with spacing 22, 88 pixels are needed: 2 s gives 60 and 5 s
    // gives 150, so the major step is 5 s.
    if (step * pixelsPerSecond >= minSpacing * 4.0) {
      steps.major = step;
      break;
    }
  }
  // As many minor ticks as fit, among divisions that give round times.
  steps.minorPerMajor = 1;
  // Divisions are tried from the most to the fewest. For a 5 s major, 10 parts give 0.5 s, which
  // is 15 px and too close; 6 parts give 0.833 s, which is not a multiple of half a second; 5
  // parts give 1 s, which is 30 px, and are taken.
  for (int parts : {10, 6, 5, 4, 2}) {
    const double minor = steps.major / parts;
    // A minor step is only taken when it is a whole multiple of half a second; when none
    // qualifies, minorPerMajor stays 1 and every tick is major.
    if (minor * pixelsPerSecond >= minSpacing && std::abs(minor * 2 - std::round(minor * 2)) < 1e-9) {
      steps.minorPerMajor = parts;
      break;
    }
  }
  return steps;
}

std::string FormatSeconds(double seconds) {
  // Half seconds round up and negative times show as 0: 65.4 gives "1:05", and 3725 gives
  // "1:02:05".
  const long total = std::max(0L, std::lround(std::floor(seconds + 0.5)));
  const long h = total / 3600, m = (total / 60) % 60, s = total % 60;
  char text[32];
  if (h > 0) std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", h, m, s);
  else std::snprintf(text, sizeof text, "%ld:%02ld", m, s);
  return text;
}

void PaintTimeline(cairo_t* cr, const TimelineLayout& layout, const Metrics& metrics, const PaintState& state,
                   std::vector<std::shared_ptr<Element>>* missing) {
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_GOOD);
  SetColor(cr, kTimelineColorWindow);
  // The window colour covers the whole surface, so nothing from an earlier paint remains.
  cairo_paint(cr);
  PaintRuler(cr, layout, metrics, state);

  const Box& t = layout.track;
  // The track band is inset 4 pixels on each side.
  RoundedRect(cr, {t.x + 4, t.y, t.width - 8, t.height}, kTileRadius);
  SetColor(cr, kTimelineColorTrack);
  cairo_fill(cr);

  if (layout.clips.empty()) {
    const double size = metrics.hintTextSize;
    Text(cr, platform::Utf16ToUtf8(EmptyHint()), t.x + 16, t.y + (t.height - size * 1.3) / 2, t.width - 32, size,
         kTimelineColorSecondaryText, false, PANGO_ALIGN_CENTER);
  }
  // The clip keeps tiles, shadows and the marker inside the track band, out of the ruler.
  cairo_save(cr);
  cairo_rectangle(cr, t.x, t.y, t.width, t.height);
  cairo_clip(cr);
  for (const Tile& tile : layout.clips) {
    // Tiles wholly out of view are skipped, with 8 pixels of slack so the shadows and outlines of
    // tiles at the edge are still drawn.
    if (tile.box.Right() < -8 || tile.box.x > state.width + 8) continue;
    PaintClip(cr, layout, metrics, tile, state, missing);
  }
  // Transitions are painted after the clips so they lie over them, matching HitTest, which tries
  // transitions first.
  for (const Tile& tile : layout.transitions) {
    if (tile.box.Right() < -8 || tile.box.x > state.width + 8) continue;
    PaintTransition(cr, metrics, tile, state, missing);
  }
  // The insertion marker goes last, on top of every tile.
  PaintMarker(cr, layout, state.insertMarker);
  cairo_restore(cr);
}

}  // namespace qmtimeline
