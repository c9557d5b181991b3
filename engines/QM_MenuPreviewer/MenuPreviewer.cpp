// Entry points of the menu previewer. Each looks its handle up (0 or stale: nothing happens)
// and runs guarded, so no exception leaves the library. The window is engines/menu's
// PreviewWindow.

#include "engines/QM_MenuPreviewer/MenuPreviewerApi.h"

#include <memory>

#include "engines/common/EngineGuard.h"
#include "engines/common/EngineLog.h"
#include "engines/menu/MenuData.h"
#include "engines/menu/PreviewWindow.h"

// The header's message constants must equal the window's own, so that what the window posts is
// what the API documents; a mismatch stops the build.
static_assert(kMenuPreviewAction == engines::menu::kPreviewNotify);
static_assert(kMenuPreviewTitleChosen == engines::menu::kPreviewTitleChosen);
static_assert(kMenuPreviewPageShown == engines::menu::kPreviewPageShown);

namespace {

// One previewer: its window. GUI thread.
class MenuPreviewer : public engines::EngineObject {
 public:
  // Null once MPDestroy has run; WithPreviewer checks it before calling any body.
  std::unique_ptr<engines::menu::PreviewWindow> window;
};

// Runs body on the window only when the handle names a live MenuPreviewer that still has a window;
// otherwise nothing happens, and all of it runs inside Guarded under the entry's name.
template <typename Body>
void WithPreviewer(const char* entry, EngineHandle handle, Body&& body) {
  engines::Guarded(entry, [&] {
    if (const auto previewer = engines::Lookup<MenuPreviewer>(handle); previewer && previewer->window)
      body(*previewer->window);
  });
}

}  // namespace

ENGINE_API EngineHandle MPCreate(HWND parent, int32_t x, int32_t y, int32_t width, int32_t height) {
  // 0 is also the answer when Guarded catches a failure.
  return engines::Guarded("MPCreate", EngineHandle(0), [&]() -> EngineHandle {
    if (!parent) {
      engines::LogLine("MPCreate: no parent window");
      return 0;
    }
    auto previewer = std::make_shared<MenuPreviewer>();
    previewer->window = engines::menu::PreviewWindow::Create(parent, x, y, width, height);
    // The returned handle is what every other entry looks up.
    return engines::RegisterObject(previewer);
  });
}

ENGINE_API void MPSetMenuData(EngineHandle previewer, EngineHandle data) {
  WithPreviewer("MPSetMenuData", previewer, [&](engines::menu::PreviewWindow& window) {
    auto menuData = engines::Lookup<engines::menu::MenuData>(data);
    // A nonzero handle that is not menu data is logged, and the window is still given null, as for
    // data 0.
    if (!menuData && data) engines::LogLine("MPSetMenuData: the handle is not a menu data object");
    window.SetMenuData(std::move(menuData));
  });
}

ENGINE_API void MPRegisterMsgHwnd(EngineHandle previewer, HWND window) {
  WithPreviewer("MPRegisterMsgHwnd", previewer, [&](engines::menu::PreviewWindow& preview) {
    // The window is passed on as an integer.
    preview.SetNotifyWindow(reinterpret_cast<uintptr_t>(window));
  });
}

ENGINE_API HWND MPGetHwnd(EngineHandle previewer) {
  // Stays null for a 0 or stale handle, since the body never runs.
  HWND window = nullptr;
  WithPreviewer("MPGetHwnd", previewer, [&](engines::menu::PreviewWindow& preview) { window = preview.Window(); });
  return window;
}

ENGINE_API void MPDestroy(EngineHandle previewer) {
  engines::Guarded("MPDestroy", [&] {
    const auto found = engines::Lookup<MenuPreviewer>(previewer);
    if (!found) return;
    // The handle is unregistered first, so it is stale from here on; the window is then destroyed
    // through the pointer already found.
    engines::UnregisterObject(previewer);
    found->window.reset();
  });
}
