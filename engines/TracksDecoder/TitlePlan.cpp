/*
 * Copies a title's video track from the timeline engine into plain values. TakeSnapshot walks the
 * clips of video track 0 in order, TakeClip reads each clip's timing, sound and picture settings,
 * and TakeWatermark renders an image or text watermark through the image and text engines into an
 * owned top-down BGRA buffer. Each tail transition is recorded against its clip's index in the
 * plan. Engine images made here are destroyed before returning, so the plan holds no engine
 * handles.
 */
#include "engines/TracksDecoder/TitlePlan.h"

#include <algorithm>
#include <cstring>

#include "engines/QM_ImageProc/QM_ImageProc.h"
#include "engines/common/EngineLog.h"
#include "engines/QM_Text/TextApi.h"
#include "engines/QM_Timeline/TimelineApi.h"
#include "platform/gdi/PictureReader.h"
#include "platform/gdi/ShownPictureCap.h"
#include "platform/kernel/Unicode.h"

namespace tracks {

namespace {

// A null text becomes an empty string instead of being converted.
std::string Utf8(const char16_t* text) { return text ? platform::Utf16ToUtf8(text) : std::string(); }

// Copies a zero-terminated text of at most `units` units (a record's fixed field).
std::u16string FieldText(const char16_t* field, size_t units) {
  // A field with no terminator yields all `units` units.
  return std::u16string(field, std::find(field, field + units, u'\0'));
}

// The image's picture turned top-down (the image engine keeps bottom-up DIBs).
bool TakePicture(EngineHandle image, WatermarkPicture& out) {
  const int width = DIGetWidth(image), height = DIGetHeight(image);
  const auto* bits = static_cast<const uint8_t*>(DIGetBits(image));
  if (width <= 0 || height <= 0 || !bits) return false;
  out.width = width;
  out.height = height;
  // Four bytes per pixel; source rows are read at width * 4 bytes, the same stride as the
  // output's.
  out.bgra.resize(size_t(width) * height * 4);
  const size_t row = size_t(width) * 4;
  // Output row y is DIB row height-1-y: for height 3, rows 0, 1, 2 come from 2, 1, 0.
  for (int y = 0; y < height; ++y) std::memcpy(&out.bgra[y * row], bits + (height - 1 - y) * row, row);
  return true;
}

std::optional<WatermarkPicture> TakeWatermark(const TWaterMarkData& data) {
  if (!data.enabled || data.width <= 0 || data.height <= 0) return std::nullopt;
  WatermarkPicture mark;
  mark.left = data.left;
  mark.top = data.top;
  mark.boxWidth = data.width;
  mark.boxHeight = data.height;
  // Transparency becomes opacity: 30 gives 70, and anything outside 0..100 is clamped, so 120
  // gives 0.
  mark.opacity = std::clamp(100 - data.transparency, 0, 100);
  EngineHandle image = 0;
  if (data.kind == 0) {
    const std::u16string file = FieldText(data.imageFile, std::size(data.imageFile));
    image = DICreate();
    // A watermark shows inside the frame: a picture far larger is refused before it decodes.
    namespace picture = platform::picture;
    // The cap object lives only until the end of this branch, so it covers just this load.
    picture::ScopedPictureCap cap(picture::kMaxShownPictureSide, picture::kMaxShownPicturePixels);
    if (image && !DILoadImage32B(image, file.c_str())) {
      int64_t width = 0, height = 0;
      // Only a load whose size was refused gets a log line; any other failed load just leaves no
      // watermark.
      if (platform::picture::RefusedPictureSize(&width, &height))
        engines::LogLine("TracksDecoder: the watermark picture '" + platform::Utf16ToUtf8(file) + "' is " +
                         std::to_string(width) + " x " + std::to_string(height) +
                         " pixels, more than a picture on a disc's frame may be");
      DIDestroy(image);
      image = 0;
    }
  } else if (data.kind == 1) {
    // The parameter record starts zeroed, so every field not set here stays zero.
    TNormalTextParam param{};
    const std::u16string text = FieldText(data.text, std::size(data.text));
    const std::u16string face = FieldText(data.fontName, std::size(data.fontName));
    std::copy(text.begin(), text.end(), param.text);
    std::copy(face.begin(), face.end(), param.faceName);
    param.colour = uint32_t(data.textColor);
    // A font size of 0 or less falls back to 24 points.
    param.pointSize = data.fontSize > 0 ? data.fontSize : 24;
    param.styleFlags = data.textStyle;
    image = GenerateNormalTextEx(&param, 0);
  }
  // A kind other than 0 or 1, a failed load and a failed text render all end with no watermark.
  if (!image) return std::nullopt;
  // The picture is copied out first; the engine image is destroyed whether or not the copy worked.
  const bool taken = TakePicture(image, mark);
  DIDestroy(image);
  if (!taken) return std::nullopt;
  return mark;
}

ClipPlan TakeClip(EngineHandle clip) {
  ClipPlan c;
  c.path = Utf8(TCGetFileName(clip));
  c.begin = TCGetBeginTime(clip);
  // Negative lengths, source begins and fades read as 0, while the title begin is kept as given.
  c.length = std::max(0.0, TCGetLength(clip));
  c.physicalBegin = std::max(0.0, TCGetPhysicalBegin(clip));
  c.volume = std::clamp(TCGetVolume(clip), 0, 200);
  c.mute = TCIsAudioMute(clip) != 0;
  c.fadeIn = std::max(0.0, TCGetAudioFadeIn(clip));
  c.fadeOut = std::max(0.0, TCGetAudioFadeOut(clip));
  c.brightness = TCGetBrightness(clip);
  c.contrast = TCGetContrast(clip);
  c.saturation = TCGetSaturation(clip);
  c.effects = TCGetFilterFlag(clip);
  c.flip = TCGetFlipFlag(clip);
  c.deinterlace = TCGetDeintelace(clip);
  c.style = TCGetResizeStyle(clip);
  // A resize style outside 0..5 falls back to KeepOriginal.
  if (c.style < 0 || c.style > 5) c.style = int32_t(engines::media::ResizeStyle::KeepOriginal);
  if (const TTimelineCropRect* crop = TCGetCropRect(clip)) {
    c.crop[0] = crop->left, c.crop[1] = crop->top, c.crop[2] = crop->right, c.crop[3] = crop->bottom;
    // An all-zero crop counts as no crop, so the clip can still be neutral.
    c.hasCrop = crop->left || crop->top || crop->right || crop->bottom;
  }
  if (const TWaterMarkData* mark = TCGetWaterMarkData(clip)) c.watermark = TakeWatermark(*mark);
  if (const TClipSubPicRec* sub = TCGetClipSubPicRec(clip); sub && sub->shown) {
    // The record from its stream identifier on is the processor's style record.
    const auto* from = reinterpret_cast<const uint8_t*>(sub) + offsetof(TClipSubPicRec, streamId);
    c.subtitleStyle.assign(from, from + 320);
    c.subtitleStream = sub->streamId;
    c.subtitleOpacity = std::clamp(100 - sub->transparency, 0, 100);
  }
  return c;
}

}  // namespace

bool ClipPlan::NeutralPicture() const {
  // Any adjustment, effect, flip, deinterlace, crop, watermark or subtitle style makes the clip
  // need processing.
  return brightness == 0 && contrast == 0 && saturation == 0 && effects == 0 && flip == 0 && deinterlace == 0 &&
         !hasCrop && !watermark && subtitleStyle.empty();
}

TitlePlan TakeSnapshot(EngineHandle doc) {
  TitlePlan plan;
  const EngineHandle track = TDGetTrack(doc, kTimelineVideoTrack, 0);
  // With no video track the plan is empty with length 0.
  if (!track) return plan;
  const int32_t count = TTGetClipCount(track);
  for (int32_t i = 0; i < count; ++i) {
    const EngineHandle clip = TTGetClip(track, i);
    // Null clips are skipped, so plan indices can differ from track indices; a transition's `from`
    // is the plan index.
    if (!clip) continue;
    plan.clips.push_back(TakeClip(clip));
    if (const EngineHandle trans = TCGetClipTailTrans(clip)) {
      TransitionPlan t;
      t.id = Utf8(TRGetTransID(trans));
      t.begin = TCGetBeginTime(trans);
      t.length = TCGetLength(trans);
      t.from = plan.clips.size() - 1;
      // Only a tail transition on the track's last clip goes into black.
      t.intoBlack = i == count - 1;
      // Transitions of zero or negative length are dropped, which keeps later divisions by their
      // length away from zero.
      if (t.length > 0.0) plan.transitions.push_back(t);
    }
  }
  // A title with no usable clips has length 0 even if the track reports more.
  plan.length = plan.clips.empty() ? 0.0 : std::max(0.0, TTGetLength(track));
  return plan;
}

}  // namespace tracks
