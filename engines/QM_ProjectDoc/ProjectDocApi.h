#pragma once

// QM_ProjectDoc.so: the project engine. It holds one project document per handle in memory
// (titles, each with its 112-byte encoding parameter block and its clip records in order; one
// burner record; the DVD menu's XML text) and reads and writes project files (format in this
// folder's README.md). The program imports the entry points at link time.
//
// Handles live in the engines' handle space: a destroyed document's handle is stale, and every
// call with it does nothing and answers 0. Texts are zero-terminated UTF-16 (null reads as
// empty); file names too. Records are copied in and out at once, and their layouts below are
// fixed: the program keeps its own copies of them. A document keeps a clip record's texts up to
// their terminators and every other byte as given; what follows a terminator comes back zero. Every entry may be called
// from any thread; each document has its own lock. Nothing throws.
//
//   PDCreateProjDoc() -> handle                   a new empty document (0 only when out of memory)
//   PDDestroyProjDoc(doc)
//   PDSaveToFile(doc, fileName) -> 1/0            writes a temporary file in the target's folder,
//                                                 flushes it and renames it over the target; on
//                                                 any failure the old file is untouched and the
//                                                 temporary one removed. A link is followed (the
//                                                 file it leads to is replaced and the link
//                                                 stays); a read-only target is refused
//   PDLoadFromFile(doc, fileName) -> 1/0          replaces the document with the file's project;
//                                                 a missing, damaged or newer file, or one that is
//                                                 no regular file, leaves the document empty
//   PDGetLastError(doc, buffer, capacity) -> length of the text (without terminator)
//                                                 why the last failing call of this document
//                                                 failed; a save or load that succeeds clears it. The
//                                                 buffer gets at most capacity - 1 units and a
//                                                 terminator (null or 0 only asks the length)
//   PDInitClipInfo(record)                        sets a PD_CLIP_RECORD_BYTES record to its
//                                                 defaults: every byte zero
//   PDAddSlideshow(doc, block) -> number of titles, 0 on failure
//                                                 appends a title with a copy of the 112-byte
//                                                 encoding parameter block
//   PDAddClip(doc, title, record) -> number of clips of that title, 0 on failure
//                                                 appends a copy of a clip record; every text
//                                                 of it must end within its field
//   PDGetSlideshowCount(doc) -> titles
//   PDGetClipCount(doc, title) -> clips of the title (0 for an unknown title)
//   PDGetClipInfo(doc, title, clip, record) -> 1/0
//                                                 copies the record out; an unknown clip fills it
//                                                 as PDInitClipInfo does and answers 0
//   PDSetClipTransitionLength(doc, title, clip, seconds) -> 1/0
//                                                 the exact length of the clip's tail transition,
//                                                 kept beside the record's whole seconds (which
//                                                 older readers take); finite and not negative
//   PDGetClipTransitionLength(doc, title, clip, &seconds) -> 1/0
//                                                 1 and the exact length when the document holds
//                                                 one for the clip (a project saved by an older
//                                                 version has whole seconds only): 0 otherwise,
//                                                 seconds untouched
//   PDSetDvdBurnerParam(doc, record) -> 1/0       every text must end within its field
//   PDGetDvdBurnerParam(doc, record) -> 1/0       all zero until one was set or loaded
//   PDSetMenuXml(doc, text) -> 1/0                at most PD_MAX_MENU_UNITS units
//   PDGetMenuXml(doc, buffer, size) -> size       size-then-fill: with a null buffer or a size of
//                                                 0 the answer is the units the text needs WITH
//                                                 its terminator (0 when there is no text); a
//                                                 second call with a buffer of that many units
//                                                 gets the whole text and the terminator
//   PDCompareXmlDocs(fileA, fileB) -> 0 when both files hold the same project (titles, clips,
//                                     burner record but for its temporary folder, which is the
//                                     saving computer's setting and never read back, menu
//                                     text), non-zero when they differ or either cannot be read

#include <cstddef>
#include <cstdint>

#include "engines/common/EngineApi.h"

constexpr int32_t PD_CLIP_RECORD_BYTES = 6000;
constexpr int32_t PD_BURNER_RECORD_BYTES = 3232;
constexpr int32_t PD_ENCODE_BLOCK_BYTES = 112;
// A project never holds more titles, nor more clips in one title. A DVD holds at most 99 titles,
// so a project file with more is refused whole rather than read into windows nobody can burn.
constexpr int32_t PD_MAX_TITLES = 99;
constexpr int32_t PD_MAX_CLIPS = 10000;
constexpr int32_t PD_MAX_MENU_UNITS = 2000000;

// The records as the engine reads them. Texts are UTF-16 code units ending with a zero unit;
// integers are 32-bit little-endian; doubles IEEE 754 binary64. Reserved bytes are not kept in
// a project file and come back as zeros.
#pragma pack(push, 1)
struct PDWaterMark {  // 4408 bytes, inside the clip record
  int32_t enabled;    // 0 or 1
  int32_t kind;       // 0 image file, 1 text
  char16_t imageFile[1024];
  char16_t text[1024];
  int32_t reserved1008;
  int32_t textColor;  // RGB
  int32_t reserved1010;
  char16_t fontName[128];
  uint8_t reserved1114[8];
  int32_t fontSize;
  int32_t textStyle;  // bold 1, italic 2, underline 4, strike-out 8
  int32_t transparency;
  int32_t left;
  int32_t top;
  int32_t width;
  int32_t height;
};

struct PDSubtitle {  // 332 bytes, inside the clip record: the timeline's subtitle record
  int32_t shown;     // BOOL
  int32_t streamId;
  int32_t ownStyle;  // BOOL
  char16_t fontName[128];
  int32_t fontSize;
  int32_t textStyle;
  int32_t textColor;
  uint8_t unused118[36];
  int32_t x;
  int32_t y;
  int32_t transparency;
  uint8_t unused148[4];
};

struct PDClipRecord {  // 6000 bytes
  int32_t type;        // the timeline's clip type; 1 video
  uint8_t reserved4[4];
  double beginTime;    // seconds on the title's timeline
  double length;
  double physicalBegin;
  char16_t fileName[512];
  char16_t transitionId[64];  // the tail transition's identifier
  double audioFadeIn;
  double audioFadeOut;
  int32_t volume;
  int32_t audioMute;
  int32_t brightness;
  int32_t contrast;
  int32_t saturation;
  int32_t effectFlags;
  int32_t deinterlace;
  int32_t flipFlags;
  int32_t cropPresent;
  int32_t crop[4];  // left, top, right, bottom
  int32_t resizeStyle;
  uint32_t transitionSeconds;
  PDWaterMark waterMark;
  PDSubtitle subtitle;
};

struct PDBurnerRecord {  // 3232 bytes
  char16_t tempFolder[512];
  char16_t dvdFolder[512];
  char16_t isoFile[512];
  char16_t volumeLabel[64];
  int32_t isoOutput;        // BOOL
  int32_t dvdFolderOutput;  // BOOL
  int32_t reservedC88;
  int32_t reservedC8C;
  int32_t tvStandard;  // 0 NTSC, else PAL
  int32_t aspect;      // 0 4:3, else 16:9
  int32_t discType;
  int32_t quality;
};
#pragma pack(pop)

static_assert(sizeof(PDWaterMark) == 4408);
static_assert(offsetof(PDWaterMark, kind) == 0x0004);
static_assert(offsetof(PDWaterMark, imageFile) == 0x0008);
static_assert(offsetof(PDWaterMark, text) == 0x0808);
static_assert(offsetof(PDWaterMark, reserved1008) == 0x1008);
static_assert(offsetof(PDWaterMark, textColor) == 0x100C);
static_assert(offsetof(PDWaterMark, reserved1010) == 0x1010);
static_assert(offsetof(PDWaterMark, fontName) == 0x1014);
static_assert(offsetof(PDWaterMark, reserved1114) == 0x1114);
static_assert(offsetof(PDWaterMark, fontSize) == 0x111C);
static_assert(offsetof(PDWaterMark, textStyle) == 0x1120);
static_assert(offsetof(PDWaterMark, transparency) == 0x1124);
static_assert(offsetof(PDWaterMark, left) == 0x1128);
static_assert(offsetof(PDWaterMark, top) == 0x112C);
static_assert(offsetof(PDWaterMark, width) == 0x1130);
static_assert(offsetof(PDWaterMark, height) == 0x1134);

static_assert(sizeof(PDSubtitle) == 332);
static_assert(offsetof(PDSubtitle, streamId) == 0x004);
static_assert(offsetof(PDSubtitle, ownStyle) == 0x008);
static_assert(offsetof(PDSubtitle, fontName) == 0x00C);
static_assert(offsetof(PDSubtitle, fontSize) == 0x10C);
static_assert(offsetof(PDSubtitle, textStyle) == 0x110);
static_assert(offsetof(PDSubtitle, textColor) == 0x114);
static_assert(offsetof(PDSubtitle, unused118) == 0x118);
static_assert(offsetof(PDSubtitle, x) == 0x13C);
static_assert(offsetof(PDSubtitle, y) == 0x140);
static_assert(offsetof(PDSubtitle, transparency) == 0x144);
static_assert(offsetof(PDSubtitle, unused148) == 0x148);

static_assert(sizeof(PDClipRecord) == PD_CLIP_RECORD_BYTES);
static_assert(offsetof(PDClipRecord, reserved4) == 0x0004);
static_assert(offsetof(PDClipRecord, beginTime) == 0x0008);
static_assert(offsetof(PDClipRecord, length) == 0x0010);
static_assert(offsetof(PDClipRecord, physicalBegin) == 0x0018);
static_assert(offsetof(PDClipRecord, fileName) == 0x0020);
static_assert(offsetof(PDClipRecord, transitionId) == 0x0420);
static_assert(offsetof(PDClipRecord, audioFadeIn) == 0x04A0);
static_assert(offsetof(PDClipRecord, audioFadeOut) == 0x04A8);
static_assert(offsetof(PDClipRecord, volume) == 0x04B0);
static_assert(offsetof(PDClipRecord, audioMute) == 0x04B4);
static_assert(offsetof(PDClipRecord, brightness) == 0x04B8);
static_assert(offsetof(PDClipRecord, contrast) == 0x04BC);
static_assert(offsetof(PDClipRecord, saturation) == 0x04C0);
static_assert(offsetof(PDClipRecord, effectFlags) == 0x04C4);
static_assert(offsetof(PDClipRecord, deinterlace) == 0x04C8);
static_assert(offsetof(PDClipRecord, flipFlags) == 0x04CC);
static_assert(offsetof(PDClipRecord, cropPresent) == 0x04D0);
static_assert(offsetof(PDClipRecord, crop) == 0x04D4);
static_assert(offsetof(PDClipRecord, resizeStyle) == 0x04E4);
static_assert(offsetof(PDClipRecord, transitionSeconds) == 0x04E8);
static_assert(offsetof(PDClipRecord, waterMark) == 0x04EC);
static_assert(offsetof(PDClipRecord, subtitle) == 0x1624);

static_assert(sizeof(PDBurnerRecord) == PD_BURNER_RECORD_BYTES);
static_assert(offsetof(PDBurnerRecord, dvdFolder) == 0x400);
static_assert(offsetof(PDBurnerRecord, isoFile) == 0x800);
static_assert(offsetof(PDBurnerRecord, volumeLabel) == 0xC00);
static_assert(offsetof(PDBurnerRecord, isoOutput) == 0xC80);
static_assert(offsetof(PDBurnerRecord, dvdFolderOutput) == 0xC84);
static_assert(offsetof(PDBurnerRecord, reservedC88) == 0xC88);
static_assert(offsetof(PDBurnerRecord, reservedC8C) == 0xC8C);
static_assert(offsetof(PDBurnerRecord, tvStandard) == 0xC90);
static_assert(offsetof(PDBurnerRecord, aspect) == 0xC94);
static_assert(offsetof(PDBurnerRecord, discType) == 0xC98);
static_assert(offsetof(PDBurnerRecord, quality) == 0xC9C);

ENGINE_API uintptr_t PDCreateProjDoc();
ENGINE_API void PDDestroyProjDoc(uintptr_t doc);
ENGINE_API int32_t PDSaveToFile(uintptr_t doc, const char16_t* fileName);
ENGINE_API int32_t PDLoadFromFile(uintptr_t doc, const char16_t* fileName);
ENGINE_API int32_t PDGetLastError(uintptr_t doc, char16_t* buffer, int32_t capacity);
ENGINE_API void PDInitClipInfo(void* record);
ENGINE_API int32_t PDAddSlideshow(uintptr_t doc, const void* block);
ENGINE_API int32_t PDAddClip(uintptr_t doc, int32_t title, const void* record);
ENGINE_API int32_t PDGetSlideshowCount(uintptr_t doc);
ENGINE_API int32_t PDGetClipCount(uintptr_t doc, int32_t title);
ENGINE_API int32_t PDGetClipInfo(uintptr_t doc, int32_t title, int32_t clip, void* record);
ENGINE_API int32_t PDSetClipTransitionLength(uintptr_t doc, int32_t title, int32_t clip, double seconds);
ENGINE_API int32_t PDGetClipTransitionLength(uintptr_t doc, int32_t title, int32_t clip, double* seconds);
ENGINE_API int32_t PDSetDvdBurnerParam(uintptr_t doc, const void* record);
ENGINE_API int32_t PDGetDvdBurnerParam(uintptr_t doc, void* record);
ENGINE_API int32_t PDSetMenuXml(uintptr_t doc, const char16_t* text);
ENGINE_API int32_t PDGetMenuXml(uintptr_t doc, char16_t* buffer, int32_t size);
ENGINE_API int32_t PDCompareXmlDocs(const char16_t* fileA, const char16_t* fileB);
