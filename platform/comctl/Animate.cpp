// The animation control: a strip of PNG frames played on the window's timer.

#include "platform/comctl/Animate.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/comctl/ControlSupport.h"
#include "platform/gdi/Blit.h"
#include "platform/gdi/DcGuards.h"
#include "platform/gdi/Draw.h"
#include "platform/gdi/Objects.h"
#include "platform/gdi/PictureReader.h"
#include "platform/gdi/WinGdi.h"
#include "platform/kernel/PathResolve.h"
#include "platform/kernel/Unicode.h"
#include "platform/user/Resources.h"
#include "platform/user/SystemParams.h"

namespace platform {
namespace {

// Id of the single timer that drives playback. Play sets it, Stop kills it, and WM_TIMER only
// advances a frame when the id matches this one.
constexpr UINT_PTR kFrameTimer = 1;
// Milliseconds between frames when the file carries no FrameTime text, or one that does not read
// as a positive number.
constexpr int kDefaultFrameTimeMs = 100;

// The value of a PNG text chunk (tEXt) with the keyword, or empty.
std::string PngText(const std::vector<uint8_t>& file, const std::string& keyword) {
  // Chunks start after the 8-byte PNG signature. Each one is a 4-byte big-endian length, a 4-byte
  // type, the data and a 4-byte CRC, which is why 12 bytes are added to every length.
  size_t at = 8;
  while (at + 12 <= file.size()) {
    const uint32_t length = uint32_t(file[at]) << 24 | uint32_t(file[at + 1]) << 16 | uint32_t(file[at + 2]) << 8 | file[at + 3];
    // The length is checked against the bytes left after this chunk's 12 fixed bytes. It is
    // written as a subtraction, which cannot go below zero because the loop guard holds, so a huge
    // length cannot wrap a sum. A chunk that runs past the end stops the search.
    if (length > file.size() - at - 12) break;
    if (std::memcmp(&file[at + 4], "tEXt", 4) == 0) {
      const char* data = reinterpret_cast<const char*>(&file[at + 8]);
      const std::string text(data, length);
      const size_t zero = text.find('\0');
      // A tEXt chunk holds the keyword, a zero byte, then the text. For data "Frames", zero, "8"
      // the whole keyword must match, and "8" is returned. A chunk with no zero byte is passed
      // over.
      if (zero != std::string::npos && text.compare(0, zero, keyword) == 0) return text.substr(zero + 1);
    }
    if (std::memcmp(&file[at + 4], "IDAT", 4) == 0) break;  // text of interest comes first
    at += 12 + length;
  }
  return {};
}

// Per-window state of one control: the premultiplied strip, its frame geometry, and the playback
// range and pass count that Play sets and Tick walks.
class Animate {
 public:
  explicit Animate(HWND hwnd) : m_hwnd(hwnd) {}
  ~Animate() { Close(); }

  LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam);
  // Returns -1 while no clip is open, so callers can tell "nothing loaded" apart from frame 0.
  int CurrentFrame() const { return m_strip ? m_frame : -1; }
  bool ClipInfo(int* frames, int* width, int* height) const {
    if (!m_strip) return false;
    *frames = m_frames;
    *width = m_frameWidth;
    *height = m_frameHeight;
    return true;
  }

 private:
  DWORD Style() const { return static_cast<DWORD>(GetWindowLongPtrW(m_hwnd, GWL_STYLE)); }
  bool Open(LPCWSTR name);
  void Close();
  bool Play(int repeat, int first, int last);
  void Stop();
  void Tick();
  void Notify(WORD code);
  void Paint(HDC dc);
  RECT FrameRect() const;

  HWND m_hwnd;
  HBITMAP m_strip = nullptr;  // premultiplied 32-bit frames side by side
  int m_frameWidth = 0;
  int m_frameHeight = 0;
  int m_frames = 0;
  int m_frameTimeMs = kDefaultFrameTimeMs;
  int m_frame = 0;
  bool m_playing = false;
  int m_first = 0;
  int m_last = 0;
  int m_repeatsLeft = 0;  // -1 for ever
};

// Replaces the current clip. The name is first looked up as an RCDATA resource of the executable;
// only a string name that is no resource is then read as a file path. An integer id that is not
// found leaves no bytes and fails. A null name just clears and repaints the control.
bool Animate::Open(LPCWSTR name) {
  Stop();
  Close();
  if (!name) {
    InvalidateRect(m_hwnd, nullptr, TRUE);
    return false;
  }
  std::vector<uint8_t> bytes;
  if (HRSRC resource = FindResourceW(nullptr, name, RT_RCDATA)) {
    const auto* data = static_cast<const uint8_t*>(LockResource(LoadResource(nullptr, resource)));
    if (data) bytes.assign(data, data + SizeofResource(nullptr, resource));
  } else if (!IS_INTRESOURCE(name)) {
    std::ifstream in(FileSystemPath(Utf16ToUtf8(name)), std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  picture::Png png;
  if (bytes.empty() || !picture::ReadPng(bytes, &png, picture::PngLayout::Argb)) return false;
  // The frame count comes from the Frames text. A missing or unreadable value reads as 0 through
  // atoi and becomes one frame. A strip 480 pixels wide with Frames 8 gives frames 60 pixels wide;
  // with Frames 7 it is refused, since 480 is not a multiple of 7.
  const int frames = std::max(1, std::atoi(PngText(bytes, "Frames").c_str()));
  if (png.width % frames != 0 || png.width <= 0 || png.height <= 0) return false;
  const int frameTime = std::atoi(PngText(bytes, "FrameTime").c_str());

  BITMAPINFO info = TopDownBitmapInfo32(png.width, png.height);
  void* bits = nullptr;
  m_strip = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!m_strip || !bits) {
    Close();
    return false;
  }
  auto* out = static_cast<uint32_t*>(bits);
  const auto* in = reinterpret_cast<const uint32_t*>(png.pixels.data());
  // Pixels are premultiplied by their alpha, as AlphaBlend with AC_SRC_ALPHA expects. A red
  // channel of 255 at alpha 128 gives (255 * 128 + 127) / 255 = 128; the 127 rounds to the nearest
  // value.
  for (size_t i = 0, n = size_t(png.width) * png.height; i < n; ++i) {
    const uint32_t p = in[i], a = p >> 24;
    auto mul = [a](uint32_t c) { return (c * a + 127) / 255; };
    out[i] = a << 24 | mul((p >> 16) & 0xFF) << 16 | mul((p >> 8) & 0xFF) << 8 | mul(p & 0xFF);
  }
  m_frames = frames;
  m_frameWidth = png.width / frames;
  m_frameHeight = png.height;
  m_frameTimeMs = frameTime > 0 ? frameTime : kDefaultFrameTimeMs;
  m_frame = 0;
  // Without ACS_CENTER the window is resized to exactly one frame, which is where FrameRect places
  // it. With ACS_CENTER the window keeps its size and the frame is centred in it.
  if (!(Style() & ACS_CENTER))
    SetWindowPos(m_hwnd, nullptr, 0, 0, m_frameWidth, m_frameHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  InvalidateRect(m_hwnd, nullptr, TRUE);
  // Autoplay loops over every frame for ever: repeat -1, and last 0xFFFF, which Play turns into
  // the last frame.
  if (Style() & ACS_AUTOPLAY) Play(-1, 0, 0xFFFF);
  return true;
}

// Frees the strip and zeroes the geometry, so CurrentFrame and ClipInfo report no clip. The
// playing flag and the timer are left to Stop.
void Animate::Close() {
  if (m_strip) DeleteObject(m_strip);
  m_strip = nullptr;
  m_frames = m_frameWidth = m_frameHeight = 0;
  m_frame = 0;
}

bool Animate::Play(int repeat, int first, int last) {
  if (!m_strip) return false;
  Stop();
  // 0xFFFF, or any index past the end, means the last frame: with 10 frames, last 0xFFFF becomes
  // 9.
  if (last == 0xFFFF || last >= m_frames) last = m_frames - 1;
  first = std::clamp(first, 0, m_frames - 1);
  if (first > last) return false;
  m_frame = first;
  InvalidateRect(m_hwnd, nullptr, TRUE);
  // A single frame or a repeat of 0 is a seek. The frame is shown, but no timer starts and the
  // parent gets no ACN_START.
  if (first == last || repeat == 0) return true;  // a seek
  m_first = first;
  m_last = last;
  // Counts whole passes, with -1 meaning for ever. Tick decrements it on reaching the last frame,
  // so repeat 1 plays the range once and repeat 2 plays it twice.
  m_repeatsLeft = repeat;
  m_playing = true;
  SetTimer(m_hwnd, kFrameTimer, static_cast<UINT>(m_frameTimeMs), nullptr);
  Notify(ACN_START);
  return true;
}

void Animate::Stop() {
  // Only a running play sends ACN_STOP, so the Stop calls in Open and on WM_DESTROY stay silent
  // when nothing is playing.
  if (!m_playing) return;
  m_playing = false;
  KillTimer(m_hwnd, kFrameTimer);
  Notify(ACN_STOP);
}

void Animate::Tick() {
  if (!m_playing) return;
  // Steps one frame per tick up to m_last, then wraps to m_first while passes remain. With -1 the
  // short-circuit skips the decrement, so the count never runs down.
  if (m_frame < m_last) {
    ++m_frame;
  } else if (m_repeatsLeft < 0 || --m_repeatsLeft > 0) {
    m_frame = m_first;
  } else {
    Stop();  // the last frame stays on show
    return;
  }
  // The background is not erased separately, because Paint fills the whole client before blending
  // the frame.
  InvalidateRect(m_hwnd, nullptr, FALSE);
}

void Animate::Notify(WORD code) {
  HWND parent = GetParent(m_hwnd);
  if (!parent) return;
  const int id = static_cast<int>(GetWindowLongPtrW(m_hwnd, GWLP_ID));
  // The parent hears ACN_START or ACN_STOP as WM_COMMAND, with the control's id in the low word,
  // the code in the high word and the control's window as lParam.
  SendMessageW(parent, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(m_hwnd));
}

RECT Animate::FrameRect() const {
  RECT client{};
  GetClientRect(m_hwnd, &client);
  if (!(Style() & ACS_CENTER)) return RECT{0, 0, m_frameWidth, m_frameHeight};
  // Centred in the client: a client 100 wide with 60-pixel frames gives x = 20. A frame larger
  // than the client gets a negative offset and is cut on both sides.
  const int x = (client.right - m_frameWidth) / 2, y = (client.bottom - m_frameHeight) / 2;
  return RECT{x, y, x + m_frameWidth, y + m_frameHeight};
}

void Animate::Paint(HDC dc) {
  RECT client{};
  GetClientRect(m_hwnd, &client);
  HBRUSH background = nullptr;
  // A transparent control takes the brush the parent gives for static controls, as a label would,
  // and falls back to the button face colour.
  if (Style() & ACS_TRANSPARENT) {
    if (HWND parent = GetParent(m_hwnd))
      background = reinterpret_cast<HBRUSH>(SendMessageW(parent, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                                         reinterpret_cast<LPARAM>(m_hwnd)));
    if (!background) background = GetSysColorBrush(COLOR_BTNFACE);
  } else {
    background = GetSysColorBrush(COLOR_WINDOW);
  }
  FillRect(dc, &client, background);
  if (!m_strip) return;
  const RECT target = FrameRect();
  const BitmapDc source(m_strip, dc);
  const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  // The frame's column in the strip is its index times the frame width: frame 3 of 60-pixel frames
  // is read from x = 180.
  AlphaBlend(dc, target.left, target.top, m_frameWidth, m_frameHeight, source.get(), m_frame * m_frameWidth, 0,
             m_frameWidth, m_frameHeight, blend);
}

LRESULT Animate::Handle(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case ACM_OPENW: return Open(reinterpret_cast<LPCWSTR>(lParam));
    case ACM_OPENA: {
      const auto* name = reinterpret_cast<LPCSTR>(lParam);
      // Null and integer resource ids pass through unchanged. A string name is converted from
      // UTF-8 and opened by its wide form.
      if (!name || IS_INTRESOURCE(name)) return Open(reinterpret_cast<LPCWSTR>(lParam));
      const std::u16string wide = Utf8ToUtf16(name);
      return Open(wide.c_str());
    }
    case ACM_PLAY:
      // The repeat count is wParam read as signed, so -1 means for ever. The frame range is packed
      // into lParam, first frame in the low word and last in the high word.
      return Play(static_cast<int>(static_cast<INT_PTR>(wParam)), LOWORD(lParam), HIWORD(lParam));
    case ACM_STOP: Stop(); return TRUE;
    case ACM_ISPLAYING: return m_playing;
    case WM_TIMER:
      if (wParam == kFrameTimer) Tick();
      return 0;
    case WM_ERASEBKGND:
    case WM_PAINT:
    case WM_PRINTCLIENT:
      return comctl_detail::AnswerWholePaint(m_hwnd, msg, wParam, [this](HDC dc) { Paint(dc); });
    case WM_SIZE: InvalidateRect(m_hwnd, nullptr, TRUE); return 0;
    // The control never takes mouse input: clicks fall through to the window beneath it.
    case WM_NCHITTEST: return HTTRANSPARENT;
    // Stopping here kills the timer and tells the parent while the window and its parent link
    // still exist.
    case WM_DESTROY: Stop(); return DefWindowProcW(m_hwnd, msg, wParam, lParam);
    default: return DefWindowProcW(m_hwnd, msg, wParam, lParam);
  }
}

// Every animation control by its window (GUI thread only).
std::map<HWND, Animate*>& Controls() {
  // Function-local static, built on first use, so it exists before any control registers itself.
  static std::map<HWND, Animate*> controls;
  return controls;
}

LRESULT AnimateWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The entry is erased before WM_NCDESTROY is passed on, so lookups made while the last message
  // is handled find nothing. It is added only after WM_NCCREATE has been handled, when
  // ControlOfWindow can give the control.
  if (msg == WM_NCDESTROY) Controls().erase(hwnd);
  const LRESULT result = comctl_detail::ControlWindowProc<Animate>(hwnd, msg, wParam, lParam);
  if (msg == WM_NCCREATE) Controls()[hwnd] = comctl_detail::ControlOfWindow<Animate>(hwnd);
  return result;
}

void RegisterAnimateClass() {
  // CS_HREDRAW and CS_VREDRAW repaint the whole control on any resize, which a centred frame
  // needs.
  comctl_detail::RegisterControlClass({.name = ANIMATE_CLASSW,
                                       .procedure = AnimateWindowProc,
                                       .style = CS_PARENTDC | CS_HREDRAW | CS_VREDRAW});
}

const comctl_detail::ClassRegistration g_registration(RegisterAnimateClass);

}  // namespace

namespace {
// Classes made over this one (the class library's) carry other names, so the control is found
// by its window.
Animate* ControlOf(HWND animate) {
  // Gives null for a window that is no animation control; the two functions below turn that into
  // -1 or false.
  auto found = Controls().find(animate);
  return found == Controls().end() ? nullptr : found->second;
}
}  // namespace

int detail::AnimateCurrentFrame(HWND animate) {
  Animate* control = ControlOf(animate);
  return control ? control->CurrentFrame() : -1;
}

bool detail::AnimateClipInfo(HWND animate, int* frames, int* width, int* height) {
  Animate* control = ControlOf(animate);
  return control && control->ClipInfo(frames, width, height);
}

}  // namespace platform
