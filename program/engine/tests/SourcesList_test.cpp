// The source list file: where it lives, its exact text, reading it back (both decimal
// separators, unsigned times, damaged values) and a replacement that cannot lose the old list.

#include "program/engine/SourcesList.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <future>
#include <filesystem>
#include <fstream>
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

// What stands under the list's name may be anything: a FIFO is not waited on and a file far
// larger than a list is not read; both read as an empty list, and an erase, which keeps the
// rest of the file, leaves them as they are.
TEST_F(SourcesListTest, WhatIsNoListReadsAsEmptyAndIsNotErasedOver) {
  TFileSourcesList list(Documents());
  for (const char* kind : {"fifo", "huge"}) {
    SCOPED_TRACE(kind);
    fs::remove(ListFile());
    if (std::string(kind) == "fifo") {
      ASSERT_EQ(::mkfifo(ListFile().c_str(), 0600), 0);
    } else {
      list.WriteSources({Sample("/a.mp4")});
      fs::resize_file(ListFile(), TFileSourcesList::kMaxFileBytes + 1);
    }
    // A call that waits on the FIFO fails the test instead of hanging it.
    const auto counted = platform::testing::UnlessItWaitsOn(ListFile(), [&] { return list.GetCount(); });
    if (!counted) continue;
    EXPECT_EQ(*counted, 0);
    EXPECT_TRUE(list.ReadSources().empty());
    const fs::file_type type = fs::status(ListFile()).type();
    EXPECT_THROW(list.EraseSources(), EFCreateError);
    EXPECT_EQ(fs::status(ListFile()).type(), type);
  }
  EXPECT_EQ(fs::file_size(ListFile()), TFileSourcesList::kMaxFileBytes + 1);
}

}  // namespace
