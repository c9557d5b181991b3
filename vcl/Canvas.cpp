/*
 * Canvas.cpp draws on a device context through GDI. A State set records which of the handle, font,
 * pen and brush are currently valid in that DC. Each drawing call brackets its work with Changing
 * and Changed, and first calls RequiredState. RequiredState obtains a DC through the virtual
 * CreateHandle and selects only the tools that are missing. When a tool changes, its change
 * handler swaps a stock object into the DC and clears the tool's flag, so the tool can delete its
 * old handle. TControlCanvas gets and releases its DC through two hooks, and lists itself so that
 * FreeDeviceContexts can release the DCs of unlocked canvases.
 */
#include "vcl/Canvas.h"

#include <algorithm>
#include <vector>

#include "platform/gdi/DcGuards.h"
#include "vcl/Graphic.h"

namespace {

// Guards the lock counts of all canvases (a canvas's own lock may be held by another
// thread while its count is read).
std::mutex& CounterLock() {
  static std::mutex lock;
  return lock;
}

// These stay null until SetControlDCHooks runs. Until then a control canvas gets no DC, and
// RequiredState raises.
TControlCanvas::TGetControlDC g_getControlDC = nullptr;
TControlCanvas::TReleaseControlDC g_releaseControlDC = nullptr;

// The control canvases that hold a DC of their own (GUI thread only).
std::vector<TControlCanvas*>& CanvasesWithDC() {
  static std::vector<TControlCanvas*> canvases;
  return canvases;
}

}  // namespace

UINT TextFormatToFlags(TTextFormat format) {
  // The table is indexed by TTextFormats, so entry i must stay in step with the i-th enumerator. A
  // new format needs its flag inserted at the same position.
  static constexpr UINT kFlags[] = {
      DT_BOTTOM,      DT_CALCRECT,     DT_CENTER,     DT_EDITCONTROL,   DT_END_ELLIPSIS,
      DT_PATH_ELLIPSIS, DT_EXPANDTABS, DT_EXTERNALLEADING, DT_LEFT,     DT_MODIFYSTRING,
      DT_NOCLIP,      DT_NOPREFIX,     DT_RIGHT,      DT_RTLREADING,    DT_SINGLELINE,
      DT_TOP,         DT_VCENTER,      DT_WORDBREAK,  DT_HIDEPREFIX,    DT_NOFULLWIDTHCHARBREAK,
      DT_PREFIXONLY,  DT_TABSTOP,      DT_WORD_ELLIPSIS, 0 /* composited: no such DrawText flag */};
  UINT flags = 0;
  // The loop walks every enumerator up to tfComposited, the last one, and ORs together the flags
  // of those in the set. For example, {tfCenter, tfSingleLine} gives DT_CENTER | DT_SINGLELINE.
  for (int i = 0; i <= tfComposited; ++i)
    if (format.Contains(static_cast<TTextFormats>(i))) flags |= kFlags[i];
  return flags;
}

TCanvas::TCanvas()
    : FFont(std::make_unique<TFont>()), FPen(std::make_unique<TPen>()), FBrush(std::make_unique<TBrush>()) {
  // Each tool reports its changes to the canvas and is given the canvas's recursive lock, so the
  // tool's setters lock the same mutex that Lock takes.
  FFont->SetOnChange(TNotifyEvent(this, &TCanvas::FontChanged));
  FFont->SetOwnerCriticalSection(&FLock);
  FPen->SetOnChange(TNotifyEvent(this, &TCanvas::PenChanged));
  FPen->SetOwnerCriticalSection(&FLock);
  FBrush->SetOnChange(TNotifyEvent(this, &TCanvas::BrushChanged));
  FBrush->SetOwnerCriticalSection(&FLock);
}

// The tools are taken out of the DC here. Their handles are then free to be deleted when the
// member tools are destroyed, which happens after this body runs.
TCanvas::~TCanvas() { SetHandle(nullptr); }

HDC TCanvas::Handle() {
  // Whoever draws on the DC directly finds the canvas's font, pen and brush in it.
  RequiredState({csHandleValid, csFontValid, csPenValid, csBrushValid});
  return FHandle;
}

void TCanvas::SetHandle(HDC value) {
  if (FHandle == value) return;
  // The old DC is left holding stock objects. The new DC starts with only csHandleValid, so the
  // next drawing call selects the tools into it again.
  if (FHandle) DeselectHandles();
  FHandle = value;
  State = value ? TCanvasState{csHandleValid} : TCanvasState{};
}

void TCanvas::DeselectHandles() {
  // Stock objects are put back only when some tool flag is set. The intersection with
  // {csHandleValid} then keeps the handle flag and clears all tool flags.
  if (FHandle && !(State - TCanvasState{csHandleValid}).Empty()) {
    SelectObject(FHandle, GetStockObject(BLACK_PEN));
    SelectObject(FHandle, GetStockObject(HOLLOW_BRUSH));
    SelectObject(FHandle, GetStockObject(SYSTEM_FONT));
  }
  State = State * TCanvasState{csHandleValid};
}

void TCanvas::RequiredState(TCanvasState state) {
  // Only the flags missing from State are acted on. For example, asking for {handle, pen} while
  // State is {handle, font} selects just the pen.
  const TCanvasState needed = state - State;
  if (needed.Empty()) return;
  if (needed.Contains(csHandleValid)) {
    CreateHandle();
    // CreateHandle may leave FHandle null, and the base version does nothing, so a canvas with no
    // bound DC raises here.
    if (!FHandle) throw EInvalidOperation("Canvas does not allow drawing");
    State.Include(csHandleValid);
  }
  // The handle is made valid before any tool, because every Select routine writes into FHandle.
  if (needed.Contains(csFontValid)) SelectFont();
  if (needed.Contains(csPenValid)) SelectPen();
  if (needed.Contains(csBrushValid)) SelectBrush();
}

void TCanvas::SelectFont() {
  SelectObject(FHandle, FFont->Handle());
  // The font's colour is written as the DC's text colour together with the font handle, so a
  // change of colour alone also needs a reselect.
  SetTextColor(FHandle, ColorToRGB(FFont->Color()));
  State.Include(csFontValid);
}

void TCanvas::SelectPen() {
  SelectObject(FHandle, FPen->Handle());
  SetROP2(FHandle, PenModeToROP2(FPen->Mode()));
  State.Include(csPenValid);
}

void TCanvas::SelectBrush() {
  SelectObject(FHandle, FBrush->Handle());
  // Text and hatches are drawn on the brush colour only with a solid brush.
  if (FBrush->Style() == bsSolid) {
    SetBkColor(FHandle, ColorToRGB(FBrush->Color()));
    SetBkMode(FHandle, OPAQUE);
  } else {
    // A non-solid brush sets the background to the complement of its RGB, kept to 24 bits, so
    // white 0xFFFFFF becomes 0. TRANSPARENT mode keeps that background from being painted.
    SetBkColor(FHandle, ~ColorToRGB(FBrush->Color()) & 0xFFFFFF);
    SetBkMode(FHandle, TRANSPARENT);
  }
  State.Include(csBrushValid);
}

void TCanvas::FontChanged(TObject*) {
  // Nothing happens when the font is not in the DC. Otherwise the stock font replaces it, so the
  // font's old handle is no longer selected when the font deletes it.
  if (State.Contains(csFontValid)) {
    State.Exclude(csFontValid);
    SelectObject(FHandle, GetStockObject(SYSTEM_FONT));
  }
}

void TCanvas::PenChanged(TObject*) {
  if (State.Contains(csPenValid)) {
    State.Exclude(csPenValid);
    SelectObject(FHandle, GetStockObject(BLACK_PEN));
  }
}

void TCanvas::BrushChanged(TObject*) {
  if (State.Contains(csBrushValid)) {
    State.Exclude(csBrushValid);
    SelectObject(FHandle, GetStockObject(HOLLOW_BRUSH));
  }
}

void TCanvas::Changing() {
  if (FOnChanging) FOnChanging(this);
}

void TCanvas::Changed() {
  if (FOnChange) FOnChange(this);
}

TPoint TCanvas::PenPos() {
  RequiredState({csHandleValid});
  POINT position{};
  // Reading the position needs only a DC, not any tool.
  GetCurrentPositionEx(FHandle, &position);
  return position;
}

TRect TCanvas::ClipRect() {
  RequiredState({csHandleValid});
  RECT rect{};
  GetClipBox(FHandle, &rect);
  return rect;
}

void TCanvas::MoveTo(int x, int y) {
  RequiredState({csHandleValid});
  MoveToEx(FHandle, x, y, nullptr);
}

void TCanvas::LineTo(int x, int y) {
  Changing();
  RequiredState({csHandleValid, csPenValid, csBrushValid});
  ::LineTo(FHandle, x, y);
  Changed();
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2) {
  Changing();
  RequiredState({csHandleValid, csPenValid, csBrushValid});
  ::Rectangle(FHandle, x1, y1, x2, y2);
  Changed();
}

void TCanvas::FillRect(const TRect& rect) {
  Changing();
  RequiredState({csHandleValid, csBrushValid});
  ::FillRect(FHandle, rect.AsRect(), FBrush->Handle());
  Changed();
}

void TCanvas::FrameRect(const TRect& rect) {
  Changing();
  RequiredState({csHandleValid, csBrushValid});
  ::FrameRect(FHandle, rect.AsRect(), FBrush->Handle());
  Changed();
}

void TCanvas::DrawFocusRect(const TRect& rect) {
  // The dotted frame of keyboard focus: every other pixel of a one-pixel border inverted,
  // so that drawing it twice removes it.
  Changing();
  RequiredState({csHandleValid, csBrushValid});
  static const WORD kChecker[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
  const platform::OwnedGdiObject<HBITMAP> pattern(CreateBitmap(8, 8, 1, 1, kChecker));
  const platform::OwnedGdiObject<HBRUSH> brush(CreatePatternBrush(pattern.get()));
  // Both colours are set so that the monochrome pattern's bits map to black and white. The
  // previous colours are restored after drawing.
  const COLORREF text = ::SetTextColor(FHandle, RGB(0, 0, 0));
  const COLORREF back = ::SetBkColor(FHandle, RGB(255, 255, 255));
  {
    // This inner scope ends the selection guard before the owned brush and bitmap go out of scope
    // at the end of the function.
    const platform::SelectedObject selected(FHandle, brush.get());
    const int w = rect.Width(), h = rect.Height();
    // Each pixel is inverted only once, because a second PATINVERT would undo it. The bottom row
    // is drawn only when h > 1, and the side columns only cover the rows between top and bottom.
    // For example, a 5x3 rectangle gets two rows of 5 and two single pixels on its middle row. An
    // empty rectangle draws nothing.
    if (w > 0 && h > 0) {
      PatBlt(FHandle, rect.Left, rect.Top, w, 1, PATINVERT);
      if (h > 1) PatBlt(FHandle, rect.Left, rect.Bottom - 1, w, 1, PATINVERT);
      if (h > 2) {
        PatBlt(FHandle, rect.Left, rect.Top + 1, 1, h - 2, PATINVERT);
        if (w > 1) PatBlt(FHandle, rect.Right - 1, rect.Top + 1, 1, h - 2, PATINVERT);
      }
    }
  }
  ::SetTextColor(FHandle, text);
  ::SetBkColor(FHandle, back);
  Changed();
}

void TCanvas::Ellipse(int x1, int y1, int x2, int y2) {
  Changing();
  RequiredState({csHandleValid, csPenValid, csBrushValid});
  ::Ellipse(FHandle, x1, y1, x2, y2);
  Changed();
}

void TCanvas::RoundRect(int x1, int y1, int x2, int y2, int x3, int y3) {
  Changing();
  RequiredState({csHandleValid, csPenValid, csBrushValid});
  ::RoundRect(FHandle, x1, y1, x2, y2, x3, y3);
  Changed();
}

void TCanvas::Polygon(const TPoint* points, int count) {
  Changing();
  RequiredState({csHandleValid, csPenValid, csBrushValid});
  ::Polygon(FHandle, reinterpret_cast<const POINT*>(points), count);
  Changed();
}

void TCanvas::Polyline(const TPoint* points, int count) {
  Changing();
  RequiredState({csHandleValid, csPenValid, csBrushValid});
  ::Polyline(FHandle, reinterpret_cast<const POINT*>(points), count);
  Changed();
}

void TCanvas::Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  Changing();
  RequiredState({csHandleValid, csPenValid, csBrushValid});
  ::Arc(FHandle, x1, y1, x2, y2, x3, y3, x4, y4);
  Changed();
}

void TCanvas::Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  Changing();
  RequiredState({csHandleValid, csPenValid, csBrushValid});
  ::Pie(FHandle, x1, y1, x2, y2, x3, y3, x4, y4);
  Changed();
}

void TCanvas::Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  Changing();
  RequiredState({csHandleValid, csPenValid, csBrushValid});
  ::Chord(FHandle, x1, y1, x2, y2, x3, y3, x4, y4);
  Changed();
}

void TCanvas::TextOut(int x, int y, const AnsiString& text) {
  Changing();
  RequiredState({csHandleValid, csFontValid, csBrushValid});
  ExtTextOutA(FHandle, x, y, static_cast<UINT>(FTextFlags), nullptr, text.c_str(), static_cast<UINT>(text.size()),
              nullptr);
  // The pen position moves to x plus the text's width, measured with the same font.
  MoveToEx(FHandle, x + TextWidth(text), y, nullptr);
  Changed();
}

void TCanvas::TextRect(const TRect& rect, int x, int y, const AnsiString& text) {
  Changing();
  RequiredState({csHandleValid, csFontValid, csBrushValid});
  // Any ETO_OPAQUE in TextFlags is dropped, and only the brush decides. A non-clear brush fills
  // rect with the background colour that SelectBrush set, while a clear one fills nothing even
  // when TextFlags asked for it.
  UINT options = ETO_CLIPPED | (static_cast<UINT>(FTextFlags) & ~ETO_OPAQUE);
  if (FBrush->Style() != bsClear) options |= ETO_OPAQUE;
  ExtTextOutA(FHandle, x, y, options, rect.AsRect(), text.c_str(), static_cast<UINT>(text.size()), nullptr);
  Changed();
}

void TCanvas::TextRect(TRect& rect, const AnsiString& text, TTextFormat format) {
  // A format that names no horizontal or vertical placement keeps DrawText's defaults
  // (left, top): tfLeft and tfTop are 0 there.
  const bool calcOnly = format.Contains(tfCalcRect);
  // A measure-only call draws nothing and sends no Changing or Changed. The font is still
  // selected, so the measurement uses it.
  if (!calcOnly) Changing();
  RequiredState({csHandleValid, csFontValid, csBrushValid});
  // The text is drawn shortened but never changed: DrawText here does not hand back the
  // shortened text, so tfModifyString has no effect.
  const UINT flags = TextFormatToFlags(format) & ~DT_MODIFYSTRING;
  DrawTextA(FHandle, text.c_str(), static_cast<int>(text.size()), rect.AsRect(), flags);
  if (!calcOnly) Changed();
}

TSize TCanvas::TextExtent(const AnsiString& text) {
  RequiredState({csHandleValid, csFontValid});
  SIZE size{};
  GetTextExtentPoint32A(FHandle, text.c_str(), static_cast<int>(text.size()), &size);
  return size;
}

void TCanvas::Draw(int x, int y, TGraphic* graphic) {
  // A null or empty graphic returns before Changing, so no events fire.
  if (!graphic || graphic->Empty()) return;
  Changing();
  RequiredState({csHandleValid});
  // Only a DC is made sure of before the graphic draws itself at its own width and height.
  graphic->Draw(this, Bounds(x, y, graphic->Width(), graphic->Height()));
  Changed();
}

void TCanvas::StretchDraw(const TRect& rect, TGraphic* graphic) {
  if (!graphic || graphic->Empty()) return;
  Changing();
  RequiredState({csHandleValid});
  graphic->Draw(this, rect);
  Changed();
}

void TCanvas::CopyRect(const TRect& dest, TCanvas* canvas, const TRect& source) {
  if (!canvas) return;
  Changing();
  // Both canvases get a DC first. The source's FHandle is read directly once its RequiredState has
  // run, and FCopyMode becomes the raster operation.
  RequiredState({csHandleValid, csFontValid, csBrushValid});
  canvas->RequiredState({csHandleValid, csBrushValid});
  StretchBlt(FHandle, dest.Left, dest.Top, dest.Width(), dest.Height(), canvas->FHandle, source.Left, source.Top,
             source.Width(), source.Height(), static_cast<DWORD>(FCopyMode));
  Changed();
}

TColor TCanvas::Pixels(int x, int y) {
  RequiredState({csHandleValid});
  const COLORREF color = ::GetPixel(FHandle, x, y);
  // GetPixel reports a point outside the clip region as CLR_INVALID, which becomes clNone.
  return color == CLR_INVALID ? clNone : static_cast<TColor>(color);
}

void TCanvas::SetPixels(int x, int y, TColor color) {
  Changing();
  RequiredState({csHandleValid, csPenValid});
  ::SetPixel(FHandle, x, y, ColorToRGB(color));
  Changed();
}

void TCanvas::Lock() {
  {
    // The count rises before the wait for FLock. A canvas whose lock a thread is still waiting for
    // therefore already counts as locked to FreeDeviceContexts.
    std::lock_guard<std::mutex> guard(CounterLock());
    ++FLockCount;
  }
  FLock.lock();
}

void TCanvas::Unlock() {
  // The mutex is released first, and the count drops to zero only after that.
  FLock.unlock();
  std::lock_guard<std::mutex> guard(CounterLock());
  --FLockCount;
}

bool TCanvas::TryLock() {
  // Only a lock that was obtained is counted, so a failed attempt leaves the count alone.
  if (!FLock.try_lock()) return false;
  std::lock_guard<std::mutex> guard(CounterLock());
  ++FLockCount;
  return true;
}

int TCanvas::LockCount() const {
  std::lock_guard<std::mutex> guard(CounterLock());
  return FLockCount;
}

// ---- control canvas -------------------------------------------------------------------

void TControlCanvas::SetControlDCHooks(TGetControlDC get, TReleaseControlDC release) {
  g_getControlDC = get;
  g_releaseControlDC = release;
}

TControlCanvas::~TControlCanvas() { FreeHandle(); }

void TControlCanvas::SetControl(TControl* value) {
  if (FControl == value) return;
  FreeHandle();
  FControl = value;
}

void TControlCanvas::CreateHandle() {
  // Without a control or a hook the canvas stays without a DC, and RequiredState then raises.
  if (!FControl || !g_getControlDC) return;
  if (!FDeviceContext) {
    // The DC is fetched once and kept. Listing the canvas lets FreeDeviceContexts release the DC
    // later.
    FDeviceContext = g_getControlDC(FControl);
    if (!FDeviceContext) return;
    CanvasesWithDC().push_back(this);
  }
  // The DC may be held from before a paint bound the canvas to the paint's DC and let it go.
  SetHandle(FDeviceContext);
}

void TControlCanvas::FreeHandle() {
  if (!FDeviceContext) return;
  // Only the canvas's own DC is let go; a DC a paint bound it to stays the paint's.
  if (BoundHandle() == FDeviceContext) SetHandle(nullptr);
  // FDeviceContext is cleared and the canvas leaves the list before the release hook runs. A
  // second FreeHandle then returns at once.
  HDC dc = FDeviceContext;
  FDeviceContext = nullptr;
  auto& canvases = CanvasesWithDC();
  canvases.erase(std::remove(canvases.begin(), canvases.end(), this), canvases.end());
  if (g_releaseControlDC) g_releaseControlDC(FControl, dc);
}

void TControlCanvas::FreeDeviceContexts(TControl* control) {
  // The loop walks a copy, because FreeHandle erases entries from the real list.
  const std::vector<TControlCanvas*> canvases = CanvasesWithDC();
  for (TControlCanvas* canvas : canvases) {
    // A null control lets every listed canvas qualify.
    if (control && canvas->FControl != control) continue;
    // A locked canvas is being drawn on (a paint, or another thread's drawing).
    if (canvas->LockCount() > 0) continue;
    canvas->FreeHandle();
  }
}
