#pragma once

// The encoding parameter block the job hands the engines: the output control engine's
// defaults with the job's picture settings written over them. Any thread.

#include "engines/common/EncodeParam.h"
#include "program/job/BurnInfo.h"

// 720 x 480 at 30000/1001 (NTSC) or 720 x 576 at 25 (PAL), the record's bit rates in bit/s,
// variable rate, aspect code 2 (4:3) or 3 (16:9); with perTitle also 48000 Hz stereo. A TV
// standard or aspect other than 0 and 1 keeps the engine's default.
DvdEncodeParam MakeEncodeParams(const TBurnInfo& info, bool perTitle);
