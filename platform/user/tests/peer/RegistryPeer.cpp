// A second process of the program for the window registry tests: it publishes one
// top-level window titled argv[1] and reports on stdout what reaches it. It leaves by itself
// after 30 seconds, so a failed test never leaves it behind.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/user/ProcessRegistry.h"
#include "platform/user/WinUser.h"

namespace {

std::string g_parentTitle;
bool g_ready = false;

void Report(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// " marked" when the message being handled came from another process.
std::string Mark() {
  const LPARAM extra = GetMessageExtraInfo();
  if (extra == kCrossProcessMessageMark) return " marked";
  return extra == 0 ? "" : " extra=" + std::to_string(extra);
}

std::string Utf8(const char16_t* text, size_t length) {
  std::string out;
  for (size_t i = 0; i < length; ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < length) c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

LRESULT PeerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_USER + 1780:
      Report("posted " + std::to_string(wParam) + " " + std::to_string(lParam) + Mark());
      return 0;
    case WM_USER + 1781:
      Report("sent " + std::to_string(wParam) + Mark());
      return static_cast<LRESULT>(wParam + 1);
    case WM_USER + 1783:
      // The same numbers from within: posted, and sent while the marked message is handled.
      PostMessageW(hwnd, WM_USER + 1784, 0, 0);
      SendMessageW(hwnd, WM_USER + 1785, 0, 0);
      Report("asked" + Mark());
      return 0;
    case WM_USER + 1784: Report("own posted" + Mark()); return 0;
    case WM_USER + 1785: Report("own sent" + Mark()); return 0;
    case WM_USER + 1782: {
      // Find the first process's window in turn and answer it.
      HWND first = FindWindowA(nullptr, g_parentTitle.c_str());
      Report(std::string("found parent ") + (first ? "yes" : "no"));
      if (first) PostMessageW(first, WM_USER + 1790, 77, 0);
      return 0;
    }
    case WM_COPYDATA: {
      const auto* copy = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
      // 1778 carries a UTF-16 path; anything else is shown as it came.
      const std::string text = copy->dwData == 1778
                                   ? Utf8(static_cast<const char16_t*>(copy->lpData), copy->cbData / sizeof(char16_t))
                                   : std::string(static_cast<const char*>(copy->lpData), copy->cbData);
      Report("copydata " + std::to_string(copy->dwData) + " " + text + " sender=" + (wParam ? "1" : "0") + Mark());
      return 1234;
    }
    case WM_SHOWWINDOW:
      if (g_ready) Report("show " + std::to_string(wParam));
      break;
    case WM_TIMER: DestroyWindow(hwnd); return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  g_parentTitle = argv[2];
  WNDCLASSW wc{};
  wc.lpfnWndProc = PeerProc;
  wc.lpszClassName = u"BrantwellRegistryPeer";
  RegisterClassW(&wc);
  HWND hwnd = CreateWindowExA(0, "BrantwellRegistryPeer", argv[1], WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200, 100,
                              nullptr, nullptr, nullptr, nullptr);
  if (!hwnd || !platform::PublishTopLevelWindows()) return 3;
  SetTimer(hwnd, 1, 30000, nullptr);
  g_ready = true;
  Report("ready");
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  platform::StopPublishingWindows();
  Report("bye");
  return 0;
}
