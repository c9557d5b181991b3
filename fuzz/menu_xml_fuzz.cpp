// Reads arbitrary bytes as the menu XML a project file carries (UTF-8 there, handed to the menu
// as UTF-16). Text that is refused must say why and leave the menu as it was; text that reads
// gives pages whose every place lies on the page, writes and reads again to the same text, and
// draws as the designer and the disc draw it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "MenuFuzzing.h"
#include "engines/menu/MenuXml.h"
#include "platform/kernel/Unicode.h"

using namespace menu_fuzzing;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::u16string text = platform::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size));
  constexpr int kTitles = 6;
  const auto menu = Menu::Create();
  menu->SetTitleSource(std::make_shared<SolidTitles>(kTitles));
  const std::u16string before = menu->ToXml();
  std::string error;
  if (!menu->FromXml(text, error)) {
    Check(!error.empty());
    Check(menu->ToXml() == before);
    return 0;
  }
  Check(menu->PageCount() >= 1);
  for (int page = 0; page < menu->PageCount(); ++page) CheckPage(menu->Content(page));

  const std::u16string written = menu->ToXml();
  MenuDocument document;
  Check(ReadMenuXml(written, document, error));
  Check(WriteMenuXml(document) == written);
  const auto again = Menu::Create();
  again->SetTitleSource(std::make_shared<SolidTitles>(kTitles));
  Check(again->FromXml(written, error));
  Check(again->ToXml() == written);

  DrawPages(menu->ViewsForTitles(kTitles));
  return 0;
}
