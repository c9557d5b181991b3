/*
 * Checks the INI helpers and the TConfig record on real files in a scratch folder. The helpers
 * read integers in decimal or hexadecimal, read floats by the locale, and match sections and keys
 * without regard to case. Writes that cannot reach the disk raise an exception that carries the
 * file name and a reason. TConfig forwards each call to its file, and after KeepInMemory its
 * copies share one in-memory layer that sits over the file's contents and never reaches the file.
 */
#include "program/core/IniUtils.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <utility>
#include <vector>

#include "TestFolder.h"
#include "program/core/Config.h"
#include "rtl/DateTime.h"
#include "rtl/Exceptions.h"
#include "rtl/FormatSettings.h"
#include "rtl/Strings.h"
#include "vcl/StringList.h"

namespace {

// Each test gets a fresh folder. m_folder is declared before m_file, so it is built first and
// m_file can take its path from it.
class IniUtilsTest : public ::testing::Test {
 protected:
  TestFolder m_folder;
  WideString m_file = m_folder.WPath("settings.ini");
};

// Case by case: "0x1F" and "$1F" give 31 and "0X10" gives 16. "0x" alone, "12abc", an empty value
// and a missing key all fall back to the default -7. A file that does not exist gives its own
// default, 5.
TEST_F(IniUtilsTest, IntegersReadInDecimalAndHexadecimal) {
  m_folder.Write("settings.ini",
                 "[N]\nhex=0x1F\nbare=0x\ndollar=$1F\njunk=12abc\nneg=-42\nempty=\nupper=0X10\n");
  struct Case {
    std::u16string key;
    int expected;
  } cases[] = {{u"hex", 31}, {u"bare", -7},  {u"dollar", 31}, {u"junk", -7},
               {u"neg", -42}, {u"empty", -7}, {u"upper", 16},  {u"missing", -7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::Utf16ToUtf8(c.key));
    EXPECT_EQ(IniReadInteger(m_file, u"N", c.key, -7), c.expected);
  }
  EXPECT_EQ(IniReadInteger(m_folder.WPath("none.ini"), u"N", u"hex", 5), 5);
}

TEST_F(IniUtilsTest, FloatsFollowTheLocaleAndFallBack) {
  // The value is written with the current locale's decimal separator, so "29" + separator + "97"
  // parses as 29.97 under any locale.
  const char separator = FormatSettings.DecimalSeparator;
  m_folder.Write("settings.ini", std::string("[F]\nrate=29") + separator + "97\ntext=fast\nempty=\n");
  EXPECT_DOUBLE_EQ(IniReadFloat(m_file, u"F", u"rate", 0), 29.97);
  // Text, an empty value and a missing key each return the caller's default rather than 0.
  EXPECT_DOUBLE_EQ(IniReadFloat(m_file, u"F", u"text", 1.5), 1.5);
  EXPECT_DOUBLE_EQ(IniReadFloat(m_file, u"F", u"empty", 2.5), 2.5);
  EXPECT_DOUBLE_EQ(IniReadFloat(m_file, u"F", u"missing", 3.5), 3.5);
}

TEST_F(IniUtilsTest, WritesAndReadsBack) {
  IniWriteString(m_file, u"System", u"SkinPath", u"/home/u/Skins/Blue Ä");
  // The section and key are looked up in other letter cases, and the non-ASCII character must
  // survive the round trip.
  EXPECT_EQ(IniReadString(m_file, u"system", u"SKINPATH", u"x"), u"/home/u/Skins/Blue Ä");
  EXPECT_EQ(IniReadString(m_file, u"System", u"missing", u"dflt"), u"dflt");
  IniWriteBool(m_file, u"System", u"Flag", true);
  // A bool is stored as "1" or "0", so IniReadInteger reads it back as 1 or 0.
  EXPECT_EQ(IniReadString(m_file, u"System", u"Flag", u""), u"1");
  EXPECT_EQ(IniReadInteger(m_file, u"System", u"Flag", 0), 1);
  IniWriteBool(m_file, u"System", u"Flag", false);
  EXPECT_EQ(IniReadInteger(m_file, u"System", u"Flag", 7), 0);

  // The time part is zero, so DateTimeToStr and DateToStr must give the same text for the two
  // checks below to both hold.
  const TDateTime midnight = EncodeDate(2020, 2, 29);
  IniWriteDateTime(m_file, u"System", u"When", midnight);
  EXPECT_EQ(IniReadString(m_file, u"System", u"When", u""), UTF8ToWide(DateTimeToStr(midnight)));
  EXPECT_EQ(IniReadString(m_file, u"System", u"When", u""), UTF8ToWide(DateToStr(midnight)));

  // IniWriteAnsiString reports success with a nonzero result.
  EXPECT_NE(IniWriteAnsiString(m_folder.Path("settings.ini"), "A", "k", "v"), 0);
  EXPECT_EQ(IniReadAnsiString(m_folder.Path("settings.ini"), "A", "k", ""), "v");
  EXPECT_EQ(IniReadStringA(m_folder.Path("settings.ini"), "A", "none", "d"), "d");
}

TEST_F(IniUtilsTest, LongValuesAndKeyListsAreNeverCut) {
  std::u16string longValue;
  // 10000 characters that cycle a..z, far longer than any fixed read buffer.
  for (int i = 0; i < 10000; ++i) longValue += static_cast<char16_t>(u'a' + i % 26);
  IniWriteString(m_file, u"Big", u"Value", longValue);
  EXPECT_EQ(IniReadString(m_file, u"Big", u"Value", u""), longValue);
  const std::string ansi = platform::Utf16ToUtf8(longValue);
  // The ANSI reader returns the stored value as its UTF-8 bytes.
  EXPECT_EQ(IniReadAnsiString(m_folder.Path("settings.ini"), "Big", "Value", ""), ansi);

  std::string content = "[Many]\n";
  // 3000 keys of about 25 bytes each make a key list of roughly 75 KB. It must come back whole and
  // in file order.
  for (int i = 0; i < 3000; ++i) content += "SomeRatherLongKeyName" + std::to_string(i) + "=v\n";
  m_folder.Write("many.ini", content);
  const std::vector<AnsiString> keys = IniReadSectionKeys(m_folder.WPath("many.ini"), u"Many");
  ASSERT_EQ(keys.size(), 3000u);
  EXPECT_EQ(keys.front(), "SomeRatherLongKeyName0");
  EXPECT_EQ(keys.back(), "SomeRatherLongKeyName2999");
  EXPECT_EQ(IniReadSectionKeysA(m_folder.Path("many.ini"), "Many").size(), 3000u);
  // The key is matched without regard to case, even at the end of a long section.
  EXPECT_TRUE(IniValueExists(m_folder.WPath("many.ini"), u"Many", u"somerATHERlongkeyname2999"));
}

TEST_F(IniUtilsTest, SectionsKeysAndErasing) {
  m_folder.Write("settings.ini", "[S]\nAlpha=1\nbeta=2\n[Empty]\n");
  EXPECT_TRUE(IniValueExists(m_file, u"S", u"ALPHA"));
  EXPECT_TRUE(IniValueExists(m_file, u"s", u"Beta"));
  EXPECT_FALSE(IniValueExists(m_file, u"S", u"gamma"));
  // A section header with no keys, a section that is absent and a file that is absent each give an
  // empty list, not an error.
  EXPECT_TRUE(IniReadSectionKeys(m_file, u"Empty").empty());
  EXPECT_TRUE(IniReadSectionKeys(m_file, u"Missing").empty());
  EXPECT_TRUE(IniReadSectionKeys(m_folder.WPath("none.ini"), u"S").empty());
  IniEraseSection(m_file, u"S");
  EXPECT_FALSE(IniValueExists(m_file, u"S", u"Alpha"));
  // Flushing is called between the erase and the next read to show that the remaining section is
  // untouched.
  IniFlush(m_file);  // nothing cached; must not disturb the file
  EXPECT_EQ(IniReadSectionKeys(m_file, u"Empty").size(), 0u);
}

TEST_F(IniUtilsTest, SectionIntoStringListReplacesItsContent) {
  m_folder.Write("settings.ini", "[S]\nAlpha=1\nbeta=2\n[Empty]\n");
  TStringList list;
  int changes = 0;
  // The handler counts change notifications. The count is reset after the stale entry is added, so
  // only the section read is measured.
  list.SetOnChange([&](TObject*) { ++changes; });
  list.Add("stale");
  changes = 0;
  IniReadSection(m_file, u"S", list);
  // The stale entry is gone, which shows the list is replaced and not appended to. Only key names
  // are kept, in file order.
  EXPECT_EQ(list.Text(), "Alpha\nbeta\n");
  EXPECT_EQ(changes, 1);  // one update, not one change per key
  IniReadSectionA(m_folder.Path("settings.ini"), "S", list);
  EXPECT_EQ(list.Count(), 2);
  // Both the wide and the ANSI reader must empty the list when the section has no keys or does not
  // exist.
  for (const char* section : {"Empty", "Missing"}) {
    IniReadSection(m_file, platform::Utf8ToUtf16(section), list);
    EXPECT_EQ(list.Count(), 0) << section;
    list.Add("stale");
    IniReadSectionA(m_folder.Path("settings.ini"), section, list);
    EXPECT_EQ(list.Count(), 0) << section;
  }
}

TEST_F(IniUtilsTest, WriteFailuresRaiseWithTheFileName) {
  const WideString unreachable = m_folder.WPath("no/such/folder/x.ini");
  try {
    IniWriteString(unreachable, u"S", u"k", u"v");
    FAIL() << "no exception";
  } catch (const Exception& e) {
    // The message names the path in UTF-8 after the fixed prefix.
    EXPECT_EQ(e.Message(), "Unable to write to " + m_folder.Path("no/such/folder/x.ini"));
  }
  EXPECT_THROW(IniWriteBool(unreachable, u"S", u"k", true), Exception);
  EXPECT_THROW(IniWriteAnsiString(m_folder.Path("no/such/x.ini"), "S", "k", "v"), Exception);
  m_folder.Write("readonly.ini", "[S]\nk=v\n");
  chmod(m_folder.Path("readonly.ini").c_str(), 0444);
  // The superuser ignores permission bits, so the read-only checks run only for other users.
  if (geteuid() != 0) {
    EXPECT_THROW(IniEraseSection(m_folder.WPath("readonly.ini"), u"S"), Exception);
    EXPECT_THROW(IniWriteString(m_folder.WPath("readonly.ini"), u"S", u"k", u"w"), Exception);
    // A refused erase or write must leave the file's bytes as they were.
    EXPECT_EQ(m_folder.Read("readonly.ini"), "[S]\nk=v\n");
  }
  m_folder.Write("settings.ini", "[S]\nk=v\n");
  // A value with a line break would add lines to the file: refused, the file unchanged.
  EXPECT_THROW(IniWriteString(m_file, u"S", u"k", u"a\nb=c"), Exception);
  EXPECT_EQ(m_folder.Read("settings.ini"), "[S]\nk=v\n");
}

// The failure says why in words a user can act on.
TEST_F(IniUtilsTest, WriteFailuresSayWhy) {
  // A folder named like a file, a FIFO, a path with missing parents and a read-only file each give
  // their own reason text.
  std::filesystem::create_directories(m_folder.Path("folder.ini"));
  ASSERT_EQ(::mkfifo(m_folder.Path("fifo.ini").c_str(), 0600), 0);
  m_folder.Write("readonly.ini", "[S]\nk=v\n");
  chmod(m_folder.Path("readonly.ini").c_str(), 0444);
  std::vector<std::pair<std::string, std::string>> cases = {
      {"folder.ini", "it is a folder"},
      {"fifo.ini", "it is not a file"},
      {"no/such/folder/x.ini", "The system cannot find the path specified"},
  };
  // Only a user other than the superuser is refused by the read-only file.
  if (geteuid() != 0) cases.push_back({"readonly.ini", "Access is denied"});
  for (const auto& [name, reason] : cases) {
    SCOPED_TRACE(name);
    try {
      IniWriteString(m_folder.WPath(name), u"S", u"k", u"w");
      ADD_FAILURE() << "no exception";
    } catch (const EIniWriteError& e) {
      EXPECT_EQ(e.Message(), "Unable to write to " + m_folder.Path(name));
      EXPECT_EQ(e.Reason(), reason);
    }
  }
}

TEST_F(IniUtilsTest, ConfigForwardsToItsFile) {
  TConfig config;
  // Create stores the file name and the default section given to it.
  config.Create(m_file, u"Default");
  EXPECT_EQ(config.Section, u"Default");
  config.WriteString(u"System", u"Name", u"Brantwell");
  config.WriteStringA("System", "Path", "/tmp/x");
  config.WriteBool(u"System", u"On", true);
  config.WriteDateTime(u"System", u"At", EncodeDate(2001, 1, 1));
  // The copy points at the same file, so the erase made through it is seen through the original.
  TConfig copy = config;  // a value record
  EXPECT_EQ(copy.ReadString(u"System", u"Name", u""), u"Brantwell");
  EXPECT_EQ(copy.ReadStringA("System", "Path", ""), "/tmp/x");
  EXPECT_EQ(copy.ReadAnsiString("System", "Path", ""), "/tmp/x");
  EXPECT_EQ(copy.ReadInteger(u"System", u"On", 0), 1);
  EXPECT_DOUBLE_EQ(copy.ReadFloat(u"System", u"Missing", 0.5), 0.5);
  EXPECT_TRUE(copy.ValueExists(u"System", u"name"));
  copy.EraseSection(u"System");
  EXPECT_FALSE(config.ValueExists(u"System", u"Name"));
  config.Close();

  TConfig unnamed;
  // A record with no file name is flushed without a file to write to.
  unnamed.Flush();  // no file name: nothing happens
  EXPECT_TRUE(unnamed.FileName.empty());
}

// Settings that cannot be saved still hold for the run: a refused write raises and is kept,
// and once the program keeps its settings in memory, writes raise nothing and read back,
// over what the file holds, which stays as it was.
TEST_F(IniUtilsTest, ConfigKeepsWhatItsFileRefusesInMemory) {
  // A folder stands where the file should be, so every write to it is refused.
  const std::string folder = m_folder.Path("folder.ini");
  std::filesystem::create_directories(folder);
  TConfig refused;
  refused.Create(m_folder.WPath("folder.ini"), u"");
  // The refused write still raises, yet the value is kept, the reason is recorded and the record
  // does not switch to keeping settings in memory.
  EXPECT_THROW(refused.WriteString(u"System", u"TempPath", u"/new/"), EIniWriteError);
  EXPECT_EQ(refused.RefusalReason(), "it is a folder");
  EXPECT_FALSE(refused.KeepsInMemory());
  // The kept value is found with a key in another letter case.
  EXPECT_EQ(refused.ReadString(u"System", u"tempPATH", u""), u"/new/");
  // Once the file takes writes again, a write replaces what memory held for its key.
  std::filesystem::remove(folder);
  // The file can be made again. A write to another key leaves the value held in memory for
  // TempPath in place.
  refused.WriteString(u"System", u"Other", u"x");
  EXPECT_EQ(refused.ReadString(u"System", u"TempPath", u""), u"/new/");
  // This write reaches the disk and ends memory's hold on TempPath. The edit made straight to the
  // file just after it is what the next read returns.
  refused.WriteString(u"System", u"TempPath", u"/disk/");
  std::ofstream(folder, std::ios::binary) << "[System]\nTempPath=/edited/\n";
  EXPECT_EQ(refused.ReadString(u"System", u"TempPath", u""), u"/edited/");

  m_folder.Write("settings.ini", "[System]\nName=Brantwell\nTempPath=/old/\n[HTTP]\nHome=x\n");
  TConfig config;
  config.Create(m_file, u"");
  // From here on, writes go to the shared memory layer and never to the file.
  config.KeepInMemory();
  TConfig copy = config;  // copies share what memory holds
  // Stored as text "0x10", it reads back as the integer 16 through the hexadecimal rule.
  copy.WriteStringA("System", "Count", "0x10");
  copy.WriteString(u"System", u"TempPath", u"/memory/");
  copy.WriteBool(u"New", u"On", true);
  // Erasing in memory hides the file's HTTP section from reads and existence checks, while the
  // file still holds it.
  copy.EraseSection(u"HTTP");
  for (TConfig* each : {&config, &copy}) {
    EXPECT_EQ(each->ReadInteger(u"System", u"count", 0), 16);
    EXPECT_EQ(each->ReadStringA("System", "Name", ""), "Brantwell");  // the file's
    EXPECT_EQ(each->ReadString(u"System", u"TempPath", u""), u"/memory/");
    EXPECT_EQ(each->ReadAnsiString("New", "On", ""), "1");
    EXPECT_TRUE(each->ValueExists(u"new", u"ON"));
    EXPECT_FALSE(each->ValueExists(u"HTTP", u"Home"));
    EXPECT_EQ(each->ReadString(u"HTTP", u"Home", u"gone"), u"gone");
  }
  config.Close();
  // Close leaves the file byte for byte as it was first written.
  EXPECT_EQ(m_folder.Read("settings.ini"), "[System]\nName=Brantwell\nTempPath=/old/\n[HTTP]\nHome=x\n");
  // Pointed at another file, a record reads that file only.
  TConfig moved = copy;
  // Changing FileName detaches the copy from the shared layer, so only the other file is read.
  moved.FileName = m_folder.WPath("other.ini");
  EXPECT_FALSE(moved.KeepsInMemory());
  EXPECT_EQ(moved.ReadString(u"System", u"TempPath", u"none"), u"none");
  // A record made again for the file starts from the file.
  config.Create(m_file, u"");
  EXPECT_EQ(config.ReadString(u"System", u"TempPath", u""), u"/old/");
}

}  // namespace
