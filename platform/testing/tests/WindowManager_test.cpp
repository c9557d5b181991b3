// A window manager on a test's own X server: once it is up it manages the screen (a window the
// test maps gets its frame and WM_STATE), and when the object goes the manager has ended, its
// process gone, and the window is back on the root, still shown.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/testing/Processes.h"

// Xlib last: its macros (None, Status, Bool ...) must not meet any other header.
#include "platform/testing/WindowManager.h"
#include "platform/testing/XConnection.h"

namespace {

using namespace std::chrono_literals;

// The window's parent, 0 when it is gone.
::Window ParentOf(::Display* display, ::Window window) {
  ::Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, window, &root, &parent, &children, &count)) return 0;
  if (children) XFree(children);
  return parent;
}

bool HasWmState(::Display* display, ::Window window) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const Atom state = XInternAtom(display, "WM_STATE", False);
  const bool has = XGetWindowProperty(display, window, state, 0, 2, False, state, &type, &format, &count, &after,
                                      &data) == Success &&
                   count > 0;
  if (data) XFree(data);
  return has;
}

// Waits for `done`, 30 s at most.
template <typename Done>
bool WaitFor(Done done) {
  for (const auto deadline = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < deadline;
       std::this_thread::sleep_for(50ms))
    if (done()) return true;
  return done();
}

TEST(ScopedWindowManager, ManagesTheScreenAndEndsWithTheObject) {
  if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed: the window manager is not checked";
  if (!platform::testing::ScopedWindowManager::Installed())
    GTEST_SKIP() << "openbox is not installed: the window manager is not checked";
  platform::testing::ScopedXvfb server("640x480x24");
  ASSERT_FALSE(server.Display().empty()) << "Xvfb did not come up";
  platform::testing::ScratchFolder home(std::filesystem::temp_directory_path() /
                                        ("window-manager-test-" + std::to_string(getpid())));
  platform::testing::XConnection display(server.Display());
  ASSERT_NE(display.Get(), nullptr);
  const ::Window root = DefaultRootWindow(display.Get());
  ::Window window = 0;
  pid_t managerPid = 0;
  {
    platform::testing::ScopedWindowManager manager(server.Display(), home.path);
    ASSERT_TRUE(manager.Running());
    EXPECT_TRUE(platform::testing::ScopedWindowManager::Managing(display));
    {
      Atom type = 0;
      int format = 0;
      unsigned long count = 0, after = 0;
      unsigned char* data = nullptr;
      XGetWindowProperty(display, root, XInternAtom(display, "_OPENBOX_PID", False), 0, 1, False, XA_CARDINAL, &type,
                         &format, &count, &after, &data);
      if (data && count == 1) managerPid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
      if (data) XFree(data);
    }
    EXPECT_GT(managerPid, 0);
    window = XCreateSimpleWindow(display, root, 10, 10, 100, 80, 0, 0, 0);
    XMapWindow(display, window);
    XSync(display, False);
    EXPECT_TRUE(WaitFor([&] { return ParentOf(display, window) != root && HasWmState(display, window); }))
        << "the manager did not take the window in; openbox says: " << [&] {
             std::ifstream log(home.path / "openbox.log");
             return std::string(std::istreambuf_iterator<char>(log), {});
           }();
  }
  // Gone with the object: its process (a child of this test, waited for) is no more, and the
  // window it gave back is a child of the root again, still shown.
  if (managerPid > 0) {
    EXPECT_NE(kill(managerPid, 0), 0) << "openbox outlived its object";
  }
  EXPECT_FALSE(platform::testing::ScopedWindowManager::Managing(display));
  EXPECT_TRUE(WaitFor([&] { return ParentOf(display, window) == root; }));
  XWindowAttributes attributes{};
  ASSERT_TRUE(XGetWindowAttributes(display, window, &attributes));
  EXPECT_EQ(attributes.map_state, IsViewable);
}

}  // namespace
