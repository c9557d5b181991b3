/*
 * Decodes page pictures through the image engine into premultiplied cairo surfaces and keeps them
 * in one process-wide cache keyed by path. LoadPicture checks the file with stat and returns the
 * cached picture while the file's modification time and size are unchanged. Otherwise it calls
 * Decode outside the lock and stores the result, and g_cacheBytes counts the cached pixels under
 * g_lock. Decode caps the size the engine accepts, converts its bottom-up rows through
 * SurfaceFromRows and shrinks very large pictures with Reduced. When it fails, it sorts the reason
 * into a PictureRefusal. PictureFromBgra builds a picture from the caller's pixels without
 * touching the cache.
 */
#include "engines/menu/PictureCache.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "engines/QM_ImageProc/QM_ImageProc.h"
#include "platform/gdi/PictureReader.h"
#include "platform/gdi/ShownPictureCap.h"
#include "platform/kernel/PathResolve.h"
#include "platform/kernel/Unicode.h"

namespace engines::menu {

// A Picture owns its surface and destroys it here; copying is deleted so the surface is destroyed
// once.
Picture::~Picture() { cairo_surface_destroy(m_surface); }

int Picture::Width() const { return cairo_image_surface_get_width(m_surface); }
int Picture::Height() const { return cairo_image_surface_get_height(m_surface); }

// Takes the top byte of the native-endian 32-bit pixel, which in ARGB32 is alpha. Premultiplying
// leaves alpha unchanged, so no division is needed. Points outside the picture give 0.
uint8_t Picture::AlphaAt(int x, int y) const {
  if (x < 0 || y < 0 || x >= Width() || y >= Height()) return 0;
  const uint8_t* row = cairo_image_surface_get_data(m_surface) + static_cast<size_t>(y) * cairo_image_surface_get_stride(m_surface);
  uint32_t pixel;
  std::memcpy(&pixel, row + x * 4, 4);
  return static_cast<uint8_t>(pixel >> 24);
}

namespace {

// Copies rows of straight-alpha BGRA into a premultiplied cairo surface.
cairo_surface_t* SurfaceFromRows(int width, int height, const uint8_t* first, ptrdiff_t stride) {
  // Null when cairo cannot create the surface; callers treat that as a picture that did not load.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  // Flushing before writing the data directly, and marking it dirty afterwards, is what cairo
  // requires for direct pixel access.
  cairo_surface_flush(surface);
  uint8_t* data = cairo_image_surface_get_data(surface);
  const int outStride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < height; ++y) {
    // `stride` may be negative, so rows can be walked bottom-up starting from the last row (see
    // Decode).
    const uint8_t* in = first + stride * y;
    auto* out = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * outStride);
    for (int x = 0; x < width; ++x) {
      const uint32_t a = in[x * 4 + 3];
      // Premultiplies with rounding: alpha 128 and red 255 give (255 * 128 + 127) / 255 = 128.
      const uint32_t r = (in[x * 4 + 2] * a + 127) / 255;
      const uint32_t g = (in[x * 4 + 1] * a + 127) / 255;
      const uint32_t b = (in[x * 4 + 0] * a + 127) / 255;
      out[x] = (a << 24) | (r << 16) | (g << 8) | b;
    }
  }
  cairo_surface_mark_dirty(surface);
  return surface;
}

struct CacheEntry {
  // The modification time and size that stat reported when the entry was stored; a lookup reuses
  // the picture only while both still match.
  int64_t modified = 0;  // nanoseconds
  off_t size = 0;
  std::shared_ptr<const Picture> picture;
};

int64_t ModifiedOf(const struct stat& info) {
  return static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

std::mutex g_lock;  // guards g_cache and g_cacheBytes
std::map<std::u16string, CacheEntry> g_cache;
size_t g_cacheBytes = 0;
// The budget is 192 MiB of decoded pixels. No kept picture exceeds 2048 x 2048 x 4 = 16 MiB, so
// twelve of the largest fit, and a single picture always fits after a clear.
constexpr size_t kCacheBytes = 192u << 20;
// The longest side kept of a picture: twice the canvas covers any page at twice its size.
constexpr int kLargestSide = 2048;

size_t BytesOf(const Picture& picture) { return static_cast<size_t>(picture.Width()) * picture.Height() * 4; }

// A picture reduced to fit kLargestSide (cairo's good filter averages when it shrinks).
std::shared_ptr<const Picture> Reduced(cairo_surface_t* surface, int width, int height) {
  // Scales the longer side to exactly kLargestSide. For example, 4096 x 3072 gives scale 0.5 and
  // 2048 x 1536, kept with Scale() 0.5. The max(1, ...) keeps a very thin side from rounding to 0.
  const double scale = static_cast<double>(kLargestSide) / std::max(width, height);
  const int w = std::max(1, static_cast<int>(width * scale + 0.5));
  const int h = std::max(1, static_cast<int>(height * scale + 0.5));
  cairo_surface_t* reduced = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(reduced);
  cairo_scale(cr, static_cast<double>(w) / width, static_cast<double>(h) / height);
  cairo_set_source_surface(cr, surface, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  // SOURCE replaces the new surface's pixels instead of blending onto them.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
  // Reduced takes ownership of `surface` and destroys it once it has been drawn.
  cairo_surface_destroy(surface);
  cairo_surface_flush(reduced);
  return std::make_shared<Picture>(reduced, static_cast<double>(w) / width);
}

// What a page's picture is decoded to at most (a page shows it at 720 x 576).
constexpr int kMaxDecodedSide = platform::picture::kMaxShownPictureSide;
constexpr int64_t kMaxDecodedPixels = platform::picture::kMaxShownPicturePixels;

// Whether the file starts as one of the picture formats the image engine reads: a file that
// does and still does not load is a damaged picture, any other is no picture at all.
bool StartsAsPicture(const std::string& fsPath) {
  // Reads up to 12 bytes. A pattern longer than what was read never matches, and a file that
  // cannot be opened counts as no picture.
  uint8_t head[12] = {};
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(fsPath.c_str(), "rb"), &std::fclose);
  if (!file) return false;
  const size_t got = std::fread(head, 1, sizeof head, file.get());
  auto starts = [&](std::initializer_list<uint8_t> bytes) {
    return got >= bytes.size() && std::equal(bytes.begin(), bytes.end(), head);
  };
  return starts({0x89, 'P', 'N', 'G'}) || starts({0xFF, 0xD8, 0xFF}) || starts({'G', 'I', 'F', '8'}) ||
         starts({'B', 'M'}) || starts({'I', 'I', 0x2A, 0x00}) || starts({'M', 'M', 0x00, 0x2A}) ||
         starts({0x00, 0x00, 0x01, 0x00}) || starts({0x00, 0x00, 0x02, 0x00});
}

std::shared_ptr<const Picture> Decode(const std::u16string& path, std::string& error, PictureRefusal& refusal) {
  const EngineHandle image = DICreate();
  if (!image) {
    error = "cannot create an image";
    return nullptr;
  }
  cairo_surface_t* surface = nullptr;
  int width = 0, height = 0;
  int64_t refusedWidth = 0, refusedHeight = 0;
  {
    // The cap holds only inside this block, so both the engine load and the refused-size query run
    // under it.
    platform::picture::ScopedPictureCap cap(kMaxDecodedSide, kMaxDecodedPixels);
    if (DILoadImage32B(image, path.c_str())) {
      width = DIGetWidth(image);
      height = DIGetHeight(image);
      const auto* bits = static_cast<const uint8_t*>(DIGetBits(image));
      if (bits && width > 0 && height > 0) {
        // The image engine's DIB is bottom-up: start at the last row and walk backwards.
        const ptrdiff_t stride = static_cast<ptrdiff_t>(width) * 4;
        // With height 3, reading starts at bits + 2 * stride and steps by -stride, so the surface
        // comes out top-down.
        surface = SurfaceFromRows(width, height, bits + stride * (height - 1), -stride);
      }
    } else {
      platform::picture::RefusedPictureSize(&refusedWidth, &refusedHeight);
    }
  }
  DIDestroy(image);
  if (!surface) {
    error = "cannot load the picture '" + platform::Utf16ToUtf8(path) + "'";
    // A refused size is reported first; otherwise the file's leading bytes decide between a
    // damaged picture and no picture at all.
    if (refusedWidth > 0) {
      error += ": it is " + std::to_string(refusedWidth) + " x " + std::to_string(refusedHeight) +
               " pixels, more than a menu picture may be (" + std::to_string(kMaxDecodedSide) + " on a side, " +
               std::to_string(kMaxDecodedPixels) + " pixels in all)";
      refusal = {PictureFault::TooLarge, refusedWidth, refusedHeight};
    } else if (StartsAsPicture(platform::FileSystemPath(platform::Utf16ToUtf8(path)))) {
      error += ": the picture is damaged";
      refusal = {PictureFault::Damaged};
    } else {
      error += ": the file is not a picture";
      refusal = {PictureFault::NotAPicture};
    }
    return nullptr;
  }
  if (std::max(width, height) > kLargestSide) return Reduced(surface, width, height);
  return std::make_shared<Picture>(surface);
}

}  // namespace

// `why` is either the caller's refusal or a local one. It is reset here so a successful load
// leaves fault None.
std::shared_ptr<const Picture> LoadPicture(const std::u16string& path, std::string& error, PictureRefusal* refusal) {
  PictureRefusal ignored;
  PictureRefusal& why = refusal ? *refusal : ignored;
  why = {};
  if (path.empty()) {
    error = "no picture named";
    why.fault = PictureFault::Missing;
    return nullptr;
  }
  struct stat info {};
  const std::string fsPath = platform::FileSystemPath(platform::Utf16ToUtf8(path));
  if (stat(fsPath.c_str(), &info) != 0) {
    error = "the picture '" + platform::Utf16ToUtf8(path) + "' does not exist";
    why.fault = PictureFault::Missing;
    return nullptr;
  }
  {
    // The lookup happens under the lock, but decoding happens after the lock is released so one
    // slow decode does not hold up other threads. Two threads may therefore decode the same file,
    // and the later store replaces the earlier entry.
    std::lock_guard guard(g_lock);
    const auto found = g_cache.find(path);
    if (found != g_cache.end() && found->second.modified == ModifiedOf(info) && found->second.size == info.st_size)
      return found->second.picture;
  }
  auto picture = Decode(path, error, why);
  if (!picture) return nullptr;
  std::lock_guard guard(g_lock);
  // A simple bound: when the cache would grow past its budget it starts again empty (pictures
  // in use stay alive with their users).
  if (g_cacheBytes + BytesOf(*picture) > kCacheBytes) {
    g_cache.clear();
    g_cacheBytes = 0;
  }
  auto& entry = g_cache[path];
  // Replacing an entry first takes away the old picture's bytes, so g_cacheBytes counts each path
  // once.
  if (entry.picture) g_cacheBytes -= BytesOf(*entry.picture);
  entry = {ModifiedOf(info), info.st_size, picture};
  g_cacheBytes += BytesOf(*picture);
  return picture;
}

std::shared_ptr<const Picture> LoadPicture(const std::u16string& path) {
  std::string ignored;
  return LoadPicture(path, ignored);
}

std::shared_ptr<const Picture> PictureFromBgra(const uint8_t* bgra, int width, int height) {
  if (!bgra || width <= 0 || height <= 0) return nullptr;
  // Rows are top-down here, so the stride is a positive width * 4; the result is not cached.
  cairo_surface_t* surface = SurfaceFromRows(width, height, bgra, static_cast<ptrdiff_t>(width) * 4);
  return surface ? std::make_shared<Picture>(surface) : nullptr;
}

}  // namespace engines::menu
