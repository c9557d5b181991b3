/*
 * Maps a file name's extension to a numbered picture kind, appends text into a fixed-size buffer,
 * and gets a file's icon and system image list index from the shell. GetImageFileKind takes the
 * text after the last dot of the name part and passes it to GetImageKind, which looks it up in a
 * case-blind table. TIconEx measures and draws through the icon handle it holds. LoadErrorPicture
 * builds a fresh PNG picture from a resource on each call.
 */
#include "program/controls/ThumbnailSources.h"

#include <cstring>

#include "platform/kernel/Unicode.h"
#include "platform/shell/FileInfo.h"
#include "platform/user/Icons.h"
#include "program/skin/DrawUtils.h"
#include "vcl/Canvas.h"

namespace {

// Only A to Z are folded, so any other byte must match exactly; the length test comes first, which
// keeps every b[i] within b.
bool EqualsIgnoringAsciiCase(const AnsiString& a, const char* b) {
  if (a.size() != std::strlen(b)) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

int GetImageKind(const AnsiString& ext) {
  static const struct {
    const char* ext;
    int kind;
  } kTable[] = {{"jpg", 2}, {"jpeg", 2}, {"jp2", 5}, {"gif", 3}, {"png", 4}, {"bmp", 1}, {"dib", 1},
                {"wmf", 8}, {"emf", 9},  {"ico", 7}, {"TIF", 6}, {"TIFF", 6}};
  for (const auto& entry : kTable)
    if (EqualsIgnoringAsciiCase(ext, entry.ext)) return entry.kind;
  // An empty or unlisted extension falls back to 2, the JPEG kind, so "" and "xyz" both give 2,
  // while "Tiff" matches the "TIFF" entry and gives 6.
  return 2;
}

int GetImageFileKind(const WideString& fileName) {
  // Only the name counts: a dot in a folder's name is no extension.
  size_t start = fileName.find_last_of(u"/\\");
  // For "C:\a.b\photo" the last separator is at index 6, so start is 7; the dot at 3 lies before
  // it and the kind of "" (2) is returned.
  start = start == WideString::npos ? 0 : start + 1;
  const size_t dot = fileName.rfind(u'.');
  if (dot == WideString::npos || dot < start) return GetImageKind("");
  return GetImageKind(platform::Utf16ToUtf8(fileName.substr(dot + 1)));
}

char* StrCatA(char* dest, size_t capacity, const char* source) {
  if (!dest || capacity == 0) return dest;
  // strnlen reads no further than capacity bytes, so an unterminated buffer is caught here rather
  // than read past.
  size_t length = strnlen(dest, capacity);
  if (length >= capacity) {  // not terminated within its buffer: terminate it
    dest[capacity - 1] = 0;
    return dest;
  }
  if (!source) return dest;
  // One byte is kept for the terminator: with capacity 8 and "abc" in dest, take is min(5, 8 - 1 -
  // 3) = 4 for "defgh", giving "abcdefg".
  size_t take = std::min(std::strlen(source), capacity - 1 - length);
  // Never split a UTF-8 character.
  if (take < std::strlen(source))
    while (take > 0 && (static_cast<unsigned char>(source[take]) & 0xC0) == 0x80) --take;
  std::memcpy(dest + length, source, take);
  dest[length + take] = 0;
  return dest;
}

void TIconEx::Draw(TCanvas* canvas, const TRect& rect) {
  HICON icon = const_cast<TIconEx*>(this)->Handle();
  if (!icon) return;
  // Passing the rectangle's width and height makes the icon stretch to fill it; frame 0 and no
  // brush draw it straight onto the canvas.
  DrawIconEx(canvas->Handle(), rect.Left, rect.Top, icon, rect.Right - rect.Left, rect.Bottom - rect.Top, 0, nullptr,
             DI_NORMAL);
}

int TIconEx::GetWidth() const {
  int width = 0, height = 0;
  GetIconSize(const_cast<TIconEx*>(this)->Handle(), width, height);
  return width;
}

int TIconEx::GetHeight() const {
  int width = 0, height = 0;
  GetIconSize(const_cast<TIconEx*>(this)->Handle(), width, height);
  return height;
}

bool GetFileIcon(const WideString& fileName, int size, HICON& icon) {
  // Drawn by the shell at the asked size, so that a large thumbnail's icon stays sharp; the
  // large system icon when no size is asked.
  icon = ExtractFileIconW(fileName.c_str(), size > 0 ? size : 32);
  return icon != nullptr;
}

int GetSystemIconIndex(const WideString& fileName, bool large) {
  SHFILEINFOW info{};
  const UINT flags = SHGFI_SYSICONINDEX | (large ? SHGFI_LARGEICON : SHGFI_SMALLICON);
  // A zero return is reported as -1, as the header promises.
  if (!SHGetFileInfoW(fileName.c_str(), 0, &info, sizeof info, flags)) return -1;
  return info.iIcon;
}

std::unique_ptr<TPNGImage> LoadErrorPicture() {
  auto picture = std::make_unique<TPNGImage>();
  picture->LoadFromResourceName(nullptr, "PhotoError");
  return picture;
}
