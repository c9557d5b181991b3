/*
 * The process-wide Application and Screen objects come into being on first use through their
 * reference objects, and DoneApplication deletes both. TApplication owns a hidden popup window.
 * Its window procedure handles wake-ups for calls handed over from other threads, activation, hint
 * timers and menu commands. Run repeats HandleMessage, which either dispatches one queued message
 * (after the hint and key filters) or idles. Idling updates stale actions, runs the handed-over
 * calls and waits for the next message. Exceptions from the loop and the window procedure go to
 * HandleException. Hints use two timers on the application window: one to show a hint and one to
 * hide it.
 */
#include "vcl/Application.h"

#include <cstdio>

#include "platform/user/Icons.h"
#include "platform/user/MessageBox.h"

#include "vcl/Action.h"
#include "vcl/HintWindow.h"
#include "vcl/Icon.h"
#include "vcl/Menu.h"
#include "vcl/Screen.h"
#include "vcl/Thread.h"

namespace {

// These start out null, are created by the reference operators, and are reset to null by
// DoneApplication, so the next use builds fresh objects.
TApplication* g_application = nullptr;
TScreen* g_screen = nullptr;
// The WParam of WM_TIMER on the application window tells the two hint timers apart.
constexpr UINT_PTR kHintShowTimer = 1;
constexpr UINT_PTR kHintHideTimer = 2;

}  // namespace

const TApplicationRef Application{};
const TScreenRef Screen{};

TApplication* TApplicationRef::operator->() const {
  if (!g_application) g_application = new TApplication(nullptr);
  return g_application;
}
TApplicationRef::operator TApplication*() const { return operator->(); }

TScreen* TScreenRef::operator->() const {
  if (!g_screen) g_screen = new TScreen(nullptr);
  return g_screen;
}
TScreenRef::operator TScreen*() const { return operator->(); }

void DoneApplication() {
  delete g_application;
  g_application = nullptr;
  delete g_screen;
  g_screen = nullptr;
}

// ---- TApplication -----------------------------------------------------------------------------------

TApplication::TApplication(TComponent* owner) : TComponent(owner) {
  FIcon = std::make_unique<TIcon>();
  // The program's own icon, when the executable carries one.
  if (HICON icon = LoadIconW(nullptr, u"MAINICON")) FIcon->SetHandle(icon);
  FIcon->SetOnChange([this](TObject*) { IconChanged(); });
  CreateHandle();
  HWND handle = FHandle;
  // The handle is captured by value, so a wake-up posts WM_NULL without touching the object.
  // WndProc answers WM_NULL by running the handed-over calls.
  WakeMainThread = [handle] { PostMessageA(handle, WM_NULL, 0, 0); };
  ApplicationHandleException = [](TObject* sender, std::exception_ptr error) {
    Application->HandleException(sender, std::move(error));
  };
}

TApplication::~TApplication() {
  Destroying();
  CancelHint();
  // The hint window goes first: each form freed next cancels the hint on its way out.
  delete FHintWindow;
  FHintWindow = nullptr;
  DestroyComponents();  // the forms, while the application still answers them
  // The callbacks are cleared before the window goes, so no later wake-up posts to a destroyed
  // handle.
  WakeMainThread = nullptr;
  ApplicationHandleException = nullptr;
  if (FHandle) {
    DestroyWindow(FHandle);
    FHandle = nullptr;
  }
}

void TApplication::CreateHandle() {
  WNDCLASSA existing{};
  // The class is registered once per process, and an application created after DoneApplication
  // reuses it.
  if (!GetClassInfoA(nullptr, "TApplication", &existing)) {
    WNDCLASSA cls{};
    cls.lpfnWndProc = &TApplication::AppWndProc;
    cls.lpszClassName = "TApplication";
    cls.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    if (!RegisterClassA(&cls)) throw EInvalidOperation("Cannot register the application window class");
  }
  // The window is a zero-size popup. Here it serves as the target for posted messages and timers
  // and as the fallback owner for message boxes.
  FHandle = CreateWindowExA(0, "TApplication", FTitle.c_str(),
                            WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX, 0, 0, 0, 0,
                            nullptr, nullptr, nullptr, nullptr);
  if (!FHandle) throw EInvalidOperation("Cannot create the application window");
  SendMessageA(FHandle, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(GetIconHandle()));
}

HWND TApplication::Handle() { return FHandle; }

void TApplication::SetIcon(TIcon* value) { FIcon->Assign(value); }

HICON TApplication::GetIconHandle() {
  HICON icon = FIcon->Handle();
  return icon ? icon : LoadIconW(nullptr, IDI_APPLICATION);
}

// The application window shows the new icon, and so does every form without one.
void TApplication::IconChanged() {
  if (FHandle) SendMessageA(FHandle, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(GetIconHandle()));
  if (!g_screen) return;
  // A form receives the icon only if it has a window, has no icon of its own and is not a dialog.
  for (int i = 0; i < g_screen->FormCount(); ++i) {
    TCustomForm* form = g_screen->Forms(i);
    if (form->HandleAllocated() && form->Icon()->Empty() && form->BorderStyle() != bsDialog)
      SendMessageA(form->Handle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(GetIconHandle()));
  }
}

void TApplication::SetTitle(const AnsiString& value) {
  FTitle = value;
  if (FHandle) SetWindowTextA(FHandle, value.c_str());
}

LRESULT TApplication::AppWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Messages for any other window of this class, or arriving after the application is gone, get
  // default handling. Exceptions are handled here and never pass back into the window manager.
  if (!g_application || g_application->FHandle != hwnd) return DefWindowProcA(hwnd, msg, wParam, lParam);
  TMessage m{msg, wParam, lParam, 0};
  try {
    g_application->WndProc(m);
  } catch (...) {
    g_application->HandleException(g_application);
  }
  return m.Result;
}

void TApplication::WndProc(TMessage& m) {
  // Hooks are asked newest first. A hook that returns true consumes the message, which then gets
  // no default handling.
  for (auto it = FWindowHooks.rbegin(); it != FWindowHooks.rend(); ++it)
    if ((**it)(m)) return;
  switch (m.Msg) {
    case WM_NULL:
      // The calls handed over may change what the actions show.
      if (CheckSynchronize()) FActionsStale = true;
      return;
    case WM_CLOSE:
      if (FMainForm) FMainForm->Close();
      return;
    case WM_COMMAND:
      // Popup menus tracked without a form send their choice here.
      if (!m.LParam && HIWORD(m.WParam) <= 1 && DispatchPopupCommand(LOWORD(m.WParam))) {
        m.Result = 0;
        return;
      }
      m.Result = DefWindowProcA(FHandle, m.Msg, m.WParam, m.LParam);
      return;
    case WM_TIMER:
      HintTimerExpired(m.WParam);
      return;
    case WM_ACTIVATEAPP: {
      const bool active = m.WParam != 0;
      m.Result = 0;
      // Repeated activation messages in the same state change nothing and fire no events.
      if (active == FActive) return;
      FActive = active;
      // Forms freed with the application move the activation: nobody is told any more.
      if (ComponentState().Contains(csDestroying)) return;
      if (active) {
        if (OnActivate) OnActivate(this);
      } else {
        CancelHint();
        if (OnDeactivate) OnDeactivate(this);
      }
      // Posted, so that a nested loop (a drop-down's) sees it in its queue.
      PostMessageA(FHandle, active ? CM_ACTIVATE : CM_DEACTIVATE, 0, 0);
      return;
    }
    case CM_ACTIVATE:
    case CM_DEACTIVATE:
      m.Result = 0;
      return;
    case WM_SYSCOLORCHANGE:
      // The forms with windows hear of it themselves; the others are told from here.
      for (int i = 0; i < Screen->FormCount(); ++i) {
        TCustomForm* form = Screen->Forms(i);
        // Forms without windows get CM_SYSCOLORCHANGE performed directly.
        if (!form->HandleAllocated()) form->Perform(CM_SYSCOLORCHANGE);
      }
      m.Result = 0;
      return;
    default:
      m.Result = DefWindowProcA(FHandle, m.Msg, m.WParam, m.LParam);
      return;
  }
}

void TApplication::HookMainWindow(const TWindowHook* hook) {
  // A null hook or one already in the list is ignored. Unhooking removes every entry equal to the
  // pointer.
  if (hook && std::find(FWindowHooks.begin(), FWindowHooks.end(), hook) == FWindowHooks.end())
    FWindowHooks.push_back(hook);
}

void TApplication::UnhookMainWindow(const TWindowHook* hook) { std::erase(FWindowHooks, hook); }

// ---- the loop -----------------------------------------------------------------------------------------

void TApplication::Run() {
  FRunning = true;
  // The guard clears FRunning on every way out, including the early return and exceptions.
  struct Stop {
    bool& running;
    ~Stop() { running = false; }
  } stop{FRunning};
  if (!FMainForm) return;
  if (FShowMainForm) FMainForm->Show();
  // FTerminated is set only when ProcessMessage takes WM_QUIT from the queue. An exception from
  // one message is handled and the loop goes on.
  while (!FTerminated) {
    try {
      HandleMessage();
    } catch (...) {
      HandleException(this);
    }
  }
}

// Terminate only posts the quit message, so Run ends after the messages already queued ahead of
// it.
void TApplication::Terminate() { PostQuitMessage(0); }

bool TApplication::ProcessMessage(MSG& msg, UINT kinds) {
  // kinds is ORed into PM_REMOVE, so ProcessMessages can limit which queues are read.
  if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE | kinds)) return false;
  if (msg.message == WM_QUIT) {
    FTerminated = true;
    return true;
  }
  // WM_NULL is excluded because those wake-ups mark the actions stale in WndProc only when calls
  // really ran.
  if (msg.message != WM_NULL) FActionsStale = true;
  bool handled = false;
  if (OnMessage) OnMessage(msg, handled);
  // A message is neither translated nor dispatched when OnMessage sets handled or the focused
  // control accepts it as a key. IsHintMsg returns false on every path, so it never blocks
  // dispatch.
  if (!handled && !IsHintMsg(msg) && !IsKeyMsg(msg)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return true;
}

void TApplication::ProcessMessages() {
  MSG msg{};
  // While FInputHolds is positive, only posted, paint and sent messages are taken, and input waits
  // in the queue.
  const UINT kinds = FInputHolds > 0 ? PM_QS_POSTMESSAGE | PM_QS_PAINT | PM_QS_SENDMESSAGE : 0;
  while (ProcessMessage(msg, kinds)) {
  }
}

void TApplication::HandleMessage() {
  MSG msg{};
  // Idle runs only when the queue held no message.
  if (!ProcessMessage(msg)) Idle(msg);
}

void TApplication::Idle(const MSG&) {
  // done starts true. An OnIdle that sets it to false skips both the action update and the wait,
  // so the loop polls again at once.
  bool done = true;
  try {
    if (OnIdle) OnIdle(this, done);
    if (done && FActionsStale) {
      FActionsStale = false;
      DoActionIdle();
    }
  } catch (...) {
    HandleException(this);
  }
  bool ranCalls = false;
  try {
    ranCalls = CheckSynchronize();
  } catch (...) {
    HandleException(this);
    // A failing call counts as having run, so the loop does not go to sleep while more work may be
    // pending.
    ranCalls = true;
  }
  // The calls may have changed what the actions show: the next idle pass updates them.
  if (ranCalls) FActionsStale = true;
  // The wait ends when a message arrives, including the WM_NULL that WakeMainThread posts.
  if (done && !ranCalls) WaitMessage();
}

// Keys go to the focused control as CN_KEYDOWN ... first, for its shortcuts and dialog keys.
bool TApplication::IsKeyMsg(MSG& msg) {
  // Without a capture, the search climbs from the target window through WS_CHILD parents to the
  // first window owned by a TWinControl. A top-level window with none gives false. A nonzero reply
  // to CN_BASE + the message means the key was used.
  if (msg.message < WM_KEYFIRST || msg.message > WM_KEYLAST) return false;
  HWND wnd = GetCapture();
  if (!wnd) {
    wnd = msg.hwnd;
    while (wnd && !TWinControl::FindControl(wnd)) wnd = (GetWindowLongPtrA(wnd, GWL_STYLE) & WS_CHILD) ? GetParent(wnd) : nullptr;
    if (!wnd) return false;
  }
  return SendMessageA(wnd, CN_BASE + msg.message, msg.wParam, msg.lParam) != 0;
}

void TApplication::DoActionIdle() {
  for (int i = 0; i < Screen->FormCount(); ++i) {
    TCustomForm* form = Screen->Forms(i);
    // Only forms that have a window and are visible update their actions.
    if (form->HandleAllocated() && IsWindowVisible(form->FHandle)) form->UpdateActions();
  }
}

bool TApplication::ExecuteAction(TBasicAction* action) {
  bool handled = false;
  if (OnActionExecute) OnActionExecute(action, handled);
  return handled;
}

bool TApplication::UpdateAction(TBasicAction* action) {
  bool handled = false;
  if (OnActionUpdate) OnActionUpdate(action, handled);
  return handled;
}

void TApplication::ModalStarted() {
  ++FModalLevel;
  // OnModalBegin fires only on the step from 0 to 1. ModalFinished never goes below 0 and raises
  // OnModalEnd whenever the level is 0 after the call.
  if (FModalLevel == 1 && OnModalBegin) OnModalBegin(this);
}

void TApplication::ModalFinished() {
  if (FModalLevel > 0) --FModalLevel;
  if (FModalLevel == 0 && OnModalEnd) OnModalEnd(this);
}

void TApplication::FormDestroyed(TCustomForm* form) {
  if (FMainForm == form) FMainForm = nullptr;
  // A hint belonging to any control inside the dying form is cancelled, so no pointer to it stays
  // behind.
  if (FHintControl && form->ContainsControl(FHintControl)) {
    CancelHint();
    FHintControl = nullptr;
  }
}

// ---- exceptions ------------------------------------------------------------------------------------------

void TApplication::HandleException(TObject* sender) { HandleException(sender, std::current_exception()); }

void TApplication::HandleException(TObject* sender, std::exception_ptr error) {
  // A null error is ignored and EAbort is dropped silently; every other exception carries on to
  // the report.
  if (!error) return;
  try {
    std::rethrow_exception(error);
  } catch (const EAbort&) {
    return;  // a silent exception
  } catch (...) {
  }
  // An exception raised while another is being reported is dropped. The guard clears the flag
  // however the report ends.
  if (FHandlingException) return;
  FHandlingException = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{FHandlingException};
  try {
    if (OnException) OnException(sender, error);
    else ShowException(error);
  } catch (...) {
    // A failing exception handler must not take the loop down.
  }
}

// A message box owned by the active window (or the application window) with the title; the
// error stream when the box cannot be shown (another thread, or no window manager answer).
void TApplication::ShowException(const std::exception_ptr& error) {
  AnsiString message;
  try {
    std::rethrow_exception(error);
  } catch (const Exception& e) {
    message = e.Message();
  } catch (const std::exception& e) {
    message = e.what();
  } catch (...) {
    message = "Unknown exception";
  }
  // A full stop is added when the last character sorts after '.': "failed" becomes "failed.",
  // while text ending in '.', '!' or ')' is kept as it is.
  if (!message.empty() && message.back() > '.') message += '.';
  AnsiString title = FTitle.empty() ? AnsiString("Brantwell") : FTitle;
  if (IsMainThread()) {
    HWND owner = GetActiveWindow();
    if (!owner) owner = Handle();
    // A zero return from MessageBoxA means no box was shown, so the text goes to standard error.
    if (MessageBoxA(owner, message.c_str(), title.c_str(), MB_OK | MB_ICONERROR) != 0) return;
  }
  std::fprintf(stderr, "%s: %s\n", title.c_str(), message.c_str());
}

// ---- hints ----------------------------------------------------------------------------------------------

void TApplication::SetShowHint(bool value) {
  FShowHint = value;
  if (!value) CancelHint();
}

bool TApplication::HintShowing() const { return FHintActive && FHintWindow && FHintWindow->HandleAllocated() && IsWindowVisible(FHintWindow->FHandle); }

// Returning to the same control does nothing. If a hint was showing, the short pause applies, so
// moving across controls shows their hints sooner.
void TApplication::MouseControlChanged(TControl* control) {
  if (!g_application) return;
  TApplication& app = *g_application;
  if (control == app.FHintControl) return;
  bool wasShowing = app.HintShowing();
  app.CancelHint();
  app.FHintControl = control;
  if (control && app.FShowHint && control->ShowHint() && !control->Hint().empty())
    app.StartHintTimer(kHintShowTimer, wasShowing ? app.FHintShortPause : app.FHintPause);
}

void TApplication::ControlDestroyed(TControl* control) {
  if (!g_application || g_application->FHintControl != control) return;
  g_application->CancelHint();
  g_application->FHintControl = nullptr;
}

void TApplication::StartHintTimer(UINT_PTR id, int delayMs) {
  // The delay is at least 1 ms, so 0 or a negative value becomes 1.
  if (FHandle) SetTimer(FHandle, id, static_cast<UINT>(std::max(delayMs, 1)), nullptr);
}

void TApplication::StopHintTimer(UINT_PTR id) {
  if (FHandle) KillTimer(FHandle, id);
}

void TApplication::HintTimerExpired(UINT_PTR id) {
  // The timer is stopped on its first expiry, so each start leads to a single firing.
  StopHintTimer(id);
  if (id == kHintShowTimer) {
    POINT p{};
    GetCursorPos(&p);
    ActivateHint(TPoint(p));
  } else if (id == kHintHideTimer) {
    CancelHint();
  }
}

void TApplication::ActivateHint(TPoint cursorPos) {
  TControl* control = FHintControl;
  if (!control || !FShowHint) return;
  THintInfo info;
  info.HintControl = control;
  // The hint is placed 20 pixels below the cursor.
  info.HintPos = {cursorPos.X, cursorPos.Y + 20};
  info.HintMaxWidth = Screen->Width();
  info.HintColor = FHintColor;
  info.CursorRect = control->ClientRect();
  info.CursorPos = control->ScreenToClient(cursorPos);
  info.HideTimeout = FHintHidePause;
  info.HintStr = GetShortHint(control->Hint());
  // A nonzero reply to CM_HINTSHOW cancels the hint. The control may also change any field of info
  // before it is used.
  if (control->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info)) != 0) return;
  if (info.HintStr.empty()) return;  // nothing to show here (a form's caption between its buttons)
  TPoint topLeft = control->ClientToScreen({info.CursorRect.Left, info.CursorRect.Top});
  // The control's rectangle is stored in screen coordinates: a client rect of 0,0,100,20 at screen
  // 300,200 becomes 300,200,400,220. HintMouseMessage tests the cursor against it.
  FHintCursorRect = {topLeft.X, topLeft.Y, topLeft.X + info.CursorRect.Right - info.CursorRect.Left,
                     topLeft.Y + info.CursorRect.Bottom - info.CursorRect.Top};
  // The hint window is created once, through HintWindowClass when it is set, and kept for later
  // hints.
  if (!FHintWindow) FHintWindow = HintWindowClass ? HintWindowClass(this) : new THintWindow(this);
  FHintWindow->SetColor(info.HintColor);
  TRect r = FHintWindow->CalcHintRect(info.HintMaxWidth, info.HintStr);
  // The size comes from CalcHintRect and the position from HintPos.
  r = {info.HintPos.X, info.HintPos.Y, info.HintPos.X + r.Right - r.Left, info.HintPos.Y + r.Bottom - r.Top};
  FHintWindow->ActivateHint(r, info.HintStr);
  FHintActive = true;
  if (OnHint) OnHint(this);
  // A positive HideTimeout starts the hide timer. Otherwise the hint stays until something cancels
  // it.
  if (info.HideTimeout > 0) StartHintTimer(kHintHideTimer, info.HideTimeout);
}

void TApplication::CancelHint() {
  StopHintTimer(kHintShowTimer);
  StopHintTimer(kHintHideTimer);
  // Only the window's handle is released, so the hint window object is kept for the next hint.
  if (FHintWindow) FHintWindow->ReleaseHandle();
  FHintActive = false;
}

// The hint window decides which messages take a showing hint away (a press, a key).
bool TApplication::IsHintMsg(MSG& msg) {
  if (!FHintActive || !FHintWindow) return false;
  if (FHintWindow->IsHintMsg(msg)) CancelHint();
  return false;
}

void TApplication::HintMouseMessage(TControl* control, TMessage& message) {
  if (!control) return;
  const TPoint client{GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam)};
  const TPoint screen = control->ClientToScreen(client);
  // The innermost visible, enabled control under the point.
  TControl* target = control;
  TPoint pos = client;
  // The search descends into child controls, converting the point to each child's coordinates:
  // (50,40) over a child at (10,10) becomes (40,30).
  while (auto* parent = dynamic_cast<TWinControl*>(target)) {
    TControl* child = parent->ControlAtPos(pos, false, true);
    if (!child) break;
    pos = {pos.X - child->Left(), pos.Y - child->Top()};
    target = child;
  }
  TControl* hintControl = target;
  while (hintControl && !hintControl->ShowHint()) hintControl = hintControl->Parent();
  if (hintControl && hintControl->ComponentState().Contains(csDesigning)) hintControl = nullptr;
  if (!hintControl || !FShowHint) {
    CancelHint();
    FHintControl = nullptr;
    return;
  }
  // Leaving the stored rectangle of a showing hint restarts the timer, even over the same control.
  const bool outside = FHintActive && !PtInRect(FHintCursorRect.AsRect(), POINT{screen.X, screen.Y});
  if (hintControl == FHintControl && !outside) return;
  const bool wasShowing = HintShowing();
  CancelHint();
  FHintControl = hintControl;
  StartHintTimer(kHintShowTimer, wasShowing ? FHintShortPause : FHintPause);
}
