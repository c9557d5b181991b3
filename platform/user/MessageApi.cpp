// Sending, posting and retrieving messages; TranslateMessage and DispatchMessage.

#include <algorithm>
#include <chrono>
#include <map>
#include <thread>

#include "platform/kernel/Unicode.h"
#include "platform/kernel/WinError.h"
#include "platform/kernel/Synch.h"
#include "platform/user/Clock.h"
#include "platform/user/FunctionTable.h"
#include "platform/user/MessageQueue.h"
#include "platform/user/ProcessRegistry.h"
#include "platform/user/WinUser.h"
#include "platform/user/WindowManager.h"


namespace platform::detail {

void BeforeMessageWait();  // Painting.cpp: hands the changed areas to the display

namespace {

// Stamps the message with the user clock and with the cursor position at the moment of posting.
// The position is not taken when the message is later retrieved.
MSG MakeMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  MSG m{hwnd, msg, wParam, lParam, static_cast<DWORD>(UserClockNow()), {}};
  GetCursorPos(&m.pt);
  return m;
}

}  // namespace

// A same-thread send calls the window procedure directly. A cross-thread send queues a sent
// message on the window's queue and blocks until it is answered. For a destroyed target, it
// returns 0 with ERROR_INVALID_WINDOW_HANDLE.
LRESULT SendMessageInternal(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool callerUnicode) {
  WindowPtr w = GetWindowPtr(hwnd);
  if (!w) return 0;
  auto current = ThreadQueue::Current();
  if (w->queue == current) {
    WNDPROC proc;
    bool unicode;
    {
      UserGuard guard(UserLock());
      // The procedure and its character set are copied under the lock, so the procedure itself
      // runs with the lock released.
      proc = w->proc;
      unicode = w->unicode;
    }
    current->receiving.push_back(nullptr);  // a same-thread call is not "in send"
    // Nor does it come from elsewhere, whatever message the caller is handling.
    const LPARAM outerExtraInfo = current->lastExtraInfo;
    current->lastExtraInfo = 0;
    // The receiving entry is pushed before the call and popped after it. While the procedure runs,
    // ReplyMessage and InSendMessage therefore see a nullptr entry and treat the call as not sent.
    LRESULT result = CallProcedure(proc, unicode, hwnd, msg, wParam, lParam, callerUnicode);
    current->lastExtraInfo = outerExtraInfo;
    current->receiving.pop_back();
    return result;
  }
  // From here the target belongs to another thread. Setting the sender is what lets the receiver
  // reply and wake this thread.
  auto message = MakeSentMessage(hwnd, msg, wParam, lParam, callerUnicode);
  message->sender = current;
  w->queue->Send(message);
  // ~0ull asks for an unbounded wait, so the return value is not checked here.
  current->WaitForReply(message, ~0ull);
  if (message->failed) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return message->result;
}

namespace {

// Returns TRUE with the answer in *result, or 0 with the last error set. A same-thread call
// ignores both the timeout and extraInfo and runs the procedure at once.
LRESULT SendTimeout(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT timeoutMs, DWORD_PTR* result, bool unicode,
                    LPARAM extraInfo = 0) {
  WindowPtr w = GetWindowPtr(hwnd);
  if (!w) return 0;
  auto current = ThreadQueue::Current();
  if (w->queue == current) {
    LRESULT r = SendMessageInternal(hwnd, msg, wParam, lParam, unicode);
    if (result) *result = static_cast<DWORD_PTR>(r);
    return TRUE;
  }
  auto message = MakeSentMessage(hwnd, msg, wParam, lParam, unicode);
  message->sender = current;
  message->extraInfo = extraInfo;
  w->queue->Send(message);
  // A false return means the time ran out before any reply.
  if (!current->WaitForReply(message, timeoutMs)) {
    SetLastError(ERROR_TIMEOUT);
    return 0;
  }
  if (message->failed) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (result) *result = static_cast<DWORD_PTR>(message->result);
  return TRUE;
}

// The message carries no sender. ReplyMessage on the receiving side returns FALSE, and
// InSendMessageEx reports ISMEX_NOTIFY. Cross-thread, it returns TRUE without waiting for the
// target.
BOOL SendNotify(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool unicode) {
  WindowPtr w = GetWindowPtr(hwnd);
  if (!w) return FALSE;
  if (w->queue->IsCurrentThread()) {
    SendMessageInternal(hwnd, msg, wParam, lParam, unicode);
    return TRUE;
  }
  auto message = MakeSentMessage(hwnd, msg, wParam, lParam, unicode);
  w->queue->Send(message);
  return TRUE;
}

// Remote windows and HWND_BROADCAST targets do not receive extraInfo. A null hwnd posts a thread
// message to the calling thread's own queue.
BOOL Post(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LPARAM extraInfo = 0) {
  if (IsRemoteWindow(hwnd)) return RemotePostMessage(hwnd, msg, wParam, lParam);
  if (hwnd == HWND_BROADCAST) {
    std::vector<HWND> targets;
    {
      // The top-level handles are copied under the lock and posted after it is released. This
      // keeps each recursive Post free to take the lock itself.
      UserGuard guard(UserLock());
      for (const Window* top : DesktopWindowRaw()->children) targets.push_back(top->handle);
    }
    for (HWND target : targets) Post(target, msg, wParam, lParam);
    return TRUE;
  }
  if (!hwnd) {
    ThreadQueue::Current()->Post(MakeMessage(nullptr, msg, wParam, lParam));
    return TRUE;
  }
  WindowPtr w = GetWindowPtr(hwnd);
  // A missing window or a window without a queue returns FALSE without setting an error.
  if (!w || !w->queue) return FALSE;
  if (!w->queue->Post(MakeMessage(hwnd, msg, wParam, lParam), extraInfo)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return TRUE;
}

// An unknown thread and a refused post both report ERROR_INVALID_THREAD_ID.
BOOL PostThread(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto queue = ThreadQueue::ForThread(threadId);
  if (!queue || !queue->Post(MakeMessage(nullptr, msg, wParam, lParam))) {
    SetLastError(ERROR_INVALID_THREAD_ID);
    return FALSE;
  }
  return TRUE;
}

bool ValidFilter(HWND filter) {
  // Null and -1 are filters, not windows, so they are passed on to Retrieve without a lookup.
  if (!filter || filter == reinterpret_cast<HWND>(-1)) return true;
  return GetWindowPtr(filter) != nullptr;
}

// Returns -1 for a null msg or an unknown filter window. Otherwise it returns nonzero for any
// message except WM_QUIT.
BOOL Get(MSG* msg, HWND hwnd, UINT first, UINT last) {
  if (!msg || !ValidFilter(hwnd)) {
    if (!msg) SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  auto queue = ThreadQueue::Current();
  MSG peeked;
  // First a non-blocking attempt. Changed areas are handed to the display only when the thread is
  // about to block.
  if (!queue->Retrieve(&peeked, hwnd, first, last, PM_REMOVE, false)) {
    BeforeMessageWait();
    queue->Retrieve(&peeked, hwnd, first, last, PM_REMOVE, true);
  }
  *msg = peeked;
  return msg->message != WM_QUIT;
}

// A polling loop that finds nothing still flushes painting through BeforeMessageWait, so repeated
// peeks keep the display current.
BOOL Peek(MSG* msg, HWND hwnd, UINT first, UINT last, UINT removeFlags) {
  if (!msg || !ValidFilter(hwnd)) return FALSE;
  auto queue = ThreadQueue::Current();
  if (queue->Retrieve(msg, hwnd, first, last, removeFlags, false)) return TRUE;
  BeforeMessageWait();
  return FALSE;
}

LRESULT Dispatch(const MSG* msg, bool unicode) {
  if (!msg) return 0;
  // A timer message with a procedure in lParam is run here and never reaches the window procedure.
  if (msg->message == WM_TIMER && msg->lParam) {
    auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
    // Only procedures that SetTimer registered are called; a forged lParam is ignored.
    if (!TimerProcIsRegistered(msg->hwnd, msg->wParam, proc)) return 0;
    // The time passed is the clock at dispatch, not msg->time.
    proc(msg->hwnd, WM_TIMER, msg->wParam, static_cast<DWORD>(UserClockNow()));
    return 0;
  }
  // Thread messages have no window to dispatch to and return 0.
  if (!msg->hwnd) return 0;
  WindowPtr w = GetWindowPtr(msg->hwnd);
  if (!w) return 0;
  // Dispatching to another thread's window fails with ERROR_WINDOW_OF_OTHER_THREAD instead of
  // sending across threads.
  if (!w->queue->IsCurrentThread()) {
    SetLastError(ERROR_WINDOW_OF_OTHER_THREAD);
    return 0;
  }
  WNDPROC proc;
  bool procUnicode;
  {
    UserGuard guard(UserLock());
    proc = w->proc;
    procUnicode = w->unicode;
  }
  return CallProcedure(proc, procUnicode, msg->hwnd, msg->message, msg->wParam, msg->lParam, unicode);
}

LRESULT RealDispatchMessageW(const MSG* msg) { return Dispatch(msg, true); }
LRESULT RealDispatchMessageA(const MSG* msg) { return Dispatch(msg, false); }

std::mutex g_registeredMutex;
std::map<std::u16string, UINT>& RegisteredMessages() {
  // The map is allocated once and never freed, so it stays usable during static destruction.
  static auto* names = new std::map<std::u16string, UINT>;
  return *names;
}

// Only ASCII A–Z is folded to lower case, so "Foo" and "FOO" share one id. A repeated name returns
// its first id.
UINT RegisterMessage(std::u16string name) {
  if (name.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  for (auto& c : name)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
  std::lock_guard lock(g_registeredMutex);
  auto& names = RegisteredMessages();
  auto it = names.find(name);
  if (it != names.end()) return it->second;
  // Ids are handed out in order of first registration. The first name gets 0xC000 and the second
  // 0xC001. Once 0x4000 names exist, the next id would be 0x10000, so 0 is returned with no error
  // set.
  const UINT id = 0xC000 + static_cast<UINT>(names.size());
  if (id > 0xFFFF) return 0;
  names[name] = id;
  return id;
}

}  // namespace

BOOL PostMessageWithExtraInfo(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LPARAM extraInfo) {
  return Post(hwnd, msg, wParam, lParam, extraInfo);
}

LRESULT SendMessageTimeoutWithExtraInfo(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT timeoutMs,
                                        DWORD_PTR* result, LPARAM extraInfo) {
  // This path always marks the caller as Unicode.
  return SendTimeout(hwnd, msg, wParam, lParam, timeoutMs, result, true, extraInfo);
}

// Defined in ScrollBars.cpp.
extern const platform::UserFunctionTable kScrollFunctions;

}  // namespace platform::detail

using namespace platform::detail;

namespace platform {

const UserFunctionTable& OriginalUserFunctions() {
  // Built once from the scroll table, with the dispatch and message box entries pointed at this
  // code's own implementations.
  static const UserFunctionTable table = [] {
    UserFunctionTable t = kScrollFunctions;
    t.DispatchMessageW = RealDispatchMessageW;
    t.DispatchMessageA = RealDispatchMessageA;
    t.MessageBoxW = RealMessageBoxW;
    return t;
  }();
  return table;
}

UserFunctionTable& UserFunctions() {
  // A writable copy of the original table. DispatchMessageW/A and MessageBoxW call through it, so
  // replacing an entry here redirects them, while OriginalUserFunctions keeps the real ones.
  static UserFunctionTable table = OriginalUserFunctions();
  return table;
}

bool PostMessageForEngines(uintptr_t window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  return PostMessageW(reinterpret_cast<HWND>(window), message, wParam, lParam) != FALSE;
}

}  // namespace platform

LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Remote windows get no character-set flag; the A and W forms take the same remote path.
  if (IsRemoteWindow(hwnd)) return RemoteSendMessage(hwnd, msg, wParam, lParam);
  return SendMessageInternal(hwnd, msg, wParam, lParam, true);
}
LRESULT SendMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (IsRemoteWindow(hwnd)) return RemoteSendMessage(hwnd, msg, wParam, lParam);
  return SendMessageInternal(hwnd, msg, wParam, lParam, false);
}
// The flags argument is accepted and ignored.
LRESULT SendMessageTimeoutW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT, UINT timeoutMs, DWORD_PTR* result) {
  return SendTimeout(hwnd, msg, wParam, lParam, timeoutMs, result, true);
}
LRESULT SendMessageTimeoutA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT, UINT timeoutMs, DWORD_PTR* result) {
  return SendTimeout(hwnd, msg, wParam, lParam, timeoutMs, result, false);
}
BOOL SendNotifyMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) { return SendNotify(hwnd, msg, wParam, lParam, true); }
BOOL SendNotifyMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) { return SendNotify(hwnd, msg, wParam, lParam, false); }
BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) { return Post(hwnd, msg, wParam, lParam); }
BOOL PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) { return Post(hwnd, msg, wParam, lParam); }
BOOL PostThreadMessageW(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam) { return PostThread(threadId, msg, wParam, lParam); }
BOOL PostThreadMessageA(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam) { return PostThread(threadId, msg, wParam, lParam); }
void PostQuitMessage(int exitCode) { ThreadQueue::Current()->PostQuit(exitCode); }

// Succeeds only inside a cross-thread SendMessage that has not been replied to yet. The result is
// stored and the sender woken under the sender's mutex, so its wait sees both fields together.
BOOL ReplyMessage(LRESULT result) {
  auto queue = ThreadQueue::Current();
  if (queue->receiving.empty() || !queue->receiving.back()) return FALSE;
  auto& message = queue->receiving.back();
  if (!message->sender || message->replied) return FALSE;
  std::lock_guard lock(message->sender->mutex);
  message->result = result;
  message->replied = true;
  message->sender->wake.notify_all();
  return TRUE;
}

BOOL InSendMessage() {
  auto queue = ThreadQueue::Current();
  // Same-thread calls push nullptr, so this is true only for messages that came from another
  // thread's queue.
  return !queue->receiving.empty() && queue->receiving.back() != nullptr;
}

DWORD InSendMessageEx(LPVOID) {
  auto queue = ThreadQueue::Current();
  if (queue->receiving.empty() || !queue->receiving.back()) return ISMEX_NOSEND;
  const auto& message = queue->receiving.back();
  // A message without a sender came from SendNotify.
  DWORD flags = message->sender ? ISMEX_SEND : ISMEX_NOTIFY;
  if (message->replied) flags |= ISMEX_REPLIED;
  return flags;
}

BOOL GetMessageW(MSG* msg, HWND hwnd, UINT first, UINT last) { return Get(msg, hwnd, first, last); }
BOOL GetMessageA(MSG* msg, HWND hwnd, UINT first, UINT last) { return Get(msg, hwnd, first, last); }
BOOL PeekMessageW(MSG* msg, HWND hwnd, UINT first, UINT last, UINT flags) { return Peek(msg, hwnd, first, last, flags); }
BOOL PeekMessageA(MSG* msg, HWND hwnd, UINT first, UINT last, UINT flags) { return Peek(msg, hwnd, first, last, flags); }

BOOL WaitMessage() {
  auto queue = ThreadQueue::Current();
  // Pending sent messages are handled before waiting, so another thread blocked on a send is not
  // held up by this wait.
  queue->DeliverSentMessages();
  BeforeMessageWait();
  queue->WaitForActivity(INFINITE, QS_ALLINPUT);
  return TRUE;
}

DWORD GetQueueStatus(UINT flags) {
  const DWORD status = ThreadQueue::Current()->Status(flags);
  // Both halves of the result carry the same status bits.
  return MAKELONG(static_cast<WORD>(status), static_cast<WORD>(status));
}

LRESULT DispatchMessageW(const MSG* msg) { return platform::UserFunctions().DispatchMessageW(msg); }
LRESULT DispatchMessageA(const MSG* msg) { return platform::UserFunctions().DispatchMessageA(msg); }

DWORD GetMessagePos() {
  auto queue = ThreadQueue::Current();
  // Each coordinate is truncated to 16 bits. For example, x = -5 becomes 0xFFFB in the low word.
  return MAKELONG(static_cast<WORD>(queue->lastPos.x), static_cast<WORD>(queue->lastPos.y));
}

LONG GetMessageTime() { return static_cast<LONG>(ThreadQueue::Current()->lastTime); }
LPARAM GetMessageExtraInfo() { return ThreadQueue::Current()->lastExtraInfo; }

UINT RegisterWindowMessageW(LPCWSTR name) { return name ? RegisterMessage(name) : 0; }
// The narrow name is converted from UTF-8 before registration.
UINT RegisterWindowMessageA(LPCSTR name) { return name ? RegisterMessage(platform::Utf8ToUtf16(name)) : 0; }

DWORD MsgWaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, DWORD timeoutMs, DWORD wakeMask, DWORD flags) {
  // A nonzero count with no handle array fails with ERROR_INVALID_PARAMETER.
  if (count > 0 && !handles) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  auto queue = ThreadQueue::Current();
  const bool waitAll = (flags & MWMO_WAITALL) != 0;
  using Clock = std::chrono::steady_clock;
  // INFINITE maps to time_point::max(), which every later step treats as "no deadline".
  const auto deadline = timeoutMs == INFINITE ? Clock::time_point::max() : Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    queue->DeliverSentMessages();
    if (count > 0) {
      // Kernel objects are polled; a signalled one (or all, with MWMO_WAITALL) ends the wait.
      DWORD signalled = 0;
      for (DWORD i = 0; i < count; ++i) {
        const DWORD r = WaitForSingleObject(handles[i], 0);
        if (r == WAIT_FAILED) return WAIT_FAILED;
        if (r == WAIT_OBJECT_0 || r == 0x80 /* abandoned */) {
          // Without MWMO_WAITALL, the first signalled handle in array order wins.
          if (!waitAll) return WAIT_OBJECT_0 + i;
          ++signalled;
        }
      }
      if (waitAll && signalled == count) return WAIT_OBJECT_0;
    }
    // With MWMO_INPUTAVAILABLE, input already waiting in the queue ends the wait at once.
    if ((flags & MWMO_INPUTAVAILABLE) ? queue->Status(wakeMask) != 0 : false) return WAIT_OBJECT_0 + count;
    const auto now = Clock::now();
    if (now >= deadline) return WAIT_TIMEOUT;
    // Handles can only be noticed by polling, so with handles the queue wait is cut into 5 ms
    // slices. Without handles, it waits until the deadline.
    auto slice = count > 0 ? std::chrono::milliseconds(5) : std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
    // The slice never exceeds the time left plus 1 ms. For example, 3 ms left gives min(5, 4) = 4
    // ms.
    if (deadline != Clock::time_point::max()) slice = std::min(slice, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now) + std::chrono::milliseconds(1));
    const uint64_t before = queue->seenGeneration;
    // An unbounded queue wait is used only when there are no handles and no deadline.
    queue->WaitForActivity(deadline == Clock::time_point::max() && count == 0 ? INFINITE : static_cast<uint64_t>(slice.count()), wakeMask);
    const DWORD status = queue->Status(wakeMask);
    // Old input that was already seen does not end the wait. New activity, or a pending timer or
    // paint, does. The input result is the index one past the last handle.
    if (status != 0 && (queue->seenGeneration != before || (status & (QS_TIMER | QS_PAINT)))) return WAIT_OBJECT_0 + count;
  }
}

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD timeoutMs, DWORD wakeMask) {
  // Only the waitAll flag is translated; every other option of the Ex form stays off.
  return MsgWaitForMultipleObjectsEx(count, handles, timeoutMs, wakeMask, waitAll ? MWMO_WAITALL : 0);
}
