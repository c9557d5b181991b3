#pragma once

// The one page renderer of the menu (cairo, pango): the designer window, the previewer and
// authoring all draw pages with it, so a page looks the same everywhere.
//
// A page is drawn in page coordinates (MenuGeometry.h: 720 x 540, or 960 x 540 for a view
// shown at 16:9): the background scaled to cover the page, each title's thumbnail fitted into
// its slot's frame window under the frame picture, the previous and next buttons only where
// such a page exists, the play button, and the text items. Any thread; pictures are loaded
// through a shared cache (PictureCache.h).

#include <cairo.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engines/menu/Menu.h"
#include "engines/menu/MenuGeometry.h"

namespace engines::menu {

// Where each element of the page sits on the page (its canvas place shown at the view's
// aspect, CanvasToPage), in drawing order: frames (only those with a title), previous (when a
// previous page exists), play, next (when a next page exists), then the text items. The
// background is not listed (it is everywhere).
std::vector<PageElement> LayoutPage(const PageView& view);

// The topmost element at page point (x, y): the background when nothing else is there.
PageElement HitTest(const PageView& view, double x, double y);

// The first element of `kind` in layout order (for the background: the background itself);
// nothing when the page has none of that kind.
std::optional<PageElement> FirstElement(const PageView& view, ElementKind kind);

// Where the thumbnail of slot `slot` shows: the frame picture's window mapped into the slot
// (the whole slot inset a little when the page has no frame picture).
Rect ThumbnailRect(const PageContent& content, int slot);

// Where the caption under a frame in `slot` shows ("Title 1" ...).
Rect CaptionRect(const PageContent& content, const Rect& slot);

// Where a new box of `width` x `height` goes on the canvas: the place nearest the canvas's
// centre that covers nothing the page shows (LayoutPage: frames with the captions under them,
// buttons, text items), a few pixels clear of them; on a page without such room, the place
// that covers least of them. (Places apart on the canvas stay apart on a wide page.)
Rect FreePlace(const PageView& view, int width, int height);

// The box a text item needs for its text at its font (canvas pixels, centred on `centreX`,
// `centreY`).
Rect MeasureTextBox(const TextItem& item, int centreX, int centreY);

// Sizes the box of a text item whose text, font, size or style changed so that the text fits
// on the lines it was typed on: the box becomes as large as the user made it (its given size,
// else the box's own) or as large as the text needs (MeasureTextBox), whichever is larger on
// each side; it grows or shrinks about its centre and stays inside the canvas. A text the
// canvas cannot hold gets the canvas's width or height and wraps at word boundaries. Records
// the user's size in `givenWidth` and `givenHeight` while the box is larger than it.
void FitTextBox(TextItem& item);

// A part of a page in page coordinates, at fractions of a pixel.
struct PagePlace {
  double left = 0, top = 0, right = 0, bottom = 0;
};

// Where UTF-16 units [from, to) of a text item's text show when the item is drawn in `box`
// (its place on the page): one place per line they cover, left to right within a line. With
// from == to, the caret before unit `from`: a place of no width, its line's height. Positions
// past the text's end count as its end.
std::vector<PagePlace> TextRangePlaces(const TextItem& item, const Rect& box, size_t from, size_t to);

// The UTF-16 position in the text of a text item drawn in `box` nearest page point (x, y):
// before or after the character under it, whichever edge is nearer; never inside a
// surrogate pair.
size_t TextPositionAt(const TextItem& item, const Rect& box, double x, double y);

// Draws the page on `cr` in page coordinates (the caller sets the transform and clip).
// Pictures that do not load are left out; `missing` (when not null) gets their paths.
void DrawPage(cairo_t* cr, const PageView& view, std::vector<std::u16string>* missing = nullptr);

// Draws everything but the background (frames, captions, buttons, text items) on `cr` in
// page coordinates.
void DrawElements(cairo_t* cr, const PageView& view, std::vector<std::u16string>* missing = nullptr);

// The picture the background of a page shown at 16:9 (`wide`) or 4:3 is drawn from: the
// page's own, or its template's wide picture (when it loads) for a wide page that has the
// template's background. Empty: none.
const std::u16string& BackgroundPicture(const PageContent& content, bool wide);

// Draws only the background (BackgroundPicture), scaled to cover the rectangle (x, y, width,
// height) of `cr`.
void DrawBackground(cairo_t* cr, const PageContent& content, bool wide, double x, double y, double width,
                    double height);

// Draws button `button` of the page (its picture, or a plain round glyph button when it has
// none or the picture does not load) scaled into `rect` of `cr`'s user space.
void DrawButton(cairo_t* cr, const PageContent& content, PageButton button, double x, double y, double width,
                double height);

// Renders the page into a new image surface of `width` x `height` (ARGB32, opaque): the page
// stretched to it. The caller destroys the surface.
cairo_surface_t* RenderPage(const PageView& view, int width, int height);

// Saves a rendered page as a PNG (for tools and tests); false when writing fails.
bool SavePagePng(const PageView& view, int width, int height, const std::string& path);

}  // namespace engines::menu
