/*
 * Splits each picture from an inner source into its two fields by running it through an FFmpeg
 * filter graph of buffer, bwdif and buffersink, so the output has one picture per field. ReadVideo
 * alternates between draining the graph's sink and feeding it the next inner picture. Each field
 * it gives out takes the aspect, style and subtitles of the last picture fed in. When the size or
 * pixel format changes, the old graph is flushed and drained before a new one is built for the
 * held picture. Seek drops the graph and all state, and WeaveFields interleaves the rows of two
 * fields into one picture.
 */
#include "engines/media/FieldRate.h"

#include <cmath>
#include <cstring>

#include "engines/media/FileSource.h"
#include "engines/media/LookedSource.h"
#include "engines/media/MediaLog.h"

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

namespace engines::media {
namespace {

// Timestamps go into the filter graph in microseconds.
constexpr AVRational kGraphTimeBase{1, 1000000};

// avfilter_graph_free takes a pointer to the pointer, so this adapter lets a unique_ptr own a
// graph.
struct FilterGraphDeleter {
  void operator()(AVFilterGraph* graph) const { avfilter_graph_free(&graph); }
};

}  // namespace

// Only FileSource and LookedSource report a field order; any other kind of source is treated as
// progressive.
AVFieldOrder SourceFieldOrder(const MediaSource& source) {
  if (const auto* file = dynamic_cast<const FileSource*>(&source)) return file->FieldOrder();
  if (const auto* looked = dynamic_cast<const LookedSource*>(&source)) return looked->FieldOrder();
  return AV_FIELD_PROGRESSIVE;
}

// The deinterlacer of one run of same-sized pictures: buffer -> bwdif -> buffersink.
struct FieldRateSource::Graph {
  std::unique_ptr<AVFilterGraph, FilterGraphDeleter> graph;
  AVFilterContext* source = nullptr;
  AVFilterContext* sink = nullptr;
  // The size and format the graph was built for, which Fits compares each new picture against;
  // format stays -1 until Build runs.
  int width = 0, height = 0, format = -1;
  // Set once the end of input has been sent to the buffer source. After that, EAGAIN from the sink
  // means the graph stalled, and nothing more may be added.
  bool flushed = false;

  bool Fits(const AVFrame* frame) const {
    return frame->width == width && frame->height == height && frame->format == format;
  }

  // False with the reason in `error`.
  bool Build(const AVFrame* frame, AVFieldOrder order, std::string& error) {
    width = frame->width;
    height = frame->height;
    format = frame->format;
    graph.reset(avfilter_graph_alloc());
    if (!graph) {
      error = LogAvError("avfilter_graph_alloc", AVERROR(ENOMEM), "the deinterlacer");
      return false;
    }
    AVRational sar = frame->sample_aspect_ratio;
    // An unknown or invalid sample aspect, such as 0/1, is passed to the buffer source as 1/1.
    if (sar.num <= 0 || sar.den <= 0) sar = {1, 1};
    const char* formatName = av_get_pix_fmt_name(AVPixelFormat(format));
    if (!formatName) {
      error = "the deinterlacer cannot take pictures of pixel format " + std::to_string(format);
      LogLine(error);
      return false;
    }
    // The time base 1/1000000 matches kGraphTimeBase, in which ReadVideo sets each pts. A 720x576
    // yuv420p picture with aspect 16/15 gives
    // "video_size=720x576:pix_fmt=yuv420p:time_base=1/1000000:pixel_aspect=16/15".
    const std::string bufferArguments = "video_size=" + std::to_string(width) + "x" + std::to_string(height) +
                                        ":pix_fmt=" + formatName + ":time_base=1/1000000:pixel_aspect=" +
                                        std::to_string(sar.num) + "/" + std::to_string(sar.den);
    // Pictures that say whether they are interlaced and which field comes first are taken at
    // their word; otherwise every picture is split in the stream's order.
    const std::string deinterlaceArguments =
        frame->interlaced_frame ? "mode=send_field:parity=auto:deint=interlaced"
                                : std::string("mode=send_field:deint=all:parity=") +
                                      (TopFieldShownFirst(order) ? "tff" : "bff");
    AVFilterContext* deinterlacer = nullptr;
    int result = avfilter_graph_create_filter(&source, avfilter_get_by_name("buffer"), "in", bufferArguments.c_str(),
                                              nullptr, graph.get());
    // Each step runs only if the one before it succeeded, and `failed` names the last step tried,
    // so the single error branch below reports the step that failed.
    const char* failed = "avfilter_graph_create_filter (buffer)";
    if (result >= 0) {
      failed = "avfilter_graph_create_filter (bwdif)";
      result = avfilter_graph_create_filter(&deinterlacer, avfilter_get_by_name("bwdif"), "bwdif",
                                            deinterlaceArguments.c_str(), nullptr, graph.get());
    }
    if (result >= 0) {
      failed = "avfilter_graph_create_filter (buffersink)";
      result = avfilter_graph_create_filter(&sink, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr,
                                            graph.get());
    }
    if (result >= 0) {
      failed = "avfilter_link";
      result = avfilter_link(source, 0, deinterlacer, 0);
      if (result >= 0) result = avfilter_link(deinterlacer, 0, sink, 0);
    }
    if (result >= 0) {
      failed = "avfilter_graph_config";
      result = avfilter_graph_config(graph.get(), nullptr);
    }
    if (result < 0) {
      error = LogAvError(failed, result, std::string("a ") + std::to_string(width) + "x" + std::to_string(height) +
                                             " " + formatName + " picture to deinterlace");
      return false;
    }
    return true;
  }
};

FieldRateSource::FieldRateSource(std::shared_ptr<MediaSource> inner, AVFieldOrder order)
    : m_inner(std::move(inner)), m_order(order) {}
FieldRateSource::~FieldRateSource() = default;

bool FieldRateSource::Fail(const std::string& text) {
  m_error = text;
  return false;
}

std::string FieldRateSource::LastError() const { return m_error.empty() ? m_inner->LastError() : m_error; }

bool FieldRateSource::ReadVideo(VideoFrame& out) {
  if (!m_error.empty()) return false;
  for (;;) {
    if (m_graph) {
      FramePtr field = MakeFrame();
      const int result = av_buffersink_get_frame(m_graph->sink, field.get());
      if (result >= 0) {
        const AVRational timeBase = av_buffersink_get_time_base(m_graph->sink);
        out.frame = std::move(field);
        // The sink's pts is turned into seconds; with a time base of 1/1000000, a pts of 40000
        // gives 0.04 s. A field with no pts takes the time of the last picture fed in.
        out.time = out.frame->pts == AV_NOPTS_VALUE ? m_last.time : out.frame->pts * av_q2d(timeBase);
        out.displayAspect = m_last.displayAspect;
        out.style = m_last.style;
        out.subtitles = m_last.subtitles;
        out.frame->interlaced_frame = 0;
        return true;
      }
      // EOF comes only after a flush, once every field is out. The graph is dropped so the next
      // picture, held or newly read, builds a fresh one.
      if (result == AVERROR_EOF) {
        m_graph.reset();
      } else if (result != AVERROR(EAGAIN)) {
        return Fail(LogAvError("av_buffersink_get_frame", result, "the deinterlacer"));
      } else if (m_graph->flushed) {
        return Fail("the deinterlacer stopped before its end");
      }
    }
    VideoFrame next;
    if (m_held) {
      next = std::move(*m_held);
      m_held.reset();
    } else {
      if (m_innerEnded) return false;  // and every field is out
      if (!m_inner->ReadVideo(next)) {
        m_innerEnded = true;
        // An inner error, or an end before any graph was built, ends reading at once. Otherwise
        // the graph is flushed, and the following passes drain its last fields.
        if (!m_inner->LastError().empty() || !m_graph) return false;
        if (!Flush()) return false;
        continue;
      }
    }
    // The graph is flushed once, and the picture is held until EOF resets the graph, so fields of
    // the old size never mix with the new graph.
    if (m_graph && !m_graph->Fits(next.frame.get())) {
      // The pictures changed size or format: the graph gives out what it holds first.
      if (!m_graph->flushed && !Flush()) return false;
      m_held = std::make_unique<VideoFrame>(std::move(next));
      continue;
    }
    if (!m_graph) {
      auto graph = std::make_unique<Graph>();
      std::string error;
      if (!graph->Build(next.frame.get(), m_order, error)) return Fail(error);
      m_graph = std::move(graph);
    }
    // Seconds become graph microseconds: a time of 1.5 s gives pts 1500000.
    next.frame->pts = std::llround(next.time / av_q2d(kGraphTimeBase));
    // KEEP_REF makes the buffer source take its own reference, so `next` still owns its picture.
    const int result = av_buffersrc_add_frame_flags(m_graph->source, next.frame.get(), AV_BUFFERSRC_FLAG_KEEP_REF);
    if (result < 0) return Fail(LogAvError("av_buffersrc_add_frame_flags", result, "the deinterlacer"));
    m_last.time = next.time;
    m_last.displayAspect = next.displayAspect;
    m_last.style = next.style;
    m_last.subtitles = std::move(next.subtitles);
  }
}

// A null frame marks the end of input, after which the graph gives out the fields it still holds.
bool FieldRateSource::Flush() {
  const int result = av_buffersrc_add_frame_flags(m_graph->source, nullptr, 0);
  if (result < 0) return Fail(LogAvError("av_buffersrc_add_frame_flags (end)", result, "the deinterlacer"));
  m_graph->flushed = true;
  return true;
}

// Clears the error as well, so a source that failed can be read again after a seek.
bool FieldRateSource::Seek(double seconds) {
  m_graph.reset();
  m_held.reset();
  m_innerEnded = false;
  m_error.clear();
  return m_inner->Seek(seconds);
}

// Row y of the target comes from the same row of `first` when y's parity matches topFirst. With
// topFirst, rows 0, 2, 4 come from `first`, and with bottom first, rows 1, 3, 5 do. Both fields
// must be full-height pictures in the target's format.
void WeaveFields(const AVFrame* first, const AVFrame* second, AVFrame* target, bool topFirst) {
  const AVPixelFormat format = AVPixelFormat(target->format);
  const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(format);
  const int planes = av_pix_fmt_count_planes(format);
  for (int plane = 0; plane < planes; ++plane) {
    const bool chroma = (plane == 1 || plane == 2) && !(descriptor->flags & AV_PIX_FMT_FLAG_RGB);
    // Only planes 1 and 2 of a non-RGB format are subsampled: a height of 576 with log2_chroma_h 1
    // gives 288 chroma rows. An alpha plane keeps the full height.
    const int rows = AV_CEIL_RSHIFT(target->height, chroma ? descriptor->log2_chroma_h : 0);
    const int bytes = av_image_get_linesize(format, target->width, plane);
    for (int y = 0; y < rows; ++y) {
      const AVFrame* from = ((y % 2 == 0) == topFirst) ? first : second;
      std::memcpy(target->data[plane] + ptrdiff_t(y) * target->linesize[plane],
                  from->data[plane] + ptrdiff_t(y) * from->linesize[plane], size_t(bytes));
    }
  }
}

}  // namespace engines::media
