// For the gallery's test under X: puts the X server's pointer in the screen's top-left corner,
// away from where the gallery's window shows, so that the window's appearing under the pointer
// does not send it a real pointer move that would undo the gallery's synthetic hover. Kept in a
// file of its own: Xlib's names clash with the platform's.

#include <string>

#include "platform/testing/XConnection.h"

bool MovePointerToCorner(const std::string& display) {
  platform::testing::XConnection connection(display);
  if (!connection.Get()) return false;
  XWarpPointer(connection, 0, DefaultRootWindow(connection.Get()), 0, 0, 0, 0, 0, 0);
  return connection.TakeError() == 0;
}
