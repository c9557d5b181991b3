#include "platform/kernel/Threads.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <set>
#include <thread>

#include "platform/kernel/Synch.h"
#include "platform/kernel/TimeApi.h"

namespace {

constexpr DWORD kWatchdogMs = 20000;

struct Shared {
  std::atomic<bool> ran{false};
  std::atomic<DWORD> idSeen{0};
  HANDLE release = nullptr;  // an event the thread waits for, when set
  DWORD exitCode = 0;
  bool useExitThread = false;
};

DWORD Routine(LPVOID parameter) {
  auto* shared = static_cast<Shared*>(parameter);
  shared->idSeen = GetCurrentThreadId();
  shared->ran = true;
  if (shared->release) WaitForSingleObject(shared->release, kWatchdogMs);
  if (shared->useExitThread) ExitThread(shared->exitCode);
  return shared->exitCode;
}

TEST(Threads, SuspendedThreadRunsOnlyWhenItsCountReachesZero) {
  Shared shared;
  shared.exitCode = 17;
  DWORD id = 0;
  HANDLE thread = CreateThread(nullptr, 0, Routine, &shared, CREATE_SUSPENDED, &id);
  ASSERT_NE(thread, nullptr);
  EXPECT_NE(id, 0u);

  EXPECT_EQ(SuspendThread(thread), 1u);
  EXPECT_EQ(ResumeThread(thread), 2u);
  Sleep(20);
  EXPECT_FALSE(shared.ran);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_TIMEOUT);

  EXPECT_EQ(ResumeThread(thread), 1u);
  ASSERT_EQ(WaitForSingleObject(thread, kWatchdogMs), WAIT_OBJECT_0);
  EXPECT_TRUE(shared.ran);
  EXPECT_EQ(shared.idSeen, id);
  ASSERT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, 17u);
  EXPECT_EQ(ResumeThread(thread), 0u);
  EXPECT_TRUE(CloseHandle(thread));
}

TEST(Threads, ExitCodesFromReturnAndExitThread) {
  for (const bool useExitThread : {false, true}) {
    Shared shared;
    shared.exitCode = useExitThread ? 0xDEAD : 5;
    shared.useExitThread = useExitThread;
    HANDLE thread = CreateThread(nullptr, 0, Routine, &shared, 0, nullptr);
    ASSERT_EQ(WaitForSingleObject(thread, kWatchdogMs), WAIT_OBJECT_0);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, shared.exitCode);
    CloseHandle(thread);
  }
}

// A thread's handle is signalled only once the thread is wholly gone: after the cleanup that
// libraries tie to a thread's end (a TLS library frees its per-thread state so), however long
// that takes. A waiter that went on earlier could end the process with the cleanup still to
// come, which then never runs.
TEST(Threads, TheHandleIsSignalledAfterTheLibrariesCleanupForTheThread) {
  static std::atomic<int> cleaned{0};
  pthread_key_t key;
  ASSERT_EQ(pthread_key_create(&key,
                               [](void*) {
                                 Sleep(150);
                                 ++cleaned;
                               }),
            0);
  for (const bool useExitThread : {false, true}) {
    cleaned = 0;
    struct Start {
      pthread_key_t key;
      bool useExitThread;
    } start{key, useExitThread};
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](LPVOID p) -> DWORD {
          auto* start = static_cast<Start*>(p);
          pthread_setspecific(start->key, start);
          if (start->useExitThread) ExitThread(9);
          return 9;
        },
        &start, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    ASSERT_EQ(WaitForSingleObject(thread, kWatchdogMs), WAIT_OBJECT_0);
    EXPECT_EQ(cleaned, 1) << (useExitThread ? "ExitThread" : "a return");
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, 9u);
    CloseHandle(thread);
  }
  pthread_key_delete(key);
}

TEST(Threads, ClosingTheHandleDoesNotEndTheThread) {
  Shared shared;
  shared.release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  struct Pair {
    Shared* shared;
    HANDLE done;
  } pair{&shared, done};
  HANDLE thread = CreateThread(
      nullptr, 0,
      [](LPVOID p) -> DWORD {
        auto* pair = static_cast<Pair*>(p);
        Routine(pair->shared);
        SetEvent(pair->done);
        return 0;
      },
      &pair, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  EXPECT_TRUE(CloseHandle(thread));
  DWORD code = 0;
  EXPECT_FALSE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  SetEvent(shared.release);
  EXPECT_EQ(WaitForSingleObject(done, kWatchdogMs), WAIT_OBJECT_0);
  CloseHandle(shared.release);
  CloseHandle(done);
}

TEST(Threads, IdsAreStableAndUniqueAmongLiveThreads) {
  const DWORD self = GetCurrentThreadId();
  EXPECT_NE(self, 0u);
  EXPECT_EQ(GetCurrentThreadId(), self);

  constexpr int kThreads = 8;
  std::atomic<DWORD> ids[kThreads];
  HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  std::thread threads[kThreads];
  for (int i = 0; i < kThreads; ++i) {
    threads[i] = std::thread([&, i] {
      ids[i] = GetCurrentThreadId();
      WaitForSingleObject(release, kWatchdogMs);  // all alive at once
      if (GetCurrentThreadId() != ids[i]) ids[i] = 0;
    });
  }
  SetEvent(release);
  for (auto& t : threads) t.join();
  std::set<DWORD> distinct{self};
  for (auto& id : ids) {
    EXPECT_NE(id.load(), 0u);
    distinct.insert(id);
  }
  EXPECT_EQ(distinct.size(), static_cast<size_t>(kThreads + 1));
  CloseHandle(release);
}

// The calling thread's own nice value, as the scheduler has it.
int OwnNice() {
  errno = 0;
  return getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
}

struct PriorityProbe {
  HANDLE thread = nullptr;
  HANDLE step = nullptr;  // set by the test: the thread goes on to its next step
  int startNice = 0;      // the thread's nice value as it began to run
  int lowest = 0;         // after setting its own priority to LOWEST
  int idle = 0;           // after the test set IDLE from outside
  BOOL raised = FALSE;    // SetThreadPriority back to NORMAL
  DWORD raiseError = 0;
  int afterRaise = 0;
  int priorityAfterRaise = 0;
};

DWORD ProbePriorities(LPVOID parameter) {
  auto* probe = static_cast<PriorityProbe*>(parameter);
  probe->startNice = OwnNice();
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_LOWEST);
  probe->lowest = OwnNice();
  WaitForSingleObject(probe->step, kWatchdogMs);
  probe->idle = OwnNice();
  probe->raised = SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL);
  probe->raiseError = probe->raised ? 0 : GetLastError();
  probe->afterRaise = OwnNice();
  probe->priorityAfterRaise = GetThreadPriority(GetCurrentThread());
  return 0;
}

// A priority is the thread's nice value: set before a suspended thread runs, by the thread
// itself, and from another thread while it runs. Raising it again needs a privilege; without
// it the call fails and says so.
TEST(Threads, PrioritiesAreTheThreadsNiceValue) {
  const int base = OwnNice();
  PriorityProbe probe;
  probe.step = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  probe.thread = CreateThread(nullptr, 0, ProbePriorities, &probe, CREATE_SUSPENDED, nullptr);
  ASSERT_NE(probe.thread, nullptr);
  EXPECT_TRUE(SetThreadPriority(probe.thread, THREAD_PRIORITY_BELOW_NORMAL));
  EXPECT_EQ(GetThreadPriority(probe.thread), THREAD_PRIORITY_BELOW_NORMAL);
  ResumeThread(probe.thread);
  // The thread has set LOWEST once its priority reads so.
  for (int i = 0; i < 2000 && GetThreadPriority(probe.thread) != THREAD_PRIORITY_LOWEST; ++i) Sleep(5);
  ASSERT_EQ(GetThreadPriority(probe.thread), THREAD_PRIORITY_LOWEST);
  EXPECT_TRUE(SetThreadPriority(probe.thread, THREAD_PRIORITY_IDLE));
  SetEvent(probe.step);
  ASSERT_EQ(WaitForSingleObject(probe.thread, kWatchdogMs), WAIT_OBJECT_0);

  EXPECT_EQ(probe.startNice, std::min(base + 5, 19)) << "set before it ran";
  EXPECT_EQ(probe.lowest, std::min(base + 10, 19)) << "set by the thread itself";
  EXPECT_EQ(probe.idle, 19) << "set from outside while it ran";
  if (probe.raised) {
    EXPECT_EQ(probe.afterRaise, base);
    EXPECT_EQ(probe.priorityAfterRaise, THREAD_PRIORITY_NORMAL);
  } else {
    EXPECT_EQ(probe.raiseError, static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(probe.afterRaise, 19);
    EXPECT_EQ(probe.priorityAfterRaise, THREAD_PRIORITY_IDLE);
  }
  EXPECT_EQ(OwnNice(), base) << "the caller's own priority is its own";
  CloseHandle(probe.thread);
  CloseHandle(probe.step);

  EXPECT_FALSE(SetThreadPriority(GetCurrentThread(), 7));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(GetThreadPriority(nullptr), THREAD_PRIORITY_ERROR_RETURN);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(Threads, SuspendingAnotherRunningThreadIsRefused) {
  Shared shared;
  shared.release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE thread = CreateThread(nullptr, 0, Routine, &shared, 0, nullptr);
  for (int i = 0; i < 20000 && !shared.ran; ++i) Sleep(1);
  ASSERT_TRUE(shared.ran);
  EXPECT_EQ(SuspendThread(thread), static_cast<DWORD>(-1));
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
  SetEvent(shared.release);
  EXPECT_EQ(WaitForSingleObject(thread, kWatchdogMs), WAIT_OBJECT_0);
  CloseHandle(thread);
  CloseHandle(shared.release);
  EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

}  // namespace
