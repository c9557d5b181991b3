// One program folder used from a second home (HOME changed, or a second user of a shared
// install): the settings it shares keep the first home's folders. The second home's library
// comes back at its next start; folders of the settings this user cannot use are replaced for
// the run by this home's own, named in one box, while the settings keep what they name. A
// source list the close cannot write is said in a box, and one that cannot be read is named once
// and kept.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engines/media/testing/ShapedFixtures.h"
#include "program/app/MainForm.h"
#include "program/app/tests/LibrarySource.h"
#include "program/app/tests/MainWindowTest.h"
#include "program/controls/FSPhotoView.h"
#include "program/core/Config.h"
#include "program/engine/LanguageEngine.h"
#include "program/engine/SourcesList.h"
#include "program/engine/VideoLibrary.h"
#include "rtl/Strings.h"

namespace {

namespace fs = std::filesystem;
using app_test::BoxAnswer;
using app_test::ReadFile;

class SecondHome : public app_test::MainWindowTest {
 protected:
  // From now on the program runs in `home` (the fixture gives the environment back afterwards).
  static void MoveTo(const fs::path& home) {
    fs::create_directories(home);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
  }
  static std::string System(const char* key) { return WideToUTF8(AppConfig.ReadString(u"System", UTF8ToWide(key), u"")); }
};

TEST_F(SecondHome, TheClipsImportedInASecondHomeAreInItsLibraryAtItsNextStart) {
  const std::string clip = engines::media::testing::SteppedFixture(
      "second_home.mp4", {{"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=2", "-c:v", "mpeg4"}});
  ASSERT_FALSE(clip.empty()) << "ffmpeg could not make the clip";
  const fs::path thumbnail = m_root / "second_home.jpg";
  std::ofstream(thumbnail) << "a thumbnail";

  // The first home's start fills the settings with its folders.
  ASSERT_EQ(Run([](TMainForm*) {}), 0);
  ASSERT_NE(ReadFile(SettingsFile()).find("SnapshotPath=" + (m_home / "Documents").string()), std::string::npos);

  const fs::path second = m_root / "second-home";
  MoveTo(second);
  BoxAnswer::Arm({VK_RETURN});
  ASSERT_EQ(Run([&](TMainForm* form) {
              EXPECT_TRUE(BoxAnswer::texts.empty()) << "the first home's folders serve: " << BoxAnswer::texts.front();
              BoxAnswer::Disarm();
              EXPECT_EQ(form->VideoLibrary()->GetCount(), 0);
              app_test::AddToLibrary(form, clip, thumbnail.string());
            }),
            0);
  EXPECT_TRUE(fs::is_regular_file(second / "Documents" / "Brantwell" / "QuorrinSource.ini"));

  ASSERT_EQ(Run([&](TMainForm* form) {
              ASSERT_EQ(form->VideoLibrary()->GetCount(), 1) << "the second home's library did not come back";
              EXPECT_EQ(WideToUTF8(form->VideoLibrary()->GetFilePath(0)), clip);
              EXPECT_EQ(form->pvTessaly->PhotoItems()->Count(), 1);
            }),
            0);
}

TEST_F(SecondHome, FoldersThisUserCannotUseAreReplacedForTheRunAndNamedOnce) {
  ASSERT_EQ(Run([](TMainForm*) {}), 0);
  const std::string settings = ReadFile(SettingsFile());
  const fs::path first = m_home;
  // The first home's folders cannot be made again, whoever runs the test: a file holds its place.
  fs::remove_all(first);
  std::ofstream(first) << "not a home any more";
  const fs::path second = m_root / "second-home";
  MoveTo(second);
  const std::string snapshot = (second / "Documents" / "Brantwell" / "Snapshot").string();
  const std::string iso = (second / "Documents" / "Brantwell" / "ISO").string();
  const std::string temp = (second / ".cache" / "BrantwellTemp").string() + "/";

  std::vector<std::string> boxes;
  BoxAnswer::Arm({VK_RETURN});
  ASSERT_EQ(Run([&](TMainForm*) {
              // The box came before the window's work starts.
              boxes = BoxAnswer::texts;
              BoxAnswer::Disarm();
              EXPECT_EQ(System("SnapshotPath"), snapshot);
              EXPECT_EQ(System("ISOOutPath"), iso);
              EXPECT_EQ(System("TempPath"), temp);
            }),
            0);
  for (const std::string& folder : {snapshot, iso, temp}) EXPECT_TRUE(fs::is_directory(folder)) << folder;
  ASSERT_EQ(boxes.size(), 1u) << "one box names every folder";
  const std::string& text = boxes[0];
  const std::string firstSnapshot = (first / "Documents" / "Brantwell" / "Snapshot").string();
  const std::string reason = "it cannot be made: \"" + first.string() + "\" is not a folder";
  EXPECT_NE(text.find("Snapshot folder: \"" + firstSnapshot + "\" cannot be used (" + reason + "); \"" + snapshot +
                      "\" is used instead."),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("ISO image folder: \"" + (first / "Documents" / "Brantwell" / "ISO").string()), std::string::npos)
      << text;
  EXPECT_NE(text.find("Temporary folder: \"" + (first / ".cache" / "BrantwellTemp").string()), std::string::npos)
      << text;
  // The settings file keeps the folders it named: they are another home's choice.
  EXPECT_EQ(ReadFile(SettingsFile()), settings);
}

// The close that cannot keep the library for the next start says so, with the reason, instead
// of only writing it to the log.
TEST_F(SecondHome, ASourceListThatCannotBeWrittenAtTheCloseIsSaidInABox) {
  const fs::path list = m_home / "Documents" / "Brantwell" / "QuorrinSource.ini";
  ASSERT_EQ(Run([&](TMainForm*) {
              // A folder holds the name the new list is written under before it replaces the old.
              fs::create_directories(list.string() + ".new");
            }),
            0);
  ASSERT_EQ(BoxAnswer::texts.size(), 1u) << "no box at the close";
  const std::string& text = BoxAnswer::texts[0];
  EXPECT_NE(text.find("The library's clips cannot be kept for the next start. Cannot write the source list \"" +
                      list.string() + "\""),
            std::string::npos)
      << text;
}

// A source list that cannot be read (here: far larger than a list) is named in one box at the
// start, with what becomes of the clips added in the run; the close writes nothing over it and
// says nothing more, and once it reads again its clips come back.
TEST_F(SecondHome, ASourceListThatCannotBeReadIsNamedOnceAndKept) {
  const std::string clip = engines::media::testing::SteppedFixture(
      "second_home.mp4", {{"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=2", "-c:v", "mpeg4"}});
  ASSERT_FALSE(clip.empty()) << "ffmpeg could not make the clip";
  const fs::path thumbnail = m_root / "kept.jpg";
  std::ofstream(thumbnail) << "a thumbnail";
  const fs::path list = m_home / "Documents" / "Brantwell" / "QuorrinSource.ini";
  ASSERT_EQ(Run([&](TMainForm* form) { app_test::AddToLibrary(form, clip, thumbnail.string()); }), 0);
  const std::string text = ReadFile(list);
  ASSERT_NE(text.find(clip), std::string::npos);
  fs::resize_file(list, TFileSourcesList::kMaxFileBytes + 1);

  std::vector<std::string> boxes;
  std::string expected;
  BoxAnswer::Arm({VK_RETURN}, [] {
    platform::testing::SaveWindowPng(app_test::MessageBoxWindow(),
                                     BRANTWELL_TEST_BIN_DIR "/source-list-unreadable.png");
  });
  ASSERT_EQ(Run([&](TMainForm* form) {
              boxes = BoxAnswer::texts;
              BoxAnswer::Disarm();
              expected = WideToUTF8(LanguageFormat(
                  u"INF_SourcesListUnreadable", {UTF8ToWide(list.string()), WideString(u"it is larger than 64 MiB")}));
              EXPECT_EQ(form->VideoLibrary()->GetCount(), 0);
              // A clip added now is not kept.
              app_test::AddToLibrary(form, clip, thumbnail.string());
            }),
            0);
  EXPECT_EQ(boxes, std::vector<std::string>{expected});
  EXPECT_TRUE(BoxAnswer::texts.empty()) << "a box at the close: " << BoxAnswer::texts.front();
  EXPECT_EQ(fs::file_size(list), TFileSourcesList::kMaxFileBytes + 1);
  std::ifstream in(list, std::ios::binary);
  std::string head(text.size(), '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  EXPECT_EQ(head, text) << "the list was written over";

  fs::resize_file(list, text.size());
  ASSERT_EQ(Run([&](TMainForm* form) {
              ASSERT_EQ(form->VideoLibrary()->GetCount(), 1) << "the kept list's clip did not come back";
              EXPECT_EQ(WideToUTF8(form->VideoLibrary()->GetFilePath(0)), clip);
            }),
            0);
}

}  // namespace
