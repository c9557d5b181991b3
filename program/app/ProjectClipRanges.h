#pragma once
// The numbers of a clip read from a project, held to what they describe: the clip's times to
// its file's probed length, its tail transition to the clip, its crop, watermark and subtitle
// position to the file's picture, its picture, sound and text settings to the ranges and
// choices the clip editor offers. A
// project file is text that anything may have written, so none of these is taken on trust:
// a value out of range is put right and reported, so the open can name the clip with what
// was changed. Free functions, no state; any thread.

#include <cstdint>
#include <optional>
#include <vector>

#include "program/engine/ProjectRecords.h"

// What a stored clip is checked against: its source file as the decoder probed it.
struct TClipSourceBounds {
  double Length = 0;  // seconds; 0 when the length is not known
  int32_t Width = 0;  // pixels; 0 when not known
  int32_t Height = 0;
};

// One value that was out of range: which (a language key naming the setting), what the file
// held and what the clip now has.
struct THeldClipValue {
  const char16_t* Setting;
  double Stored;
  double Held;
};

// Holds every number of Record (and the tail transition's exact length, when the project has
// one) within range; the values that were changed, in the record's order.
std::vector<THeldClipValue> HoldClipToSource(TProjectClipInfo& Record, std::optional<double>& TransitionLength,
                                             const TClipSourceBounds& Source);
