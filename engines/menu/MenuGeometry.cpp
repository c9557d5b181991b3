#include "engines/menu/MenuGeometry.h"

#include <algorithm>
#include <cmath>

namespace engines::menu {

Rect KeepInsideCanvas(Rect rect) {
  // In 64 bits: a rectangle from a file may span the whole range of int.
  const int64_t width = std::clamp<int64_t>(int64_t{rect.right} - rect.left, 0, kCanvasWidth);
  const int64_t height = std::clamp<int64_t>(int64_t{rect.bottom} - rect.top, 0, kCanvasHeight);
  const int left = static_cast<int>(std::clamp<int64_t>(rect.left, 0, kCanvasWidth - width));
  const int top = static_cast<int>(std::clamp<int64_t>(rect.top, 0, kCanvasHeight - height));
  return {left, top, left + static_cast<int>(width), top + static_cast<int>(height)};
}

// On a wide page a centre at c on the canvas lies at c * 4 / 3: the element moves by a third
// of its centre, that is by a sixth of left + right; back on the canvas, by an eighth of the
// page's left + right.
Rect CanvasToPage(const Rect& rect, bool wide) {
  if (!wide) return rect;
  const int shift = static_cast<int>(std::lround((static_cast<double>(rect.left) + rect.right) / 6.0));
  return {rect.left + shift, rect.top, rect.right + shift, rect.bottom};
}

Rect PageToCanvas(const Rect& rect, bool wide) {
  if (!wide) return rect;
  const int shift = static_cast<int>(std::lround((static_cast<double>(rect.left) + rect.right) / 8.0));
  return {rect.left - shift, rect.top, rect.right - shift, rect.bottom};
}

Rect ClampFrameWindow(Rect window) {
  auto clamp = [](int value) { return std::clamp(value, 0, kFrameWindowLimit); };
  return {clamp(window.left), clamp(window.top), clamp(window.right), clamp(window.bottom)};
}

}  // namespace engines::menu
