#pragma once

// The records the main window exchanges with the project engine (QM_ProjectDoc), beside the
// timeline engine's TWaterMarkData and TClipSubPicRec (TimelineEngine.h), which a clip record
// carries and the clip edit command fills: the clip record TProjectClipInfo (6000 bytes) with
// its watermark block TProjectWaterMark (4408 bytes), and the burner record TDVDBurnerParam
// (3232 bytes). They cross an engine boundary and are stored in project files, so every
// offset is fixed. Texts are UTF-16 code units ended by a zero unit inside their field;
// integers are 32-bit little-endian; a BOOL is written -1 for true and read as true when
// non-zero.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "program/engine/TimelineEngine.h"
#include "rtl/SysTypes.h"

// The size of the encoding parameter block stored once per title.
constexpr int32_t kProjectEncodeBlockBytes = 112;

#pragma pack(push, 1)

// A clip's watermark as the project stores it; the timeline's TWaterMarkData widened to
// 32-bit fields. Zero words are zero.
struct TProjectWaterMark {
  int32_t Enabled;  // 0 or 1
  int32_t Kind;     // 0 image file, 1 text
  char16_t ImageFile[1024];
  char16_t Text[1024];
  int32_t Zero1008;
  int32_t TextColor;  // RGB
  int32_t Zero1010;
  char16_t FontName[128];
  uint8_t Zero1114[8];
  int32_t FontSize;
  int32_t TextStyle;  // bold 1, italic 2, underline 4, strike-out 8
  int32_t Transparency;
  int32_t Left;
  int32_t Top;
  int32_t Width;
  int32_t Height;
};

struct TProjectClipInfo {
  int32_t ClipType;  // TCGetType; 1 a video clip
  uint8_t NotWritten4[4];
  double BeginTime;      // seconds on the title's timeline
  double Length;         // seconds on the timeline
  double PhysicalBegin;  // trim start inside the source, seconds
  char16_t FileName[512];
  char16_t TransitionID[64];  // the tail transition's identifier, when the clip has one
  double AudioFadeIn;
  double AudioFadeOut;
  int32_t Volume;
  int32_t AudioMute;  // non-zero: muted
  int32_t Brightness;
  int32_t Contrast;
  int32_t Saturation;
  int32_t FilterFlag;   // effect flags
  int32_t Deinterlace;  // the engine's byte, sign-extended
  int32_t FlipFlag;     // bit 0 horizontal, bit 1 vertical
  int32_t CropPresent;  // written -1; the rectangle applies only when non-zero
  TTimelineCropRect CropRect;
  int32_t ResizeStyle;        // 0..5: keep, full screen, 16:9, 4:3, letter box, pan & scan
  uint32_t TransitionLength;  // whole seconds of the tail transition
  TProjectWaterMark WaterMark;
  TClipSubPicRec SubPicRec;  // copied unchanged
};

struct TDVDBurnerParam {
  char16_t TempPath[512];
  char16_t DVDFolder[512];
  char16_t ISOFile[512];
  char16_t VolumeLabel[64];
  int32_t IsISO;        // BOOL: output to an ISO image file
  int32_t IsDVDFolder;  // BOOL: output to a DVD folder; neither: to a disc
  int32_t ZeroC88;
  int32_t ZeroC8C;
  int32_t TVStandard;   // 0 NTSC, else PAL
  int32_t AspectRatio;  // 0 4:3, else 16:9
  int32_t DiscType;     // item index of cbDVDType, 0 or 1
  int32_t Quality;      // item index of cbVideoquality, 0..2
};

#pragma pack(pop)

static_assert(sizeof(TProjectWaterMark) == 4408);
static_assert(offsetof(TProjectWaterMark, Enabled) == 0x0000);
static_assert(offsetof(TProjectWaterMark, Kind) == 0x0004);
static_assert(offsetof(TProjectWaterMark, ImageFile) == 0x0008);
static_assert(offsetof(TProjectWaterMark, Text) == 0x0808);
static_assert(offsetof(TProjectWaterMark, Zero1008) == 0x1008);
static_assert(offsetof(TProjectWaterMark, TextColor) == 0x100C);
static_assert(offsetof(TProjectWaterMark, Zero1010) == 0x1010);
static_assert(offsetof(TProjectWaterMark, FontName) == 0x1014);
static_assert(offsetof(TProjectWaterMark, Zero1114) == 0x1114);
static_assert(offsetof(TProjectWaterMark, FontSize) == 0x111C);
static_assert(offsetof(TProjectWaterMark, TextStyle) == 0x1120);
static_assert(offsetof(TProjectWaterMark, Transparency) == 0x1124);
static_assert(offsetof(TProjectWaterMark, Left) == 0x1128);
static_assert(offsetof(TProjectWaterMark, Top) == 0x112C);
static_assert(offsetof(TProjectWaterMark, Width) == 0x1130);
static_assert(offsetof(TProjectWaterMark, Height) == 0x1134);

static_assert(sizeof(TProjectClipInfo) == 6000);
static_assert(offsetof(TProjectClipInfo, ClipType) == 0x0000);
static_assert(offsetof(TProjectClipInfo, NotWritten4) == 0x0004);
static_assert(offsetof(TProjectClipInfo, BeginTime) == 0x0008);
static_assert(offsetof(TProjectClipInfo, Length) == 0x0010);
static_assert(offsetof(TProjectClipInfo, PhysicalBegin) == 0x0018);
static_assert(offsetof(TProjectClipInfo, FileName) == 0x0020);
static_assert(offsetof(TProjectClipInfo, TransitionID) == 0x0420);
static_assert(offsetof(TProjectClipInfo, AudioFadeIn) == 0x04A0);
static_assert(offsetof(TProjectClipInfo, AudioFadeOut) == 0x04A8);
static_assert(offsetof(TProjectClipInfo, Volume) == 0x04B0);
static_assert(offsetof(TProjectClipInfo, AudioMute) == 0x04B4);
static_assert(offsetof(TProjectClipInfo, Brightness) == 0x04B8);
static_assert(offsetof(TProjectClipInfo, Contrast) == 0x04BC);
static_assert(offsetof(TProjectClipInfo, Saturation) == 0x04C0);
static_assert(offsetof(TProjectClipInfo, FilterFlag) == 0x04C4);
static_assert(offsetof(TProjectClipInfo, Deinterlace) == 0x04C8);
static_assert(offsetof(TProjectClipInfo, FlipFlag) == 0x04CC);
static_assert(offsetof(TProjectClipInfo, CropPresent) == 0x04D0);
static_assert(offsetof(TProjectClipInfo, CropRect) == 0x04D4);
static_assert(offsetof(TProjectClipInfo, ResizeStyle) == 0x04E4);
static_assert(offsetof(TProjectClipInfo, TransitionLength) == 0x04E8);
static_assert(offsetof(TProjectClipInfo, WaterMark) == 0x04EC);
static_assert(offsetof(TProjectClipInfo, SubPicRec) == 0x1624);

static_assert(sizeof(TDVDBurnerParam) == 3232);
static_assert(offsetof(TDVDBurnerParam, TempPath) == 0x000);
static_assert(offsetof(TDVDBurnerParam, DVDFolder) == 0x400);
static_assert(offsetof(TDVDBurnerParam, ISOFile) == 0x800);
static_assert(offsetof(TDVDBurnerParam, VolumeLabel) == 0xC00);
static_assert(offsetof(TDVDBurnerParam, IsISO) == 0xC80);
static_assert(offsetof(TDVDBurnerParam, IsDVDFolder) == 0xC84);
static_assert(offsetof(TDVDBurnerParam, ZeroC88) == 0xC88);
static_assert(offsetof(TDVDBurnerParam, ZeroC8C) == 0xC8C);
static_assert(offsetof(TDVDBurnerParam, TVStandard) == 0xC90);
static_assert(offsetof(TDVDBurnerParam, AspectRatio) == 0xC94);
static_assert(offsetof(TDVDBurnerParam, DiscType) == 0xC98);
static_assert(offsetof(TDVDBurnerParam, Quality) == 0xC9C);

// Copies a text into a record field with its terminator. A text that does not fit is not cut:
// the field is left as it was and the answer is false, so the caller can refuse the save.
template <size_t Units>
bool SetRecordText(char16_t (&Field)[Units], std::u16string_view Text) {
  if (Text.size() >= Units) return false;
  std::memcpy(Field, Text.data(), Text.size() * sizeof(char16_t));
  Field[Text.size()] = 0;
  return true;
}

// The text of a record field, read no further than the field's end.
template <size_t Units>
WideString RecordText(const char16_t (&Field)[Units]) {
  size_t length = 0;
  while (length < Units && Field[length] != 0) ++length;
  return WideString(Field, length);
}
