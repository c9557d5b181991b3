// The clip edit command: the selected clip of the current title goes into its task, the clip
// editor edits the task, and on OK the task goes back into the clip (the effects and the
// watermark into every clip of the title when the user asked for it).

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "engines/QM_Timeline/TimelineApi.h"
#include "platform/kernel/FileApi.h"
#include "platform/kernel/TimeApi.h"
#include "platform/user/WinUser.h"
#include "program/app/MainForm.h"
#include "program/app/SharedRoutines.h"
#include "program/core/LogFile.h"
#include "program/engine/LanguageEngine.h"
#include "program/engine/MediaTask.h"
#include "program/engine/QMTextArt.h"
#include "program/engine/VideoPlayer.h"
#include "program/job/VideoEdit.h"
#include "rtl/Format.h"
#include "rtl/Maths.h"
#include "rtl/Strings.h"
#include "vcl/Colors.h"

namespace {

// Copies at most capacity - 1 units and ends the field with a zero.
template <size_t N>
void CopyText(char16_t (&field)[N], const WideString& text) {
  // Clamping to N - 1 keeps room for the closing zero, so a 200-unit text into a 128-unit field
  // copies 127 units and sets field[127] to zero; shorter texts are copied whole.
  const size_t length = std::min(text.size(), N - 1);
  std::memcpy(field, text.data(), length * sizeof(char16_t));
  field[length] = 0;
}

// Stops at the first zero or after capacity units, whichever comes first, so a field filled to its
// end without a zero still reads as exactly capacity units.
WideString FieldText(const char16_t* field, size_t capacity) {
  size_t length = 0;
  while (length < capacity && field[length]) ++length;
  return WideString(field, length);
}

// Rounds through the library's Round and narrows to int; used below to turn relative watermark
// fractions back into pixels.
int RoundHalfEven(double value) { return static_cast<int>(Round(value)); }

// True only for an existing entry that is not a directory; a failed attribute lookup, such as a
// missing file or bad path, gives false.
bool FileExists(const WideString& name) {
  const DWORD attributes = GetFileAttributesW(name.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

// The whole record is zeroed first, so fields that the chosen kind leaves unset read as zero or
// empty. Kind 0 fills the image file and size, and kind 1 fills the size, the text and, when the
// task has one, the font. Any other kind keeps only the enabled flag, position, kind and
// transparency.
void TMainForm::FillWatermarkRecord(const TMediaTask& Task, TWaterMarkData& Record) {
  std::memset(&Record, 0, sizeof Record);
  Record.enabled = Task.OverlayEnabled ? 1 : 0;
  Record.left = Task.OverlayLeft;
  Record.top = Task.OverlayTop;
  Record.kind = Task.OverlayKind;
  Record.transparency = Task.OverlayTransparency;
  if (Task.OverlayKind == 0) {
    CopyText(Record.imageFile, Task.OverlayImageFile);
    Record.width = Task.OverlayWidth;
    Record.height = Task.OverlayHeight;
  } else if (Task.OverlayKind == 1) {
    Record.width = Task.OverlayWidth;
    Record.height = Task.OverlayHeight;
    CopyText(Record.text, Task.OverlayText);
    if (const TFont* font = Task.OverlayFont.get()) {
      CopyText(Record.fontName, UTF8ToWide(font->Name()));
      Record.textColor = static_cast<int32_t>(ColorToRGB(font->Color()));
      Record.fontSize = font->Size();
      Record.textStyle = FontStylesToTextStyle(font->Style());
    }
  }
}

// Fills the fractions of the frame in the order height, width, left, top. A 1280x720 video with a
// 128x72 overlay at 64,36 gives {0.1, 0.1, 0.05, 0.05}. A zero or negative frame size gives all
// zeros instead of dividing by it.
void TMainForm::GetWatermarkRelRect(const TMediaTask& Task, float (&Rect)[4]) {
  const double w = Task.VideoInfo.Width, h = Task.VideoInfo.Height;
  if (w <= 0 || h <= 0) {
    std::fill(std::begin(Rect), std::end(Rect), 0.0f);
    return;
  }
  Rect[0] = static_cast<float>(Task.OverlayHeight / h);
  Rect[1] = static_cast<float>(Task.OverlayWidth / w);
  Rect[2] = static_cast<float>(Task.OverlayLeft / w);
  Rect[3] = static_cast<float>(Task.OverlayTop / h);
}

void TMainForm::btnClipEditClick(TObject*) {
  // Waits 100 ms after stopping the transition before it reads the timeline document.
  if (FVideoPlayer) FVideoPlayer->StopTransition();
  Sleep(100);
  const EngineHandle document = GetCurrentTimelineDoc();
  // Returns without a message when there is no document, the timeline is empty, nothing is
  // selected, or the selection is not a video clip.
  if (!document || TDGetLength(document) == 0.0 || !FSelectedClip || TCGetType(FSelectedClip) != kTimelineVideoClip)
    return;
  StopAllPlayback();
  // FTimelineDoc and FVideoTrack are form state set here; FVideoTrack, the first video track, is
  // the one TTAdjustClipPos repositions at the end.
  FTimelineDoc = GetCurrentTimelineDoc();
  FVideoTrack = TDGetTrack(FTimelineDoc, kTimelineVideoTrack, 0);
  const int32_t count = TTGetClipCount(FVideoTrack);
  const EngineHandle clip = FSelectedClip;
  // Tasks are matched by clip ID; a clip without a task is only logged, and the user sees nothing.
  TMediaTask* task = FTaskMgr->TaskList()->FindByID(TCGetClipID(clip));
  if (!task) {
    WriteLog(Format("The clip %d to edit has no task", {static_cast<int>(TCGetClipID(clip))}));
    return;
  }
  // The clip's source must still exist as a file; otherwise the user is told and nothing is
  // edited.
  if (!FileExists(task->FileName)) {
    MessageBoxW(Handle(), LanguageText(u"INF_Video_File_Exist").c_str(), LanguageText(u"Info_Title").c_str(),
                MB_OK | MB_ICONINFORMATION);
    return;
  }
  // Every clip of the track, the edited one included, is collected up front for the apply-to-all
  // steps below.
  std::vector<EngineHandle> clips;
  for (int32_t i = 0; i < count; ++i) clips.push_back(TTGetClip(FVideoTrack, i));

  // The clip into its task.
  task->Saturation = TCGetSaturation(clip);
  task->Brightness = TCGetBrightness(clip);
  task->Contrast = TCGetContrast(clip);
  task->Volume = TCGetVolume(clip);
  task->Mute = TCIsAudioMute(clip) != 0;
  // A clip with no crop rectangle gives an all-zero rect.
  if (const TTimelineCropRect* crop = TCGetCropRect(clip))
    task->CropRect = TRect(crop->left, crop->top, crop->right, crop->bottom);
  else
    task->CropRect = TRect(0, 0, 0, 0);
  task->SetResizeStyle(TCGetResizeStyle(clip));
  task->SetFlags(TCGetFlipFlag(clip));
  task->EffectFlags = TCGetFilterFlag(clip);
  task->Deinterlace = TCGetDeintelace(clip);
  // The trim is stored as begin and begin plus length: begin 5 with length 20 gives TrimStart 5
  // and TrimEnd 25.
  task->TrimStart = TCGetPhysicalBegin(clip);
  task->TrimEnd = TCGetPhysicalBegin(clip) + TCGetLength(clip);

  if (task->HasSubtitles) {
    if (const TClipSubPicRec* record = TCGetClipSubPicRec(clip)) {
      task->SubtitleEnabled = record->shown != 0;
      // An ownStyle of 0 maps to the user's style; the write-back below keeps the same inverted
      // mapping.
      task->SubtitleUserStyle = record->ownStyle == 0;
      TFont* font = task->SubtitleFont.get();
      font->SetName(WideToUTF8(FieldText(record->fontName, 128)));
      font->SetStyle(TextStyleToFontStyles(record->textStyle));
      font->SetSize(record->fontSize);
      font->SetColor(static_cast<TColor>(record->textColor));
      task->SubtitleTransparency = record->transparency;
      task->SubtitleX = record->x;
      task->SubtitleY = record->y;
      // The selected subtitle is the one whose ID matches the record's stream; a hidden subtitle
      // or no match selects -1.
      int index = -1;
      if (task->SubtitleEnabled)
        for (int i = 0; i < task->SubtitleList->Count(); ++i)
          if (task->GetSubtitleID(i) == record->streamId) {
            index = i;
            break;
          }
      task->SelectSubtitle(index);
    }
  }

  TWaterMarkData* clipWatermark = TCGetWaterMarkData(clip);
  // Only an enabled clip watermark replaces the task's overlay settings; otherwise the task's own
  // settings go to the editor.
  if (clipWatermark && clipWatermark->enabled) {
    task->SetOverlayEnabled(clipWatermark->enabled != 0);
    task->OverlayKind = clipWatermark->kind;
    if (clipWatermark->kind == 0) task->OverlayImageFile = FieldText(clipWatermark->imageFile, 1024);
    if (clipWatermark->kind == 1) {
      TFont* font = task->OverlayFont.get();
      font->SetName(WideToUTF8(FieldText(clipWatermark->fontName, 128)));
      font->SetStyle(TextStyleToFontStyles(clipWatermark->textStyle));
      font->SetSize(clipWatermark->fontSize);
      font->SetColor(static_cast<TColor>(clipWatermark->textColor));
      task->OverlayText = FieldText(clipWatermark->text, 1024);
    }
    task->OverlayWidth = clipWatermark->width;
    task->OverlayHeight = clipWatermark->height;
    task->OverlayTransparency = clipWatermark->transparency;
    task->OverlayLeft = clipWatermark->left;
    task->OverlayTop = clipWatermark->top;
  }

  // The editor shows the clip as the disc of the burn page's aspect will.
  task->DiscAspect = rb43->Checked() ? 4.0 / 3.0 : 16.0 / 9.0;
  const int answer = ShowVideoEdit(this, task);
  // The high 16 bits must be 1 for OK. A low nibble of 1 means the watermark goes to all clips,
  // and any bit in 0xF00 means the effects do. So 0x10101 applies both, 0x10001 applies only the
  // watermark, and 0x20000 returns.
  if ((answer >> 16) != 1) return;
  const bool watermarkToAll = (answer & 0xF) == 1;
  const bool effectsToAll = (answer & 0xF00) != 0;

  // Subtitles: the clip's own record changed in place, or a new one (the engine copies it).
  if (task->HasSubtitles) {
    std::unique_ptr<TClipSubPicRec> created;
    TClipSubPicRec* record = TCGetClipSubPicRec(clip);
    // Only a clip without a record gets a fresh zero-filled one, which is freed when this block
    // ends.
    if (!record) {
      created = std::make_unique<TClipSubPicRec>();
      std::memset(created.get(), 0, sizeof(TClipSubPicRec));
      record = created.get();
    }
    // Shown needs a stream of the list: without one the clip shows none.
    const int32_t stream = task->GetSubtitleIndex() >= 0 ? task->GetSubtitleID(task->GetSubtitleIndex()) : 0;
    // Stream ID 0 counts as no stream; while not shown, the record keeps its previous streamId.
    record->shown = task->SubtitleEnabled && stream != 0 ? 1 : 0;
    if (record->shown) record->streamId = stream;
    record->ownStyle = task->SubtitleUserStyle ? 0 : 1;
    const TFont* font = task->SubtitleFont.get();
    CopyText(record->fontName, UTF8ToWide(font->Name()));
    record->textStyle = FontStylesToTextStyle(font->Style());
    record->textColor = static_cast<int32_t>(ColorToRGB(font->Color()));
    record->fontSize = font->Size();
    record->x = task->SubtitleX;
    record->y = task->SubtitleY;
    record->transparency = task->SubtitleTransparency;
    TCSetClipSubPicRec(clip, record);
  }

  // The watermark, into this clip or, at the same relative place, into every clip.
  {
    std::unique_ptr<TWaterMarkData> created;
    TWaterMarkData* record = clipWatermark;
    // No memset is needed for a new record, since FillWatermarkRecord zeroes it.
    if (!record) {
      created = std::make_unique<TWaterMarkData>();
      record = created.get();
    }
    FillWatermarkRecord(*task, *record);
    float relative[4];
    // The fractions come from the edited clip's frame and are scaled by each target clip's own
    // frame.
    GetWatermarkRelRect(*task, relative);
    if (!watermarkToAll) {
      TCSetWaterMarkData(clip, record);
    } else {
      for (EngineHandle each : clips) {
        const TMediaTask* other = FTaskMgr->TaskList()->FindByID(TCGetClipID(each));
        const int w = other ? other->VideoInfo.Width : 0, h = other ? other->VideoInfo.Height : 0;
        if (w > 0 && h > 0 && task->VideoInfo.Width > 0 && task->VideoInfo.Height > 0) {
          // With relative width 0.1, a 1920x1080 clip gets a watermark 192 pixels wide.
          record->height = RoundHalfEven(h * relative[0]);
          record->width = RoundHalfEven(w * relative[1]);
          record->left = RoundHalfEven(w * relative[2]);
          record->top = RoundHalfEven(h * relative[3]);
        } else {
          // No size to scale by: the edited clip's own pixels.
          record->width = task->OverlayWidth;
          record->height = task->OverlayHeight;
          record->left = task->OverlayLeft;
          record->top = task->OverlayTop;
        }
        TCSetWaterMarkData(each, record);
      }
      // The record may be the edited clip's own engine record, so its geometry goes back to the
      // edited clip's pixels after the loop.
      record->width = task->OverlayWidth;
      record->height = task->OverlayHeight;
      record->left = task->OverlayLeft;
      record->top = task->OverlayTop;
    }
  }

  // Only the effects can go to every clip. Crop, resize style, trim, flip, volume and mute below
  // always go to the edited clip alone.
  for (EngineHandle each : effectsToAll ? clips : std::vector<EngineHandle>{clip}) {
    TCSetBrightness(each, task->Brightness);
    TCSetContrast(each, task->Contrast);
    TCSetSaturation(each, task->Saturation);
    TCSetDeintelace(each, task->Deinterlace);
    TCSetFilterFlag(each, task->EffectFlags);
  }
  const TTimelineCropRect crop{task->CropRect.Left, task->CropRect.Top, task->CropRect.Right, task->CropRect.Bottom};
  TCSetCropRect(clip, &crop);
  TCSetResizeStyle(clip, task->ResizeStyle);
  TCSetPhysicalBegin(clip, task->TrimStart);
  // The length set is the trimmed duration, starting from TrimStart.
  TCSetLength(clip, task->GetTrimmedDuration());
  TCSetFlipFlag(clip, task->GetFlags());
  TCSetVolume(clip, task->Volume);
  TCSetAudioMute(clip, task->Mute ? 1 : 0);
  // Clip positions are adjusted after the length change and before the storyboard is redrawn.
  TTAdjustClipPos(FVideoTrack);
  // The storyboard draws the clips as they now are: a trim changes the clip's tile and moves
  // the clips after it.
  if (FCurrentTitle >= 0 && static_cast<size_t>(FCurrentTitle) < FTimelines.size())
    UpdateTimeline(FTimelines[static_cast<size_t>(FCurrentTitle)]);
  // Rounds the duration to the nearest whole value by adding 0.5 and truncating, with a floor of
  // 0: 12.6 shows as 13, and a negative duration shows as 0.
  lblClipLength->SetCaption(
      FormatDuration(static_cast<Cardinal>(std::max(0.0, std::trunc(task->GetTrimmedDuration() + 0.5)))));
  UpdateTimeLabel(0);
}
