/*
 * Creates each timeline's child window and document, routes window messages to the Timeline named
 * by the window's user data, and paints through a cairo surface drawn into a cached DIB section.
 * Creation registers the document, its video track and the timeline as engine objects, and routes
 * the document's events back to the timeline through a weak pointer, so edits redraw it and reach
 * the event callback. Every callback to the program (events, the process-wide query, drawing) runs
 * through Call, which counts nesting. Destroy during a callback only marks the timeline, and
 * Finish runs once the count is back to zero. Scrolling, zooming and EnsureVisible keep m_scrollX
 * inside the strip width that the layout reports.
 */
#include "engines/QM_Timeline/Timeline.h"

#include <algorithm>
#include <cmath>

#include "engines/QM_Timeline/TimelineDropTarget.h"
#include "engines/QM_Timeline/TimelinePainter.h"
#include "engines/common/EngineGuard.h"
#include "platform/gdi/CairoHandles.h"
#include "platform/gdi/WinGdi.h"
#include "platform/ole/Ole.h"
#include "platform/user/DropFiles.h"
#include "platform/user/ScrollBars.h"

namespace qmtimeline {

namespace {

// Registered once for all timelines; CreateWindowExW in MakeWindow names this same class.
constexpr const char16_t* kWindowClass = u"BrantwellTimeline";

// Shared by every timeline in the process and set only through SetQueryCallback; Query reads both
// values at call time.
TimelineQueryProc g_queryCallback = nullptr;
intptr_t g_queryData = 0;

LRESULT TimelineWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // The user data holds the engine handle, not a pointer, and MakeWindow stores it only after
  // CreateWindowExW returns. Messages sent during creation therefore see 0 and get default
  // processing.
  const auto handle = static_cast<EngineHandle>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  // Held for the whole message: a callback may destroy the timeline meanwhile.
  std::shared_ptr<Timeline> timeline = handle ? FindTimeline(handle) : nullptr;
  // The window must still belong to a live timeline that owns exactly this hwnd; a stale or reused
  // handle falls to DefWindowProcW.
  if (!timeline || !timeline->Alive() || timeline->hwnd != hwnd) return DefWindowProcW(hwnd, message, wParam, lParam);
  LRESULT result = 0;
  // When Guarded catches a failure it answers false, and the message then returns 0 instead of a
  // partial result.
  const bool handled = engines::Guarded("timeline window", false, [&] {
    result = timeline->HandleMessage(message, wParam, lParam);
    return true;
  });
  return handled ? result : 0;
}

bool RegisterWindowClass() {
  // A function-local static runs this once. A failed registration is remembered, so every later
  // creation also fails without retrying.
  static const bool registered = [] {
    WNDCLASSW wc{};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = TimelineWindowProc;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kWindowClass;
    return RegisterClassW(&wc) != 0;
  }();
  return registered;
}

}  // namespace

Timeline::Timeline() = default;

// The DIB section made by Paint is owned here and freed only on destruction or when Paint replaces
// it after a resize.
Timeline::~Timeline() {
  if (m_surfaceBitmap) DeleteObject(m_surfaceBitmap);
}

std::shared_ptr<Timeline> Timeline::Create(HWND parent, const RECT& rect) {
  std::shared_ptr<Timeline> timeline = CreateWithoutWindow();
  try {
    // On failure the document is closed and the timeline's handle unregistered before the error
    // propagates, so Create leaves no findable timeline behind.
    timeline->MakeWindow(parent, rect);
  } catch (...) {
    timeline->doc->Close();
    engines::UnregisterObject(timeline->handle);
    throw;
  }
  return timeline;
}

std::shared_ptr<Timeline> Timeline::CreateWithoutWindow() {
  // Every timeline needs the window class, even one made without a window, so a registration
  // failure stops creation before anything is registered.
  if (!RegisterWindowClass()) throw engines::EngineError("cannot register the timeline window class");
  std::shared_ptr<Timeline> timeline(new Timeline);
  timeline->doc = std::make_shared<Document>();
  timeline->doc->handle = engines::RegisterObject(timeline->doc);
  timeline->doc->video->handle = engines::RegisterObject(timeline->doc->video);
  timeline->handle = engines::RegisterObject(timeline);
  std::weak_ptr<Timeline> weak = timeline;
  // The lambda captures a weak pointer because the timeline owns the document. A strong capture
  // would form a cycle, and events arriving after destruction find the lock empty or Alive() false
  // and are dropped.
  timeline->doc->raiseEvent = [weak](int32_t code, intptr_t p3, intptr_t p4) {
    if (auto t = weak.lock(); t && t->Alive()) {
      t->Update();
      t->RaiseEvent(code, p3, p4);
    }
  };
  return timeline;
}

void Timeline::MakeWindow(HWND parent, const RECT& rect) {
  // Calling this again on a timeline that already has a window does nothing.
  if (hwnd) return;
  HWND made = CreateWindowExW(0, kWindowClass, u"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, rect.left, rect.top,
                              rect.right - rect.left, rect.bottom - rect.top, parent, nullptr, nullptr, nullptr);
  if (!made) throw engines::EngineError("cannot create the timeline window");
  hwnd = made;
  SetWindowLongPtrW(hwnd, GWLP_USERDATA, static_cast<LONG_PTR>(handle));
  // Drops from the program's own views arrive through OLE, files from the desktop as
  // WM_DROPFILES.
  m_oleInitialized = SUCCEEDED(OleInitialize(nullptr));
  m_dropTarget = new DropTarget(shared_from_this());
  if (RegisterDragDrop(hwnd, m_dropTarget) != S_OK) engines::LogLine("timeline: drop target not registered");
  m_dropTarget->Release();  // the registration keeps it
  DragAcceptFiles(hwnd, TRUE);
  UpdateScrollBar();
}

std::shared_ptr<Timeline> FindTimeline(EngineHandle handle) { return engines::Lookup<Timeline>(handle); }

void SetQueryCallback(TimelineQueryProc callback, intptr_t data) {
  g_queryCallback = callback;
  g_queryData = data;
}

template <class Function>
intptr_t Timeline::Call(Function&& function) {
  // Keeps this object while the callback runs, whatever it destroys.
  std::shared_ptr<Timeline> self = shared_from_this();
  // The depth counts nested callbacks. The catch path lowers it too, so a throwing callback does
  // not leave the count raised.
  ++m_callbackDepth;
  intptr_t result = 0;
  try {
    result = function();
  } catch (...) {
    --m_callbackDepth;
    throw;
  }
  --m_callbackDepth;
  // Only the outermost Call finishes a deferred destruction. For example, Destroy inside an event
  // callback at depth 1 just sets m_destroyPending; when that callback returns, the depth drops to
  // 0 and Finish runs.
  if (m_callbackDepth == 0 && m_destroyPending && !m_destroyed) Finish();
  return result;
}

intptr_t Timeline::RaiseEvent(int32_t code, intptr_t p3, intptr_t p4) {
  if (m_destroyed || !eventCallback) return 0;
  // The callback and its data are copied first, so a callback that re-registers or clears
  // eventCallback does not change the call in progress.
  const TimelineEventProc callback = eventCallback;
  const intptr_t data = eventData;
  return Call([&] { return callback(data, code, p3, p4); });
}

intptr_t Timeline::Query(int32_t code, intptr_t p3, intptr_t p4) {
  if (m_destroyed || !g_queryCallback) return 0;
  const TimelineQueryProc callback = g_queryCallback;
  const intptr_t data = g_queryData;
  return Call([&] { return callback(data, code, p3, p4); });
}

void Timeline::Destroy() {
  if (m_destroyed) return;
  if (m_callbackDepth > 0) {
    m_destroyPending = true;
    return;
  }
  Finish();
}

void Timeline::Finish() {
  // m_destroyed is set first, so RaiseEvent, Query, Update and the document's raiseEvent all
  // become no-ops during the rest of the teardown. self keeps the object alive while unregistering
  // drops the registry's reference.
  m_destroyed = true;
  std::shared_ptr<Timeline> self = shared_from_this();
  engines::UnregisterObject(handle);
  // raiseEvent is cleared before Close, so closing the document cannot reach back into this
  // timeline.
  doc->raiseEvent = nullptr;
  doc->Close();
  if (hwnd && IsWindow(hwnd)) {
    // Revoking the drop target releases the reference the registration held, then the mouse
    // capture is dropped before the window goes.
    RevokeDragDrop(hwnd);
    if (GetCapture() == hwnd) ReleaseCapture();
    DestroyWindow(hwnd);
  }
  hwnd = nullptr;
  if (m_oleInitialized) OleUninitialize();
  m_oleInitialized = false;
}

void Timeline::Update() {
  if (m_destroyed || !hwnd) return;
  UpdateScrollBar();
  InvalidateRect(hwnd, nullptr, FALSE);
}

// Update follows so the new metrics recompute the scroll range and trigger a repaint.
void Timeline::SetMetrics(const int32_t* values) {
  metrics.Apply(values);
  Update();
}

TimelineLayout Timeline::Layout() const {
  RECT client{};
  if (hwnd) GetClientRect(hwnd, &client);
  // Without a window the client size is 0 by 0, so layouts for a windowless timeline are built for
  // an empty area.
  return TimelineLayout(*doc, metrics, client.right, client.bottom, m_scrollX);
}

void Timeline::UpdateScrollBar() {
  if (!hwnd) return;
  RECT client{};
  GetClientRect(hwnd, &client);
  const TimelineLayout layout = Layout();
  // Example: a strip 1500 pixels wide in a 600-pixel client gives maxScroll 900, and m_scrollX is
  // clamped into 0..900. The bar then gets nMax 1499 and nPage 600.
  const int maxScroll = std::max(0, layout.stripWidth - int(client.right));
  m_scrollX = std::clamp(m_scrollX, 0, maxScroll);
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  info.nMin = 0;
  // A page as wide as the whole strip hides the bar.
  info.nMax = std::max(0, layout.stripWidth - 1);
  info.nPage = static_cast<UINT>(std::max<LONG>(0, client.right));
  info.nPos = m_scrollX;
  SetScrollInfo(hwnd, SB_HORZ, &info, TRUE);
  // The bar shows only while the strip is wider than the window.
  const bool wanted = maxScroll > 0;
  if (wanted != m_scrollBarShown) {
    m_scrollBarShown = wanted;
    ShowScrollBar(hwnd, SB_HORZ, wanted);
  }
}

void Timeline::ScrollTo(int x) {
  const int before = m_scrollX;
  // Only the lower bound is applied here; UpdateScrollBar clamps the upper one. The window is
  // invalidated only when the position actually moved.
  m_scrollX = std::max(0, x);
  UpdateScrollBar();
  if (m_scrollX != before) InvalidateRect(hwnd, nullptr, FALSE);
}

void Timeline::ZoomAround(double factor, double clientX) {
  const TimelineLayout before = Layout();
  // The time under the pointer comes from the layout before the zoom. The new percentage is
  // rounded and clamped, and a zoom that leaves it unchanged does nothing.
  const double time = std::max(0.0, before.XToTime(clientX));
  const int zoom = std::clamp(int(std::lround(metrics.zoomPercent * factor)), kMinZoomPercent, kMaxZoomPercent);
  if (zoom == metrics.zoomPercent) return;
  metrics.zoomPercent = zoom;
  // Keep the time under the pointer where it is.
  m_scrollX = StripPixel(std::round(metrics.leftMargin + time * metrics.PixelsPerSecond() - clientX));
  UpdateScrollBar();
  InvalidateRect(hwnd, nullptr, FALSE);
}

void Timeline::EnsureVisible(const Element* element) {
  RECT client{};
  GetClientRect(hwnd, &client);
  const TimelineLayout layout = Layout();
  // Tile boxes are in client coordinates. A tile starting left of 0 is scrolled to start at
  // leftMargin, and one ending past the right edge is scrolled to end leftMargin inside it. Only
  // the first matching tile counts, and an element without a tile causes no scroll.
  for (const auto* tiles : {&layout.clips, &layout.transitions}) {
    for (const Tile& tile : *tiles) {
      if (tile.element.get() != element) continue;
      if (tile.box.x < 0) ScrollTo(StripPixel(m_scrollX + std::floor(tile.box.x) - metrics.leftMargin));
      else if (tile.box.Right() > client.right)
        ScrollTo(StripPixel(m_scrollX + std::ceil(tile.box.Right()) - client.right + metrics.leftMargin));
      return;
    }
  }
}

void Timeline::Paint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT client{};
  GetClientRect(hwnd, &client);
  // Each size is at least 1 so the DIB section is never zero-sized. The surface is rebuilt only
  // when the client size changes.
  const int width = std::max<LONG>(1, client.right), height = std::max<LONG>(1, client.bottom);
  if (!m_surfaceBitmap || width != m_surfaceWidth || height != m_surfaceHeight) {
    if (m_surfaceBitmap) DeleteObject(m_surfaceBitmap);
    const BITMAPINFO info = platform::TopDownBitmapInfo32(width, height);
    m_surfaceBits = nullptr;
    m_surfaceBitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &m_surfaceBits, nullptr, 0);
    m_surfaceWidth = width;
    m_surfaceHeight = height;
  }
  std::vector<std::shared_ptr<Element>> missing;
  if (m_surfaceBitmap && m_surfaceBits) {
    // RGB24 with a stride of width * 4 matches the 32-bit top-down DIB, so cairo draws straight
    // into the bitmap bits.
    platform::CairoSurface surface(cairo_image_surface_create_for_data(
        static_cast<unsigned char*>(m_surfaceBits), CAIRO_FORMAT_RGB24, width, height, width * 4));
    {
      // The cairo context lives in an inner scope so it is destroyed before the flush and the blit
      // read the bits.
      platform::CairoContext cr(cairo_create(surface.get()));
      PaintState state;
      state.width = width;
      state.height = height;
      state.hover = m_hover.lock().get();
      state.insertMarker = m_dragging ? m_insertAt : m_dropMarker;
      state.dragged = m_dragging ? m_pressed.lock().get() : nullptr;
      PaintTimeline(cr.get(), Layout(), metrics, state, &missing);
    }
    cairo_surface_flush(surface.get());
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, m_surfaceBitmap);
    BitBlt(dc, 0, 0, width, height, memory, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
  }
  EndPaint(hwnd, &ps);
  // The draw callback runs after EndPaint and may destroy the timeline, so Alive() is checked
  // before asking for pictures.
  if (drawCallback) {
    const TimelineDrawProc callback = drawCallback;
    const intptr_t data = drawData;
    Call([&]() -> intptr_t {
      callback(data, 0, 0);
      return 0;
    });
    if (!Alive()) return;
  }
  AskForPictures(missing);
}

void Timeline::AskForPictures(const std::vector<std::shared_ptr<Element>>& missing) {
  bool got = false;
  for (const auto& element : missing) {
    // Elements already asked, or no longer registered under their handle, are skipped.
    // pictureAsked is never cleared here, so each element is queried at most once.
    if (element->pictureAsked || FindElement(element->handle) != element) continue;
    element->pictureAsked = true;
    Query(kTimelineQueryPicture, 0, static_cast<intptr_t>(element->handle));
    // The query callback may destroy the timeline; the loop stops then and touches nothing more.
    if (!Alive()) return;
    got = got || element->picture;
  }
  // One invalidation after the loop repaints once if any query supplied a picture.
  if (got) InvalidateRect(hwnd, nullptr, FALSE);
}

}  // namespace qmtimeline
