#include "platform/user/MessageQueue.h"

#include <algorithm>
#include <chrono>
#include <map>

#include "platform/kernel/Threads.h"
#include "platform/user/Clock.h"
#include "platform/user/WindowManager.h"

namespace platform::detail {

// Defined beside the state they read.
bool PrepareInputForDelivery(MSG& msg);                                      // Input.cpp
void NoteInputRetrieved(const MSG& msg);                                     // Input.cpp
bool TakeDueTimer(ThreadQueue* queue, MSG* out, HWND filter, bool remove);   // Timers.cpp
uint64_t NextTimerDue(ThreadQueue* queue);                                   // Timers.cpp
bool FindPaintWindow(ThreadQueue* queue, HWND filter, HWND* out);            // Painting.cpp
void DestroyThreadWindows(ThreadQueue* queue);                               // Windows.cpp
void CheckHover();                                                           // Input.cpp
uint64_t NextHoverDue(ThreadQueue* queue);                                   // Input.cpp

namespace {

std::mutex g_registryMutex;
std::map<DWORD, std::weak_ptr<ThreadQueue>>& Registry() {
  static auto* registry = new std::map<DWORD, std::weak_ptr<ThreadQueue>>;
  return *registry;
}

// Set (and never cleared) as the thread's own objects go: plain data, readable to the end.
thread_local bool t_ending = false;

struct QueueHolder {
  std::shared_ptr<ThreadQueue> queue;
  ~QueueHolder() {
    t_ending = true;
    if (queue) FinishQueue(queue.get());
  }
};
thread_local QueueHolder t_holder;

void ReplyTo(const std::shared_ptr<SentMessage>& message, LRESULT result) {
  if (message->sender) {
    std::lock_guard lock(message->sender->mutex);
    if (!message->replied) {
      message->result = result;
      message->replied = true;
    }
    message->sender->wake.notify_all();
  } else {
    message->replied = true;
  }
}

bool IsMouseMessage(UINT m) { return (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) || (m >= WM_NCMOUSEMOVE && m <= WM_NCMBUTTONDBLCLK); }

}  // namespace

bool ThreadEnding() { return t_ending; }

void FinishQueue(ThreadQueue* queue) {
  DestroyThreadWindows(queue);
  KillThreadTimers(queue);
  std::deque<std::shared_ptr<SentMessage>> pending;
  {
    std::lock_guard lock(queue->mutex);
    queue->m_alive = false;
    pending.swap(queue->m_sent);
  }
  for (auto& message : pending) {
    message->failed = true;
    ReplyTo(message, 0);
  }
  std::lock_guard lock(g_registryMutex);
  Registry().erase(queue->m_threadId);
}

bool MessageInRange(UINT message, UINT first, UINT last) {
  if (first == 0 && last == 0) return true;
  if (first <= last) return message >= first && message <= last;
  // A reversed range matches everything outside it.
  return message >= first || message <= last;
}

bool WindowMatchesFilter(HWND hwnd, HWND filter) {
  if (!filter) return true;
  if (filter == reinterpret_cast<HWND>(-1)) return hwnd == nullptr;
  return hwnd == filter;
}

ThreadQueue::ThreadQueue() : m_threadId(GetCurrentThreadId()) {}
ThreadQueue::~ThreadQueue() = default;

std::shared_ptr<ThreadQueue> ThreadQueue::Current() {
  if (!t_holder.queue) {
    // The kernel's per-thread state must outlive the queue, whose end still asks for the
    // thread's id: thread-locals end in the reverse order of their first use.
    GetCurrentThreadId();
    t_holder.queue = std::make_shared<ThreadQueue>();
    std::lock_guard lock(g_registryMutex);
    Registry()[t_holder.queue->m_threadId] = t_holder.queue;
  }
  return t_holder.queue;
}

std::shared_ptr<ThreadQueue> ThreadQueue::ForThread(DWORD threadId) {
  if (threadId == GetCurrentThreadId()) return Current();
  std::lock_guard lock(g_registryMutex);
  auto it = Registry().find(threadId);
  return it == Registry().end() ? nullptr : it->second.lock();
}

void ThreadQueue::WakeAll() {
  std::vector<std::shared_ptr<ThreadQueue>> queues;
  {
    std::lock_guard lock(g_registryMutex);
    for (auto& [id, weak] : Registry())
      if (auto q = weak.lock()) queues.push_back(q);
  }
  for (auto& q : queues) q->Wake();
}

bool ThreadQueue::IsCurrentThread() const { return m_threadId == GetCurrentThreadId(); }

void ThreadQueue::Wake() {
  std::lock_guard lock(mutex);
  ++m_generation;
  wake.notify_all();
}

void ThreadQueue::RemoveMessagesFor(HWND hwnd) {
  std::lock_guard lock(mutex);
  auto gone = [hwnd](const MSG& m) { return m.hwnd == hwnd; };
  m_posted.erase(std::remove_if(m_posted.begin(), m_posted.end(), [&](const PostedMessage& p) { return gone(p.msg); }),
                 m_posted.end());
  // Keys not yet addressed stay: they go to whichever window has the keyboard next.
  m_input.erase(std::remove_if(m_input.begin(), m_input.end(),
                               [&](const InputMessage& m) { return !m.toKeyboard && gone(m.msg); }),
                m_input.end());
}

bool ThreadQueue::Post(const MSG& msg, LPARAM extraInfo) {
  std::lock_guard lock(mutex);
  if (!m_alive) return false;
  m_posted.push_back(PostedMessage{msg, extraInfo});
  ++m_generation;
  wake.notify_all();
  return true;
}

void ThreadQueue::PostInput(const MSG& msg) {
  std::lock_guard lock(mutex);
  // Consecutive mouse moves to the same window coalesce, as the hardware queue does.
  if (msg.message == WM_MOUSEMOVE || msg.message == WM_NCMOUSEMOVE) {
    if (!m_input.empty() && !m_input.back().toKeyboard && m_input.back().msg.message == msg.message &&
        m_input.back().msg.hwnd == msg.hwnd) {
      m_input.back().msg = msg;
      ++m_generation;
      wake.notify_all();
      return;
    }
  }
  m_input.push_back(InputMessage{msg, false});
  ++m_generation;
  wake.notify_all();
}

void ThreadQueue::PostKeyboardInput(const MSG& msg) {
  std::lock_guard lock(mutex);
  MSG unaddressed = msg;
  unaddressed.hwnd = nullptr;
  m_input.push_back(InputMessage{unaddressed, true});
  ++m_generation;
  wake.notify_all();
}

void ThreadQueue::PostQuit(int exitCode) {
  std::lock_guard lock(mutex);
  m_quit = true;
  m_quitCode = exitCode;
  ++m_generation;
  wake.notify_all();
}

void ThreadQueue::Send(std::shared_ptr<SentMessage> message) {
  std::unique_lock lock(mutex);
  if (!m_alive) {
    lock.unlock();
    message->failed = true;
    ReplyTo(message, 0);
    return;
  }
  m_sent.push_back(std::move(message));
  ++m_generation;
  wake.notify_all();
}

bool ThreadQueue::DeliverSentMessages() {
  bool any = false;
  for (;;) {
    std::shared_ptr<SentMessage> message;
    {
      std::lock_guard lock(mutex);
      if (m_sent.empty()) break;
      message = std::move(m_sent.front());
      m_sent.pop_front();
    }
    any = true;
    if (message->callbackReturn) {
      message->callback(message->hwnd, message->message, message->callbackData, message->result);
      continue;
    }
    WindowPtr window = FindWindowPtrQuiet(message->hwnd);
    LRESULT result = 0;
    if (window) {
      WNDPROC proc;
      bool unicode;
      {
        UserGuard guard(UserLock());
        proc = window->proc;
        unicode = window->unicode;
      }
      receiving.push_back(message);
      const LPARAM outerExtraInfo = lastExtraInfo;
      lastExtraInfo = message->extraInfo;
      result = CallProcedure(proc, unicode, message->hwnd, message->message, message->wParam, message->lParam,
                             message->unicode);
      lastExtraInfo = outerExtraInfo;
      receiving.pop_back();
    } else {
      message->failed = true;
    }
    ReplyTo(message, result);
    if (message->callback && message->callbackQueue) {
      // The answer goes back to the sender's thread, which calls the callback while it
      // retrieves messages (also when the window went away, with 0, so no caller waits).
      auto answer = std::make_shared<SentMessage>();
      answer->hwnd = message->hwnd;
      answer->message = message->message;
      answer->callback = message->callback;
      answer->callbackData = message->callbackData;
      answer->result = result;
      answer->callbackReturn = true;
      message->callbackQueue->Send(answer);
    }
  }
  return any;
}

bool ThreadQueue::TakePosted(MSG* out, LPARAM* extraInfo, HWND filter, UINT first, UINT last, bool remove) {
  for (auto it = m_posted.begin(); it != m_posted.end(); ++it) {
    if (!MessageInRange(it->msg.message, first, last) || !WindowMatchesFilter(it->msg.hwnd, filter)) continue;
    *out = it->msg;
    *extraInfo = it->extraInfo;
    if (remove) m_posted.erase(it);
    return true;
  }
  return false;
}

bool ThreadQueue::TakeInput(MSG* out, HWND filter, UINT first, UINT last, bool remove, const KeyboardTarget& keyboard,
                            std::vector<MSG>* unaddressed) {
  for (auto it = m_input.begin(); it != m_input.end();) {
    MSG msg = it->msg;
    if (it->toKeyboard) {
      if (!keyboard.hwnd || keyboard.queue.get() != this) {
        // The keyboard is with another thread's window now (or with no window): the key
        // leaves this queue, in order with the keys after it.
        unaddressed->push_back(msg);
        it = m_input.erase(it);
        continue;
      }
      msg.hwnd = keyboard.hwnd;
      if (keyboard.noFocus) {
        // With no focus window the active window hears every key as a system key.
        if (msg.message == WM_KEYDOWN) msg.message = WM_SYSKEYDOWN;
        else if (msg.message == WM_KEYUP) msg.message = WM_SYSKEYUP;
      }
    }
    if (!MessageInRange(msg.message, first, last) || !WindowMatchesFilter(msg.hwnd, filter)) {
      ++it;
      continue;
    }
    *out = msg;
    if (remove) m_input.erase(it);
    return true;
  }
  return false;
}

bool ThreadQueue::Retrieve(MSG* out, HWND filter, UINT first, UINT last, UINT removeFlags, bool wait) {
  const bool remove = (removeFlags & PM_REMOVE) != 0;
  // The kinds of message asked for (PM_QS_ flags); none named is every kind. Input left out
  // stays queued, in order, for a later retrieval.
  const DWORD kinds = removeFlags >> 16;
  const bool takePosted = !kinds || (kinds & QS_POSTMESSAGE), takeInput = !kinds || (kinds & QS_INPUT),
             takePaint = !kinds || (kinds & QS_PAINT), takeTimer = !kinds || (kinds & QS_TIMER);
  for (;;) {
    DeliverSentMessages();
    CheckHover();
    // Keys are addressed now, to the window that has the keyboard after the keys before them
    // were handled (read before the queue's lock: the window manager's lock comes first).
    const KeyboardTarget keyboard = CurrentKeyboardTarget();
    std::vector<MSG> unaddressed;
    uint64_t generation;
    bool gotInput = false;
    {
      std::lock_guard lock(mutex);
      generation = m_generation;
      seenGeneration = m_generation;
      LPARAM extraInfo = 0;
      if (takePosted && TakePosted(out, &extraInfo, filter, first, last, remove)) {
        lastTime = out->time;
        lastPos = out->pt;
        lastExtraInfo = extraInfo;
        return true;
      }
      if (takePosted && m_quit) {
        if (remove) m_quit = false;
        lastExtraInfo = 0;
        *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(m_quitCode), 0, static_cast<DWORD>(UserClockNow()), lastPos};
        return true;
      }
      gotInput = takeInput && TakeInput(out, filter, first, last, remove, keyboard, &unaddressed);
    }
    for (const MSG& key : unaddressed) {
      if (keyboard.hwnd && keyboard.queue) {
        keyboard.queue->PostKeyboardInput(key);
      } else {
        // No window takes keys: the key is gone, but the key states still follow it (a
        // released Ctrl is not left held).
        NoteInputRetrieved(key);
      }
    }
    // Whatever else is retrieved carries no extra information.
    if (gotInput) {
      lastExtraInfo = 0;
      lastTime = out->time;
      lastPos = out->pt;
      if (!remove) return true;
      NoteInputRetrieved(*out);
      if (IsMouseMessage(out->message) && !PrepareInputForDelivery(*out)) continue;  // eaten
      return true;
    }
    HWND paintWindow = nullptr;
    if (takePaint && MessageInRange(WM_PAINT, first, last) && FindPaintWindow(this, filter, &paintWindow)) {
      *out = MSG{paintWindow, WM_PAINT, 0, 0, static_cast<DWORD>(UserClockNow()), lastPos};
      lastTime = out->time;
      lastExtraInfo = 0;
      return true;
    }
    if (takeTimer && MessageInRange(WM_TIMER, first, last) && TakeDueTimer(this, out, filter, remove)) {
      lastExtraInfo = 0;
      lastTime = out->time;
      lastPos = out->pt;
      return true;
    }
    if (!wait) return false;

    // A pending hover notification wakes the wait as a timer does (taken before the queue's
    // lock: the window manager's lock comes first).
    const uint64_t hoverDue = NextHoverDue(this);
    std::unique_lock lock(mutex);
    if (m_generation != generation || !m_sent.empty()) continue;
    const uint64_t due = std::min(NextTimerDue(this), hoverDue);
    if (due != ~0ull && !ManualClockInUse()) {
      const uint64_t now = UserClockNow();
      if (due <= now) continue;
      wake.wait_for(lock, std::chrono::milliseconds(due - now));
    } else {
      wake.wait(lock, [&] { return m_generation != generation || !m_sent.empty(); });
    }
  }
}

bool ThreadQueue::WaitForReply(const std::shared_ptr<SentMessage>& message, uint64_t timeoutMs) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = timeoutMs == ~0ull ? Clock::time_point::max()
                                           : Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    DeliverSentMessages();
    std::unique_lock lock(mutex);
    if (message->replied) return true;
    if (!m_sent.empty()) continue;
    auto ready = [&] { return message->replied || !m_sent.empty(); };
    if (deadline == Clock::time_point::max()) {
      wake.wait(lock, ready);
    } else if (!wake.wait_until(lock, deadline, ready)) {
      return false;
    }
  }
}

bool ThreadQueue::AnythingFor(DWORD mask) {
  // Called with `mutex` held.
  if ((mask & QS_SENDMESSAGE) && !m_sent.empty()) return true;
  if ((mask & (QS_POSTMESSAGE | QS_ALLPOSTMESSAGE)) && (!m_posted.empty() || m_quit)) return true;
  if (mask & QS_INPUT) {
    for (const InputMessage& entry : m_input) {
      const MSG& m = entry.msg;
      if ((m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST) ? (mask & QS_KEY) : (mask & QS_MOUSE)) return true;
    }
  }
  return false;
}

DWORD ThreadQueue::Status(DWORD mask) {
  DWORD status = 0;
  {
    std::lock_guard lock(mutex);
    if (!m_sent.empty()) status |= QS_SENDMESSAGE;
    if (!m_posted.empty() || m_quit) status |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
    for (const InputMessage& entry : m_input) {
      const UINT m = entry.msg.message;
      status |= (m >= WM_KEYFIRST && m <= WM_KEYLAST)        ? QS_KEY
                : (m == WM_MOUSEMOVE || m == WM_NCMOUSEMOVE) ? QS_MOUSEMOVE
                                                             : QS_MOUSEBUTTON;
    }
  }
  HWND paintWindow;
  if (FindPaintWindow(this, nullptr, &paintWindow)) status |= QS_PAINT;
  MSG timer;
  if (TakeDueTimer(this, &timer, nullptr, false)) status |= QS_TIMER;
  return status & mask;
}

void ThreadQueue::WaitForActivity(uint64_t realTimeoutMs, DWORD wakeMask) {
  const uint64_t hoverDue = NextHoverDue(this);
  std::unique_lock lock(mutex);
  const uint64_t generation = seenGeneration;
  auto ready = [&] { return m_generation != generation || AnythingFor(wakeMask & QS_SENDMESSAGE); };
  // Timers and paint requests wake through the generation as well; a hover notification
  // coming due ends the wait like a timer.
  if (realTimeoutMs == INFINITE) {
    const uint64_t due = std::min(NextTimerDue(this), hoverDue);
    if (due != ~0ull && !ManualClockInUse()) {
      const uint64_t now = UserClockNow();
      if (due > now) wake.wait_for(lock, std::chrono::milliseconds(due - now), ready);
    } else {
      wake.wait(lock, ready);
    }
  } else {
    wake.wait_for(lock, std::chrono::milliseconds(realTimeoutMs), ready);
  }
  seenGeneration = m_generation;
}

}  // namespace platform::detail
