/*
 * Loads a menu template from its folder into a MenuTemplate, and supplies the colour and path
 * helpers the menu code shares. LoadMenuTemplate picks the folder's INI and reads it through
 * ReadRegularFile with a size cap. ParseIni turns the text into a map from lower-cased section and
 * key names to trimmed values. Value, ParseInt and ParseRect then read single entries, and the
 * fields are filled one after another: an absent optional key leaves a field at MenuTemplate's
 * default, while a malformed one stops the load with an error naming the key. Rectangles pass
 * through KeepInsideCanvas or ClampFrameWindow, and `result` is assigned only after every key has
 * been accepted.
 */
#include "engines/menu/MenuTemplate.h"

#include <dirent.h>

#include <algorithm>
#include <charconv>
#include <map>
#include <sstream>

#include "platform/kernel/PathResolve.h"
#include "platform/kernel/RegularFile.h"
#include "platform/kernel/Unicode.h"

namespace engines::menu {

namespace {

// A template's INI holds a few kilobytes.
constexpr size_t kMaxTemplateIniBytes = size_t{1} << 20;

using Section = std::map<std::string, std::string>;
using IniFile = std::map<std::string, Section>;

// Strips spaces, tabs and line-break characters from both ends, so CRLF lines lose their '\r'. An
// all-blank input returns an empty string before `last` is ever computed.
std::string Trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(first, last - first + 1));
}

// The cast to unsigned char keeps std::tolower's argument in range for bytes above 0x7F, which
// UTF-8 text contains.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// Sections and keys are case-insensitive, as in the program's INI files. A ";" after blank
// space starts a comment that runs to the end of the line.
IniFile ParseIni(std::istream& in) {
  IniFile ini;
  std::string line;
  std::string section;
  bool first = true;
  while (std::getline(in, line)) {
    // Only the first line is checked for this three-byte prefix. It is removed before trimming, so
    // a first "[main]" still begins with '['.
    if (first && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
    first = false;
    // A ';' starts a comment only at the start of the line or right after a space or tab.
    // "name=A;B" keeps "A;B", while "name=A ;B" leaves "A ", which Trim makes "A".
    for (size_t at = line.find(';'); at != std::string::npos; at = line.find(';', at + 1)) {
      if (at == 0 || line[at - 1] == ' ' || line[at - 1] == '\t') {
        line.erase(at);
        break;
      }
    }
    const std::string text = Trim(line);
    // Blank lines, and lines that start with '#' once trimmed, are skipped.
    if (text.empty() || text[0] == '#') continue;
    if (text.front() == '[') {
      const auto close = text.find(']');
      // A header without ']' takes the rest of the line as its name. "[ Main ]" and "[MAIN]" both
      // become "main". Keys met before any header go into the section with the empty name.
      section = Lower(Trim(text.substr(1, close == std::string::npos ? std::string::npos : close - 1)));
      continue;
    }
    const auto equals = text.find('=');
    // Lines with no '=' are ignored. Only the key is lower-cased; values keep their case, and a
    // repeated key keeps its last value.
    if (equals == std::string::npos) continue;
    ini[section][Lower(Trim(text.substr(0, equals)))] = Trim(text.substr(equals + 1));
  }
  return ini;
}

// A missing section and a missing key both give the empty string, so the callers below treat an
// empty value and an absent key alike.
std::string Value(const IniFile& ini, const std::string& section, const std::string& key) {
  const auto s = ini.find(section);
  if (s == ini.end()) return {};
  const auto k = s->second.find(key);
  return k == s->second.end() ? std::string() : k->second;
}

// Strips blanks and one optional '+', then requires std::from_chars to consume the whole rest.
// "+12" gives 12, while "12px", "" and a value beyond int's range all fail.
bool ParseInt(std::string_view text, int& value) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

// Needs exactly four comma-separated integers: a missing comma before the last value, or a comma
// after it, makes the npos test differ from i == 3. "10,20,110,80" gives {10,20,110,80}. A
// rectangle with no area, such as "10,10,10,20", is stored in `rect` but returns false.
bool ParseRect(const std::string& text, Rect& rect) {
  int values[4];
  size_t start = 0;
  for (int i = 0; i < 4; ++i) {
    const size_t comma = text.find(',', start);
    if ((comma == std::string::npos) != (i == 3)) return false;
    if (!ParseInt(std::string_view(text).substr(start, comma == std::string::npos ? std::string::npos : comma - start),
                  values[i]))
      return false;
    start = comma + 1;
  }
  rect = {values[0], values[1], values[2], values[3]};
  return !rect.Empty();
}

bool IsDelimiter(char16_t c) { return c == u'/' || c == u'\\'; }

}  // namespace

// Adds "/" only when the folder does not already end in '/' or '\\'. (u"a", u"b.png") gives
// "a/b.png", (u"a\\", u"b.png") gives "a\\b.png", and an empty folder returns the name unchanged.
std::u16string JoinPath(const std::u16string& folder, const std::u16string& name) {
  if (folder.empty()) return name;
  if (IsDelimiter(folder.back())) return folder + name;
  return folder + u"/" + name;
}

bool ParseColour(const std::string& text, uint32_t& colorref) {
  if (text.size() != 7 || text[0] != '#') return false;
  uint32_t rgb = 0;
  // from_chars in base 16 reads the six digits after '#'. The end check rejects text it stops
  // short on, such as "#12G456".
  const auto [end, ec] = std::from_chars(text.data() + 1, text.data() + 7, rgb, 16);
  if (ec != std::errc() || end != text.data() + 7) return false;
  // Swaps the red and blue bytes into COLORREF order 0x00BBGGRR: "#FF8000" reads as 0xFF8000 and
  // becomes 0x0080FF.
  colorref = ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
  return true;
}

bool LoadMenuTemplate(const std::u16string& folder, MenuTemplate& result, std::string& error) {
  const std::string folderUtf8 = platform::Utf16ToUtf8(folder);
  const std::string fsFolder = platform::FileSystemPath(folderUtf8);
  // The folder's INI: the one file whose name ends in ".ini" (the first in name order if
  // there are several).
  std::vector<std::string> inis;
  // Names are matched with a case-sensitive ".ini" suffix and need at least one character before
  // it, so a file named just ".ini" and "a.INI" are not taken.
  if (DIR* dir = opendir(fsFolder.c_str())) {
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".ini") == 0) inis.push_back(name);
    }
    closedir(dir);
  } else {
    error = "cannot open the template folder '" + folderUtf8 + "'";
    return false;
  }
  if (inis.empty()) {
    error = "the template folder '" + folderUtf8 + "' holds no .ini file";
    return false;
  }
  // Sorting by byte value makes the choice among several INIs independent of the order readdir
  // lists them in.
  std::sort(inis.begin(), inis.end());
  const std::string iniPath = fsFolder + "/" + inis.front();
  // Only a regular file of a template's size: a FIFO or a device in a template folder must not
  // hold the menu page.
  std::string iniText;
  platform::FileRefusal refusal;
  // The path comes first in the error and the refusal's own text follows it, so the message says
  // both which file failed and why.
  if (!platform::ReadRegularFile(iniPath, kMaxTemplateIniBytes, iniText, refusal)) {
    error = "cannot read '" + iniPath + "': " + refusal.text;
    return false;
  }
  std::istringstream in(std::move(iniText));
  const IniFile ini = ParseIni(in);

  MenuTemplate t;
  t.folder = folder;
  // The stored folder ends in a delimiter unless it is empty. picture() relies on this when it
  // joins names, and the unnamed case relies on it when it drops the last character.
  if (!folder.empty() && !IsDelimiter(folder.back())) t.folder += u'/';
  auto text = [&](const char* section, const char* key) { return platform::Utf8ToUtf16(Value(ini, section, key)); };
  // An empty INI value means no picture, so the path stays empty instead of becoming the bare
  // folder.
  auto picture = [&](const char* section, const char* key) {
    const std::u16string name = text(section, key);
    return name.empty() ? std::u16string() : JoinPath(t.folder, name);
  };
  auto fail = [&](const std::string& what) {
    error = "template '" + iniPath + "': " + what;
    return false;
  };
  // An absent optional rectangle leaves `out` at its default. A present one must parse, and a
  // required one must also be present.
  auto rect = [&](const char* section, const char* key, Rect& out, bool required) {
    const std::string value = Value(ini, section, key);
    if (value.empty()) return !required;
    return ParseRect(value, out);
  };
  auto colour = [&](const char* section, const char* key, uint32_t& out) {
    const std::string value = Value(ini, section, key);
    return value.empty() || ParseColour(value, out);
  };
  // An absent size keeps the default; a present one must be a whole number from 1 to 200.
  auto number = [&](const char* section, const char* key, int& out) {
    const std::string value = Value(ini, section, key);
    return value.empty() || (ParseInt(value, out) && out > 0 && out <= 200);
  };

  t.name = text("main", "name");
  if (t.name.empty()) {
    // Unnamed: the folder's own name.
    std::u16string trimmed = t.folder.substr(0, t.folder.size() - 1);
    const auto slash = trimmed.find_last_of(u"/\\");
    t.name = slash == std::u16string::npos ? trimmed : trimmed.substr(slash + 1);
  }
  t.category = text("main", "category");
  t.preview = picture("main", "preview");
  t.background = picture("main", "background");
  t.wideBackground = picture("main", "wide_background");
  t.frame = picture("main", "frame0_image");
  if (!rect("main", "frame_window", t.frameWindow, false)) return fail("frame_window is not left,top,right,bottom");
  // frame_window stays the empty Rect when the key is absent; either way it is clamped into 0 ..
  // kFrameWindowLimit.
  t.frameWindow = ClampFrameWindow(t.frameWindow);
  int slots = 0;
  // slots is required, since an absent key gives an empty value that ParseInt refuses. The slots
  // are then read as slot0 .. slot(n-1), each required, so "slots=3" needs slot0, slot1 and slot2.
  if (!ParseInt(Value(ini, "main", "slots"), slots) || slots < 1 || slots > kMaxSlots)
    return fail("slots must be a number from 1 to " + std::to_string(kMaxSlots));
  for (int i = 0; i < slots; ++i) {
    const std::string key = "slot" + std::to_string(i);
    Rect slot;
    if (!rect("main", key.c_str(), slot, true)) return fail(key + " is missing or not left,top,right,bottom");
    // A slot reaching off the canvas is moved back and keeps its size: 700,0,800,50 becomes
    // 620,0,720,50.
    t.slots.push_back(KeepInsideCanvas(slot));
  }
  t.heading = text("main", "heading");
  if (!rect("main", "heading_rect", t.headingRect, false)) return fail("heading_rect is not left,top,right,bottom");
  if (t.headingRect.Empty()) t.headingRect = {60, 40, 660, 110};
  t.headingRect = KeepInsideCanvas(t.headingRect);
  // A font replaces the struct's default only when the INI names one.
  if (const auto font = text("main", "heading_font"); !font.empty()) t.headingFont = font;
  if (const auto font = text("main", "title_font"); !font.empty()) t.titleFont = font;
  if (!number("main", "heading_size", t.headingSize) || !number("main", "title_size", t.titleSize))
    return fail("a font size is not a number from 1 to 200");
  if (!colour("main", "heading_color", t.headingColor) || !colour("main", "title_color", t.titleColor) ||
      !colour("highlight", "highlight_color", t.highlightColor) ||
      !colour("highlight", "select_color", t.selectColor))
    return fail("a colour is not #RRGGBB");
  // The order previous, play, next matches PageButton's values, which index both buttons and
  // buttonRects.
  t.buttons = {picture("buttons", "prevbtn"), picture("buttons", "playbtn"), picture("buttons", "nextbtn")};
  const char* rectKeys[kPageButtonCount] = {"prev_rect", "play_rect", "next_rect"};
  for (int i = 0; i < kPageButtonCount; ++i) {
    if (!rect("buttons", rectKeys[i], t.buttonRects[i], false))
      return fail(std::string(rectKeys[i]) + " is not left,top,right,bottom");
    t.buttonRects[i] = KeepInsideCanvas(t.buttonRects[i]);
  }
  // `result` is assigned only here, so any failure above leaves the caller's `result` as it was.
  result = std::move(t);
  return true;
}

}  // namespace engines::menu
