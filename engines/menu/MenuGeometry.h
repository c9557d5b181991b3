#pragma once

// The geometry of a menu page: the 720 x 540 square-pixel design canvas (4:3), rectangles on
// it, the page as a disc of either display aspect shows it, the kinds of element a page shows,
// and where each element of a page sits. The designer window hit-tests and draws its selection
// with these; the renderer draws the same places.

#include <cstdint>
#include <vector>

namespace engines::menu {

constexpr int kCanvasWidth = 720;
constexpr int kCanvasHeight = 540;
// The grid that dragging snaps to in the designer (Shift drags freely).
constexpr int kDesignGrid = 8;

// A rectangle of canvas pixels; right and bottom exclusive.
struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;

  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool Empty() const { return right <= left || bottom <= top; }
  bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
  bool operator==(const Rect&) const = default;
};

// A page as the disc's display shows it, in square pixels at the canvas's height: a 4:3 page
// is the canvas itself, a 16:9 page is a third wider (960 x 540). An element keeps its size on
// a wide page, and its centre lies as far across the page, in proportion, as across the
// canvas: the page designed at 4:3 spreads to the wide page's width. The background covers
// the page (a template's own background in its wide picture where it has one).
constexpr int kWideCanvasWidth = 960;
inline int PageWidth(bool wide) { return wide ? kWideCanvasWidth : kCanvasWidth; }

// An element's place on the page from its place on the canvas, and back (the two round-trip
// exactly for places on the canvas).
Rect CanvasToPage(const Rect& rect, bool wide);
Rect PageToCanvas(const Rect& rect, bool wide);

// Moves `rect` (keeping its size, each side at most the canvas's) so that it lies inside the
// canvas. Any values: a rectangle read from a file comes onto the page through it.
Rect KeepInsideCanvas(Rect rect);

// The largest coordinate a frame picture's window may have (pixels of the frame's file).
constexpr int kFrameWindowLimit = 16384;

// A frame window read from a file, each coordinate brought into 0 .. kFrameWindowLimit.
Rect ClampFrameWindow(Rect window);

// The kinds of element of a page; the numbers are the designer notification's lParam.
enum class ElementKind : int32_t {
  Background = 1,
  Frame = 2,     // a title's frame in a slot
  Previous = 3,  // the previous-page button
  Play = 4,      // the play-all button
  Next = 5,      // the next-page button
  Text = 6,      // a text item
};

// One element where the page shows it. `index` is the slot for a frame (its title is
// `title`), the text item's index for a text, 0 otherwise.
struct PageElement {
  ElementKind kind = ElementKind::Background;
  int index = 0;
  int title = -1;  // total title index of a frame, -1 for other kinds
  Rect rect;
};

// Which element of the current page is selected in the designer.
struct Selection {
  ElementKind kind = ElementKind::Background;
  int index = 0;  // slot of a frame, index of a text item
  bool operator==(const Selection&) const = default;
};

}  // namespace engines::menu
