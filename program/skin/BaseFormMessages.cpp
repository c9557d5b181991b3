// TBaseForm's message handlers: the non-client protocol of the self-drawn frame, the system
// menu, size keeping around style changes, printing, and the window-state bookkeeping.

#include <algorithm>

#include "platform/gdi/DcGuards.h"
#include "platform/kernel/TimeApi.h"
#include "program/skin/BaseForm.h"
#include "program/skin/DrawUtils.h"
#include "program/skin/FSHintWindow.h"
#include "vcl/Application.h"
#include "vcl/Screen.h"

namespace {

// True for HTSIZE and for the eight border codes from HTLEFT through HTBOTTOMRIGHT. The press
// handler uses it to switch redraw off for a border drag, and the release handler uses it to
// switch redraw back on.
bool IsSizingHit(WPARAM hit) { return hit == HTSIZE || (hit >= HTLEFT && hit <= HTBOTTOMRIGHT); }

// A style change that moves the frame: WS_MINIMIZE, WS_CHILD or WS_POPUP, or WS_VISIBLE with
// any lower bit.
bool IsFrameStyleChange(const TMessage& m) {
  if (static_cast<int>(m.WParam) != GWL_STYLE || !m.LParam) return false;
  const auto* change = reinterpret_cast<const STYLESTRUCT*>(m.LParam);
  // XOR keeps only the bits that changed, and the unsigned comparison needs a difference above the
  // WS_VISIBLE bit alone. A change that flips only WS_MAXIMIZE (0x01000000) gives false. A change
  // that flips only WS_VISIBLE gives exactly 0x10000000, which is not greater, so it is also
  // false.
  return (static_cast<uint32_t>(change->styleOld) ^ static_cast<uint32_t>(change->styleNew)) > 0x10000000u;
}

// A flag that WMPrint strips, along with the client, erase, children and owned bits, when it hands
// a frame-only print to the default handler.
constexpr WPARAM kPrintNonClientExtra = 0x200;

}  // namespace

// Routes each message to its handler, and anything not listed goes to inherited::Dispatch.
// WM_NCCALCSIZE runs the inherited handling first, so that AdjustNCCalcSize works on the rectangle
// that handling produced.
void TBaseForm::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_NCCALCSIZE:
      inherited::Dispatch(m);
      AdjustNCCalcSize(m);
      return;
    case WM_NCHITTEST: WMNCHitTest(m); return;
    case WM_NCPAINT: WMNCPaint(m); return;
    case WM_NCACTIVATE: WMNCActivate(m); return;
    case WM_NCLBUTTONDOWN: WMNCLButtonDown(m); return;
    case WM_NCLBUTTONUP: WMNCLButtonUp(m); return;
    case WM_NCLBUTTONDBLCLK: WMNCLButtonDblClk(m); return;
    case WM_NCMOUSEMOVE: WMNCMouseMove(m); return;
    case WM_NCMOUSELEAVE: WMNCMouseLeave(m); return;
    case WM_SYSMENU: WMSysMenu(m); return;
    case WM_INITMENU: WMInitMenu(m); return;
    case WM_INITMENUPOPUP: WMInitMenuPopup(m); return;
    case WM_UNINITMENUPOPUP: WMUninitMenuPopup(m); return;
    case WM_SETTEXT:
    case WM_SETICON: WMSetTextOrIcon(m); return;
    case WM_STYLECHANGING: WMStyleChanging(m); return;
    case WM_STYLECHANGED: WMStyleChanged(m); return;
    case WM_SETTINGCHANGE: WMSettingChange(m); return;
    case WM_GETMINMAXINFO: WMGetMinMaxInfo(m); return;
    case WM_ENTERSIZEMOVE:
      // When the modal move or size loop begins, redraw is switched back on, undoing the
      // SetRedrawState(false) that a border press makes in WMNCLButtonDown.
      if (IsSkinActive()) SetRedrawState(true);
      DefaultHandler(m);
      return;
    case WM_SIZING:
      FUserMoving = true;
      // Each sizing step records the client size again while the drag goes on.
      SaveClientSize();
      DefaultHandler(m);
      return;
    case WM_MOVING:
      FUserMoving = true;
      // A move by the user drops any dock position until WMWindowPosChanging or the dock logic
      // sets one again.
      FDockPos = dpNone;
      DefaultHandler(m);
      return;
    case WM_EXITSIZEMOVE:
      if (FRedrawOff) SetRedrawState(true);
      inherited::Dispatch(m);
      return;
    case WM_WINDOWPOSCHANGING: WMWindowPosChanging(m); return;
    case WM_PARENTNOTIFY: WMParentNotify(m); return;
    case WM_ENABLE: WMEnable(m); return;
    case WM_SHOWWINDOW: WMShowWindow(m); return;
    case WM_TIMER: WMTimer(m); return;
    case WM_PRINT: WMPrint(m); return;
    case WM_PRINTCLIENT: WMPrintClient(m); return;
    case WM_SIZE: WMSizeNotify(m); return;
    case CM_SHOWINGCHANGED: CMShowingChanged(m); return;
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
      // FCaptionPress is set only in WMNCLButtonDown after a caption button went down and took the
      // capture.
      if (FCaptionPress) {
        // While a caption button holds the capture, the pointer's moves and the release
        // arrive as client messages; they are the frame's.
        if (m.Msg == WM_CAPTURECHANGED) {
          // When the capture is lost, the press ends: hot state is cleared and all five buttons
          // are released before the inherited handling runs.
          FCaptionPress = false;
          ClearHotButtons();
          for (TCaptionButton* b : {FMinButton.get(), FMaxButton.get(), FRestoreButton.get(), FCloseButton.get(), FCustomButton.get()})
            b->SetDown(false);
          inherited::Dispatch(m);
          return;
        }
        // Non-client messages carry screen coordinates, so the client point is converted first.
        // The hit code comes from a real WM_NCHITTEST, so the frame handlers see the same code a
        // genuine frame message would carry.
        const TPoint screen = ClientToScreenPoint(TPoint(GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)));
        TMessage frame;
        frame.Msg = m.Msg == WM_MOUSEMOVE ? WM_NCMOUSEMOVE : WM_NCLBUTTONUP;
        frame.LParam = MAKELPARAM(screen.X, screen.Y);
        frame.WParam = SendMessageW(FHandle, WM_NCHITTEST, 0, frame.LParam);
        if (frame.Msg == WM_NCLBUTTONUP) {
          // The flag is cleared before WMNCLButtonUp calls ReleaseCapture. The WM_CAPTURECHANGED
          // that follows then falls through to the inherited handling instead of the reset branch
          // above.
          FCaptionPress = false;
          WMNCLButtonUp(frame);
        } else {
          WMNCMouseMove(frame);
        }
        return;
      }
      inherited::Dispatch(m);
      return;
    default: inherited::Dispatch(m); return;
  }
}

// ---- the frame -----------------------------------------------------------------------------------

void TBaseForm::WMNCHitTest(TMessage& m) {
  // The steps run in order and each may overwrite the result: the inherited code, the caption
  // band, a usable child, folding of the standard button codes, claims by the icon and the
  // buttons, and finally the border zones.
  inherited::Dispatch(m);
  if (!IsSkinActive()) return;
  const TPoint p = ScreenToWindow(TPoint(GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)));
  const TPoint c = ScreenToClientPoint(TPoint(GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)));
  const TNCMetrics& nc = *FNCMetrics;
  // The caption band runs from the top border down to where the client area begins.
  if (p.Y >= nc.Top() && p.Y < nc.Top() + nc.CaptionHeight()) m.Result = HTCAPTION;
  // An enabled, visible child that takes standard events wins over the caption band, so controls
  // placed in the caption stay clickable.
  if (TControl* child = ControlAtPos(c, false, false);
      child && !child->ControlStyle().Contains(csNoStdEvents) && child->Enabled() && child->Visible())
    m.Result = HTCLIENT;
  // The skin draws its own buttons, so the standard codes from the default handler become
  // HTCAPTION. After this, only a button's own NCHitTest can name a button.
  if (m.Result == HTSYSMENU || m.Result == HTMINBUTTON || m.Result == HTMAXBUTTON || m.Result == HTCLOSE ||
      m.Result == HTHELP)
    m.Result = HTCAPTION;
  if (FBorderStyle == bsSingle || FBorderStyle == bsSizeable) {
    // As soon as the icon or a button claims the point, the handler returns and the border test is
    // skipped.
    if (FSysMenuIcon->NCHitTest(m)) return;
  }
  int count;
  TCaptionButton* const* buttons = ActionButtons(count);
  for (int i = 0; i < count; ++i)
    if (buttons[i]->NCHitTest(m)) return;
  // The corners are tested before the edges, and p is relative to the window. With FWidth 400 and
  // nc.Right() 4, x = 397 with y above nc.Top() gives HTTOPRIGHT. x = 396 is not beyond 396, so
  // the right zone begins one pixel further in.
  if ((FBorderStyle == bsSizeable || FBorderStyle == bsSizeToolWin) && !IsZoomed(FHandle)) {
    const int w = FWidth, h = FHeight, x = p.X, y = p.Y;
    if (x < nc.Left() && y < nc.Top()) m.Result = HTTOPLEFT;
    else if (x > w - nc.Right() && y < nc.Top()) m.Result = HTTOPRIGHT;
    else if (x > w - nc.Right() && y > h - nc.Bottom()) m.Result = HTBOTTOMRIGHT;
    else if (x < nc.Left() && y > h - nc.Bottom()) m.Result = HTBOTTOMLEFT;
    else if (x < nc.Left()) m.Result = HTLEFT;
    else if (y < nc.Top()) m.Result = HTTOP;
    else if (x > w - nc.Right()) m.Result = HTRIGHT;
    else if (y > h - nc.Bottom()) m.Result = HTBOTTOM;
  }
}

void TBaseForm::WMNCPaint(TMessage& m) {
  if (IsSkinActive() && IsWindowVisible(FHandle)) {
    // The update region arrives in WParam and is passed on, so the skinned frame repaints only
    // what the system asked for.
    PaintNonClient(reinterpret_cast<HRGN>(m.WParam), true, true);
    m.Result = 0;
    return;
  }
  inherited::WMNCPaint(m);
}

void TBaseForm::WMNCActivate(TMessage& m) {
  // The new activation state is stored before any branch, so every later frame paint draws it.
  FNCActive = m.WParam != 0;
  if (!IsSkinActive()) {
    DefaultHandler(m);
    return;
  }
  int count;
  TCaptionButton* const* buttons = ActionButtons(count);
  // Fades are stopped so that the buttons paint in their final state for the new activation.
  for (int i = 0; i < count; ++i) buttons[i]->StopFade();
  if (FShowingChange) {
    DefaultHandler(m);
    // While a show change is in progress, the default handling runs, and the region is refreshed
    // unless a show animation is set.
    if (!FShowAnimate) UpdateRegion(false);
    return;
  }
  // The frame is ours: the window manager never paints its caption.
  PaintNonClient(nullptr, true, true);
  // Returning 1 lets the activation change go ahead after the skinned frame has been drawn.
  m.Result = 1;
}

void TBaseForm::WMNCLButtonDown(TMessage& m) {
  if (!IsSkinActive()) {
    inherited::Dispatch(m);
    return;
  }
  if (FSysMenuIcon->NCLButtonDown(m)) {
    // The icon opens the system menu like the caption's icon box.
    m.WParam = HTSYSMENU;
  } else {
    int count;
    TCaptionButton* const* buttons = ActionButtons(count);
    for (int i = 0; i < count; ++i)
      if (buttons[i]->NCLButtonDown(m)) {
        // The capture is taken only when the press actually put the button down. From then on,
        // Dispatch feeds the pointer's client messages back to the frame handlers.
        if (buttons[i]->Down()) {
          SetCapture(FHandle);
          FCaptionPress = true;
        }
        m.Result = 0;
        return;
      }
  }
  switch (m.WParam) {
    case HTCAPTION:
      BringWindowToTop(FHandle);
      // The window is always raised. A drag by the form's own code starts only when FCaptionDrag
      // is on and the window is not maximised.
      if (FCaptionDrag && !IsZoomed(FHandle)) StartCaptionDrag(m);
      m.Result = 0;
      return;
    case HTSYSMENU:
      // FSysMenuTracking keeps a second press from opening the menu again. FSysMenuTick records
      // the time of the press for the second-press check in WMUninitMenuPopup.
      if (!FSysMenuTracking) {
        FSysMenuTick = GetTickCount();
        FSysMenuTracking = true;
        // The menu opens at the fixed window point (12, 26), the same place Alt+Space uses in
        // WMSysCommand.
        const TPoint at = WindowToScreen(TPoint(12, 26));
        ShowSystemMenu(FHandle, at.X, at.Y);
      }
      m.Result = 0;
      return;
    case HTMENU:
      inherited::Dispatch(m);
      // A press on the menu bar is followed by an immediate repaint of the frame once the default
      // tracking returns.
      PaintNonClientNow();
      return;
    default:
      // A press on a border turns redraw off. WM_ENTERSIZEMOVE, WM_EXITSIZEMOVE or the release
      // turns it on again.
      if (IsSizingHit(m.WParam)) SetRedrawState(false);
      inherited::Dispatch(m);
      return;
  }
}

void TBaseForm::WMNCLButtonUp(TMessage& m) {
  if (IsSkinActive()) {
    if (m.WParam == HTMINBUTTON || m.WParam == HTMAXBUTTON || m.WParam == HTCLOSE || m.WParam == HTHELP)
      m.WParam = HTCAPTIONBUTTON;
    if (IsSizingHit(m.WParam)) SetRedrawState(true);
    FCaptionPress = false;
    if (GetCapture() == FHandle) ReleaseCapture();
    bool taken = false;
    // The icon is asked only for bsSingle and bsSizeable, the same styles for which WMNCHitTest
    // lets it claim a point.
    if (FBorderStyle == bsSingle || FBorderStyle == bsSizeable) taken = FSysMenuIcon->NCLButtonUp(m);
    int count;
    TCaptionButton* const* buttons = ActionButtons(count);
    // The first button that takes the release stops the search.
    for (int i = 0; i < count && !taken; ++i) taken = buttons[i]->NCLButtonUp(m);
    // Every other button forgets a press that did not end on it.
    for (int i = 0; i < count; ++i) buttons[i]->SetDown(false);
    if (taken) return;
  }
  // A release that nothing claimed, skinned or not, goes to the default handler, and any capture
  // is then released.
  DefaultHandler(m);
  ReleaseCapture();
}

void TBaseForm::WMNCLButtonDblClk(TMessage& m) {
  if (IsSkinActive() && m.WParam == HTCAPTION) {
    const TWindowState state = WindowState();
    // From the normal state, a double click maximises only when the maximise button is visible and
    // enabled. From the minimised or maximised state it always restores.
    if (state == wsNormal) {
      if (FMaxButton->Visible() && FMaxButton->Enabled()) ShowWindow(FHandle, SW_MAXIMIZE);
    } else {
      ShowWindow(FHandle, SW_RESTORE);
    }
    m.Result = 0;
    return;
  }
  DefaultHandler(m);
}

void TBaseForm::WMNCMouseMove(TMessage& m) {
  DefaultHandler(m);
  if (!IsSkinActive()) return;
  // The hint machinery hears of the pointer over the frame as a move at its client point,
  // so caption-button hints show, and follow the pointer from one button to the next.
  const TPoint client = ScreenToClientPoint(TPoint(GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)));
  TMessage move{WM_MOUSEMOVE, 0, MAKELPARAM(client.X, client.Y), 0};
  Application->HintMouseMessage(this, move);
  m.Result = 0;
  // Before this, Result is set to 0, so a value of 1 afterwards means that the icon or a button
  // set it on this move. Leave tracking is then asked for, so that WM_NCMOUSELEAVE arrives and
  // clears the hot buttons.
  FSysMenuIcon->NCMouseMove(m);
  int count;
  TCaptionButton* const* buttons = ActionButtons(count);
  for (int i = 0; i < count; ++i) buttons[i]->NCMouseMove(m);
  if (m.Result == 1) {
    TRACKMOUSEEVENT track{};
    track.cbSize = sizeof(track);
    track.dwFlags = TME_LEAVE | TME_NONCLIENT;
    track.hwndTrack = FHandle;
    track.dwHoverTime = HOVER_DEFAULT;
    TrackMouseEvent(&track);
  }
  m.Result = 0;
  FMouseWasOver = true;
  // A form that is docked in reacts to the pointer over its frame through SlideDock(false), as it
  // does on activation in WMActivate.
  if (FDockedIn) SlideDock(false);
}

void TBaseForm::WMNCMouseLeave(TMessage& m) {
  DefaultHandler(m);
  ClearHotButtons();
}

void TBaseForm::WMSetCursor(TMessage& m) {
  // The hit code in the low word is sign-extended through SHORT because HTERROR is negative.
  const LRESULT hit = static_cast<SHORT>(LOWORD(m.LParam));
  if (hit == HTERROR) {
    // A press on the minimise button of a window that a modal window of its own disables (the
    // main window under the job window) minimises that modal window when it can be minimised:
    // the job window then takes the whole program to the task bar, as its own button does.
    if (HIWORD(m.LParam) == WM_LBUTTONDOWN && FHandle && FMinButton->Visible() && FMinButton->Enabled()) {
      const DWORD at = GetMessagePos();
      // GetMessagePos gives the screen position at which the press was queued.
      if (FMinButton->ContainsPoint(POINT{GET_X_LPARAM(at), GET_Y_LPARAM(at)})) {
        const HWND modal = GetLastActivePopup(FHandle);
        // The minimise is only posted, so it runs after this message, and only to another window
        // that is enabled and has a minimise box.
        if (modal && modal != FHandle && IsWindowEnabled(modal) &&
            (GetWindowLongPtrW(modal, GWL_STYLE) & WS_MINIMIZEBOX))
          PostMessageW(modal, WM_SYSCOMMAND, SC_MINIMIZE, 0);
      }
    }
    DefaultHandler(m);
    return;
  }
  if (IsSkinActive()) {
    LPCWSTR cursor = nullptr;
    // Only the eight border codes map to sizing cursors. Any other code goes to the inherited
    // handling.
    switch (hit) {
      case HTLEFT: case HTRIGHT: cursor = IDC_SIZEWE; break;
      case HTTOP: case HTBOTTOM: cursor = IDC_SIZENS; break;
      case HTTOPLEFT: case HTBOTTOMRIGHT: cursor = IDC_SIZENWSE; break;
      case HTTOPRIGHT: case HTBOTTOMLEFT: cursor = IDC_SIZENESW; break;
      default: break;
    }
    if (cursor) {
      ::SetCursor(LoadCursorW(nullptr, cursor));
      m.Result = 1;
      return;
    }
  }
  inherited::WMSetCursor(m);
}

void TBaseForm::WMSysCommand(TWMSysCommand& m) {
  // At design time, every command goes to the inherited handling.
  if (!IsDesigning()) {
    TCaptionButton* button = nullptr;
    switch (m.CmdType) {
      case SC_MINIMIZE: button = FMinButton.get(); break;
      case SC_MAXIMIZE: button = FMaxButton.get(); break;
      case SC_RESTORE: button = FRestoreButton.get(); break;
      case SC_CLOSE: button = FCloseButton.get(); break;
      case SC_KEYMENU:
        // Alt+Space opens the skinned menu at the icon's point. Every SC_KEYMENU is consumed with
        // result 0 and never reaches the default handling.
        if (m.Message.LParam == VK_SPACE && FHandle) {
          const TPoint at = WindowToScreen(TPoint(12, 26));
          ShowSystemMenu(FHandle, at.X, at.Y);
        }
        m.SetResult(0);
        return;
      default: break;
    }
    if (button) {
      // Minimise, maximise, restore and close go through the matching button's Click, so they
      // behave exactly as a press on that button.
      button->Click();
      m.SetResult(0);
      return;
    }
  }
  inherited::WMSysCommand(m);
}

void TBaseForm::WMCommand(TWMCommand& m) {
  inherited::WMCommand(m);
  // A command chosen in the system menu the form showed itself.
  if (IsSkinActive() && m.Message.WParam >= 0xF000 && !m.Ctl) PostMessageW(FHandle, WM_SYSCOMMAND, m.Message.WParam, 0);
}

void TBaseForm::WMContextMenu(TWMMouse& m) {
  // An XPos of -1 marks a menu asked for from the keyboard. Only a pointer click on the caption or
  // icon opens the system menu here.
  if (IsSkinActive() && m.XPos != -1) {
    const LRESULT hit = SendMessageW(FHandle, WM_NCHITTEST, 0, m.Message.LParam);
    if (hit == HTCAPTION || hit == HTSYSMENU) {
      ShowSystemMenu(FHandle, m.XPos, m.YPos);
      m.SetResult(0);
      return;
    }
  }
  inherited::WMContextMenu(m);
}

void TBaseForm::WMSysMenu(TMessage& m) {
  // A disabled form, for example one under a modal window, leaves the menu to the default handler.
  if (IsSkinActive() && IsWindowEnabled(FHandle)) {
    SetForegroundWindow(FHandle);
    ShowSystemMenu(FHandle, GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam));
    m.Result = 0;
    return;
  }
  DefaultHandler(m);
}

void TBaseForm::WMInitMenu(TMessage& m) {
  if (IsSkinActive() && reinterpret_cast<HMENU>(m.WParam) == FTrackedSysMenu && FTrackedSysMenu) {
    const LONG_PTR style = GetWindowLongPtrW(FHandle, GWL_STYLE);
    // WS_VISIBLE is cleared only while the default handling runs and is put back right after, so
    // the window's style is unchanged once the message returns.
    SetWindowLongPtrW(FHandle, GWL_STYLE, style & ~static_cast<LONG_PTR>(WS_VISIBLE));
    DefaultHandler(m);
    SetWindowLongPtrW(FHandle, GWL_STYLE, style);
    return;
  }
  inherited::Dispatch(m);
}

void TBaseForm::WMInitMenuPopup(TMessage& m) {
  HMENU menu = reinterpret_cast<HMENU>(m.WParam);
  // A nonzero high word of LParam is the system-menu flag of WM_INITMENUPOPUP. The menu the form
  // tracked itself also counts.
  const bool systemMenu = HIWORD(m.LParam) != 0 || (menu && menu == FTrackedSysMenu);
  // The items are adjusted whenever both skin flags are set. The WS_VISIBLE trick is used only
  // when IsSkinActive also holds.
  if (!FSkinEnabled || !FSkinActive || !FHandle || !systemMenu) {
    inherited::Dispatch(m);
    return;
  }
  const bool active = IsSkinActive();
  const LONG_PTR style = GetWindowLongPtrW(FHandle, GWL_STYLE);
  if (active) SetWindowLongPtrW(FHandle, GWL_STYLE, style & ~static_cast<LONG_PTR>(WS_VISIBLE));
  WINDOWPLACEMENT placement{};
  placement.length = sizeof(placement);
  GetWindowPlacement(FHandle, &placement);
  // The state comes from the window placement, which is what the window manager holds at this
  // moment.
  const TWindowState state =
      placement.showCmd == SW_SHOWMINIMIZED ? wsMinimized : placement.showCmd == SW_SHOWMAXIMIZED ? wsMaximized : wsNormal;
  auto enable = [menu](UINT item, bool on) { EnableMenuItem(menu, item, MF_BYCOMMAND | (on ? 0 : MF_GRAYED | MF_DISABLED)); };
  const bool sizeable = FBorderStyle == bsSizeable || FBorderStyle == bsSizeToolWin;
  enable(SC_MINIMIZE, state != wsMinimized && FMinButton->Visible() && FMinButton->Enabled());
  enable(SC_SIZE, state == wsNormal && sizeable);
  enable(SC_MOVE, state == wsNormal);
  enable(SC_RESTORE, state != wsNormal && FRestoreButton->Enabled());
  enable(SC_MAXIMIZE, state != wsMaximized && FMaxButton->Visible() && FMaxButton->Enabled());
  // The bold default item is Restore when minimised or maximised, and Maximize otherwise. FALSE
  // selects the item by command.
  SetMenuDefaultItem(menu, state != wsNormal ? SC_RESTORE : SC_MAXIMIZE, FALSE);
  inherited::Dispatch(m);
  if (active) SetWindowLongPtrW(FHandle, GWL_STYLE, style);
}

void TBaseForm::WMUninitMenuPopup(TMessage& m) {
  DefaultHandler(m);
  // Only a menu opened by a press on the icon has a second press to check for.
  if (!FSysMenuTracking) return;
  FSysMenuTracking = false;
  // A second press on the icon while its menu was open closes the form, as a double click on
  // the icon would.
  POINT cursor{};
  GetCursorPos(&cursor);
  if ((GetKeyState(VK_LBUTTON) < 0 || GetMessageTime() != 0) && FSysMenuIcon->ContainsPoint(cursor) &&
      GetTickCount() - FSysMenuTick <= GetDoubleClickTime() && GetKeyState(VK_LBUTTON) < 0)
    SendMessageW(FHandle, WM_SYSCOMMAND, SC_CLOSE, 0);
}

void TBaseForm::WMSetTextOrIcon(TMessage& m) {
  if (!IsSkinActive()) {
    inherited::Dispatch(m);
    return;
  }
  const LONG_PTR style = GetWindowLongPtrW(FHandle, GWL_STYLE);
  // The visible bit is hidden only for the inherited handling and restored before the repaint
  // below.
  SetWindowLongPtrW(FHandle, GWL_STYLE, style & ~static_cast<LONG_PTR>(WS_VISIBLE));
  inherited::Dispatch(m);
  SetWindowLongPtrW(FHandle, GWL_STYLE, style);
  // Only a text change recomputes the window region.
  if (m.Msg == WM_SETTEXT) UpdateRegion(true);
  // The caption shows the new text or icon now (the window manager no longer paints it).
  if (IsWindowVisible(FHandle)) PaintNonClientNow();
  Update();
}

void TBaseForm::WMStyleChanging(TMessage& m) {
  // The client size is kept before a change that moves the frame, so WMStyleChanged can bring it
  // back once the new frame is in place.
  if (IsFrameStyleChange(m)) SaveClientSize();
  DefaultHandler(m);
}

void TBaseForm::WMStyleChanged(TMessage& m) {
  DefaultHandler(m);
  // Metrics are refreshed on every style change. The size is restored only for frame changes while
  // the skin is active.
  UpdateSystemMetrics();
  if (IsSkinActive() && IsFrameStyleChange(m)) RestoreKeptSize(3);
}

void TBaseForm::WMSettingChange(TMessage& m) {
  inherited::Dispatch(m);
  // A settings change may alter the system frame metrics, so they are refreshed before the kept
  // size is restored and the form is repainted.
  UpdateSystemMetrics();
  if (IsSkinActive()) {
    RestoreKeptSize(3);
    Repaint();
  }
}

void TBaseForm::WMGetMinMaxInfo(TMessage& m) {
  inherited::Dispatch(m);
  if (!IsSkinActive() || !m.LParam) return;
  auto* info = reinterpret_cast<MINMAXINFO*>(m.LParam);
  const TRect monitor = MonitorRect(false);
  const TRect work = MonitorRect(true);
  const TNCMetrics& sys = *FSystemMetrics;
  // The window's frame hangs over the work area's edges; the rest covers it exactly. The
  // position is the work area's origin within its monitor.
  info->ptMaxPosition = POINT{work.Left - monitor.Left - sys.Left(), work.Top - monitor.Top - sys.Top()};
  info->ptMaxSize = POINT{(work.Right - work.Left) + sys.Left() + sys.Right(), (work.Bottom - work.Top) + sys.Top() + sys.Bottom()};
  m.Result = 0;
}

void TBaseForm::WMWindowPosChanging(TMessage& m) {
  auto* pos = reinterpret_cast<WINDOWPOS*>(m.LParam);
  // Only a pure move snaps: auto-dock is on, the form is neither docked in nor sliding, it is not
  // a design-time child, the position changes and is not (0, 0), and the size stays the same.
  if (pos && FAutoDock && !FDockedIn && !FSliding && !(IsDesigning() && FParent) && !(pos->flags & SWP_NOMOVE) &&
      !(pos->x == 0 && pos->y == 0) && ((pos->flags & SWP_NOSIZE) || (pos->cx == FWidth && pos->cy == FHeight))) {
    int x = pos->x, y = pos->y;
    SnapToDockEdges(x, y);
    pos->x = x;
    pos->y = y;
    // The snapped position counts as the form's own, not the user's.
    FUserMoving = false;
  }
  inherited::Dispatch(m);
}

void TBaseForm::WMActivate(TWMActivate& m) {
  inherited::WMActivate(m);
  // On activation, a docked form may slide. On deactivation to a standard dialog owned by this
  // form, that dialog is centred once, and FLastCenteredDialog stops it being centred again at
  // later activations.
  if (m.Active != WA_INACTIVE) {
    if (!FSliding && FDockedIn) SlideDock(false);
  } else if (HWND dialog = m.ActiveWindow; dialog && dialog != FLastCenteredDialog) {
    // GetClassNameA truncates to the buffer, which holds "#32770" with room to spare. A longer
    // class name cannot match.
    char name[16] = {};
    GetClassNameA(dialog, name, sizeof(name));
    // A minimised form has no place of its own on the screen to centre on (it sits far off it):
    // the dialog keeps the place it was given, on the work area.
    if (std::string_view(name) == "#32770" && GetWindow(dialog, GW_OWNER) == FHandle && !IsIconic(FHandle)) {
      CenterWindowOn(FHandle, dialog);
      FLastCenteredDialog = dialog;
    }
  }
  FWasActive = m.Active != WA_INACTIVE;
}

void TBaseForm::WMParentNotify(TMessage& m) {
  inherited::Dispatch(m);
  // When the remembered dialog is destroyed, the handle is forgotten, so a later window that
  // reuses it is still centred.
  if (LOWORD(m.WParam) == WM_DESTROY && reinterpret_cast<HWND>(m.LParam) == FLastCenteredDialog) FLastCenteredDialog = nullptr;
}

void TBaseForm::WMEnable(TMessage& m) {
  DefaultHandler(m);
  // FEnabled follows the window's enabled state only outside design time.
  if (!IsDesigning()) FEnabled = m.WParam != 0;
}

void TBaseForm::WMShowWindow(TMessage& m) {
  if (IsDesigning()) {
    inherited::Dispatch(m);
    return;
  }
  const bool show = m.WParam != 0;
  if (show && FFormState.Contains(fsModal) && WindowState() == wsNormal) {
    // A modal form opens fully on its monitor.
    const TRect work = MonitorRect(true);
    int x = FLeft, y = FTop;
    // x and y are pulled in so that the whole window fits on the work area. SetBounds runs only
    // when they changed.
    MoveWindowIntoWorkArea(RECT{work.Left, work.Top, work.Right, work.Bottom}, FWidth, FHeight, x, y);
    if (x != FLeft || y != FTop) SetBounds(x, y, FWidth, FHeight);
  }
  // AnimateWindow shows or hides the window itself, which sends this message again. An
  // alpha-blended form is not animated: the blend would take over its layered alpha.
  if (!AlphaBlend() && FShowAnimate && !FSliding && m.LParam == 0 && !(FHandle && IsZoomed(FHandle))) {
    if (show) {
      // The frame is marked active before the animation, so the animated frames draw an active
      // caption.
      FNCActive = true;
      Resizing(WindowState());
      AnimateForm(2, FAnimateTime, 0, 0);
    } else {
      AnimateForm(1, FAnimateTime, 0, 0);
    }
  }
  inherited::Dispatch(m);
  if (show) {
    // After a show, the buttons are laid out again, and the dock position is checked when
    // auto-dock is on.
    ArrangeCaptionButtons();
    if (FAutoDock) CheckDockPos();
  }
}

void TBaseForm::WMTimer(TMessage& m) {
  // The form's window runs only its own timer; others are dropped.
  if (m.WParam == AutoDockTimerId) AutoDockPoll();
}

void TBaseForm::WMSizeNotify(TMessage& m) {
  inherited::Dispatch(m);
  TWindowState state = m.WParam == SIZE_MINIMIZED ? wsMinimized : m.WParam == SIZE_MAXIMIZED ? wsMaximized : wsNormal;
  // Minimised, the window has no pointer over its caption: the button that minimised it (the
  // pointer still on it as it went) must not come back lit.
  if (state == wsMinimized) ClearHotButtons();
  // Resizing runs only when the state changed. A plain resize in the same state only lays out the
  // caption buttons again while the skin is active.
  if (state != FLastState) Resizing(state);
  else if (state != wsMinimized && IsSkinActive()) ArrangeCaptionButtons();
}

void TBaseForm::CMHintShow(TMessage& m) {
  // The hint window class is set at every hint. The first button that takes the hint stops the
  // search and the inherited handling.
  Application->HintWindowClass = &CreateFSHintWindow;
  if (auto* info = reinterpret_cast<THintInfo*>(m.LParam)) {
    for (TCaptionButton* b : {FCustomButton.get(), FMinButton.get(), FMaxButton.get(), FRestoreButton.get(), FCloseButton.get()})
      if (b->HintShow(*info)) {
        m.Result = 0;
        return;
      }
  }
  inherited::CMHintShow(m);
}

void TBaseForm::CMShowingChanged(TMessage& m) {
  // The flag is true only while the inherited handling runs. WMNCActivate reads it to leave
  // activation painting to the default handler.
  FShowingChange = true;
  inherited::Dispatch(m);
  if (IsShowing()) ArrangeCaptionButtons();
  FShowingChange = false;
}

// ---- printing ------------------------------------------------------------------------------------

void TBaseForm::WMPrint(TMessage& m) {
  HDC dc = reinterpret_cast<HDC>(m.WParam);
  if (!dc || !FHandle) {
    DefaultHandler(m);
    return;
  }
  const bool doubleBuffered = FDoubleBuffered;
  // Double buffering is off for the print, so painting goes straight into the given DC.
  // FinishPrint puts it back.
  FDoubleBuffered = false;
  const LPARAM flags = m.LParam | PRF_CHECKVISIBLE;
  const bool invisible = !IsWindowVisible(FHandle);
  const LONG_PTR style = GetWindowLongPtrW(FHandle, GWL_STYLE);
  const LONG_PTR exStyle = GetWindowLongPtrW(FHandle, GWL_EXSTYLE);
  // An alpha-blended form prints as an ordinary window; its layered look comes back after.
  const bool layered = AlphaBlend();
  if (layered) SetWindowLongPtrW(FHandle, GWL_EXSTYLE, exStyle & ~static_cast<LONG_PTR>(WS_EX_LAYERED));
  // A hidden window is marked visible for the print, so the PRF_CHECKVISIBLE forced into the flags
  // does not stop it printing.
  if (invisible) SetWindowLongPtrW(FHandle, GWL_STYLE, style | WS_VISIBLE);
  FControlState.Include(csPaintCopy);
  m.Result = 1;
  // A null region means the form has no shape to clip to, and the screen copy is skipped.
  HRGN region = CreateFormRegion();
  try {
    const platform::SavedDcState saved(dc);
    if (region) {
      // The shape's corners show what lies under the window.
      RECT window{};
      GetWindowRect(FHandle, &window);
      CopyScreenRect(dc, TRect(window.left, window.top, window.right, window.bottom));
      ExtSelectClipRgn(dc, region, RGN_AND);
    }
    if (flags & PRF_NONCLIENT) {
      if (!IsSkinActive()) {
        TMessage frame = m;
        // For an unskinned frame, the default handler draws only the frame. The client, erase and
        // children parts are printed below.
        frame.LParam = flags & ~static_cast<LPARAM>(PRF_CLIENT | PRF_ERASEBKGND | PRF_CHILDREN | PRF_OWNED | kPrintNonClientExtra);
        DefaultHandler(frame);
      } else {
        // A skinned frame is drawn by PaintCaption over the whole window rectangle.
        BufferedPaint(dc, TRect(0, 0, FWidth, FHeight), &TBaseForm::PaintCaption, false, true);
      }
    }
    RECT window{}, client{};
    GetWindowRect(FHandle, &window);
    POINT origin{0, 0};
    ::ClientToScreen(FHandle, &origin);
    GetClientRect(FHandle, &client);
    POINT previous{};
    // The origin moves by the client area's offset within the window. With the client starting 8,
    // 31 pixels in, client point (0, 0) lands at (8, 31) in the DC.
    OffsetWindowOrgEx(dc, -(origin.x - window.left), -(origin.y - window.top), &previous);
    {
      const platform::SavedDcState clientState(dc);
      IntersectClipRect(dc, 0, 0, client.right, client.bottom);
      if (flags & PRF_ERASEBKGND) SendMessageW(FHandle, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(dc));
      if (flags & PRF_CLIENT) SendMessageW(FHandle, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), flags);
    }
    if (flags & PRF_CHILDREN) {
      TMessage children = m;
      children.LParam = flags;
      // Child windows get the full flags, including PRF_CHECKVISIBLE.
      PrintChildWindows(this, children);
    }
    // The DC's window origin is restored to its value before the offset.
    SetWindowOrgEx(dc, previous.x, previous.y, nullptr);
  } catch (...) {
    // On an exception, the region is deleted and the print state is undone before rethrowing, the
    // same as on the normal path.
    if (region) DeleteObject(region);
    FinishPrint(doubleBuffered, layered, exStyle, invisible, style);
    throw;
  }
  if (region) DeleteObject(region);
  FinishPrint(doubleBuffered, layered, exStyle, invisible, style);
}

void TBaseForm::FinishPrint(bool doubleBuffered, bool layered, LONG_PTR exStyle, bool invisible, LONG_PTR style) {
  // Each change WMPrint made is undone here. The layered attributes are set again because removing
  // WS_EX_LAYERED discards them.
  FDoubleBuffered = doubleBuffered;
  FControlState.Exclude(csPaintCopy);
  if (layered) {
    SetWindowLongPtrW(FHandle, GWL_EXSTYLE, exStyle | WS_EX_LAYERED);
    SetLayeredWindowAttributes(FHandle, ColorToRGB(TransparentColorValue()), AlphaBlendValue(),
                               LWA_ALPHA | (TransparentColor() ? LWA_COLORKEY : 0));
  }
  if (invisible) SetWindowLongPtrW(FHandle, GWL_STYLE, style);
}

void TBaseForm::WMPrintClient(TMessage& m) {
  HDC dc = reinterpret_cast<HDC>(m.WParam);
  // When Result is not 1 and a DC is given, the form's own painting and its graphic controls draw
  // straight into that DC. Otherwise the inherited handling runs.
  if (m.Result != 1 && dc) {
    const platform::SavedDcState saved(dc);
    PaintWindow(dc);
    PaintControls(dc, nullptr);
    return;
  }
  inherited::Dispatch(m);
}
