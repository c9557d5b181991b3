#pragma once

// One message queue per thread, made on first use. Any thread may post into a queue or send
// to it; only the owning thread retrieves from it.
//
// Retrieval order: messages sent from other threads are delivered first (they are never
// returned), then posted messages, the quit request, input, WM_PAINT while some window of
// the thread has an update region, and WM_TIMER for due timers.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/user/UserTypes.h"

namespace platform::detail {

class ThreadQueue;

// Where keyboard input goes as it is retrieved: the focus window, or with none the active
// window (which then hears its keys as system keys). `queue` is that window's thread's.
struct KeyboardTarget {
  HWND hwnd = nullptr;
  bool noFocus = false;
  std::shared_ptr<ThreadQueue> queue;
};
KeyboardTarget CurrentKeyboardTarget();  // Input.cpp; takes the user lock

// A message sent from one thread to a window of another. Shared between the two threads:
// the receiver fills `result` and `failed` before it sets `replied` under the sender's queue
// mutex, after which only the sender reads them.
struct SentMessage {
  HWND hwnd = nullptr;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  bool unicode = true;
  LPARAM extraInfo = 0;  // what GetMessageExtraInfo gives while the message is handled
  std::shared_ptr<ThreadQueue> sender;  // null for SendNotifyMessage / callbacks
  SENDASYNCPROC callback = nullptr;
  ULONG_PTR callbackData = 0;
  std::shared_ptr<ThreadQueue> callbackQueue;  // SendMessageCallback: where the answer goes
  bool callbackReturn = false;  // an answer coming back: call `callback` instead of a window
  LRESULT result = 0;
  bool replied = false;    // ReplyMessage or the procedure returned
  bool failed = false;     // the target went away before delivery
};

inline std::shared_ptr<SentMessage> MakeSentMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool unicode) {
  auto message = std::make_shared<SentMessage>();
  message->hwnd = hwnd;
  message->message = msg;
  message->wParam = wParam;
  message->lParam = lParam;
  message->unicode = unicode;
  return message;
}

class ThreadQueue {
 public:
  ThreadQueue();
  ~ThreadQueue();

  // The calling thread's queue, made on first use.
  static std::shared_ptr<ThreadQueue> Current();
  // The queue of a thread id as GetCurrentThreadId reports it; null when that thread has none.
  static std::shared_ptr<ThreadQueue> ForThread(DWORD threadId);
  // Wakes every queue (the manual clock moved).
  static void WakeAll();

  DWORD threadId() const { return m_threadId; }
  bool IsCurrentThread() const;

  // False when the queue's thread has ended. `extraInfo` is what GetMessageExtraInfo gives
  // once the message is retrieved.
  bool Post(const MSG& msg, LPARAM extraInfo = 0);
  void PostInput(const MSG& msg);
  // A key or a character typed: queued unaddressed, and given to the window that has the
  // keyboard as it is retrieved, after the keys before it were handled (a Tab moving the
  // focus sends the characters typed after it to the next control).
  void PostKeyboardInput(const MSG& msg);
  void PostQuit(int exitCode);
  void Send(std::shared_ptr<SentMessage> message);
  void Wake();
  // Drops posted and input messages for a window that is being destroyed.
  void RemoveMessagesFor(HWND hwnd);

  // Delivers every message sent to this thread that is waiting. Returns true when any ran.
  bool DeliverSentMessages();

  // GetMessage/PeekMessage core. `wait`: block until a message arrives.
  // Returns false when nothing matched (PeekMessage only).
  bool Retrieve(MSG* out, HWND filter, UINT first, UINT last, UINT removeFlags, bool wait);

  // Waits until `message` is replied, delivering messages sent to this thread meanwhile.
  // `timeoutMs` in real time, or ~0 for none. Returns false on timeout; the receiver still
  // handles the message later, and its answer is dropped.
  bool WaitForReply(const std::shared_ptr<SentMessage>& message, uint64_t timeoutMs);

  // Waits until something is queued or until the deadline (real time, milliseconds), for
  // WaitMessage and MsgWaitForMultipleObjects.
  void WaitForActivity(uint64_t realTimeoutMs, DWORD wakeMask);
  DWORD Status(DWORD mask);

  // The sent message this thread is handling right now, for InSendMessage and ReplyMessage.
  std::vector<std::shared_ptr<SentMessage>> receiving;

  DWORD lastTime = 0;
  POINT lastPos{};
  // The extra information of the message last retrieved, or of the sent message being
  // handled (a call within the thread counts as one with none).
  LPARAM lastExtraInfo = 0;
  // Messages the queue saw since the last WaitMessage (so it returns only for new ones).
  uint64_t seenGeneration = 0;

  std::mutex mutex;
  std::condition_variable wake;

 private:
  struct PostedMessage {
    MSG msg;
    LPARAM extraInfo = 0;
  };
  bool TakePosted(MSG* out, LPARAM* extraInfo, HWND filter, UINT first, UINT last, bool remove);
  struct InputMessage {
    MSG msg;
    bool toKeyboard = false;  // addressed as it is retrieved (PostKeyboardInput)
  };
  bool TakeInput(MSG* out, HWND filter, UINT first, UINT last, bool remove, const KeyboardTarget& keyboard,
                 std::vector<MSG>* unaddressed);
  bool TakePaint(MSG* out, HWND filter, UINT first, UINT last);
  bool TakeTimer(MSG* out, HWND filter, UINT first, UINT last, bool remove);
  bool AnythingFor(DWORD mask);

  DWORD m_threadId = 0;
  std::deque<PostedMessage> m_posted;
  std::deque<InputMessage> m_input;
  std::deque<std::shared_ptr<SentMessage>> m_sent;
  bool m_quit = false;
  int m_quitCode = 0;
  uint64_t m_generation = 0;  // bumped whenever something is queued
  std::atomic<bool> m_alive{true};

  friend void FinishQueue(ThreadQueue* queue);
};

// Posting and sending with extra information (the window registry marks what came from
// another process). Same results as PostMessageW and SendMessageTimeoutW.
BOOL PostMessageWithExtraInfo(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LPARAM extraInfo);
LRESULT SendMessageTimeoutWithExtraInfo(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT timeoutMs,
                                        DWORD_PTR* result, LPARAM extraInfo);

// Filters as GetMessage applies them: 0,0 means all messages.
bool MessageInRange(UINT message, UINT first, UINT last);
// The window filter: null matches all; -1 matches thread messages only.
bool WindowMatchesFilter(HWND hwnd, HWND filter);

}  // namespace platform::detail
