// For the gallery's test under X: puts the X server's pointer in the screen's top-left corner,
// away from where the gallery's window shows, so that the window's appearing under the pointer
// does not send it a real pointer move that would undo the gallery's synthetic hover. Kept in a
// file of its own: Xlib's names clash with the platform's.

#include <X11/Xlib.h>

#include <string>

bool MovePointerToCorner(const std::string& display) {
  ::Display* connection = XOpenDisplay(display.c_str());
  if (!connection) return false;
  XWarpPointer(connection, 0, DefaultRootWindow(connection), 0, 0, 0, 0, 0, 0);
  XSync(connection, False);
  XCloseDisplay(connection);
  return true;
}
