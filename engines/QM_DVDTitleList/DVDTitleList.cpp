/*
 * Keeps, per handle, an ordered list of titles, each with a thumbnail path and picture, a media
 * file, a duration, an aspect and chapter times, behind exported C-style calls. Each list is a
 * TitleList registered in the engines' handle space, and each call on a list looks it up by handle
 * and holds its mutex while touching `titles`. Most per-title calls go through WithTitle, which
 * answers a fixed value for an unknown handle or an index out of range. Thumbnails arrive as a
 * caller's DIB or as picture paths in menu XML, and CopyBitmap turns both into top-down opaque
 * BGRA of at most kThumbnailSide per side.
 */
#include "engines/QM_DVDTitleList/DVDTitleList.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "engines/common/EngineGuard.h"
#include "engines/QM_ImageProc/QM_ImageProc.h"
#include "engines/common/EngineHandles.h"
#include "engines/common/EngineLog.h"
#include "engines/menu/MenuXml.h"
#include "platform/gdi/PictureReader.h"
#include "platform/gdi/ShownPictureCap.h"
#include "platform/kernel/Unicode.h"

namespace {

// One title. `thumbnail` holds thumbnailWidth * thumbnailHeight * 4 bytes or is empty; the path is
// kept apart from the pixels, so a path whose file did not load still reads back.
struct TitleEntry {
  std::u16string thumbnailPath;
  int32_t thumbnailWidth = 0;
  int32_t thumbnailHeight = 0;
  std::vector<uint8_t> thumbnail;  // top-down BGRA
  std::u16string file;
  double duration = 0;
  int32_t aspect = TL_ASPECT_AS_ENCODED;
  // Chapter times are kept as given, neither sorted nor checked.
  std::vector<double> chapters;
};

// One title list; `lock` guards `titles`.
class TitleList : public engines::EngineObject {
 public:
  std::mutex lock;
  std::vector<TitleEntry> titles;
};

// Runs `action` on the entry under the list's lock; answers `missing` for a bad handle or index.
template <typename Result, typename Action>
Result WithTitle(const char* entry, uintptr_t handle, int32_t index, Result missing, Action action) {
  // The lookup and the action run inside engines::Guarded under the caller's entry name, with
  // `missing` as its fallback.
  return engines::Guarded(entry, missing, [&]() -> Result {
    auto list = engines::Lookup<TitleList>(handle);
    if (!list) return missing;
    // The lock is taken before the index check, so a remove on another thread cannot shift the
    // titles between the check and the access.
    std::lock_guard guard(list->lock);
    if (index < 0 || index >= static_cast<int32_t>(list->titles.size())) return missing;
    return action(list->titles[static_cast<size_t>(index)]);
  });
}

// Reads the picture of a thumbnail path into `title` (top-down BGRA, opaque); leaves it without
// a picture when the path is blank or does not load.
// The longest side a thumbnail is kept at; larger pictures (a camera's photo chosen as a
// title's picture) are reduced by a whole factor, averaging the pixels they merge.
constexpr int32_t kThumbnailSide = 1024;
// Beyond this a bitmap's header is not believed.
constexpr int32_t kLargestBitmapSide = 32768;

// Copies an uncompressed 24- or 32-bit DIB (bottom-up when `signedHeight` is positive) into
// `title` as top-down opaque BGRA, reduced to fit kThumbnailSide. False for a bitmap it
// cannot take.
bool CopyBitmap(const uint8_t* bits, int32_t width, int32_t signedHeight, int bitCount, TitleEntry& title) {
  const int32_t height = signedHeight < 0 ? -signedHeight : signedHeight;
  if (!bits || (bitCount != 24 && bitCount != 32) || width <= 0 || height <= 0 || width > kLargestBitmapSide ||
      height > kLargestBitmapSide)
    return false;
  // Smallest whole factor that brings the longer side to kThumbnailSide or less: 3000 gives (3000
  // + 1023) / 1024 = 3 and a width of 1000; 1024 gives 1; 1025 gives 2.
  const int32_t factor = (std::max(width, height) + kThumbnailSide - 1) / kThumbnailSide;
  const int32_t outWidth = std::max(1, width / factor);
  const int32_t outHeight = std::max(1, height / factor);
  // DIB rows are padded to whole 32-bit words: a 2-pixel 24-bit row is (48 + 31) / 32 = 2 words, 8
  // bytes.
  const size_t sourceStride = ((static_cast<size_t>(width) * bitCount + 31) / 32) * 4;
  const int bytes = bitCount / 8;
  std::vector<uint8_t> pixels(static_cast<size_t>(outWidth) * outHeight * 4);
  std::vector<uint32_t> sums(static_cast<size_t>(outWidth) * 3);
  // A side shorter than the factor gives one pixel made of what there is.
  const int32_t rowsPerPixel = std::min(factor, height);
  // Columns past the last whole block are dropped: width 3001 gives factor 4, an output width of
  // 750, and column 3000 is never read.
  const int32_t columns = std::min(outWidth * factor, width);
  const int32_t columnsPerPixel = std::min(factor, width);
  for (int32_t y = 0; y < outHeight; ++y) {
    std::fill(sums.begin(), sums.end(), 0);
    for (int32_t dy = 0; dy < rowsPerPixel; ++dy) {
      const int32_t top = y * factor + dy;  // row from the top
      // A bottom-up bitmap stores its top row last, so top row 0 reads stored row height - 1.
      const int32_t sourceRow = signedHeight > 0 ? height - 1 - top : top;
      const uint8_t* row = bits + sourceStride * static_cast<size_t>(sourceRow);
      for (int32_t x = 0; x < columns; ++x) {
        const uint8_t* p = row + static_cast<size_t>(x) * bytes;
        // Only the first three bytes (B, G, R) are summed; a 32-bit source's fourth byte is
        // ignored and output alpha is always 255.
        uint32_t* sum = &sums[static_cast<size_t>(x / factor) * 3];
        sum[0] += p[0];
        sum[1] += p[1];
        sum[2] += p[2];
      }
    }
    // Rounded average over the block: columns 0, 255, 0 repeated over three rows sum to 765 over 9
    // pixels, (765 + 4) / 9 = 85. The factor is at most 32, so a sum never exceeds 255 * 1024 and
    // fits in 32 bits.
    const uint32_t count = static_cast<uint32_t>(rowsPerPixel) * columnsPerPixel;
    uint8_t* out = pixels.data() + static_cast<size_t>(y) * outWidth * 4;
    for (int32_t x = 0; x < outWidth; ++x) {
      for (int c = 0; c < 3; ++c) out[x * 4 + c] = static_cast<uint8_t>((sums[static_cast<size_t>(x) * 3 + c] + count / 2) / count);
      out[x * 4 + 3] = 255;
    }
  }
  // `title` is written only after a whole conversion; a refused bitmap leaves it as it was.
  title.thumbnail = std::move(pixels);
  title.thumbnailWidth = outWidth;
  title.thumbnailHeight = outHeight;
  return true;
}

// Reads the picture of a thumbnail path into `title`; leaves it without a picture when the
// path is blank or does not load.
void LoadThumbnail(const std::u16string& path, TitleEntry& title) {
  // Empty or all-space paths mean no picture.
  if (path.find_first_not_of(u' ') == std::u16string::npos) return;
  const engines::EngineHandle image = DICreate();
  if (!image) return;
  // The image engine's pictures are bottom-up 32-bit DIBs.
  int64_t refusedWidth = 0, refusedHeight = 0;
  {
    namespace picture = platform::picture;
    // While this cap is in scope, a picture beyond the shown-picture limits is refused by the
    // load, and its size is read back in the same scope.
    picture::ScopedPictureCap cap(picture::kMaxShownPictureSide, picture::kMaxShownPicturePixels);
    if (DILoadImage32B(image, path.c_str()))
      CopyBitmap(static_cast<const uint8_t*>(DIGetBits(image)), DIGetWidth(image), DIGetHeight(image), 32, title);
    else
      platform::picture::RefusedPictureSize(&refusedWidth, &refusedHeight);
  }
  // Destroyed only after CopyBitmap has copied the pixels it reads in place.
  DIDestroy(image);
  // Logged only when a refused size was reported, not for every failed load.
  if (refusedWidth > 0)
    engines::LogLine("QM_DVDTitleList: the title picture '" + platform::Utf16ToUtf8(path) + "' is " +
                     std::to_string(refusedWidth) + " x " + std::to_string(refusedHeight) +
                     " pixels, more than a picture on a disc's frame may be");
}

void Release(uintptr_t handle) {
  // A handle that is not a TitleList is left registered.
  if (engines::Lookup<TitleList>(handle)) engines::UnregisterObject(handle);
}

}  // namespace

ENGINE_API uintptr_t TLCreate() {
  return engines::Guarded("TLCreate", static_cast<uintptr_t>(0), [&]() -> uintptr_t {
    return engines::RegisterObject(std::make_shared<TitleList>());
  });
}

// Both names release the same way and do nothing for an unknown handle.
ENGINE_API void TLRlease(uintptr_t list) { Release(list); }
ENGINE_API void TLRelease(uintptr_t list) { Release(list); }

// An unknown handle reads as an empty list.
ENGINE_API int32_t TLGetTitleCount(uintptr_t handle) {
  auto list = engines::Lookup<TitleList>(handle);
  if (!list) return 0;
  std::lock_guard guard(list->lock);
  return static_cast<int32_t>(list->titles.size());
}

ENGINE_API int32_t TLInsertTitle(uintptr_t handle, int32_t index) {
  return engines::Guarded("TLInsertTitle", static_cast<int32_t>(-1), [&]() -> int32_t {
    auto list = engines::Lookup<TitleList>(handle);
    if (!list) return -1;
    std::lock_guard guard(list->lock);
    const auto count = static_cast<int32_t>(list->titles.size());
    // An index out of range appends: inserting at 99 into two titles answers 2.
    if (index < 0 || index > count) index = count;
    list->titles.insert(list->titles.begin() + index, TitleEntry{});
    return index;
  });
}

// Answers 1 when a title was removed; later titles move down by one.
ENGINE_API int32_t TLRemoveTitle(uintptr_t handle, int32_t index) {
  auto list = engines::Lookup<TitleList>(handle);
  if (!list) return 0;
  std::lock_guard guard(list->lock);
  if (index < 0 || index >= static_cast<int32_t>(list->titles.size())) return 0;
  list->titles.erase(list->titles.begin() + index);
  return 1;
}

ENGINE_API int32_t TLSetTitleThumbnailPath(uintptr_t list, int32_t index, const char16_t* path) {
  return WithTitle(__func__, list, index, 0, [&](TitleEntry& t) {
    t.thumbnailPath = engines::ReadText(path);
    return 1;
  });
}

// Answers the path's length in units whatever the capacity; a short buffer gets a terminated
// prefix, so capacity 5 holds four units.
ENGINE_API int32_t TLGetTitleThumbnailPath(uintptr_t list, int32_t index, char16_t* buffer, int32_t capacity) {
  return WithTitle(__func__, list, index, 0,
                   [&](TitleEntry& t) { return engines::CopyText(t.thumbnailPath, buffer, capacity); });
}

ENGINE_API int32_t TLSetMenuXml(uintptr_t handle, const char16_t* xml) {
  return engines::Guarded("TLSetMenuXml", int32_t(0), [&]() -> int32_t {
    auto list = engines::Lookup<TitleList>(handle);
    if (!list || !xml) return 0;
    engines::menu::MenuDocument document;
    std::string error;
    // Text that does not read as a menu changes no title and is logged.
    if (!engines::menu::ReadMenuXml(engines::ReadText(xml), document, error)) {
      engines::LogLine("TLSetMenuXml: the thumbnails are kept: " + error);
      return 0;
    }
    // Pictures are decoded before the list is locked: decoding takes a while.
    std::vector<TitleEntry> pictures(document.thumbnails.size());
    // Each path is decoded into its own scratch entry.
    for (size_t i = 0; i < document.thumbnails.size(); ++i) {
      pictures[i].thumbnailPath = document.thumbnails[i];
      LoadThumbnail(document.thumbnails[i], pictures[i]);
    }
    std::lock_guard guard(list->lock);
    // Only the first min(thumbnails, titles) titles change; extra paths are dropped and extra
    // titles keep theirs.
    for (size_t i = 0; i < pictures.size() && i < list->titles.size(); ++i) {
      TitleEntry& title = list->titles[i];
      title.thumbnailPath = std::move(pictures[i].thumbnailPath);
      // A path that did not load moves in an empty picture, clearing the one the title had.
      title.thumbnail = std::move(pictures[i].thumbnail);
      title.thumbnailWidth = pictures[i].thumbnailWidth;
      title.thumbnailHeight = pictures[i].thumbnailHeight;
    }
    return 1;
  });
}

ENGINE_API int32_t TLSetTitleThumbnail(uintptr_t list, int32_t index, const void* bitmapInfo, const void* bits) {
  return engines::Guarded("TLSetTitleThumbnail", int32_t(0), [&]() -> int32_t {
    if (!bitmapInfo || !bits) return 0;
    TLBitmapInfoHeader header;
    // Copied into a local so the caller's header need not be aligned.
    std::memcpy(&header, bitmapInfo, sizeof header);
    TitleEntry copy;
    // The pixels are converted before the list is locked, and the title keeps its own copy, so the
    // caller may free its bits on return.
    if (header.compression != 0 ||
        !CopyBitmap(static_cast<const uint8_t*>(bits), header.width, header.height, header.bitCount, copy))
      return 0;
    return WithTitle("TLSetTitleThumbnail", list, index, 0, [&](TitleEntry& t) {
      t.thumbnail = std::move(copy.thumbnail);
      t.thumbnailWidth = copy.thumbnailWidth;
      t.thumbnailHeight = copy.thumbnailHeight;
      return 1;
    });
  });
}

ENGINE_API int32_t TLGetTitleThumbnail(uintptr_t list, int32_t index, int32_t* width, int32_t* height, uint8_t* bgra,
                                       int32_t capacityBytes) {
  return WithTitle(__func__, list, index, 0, [&](TitleEntry& t) {
    if (width) *width = t.thumbnailWidth;
    if (height) *height = t.thumbnailHeight;
    // Answers the byte count; the buffer is filled only when it holds all of it, so a first call
    // without one learns the size.
    const auto needed = static_cast<int32_t>(t.thumbnail.size());
    if (bgra && capacityBytes >= needed) std::copy(t.thumbnail.begin(), t.thumbnail.end(), bgra);
    return needed;
  });
}

ENGINE_API int32_t TLSetTitleFile(uintptr_t list, int32_t index, const char16_t* path) {
  return WithTitle(__func__, list, index, 0, [&](TitleEntry& t) {
    t.file = engines::ReadText(path);
    return 1;
  });
}

ENGINE_API int32_t TLGetTitleFile(uintptr_t list, int32_t index, char16_t* buffer, int32_t capacity) {
  return WithTitle(__func__, list, index, 0, [&](TitleEntry& t) { return engines::CopyText(t.file, buffer, capacity); });
}

ENGINE_API int32_t TLSetTitleDuration(uintptr_t list, int32_t index, double seconds) {
  return WithTitle(__func__, list, index, 0, [&](TitleEntry& t) {
    // Zero, negative and NaN durations are stored as 0.
    t.duration = seconds > 0 ? seconds : 0;
    return 1;
  });
}

ENGINE_API double TLGetTitleDuration(uintptr_t list, int32_t index) {
  return WithTitle(__func__, list, index, 0.0, [&](TitleEntry& t) { return t.duration; });
}

ENGINE_API int32_t TLSetTitleAspect(uintptr_t list, int32_t index, int32_t aspect) {
  // An unknown aspect is refused before the title is looked up.
  if (aspect != TL_ASPECT_AS_ENCODED && aspect != TL_ASPECT_4_3 && aspect != TL_ASPECT_16_9) return 0;
  return WithTitle(__func__, list, index, 0, [&](TitleEntry& t) {
    t.aspect = aspect;
    return 1;
  });
}

ENGINE_API int32_t TLGetTitleAspect(uintptr_t list, int32_t index) {
  // An unknown title reads as TL_ASPECT_AS_ENCODED.
  return WithTitle(__func__, list, index, static_cast<int32_t>(TL_ASPECT_AS_ENCODED), [&](TitleEntry& t) { return t.aspect; });
}

ENGINE_API int32_t TLSetTitleChapters(uintptr_t list, int32_t index, const double* seconds, int32_t count) {
  return engines::Guarded("TLSetTitleChapters", int32_t(0), [&]() -> int32_t {
    // A count of 0 with no array is accepted and clears the chapters.
    if (count < 0 || (count > 0 && !seconds)) return 0;
    // Copied before the list is locked.
    std::vector<double> chapters(seconds, seconds + count);
    return WithTitle("TLSetTitleChapters", list, index, 0, [&](TitleEntry& t) {
      t.chapters = std::move(chapters);
      return 1;
    });
  });
}

ENGINE_API int32_t TLGetTitleChapters(uintptr_t list, int32_t index, double* seconds, int32_t capacity) {
  return WithTitle(__func__, list, index, 0, [&](TitleEntry& t) {
    // Copies at most `capacity` times but answers the full count, so a call without a buffer
    // learns how many there are.
    for (int32_t i = 0; seconds && i < capacity && i < static_cast<int32_t>(t.chapters.size()); ++i)
      seconds[i] = t.chapters[static_cast<size_t>(i)];
    return static_cast<int32_t>(t.chapters.size());
  });
}
