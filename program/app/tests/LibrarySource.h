// For the main window's tests: a library source put in as an import leaves it. GUI thread.

#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/kernel/Unicode.h"
#include "program/app/MainForm.h"
#include "program/controls/FSPhotoView.h"
#include "program/engine/MediaDecode.h"
#include "program/engine/VideoLibrary.h"

namespace app_test {

// A library source with its decoded information and, when given, a thumbnail; shown in the
// view.
inline void AddToLibrary(TMainForm* form, const std::string& path, const std::string& thumbnail = {}) {
  auto decoder = TVideoDecoder::Create(platform::Utf8ToUtf16(path));
  ASSERT_NE(decoder->GetHandle(), 0u) << path;
  TVideoLibrary* library = form->VideoLibrary();
  library->SetFileName(platform::Utf8ToUtf16(path));
  const int index = library->InsertItem();
  ASSERT_GE(index, 0);
  library->SetCurrentIndex(index);
  if (!thumbnail.empty()) library->SetThumbnailName(platform::Utf8ToUtf16(thumbnail));
  library->SetVideoInfo(*decoder->GetVideoInfo());
  form->pvTessaly->PhotoItems()->AddFile(std::filesystem::path(path).filename().string(),
                                         platform::Utf8ToUtf16(thumbnail));
}

}  // namespace app_test
