/*
 * Presents a tab strip and a set of pages on top of the platform's tab control, and keeps tab
 * state while no window exists. TTabStrings is the list view of the tabs: with a window it reads
 * and writes the window through TCM_ messages; without one it uses FSaveTabs and FSaveTabIndex.
 * CreateWnd moves the saved tabs into a new window, and DestroyWnd copies them back out before the
 * window goes. TPageControl keeps its sheets in FPages and rebuilds the strip from them, one tab
 * per sheet whose tab is visible, with the sheet as the tab's object. Selecting a tab shows that
 * tab's sheet and hides the one shown before.
 */
#include "vcl/TabControl.h"

#include <algorithm>

#include "platform/comctl/TabControl.h"
#include "rtl/Format.h"
#include "rtl/Strings.h"
#include "vcl/GraphicsObject.h"
#include "vcl/ImageListLink.h"

using namespace platform;

namespace {

// Owner-draw requests reach a child through its window id: each tab window gets its own.
HMENU NextTabId() {
  // Ids cycle through a fixed range. Starting from 0x6F00, the first call returns 0x6F01; after
  // 0x7EFF the next id is 0x6F00 again, so ids are reused once that many windows have been made.
  static UINT_PTR next = 0x6F00;
  next = next >= 0x7EFF ? 0x6F00 : next + 1;
  return reinterpret_cast<HMENU>(next);
}

EListError TabIndexError(int index) { return EListError(Format("Tab index out of bounds (%d)", {index})); }

}  // namespace

// ---- the tab strings ------------------------------------------------------------------------------

int TTabStrings::Count() const {
  // With no window the saved list is the whole truth, so every TTabStrings member branches the
  // same way.
  if (!FTabControl->HandleAllocated()) return FTabControl->FSaveTabs->Count();
  return static_cast<int>(FTabControl->Perform(TCM_GETITEMCOUNT));
}

AnsiString TTabStrings::Get(int index) const {
  if (!FTabControl->HandleAllocated()) return FTabControl->FSaveTabs->Get(index);
  // The buffer holds at most 4096 UTF-16 units. The text is then cut at its first null, so the
  // returned string has the tab's real length.
  std::u16string buffer(4096, u'\0');
  TCITEMW item{};
  item.mask = TCIF_TEXT;
  item.pszText = buffer.data();
  item.cchTextMax = static_cast<int>(buffer.size());
  // A failed TCM_GETITEMW (for example, an index with no tab) becomes an EListError carrying that
  // index.
  if (!FTabControl->Perform(TCM_GETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)))
    throw TabIndexError(index);
  buffer.resize(std::char_traits<char16_t>::length(buffer.c_str()));
  return WideToUTF8(buffer);
}

void TTabStrings::Put(int index, const AnsiString& value) {
  if (!FTabControl->HandleAllocated()) {
    FTabControl->FSaveTabs->Put(index, value);
    return;
  }
  WideString text = UTF8ToWide(value);
  TCITEMW item{};
  item.mask = TCIF_TEXT | TCIF_IMAGE;
  item.pszText = text.data();
  // The image index is set again along with the text, so rewriting a tab keeps its picture.
  item.iImage = FTabControl->GetImageIndex(index);
  if (!FTabControl->Perform(TCM_SETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)))
    throw TabIndexError(index);
  // The new text can change the tab sizes and the row count, so the children are aligned again.
  FTabControl->TabsChanged();
}

TObject* TTabStrings::GetObject(int index) const {
  if (!FTabControl->HandleAllocated()) return FTabControl->FSaveTabs->GetObject(index);
  TCITEMW item{};
  item.mask = TCIF_PARAM;
  if (!FTabControl->Perform(TCM_GETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)))
    throw TabIndexError(index);
  // The tab's lParam holds the object pointer stored by PutObject; a tab that never got one
  // returns whatever the window holds for it.
  return reinterpret_cast<TObject*>(item.lParam);
}

void TTabStrings::PutObject(int index, TObject* object) {
  if (!FTabControl->HandleAllocated()) {
    FTabControl->FSaveTabs->PutObject(index, object);
    return;
  }
  TCITEMW item{};
  item.mask = TCIF_PARAM;
  item.lParam = reinterpret_cast<LPARAM>(object);
  if (!FTabControl->Perform(TCM_SETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)))
    throw TabIndexError(index);
}

void TTabStrings::Insert(int index, const AnsiString& value) {
  if (!FTabControl->HandleAllocated()) {
    FTabControl->FSaveTabs->Insert(index, value);
    // As the window does: the first tab is selected when it comes.
    if (FTabControl->FSaveTabIndex < 0 && FTabControl->FSaveTabs->Count() == 1) FTabControl->FSaveTabIndex = 0;
    else if (FTabControl->FSaveTabIndex >= index) ++FTabControl->FSaveTabIndex;
    return;
  }
  WideString text = UTF8ToWide(value);
  TCITEMW item{};
  item.mask = TCIF_TEXT | TCIF_IMAGE;
  item.pszText = text.data();
  item.iImage = FTabControl->GetImageIndex(index);
  if (FTabControl->Perform(TCM_INSERTITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)) < 0)
    throw EOutOfResources(Format("Failed to set tab %d", {index}));
  FTabControl->TabsChanged();
}

void TTabStrings::Delete(int index) {
  if (!FTabControl->HandleAllocated()) {
    FTabControl->FSaveTabs->Delete(index);
    int& saved = FTabControl->FSaveTabIndex;
    // Deleting the selected tab leaves no selection; deleting a tab before it shifts the index
    // down by one.
    if (saved == index) saved = -1;
    else if (saved > index) --saved;
    return;
  }
  if (!FTabControl->Perform(TCM_DELETEITEM, static_cast<WPARAM>(index))) throw TabIndexError(index);
  FTabControl->TabsChanged();
}

void TTabStrings::Clear() {
  if (!FTabControl->HandleAllocated()) {
    FTabControl->FSaveTabs->Clear();
    // The window keeps no selection once it has no tabs, so the saved index is reset the same way.
    FTabControl->FSaveTabIndex = -1;
    return;
  }
  FTabControl->Perform(TCM_DELETEALLITEMS);
  FTabControl->TabsChanged();
}

// ---- TCustomTabControl ----------------------------------------------------------------------------

void TCustomTabControl::DescribeClass(TClassBuilder<TCustomTabControl>& c) {
  c.Property("TabPosition", &TCustomTabControl::TabPosition, &TCustomTabControl::SetTabPosition).Default(tpTop);
  c.Property("Style", &TCustomTabControl::Style, &TCustomTabControl::SetStyle).Default(tsTabs);
  c.Property("MultiLine", &TCustomTabControl::MultiLine, &TCustomTabControl::SetMultiLine).Default(0);
  c.Property("HotTrack", &TCustomTabControl::HotTrack, &TCustomTabControl::SetHotTrack).Default(0);
  c.Property("RaggedRight", &TCustomTabControl::RaggedRight, &TCustomTabControl::SetRaggedRight).Default(0);
  c.Property("OwnerDraw", &TCustomTabControl::OwnerDraw, &TCustomTabControl::SetOwnerDraw).Default(0);
  c.Property("TabHeight", &TCustomTabControl::TabHeight, &TCustomTabControl::SetTabHeight).Default(0);
  c.Property("TabWidth", &TCustomTabControl::TabWidth, &TCustomTabControl::SetTabWidth).Default(0);
  c.Property("OnChanging", &TCustomTabControl::OnChanging);
  c.Property("OnChange", &TCustomTabControl::OnChange);
  c.Property("OnDrawTab", &TCustomTabControl::OnDrawTab);
}

TCustomTabControl::TCustomTabControl(TComponent* owner)
    : TWinControl(owner),
      FTabs(std::make_unique<TTabStrings>(this)),
      FSaveTabs(std::make_unique<TStringList>()),
      FCanvas(std::make_unique<TControlCanvas>()),
      FImageChangeLink(std::make_unique<TChangeLink>()) {
  // Image-list changes reach the control through this link; the destructor unregisters it, so the
  // list never calls back into a destroyed control.
  FImageChangeLink->OnChange = [this](TObject* sender) { ImageListChange(sender); };
  FControlStyle = TControlStyle{csAcceptsControls, csDoubleClicks};
  FTabStop = true;
  FCanvas->SetControl(this);
  // Keeps the position and gives a default size of 289 by 193.
  SetBounds(Left(), Top(), 289, 193);
}

TCustomTabControl::~TCustomTabControl() {
  if (FImages) FImages->UnRegisterChanges(FImageChangeLink.get());
}

int TCustomTabControl::TabIndex() {
  if (!HandleAllocated()) return FSaveTabIndex;
  return static_cast<int>(Perform(TCM_GETCURSEL));
}

void TCustomTabControl::SetTabIndex(int value) {
  if (!HandleAllocated()) {
    // Only -1 through Count()-1 are kept. Example: with 3 saved tabs, 5 is ignored and the old
    // index stays.
    FSaveTabIndex = value >= -1 && value < FSaveTabs->Count() ? value : FSaveTabIndex;
    return;
  }
  Perform(TCM_SETCURSEL, static_cast<WPARAM>(value));
}

void TCustomTabControl::SetTabPosition(TTabPosition value) {
  if (FTabPosition == value) return;
  FTabPosition = value;
  // Each of these settings is only read by CreateParams as a window style, so a change takes
  // effect only when the window is made again.
  RecreateWnd();
}

void TCustomTabControl::SetStyle(TTabStyle value) {
  if (FStyle == value) return;
  FStyle = value;
  RecreateWnd();
}

void TCustomTabControl::SetMultiLine(bool value) {
  if (FMultiLine == value) return;
  FMultiLine = value;
  RecreateWnd();
}

void TCustomTabControl::SetHotTrack(bool value) {
  if (FHotTrack == value) return;
  FHotTrack = value;
  RecreateWnd();
}

void TCustomTabControl::SetRaggedRight(bool value) {
  if (FRaggedRight == value) return;
  FRaggedRight = value;
  RecreateWnd();
}

void TCustomTabControl::SetOwnerDraw(bool value) {
  if (FOwnerDraw == value) return;
  FOwnerDraw = value;
  RecreateWnd();
}

void TCustomTabControl::SetTabHeight(int value) {
  // Negative sizes become 0. The height can be sent to a live window directly, while the width
  // also switches TCS_FIXEDWIDTH, so SetTabWidth makes the window again.
  FTabHeight = std::max(0, value);
  if (HandleAllocated()) {
    Perform(TCM_SETITEMSIZE, 0, MAKELPARAM(FTabWidth, FTabHeight));
    TabsChanged();
  }
}

void TCustomTabControl::SetTabWidth(int value) {
  FTabWidth = std::max(0, value);
  if (HandleAllocated()) RecreateWnd();
}

void TCustomTabControl::SetImages(TCustomImageList* value) {
  // The window's tab images are refreshed only when RelinkImageList returns true.
  if (vcl::detail::RelinkImageList(FImages, value, FImageChangeLink.get(), this)) UpdateTabImages();
}

void TCustomTabControl::Notification(TComponent* component, TOperation operation) {
  inherited::Notification(component, operation);
  if (operation == opRemove && component == FImages) {
    FImages = nullptr;
    // The window must drop the list's handle too, or it would keep drawing from a list that is
    // being destroyed.
    if (HandleAllocated()) Perform(TCM_SETIMAGELIST, 0, 0);
  }
}

// Tab i uses image i of the list, and no image without a list; TPageControl defines its own
// version, which takes the sheet's ImageIndex.
int TCustomTabControl::GetImageIndex(int tabIndex) { return FImages ? tabIndex : -1; }

void TCustomTabControl::ImageListChange(TObject* sender) {
  (void)sender;
  UpdateTabImages();
}

void TCustomTabControl::UpdateTabImages() {
  if (!HandleAllocated()) return;
  // Attaches the list (or none) first, then sets every tab's image index, because the indices
  // refer into that list.
  Perform(TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(FImages ? FImages->Handle() : nullptr));
  for (int i = 0; i < FTabs->Count(); ++i) {
    TCITEMW item{};
    item.mask = TCIF_IMAGE;
    item.iImage = GetImageIndex(i);
    Perform(TCM_SETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
  }
}

TRect TCustomTabControl::DisplayRect() {
  TRect client = ClientRect();
  if (!HandleAllocated()) return client;
  RECT rect{client.Left, client.Top, client.Right, client.Bottom};
  // FALSE asks the window to shrink the rectangle to the display area, the part not taken by the
  // tab strip. Without a window there is no strip, so the whole client area is used.
  Perform(TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&rect));
  return TRect(rect.left, rect.top, rect.right, rect.bottom);
}

int TCustomTabControl::IndexOfTabAt(int x, int y) {
  if (!HandleAllocated()) return -1;
  TCHITTESTINFO info{POINT{x, y}, 0};
  // The window answers -1 when no tab lies at the point.
  return static_cast<int>(Perform(TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)));
}

int TCustomTabControl::RowCount() { return HandleAllocated() ? static_cast<int>(Perform(TCM_GETROWCOUNT)) : 0; }

TRect TCustomTabControl::TabRect(int index) {
  RECT rect{};
  // Without a window, or when the window fails the request, the rectangle stays all zero.
  if (HandleAllocated()) Perform(TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&rect));
  return TRect(rect.left, rect.top, rect.right, rect.bottom);
}

// Children that fill the client area, such as sheets aligned to it, fill only the display area
// beside the strip.
void TCustomTabControl::AdjustClientRect(TRect& rect) { rect = DisplayRect(); }

void TCustomTabControl::TabsChanged() {
  if (HandleAllocated()) Realign();
}

void TCustomTabControl::CreateParams(TCreateParams& params) {
  // The common-control window classes must be registered before the class below is used.
  InitCommonControls();
  inherited::CreateParams(params);
  CreateSubClass(params, WC_TABCONTROLA);
  // Keeps the control from painting over the sheets and other child windows on it.
  params.Style |= WS_CLIPCHILDREN;
  switch (FTabPosition) {
    case tpTop: break;
    case tpBottom: params.Style |= TCS_BOTTOM; break;
    case tpLeft: params.Style |= TCS_VERTICAL; break;
    case tpRight: params.Style |= TCS_VERTICAL | TCS_RIGHT; break;
  }
  if (FStyle == tsButtons) params.Style |= TCS_BUTTONS;
  if (FStyle == tsFlatButtons) params.Style |= TCS_BUTTONS | TCS_FLATBUTTONS;
  if (FMultiLine) params.Style |= TCS_MULTILINE;
  if (FHotTrack) params.Style |= TCS_HOTTRACK;
  if (FRaggedRight) params.Style |= TCS_RAGGEDRIGHT;
  // With this style the window asks its parent to draw each tab; the request comes back as
  // CN_DRAWITEM and is handled by CNDrawItem.
  if (FOwnerDraw) params.Style |= TCS_OWNERDRAWFIXED;
  if (FTabWidth > 0) params.Style |= TCS_FIXEDWIDTH;
}

void TCustomTabControl::CreateWindowHandle(const TCreateParams& params) {
  HWND hwnd = CreateWindowExA(params.ExStyle, params.WinClassName.c_str(), params.Caption.c_str(), params.Style,
                              params.X, params.Y, params.Width, params.Height, params.WndParent,
                              (params.Style & WS_CHILD) ? NextTabId() : nullptr, nullptr, params.Param);
  if (hwnd) FHandle = hwnd;
}

void TCustomTabControl::CreateWnd() {
  inherited::CreateWnd();
  // The tab size is applied only when one was set; 0 for both leaves the window's own sizing.
  if (FTabWidth > 0 || FTabHeight > 0) Perform(TCM_SETITEMSIZE, 0, MAKELPARAM(FTabWidth, FTabHeight));
  if (FSaveTabs->Count() > 0) {
    TStringList saved;
    saved.Assign(FSaveTabs.get());
    const int index = FSaveTabIndex;
    // The saved list is cleared before tabs are re-added, because FTabs now writes to the window
    // and the saved copy must not linger.
    FSaveTabs->Clear();
    FSaveTabIndex = -1;
    for (int i = 0; i < saved.Count(); ++i) FTabs->AddObject(saved.Get(i), saved.GetObject(i));
    // The selection is restored only after all tabs exist, since an index past the current count
    // would select nothing.
    Perform(TCM_SETCURSEL, static_cast<WPARAM>(index));
  }
  UpdateTabImages();
  TabsChanged();
}

void TCustomTabControl::DestroyWnd() {
  if (HandleAllocated()) {
    TStringList saved;
    // Texts, objects and the selection are read while the window still exists; after the base
    // class destroys it, FTabs would only return the saved list.
    for (int i = 0; i < FTabs->Count(); ++i) saved.AddObject(FTabs->Get(i), FTabs->GetObject(i));
    const int index = TabIndex();
    FSaveTabs->Assign(&saved);
    FSaveTabIndex = index;
  }
  inherited::DestroyWnd();
}

void TCustomTabControl::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case CN_NOTIFY: { TWMNotify v(m); CNNotify(v); return; }
    case CN_DRAWITEM: CNDrawItem(m); return;
    default: inherited::Dispatch(m); return;
  }
}

void TCustomTabControl::CNNotify(TWMNotify& m) {
  if (!m.NMHdr) return;
  switch (m.NMHdr->code) {
    // A non-zero result keeps the current tab; OnChanging can clear allow to forbid the switch.
    case TCN_SELCHANGING: m.SetResult(CanChange() ? 0 : 1); return;
    // TCN_SELCHANGE arrives after the window has moved its selection, so Change sees the new
    // TabIndex.
    case TCN_SELCHANGE: Change(); return;
    default: return;
  }
}

bool TCustomTabControl::CanChange() {
  bool allow = true;
  if (OnChanging) OnChanging(this, allow);
  return allow;
}

void TCustomTabControl::Change() {
  if (OnChange) OnChange(this);
}

void TCustomTabControl::CNDrawItem(TMessage& m) {
  const auto* draw = reinterpret_cast<const DRAWITEMSTRUCT*>(m.LParam);
  TCanvasLock lock(FCanvas.get());
  // The canvas draws on the window's device context only during this request and is detached
  // afterwards, so it never keeps a context it does not own.
  FCanvas->SetHandle(draw->hDC);
  FCanvas->SetFont(FFont.get());
  FCanvas->Brush()->SetColor(FColor);
  DrawTab(static_cast<int>(draw->itemID), TRect(draw->rcItem.left, draw->rcItem.top, draw->rcItem.right, draw->rcItem.bottom),
          (draw->itemState & ODS_SELECTED) != 0);
  FCanvas->SetHandle(nullptr);
  m.Result = TRUE;
}

void TCustomTabControl::DrawTab(int tabIndex, const TRect& rect, bool active) {
  if (OnDrawTab) OnDrawTab(this, tabIndex, rect, active);
  else FCanvas->FillRect(rect);
}

// ---- TTabSheet ------------------------------------------------------------------------------------

void TTabSheet::DescribeClass(TClassBuilder<TTabSheet>& c) {
  // Not written to the form file; a sheet's position comes from the order it is read in.
  c.Property("PageIndex", &TTabSheet::PageIndex, &TTabSheet::SetPageIndex).Stored(false);
  c.Property("TabVisible", &TTabSheet::TabVisible, &TTabSheet::SetTabVisible).Default(1);
  c.Property("ImageIndex", &TTabSheet::ImageIndex, &TTabSheet::SetImageIndex).Default(-1);
  c.Property("Highlighted", &TTabSheet::Highlighted, &TTabSheet::SetHighlighted).Default(0);
  c.Property("OnShow", &TTabSheet::OnShow);
  c.Property("OnHide", &TTabSheet::OnHide);
}

TTabSheet::TTabSheet(TComponent* owner) : TWinControl(owner) {
  FControlStyle = TControlStyle{csAcceptsControls, csNoDesignVisible};
  // A sheet stays hidden until it becomes the active page.
  FVisible = false;
  SetAlign(alClient);
}

TTabSheet::~TTabSheet() {
  // Removes itself so the page control keeps no pointer to a destroyed sheet.
  if (FPageControl) FPageControl->RemovePage(this);
}

void TTabSheet::SetPageControl(TPageControl* value) {
  if (FPageControl == value) return;
  if (FPageControl) FPageControl->RemovePage(this);
  SetParent(value);
  // InsertPage sets FPageControl; a null value only takes the sheet off its parent.
  if (value) value->InsertPage(this);
}

int TTabSheet::PageIndex() const {
  if (!FPageControl) return -1;
  const auto& pages = FPageControl->FPages;
  auto it = std::find(pages.begin(), pages.end(), this);
  return it == pages.end() ? -1 : static_cast<int>(it - pages.begin());
}

void TTabSheet::SetPageIndex(int value) {
  if (FPageControl) FPageControl->MovePage(this, value);
}

// The tab index counts only sheets whose tab is visible. Example: with sheets A (visible), B
// (hidden), C (visible), C is tab 1 and B has no tab (-1).
int TTabSheet::TabIndex() const {
  if (!FPageControl || !FTabVisible) return -1;
  int index = 0;
  for (TTabSheet* page : FPageControl->FPages) {
    if (page == this) return index;
    if (page->FTabVisible) ++index;
  }
  return -1;
}

void TTabSheet::SetTabVisible(bool value) {
  if (FTabVisible == value) return;
  FTabVisible = value;
  if (FPageControl) FPageControl->UpdateTab(this);
}

void TTabSheet::SetImageIndex(int value) {
  if (FImageIndex == value) return;
  FImageIndex = value;
  if (FPageControl) FPageControl->UpdateTabImages();
}

void TTabSheet::SetHighlighted(bool value) {
  if (FHighlighted == value) return;
  FHighlighted = value;
  // A sheet without a tab keeps the state; RebuildTabs applies it when the tab appears.
  if (FPageControl && FPageControl->HandleAllocated() && TabIndex() >= 0)
    FPageControl->Perform(TCM_HIGHLIGHTITEM, static_cast<WPARAM>(TabIndex()), MAKELONG(value ? TRUE : FALSE, 0));
}

void TTabSheet::ReadState(TReader* reader) {
  inherited::ReadState(reader);
  // A sheet read from a form joins the page control it is read into.
  if (auto* pages = dynamic_cast<TPageControl*>(Parent())) SetPageControl(pages);
}

void TTabSheet::CMTextChanged(TMessage& m) {
  inherited::CMTextChanged(m);
  if (FPageControl && FTabShowing) {
    const int index = TabIndex();
    // FTabShowing ensures a tab exists for this sheet before its caption is written into it.
    if (index >= 0) FPageControl->Tabs()->Put(index, GetText());
  }
}

void TTabSheet::CMVisibleChanged(TMessage& m) {
  inherited::CMVisibleChanged(m);
  // ChangeActivePage shows and hides sheets, so these events fire when a sheet becomes or stops
  // being the active page.
  if (FVisible) DoShow();
  else DoHide();
}

void TTabSheet::DoShow() {
  if (OnShow) OnShow(this);
}

void TTabSheet::DoHide() {
  if (OnHide) OnHide(this);
}

// ---- TPageControl ---------------------------------------------------------------------------------

void TPageControl::DescribeClass(TClassBuilder<TPageControl>& c) { (void)c; }

TPageControl::TPageControl(TComponent* owner) : TCustomTabControl(owner) {
  // Replaces the style set by TCustomTabControl, dropping csAcceptsControls.
  FControlStyle = TControlStyle{csDoubleClicks};
}

TPageControl::~TPageControl() {
  // Clears each sheet's back pointer, so a sheet destroyed later does not call RemovePage on this
  // control.
  for (TTabSheet* page : FPages) page->FPageControl = nullptr;
  FPages.clear();
  FActivePage = nullptr;
}

TTabSheet* TPageControl::Pages(int index) const {
  if (index < 0 || index >= PageCount()) throw EListError(Format("List index out of bounds (%d)", {index}));
  return FPages[static_cast<size_t>(index)];
}

// The inverse of TTabSheet::TabIndex. Example: with A visible, B hidden and C visible, tab 1 maps
// to page 2.
int TPageControl::PageIndexFromTabIndex(int tabIndex) const {
  if (tabIndex < 0) return -1;
  int tab = 0;
  for (size_t i = 0; i < FPages.size(); ++i) {
    if (!FPages[i]->FTabVisible) continue;
    if (tab == tabIndex) return static_cast<int>(i);
    ++tab;
  }
  return -1;
}

void TPageControl::InsertPage(TTabSheet* page) {
  FPages.push_back(page);
  page->FPageControl = this;
  // New sheets go to the end; RebuildTabs makes the strip match FPages.
  RebuildTabs();
  // The first page shown is the active one, so the strip and the page agree from the start.
  if (!FActivePage && page->FTabVisible) SetActivePage(page);
}

void TPageControl::RemovePage(TTabSheet* page) {
  auto it = std::find(FPages.begin(), FPages.end(), page);
  if (it == FPages.end()) return;
  if (page == FActivePage) {
    // The next sheet with a visible tab, searched forward. The search can return the sheet itself
    // when it is the only one, which means no successor.
    TTabSheet* next = FindNextPage(page, true, true);
    if (next == page) next = nullptr;
    SetActivePage(next);
    // Makes sure the leaving sheet is not left as the active page.
    if (FActivePage == page) ChangeActivePage(nullptr);
  }
  FPages.erase(std::find(FPages.begin(), FPages.end(), page));
  page->FPageControl = nullptr;
  // Cleared so the sheet's later caption changes no longer write into this control's tabs.
  page->FTabShowing = false;
  RebuildTabs();
}

void TPageControl::MovePage(TTabSheet* page, int index) {
  auto it = std::find(FPages.begin(), FPages.end(), page);
  if (it == FPages.end()) return;
  FPages.erase(it);
  // The clamp uses the count after removal, so indices past the end append. Example: with 3 pages,
  // moving to 10 gives 2, the last place.
  index = std::clamp(index, 0, PageCount());
  FPages.insert(FPages.begin() + index, page);
  RebuildTabs();
}

void TPageControl::UpdateTab(TTabSheet* page) {
  (void)page;
  RebuildTabs();
}

void TPageControl::RebuildTabs() {
  FTabs->Clear();
  for (TTabSheet* page : FPages) {
    page->FTabShowing = page->FTabVisible;
    // Each tab's object is its sheet, which UpdateActivePage reads back.
    if (page->FTabVisible) FTabs->AddObject(page->GetText(), page);
  }
  if (HandleAllocated())
    for (TTabSheet* page : FPages)
      if (page->FTabVisible && page->FHighlighted)
        Perform(TCM_HIGHLIGHTITEM, static_cast<WPARAM>(page->TabIndex()), MAKELONG(TRUE, 0));
  // The base setter only moves the selection; it does not choose a page again.
  TCustomTabControl::SetTabIndex(FActivePage ? FActivePage->TabIndex() : -1);
}

void TPageControl::ChangeActivePage(TTabSheet* page) {
  if (FActivePage == page) return;
  TTabSheet* old = FActivePage;
  // The focus leaves a page that is put away for the page control itself.
  const bool hadFocus = old && old->HandleAllocated() && IsChild(old->Handle(), GetFocus());
  FActivePage = page;
  if (page) {
    page->BringToFront();
    // The new sheet is shown before the old one is hidden.
    page->SetVisible(true);
  }
  if (old) old->SetVisible(false);
  if (hadFocus && CanFocus()) SetFocus();
}

void TPageControl::SetActivePage(TTabSheet* page) {
  // Sheets that belong to another control are ignored.
  if (page && page->FPageControl != this) return;
  // While set, TPageControl::SetTabIndex moves only the selection instead of activating a page
  // again; the flag is cleared on both normal and exceptional exit.
  FSettingActivePage = true;
  try {
    ChangeActivePage(page);
    if (!page) TCustomTabControl::SetTabIndex(-1);
    else if (page == FActivePage) TCustomTabControl::SetTabIndex(page->TabIndex());
  } catch (...) {
    FSettingActivePage = false;
    throw;
  }
  FSettingActivePage = false;
}

void TPageControl::SetActivePageIndex(int value) {
  // Any index out of range leaves no active page.
  SetActivePage(value >= 0 && value < PageCount() ? FPages[static_cast<size_t>(value)] : nullptr);
}

void TPageControl::SetTabIndex(int value) {
  inherited::SetTabIndex(value);
  if (FSettingActivePage || value < 0 || value >= FTabs->Count()) return;
  // The page of that tab (hidden tabs before it are skipped), not the page at that position.
  const int pageIndex = PageIndexFromTabIndex(value);
  if (pageIndex >= 0 && FPages[static_cast<size_t>(pageIndex)]->FTabVisible)
    SetActivePage(FPages[static_cast<size_t>(pageIndex)]);
}

TTabSheet* TPageControl::FindNextPage(TTabSheet* current, bool goForward, bool checkTabVisible) {
  if (FPages.empty()) return nullptr;
  int start = current ? current->PageIndex() : -1;
  // With no current sheet (or one not in the list) the first step lands on the first page going
  // forward, or the last going back. Example: with 3 pages, forward starts at 2, so it checks 0
  // first.
  if (start < 0) start = goForward ? PageCount() - 1 : 0;
  int i = start;
  for (int step = 0; step < PageCount(); ++step) {
    // The index wraps both ways, so each page is checked once at most, ending on current itself.
    i = goForward ? (i + 1) % PageCount() : (i - 1 + PageCount()) % PageCount();
    TTabSheet* page = FPages[static_cast<size_t>(i)];
    if (!checkTabVisible || page->FTabVisible) return page;
  }
  return nullptr;
}

void TPageControl::SelectNextPage(bool goForward, bool checkTabVisible) {
  TTabSheet* page = FindNextPage(FActivePage, goForward, checkTabVisible);
  // OnChanging can veto the switch; OnChange runs only after the sheet has changed.
  if (page && page != FActivePage && CanChange()) {
    SetActivePage(page);
    Change();
  }
}

bool TPageControl::CanChange() { return inherited::CanChange(); }

void TPageControl::CMDialogKey(TWMKey& m) {
  // A negative key state means the key is down. Ctrl+Tab goes forward and Ctrl+Shift+Tab goes
  // back, only while the focus is on the control or inside it.
  if (m.CharCode == VK_TAB && GetKeyState(VK_CONTROL) < 0 && HandleAllocated() &&
      (Focused() || IsChild(FHandle, GetFocus()))) {
    SelectNextPage(GetKeyState(VK_SHIFT) >= 0);
    // A result of 1 marks the key handled, so the dialog does not move the focus as well.
    m.SetResult(1);
    return;
  }
  inherited::CMDialogKey(m);
}

void TPageControl::UpdateActivePage() {
  const int index = TabIndex();
  // The selected tab's object is the sheet that RebuildTabs stored with it.
  if (index >= 0) SetActivePage(static_cast<TTabSheet*>(FTabs->GetObject(index)));
}

void TPageControl::Change() {
  // The page is switched before OnChange, so the handler sees the new active page.
  UpdateActivePage();
  inherited::Change();
}

int TPageControl::GetImageIndex(int tabIndex) {
  const int pageIndex = PageIndexFromTabIndex(tabIndex);
  // A tab takes the picture of its sheet's ImageIndex; a tab with no sheet behind it has no
  // picture.
  return pageIndex >= 0 ? FPages[static_cast<size_t>(pageIndex)]->FImageIndex : -1;
}

void TPageControl::ShowControl(TControl* control) {
  // Walks up the parent chain and activates the first sheet of this control that holds the
  // control, so a sheet of a nested page control is skipped in favour of this one's.
  for (TControl* c = control; c; c = c->Parent())
    if (auto* page = dynamic_cast<TTabSheet*>(c); page && page->FPageControl == this) {
      SetActivePage(page);
      return;
    }
}
