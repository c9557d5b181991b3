/*
 * Shows one page of a menu as the disc would present it, in a child window that answers the mouse
 * and the arrow keys. ShowPage asks the menu data for its disc page views and renders the chosen
 * page into m_pictures: a background, highlight and select overlays, and the button rectangles.
 * Paint lays the highlighted button's overlay onto the background and scales the result into the
 * page's letterboxed place. A click or Enter starts an activation: the select overlay shows for
 * kActivationMs, then the timer runs the button's action, which posts a chosen title or shows
 * another page. Changes are reported to m_notify by posted messages.
 */
#include "engines/menu/PreviewWindow.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>

#include "engines/common/EngineGuard.h"
#include "engines/common/EngineLog.h"
#include "engines/common/WindowPoster.h"
#include "platform/gdi/WinGdi.h"
#include "platform/user/WinUser.h"

namespace engines::menu {

namespace {

constexpr char16_t kWindowClass[] = u"BrantwellMenuPreviewer";
constexpr char16_t kObjectProperty[] = u"BrantwellMenuPreviewerObject";
// Id of the timer that ends an activation. The destructor, SetMenuData and ShowPage each kill it,
// so a pending activation never acts on a page that has been replaced.
constexpr UINT_PTR kActivationTimer = 1;

struct SurfaceDeleter {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextDeleter {
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using Context = std::unique_ptr<cairo_t, ContextDeleter>;

// The object is found through a window property that Create sets.
PreviewWindow* PreviewOf(HWND hwnd) { return static_cast<PreviewWindow*>(GetPropW(hwnd, kObjectProperty)); }

LRESULT PreviewProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  PreviewWindow* preview = PreviewOf(hwnd);
  // Messages that arrive before Create sets the property, or after it is removed, get default
  // handling.
  if (!preview) return DefWindowProcW(hwnd, message, wParam, lParam);
  // Handle runs inside engines::Guarded, with 0 given as its fallback result.
  return engines::Guarded("menu previewer window", LRESULT(0),
                          [&] { return preview->Handle(message, wParam, lParam); });
}

void RegisterWindowClass() {
  // The class is registered once per process, on the first Create. CS_HREDRAW and CS_VREDRAW
  // repaint the whole window on resize, which the centred page needs.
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

}  // namespace

std::unique_ptr<PreviewWindow> PreviewWindow::Create(HWND parent, int x, int y, int width, int height) {
  RegisterWindowClass();
  std::unique_ptr<PreviewWindow> preview(new PreviewWindow);
  // Negative sizes are clamped to 0.
  preview->m_window = CreateWindowExW(0, kWindowClass, u"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, x, y,
                                      std::max(0, width), std::max(0, height), parent, nullptr, nullptr, nullptr);
  // On failure the unique_ptr deletes the object; its destructor finds no window and does nothing.
  if (!preview->m_window) throw engines::EngineError("cannot create the menu previewer's window");
  // The property is set only after creation, so messages sent during CreateWindowExW go to
  // DefWindowProcW.
  SetPropW(preview->m_window, kObjectProperty, preview.get());
  return preview;
}

PreviewWindow::~PreviewWindow() {
  // After WM_NCDESTROY m_window is null, so a window that is already gone is not destroyed twice.
  // The property is removed before DestroyWindow so the messages it sends no longer reach this
  // object while it is being destroyed.
  if (m_window && IsWindow(m_window)) {
    KillTimer(m_window, kActivationTimer);
    RemovePropW(m_window, kObjectProperty);
    DestroyWindow(m_window);
  }
}

void PreviewWindow::SetMenuData(std::shared_ptr<MenuData> data) {
  // m_data holds the data weakly (ShowPage locks it), so the menu data's lifetime stays with its
  // owner.
  m_data = data;
  // Without data, everything is cleared and the window repaints black; no page-shown message is
  // posted.
  if (!data) {
    if (m_window) KillTimer(m_window, kActivationTimer);
    m_activating = false;
    m_pictures = {};
    m_highlight = -1;
    m_page = 0;
    m_pageCount = 0;
    if (m_window) InvalidateRect(m_window, nullptr, FALSE);
    return;
  }
  ShowPage(0);
}

void PreviewWindow::ShowPage(int index) {
  if (m_window) KillTimer(m_window, kActivationTimer);
  m_activating = false;
  // The previous page's pictures are dropped first, so after any error below the window paints the
  // error text instead.
  m_pictures = {};
  m_error.clear();
  const std::shared_ptr<MenuData> data = m_data.lock();
  // When the data has gone, nothing is rendered and m_error stays empty, so the page paints black.
  if (data) {
    // The pages as the menu data describes them to authoring, rendered one at a time.
    std::string error;
    const std::shared_ptr<Menu> menu = data->GetMenu();
    if (!menu) {
      error = "the menu data belongs to no menu";
      m_pageCount = 0;
    } else {
      m_format = MenuFormat{};
      m_format.titleCount = menu->TitleCount();  // the disc holds every title the menu shows
      m_format.wide = menu->Wide();              // the disc's display aspect
      // Every page view is built each time, although only one is rendered; m_pageCount is their
      // number.
      std::vector<PageView> views = DiscPageViews(*menu, m_format);
      m_pageCount = int(views.size());
      // For example, with 3 pages, index 3 fails as "the menu has no page 4".
      if (index < 0 || index >= m_pageCount) {
        error = "the menu has no page " + std::to_string(index + 1);
      } else {
        // The program plays the page's music itself (and none when its file is gone), so a
        // missing music file must not keep the page from showing.
        PageView& view = views[size_t(index)];
        view.content.audio.clear();
        // A failed render clears any partly filled pictures, so Paint takes the error branch.
        if (!RenderDiscPage(view, m_format, m_pictures, error)) m_pictures = {};
      }
    }
    if (!error.empty()) {
      m_error = "Menu page " + std::to_string(index + 1) + " cannot be shown: " + error;
      engines::LogLine("menu preview: " + m_error);
    }
  }
  // m_page takes the index even when showing it failed, and the first button, if there is one, is
  // highlighted.
  m_page = index;
  m_highlight = m_pictures.buttons.empty() ? -1 : 0;
  Post(kPreviewPageShown, index);
  if (m_window) InvalidateRect(m_window, nullptr, FALSE);
}

void PreviewWindow::Post(uintptr_t what, intptr_t value) const {
  // The message is posted, not sent, so the listener runs after this call returns; without a
  // notify window nothing is reported.
  if (m_notify) engines::PostToWindow(m_notify, kPreviewNotify, what, value);
}

void PreviewWindow::MoveHighlight(MenuDirection direction) {
  if (m_activating) return;
  if (m_pictures.buttons.empty()) return;
  // The disc's own navigation between its buttons; from no button, the first.
  const int next = m_highlight < 0 ? 0 : NeighbourButton(m_pictures.buttons, m_highlight, direction);
  if (next < 0 || next == m_highlight) return;
  m_highlight = next;
  InvalidateRect(m_window, nullptr, FALSE);
}

void PreviewWindow::ActivateHighlighted() {
  // Does nothing while an activation runs or when no button is highlighted.
  if (!m_activating && m_highlight >= 0) Activate(m_highlight);
}

void PreviewWindow::Activate(int button) {
  m_highlight = button;
  m_activating = true;
  InvalidateRect(m_window, nullptr, FALSE);
  // The select overlay shows until the timer fires; WM_TIMER then carries out the action.
  SetTimer(m_window, kActivationTimer, kActivationMs, nullptr);
}

void PreviewWindow::Act(const MenuButtonInfo& button) {
  switch (button.action) {
    case MenuAction::PlayTitle:
      Post(kPreviewTitleChosen, button.target);
      break;
    case MenuAction::PlayAll:
      // Play all is posted as title 0.
      Post(kPreviewTitleChosen, 0);
      break;
    case MenuAction::GoToPage:
      // This replaces m_pictures, which is why the WM_TIMER handler passes a copy of the button.
      ShowPage(button.target);
      break;
  }
}

RECT PreviewWindow::Place() const {
  RECT client{};
  GetClientRect(m_window, &client);
  // The page shows at the disc's display aspect.
  const int aspectWidth = m_format.wide ? 16 : 4, aspectHeight = m_format.wide ? 9 : 3;
  // Fits the aspect inside the client area with integer division. An 800 x 500 client at 4:3 gives
  // 800 x 600, which is too tall, so the page becomes 666 x 500 at left 67, top 0.
  int width = client.right, height = client.right * aspectHeight / aspectWidth;
  if (height > client.bottom) {
    height = client.bottom;
    width = client.bottom * aspectWidth / aspectHeight;
  }
  const int left = (client.right - width) / 2, top = (client.bottom - height) / 2;
  return RECT{left, top, left + width, top + height};
}

int PreviewWindow::ButtonAt(int x, int y) const {
  const RECT place = Place();
  const int width = place.right - place.left, height = place.bottom - place.top;
  // Points in the black bars outside the page hit no button.
  if (width <= 0 || height <= 0 || x < place.left || x >= place.right || y < place.top || y >= place.bottom) return -1;
  // Maps the window point back into the rendered page's pixels, the space the button rectangles
  // use. In the example above, x 400 becomes (400 - 67) * m_format.width / 666.
  const double storedX = double(x - place.left) * m_format.width / width;
  const double storedY = double(y - place.top) * m_format.height / height;
  // The first rectangle in list order that holds the point wins; right and bottom edges are
  // excluded.
  for (int index = 0; index < int(m_pictures.buttons.size()); ++index) {
    const MenuButtonInfo& button = m_pictures.buttons[size_t(index)];
    if (storedX >= button.left && storedX < button.right && storedY >= button.top && storedY < button.bottom)
      return index;
  }
  return -1;
}

LRESULT PreviewWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND:
      return 1;  // the paint covers every pixel
    case WM_PAINT:
      Paint();
      return 0;
    case WM_GETDLGCODE:
      // Asks a dialog parent to pass arrow keys and Enter through to this window instead of using
      // them for its own navigation.
      return DLGC_WANTARROWS | DLGC_WANTALLKEYS;
    case WM_MOUSEMOVE:
      // Hovering moves the highlight, but only onto a button; leaving every button keeps the last
      // one highlighted.
      if (!m_activating) {
        const int button = ButtonAt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        if (button >= 0 && button != m_highlight) {
          m_highlight = button;
          InvalidateRect(m_window, nullptr, FALSE);
        }
      }
      return 0;
    case WM_LBUTTONDOWN:
      // Takes the focus so the arrow keys reach this window after a click.
      SetFocus(m_window);
      if (!m_activating) {
        const int button = ButtonAt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        if (button >= 0) Activate(button);
      }
      return 0;
    case WM_KEYDOWN:
      switch (int(wParam)) {
        case VK_LEFT: MoveHighlight(MenuDirection::Left); return 0;
        case VK_RIGHT: MoveHighlight(MenuDirection::Right); return 0;
        case VK_UP: MoveHighlight(MenuDirection::Up); return 0;
        case VK_DOWN: MoveHighlight(MenuDirection::Down); return 0;
        case VK_RETURN: ActivateHighlighted(); return 0;
      }
      // Other keys fall through to DefWindowProcW.
      break;
    case WM_TIMER:
      if (wParam == kActivationTimer) {
        // The timer fires once: it is killed on its first tick.
        KillTimer(m_window, kActivationTimer);
        if (m_activating) {
          m_activating = false;
          InvalidateRect(m_window, nullptr, FALSE);
          if (m_highlight >= 0 && m_highlight < int(m_pictures.buttons.size())) {
            // A copy, because Act may call ShowPage, which replaces m_pictures.
            const MenuButtonInfo button = m_pictures.buttons[size_t(m_highlight)];
            Act(button);
          }
        }
        return 0;
      }
      break;
    case WM_NCDESTROY:
      // The window is going away. With the property and handle cleared, later messages and the
      // destructor leave it alone.
      RemovePropW(m_window, kObjectProperty);
      m_window = nullptr;
      m_activating = false;
      return 0;
  }
  return DefWindowProcW(m_window, message, wParam, lParam);
}

void PreviewWindow::Paint() {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(m_window, &paint);
  RECT client{};
  GetClientRect(m_window, &client);
  engines::Guarded("menu preview paint", [&] {
    if (client.right <= 0 || client.bottom <= 0) return;
    // The page is drawn off screen into an RGB24 surface first, then copied to the window in one
    // call.
    Surface target(cairo_image_surface_create(CAIRO_FORMAT_RGB24, client.right, client.bottom));
    if (cairo_surface_status(target.get()) != CAIRO_STATUS_SUCCESS) return;
    Context cr(cairo_create(target.get()));
    cairo_set_source_rgb(cr.get(), 0, 0, 0);
    cairo_paint(cr.get());

    const int width = m_format.width, height = m_format.height;
    // The rendered page holds 4 bytes per pixel at m_format's size; a buffer of any other size
    // means no page was rendered.
    const size_t bytes = size_t(width) * height * 4;
    if (m_pictures.background.size() == bytes) {
      // The page as a player composes it: the highlighted button's overlay (the select overlay
      // while it is being activated) over the picture, inside that button's rectangle only.
      std::vector<uint8_t> shown = m_pictures.background;
      const std::vector<uint8_t>& overlay = m_activating ? m_pictures.select : m_pictures.highlight;
      if (m_highlight >= 0 && m_highlight < int(m_pictures.buttons.size()) && overlay.size() == bytes) {
        const MenuButtonInfo& button = m_pictures.buttons[size_t(m_highlight)];
        for (int y = std::max(0, button.top); y < std::min(height, button.bottom); ++y)
          for (int x = std::max(0, button.left); x < std::min(width, button.right); ++x) {
            const size_t at = (size_t(y) * width + x) * 4;
            // Overlay pixels with alpha 0 leave the background as it is. Any other alpha replaces
            // the pixel's three colour bytes outright, with no blending.
            if (overlay[at + 3] == 0) continue;
            std::memcpy(&shown[at], &overlay[at], 3);
          }
      }
      // The surface borrows the bytes of `shown` rather than copying them.
      Surface page(cairo_image_surface_create_for_data(shown.data(), CAIRO_FORMAT_RGB24, width, height, width * 4));
      const RECT place = Place();
      if (cairo_surface_status(page.get()) == CAIRO_STATUS_SUCCESS && place.right > place.left &&
          place.bottom > place.top) {
        cairo_translate(cr.get(), place.left, place.top);
        cairo_scale(cr.get(), double(place.right - place.left) / width, double(place.bottom - place.top) / height);
        cairo_set_source_surface(cr.get(), page.get(), 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr.get()), CAIRO_FILTER_GOOD);
        // PAD repeats the edge pixels so that scaling does not fade the page's border with samples
        // from outside it.
        cairo_pattern_set_extend(cairo_get_source(cr.get()), CAIRO_EXTEND_PAD);
        cairo_rectangle(cr.get(), 0, 0, width, height);
        cairo_fill(cr.get());
      }
      cr.reset();  // done with `shown` before it goes
      page.reset();
    } else if (!m_error.empty()) {
      // Say why the page is missing rather than show a black window.
      cairo_select_font_face(cr.get(), "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
      cairo_set_font_size(cr.get(), 13);
      cairo_set_source_rgb(cr.get(), 0.85, 0.85, 0.85);
      // Word-wrapped to the window, each line centred.
      std::vector<std::string> lines{""};
      size_t start = 0;
      // A word wider than the window still gets a line of its own, and the first word never starts
      // a new line.
      while (start < m_error.size()) {
        size_t end = m_error.find(' ', start);
        if (end == std::string::npos) end = m_error.size();
        const std::string word = m_error.substr(start, end - start);
        const std::string longer = lines.back().empty() ? word : lines.back() + " " + word;
        cairo_text_extents_t extents;
        cairo_text_extents(cr.get(), longer.c_str(), &extents);
        if (extents.x_advance > client.right - 16 && !lines.back().empty()) lines.push_back(word);
        else lines.back() = longer;
        start = end + 1;
      }
      const double lineHeight = 18;
      // Centres the block of lines vertically on their baselines; with three lines, the first
      // baseline sits 18 above half the height.
      double y = client.bottom / 2.0 - lineHeight * (double(lines.size()) - 1) / 2;
      for (const std::string& line : lines) {
        cairo_text_extents_t extents;
        cairo_text_extents(cr.get(), line.c_str(), &extents);
        // A line wider than the window starts at x 4.
        cairo_move_to(cr.get(), std::max(4.0, (client.right - extents.x_advance) / 2), y);
        cairo_show_text(cr.get(), line.c_str());
        y += lineHeight;
      }
    }
    cairo_surface_flush(target.get());
    // The surface's rows go to the window as a top-down 32-bit bitmap the size of the client area.
    const BITMAPINFO info = platform::TopDownBitmapInfo32(client.right, client.bottom);
    SetDIBitsToDevice(dc, 0, 0, client.right, client.bottom, 0, 0, 0, client.bottom,
                      cairo_image_surface_get_data(target.get()), &info, DIB_RGB_COLORS);
  });
  EndPaint(m_window, &paint);
}

}  // namespace engines::menu
