// The bounds of a PNG's compressed parts, on small files built here: picture streams that run on
// past their pixels (plain, interlaced, split over chunks, an animation's frames), streams that
// end where they should, and the compressed text and colour profile a decoder is spared.

#include "platform/gdi/PngBounds.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/PictureReader.h"
#include "platform/testing/PngFiles.h"

using namespace platform::picture;

namespace {

using Bytes = platform::testing::PngBytes;
using platform::testing::AppendBig32;
using platform::testing::BytesOf;
using platform::testing::Deflate;
using platform::testing::PngFile;
using platform::testing::RgbRows;

uint32_t ReadBig32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// How many bytes a zlib stream inflates to.
uint64_t Inflated(const Bytes& stream) {
  z_stream z{};
  inflateInit(&z);
  z.next_in = const_cast<uint8_t*>(stream.data());
  z.avail_in = uInt(stream.size());
  Bytes out(1 << 20);
  uint64_t total = 0;
  for (int result = Z_OK; result == Z_OK;) {
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    result = inflate(&z, Z_NO_FLUSH);
    total += out.size() - z.avail_out;
  }
  inflateEnd(&z);
  return total;
}

PngSource SourceOf(const Bytes& file) {
  return [&file](uint64_t offset, uint8_t* buffer, size_t size) -> size_t {
    if (offset >= file.size()) return 0;
    const size_t n = std::min<size_t>(size, file.size() - size_t(offset));
    std::memcpy(buffer, file.data() + offset, n);
    return n;
  };
}

struct Chunk {
  std::string type;
  Bytes data;
};

// The chunks of a PNG, each with a CRC that must match.
std::vector<Chunk> ChunksOf(const Bytes& png) {
  std::vector<Chunk> chunks;
  for (size_t at = 8; at + 12 <= png.size();) {
    const uint32_t length = ReadBig32(&png[at]);
    EXPECT_LE(at + 12 + length, png.size());
    if (at + 12 + length > png.size()) break;
    EXPECT_EQ(ReadBig32(&png[at + 8 + length]), uint32_t(crc32(0, &png[at + 4], length + 4)));
    chunks.push_back({std::string(png.begin() + ptrdiff_t(at) + 4, png.begin() + ptrdiff_t(at) + 8),
                      Bytes(png.begin() + ptrdiff_t(at) + 8, png.begin() + ptrdiff_t(at + 8 + length))});
    at += 12 + length;
  }
  return chunks;
}

Bytes Stream(const std::vector<Chunk>& chunks, const std::string& type, size_t skip = 0) {
  Bytes stream;
  for (const Chunk& chunk : chunks)
    if (chunk.type == type) stream.insert(stream.end(), chunk.data.begin() + ptrdiff_t(skip), chunk.data.end());
  return stream;
}

}  // namespace

// A picture whose stream runs on for megabytes past its pixels is read from a copy in which
// one chunk holds just its pixels, compressed anew, however the stream was laid out; the
// chunks around it stay. The copy reads as the same picture.
TEST(PngBounds, APictureStreamThatRunsOnIsReplacedByItsPixels) {
  constexpr uint32_t kWidth = 37, kHeight = 21;
  constexpr uint64_t kRunOn = 8 << 20;
  struct Case {
    const char* name;
    bool interlaced;
    int pieces;
  };
  for (const Case& c : {Case{"one chunk", false, 1}, Case{"many chunks", false, 40}, Case{"interlaced", true, 3}}) {
    SCOPED_TRACE(c.name);
    const Bytes rows = RgbRows(kWidth, kHeight, c.interlaced);
    PngFile clean, runOn;
    for (PngFile* png : {&clean, &runOn}) png->Header(kWidth, kHeight, c.interlaced);
    clean.Data(Deflate(rows), c.pieces);
    runOn.Data(Deflate(rows, kRunOn), c.pieces);
    for (PngFile* png : {&clean, &runOn}) png->End();

    const PngPlan plan = PlanPng(runOn.bytes.size(), SourceOf(runOn.bytes));
    ASSERT_TRUE(plan.png);
    EXPECT_FALSE(plan.overBudget);
    ASSERT_TRUE(plan.changed);
    const Bytes cut = AssemblePng(runOn.bytes, plan);
    EXPECT_EQ(cut.size(), plan.Size());
    Bytes read(cut.size() + 10);
    EXPECT_EQ(plan.Read(SourceOf(runOn.bytes), 0, read.data(), read.size()), cut.size());
    read.resize(cut.size());
    EXPECT_EQ(read, cut);

    const std::vector<Chunk> chunks = ChunksOf(cut);
    ASSERT_GE(chunks.size(), 3u);
    EXPECT_EQ(chunks.front().type, "IHDR");
    EXPECT_EQ(chunks.back().type, "IEND");
    EXPECT_EQ(std::count_if(chunks.begin(), chunks.end(), [](const Chunk& k) { return k.type == "IDAT"; }), 1);
    EXPECT_EQ(Inflated(Stream(chunks, "IDAT")), rows.size());

    Png fromClean, fromRunOn;
    ASSERT_TRUE(ReadPng(clean.bytes, &fromClean));
    ASSERT_TRUE(ReadPng(runOn.bytes, &fromRunOn));
    EXPECT_EQ(fromRunOn.width, int(kWidth));
    EXPECT_EQ(fromRunOn.pixels, fromClean.pixels);
  }
}

// A stream that ends with its pixels, or a little past them, and a file that is no PNG or is
// cut short, are read as they are.
TEST(PngBounds, StreamsThatEndInTimeAndOtherFilesAreLeftAsTheyAre) {
  const Bytes rows = RgbRows(16, 16);
  PngFile clean, slack;
  for (PngFile* png : {&clean, &slack}) png->Header(16, 16);
  clean.Data(Deflate(rows), 5);
  slack.Data(Deflate(rows, kPngStreamSlack / 2));
  for (PngFile* png : {&clean, &slack}) png->End();
  Bytes cutShort(slack.bytes.begin(), slack.bytes.begin() + ptrdiff_t(slack.bytes.size() / 2));
  const Bytes notPng = BytesOf("GIF89a and then some bytes");
  for (const Bytes* file : std::initializer_list<const Bytes*>{&clean.bytes, &slack.bytes, &cutShort, &notPng}) {
    const PngPlan plan = PlanPng(file->size(), SourceOf(*file));
    EXPECT_EQ(plan.png, file != &notPng);
    EXPECT_FALSE(plan.changed);
    ASSERT_EQ(plan.pieces.size(), 1u);
    EXPECT_EQ(plan.pieces[0].offset, 0u);
    EXPECT_EQ(plan.pieces[0].length, file->size());
    EXPECT_EQ(AssemblePng(*file, plan), *file);
  }
}

// The text chunks are counted whether they stay or not; asked to, the plan leaves out the
// compressed ones and the colour profile, and keeps plain text.
TEST(PngBounds, CompressedTextAndTheProfileAreLeftOutWhenAsked) {
  const Bytes rows = RgbRows(8, 8);
  PngFile png;
  png.Header(8, 8);
  png.Compressed("iCCP", std::string("profile\0\0", 9), Deflate({}, 3 << 20));
  png.Chunk("tEXt", BytesOf(std::string("Title\0plain", 11)));
  png.Compressed("zTXt", std::string("Comment\0\0", 9), Deflate({}, 5 << 20));
  png.Chunk("iTXt", BytesOf(std::string("Note\0\0\0\0\0international", 22)));
  png.Data(Deflate(rows));
  png.End();

  const PngPlan kept = PlanPng(png.bytes.size(), SourceOf(png.bytes));
  EXPECT_EQ(kept.textChunks, 3);
  EXPECT_FALSE(kept.changed);

  PngPlanOptions options;
  options.leaveOutTextAndProfile = true;
  const PngPlan plan = PlanPng(png.bytes.size(), SourceOf(png.bytes), options);
  EXPECT_EQ(plan.textChunks, 3);
  ASSERT_TRUE(plan.changed);
  std::vector<std::string> types;
  for (const Chunk& chunk : ChunksOf(AssemblePng(png.bytes, plan))) types.push_back(chunk.type);
  EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "tEXt", "IDAT", "IEND"}));
}

// An animation frame's stream (fdAT chunks, after their sequence numbers) is bounded by the
// frame's own size: one that runs on is replaced, and the new chunk keeps its sequence number. A reader
// of the first picture only leaves frames alone, and a plan out of budget says so.
TEST(PngBounds, AnAnimationFrameThatRunsOnIsReplaced) {
  auto control = [](uint32_t sequence, uint32_t width, uint32_t height) {
    Bytes data;
    AppendBig32(data, sequence), AppendBig32(data, width), AppendBig32(data, height), AppendBig32(data, 0), AppendBig32(data, 0);
    data.insert(data.end(), {0, 1, 0, 10, 0, 0});
    return data;
  };
  const Bytes frameRows = RgbRows(8, 4);
  PngFile png;
  png.Header(16, 16);
  png.Chunk("acTL", [] {
    Bytes data;
    AppendBig32(data, 2), AppendBig32(data, 0);
    return data;
  }());
  png.Chunk("fcTL", control(0, 16, 16));
  png.Data(Deflate(RgbRows(16, 16)));
  png.Chunk("fcTL", control(1, 8, 4));
  Bytes frame;
  AppendBig32(frame, 2);
  const Bytes frameStream = Deflate(frameRows, 8 << 20);
  frame.insert(frame.end(), frameStream.begin(), frameStream.end());
  png.Chunk("fdAT", frame);
  png.End();

  const PngPlan plan = PlanPng(png.bytes.size(), SourceOf(png.bytes));
  ASSERT_TRUE(plan.changed);
  const std::vector<Chunk> chunks = ChunksOf(AssemblePng(png.bytes, plan));
  ASSERT_EQ(chunks.size(), 7u);
  EXPECT_EQ(chunks[3].data, ChunksOf(png.bytes)[3].data);  // the picture's stream is untouched
  ASSERT_EQ(chunks[5].type, "fdAT");
  EXPECT_EQ(ReadBig32(chunks[5].data.data()), 2u);
  EXPECT_EQ(Inflated(Stream(chunks, "fdAT", 4)), frameRows.size());

  PngPlanOptions firstPictureOnly;
  firstPictureOnly.animationFrames = false;
  EXPECT_FALSE(PlanPng(png.bytes.size(), SourceOf(png.bytes), firstPictureOnly).changed);
  PngPlanOptions small;
  small.inflateBudget = 1000;
  const PngPlan over = PlanPng(png.bytes.size(), SourceOf(png.bytes), small);
  EXPECT_TRUE(over.overBudget);
  EXPECT_FALSE(over.changed);
}
