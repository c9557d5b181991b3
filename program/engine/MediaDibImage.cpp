/*
 * Wraps one image handle of the image engine, reached through a library binding record. Each
 * constructor loads the library first, then either creates a fresh owned handle or adopts a given
 * one with the caller's ownership choice. The destructor destroys the handle only when this object
 * owns it. Loading, copying and the header, bits and size getters all pass the stored handle to
 * the library.
 */
#include "program/engine/MediaDibImage.h"

#include "platform/gdi/PictureReader.h"
#include "platform/gdi/ShownPictureCap.h"
#include "program/engine/EngineBinding.h"

namespace MediaDibImage {

TDibImage::TDibImage() : TDibImage(ImageProcLibrary) {}

TDibImage::TDibImage(TImageProcLibrary& library) : m_library(&library) {
  library.Load();
  FHandle = library.DICreate();
  FOwnsHandle = true;
}

TDibImage::TDibImage(TEngineHandle handle, bool ownsHandle) : TDibImage(ImageProcLibrary, handle, ownsHandle) {}

TDibImage::TDibImage(TImageProcLibrary& library, TEngineHandle handle, bool ownsHandle)
    : m_library(&library), FHandle(handle), FOwnsHandle(ownsHandle) {
  library.Load();
}

TDibImage::~TDibImage() {
  // A wrapped handle that is not owned stays alive for whoever made it, and a zero handle (no
  // DICreate) is never passed to DIDestroy.
  if (FHandle && FOwnsHandle) m_library->DIDestroy(FHandle);
  FHandle = 0;
}

std::unique_ptr<TDibImage> TDibImage::FromFile32(const WideString& fileName) {
  return FromFile32(ImageProcLibrary, fileName);
}

std::unique_ptr<TDibImage> TDibImage::FromFile32(TImageProcLibrary& library, const WideString& fileName) {
  // The load result is ignored, so a caller that must know whether the file decoded checks the
  // width or calls LoadFromFile32 itself.
  auto image = std::make_unique<TDibImage>(library);
  image->LoadFromFile32(fileName);
  return image;
}

bool TDibImage::LoadFromFile32(const WideString& fileName) {
  return m_library->DILoadImage32B(FHandle, fileName.c_str()) != 0;
}

bool TDibImage::LoadShownFromFile32(const WideString& fileName, int64_t& refusedWidth, int64_t& refusedHeight) {
  namespace picture = platform::picture;
  refusedWidth = refusedHeight = 0;
  // The cap is a scoped object: it stays in force for this call's load, and RefusedPictureSize is
  // read before it goes out of scope.
  const picture::ScopedPictureCap cap(picture::kMaxShownPictureSide, picture::kMaxShownPicturePixels);
  if (LoadFromFile32(fileName)) return true;
  picture::RefusedPictureSize(&refusedWidth, &refusedHeight);
  return false;
}

std::unique_ptr<TDibImage> TDibImage::Clone() const {
  auto copy = std::make_unique<TDibImage>(*m_library);
  if (m_library->DICopyImage(copy->FHandle, FHandle) == 0) return nullptr;  // the copy is freed here
  return copy;
}

BITMAPINFO* TDibImage::GetBitmapInfo() const { return m_library->DIGetBitmapInfo(FHandle); }

void* TDibImage::GetBits() const { return m_library->DIGetBits(FHandle); }

int32_t TDibImage::GetWidth() const { return m_library->DIGetWidth(FHandle); }

int32_t TDibImage::GetHeight() const { return m_library->DIGetHeight(FHandle); }

}  // namespace MediaDibImage
