/*
 * Shows preview pictures that another thread hands over. Show can run on any thread: it checks a
 * planar YUV 4:2:0 preview record, copies its planes into a new FFmpeg frame, swaps that frame in
 * under m_mutex, and posts kPresentMessage. While a message is pending, no other is posted.
 * OnPresent clears that flag and invalidates the window. OnPaint, on the GUI thread, rescales into
 * m_back only when the picture changed or the client size no longer matches, then paints m_back.
 * The window procedure reaches its object through a window property that Create sets and that
 * Close or WM_NCDESTROY removes.
 */
#include "engines/QMPlayer/FrameView.h"

#include <cstring>

#include "engines/QMPlayer/PlayerView.h"
#include "engines/common/EngineGuard.h"
#include "platform/gdi/WinGdi.h"
#include "platform/user/WinUser.h"


namespace player {

namespace {

constexpr char16_t kFrameViewClass[] = u"BrantwellFrameView";
constexpr char16_t kViewProperty[] = u"BrantwellFrameViewObject";
constexpr int kLargestSide = 8192;

LRESULT FrameViewProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* view = static_cast<FrameView*>(GetPropW(hwnd, kViewProperty));
  switch (message) {
    // Reporting the background as erased leaves it to WM_PAINT to cover the whole client area.
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      // Without the property (before Create sets it, or after Close), the window is painted black.
      if (view) view->OnPaint(hwnd);
      else PaintBlack(hwnd);
      return 0;
    case kPresentMessage:
      if (view) view->OnPresent(hwnd);
      return 0;
    case WM_SIZE:
      // Only invalidates: OnPaint sees the client size differ from m_back and redraws at the new
      // size.
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_NCDESTROY:
      RemovePropW(hwnd, kViewProperty);
      break;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

void RegisterFrameViewClass() {
  WNDCLASSW frameView{};
  frameView.style = CS_HREDRAW | CS_VREDRAW;
  frameView.lpfnWndProc = FrameViewProc;
  frameView.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  frameView.lpszClassName = kFrameViewClass;
  RegisterClassW(&frameView);
}

std::shared_ptr<FrameView> FrameView::Create(HWND parent, const RECT& rect) {
  RegisterWindowClasses();
  std::shared_ptr<FrameView> view(new FrameView);
  const int w = std::max<int>(0, rect.right - rect.left), h = std::max<int>(0, rect.bottom - rect.top);
  view->m_window = CreateWindowExW(0, kFrameViewClass, u"", WS_CHILD | WS_VISIBLE, rect.left, rect.top, w, h, parent,
                                   nullptr, nullptr, nullptr);
  if (!view->m_window) throw engines::EngineError("cannot create a frame view window");
  // Set only after the window exists, so messages sent during CreateWindowExW find no view.
  SetPropW(view->m_window, kViewProperty, view.get());
  return view;
}

void FrameView::Close() {
  if (m_window && IsWindow(m_window)) {
    RemovePropW(m_window, kViewProperty);
    DestroyWindow(m_window);
  }
}

bool FrameView::Show(const QEPreviewFrame* frame) {
  engines::media::FramePtr picture;
  if (frame) {
    const int width = frame->width, height = frame->height;
    // Only format 0 is read, and each stride must cover its row; for example, width 7 needs
    // strideY of at least 7 and strideUV of at least 3.
    if (frame->format != 0 || width <= 0 || height <= 0 || width > kLargestSide || height > kLargestSide ||
        frame->strideY < width || frame->strideUV < width / 2)
      return false;
    // A frame of FFmpeg's own, whose padding the scaler may read past the last pixel.
    picture = engines::media::MakeFrame();
    if (!picture) return false;
    picture->format = AV_PIX_FMT_YUV420P;
    picture->width = width;
    picture->height = height;
    if (av_frame_get_buffer(picture.get(), 0) < 0) return false;
    // The planes follow the record's header in order: Y, then U, then V, each taking stride times
    // rows bytes.
    const auto* in = reinterpret_cast<const uint8_t*>(frame + 1);
    for (int plane = 0; plane < 3; ++plane) {
      const int rowBytes = plane ? width / 2 : width, rows = plane ? height / 2 : height;
      const int stride = plane ? frame->strideUV : frame->strideY;
      for (int y = 0; y < rows; ++y)
        std::memcpy(picture->data[plane] + ptrdiff_t(y) * picture->linesize[plane], in + ptrdiff_t(y) * stride, rowBytes);
      in += ptrdiff_t(stride) * rows;
    }
    // An odd width or height leaves a last chroma column or row the record does not carry.
    if (width % 2 || height % 2) {
      for (int plane = 1; plane < 3; ++plane) {
        const int rows = (height + 1) / 2, columns = (width + 1) / 2;
        for (int y = 0; y < rows; ++y) {
          uint8_t* row = picture->data[plane] + ptrdiff_t(y) * picture->linesize[plane];
          if (y >= height / 2) {
            // Worked case, width 5 and height 3: the record carries 2x1 chroma, but the frame
            // holds 3x2. Row 1 copies row 0, and column 2 copies column 1. At height 1, row 0
            // itself is missing and gets the neutral value 128.
            if (y > 0) std::memcpy(row, row - picture->linesize[plane], columns);
            else std::memset(row, 128, columns);
          }
          if (width % 2) row[columns - 1] = columns > 1 ? row[columns - 2] : 128;
        }
      }
    }
  }
  {
    std::lock_guard lock(m_mutex);
    m_picture = std::move(picture);
    // An aspect that makes no sense shows the pixels square.
    m_aspect = frame && frame->aspect >= 100 && frame->aspect <= 10000 ? frame->aspect : 0;
    m_changed = true;
  }
  // If posting fails, the flag is cleared so that a later Show tries again.
  if (!m_presentPosted.exchange(true) && !PostMessageW(m_window, kPresentMessage, 0, 0)) m_presentPosted = false;
  return true;
}

void FrameView::OnPresent(HWND hwnd) {
  // Cleared before invalidating, so a Show arriving after this point posts anew.
  m_presentPosted = false;
  InvalidateRect(hwnd, nullptr, FALSE);
}

void FrameView::OnPaint(HWND hwnd) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(hwnd, &paint);
  RECT client;
  GetClientRect(hwnd, &client);
  bool redraw = client.right != m_back.width || client.bottom != m_back.height;
  {
    std::lock_guard lock(m_mutex);
    redraw = redraw || m_changed;
    m_changed = false;
    if (redraw) {
      // Resize fills the buffer with opaque black, which leaves the letterbox and a null picture
      // black.
      m_back.Resize(client.right, client.bottom);
      if (m_picture) {
        // m_aspect is in thousandths, so it is paired with 1000; a ratio of 0 falls back to the
        // pixel size.
        const PictureShape shape{m_picture->width, m_picture->height, m_aspect, m_aspect > 0 ? 1000 : 0};
        const RECT into = VideoRect(m_back.width, m_back.height, 1, shape);
        m_scaler.Scale(m_picture.get(), m_back, into);
      }
    }
  }
  m_back.PaintTo(dc);
  EndPaint(hwnd, &paint);
}

}  // namespace player
