#pragma once

// The pictures the storyboard's tiles show: a picture file (a source's thumbnail, a
// transition's picture) decoded once and kept at most at the size a tile shows it, shared by
// every element that shows that file. The decoded full-size picture is let go as soon as the
// small one is made. A file changed since it was decoded (another identity: size, times,
// inode) is decoded again. At most kMaxFiles files are kept. GUI thread only; the bitmaps
// belong to the cache.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "platform/kernel/RegularFile.h"
#include "vcl/Bitmap.h"

class TClipPictures {
 public:
  // The largest picture kept: a tile of the program's storyboard shows a picture at most
  // about 140 pixels high.
  static constexpr int kMaxWidth = 256;
  static constexpr int kMaxHeight = 144;
  // The most files kept; the one asked for longest ago goes first.
  static constexpr size_t kMaxFiles = 128;

  TClipPictures();
  ~TClipPictures();
  TClipPictures(const TClipPictures&) = delete;
  TClipPictures& operator=(const TClipPictures&) = delete;

  // The picture of `fileName`, scaled down to fit kMaxWidth x kMaxHeight with its aspect
  // kept (a smaller one stays as it is). Raises what LoadBitmapFromFile raises for a file
  // that cannot be read; the handle stays valid until the next call or Clear.
  HBITMAP Picture(const AnsiString& fileName);
  // How many times a file was decoded.
  int Decodes() const { return m_decodes; }
  void Clear();

 private:
  struct Entry {
    platform::FileIdentity identity;
    std::unique_ptr<TBitmap> bitmap;
    uint64_t lastUse = 0;
  };
  std::map<std::string, Entry> m_entries;
  std::unique_ptr<TBitmap> m_unkept;  // the last picture of a file without an identity
  int m_decodes = 0;
  uint64_t m_uses = 0;
};

// A copy of `source` that fits maxWidth x maxHeight with its aspect kept (each side at least
// one pixel), drawn with halftone filtering; nullptr when it fits already.
std::unique_ptr<TBitmap> ScaledToFit(TBitmap& source, int maxWidth, int maxHeight);
