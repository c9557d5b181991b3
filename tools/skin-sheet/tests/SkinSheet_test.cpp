// skin-sheet run as a child process on a copy of the default skin whose controls' file names a
// picture the folder does not hold: the sheet is still drawn and saved, and the exit status
// says that something did not load.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "platform/testing/ChildProcesses.h"
#include "platform/testing/Pictures.h"

namespace {

namespace fs = std::filesystem;

const std::string kSheet = std::string(BRANTWELL_BIN_DIR) + "/skin-sheet";
const fs::path kDefaultSkin = fs::path(BRANTWELL_BIN_DIR) / "Skin" / "Default";

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(SkinSheet, AMissingPictureIsReportedAndTheSheetStillDrawn) {
  const fs::path folder = fs::path(BRANTWELL_TEST_BIN_DIR) / ("skin-sheet-" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  fs::copy(kDefaultSkin, folder / "skin", fs::copy_options::recursive);
  // The button's picture named as a BMP file, which is not there (a BMP that cannot be opened
  // is an error of its loader, not an empty result).
  std::string controls = ReadText(folder / "skin" / "Controls.xml");
  const size_t at = controls.find("\"Button.png\"");
  ASSERT_NE(at, std::string::npos);
  controls.replace(at, 12, "\"Button.bmp\"");
  std::ofstream(folder / "skin" / "Controls.xml", std::ios::binary) << controls;

  const fs::path sheet = folder / "sheet.png";
  EXPECT_EQ(platform::testing::RunChild({kSheet, (folder / "skin").string(), sheet.string()},
                                        {"BRANTWELL_DISPLAY=headless"}),
            1)
      << "reported, not ended by an exception";
  platform::testing::Image image;
  ASSERT_TRUE(platform::testing::LoadPng(sheet.string(), &image));
  EXPECT_GT(image.width, 400);
  EXPECT_GT(image.height, 400);
  fs::remove_all(folder);
}

// A skin is input: a state of clamped huge numbers, and a skin file that is a FIFO, are each
// named with the reason and give exit 1, not an abort or a file passed over in silence.
TEST(SkinSheet, HugeStatesAndAFifoSkinFileAreNamedWithTheReason) {
  const fs::path folder = fs::path(BRANTWELL_TEST_BIN_DIR) / ("skin-sheet-hostile-" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  struct Case {
    const char* name;
    std::function<void(const fs::path& skin)> damage;
    const char* reason;
  };
  const Case cases[] = {
      {"huge state",
       [](const fs::path& skin) {
         // The button's first state without a picture to hold it in, its corner as far out as
         // a skin's numbers go once they are held to their range.
         std::string controls = ReadText(skin / "Controls.xml");
         const std::string graphic = "<Graphic Name=\"Button.png\"/>";
         const std::string state = "<State Left=\"0\" Top=\"0\" Width=\"20\" Height=\"20\">";
         ASSERT_NE(controls.find(graphic), std::string::npos);
         controls.erase(controls.find(graphic), graphic.size());
         ASSERT_NE(controls.find(state), std::string::npos);
         controls.replace(controls.find(state), state.size(),
                          "<State Left=\"0\" Top=\"0\" Right=\"2000000000\" Bottom=\"2000000000\">");
         std::ofstream(skin / "Controls.xml", std::ios::binary | std::ios::trunc) << controls;
       },
       "Button(0) state 0: 32767 x 32767 pixels, larger than 4096 on a side"},
      {"picture far larger than a skin's",
       [](const fs::path& skin) {
         platform::testing::Image huge;
         huge.width = 9000;
         huge.height = 64;
         huge.pixels.assign(static_cast<size_t>(huge.width) * huge.height, 0xFF808080u);
         ASSERT_TRUE(platform::testing::SavePng(huge, (skin / "Button.png").string()));
       },
       "Button.png' is 9000 x 64 pixels, more than a skin picture may be"},
      {"FIFO skin file",
       [](const fs::path& skin) {
         fs::remove(skin / "Controls.xml");
         ASSERT_EQ(::mkfifo((skin / "Controls.xml").c_str(), 0600), 0);
       },
       "Controls.xml: not a regular file"},
  };
  for (const Case& c : cases) {
    const fs::path skin = folder / "skin";
    fs::remove_all(skin);
    fs::copy(kDefaultSkin, skin, fs::copy_options::recursive);
    c.damage(skin);
    std::string errors;
    EXPECT_EQ(platform::testing::RunChild({kSheet, skin.string(), (folder / "sheet.png").string()},
                                          {"BRANTWELL_DISPLAY=headless"}, &errors, platform::testing::Captured::OutputAndErrors),
              1)
        << c.name << ": " << errors;
    EXPECT_NE(errors.find(c.reason), std::string::npos) << c.name << ": " << errors;
  }
  fs::remove_all(folder);
}

}  // namespace
