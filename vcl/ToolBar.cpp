/*
 * Builds a toolbar on the platform's toolbar window, with TToolButton controls that mirror the
 * window's buttons rather than drawing or taking the mouse themselves. The bar keeps FButtons in
 * the same order as the window's buttons, so a vector index is also a window index, and each
 * button is found again through the command id it got on insertion. Changes to a button push into
 * the window through UpdateButton, or through RecreateButtons when the style or grouping changes,
 * and the window's item rectangles are copied back into the controls' bounds. When a main menu is
 * assigned, one grouped button is made per top-level item, and its popup is run by TrackMenu.
 * While that popup is open, a thread message hook lets the pointer or the arrow keys move to the
 * neighbouring menu button.
 */
#include "vcl/ToolBar.h"

#include <algorithm>
#include <cwctype>

#include "rtl/Strings.h"
#include "vcl/Canvas.h"
#include "vcl/Colors.h"
#include "vcl/ImageListLink.h"

using namespace platform;

namespace {

// Posted to the bar to open a menu button's menu once the key that asked for it is through.
constexpr UINT kOpenMenu = WM_APP + 0x100;

// The bar whose menu is being tracked on this thread, for the message filter.
TToolBar* g_trackingBar = nullptr;

// Builds a popup menu of the visible items under `parent` (submenus for items with children).
void AppendItems(HMENU menu, TMenuItem* parent) {
  for (int i = 0; i < parent->Count(); ++i) {
    TMenuItem* item = parent->Items(i);
    item->InitiateAction();
    if (!item->Visible()) continue;
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    if (item->IsLine()) {
      info.fMask = MIIM_FTYPE;
      info.fType = MFT_SEPARATOR;
    } else {
      info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_STRING;
      info.fType = MFT_STRING | (item->RadioItem() ? MFT_RADIOCHECK : 0);
      info.fState = (item->Checked() ? MFS_CHECKED : 0) | (item->Enabled() ? 0 : MFS_GRAYED);
      info.wID = item->Command();
      info.dwTypeData = const_cast<char*>(item->Caption().c_str());
      if (item->Count() > 0) {
        info.fMask |= MIIM_SUBMENU;
        info.hSubMenu = CreatePopupMenu();
        AppendItems(info.hSubMenu, item);
      }
    }
    if (!InsertMenuItemA(menu, static_cast<UINT>(GetMenuItemCount(menu)), TRUE, &info) && info.hSubMenu)
      DestroyMenu(info.hSubMenu);
  }
}

// Returns the lowercased character after the first single '&', skipping each "&&" pair as a
// literal ampersand. For example, "A&&B &C" gives 'c', and "Save&" gives 0, because a trailing '&'
// has nothing after it.
char16_t AcceleratorOf(const AnsiString& caption) {
  const std::u16string text = UTF8ToWide(caption);
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != u'&') continue;
    if (text[i + 1] != u'&') return static_cast<char16_t>(std::towlower(text[i + 1]));
    ++i;
  }
  return 0;
}

}  // namespace

// ---- TToolButton -----------------------------------------------------------------------------

void TToolButton::DescribeClass(TClassBuilder<TToolButton>& c) {
  c.Property("Style", &TToolButton::Style, &TToolButton::SetStyle).Default(tbsButton);
  c.Property("ImageIndex", &TToolButton::ImageIndex, &TToolButton::SetImageIndex).Default(-1);
  c.Property("Down", &TToolButton::Down, &TToolButton::SetDown).Default(0);
  c.Property("Grouped", &TToolButton::Grouped, &TToolButton::SetGrouped).Default(0);
  c.Property("AutoSize", &TToolButton::AutoSize, &TToolButton::SetAutoSize).Default(0);
  c.Property("Wrap", &TToolButton::Wrap, &TToolButton::SetWrap).Default(0);
  c.Property("Marked", &TToolButton::Marked, &TToolButton::SetMarked).Default(0);
  c.Property("MenuItem", &TToolButton::MenuItem, &TToolButton::SetMenuItem);
  c.Property("DropdownMenu", &TToolButton::DropdownMenu, &TToolButton::SetDropdownMenu);
}

// The initial 23 by 22 size matches the bar's default ButtonWidth and ButtonHeight. The window's
// item rectangle replaces it once the button is on a bar with a handle.
TToolButton::TToolButton(TComponent* owner) : TGraphicControl(owner) { SetBounds(0, 0, 23, 22); }

TToolButton::~TToolButton() {
  // Removes the button from the bar's list and window before the control goes, so FButtons never
  // holds a dead pointer through this path.
  if (TToolBar* bar = ToolBar()) bar->RemoveButton(this);
}

TToolBar* TToolButton::ToolBar() const { return dynamic_cast<TToolBar*>(Parent()); }

int TToolButton::Index() const {
  TToolBar* bar = ToolBar();
  if (!bar) return -1;
  // The position in FButtons is also the button's index in the window, because RecreateButtons
  // adds the buttons in this order.
  auto it = std::find(bar->FButtons.begin(), bar->FButtons.end(), this);
  return it == bar->FButtons.end() ? -1 : static_cast<int>(it - bar->FButtons.begin());
}

void TToolButton::SetParent(TWinControl* value) {
  TToolBar* old = ToolBar();
  // The button leaves the old bar before the parent changes. It joins the new bar only after,
  // because InsertButton places it by its Top and Left and ToolBar() reads the new parent.
  if (old && old != value) old->RemoveButton(this);
  inherited::SetParent(value);
  if (TToolBar* bar = ToolBar(); bar && bar != old) bar->InsertButton(this);
}

void TToolButton::Changed() {
  // FUpdating is set by UpdateButtonBounds while it moves the button, so a change raised by that
  // move is not pushed back into the window.
  if (TToolBar* bar = ToolBar(); bar && !FUpdating) bar->UpdateButton(this);
}

void TToolButton::SetStyle(TToolButtonStyle value) {
  if (FStyle == value) return;
  FStyle = value;
  // UpdateButton keeps the window button's old style apart from autosize, so a change of style
  // needs the buttons rebuilt.
  if (TToolBar* bar = ToolBar()) bar->RecreateButtons();
}

void TToolButton::SetImageIndex(int value) {
  FImageIndex = value;
  Changed();
}

bool TToolButton::Down() const {
  TToolBar* bar = ToolBar();
  // For a check button with a window, the checked state is read from the window, because the
  // user's clicks toggle it there. In every other case the cached FDown is returned.
  if (!bar || !bar->HandleAllocated() || FStyle != tbsCheck) return FDown;
  return bar->Perform(TB_ISBUTTONCHECKED, static_cast<WPARAM>(FCommand)) != 0;
}

void TToolButton::SetDown(bool value) {
  FDown = value;
  if (TToolBar* bar = ToolBar(); bar && bar->HandleAllocated()) {
    // Check buttons are checked, and all other buttons are shown pressed.
    bar->Perform(FStyle == tbsCheck ? TB_CHECKBUTTON : TB_PRESSBUTTON, static_cast<WPARAM>(FCommand), value);
    // A check group leaves only this one down.
    if (value && FGrouped && FStyle == tbsCheck)
      for (TToolButton* other : bar->FButtons)
        if (other != this && other->FGrouped && other->FStyle == tbsCheck) other->FDown = other->Down();
  }
}

void TToolButton::SetGrouped(bool value) {
  if (FGrouped == value) return;
  FGrouped = value;
  // Grouping is part of the window button's style (BTNS_CHECKGROUP), so it also needs a rebuild.
  if (TToolBar* bar = ToolBar()) bar->RecreateButtons();
}

void TToolButton::SetAutoSize(bool value) {
  FAutoSize = value;
  Changed();
}

void TToolButton::SetWrap(bool value) {
  FWrap = value;
  Changed();
}

void TToolButton::SetMarked(bool value) {
  FMarked = value;
  Changed();
}

void TToolButton::SetMenuItem(TMenuItem* value) {
  if (FMenuItem) FMenuItem->RemoveFreeNotification(this);
  FMenuItem = value;
  if (FMenuItem) {
    // The free notification lets Notification clear FMenuItem when the item is destroyed. Caption,
    // enabling and visibility are copied once here, and later changes to the item are not
    // followed.
    FMenuItem->FreeNotification(this);
    SetCaption(FMenuItem->Caption());
    SetEnabled(FMenuItem->Enabled());
    SetVisible(FMenuItem->Visible());
  }
  Changed();
}

void TToolButton::SetDropdownMenu(TPopupMenu* value) {
  if (FDropdownMenu) FDropdownMenu->RemoveFreeNotification(this);
  FDropdownMenu = value;
  if (FDropdownMenu) FDropdownMenu->FreeNotification(this);
}

void TToolButton::Notification(TComponent* component, TOperation operation) {
  inherited::Notification(component, operation);
  if (operation != opRemove) return;
  if (component == FMenuItem) FMenuItem = nullptr;
  if (component == FDropdownMenu) FDropdownMenu = nullptr;
}

void TToolButton::Click() {
  // A menu button without a submenu is the item itself.
  if (FMenuItem && FMenuItem->Count() == 0) {
    // A menu button with a submenu falls through to the inherited click. Its popup is opened by
    // the bar on mouse down or on a dropdown notification.
    FMenuItem->Click();
    return;
  }
  inherited::Click();
}

// The caption, enabling and visibility are the window button's too.
void TToolButton::Dispatch(TMessage& m) {
  // The inherited handling runs first, so Changed sees the new caption, enabled state or
  // visibility.
  inherited::Dispatch(m);
  switch (m.Msg) {
    case CM_TEXTCHANGED:
    case CM_ENABLEDCHANGED:
    case CM_VISIBLECHANGED: Changed(); break;
    default: break;
  }
}

// ---- TToolBar --------------------------------------------------------------------------------

void TToolBar::DescribeClass(TClassBuilder<TToolBar>& c) {
  c.Property("Flat", &TToolBar::Flat, &TToolBar::SetFlat).Default(0);
  c.Property("List", &TToolBar::List, &TToolBar::SetList).Default(0);
  c.Property("ShowCaptions", &TToolBar::ShowCaptions, &TToolBar::SetShowCaptions).Default(0);
  c.Property("Transparent", &TToolBar::Transparent, &TToolBar::SetTransparent).Default(0);
  // Wrapable is the only toolbar style on by default. The button size defaults match TToolButton's
  // initial bounds.
  c.Property("Wrapable", &TToolBar::Wrapable, &TToolBar::SetWrapable).Default(1);
  c.Property("ButtonWidth", &TToolBar::ButtonWidth, &TToolBar::SetButtonWidth).Default(23);
  c.Property("ButtonHeight", &TToolBar::ButtonHeight, &TToolBar::SetButtonHeight).Default(22);
  c.Property("Images", &TToolBar::Images, &TToolBar::SetImages);
  c.Property("HotImages", &TToolBar::HotImages, &TToolBar::SetHotImages);
  c.Property("DisabledImages", &TToolBar::DisabledImages, &TToolBar::SetDisabledImages);
  c.Property("Menu", &TToolBar::Menu, &TToolBar::SetMenu);
  c.Property("OnCustomDraw", &TToolBar::OnCustomDraw);
  c.Property("OnCustomDrawButton", &TToolBar::OnCustomDrawButton);
}

TToolBar::TToolBar(TComponent* owner)
    : TWinControl(owner), FCanvas(std::make_unique<TCanvas>()), FImageChangeLink(std::make_unique<TChangeLink>()) {
  SetBounds(Left(), Top(), 150, 29);
  SetAlign(alTop);
  // Accepting controls lets buttons be dropped onto the bar.
  FControlStyle.Include(csAcceptsControls);
  // One change link is registered with all three image lists, so a change in any of them resends
  // every list and repaints.
  FImageChangeLink->OnChange = TNotifyEvent([this](TObject*) {
    SendImageLists();
    Invalidate();
  });
}

TToolBar::~TToolBar() {
  // The link is unregistered from each list still assigned, so a list that outlives the bar does
  // not call into it.
  for (TCustomImageList* list : {FImages, FHotImages, FDisabledImages})
    if (list) list->UnRegisterChanges(FImageChangeLink.get());
  ClearMenuButtons();
}

void TToolBar::CreateParams(TCreateParams& params) {
  // The common controls are initialised before the toolbar window class is used.
  InitCommonControls();
  inherited::CreateParams(params);
  CreateSubClass(params, TOOLBARCLASSNAMEA);
  // CCS_NOPARENTALIGN and CCS_NORESIZE stop the window from sizing and placing itself, leaving the
  // position to Align and SetBounds.
  params.Style |= CCS_NOPARENTALIGN | CCS_NORESIZE | CCS_NODIVIDER;
  if (FFlat) params.Style |= TBSTYLE_FLAT;
  if (FList) params.Style |= TBSTYLE_LIST;
  if (FTransparent) params.Style |= TBSTYLE_TRANSPARENT;
  if (FWrapable) params.Style |= TBSTYLE_WRAPABLE;
}

void TToolBar::CreateWnd() {
  inherited::CreateWnd();
  // The TBBUTTON size is sent before any button is added, as the toolbar window requires.
  Perform(TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  Perform(TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_DRAWDDARROWS);
  Perform(TB_SETBUTTONSIZE, 0, MAKELPARAM(FButtonWidth, FButtonHeight));
  SendImageLists();
  // Image lists go in before the buttons, so the buttons' image indexes resolve against them.
  RecreateButtons();
}

void TToolBar::Loaded() {
  inherited::Loaded();
  // RecreateButtons does nothing while loading, so the buttons read from the stream are put into
  // the window once here.
  RecreateButtons();
}

void TToolBar::Notification(TComponent* component, TOperation operation) {
  inherited::Notification(component, operation);
  if (operation != opRemove) return;
  // The setters are used instead of clearing the fields, so the change link is unregistered and
  // the window drops the list.
  if (component == FImages) SetImages(nullptr);
  if (component == FHotImages) SetHotImages(nullptr);
  if (component == FDisabledImages) SetDisabledImages(nullptr);
  if (component == FMenu) SetMenu(nullptr);
}

void TToolBar::UpdateStyle(DWORD bit, bool on) {
  // Without a window only the field is changed, and CreateParams applies it when the window is
  // made. With one, the style bit is flipped in place and the buttons' bounds are refreshed,
  // because the layout may change.
  if (!HandleAllocated()) return;
  const LONG_PTR style = GetWindowLongPtrW(Handle(), GWL_STYLE);
  SetWindowLongPtrW(Handle(), GWL_STYLE, on ? (style | static_cast<LONG_PTR>(bit)) : (style & ~static_cast<LONG_PTR>(bit)));
  UpdateButtonBounds();
  Invalidate();
}

void TToolBar::SetFlat(bool value) {
  FFlat = value;
  UpdateStyle(TBSTYLE_FLAT, value);
}

void TToolBar::SetList(bool value) {
  FList = value;
  UpdateStyle(TBSTYLE_LIST, value);
}

void TToolBar::SetTransparent(bool value) {
  FTransparent = value;
  UpdateStyle(TBSTYLE_TRANSPARENT, value);
}

void TToolBar::SetWrapable(bool value) {
  FWrapable = value;
  UpdateStyle(TBSTYLE_WRAPABLE, value);
}

void TToolBar::SetShowCaptions(bool value) {
  if (FShowCaptions == value) return;
  FShowCaptions = value;
  // The text-row count is only set in RecreateButtons, so caption visibility needs a rebuild.
  RecreateButtons();
}

void TToolBar::SetButtonWidth(int value) {
  FButtonWidth = value;
  // The size is sent immediately when there is a window. CreateWnd sends it otherwise.
  if (HandleAllocated()) Perform(TB_SETBUTTONSIZE, 0, MAKELPARAM(FButtonWidth, FButtonHeight));
  UpdateButtonBounds();
}

void TToolBar::SetButtonHeight(int value) {
  FButtonHeight = value;
  if (HandleAllocated()) Perform(TB_SETBUTTONSIZE, 0, MAKELPARAM(FButtonWidth, FButtonHeight));
  UpdateButtonBounds();
}

void TToolBar::SetImages(TCustomImageList* value) {
  // RelinkImageList is shared by all three lists, and each setter then resends the whole set.
  vcl::detail::RelinkImageList(FImages, value, FImageChangeLink.get(), this);
  SendImageLists();
}

void TToolBar::SetHotImages(TCustomImageList* value) {
  vcl::detail::RelinkImageList(FHotImages, value, FImageChangeLink.get(), this);
  SendImageLists();
}

void TToolBar::SetDisabledImages(TCustomImageList* value) {
  vcl::detail::RelinkImageList(FDisabledImages, value, FImageChangeLink.get(), this);
  SendImageLists();
}

void TToolBar::SendImageLists() {
  if (!HandleAllocated()) return;
  // The bitmap size is taken only from the normal list, and the hot and disabled lists are used at
  // that size. With no normal list the size is left as it was.
  if (FImages) Perform(TB_SETBITMAPSIZE, 0, MAKELPARAM(FImages->Width(), FImages->Height()));
  Perform(TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(FImages ? FImages->Handle() : nullptr));
  Perform(TB_SETHOTIMAGELIST, 0, reinterpret_cast<LPARAM>(FHotImages ? FHotImages->Handle() : nullptr));
  Perform(TB_SETDISABLEDIMAGELIST, 0, reinterpret_cast<LPARAM>(FDisabledImages ? FDisabledImages->Handle() : nullptr));
  UpdateButtonBounds();
}

void TToolBar::InsertButton(TToolButton* button) {
  // A button already in the list is ignored, so it keeps its command id and place.
  if (std::find(FButtons.begin(), FButtons.end(), button) != FButtons.end()) return;
  // Command ids come from a counter and are not reused, so ButtonOfCommand can map a window
  // command back to one button.
  button->FCommand = FNextCommand++;
  // In the order of their positions: a button dropped at a place goes before the one there.
  auto at = std::find_if(FButtons.begin(), FButtons.end(), [&](TToolButton* b) {
    return button->Top() < b->Top() || (button->Top() == b->Top() && button->Left() < b->Left());
  });
  // Only a button listed in FMenuButtons is placed by position. Any other button goes to the end.
  // For example, for buttons at Left 0 and 23 on Top 0, a menu button at Left 100000 is left of
  // none, so it also lands at the end.
  if (FMenuButtons.empty() || std::find(FMenuButtons.begin(), FMenuButtons.end(), button) == FMenuButtons.end())
    at = FButtons.end();
  FButtons.insert(at, button);
  RecreateButtons();
}

void TToolBar::RemoveButton(TToolButton* button) {
  auto it = std::find(FButtons.begin(), FButtons.end(), button);
  if (it == FButtons.end()) return;
  // The index is taken before erasing, so it matches the button's place in the window, which is
  // still in the old order.
  const int index = static_cast<int>(it - FButtons.begin());
  FButtons.erase(it);
  // A button whose menu is open closes that menu when it leaves the bar.
  if (FMenuButton == button) EndMenu();
  if (HandleAllocated() && !ComponentState().Contains(csDestroying)) {
    Perform(TB_DELETEBUTTON, static_cast<WPARAM>(index), 0);
    UpdateButtonBounds();
  }
}

// Puts every button into the window again, in order.
void TToolBar::RecreateButtons() {
  if (!HandleAllocated() || ComponentState().Contains(csLoading)) return;
  while (Perform(TB_BUTTONCOUNT) > 0) Perform(TB_DELETEBUTTON, 0, 0);
  Perform(TB_SETMAXTEXTROWS, FShowCaptions ? 1 : 0, 0);
  for (TToolButton* button : FButtons) {
    const std::u16string text = UTF8ToWide(button->Caption());
    TBBUTTON b{};
    b.idCommand = button->FCommand;
    b.iBitmap = button->FStyle == tbsSeparator || button->FStyle == tbsDivider ? 6 : button->FImageIndex;
    // Without a normal image list, a non-negative image index on a non-separator becomes
    // I_IMAGENONE_TB. A negative index is passed as it is.
    if (!FImages && b.iBitmap >= 0 && !(button->FStyle == tbsSeparator || button->FStyle == tbsDivider))
      b.iBitmap = I_IMAGENONE_TB;
    switch (button->FStyle) {
      case tbsCheck: b.fsStyle = button->FGrouped ? BTNS_CHECKGROUP : BTNS_CHECK; break;
      case tbsDropDown: b.fsStyle = BTNS_DROPDOWN; break;
      case tbsSeparator:
      case tbsDivider: b.fsStyle = BTNS_SEP; break;
      default: b.fsStyle = BTNS_BUTTON; break;
    }
    if (button->FAutoSize) b.fsStyle |= BTNS_AUTOSIZE;
    b.fsState = (button->Enabled() ? TBSTATE_ENABLED : 0) | (button->Visible() ? 0 : TBSTATE_HIDDEN) |
                (button->FDown ? (button->FStyle == tbsCheck ? TBSTATE_CHECKED : TBSTATE_PRESSED) : 0) |
                (button->FWrap ? TBSTATE_WRAP : 0) | (button->FMarked ? TBSTATE_MARKED : 0);
    // dwData carries the control pointer with each window button.
    b.dwData = reinterpret_cast<DWORD_PTR>(button);
    b.iString = text.empty() ? 0 : reinterpret_cast<INT_PTR>(text.c_str());
    Perform(TB_ADDBUTTONSW, 1, reinterpret_cast<LPARAM>(&b));
  }
  UpdateButtonBounds();
  Invalidate();
}

void TToolBar::UpdateButton(TToolButton* button) {
  if (!HandleAllocated()) return;
  const std::u16string text = UTF8ToWide(button->Caption());
  TBBUTTONINFOW info{};
  info.cbSize = sizeof info;
  info.dwMask = TBIF_TEXT | TBIF_STATE | TBIF_IMAGE | TBIF_STYLE;
  info.pszText = const_cast<char16_t*>(text.c_str());
  TBBUTTONINFOW old{};
  old.cbSize = sizeof old;
  old.dwMask = TBIF_STATE | TBIF_STYLE;
  // A command the window does not know makes TB_GETBUTTONINFOW return a negative value, and
  // nothing is changed.
  if (Perform(TB_GETBUTTONINFOW, static_cast<WPARAM>(button->FCommand), reinterpret_cast<LPARAM>(&old)) < 0) return;
  // The base style comes from the window and only the autosize bit is replaced. This is why style
  // and grouping changes go through RecreateButtons instead.
  info.fsStyle = static_cast<BYTE>((old.fsStyle & ~BTNS_AUTOSIZE) | (button->FAutoSize ? BTNS_AUTOSIZE : 0));
  // Checked and pressed bits are kept from the window, because the user may have toggled them. The
  // other state bits are rebuilt from the button.
  info.fsState = static_cast<BYTE>((old.fsState & (TBSTATE_CHECKED | TBSTATE_PRESSED)) |
                                   (button->Enabled() ? TBSTATE_ENABLED : 0) | (button->Visible() ? 0 : TBSTATE_HIDDEN) |
                                   (button->FWrap ? TBSTATE_WRAP : 0) | (button->FMarked ? TBSTATE_MARKED : 0));
  info.iImage = FImages ? button->FImageIndex : I_IMAGENONE_TB;
  // A separator's image field is left untouched.
  if (button->FStyle == tbsSeparator || button->FStyle == tbsDivider) info.dwMask &= ~TBIF_IMAGE;
  Perform(TB_SETBUTTONINFOW, static_cast<WPARAM>(button->FCommand), reinterpret_cast<LPARAM>(&info));
  UpdateButtonBounds();
}

// The buttons' bounds follow the window's rectangles.
void TToolBar::UpdateButtonBounds() {
  // FUpdatingBounds turns any nested call into a no-op while the bounds are being copied.
  if (!HandleAllocated() || FUpdatingBounds) return;
  FUpdatingBounds = true;
  for (size_t i = 0; i < FButtons.size(); ++i) {
    RECT r{};
    // A button whose rectangle the window cannot give keeps its old bounds.
    if (!Perform(TB_GETITEMRECT, i, reinterpret_cast<LPARAM>(&r))) continue;
    TToolButton* b = FButtons[i];
    b->FUpdating = true;
    b->SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
    b->FUpdating = false;
  }
  FUpdatingBounds = false;
}

TToolButton* TToolBar::ButtonOfCommand(int command) const {
  for (TToolButton* b : FButtons)
    if (b->FCommand == command) return b;
  return nullptr;
}

void TToolBar::WMSize(TWMSize& m) {
  inherited::WMSize(m);
  // The window rewraps its buttons when resized, so the controls' bounds are refreshed after each
  // size change.
  UpdateButtonBounds();
}

// ---- menus -----------------------------------------------------------------------------------

void TToolBar::ClearMenuButtons() {
  std::vector<TToolButton*> buttons;
  // FMenuButtons is emptied before any button is deleted. Each delete then removes its button from
  // FButtons through the destructor.
  buttons.swap(FMenuButtons);
  for (TToolButton* b : buttons) delete b;
}

void TToolBar::SetMenu(TMainMenu* value) {
  if (FMenu == value) return;
  if (FMenu) FMenu->RemoveFreeNotification(this);
  ClearMenuButtons();
  FMenu = value;
  if (!FMenu) return;
  FMenu->FreeNotification(this);
  // One button is made per top-level item, with no owner, so the bar deletes them in
  // ClearMenuButtons. SetMenuItem runs before SetParent, so the caption is known when the button
  // joins the window.
  TMenuItem* items = FMenu->Items();
  for (int i = 0; i < items->Count(); ++i) {
    TMenuItem* item = items->Items(i);
    auto* button = new TToolButton(nullptr);
    FMenuButtons.push_back(button);
    button->SetLeft(100000 + i);  // after everything already on the bar
    button->SetAutoSize(true);
    button->SetGrouped(true);
    button->SetMenuItem(item);
    button->SetParent(this);
  }
  RecreateButtons();
}

TToolButton* TToolBar::NeighbourMenuButton(TToolButton* from, int step) const {
  std::vector<TToolButton*> menuButtons;
  // Only enabled, visible buttons whose item has children take part.
  for (TToolButton* b : FButtons)
    if (b->FMenuItem && b->FMenuItem->Count() > 0 && b->Visible() && b->Enabled()) menuButtons.push_back(b);
  if (menuButtons.empty()) return nullptr;
  auto it = std::find(menuButtons.begin(), menuButtons.end(), from);
  const int n = static_cast<int>(menuButtons.size());
  // An unknown or null `from` counts as index 0, so a step of 0 gives the first menu button, which
  // F10 uses.
  const int index = it == menuButtons.end() ? 0 : static_cast<int>(it - menuButtons.begin());
  // The double modulo keeps a negative step in range. For example, n = 3, index 0, step -1 gives
  // ((-1 % 3) + 3) % 3 = 2, the last button.
  return menuButtons[static_cast<size_t>(((index + step) % n + n) % n)];
}

// Runs while a bar's menu is open: the pointer on another menu button or Left/Right at the top
// level close this menu and name the next one.
LRESULT TToolBar::MenuFilter(int code, WPARAM, LPARAM lParam) {
  TToolBar* bar = g_trackingBar;
  auto* msg = reinterpret_cast<MSG*>(lParam);
  // Only messages of a menu modal loop run by a tracking bar are looked at. Returning 0 lets the
  // menu handle the message normally.
  if (code != MSGF_MENU || !bar || !msg || !bar->FMenuButton) return 0;
  if (msg->message == WM_MOUSEMOVE) {
    // The point is in the coordinates of the window that got the message, so it is mapped through
    // the screen into the bar's client area.
    POINT p{GET_X_LPARAM(msg->lParam), GET_Y_LPARAM(msg->lParam)};
    ::ClientToScreen(msg->hwnd, &p);
    ::ScreenToClient(bar->Handle(), &p);
    const auto index = static_cast<int>(bar->Perform(TB_HITTEST, 0, reinterpret_cast<LPARAM>(&p)));
    if (index >= 0 && index < bar->ButtonCount()) {
      TToolButton* over = bar->FButtons[static_cast<size_t>(index)];
      if (over != bar->FMenuButton && over->FMenuItem && over->FMenuItem->Count() > 0 && over->Enabled()) {
        bar->FSwitchTo = over;
        // Ending the menu makes TrackPopupMenuEx return with no command, and TrackMenu then opens
        // FSwitchTo. Returning 1 keeps the message from the menu.
        EndMenu();
        return 1;
      }
    }
    return 0;
  }
  if (msg->message == WM_KEYDOWN) {
    // Left switches only while the top-level popup is selected, because inside a submenu it closes
    // that submenu. Right switches only when the selected item has no submenu to open.
    if (msg->wParam == VK_LEFT && bar->FMenuAtTop) {
      bar->FSwitchTo = bar->NeighbourMenuButton(bar->FMenuButton, -1);
    } else if (msg->wParam == VK_RIGHT && !bar->FSelectedHasSubmenu) {
      bar->FSwitchTo = bar->NeighbourMenuButton(bar->FMenuButton, 1);
    } else {
      return 0;
    }
    // With a single menu button the neighbour is the button itself, and the key is then left to
    // the menu.
    if (bar->FSwitchTo == bar->FMenuButton) bar->FSwitchTo = nullptr;
    if (!bar->FSwitchTo) return 0;
    EndMenu();
    return 1;
  }
  return 0;
}

bool TToolBar::TrackMenu(TToolButton* button) {
  // A non-zero g_trackingBar means some bar is already tracking, so a second popup is not started
  // on this thread.
  if (!button || !button->FMenuItem || button->FMenuItem->Count() == 0 || !HandleAllocated() || g_trackingBar)
    return false;
  WORD chosen = 0;
  // Each pass opens one button's popup. A pass that ends with no command and with FSwitchTo set
  // opens that button next.
  while (button) {
    FMenuButton = button;
    FSwitchTo = nullptr;
    FMenuAtTop = true;
    FSelectedHasSubmenu = false;
    Perform(TB_PRESSBUTTON, static_cast<WPARAM>(button->FCommand), TRUE);
    // Repainting before the modal loop shows the pressed button while the menu is open.
    UpdateWindow(Handle());
    HMENU menu = CreatePopupMenu();
    AppendItems(menu, button->FMenuItem);
    FTrackedMenu = menu;
    RECT r{};
    Perform(TB_GETRECT, static_cast<WPARAM>(button->FCommand), reinterpret_cast<LPARAM>(&r));
    POINT corner{r.left, r.bottom};
    ::ClientToScreen(Handle(), &corner);
    // The button's rectangle, mapped to screen coordinates, is excluded, so the popup does not
    // cover the button.
    TPMPARAMS params{sizeof(TPMPARAMS), r};
    MapWindowPoints(Handle(), nullptr, reinterpret_cast<POINT*>(&params.rcExclude), 2);
    g_trackingBar = this;
    // The hook is thread-local, and g_trackingBar is how the static filter finds this bar.
    HHOOK hook = SetWindowsHookExW(WH_MSGFILTER, &TToolBar::MenuFilter, nullptr, 0);
    const auto command = static_cast<WORD>(
        TrackPopupMenuEx(menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RETURNCMD | TPM_VERTICAL, corner.x, corner.y, Handle(), &params));
    if (hook) UnhookWindowsHookEx(hook);
    g_trackingBar = nullptr;
    FTrackedMenu = nullptr;
    DestroyMenu(menu);
    // The button is released only if its command still maps to it, because it may have left the
    // bar while the menu ran.
    if (ButtonOfCommand(button->FCommand) == button)
      Perform(TB_PRESSBUTTON, static_cast<WPARAM>(button->FCommand), FALSE);
    FMenuButton = nullptr;
    // TPM_RETURNCMD makes the call return the chosen command id, or 0 when the menu was dismissed
    // or ended by the filter.
    chosen = command;
    button = chosen ? nullptr : FSwitchTo;
    FSwitchTo = nullptr;
  }
  if (chosen) {
    // The item is clicked after the popup and hook are gone, so its handler runs outside the menu
    // loop.
    if (TMenuItem* item = TMenuItem::FindByCommand(chosen)) item->Click();
  }
  return true;
}

void TToolBar::WMMenuSelect(TMessage& m) {
  const UINT flags = HIWORD(m.WParam);
  auto menu = reinterpret_cast<HMENU>(m.LParam);
  // The platform sends flags 0xFFFF with a null menu when the menu closes, and the last selection
  // state is then kept.
  if (flags == 0xFFFF && !menu) return;  // the menu closed
  // These two flags drive MenuFilter's choice for Left and Right.
  FMenuAtTop = menu == FTrackedMenu;
  FSelectedHasSubmenu = (flags & MF_POPUP) != 0;
}

// Alt+letter opens the menu button with that accelerator; F10 the first menu button.
void TToolBar::CMIsShortCut(TMessage& m) {
  m.Result = 0;
  if (!FMenu || !HandleAllocated() || !IsWindowVisible(Handle())) return;
  const WORD key = static_cast<WORD>(m.WParam);
  TToolButton* target = nullptr;
  // A negative key state means the key is down. F10 counts only without Shift and Ctrl.
  if (key == VK_F10 && GetKeyState(VK_SHIFT) >= 0 && GetKeyState(VK_CONTROL) >= 0) {
    target = NeighbourMenuButton(nullptr, 0);
  } else if (GetKeyState(VK_MENU) < 0 && GetKeyState(VK_CONTROL) >= 0 &&
             ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))) {
    // Key codes for letters are uppercase, so the key is lowercased to compare with AcceleratorOf.
    const auto letter = static_cast<char16_t>(std::towlower(key));
    for (TToolButton* b : FButtons)
      if (b->FMenuItem && b->Visible() && b->Enabled() && AcceleratorOf(b->Caption()) == letter) {
        target = b;
        break;
      }
  }
  if (!target) return;
  // A result of 1 claims the key as this bar's shortcut.
  m.Result = 1;
  // The menu opens once the key's own messages are through.
  PostMessageW(Handle(), kOpenMenu, reinterpret_cast<WPARAM>(target), 0);
}

// ---- messages --------------------------------------------------------------------------------

void TToolBar::WndProc(TMessage& m) {
  // The window's own buttons take the mouse: the button controls only mirror them.
  if (m.Msg >= WM_MOUSEFIRST && m.Msg <= WM_MOUSELAST) {
    TControl::WndProc(m);
    return;
  }
  inherited::WndProc(m);
}

void TToolBar::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case CN_NOTIFY: { TWMNotify v(m); CNNotify(v); return; }
    case CN_COMMAND: { TWMCommand v(m); CNCommand(v); return; }
    case CM_ISSHORTCUT: CMIsShortCut(m); return;
    case kOpenMenu: {
      auto* target = reinterpret_cast<TToolButton*>(m.WParam);
      // The button may have left the bar between posting and delivery, so only a button still
      // listed is tracked.
      if (std::find(FButtons.begin(), FButtons.end(), target) != FButtons.end()) TrackMenu(target);
      return;
    }
    case WM_MENUSELECT: WMMenuSelect(m); return;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      POINT p{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)};
      // TB_HITTEST gives a non-negative index only over a button. Over a menu button the popup
      // opens instead of the window's own click handling.
      const auto index = static_cast<int>(Perform(TB_HITTEST, 0, reinterpret_cast<LPARAM>(&p)));
      if (index >= 0 && index < ButtonCount()) {
        TToolButton* b = FButtons[static_cast<size_t>(index)];
        if (b->FMenuItem && b->FMenuItem->Count() > 0 && b->Enabled()) {
          TrackMenu(b);
          return;
        }
      }
      inherited::Dispatch(m);
      return;
    }
    default: inherited::Dispatch(m); return;
  }
}

void TToolBar::CNCommand(TWMCommand& m) {
  TToolButton* button = ButtonOfCommand(m.ItemID);
  if (!button) return;
  // The check state is read back from the window before the click, so the handler sees the toggled
  // value.
  if (button->FStyle == tbsCheck) button->FDown = button->Down();
  button->Click();
}

void TToolBar::CNNotify(TWMNotify& m) {
  switch (m.NMHdr->code) {
    case TBN_DROPDOWN: {
      auto* nm = reinterpret_cast<NMTOOLBARW*>(m.NMHdr);
      TToolButton* button = ButtonOfCommand(nm->iItem);
      if (!button) return;
      // A button with a submenu tracks it like a menu button. Otherwise its dropdown menu pops up
      // at the button's bottom-left corner, with the button as the popup component.
      if (button->FMenuItem && button->FMenuItem->Count() > 0) {
        TrackMenu(button);
      } else if (button->FDropdownMenu) {
        POINT p{nm->rcButton.left, nm->rcButton.bottom};
        ::ClientToScreen(Handle(), &p);
        button->FDropdownMenu->SetPopupComponent(button);
        button->FDropdownMenu->Popup(p.x, p.y);
      }
      m.SetResult(TBDDRET_DEFAULT);
      return;
    }
    case NM_CUSTOMDRAW: {
      auto* cd = reinterpret_cast<NMTBCUSTOMDRAW*>(m.NMHdr);
      m.SetResult(CDRF_DODEFAULT);
      // With no handler assigned, the default drawing is kept and the canvas is not touched.
      if (!OnCustomDraw && !OnCustomDrawButton) return;
      // The canvas is bound to the window's device context only for this notification and unbound
      // before returning.
      FCanvas->SetHandle(cd->nmcd.hdc);
      FCanvas->Font()->Assign(FFont.get());
      bool defaultDraw = true;
      if (cd->nmcd.dwDrawStage == CDDS_PREPAINT) {
        if (OnCustomDraw) OnCustomDraw(this, TRect(cd->nmcd.rc), defaultDraw);
        // A handler that turns default drawing off skips the whole paint. Otherwise per-button
        // notifications are asked for only when OnCustomDrawButton is set.
        m.SetResult(!defaultDraw ? CDRF_SKIPDEFAULT : OnCustomDrawButton ? CDRF_NOTIFYITEMDRAW : CDRF_DODEFAULT);
      } else if (cd->nmcd.dwDrawStage == CDDS_ITEMPREPAINT && OnCustomDrawButton) {
        TToolButton* button = ButtonOfCommand(static_cast<int>(cd->nmcd.dwItemSpec));
        if (button) OnCustomDrawButton(this, button, cd->nmcd.uItemState, defaultDraw);
        if (!defaultDraw) {
          m.SetResult(CDRF_SKIPDEFAULT);
        } else {
          // When the button is drawn by default, the canvas font the handler may have changed is
          // selected and its colour used. CDRF_NEWFONT tells the window a new font is in the
          // context.
          cd->clrText = ColorToRGB(FCanvas->Font()->Color());
          SelectObject(cd->nmcd.hdc, FCanvas->Font()->Handle());
          m.SetResult(CDRF_NEWFONT);
        }
      }
      FCanvas->SetHandle(nullptr);
      return;
    }
    default: return;
  }
}
