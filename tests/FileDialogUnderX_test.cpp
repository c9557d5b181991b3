// Ctrl+A in the file dialog's list, as a user meets it on an X desktop: brantwell runs on an X
// server of the test's own (the sdl display), on a bare server and under a window manager
// (openbox), driven through XTEST. In the import dialog (several files may be chosen) Ctrl+A in
// the list chooses every file of the folder, not its sub-folder, and Open imports them all: the
// source list the program keeps names each. In the Open Project dialog (one file) Ctrl+A
// chooses nothing more: the dialog shows what it showed. The screens are saved as
// build/tests-bin/file-dialog-x[-openbox]-*.png. Built on its own (it includes Xlib).

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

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
// The main window's File menu and the middles of its first two items.
constexpr Point kFileMenu{31, 51}, kImportItem{64, 76}, kOpenProjectItem{64, 94};
// The file dialog's client size, and places in its client area: an empty part of the list
// (below its few rows) and the Open button.
constexpr int kDialogWidth = 640, kDialogHeight = 440;
constexpr Point kListBelowRows{400, 300}, kOpenButton{488, 413};

bool MakePhoto(const fs::path& file, const std::string& colour) {
  return pt::RunProgram({"ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-f", "lavfi", "-i",
                         "color=c=" + colour + ":size=160x120", "-frames:v", "1", file.string()}) == 0;
}

class FileDialogUnderX : public ::testing::TestWithParam<Manager> {};

TEST_P(FileDialogUnderX, CtrlAChoosesEveryFileOnlyWhereSeveralMayBeChosen) {
  if (const std::string missing = Missing(GetParam()); !missing.empty())
    GTEST_SKIP() << missing << ": the file dialog under X is skipped";
  pt::Watchdog watchdog(std::chrono::seconds(300));
  const std::string name = "file-dialog-x" + ManagerSuffix(GetParam());
  ShownProgram desktop("file-dialog-x", GetParam(), kScreenWidth, kScreenHeight);
  // Three photos (named as a user names them) and a folder beside them; two projects elsewhere.
  const fs::path photos = desktop.install.root.path / "photos";
  const fs::path projects = desktop.install.root.path / "projects";
  fs::create_directories(photos / "album");
  fs::create_directories(projects);
  const std::vector<fs::path> chosen = {photos / "été 1.png", photos / "été 2.png", photos / "été 3.png"};
  for (size_t i = 0; i < chosen.size(); ++i)
    ASSERT_TRUE(MakePhoto(chosen[i], i == 0 ? "red" : i == 1 ? "green" : "blue")) << chosen[i];
  for (const char* project : {"a.kzm", "b.kzm"}) std::ofstream(projects / project) << "not opened";

  ASSERT_TRUE(desktop.BringUp());
  ::Display* display = desktop.display();
  pt::XServerInput& hand = desktop.Hand();
  if (!hand.Usable()) GTEST_SKIP() << "the XTEST extension or libXtst is missing: the file dialog is skipped";
  ASSERT_TRUE(desktop.Show());
  const TopWindow main = desktop.Main();
  WaitForStillScreen(display);

  // A place in a dialog's client area, on the screen (its frame is as wide on every side but
  // the caption's).
  const auto client = [](const TopWindow& dialog, Point place) {
    const int border = (dialog.width - kDialogWidth) / 2;
    return Point{dialog.x + border + place.x, dialog.y + dialog.height - kDialogHeight - border + place.y};
  };

  // Opens a dialog from the File menu, shows `folder` in it (typed into its name field) and
  // gives its list the keyboard with a click below the rows; the dialog's window.
  const auto openIn = [&](Point item, const fs::path& folder, const std::string& step) -> std::optional<TopWindow> {
    hand.Click(main.x + kFileMenu.x, main.y + kFileMenu.y);
    WaitForStillScreen(display);
    hand.Click(main.x + item.x, main.y + item.y);
    // The dialog, not the menu that goes as it comes; it takes the keyboard as it opens.
    std::optional<TopWindow> dialog;
    const auto shown = [&] {
      dialog = OtherWindow(display, main.id);
      return dialog && dialog->width >= kDialogWidth && dialog->height >= kDialogHeight;
    };
    if (!WaitUntil(shown, 30s)) return std::nullopt;
    WaitUntil([&] { return shown() && hand.FocusWindow() == dialog->id; }, 10s);
    WaitForStillScreen(display);
    if (!shown()) return std::nullopt;
    hand.Tap("End");
    hand.Tap("Home", "Shift_L");
    hand.Type(folder.string());
    hand.Tap("Return");
    WaitForStillScreen(display);
    const Point list = client(*dialog, kListBelowRows);
    hand.Click(list.x, list.y);
    WaitForStillScreen(display);
    desktop.Save(name + "-" + step);
    return dialog;
  };
  const auto closed = [&] { return WaitUntil([&] { return !OtherWindow(display, main.id); }, 30s); };

  // Several may be chosen: Ctrl+A chooses the files, and Open imports every one.
  std::optional<TopWindow> dialog = openIn(kImportItem, photos, "import");
  ASSERT_TRUE(dialog.has_value()) << "no import dialog; windows: " << Describe(ViewableTopWindows(display));
  hand.Tap("a", "Control_L");
  WaitForStillScreen(display);
  desktop.Save(name + "-import-all");
  const Point open = client(*dialog, kOpenButton);
  hand.Click(open.x, open.y);
  ASSERT_TRUE(closed()) << "the import dialog stayed (" << name << "-import-all.png); windows: "
                        << Describe(ViewableTopWindows(display));
  EXPECT_EQ(WaitForThumbnails(desktop.install, 3, 60s), 3) << "not every file was imported";
  WaitForStillScreen(display);
  desktop.Save(name + "-imported");

  // One file only: Ctrl+A changes nothing the dialog shows.
  dialog = openIn(kOpenProjectItem, projects, "open");
  ASSERT_TRUE(dialog.has_value()) << "no Open Project dialog; windows: " << Describe(ViewableTopWindows(display));
  const Area area{dialog->x, dialog->y, dialog->x + dialog->width, dialog->y + dialog->height};
  const pt::Image before = Shot(display, area);
  hand.Tap("a", "Control_L");
  WaitForStill(display, area);
  desktop.Save(name + "-open-ctrl-a");
  EXPECT_EQ(Differing(before, Shot(display, area)), 0)
      << "Ctrl+A changed the single-choice dialog (" << name << "-open-ctrl-a.png)";
  hand.Tap("Escape");
  ASSERT_TRUE(closed()) << "Esc left the Open Project dialog";

  // The program keeps what was imported, and only that, in its source list.
  EXPECT_EQ(desktop.Close(), std::optional<int>(0));
  const std::string list = ReadText(desktop.install.Documents() / "Brantwell" / "QuorrinSource.ini");
  const auto listed = [&](const fs::path& file) {
    const std::string value = "=" + file.string();
    for (size_t at = list.find(value); at != std::string::npos; at = list.find(value, at + 1))
      if (at + value.size() == list.size() || list[at + value.size()] == '\r' || list[at + value.size()] == '\n')
        return true;
    return false;
  };
  for (const fs::path& photo : chosen) EXPECT_TRUE(listed(photo)) << photo << " is not in the library:\n" << list;
  EXPECT_EQ(list.find((photos / "album").string()), std::string::npos) << "the folder was imported:\n" << list;
}

INSTANTIATE_TEST_SUITE_P(Desktops, FileDialogUnderX, EveryDesktop(), ManagerName);

}  // namespace
