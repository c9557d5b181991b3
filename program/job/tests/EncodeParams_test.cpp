/*
 * Checks that MakeEncodeParams fills the engine's DvdEncodeParam block from a TBurnInfo. The first
 * test reads the block at raw byte offsets and checks the picture size, frame rate, bitrates and
 * aspect code for an NTSC and a PAL job. The second checks that an unknown standard or aspect
 * leaves the values OCInitEncParam sets.
 */
#include "program/job/EncodeParams.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engines/QM_OutputCtrl/OutputCtrl.h"

namespace {

// Copies sizeof(T) bytes from the given offset with memcpy, so an unaligned offset is still read
// correctly; At<double>(block, 16) reads bytes 16 to 23.
template <typename T>
T At(const DvdEncodeParam& block, size_t offset) {
  T value{};
  std::memcpy(&value, reinterpret_cast<const uint8_t*>(&block) + offset, sizeof(T));
  return value;
}

TEST(EncodeParamsTest, TheBlockCarriesTheJobsPictureByOffset) {
  struct Case {
    const char* name;
    int32_t standard, aspect, rate, maxRate;
    bool perTitle;
    int32_t height;
    double fps;
    int32_t aspectCode;
  };
  const Case cases[] = {
      {"NTSC 16:9 6000/7200 per title", 0, 1, 6000, 7200, true, 480, 30000.0 / 1001.0, 3},
      {"PAL 4:3 8000/9600 authoring", 1, 0, 8000, 9600, false, 576, 25.0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TBurnInfo info;
    info.TVStandard = c.standard;
    info.Aspect = c.aspect;
    info.VideoBitrate = c.rate;
    info.MaxBitrate = c.maxRate;
    const DvdEncodeParam block = MakeEncodeParams(info, c.perTitle);
    EXPECT_EQ(At<int32_t>(block, 4), 720);
    EXPECT_EQ(At<int32_t>(block, 8), c.height);
    EXPECT_DOUBLE_EQ(At<double>(block, 16), c.fps);
    // The block holds the job's rates times 1000: 6000 becomes 6000000.
    EXPECT_EQ(At<int32_t>(block, 24), c.rate * 1000);
    EXPECT_EQ(At<int32_t>(block, 28), -1);
    EXPECT_EQ(At<int32_t>(block, 32), c.maxRate * 1000);
    EXPECT_EQ(At<int32_t>(block, 60), c.aspectCode);
    // The audio fields at offsets 76 and 80 are checked only for the per-title block.
    if (c.perTitle) {
      EXPECT_EQ(At<int32_t>(block, 76), 48000);
      EXPECT_EQ(At<int32_t>(block, 80), 2);
    }
  }
}

TEST(EncodeParamsTest, UnknownStandardOrAspectKeepsTheEnginesDefault) {
  TBurnInfo info;
  info.TVStandard = 7;
  info.Aspect = 9;
  DvdEncodeParam defaults{};
  // The expected values come from the engine's own initializer, so the test holds whatever
  // defaults it sets.
  OCInitEncParam(&defaults);
  const DvdEncodeParam block = MakeEncodeParams(info, false);
  EXPECT_EQ(block.height, defaults.height);
  EXPECT_DOUBLE_EQ(block.frameRate, defaults.frameRate);
  EXPECT_EQ(block.aspect, defaults.aspect);
  EXPECT_EQ(block.sampleRate, defaults.sampleRate);  // authoring keeps the audio defaults
}

}  // namespace
