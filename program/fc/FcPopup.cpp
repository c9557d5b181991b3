/*
 * Runs a drop-down whose content lives on a hidden TFcPopupPanel. TFcPopupPanel::Popup remembers
 * the form's active control, creates a TFcPopup owned by the panel and calls its Popup. That Popup
 * moves the panel's children into the top-level window, places it at the calling control and runs
 * a nested message loop: it forwards keys, swallows clicks outside and stops on a close or a
 * cancel. HidePopup gives the children back to the panel, and the window is freed later, when its
 * CM_FCPOPUPCLOSE message is dispatched. Both classes hold a shared alive flag that their
 * destructors clear, so a loop that outlives its object returns without touching it.
 */
#include "program/fc/FcPopup.h"

#include <algorithm>

#include "platform/user/Monitors.h"
#include "vcl/Application.h"
#include "vcl/Form.h"

// ---- the shared base ---------------------------------------------------------------------------

TFcCustomPopup::TFcCustomPopup(TComponent* owner) : TFcCustomPanel(owner) {
  // The panel copies BorderOuter, FlatColor and BorderWidth onto each drop-down window it creates,
  // so these values matter mostly for the panel itself.
  SetBorderWidth(2);
  FBorderOuter = fsPopup;
  FFlatColorAdjustment = 0;
  FVisible = false;
}

// Publishes the frame properties, each with the default given to the class builder.
void TFcCustomPopup::DescribeClass(TClassBuilder<TFcCustomPopup>& c) {
  using T = TFcCustomPopup;
  c.Property("BevelWidth", &T::BevelWidth, &T::SetBevelWidth).Default(1);
  c.Property("BorderInner", &T::BorderInner, &T::SetBorderInner).Default(fsNone);
  c.Property("BorderOuter", &T::BorderOuter, &T::SetBorderOuter).Default(fsRaised);
  c.Property("BorderColor", &T::BorderColor, &T::SetBorderColor).Type(ColorTypeInfo()).Default(clBtnFace);
  c.Property("BorderHighlight", &T::BorderHighlight, &T::SetBorderHighlight).Type(ColorTypeInfo()).Default(clBtnHighlight);
  c.Property("BorderShadow", &T::BorderShadow, &T::SetBorderShadow).Type(ColorTypeInfo()).Default(clBtnShadow);
  c.Property("BorderWidth", &T::BorderWidth, &T::SetBorderWidth).Default(0);
  c.Property("FlatColor", &T::FlatColor, &T::SetFlatColor).Type(ColorTypeInfo()).Default(clBtnShadow);
  c.Property("FlatColorAdjustment", &T::FlatColorAdjustment, &T::SetFlatColorAdjustment).Default(0);
}

// ---- the drop-down window -------------------------------------------------------------------------

TFcPopup::TFcPopup(TComponent* owner) : TFcCustomPopup(owner) {
  // The window takes its colour, font and hint from the panel only when its owner is a
  // TFcPopupPanel; with any other owner FPopupPanel stays null.
  FPopupPanel = dynamic_cast<TFcPopupPanel*>(owner);
  if (FPopupPanel) {
    SetColor(FPopupPanel->Color());
    Font()->Assign(FPopupPanel->Font());
    SetHint(FPopupPanel->Hint());
    SetShowHint(FPopupPanel->ShowHint());
  }
  SetCtl3D(false);
}

TFcPopup::~TFcPopup() {
  *FAlive = false;
  // The flag is cleared first, so a Popup loop still running on this window sees it at its next
  // check and returns false.
  Destroying();
  // Content still here goes back to the panel rather than down with the window.
  if (FPopupPanel && !FPopupPanel->ComponentState().Contains(csDestroying))
    while (ControlCount() > 0) Controls(ControlCount() - 1)->SetParent(FPopupPanel);
  // The pointer is cleared only when the panel still points at this window; a newer drop-down of
  // the same panel keeps its own.
  if (FPopupPanel && FPopupPanel->FPopupWindow == this) FPopupPanel->FPopupWindow = nullptr;
}

void TFcPopup::CreateParams(TCreateParams& params) {
  inherited::CreateParams(params);
  // A top-level window of its own, owned by the form, that never takes the activation.
  params.Style = WS_POPUP;
  params.ExStyle |= WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW;
  TCustomForm* form = FPopupPanel ? GetParentForm(FPopupPanel) : nullptr;
  // An owned window stays above its owner, so the drop-down shows above the form; with no form, or
  // no form handle, the window has no owner.
  params.WndParent = form && form->HandleAllocated() ? form->Handle() : nullptr;
}

void TFcPopup::Notification(TComponent* component, TOperation operation) {
  inherited::Notification(component, operation);
  // Only removals matter. Each watched pointer is cleared when its component is freed, so neither
  // the loop nor HidePopup reaches a freed control.
  if (operation != opRemove) return;
  if (component == FPopupControl) FPopupControl = nullptr;
  if (component == FActiveControl) FActiveControl = nullptr;
}

bool TFcPopup::IsInside(HWND hwnd) {
  if (!HandleAllocated()) return false;
  // Walks up the parent chain from the clicked window, so a click on the drop-down or on any
  // window nested in it counts as inside.
  for (HWND h = hwnd; h; h = GetParent(h))
    if (h == FHandle) return true;
  return false;
}

TFcPopup::LoopEnd TFcPopup::LookAtNextMessage(const MSG& msg) {
  switch (msg.message) {
    case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK: case WM_RBUTTONDOWN: case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN: case WM_MBUTTONDBLCLK: case WM_NCLBUTTONDOWN: case WM_NCRBUTTONDOWN:
    case WM_NCMBUTTONDOWN:
      // A press inside keeps the loop going; a press anywhere else cancels it.
      return IsInside(msg.hwnd) ? LoopEnd::None : LoopEnd::Cancel;
    case WM_KILLFOCUS:
    case CM_FCPOPUPCLOSE:
      // A focus loss on any window closes, but the close message counts only when it is addressed
      // to this window. A Close ending leaves that message in the queue.
      return msg.hwnd == FHandle || msg.message == WM_KILLFOCUS ? LoopEnd::Close : LoopEnd::None;
    case WM_ACTIVATEAPP:
    case CM_DEACTIVATE:
      // Another application becoming active, or the form being deactivated, cancels.
      return LoopEnd::Cancel;
    default: return LoopEnd::None;
  }
}

bool TFcPopup::Popup(TControl* control, TAlignment alignment, int x, int y) {
  // The control is watched, so Notification clears FPopupControl if it is freed while the
  // drop-down runs.
  FPopupControl = control;
  control->FreeNotification(this);
  TRect r;
  // The anchor rectangle r is in screen coordinates: a windowed control's window rectangle, a
  // window-less control's bounds mapped through its parent, or the bare bounds when there is no
  // parent.
  if (auto* win = dynamic_cast<TWinControl*>(control); win && win->HandleAllocated()) {
    RECT w{};
    GetWindowRect(win->Handle(), &w);
    r = TRect(w);
  } else if (control->Parent()) {
    const TPoint topLeft = control->Parent()->ClientToScreen(TPoint(control->Left(), control->Top()));
    const TPoint bottomRight =
        control->Parent()->ClientToScreen(TPoint(control->Left() + control->Width(), control->Top() + control->Height()));
    r = TRect(topLeft.X, topLeft.Y, bottomRight.X, bottomRight.Y);
  } else {
    r = control->BoundsRect();
  }

  // The content moves in; the keyboard stays with the hidden panel.
  HandleNeeded();
  // Needs FPopupPanel, which is set when the owner is a TFcPopupPanel, as in TFcPopupPanel::Popup.
  // Children move from last to first, so removing one from the panel does not shift the indices
  // still to come.
  for (int i = FPopupPanel->ControlCount() - 1; i >= 0; --i) FPopupPanel->Controls(i)->SetParent(this);
  // The first enabled, visible windowed child, in child order, receives the keys that WndProc
  // forwards.
  for (int i = 0; i < ControlCount(); ++i) {
    auto* win = dynamic_cast<TWinControl*>(Controls(i));
    if (win && win->Enabled() && win->Visible()) {
      FActiveControl = win;
      win->FreeNotification(this);
      break;
    }
  }
  // Focus goes to the hidden panel, not to this window, so the form stays active; the panel's
  // WndProc passes keys on here.
  if (FPopupPanel->HandleAllocated()) ::SetFocus(FPopupPanel->Handle());

  const int w = FPopupPanel->Width(), h = FPopupPanel->Height();
  int left, top;
  // If either offset is given, the window goes at the anchor's top-left plus (x, y); otherwise it
  // goes under the anchor. Example: anchor (100, 200, 180, 221) and width 120 give left 100 for
  // taLeftJustify, 60 for taRightJustify and (100 + 180 - 120) / 2 = 80 centred, with top 221.
  if (x != -1 || y != -1) {
    left = r.Left + x;
    top = r.Top + y;
  } else {
    top = r.Bottom;
    left = alignment == taLeftJustify ? r.Left : alignment == taRightJustify ? r.Right - w : (r.Left + r.Right - w) / 2;
  }
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  // Keeps the window inside the work area of the monitor nearest its top-left: pulled in from the
  // right, flipped above the anchor past the bottom, then held at the left and top. Example: top
  // 221 and height 600 against a bottom of 768 give 821 > 768, so top becomes 200 - 600 = -400,
  // then 0.
  if (GetMonitorInfoW(MonitorFromPoint(POINT{left, top}, MONITOR_DEFAULTTONEAREST), &info)) {
    const RECT& work = info.rcWork;
    if (left + w > work.right) left = work.right - w;
    if (top + h > work.bottom) top = r.Top - h;
    if (left < work.left) left = work.left;
    if (top < work.top) top = work.top;
  }
  SetBounds(left, top, w, h);
  // SetBounds records the position in the control; SetWindowPos shows the window without
  // activating it.
  SetWindowPos(FHandle, nullptr, left, top, w, h, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  FVisible = true;
  // Stays true until Accept clears it; Popup returns its negation.
  FCancelled = true;

  // The form that was active when the drop-down opened: its deactivation cancels.
  TCustomForm* form = GetParentForm(FPopupPanel);
  const HWND formWindow = form && form->HandleAllocated() ? form->Handle() : nullptr;
  // A later change of the active window cancels only if the form was active when the drop-down
  // opened.
  const bool formWasActive = formWindow && GetActiveWindow() == formWindow;

  // This local copy of the flag stays valid even after the object is deleted while a dispatched
  // message is handled.
  std::shared_ptr<bool> alive = FAlive;
  LoopEnd end = LoopEnd::None;
  while (end == LoopEnd::None) {
    MSG msg{};
    // Messages are peeked without removal, so LookAtNextMessage can decide first whether each is
    // dispatched, swallowed or left for later.
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
      Application->HandleMessage();  // idle, then wait for the next message
    } else if (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST) {
      // Keys are removed here and sent straight to this window, whose WndProc passes them to the
      // active child.
      PeekMessageA(&msg, nullptr, msg.message, msg.message, PM_REMOVE);
      SendMessageA(FHandle, msg.message, msg.wParam, msg.lParam);
    } else {
      end = LookAtNextMessage(msg);
      if (end == LoopEnd::Cancel && msg.message != WM_ACTIVATEAPP && msg.message != CM_DEACTIVATE) {
        // A press outside is removed and never dispatched, so it does not reach the window it was
        // aimed at.
        PeekMessageA(&msg, nullptr, msg.message, msg.message, PM_REMOVE);  // the press outside goes nowhere
      } else if (end == LoopEnd::Cancel) {
        // An activation change is removed and dispatched, so the application still sees it.
        PeekMessageA(&msg, msg.hwnd, msg.message, msg.message, PM_REMOVE);
        DispatchMessageA(&msg);
      } else if (end == LoopEnd::None) {
        // Not a loop end, so the application takes the message and dispatches it as usual.
        Application->HandleMessage();
      }
    }
    // The window was deleted while a message was handled, so return at once without touching
    // members.
    if (!*alive) return false;
    if (end != LoopEnd::None) break;
    // After each message, cancel if the application is ending, the active form changed, or the
    // panel or this window's handle is gone.
    if (Application->Terminated()) end = LoopEnd::Cancel;
    else if (formWasActive && (!IsWindow(formWindow) || GetActiveWindow() != formWindow)) end = LoopEnd::Cancel;
    else if (!FPopupPanel || !HandleAllocated()) end = LoopEnd::Cancel;
  }
  HidePopup();
  // A cancel posts the close message that frees the window later. After a Close ending, the
  // message that ended the loop is still queued and is handled after the return.
  if (end == LoopEnd::Cancel && HandleAllocated()) PostMessageA(FHandle, CM_FCPOPUPCLOSE, 0, 0);
  return !FCancelled;
}

void TFcPopup::HidePopup() {
  // Hides the window without moving, sizing, activating it or changing the z-order.
  if (HandleAllocated())
    SetWindowPos(FHandle, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
  FVisible = false;
  // The content goes back to the panel unless the panel is itself being destroyed.
  if (FPopupPanel && !FPopupPanel->ComponentState().Contains(csDestroying))
    while (ControlCount() > 0) Controls(ControlCount() - 1)->SetParent(FPopupPanel);
  if (FActiveControl) FActiveControl->RemoveFreeNotification(this);
  FActiveControl = nullptr;
}

void TFcPopup::WndProc(TMessage& m) {
  if (m.Msg >= WM_KEYFIRST && m.Msg <= WM_KEYLAST) {
    // Escape posts the close message, while the key still reaches the active child. Nothing calls
    // Accept, so the loop ends with Popup returning false.
    if ((m.Msg == WM_KEYDOWN || m.Msg == WM_SYSKEYDOWN) && m.WParam == VK_ESCAPE) PostMessageA(FHandle, CM_FCPOPUPCLOSE, 0, 0);
    if (FActiveControl) FActiveControl->WindowProc(m);
    else inherited::WndProc(m);
    return;
  }
  switch (m.Msg) {
    case WM_SYSCOMMAND:
      // Any system command closes the drop-down and is not passed on.
      PostMessageA(FHandle, CM_FCPOPUPCLOSE, 0, 0);
      return;
    case CM_FCPOPUPCLOSE:
      // Frees the window; no member may be touched after this, hence the immediate return.
      delete this;
      return;
    case WM_MOUSEACTIVATE:
      // Clicks do not activate the drop-down, so the form keeps the activation.
      m.Result = MA_NOACTIVATE;
      return;
    case WM_NCACTIVATE:
      m.Result = 0;
      return;
    case WM_SYSCOLORCHANGE:
      // A top-level window of its own that is no form: no form passes the change on to the
      // content it shows, so the window does.
      Perform(CM_SYSCOLORCHANGE);
      m.Result = 0;
      return;
    default: inherited::WndProc(m); return;
  }
}

// ---- the hidden panel -------------------------------------------------------------------------------

TFcPopupPanel::TFcPopupPanel(TComponent* owner) : TFcCustomPopup(owner) {
  // A new panel is 100 by 100, right-aligned under its anchor, accepts child controls and is
  // auto-sized.
  FAlignment = taRightJustify;
  FWidth = 100;
  FHeight = 100;
  FControlStyle.Include(csAcceptsControls);
  SetColor(clBtnFace);
  SetParentColor(false);
  FAutoSize = true;
}

TFcPopupPanel::~TFcPopupPanel() {
  *FAlive = false;
  Destroying();
  if (FPopupWindow) {
    // The loop notices through the window's own flag; its content stays ours.
    TFcPopup* window = FPopupWindow;
    FPopupWindow = nullptr;
    while (window->ControlCount() > 0) window->Controls(window->ControlCount() - 1)->SetParent(this);
  }
  // Every window of ours goes with us, also one whose drop-down has ended but whose close
  // message has not come yet (freed right after Popup): none may reach back to the panel.
  for (int i = 0; i < ComponentCount(); ++i)
    if (auto* window = dynamic_cast<TFcPopup*>(Components(i))) window->FPopupPanel = nullptr;
}

void TFcPopupPanel::DescribeClass(TClassBuilder<TFcPopupPanel>& c) {
  using T = TFcPopupPanel;
  // Publishes the two events and the panel's own properties with their defaults.
  c.Property("OnClose", &T::OnClose);
  c.Property("OnPopup", &T::OnPopup);
  c.Property("Alignment", &T::Alignment, &T::SetAlignment).Default(taRightJustify);
  c.Property("AutoSize", &T::AutoSize, &T::SetAutoSize).Default(1);
  c.Property("Color", &T::Color, &T::SetColor).Type(ColorTypeInfo()).Default(clBtnFace);
  c.Property("ParentColor", &T::ParentColor, &T::SetParentColor).Default(0);
}

void TFcPopupPanel::Notification(TComponent* component, TOperation operation) {
  inherited::Notification(component, operation);
  if (operation != opRemove) return;
  if (component == FPopupControl) FPopupControl = nullptr;
  // Each pointer that Popup watches through FreeNotification is cleared here when its component
  // goes, so the code after the loop reaches no freed control or form.
  if (component == FSavedActiveControl) FSavedActiveControl = nullptr;
  if (component == FForm) FForm = nullptr;
  if (component == FPopupWindow) FPopupWindow = nullptr;
}

void TFcPopupPanel::DoClose() {
  if (OnClose) OnClose(this);
}

void TFcPopupPanel::DoPopup() {
  if (OnPopup) OnPopup(this);
}

void TFcPopupPanel::ClosePopup(TObject*) {
  if (!FPopupWindow) return;
  // Accept comes first, so the loop's Close ending returns true. When dispatched later, the posted
  // message also frees the window.
  FPopupWindow->Accept();
  if (FPopupWindow->HandleAllocated()) PostMessageA(FPopupWindow->Handle(), CM_FCPOPUPCLOSE, 0, 0);
}

// The keyboard stays with this hidden panel while its drop-down runs, and the keys belong to
// the drop-down. Its loop hands them over itself, but one that comes in just as the loop passes
// another message on to the application (a timer's) is dispatched here: it goes the same way.
void TFcPopupPanel::WndProc(TMessage& m) {
  if (m.Msg >= WM_KEYFIRST && m.Msg <= WM_KEYLAST && FPopupWindow && FPopupWindow->HandleAllocated()) {
    FPopupWindow->WndProc(m);
    return;
  }
  inherited::WndProc(m);
}

void TFcPopupPanel::DestroyWnd() {
  // A running drop-down is closed, as accepted, before the panel's window goes.
  ClosePopup();
  inherited::DestroyWnd();
}

bool TFcPopupPanel::Popup(TControl* control, int x, int y) {
  // A second call while a drop-down runs, or a null control, returns false at once with no side
  // effects.
  if (FPopupWindow || !control) return false;
  std::shared_ptr<bool> alive = FAlive;
  FPopupControl = control;
  control->FreeNotification(this);
  FForm = GetParentForm(this);
  if (FForm) {
    FForm->FreeNotification(this);
    FSavedActiveControl = FForm->ActiveControl();
    if (FSavedActiveControl) FSavedActiveControl->FreeNotification(this);
    // Focus goes back to the remembered active control after the drop-down. DisableAutoRange here
    // is paired with EnableAutoRange on each way out that leaves the panel alive.
    FForm->DisableAutoRange();
  }
  TCustomForm* form = FForm;
  bool result = false;
  try {
    DoPopup();
    if (HandleAllocated()) RecreateWnd();
    else HandleNeeded();
    // Each drop-down gets a new window owned by the panel, and only the outer style, flat colour
    // and border width are copied onto it.
    FPopupWindow = new TFcPopup(this);
    FPopupWindow->SetBorderOuter(FBorderOuter);
    FPopupWindow->SetFlatColor(FFlatColor);
    FPopupWindow->SetBorderWidth(FBorderWidth);
    result = FPopupWindow->Popup(control, FAlignment, x, y);
  } catch (...) {
    // On an exception the state is reset only if the panel still exists; then the exception is
    // rethrown.
    if (*alive) {
      if (FForm) FForm->EnableAutoRange();
      FPopupControl = nullptr;
      FPopupWindow = nullptr;
    }
    throw;
  }
  if (!*alive) return false;  // freed while dropped: nothing of it may be touched
  DoClose();
  // OnClose may free the panel, so the flag is checked again.
  if (!*alive) return false;
  if (FForm) {
    FForm->EnableAutoRange();
    // Focus goes back to the saved control only while the application is active and the control
    // can take it.
    if (Application->Active() && FSavedActiveControl && FSavedActiveControl->CanFocus()) FSavedActiveControl->SetFocus();
  }
  (void)form;
  // The window is not deleted here; it frees itself when its close message is dispatched, and a
  // later Popup creates a new one.
  FPopupControl = nullptr;
  FPopupWindow = nullptr;
  FSavedActiveControl = nullptr;
  FForm = nullptr;
  return result;
}
