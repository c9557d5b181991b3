/*
 * Opens a media file and fills a ProbedFile with its container name, duration, the chosen video
 * stream's codec, size, frame rate and display aspect, and each audio stream's codec, channel
 * count and sample rate. It returns OpenInput's error text when the open fails, and an empty
 * string otherwise.
 */
#include "engines/media/StreamProbe.h"

#include "engines/media/AvPtr.h"
#include "engines/media/FileSource.h"
#include "engines/media/MediaLog.h"

namespace engines::media {

std::string ProbeStreams(const std::string& path, ProbedFile& probed) {
  // Reset first, so a failed open leaves every field at its default.
  probed = ProbedFile{};
  RouteAvLog();
  // The same open as the file decoders and the file information (and its log lines).
  std::string error;
  InputContextPtr context = OpenInput(path, error);
  if (!context) return error;
  probed.container = context->iformat ? context->iformat->name : "";
  if (context->duration > 0) probed.seconds = double(context->duration) / AV_TIME_BASE;
  const int video = ChosenStream(context.get(), AVMEDIA_TYPE_VIDEO);
  for (unsigned i = 0; i < context->nb_streams; ++i) {
    const AVStream* stream = context->streams[i];
    const AVCodecParameters* par = stream->codecpar;
    // A video stream flagged as an attached picture is skipped rather than reported as the video,
    // and it is not audio either.
    if (int(i) == video && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
      probed.videoCodec = avcodec_get_name(par->codec_id);
      probed.width = par->width;
      probed.height = par->height;
      // avg_frame_rate is used when set, and r_frame_rate otherwise; a zero denominator gives 0
      // rather than a division by zero.
      const AVRational rate = stream->avg_frame_rate.num ? stream->avg_frame_rate : stream->r_frame_rate;
      probed.frameRate = rate.den ? av_q2d(rate) : 0;
      AVRational sar = par->sample_aspect_ratio.num ? par->sample_aspect_ratio : stream->sample_aspect_ratio;
      if (!sar.num || !sar.den) sar = AVRational{1, 1};
      // Width times the sample aspect ratio, over height. For example, 720x480 with SAR 8:9 gives
      // 720*8/9/480 = 1.333.
      probed.displayAspect = par->height ? double(par->width) * av_q2d(sar) / par->height : 0;
    } else if (par->codec_type == AVMEDIA_TYPE_AUDIO) {
      probed.audio.push_back({avcodec_get_name(par->codec_id), par->ch_layout.nb_channels, par->sample_rate});
    }
  }
  return {};
}

}  // namespace engines::media
