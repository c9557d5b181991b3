#pragma once

// A message's text cut to what its box can show, for the window manager's message box and the
// program's own.

#include <cstddef>
#include <functional>
#include <string>

namespace platform {

// A message too tall for its box, cut to what `fits`: its first whole lines and, on a line of its
// own, `more(n)`, which tells how many of its lines are left out. When not even its first line
// fits (one long word), the start of that line that does, ending in "...", and the count of the
// others after it when there are some. A text that fits comes back as it is.
std::u16string FitMessageText(const std::u16string& text, const std::function<bool(const std::u16string&)>& fits,
                              const std::function<std::u16string(size_t)>& more);

}  // namespace platform

namespace platform::detail {

// The text the window manager's box shows for `text` with `type`: all of it while it fits the
// work area, else cut (FitMessageText).
std::u16string ShownMessageText(const std::u16string& text, unsigned int type);

}  // namespace platform::detail
