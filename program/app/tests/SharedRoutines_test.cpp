// The shared routines: time texts, captions, the disk-space check on one and two file systems,
// the ISO name at a fixed time, scrambled settings, paths, folder emptying with its refusals,
// the temporary and documents folders, web pages and published properties.

#include "program/app/SharedRoutines.h"
#include "program/app/tests/ScratchProgramTest.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

#include "platform/kernel/ErrorText.h"
#include "platform/kernel/UserInfo.h"
#include "platform/kernel/WinError.h"
#include "platform/testing/LoginManagerStandIn.h"
#include "platform/testing/Processes.h"
#include "platform/user/MessageBox.h"
#include "program/core/Config.h"
#include "rtl/DateTime.h"
#include "rtl/Strings.h"
#include "vcl/Font.h"
#include "vcl/Label.h"
#include "ScrambledSettings.h"

namespace {

namespace fs = std::filesystem;
using settings_test::Scramble;

// Reads the whole file as text. A file that cannot be opened gives an empty string, because the
// stream starts failed and the iterator is already at its end.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The unnamed stream truncates the file, writes the text and closes at the end of this statement,
// so the file is complete before the next line reads it.
void WriteFile(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

using app_test::ScopedEnv;

// A scratch folder with its own settings file, home and XDG folders.
class SharedRoutinesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name give each run and each test a folder of its own. The
    // remove_all after it clears whatever an earlier run left there.
    root = fs::temp_directory_path() /
           ("shared-routines-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::create_directories(root / "home");
    // canonical needs the folder to exist, so it comes after create_directories. It resolves any
    // link in the temporary folder, so paths built from root match the resolved paths the routines
    // give back.
    root = fs::canonical(root);
    // The program-wide settings are copied, then pointed at a scratch file, so writes in a test
    // never reach the real settings. TearDown copies them back.
    saved = AppConfig;
    AppConfig.Create(UTF8ToWide((root / "settings.ini").string()), u"System");
  }
  void TearDown() override {
    AppConfig = saved;
    // An empty probe is handed back so one test's fake file systems do not carry into a later
    // test.
    SetDiskSpaceProbe({});
    std::error_code error;
    // Owner permissions are restored before removal. Both calls take an error_code, so a failure
    // here cannot throw out of TearDown.
    fs::permissions(root, fs::perms::owner_all, error);
    fs::remove_all(root, error);
  }

  fs::path root;
  TConfig saved;
  // These four name exactly the variables the tests below set with setenv. Each is built with
  // std::nullopt as its value.
  ScopedEnv home{"HOME", std::nullopt};
  ScopedEnv configHome{"XDG_CONFIG_HOME", std::nullopt};
  ScopedEnv cacheHome{"XDG_CACHE_HOME", std::nullopt};
  ScopedEnv dataHome{"XDG_DATA_HOME", std::nullopt};
};

TEST(SharedRoutines, TimeTexts) {
  struct Case {
    Cardinal seconds;
    const char* text;
  } cases[] = {{0, "00:00:00"}, {59, "00:00:59"}, {3725, "01:02:05"}, {360000, "100:00:00"}, {86399, "23:59:59"}};
  for (const Case& c : cases) {
    EXPECT_EQ(FormatSeconds(c.seconds), c.text);
    EXPECT_EQ(FormatDuration(c.seconds), c.text);
  }
  struct Parse {
    const char* text;
    Cardinal seconds;
  } parses[] = {{"01:02:05", 3725}, {"2:30", 7230}, {"45", 45}, {"no digits", 0}, {"1:x:5", 3605}, {"", 0}};
  for (const Parse& p : parses) EXPECT_EQ(ParseTime(p.text), p.seconds) << p.text;
  EXPECT_EQ(SpacesToZeros(" 1: 2: 3"), "01:02:03");
}

TEST(SharedRoutines, StringsAndCaptions) {
  // The spare spaces are split with the larger half on the left: "Edit" has three spare, two
  // before and one after. Texts of seven characters or more come back unchanged.
  EXPECT_EQ(CenterInSevenChars("Edit"), "  Edit ");
  EXPECT_EQ(CenterInSevenChars("Menu2"), " Menu2 ");
  EXPECT_EQ(CenterInSevenChars("Preview"), "Preview");
  EXPECT_EQ(CenterInSevenChars("Storyboard"), "Storyboard");
  EXPECT_EQ(CopyBeforeLast('.', "brantwell.setup.exe"), "brantwell.setup");
  // With no separator in the text, each side comes back empty rather than as the whole text.
  EXPECT_EQ(CopyBeforeLast('.', "brantwell"), "");
  EXPECT_EQ(CopyAfterLast('.', "brantwell.setup.exe"), "exe");
  EXPECT_EQ(CopyAfterLast('.', "brantwell"), "");
  EXPECT_EQ(GetDriveLetter("D:\\ISO"), "D:");
  struct Caption {
    UINT flags;
    const char* caption;
  } captions[] = {{MB_ICONWARNING, "Warning"}, {MB_ICONERROR, "Error"}, {MB_ICONQUESTION, "Confirm"},
                  {MB_ICONINFORMATION, "Information"}, {MB_OK, "Information"}, {MB_ICONWARNING | MB_YESNO, "Warning"}};
  for (const Caption& c : captions) EXPECT_EQ(MessageBoxCaptionFor(c.flags), c.caption) << c.flags;
  // A code of zero answers true and a negative code answers false.
  EXPECT_TRUE(LogBurnError(0));
  EXPECT_FALSE(LogBurnError(-7));
}

TEST(SharedRoutines, VersionsAndSystem) {
  EXPECT_EQ(GetWindowsMajorVersion(), 6);
  const AnsiString full = GetProgramFullVersion();
  // The full version has four dot-separated parts, and the short version is the full one without
  // its last part.
  EXPECT_EQ(std::count(full.begin(), full.end(), '.'), 3) << full;
  EXPECT_EQ(GetProgramVersion(), full.substr(0, full.rfind('.')));
  // When a file's version cannot be read, the result is zeros in all four parts rather than an
  // empty text.
  EXPECT_EQ(GetFileVersionText(u"/no/such/file"), "0.0.0.0");
}

TEST_F(SharedRoutinesTest, CheckDiskSpaceOnOneAndTwoFileSystems) {
  // Fake file systems: "/fast" and "/slow" are two; "/fast/out" shares the first.
  std::map<std::string, std::pair<uint64_t, double>> systems = {
      {"/fast", {1, 0}}, {"/slow", {2, 0}}};  // id, free MB
  // A path belongs to the first fake system whose name starts it, so "/fast/out" and "/fast/temp/"
  // share system 1. Any other path, such as "/dev/sr0", gets id 0 and no free space.
  auto systemOf = [&](const WideString& path) -> std::pair<uint64_t, double> {
    const std::string text = WideToUTF8(path);
    for (const auto& [prefix, system] : systems)
      if (text.rfind(prefix, 0) == 0) return system;
    return {0, 0};
  };
  // The probe answers in bytes, so the table's megabytes are multiplied by 1024 × 1024.
  SetDiskSpaceProbe({[&](const WideString& path) { return static_cast<int64_t>(systemOf(path).second * 1024 * 1024); },
                     [&](const WideString& path) { return systemOf(path).first; }});
  // The temporary folder lies on "/fast". So freeFast is always the temporary space, and freeSlow
  // is the output's space whenever the output is under "/slow".
  AppConfig.WriteStringA("System", "TempPath", "/fast/temp/");

  struct Case {
    const char* output;
    Byte kind, quality;
    double seconds, freeFast, freeSlow;
    // The code is a set of bits: 256 means the temporary space is short, 2 the ISO output and 1
    // the DVD folder. When both are short the bits add up, giving 258 or 257. When output and
    // temporary folder share one file system, a shortfall sets both bits.
    Word code;
    // These are the megabytes the routine says it needs. For example, a DVD folder at quality 1
    // for an hour needs N = 3304.6875 on each side. A disc at quality 2 for 1800 seconds needs 2N
    // = 4443.75 of temporary space and nothing for the output.
    double temp, out;
  } cases[] = {
      // ISO, an hour at quality 0: N = 2250 MB.
      {"/slow/iso", 2, 0, 3600, 4500, 2250, 0, 4500, 2250},
      {"/slow/iso", 2, 0, 3600, 4499, 2250, 256, 4500, 2250},
      {"/slow/iso", 2, 0, 3600, 4500, 2249, 2, 4500, 2250},
      {"/slow/iso", 2, 0, 3600, 10, 10, 258, 4500, 2250},
      {"/fast/out", 2, 0, 3600, 4500, 0, 0, 4500, 2250},
      {"/fast/out", 2, 0, 3600, 4499, 1e9, 258, 4500, 2250},
      // DVD folder: N each side; on one file system 2N there.
      {"/slow/dvd", 1, 1, 3600, 3305, 3305, 0, 3304.6875, 3304.6875},
      {"/slow/dvd", 1, 1, 3600, 3304, 3304, 257, 3304.6875, 3304.6875},
      {"/slow/dvd", 1, 1, 3600, 3305, 3304, 1, 3304.6875, 3304.6875},
      {"/fast/dvd", 1, 1, 3600, 6610, 0, 0, 3304.6875, 3304.6875},
      {"/fast/dvd", 1, 1, 3600, 6609, 0, 257, 3304.6875, 3304.6875},
      // Disc: 2N of temporary space only, wherever the output is.
      {"/dev/sr0", 0, 2, 1800, 4444, 0, 0, 4443.75, 0},
      {"/dev/sr0", 0, 2, 1800, 4443, 1e9, 256, 4443.75, 0},
      {"/fast/x", 0, 2, 1800, 4444, 0, 0, 4443.75, 0},
      // An unknown quality needs nothing; an unknown kind checks nothing.
      {"/slow/iso", 2, 3, 3600, 0, 0, 0, 0, 0},
      {"/slow/iso", 5, 0, 3600, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    systems["/fast"].second = c.freeFast;
    systems["/slow"].second = c.freeSlow;
    // Both start at -1, so the unknown-kind case shows that the routine writes zeros rather than
    // leaving the values alone.
    double temp = -1, out = -1;
    EXPECT_EQ(CheckDiskSpace(UTF8ToWide(c.output), c.kind, c.quality, c.seconds, temp, out), c.code)
        << c.output << " kind " << int(c.kind) << " free " << c.freeFast << "/" << c.freeSlow;
    EXPECT_DOUBLE_EQ(temp, c.temp) << c.output;
    EXPECT_DOUBLE_EQ(out, c.out) << c.output;
  }
}

TEST_F(SharedRoutinesTest, TheRealProbeSeesOneFileSystemThroughMissingFolders) {
  const TDiskSpaceProbe probe = DefaultDiskSpaceProbe();
  const uint64_t here = probe.FileSystemId(UTF8ToWide(root.string()));
  EXPECT_NE(here, 0u);
  // A folder not yet made is measured on the file system of its nearest existing parent, so it
  // shares root's id. An empty or relative path has no file system and gives 0.
  EXPECT_EQ(probe.FileSystemId(UTF8ToWide((root / "not" / "yet" / "made").string())), here);
  EXPECT_EQ(probe.FileSystemId(u""), 0u);
  EXPECT_EQ(probe.FileSystemId(u"relative/path"), 0u);
  EXPECT_GT(probe.FreeBytes(UTF8ToWide(root.string())), 0);
}

TEST_F(SharedRoutinesTest, DefaultISONameAtAFixedTime) {
  // The name is made of the date and time of `when`, seconds included, with no separators inside
  // the time part.
  const TDateTime when = EncodeDate(2010, 6, 1) + EncodeTime(14, 30, 5, 0);
  AppConfig.WriteStringA("System", "ISOOutPath", "/data/ISO");
  EXPECT_EQ(MakeDefaultISOFileName(when), u"/data/ISO/2010-06-01-143005.iso");
  // Whether or not ISOOutPath ends in a separator, exactly one separator comes before the name.
  AppConfig.WriteStringA("System", "ISOOutPath", "/data/ISO/");
  EXPECT_EQ(MakeDefaultISOFileName(when), u"/data/ISO/2010-06-01-143005.iso");
}

TEST_F(SharedRoutinesTest, ScrambledSettings) {
  const std::string home = "https://www.example.com/brantwell/";
  // The stored value is five bytes longer than the address. Padding fills the spare bytes, and the
  // last byte holds the length, mixed with the key.
  AppConfig.WriteStringA("HTTP", "HomePage", Scramble(home, "Key-2", home.size() + 5));
  // Without CodeKey2 in the settings nothing is descrambled, even though the stored value is
  // there.
  EXPECT_EQ(ReadScrambledValue("HTTP", "HomePage"), u"") << "no key, no value";
  AppConfig.WriteStringA("System", "CodeKey2", "Key-2");
  AppConfig.WriteStringA("System", "ProductID", "BW-1");
  EXPECT_EQ(ReadCodeKey(), "Key-2");
  EXPECT_EQ(ReadProductID(), "BW-1");
  EXPECT_EQ(ReadScrambledValue("HTTP", "HomePage"), UTF8ToWide(home));
  EXPECT_EQ(ReadScrambledValue("HTTP", "Missing"), u"");
  struct Case {
    std::string hex, key, plain;
  } cases[] = {
      {Scramble("abc", "K", 4), "K", "abc"},
      {"", "K", ""},
      {"ABC", "K", ""},                  // odd length
      {"GG00", "K", ""},                 // not hex
      {Scramble("abc", "K", 4), "", ""},  // no key
      {"0000007F", "\x01", ""},          // a length the value cannot hold
      {Scramble("ab", "\n\x14", 6), "\n\x14", "ab"},  // a key that never moves a byte still ends
  };
  // Take "0000007F": the last byte 0x7F xor the key 0x01 is 0x7E = 126, and adding the key length
  // 1 gives 127 plain bytes. That is more than the three bytes in front of it, so nothing comes
  // back. The key "\n\x14" has bytes 10 and 20, both multiples of ten, so every reversal step has
  // length zero.
  for (const Case& c : cases) EXPECT_EQ(DescrambleConfigText(c.hex, c.key), c.plain) << c.hex;
}

TEST(SharedRoutines, ProtectedAndVirtualStorePaths) {
  struct Case {
    const char16_t* path;
    bool isProtected;
  } cases[] = {{u"/Program Files/App/a.ini", true}, {u"C:\\Windows\\x.ini", true}, {u"/windows/x.ini", false},
               {u"/Program Files", false},          {u"/home/u/a.ini", false},     {u"", false}};
  // A file under "/Program Files" or under C:\Windows counts as protected. "/windows/x.ini" does
  // not, and neither does the bare "/Program Files".
  for (const Case& c : cases) EXPECT_EQ(IsProtectedSystemPath(c.path), c.isProtected) << WideToUTF8(c.path);
  char16_t user[256];
  // The size is counted in characters and must hold the buffer's length when the call is made.
  DWORD size = 256;
  ASSERT_TRUE(GetUserNameW(user, &size));
  // The store path is the user's VirtualStore folder followed by the file's folder and a trailing
  // separator. The file name itself is dropped.
  EXPECT_EQ(GetVirtualStorePath(u"/Program Files/App/a.ini"),
            u"/users/" + WideString(user) + u"/AppData/Local/VirtualStore/Program Files/App/");
  // Here resolving gives back the path exactly as it was passed.
  EXPECT_EQ(ResolveVirtualStorePath(u"/Program Files/App/a.ini"), u"/Program Files/App/a.ini");
}

TEST_F(SharedRoutinesTest, DriveRootsAreFileSystemTops) {
  // The DVD folder is created so that the false answers below concern an existing ordinary folder,
  // not a missing one.
  fs::create_directories(root / "DVD");
  struct Case {
    WideString folder;
    bool top;
  } cases[] = {{u"/", true},
               {u"//", true},
               {u"\\", true},
               {u"/proc", true},  // something is mounted there
               {u"/proc/", true},
               {UTF8ToWide((root / "DVD").string()), false},
               {UTF8ToWide((root / "DVD").string() + "/"), false},
               {u"", false},
               {u"DVD", false}};
  // Every spelling of the root counts, whether with either separator or a doubled one. A mount
  // point such as /proc also counts, with or without a trailing separator.
  for (const Case& c : cases) EXPECT_EQ(IsDriveRoot(c.folder), c.top) << WideToUTF8(c.folder);
}

TEST_F(SharedRoutinesTest, ForceDirectoriesAndCreationTime) {
  const WideString deep = UTF8ToWide((root / "a" / "b" / "c").string());
  // True means something was created. When the whole path already exists, the answer is false.
  EXPECT_TRUE(ForceDirectoriesW(deep));
  EXPECT_TRUE(fs::is_directory(root / "a" / "b" / "c"));
  EXPECT_FALSE(ForceDirectoriesW(deep)) << "nothing left to create";
  EXPECT_FALSE(ForceDirectoriesW(u"nodelimiter"));
  WriteFile(root / "blocker", "x");
  // A path that runs through a plain file cannot be created, so the answer is false.
  EXPECT_FALSE(ForceDirectoriesW(UTF8ToWide((root / "blocker" / "sub").string())));

  FILETIME time{1, 2};
  // For a missing file the FILETIME is left as it was, so its low part is still 1.
  GetFileCreationTime(UTF8ToWide((root / "missing").string()), time);
  EXPECT_EQ(time.dwLowDateTime, 1u);
  // For an existing file the time is filled in, replacing the 2 set above.
  GetFileCreationTime(UTF8ToWide((root / "blocker").string()), time);
  EXPECT_NE(time.dwHighDateTime, 2u);
}

TEST_F(SharedRoutinesTest, DeleteFolderFilesKeepsSubfolders) {
  fs::create_directories(root / "f" / "sub");
  for (const char* name : {"a.mpg", "b", ".hidden"}) WriteFile(root / "f" / name, "x");
  WriteFile(root / "f" / "sub" / "kept", "x");
  // Only plain files are removed, dot-files included. The subfolder and the file inside it stay,
  // leaving a single entry.
  DeleteFolderFiles((root / "f").string());
  EXPECT_TRUE(fs::exists(root / "f" / "sub" / "kept"));
  EXPECT_EQ(std::distance(fs::directory_iterator(root / "f"), fs::directory_iterator()), 1);
}

TEST_F(SharedRoutinesTest, EmptyFolderDeletesTheTreeButNeverFollowsLinks) {
  const fs::path outside = root / "outside";
  fs::create_directories(outside);
  WriteFile(outside / "precious", "keep me");
  const fs::path work = root / "work" / "temp";
  fs::create_directories(work / "nested" / "deeper");
  WriteFile(work / "title1.mpg", "x");
  WriteFile(work / "nested" / "deeper" / "f", "x");
  // One link points to a folder outside the tree and one to a file outside it. Emptying must
  // remove the links themselves and leave their targets alone.
  fs::create_directory_symlink(outside, work / "nested" / "link");
  fs::create_symlink(outside / "precious", work / "file-link");

  // The folder itself stays and is left empty; a trailing separator is accepted.
  EXPECT_TRUE(EmptyFolder(work.string() + "/"));
  EXPECT_TRUE(fs::is_directory(work));
  EXPECT_TRUE(fs::is_empty(work));
  EXPECT_EQ(ReadFile(outside / "precious"), "keep me");

  // A folder that does not exist is made.
  fs::remove(work);
  // When the folder does not exist, EmptyFolder creates it and answers true.
  EXPECT_TRUE(EmptyFolder(work.string()));
  EXPECT_TRUE(fs::is_directory(work));
}

TEST_F(SharedRoutinesTest, EmptyFolderRefusesFoldersThatAreNotItsOwn) {
  const fs::path home = root / "home";
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
  fs::create_directories(root / "config");
  fs::create_directories(root / "media" / "Films");
  // user-dirs.dirs names Films as the videos folder, so that folder counts as the user's own even
  // though it lies outside home.
  WriteFile(root / "config" / "user-dirs.dirs", "XDG_VIDEOS_DIR=\"" + (root / "media" / "Films").string() + "\"\n");
  fs::create_directories(home / "Documents");
  fs::create_directories(home / ".cache");
  // This link resolves to home, so refusing it shows that the check follows a link to its target.
  fs::create_directory_symlink(home, root / "work-link");

  struct Case {
    std::string folder;
    fs::path marker;  // a file that must survive
  } cases[] = {
      {"", {}},
      {"relative/folder", {}},
      {"/", {}},
      {"/proc", {}},
      {"/tmp", {}},
      {home.string(), home / "mark"},
      {home.string() + "/", home / "mark"},
      {home.string() + "/sub/..", home / "mark"},
      {(home / "Documents").string(), home / "Documents" / "mark"},
      {(home / ".cache").string(), home / ".cache" / "mark"},
      {(root / "media" / "Films").string(), root / "media" / "Films" / "mark"},
      {(root / "work-link").string(), home / "mark"},
  };
  for (const Case& c : cases) {
    // A marker goes into each named folder, and it must survive the refusal, which shows nothing
    // was deleted. The spelling "sub/.." names home even though sub does not exist.
    if (!c.marker.empty()) WriteFile(c.marker, "x");
    EXPECT_FALSE(EmptyFolder(c.folder)) << c.folder;
    if (!c.marker.empty()) EXPECT_TRUE(fs::exists(c.marker)) << c.folder;
  }
}

TEST_F(SharedRoutinesTest, TemporaryAndDocumentsFolders) {
  setenv("HOME", (root / "home").c_str(), 1);
  setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
  // An absolute XDG_CACHE_HOME is used as the temporary folder, with a trailing separator added.
  EXPECT_EQ(GetUserTempPath(), UTF8ToWide((root / "cache").string() + "/"));
  struct stat info{};
  ASSERT_EQ(stat((root / "cache").c_str(), &info), 0);
  // The folder is created with access for its owner alone, mode 0700.
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  setenv("XDG_CACHE_HOME", "relative", 1);  // ignored, as the XDG rules say
  EXPECT_EQ(GetUserTempPath(), UTF8ToWide((root / "home" / ".cache").string() + "/"));

  setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
  // With no user-dirs.dirs, the documents folder is Documents under HOME. Once the file names a
  // folder, the $HOME in it is expanded.
  EXPECT_EQ(GetMyDocumentsPath(), (root / "home" / "Documents").string() + "/");
  fs::create_directories(root / "config");
  WriteFile(root / "config" / "user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
  EXPECT_EQ(GetMyDocumentsPath(), (root / "home" / "Papers").string() + "/");
}

TEST_F(SharedRoutinesTest, OpenUrlInBrowserOpensOnlyWebAddresses) {
  // A stand-in for the desktop's handler records what it was given.
  const fs::path bin = root / "bin";
  fs::create_directories(bin);
  const fs::path record = root / "opened";
  // The script appends its first argument as one line to the record file. owner_all makes it
  // executable, and PATH lists bin first, so this script is found before any other xdg-open.
  WriteFile(bin / "xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + record.string() + "'\n");
  fs::permissions(bin / "xdg-open", fs::perms::owner_all);
  ScopedEnv path("PATH", bin.string() + ":/usr/bin:/bin");

  struct Case {
    const char* url;
    bool opened;
  } cases[] = {{"https://www.example.com/support", true}, {"HTTP://example.com/", true},
               {"", false}, {"file:///etc/passwd", false}, {"javascript:alert(1)", false},
               {"/bin/sh", false}, {"http://", false}, {"mailto:a@example.com", false}};
  std::multiset<std::string> expected;
  for (const Case& c : cases) {
    // Only http or https addresses, in any letter case and with something after "://", are handed
    // on. Every other text answers false and never reaches the handler.
    EXPECT_EQ(OpenUrlInBrowser(c.url, true), c.opened) << c.url;
    if (c.opened) expected.insert(c.url);
  }
  // The handlers run side by side: they may write in either order.
  auto opened = [&] {
    std::multiset<std::string> lines;
    std::istringstream text(ReadFile(record));
    for (std::string line; std::getline(text, line);) lines.insert(line);
    return lines;
  };
  // The record is checked every 10 ms, for up to 500 × 10 ms = 5 seconds, until it matches.
  // Comparing multisets ignores the order of the lines.
  for (int i = 0; i < 500 && opened() != expected; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(opened(), expected);
}

TEST(SharedRoutines, PublishedPropertyHelpers) {
  TLabel label(nullptr);
  // Only a published property of class kind gives its object. Caption, an unpublished name and a
  // null instance all give null.
  EXPECT_EQ(GetClassPropByName(&label, "Font"), label.Font());
  EXPECT_EQ(GetClassPropByName(&label, "Caption"), nullptr) << "not of class kind";
  EXPECT_EQ(GetClassPropByName(&label, "NoSuch"), nullptr);
  EXPECT_EQ(GetClassPropByName(nullptr, "Font"), nullptr);

  // The nested property is set only when the kind passed matches its own. Passing tkInteger for
  // the enumeration Pitch leaves Pitch unchanged.
  SetNestedOrdProp(&label, "Font", "Pitch", Variant(static_cast<int>(fpFixed)), tkEnumeration);
  EXPECT_EQ(label.Font()->Pitch(), fpFixed);
  SetNestedOrdProp(&label, "Font", "Pitch", Variant(static_cast<int>(fpVariable)), tkInteger);  // wrong kind
  EXPECT_EQ(label.Font()->Pitch(), fpFixed);
  SetOrdPropChecked(&label, "Width", tkInteger, Variant(123));
  EXPECT_EQ(label.Width(), 123);
  // A value that is not ordinal is ignored, so the width set earlier stays.
  SetOrdPropChecked(&label, "Width", tkInteger, Variant("wide"));  // not an ordinal value
  EXPECT_EQ(label.Width(), 123);
}

// Shutting down asks the login manager once for an interactive power-off; a refusal answers
// false with the login manager's reason in the last error.
TEST(ShutdownWindows, PowersOffOnceOrReportsTheRefusal) {
  platform::testing::ScratchFolder scratch(fs::path(BRANTWELL_TEST_BIN_DIR) /
                                           ("shutdown-" + std::to_string(getpid())));
  platform::testing::LoginManagerStandIn login(scratch.path);
  ASSERT_TRUE(login.Ok()) << login.Error();
  EXPECT_TRUE(ShutdownWindows());
  ASSERT_EQ(login.Calls().size(), 1u);
  EXPECT_EQ(login.Calls()[0].method, "PowerOff");
  // The one call recorded so far is a PowerOff marked interactive.
  EXPECT_TRUE(login.Calls()[0].interactive);

  login.Refuse("org.freedesktop.DBus.Error.AccessDenied", "Access denied by the administrator");
  EXPECT_FALSE(ShutdownWindows());
  // The D-Bus AccessDenied error name becomes ERROR_ACCESS_DENIED.
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  char text[512] = {};
  // Formatting that code gives back the login manager's own message text.
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, GetLastError(), 0, text,
                 sizeof text, nullptr);
  EXPECT_NE(std::string(text).find("Access denied by the administrator"), std::string::npos) << text;
  // The refused attempt still counts as a call, the second one recorded.
  EXPECT_EQ(login.Calls().size(), 2u);
}

}  // namespace
