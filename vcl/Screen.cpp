/*
 * Keeps the program's list of forms, the active form and control, a stack of saved focused forms,
 * a cache of cursor handles by number and a list of monitors read from the window manager. Forms
 * keep the lists current through AddForm, RemoveForm, SetActiveForm and SetActiveControl.
 * RemoveForm clears every reference the screen holds to a form, so none is left dangling. The
 * first screen made registers a lookup, so a component reference that names a form is resolved
 * through the form list. Each monitor query reads the monitors again and keeps the earlier
 * TMonitor objects when nothing changed.
 */
#include "vcl/Screen.h"

#include <algorithm>

#include "platform/user/Monitors.h"
#include "platform/user/SystemParams.h"
#include "rtl/SysUtils.h"
#include "vcl/Form.h"

namespace {

// Forms are the program's global components: a reference "OtherForm.Button1" in a form file
// finds the form by its name among the screen's forms.
TScreen* g_formFinderScreen = nullptr;

// Returns the first form whose name matches without regard to case. It returns nullptr when no
// screen is registered, when the name is empty or when no form has that name. SetActiveForm moves
// the active form to the front, so among forms that share a name, the one most recently activated
// is found.
TComponent* FindScreenForm(const AnsiString& name) {
  if (!g_formFinderScreen || name.empty()) return nullptr;
  for (int i = 0; i < g_formFinderScreen->FormCount(); ++i) {
    TCustomForm* form = g_formFinderScreen->Forms(i);
    if (SameText(form->Name(), name)) return form;
  }
  return nullptr;
}

}  // namespace

// Only the first screen becomes the form finder. A second screen made while the first lives
// registers nothing, and its forms are not found by name.
TScreen::TScreen(TComponent* owner) : TComponent(owner) {
  if (!g_formFinderScreen) {
    g_formFinderScreen = this;
    RegisterFindGlobalComponentProc(&FindScreenForm);
  }
}

TScreen::~TScreen() {
  Destroying();
  // Only the screen that installed the lookup removes it. Resetting the pointer lets a screen made
  // later register again.
  if (g_formFinderScreen == this) {
    UnRegisterFindGlobalComponentProc(&FindScreenForm);
    g_formFinderScreen = nullptr;
  }
}

TCustomForm* TScreen::Forms(int index) const {
  // An index outside 0..FormCount()-1 throws EListError; for example, Forms(3) with three forms
  // throws.
  if (index < 0 || index >= FormCount()) throw EListError(Format("List index out of bounds (%d)", {index}));
  return FForms[static_cast<size_t>(index)];
}

void TScreen::AddForm(TCustomForm* form) {
  // A form added twice is listed once. Forms keep the order in which they were first added until
  // SetActiveForm moves one to the front.
  if (std::find(FForms.begin(), FForms.end(), form) == FForms.end()) FForms.push_back(form);
}

void TScreen::RemoveForm(TCustomForm* form) {
  std::erase(FForms, form);
  // A form that goes leaves no dangling place in the focus chain.
  if (FFocusedForm == form) FFocusedForm = nullptr;
  // Saved entries are set to nullptr rather than erased, so the stack keeps its depth and each pop
  // still matches its push. Popping such an entry leaves no focused form.
  std::replace(FSaveFocusedList.begin(), FSaveFocusedList.end(), form, static_cast<TCustomForm*>(nullptr));
  // The setters are used so that OnActiveFormChange and OnActiveControlChange are raised for the
  // cleared value.
  if (FActiveForm == form) SetActiveForm(nullptr);
  // The form is asked whether it holds the active control, so it must still be usable when
  // RemoveForm is called.
  if (FActiveControl && form->ContainsControl(FActiveControl)) SetActiveControl(nullptr);
}

void TScreen::SetActiveForm(TCustomForm* form) {
  // Setting the current form again does nothing and raises no event.
  if (form == FActiveForm) return;
  FActiveForm = form;
  // The active form comes first in the list, as the most recently used one.
  if (form) {
    // Erasing and then inserting moves a listed form to index 0, and puts a form not yet listed at
    // the front. A null form leaves the order unchanged.
    std::erase(FForms, form);
    FForms.insert(FForms.begin(), form);
  }
  if (OnActiveFormChange) OnActiveFormChange(this);
}

void TScreen::PushFocusedForm(TCustomForm* form) {
  // The previous focused form, which may be nullptr, is saved at the front. For example, pushing B
  // over A and then C over B gives the saved list [B, A] with C focused.
  FSaveFocusedList.insert(FSaveFocusedList.begin(), FFocusedForm);
  FFocusedForm = form;
}

void TScreen::PopFocusedForm() {
  // A pop with nothing saved leaves no focused form instead of failing.
  if (FSaveFocusedList.empty()) {
    FFocusedForm = nullptr;
    return;
  }
  FFocusedForm = FSaveFocusedList.front();
  FSaveFocusedList.erase(FSaveFocusedList.begin());
}

void TScreen::SetActiveControl(TWinControl* control) {
  if (control == FActiveControl) return;
  FActiveControl = control;
  if (OnActiveControlChange) OnActiveControlChange(this);
}

void TScreen::SetCursor(TCursor value) {
  if (value == FCursor) return;
  FCursor = value;
  // The count grows only on a real change, because an equal value returns early.
  ++FCursorCount;
  POINT p{};
  GetCursorPos(&p);
  // The window under the pointer picks its cursor again (crDefault hands it back).
  if (HWND hwnd = WindowFromPoint(p)) SendMessageA(hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  // crDefault sets nothing directly and leaves the choice to the window's WM_SETCURSOR handling.
  // Any other number goes through Cursors, so a handle installed with SetCursors takes precedence
  // over the stock cursor.
  if (value != crDefault) ::SetCursor(Cursors(value));
}

HCURSOR TScreen::Cursors(int index) {
  // A cached handle wins, including one installed by SetCursors.
  if (auto it = FCursors.find(index); it != FCursors.end()) return it->second;
  LPCWSTR id = nullptr;
  switch (index) {
    case crArrow: case crDefault: id = IDC_ARROW; break;
    case crCross: id = IDC_CROSS; break;
    case crIBeam: id = IDC_IBEAM; break;
    case crSizeNESW: id = IDC_SIZENESW; break;
    case crSizeNS: id = IDC_SIZENS; break;
    case crSizeNWSE: id = IDC_SIZENWSE; break;
    case crSizeWE: id = IDC_SIZEWE; break;
    case crUpArrow: id = IDC_UPARROW; break;
    case crHourGlass: id = IDC_WAIT; break;
    case crNo: case crNoDrop: id = IDC_NO; break;
    case crDrag: case crMultiDrag: {
      // The program's drag cursors, the arrow where it has none.
      HCURSOR drag = LoadCursorW(nullptr, index == crDrag ? u"Drag" : u"DragMultiIcon");
      if (drag) {
        FCursors[index] = drag;
        return drag;
      }
      id = IDC_ARROW;
      break;
    }
    case crAppStart: id = IDC_APPSTARTING; break;
    case crHelpCursor: id = IDC_HELP; break;
    case crHandPoint: id = IDC_HAND; break;
    case crSizeAll: id = IDC_SIZEALL; break;
    // Unless SetCursors installed a handle for it, crNone yields nullptr, which ::SetCursor takes
    // as hiding the pointer.
    case crNone: return nullptr;
    default: id = IDC_ARROW; break;  // an unknown number shows the arrow
  }
  // A stock cursor is loaded once per number and then cached; crArrow and crDefault each get their
  // own entry.
  HCURSOR cursor = LoadCursorW(nullptr, id);
  FCursors[index] = cursor;
  return cursor;
}

void TScreen::SetCursors(int index, HCURSOR handle) {
  // A null handle removes the entry, so the next Cursors call loads the stock cursor again.
  if (!handle) FCursors.erase(index);
  else FCursors[index] = handle;
}

// Width and Height give the size of the primary display in pixels.
int TScreen::Width() const { return GetSystemMetrics(SM_CXSCREEN); }
int TScreen::Height() const { return GetSystemMetrics(SM_CYSCREEN); }

TRect TScreen::WorkAreaRect() const {
  RECT r{};
  // If the work area cannot be read, the whole primary screen rectangle is used.
  if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &r, 0)) return DesktopRect();
  return TRect(r);
}

// The monitors as the window manager reports them, the primary one first.
void TScreen::UpdateMonitors() {
  // The callback appends each monitor handle to the vector passed through LPARAM, and returning
  // TRUE continues the enumeration.
  std::vector<HMONITOR> handles;
  EnumDisplayMonitors(
      nullptr, nullptr,
      [](HMONITOR monitor, HDC, RECT*, LPARAM data) -> BOOL {
        reinterpret_cast<std::vector<HMONITOR>*>(data)->push_back(monitor);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&handles));
  std::vector<std::unique_ptr<TMonitor>> monitors;
  for (HMONITOR handle : handles) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    // A monitor whose information cannot be read is skipped.
    if (!GetMonitorInfoW(handle, &info)) continue;
    bool primary = (info.dwFlags & MONITORINFOF_PRIMARY) != 0;
    auto monitor = std::make_unique<TMonitor>(0, handle, TRect(info.rcMonitor), TRect(info.rcWork), primary);
    // The primary monitor goes to the front, and the others keep their enumeration order.
    if (primary) monitors.insert(monitors.begin(), std::move(monitor));
    else monitors.push_back(std::move(monitor));
  }
  // When no monitor could be read, a single primary entry is built from the screen size and work
  // area. FMonitors is then never empty after an update, so Monitors(0) and front() always have an
  // element.
  if (monitors.empty()) monitors.push_back(std::make_unique<TMonitor>(0, nullptr, DesktopRect(), WorkAreaRect(), true));
  // The objects are rebuilt so that MonitorNum matches the final position: the primary monitor is
  // 0.
  for (size_t i = 0; i < monitors.size(); ++i)
    monitors[i] = std::make_unique<TMonitor>(static_cast<int>(i), monitors[i]->Handle(), monitors[i]->BoundsRect(),
                                             monitors[i]->WorkareaRect(), monitors[i]->Primary());
  // Monitor objects handed out earlier stay valid while nothing changed.
  bool same = monitors.size() == FMonitors.size();
  // Handle, bounds and work area are compared in order. Any difference replaces the whole list,
  // and TMonitor pointers handed out before become invalid.
  for (size_t i = 0; same && i < monitors.size(); ++i)
    same = monitors[i]->Handle() == FMonitors[i]->Handle() && monitors[i]->BoundsRect() == FMonitors[i]->BoundsRect() &&
           monitors[i]->WorkareaRect() == FMonitors[i]->WorkareaRect();
  if (!same) FMonitors = std::move(monitors);
}

TMonitor* TScreen::FindMonitor(HMONITOR handle) {
  UpdateMonitors();
  for (auto& monitor : FMonitors)
    if (monitor->Handle() == handle) return monitor.get();
  // A handle that is not in the list, such as nullptr, gives the first monitor, which is the
  // primary one whenever one was reported.
  return FMonitors.front().get();
}

int TScreen::MonitorCount() {
  UpdateMonitors();
  return static_cast<int>(FMonitors.size());
}

TMonitor* TScreen::Monitors(int index) {
  UpdateMonitors();
  if (index < 0 || index >= static_cast<int>(FMonitors.size()))
    throw EListError(Format("List index out of bounds (%d)", {index}));
  return FMonitors[static_cast<size_t>(index)].get();
}

TMonitor* TScreen::MonitorFromPoint(TPoint point) {
  // MONITOR_DEFAULTTONEAREST makes a point outside every display give the nearest monitor rather
  // than none.
  return FindMonitor(::MonitorFromPoint(POINT{point.X, point.Y}, MONITOR_DEFAULTTONEAREST));
}

TMonitor* TScreen::MonitorFromWindow(HWND window) { return FindMonitor(::MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST)); }
