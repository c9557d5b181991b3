/*
 * Loads a picture file into a new TBitmap, choosing the reader by the file name: a ".bmp" name
 * goes to LoadBitmapFromBmpFile, any other is decoded by TJPEGImage and assigned.
 */
#include "program/imaging/LoadBitmapFromFile.h"

#include <memory>

#include "program/imaging/BitmapUtils.h"
#include "program/imaging/GPPictures.h"

namespace {

bool HasBitmapExtension(const AnsiString& fileName) {
  const std::string& name = fileName;
  const size_t dot = name.find_last_of("./\\");
  // Slashes count too, so a dot in a folder name is not taken as the extension; "a.bmp" has size 5
  // and dot 1, leaving exactly four characters.
  if (dot == std::string::npos || name[dot] != '.' || name.size() - dot != 4) return false;
  std::string extension = name.substr(dot + 1);
  for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return extension == "bmp";
}

}  // namespace

TBitmap* LoadBitmapFromFile(const AnsiString& fileName) {
  auto bitmap = std::make_unique<TBitmap>();
  if (HasBitmapExtension(fileName)) {
    LoadBitmapFromBmpFile(*bitmap, fileName);
  } else {
    auto picture = std::make_unique<TJPEGImage>();
    picture->LoadFromFile(fileName);
    bitmap->Assign(picture.get());
  }
  // Released only after loading succeeded, so a throw frees the bitmap.
  return bitmap.release();
}
