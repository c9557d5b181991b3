/*
 * Wraps the Windows common-controls list view in a component. Settings are kept in fields and
 * reach the window in one of three ways: as creation styles in CreateParams, as extended styles
 * rebuilt by ResetExStyles, or as messages sent through Perform once a handle exists. Items live
 * in a collection that is created on first use. When the window is recreated, DestroyWnd saves the
 * rows as records along with check marks, the owner-data count and the selection, and CreateWnd
 * loads them back in that order. Image lists are watched through change links, so a changed or
 * removed list is sent to the window again; the remaining methods push columns, groups and
 * automatic column widths and route control notifications to optional event handlers.
 */
#include "program/controls/FSListView.h"

#include <algorithm>

#include "platform/comctl/Header.h"
#include "platform/kernel/SysInfo.h"
#include "platform/shell/FileInfo.h"
#include "program/skin/FSSkinEngine.h"
#include "program/skin/NCScrollBar.h"
#include "vcl/Animate.h"
#include "rtl/Strings.h"
#include "vcl/Colors.h"
#include "vcl/ImageListLink.h"

using namespace platform;

namespace {

// Default item factory, used by CreateListItem unless an OnCreateItemClass handler swaps it; the
// new item is bound to the given collection.
TFSListItem* MakeListItem(TFSListItems* owner) { return new TFSListItem(owner); }

// The system image lists, fetched once and shared (never destroyed here).
HIMAGELIST SystemImageList(bool small) {
  // Slot 0 caches the large list and slot 1 the small one. A null slot counts as not fetched, so a
  // null result is asked for again on the next call.
  static HIMAGELIST lists[2] = {nullptr, nullptr};
  HIMAGELIST& list = lists[small ? 1 : 0];
  if (!list) {
    SHFILEINFOA info{};
    // With SHGFI_SYSICONINDEX, SHGetFileInfoA returns the system image list handle rather than a
    // success flag, which is why the result is cast to HIMAGELIST.
    list = reinterpret_cast<HIMAGELIST>(
        SHGetFileInfoA("/", 0, &info, sizeof(info), SHGFI_SYSICONINDEX | (small ? SHGFI_SMALLICON : 0)));
  }
  return list;
}

}  // namespace

// The view publishes nothing itself: the photo view, its form-file class, publishes its
// properties and events.
void TFSCustomListView::DescribeClass(TClassBuilder<TFSCustomListView>& c) { (void)c; }

// Keeps the list view as FView, so action-driven adds and image changes go straight to this view's
// items and small image list.
TFSListViewActionLink::TFSListViewActionLink(TFSCustomListView* client) : TListActionLink(client), FView(client) {}

// Adds one item from an action's list entry; the untyped data pointer is stored as an integer in
// the item's Data.
void TFSListViewActionLink::AddItem(const AnsiString& caption, int imageIndex, void* data) {
  TFSListItem* item = FView->Items()->Add();
  item->SetCaption(caption);
  item->SetImageIndex(imageIndex);
  item->SetData(reinterpret_cast<intptr_t>(data));
}

// The action's images are applied only when the link reports them as linked, and they always go to
// the small image list.
void TFSListViewActionLink::SetImages(TCustomImageList* value) {
  if (IsImagesLinked()) FView->SetSmallImages(value);
}

// Starts at 250x150 at the current position, with the window colour and a tab stop. Each of the
// four change links calls ImageListChange, which tells the lists apart by sender.
TFSCustomListView::TFSCustomListView(TComponent* owner)
    : TCustomMultiSelectListControl(owner),
      FListColumns(std::make_unique<TFSListColumns>(this)),
      FListGroups(std::make_unique<TFSListGroups>(this)),
      FWorkAreas(std::make_unique<TFSWorkAreas>(this)),
      FIconOptions(std::make_unique<TFSIconOptions>(this)),
      FCanvas(std::make_unique<TCanvas>()),
      FHeaderCanvas(std::make_unique<TCanvas>()),
      FLargeChangeLink(std::make_unique<TChangeLink>()),
      FSmallChangeLink(std::make_unique<TChangeLink>()),
      FStateChangeLink(std::make_unique<TChangeLink>()),
      FGroupHeaderChangeLink(std::make_unique<TChangeLink>()) {
  SetBounds(Left(), Top(), 250, 150);
  FTabStop = true;
  FColor = clWindow;
  FParentColor = false;
  FScrollBars = std::make_unique<TNCScrollBar>(this, SkinEngine);
  for (TChangeLink* link : {FLargeChangeLink.get(), FSmallChangeLink.get(), FStateChangeLink.get(),
                            FGroupHeaderChangeLink.get()})
    link->OnChange = TNotifyEvent([this](TObject* sender) { ImageListChange(sender); });
  UpdateHeaderSkin();
}

// Unregisters each change link from the list it watches, so a list that outlives the view no
// longer notifies these links.
TFSCustomListView::~TFSCustomListView() {
  for (auto [list, link] : {std::pair{FLargeImages, FLargeChangeLink.get()}, std::pair{FSmallImages, FSmallChangeLink.get()},
                            std::pair{FStateImages, FStateChangeLink.get()},
                            std::pair{FGroupHeaderImages, FGroupHeaderChangeLink.get()}})
    if (list) list->UnRegisterChanges(link);
  // The animation child is freed before the window, because FreeAnimation first takes it out of
  // this parent.
  FreeAnimation();
  if (HandleAllocated()) {
    ++FRowsGoing;  // the window's own deletions free nothing: the collection frees below
    DestroyHandle();
    --FRowsGoing;
  }
  // The caret bitmap is a GDI object held by the view; it is deleted only if one was made.
  if (FCaretBitmap) DeleteObject(FCaretBitmap);
  // Items, then groups, then columns are released here after the handle is gone, in this fixed
  // order rather than member destruction order.
  FListItems.reset();
  FListGroups.reset();
  FListColumns.reset();
}

// Creates the collection on first use, even from a const caller, through the virtual
// CreateListItems so a subclass can supply its own collection. FListItems must therefore be
// mutable.
TFSListItems* TFSCustomListView::Items() const {
  if (!FListItems) FListItems = const_cast<TFSCustomListView*>(this)->CreateListItems();
  return FListItems.get();
}

// The handler may replace the factory with one that makes a derived item class; whichever factory
// ends up set is called with the view's collection.
TFSListItem* TFSCustomListView::CreateListItem() {
  TFSListItemFactory factory = &MakeListItem;
  if (OnCreateItemClass) OnCreateItemClass(this, factory);
  return factory(Items());
}

// Virtual hook: the base view makes a plain TFSListItems owned by this view.
std::unique_ptr<TFSListItems> TFSCustomListView::CreateListItems() { return std::make_unique<TFSListItems>(this, true); }

// ---- window ----------------------------------------------------------------------------------

void TFSCustomListView::CreateParams(TCreateParams& params) {
  // Common controls must be registered before the list-view window class can be subclassed.
  InitCommonControls();
  inherited::CreateParams(params);
  CreateSubClass(params, WC_LISTVIEWA);
  params.Style |= WS_CLIPCHILDREN | LVS_SHAREIMAGELISTS;
  // Indexed by FViewStyle, so TViewStyle must keep the order icon, small icon, list, report.
  static constexpr DWORD viewBits[] = {LVS_ICON, LVS_SMALLICON, LVS_LIST, LVS_REPORT};
  params.Style |= viewBits[FViewStyle];
  if (FBorderStyle == bsSingle) params.Style |= WS_BORDER;
  if (FIconOptions->Arrangement() == iaLeft) params.Style |= LVS_ALIGNLEFT;
  if (!FReadOnly) params.Style |= LVS_EDITLABELS;
  if (!FMultiSelect) params.Style |= LVS_SINGLESEL;
  if (!FHideSelection) params.Style |= LVS_SHOWSELALWAYS;
  if (FIconOptions->AutoArrange()) params.Style |= LVS_AUTOARRANGE;
  if (!FIconOptions->WrapText()) params.Style |= LVS_NOLABELWRAP;
  if (!FShowColumnHeaders) params.Style |= LVS_NOCOLUMNHEADER;
  if (!FColumnClick) params.Style |= LVS_NOSORTHEADER;
  if (FOwnerData) params.Style |= LVS_OWNERDATA;
  if (FOwnerDraw) params.Style |= LVS_OWNERDRAWFIXED;
  if (FNoScroll) params.Style |= LVS_NOSCROLL;
  // With the 3D look, the flat border is swapped for the sunken client edge.
  if (Ctl3D() && FBorderStyle == bsSingle) {
    params.Style &= ~WS_BORDER;
    params.ExStyle |= WS_EX_CLIENTEDGE;
  }
  // Dropping the horizontal and vertical redraw class styles stops a full repaint on every resize;
  // CS_DBLCLKS lets the window receive double clicks.
  params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
  params.WindowClass.style |= CS_DBLCLKS;
}

// Rebuilds the whole extended-style mask each time, so every flag setter can just call it. Without
// a handle it does nothing, and CreateWnd calls it again once the window exists.
void TFSCustomListView::ResetExStyles() {
  if (!HandleAllocated()) return;
  DWORD styles = LVS_EX_SUBITEMIMAGES | LVS_EX_INFOTIP;
  // In owner-data mode the control draws the boxes from the state each row's display
  // information reports.
  if (FCheckboxes) styles = FOwnerData ? styles | LVS_EX_CHECKBOXES : LVS_EX_CHECKBOXES;
  if (FGridLines) styles |= LVS_EX_GRIDLINES;
  if (FHotTrack) styles |= LVS_EX_TRACKSELECT;
  if (FRowSelect) styles |= LVS_EX_FULLROWSELECT;
  if (FFlatScrollBars) styles |= LVS_EX_FLATSB;
  if (FFullDrag) styles |= LVS_EX_HEADERDRAGDROP;
  if (FShowWorkAreas) styles |= LVS_EX_MULTIWORKAREAS;
  if (FBorderSelect) styles |= LVS_EX_BORDERSELECT;
  // One-click activation takes precedence over two-click: with htHandPoint set, the underline
  // styles still add their underline bits below but not two-click activation.
  if (FHotTrackStyles.Contains(htHandPoint)) styles |= LVS_EX_ONECLICKACTIVATE;
  else if (FHotTrackStyles.Contains(htUnderlineCold) || FHotTrackStyles.Contains(htUnderlineHot))
    styles |= LVS_EX_TWOCLICKACTIVATE;
  if (FHotTrackStyles.Contains(htUnderlineHot)) styles |= LVS_EX_UNDERLINEHOT;
  if (FHotTrackStyles.Contains(htUnderlineCold)) styles |= LVS_EX_UNDERLINECOLD;
  if (FSysDoubleBuffered) styles |= LVS_EX_DOUBLEBUFFER;
  // The control makes its own check-box images into the state list: the program's state list
  // is put back afterwards.
  if (FStateImages) Perform(LVM_SETIMAGELIST, LVSIL_STATE, 0);
  Perform(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, static_cast<LPARAM>(styles));
  if (FStateImages) SendImageList(LVSIL_STATE, FStateImages);
}

// Order matters here. The window must exist before extended styles, colours and image lists can be
// sent. Rows are restored before columns and groups, so UpdateGroups finds them. The scroll bars
// attach after the content is in place.
void TFSCustomListView::CreateWnd() {
  inherited::CreateWnd();
  ResetExStyles();
  // A parent-drawn background needs transparent text and list backgrounds (CLR_NONE); otherwise
  // both take the view's own colour.
  if (ParentBackground()) {
    Perform(LVM_SETTEXTBKCOLOR, 0, static_cast<LPARAM>(CLR_NONE));
    Perform(LVM_SETBKCOLOR, 0, static_cast<LPARAM>(CLR_NONE));
  } else {
    Perform(LVM_SETTEXTBKCOLOR, 0, static_cast<LPARAM>(ColorToRGB(FColor)));
    Perform(LVM_SETBKCOLOR, 0, static_cast<LPARAM>(ColorToRGB(FColor)));
  }
  Perform(LVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(ColorToRGB(FFont->Color())));
  // A positive AllocBy preallocates room for that many rows.
  if (FAllocBy > 0) Perform(LVM_SETITEMCOUNT, static_cast<WPARAM>(FAllocBy), 0);
  // -1 means no hover time was stored while the handle was missing, so the control keeps its
  // default.
  if (FHoverTime != -1) Perform(LVM_SETHOVERTIME, 0, FHoverTime);
  // The header is subclassed only when none is held yet.
  if (!FHeaderHandle) {
    if (HWND header = reinterpret_cast<HWND>(Perform(LVM_GETHEADER))) SubclassHeader(header);
  }
  TFSListItems* items = Items();
  // Items added before a handle existed are handed to the window here, then sorted again if a sort
  // type is set.
  if (items->Pending()) {
    items->TakeOverPending();
    if (FSortType != stNone) SetSortType(FSortType);
  }
  // Rows saved by DestroyWnd during a recreate are loaded back with FReading raised. If the load
  // throws, both FReading and the update count are unwound before rethrowing.
  if (FHasSavedItems) {
    items->BeginUpdate();
    FReading = true;
    try {
      items->FromRecords(FSavedItems);
    } catch (...) {
      FReading = false;
      items->EndUpdate();
      throw;
    }
    FSavedItems.clear();
    FHasSavedItems = false;
    // For owner-data views, the saved row count is applied after the records load.
    if (FOwnerData) items->SetCount(FSavedOwnerDataCount);
    // Check marks can only be put back once the rows exist.
    if (FCheckboxes) RestoreCheckMarks();
    FReading = false;
    items->EndUpdate();
    // -1 means nothing was selected. Otherwise the saved index is looked up again, and the row is
    // selected and scrolled into view if it still exists.
    if (FSavedSelected != -1) {
      if (TFSListItem* item = items->Item(FSavedSelected)) {
        item->SetSelected(true);
        item->MakeVisible(false);
      }
    }
  } else {
    // Without saved rows, only a positive saved owner-data count is applied; the collection is
    // then told it changed.
    if (FOwnerData && FSavedOwnerDataCount > 0) items->SetCount(FSavedOwnerDataCount);
    items->Changed();
  }
  FListColumns->UpdateCols();
  // These are sent before UpdateSystemImages, which fills empty normal and small slots with the
  // system lists when FSystemImages is on.
  SendImageList(LVSIL_NORMAL, FLargeImages);
  SendImageList(LVSIL_SMALL, FSmallImages);
  SendImageList(LVSIL_STATE, FStateImages);
  SendImageList(LVSIL_GROUPHEADER, FGroupHeaderImages);
  DoAutoSize();
  // Group view must be enabled before UpdateGroups inserts the groups.
  Perform(LVM_ENABLEGROUPVIEW, FGroupView ? 1 : 0, 0);
  UpdateGroups();
  FScrollBars->AttachControl(this, false);
  UpdateSystemImages();
  UpdateItemSpacing();
  if (FWorkAreas->Count() > 0) FWorkAreas->Update(nullptr);
}

// Only a recreation saves state; a plain destroy keeps nothing. Rows are copied to records unless
// the collection keeps its own internal list, and with checkboxes on, the check marks are copied
// from those records.
void TFSCustomListView::DestroyWnd() {
  if (ControlState().Contains(csRecreating)) {
    TFSListItems* items = Items();
    if (items->Count() > 0 && !items->HasInternalList()) {
      FSavedItems = items->ToRecords();
      FHasSavedItems = true;
      if (FCheckboxes) {
        FSavedChecks.clear();
        for (const TListItemRecord& record : FSavedItems) FSavedChecks.push_back(record.Checked);
        FHasSavedChecks = true;
      }
    }
    // Taken whether or not rows were saved, because CreateWnd reads it in both of its branches.
    if (FOwnerData) FSavedOwnerDataCount = items->Count();
    TFSListItem* selected = Selected();
    // Only the first selected row is remembered, since Selected returns the first match.
    FSavedSelected = selected ? selected->Index() : -1;
  }
  FreeAnimation();
  FShowAnimate = false;
  ++FRowsGoing;  // the rows go with the window; the items are kept as records above
  try {
    inherited::DestroyWnd();
  } catch (...) {
    // The counter is unwound on both paths, so a throw does not leave the row-deletion guard
    // raised.
    --FRowsGoing;
    throw;
  }
  --FRowsGoing;
}

// Calling it again does nothing, because the pointer is cleared after the delete.
void TFSCustomListView::FreeAnimation() {
  if (!FAnimate) return;
  // Out of the children first, while it is still whole.
  FAnimate->SetParent(nullptr);
  delete FAnimate;
  FAnimate = nullptr;
}

// Tears down the insert-mark caret and auto-scroll before the base class destroys the handle.
void TFSCustomListView::DestroyWindowHandle() {
  DestroyInsertMarkCaret();
  SetAutoScroll(false);
  inherited::DestroyWindowHandle();
}

// Settings that only CreateParams applies take effect through this. Without a handle, the next
// creation picks them up.
void TFSCustomListView::RecreateIfAllocated() {
  if (HandleAllocated()) RecreateWnd();
}

// Once loading finishes, group view and the groups are pushed to an existing window, and the
// header skin and progress part are refreshed.
void TFSCustomListView::Loaded() {
  inherited::Loaded();
  if (HandleAllocated()) {
    Perform(LVM_ENABLEGROUPVIEW, FGroupView ? 1 : 0, 0);
    UpdateGroups();
  }
  UpdateHeaderSkin();
  ResolveProgressPart();
}

// Clearing through the setters also unregisters the link and clears the window's slot, so a
// removed image list is not used again.
void TFSCustomListView::Notification(TComponent* component, TOperation operation) {
  inherited::Notification(component, operation);
  if (operation != opRemove) return;
  if (component == FLargeImages) SetLargeImages(nullptr);
  if (component == FSmallImages) SetSmallImages(nullptr);
  if (component == FStateImages) SetStateImages(nullptr);
  if (component == FGroupHeaderImages) SetGroupHeaderImages(nullptr);
}

// ---- image lists -----------------------------------------------------------------------------

void TFSCustomListView::SendImageList(int which, TCustomImageList* list) {
  if (!HandleAllocated()) return;
  // With system images on, an empty normal or small slot is left alone, so the system list that
  // UpdateSystemImages placed there stays.
  if ((which == static_cast<int>(LVSIL_NORMAL) || which == static_cast<int>(LVSIL_SMALL)) && !list && FSystemImages) return;
  Perform(LVM_SETIMAGELIST, static_cast<WPARAM>(which), reinterpret_cast<LPARAM>(list ? list->Handle() : nullptr));
}

// RelinkImageList decides whether anything changed; when it returns false, nothing is sent. For
// the normal and small slots, UpdateSystemImages runs again so a cleared list falls back to the
// system list.
void TFSCustomListView::SetImageList(TCustomImageList*& field, TChangeLink* link, int which, TCustomImageList* value) {
  if (!vcl::detail::RelinkImageList(field, value, link, this)) return;
  if (HandleAllocated()) {
    Perform(LVM_SETIMAGELIST, static_cast<WPARAM>(which), reinterpret_cast<LPARAM>(value ? value->Handle() : nullptr));
    if (which == static_cast<int>(LVSIL_NORMAL) || which == static_cast<int>(LVSIL_SMALL)) UpdateSystemImages();
    Invalidate();
  }
}

void TFSCustomListView::SetLargeImages(TCustomImageList* value) {
  SetImageList(FLargeImages, FLargeChangeLink.get(), LVSIL_NORMAL, value);
}

void TFSCustomListView::SetSmallImages(TCustomImageList* value) {
  SetImageList(FSmallImages, FSmallChangeLink.get(), LVSIL_SMALL, value);
}

void TFSCustomListView::SetGroupHeaderImages(TCustomImageList* value) {
  SetImageList(FGroupHeaderImages, FGroupHeaderChangeLink.get(), LVSIL_GROUPHEADER, value);
}

// Check marks live in the state image list. With checkboxes on, they are read out before the swap
// and put back afterwards.
void TFSCustomListView::SetStateImages(TCustomImageList* value) {
  if (FStateImages == value) return;
  const bool keepChecks = FCheckboxes && HandleAllocated();
  if (keepChecks) ReadCheckMarks();
  SetImageList(FStateImages, FStateChangeLink.get(), LVSIL_STATE, value);
  if (keepChecks) {
    if (!value) {
      // The control's own check boxes come back.
      SetCheckboxes(false);
      SetCheckboxes(true);
    } else {
      RestoreCheckMarks();
    }
  }
}

// Reached through the change links; the sender identifies which slot to resend, and a sender
// matching none of the four is ignored.
void TFSCustomListView::ImageListChange(TObject* sender) {
  if (!HandleAllocated()) return;
  if (sender == FLargeImages) SendImageList(LVSIL_NORMAL, FLargeImages);
  else if (sender == FSmallImages) SendImageList(LVSIL_SMALL, FSmallImages);
  else if (sender == FStateImages) SendImageList(LVSIL_STATE, FStateImages);
  else if (sender == FGroupHeaderImages) SendImageList(LVSIL_GROUPHEADER, FGroupHeaderImages);
}

void TFSCustomListView::SetSystemImages(bool value) {
  if (FSystemImages == value) return;
  FSystemImages = value;
  UpdateSystemImages();
}

// A program list always takes precedence; the system list only fills a slot that has no program
// list, and with system images off such a slot is cleared. Example: FSmallImages null and
// FSystemImages true gives the small slot the shared system small list.
void TFSCustomListView::UpdateSystemImages() {
  if (!HandleAllocated()) return;
  HIMAGELIST small = FSmallImages ? FSmallImages->Handle() : (FSystemImages ? SystemImageList(true) : nullptr);
  Perform(LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(small));
  HIMAGELIST large = FLargeImages ? FLargeImages->Handle() : (FSystemImages ? SystemImageList(false) : nullptr);
  Perform(LVM_SETIMAGELIST, LVSIL_NORMAL, reinterpret_cast<LPARAM>(large));
}

// ---- properties ------------------------------------------------------------------------------

void TFSCustomListView::SetOwnerData(bool value) {
  // Owner-data mode is a creation style (LVS_OWNERDATA), so the window must be rebuilt.
  if (FOwnerData == value) return;
  FOwnerData = value;
  RecreateIfAllocated();
}

// FRedraw is stored even without a handle, but WM_SETREDRAW only goes to an existing window.
void TFSCustomListView::SetRedraw(bool value) {
  FRedraw = value;
  if (HandleAllocated()) Perform(WM_SETREDRAW, value ? TRUE : FALSE, 0);
}

// With a handle, the style is applied even when unchanged. The view bits are swapped in the window
// style in place, without recreating the window.
void TFSCustomListView::SetViewStyle(TViewStyle value) {
  if (FViewStyle == value && !HandleAllocated()) return;
  FViewStyle = value;
  if (!HandleAllocated()) return;
  static constexpr DWORD viewBits[] = {LVS_ICON, LVS_SMALLICON, LVS_LIST, LVS_REPORT};
  const LONG_PTR style = GetWindowLongPtrA(Handle(), GWL_STYLE);
  // LVS_TYPEMASK clears the old view bits before the new one is ORed in.
  SetWindowLongPtrA(Handle(), GWL_STYLE, (style & ~static_cast<LONG_PTR>(LVS_TYPEMASK)) | viewBits[value]);
  UpdateColumns();
  // Icon views are rearranged to the current alignment after a switch.
  if (value == vsIcon || value == vsSmallIcon)
    Perform(LVM_ARRANGE, FIconOptions->Arrangement() == iaLeft ? LVA_ALIGNLEFT : LVA_ALIGNTOP, 0);
}

void TFSCustomListView::SetGroupView(bool value) {
  if (FGroupView == value) return;
  FGroupView = value;
  if (HandleAllocated()) Perform(LVM_ENABLEGROUPVIEW, value ? 1 : 0, 0);
}

void TFSCustomListView::SetShowWorkAreas(bool value) {
  if (FShowWorkAreas == value) return;
  FShowWorkAreas = value;
  ResetExStyles();
  Invalidate();
}

void TFSCustomListView::SetBorderStyle(TBorderStyle value) {
  if (FBorderStyle == value) return;
  FBorderStyle = value;
  RecreateIfAllocated();
}

void TFSCustomListView::SetBorderColor(TColor value) {
  if (FBorderColor == value) return;
  FBorderColor = value;
  if (HandleAllocated()) RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME);
}

// Setters made from this macro hold creation styles, which only take effect by recreating the
// window.
#define BRANTWELL_RECREATING_SETTER(Name, Field) \
  void TFSCustomListView::Set##Name(bool value) { \
    if (Field == value) return;                   \
    Field = value;                                \
    RecreateIfAllocated();                        \
  }
BRANTWELL_RECREATING_SETTER(ColumnClick, FColumnClick)
BRANTWELL_RECREATING_SETTER(ShowColumnHeaders, FShowColumnHeaders)
BRANTWELL_RECREATING_SETTER(HideSelection, FHideSelection)
BRANTWELL_RECREATING_SETTER(ReadOnly, FReadOnly)
BRANTWELL_RECREATING_SETTER(OwnerDraw, FOwnerDraw)
BRANTWELL_RECREATING_SETTER(NoScroll, FNoScroll)
BRANTWELL_RECREATING_SETTER(MultiSelect, FMultiSelect)
#undef BRANTWELL_RECREATING_SETTER

#define BRANTWELL_EXSTYLE_SETTER(Name, Field) \
  void TFSCustomListView::Set##Name(bool value) { \
    if (Field == value) return;                   \
    Field = value;                                \
    ResetExStyles();                              \
  }
BRANTWELL_EXSTYLE_SETTER(GridLines, FGridLines)
BRANTWELL_EXSTYLE_SETTER(HotTrack, FHotTrack)
BRANTWELL_EXSTYLE_SETTER(RowSelect, FRowSelect)
BRANTWELL_EXSTYLE_SETTER(FlatScrollBars, FFlatScrollBars)
BRANTWELL_EXSTYLE_SETTER(FullDrag, FFullDrag)
BRANTWELL_EXSTYLE_SETTER(SysDoubleBuffered, FSysDoubleBuffered)
#undef BRANTWELL_EXSTYLE_SETTER

void TFSCustomListView::SetHotTrackStyles(TListHotTrackStyles value) {
  // Hot-track styles map to several extended-style bits, so any change rebuilds the whole mask.
  if (FHotTrackStyles == value) return;
  FHotTrackStyles = value;
  ResetExStyles();
}

// Repaints after rebuilding the styles so the selection border shows at once.
void TFSCustomListView::SetBorderSelect(bool value) {
  if (FBorderSelect == value) return;
  FBorderSelect = value;
  ResetExStyles();
  Invalidate();
}

// Turning checkboxes off reads the marks first, while the control still has them. Turning them on
// restores the marks after the new style has made the boxes.
void TFSCustomListView::SetCheckboxes(bool value) {
  if (FCheckboxes == value) return;
  if (!value && HandleAllocated()) ReadCheckMarks();
  FCheckboxes = value;
  ResetExStyles();
  if (value && HandleAllocated()) RestoreCheckMarks();
}

// The value is kept for CreateWnd; owner-data views skip the message here.
void TFSCustomListView::SetAllocBy(int value) {
  FAllocBy = value;
  if (HandleAllocated() && value > 0 && !FOwnerData) Perform(LVM_SETITEMCOUNT, static_cast<WPARAM>(value), 0);
}

// With a handle, the control's current hover time is returned rather than FHoverTime.
int TFSCustomListView::HoverTime() {
  if (!HandleAllocated()) return FHoverTime;
  return static_cast<int>(Perform(LVM_GETHOVERTIME));
}

// The stored value is used only until a handle exists; after that, the setting lives in the
// window.
void TFSCustomListView::SetHoverTime(int value) {
  if (!HandleAllocated()) {
    FHoverTime = value;
    return;
  }
  Perform(LVM_SETHOVERTIME, 0, value);
}

// Sorts at once for stText and stBoth, and for stData only when an OnCompare handler exists;
// stNone just records the type.
void TFSCustomListView::SetSortType(TSortType value) {
  FSortType = value;
  if (((value == stData || value == stBoth) && OnCompare) || value == stText || value == stBoth) AlphaSort();
}

void TFSCustomListView::SetHeaderHeight(int value) {
  if (FHeaderHeight == value) return;
  FHeaderHeight = value;
  if (HandleAllocated() && Visible()) {
    // A size change makes the list lay its header out again.
    SetWindowPos(Handle(), nullptr, 0, 0, Width(), Height() + 1, SWP_NOMOVE | SWP_NOZORDER);
    // The second call restores the real height, and SWP_FRAMECHANGED makes the non-client area be
    // recalculated.
    SetWindowPos(Handle(), nullptr, 0, 0, Width(), Height(), SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED);
  }
  Invalidate();
}

void TFSCustomListView::SetOwnerDrawHeader(bool value) {
  FOwnerDrawHeader = value;
  InvalidateHeader();
}

void TFSCustomListView::SetProgressColumn(int value) {
  // Values below 1 become -1, so column 0 is never the progress column. Example: 0 gives -1, and 3
  // stays 3.
  FProgressColumn = value < 1 ? -1 : value;
  Invalidate();
}

// Setters made from this macro store the value and repaint without comparing first.
#define BRANTWELL_INVALIDATING_SETTER(Name, Type, Field) \
  void TFSCustomListView::Set##Name(Type value) {        \
    Field = value;                                       \
    Invalidate();                                        \
  }
BRANTWELL_INVALIDATING_SETTER(ProgLabelCenter, bool, FProgLabelCenter)
BRANTWELL_INVALIDATING_SETTER(ColLines, bool, FColLines)
BRANTWELL_INVALIDATING_SETTER(RowLines, bool, FRowLines)
BRANTWELL_INVALIDATING_SETTER(LinesColor, TColor, FLinesColor)
BRANTWELL_INVALIDATING_SETTER(LinesWidth, int, FLinesWidth)
#undef BRANTWELL_INVALIDATING_SETTER

void TFSCustomListView::SetShowSortMark(bool value) {
  FShowSortMark = value;
  InvalidateHeader();
}

// ---- list-control operations -----------------------------------------------------------------

int TFSCustomListView::GetCount() { return Items()->Count(); }

// Returns -1 when nothing is selected, otherwise the index of the first selected row.
int TFSCustomListView::GetItemIndex() {
  TFSListItem* item = Selected();
  return item ? item->Index() : -1;
}

// A negative index clears only the first selected row. A non-negative index is selected in the
// window without deselecting others, and without a handle nothing happens.
void TFSCustomListView::DoSetItemIndex(int value) {
  if (value < 0) {
    if (TFSListItem* item = Selected()) item->SetSelected(false);
    return;
  }
  if (!HandleAllocated()) return;
  LVITEMA state{};
  state.state = LVIS_SELECTED;
  state.stateMask = LVIS_SELECTED;
  Perform(LVM_SETITEMSTATE, static_cast<WPARAM>(value), reinterpret_cast<LPARAM>(&state));
}

void TFSCustomListView::AddItem(const AnsiString& item, TObject* object) {
  TFSListItem* added = Items()->Add();
  added->SetCaption(item);
  added->SetData(reinterpret_cast<intptr_t>(object));
}

void TFSCustomListView::Clear() {
  Items()->BeginUpdate();
  try {
    Items()->Clear();
  } catch (...) {
    Items()->EndUpdate();
    throw;
  }
  Items()->EndUpdate();
}

// Sending a zero state with the selected mask to index -1 clears the selection on every row.
void TFSCustomListView::ClearSelection() {
  if (!HandleAllocated()) return;
  LVITEMA state{};
  state.stateMask = LVIS_SELECTED;
  Perform(LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&state));
}

// Walks selected rows in index order, each search starting after the previous row; Data is handed
// back as the object pointer.
void TFSCustomListView::CopySelection(TCustomListControl* destination) {
  if (!destination) return;
  for (TFSListItem* item = GetNextItem(nullptr, sdAll, TFSItemStates{isSelected}); item;
       item = GetNextItem(item, sdAll, TFSItemStates{isSelected}))
    destination->AddItem(item->Caption(), reinterpret_cast<TObject*>(item->Data()));
}

// Deletes from the end so the indexes of rows not yet visited stay valid; the update bracket is
// closed even if a delete throws.
void TFSCustomListView::DeleteSelected() {
  TFSListItems* items = Items();
  items->BeginUpdate();
  try {
    for (int i = items->Count() - 1; i >= 0; --i)
      if (TFSListItem* item = items->Item(i); item && item->Selected()) items->Delete(i);
  } catch (...) {
    items->EndUpdate();
    throw;
  }
  items->EndUpdate();
}

// Same message as ClearSelection but with the state bit set, so every row becomes selected.
void TFSCustomListView::SelectAll() {
  if (!HandleAllocated()) return;
  LVITEMA state{};
  state.state = LVIS_SELECTED;
  state.stateMask = LVIS_SELECTED;
  Perform(LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&state));
}

// Returns 0 without a handle, since the selection lives only in the window.
int TFSCustomListView::GetSelCount() {
  return HandleAllocated() ? static_cast<int>(Perform(LVM_GETSELECTEDCOUNT)) : 0;
}

// ---- selection and lookup --------------------------------------------------------------------

TFSListItem* TFSCustomListView::ItemFromIndex(int index) { return index < 0 ? nullptr : Items()->Item(index); }

// The first row, in index order, that has the selected state, or null.
TFSListItem* TFSCustomListView::Selected() { return GetNextItem(nullptr, sdAll, TFSItemStates{isSelected}); }

// A non-null item is added to the selection without clearing others. With null, rows are
// deselected one at a time; the loop stops if a row is still selected after SetSelected(false), so
// a refused change cannot loop forever.
void TFSCustomListView::SetSelected(TFSListItem* value) {
  if (value) {
    value->SetSelected(true);
    return;
  }
  while (TFSListItem* item = Selected()) {
    item->SetSelected(false);
    if (item->Selected()) break;
  }
}

// The window's drop-highlighted row takes precedence; otherwise the last remembered drop target is
// returned, which may be null.
TFSListItem* TFSCustomListView::DropTarget() {
  TFSListItem* item = GetNextItem(nullptr, sdAll, TFSItemStates{isDropHilited});
  return item ? item : FLastDropTarget;
}

// Null clears only the first drop-highlighted row.
void TFSCustomListView::SetDropTarget(TFSListItem* value) {
  if (!HandleAllocated()) return;
  if (value) {
    value->SetDropTarget(true);
  } else if (TFSListItem* current = GetNextItem(nullptr, sdAll, TFSItemStates{isDropHilited})) {
    current->SetDropTarget(false);
  }
}

// The hit test returns -1 for a point over no row, which gives null.
TFSListItem* TFSCustomListView::GetItemAt(int x, int y) {
  if (!HandleAllocated()) return nullptr;
  LVHITTESTINFO info{};
  info.pt = POINT{x, y};
  const int row = static_cast<int>(Perform(LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)));
  return row >= 0 ? ItemFromIndex(row) : nullptr;
}

// keys is indexed by TSearchDirection; the fifth direction gets no key. Starting from -1 searches
// all rows, and a not-found result of -1 becomes null through ItemFromIndex.
TFSListItem* TFSCustomListView::GetNearestItem(TPoint point, TSearchDirection direction) {
  if (!HandleAllocated()) return nullptr;
  static constexpr UINT keys[] = {VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN, 0};
  LVFINDINFOA find{};
  find.flags = LVFI_NEARESTXY;
  find.pt = POINT{point.X, point.Y};
  find.vkDirection = keys[direction];
  return ItemFromIndex(static_cast<int>(Perform(LVM_FINDITEMA, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find))));
}

// A start of -1 searches from the first row. The found index, or -1, goes through ItemFromIndex,
// so no match gives null. Example: Selected passes null and isSelected, giving LVNI_ALL |
// LVNI_SELECTED from -1, which is the first selected row.
TFSListItem* TFSCustomListView::GetNextItem(TFSListItem* startItem, TSearchDirection direction, TFSItemStates states) {
  if (!HandleAllocated()) return nullptr;
  static constexpr UINT directions[] = {LVNI_TOLEFT, LVNI_TORIGHT, LVNI_ABOVE, LVNI_BELOW, LVNI_ALL};
  UINT flags = directions[direction];
  if (states.Contains(isCut)) flags |= LVNI_CUT;
  if (states.Contains(isDropHilited)) flags |= LVNI_DROPHILITED;
  if (states.Contains(isFocused)) flags |= LVNI_FOCUSED;
  if (states.Contains(isSelected)) flags |= LVNI_SELECTED;
  const int start = startItem ? startItem->Index() : -1;
  return ItemFromIndex(static_cast<int>(Perform(LVM_GETNEXTITEM, static_cast<WPARAM>(start), static_cast<LPARAM>(flags))));
}

// Only report and list views have a top index; other views give null.
TFSListItem* TFSCustomListView::TopItem() {
  if (!HandleAllocated() || (FViewStyle != vsReport && FViewStyle != vsList)) return nullptr;
  return ItemFromIndex(static_cast<int>(Perform(LVM_GETTOPINDEX)));
}

namespace {

// Called by the control during LVM_SORTITEMS with each row's lParam, read here as item pointers,
// and the view passed as the third value. With OnCompare, its result is used as is, with 0 as the
// extra data. Otherwise captions are compared ignoring case first, and by CompareStr only to break
// ties. Example: "abc" and "ABC" tie on the first compare and are ordered by CompareStr.
int CompareItems(LPARAM a, LPARAM b, LPARAM view) {
  auto* listView = reinterpret_cast<TFSCustomListView*>(view);
  auto* item1 = reinterpret_cast<TFSListItem*>(a);
  auto* item2 = reinterpret_cast<TFSListItem*>(b);
  if (listView->OnCompare) {
    int compare = 0;
    listView->OnCompare(listView, item1, item2, 0, compare);
    return compare;
  }
  if (!item1 || !item2) return 0;
  const int text = AnsiCompareText(item1->Caption(), item2->Caption());
  return text != 0 ? text : CompareStr(item1->Caption(), item2->Caption());
}

}  // namespace

// Returns false without a handle or in owner-data mode, where the control cannot sort rows;
// otherwise returns the message's success.
bool TFSCustomListView::AlphaSort() {
  if (!HandleAllocated() || FOwnerData) return false;
  return Perform(LVM_SORTITEMS, reinterpret_cast<WPARAM>(this), reinterpret_cast<LPARAM>(&CompareItems)) != 0;
}

void TFSCustomListView::Arrange(UINT code) {
  if (HandleAllocated()) Perform(LVM_ARRANGE, code, 0);
}

// The spacing packs the width in the low word and the height in the high word, and the wParam
// picks small-icon spacing. Other views, or no handle, use a unit of 1.
void TFSCustomListView::UpdateItemSpacing() {
  int horizontal = 1, vertical = 1;
  if (HandleAllocated() && (FViewStyle == vsIcon || FViewStyle == vsSmallIcon)) {
    const auto spacing = static_cast<DWORD>(Perform(LVM_GETITEMSPACING, FViewStyle == vsSmallIcon ? 1 : 0, 0));
    horizontal = LOWORD(spacing);
    vertical = HIWORD(spacing);
  }
  FScrollBars->SetHorzScrollUnit(horizontal);
  FScrollBars->SetVertScrollUnit(vertical);
}

// Outside icon views, the control's count per page is returned. In icon views, the client size
// plus the extras is divided by the item spacing. Example: width 280 and cx 75 give 280/75 = 3;
// with partial, 280+75-25 = 330 and 330/75 = 4, counting an item that shows 55 of its 75 pixels.
int TFSCustomListView::GetCountPerLine(bool vertical, int extraX, int extraY, bool partial) {
  if (!HandleAllocated()) return 0;
  if (FViewStyle != vsIcon && FViewStyle != vsSmallIcon) return static_cast<int>(Perform(LVM_GETCOUNTPERPAGE));
  UpdateItemSpacing();
  const TRect client = ClientRect();
  int cx = FScrollBars->HorzScrollUnit(), cy = FScrollBars->VertScrollUnit();
  // Keeps the divisions below from dividing by zero if the spacing came back as 0.
  if (cx == 0) cx = 1;
  if (cy == 0) cy = 1;
  int width = client.Width() + extraX, height = client.Height() + extraY;
  if (partial) {
    // An item of which at least a third shows counts.
    width += cx - cx / 3;
    height += cy - cy / 3;
  }
  // Top alignment counts across the width; vertical flips which dimension is used. At least 1 is
  // always returned.
  const bool top = (FIconOptions->Arrangement() == iaTop) != vertical;
  return std::max(1, top ? width / cx : height / cy);
}

// ---- columns and groups to the window --------------------------------------------------------

void TFSCustomListView::UpdateColumns() {
  // Skipped while the column order is being updated, so the reorder does not rewrite columns
  // midway.
  if (!HandleAllocated() || FUpdatingColumnOrder) return;
  for (int i = 0; i < FListColumns->Count(); ++i) UpdateColumn(i);
}

// Sends caption, image and alignment to the window column at the column's OrderTag. Column 0's
// format is not taken from its alignment.
void TFSCustomListView::UpdateColumn(int index) {
  if (!HandleAllocated() || index < 0 || index >= FListColumns->Count()) return;
  TFSListColumn* column = FListColumns->Items(index);
  LVCOLUMNA info{};
  info.mask = LVCF_FMT | LVCF_TEXT | LVCF_IMAGE;
  AnsiString caption = column->Caption();
  info.pszText = caption.data();
  info.iImage = column->ImageIndex();
  if (index != 0) {
    TAlignment alignment = column->Alignment();
    // In right-to-left reading, left and right swap and centre stays.
    if (UseRightToLeftReading()) {
      if (alignment == taLeftJustify) alignment = taRightJustify;
      else if (alignment == taRightJustify) alignment = taLeftJustify;
    }
    static constexpr int formats[] = {LVCFMT_LEFT, LVCFMT_RIGHT, LVCFMT_CENTER};
    info.fmt = formats[alignment];
  }
  // Without an image, the image field is dropped from the mask so the control ignores iImage.
  if (column->ImageIndex() != -1) info.fmt |= LVCFMT_IMAGE | LVCFMT_COL_HAS_IMAGES;
  else info.mask &= ~LVCF_IMAGE;
  const int width = column->StoredWidth();
  // A negative stored width is an automatic-size code passed straight to LVM_SETCOLUMNWIDTH. In
  // list view it goes to index -1; in report view it goes to this column, except in owner-data
  // mode.
  if (width < 0) {
    Perform(LVM_SETCOLUMNA, static_cast<WPARAM>(column->OrderTag()), reinterpret_cast<LPARAM>(&info));
    if (FViewStyle == vsList) Perform(LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(-1), width);
    else if (FViewStyle == vsReport && !FOwnerData)
      Perform(LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(column->OrderTag()), width);
  } else {
    info.mask |= LVCF_WIDTH;
    info.cx = width;
    Perform(LVM_SETCOLUMNA, static_cast<WPARAM>(column->OrderTag()), reinterpret_cast<LPARAM>(&info));
  }
}

// The group is removed and inserted again at its collection index with its whole description
// rebuilt. The wide strings stay in locals until the insert, because the structure points into
// them.
void TFSCustomListView::UpdateGroup(int index) {
  if (!HandleAllocated() || index < 0 || index >= FListGroups->Count()) return;
  TFSListGroup* group = FListGroups->Items(index);
  Perform(LVM_REMOVEGROUP, static_cast<WPARAM>(group->GroupID()), 0);
  WideString header = UTF8ToWide(group->Header()), footer = UTF8ToWide(group->Footer());
  WideString subtitle = UTF8ToWide(group->Subtitle()), top = UTF8ToWide(group->TopDescription());
  WideString bottom = UTF8ToWide(group->BottomDescription());
  LVGROUP info{};
  info.cbSize = LVGROUP_V6_MINSIZE;
  info.mask = LVGF_STATE | LVGF_ALIGN | LVGF_TITLEIMAGE | LVGF_EXTENDEDIMAGE | LVGF_GROUPID;
  if (!header.empty()) {
    info.mask |= LVGF_HEADER;
    info.pszHeader = header.data();
    info.cchHeader = static_cast<int>(header.size());
  }
  if (!footer.empty()) {
    info.mask |= LVGF_FOOTER;
    info.pszFooter = footer.data();
    info.cchFooter = static_cast<int>(footer.size());
  }
  // The subtitle and description pointers are filled even when empty; only the mask bits decide
  // whether the control reads them.
  if (!subtitle.empty()) info.mask |= LVGF_SUBTITLE;
  info.pszSubtitle = subtitle.data();
  info.cchSubtitle = static_cast<UINT>(subtitle.size());
  if (!top.empty()) info.mask |= LVGF_DESCRIPTIONTOP;
  info.pszDescriptionTop = top.data();
  info.cchDescriptionTop = static_cast<UINT>(top.size());
  if (!bottom.empty()) info.mask |= LVGF_DESCRIPTIONBOTTOM;
  info.pszDescriptionBottom = bottom.data();
  info.cchDescriptionBottom = static_cast<UINT>(bottom.size());
  info.state = GroupStateBits(group->FState);
  // A mask of 0xFF writes every state bit from the group's state, clearing the bits that are not
  // set.
  info.stateMask = 0xFF;
  static constexpr UINT footerAlign[] = {LVGA_FOOTER_LEFT, LVGA_FOOTER_RIGHT, LVGA_FOOTER_CENTER};
  static constexpr UINT headerAlign[] = {LVGA_HEADER_LEFT, LVGA_HEADER_RIGHT, LVGA_HEADER_CENTER};
  // Both alignment tables are indexed in left, right, centre order.
  info.uAlign = footerAlign[group->FooterAlign()] | headerAlign[group->HeaderAlign()];
  info.iTitleImage = group->TitleImage();
  info.iExtendedImage = group->ExtendedImage();
  info.iGroupId = group->GroupID();
  Perform(LVM_INSERTGROUP, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&info));
}

// Items are detached from their groups (ID -1) while the groups are removed and reinserted, and
// their IDs are restored afterwards. Owner-data views skip the detach step.
void TFSCustomListView::UpdateGroups() {
  if (!HandleAllocated()) return;
  TFSListItems* items = Items();
  const int count = items->Count();
  std::vector<std::pair<TFSListItem*, int>> kept;
  kept.reserve(static_cast<size_t>(count));
  if (!FOwnerData)
    for (int i = 0; i < count; ++i)
      if (TFSListItem* item = items->Item(i)) {
        kept.emplace_back(item, item->GroupID());
        item->SetGroupID(-1);
      }
  for (int i = 0; i < FListGroups->Count(); ++i) UpdateGroup(i);
  for (auto& [item, id] : kept) item->SetGroupID(id);
}

// Splits the client width left over by fixed columns evenly among AutoSize columns, with the first
// taking the remainder. A column that its MinWidth lifts above its share keeps that width and
// drops out, and the split runs again over the rest. Example: width 300, one fixed column of 100
// and two auto columns give 100 each. If the second has MinWidth 150, it keeps 150, and the next
// pass gives the remaining 50 to the first.
void TFSCustomListView::DoAutoSize() {
  // Skipped while the form is still loading.
  if (!HandleAllocated() || ComponentState().Contains(csLoading)) return;
  int remaining = ClientWidth();
  std::vector<TFSListColumn*> shared;
  for (int i = 0; i < FListColumns->Count(); ++i) {
    TFSListColumn* column = FListColumns->Items(i);
    if (column->AutoSize()) shared.push_back(column);
    else remaining -= column->Width();
  }
  if (shared.empty()) return;
  FListColumns->BeginUpdate();
  try {
    for (;;) {
      const int n = static_cast<int>(shared.size());
      // A share below nothing would hand the first column a negative width: the columns get
      // at least their smallest width, and never less than zero.
      const int share = std::max(remaining, 0) / n;
      const int extra = std::max(remaining, 0) % n;
      std::vector<int> given(shared.size());
      for (int i = n - 1; i >= 0; --i) {
        given[static_cast<size_t>(i)] = i == 0 ? share + extra : share;
        shared[static_cast<size_t>(i)]->SetWidth(std::max(given[static_cast<size_t>(i)], std::max(0, shared[static_cast<size_t>(i)]->MinWidth())));
      }
      bool left = false;
      for (int i = n - 1; i >= 0; --i) {
        TFSListColumn* column = shared[static_cast<size_t>(i)];
        if (column->StoredWidth() != given[static_cast<size_t>(i)]) {
          remaining -= column->StoredWidth();
          shared.erase(shared.begin() + i);
          left = true;
        }
      }
      if (shared.empty() || !left) break;
    }
  } catch (...) {
    FListColumns->EndUpdate();
    throw;
  }
  FListColumns->EndUpdate();
}

void TFSCustomListView::Resize() {
  inherited::Resize();
  // Keeps the animation centred in the new client area.
  CenterAnimation();
}

// Stored widths are scaled with MulDiv's rounding; for example, 100 with m=144 and d=96 becomes
// 150.
void TFSCustomListView::ChangeScale(int m, int d) {
  if (m != d) {
    FListColumns->BeginUpdate();
    for (int i = 0; i < FListColumns->Count(); ++i) {
      TFSListColumn* column = FListColumns->Items(i);
      // Automatic widths (below 0) stay automatic.
      if (column->StoredWidth() > 0) column->SetWidth(MulDiv(column->StoredWidth(), m, d));
    }
    FListColumns->EndUpdate();
  }
  inherited::ChangeScale(m, d);
}

TControlActionLink* TFSCustomListView::CreateActionLink() { return new TFSListViewActionLink(this); }

// Only static list actions carry images and an item index. With checkDefaults, each is taken only
// when the view has no value of its own.
void TFSCustomListView::ActionChange(TBasicAction* sender, bool checkDefaults) {
  inherited::ActionChange(sender, checkDefaults);
  auto* list = dynamic_cast<TStaticListAction*>(sender);
  if (!list) return;
  if (!checkDefaults || !FSmallImages) SetSmallImages(list->Images());
  if (!checkDefaults || ItemIndex() == -1) SetItemIndex(list->ItemIndex());
}

// While FClicked is set, a release over empty space is swallowed and never reaches the base
// handler.
void TFSCustomListView::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (FClicked && !GetItemAt(x, y)) return;
  inherited::MouseUp(button, shift, x, y);
}

// ---- events ----------------------------------------------------------------------------------

namespace {

// Only a mask of exactly text, image or state maps to a change kind. A combined mask such as
// LVIF_TEXT | LVIF_IMAGE returns false, and no event fires.
bool ChangeOfMask(UINT mask, TItemChange& change) {
  if (mask == LVIF_TEXT) change = ctText;
  else if (mask == LVIF_IMAGE) change = ctImage;
  else if (mask == LVIF_STATE) change = ctState;
  else return false;
  return true;
}

}  // namespace

// Allows the change by default; an OnChanging handler may veto it by clearing allow.
bool TFSCustomListView::CanChange(TFSListItem* item, UINT change) {
  bool allow = true;
  TItemChange kind;
  if (ChangeOfMask(change, kind) && OnChanging) OnChanging(this, item, kind, allow);
  return allow;
}

void TFSCustomListView::Change(TFSListItem* item, UINT change) {
  TItemChange kind;
  if (ChangeOfMask(change, kind) && OnChange) OnChange(this, item, kind);
}

bool TFSCustomListView::CanEdit(TFSListItem* item) {
  bool allow = true;
  if (OnEditing) OnEditing(this, item, allow);
  return allow;
}

// No OnInsert is raised during an internal move, so moved rows are not reported as new.
void TFSCustomListView::InsertItem(TFSListItem* item) {
  if (!Items()->Moving() && OnInsert) OnInsert(this, item);
}

void TFSCustomListView::ColClick(TFSListColumn* column) {
  if (OnColumnClick) OnColumnClick(this, column);
}

void TFSCustomListView::ColRightClick(TFSListColumn* column, TPoint point) {
  if (OnColumnRightClick) OnColumnRightClick(this, column, point);
}

void TFSCustomListView::GetImageIndex(TFSListItem* item) {
  if (OnGetImageIndex) OnGetImageIndex(this, item);
}

void TFSCustomListView::DoInfoTip(TFSListItem* item, AnsiString& infoTip) {
  if (OnInfoTip) OnInfoTip(this, item, infoTip);
}

// Without a handler, the rect is filled with the canvas brush and the caption is drawn 2 pixels in
// from the left.
void TFSCustomListView::DrawItem(TFSListItem* item, const TRect& rect, TOwnerDrawState state) {
  if (OnDrawItem) {
    OnDrawItem(this, item, rect, state);
    return;
  }
  FCanvas->FillRect(rect);
  if (item) FCanvas->TextOut(rect.Left + 2, rect.Top, item->Caption());
}

// Returns whether a handler was there to fill the item; the request kind is ignored.
bool TFSCustomListView::OwnerDataFetch(TFSListItem* item, TItemRequest) {
  if (!OnData) return false;
  OnData(this, item);
  return true;
}

// Returns -1 unless a handler sets the index.
int TFSCustomListView::OwnerDataFind(TItemFind find, const AnsiString& findString, const TPoint& findPosition,
                                     void* findData, int startIndex, TSearchDirection direction, bool wrap) {
  int index = -1;
  if (OnDataFind) OnDataFind(this, find, findString, findPosition, findData, startIndex, direction, wrap, index);
  return index;
}

// Returns whether a handler took the hint.
bool TFSCustomListView::OwnerDataHint(int startIndex, int endIndex) {
  if (!OnDataHint) return false;
  OnDataHint(this, startIndex, endIndex);
  return true;
}

// Returns whether a handler took the state change.
bool TFSCustomListView::OwnerDataStateChange(int startIndex, int endIndex, TFSItemStates oldState,
                                             TFSItemStates newState) {
  if (!OnDataStateChange) return false;
  OnDataStateChange(this, startIndex, endIndex, oldState, newState);
  return true;
}

// Only the column is passed to the handler, not the view.
void TFSCustomListView::DoSortMarkChange(TFSListColumn* column) {
  if (OnSortMarkChange) OnSortMarkChange(column);
}
