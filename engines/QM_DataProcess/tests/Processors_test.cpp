/*
 * These tests drive the video and audio processors through their exported PC functions, with a
 * registered MediaSource whose single BGRA picture has a distinct, computable colour at every
 * pixel, so each effect's output can be predicted exactly from Source(). A test registers a source
 * and creates a processor on that handle. It then applies one setting, reads a frame through
 * Lookup<MediaSource> on the processor handle and compares it with a formula. Fixture ties the two
 * handles' lifetimes together, and snapshot tests write BMP or JPEG files into folders named after
 * the process id and inspect their bytes. The subtitle tests use a second source, CueSource, and
 * Inspect measures where its grey picture was drawn over.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "engines/QM_DataProcess/DataProcessApi.h"
#include "engines/media/FrameConvert.h"
#include "engines/media/MediaSource.h"

using namespace engines::media;

namespace {

// Small enough to check every pixel. The four rows give two odd and two even lines, which the
// deinterlace cases need.
constexpr int kWidth = 8, kHeight = 4;

// Channels are int rather than byte so that expected formulas can go below 0 or above 255 before
// Clamp without wrapping.
struct Pixel {
  int b, g, r;
  bool operator==(const Pixel&) const = default;
};
// Lets gtest print a mismatching pixel as (b,g,r).
std::ostream& operator<<(std::ostream& out, const Pixel& p) { return out << "(" << p.b << "," << p.g << "," << p.r << ")"; }

// The known picture: every pixel different by position.
Pixel Source(int x, int y) { return {20 + 10 * y, 60 + 10 * x, 200 - 20 * y}; }

// A source of one known BGRA picture, and of a short tone.
class KnownSource final : public MediaSource {
 public:
  bool HasVideo() const override { return true; }
  bool HasAudio() const override { return true; }
  double Duration() const override { return 1.0; }
  const TVideoInfo* VideoInfo() const override { return &m_video; }
  const TAudioInfo* AudioInfo() const override { return &m_audio; }
  // Each call builds a fresh frame and always returns true, so the source never ends. Rows are
  // addressed through linesize because a row may be padded beyond kWidth * 4 bytes.
  bool ReadVideo(VideoFrame& out) override {
    out.frame = MakeBlackFrame(AV_PIX_FMT_BGRA, kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        uint8_t* p = out.frame->data[0] + y * out.frame->linesize[0] + x * 4;
        const Pixel s = Source(x, y);
        // Alpha is 255 so the picture is fully opaque wherever it is blended.
        p[0] = uint8_t(s.b), p[1] = uint8_t(s.g), p[2] = uint8_t(s.r), p[3] = 255;
      }
    out.time = 0.0;
    // Passed through unchanged; the square-pixel snapshot test sets it per case.
    out.displayAspect = displayAspect;
    return true;
  }
  bool ReadAudio(AudioBlock& out) override {
    // Two stereo pairs. Doubled by volume 200, 0.5 reaches exactly 1.0 and 0.8 would reach 1.6,
    // which shows the clipping.
    out.samples = {0.5f, -0.5f, 0.8f, -0.8f};
    return true;
  }
  bool Seek(double) override { return true; }
  std::string LastError() const override { return {}; }
  // The shown frame is kept in m_shown and ShownPicture hands it back; this lets a snapshot take
  // the picture on screen rather than the last one read.
  void PictureShown(const VideoFrame& frame) override { m_shown.Set(frame.frame.get()); }
  FramePtr ShownPicture() const override { return m_shown.Get(); }

  double displayAspect = 0.0;  // 0: square pixels
  // Describes the source as a photo `scale` times the size of the picture it delivers, as a
  // large JPEG decoded at a reduced scale is.
  void DescribeAsReducedPhoto(int scale) {
    // With scale 4 the declared size is 32 x 16 while ReadVideo still delivers 8 x 4. The
    // still-picture flag makes the processor treat the source as a photo.
    m_video.Width = kWidth * scale, m_video.Height = kHeight * scale;
    m_video.dwCapsFlag = kCapsStillPicture;
  }

 private:
  ShownPictureSlot m_shown;
  // Width and Height start equal to the delivered picture, which PCGetVideoInfo reports in the
  // no-op test.
  TVideoInfo m_video{kWidth, kHeight, 25.0, 25, 2, 1, 0, 32, 0};
  TAudioInfo m_audio{48000, 2, 16, 192000, 1.0, 0, 0};
};

// Members are initialised in order, so the source is registered before the processor is made from
// its handle. The destructor reverses that order.
struct Fixture {
  EngineHandle source = engines::RegisterObject(std::make_shared<KnownSource>());
  EngineHandle processor = PCCreateVideoProcessor(source, 0, -1.0);
  ~Fixture() {
    PCDestroyVideoProcessor(processor);
    engines::UnregisterObject(source);
  }
  // A failed read is recorded but not fatal; the caller then gets an empty frame.
  VideoFrame Read() {
    VideoFrame frame;
    EXPECT_TRUE(engines::Lookup<MediaSource>(processor)->ReadVideo(frame));
    return frame;
  }
};

// Assumes a BGRA frame of 4 bytes per pixel and ignores alpha.
Pixel At(const VideoFrame& frame, int x, int y) {
  const uint8_t* p = frame.frame->data[0] + y * frame.frame->linesize[0] + x * 4;
  return {p[0], p[1], p[2]};
}

// The weights 77 + 150 + 29 sum to 256, and the +128 rounds the shift. For Source(0,0) =
// (20,60,200): 15400 + 9000 + 580 + 128 = 25108, and 25108 >> 8 = 98.
int Luma(const Pixel& p) { return (p.r * 77 + p.g * 150 + p.b * 29 + 128) >> 8; }
int Clamp(int v) { return std::clamp(v, 0, 255); }

struct EffectCase {
  const char* name;
  std::function<void(EngineHandle)> apply;
  std::function<Pixel(int x, int y)> expected;  // the output pixel at (x, y)
};

TEST(VideoProcessor, EveryEffectChangesKnownPixels) {
  // (a + b + 1) / 2 rounds halves up, e.g. 30 and 45 give 38.
  auto avg = [](Pixel a, Pixel b) { return Pixel{(a.b + b.b + 1) / 2, (a.g + b.g + 1) / 2, (a.r + b.r + 1) / 2}; };
  // Expected values follow each setting. Brightness 50 adds 64 per channel. Contrast 50 doubles
  // the distance from 128, so b = 20 becomes 2*20 - 128 = -88, clamped to 0. Deinterlace 1 maps
  // rows 0,2 to 1,3 via y | 1, and mode 2 maps rows 1,3 to 0,2 via y & ~1. Mode 3 copies row 1
  // into row 0 and averages rows 1 and 3 into row 2. Mode 4 averages rows 0 and 2 into row 1 and
  // copies row 2 into row 3.
  const std::vector<EffectCase> cases = {
      {"none", [](EngineHandle) {}, Source},
      {"brightness +50", [](EngineHandle h) { PCSetVideoBrightness(h, 50); },
       [](int x, int y) { Pixel s = Source(x, y); return Pixel{Clamp(s.b + 64), Clamp(s.g + 64), Clamp(s.r + 64)}; }},
      {"contrast -100 flattens to grey", [](EngineHandle h) { PCSetContrast(h, -100); },
       [](int, int) { return Pixel{128, 128, 128}; }},
      {"contrast +50 doubles around grey", [](EngineHandle h) { PCSetContrast(h, 50); },
       [](int x, int y) { Pixel s = Source(x, y); return Pixel{Clamp(2 * s.b - 128), Clamp(2 * s.g - 128), Clamp(2 * s.r - 128)}; }},
      {"saturation -100", [](EngineHandle h) { PCSetVideoSaturation(h, -100); },
       [](int x, int y) { int l = Luma(Source(x, y)); return Pixel{l, l, l}; }},
      {"gray", [](EngineHandle h) { PCSetExFilterFlag(h, 1); },
       [](int x, int y) { int l = Luma(Source(x, y)); return Pixel{l, l, l}; }},
      {"negative", [](EngineHandle h) { PCSetExFilterFlag(h, 4); },
       [](int x, int y) { Pixel s = Source(x, y); return Pixel{255 - s.b, 255 - s.g, 255 - s.r}; }},
      {"old film", [](EngineHandle h) { PCSetExFilterFlag(h, 32); },
       [](int x, int y) { int l = Luma(Source(x, y)); return Pixel{Clamp(l - 20), Clamp(l + 20), Clamp(l + 40)}; }},
      {"flip horizontal", [](EngineHandle h) { PCSetFlipFlag(h, 1); },
       [](int x, int y) { return Source(kWidth - 1 - x, y); }},
      {"flip both", [](EngineHandle h) { PCSetFlipFlag(h, 3); },
       [](int x, int y) { return Source(kWidth - 1 - x, kHeight - 1 - y); }},
      {"repeat odd lines", [](EngineHandle h) { PCSetVideoDeintelace(h, 1); },
       [](int x, int y) { return Source(x, y | 1); }},
      {"repeat even lines", [](EngineHandle h) { PCSetVideoDeintelace(h, 2); },
       [](int x, int y) { return Source(x, y & ~1); }},
      {"odd lines interpolated", [](EngineHandle h) { PCSetVideoDeintelace(h, 3); },
       [&](int x, int y) { return y == 2 ? avg(Source(x, 1), Source(x, 3)) : Source(x, y == 0 ? 1 : y); }},
      {"even lines interpolated", [](EngineHandle h) { PCSetVideoDeintelace(h, 4); },
       [&](int x, int y) { return y == 1 ? avg(Source(x, 0), Source(x, 2)) : Source(x, y == 3 ? 2 : y); }},
  };
  for (const EffectCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh Fixture per case keeps one case's setting from carrying into the next.
    Fixture f;
    c.apply(f.processor);
    const VideoFrame frame = f.Read();
    // The width is checked before every pixel is read, since a cropped or resized frame would make
    // At read the wrong place.
    ASSERT_EQ(frame.frame->width, kWidth);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) ASSERT_EQ(At(frame, x, y), c.expected(x, y)) << "at " << x << "," << y;
  }
}

// The emboss output must be grey at every pixel (b = g = r). Inside the picture it is 128 plus the
// down-right neighbour's luma minus the up-left one's. At (3,1) that is Source(4,2) with luma 111
// and Source(2,0) with luma 109, giving 130.
TEST(VideoProcessor, EmbossLeavesGreyReliefOfEdges) {
  Fixture f;
  PCSetExFilterFlag(f.processor, 2);
  const VideoFrame frame = f.Read();
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const Pixel p = At(frame, x, y);
      EXPECT_EQ(p.b, p.g);
      EXPECT_EQ(p.g, p.r);
    }
  // Inside, the relief is the difference of the diagonal neighbours' luma.
  EXPECT_EQ(At(frame, 3, 1).r, Clamp(128 + Luma(Source(4, 2)) - Luma(Source(2, 0))));
}

TEST(VideoProcessor, CropKeepsThePixelShapeAndCarriesTheResizeStyle) {
  Fixture f;
  // RECT is left, top, right, bottom, so this keeps columns 2 to 5 and rows 1 to 2, a 4 x 2
  // picture.
  const RECT crop{2, 1, 6, 3};
  PCSetCropRectEx(f.processor, &crop, 4);
  const VideoFrame frame = f.Read();
  ASSERT_EQ(frame.frame->width, 4);
  ASSERT_EQ(frame.frame->height, 2);
  EXPECT_EQ(At(frame, 0, 0), Source(2, 1));
  EXPECT_EQ(At(frame, 3, 1), Source(5, 2));
  // The 4 x 2 result at square pixels has aspect 4 / 2 = 2.0. The 4 passed with the crop comes
  // back as ResizeStyle::LetterBox on the frame.
  EXPECT_NEAR(frame.displayAspect, 2.0, 1e-9);
  EXPECT_EQ(frame.style, ResizeStyle::LetterBox);
  // A rectangle too small to show anything, or none, gives the whole picture.
  const RECT none{0, 0, 0, 0};
  // An empty rectangle clears the crop.
  PCSetCropRect(f.processor, &none);
  EXPECT_EQ(f.Read().frame->width, kWidth);
}

// A photo decoded at a reduced scale is cropped where its crop, set in the photo's own pixels,
// says: the crop follows the picture delivered.
TEST(VideoProcessor, AReducedPhotoIsCroppedInItsOwnPixels) {
  // The source now declares 32 x 16. The crop {8,4,24,12} in those pixels divided by 4 is
  // {2,1,6,3} in the delivered 8 x 4 picture, the same region as in the crop test.
  Fixture f;
  engines::Lookup<KnownSource>(f.source)->DescribeAsReducedPhoto(4);
  const RECT crop{8, 4, 24, 12};
  PCSetCropRect(f.processor, &crop);
  const VideoFrame frame = f.Read();
  ASSERT_EQ(frame.frame->width, 4);
  ASSERT_EQ(frame.frame->height, 2);
  EXPECT_EQ(At(frame, 0, 0), Source(2, 1));
  EXPECT_EQ(At(frame, 3, 1), Source(5, 2));
}

TEST(VideoProcessor, WatermarkIsBlendedInItsRectangle) {
  struct Case {
    int opacity;
    uint8_t alpha;
    Pixel (*expected)(Pixel);
  };
  // A 2x2 green picture, bottom-up as a DIB is by default.
  BitmapInfoHeader header{40, 2, 2, 1, 32, 0, 0, 0, 0, 0, 0};
  // At opacity 50 the watermark weighs 127 and the source 128 out of 255, plus 127 to round. At
  // Source(1,1) = (30,70,180) the expected pixel is (15,162,90).
  for (const Case& c : {Case{100, 255, [](Pixel) { return Pixel{0, 255, 0}; }},
                        Case{50, 255, [](Pixel s) { return Pixel{(s.b * 128 + 127) / 255, (255 * 127 + s.g * 128 + 127) / 255, (s.r * 128 + 127) / 255}; }},
                        Case{100, 0, [](Pixel) { return Pixel{0, 255, 0}; }}}) {  // no alpha at all: opaque
    SCOPED_TRACE(c.opacity);
    Fixture f;
    // Four green BGRA pixels, each with the case's alpha.
    const uint8_t bits[16] = {0, 255, 0, c.alpha, 0, 255, 0, c.alpha, 0, 255, 0, c.alpha, 0, 255, 0, c.alpha};
    // Unit rectangle over the left half and top half: columns 0 to 3 and rows 0 to 1 of the 8 x 4
    // picture. (1,1) falls inside it and (4,2) outside.
    const TUnitRect rect{0.0f, 0.0f, 0.5f, 0.5f};
    PCSetUserWatermarkImage(f.processor, &header, bits, &rect, c.opacity);
    const VideoFrame frame = f.Read();
    EXPECT_EQ(At(frame, 1, 1), c.expected(Source(1, 1)));
    EXPECT_EQ(At(frame, 4, 2), Source(4, 2));  // outside the rectangle
    // A null image removes the watermark, so the next read gives the plain source again.
    PCSetUserWatermarkImage(f.processor, nullptr, nullptr, nullptr, 100);
    EXPECT_EQ(At(f.Read(), 1, 1), Source(1, 1));
  }
}

TEST(VideoProcessor, SnapshotOfTheLastPicture) {
  Fixture f;
  // The process id keeps parallel test runs from sharing a folder.
  const auto folder = std::filesystem::path(BRANTWELL_TEST_BIN_DIR) / ("snapshots-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::u16string bmp = (folder / "shot.bmp").u16string(), jpg = (folder / "shot.jpg").u16string();
  // Nothing shown yet: the processor reads its first picture for the snapshot.
  ASSERT_EQ(PCSaveSnapshot(f.processor, bmp.c_str(), 0, 0), 1);
  f.Read();
  // Third argument 0 writes BMP and 1 writes JPEG, as the checked file signatures show: "BM" and
  // the JPEG start marker FF D8.
  ASSERT_EQ(PCSaveSnapshot(f.processor, bmp.c_str(), 0, 0), 1);
  ASSERT_EQ(PCSaveSnapshot(f.processor, jpg.c_str(), 1, 0), 1);
  std::ifstream b(folder / "shot.bmp", std::ios::binary), j(folder / "shot.jpg", std::ios::binary);
  char head[2] = {};
  b.read(head, 2);
  EXPECT_EQ(std::string(head, 2), "BM");
  j.read(head, 2);
  EXPECT_EQ(uint8_t(head[0]), 0xFF);
  EXPECT_EQ(uint8_t(head[1]), 0xD8);
  std::filesystem::remove_all(folder);
}

// A picture of pixels twice as wide as high (an anamorphic clip) is saved as it is seen: twice
// as wide, as high as it is; its crop keeps that shape.
TEST(VideoProcessor, SnapshotsAreSavedWithSquarePixels) {
  const auto folder = std::filesystem::path(BRANTWELL_TEST_BIN_DIR) / ("square-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  // BMP width and height are 32-bit little-endian fields at bytes 18 and 22. The height is
  // negative for a top-down bitmap, hence abs.
  auto bmpSize = [](const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    char header[26] = {};
    in.read(header, sizeof header);
    int32_t width = 0, height = 0;
    std::memcpy(&width, header + 18, 4);
    std::memcpy(&height, header + 22, 4);
    return std::pair<int, int>(width, std::abs(height));
  };
  struct Case {
    double aspect;
    RECT crop;
    std::pair<int, int> saved;
  };
  // The saved width is the height times the pixel shape. Aspect 4.0 on an 8 x 4 picture means
  // pixels 2 wide per 1 high, so 8 x 4 is saved as 16 x 4. Aspect 2.0 is already square, giving 8
  // x 4. A 4 x 4 crop of the 2:1 pixels is saved as 8 x 4.
  for (const Case& c : {Case{4.0, {0, 0, 0, 0}, {16, 4}}, Case{kWidth / double(kHeight), {0, 0, 0, 0}, {8, 4}},
                        Case{4.0, {0, 0, 4, 4}, {8, 4}}}) {
    Fixture f;
    engines::Lookup<KnownSource>(f.source)->displayAspect = c.aspect;
    PCSetCropRect(f.processor, &c.crop);
    f.Read();
    const auto shot = folder / "shot.bmp";
    ASSERT_EQ(PCSaveSnapshot(f.processor, shot.u16string().c_str(), 0, 0), 1);
    EXPECT_EQ(bmpSize(shot), c.saved) << c.aspect;
  }
  std::filesystem::remove_all(folder);
}

// One colour as a BGRA picture of the known size.
VideoFrame Solid(uint8_t b, uint8_t g, uint8_t r) {
  VideoFrame frame;
  frame.frame = MakeBlackFrame(AV_PIX_FMT_BGRA, kWidth, kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      uint8_t* p = frame.frame->data[0] + y * frame.frame->linesize[0] + x * 4;
      p[0] = b, p[1] = g, p[2] = r, p[3] = 255;
    }
  return frame;
}

// The first pixel of a 24-bit BMP file.
Pixel FirstBmpPixel(const std::filesystem::path& file) {
  // The uniform Solid pictures make the first stored pixel the same whether the file is stored
  // bottom-up or top-down.
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // {-1,-1,-1} matches no real pixel, so a missing or short file fails the comparison.
  if (bytes.size() < 58) return {-1, -1, -1};
  uint32_t offset = 0;
  // Bytes 10 to 13 of a BMP hold the offset of the pixel data.
  std::memcpy(&offset, bytes.data() + 10, 4);
  if (offset + 3 > bytes.size()) return {-1, -1, -1};
  return {uint8_t(bytes[offset]), uint8_t(bytes[offset + 1]), uint8_t(bytes[offset + 2])};
}

// A player reads a few pictures ahead of the one on screen; the snapshot is the one on screen,
// whether the player reads the processor or (a title) the processor's source itself.
TEST(VideoProcessor, SnapshotOfThePictureOnScreen) {
  const auto folder = std::filesystem::path(BRANTWELL_TEST_BIN_DIR) / ("onscreen-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const auto shot = folder / "shot.bmp";
  auto snapshot = [&](EngineHandle processor) {
    std::filesystem::remove(shot);
    EXPECT_EQ(PCSaveSnapshot(processor, shot.u16string().c_str(), 0, 0), 1);
    return FirstBmpPixel(shot);
  };
  {
    SCOPED_TRACE("the source's player");
    // Only the source reports a shown picture. The processor's snapshot takes that one, blue,
    // rather than reading a picture of its own.
    Fixture f;
    engines::Lookup<MediaSource>(f.source)->PictureShown(Solid(200, 0, 0));
    EXPECT_EQ(snapshot(f.processor), (Pixel{200, 0, 0}));
  }
  {
    SCOPED_TRACE("the processor's player");
    Fixture f;
    // Three reads put the processor ahead of the picture marked as shown between them. The
    // snapshot must still be that red picture, not the latest read.
    f.Read();
    f.Read();
    const auto processor = engines::Lookup<MediaSource>(f.processor);
    processor->PictureShown(Solid(0, 0, 200));
    f.Read();
    EXPECT_EQ(snapshot(f.processor), (Pixel{0, 0, 200}));
    // What the processor's own player shows wins over its source's.
    engines::Lookup<MediaSource>(f.source)->PictureShown(Solid(0, 200, 0));
    EXPECT_EQ(snapshot(f.processor), (Pixel{0, 0, 200}));
  }
  std::filesystem::remove_all(folder);
}

TEST(Processors, HandlesThatAreNoProcessorAreNoOps) {
  // Handle 0 is no processor. Creation gives 0, setters do nothing, and getters give 0 or nullptr.
  EXPECT_EQ(PCCreateVideoProcessor(0, 0, -1.0), 0u);
  EXPECT_EQ(PCCreateAudioProcessor(0, 0, -1.0), 0u);
  PCSetVideoBrightness(0, 50);
  PCSetFlipFlag(0, 3);
  PCSetCropRectEx(0, nullptr, 1);
  PCSetVolum(0, 10);
  PCDestroyVideoProcessor(0);
  EXPECT_EQ(PCSaveSnapshot(0, u"x.bmp", 0, 0), 0);
  EXPECT_EQ(PCGetVideoInfo(0), nullptr);
  Fixture f;
  PCSetVolum(f.processor, 10);  // a video processor has no volume; nothing happens
  PCDestroyAudioProcessor(f.processor);  // nor is it destroyed as an audio one
  ASSERT_NE(PCGetVideoInfo(f.processor), nullptr);
  EXPECT_EQ(PCGetVideoInfo(f.processor)->Width, kWidth);  // the source's information
}

TEST(AudioProcessor, VolumeScalesAndClips) {
  // This test has no Fixture because it needs an audio processor.
  EngineHandle source = engines::RegisterObject(std::make_shared<KnownSource>());
  EngineHandle processor = PCCreateAudioProcessor(source, 0, -1.0);
  ASSERT_NE(processor, 0u);
  auto audio = engines::Lookup<MediaSource>(processor);
  struct Case {
    int volume;
    std::vector<float> expected;
  };
  for (const Case& c : {Case{100, {0.5f, -0.5f, 0.8f, -0.8f}}, Case{50, {0.25f, -0.25f, 0.4f, -0.4f}},
                        Case{0, {0, 0, 0, 0}}, Case{200, {1.0f, -1.0f, 1.0f, -1.0f}}}) {
    // Each ReadAudio gets fresh samples from the source, so volumes do not compound. Volume 200
    // doubles and clips to +-1, e.g. 0.8 * 2 = 1.6 becomes 1.0.
    PCSetVolum(processor, c.volume);
    AudioBlock block;
    ASSERT_TRUE(audio->ReadAudio(block));
    for (size_t i = 0; i < c.expected.size(); ++i) EXPECT_FLOAT_EQ(block.samples[i], c.expected[i]) << c.volume;
  }
  // The looked-up reference is released before the processor handle is destroyed.
  audio.reset();
  PCDestroyAudioProcessor(processor);
  engines::UnregisterObject(source);
}


// A 320x240 grey picture that comes with one subtitle cue, and notes which subtitle stream
// it was asked for.
class CueSource final : public MediaSource {
 public:
  static constexpr int kW = 320, kH = 240;
  // The same cue is attached to every frame. Tests fill it in before registering the source.
  std::shared_ptr<SubtitleCue> cue = std::make_shared<SubtitleCue>();
  // Stays -1 until the processor calls SelectSubtitles.
  int32_t selected = -1;

  bool HasVideo() const override { return true; }
  bool HasAudio() const override { return false; }
  double Duration() const override { return 1.0; }
  const TVideoInfo* VideoInfo() const override { return &m_video; }
  const TAudioInfo* AudioInfo() const override { return &m_audio; }
  bool ReadVideo(VideoFrame& out) override {
    out.frame = MakeBlackFrame(AV_PIX_FMT_BGRA, kW, kH);
    // Every byte is set to 128, alpha included, so an undrawn pixel reads (128,128,128) in
    // Inspect.
    for (int y = 0; y < kH; ++y) std::memset(out.frame->data[0] + y * out.frame->linesize[0], 128, kW * 4);
    out.time = 0.2;
    out.subtitles = {cue};
    return true;
  }
  bool ReadAudio(AudioBlock&) override { return false; }
  bool Seek(double) override { return true; }
  std::string LastError() const override { return {}; }
  // Records the requested stream and accepts any id.
  bool SelectSubtitles(int32_t streamId) override {
    selected = streamId;
    return true;
  }

 private:
  TVideoInfo m_video{kW, kH, 25.0, 25, 4, 3, 0, 32, 0};
  TAudioInfo m_audio{};
};

// Where the picture differs from the grey it started as, and the reddest and whitest pixels.
struct Drawn {
  // The bounds start inverted so the first differing pixel sets all four; right stays -1 when
  // nothing was drawn.
  int left = CueSource::kW, top = CueSource::kH, right = -1, bottom = -1;
  int maxRed = 0;    // r - max(g, b)
  int maxWhite = 0;  // min(r, g, b)
  bool Any() const { return right >= 0; }
};

// Scans every pixel and skips exact grey, so any change, however faint, widens the box.
Drawn Inspect(const VideoFrame& frame) {
  Drawn d;
  for (int y = 0; y < frame.frame->height; ++y)
    for (int x = 0; x < frame.frame->width; ++x) {
      const Pixel p = At(frame, x, y);
      if (p == Pixel{128, 128, 128}) continue;
      d.left = std::min(d.left, x), d.top = std::min(d.top, y);
      d.right = std::max(d.right, x), d.bottom = std::max(d.bottom, y);
      d.maxRed = std::max(d.maxRed, p.r - std::max(p.g, p.b));
      d.maxWhite = std::max(d.maxWhite, std::min({p.r, p.g, p.b}));
    }
  return d;
}

TSubtitleStyleRecord UserStyle(uint32_t colour, int left, int top) {
  // Value-initialising the record zeroes it, so the copied font name stays zero-terminated as long
  // as it is shorter than the field.
  TSubtitleStyleRecord record{};
  record.streamId = 3;
  const std::u16string font = u"DejaVu Sans";
  std::copy(font.begin(), font.end(), record.fontName);
  record.fontSize = 18;
  record.styleFlags = 1;
  record.colour = colour;
  record.left = left;
  record.top = top;
  return record;
}

TEST(VideoProcessor, SubtitleTextInItsOwnOrTheUsersStyle) {
  auto source = std::make_shared<CueSource>();
  source->cue->text = "Subtitle text";
  const EngineHandle handle = engines::RegisterObject(source);
  const EngineHandle processor = PCCreateVideoProcessor(handle, 0, -1.0);
  auto read = [&] {
    VideoFrame frame;
    EXPECT_TRUE(engines::Lookup<MediaSource>(processor)->ReadVideo(frame));
    EXPECT_TRUE(frame.subtitles.empty()) << "the processor's pictures carry their subtitles drawn";
    return Inspect(frame);
  };

  // With no style set, the processor selects stream 0 and draws nothing.
  Drawn none = read();
  EXPECT_FALSE(none.Any()) << "no style: no subtitles";
  EXPECT_EQ(source->selected, 0);

  // The stream's own style: white, centred near the bottom.
  TSubtitleStyleRecord own{};
  own.streamId = 3;
  // ownStyle -1 asks for the stream's own style; the processor then selects stream 3.
  own.ownStyle = -1;
  PCSetUserSubPicture(processor, &own, 100);
  Drawn centred = read();
  EXPECT_EQ(source->selected, 3);
  ASSERT_TRUE(centred.Any());
  EXPECT_GT(centred.top, CueSource::kH / 2);
  EXPECT_NEAR((centred.left + centred.right) / 2, CueSource::kW / 2, 12);
  EXPECT_GT(centred.maxWhite, 240);

  // The user's: red (COLORREF 0x0000FF), its top left corner where the user put it.
  TSubtitleStyleRecord red = UserStyle(0x0000FF, 40, 60);
  PCSetUserSubPicture(processor, &red, 100);
  Drawn placed = read();
  ASSERT_TRUE(placed.Any());
  EXPECT_NEAR(placed.left, 40, 4);
  EXPECT_NEAR(placed.top, 60, 8);
  EXPECT_LT(placed.bottom, 60 + 40);
  EXPECT_GT(placed.maxRed, 200);
  // The user's red text must not also bring white pixels: min(r,g,b) stays at or below the grey
  // 128.
  EXPECT_LE(placed.maxWhite, 128) << "no white text in the user's red style";

  // Opacity scales the whole; none draws nothing; a nil record removes the subtitles.
  PCSetUserSubPicture(processor, &red, 50);
  Drawn half = read();
  EXPECT_GT(half.maxRed, 40);
  EXPECT_LT(half.maxRed, placed.maxRed - 40);
  PCSetUserSubPicture(processor, &red, 0);
  EXPECT_FALSE(read().Any());
  PCSetUserSubPicture(processor, nullptr, 0);
  EXPECT_FALSE(read().Any());
  EXPECT_EQ(source->selected, 0);

  PCDestroyVideoProcessor(processor);
  engines::UnregisterObject(handle);
}

TEST(VideoProcessor, SubtitlePictureAtItsPlaceOrTheUsers) {
  auto source = std::make_shared<CueSource>();
  // A 16x8 opaque blue block at (100, 50) of a 640x480 canvas: (50, 25) of the 320x240 picture.
  source->cue->left = 100, source->cue->top = 50, source->cue->width = 16, source->cue->height = 8;
  source->cue->canvasWidth = 640, source->cue->canvasHeight = 480;
  // Opaque blue in BGRA.
  for (int i = 0; i < 16 * 8; ++i) source->cue->bgra.insert(source->cue->bgra.end(), {255, 0, 0, 255});
  const EngineHandle handle = engines::RegisterObject(source);
  const EngineHandle processor = PCCreateVideoProcessor(handle, 0, -1.0);
  auto read = [&] {
    VideoFrame frame;
    EXPECT_TRUE(engines::Lookup<MediaSource>(processor)->ReadVideo(frame));
    return Inspect(frame);
  };
  const struct {
    bool user;
    int left, top;
  } cases[] = {{false, 50, 25}, {true, 200, 150}};
  for (const auto& c : cases) {
    // In the user case the block's top left goes to the user's 200,150 in picture pixels, and its
    // size is still scaled from the canvas.
    TSubtitleStyleRecord record = c.user ? UserStyle(0xFFFFFF, 200, 150) : TSubtitleStyleRecord{};
    record.streamId = 2;
    if (!c.user) record.ownStyle = -1;
    PCSetUserSubPicture(processor, &record, 100);
    const Drawn d = read();
    EXPECT_EQ(d.left, c.left) << (c.user ? "user's place" : "own place");
    EXPECT_EQ(d.top, c.top);
    EXPECT_EQ(d.right, c.left + 7) << "scaled from the canvas to the picture";
    EXPECT_EQ(d.bottom, c.top + 3);
  }
  PCDestroyVideoProcessor(processor);
  engines::UnregisterObject(handle);
}

}  // namespace
