// Reads arbitrary bytes as a menu template's INI file (templates are files users download and
// pass around). A template that is refused must say why and leave the result untouched; one
// that reads gives a page whose every place lies on the page, which a menu saves into its XML
// and reads back (as a project saved with it opens again), and which draws as the designer and
// the disc draw it. The file is rewritten from the input on every run.

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "MenuFuzzing.h"
#include "engines/menu/MenuTemplate.h"

using namespace menu_fuzzing;

namespace {

std::string g_folder;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/brantwell-menu-template-fuzz-XXXXXX";
  if (!mkdtemp(pattern)) std::abort();
  g_folder = pattern;
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(g_folder, ignored);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (g_folder.empty()) LLVMFuzzerInitialize(nullptr, nullptr);
  {
    const int fd = open((g_folder + "/template.ini").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return 0;
    const bool written = size == 0 || write(fd, data, size) == static_cast<ssize_t>(size);
    close(fd);
    if (!written) return 0;
  }
  MenuTemplate untouched;
  untouched.name = u"untouched";
  MenuTemplate layout = untouched;
  std::string error;
  const std::u16string folder(g_folder.begin(), g_folder.end());  // an ASCII path
  if (!LoadMenuTemplate(folder, layout, error)) {
    Check(!error.empty());
    Check(layout == untouched);
    return 0;
  }
  CheckTemplate(layout);

  constexpr int kTitles = 20;
  const auto menu = Menu::Create();
  menu->SetTitleSource(std::make_shared<SolidTitles>(kTitles));
  Check(menu->EditPage(*menu->PageAt(0), [&](PageContent& content) {
    content = ContentFromTemplate(layout);
    return true;
  }));
  for (int page = 0; page < menu->PageCount(); ++page) CheckPage(menu->Content(page));
  const std::u16string xml = menu->ToXml();
  const auto reopened = Menu::Create();
  reopened->SetTitleSource(std::make_shared<SolidTitles>(kTitles));
  Check(reopened->FromXml(xml, error));
  Check(reopened->ToXml() == xml);

  // Every page has the template's layout: the first shows all of it.
  std::vector<PageView> views = menu->ViewsForTitles(kTitles);
  views.resize(1);
  DrawPages(std::move(views));
  return 0;
}
