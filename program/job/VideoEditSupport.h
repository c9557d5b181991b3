#pragma once

// Small routines the clip editor's files share: time texts of its trim edits, its message
// boxes, texts by key, and waiting with the message loop running. GUI thread.

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "platform/user/UserTypes.h"
#include "rtl/SysTypes.h"

class TFSSpinEdit;

namespace videoedit {

// What the editor offers, which a project's stored settings are held to as well.
// The effect list's codes, item by item: none, grey, emboss, negative, old film.
inline constexpr int32_t kEffectCodes[] = {0, 1, 2, 4, 32};
// The deinterlacing list's modes run from 0 (none) to this.
inline constexpr int32_t kLastDeinterlaceMode = 4;
// Where a subtitle may start at most on a picture of that size, some of it still showing.
inline int LastSubtitleX(int width) { return std::max(0, width - 80); }
inline int LastSubtitleY(int height) { return std::max(0, height - 40); }

// "hh:mm:ss", two digits each (more for hours past 99); negative seconds count as 0.
AnsiString FormatSeconds(int64_t seconds);
// Seconds of an "hh:mm:ss" text whose blanks count as zeros; a part that is not a number
// counts 0.
int64_t ParseTimeText(const AnsiString& text);
// The text of a language key, as UTF-8.
AnsiString Text(std::u16string_view key);
// A message box with the key's text, titled "Info_Title"; the button pressed.
int MessageByKey(HWND owner, std::u16string_view key, UINT flags);
// Handles pending messages, sleeping 1 ms between passes, until ms milliseconds have passed.
void WaitWithMessages(unsigned ms);
// A spin's value up to `maximum` (a transparency's 100, a position bar's maximum): a larger
// number is written back as the maximum and an empty text as "0".
int SpinValueUpTo(TFSSpinEdit* spin, int maximum);

}  // namespace videoedit
