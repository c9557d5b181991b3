// A project whose menu this version cannot read (a newer version saved it), as a user meets it
// on an X desktop: brantwell, started with the project on an X server of the test's own (the
// sdl display), on a bare server and under a window manager (openbox), says at once that the
// menu could not be read; the File menu's Save then asks before it replaces the stored menu,
// and so does the save the desktop's close offers. Escape keeps the file as it was, Yes
// replaces the menu, and the close after that asks nothing. Every answer is a key given
// through XTEST. The screens are saved as build/tests-bin/project-menu-x[-openbox]-*.png.
// Built on its own (it includes Xlib).

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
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

// The menu as a later version of the program writes it.
constexpr char16_t kNewerMenu[] = u"<menu version=\"99\"><page template=\"Cinema\"/></menu>";

// A project of one title holding `clip`, with the newer version's menu.
bool WriteProject(const fs::path& project, const fs::path& clip) {
  const uintptr_t doc = PDCreateProjDoc();
  uint8_t block[PD_ENCODE_BLOCK_BYTES] = {};
  OCInitEncParam(block);
  PDClipRecord record;
  PDInitClipInfo(&record);
  record.type = 1;
  record.length = 4.0;
  const std::u16string file = clip.u16string();
  std::memcpy(record.fileName, file.c_str(), (file.size() + 1) * sizeof(char16_t));
  PDBurnerRecord burner{};
  const bool written = PDAddSlideshow(doc, block) == 1 && PDAddClip(doc, 0, &record) != 0 &&
                       PDSetDvdBurnerParam(doc, &burner) == 1 && PDSetMenuXml(doc, kNewerMenu) == 1 &&
                       PDSaveToFile(doc, project.u16string().c_str()) == 1;
  PDDestroyProjDoc(doc);
  return written;
}

// The menu text a project file holds.
std::u16string StoredMenu(const fs::path& project) {
  const uintptr_t doc = PDCreateProjDoc();
  std::u16string text;
  if (PDLoadFromFile(doc, project.u16string().c_str()) == 1) {
    text.resize(static_cast<size_t>(std::max(PDGetMenuXml(doc, nullptr, 0), 1)));
    PDGetMenuXml(doc, text.data(), static_cast<int32_t>(text.size()));
    text.resize(std::char_traits<char16_t>::length(text.c_str()));
  }
  PDDestroyProjDoc(doc);
  return text;
}

class ProjectMenuUnderX : public ::testing::TestWithParam<Manager> {};

TEST_P(ProjectMenuUnderX, TheUserIsToldAndTheStoredMenuIsReplacedOnlyWhenTheUserSaysSo) {
  if (const std::string missing = Missing(GetParam()); !missing.empty())
    GTEST_SKIP() << missing << ": the project's menu under X is skipped";
  pt::Watchdog watchdog(std::chrono::seconds(400));
  const std::string name = "project-menu-x" + ManagerSuffix(GetParam());
  ShownProgram desktop("project-menu-x", GetParam());
  const fs::path clip = desktop.install.root.path / "Strand \xC3\xA4.mp4";
  const fs::path project = desktop.install.root.path / "Neuer Urlaub.kzm";
  ASSERT_EQ(engines::media::testing::RunProgram({"ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-f", "lavfi", "-i",
                                                 "testsrc2=size=320x240:rate=25:duration=4", "-c:v", "mpeg4", "-q:v",
                                                 "3", clip.string()}),
            0);
  ASSERT_TRUE(WriteProject(project, clip));
  const std::string stored = ReadText(project);

  ASSERT_TRUE(desktop.BringUp());
  ::Display* display = desktop.display();
  pt::XServerInput& hand = desktop.Hand();
  if (!hand.Usable()) GTEST_SKIP() << "the XTEST extension or libXtst is missing: the project's menu is skipped";

  // The program opens the project and says at once that its menu could not be read.
  TopWindow box;
  ASSERT_TRUE(desktop.ShowTitledUnder(project.string(), {project.string()}, box));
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

  answer("told", {"Return"});
  settle();

  // Save asks first; Escape cancels it.
  save();
  answer("save-asked", {"Escape"});
  settle();
  EXPECT_EQ(ReadText(project), stored) << "a cancelled save wrote the project";

  // The close asks whether to save: Yes, then the menu's question cancelled; the program runs on.
  SendDeleteWindow(display, main.id);
  answer("close-asked", {"Return"});
  answer("close-save-asked", {"Escape"});
  settle();
  EXPECT_FALSE(WaitFor(desktop.Program(), 1s).has_value()) << "the close went on after the save was cancelled";
  EXPECT_EQ(ReadText(project), stored) << "the close wrote the project";

  // Save, and Yes (left of the default No): the stored menu is replaced by the program's.
  struct stat before {};
  ASSERT_EQ(stat(project.c_str(), &before), 0);
  save();
  answer("save-replace", {"Left", "Return"});
  bool replaced = false;
  for (const auto deadline = Clock::now() + 30s; Clock::now() < deadline && !replaced;) {
    struct stat now {};
    replaced = stat(project.c_str(), &now) == 0 && now.st_ino != before.st_ino;
    if (!replaced) std::this_thread::sleep_for(100ms);
  }
  ASSERT_TRUE(replaced) << "Yes did not save the project";
  const std::u16string menu = StoredMenu(project);
  EXPECT_FALSE(menu.empty());
  EXPECT_NE(menu, kNewerMenu);
  EXPECT_NE(menu.find(u"<menu version=\"1\""), std::u16string::npos);
  settle();
  desktop.Save(name + "-saved");

  // Saved: the close asks nothing.
  EXPECT_EQ(desktop.Close(), std::optional<int>(0)) << "the close asked something: "
                                                    << Describe(ViewableTopWindows(display));
}

INSTANTIATE_TEST_SUITE_P(Desktops, ProjectMenuUnderX, EveryDesktop(), ManagerName);

}  // namespace
