/*
 * Drives each class of the sweep through a fixed routine while the skin engine's lookup-miss hook,
 * set by the constructor, appends every failed lookup to a running list. Control and Window clear
 * that list, make the object, exercise it with synthetic mouse input and a skin-change broadcast,
 * then file the list under the class name. MainWindow does the same for the window the start-up
 * showed, without making one. Windows are drawn through WM_PRINT into a bitmap, so their painting
 * runs even when they are never shown. The destructor removes the hook only while the engine still
 * exists.
 */
#include "SkinCoverageSweep.h"

#include <algorithm>

#include "platform/testing/Synthetic.h"
#include "program/skin/FSSkinEngine.h"
#include "vcl/Application.h"
#include "vcl/Bitmap.h"

namespace skin_coverage {

namespace pt = platform::testing;

namespace {

void Print(TCustomForm* form) {
  form->HandleNeeded();
  RECT window{};
  GetWindowRect(form->Handle(), &window);
  // The bitmap is at least 1 by 1, so a window whose rectangle comes back empty still gets a
  // canvas to print into.
  TBitmap picture(std::max<LONG>(window.right - window.left, 1), std::max<LONG>(window.bottom - window.top, 1), pf32bit);
  TCanvasLock lock(picture.Canvas());
  SendMessageW(form->Handle(), WM_PRINT, reinterpret_cast<WPARAM>(picture.Canvas()->Handle()),
               PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND | PRF_CHILDREN);
}

void Exercise(TControl* control, HWND window, const TRect& bounds) {
  pt::RunUntilIdle();
  const POINT centre = pt::ScreenPoint(window, (bounds.Left + bounds.Right) / 2, (bounds.Top + bounds.Bottom) / 2);
  pt::MouseMove(centre);
  pt::RunUntilIdle();
  if (!dynamic_cast<TCustomForm*>(control)) {
    // A press on a window could open another one; a control alone only changes its look, or
    // drops down a list or a picker that runs until a press outside it: one comes, on the
    // window's corner, should the press not come back.
    static POINT outside;
    outside = pt::ScreenPoint(window, 1, 1);
    // The callback cannot capture, so its point lives in a static; the timer is killed once the
    // centre press and release return, so after 300 ms it clicks the corner only when a dropped
    // list or picker holds the press.
    const UINT_PTR breaker = SetTimer(nullptr, 0, 300, [](HWND, UINT, UINT_PTR, DWORD) {
      pt::MouseDown(outside);
      pt::MouseUp(outside);
    });
    pt::MouseDown(centre);
    pt::RunUntilIdle();
    pt::MouseUp(centre);
    pt::RunUntilIdle();
    KillTimer(nullptr, breaker);
  }
  // After the clicks, the skin change, the disabled state and the repaint make the control look
  // its items up again.
  TFSSkinEngine::BroadcastSkinChanged(control);
  control->SetEnabled(false);
  control->Repaint();
  control->SetEnabled(true);
  // Moving the pointer to the window's corner ends the hover before the next class is made.
  pt::MouseMove(pt::ScreenPoint(window, 1, 1));
  pt::RunUntilIdle();
}

}  // namespace

Sweep::Sweep(TCustomForm* main) : m_main(main) {
  SkinEngine->SetLookupMissHook([this](const AnsiString& name, int id) {
    // A negative id means a lookup by name alone; otherwise the id is added, so a miss for
    // "Button" with id 3 is kept as "Button(3)".
    m_current.push_back(id < 0 ? std::string(name.c_str()) : std::string(name.c_str()) + "(" + std::to_string(id) + ")");
  });
}

Sweep::~Sweep() {
  if (SkinEngine) SkinEngine->SetLookupMissHook(nullptr);
}

void Sweep::Record(TClass cls) {
  // Indexing adds an empty entry on first use, so every swept class is listed even with no misses,
  // and a second sweep of a class appends.
  Misses& misses = found[cls->Name.c_str()];
  misses.insert(misses.end(), m_current.begin(), m_current.end());
}

void Sweep::Control(TClass cls, const std::function<TControl*(TComponent* owner)>& make) {
  m_current.clear();
  TForm* host = TCustomForm::CreateNew<TForm>(Application);
  host->SetBorderStyle(bsNone);
  host->SetBounds(40, 40, 320, 200);
  // Without a maker the class's owned constructor is used; a class without one, or one that yields
  // no control, is recorded as "(cannot be made)".
  TControl* control = make ? make(host) : cls->CreateOwned ? dynamic_cast<TControl*>(cls->CreateOwned(host)) : nullptr;
  if (!control) {
    m_current.push_back("(cannot be made)");
  } else {
    // A control its maker already placed, as the tab sheet on its page control, keeps its parent.
    if (!control->Parent()) control->SetParent(host);
    control->SetBounds(20, 20, 160, 60);
    host->Show();
    Exercise(control, host->Handle(), control->BoundsRect());
  }
  Record(cls);
  delete host;
  pt::RunUntilIdle();
}

void Sweep::Window(TClass cls, const std::function<TCustomForm*()>& make, bool shown) {
  m_current.clear();
  TCustomForm* form = make();
  if (!form) {
    m_current.push_back("(cannot be made)");
  } else {
    if (shown) {
      form->Show();
      pt::RunUntilIdle();
    }
    Print(form);
    if (shown) Exercise(form, form->Handle(), form->ClientRect());
    TFSSkinEngine::BroadcastSkinChanged(form);
    Print(form);
    delete form;
    pt::RunUntilIdle();
  }
  Record(cls);
}

void Sweep::MainWindow() {
  m_current.clear();
  TFSSkinEngine::BroadcastSkinChanged(m_main);
  pt::RunUntilIdle();
  Print(m_main);
  Record(m_main->ClassType());
}

}  // namespace skin_coverage
