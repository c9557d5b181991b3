// Every skinned class of the program against the default skin, in the program's own setting:
// the real start-up shows the main window, then every control class of the program is made on
// a window of its own, shown, hovered, pressed, released, disabled and told of a skin change,
// and every window class is made, printed and told of a skin change, with the skin engine's
// lookup-miss hook on. A class that looks up an item or part the skin lacks fails the test;
// so does a control class in the program's sources that the sweep does not make. The same
// sweep over a copy of the skin without one item must hear of the misses.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "SkinCoverageSweep.h"
#include "engines/media/testing/MediaFixtures.h"
#include "platform/testing/Watchdog.h"
#include "program/app/tests/MainWindowTest.h"
#include "program/engine/MediaTask.h"
#include "rtl/Strings.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using skin_coverage::Misses;

// ---- the program's control classes, from its sources --------------------------------------

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every class the program declares (outside its tests) that is a control: its class chain,
// through the class library's own declarations, reaches TControl.
std::set<std::string> ProgramControlClasses() {
  const fs::path root = BRANTWELL_SOURCE_DIR;
  std::map<std::string, std::string> parents;
  std::set<std::string> ofProgram;
  const std::regex declaration(R"(BRANTWELL_CLASS\(\s*(\w+)\s*,\s*(\w+)\s*\))");
  for (const char* top : {"program", "vcl"})
    for (auto it = fs::recursive_directory_iterator(root / top); it != fs::recursive_directory_iterator(); ++it) {
      if (it->is_directory() && (it->path().filename() == "tests" || it->path().filename() == "testing")) {
        it.disable_recursion_pending();
        continue;
      }
      const std::string extension = it->path().extension().string();
      if (extension != ".h" && extension != ".cpp") continue;
      const std::string text = ReadText(it->path());
      for (std::sregex_iterator m(text.begin(), text.end(), declaration), end; m != end; ++m) {
        parents[(*m)[1]] = (*m)[2];
        if (std::string(top) == "program") ofProgram.insert((*m)[1]);
      }
    }
  std::set<std::string> controls;
  for (const std::string& name : ofProgram) {
    std::set<std::string> seen;
    for (std::string at = name; parents.count(at) && seen.insert(at).second; at = parents[at])
      if (parents[at] == "TControl") {
        controls.insert(name);
        break;
      }
  }
  return controls;
}

// Control classes of the program the sweep does not make on their own, and why.
const std::map<std::string, std::string> kMadeByOthers = {
    {"TFSCheckControl", "an abstract base, made as TFSCheckBox and TFSRadioButton"},
    {"TFSSkinGraphicControl", "an abstract base, made as TFSProgressBar, TFSGaugeBar and TFSSkinImage"},
    {"TMPVFrameLine", "the crop frame's lines, made by TMediaPlayerView for its crop frame only"},
    {"TMPVResizeHandler", "the crop frame's handles, made by TMediaPlayerView for its crop frame only"},
};

// Every control and window class of the program, each made as the program makes it.
std::map<std::string, Misses> SweepTheProgram(TMainForm* main, TMediaTask* clip) {
  skin_coverage::Sweep sweep(main);
  sweep.MainWindow();
  skin_coverage::SweepControls(sweep);
  skin_coverage::SweepFcControls(sweep);
  skin_coverage::SweepProgramWindows(sweep);
  skin_coverage::SweepJobAndUpdateWindows(sweep, clip);
  return sweep.found;
}

// The start-up's program folder with a copy of the default skin that `edit` may change.
class SkinClassCoverage : public app_test::MainWindowTest {
 protected:
  void SetUp() override {
    ScratchProgramTest::SetUp();
    MakeProgramFolder({"Skin"});
    fs::copy(fs::path(BRANTWELL_BIN_DIR) / "Skin", m_program / "Skin", fs::copy_options::recursive);
  }

  // Runs the program and sweeps it; the misses by class.
  std::map<std::string, Misses> RunSweep() {
    std::map<std::string, Misses> found;
    TMediaTaskMgr tasks;
    TMediaTask* clip = tasks.TaskList()->Add(UTF8ToWide(engines::media::testing::Fixture("h264_aac.mp4")), 0);
    EXPECT_EQ(Run([&](TMainForm* main) {
                EXPECT_TRUE(clip->LoadInfo());
                found = SweepTheProgram(main, clip);
              }),
              0);
    return found;
  }

  platform::testing::Watchdog watchdog{300s};
};

TEST_F(SkinClassCoverage, EverySkinnedClassOfTheProgramFindsWhatItLooksUp) {
  const std::map<std::string, Misses> found = RunSweep();
  std::printf("The skin sweep made %zu classes of the program.\n", found.size());
  RecordProperty("classes", static_cast<int>(found.size()));
  EXPECT_GT(found.size(), 50u);
  for (const auto& [name, misses] : found)
    EXPECT_TRUE(misses.empty()) << name << " looked up " << misses.front() << ", which the default skin lacks";
  const std::set<std::string> declared = ProgramControlClasses();
  EXPECT_GT(declared.size(), 60u) << "the program's sources are read";
  for (const std::string& name : declared)
    EXPECT_TRUE(found.count(name) || kMadeByOthers.count(name)) << name << " is a control class the sweep does not make";
}

// The controls' file of the skin without its check box item: the sweep hears of it.
TEST_F(SkinClassCoverage, ASkinWithoutOneItemFailsTheSweep) {
  const fs::path controls = m_program / "Skin" / "Default" / "Controls.xml";
  std::string text = ReadText(controls);
  const std::regex checkBox(R"(<Item name="CheckBox"[\s\S]*?</Item>)");
  ASSERT_TRUE(std::regex_search(text, checkBox));
  std::ofstream(controls, std::ios::binary) << std::regex_replace(text, checkBox, "");
  const std::map<std::string, Misses> found = RunSweep();
  ASSERT_TRUE(found.count("TFSCheckBox"));
  const Misses& misses = found.at("TFSCheckBox");
  EXPECT_NE(std::find(misses.begin(), misses.end(), "CheckBox"), misses.end()) << "the check box misses its item";
}

}  // namespace
