/*
 * Sets up and paints the skinned memo. The constructor gives it its own TNCScrollBar, and
 * CreateWnd attaches that painter to each window as it is made. With a flat frame, WM_PAINT draws
 * a one-pixel frame in FBorderColor on the client edge and has the default handler paint the text
 * inside it. Dispatch sends WM_PRINT to WMPrint, which prints through the base unbuffered and then
 * adds the frame. System and parent colour changes repaint the whole control.
 */
#include "program/controls/FSMemo.h"

#include "platform/gdi/DcGuards.h"
#include "program/skin/DrawUtils.h"
#include "program/skin/FSSkinEngine.h"

using namespace platform;

void TFSMemo::DescribeClass(TClassBuilder<TFSMemo>& c) {
  c.Property("BorderColor", &TFSMemo::BorderColor, &TFSMemo::SetBorderColor).Default(clWindowFrame);
  c.Property("ScrollBar", &TFSMemo::ScrollBar, &TFSMemo::SetScrollBar);
}

TFSCustomMemo::TFSCustomMemo(TComponent* owner)
    : TCustomMemo(owner), FScrollBar(std::make_unique<TNCScrollBar>(this, SkinEngine)) {}

TFSCustomMemo::~TFSCustomMemo() {
  Destroying();
  // The painter lets go of the window before the window goes.
  FScrollBar.reset();
}

void TFSCustomMemo::SetScrollBar(TNCScrollBar* value) {
  // A null value is ignored. The owned painter stays the same object and only takes on the
  // settings of the one passed in.
  if (value) FScrollBar->Assign(value);
}

void TFSCustomMemo::SetBorderColor(TColor value) {
  if (value == FBorderColor) return;
  FBorderColor = value;
  if (HandleAllocated()) RedrawWindow(FHandle, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME);
}

void TFSCustomMemo::CreateWnd() {
  inherited::CreateWnd();
  // The painter is attached only after the base has created the window, so there is a handle to
  // attach it to.
  FScrollBar->AttachControl(this, true);
}

void TFSCustomMemo::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_PRINT: WMPrint(m); return;
    default: inherited::Dispatch(m); return;
  }
}

void TFSCustomMemo::WMPaint(TWMPaint& m) {
  if (!HasFlatFrame()) {
    inherited::WMPaint(m);
    return;
  }
  PAINTSTRUCT ps{};
  // A WM_PAINT that brings its own device context is drawn into that context without
  // BeginPaint/EndPaint. The clip then moves in by one pixel on each side, so the default painting
  // stays inside the frame.
  HDC dc = m.DC ? m.DC : BeginPaint(FHandle, &ps);
  {
    SavedDcState saved(dc);
    TRect client = ClientRect();
    DrawFrameColors(dc, client, clNone, FBorderColor, false);
    IntersectClipRect(dc, client.Left + 1, client.Top + 1, client.Right - 1, client.Bottom - 1);
    TMessage paint{WM_PAINT, reinterpret_cast<WPARAM>(dc), 0, 0};
    DefaultHandler(paint);
  }
  if (!m.DC) EndPaint(FHandle, &ps);
}

void TFSCustomMemo::WMPrint(TMessage& m) {
  const bool buffered = DoubleBuffered();
  // The base prints with double buffering off. The flag is restored on both the normal path and
  // the exception path.
  SetDoubleBuffered(false);
  try {
    inherited::Dispatch(m);
  } catch (...) {
    SetDoubleBuffered(buffered);
    throw;
  }
  SetDoubleBuffered(buffered);
  HDC dc = reinterpret_cast<HDC>(m.WParam);
  if (!dc) return;
  // The frame is added only for a non-zero context and only when the request includes
  // PRF_NONCLIENT. With PRF_CHECKVISIBLE, nothing is added for a hidden window.
  if ((m.LParam & PRF_CHECKVISIBLE) && !IsWindowVisible(FHandle)) return;
  if (HasFlatFrame() && (m.LParam & PRF_NONCLIENT)) DrawFrameColors(dc, ClientRect(), clNone, FBorderColor, false);
}

void TFSCustomMemo::CMSysColorChange(TMessage& m) {
  inherited::CMSysColorChange(m);
  Invalidate();
}

void TFSCustomMemo::CMParentColorChanged(TMessage& m) {
  inherited::CMParentColorChanged(m);
  Invalidate();
}
