#pragma once

// Actions that feed list controls: TCustomListAction (the images and the chosen index a list
// control takes from its action) and TStaticListAction (a fixed list of items handed to every
// list control linked to it), and TListActionLink, the link a list control makes to such an
// action: the action hands it items, images and the chosen index, which the control's own
// link class puts into the control.
//
// GUI thread only. An action only refers to its image list (the owner frees it).

#include <vector>

#include "vcl/Action.h"

class TCustomImageList;
class TListActionLink;

// One item of a list action.
struct TListControlItem {
  AnsiString Caption;
  int ImageIndex = -1;
  void* Data = nullptr;
};

class TCustomListAction : public TCustomAction {
  BRANTWELL_CLASS(TCustomListAction, TCustomAction)

 public:
  explicit TCustomListAction(TComponent* owner) : TCustomAction(owner) {}
  static void DescribeClass(TClassBuilder<TCustomListAction>& c);

  TCustomImageList* Images() const { return FImages; }
  // Tells every linked list control.
  void SetImages(TCustomImageList* value);
  int ItemIndex() const { return FItemIndex; }
  // Every linked list control chooses the item too.
  void SetItemIndex(int value);
  bool Active() const { return FActive; }
  // Becoming active hands the items to every linked list control.
  void SetActive(bool value);
  virtual int Count() const { return 0; }
  virtual TListControlItem Item(int index) const {
    (void)index;
    return {};
  }

 protected:
  void Notification(TComponent* component, TOperation operation) override;
  std::vector<TListActionLink*> ListLinks() const;

 private:
  TCustomImageList* FImages = nullptr;
  int FItemIndex = -1;
  bool FActive = false;
};

class TStaticListAction : public TCustomListAction {
  BRANTWELL_CLASS(TStaticListAction, TCustomListAction)

 public:
  explicit TStaticListAction(TComponent* owner) : TCustomListAction(owner) {}

  void AddListItem(const AnsiString& caption, int imageIndex = -1, void* data = nullptr);
  void ClearItems() { FItems.clear(); }
  int Count() const override { return static_cast<int>(FItems.size()); }
  TListControlItem Item(int index) const override;

 private:
  std::vector<TListControlItem> FItems;
};

class TListActionLink : public TControlActionLink {
  BRANTWELL_CLASS(TListActionLink, TControlActionLink)

 public:
  explicit TListActionLink(TControl* client) : TControlActionLink(client) {}

  // What a list action hands its controls; the control's link class puts them in.
  virtual void AddItem(const AnsiString& caption, int imageIndex, void* data) {
    (void)caption, (void)imageIndex, (void)data;
  }
  virtual void AddItem(const TListControlItem& item) { AddItem(item.Caption, item.ImageIndex, item.Data); }
  virtual void SetImages(TCustomImageList* value) { (void)value; }
  // The client chooses the item (a list control client only).
  virtual void SetItemIndex(int value);
  // Whether the images follow the action: it is a list action.
  bool IsImagesLinked() const;
};
