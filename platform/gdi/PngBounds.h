#pragma once

// What the compressed parts of a PNG file may inflate to, bounded before a decoder inflates
// them. A frame's pixels (the IDAT chunks, or an animation frame's fdAT chunks) are one zlib
// stream that a decoder inflates to its end, however far that stream runs on past the pixels
// the frame holds: 2 MB of file can inflate to 2 GB of nothing, which costs a decoder many
// seconds. Compressed text (zTXt, iTXt) and a colour profile (iCCP) inflate too, and some
// decoders keep them whole.
//
// PlanPng walks the chunks and inflates each frame's stream as far as the frame's pixels and a
// little more; a stream that runs on gives way to one chunk holding just the frame's pixels,
// compressed anew. It can leave the compressed text and the colour profile out as well, for a
// decoder that would inflate them. The plan lists the pieces of the file (and the chunks it
// makes) that a decoder reads instead of the file; a file that needs nothing changed is
// planned as itself. Any thread; nothing is kept.

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace platform::picture {

// Reads up to `size` bytes at `offset` of the PNG being planned; answers how many it read.
using PngSource = std::function<size_t(uint64_t offset, uint8_t* buffer, size_t size)>;

// How far a frame's stream may run on past its pixels before it is replaced: what a decoder
// may inflate in vain is this (some tens of milliseconds of its time), not what the file asks
// for. A stream too short to inflate past it is not inflated to be checked.
constexpr uint64_t kPngStreamSlack = uint64_t{4} << 20;
// How many text chunks (tEXt, zTXt, iTXt) a photo may hold: decoders keep each one's key in
// a list they search for every new one; a real photo has a few.
constexpr int kMaxPngTextChunks = 4096;

struct PngPlanOptions {
  // Leave out the chunks that inflate to what a decoder keeps and the program never uses:
  // compressed text and the colour profile.
  bool leaveOutTextAndProfile = false;
  // Bound an animation's frames (fdAT) too; a reader that shows only the first picture skips them.
  bool animationFrames = true;
  // Bytes the plan inflates in all, at most: a file whose frames need more to be checked is
  // planned no further (overBudget).
  uint64_t inflateBudget = UINT64_MAX;
};

struct PngPiece {
  uint64_t offset = 0;  // of the file, when `bytes` is empty
  uint64_t length = 0;
  std::vector<uint8_t> bytes;  // bytes the plan made (a frame's pixels compressed anew)
};

struct PngPlan {
  bool png = false;         // the file begins with the PNG signature
  int textChunks = 0;       // tEXt, zTXt and iTXt chunks, kept or left out
  bool changed = false;     // the pieces differ from the file: something was left out or replaced
  bool overBudget = false;  // frames past the inflate budget were not checked
  std::vector<PngPiece> pieces;  // the PNG a decoder reads, in order
  std::vector<uint64_t> starts;  // where each piece starts in it

  uint64_t Size() const;
  // Up to `size` bytes of the planned PNG from `offset` into `buffer` (the file's own bytes
  // through `source`); answers how many, 0 at the end.
  size_t Read(const PngSource& source, uint64_t offset, uint8_t* buffer, size_t size) const;
};

// Plans the PNG of `fileSize` bytes that `source` reads. A file that is no PNG is planned as
// itself with `png` false; damage is left for the decoder to find.
PngPlan PlanPng(uint64_t fileSize, const PngSource& source, const PngPlanOptions& options = {});

// The planned PNG of a file held in memory.
std::vector<uint8_t> AssemblePng(std::span<const uint8_t> file, const PngPlan& plan);

}  // namespace platform::picture
