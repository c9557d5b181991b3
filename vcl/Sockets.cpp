/*
 * Wraps one Winsock handle per component. TBaseSocket keeps the handle in an atomic so that
 * another thread can take it and close it, sends every failing call through ErrorCheck to OnError,
 * and wraps recv, send and select. TCustomIpClient resolves the remote host and tries each address
 * until one connects. Opening runs CreateHandle, ConnectHandle and then DoConnect. Close runs
 * Disconnect (shutdown and OnDisconnect), then CloseHandle, then OnDestroyHandle. The shut-down
 * flag set by Disconnect lets ReceiveBuf tell a local cancel apart from the peer ending the
 * connection.
 */
#include "vcl/Sockets.h"

#include <cstring>

#include "platform/winsock/WinSock.h"

TBaseSocket::TBaseSocket(TComponent* owner)
    : TComponent(owner), FDomain(AF_UNSPEC), FSockType(SOCK_STREAM), FProtocol(IPPROTO_TCP) {}

// Closes the handle only and raises no events.
TBaseSocket::~TBaseSocket() { CloseHandle(); }

// Does nothing in the base class; a client overrides it to resolve and connect.
void TBaseSocket::Open() {}

void TBaseSocket::Close() {
  // Closing an inactive socket raises no OnDestroyHandle.
  if (!Active()) return;
  CloseHandle();
  DoDestroyHandle();
}

void TBaseSocket::SetActive(bool value) {
  if (value == Active()) return;
  if (value) {
    // The virtual Open is called, so for a client, activating means connecting.
    Open();
  } else {
    Close();
  }
}

void TBaseSocket::SetBlockMode(TSocketBlockMode value) {
  if (value == FBlockMode) return;
  FBlockMode = value;
  // Without a handle the mode is only stored, and DoCreateHandle applies it to the next socket
  // made. FIONBIO with 1 turns non-blocking on and with 0 turns it off.
  if (Active()) {
    u_long argument = value == bmNonBlocking ? 1 : 0;
    ErrorCheck(ioctlsocket(Handle(), FIONBIO, &argument));
  }
}

bool TBaseSocket::CreateHandle(int family) {
  // Any earlier handle is closed first, without events, so retrying another address never keeps
  // the previous socket open.
  CloseHandle();
  const SOCKET s = socket(family, FSockType, FProtocol);
  if (s == INVALID_SOCKET) {
    DoHandleError(WSAGetLastError());
    return false;
  }
  // The store uses release ordering, so a thread that reads Handle() with acquire sees a fully
  // made socket.
  FSocket.store(s, std::memory_order_release);
  DoCreateHandle();
  return true;
}

void TBaseSocket::CloseHandle() {
  // The exchange lets only one caller get the valid handle, so closesocket runs at most once even
  // when the owner and a cancelling thread race.
  const TSocket s = FSocket.exchange(InvalidSocket, std::memory_order_acq_rel);
  if (s != InvalidSocket) closesocket(s);
}

void TBaseSocket::DoCreateHandle() {
  // Only non-blocking mode needs a call, because new Winsock sockets start out blocking.
  if (FBlockMode == bmNonBlocking) {
    u_long argument = 1;
    ErrorCheck(ioctlsocket(Handle(), FIONBIO, &argument));
  }
  if (OnCreateHandle) OnCreateHandle(this);
}

void TBaseSocket::DoDestroyHandle() {
  if (OnDestroyHandle) OnDestroyHandle(this);
}

void TBaseSocket::DoHandleError(int socketError) {
  if (OnError) OnError(this, socketError);
}

int TBaseSocket::ErrorCheck(int result) {
  // The error number is read right after the failed call, before any OnError handler can make
  // other socket calls.
  if (result == SOCKET_ERROR) DoHandleError(WSAGetLastError());
  return result;
}

int TBaseSocket::ReceiveBuf(void* buf, int bufSize, int flags) {
  int result = ErrorCheck(recv(Handle(), static_cast<char*>(buf), bufSize, flags));
  // A zero result normally means the peer closed the connection. With bufSize 0, zero is just the
  // empty read and is left as it is.
  if (result == 0 && bufSize > 0 && ShutDownHere()) {
    // A read blocked in another thread wakes at this side's own shut-down, before the close
    // that follows it could interrupt the call: it is reported as that interruption.
    WSASetLastError(WSAEINTR);
    // ErrorCheck reports WSAEINTR through OnError and returns -1.
    result = ErrorCheck(SOCKET_ERROR);
  }
  // OnReceive sees only bytes that were consumed, so data that was peeked is reported once, when
  // it is really read.
  if (result > 0 && !(flags & MSG_PEEK) && OnReceive) OnReceive(this, buf, result);
  return result;
}

int TBaseSocket::SendBuf(const void* buf, int bufSize, int flags) {
  const int result = ErrorCheck(send(Handle(), static_cast<const char*>(buf), bufSize, flags));
  if (result > 0 && OnSend) OnSend(this, buf, result);
  return result;
}

int TBaseSocket::PeekBuf(void* buf, int bufSize) {
  // A peek never raises OnReceive.
  return ErrorCheck(recv(Handle(), static_cast<char*>(buf), bufSize, MSG_PEEK));
}

bool TBaseSocket::Select(bool* readReady, bool* writeReady, bool* exceptFlag, int timeoutMs) {
  const SOCKET s = Handle();
  // The sets are large (Winsock's layout with room for many handles): keep them off the stack
  // of worker threads.
  auto sets = std::make_unique<fd_set[]>(3);
  fd_set* readSet = readReady ? &sets[0] : nullptr;
  fd_set* writeSet = writeReady ? &sets[1] : nullptr;
  fd_set* exceptSet = exceptFlag ? &sets[2] : nullptr;
  // Only the sets asked for are filled in; the others go to select as nullptr.
  for (fd_set* set : {readSet, writeSet, exceptSet}) {
    if (set) {
      FD_ZERO(set);
      FD_SET(s, set);
    }
  }
  timeval limit{};
  // A negative timeout passes a null timeval and waits without limit, while 0 polls once.
  if (timeoutMs >= 0) {
    // For example, 2500 ms gives 2 s and 500000 µs.
    limit.tv_sec = timeoutMs / 1000;
    limit.tv_usec = (timeoutMs % 1000) * 1000;
  }
  const int result = ErrorCheck(select(0, readSet, writeSet, exceptSet, timeoutMs >= 0 ? &limit : nullptr));
  // On a failure or a time-out (result ≤ 0), every flag is false.
  if (readReady) *readReady = result > 0 && FD_ISSET(s, readSet);
  if (writeReady) *writeReady = result > 0 && FD_ISSET(s, writeSet);
  if (exceptFlag) *exceptFlag = result > 0 && FD_ISSET(s, exceptSet);
  return result != SOCKET_ERROR;
}

TBaseSocket::TDataWait TBaseSocket::WaitForDataOrEnd(int timeoutMs) {
  // A socket with no handle counts as ended.
  if (!Active()) return TDataWait::Ended;
  bool readReady = false;
  bool exceptFlag = false;
  if (!Select(&readReady, nullptr, &exceptFlag, timeoutMs) || exceptFlag) return TDataWait::Ended;
  if (!readReady) return TDataWait::Nothing;
  char byte;
  // A readable socket with no byte to peek counts as ended, and so does a failed peek. For
  // example, after an orderly close, select reports readable, PeekBuf returns 0 and the result is
  // Ended.
  return PeekBuf(&byte, 1) == 1 ? TDataWait::Data : TDataWait::Ended;
}

std::vector<TSocketAddress> ResolveSocketAddresses(const AnsiString& host, const AnsiString& port, int& error) {
  std::vector<TSocketAddress> addresses;
  addrinfo hints{};
  // Stream TCP addresses are requested for any family, IPv4 or IPv6.
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  addrinfo* list = nullptr;
  error = getaddrinfo(host.c_str(), port.c_str(), &hints, &list);
  // On failure, error keeps the resolver's code and the returned list is empty.
  if (error != 0) return addresses;
  for (addrinfo* entry = list; entry; entry = entry->ai_next) {
    TSocketAddress address;
    address.Family = entry->ai_family;
    const auto* bytes = reinterpret_cast<const uint8_t*>(entry->ai_addr);
    // Each sockaddr is copied byte for byte, so it outlives freeaddrinfo.
    address.Bytes.assign(bytes, bytes + entry->ai_addrlen);
    addresses.push_back(std::move(address));
  }
  freeaddrinfo(list);
  // A lookup that succeeds with no entries still sets an error, so an empty result always comes
  // with an error.
  if (addresses.empty()) error = WSAHOST_NOT_FOUND;
  return addresses;
}

// Close runs here, so OnDisconnect and OnDestroyHandle are raised while the client part still
// exists.
TCustomIpClient::~TCustomIpClient() { Close(); }

void TCustomIpClient::Open() {
  if (Active()) return;
  int error = 0;
  const std::vector<TSocketAddress> addresses = ResolveSocketAddresses(FRemoteHost, FRemotePort, error);
  // A failed resolve is reported once through OnError, and the client stays closed.
  if (addresses.empty()) {
    DoHandleError(error);
    return;
  }
  for (const TSocketAddress& address : addresses) {
    // A socket that cannot be made for this family has already been reported, and the next address
    // is tried.
    if (!CreateHandle(address.Family)) continue;
    if (ConnectHandle(address)) {
      // The flag is cleared before the client is marked connected, so a zero read on the new
      // connection again means the peer has ended it.
      FShutDownHere.store(false, std::memory_order_release);
      SetConnected(true);
      DoConnect();
      return;
    }
    // The failed connect was reported by ErrorCheck, and the handle is closed without events
    // before the next address. If every address fails, the client stays inactive after one OnError
    // for each failed attempt.
    CloseHandle();
  }
}

bool TCustomIpClient::ConnectHandle(const TSocketAddress& address) {
  // In non-blocking mode, connect returns SOCKET_ERROR with WSAEWOULDBLOCK. ErrorCheck passes that
  // on to OnError even though the attempt counts as under way.
  const int result = ErrorCheck(connect(Handle(), reinterpret_cast<const sockaddr*>(address.Bytes.data()),
                                        static_cast<int>(address.Bytes.size())));
  // A non-blocking socket whose connect is under way counts as connecting.
  return result == 0 || (BlockMode() == bmNonBlocking && WSAGetLastError() == WSAEWOULDBLOCK);
}

void TCustomIpClient::Close() {
  // Disconnect comes first, so the shutdown and OnDisconnect happen while the handle is still
  // open.
  Disconnect();
  TIpSocket::Close();
}

bool TCustomIpClient::Connect() {
  Open();
  return Connected();
}

void TCustomIpClient::Disconnect() {
  // The exchange lets only the first of several concurrent callers continue. A client that was
  // never connected returns here with no event.
  if (!FConnected.exchange(false, std::memory_order_acq_rel)) return;
  // The flag is set before the shutdown, so a read woken by the shutdown already sees it and
  // reports WSAEINTR rather than an end.
  FShutDownHere.store(true, std::memory_order_release);
  const TSocket s = Handle();
  // The handle may already have been closed by another thread's CloseHandle.
  if (s != InvalidSocket) shutdown(s, SD_BOTH);
  DoDisconnect();
}

void TCustomIpClient::DoConnect() {
  if (OnConnect) OnConnect(this);
}

void TCustomIpClient::DoDisconnect() {
  if (OnDisconnect) OnDisconnect(this);
}

TTcpClient::TTcpClient(TComponent* owner) : TCustomIpClient(owner) {
  FSockType = SOCK_STREAM;
  FProtocol = IPPROTO_TCP;
}
