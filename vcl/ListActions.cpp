/*
 * Pushes a list action's state to the list controls linked to it. ListLinks picks the
 * TListActionLink clients out of the action's clients; each setter returns early on an unchanged
 * value, otherwise stores it and passes it to those links. The image list is watched through free
 * notification, so Notification clears it when it is removed. TStaticListAction keeps its items in
 * a vector, in the order they were added.
 */
#include "vcl/ListActions.h"

#include "vcl/ImageList.h"
#include "vcl/ListControl.h"

void TCustomListAction::DescribeClass(TClassBuilder<TCustomListAction>& c) {
  c.Property("Images", &TCustomListAction::Images, &TCustomListAction::SetImages);
  c.Property("ItemIndex", &TCustomListAction::ItemIndex, &TCustomListAction::SetItemIndex).Default(-1);
  c.Property("Active", &TCustomListAction::Active, &TCustomListAction::SetActive).Default(0);
}

std::vector<TListActionLink*> TCustomListAction::ListLinks() const {
  std::vector<TListActionLink*> links;
  for (TBasicActionLink* link : FClients)
    if (auto* list = dynamic_cast<TListActionLink*>(link)) links.push_back(list);
  return links;
}

void TCustomListAction::SetImages(TCustomImageList* value) {
  if (FImages == value) return;
  // The old list stops notifying before the field is replaced.
  if (FImages) FImages->RemoveFreeNotification(this);
  FImages = value;
  if (FImages) FImages->FreeNotification(this);
  for (TListActionLink* link : ListLinks())
    if (link->IsImagesLinked()) link->SetImages(value);
}

void TCustomListAction::SetItemIndex(int value) {
  if (FItemIndex == value) return;
  FItemIndex = value;
  for (TListActionLink* link : ListLinks()) link->SetItemIndex(value);
}

void TCustomListAction::SetActive(bool value) {
  if (FActive == value) return;
  FActive = value;
  // Only a change to true pushes anything: every item, in index order, to every list link.
  if (!value) return;
  for (TListActionLink* link : ListLinks())
    for (int i = 0; i < Count(); ++i) link->AddItem(Item(i));
}

void TCustomListAction::Notification(TComponent* component, TOperation operation) {
  inherited::Notification(component, operation);
  if (operation == opRemove && component == FImages) SetImages(nullptr);
}

void TStaticListAction::AddListItem(const AnsiString& caption, int imageIndex, void* data) {
  FItems.push_back(TListControlItem{caption, imageIndex, data});
}

TListControlItem TStaticListAction::Item(int index) const {
  // A negative index or one past Count gives a default item: empty caption, ImageIndex -1 and null
  // Data.
  if (index < 0 || index >= Count()) return {};
  return FItems[static_cast<size_t>(index)];
}

void TListActionLink::SetItemIndex(int value) {
  if (auto* list = dynamic_cast<TCustomListControl*>(FClient)) list->SetItemIndex(value);
}

// True for any TCustomListAction, so SetImages passes images to every list link.
bool TListActionLink::IsImagesLinked() const { return dynamic_cast<TCustomListAction*>(FAction) != nullptr; }
