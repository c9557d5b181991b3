// The stand-ins for the desktop's programs, first on every test program's PATH from its start:
// what a test, the program it starts and a window manager it starts find there ends at once and
// does nothing, whatever the machine has installed; a stand-in of a test's own put before them
// stays first.

#include "platform/testing/DesktopStandIns.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/testing/ChildProcesses.h"

namespace {

namespace pt = platform::testing;

TEST(DesktopStandIns, AreFirstOnThePathAndDoNothing) {
  const std::string& folder = pt::DesktopStandInFolder();
  ASSERT_FALSE(folder.empty());
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  EXPECT_EQ(path.rfind(folder + ":", 0), 0u) << "PATH is " << path;
  for (const std::string& name : pt::DesktopProgramsStoodIn()) {
    SCOPED_TRACE(name);
    // What a child finds for the name, as a window manager or the program looks it up.
    std::string found;
    EXPECT_EQ(pt::RunChild({"sh", "-c", "command -v \"$0\"", name}, {}, &found), 0);
    EXPECT_EQ(found, folder + "/" + name + "\n");
    // Run as the program or a manager runs it, with the arguments they give: it ends at once,
    // with nothing to say.
    std::string said;
    EXPECT_EQ(pt::RunChild({name, "/home/someone/Documents/Brantwell", "--center", "-z"}, {}, &said,
                           pt::Captured::OutputAndErrors),
              0);
    EXPECT_EQ(said, "");
  }
}

TEST(DesktopStandIns, AStandInOfTheTestsOwnStaysFirst) {
  const std::string& folder = pt::DesktopStandInFolder();
  ASSERT_FALSE(folder.empty());
  const std::string own = "/tmp/recording-stand-ins:" + folder + ":/usr/bin:/bin";
  EXPECT_EQ(pt::PathWithDesktopStandIns(own.c_str()), own);
  EXPECT_EQ(pt::PathWithDesktopStandIns("/usr/bin:/bin"), folder + ":/usr/bin:/bin");
  EXPECT_EQ(pt::PathWithDesktopStandIns((folder + ":/usr/bin").c_str()), folder + ":/usr/bin");
  // The test program run again (as RunChildTests runs it) keeps the one folder first, once.
  std::string childPath;
  ASSERT_EQ(pt::RunChild({pt::ThisProgram(), "--gtest_filter=DesktopStandInsChild.*"}, {"BRANTWELL_STAND_IN_CHILD=1"},
                         &childPath),
            0);
  EXPECT_NE(childPath.find("PATH=" + std::string(std::getenv("PATH")) + "\n"), std::string::npos) << childPath;
}

// Run by the test above as a child: prints the PATH it started with.
TEST(DesktopStandInsChild, PrintsItsPath) {
  if (!std::getenv("BRANTWELL_STAND_IN_CHILD")) GTEST_SKIP();
  std::printf("PATH=%s\n", std::getenv("PATH"));
}

}  // namespace
