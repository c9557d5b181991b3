#include "platform/testing/XServerInput.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdlib>

namespace platform::testing {

namespace {

// The few Xlib and XTEST shapes used here, as the libraries lay them out.
using XWindow = unsigned long;
using KeySym = unsigned long;
using ErrorHandler = int (*)(void*, void*);

std::atomic<int> g_errors{0};

// A request about a window that has just gone fails with BadWindow: that is an answer (the
// window is not there), not the end of the test program, as Xlib's default handler would have it.
int CountError(void*, void*) {
  ++g_errors;
  return 0;
}

template <typename T>
bool Bind(void* library, const char* name, T& out) {
  out = reinterpret_cast<T>(dlsym(library, name));
  return out != nullptr;
}

}  // namespace

struct XServerInput::Calls {
  void* (*open)(const char*) = nullptr;
  int (*close)(void*) = nullptr;
  int (*sync)(void*, int) = nullptr;
  ErrorHandler (*setErrorHandler)(ErrorHandler) = nullptr;
  int (*getInputFocus)(void*, XWindow*, int*) = nullptr;
  KeySym (*stringToKeysym)(const char*) = nullptr;
  unsigned char (*keysymToKeycode)(void*, KeySym) = nullptr;
  XWindow (*defaultRoot)(void*) = nullptr;
  int (*queryTree)(void*, XWindow, XWindow*, XWindow*, XWindow**, unsigned int*) = nullptr;
  int (*fetchName)(void*, XWindow, char**) = nullptr;
  int (*free)(void*) = nullptr;
  int (*getGeometry)(void*, XWindow, XWindow*, int*, int*, unsigned*, unsigned*, unsigned*, unsigned*) = nullptr;
  int (*translate)(void*, XWindow, XWindow, int, int, int*, int*, XWindow*) = nullptr;
  int (*warp)(void*, XWindow, XWindow, int, int, unsigned, unsigned, int, int) = nullptr;
  int (*queryExtension)(void*, int*, int*, int*, int*) = nullptr;
  int (*motion)(void*, int, int, int, unsigned long) = nullptr;
  int (*button)(void*, unsigned, int, unsigned long) = nullptr;
  int (*key)(void*, unsigned, int, unsigned long) = nullptr;
};

XServerInput::XServerInput(const std::string& display) {
  m_x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  m_xtst = m_x11 ? dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL) : nullptr;
  if (!m_xtst) return;
  m_calls = new Calls;
  Calls& c = *m_calls;
  const bool bound =
      Bind(m_x11, "XOpenDisplay", c.open) && Bind(m_x11, "XCloseDisplay", c.close) && Bind(m_x11, "XSync", c.sync) &&
      Bind(m_x11, "XSetErrorHandler", c.setErrorHandler) && Bind(m_x11, "XGetInputFocus", c.getInputFocus) &&
      Bind(m_x11, "XStringToKeysym", c.stringToKeysym) && Bind(m_x11, "XKeysymToKeycode", c.keysymToKeycode) &&
      Bind(m_x11, "XDefaultRootWindow", c.defaultRoot) && Bind(m_x11, "XQueryTree", c.queryTree) &&
      Bind(m_x11, "XFetchName", c.fetchName) && Bind(m_x11, "XFree", c.free) &&
      Bind(m_x11, "XGetGeometry", c.getGeometry) && Bind(m_x11, "XTranslateCoordinates", c.translate) &&
      Bind(m_x11, "XWarpPointer", c.warp) &&
      Bind(m_xtst, "XTestQueryExtension", c.queryExtension) && Bind(m_xtst, "XTestFakeMotionEvent", c.motion) &&
      Bind(m_xtst, "XTestFakeButtonEvent", c.button) && Bind(m_xtst, "XTestFakeKeyEvent", c.key);
  if (!bound) return;
  c.setErrorHandler(&CountError);
  m_display = c.open(display.empty() ? nullptr : display.c_str());
  if (!m_display) return;
  int event = 0, error = 0, major = 0, minor = 0;
  if (!c.queryExtension(m_display, &event, &error, &major, &minor)) {
    c.close(m_display);
    m_display = nullptr;
  }
}

XServerInput::~XServerInput() {
  if (m_display) m_calls->close(m_display);
  delete m_calls;
  if (m_xtst) dlclose(m_xtst);
  if (m_x11) dlclose(m_x11);
}

void XServerInput::Sync() { m_calls->sync(m_display, 0); }

void XServerInput::MoveTo(int x, int y) {
  m_calls->motion(m_display, -1, x, y, 0);
  Sync();
}

void XServerInput::WarpTo(int x, int y) {
  m_calls->warp(m_display, 0, m_calls->defaultRoot(m_display), 0, 0, 0, 0, x, y);
  Sync();
}

void XServerInput::Button(int button, bool down) {
  m_calls->button(m_display, static_cast<unsigned>(button), down ? 1 : 0, 0);
  Sync();
}

void XServerInput::Click(int x, int y, int button) {
  MoveTo(x, y);
  Button(button, true);
  Button(button, false);
}

void XServerInput::Wheel(int notches) {
  const int button = notches > 0 ? 4 : 5;
  for (int i = 0; i < (notches > 0 ? notches : -notches); ++i) {
    Button(button, true);
    Button(button, false);
  }
}

bool XServerInput::Key(const std::string& keysym, bool down) {
  const KeySym symbol = m_calls->stringToKeysym(keysym.c_str());
  if (!symbol) return false;
  const unsigned char code = m_calls->keysymToKeycode(m_display, symbol);
  if (!code) return false;
  m_calls->key(m_display, code, down ? 1 : 0, 0);
  Sync();
  return true;
}

bool XServerInput::Tap(const std::string& keysym) { return Key(keysym, true) && Key(keysym, false); }

unsigned long XServerInput::FocusWindow() {
  XWindow focus = 0;
  int revert = 0;
  m_calls->getInputFocus(m_display, &focus, &revert);
  return focus;
}

unsigned long XServerInput::FindWindow(const std::string& title) {
  XWindow root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  if (!m_calls->queryTree(m_display, m_calls->defaultRoot(m_display), &root, &parent, &children, &count)) return 0;
  XWindow found = 0;
  // Bottom to top: the last match is the topmost.
  for (unsigned int i = 0; i < count; ++i) {
    char* name = nullptr;
    if (m_calls->fetchName(m_display, children[i], &name) && name) {
      if (title == name) found = children[i];
      m_calls->free(name);
    }
  }
  if (children) m_calls->free(children);
  return found;
}

bool XServerInput::WindowPlace(unsigned long window, Place* place) {
  const int errorsBefore = g_errors.load();
  XWindow root = 0, child = 0;
  int x = 0, y = 0;
  unsigned width = 0, height = 0, border = 0, depth = 0;
  if (!m_calls->getGeometry(m_display, window, &root, &x, &y, &width, &height, &border, &depth)) return false;
  if (!m_calls->translate(m_display, window, root, 0, 0, &x, &y, &child)) return false;
  Sync();
  if (g_errors.load() != errorsBefore) return false;
  *place = Place{x, y, static_cast<int>(width), static_cast<int>(height)};
  return true;
}

}  // namespace platform::testing
