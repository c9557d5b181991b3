// The source list's text: reading its section and writing it. Any thread; no files.

#include "program/engine/SourcesList.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <set>

#include "rtl/Strings.h"

namespace {

// Held in lower case because every section name is lowered before the compare, so "[SourcesFile]",
// "[sourcesfile]" and "[SOURCESFILE]" all match.
constexpr std::string_view kSection = "sourcesfile";

// Only space and tab are blanks; CR and LF end lines in the parser and the section remover, so
// they never reach here as content.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Returns a narrower view of the same characters, so the result is valid only as long as the
// caller's text is.
std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Only A to Z change; every other byte, UTF-8 sequences included, is copied as it is, so a key
// with non-ASCII letters must match exactly.
std::string AsciiLower(std::string_view text) {
  std::string result(text);
  for (char& c : result)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return result;
}

// The digits of an integer value: blanks around it, an optional sign, then decimal digits or
// hexadecimal ones after "0x", "0X" or "$". Nothing when the value is not such a number or
// its magnitude exceeds 32 bits.
struct TParsedInteger {
  bool negative = false;
  bool hex = false;
  // 64 bits wide so from_chars can take a value above 32 bits, which the explicit limit check then
  // refuses.
  uint64_t magnitude = 0;
};

// Example: " -$1F " trims to "-$1F", sets negative, sees "$" with a digit after it and reads "1F"
// in base 16, giving magnitude 31 with hex set. A second sign, as in "--5", fails because
// from_chars takes no sign for an unsigned target.
std::optional<TParsedInteger> ParseInteger(std::string_view text) {
  text = TrimBlanks(text);
  TParsedInteger result;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    result.negative = text.front() == '-';
    text.remove_prefix(1);
  }
  int base = 10;
  // A prefix counts only with a character after it: "0x" alone stays decimal, and from_chars reads
  // the 0 and stops at x, so the end check refuses it; "$" alone fails the same way.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  } else if (text.size() > 1 && text[0] == '$') {
    text.remove_prefix(1);
    base = 16;
  }
  // An empty value or a lone sign is no number.
  if (text.empty()) return std::nullopt;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), result.magnitude, base);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  // A magnitude up to 4294967295 passes even with a minus sign; ReadSigned and ReadUnsigned each
  // apply their own range.
  if (result.magnitude > std::numeric_limits<uint32_t>::max()) return std::nullopt;
  result.hex = base == 16;
  return result;
}

int32_t ReadSigned(std::string_view text) {
  const auto parsed = ParseInteger(text);
  if (!parsed) return 0;
  // A hexadecimal value is the 32-bit pattern ("$FFFFFFFF" is -1).
  if (parsed->hex) {
    const auto pattern = static_cast<int32_t>(static_cast<uint32_t>(parsed->magnitude));
    // Negating in unsigned arithmetic cannot overflow: "-$1" gives 0 - 1 = 0xFFFFFFFF, which is
    // -1, and "-$80000000" gives the int32 minimum.
    return parsed->negative ? static_cast<int32_t>(0u - static_cast<uint32_t>(pattern)) : pattern;
  }
  const int64_t value = parsed->negative ? -static_cast<int64_t>(parsed->magnitude) : static_cast<int64_t>(parsed->magnitude);
  // Decimal values are range-checked, not wrapped: "2147483648" and "4294967295" read as 0, while
  // "-2147483648" is kept.
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) return 0;
  return static_cast<int32_t>(value);
}

uint32_t ReadUnsigned(std::string_view text) {
  const auto parsed = ParseInteger(text);
  // "-0" reads as 0 and so does any other negative value; "4294967295" and "$FFFFFFFF" both give
  // the full 32-bit maximum.
  if (!parsed || (parsed->negative && parsed->magnitude != 0)) return 0;
  return static_cast<uint32_t>(parsed->magnitude);
}

// A decimal number with "." or "," as its separator; 0.0 for anything else, infinities and
// NaN included.
double ReadDecimal(std::string_view text) {
  std::string value(TrimBlanks(text));
  // The comma becomes a point before parsing, so "29,97" reads as 29.97; a value holding both,
  // such as "1,000.5", becomes "1.000.5" and fails the end check.
  std::replace(value.begin(), value.end(), ',', '.');
  if (value.empty()) return 0.0;
  // from_chars takes no leading "+".
  std::string_view digits(value);
  if (digits.front() == '+') {
    digits.remove_prefix(1);
    // Without this check "+-1" would read as -1 once the plus is dropped.
    if (!digits.empty() && digits.front() == '-') return 0.0;
  }
  if (digits.empty()) return 0.0;
  double result = 0.0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), result,
                                            std::chars_format::general);
  // Input such as "1e400" fails with a range error, and "inf" or "nan" parse but are not finite;
  // each of these reads as 0.0.
  if (error != std::errc() || end != digits.data() + digits.size() || !std::isfinite(result)) return 0.0;
  return result;
}

std::string FormatDecimal(double value) {
  if (!std::isfinite(value)) return "0";
  char buffer[64];
  // to_chars ignores the locale, so the file always gets "." as separator; with 15 significant
  // digits 29.97002997 is written as it is, and very large values come out in exponent form such
  // as "1e+20", which ReadDecimal reads back.
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
  return error == std::errc() ? std::string(buffer, end) : std::string("0");
}

const std::string* Find(const TSourcesListValues& values, std::string_view key, int32_t index) {
  // The lookup key is the lowered name followed by the decimal index: ("FileName", 3) looks up
  // "filename3", the form the parser stores.
  const auto found = values.find(AsciiLower(key) + std::to_string(index));
  return found == values.end() ? nullptr : &found->second;
}

std::string_view Value(const TSourcesListValues& values, std::string_view key, int32_t index) {
  const std::string* value = Find(values, key, index);
  // A missing key gives an empty view, which the readers turn into 0 or an empty text; the view
  // points into `values` and lives only as long as it does.
  return value ? std::string_view(*value) : std::string_view();
}

bool HasLineBreak(const WideString& text) {
  // Either character alone ends a line for the parser, so both are tested.
  return text.find_first_of(u"\r\n") != WideString::npos;
}

}  // namespace

TSourcesListValues ParseSourcesList(std::string_view text) {
  TSourcesListValues values;
  bool inSection = false;
  bool sectionSeen = false;
  while (!text.empty()) {
    // Each CR and each LF ends a line on its own, so a CR LF pair leaves an empty line between
    // them, which the blank-line test skips.
    const size_t end = text.find_first_of("\r\n");
    std::string_view line = text.substr(0, end);
    // A last line without a line end takes the rest of the text.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // Leading blanks never count; a path keeps its trailing ones.
    while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
    // A ";" marks a comment only as the first character after the leading blanks; anywhere else it
    // belongs to the value.
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      const size_t close = line.find(']');
      // The name runs from after "[" to the first "]", or to the line's end when there is none,
      // with blanks trimmed, so "[ SourcesFile ]" matches.
      const std::string name = AsciiLower(TrimBlanks(line.substr(1, close == std::string_view::npos ? line.npos : close - 1)));
      // Only the first section of the name is read, as the INI routines do.
      inSection = name == kSection && !sectionSeen;
      if (inSection) sectionSeen = true;
      continue;
    }
    if (!inSection) continue;
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    // The key ends at the first "=", so a value may itself hold "=" signs.
    const std::string key = AsciiLower(TrimBlanks(line.substr(0, equals)));
    if (key.empty()) continue;
    std::string_view value = line.substr(equals + 1);
    while (!value.empty() && IsBlank(value.front())) value.remove_prefix(1);
    // emplace leaves an existing key untouched, which is how the first of a repeated key wins.
    values.emplace(key, std::string(value));
  }
  return values;
}

int32_t SourcesListCount(const TSourcesListValues& values) {
  const auto found = values.find("count");
  if (found == values.end()) return 0;
  // A negative Count reads as 0; hexadecimal counts too, so "$10" gives 16.
  return std::max<int32_t>(0, ReadSigned(found->second));
}

TSourceData SourcesListRecord(const TSourcesListValues& values, int32_t index) {
  TSourceData data;
  // Count is looked up again on each call, and the keys of an index at or past Count are ignored
  // even when they are present.
  if (index < 0 || index >= SourcesListCount(values)) return data;
  data.FileName = UTF8ToWide(Value(values, "FileName", index));
  data.ThumbnailName = UTF8ToWide(Value(values, "ThumbnailName", index));
  TVideoInfo& video = data.VideoInfo;
  video.Width = ReadSigned(Value(values, "Width", index));
  video.Height = ReadSigned(Value(values, "Height", index));
  video.frame_rate = ReadDecimal(Value(values, "frame_rate", index));
  video.total_frames = ReadSigned(Value(values, "total_frames", index));
  video.xratio = ReadSigned(Value(values, "xratio", index));
  video.yratio = ReadSigned(Value(values, "yratio", index));
  // FourCC and the video caps flag are written as signed 32-bit values and read back the same way,
  // then cast, so a flag of 0xFFFFFFFF written as "-1" comes back whole.
  video.dwFourCC = static_cast<uint32_t>(ReadSigned(Value(values, "dwFourCC", index)));
  video.nBitsDepth = ReadSigned(Value(values, "nBitsDepth", index));
  video.dwCapsFlag = static_cast<uint32_t>(ReadSigned(Value(values, "VideodwCapsFlag", index)));
  TAudioInfo& audio = data.AudioInfo;
  audio.sample_rate = ReadSigned(Value(values, "sample_rate", index));
  audio.channels = ReadSigned(Value(values, "channels", index));
  audio.bitspersample = ReadSigned(Value(values, "bitspersample", index));
  audio.bytespersecond = ReadSigned(Value(values, "bytespersecond", index));
  audio.length = ReadDecimal(Value(values, "length", index));
  // The audio caps flag and both date-time halves are written unsigned and read with ReadUnsigned,
  // so a "-1" in them reads as 0.
  audio.dwCapsFlag = ReadUnsigned(Value(values, "AudiodwCapsFlag", index));
  data.dwLowDateTime = ReadUnsigned(Value(values, "dwLowDateTime", index));
  data.dwHighDateTime = ReadUnsigned(Value(values, "dwHighDateTime", index));
  return data;
}

TSourceDataArray SourcesListRecords(const TSourcesListValues& values) {
  // The indices come from the keys, not from counting up to Count: a damaged Count of two
  // thousand million costs nothing.
  const int32_t count = SourcesListCount(values);
  std::set<int32_t> indices;
  constexpr std::string_view prefix = "filename";
  // The map is sorted, so every key beginning with "filename" lies in one run starting at
  // lower_bound; the walk stops at the first key past that run.
  for (auto it = values.lower_bound(prefix); it != values.end() && it->first.starts_with(prefix); ++it) {
    const std::string_view suffix = std::string_view(it->first).substr(prefix.size());
    int32_t index = 0;
    // Example with Count=3 and the keys filename0, filename2 and filename5: 0 and 2 are kept and 5
    // is past Count; a bare "filename" fails to parse and is skipped.
    const auto [end, error] = std::from_chars(suffix.data(), suffix.data() + suffix.size(), index);
    if (error != std::errc() || end != suffix.data() + suffix.size() || index < 0 || index >= count) continue;
    if (std::to_string(index) != suffix) continue;  // "FileName01" is no entry's key
    // The set drops repeats and yields the indices in ascending order.
    indices.insert(index);
  }
  TSourceDataArray result;
  result.reserve(indices.size());
  for (int32_t index : indices) result.push_back(SourcesListRecord(values, index));
  return result;
}

std::string FormatSourcesList(const TSourceDataArray& sources) {
  std::vector<const TSourceData*> kept;
  for (const TSourceData& source : sources)
    if (!HasLineBreak(source.FileName) && !HasLineBreak(source.ThumbnailName)) kept.push_back(&source);
  // Count is the number kept, and entries are numbered 0 to kept - 1 with no gaps: of three
  // sources whose second has a line break in its path, the first and third are written as entries
  // 0 and 1.
  std::string text = "[SourcesFile]\r\nCount=" + std::to_string(kept.size()) + "\r\n";
  for (size_t i = 0; i < kept.size(); ++i) {
    const TSourceData& s = *kept[i];
    const std::string n = std::to_string(i);
    // Each line is the key, the entry number, "=" and the value, ended by CR LF; keys are written
    // in mixed case and matched in lower case on reading.
    auto line = [&](const char* key, const std::string& value) { text += key + n + "=" + value + "\r\n"; };
    line("FileName", WideToUTF8(s.FileName));
    line("ThumbnailName", WideToUTF8(s.ThumbnailName));
    line("Width", std::to_string(s.VideoInfo.Width));
    line("Height", std::to_string(s.VideoInfo.Height));
    line("frame_rate", FormatDecimal(s.VideoInfo.frame_rate));
    line("total_frames", std::to_string(s.VideoInfo.total_frames));
    line("xratio", std::to_string(s.VideoInfo.xratio));
    line("yratio", std::to_string(s.VideoInfo.yratio));
    line("dwFourCC", std::to_string(static_cast<int32_t>(s.VideoInfo.dwFourCC)));
    line("nBitsDepth", std::to_string(s.VideoInfo.nBitsDepth));
    line("VideodwCapsFlag", std::to_string(static_cast<int32_t>(s.VideoInfo.dwCapsFlag)));
    line("sample_rate", std::to_string(s.AudioInfo.sample_rate));
    line("channels", std::to_string(s.AudioInfo.channels));
    line("bitspersample", std::to_string(s.AudioInfo.bitspersample));
    line("bytespersecond", std::to_string(s.AudioInfo.bytespersecond));
    line("length", FormatDecimal(s.AudioInfo.length));
    line("AudiodwCapsFlag", std::to_string(s.AudioInfo.dwCapsFlag));
    line("dwLowDateTime", std::to_string(s.dwLowDateTime));
    line("dwHighDateTime", std::to_string(s.dwHighDateTime));
  }
  return text;
}

std::string RemoveSourcesSection(std::string_view text) {
  // Every line outside the section stays as it was, its line end included. Lines end where
  // the reader ends them: at a CR, an LF or both.
  std::string kept;
  // Starts outside any section, so the lines before the first header are kept.
  bool inSection = false;
  while (!text.empty()) {
    size_t end = text.find_first_of("\r\n");
    const std::string_view content = text.substr(0, end);
    if (end == std::string_view::npos) end = text.size();
    else end += text.compare(end, 2, "\r\n") == 0 ? 2 : 1;
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end);
    const std::string_view trimmed = TrimBlanks(content);
    if (!trimmed.empty() && trimmed.front() == '[') {
      const size_t close = trimmed.find(']');
      // Every section named SourcesFile is dropped, repeated ones and their comment lines
      // included; a header of another name ends the removal.
      inSection = AsciiLower(TrimBlanks(trimmed.substr(1, close == std::string_view::npos ? trimmed.npos : close - 1))) == kSection;
    }
    // Each kept line is appended with its own line end, so the result keeps the text's original
    // line ends.
    if (!inSection) kept += line;
  }
  return kept;
}
