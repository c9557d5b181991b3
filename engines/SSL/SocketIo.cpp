/*
 * Wraps recv and send with an optional steady-clock deadline. Each call first waits with select
 * until the socket can be read or written or the deadline passes, then makes one recv or send and
 * reports the WSA error through *error. The time-out readers return SO_RCVTIMEO and SO_SNDTIMEO,
 * which a caller can turn into deadlines measured by SteadyNowMs.
 */
#include "engines/SSL/SocketIo.h"

#include <chrono>

#include "platform/winsock/WinSock.h"

namespace ssl_engine {

namespace {

// Waits for the socket within the deadline; false with *error set when it does not come.
bool WaitUntil(SOCKET s, bool forWriting, int64_t deadlineMs, int* error) {
  // A zero deadline skips the wait, so only the socket's own time-outs bound the recv or send that
  // follows.
  if (deadlineMs == 0) return true;
  const int64_t left = deadlineMs - SteadyNowMs();
  if (left <= 0) {
    *error = kSocketTimedOut;
    return false;
  }
  fd_set set;
  FD_ZERO(&set);
  FD_SET(s, &set);
  // The milliseconds left become select's seconds and microseconds: 2500 ms left gives {2,
  // 500000}.
  const timeval wait{static_cast<long>(left / 1000), static_cast<long>((left % 1000) * 1000)};
  // Winsock ignores select's first argument, so 0 is passed.
  const int ready = forWriting ? select(0, nullptr, &set, nullptr, &wait) : select(0, &set, nullptr, nullptr, &wait);
  if (ready == SOCKET_ERROR) {
    *error = WSAGetLastError();
    return false;
  }
  // No ready socket means select's wait ran out, which is reported as the same time-out as a
  // deadline already past.
  if (ready == 0) {
    *error = kSocketTimedOut;
    return false;
  }
  return true;
}

}  // namespace

int64_t SteadyNowMs() {
  // The steady clock is used so deadlines do not move when the wall clock is changed.
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

int SocketReceive(uintptr_t socket, char* buffer, int length, int64_t deadlineMs, int* error) {
  if (!WaitUntil(socket, false, deadlineMs, error)) return -1;
  const int n = recv(socket, buffer, length, 0);
  // A result of 0 is the peer's orderly close and leaves *error untouched; only a negative result
  // fetches the WSA error.
  if (n < 0) *error = WSAGetLastError();
  return n;
}

int SocketSend(uintptr_t socket, const char* buffer, int length, int64_t deadlineMs, int* error) {
  if (!WaitUntil(socket, true, deadlineMs, error)) return -1;
  const int n = send(socket, buffer, length, 0);
  if (n < 0) *error = WSAGetLastError();
  return n;
}

namespace {

uint32_t SocketTimeout(uintptr_t socket, int option) {
  DWORD value = 0;
  int length = sizeof value;
  // A failed getsockopt reads as 0, the same as no time-out.
  if (getsockopt(socket, SOL_SOCKET, option, reinterpret_cast<char*>(&value), &length) != 0) return 0;
  return value;
}

}  // namespace

uint32_t SocketReceiveTimeout(uintptr_t socket) { return SocketTimeout(socket, SO_RCVTIMEO); }

uint32_t SocketSendTimeout(uintptr_t socket) { return SocketTimeout(socket, SO_SNDTIMEO); }

}  // namespace ssl_engine
