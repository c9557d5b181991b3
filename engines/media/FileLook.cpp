/*
 * Looks at a file in a process of its own and carries what it found back to the program as bytes.
 * MakeFileLook hooks the engine log into the look's own list, starts reading the file information
 * on a thread beside it, and opens the file first as a video source, then as an audio source, with
 * one decoder thread each. It then serialises the look through Writer in a fixed order, and
 * ReadFileLook reads that same order back through Reader. Values travel as raw in-memory bytes, so
 * both ends must come from one build, which the leading magic checks.
 */
#include "engines/media/FileLook.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <system_error>
#include <thread>

#include "engines/media/FileInfo.h"
#include "engines/media/FileSource.h"
#include "engines/media/MediaCheck.h"
#include "engines/media/MediaLog.h"

extern "C" {
#include <libavutil/common.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

namespace engines::media {
namespace {

// Raised whenever the bytes of a look change.
constexpr char kLookMagic[] = "BWLOOK2";

// A look's log is kept whole, but not without end: a file can make a reader warn at every
// packet.
constexpr size_t kMaxLogLines = 400;
// Points at the look's log only while MakeFileLook has the hook set; while null, CaptureLine drops
// every line.
std::vector<std::string>* g_capturedLog = nullptr;

// Called under the engine log's lock, from any of the look's threads. The look opens the file
// three ways (video, sound, information), and a file none of them can read makes each say the
// same: a line is kept once.
void CaptureLine(const char* line) {
  // The duplicate search is linear, so the cap also bounds each call to at most 400 comparisons.
  if (!g_capturedLog || g_capturedLog->size() >= kMaxLogLines) return;
  const std::string text = line ? line : "";
  if (std::find(g_capturedLog->begin(), g_capturedLog->end(), text) == g_capturedLog->end()) g_capturedLog->push_back(text);
}

// Work done on a thread of its own, or at once when no thread can be made (the look's memory
// bound may refuse a thread's stack).
class Beside {
 public:
  // If no thread can be made, the work runs here on the caller's thread, so once the constructor
  // returns the work is either running or done.
  explicit Beside(std::function<void()> work) {
    try {
      m_thread = std::thread(work);
    } catch (const std::system_error&) {
      work();
    }
  }
  // Joining here means an optional Beside that goes out of scope waits for its work rather than
  // ending the program through a joinable thread's destructor.
  ~Beside() { Join(); }
  void Join() {
    if (m_thread.joinable()) m_thread.join();
  }

 private:
  std::thread m_thread;
};

// Appends values in native byte order; Text writes a uint64_t length followed by that many bytes,
// which is what Reader::Text expects.
class Writer {
 public:
  void Raw(const void* data, size_t size) { m_bytes.append(static_cast<const char*>(data), size); }
  template <typename T>
  void Value(const T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    Raw(&value, sizeof(value));
  }
  void Text(const std::string& text) {
    Value(uint64_t(text.size()));
    Raw(text.data(), text.size());
  }
  std::string& Bytes() { return m_bytes; }

 private:
  std::string m_bytes;
};

class Reader {
 public:
  explicit Reader(const std::string& bytes) : m_bytes(bytes) {}
  bool Raw(void* data, size_t size) {
    // Written as remaining < size so that a huge size cannot overflow m_at + size; a failure is
    // sticky, and every later read fails too.
    if (!m_ok || m_bytes.size() - m_at < size) return m_ok = false;
    std::memcpy(data, m_bytes.data() + m_at, size);
    m_at += size;
    return true;
  }
  template <typename T>
  bool Value(T& value) {
    return Raw(&value, sizeof(value));
  }
  bool Text(std::string& text) {
    uint64_t size = 0;
    // The length prefix is checked against what is left before anything is copied, so a prefix
    // such as 2^60 in a 100-byte answer fails instead of allocating.
    if (!Value(size) || size > m_bytes.size() - m_at) return m_ok = false;
    text.assign(m_bytes, m_at, size);
    m_at += size;
    return true;
  }
  bool Ok() const { return m_ok; }
  bool AtEnd() const { return m_at == m_bytes.size(); }

 private:
  // A reference only: the bytes must outlive the Reader.
  const std::string& m_bytes;
  size_t m_at = 0;
  bool m_ok = true;
};

// What a picture's planes are: how many, which is a palette, the bytes and rows of each.
struct PlaneShape {
  int count = 0;
  bool palette = false;
  int bytes[4] = {};
  int rows[4] = {};
};

// The plane count is the highest component plane plus one. A palette format has two planes, plane
// 1 being 256 four-byte entries in one row. For yuv420p at 1920 x 1080: plane 0 is 1920 bytes x
// 1080 rows, and planes 1 and 2 are 960 bytes x 540 rows. Hardware and bitstream formats are
// refused.
bool ShapeOf(int format, int width, int height, PlaneShape& shape) {
  const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(AVPixelFormat(format));
  if (!descriptor || width <= 0 || height <= 0 || (descriptor->flags & AV_PIX_FMT_FLAG_HWACCEL) ||
      (descriptor->flags & AV_PIX_FMT_FLAG_BITSTREAM))
    return false;
  shape.palette = (descriptor->flags & AV_PIX_FMT_FLAG_PAL) != 0;
  for (int i = 0; i < descriptor->nb_components; ++i) shape.count = std::max(shape.count, descriptor->comp[i].plane + 1);
  if (shape.palette) shape.count = 2;
  for (int plane = 0; plane < shape.count; ++plane) {
    if (shape.palette && plane == 1) {
      shape.bytes[plane] = 4 * 256;
      shape.rows[plane] = 1;
      continue;
    }
    shape.bytes[plane] = av_image_get_linesize(AVPixelFormat(format), width, plane);
    if (shape.bytes[plane] <= 0) return false;
    // Only planes 1 and 2 are subsampled vertically; plane 0 and an alpha plane 3 keep the full
    // height.
    shape.rows[plane] = (plane == 1 || plane == 2) ? AV_CEIL_RSHIFT(height, descriptor->log2_chroma_h) : height;
  }
  return shape.count > 0;
}

// Writes a presence byte, then the frame's description, then each row trimmed to shape.bytes,
// dropping linesize padding; ReadPicture must read the same fields in the same order.
void WritePicture(Writer& out, const VideoFrame& picture) {
  const AVFrame* frame = picture.frame.get();
  PlaneShape shape;
  const bool usable = frame && ShapeOf(frame->format, frame->width, frame->height, shape);
  out.Value(uint8_t(usable ? 1 : 0));
  if (!usable) return;
  out.Value(int32_t(frame->format));
  out.Value(int32_t(frame->width));
  out.Value(int32_t(frame->height));
  out.Value(frame->sample_aspect_ratio);
  out.Value(int32_t(frame->color_range));
  out.Value(int32_t(frame->colorspace));
  out.Value(int32_t(frame->color_primaries));
  out.Value(int32_t(frame->color_trc));
  out.Value(int32_t(frame->chroma_location));
  out.Value(int32_t(frame->interlaced_frame));
  out.Value(int32_t(frame->top_field_first));
  out.Value(int64_t(frame->pts));
  out.Value(picture.time);
  out.Value(picture.displayAspect);
  out.Value(int32_t(picture.style));
  for (int plane = 0; plane < shape.count; ++plane)
    for (int row = 0; row < shape.rows[plane]; ++row)
      out.Raw(frame->data[plane] + ptrdiff_t(row) * frame->linesize[plane], size_t(shape.bytes[plane]));
}

// A presence byte of 0 is a valid answer and leaves `picture` as it was.
bool ReadPicture(Reader& in, VideoFrame& picture) {
  uint8_t present = 0;
  if (!in.Value(present)) return false;
  if (!present) return true;
  int32_t format = 0, width = 0, height = 0, range = 0, space = 0, primaries = 0, transfer = 0, location = 0,
          interlaced = 0, topFirst = 0, style = 0;
  AVRational aspect{};
  int64_t pts = 0;
  double time = 0, displayAspect = 0;
  if (!in.Value(format) || !in.Value(width) || !in.Value(height) || !in.Value(aspect) || !in.Value(range) ||
      !in.Value(space) || !in.Value(primaries) || !in.Value(transfer) || !in.Value(location) ||
      !in.Value(interlaced) || !in.Value(topFirst) || !in.Value(pts) || !in.Value(time) || !in.Value(displayAspect) ||
      !in.Value(style))
    return false;
  // No picture larger than a photo or a video may be, whatever the bytes say.
  if (width > kMaxPhotoSide || height > kMaxPhotoSide || int64_t(width) * height > kMaxVideoPixels) return false;
  // The caps above come before ShapeOf and the allocation, so no answer can make the program
  // allocate a frame larger than a photo or video may be.
  PlaneShape shape;
  if (!ShapeOf(format, width, height, shape)) return false;
  FramePtr frame = MakeFrame();
  if (!frame) return false;
  frame->format = format;
  frame->width = width;
  frame->height = height;
  // The buffer gets its own linesize, which may be wider than shape.bytes, so the rows are copied
  // one at a time.
  if (av_frame_get_buffer(frame.get(), 0) < 0) return false;
  frame->sample_aspect_ratio = aspect;
  frame->color_range = AVColorRange(range);
  frame->colorspace = AVColorSpace(space);
  frame->color_primaries = AVColorPrimaries(primaries);
  frame->color_trc = AVColorTransferCharacteristic(transfer);
  frame->chroma_location = AVChromaLocation(location);
  frame->interlaced_frame = interlaced;
  frame->top_field_first = topFirst;
  frame->pts = pts;
  for (int plane = 0; plane < shape.count; ++plane)
    for (int row = 0; row < shape.rows[plane]; ++row)
      if (!in.Raw(frame->data[plane] + ptrdiff_t(row) * frame->linesize[plane], size_t(shape.bytes[plane])))
        return false;
  picture.frame = std::move(frame);
  picture.time = time;
  picture.displayAspect = displayAspect;
  picture.style = ResizeStyle(style);
  return true;
}

void WriteOpening(Writer& out, const FileLook::Opening& opening) {
  out.Value(opening.status);
  out.Text(opening.error);
  out.Value(opening.duration);
}

bool ReadOpening(Reader& in, FileLook::Opening& opening) {
  return in.Value(opening.status) && in.Text(opening.error) && in.Value(opening.duration);
}

}  // namespace

// The hook is set before any read, so lines from all three reads of the file land in look.log.
std::string MakeFileLook(const std::string& path, uint32_t parts) {
  FileLook look;
  g_capturedLog = &look.log;
  SetLogHook(&CaptureLine);
  // One decoder thread: a decoder's frame threads would each hold a picture of their own, and
  // the pictures are the same on any number of threads.
  DecoderOptions options;
  options.threads = 1;
  // The file information reads the file beside the decoders, on a thread of its own.
  std::optional<Beside> information;
  // The lambda captures look and path by reference; its three fields are written only on that
  // thread until the Join below.
  if (parts & kLookInformation)
    information.emplace([&] { look.informationRead = FileInfoBytes(path, look.information, look.informationError); });
  {
    std::string error;
    int32_t status = kOpenStatusFailed;
    std::shared_ptr<FileSource> video = FileSource::Open(path, StreamKind::Video, options, error, &status);
    look.videoOpening.status = video ? 0 : status;
    look.videoOpening.error = error;
    if (video) {
      look.video = *video->VideoInfo();
      look.videoOpening.duration = video->Duration();
      look.fieldOrder = video->FieldOrder();
      // A picture the decoder failed to deliver is cleared so that no partial frame is serialised.
      if (!video->ReadVideo(look.picture)) {
        look.picture = VideoFrame{};
        look.pictureError = video->LastError();
      }
    }
  }
  {
    std::string error;
    int32_t status = kOpenStatusFailed;
    std::shared_ptr<FileSource> audio = FileSource::Open(path, StreamKind::Audio, options, error, &status);
    look.audioOpening.status = audio ? 0 : status;
    look.audioOpening.error = error;
    if (audio) {
      look.audio = *audio->AudioInfo();
      look.audioOpening.duration = audio->Duration();
    }
  }
  if (look.videoOpening.status == kOpenStatusPictureTooLarge || look.videoOpening.status == kOpenStatusVideoTooLarge)
    look.declaredSizeKnown = DeclaredPictureSize(path, look.declaredWidth, look.declaredHeight);
  // Join must come before the hook is removed and before the information fields are written,
  // because the information thread may still be logging and filling them.
  if (information) information->Join();
  SetLogHook(nullptr);
  g_capturedLog = nullptr;

  Writer out;
  // The picture's bytes and a little more: the look is written once, not moved as it grows.
  PlaneShape shape;
  size_t pictureBytes = 0;
  // For yuv420p at 1920 x 1080 this gives 2073600 + 2 x 518400 = 3110400 bytes, plus 64 KiB for
  // everything else.
  if (const AVFrame* frame = look.picture.frame.get(); frame && ShapeOf(frame->format, frame->width, frame->height, shape))
    for (int plane = 0; plane < shape.count; ++plane) pictureBytes += size_t(shape.bytes[plane]) * size_t(shape.rows[plane]);
  out.Bytes().reserve(pictureBytes + 64 * 1024);
  // sizeof includes the terminating zero, so 8 bytes are written and compared.
  out.Raw(kLookMagic, sizeof(kLookMagic));
  WriteOpening(out, look.videoOpening);
  WriteOpening(out, look.audioOpening);
  out.Value(look.video);
  out.Value(look.fieldOrder);
  out.Value(look.audio);
  WritePicture(out, look.picture);
  out.Text(look.pictureError);
  out.Value(uint8_t(look.informationRead ? 1 : 0));
  out.Text(look.information);
  out.Text(look.informationError);
  out.Value(uint8_t(look.declaredSizeKnown ? 1 : 0));
  out.Value(look.declaredWidth);
  out.Value(look.declaredHeight);
  out.Value(uint64_t(look.log.size()));
  for (const std::string& line : look.log) out.Text(line);
  return std::move(out.Bytes());
}

bool ReadFileLook(const std::string& bytes, FileLook& look, std::string& error) {
  Reader in(bytes);
  char magic[sizeof(kLookMagic)] = {};
  if (!in.Raw(magic, sizeof(magic)) || std::memcmp(magic, kLookMagic, sizeof(magic)) != 0) {
    error = "the look was made by a check program of another build";
    return false;
  }
  uint8_t informationRead = 0, sizeKnown = 0;
  uint64_t lines = 0;
  // Reading stops at the first failure; lines is checked against the cap before the log is
  // resized, so a bad count cannot allocate without bound. On false, look may already hold the
  // fields read so far.
  const bool read = ReadOpening(in, look.videoOpening) && ReadOpening(in, look.audioOpening) && in.Value(look.video) &&
                    in.Value(look.fieldOrder) && in.Value(look.audio) && ReadPicture(in, look.picture) &&
                    in.Text(look.pictureError) && in.Value(informationRead) && in.Text(look.information) &&
                    in.Text(look.informationError) && in.Value(sizeKnown) && in.Value(look.declaredWidth) &&
                    in.Value(look.declaredHeight) && in.Value(lines) && lines <= kMaxLogLines;
  if (!read) {
    error = "the look's answer does not hold a look";
    return false;
  }
  look.informationRead = informationRead != 0;
  look.declaredSizeKnown = sizeKnown != 0;
  look.log.resize(size_t(lines));
  // A short line stops the loop; Ok() is then false and is caught below.
  for (std::string& line : look.log)
    if (!in.Text(line)) break;
  // Leftover bytes are refused as well: the answer must end exactly where the look does.
  if (!in.Ok() || !in.AtEnd()) {
    error = "the look's answer does not hold a look";
    return false;
  }
  return true;
}

}  // namespace engines::media
