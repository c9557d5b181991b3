/*
 * A skinned dialog that serves both file open/save requests and folder-browse requests. RunFile or
 * RunFolder creates the form, and BuildControls has already run from Loaded. PrepareFile or
 * PrepareFolder then fills the form from the request, and ShowModal runs it. Navigate reads one
 * folder into FEntries, and Refill filters those entries through Shows, sorts them and rebuilds
 * the list. Selection changes feed the name field, or in folder mode the request's
 * selectionChanged callback. Accept passes the choice to the request's accept callback, whose
 * answer closes the dialog, keeps it open, changes folder or applies a pattern.
 */
#include "program/app/dialogs/FileDialogForm.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>
#include <unistd.h>

#include "platform/kernel/FileApi.h"
#include "platform/kernel/PathResolve.h"
#include "platform/shell/FileInfo.h"
#include "platform/shell/SpecialFolders.h"
#include "program/app/dialogs/DialogPresenters.h"
#include "program/app/dialogs/MessageBoxForm.h"
#include "program/app/dialogs/PlacesBar.h"
#include "program/controls/FSButton.h"
#include "program/controls/FSComboBox.h"
#include "program/controls/FSEdit.h"
#include "program/controls/FSListColumns.h"
#include "program/controls/FSListItems.h"
#include "program/controls/FSListView.h"
#include "program/controls/FSPanel.h"
#include "program/engine/LanguageEngine.h"
#include "rtl/Format.h"
#include "rtl/Strings.h"
#include "vcl/Application.h"
#include "vcl/Label.h"

using platform::comdlg::FileDialogRequest;
using platform::shell::FolderBrowserCommand;
using platform::shell::FolderBrowserRequest;

namespace {

std::string Utf8(const WideString& text) { return WideToUTF8(text); }

// The root gets no second slash: "/" with "tmp" gives "/tmp", while "/home" with "a" gives
// "/home/a".
WideString JoinPath(const WideString& folder, const WideString& name) {
  return folder == u"/" ? folder + name : folder + u"/" + name;
}

// "/home/a" gives "/home", and "/home" gives "/" because its only slash is at index 0. "/" and a
// path without any slash are returned unchanged.
WideString ParentOf(const WideString& path) {
  const size_t slash = path.find_last_of(u'/');
  if (slash == WideString::npos || path == u"/") return path;
  return slash == 0 ? WideString(u"/") : path.substr(0, slash);
}

// stat follows links, so a link to a folder counts as a folder; an empty path is never one.
bool IsFolder(const WideString& path) {
  struct stat st{};
  return !path.empty() && ::stat(Utf8(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Example: 1536 bytes is 1.5 after one division and prints as "1.5 KB"; 20480 is 20, printed
// without a decimal as "20 KB". Values past the TB step stay in TB.
WideString SizeText(int64_t bytes) {
  if (bytes < 1024) return UTF8ToWide(std::to_string(bytes) + " B");
  const char* units[] = {"KB", "MB", "GB", "TB"};
  double value = static_cast<double>(bytes) / 1024;
  int unit = 0;
  while (value >= 1024 && unit < 3) {
    value /= 1024;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, value < 10 ? "%.1f %s" : "%.0f %s", value, units[unit]);
  return UTF8ToWide(text);
}

WideString TimeText(int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm local{};
  localtime_r(&t, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
  return UTF8ToWide(text);
}

// The documents folder, where a dialog without any other start begins.
WideString DocumentsFolder() {
  // The fallbacks run in order: the special documents folder, then HOME when it names a folder,
  // then "/".
  char16_t path[MAX_PATH] = {};
  if (SHGetSpecialFolderPathW(nullptr, path, CSIDL_PERSONAL, FALSE) && IsFolder(path)) return path;
  const char* home = getenv("HOME");
  return home && IsFolder(UTF8ToWide(home)) ? UTF8ToWide(home) : WideString(u"/");
}

}  // namespace


// The owner comes from the request instead: RunFile and RunFolder set it on the form and on the
// window.
TFileDialogForm::TFileDialogForm(TComponent* owner) : TSkinForm(owner) { SetAutoModalOwner(false); }

// BuildControls runs at most once here: FList is set only by it.
void TFileDialogForm::Loaded() {
  inherited::Loaded();
  if (!FList) BuildControls();
}

TFileDialogForm::~TFileDialogForm() = default;

// Binds the design's component names to the fields; BuildControls and ApplyTexts check each field
// for null before using it.
void TFileDialogForm::DescribeClass(TClassBuilder<TFileDialogForm>& c) {
  c.Field("btnUp", &TFileDialogForm::btnUp);
  c.Field("edtPath", &TFileDialogForm::edtPath);
  c.Field("btnNewFolder", &TFileDialogForm::btnNewFolder);
  c.Field("pnlPlaces", &TFileDialogForm::pnlPlaces);
  c.Field("pnlFiles", &TFileDialogForm::pnlFiles);
  c.Field("lblName", &TFileDialogForm::lblName);
  c.Field("edtName", &TFileDialogForm::edtName);
  c.Field("lblType", &TFileDialogForm::lblType);
  c.Field("cbType", &TFileDialogForm::cbType);
  c.Field("btnOK", &TFileDialogForm::btnOK);
  c.Field("btnCancel", &TFileDialogForm::btnCancel);
}

void TFileDialogForm::CreateParams(TCreateParams& params) {
  inherited::CreateParams(params);
  // "#32770" is the system dialog-box class name; the presenters call RegisterDialogClasses before
  // creating the form.
  params.WinClassName = "#32770";
}

// The places and the list live in the design's two panels.
void TFileDialogForm::BuildControls() {
  // Without both panels nothing is built and FList stays null.
  if (!pnlPlaces || !pnlFiles) return;
  FPlaces = new TPlacesBar(this);
  FPlaces->SetParent(pnlPlaces);
  FPlaces->SetAlign(alClient);
  FPlaces->OnPick = [this](const WideString& path) { Navigate(path); };

  FList = new TFSCustomListView(this);
  FList->SetParent(pnlFiles);
  FList->SetAlign(alClient);
  FList->SetViewStyle(vsReport);
  FList->SetRowSelect(true);
  // Only a folder just made is named in place.
  FList->OnEditing = [this](TObject*, TFSListItem* item, bool& allow) {
    // FRenaming is set by NewFolder just before it starts the edit and is cleared by
    // RenameNewFolder, so every other caption stays read-only.
    allow = item && UTF8ToWide(item->Caption()) == FRenaming;
  };
  FList->OnEdited = [this](TObject*, TFSListItem* item, AnsiString& text) { RenameNewFolder(item, text); };
  FList->SetHideSelection(false);
  FList->SetShowSortMark(true);
  FList->SetSystemImages(true);
  // Columns 0 to 3 are name, size, type and modified; Refill's sort switch and ApplyTexts' four
  // keys use the same indexes.
  const struct {
    int width;
    TAlignment alignment;
  } columns[] = {{168, taLeftJustify}, {62, taRightJustify}, {96, taLeftJustify}, {124, taLeftJustify}};
  for (const auto& c : columns) {
    TFSListColumn* column = FList->Columns()->Add();
    column->SetWidth(c.width);
    column->SetAlignment(c.alignment);
  }
  FList->OnSelectItem = [this](TObject*, TFSListItem*, bool) { ListSelectionChanged(); };
  FList->OnDblClick = [this](TObject*) { ListDoubleClick(); };
  FList->OnColumnClick = [this](TObject*, TFSListColumn* column) { SortBy(column->Index()); };
  // Ctrl+A alone selects every file, Enter acts as a double-click and Backspace goes up. Setting
  // key to 0 keeps the list from handling the key as well.
  FList->OnKeyDown = [this](TObject*, WORD& key, TShiftState shift) {
    if (key == 'A' && shift.Contains(ssCtrl) && !shift.Contains(ssAlt) && !shift.Contains(ssShift)) {
      SelectAllFiles();
      key = 0;
    } else if (key == VK_RETURN) {
      ListDoubleClick();
      key = 0;
    } else if (key == VK_BACK) {
      GoUp();
      key = 0;
    }
  };
  if (btnUp) btnUp->OnClick = [this](TObject*) { GoUp(); };
  if (btnNewFolder) btnNewFolder->OnClick = [this](TObject*) { NewFolder(); };
  if (btnOK) btnOK->OnClick = [this](TObject*) { Accept(); };
  if (btnCancel) {
    btnCancel->SetCancel(true);
    btnCancel->SetModalResult(mrCancel);
  }
  if (btnOK) {
    btnOK->SetDefault(true);
    btnOK->SetSkinName(TMessageBoxForm::DefaultButtonSkin);
  }
  if (edtPath)
    edtPath->OnKeyDown = [this](TObject*, WORD& key, TShiftState) {
      if (key == VK_RETURN) {
        PathEntered();
        key = 0;
      }
    };
  // A new filter drops any pattern set by an ApplyPattern verdict, so the chosen filter's patterns
  // apply again.
  if (cbType)
    cbType->OnChange = [this](TObject*) {
      FPattern.clear();
      Refill();
    };
  ApplyTexts();
}

void TFileDialogForm::ApplyTexts() {
  if (btnUp) btnUp->SetCaption(WideToUTF8(LanguageText(u"FD_Up")));
  if (btnNewFolder) btnNewFolder->SetCaption(WideToUTF8(LanguageText(u"FD_NewFolder")));
  if (btnCancel) btnCancel->SetCaption(WideToUTF8(LanguageText(u"MB_BTN_Cancel")));
  if (lblType) lblType->SetCaption(WideToUTF8(LanguageText(u"FD_FileType")));
  if (FList) {
    const char16_t* keys[] = {u"FD_ColName", u"FD_ColSize", u"FD_ColType", u"FD_ColModified"};
    for (int i = 0; i < 4; ++i) FList->Columns()->Items(i)->SetCaption(WideToUTF8(LanguageText(keys[i])));
  }
}

// The request is kept by pointer and read again by Shows and Accept, so it must outlive the
// dialog; RunFile keeps it for the whole modal run.
void TFileDialogForm::PrepareFile(FileDialogRequest& request) {
  FFileRequest = &request;
  FMode = request.kind == FileDialogRequest::Kind::Save ? TMode::Save : TMode::Open;
  FShowHidden = request.showHidden;
  HandleNeeded();
  // A title in the request wins; otherwise the caption is "Save As" or "Open" according to the
  // kind.
  SetCaption(WideToUTF8(!request.title.empty() ? request.title
                        : FMode == TMode::Save ? LanguageText(u"FD_SaveAs") : LanguageText(u"FD_Open")));
  lblName->SetCaption(WideToUTF8(LanguageText(u"FD_FileName")));
  btnOK->SetCaption(WideToUTF8(LanguageText(FMode == TMode::Save ? u"FD_SaveButton" : u"FD_OpenButton")));
  FList->SetMultiSelect(request.multiSelect);
  cbType->Items()->Clear();
  for (const platform::comdlg::FileFilter& filter : request.filters) cbType->Items()->Add(WideToUTF8(filter.text));
  // The index is passed as given; Shows clamps it when it reads the filter.
  if (!request.filters.empty()) cbType->SetItemIndex(request.filterIndex);
  edtName->SetText(WideToUTF8(request.fileName));
  FPlaces->SetPlaces(DialogPlaces());
  // A request folder that is not a folder, or is empty, falls back to DocumentsFolder, which
  // always names a folder.
  if (!Navigate(request.folder)) Navigate(DocumentsFolder());
  // The keyboard starts in the name field, its name selected: a name typed at once replaces it.
  SetActiveControl(edtName);
  edtName->SelectAll();
}

void TFileDialogForm::PrepareFolder(FolderBrowserRequest& request) {
  FFolderRequest = &request;
  FMode = TMode::Folder;
  HandleNeeded();
  // A root that is not an existing folder becomes "/", which puts no limit on browsing.
  FRoot = IsFolder(request.root) ? request.root : WideString(u"/");
  SetCaption(WideToUTF8(!request.title.empty() ? request.title : LanguageText(u"FD_BrowseFolder")));
  lblName->SetCaption(WideToUTF8(LanguageText(u"FD_Folder")));
  btnOK->SetCaption(WideToUTF8(LanguageText(u"MB_BTN_OK")));
  lblName->SetVisible(request.editBox);
  edtName->SetVisible(request.editBox);
  // No filter row (and no name row without the edit box): the lists grow into their place.
  if (cbType->Visible()) {
    // Example: with the filter row at top 400 and the name row at 370, row is 30. With the edit
    // box, the name row moves down 30 and the panels grow 30; without it, both rows are freed and
    // the panels grow 60.
    const int row = cbType->Top() - edtName->Top();
    lblType->SetVisible(false);
    cbType->SetVisible(false);
    int grow = row;
    if (request.editBox) {
      lblName->SetTop(lblName->Top() + row);
      edtName->SetTop(edtName->Top() + row);
    } else {
      grow += row;
    }
    pnlPlaces->SetHeight(pnlPlaces->Height() + grow);
    pnlFiles->SetHeight(pnlFiles->Height() + grow);
  }
  btnNewFolder->SetVisible(request.newFolderButton);
  FList->SetMultiSelect(false);
  std::vector<TDialogPlace> places;
  // The prefix test appends "/" so that a place at "/home/ab" is not taken as lying below the root
  // "/home/a".
  for (TDialogPlace& place : DialogPlaces())
    if (FRoot == u"/" || place.Path == FRoot || place.Path.rfind(FRoot + u"/", 0) == 0) places.push_back(place);
  FPlaces->SetPlaces(std::move(places));
  // Without a root the browser opens in the documents folder. With a root, or if that first
  // Navigate failed, it opens at the root itself.
  if (FRoot == u"/") Navigate(DocumentsFolder());
  if (FFolder.empty()) Navigate(FRoot);
}

void TFileDialogForm::CenterOnOwner(HWND owner) {
  RECT area{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  const RECT work = area;
  // The centre is taken from the owner's rectangle only while the owner is visible and not
  // minimized; otherwise the work area is used.
  if (owner && IsWindowVisible(owner) && !IsIconic(owner)) GetWindowRect(owner, &area);
  // Example: work area 0 to 1920, width 600 and owner 1500 to 2100 give a centre position of 1500,
  // clamped to 1320. If the dialog is wider than the work area, the max() keeps it at the left
  // edge.
  SetLeft(std::clamp<int>((area.left + area.right - Width()) / 2, work.left, std::max<int>(work.left, work.right - Width())));
  SetTop(std::clamp<int>((area.top + area.bottom - Height()) / 2, work.top, std::max<int>(work.top, work.bottom - Height())));
}

void TFileDialogForm::DoShow() {
  inherited::DoShow();
  // Folder mode only, and only at the first show.
  if (FMode != TMode::Folder || FInitialized || !FFolderRequest) return;
  FInitialized = true;
  // The caller's callback may move the dialog and choose the selection now.
  if (FFolderRequest->initialized) FFolderRequest->initialized(Handle());
  // FInitialized is already true here, and with FLastSelection cleared the first selection is
  // always reported, even when the callback chose nothing.
  FLastSelection.clear();
  ListSelectionChanged();
}

bool TFileDialogForm::Shows(const TEntry& entry) const {
  // Names starting with "." are hidden unless the request asked to show hidden files; folders pass
  // every other test.
  if (!FShowHidden && !entry.Name.empty() && entry.Name[0] == u'.') return false;
  if (entry.IsFolder) return true;
  if (FMode == TMode::Folder) return FFolderRequest && FFolderRequest->includeFiles;
  std::vector<WideString> patterns;
  if (!FPattern.empty()) patterns.push_back(FPattern);
  else if (FFileRequest && !FFileRequest->filters.empty()) {
    // The combo index is clamped into the filter list, so an index of -1 or one too large uses the
    // first or the last filter.
    const int index = std::clamp(cbType->ItemIndex(), 0, static_cast<int>(FFileRequest->filters.size()) - 1);
    patterns = FFileRequest->filters[index].patterns;
  }
  // No pattern from a verdict and no filters means every file shows.
  if (patterns.empty()) return true;
  for (const WideString& pattern : patterns)
    if (platform::comdlg::MatchesFilterPattern(entry.Name, pattern)) return true;
  return false;
}

bool TFileDialogForm::Navigate(const WideString& folder) {
  if (!IsFolder(folder)) return false;
  // Trailing slashes are dropped except for the root itself: "/tmp//" becomes "/tmp".
  WideString path = UTF8ToWide(platform::FileSystemPath(Utf8(folder)));
  while (path.size() > 1 && path.back() == u'/') path.pop_back();
  // The browser stays below its root.
  if (FMode == TMode::Folder && FRoot != u"/" && path != FRoot && path.rfind(FRoot + u"/", 0) != 0) return false;
  // Any failure above returns false with the current folder, list and pattern untouched.
  FFolder = path;
  FPattern.clear();
  FEntries.clear();
  // A folder that cannot be opened still counts as reached and simply shows an empty list.
  if (DIR* dir = ::opendir(Utf8(path).c_str())) {
    while (dirent* entry = ::readdir(dir)) {
      if (!std::strcmp(entry->d_name, ".") || !std::strcmp(entry->d_name, "..")) continue;
      TEntry e;
      e.Name = UTF8ToWide(entry->d_name);
      const std::string full = Utf8(JoinPath(path, e.Name));
      struct stat st{};
      // A failed stat drops the entry entirely, so it never appears in the list.
      if (::stat(full.c_str(), &st) != 0) continue;  // a dangling link
      e.IsFolder = S_ISDIR(st.st_mode);
      e.Size = e.IsFolder ? 0 : static_cast<int64_t>(st.st_size);
      e.Modified = static_cast<int64_t>(st.st_mtime);
      SHFILEINFOW info{};
      SHGetFileInfoW(UTF8ToWide(full).c_str(), 0, &info, sizeof info,
                     SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_TYPENAME);
      e.Icon = info.iIcon;
      e.Type = e.IsFolder ? LanguageText(u"FD_FolderType") : WideString(info.szTypeName);
      FEntries.push_back(std::move(e));
    }
    ::closedir(dir);
  }
  if (edtPath) edtPath->SetText(Utf8(FFolder));
  // Up is disabled at the root: FRoot in folder mode, "/" in the file modes.
  if (btnUp) btnUp->SetEnabled(FFolder != (FMode == TMode::Folder ? FRoot : WideString(u"/")));
  FPlaces->MarkPath(FFolder);
  Refill();
  // In folder mode the folder itself becomes the selection while nothing is selected, so each move
  // is reported.
  if (FMode == TMode::Folder) ListSelectionChanged();
  return true;
}

void TFileDialogForm::SortBy(int column) {
  // Clicking the sorted column again reverses the order; any other column starts ascending.
  if (column == FSortColumn) FSortDescending = !FSortDescending;
  else {
    FSortColumn = column;
    FSortDescending = false;
  }
  Refill();
}

void TFileDialogForm::Refill() {
  // Folders first; within each, the sort column (the name breaks ties).
  std::vector<const TEntry*> shown;
  for (const TEntry& e : FEntries)
    if (Shows(e)) shown.push_back(&e);
  auto lowerName = [](const WideString& s) { return WideLowerCase(s); };
  // The folder test comes before the direction, so with a descending sort by size the folders
  // still lead and only the order within each group flips.
  std::stable_sort(shown.begin(), shown.end(), [&](const TEntry* a, const TEntry* b) {
    if (a->IsFolder != b->IsFolder) return a->IsFolder;
    int order = 0;
    switch (FSortColumn) {
      case 1: order = a->Size < b->Size ? -1 : a->Size > b->Size ? 1 : 0; break;
      case 2: order = lowerName(a->Type).compare(lowerName(b->Type)); break;
      case 3: order = a->Modified < b->Modified ? -1 : a->Modified > b->Modified ? 1 : 0; break;
      default: break;
    }
    // Names compare case-insensitively through WideLowerCase; within each group the column value
    // decides first.
    if (order == 0) order = lowerName(a->Name).compare(lowerName(b->Name));
    return FSortDescending ? order > 0 : order < 0;
  });
  // FFilling makes ListSelectionChanged ignore the selection events that Clear and Add raise.
  FFilling = true;
  FList->Items()->Clear();
  for (const TEntry* e : shown) {
    TFSListItem* item = FList->Items()->Add();
    item->SetCaption(Utf8(e->Name));
    item->SetImageIndex(e->Icon);
    // Data 1 marks a folder and 0 a file; the selection, double-click and select-all code reads it
    // back.
    item->SetData(e->IsFolder ? 1 : 0);
    item->SubItems()->Add(e->IsFolder ? std::string() : Utf8(SizeText(e->Size)));
    item->SubItems()->Add(Utf8(e->Type));
    item->SubItems()->Add(Utf8(TimeText(e->Modified)));
  }
  // A sort mark is drawn only when the sort column exists among the list's columns.
  FList->Columns()->ClearSortMarks(nullptr);
  if (FSortColumn < FList->Columns()->Count())
    FList->Columns()->Items(FSortColumn)->SetSortMark(FSortDescending ? smsDesc : smsAsc);
  FFilling = false;
}

// Captions in the order shown, after filtering and sorting.
std::vector<WideString> TFileDialogForm::ListedNames() const {
  std::vector<WideString> names;
  for (int i = 0; i < FList->Items()->Count(); ++i) names.push_back(UTF8ToWide(FList->Items()->Item(i)->Caption()));
  return names;
}

std::vector<TFSListItem*> TFileDialogForm::SelectedItems() const {
  std::vector<TFSListItem*> items;
  for (int i = 0; i < FList->Items()->Count(); ++i)
    if (FList->Items()->Item(i)->Selected()) items.push_back(FList->Items()->Item(i));
  return items;
}

// The first selected folder, or any selected item when the browser includes files, joined to the
// current folder; with nothing selected, the current folder itself.
WideString TFileDialogForm::SelectedFolder() {
  for (TFSListItem* item : SelectedItems())
    if (item->Data() == 1 || (FFolderRequest && FFolderRequest->includeFiles))
      return JoinPath(FFolder, UTF8ToWide(item->Caption()));
  return FFolder;
}

void TFileDialogForm::ListSelectionChanged() {
  if (FFilling) return;
  if (FMode == TMode::Folder) {
    const WideString selected = SelectedFolder();
    // Nothing is reported before DoShow sets FInitialized, and a selection equal to the last one
    // reported is skipped.
    if (selected != FLastSelection && FInitialized && FFolderRequest && FFolderRequest->selectionChanged) {
      FLastSelection = selected;
      FFolderRequest->selectionChanged(Handle(), selected);
    }
    return;
  }
  // The files chosen go into the name field; folders do not.
  std::vector<WideString> names;
  for (TFSListItem* item : SelectedItems())
    if (item->Data() == 0) names.push_back(UTF8ToWide(item->Caption()));
  // A selection holding only folders leaves whatever is typed in the name field.
  if (!names.empty()) edtName->SetText(Utf8(platform::comdlg::JoinFileNames(names)));
}

void TFileDialogForm::SelectAllFiles() {
  // Only where several files may be chosen; folders are not chosen with them.
  if (FMode == TMode::Folder || !FList->MultiSelect()) return;
  // The name field is filled once, not for every item.
  FFilling = true;
  for (int i = 0; i < FList->Items()->Count(); ++i) {
    TFSListItem* item = FList->Items()->Item(i);
    item->SetSelected(item->Data() == 0);
  }
  FFilling = false;
  ListSelectionChanged();
}

void TFileDialogForm::ListDoubleClick() {
  const std::vector<TFSListItem*> items = SelectedItems();
  // Only a single selected item counts; a folder is opened, and a file in folder mode does
  // nothing.
  if (items.size() != 1) return;
  if (items[0]->Data() == 1) {
    Navigate(JoinPath(FFolder, UTF8ToWide(items[0]->Caption())));
    return;
  }
  if (FMode != TMode::Folder) Accept();
}

void TFileDialogForm::GoUp() {
  // At "/" ParentOf returns "/", so Navigate just reads the same folder again.
  if (FMode == TMode::Folder && FFolder == FRoot) return;
  Navigate(ParentOf(FFolder));
}

void TFileDialogForm::PathEntered() {
  const WideString typed = UTF8ToWide(edtPath->Text());
  // Navigate also refuses a folder outside the browser's root, so that case gets the same warning.
  if (Navigate(typed)) return;
  const WideString text = LanguageFormat(u"FD_NoSuchFolder", {typed});
  MessageBoxW(Handle(), text.c_str(), UTF8ToWide(Caption()).c_str(), MB_OK | MB_ICONWARNING);
  // The field goes back to the folder actually shown.
  edtPath->SetText(Utf8(FFolder));
}

bool TFileDialogForm::NewFolder() {
  const WideString base = LanguageText(u"FD_NewFolderName");
  WideString name = base;
  // The names tried are the base, then "base (2)", "base (3)" and so on. access catches files and
  // dangling links that IsFolder misses.
  for (int n = 2; IsFolder(JoinPath(FFolder, name)) || ::access(Utf8(JoinPath(FFolder, name)).c_str(), F_OK) == 0; ++n)
    name = base + u" (" + UTF8ToWide(std::to_string(n)) + u")";
  const WideString path = JoinPath(FFolder, name);
  // On failure the folder and the list stay as they were, and errno's text names the reason in the
  // box.
  if (::mkdir(Utf8(path).c_str(), 0777) != 0) {
    const WideString text = LanguageFormat(u"FD_CannotCreateFolder", {name, std::strerror(errno)});
    MessageBoxW(Handle(), text.c_str(), UTF8ToWide(Caption()).c_str(), MB_OK | MB_ICONERROR);
    return false;
  }
  Navigate(FFolder);
  for (int i = 0; i < FList->Items()->Count(); ++i) {
    TFSListItem* item = FList->Items()->Item(i);
    if (UTF8ToWide(item->Caption()) == name) {
      FList->ClearSelection();
      item->SetSelected(true);
      item->SetFocused(true);
      item->MakeVisible(false);
    }
  }
  ListSelectionChanged();
  // The user names it at once.
  FRenaming = name;
  for (int i = 0; i < FList->Items()->Count(); ++i)
    if (UTF8ToWide(FList->Items()->Item(i)->Caption()) == name) {
      if (FList->CanFocus()) FList->SetFocus();
      // The label edit starts only after FRenaming is set, because OnEditing allows the edit just
      // for that caption.
      FList->Perform(platform::LVM_EDITLABELA, static_cast<WPARAM>(i), 0);
    }
  return true;
}

void TFileDialogForm::RenameNewFolder(TFSListItem* item, AnsiString& text) {
  const WideString from = FRenaming;
  // FRenaming is cleared first, so no later edit is allowed whatever happens below.
  FRenaming.clear();
  const WideString to = UTF8ToWide(text);
  // An empty or unchanged name, or a missing item, puts the original caption back and renames
  // nothing.
  if (!item || to.empty() || to == from) {
    text = WideToUTF8(from);
    return;
  }
  const WideString source = JoinPath(FFolder, from), target = JoinPath(FFolder, to);
  // A name with "/" or equal to "." or ".." would leave the current folder, so it is refused
  // before touching the disk.
  const bool bad = to.find(u'/') != WideString::npos || to == u"." || to == u"..";
  int error = 0;
  if (!bad) {
    // An existing target of any kind is refused with EEXIST rather than passed to rename.
    if (::access(Utf8(target).c_str(), F_OK) == 0) error = EEXIST;
    else if (::rename(Utf8(source).c_str(), Utf8(target).c_str()) != 0) error = errno;
  }
  if (bad || error) {
    const WideString reason = bad ? LanguageText(u"FD_BadFolderName") : UTF8ToWide(std::strerror(error));
    const WideString message = LanguageFormat(u"FD_CannotRenameFolder", {to, reason});
    MessageBoxW(Handle(), message.c_str(), UTF8ToWide(Caption()).c_str(), MB_OK | MB_ICONERROR);
    text = WideToUTF8(from);
    return;
  }
  // The list is made again from the folder, with the renamed folder selected.
  PostMessageW(Handle(), WM_APP + 1, 0, 0);
  FSelectAfterRefill = to;
}

void TFileDialogForm::Accept() {
  if (FMode == TMode::Folder) {
    // The typed text is empty when the edit box is hidden; the callback's answer alone decides
    // whether the dialog closes.
    const WideString typed = edtName->Visible() ? UTF8ToWide(edtName->Text()) : WideString();
    switch (FFolderRequest->accept(Handle(), SelectedFolder(), typed)) {
      case FolderBrowserRequest::Answer::Close: SetModalResult(mrOk); break;
      case FolderBrowserRequest::Answer::Cancel: SetModalResult(mrCancel); break;
      case FolderBrowserRequest::Answer::KeepOpen: break;
    }
    return;
  }
  WideString text = UTF8ToWide(edtName->Text());
  // An empty name field or one holding only spaces counts as nothing typed.
  if (text.find_first_not_of(u' ') == WideString::npos) {
    // Nothing typed: a selected folder opens.
    const std::vector<TFSListItem*> items = SelectedItems();
    if (items.size() == 1 && items[0]->Data() == 1) Navigate(JoinPath(FFolder, UTF8ToWide(items[0]->Caption())));
    return;
  }
  // With the filter row hidden the first filter is assumed; an index of -1 becomes 0.
  const int filter = cbType->Visible() ? std::max(cbType->ItemIndex(), 0) : 0;
  const FileDialogRequest::Verdict verdict = FFileRequest->accept(Handle(), FFolder, text, filter);
  switch (verdict.kind) {
    case FileDialogRequest::Verdict::Kind::Close: SetModalResult(mrOk); break;
    case FileDialogRequest::Verdict::Kind::ShowFolder:
      // Navigate clears the pattern, and emptying the name field avoids sending the same text
      // again.
      Navigate(verdict.text);
      edtName->SetText("");
      break;
    case FileDialogRequest::Verdict::Kind::ApplyPattern:
      // Refill keeps FPattern, so the list shows the pattern's matches until the next folder
      // change or filter change clears it.
      FPattern = verdict.text;
      Refill();
      break;
    case FileDialogRequest::Verdict::Kind::KeepOpen: break;
  }
}

void TFileDialogForm::Dispatch(TMessage& message) {
  // CM_DIALOGKEY carries Enter and Esc to the dialog, where the default OK button and the cancel
  // button would take them.
  if (message.Msg == CM_DIALOGKEY && (message.WParam == VK_RETURN || message.WParam == VK_ESCAPE)) {
    // A name being edited in the list takes its own Enter and Esc; Enter in the path field
    // goes to that folder. Neither answers the dialog.
    if (FList && FList->IsEditing()) {
      message.Result = 0;
      return;
    }
    // Enter in the path field is handled here, and Result 1 marks the key as used.
    if (message.WParam == VK_RETURN && edtPath && edtPath->Focused()) {
      PathEntered();
      message.Result = 1;
      return;
    }
  }
  // Posted by RenameNewFolder: the folder is read again, then the renamed entry is selected and
  // reported.
  if (message.Msg == WM_APP + 1) {
    const WideString select = FSelectAfterRefill;
    FSelectAfterRefill.clear();
    Navigate(FFolder);
    for (int i = 0; i < FList->Items()->Count(); ++i)
      if (UTF8ToWide(FList->Items()->Item(i)->Caption()) == select) FList->Items()->Item(i)->SetSelected(true);
    ListSelectionChanged();
    return;
  }
  // Only messages in WM_USER to WM_USER + 0xFF that the request's translate maps to a command are
  // handled here; all others go to the inherited dispatch.
  if (FMode == TMode::Folder && FFolderRequest && FFolderRequest->translate && message.Msg >= WM_USER &&
      message.Msg < WM_USER + 0x100) {
    if (const auto command = FFolderRequest->translate(message.Msg, message.WParam, message.LParam)) {
      switch (command->kind) {
        case FolderBrowserCommand::Kind::SetSelection:
        case FolderBrowserCommand::Kind::SetExpanded:
          // SetSelection and SetExpanded both move the list; a path that is not a folder is tried
          // as a file inside its parent folder.
          if (!Navigate(command->text)) {
            // A file: show its folder with the file selected.
            if (Navigate(ParentOf(command->text)))
              for (int i = 0; i < FList->Items()->Count(); ++i)
                if (JoinPath(FFolder, UTF8ToWide(FList->Items()->Item(i)->Caption())) == command->text)
                  FList->Items()->Item(i)->SetSelected(true);
          }
          break;
        case FolderBrowserCommand::Kind::SetOkText: btnOK->SetCaption(WideToUTF8(command->text)); break;
        case FolderBrowserCommand::Kind::EnableOk: btnOK->SetEnabled(command->enable); break;
        // Status text has no place in this dialog and is dropped.
        case FolderBrowserCommand::Kind::SetStatusText: break;
      }
      message.Result = 0;
      return;
    }
  }
  inherited::Dispatch(message);
}

// ---- the presenters ------------------------------------------------------------------------

bool TFileDialogForm::RunFile(FileDialogRequest& request) {
  RegisterDialogClasses();
  std::unique_ptr<TFileDialogForm> form(TCustomForm::Create<TFileDialogForm>(Application));
  // The owner is the top-level ancestor of the request's window; a missing or dead window gives an
  // unowned dialog.
  HWND owner = request.owner && IsWindow(request.owner) ? GetAncestor(request.owner, GA_ROOT) : nullptr;
  if (owner) form->SetOwnerWindow(owner);
  if (request.sizing) {
    // It may grow, never below its designed size; the controls follow their anchors.
    form->SetBorderStyle(bsSizeable);
  }
  form->PrepareFile(request);
  if (request.sizing) {
    // The anchors hold from the prepared layout on.
    const struct {
      TControl* control;
      TAnchors anchors;
    } anchored[] = {
        {form->edtPath, TAnchors{akLeft, akTop, akRight}},
        {form->btnNewFolder, TAnchors{akTop, akRight}},
        {form->pnlPlaces, TAnchors{akLeft, akTop, akBottom}},
        {form->pnlFiles, TAnchors{akLeft, akTop, akRight, akBottom}},
        {form->lblName, TAnchors{akLeft, akBottom}},
        {form->edtName, TAnchors{akLeft, akRight, akBottom}},
        {form->lblType, TAnchors{akLeft, akBottom}},
        {form->cbType, TAnchors{akLeft, akRight, akBottom}},
        {form->btnOK, TAnchors{akRight, akBottom}},
        {form->btnCancel, TAnchors{akRight, akBottom}},
    };
    for (const auto& a : anchored)
      if (a.control) a.control->SetAnchors(a.anchors);
    // The minimum size is the size after PrepareFile, so the window never shrinks below that
    // layout.
    form->Constraints()->SetMinWidth(form->Width());
    form->Constraints()->SetMinHeight(form->Height());
  }
  // Setting GWL_HWNDPARENT needs the window handle, which PrepareFile has already made with
  // HandleNeeded.
  if (owner) SetWindowLongPtrW(form->Handle(), GWL_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
  form->CenterOnOwner(owner);
  // The form is freed when this returns; only an OK result gives true.
  return form->ShowModal() == mrOk;
}

// Same order as RunFile but without the sizing step; PrepareFolder's layout changes stay fixed.
bool TFileDialogForm::RunFolder(FolderBrowserRequest& request) {
  RegisterDialogClasses();
  std::unique_ptr<TFileDialogForm> form(TCustomForm::Create<TFileDialogForm>(Application));
  HWND owner = request.owner && IsWindow(request.owner) ? GetAncestor(request.owner, GA_ROOT) : nullptr;
  if (owner) form->SetOwnerWindow(owner);
  form->PrepareFolder(request);
  if (owner) SetWindowLongPtrW(form->Handle(), GWL_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
  form->CenterOnOwner(owner);
  return form->ShowModal() == mrOk;
}
