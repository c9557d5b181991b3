/*
 * Parses the text of a language file into a LanguageData: lines of "key = text" with
 * ASCII-case-folded keys, optional [Section] headers, '#' comments and three backslash escapes.
 * ParseLanguage walks the content line by line. It runs Trim and Unescape on each piece and
 * FoldKey on keys and section names. It fills a local result that reaches the caller only when the
 * whole file parses, so a failure leaves the caller's data as it was. Errors name the physical
 * line, counting blank and comment lines too.
 */
#include "engines/QM_Language/LanguageFile.h"

#include "platform/kernel/Unicode.h"

namespace qmlanguage {
namespace {

// Strips only spaces and tabs; a carriage return at the end of a line is removed by the caller
// before this.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Copies `text` into `out` and decodes \n, \t and \\. Any other escape, or a backslash as the last
// character, fails with a message in `error`, leaving `out` partly filled.
bool Unescape(std::string_view text, std::string& out, std::string& error) {
  out.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    // Steps past the backslash to the escaped character; reaching the end here means the backslash
    // was last, as in "K = bad \".
    if (++i == text.size()) {
      error = "a text ends with a lone '\\' (write \\\\ for a backslash)";
      return false;
    }
    switch (text[i]) {
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case '\\': out += '\\'; break;
      default:
        error = std::string("unknown escape '\\") + text[i] + "' (known: \\n \\t \\\\)";
        return false;
    }
  }
  return true;
}

}  // namespace

// Lower-cases only ASCII A to Z; every other unit stays as it is, so "BTN_Edit" and "btn_edit"
// fold to the same key.
std::u16string FoldKey(std::u16string_view key) {
  std::u16string folded(key);
  for (char16_t& c : folded) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  }
  return folded;
}

// How many texts a language may hold: the program asks for some five hundred, and a file of
// millions of tiny ones would hold hundreds of megabytes for nothing.
constexpr size_t kMaxTexts = 16384;

bool ParseLanguage(std::string_view content, LanguageData& data, std::string& error) {
  LanguageData parsed;
  // Drops a leading UTF-8 byte-order mark so that it does not become part of the first key.
  if (content.substr(0, 3) == "\xEF\xBB\xBF") content.remove_prefix(3);
  bool inHeader = false;
  bool nameSeen = false;
  int lineNumber = 0;
  const auto fail = [&](const std::string& what) {
    error = "line " + std::to_string(lineNumber) + ": " + what;
    return false;
  };

  while (!content.empty()) {
    ++lineNumber;
    const size_t end = content.find('\n');
    std::string_view line = content.substr(0, end);
    // The last line may lack '\n': then find gives npos, substr takes the rest, and the whole
    // content is consumed, which ends the loop.
    content.remove_prefix(end == std::string_view::npos ? content.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Checked before trimming and before the comment test, so bad bytes even in a comment line
    // fail the file.
    if (!platform::IsValidUtf8(line)) return fail("the text is not valid UTF-8");

    line = Trim(line);
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      if (line.back() != ']') return fail("a section header must end with ']'");
      const std::string_view section = Trim(line.substr(1, line.size() - 2));
      if (section.empty()) return fail("a section header needs a name");
      // Only a section named "language" in any ASCII case, with blanks inside the brackets
      // ignored, starts the header; any other section ends it. Other sections only group lines:
      // all their keys share one set, so a key repeated under another section is still a
      // duplicate.
      inHeader = FoldKey(platform::Utf8ToUtf16(section)) == u"language";
      continue;
    }

    // Splits at the first '=', so "K = a=b" gives the text "a=b".
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) return fail("expected 'key = text', found no '='");
    const std::string_view key = Trim(line.substr(0, equals));
    if (key.empty()) return fail("a text has no key before '='");
    for (const char c : key) {
      if (c == ' ' || c == '\t' || static_cast<unsigned char>(c) >= 0x80) {
        return fail("the key '" + std::string(key) + "' may hold only ASCII characters without blanks");
      }
    }
    std::string value;
    std::string escapeError;
    // The text is trimmed before unescaping, so a "\t" or "\n" written at either end survives
    // while plain blanks there do not.
    if (!Unescape(Trim(line.substr(equals + 1)), value, escapeError)) return fail(escapeError);

    const std::u16string folded = FoldKey(platform::Utf8ToUtf16(key));
    if (inHeader) {
      // Other keys of the header (author, version ...) describe the file and are not texts.
      if (folded != u"name") continue;
      if (nameSeen) return fail("the language's Name is given twice");
      nameSeen = true;
      parsed.displayName = platform::Utf8ToUtf16(value);
      continue;
    }
    // Counted only for a new key, so a repeated key at the limit still reports the duplicate. For
    // example, 16384 texts followed by one more key fail on that key's line.
    if (parsed.texts.size() == kMaxTexts && !parsed.texts.count(folded))
      return fail("the file holds more than " + std::to_string(kMaxTexts) + " texts");
    if (!parsed.texts.emplace(folded, platform::Utf8ToUtf16(value)).second) {
      return fail("the key '" + std::string(key) + "' is given twice");
    }
  }
  data = std::move(parsed);
  return true;
}

}  // namespace qmlanguage
