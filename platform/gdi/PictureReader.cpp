// BMP and DIB: the core header (12 bytes, 3-byte colour entries), the info header and its
// version 2 to 5 extensions, OS/2 2.x headers without their own compressions; 1, 4, 8, 16, 24
// and 32 bits; RLE8 and RLE4; bit fields and alpha bit fields; bottom-up and top-down rows.
// ICO and CUR directories with DIB and PNG entries. PNG through libpng's simplified interface,
// its picture data bounded first (PngBounds.h).

#include "platform/gdi/PictureReader.h"

#include <png.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#include "platform/gdi/PngBounds.h"

namespace platform::picture {
namespace {

// Compression codes past the bit-field code: only alpha bit fields is decoded; JPEG and PNG
// payloads inside a DIB are refused by ParseDib.
constexpr uint32_t kDibAlphaBitfields = 6;
constexpr uint32_t kDibJpeg = 4, kDibPng = 5;
// Icon images are held to this side even when the caller's limits allow more; ReadIconImage takes
// the smaller of the two.
constexpr int kMaxIconSide = 1024;

// Little-endian reads; every caller checks Has first.
struct Reader {
  ByteView bytes;
  // Compares by subtraction so that a huge offset or count cannot wrap around: offset 10 and count
  // 5 on a 12-byte view gives 5 <= 2, false.
  bool Has(size_t offset, size_t count) const { return offset <= bytes.size() && count <= bytes.size() - offset; }
  uint16_t U16(size_t at) const { return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8); }
  uint32_t U32(size_t at) const {
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
           uint32_t(bytes[at + 3]) << 24;
  }
};

// A default PictureResult, as returned by `{}`, tests true; the ones built here carry a status and
// a reason and test false, which is how callers chain the parse steps.
PictureResult Fail(PictureStatus status, const char* reason) { return PictureResult{status, reason}; }
PictureResult Invalid(const char* reason) { return Fail(PictureStatus::Invalid, reason); }

// Checks run in a fixed order: sizes of zero or less are Invalid; then the caller's limits, whose
// refusal is recorded for RefusedPictureSize; then this thread's cap from ScopedPictureCap, which
// records its own refusal. Both limit checks report TooLarge.
PictureResult CheckSize(int64_t width, int64_t height, const PictureLimits& limits) {
  if (width <= 0 || height <= 0) return Invalid("bad size");
  if (width > limits.maxSide || height > limits.maxSide || width * height > limits.maxPixels) {
    NoteRefusedPicture(width, height);
    return Fail(PictureStatus::TooLarge, "picture too large");
  }
  if (!CheckPictureCap(width, height)) return Fail(PictureStatus::TooLarge, "picture larger than its use allows");
  return {};
}

// This thread's cap and the last picture refused for it.
struct Cap {
  // The defaults let every size pass, so FitsPictureCap refuses nothing on a thread with no
  // ScopedPictureCap alive.
  int maxSide = std::numeric_limits<int>::max();
  int64_t maxPixels = std::numeric_limits<int64_t>::max();
  int64_t refusedWidth = 0, refusedHeight = 0;
};
// Each thread has its own cap and refused size, so decoding on one thread never sees another
// thread's cap.
thread_local Cap t_cap;

// Sizes of the Windows info header and its extensions. Any other size from 16 to 124 is read as an
// OS/2 2.x header.
bool WindowsHeaderSize(uint32_t size) { return size == 40 || size == 52 || size == 56 || size == 108 || size == 124; }

// Expands RLE8/RLE4 data into top-down index rows. Pixels the data skips keep index 0; data
// that ends without its end-of-bitmap mark leaves the rest so.
PictureResult ExpandRle(ByteView data, bool four, Dib* dib) {
  // Rows in dib->rows are top-down with dib->stride bytes each and were zeroed by the caller, so
  // only the pixels the data names need writing.
  const int width = dib->width, height = dib->height;
  int x = 0, y = 0;  // y counts rows from the bottom, as the data does
  // For RLE4 an even x fills the high nibble and an odd x the low one. Once x reaches width it
  // stops growing, so the rest of a long run is dropped instead of spilling into the next row.
  auto put = [&](uint8_t index) {
    if (x < width && y < height) {
      uint8_t* row = dib->rows.data() + static_cast<size_t>(height - 1 - y) * dib->stride;
      if (four) {
        const int shift = (x & 1) ? 0 : 4;
        row[x >> 1] = static_cast<uint8_t>((row[x >> 1] & ~(0xF << shift)) | ((index & 0xF) << shift));
      } else {
        row[x] = index;
      }
    }
    if (x < width) ++x;  // anything past the row's end is dropped
  };
  size_t p = 0;
  // Runs are read as byte pairs; a trailing odd byte is ignored, and a row count that reaches
  // height ends the loop early.
  while (p + 1 < data.size() && y < height) {
    const uint8_t count = data[p], value = data[p + 1];
    p += 2;
    if (count) {
      // In RLE4 a run alternates the value's two nibbles: count 3 with value 0x12 gives indices 1,
      // 2, 1.
      for (int i = 0; i < count; ++i) put(four ? ((i & 1) ? (value & 0x0F) : (value >> 4)) : value);
    } else if (value == 0) {  // end of line
      x = 0;
      ++y;
    } else if (value == 1) {  // end of bitmap
      break;
    } else if (value == 2) {  // move right and up
      if (p + 1 >= data.size()) return Invalid("truncated run-length data");
      // A delta moves x no further than width, but y may pass height; the loop condition then ends
      // the expansion.
      x = std::min(x + data[p], width);
      y += data[p + 1];
      p += 2;
    } else {  // literal pixels, padded to 16 bits
      // Literal pixels are packed two per byte in RLE4. Example: RLE8 with 3 literals reads 3
      // bytes and then skips 4; RLE4 with 3 literals reads 2 bytes and skips 2.
      const size_t bytes = four ? (value + 1u) / 2 : value;
      if (bytes > data.size() - p) return Invalid("truncated run-length data");
      for (int i = 0; i < value; ++i) {
        const uint8_t b = data[p + (four ? i / 2 : i)];
        put(four ? ((i & 1) ? (b & 0x0F) : (b >> 4)) : b);
      }
      p += (bytes + 1) & ~size_t{1};
    }
  }
  return {};
}

// The header, masks, colour table and pixels of a DIB. pixelOffset is where a file header says
// the pixels start (0: right after the colour table). An icon entry's height counts its colour
// rows and its mask rows.
PictureResult ParseDib(ByteView bytes, size_t pixelOffset, bool iconEntry, const PictureLimits& limits, Dib* out) {
  // Offsets are relative to the start of the info header, not to any file header.
  const Reader r{bytes};
  if (!r.Has(0, 4)) return Invalid("bitmap header too short");
  const uint32_t headerSize = r.U32(0);
  // Size 12 is the core header; 13 to 15 and anything past 124 are refused.
  if (headerSize != 12 && (headerSize < 16 || headerSize > 124)) return Invalid("unknown bitmap header");
  if (!r.Has(0, headerSize)) return Invalid("bitmap header too short");
  // Fields past the end of a short OS/2 header read as 0.
  auto field = [&](size_t at) { return at + 4 <= headerSize ? r.U32(at) : 0u; };

  Dib dib;
  int64_t width, height;
  size_t entrySize = 4;
  // Core headers store width and height as unsigned 16-bit values, so they are never top-down.
  if (headerSize == 12) {
    width = r.U16(4);
    height = r.U16(6);
    dib.bitsPerPixel = r.U16(10);
    entrySize = 3;
  } else {
    // Width and height are read as signed; a negative height marks top-down rows and is made
    // positive below.
    width = static_cast<int32_t>(field(4));
    height = static_cast<int32_t>(field(8));
    dib.bitsPerPixel = headerSize >= 16 ? r.U16(14) : 0;
    dib.compression = field(16);
    dib.pixelsPerMetreX = static_cast<int32_t>(field(24));
    dib.pixelsPerMetreY = static_cast<int32_t>(field(28));
    // OS/2 2.x headers use 3 and 4 for Huffman and RLE24 coding.
    if (!WindowsHeaderSize(headerSize) && dib.compression >= kDibBitfields)
      return Fail(PictureStatus::Unsupported, "unsupported compression");
  }
  const uint32_t colorsUsed = field(32);
  const uint32_t sizeImage = field(20);
  const int bits = dib.bitsPerPixel;
  const uint32_t compression = dib.compression;
  // Compression is checked before bit depth, so an unsupported compression reports Unsupported
  // even when the depth is also bad.
  if (compression == kDibJpeg || compression == kDibPng ||
      (compression > kDibBitfields && compression != kDibAlphaBitfields))
    return Fail(PictureStatus::Unsupported, "unsupported compression");
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
    return Invalid("unsupported bits per pixel");
  const bool rle = compression == kDibRle8 || compression == kDibRle4;
  const bool fields = compression == kDibBitfields || compression == kDibAlphaBitfields;
  if (compression == kDibRle8 && bits != 8) return Invalid("RLE8 needs 8 bits per pixel");
  if (compression == kDibRle4 && bits != 4) return Invalid("RLE4 needs 4 bits per pixel");
  if (fields && bits != 16 && bits != 32) return Invalid("bit fields need 16 or 32 bits per pixel");
  dib.topDown = height < 0;
  // Run-length data always counts rows from the bottom, so a negative height with RLE is refused.
  if (dib.topDown && rle) return Invalid("top-down bitmaps cannot be compressed");
  if (rle && iconEntry) return Invalid("compressed icon image");
  height = height < 0 ? -height : height;
  // An icon's header height covers both the colour rows and the AND-mask rows, so 32x64 in the
  // header describes a 32x32 picture.
  if (iconEntry) height /= 2;
  if (PictureResult size = CheckSize(width, height, limits); !size) return size;
  dib.width = static_cast<int>(width);
  dib.height = static_cast<int>(height);

  size_t offset = headerSize;
  if (fields) {
    // Alpha bit fields is folded into plain bit fields here; the alpha mask in masks[3] carries
    // the difference.
    dib.compression = kDibBitfields;
    // From the 52-byte header on, the masks sit inside the header at byte 40; a 40-byte header has
    // them right after it, three for bit fields and four for alpha bit fields.
    if (headerSize >= 52) {
      for (int i = 0; i < 3; ++i) dib.masks[i] = r.U32(40 + 4 * i);
      if (headerSize >= 56) dib.masks[3] = r.U32(52);
    } else {
      const int count = compression == kDibAlphaBitfields ? 4 : 3;
      if (!r.Has(offset, 4 * count)) return Invalid("bit-field masks missing");
      for (int i = 0; i < count; ++i) dib.masks[i] = r.U32(offset + 4 * i);
      offset += 4 * count;
    }
  } else if (bits == 16) {
    // Defaults for uncompressed data: 5-5-5 for 16 bits, 8-8-8 for 32 bits. masks[3] stays 0, so
    // DibToArgb treats these pixels as opaque.
    dib.masks[0] = 0x7C00, dib.masks[1] = 0x03E0, dib.masks[2] = 0x001F;
  } else if (bits == 32) {
    dib.masks[0] = 0xFF0000, dib.masks[1] = 0xFF00, dib.masks[2] = 0xFF;
  }

  // A file header's pixel offset counts only where it lies past the headers.
  if (pixelOffset && pixelOffset < offset) pixelOffset = 0;
  if (bits <= 8) {
    // A count of colours used that is zero or beyond what the depth can index means a full table.
    // Example: 8 bits, 0 colours used, pixels 64 bytes past a 40-byte header gives min(256, 64 /
    // 4) = 16 entries.
    const uint32_t capacity = 1u << bits;
    size_t count = colorsUsed && colorsUsed <= capacity ? colorsUsed : capacity;
    // The table cannot reach into the pixels: older writers leave out the unused entries.
    if (pixelOffset) count = std::min(count, (pixelOffset - offset) / entrySize);
    if (!r.Has(offset, count * entrySize)) return Invalid("colour table too short");
    dib.palette.resize(count);
    for (size_t i = 0; i < count; ++i) {
      const uint8_t* e = bytes.data() + offset + i * entrySize;
      // Entries are stored blue, green, red, giving 0x00RRGGBB; the 4-byte form's fourth byte is
      // ignored.
      dib.palette[i] = uint32_t(e[2]) << 16 | uint32_t(e[1]) << 8 | e[0];
    }
    offset += count * entrySize;
  }
  // A file header's pixel offset wins over the computed end of the colour table, including any gap
  // between them.
  if (pixelOffset) offset = pixelOffset;
  if (offset > bytes.size()) return Invalid("pixel data outside the file");

  // Rows are padded to whole 32-bit words: width 5 at 24 bits is 120 bits, (120 + 31) / 32 = 4
  // words, so a stride of 16 bytes.
  dib.stride = static_cast<int>(((static_cast<int64_t>(dib.width) * bits + 31) / 32) * 4);
  const size_t imageBytes = static_cast<size_t>(dib.stride) * dib.height;
  const ByteView pixels = bytes.subspan(offset);
  if (rle) {
    dib.rows.assign(imageBytes, 0);
    // A size-image field of 0 or larger than the remaining bytes falls back to everything after
    // the offset.
    const size_t length = sizeImage && sizeImage <= pixels.size() ? sizeImage : pixels.size();
    if (PictureResult expanded = ExpandRle(pixels.first(length), compression == kDibRle4, &dib); !expanded)
      return expanded;
  } else {
    if (pixels.size() < imageBytes) return Invalid("pixel data too short");
    dib.rows.resize(imageBytes);
    // Rows are copied into top-down order whatever the stored order, so later code indexes row 0
    // as the top.
    for (int y = 0; y < dib.height; ++y) {
      const int stored = dib.topDown ? y : dib.height - 1 - y;
      std::memcpy(dib.rows.data() + static_cast<size_t>(y) * dib.stride,
                  pixels.data() + static_cast<size_t>(stored) * dib.stride, dib.stride);
    }
  }
  if (iconEntry) {
    // The AND mask follows the colour rows; some writers leave it out of 32-bit entries.
    dib.maskStride = ((dib.width + 31) / 32) * 4;
    const size_t maskBytes = static_cast<size_t>(dib.maskStride) * dib.height;
    // A mask too short to cover every row leaves dib.mask empty, and ReadIconImage then treats
    // every pixel as unmasked.
    if (pixels.size() - imageBytes >= maskBytes) {
      const uint8_t* mask = pixels.data() + imageBytes;
      dib.mask.resize(maskBytes);
      for (int y = 0; y < dib.height; ++y) {
        const int stored = dib.topDown ? y : dib.height - 1 - y;
        std::memcpy(dib.mask.data() + static_cast<size_t>(y) * dib.maskStride,
                    mask + static_cast<size_t>(stored) * dib.maskStride, dib.maskStride);
      }
    }
  }
  *out = std::move(dib);
  return {};
}

struct PngReadState {
  // libpng's simplified interface needs the structure zeroed and its version set before a read
  // begins; the destructor frees it on every return path.
  png_image image;
  PngReadState() {
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
  }
  ~PngReadState() { png_image_free(&image); }
  PngReadState(const PngReadState&) = delete;
  PngReadState& operator=(const PngReadState&) = delete;
};

uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// The pHYs chunk, which the simplified interface does not report. It comes before the data.
void ReadPhysicalSize(ByteView bytes, Png* png) {
  // Chunks start after the 8-byte signature; each is length, type, data and CRC, so the next one
  // lies 12 + length bytes on. A length that runs past the buffer ends the search.
  size_t p = 8;
  while (bytes.size() >= 12 && p <= bytes.size() - 12) {
    const uint32_t length = Be32(bytes.data() + p);
    if (length > bytes.size() - p - 12) return;
    const uint8_t* type = bytes.data() + p + 4;
    if (std::memcmp(type, "IDAT", 4) == 0 || std::memcmp(type, "IEND", 4) == 0) return;
    if (std::memcmp(type, "pHYs", 4) == 0 && length == 9) {
      const uint8_t* d = type + 4;
      // A unit byte other than 1 leaves the picture's physical size unset.
      if (d[8] != 1) return;  // the unit must be the metre
      png->pixelsPerMetreX = Be32(d);
      png->pixelsPerMetreY = Be32(d + 4);
      return;
    }
    p += 12 + size_t{length};
  }
}

}  // namespace

// Scales a channel of any width to 0..255, rounding. Mask 0x7C00 gives shift 10 and maximum 31; a
// field of 16 becomes (16 * 255 + 15) / 31 = 132, and 31 becomes 255.
uint8_t MaskedChannel(uint32_t pixel, uint32_t mask) {
  if (!mask) return 0;
  const int shift = std::countr_zero(mask);
  const uint64_t max = mask >> shift;
  const uint64_t value = (pixel & mask) >> shift;
  return static_cast<uint8_t>((value * 255 + max / 2) / max);
}

PictureResult ReadDib(ByteView dib, Dib* out, const PictureLimits& limits) {
  return ParseDib(dib, 0, false, limits, out);
}

// The 14-byte file header is stripped and its pixel offset made relative to the info header; an
// offset of 14 or less counts as absent.
PictureResult ReadBmp(ByteView file, Dib* out, const PictureLimits& limits) {
  const Reader r{file};
  if (!r.Has(0, 14)) return Invalid("file header too short");
  if (file[0] != 'B' || file[1] != 'M') return Invalid("no BM signature");
  const uint32_t pixelOffset = r.U32(10);
  if (pixelOffset > file.size()) return Invalid("pixel data outside the file");
  return ParseDib(file.subspan(14), pixelOffset > 14 ? pixelOffset - 14 : 0, false, limits, out);
}

std::vector<uint32_t> DibToArgb(const Dib& dib, uint8_t opaqueAlpha) {
  std::vector<uint32_t> argb(static_cast<size_t>(dib.width) * dib.height);
  const uint32_t opaque = uint32_t{opaqueAlpha} << 24;
  const int bits = dib.bitsPerPixel;
  // A palette index past the table's end gives black with the opaque alpha, not an error.
  auto color = [&](unsigned index) { return index < dib.palette.size() ? opaque | dib.palette[index] : opaque; };
  // The common 32-bit layout skips the per-channel scaling and keeps the low 24 bits as they are.
  const bool plain32 = bits == 32 && dib.masks[0] == 0xFF0000 && dib.masks[1] == 0xFF00 && dib.masks[2] == 0xFF;
  for (int y = 0; y < dib.height; ++y) {
    const uint8_t* row = dib.Row(y);
    uint32_t* to = argb.data() + static_cast<size_t>(y) * dib.width;
    for (int x = 0; x < dib.width; ++x) {
      uint32_t value;
      switch (bits) {
        case 1: to[x] = color((row[x >> 3] >> (7 - (x & 7))) & 1); continue;
        case 4: to[x] = color((row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF); continue;
        case 8: to[x] = color(row[x]); continue;
        case 24: to[x] = opaque | uint32_t(row[3 * x + 2]) << 16 | uint32_t(row[3 * x + 1]) << 8 | row[3 * x]; continue;
        case 16: value = uint32_t(row[2 * x]) | uint32_t(row[2 * x + 1]) << 8; break;
        default: std::memcpy(&value, row + 4 * x, 4); break;
      }
      // Only a nonzero alpha mask takes alpha from the pixel; without one every 16- and 32-bit
      // pixel gets opaqueAlpha.
      const uint32_t alpha = dib.masks[3] ? uint32_t{MaskedChannel(value, dib.masks[3])} << 24 : opaque;
      if (plain32) {
        to[x] = alpha | (value & 0xFFFFFF);
      } else {
        to[x] = alpha | uint32_t{MaskedChannel(value, dib.masks[0])} << 16 |
                uint32_t{MaskedChannel(value, dib.masks[1])} << 8 | MaskedChannel(value, dib.masks[2]);
      }
    }
  }
  return argb;
}

PictureResult ReadIconDirectory(ByteView file, IconDirectory* out) {
  const Reader r{file};
  if (!r.Has(0, 6)) return Invalid("icon header too short");
  // The reserved word must be 0; type 1 is an icon and type 2 a cursor. All entries, 16 bytes each
  // after the 6-byte header, must be present before any is read.
  const uint16_t type = r.U16(2), count = r.U16(4);
  if (r.U16(0) != 0 || (type != 1 && type != 2)) return Invalid("not an icon or cursor file");
  if (count == 0) return Invalid("icon directory is empty");
  if (!r.Has(6, size_t{count} * 16)) return Invalid("icon directory too short");
  IconDirectory directory;
  directory.cursor = type == 2;
  directory.entries.resize(count);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* e = file.data() + 6 + i * 16;
    IconEntry& entry = directory.entries[i];
    // A size byte of 0 stands for 256 pixels.
    entry.width = e[0] ? e[0] : 256;
    entry.height = e[1] ? e[1] : 256;
    entry.colorCount = e[2];
    entry.planes = r.U16(6 + i * 16 + 4);
    entry.bitCount = r.U16(6 + i * 16 + 6);
    entry.size = r.U32(6 + i * 16 + 8);
    entry.offset = r.U32(6 + i * 16 + 12);
  }
  *out = std::move(directory);
  return {};
}

PictureResult ReadIconImage(ByteView file, const IconEntry& entry, IconImage* out, const PictureLimits& limits) {
  const Reader r{file};
  // Offset and size come straight from the directory, so the entry is bounded against the file
  // before it is sliced.
  if (!r.Has(entry.offset, entry.size)) return Invalid("icon image outside the file");
  const ByteView bytes = file.subspan(entry.offset, entry.size);
  PictureLimits iconLimits = limits;
  iconLimits.maxSide = std::min(limits.maxSide, kMaxIconSide);
  IconImage image;
  if (IsPng(bytes)) {
    Png png;
    if (PictureResult result = ReadPng(bytes, &png, PngLayout::Argb, iconLimits); !result) return result;
    image.png = true;
    image.width = png.width;
    image.height = png.height;
    image.argb.resize(static_cast<size_t>(png.width) * png.height);
    // The ARGB layout gives packed rows of 4 bytes per pixel with no padding, so the whole buffer
    // is copied as one block.
    std::memcpy(image.argb.data(), png.pixels.data(), image.argb.size() * 4);
  } else {
    if (PictureResult result = ParseDib(bytes, 0, true, iconLimits, &image.dib); !result) return result;
    const Dib& dib = image.dib;
    image.width = dib.width;
    image.height = dib.height;
    image.argb = DibToArgb(dib);
    bool ownAlpha = false;
    // A 32-bit entry whose fourth byte is nonzero anywhere supplies its own alpha; then the AND
    // mask is ignored for every pixel.
    if (dib.bitsPerPixel == 32)
      for (int y = 0; y < dib.height && !ownAlpha; ++y)
        for (int x = 0; x < dib.width && !ownAlpha; ++x) ownAlpha = dib.Row(y)[4 * x + 3] != 0;
    for (int y = 0; y < dib.height; ++y) {
      uint32_t* to = image.argb.data() + static_cast<size_t>(y) * dib.width;
      const uint8_t* mask = dib.mask.empty() ? nullptr : dib.mask.data() + static_cast<size_t>(y) * dib.maskStride;
      for (int x = 0; x < dib.width; ++x) {
        // Without own alpha, a set mask bit makes the pixel fully transparent black and every
        // other pixel is forced opaque.
        if (ownAlpha)
          to[x] = uint32_t(dib.Row(y)[4 * x + 3]) << 24 | (to[x] & 0xFFFFFF);
        else if (mask && ((mask[x >> 3] >> (7 - (x & 7))) & 1))
          to[x] = 0;
        else
          to[x] |= 0xFF000000u;
      }
    }
  }
  *out = std::move(image);
  return {};
}

bool IsPng(ByteView bytes) { return bytes.size() >= 8 && std::memcmp(bytes.data(), "\x89PNG\r\n\x1a\n", 8) == 0; }

PictureResult ReadPng(ByteView file, Png* out, PngLayout layout, const PictureLimits& limits) {
  if (!IsPng(file)) return Invalid("no PNG signature");
  PngReadState state;
  png_image& image = state.image;
  // Only the header is read here, so the size check runs before any pixels are decoded.
  if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return Invalid("damaged PNG header");
  if (PictureResult size = CheckSize(image.width, image.height, limits); !size) return size;
  // libpng inflates the picture's stream to its end, however far that runs past the pixels:
  // it reads one that holds just them. Its own limits keep the text and the profile small.
  const PngSource source = [&](uint64_t offset, uint8_t* buffer, size_t size) -> size_t {
    if (offset >= file.size()) return 0;
    const size_t n = std::min<size_t>(size, file.size() - size_t(offset));
    std::memcpy(buffer, file.data() + offset, n);
    return n;
  };
  PngPlanOptions options;
  options.animationFrames = false;
  const PngPlan plan = PlanPng(file.size(), source, options);
  std::vector<uint8_t> bounded;
  // When the plan trims the file, the image is released and reopened on the bounded copy.
  // `bounded` lives until the function returns, since libpng reads from it during the finish step.
  if (plan.changed) {
    bounded = AssemblePng(file, plan);
    png_image_free(&image);
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bounded.data(), bounded.size())) return Invalid("damaged PNG header");
  }
  Png png;
  png.width = static_cast<int>(image.width);
  png.height = static_cast<int>(image.height);
  std::vector<uint8_t> colormap;
  // Native layout keeps palettes as 8-bit indices with a BGRA colour map, and pictures without
  // alpha as 3-byte BGR; all others, and every ARGB request, are decoded as 4-byte BGRA.
  if (layout == PngLayout::Native && (image.format & PNG_FORMAT_FLAG_COLORMAP)) {
    png.format = Png::Format::Indexed8;
    image.format = PNG_FORMAT_BGRA_COLORMAP;
    colormap.resize(PNG_IMAGE_COLORMAP_SIZE(image));
  } else if (layout == PngLayout::Native && !(image.format & PNG_FORMAT_FLAG_ALPHA)) {
    png.format = Png::Format::Bgr24;
    image.format = PNG_FORMAT_BGR;
  } else {
    png.format = Png::Format::Argb32;
    image.format = PNG_FORMAT_BGRA;
  }
  png.stride = static_cast<int>(PNG_IMAGE_ROW_STRIDE(image));
  png.pixels.resize(PNG_IMAGE_SIZE(image));
  // A row stride of 0 lets libpng use its default stride, the same value stored in png.stride.
  if (!png_image_finish_read(&image, nullptr, png.pixels.data(), 0, colormap.empty() ? nullptr : colormap.data()))
    return Invalid("damaged PNG data");
  if (png.format == Png::Format::Indexed8) {
    png.palette.resize(image.colormap_entries);
    for (size_t i = 0; i < png.palette.size(); ++i) {
      const uint8_t* c = colormap.data() + 4 * i;
      // Colour-map entries are B, G, R, A bytes, packed here as 0xAARRGGBB.
      png.palette[i] = uint32_t(c[3]) << 24 | uint32_t(c[2]) << 16 | uint32_t(c[1]) << 8 | c[0];
    }
  }
  // The physical size is read from the caller's file, not from the bounded copy.
  ReadPhysicalSize(file, &png);
  *out = std::move(png);
  return {};
}

// The former side and pixel cap are kept for the destructor, and the refused size is cleared so
// RefusedPictureSize reports only refusals made under this cap.
ScopedPictureCap::ScopedPictureCap(int maxSide, int64_t maxPixels)
    : m_formerSide(t_cap.maxSide), m_formerPixels(t_cap.maxPixels) {
  t_cap.maxSide = maxSide;
  t_cap.maxPixels = maxPixels;
  t_cap.refusedWidth = t_cap.refusedHeight = 0;
}

// The refused size is left as it is, so after the scope ends a caller can still ask why its
// picture was refused.
ScopedPictureCap::~ScopedPictureCap() {
  t_cap.maxSide = m_formerSide;
  t_cap.maxPixels = m_formerPixels;
}

bool FitsPictureCap(int64_t width, int64_t height) {
  // Sides are compared first, so the product is only formed for sides within int range, where it
  // cannot overflow 64 bits.
  return width <= t_cap.maxSide && height <= t_cap.maxSide && width * height <= t_cap.maxPixels;
}

bool CheckPictureCap(int64_t width, int64_t height) {
  if (FitsPictureCap(width, height)) return true;
  NoteRefusedPicture(width, height);
  return false;
}

void NoteRefusedPicture(int64_t width, int64_t height) {
  t_cap.refusedWidth = width;
  t_cap.refusedHeight = height;
}

bool RefusedPictureSize(int64_t* width, int64_t* height) {
  // A recorded width of 0 means nothing was refused since the last ScopedPictureCap began.
  if (t_cap.refusedWidth == 0) return false;
  *width = t_cap.refusedWidth;
  *height = t_cap.refusedHeight;
  return true;
}

}  // namespace platform::picture
