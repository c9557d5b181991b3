/*
 * Loads libX11 and libXtst at run time with dlopen and binds the nine Xlib and XTest functions it
 * calls into a Library record. It keeps the display only when every function is bound and the
 * server has XTEST. Each input call sends one faked event and then waits with XSync until the
 * server has handled it. Screen() reads the root window back with XGetImage. The input calls go
 * through the bound functions and the display as they stand, so they need Usable() to be true.
 */
#include "program/app/tests/XInput.h"

#include <dlfcn.h>

// Xlib last: its macros (None, Status, Bool ...) must not meet any other header.
#include <X11/Xlib.h>

namespace app_test {

// One handle per loaded library, the open display, and one pointer per bound function; each stays
// null until Bind finds it.
struct XInput::Library {
  void* x11 = nullptr;
  void* xtst = nullptr;
  Display* display = nullptr;
  Display* (*open)(const char*) = nullptr;
  int (*close)(Display*) = nullptr;
  int (*sync)(Display*, int) = nullptr;
  KeyCode (*keycode)(Display*, KeySym) = nullptr;
  XImage* (*getImage)(Display*, Drawable, int, int, unsigned, unsigned, unsigned long, int) = nullptr;
  int (*queryExtension)(Display*, int*, int*, int*, int*) = nullptr;
  int (*motion)(Display*, int, int, int, unsigned long) = nullptr;
  int (*button)(Display*, unsigned, int, unsigned long) = nullptr;
  int (*key)(Display*, unsigned, int, unsigned long) = nullptr;

  template <typename F>
  static void Bind(void* library, const char* name, F& function) {
    // A null library (libXtst when libX11 failed) gives a null function, so the constructor's
    // single all-bound check catches a missing library and a missing symbol alike.
    function = library ? reinterpret_cast<F>(dlsym(library, name)) : nullptr;
  }
};

XInput::XInput() : m_x(new Library) {
  Library& x = *m_x;
  x.x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  // RTLD_LOCAL keeps both libraries' symbols out of the global namespace; libXtst is only tried
  // once libX11 has loaded.
  x.xtst = x.x11 ? dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL) : nullptr;
  Library::Bind(x.x11, "XOpenDisplay", x.open);
  Library::Bind(x.x11, "XCloseDisplay", x.close);
  Library::Bind(x.x11, "XSync", x.sync);
  Library::Bind(x.x11, "XKeysymToKeycode", x.keycode);
  Library::Bind(x.x11, "XGetImage", x.getImage);
  Library::Bind(x.xtst, "XTestQueryExtension", x.queryExtension);
  Library::Bind(x.xtst, "XTestFakeMotionEvent", x.motion);
  Library::Bind(x.xtst, "XTestFakeButtonEvent", x.button);
  Library::Bind(x.xtst, "XTestFakeKeyEvent", x.key);
  // If any function is missing, display stays null: Usable() is false and the destructor only
  // unloads the libraries.
  if (!x.open || !x.close || !x.sync || !x.keycode || !x.getImage || !x.queryExtension || !x.motion || !x.button ||
      !x.key)
    return;
  // A null name makes XOpenDisplay use $DISPLAY.
  x.display = x.open(nullptr);
  int event = 0, error = 0, major = 0, minor = 0;
  // A display without XTEST is closed at once, so Usable() means both a display and XTEST.
  if (x.display && !x.queryExtension(x.display, &event, &error, &major, &minor)) {
    x.close(x.display);
    x.display = nullptr;
  }
}

XInput::~XInput() {
  // The display is closed before the libraries that hold close's code are unloaded.
  if (m_x->display) m_x->close(m_x->display);
  if (m_x->xtst) dlclose(m_x->xtst);
  if (m_x->x11) dlclose(m_x->x11);
  delete m_x;
}

bool XInput::Usable() const { return m_x->display != nullptr; }

void XInput::MoveTo(POINT screen) {
  // A screen of -1 moves the pointer on the current screen with no delay; the sync with discard 0
  // returns once the server has handled the motion, so a following Screen() sees it.
  m_x->motion(m_x->display, -1, screen.x, screen.y, 0);
  m_x->sync(m_x->display, 0);
}

void XInput::Button(bool down, unsigned button) {
  m_x->button(m_x->display, button, down ? 1 : 0, 0);
  m_x->sync(m_x->display, 0);
}

void XInput::Click(POINT screen) {
  MoveTo(screen);
  Button(true);
  Button(false);
}

void XInput::DoubleClick(POINT screen) {
  // The second press and release land on the same spot with no motion between, so the server sees
  // two clicks in a row.
  Click(screen);
  Button(true);
  Button(false);
}

void XInput::Key(unsigned long keysym, bool down) {
  // A keysym with no key in the server's keyboard map gives keycode 0, and then nothing is sent.
  const KeyCode code = m_x->keycode(m_x->display, keysym);
  if (!code) return;
  m_x->key(m_x->display, code, down ? 1 : 0, 0);
  m_x->sync(m_x->display, 0);
}

void XInput::Tap(unsigned long keysym, unsigned long modifier) {
  // Order: modifier down, key down, key up, modifier up; Tap(kXkEnd, kXkShift) holds Shift across
  // the End key.
  if (modifier) Key(modifier, true);
  Key(keysym, true);
  Key(keysym, false);
  if (modifier) Key(modifier, false);
}

void XInput::Type(const std::string& text) {
  // Printable ASCII characters are their own key symbols.
  for (const char c : text) Tap(static_cast<unsigned char>(c));
}

platform::testing::Image XInput::Screen() {
  platform::testing::Image image;
  Display* display = m_x->display;
  // An empty image comes back when there is no display, when XGetImage fails, or when pixels are
  // not 32 bits wide.
  if (!display) return image;
  const Window root = DefaultRootWindow(display);
  const int width = DisplayWidth(display, DefaultScreen(display)), height = DisplayHeight(display, DefaultScreen(display));
  XImage* shot = m_x->getImage(display, root, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height),
                               AllPlanes, ZPixmap);
  if (!shot) return image;
  if (shot->bits_per_pixel == 32) {
    image.width = width;
    image.height = height;
    image.pixels.resize(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
      // Each row starts at y * bytes_per_line, because XImage rows may be padded past width * 4
      // bytes.
      const auto* row = reinterpret_cast<const uint32_t*>(shot->data + static_cast<size_t>(y) * shot->bytes_per_line);
      // Setting the top byte makes every pixel opaque, whatever the server left there.
      for (int x = 0; x < width; ++x) image.pixels[static_cast<size_t>(y) * width + x] = row[x] | 0xFF000000u;
    }
  }
  // The image is freed through its own destroy function, as XDestroyImage does.
  shot->f.destroy_image(shot);
  return image;
}

}  // namespace app_test
