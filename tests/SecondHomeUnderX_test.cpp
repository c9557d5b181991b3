// One program folder and a second user, on an X desktop: the program is started in a first
// home, which leaves its folders in the settings the program folder holds; then by a second
// user with a home of their own (run as another user when the test has the right to, else with
// the first home's folders made read-only), as on a shared install. A box names each folder of
// the settings this user cannot use and the one used instead; Enter, given through XTEST,
// answers it. A clip dropped on the library in the second home is in its library at its next
// start (the close after that start writes it to the home's source list again). On a bare
// server, under openbox and under fluxbox; the screens are saved as
// build/tests-bin/second-home-x[-manager]-*.png.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/testing/ChildProcesses.h"
#include "platform/testing/Processes.h"
#include "platform/testing/Watchdog.h"
#include "platform/testing/XServerInput.h"

// Xlib last: its macros (None, Status, Bool ...) must not meet any other header.
#include "ProgramUnderX.h"

#include "platform/testing/XConnection.h"

namespace {

using namespace program_under_x;
namespace pt = platform::testing;

constexpr int kScreenWidth = 1280, kScreenHeight = 800;
// The library's drop place on the main window at 1280 x 800.
constexpr Point kLibraryDrop{200, 330};
// The user the second home belongs to when the test may start a program as another user.
constexpr int kOtherUser = 65534;

class SecondHomeUnderX : public ::testing::TestWithParam<Manager> {};

TEST_P(SecondHomeUnderX, FoldersOfAnotherHomeAreNamedInABoxAndTheLibraryIsKept) {
  if (const std::string missing = Missing(GetParam()); !missing.empty()) GTEST_SKIP() << missing << ": skipped";
  const bool asOtherUser = ::geteuid() == 0;
  if (asOtherUser && !pt::OnPath("setpriv")) GTEST_SKIP() << "setpriv is not installed: skipped";
  pt::Watchdog watchdog(std::chrono::seconds(500));
  const std::string name = "second-home-x" + ManagerSuffix(GetParam());
  ShownProgram desktop("second-home-x", GetParam(), kScreenWidth, kScreenHeight);
  const ScratchInstall& install = desktop.install;
  ASSERT_TRUE(desktop.BringUp());
  ::Display* display = desktop.display();
  pt::XServerInput& hand = desktop.Hand();
  if (!hand.Usable()) GTEST_SKIP() << "the XTEST extension or libXtst is missing: skipped";
  std::string said;  // the last start's standard error that had a box to answer

  // The program's main window (its window with the full name as its title that spans the
  // screen's width; a box has that caption too) and its topmost other window, if any. What the
  // window manager shows itself (a task bar) is not the program's.
  const auto look = [&](pid_t program, std::optional<TopWindow>& main, std::optional<TopWindow>& over) {
    main.reset();
    over.reset();
    std::vector<TopWindow> windows;
    for (const TopWindow& w : ViewableTopWindows(display)) {
      const std::vector<long> pid = PropertyItems(display, w.id, "_NET_WM_PID", XA_CARDINAL);
      if (!pid.empty() && pid[0] == program) windows.push_back(w);
    }
    for (const TopWindow& w : windows)
      if (w.title == kFullName && w.width == kScreenWidth) main = w;
    for (const TopWindow& w : windows)
      if (main && w.id != main->id) over = w;
  };
  // Starts `command` with `environment`, waits for its main window, with a box over it that
  // has the keyboard when `box`; that box is answered with Enter. Then `steps` run, and the
  // program is closed as the desktop closes it.
  const auto runProgram = [&](const std::string& step, const std::vector<std::string>& command,
                              const std::vector<std::string>& environment, bool box,
                              const std::function<void(const TopWindow&)>& steps) {
    const fs::path errors = install.root.path / (step + "-stderr.txt");
    ProgramGuard program{Start(command.front(), environment, &errors,
                               std::vector<std::string>(command.begin() + 1, command.end()))};
    ASSERT_GT(program.pid, 0) << "the program did not start";
    std::optional<TopWindow> main, over;
    ASSERT_TRUE(WaitUntil(
        [&] {
          if (WaitFor(program.pid, 0ms)) return true;
          look(program.pid, main, over);
          return box ? over && hand.FocusWindow() == over->id : main && !over;
        },
        180s))
        << (box ? "no box over the main window with the keyboard" : "no main window alone")
        << "; windows: " << Describe(ViewableTopWindows(display)) << "; standard error: " << ReadText(errors);
    ASSERT_FALSE(WaitFor(program.pid, 0ms)) << "the program ended: " << ReadText(errors);
    if (box) {
      WaitForStillScreen(display);
      desktop.Save(name + "-" + step + "-box");
      ASSERT_TRUE(hand.Tap("Return"));
      std::optional<TopWindow> after;
      ASSERT_TRUE(WaitUntil(
          [&] {
            look(program.pid, main, after);
            return !after || after->id != over->id;
          },
          20s))
          << "the box was not answered; windows: " << Describe(ViewableTopWindows(display));
      WaitForStillScreen(display);
      look(program.pid, main, after);
      EXPECT_FALSE(after) << "one box names every folder; windows: " << Describe(ViewableTopWindows(display));
    }
    ASSERT_TRUE(main);
    steps(*main);
    desktop.Save(name + "-" + step + "-closing");
    SendDeleteWindow(display, main->id);
    EXPECT_EQ(WaitFor(program.pid, 60s), std::optional<int>(0)) << ReadText(errors);
    program.pid = -1;
    // The box's words are on standard error too: each folder, why, and the one used instead.
    if (box) said = ReadText(errors);
  };

  // The first home's start writes its folders into the settings.
  runProgram("first", {desktop.Path()}, desktop.Environment(), false, [](const TopWindow&) {});
  if (HasFatalFailure()) return;
  const fs::path firstDocuments = install.home / "Documents" / "Brantwell";
  const fs::path firstSnapshot = firstDocuments / "Snapshot";
  ASSERT_TRUE(fs::is_directory(firstSnapshot));

  const fs::path clip = install.root.path / "Harbour.mp4";
  ASSERT_EQ(pt::RunProgram({"ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-f", "lavfi", "-i",
                            "testsrc2=size=320x240:rate=25:duration=2", "-c:v", "mpeg4", clip.string()}),
            0);
  const fs::path home = install.root.path / "second-home";
  const fs::path run = install.root.path / "second-run";
  fs::create_directories(home);
  fs::create_directories(run);
  fs::permissions(run, fs::perms::owner_all, fs::perm_options::replace);
  std::vector<std::string> prefix;
  const std::vector<fs::path> firstFolders = {firstSnapshot, firstDocuments / "ISO",
                                              install.home / ".cache" / "BrantwellTemp"};
  if (asOtherUser) {
    // A shared install whose settings and log every user may write (settings are replaced
    // through a new file beside them), but not the first user's home.
    for (const fs::path& path : {home, run}) ASSERT_EQ(::chown(path.c_str(), kOtherUser, kOtherUser), 0) << path;
    std::error_code ignored;
    for (const fs::path& path : {install.program, install.program / "brantwell.ini", install.program / "Log"})
      fs::permissions(path, fs::perms::all, fs::perm_options::add, ignored);
    const std::string id = std::to_string(kOtherUser);
    prefix = {"setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups", "--"};
  } else {
    for (const fs::path& folder : firstFolders)
      fs::permissions(folder, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                      fs::perm_options::remove);
  }
  struct GiveBack {
    std::vector<fs::path> folders;
    ~GiveBack() {
      std::error_code ignored;
      for (const fs::path& folder : folders) fs::permissions(folder, fs::perms::owner_write, fs::perm_options::add, ignored);
    }
  } giveBack{asOtherUser ? std::vector<fs::path>{} : firstFolders};

  std::vector<std::string> environment = desktop.Environment();
  for (std::string& entry : environment) {
    if (entry.rfind("HOME=", 0) == 0) entry = "HOME=" + home.string();
    if (entry.rfind("XDG_RUNTIME_DIR=", 0) == 0) entry = "XDG_RUNTIME_DIR=" + run.string();
    if (entry.rfind("XDG_CONFIG_HOME=", 0) == 0) entry = "XDG_CONFIG_HOME=" + (home / ".config").string();
  }
  const fs::path sourceList = home / "Documents" / "Brantwell" / "QuorrinSource.ini";

  std::vector<std::string> command = prefix;
  command.push_back(desktop.Path());
  const std::string secondSnapshot = (home / "Documents" / "Brantwell" / "Snapshot").string();
  const auto toldOfTheFolders = [&] {
    EXPECT_NE(said.find("Snapshot folder: \"" + firstSnapshot.string() +
                        "\" cannot be used (this user may not write in it); \"" + secondSnapshot + "\" is used instead."),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("Temporary folder: \"" + (install.home / ".cache" / "BrantwellTemp").string()),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("ISO image folder: \"" + (firstDocuments / "ISO").string()), std::string::npos) << said;
    EXPECT_TRUE(fs::is_directory(secondSnapshot));
  };
  const auto runInSecondHome = [&](const std::string& step, const std::function<void(const TopWindow&)>& steps) {
    runProgram(step, command, environment, true, steps);
  };

  runInSecondHome("import", [&](const TopWindow& main) {
    const std::string dropTool = std::string(BRANTWELL_TEST_BIN_DIR) + "/xdnd-drop";
    ASSERT_EQ(pt::RunProgram({dropTool, "--display", desktop.DisplayName(), "--x",
                              std::to_string(main.x + kLibraryDrop.x), "--y", std::to_string(main.y + kLibraryDrop.y),
                              "--timeout", "30", clip.string()}),
              0)
        << "the drop was not taken";
    const fs::path thumbnails = home / "Documents" / "Brantwell" / "Thumbnail";
    ASSERT_TRUE(WaitUntil([&] { std::error_code e; return fs::exists(thumbnails, e) && !fs::is_empty(thumbnails, e); },
                          120s))
        << "the clip got no thumbnail";
    WaitForStillScreen(display);
  });
  if (HasFatalFailure()) return;
  toldOfTheFolders();
  ASSERT_NE(ReadText(sourceList).find(clip.string()), std::string::npos)
      << "the second home's source list does not name the clip: " << ReadText(sourceList);

  // At the next start the clip is in the library: the close writes it to the list again.
  const auto written = fs::last_write_time(sourceList);
  runInSecondHome("again", [&](const TopWindow&) { WaitForStillScreen(display); });
  if (HasFatalFailure()) return;
  toldOfTheFolders();
  EXPECT_NE(fs::last_write_time(sourceList), written) << "the close did not write the list";
  EXPECT_NE(ReadText(sourceList).find(clip.string()), std::string::npos)
      << "the clip was not in the library at the second home's next start: " << ReadText(sourceList);
}

INSTANTIATE_TEST_SUITE_P(Desktops, SecondHomeUnderX, EveryDesktop(), ManagerName);

}  // namespace
