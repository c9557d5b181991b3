/*
 * Shows files as a list view whose thumbnail style draws each item from an image list sized by the
 * thumbnail settings. The image list is the large-image list only in that style. Changes to size,
 * border, quality, margins or style stop the item list's thread and rebuild the thumbnails. When
 * the window is made again, each photo item's own fields are parked in records and moved back once
 * the rows return. The message and mouse overrides keep the view's extended styles, the OLE drop
 * target and shell file drops, and let the user reorder items by drag with an insert mark.
 */
#include "program/controls/FSPhotoView.h"

#include <algorithm>
#include <cstdlib>

#include "platform/comctl/ListView.h"
#include "platform/ole/Ole.h"
#include "platform/user/DropFiles.h"
#include "vcl/Colors.h"
#include "vcl/Drag.h"

using namespace platform;

// Default item factory; CreateListItem hands it to OnCreateItemClass, which may swap in another
// before any item is built.
TFSListItem* TFSCustomPhotoView::MakePhotoItem(TFSListItems* owner) { return new TFSPhotoItem(owner); }

// The thumbnail list gets its size in CreateThumbImages before AttachNormalImages hands it to the
// control as the large-image list.
TFSCustomPhotoView::TFSCustomPhotoView(TComponent* owner)
    : TFSCustomListView(owner),
      FThumbImages(std::make_unique<TImageList>(nullptr)),
      FIconMargins(std::make_unique<TPadding>(nullptr)) {
  // Margins do not change the thumbnail size, so the list is kept and only its pictures are
  // redrawn; an empty list has nothing to redraw.
  FIconMargins->OnChange = TNotifyEvent([this](TObject*) {
    if (FThumbImages->Count() > 0) RebuildThumbnails(false);
  });
  SetDoubleBuffered(true);
  SetHideSelection(false);
  SetBorderSelect(true);
  IconOptions()->SetAutoArrange(true);
  SetSystemImages(true);
  CreateThumbImages();
  AttachNormalImages();
}

TFSCustomPhotoView::~TFSCustomPhotoView() {
  // The thread goes before the items and the image list it feeds.
  if (Items()) PhotoItems()->StopThread();
  // The window outlives this part of the view: its drop target and OLE go now.
  if (FDropTargetRegistered && HandleAllocated()) RevokeDragDrop(Handle());
  // WM_DESTROY clears this flag after uninitializing, so OLE is undone here only when the window
  // never went through that message.
  if (FOleInitialized) OleUninitialize();
  // The thumbnail list is a member destroyed after this body, so the control is pointed away from
  // it first.
  SetLargeImages(nullptr);
}

TFSListItem* TFSCustomPhotoView::CreateListItem() {
  // OnCreateItemClass may replace the factory; whatever it leaves is called with the item list as
  // owner.
  TFSListItemFactory factory = &MakePhotoItem;
  if (OnCreateItemClass) OnCreateItemClass(this, factory);
  return factory(Items());
}

std::unique_ptr<TFSListItems> TFSCustomPhotoView::CreateListItems() {
  // PhotoItems() static_casts Items() to this type, so the item list must always be a
  // TFSPhotoList.
  return std::make_unique<TFSPhotoList>(this, true);
}

TPoint TFSCustomPhotoView::GetThumbSize() const {
  // Indexed by the enum's ordinal: ts40x30 (0) gives 40 and ts320x240 (4) gives 320; tsCustom (5)
  // never reads the table.
  static const int kSizes[] = {40, 80, 120, 160, 320};
  TPoint size = FThumbnailSize == tsCustom ? TPoint{FThumbWidth, FThumbHeight}
                                           : TPoint{kSizes[FThumbnailSize], kSizes[FThumbnailSize]};
  // The border adds one pixel on each side: ts80x60 with a border gives 82 x 82.
  if (FThumbBorder) size = {size.X + 2, size.Y + 2};
  return size;
}

void TFSCustomPhotoView::CreateThumbImages() {
  const TPoint size = GetThumbSize();
  // A cleared list with a non-positive size keeps no size. For example, tsCustom with a zero width
  // and no border returns before SetSize.
  FThumbImages->Clear();
  if (size.X <= 0 || size.Y <= 0) return;
  FThumbImages->SetSize(size.X, size.Y);
}

// Plain fields are copied, but the picture is moved, so it has one owner at a time: the item, then
// its record, then the item again.
template <class From, class To> void TFSCustomPhotoView::MoveOwnFields(From& from, To& to) {
  to.FFileName = from.FFileName;
  to.FPicture = std::move(from.FPicture);
  to.FFileSize = from.FFileSize;
  to.FFileExt = from.FFileExt;
  to.FFileDate = from.FFileDate;
  to.FFileAttr = from.FFileAttr;
  to.FDirty = from.FDirty;
  to.FDrawn = from.FDrawn;
  to.FError = from.FError;
}

void TFSCustomPhotoView::DestroyWnd() {
  // Stale records from an earlier pass are dropped even when this destroy is not a recreate.
  FSavedPhotos.clear();
  // Records are kept only for a recreate of a list that owns its items; an owner-data list has no
  // item fields to save.
  if (ControlState().Contains(csRecreating) && !IsOwnerData()) {
    TFSPhotoList* items = PhotoItems();
    for (int i = 0; i < items->Count(); ++i) {
      TFSPhotoItem* item = items->GetItem(i);
      // A record is added even for a null item, so record i always lines up with row i.
      TSavedPhoto& saved = FSavedPhotos.emplace_back();
      if (item) MoveOwnFields(*item, saved);
    }
  }
  TFSCustomListView::DestroyWnd();
}

void TFSCustomPhotoView::CreateWnd() {
  TFSCustomListView::CreateWnd();
  // The rows are back from their records: each item gets its own file and picture again.
  if (!FSavedPhotos.empty()) {
    TFSPhotoList* items = PhotoItems();
    // Records are matched to rows by position, so a count that differs restores nothing; the
    // records and their pictures are freed on the clear below.
    if (items->Count() == static_cast<int>(FSavedPhotos.size())) {
      for (int i = 0; i < items->Count(); ++i) {
        if (TFSPhotoItem* item = items->GetItem(i)) MoveOwnFields(FSavedPhotos[static_cast<size_t>(i)], *item);
      }
    }
    FSavedPhotos.clear();
  }
  // The new window does not keep the old extended styles, spacing, outline colour or file-drop
  // flag, so each is set again here.
  UpdateExStyles();
  Perform(LVM_SETINSERTMARKCOLOR, 0, 255);
  UpdateOutlineColor();
  if (FAcceptDropFiles) DragAcceptFiles(Handle(), TRUE);
  if (OnGetDropTarget) {
    IDropTarget* target = nullptr;
    // The view passes no target of its own; only S_OK with a non-null Target leads to a
    // registration.
    if (OnGetDropTarget(nullptr, target) == S_OK && target) {
      // Drop targets need OLE on this thread; the view's start is undone with the window.
      FOleInitialized = SUCCEEDED(OleInitialize(nullptr));
      FDropTargetRegistered = SUCCEEDED(RegisterDragDrop(Handle(), target));
      target->Release();  // the registration keeps its own reference
      // A failed registration undoes this window's OLE start at once, so neither WM_DESTROY nor
      // the destructor uninitializes it later.
      if (!FDropTargetRegistered && FOleInitialized) {
        OleUninitialize();
        FOleInitialized = false;
      }
    }
  }
}

void TFSCustomPhotoView::UpdateOutlineColor() {
  // The outline of the thumbnails that are not selected: the background hides it.
  if (HandleAllocated()) Perform(LVM_SETOUTLINECOLOR, 0, static_cast<LPARAM>(ColorToRGB(Color())));
}

void TFSCustomPhotoView::SetHideLabels(bool value) {
  // There is no equality check; UpdateExStyles does nothing without a window, and CreateWnd
  // applies the flag when the window is made.
  FHideLabels = value;
  UpdateExStyles();
}

void TFSCustomPhotoView::Resize() {
  TFSCustomListView::Resize();
  // Auto-arranged thumbnails move with the width: paint them all again.
  if (IconOptions()->AutoArrange() && HandleAllocated()) Invalidate();
  // The thread repaints once per line of thumbnails: the line is as long as the view is wide.
  if (TThumbThread* thread = PhotoItems()->Thread(); thread && HandleAllocated())
    thread->PerLine = std::max(1, GetCountPerLine());
}

// The thumbnails are the normal images of the thumbnail style only; the other styles show the
// system's large icons there.
void TFSCustomPhotoView::AttachNormalImages() {
  SetLargeImages(FPhotoViewStyle == fvsThumbnail ? FThumbImages.get() : nullptr);
}

void TFSCustomPhotoView::GetDispInfo(TFSListItem* item, LVITEMA& info) {
  TFSCustomListView::GetDispInfo(item, info);
  // In the icon style a file shows its type's large system icon: the two system lists hold
  // the same icons at the same indices, and the item keeps that index as its small one.
  if (FPhotoViewStyle == fvsIcon && (info.mask & LVIF_IMAGE) && info.iSubItem == 0 && SystemImages())
    info.iImage = item->SmallImageIndex();
}

void TFSCustomPhotoView::SetAcceptDropFiles(bool value) {
  // The flag is kept for CreateWnd; an existing window is told at once.
  FAcceptDropFiles = value;
  if (HandleAllocated()) DragAcceptFiles(Handle(), value);
}

void TFSCustomPhotoView::Dispatch(TMessage& message) {
  switch (message.Msg) {
    case LVM_SETEXTENDEDLISTVIEWSTYLE:
      // Whoever sets the whole style (the list view does on many changes), the view's own
      // bits follow its style, border selection and labels.
      if (message.WParam == 0)
        message.LParam = static_cast<LPARAM>((static_cast<DWORD>(message.LParam) &
                                              ~(LVS_EX_LABELTIP | LVS_EX_BORDERSELECT | LVS_EX_HIDELABELS)) |
                                             PhotoExStyles());
      break;
    // The drop target, OLE and thread are undone before the base handles the message; the flags
    // are cleared so the destructor does not repeat them.
    case WM_DESTROY:
      if (FDropTargetRegistered) RevokeDragDrop(Handle());
      FDropTargetRegistered = false;
      if (FOleInitialized) OleUninitialize();
      FOleInitialized = false;
      PhotoItems()->StopThread();
      break;
    // The base runs first so that OnShowHide sees the new visibility.
    case CM_VISIBLECHANGED:
      TFSCustomListView::Dispatch(message);
      if (OnShowHide) OnShowHide(this);
      return;
    case CM_COLORCHANGED:
      TFSCustomListView::Dispatch(message);
      UpdateOutlineColor();
      return;
    default: break;
  }
  // File drops are handled here entirely and never reach the base.
  if (message.Msg == WM_DROPFILES) {
    auto drop = reinterpret_cast<HDROP>(message.WParam);
    // An index of 0xFFFFFFFF asks for the number of dropped files, not for a name.
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
      // Each name read at its full length, however long.
      const UINT length = DragQueryFileW(drop, i, nullptr, 0);
      WideString name(length, u'\0');
      DragQueryFileW(drop, i, name.data(), length + 1);
      // Accepted files are added in drop order; the handle is released after the loop whether or
      // not any were accepted.
      if (!OnCheckAddFile || OnCheckAddFile(this, name)) PhotoItems()->Add(name);
    }
    DragFinish(drop);
    message.Result = 0;
    return;
  }
  TFSCustomListView::Dispatch(message);
}

void TFSCustomPhotoView::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TFSCustomListView::MouseDown(button, shift, x, y);
  FMousePressed = true;
  // The press point is the origin of the drag threshold test in MouseMove.
  FMouseDownPoint = {x, y};
}

void TFSCustomPhotoView::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TFSCustomListView::MouseUp(button, shift, x, y);
  FMousePressed = false;
}

void TFSCustomPhotoView::MouseMove(TShiftState shift, int x, int y) {
  TFSCustomListView::MouseMove(shift, x, y);
  // A drag starts only while the left button is held after a press on this view, with no drag
  // already running and not during a double-click.
  if (!FMousePressed || Mouse->IsDragging() || !shift.Contains(ssLeft) || shift.Contains(ssDouble)) return;
  if (!FCanChangeOrder && !FCanDragPhoto) return;
  const int threshold = Mouse->DragThreshold();
  // A drag starts once either axis passes the threshold. With a threshold of 5, moving from
  // (10,10) to (16,10) gives dx 6 > 5, so the drag starts.
  if (DragMode() == dmManual &&
      (std::abs(x - FMouseDownPoint.X) > threshold || std::abs(y - FMouseDownPoint.Y) > threshold))
    BeginDrag(false, threshold);
}

void TFSCustomPhotoView::DragOver(TObject* source, int x, int y, TDragState state, bool& accept) {
  // With an OnDragOver handler the base runs last, so the handler sees and may override the accept
  // set below; without one the base runs first.
  if (!OnDragOver) TFSCustomListView::DragOver(source, x, y, state, accept);
  const TRect client = ClientRect();
  const bool inside = x >= client.Left && x < client.Right && y >= client.Top && y < client.Bottom;
  // The insert mark is shown only while this view drags its own items inside its client area with
  // reordering on.
  if (inside && state != dsDragLeave && Mouse->IsDragging() && FCanChangeOrder && source == this) {
    bool after = false;
    int index = GetInsertMarkIndex(x, y, after);
    // Over empty space, a mark before item i (i > 0) becomes a mark after item i - 1. For example,
    // "before 3" becomes "after 2", so the mark stays by the last thumbnail of a line.
    if (!after && index > 0 && !GetItemAt(x, y)) {
      --index;
      after = true;
    }
    // While the view auto-scrolls, the mark is hidden with index -1.
    if (AutoScrolling()) index = -1;
    SetInsertMark(index, after);
    accept = true;
  } else if (state == dsDragLeave) {
    SetInsertMark(-1, false);
  }
  if (OnDragOver) TFSCustomListView::DragOver(source, x, y, state, accept);
}

void TFSCustomPhotoView::DragDrop(TObject* source, int x, int y) {
  if (source != this) {
    TFSCustomListView::DragDrop(source, x, y);
    return;
  }
  SetInsertMark(-1, false);
  const int selected = GetSelCount();
  // When every item is selected, there is nothing to reorder, and the drop goes straight to the
  // base.
  if (selected > 0 && selected >= PhotoItems()->Count()) {
    TFSCustomListView::DragDrop(source, x, y);
    return;
  }
  bool after = false;
  int index = GetInsertMarkIndex(x, y, after);
  // The target becomes an insertion index: a mark after item 2 means index 3.
  if (after) ++index;
  if (FCanChangeOrder && selected == 1) {
    const int from = Selected()->Index();
    // Only a move towards the end shifts the target: an item dropped just before itself stays.
    if (from < index) --index;
    ClearSelection();
    PhotoItems()->Move(from, index);
    // A drop past the end (index equal to Count) or a negative index lands on the last item.
    if (index < 0 || index >= PhotoItems()->Count()) index = PhotoItems()->Count() - 1;
    Perform(LVM_ENSUREVISIBLE, static_cast<WPARAM>(index), FALSE);
    TFSListItem* item = PhotoItems()->GetItem(index);
    item->SetSelected(true);
    item->SetFocused(true);
    if (OnOrderChange) OnOrderChange(this);
    Invalidate();
  } else if (FCanChangeOrder && selected > 1) {
    PhotoItems()->BeginUpdate();
    PhotoItems()->MoveSelectedTo(index);
    Perform(LVM_ENSUREVISIBLE, static_cast<WPARAM>(index), FALSE);
    if (OnOrderChange) OnOrderChange(this);
    PhotoItems()->EndUpdate();
  }
  TFSCustomListView::DragDrop(source, x, y);
}

void TFSCustomPhotoView::DoEndDrag(TObject* target, int x, int y) {
  TFSCustomListView::DoEndDrag(target, x, y);  // the list view's drag image and auto-scroll end
  // This also clears a mark left by a drag that ended without a drop on this view.
  SetInsertMark(-1, false);
}

DWORD TFSCustomPhotoView::PhotoExStyles() const {
  DWORD styles = 0;
  // For example, thumbnail style with BorderSelect and HideLabels gives LVS_EX_BORDERSELECT |
  // LVS_EX_HIDELABELS, and report style gives LVS_EX_LABELTIP plus any hidden labels.
  if (FPhotoViewStyle == fvsReport) styles |= LVS_EX_LABELTIP;
  if (FPhotoViewStyle == fvsThumbnail && BorderSelect())
    styles |= LVS_EX_BORDERSELECT;
  if (FHideLabels) styles |= LVS_EX_HIDELABELS;
  return styles;
}

void TFSCustomPhotoView::UpdateExStyles() {
  if (!HandleAllocated()) return;
  // Dispatch puts the view's own bits in.
  Perform(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, Perform(LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0));
  UpdateOutlineColor();
  const TPoint size = GetThumbSize();
  // The spacing is the thumbnail plus 17 across and 34 down: an 82 x 82 thumbnail gives 99 x 116.
  // The other styles pass -1 in both halves, which returns the control to its default spacing.
  if (FPhotoViewStyle == fvsThumbnail) Perform(LVM_SETICONSPACING, 0, MAKELPARAM(size.X + 17, size.Y + 34));
  else Perform(LVM_SETICONSPACING, 0, MAKELPARAM(0xFFFF, 0xFFFF));
  UpdateItemSpacing();
}

void TFSCustomPhotoView::GetImageIndex(TFSListItem* item) {
  // Photo items are queued for a thumbnail before the base fills in the index; other item classes
  // are only passed on.
  if (auto* photo = dynamic_cast<TFSPhotoItem*>(item)) PhotoItems()->QueueThumb(photo, !IsOwnerData());
  TFSCustomListView::GetImageIndex(item);
}

void TFSCustomPhotoView::RebuildThumbnails(bool recreate) {
  // The thread is stopped first, so it never draws into a list that is being cleared or resized.
  PhotoItems()->StopThread();
  PhotoItems()->BeginUpdate();
  if (recreate) {
    // The window is handed the list again: a new size makes a new platform list.
    SetLargeImages(nullptr);
    CreateThumbImages();
  }
  AttachNormalImages();
  PhotoItems()->RebuildThumbs(recreate);
  PhotoItems()->EndUpdate();
  if (HandleAllocated()) Invalidate();
}

void TFSCustomPhotoView::SetPhotoViewStyle(TFSViewStyle value) {
  if (value == FPhotoViewStyle) return;
  const TFSViewStyle old = FPhotoViewStyle;
  FPhotoViewStyle = value;
  // Thumbnail style is the control's icon style; the others are cast by ordinal, so fvsReport (3)
  // becomes the TViewStyle with ordinal 3.
  SetViewStyle(value == fvsThumbnail ? vsIcon : static_cast<TViewStyle>(static_cast<int>(value)));
  // The large-image list is attached or detached for the new style here, and UpdateExStyles then
  // sets the matching bits and spacing.
  RebuildThumbnails(false);
  UpdateExStyles();
  if (value == fvsIcon && old == fvsThumbnail) {
    // The control lays out again when it passes through another style.
    SetViewStyle(vsSmallIcon);
    SetViewStyle(vsIcon);
  }
}

void TFSCustomPhotoView::SetThumbnailSize(int value) {
  // The value is clamped to the enum's range: 9 gives tsCustom and -2 gives ts40x30.
  const auto size = static_cast<TThumbnailSize>(value < 0 ? 0 : value > 5 ? 5 : value);
  if (size == FThumbnailSize) return;
  FThumbnailSize = size;
  if (OnThumbSizeChange) OnThumbSizeChange(this);
  // The spacing follows the new size before the list is remade at that size.
  UpdateExStyles();
  RebuildThumbnails(true);
}

void TFSCustomPhotoView::SetThumbWidth(int value) {
  if (value == FThumbWidth) return;
  FThumbWidth = value;
  // The spacing is updated for every size, but the list is remade only when the custom size is in
  // use.
  UpdateExStyles();
  if (FThumbnailSize == tsCustom) RebuildThumbnails(true);
}

void TFSCustomPhotoView::SetThumbHeight(int value) {
  if (value == FThumbHeight) return;
  FThumbHeight = value;
  UpdateExStyles();
  if (FThumbnailSize == tsCustom) RebuildThumbnails(true);
}

void TFSCustomPhotoView::SetThumbBorder(bool value) {
  if (value == FThumbBorder) return;
  FThumbBorder = value;
  // The border changes the thumbnail size by two pixels each way, so the list is remade.
  RebuildThumbnails(true);
}

void TFSCustomPhotoView::SetThumbBorderColor(TColor value) {
  if (value == FThumbBorderColor) return;
  FThumbBorderColor = value;
  // Only painting uses the colour, so the thumbnails are not rebuilt.
  Invalidate();
}

void TFSCustomPhotoView::SetThumbQuality(int value) {
  // Values outside 0 to 7 are ignored without notice. A list of fewer than two images is not
  // rebuilt.
  if (value < 0 || value > 7 || value == FThumbQuality) return;
  FThumbQuality = value;
  if (FThumbImages->Count() >= 2) RebuildThumbnails(false);
}

TRect TFSCustomPhotoView::IconMarginsRect() const {
  // The rect holds the four margin widths, not coordinates: margins of 4, 2, 4, 2 give {4, 2, 4,
  // 2}.
  return TRect{FIconMargins->Left(), FIconMargins->Top(), FIconMargins->Right(), FIconMargins->Bottom()};
}

namespace {

// An inherited member as one of the published class (the builder takes the class's own).
template <class V, class B> V TFSPhotoView::*Own(V B::*member) { return static_cast<V TFSPhotoView::*>(member); }

}  // namespace

// The defaults given here match the constructor and field initializers (double buffering, border
// selection, no hidden selection, thumbnail style, border colour). The events, declared in base
// classes, are passed through Own.
void TFSPhotoView::DescribeClass(TClassBuilder<TFSPhotoView>& c) {
  using V = TFSPhotoView;
  // The list view's.
  c.Property("Columns", &V::Columns, &V::SetColumns);
  c.Property("Groups", &V::Groups, &V::SetGroups);
  c.Property("GroupView", &V::GroupView, &V::SetGroupView).Default(0);
  c.Property("ShowWorkAreas", &V::ShowWorkAreas, &V::SetShowWorkAreas).Default(0);
  c.Property("WorkAreas", &V::WorkAreas, &V::SetWorkAreas);
  c.Property("DoubleBuffered", &V::DoubleBuffered, &V::SetDoubleBuffered).Default(1);
  c.Property("IconOptions", &V::IconOptions, &V::SetIconOptions);
  c.Property("BorderStyle", &V::BorderStyle, &V::SetBorderStyle).Default(bsSingle);
  c.Property("BorderColor", &V::BorderColor, &V::SetBorderColor).Type(ColorTypeInfo()).Default(clWindowFrame);
  c.Property("ColumnClick", &V::ColumnClick, &V::SetColumnClick).Default(1);
  c.Property("ShowColumnHeaders", &V::ShowColumnHeaders, &V::SetShowColumnHeaders).Default(1);
  c.Property("AllowColumnResize", &V::AllowColumnResize, &V::SetAllowColumnResize).Default(1);
  c.Property("HideSelection", &V::HideSelection, &V::SetHideSelection).Default(0);
  c.Property("MultiSelect", &V::MultiSelect, &V::SetMultiSelect).Default(0);
  c.Property("ReadOnly", &V::ReadOnly, &V::SetReadOnly).Default(0);
  c.Property("OwnerDraw", &V::OwnerDraw, &V::SetOwnerDraw).Default(0);
  c.Property("Checkboxes", &V::Checkboxes, &V::SetCheckboxes).Default(0);
  c.Property("GridLines", &V::GridLines, &V::SetGridLines).Default(0);
  c.Property("HotTrack", &V::HotTrack, &V::SetHotTrack).Default(0);
  c.Property("RowSelect", &V::RowSelect, &V::SetRowSelect).Default(0);
  c.Property("FlatScrollBars", &V::FlatScrollBars, &V::SetFlatScrollBars).Default(0);
  c.Property("FullDrag", &V::FullDrag, &V::SetFullDrag).Default(0);
  c.Property("HotTrackStyles", &V::HotTrackStyles, &V::SetHotTrackStyles).Default(0);
  c.Property("BorderSelect", &V::BorderSelect, &V::SetBorderSelect).Default(1);
  c.Property("SysDoubleBuffered", &V::SysDoubleBuffered, &V::SetSysDoubleBuffered).Default(1);
  c.Property("NoScroll", &V::NoScroll, &V::SetNoScroll).Default(0);
  c.Property("AllocBy", &V::AllocBy, &V::SetAllocBy).Default(0);
  c.Property("HoverTime", &V::HoverTime, &V::SetHoverTime).Default(-1);
  c.Property("SortType", &V::SortType, &V::SetSortType).Default(stNone);
  c.Property("SmallImages", &V::SmallImages, &V::SetSmallImages);
  c.Property("StateImages", &V::StateImages, &V::SetStateImages);
  c.Property("Transparent", &V::Transparent, &V::SetTransparent).Default(0);
  c.Property("HeaderHeight", &V::HeaderHeight, &V::SetHeaderHeight).Default(-1);
  c.Property("OwnerDrawHeader", &V::OwnerDrawHeader, &V::SetOwnerDrawHeader).Default(1);
  c.Property("ProgressColumn", &V::ProgressColumn, &V::SetProgressColumn).Default(-1);
  c.Property("ProgLabelCenter", &V::ProgLabelCenter, &V::SetProgLabelCenter).Default(1);
  c.Property("ColLines", &V::ColLines, &V::SetColLines).Default(0);
  c.Property("RowLines", &V::RowLines, &V::SetRowLines).Default(0);
  c.Property("LinesColor", &V::LinesColor, &V::SetLinesColor).Type(ColorTypeInfo()).Default(0xEDEDED);
  c.Property("LinesWidth", &V::LinesWidth, &V::SetLinesWidth).Default(1);
  c.Property("ShowAnimate", &V::ShowAnimate, &V::SetShowAnimate).Default(0);
  c.Property("OnAdvancedCustomDraw", Own(&V::OnAdvancedCustomDraw));
  c.Property("OnAdvancedCustomDrawItem", Own(&V::OnAdvancedCustomDrawItem));
  c.Property("OnAdvancedCustomDrawSubItem", Own(&V::OnAdvancedCustomDrawSubItem));
  c.Property("OnChange", Own(&V::OnChange));
  c.Property("OnChanging", Own(&V::OnChanging));
  c.Property("OnClick", Own(&V::OnClick));
  c.Property("OnColumnClick", Own(&V::OnColumnClick));
  c.Property("OnColumnDragged", Own(&V::OnColumnDragged));
  c.Property("OnColumnRightClick", Own(&V::OnColumnRightClick));
  c.Property("OnCompare", Own(&V::OnCompare));
  c.Property("OnCustomDraw", Own(&V::OnCustomDraw));
  c.Property("OnCustomDrawItem", Own(&V::OnCustomDrawItem));
  c.Property("OnCustomDrawSubItem", Own(&V::OnCustomDrawSubItem));
  c.Property("OnData", Own(&V::OnData));
  c.Property("OnDataFind", Own(&V::OnDataFind));
  c.Property("OnDataHint", Own(&V::OnDataHint));
  c.Property("OnDataStateChange", Own(&V::OnDataStateChange));
  c.Property("OnDblClick", Own(&V::OnDblClick));
  c.Property("OnDeletion", Own(&V::OnDeletion));
  c.Property("OnDrawItem", Own(&V::OnDrawItem));
  c.Property("OnEdited", Own(&V::OnEdited));
  c.Property("OnEditing", Own(&V::OnEditing));
  c.Property("OnEmptyLabelClick", Own(&V::OnEmptyLabelClick));
  c.Property("OnGetEditControl", Own(&V::OnGetEditControl));
  c.Property("OnGetImageIndex", Own(&V::OnGetImageIndex));
  c.Property("OnGetSubItemImage", Own(&V::OnGetSubItemImage));
  c.Property("OnInfoTip", Own(&V::OnInfoTip));
  c.Property("OnInsert", Own(&V::OnInsert));
  c.Property("OnSelectItem", Own(&V::OnSelectItem));
  // The photo view's own.
  c.Property("CanDragPhoto", &V::CanDragPhoto, &V::SetCanDragPhoto).Default(0);
  c.Property("CanChangeOrder", &V::CanChangeOrder, &V::SetCanChangeOrder).Default(0);
  c.Property("AcceptDropFiles", &V::AcceptDropFiles, &V::SetAcceptDropFiles).Default(0);
  c.Property("IconMargins", &V::IconMargins, &V::SetIconMargins);
  c.Property("HideLabels", &V::HideLabels, &V::SetHideLabels).Default(0);
  c.Property("ThumbnailSize", &V::ThumbnailSize, &V::SetThumbnailSize).Default(ts40x30);
  c.Property("ThumbQuality", &V::ThumbQuality, &V::SetThumbQuality).Default(0);
  c.Property("ThumbBorder", &V::ThumbBorder, &V::SetThumbBorder).Default(1);
  c.Property("ThumbBorderColor", &V::ThumbBorderColor, &V::SetThumbBorderColor).Type(ColorTypeInfo()).Default(0xEED4CA);
  // The published ViewStyle is the photo view's own style, so form files hold fvs values and not
  // the list view's.
  c.Property("ViewStyle", &V::PhotoViewStyle, &V::SetPhotoViewStyle).Default(fvsThumbnail);
  // Owner-data lists hold no items of their own, so Items is stored only when IsOwnerData is
  // false.
  c.Property("Items", &V::PhotoItems, &V::SetItems).Stored(&V::IsItemsStored);
  c.Property("OnOrderChange", Own(&V::OnOrderChange));
  c.Property("OnCheckAddFile", Own(&V::OnCheckAddFile));
  c.Property("OnBeforeBuildThumb", Own(&V::OnBeforeBuildThumb));
  c.Property("OnAfterBuildThumb", Own(&V::OnAfterBuildThumb));
  c.Property("OnGetDropTarget", Own(&V::OnGetDropTarget));
  c.Property("OnThumbSizeChange", Own(&V::OnThumbSizeChange));
  c.Property("OnShowHide", Own(&V::OnShowHide));
}
