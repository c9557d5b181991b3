#pragma once

// Pictures for the timeline's clips: a picture file of any format the picture decoder reads
// (BMP, PNG, JPEG, GIF, TIFF, icons) as a new TBitmap. GUI thread.

#include "vcl/Bitmap.h"

// A new bitmap the caller owns. A file whose extension is ".bmp" (any letter case) is read as a
// bitmap file; any other through TJPEGImage, which decodes every format by its content. A file
// that cannot be read or decoded raises, and nothing is left allocated.
TBitmap* LoadBitmapFromFile(const AnsiString& fileName);
