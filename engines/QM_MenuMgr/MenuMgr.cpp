/*
 * Implements the menu manager C API on top of engines::menu::Menu. Each handle names a registered
 * MenuManager that holds a Menu, the title list handle, a weak link to a menu data object and an
 * optional designer window. Every entry reaches its manager through WithManager, which answers a
 * neutral value for a 0 or stale handle. Most entries call SyncToTitles first, so the pages match
 * a title list the program changed without telling. TitleListSource lets the menu read titles by
 * copying their paths and BGRA thumbnails out of the title list.
 */
#include <memory>

#include "engines/QM_DVDTitleList/DVDTitleList.h"
#include "engines/QM_MenuMgr/MenuMgrApi.h"
#include "engines/common/EngineGuard.h"
#include "engines/common/EngineLog.h"
#include "engines/menu/DesignerWindow.h"
#include "engines/menu/Menu.h"
#include "engines/menu/MenuData.h"
#include "engines/menu/PageRenderer.h"
#include "platform/kernel/Unicode.h"

namespace {

using engines::menu::ElementKind;

// The titles of a title list as the menu reads them. The title list has its own lock, so the
// menu may read it from any thread.
class TitleListSource : public engines::menu::TitleSource {
 public:
  explicit TitleListSource(EngineHandle list) : m_list(list) {}

  int Count() const override { return TLGetTitleCount(m_list); }

  // Asks for the length with a null buffer, then fills a buffer one unit longer for the
  // terminator, then drops the terminator with resize; a path of 12 units takes a 13-unit buffer
  // and returns 12 units.
  std::u16string ThumbnailPath(int index) const override {
    const int length = TLGetTitleThumbnailPath(m_list, index, nullptr, 0);
    std::u16string path(static_cast<size_t>(length) + 1, u'\0');
    TLGetTitleThumbnailPath(m_list, index, path.data(), length + 1);
    path.resize(static_cast<size_t>(length));
    return path;
  }

  // Pixels are kept only when the byte count equals width * height * 4 (four bytes a pixel), so a
  // 40 x 30 thumbnail must answer 4,800. A title without a thumbnail answers 0 bytes and keeps
  // only its path, with empty pixels and width and height left as TitleThumbnail sets them.
  engines::menu::TitleThumbnail Title(int index) const override {
    engines::menu::TitleThumbnail title;
    title.path = ThumbnailPath(index);
    int32_t width = 0, height = 0;
    const int32_t bytes = TLGetTitleThumbnail(m_list, index, &width, &height, nullptr, 0);
    if (bytes > 0 && bytes == width * height * 4) {
      title.bgra.resize(static_cast<size_t>(bytes));
      // The thumbnail may change between the two calls; a size that no longer fits copies nothing.
      if (TLGetTitleThumbnail(m_list, index, &width, &height, title.bgra.data(), bytes) == bytes &&
          bytes == width * height * 4) {
        title.width = width;
        title.height = height;
      } else {
        title.bgra.clear();
      }
    }
    return title;
  }

 private:
  // The title list handle is not owned here; its lifetime is the caller's.
  EngineHandle m_list;
};

// One menu manager: its menu, the title list it follows, the menu data it keeps current and
// its designer window. GUI thread.
class MenuManager : public engines::EngineObject {
 public:
  // Created with the manager and shared, so the designer window and the attached menu data can
  // hold the same menu.
  std::shared_ptr<engines::menu::Menu> menu = engines::menu::Menu::Create();
  EngineHandle titleList = 0;
  // Weak, so the manager does not keep the data object alive; lock() answers null once it is gone,
  // and every use checks that.
  std::weak_ptr<engines::menu::MenuData> data;
  engines::menu::DesignerWindowPtr designer;
  // Why the last MGSetXmlText kept the menu; empty after one that took the text.
  std::string xmlError;
};

// Runs the action on the manager a handle names, answering `missing` when Lookup finds no
// MenuManager. The shared pointer from Lookup holds the manager for the length of the call.
template <typename Result, typename Action>
Result WithManager(const char* entry, EngineHandle handle, Result missing, Action action) {
  return engines::Guarded(entry, missing, [&]() -> Result {
    const auto manager = engines::Lookup<MenuManager>(handle);
    if (!manager) return missing;
    return action(*manager);
  });
}

// The same lookup for entries with no answer: a 0 or stale handle skips the action.
template <typename Action>
void WithManager(const char* entry, EngineHandle handle, Action action) {
  engines::Guarded(entry, [&] {
    if (const auto manager = engines::Lookup<MenuManager>(handle)) action(*manager);
  });
}

}  // namespace

ENGINE_API EngineHandle MGCreateMenuMgr() {
  return engines::Guarded("MGCreateMenuMgr", EngineHandle(0),
                          [] { return engines::RegisterObject(std::make_shared<MenuManager>()); });
}

// Undoes what the manager set up before the handle goes: the window first, then the menu's change
// listener, then the data's link to the menu, then the registration.
ENGINE_API void MGDestroyMenuMgr(EngineHandle handle) {
  engines::Guarded("MGDestroyMenuMgr", [&] {
    const auto manager = engines::Lookup<MenuManager>(handle);
    if (!manager) return;
    manager->designer.reset();
    manager->menu->SetChangeListener(nullptr);
    if (const auto data = manager->data.lock()) data->Attach(nullptr);
    engines::UnregisterObject(handle);
  });
}

// A list of 0 clears the menu's title source as well as the stored handle.
ENGINE_API void MGSetTitleList(EngineHandle handle, EngineHandle list) {
  WithManager("MGSetTitleList", handle, [&](MenuManager& manager) {
    manager.titleList = list;
    manager.menu->SetTitleSource(list ? std::make_shared<TitleListSource>(list) : nullptr);
  });
}

// The old data object is detached before the new one is attached. A handle that does not name
// MenuData leaves the weak pointer empty, so the manager then keeps no data current.
ENGINE_API void MGSetMenuData(EngineHandle handle, EngineHandle dataHandle) {
  WithManager("MGSetMenuData", handle, [&](MenuManager& manager) {
    if (const auto old = manager.data.lock()) old->Attach(nullptr);
    const auto data = engines::Lookup<engines::menu::MenuData>(dataHandle);
    manager.data = data;
    if (data) data->Attach(manager.menu);
  });
}

ENGINE_API void MGRegisterMsgHwnd(EngineHandle handle, HWND window) {
  WithManager("MGRegisterMsgHwnd", handle,
              [&](MenuManager& manager) { manager.menu->SetNotifyWindow(reinterpret_cast<uintptr_t>(window)); });
}

// Syncs first so the window opens on the current pages; the old window is reset before the new one
// is made, so a manager has at most one. Answers 1 only when creation gave a window.
ENGINE_API int32_t MGCreateMDWindow(EngineHandle handle, HWND parent, int32_t x, int32_t y, int32_t width,
                                    int32_t height) {
  return WithManager("MGCreateMDWindow", handle, int32_t(0), [&](MenuManager& manager) -> int32_t {
    manager.menu->SyncToTitles();
    manager.designer.reset();
    manager.designer = engines::menu::CreateDesignerWindow(manager.menu, parent, x, y, width, height);
    return manager.designer ? 1 : 0;
  });
}

// Re-reads the title list even without a window; the repaint needs one.
ENGINE_API void MGUpdateMDWindow(EngineHandle handle) {
  WithManager("MGUpdateMDWindow", handle, [&](MenuManager& manager) {
    manager.menu->SyncToTitles();
    if (manager.designer) engines::menu::UpdateDesignerWindow(*manager.designer);
  });
}

ENGINE_API void MGSetWideScreen(EngineHandle handle, int32_t wide) {
  WithManager("MGSetWideScreen", handle, [&](MenuManager& manager) { manager.menu->SetWide(wide != 0); });
}

// The calls below first bring the pages in line with the title list: the program inserts
// titles without telling the manager.

ENGINE_API EngineHandle MGGetCurrentPage(EngineHandle handle) {
  return WithManager("MGGetCurrentPage", handle, EngineHandle(0), [&](MenuManager& manager) {
    manager.menu->SyncToTitles();
    return manager.menu->PageHandle(manager.menu->CurrentPageIndex());
  });
}

ENGINE_API int32_t MGGetPageCount(EngineHandle handle) {
  return WithManager("MGGetPageCount", handle, int32_t(0), [&](MenuManager& manager) {
    manager.menu->SyncToTitles();
    return int32_t(manager.menu->PageCount());
  });
}

ENGINE_API int32_t MGGetCurrentPageIndex(EngineHandle handle) {
  return WithManager("MGGetCurrentPageIndex", handle, int32_t(-1), [&](MenuManager& manager) {
    manager.menu->SyncToTitles();
    return int32_t(manager.menu->CurrentPageIndex());
  });
}

ENGINE_API int32_t MGNextMenuPage(EngineHandle handle) {
  return WithManager("MGNextMenuPage", handle, int32_t(0), [&](MenuManager& manager) {
    manager.menu->SyncToTitles();
    return manager.menu->NextPage() ? 1 : 0;
  });
}

ENGINE_API int32_t MGPrevMenuPage(EngineHandle handle) {
  return WithManager("MGPrevMenuPage", handle, int32_t(0), [&](MenuManager& manager) {
    manager.menu->SyncToTitles();
    return manager.menu->PreviousPage() ? 1 : 0;
  });
}

// The state is zeroed before the lookup, so a stale handle leaves {0, 0, 0}, and state[1] is never
// set. With 3 pages and page 1 current, state[0] is 1 and state[2] is 1 since 2 < 3.
ENGINE_API void MGGetButtonState(EngineHandle handle, int32_t* state) {
  if (!state) return;
  state[0] = state[1] = state[2] = 0;
  WithManager("MGGetButtonState", handle, [&](MenuManager& manager) {
    manager.menu->SyncToTitles();
    const int current = manager.menu->CurrentPageIndex();
    state[0] = current > 0 ? 1 : 0;
    state[2] = current + 1 < manager.menu->PageCount() ? 1 : 0;
  });
}

// Reads the selection as it stands, without syncing to the title list.
ENGINE_API int32_t MGGetCurFrameTotalIndex(EngineHandle handle) {
  return WithManager("MGGetCurFrameTotalIndex", handle, int32_t(-1),
                     [&](MenuManager& manager) { return int32_t(manager.menu->SelectedTitle()); });
}

// Items outside 0 to 6 are ignored; 0 becomes Background, and 1 to 6 are cast straight to
// ElementKind.
ENGINE_API void MGSetMDFocus(EngineHandle handle, int32_t item, int32_t /*reserved*/) {
  WithManager("MGSetMDFocus", handle, [&](MenuManager& manager) {
    if (item < 0 || item > 6) return;
    const auto kind = item == 0 ? ElementKind::Background : static_cast<ElementKind>(item);
    manager.menu->SyncToTitles();
    if (manager.designer) {
      engines::menu::FocusDesignerElement(*manager.designer, kind);
      return;
    }
    // Without a window the selection still moves, so that the program's lists act on it; the
    // kind asked for is what is told (as the window does), so the program stays on its list
    // even when the page has no element of that kind.
    const auto view = manager.menu->View(manager.menu->CurrentPageIndex());
    // FirstElement may find none; the empty Selection then clears what was selected.
    const auto element = engines::menu::FirstElement(view, kind);
    manager.menu->Select(element ? engines::menu::Selection{element->kind, element->index}
                                 : engines::menu::Selection{});
    manager.menu->NotifyElementChosen(kind);
  });
}

ENGINE_API int32_t MGGetXmlText(EngineHandle handle, char16_t* buffer, int32_t capacity) {
  return WithManager("MGGetXmlText", handle, int32_t(0), [&](MenuManager& manager) {
    manager.menu->SyncToTitles();
    // CopyText answers the full length whatever the capacity, so a caller can size its buffer with
    // a null one.
    return int32_t(engines::CopyText(manager.menu->ToXml(), buffer, capacity));
  });
}

// Null text is refused with its own reason. A refusal stores FromXml's reason, logs it and answers
// 0 with the menu unchanged; a text taken clears the reason and repaints any window.
ENGINE_API int32_t MGSetXmlText(EngineHandle handle, const char16_t* text) {
  return WithManager("MGSetXmlText", handle, int32_t(0), [&](MenuManager& manager) -> int32_t {
    std::string error;
    if (!text || !manager.menu->FromXml(engines::ReadText(text), error)) {
      manager.xmlError = text ? error : std::string("there is no menu text");
      engines::LogLine("MGSetXmlText: the menu is kept: " + manager.xmlError);
      return 0;
    }
    manager.xmlError.clear();
    if (manager.designer) engines::menu::UpdateDesignerWindow(*manager.designer);
    return 1;
  });
}

// The reason stays empty for a stale handle, so the answer is then length 0 and a terminator when
// there is room.
ENGINE_API int32_t MGGetXmlError(EngineHandle handle, char16_t* buffer, int32_t capacity) {
  std::u16string error;
  WithManager("MGGetXmlError", handle, [&](MenuManager& manager) { error = platform::Utf8ToUtf16(manager.xmlError); });
  return int32_t(engines::CopyText(error, buffer, capacity));
}
