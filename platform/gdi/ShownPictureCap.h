#pragma once

// What a picture made to be shown is decoded to at most: a picture on a disc's frame (720 x 576
// at most: a menu's background, frame or button, a title's own picture, a watermark) or a
// thumbnail of the file browser. A file may ask for gigabytes of pixels; a photo larger than
// this is decoded at a JPEG scale that fits it, any other picture over it is refused
// (ScopedPictureCap, PictureReader.h). One decoded picture and its copies then stay well under
// 256 MB.

#include <cstdint>

namespace platform::picture {

constexpr int kMaxShownPictureSide = 8192;
constexpr int64_t kMaxShownPicturePixels = int64_t{1} << 24;

}  // namespace platform::picture
