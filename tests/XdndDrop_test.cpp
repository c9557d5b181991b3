// Files dropped from a file manager under X reach a window of the sdl display that accepts
// files: xdnd-drop plays the file manager (XDND with percent-encoded file URIs) against an
// X server of the test's own, and the window reads the paths back at their full length. The
// tool reports a drop nobody takes, and a wrong command line, as failures. Skipped with a
// message where Xvfb is missing.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/display/Display.h"
#include "platform/kernel/Unicode.h"
#include "platform/testing/ChildProcesses.h"
#include "platform/testing/Processes.h"
#include "platform/testing/Synthetic.h"
#include "platform/testing/Watchdog.h"
#include "platform/user/DropFiles.h"
#include "platform/user/WinUser.h"

namespace {

namespace fs = std::filesystem;
namespace pt = platform::testing;

struct Received {
  std::vector<std::u16string> files;
  POINT point{};
};
std::vector<Received> g_received;

LRESULT DropTargetProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_DROPFILES) {
    HDROP drop = reinterpret_cast<HDROP>(wParam);
    Received received;
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
      // Asked for its length first, then read whole.
      std::u16string name(DragQueryFileW(drop, i, nullptr, 0), u'\0');
      DragQueryFileW(drop, i, name.data(), static_cast<UINT>(name.size() + 1));
      received.files.push_back(name);
    }
    DragQueryPoint(drop, &received.point);
    DragFinish(drop);
    g_received.push_back(received);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Sets an environment variable for the length of a scope.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const std::string& value) : m_name(name) {
    if (const char* old = std::getenv(name)) m_old = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnvironment() {
    if (m_old) setenv(m_name, m_old->c_str(), 1);
    else unsetenv(m_name);
  }

 private:
  const char* m_name;
  std::optional<std::string> m_old;
};

TEST(XdndDrop, AFileManagerDropReachesAnSdlWindowAcceptingFiles) {
  if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed: the drop under X is skipped";
  pt::Watchdog watchdog(std::chrono::seconds(120));
  const std::string tool = std::string(BRANTWELL_TEST_BIN_DIR) + "/xdnd-drop";
  ASSERT_EQ(access(tool.c_str(), X_OK), 0) << tool << " is not built";
  pt::ScratchFolder folder(fs::path(BRANTWELL_TEST_BIN_DIR) / "xdnd-drop-test");
  fs::create_directories(folder.path);
  const fs::path plain = folder.path / "trip.mp4", accented = folder.path / "Ferien \xC3\xA4\xC3\xB6\xC3\xBC 1.mp4";
  ASSERT_TRUE(pt::WriteTextFile(plain, "x"));
  ASSERT_TRUE(pt::WriteTextFile(accented, "x"));

  pt::ScopedXvfb server("1024x768x24");
  ASSERT_FALSE(server.Display().empty()) << "Xvfb did not come up";
  ScopedEnvironment display("DISPLAY", server.Display());
  std::string error;
  ASSERT_TRUE(platform::display::StartDisplay(platform::display::Backend::Sdl, &error)) << error;

  g_received.clear();
  WNDCLASSW wc{};
  wc.lpfnWndProc = DropTargetProc;
  wc.lpszClassName = u"XdndDropTarget";
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  RegisterClassW(&wc);
  HWND target = CreateWindowExW(0, u"XdndDropTarget", u"Brantwell drop target", WS_POPUP | WS_VISIBLE, 100, 100, 400,
                                300, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(target, nullptr);
  DragAcceptFiles(target, TRUE);
  ASSERT_TRUE(pt::RunUntilIdle());
  pt::RunUntil([] { return false; }, 300);  // mapped on the X server

  const pid_t dropper = pt::StartChild(
      {tool, "--display", server.Display(), "--x", "250", "--y", "200", plain.string(), accented.string()});
  ASSERT_GT(dropper, 0);
  // The tool's exchange with the SDL window runs while the loop reads SDL's events.
  std::optional<int> status;
  const bool ended = pt::RunUntil(
      [&] {
        if (!status) status = pt::WaitForChild(dropper, std::chrono::milliseconds(0));
        return status && !g_received.empty();
      },
      30000);
  if (!status) pt::EndChild(dropper);
  EXPECT_TRUE(ended) << "no drop within 30 s";
  EXPECT_EQ(status, std::optional<int>(0)) << "xdnd-drop did not see the drop finished";
  ASSERT_EQ(g_received.size(), 1u);
  ASSERT_EQ(g_received[0].files.size(), 2u);
  EXPECT_EQ(g_received[0].files[0], platform::Utf8ToUtf16(plain.string()));
  EXPECT_EQ(g_received[0].files[1], platform::Utf8ToUtf16(accented.string()));
  EXPECT_EQ(g_received[0].point.x, 150) << "the drop lands where the pointer is";
  EXPECT_EQ(g_received[0].point.y, 100);

  // Nothing taking drops at the point, or a wrong command line, is no success.
  EXPECT_EQ(pt::RunProgram({tool, "--display", server.Display(), "--x", "900", "--y", "700", "--timeout", "1",
                            plain.string()}),
            1);
  EXPECT_EQ(pt::RunProgram({tool, "--display", server.Display(), "--x", "250", plain.string()}), 2);
  EXPECT_EQ(pt::RunProgram({tool, "--display", server.Display(), "--x", "250", "--y", "200"}), 2);

  DestroyWindow(target);
  pt::RunUntilIdle();
  platform::display::StopDisplay();
}

}  // namespace
