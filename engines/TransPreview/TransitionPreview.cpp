/*
 * Shows a transition between two still pictures in a child window, animated by a window timer.
 * Create registers the window class once, makes the window and stores the object's pointer as a
 * window property, through which the window procedure and timer callback find it. SetPictures
 * copies the two pictures, and Fit scales both to the largest rectangle of the first picture's
 * proportions in the client area. ShowProgress renders the transition at a given progress into a
 * client-sized buffer and invalidates the window, and OnPaint blits that buffer. Play starts the
 * timer, and each OnTick advances progress by elapsed time until it reaches 1.
 */
#include "engines/TransPreview/TransitionPreview.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "engines/TransMgr/TransitionRenderer.h"
#include "engines/common/EngineGuard.h"
#include "engines/common/EngineLog.h"
#include "platform/gdi/DcGuards.h"
#include "platform/gdi/WinGdi.h"
#include "platform/user/WinUser.h"

namespace transpreview {

namespace {

constexpr char16_t kWindowClass[] = u"BrantwellTransitionPreview";
constexpr char16_t kPreviewProperty[] = u"BrantwellTransitionPreviewObject";
constexpr UINT_PTR kTimerId = 1;
constexpr UINT kFrameIntervalMs = 33;  // about 30 frames a second
constexpr double kDefaultSeconds = 2.0;

// Returns null before SetPropW in Create, after Close removes the property and once WM_NCDESTROY
// has run, so each handler must check it.
TransitionPreview* PreviewOf(HWND hwnd) { return static_cast<TransitionPreview*>(GetPropW(hwnd, kPreviewProperty)); }

LRESULT PreviewProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  TransitionPreview* preview = PreviewOf(hwnd);
  switch (message) {
    // Returning nonzero without erasing avoids a flash of background between each erase and paint.
    case WM_ERASEBKGND:
      return 1;  // the paint covers every pixel
    case WM_PAINT:
      if (preview) {
        preview->OnPaint();
        return 0;
      }
      // Without an object, such as during creation or after Close, the window falls through to the
      // plain black fill below.
      break;
    case WM_SIZE:
      if (preview) engines::Guarded("TransPreview resize", [&] { preview->OnSize(); });
      return 0;
    case WM_NCDESTROY:
      // The window is being destroyed by someone other than Close, for instance with its parent;
      // the object forgets the handle so later calls do not touch a dead window.
      if (preview) preview->OnWindowGone();
      RemovePropW(hwnd, kPreviewProperty);
      break;
  }
  if (message == WM_PAINT) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(hwnd, &paint);
    RECT client;
    GetClientRect(hwnd, &client);
    FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EndPaint(hwnd, &paint);
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

void OnTimer(HWND hwnd, UINT, UINT_PTR, DWORD now) {
  engines::Guarded("TransPreview timer", [&] {
    // A timer outliving its object stops itself here instead of firing forever.
    if (TransitionPreview* preview = PreviewOf(hwnd)) preview->OnTick(now);
    else KillTimer(hwnd, kTimerId);
  });
}

void RegisterWindowClass() {
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASSW windowClass{};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = PreviewProc;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kWindowClass;
    RegisterClassW(&windowClass);
  });
}

// The largest rectangle of `width` x `height`'s proportions centred in `area`.
RECT FitRect(int width, int height, const RECT& area) {
  // Example: a 4x3 picture in a 200x100 area first tries 200x150, which is too tall, so it becomes
  // 100 high by lround(133.3)=133 wide, placed at left 33, top 0. Non-positive sizes give an empty
  // rectangle at the area's corner.
  const int areaWidth = area.right - area.left, areaHeight = area.bottom - area.top;
  if (width <= 0 || height <= 0 || areaWidth <= 0 || areaHeight <= 0) return RECT{area.left, area.top, area.left, area.top};
  int fittedWidth = areaWidth, fittedHeight = static_cast<int>(std::lround(double(areaWidth) * height / width));
  if (fittedHeight > areaHeight) {
    fittedHeight = areaHeight;
    fittedWidth = static_cast<int>(std::lround(double(areaHeight) * width / height));
  }
  // Rounding can reach 0 for extreme proportions; at least one pixel is kept.
  fittedWidth = std::max(1, fittedWidth);
  fittedHeight = std::max(1, fittedHeight);
  const int left = area.left + (areaWidth - fittedWidth) / 2, top = area.top + (areaHeight - fittedHeight) / 2;
  return RECT{left, top, left + fittedWidth, top + fittedHeight};
}

// `picture` scaled smoothly into a black picture of width x height, fitted with its
// proportions kept.
BgraPicture ScaleFitted(const BgraPicture& picture, int width, int height) {
  BgraPicture scaled;
  scaled.width = width;
  scaled.height = height;
  scaled.bits.assign(size_t(width) * height * 4, 0);
  const BITMAPINFO target = platform::TopDownBitmapInfo32(width, height);
  void* pixels = nullptr;
  platform::OwnedGdiObject<HBITMAP> bitmap(CreateDIBSection(nullptr, &target, DIB_RGB_COLORS, &pixels, nullptr, 0));
  if (!bitmap || !pixels) throw engines::EngineError("cannot make a " + std::to_string(width) + "x" + std::to_string(height) + " picture");
  platform::BitmapDc dc(bitmap.get());
  if (!dc.Ready()) throw engines::EngineError("cannot draw into a picture");
  // The bars left by fitting, used when the second picture's proportions differ from the first's,
  // stay black.
  PatBlt(dc.get(), 0, 0, width, height, BLACKNESS);
  const RECT place = FitRect(picture.width, picture.height, RECT{0, 0, width, height});
  const BITMAPINFO source = platform::TopDownBitmapInfo32(picture.width, picture.height);
  // HALFTONE averages source pixels when shrinking, rather than dropping rows and columns.
  SetStretchBltMode(dc.get(), HALFTONE);
  StretchDIBits(dc.get(), place.left, place.top, place.right - place.left, place.bottom - place.top, 0, 0,
                picture.width, picture.height, picture.bits.data(), &source, DIB_RGB_COLORS, SRCCOPY);
  // GDI may batch drawing, so the DIB section's memory is only complete after the flush; copying
  // earlier could read a partly drawn picture.
  GdiFlush();
  std::memcpy(scaled.bits.data(), pixels, scaled.bits.size());
  return scaled;
}

}  // namespace

std::shared_ptr<TransitionPreview> TransitionPreview::Create(HWND parent, const RECT& rect) {
  RegisterWindowClass();
  std::shared_ptr<TransitionPreview> preview(new TransitionPreview);
  const int width = std::max<int>(0, rect.right - rect.left), height = std::max<int>(0, rect.bottom - rect.top);
  preview->m_window = CreateWindowExW(0, kWindowClass, u"", WS_CHILD | WS_VISIBLE, rect.left, rect.top, width, height,
                                      parent, nullptr, nullptr, nullptr);
  if (!preview->m_window) throw engines::EngineError("cannot create the transition preview's window");
  // The raw pointer is stored while the shared_ptr owns the object; the destructor's Close removes
  // the property before the object goes.
  SetPropW(preview->m_window, kPreviewProperty, preview.get());
  preview->Fit();
  return preview;
}

TransitionPreview::~TransitionPreview() { Close(); }

void TransitionPreview::Close() {
  if (m_window && IsWindow(m_window)) {
    KillTimer(m_window, kTimerId);
    // Removing the property before DestroyWindow means the destruction messages reach no object,
    // so OnWindowGone is not called on an object already closing.
    RemovePropW(m_window, kPreviewProperty);
    DestroyWindow(m_window);
  }
  m_window = nullptr;
  m_playing = false;
}

void TransitionPreview::OnWindowGone() {
  m_window = nullptr;
  m_playing = false;
}

void TransitionPreview::SetTransition(std::string id, double seconds) {
  // Written as !(seconds > 0) so NaN is rejected too; infinities are rejected by isfinite.
  if (!(seconds > 0) || !std::isfinite(seconds)) {
    engines::LogLine("TPSetTransID: the duration " + std::to_string(seconds) + " is not a positive number of seconds; " +
                     "playing for 2 seconds");
    seconds = kDefaultSeconds;
  }
  if (!engines::transitions::IsKnownTransition(id))
    engines::LogLine("TPSetTransID: no transition is called '" + id + "'; playing CrossFade");
  // An unknown id is still stored; what it plays is up to RenderTransition.
  m_id = std::move(id);
  m_seconds = seconds;
  Stop();
}

bool TransitionPreview::SetPictures(const BITMAPINFO* info1, const void* bits1, const BITMAPINFO* info2,
                                    const void* bits2, std::string* why) {
  BgraPicture first, second;
  // Both pictures are copied into locals first, so a failure on either leaves the previous pair
  // and the playback untouched.
  if (!CopyDib(info1, bits1, &first, why)) {
    *why = "the first picture: " + *why;
    return false;
  }
  if (!CopyDib(info2, bits2, &second, why)) {
    *why = "the second picture: " + *why;
    return false;
  }
  m_first = std::move(first);
  m_second = std::move(second);
  m_playing = false;
  if (m_window) KillTimer(m_window, kTimerId);
  m_progress = 0;
  Fit();
  return true;
}

void TransitionPreview::Play() {
  if (!m_window || m_first.Empty()) return;
  m_playing = true;
  // The start time is taken at the first tick, in OnTick, not here.
  m_clockStarted = false;
  ShowProgress(0);
  // SetTimer with the same id replaces a running timer, so Play while playing restarts from 0.
  SetTimer(m_window, kTimerId, kFrameIntervalMs, OnTimer);
}

void TransitionPreview::Stop() {
  if (m_window) KillTimer(m_window, kTimerId);
  m_playing = false;
  ShowProgress(0);
}

void TransitionPreview::OnTick(DWORD now) {
  if (!m_playing) {
    KillTimer(m_window, kTimerId);
    return;
  }
  // The clock starts with the first tick, one interval after Play, so that the whole
  // animation shows even when the first tick comes late.
  if (!m_clockStarted) {
    m_clockStarted = true;
    // Example: for 2 s, a first tick at now 10000 gives start 9967 and progress 33/2000 = 0.0165.
    m_startTime = now - kFrameIntervalMs;
  }
  // The unsigned DWORD difference stays correct when the millisecond tick count wraps around.
  const double progress = std::min(1.0, DWORD(now - m_startTime) / (m_seconds * 1000));
  ShowProgress(progress);
  if (progress >= 1) {
    KillTimer(m_window, kTimerId);
    m_playing = false;  // the last picture stays
  }
}

void TransitionPreview::OnSize() {
  Fit();
}

void TransitionPreview::Fit() {
  if (!m_window) return;
  RECT client{};
  GetClientRect(m_window, &client);
  m_frame.width = std::max<int>(0, client.right);
  m_frame.height = std::max<int>(0, client.bottom);
  // Before the first pictures the client area is all black, painted without a buffer: it is
  // made when there is something to draw.
  if (!m_first.Empty() || !m_frame.bits.empty()) m_frame.bits.assign(size_t(m_frame.width) * m_frame.height * 4, 0);
  m_place = FitRect(m_first.width, m_first.height, client);
  const int width = m_place.right - m_place.left, height = m_place.bottom - m_place.top;
  if (m_first.Empty() || width <= 0 || height <= 0) {
    m_firstFitted = {};
    m_secondFitted = {};
  } else {
    // Both pictures are scaled to the same rectangle so the renderer can read them pixel for pixel
    // alike.
    m_firstFitted = ScaleFitted(m_first, width, height);
    m_secondFitted = ScaleFitted(m_second, width, height);
  }
  // Redrawing at the stored progress keeps a paused or finished transition on screen after a
  // resize.
  ShowProgress(m_progress);
}

void TransitionPreview::ShowProgress(double progress) {
  m_progress = progress;
  if (!m_window) return;
  if (!m_firstFitted.Empty() && !m_frame.Empty()) {
    // The target starts at the fitted rectangle's top-left pixel inside the frame buffer, with the
    // stride of a whole frame row, so the renderer writes only inside that rectangle.
    const engines::transitions::Picture place{
        m_frame.bits.data() + (size_t(m_place.top) * m_frame.width + m_place.left) * 4,
        m_firstFitted.width, m_firstFitted.height, m_frame.width * 4};
    engines::transitions::RenderTransition(m_id, m_firstFitted.In(), m_secondFitted.In(), progress, place);
  }
  // FALSE: no background erase is requested, as WM_ERASEBKGND does nothing anyway.
  InvalidateRect(m_window, nullptr, FALSE);
}

void TransitionPreview::OnPaint() {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(m_window, &paint);
  // A sized frame without a buffer means no pictures yet; one black row is reused for every line
  // instead of allocating a whole frame.
  if (!m_frame.Empty() && m_frame.bits.empty()) {
    // The black of a cleared buffer, a row at a time.
    const std::vector<uint8_t> row(size_t(m_frame.width) * 4, 0);
    const BITMAPINFO info = platform::TopDownBitmapInfo32(m_frame.width, 1);
    for (int y = 0; y < m_frame.height; ++y)
      SetDIBitsToDevice(dc, 0, y, m_frame.width, 1, 0, 0, 0, 1, row.data(), &info, DIB_RGB_COLORS);
  } else if (!m_frame.Empty()) {
    const BITMAPINFO info = platform::TopDownBitmapInfo32(m_frame.width, m_frame.height);
    SetDIBitsToDevice(dc, 0, 0, m_frame.width, m_frame.height, 0, 0, 0, m_frame.height, m_frame.bits.data(), &info,
                      DIB_RGB_COLORS);
  }
  EndPaint(m_window, &paint);
}

}  // namespace transpreview
