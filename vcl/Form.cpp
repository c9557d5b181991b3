/*
 * Manages a top-level form built on the scrolling windowed control: it registers the properties a
 * form file streams, reads the form's design data, and runs OnCreate exactly once whichever
 * creation path is taken. Window styles are derived from the border style, border icons, form
 * style and popup mode each time the window is made. Showing places the window, then raises
 * OnShow, then applies the stored window state. ShowModal disables the thread's other windows and
 * pumps messages until FModalResult is set. Close, Release and CM_RELEASE hand teardown to a
 * posted message. Focus changes are kept in step with Screen, and keys, commands and system
 * messages are routed to menus, action lists and controls.
 */
#include "vcl/Form.h"

#include <functional>

#include <algorithm>

#include "rtl/SysUtils.h"
#include "platform/user/Icons.h"
#include "platform/user/Monitors.h"
#include "platform/user/PaintApi.h"
#include "platform/user/ScrollBars.h"
#include "vcl/ActionList.h"
#include "vcl/Application.h"
#include "vcl/GraphicControl.h"
#include "vcl/Icon.h"
#include "vcl/Menu.h"
#include "vcl/Reader.h"
#include "vcl/Screen.h"

namespace {

// Hook that InitDesign calls to read a derived form's design data; while it is null, InitDesign
// throws for every class other than TForm and TCustomForm outside design time.
TInitInheritedComponentProc g_initInheritedComponent = nullptr;

// The windows of this thread that ShowModal disables, to enable them again afterwards.
struct TaskWindows {
  // The modal form's own window, which the enumeration leaves enabled.
  HWND except = nullptr;
  std::vector<HWND> disabled;
};

// Callback for EnumThreadWindows. It returns TRUE so every window of the thread is visited. It
// records only windows that are visible and enabled, so a window that was already disabled stays
// disabled after ShowModal re-enables the list.
BOOL DisableTaskWindow(HWND hwnd, LPARAM lParam) {
  auto* task = reinterpret_cast<TaskWindows*>(lParam);
  if (hwnd != task->except && IsWindowVisible(hwnd) && IsWindowEnabled(hwnd)) {
    task->disabled.push_back(hwnd);
    EnableWindow(hwnd, FALSE);
  }
  return TRUE;
}

}  // namespace

// Replaces any hook set earlier; passing null turns design reading off.
void SetInitInheritedComponentProc(TInitInheritedComponentProc proc) { g_initInheritedComponent = proc; }
TInitInheritedComponentProc GetInitInheritedComponentProc() { return g_initInheritedComponent; }

// Registers the streamed properties with their setters. Where Stored is given, a predicate decides
// whether the value is written.
void TCustomForm::DescribeClass(TClassBuilder<TCustomForm>& c) {
  // Width and Height keep their place among the control's properties; only when they are
  // written changes.
  c.Property("Width", &TCustomForm::Width, &TCustomForm::SetWidth).Stored(&TCustomForm::IsFormSizeStored);
  // Width and Height share IsFormSizeStored, so a plain form with no scrolling writes ClientWidth
  // and ClientHeight instead of its outer size.
  c.Property("Height", &TCustomForm::Height, &TCustomForm::SetHeight).Stored(&TCustomForm::IsFormSizeStored);
  c.Property("Caption", &TCustomForm::Caption, &TCustomForm::SetCaption);
  c.Property("BorderStyle", &TCustomForm::BorderStyle, &TCustomForm::SetBorderStyle).Default(bsSizeable);
  // The default is the set of system menu, minimize and maximize, without help.
  c.Property("BorderIcons", &TCustomForm::BorderIcons, &TCustomForm::SetBorderIcons)
      .Default(TBorderIcons{biSystemMenu, biMinimize, biMaximize}.Bits());
  c.Property("ClientWidth", &TCustomForm::ClientWidth, &TCustomForm::SetClientWidth).Stored(&TCustomForm::IsClientSizeStored);
  c.Property("ClientHeight", &TCustomForm::ClientHeight, &TCustomForm::SetClientHeight).Stored(&TCustomForm::IsClientSizeStored);
  c.Property("Icon", &TCustomForm::Icon, &TCustomForm::SetIcon);
  c.Property("AlphaBlend", &TCustomForm::AlphaBlend, &TCustomForm::SetAlphaBlend).Default(false);
  c.Property("AlphaBlendValue", &TCustomForm::AlphaBlendValue, &TCustomForm::SetAlphaBlendValue).Default(255);
  c.Property("TransparentColor", &TCustomForm::TransparentColor, &TCustomForm::SetTransparentColor).Default(false);
  // Typed with ColorTypeInfo so the value streams as a colour rather than a bare integer.
  c.Property("TransparentColorValue", &TCustomForm::TransparentColorValue, &TCustomForm::SetTransparentColorValue)
      .Type(ColorTypeInfo())
      .Default(0);
  c.Property("PopupMode", &TCustomForm::PopupMode, &TCustomForm::SetPopupMode).Default(pmNone);
  c.Property("SnapBuffer", &TCustomForm::SnapBuffer, &TCustomForm::SetSnapBuffer).Default(10);
  c.Property("OldCreateOrder", &TCustomForm::OldCreateOrder, &TCustomForm::SetOldCreateOrder).Default(false);
  c.Property("Position", &TCustomForm::Position, &TCustomForm::SetPosition).Default(poDesigned);
  c.Property("FormStyle", &TCustomForm::FormStyle, &TCustomForm::SetFormStyle).Default(fsNormal);
  c.Property("WindowState", &TCustomForm::WindowState, &TCustomForm::SetWindowState).Default(wsNormal);
  c.Property("KeyPreview", &TCustomForm::KeyPreview, &TCustomForm::SetKeyPreview).Default(0);
  c.Property("ActiveControl", &TCustomForm::ActiveControl, &TCustomForm::SetActiveControl);
  c.Property("Menu", &TCustomForm::Menu, &TCustomForm::SetMenu);
  c.Property("OnCreate", &TCustomForm::OnCreate);
  c.Property("OnDestroy", &TCustomForm::OnDestroy);
  c.Property("OnShow", &TCustomForm::OnShow);
  c.Property("OnHide", &TCustomForm::OnHide);
  c.Property("OnActivate", &TCustomForm::OnActivate);
  c.Property("OnDeactivate", &TCustomForm::OnDeactivate);
  c.Property("OnPaint", &TCustomForm::OnPaint);
  c.Property("OnClose", &TCustomForm::OnClose);
  c.Property("OnCloseQuery", &TCustomForm::OnCloseQuery);
}

// FCreatedNew stays false here, so ReadDesign will load design data through InitDesign.
TCustomForm::TCustomForm(TComponent* owner) : TScrollingWinControl(owner) { Init(); }

// The int argument only selects this overload; it marks the form as created new, so ReadDesign
// skips InitDesign.
TCustomForm::TCustomForm(TComponent* owner, int) : TScrollingWinControl(owner) {
  FCreatedNew = true;
  Init();
}

// Shared by both constructors. The form starts hidden, with its own colour, font and hint
// settings, at 320×240. It is registered with Screen, and the destructor undoes that registration.
void TCustomForm::Init() {
  FCanvas = std::make_unique<TControlCanvas>();
  FCanvas->SetControl(this);
  FVisible = false;
  FParentColor = false;
  FParentFont = false;
  FParentShowHint = false;
  FColor = clBtnFace;
  FBrush->SetColor(FColor);
  FControlStyle = TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
  FWidth = 320;
  FHeight = 240;
  FIcon = std::make_unique<TIcon>();
  // The lambda captures this, but FIcon is owned by the form through unique_ptr, so the callback
  // cannot outlive it.
  FIcon->SetOnChange([this](TObject* sender) { IconChanged(sender); });
  Screen->AddForm(this);
}

// OnDestroy runs only if the form was constructed, i.e. OnCreate's path ran. An exception from the
// handler is reported to Application and never leaves the destructor. After that, the menu is
// detached, the form unregisters, the children are deleted, and the window is destroyed.
TCustomForm::~TCustomForm() {
  Destroying();
  if (FConstructed && OnDestroy) {
    try {
      OnDestroy(this);
    } catch (...) {
      Application->HandleException(this);
    }
  }
  if (FMenu) SetMenu(nullptr);
  Screen->RemoveForm(this);
  Application->FormDestroyed(this);
  // Children go first: their windows are children of ours.
  while (!FControls.empty() || !FWinControls.empty()) {
    // Windowed children are taken before graphic ones. Each pass removes one control from its
    // list, so the loop ends once both lists are empty.
    TControl* child = !FWinControls.empty() ? static_cast<TControl*>(FWinControls.back()) : FControls.back();
    RemoveControl(child);
    delete child;
  }
  FActiveControl = nullptr;
  FFocusedControl = nullptr;
  if (FHandle) DestroyWindowHandle();
  FCanvas->FreeHandle();
}

// FDesignRead makes repeat calls do nothing. fsCreating is cleared whether InitDesign succeeds or
// throws. With OldCreateOrder, OnCreate fires right after the design is read, and FConstructed
// then stops AfterConstruction from firing it a second time.
void TCustomForm::ReadDesign() {
  if (FDesignRead) return;
  FDesignRead = true;
  if (!FCreatedNew) {
    FFormState.Include(fsCreating);
    try {
      InitDesign();
    } catch (...) {
      FFormState.Exclude(fsCreating);
      throw;
    }
    FFormState.Exclude(fsCreating);
  }
  if (FOldCreateOrder) {
    FConstructed = true;
    DoCreate();
  }
}

// Runs once. Whichever path created the form, the design is read before OnCreate and OnCreate
// fires only once.
void TCustomForm::AfterConstruction() {
  if (FAfterConstructionDone) return;
  FAfterConstructionDone = true;
  ReadDesign();  // for forms made without Create or CreateNew
  if (FConstructed) return;  // OnCreate already ran
  FConstructed = true;
  DoCreate();
}

// Unlike OnDestroy, an exception from OnCreate is not caught here and propagates to the caller.
void TCustomForm::DoCreate() {
  if (OnCreate) OnCreate(this);
}

// A form file's ClientWidth and ClientHeight hold whatever border style is read after them:
// the client size is applied at once (the controls read next are anchored against it) and
// again when the border changes while the form is read.
void TCustomForm::ReadState(TReader* reader) {
  // The fields are zero outside a read, on success or on throw, so a later SetBorderStyle never
  // reapplies a stale size. Example: ClientWidth=400 is read, then BorderStyle=bsDialog;
  // SetBorderStyle recreates the window with the new frame and calls SetClientWidth(400) again.
  FReadClientWidth = 0;
  FReadClientHeight = 0;
  try {
    inherited::ReadState(reader);
  } catch (...) {
    FReadClientWidth = 0;
    FReadClientHeight = 0;
    throw;
  }
  FReadClientWidth = 0;
  FReadClientHeight = 0;
}

// The base form classes have no design data, and at design time the data is not read here.
// GlobalNameSpace stays write-locked only while the hook runs, and it is released on both paths.
// If nothing was read, EResNotFound names the class.
void TCustomForm::InitDesign() {
  if (ClassType() == TForm::StaticClass() || ClassType() == TCustomForm::StaticClass()) return;
  if (ComponentState().Contains(csDesigning)) return;
  GlobalNameSpace().BeginWrite();
  bool read = false;
  try {
    read = g_initInheritedComponent && g_initInheritedComponent(this, TForm::StaticClass());
  } catch (...) {
    GlobalNameSpace().EndWrite();
    throw;
  }
  GlobalNameSpace().EndWrite();
  if (!read) throw EResNotFound::CreateFmt("Resource %s not found", {ClassName()});
}

// ---- window ---------------------------------------------------------------------------------------

void TCustomForm::CreateParams(TCreateParams& params) {
  // Child, visible and tab-stop bits from the base are dropped, and ExStyle starts from zero, so
  // only the border and stay-on-top choices below set it. A parented form becomes a child window.
  // A top-level form gets an owner from its popup mode, and a modal form with pmNone uses the
  // application's modal popup mode.
  inherited::CreateParams(params);
  params.Style &= ~(WS_CHILD | WS_VISIBLE | WS_TABSTOP);
  params.Style |= WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
  params.ExStyle = 0;
  if (FParent) {
    params.Style |= WS_CHILD;
  } else {
    TPopupMode mode = FPopupMode;
    if (mode == pmNone && FFormState.Contains(fsModal)) mode = Application->ModalPopupMode();
    params.WndParent = PopupOwnerWindow(mode);
  }
  switch (FBorderStyle) {
    case bsNone: params.Style |= WS_POPUP; break;
    case bsSingle: params.Style |= WS_CAPTION | WS_BORDER; break;
    case bsToolWindow: params.Style |= WS_CAPTION | WS_BORDER; params.ExStyle |= WS_EX_TOOLWINDOW; break;
    case bsSizeable: params.Style |= WS_CAPTION | WS_THICKFRAME; break;
    case bsSizeToolWin: params.Style |= WS_CAPTION | WS_THICKFRAME; params.ExStyle |= WS_EX_TOOLWINDOW; break;
    case bsDialog:
      params.Style |= WS_POPUP | WS_CAPTION;
      params.ExStyle |= WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;
      break;
  }
  // Minimize and maximize boxes only appear on single and sizeable borders, and help only on
  // dialogs. Example: bsToolWindow with all icons gets only WS_SYSMENU.
  if (FBorderStyle != bsNone && FBorderIcons.Contains(biSystemMenu)) {
    params.Style |= WS_SYSMENU;
    bool plain = FBorderStyle == bsSingle || FBorderStyle == bsSizeable;
    if (plain && FBorderIcons.Contains(biMinimize)) params.Style |= WS_MINIMIZEBOX;
    if (plain && FBorderIcons.Contains(biMaximize)) params.Style |= WS_MAXIMIZEBOX;
    if (FBorderIcons.Contains(biHelp) && FBorderStyle == bsDialog) params.ExStyle |= WS_EX_CONTEXTHELP;
  }
  if (FFormStyle == fsStayOnTop) params.ExStyle |= WS_EX_TOPMOST;
  // Lets the window receive double-click messages, which csDoubleClicks in Init expects.
  params.WindowClass.style |= CS_DBLCLKS;
}

// CreateParams never sets WS_EX_LAYERED, so every new or recreated window needs SetLayeredAttribs
// to restore blending. The icon is set to the form's own icon or the application's, except for
// dialog borders.
void TCustomForm::CreateWnd() {
  inherited::CreateWnd();
  if (FMenu) FMenu->SetWindowHandle(FHandle);
  if (FBorderStyle != bsDialog) SendMessageA(FHandle, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(GetIconHandle()));
  SetLayeredAttribs();
  ResetScrollBars();
}

// Clearing FActive lets the next window's first WM_ACTIVATE count as a change, so Activate runs
// again.
void TCustomForm::DestroyWnd() {
  FActive = false;
  inherited::DestroyWnd();
}

// Without a window, the frame size is computed from the styles the window would get (no menu bar
// counted) and subtracted from the outer size, floored at 0. Example: if the frame adds 16×39, a
// 320×240 form gives a client area of 304×201.
TRect TCustomForm::ClientRect() {
  if (FHandle) return inherited::ClientRect();
  TCreateParams params;
  CreateParams(params);
  RECT frame{0, 0, 0, 0};
  AdjustWindowRectEx(&frame, params.Style, FALSE, params.ExStyle);
  return {0, 0, std::max<LONG>(0, FWidth - (frame.right - frame.left)), std::max<LONG>(0, FHeight - (frame.bottom - frame.top))};
}

// The outer width changes by the client difference. Example: FWidth 320, client 304, value 400
// gives width 416. During a read the value is also kept for SetBorderStyle.
void TCustomForm::SetClientWidth(int value) {
  if (FControlState.Contains(csReadingState)) FReadClientWidth = value;
  SetWidth(FWidth - ClientWidth() + value);
}

void TCustomForm::SetClientHeight(int value) {
  if (FControlState.Contains(csReadingState)) FReadClientHeight = value;
  SetHeight(FHeight - ClientHeight() + value);
}

// A top-level form counts as showing only if its flag, its handle and the real window all agree.
bool TCustomForm::IsShowing() const {
  if (FParent) return inherited::IsShowing();
  return FVisible && FHandle && IsWindowVisible(FHandle);
}

// The recorded client sizes are nonzero only while a form file is read, so outside reading only
// the window is recreated.
void TCustomForm::SetBorderStyle(TFormBorderStyle value) {
  if (value == FBorderStyle) return;
  FBorderStyle = value;
  RecreateWnd();
  if (FReadClientWidth > 0) SetClientWidth(FReadClientWidth);
  if (FReadClientHeight > 0) SetClientHeight(FReadClientHeight);
}

void TCustomForm::SetBorderIcons(TBorderIcons value) {
  if (value == FBorderIcons) return;
  FBorderIcons = value;
  RecreateWnd();
}

// MDI styles are rejected before anything changes. An existing window changes Z order in place; a
// new window gets WS_EX_TOPMOST from CreateParams.
void TCustomForm::SetFormStyle(TFormStyle value) {
  if (value == FFormStyle) return;
  if (value == fsMDIChild || value == fsMDIForm) throw EInvalidOperation("Multiple-document forms are not supported");
  FFormStyle = value;
  if (FHandle) SetWindowPos(FHandle, value == fsStayOnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// A visible window reports its real state; otherwise the stored state is returned.
TWindowState TCustomForm::WindowState() {
  if (FHandle && IsWindowVisible(FHandle)) {
    if (IsIconic(FHandle)) return wsMinimized;
    if (IsZoomed(FHandle)) return wsMaximized;
    return wsNormal;
  }
  return FWindowState;
}

// The state is stored even while hidden, and UpdateShowing applies it when the form is shown.
void TCustomForm::SetWindowState(TWindowState value) {
  FWindowState = value;
  if (FHandle && IsWindowVisible(FHandle))
    ShowWindow(FHandle, value == wsMinimized ? SW_MINIMIZE : value == wsMaximized ? SW_MAXIMIZE : SW_RESTORE);
}

// The old menu is unhooked from the window and its free notification, and the new one is
// registered, so Notification can clear FMenu if the menu is destroyed.
void TCustomForm::SetMenu(TMainMenu* value) {
  if (FMenu) {
    FMenu->RemoveFreeNotification(this);
    FMenu->SetWindowHandle(nullptr);
  }
  FMenu = value;
  if (FMenu) {
    FMenu->FreeNotification(this);
    if (FHandle) FMenu->SetWindowHandle(FHandle);
  }
}

// Clears references to destroyed components so no dangling pointer remains.
void TCustomForm::Notification(TComponent* component, TOperation operation) {
  inherited::Notification(component, operation);
  if (operation != opRemove) return;
  if (component == FMenu) FMenu = nullptr;
  if (FActiveControl && component == FActiveControl) FActiveControl = nullptr;
  if (FFocusedControl && component == FFocusedControl) FFocusedControl = nullptr;
}

// pmAuto prefers the active top-level form other than this one. Otherwise the owner is the main
// form if it is another form with a window, and the application window as the last choice.
HWND TCustomForm::PopupOwnerWindow(TPopupMode mode) {
  if (mode == pmAuto) {
    TCustomForm* active = Screen->ActiveForm();
    if (active && active != this && active->FHandle && !active->FParent) return active->FHandle;
  }
  TCustomForm* main = Application->MainForm();
  if (main && main != this && main->FHandle) return main->FHandle;
  return Application->Handle();
}

// On a live top-level window, GWL_HWNDPARENT changes the owner without recreating the window.
void TCustomForm::SetPopupMode(TPopupMode value) {
  if (value == FPopupMode) return;
  FPopupMode = value;
  if (FHandle && !FParent && !ComponentState().Contains(csDesigning))
    SetWindowLongPtrA(FHandle, GWL_HWNDPARENT, reinterpret_cast<LONG_PTR>(PopupOwnerWindow(value)));
}

// ---- icon and layered attributes ----------------------------------------------------------------

void TCustomForm::SetIcon(TIcon* value) { FIcon->Assign(value); }

// Falls back to the application's icon when the form's icon has no handle.
HICON TCustomForm::GetIconHandle() {
  HICON icon = FIcon->Handle();
  return icon ? icon : Application->GetIconHandle();
}

// Called through FIcon's change event set in Init; dialog borders never get the icon.
void TCustomForm::IconChanged(TObject*) {
  if (FHandle && FBorderStyle != bsDialog) SendMessageA(FHandle, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(GetIconHandle()));
}

void TCustomForm::SetAlphaBlend(bool value) {
  if (value == FAlphaBlend) return;
  FAlphaBlend = value;
  SetLayeredAttribs();
}

void TCustomForm::SetAlphaBlendValue(uint8_t value) {
  if (value == FAlphaBlendValue) return;
  FAlphaBlendValue = value;
  SetLayeredAttribs();
}

void TCustomForm::SetTransparentColor(bool value) {
  if (value == FTransparentColor) return;
  FTransparentColor = value;
  SetLayeredAttribs();
}

void TCustomForm::SetTransparentColorValue(TColor value) {
  if (value == FTransparentColorValue) return;
  FTransparentColorValue = value;
  SetLayeredAttribs();
}

// A layered window while either attribute is on; an ordinary one again when both are off.
void TCustomForm::SetLayeredAttribs() {
  // Skipped for child forms, at design time and without a window; CreateWnd calls it again.
  // Example: AlphaBlend on with value 128 and no colour key gives LWA_ALPHA at 128. When the style
  // is turned off, the whole window, frame and children are redrawn.
  if (!FHandle || FParent || ComponentState().Contains(csDesigning)) return;
  const LONG_PTR exStyle = GetWindowLongPtrA(FHandle, GWL_EXSTYLE);
  if (FAlphaBlend || FTransparentColor) {
    if (!(exStyle & WS_EX_LAYERED)) SetWindowLongPtrA(FHandle, GWL_EXSTYLE, exStyle | WS_EX_LAYERED);
    DWORD flags = (FAlphaBlend ? LWA_ALPHA : 0) | (FTransparentColor ? LWA_COLORKEY : 0);
    SetLayeredWindowAttributes(FHandle, ColorToRGB(FTransparentColorValue), FAlphaBlendValue, flags);
  } else if (exStyle & WS_EX_LAYERED) {
    SetWindowLongPtrA(FHandle, GWL_EXSTYLE, exStyle & ~static_cast<LONG_PTR>(WS_EX_LAYERED));
    RedrawWindow(FHandle, nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN);
  }
}

// ---- monitor -------------------------------------------------------------------------------------

TMonitor* TCustomForm::Monitor() {
  // Without a top-level window, the monitor holding the centre of the bounds is used. Example:
  // bounds 100,100 to 420,340 give the point (260,220).
  if (FHandle && !FParent) return Screen->MonitorFromWindow(FHandle);
  TRect r = BoundsRect();
  return Screen->MonitorFromPoint({(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
}

// The form's work area rather than the monitor's bounds, so that no panel of the desktop
// covers it; a form larger than the area keeps its top-left corner inside.
void TCustomForm::MakeFullyVisible(TMonitor* monitor) {
  // Right and bottom are pulled in first, then left and top are clamped. Example: work area 0 to
  // 1920, width 400 at left 1700 moves to 1520; width 2000 goes to -80 and then 0.
  if (!monitor) monitor = Monitor();
  if (!monitor) return;
  const TRect area = monitor->WorkareaRect();
  int left = FLeft, top = FTop;
  if (left + FWidth > area.Right) left = area.Right - FWidth;
  if (left < area.Left) left = area.Left;
  if (top + FHeight > area.Bottom) top = area.Bottom - FHeight;
  if (top < area.Top) top = area.Top;
  // SetBounds is called only when the form actually moves.
  if (left != FLeft || top != FTop) SetBounds(left, top, FWidth, FHeight);
}

// ---- window state --------------------------------------------------------------------------------

void TCustomForm::Resizing(TWindowState state) {
  // At design time the stored state is left untouched.
  if (!ComponentState().Contains(csDesigning)) FWindowState = state;
}

void TCustomForm::WMSize(TWMSize& m) {
  inherited::WMSize(m);
  // The size a hidden window gets at its creation says nothing of the state it will show in.
  if (!FParent && m.SizeType <= SIZE_MAXIMIZED && FHandle && IsWindowVisible(FHandle)) {
    // SIZE_MAXSHOW and SIZE_MAXHIDE report on other windows, so only the first three size types
    // map to a state.
    TWindowState state = m.SizeType == SIZE_MINIMIZED ? wsMinimized : m.SizeType == SIZE_MAXIMIZED ? wsMaximized : wsNormal;
    Resizing(state);
  }
}

// ---- showing ---------------------------------------------------------------------------------------

void TCustomForm::Show() {
  // Showing an already visible form still brings it to the top of the Z order, without moving or
  // resizing it.
  SetVisible(true);
  if (FHandle) SetWindowPos(FHandle, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

// A parented form uses the base behaviour. A top-level form that is already visible is not placed
// or announced again. OnShow runs before the window appears, and OnHide runs before it is hidden.
void TCustomForm::UpdateShowing() {
  if (FParent) {
    inherited::UpdateShowing();
    return;
  }
  if (FVisible) {
    HandleNeeded();
    if (IsWindowVisible(FHandle)) return;
    ApplyPosition();
    DoShow();
    if (!FVisible) return;  // OnShow hid it again
    int command = FWindowState == wsMaximized ? SW_SHOWMAXIMIZED : FWindowState == wsMinimized ? SW_SHOWMINIMIZED : SW_SHOWNORMAL;
    ShowWindow(FHandle, command);
    FFormState.Include(fsVisible);
    SetWindowFocus();
  } else if (FHandle && IsWindowVisible(FHandle)) {
    DoHide();
    ShowWindow(FHandle, SW_HIDE);
    FFormState.Exclude(fsVisible);
  }
}

// Centring on the screen's work area, the main form or the owner form.
void TCustomForm::ApplyPosition() {
  // Positions other than the centring ones keep the designed bounds. A target that is this form or
  // is hidden falls back to the screen's work area. Example: main form 0,0 to 800,600 and a
  // 400×300 form give left 200, top 150, then the result is clamped to the work area.
  TRect area;
  TCustomForm* on = nullptr;
  switch (FPosition) {
    case poMainFormCenter: on = Application->MainForm(); break;
    // If the owner is not a form, the main form is used.
    case poOwnerFormCenter: on = dynamic_cast<TCustomForm*>(Owner()); if (!on) on = Application->MainForm(); break;
    case poScreenCenter:
    case poDesktopCenter: break;
    default: return;
  }
  if (on == this || (on && !on->FVisible)) on = nullptr;
  area = on ? on->BoundsRect() : Screen->WorkAreaRect();
  int left = area.Left + (area.Right - area.Left - FWidth) / 2;
  int top = area.Top + (area.Bottom - area.Top - FHeight) / 2;
  if (on) {
    TRect work = Screen->WorkAreaRect();
    left = std::max<int>(work.Left, std::min<int>(left, work.Right - FWidth));
    top = std::max<int>(work.Top, std::min<int>(top, work.Bottom - FHeight));
  }
  SetBounds(left, top, FWidth, FHeight);
}

void TCustomForm::DoShow() {
  if (OnShow) OnShow(this);
}

void TCustomForm::DoHide() {
  if (OnHide) OnHide(this);
}

// ---- modal ------------------------------------------------------------------------------------------

TModalResult TCustomForm::ShowModal() {
  // The form must be hidden, enabled and not already modal. Each later step has a matching undo in
  // restore: capture, fsModal, ModalStarted, the focused-form stack, the owner and the disabled
  // windows.
  if (FVisible || !FEnabled || FFormState.Contains(fsModal))
    throw EInvalidOperation("Cannot make a visible window modal");
  CancelDrag();
  HandleNeeded();  // a window that cannot be made leaves nothing half-modal behind
  if (GetCapture()) SendMessageA(GetCapture(), WM_CANCELMODE, 0, 0);
  ReleaseCapture();
  FFormState.Include(fsModal);
  HWND activeWindow = GetActiveWindow();
  Application->ModalStarted();
  Screen->PushFocusedForm(this);
  TaskWindows task;
  // Without a popup mode of its own, the form is owned as the application's modal mode says.
  HWND savedOwner = nullptr;
  // Only a top-level form with pmNone is reowned, and only when the application names a modal
  // popup mode. Its previous owner is kept so it can be put back.
  const bool reowned = FPopupMode == pmNone && Application->ModalPopupMode() != pmNone && !FParent;
  if (reowned) {
    savedOwner = GetWindow(FHandle, GW_OWNER);
    SetWindowLongPtrA(FHandle, GWL_HWNDPARENT, reinterpret_cast<LONG_PTR>(PopupOwnerWindow(Application->ModalPopupMode())));
  }
  task.except = FHandle;
  // The window manager's id of this thread, as it knows our window's thread.
  EnumThreadWindows(GetWindowThreadProcessId(FHandle, nullptr), &DisableTaskWindow, reinterpret_cast<LPARAM>(&task));
  // Runs on both the normal and the exception path. The windows are re-enabled before the
  // previously active window is reactivated, and fsModal is cleared only at the end.
  auto restore = [&] {
    if (FHandle) Hide();
    for (HWND hwnd : task.disabled)
      if (IsWindow(hwnd)) EnableWindow(hwnd, TRUE);
    if (reowned && FHandle) SetWindowLongPtrA(FHandle, GWL_HWNDPARENT, reinterpret_cast<LONG_PTR>(savedOwner));
    Screen->PopFocusedForm();
    if (activeWindow && IsWindow(activeWindow)) SetActiveWindow(activeWindow);
    // The activation's messages reach every window of the program, this hidden one too; one
    // that disabled a window again meanwhile must not leave it deaf once the form is gone.
    for (HWND hwnd : task.disabled)
      if (IsWindow(hwnd) && !IsWindowEnabled(hwnd)) EnableWindow(hwnd, TRUE);
    FFormState.Exclude(fsModal);
    Application->ModalFinished();
  };
  try {
    FModalResult = mrNone;  // before Show: OnShow may already close the form
    Show();
    RunModalLoop();
  } catch (...) {
    restore();
    throw;
  }
  restore();
  // Holds mrCancel if Close, termination or the loop ended it, else the value that closed it.
  return FModalResult;
}

// Each pass handles one message. Termination forces mrCancel and skips CloseQuery. Any other
// result is checked with OnCloseQuery and OnClose, where caHide is the default; caNone, a veto or
// an exception resets the result and the loop continues. caFree posts CM_RELEASE, so the form is
// deleted after ShowModal returns.
void TCustomForm::RunModalLoop() {
  Perform(CM_ACTIVATE);
  do {
    Application->HandleMessage();
    if (Application->Terminated()) {
      FModalResult = mrCancel;
    } else if (FModalResult != mrNone) {
      // A close that OnCloseQuery or OnClose refuses keeps the form open.
      TCloseAction action = caNone;
      try {
        if (CloseQuery()) {
          action = caHide;
          DoClose(action);
        }
      } catch (...) {
        action = caNone;
        Application->HandleException(this);
      }
      if (action == caNone) FModalResult = mrNone;
      else if (action == caFree) Release();
    }
  } while (FModalResult == mrNone);
  Perform(CM_DEACTIVATE);
}

// ---- closing ---------------------------------------------------------------------------------------

bool TCustomForm::CloseQuery() {
  // Closing is allowed unless OnCloseQuery clears the flag.
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(this, canClose);
  return canClose;
}

void TCustomForm::DoClose(TCloseAction& action) {
  if (OnClose) OnClose(this, action);
}

// A modal form only sets mrCancel, and RunModalLoop then asks OnCloseQuery. Closing the main form
// terminates the application for every action except caNone.
void TCustomForm::Close() {
  if (FFormState.Contains(fsModal)) {
    FModalResult = mrCancel;
    return;
  }
  if (!CloseQuery()) return;
  TCloseAction action = caHide;
  DoClose(action);
  if (action == caNone) return;
  if (Application->MainForm() == this) {
    Application->Terminate();
    return;
  }
  switch (action) {
    case caHide: Hide(); break;
    case caMinimize: SetWindowState(wsMinimized); break;
    case caFree: Release(); break;
    default: break;
  }
}

void TCustomForm::Release() {
  // The deletion is posted so it happens after the current message handling returns; it throws if
  // the post fails.
  if (!PostMessageA(Handle(), CM_RELEASE, 0, 0)) throw EInvalidOperation(Format("Cannot release the form '%s'", {Name()}));
}

// Deletes the form; nothing may touch members after this call.
void TCustomForm::CMRelease(TMessage&) { delete this; }

// Dispatch does not pass WM_CLOSE on, so the close box takes the same query path as Close instead
// of the default handling.
void TCustomForm::WMClose(TMessage&) { Close(); }

// ---- focus and activation ----------------------------------------------------------------------------

void TCustomForm::SetActiveControl(TWinControl* control) {
  // While loading, the control is accepted unchecked and focus is not moved. Otherwise it must
  // belong to this form and be focusable, and focus moves only while the form is active.
  if (control == FActiveControl) return;
  if (control && !ComponentState().Contains(csLoading) && (GetParentForm(control) != this || !control->CanFocus()))
    throw EInvalidOperation("Cannot focus a disabled or invisible window");
  FActiveControl = control;
  if (control && FActive && FHandle && !ComponentState().Contains(csLoading)) ::SetFocus(control->Handle());
}

void TCustomForm::FocusControl(TWinControl* control) {
  // The control must not be null. Focus moves only when the window is visible; otherwise it is
  // only remembered.
  if (!control->CanFocus()) throw EInvalidOperation("Cannot focus a disabled or invisible window");
  FActiveControl = control;
  if (FHandle && IsWindowVisible(FHandle)) ::SetFocus(control->Handle());
}

bool TCustomForm::SetFocusedControl(TWinControl* control) {
  // Returns false when the previous control's CM_EXIT moved focus elsewhere. Screen is updated
  // first, then CM_EXIT, CM_ENTER and CM_FOCUSCHANGED are sent in that order.
  if (ComponentState().Contains(csDestroying)) return true;
  if (FFocusedControl == control) {
    FActiveControl = control;
    return true;
  }
  TWinControl* previous = FFocusedControl;
  FFocusedControl = control;
  FActiveControl = control;
  Screen->SetFocusedForm(this);
  Screen->SetActiveControl(control);
  if (previous) previous->Perform(CM_EXIT);
  if (FFocusedControl != control) return false;  // OnExit moved the focus elsewhere
  control->Perform(CM_ENTER);
  Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(control));
  return true;
}

void TCustomForm::DefocusControl(TWinControl* control, bool removing) {
  // Clears active and focused references held by the control or its children. If focus was inside
  // it and it is not being removed, focus falls back to the form's window.
  if (!control) return;
  bool hadFocus = FFocusedControl && control->ContainsControl(FFocusedControl);
  if (control->ContainsControl(FActiveControl)) FActiveControl = nullptr;
  if (hadFocus) {
    FFocusedControl = nullptr;
    if (Screen->ActiveControl() && control->ContainsControl(Screen->ActiveControl())) Screen->SetActiveControl(nullptr);
    if (!removing && FHandle && !ComponentState().Contains(csDestroying)) ::SetFocus(FHandle);
  }
}

void TCustomForm::SetWindowFocus() {
  // Prefers the active control. Otherwise the form takes focus itself, but only when it is the
  // active window and not already focused.
  if (!FHandle || !IsWindowVisible(FHandle)) return;
  if (FActiveControl && FActiveControl->HandleAllocated() && FActiveControl->CanFocus()) ::SetFocus(FActiveControl->Handle());
  else if (GetFocus() != FHandle && GetActiveWindow() == FHandle) ::SetFocus(FHandle);
}

void TCustomForm::WMSetFocus(TWMFocus& m) {
  inherited::WMSetFocus(m);
  // The active control is skipped while it is being recreated, since its handle is about to
  // change.
  if (FActiveControl && FActiveControl->HandleAllocated() && !FActiveControl->ControlState().Contains(csRecreating))
    ::SetFocus(FActiveControl->Handle());
}

void TCustomForm::WMActivate(TWMActivate& m) {
  // Only real transitions count. On activation Screen is updated before focus is set and
  // OnActivate runs.
  DefaultHandler(m.Message);
  bool active = m.Active != WA_INACTIVE;
  if (active == FActive) return;
  FActive = active;
  if (active) {
    Screen->SetActiveForm(this);
    Screen->SetFocusedForm(this);
    SetWindowFocus();
    Activate();
  } else {
    Deactivate();
  }
}

void TCustomForm::Activate() {
  if (OnActivate) OnActivate(this);
}

void TCustomForm::Deactivate() {
  if (OnDeactivate) OnDeactivate(this);
}

void TCustomForm::WMSysCommand(TWMSysCommand& m) {
  switch (m.CmdType) {
    // The state is recorded before the default handler performs the command.
    case SC_MINIMIZE: FWindowState = wsMinimized; break;
    case SC_MAXIMIZE: FWindowState = wsMaximized; break;
    case SC_RESTORE: FWindowState = wsNormal; break;
    default: break;
  }
  DefaultHandler(m.Message);
}

// ---- keys and commands -------------------------------------------------------------------------------

void TCustomForm::CMDialogKey(TWMKey& m) {
  // These keys are handled only without Alt. Tab without Ctrl cycles through the form, and Shift
  // reverses the direction. The arrows move among the active control's siblings, with right and
  // down going forward.
  if (GetKeyState(VK_MENU) >= 0) {
    switch (m.CharCode) {
      case VK_TAB:
        if (GetKeyState(VK_CONTROL) >= 0) {
          SelectNext(FActiveControl, GetKeyState(VK_SHIFT) >= 0, true);
          m.SetResult(1);
          return;
        }
        break;
      case VK_LEFT:
      case VK_RIGHT:
      case VK_UP:
      case VK_DOWN:
        if (FActiveControl && FActiveControl->Parent()) {
          FActiveControl->Parent()->SelectNext(FActiveControl, m.CharCode == VK_RIGHT || m.CharCode == VK_DOWN, false);
          m.SetResult(1);
          return;
        }
        break;
      default:
        break;
    }
  }
  inherited::CMDialogKey(m);
}

bool TCustomForm::IsShortCut(TWMKey& m) {
  // The first taker wins, in this order: OnShortCut, the main menu, the action lists the form
  // owns, then a depth-first walk over visible, enabled windowed controls.
  bool handled = false;
  if (OnShortCut) OnShortCut(m, handled);
  if (handled) return true;
  if (FMenu && FMenu->IsShortCut(m)) return true;
  for (int i = 0; i < ComponentCount(); ++i)
    if (auto* list = dynamic_cast<TCustomActionList*>(Components(i)); list && list->IsShortCut(m)) return true;
  // Controls that take keys of their own from anywhere on the form (a tool bar standing in for
  // the menu bar: Alt+letter and F10) answer CM_ISSHORTCUT.
  std::function<bool(TWinControl*)> offer = [&](TWinControl* parent) {
    for (int i = 0; i < parent->ControlCount(); ++i) {
      auto* child = dynamic_cast<TWinControl*>(parent->Controls(i));
      if (!child || !child->Visible() || !child->Enabled()) continue;
      if (child->Perform(CM_ISSHORTCUT, m.Message.WParam, m.Message.LParam) != 0 || offer(child)) return true;
    }
    return false;
  };
  return offer(this);
}

void TCustomForm::WMCommand(TWMCommand& m) {
  // With no control and a notify code of 0 or 1, this is a menu or accelerator command. It goes to
  // the main menu first, then to the popup menus.
  if (!m.Ctl && m.NotifyCode <= 1) {
    if ((FMenu && FMenu->DispatchCommand(m.ItemID)) || DispatchPopupCommand(m.ItemID)) {
      m.SetResult(0);
      return;
    }
  }
  inherited::WMCommand(m);
}

void TCustomForm::UpdateActions() {
  // Only components the form owns are visited, and hidden controls are skipped.
  if (ComponentState().Contains(csDesigning)) return;
  for (int i = 0; i < ComponentCount(); ++i) {
    TComponent* c = Components(i);
    if (auto* list = dynamic_cast<TCustomActionList*>(c)) list->UpdateActions();
    else if (auto* control = dynamic_cast<TControl*>(c); control && control->Visible()) control->InitiateAction();
  }
}

// ---- painting ------------------------------------------------------------------------------------------

void TCustomForm::Paint() {
  if (OnPaint) OnPaint(this);
}

// The canvas is bound to the given DC while Paint and OnPaint draw.
void TCustomForm::PaintWindow(HDC dc) { PaintOnCanvas(*FCanvas, dc, [this] { Paint(); }); }

void TCustomForm::WMPaint(TWMPaint& m) {
  // csCustomPaint is held only while the base paints, and it is cleared even if painting throws.
  FControlState.Include(csCustomPaint);
  try {
    inherited::WMPaint(m);
  } catch (...) {
    FControlState.Exclude(csCustomPaint);
    throw;
  }
  FControlState.Exclude(csCustomPaint);
}

// ---- messages ------------------------------------------------------------------------------------------

void TCustomForm::WndProc(TMessage& m) { inherited::WndProc(m); }

// The messages handled here never reach the base dispatcher.
void TCustomForm::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_CLOSE: WMClose(m); return;
    case WM_ACTIVATE: { TWMActivate v(m); WMActivate(v); return; }
    case WM_SYSCOMMAND: { TWMSysCommand v(m); WMSysCommand(v); return; }
    case CM_RELEASE: CMRelease(m); return;
    case WM_SYSCOLORCHANGE:
      // Every top-level window hears of it: the form tells its own controls.
      Perform(CM_SYSCOLORCHANGE);
      m.Result = 0;
      return;
    default: inherited::Dispatch(m); return;
  }
}

bool TCustomForm::IsFormSizeStored() const {
  // Example: with AutoScroll off and both scroll ranges at 0, this returns false, so Width and
  // Height are not written.
  return FAutoScroll || FHorzScrollBar->Range() != 0 || FVertScrollBar->Range() != 0;
}
