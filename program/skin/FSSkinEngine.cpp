/*
 * Holds the skin's items loaded from skin files and finds each by name, loading a file of that
 * name on the first miss and caching the item found last. Misses, unloaded images and discarded
 * files are reported through SkinDiagnostic, which calls an installed hook or otherwise writes to
 * stderr when asked to or when BRANTWELL_DEBUG_OUTPUT is set. ReloadSkins empties the files,
 * shared images, items and caches, can load the file-name list again, and then tells the callback,
 * the events and every listener. The item list's notifications clear the cache when its item
 * leaves.
 */
#include "program/skin/FSSkinEngine.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "rtl/Format.h"
#include "rtl/Numbers.h"
#include "rtl/Strings.h"
#include "vcl/Control.h"
#include "vcl/WinControl.h"

// The global engine pointer, null until something assigns it.
TFSSkinEngine* SkinEngine = nullptr;

namespace {

std::mutex g_diagnosticLock;
// Read and written only under g_diagnosticLock.
std::function<void(const AnsiString&)> g_diagnosticHook;

}  // namespace

void SetSkinDiagnosticHook(std::function<void(const AnsiString& line)> hook) {
  std::lock_guard lock(g_diagnosticLock);
  g_diagnosticHook = std::move(hook);
}

void SkinDiagnostic(const AnsiString& line, bool always) {
  std::function<void(const AnsiString&)> hook;
  {
    std::lock_guard lock(g_diagnosticLock);
    // The hook is copied under the lock and called outside it, so a hook can call
    // SetSkinDiagnosticHook without locking the non-recursive mutex twice.
    hook = g_diagnosticHook;
  }
  if (hook) hook(line);
  else if (always || std::getenv("BRANTWELL_DEBUG_OUTPUT")) std::fprintf(stderr, "%s\n", line.c_str());
}

TFSSkinEngine::TFSSkinEngine(TComponent* owner)
    : TComponent(owner), Reader(std::make_unique<TFSFileSkinReader>(this)) {
  Items.OnNotify = [this](TSkinItem* item, int action) { ItemListNotify(item, action); };
  FileNames.SetCaseSensitive(false);
  // Names on this list are case-insensitive. "Controls" is the only one present at construction.
  FileNames.Add("Controls");
  if (std::getenv("BRANTWELL_DEBUG_OUTPUT")) {
    // The miss logger exists only when the variable is set at construction. Each name and id pair
    // is logged once, keyed in upper case, so "button" with id 3 and "Button" with id 3 share the
    // key "BUTTON(3)". An id of -1 marks a missing item.
    m_lookupMiss = [this](const AnsiString& name, int id) {
      if (!m_loggedMisses.insert(UpperCase(name) + "(" + std::to_string(id) + ")").second) return;
      SkinDiagnostic(id < 0 ? Format("Skin item not found: %s", {name})
                            : Format("Skin part not found: %s(%d)", {name, id}),
                     false);
    };
  }
}

TFSSkinEngine::~TFSSkinEngine() {
  // Destroying is set before the files go, and the notify hook is dropped before the shared images
  // are cleared.
  Destroying = true;
  Files.Clear();
  Items.OnNotify = nullptr;
  SharedImages.Clear();
}

void TFSSkinEngine::ReportMiss(std::string_view name, int id) {
  if (m_lookupMiss) m_lookupMiss(AnsiString(name), id);
}

TSkinItem* TFSSkinEngine::FindSkinItem(std::string_view name) {
  // The cache compares the exact text passed, so a different spelling goes through the list
  // lookup.
  if (LastItem && name == LastName) return LastItem;
  // An empty name looks up "Default".
  const int index = Items.IndexOf(name.empty() ? std::string_view("Default") : name);
  if (index < 0) return nullptr;
  LastItem = Items.Items(index);
  LastName = AnsiString(name);
  return LastItem;
}

TSkinItem* TFSSkinEngine::GetSkinItem(std::string_view name, bool probe) {
  if (name.empty()) return nullptr;
  TSkinItem* item = FindSkinItem(name);
  // One load attempt is made for a file of the same name, followed by one more lookup.
  if (!item && LoadSkinFile(AnsiString(name))) item = FindSkinItem(name);
  // With probe set, a miss returns null without a report.
  if (!item && !probe) ReportMiss(name, -1);
  return item;
}

TSkinItemPart* TFSSkinEngine::GetSkinPart(std::string_view name, int id) {
  if (name.empty()) return nullptr;
  TSkinItem* item = GetSkinItem(name);
  if (!item) return nullptr;
  TSkinItemPart* part = item->FindPart(id);
  // A missing part is reported with its id. A missing item was already reported by GetSkinItem.
  if (!part) ReportMiss(name, id);
  return part;
}

bool TFSSkinEngine::LoadSkinFile(const AnsiString& name) {
  // A file already loaded is not read twice.
  if (Files.FindByName(name)) return true;
  auto file = std::make_unique<TSkinFile>(this);
  try {
    // A file that fails to load without raising is dropped silently. A file that raises is
    // reported with always set, so the message is written even without a hook or the variable.
    if (!file->LoadFromFile(name)) return false;
  } catch (const Exception& error) {
    SkinDiagnostic(Format("Skin file \"%s\" discarded: %s", {name, error.Message()}), true);
    return false;
  } catch (const std::exception& error) {
    SkinDiagnostic(Format("Skin file \"%s\" discarded: %s", {name, AnsiString(error.what())}), true);
    return false;
  }
  // A file whose items were all loaded before brings nothing; keeping it would only grow
  // the list at every form that names it.
  if (file->Items.Count() > 0) Files.Add(std::move(file));
  // True is returned even when the file was not kept because it brought no items.
  return true;
}

void TFSSkinEngine::LoadFilesInUse() {
  for (int i = 0; i < FileNames.Count(); ++i) LoadSkinFile(FileNames.Strings(i));
}

bool TFSSkinEngine::ReloadSkins(intptr_t a, intptr_t b, const TReloadCallback& callback, bool reload) {
  TSkinFileList oldFiles(this);
  TSkinShareImageList oldImages;
  // The old objects outlive both notifications: the guard frees them last, also when a
  // step raises.
  struct OldObjects {
    TSkinFileList& files;
    TSkinShareImageList& images;
    ~OldObjects() {
      images.Clear();
      files.Clear();
    }
  } guard{oldFiles, oldImages};
  // MoveTo leaves the live lists empty. The items and both caches are then cleared, so the
  // callbacks below see only what was reloaded.
  Files.MoveTo(oldFiles);
  SharedImages.MoveTo(oldImages);
  Items.Clear();
  m_failedImages.clear();
  LastName.clear();
  LastItem = nullptr;
  // With reload false, the engine is left with no files or items until something asks for them.
  if (reload) LoadFilesInUse();
  if (callback) callback(this, a, b);
  if (OnReload) OnReload(this);
  if (OnChange) OnChange(this);
  // Listeners are told twice, first with false and then with true.
  NotifyListeners(this, false);
  NotifyListeners(this, true);
  return true;
}

void TFSSkinEngine::SetSkinPath(const AnsiString& path) {
  // Only a TFSFileSkinReader takes the path. Any other reader is left as it is.
  if (auto* reader = dynamic_cast<TFSFileSkinReader*>(Reader.get())) reader->SetSkinPath(path);
}

void TFSSkinEngine::NotifyListeners(TObject* sender, bool flag) {
  // A listener may free forms while it is told (its own, or others): the list is walked as it
  // stood when the change began, and a listener that left it meanwhile is not called.
  std::vector<TSkinChangeListeners::TMethodItem> snapshot;
  snapshot.reserve(static_cast<size_t>(Listeners.Count()));
  for (int i = 0; i < Listeners.Count(); ++i) snapshot.push_back(Listeners.Items(i));
  for (const TSkinChangeListeners::TMethodItem& listener : snapshot)
    if (Listeners.IndexOf(listener) >= 0) listener(sender, flag);
}

TGraphic* TFSSkinEngine::AddSharedImage(const AnsiString& name, std::unique_ptr<TGraphic> graphic) {
  return SharedImages.Add(name, std::move(graphic), this);
}

bool TFSSkinEngine::ImageFailed(const AnsiString& name) const { return m_failedImages.count(UpperCase(name)) > 0; }

void TFSSkinEngine::NoteFailedImage(const AnsiString& name, const AnsiString& reason) {
  // Each image name is reported once, compared in upper case. ImageFailed uses the same key.
  if (!m_failedImages.insert(UpperCase(name)).second) return;
  SkinDiagnostic(reason.empty() ? Format("Skin image \"%s\" not loaded", {name})
                                : Format("Skin image \"%s\" not loaded: %s", {name, reason}),
                 false);
}

void TFSSkinEngine::ItemListNotify(TSkinItem* item, int action) {
  // The cache is cleared only when its own item is removed or the list is cleared.
  if ((action == TSkinItemList::Removed || action == TSkinItemList::Cleared) && item == LastItem) LastItem = nullptr;
}

bool TFSSkinEngine::ParseSkinName(std::string_view text, AnsiString& name, int& id) {
  const size_t open = text.find('(');
  name = AnsiString(text.substr(0, open));
  id = 0;
  if (name.empty()) return false;
  if (open != std::string_view::npos) {
    std::string_view rest = text.substr(open + 1);
    const size_t end = rest.find_first_of("),");
    // "Button(3)" gives "Button" and 3. "Button(3,2)" gives 3, since the number ends at the comma.
    // "Button(x)" gives 0. "(3)" returns false with an empty name.
    id = StrToIntDef(rest.substr(0, end), 0);
  }
  return true;
}

AnsiString TFSSkinEngine::FormatSkinName(const AnsiString& name, int id) {
  if (name.empty()) return {};
  // An id of 0 gives the bare name, so ParseSkinName on the result returns 0 again.
  if (id != 0) return Format("%s(%d)", {name, id});
  return name;
}

void TFSSkinEngine::BroadcastSkinChanged(TControl* control) {
  if (!control) return;
  // Depth-first: the control is told before its children, and only windowed controls pass the
  // message down.
  control->Perform(CM_SKINCHANGED, 0, 0);
  if (auto* windowed = dynamic_cast<TWinControl*>(control))
    for (int i = 0; i < windowed->ControlCount(); ++i) BroadcastSkinChanged(windowed->Controls(i));
}
