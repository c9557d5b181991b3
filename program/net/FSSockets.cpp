/*
 * Provides the TCP transport for the HTTP clients: a socket client with a connect time-out, a
 * tunnel through an HTTP or SOCKS5 proxy, optional TLS and buffered line reading.
 * TFSTCPClient::Connect hands the target to TFSTCPProxy::Connect, which opens the TTcpClientEx
 * socket to the proxy or the target. The proxy handshake then runs through the client's own send,
 * receive and line-reading methods, after which StartSSL may wrap the socket. A deadline set by
 * SetDeadline caps each wait, the connect steps and, through ApplyDeadlineToSocket, the socket's
 * send and receive time-outs, until ClearDeadline restores the configured ones. Reads take from
 * FUnread first, which holds bytes ReadLine already removed from the socket, and then from TLS or
 * the plain socket.
 */
#include "program/net/FSSockets.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/winsock/WinSock.h"
#include "program/net/Base64.h"
#include "rtl/DateTime.h"

namespace {

using Clock = std::chrono::steady_clock;

// Whole ms left, rounded up: a wait of that long ends at or after the deadline.
int RemainingMs(Clock::time_point deadline) {
  // 1.2 ms left gives 2, a deadline already past gives 0, and very distant deadlines are clamped
  // to INT_MAX.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(std::min<long long>(left, 0x7fffffff)) : 0;
}

// Each TFSTCPClient copies these proxy settings when it is constructed, so later changes reach
// only clients built afterwards, unless SetProxyInfo is called again.
std::mutex g_defaultProxyMutex;
TFSProxyInfo g_defaultProxy;  // guarded by g_defaultProxyMutex

// Control bytes in a host or port would break the CONNECT request line, so HttpHandshake refuses
// them.
bool HasControlByte(const AnsiString& text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<uint8_t>(c) < 0x20 || c == 0x7f; });
}

}  // namespace

// Codes 1 to 8 of a SOCKS5 reply map to their texts; 0 and any other value give the unknown-error
// text.
const char* FSSocketConsts::SocksReplyText(int code) {
  static constexpr const char* kTexts[] = {
      "General SOCKS server failure.", "Connection not allowed by ruleset.", "Network unreachable.",
      "Host unreachable.",             "Connection refused.",                "TTL expired.",
      "Command not supported.",        "Address type not supported."};
  return code >= 1 && code <= 8 ? kTexts[code - 1] : SSocksUnknownError;
}

// Returns nullptr for any error not listed, so callers need their own fallback text.
const char* FSSocketConsts::SocketErrorText(int error) {
  switch (error) {
    case WSAECONNREFUSED: return "connection refused";
    case WSAETIMEDOUT: return "timed out";
    case WSAEHOSTUNREACH: return "host unreachable";
    case WSAENETUNREACH: return "network unreachable";
    case WSAECONNRESET: return "connection reset";
    case WSAHOST_NOT_FOUND: return "host not found";
    case WSATRY_AGAIN: return "name lookup failed for now";
    default: return nullptr;
  }
}

TFSProxyInfo GetDefaultProxyInfo() {
  std::lock_guard lock(g_defaultProxyMutex);
  return g_defaultProxy;
}

void SetDefaultProxyInfo(const TFSProxyInfo& info) {
  std::lock_guard lock(g_defaultProxyMutex);
  g_defaultProxy = info;
}

// TTcpClientEx

TTcpClientEx::TTcpClientEx(TComponent* owner) : TTcpClient(owner) {}

// A time-out of 0 is not applied, which leaves the system default. While a timed connect is under
// way on a blocking socket, the socket is made non-blocking so that connect returns at once and
// ConnectHandle can wait with Select.
void TTcpClientEx::DoCreateHandle() {
  TTcpClient::DoCreateHandle();
  const SOCKET s = Handle();
  if (SendTimeout != 0) {
    const DWORD value = static_cast<DWORD>(SendTimeout);
    setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&value), sizeof value);
  }
  if (ReceiveTimeout != 0) {
    const DWORD value = static_cast<DWORD>(ReceiveTimeout);
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&value), sizeof value);
  }
  setsockopt(s, SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&SendBufferSize), sizeof SendBufferSize);
  setsockopt(s, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&ReceiveBufferSize), sizeof ReceiveBufferSize);
  const uint32_t noDelay = NoDelay ? 0xffffffffu : 0;
  ErrorCheck(setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay), sizeof noDelay));
  const linger value{LingerOnOff, LingerSeconds};
  ErrorCheck(setsockopt(s, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&value), sizeof value));
  if (FConnectingWithTimeout && BlockMode() == bmBlocking) {
    u_long argument = 1;
    ioctlsocket(s, FIONBIO, &argument);
  }
}

// During a timed connect a would-block result is expected, so it only sets FWouldBlock instead of
// going through the base class's error handling.
void TTcpClientEx::DoHandleError(int socketError) {
  if (FConnectingWithTimeout && (socketError == WSAEWOULDBLOCK || socketError == WSAEINPROGRESS)) {
    FWouldBlock = true;
    return;
  }
  TTcpClient::DoHandleError(socketError);
}

// The deadline is set before the base Open and the flag is cleared afterwards, so only
// ConnectHandle calls made inside this Open are timed. A ConnectTimeout of 0 means a plain
// blocking connect.
void TTcpClientEx::Open() {
  FConnectingWithTimeout = ConnectTimeout != 0;
  FConnectDeadline = Clock::now() + std::chrono::milliseconds(ConnectTimeout);
  TTcpClient::Open();
  FConnectingWithTimeout = false;
}

// A pending connect is waited for with Select until the deadline. Writable with SO_ERROR 0 is
// success. A non-zero SO_ERROR, or the socket in the failed set, reports that error, or
// WSAECONNREFUSED when none is given. No time left, or no event at all, reports WSAETIMEDOUT. A
// socket in blocking mode is made blocking again once connected.
bool TTcpClientEx::ConnectHandle(const TSocketAddress& address) {
  if (!FConnectingWithTimeout) return TTcpClient::ConnectHandle(address);
  FWouldBlock = false;
  const SOCKET s = Handle();
  const int result = ErrorCheck(connect(s, reinterpret_cast<const sockaddr*>(address.Bytes.data()),
                                        static_cast<int>(address.Bytes.size())));
  bool connected = result == 0;
  if (!connected && FWouldBlock) {
    FWouldBlock = false;
    bool writable = false;
    bool failed = false;
    const int left = RemainingMs(FConnectDeadline);
    if (left > 0 && Select(nullptr, &writable, &failed, left) && writable && !failed) {
      int error = 0;
      int length = sizeof error;
      connected = getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) == 0 && error == 0;
      if (!connected) TTcpClient::DoHandleError(error ? error : WSAECONNREFUSED);
    } else if (failed) {
      int error = 0;
      int length = sizeof error;
      getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length);
      TTcpClient::DoHandleError(error ? error : WSAECONNREFUSED);
    } else if (!writable) {
      TTcpClient::DoHandleError(WSAETIMEDOUT);
    }
  }
  if (connected && BlockMode() == bmBlocking) {
    u_long argument = 0;
    ioctlsocket(s, FIONBIO, &argument);
  }
  return connected;
}

// TFSTCPProxy

void TFSTCPProxy::SetProxyInfo(const TFSProxyInfo& info) {
  // Only the settings are copied; an open connection is unaffected until the next Connect.
  ProxyType = info.ProxyType;
  Host = info.Host;
  Port = info.Port;
  UserName = info.UserName;
  Password = info.Password;
}

// IPv6 hosts get brackets: type SOCKS5, host "::1" and port "1080" give "SOCKS5 proxy [::1]:1080".
AnsiString TFSTCPProxy::Describe() const {
  const AnsiString host = Host.find(':') != AnsiString::npos ? "[" + Host + "]" : Host;
  return AnsiString(ProxyType == ptSocks5 ? "SOCKS5 proxy " : "HTTP proxy ") + host + ":" + Port;
}

bool TFSTCPProxy::Connect(const AnsiString& targetHost, const AnsiString& targetPort) {
  FFailureText.clear();
  int timeout = FOwner.GetConnectTimeout();
  // With no connect time-out the proxy handshake still ends after 10000 ms.
  if (timeout == 0) timeout = 10000;
  TTcpClientEx& tcp = FOwner.Tcp();
  // A direct connection returns tcp.Connect's result, and OnConnect comes from the socket's own
  // event, which the client forwards only in this case.
  if (ProxyType == ptDirect) {
    tcp.SetRemoteHost(targetHost);
    tcp.SetRemotePort(targetPort);
    return tcp.Connect();
  }
  tcp.SetRemoteHost(Host);
  tcp.SetRemotePort(Port);
  if (!tcp.Connect()) {
    FFailureText = "cannot connect to the " + Describe();
    return false;
  }
  FDeadline = Clock::now() + std::chrono::milliseconds(timeout);
  bool ok = false;
  try {
    ok = ProxyType == ptHttp ? HttpHandshake(targetHost, targetPort) : Socks5Handshake(targetHost, targetPort);
  } catch (const ESocksProxyError& e) {
    FFailureText =
        "the " + Describe() + " refused the connection to " + targetHost + ":" + targetPort + ": " + e.Message();
    tcp.Close();
    throw;
  } catch (...) {
    tcp.Close();
    throw;
  }
  if (!ok) {
    if (FFailureText.empty()) FFailureText = "the " + Describe() + " broke off its handshake";
    tcp.Close();
    return false;
  }
  // Through a proxy, OnConnect is raised only here, after the handshake succeeded.
  if (FOwner.OnConnect) FOwner.OnConnect(&FOwner);
  return true;
}

// Counts as sent only when SendText wrote every byte.
bool TFSTCPProxy::SendAll(const RawByteString& data) {
  return FOwner.SendText(data) == static_cast<int>(data.size());
}

// Reads until count bytes have arrived or the handshake deadline passes. Returns fewer than count
// when the peer stops early or when time runs out after some bytes arrived. Throws SSocksTimeout
// only when nothing arrived and the connection is still open.
int TFSTCPProxy::ReceiveExact(void* buffer, int count) {
  auto* bytes = static_cast<char*>(buffer);
  int got = 0;
  while (got < count) {
    const int left = RemainingMs(FDeadline);
    if (left <= 0 || !FOwner.WaitForData(left)) {
      // Nothing in time is a time-out; a connection that ended early (readable, yet nothing
      // to peek) is a short reply.
      if (got == 0 && !FOwner.PeerClosed()) throw ESocksProxyError(FSSocketConsts::SSocksTimeout);
      break;
    }
    const int n = FOwner.Receive(bytes + got, count - got);
    if (n <= 0) break;
    got += n;
  }
  return got;
}

bool TFSTCPProxy::HttpHandshake(const AnsiString& targetHost, const AnsiString& targetPort) {
  const AnsiString proxy = Describe();
  if (HasControlByte(targetHost) || HasControlByte(targetPort)) {
    FFailureText = "bad host name for the " + proxy;
    return false;
  }
  // Bare IPv6 literals get brackets: "2001:db8::1" and "443" give "CONNECT [2001:db8::1]:443
  // HTTP/1.0".
  const bool literal6 = targetHost.find(':') != AnsiString::npos && targetHost.front() != '[';
  const AnsiString target = (literal6 ? "[" + targetHost + "]" : targetHost) + ":" + targetPort;
  AnsiString text = "CONNECT " + target + " HTTP/1.0\r\n";
  // Credentials go as Basic authentication, which is the Base64 of "user:password".
  if (!UserName.empty()) text += "Proxy-Authorization: Basic " + Base64Encode(UserName + ":" + Password) + "\r\n";
  text += "\r\n";
  if (!SendAll(text)) {
    FFailureText = "cannot send the tunnel request to the " + proxy;
    return false;
  }
  AnsiString line;
  if (!FOwner.ReadLine(line, RemainingMs(FDeadline), "\r\n")) {
    FFailureText = "the " + proxy + " gave no answer to the tunnel request for " + target;
    return false;
  }
  // The status is the first run of digits after the first blank. "HTTP/1.1 200 Connection
  // established" is accepted; "HTTP/1.1 2000 x" and "HTTP/1.1 407 ..." are not.
  bool accepted = false;
  const size_t blank = line.find(' ');
  if (blank != AnsiString::npos) {
    const size_t digits = line.find_first_of("0123456789", blank);
    if (digits != AnsiString::npos) {
      const size_t end = line.find_first_not_of("0123456789", digits);
      accepted = line.substr(digits, end == AnsiString::npos ? AnsiString::npos : end - digits) == "200";
    }
  }
  if (!accepted) {
    // The status and its reason ("407 Proxy Authentication Required"), printable and short.
    AnsiString status = blank == AnsiString::npos ? line : line.substr(blank + 1);
    for (char& c : status) {
      if (static_cast<uint8_t>(c) < 0x20 || static_cast<uint8_t>(c) >= 0x7f) c = '?';
    }
    if (status.size() > 120) {
      status.resize(120);
      status += "...";
    }
    FFailureText = "the " + proxy + " refused the tunnel to " + target + ": " + status;
  }
  // The rest of the head, through its empty line, belongs to the proxy: the tunnel starts
  // after it.
  size_t headBytes = line.size();
  // The loop also runs after a refusal, so the whole head is read. The head size counts line text
  // without the CRLFs and is capped at 64 KiB. A refusal still returns false after the head has
  // been read.
  for (;;) {
    if (!FOwner.ReadLine(line, RemainingMs(FDeadline), "\r\n")) {
      if (FFailureText.empty()) FFailureText = "the " + proxy + " sent a broken answer to the tunnel request";
      return false;
    }
    if (line.empty()) break;
    headBytes += line.size();
    if (headBytes > 64 * 1024) {
      if (FFailureText.empty()) FFailureText = "the " + proxy + " sent an answer head larger than 64 KiB";
      return false;
    }
  }
  return accepted;
}

// Each length is sent as a single byte, so longer user names, passwords or host names are rejected
// before anything is sent. Protocol refusals throw ESocksProxyError; short or cut-off replies
// return false.
bool TFSTCPProxy::Socks5Handshake(const AnsiString& targetHost, const AnsiString& targetPort) {
  if (UserName.size() > 255 || Password.size() > 255 || targetHost.size() > 255)
    throw ESocksProxyError(FSSocketConsts::SSocksFieldTooLong);
  // Method 0x00 means no authentication and 0x02 means user name and password; the greeting offers
  // exactly one. A reply choosing any other method, or 0xFF (none acceptable), is refused.
  const uint8_t method = UserName.empty() ? 0x00 : 0x02;
  if (!SendAll(RawByteString{'\x05', '\x01', static_cast<char>(method)})) return false;
  uint8_t reply[5];
  if (ReceiveExact(reply, 2) < 2) return false;
  if (reply[1] != method || reply[1] == 0xFF) throw ESocksProxyError(FSSocketConsts::SSocksInvalidMethod);
  if (method == 0x02) {
    // Sub-negotiation version 1 sends the user name and password, each with a length prefix; any
    // non-zero status byte is a refusal.
    RawByteString auth{'\x01'};
    auth += static_cast<char>(UserName.size());
    auth += UserName;
    auth += static_cast<char>(Password.size());
    auth += Password;
    if (!SendAll(auth)) return false;
    if (ReceiveExact(reply, 2) < 2) return false;
    if (reply[1] != 0) throw ESocksProxyError(FSSocketConsts::SSocksAuthError);
  }
  // A port that is not 1 to 5 digits, or that exceeds 65535, is sent as 0.
  int port = 0;
  if (!targetPort.empty() && targetPort.size() <= 5 &&
      std::all_of(targetPort.begin(), targetPort.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    port = std::stoi(targetPort);
    if (port > 65535) port = 0;
  }
  // CONNECT by domain name (address type 3), with the port in network byte order: port 443 gives
  // the bytes 0x01, 0xBB.
  RawByteString request{'\x05', '\x01', '\x00', '\x03'};
  request += static_cast<char>(targetHost.size());
  request += targetHost;
  request += static_cast<char>(port >> 8);
  request += static_cast<char>(port & 0xff);
  if (!SendAll(request)) return false;
  // The first five reply bytes are the version, status, reserved byte, address type and first
  // address byte, which for a domain is its length. The bytes still to read are: IPv4 4+2-1 = 5, a
  // domain its length+2, IPv6 16+2-1 = 17. The largest case, 255+2, fits in discard.
  if (ReceiveExact(reply, 5) < 5) return false;
  if (reply[1] != 0) throw ESocksProxyError(FSSocketConsts::SocksReplyText(reply[1]));
  int rest = 0;
  switch (reply[3]) {
    case 1: rest = 5; break;
    case 3: rest = reply[4] + 2; break;
    case 4: rest = 17; break;
    default: return false;  // an address of unknown length: the stream cannot be trusted
  }
  char discard[300];
  return ReceiveExact(discard, rest) == rest;
}

// TFSTCPClient

TFSTCPClient::TFSTCPClient() : FTcp(std::make_unique<TTcpClientEx>(nullptr)) {
  // The proxy keeps a reference to this client and runs its handshake through this client's socket
  // and reads; the socket's events are forwarded with this client as the sender.
  FProxy = std::make_unique<TFSTCPProxy>(*this);
  FTcp->OnError = [this](TObject*, int error) {
    if (OnError) OnError(this, error);
  };
  FTcp->OnDisconnect = [this](TObject*) {
    if (OnDisconnect) OnDisconnect(this);
  };
  FTcp->OnConnect = [this](TObject*) {
    // Through a proxy the connect counts only after the handshake (raised by the proxy).
    if (FProxy->ProxyType == ptDirect && OnConnect) OnConnect(this);
  };
  FTcp->OnReceive = [this](TObject*, const void* buf, int length) {
    if (OnReceive) OnReceive(this, buf, length);
  };
  FTcp->OnSend = [this](TObject*, const void* buf, int length) {
    if (OnSend) OnSend(this, buf, length);
  };
  FProxy->SetProxyInfo(GetDefaultProxyInfo());
}

// Disconnect runs while the socket and TLS objects still exist. The proxy, which refers to this
// client, is released before the socket.
TFSTCPClient::~TFSTCPClient() {
  Disconnect();
  FProxy.reset();
  FTcp.reset();
}

bool TFSTCPClient::Connected() const { return FTcp && FTcp->Active(); }

bool TFSTCPClient::Connect() {
  if (Connected()) return true;
  // -1 means the socket carries its configured time-outs, so ApplyDeadlineToSocket sets them
  // afresh.
  FAppliedReceiveTimeout = FAppliedSendTimeout = -1;  // a new socket has the configured ones
  if (DeadlinePassed()) return false;
  // The connect, the proxy's handshake and the TLS handshake each end by the deadline.
  const int32_t configured = FTcp->ConnectTimeout;
  // With a deadline, ConnectTimeout becomes the time left, and at least 1 ms, since 0 would mean
  // no limit. A configured 0 with 2500 ms left gives 2500; a configured 1000 gives 1000. Restore
  // puts the configured value back on every exit, exceptions included.
  if (FHasDeadline) FTcp->ConnectTimeout = std::max(CapToDeadline(configured > 0 ? configured : 0x7fffffff), 1);
  struct Restore {
    TTcpClientEx& tcp;
    int32_t value;
    ~Restore() { tcp.ConnectTimeout = value; }
  } restore{*FTcp, configured};
  if (!FProxy->Connect(FHost, FPort)) return false;
  // A failed TLS handshake closes the connection, so Connected() reports false and the next
  // Connect starts on a new socket.
  if (FUseSSL && !StartSSL()) {
    Disconnect();
    return false;
  }
  return true;
}

// Bytes held in FUnread belong to the old stream, so they are dropped together with the TLS
// session before the socket closes.
void TFSTCPClient::Disconnect() {
  FUnread.clear();
  FSsl.reset();
  if (FTcp->Active()) FTcp->Close();
}

void TFSTCPClient::Abort() { FTcp->Abort(); }

// Changing the host or port closes the current connection, which points at the old target.
void TFSTCPClient::SetHost(const AnsiString& value) {
  if (value == FHost) return;
  Disconnect();
  FHost = value;
}

void TFSTCPClient::SetPort(const AnsiString& value) {
  if (value == FPort) return;
  Disconnect();
  FPort = value;
}

// While connected, turning TLS on starts it over the open socket and FUseSSL keeps the outcome;
// turning it off drops the TLS object, and later bytes go out in plain.
void TFSTCPClient::SetUseSSL(bool value) {
  if (value == FUseSSL) return;
  FUseSSL = value;
  if (!Connected()) return;
  if (value) {
    FUseSSL = StartSSL();
  } else {
    StopSSL();
  }
}

// Returns at once when TLS is already up. On failure FSSLFailure holds the reason, or a fixed text
// when the library gives none.
bool TFSTCPClient::StartSSL() {
  if (FSsl) return true;
  FSSLFailure.clear();
  if (!FTcp->Active()) return false;
  const SOCKET s = FTcp->Handle();
  FSsl = TSSLClient::Create(s, FHost);
  if (!FSsl) {
    FSSLFailure = "the TLS library is not available";
    return false;
  }
  // The handshake as a whole runs within the connect time-out; the socket's own time-outs
  // come back afterwards.
  auto setTimeout = [s](int option, int32_t ms) {
    const DWORD value = static_cast<DWORD>(std::max(ms, 0));
    setsockopt(s, SOL_SOCKET, option, reinterpret_cast<const char*>(&value), sizeof value);
  };
  // The handshake limit is ConnectTimeout capped by the deadline; when both are absent, limit is 0
  // and the socket time-outs are left alone. Afterwards the configured time-outs come back and the
  // applied markers reset, so the next send or receive applies the deadline again.
  int32_t limit = FTcp->ConnectTimeout;
  if (FHasDeadline) limit = std::max(CapToDeadline(limit > 0 ? limit : 0x7fffffff), 1);
  if (limit > 0) {
    setTimeout(SO_RCVTIMEO, limit);
    setTimeout(SO_SNDTIMEO, limit);
  }
  const bool ok = FSsl->Connect();
  if (limit > 0) {
    setTimeout(SO_RCVTIMEO, FTcp->ReceiveTimeout);
    setTimeout(SO_SNDTIMEO, FTcp->SendTimeout);
    FAppliedReceiveTimeout = FAppliedSendTimeout = -1;
  }
  if (!ok) {
    FSSLFailure = FSsl->LastErrorText();
    if (FSSLFailure.empty()) FSSLFailure = "TLS handshake failed";
    FSsl.reset();
    return false;
  }
  return true;
}

void TFSTCPClient::StopSSL() {
  FSsl.reset();
  FUseSSL = false;
}

// With timeoutMs 5000 and 300 ms to the deadline, the first wait lasts 300 ms; if it ends without
// data before the deadline, it waits again for what remains. Without a deadline, wait equals
// timeoutMs and the loop never runs.
bool TFSTCPClient::RawDataWaiting(int timeoutMs) {
  if (DeadlinePassed()) return false;
  // Decrypted bytes already taken off the socket would not make it readable again.
  if (FSsl && FSsl->Pending() > 0) return true;
  using TDataWait = TTcpClientEx::TDataWait;
  const int wait = CapToDeadline(timeoutMs);
  TDataWait found = FTcp->WaitForDataOrEnd(wait);
  // A wait the deadline cut short ends only once the deadline has passed (a system wait may
  // come back a little early), so that the caller sees a time-out, not a closed connection.
  // The end of the stream ends it at once: nothing more will come, however long it waits.
  while (found == TDataWait::Nothing && wait < timeoutMs && !DeadlinePassed()) {
    found = FTcp->WaitForDataOrEnd(CapToDeadline(timeoutMs));
  }
  return found == TDataWait::Data;
}

// Unread bytes held from ReadLine count as data even when the socket has nothing.
bool TFSTCPClient::WaitForData(int timeoutMs) {
  if (!FTcp->Active()) return false;
  if (!FUnread.empty()) return true;
  return RawDataWaiting(timeoutMs);
}

// Takes effect at the next wait, send or receive; the socket time-outs are not touched until then.
void TFSTCPClient::SetDeadline(Clock::time_point deadline) {
  FHasDeadline = true;
  FDeadline = deadline;
}

// Only the time-outs this client changed (applied not -1) are set back, so a client that never
// applied a deadline makes no calls here.
void TFSTCPClient::ClearDeadline() {
  FHasDeadline = false;
  if (!FTcp->Active()) return;
  // Back to the socket's configured time-outs.
  const SOCKET s = FTcp->Handle();
  auto restore = [s](int option, int32_t configured, int& applied) {
    if (applied < 0) return;
    const DWORD value = static_cast<DWORD>(std::max(configured, 0));
    setsockopt(s, SOL_SOCKET, option, reinterpret_cast<const char*>(&value), sizeof value);
    applied = -1;
  };
  restore(SO_RCVTIMEO, FTcp->ReceiveTimeout, FAppliedReceiveTimeout);
  restore(SO_SNDTIMEO, FTcp->SendTimeout, FAppliedSendTimeout);
}

bool TFSTCPClient::DeadlinePassed() const { return FHasDeadline && Clock::now() >= FDeadline; }

// Negative time-outs become 0, and 5000 ms with 1200 ms left gives 1200. Without a deadline the
// value passes through unchanged, even when negative.
int TFSTCPClient::CapToDeadline(int timeoutMs) const {
  if (!FHasDeadline) return timeoutMs;
  return std::min(std::max(timeoutMs, 0), RemainingMs(FDeadline));
}

// Returns false once the deadline has passed, and RawReceive and Send then return -1 without
// touching the socket. The applied fields hold the value last set, or -1 while the configured one
// is in force, so setsockopt runs only when the value changes.
bool TFSTCPClient::ApplyDeadlineToSocket() {
  if (!FHasDeadline || !FTcp->Active()) return true;
  int left = RemainingMs(FDeadline);
  if (left <= 0) return false;
  const SOCKET s = FTcp->Handle();
  // A configured time-out shorter than what is left stays; 0 (none) never does, as it would
  // mean waiting for ever. The socket's limit runs 2 ms past the deadline: counted in whole
  // ms from a clock of its own, it must not end just before it.
  left += 2;
  // ReceiveTimeout 30000 with 1500 ms left sets 1502; ReceiveTimeout 1000 in the same case keeps
  // the configured 1000.
  auto apply = [s, left](int option, int32_t configured, int& applied) {
    const int wanted = configured > 0 && configured <= left ? -1 : left;
    if (wanted == applied) return;
    const DWORD value = static_cast<DWORD>(wanted < 0 ? configured : wanted);
    setsockopt(s, SOL_SOCKET, option, reinterpret_cast<const char*>(&value), sizeof value);
    applied = wanted;
  };
  apply(SO_RCVTIMEO, FTcp->ReceiveTimeout, FAppliedReceiveTimeout);
  apply(SO_SNDTIMEO, FTcp->SendTimeout, FAppliedSendTimeout);
  return true;
}

// Called after a wait found no data: a socket that is readable or in error with nothing to read
// has ended, and a failed Select also counts as ended. Held bytes or a passed deadline count as
// not closed.
bool TFSTCPClient::PeerClosed() {
  if (!FTcp->Active()) return true;
  if (!FUnread.empty()) return false;
  // A wait cut short by the deadline is a time-out, whatever is waiting.
  if (DeadlinePassed()) return false;
  bool readable = false;
  bool failed = false;
  if (!FTcp->Select(&readable, nullptr, &failed, 0)) return true;
  return readable || failed;
}

// Bytes go through TLS whenever it is up. The activity time is stamped even when the read fails.
int TFSTCPClient::RawReceive(void* buf, int len) {
  if (!ApplyDeadlineToSocket()) return -1;
  const int result = FSsl ? FSsl->Read(buf, len) : FTcp->ReceiveBuf(buf, len);
  FLastActivity = Now();
  return result;
}

// Consumes nothing. Held FUnread bytes come first, then a peek of the socket or TLS fills the
// rest. When bytes are held and nothing more is ready, it returns just those without blocking.
// With a held CR and an LF plus "ab" on the socket, a 511-byte peek gives 4 bytes. An error after
// held bytes still returns the held count.
int TFSTCPClient::Peek(void* buf, int len) {
  const int held = static_cast<int>(std::min<size_t>(FUnread.size(), static_cast<size_t>(std::max(len, 0))));
  std::memcpy(buf, FUnread.data(), static_cast<size_t>(held));
  if (held == len || (held > 0 && !RawDataWaiting(0))) return held;
  if (!ApplyDeadlineToSocket()) return held > 0 ? held : -1;
  const int more = FSsl ? FSsl->Peek(static_cast<char*>(buf) + held, len - held)
                        : FTcp->PeekBuf(static_cast<char*>(buf) + held, len - held);
  if (more < 0) return held > 0 ? held : more;
  return held + more;
}

// While FUnread has bytes, only those are returned, even when fewer than len, which keeps the byte
// order; the socket is read only once they are gone.
int TFSTCPClient::Receive(void* buf, int len) {
  if (!FUnread.empty()) {
    const int held = static_cast<int>(std::min<size_t>(FUnread.size(), static_cast<size_t>(std::max(len, 0))));
    std::memcpy(buf, FUnread.data(), static_cast<size_t>(held));
    FUnread.erase(0, static_cast<size_t>(held));
    FLastActivity = Now();
    return held;
  }
  return RawReceive(buf, len);
}

int TFSTCPClient::Send(const void* buf, int len) {
  if (!ApplyDeadlineToSocket()) return -1;
  const int result = FSsl ? FSsl->Write(buf, len) : FTcp->SendBuf(buf, len);
  FLastActivity = Now();
  return result;
}

// When no delimiter is in sight, delimiter size minus one bytes are held back, since they might
// begin a delimiter split across reads. With CR LF as delimiter, a peek of "abc" plus CR takes
// "abc" and leaves the CR, and the next peek then sees CR LF.
bool TFSTCPClient::ReadLine(AnsiString& line, int timeoutMs, const AnsiString& delimiter, int maxLength) {
  line.clear();
  FLastLineHadNul = false;
  if (delimiter.empty()) return false;
  const size_t keepBack = delimiter.size() - 1;
  char buffer[511];
  for (;;) {
    if (!WaitForData(timeoutMs)) return false;
    const int peeked = Peek(buffer, sizeof buffer);
    if (peeked <= 0) return false;
    const char* found = std::search(buffer, buffer + peeked, delimiter.begin(), delimiter.end());
    const bool hasDelimiter = found != buffer + peeked;
    if (!hasDelimiter && static_cast<size_t>(peeked) <= keepBack) {
      // Only what may begin the delimiter is here. Take it off the socket (it stays unread
      // here), so that the system can accept what follows, and wait for new bytes.
      const int fromSocket = peeked - static_cast<int>(FUnread.size());
      if (fromSocket > 0) {
        char part[16];
        const int got = RawReceive(part, std::min(fromSocket, static_cast<int>(sizeof part)));
        if (got <= 0) return false;
        FUnread.append(part, static_cast<size_t>(got));
      }
      if (!RawDataWaiting(timeoutMs)) return false;
      continue;
    }
    // take includes the delimiter, which is consumed but not appended. These bytes were just
    // peeked, so Receive serves them from FUnread first and then from the socket.
    const int take = hasDelimiter ? static_cast<int>(found - buffer + delimiter.size()) : peeked - static_cast<int>(keepBack);
    int got = 0;
    while (got < take) {
      const int n = Receive(buffer + got, take - got);
      if (n <= 0) return false;
      got += n;
    }
    int textLength = hasDelimiter ? take - static_cast<int>(delimiter.size()) : take;
    // Text from the first NUL to the end of this chunk is dropped, and FLastLineHadNul records
    // that; later chunks are still appended.
    const void* zero = std::memchr(buffer, 0, static_cast<size_t>(textLength));
    if (zero) {
      textLength = static_cast<int>(static_cast<const char*>(zero) - buffer);
      FLastLineHadNul = true;
    }
    // A line over maxLength returns false with its bytes already consumed, and line keeps the
    // chunks appended before it.
    if (line.size() + static_cast<size_t>(textLength) > static_cast<size_t>(maxLength)) return false;
    line.append(buffer, static_cast<size_t>(textLength));
    if (hasDelimiter) return true;
  }
}

// Sends in pieces of at most 2^30 bytes so each length fits an int. An error after some bytes
// returns the count sent so far, and SendAll compares the result with the size to tell the two
// apart.
int TFSTCPClient::SendText(const AnsiString& text, const AnsiString& suffix) {
  const AnsiString data = text + suffix;
  size_t sent = 0;
  while (sent < data.size()) {
    const int n = Send(data.data() + sent, static_cast<int>(std::min<size_t>(data.size() - sent, 1 << 30)));
    if (n <= 0) return sent > 0 ? static_cast<int>(sent) : n;
    sent += n;
  }
  return static_cast<int>(sent);
}

// A stream read of 0 or less ends the copy and returns the total. A send error returns the
// negative code rather than the total; a send of 0 returns what was sent, the partial piece
// included.
int64_t TFSTCPClient::SendStream(TStream& stream) {
  char piece[512];
  int64_t total = 0;
  for (;;) {
    const int32_t count = stream.Read(piece, sizeof piece);
    if (count <= 0) return total;
    int sent = 0;
    while (sent < count) {
      const int n = Send(piece + sent, count - sent);
      if (n < 0) return n;
      if (n == 0) return total + sent;
      sent += n;
    }
    total += sent;
  }
}
