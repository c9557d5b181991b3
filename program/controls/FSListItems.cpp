/*
 * Holds the rows of the skinned list view. TFSListItem is one row: its caption, data, images,
 * sub-items (TSubItems, strings with a parallel image list) and check mark. TFSListItems is the
 * collection, which runs in one of two ways. It keeps an internal vector (when there is no view,
 * in owner-data mode, or until the view's window exists), or it leaves the rows in the window,
 * each row's lParam pointing at its item. Text and sub-item images are passed to the window as
 * callbacks, so the window asks the item each time. Setters tell the window only when it holds the
 * rows. Updates hold back sorting and auto column widths, and streaming goes through
 * TListItemRecord lists.
 */
#include "program/controls/FSListItems.h"

#include <algorithm>
#include <map>

#include "platform/comctl/ListView.h"
#include "program/controls/FSListView.h"
#include "rtl/Exceptions.h"
#include "rtl/Strings.h"
#include "vcl/Filer.h"

using namespace platform;

// Only these five bits are mapped; the overlay and state-image bits of the word are ignored, so
// isChecked is never set here.
TFSItemStates ItemStatesFromWord(unsigned state) {
  TFSItemStates result;
  if (state & LVIS_CUT) result.Include(isCut);
  if (state & LVIS_DROPHILITED) result.Include(isDropHilited);
  if (state & LVIS_FOCUSED) result.Include(isFocused);
  if (state & LVIS_SELECTED) result.Include(isSelected);
  if (state & LVIS_ACTIVATING) result.Include(isActivating);
  return result;
}

namespace {

// The rows of the view's window: only when the window holds them (no internal list, no owner
// data) and exists.
bool WindowHoldsRows(TFSListItems* items) {
  TFSCustomListView* view = items ? items->Owner() : nullptr;
  // False for a null collection or view, an internal list, owner data, or a view with no window
  // yet; every item setter checks this before sending anything.
  return view && !items->HasInternalList() && !view->IsOwnerData() && view->HandleAllocated();
}

}  // namespace

// ---- TSubItems -------------------------------------------------------------------------------

void TSubItems::RefreshColumn(int column) {
  TFSCustomListView* view = FOwner->ListView();
  if (!WindowHoldsRows(FOwner->Owner())) return;
  // A row the window cannot find gives -1, and then nothing is sent.
  const int row = FOwner->GetIndex();
  if (row < 0) return;
  // The window asks for the text from now on, also when it is told while drawing is off (an
  // update, a move): a cell it was never told about stays empty for good.
  LVITEMA item{};
  // Sub-item i is column i + 1, because column 0 is the caption.
  item.iSubItem = column;
  item.pszText = LPSTR_TEXTCALLBACKA;
  view->Perform(LVM_SETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
  // A column whose stored width is -1 (it sizes to its content) is refitted only in report style,
  // with redraw on, when the column exists.
  if (view->RedrawEnabled() && view->ViewStyle() == vsReport && view->Columns()->Count() > column &&
      view->Columns()->Items(column)->StoredWidth() == -1)
    view->UpdateColumn(column);
}

void TSubItems::Put(int index, const AnsiString& value) {
  TStringList::Put(index, value);
  // The string at index is column index + 1.
  RefreshColumn(index + 1);
}

int TSubItems::Add(const AnsiString& value) {
  const int index = TStringList::Add(value);
  // FImageIndices stays as long as the string list; a new sub-item has image -1, which is none.
  FImageIndices.push_back(-1);
  RefreshColumn(index + 1);
  return index;
}

void TSubItems::Insert(int index, const AnsiString& value) {
  TStringList::Insert(index, value);
  FImageIndices.insert(FImageIndices.begin() + index, -1);
  // Every later column shifts right by one, so each is told again. For example, three sub-items
  // with an insert at 1 refresh columns 2 to 4.
  for (int column = index + 1; column <= Count(); ++column) RefreshColumn(column);
}

void TSubItems::Delete(int index) {
  TStringList::Delete(index);
  if (index >= 0 && index < static_cast<int>(FImageIndices.size())) FImageIndices.erase(FImageIndices.begin() + index);
  // The whole row is refreshed through LVM_UPDATE rather than column by column.
  FOwner->Update();
}

void TSubItems::Clear() {
  TStringList::Clear();
  FImageIndices.clear();
}

void TSubItems::SetUpdateState(bool updating) {
  // Updating sub-items freezes the whole view: this calls the collection's SetUpdateState
  // directly, outside its update count.
  if (FOwner->Owner()) FOwner->Owner()->SetUpdateState(updating);
}

int TSubItems::SubItemImages(int index) const {
  if (index < 0 || index >= static_cast<int>(FImageIndices.size()))
    throw EListError::CreateFmt("List index out of bounds (%d)", {index});
  return FImageIndices[static_cast<size_t>(index)];
}

void TSubItems::SetSubItemImages(int index, int value) {
  if (index < 0 || index >= static_cast<int>(FImageIndices.size()))
    throw EListError::CreateFmt("List index out of bounds (%d)", {index});
  // An unchanged value sends nothing. A changed one is told as a callback, so the window asks the
  // item for the image.
  if (FImageIndices[static_cast<size_t>(index)] == value) return;
  FImageIndices[static_cast<size_t>(index)] = value;
  TFSCustomListView* view = FOwner->ListView();
  if (!WindowHoldsRows(FOwner->Owner())) return;
  LVITEMA item{};
  item.mask = LVIF_IMAGE;
  item.iItem = FOwner->GetIndex();
  item.iSubItem = index + 1;
  item.iImage = I_IMAGECALLBACK;
  view->Perform(LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&item));
}

// ---- TFSListItem -----------------------------------------------------------------------------

TFSListItem::TFSListItem(TFSListItems* owner) : FOwner(owner), FSubItems(std::make_unique<TSubItems>(this)) {}

TFSListItem::~TFSListItem() {
  // Set first so that Delete() and TFSListItems::Clear do not delete this item a second time while
  // it is being destroyed.
  FDeleting = true;
  if (TFSCustomListView* view = ListView()) {
    // The view's remembered drop target and edited item must not point at a freed item.
    if (view->FLastDropTarget == this) view->FLastDropTarget = nullptr;
    if (view->FEditingItem == this) view->FEditingItem = nullptr;
    if (FOwner->HasInternalList()) {
      view->Delete(this);
    } else if (view->HandleAllocated() && view->FRowsGoing == 0) {
      const int row = GetIndex();
      if (row >= 0) view->Perform(LVM_DELETEITEM, static_cast<WPARAM>(row), 0);
    }
  }
  // An owning internal list drops the pointer. Clear turns FOwnsObjects off while it deletes, so
  // its loop runs without this erase.
  if (FOwner && FOwner->FList && FOwner->FOwnsObjects) {
    auto& list = *FOwner->FList;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
}

TFSCustomListView* TFSListItem::ListView() const { return FOwner ? FOwner->Owner() : nullptr; }

bool TFSListItem::HasWindow() const { return WindowHoldsRows(FOwner); }

int TFSListItem::GetIndex() {
  TFSCustomListView* view = ListView();
  // The owner-data item, an item without a collection, and rows the window cannot look up all
  // answer from the cache. Otherwise the index is a linear search or an LVM_FINDITEM.
  if ((view && view->FOwnerDataItem == this) || !FOwner) return FIndexCache;
  if (!FOwner->HasInternalList() && (!view || view->IsOwnerData())) return FIndexCache;
  if (!FOwner->HasInternalList() && !view->HandleAllocated()) return FIndexCache;
  return FOwner->IndexOf(this);
}

TRect TFSListItem::DisplayRect(TDisplayCode code) {
  TFSCustomListView* view = ListView();
  if (!view || !view->HandleAllocated()) return TRect{};
  RECT rect{};
  // LVM_GETITEMRECT reads the wanted portion from rect.left. A failed call gives an empty rect.
  rect.left = static_cast<int>(code);
  if (!view->Perform(LVM_GETITEMRECT, static_cast<WPARAM>(GetIndex()), reinterpret_cast<LPARAM>(&rect)))
    return TRect{};
  return TRect(rect);
}

bool TFSListItem::GetState(int index) {
  // Indexes 0 to 4 follow the order of ItemStatesFromWord: cut, drop-highlighted, focused,
  // selected, activating.
  static constexpr UINT masks[] = {LVIS_CUT, LVIS_DROPHILITED, LVIS_FOCUSED, LVIS_SELECTED, LVIS_ACTIVATING};
  TFSCustomListView* view = ListView();
  if (!view || !view->HandleAllocated() || index < 0 || index > 4) return false;
  const int row = GetIndex();
  if (row < 0) return false;
  return view->Perform(LVM_GETITEMSTATE, static_cast<WPARAM>(row), masks[index]) != 0;
}

void TFSListItem::SetState(int index, bool value) {
  static constexpr UINT masks[] = {LVIS_CUT, LVIS_DROPHILITED, LVIS_FOCUSED, LVIS_SELECTED, LVIS_ACTIVATING};
  if (index < 0 || index > 4) return;
  // False sends state 0 under the bit's mask, which clears that bit alone. Index 3 selects, as
  // MoveSelectedTo uses it.
  SendState(value ? masks[index] : 0, masks[index]);
}

void TFSListItem::SendState(unsigned state, unsigned mask) {
  TFSCustomListView* view = ListView();
  if (!view || !view->HandleAllocated()) return;
  const int row = GetIndex();
  if (row < 0) return;
  LVITEMA item{};
  item.state = state;
  item.stateMask = mask;
  view->Perform(LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

void TFSListItem::MakeVisible(bool partialOK) {
  TFSCustomListView* view = ListView();
  if (view && view->HandleAllocated()) view->Perform(LVM_ENSUREVISIBLE, static_cast<WPARAM>(GetIndex()), partialOK);
}

bool TFSListItem::Update() {
  TFSCustomListView* view = ListView();
  if (!view || !view->HandleAllocated()) return false;
  return view->Perform(LVM_UPDATE, static_cast<WPARAM>(GetIndex()), 0) != 0;
}

void TFSListItem::Redraw() {
  TFSCustomListView* view = ListView();
  if (!view || !view->RedrawEnabled() || !view->HandleAllocated()) return;
  const int row = GetIndex();
  // Both bounds are the same row, so only this row is repainted.
  if (row >= 0) view->Perform(LVM_REDRAWITEMS, static_cast<WPARAM>(row), row);
}

bool TFSListItem::IsEqual(TFSListItem* item) const {
  // Only the caption and data are compared. DefineProperties relies on this to decide whether the
  // items differ from the ancestor.
  return item && FCaption == item->FCaption && FData == item->FData;
}

void TFSListItem::Delete() {
  if (FDeleting) return;
  // The scratch item belongs to the collection and is freed only by its destructor.
  if (FOwner && FOwner->FScratch == this) return;
  delete this;
}

void TFSListItem::SetCaption(const AnsiString& value) {
  if (FCaption == value) return;
  FCaption = value;
  TFSCustomListView* view = ListView();
  if (!HasWindow()) return;
  LVITEMA item{};
  item.iSubItem = 0;
  item.pszText = LPSTR_TEXTCALLBACKA;
  // The window keeps only a callback, so the new caption shows when it next asks for the text.
  view->Perform(LVM_SETITEMTEXTA, static_cast<WPARAM>(GetIndex()), reinterpret_cast<LPARAM>(&item));
  if (view->ViewStyle() == vsReport && view->Columns()->Count() > 0 && view->Columns()->Items(0)->StoredWidth() < 0)
    view->UpdateColumns();
  // With text sorting on, each caption change re-sorts the whole view. SetUpdateState sets the
  // sort type to stNone during updates, which skips this.
  if (view->SortType() == stText || view->SortType() == stBoth) view->AlphaSort();
}

void TFSListItem::SetData(intptr_t value) {
  if (FData == value) return;
  FData = value;
  TFSCustomListView* view = ListView();
  // Data sorting re-sorts the view the same way whenever the data changes.
  if (HasWindow() && (view->SortType() == stData || view->SortType() == stBoth)) view->AlphaSort();
}

void TFSListItem::SendItemImage(int image) {
  if (!HasWindow()) return;
  LVITEMA item{};
  item.mask = LVIF_IMAGE;
  item.iItem = GetIndex();
  item.iImage = image;
  ListView()->Perform(LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&item));
}

void TFSListItem::SetImage(int which, int value) {
  switch (which) {
    case 0:
      if (FImageIndex == value) return;
      FImageIndex = value;
      // The image index and the small image index are both sent as the row's one LVIF_IMAGE value.
      SendItemImage(value);
      break;
    case 1:
      if (FSmallImageIndex == value) return;
      FSmallImageIndex = value;
      SendItemImage(value);
      break;
    case 2:
      if (FOverlayIndex == value) return;
      FOverlayIndex = value;
      // The overlay goes in bits 8 to 11 as index + 1, so -1 gives 0, meaning none. For example,
      // overlay 2 is sent as 3 << 8.
      if (HasWindow()) SendState(static_cast<unsigned>(value + 1) << 8, LVIS_OVERLAYMASK);
      break;
    default: {
      if (FStateIndex == value) return;
      FStateIndex = value;
      if (HasWindow()) {
        // The state image goes in bits 12 to 15 as index + 1. For example, state index 1 is sent
        // as 2 << 12, the checked box.
        const int sent = (value == -1 && ListView()->Checkboxes()) ? 0 : value + 1;
        SendState(static_cast<unsigned>(sent) << 12, LVIS_STATEIMAGEMASK);
      }
      break;
    }
  }
  if (HasWindow() && ListView()->RedrawEnabled() && GetIndex() >= 0) Redraw();
}

void TFSListItem::SendRowValues() {
  // Fills in what insertion alone did not tell the window: sub-item text and images, overlay,
  // state image and indent. The caption and group were already given at insertion.
  if (!HasWindow()) return;
  for (int i = 0; i < FSubItems->Count(); ++i) {
    FSubItems->RefreshColumn(i + 1);
    // Sub-items without an image (-1) send no image callback.
    if (FSubItems->SubItemImages(i) != -1) {
      LVITEMA image{};
      image.mask = LVIF_IMAGE;
      image.iItem = GetIndex();
      image.iSubItem = i + 1;
      image.iImage = I_IMAGECALLBACK;
      ListView()->Perform(LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&image));
    }
  }
  if (FOverlayIndex != -1) SendState(static_cast<unsigned>(FOverlayIndex + 1) << 8, LVIS_OVERLAYMASK);
  if (FStateIndex != -1) SendState(static_cast<unsigned>(FStateIndex + 1) << 12, LVIS_STATEIMAGEMASK);
  if (FIndent != 0) {
    LVITEMA item{};
    item.mask = LVIF_INDENT;
    item.iItem = GetIndex();
    item.iIndent = FIndent;
    ListView()->Perform(LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&item));
  }
}

void TFSListItem::SetImageIndex(int value) { SetImage(0, value); }
void TFSListItem::SetSmallImageIndex(int value) { SetImage(1, value); }
void TFSListItem::SetOverlayIndex(int value) { SetImage(2, value); }
void TFSListItem::SetStateIndex(int value) { SetImage(3, value); }

void TFSListItem::SetImageIndexDirect(int value) {
  // FImageIndex is atomic; this stores the value without telling the window or redrawing.
  int current = FImageIndex.load();
  if (current != value) FImageIndex.exchange(value);
}

void TFSListItem::SetIndent(int value) {
  if (FIndent == value) return;
  FIndent = value;
  if (!HasWindow()) return;
  LVITEMA item{};
  item.mask = LVIF_INDENT;
  item.iItem = GetIndex();
  item.iIndent = value;
  ListView()->Perform(LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&item));
  // The row is repainted at once, because the indent changes its layout.
  ListView()->Perform(LVM_REDRAWITEMS, static_cast<WPARAM>(item.iItem), item.iItem);
}

void TFSListItem::SetGroupID(int value) {
  if (FGroupID == value) return;
  FGroupID = value;
  if (!HasWindow()) return;
  LVITEMA item{};
  item.mask = LVIF_GROUPID;
  item.iItem = GetIndex();
  item.iGroupId = value;
  ListView()->Perform(LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&item));
  ListView()->Perform(LVM_REDRAWITEMS, static_cast<WPARAM>(item.iItem), item.iItem);
}

// A row without its check box has no state image in the window (and reads its stored mark).
void TFSListItem::SetShowCheckbox(bool value) {
  if (FShowCheckbox == value) return;
  // The current mark is read from the window before the box goes away, because a row without a
  // state image answers Checked() from FChecked.
  if (!value) FChecked = Checked();
  FShowCheckbox = value;
  // A state image is sent only for the built-in check boxes (no StateImages list). Image 2 is
  // checked, 1 is unchecked, and 0 removes the box.
  if (HasWindow() && ListView()->Checkboxes() && !ListView()->StateImages() && GetIndex() >= 0)
    SendState(value ? INDEXTOSTATEIMAGEMASK(FChecked ? 2 : 1) : 0, LVIS_STATEIMAGEMASK);
  Redraw();
}

void TFSListItem::SetSubItems(TStrings* value) {
  if (value) FSubItems->Assign(value);
}

void TFSListItem::SetSubItemImages(int index, int value) { FSubItems->SetSubItemImages(index, value); }

bool TFSListItem::Checked() {
  TFSCustomListView* view = ListView();
  if (!HasWindow()) return FChecked;
  const int row = GetIndex();
  if (row < 0) return FChecked;
  // The state image index sits in bits 12 to 15.
  const auto image = static_cast<UINT>(view->Perform(LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_STATEIMAGEMASK)) >> 12;
  // Only the checked box (state image 2) reads as checked; a row without a state image keeps
  // what the item stored.
  if (image == 0) return FChecked;
  return image == 2;
}

void TFSListItem::SetChecked(bool value) {
  FChecked = value;
  TFSCustomListView* view = ListView();
  if (!view) return;
  // Outside owner data, the mark reaches the window only when the box is shown; otherwise it is
  // only stored.
  if (!view->IsOwnerData()) {
    if (HasWindow() && GetIndex() >= 0 && FShowCheckbox)
      SendState(INDEXTOSTATEIMAGEMASK(value ? 2 : 1), LVIS_STATEIMAGEMASK);
    return;
  }
  // While the view fetches owner data, or with redraw off or no window, only FChecked changes.
  if (!view->RedrawEnabled() || !view->HandleAllocated() || view->FFetching > 0) return;
  Redraw();
  const int row = GetIndex();
  TFSItemStates state = ItemStatesFromWord(static_cast<UINT>(
      view->Perform(LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_FOCUSED | LVIS_SELECTED | LVIS_CUT |
                                                                     LVIS_DROPHILITED | LVIS_ACTIVATING)));
  // The two states differ only in isChecked; the other bits are the row's current window state.
  // This lets the view report exactly the check change.
  TFSItemStates oldState = state, newState = state;
  if (value) {
    newState.Include(isChecked);
    oldState.Exclude(isChecked);
  } else {
    oldState.Include(isChecked);
    newState.Exclude(isChecked);
  }
  view->OwnerDataStateChange(row, row, oldState, newState);
}

void TFSListItem::Assign(TPersistent* source) {
  auto* other = dynamic_cast<TFSListItem*>(source);
  if (!other) return TPersistent::Assign(source);
  // The other item's index is cached before the setters run, because they look up this item's row.
  FIndexCache = other->GetIndex();
  SetCaption(other->Caption());
  SetData(other->Data());
  SetImageIndex(other->ImageIndex());
  SetIndent(other->Indent());
  SetOverlayIndex(other->OverlayIndex());
  SetStateIndex(other->GetStateIndex());
  // Sub-item text first, so the image loop below reaches only the sub-items both items have.
  FSubItems->Assign(other->SubItems());
  for (int i = 0; i < other->SubItems()->Count() && i < FSubItems->Count(); ++i)
    FSubItems->SetSubItemImages(i, other->SubItems()->SubItemImages(i));
  // Assign leaves out the tag, the small image index and ShowCheckbox; Move copies those by hand.
  SetChecked(other->Checked());
  SetGroupID(other->GroupID());
}

TListItemRecord TFSListItem::ToRecord() const {
  TListItemRecord record;
  record.ImageIndex = FImageIndex;
  record.StateIndex = FStateIndex;
  record.OverlayIndex = FOverlayIndex;
  record.GroupID = FGroupID;
  record.Tag = FTag;
  record.ShowCheckbox = FShowCheckbox;
  // Checked() may ask the window, which is why constness is cast away here.
  record.Checked = const_cast<TFSListItem*>(this)->Checked();
  record.Data = FData;
  record.Caption = UTF8ToWide(FCaption);
  for (int i = 0; i < FSubItems->Count(); ++i) {
    record.SubItems.push_back(UTF8ToWide(FSubItems->Get(i)));
    record.SubItemImages.push_back(FSubItems->SubItemImages(i));
  }
  return record;
}

void TFSListItem::FromRecord(const TListItemRecord& record) {
  SetImageIndex(record.ImageIndex);
  SetOverlayIndex(record.OverlayIndex);
  SetStateIndex(record.StateIndex);
  SetGroupID(record.GroupID);
  FTag = record.Tag;
  // ShowCheckbox is set before Checked, so SetChecked sends a state image only when the box is
  // shown.
  SetShowCheckbox(record.ShowCheckbox);
  SetChecked(record.Checked);
  SetData(static_cast<intptr_t>(record.Data));
  SetCaption(WideToUTF8(record.Caption));
  for (size_t i = 0; i < record.SubItems.size(); ++i) {
    // Sub-items are appended, so this expects a fresh item, as FromRecords gives it. An image
    // beyond the image list keeps -1.
    FSubItems->Add(WideToUTF8(record.SubItems[i]));
    if (i < record.SubItemImages.size()) FSubItems->SetSubItemImages(static_cast<int>(i), record.SubItemImages[i]);
  }
}

// ---- TFSListItems ----------------------------------------------------------------------------

TFSListItems::TFSListItems(TFSCustomListView* owner, bool ownsObjects) : FOwnsObjects(ownsObjects), FOwner(owner) {
  // Without a view there is no window, so the items live in the list from the start.
  if (!owner) FList = std::make_unique<std::vector<TFSListItem*>>();
}

TFSListItems::~TFSListItems() {
  // The scratch item is freed first, and FScratch is reset so Clear does not treat a freed pointer
  // as the scratch.
  delete FScratch;
  FScratch = nullptr;
  Clear();
  FList.reset();
}

void TFSListItems::CreateInternalList(int capacity) {
  FList = std::make_unique<std::vector<TFSListItem*>>();
  if (capacity > 0) FList->reserve(static_cast<size_t>(capacity));
}

int TFSListItems::GetCount() {
  if (FList) return static_cast<int>(FList->size());
  if (!FOwner || !FOwner->HandleAllocated()) return 0;
  return static_cast<int>(FOwner->Perform(LVM_GETITEMCOUNT));
}

TFSListItem* TFSListItems::GetItem(int index) {
  // -1, the usual value for no item, maps to null, as does any index outside the internal list.
  if (index == -1) return nullptr;
  if (FList) {
    if (index < 0 || index >= static_cast<int>(FList->size())) return nullptr;
    return (*FList)[static_cast<size_t>(index)];
  }
  if (!FOwner) return nullptr;
  // The window is created here if needed, so reading an item can make the view's window.
  FOwner->HandleNeeded();
  if (FOwner->IsOwnerData()) return FOwner->ItemOfRow(index, 0, nullptr);
  LVITEMA item{};
  item.mask = LVIF_PARAM;
  item.iItem = index;
  if (!FOwner->Perform(LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item))) return nullptr;
  // Each window row carries its item in lParam; a failed lookup gives null.
  return reinterpret_cast<TFSListItem*>(item.lParam);
}

void TFSListItems::SetItem(int index, TFSListItem* value) {
  // Only an existing item is overwritten in place; an index with no item does nothing.
  if (TFSListItem* item = GetItem(index)) item->Assign(value);
}

int TFSListItems::IndexOf(TFSListItem* item) {
  if (FList) {
    auto it = std::find(FList->begin(), FList->end(), item);
    return it == FList->end() ? -1 : static_cast<int>(it - FList->begin());
  }
  if (!FOwner || !FOwner->HandleAllocated()) return -1;
  LVFINDINFOA find{};
  find.flags = LVFI_PARAM;
  find.lParam = reinterpret_cast<LPARAM>(item);
  // A start of -1 searches from the first row. No match gives -1.
  return static_cast<int>(FOwner->Perform(LVM_FINDITEMA, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)));
}

TFSListItem* TFSListItems::Add() { return AddItem(nullptr, -1); }

TFSListItem* TFSListItems::Insert(int index) { return AddItem(nullptr, index); }

TFSListItem* TFSListItems::AddItem(TFSListItem* item, int index) {
  // Owner data always keeps its items in the internal list, with room reserved by the view's
  // AllocBy.
  if (FOwner && FOwner->IsOwnerData() && !FList) CreateInternalList(FOwner->AllocBy());
  // Before the view has its window the items wait in the internal list; the window takes
  // them over when it is made (TakeOverPending).
  if (FOwner && !FList && !FOwner->HandleAllocated()) {
    CreateInternalList(0);
    FPending = true;
  }
  if (FList) {
    if (!item) item = FOwner ? FOwner->CreateListItem() : new TFSListItem(this);
    // An index from 0 to size inserts there; anything else appends. For example, with three items,
    // index 5 goes to position 3.
    if (index >= 0 && index <= static_cast<int>(FList->size())) {
      FList->insert(FList->begin() + index, item);
      item->FIndexCache = index;
    } else {
      FList->push_back(item);
      item->FIndexCache = static_cast<int>(FList->size()) - 1;
    }
    Changed();
    // The view hears of the new item only after it is in the list and its index is cached.
    if (FOwner) FOwner->InsertItem(item);
    return item;
  }
  bool checked = false;
  const bool given = item != nullptr;
  // The check mark of an item that is passed in is read before insertion, so it can be sent again
  // once the row exists.
  if (item) checked = item->FChecked;
  else item = FOwner->CreateListItem();
  LVITEMA row{};
  row.mask = LVIF_IMAGE | LVIF_PARAM | LVIF_GROUPID;
  // 0x7FFFFFFF puts the row after the last one when no index is given.
  row.iItem = index < 0 ? 0x7FFFFFFF : index;
  row.iGroupId = item->FGroupID;
  row.iImage = I_IMAGECALLBACK;
  row.lParam = reinterpret_cast<LPARAM>(item);
  // The text is always the item's to tell, also when it is still empty at insertion.
  row.mask |= LVIF_TEXT;
  row.pszText = LPSTR_TEXTCALLBACKA;
  // The window's actual row, or -1 on failure, becomes the cached index.
  item->FIndexCache = static_cast<int>(FOwner->Perform(LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&row)));
  if (checked) item->SetChecked(true);
  // An item that comes with values of its own (moved, or made before the window) shows them.
  if (given) item->SendRowValues();
  return item;
}

void TFSListItems::TakeOverPending() {
  if (!FPending || !FOwner || !FOwner->HandleAllocated()) return;
  // FList is moved out and left empty, so each AddItem below takes the window path.
  std::unique_ptr<std::vector<TFSListItem*>> pending = std::move(FList);
  FPending = false;
  // The items were announced when they were added: the window's insertions fire nothing.
  const bool moving = FMoving;
  FMoving = true;
  try {
    for (TFSListItem* item : *pending) AddItem(item, -1);
  } catch (...) {
    // FMoving is put back even when an insertion throws, so later insertions are announced again.
    FMoving = moving;
    throw;
  }
  FMoving = moving;
}

void TFSListItems::Changed() {
  // Only owner data with an internal list and a window, outside updates. The window's row count
  // follows the list, and the view is repainted.
  if (FUpdateCount != 0 || !FList || !FOwner || !FOwner->IsOwnerData() || !FOwner->HandleAllocated()) return;
  if (Count() != static_cast<int>(FOwner->Perform(LVM_GETITEMCOUNT))) SetCount(Count());
  FOwner->Invalidate();
}

void TFSListItems::SetCount(int value) {
  if (!FOwner || !FOwner->HandleAllocated()) return;
  // LVSICF_NOINVALIDATEALL spares a full repaint when rows remain. A count of 0 sends no flags.
  FOwner->Perform(LVM_SETITEMCOUNT, static_cast<WPARAM>(value), value != 0 ? LVSICF_NOINVALIDATEALL : 0);
}

void TFSListItems::Delete(int index) {
  if (FList) {
    if (index < 0 || index >= static_cast<int>(FList->size())) return;
    TFSListItem* item = (*FList)[static_cast<size_t>(index)];
    FList->erase(FList->begin() + index);
    // An owned item is freed after leaving the list. Its destructor's own erase then finds
    // nothing.
    if (FOwnsObjects) delete item;
    Changed();
    return;
  }
  // In window mode the item's destructor removes its row.
  if (TFSListItem* item = GetItem(index)) item->Delete();
}

void TFSListItems::Extract(TFSListItem* item) {
  if (!item) return;
  if (FList) {
    FList->erase(std::remove(FList->begin(), FList->end(), item), FList->end());
    Changed();
    return;
  }
  if (!FOwner || !FOwner->HandleAllocated()) return;
  const int row = IndexOf(item);
  if (row < 0) return;
  LVITEMA info{};
  info.mask = LVIF_PARAM;
  info.iItem = row;
  // The row's lParam is cleared before the row is deleted, so the row no longer points at the
  // item; the item itself is kept for the caller.
  info.lParam = 0;
  FOwner->Perform(LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&info));
  FOwner->Perform(LVM_DELETEITEM, static_cast<WPARAM>(row), 0);
}

void TFSListItems::Clear() {
  if (FList) {
    if (FOwnsObjects) {
      // FOwnsObjects is turned off while the items die, so their destructors do not erase them
      // from the list. The loop runs backwards over a copy and skips items already being deleted
      // and the scratch item.
      FOwnsObjects = false;
      std::vector<TFSListItem*> items = *FList;
      for (auto it = items.rbegin(); it != items.rend(); ++it)
        if (!(*it)->FDeleting && *it != FScratch) delete *it;
      FList->clear();
      FOwnsObjects = true;
    } else {
      FList->clear();
    }
    Changed();
    return;
  }
  if (!FOwner) return;
  if (!FOwner->HandleAllocated()) {
    // Before the window exists, only the view's saved items are dropped.
    FOwner->FSavedItems.clear();
    FOwner->FHasSavedItems = false;
    return;
  }
  FOwner->Perform(LVM_DELETEALLITEMS);
}

void TFSListItems::Assign(TPersistent* source) {
  auto* other = dynamic_cast<TFSListItems*>(source);
  if (!other) return TPersistent::Assign(source);
  BeginUpdate();
  try {
    Clear();
    const int count = other->Count();
    // Each source item is copied into a new row, with the view frozen so nothing repaints between
    // rows.
    for (int i = 0; i < count; ++i) Add()->Assign(other->Item(i));
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TFSListItems::BeginUpdate() {
  // Only the outermost call freezes the view; nested calls only count.
  if (FUpdateCount++ == 0) SetUpdateState(true);
}

void TFSListItems::EndUpdate() {
  // An unmatched EndUpdate is ignored rather than letting the count go below 0.
  if (FUpdateCount == 0) return;
  if (--FUpdateCount == 0) SetUpdateState(false);
}

void TFSListItems::SetUpdateState(bool updating) {
  TFSCustomListView* view = FOwner;
  if (!view) return;
  TFSListColumns* columns = view->Columns();
  if (!updating && FSortParked) {
    // What entering parked comes back, whether or not the window still exists.
    FSortParked = false;
    // The parked sort type comes back first, even when the window is gone. Restoring it may
    // re-sort at once.
    view->SetSortType(view->FSavedSortType);
  }
  if (!view->HandleAllocated()) return;
  if (updating) {
    view->FSavedSortType = view->FSortType;
    // Sorting is parked so that caption and data setters during the update do not each re-sort the
    // view.
    view->FSortType = stNone;
    FSortParked = true;
    for (int i = 0; i < columns->Count(); ++i) {
      TFSListColumn* column = columns->Items(i);
      // Columns that size themselves (negative width) are pinned to their current width, with the
      // negative setting kept in FPrivateWidth. If Width() is still negative, the window's
      // measured width is used.
      if (column->FWidth < 0) {
        column->FPrivateWidth = column->FWidth;
        column->FWidth = column->Width();
        if (column->FWidth < 0) column->FWidth = static_cast<int>(view->Perform(LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(i)));
      }
    }
    view->SetRedraw(false);
    if (view->ViewStyle() == vsReport && view->HeaderHandle()) SendMessageA(view->HeaderHandle(), WM_SETREDRAW, FALSE, 0);
    return;
  }
  // Only the last end resumes, which matters when TSubItems calls this directly outside the count.
  if (FUpdateCount != 0) return;
  for (int i = 0; i < columns->Count(); ++i) {
    TFSListColumn* column = columns->Items(i);
    if (column->FPrivateWidth < 0) {
      column->SetWidth(column->FPrivateWidth);
      column->FPrivateWidth = 0;
    }
  }
  // FFinishingUpdate marks that redraw is being switched back on and the view resynced.
  FFinishingUpdate = true;
  view->SetRedraw(true);
  Changed();
  view->Invalidate();
  FFinishingUpdate = false;
  if (view->ViewStyle() == vsReport && view->HeaderHandle()) {
    SendMessageA(view->HeaderHandle(), WM_SETREDRAW, TRUE, 0);
    view->InvalidateHeader();
  }
}

// Only the redraw flag: for moves, which keep the sort order and column widths as they are.
void TFSListItems::SetLightUpdate(bool updating) {
  if (updating) {
    // Shares FUpdateCount with BeginUpdate, so a move nested in a full update does not turn redraw
    // back on early.
    if (FUpdateCount++ == 0 && FOwner) FOwner->SetRedraw(false);
    return;
  }
  if (FUpdateCount > 0 && --FUpdateCount == 0 && FOwner) {
    FOwner->SetRedraw(true);
    FOwner->Invalidate();
  }
}

namespace {

// The window's comparison callback reads the order through this pointer.
thread_local const std::map<LPARAM, int>* g_rowOrder = nullptr;

int CompareByIndex(LPARAM a, LPARAM b, LPARAM) {
  auto at = [](LPARAM item) {
    auto it = g_rowOrder->find(item);
    // An item missing from the map ranks 0.
    return it == g_rowOrder->end() ? 0 : it->second;
  };
  return at(a) - at(b);
}

}  // namespace

// Re-orders the window's rows by their items' indexes. The indexes are read before the window
// starts sorting, so that the comparison never asks the window while it moves rows.
void TFSListItems::SortRowsByIndex() {
  // Only for rows held by the window.
  if (!FOwner || FOwner->IsOwnerData() || !FOwner->HandleAllocated() || FList) return;
  std::map<LPARAM, int> order;
  const int count = Count();
  for (int i = 0; i < count; ++i) {
    LVITEMA item{};
    item.mask = LVIF_PARAM;
    item.iItem = i;
    // Each item is ranked by the row it holds when the map is built.
    if (FOwner->Perform(LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item))) order[item.lParam] = i;
  }
  const auto* saved = g_rowOrder;
  g_rowOrder = &order;
  FOwner->Perform(LVM_SORTITEMS, 0, reinterpret_cast<LPARAM>(&CompareByIndex));
  // The previous order is restored after the sort, so a sort started inside another one leaves the
  // outer order in place.
  g_rowOrder = saved;
}

void TFSListItems::Move(int curIndex, int newIndex) {
  if (FList) {
    const int count = static_cast<int>(FList->size());
    if (curIndex < 0 || curIndex >= count) return;
    // An out-of-range target moves the item to the end. For example, with five items, newIndex 9
    // becomes 4.
    if (newIndex < 0 || newIndex >= count) newIndex = count - 1;
    TFSListItem* item = (*FList)[static_cast<size_t>(curIndex)];
    FList->erase(FList->begin() + curIndex);
    FList->insert(FList->begin() + newIndex, item);
    Changed();
    return;
  }
  if (!FOwner) return;
  SetLightUpdate(true);
  FMoving = true;
  try {
    if (curIndex != newIndex) {
      TFSListItem* scratch = ScratchItem();
      TFSListItem* item = GetItem(curIndex);
      if (item && scratch) {
        // The scratch item's sub-items are emptied before it takes the moving item's values, so
        // none of an earlier move remain.
        scratch->FSubItems->Clear();
        scratch->Assign(item);
        scratch->FTag = item->FTag;
        scratch->FSmallImageIndex = item->FSmallImageIndex;
        scratch->FShowCheckbox = item->FShowCheckbox;
        // Deleting frees the old item. The new row is then created at newIndex among the remaining
        // rows and takes the copied values.
        Delete(curIndex);
        TFSListItem* moved = AddItem(nullptr, newIndex);
        moved->Assign(scratch);
        moved->FTag = scratch->FTag;
        moved->FSmallImageIndex = scratch->FSmallImageIndex;
        moved->FShowCheckbox = scratch->FShowCheckbox;
      }
    }
    SortRowsByIndex();
  } catch (...) {
    FMoving = false;
    SetLightUpdate(false);
    throw;
  }
  FMoving = false;
  SetLightUpdate(false);
}

void TFSListItems::MoveSelectedTo(int index) {
  if (!FOwner) return;
  BeginUpdate();
  FMoving = true;
  try {
    // -1 or any index past the last row appends the selection.
    const bool atEnd = index > Count() - 1 || index == -1;
    std::vector<TFSListItem*> selected;
    for (TFSListItem* item = FOwner->GetNextItem(nullptr, sdAll, TFSItemStates{isSelected}); item;
         item = FOwner->GetNextItem(item, sdAll, TFSItemStates{isSelected})) {
      // Stops if the search comes back to an item it already has, so the loop ends even if the
      // search wraps around.
      if (std::find(selected.begin(), selected.end(), item) != selected.end()) break;
      // The indexes are cached before any row is removed; the target adjustment below depends on
      // them.
      item->FIndexCache = item->GetIndex();
      selected.push_back(item);
    }
    if (!selected.empty()) {
      FOwner->ClearSelection();
      for (TFSListItem* item : selected) Extract(item);
      if (!atEnd)
        for (auto it = selected.rbegin(); it != selected.rend(); ++it)
          if ((*it)->FIndexCache < index) --index;
      if (atEnd) {
        for (TFSListItem* item : selected) AddItem(item, -1);
      } else {
        // Inserting in reverse at one index leaves the rows in their original order.
        for (auto it = selected.rbegin(); it != selected.rend(); ++it) AddItem(*it, index);
      }
      // State index 3 selects each moved row again, since ClearSelection deselected them.
      for (TFSListItem* item : selected) item->SetState(3, true);
    }
    SortRowsByIndex();
  } catch (...) {
    FMoving = false;
    EndUpdate();
    throw;
  }
  FMoving = false;
  EndUpdate();
}

TFSListItem* TFSListItems::ScratchItem() {
  // Made on first use and kept out of the list and the window; Delete() ignores it.
  if (!FScratch && FOwner) FScratch = FOwner->CreateListItem();
  return FScratch;
}

// ---- streaming -------------------------------------------------------------------------------

std::vector<TListItemRecord> TFSListItems::ToRecords() {
  std::vector<TListItemRecord> records;
  const int count = Count();
  records.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i)
    if (TFSListItem* item = Item(i)) records.push_back(item->ToRecord());
  return records;
}

void TFSListItems::FromRecords(const std::vector<TListItemRecord>& records) {
  BeginUpdate();
  try {
    Clear();
    // Each record fills a fresh item, so the sub-items are appended to an empty list.
    for (const TListItemRecord& record : records) Add()->FromRecord(record);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

namespace {

RawByteString ReadAll(TStream* stream) {
  const int64_t size = stream->Size() - stream->Position();
  // Everything from the current position to the end is read; a position past the end gives an
  // empty buffer.
  RawByteString bytes(static_cast<size_t>(std::max<int64_t>(size, 0)), '\0');
  if (!bytes.empty()) stream->ReadBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
  return bytes;
}

}  // namespace

// A damaged stream raises before anything is cleared, so the items already here stay.
void TFSListItems::ReadItemData(TStream* stream) {
  const RawByteString bytes = ReadAll(stream);
  FromRecords(ReadListItemData(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

void TFSListItems::ReadLegacyData(TStream* stream) {
  const RawByteString bytes = ReadAll(stream);
  // The older "Data" property takes the same path through its own reader.
  FromRecords(ReadLegacyListItemData(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

void TFSListItems::WriteItemData(TStream* stream) {
  const RawByteString bytes = WriteListItemData(ToRecords());
  stream->WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
}

void TFSListItems::DefineProperties(TFiler* filer) {
  inherited::DefineProperties(filer);
  bool write = false;
  if (auto* ancestor = dynamic_cast<TFSListItems*>(filer->Ancestor())) {
    const int count = Count();
    // Against an ancestor, the items are written when the counts differ or when any pair differs
    // by caption or data. Without one, they are written whenever there are any.
    write = ancestor->Count() != count;
    for (int i = 0; !write && i < count; ++i)
      write = !Item(i)->IsEqual(ancestor->Item(i));
  } else {
    write = Count() > 0;
  }
  // "Data" has only a reader and is never written, so saving always produces "ItemData".
  filer->DefineBinaryProperty("Data", [this](TStream* stream) { ReadLegacyData(stream); }, nullptr, false);
  filer->DefineBinaryProperty(
      "ItemData", [this](TStream* stream) { ReadItemData(stream); },
      [this](TStream* stream) { WriteItemData(stream); }, write);
}
