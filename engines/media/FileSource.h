#pragma once

// FileSource: a video or an audio decoder over one file that FFmpeg reads, the object behind
// the decoder manager's QVDCreate and QADCreate. A photo (JPEG, PNG, BMP, GIF, TIFF ...) is a
// still video source: one picture, its transparent parts laid over black, described as
// kStillSeconds of frames. Owned through the engine handle space; read by one consumer thread at
// a time (see MediaSource).
//
// A damaged file is read as far as it can be trusted: damage in the first second of decoding
// (from the start or from a seek) is passed over, as a player would; damage later on, or a
// stream that ends more than 1 s (or 2 % of its length) before the length the file declares,
// fails the read with "cannot read '<file>' past <time>: <what>". A photo is decoded when it
// is opened; one that is damaged anywhere (a cut-off JPEG) does not open: "the picture of
// '<file>' is damaged: <what>".

#include <memory>
#include <string>

#include "engines/media/FrameConvert.h"
#include "engines/media/MediaSource.h"

namespace engines::media {

// How long a still picture is shown when nobody says otherwise.
constexpr double kStillSeconds = 5.0;

enum class StreamKind { Video, Audio };

// How a photo is decoded: a JPEG larger than a frame at a scale of 1/2^lowres, the decoder
// refusing more than maxPixels as the file declares them. A photo over its cap is refused,
// tooLarge, with its size in `refusal`.
struct StillPlan {
  int lowres = 0;
  int64_t maxPixels = 0;
  bool tooLarge = false;
  std::string refusal;
};
StillPlan PlanStill(const std::string& path, AVCodecID codec);
// The width and height a photo file's header declares, read without decoding it (PNG, JPEG,
// GIF, BMP, TIFF's first page). False when the header does not say.
bool PhotoHeaderSize(const std::string& path, int64_t& width, int64_t& height);

// What a photo is decoded to at most. A photo is shown at a disc's frame size at most, but a
// small file may ask for gigabytes of pixels. A JPEG larger than a frame is decoded at the
// smallest of the decoder's scales (1/2, 1/4, 1/8) that still covers a frame, so a camera's
// 100-megapixel photo imports; any other photo larger than this is refused with its size. The
// decoded picture (at most 8 bytes a pixel) and its 32-bit copy stay under 256 MB.
constexpr int kMaxPhotoSide = 16384;
constexpr int64_t kMaxPhotoPixels = int64_t{1} << 24;

// The largest video a source may be: a disc's frame is 720 x 576, and a camera's 8K clip
// (7680 x 4320) is the largest a user brings. A file that says its video is larger is refused
// before anything of it is decoded: one frame of 16000 x 16000 takes gigabytes.
constexpr int kMaxVideoSide = 8192;
constexpr int64_t kMaxVideoPixels = int64_t{1} << 25;

// Opens and probes a file, reading and decoding a bounded part of it: at most kProbeBytes,
// the first kProbeSeconds, and no picture over the video (or photo) cap. On failure logs and
// returns the reason in `error`, and why in `status` (kOpenStatus..., MediaRecords.h).
constexpr int64_t kProbeBytes = 5'000'000;
constexpr int64_t kProbeSeconds = 10;
InputContextPtr OpenInput(const std::string& path, std::string& error, int32_t* status = nullptr);
// The width and height a file declares for its pictures, read without decoding any: a
// photo's header, or a video's container or stream headers. False when nothing says.
bool DeclaredPictureSize(const std::string& path, int64_t& width, int64_t& height);
bool IsStillPicture(const AVFormatContext* context);
// The stream of `type` (video or audio) that the program reads of a file opened by OpenInput,
// -1 when it has none. OpenInput chooses one of each (one FFmpeg can decode before one it
// cannot, the default before the others, then the first; a cover picture only when there is
// no other video) and probes no other stream but the subtitles: they stay out of reading.
int ChosenStream(const AVFormatContext* context, AVMediaType type);
// How long the file's pictures and sound last (a photo: kStillSeconds). A subtitle or data
// stream that runs on past them does not count.
double FileDuration(const AVFormatContext* context);
// How the pictures of a video stream are turned to stand upright: a video's display matrix
// (or its "rotate" tag), a photo's EXIF orientation.
Orientation StreamOrientation(const AVFormatContext* context, const AVStream* stream);
// The stream as it is shown: width, height and aspect are those of the upright picture.
TVideoInfo DescribeVideo(const AVFormatContext* context, const AVStream* stream);
TAudioInfo DescribeAudio(const AVFormatContext* context, const AVStream* stream);

struct DecoderOptions {
  int threads = 0;              // decoder threads; 0 = automatic
  int32_t subtitleStreamId = 0;  // subtitle stream whose cues come with the pictures; 0 = none
};

class __attribute__((visibility("default"))) FileSource final : public MediaSource {
 public:
  // Returns nullptr when the file cannot be opened or has no stream of that kind; the reason
  // is logged and stored in `error`, and its kind in `status` (kOpenStatus..., MediaRecords.h).
  static std::shared_ptr<FileSource> Open(const std::string& path, StreamKind kind,
                                          const DecoderOptions& options, std::string& error,
                                          int32_t* status = nullptr);
  ~FileSource() override;

  bool HasVideo() const override;
  bool HasAudio() const override;
  double Duration() const override;
  const TVideoInfo* VideoInfo() const override;
  const TAudioInfo* AudioInfo() const override;
  bool ReadVideo(VideoFrame& out) override;
  bool ReadAudio(AudioBlock& out) override;
  bool Seek(double seconds) override;
  std::string LastError() const override;
  bool SelectSubtitles(int32_t streamId) override;
  // The field order of the video stream (AV_FIELD_PROGRESSIVE when it is not interlaced or
  // does not say; DV, which seldom says, is bottom field first).
  AVFieldOrder FieldOrder() const;

 private:
  struct State;
  explicit FileSource(std::unique_ptr<State> state);
  // The next picture without its subtitles.
  static bool ReadPicture(State& s, VideoFrame& out);
  std::unique_ptr<State> m_state;
};

}  // namespace engines::media
