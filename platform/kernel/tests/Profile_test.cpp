#include "platform/kernel/Profile.h"
#include "platform/testing/FifoWait.h"
#include "platform/testing/ReadOnlyFolder.h"

#include "FileCalls.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

// Every umask call of the process is counted here on its way to the system: the settings
// writer must never change the mask, even for a moment, as other threads create files then.
std::atomic<int> g_umaskCalls{0};
extern "C" mode_t umask(mode_t mask) noexcept {
  ++g_umaskCalls;
  return static_cast<mode_t>(::syscall(SYS_umask, mask));
}

namespace {

namespace fs = std::filesystem;

// A read-only disk is a read-only mount, in a mount namespace of this process's own, made
// before any thread starts.
const std::string g_profileMounts = platform::testing::PrivateMountNamespace();

class ProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/brantwell-profile-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_root = pattern;
    m_file = m_root + "/settings.ini";
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(m_root, ignored);
  }
  void Write(const std::string& bytes) const { std::ofstream(m_file, std::ios::binary) << bytes; }
  std::string Read() const {
    std::ifstream in(m_file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  std::string Get(const char* section, const char* key, const char* fallback = "dflt") const {
    char buffer[256] = {};
    GetPrivateProfileStringA(section, key, fallback, buffer, sizeof buffer, m_file.c_str());
    return buffer;
  }
  // A zero-separated list as "a|b|c".
  static std::string List(const char* buffer, DWORD length) {
    std::string out(buffer, length);
    for (char& c : out) if (c == '\0') c = '|';
    return out;
  }
  std::string m_root;
  std::string m_file;
};

TEST_F(ProfileTest, ReadsLikeWindows) {
  Write("; comment\r\n"
        "[General]\r\n"
        "  Name  =  Brantwell  \r\n"
        "Quoted=\"  padded  \"\r\n"
        "Single='x'\r\n"
        "Mismatched=\"x'\r\n"
        "Empty=\r\n"
        "name=second wins never\r\n"
        "Equals=a=b\r\n"
        "\r\n"
        "[ Other ]\r\n"
        "Number=42\r\n"
        "Hex=0x1F\r\n"
        "Negative=-7\r\n"
        "Trailing=12abc\r\n");
  struct Case {
    const char* section;
    const char* key;
    const char* expected;
  };
  const Case cases[] = {
      {"General", "Name", "Brantwell"},      {"GENERAL", "name", "Brantwell"},
      {"General", "Quoted", "  padded  "},   {"General", "Single", "x"},
      {"General", "Mismatched", "\"x'"},     {"General", "Empty", ""},
      {"General", "Equals", "a=b"},          {"general", "Missing", "dflt"},
      {"Missing", "Name", "dflt"},           {"other", "NUMBER", "42"},
      {"General", "; comment", "dflt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.section) + "/" + c.key);
    EXPECT_EQ(Get(c.section, c.key), c.expected);
  }
  EXPECT_EQ(Get("General", "Missing", nullptr), "");
  EXPECT_EQ(Get("General", "Missing", "  fallback  "), "  fallback");  // trailing blanks of defaults go

  EXPECT_EQ(GetPrivateProfileIntA("Other", "Number", 5, m_file.c_str()), 42u);
  EXPECT_EQ(GetPrivateProfileIntA("Other", "Hex", 5, m_file.c_str()), 31u);
  EXPECT_EQ(static_cast<INT>(GetPrivateProfileIntA("Other", "Negative", 5, m_file.c_str())), -7);
  EXPECT_EQ(GetPrivateProfileIntA("Other", "Trailing", 5, m_file.c_str()), 12u);
  EXPECT_EQ(GetPrivateProfileIntA("Other", "Missing", 5, m_file.c_str()), 5u);

  char buffer[256];
  DWORD length = GetPrivateProfileStringA(nullptr, nullptr, "", buffer, sizeof buffer, m_file.c_str());
  EXPECT_EQ(List(buffer, length + 1), "General|Other||");
  length = GetPrivateProfileStringA("other", nullptr, "", buffer, sizeof buffer, m_file.c_str());
  EXPECT_EQ(List(buffer, length + 1), "Number|Hex|Negative|Trailing||");
  length = GetPrivateProfileSectionA("Other", buffer, sizeof buffer, m_file.c_str());
  EXPECT_EQ(List(buffer, length + 1), "Number=42|Hex=0x1F|Negative=-7|Trailing=12abc||");

  // A missing file reads as defaults.
  EXPECT_EQ(GetPrivateProfileStringA("a", "b", "d", buffer, sizeof buffer, (m_root + "/none.ini").c_str()), 1u);
  EXPECT_STREQ(buffer, "d");
}

TEST_F(ProfileTest, BufferTooSmall) {
  Write("[S]\nkey=abcdefgh\nk2=v\n[T]\n");
  char buffer[16];
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(GetPrivateProfileStringA("S", "key", "", buffer, 5, m_file.c_str()), 4u);  // nSize - 1
  EXPECT_STREQ(buffer, "abcd");
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(GetPrivateProfileStringA("S", nullptr, "", buffer, 5, m_file.c_str()), 3u);  // nSize - 2
  EXPECT_EQ(std::string(buffer, 5), std::string("key\0\0", 5));
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(GetPrivateProfileSectionNamesA(buffer, 4, m_file.c_str()), 2u);
  EXPECT_EQ(std::string(buffer, 4), std::string("S\0\0\0", 4));  // cut to nSize - 2, two zeros
  char16_t wide[4];
  EXPECT_EQ(GetPrivateProfileStringW(u"s", u"KEY", u"", wide, 4, (std::u16string(m_file.begin(), m_file.end())).c_str()), 3u);
  EXPECT_EQ(std::u16string(wide), u"abc");
}

TEST_F(ProfileTest, WritesKeepEveryOtherLine) {
  const std::string original =
      "; settings of the program\n"
      "[General]\n"
      "Name=Old\n"
      "unknown line without equals\n"
      "; trailing comment of General\n"
      "\n"
      "[Other]\n"
      "X=1";  // no line end at the end
  Write(original);
  ASSERT_TRUE(WritePrivateProfileStringA("general", "NAME", "New", m_file.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringA("General", "Added", "2", m_file.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringA("Other", "Y", "3", m_file.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringA("New Section", "Z", "4", m_file.c_str()));
  EXPECT_EQ(Read(),
            "; settings of the program\n"
            "[General]\n"
            "Name=New\n"
            "unknown line without equals\n"
            "; trailing comment of General\n"
            "Added=2\n"
            "\n"
            "[Other]\n"
            "X=1\n"
            "Y=3\n"
            "[New Section]\n"
            "Z=4\n");

  // Deletes: a null value removes the key, a null key the section; missing ones change nothing.
  ASSERT_TRUE(WritePrivateProfileStringA("General", "added", nullptr, m_file.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringA("OTHER", nullptr, nullptr, m_file.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringA("Nowhere", nullptr, nullptr, m_file.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringA("General", "nothing", nullptr, m_file.c_str()));
  EXPECT_EQ(Read(),
            "; settings of the program\n"
            "[General]\n"
            "Name=New\n"
            "unknown line without equals\n"
            "; trailing comment of General\n"
            "\n"
            "[New Section]\n"
            "Z=4\n");
  // No temporary file is left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(m_root), fs::directory_iterator()), 1);
}

// Names in the file are read trimmed, so names passed with blanks around them must find
// them too: otherwise a write reports success and the next read of the same name misses it.
TEST_F(ProfileTest, BlanksAroundNamesAskedForAreIgnored) {
  Write("[General]\nK=1\n");
  ASSERT_TRUE(WritePrivateProfileStringA("General", "Added ", "2", m_file.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringA(" General", " K", "3", m_file.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringA(" New ", "Z", "4", m_file.c_str()));
  EXPECT_EQ(Read(), "[General]\nK=3\nAdded=2\n[ New ]\nZ=4\n");
  EXPECT_EQ(Get("General", "Added "), "2");
  EXPECT_EQ(Get("General ", "\tK"), "3");
  EXPECT_EQ(Get(" New ", " Z "), "4");
  EXPECT_EQ(Get("New", "Z"), "4");
  ASSERT_TRUE(WritePrivateProfileStringA("General ", "Added ", nullptr, m_file.c_str()));
  EXPECT_EQ(Get("General", "Added"), "dflt");
}

TEST_F(ProfileTest, NewFilesEncodingsAndBadInput) {
  // A new file, created with CRLF, under a folder written in another case.
  fs::create_directory(m_root + "/Config");
  const std::string created = m_root + "/CONFIG/new.ini";
  ASSERT_TRUE(WritePrivateProfileStringA("S", "K", "V", created.c_str()));
  EXPECT_TRUE(fs::exists(m_root + "/Config/new.ini"));
  char buffer[64];
  GetPrivateProfileStringA("s", "k", "", buffer, sizeof buffer, (m_root + "/config/NEW.INI").c_str());
  EXPECT_STREQ(buffer, "V");

  // UTF-16LE with a mark is read and written back as UTF-16LE.
  std::string utf16 = "\xFF\xFE";
  for (const char c : std::string("[Sec]\r\nKey=Val\r\n")) utf16 += std::string{c, '\0'};
  Write(utf16);
  const std::u16string wideFile(m_file.begin(), m_file.end());
  char16_t wide[64];
  GetPrivateProfileStringW(u"sec", u"key", u"", wide, 64, wideFile.c_str());
  EXPECT_EQ(std::u16string(wide), u"Val");
  ASSERT_TRUE(WritePrivateProfileStringW(u"Sec", u"Größe", u"日本", wideFile.c_str()));
  const std::string bytes = Read();
  EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
  GetPrivateProfileStringW(u"SEC", u"GRÖSSE", u"", wide, 64, wideFile.c_str());
  GetPrivateProfileStringW(u"SEC", u"größe", u"", wide, 64, wideFile.c_str());
  EXPECT_EQ(std::u16string(wide), u"日本");

  // UTF-8 with a mark keeps it.
  Write("\xEF\xBB\xBF[A]\nb=c\n");
  ASSERT_TRUE(WritePrivateProfileStringA("A", "b", "d", m_file.c_str()));
  EXPECT_EQ(Read(), "\xEF\xBB\xBF[A]\nb=d\n");

  // A value with a line break would add lines to the file: refused.
  EXPECT_FALSE(WritePrivateProfileStringA("A", "b", "x\n[Injected]\ny=z", m_file.c_str()));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(Read(), "\xEF\xBB\xBF[A]\nb=d\n");

  // A missing folder and a read-only file fail and leave things as they were.
  EXPECT_FALSE(WritePrivateProfileStringA("A", "b", "c", (m_root + "/missing/x.ini").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  if (geteuid() != 0) {
    chmod(m_file.c_str(), 0444);
    EXPECT_FALSE(WritePrivateProfileStringA("A", "b", "e", m_file.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(Read(), "\xEF\xBB\xBF[A]\nb=d\n");
  }
}

// A settings file on a read-only disk is not written, and the reason is the disk's, not a
// missing permission: an old file and a new one alike.
TEST_F(ProfileTest, AWriteOnAReadOnlyDiskSaysTheDiskIsWriteProtected) {
  const std::string disk = m_root + "/disk";
  fs::create_directories(disk);
  std::ofstream(disk + "/old.ini") << "[A]\nb=c\n";
  platform::testing::ReadOnlyFolder readOnly(disk, platform::testing::ReadOnlyFolder::Kind::ReadOnlyDisk);
  if (!readOnly.WhyNot().empty()) GTEST_SKIP() << "no read-only disk: " << readOnly.WhyNot();
  for (const std::string name : {"old.ini", "new.ini"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(WritePrivateProfileStringA("A", "b", "d", (disk + "/" + name).c_str()));
    EXPECT_EQ(GetLastError(), ERROR_WRITE_PROTECT);
  }
  char value[16] = {};
  GetPrivateProfileStringA("A", "b", "", value, sizeof value, (disk + "/old.ini").c_str());
  EXPECT_STREQ(value, "c");
}

TEST_F(ProfileTest, ANewFileTakesTheUmaskAndAnOldOneKeepsItsModeWithoutTheMaskChanging) {
  const mode_t saved = ::umask(027);
  const int before = g_umaskCalls;
  const std::string created = m_root + "/new.ini";
  ASSERT_TRUE(WritePrivateProfileStringA("S", "K", "V", created.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringA("S", "K", "W", created.c_str()));
  Write("[A]\nb=c\n");
  ASSERT_EQ(chmod(m_file.c_str(), 0604), 0);
  ASSERT_TRUE(WritePrivateProfileStringA("A", "b", "d", m_file.c_str()));
  EXPECT_EQ(g_umaskCalls, before) << "the process's umask was changed while writing";
  ::umask(saved);
  struct stat info {};
  ASSERT_EQ(stat(created.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  ASSERT_EQ(stat(m_file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0604u);
  EXPECT_EQ(Read(), "[A]\nb=d\n");
  // Nothing is left beside them.
  int entries = 0;
  for (const auto& entry : fs::directory_iterator(m_root)) entries += entry.is_regular_file();
  EXPECT_EQ(entries, 2);
}

TEST_F(ProfileTest, LongValuesAndLargeSections) {
  const std::string longValue(10000, 'v');
  ASSERT_TRUE(WritePrivateProfileStringA("Big", "Value", longValue.c_str(), m_file.c_str()));
  std::vector<char> buffer(20000);
  EXPECT_EQ(GetPrivateProfileStringA("Big", "Value", "", buffer.data(), 20000, m_file.c_str()), 10000u);
  EXPECT_EQ(std::string(buffer.data()), longValue);

  for (int i = 0; i < 2000; ++i) {
    const std::string key = "Key" + std::to_string(i);
    ASSERT_TRUE(WritePrivateProfileStringA("Many", key.c_str(), std::to_string(i).c_str(), m_file.c_str()));
  }
  EXPECT_EQ(GetPrivateProfileIntA("many", "key1999", -1, m_file.c_str()), 1999u);
  std::vector<char> names(65536);
  const DWORD length = GetPrivateProfileStringA("Many", nullptr, "", names.data(), 65536, m_file.c_str());
  size_t count = 0;
  for (DWORD i = 0; i < length; ++i) count += names[i] == '\0';
  EXPECT_EQ(count, 2000u);

  ASSERT_TRUE(WritePrivateProfileSectionA("Many", "a=1\0b=2\0", m_file.c_str()));
  const DWORD sectionLength = GetPrivateProfileSectionA("Many", names.data(), 65536, m_file.c_str());
  EXPECT_EQ(std::string(names.data(), sectionLength + 1), std::string("a=1\0b=2\0", 9));
}

// A write reaches the disk before it replaces the settings file, and the folder after: a
// crash right after a save leaves the old settings or the new ones, never an empty file.
TEST_F(ProfileTest, AWriteIsOnTheDiskBeforeItReplacesTheFile) {
  Write("[System]\r\nName=old\r\n");
  const std::string folder = fs::canonical(m_root).string(), file = folder + "/settings.ini";
  kernel_test::FileCallLog log;
  ASSERT_TRUE(WritePrivateProfileStringA("System", "Name", "new", m_file.c_str()));
  const std::vector<kernel_test::FileCall> calls = log.In(folder);
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].call, "fsync");
  EXPECT_EQ(calls[0].path.rfind(folder + "/.settings.ini." + std::to_string(getpid()) + ".", 0), 0u) << calls[0].path;
  EXPECT_EQ(calls[1], (kernel_test::FileCall{"rename", calls[0].path, file}));
  EXPECT_EQ(calls[2], (kernel_test::FileCall{"fsync", folder, {}}));
  EXPECT_EQ(Read(), "[System]\r\nName=new\r\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(m_root), fs::directory_iterator()), 1);
}

// A write killed before its rename leaves ".settings.ini.PID.N.tmp" beside the file: the next
// write removes those whose writer no longer runs, and no file of a writer that still runs
// (another copy of the program) or of another shape.
TEST_F(ProfileTest, AWriteRemovesWhatKilledWritesOfTheFileLeft) {
  Write("[System]\r\nName=old\r\n");
  const pid_t child = fork();
  if (child == 0) _exit(0);
  ASSERT_GT(child, 0);
  ASSERT_EQ(waitpid(child, nullptr, 0), child);
  const std::string ended = std::to_string(child), running = std::to_string(getppid());
  const std::vector<std::pair<std::string, bool>> leftovers = {
      {".settings.ini." + ended + ".0.tmp", true},
      {".settings.ini." + std::to_string(getpid()) + ".99999.tmp", true},
      {".settings.ini." + running + ".0.tmp", false},
      {".other.ini." + ended + ".0.tmp", false},
      {".settings.ini." + ended + ".tmp", false},
  };
  for (const auto& [name, removed] : leftovers) std::ofstream(m_root + "/" + name) << "[System]\r\nName=ha";
  ASSERT_TRUE(WritePrivateProfileStringA("System", "Name", "new", m_file.c_str()));
  for (const auto& [name, removed] : leftovers) EXPECT_EQ(fs::exists(m_root + "/" + name), !removed) << name;
  EXPECT_EQ(Get("System", "Name"), "new");
}

TEST_F(ProfileTest, ConcurrentWritersLoseNothing) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([this, t] {
      for (int i = 0; i < 50; ++i) {
        const std::string key = "T" + std::to_string(t) + "_" + std::to_string(i);
        WritePrivateProfileStringA("S", key.c_str(), "1", m_file.c_str());
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < 4; ++t) {
    for (int i = 0; i < 50; ++i) {
      const std::string key = "T" + std::to_string(t) + "_" + std::to_string(i);
      EXPECT_EQ(GetPrivateProfileIntA("S", key.c_str(), 0, m_file.c_str()), 1u) << key;
    }
  }
}

// The file is parsed once, yet every call sees the file as it is now: a file replaced,
// rewritten, removed or made again by someone else reads as it is on disk, and a write
// starts from the file on disk, not from what was read before.
TEST_F(ProfileTest, EachCallSeesTheFileAsItIsOnDisk) {
  Write("[S]\nk=1\n");
  EXPECT_EQ(Get("S", "k"), "1");
  EXPECT_EQ(Get("S", "k"), "1");

  std::ofstream(m_file + ".new", std::ios::binary) << "[S]\nk=2\n";
  fs::rename(m_file + ".new", m_file);
  EXPECT_EQ(Get("S", "k"), "2");

  Write("[S]\nk=three\nother=x\n");
  EXPECT_EQ(Get("S", "k"), "three");

  ASSERT_TRUE(WritePrivateProfileStringA("S", "mine", "4", m_file.c_str()));
  std::ofstream(m_file, std::ios::app | std::ios::binary) << "[T]\nadded=outside\n";
  ASSERT_TRUE(WritePrivateProfileStringA("S", "k", "5", m_file.c_str()));
  EXPECT_EQ(Read(), "[S]\nk=5\nother=x\nmine=4\n[T]\nadded=outside\n");

  fs::remove(m_file);
  EXPECT_EQ(Get("S", "k"), "dflt");
  Write("[S]\nk=6\n");
  EXPECT_EQ(Get("S", "k"), "6");
}

// What is not an INI file of a sensible size reads as an empty file, with the reason as the
// last error, and is never written over: a FIFO is not waited on, a device not read without
// end, a folder not replaced, a huge file neither read nor lost.
TEST_F(ProfileTest, WhatIsNoIniFileReadsAsEmptyAndIsNeverWrittenOver) {
  const std::string fifo = m_root + "/fifo.ini";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", m_root + "/zero.ini");
  fs::create_directory(m_root + "/folder.ini");
  std::ofstream(m_root + "/huge.ini", std::ios::binary) << "[S]\nk=v\n";
  fs::resize_file(m_root + "/huge.ini", platform::kMaxProfileFileBytes + 1);
  const struct {
    const char* name;
    DWORD error;
  } cases[] = {
      {"fifo.ini", ERROR_OPEN_FAILED},
      {"zero.ini", ERROR_OPEN_FAILED},
      {"folder.ini", ERROR_ACCESS_DENIED},
      {"huge.ini", ERROR_FILE_TOO_LARGE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = m_root + "/" + c.name;
    struct Outcome {
      std::string value;
      DWORD readError = 0;
      BOOL written = TRUE;
      DWORD writeError = 0;
    };
    // A call that waits on the FIFO fails the test instead of hanging it.
    const auto done = platform::testing::UnlessItWaitsOn(fifo, [&] {
      Outcome outcome;
      char buffer[64] = {};
      GetPrivateProfileStringA("S", "k", "dflt", buffer, sizeof buffer, file.c_str());
      outcome.value = buffer;
      outcome.readError = GetLastError();
      outcome.written = WritePrivateProfileStringA("S", "k", "new", file.c_str());
      outcome.writeError = GetLastError();
      return outcome;
    });
    if (!done) continue;
    const Outcome outcome = *done;
    EXPECT_EQ(outcome.value, "dflt");
    EXPECT_EQ(outcome.readError, c.error);
    EXPECT_FALSE(outcome.written);
    EXPECT_EQ(outcome.writeError, c.error);
  }
  EXPECT_EQ(fs::status(fifo).type(), fs::file_type::fifo);
  EXPECT_TRUE(fs::is_symlink(m_root + "/zero.ini"));
  EXPECT_TRUE(fs::is_directory(m_root + "/folder.ini"));
  EXPECT_EQ(fs::file_size(m_root + "/huge.ini"), platform::kMaxProfileFileBytes + 1);
}

}  // namespace
