// The registry of top-level windows shared between processes of the program: a listening
// socket per publishing process, a small request/answer protocol, and stand-in handles for
// the windows of other processes.
//
// Protocol: one request per connection. A frame is a 32-bit little-endian length and that
// many bytes; a request starts with an operation byte. Every field is read with bounds
// checks; a malformed request closes the connection unanswered.

#include "platform/user/ProcessRegistry.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/kernel/HandleTable.h"
#include "platform/kernel/Synch.h"
#include "platform/kernel/WinError.h"
#include "platform/user/MessageQueue.h"
#include "platform/user/Present.h"
#include "platform/user/WinUser.h"
#include "platform/user/WindowManager.h"

namespace platform::detail {

namespace {

// ReceiveFrame rejects a larger announced length before allocating anything.
constexpr uint32_t kMaxFrame = 64u << 20;  // WM_COPYDATA payloads up to 64 MiB
// This bounds every wait on a peer: connecting, each send, and by default waiting for the answer.
constexpr int kPeerTimeoutMs = 5000;
// This is how long a receiving process lets a sent message or WM_COPYDATA handler run. Askers wait
// this plus kPeerTimeoutMs, so the receiver's own timeout expires first and its answer still
// arrives.
constexpr int kCopyDataTimeoutMs = 10000;

// The first byte of every request. Both ends must agree on these numbers, and an unknown value is
// dropped unanswered.
enum class Op : uint8_t { List = 1, Show = 2, Foreground = 3, Post = 4, Send = 5, CopyData = 6, IsWindow = 7 };

// ---- serialisation -------------------------------------------------------------------------

class Writer {
 public:
  void U8(uint8_t v) { m_bytes.push_back(v); }
  // Little-endian: the low byte goes first.
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) m_bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void U64(uint64_t v) {
    for (int i = 0; i < 8; ++i) m_bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  // A 32-bit length prefix followed by the raw bytes.
  void Blob(const void* data, size_t size) {
    U32(static_cast<uint32_t>(size));
    const auto* p = static_cast<const uint8_t*>(data);
    m_bytes.insert(m_bytes.end(), p, p + size);
  }
  // UTF-16 units are sent as raw bytes in this machine's order, so both ends are expected to be
  // processes on the same host.
  void Text(const std::u16string& text) { Blob(text.data(), text.size() * sizeof(char16_t)); }
  const std::vector<uint8_t>& bytes() const { return m_bytes; }

 private:
  std::vector<uint8_t> m_bytes;
};

// Reads fields in the order the Writer wrote them. Each read returns false rather than going past
// the end, so a short frame fails cleanly.
class Reader {
 public:
  explicit Reader(const std::vector<uint8_t>& bytes) : m_bytes(bytes) {}
  bool U8(uint8_t* v) {
    if (m_pos + 1 > m_bytes.size()) return false;
    *v = m_bytes[m_pos++];
    return true;
  }
  bool U32(uint32_t* v) {
    if (m_pos + 4 > m_bytes.size()) return false;
    *v = 0;
    for (int i = 0; i < 4; ++i) *v |= static_cast<uint32_t>(m_bytes[m_pos++]) << (8 * i);
    return true;
  }
  bool U64(uint64_t* v) {
    if (m_pos + 8 > m_bytes.size()) return false;
    *v = 0;
    for (int i = 0; i < 8; ++i) *v |= static_cast<uint64_t>(m_bytes[m_pos++]) << (8 * i);
    return true;
  }
  bool Blob(std::vector<uint8_t>* out) {
    uint32_t size;
    // The length is compared against the bytes left, not m_pos + size, so a huge length cannot
    // wrap the sum.
    if (!U32(&size) || size > m_bytes.size() - m_pos) return false;
    out->assign(m_bytes.begin() + static_cast<long>(m_pos), m_bytes.begin() + static_cast<long>(m_pos + size));
    m_pos += size;
    return true;
  }
  bool Text(std::u16string* out) {
    std::vector<uint8_t> bytes;
    // An odd byte count cannot be UTF-16 and is rejected.
    if (!Blob(&bytes) || bytes.size() % 2) return false;
    out->assign(reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / 2);
    return true;
  }

 private:
  // Only a reference is held, so the vector must outlive the Reader.
  const std::vector<uint8_t>& m_bytes;
  size_t m_pos = 0;
};

// ---- sockets -----------------------------------------------------------------------------

struct Fd {
  // Owns the descriptor and closes it on destruction; setting fd to -1 hands ownership elsewhere.
  int fd = -1;
  explicit Fd(int f = -1) : fd(f) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// EINTR restarts the poll with the full timeout. POLLHUP counts as ready, so the following recv or
// send reports the closed peer instead of waiting out the timeout.
bool WaitFor(int fd, short events, int timeoutMs) {
  pollfd p{fd, events, 0};
  for (;;) {
    const int n = ::poll(&p, 1, timeoutMs);
    if (n < 0 && errno == EINTR) continue;
    // A timeout (n == 0) and any other poll error both return false.
    return n > 0 && (p.revents & (events | POLLHUP)) != 0;
  }
}

bool WriteAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    if (!WaitFor(fd, POLLOUT, kPeerTimeoutMs)) return false;
    // MSG_NOSIGNAL makes a peer that has hung up produce an error rather than a SIGPIPE that would
    // end the process.
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    // The socket is non-blocking, so EAGAIN just waits for writability again.
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool ReadAll(int fd, uint8_t* data, size_t size, int timeoutMs) {
  while (size > 0) {
    if (!WaitFor(fd, POLLIN, timeoutMs)) return false;
    const ssize_t n = ::recv(fd, data, size, 0);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    // A recv of 0 means the peer closed before the full frame arrived.
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool SendFrame(int fd, const std::vector<uint8_t>& payload) {
  uint8_t header[4];
  const auto size = static_cast<uint32_t>(payload.size());
  for (int i = 0; i < 4; ++i) header[i] = static_cast<uint8_t>(size >> (8 * i));
  return WriteAll(fd, header, 4) && WriteAll(fd, payload.data(), payload.size());
}

bool ReceiveFrame(int fd, std::vector<uint8_t>* payload, int timeoutMs) {
  uint8_t header[4];
  if (!ReadAll(fd, header, 4, timeoutMs)) return false;
  // The top byte is widened before shifting, since a promoted int shifted by 24 could overflow
  // into its sign bit.
  const uint32_t size = header[0] | (header[1] << 8) | (header[2] << 16) | (static_cast<uint32_t>(header[3]) << 24);
  // Checked before resizing, so a bogus header cannot make this side allocate gigabytes.
  if (size > kMaxFrame) return false;
  payload->resize(size);
  return ReadAll(fd, payload->data(), size, timeoutMs);
}

// For pid 42 this gives "<folder>/windows-42.sock"; Publishers parses exactly this form back.
std::string SocketPath(const std::string& folder, pid_t pid) {
  return folder + "/windows-" + std::to_string(pid) + ".sock";
}

bool MakeAddress(const std::string& path, sockaddr_un* address) {
  // sun_path must hold the path and its NUL; a longer path is refused rather than truncated to a
  // different file.
  if (path.size() >= sizeof(address->sun_path)) return false;
  std::memset(address, 0, sizeof *address);
  address->sun_family = AF_UNIX;
  std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
  return true;
}

// ---- messages allowed across processes ---------------------------------------------------

// Only messages whose parameters are plain numbers travel between processes.
bool CarriesOnlyNumbers(UINT msg, LPARAM lParam) {
  // Messages at or above WM_USER are accepted without looking at their parameters.
  if (msg >= WM_USER) return true;  // the program's own and registered messages
  if (msg >= WM_KEYFIRST && msg <= WM_KEYLAST) return true;
  if (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) return true;
  switch (msg) {
    case WM_NULL: case WM_CLOSE: case WM_SYSCOMMAND: case WM_ACTIVATEAPP: case WM_SHOWWINDOW: case WM_ENABLE:
    case WM_DISPLAYCHANGE: case WM_CANCELMODE:
      return true;
    // A control's WM_COMMAND carries its handle in lParam, which means nothing in another process.
    case WM_COMMAND: return lParam == 0;  // from a menu or accelerator, not a control
    default: return false;
  }
}

// ---- stand-in handles --------------------------------------------------------------------

struct RemoteRef {
  // The owning process and the handle value as that process knows it.
  pid_t pid = 0;
  uint64_t handle = 0;
};

std::mutex g_remoteMutex;
HandleTable<RemoteRef>& RemoteTable() {
  // A separately tagged table, so its handles can be told apart from this process's own windows.
  static auto* table = new HandleTable<RemoteRef>(handle_tags::kRemoteWindow);
  return *table;
}

HWND StandIn(pid_t pid, uint64_t handle) {
  static auto* known = new std::map<std::pair<pid_t, uint64_t>, HWND>;
  std::lock_guard lock(g_remoteMutex);
  HWND& slot = (*known)[{pid, handle}];
  if (!slot || !RemoteTable().Contains(reinterpret_cast<uintptr_t>(slot)))
    slot = reinterpret_cast<HWND>(RemoteTable().Add(std::make_shared<RemoteRef>(RemoteRef{pid, handle})));
  return slot;
}

std::shared_ptr<RemoteRef> RefOf(HWND hwnd) { return RemoteTable().Get(reinterpret_cast<uintptr_t>(hwnd)); }

// One request to a process; false when it cannot be reached or does not answer.
bool Ask(pid_t pid, const Writer& request, std::vector<uint8_t>* answer, int timeoutMs = kPeerTimeoutMs) {
  const std::string folder = UserRuntimeFolder();
  sockaddr_un address;
  if (folder.empty() || !MakeAddress(SocketPath(folder, pid), &address)) return false;
  // Non-blocking, so connect cannot hang; EINPROGRESS is then awaited with the peer timeout.
  Fd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (socket.fd < 0) return false;
  if (::connect(socket.fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    if (errno != EINPROGRESS || !WaitFor(socket.fd, POLLOUT, kPeerTimeoutMs)) {
      // A socket nobody listens on any more belongs to a process that is gone.
      if (errno == ECONNREFUSED && ::kill(pid, 0) != 0 && errno == ESRCH) ::unlink(address.sun_path);
      return false;
    }
  }
  // One frame goes each way over a fresh connection, which Fd closes on return.
  return SendFrame(socket.fd, request.bytes()) && ReceiveFrame(socket.fd, answer, timeoutMs);
}

// The processes that publish windows, other than this one.
std::vector<pid_t> Publishers() {
  std::vector<pid_t> pids;
  const std::string folder = UserRuntimeFolder();
  if (folder.empty()) return pids;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return pids;
  while (dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    // "windows-" is 8 characters and ".sock" is 5, so a name longer than 13 has at least one
    // character in between. For "windows-42.sock" (15 characters) the number is substr(8, 2),
    // which gives "42".
    if (name.rfind("windows-", 0) != 0 || name.size() <= 13 || name.substr(name.size() - 5) != ".sock") continue;
    const std::string number = name.substr(8, name.size() - 13);
    // Only an all-digit middle is taken as a process id.
    if (number.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = static_cast<pid_t>(std::stol(number));
    // This process's own socket is skipped, since its windows are found locally.
    if (pid != ::getpid()) pids.push_back(pid);
  }
  ::closedir(dir);
  return pids;
}

struct RemoteWindow {
  HWND standIn = nullptr;
  DWORD style = 0;
  std::u16string className;
  std::u16string title;
};

// Returns an empty list when the process cannot be asked. A malformed entry ends the loop, keeping
// the entries already read.
std::vector<RemoteWindow> ListWindows(pid_t pid) {
  std::vector<RemoteWindow> out;
  Writer request;
  request.U8(static_cast<uint8_t>(Op::List));
  std::vector<uint8_t> answer;
  if (!Ask(pid, request, &answer)) return out;
  Reader reader(answer);
  uint32_t count;
  if (!reader.U32(&count)) return out;
  for (uint32_t i = 0; i < count; ++i) {
    uint64_t handle;
    uint32_t style;
    RemoteWindow w;
    if (!reader.U64(&handle) || !reader.U32(&style) || !reader.Text(&w.className) || !reader.Text(&w.title)) break;
    w.standIn = StandIn(pid, handle);
    w.style = style;
    out.push_back(std::move(w));
  }
  return out;
}

// Folds only ASCII a–z to upper case (for example 0x61 minus 32 gives 0x41); every other unit must
// match exactly.
bool EqualsIgnoringCase(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i], y = b[i];
    if (x >= u'a' && x <= u'z') x = static_cast<char16_t>(x - 32);
    if (y >= u'a' && y <= u'z') y = static_cast<char16_t>(y - 32);
    if (x != y) return false;
  }
  return true;
}

// ---- the server ----------------------------------------------------------------------------

struct Server {
  // The mutex serialises publishing and stopping. A byte written to stopPipe[1] wakes Serve, which
  // polls stopPipe[0].
  std::mutex mutex;
  bool running = false;
  int listenFd = -1;
  int stopPipe[2] = {-1, -1};
  std::string path;
  std::thread thread;
};

Server& TheServer() {
  // Never destroyed, so the atexit handler can still reach it late in shutdown.
  static auto* server = new Server;
  return *server;
}

// A handle from the wire is accepted only if it names a live window whose parent is the desktop
// and which is not WS_CHILD. Anything else yields null, so peers can reach only top-level windows.
HWND LocalTopLevel(uint64_t handle) {
  HWND hwnd = reinterpret_cast<HWND>(static_cast<uintptr_t>(handle));
  WindowPtr w = FindWindowPtrQuiet(hwnd);
  if (!w) return nullptr;
  // The window manager's lock is held while reading parent and style.
  UserGuard guard(UserLock());
  return (w->parent == DesktopWindowRaw() && !(w->style & WS_CHILD)) ? hwnd : nullptr;
}

void Answer(int fd, const std::vector<uint8_t>& request, pid_t peer) {
  Reader reader(request);
  uint8_t op;
  if (!reader.U8(&op)) return;
  Writer answer;
  switch (static_cast<Op>(op)) {
    case Op::List: {
      std::vector<RemoteWindow> list;
      std::vector<std::pair<uint64_t, RemoteWindow>> windows;
      {
        // Window data is copied under the lock and serialised after it is released, so the lock is
        // not held while building the answer.
        UserGuard guard(UserLock());
        for (const Window* top : DesktopWindowRaw()->children) {
          RemoteWindow w;
          w.style = top->style;
          w.className = top->cls ? top->cls->name : std::u16string();
          w.title = top->text;
          windows.push_back({reinterpret_cast<uintptr_t>(top->handle), std::move(w)});
        }
      }
      answer.U32(static_cast<uint32_t>(windows.size()));
      for (const auto& [handle, w] : windows) {
        answer.U64(handle);
        answer.U32(w.style);
        answer.Text(w.className);
        answer.Text(w.title);
      }
      break;
    }
    case Op::IsWindow: {
      uint64_t handle;
      if (!reader.U64(&handle)) return;
      // Answers 1 for a live local top-level window, else 0.
      answer.U32(LocalTopLevel(handle) ? 1 : 0);
      break;
    }
    case Op::Show: {
      uint64_t handle;
      uint32_t command;
      if (!reader.U64(&handle) || !reader.U32(&command)) return;
      HWND hwnd = LocalTopLevel(handle);
      // Passes ShowWindow's own result back, or 0 when the handle is not accepted.
      answer.U32(hwnd ? static_cast<uint32_t>(ShowWindow(hwnd, static_cast<int>(command))) : 0);
      break;
    }
    case Op::Foreground: {
      uint64_t handle;
      if (!reader.U64(&handle)) return;
      HWND hwnd = LocalTopLevel(handle);
      // Another program (this one started again) asks: the desktop is asked too, as a window
      // manager may not let a program take the front of its own accord.
      if (hwnd) AskDesktopToActivate(hwnd);
      answer.U32(hwnd ? static_cast<uint32_t>(SetForegroundWindow(hwnd)) : 0);
      break;
    }
    case Op::Post:
    case Op::Send: {
      uint64_t handle, wParam, lParam;
      uint32_t msg;
      // The field order (handle, msg, wParam, lParam) must match what RemotePostMessage and
      // RemoteSendMessage write.
      if (!reader.U64(&handle) || !reader.U32(&msg) || !reader.U64(&wParam) || !reader.U64(&lParam)) return;
      HWND hwnd = LocalTopLevel(handle);
      // Checked here too: a peer is not trusted to have checked.
      if (!hwnd || !CarriesOnlyNumbers(msg, static_cast<LPARAM>(lParam))) {
        // Rejections still answer with both fields, so the asker sees the same shape with a
        // failing flag.
        answer.U32(0);
        answer.U64(0);
        break;
      }
      // Marked, so that a handler can tell a number from elsewhere from one of its own.
      if (static_cast<Op>(op) == Op::Post) {
        answer.U32(PostMessageWithExtraInfo(hwnd, msg, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam),
                                            kCrossProcessMessageMark)
                       ? 1
                       : 0);
        answer.U64(0);
      } else {
        DWORD_PTR result = 0;
        // Waits at most kCopyDataTimeoutMs for the handler, so a hung window cannot hold the
        // server thread indefinitely.
        const bool ok = SendMessageTimeoutWithExtraInfo(hwnd, msg, static_cast<WPARAM>(wParam),
                                                        static_cast<LPARAM>(lParam), kCopyDataTimeoutMs, &result,
                                                        kCrossProcessMessageMark) != 0;
        answer.U32(ok ? 1 : 0);
        answer.U64(result);
      }
      break;
    }
    case Op::CopyData: {
      uint64_t handle, sender, data;
      std::vector<uint8_t> bytes;
      if (!reader.U64(&handle) || !reader.U64(&sender) || !reader.U64(&data) || !reader.Blob(&bytes)) return;
      HWND hwnd = LocalTopLevel(handle);
      if (!hwnd) {
        answer.U32(0);
        answer.U64(0);
        break;
      }
      // The structure points into `bytes`, which lives until the send returns; an empty payload
      // gives null lpData.
      COPYDATASTRUCT copy{static_cast<ULONG_PTR>(data), static_cast<DWORD>(bytes.size()), bytes.empty() ? nullptr : bytes.data()};
      HWND senderStandIn = sender ? StandIn(peer, sender) : nullptr;
      DWORD_PTR result = 0;
      const bool ok = SendMessageTimeoutWithExtraInfo(hwnd, WM_COPYDATA, reinterpret_cast<WPARAM>(senderStandIn),
                                                      reinterpret_cast<LPARAM>(&copy), kCopyDataTimeoutMs, &result,
                                                      kCrossProcessMessageMark) != 0;
      answer.U32(ok ? 1 : 0);
      answer.U64(result);
      break;
    }
    default: return;
  }
  // Reached only once a complete answer has been built.
  SendFrame(fd, answer.bytes());
}

// Runs on the server thread and handles one connection at a time, so a slow peer delays the others
// by up to the timeouts.
void Serve(int listenFd, int stopFd) {
  for (;;) {
    pollfd fds[2] = {{listenFd, POLLIN, 0}, {stopFd, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Any event on the stop pipe ends the loop, even if a connection is also waiting.
    if (fds[1].revents) return;
    if (!(fds[0].revents & POLLIN)) continue;
    Fd client(::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    if (client.fd < 0) continue;
    // Only this user's processes may ask (the folder is private too).
    ucred credentials{};
    socklen_t length = sizeof credentials;
    // A connection from another user is dropped unanswered; `continue` lets Fd close it.
    if (::getsockopt(client.fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || credentials.uid != ::getuid())
      continue;
    std::vector<uint8_t> request;
    if (ReceiveFrame(client.fd, &request, kPeerTimeoutMs)) Answer(client.fd, request, credentials.pid);
  }
}

// Registered with atexit so the socket file is removed when the process exits normally.
void StopAtExit() { platform::StopPublishingWindows(); }

}  // namespace

bool IsRemoteWindow(HWND hwnd) { return hwnd && RemoteTable().Contains(reinterpret_cast<uintptr_t>(hwnd)); }

bool RemoteIsWindow(HWND hwnd) {
  auto ref = RefOf(hwnd);
  if (!ref) return false;
  Writer request;
  request.U8(static_cast<uint8_t>(Op::IsWindow));
  request.U64(ref->handle);
  std::vector<uint8_t> answer;
  uint32_t alive = 0;
  if (!Ask(ref->pid, request, &answer)) return false;
  Reader reader(answer);
  return reader.U32(&alive) && alive;
}

// A null class name or title matches anything. The first match wins, in directory order and then
// the peer's list order.
HWND FindRemoteWindow(const char16_t* className, const char16_t* title) {
  for (pid_t pid : Publishers())
    for (const RemoteWindow& w : ListWindows(pid)) {
      if (className && !EqualsIgnoringCase(w.className, className)) continue;
      if (title && !EqualsIgnoringCase(w.title, title)) continue;
      return w.standIn;
    }
  return nullptr;
}

// Stops and returns false as soon as the callback returns FALSE.
bool EnumRemoteWindows(WNDENUMPROC proc, LPARAM lParam) {
  for (pid_t pid : Publishers())
    for (const RemoteWindow& w : ListWindows(pid))
      if (!proc(w.standIn, lParam)) return false;
  return true;
}

// Lists the owning process again to get the current title. A window that is no longer listed sets
// ERROR_INVALID_WINDOW_HANDLE.
bool RemoteWindowText(HWND hwnd, std::u16string* text) {
  auto ref = RefOf(hwnd);
  if (!ref) return false;
  for (const RemoteWindow& w : ListWindows(ref->pid))
    if (w.standIn == hwnd) {
      *text = w.title;
      return true;
    }
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return false;
}

namespace {

// An unknown handle or an unreachable process sets ERROR_INVALID_WINDOW_HANDLE. A short answer
// returns false without setting an error. `value` is read only when given.
bool AskNumbers(HWND hwnd, Op op, Writer& request, uint32_t* ok, uint64_t* value, int timeoutMs = kPeerTimeoutMs) {
  auto ref = RefOf(hwnd);
  std::vector<uint8_t> answer;
  if (!ref || !Ask(ref->pid, request, &answer, timeoutMs)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  Reader reader(answer);
  if (!reader.U32(ok)) return false;
  if (value && !reader.U64(value)) return false;
  (void)op;
  return true;
}

Writer Request(Op op, HWND hwnd) {
  Writer w;
  w.U8(static_cast<uint8_t>(op));
  auto ref = RefOf(hwnd);
  w.U64(ref ? ref->handle : 0);
  return w;
}

}  // namespace

BOOL RemoteShowWindow(HWND hwnd, int command) {
  Writer request = Request(Op::Show, hwnd);
  request.U32(static_cast<uint32_t>(command));
  uint32_t result = 0;
  return AskNumbers(hwnd, Op::Show, request, &result, nullptr) ? static_cast<BOOL>(result) : FALSE;
}

BOOL RemoteSetForegroundWindow(HWND hwnd) {
  Writer request = Request(Op::Foreground, hwnd);
  uint32_t result = 0;
  return AskNumbers(hwnd, Op::Foreground, request, &result, nullptr) ? static_cast<BOOL>(result) : FALSE;
}

BOOL RemotePostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Checked here so a refused message fails at once with ERROR_MESSAGE_SYNC_ONLY, without opening
  // a connection.
  if (!CarriesOnlyNumbers(msg, lParam)) {
    SetLastError(ERROR_MESSAGE_SYNC_ONLY);
    return FALSE;
  }
  Writer request = Request(Op::Post, hwnd);
  request.U32(msg);
  request.U64(wParam);
  request.U64(static_cast<uint64_t>(lParam));
  uint32_t ok = 0;
  uint64_t ignored = 0;
  // The answer's 64-bit field is read only to check that the answer is complete.
  return AskNumbers(hwnd, Op::Post, request, &ok, &ignored) && ok ? TRUE : FALSE;
}

LRESULT RemoteSendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  uint32_t ok = 0;
  uint64_t result = 0;
  // WM_COPYDATA is sent by value: the lpData bytes are copied into the frame, and the receiver
  // gets its own copy.
  if (msg == WM_COPYDATA) {
    const auto* copy = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    // A missing structure, or a nonzero size with no data, is refused before anything is sent.
    if (!copy || (copy->cbData && !copy->lpData)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    Writer request = Request(Op::CopyData, hwnd);
    // The sender window travels as this process's own handle; the receiver gets a stand-in.
    request.U64(IsWindow(reinterpret_cast<HWND>(wParam)) && !IsRemoteWindow(reinterpret_cast<HWND>(wParam)) ? wParam : 0);
    request.U64(copy->dwData);
    request.Blob(copy->lpData, copy->cbData);
    // The wait is 10000 + 5000 ms, longer than the receiver's 10000 ms handler timeout, so its
    // answer arrives before this side gives up.
    return AskNumbers(hwnd, Op::CopyData, request, &ok, &result, kCopyDataTimeoutMs + kPeerTimeoutMs) && ok
               ? static_cast<LRESULT>(result)
               : 0;
  }
  if (!CarriesOnlyNumbers(msg, lParam)) {
    SetLastError(ERROR_MESSAGE_SYNC_ONLY);
    return 0;
  }
  Writer request = Request(Op::Send, hwnd);
  request.U32(msg);
  request.U64(wParam);
  request.U64(static_cast<uint64_t>(lParam));
  return AskNumbers(hwnd, Op::Send, request, &ok, &result, kCopyDataTimeoutMs + kPeerTimeoutMs) && ok
             ? static_cast<LRESULT>(result)
             : 0;
}

DWORD RemoteProcessId(HWND hwnd) {
  auto ref = RefOf(hwnd);
  return ref ? static_cast<DWORD>(ref->pid) : 0;
}

}  // namespace platform::detail

using namespace platform::detail;

// Starting again while running does nothing and reports success; the mutex keeps two starts from
// racing.
bool platform::PublishTopLevelWindows() {
  Server& server = TheServer();
  std::lock_guard lock(server.mutex);
  if (server.running) return true;
  const std::string folder = UserRuntimeFolder();
  sockaddr_un address;
  const std::string path = folder.empty() ? std::string() : SocketPath(folder, ::getpid());
  if (folder.empty() || !MakeAddress(path, &address)) {
    SetLastErrorWithDetail(ERROR_PATH_NOT_FOUND, "no private runtime folder for the window registry");
    return false;
  }
  ::unlink(path.c_str());  // a leftover of an earlier process with this id
  Fd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  // On any failure the half-made socket file is removed, and the listener's Fd closes the
  // descriptor.
  if (listener.fd < 0 || ::bind(listener.fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener.fd, 16) != 0 || ::pipe2(server.stopPipe, O_CLOEXEC) != 0) {
    SetLastErrorWithDetail(ERROR_ACCESS_DENIED, "cannot listen on '" + path + "': " + std::strerror(errno));
    ::unlink(path.c_str());
    return false;
  }
  server.listenFd = listener.fd;
  // Ownership of the descriptor moves to the server, so Fd must not close it.
  listener.fd = -1;
  server.path = path;
  server.running = true;
  server.thread = std::thread(Serve, server.listenFd, server.stopPipe[0]);
  static std::once_flag atExit;
  // The exit handler is registered once, however many times publishing is stopped and started
  // again.
  std::call_once(atExit, [] { std::atexit(StopAtExit); });
  return true;
}

void platform::StopPublishingWindows() {
  Server& server = TheServer();
  std::lock_guard lock(server.mutex);
  if (!server.running) return;
  const char stop = 1;
  // Wakes Serve's poll. The thread is joined before the descriptors are closed, so it never polls
  // a closed descriptor.
  [[maybe_unused]] const ssize_t written = ::write(server.stopPipe[1], &stop, 1);
  if (server.thread.joinable()) server.thread.join();
  ::close(server.listenFd);
  ::close(server.stopPipe[0]);
  ::close(server.stopPipe[1]);
  ::unlink(server.path.c_str());
  // Clearing this flag lets PublishTopLevelWindows start a new server later.
  server.running = false;
}
