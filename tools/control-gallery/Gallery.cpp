/*
 * Keeps the gallery's registries (pages by name, module start-up and shut-down pairs, drop-down
 * openers and command-line options) in function-local statics, so registration objects in other
 * files can fill them during static initialisation whatever the order. GallerySection drives
 * controls with synthetic input and follows each action with Settle, which pumps messages and
 * waits for skin fades. It captures by reading the form's window, laying the process's visible
 * popups over it, and cropping to a host-relative area. ComposeSheet lays the finished sections'
 * shots out on one bitmap. GalleryScreenArea composes chosen top-level windows for looks that
 * reach outside the form.
 */
#include "tools/control-gallery/Gallery.h"

#include <algorithm>
#include <map>
#include <memory>

#include "platform/gdi/Blit.h"
#include "platform/gdi/Objects.h"
#include "platform/kernel/SysInfo.h"
#include "platform/testing/Synthetic.h"
#include "program/skin/SkinAnimator.h"
#include "vcl/Bitmap.h"
#include "vcl/Canvas.h"

namespace testing = platform::testing;

namespace {

// Where the pointer rests when it is off the gallery: the desktop's top-left corner, which
// the gallery form never covers.
constexpr POINT kOffGallery{2, 2};

// Turns a point of `control`'s client area into a screen point; callers pass the middle
// themselves, so a 90×25 button gives client (45, 12).
POINT ScreenCentre(TControl* control, int x, int y) {
  const TPoint p = control->ClientToScreen(TPoint(x, y));
  return POINT{p.X, p.Y};
}

// The visible popup windows of this process other than `form`, bottom-most first.
std::vector<HWND> VisiblePopups(HWND form) {
  // The callback is a captureless lambda passed as a function pointer, so the form and the results
  // travel to it through the LPARAM.
  struct Search {
    HWND form;
    std::vector<HWND> found;
  } search{form, {}};
  EnumWindows(
      [](HWND wnd, LPARAM data) -> BOOL {
        auto* s = reinterpret_cast<Search*>(data);
        DWORD process = 0;
        GetWindowThreadProcessId(wnd, &process);
        // Only visible, popup-styled windows of this process count, and never the form itself.
        if (wnd != s->form && process == GetCurrentProcessId() && IsWindowVisible(wnd) &&
            (GetWindowLongPtrW(wnd, GWL_STYLE) & WS_POPUP))
          s->found.push_back(wnd);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  // EnumWindows goes from the top of the Z order down; reversing puts the bottom-most first, so a
  // popup painted later covers the ones beneath it.
  std::reverse(search.found.begin(), search.found.end());
  return search.found;
}

// Lays each popup's picture over the form's client picture where it stands on the screen.
void OverlayPopups(HWND form, testing::Image& client) {
  for (HWND popup : VisiblePopups(form)) {
    const testing::Image picture = testing::ReadWindow(popup, true);
    RECT bounds{};
    GetWindowRect(popup, &bounds);
    POINT corner{bounds.left, bounds.top};
    // A popup at screen (300, 200) over a form whose client origin is at screen (250, 150) lands
    // at client (50, 50).
    ScreenToClient(form, &corner);
    for (int y = 0; y < picture.height; ++y)
      for (int x = 0; x < picture.width; ++x) {
        const int cx = corner.x + x, cy = corner.y + y;
        // Pixels of a popup that hang past the form's client area are dropped.
        if (cx < 0 || cy < 0 || cx >= client.width || cy >= client.height) continue;
        client.pixels[static_cast<size_t>(cy) * static_cast<size_t>(client.width) + static_cast<size_t>(cx)] =
            picture.At(x, y);
      }
  }
}

// A std::map, so Names comes out in alphabetical order.
std::map<std::string, std::unique_ptr<GalleryPage>>& Pages() {
  static std::map<std::string, std::unique_ptr<GalleryPage>> pages;
  return pages;
}

struct Module {
  std::function<void()> startUp, shutDown;
};
// A vector keeps registration order, which StartGalleryModules follows and StopGalleryModules
// reverses.
std::vector<Module>& Modules() {
  static std::vector<Module> modules;
  return modules;
}

}  // namespace

// ---- GallerySection ----------------------------------------------------------------------------

GallerySection::GallerySection(TCustomForm* form, TWinControl* host, std::string title)
    : m_form(form), m_host(host), m_title(std::move(title)) {}

// Drains pending messages, runs the loop for the given time, waits up to 20 s for skin fades,
// forces outstanding paints with Update, then drains whatever that paint posted.
void GallerySection::Settle(int milliseconds) {
  testing::RunUntilIdle();
  // The predicate never holds, so this waits out the whole interval while messages run.
  testing::RunUntil([] { return false; }, milliseconds);
  // A hover fade steps on the animator thread's ticks, which a busy machine delays: a picture
  // taken halfway through it would show a look of the moment.
  testing::RunUntil([] { return SkinFadesSettled(); }, 20000);
  m_form->Update();
  testing::RunUntilIdle();
}

void GallerySection::Hover(TControl* control) { HoverAt(control, control->Width() / 2, control->Height() / 2); }

void GallerySection::HoverAt(TControl* control, int x, int y) {
  testing::MouseMove(ScreenCentre(control, x, y));
  Settle();
}

void GallerySection::Press(TControl* control) {
  const POINT at = ScreenCentre(control, control->Width() / 2, control->Height() / 2);
  testing::MouseMove(at);
  testing::MouseDown(at);
  // Remembered so Leave can release a button that Press left held.
  m_buttonDown = true;
  Settle();
}

void GallerySection::Release(TControl* control) {
  testing::MouseUp(ScreenCentre(control, control->Width() / 2, control->Height() / 2));
  m_buttonDown = false;
  Settle();
}

void GallerySection::ClickOn(TControl* control) {
  testing::Click(ScreenCentre(control, control->Width() / 2, control->Height() / 2));
  Settle();
}

void GallerySection::Leave() {
  testing::MouseMove(kOffGallery);
  // Without this release a held button would carry into the next capture or section.
  if (m_buttonDown) testing::MouseUp(kOffGallery);
  m_buttonDown = false;
  // A hover fade-out runs ten steps on the animator's 50 ms ticks, then paints the plain
  // look: the next capture must not catch it halfway.
  Settle(800);
}

void GallerySection::Focus(TWinControl* control) {
  control->SetFocus();
  Settle(50);
}

void GallerySection::Key(int virtualKey) {
  testing::KeyPress(virtualKey);
  Settle();
}

void GallerySection::Capture(const std::string& label, TControl* control, int margin) {
  // The control's client origin in host coordinates, grown by `margin` on each side: a 70×28
  // control at host (8, 8) with margin 4 gives (4, 4)–(82, 40).
  const TPoint corner = m_host->ScreenToClient(control->ClientToScreen(TPoint(0, 0)));
  CaptureArea(label, TRect(corner.X - margin, corner.Y - margin, corner.X + control->Width() + margin,
                           corner.Y + control->Height() + margin));
}

void GallerySection::CaptureArea(const std::string& label, TRect area) {
  // Flushes paints and fades without an extra wait before the window is read.
  Settle(0);
  // Read from the form's window: child windows are drawn into it. Popups open over the form
  // (a dropped list, a menu) are separate windows, laid over it where they stand.
  testing::Image window = testing::ReadWindow(m_form->Handle());
  OverlayPopups(m_form->Handle(), window);
  // The host's client origin in form coordinates shifts the area from host to form coordinates,
  // the space of the window picture.
  const TPoint hostCorner = m_form->ScreenToClient(m_host->ClientToScreen(TPoint(0, 0)));
  area = TRect(area.Left + hostCorner.X, area.Top + hostCorner.Y, area.Right + hostCorner.X, area.Bottom + hostCorner.Y);
  // Parts of the area beyond the window are cut off; an area wholly outside ends up zero-sized
  // through the max with 0 below.
  area.Left = std::max<LONG>(area.Left, 0);
  area.Top = std::max<LONG>(area.Top, 0);
  area.Right = std::min<LONG>(area.Right, window.width);
  area.Bottom = std::min<LONG>(area.Bottom, window.height);
  Shot shot;
  shot.label = label;
  shot.image.width = std::max<int>(0, area.Right - area.Left);
  shot.image.height = std::max<int>(0, area.Bottom - area.Top);
  for (int y = area.Top; y < area.Bottom; ++y)
    for (int x = area.Left; x < area.Right; ++x) shot.image.pixels.push_back(window.At(x, y) | 0xFF000000u);
  m_shots.push_back(std::move(shot));
}

// ---- GalleryPage ---------------------------------------------------------------------------------

GalleryPage& GalleryPage::Get(const std::string& name) {
  // operator[] inserts an empty slot for a new name, so the first Get makes the page and later
  // ones return it.
  auto& slot = Pages()[name];
  if (!slot) slot.reset(new GalleryPage(name));
  return *slot;
}

GalleryPage* GalleryPage::Find(const std::string& name) {
  auto it = Pages().find(name);
  return it == Pages().end() ? nullptr : it->second.get();
}

std::vector<std::string> GalleryPage::Names() {
  std::vector<std::string> names;
  for (const auto& [name, page] : Pages()) names.push_back(name);
  return names;
}

void GalleryPage::AddSection(const std::string& title, GallerySectionBuilder builder, int order) {
  m_sections.push_back({title, std::move(builder), order});
}

std::vector<GalleryPage::Section> GalleryPage::Sections() const {
  std::vector<Section> sections = m_sections;
  // Lower order first, then title; the stable sort keeps registration order for sections with
  // equal order and title.
  std::stable_sort(sections.begin(), sections.end(), [](const Section& a, const Section& b) {
    return a.order != b.order ? a.order < b.order : a.title < b.title;
  });
  return sections;
}

namespace {
std::map<std::string, std::function<void(TCustomForm*)>>& DropDowns() {
  static std::map<std::string, std::function<void(TCustomForm*)>> dropDowns;
  return dropDowns;
}
}  // namespace

GalleryDropDownRegistration::GalleryDropDownRegistration(const char* page, std::function<void(TCustomForm*)> open) {
  // A second registration for the same page replaces the first.
  DropDowns()[page] = std::move(open);
}

bool OpenGalleryDropDown(const std::string& page, TCustomForm* form) {
  auto it = DropDowns().find(page);
  if (it == DropDowns().end()) return false;
  it->second(form);
  return true;
}

GalleryModuleRegistration::GalleryModuleRegistration(std::function<void()> startUp, std::function<void()> shutDown) {
  Modules().push_back({std::move(startUp), std::move(shutDown)});
}

void StartGalleryModules() {
  for (const Module& m : Modules())
    if (m.startUp) m.startUp();
}

void StopGalleryModules() {
  for (auto it = Modules().rbegin(); it != Modules().rend(); ++it)
    if (it->shutDown) it->shutDown();
}

// ---- the sheet -----------------------------------------------------------------------------------

platform::testing::Image ComposeSheet(const std::string& heading, const std::vector<GallerySheetSection>& sections,
                                      int width) {
  constexpr int kPad = 12, kGap = 14, kLabelGap = 3;
  constexpr TColor kBackground = TColor(0xF6F4F3);  // the skin's window grey
  constexpr TColor kText = TColor(0x28231F);
  constexpr TColor kSubtle = TColor(0x857066);
  // Text heights are measured on a scratch bitmap because the sheet's height is known only after
  // the layout pass.
  TBitmap measure(1, 1);
  TCanvas* m = measure.Canvas();
  m->Font()->SetSize(9);
  const int labelHeight = m->TextHeight("Ag");
  m->Font()->SetSize(12);
  m->Font()->SetStyle(TFontStyles{fsBold});
  const int titleHeight = m->TextHeight("Ag");

  // First the places, then the drawing.
  struct Place {
    int x, y;
    const GallerySection::Shot* shot;
  };
  struct Title {
    int y;
    std::string text;
  };
  std::vector<Place> places;
  std::vector<Title> titles;
  // Layout starts below the page heading.
  int y = kPad + titleHeight + kGap;  // under the page heading
  for (const GallerySheetSection& section : sections) {
    titles.push_back({y, section.title});
    y += titleHeight + 6;
    int x = kPad, rowHeight = 0;
    m->Font()->SetSize(9);
    m->Font()->SetStyle(TFontStyles{});
    for (const GallerySection::Shot& shot : section.shots) {
      // A cell is as wide as the wider of its picture and its label.
      const int cellWidth = std::max(shot.image.width, m->TextWidth(shot.label));
      // Wraps when the cell would pass the right padding, but never on an empty row, so an
      // over-wide shot gets a row of its own; at width 1000 a 100-pixel cell at x = 900 reaches
      // 1000 > 988 and moves down.
      if (x > kPad && x + cellWidth > width - kPad) {
        x = kPad;
        y += rowHeight + kGap;
        rowHeight = 0;
      }
      places.push_back({x, y, &shot});
      x += cellWidth + kGap;
      // A row is as tall as its tallest shot plus the gap and label under it.
      rowHeight = std::max(rowHeight, shot.image.height + kLabelGap + labelHeight);
    }
    // Back to the title font so the next section's title is measured as it will be drawn.
    m->Font()->SetSize(12);
    m->Font()->SetStyle(TFontStyles{fsBold});
    y += rowHeight + kGap * 2;
  }
  // With no sections the sheet is still tall enough for the heading and its padding.
  const int height = std::max(y, kPad * 2 + titleHeight);

  TBitmap sheet(width, height);
  TCanvas* c = sheet.Canvas();
  c->Brush()->SetColor(kBackground);
  c->FillRect(TRect(0, 0, width, height));
  // A clear brush draws text without a filled box behind it.
  c->Brush()->SetStyle(bsClear);
  c->Font()->SetColor(kText);
  c->Font()->SetSize(12);
  c->Font()->SetStyle(TFontStyles{fsBold});
  c->TextOut(kPad, kPad, heading);
  for (const Title& title : titles) c->TextOut(kPad, title.y, title.text);
  c->Font()->SetSize(9);
  c->Font()->SetStyle(TFontStyles{});
  c->Font()->SetColor(kSubtle);
  for (const Place& place : places) {
    const testing::Image& image = place.shot->image;
    if (image.width > 0 && image.height > 0) {
      const BITMAPINFO info = platform::TopDownBitmapInfo32(image.width, image.height);
      // Top-down bitmap info, so the image's first row is drawn at place.y.
      SetDIBitsToDevice(c->Handle(), place.x, place.y, static_cast<DWORD>(image.width), static_cast<DWORD>(image.height),
                        0, 0, 0, static_cast<UINT>(image.height), image.pixels.data(), &info, DIB_RGB_COLORS);
    }
    c->TextOut(place.x, place.y + image.height + kLabelGap, place.shot->label);
  }
  testing::Image result = testing::CaptureBitmap(sheet.Handle());
  // The top byte is forced on so the whole sheet is opaque.
  for (uint32_t& pixel : result.pixels) pixel |= 0xFF000000u;
  return result;
}

namespace {
std::map<std::string, std::string>& GalleryOptions() {
  static std::map<std::string, std::string> options;
  return options;
}
}  // namespace

void SetGalleryOption(const std::string& name, const std::string& value) { GalleryOptions()[name] = value; }

std::string GalleryOption(const std::string& name) {
  auto found = GalleryOptions().find(name);
  // Yields an empty string when the option was never set, so an option set to empty can't be told
  // from one not given.
  return found == GalleryOptions().end() ? std::string() : found->second;
}

// A picture of the screen area `area` as the top-level windows show it, bottom first.
platform::testing::Image GalleryScreenArea(const RECT& area, const std::vector<HWND>& windowsBottomFirst) {
  platform::testing::Image image;
  image.width = area.right - area.left;
  image.height = area.bottom - area.top;
  // Starts white, with the top byte of each pixel clear.
  image.pixels.assign(static_cast<size_t>(image.width) * image.height, 0xFFFFFF);
  for (HWND hwnd : windowsBottomFirst) {
    // Null handles and hidden windows are skipped, so callers can pass a hint window that may not
    // exist.
    if (!hwnd || !IsWindowVisible(hwnd)) continue;
    RECT r{};
    GetWindowRect(hwnd, &r);
    const platform::testing::Image window = platform::testing::ReadWindow(hwnd, true);
    for (int y = 0; y < window.height; ++y)
      for (int x = 0; x < window.width; ++x) {
        // A window with screen left 300 in an area with left 292 puts its column x at x + 8; parts
        // outside the area are skipped.
        const int sx = r.left + x - area.left, sy = r.top + y - area.top;
        if (sx < 0 || sy < 0 || sx >= image.width || sy >= image.height) continue;
        // The top byte is masked off, as for the white background.
        image.pixels[static_cast<size_t>(sy) * image.width + sx] = window.At(x, y) & 0xFFFFFF;
      }
  }
  return image;
}
