/*
 * Finds the button an arrow key moves to by scoring every other button whose doubled centre lies
 * in that direction, and keeping the lowest score.
 */
#include "engines/common/MenuNavigation.h"

#include <cstdlib>
#include <limits>

namespace engines {

int NeighbourButton(const std::vector<MenuButtonInfo>& buttons, int from, MenuDirection direction) {
  if (from < 0 || from >= static_cast<int>(buttons.size())) return -1;
  // Twice the centres, to stay in whole numbers.
  auto centreX = [](const MenuButtonInfo& b) { return b.left + b.right; };
  auto centreY = [](const MenuButtonInfo& b) { return b.top + b.bottom; };
  const auto& start = buttons[static_cast<size_t>(from)];
  int best = -1;
  // Only a strictly smaller score replaces the best, so of tied buttons the one with the lower
  // index wins.
  long bestScore = std::numeric_limits<long>::max();
  for (int i = 0; i < static_cast<int>(buttons.size()); ++i) {
    if (i == from) continue;
    const long dx = centreX(buttons[static_cast<size_t>(i)]) - centreX(start);
    const long dy = centreY(buttons[static_cast<size_t>(i)]) - centreY(start);
    long along = 0, across = 0;
    switch (direction) {
      case MenuDirection::Up: along = -dy, across = dx; break;
      case MenuDirection::Down: along = dy, across = dx; break;
      case MenuDirection::Left: along = -dx, across = dy; break;
      case MenuDirection::Right: along = dx, across = dy; break;
    }
    // Only buttons that lie more that way than sideways count.
    if (along <= 0 || std::labs(across) > along * 2) continue;
    // Example: with a start centre of (400, 330) moving Right, a button at (1040, 330) scores 640,
    // and one at (1040, 630) scores 640 + 600 = 1240, so the first wins.
    const long score = along + 2 * std::labs(across);
    if (score < bestScore) {
      bestScore = score;
      best = i;
    }
  }
  return best;
}

}  // namespace engines
