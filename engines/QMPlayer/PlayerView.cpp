/*
 * Shows a player's pictures in a pair of engine windows: a black frame window inside the program's
 * window, and the player's window, which the frame keeps sized to fill it. Each decoded picture
 * goes through Show into Process. Process feeds it to the view's own video processor, optionally
 * places it in a custom-size frame, and Render scales it into the back buffer under m_bufferLock.
 * Render then posts kPresentMessage, and PlayerProc on the GUI thread answers by invalidating, so
 * OnPaint copies the buffer to the window. Locks are taken in the order m_processLock, then
 * m_bufferLock, and Render and ShapeLocked expect m_bufferLock held.
 */
#include "engines/QMPlayer/PlayerView.h"

#include <mutex>

#include "engines/QM_DataProcess/DataProcessApi.h"
#include "engines/QMPlayer/FrameView.h"
#include "engines/common/EngineGuard.h"
#include "engines/common/EngineLog.h"
#include "platform/gdi/WinGdi.h"
#include "platform/user/WinUser.h"

namespace player {

namespace {

constexpr char16_t kFrameClass[] = u"BrantwellPlayerFrame";
constexpr char16_t kPlayerClass[] = u"BrantwellPlayerWindow";
constexpr char16_t kViewProperty[] = u"BrantwellPlayerView";
constexpr char16_t kChildProperty[] = u"BrantwellPlayerChild";

// Answers null while the property is unset (before Create sets it) or removed (by Close or
// WM_NCDESTROY).
PlayerView* ViewOf(HWND hwnd) { return static_cast<PlayerView*>(GetPropW(hwnd, kViewProperty)); }

// The frame: black, and its one child, the player's window, always fills it.
LRESULT FrameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Keeps the one child at the frame's full client size, so a frame resized by the program, such
  // as for full screen, carries the player's window with it.
  if (message == WM_SIZE) {
    if (HWND child = static_cast<HWND>(GetPropW(hwnd, kChildProperty)); child && IsWindow(child)) {
      RECT client;
      GetClientRect(hwnd, &client);
      MoveWindow(child, 0, 0, client.right, client.bottom, TRUE);
    }
    return 0;
  }
  // WM_NCDESTROY is the last message the frame gets, so the child property is dropped here.
  if (message == WM_NCDESTROY) RemovePropW(hwnd, kChildProperty);
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

LRESULT PlayerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // The view is null before Create attaches it and after Close detaches it; such a window still
  // paints black.
  PlayerView* view = ViewOf(hwnd);
  switch (message) {
    case WM_ERASEBKGND:
      return 1;  // the paint covers every pixel: erasing first would only flicker
    case WM_PAINT:
      if (view) view->OnPaint(hwnd);
      else PaintBlack(hwnd);
      return 0;
    // Lets the view clear its pending-post flag and schedule a repaint on the GUI thread.
    case kPresentMessage:
      if (view) view->OnPresent(hwnd);
      return 0;
    case WM_SIZE:
      // LOWORD and HIWORD hold the new client width and height; the invalidation repaints without
      // erasing, since the paint covers every pixel.
      if (view) view->OnSize(LOWORD(lParam), HIWORD(lParam));
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_DISPLAYCHANGE:
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_NCDESTROY:
      // Detaching here means no later message reaches a view through this window.
      RemovePropW(hwnd, kViewProperty);
      break;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

void PaintBlack(HWND hwnd) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(hwnd, &paint);
  RECT client;
  GetClientRect(hwnd, &client);
  FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EndPaint(hwnd, &paint);
}

void RegisterWindowClasses() {
  static std::once_flag once;
  // call_once keeps repeated Create calls, from any thread, from registering the classes twice; it
  // also registers the frame-view class.
  std::call_once(once, [] {
    WNDCLASSW frame{};
    frame.lpfnWndProc = FrameProc;
    frame.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    frame.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    frame.lpszClassName = kFrameClass;
    RegisterClassW(&frame);
    WNDCLASSW window{};
    // CS_HREDRAW and CS_VREDRAW repaint the whole window on any resize, because the picture is
    // centred and scaled to the client area.
    window.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    window.lpfnWndProc = PlayerProc;
    window.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    window.lpszClassName = kPlayerClass;
    RegisterClassW(&window);
    RegisterFrameViewClass();
  });
}

std::shared_ptr<PlayerView> PlayerView::Create(HWND parent, const RECT& rect, bool customSize, int width, int height,
                                               int aspectX, int aspectY) {
  RegisterWindowClasses();
  std::shared_ptr<PlayerView> view(new PlayerView);
  // Both sizes must be positive for a custom size; for example, width 0 turns customSize off even
  // when it was asked for.
  view->m_customSize = customSize && width > 0 && height > 0;
  view->m_customWidth = width;
  view->m_customHeight = height;
  // The aspect is kept only as a pair: aspectX 16 with aspectY 0 gives 0:0, which means square
  // pixels.
  view->m_customAspectX = aspectX > 0 && aspectY > 0 ? aspectX : 0;
  view->m_customAspectY = aspectX > 0 && aspectY > 0 ? aspectY : 0;
  view->m_feed = std::make_shared<FeedSource>();
  // The feed is registered as a handle so the processor can be created over it; the processor's
  // handle must then resolve to a MediaSource, or the view cannot read pictures back.
  view->m_feedHandle = engines::RegisterObject(view->m_feed);
  view->m_processor = PCCreateVideoProcessor(view->m_feedHandle, 0, -1.0);
  view->m_processorSource = engines::Lookup<engines::media::MediaSource>(view->m_processor);
  if (!view->m_processorSource) {
    // Close releases the feed handle and the processor made so far before the error leaves.
    view->Close();
    throw engines::EngineError("cannot create the view's video processor");
  }
  // An inverted rectangle is clamped: left 10 and right 5 give width 0, not -5.
  const int w = std::max<int>(0, rect.right - rect.left), h = std::max<int>(0, rect.bottom - rect.top);
  view->m_frameWindow = CreateWindowExW(0, kFrameClass, u"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rect.left,
                                        rect.top, w, h, parent, nullptr, nullptr, nullptr);
  // The player's window is made only inside a frame, so a missing frame leaves m_playerWindow null
  // and takes the throw below.
  if (view->m_frameWindow)
    view->m_playerWindow = CreateWindowExW(0, kPlayerClass, u"", WS_CHILD | WS_VISIBLE, 0, 0, w, h,
                                           view->m_frameWindow, nullptr, nullptr, nullptr);
  if (!view->m_playerWindow) {
    view->Close();
    throw engines::EngineError("cannot create the view's windows (parent window " +
                               std::to_string(reinterpret_cast<uintptr_t>(parent)) + ")");
  }
  // The child property lets FrameProc resize the player's window, and the view property attaches
  // this view to PlayerProc.
  SetPropW(view->m_frameWindow, kChildProperty, view->m_playerWindow);
  SetPropW(view->m_playerWindow, kViewProperty, view.get());
  {
    std::lock_guard lock(view->m_bufferLock);
    view->m_clientWidth = w;
    view->m_clientHeight = h;
    // With no picture yet, Render leaves the back buffer empty, and false posts nothing.
    view->Render(false);
  }
  return view;
}

PlayerView::~PlayerView() = default;

void PlayerView::Close() {
  // The view property is removed first, so messages sent while the windows are destroyed find no
  // view; destroying the frame also destroys its child window.
  if (m_playerWindow && IsWindow(m_playerWindow)) RemovePropW(m_playerWindow, kViewProperty);
  if (m_frameWindow && IsWindow(m_frameWindow)) DestroyWindow(m_frameWindow);
  if (m_processor) PCDestroyVideoProcessor(m_processor);
  if (m_feedHandle) engines::UnregisterObject(m_feedHandle);
  // Zeroed handles make a second Close skip the processor and the feed.
  m_processor = 0;
  m_feedHandle = 0;
}

int32_t PlayerView::Mode() {
  std::lock_guard lock(m_bufferLock);
  return m_mode;
}

void PlayerView::SetMode(int32_t mode) {
  std::lock_guard lock(m_bufferLock);
  m_mode = mode;
  // Re-renders the current picture in the new mode and posts a repaint.
  Render(true);
}

bool PlayerView::CropRect(RECT& rect) {
  RECT crop{};
  if (!m_processor || !PCGetCropRect(m_processor, &crop)) return false;
  int width, height;
  {
    std::lock_guard lock(m_bufferLock);
    width = m_shape.width;
    height = m_shape.height;
  }
  // A zero or negative right or bottom edge means the picture's full extent: crop {10, 20, 0, 0}
  // over a 640x480 source reads {10, 20, 640, 480}.
  if (crop.right <= 0) crop.right = width;
  if (crop.bottom <= 0) crop.bottom = height;
  rect = crop;
  return true;
}

bool PlayerView::PictureRect(RECT& rect) {
  std::lock_guard lock(m_bufferLock);
  const PictureShape shape = ShapeLocked();
  if (shape.width <= 0 || shape.height <= 0) return false;
  const RECT frame = VideoRect(m_clientWidth, m_clientHeight, m_mode, shape);
  // Without a custom size, or before a picture has been placed, the answer is the rectangle the
  // picture fills in the client area.
  if (!m_customSize || !m_hasPlaced) {
    rect = frame;
    return true;
  }
  // The placed picture, from the frame's pixels to the client area's.
  const double sx = double(frame.right - frame.left) / m_customWidth, sy = double(frame.bottom - frame.top) / m_customHeight;
  rect = RECT{frame.left + int(std::lround(m_placed.left * sx)), frame.top + int(std::lround(m_placed.top * sy)),
              frame.left + int(std::lround(m_placed.right * sx)), frame.top + int(std::lround(m_placed.bottom * sy))};
  return true;
}

void PlayerView::SetSourceInfo(const engines::media::TVideoInfo& info, double duration) {
  // The feed takes its info outside m_bufferLock; only m_shape is guarded.
  m_feed->SetInfo(info, duration);
  std::lock_guard lock(m_bufferLock);
  m_shape = {info.Width, info.Height, info.xratio, info.yratio};
}

PictureShape PlayerView::ShapeLocked() const {
  // Precedence: the custom frame, then the source info, then the current picture's own size, then
  // an empty shape.
  if (m_customSize) return {m_customWidth, m_customHeight, m_customAspectX, m_customAspectY};
  if (m_shape.width > 0 && m_shape.height > 0) return m_shape;
  if (m_picture) return {m_picture->width, m_picture->height, 0, 0};
  return {};
}

void PlayerView::Show(const engines::media::VideoFrame& decoded) {
  std::lock_guard lock(m_processLock);
  // m_decoded is kept so that Reprocess can run the same picture again after the processor's
  // settings change.
  m_decoded = ShareFrame(decoded);
  Process();
}

void PlayerView::Reprocess() {
  std::lock_guard lock(m_processLock);
  // Does nothing before the first picture or after ShowBlack.
  if (m_decoded.frame) Process();
}

void PlayerView::ShowBlack() {
  std::lock_guard lock(m_processLock);
  // The same lock order as Process, m_processLock before m_bufferLock; clearing m_picture makes
  // Render clear the buffer to black.
  m_decoded = {};
  std::lock_guard buffer(m_bufferLock);
  m_picture = {};
  Render(true);
}

void PlayerView::Process() {
  engines::media::VideoFrame out;
  // The decoded picture is put into the feed, and the processor reads it back as out. If nothing
  // comes out, the unprocessed source is shown, and the log line is written only on the first
  // failure.
  m_feed->Put(m_decoded);
  if (!m_processorSource || !m_processorSource->ReadVideo(out) || !out.frame) {
    if (!m_loggedProcessFailure.exchange(true)) engines::LogLine("the view's video processor gave no picture; showing the source");
    out = ShareFrame(m_decoded);
  }
  engines::media::FramePtr picture;
  if (m_customSize) {
    // The frame's display aspect is the given aspect, or else the custom size itself: 1280x720
    // without an aspect gives about 1.78.
    const double display = m_customAspectX > 0 ? double(m_customAspectX) / m_customAspectY
                                               : double(m_customWidth) / m_customHeight;
    RECT whole{};
    picture = PlaceInFrame(out, m_customWidth, m_customHeight, display, m_placer, &whole);
    std::lock_guard lock(m_bufferLock);
    m_placed = whole;
    // m_placed and m_hasPlaced are read by PictureRect; a failed placement clears m_hasPlaced, so
    // PictureRect falls back to the frame rectangle.
    m_hasPlaced = picture != nullptr;
  } else {
    picture = std::move(out.frame);
  }
  std::lock_guard lock(m_bufferLock);
  m_picture = std::move(picture);
  Render(true);
}

void PlayerView::Render(bool post) {
  // The back buffer is made for the first picture: a view that has shown none paints its black
  // without one (OnPaint).
  if (m_picture || !m_back.pixels.empty()) {
    // The back buffer follows the client size, and a zero-size client makes the checks below skip
    // drawing.
    if (m_back.width != m_clientWidth || m_back.height != m_clientHeight) m_back.Resize(m_clientWidth, m_clientHeight);
    // Only the area outside the picture is cleared, so the scaled picture can overwrite its own
    // rectangle without flicker.
    if (m_picture && m_back.width > 0 && m_back.height > 0) {
      const RECT into = VideoRect(m_clientWidth, m_clientHeight, m_mode, ShapeLocked());
      m_back.ClearAround(into);
      m_scaler.Scale(m_picture.get(), m_back, into);
    } else {
      m_back.Clear();
    }
  }
  // m_presentPosted keeps at most one present message queued however fast pictures arrive. If the
  // post fails, the flag is reset so the next Render tries again.
  if (post && m_playerWindow && !m_presentPosted.exchange(true)) {
    if (!PostMessageW(m_playerWindow, kPresentMessage, 0, 0)) m_presentPosted = false;
  }
}

void PlayerView::OnPresent(HWND hwnd) {
  // Resetting the flag before invalidating lets a picture rendered after this point post again,
  // rather than being lost.
  m_presentPosted = false;
  InvalidateRect(hwnd, nullptr, FALSE);
}

void PlayerView::OnSize(int width, int height) {
  std::lock_guard lock(m_bufferLock);
  // A resize to the same size skips re-rendering.
  if (width == m_clientWidth && height == m_clientHeight) return;
  m_clientWidth = width;
  m_clientHeight = height;
  Render(false);
}

void PlayerView::OnPaint(HWND hwnd) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(hwnd, &paint);
  RECT client;
  GetClientRect(hwnd, &client);
  {
    std::lock_guard lock(m_bufferLock);
    // The window may have been sized without a WM_SIZE reaching this procedure (a subclass
    // that keeps it): the picture follows the client area it paints.
    if (client.right != m_clientWidth || client.bottom != m_clientHeight) {
      m_clientWidth = client.right;
      m_clientHeight = client.bottom;
      Render(false);
    }
    // A view that has shown no picture has no back buffer and paints plain black.
    if (m_back.pixels.empty()) BgraBuffer::PaintBlack(dc, m_clientWidth, m_clientHeight);
    else m_back.PaintTo(dc);
  }
  EndPaint(hwnd, &paint);
}

}  // namespace player
