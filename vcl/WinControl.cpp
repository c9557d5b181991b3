/*
 * Wraps a native window in a control object and manages its children. HandleNeeded, CreateHandle
 * and CreateWnd make the window on demand; CreateWnd registers a window class whose procedure is
 * InitWndProc, and the window's first message binds it to the control through a window property
 * that FindControl reads back. Each message runs InitWndProc, MainWndProc, the WindowProc hook or
 * WndProc, and Dispatch to a typed handler; DefaultHandler finally hands it to the class's own
 * procedure. The control keeps window-less and windowed children in two lists plus a tab list,
 * aligns and anchors them, paints the window-less ones into its own DC, and routes keys, focus and
 * child notifications. A separate full-screen host moves a view into a topmost popup that covers
 * its monitor, and later moves it back.
 */
#include "vcl/WinControl.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "platform/gdi/DcGuards.h"
#include "platform/gdi/WinGdi.h"
#include "platform/kernel/WinError.h"
#include "platform/user/Monitors.h"
#include "rtl/SysUtils.h"
#include "vcl/Application.h"
#include "vcl/Drag.h"
#include "vcl/Form.h"
#include "vcl/Menu.h"
#include "vcl/Screen.h"

namespace {

// Name of the window property that holds the owning TWinControl pointer. It is set when a window
// is bound or adopted, read by FindControl, and removed when the window is destroyed or released.
constexpr const char* kControlProperty = "BrantwellControl";
// The control whose window is being made: the first message of the new window binds it.
thread_local TWinControl* g_creationControl = nullptr;

// True for client mouse messages in the WM_MOUSEFIRST..WM_MOUSELAST range, except the two wheel
// messages, which carry screen rather than client coordinates and so cannot be hit-tested against
// children.
bool IsMouseMessage(UINT msg) { return msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST && msg != WM_MOUSEWHEEL && msg != WM_MOUSEHWHEEL; }

}  // namespace

// Builds the error text that CreateWnd throws when a child-style window has no parent window; the
// control's name fills the %s.
AnsiString ControlHasNoParentMessage(const AnsiString& name) {
  return Format("Control '%s' has no parent window", {name});
}

// Registers the streamed properties: each getter and setter pair, with the declared default where
// one is given. Ctl3D uses a stored predicate instead of a default, and the event properties have
// no setter.
void TWinControl::DescribeClass(TClassBuilder<TWinControl>& c) {
  c.Property("TabOrder", &TWinControl::TabOrder, &TWinControl::SetTabOrder).Default(-1);
  c.Property("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop).Default(0);
  c.Property("DoubleBuffered", &TWinControl::DoubleBuffered, &TWinControl::SetDoubleBuffered).Default(0);
  c.Property("ParentBackground", &TWinControl::ParentBackground, &TWinControl::SetParentBackground);
  c.Property("OnEnter", &TWinControl::OnEnter);
  c.Property("OnExit", &TWinControl::OnExit);
  c.Property("OnKeyDown", &TWinControl::OnKeyDown);
  c.Property("OnKeyUp", &TWinControl::OnKeyUp);
  c.Property("OnKeyPress", &TWinControl::OnKeyPress);
  c.Property("Ctl3D", &TWinControl::Ctl3D, &TWinControl::SetCtl3D).Stored(&TWinControl::IsCtl3DStored);
  c.Property("ParentCtl3D", &TWinControl::ParentCtl3D, &TWinControl::SetParentCtl3D).Default(1);
  c.Property("BorderWidth", &TWinControl::BorderWidth, &TWinControl::SetBorderWidth).Default(0);
  c.Property("Padding", &TWinControl::Padding, &TWinControl::SetPadding);
  // The default BevelEdges is the bit set of all four edges.
  c.Property("BevelEdges", &TWinControl::BevelEdges, &TWinControl::SetBevelEdges)
      .Default(TBevelEdges{beLeft, beTop, beRight, beBottom}.Bits());
  c.Property("BevelInner", &TWinControl::BevelInner, &TWinControl::SetBevelInner).Default(bvRaised);
  c.Property("BevelOuter", &TWinControl::BevelOuter, &TWinControl::SetBevelOuter).Default(bvLowered);
  c.Property("BevelKind", &TWinControl::BevelKind, &TWinControl::SetBevelKind).Default(bkNone);
  c.Property("BevelWidth", &TWinControl::BevelWidth, &TWinControl::SetBevelWidth).Default(1);
  c.Property("ImeMode", &TWinControl::ImeMode, &TWinControl::SetImeMode).Default(imDontCare);
  c.Property("ImeName", &TWinControl::ImeName, &TWinControl::SetImeName);
  c.Property("DockSite", &TWinControl::DockSite, &TWinControl::SetDockSite).Default(0);
  c.Property("UseDockManager", &TWinControl::UseDockManager, &TWinControl::SetUseDockManager).Default(0);
  c.Property("OnDockDrop", &TWinControl::OnDockDrop);
  c.Property("OnDockOver", &TWinControl::OnDockOver);
  c.Property("OnUnDock", &TWinControl::OnUnDock);
  c.Property("OnGetSiteInfo", &TWinControl::OnGetSiteInfo);
}

// The brush starts in the control's colour and is kept in step later by CMColorChanged and
// WMEraseBkgnd. Any change to the padding realigns the children.
TWinControl::TWinControl(TComponent* owner)
    : TControl(owner), FBrush(std::make_unique<TBrush>()), FPadding(std::make_unique<TPadding>(this)) {
  FBrush->SetColor(FColor);
  FPadding->OnChange = TNotifyEvent([this](TObject*) { Realign(); });
}

// Teardown order: Destroying marks the component, and the parent form drops focus from this
// control. The window goes next, and DestroyWindow takes its child windows with it. Each child is
// then detached and deleted, and last this control leaves its own parent.
TWinControl::~TWinControl() {
  Destroying();
  if (TCustomForm* form = GetParentForm(this); form && form != this) form->DefocusControl(this, true);
  if (FHandle) DestroyWindowHandle();
  // A parent frees the controls it still holds (their owners lose them as they go).
  while (!FControls.empty() || !FWinControls.empty()) {
    // Takes the last windowed child while any remain, then the last window-less one. RemoveControl
    // takes it off its list, so the loop ends when both lists are empty.
    TControl* child = !FWinControls.empty() ? static_cast<TControl*>(FWinControls.back()) : FControls.back();
    RemoveControl(child);
    delete child;
  }
  if (FParent) FParent->RemoveControl(this);
}

// ---- window --------------------------------------------------------------------------------------

TWinControl* TWinControl::FindControl(HWND handle) {
  // A null or dead handle gives nullptr. A live window that was never bound gives whatever
  // GetPropA returns, which is null when the property is absent.
  if (!handle || !IsWindow(handle)) return nullptr;
  return static_cast<TWinControl*>(GetPropA(handle, kControlProperty));
}

// Creates the window, and any missing parent window, on first use. The returned handle is non-null
// unless creation threw.
HWND TWinControl::Handle() {
  HandleNeeded();
  return FHandle;
}

void TWinControl::HandleNeeded() {
  if (FHandle) return;
  // The parent's window comes first because CreateParams reads the parent's handle as WndParent.
  // The parent's CreateHandle also creates this child's window, so FHandle is tested again before
  // creating.
  if (FParent) FParent->HandleNeeded();
  if (!FHandle) CreateHandle();
}

// Fills the creation parameters from the control's state: a child window clipped against its
// siblings, placed at the control's bounds, carrying its text and its visible, enabled and
// tab-stop flags. It takes double clicks only with csDoubleClicks and clips its children only with
// csAcceptsControls. The class name is the control's class name, and the procedure is
// DefWindowProcA, which CreateWnd keeps as the default handler.
void TWinControl::CreateParams(TCreateParams& params) {
  params = TCreateParams{};
  params.Caption = FText;
  params.Style = WS_CHILD | WS_CLIPSIBLINGS;
  if (FControlStyle.Contains(csAcceptsControls)) params.Style |= WS_CLIPCHILDREN;
  if (FVisible) params.Style |= WS_VISIBLE;
  if (!FEnabled) params.Style |= WS_DISABLED;
  if (FTabStop) params.Style |= WS_TABSTOP;
  params.X = FLeft;
  params.Y = FTop;
  params.Width = FWidth;
  params.Height = FHeight;
  params.WndParent = FParent ? FParent->FHandle : nullptr;
  params.WindowClass.style = CS_VREDRAW | CS_HREDRAW;
  if (FControlStyle.Contains(csDoubleClicks)) params.WindowClass.style |= CS_DBLCLKS;
  params.WindowClass.lpfnWndProc = &DefWindowProcA;
  params.WindowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  params.WinClassName = ClassName();
}

// Makes params describe an already registered window class. Its WNDCLASSA replaces ours, including
// the procedure that CreateWnd will use as the default handler, but the redraw and double-click
// bits chosen by CreateParams are kept. Example: original CS_DBLCLKS|CS_PARENTDC with our
// CS_VREDRAW|CS_HREDRAW gives CS_PARENTDC|CS_VREDRAW|CS_HREDRAW. An unregistered class throws.
void TWinControl::CreateSubClass(TCreateParams& params, const char* controlClassName) {
  WNDCLASSA original{};
  if (!GetClassInfoA(nullptr, controlClassName, &original))
    throw EInvalidOperation(Format("Window class '%s' is not registered", {AnsiString(controlClassName)}));
  UINT keep = params.WindowClass.style & (CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS);
  params.WindowClass = original;
  params.WindowClass.style = (original.style & ~(CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS)) | keep;
}

// Steps, in order: compute the params and refuse a child style that has no parent window. Remember
// the class's procedure as FDefWndProc and make sure the class is registered with InitWndProc.
// Publish this control in g_creationControl so InitWndProc can bind the window on its first
// message, create the window, and clear the global on both the normal and the exception path.
void TWinControl::CreateWnd() {
  TCreateParams params;
  CreateParams(params);
  if ((params.Style & WS_CHILD) && !params.WndParent) throw EInvalidOperation(ControlHasNoParentMessage(Name()));
  FDefWndProc = params.WindowClass.lpfnWndProc;
  // One window class per class name, with our procedure; the class's own procedure (the
  // standard control's for a subclassed one) becomes the default handler.
  WNDCLASSA registered{};
  bool known = GetClassInfoA(nullptr, params.WinClassName.c_str(), &registered);
  // An unknown name, or a name registered with another procedure, is registered again with
  // InitWndProc, so that every window of that class name enters through it.
  if (!known || registered.lpfnWndProc != &TWinControl::InitWndProc) {
    if (known) UnregisterClassA(params.WinClassName.c_str(), nullptr);
    WNDCLASSA cls = params.WindowClass;
    cls.lpfnWndProc = &TWinControl::InitWndProc;
    cls.lpszClassName = params.WinClassName.c_str();
    cls.hInstance = nullptr;
    if (!RegisterClassA(&cls))
      throw EInvalidOperation(Format("Cannot register the window class '%s'", {params.WinClassName}));
  }
  // Set just before creation and only for this thread. The window's first message, sent inside
  // CreateWindowExA, finds no property yet and takes this control from here.
  g_creationControl = this;
  try {
    CreateWindowHandle(params);
  } catch (...) {
    g_creationControl = nullptr;
    throw;
  }
  g_creationControl = nullptr;
  // The error code is read straight after creation. FHandle still null means neither InitWndProc
  // nor CreateWindowHandle stored a window.
  if (!FHandle) throw EInvalidOperation(Format("Cannot create the window of '%s' (error %d)", {Name(), static_cast<int>(GetLastError())}));
  // Only windows whose default procedure is not DefWindowProcA (after CreateSubClass, the standard
  // controls) are given the control's font; lParam 0 asks for no redraw.
  if (FDefWndProc != &DefWindowProcA) Perform(WM_SETFONT, reinterpret_cast<WPARAM>(FFont->Handle()), 0);
}

void TWinControl::CreateWindowHandle(const TCreateParams& params) {
  HWND hwnd = CreateWindowExA(params.ExStyle, params.WinClassName.c_str(), params.Caption.c_str(), params.Style,
                              params.X, params.Y, params.Width, params.Height, params.WndParent, nullptr, nullptr,
                              params.Param);
  // FHandle is normally already set by InitWndProc during creation. When both have run they store
  // the same handle.
  if (hwnd) FHandle = hwnd;
}

// Takes over a window made elsewhere. It binds the window to this control through the property and
// subclasses it with InitWndProc, keeping the former procedure as the default handler
// (DefWindowProcA when there was none, or when it was already ours). It then marks the window
// adopted and forces the styles, class style and caption from params onto it. ReleaseWindowHandle
// and RecreateAdoptedWnd undo the subclassing.
void TWinControl::AdoptWindowHandle(HWND window, const TCreateParams& params) {
  if (!window || !IsWindow(window)) return;
  // Any pending creation binding on this thread is dropped.
  g_creationControl = nullptr;
  FHandle = window;
  SetPropA(window, kControlProperty, this);
  auto former = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(window, GWLP_WNDPROC));
  FDefWndProc = former && former != &TWinControl::InitWndProc ? former : &DefWindowProcA;
  SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TWinControl::InitWndProc));
  m_adopted = true;
  SetWindowLongA(window, GWL_STYLE, static_cast<LONG>(params.Style));
  SetWindowLongA(window, GWL_EXSTYLE, static_cast<LONG>(params.ExStyle));
  SetClassLongPtrA(window, GCL_STYLE, static_cast<LONG_PTR>(params.WindowClass.style));
  SetWindowTextA(window, params.Caption.c_str());
}

// Detaches the window without destroying it, and the caller then owns the returned handle. The
// former procedure comes back only if the window was adopted and is still subclassed by
// InitWndProc. The property is removed only if it still names this control. A null FHandle returns
// nullptr and changes nothing.
HWND TWinControl::ReleaseWindowHandle() {
  HWND window = FHandle;
  if (!window) return nullptr;
  if (IsWindow(window)) {
    if (m_adopted && FDefWndProc &&
        reinterpret_cast<WNDPROC>(GetWindowLongPtrA(window, GWLP_WNDPROC)) == &TWinControl::InitWndProc)
      SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FDefWndProc));
    if (FindControl(window) == this) RemovePropA(window, kControlProperty);
  }
  FHandle = nullptr;
  m_adopted = false;
  return window;
}

// Does nothing for a handle that is no longer a window.
void TWinControl::DestroyReplacedWindow(HWND oldWindow) {
  if (IsWindow(oldWindow)) DestroyWindow(oldWindow);
}

// Creates this window, then each windowed child's window in list order. The list is copied so that
// handlers run during a child's creation can change FWinControls without disturbing the loop.
void TWinControl::CreateHandle() {
  if (FHandle) return;
  CreateWnd();
  // Children in creation order: the last one made is on top, as they were listed.
  for (TWinControl* child : std::vector<TWinControl*>(FWinControls)) child->CreateHandle();
}

// Children's windows are destroyed before this one, deepest first, so each child's DestroyWnd
// still finds its own window alive and can save its text.
void TWinControl::DestroyHandle() {
  if (!FHandle) return;
  for (TWinControl* child : FWinControls) child->DestroyHandle();
  DestroyWnd();
}

// FText is refreshed from the window before it goes, so the text carries over to the next window;
// the hover flag starts false again.
void TWinControl::DestroyWnd() {
  // A canvas's DC of the window goes with it.
  TControlCanvas::FreeDeviceContexts(this);
  FText = GetText();
  FMouseInClient = false;
  DestroyWindowHandle();
}

// csDestroyingHandle is set for the length of DestroyWindow, so handlers can tell teardown
// messages apart. WM_NCDESTROY normally clears FHandle through InitWndProc or WMNCDestroy. The
// check after DestroyWindow removes the property and clears FHandle only if it still holds the
// same handle.
void TWinControl::DestroyWindowHandle() {
  m_adopted = false;
  FControlState.Include(csDestroyingHandle);
  HWND handle = FHandle;
  DestroyWindow(handle);
  if (FHandle == handle) {
    RemovePropA(handle, kControlProperty);
    FHandle = nullptr;
  }
  FControlState.Exclude(csDestroyingHandle);
}

// Recreation goes through the message, so WindowProc hooks and overriding handlers of
// CM_RECREATEWND apply. Without a window nothing happens.
void TWinControl::RecreateWnd() {
  if (FHandle) Perform(CM_RECREATEWND);
}

namespace {

// The control and every windowed control inside it, parents first.
void CollectWinControls(TWinControl* control, std::vector<TWinControl*>& out) {
  // Pre-order: the control itself first, then each windowed child's subtree.
  out.push_back(control);
  for (int i = 0; i < control->ControlCount(); ++i) {
    if (auto* child = dynamic_cast<TWinControl*>(control->Controls(i))) CollectWinControls(child, out);
  }
}

}  // namespace

// Destroys the window and makes it again; the focus comes back to the control that had it.
// The children's windows go and come back with it, so each of them is re-creating too: a
// control that keeps what its window holds (a list view's rows) keeps it for the new one.
void TWinControl::CMRecreateWnd(TMessage&) {
  // An adopted window that is on screen is recreated in place by RecreateAdoptedWnd, which moves
  // its child windows over instead of destroying them.
  if (m_adopted && FHandle && IsShowing()) {
    RecreateAdoptedWnd();
    return;
  }
  // Focus is restored afterwards only if it was on this control or on one inside it.
  TWinControl* focused = FindControl(GetFocus());
  if (focused && focused != this && !ContainsControl(focused)) focused = nullptr;
  std::vector<TWinControl*> marked;
  CollectWinControls(this, marked);
  // Each control's previous csRecreating state is remembered, so only flags set here are cleared.
  // A control already marked by an outer recreate keeps its flag.
  std::vector<bool> wasMarked;
  for (TWinControl* control : marked) {
    wasMarked.push_back(control->FControlState.Contains(csRecreating));
    control->FControlState.Include(csRecreating);
  }
  auto unmark = [&] {
    for (size_t i = 0; i < marked.size(); ++i) {
      if (!wasMarked[i]) marked[i]->FControlState.Exclude(csRecreating);
    }
  };
  // DestroyHandle tears the tree down deepest first, HandleNeeded rebuilds it top down, and
  // UpdateShowing shows or hides the window according to FVisible. If any step throws, the flags
  // are restored before the exception goes on.
  try {
    DestroyHandle();
    HandleNeeded();
    UpdateShowing();
  } catch (...) {
    unmark();
    throw;
  }
  unmark();
  // The focused control now has a new window, so focus goes to its new handle; a control left
  // without a window is skipped.
  if (focused && focused->FHandle) ::SetFocus(focused->FHandle);
}

namespace {
// EnumChildWindows callback. Enumeration visits every descendant, so only windows whose parent is
// the old window are kept; returning TRUE continues the enumeration.
BOOL CollectDirectChild(HWND child, LPARAM data) {
  auto* found = reinterpret_cast<std::pair<HWND, std::vector<HWND>>*>(data);
  if (GetParent(child) == found->first) found->second.push_back(child);
  return TRUE;
}
}  // namespace

// The new window is made while the old one still holds the children; they move over and
// only then does the old window go, so no child window is destroyed on the way.
void TWinControl::RecreateAdoptedWnd() {
  // Focus is noted as either the window itself or one of its descendant windows; a focused window
  // outside this tree is ignored.
  HWND old = FHandle;
  bool hadFocus = GetFocus() == old;
  HWND focusedChild = hadFocus ? nullptr : GetFocus();
  if (focusedChild && !IsChild(old, focusedChild)) focusedChild = nullptr;
  // Saved so the new window gets the current text, since CreateParams reads FText.
  FText = GetText();
  WNDPROC oldDefault = FDefWndProc;
  // The old window gets its own procedure back and is told it is gone for us.
  if (reinterpret_cast<WNDPROC>(GetWindowLongPtrA(old, GWLP_WNDPROC)) == &TWinControl::InitWndProc && oldDefault)
    SetWindowLongPtrA(old, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(oldDefault));
  RemovePropA(old, kControlProperty);
  FHandle = nullptr;
  m_adopted = false;
  // If calling the old procedure or creating the new window throws, the flag is cleared and the
  // old window, which still holds the children, is destroyed before the exception goes on.
  FControlState.Include(csRecreating);
  try {
    if (oldDefault) CallWindowProcA(oldDefault, old, WM_NCDESTROY, 0, 0);
    CreateWnd();
  } catch (...) {
    FControlState.Exclude(csRecreating);
    DestroyReplacedWindow(old);
    throw;
  }
  std::pair<HWND, std::vector<HWND>> children{old, {}};
  EnumChildWindows(old, &CollectDirectChild, reinterpret_cast<LPARAM>(&children));
  // Each direct child moves to the new window and is sent to the bottom. Moving them in
  // enumeration order keeps their relative stacking as it was enumerated.
  for (HWND child : children.second) {
    ::SetParent(child, FHandle);
    SetWindowPos(child, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  // The old window is destroyed only now, once it has no children left. The new window is then
  // shown, and focus returns to it or to the same child window, which survived the move.
  DestroyReplacedWindow(old);
  FControlState.Exclude(csRecreating);
  UpdateShowing();
  if (hadFocus) ::SetFocus(FHandle);
  else if (focusedChild && IsWindow(focusedChild)) ::SetFocus(focusedChild);
}

// The single procedure for every class this code registers or subclasses. A window without the
// property is bound, once, to the control being created on this thread; a window bound to nothing
// gets DefWindowProcA. After WM_NCDESTROY the binding is dropped if the handlers have not already
// done it, and the control's FHandle is cleared only if it still names this window.
LRESULT TWinControl::InitWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  TWinControl* control = FindControl(hwnd);
  if (!control && g_creationControl) {
    control = g_creationControl;
    g_creationControl = nullptr;
    control->FHandle = hwnd;
    SetPropA(hwnd, kControlProperty, control);
  }
  if (!control) return DefWindowProcA(hwnd, msg, wParam, lParam);
  // Result starts at 0, and whatever the handlers leave there is returned to the system.
  TMessage m{msg, wParam, lParam, 0};
  control->MainWndProc(m);
  if (msg == WM_NCDESTROY && FindControl(hwnd) == control) {
    RemovePropA(hwnd, kControlProperty);
    if (control->FHandle == hwnd) control->FHandle = nullptr;
  }
  return m.Result;
}

// Exceptions stop here: the application reports them and the message loop goes on.
void TWinControl::MainWndProc(TMessage& m) {
  // Control canvases used while the message is handled give their DCs back when the outermost
  // message is done, so each event draws on a DC of the window as it is then.
  static thread_local int depth = 0;
  // Counts nested messages on this thread. The destructor runs on every exit, including the drag
  // filter's early return, and frees the canvas DCs only when the outermost message finishes.
  struct Depth {
    Depth() { ++depth; }
    ~Depth() {
      if (--depth == 0) TControlCanvas::FreeDeviceContexts();
    }
  } inMessage;
  try {
    // A running drag takes the capture's mouse messages and Esc first.
    if (vcl_detail::DragFilterMessage(this, m)) return;
    // WindowProc, when assigned, is called instead of WndProc.
    if (WindowProc) WindowProc(m);
    else WndProc(m);
  } catch (...) {
    // The exception is reported with this control as the sender. Result stays as the handler left
    // it.
    Application->HandleException(this);
  }
}

// With a window, a colour request that names another control's window is reflected to that control
// as CN_BASE plus the message, so it can choose its own colours. Every other message goes to
// FDefWndProc, or to DefWindowProcA when that is unset, through CallWindowProcA. Without a window,
// the inherited handler runs.
void TWinControl::DefaultHandler(TMessage& m) {
  if (FHandle) {
    switch (m.Msg) {
      case WM_CTLCOLORMSGBOX:
      case WM_CTLCOLOREDIT:
      case WM_CTLCOLORLISTBOX:
      case WM_CTLCOLORBTN:
      case WM_CTLCOLORDLG:
      case WM_CTLCOLORSCROLLBAR:
      case WM_CTLCOLORSTATIC:
        if (TWinControl* child = FindControl(reinterpret_cast<HWND>(m.LParam)); child && child != this) {
          m.Result = child->Perform(CN_BASE + m.Msg, m.WParam, m.LParam);
          return;
        }
        break;
      default:
        break;
    }
    m.Result = CallWindowProcA(FDefWndProc ? FDefWndProc : &DefWindowProcA, FHandle, m.Msg, m.WParam, m.LParam);
    return;
  }
  inherited::DefaultHandler(m);
}

// Stores the text only; no window is touched and no notification is sent.
void TWinControl::SetTextStore(const AnsiString& value) { FText = value; }

// Filters messages before they are dispatched. Gaining focus is refused when the parent form
// declines SetFocusedControl, and losing focus is swallowed while csFocusing is set. Mouse
// messages update hover tracking and may be diverted to a window-less child. Everything else
// reaches the inherited WndProc.
void TWinControl::WndProc(TMessage& m) {
  switch (m.Msg) {
    case WM_SETFOCUS: {
      TCustomForm* form = GetParentForm(this);
      // Returning here means the handlers further down never see the focus message.
      if (form && form != this && !form->SetFocusedControl(this)) return;
      break;
    }
    case WM_KILLFOCUS:
      if (FControlState.Contains(csFocusing)) return;
      break;
    default:
      if (IsMouseMessage(m.Msg)) {
        if (m.Msg == WM_MOUSEMOVE) {
          // The flag is up before anyone hears CM_MOUSEENTER, so a hot look paints at once.
          // Tracking is asked again on every move: it is cheap, and a leave that the window
          // manager dropped (capture, a window shown on top) cannot leave the flag stuck.
          FMouseInClient = true;
          TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, FHandle, 0};
          if (FHandle) TrackMouseEvent(&track);
          TPoint pos{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)};
          // The child under the point, or this control when there is none, becomes the mouse
          // control.
          TControl* over = ControlAtPos(pos, false);
          SetMouseControl(over ? over : this);
        }
        if (IsControlMouseMsg(m)) return;
      }
      break;
  }
  inherited::WndProc(m);
}

// Mouse messages over a window-less child (or while it holds the capture) go to the child, in
// its own coordinates.
bool TWinControl::IsControlMouseMsg(TMessage& m) {
  // When this window holds the capture, the target is the capture control, but only if it is a
  // direct child other than this control. Otherwise the target is the child under the point.
  // Coordinates are shifted into the target's own space: a click at (50,30) over a child at Left
  // 40, Top 10 reaches it as (10,20). The child's Result is copied back.
  TControl* target = nullptr;
  TPoint pos{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)};
  if (FHandle && GetCapture() == FHandle) {
    TControl* capture = GetCaptureControl();
    if (capture && capture != this && capture->FParent == this) target = capture;
  } else {
    target = ControlAtPos(pos, false);
  }
  if (!target) return false;
  TMessage forwarded{m.Msg, m.WParam, MAKELPARAM(pos.X - target->FLeft, pos.Y - target->FTop), 0};
  // Delivered straight to the child's WindowProc hook or WndProc, without going through the
  // child's own message pipeline.
  target->WindowProc ? target->WindowProc(forwarded) : target->WndProc(forwarded);
  m.Result = forwarded.Result;
  return true;
}

// Routes each message to its typed handler, wrapping the raw TMessage in a view type that reads
// its fields. Several messages share a handler: the four owner-draw messages go to WMDrawItem,
// both scroll messages to WMCtlColor, and CN_SYSKEYDOWN to CNKeyDown. Unlisted messages go to the
// inherited Dispatch.
void TWinControl::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_PAINT: { TWMPaint v(m); WMPaint(v); return; }
    case WM_ERASEBKGND: { TWMEraseBkgnd v(m); WMEraseBkgnd(v); return; }
    case WM_SIZE: { TWMSize v(m); WMSize(v); return; }
    case WM_MOVE: WMMove(m); return;
    case WM_WINDOWPOSCHANGED: { TWMWindowPosMsg v(m); WMWindowPosChanged(v); return; }
    case WM_SETFOCUS: { TWMFocus v(m); WMSetFocus(v); return; }
    case WM_KILLFOCUS: { TWMFocus v(m); WMKillFocus(v); return; }
    case WM_KEYDOWN: { TWMKey v(m); WMKeyDown(v); return; }
    case WM_KEYUP: { TWMKey v(m); WMKeyUp(v); return; }
    case WM_CHAR: { TWMKey v(m); WMChar(v); return; }
    case WM_SYSKEYDOWN: { TWMKey v(m); WMSysKeyDown(v); return; }
    case WM_COMMAND: { TWMCommand v(m); WMCommand(v); return; }
    case WM_NOTIFY: { TWMNotify v(m); WMNotify(v); return; }
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_DELETEITEM:
    case WM_COMPAREITEM: WMDrawItem(m); return;
    case WM_HSCROLL:
    case WM_VSCROLL: WMCtlColor(m); return;
    case WM_SETCURSOR: WMSetCursor(m); return;
    case WM_MOUSELEAVE: WMMouseLeave(m); return;
    case WM_NCCALCSIZE: WMNCCalcSize(m); return;
    case WM_NCPAINT: WMNCPaint(m); return;
    case CM_CTL3DCHANGED: CMCtl3DChanged(m); return;
    case CM_PARENTCTL3DCHANGED: CMParentCtl3DChanged(m); return;
    case WM_NCDESTROY: WMNCDestroy(m); return;
    case CN_KEYDOWN:
    case CN_SYSKEYDOWN: { TWMKey v(m); CNKeyDown(v); return; }
    case CN_KEYUP: { TWMKey v(m); CNKeyUp(v); return; }
    case CN_CHAR: { TWMKey v(m); CNChar(v); return; }
    case CM_DIALOGKEY: { TWMKey v(m); CMDialogKey(v); return; }
    case CM_DIALOGCHAR: { TWMKey v(m); CMDialogChar(v); return; }
    case CM_FOCUSCHANGED: { TCMFocusChanged v(m); CMFocusChanged(v); return; }
    case CM_ENTER: CMEnter(m); return;
    case CM_EXIT: CMExit(m); return;
    case CM_RECREATEWND: CMRecreateWnd(m); return;
    case CM_CONTROLCHANGE: { TCMControlChange v(m); CMControlChange(v); return; }
    case CM_CONTROLLISTCHANGE: { TCMControlChange v(m); CMControlListChange(v); return; }
    default: inherited::Dispatch(m); return;
  }
}

// ---- children ---------------------------------------------------------------------------------

TControl* TWinControl::Controls(int index) const {
  // Indices cover both lists, window-less children first and windowed ones after. Example: with 2
  // window-less and 3 windowed children, index 3 gives FWinControls[1]. An index out of range
  // throws EListError.
  int windowless = static_cast<int>(FControls.size());
  if (index < 0 || index >= ControlCount())
    throw EListError(Format("List index out of bounds (%d)", {index}));
  return index < windowless ? FControls[static_cast<size_t>(index)]
                            : FWinControls[static_cast<size_t>(index - windowless)];
}

// Adds a child. Null, or a control already here, does nothing. CM_CONTROLLISTCHANGE is sent before
// the lists change and CM_CONTROLCHANGE after everything else. A windowed child is also appended
// to the end of the tab list. Unless the child is being read from a stream, it takes on the
// parent's colour, font, hint, bidi and 3D settings. Its window is made at once if this control
// already has one.
void TWinControl::InsertControl(TControl* control) {
  if (!control || control->FParent == this) return;
  // child->ContainsControl(this) walks up from this control through its parents; finding the child
  // there means the child is an ancestor, and inserting it would make a cycle.
  if (control == this || (dynamic_cast<TWinControl*>(control) &&
                          static_cast<TWinControl*>(control)->ContainsControl(this)))
    throw EInvalidOperation("A control cannot be placed inside itself");
  Perform(CM_CONTROLLISTCHANGE, reinterpret_cast<WPARAM>(control), 1);
  if (auto* win = dynamic_cast<TWinControl*>(control)) {
    FWinControls.push_back(win);
    FTabList.push_back(win);
  } else {
    FControls.push_back(control);
  }
  control->FParent = this;
  if (!control->ComponentState().Contains(csReading)) {
    control->Perform(CM_PARENTCOLORCHANGED);
    control->Perform(CM_PARENTFONTCHANGED);
    control->Perform(CM_PARENTSHOWHINTCHANGED);
    control->Perform(CM_PARENTBIDIMODECHANGED);
    control->Perform(CM_PARENTCTL3DCHANGED);
  }
  control->UpdateAnchorRules();
  if (auto* win = dynamic_cast<TWinControl*>(control); win && FHandle) win->CreateHandle();
  if (control->FAlign != alNone) Realign();
  control->Invalidate();
  Perform(CM_CONTROLCHANGE, reinterpret_cast<WPARAM>(control), 1);
}

// Mirrors InsertControl, with the two messages in the opposite order. A windowed child loses the
// form's focus and its whole window tree before it leaves the lists; a window-less child
// invalidates its area while it is still a child. Capture and mouse-control references to the
// child are dropped. Realigning is skipped while this control is being destroyed.
void TWinControl::RemoveControl(TControl* control) {
  if (!control || control->FParent != this) return;
  Perform(CM_CONTROLCHANGE, reinterpret_cast<WPARAM>(control), 0);
  if (auto* win = dynamic_cast<TWinControl*>(control)) {
    if (TCustomForm* form = GetParentForm(this)) form->DefocusControl(win, true);
    win->DestroyHandle();
    std::erase(FWinControls, win);
    std::erase(FTabList, win);
  } else {
    control->Invalidate();
    std::erase(FControls, control);
  }
  if (GetCaptureControl() == control) SetCaptureControl(nullptr);
  if (GetMouseControl() == control) SetMouseControl(nullptr);
  control->FParent = nullptr;
  Perform(CM_CONTROLLISTCHANGE, reinterpret_cast<WPARAM>(control), 0);
  if (!ComponentState().Contains(csDestroying)) Realign();
}

// Walks up from control through its parents. True for this control itself, false for null.
bool TWinControl::ContainsControl(TControl* control) const {
  for (TControl* c = control; c; c = c->FParent)
    if (c == this) return true;
  return false;
}

// Hit test in client coordinates, topmost first. Windowed children are tried last to first when
// allowed, then window-less ones last to first, so a windowed child wins at the same point. A
// child counts when it is visible (or shown at design time), enabled unless allowDisabled, holds
// the point in its half-open bounds (Left 10, Width 20 covers X 10..29), and answers CM_HITTEST
// with a non-zero result.
TControl* TWinControl::ControlAtPos(TPoint pos, bool allowDisabled, bool allowWinControls) {
  auto hit = [&](TControl* c) {
    bool visible = c->FVisible || (c->ComponentState().Contains(csDesigning) && !c->FControlStyle.Contains(csNoDesignVisible));
    if (!visible || !(c->FEnabled || allowDisabled)) return false;
    if (pos.X < c->FLeft || pos.X >= c->FLeft + c->FWidth || pos.Y < c->FTop || pos.Y >= c->FTop + c->FHeight)
      return false;
    return c->Perform(CM_HITTEST, 0, MAKELPARAM(pos.X - c->FLeft, pos.Y - c->FTop)) != 0;
  };
  if (allowWinControls)
    for (auto it = FWinControls.rbegin(); it != FWinControls.rend(); ++it)
      if (hit(*it)) return *it;
  for (auto it = FControls.rbegin(); it != FControls.rend(); ++it)
    if (hit(*it)) return *it;
  return nullptr;
}

// Delivers the same message to each child in Controls order, straight to its WindowProc or
// WndProc, and stops at the first child that leaves a non-zero Result. A message that arrives with
// a non-zero Result still reaches the first child and then stops.
void TWinControl::Broadcast(TMessage& m) {
  for (int i = 0; i < ControlCount(); ++i) {
    TControl* child = Controls(i);
    if (child->WindowProc) child->WindowProc(m);
    else child->WndProc(m);
    if (m.Result != 0) return;
  }
}

// Unlike Broadcast, every child gets the message through Perform, whatever the results.
void TWinControl::NotifyControls(UINT msg) {
  for (int i = 0; i < ControlCount(); ++i) Controls(i)->Perform(msg);
}

// Undoes one level of nesting from DisableAlign, never going below zero; at zero any deferred
// alignment runs.
void TWinControl::EnableAlign() {
  if (FAlignLevel > 0) --FAlignLevel;
  if (FAlignLevel == 0 && FControlState.Contains(csAlignmentNeeded)) Realign();
}

void TWinControl::Realign() {
  // Deferred while disabled, loading or destroying. csAlignmentNeeded records the request for
  // EnableAlign, and Loaded realigns in any case.
  if (FAlignLevel > 0 || ComponentState().Contains(csLoading) || ComponentState().Contains(csDestroying)) {
    FControlState.Include(csAlignmentNeeded);
    return;
  }
  AlignAll();
}

// The pending flag is cleared first; csAligning covers the whole pass and is cleared on both the
// normal and the exception path.
void TWinControl::AlignAll() {
  FControlState.Exclude(csAlignmentNeeded);
  TRect rect = ClientRect();
  FControlState.Include(csAligning);
  try {
    AlignControls(nullptr, rect);
  } catch (...) {
    FControlState.Exclude(csAligning);
    throw;
  }
  FControlState.Exclude(csAligning);
}

// Aligned children take their edge of what is left of the client area (less the padding), in
// the order top, bottom, left, right, client; within one edge, in the order they stand (the
// one nearest the edge first). A child that aligns with margins takes its margins of the room
// as well and sits inside them. Anchored children keep their distances to the edges they are
// anchored to.
void TWinControl::AlignControls(TControl* control, TRect& rect) {
  (void)control;
  AdjustClientRect(rect);
  rect = FPadding->Inner(rect);
  std::vector<TControl*> all;
  for (int i = 0; i < ControlCount(); ++i) all.push_back(Controls(i));
  // The bounds a child takes up in its parent: with its margins when it aligns with them.
  auto outer = [](TControl* c) {
    TRect r = c->BoundsRect();
    return c->AlignWithMargins() ? c->FMargins->Outer(r) : r;
  };
  for (TAlign align : {alTop, alBottom, alLeft, alRight, alClient}) {
    std::vector<TControl*> list;
    for (TControl* c : all)
      if (c->FAlign == align && c->FVisible) list.push_back(c);
    // stable_sort keeps the Controls order among children at the same position. For alClient every
    // pair compares equal, so those children keep their order, and each takes the whole remaining
    // rect.
    std::stable_sort(list.begin(), list.end(), [align, &outer](TControl* a, TControl* b) {
      TRect ra = outer(a), rb = outer(b);
      switch (align) {
        case alTop: return ra.Top < rb.Top;
        case alBottom: return ra.Bottom > rb.Bottom;
        case alLeft: return ra.Left < rb.Left;
        case alRight: return ra.Right > rb.Right;
        default: return false;
      }
    });
    for (TControl* c : list) {
      const bool withMargins = c->AlignWithMargins();
      const TMargins* margins = c->FMargins.get();
      const int extraWidth = withMargins ? margins->Left() + margins->Right() : 0;
      const int extraHeight = withMargins ? margins->Top() + margins->Bottom() : 0;
      const int outerWidth = c->FWidth + extraWidth;
      const int outerHeight = c->FHeight + extraHeight;
      TRect room;
      switch (align) {
        case alTop:
          // Example: rect (0,0,200,100) and a top child 20 high whose margins are 3 on every side.
          // The room is (0,0,200,26), the child goes inside it at (3,3) with width 194 and its own
          // height 20, and rect.Top becomes 26.
          room = TRect(rect.Left, rect.Top, rect.Right, rect.Top + outerHeight);
          rect.Top += outerHeight;
          break;
        case alBottom:
          room = TRect(rect.Left, rect.Bottom - outerHeight, rect.Right, rect.Bottom);
          rect.Bottom -= outerHeight;
          break;
        case alLeft:
          room = TRect(rect.Left, rect.Top, rect.Left + outerWidth, rect.Bottom);
          rect.Left += outerWidth;
          break;
        case alRight:
          room = TRect(rect.Right - outerWidth, rect.Top, rect.Right, rect.Bottom);
          rect.Right -= outerWidth;
          break;
        default:
          room = rect;
          break;
      }
      TRect r = withMargins ? margins->Inner(room) : room;
      // An edge-aligned child keeps its own depth (its height on top and bottom, its width on
      // left and right); the other dimension follows the room, never below zero.
      int width = std::max<int>(0, r.Right - r.Left);
      int height = std::max<int>(0, r.Bottom - r.Top);
      if (align == alTop || align == alBottom) height = c->FHeight;
      if (align == alLeft || align == alRight) width = c->FWidth;
      c->SetBounds(r.Left, r.Top, width, height);
    }
  }
  TRect client = ClientRect();
  for (TControl* c : all) {
    if (c->FAlign != alNone) continue;
    // A child with no recorded original parent size (both zero) stays where it is.
    if (c->FOriginalParentSize.X == 0 && c->FOriginalParentSize.Y == 0) continue;
    int left = c->FLeft, top = c->FTop, width = c->FWidth, height = c->FHeight;
    // Example: a child anchored left and right, recorded in a parent 300 wide with its right edge
    // at 280 (gap 20), at Left 10. When the client is 500 wide, its width becomes 500 - 20 - 10 =
    // 470.
    int rightGap = c->FOriginalParentSize.X - c->FAnchorOrigin.X;   // distance of the right edge
    int bottomGap = c->FOriginalParentSize.Y - c->FAnchorOrigin.Y;  // distance of the bottom edge
    // Anchored on neither side of an axis, a control keeps its centre where it was in
    // proportion to the parent's size.
    auto centred = [](int farEdge, int size, int originalParent, int parent) {
      // Example: right edge 200, width 100, original parent 400, parent now 600. The centre 150
      // scales to 225, so left becomes 175. A non-positive original size keeps the left edge at
      // the right edge minus the width.
      if (originalParent <= 0) return farEdge - size;
      return static_cast<int>(std::lround((farEdge - size / 2.0) * parent / originalParent - size / 2.0));
    };
    if (c->FAnchors.Contains(akRight)) {
      if (c->FAnchors.Contains(akLeft)) width = client.Right - rightGap - left;
      else left = client.Right - rightGap - width;
    } else if (!c->FAnchors.Contains(akLeft)) {
      left = centred(c->FAnchorOrigin.X, width, c->FOriginalParentSize.X, client.Right);
    }
    if (c->FAnchors.Contains(akBottom)) {
      if (c->FAnchors.Contains(akTop)) height = client.Bottom - bottomGap - top;
      else top = client.Bottom - bottomGap - height;
    } else if (!c->FAnchors.Contains(akTop)) {
      top = centred(c->FAnchorOrigin.Y, height, c->FOriginalParentSize.Y, client.Bottom);
    }
    c->SetBounds(left, top, std::max(width, 0), std::max(height, 0));
  }
}

// Paints window-less children in list order, so later ones draw over earlier ones. Painting starts
// at first when it is given; a first that is not in the list paints nothing. A child is skipped
// when it is invisible or outside the DC's clip. Otherwise the DC origin moves to the child's
// top-left, the DC is clipped to the child's size, and WM_PAINT is sent with the DC in wParam;
// SavedDcState puts the DC back afterwards.
void TWinControl::PaintControls(HDC dc, TControl* first) {
  auto it = first ? std::find(FControls.begin(), FControls.end(), first) : FControls.begin();
  for (; it != FControls.end(); ++it) {
    TControl* c = *it;
    bool visible = c->FVisible || (c->ComponentState().Contains(csDesigning) && !c->FControlStyle.Contains(csNoDesignVisible));
    if (!visible) continue;
    RECT r{c->FLeft, c->FTop, c->FLeft + c->FWidth, c->FTop + c->FHeight};
    if (!RectVisible(dc, &r)) continue;
    platform::SavedDcState saved(dc);
    POINT origin{};
    GetWindowOrgEx(dc, &origin);
    SetWindowOrgEx(dc, origin.x - c->FLeft, origin.y - c->FTop, nullptr);
    IntersectClipRect(dc, 0, 0, c->FWidth, c->FHeight);
    c->Perform(WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
  }
}

// ---- geometry ----------------------------------------------------------------------------------

TRect TWinControl::ClientRect() {
  // With a window, the system's client rectangle is used, and WMNCCalcSize has already cut the
  // border ring from it. Example without a window: an inherited rect of (0,0,100,50) with
  // BorderWidth 5 gives (0,0,90,40).
  if (FHandle) {
    RECT r{};
    GetClientRect(FHandle, &r);
    return TRect(r);
  }
  // Without a window the border ring is taken off here, as the window's frame would take it.
  TRect r = inherited::ClientRect();
  r.Right = std::max<int>(0, r.Right - 2 * FBorderWidth);
  r.Bottom = std::max<int>(0, r.Bottom - 2 * FBorderWidth);
  return r;
}

void TWinControl::SetBounds(int left, int top, int width, int height) {
  // Negative sizes are clamped to zero before the constraints apply, and a result equal to the
  // current bounds returns early. The window is moved only when it is not minimised. Realign and
  // Resize run only when the size changed, not on a pure move.
  if (width < 0) width = 0;
  if (height < 0) height = 0;
  FConstraints->Apply(width, height);
  if (left == FLeft && top == FTop && width == FWidth && height == FHeight) return;
  bool resized = width != FWidth || height != FHeight;
  FLeft = left;
  FTop = top;
  FWidth = width;
  FHeight = height;
  if (FHandle && !IsIconic(FHandle)) SetWindowPos(FHandle, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  UpdateAnchorRules();
  RequestAlign();
  if (resized) {
    Realign();
    Resize();
  }
}

// The window was moved or sized from outside (the user, the window manager): the bounds follow.
void TWinControl::UpdateBoundsFromWindow() {
  // GetWindowRect gives screen coordinates. A child window's rectangle is mapped into its parent's
  // client space, while a top-level window keeps screen coordinates. The early return on equal
  // bounds also ends the round trip when SetBounds's own SetWindowPos sends WM_SIZE or WM_MOVE
  // back here, because SetBounds stores the new fields first.
  if (!FHandle || IsIconic(FHandle)) return;
  RECT r{};
  GetWindowRect(FHandle, &r);
  HWND parent = GetParent(FHandle);
  if (parent && (GetWindowLongPtrA(FHandle, GWL_STYLE) & WS_CHILD)) MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  int width = r.right - r.left, height = r.bottom - r.top;
  if (r.left == FLeft && r.top == FTop && width == FWidth && height == FHeight) return;
  bool resized = width != FWidth || height != FHeight;
  FLeft = r.left;
  FTop = r.top;
  FWidth = width;
  FHeight = height;
  UpdateAnchorRules();
  RequestAlign();
  if (resized) {
    Realign();
    Resize();
  }
}

void TWinControl::SetParent(TWinControl* value) { inherited::SetParent(value); }

// Showing means visible through the whole chain of parents. At the top, the window must also exist
// and be visible on screen.
bool TWinControl::IsShowing() const {
  if (FParent) return FVisible && FParent->IsShowing();
  return FVisible && FHandle && IsWindowVisible(FHandle);
}

// Acts only on controls that have a parent. A visible control gets its window when the parent has
// one, and is shown without activation; an invisible control's window is hidden. Top-level
// controls are left alone.
void TWinControl::UpdateShowing() {
  if (!FParent) return;
  if (FVisible) {
    if (FParent->FHandle) {
      HandleNeeded();
      ShowWindow(FHandle, SW_SHOWNA);
    }
  } else if (FHandle) {
    ShowWindow(FHandle, SW_HIDE);
  }
}

// ---- look ----------------------------------------------------------------------------------------

void TWinControl::SetDoubleBuffered(bool value) {
  if (value == FDoubleBuffered) return;
  FDoubleBuffered = value;
  // Repaints so that WMPaint takes the other path.
  Invalidate();
}

void TWinControl::SetParentBackground(bool value) {
  if (value == ParentBackground()) return;
  if (value) FControlStyle.Include(csParentBackground);
  else FControlStyle.Exclude(csParentBackground);
  Invalidate();
}

// Any explicit assignment, even of the current value, stops the control following its parent's
// setting. A real change notifies the children and reframes the window.
void TWinControl::SetCtl3D(bool value) {
  if (value == FCtl3D) {
    FParentCtl3D = false;
    return;
  }
  FCtl3D = value;
  FParentCtl3D = false;
  Perform(CM_CTL3DCHANGED);
}

void TWinControl::SetParentCtl3D(bool value) {
  if (value == FParentCtl3D) return;
  FParentCtl3D = value;
  // Turning it on copies the parent's value at once, except while reading, when Loaded does it.
  // Turning it off keeps the current value.
  if (FParent && value && !ComponentState().Contains(csReading)) Perform(CM_PARENTCTL3DCHANGED);
}

// The ring is part of the window's frame: the client area is measured again and the children
// realigned inside it.
void TWinControl::SetBorderWidth(int value) {
  // Negative widths become 0. SWP_FRAMECHANGED makes the system send WM_NCCALCSIZE, where the ring
  // is taken off the client area.
  value = std::max(value, 0);
  if (value == FBorderWidth) return;
  FBorderWidth = value;
  if (FHandle)
    SetWindowPos(FHandle, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  Realign();
  Invalidate();
}

void TWinControl::Invalidate() {
  // The background is erased only for controls not marked csOpaque.
  if (FHandle) InvalidateRect(FHandle, nullptr, !FControlStyle.Contains(csOpaque));
}

void TWinControl::Update() {
  if (FHandle) UpdateWindow(FHandle);
}

void TWinControl::Repaint() {
  Invalidate();
  // Invalidate and then UpdateWindow, so the paint happens at once rather than on a later message.
  Update();
}

void TWinControl::FontChanged() { inherited::FontChanged(); }

// Alignment is held off while children stream in and the tab list is rebuilt from their read
// positions. The level comes back on both paths, which runs any deferred alignment.
void TWinControl::ReadState(TReader* reader) {
  DisableAlign();
  try {
    inherited::ReadState(reader);
    FixupTabList();
  } catch (...) {
    EnableAlign();
    throw;
  }
  EnableAlign();
}

// Children read from a form file take the tab positions they were read with; a position
// outside the list (or none) keeps the child's place after those that have one.
void TWinControl::FixupTabList() {
  // Example: children A, B, C read with tab orders 1, 1, -1. A takes slot 1; B (slot already
  // taken) and C go to rest; the empty slots 0 and 2 are filled from rest in order, giving B, A,
  // C. Every child's read order is reset to -1.
  size_t count = FTabList.size();
  std::vector<TWinControl*> ordered(count, nullptr);
  std::vector<TWinControl*> rest;
  for (TWinControl* child : FTabList) {
    int wanted = child->FReadTabOrder;
    child->FReadTabOrder = -1;
    if (wanted >= 0 && static_cast<size_t>(wanted) < count && !ordered[static_cast<size_t>(wanted)])
      ordered[static_cast<size_t>(wanted)] = child;
    else
      rest.push_back(child);
  }
  auto next = rest.begin();
  for (auto& slot : ordered)
    if (!slot) slot = *next++;
  FTabList = std::move(ordered);
}

// After streaming, the parent's 3D setting is taken when ParentCtl3D is set, and the deferred
// alignment runs.
void TWinControl::Loaded() {
  inherited::Loaded();
  if (FParent && FParentCtl3D) Perform(CM_PARENTCTL3DCHANGED);
  Realign();
}

// ---- painting ------------------------------------------------------------------------------------

void TWinControl::WMPaint(TWMPaint& m) {
  // The direct path, taken when not double buffered or when a DC is supplied (which includes the
  // inner call below). With no custom paint and no window-less children, the class procedure
  // paints. Otherwise PaintHandler paints both the window and the children.
  if (!FDoubleBuffered || m.DC) {
    if (!FControlState.Contains(csCustomPaint) && FControls.empty()) {
      DefaultHandler(m.Message);
      return;
    }
    PaintHandler(m);
    return;
  }
  // Double-buffered: paint into a bitmap (erasing it first, with the buffer in both wParam
  // and lParam) and copy it out in one go.
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(FHandle, &ps);
  RECT client{};
  GetClientRect(FHandle, &client);
  {
    platform::OwnedDc memoryDc(CreateCompatibleDC(dc));
    // The bitmap is sized to the client area. The guards are released in reverse order at the end
    // of the block, before EndPaint: the bitmap is deselected, then it and the memory DC are
    // freed.
    platform::OwnedGdiObject<HBITMAP> bitmap(CreateCompatibleBitmap(dc, client.right, client.bottom));
    HDC memory = memoryDc.get();
    platform::SelectedObject selected(memory, bitmap.get());
    // wParam equal to lParam is the mark WMEraseBkgnd looks for. The system's own WM_ERASEBKGND
    // for a double-buffered control has them different and so is not painted.
    Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(memory), reinterpret_cast<LPARAM>(memory));
    TMessage inner{WM_PAINT, reinterpret_cast<WPARAM>(memory), 0, 0};
    TWMPaint view(inner);
    WMPaint(view);
    BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
  }
  EndPaint(FHandle, &ps);
}

// Uses the supplied DC, or begins a paint when there is none. The window's own painting runs
// inside a saved DC state, so the window-less children are drawn on the restored DC on top of it.
void TWinControl::PaintHandler(TWMPaint& m) {
  PAINTSTRUCT ps{};
  HDC dc = m.DC ? m.DC : BeginPaint(FHandle, &ps);
  {
    platform::SavedDcState saved(dc);
    PaintWindow(dc);
  }
  PaintControls(dc, nullptr);
  if (!m.DC) EndPaint(FHandle, &ps);
}

// A standard control paints itself into the DC; our own windows have nothing to paint here.
void TWinControl::PaintWindow(HDC dc) {
  // The DC goes in wParam, and the class's own procedure is asked to paint into it.
  if (!FDefWndProc || FDefWndProc == &DefWindowProcA) return;
  TMessage m{WM_PAINT, reinterpret_cast<WPARAM>(dc), 0, 0};
  DefaultHandler(m);
}

void TWinControl::WMEraseBkgnd(TWMEraseBkgnd& m) {
  // Fills the client area with the control's colour, except for the system's erase of a
  // double-buffered control, which is skipped. Result 1 marks the background as erased in both
  // cases.
  if (!FDoubleBuffered || m.Message.WParam == static_cast<WPARAM>(m.Message.LParam)) {
    RECT r{};
    GetClientRect(FHandle, &r);
    FBrush->SetColor(FColor);
    FillRect(m.DC, &r, FBrush->Handle());
  }
  m.SetResult(1);
}

void TWinControl::WMSize(TWMSize& m) {
  // Default handling runs first; then the control's bounds follow the window. WMMove and
  // WMWindowPosChanged do the same.
  DefaultHandler(m.Message);
  UpdateBoundsFromWindow();
}

void TWinControl::WMMove(TMessage& m) {
  DefaultHandler(m);
  UpdateBoundsFromWindow();
}

void TWinControl::WMWindowPosChanged(TWMWindowPosMsg& m) {
  DefaultHandler(m.Message);
  UpdateBoundsFromWindow();
}

// ---- focus ---------------------------------------------------------------------------------------

int TWinControl::TabOrder() const {
  // Position in the parent's tab list; -1 without a parent or when the control is not in that
  // list.
  if (!FParent) return -1;
  auto& list = FParent->FTabList;
  auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

// While reading, the value is only stored for FixupTabList. Otherwise the control moves within its
// parent's list, and a value out of range (negative or past the end) puts it last. Example: with
// list A, B, C, D, setting B to 10 removes it (3 left) and inserts it at 3, giving A, C, D, B.
void TWinControl::SetTabOrder(int value) {
  if (FControlState.Contains(csReadingState)) {
    FReadTabOrder = value;
    return;
  }
  if (!FParent) return;
  auto& list = FParent->FTabList;
  auto it = std::find(list.begin(), list.end(), this);
  if (it == list.end()) return;
  list.erase(it);
  int count = static_cast<int>(list.size());
  if (value < 0 || value > count) value = count;
  list.insert(list.begin() + value, this);
}

void TWinControl::SetTabStop(bool value) {
  if (value == FTabStop) return;
  FTabStop = value;
  // Keeps the window's WS_TABSTOP bit in step without recreating the window, then sends the
  // notification.
  if (FHandle) {
    LONG_PTR style = GetWindowLongPtrA(FHandle, GWL_STYLE);
    SetWindowLongPtrA(FHandle, GWL_STYLE, value ? (style | WS_TABSTOP) : (style & ~static_cast<LONG_PTR>(WS_TABSTOP)));
  }
  Perform(CM_TABSTOPCHANGED);
}

// Depth first: each child, followed by its own tab list, so nested controls come right after their
// container.
void TWinControl::GetTabOrderList(std::vector<TWinControl*>& list) {
  for (TWinControl* c : FTabList) {
    list.push_back(c);
    c->GetTabOrderList(list);
  }
}

// Cycles through the flattened tab list from current, wrapping round, and returns the first
// control other than current that can focus, has a tab stop when checkTabStop, and is a direct
// child when checkParent. If current is not in the list, going forward tries index 0 first and
// going backward tries the last entry first. Null when a full cycle finds nothing.
TWinControl* TWinControl::FindNextControl(TWinControl* current, bool goForward, bool checkTabStop, bool checkParent) {
  std::vector<TWinControl*> list;
  GetTabOrderList(list);
  int count = static_cast<int>(list.size());
  if (count == 0) return nullptr;
  auto it = std::find(list.begin(), list.end(), current);
  int start = it == list.end() ? (goForward ? count - 1 : 0) : static_cast<int>(it - list.begin());
  int i = start;
  do {
    i = goForward ? (i + 1) % count : (i + count - 1) % count;
    TWinControl* c = list[static_cast<size_t>(i)];
    if (c != current && c->CanFocus() && (c->FTabStop || !checkTabStop) && (!checkParent || c->FParent == this))
      return c;
  } while (i != start);
  return nullptr;
}

void TWinControl::SelectNext(TWinControl* current, bool goForward, bool checkTabStop) {
  // With tab stops checked, any descendant may be chosen; without them, only direct children.
  if (TWinControl* next = FindNextControl(current, goForward, checkTabStop, !checkTabStop)) next->SetFocus();
}

// Needs a parent form, and this control and every parent below the form must be visible and
// enabled. The form's own state is not checked here.
bool TWinControl::CanFocus() {
  TCustomForm* form = GetParentForm(this);
  if (!form) return false;
  for (TControl* c = this; c && c != form; c = c->FParent)
    if (!c->FVisible || !c->FEnabled) return false;
  return true;
}

bool TWinControl::Focused() { return FHandle && GetFocus() == FHandle; }

// Inside a form, the form does the focusing. A control that is its own form, or has none, defers
// to its parent. At the top, the native focus goes to this control's window, which is created if
// needed.
void TWinControl::SetFocus() {
  if (TCustomForm* form = GetParentForm(this); form && form != this) {
    form->FocusControl(this);
  } else if (FParent) {
    FParent->SetFocus();
  } else {
    ::SetFocus(Handle());
  }
}

void TWinControl::WMSetFocus(TWMFocus& m) { DefaultHandler(m.Message); }
void TWinControl::WMKillFocus(TWMFocus& m) { DefaultHandler(m.Message); }

void TWinControl::CMEnter(TMessage&) {
  if (OnEnter) OnEnter(this);
}

void TWinControl::CMExit(TMessage&) {
  if (OnExit) OnExit(this);
}

// Passed to the children with Broadcast, so it stops at the first child that sets a result.
void TWinControl::CMFocusChanged(TCMFocusChanged& m) { Broadcast(m.Message); }

// ---- keys ------------------------------------------------------------------------------------------

bool TWinControl::DoKeyDown(TWMKey& m) {
  // A form with KeyPreview sees the key first and can consume it. KeyDown may then change the key
  // or zero it, and the new value is written back into the message. The return value is true when
  // the key is consumed, so, for example, an OnKeyDown that sets the key to 0 makes WMKeyDown skip
  // DefaultHandler.
  TCustomForm* form = GetParentForm(this);
  if (form && form != this && form->KeyPreview() && form->DoKeyDown(m)) return true;
  WORD key = m.CharCode;
  KeyDown(key, KeyDataToShiftState(m.KeyData));
  m.CharCode = key;
  m.Message.WParam = key;
  return key == 0;
}

bool TWinControl::DoKeyUp(TWMKey& m) {
  TCustomForm* form = GetParentForm(this);
  if (form && form != this && form->KeyPreview() && form->DoKeyUp(m)) return true;
  WORD key = m.CharCode;
  KeyUp(key, KeyDataToShiftState(m.KeyData));
  m.CharCode = key;
  m.Message.WParam = key;
  return key == 0;
}

bool TWinControl::DoKeyPress(TWMKey& m) {
  TCustomForm* form = GetParentForm(this);
  if (form && form != this && form->KeyPreview() && form->DoKeyPress(m)) return true;
  // The character is narrowed to char16_t for the event and written back, so a handler can replace
  // or cancel the typed character.
  char16_t key = static_cast<char16_t>(m.CharCode);
  KeyPress(key);
  m.CharCode = key;
  m.Message.WParam = key;
  return key == 0;
}

void TWinControl::KeyDown(WORD& key, TShiftState shift) {
  if (OnKeyDown) OnKeyDown(this, key, shift);
}

void TWinControl::KeyUp(WORD& key, TShiftState shift) {
  if (OnKeyUp) OnKeyUp(this, key, shift);
}

void TWinControl::KeyPress(char16_t& key) {
  if (OnKeyPress) OnKeyPress(this, key);
}

void TWinControl::WMKeyDown(TWMKey& m) {
  if (!DoKeyDown(m)) DefaultHandler(m.Message);
}

void TWinControl::WMSysKeyDown(TWMKey& m) {
  if (!DoKeyDown(m)) DefaultHandler(m.Message);
}

void TWinControl::WMKeyUp(TWMKey& m) {
  if (!DoKeyUp(m)) DefaultHandler(m.Message);
}

void TWinControl::WMChar(TWMKey& m) {
  if (!DoKeyPress(m)) DefaultHandler(m.Message);
}

// Before a key reaches the focused control: its menus' shortcuts, then the dialog keys (Tab,
// arrows, Enter, Esc) that the control does not want go to the form as CM_DIALOGKEY.
void TWinControl::CNKeyDown(TWMKey& m) {
  // Result 1 means handled. It is set first, so every early return keeps it, and reaching the end
  // resets it to 0 so the key goes on to the control. The order of checks: popup-menu shortcuts
  // from this control up through its parents, the form's shortcuts, then the dialog keys, for
  // CN_KEYDOWN only.
  m.SetResult(1);
  if (!ComponentState().Contains(csDesigning)) {
    for (TControl* c = this; c; c = c->FParent)
      if (c->FPopupMenu && c->FPopupMenu->IsShortCut(m)) return;
    TCustomForm* form = GetParentForm(this);
    if (form && form->IsShortCut(m)) return;
    if (m.Msg == CN_KEYDOWN) {
      LRESULT mask = 0;
      switch (m.CharCode) {
        case VK_TAB: mask = DLGC_WANTTAB; break;
        case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN: mask = DLGC_WANTARROWS; break;
        case VK_RETURN: case VK_ESCAPE: case VK_CANCEL: mask = DLGC_WANTALLKEYS; break;
        default: break;
      }
      // A dialog key goes to the form only when the control refuses it both through
      // CM_WANTSPECIALKEY and through WM_GETDLGCODE's bit for that key. It counts as handled only
      // when the form's CM_DIALOGKEY returns non-zero. Example: Tab in a control without
      // DLGC_WANTTAB becomes CM_DIALOGKEY on the form.
      if (mask && Perform(CM_WANTSPECIALKEY, m.CharCode, m.KeyData) == 0 && (Perform(WM_GETDLGCODE) & mask) == 0 &&
          form && form->Perform(CM_DIALOGKEY, m.CharCode, m.KeyData) != 0) {
        // The focus moved by the keyboard: the form's controls show their focus marks from now
        // on (they are hidden from a mouse user until then).
        if (mask != DLGC_WANTALLKEYS && form->HandleAllocated())
          form->Perform(WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
        return;
      }
    }
  }
  m.SetResult(0);
}

// Key-up messages are never taken here.
void TWinControl::CNKeyUp(TWMKey& m) { m.SetResult(0); }

void TWinControl::CNChar(TWMKey& m) {
  m.SetResult(1);
  if (!ComponentState().Contains(csDesigning)) {
    TCustomForm* form = GetParentForm(this);
    // Characters the control does not want (no DLGC_WANTCHARS) are offered to the form as
    // CM_DIALOGCHAR; a non-zero answer consumes them.
    if ((Perform(WM_GETDLGCODE) & DLGC_WANTCHARS) == 0 && form &&
        form->Perform(CM_DIALOGCHAR, m.CharCode, m.KeyData) != 0)
      return;
  }
  m.SetResult(0);
}

// Both go down to the children until one sets a result.
void TWinControl::CMDialogKey(TWMKey& m) { Broadcast(m.Message); }
void TWinControl::CMDialogChar(TWMKey& m) { Broadcast(m.Message); }

// ---- notifications from child windows ------------------------------------------------------------

void TWinControl::WMCommand(TWMCommand& m) {
  // A command from a child window (non-zero control handle) that belongs to another control is
  // reflected to it as CN_COMMAND with the original parameters, and its result is returned.
  // Commands without a control go to the default handler.
  if (m.Ctl) {
    if (TWinControl* child = FindControl(m.Ctl); child && child != this) {
      m.SetResult(child->Perform(CN_COMMAND, m.Message.WParam, m.Message.LParam));
      return;
    }
  }
  DefaultHandler(m.Message);
}

void TWinControl::WMNotify(TWMNotify& m) {
  if (m.NMHdr) {
    // The sending window named in the NMHDR decides the target; its control gets CN_NOTIFY and its
    // result is returned.
    if (TWinControl* child = FindControl(m.NMHdr->hwndFrom); child && child != this) {
      m.SetResult(child->Perform(CN_NOTIFY, m.Message.WParam, m.Message.LParam));
      return;
    }
  }
  DefaultHandler(m.Message);
}

// WM_HSCROLL / WM_VSCROLL from a scroll bar control: reflected to it.
void TWinControl::WMCtlColor(TMessage& m) {
  if (TWinControl* child = FindControl(reinterpret_cast<HWND>(m.LParam)); child && child != this) {
    m.Result = child->Perform(CN_BASE + m.Msg, m.WParam, m.LParam);
    return;
  }
  DefaultHandler(m);
}

// Owner-drawn items name their control by its id.
void TWinControl::WMDrawItem(TMessage& m) {
  for (TWinControl* child : FWinControls) {
    // The child is found by matching its window id against wParam; an id of 0 never matches and
    // goes to the default handler.
    if (child->FHandle && static_cast<WPARAM>(GetWindowLongPtrA(child->FHandle, GWL_ID)) == m.WParam && m.WParam != 0) {
      m.Result = child->Perform(CN_BASE + m.Msg, m.WParam, m.LParam);
      return;
    }
  }
  DefaultHandler(m);
}

// The cursor of the control under the pointer (the screen's cursor overrides them all).
void TWinControl::WMSetCursor(TMessage& m) {
  // Applies only to the client area of this window itself. A screen cursor other than crDefault
  // wins over everything; otherwise the child under the pointer decides, or this control when the
  // child has no cursor of its own. If the result is crDefault, the default handler decides;
  // setting a cursor returns 1 to stop further processing.
  if (reinterpret_cast<HWND>(m.WParam) == FHandle && LOWORD(m.LParam) == HTCLIENT) {
    TCursor cursor = Screen->Cursor();
    if (cursor == crDefault) {
      POINT p{};
      GetCursorPos(&p);
      ::ScreenToClient(FHandle, &p);
      TControl* c = ControlAtPos(TPoint(p), false);
      cursor = (c && c->FCursor != crDefault) ? c->FCursor : FCursor;
    }
    if (cursor != crDefault) {
      ::SetCursor(Screen->Cursors(cursor));
      m.Result = 1;
      return;
    }
  }
  DefaultHandler(m);
}

void TWinControl::WMMouseLeave(TMessage& m) {
  FMouseInClient = false;
  TControl* over = GetMouseControl();
  // The mouse control is cleared only when it is this control or one of its window-less children;
  // a windowed child tracks its own leave.
  if (over && (over == this || (over->FParent == this && !dynamic_cast<TWinControl*>(over)))) SetMouseControl(nullptr);
  DefaultHandler(m);
}

void TWinControl::WMNCCalcSize(TMessage& m) {
  DefaultHandler(m);
  if (FBorderWidth <= 0 || !m.LParam) return;
  // With wParam set, the rectangle is the first one in NCCALCSIZE_PARAMS. The ring is cut from
  // every side without letting the rectangle turn inside out. Example: client (0,0,100,50) with
  // BorderWidth 5 becomes (5,5,95,45).
  RECT* r = m.WParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(m.LParam)->rgrc[0] : reinterpret_cast<RECT*>(m.LParam);
  r->left += FBorderWidth;
  r->top += FBorderWidth;
  r->right = std::max(r->left, r->right - FBorderWidth);
  r->bottom = std::max(r->top, r->bottom - FBorderWidth);
}

// The border ring shows the control's colour, inside whatever frame the window has.
void TWinControl::WMNCPaint(TMessage& m) {
  DefaultHandler(m);
  if (FBorderWidth <= 0 || !FHandle) return;
  HDC dc = GetWindowDC(FHandle);
  if (!dc) return;
  RECT window{}, client{};
  GetWindowRect(FHandle, &window);
  GetClientRect(FHandle, &client);
  POINT origin{0, 0};
  ::ClientToScreen(FHandle, &origin);
  // The client origin is measured relative to the window rectangle. The ring around the client
  // area is filled with the control's brush, with the client area clipped out so only the ring is
  // painted, and the window DC is released afterwards.
  const int clientLeft = origin.x - window.left, clientTop = origin.y - window.top;
  RECT ring{clientLeft - FBorderWidth, clientTop - FBorderWidth, clientLeft + client.right + FBorderWidth,
            clientTop + client.bottom + FBorderWidth};
  ExcludeClipRect(dc, clientLeft, clientTop, clientLeft + client.right, clientTop + client.bottom);
  FillRect(dc, &ring, FBrush->Handle());
  ReleaseDC(FHandle, dc);
}

void TWinControl::WMNCDestroy(TMessage& m) {
  DefaultHandler(m);
  // The binding is dropped after the default handling, so the control no longer names a dead
  // window.
  if (FHandle) RemovePropA(FHandle, kControlProperty);
  FHandle = nullptr;
}

// ---- control messages -------------------------------------------------------------------------------

void TWinControl::CMEnabledChanged(TMessage& m) {
  // A disabled control first gives up focus (DefocusControl with false). The window's enabled
  // state then follows FEnabled, except at design time.
  if (!FEnabled) {
    if (TCustomForm* form = GetParentForm(this); form && form != this) form->DefocusControl(this, false);
  }
  if (FHandle && !ComponentState().Contains(csDesigning)) EnableWindow(FHandle, FEnabled);
  inherited::CMEnabledChanged(m);
}

void TWinControl::CMVisibleChanged(TMessage& m) {
  // A hidden control gives up focus before its window is hidden.
  if (!FVisible) {
    if (TCustomForm* form = GetParentForm(this); form && form != this) form->DefocusControl(this, false);
  }
  UpdateShowing();
  inherited::CMVisibleChanged(m);
}

void TWinControl::CMColorChanged(TMessage& m) {
  // The brush follows the colour, so erasing and the border ring use it; the children are told the
  // parent's colour changed.
  FBrush->SetColor(FColor);
  NotifyControls(CM_PARENTCOLORCHANGED);
  inherited::CMColorChanged(m);
}

void TWinControl::CMFontChanged(TMessage& m) {
  // Standard controls get the new font with redraw (lParam 1) before the children are told.
  if (FHandle && FDefWndProc != &DefWindowProcA) Perform(WM_SETFONT, reinterpret_cast<WPARAM>(FFont->Handle()), 1);
  NotifyControls(CM_PARENTFONTCHANGED);
  inherited::CMFontChanged(m);
}

void TWinControl::CMShowHintChanged(TMessage& m) {
  NotifyControls(CM_PARENTSHOWHINTCHANGED);
  inherited::CMShowHintChanged(m);
}

void TWinControl::CMSysColorChange(TMessage& m) {
  // Broadcast stops at the first child that sets a result.
  Broadcast(m);
  inherited::CMSysColorChange(m);
}

void TWinControl::CMInvalidate(TMessage& m) { inherited::CMInvalidate(m); }

void TWinControl::CMBiDiModeChanged(TMessage& m) {
  NotifyControls(CM_PARENTBIDIMODECHANGED);
  inherited::CMBiDiModeChanged(m);
}

void TWinControl::CMCtl3DChanged(TMessage&) {
  NotifyControls(CM_PARENTCTL3DCHANGED);
  // Reframes the window so the system recalculates and repaints the non-client area.
  if (FHandle) SetWindowPos(FHandle, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  Invalidate();
}

void TWinControl::CMParentCtl3DChanged(TMessage&) {
  if (FParentCtl3D && FParent) {
    // SetCtl3D clears FParentCtl3D, so the flag is set back to keep following the parent.
    SetCtl3D(FParent->Ctl3D());
    FParentCtl3D = true;
  }
}

void TWinControl::CMControlChange(TCMControlChange&) {}
void TWinControl::CMControlListChange(TCMControlChange&) {}

// ---- full screen ---------------------------------------------------------------------------------

namespace {
// Window class name of the host popup, registered on the first Enter that needs it.
constexpr char kFullScreenClass[] = "TFullScreenHost";
}  // namespace

// Destroys the host window if one remains.
TFullScreenHost::~TFullScreenHost() { Release(); }

// Does nothing for a null or dead view. The host popup is created once and reused. The view is
// moved into the host, the host is maximised and then stretched topmost over the view's monitor,
// and the view fills the host's client area and takes the focus.
void TFullScreenHost::Enter(HWND view, const AnsiString& title) {
  if (!view || !IsWindow(view)) return;
  if (!FWindow) {
    WNDCLASSA cls{};
    if (!GetClassInfoA(nullptr, kFullScreenClass, &cls)) {
      cls = WNDCLASSA{};
      cls.lpfnWndProc = &DefWindowProcA;
      cls.lpszClassName = kFullScreenClass;
      cls.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
      if (!RegisterClassA(&cls)) throw EInvalidOperation("Cannot register the full-screen window class");
    }
    // Made on the view's monitor, so that maximising picks that monitor.
    RECT at{};
    GetWindowRect(view, &at);
    // WS_EX_TOOLWINDOW keeps the host off the taskbar, and the size is at least 1 by 1 even for a
    // collapsed view.
    FWindow = CreateWindowExA(WS_EX_TOOLWINDOW, kFullScreenClass, title.c_str(), WS_POPUP, at.left, at.top,
                              std::max<int>(1, at.right - at.left), std::max<int>(1, at.bottom - at.top), nullptr,
                              nullptr, nullptr, nullptr);
    if (!FWindow) throw EInvalidOperation("Cannot create the full-screen window");
  }
  // The host's style is saved so Leave can put it back.
  FSavedStyle = GetWindowLongA(FWindow, GWL_STYLE);
  SetWindowLongA(FWindow, GWL_STYLE,
                 static_cast<LONG>((static_cast<DWORD>(FSavedStyle) | WS_POPUP | WS_CLIPCHILDREN) & ~(WS_CHILD | WS_BORDER)));
  SetParent(view, FWindow);
  ShowWindow(FWindow, SW_MAXIMIZE);
  // Without a caption the whole monitor is the window's, taskbar included.
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  // rcMonitor is the monitor's full rectangle, not its work area. If the lookup fails, the primary
  // screen's size is used instead.
  if (GetMonitorInfoA(MonitorFromWindow(FWindow, MONITOR_DEFAULTTONEAREST), &monitor)) area = monitor.rcMonitor;
  SetWindowPos(FWindow, HWND_TOPMOST, area.left, area.top, area.right - area.left, area.bottom - area.top,
               SWP_NOACTIVATE | SWP_NOOWNERZORDER);
  ShowWindow(view, SW_MAXIMIZE);
  RECT client{};
  GetClientRect(FWindow, &client);
  SetWindowPos(view, nullptr, 0, 0, client.right, client.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
  ::SetFocus(view);
}

// Puts the host back to a normal, non-topmost window, then returns a live view to parent at
// bounds, hides the host and destroys it. Without a host window nothing happens, so the view stays
// where it is.
void TFullScreenHost::Leave(HWND view, HWND parent, const TRect& bounds) {
  if (!FWindow) return;
  ShowWindow(FWindow, SW_RESTORE);
  SetWindowLongA(FWindow, GWL_STYLE, FSavedStyle);
  SetWindowPos(FWindow, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
  if (view && IsWindow(view)) {
    SetParent(view, parent);
    ShowWindow(view, SW_RESTORE);
    SetWindowPos(view, nullptr, bounds.Left, bounds.Top, bounds.Width(), bounds.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
  }
  ShowWindow(FWindow, SW_HIDE);
  if (view && IsWindow(view)) ::SetFocus(view);
  Release();
}

// FWindow is cleared either way, so a second call does nothing.
void TFullScreenHost::Release() {
  if (FWindow && IsWindow(FWindow)) DestroyWindow(FWindow);
  FWindow = nullptr;
}
