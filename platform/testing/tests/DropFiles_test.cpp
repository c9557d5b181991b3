// A synthetic desktop drop reaches the window under the point that accepts files, with every
// path whole (read back at full length), and is refused where no window accepts files.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing/Synthetic.h"
#include "platform/user/DropFiles.h"
#include "platform/user/WinUser.h"

namespace {

struct Drop {
  HWND hwnd;
  std::vector<std::u16string> files;
  POINT point;
};
std::vector<Drop> g_drops;

LRESULT TargetProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_DROPFILES) {
    HDROP drop = reinterpret_cast<HDROP>(wParam);
    Drop d{hwnd, {}, {}};
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
      std::u16string name(DragQueryFileW(drop, i, nullptr, 0), u'\0');
      DragQueryFileW(drop, i, name.data(), static_cast<UINT>(name.size() + 1));
      d.files.push_back(name);
    }
    DragQueryPoint(drop, &d.point);
    DragFinish(drop);
    g_drops.push_back(d);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

TEST(DropFilesTest, ReachesTheAcceptingWindowUnderThePoint) {
  g_drops.clear();
  WNDCLASSW wc{};
  wc.lpfnWndProc = TargetProc;
  wc.lpszClassName = u"SyntheticDropTarget";
  RegisterClassW(&wc);
  HWND top = CreateWindowExW(0, u"SyntheticDropTarget", u"", WS_POPUP | WS_VISIBLE, 50, 60, 400, 300, nullptr, nullptr,
                             nullptr, nullptr);
  HWND child = CreateWindowExW(0, u"SyntheticDropTarget", u"", WS_CHILD | WS_VISIBLE, 20, 20, 100, 100, top, nullptr,
                               nullptr, nullptr);
  ASSERT_TRUE(top && child);
  // A name longer than MAX_PATH, outside ASCII.
  const std::string longName = "/tmp/" + std::string(300, 'x') + "/Ferien \xC3\xA4\xC3\xB6\xC3\xBC 1.mp4";
  const std::vector<std::string> files{"/home/anna/Videos/trip.mp4", longName};

  EXPECT_FALSE(platform::testing::DropFiles(POINT{100, 100}, files));  // nobody accepts files yet
  DragAcceptFiles(top, TRUE);
  ASSERT_TRUE(platform::testing::DropFiles(POINT{100, 100}, files));  // over the child: its parent takes it
  ASSERT_TRUE(platform::testing::RunUntilIdle());
  ASSERT_EQ(g_drops.size(), 1u);
  EXPECT_EQ(g_drops[0].hwnd, top);
  ASSERT_EQ(g_drops[0].files.size(), 2u);
  EXPECT_EQ(g_drops[0].files[0], u"/home/anna/Videos/trip.mp4");
  EXPECT_EQ(g_drops[0].files[1], u"/tmp/" + std::u16string(300, u'x') + u"/Ferien \u00e4\u00f6\u00fc 1.mp4");
  EXPECT_EQ(g_drops[0].point.x, 50);
  EXPECT_EQ(g_drops[0].point.y, 40);

  EXPECT_FALSE(platform::testing::DropFiles(POINT{600, 600}, files));  // the bare desktop
  EXPECT_FALSE(platform::testing::DropFiles(POINT{100, 100}, {}));
  ASSERT_TRUE(platform::testing::RunUntilIdle());
  EXPECT_EQ(g_drops.size(), 1u);
  DestroyWindow(top);
}

}  // namespace
