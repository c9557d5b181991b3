// The source list file: where it lives, its exact text, reading it back (both decimal
// separators, unsigned times, damaged values), a replacement that cannot lose the old list,
// and a list that cannot be read, which is never written over.

#include "program/engine/SourcesList.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <future>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

#include "platform/testing/FifoWait.h"
#include "program/core/Config.h"
#include "rtl/Exceptions.h"
#include "rtl/Strings.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class SourcesListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_root = fs::temp_directory_path() / ("brantwell-sources-" + std::to_string(getpid()) + "-" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(m_root);
    fs::create_directories(m_root / "Documents");
    std::ofstream(m_root / "settings.ini") << "[System]\nname=Brantwell\n";
    m_savedConfig = AppConfig;
    AppConfig.FileName = UTF8ToWide((m_root / "settings.ini").string());
  }
  void TearDown() override {
    AppConfig = m_savedConfig;
    fs::remove_all(m_root);
  }
  WideString Documents() const { return UTF8ToWide((m_root / "Documents").string() + "/"); }
  fs::path Folder() const { return m_root / "Documents" / "Brantwell"; }
  fs::path ListFile() const { return Folder() / "QuorrinSource.ini"; }

  static TSourceData Sample(const std::string& path) {
    TSourceData s;
    s.FileName = UTF8ToWide(path);
    s.ThumbnailName = UTF8ToWide(path + ".jpg");
    s.VideoInfo = TVideoInfo{1920, 1080, 29.97002997003, 300, 16, 9, 0x34363248, 12, 0};
    s.AudioInfo = TAudioInfo{48000, 2, 16, 192000, 10.0106666666667, 0x80000001u, 77};
    s.dwLowDateTime = 3000000000u;  // above the signed range
    s.dwHighDateTime = 31234567u;
    return s;
  }

  fs::path m_root;
  TConfig m_savedConfig;
};

TEST_F(SourcesListTest, LivesInTheProductFolderOfTheDocumentsAndMakesIt) {
  TFileSourcesList list(Documents());
  EXPECT_TRUE(fs::is_directory(Folder()));
  EXPECT_EQ(WideToUTF8(list.FileName()), ListFile().string());
  EXPECT_FALSE(fs::exists(ListFile())) << "made by the first write only";
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_TRUE(list.ReadSources().empty());
}

// A home never used before has no documents folder: the list makes every level it needs, and
// makes them again at a write when they went away meanwhile. When they cannot be made, the
// write says which folder and why.
TEST_F(SourcesListTest, AWriteMakesTheFoldersItNeedsOrSaysWhyItCannot) {
  fs::remove_all(m_root / "Documents");
  TFileSourcesList list(Documents());
  EXPECT_TRUE(fs::is_directory(Folder()));
  list.WriteSources({Sample("/a.mp4")});
  fs::remove_all(m_root / "Documents");
  list.WriteSources({Sample("/a.mp4"), Sample("/b.mp4")});
  EXPECT_EQ(list.GetCount(), 2);

  fs::remove_all(m_root / "Documents");
  std::ofstream(m_root / "Documents") << "a file where the documents folder belongs";
  try {
    list.WriteSources({Sample("/a.mp4")});
    FAIL() << "the write reported success";
  } catch (const EFCreateError& error) {
    const std::string expected = "Cannot write the source list \"" + ListFile().string() + "\": its folder \"" +
                                 Folder().string() + "\" cannot be used (it cannot be made: \"" +
                                 (m_root / "Documents").string() + "\" is not a folder)";
    EXPECT_EQ(std::string(error.Message()), expected);
  }
}

TEST_F(SourcesListTest, AnEmptyListIsTwoLines) {
  TFileSourcesList list(Documents());
  list.WriteSources({});
  EXPECT_EQ(ReadAll(ListFile()), "[SourcesFile]\r\nCount=0\r\n");
}

TEST_F(SourcesListTest, WritesEveryFieldAndReadsItBackUnchanged) {
  TFileSourcesList list(Documents());
  const TSourceData first = Sample("/home/u/Videos/Ferien äöü 1.mp4");
  TSourceData second = Sample("/home/u/Videos/b.avi");
  second.VideoInfo.frame_rate = 25;
  second.VideoInfo.dwFourCC = 0xFFFFFFFFu;
  list.WriteSources({first, second});

  const std::string text = ReadAll(ListFile());
  EXPECT_EQ(text.substr(0, text.find("Height0")),
            "[SourcesFile]\r\nCount=2\r\nFileName0=/home/u/Videos/Ferien äöü 1.mp4\r\n"
            "ThumbnailName0=/home/u/Videos/Ferien äöü 1.mp4.jpg\r\nWidth0=1920\r\n");
  for (const char* line : {"\r\nframe_rate0=29.97002997003\r\n", "\r\nlength0=10.0106666666667\r\n",
                           "\r\nframe_rate1=25\r\n", "\r\ndwFourCC1=-1\r\n", "\r\nAudiodwCapsFlag0=2147483649\r\n",
                           "\r\ndwLowDateTime0=3000000000\r\n", "\r\ndwHighDateTime1=31234567\r\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2 + 2 * 19);

  ASSERT_EQ(list.GetCount(), 2);
  for (int i = 0; i < 2; ++i) {
    const TSourceData& expected = i == 0 ? first : second;
    const TSourceData read = list.ReadSourceData(i);
    EXPECT_EQ(read.FileName, expected.FileName);
    EXPECT_EQ(read.ThumbnailName, expected.ThumbnailName);
    EXPECT_EQ(std::memcmp(&read.VideoInfo, &expected.VideoInfo, sizeof(TVideoInfo)), 0) << i;
    EXPECT_EQ(read.AudioInfo.length, expected.AudioInfo.length);
    EXPECT_EQ(read.AudioInfo.dwCapsFlag, expected.AudioInfo.dwCapsFlag);
    EXPECT_EQ(read.AudioInfo.reserved, 0u) << "not stored";
    EXPECT_EQ(read.dwLowDateTime, 3000000000u);
    EXPECT_EQ(read.dwHighDateTime, 31234567u);
  }
  EXPECT_EQ(list.ReadSources().size(), 2u);
}

TEST_F(SourcesListTest, IndicesOutsideTheListReadAllZero) {
  TFileSourcesList list(Documents());
  list.WriteSources({Sample("/a.mp4")});
  for (int index : {-1, 1, 1000}) {
    const TSourceData read = list.ReadSourceData(index);
    EXPECT_TRUE(read.FileName.empty() && read.ThumbnailName.empty()) << index;
    EXPECT_EQ(read.VideoInfo.Width, 0);
    EXPECT_EQ(read.VideoInfo.frame_rate, 0.0);
    EXPECT_EQ(read.dwLowDateTime, 0u);
  }
}

TEST_F(SourcesListTest, ReadsValuesAsTheyMayBeFound) {
  struct Case {
    const char* line;  // entry 0's value as found in the file
    const char* what;
    double expected;
  };
  const Case cases[] = {
      {"frame_rate0=29,97", "comma separator", 29.97},
      {"frame_rate0=29.97", "point separator", 29.97},
      {"frame_rate0= 25 ", "blanks", 25},
      {"frame_rate0=fast", "not a number", 0},
      {"frame_rate0=inf", "infinite", 0},
      {"frame_rate0=1,5,0", "two separators", 0},
      {"Width0=  -12", "sign and blanks", -12},
      {"Width0=0x10", "hexadecimal", 16},
      {"Width0=$FFFFFFFF", "hexadecimal pattern", -1},
      {"Width0=2147483648", "above the range", 0},
      {"Width0=12px", "trailing text", 0},
      {"dwLowDateTime0=4294967295", "largest unsigned", 4294967295.0},
      {"dwLowDateTime0=4294967296", "above 32 bits", 0},
      {"dwLowDateTime0=-1", "negative unsigned", 0},
      {"WIDTH0=7", "key in capitals", 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TSourcesListValues values = ParseSourcesList(std::string("[sourcesfile]\nCount=1\nFileName0=/a\n") + c.line);
    const TSourceData read = SourcesListRecord(values, 0);
    const std::string key(c.line, std::strchr(c.line, '=') - c.line);
    if (key == "frame_rate0") EXPECT_DOUBLE_EQ(read.VideoInfo.frame_rate, c.expected);
    else if (key == "dwLowDateTime0") EXPECT_EQ(read.dwLowDateTime, static_cast<uint32_t>(c.expected));
    else EXPECT_EQ(read.VideoInfo.Width, static_cast<int32_t>(c.expected));
  }
}

TEST_F(SourcesListTest, OnlyTheFirstSourcesSectionAndOnlyCountedEntriesAreRead) {
  const TSourcesListValues values = ParseSourcesList(
      "[Other]\nCount=9\nFileName0=/other\n"
      "[SourcesFile]\nCount=2\nFileName0=/first\nFileName0=/repeated\nFileName01=/padded\nFileName2=/beyond\n"
      "[SourcesFile]\nFileName1=/second section\n");
  EXPECT_EQ(SourcesListCount(values), 2);
  const TSourceDataArray all = SourcesListRecords(values);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].FileName, u"/first");
  // A damaged count costs nothing and invents no entries.
  EXPECT_TRUE(SourcesListRecords(ParseSourcesList("[SourcesFile]\nCount=2147483647\n")).empty());
  EXPECT_EQ(SourcesListCount(ParseSourcesList("[SourcesFile]\nCount=-5\n")), 0);
}

TEST_F(SourcesListTest, APathWithALineBreakIsLeftOutRatherThanBreakingTheList) {
  TFileSourcesList list(Documents());
  list.WriteSources({Sample("/a\nCount=99"), Sample("/b.mp4")});
  EXPECT_EQ(list.GetCount(), 1);
  EXPECT_EQ(list.ReadSourceData(0).FileName, u"/b.mp4");
}

TEST_F(SourcesListTest, AFailedWriteLeavesThePreviousListByteEqual) {
  TFileSourcesList list(Documents());
  list.WriteSources({Sample("/a.mp4")});
  const std::string before = ReadAll(ListFile());
  // The new file cannot be made (a folder holds its name), whoever runs the test.
  const fs::path blocker = ListFile().string() + ".new";
  fs::create_directories(blocker / "inside");
  try {
    list.WriteSources({Sample("/b.mp4"), Sample("/c.mp4")});
    FAIL() << "the write reported success";
  } catch (const EFCreateError& error) {
    EXPECT_NE(std::string(error.Message()).find(ListFile().string()), std::string::npos) << error.Message();
  }
  EXPECT_EQ(ReadAll(ListFile()), before);
  EXPECT_TRUE(fs::exists(blocker / "inside")) << "what stood in the way is left alone";
}

TEST_F(SourcesListTest, EraseKeepsWhatElseTheFileHolds) {
  TFileSourcesList list(Documents());
  list.WriteSources({Sample("/a.mp4")});
  { std::ofstream(ListFile(), std::ios::app) << "[Mine]\r\nkey=1\r\n"; }
  list.EraseSources();
  EXPECT_EQ(ReadAll(ListFile()), "[Mine]\r\nkey=1\r\n");
  EXPECT_EQ(list.GetCount(), 0);
}

// What the list reads as, and what a write and an erase say, for the list in `documents`.
struct Observed {
  int32_t count = -1;
  size_t sources = 0;
  std::string reason, write, erase;
};
Observed Observe(const WideString& documents) {
  TFileSourcesList list(documents);
  Observed seen;
  seen.count = list.GetCount();
  seen.sources = list.ReadSources().size();
  seen.reason = list.UnreadableReason();
  auto refusal = [](const std::function<void()>& call) -> std::string {
    try {
      call();
    } catch (const EFCreateError& error) {
      return error.Message();
    }
    return "(done)";
  };
  seen.write = refusal([&] { list.WriteSources({}); });
  seen.erase = refusal([&] { list.EraseSources(); });
  return seen;
}

// Observe, run by user 65534 in a process of its own when the test runs as root (who reads
// any file); `folder` is made theirs first.
Observed ObserveAsAUser(const WideString& documents, const fs::path& folder) {
  if (::geteuid() != 0) return Observe(documents);
  constexpr uid_t kUser = 65534;
  EXPECT_EQ(::chown(folder.c_str(), kUser, kUser), 0);
  int channel[2];
  if (::pipe(channel) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(channel[0]);
    if (::setgroups(0, nullptr) != 0 || ::setgid(kUser) != 0 || ::setuid(kUser) != 0) ::_exit(2);
    const Observed seen = Observe(documents);
    const std::string text = std::to_string(seen.count) + "\n" + std::to_string(seen.sources) + "\n" + seen.reason +
                             "\n" + seen.write + "\n" + seen.erase;
    (void)!::write(channel[1], text.data(), text.size());
    ::_exit(0);
  }
  ::close(channel[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<size_t>(got));
  ::close(channel[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other user's process failed";
  std::istringstream lines(text);
  Observed seen;
  std::string count, sources;
  std::getline(lines, count);
  std::getline(lines, sources);
  std::getline(lines, seen.reason);
  std::getline(lines, seen.write);
  std::getline(lines, seen.erase);
  seen.count = count.empty() ? -1 : std::stoi(count);
  seen.sources = sources.empty() ? 0 : std::stoul(sources);
  return seen;
}

// What stands under the list's name may be anything, and a list may be there and still not
// readable. Each reads as an empty list, without waiting on a FIFO or reading a file far larger
// than a list, says why, and is never written over: neither a write (the close's) nor an erase
// replaces it.
TEST_F(SourcesListTest, AListThatCannotBeReadReadsAsEmptySaysWhyAndIsNeverWrittenOver) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
    std::string reason;
    bool asAUser;  // the reason holds only for a user who is not root
  };
  const Case cases[] = {
      {"larger than a list", [](const fs::path& file) { fs::resize_file(file, TFileSourcesList::kMaxFileBytes + 1); },
       "it is larger than 64 MiB", false},
      {"no permission", [](const fs::path& file) { fs::permissions(file, fs::perms::none); }, "Permission denied",
       true},
      // Reading the process's memory at address 0 fails as a failing disk does.
      {"an I/O error", [](const fs::path& file) { fs::remove(file), fs::create_symlink("/proc/self/mem", file); },
       "Input/output error", false},
      {"a named pipe", [](const fs::path& file) { fs::remove(file), ::mkfifo(file.c_str(), 0600); }, "it is not a file",
       false},
      {"a device", [](const fs::path& file) { fs::remove(file), fs::create_symlink("/dev/zero", file); },
       "it is not a file", false},
      {"a folder", [](const fs::path& file) { fs::remove(file), fs::create_directory(file); }, "it is a folder", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(ListFile());
    TFileSourcesList(Documents()).WriteSources({Sample("/a.mp4")});
    const std::string text = ReadAll(ListFile());
    c.make(ListFile());
    const fs::file_status before = fs::symlink_status(ListFile());
    const uintmax_t size = before.type() == fs::file_type::regular ? fs::file_size(ListFile()) : 0;

    // A call that waits on the FIFO fails the test instead of hanging it.
    const auto seen = c.asAUser ? std::optional<Observed>(ObserveAsAUser(Documents(), Folder()))
                                : platform::testing::UnlessItWaitsOn(ListFile(), [&] { return Observe(Documents()); });
    if (!seen) continue;
    EXPECT_EQ(seen->count, 0);
    EXPECT_EQ(seen->sources, 0u);
    EXPECT_EQ(seen->reason, c.reason);
    const std::string refusal = "Cannot write the source list \"" + ListFile().string() +
                                "\" over a file it cannot read (" + c.reason + "): the file is kept as it is";
    EXPECT_EQ(seen->write, refusal);
    EXPECT_EQ(seen->erase, refusal);

    const fs::file_status after = fs::symlink_status(ListFile());
    EXPECT_EQ(after.type(), before.type());
    EXPECT_EQ(after.permissions(), before.permissions());
    if (after.type() == fs::file_type::regular) {
      EXPECT_EQ(fs::file_size(ListFile()), size);
      fs::permissions(ListFile(), fs::perms::owner_read | fs::perms::owner_write);
      EXPECT_EQ(ReadAll(ListFile()).substr(0, text.size()), text) << "the sources it held are lost";
    }
    EXPECT_FALSE(fs::exists(ListFile().string() + ".new"));
  }
}

// The sources of a list that could not be read were never taken in: once it reads again (the
// user gave it back its permission, trimmed it), the same run still does not write over it,
// and the next run finds them all.
TEST_F(SourcesListTest, AListFoundUnreadableIsNotWrittenOverOnceItReadsAgain) {
  TFileSourcesList(Documents()).WriteSources({Sample("/a.mp4"), Sample("/b.mp4")});
  const std::string text = ReadAll(ListFile());
  fs::resize_file(ListFile(), TFileSourcesList::kMaxFileBytes + 1);
  TFileSourcesList list(Documents());
  EXPECT_TRUE(list.ReadSources().empty());
  fs::resize_file(ListFile(), text.size());
  EXPECT_EQ(list.GetCount(), 2) << "a read goes to the file";
  EXPECT_EQ(list.UnreadableReason(), "it is larger than 64 MiB");
  EXPECT_THROW(list.WriteSources({Sample("/c.mp4")}), EFCreateError);
  EXPECT_THROW(list.EraseSources(), EFCreateError);
  EXPECT_EQ(ReadAll(ListFile()), text);
  TFileSourcesList next(Documents());
  EXPECT_EQ(next.ReadSources().size(), 2u);
  EXPECT_TRUE(next.UnreadableReason().empty());
  next.WriteSources({Sample("/c.mp4")});
  EXPECT_EQ(next.GetCount(), 1);
}

}  // namespace
