/*
 * Gives a test real pointer and keyboard input and reads back the X server's state, calling libX11
 * and libXtst only through function pointers found with dlsym. The constructor opens both
 * libraries, binds each entry point into a Calls table, installs a process-wide handler that
 * counts errors, opens the display and checks for XTEST. Any failure leaves m_display null, which
 * Usable() reports. Input methods send XTEST fake events and then Sync(), so the server has
 * handled them before the call returns. Queries walk the root's children or read geometry. Every
 * method but the constructor and destructor uses m_calls and m_display unchecked, so each needs
 * Usable() to be true.
 */
#include "platform/testing/XServerInput.h"

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <thread>

// Xlib last, for the shapes of its structures only (its functions are looked up at run time):
// its macros (None, Status, Bool ...) must not meet any other header.
#include <X11/Xlib.h>

namespace platform::testing {

namespace {

// Shared by every XServerInput in the process, because the handler takes no object; WindowPlace
// compares it before and after its own requests rather than resetting it.
std::atomic<int> g_errors{0};

// A request about a window that has just gone fails with BadWindow: that is an answer (the
// window is not there), not the end of the test program, as Xlib's default handler would have it.
int CountError(::Display*, XErrorEvent*) {
  ++g_errors;
  return 0;
}

// Casts what dlsym finds to the table member's function-pointer type; a missing symbol gives
// false, and the constructor then gives up before any call is made.
template <typename T>
bool Bind(void* library, const char* name, T& out) {
  out = reinterpret_cast<T>(dlsym(library, name));
  return out != nullptr;
}

::Display* AsDisplay(void* display) { return static_cast<::Display*>(display); }

}  // namespace

// Declared only here, so the header needs none of Xlib's types; filled by the constructor from the
// two opened libraries.
struct XServerInput::Calls {
  ::Display* (*open)(const char*) = nullptr;
  int (*close)(::Display*) = nullptr;
  int (*sync)(::Display*, int) = nullptr;
  XErrorHandler (*setErrorHandler)(XErrorHandler) = nullptr;
  int (*getInputFocus)(::Display*, ::Window*, int*) = nullptr;
  int (*setInputFocus)(::Display*, ::Window, int, ::Time) = nullptr;
  KeySym (*stringToKeysym)(const char*) = nullptr;
  unsigned char (*keysymToKeycode)(::Display*, KeySym) = nullptr;
  // Bound to XkbKeycodeToKeysym, whose last two arguments are the group and the shift level;
  // KeyCode passes 0, 0 to get a key's unshifted symbol.
  KeySym (*keycodeToKeysym)(::Display*, unsigned char, int, int) = nullptr;
  ::Window (*defaultRoot)(::Display*) = nullptr;
  int (*queryTree)(::Display*, ::Window, ::Window*, ::Window*, ::Window**, unsigned int*) = nullptr;
  int (*fetchName)(::Display*, ::Window, char**) = nullptr;
  int (*free)(void*) = nullptr;
  int (*getGeometry)(::Display*, Drawable, ::Window*, int*, int*, unsigned*, unsigned*, unsigned*, unsigned*) = nullptr;
  int (*getAttributes)(::Display*, ::Window, XWindowAttributes*) = nullptr;
  int (*translate)(::Display*, ::Window, ::Window, int, int, int*, int*, ::Window*) = nullptr;
  int (*warp)(::Display*, ::Window, ::Window, int, int, unsigned, unsigned, int, int) = nullptr;
  XImage* (*getImage)(::Display*, Drawable, int, int, unsigned, unsigned, unsigned long, int) = nullptr;
  int (*queryExtension)(::Display*, int*, int*, int*, int*) = nullptr;
  int (*motion)(::Display*, int, int, int, unsigned long) = nullptr;
  int (*button)(::Display*, unsigned, int, unsigned long) = nullptr;
  int (*key)(::Display*, unsigned, int, unsigned long) = nullptr;
  int (*grabServer)(::Display*) = nullptr;
  int (*ungrabServer)(::Display*) = nullptr;
};

XServerInput::XServerInput(const std::string& display) {
  // RTLD_LOCAL keeps these symbols out of the global namespace. libXtst is opened only when libX11
  // was, and either one missing leaves m_display null.
  m_x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  m_xtst = m_x11 ? dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL) : nullptr;
  if (!m_xtst) return;
  // Allocated before binding, so the destructor frees it whether or not binding succeeds.
  m_calls = new Calls;
  Calls& c = *m_calls;
  const bool bound =
      Bind(m_x11, "XOpenDisplay", c.open) && Bind(m_x11, "XCloseDisplay", c.close) && Bind(m_x11, "XSync", c.sync) &&
      Bind(m_x11, "XSetErrorHandler", c.setErrorHandler) && Bind(m_x11, "XGetInputFocus", c.getInputFocus) &&
      Bind(m_x11, "XSetInputFocus", c.setInputFocus) && Bind(m_x11, "XStringToKeysym", c.stringToKeysym) &&
      Bind(m_x11, "XKeysymToKeycode", c.keysymToKeycode) && Bind(m_x11, "XkbKeycodeToKeysym", c.keycodeToKeysym) &&
      Bind(m_x11, "XDefaultRootWindow", c.defaultRoot) && Bind(m_x11, "XQueryTree", c.queryTree) &&
      Bind(m_x11, "XFetchName", c.fetchName) && Bind(m_x11, "XFree", c.free) &&
      Bind(m_x11, "XGetGeometry", c.getGeometry) && Bind(m_x11, "XGetWindowAttributes", c.getAttributes) &&
      Bind(m_x11, "XTranslateCoordinates", c.translate) &&
      Bind(m_x11, "XWarpPointer", c.warp) && Bind(m_x11, "XGetImage", c.getImage) &&
      Bind(m_x11, "XGrabServer", c.grabServer) && Bind(m_x11, "XUngrabServer", c.ungrabServer) &&
      Bind(m_xtst, "XTestQueryExtension", c.queryExtension) && Bind(m_xtst, "XTestFakeMotionEvent", c.motion) &&
      Bind(m_xtst, "XTestFakeButtonEvent", c.button) && Bind(m_xtst, "XTestFakeKeyEvent", c.key);
  if (!bound) return;
  // Installed before the display is opened, so an error from the very first requests is counted
  // instead of ending the process.
  c.setErrorHandler(&CountError);
  // An empty name passes null, and XOpenDisplay then uses the DISPLAY of the environment.
  m_display = c.open(display.empty() ? nullptr : display.c_str());
  if (!m_display) return;
  int event = 0, error = 0, major = 0, minor = 0;
  // Without XTEST no fake event could be sent, so the connection is closed and m_display reset,
  // making Usable() false.
  if (!c.queryExtension(AsDisplay(m_display), &event, &error, &major, &minor)) {
    c.close(AsDisplay(m_display));
    m_display = nullptr;
  }
}

// The display is closed before libX11 is unloaded, because close points into that library; the
// libraries go in the reverse order of their opening.
XServerInput::~XServerInput() {
  if (m_display) m_calls->close(AsDisplay(m_display));
  delete m_calls;
  if (m_xtst) dlclose(m_xtst);
  if (m_x11) dlclose(m_x11);
}

// Discard False keeps queued events; XSync waits until the server has answered every request, so
// any error they caused has reached CountError by the time it returns.
void XServerInput::Sync() { m_calls->sync(AsDisplay(m_display), 0); }

void XServerInput::MoveTo(int x, int y) {
  // Screen -1 is the pointer's current screen, and delay 0 plays the motion at once.
  m_calls->motion(AsDisplay(m_display), -1, x, y, 0);
  Sync();
}

void XServerInput::WarpTo(int x, int y) {
  // A source window of 0 with zero source size warps wherever the pointer is; with the root as
  // destination, x and y are screen coordinates.
  m_calls->warp(AsDisplay(m_display), 0, m_calls->defaultRoot(AsDisplay(m_display)), 0, 0, 0, 0, x, y);
  Sync();
}

void XServerInput::Button(int button, bool down) {
  m_calls->button(AsDisplay(m_display), static_cast<unsigned>(button), down ? 1 : 0, 0);
  Sync();
}

void XServerInput::Click(int x, int y, int button) {
  MoveTo(x, y);
  Button(button, true);
  Button(button, false);
}

// Multiplying before dividing lands the last step exactly on the target: x=100, dx=50, steps=25
// gives step 10 at 100+500/25=120 and step 25 at 150. With steps of 0 or less the pointer stays at
// (x, y) after the press.
void XServerInput::PressAndMove(int x, int y, int dx, int dy, int steps, std::chrono::milliseconds pause) {
  MoveTo(x, y);
  // A moment for the program to see the pointer there before the press.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  Button(1, true);
  for (int step = 1; step <= steps; ++step) {
    std::this_thread::sleep_for(pause);
    MoveTo(x + dx * step / steps, y + dy * step / steps);
  }
}

void XServerInput::DoubleClick(int x, int y, int button) { Clicks(x, y, 2, button); }

void XServerInput::TripleClick(int x, int y, int button) { Clicks(x, y, 3, button); }

void XServerInput::Clicks(int x, int y, int count, int button) {
  // For count 2 the loop sends press, release, press, release: even i presses.
  MoveTo(x, y);
  // The presses and releases in one request batch: the server stamps them as it reads them, and
  // a test process held off the processor between two round trips would otherwise make its
  // clicks slower than any user's.
  for (int i = 0; i < 2 * count; ++i)
    m_calls->button(AsDisplay(m_display), static_cast<unsigned>(button), i % 2 == 0 ? 1 : 0, 0);
  Sync();
}

void XServerInput::Wheel(int notches) {
  // Each notch is a press and release of button 4 or 5: notches=-3 gives three clicks of button 5,
  // and 0 gives none.
  const int button = notches > 0 ? 4 : 5;
  for (int i = 0; i < (notches > 0 ? notches : -notches); ++i) {
    Button(button, true);
    Button(button, false);
  }
}

// Zero is NoSymbol, which XStringToKeysym returns for an unknown name; a keycode of 0 means the
// keyboard has no key for the symbol.
bool XServerInput::KeyCode(unsigned long keysym, unsigned* code, bool* shifted) {
  if (!keysym) return false;
  *code = m_calls->keysymToKeycode(AsDisplay(m_display), keysym);
  if (!*code) return false;
  // A symbol that is not the key's own (level 0) is on its shifted level ('A', '!', ':').
  *shifted = m_calls->keycodeToKeysym(AsDisplay(m_display), static_cast<unsigned char>(*code), 0, 0) != keysym;
  return true;
}

bool XServerInput::Key(const std::string& keysym, bool down) {
  unsigned code = 0;
  bool shifted = false;
  // An unknown name sends no event and returns false.
  if (!KeyCode(m_calls->stringToKeysym(keysym.c_str()), &code, &shifted)) return false;
  m_calls->key(AsDisplay(m_display), code, down ? 1 : 0, 0);
  Sync();
  return true;
}

bool XServerInput::Tap(const std::string& keysym) { return Key(keysym, true) && Key(keysym, false); }

// Nothing is sent when the modifier has no key; otherwise the modifier is released even when the
// tap fails, and the tap's result is returned.
bool XServerInput::Tap(const std::string& keysym, const std::string& modifier) {
  if (!Key(modifier, true)) return false;
  const bool tapped = Tap(keysym);
  Key(modifier, false);
  return tapped;
}

// Each character is checked, then pressed and released in one batch before the sync. A character
// outside 0x20..0x7E, such as a newline (0x0A), stops typing with false, and the characters before
// it stay typed.
bool XServerInput::Type(const std::string& text) {
  for (const char c : text) {
    // Printable ASCII characters are their own key symbols.
    const auto symbol = static_cast<unsigned char>(c);
    unsigned code = 0;
    bool shifted = false;
    if (symbol < 0x20 || symbol > 0x7E || !KeyCode(symbol, &code, &shifted)) return false;
    // The result is not checked: on a keyboard with no Shift_L the character goes out unshifted.
    if (shifted) Key("Shift_L", true);
    m_calls->key(AsDisplay(m_display), code, 1, 0);
    m_calls->key(AsDisplay(m_display), code, 0, 0);
    Sync();
    if (shifted) Key("Shift_L", false);
  }
  return true;
}

// Syncing after the grab makes it take effect before `give` runs; syncing after the ungrab lets
// the program read everything queued at once.
void XServerInput::AllAtOnce(const std::function<void()>& give) {
  m_calls->grabServer(AsDisplay(m_display));
  Sync();
  give();
  m_calls->ungrabServer(AsDisplay(m_display));
  Sync();
}

void XServerInput::Focus(unsigned long window) {
  // With RevertToParent, the focus passes to the parent if the window becomes unviewable;
  // CurrentTime makes the request apply whatever the last focus change's time.
  m_calls->setInputFocus(AsDisplay(m_display), window, RevertToParent, CurrentTime);
  Sync();
}

// Returns 0 when the request fails, since `focus` starts at 0.
unsigned long XServerInput::FocusWindow() {
  ::Window focus = 0;
  int revert = 0;
  m_calls->getInputFocus(AsDisplay(m_display), &focus, &revert);
  return focus;
}

// Only the root's direct children are examined, by the WM_NAME that XFetchName reads. XQueryTree
// lists them in stacking order, so in both modes the last match is the topmost.
unsigned long XServerInput::FindWindow(const std::string& title, Title match) {
  ::Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  ::Display* display = AsDisplay(m_display);
  if (!m_calls->queryTree(display, m_calls->defaultRoot(display), &root, &parent, &children, &count)) return 0;
  ::Window found = 0;
  // Bottom to top: the last match is the topmost.
  for (unsigned int i = 0; i < count; ++i) {
    char* name = nullptr;
    if (m_calls->fetchName(display, children[i], &name) && name) {
      // With Title::Part an empty title matches every named window, giving the topmost named one.
      if (match == Title::Whole ? title == name : std::string(name).find(title) != std::string::npos)
        found = children[i];
      m_calls->free(name);
    }
  }
  if (children) m_calls->free(children);
  return found;
}

// XGetGeometry gives the size, and translating the window's (0, 0) into root coordinates gives its
// screen position, overwriting the parent-relative x and y. After the sync, any new error counted
// since errorsBefore counts as a gone window, even one caused by another object's requests.
bool XServerInput::WindowPlace(unsigned long window, Place* place) {
  const int errorsBefore = g_errors.load();
  ::Window root = 0, child = 0;
  int x = 0, y = 0;
  unsigned width = 0, height = 0, border = 0, depth = 0;
  ::Display* display = AsDisplay(m_display);
  if (!m_calls->getGeometry(display, window, &root, &x, &y, &width, &height, &border, &depth)) return false;
  if (!m_calls->translate(display, window, root, 0, 0, &x, &y, &child)) return false;
  Sync();
  if (g_errors.load() != errorsBefore) return false;
  *place = Place{x, y, static_cast<int>(width), static_cast<int>(height)};
  return true;
}

// IsViewable means the window and all its ancestors are mapped; a window whose attributes cannot
// be read is skipped.
std::vector<XServerInput::TopLevel> XServerInput::TopLevels() {
  std::vector<TopLevel> windows;
  ::Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  ::Display* display = AsDisplay(m_display);
  if (!m_calls->queryTree(display, m_calls->defaultRoot(display), &root, &parent, &children, &count)) return windows;
  for (unsigned int i = 0; i < count; ++i) {
    XWindowAttributes attributes{};
    if (!m_calls->getAttributes(display, children[i], &attributes)) continue;  // gone meanwhile
    windows.push_back({children[i], attributes.map_state == IsViewable, attributes.override_redirect != 0});
  }
  if (children) m_calls->free(children);
  return windows;
}

// 65536 is beyond any X coordinate, which is 16-bit, so clipping reduces this to the whole screen.
Image XServerInput::Screen() { return Screen(Place{0, 0, 1 << 16, 1 << 16}); }

Image XServerInput::Screen(const Place& area) {
  Image image;
  ::Display* display = AsDisplay(m_display);
  ::Window root = 0;
  int rootX = 0, rootY = 0;
  unsigned screenWidth = 0, screenHeight = 0, border = 0, depth = 0;
  if (!m_calls->getGeometry(display, m_calls->defaultRoot(display), &root, &rootX, &rootY, &screenWidth, &screenHeight,
                            &border, &depth))
    return image;
  // Clipped to the screen: area {-10, 20, 100, 50} on a 1024x768 screen gives left 0, top 20,
  // right 90 and bottom 70, a 90x50 shot. The sums are taken in long so a huge width cannot
  // overflow int.
  const int left = std::max(area.x, 0), top = std::max(area.y, 0);
  const int right = std::min<long>(static_cast<long>(area.x) + area.width, screenWidth);
  const int bottom = std::min<long>(static_cast<long>(area.y) + area.height, screenHeight);
  if (right <= left || bottom <= top) return image;
  XImage* shot = m_calls->getImage(display, root, left, top, static_cast<unsigned>(right - left),
                                   static_cast<unsigned>(bottom - top), AllPlanes, ZPixmap);
  if (!shot) return image;
  // A 24-bit screen keeps its pixels in 32 bits (Xvfb's -screen ...x24).
  if (shot->bits_per_pixel == 32) {
    image.width = right - left;
    image.height = bottom - top;
    image.pixels.resize(static_cast<size_t>(image.width) * image.height);
    for (int y = 0; y < image.height; ++y) {
      // Rows are stepped by bytes_per_line, which may exceed width*4 because of padding. The OR
      // sets alpha opaque: 0x00336699 becomes 0xFF336699.
      const auto* row = reinterpret_cast<const uint32_t*>(shot->data + static_cast<size_t>(y) * shot->bytes_per_line);
      for (int x = 0; x < image.width; ++x)
        image.pixels[static_cast<size_t>(y) * image.width + x] = row[x] | 0xFF000000u;
    }
  }
  // XDestroyImage is a macro calling this function pointer, so no bound library call is needed.
  shot->f.destroy_image(shot);
  return image;
}

}  // namespace platform::testing
