// Runs the source list reader over an arbitrary file text: the count, every entry by index
// (also out of range), the list of entries, then writes that list and checks that reading and
// writing it again gives the same text, and that removing the section leaves no entry.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "program/engine/SourcesList.h"

namespace {

// A failed check in the fuzzer is a crash, so that it is kept and reported.
void Check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const TSourcesListValues values = ParseSourcesList(text);
  const int32_t count = SourcesListCount(values);
  Check(count >= 0);
  for (int32_t index : {-1, 0, 1, count - 1, count, count + 1}) {
    const TSourceData record = SourcesListRecord(values, index);
    if (index < 0 || index >= count) Check(record.FileName.empty() && record.VideoInfo.Width == 0);
  }
  const TSourceDataArray records = SourcesListRecords(values);
  Check(records.size() <= static_cast<size_t>(count));

  const std::string written = FormatSourcesList(records);
  const TSourcesListValues reread = ParseSourcesList(written);
  Check(SourcesListCount(reread) == static_cast<int32_t>(records.size()));
  const TSourceDataArray again = SourcesListRecords(reread);
  Check(again.size() == records.size());
  Check(FormatSourcesList(again) == written);
  // Without its section the list reads empty.
  Check(SourcesListCount(ParseSourcesList(RemoveSourcesSection(text))) == 0);
  Check(RemoveSourcesSection(written).empty());
  return 0;
}
