// Whether this user can keep files in a folder, and making one with every missing level: a
// folder that exists, one that can be made (nothing is made by the question), one below a
// file, a relative path, and, when the test does not run with every right, folders this user
// may not write in or open.

#include "program/core/WritableFolders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "TestFolder.h"
#include "rtl/Strings.h"

namespace {

namespace fs = std::filesystem;

AnsiString RefusalOf(const std::string& path) { return FolderRefusal(UTF8ToWide(path)); }

TEST(WritableFolders, FoldersThatServeAndFoldersThatCannotAnyUser) {
  TestFolder root;
  root.Write("file", "not a folder");
  fs::create_directories(root.Path("ready"));
  const struct {
    std::string path, refusal;
  } cases[] = {
      {root.Path("ready"), ""},
      {root.Path("ready") + "/", ""},
      {root.Path("missing/three/levels"), ""},
      {root.Path("file"), "it is not a folder"},
      {root.Path("file/below"), "it cannot be made: \"" + root.Path("file") + "\" is not a folder"},
      {root.Path("file/below/deeper"), "it cannot be made: \"" + root.Path("file") + "\" is not a folder"},
      {"relative/folder", "it is not a full path"},
      {"", "it is not a full path"},
  };
  for (const auto& c : cases) EXPECT_EQ(RefusalOf(c.path), c.refusal) << c.path;
  EXPECT_FALSE(fs::exists(root.Path("missing"))) << "the question makes nothing";
}

TEST(WritableFolders, FoldersThisUserMayNotWriteInOrOpen) {
  if (::geteuid() == 0) GTEST_SKIP() << "every folder takes the superuser's files";
  TestFolder root;
  fs::create_directories(root.Path("theirs/Documents"));
  fs::create_directories(root.Path("closed/inside"));
  ::chmod(root.Path("theirs/Documents").c_str(), 0555);
  ::chmod(root.Path("theirs").c_str(), 0555);
  ::chmod(root.Path("closed").c_str(), 0);
  const struct {
    std::string path, refusal;
  } cases[] = {
      {root.Path("theirs/Documents"), "this user may not write in it"},
      {root.Path("theirs/Documents/Brantwell/Snapshot"),
       "it cannot be made: this user may not write in \"" + root.Path("theirs/Documents") + "\""},
      {root.Path("closed/inside"), "this user may not open the folders that lead to it"},
      {root.Path("closed/inside/new"), "this user may not open the folders that lead to it"},
  };
  for (const auto& c : cases) EXPECT_EQ(RefusalOf(c.path), c.refusal) << c.path;
  ::chmod(root.Path("closed").c_str(), 0755);
  ::chmod(root.Path("theirs").c_str(), 0755);
  ::chmod(root.Path("theirs/Documents").c_str(), 0755);
}

TEST(WritableFolders, MakeFolderMakesEveryLevelOrSaysWhyNot) {
  TestFolder root;
  root.Write("file", "not a folder");
  AnsiString reason = "left from before";
  EXPECT_TRUE(MakeFolder(UTF8ToWide(root.Path("a/b/c/")), reason));
  EXPECT_TRUE(reason.empty());
  EXPECT_TRUE(fs::is_directory(root.Path("a/b/c")));
  EXPECT_TRUE(MakeFolder(UTF8ToWide(root.Path("a/b/c")), reason)) << "one that exists";

  EXPECT_FALSE(MakeFolder(UTF8ToWide(root.Path("file/x/y")), reason));
  EXPECT_EQ(reason, "it cannot be made: \"" + root.Path("file") + "\" is not a folder");
  EXPECT_TRUE(fs::is_regular_file(root.Path("file")));
}

}  // namespace
