// FFmpeg's functions as the media engines call them, each forwarding to the real function,
// which AvFunction finds (opening its library) on the first call. They are hidden (this
// library is built with hidden visibility): each library or program that links it has its
// own, and none of them stands in for FFmpeg's functions seen from FFmpeg's libraries or from
// anyone else.
//
// The functions that free, close or unreference (called from destructors and at close) never
// throw and open no library: with their library not open there is nothing of it to release,
// and nothing at all with a null object.
//
// A function the engines begin to use is added here, with the declaration of its header; a
// release function goes through Releaser.

#include "engines/media/AvLibraries.h"

#include <atomic>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavformat/avformat.h>
#include <libavutil/avstring.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/display.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libavutil/pixdesc.h>
#include <libavutil/rational.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

using engines::media::AvLibrary;

namespace {

// The real function behind the forwarding function `Forward`, found once.
template <auto Forward>
auto Real(AvLibrary library, const char* name) {
  // The function-local static is initialized once per instantiation, that is, once per forwarding
  // function, and C++ makes that initialization thread-safe. library and name are read only on
  // that first call, so each Forward must always pass the same pair, as each single call site
  // below does. decltype(Forward) is the pointer type of the forwarding function, whose signature
  // is FFmpeg's own declaration, so the cast gives the real function exactly that type.
  static const auto real = reinterpret_cast<decltype(Forward)>(engines::media::AvFunction(library, name));
  return real;
}

// The real release function (free, close, unref) behind `Forward`, or null when there is
// nothing it could release: its library is not open, so nothing of it exists. Never throws, so
// that the destructors and the close that call these never end the process; it opens nothing,
// so that a library that cannot be used is not tried again for a release.
template <auto Forward>
auto Releaser(AvLibrary library, const char* name) noexcept {
  using Function = decltype(Forward);
  // There is one cache per release function. It is an atomic rather than a static initializer so
  // that a null result is not fixed for good.
  static std::atomic<Function> found{nullptr};
  Function real = found.load(std::memory_order_acquire);
  if (!real) {
    // A null result leaves found empty, so a later release, made after the library has been
    // opened, looks again and can find it.
    real = reinterpret_cast<Function>(engines::media::AvReleaseFunction(library, name));
    // Only a found function is stored, so the cache never holds a null that would hide a library
    // opened later.
    if (real) found.store(real, std::memory_order_release);
  }
  // Callers test this result and skip the release when it is null.
  return real;
}

}  // namespace

extern "C" {

// libavutil
int av_channel_layout_compare(const AVChannelLayout* chl, const AVChannelLayout* chl1) {
  // Each forwarding function has FFmpeg's name and signature, so the engines' calls land here. The
  // template argument is this very function, the string is the symbol looked up in the named
  // library, and the arguments pass through unchanged.
  return Real<&av_channel_layout_compare>(AvLibrary::Util, "av_channel_layout_compare")(chl, chl1);
}
// The real function's result, including any negative error code, is returned as it is.
int av_channel_layout_copy(AVChannelLayout* dst, const AVChannelLayout* src) {
  return Real<&av_channel_layout_copy>(AvLibrary::Util, "av_channel_layout_copy")(dst, src);
}
void av_channel_layout_default(AVChannelLayout* ch_layout, int nb_channels) {
  Real<&av_channel_layout_default>(AvLibrary::Util, "av_channel_layout_default")(ch_layout, nb_channels);
}
// The null check comes before Releaser, so uninitializing nothing neither looks anything up nor
// touches the library.
void av_channel_layout_uninit(AVChannelLayout* channel_layout) {
  if (!channel_layout) return;
  if (auto real = Releaser<&av_channel_layout_uninit>(AvLibrary::Util, "av_channel_layout_uninit")) real(channel_layout);
}
// The AVRational is returned by value, just as the real function returns it.
AVRational av_d2q(double d, int max) { return Real<&av_d2q>(AvLibrary::Util, "av_d2q")(d, max); }
// av_dict_free takes the dictionary's address. A null address, or an address holding a null
// dictionary, returns before any lookup.
void av_dict_free(AVDictionary** m) {
  if (!m || !*m) return;
  if (auto real = Releaser<&av_dict_free>(AvLibrary::Util, "av_dict_free")) real(m);
}
// This is a plain Real lookup, so unlike the release functions, its first call may be the one that
// opens libavutil.
AVDictionaryEntry* av_dict_get(const AVDictionary* m, const char* key, const AVDictionaryEntry* prev, int flags) {
  return Real<&av_dict_get>(AvLibrary::Util, "av_dict_get")(m, key, prev, flags);
}
// av_dict_set can allocate the dictionary into *pm; that allocation is later released through
// av_dict_free above.
int av_dict_set(AVDictionary** pm, const char* key, const char* value, int flags) {
  return Real<&av_dict_set>(AvLibrary::Util, "av_dict_set")(pm, key, value, flags);
}
int av_dict_set_int(AVDictionary** pm, const char* key, int64_t value, int flags) {
  return Real<&av_dict_set_int>(AvLibrary::Util, "av_dict_set_int")(pm, key, value, flags);
}
// The nine-element matrix parameter decays to a pointer, both here and in the real function, so
// the array is passed as received.
double av_display_rotation_get(const int32_t matrix[9]) {
  return Real<&av_display_rotation_get>(AvLibrary::Util, "av_display_rotation_get")(matrix);
}
// Allocation goes through Real, so a frame can only exist once libavutil is open. That is what
// lets av_frame_free skip the release when the library is not open.
AVFrame* av_frame_alloc(void) { return Real<&av_frame_alloc>(AvLibrary::Util, "av_frame_alloc")(); }
int av_frame_apply_cropping(AVFrame* frame, int flags) {
  return Real<&av_frame_apply_cropping>(AvLibrary::Util, "av_frame_apply_cropping")(frame, flags);
}
AVFrame* av_frame_clone(const AVFrame* src) { return Real<&av_frame_clone>(AvLibrary::Util, "av_frame_clone")(src); }
int av_frame_copy_props(AVFrame* dst, const AVFrame* src) {
  return Real<&av_frame_copy_props>(AvLibrary::Util, "av_frame_copy_props")(dst, src);
}
// Both the address and the frame it holds are checked. The real av_frame_free sets *frame to null,
// so freeing the same pointer again stops here.
void av_frame_free(AVFrame** frame) {
  if (!frame || !*frame) return;
  if (auto real = Releaser<&av_frame_free>(AvLibrary::Util, "av_frame_free")) real(frame);
}
int av_frame_get_buffer(AVFrame* frame, int align) {
  return Real<&av_frame_get_buffer>(AvLibrary::Util, "av_frame_get_buffer")(frame, align);
}
void av_frame_remove_side_data(AVFrame* frame, enum AVFrameSideDataType type) {
  Real<&av_frame_remove_side_data>(AvLibrary::Util, "av_frame_remove_side_data")(frame, type);
}
// Unref takes the frame itself rather than its address, so only a null frame is checked; a frame
// that holds nothing still reaches the real function.
void av_frame_unref(AVFrame* frame) {
  if (!frame) return;
  if (auto real = Releaser<&av_frame_unref>(AvLibrary::Util, "av_frame_unref")) real(frame);
}
// av_free takes the pointer itself, so only null is checked.
void av_free(void* ptr) {
  if (!ptr) return;
  if (auto real = Releaser<&av_free>(AvLibrary::Util, "av_free")) real(ptr);
}
// av_freep's void* is really the address of a pointer. It is read as void** to see whether
// anything is there, and the real av_freep then frees the memory and sets that pointer to null.
void av_freep(void* ptr) {
  if (!ptr || !*static_cast<void**>(ptr)) return;
  if (auto real = Releaser<&av_freep>(AvLibrary::Util, "av_freep")) real(ptr);
}
// Memory from here must be released through av_free or av_freep above, which reach the same
// libavutil.
void* av_malloc(size_t size) { return Real<&av_malloc>(AvLibrary::Util, "av_malloc")(size); }
int av_get_bits_per_pixel(const AVPixFmtDescriptor* pixdesc) {
  return Real<&av_get_bits_per_pixel>(AvLibrary::Util, "av_get_bits_per_pixel")(pixdesc);
}
int av_match_list(const char* name, const char* list, char separator) {
  return Real<&av_match_list>(AvLibrary::Util, "av_match_list")(name, list, separator);
}
// The limit is set inside the loaded libavutil and applies to the allocations it makes.
void av_max_alloc(size_t max) { Real<&av_max_alloc>(AvLibrary::Util, "av_max_alloc")(max); }
int av_get_bytes_per_sample(enum AVSampleFormat sample_fmt) {
  return Real<&av_get_bytes_per_sample>(AvLibrary::Util, "av_get_bytes_per_sample")(sample_fmt);
}
const char* av_get_pix_fmt_name(enum AVPixelFormat pix_fmt) {
  return Real<&av_get_pix_fmt_name>(AvLibrary::Util, "av_get_pix_fmt_name")(pix_fmt);
}
void av_image_copy_plane(uint8_t* dst, int dst_linesize, const uint8_t* src, int src_linesize, int bytewidth,
                         int height) {
  Real<&av_image_copy_plane>(AvLibrary::Util, "av_image_copy_plane")(dst, dst_linesize, src, src_linesize, bytewidth,
                                                                     height);
}
int av_image_fill_black(uint8_t* dst_data[4], const ptrdiff_t dst_linesize[4], enum AVPixelFormat pix_fmt,
                        enum AVColorRange range, int width, int height) {
  return Real<&av_image_fill_black>(AvLibrary::Util, "av_image_fill_black")(dst_data, dst_linesize, pix_fmt, range,
                                                                            width, height);
}
void av_image_fill_max_pixsteps(int max_pixsteps[4], int max_pixstep_comps[4], const AVPixFmtDescriptor* pixdesc) {
  Real<&av_image_fill_max_pixsteps>(AvLibrary::Util, "av_image_fill_max_pixsteps")(max_pixsteps, max_pixstep_comps,
                                                                                   pixdesc);
}
int av_image_get_linesize(enum AVPixelFormat pix_fmt, int width, int plane) {
  return Real<&av_image_get_linesize>(AvLibrary::Util, "av_image_get_linesize")(pix_fmt, width, plane);
}
// The va_list is forwarded as the caller received it, and the real function writes at most
// line_size bytes into line.
int av_log_format_line2(void* ptr, int level, const char* fmt, va_list vl, char* line, int line_size,
                        int* print_prefix) {
  return Real<&av_log_format_line2>(AvLibrary::Util, "av_log_format_line2")(ptr, level, fmt, vl, line, line_size,
                                                                            print_prefix);
}
// Installing the callback is itself a Real call, so it opens libavutil if that is not already
// open.
void av_log_set_callback(void (*callback)(void*, int, const char*, va_list)) {
  Real<&av_log_set_callback>(AvLibrary::Util, "av_log_set_callback")(callback);
}
int av_pix_fmt_count_planes(enum AVPixelFormat pix_fmt) {
  return Real<&av_pix_fmt_count_planes>(AvLibrary::Util, "av_pix_fmt_count_planes")(pix_fmt);
}
const AVPixFmtDescriptor* av_pix_fmt_desc_get(enum AVPixelFormat pix_fmt) {
  return Real<&av_pix_fmt_desc_get>(AvLibrary::Util, "av_pix_fmt_desc_get")(pix_fmt);
}
int av_reduce(int* dst_num, int* dst_den, int64_t num, int64_t den, int64_t max) {
  return Real<&av_reduce>(AvLibrary::Util, "av_reduce")(dst_num, dst_den, num, den, max);
}
int av_samples_set_silence(uint8_t** audio_data, int offset, int nb_samples, int nb_channels,
                           enum AVSampleFormat sample_fmt) {
  return Real<&av_samples_set_silence>(AvLibrary::Util, "av_samples_set_silence")(audio_data, offset, nb_samples,
                                                                                  nb_channels, sample_fmt);
}
// The real function writes the message into errbuf, at most errbuf_size bytes; the returned int
// passes straight through.
int av_strerror(int errnum, char* errbuf, size_t errbuf_size) {
  return Real<&av_strerror>(AvLibrary::Util, "av_strerror")(errnum, errbuf, errbuf_size);
}

// libavcodec
AVPacket* av_packet_alloc(void) { return Real<&av_packet_alloc>(AvLibrary::Codec, "av_packet_alloc")(); }
int av_new_packet(AVPacket* pkt, int size) {
  return Real<&av_new_packet>(AvLibrary::Codec, "av_new_packet")(pkt, size);
}
int av_packet_copy_props(AVPacket* dst, const AVPacket* src) {
  return Real<&av_packet_copy_props>(AvLibrary::Codec, "av_packet_copy_props")(dst, src);
}
// The real av_packet_free sets *pkt to null, so a second free of the same packet returns at this
// guard.
void av_packet_free(AVPacket** pkt) {
  if (!pkt || !*pkt) return;
  if (auto real = Releaser<&av_packet_free>(AvLibrary::Codec, "av_packet_free")) real(pkt);
}
void av_packet_move_ref(AVPacket* dst, AVPacket* src) {
  Real<&av_packet_move_ref>(AvLibrary::Codec, "av_packet_move_ref")(dst, src);
}
void av_packet_rescale_ts(AVPacket* pkt, AVRational tb_src, AVRational tb_dst) {
  Real<&av_packet_rescale_ts>(AvLibrary::Codec, "av_packet_rescale_ts")(pkt, tb_src, tb_dst);
}
// As with av_frame_unref, only the packet pointer itself is checked.
void av_packet_unref(AVPacket* pkt) {
  if (!pkt) return;
  if (auto real = Releaser<&av_packet_unref>(AvLibrary::Codec, "av_packet_unref")) real(pkt);
}
// A context allocated here is released through avcodec_free_context below.
AVCodecContext* avcodec_alloc_context3(const AVCodec* codec) {
  return Real<&avcodec_alloc_context3>(AvLibrary::Codec, "avcodec_alloc_context3")(codec);
}
int avcodec_decode_subtitle2(AVCodecContext* avctx, AVSubtitle* sub, int* got_sub_ptr, AVPacket* avpkt) {
  return Real<&avcodec_decode_subtitle2>(AvLibrary::Codec, "avcodec_decode_subtitle2")(avctx, sub, got_sub_ptr, avpkt);
}
const AVCodec* avcodec_find_decoder(enum AVCodecID id) {
  return Real<&avcodec_find_decoder>(AvLibrary::Codec, "avcodec_find_decoder")(id);
}
const AVCodec* avcodec_find_encoder(enum AVCodecID id) {
  return Real<&avcodec_find_encoder>(AvLibrary::Codec, "avcodec_find_encoder")(id);
}
void avcodec_flush_buffers(AVCodecContext* avctx) {
  Real<&avcodec_flush_buffers>(AvLibrary::Codec, "avcodec_flush_buffers")(avctx);
}
// Both the address and the context are checked, so freeing a context that was never allocated does
// not look up libavcodec.
void avcodec_free_context(AVCodecContext** avctx) {
  if (!avctx || !*avctx) return;
  if (auto real = Releaser<&avcodec_free_context>(AvLibrary::Codec, "avcodec_free_context")) real(avctx);
}
// The returned name is a string owned by libavcodec, not allocated for the caller.
const char* avcodec_get_name(enum AVCodecID id) {
  return Real<&avcodec_get_name>(AvLibrary::Codec, "avcodec_get_name")(id);
}
int avcodec_open2(AVCodecContext* avctx, const AVCodec* codec, AVDictionary** options) {
  return Real<&avcodec_open2>(AvLibrary::Codec, "avcodec_open2")(avctx, codec, options);
}
int avcodec_parameters_from_context(AVCodecParameters* par, const AVCodecContext* codec) {
  return Real<&avcodec_parameters_from_context>(AvLibrary::Codec, "avcodec_parameters_from_context")(par, codec);
}
int avcodec_parameters_to_context(AVCodecContext* codec, const AVCodecParameters* par) {
  return Real<&avcodec_parameters_to_context>(AvLibrary::Codec, "avcodec_parameters_to_context")(codec, par);
}
int avcodec_receive_frame(AVCodecContext* avctx, AVFrame* frame) {
  return Real<&avcodec_receive_frame>(AvLibrary::Codec, "avcodec_receive_frame")(avctx, frame);
}
int avcodec_receive_packet(AVCodecContext* avctx, AVPacket* avpkt) {
  return Real<&avcodec_receive_packet>(AvLibrary::Codec, "avcodec_receive_packet")(avctx, avpkt);
}
int avcodec_send_frame(AVCodecContext* avctx, const AVFrame* frame) {
  return Real<&avcodec_send_frame>(AvLibrary::Codec, "avcodec_send_frame")(avctx, frame);
}
int avcodec_send_packet(AVCodecContext* avctx, const AVPacket* avpkt) {
  return Real<&avcodec_send_packet>(AvLibrary::Codec, "avcodec_send_packet")(avctx, avpkt);
}
// avsubtitle_free takes the subtitle structure itself, so only null is checked. With libavcodec
// not open, no decoded subtitle of it exists.
void avsubtitle_free(AVSubtitle* sub) {
  if (!sub) return;
  if (auto real = Releaser<&avsubtitle_free>(AvLibrary::Codec, "avsubtitle_free")) real(sub);
}

// libavformat
const AVInputFormat* av_find_input_format(const char* short_name) {
  // From here the symbols are looked up in libavformat.
  return Real<&av_find_input_format>(AvLibrary::Format, "av_find_input_format")(short_name);
}
int av_find_best_stream(AVFormatContext* ic, enum AVMediaType type, int wanted_stream_nb, int related_stream,
                        const AVCodec** decoder_ret, int flags) {
  return Real<&av_find_best_stream>(AvLibrary::Format, "av_find_best_stream")(ic, type, wanted_stream_nb,
                                                                              related_stream, decoder_ret, flags);
}
AVRational av_guess_sample_aspect_ratio(AVFormatContext* format, AVStream* stream, AVFrame* frame) {
  return Real<&av_guess_sample_aspect_ratio>(AvLibrary::Format, "av_guess_sample_aspect_ratio")(format, stream, frame);
}
int av_probe_input_buffer2(AVIOContext* pb, const AVInputFormat** fmt, const char* url, void* logctx,
                           unsigned int offset, unsigned int max_probe_size) {
  return Real<&av_probe_input_buffer2>(AvLibrary::Format, "av_probe_input_buffer2")(pb, fmt, url, logctx, offset,
                                                                                    max_probe_size);
}
int av_interleaved_write_frame(AVFormatContext* s, AVPacket* pkt) {
  return Real<&av_interleaved_write_frame>(AvLibrary::Format, "av_interleaved_write_frame")(s, pkt);
}
int av_read_frame(AVFormatContext* s, AVPacket* pkt) {
  return Real<&av_read_frame>(AvLibrary::Format, "av_read_frame")(s, pkt);
}
int av_seek_frame(AVFormatContext* s, int stream_index, int64_t timestamp, int flags) {
  return Real<&av_seek_frame>(AvLibrary::Format, "av_seek_frame")(s, stream_index, timestamp, flags);
}
uint8_t* av_stream_get_side_data(const AVStream* stream, enum AVPacketSideDataType type, size_t* size) {
  return Real<&av_stream_get_side_data>(AvLibrary::Format, "av_stream_get_side_data")(stream, type, size);
}
uint8_t* av_stream_new_side_data(AVStream* stream, enum AVPacketSideDataType type, size_t size) {
  return Real<&av_stream_new_side_data>(AvLibrary::Format, "av_stream_new_side_data")(stream, type, size);
}
int av_write_trailer(AVFormatContext* s) { return Real<&av_write_trailer>(AvLibrary::Format, "av_write_trailer")(s); }
AVFormatContext* avformat_alloc_context(void) {
  return Real<&avformat_alloc_context>(AvLibrary::Format, "avformat_alloc_context")();
}
int avformat_alloc_output_context2(AVFormatContext** ctx, const AVOutputFormat* oformat, const char* format_name,
                                   const char* filename) {
  return Real<&avformat_alloc_output_context2>(AvLibrary::Format, "avformat_alloc_output_context2")(
      ctx, oformat, format_name, filename);
}
// avformat_close_input sets *s to null, so closing twice stops at the guard.
void avformat_close_input(AVFormatContext** s) {
  if (!s || !*s) return;
  if (auto real = Releaser<&avformat_close_input>(AvLibrary::Format, "avformat_close_input")) real(s);
}
int avformat_find_stream_info(AVFormatContext* ic, AVDictionary** options) {
  return Real<&avformat_find_stream_info>(AvLibrary::Format, "avformat_find_stream_info")(ic, options);
}
// avformat_free_context takes the context itself, unlike avformat_close_input, which takes its
// address.
void avformat_free_context(AVFormatContext* s) {
  if (!s) return;
  if (auto real = Releaser<&avformat_free_context>(AvLibrary::Format, "avformat_free_context")) real(s);
}
AVStream* avformat_new_stream(AVFormatContext* s, const AVCodec* c) {
  return Real<&avformat_new_stream>(AvLibrary::Format, "avformat_new_stream")(s, c);
}
// On failure, the real function frees a context that it allocated and sets *ps to null.
int avformat_open_input(AVFormatContext** ps, const char* url, const AVInputFormat* fmt, AVDictionary** options) {
  return Real<&avformat_open_input>(AvLibrary::Format, "avformat_open_input")(ps, url, fmt, options);
}
int avformat_write_header(AVFormatContext* s, AVDictionary** options) {
  return Real<&avformat_write_header>(AvLibrary::Format, "avformat_write_header")(s, options);
}
// avio_closep is the one release function with a result. It is 0 both when there is nothing to
// close and when libavformat is not open, so a release that had nothing to do reads as success.
int avio_closep(AVIOContext** s) {
  if (!s || !*s) return 0;
  auto real = Releaser<&avio_closep>(AvLibrary::Format, "avio_closep");
  return real ? real(s) : 0;
}
// The read, write and seek callbacks are handed to libavformat as they are, and it is libavformat
// that later calls them with opaque.
AVIOContext* avio_alloc_context(unsigned char* buffer, int buffer_size, int write_flag, void* opaque,
                                int (*read_packet)(void* opaque, uint8_t* buf, int buf_size),
                                int (*write_packet)(void* opaque, uint8_t* buf, int buf_size),
                                int64_t (*seek)(void* opaque, int64_t offset, int whence)) {
  return Real<&avio_alloc_context>(AvLibrary::Format, "avio_alloc_context")(buffer, buffer_size, write_flag, opaque,
                                                                            read_packet, write_packet, seek);
}
// Only an existing context reaches the lookup, as with every release function here.
void avio_context_free(AVIOContext** s) {
  if (!s || !*s) return;
  if (auto real = Releaser<&avio_context_free>(AvLibrary::Format, "avio_context_free")) real(s);
}
int avio_feof(AVIOContext* s) { return Real<&avio_feof>(AvLibrary::Format, "avio_feof")(s); }
void avio_flush(AVIOContext* s) { Real<&avio_flush>(AvLibrary::Format, "avio_flush")(s); }
int avio_open2(AVIOContext** s, const char* url, int flags, const AVIOInterruptCB* int_cb, AVDictionary** options) {
  return Real<&avio_open2>(AvLibrary::Format, "avio_open2")(s, url, flags, int_cb, options);
}
int64_t avio_seek(AVIOContext* s, int64_t offset, int whence) {
  return Real<&avio_seek>(AvLibrary::Format, "avio_seek")(s, offset, whence);
}

// libswscale
void sws_freeContext(struct SwsContext* swsContext) {
  // From here the symbols are looked up in libswscale. sws_freeContext takes the context itself,
  // so only null is checked.
  if (!swsContext) return;
  if (auto real = Releaser<&sws_freeContext>(AvLibrary::Scale, "sws_freeContext")) real(swsContext);
}
// sws_getCachedContext may free the context it is given and return a new one. That free happens
// inside libswscale, not through sws_freeContext above.
struct SwsContext* sws_getCachedContext(struct SwsContext* context, int srcW, int srcH, enum AVPixelFormat srcFormat,
                                        int dstW, int dstH, enum AVPixelFormat dstFormat, int flags,
                                        SwsFilter* srcFilter, SwsFilter* dstFilter, const double* param) {
  return Real<&sws_getCachedContext>(AvLibrary::Scale, "sws_getCachedContext")(
      context, srcW, srcH, srcFormat, dstW, dstH, dstFormat, flags, srcFilter, dstFilter, param);
}
struct SwsContext* sws_getContext(int srcW, int srcH, enum AVPixelFormat srcFormat, int dstW, int dstH,
                                  enum AVPixelFormat dstFormat, int flags, SwsFilter* srcFilter, SwsFilter* dstFilter,
                                  const double* param) {
  return Real<&sws_getContext>(AvLibrary::Scale, "sws_getContext")(srcW, srcH, srcFormat, dstW, dstH, dstFormat, flags,
                                                                   srcFilter, dstFilter, param);
}
int sws_scale(struct SwsContext* c, const uint8_t* const srcSlice[], const int srcStride[], int srcSliceY,
              int srcSliceH, uint8_t* const dst[], const int dstStride[]) {
  return Real<&sws_scale>(AvLibrary::Scale, "sws_scale")(c, srcSlice, srcStride, srcSliceY, srcSliceH, dst, dstStride);
}

// libswresample
int swr_alloc_set_opts2(struct SwrContext** ps, AVChannelLayout* out_ch_layout, enum AVSampleFormat out_sample_fmt,
                        int out_sample_rate, AVChannelLayout* in_ch_layout, enum AVSampleFormat in_sample_fmt,
                        int in_sample_rate, int log_offset, void* log_ctx) {
  // The symbols here are looked up in libswresample. The real function allocates the context into
  // *ps, and that context is released through swr_free below.
  return Real<&swr_alloc_set_opts2>(AvLibrary::Resample, "swr_alloc_set_opts2")(
      ps, out_ch_layout, out_sample_fmt, out_sample_rate, in_ch_layout, in_sample_fmt, in_sample_rate, log_offset,
      log_ctx);
}
int swr_convert(struct SwrContext* s, uint8_t** out, int out_count, const uint8_t** in, int in_count) {
  return Real<&swr_convert>(AvLibrary::Resample, "swr_convert")(s, out, out_count, in, in_count);
}
// The real swr_free sets *s to null, so the guard makes a second call return at once.
void swr_free(struct SwrContext** s) {
  if (!s || !*s) return;
  if (auto real = Releaser<&swr_free>(AvLibrary::Resample, "swr_free")) real(s);
}
int swr_get_out_samples(struct SwrContext* s, int in_samples) {
  return Real<&swr_get_out_samples>(AvLibrary::Resample, "swr_get_out_samples")(s, in_samples);
}
// swr_init's result, 0 or a negative error code, is returned as it is.
int swr_init(struct SwrContext* s) { return Real<&swr_init>(AvLibrary::Resample, "swr_init")(s); }

// libavfilter
int av_buffersink_get_frame(AVFilterContext* ctx, AVFrame* frame) {
  // The symbols here are looked up in libavfilter, using the same lookup-once pattern as the other
  // libraries.
  return Real<&av_buffersink_get_frame>(AvLibrary::Filter, "av_buffersink_get_frame")(ctx, frame);
}
AVRational av_buffersink_get_time_base(const AVFilterContext* ctx) {
  return Real<&av_buffersink_get_time_base>(AvLibrary::Filter, "av_buffersink_get_time_base")(ctx);
}
int av_buffersrc_add_frame_flags(AVFilterContext* buffer_src, AVFrame* frame, int flags) {
  return Real<&av_buffersrc_add_frame_flags>(AvLibrary::Filter, "av_buffersrc_add_frame_flags")(buffer_src, frame,
                                                                                                flags);
}
const AVFilter* avfilter_get_by_name(const char* name) {
  return Real<&avfilter_get_by_name>(AvLibrary::Filter, "avfilter_get_by_name")(name);
}
AVFilterGraph* avfilter_graph_alloc(void) {
  return Real<&avfilter_graph_alloc>(AvLibrary::Filter, "avfilter_graph_alloc")();
}
int avfilter_graph_config(AVFilterGraph* graphctx, void* log_ctx) {
  return Real<&avfilter_graph_config>(AvLibrary::Filter, "avfilter_graph_config")(graphctx, log_ctx);
}
int avfilter_graph_create_filter(AVFilterContext** filt_ctx, const AVFilter* filt, const char* name, const char* args,
                                 void* opaque, AVFilterGraph* graph_ctx) {
  return Real<&avfilter_graph_create_filter>(AvLibrary::Filter, "avfilter_graph_create_filter")(
      filt_ctx, filt, name, args, opaque, graph_ctx);
}
// Freeing the graph releases the filter contexts that avfilter_graph_create_filter made in it, so
// those contexts have no release function of their own here.
void avfilter_graph_free(AVFilterGraph** graph) {
  if (!graph || !*graph) return;
  if (auto real = Releaser<&avfilter_graph_free>(AvLibrary::Filter, "avfilter_graph_free")) real(graph);
}
// Pads are numbered from 0 on each side.
int avfilter_link(AVFilterContext* src, unsigned srcpad, AVFilterContext* dst, unsigned dstpad) {
  return Real<&avfilter_link>(AvLibrary::Filter, "avfilter_link")(src, srcpad, dst, dstpad);
}

}  // extern "C"
