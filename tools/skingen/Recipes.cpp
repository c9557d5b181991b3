/*
 * Renders one state of one skin part with cairo, choosing the drawing by the part's recipe name.
 * DrawState builds a Painter for the part and state index. It then hands the work to a Painter
 * method, to DrawDialogGlyph, or to DrawSmallWindowState, and throws a ManifestError carrying the
 * part's manifest line when none takes the recipe. Painter methods look up colours and metrics by
 * name in the Manifest and read the part's arguments. They map the state name to a Look and share
 * helpers for bordered bodies, focus rings, faded disabled states and stroked glyphs. The wordmark
 * face is found with fontconfig and loaded with FreeType for the splash wordmark and the letter
 * glyphs.
 */
#include "tools/skingen/Recipes.h"

#include "tools/skingen/DialogRecipes.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <functional>
#include <memory>

namespace skingen {

namespace {

// All cairo_arc angles below are in radians, measured clockwise because cairo's y axis points
// down.
constexpr double kPi = 3.14159265358979323846;

// What a state shows, from its name in the manifest.
enum class Look { Normal, Hot, Pressed, Disabled, Focused };

// Holds the context and the part for one DrawState call. Every method draws into cr inside the
// part's own box of w by h pixels and looks up colours and metrics by name through the manifest.
// Fail turns a bad argument or state into a ManifestError tied to the part's manifest line.
class Painter {
 public:
  // part.states.at(state) throws std::out_of_range for an index past the part's states. stateName
  // refers into part, so a Painter must not outlive the PartSpec it was built from.
  Painter(cairo_t* cr, const Manifest& manifest, const PartSpec& part, size_t state)
      : cr(cr), m(manifest), part(part), stateName(part.states.at(state)), w(part.width), h(part.height) {}

  cairo_t* cr;
  const Manifest& m;
  const PartSpec& part;
  const std::string& stateName;
  const double w, h;

  // Declared noreturn, so a method can call it as its last statement without returning a value;
  // the message is prefixed with the part's manifest line.
  [[noreturn]] void Fail(const std::string& message) const {
    throw ManifestError("line " + std::to_string(part.line) + ": " + message);
  }

  // Matches the state name exactly against the five names and fails, naming the recipe, for any
  // other name. Recipes whose states use other names (Bar, TabFace, WindowFrame) read stateName
  // directly and never call this.
  Look StateLook() const {
    static const std::pair<const char*, Look> kLooks[] = {
        {"normal", Look::Normal}, {"hot", Look::Hot}, {"pressed", Look::Pressed},
        {"disabled", Look::Disabled}, {"focused", Look::Focused}};
    for (const auto& [name, look] : kLooks) {
      if (stateName == name) return look;
    }
    // Reached only when no name matched; Fail throws, so the function needs no return after the
    // loop.
    Fail("recipe " + part.draw + " has no state \"" + stateName + "\"");
  }

  double Metric(const char* name) const { return m.Metric(name); }
  double Stroke() const { return Metric("stroke"); }

  // The opacity multiplies the colour's own alpha, e.g. a colour with alpha 0.8 at opacity 0.35 is
  // set at 0.28.
  void Source(const std::string& name, double opacity = 1) const {
    const Rgba& c = m.Color(name);
    cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a * opacity);
  }

  // A rectangle with rounded corners (radii top-left, top-right, bottom-right, bottom-left).
  void Rounded(double x, double y, double rw, double rh, double tl, double tr, double br, double bl) const {
    RoundedRectPath(cr, x, y, rw, rh, tl, tr, br, bl);
  }
  void Rounded(double x, double y, double rw, double rh, double r) const { RoundedRectPath(cr, x, y, rw, rh, r); }

  // A body with a one-pixel border: the border colour fills the shape, the fill its inside.
  void Body(double x, double y, double bw, double bh, double r, const std::string& fill, const std::string& border) const {
    // The save keeps the even-odd rule from leaking into later drawing.
    cairo_save(cr);
    // With the even-odd rule, the two nested rounded rectangles placed in one path fill only the
    // one-pixel band between them, which is the border.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_new_path(cr);
    Rounded(x, y, bw, bh, r);
    // The inner radius is one less so the border keeps an even width round the corners, clamped at
    // 0 so a square body (r 0) still gets a valid path; e.g. r 4 gives an inner radius of 3.
    Rounded(x + 1, y + 1, bw - 2, bh - 2, std::max(0.0, r - 1));
    Source(border);
    cairo_fill(cr);
    cairo_restore(cr);
    // An empty fill name leaves the inside clear, which the band and flat button looks and
    // GroupBox rely on.
    if (!fill.empty()) {
      cairo_new_path(cr);
      Rounded(x + 1, y + 1, bw - 2, bh - 2, std::max(0.0, r - 1));
      Source(fill);
      cairo_fill(cr);
    }
  }

  // The focus ring: a band of the focus colour along the edge, the body drawn inside it.
  void FocusRing(double r) const {
    // The ring width comes from the manifest. ByLook later draws the body inset by this same
    // amount, so the body sits exactly inside the band.
    const double ring = Metric("focus-ring");
    cairo_save(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_new_path(cr);
    // The outer edge takes radius r + ring/2, so the band's curve stays roughly even round the
    // corners; e.g. ring 2 and r 4 give an outer radius of 5 and an inner rectangle at (2, 2) of
    // radius 4.
    Rounded(0, 0, w, h, r + ring / 2);
    Rounded(ring, ring, w - 2 * ring, h - 2 * ring, r);
    Source("focus");
    cairo_fill(cr);
    cairo_restore(cr);
  }

  // Draws `draw` at the disabled opacity.
  void Faded(const std::function<void()>& draw) const {
    // The pieces are first drawn into an offscreen group and then painted once at the reduced
    // alpha, so overlapping pieces do not darken where they overlap.
    cairo_push_group(cr);
    draw();
    cairo_pop_group_to_source(cr);
    // The metric is a percentage; e.g. 40 paints the group at alpha 0.4.
    cairo_paint_with_alpha(cr, Metric("disabled-opacity") / 100.0);
  }

  // A stroked polyline in the glyph stroke.
  void Lines(std::initializer_list<std::pair<double, double>> points, const std::string& color, double opacity = 1) const {
    cairo_new_path(cr);
    bool first = true;
    for (const auto& [x, y] : points) {
      // The first point starts the path and the rest extend it; a list of one point strokes
      // nothing visible beyond a round cap dot.
      first ? cairo_move_to(cr, x, y) : cairo_line_to(cr, x, y);
      first = false;
    }
    cairo_set_line_width(cr, Stroke());
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    Source(color, opacity);
    cairo_stroke(cr);
  }

  // The clip editor's transport and picture glyphs, drawn in a 16-pixel box at (x, y). False
  // for a shape that is not one of them.
  bool EditorGlyph(const std::string& shape, double x, double y, const std::string& color) const {
    // The save and restore undo the translation, so every shape below is laid out in a 16 by 16
    // box whose origin is (x, y). An unknown name draws nothing and returns false, so Glyph can
    // try the next set.
    cairo_save(cr);
    cairo_translate(cr, x, y);
    bool known = true;
    if (shape == "next-frame") {
      Filled({{3.5, 3.5}, {9.5, 8}, {3.5, 12.5}}, color);
      Lines({{12.25, 3.5}, {12.25, 12.5}}, color);
    } else if (shape == "play-section") {
      Lines({{1.75, 2.75}, {1.75, 13.25}}, color);
      Lines({{14.25, 2.75}, {14.25, 13.25}}, color);
      Filled({{5.75, 4.5}, {11.25, 8}, {5.75, 11.5}}, color);
    } else if (shape == "cut-start" || shape == "cut-end") {
      const bool start = shape == "cut-start";
      // The two shapes mirror each other about x = 8. cut-start puts its upright at 4.25 with the
      // feet reaching right to 7.25; cut-end puts its upright at 11.75 with the feet reaching left
      // to 8.75.
      const double bar = start ? 4.25 : 11.75, foot = start ? 7.25 : 8.75;
      Lines({{foot, 2.75}, {bar, 2.75}, {bar, 13.25}, {foot, 13.25}}, color);
      const double tip = start ? 13.5 : 2.5;
      Lines({{8, 8}, {tip, 8}}, color);
      // The barbs sit 2.5 units behind the tip, toward the centre, so the arrow points away from
      // the bracket's upright.
      Lines({{tip + (start ? -2.5 : 2.5), 5.5}, {tip, 8}, {tip + (start ? -2.5 : 2.5), 10.5}}, color);
    } else if (shape == "flip-horizontal") {
      Lines({{8, 1.75}, {8, 14.25}}, color, 0.6);
      Filled({{6, 4}, {6, 12}, {1.75, 12}}, color);
      Lines({{10, 4}, {10, 12}, {14.25, 12}, {10, 4}}, color);
    } else if (shape == "flip-vertical") {
      Lines({{1.75, 8}, {14.25, 8}}, color, 0.6);
      Filled({{4, 6}, {12, 6}, {12, 1.75}}, color);
      Lines({{4, 10}, {12, 10}, {12, 14.25}, {4, 10}}, color);
    } else if (shape == "reset") {
      cairo_new_path(cr);
      // The arc runs clockwise from -0.85π to 0.75π and leaves an open gap at the upper left,
      // where the filled arrowhead drawn next sits.
      cairo_arc(cr, 8, 8.5, 5.25, -kPi * 0.85, kPi * 0.75);
      cairo_set_line_width(cr, Stroke());
      cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
      Source(color);
      cairo_stroke(cr);
      Filled({{1.5, 2.5}, {6.25, 3.5}, {2.75, 7}}, color);
    } else if (shape == "volume" || shape == "muted") {
      Filled({{1.75, 6}, {4.5, 6}, {8.25, 2.75}, {8.25, 13.25}, {4.5, 10}, {1.75, 10}}, color);
      if (shape == "volume") {
        cairo_new_path(cr);
        cairo_arc(cr, 8.25, 8, 3.25, -kPi / 3.2, kPi / 3.2);
        // Starting a new sub-path keeps cairo from joining the end of the inner arc to the start
        // of the outer one with a straight line.
        cairo_new_sub_path(cr);
        cairo_arc(cr, 8.25, 8, 6, -kPi / 3.2, kPi / 3.2);
        cairo_set_line_width(cr, Stroke());
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        Source(color);
        cairo_stroke(cr);
      } else {
        Lines({{10.5, 5.75}, {14.5, 10.25}}, color);
        Lines({{14.5, 5.75}, {10.5, 10.25}}, color);
      }
    } else {
      known = false;
    }
    cairo_restore(cr);
    return known;
  }

  // A vector glyph centred in (x, y, gw, gh).
  void Glyph(const std::string& shape, double x, double y, double gw, double gh, const std::string& color) const {
    // Editor glyphs are tried first in a 16-pixel box centred in the given area; e.g. gw 24 puts
    // the box 4 pixels in. The scalable shapes come next, and command glyphs last.
    if (EditorGlyph(shape, x + (gw - 16) / 2, y + (gh - 16) / 2, color)) return;
    const double cx = x + gw / 2, cy = y + gh / 2;
    if (shape == "chevron-down" || shape == "chevron-up") {
      // The half width is the smaller of gw and twice gh, halved, less half a stroke and 0.5, so
      // the round caps stay inside the box. E.g. 16 by 16 with stroke 1.5 gives 8 - 0.75 - 0.5 =
      // 6.75 and a half height of 3.375. s flips the chevron upward for chevron-up.
      const double hw = std::min(gw, gh * 2) / 2 - Stroke() / 2 - 0.5, hh = hw / 2;
      const double s = shape == "chevron-down" ? 1 : -1;
      Lines({{cx - hw, cy - s * hh}, {cx, cy + s * hh}, {cx + hw, cy - s * hh}}, color);
    } else if (shape == "chevron-left" || shape == "chevron-right") {
      // Same sizing as the vertical chevrons with the axes swapped; s is -1 for chevron-left so
      // the point faces left.
      const double hh = std::min(gh, gw * 2) / 2 - Stroke() / 2 - 0.5, hw = hh / 2;
      const double s = shape == "chevron-right" ? 1 : -1;
      Lines({{cx - s * hw, cy - hh}, {cx + s * hw, cy}, {cx - s * hw, cy + hh}}, color);
    } else if (shape == "ellipsis") {
      for (int i = -1; i <= 1; ++i) {
        cairo_new_path(cr);
        cairo_arc(cr, cx + i * 4.0, cy, 1.25, 0, 2 * kPi);
        Source(color);
        cairo_fill(cr);
      }
    } else if (shape == "folder") {
      const double l = x + 1.75, t = y + 2.75, r = x + gw - 1.75, b = y + gh - 2.75;
      Lines({{l, b}, {l, t}, {l + 4, t}, {l + 5.5, t + 1.5}, {r, t + 1.5}, {r, b}, {l, b}}, color);
    } else if (shape == "plus") {
      // The arm is half the shorter side less 3, e.g. 5 in a 16-pixel box.
      const double a = std::min(gw, gh) / 2 - 3;
      Lines({{cx - a, cy}, {cx + a, cy}}, color);
      Lines({{cx, cy - a}, {cx, cy + a}}, color);
    } else if (shape == "play") {
      const double a = std::min(gw, gh) / 2 - 2.5;
      cairo_new_path(cr);
      cairo_move_to(cr, cx - a * 0.7, cy - a);
      cairo_line_to(cr, cx + a, cy);
      cairo_line_to(cr, cx - a * 0.7, cy + a);
      cairo_close_path(cr);
      Source(color);
      cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
      cairo_set_line_width(cr, Stroke());
      // Filling and then stroking the same closed path with round joins grows the triangle by half
      // a stroke and rounds its corners.
      cairo_fill_preserve(cr);
      cairo_stroke(cr);
    } else if (shape == "pause") {
      const double a = std::min(gw, gh) / 2 - 2.5;
      // Each bar is 0.5a wide, so the bars span -0.75a to -0.25a and 0.25a to 0.75a, which centres
      // them with a 0.5a gap.
      for (double bx : {cx - a * 0.75, cx + a * 0.25}) {
        cairo_new_path(cr);
        Rounded(bx, cy - a, a * 0.5, 2 * a, 0.75);
        Source(color);
        cairo_fill(cr);
      }
    } else if (shape == "minimize") {
      Lines({{cx - 4.5, cy + 0.25}, {cx + 4.5, cy + 0.25}}, color);
    } else if (shape == "maximize") {
      cairo_new_path(cr);
      Rounded(cx - 4.25, cy - 4.25, 8.5, 8.5, 1);
      cairo_set_line_width(cr, Stroke());
      Source(color);
      cairo_stroke(cr);
    } else if (shape == "restore") {
      cairo_new_path(cr);
      Rounded(cx - 4.25, cy - 2.25, 6.5, 6.5, 1);
      cairo_set_line_width(cr, Stroke());
      Source(color);
      cairo_stroke(cr);
      Lines({{cx - 2.25, cy - 4.25}, {cx + 3.25, cy - 4.25}, {cx + 4.25, cy - 3.25}, {cx + 4.25, cy + 2.25}}, color);
    } else if (shape == "close") {
      Lines({{cx - 4, cy - 4}, {cx + 4, cy + 4}}, color);
      Lines({{cx + 4, cy - 4}, {cx - 4, cy + 4}}, color);
    } else if (shape == "sizegrip") {
      // Two diagonal strokes at distances 3 and 7 from the bottom-right corner, inset 1.5 so the
      // round caps stay in the box.
      for (double d : {3.0, 7.0}) Lines({{x + gw - 1.5, y + gh - 1.5 - d}, {x + gw - 1.5 - d, y + gh - 1.5}}, color);
    } else if (shape == "grip-h" || shape == "grip-v") {
      for (int i = -1; i <= 1; ++i) {
        // grip-v stacks three short horizontal ticks 2 pixels apart; grip-h sets three vertical
        // ticks side by side.
        if (shape == "grip-v") {
          Lines({{cx - 1.5, cy + i * 2.0}, {cx + 1.5, cy + i * 2.0}}, color);
        } else {
          Lines({{cx + i * 2.0, cy - 1.5}, {cx + i * 2.0, cy + 1.5}}, color);
        }
      }
    } else if (shape == "check") {
      Lines({{x + gw * 0.25, cy + 0.25}, {x + gw * 0.43, cy + gh * 0.2}, {x + gw * 0.76, cy - gh * 0.2}}, color);
    } else if (!CommandGlyph(shape, x + (gw - 16) / 2, y + (gh - 16) / 2, color)) {
      Fail("unknown glyph shape \"" + shape + "\"");
    }
  }

  // A closed polygon, filled.
  void Filled(std::initializer_list<std::pair<double, double>> points, const std::string& color) const {
    cairo_new_path(cr);
    // A line_to with no current point acts as a move_to, so the first point starts the polygon.
    for (const auto& [px, py] : points) cairo_line_to(cr, px, py);
    cairo_close_path(cr);
    Source(color);
    cairo_set_line_width(cr, 1);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    // The fill is followed by a 1-pixel stroke of the same path with round joins, which grows the
    // polygon by half a pixel and softens its corners.
    cairo_fill_preserve(cr);
    cairo_stroke(cr);
  }

  // A rounded rectangle outline in the glyph stroke width.
  void StrokedRect(double x, double y, double rw, double rh, double r, const std::string& color) const {
    cairo_new_path(cr);
    Rounded(x, y, rw, rh, r);
    cairo_set_line_width(cr, Stroke());
    Source(color);
    cairo_stroke(cr);
  }

  // A letter of the text-style buttons in the wordmark's bold face, centred on (cx, cy);
  // `slant` leans it as italics do.
  void Letter(const char* text, double cx, double cy, double size, double slant, const std::string& color) const {
    cairo_save(cr);
    // UseWordmarkFont sets the face and a plain size. The font matrix set next replaces that size
    // and adds the slant.
    UseWordmarkFont(cr, size);
    cairo_matrix_t matrix;
    // xy = -slant*size shears x by -slant times the glyph's y. Points above the baseline have
    // negative y, so they move right; e.g. slant 0.25 at size 13 moves a point 10 units up by 2.5
    // units.
    cairo_matrix_init(&matrix, size, 0, -slant * size, size, 0, 0);
    cairo_set_font_matrix(cr, &matrix);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, text, &extents);
    // Centres the ink box of the letter on (cx, cy), not its advance, so letters of any width sit
    // in the middle of the box.
    cairo_move_to(cr, cx - extents.x_bearing - extents.width / 2, cy - extents.y_bearing - extents.height / 2);
    Source(color);
    cairo_show_text(cr, text);
    cairo_restore(cr);
  }

  // The main window's command glyphs, drawn in a 16-pixel box at (x, y). False for a shape
  // that is not one of them.
  bool CommandGlyph(const std::string& shape, double x, double y, const std::string& color) const {
    // The same translated 16-unit box convention as EditorGlyph, with the save and restore undoing
    // the translation.
    cairo_save(cr);
    cairo_translate(cr, x, y);
    bool known = true;
    if (shape == "stop") {
      cairo_new_path(cr);
      Rounded(3.5, 3.5, 9, 9, 1.5);
      Source(color);
      cairo_fill(cr);
    } else if (shape == "camera") {
      StrokedRect(1.75, 4.75, 12.5, 9, 2, color);
      Lines({{5, 4.75}, {6.25, 2.75}, {9.75, 2.75}, {11, 4.75}}, color);
      cairo_new_path(cr);
      cairo_arc(cr, 8, 9.25, 2.5, 0, 2 * kPi);
      cairo_set_line_width(cr, Stroke());
      // The stroke uses the source that StrokedRect and Lines already set to color.
      cairo_stroke(cr);
    } else if (shape == "folder-open") {
      Lines({{1.75, 13.25}, {1.75, 2.75}, {5.75, 2.75}, {7.25, 4.25}, {12.25, 4.25}, {12.25, 6.75}}, color);
      Lines({{1.75, 13.25}, {4, 6.75}, {14.5, 6.75}, {12.25, 13.25}, {1.75, 13.25}}, color);
    } else if (shape == "full-screen") {
      Lines({{1.75, 5.75}, {1.75, 1.75}, {5.75, 1.75}}, color);
      Lines({{10.25, 1.75}, {14.25, 1.75}, {14.25, 5.75}}, color);
      Lines({{14.25, 10.25}, {14.25, 14.25}, {10.25, 14.25}}, color);
      Lines({{5.75, 14.25}, {1.75, 14.25}, {1.75, 10.25}}, color);
    } else if (shape == "title-add" || shape == "clip-remove") {
      StrokedRect(1.75, 1.75, 9, 7, 1.5, color);
      Lines({{8.5, 11.5}, {14.5, 11.5}}, color);
      if (shape == "title-add") Lines({{11.5, 8.5}, {11.5, 14.5}}, color);
    } else if (shape == "trash") {
      Lines({{2.25, 4}, {13.75, 4}}, color);
      Lines({{6, 4}, {6.5, 1.75}, {9.5, 1.75}, {10, 4}}, color);
      Lines({{3.75, 4}, {4.75, 14.25}, {11.25, 14.25}, {12.25, 4}}, color);
      Lines({{6.75, 7}, {6.75, 11.25}}, color);
      Lines({{9.25, 7}, {9.25, 11.25}}, color);
    } else if (shape == "title-play") {
      StrokedRect(1.75, 2.75, 12.5, 10.5, 2, color);
      Filled({{6.5, 5.5}, {11, 8}, {6.5, 10.5}}, color);
    } else if (shape == "clip-clear") {
      Lines({{3.75, 3.75}, {3.75, 1.75}, {11.75, 1.75}, {11.75, 7.75}, {9.75, 7.75}}, color);
      StrokedRect(1.75, 3.75, 8, 7, 1.5, color);
      Lines({{10.5, 10.5}, {14.5, 14.5}}, color);
      Lines({{14.5, 10.5}, {10.5, 14.5}}, color);
    } else if (shape == "pencil") {
      Lines({{2.25, 13.75}, {2.75, 10.75}, {10.75, 2.75}, {13.25, 5.25}, {5.25, 13.25}, {2.25, 13.75}}, color);
      Lines({{9, 4.5}, {11.5, 7}}, color);
    } else if (shape == "timeline") {
      Lines({{1.75, 4.25}, {14.25, 4.25}}, color);
      for (double t : {1.75, 5.9, 10.1, 14.25}) Lines({{t, 1.75}, {t, 4.25}}, color);
      StrokedRect(1.75, 7.75, 5.5, 6.5, 1.5, color);
      StrokedRect(8.75, 7.75, 5.5, 6.5, 1.5, color);
    } else if (shape == "bold" || shape == "italic") {
      // The italic shares the bold letter's size and centre and only adds a 0.25 slant.
      Letter(shape == "bold" ? "B" : "I", 8, 8, 13, shape == "italic" ? 0.25 : 0, color);
    } else if (shape == "underline") {
      // U sits one unit higher and smaller than the other letters to leave room for the underline
      // at 14.25.
      Letter("U", 8, 7, 12, 0, color);
      Lines({{3.5, 14.25}, {12.5, 14.25}}, color);
    } else if (shape == "strikeout") {
      Letter("S", 8, 8, 13, 0, color);
      Lines({{2.5, 8.5}, {13.5, 8.5}}, color);
    } else if (shape == "music") {
      cairo_new_path(cr);
      cairo_arc(cr, 5.5, 11.75, 2.5, 0, 2 * kPi);
      Source(color);
      cairo_fill(cr);
      Lines({{7.75, 11.75}, {7.75, 2}, {12.75, 4.5}, {12.75, 7}, {7.75, 5}}, color);
    } else if (shape == "skip-back" || shape == "skip-forward") {
      const bool back = shape == "skip-back";
      const double bar = back ? 3.5 : 12.5, tip = back ? 5.5 : 10.5, base = back ? 12.5 : 3.5;
      Lines({{bar, 3.5}, {bar, 12.5}}, color);
      Filled({{base, 3.5}, {tip, 8}, {base, 12.5}}, color);
    } else if (shape == "back") {
      Lines({{5.5, 2.75}, {2.5, 5.75}, {5.5, 8.75}}, color);
      cairo_new_path(cr);
      cairo_move_to(cr, 2.5, 5.75);
      cairo_line_to(cr, 9.75, 5.75);
      cairo_arc(cr, 9.75, 9.5, 3.75, -kPi / 2, kPi / 2);
      cairo_line_to(cr, 5, 13.25);
      cairo_set_line_width(cr, Stroke());
      cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
      Source(color);
      cairo_stroke(cr);
    } else {
      known = false;
    }
    cairo_restore(cr);
    return known;
  }

  // The state's glyph colour: normal in the tone, hot darker, pressed in the accent.
  std::string GlyphColor(Look look, const std::string& tone) const {
    // The white tone stays white in every look. band-text stays itself only at rest and turns
    // white when hot or pressed.
    if (tone == "white" || tone == "band-text") return look == Look::Normal && tone == "band-text" ? tone : "white";
    // For other tones, hot gives accent-hot for the accent tone and text otherwise. Pressed gives
    // accent-pressed or accent. Normal and focused keep the tone, and callers pass Normal for
    // disabled.
    if (look == Look::Hot) return tone == "accent" ? "accent-hot" : "text";
    if (look == Look::Pressed) return tone == "accent" ? "accent-pressed" : "accent";
    return tone;
  }

  // Draws `body` for the look; disabled fades the normal look, focused rings it.
  void ByLook(double radius, const std::function<void(Look, double inset)>& body) const {
    // Disabled draws the normal look faded with no inset. Focused draws the ring and then the body
    // inset by the ring width with Look::Focused. The other looks draw directly.
    const Look look = StateLook();
    if (look == Look::Disabled) {
      Faded([&] { body(Look::Normal, 0); });
    } else if (look == Look::Focused) {
      FocusRing(radius);
      body(Look::Focused, Metric("focus-ring"));
    } else {
      body(look, 0);
    }
  }

  void Button() const {
    const std::string lookName = part.Arg("look", "neutral");
    // "pill" rounds the short sides fully; the nine-grid keeps them round at the drawn height.
    const std::string corners = part.Arg("radius");
    const double r = corners == "pill" ? std::min(w, h) / 2 : corners.empty() ? Metric("radius") : std::stod(corners);
    // Each array is indexed 0 for normal (and focused), 1 for hot and 2 for pressed, matching the
    // index computed in the lambda.
    struct Colors { const char* fill[3]; const char* border[3]; };  // normal, hot, pressed
    Colors colors;
    if (lookName == "neutral") {
      colors = {{"surface", "hover", "pressed-fill"}, {"border", "border-strong", "border-strong"}};
    } else if (lookName == "accent") {
      colors = {{"accent", "accent-hot", "accent-pressed"}, {"accent", "accent-hot", "accent-pressed"}};
    } else if (lookName == "band") {
      // On the dark header band: nothing at rest, a lighter and a darker fill under the pointer.
      colors = {{"", "band-hot", "band-pressed"}, {"", "band-hot", "band-pressed"}};
    } else if (lookName == "flat") {
      // The hover fill is barely darker than the window colour flat buttons sit on: a hot flat
      // button shows itself by its border.
      colors = {{"", "hover", "pressed-fill"}, {"", "border", "pressed-fill"}};
    } else {
      Fail("unknown button look \"" + lookName + "\"");
    }
    ByLook(r, [&](Look look, double inset) {
      const int i = look == Look::Hot ? 1 : look == Look::Pressed ? 2 : 0;
      std::string border = colors.border[i];
      // A focused button takes an accent border, except the accent look, whose border is already
      // accent.
      if (look == Look::Focused && lookName != "accent") border = "accent";
      // An empty border means the look draws nothing in this state: band and flat buttons at rest
      // and when disabled. A focused band or flat button still gets the accent border and its
      // ring.
      if (border.empty()) return;
      // A pill's radius shrinks by the inset so the focused body stays concentric with the ring;
      // e.g. r 12 with a 2-pixel ring gives 10. Other corners keep r.
      Body(inset, inset, w - 2 * inset, h - 2 * inset, corners == "pill" ? r - inset : r, colors.fill[i], border);
    });
  }

  void Field() const {
    const double r = Metric("radius");
    const std::string body = part.Arg("body", "surface"), rest = part.Arg("border", "border");
    ByLook(r, [&](Look look, double inset) {
      // The pointer over a field lights its border in the accent, as focus does.
      const std::string border = look == Look::Hot ? "accent-hot" : look == Look::Normal ? rest : "accent";
      Body(inset, inset, w - 2 * inset, h - 2 * inset, r, body, border);
    });
  }

  // The face of a button inside a field: a divider on its left, a fill when hot or pressed,
  // rounded where it meets the field's rounded corners.
  void FieldButton() const {
    const std::string corner = part.Arg("corner", "right");
    // One less than the radius so the corners sit inside the field's one-pixel border.
    const double r = Metric("radius") - 1;
    // "right" rounds both right corners and "top-right" or "bottom-right" one each; any other
    // value leaves all corners square.
    const double tr = corner == "right" || corner == "top-right" ? r : 0;
    const double br = corner == "right" || corner == "bottom-right" ? r : 0;
    const Look look = StateLook();
    auto draw = [&](Look shown) {
      if (shown == Look::Hot || shown == Look::Pressed) {
        cairo_new_path(cr);
        // The fill starts at x 1, right of the divider column, and its left corners stay square
        // against the divider.
        Rounded(1, 0, w - 1, h, 0, tr, br, 0);
        Source(shown == Look::Hot ? part.Arg("hover", "hover") : part.Arg("pressed", "pressed-fill"));
        cairo_fill(cr);
      }
      // The divider is one pixel wide at x 0 and stops 2 pixels short of the top and bottom.
      cairo_rectangle(cr, 0, 2, 1, h - 4);
      Source(part.Arg("border", "border"));
      cairo_fill(cr);
    };
    if (look == Look::Disabled) {
      Faded([&] { draw(Look::Normal); });
    } else {
      // A focused field button looks normal: it has no focus ring of its own.
      draw(look == Look::Focused ? Look::Normal : look);
    }
  }

  void GlyphRecipe() const {
    // The glyph argument has no default; an empty or unknown shape ends in Glyph's failure.
    const std::string tone = part.Arg("tone", "text-secondary");
    const std::string shape = part.Arg("glyph");
    const Look look = StateLook();
    if (look == Look::Disabled) {
      Faded([&] { Glyph(shape, 0, 0, w, h, GlyphColor(Look::Normal, tone)); });
    } else {
      Glyph(shape, 0, 0, w, h, GlyphColor(look == Look::Focused ? Look::Normal : look, tone));
    }
  }

  void CaptionButton() const {
    const bool close = part.Arg("look") == "close";
    const std::string glyph = part.Arg("glyph");
    // Only the close button rounds its top-right corner, by the window radius less one. This
    // matches the inner radius WindowFrame uses for its border.
    const double corner = close ? Metric("window-radius") - 1 : 0;
    const Look look = StateLook();
    auto draw = [&](Look shown) {
      std::string fill, color = "text";
      if (shown == Look::Hot) fill = close ? "close-hot" : "hover";
      if (shown == Look::Pressed) fill = close ? "close-pressed" : "pressed-fill";
      if (!fill.empty()) {
        cairo_new_path(cr);
        Rounded(0, 0, w, h, 0, corner, 0, 0);
        Source(fill);
        cairo_fill(cr);
        // The close button's glyph turns white only over its hot or pressed fill; other caption
        // glyphs stay in the text colour.
        if (close) color = "white";
      }
      Glyph(glyph, 0, 0, w, h, color);
    };
    look == Look::Disabled ? Faded([&] { draw(Look::Normal); }) : draw(look == Look::Focused ? Look::Normal : look);
  }

  void CheckOrRadio(bool radio) const {
    // A part is checked only when its checked argument is exactly "1".
    const bool checked = part.Arg("checked") == "1";
    // A radio's radius is half the width, which makes a circle when the box is square.
    const double r = radio ? w / 2 : Metric("radius") - 1;
    auto draw = [&](Look look) {
      if (checked) {
        const char* fill = look == Look::Hot ? "accent-hot" : look == Look::Pressed ? "accent-pressed" : "accent";
        cairo_new_path(cr);
        Rounded(0, 0, w, h, r);
        Source(fill);
        cairo_fill(cr);
        if (radio) {
          cairo_new_path(cr);
          // The dot's radius is 0.19 of the width, e.g. about 3 pixels in a 16-pixel box.
          cairo_arc(cr, w / 2, h / 2, w * 0.19, 0, 2 * kPi);
          Source("white");
          cairo_fill(cr);
        } else {
          Glyph("check", 0, 0, w, h, "white");
        }
      } else {
        const char* border = look == Look::Hot ? "accent-hot" : look == Look::Pressed ? "accent" : "border-strong";
        // An unchecked box fills in the hover colour only while pressed, with its border turning
        // accent under the pointer.
        Body(0, 0, w, h, r, look == Look::Pressed ? "hover" : "surface", border);
      }
    };
    Plain(draw);
  }

  // Draws by look without a focus ring (the box has no room for one): focused looks normal.
  void Plain(const std::function<void(Look)>& draw) const {
    const Look look = StateLook();
    if (look == Look::Disabled) {
      Faded([&] { draw(Look::Normal); });
    } else {
      draw(look == Look::Focused ? Look::Normal : look);
    }
  }

  void Panel() const {
    const std::string fill = part.Arg("body", "surface");
    const std::string radius = part.Arg("radius");
    // The same radius rule as Button without the pill case: empty uses the metric, and anything
    // else goes through std::stod.
    Body(0, 0, w, h, radius.empty() ? Metric("radius") : std::stod(radius), fill, "border");
  }

  // A plain area of one colour, edge to edge.
  void Fill() const {
    cairo_rectangle(cr, 0, 0, w, h);
    Source(part.Arg("body", "surface"));
    cairo_fill(cr);
  }

  void GroupBox() const {
    // The Look is ignored, since a group box's border colour is fixed. ByLook still fades the
    // disabled state and gives the focused one a ring with the border inset inside it.
    ByLook(Metric("radius"), [&](Look, double inset) {
      Body(inset, inset, w - 2 * inset, h - 2 * inset, Metric("radius"), "", "border");
    });
  }

  // A pill or rounded bar: the track states ("track"/"empty") in the track colour, the
  // filled ones ("bar"/"filled") in the accent.
  void Bar() const {
    const bool filled = stateName == "bar" || stateName == "filled";
    // Bar names its own states, so it checks them here rather than through StateLook.
    if (!filled && stateName != "track" && stateName != "empty") Fail("recipe bar has no state \"" + stateName + "\"");
    // The radius is capped at half the height so the end arcs cannot overlap; e.g. h 4 with a
    // radius metric of 6 gives 2.
    const double r = std::min(Metric("radius"), h / 2);
    cairo_new_path(cr);
    Rounded(0, 0, w, h, r);
    Source(filled ? "accent" : "track");
    cairo_fill(cr);
  }

  // A round thumb: a surface disc in an accent ring, the ring wider and lighter while hot and
  // the disc filled while pressed. A disabled thumb stays opaque (the filled track must not
  // show through it) with its ring faded.
  void SliderThumb() const {
    auto disc = [&](Look look, double inset) {
      // The ring is 3 pixels when hot and 2 otherwise. While pressed the inner disc takes the
      // ring's colour, so the thumb reads as one solid disc.
      const double ring = look == Look::Hot ? 3 : 2;
      const char* border = look == Look::Hot ? "accent-hot" : look == Look::Pressed ? "accent-pressed" : "accent";
      cairo_new_path(cr);
      cairo_arc(cr, w / 2, h / 2, w / 2 - inset, 0, 2 * kPi);
      Source(border);
      cairo_fill(cr);
      cairo_new_path(cr);
      cairo_arc(cr, w / 2, h / 2, w / 2 - inset - ring, 0, 2 * kPi);
      Source(look == Look::Pressed ? "accent-pressed" : "surface");
      cairo_fill(cr);
    };
    // Under the faded normal thumb, an opaque surface disc keeps what lies beneath from showing
    // through.
    if (StateLook() == Look::Disabled) {
      cairo_new_path(cr);
      cairo_arc(cr, w / 2, h / 2, w / 2, 0, 2 * kPi);
      Source("surface");
      cairo_fill(cr);
    }
    ByLook(w / 2, disc);
  }

  // A cut marker: an accent bracket, "[" for the start and "]" for the end, its upright on
  // the cut point's side (left for the start, right for the end) and its arms reaching into
  // the range that is kept.
  void CutMarker() const {
    // Any side other than exactly "start" draws the end marker.
    const bool start = part.Arg("side") == "start";
    Plain([&](Look look) {
      const char* fill = look == Look::Hot ? "accent-hot" : look == Look::Pressed ? "accent-pressed" : "accent";
      const double stem = 2, arm = 2;
      const double stemX = start ? 0 : w - stem;
      // The upright and both arms go into one path, all wound the same way, so a single fill
      // covers their union.
      cairo_new_path(cr);
      cairo_rectangle(cr, stemX, 0, stem, h);
      cairo_rectangle(cr, 0, 0, w, arm);
      cairo_rectangle(cr, 0, h - arm, w, arm);
      Source(fill);
      cairo_fill(cr);
    });
  }

  void HeaderSection() const {
    const Look look = StateLook();
    auto draw = [&](Look shown) {
      // All but the bottom row take the fill; the bottom row is the section's line.
      cairo_rectangle(cr, 0, 0, w, h - 1);
      Source(shown == Look::Hot ? "hover" : shown == Look::Pressed ? "pressed-fill" : "subtle");
      cairo_fill(cr);
      cairo_rectangle(cr, 0, h - 1, w, 1);
      Source(shown == Look::Focused ? "accent" : "border");
      cairo_fill(cr);
    };
    // Unlike most recipes, a focused section is drawn as focused and shows its accent bottom line.
    look == Look::Disabled ? Faded([&] { draw(Look::Normal); }) : draw(look);
  }

  void Divider() const {
    // The inset is parsed with std::stod, defaults to "0", and trims the line at both ends; e.g. h
    // 10 with inset 2 gives a rectangle from y 2, 6 high.
    const double inset = std::stod(part.Arg("inset", "0"));
    cairo_rectangle(cr, 0, inset, w, h - 2 * inset);
    Source("border");
    cairo_fill(cr);
  }

  // A tab: rounded at the top, open at the foot where it meets its page. The control draws
  // each face 2 pixels into the page's frame; only the active face covers the frame there, so
  // the others keep a 2-pixel clear edge. Every tab has a one-pixel border; a normal tab is
  // filled in the window colour, a hot one in the hover colour, the active one like the page it
  // joins; hot and active tabs add an accent line along the top.
  void TabFace() const {
    const double r = Metric("radius");
    // Resting tabs keep their outline so that the back rows of a multi-line strip read as tabs.
    const bool normal = stateName == "normal";
    const bool active = stateName == "active";
    // Tab names its own states, so it checks them here rather than through StateLook.
    if (!active && !normal && stateName != "hot") Fail("recipe tab has no state \"" + stateName + "\"");
    cairo_save(cr);
    if (!active) {
      // Faces other than the active one are clipped 2 pixels short of the bottom, which leaves the
      // clear edge over the page's frame.
      cairo_rectangle(cr, 0, 0, w, h - 2);
      cairo_clip(cr);
    }
    cairo_new_path(cr);
    // Both shapes reach r past the foot with square bottom corners, so no bottom border line lands
    // in the box and the tab stays open where it meets the page.
    Rounded(0, 0, w, h + r, r, r, 0, 0);
    Source("border");
    cairo_fill(cr);
    cairo_new_path(cr);
    // Inset by one pixel on the top and sides, which leaves the one-pixel border.
    Rounded(1, 1, w - 2, h + r, r - 1, r - 1, 0, 0);
    Source(active ? "surface" : normal ? "window" : "hover");
    cairo_fill(cr);
    if (normal) {
      // A normal tab restores its single save here; the other path makes a second save and closes
      // both saves at the end.
      cairo_restore(cr);
      return;
    }
    cairo_save(cr);
    cairo_new_path(cr);
    Rounded(0, 0, w, h + r, r, r, 0, 0);
    // The accent strip is clipped to the tab's outer shape so it follows the rounded top corners.
    cairo_clip(cr);
    cairo_rectangle(cr, 0, 0, w, 2);
    Source(active ? "accent" : "accent-hot");
    cairo_fill(cr);
    cairo_restore(cr);
    cairo_restore(cr);
  }

  void ScrollTrack() const {
    cairo_rectangle(cr, 0, 0, w, h);
    Source("scroll-track");
    cairo_fill(cr);
  }

  void ScrollButton() const {
    const Look look = StateLook();
    // Only hot and pressed draw anything; the other looks leave the button fully transparent.
    if (look != Look::Hot && look != Look::Pressed) return;
    cairo_new_path(cr);
    Rounded(1, 1, w - 2, h - 2, Metric("radius") - 1);
    Source(look == Look::Hot ? "pressed-fill" : "border");
    cairo_fill(cr);
  }

  void ScrollThumb() const {
    // Any dir other than exactly "v" draws a horizontal thumb.
    const bool vertical = part.Arg("dir") == "v";
    const double thick = Metric("scroll-thumb");
    const Look look = StateLook();
    auto draw = [&](Look shown) {
      const char* color = shown == Look::Hot ? "border-strong" : shown == Look::Pressed ? "text-secondary" : "scroll-thumb";
      cairo_new_path(cr);
      if (vertical) {
        // The thumb is the metric's thickness across, centred in the box, inset 2 pixels at each
        // end along its length, with fully rounded ends.
        Rounded((w - thick) / 2, 2, thick, h - 4, thick / 2);
      } else {
        Rounded(2, (h - thick) / 2, w - 4, thick, thick / 2);
      }
      Source(color);
      cairo_fill(cr);
    };
    look == Look::Disabled ? Faded([&] { draw(Look::Normal); }) : draw(look == Look::Focused ? Look::Normal : look);
  }

  void SizeBox() const {
    cairo_rectangle(cr, 0, 0, w, h);
    Source(StateLook() == Look::Hot ? "hover" : "scroll-track");
    cairo_fill(cr);
  }

  // The window frame: opaque to its corners (the window region rounds them), a border, the
  // caption band (white while active) with a divider, and the window colour below.
  void WindowFrame() const {
    const bool active = stateName == "active";
    if (!active && stateName != "inactive") Fail("recipe window-frame has no state \"" + stateName + "\"");
    const double r = Metric("window-radius"), caption = Metric("caption");
    // The whole box is filled in the border colour first, so the corners outside the rounded shape
    // stay opaque.
    cairo_rectangle(cr, 0, 0, w, h);
    Source("border");
    cairo_fill(cr);
    cairo_new_path(cr);
    Rounded(1, 1, w - 2, h - 2, r - 1);
    Source("window");
    cairo_fill(cr);
    cairo_save(cr);
    // The clip covers the caption band less its last row. Refilling the same rounded shape inside
    // it gives the band the window's rounded top corners. E.g. caption 32 fills rows up to 30, and
    // the divider goes on row 31.
    cairo_rectangle(cr, 0, 0, w, caption - 1);
    cairo_clip(cr);
    cairo_new_path(cr);
    Rounded(1, 1, w - 2, h - 2, r - 1);
    Source(active ? "surface" : "window");
    cairo_fill(cr);
    cairo_restore(cr);
    cairo_rectangle(cr, 1, caption - 1, w - 2, 1);
    Source("divider");
    cairo_fill(cr);
  }

  void Disc(double cx, double cy, double radius) const {
    // A diagonal gradient runs from accent-hot at the top-left of the disc to accent-pressed at
    // the bottom-right.
    cairo_pattern_t* gradient = cairo_pattern_create_linear(cx - radius, cy - radius, cx + radius, cy + radius);
    const Rgba& a = m.Color("accent-hot");
    const Rgba& b = m.Color("accent-pressed");
    cairo_pattern_add_color_stop_rgb(gradient, 0, a.r, a.g, a.b);
    cairo_pattern_add_color_stop_rgb(gradient, 1, b.r, b.g, b.b);
    cairo_new_path(cr);
    cairo_arc(cr, cx, cy, radius, 0, 2 * kPi);
    cairo_set_source(cr, gradient);
    cairo_fill(cr);
    // The pattern can be destroyed once the fill is done, since cairo_set_source took its own
    // reference.
    cairo_pattern_destroy(gradient);
    cairo_new_path(cr);
    // A faint ring at 0.62 of the radius and a solid dot at 0.22 of it; e.g. radius 44 gives 27.28
    // and 9.68.
    cairo_arc(cr, cx, cy, radius * 0.62, 0, 2 * kPi);
    cairo_set_line_width(cr, Stroke());
    Source("white", 0.35);
    cairo_stroke(cr);
    cairo_new_path(cr);
    cairo_arc(cr, cx, cy, radius * 0.22, 0, 2 * kPi);
    Source("white");
    cairo_fill(cr);
  }

  void Splash() const {
    const double r = Metric("window-radius");
    cairo_rectangle(cr, 0, 0, w, h);
    Source("border");
    cairo_fill(cr);
    // A vertical gradient from the surface colour at the top to the window colour at the bottom,
    // inside the one-pixel border.
    cairo_pattern_t* gradient = cairo_pattern_create_linear(0, 0, 0, h);
    const Rgba& top = m.Color("surface");
    const Rgba& bottom = m.Color("window");
    cairo_pattern_add_color_stop_rgb(gradient, 0, top.r, top.g, top.b);
    cairo_pattern_add_color_stop_rgb(gradient, 1, bottom.r, bottom.g, bottom.b);
    cairo_new_path(cr);
    Rounded(1, 1, w - 2, h - 2, r - 1);
    cairo_set_source(cr, gradient);
    cairo_fill(cr);
    cairo_pattern_destroy(gradient);
    // The layout is fixed in pixels: the disc centred 88 down with radius 44, the wordmark's
    // baseline at 176, and a divider 52 above the bottom, inset 24 at each side.
    Disc(w / 2, 88, 44);
    Wordmark(w / 2, 176, 36);
    cairo_rectangle(cr, 24, h - 52, w - 48, 1);
    Source("divider");
    cairo_fill(cr);
  }

  void Wordmark(double cx, double baseline, double size) const { DrawWordmark(cr, cx, baseline, size, m.Color("text")); }

  // A thick white line of the header images.
  void WideLines(std::initializer_list<std::pair<double, double>> points, double width = 2.5) const {
    cairo_new_path(cr);
    // As in Filled, the first line_to starts the path.
    for (const auto& [px, py] : points) cairo_line_to(cr, px, py);
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    Source("white");
    cairo_stroke(cr);
  }

  void WhiteFrame(double x, double y, double rw, double rh, double r) const {
    cairo_new_path(cr);
    Rounded(x, y, rw, rh, r);
    cairo_set_line_width(cr, 2.5);
    Source("white");
    cairo_stroke(cr);
  }

  // The edit page's header images: a white line picture of the kind on a rounded tile in the
  // accent gradient.
  void HeaderImage() const {
    const std::string kind = part.Arg("kind");
    // The tile's gradient runs corner to corner across the whole box, with corners of radius 10.
    cairo_pattern_t* gradient = cairo_pattern_create_linear(0, 0, w, h);
    const Rgba& a = m.Color("accent-hot");
    const Rgba& b = m.Color("accent-pressed");
    cairo_pattern_add_color_stop_rgb(gradient, 0, a.r, a.g, a.b);
    cairo_pattern_add_color_stop_rgb(gradient, 1, b.r, b.g, b.b);
    cairo_new_path(cr);
    Rounded(0, 0, w, h, 10);
    cairo_set_source(cr, gradient);
    cairo_fill(cr);
    cairo_pattern_destroy(gradient);
    cairo_save(cr);
    // The picture is laid out in a 48-unit box centred on the tile, e.g. an offset of 8 for a
    // 64-pixel tile.
    cairo_translate(cr, (w - 48) / 2, (h - 48) / 2);
    if (kind == "title") {
      // A clapperboard.
      WhiteFrame(12, 20, 24, 16, 2.5);
      cairo_save(cr);
      // Moves to the hinge at (12, 18.5) and turns -0.28 radians, so the clapper stick lifts
      // anticlockwise from the board.
      cairo_translate(cr, 12, 18.5);
      cairo_rotate(cr, -0.28);
      cairo_new_path(cr);
      Rounded(0, -6, 24, 6, 1.5);
      Source("white");
      cairo_fill(cr);
      for (double sx : {5.0, 12.0, 19.0}) {
        cairo_new_path(cr);
        cairo_move_to(cr, sx, -6);
        cairo_line_to(cr, sx + 3.5, -6);
        cairo_line_to(cr, sx + 1, 0);
        cairo_line_to(cr, sx - 2.5, 0);
        cairo_close_path(cr);
        Source("accent");
        // The stripes are accent parallelograms cut into the white stick.
        cairo_fill(cr);
      }
      cairo_restore(cr);
      WideLines({{17, 26}, {31, 26}}, 2);
      WideLines({{17, 30.5}, {26, 30.5}}, 2);
    } else if (kind == "transition") {
      // Two pictures, one giving way to the other.
      WhiteFrame(11, 12, 17, 17, 2.5);
      cairo_new_path(cr);
      Rounded(20, 19, 17, 17, 2.5);
      // The second picture is a solid white tile at 0.9 opacity laid over the first frame's
      // outline.
      Source("white", 0.9);
      cairo_fill(cr);
      Lines({{24, 27.5}, {32, 27.5}}, "accent");
      Lines({{29, 24.5}, {32, 27.5}, {29, 30.5}}, "accent");
    } else if (kind == "video") {
      // A film camera.
      WhiteFrame(9, 17, 21, 15, 3);
      Filled({{30, 22}, {38, 17.5}, {38, 31.5}, {30, 27}}, "white");
      cairo_new_path(cr);
      cairo_arc(cr, 15, 12, 3, 0, 2 * kPi);
      cairo_arc(cr, 24, 12, 3, 0, 2 * kPi);
      // No new source is set here, so these circles are stroked in the white the Filled call above
      // left behind.
      cairo_set_line_width(cr, 2);
      cairo_stroke(cr);
    } else if (kind == "clip") {
      // Scissors.
      for (double cy : {16.0, 32.0}) {
        cairo_new_path(cr);
        cairo_arc(cr, 14.5, cy, 4, 0, 2 * kPi);
        cairo_set_line_width(cr, 2.5);
        Source("white");
        cairo_stroke(cr);
      }
      WideLines({{18, 18.5}, {37, 31}});
      WideLines({{18, 29.5}, {37, 17}});
      cairo_new_path(cr);
      cairo_arc(cr, 26.5, 24, 1.5, 0, 2 * kPi);
      Source("accent");
      cairo_fill(cr);
    } else {
      Fail("unknown header image \"" + kind + "\"");
    }
    cairo_restore(cr);
  }

  // The empty library: a film strip with an arrow coming down into it (the label beside it
  // says what to do).
  void GettingStart() const {
    // The layout is fixed in pixels: the strip starts 62 down, is 46 high, and is inset 14 at each
    // side.
    const double stripTop = 62, stripHeight = 46, left = 14, stripWidth = w - 28;
    cairo_new_path(cr);
    Rounded(left, stripTop, stripWidth, stripHeight, Metric("window-radius"));
    Source("band");
    cairo_fill(cr);
    // Sprocket holes 6 by 4 repeat every 11 pixels while one fits 4 pixels inside the strip's
    // right end, in a row 4 down and a row 8 up from the strip's edges. E.g. w 200 gives a
    // 172-wide strip and 15 holes per row, from x 20 to 174.
    for (double hx = left + 6; hx + 6 <= left + stripWidth - 4; hx += 11) {
      for (double hy : {stripTop + 4, stripTop + stripHeight - 8}) {
        cairo_new_path(cr);
        Rounded(hx, hy, 6, 4, 1);
        Source("window");
        cairo_fill(cr);
      }
    }
    // Three frames share the strip's width less a 4-pixel margin at each side and two 6-pixel
    // gaps; e.g. a 172-wide strip gives frames about 50.7 wide and 22 high, 12 down from the
    // strip's top.
    const double frameWidth = (stripWidth - 8 - 2 * 6) / 3, frameTop = stripTop + 12, frameHeight = stripHeight - 24;
    for (int i = 0; i < 3; ++i) {
      cairo_new_path(cr);
      Rounded(left + 4 + i * (frameWidth + 6), frameTop, frameWidth, frameHeight, 2);
      Source(i == 1 ? "accent-soft" : "band-hot");
      cairo_fill(cr);
    }
    const double cx = w / 2, cy = frameTop + frameHeight / 2;
    Filled({{cx - 4, cy - 5.5}, {cx + 5.5, cy}, {cx - 4, cy + 5.5}}, "accent");
    // The arrow: a thick accent shaft with a round-cornered head, ending just above the strip.
    cairo_new_path(cr);
    // The shaft runs from y 10 to 44 with round caps. The head spans y 38 to its tip at 53, and
    // its 3-pixel rounded stroke still ends above the strip at 62. Both are in the accent set
    // above.
    cairo_move_to(cr, cx, 10);
    cairo_line_to(cr, cx, 44);
    cairo_set_line_width(cr, 7);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    Source("accent");
    cairo_stroke(cr);
    cairo_new_path(cr);
    cairo_move_to(cr, cx - 13, 38);
    cairo_line_to(cr, cx, 53);
    cairo_line_to(cr, cx + 13, 38);
    cairo_close_path(cr);
    cairo_set_line_width(cr, 3);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_fill_preserve(cr);
    cairo_stroke(cr);
  }

  void Picture() const {
    const std::string kind = part.Arg("kind");
    if (kind == "information") {
      DrawInformationMark(cr, m, w, h);
    } else if (kind == "note") {
      // A page with its top-right corner folded in by 8, inset 5.5 at the sides and 2.5 at the top
      // and bottom.
      const double l = 5.5, t = 2.5, r = w - 5.5, b = h - 2.5, fold = 8;
      cairo_new_path(cr);
      cairo_move_to(cr, l, t);
      cairo_line_to(cr, r - fold, t);
      cairo_line_to(cr, r, t + fold);
      cairo_line_to(cr, r, b);
      cairo_line_to(cr, l, b);
      cairo_close_path(cr);
      Source("surface");
      cairo_fill_preserve(cr);
      cairo_set_line_width(cr, Stroke());
      cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
      Source("accent");
      cairo_stroke(cr);
      Lines({{r - fold, t}, {r - fold, t + fold}, {r, t + fold}}, "accent");
      // Three text lines at y 13, 18 and 23, the last one 5 pixels shorter.
      for (double y : {13.0, 18.0, 23.0}) Lines({{l + 4, y}, {r - 4 - (y == 23.0 ? 5 : 0), y}}, "text-secondary");
    } else if (kind == "getting-start") {
      GettingStart();
    } else {
      Fail("unknown picture \"" + kind + "\"");
    }
  }
};

}  // namespace

cairo_font_face_t* OpenWordmarkFace(const std::string& family) {
  // Asks fontconfig for the family in a bold style and applies the configuration and default
  // substitutions before matching.
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>((family + ":style=Bold").c_str()));
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  // The query pattern is no longer needed once the match is made.
  FcPatternDestroy(pattern);
  std::string path;
  FcChar8* file = nullptr;
  FcChar8* found = nullptr;
  int weight = 0;
  // The match is accepted only when its family equals the requested one exactly, its weight is at
  // least bold and it names a file. A fontconfig substitute of another family or weight ends in
  // the error below.
  if (match && FcPatternGetString(match, FC_FAMILY, 0, &found) == FcResultMatch &&
      family == reinterpret_cast<char*>(found) && FcPatternGetInteger(match, FC_WEIGHT, 0, &weight) == FcResultMatch &&
      weight >= FC_WEIGHT_BOLD && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
    // found and file point into match, so the path is copied into a std::string before match is
    // destroyed.
    path = reinterpret_cast<char*>(file);
  }
  if (match) FcPatternDestroy(match);
  if (path.empty()) throw std::runtime_error("the font \"" + family + " Bold\" is not installed");
  // The FreeType library is created once, on the first call, and kept for every later face. If it
  // fails to start it stays null, and every call then throws.
  static FT_Library library = [] {
    FT_Library made = nullptr;
    return FT_Init_FreeType(&made) == 0 ? made : nullptr;
  }();
  FT_Face face = nullptr;
  if (!library || FT_New_Face(library, path.c_str(), 0, &face) != 0) {
    throw std::runtime_error("cannot open the font file \"" + path + "\"");
  }
  // The cairo face wraps the FreeType face. The caller receives one reference to it and must
  // destroy it.
  cairo_font_face_t* cairoFace = cairo_ft_font_face_create_for_ft_face(face, 0);
  static const cairo_user_data_key_t kFaceKey{};
  // The user data ties the FreeType face's lifetime to the cairo face: FT_Done_Face runs when
  // cairo frees it. If that attachment fails, both are released here by hand before throwing.
  if (cairo_font_face_set_user_data(cairoFace, &kFaceKey, face, [](void* data) { FT_Done_Face(static_cast<FT_Face>(data)); }) !=
      CAIRO_STATUS_SUCCESS) {
    cairo_font_face_destroy(cairoFace);
    FT_Done_Face(face);
    throw std::runtime_error("cannot use the font file \"" + path + "\"");
  }
  return cairoFace;
}

void UseWordmarkFont(cairo_t* cr, double size) {
  // Opens a fresh face on each call. The unique_ptr drops this function's reference when it
  // returns, while the context keeps its own reference from cairo_set_font_face.
  std::unique_ptr<cairo_font_face_t, decltype(&cairo_font_face_destroy)> face(OpenWordmarkFace("DejaVu Sans"),
                                                                              cairo_font_face_destroy);
  cairo_set_font_face(cr, face.get());
  cairo_set_font_size(cr, size);
  cairo_font_options_t* options = cairo_font_options_create();
  // Grey antialiasing with hinting and metric hinting off keeps glyph shapes and advances
  // unsnapped, so the extents used for centring match the drawn ink.
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
}

void RoundedRectPath(cairo_t* cr, double x, double y, double w, double h, double tl, double tr, double br, double bl) {
  // A new sub-path keeps cairo from joining this rectangle to a previous current point, so Body
  // and FocusRing can put two rectangles in one path.
  cairo_new_sub_path(cr);
  // The corners go clockwise from the top-right. Each cairo_arc adds the straight edge to its
  // start, and a radius of 0 reduces a corner to a point.
  cairo_arc(cr, x + w - tr, y + tr, tr, -kPi / 2, 0);
  cairo_arc(cr, x + w - br, y + h - br, br, 0, kPi / 2);
  cairo_arc(cr, x + bl, y + h - bl, bl, kPi / 2, kPi);
  cairo_arc(cr, x + tl, y + tl, tl, kPi, 3 * kPi / 2);
  cairo_close_path(cr);
}

void DrawWordmark(cairo_t* cr, double cx, double baseline, double size, const Rgba& color) {
  cairo_save(cr);
  UseWordmarkFont(cr, size);
  // The wordmark text is fixed here; only its position, size and colour come from the caller.
  const char* text = "Brantwell";
  cairo_text_extents_t extents;
  cairo_text_extents(cr, text, &extents);
  // The text is centred on its advance width and the left edge is rounded to a whole pixel.
  // baseline is the y of the text's baseline, not its top.
  cairo_move_to(cr, std::round(cx - extents.x_advance / 2), baseline);
  cairo_set_source_rgba(cr, color.r, color.g, color.b, color.a);
  cairo_show_text(cr, text);
  cairo_restore(cr);
}

void DrawState(cairo_t* cr, const Manifest& manifest, const PartSpec& part, size_t state) {
  // The Painter is built before dispatch, so a state index past the part's states throws even for
  // recipes that bypass it.
  const Painter p(cr, manifest, part, state);
  const std::string& draw = part.draw;
  if (draw == "button") {
    p.Button();
  } else if (draw == "field") {
    p.Field();
  } else if (draw == "field-button") {
    p.FieldButton();
  } else if (draw == "glyph") {
    p.GlyphRecipe();
  } else if (draw == "caption-button") {
    p.CaptionButton();
  } else if (draw == "check") {
    p.CheckOrRadio(false);
  } else if (draw == "radio") {
    p.CheckOrRadio(true);
  } else if (draw == "panel") {
    p.Panel();
  } else if (draw == "fill") {
    p.Fill();
  } else if (draw == "header-image") {
    p.HeaderImage();
  } else if (draw == "groupbox") {
    p.GroupBox();
  } else if (draw == "bar") {
    p.Bar();
  } else if (draw == "slider-thumb") {
    p.SliderThumb();
  } else if (draw == "cut-marker") {
    p.CutMarker();
  } else if (draw == "header-section") {
    p.HeaderSection();
  } else if (draw == "divider") {
    p.Divider();
  } else if (draw == "tab") {
    p.TabFace();
  } else if (draw == "scroll-track") {
    p.ScrollTrack();
  } else if (draw == "scroll-button") {
    p.ScrollButton();
  } else if (draw == "scroll-thumb") {
    p.ScrollThumb();
  } else if (draw == "size-box") {
    p.SizeBox();
  } else if (draw == "window-frame") {
    p.WindowFrame();
  } else if (draw == "splash") {
    p.Splash();
  } else if (draw == "picture") {
    p.Picture();
  } else if (draw == "dialog-glyph") {
    // The dialog glyph recipe reads the same context, manifest, part and state index directly.
    DrawDialogGlyph(cr, manifest, part, state);
  } else if (DrawSmallWindowState(cr, manifest, part, state)) {
  } else {
    // Reached only when DrawSmallWindowState returned false as well, so its recipes must be
    // checked before this failure.
    p.Fail("unknown recipe \"" + draw + "\"");
  }
}

}  // namespace skingen
