// The window-less pieces of the live update: descrambling, versions, templates, the time of
// the last check, the names of saved setups, and the update address from the settings.

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>

#include "platform/gdi/DC.h"
#include "platform/gdi/Objects.h"
#include "platform/gdi/Text.h"
#include "program/net/HtmlView.h"
#include "program/net/UpdateHelper.h"
#include "rtl/DateTime.h"
#include "rtl/Strings.h"

namespace {

namespace fs = std::filesystem;

// The inverse of DescrambleConfigValue: what the settings would store for plain under key,
// in n bytes (n > plain length).
std::string Scramble(const std::string& plain, const std::string& key, size_t n) {
  // Every byte starts as a fixed filler. The last byte holds the plain length minus the key
  // length, xored with the xor of all key bytes. Each plain byte is xored with its cycling key
  // byte and with that last byte.
  std::vector<uint8_t> b(n, 0x5A);
  uint8_t keyXor = 0;
  for (char c : key) keyXor ^= static_cast<uint8_t>(c);
  b[n - 1] = static_cast<uint8_t>(static_cast<uint8_t>(static_cast<int>(plain.size()) - static_cast<int>(key.size())) ^ keyXor);
  for (size_t j = 0; j < plain.size(); ++j)
    b[j] = static_cast<uint8_t>(plain[j]) ^ static_cast<uint8_t>(key[j % key.size()]) ^ b[n - 1];
  // The shuffle's reversals, applied in the opposite order.
  std::vector<std::pair<size_t, size_t>> steps;
  size_t p = 0, i = 0, stalled = 0;
  // The shuffle moves p from 0, each step reversing c bytes, where c is the key byte mod 10. It
  // stops once p reaches the last byte or key.size() steps in a row moved nothing. Replaying the
  // recorded reversals last-first inverts it, since a reversal is its own inverse.
  while (p + 1 < n && stalled < key.size()) {
    size_t c = static_cast<uint8_t>(key[i % key.size()]) % 10;
    // The clipping keeps the length byte at n - 1 out of every reversal.
    if (p + c > n - 1) c = n - 1 - p;
    steps.push_back({p, c});
    stalled = c == 0 ? stalled + 1 : 0;
    p += c;
    ++i;
  }
  for (auto it = steps.rbegin(); it != steps.rend(); ++it)
    std::reverse(b.begin() + static_cast<long>(it->first), b.begin() + static_cast<long>(it->first + it->second));
  static const char hex[] = "0123456789ABCDEF";
  std::string text;
  // Upper-case hex, two characters per byte, so the text is 2n characters long.
  for (uint8_t byte : b) {
    text += hex[byte >> 4];
    text += hex[byte & 15];
  }
  return text;
}

TEST(DescrambleConfigValue, UndoesTheScramblingAndRefusesWhatCannotBeOne) {
  const std::string url = "https://updates.example/check?p=%s&v=%s";
  for (const std::string key : {"k", "Secret7", "0123456789", "zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz"}) {
    // n is the URL length plus 9, leaving filler after the text and room for the length byte.
    EXPECT_EQ(DescrambleConfigValue(Scramble(url, key, url.size() + 9), key), url) << key;
    EXPECT_EQ(DescrambleConfigValue(Scramble("", key, 3), key), "") << key;
  }
  // A key of multiples of ten never moves a byte: the un-shuffling ends after one pass.
  const std::string still = "\n\x14(";
  EXPECT_EQ(DescrambleConfigValue(Scramble("http://a", still, 12), still), "http://a");
  struct Case {
    std::string hex, key;
  } refused[] = {
      {"ABC", "k"},                 // odd length
      {"zz00", "k"},                // not hex
      {"", "k"},
      {Scramble("abc", "k", 8), ""},  // no key
      {"00000000", "k"},            // a length of ('k' + ... ) beyond the value
      {"0000007F", "\x01"},         // 127 + 1 bytes in 4
  };
  // Refusal gives the empty string, the same value a scrambled empty text yields.
  for (const Case& c : refused) EXPECT_EQ(DescrambleConfigValue(c.hex, c.key), "") << c.hex;
}

TEST(CompareVersions, ComparesFourNumbers) {
  struct Case {
    const char16_t* a;
    const char16_t* b;
    int sign;
  } cases[] = {
      {u"2.5.10.0", u"2.5.7.3", 1}, {u"2.5.7.3", u"2.5.7.3", 0}, {u"2.5", u"2.5.0.0", 0},  {u"3", u"2.99.99.99", 1},
      {u"2.5.7.3", u"2.5.8.0", -1}, {u"x.1", u"0.0.0.1", -1},    {u"1.2.3.4.5", u"0", -1}, {u"", u"0", -1},
      {u"1..2", u"0", -1},          {u"70000", u"1", -1},        {u"bad", u"worse", 0},
  };
  for (const Case& c : cases) {
    const int result = CompareVersions(c.a, c.b);
    // Only the sign is compared. Missing parts count as zero, malformed or out-of-range text
    // compares below a valid version, and two malformed texts compare equal.
    EXPECT_EQ((result > 0) - (result < 0), c.sign) << std::string(c.a, c.a + std::char_traits<char16_t>::length(c.a));
  }
}

TEST(FormatTemplate, FillsPlaceholdersAndFailsCleanly) {
  struct Case {
    const char16_t* format;
    bool ok;
    const char16_t* result;
  } cases[] = {
      {u"https://h/u?p=%s&v=%s", true, u"https://h/u?p=ABC&v=2.5.7.3"},
      {u"%1:s-%0:s", true, u"2.5.7.3-ABC"},
      {u"%0:s %s", true, u"ABC 2.5.7.3"},
      {u"100%% %s", true, u"100% ABC"},
      {u"no placeholders", true, u"no placeholders"},
      {u"%s %s %s", false, u""},
      {u"%d", false, u""},
      {u"%n", false, u""},
      {u"%5:s", false, u""},
      {u"trailing %", false, u""},
      {u"%1s", false, u""},
  };
  for (const Case& c : cases) {
    // Starts as "untouched", so a failing format can be seen to leave the output as it was.
    WideString result = u"untouched";
    // %s takes the arguments in order, %n:s picks one by index and %% gives a percent. A third %s
    // with two arguments, another conversion, or a stray % fails.
    EXPECT_EQ(FormatTemplate(c.format, {u"ABC", u"2.5.7.3"}, result), c.ok);
    EXPECT_EQ(result, c.ok ? WideString(c.result) : WideString(u"untouched"));
  }
}

TEST(SetupFileNameFromUrl, KeepsASafeNameOfTheLastSegment) {
  struct Case {
    const char* url;
    const char* name;
  } cases[] = {
      {"https://h/dl/setup_v2.exe", "setup_v2.exe"},
      {"https://h/dl/My%20Setup%2B1.exe?x=/y#z", "MySetup+1.exe"},
      {"https://h/dl/%2e%2e%2f%2e%2e%2fevil.sh", "evil.sh"},
      {"https://h/dl/..", "setup"},
      {"https://h", "setup"},
      {"https://h/a/b\xC3\xA9.bin", "b.bin"},
  };
  for (const Case& c : cases) EXPECT_EQ(SetupFileNameFromUrl(c.url), c.name) << c.url;
}

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() / ("brantwell-update-helper-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    // The global AppConfig is saved, pointed at a settings file in a per-process temporary folder,
    // and restored in TearDown.
    saved = AppConfig;
    AppConfig.Create(UTF8ToWide((folder / "settings.ini").string()), u"System");
  }
  void TearDown() override {
    AppConfig = saved;
    std::error_code error;
    fs::remove_all(folder, error);
  }
  fs::path folder;
  TConfig saved;
};

TEST_F(SettingsTest, UniqueNamesNeverMeetAnExistingFileOrItsPart) {
  const std::string base = folder.string();
  EXPECT_EQ(UniqueFileName(base, "setup.exe"), base + "/setup.exe");
  std::ofstream(folder / "setup.exe") << "x";
  EXPECT_EQ(UniqueFileName(base, "setup.exe"), base + "/setup (2).exe");
  // A ".part" file alone also takes its name, so "(2)" is skipped and "(3)" comes next.
  std::ofstream(folder / "setup (2).exe.part") << "x";
  EXPECT_EQ(UniqueFileName(base, "setup.exe"), base + "/setup (3).exe");
  std::ofstream(folder / "setup") << "x";
  EXPECT_EQ(UniqueFileName(base, "setup"), base + "/setup (2)");

  // A name longer than the file system takes is shortened before its extension, so that the
  // download and its ".part" can be made, numbered ones too.
  const std::string longName = std::string(300, 'n') + ".sh";
  for (int copy = 1; copy <= 2; ++copy) {
    const std::string unique = UniqueFileName(base, longName);
    const std::string file = fs::path(unique).filename().string();
    // Adding 5 leaves room for ".part" within the 255-byte limit on a file name.
    EXPECT_LE(file.size() + 5, 255u) << file;
    EXPECT_EQ(file.substr(file.size() - 3), ".sh");
    // The first copy has no number; the second ends in " (2).sh".
    EXPECT_EQ(file.find(copy == 1 ? " (" : " (2).sh") == std::string::npos, copy == 1) << file;
    EXPECT_TRUE(std::ofstream(unique + ".part")) << unique;
    // The rename leaves the first name taken, so the second round must number its name.
    fs::rename(unique + ".part", unique);
  }
}

TEST(ReasonSentence, IsASentenceAndALongOneKeepsItsEnd) {
  EXPECT_EQ(ReasonSentence(""), "");
  EXPECT_EQ(ReasonSentence("connection refused"), "Connection refused.");
  EXPECT_EQ(ReasonSentence("the server said no."), "The server said no.");
  const std::string name = "/home/me/Downloads/" + std::string(280, 'x') + "\xC3\xA9.sh";
  const std::string sentence = ReasonSentence("cannot create '" + name + "': File name too long");
  EXPECT_LE(sentence.size(), 300u);
  EXPECT_EQ(sentence.substr(0, 20), "Cannot create '/home");
  // The long middle is replaced by "...", keeping the start and the end with the file's extension
  // and the error text.
  EXPECT_NE(sentence.find("...x"), std::string::npos);
  EXPECT_TRUE(sentence.ends_with(".sh': File name too long.")) << sentence;
}

TEST_F(SettingsTest, TheLastCheckIsWrittenInIsoFormAndTheOldFormIsStillRead) {
  TDateTime when = 0;
  ASSERT_TRUE(TryEncodeDate(2026, 12, 5, when));
  // TDateTime counts days, so 10:20:30 is added as its seconds divided by 86400.
  when += (10 * 3600 + 20 * 60 + 30) / 86400.0;
  WriteLastUpdateTime(when);
  EXPECT_EQ(AppConfig.ReadStringA("System", "LastUpdateTime", ""), "2026-12-05T10:20:30");
  EXPECT_NEAR(ReadLastUpdateTime(), when, 1e-6);
  struct Case {
    const char* text;
    bool readable;
  } cases[] = {{"12/5/2026 10:20:30", true}, {"12/5/2026", true}, {"2026-12-05", true},
               {"yesterday", false},        {"2026-13-05", false}, {"12/5/2026 25:00", false}};
  for (const Case& c : cases) {
    AppConfig.WriteStringA("System", "LastUpdateTime", c.text);
    const TDateTime read = ReadLastUpdateTime();
    // An unreadable stored text reads as 0.
    EXPECT_EQ(read != 0, c.readable) << c.text;
    // Only the date part is compared, since some of the accepted forms carry no time.
    if (c.readable) EXPECT_NEAR(std::floor(read), std::floor(when), 1e-9) << c.text;
  }
}

TEST_F(SettingsTest, TheUpdateAddressIsDescrambledOrTakenAsStored) {
  EXPECT_EQ(GetUpdateUrl(), "") << "no address shipped";
  AppConfig.WriteStringA("Http", "UpdateUrl", "https://plain.example/u?%s");
  EXPECT_EQ(GetUpdateUrl(), "https://plain.example/u?%s") << "no key: the stored text itself";
  // Once a key is stored under CodeKey2, the stored address is descrambled with it instead of
  // being taken as written.
  AppConfig.WriteStringA("System", "CodeKey2", "Key-42");
  AppConfig.WriteStringA("Http", "UpdateUrl", Scramble("HTTPS://secret.example/u?%s", "Key-42", 40));
  EXPECT_EQ(GetUpdateUrl(), "HTTPS://secret.example/u?%s") << "the scheme in any letter case";
}

TEST(FileSha256, HashesAFile) {
  const fs::path file = fs::temp_directory_path() / ("brantwell-sha-" + std::to_string(::getpid()));
  std::ofstream(file) << "abc";
  EXPECT_EQ(FileSha256(file.string()), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_TRUE(IsSha256Text("BA7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
  EXPECT_FALSE(IsSha256Text("ba7816bf"));
  fs::remove(file);
  // A file that no longer exists gives an empty hash.
  EXPECT_EQ(FileSha256(file.string()), "");
}

TEST(ParseHtml, ReadsTheTagsItKnowsAndKeepsTheTextOfOthers) {
  const auto blocks = ParseHtml(
      u"\uFEFF<html><head><title>T</title></head><body><p><b>Find &amp; go</b><br />\r\n"
      u"<a href=\"https://h/buy?a=1&amp;b=2\">buy</a></p><ul><li>one &lt;two&gt;</li><li><i>x</i>&#233;&#x1F600;</li></ul>"
      u"<script>bad()</script><p>tail &bogus; &#xZZ;</p></body></html>");
  // The head, the title and the script give no block. The br starts a new block, so the link is
  // the second block and each list item is its own block.
  ASSERT_EQ(blocks.size(), 5u);
  EXPECT_EQ(blocks[0].Runs.size(), 1u);
  EXPECT_EQ(blocks[0].Runs[0].Text, u"Find & go");
  EXPECT_TRUE(blocks[0].Runs[0].Bold);
  EXPECT_EQ(blocks[1].Runs[0].Text, u"buy");
  EXPECT_EQ(blocks[1].Runs[0].Href, u"https://h/buy?a=1&b=2");
  EXPECT_TRUE(blocks[2].Bullet);
  EXPECT_EQ(blocks[2].Indent, 1);
  EXPECT_EQ(blocks[2].Runs[0].Text, u"one <two>");
  EXPECT_EQ(blocks[3].Runs[0].Text, u"x\u00E9\U0001F600");
  // Unknown or malformed entities stay as written.
  EXPECT_EQ(blocks[4].Runs[0].Text, u"tail &bogus; &#xZZ;");
  EXPECT_TRUE(ParseHtml(u"").empty());
  EXPECT_EQ(ParseHtml(u"a < b").at(0).Runs.at(0).Text, u"a < b");
}

TEST(THtmlView, OpensOnlyWebAddresses) {
  for (const char16_t* refused : {u"file:///etc/passwd", u"javascript:alert(1)", u"", u"/tmp/x", u"https://h/a b"})
    EXPECT_FALSE(THtmlView::OpenLink(refused));
}

// A what's-new page of one word far wider than the view (a hostile or broken update answer):
// the word is cut into lines that each hold as much of it as fits, and nothing is lost.
TEST(THtmlView, BreaksAnOverlongWordWhereTheLineIsFull) {
  WideString word;
  // Mixes narrow and wide glyphs and a surrogate pair, repeated until the word reaches 60000 code
  // units.
  const std::u16string pattern = u"iWm\U0001F600l.Q";
  while (word.size() < 60000) word += pattern;
  THtmlView view(nullptr);
  view.SetWidth(300);
  view.SetHeight(200);
  view.SetHtml(u"<p>" + word + u"</p>");
  const auto& fragments = view.Fragments();
  ASSERT_GT(fragments.size(), 100u);

  HDC dc = CreateCompatibleDC(nullptr);
  HFONT font = CreateFontW(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"DejaVu Sans");
  HGDIOBJ old = SelectObject(dc, font);
  auto width = [&](const WideString& text) {
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    return static_cast<int>(size.cx);
  };
  WideString joined;
  int lastEnd = 0, firstOver = INT_MAX;
  for (size_t i = 0; i < fragments.size(); ++i) {
    const auto& f = fragments[i];
    joined += f.Text;
    ASSERT_FALSE(f.Text.empty());
    // A fragment ending in a high surrogate would mean a pair was split across two lines.
    EXPECT_FALSE(f.Text.back() >= 0xD800 && f.Text.back() < 0xDC00) << "a surrogate pair was cut at line " << i;
    // Each line lies one fixed step below the previous one, that step taken from the first two
    // lines.
    if (i > 0) EXPECT_EQ(f.Y, fragments[i - 1].Y + (fragments[1].Y - fragments[0].Y));
    // The last fragment may be short, so the fit checks stop before it.
    if (i + 1 == fragments.size()) break;
    EXPECT_EQ(f.X, fragments[0].X);
    EXPECT_EQ(f.Width, width(f.Text));
    lastEnd = std::max(lastEnd, f.X + f.Width);
    // One more character would not have fitted.
    const WideString& next = fragments[i + 1].Text;
    const size_t units = next[0] >= 0xD800 && next[0] < 0xDC00 ? 2 : 1;
    // firstOver is the smallest width of a line plus the first character of the next one. A widest
    // line below it shows each line took as much as fits.
    firstOver = std::min(firstOver, f.X + width(f.Text + next.substr(0, units)));
  }
  EXPECT_EQ(joined, word);
  EXPECT_LE(lastEnd, 300);
  EXPECT_LT(lastEnd, firstOver);
  SelectObject(dc, old);
  DeleteObject(font);
  DeleteDC(dc);
}

}  // namespace
