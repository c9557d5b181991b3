#include "program/app/ProjectClipRanges.h"

#include <algorithm>
#include <cmath>

#include "program/engine/TimelineEngine.h"
#include "program/job/VideoEditSupport.h"

namespace {

template <typename Record>
bool AllZero(const Record& record) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
  return std::all_of(bytes, bytes + sizeof record, [](uint8_t byte) { return byte == 0; });
}

class THolder {
 public:
  explicit THolder(std::vector<THeldClipValue>& held) : m_held(held) {}

  // A number of seconds within [low, high]; a NaN or an infinity becomes `fallback`.
  // (The records are packed: their fields are passed by value, never bound to references.)
  double Seconds(const char16_t* setting, double stored, double low, double high, double fallback) {
    const double value = std::isfinite(stored) ? std::clamp(stored, low, high) : fallback;
    Note(setting, stored, value);
    return value;
  }

  int32_t Integer(const char16_t* setting, int32_t stored, int32_t low, int32_t high) {
    const int32_t value = std::clamp(stored, low, high);
    Note(setting, stored, value);
    return value;
  }

  void Note(const char16_t* setting, double stored, double held) {
    // A NaN differs from itself: it was held whatever it became.
    if (stored == held) return;
    m_held.push_back({setting, stored, held});
  }

 private:
  std::vector<THeldClipValue>& m_held;
};

// Points. The subtitle drawing takes no larger size, and a text this large is already taller than
// a DVD picture. (0 is a record that never had its font chosen: the editor then offers its own.)
constexpr int32_t kLargestFontSize = 500;

// Bold, italic, underline and strike-out; no other bit means anything.
int32_t TextStyle(THolder& hold, int32_t stored) {
  const int32_t style = stored & 15;
  hold.Note(u"INF_ProjectSetting_FontStyle", stored, style);
  return style;
}

}  // namespace

std::vector<THeldClipValue> HoldClipToSource(TProjectClipInfo& Record, std::optional<double>& TransitionLength,
                                             const TClipSourceBounds& Source) {
  std::vector<THeldClipValue> held;
  THolder hold(held);
  const double source = std::isfinite(Source.Length) && Source.Length > 0 ? Source.Length : 0.0;

  // The times: the trim start lies inside the file, and the clip shows no more than the file
  // holds after it (a clip longer than its file would freeze its last picture).
  if (source > 0) {
    const double start = Record.PhysicalBegin;
    if (!std::isfinite(start) || start < 0 || start >= source) {
      Record.PhysicalBegin = 0;
      hold.Note(u"INF_ProjectSetting_TrimStart", start, 0);
    }
    const double rest = source - Record.PhysicalBegin;
    const double length = Record.Length;
    // Text holds a length to the last digit, so a length saved from this file fits it exactly;
    // the margin only forgives a file whose probe moved by a rounding.
    constexpr double kMargin = 1e-6;
    if (!std::isfinite(length) || length <= 0 || length > rest + kMargin) {
      Record.Length = rest;
      hold.Note(u"INF_ProjectSetting_Length", length, rest);
    }
  } else {
    Record.PhysicalBegin = hold.Seconds(u"INF_ProjectSetting_TrimStart", Record.PhysicalBegin, 0, HUGE_VAL, 0);
    // Without a known length nothing bounds the clip but sense: a length that is no number of
    // seconds is none.
    if (const double length = Record.Length; !std::isfinite(length) || length < 0) {
      Record.Length = 0;
      hold.Note(u"INF_ProjectSetting_Length", length, 0);
    }
  }
  // The laid-out track replaces every begin time; one that is no number is not kept meanwhile.
  if (!std::isfinite(Record.BeginTime)) Record.BeginTime = 0;

  const double clipLength = std::max(0.0, Record.Length);
  // A fade is a number of seconds; one longer than its clip only never reaches full volume,
  // which a project may mean, so it is kept.
  Record.AudioFadeIn = hold.Seconds(u"INF_ProjectSetting_FadeIn", Record.AudioFadeIn, 0, HUGE_VAL, 0);
  Record.AudioFadeOut = hold.Seconds(u"INF_ProjectSetting_FadeOut", Record.AudioFadeOut, 0, HUGE_VAL, 0);

  // The tail transition asks for no more than its clip is long (the program's own length is
  // always allowed: the layout then shortens it where the clips are short).
  if (Record.TransitionID[0] != 0) {
    const double longest = std::max(kProgramTransitionLength, clipLength);
    double asked = TransitionLength.value_or(static_cast<double>(Record.TransitionLength));
    const double stored = asked;
    asked = hold.Seconds(u"INF_ProjectSetting_Transition", asked, 0, longest, kProgramTransitionLength);
    if (!(asked == stored)) {
      TransitionLength = asked;
      Record.TransitionLength = static_cast<uint32_t>(std::floor(asked));
    }
  }

  Record.Volume = hold.Integer(u"INF_ProjectSetting_Volume", Record.Volume, 0, 200);
  Record.Brightness = hold.Integer(u"INF_ProjectSetting_Brightness", Record.Brightness, -100, 100);
  Record.Contrast = hold.Integer(u"INF_ProjectSetting_Contrast", Record.Contrast, -100, 100);
  Record.Saturation = hold.Integer(u"INF_ProjectSetting_Saturation", Record.Saturation, -100, 100);
  if (Record.ResizeStyle < 0 || Record.ResizeStyle > 5) {
    hold.Note(u"INF_ProjectSetting_Zoom", Record.ResizeStyle, 0);
    Record.ResizeStyle = 0;
  }
  // The effects the clip editor offers are one at a time; bits it cannot show would change the
  // picture with the editor saying "no effect".
  const auto& effects = videoedit::kEffectCodes;
  if (const int32_t effect = Record.FilterFlag;
      std::find(std::begin(effects), std::end(effects), effect) == std::end(effects)) {
    Record.FilterFlag = 0;
    hold.Note(u"INF_ProjectSetting_Effect", effect, 0);
  }
  if (Record.Deinterlace < 0 || Record.Deinterlace > videoedit::kLastDeinterlaceMode) {
    hold.Note(u"INF_ProjectSetting_Deinterlace", Record.Deinterlace, 0);
    Record.Deinterlace = 0;
  }
  if ((Record.FlipFlag & ~3) != 0) {
    const int32_t stored = Record.FlipFlag;
    Record.FlipFlag &= 3;
    hold.Note(u"INF_ProjectSetting_Flip", stored, Record.FlipFlag);
  }

  const bool picture = Source.Width > 0 && Source.Height > 0;
  // The crop lies on the picture; one that keeps nothing of it is no crop.
  if (picture && Record.CropPresent != 0 && !AllZero(Record.CropRect)) {
    TTimelineCropRect crop = Record.CropRect;
    crop.left = hold.Integer(u"INF_ProjectSetting_Crop", crop.left, 0, Source.Width);
    crop.right = hold.Integer(u"INF_ProjectSetting_Crop", crop.right, 0, Source.Width);
    crop.top = hold.Integer(u"INF_ProjectSetting_Crop", crop.top, 0, Source.Height);
    crop.bottom = hold.Integer(u"INF_ProjectSetting_Crop", crop.bottom, 0, Source.Height);
    if (crop.right <= crop.left || crop.bottom <= crop.top) crop = TTimelineCropRect{};
    Record.CropRect = crop;
  }

  TProjectWaterMark mark = Record.WaterMark;
  if (!AllZero(mark)) {
    mark.Enabled = hold.Integer(u"INF_ProjectSetting_Watermark", mark.Enabled, 0, 1);
    mark.Kind = hold.Integer(u"INF_ProjectSetting_Watermark", mark.Kind, 0, 1);
    mark.Transparency = hold.Integer(u"INF_ProjectSetting_Transparency", mark.Transparency, 0, 100);
    if (mark.FontSize != 0)
      mark.FontSize = hold.Integer(u"INF_ProjectSetting_FontSize", mark.FontSize, 1, kLargestFontSize);
    mark.TextStyle = TextStyle(hold, mark.TextStyle);
    if (picture) {
      mark.Width = hold.Integer(u"INF_ProjectSetting_Watermark", mark.Width, 0, Source.Width);
      mark.Height = hold.Integer(u"INF_ProjectSetting_Watermark", mark.Height, 0, Source.Height);
      mark.Left = hold.Integer(u"INF_ProjectSetting_Watermark", mark.Left, 0, Source.Width - 1);
      mark.Top = hold.Integer(u"INF_ProjectSetting_Watermark", mark.Top, 0, Source.Height - 1);
    }
  }
  Record.WaterMark = mark;

  TClipSubPicRec subtitles = Record.SubPicRec;
  if (!AllZero(subtitles)) {
    subtitles.transparency = hold.Integer(u"INF_ProjectSetting_Transparency", subtitles.transparency, 0, 100);
    if (subtitles.fontSize != 0)
      subtitles.fontSize = hold.Integer(u"INF_ProjectSetting_FontSize", subtitles.fontSize, 1, kLargestFontSize);
    subtitles.textStyle = TextStyle(hold, subtitles.textStyle);
    // The clip editor's own ranges: the subtitle starts far enough inside the picture to show.
    if (picture) {
      subtitles.x = hold.Integer(u"INF_ProjectSetting_SubtitlePosition", subtitles.x, 0,
                                 videoedit::LastSubtitleX(Source.Width));
      subtitles.y = hold.Integer(u"INF_ProjectSetting_SubtitlePosition", subtitles.y, 0,
                                 videoedit::LastSubtitleY(Source.Height));
    }
  }
  Record.SubPicRec = subtitles;
  return held;
}
