// Saving a project the open could not take whole, as a user meets it on an X desktop:
// brantwell, started with a project saved under a name of the user's own (no ".kzm") on an X
// server of the test's own (the sdl display), on a bare server and under a window manager
// (openbox), opens it and lists the clip whose file is gone. The File menu's Save then names
// that clip before it saves without it (Escape keeps the file), and, once another program has
// written the file, asks before it replaces that program's changes. Every answer is a key given
// through XTEST. The screens are saved as build/tests-bin/project-save-x[-openbox]-*.png. Built
// on its own (it includes Xlib).

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engines/QM_OutputCtrl/OutputCtrl.h"
#include "engines/QM_ProjectDoc/ProjectDocApi.h"
#include "engines/media/testing/MediaFixtures.h"
#include "platform/testing/Watchdog.h"
#include "platform/testing/XServerInput.h"

// Xlib last: its macros (None, Status, Bool ...) must not meet any other header.
#include "ProgramUnderX.h"

#include "platform/testing/XConnection.h"

namespace {

using namespace program_under_x;
namespace pt = platform::testing;

// The File menu and its Save item on the main window.
constexpr Point kFileMenu{31, 51}, kSaveItem{64, 112};
// The first title's node in the storyboard's tree, and the panel that describes what is
// selected (its picture and name), on the main window.
constexpr Point kFirstTitle{90, 543};
constexpr Area kInfoPanel{628, 92, 842, 200};

// A project of one title holding `clips`, 4 s each.
bool WriteProject(const fs::path& project, const std::vector<fs::path>& clips) {
  const uintptr_t doc = PDCreateProjDoc();
  uint8_t block[PD_ENCODE_BLOCK_BYTES] = {};
  OCInitEncParam(block);
  bool written = PDAddSlideshow(doc, block) == 1;
  for (const fs::path& clip : clips) {
    PDClipRecord record;
    PDInitClipInfo(&record);
    record.type = 1;
    record.length = 4.0;
    const std::u16string file = clip.u16string();
    std::memcpy(record.fileName, file.c_str(), (file.size() + 1) * sizeof(char16_t));
    written = written && PDAddClip(doc, 0, &record) != 0;
  }
  PDBurnerRecord burner{};
  written = written && PDSetDvdBurnerParam(doc, &burner) == 1 && PDSaveToFile(doc, project.u16string().c_str()) == 1;
  PDDestroyProjDoc(doc);
  return written;
}

// The number of clips the project file's first title holds; -1 when it cannot be read.
int StoredClips(const fs::path& project) {
  const uintptr_t doc = PDCreateProjDoc();
  const int clips = PDLoadFromFile(doc, project.u16string().c_str()) == 1 ? PDGetClipCount(doc, 0) : -1;
  PDDestroyProjDoc(doc);
  return clips;
}

class ProjectSaveUnderX : public ::testing::TestWithParam<Manager> {};

TEST_P(ProjectSaveUnderX, SaveNamesTheClipsLeftOutAndAsksBeforeReplacingAnotherProgramsChanges) {
  if (const std::string missing = Missing(GetParam()); !missing.empty())
    GTEST_SKIP() << missing << ": saving a project under X is skipped";
  pt::Watchdog watchdog(std::chrono::seconds(400));
  const std::string name = "project-save-x" + ManagerSuffix(GetParam());
  ShownProgram desktop("project-save-x", GetParam());
  const fs::path kept = desktop.install.root.path / "Strand.mp4", gone = desktop.install.root.path / "Hafen.mp4";
  const fs::path project = desktop.install.root.path / "Urlaub.projekt";
  ASSERT_EQ(engines::media::testing::RunProgram({"ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-f", "lavfi", "-i",
                                                 "testsrc2=size=320x240:rate=25:duration=4", "-c:v", "mpeg4", "-q:v",
                                                 "3", kept.string()}),
            0);
  ASSERT_TRUE(WriteProject(project, {kept, gone}));
  const std::string stored = ReadText(project);

  ASSERT_TRUE(desktop.BringUp());
  ::Display* display = desktop.display();
  pt::XServerInput& hand = desktop.Hand();
  if (!hand.Usable()) GTEST_SKIP() << "the XTEST extension or libXtst is missing: saving a project is skipped";

  // The program opens the project named on its command line and lists the clip it left out
  // (the window's caption names the project once the list is answered).
  TopWindow list;
  ASSERT_TRUE(desktop.ShowTitledUnder("Brantwell", {project.string()}, list));
  const TopWindow main = desktop.Main();

  const auto answer = [&](const std::string& step, const std::vector<std::string>& keys) {
    SCOPED_TRACE(step);
    AnswerBox(desktop, name + "-" + step, keys);
  };
  const auto save = [&] {
    hand.Click(main.x + kFileMenu.x, main.y + kFileMenu.y);
    WaitForStillScreen(display);
    hand.Click(main.x + kSaveItem.x, main.y + kSaveItem.y);
  };
  const auto settle = [&] { SettleOnTheMainWindow(display, main); };
  // Waits until the file is another one (the save writes a new file and renames it over).
  const auto replaced = [&](const struct stat& before) {
    for (const auto deadline = Clock::now() + 30s; Clock::now() < deadline; std::this_thread::sleep_for(100ms)) {
      struct stat now {};
      if (stat(project.c_str(), &now) == 0 && now.st_ino != before.st_ino) return true;
    }
    return false;
  };

  answer("listed", {"Escape"});
  settle();
  EXPECT_TRUE(WaitUntil([&] { return TitleOf(display, main.id).find(project.string()) != std::string::npos; }, 20s))
      << "the project did not open: " << Describe(ViewableTopWindows(display));

  // The panel describes the title the storyboard shows selected: a click on it changes nothing.
  const Area panel{main.x + kInfoPanel.left, main.y + kInfoPanel.top, main.x + kInfoPanel.right,
                   main.y + kInfoPanel.bottom};
  const pt::Image opened = Shot(display, panel);
  hand.Click(main.x + kFirstTitle.x, main.y + kFirstTitle.y);
  WaitForPointerFree(display);
  WaitForStillScreen(display);
  desktop.Save(name + "-title-clicked");
  EXPECT_EQ(Differing(opened, Shot(display, panel)), 0)
      << "after the open the panel did not describe the selected title (" << name << "-title-clicked.png)";

  // Save names the clip left out; Escape cancels it.
  save();
  answer("left-out-asked", {"Escape"});
  settle();
  EXPECT_EQ(ReadText(project), stored) << "a cancelled save wrote the project";

  // Another program writes the file. Save: Yes to leaving the clip out, then the question about
  // the other program's changes, cancelled: they stay.
  const std::string changed = stored + "<!-- written by another program -->\n";
  std::ofstream(project, std::ios::binary | std::ios::trunc) << changed;
  save();
  answer("left-out-yes", {"Left", "Return"});
  answer("changed-asked", {"Escape"});
  settle();
  EXPECT_EQ(ReadText(project), changed) << "the other program's changes were replaced unasked";

  // Yes to both: the project is saved without the clip.
  struct stat before {};
  ASSERT_EQ(stat(project.c_str(), &before), 0);
  save();
  answer("left-out-again", {"Left", "Return"});
  answer("changed-replace", {"Left", "Return"});
  ASSERT_TRUE(replaced(before)) << "Yes did not save the project";
  EXPECT_EQ(StoredClips(project), 1);
  settle();

  // Saved: Save asks nothing more, and neither does the close.
  ASSERT_EQ(stat(project.c_str(), &before), 0);
  save();
  EXPECT_TRUE(replaced(before)) << "Save did not save the project";
  settle();
  EXPECT_EQ(ProgramWindows(display, main).size(), 1u) << Describe(ViewableTopWindows(display));
  desktop.Save(name + "-saved");
  EXPECT_EQ(desktop.Close(), std::optional<int>(0)) << "the close asked something: "
                                                    << Describe(ViewableTopWindows(display));
}

INSTANTIATE_TEST_SUITE_P(Desktops, ProjectSaveUnderX, EveryDesktop(), ManagerName);

}  // namespace
