#pragma once

// Every test program runs with a folder of do-nothing stand-ins for the desktop's own programs
// first on its PATH: the handler that shows a file or a folder (xdg-open, xdg-email), the
// wallpaper helpers a window manager runs as it starts (fluxbox's fbsetbg and fbsetroot), and
// the message windows such helpers put up when they fail (xmessage, gxmessage). On a developer's
// desktop these are installed, and a test that reached one would open a file manager on the
// developer's screen, or leave a window of another program on the test's X server, or wait for
// a handler that never ends. Each stand-in ends at once with status 0 and does nothing.
//
// The folder is put first on PATH once, as the test program starts (before main, so before any
// test or the runner's listing of them): everything the program starts inherits it, the
// program under test that an X test shows, the window managers of the tests and what they
// start, and the test program itself run again as a child. A test that wants to see what the
// program asks of a handler puts a recording stand-in of its own before it on PATH; a test that
// wants no handler at all sets PATH to a folder without one.
//
// The stand-ins live in "desktop-stand-ins" beside the test program (build/tests-bin), made or
// mended by whichever test program starts first; where that folder cannot be written, in a
// folder of the test program's own under the temporary folder, removed when it ends.
//
// Linked into every test executable and benchmark by the build (cmake/Brantwell.cmake), not
// through platform_testing: its start-up must run in programs that use nothing else of it.

#include <string>
#include <vector>

namespace platform::testing {

// The names of the programs stood in for.
const std::vector<std::string>& DesktopProgramsStoodIn();

// The folder of stand-ins, made on the first call; empty when it could not be made anywhere.
const std::string& DesktopStandInFolder();

// `path` (a PATH value; null for none) with the stand-ins' folder first. A PATH that holds it
// already is given back as it is: a test that put a stand-in of its own before it keeps it
// there for the children it starts.
std::string PathWithDesktopStandIns(const char* path);

}  // namespace platform::testing
