/*
 * Holds one device-independent bitmap as two owned byte blocks and fills them either blank or from
 * a .bmp file. Both ways check the size first through FitsLimits and Stride64, so every allocation
 * stays within kMaxImageBytes plus kSpareBytes. LoadBmpFile reads the raw headers itself and
 * copies only the declared headers, tables and rows into a buffer for platform::picture::ReadBmp.
 * It then rebuilds a 40-byte header, its table and the rows into fresh blocks. Clear is where the
 * blocks and their recorded sizes are dropped, and both builders call it only after every check
 * has passed.
 */
#include "program/engine/DibImage.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

#include "platform/gdi/PictureReader.h"
#include "platform/kernel/FileApi.h"
#include "platform/kernel/KernelObject.h"
#include "platform/kernel/Unicode.h"
#include "platform/kernel/UniqueHandle.h"

namespace DibImage {
namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr size_t kInfoHeaderSize = 40;
constexpr size_t kLargestInfoHeader = 124;  // BITMAPV5HEADER
constexpr size_t kMaskBytes = 12;

void CloseFile(HANDLE file) { CloseHandle(file); }
using FileHandle = platform::UniqueHandle<HANDLE, CloseFile>;

// Rows are padded to whole 32-bit words, and 64-bit arithmetic keeps width times bits from
// overflowing. Example: width 3 at 24 bits is 72 bits, plus 31 is 103, cleared to 96, so the
// stride is 12 bytes.
int64_t Stride64(int64_t width, int64_t bitsPerPixel) { return ((width * bitsPerPixel + 31) & ~int64_t{31}) / 8; }

bool KnownBitCount(int64_t bits) {
  return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// Room after the BITMAPINFOHEADER: the colour table of an indexed picture, the bit-field masks
// of a 16- or 32-bit one.
size_t TableBytes(int bits) {
  // Each palette entry takes four bytes: 1 bit gives 8 bytes, 4 bits give 64 and 8 bits give 1024.
  // A 24-bit picture needs no room.
  if (bits <= 8) return size_t{4} << bits;
  return bits == 16 || bits == 32 ? kMaskBytes : 0;
}

// The picture's size when it can be held: sides within kMaxSide, rows within kMaxImageBytes.
bool FitsLimits(int64_t width, int64_t height, int64_t bits, int64_t* imageBytes) {
  // A negative height only marks a top-down picture, so its magnitude is the row count. Example:
  // 8192 x 8192 at 32 bits is a stride of 32768 times 8192 rows, exactly kMaxImageBytes, which is
  // still accepted.
  const int64_t rows = height < 0 ? -height : height;
  if (width > TDibImage::kMaxSide || rows > TDibImage::kMaxSide) return false;
  *imageBytes = Stride64(width, bits) * rows;
  return *imageBytes <= TDibImage::kMaxImageBytes;
}

// Little-endian readers: the file stores each number least significant byte first, whatever the
// host's byte order.
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Reads up to `count` bytes from the file's position; fewer at the end of the file.
size_t ReadUpTo(HANDLE file, uint8_t* buffer, size_t count) {
  size_t done = 0;
  while (done < count) {
    // ReadFile takes a DWORD count, so each call asks for at most 1 GiB. A failed call or a
    // zero-byte read (end of file) stops the loop, and the caller gets what arrived.
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(count - done, size_t{1} << 30));
    DWORD read = 0;
    if (!ReadFile(file, buffer + done, chunk, &read, nullptr) || read == 0) break;
    done += read;
  }
  return done;
}

}  // namespace

// m_loadError is left as it is; LoadBmpFile clears it itself at its start.
void TDibImage::Clear() {
  FBits.reset();
  FHeader.reset();
  FStride = 0;
  m_bitsSize = 0;
  m_headerSize = 0;
}

BITMAPINFOHEADER TDibImage::Header() const {
  BITMAPINFOHEADER header{};
  // Copies the leading BITMAPINFOHEADER out of the byte block instead of casting it; without a
  // block every field reads 0.
  if (FHeader) std::memcpy(&header, FHeader.get(), sizeof header);
  return header;
}

int32_t TDibImage::GetDibWidth() const { return Header().biWidth; }
int32_t TDibImage::GetDibHeight() const { return Header().biHeight; }
int32_t TDibImage::GetBitCount() const { return Header().biBitCount; }
uint32_t TDibImage::GetSizeImage() const { return Header().biSizeImage; }

int32_t TDibImage::CalcDibStride(int32_t width, int32_t bitsPerPixel) {
  return static_cast<int32_t>(Stride64(width, bitsPerPixel));
}

bool TDibImage::CreateBlank(int32_t width, int32_t height, int32_t bitCount) {
  int64_t imageBytes = 0;
  // Every check runs before the image is touched, so a refusal leaves the old blocks in place.
  if (width <= 0 || height == 0 || !KnownBitCount(bitCount) || !FitsLimits(width, height, bitCount, &imageBytes))
    return false;
  if (FHeader) {
    const BITMAPINFOHEADER old = Header();
    // A matching image also keeps its pixel contents; they are not zeroed again.
    if (old.biWidth == width && old.biHeight == height && old.biBitCount == bitCount) return true;
  }
  Clear();
  m_headerSize = kInfoHeaderSize + TableBytes(bitCount);
  // kSpareBytes of slack follow the rows. make_unique value-initialises both arrays, so the pixels
  // and the colour-table or mask room start at zero.
  m_bitsSize = static_cast<size_t>(imageBytes) + kSpareBytes;
  FHeader = std::make_unique<uint8_t[]>(m_headerSize);
  FBits = std::make_unique<uint8_t[]>(m_bitsSize);
  FStride = CalcDibStride(width, bitCount);
  // Fields not set here stay 0. biCompression is therefore BI_RGB and biClrUsed 0, even for 16-
  // and 32-bit pictures whose mask room is reserved.
  BITMAPINFOHEADER header{};
  header.biSize = kInfoHeaderSize;
  header.biWidth = width;
  header.biHeight = height;
  header.biPlanes = 1;
  header.biBitCount = static_cast<WORD>(bitCount);
  header.biSizeImage = static_cast<DWORD>(imageBytes);
  std::memcpy(FHeader.get(), &header, sizeof header);
  return true;
}

bool TDibImage::LoadBmpFile(const WideString& fileName) {
  // The reason is cleared first and set only through `fail`, which builds the message and returns
  // false in one step.
  m_loadError.clear();
  auto fail = [&](const std::string& reason) {
    m_loadError = "'" + platform::Utf16ToUtf8(fileName) + "': " + reason;
    return false;
  };
  HANDLE opened = CreateFileW(fileName.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  // Both a null handle and INVALID_HANDLE_VALUE count as failure. Once the handle is wrapped in
  // FileHandle, every later return closes the file.
  if (!opened || opened == INVALID_HANDLE_VALUE) return fail("cannot open the file");
  FileHandle file(opened);
  LARGE_INTEGER fileSize{};
  if (!GetFileSizeEx(file.get(), &fileSize)) return fail("cannot read the file");

  // The headers; bytes a short file lacks read as zero.
  uint8_t head[kFileHeaderSize + kLargestInfoHeader] = {};
  // One read covers the 14-byte file header and the largest info header, 138 bytes in all. A
  // smaller header's fields sit at the same offsets, and nothing past offset 36 of the info header
  // is read here.
  ReadUpTo(file.get(), head, sizeof head);
  if (head[0] != 'B' || head[1] != 'M') return fail("not a BMP file");
  const uint32_t pixelOffset = U32(head + 10);
  const uint8_t* info = head + kFileHeaderSize;
  const uint32_t infoSize = U32(info);
  // Width and height are signed 32-bit values in the file; the cast to int32_t before widening
  // keeps a negative height negative.
  const int64_t width = static_cast<int32_t>(U32(info + 4));
  const int64_t height = static_cast<int32_t>(U32(info + 8));
  const uint16_t planes = U16(info + 12);
  const uint16_t bits = U16(info + 14);
  const uint32_t compression = U32(info + 16);
  const uint32_t sizeImage = U32(info + 20);
  const uint32_t colorsUsed = U32(info + 32);

  // Only info headers of 40, 52, 56, 108 or 124 bytes are accepted.
  if (infoSize != 40 && infoSize != 52 && infoSize != 56 && infoSize != 108 && infoSize != 124)
    return fail("unsupported bitmap header of " + std::to_string(infoSize) + " bytes");
  if (width <= 0) return fail("bad width " + std::to_string(width));
  if (height == 0) return fail("bad height 0");
  if (planes != 1) return fail(std::to_string(planes) + " planes");
  if (!KnownBitCount(bits)) return fail("unsupported bit count " + std::to_string(bits));
  if (compression != BI_RGB && compression != BI_BITFIELDS)
    return fail("unsupported compression " + std::to_string(compression));
  if (compression == BI_BITFIELDS && bits != 16 && bits != 32) return fail("bit fields need 16 or 32 bits");
  // An indexed picture may declare at most 2^bits colours (256 for 8 bits). The shift is done in
  // 64 bits so it stays defined for 32 bits.
  if (uint64_t{colorsUsed} > (uint64_t{1} << bits))
    return fail(std::to_string(colorsUsed) + " colours for " + std::to_string(bits) + " bits");
  int64_t imageBytes = 0;
  if (!FitsLimits(width, height, bits, &imageBytes)) return fail("picture too large");
  // A use that shows the picture small (a title's frame) caps it further, before the pixels
  // are allocated.
  if (!platform::picture::CheckPictureCap(width, height < 0 ? -height : height))
    return fail("picture too large (" + std::to_string(width) + " x " + std::to_string(height < 0 ? -height : height) +
                ")");
  // biSizeImage may exceed the computed rows only by the spare bytes; a value of 0 always passes.
  if (int64_t{sizeImage} > imageBytes + int64_t{kSpareBytes}) return fail("more pixel data than the picture holds");

  // Where the reader takes the pixels from: where the file header says when that lies past the
  // header and masks, else straight after the colour table.
  const int64_t masksEnd = int64_t{kFileHeaderSize} + infoSize +
                           (compression == BI_BITFIELDS && infoSize == kInfoHeaderSize ? int64_t{kMaskBytes} : 0);
  // An indexed picture without biClrUsed has a full table of 2^bits entries; other pictures have
  // none. Example: 8 bits, a 40-byte header and BI_RGB give masksEnd 54, 256 entries and tablesEnd
  // 1078.
  const int64_t entries = bits <= 8 ? (colorsUsed ? colorsUsed : int64_t{1} << bits) : 0;
  const int64_t tablesEnd = masksEnd + 4 * entries;
  // An offset that points into the headers or masks is not used; the rows are then taken from
  // tablesEnd. Example: offset 0 in the case above gives pixelStart 1078.
  const int64_t pixelStart = pixelOffset >= masksEnd ? int64_t{pixelOffset} : tablesEnd;
  // The rows are refused only when they would start past both the file's end and the tables. Rows
  // that start inside the file but run short read as zeros.
  if (pixelStart > fileSize.QuadPart && pixelStart > tablesEnd) return fail("pixel data outside the file");

  // What the reader gets: the headers and tables as stored, then the rows. A gap the file header
  // skips is left out (its pixel offset then points right after the tables), so memory stays
  // within the picture's size whatever the file says. A short file reads as zeros past its end.
  const int64_t front = std::min(pixelStart, tablesEnd);
  // Example: offset 2000 in the 8-bit case gives front 1078, so the buffer holds 1078 header bytes
  // plus the rows, and the 922-byte gap is never read.
  std::vector<uint8_t> bytes(static_cast<size_t>(front + imageBytes), 0);
  // If the seek fails or the count is not positive, that part of the buffer stays zero, just as
  // for a short file.
  auto readAt = [&](int64_t offset, uint8_t* to, int64_t count) {
    LARGE_INTEGER position{};
    position.QuadPart = offset;
    if (count > 0 && SetFilePointerEx(file.get(), position, nullptr, FILE_BEGIN))
      ReadUpTo(file.get(), to, static_cast<size_t>(count));
  };
  readAt(0, bytes.data(), front);
  readAt(pixelStart, bytes.data() + front, imageBytes);
  // The file is closed before decoding, since everything needed is now in `bytes`.
  file.reset();
  // When a gap was dropped, the file header's pixel offset (bytes 10 to 13, little-endian) is
  // rewritten to `front`, where the rows now start in the buffer.
  if (pixelStart > front) {
    const uint32_t offset = static_cast<uint32_t>(front);
    for (int i = 0; i < 4; ++i) bytes[10 + i] = static_cast<uint8_t>(offset >> (8 * i));
  }

  platform::picture::Dib dib;
  const platform::picture::PictureResult result =
      platform::picture::ReadBmp(std::span<const uint8_t>(bytes.data(), bytes.size()), &dib);
  // A decoder refusal becomes LoadError with the decoder's own reason, and the image is still
  // untouched.
  if (!result) return fail(result.reason);

  // New blocks, zero from the start: nothing of an earlier picture survives.
  const size_t headerSize = kInfoHeaderSize + TableBytes(bits);
  auto header = std::make_unique<uint8_t[]>(headerSize);
  auto pixels = std::make_unique<uint8_t[]>(static_cast<size_t>(imageBytes) + kSpareBytes);
  BITMAPINFOHEADER fields;
  // The first 40 bytes of whatever header version the file has are kept. biSize becomes 40 because
  // the later fields are not copied, and biSizeImage becomes the computed row size.
  std::memcpy(&fields, info, sizeof fields);
  fields.biSize = kInfoHeaderSize;
  fields.biSizeImage = static_cast<DWORD>(imageBytes);
  std::memcpy(header.get(), &fields, sizeof fields);
  // The masks come from the decoded picture, not the raw header, so they land right after the 40
  // bytes whichever header version held them.
  if (compression == BI_BITFIELDS) std::memcpy(header.get() + kInfoHeaderSize, dib.masks, kMaskBytes);
  if (bits <= 8) {
    // At most 2^bits entries are copied, which is exactly the room TableBytes reserved; a shorter
    // palette leaves the rest zero.
    const size_t count = std::min<size_t>(dib.palette.size(), size_t{1} << bits);
    std::memcpy(header.get() + kInfoHeaderSize, dib.palette.data(), count * 4);
  }
  const int32_t stride = CalcDibStride(static_cast<int32_t>(width), bits);
  for (int y = 0; y < dib.height; ++y) {
    // A positive height means bottom-up storage, so decoded row y goes to row height-1-y (height
    // 4: row 0 to row 3). A top-down picture keeps its order.
    const int stored = height < 0 ? y : dib.height - 1 - y;
    std::memcpy(pixels.get() + static_cast<size_t>(stored) * stride, dib.Row(y), static_cast<size_t>(stride));
  }

  // Only now is the old picture dropped; every failure above returned with it intact.
  Clear();
  FHeader = std::move(header);
  FBits = std::move(pixels);
  m_headerSize = headerSize;
  m_bitsSize = static_cast<size_t>(imageBytes) + kSpareBytes;
  FStride = stride;
  return true;
}

}  // namespace DibImage
