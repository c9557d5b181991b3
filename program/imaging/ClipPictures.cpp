/*
 * Keeps a map from file name to a small decoded bitmap, tagged with the file's identity at decode
 * time and a use counter. Picture serves the cached handle while that identity still matches, and
 * otherwise decodes the file, shrinks it through ScaledToFit and stores it, evicting the least
 * recently used entry when full. Files whose identity cannot be read go to one slot that each such
 * load replaces.
 */
#include "program/imaging/ClipPictures.h"

#include <algorithm>
#include <cmath>

#include "platform/gdi/WinGdi.h"
#include "vcl/Canvas.h"
#include "program/imaging/LoadBitmapFromFile.h"

TClipPictures::TClipPictures() = default;
TClipPictures::~TClipPictures() = default;

std::unique_ptr<TBitmap> ScaledToFit(TBitmap& source, int maxWidth, int maxHeight) {
  const int width = source.Width(), height = source.Height();
  if (width <= 0 || height <= 0 || (width <= maxWidth && height <= maxHeight)) return nullptr;
  // The smaller ratio keeps the aspect: 1000 x 100 into 256 x 144 gives scale 0.256 and a 256 x 26
  // copy.
  const double scale = std::min(static_cast<double>(maxWidth) / width, static_cast<double>(maxHeight) / height);
  const int w = std::max(1, static_cast<int>(std::lround(width * scale)));
  const int h = std::max(1, static_cast<int>(std::lround(height * scale)));
  auto scaled = std::make_unique<TBitmap>(w, h, pf32bit);
  // Drawn through a DC of its own, so the bitmap is selected nowhere afterwards and whoever
  // takes its handle can select it.
  HDC target = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(target, scaled->Handle());
  SetStretchBltMode(target, HALFTONE);
  StretchBlt(target, 0, 0, w, h, source.Canvas()->Handle(), 0, 0, width, height, SRCCOPY);
  SelectObject(target, old);
  DeleteDC(target);
  return scaled;
}

HBITMAP TClipPictures::Picture(const AnsiString& fileName) {
  platform::FileIdentity identity;
  const bool known = platform::IdentityOf(fileName, identity);
  auto found = m_entries.find(fileName);
  if (found != m_entries.end()) {
    // A file whose identity cannot be read never matches, so its old entry is dropped.
    if (known && found->second.identity == identity) {
      found->second.lastUse = ++m_uses;
      return found->second.bitmap->Handle();
    }
    m_entries.erase(found);
  }
  std::unique_ptr<TBitmap> bitmap(LoadBitmapFromFile(fileName));
  ++m_decodes;
  if (std::unique_ptr<TBitmap> scaled = ScaledToFit(*bitmap, kMaxWidth, kMaxHeight)) bitmap = std::move(scaled);
  HBITMAP handle = bitmap->Handle();
  // A file whose identity cannot be read is decoded each time it is asked for.
  if (known) {
    if (m_entries.size() >= kMaxFiles)
      m_entries.erase(std::min_element(m_entries.begin(), m_entries.end(), [](const auto& a, const auto& b) {
        return a.second.lastUse < b.second.lastUse;
      }));
    m_entries[fileName] = Entry{identity, std::move(bitmap), ++m_uses};
  }
  else m_unkept = std::move(bitmap);
  return handle;
}

void TClipPictures::Clear() {
  m_entries.clear();
  m_unkept.reset();
}
