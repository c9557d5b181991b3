// skin-sheet run as a child process on a copy of the default skin whose controls' file names a
// picture the folder does not hold: the sheet is still drawn and saved, and the exit status
// says that something did not load.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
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

}  // namespace
