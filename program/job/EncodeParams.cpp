/*
 * Builds the engines' encoding block: OCInitEncParam's defaults with the record's picture size,
 * frame rate, bit rates and aspect written over them, plus 48000 Hz stereo for a per-title block.
 */
#include "program/job/EncodeParams.h"

#include "engines/QM_OutputCtrl/OutputCtrl.h"

DvdEncodeParam MakeEncodeParams(const TBurnInfo& info, bool perTitle) {
  DvdEncodeParam block{};
  OCInitEncParam(&block);
  if (info.TVStandard == 0 || info.TVStandard == 1) {
    const bool pal = info.TVStandard == 1;
    block.width = 720;
    block.height = pal ? 576 : 480;
    block.frameRate = pal ? 25.0 : 30000.0 / 1001.0;
  } else {
    // Any other TV standard keeps the default height and frame rate; only the width is set.
    block.width = 720;
  }
  // The record's rates are multiplied by 1000, so 5000 becomes 5000000.
  block.videoBitrate = info.VideoBitrate * 1000;
  block.rateControl = kEncodeRateVariable;
  block.maxBitrate = info.MaxBitrate * 1000;
  if (info.Aspect == 0) block.aspect = kEncodeAspect4x3;
  else if (info.Aspect == 1) block.aspect = kEncodeAspect16x9;
  if (perTitle) {
    block.sampleRate = 48000;
    block.channels = 2;
  }
  return block;
}
