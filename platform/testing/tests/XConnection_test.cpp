// A test's connection to its X server: a request about a window that is gone (one that closed
// between the listing of the windows and the reading of it) fails and names the server's error,
// and the test program goes on; the handler it replaced comes back when it closes. And the
// test's server serves connection after connection.

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/testing/Processes.h"

// Xlib last: its macros (None, Status, Bool ...) must not meet any other header.
#include "platform/testing/XConnection.h"

namespace {

int PreviousHandler(::Display*, XErrorEvent*) { return 0; }

TEST(XConnection, AWindowThatIsGoneIsAnAnswerNotTheEnd) {
  if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed: the connection is not checked";
  platform::testing::ScopedXvfb server("320x240x24");
  ASSERT_FALSE(server.Display().empty()) << "Xvfb did not come up";
  XSetErrorHandler(&PreviousHandler);
  {
    platform::testing::XConnection display(server.Display());
    ASSERT_NE(display.Get(), nullptr);
    const ::Window window = XCreateSimpleWindow(display, DefaultRootWindow(display.Get()), 0, 0, 10, 10, 0, 0, 0);
    XDestroyWindow(display, window);
    XWindowAttributes attributes{};
    EXPECT_EQ(XGetWindowAttributes(display, window, &attributes), 0);
    EXPECT_EQ(display.TakeError(), BadWindow);
    // An asynchronous request about it too: its error arrives later and is taken the same way.
    XMapWindow(display, window);
    EXPECT_EQ(display.TakeError(), BadWindow);
    EXPECT_EQ(display.TakeError(), 0);
    EXPECT_NE(XGetWindowAttributes(display, DefaultRootWindow(display.Get()), &attributes), 0);
  }
  EXPECT_EQ(XSetErrorHandler(nullptr), &PreviousHandler);
}

// A test's server serves a client that connects right after the last one left (a check that
// follows another, a program started after the test's own look): a server that started itself
// afresh at that moment would refuse it.
TEST(ScopedXvfb, AClientRightAfterTheLastOneLeftIsServed) {
  if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed: the server is not checked";
  platform::testing::ScopedXvfb server("320x240x24");
  ASSERT_FALSE(server.Display().empty()) << "Xvfb did not come up";
  int refused = 0;
  for (int i = 0; i < 200; ++i) {
    platform::testing::XConnection display(server.Display());
    if (!display.Get()) ++refused;
    else XSync(display, False);
  }
  EXPECT_EQ(refused, 0) << "of 200 connections one after another";
}

}  // namespace
