#include "engines/media/FileSource.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engines/media/CompressedParts.h"
#include "engines/media/ContainerLength.h"
#include "engines/media/DeclaredCounts.h"
#include "engines/media/MediaLog.h"
#include "engines/media/ReadDeadline.h"
#include "engines/media/Readers.h"
#include "platform/kernel/RegularFile.h"

#include <libexif/exif-data.h>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

namespace engines::media {
namespace {

// Decoding errors in a row after which a file counts as broken rather than damaged in places.
constexpr int kMaxDecodeErrors = 64;
// Damage this close to where decoding started is passed over: streams cut at their start (and
// decoding that starts after a seek) often begin with pictures that refer to missing ones.
constexpr double kDamageGraceSeconds = 1.0;

uint32_t FourCCFor(const AVCodecParameters* parameters) {
  if (parameters->codec_tag) return parameters->codec_tag;
  switch (parameters->codec_id) {
    case AV_CODEC_ID_H264: return MKTAG('H', '2', '6', '4');
    case AV_CODEC_ID_HEVC: return MKTAG('H', 'E', 'V', 'C');
    case AV_CODEC_ID_MPEG4: return MKTAG('F', 'M', 'P', '4');
    case AV_CODEC_ID_MPEG2VIDEO: return MKTAG('M', 'P', 'G', '2');
    case AV_CODEC_ID_MPEG1VIDEO: return MKTAG('M', 'P', 'G', '1');
    case AV_CODEC_ID_MJPEG: return MKTAG('M', 'J', 'P', 'G');
    case AV_CODEC_ID_VP8: return MKTAG('V', 'P', '8', '0');
    case AV_CODEC_ID_VP9: return MKTAG('V', 'P', '9', '0');
    default: return 0;
  }
}

double StreamSeconds(const AVStream* stream, int64_t value) {
  return value == AV_NOPTS_VALUE ? 0.0 : value * av_q2d(stream->time_base);
}

AVRational DisplayAspect(int width, int height, AVRational sar) {
  if (sar.num <= 0 || sar.den <= 0) sar = {1, 1};
  AVRational dar{0, 1};
  if (width > 0 && height > 0) {
    av_reduce(&dar.num, &dar.den, int64_t(width) * sar.num, int64_t(height) * sar.den, 1000);
  }
  return dar;
}

// The text of an ASS dialogue event as FFmpeg gives it ("ReadOrder,Layer,Style,Name,MarginL,
// MarginR,MarginV,Effect,Text"), without override blocks, with its line breaks as '\n'.
std::string PlainTextOfAss(const char* event) {
  if (!event) return {};
  const char* text = event;
  for (int commas = 0; commas < 8 && *text; ++text)
    if (*text == ',') ++commas;
  std::string out;
  for (const char* c = text; *c; ++c) {
    if (*c == '{') {
      const char* close = std::strchr(c, '}');
      if (close) {
        c = close;
        continue;
      }
    }
    if (*c == '\\' && (c[1] == 'N' || c[1] == 'n')) {
      out += '\n';
      ++c;
    } else if (*c == '\\' && c[1] == 'h') {
      out += ' ';
      ++c;
    } else if (*c != '\r') {
      out += *c;
    }
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

// A stream of pictures (not a cover picture) or of sound.
bool IsPictureOrSound(const AVStream* stream) {
  const AVMediaType type = stream->codecpar->codec_type;
  return type == AVMEDIA_TYPE_AUDIO || (type == AVMEDIA_TYPE_VIDEO && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC));
}

// How long a stream says it lasts: its own length, or the "DURATION" tag that Matroska writers
// leave on each track ("01:02:03.040000000"); 0 when it does not say.
double StreamLength(const AVStream* stream) {
  if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0) return StreamSeconds(stream, stream->duration);
  const AVDictionaryEntry* tag = av_dict_get(stream->metadata, "DURATION", nullptr, 0);
  int hours = 0, minutes = 0;
  double seconds = 0.0;
  if (tag && tag->value && std::sscanf(tag->value, "%d:%d:%lf", &hours, &minutes, &seconds) == 3 && hours >= 0 &&
      minutes >= 0 && minutes < 60 && seconds >= 0.0 && seconds < 60.0) {
    return hours * 3600.0 + minutes * 60.0 + seconds;
  }
  return 0.0;
}

// How long the file says `stream` lasts, when that can be trusted: the stream's own length, or
// the file's when no other stream of pictures or sound shares it (a shorter soundtrack is no
// damage). 0 for lengths guessed from the bit rate and for cover pictures.
double DeclaredStreamDuration(const AVFormatContext* context, const AVStream* stream) {
  if (context->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE) return 0.0;
  if (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) return 0.0;
  if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0) return StreamSeconds(stream, stream->duration);
  for (unsigned i = 0; i < context->nb_streams; ++i) {
    const AVStream* other = context->streams[i];
    if (other != stream && IsPictureOrSound(other)) return 0.0;
  }
  return FileDuration(context);
}

bool IsCoverPicture(const AVStream* stream) { return stream->disposition & AV_DISPOSITION_ATTACHED_PIC; }

// Of the streams of `type` that are not yet left out, the one the program reads: one that
// FFmpeg can decode before one it cannot, one marked as the default before the others, then
// the first. A cover picture is a video stream only for a file that has no other. -1: none.
int PickStream(const AVFormatContext* context, AVMediaType type) {
  int best = -1, bestRank = -1;
  for (unsigned i = 0; i < context->nb_streams; ++i) {
    const AVStream* stream = context->streams[i];
    if (stream->codecpar->codec_type != type || stream->discard >= AVDISCARD_ALL) continue;
    const int rank = (type != AVMEDIA_TYPE_VIDEO || !IsCoverPicture(stream)) * 4 +
                     (avcodec_find_decoder(stream->codecpar->codec_id) != nullptr) * 2 +
                     bool(stream->disposition & AV_DISPOSITION_DEFAULT);
    if (rank > bestRank) best = int(i), bestRank = rank;
  }
  return best;
}

// Leaves every stream but the chosen picture and sound streams (and the subtitles, which cost
// little and are chosen later) out of reading: their packets are dropped by the demuxer and
// never reach a decoder, however many streams and however large their pictures.
void LeaveOutAllBut(AVFormatContext* context, int video, int audio) {
  for (unsigned i = 0; i < context->nb_streams; ++i) {
    AVStream* stream = context->streams[i];
    const bool kept = int(i) == video || int(i) == audio || stream->codecpar->codec_type == AVMEDIA_TYPE_SUBTITLE;
    if (!kept) stream->discard = AVDISCARD_ALL;
  }
}

// Probes the streams of a file that are read. The probe opens a decoder for each stream whose
// parameters are not complete yet, read or not: a stream left out is shown to it as a data
// stream, which needs none, and gets its kind back afterwards.
int FindStreamInfo(AVFormatContext* context, std::vector<AVDictionary*>& options) {
  std::vector<std::pair<AVStream*, AVMediaType>> hidden;
  for (unsigned i = 0; i < context->nb_streams; ++i) {
    AVStream* stream = context->streams[i];
    if (stream->discard >= AVDISCARD_ALL && stream->codecpar->codec_type != AVMEDIA_TYPE_DATA) {
      hidden.emplace_back(stream, stream->codecpar->codec_type);
      stream->codecpar->codec_type = AVMEDIA_TYPE_DATA;
    }
  }
  const int result = avformat_find_stream_info(context, options.empty() ? nullptr : options.data());
  for (const auto& [stream, type] : hidden) stream->codecpar->codec_type = type;
  return result;
}

// Gives a video stream coded as PNG whose size the container declares a pixel format, so that
// the probe decodes none of its pictures; the decoder finds each picture's own.
void TellPixelFormatOfPngVideo(AVFormatContext* context) {
  for (unsigned i = 0; i < context->nb_streams; ++i) {
    AVCodecParameters* parameters = context->streams[i]->codecpar;
    if (parameters->codec_type == AVMEDIA_TYPE_VIDEO && parameters->codec_id == AV_CODEC_ID_PNG &&
        parameters->width > 0 && parameters->height > 0 && parameters->format < 0)
      parameters->format = parameters->bits_per_coded_sample == 32 ? AV_PIX_FMT_RGBA : AV_PIX_FMT_RGB24;
  }
}

// Picks the streams the program reads and leaves the others out.
void ChooseStreams(AVFormatContext* context, int& video, int& audio) {
  if (video < 0) video = PickStream(context, AVMEDIA_TYPE_VIDEO);
  if (audio < 0) audio = PickStream(context, AVMEDIA_TYPE_AUDIO);
  LeaveOutAllBut(context, video, audio);
}

// Whether the stream of pictures the program reads of a file declares a size over the video
// cap, with that size. The other streams are never decoded, so their sizes do not matter.
bool VideoOverCap(const AVFormatContext* context, int64_t& width, int64_t& height) {
  const int index = ChosenStream(context, AVMEDIA_TYPE_VIDEO);
  // A cover picture is no video: its decoder keeps to the cap of a picture.
  if (index < 0 || IsCoverPicture(context->streams[index])) return false;
  const AVCodecParameters* parameters = context->streams[index]->codecpar;
  const int64_t w = parameters->width, h = parameters->height;
  if (w > kMaxVideoSide || h > kMaxVideoSide || w * h > kMaxVideoPixels) {
    width = w, height = h;
    return true;
  }
  return false;
}

std::string VideoRefusal(const std::string& path, int64_t width, int64_t height) {
  return "the video of '" + path + "' is " + std::to_string(width) + " x " + std::to_string(height) +
         " pixels, more than a video may be (" + std::to_string(kMaxVideoSide) + " on a side, " +
         std::to_string(kMaxVideoPixels) + " pixels in all)";
}

// Why FFmpeg could not open (`opening`) or probe a file it was given: a container that goes on
// past the file's end was cut off; otherwise the file is no media file FFmpeg knows, or one
// whose streams cannot be read. `error` gets the reason when it is the cut.
int32_t WhyUnreadable(const std::string& path, int result, bool opening, std::string& error) {
  const ContainerLength length = MeasureContainerFile(path);
  if (length.CutOff()) {
    error = "'" + path + "' is cut off: it holds " + std::to_string(length.actual) + " bytes, and its container goes on to byte " +
            std::to_string(length.declared);
    LogLine(error);
    return kOpenStatusCutOff;
  }
  if (!opening) return kOpenStatusDamaged;
  return result == AVERROR_INVALIDDATA || result == AVERROR_EOF ? kOpenStatusNotMedia : kOpenStatusFailed;
}

// The largest block of memory FFmpeg may take at once. None of what the program reads needs
// more (a frame at the video cap, 16-bit RGBA, takes 256 MB); a count or size a file declares
// for memory FFmpeg sets aside whole fails at it, whatever reader reads the file.
constexpr size_t kMaxFfmpegBlock = size_t{384} << 20;

// Opens the container of a file, with the probe's bounds set, once its compressed parts are
// bounded (`parts`: a file refused for them is not opened, a planned PNG is read as planned).
// FFmpeg is given the readers of the kinds of file the program reads (Readers.h), the file
// protocol only, and the open's deadline (ReadDeadline.h). A file it would read otherwise is
// not opened, and `refusal` says what the file is.
int OpenContainer(const std::string& path, const CompressedParts& parts, InputContextPtr& context,
                  std::string& refusal) {
  if (parts.status) return AVERROR(EFBIG);
  static std::once_flag limited;
  std::call_once(limited, [] { av_max_alloc(kMaxFfmpegBlock); });
  // The name as a file's, whatever it holds ("http:..." or "data:..." names no file else).
  const std::string url = "file:" + path;
  const AVIOInterruptCB interrupt = ReadInterrupt();
  AVIOContext* input = nullptr;
  if (parts.png) {
    input = OpenPlannedInput(path, parts.png);
    if (!input) return AVERROR(EIO);
  } else {
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const int opened = avio_open2(&input, url.c_str(), AVIO_FLAG_READ, &interrupt, &options);
    av_dict_free(&options);
    if (opened < 0) return opened;
  }
  // The reader FFmpeg takes the file for, as it would find it itself: found here so that a
  // file read by no reader of the list is named for what it is.
  const AVInputFormat* format = nullptr;
  const int probed = av_probe_input_buffer2(input, &format, url.c_str(), nullptr, 0, 0);
  // The format context opens the file again; a planned input is handed on.
  if (!parts.png) avio_closep(&input);
  if (probed < 0 || !IsReadableFormat(format)) {
    FreeCustomInput(input);
    if (probed < 0) return probed;
    refusal = UnreadableKindRefusal(path, format);
    return AVERROR_INVALIDDATA;
  }
  AVFormatContext* raw = avformat_alloc_context();
  if (!raw) {
    FreeCustomInput(input);
    return AVERROR(ENOMEM);
  }
  raw->probesize = kProbeBytes;
  raw->max_analyze_duration = kProbeSeconds * AV_TIME_BASE;
  raw->interrupt_callback = interrupt;
  raw->pb = input;
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  av_dict_set(&options, "format_whitelist", ReaderWhitelist().c_str(), 0);
  // A photo is the one file named, never a numbered sequence or a pattern of names.
  av_dict_set(&options, "pattern_type", "none", 0);
  // On failure FFmpeg frees the context it was given, but not an input of ours.
  const int result = avformat_open_input(&raw, url.c_str(), format, &options);
  av_dict_free(&options);
  if (result >= 0) {
    context.reset(raw);
  } else {
    FreeCustomInput(input);
  }
  return result;
}

constexpr int kFrameWidth = 720, kFrameHeight = 576;

// What the pictures a video decoder's threads hold in flight may take. Each frame thread decodes
// a picture of its own: an 8192 x 4096 stream on every core of a machine took more than a
// gigabyte (and longer than on two threads) to import. A stream of pictures that large decodes
// on as many threads as fit; a DVD-sized or HD stream keeps every core.
constexpr int64_t kThreadPicturesBudget = int64_t{128} << 20;

// The thread count for a video decoder of `width` x `height` pictures, `asked` the caller's
// (0: one per core and one more, as the decoder picks for itself).
int VideoDecoderThreads(int asked, int width, int height) {
  const int64_t pictureBytes = int64_t(std::max(width, 0)) * std::max(height, 0) * 3 / 2;
  if (pictureBytes <= 0) return asked;
  const int fit = int(std::clamp<int64_t>(kThreadPicturesBudget / pictureBytes, 1, 64));
  const int wanted = asked > 0 ? asked : int(std::max(1u, std::thread::hardware_concurrency())) + 1;
  if (wanted <= fit) return asked;
  return fit;
}

uint32_t Big16(const unsigned char* p) { return uint32_t(p[0]) << 8 | p[1]; }
uint32_t Big32(const unsigned char* p) { return Big16(p) << 16 | Big16(p + 2); }
uint32_t Little16(const unsigned char* p) { return uint32_t(p[1]) << 8 | p[0]; }
uint32_t Little32(const unsigned char* p) { return Little16(p + 2) << 16 | Little16(p); }

}  // namespace

bool PhotoHeaderSize(const std::string& path, int64_t& width, int64_t& height) {
  std::unique_ptr<FILE, decltype(&std::fclose)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) return false;
  unsigned char head[32] = {};
  if (std::fread(head, 1, sizeof(head), file.get()) < 26) return false;
  width = height = 0;
  if (std::memcmp(head, "\x89PNG\r\n\x1a\n", 8) == 0 && std::memcmp(head + 12, "IHDR", 4) == 0) {
    width = Big32(head + 16), height = Big32(head + 20);
  } else if (std::memcmp(head, "GIF8", 4) == 0) {
    width = Little16(head + 6), height = Little16(head + 8);
  } else if (head[0] == 'B' && head[1] == 'M') {
    if (Little32(head + 14) == 12) {
      width = Little16(head + 18), height = Little16(head + 20);
    } else {
      width = int32_t(Little32(head + 18)), height = int32_t(Little32(head + 22));
      height = height < 0 ? -height : height;
    }
  } else if (std::memcmp(head, "II*\0", 4) == 0 || std::memcmp(head, "MM\0*", 4) == 0) {
    const bool big = head[0] == 'M';
    auto u16 = [&](const unsigned char* p) { return big ? Big16(p) : Little16(p); };
    auto u32 = [&](const unsigned char* p) { return big ? Big32(p) : Little32(p); };
    unsigned char count[2];
    if (std::fseek(file.get(), long(u32(head + 4)), SEEK_SET) != 0 || std::fread(count, 1, 2, file.get()) != 2)
      return false;
    for (uint32_t i = 0, n = std::min<uint32_t>(u16(count), 4096); i < n; ++i) {
      unsigned char entry[12];
      if (std::fread(entry, 1, 12, file.get()) != 12) break;
      const uint32_t tag = u16(entry), type = u16(entry + 2);
      const uint32_t value = type == 3 ? u16(entry + 8) : u32(entry + 8);
      if (tag == 256) width = value;
      if (tag == 257) height = value;
    }
  } else if (head[0] == 0xFF && head[1] == 0xD8) {
    // The segments up to the frame header (SOFn) give the size.
    long at = 2;
    for (int segments = 0; segments < 1024; ++segments) {
      unsigned char marker[9];
      if (std::fseek(file.get(), at, SEEK_SET) != 0 || std::fread(marker, 1, 4, file.get()) != 4 || marker[0] != 0xFF)
        return false;
      const unsigned kind = marker[1];
      const bool frame = kind >= 0xC0 && kind <= 0xCF && kind != 0xC4 && kind != 0xC8 && kind != 0xCC;
      if (frame) {
        if (std::fread(marker + 4, 1, 5, file.get()) != 5) return false;
        height = Big16(marker + 5), width = Big16(marker + 7);
        break;
      }
      at += 2 + long(Big16(marker + 2));
    }
  }
  return width > 0 && height > 0;
}

StillPlan PlanStill(const std::string& path, AVCodecID codec) {
  StillPlan plan;
  plan.maxPixels = kMaxPhotoPixels;
  int64_t width = 0, height = 0;
  if (!PhotoHeaderSize(path, width, height)) return plan;
  int64_t shownWidth = width, shownHeight = height;
  if (codec == AV_CODEC_ID_MJPEG) {
    while (plan.lowres < 3 && (shownWidth + 1) / 2 >= kFrameWidth && (shownHeight + 1) / 2 >= kFrameHeight) {
      ++plan.lowres;
      shownWidth = (shownWidth + 1) / 2, shownHeight = (shownHeight + 1) / 2;
    }
    // The decoder checks the size the file declares, before it scales.
    plan.maxPixels = kMaxPhotoPixels << (2 * plan.lowres);
  }
  if (shownWidth > kMaxPhotoSide || shownHeight > kMaxPhotoSide || shownWidth * shownHeight > kMaxPhotoPixels) {
    plan.tooLarge = true;
    plan.refusal = "the picture of '" + path + "' is " + std::to_string(width) + " x " + std::to_string(height) +
                   " pixels, more than a photo may be (" + std::to_string(kMaxPhotoSide) + " on a side, " +
                   std::to_string(kMaxPhotoPixels) + " pixels in all)";
  }
  return plan;
}

namespace {

// Whether the open of `path` was cut short by its deadline or by its job's cancel, with why in
// `error` (logged).
bool CutShort(const OpenDeadline& deadline, const std::string& path, std::string& error) {
  if (deadline.Passed()) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%g", OpenDeadline::Limit().count() / 1000.0);
    error = "reading '" + path + "' took longer than " + seconds +
            " s: the file, or the disk it is on, is too slow to read";
  } else if (ReadCancel::Cancelled()) {
    error = "reading '" + path + "' was cancelled";
  } else {
    return false;
  }
  LogLine(error);
  return true;
}

}  // namespace

InputContextPtr OpenInput(const std::string& path, std::string& error, int32_t* status) {
  int32_t ignored = 0;
  int32_t& why = status ? *status : ignored;
  why = kOpenStatusFailed;
  // The open and the probe read within a deadline (and end with a job that is cancelled).
  const OpenDeadline deadline;
  // A clip is a file: a FIFO or a device named as one would hold the decoder or feed it
  // without end.
  platform::FileRefusal refusal;
  if (!platform::IsRegularFile(path, refusal)) {
    error = "cannot open '" + path + "': " + refusal.text;
    LogLine(error);
    return nullptr;
  }
  platform::FileIdentity identity;
  if (platform::IdentityOf(path, identity) && identity.size == 0) {
    why = kOpenStatusEmptyFile;
    error = "cannot open '" + path + "': the file is empty";
    LogLine(error);
    return nullptr;
  }
  // What the file's compressed parts inflate to is bounded before FFmpeg inflates any.
  const CompressedParts parts = CheckCompressedParts(path);
  if (parts.status) {
    why = parts.status;
    error = parts.refusal;
    LogLine(error);
    return nullptr;
  }
  InputContextPtr context;
  std::string kindRefusal;
  int result = OpenContainer(path, parts, context, kindRefusal);
  if (result < 0) {
    if (CutShort(deadline, path, error)) return nullptr;
    if (!kindRefusal.empty()) {
      why = kOpenStatusNotMedia;
      error = kindRefusal;
      LogLine(error);
      return nullptr;
    }
    error = LogAvError("avformat_open_input", result, path);
    why = WhyUnreadable(path, result, true, error);
    return nullptr;
  }
  const bool still = IsStillPicture(context.get());
  // Only the streams the program reads are probed: a file of many streams costs what one of
  // them costs. Streams that only show up while probing are chosen among afterwards.
  int video = -1, audio = -1;
  ChooseStreams(context.get(), video, audio);
  // Subtitles whose cues are compressed stay out of the probe: each cue may inflate to
  // megabytes as it is read, and their codec data says all the probe would learn.
  for (unsigned i = 0; i < context->nb_streams; ++i) {
    AVStream* stream = context->streams[i];
    if (stream->codecpar->codec_type == AVMEDIA_TYPE_SUBTITLE &&
        std::find(parts.compressedFrameTracks.begin(), parts.compressedFrameTracks.end(), int64_t(stream->id)) !=
            parts.compressedFrameTracks.end())
      stream->discard = AVDISCARD_ALL;
  }
  // The pictures of a video coded as PNG are decoded only as planned (DeclaredCounts.h); the
  // probe would decode the first as it is, to learn its pixel format: it is told one instead.
  if (!still) TellPixelFormatOfPngVideo(context.get());
  // The size the container declares comes before any decoding: a video no disc source is as
  // large as is refused before its first picture is made.
  int64_t width = 0, height = 0;
  if (!still && VideoOverCap(context.get(), width, height)) {
    why = kOpenStatusVideoTooLarge;
    error = VideoRefusal(path, width, height);
    LogLine(error);
    return nullptr;
  }
  // A photo is decoded while it is probed: its cap holds from the start. A video's decoders
  // refuse pictures over the video cap whatever size the stream's own headers give.
  std::vector<AVDictionary*> options(context->nb_streams, nullptr);
  int64_t maxPixels = kMaxVideoPixels;
  int lowres = 0;
  if (still && context->nb_streams > 0) {
    const StillPlan plan = PlanStill(path, context->streams[0]->codecpar->codec_id);
    if (plan.tooLarge) {
      why = kOpenStatusPictureTooLarge;
      error = plan.refusal;
      LogLine(error);
      return nullptr;
    }
    maxPixels = plan.maxPixels;
    lowres = plan.lowres;
  }
  for (AVDictionary*& entry : options) {
    av_dict_set_int(&entry, "max_pixels", maxPixels, 0);
    if (lowres > 0) av_dict_set_int(&entry, "lowres", lowres, 0);
  }
  result = FindStreamInfo(context.get(), options);
  for (AVDictionary*& entry : options) av_dict_free(&entry);
  // A probe cut short knows too little to go by, whatever it answered.
  if (CutShort(deadline, path, error)) return nullptr;
  if (result < 0) {
    error = LogAvError("avformat_find_stream_info", result, path);
    why = WhyUnreadable(path, result, false, error);
    return nullptr;
  }
  // Streams found while probing, and sizes that only a stream's own headers give.
  ChooseStreams(context.get(), video, audio);
  if (!still && VideoOverCap(context.get(), width, height)) {
    why = kOpenStatusVideoTooLarge;
    error = VideoRefusal(path, width, height);
    LogLine(error);
    return nullptr;
  }
  why = 0;
  return context;
}

bool DeclaredPictureSize(const std::string& path, int64_t& width, int64_t& height) {
  if (PhotoHeaderSize(path, width, height)) return true;
  platform::FileRefusal refusal;
  if (!platform::IsRegularFile(path, refusal)) return false;
  const CompressedParts parts = CheckCompressedParts(path);
  // A picture inside a file refused for its size (a Flash bitmap) declares that size.
  if (parts.status == kOpenStatusPictureTooLarge && parts.width > 0 && parts.height > 0) {
    width = parts.width, height = parts.height;
    return true;
  }
  const OpenDeadline deadline;
  InputContextPtr context;
  std::string kindRefusal;
  if (OpenContainer(path, parts, context, kindRefusal) < 0) return false;
  // The size of the stream that is read, as the decoders choose it.
  int video = -1, audio = -1;
  auto chosen = [&] {
    ChooseStreams(context.get(), video, audio);
    width = height = 0;
    if (video >= 0) {
      const AVCodecParameters* parameters = context->streams[video]->codecpar;
      width = parameters->width, height = parameters->height;
    }
    return width > 0 && height > 0;
  };
  if (chosen()) return true;
  // The stream's own headers, read as the probe reads them, within its bounds.
  std::vector<AVDictionary*> options(context->nb_streams, nullptr);
  for (AVDictionary*& entry : options) av_dict_set_int(&entry, "max_pixels", kMaxVideoPixels, 0);
  FindStreamInfo(context.get(), options);
  for (AVDictionary*& entry : options) av_dict_free(&entry);
  if (deadline.Passed() || ReadCancel::Cancelled()) return false;
  return chosen();
}

int ChosenStream(const AVFormatContext* context, AVMediaType type) { return PickStream(context, type); }

bool IsStillPicture(const AVFormatContext* context) {
  const std::string name = context->iformat->name;
  return name == "image2" || name == "gif" ||
         (name.size() > 5 && name.compare(name.size() - 5, 5, "_pipe") == 0);
}

double FileDuration(const AVFormatContext* context) {
  if (IsStillPicture(context)) return kStillSeconds;
  // A subtitle track timed for a longer cut runs on past the pictures: the container's length
  // counts it, a clip made of the file does not.
  double pictureAndSound = 0.0;
  bool otherStreams = false;
  for (unsigned i = 0; i < context->nb_streams; ++i) {
    const AVStream* stream = context->streams[i];
    if (IsPictureOrSound(stream)) {
      pictureAndSound = std::max(pictureAndSound, StreamLength(stream));
    } else if (stream->codecpar->codec_type == AVMEDIA_TYPE_SUBTITLE ||
               stream->codecpar->codec_type == AVMEDIA_TYPE_DATA) {
      otherStreams = true;
    }
  }
  const bool containerKnown = context->duration != AV_NOPTS_VALUE && context->duration > 0;
  const double container = containerKnown ? double(context->duration) / AV_TIME_BASE : 0.0;
  if (pictureAndSound > 0.0 && (otherStreams || !containerKnown))
    return containerKnown ? std::min(pictureAndSound, container) : pictureAndSound;
  return container;
}

namespace {

// The EXIF orientation of a photo file (JPEG); 1 (upright) when it has none.
int ExifOrientation(const char* path) {
  if (!path || !*path) return 1;
  std::unique_ptr<ExifData, decltype(&exif_data_unref)> data(exif_data_new_from_file(path), &exif_data_unref);
  if (!data) return 1;
  ExifEntry* entry = exif_data_get_entry(data.get(), EXIF_TAG_ORIENTATION);
  if (!entry || entry->format != EXIF_FORMAT_SHORT || entry->components < 1 || entry->size < 2) return 1;
  return exif_get_short(entry->data, exif_data_get_byte_order(data.get()));
}

}  // namespace

Orientation StreamOrientation(const AVFormatContext* context, const AVStream* stream) {
  if (IsStillPicture(context)) {
    // Files are opened by their name as a file's ("file:/...").
    const char* url = context->url;
    if (url && std::strncmp(url, "file:", 5) == 0) url += 5;
    return OrientationFromExif(ExifOrientation(url));
  }
  size_t size = 0;
  const uint8_t* matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
  if (matrix && size >= 9 * sizeof(int32_t)) {
    int32_t values[9];
    std::memcpy(values, matrix, sizeof(values));
    return OrientationFromMatrix(values);
  }
  // Older writers leave a tag: the clockwise angle the picture is to be turned by.
  const AVDictionaryEntry* rotate = av_dict_get(stream->metadata, "rotate", nullptr, 0);
  if (rotate && rotate->value) {
    char* end = nullptr;
    const double degrees = std::strtod(rotate->value, &end);
    if (end != rotate->value) return OrientationFromDegrees(degrees);
  }
  return {};
}

TVideoInfo DescribeVideo(const AVFormatContext* context, const AVStream* stream) {
  TVideoInfo info{};
  const AVCodecParameters* parameters = stream->codecpar;
  info.Width = parameters->width;
  info.Height = parameters->height;
  const bool still = IsStillPicture(context);
  AVRational rate = stream->avg_frame_rate;
  if (rate.num <= 0 || rate.den <= 0) rate = stream->r_frame_rate;
  info.frame_rate = still ? 25.0 : (rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0.0);
  if (still) {
    // A photo is shown for the time pictures are given, as that many frames.
    info.total_frames = int32_t(std::lround(kStillSeconds * info.frame_rate));
  } else if (stream->nb_frames > 0) {
    info.total_frames = int32_t(stream->nb_frames);
  } else {
    info.total_frames = int32_t(std::lround(FileDuration(context) * info.frame_rate));
  }
  AVRational sar = av_guess_sample_aspect_ratio(const_cast<AVFormatContext*>(context),
                                                const_cast<AVStream*>(stream), nullptr);
  AVRational dar = DisplayAspect(info.Width, info.Height, sar);
  info.xratio = dar.num;
  info.yratio = dar.den;
  if (StreamOrientation(context, stream).Swaps()) {
    std::swap(info.Width, info.Height);
    std::swap(info.xratio, info.yratio);
  }
  info.dwFourCC = FourCCFor(parameters);
  const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(AVPixelFormat(parameters->format));
  info.nBitsDepth = descriptor ? av_get_bits_per_pixel(descriptor) : 24;
  info.dwCapsFlag = still ? kCapsStillPicture : 0;
  if (!still && (context->pb == nullptr || !(context->pb->seekable & AVIO_SEEKABLE_NORMAL))) {
    info.dwCapsFlag |= kCapsNotSeekable;
  }
  return info;
}

TAudioInfo DescribeAudio(const AVFormatContext* context, const AVStream* stream) {
  TAudioInfo info{};
  const AVCodecParameters* parameters = stream->codecpar;
  info.sample_rate = parameters->sample_rate;
  info.channels = parameters->ch_layout.nb_channels;
  int bits = parameters->bits_per_raw_sample;
  if (bits <= 0) bits = parameters->bits_per_coded_sample;
  if (bits <= 0) bits = av_get_bytes_per_sample(AVSampleFormat(parameters->format)) * 8;
  if (bits <= 0) bits = 16;
  info.bitspersample = bits;
  info.bytespersecond = parameters->bit_rate > 0 ? int32_t(parameters->bit_rate / 8)
                                                 : info.sample_rate * info.channels * bits / 8;
  info.length = stream->duration != AV_NOPTS_VALUE ? StreamSeconds(stream, stream->duration)
                                                   : FileDuration(context);
  info.dwCapsFlag = 0;
  return info;
}

struct FileSource::State {
  std::string path;
  StreamKind kind = StreamKind::Video;
  InputContextPtr format;
  CodecContextPtr codec;
  AVStream* stream = nullptr;
  int streamIndex = -1;
  bool still = false;
  bool checkPictures = false;  // each picture is checked before it is decoded (DeclaredCounts.h)
  double duration = 0.0;
  double startOffset = 0.0;  // the file's start time, subtracted from every timestamp
  TVideoInfo videoInfo{};
  TAudioInfo audioInfo{};
  DecoderOptions options;
  std::string lastError;

  PacketPtr packet = MakePacket();
  FramePtr decoded = MakeFrame();
  bool demuxEnded = false;
  bool decoderEnded = false;
  int errorsInRow = 0;

  // How far the stream was read (seconds, the end of the furthest packet or frame), where the
  // current run of decoding started, and how long the file says the stream is (0: not known
  // well enough to hold the file to it). A stream that ends well short of its declared length,
  // or is damaged past its first second, fails instead of ending quietly, so that nobody makes
  // a title of a frozen picture or silence out of a cut-off download.
  double reached = 0.0;
  double decodeStart = 0.0;
  double declaredDuration = 0.0;
  bool cutOff = false;  // failed for damage or an early end, until the next seek

  // Video: the frame held back while seeking, and the cached picture of a still.
  FramePtr pending;
  double pendingTime = 0.0;
  FramePtr stillFrame;
  bool stillDelivered = false;
  double seekTarget = -1.0;  // >= 0 while frames before it are being dropped
  double lastVideoTime = 0.0;
  Orientation orientation;  // how every picture is turned upright

  // Subtitles of a video source: the selected stream, its decoder, and the cues read so far
  // that have not ended yet (in the order they start).
  int subtitleIndex = -1;
  CodecContextPtr subtitleCodec;
  std::deque<std::shared_ptr<SubtitleCue>> cues;

  // Audio.
  SwrPtr resampler;
  AVChannelLayout resamplerLayout{};
  int resamplerFormat = -1;
  int resamplerRate = 0;
  double audioClock = -1.0;  // time of the next sample produced; < 0 until the first frame

  ~State() { av_channel_layout_uninit(&resamplerLayout); }

  double FrameTime(const AVFrame* frame) const {
    int64_t pts = frame->best_effort_timestamp;
    if (pts == AV_NOPTS_VALUE) pts = frame->pts;
    if (pts == AV_NOPTS_VALUE) return -1.0;
    return pts * av_q2d(stream->time_base) - startOffset;
  }

  // Decodes the next frame of the stream into `decoded`. False at the end or on failure.
  bool DecodeNext() {
    if (cutOff) return false;
    for (;;) {
      int result = avcodec_receive_frame(codec.get(), decoded.get());
      if (result == 0) {
        errorsInRow = 0;
        Reach(FrameTime(decoded.get()), FrameSeconds(decoded.get()));
        if (decoded->decode_error_flags || (decoded->flags & AV_FRAME_FLAG_CORRUPT)) {
          if (!PassOverDamage("the decoder reports damaged data")) return false;
        }
        return true;
      }
      if (result == AVERROR_EOF) {
        decoderEnded = true;
        CheckEndedEarly();
        return false;
      }
      if (result != AVERROR(EAGAIN)) {
        LogAvError("avcodec_receive_frame", result, path);
        if (!PassOverDamage("damaged data (" + AvErrorText(result) + ")")) return false;
        if (++errorsInRow > kMaxDecodeErrors) return Fail("too many decoding errors in '" + path + "'");
        continue;
      }
      if (demuxEnded) {
        // Flush already sent and the decoder wants more: nothing left.
        decoderEnded = true;
        CheckEndedEarly();
        return false;
      }
      result = av_read_frame(format.get(), packet.get());
      if (result == AVERROR_EOF || (result < 0 && avio_feof(format->pb))) {
        demuxEnded = true;
        avcodec_send_packet(codec.get(), nullptr);
        continue;
      }
      if (result < 0) {
        LogAvError("av_read_frame", result, path);
        if (!PassOverDamage("damaged data (" + AvErrorText(result) + ")")) return false;
        if (++errorsInRow > kMaxDecodeErrors) return Fail("cannot read '" + path + "': " + AvErrorText(result));
        continue;
      }
      if (packet->stream_index != streamIndex) {
        if (packet->stream_index == subtitleIndex) DecodeSubtitle(packet.get());
        av_packet_unref(packet.get());
        continue;
      }
      if (packet->pts != AV_NOPTS_VALUE) {
        Reach(packet->pts * av_q2d(stream->time_base) - startOffset, packet->duration * av_q2d(stream->time_base));
      }
      std::string refusal;
      if (checkPictures && !CheckPicturePacket(stream->codecpar->codec_id, packet.get(), path, refusal)) {
        av_packet_unref(packet.get());
        cutOff = true;
        return Fail(refusal);
      }
      result = avcodec_send_packet(codec.get(), packet.get());
      av_packet_unref(packet.get());
      if (result < 0 && result != AVERROR(EAGAIN)) {
        // A damaged packet near the start: pass over it, as a player would.
        LogAvError("avcodec_send_packet", result, path);
        if (!PassOverDamage("damaged data (" + AvErrorText(result) + ")")) return false;
        if (++errorsInRow > kMaxDecodeErrors) return Fail("too many decoding errors in '" + path + "'");
      }
    }
  }

  double FrameSeconds(const AVFrame* frame) const {
    if (kind == StreamKind::Audio) return frame->sample_rate > 0 ? double(frame->nb_samples) / frame->sample_rate : 0.0;
    return videoInfo.frame_rate > 0 ? 1.0 / videoInfo.frame_rate : 0.0;
  }

  void Reach(double time, double length) {
    if (time >= 0.0) reached = std::max(reached, time + std::max(0.0, length));
  }

  std::string ReachedText() const {
    char text[32];
    std::snprintf(text, sizeof(text), "%.1f s", reached);
    return text;
  }

  // Damage within the first second of decoding is passed over; later it fails the stream. A
  // photo is one picture: damage anywhere in it fails it (a cut-off JPEG would show its lost
  // part green).
  bool PassOverDamage(const std::string& what) {
    if (still) {
      cutOff = true;
      return Fail("the picture of '" + path + "' is damaged: " + what);
    }
    if (reached <= decodeStart + kDamageGraceSeconds) return true;
    cutOff = true;
    return Fail("cannot read '" + path + "' past " + ReachedText() + ": " + what);
  }

  // At the end of the stream: fails it when it stopped well before its declared length.
  void CheckEndedEarly() {
    if (declaredDuration <= 0.0 || still) return;
    const double allowance = std::max(1.0, declaredDuration * 0.02);
    if (reached >= declaredDuration - allowance) return;
    char declared[32];
    std::snprintf(declared, sizeof(declared), "%.1f s", declaredDuration);
    cutOff = true;
    Fail("cannot read '" + path + "' past " + ReachedText() + ": the file ends there, but declares " + declared);
  }

  // Turns a packet of the selected subtitle stream into cues. A damaged packet is passed over.
  void DecodeSubtitle(AVPacket* subtitlePacket) {
    AVSubtitle subtitle{};
    int got = 0;
    const int result = avcodec_decode_subtitle2(subtitleCodec.get(), &subtitle, &got, subtitlePacket);
    if (result < 0) {
      LogAvError("avcodec_decode_subtitle2", result, path);
      return;
    }
    if (!got) return;
    const AVStream* subtitleStream = format->streams[subtitleIndex];
    const int64_t pts = subtitlePacket->pts != AV_NOPTS_VALUE ? subtitlePacket->pts : subtitlePacket->dts;
    const double base = pts != AV_NOPTS_VALUE ? pts * av_q2d(subtitleStream->time_base) - startOffset : lastVideoTime;
    const double start = base + subtitle.start_display_time / 1000.0;
    double end = -1.0;  // not known yet: until the next subtitle
    if (subtitle.end_display_time > subtitle.start_display_time && subtitle.end_display_time != UINT32_MAX) {
      end = base + subtitle.end_display_time / 1000.0;
    } else if (subtitlePacket->duration > 0) {
      end = base + subtitlePacket->duration * av_q2d(subtitleStream->time_base);
    }
    // A subtitle whose end was not known ends where the next one (or an empty one) starts.
    for (auto& cue : cues)
      if (cue->end < 0.0) cue->end = std::max(cue->start, start);
    for (unsigned i = 0; i < subtitle.num_rects; ++i) {
      const AVSubtitleRect* rect = subtitle.rects[i];
      auto cue = std::make_shared<SubtitleCue>();
      cue->start = start;
      cue->end = end;
      if (rect->type == SUBTITLE_BITMAP) {
        if (rect->w <= 0 || rect->h <= 0 || !rect->data[0] || !rect->data[1]) continue;
        cue->left = rect->x;
        cue->top = rect->y;
        cue->width = rect->w;
        cue->height = rect->h;
        cue->canvasWidth = subtitleCodec->width;
        cue->canvasHeight = subtitleCodec->height;
        cue->bgra.resize(size_t(rect->w) * rect->h * 4);
        const auto* palette = reinterpret_cast<const uint32_t*>(rect->data[1]);
        for (int y = 0; y < rect->h; ++y) {
          const uint8_t* indices = rect->data[0] + ptrdiff_t(y) * rect->linesize[0];
          for (int x = 0; x < rect->w; ++x) {
            // Palette entries are native 0xAARRGGBB words: B, G, R, A in memory.
            const uint32_t colour = indices[x] < rect->nb_colors ? palette[indices[x]] : 0;
            uint8_t* out = &cue->bgra[(size_t(y) * rect->w + x) * 4];
            out[0] = uint8_t(colour), out[1] = uint8_t(colour >> 8), out[2] = uint8_t(colour >> 16);
            out[3] = uint8_t(colour >> 24);
          }
        }
      } else {
        cue->text = rect->type == SUBTITLE_ASS ? PlainTextOfAss(rect->ass) : std::string(rect->text ? rect->text : "");
        if (cue->text.empty()) continue;
      }
      cues.push_back(std::move(cue));
    }
    avsubtitle_free(&subtitle);
  }

  // The cues on screen at `time`; those that ended before it are forgotten.
  void AttachSubtitles(VideoFrame& out) {
    if (subtitleIndex < 0) return;
    const double time = out.time;
    std::erase_if(cues, [&](const auto& cue) { return cue->end >= 0.0 && cue->end <= time; });
    for (const auto& cue : cues)
      if (cue->start <= time + 0.001) out.subtitles.push_back(cue);
  }

  // Decodes a photo's picture once into stillFrame.
  bool LoadStill() {
    if (stillFrame) return true;
    if (!DecodeNext()) {
      if (lastError.empty()) Fail("no picture in '" + path + "'");
      return false;
    }
    // A photo's transparent parts show black, wherever it is shown or encoded.
    stillFrame = OverBlack(decoded.get());
    av_frame_unref(decoded.get());
    if (!stillFrame) return Fail("cannot read the picture of '" + path + "'");
    return true;
  }

  bool Fail(const std::string& text) {
    lastError = text;
    LogLine(text);
    return false;
  }

  double DisplayAspectOf(const AVFrame* frame) const {
    AVRational sar = av_guess_sample_aspect_ratio(format.get(), stream, const_cast<AVFrame*>(frame));
    AVRational dar = DisplayAspect(frame->width, frame->height, sar);
    return dar.den ? av_q2d(dar) : 0.0;
  }
};

FileSource::FileSource(std::unique_ptr<State> state) : m_state(std::move(state)) {}
FileSource::~FileSource() = default;

std::shared_ptr<FileSource> FileSource::Open(const std::string& path, StreamKind kind,
                                             const DecoderOptions& options, std::string& error, int32_t* status) {
  int32_t ignored = 0;
  int32_t& why = status ? *status : ignored;
  // A photo is read whole as it is opened: within the open's deadline too.
  const OpenDeadline deadline;
  auto state = std::make_unique<State>();
  state->path = path;
  state->kind = kind;
  state->options = options;
  state->format = OpenInput(path, error, &why);
  if (!state->format) return nullptr;
  // Anything that fails from here on is the file's streams.
  why = kOpenStatusDamaged;
  AVFormatContext* format = state->format.get();

  const AVMediaType type = kind == StreamKind::Video ? AVMEDIA_TYPE_VIDEO : AVMEDIA_TYPE_AUDIO;
  const int index = ChosenStream(format, type);
  if (index < 0) {
    error = std::string("no ") + (kind == StreamKind::Video ? "video" : "audio") + " stream in '" + path + "'";
    why = kOpenStatusNoStream;
    LogLine(error);
    return nullptr;
  }
  state->streamIndex = index;
  state->stream = format->streams[index];
  for (unsigned i = 0; i < format->nb_streams; ++i) {
    if (int(i) != index) format->streams[i]->discard = AVDISCARD_ALL;
  }
  const AVCodec* decoder = avcodec_find_decoder(state->stream->codecpar->codec_id);
  if (!decoder) {
    error = "no decoder for the " + std::string(avcodec_get_name(state->stream->codecpar->codec_id)) +
            " stream of '" + path + "'";
    why = kOpenStatusNoDecoder;
    LogLine(error);
    return nullptr;
  }
  state->codec.reset(avcodec_alloc_context3(decoder));
  if (!state->codec) {
    error = LogAvError("avcodec_alloc_context3", AVERROR(ENOMEM), path);
    return nullptr;
  }
  int result = avcodec_parameters_to_context(state->codec.get(), state->stream->codecpar);
  if (result < 0) {
    error = LogAvError("avcodec_parameters_to_context", result, path);
    return nullptr;
  }
  state->codec->pkt_timebase = state->stream->time_base;
  state->codec->thread_count =
      kind == StreamKind::Video
          ? VideoDecoderThreads(options.threads, state->stream->codecpar->width, state->stream->codecpar->height)
          : options.threads;
  state->codec->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
  state->still = kind == StreamKind::Video && IsStillPicture(format);
  // A JPEG photo's decoder reports a cut-off picture instead of filling in what it could not
  // read (in green). Other picture decoders are left lenient: the TIFF one would refuse a
  // photo for a tag it does not know.
  if (state->still && state->stream->codecpar->codec_id == AV_CODEC_ID_MJPEG)
    state->codec->err_recognition |= AV_EF_EXPLODE;
  if (state->still) {
    const StillPlan plan = PlanStill(path, state->stream->codecpar->codec_id);
    state->codec->max_pixels = plan.maxPixels;
    state->codec->lowres = plan.lowres;
  } else if (kind == StreamKind::Video) {
    // A stream may change its size on the way: no picture past the cap is ever made.
    state->codec->max_pixels = kMaxVideoPixels;
  }
  result = avcodec_open2(state->codec.get(), decoder, nullptr);
  if (result < 0) {
    error = LogAvError("avcodec_open2", result, path);
    return nullptr;
  }

  state->duration = FileDuration(format);
  state->startOffset = (format->start_time != AV_NOPTS_VALUE && !state->still)
                           ? double(format->start_time) / AV_TIME_BASE
                           : 0.0;
  if (kind == StreamKind::Video) {
    state->videoInfo = DescribeVideo(format, state->stream);
    state->orientation = StreamOrientation(format, state->stream);
  } else {
    state->audioInfo = DescribeAudio(format, state->stream);
  }
  if (!state->still) state->declaredDuration = DeclaredStreamDuration(format, state->stream);
  // A photo is read at once: one that cannot be read whole is no source.
  if (state->still && !state->LoadStill()) {
    if (!CutShort(deadline, path, error)) error = state->lastError;
    return nullptr;
  }
  // The pictures of a video coded as JPEG or PNG are checked one by one before they are
  // decoded (a photo's file was checked whole, and an animated PNG's file is planned).
  state->checkPictures =
      kind == StreamKind::Video && !state->still &&
      (state->stream->codecpar->codec_id == AV_CODEC_ID_MJPEG ||
       (state->stream->codecpar->codec_id == AV_CODEC_ID_PNG && std::strcmp(format->iformat->name, "apng") != 0));
  why = 0;
  std::shared_ptr<FileSource> source(new FileSource(std::move(state)));
  // A subtitle stream that cannot be used leaves the pictures without subtitles (logged).
  if (kind == StreamKind::Video && options.subtitleStreamId != 0) source->SelectSubtitles(options.subtitleStreamId);
  return source;
}

bool FileSource::HasVideo() const { return m_state->kind == StreamKind::Video; }
bool FileSource::HasAudio() const { return m_state->kind == StreamKind::Audio; }
double FileSource::Duration() const { return m_state->duration; }
const TVideoInfo* FileSource::VideoInfo() const { return &m_state->videoInfo; }
const TAudioInfo* FileSource::AudioInfo() const { return &m_state->audioInfo; }
std::string FileSource::LastError() const { return m_state->lastError; }

AVFieldOrder FileSource::FieldOrder() const {
  const State& s = *m_state;
  if (s.kind != StreamKind::Video || s.still) return AV_FIELD_PROGRESSIVE;
  const AVCodecParameters* parameters = s.stream->codecpar;
  switch (parameters->field_order) {
    case AV_FIELD_TT:
    case AV_FIELD_BB:
    case AV_FIELD_TB:
    case AV_FIELD_BT:
      return parameters->field_order;
    case AV_FIELD_UNKNOWN:
      // Standard-definition DV is always interlaced, bottom field first.
      return parameters->codec_id == AV_CODEC_ID_DVVIDEO && parameters->height <= 576 ? AV_FIELD_BB
                                                                                      : AV_FIELD_PROGRESSIVE;
    default:
      return AV_FIELD_PROGRESSIVE;
  }
}

bool FileSource::ReadVideo(VideoFrame& out) {
  out.subtitles.clear();
  if (!ReadPicture(*m_state, out)) return false;
  const Orientation orientation = m_state->orientation;
  if (!orientation.IsUpright()) {
    // A phone holds its pictures as the sensor saw them and says how they are shown; the
    // consumers get them the way up they are shown.
    out.frame = Reorient(out.frame.get(), orientation);
    if (!out.frame) return m_state->Fail("cannot turn a picture of '" + m_state->path + "' upright");
    if (orientation.Swaps() && out.displayAspect > 0.0) out.displayAspect = 1.0 / out.displayAspect;
  }
  m_state->AttachSubtitles(out);
  return true;
}

bool FileSource::SelectSubtitles(int32_t streamId) {
  State& s = *m_state;
  if (s.kind != StreamKind::Video) return streamId == 0;
  const int index = streamId - 1;
  if (index == s.subtitleIndex) return true;
  if (s.subtitleIndex >= 0) s.format->streams[s.subtitleIndex]->discard = AVDISCARD_ALL;
  s.subtitleIndex = -1;
  s.subtitleCodec.reset();
  s.cues.clear();
  if (streamId == 0) return true;
  if (index < 0 || unsigned(index) >= s.format->nb_streams ||
      s.format->streams[index]->codecpar->codec_type != AVMEDIA_TYPE_SUBTITLE) {
    LogLine("'" + s.path + "' has no subtitle stream " + std::to_string(streamId));
    return false;
  }
  AVStream* stream = s.format->streams[index];
  const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
  if (!decoder) {
    LogLine("no decoder for the " + std::string(avcodec_get_name(stream->codecpar->codec_id)) +
            " subtitles of '" + s.path + "'");
    return false;
  }
  CodecContextPtr codec(avcodec_alloc_context3(decoder));
  if (!codec) {
    LogAvError("avcodec_alloc_context3", AVERROR(ENOMEM), s.path);
    return false;
  }
  int result = avcodec_parameters_to_context(codec.get(), stream->codecpar);
  if (result < 0) {
    LogAvError("avcodec_parameters_to_context (subtitles)", result, s.path);
    return false;
  }
  codec->pkt_timebase = stream->time_base;
  result = avcodec_open2(codec.get(), decoder, nullptr);
  if (result < 0) {
    LogAvError("avcodec_open2 (subtitles)", result, s.path);
    return false;
  }
  s.subtitleCodec = std::move(codec);
  s.subtitleIndex = index;
  stream->discard = AVDISCARD_DEFAULT;
  return true;
}

bool FileSource::ReadPicture(State& s, VideoFrame& out) {
  if (s.kind != StreamKind::Video) return false;
  if (s.still) {
    if (!s.LoadStill()) return false;
    if (s.stillDelivered) return false;
    s.stillDelivered = true;
    out.frame = RefFrame(s.stillFrame.get());
    out.time = 0.0;
    out.displayAspect = s.DisplayAspectOf(s.stillFrame.get());
    return true;
  }
  const double frameSeconds = s.videoInfo.frame_rate > 0 ? 1.0 / s.videoInfo.frame_rate : 0.04;
  for (;;) {
    if (!s.DecodeNext()) {
      // At the end of a seek that passed the last frame, deliver the last one there is.
      if (s.pending) {
        out.frame = std::move(s.pending);
        out.time = s.pendingTime;
        out.displayAspect = s.DisplayAspectOf(out.frame.get());
        s.seekTarget = -1.0;
        return true;
      }
      return false;
    }
    double time = s.FrameTime(s.decoded.get());
    if (time < 0.0) time = s.lastVideoTime + frameSeconds;
    if (s.seekTarget >= 0.0) {
      // Keep the latest frame at or before the target; deliver it once one after it comes.
      if (time <= s.seekTarget + frameSeconds * 0.25) {
        s.pending = RefFrame(s.decoded.get());
        s.pendingTime = time;
        av_frame_unref(s.decoded.get());
        continue;
      }
      s.seekTarget = -1.0;
      if (s.pending) {
        FramePtr next = RefFrame(s.decoded.get());
        av_frame_unref(s.decoded.get());
        out.frame = std::move(s.pending);
        out.time = s.pendingTime;
        out.displayAspect = s.DisplayAspectOf(out.frame.get());
        s.pending = std::move(next);
        s.pendingTime = time;
        s.lastVideoTime = out.time;
        return true;
      }
    }
    if (s.pending) {
      // The frame that ended a seek was held back: it comes first.
      FramePtr next = RefFrame(s.decoded.get());
      av_frame_unref(s.decoded.get());
      out.frame = std::move(s.pending);
      out.time = s.pendingTime;
      s.pending = std::move(next);
      s.pendingTime = time;
    } else {
      out.frame = RefFrame(s.decoded.get());
      out.time = time;
      av_frame_unref(s.decoded.get());
    }
    out.displayAspect = s.DisplayAspectOf(out.frame.get());
    s.lastVideoTime = out.time;
    return true;
  }
}

bool FileSource::ReadAudio(AudioBlock& out) {
  State& s = *m_state;
  if (s.kind != StreamKind::Audio) return false;
  for (;;) {
    if (!s.DecodeNext()) return false;
    AVFrame* frame = s.decoded.get();
    AVChannelLayout inLayout{};
    if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || frame->ch_layout.nb_channels == 0) {
      av_channel_layout_default(&inLayout, std::max(1, frame->ch_layout.nb_channels));
    } else {
      av_channel_layout_copy(&inLayout, &frame->ch_layout);
    }
    if (!s.resampler || s.resamplerFormat != frame->format || s.resamplerRate != frame->sample_rate ||
        av_channel_layout_compare(&s.resamplerLayout, &inLayout) != 0) {
      SwrContext* raw = nullptr;
      AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
      int result = swr_alloc_set_opts2(&raw, &stereo, AV_SAMPLE_FMT_FLT, kAudioRate, &inLayout,
                                       AVSampleFormat(frame->format), frame->sample_rate, 0, nullptr);
      s.resampler.reset(raw);
      const char* failedCall = result < 0 ? "swr_alloc_set_opts2" : "swr_init";
      if (result >= 0) result = swr_init(raw);
      if (result < 0) {
        // No half-made resampler stays behind for the next frame to use.
        s.resampler.reset();
        av_channel_layout_uninit(&inLayout);
        s.lastError = LogAvError(failedCall, result, s.path);
        return false;
      }
      av_channel_layout_uninit(&s.resamplerLayout);
      av_channel_layout_copy(&s.resamplerLayout, &inLayout);
      s.resamplerFormat = frame->format;
      s.resamplerRate = frame->sample_rate;
    }
    av_channel_layout_uninit(&inLayout);

    const double frameTime = s.FrameTime(frame);
    if (s.audioClock < 0.0) s.audioClock = frameTime >= 0.0 ? frameTime : 0.0;
    const int capacity = swr_get_out_samples(s.resampler.get(), frame->nb_samples);
    out.samples.resize(size_t(std::max(capacity, 0)) * kAudioChannels);
    uint8_t* output = reinterpret_cast<uint8_t*>(out.samples.data());
    int produced = swr_convert(s.resampler.get(), &output, capacity,
                               const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
    av_frame_unref(frame);
    if (produced < 0) {
      s.lastError = LogAvError("swr_convert", produced, s.path);
      return false;
    }
    out.samples.resize(size_t(produced) * kAudioChannels);
    out.time = s.audioClock;
    s.audioClock += double(produced) / kAudioRate;
    if (s.seekTarget >= 0.0) {
      const double skip = s.seekTarget - out.time;
      if (skip > 0.0) {
        const size_t drop = std::min(out.SampleCount(), size_t(std::lround(skip * kAudioRate)));
        out.samples.erase(out.samples.begin(), out.samples.begin() + long(drop * kAudioChannels));
        out.time += double(drop) / kAudioRate;
      }
      if (out.samples.empty()) continue;
      s.seekTarget = -1.0;
    }
    if (produced == 0) continue;
    return true;
  }
}

bool FileSource::Seek(double seconds) {
  State& s = *m_state;
  if (seconds < 0.0) seconds = 0.0;
  s.pending.reset();
  s.lastError.clear();
  if (s.still) {
    s.stillDelivered = false;
    return true;
  }
  const int64_t target = int64_t((seconds + s.startOffset) / av_q2d(s.stream->time_base));
  int result = av_seek_frame(s.format.get(), s.streamIndex, target, AVSEEK_FLAG_BACKWARD);
  if (result < 0) {
    // Some files only seek by byte or from the start; fall back to the start and decode on.
    int again = av_seek_frame(s.format.get(), s.streamIndex, 0, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY);
    if (again < 0) {
      s.lastError = LogAvError("av_seek_frame", result, s.path);
      return false;
    }
  }
  avcodec_flush_buffers(s.codec.get());
  if (s.subtitleCodec) avcodec_flush_buffers(s.subtitleCodec.get());
  s.cues.clear();
  s.demuxEnded = false;
  s.decoderEnded = false;
  s.errorsInRow = 0;
  s.decodeStart = s.reached = seconds;
  s.cutOff = false;
  s.seekTarget = seconds;
  s.audioClock = -1.0;
  if (s.resampler) s.resampler.reset();
  return true;
}

}  // namespace engines::media
