// The numbers of a stored clip held to its file: a table of records as a damaged or foreign
// project may hold them, checked against a 4-s file of 160 x 120 pixels.

#include "program/app/ProjectClipRanges.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>

namespace {

// Used as the infinite length and, negated, as the infinite fade-out in the cases below.
constexpr double kInf = std::numeric_limits<double>::infinity();
// The file every clip is held to: 4 s long, 160 x 120 pixels. The held values below come from
// these numbers, e.g. a crop right edge of 5000 is held to the width 160.
const TClipSourceBounds kFourSeconds{4.0, 160, 120};

// A clip as this program saves it for the 4-s file: all of it, a 2-s transition, a crop, a
// watermark and subtitles, every setting in range.
std::unique_ptr<TProjectClipInfo> SavedClip() {
  auto clip = std::make_unique<TProjectClipInfo>();
  // Every byte is zeroed first, so each field not set below starts at zero.
  std::memset(clip.get(), 0, sizeof *clip);
  clip->ClipType = 1;
  clip->Length = 4.0;
  SetRecordText(clip->FileName, u"/media/four.mp4");
  SetRecordText(clip->TransitionID, u"Wipe");
  clip->TransitionLength = 2;
  clip->AudioFadeIn = 0.5;
  clip->AudioFadeOut = 1.0;
  clip->Volume = 150;
  clip->Brightness = -20;
  clip->Contrast = 30;
  clip->Saturation = -40;
  clip->FlipFlag = 3;
  clip->ResizeStyle = 4;
  clip->CropPresent = -1;
  clip->CropRect = {8, 6, 152, 114};
  clip->WaterMark.Enabled = 1;
  clip->WaterMark.Left = 10;
  clip->WaterMark.Top = 12;
  clip->WaterMark.Width = 64;
  clip->WaterMark.Height = 32;
  clip->WaterMark.Transparency = 40;
  clip->SubPicRec.shown = -1;
  // A single effect bit, which is in range; the case "several effects at once" shows that two bits
  // together, 1 | 4, are held to 0.
  clip->FilterFlag = 32;
  clip->Deinterlace = 4;
  clip->WaterMark.Kind = 1;
  clip->WaterMark.FontSize = 24;
  // Style bits 1 and 4 (5 in all) are within range; the font-style case shows 0x7F held to 15.
  clip->WaterMark.TextStyle = 1 | 4;
  SetRecordText(clip->SubPicRec.fontName, u"DejaVu Sans");
  clip->SubPicRec.fontSize = 36;
  clip->SubPicRec.textStyle = 2;
  clip->SubPicRec.x = 53;
  clip->SubPicRec.y = 80;
  clip->SubPicRec.transparency = 25;
  return clip;
}

// A clip in range gives an empty list and is left byte for byte as it was, exact transition
// included.
TEST(ProjectClipRanges, AClipAsSavedIsTakenUnchanged) {
  const auto clip = SavedClip();
  // The copy is checked, so it can be compared by bytes with the untouched original.
  auto checked = std::make_unique<TProjectClipInfo>(*clip);
  // An exact transition of 0.75 s lies within the 4-s clip, so it must come back unchanged.
  std::optional<double> transition = 0.75;
  EXPECT_TRUE(HoldClipToSource(*checked, transition, kFourSeconds).empty());
  EXPECT_EQ(std::memcmp(checked.get(), clip.get(), sizeof *clip), 0);
  EXPECT_EQ(transition, 0.75);
  // A trimmed clip that ends at the file's end, and a file whose length is not known.
  checked->PhysicalBegin = 1.5;
  // 1.5 + 2.5 ends at 4.0, exactly the file's end, which must still count as in range.
  checked->Length = 2.5;
  EXPECT_TRUE(HoldClipToSource(*checked, transition, kFourSeconds).empty());
  // Default bounds stand for a file whose length and size are not known, and nothing is held
  // against them.
  EXPECT_TRUE(HoldClipToSource(*checked, transition, {}).empty());
  // A fade longer than its clip never reaches full volume, as the project may mean.
  checked->AudioFadeOut = 6;
  // 6 s is longer than the 2.5-s clip, yet the fade is kept as stored.
  EXPECT_TRUE(HoldClipToSource(*checked, transition, kFourSeconds).empty());
}

// One kind of damage. `damage` spoils a saved clip or its exact transition; `after`, when not
// null, checks further fields once the values are held.
struct Case {
  const char* name;
  std::function<void(TProjectClipInfo&, std::optional<double>&)> damage;
  const char16_t* setting;  // the first value held
  // `stored` is the value found in the record and `held` the value put in its place, both as
  // reported in the first entry.
  double stored, held;
  std::function<bool(const TProjectClipInfo&, const std::optional<double>&)> after;
};

// Each case damages one field of a saved clip; the first entry returned must name that setting
// with its stored and held values. E.g. begin 1 with length 3.5 ends at 4.5, past the 4-s file, so
// the length is held to 4 - 1 = 3.
TEST(ProjectClipRanges, ValuesOutOfRangeAreHeldAndNamed) {
  const double nan = std::nan("");
  const std::vector<Case> cases = {
      {"length beyond the file", [](auto& c, auto&) { c.Length = 100; }, u"INF_ProjectSetting_Length", 100, 4,
       [](const auto& c, const auto&) { return c.Length == 4; }},
      {"length infinite", [](auto& c, auto&) { c.Length = kInf; }, u"INF_ProjectSetting_Length", kInf, 4,
       [](const auto& c, const auto&) { return c.Length == 4; }},
      {"length 1e300", [](auto& c, auto&) { c.Length = 1e300; }, u"INF_ProjectSetting_Length", 1e300, 4,
       [](const auto& c, const auto&) { return c.Length == 4; }},
      {"length past the end of a trimmed clip", [](auto& c, auto&) { c.PhysicalBegin = 1; c.Length = 3.5; },
       u"INF_ProjectSetting_Length", 3.5, 3, [](const auto& c, const auto&) { return c.Length == 3; }},
      {"length negative", [](auto& c, auto&) { c.Length = -2; }, u"INF_ProjectSetting_Length", -2, 4, nullptr},
      {"trim start past the end", [](auto& c, auto&) { c.PhysicalBegin = 9; c.Length = 1; },
       u"INF_ProjectSetting_TrimStart", 9, 0, [](const auto& c, const auto&) { return c.Length == 1; }},
      {"trim start NaN", [](auto& c, auto&) { c.PhysicalBegin = std::nan(""); c.Length = 1; },
       u"INF_ProjectSetting_TrimStart", nan, 0, nullptr},
      {"fade-in negative", [](auto& c, auto&) { c.AudioFadeIn = -1; }, u"INF_ProjectSetting_FadeIn", -1, 0, nullptr},
      {"fade-out infinite", [](auto& c, auto&) { c.AudioFadeOut = -kInf; }, u"INF_ProjectSetting_FadeOut", -kInf, 0,
       nullptr},
      {"exact transition longer than the clip", [](auto&, auto& t) { t = 1e300; }, u"INF_ProjectSetting_Transition",
       1e300, 4, [](const auto& c, const auto& t) { return t == 4.0 && c.TransitionLength == 4; }},
      {"whole seconds of a transition beyond the clip", [](auto& c, auto& t) { t.reset(); c.TransitionLength = 4000000000u; },
       u"INF_ProjectSetting_Transition", 4e9, 4, [](const auto& c, const auto& t) { return t == 4.0 && c.TransitionLength == 4; }},
      {"volume", [](auto& c, auto&) { c.Volume = 900; }, u"INF_ProjectSetting_Volume", 900, 200, nullptr},
      {"brightness", [](auto& c, auto&) { c.Brightness = -2147483647 - 1; }, u"INF_ProjectSetting_Brightness",
       -2147483648.0, -100, nullptr},
      {"zoom", [](auto& c, auto&) { c.ResizeStyle = 6; }, u"INF_ProjectSetting_Zoom", 6, 0, nullptr},
      {"flip", [](auto& c, auto&) { c.FlipFlag = 0x101; }, u"INF_ProjectSetting_Flip", 0x101, 1, nullptr},
      {"crop beyond the picture", [](auto& c, auto&) { c.CropRect.right = 5000; }, u"INF_ProjectSetting_Crop", 5000, 160,
       [](const auto& c, const auto&) { return c.CropRect.right == 160 && c.CropRect.left == 8; }},
      {"crop that keeps nothing", [](auto& c, auto&) { c.CropRect = {500, 6, 600, 114}; }, u"INF_ProjectSetting_Crop",
       500, 160, [](const auto& c, const auto&) { return c.CropRect.left == 0 && c.CropRect.right == 0; }},
      {"watermark off the picture", [](auto& c, auto&) { c.WaterMark.Left = -30; }, u"INF_ProjectSetting_Watermark", -30,
       0, nullptr},
      {"watermark wider than the picture", [](auto& c, auto&) { c.WaterMark.Width = 1 << 30; },
       u"INF_ProjectSetting_Watermark", 1 << 30, 160, nullptr},
      {"several effects at once", [](auto& c, auto&) { c.FilterFlag = 1 | 4; }, u"INF_ProjectSetting_Effect", 5, 0,
       nullptr},
      {"deinterlacing", [](auto& c, auto&) { c.Deinterlace = -1; }, u"INF_ProjectSetting_Deinterlace", -1, 0, nullptr},
      {"watermark font size", [](auto& c, auto&) { c.WaterMark.FontSize = 2147483647; }, u"INF_ProjectSetting_FontSize",
       2147483647, 500, nullptr},
      {"watermark font style", [](auto& c, auto&) { c.WaterMark.TextStyle = 0x7F; }, u"INF_ProjectSetting_FontStyle",
       0x7F, 15, nullptr},
      {"subtitle font size", [](auto& c, auto&) { c.SubPicRec.fontSize = -12; }, u"INF_ProjectSetting_FontSize", -12, 1,
       nullptr},
      {"subtitle off the picture", [](auto& c, auto&) { c.SubPicRec.y = 5000; }, u"INF_ProjectSetting_SubtitlePosition",
       5000, 80, nullptr},
      {"subtitle left of the picture", [](auto& c, auto&) { c.SubPicRec.x = -1; },
       u"INF_ProjectSetting_SubtitlePosition", -1, 0, nullptr},
      {"subtitle transparency", [](auto& c, auto&) { c.SubPicRec.transparency = 101; },
       u"INF_ProjectSetting_Transparency", 101, 100, nullptr},
  };
  // Each case starts from a fresh clip and a 2-s exact transition, so no damage carries over to
  // the next case.
  for (const Case& test : cases) {
    auto clip = SavedClip();
    std::optional<double> transition = 2.0;
    test.damage(*clip, transition);
    const std::vector<THeldClipValue> held = HoldClipToSource(*clip, transition, kFourSeconds);
    // ASSERT ends the whole test at the first case that reports nothing, so later cases are then
    // not run.
    ASSERT_FALSE(held.empty()) << test.name;
    EXPECT_EQ(std::u16string(held[0].Setting), std::u16string(test.setting)) << test.name;
    // NaN never equals itself, so a stored NaN is checked with isnan.
    if (std::isnan(test.stored))
      EXPECT_TRUE(std::isnan(held[0].Stored)) << test.name;
    else
      EXPECT_EQ(held[0].Stored, test.stored) << test.name;
    // Held values are compared exactly, e.g. a transition of 1e300 s, or 4e9 whole seconds with no
    // exact value, both held to the clip's 4 s.
    EXPECT_EQ(held[0].Held, test.held) << test.name;
    // Most cases have no `after`; where one is given, it checks fields the entry does not report,
    // such as a crop that keeps nothing, where left and right both become 0.
    if (test.after) {
      EXPECT_TRUE(test.after(*clip, transition)) << test.name;
    }
    // Checked again, the clip is in range.
    EXPECT_TRUE(HoldClipToSource(*clip, transition, kFourSeconds).empty()) << test.name;
  }
}

}  // namespace
