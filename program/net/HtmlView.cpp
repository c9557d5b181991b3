/*
 * Turns a small subset of HTML into blocks of styled text, wraps them into positioned fragments,
 * and paints those fragments in a scrolling control whose links open through the shell. ParseHtml
 * makes blocks of runs, each run carrying bold and link state, plus an indent and a bullet flag
 * per block; SetHtml stores the blocks. Layout rebuilds FFragments, FLineHeight and FContentHeight
 * only when the client width differs from FLayoutWidth, so anything that changes the text or size
 * sets FLayoutWidth to -1. Paint, LinkAt, ScrollTo and ContentHeight all call Layout first.
 * FScroll is the vertical offset that painting and hit tests subtract, kept within the content
 * height by UpdateScrollBar and ScrollTo.
 */
#include "program/net/HtmlView.h"

#include <algorithm>

#include "platform/gdi/DC.h"
#include "platform/gdi/Objects.h"
#include "platform/gdi/Text.h"
#include "platform/shell/ShellApi.h"
#include "platform/user/ScrollBars.h"
#include "rtl/Strings.h"

namespace {

// Pixels kept clear around the content; kIndent is added once for each list level.
constexpr int kMargin = 6;
constexpr int kIndent = 18;
constexpr COLORREF kTextColor = RGB(0x1F, 0x23, 0x28);
constexpr COLORREF kLinkColor = RGB(0x25, 0x63, 0xEB);  // the default skin's accent

// Lowers ASCII letters only, so every comparison below is against lowercase ASCII names.
char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

bool StartsWithNoCase(const WideString& text, std::u16string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (Lower(text[i]) != prefix[i]) return false;
  return true;
}

bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f'; }

// Writes a code point as UTF-16; zero, surrogates and values past 0x10FFFF become U+FFFD. Example:
// 0x1F600 less 0x10000 is 0xF600, giving 0xD800+0x3D = 0xD83D and 0xDC00+0x200 = 0xDE00.
void AppendCodePoint(WideString& out, uint32_t code) {
  if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
  if (code >= 0x10000) {
    code -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (code >> 10));
    out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
  } else {
    out += static_cast<char16_t>(code);
  }
}

// The value of attribute name in a tag's text ("a href='x'"), undecoded; empty when none.
WideString AttributeValue(const WideString& tag, std::u16string_view name) {
  size_t at = 0;
  // Skip the tag name.
  while (at < tag.size() && !IsSpace(tag[at])) ++at;
  while (at < tag.size()) {
    while (at < tag.size() && (IsSpace(tag[at]) || tag[at] == u'/')) ++at;
    const size_t nameStart = at;
    while (at < tag.size() && !IsSpace(tag[at]) && tag[at] != u'=' && tag[at] != u'/') ++at;
    // Names are lowered before comparison, so the name argument must be given in lowercase.
    WideString attribute = tag.substr(nameStart, at - nameStart);
    for (char16_t& c : attribute) c = Lower(c);
    while (at < tag.size() && IsSpace(tag[at])) ++at;
    WideString value;
    if (at < tag.size() && tag[at] == u'=') {
      ++at;
      while (at < tag.size() && IsSpace(tag[at])) ++at;
      // A quoted value runs to the matching quote; with no closing quote it takes the rest of the
      // tag.
      if (at < tag.size() && (tag[at] == u'"' || tag[at] == u'\'')) {
        const char16_t quote = tag[at++];
        const size_t end = tag.find(quote, at);
        value = tag.substr(at, end == WideString::npos ? WideString::npos : end - at);
        at = end == WideString::npos ? tag.size() : end + 1;
      } else {
        const size_t start = at;
        while (at < tag.size() && !IsSpace(tag[at])) ++at;
        value = tag.substr(start, at - start);
      }
    }
    // The first attribute with this name wins; later duplicates are never reached.
    if (attribute == name) return value;
    // When nothing was consumed this pass, one unit is skipped so the loop always advances.
    if (nameStart == at) ++at;
  }
  return {};
}

}  // namespace

// Decodes only references ended by ';' within 12 units of the '&': decimal or hex numbers and
// seven names. Anything else is kept literally, e.g. "&#;" and "&foo;" pass through unchanged,
// while "&#x41;" becomes "A".
WideString DecodeCharacterReferences(const WideString& text) {
  WideString out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u'&') {
      out += text[i];
      continue;
    }
    const size_t end = text.find(u';', i + 1);
    // end - i counts from '&' to ';', so "&nbsp;" gives 5; a ';' further off is not treated as
    // this reference's end.
    if (end == WideString::npos || end - i > 12) {
      out += text[i];
      continue;
    }
    const WideString name = text.substr(i + 1, end - i - 1);
    bool known = true;
    if (name.size() > 1 && name[0] == u'#') {
      uint32_t code = 0;
      const bool hex = name[1] == u'x' || name[1] == u'X';
      const size_t start = hex ? 2 : 1;
      // "&#x;" has no digits and is therefore kept as text.
      known = name.size() > start;
      for (size_t k = start; k < name.size() && known; ++k) {
        const char16_t c = name[k];
        int digit = -1;
        if (c >= u'0' && c <= u'9') digit = c - u'0';
        else if (hex && Lower(c) >= u'a' && Lower(c) <= u'f') digit = Lower(c) - u'a' + 10;
        if (digit < 0) known = false;
        else code = std::min<uint32_t>(code * (hex ? 16 : 10) + static_cast<uint32_t>(digit), 0x110000);
      }
      if (known) AppendCodePoint(out, code);
    } else if (name == u"amp") {
      out += u'&';
    } else if (name == u"lt") {
      out += u'<';
    } else if (name == u"gt") {
      out += u'>';
    } else if (name == u"quot") {
      out += u'"';
    } else if (name == u"apos") {
      out += u'\'';
    } else if (name == u"nbsp") {
      out += u'\u00A0';
    } else if (name == u"copy") {
      out += u'\u00A9';
    } else {
      known = false;
    }
    // Only the '&' is copied here; the rest of the would-be name is copied as plain text by the
    // next iterations.
    if (!known) {
      out += text[i];
      continue;
    }
    // Jumps to the ';', and the loop's ++i moves past it.
    i = end;
  }
  return out;
}

// A single flat pass with no tree: text between tags goes through addText and tags only change
// state. Unknown tags are dropped, and the opening and closing forms of p, br and li both end the
// block.
std::vector<THtmlBlock> ParseHtml(const WideString& html) {
  std::vector<THtmlBlock> blocks;
  THtmlBlock current;
  int bold = 0;
  int listDepth = 0;
  WideString href;
  bool inHead = false;
  // Keeps the block only when it has runs or keepEmpty is set; the fresh block takes the current
  // list depth as its indent and has no bullet.
  auto endBlock = [&](bool keepEmpty) {
    if (!current.Runs.empty() || keepEmpty) blocks.push_back(std::move(current));
    current = THtmlBlock{};
    current.Indent = listDepth;
  };
  auto addText = [&](const WideString& raw) {
    // One flag serves head, title, style and script: any opening one sets it and any closing one
    // clears it.
    if (inHead) return;
    WideString text = DecodeCharacterReferences(raw);
    // White space runs collapse to one blank, as a browser shows them.
    WideString collapsed;
    for (char16_t c : text) {
      if (IsSpace(c)) {
        // A blank is dropped at the start of a block or after a run ending in a blank, and after
        // another blank. Example: " a  b " after a run "x" gives "x a b ".
        if (collapsed.empty() ? current.Runs.empty() || current.Runs.back().Text.empty() ||
                                    current.Runs.back().Text.back() == u' '
                              : collapsed.back() == u' ')
          continue;
        collapsed += u' ';
      } else {
        collapsed += c;
      }
    }
    if (collapsed.empty()) return;
    THtmlRun run{collapsed, bold > 0, href};
    // Text with the same bold and link state joins the last run, so runs change only where the
    // style does.
    if (!current.Runs.empty() && current.Runs.back().Bold == run.Bold && current.Runs.back().Href == run.Href)
      current.Runs.back().Text += run.Text;
    else
      current.Runs.push_back(std::move(run));
  };
  // Skips a leading U+FEFF byte-order mark.
  size_t at = html.empty() || html[0] != u'\uFEFF' ? 0 : 1;
  while (at < html.size()) {
    const size_t open = html.find(u'<', at);
    addText(html.substr(at, open == WideString::npos ? WideString::npos : open - at));
    if (open == WideString::npos) break;
    // A comment runs to its own end.
    if (html.compare(open, 4, u"<!--") == 0) {
      // A comment with no "-->" swallows the rest of the document.
      const size_t end = html.find(u"-->", open + 4);
      at = end == WideString::npos ? html.size() : end + 3;
      continue;
    }
    const size_t close = html.find(u'>', open + 1);
    // A '<' with no later '>' is shown as text, together with everything after it.
    if (close == WideString::npos) {
      addText(html.substr(open));
      break;
    }
    WideString tag = html.substr(open + 1, close - open - 1);
    at = close + 1;
    const bool closing = !tag.empty() && tag[0] == u'/';
    if (closing) tag.erase(0, 1);
    size_t nameEnd = 0;
    while (nameEnd < tag.size() && !IsSpace(tag[nameEnd]) && tag[nameEnd] != u'/') ++nameEnd;
    WideString name = tag.substr(0, nameEnd);
    for (char16_t& c : name) c = Lower(c);
    if (name == u"head" || name == u"title" || name == u"style" || name == u"script") {
      inHead = !closing;
    } else if (name == u"p") {
      endBlock(false);
    } else if (name == u"br") {
      // A break ends the line; two in a row leave an empty one.
      endBlock(current.Runs.empty() && !blocks.empty());
    } else if (name == u"b" || name == u"strong") {
      // Bold is a nesting count; a stray closing tag cannot drive it below zero.
      bold = closing ? std::max(bold - 1, 0) : bold + 1;
    } else if (name == u"ul" || name == u"ol") {
      endBlock(false);
      // Depth is capped at 8, so the deepest indent is 6 + 8*18 = 150 px.
      listDepth = closing ? std::max(listDepth - 1, 0) : std::min(listDepth + 1, 8);
      // endBlock used the old depth, so the new block is given the updated indent here.
      current.Indent = listDepth;
    } else if (name == u"li") {
      endBlock(false);
      // Only an opening li marks the new block with a bullet; a closing li just ends the block.
      if (!closing) current.Bullet = true;
    } else if (name == u"a") {
      // The raw attribute is decoded here; a nested a replaces the link, and any closing a clears
      // it.
      href = closing ? WideString() : DecodeCharacterReferences(AttributeValue(tag, u"href"));
    }
  }
  // Flushes the last open block unless it is empty.
  endBlock(false);
  return blocks;
}

THtmlView::THtmlView(TComponent* owner) : TCustomControl(owner) {
  SetBounds(Left(), Top(), 200, 120);
  SetColor(clWhite);
}

// The GDI fonts belong to the view and are freed here.
THtmlView::~THtmlView() { DropFonts(); }

void THtmlView::DropFonts() {
  if (FNormalFont) DeleteObject(FNormalFont);
  if (FBoldFont) DeleteObject(FBoldFont);
  FNormalFont = FBoldFont = nullptr;
}

void THtmlView::CreateParams(TCreateParams& params) {
  inherited::CreateParams(params);
  params.Style |= WS_VSCROLL;
}

void THtmlView::SetHtml(const WideString& html) {
  FBlocks = ParseHtml(html);
  // -1 matches no real width, so the following Layout call always rebuilds; scrolling restarts at
  // the top.
  FLayoutWidth = -1;
  FScroll = 0;
  Layout();
  UpdateScrollBar();
  Invalidate();
}

// A size change only marks the layout stale; the layout is rebuilt lazily on next use.
void THtmlView::SetBounds(int left, int top, int width, int height) {
  inherited::SetBounds(left, top, width, height);
  FLayoutWidth = -1;
  if (HandleAllocated()) UpdateScrollBar();
}

void THtmlView::Layout() {
  // Before a window handle exists, the client width is estimated as the full width minus a scroll
  // bar.
  const int width = HandleAllocated() ? ClientRect().Width() : Width() - GetSystemMetrics(SM_CXVSCROLL);
  if (width == FLayoutWidth) return;
  FLayoutWidth = width;
  FFragments.clear();
  if (!FNormalFont) {
    // The fonts are made once and kept across layouts; a negative height asks for a 12-unit
    // character height.
    FNormalFont = CreateFontW(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"DejaVu Sans");
    FBoldFont = CreateFontW(-12, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"DejaVu Sans");
  }
  // A screen-compatible memory DC is used only for measuring text here.
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, FNormalFont);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  FLineHeight = std::max<int>(metrics.tmHeight + 2, 8);
  auto measure = [&](std::u16string_view text, bool bold) {
    SelectObject(dc, bold ? FBoldFont : FNormalFont);
    SIZE size{};
    GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &size);
    return static_cast<int>(size.cx);
  };
  // A word wider than its line is broken where the line is full, found in the positions after
  // each unit of a chunk of the word, which one measurement gives: a line's break costs a
  // search, not a layout, however long the word.
  constexpr size_t kChunk = 4096;
  size_t chunkStart = 0;
  std::vector<INT> after;  // the extent after each unit of the chunk, from its start
  // How many units of `word` from `from` fit in `room` pixels, and their width: at least one
  // character, and never half of a surrogate pair. A line holds no more units than pixels
  // (but for zero-width characters, which then end a line early).
  auto fitCount = [&](std::u16string_view word, size_t from, int room, bool bold, int& fitWidth) -> size_t {
    // A line fits at most about room units; the extra 2 leaves space for a surrogate pair.
    // Example: room 300 gives lineMost 302.
    const size_t lineMost = static_cast<size_t>(std::max(room, 0)) + 2;
    // Remeasures when there is no chunk yet, when from lies before the chunk, or when the line
    // could run past the chunk's end while the word goes on. A new chunk holds min(rest, max(4096,
    // 2*lineMost)) units.
    if (after.empty() || from < chunkStart ||
        (from + lineMost > chunkStart + after.size() && chunkStart + after.size() < word.size())) {
      chunkStart = from;
      after.assign(std::min(word.size() - from, std::max(kChunk, 2 * lineMost)), 0);
      SelectObject(dc, bold ? FBoldFont : FNormalFont);
      GetTextExtentExPointW(dc, word.data() + from, static_cast<int>(after.size()), 0, nullptr, after.data(), nullptr);
    }
    const size_t first = from - chunkStart;
    // Extents are cumulative from chunkStart, so the extent before from is subtracted to get
    // widths from from.
    const INT base = first == 0 ? 0 : after[first - 1];
    // The first position past the room ends the piece (right-to-left text need not grow along
    // the line, so this is a walk, not a search).
    const auto past = std::find_if(after.begin() + static_cast<ptrdiff_t>(first), after.end(),
                                   [&](INT extent) { return extent - base > room; });
    size_t n = static_cast<size_t>(past - after.begin()) - first;
    const size_t rest = word.size() - from;
    // Never ends a piece just before a low surrogate; backing up one unit keeps the pair whole.
    if (n < rest && n > 0 && word[from + n] >= 0xDC00 && word[from + n] < 0xE000) --n;
    // When nothing fits, one unit (or a whole surrogate pair) is taken anyway so breaking always
    // advances.
    if (n == 0) n = rest > 1 && word[from] >= 0xD800 && word[from] < 0xDC00 ? 2 : 1;
    n = std::min(n, rest);
    fitWidth = after[first + n - 1] - base;
    return n;
  };
  // A word this long does not fit any line; it is not measured whole.
  constexpr size_t kLongWord = 2048;
  int y = kMargin;
  // Very narrow views still get a usable line: a width of 10 gives right = 26.
  const int right = std::max(width - kMargin, kMargin + 20);
  for (const THtmlBlock& block : FBlocks) {
    const int left = kMargin + block.Indent * kIndent;
    // The bullet sits 11 px left of the block's text.
    if (block.Bullet) FFragments.push_back({left - 11, y, 8, u"\u2022", false, {}});
    int x = left;
    bool lineHasText = false;
    for (const THtmlRun& run : block.Runs) {
      // Words with the blank before them; a word wider than the line is broken by characters.
      size_t at = 0;
      while (at < run.Text.size()) {
        // Searching from at+1 keeps each word's leading blank: "a b c" splits into "a", " b", "
        // c".
        size_t end = run.Text.find(u' ', at + 1);
        if (end == WideString::npos) end = run.Text.size();
        std::u16string_view word(run.Text.data() + at, end - at);
        at = end;
        // An overlong word is given one pixel more than the line, so it is always broken without
        // measuring it whole.
        int wordWidth = word.size() > kLongWord ? right - left + 1 : measure(word, run.Bold);
        // A word wraps only when the line already has text; the blank that led it is dropped at
        // the new line's start.
        if (x + wordWidth > right && lineHasText) {
          y += FLineHeight;
          x = left;
          if (!word.empty() && word[0] == u' ') word.remove_prefix(1);
          wordWidth = word.size() > kLongWord ? right - left + 1 : measure(word, run.Bold);
        }
        if (x + wordWidth > right && word.size() > 1) {
          // Clearing the chunk forces fitCount to measure this word afresh.
          after.clear();
          size_t from = 0;
          size_t fit = fitCount(word, from, right - x, run.Bold, wordWidth);
          // Emits full-line pieces until the remainder fits; that remainder is placed by the code
          // below.
          while (from + fit < word.size()) {
            FFragments.push_back({x, y, wordWidth, WideString(word.substr(from, fit)), run.Bold, run.Href});
            from += fit;
            y += FLineHeight;
            x = left;
            fit = fitCount(word, from, right - x, run.Bold, wordWidth);
          }
          word.remove_prefix(from);
        }
        if (!word.empty()) {
          FFragments.push_back({x, y, wordWidth, WideString(word), run.Bold, run.Href});
          x += wordWidth;
          lineHasText = true;
        }
      }
    }
    // Each block ends its line, so an empty block from two breaks still takes up a line of height.
    y += FLineHeight;
  }
  FContentHeight = y + kMargin;
  // The old font is restored before the DC is deleted.
  SelectObject(dc, old);
  DeleteDC(dc);
}

int THtmlView::ContentHeight() {
  Layout();
  return FContentHeight;
}

void THtmlView::UpdateScrollBar() {
  if (!HandleAllocated()) return;
  Layout();
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_ALL;
  info.nMin = 0;
  // With nMax at height-1 and nPage at the client height, the thumb spans exactly the content.
  info.nMax = std::max(FContentHeight - 1, 0);
  info.nPage = static_cast<UINT>(std::max(ClientRect().Height(), 0));
  // Keeps the last page flush with the content's end: content 500 in a client of 120 allows at
  // most 380.
  FScroll = std::clamp(FScroll, 0, std::max(FContentHeight - ClientRect().Height(), 0));
  info.nPos = FScroll;
  SetScrollInfo(Handle(), SB_VERT, &info, TRUE);
}

void THtmlView::ScrollTo(int position) {
  Layout();
  const int limit = std::max(FContentHeight - (HandleAllocated() ? ClientRect().Height() : Height()), 0);
  position = std::clamp(position, 0, limit);
  // An unchanged position, after clamping, costs no repaint.
  if (position == FScroll) return;
  FScroll = position;
  UpdateScrollBar();
  Invalidate();
}

void THtmlView::Paint() {
  Layout();
  HDC dc = Canvas()->Handle();
  const TRect client = ClientRect();
  HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
  RECT r{client.Left, client.Top, client.Right, client.Bottom};
  FillRect(dc, &r, white);
  DeleteObject(white);
  // The 1-pixel border of the what's-new area, in the skin's border colour.
  HBRUSH border = CreateSolidBrush(RGB(0xD0, 0xD5, 0xDD));
  FrameRect(dc, &r, border);
  DeleteObject(border);
  SetBkMode(dc, TRANSPARENT);
  HGDIOBJ old = SelectObject(dc, FNormalFont);
  for (const TFragment& f : FFragments) {
    const int y = f.Y - FScroll;
    // Skips fragments that lie wholly outside the visible rows.
    if (y + FLineHeight < 0 || y > client.Bottom) continue;
    SelectObject(dc, f.Bold ? FBoldFont : FNormalFont);
    SetTextColor(dc, f.Href.empty() ? kTextColor : kLinkColor);
    TextOutW(dc, f.X, y, f.Text.c_str(), static_cast<int>(f.Text.size()));
    if (!f.Href.empty()) {
      // Links are underlined in their own colour.
      HBRUSH line = CreateSolidBrush(kLinkColor);
      // A fragment that starts with a blank has its underline begin 3 px in, leaving most of the
      // blank bare.
      const int start = (!f.Text.empty() && f.Text[0] == u' ') ? f.X + 3 : f.X;
      RECT underline{start, y + FLineHeight - 3, f.X + f.Width, y + FLineHeight - 2};
      FillRect(dc, &underline, line);
      DeleteObject(line);
    }
  }
  SelectObject(dc, old);
}

// Coordinates are client-relative; scrolling is added to y and the first link fragment hit is
// returned.
WideString THtmlView::LinkAt(int x, int y) {
  Layout();
  for (const TFragment& f : FFragments)
    if (!f.Href.empty() && x >= f.X && x < f.X + f.Width && y + FScroll >= f.Y && y + FScroll < f.Y + FLineHeight)
      return f.Href;
  return {};
}

bool THtmlView::OpenLink(const WideString& href) {
  if (!StartsWithNoCase(href, u"http://") && !StartsWithNoCase(href, u"https://")) return false;
  const AnsiString address = WideToUTF8(href);
  // Nothing that could end the address or start an option goes to the handler.
  if (std::any_of(address.begin(), address.end(), [](char c) { return static_cast<unsigned char>(c) <= 0x20; }))
    return false;
  // ShellExecute reports success with a value above 32.
  return reinterpret_cast<UINT_PTR>(ShellExecuteA(nullptr, "open", address.c_str(), nullptr, nullptr, SW_SHOW)) > 32;
}

void THtmlView::WMLButtonUp(TWMMouse& m) {
  inherited::WMLButtonUp(m);
  const WideString href = LinkAt(m.XPos, m.YPos);
  if (!href.empty()) OpenLink(href);
}

void THtmlView::WMMouseWheel(TWMMouseWheel& m) {
  // One 120-unit notch moves three lines, and a positive delta scrolls up. Example: a delta of 120
  // with 16 px lines moves up 48 px; a delta under 120 rounds to no move.
  ScrollTo(FScroll - m.WheelDelta / 120 * 3 * FLineHeight);
  m.SetResult(1);
}

void THtmlView::WndProc(TMessage& message) {
  if (message.Msg == WM_VSCROLL) {
    // A page is the client height less one line, but never less than one line.
    const int page = std::max(ClientRect().Height() - FLineHeight, FLineHeight);
    switch (LOWORD(message.WParam)) {
      case SB_LINEUP: ScrollTo(FScroll - FLineHeight); break;
      case SB_LINEDOWN: ScrollTo(FScroll + FLineHeight); break;
      case SB_PAGEUP: ScrollTo(FScroll - page); break;
      case SB_PAGEDOWN: ScrollTo(FScroll + page); break;
      case SB_THUMBTRACK:
      case SB_THUMBPOSITION: {
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_TRACKPOS;
        // The track position carries the thumb's place while it is being dragged.
        GetScrollInfo(Handle(), SB_VERT, &info);
        ScrollTo(info.nTrackPos);
        break;
      }
      case SB_TOP: ScrollTo(0); break;
      // ScrollTo clamps, so passing the full content height lands on the last page.
      case SB_BOTTOM: ScrollTo(FContentHeight); break;
      default: break;
    }
    message.Result = 0;
    return;
  }
  if (message.Msg == WM_SIZE) {
    // The base class handles the resize first, then the layout is marked stale and the scroll
    // range is refreshed.
    inherited::WndProc(message);
    FLayoutWidth = -1;
    UpdateScrollBar();
    return;
  }
  inherited::WndProc(message);
}
