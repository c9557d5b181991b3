/*
 * An HTTP/1.x client over one TFSTCPClient connection: it splits an http or https address,
 * connects or reuses a kept-alive connection, writes a GET, HEAD or POST head with an optional
 * body, reads the response head, follows 302 redirects and then streams the body through any
 * decompressors into a caller's stream. GetToStream, RequestString and DownloadToFile each open a
 * TTransferScope, so one deadline (TotalTimeout plus an optional minimum-rate pace) covers every
 * nested call, and ApplyDeadline puts the nearer of the two on the connection. Request must
 * succeed before ReadBody runs: it fills FHeaders, FStatus and the framing fields (FContentLength,
 * FChunked, FTransferGzip) that ReadBody reads. Failures go through Fail, which keeps only the
 * first reason. DownloadToFile writes into a freshly created ".part" file and renames it into
 * place, keeping a day record beside the file for its cache.
 */
#include "program/net/HTTPClient.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/kernel/DebugOutput.h"
#include "program/net/CookieMgr.h"
#include "program/net/ZLibEx.h"
#include "rtl/DateTime.h"

namespace {

namespace fs = std::filesystem;

// The same literal goes into the Content-Type header and into every separator and closing line of
// SendMultipart, so both must take it from this one constant.
const char kBoundary[] = "---------------------------7d7da1b60556";

// ASCII comparison without case; the casts to unsigned char keep bytes above 0x7f from reaching
// tolower as negative values. An empty prefix matches any text.
bool StartsWithNoCase(const AnsiString& text, const AnsiString& prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i]))) return false;
  }
  return true;
}

// Equal lengths plus a case-free prefix match make a full case-free match.
bool EqualsNoCase(const AnsiString& a, const AnsiString& b) { return a.size() == b.size() && StartsWithNoCase(a, b); }

// Every byte up to and including the space counts as blank, control bytes too, so "\t x \r" gives
// "x" and an all-blank text gives an empty one.
AnsiString Trim(const AnsiString& text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ') ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
  return text.substr(begin, end - begin);
}

// The space itself counts, so "a b" is refused as well as a CR or LF; callers use this to keep a
// host, port or Referer from adding or splitting lines of the request head.
bool HasControlByte(const AnsiString& text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<uint8_t>(c) <= 0x20 || c == 0x7f; });
}

// The request target with every byte outside the URL character set per-cent encoded.
AnsiString EncodePath(const AnsiString& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  AnsiString out;
  for (char c : path) {
    const auto b = static_cast<uint8_t>(c);
    // Bytes up to the space, from DEL upward and the listed punctuation become "%XX" with
    // upper-case hex: a space gives "%20" (0x20 >> 4 = 2, 0x20 & 15 = 0) and byte 0xE9 gives
    // "%E9". '%', '?' and '#' pass unchanged, so an already encoded "%20" and a query stay as they
    // are.
    if (b <= 0x20 || b >= 0x7f || std::strchr("\"<>\\^`{|}", c)) {
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 15];
    } else {
      out += c;
    }
  }
  return out;
}

// Used for the quoted name and filename of a Content-Disposition line, so a '"' in them cannot end
// the quoted value early.
AnsiString HtmlEscape(const AnsiString& text) {
  AnsiString out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// A decimal length: digits only, not above limit.
bool ParseLength(const AnsiString& text, int64_t limit, int64_t& value) {
  // At most 18 digits keeps std::stoll below the int64 range, so it cannot throw here; a sign, a
  // blank or an empty text is refused. "0012" gives 12; a value above limit is still written to
  // value but reported as false.
  if (text.empty() || text.size() > 18 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  value = std::stoll(text);
  return value <= limit;
}

// A sink that throws away what is written.
class TNullStream : public TStream {
 public:
  // Write reports every byte as taken, so a WriteBuffer into it never fails.
  int32_t Read(void*, int32_t) override { return 0; }
  int32_t Write(const void*, int32_t count) override { return count; }
  int64_t Seek(int64_t, Word) override { return 0; }
};

// Decodes into the target as pieces arrive.
class TInflateStream : public TStream {
 public:
  // Each Write hands its bytes straight to the inflater, which writes what it decodes into the
  // target; the stream is only ever written, so Read and Seek do nothing. Finish tells the
  // inflater that the input has ended, and ReadBody calls it only after a complete body.
  TInflateStream(TZInflater::TFormat format, int64_t limit, TStream& target) : m_inflater(format, limit), m_target(target) {}
  int32_t Read(void*, int32_t) override { return 0; }
  int32_t Write(const void* buffer, int32_t count) override {
    m_inflater.Feed(buffer, static_cast<size_t>(count), m_target);
    return count;
  }
  int64_t Seek(int64_t, Word) override { return 0; }
  void Finish() { m_inflater.Finish(); }

 private:
  TZInflater m_inflater;
  TStream& m_target;
};

// A TStringStream body (RequestString wraps postData in one) is announced as form-urlencoded, any
// other stream as octet-stream.
bool IsStringStream(TStream* stream) { return dynamic_cast<TStringStream*>(stream) != nullptr; }

// An address as it may stand in a message: printable and not too long.
AnsiString Printable(const AnsiString& text) {
  // Server and caller text goes into error messages through this: cut to 200 bytes plus "...",
  // with control bytes turned into '?', so it cannot break a message into lines.
  AnsiString out = text;
  if (out.size() > 200) {
    out.resize(200);
    out += "...";
  }
  for (char& c : out) {
    if (static_cast<uint8_t>(c) < 0x20 || c == 0x7f) c = '?';
  }
  return out;
}

// The scheme of "scheme://..." (RFC 3986 letters), empty for text without one.
AnsiString SchemeOf(const AnsiString& url) {
  const size_t end = url.find("://");
  if (end == AnsiString::npos || end == 0 || !std::isalpha(static_cast<unsigned char>(url[0]))) return {};
  for (size_t i = 0; i < end; ++i) {
    const char c = url[i];
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return {};
  }
  return url.substr(0, end);
}

// " (connection refused, socket error 10061)" for a failed connect; empty for no error.
AnsiString DescribeSocketError(int error) {
  // Without a name from SocketErrorText only the number is given, as " (socket error N)"; a zero
  // error adds nothing to the message.
  if (!error) return {};
  const char* name = FSSocketConsts::SocketErrorText(error);
  return " (" + (name ? AnsiString(name) + ", " : AnsiString()) + "socket error " + std::to_string(error) + ")";
}

}  // namespace

bool SplitUrl(const AnsiString& url, AnsiString& authority, AnsiString& path, AnsiString& fileName, AnsiString& host,
              AnsiString& port) {
  size_t start;
  AnsiString defaultPort;
  if (StartsWithNoCase(url, "http://")) {
    start = 7;
  } else if (StartsWithNoCase(url, "https://")) {
    start = 8;
    defaultPort = "443";
  } else {
    return false;
  }
  const AnsiString rest = url.substr(start);
  size_t firstSlash = rest.find('/');
  const size_t query = rest.find('?');
  // An authority ends at the path or the query.
  size_t authorityEnd = std::min(firstSlash, query);
  authority = rest.substr(0, authorityEnd);
  path = authorityEnd == AnsiString::npos ? AnsiString() : rest.substr(authorityEnd);
  if (!path.empty() && path[0] == '?') path = "/" + path;
  if (path.empty()) path = "/";
  size_t separator = AnsiString::npos;
  // A bracketed IPv6 host is taken without its brackets, and a port only when ':' follows the ']'
  // at once; with no ']' the rest after '[' is the host.
  if (!authority.empty() && authority[0] == '[') {
    const size_t close = authority.find(']');
    if (close != AnsiString::npos && close + 1 < authority.size() && authority[close + 1] == ':') separator = close + 1;
    host = authority.substr(1, close == AnsiString::npos ? AnsiString::npos : close - 1);
  } else {
    separator = authority.find(':');
    host = authority.substr(0, separator);
  }
  // Without a port https gets "443" and http an empty one.
  port = separator == AnsiString::npos ? defaultPort : authority.substr(separator + 1);
  const AnsiString pathOnly = path.substr(0, path.find('?'));
  fileName = path.substr(pathOnly.rfind('/') + 1);
  return true;
}

THTTPClient::THTTPClient() : FConnection(std::make_unique<TFSTCPClient>()) {
  FConnection->SetPort("80");
  // Connect swaps in a handler that records the socket error and puts this ignoring one back
  // afterwards.
  FConnection->OnError = [](TObject*, int) {};
}

THTTPClient::~THTTPClient() {
  FClosed = true;
  FConnection->Disconnect();
}

// The outermost public call of a transfer starts its deadline; the calls it makes (a
// redirect's request, the body after the head) run under the same one.
struct THTTPClient::TTransferScope {
  // Only the step from depth 0 to 1 starts a transfer, so a redirect or the body read never
  // restarts the deadline or the pace. The destructor leaves the connection's deadline in place;
  // the next BeginTransfer replaces or clears it.
  explicit TTransferScope(THTTPClient& client) : m_client(client) {
    if (m_client.FTransferDepth++ == 0) m_client.BeginTransfer();
  }
  ~TTransferScope() { --m_client.FTransferDepth; }
  TTransferScope(const TTransferScope&) = delete;
  TTransferScope& operator=(const TTransferScope&) = delete;

 private:
  THTTPClient& m_client;
};

// FDeadline is written only when TotalTimeout is positive; otherwise it is left as it was and
// ApplyDeadline ignores it. Dropping the pace keeps the rate rule of an earlier body from limiting
// a new request.
void THTTPClient::BeginTransfer() {
  FTransferStart = std::chrono::steady_clock::now();
  FPace.reset();
  if (TotalTimeout > 0) FDeadline = FTransferStart + std::chrono::milliseconds(TotalTimeout);
  ApplyDeadline();
}

// The nearer of the two limits is put on the connection, and neither clears it: TotalTimeout 60000
// from t0 with a pace deadline of t0 + 10 s gives t0 + 10 s.
void THTTPClient::ApplyDeadline() {
  const bool total = TotalTimeout > 0;
  const auto pace = FPace ? FPace->Deadline() : std::chrono::steady_clock::time_point::max();
  if (!total && pace == std::chrono::steady_clock::time_point::max()) {
    FConnection->ClearDeadline();
  } else {
    FConnection->SetDeadline(total ? std::min(FDeadline, pace) : pace);
  }
}

// After telling the pace how many bytes have arrived in all, the deadline it now gives is put on
// the connection again.
void THTTPClient::Paced(int64_t total) {
  if (!FPace) return;
  FPace->Arrived(total, std::chrono::steady_clock::now());
  ApplyDeadline();
}

// The first reason stays: later, more general texts (such as Request's "no valid response") are
// dropped. When the connection's deadline has passed, the state becomes stTimedOut and the text
// names the limit instead. The pace is blamed when it finds the rate too slow and its deadline
// lies before the total one, or there is no total one: a 5000 ms window prints "%g" as "5", while
// TotalTimeout 30000 prints "30.0 s".
void THTTPClient::Fail(const AnsiString& reason) {
  if (!FErrorText.empty()) return;
  if (FConnection->DeadlinePassed()) {
    FState = stTimedOut;
    const auto now = std::chrono::steady_clock::now();
    if (FPace && FPace->TooSlow(now) && (TotalTimeout <= 0 || FPace->Deadline() < FDeadline)) {
      const auto window = FPace->Window().count();
      char seconds[32];
      std::snprintf(seconds, sizeof seconds, "%g", static_cast<double>(window) / 1000.0);
      FErrorText = "the transfer became too slow: " + std::to_string(FPace->ArrivedInWindow(now)) +
                   " bytes came in the last " + seconds + " s, at least " + std::to_string(FPace->MinimumRate()) +
                   " bytes a second are needed";
      return;
    }
    const auto limit = std::chrono::duration_cast<std::chrono::milliseconds>(FDeadline - FTransferStart).count();
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f", static_cast<double>(limit) / 1000.0);
    FErrorText = AnsiString("the transfer did not end within its time limit of ") + seconds + " s";
    return;
  }
  FErrorText = reason;
}

// Clears what one response leaves behind before the next request; FReceived is reset by ReadBody
// and SendMultipart instead.
void THTTPClient::ResetResponse() {
  FHeaders.clear();
  FContentLength = 0;
  FHasContentLength = false;
  FChunked = false;
  FTransferGzip.clear();
  FStatus = 0;
  FClosed = false;
  FBodyComplete = false;
}

// FClosed tells the read loops that the end was asked for: ReceiveSome then reports no time-out
// and ReadByLength calls the body stopped, not failed.
void THTTPClient::CloseConnection() {
  FClosed = true;
  FState = stClosed;
  FConnection->Disconnect();
}

// Unlike CloseConnection this may run on another thread: Abort closes the socket, so a receive
// blocked in the worker returns at once and its loop sees FClosed.
void THTTPClient::Cancel() {
  FClosed = true;
  FState = stClosed;
  FConnection->Abort();
}

// TDateTime counts days, so the idle time is days × 86400 rounded to seconds: a keep-alive time of
// 15 s and 4.4 s idle give 11. Zero when the connection is down or the time is used up.
int THTTPClient::KeepAliveRemaining() {
  if (!FConnection->Connected()) return 0;
  const int idle = static_cast<int>(std::round((Now() - FConnection->LastActivity()) * 86400.0));
  return std::max(FKeepAliveTimeout - idle, 0);
}

// The first matching line wins. For "HTTP/" the value follows the first space after the name, so
// "HTTP/1.1 200 OK" gives "200 OK"; for any other name only blanks may stand between the name and
// the first ':', so "Content-Length-X: 5" is skipped while "Content-Length : 5" matches. Empty
// when no line matches or the separator is missing.
AnsiString THTTPClient::HeaderValue(const AnsiString& name) const {
  for (const AnsiString& line : FHeaders) {
    if (!StartsWithNoCase(line, name)) continue;
    const char separator = EqualsNoCase(name, "HTTP/") ? ' ' : ':';
    if (separator == ':' && (line.size() <= name.size() || Trim(line.substr(name.size(), line.find(':') - name.size())) != ""))
      continue;  // "Content-Length-X" is not "Content-Length"
    const size_t at = line.find(separator, name.size());
    if (at == AnsiString::npos) return {};
    return Trim(line.substr(at + 1));
  }
  return {};
}

// Every matching line in order, so Request can see a field that comes more than once; the status
// line gets no special case here.
std::vector<AnsiString> THTTPClient::HeaderValues(const AnsiString& name) const {
  std::vector<AnsiString> values;
  for (const AnsiString& line : FHeaders) {
    if (!StartsWithNoCase(line, name) || line.size() <= name.size()) continue;
    const size_t colon = line.find(':', name.size());
    if (colon == AnsiString::npos || Trim(line.substr(name.size(), colon - name.size())) != "") continue;
    values.push_back(Trim(line.substr(colon + 1)));
  }
  return values;
}

// The socket error of a failed connect is recorded through OnError for the message. A kept
// connection is dropped once its idle seconds reach FKeepAliveTimeout; that is 0 unless the last
// answer gave a Keep-Alive timeout, so without one every new request connects afresh.
bool THTTPClient::Connect(const AnsiString& host, const AnsiString& port) {
  FState = stBusy;
  if (HasControlByte(host) || HasControlByte(port) || host.empty()) {
    Fail("bad host name '" + host + "'");
    return false;
  }
  FConnection->SetHost(host);
  FConnection->SetPort(port);
  if (FConnection->Connected()) {
    const int idle = static_cast<int>(std::round((Now() - FConnection->LastActivity()) * 86400.0));
    if (idle >= FKeepAliveTimeout) FConnection->Disconnect();
  }
  FReused = FConnection->Connected();
  ResetResponse();
  // A stalled peer cannot hold a read inside a TLS record longer than the time-out.
  FConnection->Tcp().ReceiveTimeout = Timeout;
  FConnection->Tcp().SendTimeout = Timeout;
  FConnection->Tcp().ConnectTimeout = Timeout;
  int socketError = 0;
  FConnection->OnError = [&socketError](TObject*, int error) { socketError = error; };
  bool ok = false;
  try {
    ok = FConnection->Connect();
  } catch (const ESocksProxyError& e) {
    // A SOCKS5 refusal is the one failure that raises: the proxy's own account is preferred to the
    // exception's text.
    Fail(FConnection->Proxy().FailureText().empty() ? "proxy: " + e.Message() : FConnection->Proxy().FailureText());
  }
  // The recording handler captures a local by reference, so it must be replaced before this
  // function returns, on every path, including after the catch.
  FConnection->OnError = [](TObject*, int) {};
  // After a SOCKS5 exception this Fail changes nothing, because Fail keeps the first reason.
  if (!ok) {
    if (!FConnection->Proxy().FailureText().empty()) {
      // The proxy is at fault: say which one, and how.
      Fail(FConnection->Proxy().FailureText() + DescribeSocketError(socketError));
    } else if (!FConnection->SSLFailure().empty()) {
      // A TLS failure gets the prefix "TLS: " unless its text already starts with "TLS".
      const AnsiString failure = FConnection->SSLFailure();
      Fail(StartsWithNoCase(failure, "TLS") ? failure : "TLS: " + failure);
    } else {
      Fail("cannot connect to " + host + ":" + port + DescribeSocketError(socketError));
    }
  }
  return ok;
}

// An absolute address connects to its own host; any other text is a path on the host of the
// current connection and needs one. Redirects come back here through Request, under the same
// transfer scope.
bool THTTPClient::OpenUrl(const AnsiString& url, const std::vector<TMultiPartFormData>& parts, TDateTime ifModifiedSince,
                          bool useRange, int64_t rangeStart, int64_t rangeLength, bool headOnly) {
  TTransferScope scope(*this);
  AnsiString authority, path, fileName, host, port;
  const bool absolute = SplitUrl(url, authority, path, fileName, host, port);
  if (!absolute) {
    // Another scheme is no path on the current host.
    if (const AnsiString scheme = SchemeOf(url); !scheme.empty()) {
      Fail("cannot fetch '" + Printable(url) + "': the address scheme '" + Printable(scheme) +
           "' is not supported (only http and https)");
      return false;
    }
    if (FConnection->Host().empty()) {
      Fail("'" + Printable(url) + "' is not an http or https address");
      return false;
    }
  }
  // An absolute address must itself be https; a path is judged by whether the current connection
  // uses TLS.
  if (RequireHttps && (absolute ? !StartsWithNoCase(url, "https://") : !FConnection->UseSSL())) {
    Fail("refused '" + url + "': only https is allowed here");
    FConnection->Disconnect();
    return false;
  }
  if (absolute) {
    if (AutoReferer && Referer.empty()) Referer = url.substr(0, url.rfind('/'));
    if (host.empty()) host = FConnection->Host();
    // An explicit ":80" or a missing port is left out of the Host value; any other port is kept in
    // it.
    if (authority.empty()) authority = port == "80" || port.empty() ? host : host + ":" + port;
    if (port.empty()) port = "80";
    // A change of scheme never reuses the connection of the other one.
    const bool secure = StartsWithNoCase(url, "https://");
    // Switching between http and https drops the old connection before the TLS flag changes.
    if (secure != FConnection->UseSSL()) {
      FConnection->Disconnect();
      FConnection->SetUseSSL(secure);
    }
    if (!Connect(host, port)) return false;
  } else {
    if (url.empty()) {
      Fail("empty URL");
      return false;
    }
    // "x/y" becomes "/x/y"; the Host value comes from the current connection, without ":80".
    path = url[0] == '/' ? url : "/" + url;
    authority = FConnection->Port() == "80" || FConnection->Port().empty() ? FConnection->Host()
                                                                            : FConnection->Host() + ":" + FConnection->Port();
    if (!Connect(FConnection->Host(), FConnection->Port())) return false;
  }
  return Request(authority, path, parts, ifModifiedSince, useRange, rangeStart, rangeLength, headOnly);
}

// A top-level request: the redirect count and error text start fresh here, not in the redirects
// OpenUrl follows. Non-empty postData becomes one unnamed part in a TStringStream, so it goes out
// as a form-urlencoded POST; the stream lives on this frame for the whole request and any
// redirect.
bool THTTPClient::RequestString(const AnsiString& url, const RawByteString& postData, TDateTime ifModifiedSince,
                                bool useRange, int64_t rangeStart, int64_t rangeLength, bool headOnly) {
  TTransferScope scope(*this);
  FRedirects = 0;
  FErrorText.clear();
  if (postData.empty()) return OpenUrl(url, {}, ifModifiedSince, useRange, rangeStart, rangeLength, headOnly);
  TStringStream body(postData);
  return OpenUrl(url, {TMultiPartFormData{"", "", &body}}, ifModifiedSince, useRange, rangeStart, rangeLength, headOnly);
}

bool THTTPClient::Request(const AnsiString& authority, const AnsiString& requestPath,
                          const std::vector<TMultiPartFormData>& parts, TDateTime ifModifiedSince, bool useRange,
                          int64_t rangeStart, int64_t rangeLength, bool headOnly) {
  TTransferScope scope(*this);
  FState = stBusy;
  const AnsiString path = EncodePath(requestPath);
  if (path.empty()) {
    Fail("empty path");
    return false;
  }
  if (HasControlByte(authority)) {
    Fail("bad host name '" + authority + "'");
    return false;
  }
  ResetResponse();
  const bool hasBody = !parts.empty();
  // More than one part, or a single part with a name, makes a multipart body.
  const bool multipart = parts.size() > 1 || (hasBody && !parts[0].Name.empty());
  const char* method = headOnly ? "HEAD" : hasBody ? "POST" : "GET";
  AnsiString head = AnsiString(method) + " " + path + " HTTP/1." + std::to_string(HttpMinorVersion) + "\r\n";
  head += "Host: " + authority + "\r\n";
  head += "Accept: " + Accept + "\r\n";
  head += "Pragma: no-cache\r\n";
  head += "Cache-Control: no-cache\r\n";
  // A range is sent only for a start of 1 or more; with no length it is open-ended, so start 100
  // gives "Range: bytes=100-".
  if (useRange && rangeStart >= 1) {
    head += rangeLength < 1 ? "Range: bytes=" + std::to_string(rangeStart) + "-\r\n"
                            : "Range: bytes=" + std::to_string(rangeStart) + "-" + std::to_string(rangeStart + rangeLength) + "\r\n";
  }
  if (!Referer.empty() && !HasControlByte(Referer)) head += "Referer: " + Referer + "\r\n";
  if (!UserAgent.empty()) head += "User-Agent: " + UserAgent + "\r\n";
  // The cookie manager gets the unencoded path and whether the connection uses TLS.
  const AnsiString cookies = GetCookieManager().GetCookieHeader(authority, requestPath, FConnection->UseSSL());
  if (!cookies.empty()) head += "Cookie: " + cookies + "\r\n";
  head += KeepAlive ? "Connection: Keep-Alive\r\n" : "Connection: close\r\n";
  if (AcceptCompression) head += "Accept-Encoding: gzip,deflate\r\n";
  if (ifModifiedSince != 0) head += "If-Modified-Since:" + FormatHttpDate(ifModifiedSince) + "\r\n";
  std::vector<int64_t> starts;
  // Without a body the head ends here. A multipart head stays open: SendMultipart adds its
  // Content-Length and the blank line once it has summed the parts. A single part's length runs
  // from the stream's current position to its end.
  if (!hasBody) {
    head += "\r\n";
  } else if (multipart) {
    head += AnsiString("Content-Type:multipart/form-data; boundary=") + kBoundary + "\r\n";
  } else {
    TStream* stream = parts[0].Stream;
    const int64_t length = stream ? stream->Size() - stream->Position() : 0;
    if (IsStringStream(stream)) {
      head += "Content-Type:application/x-www-form-urlencoded; charset=UTF-8\r\n";
    } else {
      head += "Content-Type:application/octet-stream\r\nContent-Transfer-Encoding: binary\r\n";
    }
    head += "Content-Length: " + std::to_string(length) + "\r\n\r\n";
  }
  // Each part's starting position is kept so a resend after a dropped connection, or a redirect,
  // starts its body from the same place.
  for (const TMultiPartFormData& part : parts) starts.push_back(part.Stream ? part.Stream->Position() : 0);
  FHeadRequest = headOnly;
  FRequestHadIms = ifModifiedSince != 0;
  // Only a reused connection gets a second attempt: FReused is cleared before retrying, so this
  // loop runs at most twice. A response that had started is never resent.
  for (;;) {
    OutputDebugStringA(("Http Request Host: " + authority + ", URL: " + path).c_str());
    FResponseStarted = false;
    bool sent = FConnection->SendText(head) == static_cast<int>(head.size());
    if (sent && hasBody) sent = SendBody(parts, starts);
    if (!sent) FState = stSendFailed;
    if (sent && ReadHeaders()) break;
    // A kept-alive connection the server had already dropped: once more on a new one, but only
    // when nothing of a response arrived (the request may have been acted on otherwise).
    if (FReused && !FClosed && !FResponseStarted) {
      FReused = false;
      FConnection->Disconnect();
      if (!FConnection->Connect()) {
        Fail("cannot reconnect to " + authority);
        return false;
      }
      FState = stBusy;
      continue;
    }
    // Only the first of these texts sticks (Fail keeps the first), so a send failure is named
    // before a time-out and both before the general text; a reason ReadHeadOnce gave already
    // stays.
    if (FState == stSendFailed) Fail("cannot send the request to " + authority);
    if (FState == stTimedOut) Fail("timed out waiting for the response of " + authority);
    Fail("no valid response from " + authority);
    // What is left on the connection cannot be read as the next answer.
    const uint8_t state = FState;
    CloseConnection();
    if (state == stTimedOut || state == stSendFailed) FState = state;
    return false;
  }
  OutputDebugStringA(FHeaders.empty() ? "" : FHeaders[0].c_str());
  // Up to three leading digits of "200 OK" give 200; anything that is not a digit ends them early.
  const AnsiString status = HeaderValue("HTTP/");
  FStatus = 0;
  for (size_t i = 0; i < status.size() && i < 3 && std::isdigit(static_cast<unsigned char>(status[i])); ++i)
    FStatus = FStatus * 10 + (status[i] - '0');

  // Only 302 is followed. The body is not read: the connection is dropped and the parts' streams
  // are set back to where they started, then OpenUrl sends the request again as a GET or POST
  // (never HEAD) to the new address.
  if (FStatus == 302) {
    const AnsiString location = HeaderValue("Location");
    FConnection->Disconnect();  // the redirect's own body is not wanted
    if (location.empty()) {
      Fail("redirect without a Location");
      return false;
    }
    if (++FRedirects > kMaxRedirects) {
      Fail("too many redirects");
      return false;
    }
    OutputDebugStringA(("Http Redirect to: " + location).c_str());
    for (size_t i = 0; i < parts.size(); ++i) {
      if (parts[i].Stream) parts[i].Stream->SetPosition(starts[i]);
    }
    return OpenUrl(location, parts, ifModifiedSince, useRange, rangeStart, rangeLength, false);
  }
  // A 304 counts as success only when this request carried If-Modified-Since.
  const bool ok = FStatus == 200 || FStatus == 206 || (FStatus == 304 && FRequestHadIms);
  if (!ok) {
    Fail("HTTP status " + (FHeaders.empty() ? AnsiString("?") : FHeaders[0]));
    FConnection->Disconnect();
    return false;
  }
  // Cookies are kept only from answers accepted above; 11 is the length of "Set-Cookie:".
  for (const AnsiString& line : FHeaders) {
    if (StartsWithNoCase(line, "Set-Cookie:")) GetCookieManager().SetCookie(authority, Trim(line.substr(11)), requestPath);
  }
  // The body's framing must be plain: one length, or the transfer codings that end in
  // chunked, never both (two framings are how a response is smuggled past a check).
  std::vector<AnsiString> lengths;
  // Each Content-Length line is split at its commas too: "5, 5" gives two equal entries and is
  // refused as given twice, "5, 6" as two different lengths; an empty value gives one empty entry,
  // which ParseLength then refuses.
  for (const AnsiString& value : HeaderValues("Content-Length")) {
    for (size_t at = 0; at <= value.size();) {
      const size_t comma = std::min(value.find(',', at), value.size());
      lengths.push_back(Trim(value.substr(at, comma - at)));
      at = comma + 1;
    }
  }
  if (lengths.size() > 1) {
    const bool differ = std::any_of(lengths.begin(), lengths.end(), [&](const AnsiString& l) { return l != lengths[0]; });
    AnsiString all;
    for (const AnsiString& l : lengths) all += (all.empty() ? "" : ", ") + l;
    Fail(differ ? "the answer gives two different lengths (Content-Length '" + Printable(all) + "')"
                : "the answer gives its length more than once (Content-Length '" + Printable(all) + "')");
    CloseConnection();
    return false;
  }
  // An answer without a body (to HEAD, 204, 304) has no framing to get wrong.
  const bool bodiless = FHeadRequest || FStatus == 204 || FStatus == 304;
  if (!bodiless && !lengths.empty() && !HeaderValues("Transfer-Encoding").empty()) {
    Fail("the answer gives both a length and a transfer coding (Content-Length '" + Printable(lengths[0]) +
         "', Transfer-Encoding '" + Printable(HeaderValue("Transfer-Encoding")) + "')");
    CloseConnection();
    return false;
  }
  if (!lengths.empty()) {
    // The length may not exceed MaxBodyBytes.
    if (!ParseLength(lengths[0], MaxBodyBytes, FContentLength)) {
      Fail("bad or too large Content-Length '" + Printable(lengths[0]) + "'");
      FConnection->Disconnect();
      return false;
    }
    FHasContentLength = true;
  }
  AnsiString codingError;
  // A coding error does not matter for an answer without a body.
  if (!TransferCodings(codingError) && !bodiless) {
    Fail(codingError);
    CloseConnection();
    return false;
  }
  FKeepAliveTimeout = 0;
  const AnsiString keepAlive = HeaderValue("Keep-Alive");
  // Items are split at commas and spaces: "timeout=5, max=100" gives 5. A value that is not digits
  // or above 86400 is ignored and leaves 0, which makes the next Connect drop this connection.
  for (size_t at = 0; at < keepAlive.size();) {
    const size_t end = keepAlive.find_first_of(", ", at);
    const AnsiString item = keepAlive.substr(at, end == AnsiString::npos ? AnsiString::npos : end - at);
    if (StartsWithNoCase(item, "timeout=")) {
      int64_t seconds = 0;
      if (ParseLength(item.substr(8), 86400, seconds)) FKeepAliveTimeout = static_cast<int>(seconds);
    }
    if (end == AnsiString::npos) break;
    at = end + 1;
  }
  return true;
}

// Names are compared in lower case, empty list elements skipped. "gzip, chunked" sets FChunked and
// FTransferGzip to {true}; "chunked, gzip" is refused because chunked must come last.
// FTransferGzip keeps the order in which the server applied the compressions, which ReadBody
// relies on.
bool THTTPClient::TransferCodings(AnsiString& error) {
  FChunked = false;
  FTransferGzip.clear();
  std::vector<AnsiString> codings;
  for (const AnsiString& value : HeaderValues("Transfer-Encoding")) {
    for (size_t at = 0; at <= value.size();) {
      const size_t comma = std::min(value.find(',', at), value.size());
      AnsiString item = Trim(value.substr(at, comma - at));
      for (char& c : item) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (!item.empty()) codings.push_back(item);  // a list may hold empty elements
      at = comma + 1;
    }
  }
  // A few compressions at most: a longer chain only multiplies the work of a small answer.
  constexpr size_t kMaxCodings = 4;
  if (codings.size() > kMaxCodings) {
    error = "the answer names " + std::to_string(codings.size()) + " transfer codings (at most " +
            std::to_string(kMaxCodings) + " are read)";
    return false;
  }
  for (size_t i = 0; i < codings.size(); ++i) {
    const AnsiString& coding = codings[i];
    if (coding == "chunked") {
      if (i + 1 != codings.size()) {
        error = "the answer's transfer coding chunked is not the last one (Transfer-Encoding '" +
                Printable(HeaderValue("Transfer-Encoding")) + "')";
        return false;
      }
      FChunked = true;
    } else if (coding == "gzip" || coding == "x-gzip") {
      FTransferGzip.push_back(true);
    } else if (coding == "deflate") {
      FTransferGzip.push_back(false);
    } else {
      error = "the answer's transfer coding '" + Printable(coding) + "' is not supported (only chunked, gzip and deflate)";
      return false;
    }
  }
  return true;
}

// A single part is sent again from its recorded start, so a resend repeats the same bytes; a part
// with no stream sends nothing, matching the Content-Length 0 Request declared for it.
bool THTTPClient::SendBody(const std::vector<TMultiPartFormData>& parts, const std::vector<int64_t>& starts) {
  const bool multipart = parts.size() > 1 || !parts[0].Name.empty();
  if (multipart) return SendMultipart(parts);
  if (!parts[0].Stream) return true;
  parts[0].Stream->SetPosition(starts[0]);
  return FConnection->SendStream(*parts[0].Stream) >= 0;
}

bool THTTPClient::SendMultipart(const std::vector<TMultiPartFormData>& parts) {
  // FReceived and FContentLength serve as upload progress counters here; ReadBody resets them for
  // the answer.
  FReceived = 0;
  FContentLength = 0;
  const AnsiString boundaryLine = AnsiString("--") + kBoundary + "\r\n";
  const AnsiString closeLine = AnsiString("--") + kBoundary + "--\r\n";
  std::vector<AnsiString> heads;
  int64_t length = 0;
  // Parts without a stream are skipped both here and in the sending loop, so heads stays in step
  // with the parts that are sent.
  for (const TMultiPartFormData& part : parts) {
    if (!part.Stream) continue;
    AnsiString head = "Content-Disposition: form-data; name=\"" + HtmlEscape(part.Name) + "\"";
    if (!part.FileName.empty()) head += "; filename=\"" + HtmlEscape(part.FileName) + "\"";
    head += "\r\n";
    if (!part.FileName.empty()) head += "Content-Type:file\r\n";
    head += "\r\n";
    const int64_t size = part.Stream->Size();
    FContentLength += size;
    // Each part adds its separator line, its head, the whole stream's size and the CRLF after its
    // data; the closing line is added once after the loop. The sum must match what the second loop
    // sends byte for byte.
    length += static_cast<int64_t>(boundaryLine.size() + head.size()) + size + 2;
    heads.push_back(head);
  }
  length += static_cast<int64_t>(closeLine.size());
  if (FConnection->SendText("Content-Length:" + std::to_string(length) + "\r\n\r\n") <= 0) return false;
  std::vector<char> buffer(static_cast<size_t>(std::max(BufferSize, 512)));
  size_t index = 0;
  for (const TMultiPartFormData& part : parts) {
    if (!part.Stream) continue;
    if (FConnection->SendText(boundaryLine + heads[index++]) <= 0) return false;
    // Unlike a single-part body, a multipart part is always sent from its first byte, to the size
    // counted above.
    part.Stream->SetPosition(0);
    const int64_t size = part.Stream->Size();
    for (int64_t sent = 0; sent < size;) {
      const int32_t n = part.Stream->Read(buffer.data(), static_cast<int32_t>(std::min<int64_t>(buffer.size(), size - sent)));
      // A stream that gives fewer bytes than its Size reports fails the send, rather than sending
      // less than the declared length.
      if (n <= 0) return false;  // the stream is shorter than its size
      if (FConnection->SendText(AnsiString(buffer.data(), n)) != n) return false;
      sent += n;
      FReceived += n;
      Progress();
    }
    if (FConnection->SendText("\r\n") != 2) return false;
  }
  return FConnection->SendText(closeLine) == static_cast<int>(closeLine.size());
}

bool THTTPClient::ReadHeadOnce() {
  FHeaders.clear();
  // Silence, not a closed peer or a cancel, is what counts as a time-out.
  if (!FConnection->WaitForData(Timeout)) {
    if (!FClosed && !FConnection->PeerClosed()) FState = stTimedOut;
    return false;
  }
  // From here on bytes of an answer have come, so Request will not resend the request on a new
  // connection.
  FResponseStarted = true;
  size_t total = 0;
  for (;;) {
    AnsiString line;
    // A failed line is classified by what is left: bytes still waiting mean the line did not fit,
    // a closed peer means the head was cut off, and otherwise the wait ran out.
    if (!FConnection->ReadLine(line, Timeout, "\r\n", kMaxLine)) {
      const bool waiting = FConnection->WaitForData(0);
      const bool ended = !waiting && FConnection->PeerClosed();
      if (!FClosed && !waiting && !ended) FState = stTimedOut;
      Fail(ended     ? AnsiString("the connection was closed or reset before the response head was complete")
           : waiting ? "a line of the response head is longer than 16 KiB"
                     : "timed out reading the response head");
      return false;
    }
    const bool hadNul = FConnection->LastLineHadNul();
    // Lines are trimmed, so a folded continuation line is kept as a line of its own; the head's
    // total counts the trimmed bytes without their line ends.
    line = Trim(line);
    // A line that held only a NUL is not taken as the empty line that ends the head.
    if (line.empty() && !hadNul) break;
    total += line.size();
    if (total > kMaxHead) {
      Fail("response head larger than 64 KiB");
      return false;
    }
    // A NUL ends the line for some readers and not for others: no safe reading of it exists.
    if (hadNul) {
      Fail("a NUL byte in the response head (line " + std::to_string(FHeaders.size() + 1) + ")");
      return false;
    }
    FHeaders.push_back(line);
  }
  if (FHeaders.empty() || !StartsWithNoCase(FHeaders[0], "HTTP/")) {
    Fail("not an HTTP response");
    return false;
  }
  return true;
}

// Interim heads are read and thrown away, eight at most, after which the answer counts as failed.
// "101" and any status not starting with '1' (or shorter than three bytes) end the loop.
bool THTTPClient::ReadHeaders() {
  FContentLength = 0;
  FStatus = 0;
  // Interim answers (100 Continue and the like) come before the real one.
  for (int interim = 0; interim < 8; ++interim) {
    if (!ReadHeadOnce()) return false;
    const AnsiString status = HeaderValue("HTTP/");
    if (status.size() < 3 || status[0] != '1' || status.compare(0, 3, "101") == 0) return true;
  }
  return false;
}

// OnProgress is not called once more bytes have come than FContentLength gives, so an answer
// without a length (0) reports nothing after its first bytes.
void THTTPClient::Progress() {
  Paced(FReceived);
  if (OnProgress && FReceived <= FContentLength) OnProgress(this, FReceived, FContentLength);
}

// Zero for a time-out, a closed peer or a cancel, with only the time-out marked; Receive's own
// result may be negative for a failed read.
int THTTPClient::ReceiveSome(void* buffer, int length) {
  if (!FConnection->WaitForData(Timeout)) {
    if (!FClosed && !FConnection->PeerClosed()) {
      FState = stTimedOut;
      Fail("timed out reading the body");
    }
    return 0;
  }
  return FConnection->Receive(buffer, length);
}

// With a length, no more than the remaining bytes are asked for, so nothing of the next answer on
// a kept connection is taken. Without one, only a clean close ends the body successfully: not a
// time-out, not a cancel, not a failed read. raw counts the bytes as they arrived, before any
// decoding, and is held to MaxBodyBytes.
bool THTTPClient::ReadByLength(TStream& sink, int64_t& raw) {
  std::vector<char> buffer(static_cast<size_t>(std::max(BufferSize, 8192)));
  for (;;) {
    if (FHasContentLength && FReceived >= FContentLength) return true;
    int64_t want = static_cast<int64_t>(buffer.size());
    if (FHasContentLength) want = std::min(want, FContentLength - FReceived);
    const int n = ReceiveSome(buffer.data(), static_cast<int>(want));
    if (n <= 0) {
      // Without a length the body ends with the connection; a time-out, the deadline or a
      // failed read is no end.
      if (FHasContentLength) {
        const AnsiString counts = std::to_string(FReceived) + " of " + std::to_string(FContentLength) + " bytes";
        Fail(FClosed ? "the transfer was stopped after " + counts
             : n < 0 ? "the connection failed after " + counts
                     : "the connection closed after " + counts);
      } else if (n < 0 || FConnection->DeadlinePassed()) {
        Fail("the connection failed after " + std::to_string(FReceived) + " bytes of the body");
      }
      return !FHasContentLength && n == 0 && FState != stTimedOut && !FClosed;
    }
    raw += n;
    if (raw > MaxBodyBytes) {
      Fail("body larger than allowed");
      return false;
    }
    sink.WriteBuffer(buffer.data(), n);
    FReceived += n;
    Progress();
  }
}

// A size line of at most 1024 bytes; extensions after ';' and anything after a space are dropped,
// and at most 15 hex digits keep stoll inside int64: "1a;x=y" gives 26. Trailer fields after the
// last chunk are read and thrown away, not added to FHeaders.
bool THTTPClient::ReadChunked(TStream& sink, int64_t& raw) {
  std::vector<char> buffer(static_cast<size_t>(std::max(BufferSize, 8192)));
  for (;;) {
    AnsiString line;
    if (!FConnection->ReadLine(line, Timeout, "\r\n", 1024)) {
      if (!FClosed && !FConnection->WaitForData(0) && !FConnection->PeerClosed()) FState = stTimedOut;
      Fail("chunked body ends without its last chunk");
      return false;
    }
    AnsiString size = line.substr(0, line.find(';'));
    size = Trim(size.substr(0, size.find(' ')));
    if (size.empty() || size.size() > 15 || !std::all_of(size.begin(), size.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); })) {
      Fail("bad chunk size line");
      return false;
    }
    const int64_t chunk = std::stoll(size, nullptr, 16);
    if (chunk == 0) {
      // Trailer fields, up to the empty line that ends the body.
      size_t total = 0;
      for (;;) {
        if (!FConnection->ReadLine(line, Timeout, "\r\n", kMaxLine)) {
          // Bytes still waiting: the line did not fit.
          Fail(FConnection->WaitForData(0) ? "a line of the chunked body's trailer is longer than 16 KiB"
                                           : "chunked body ends inside its trailer");
          return false;
        }
        const bool hadNul = FConnection->LastLineHadNul();
        if (line.empty() && !hadNul) return true;
        total += line.size();
        if (total > kMaxHead) {
          Fail("the chunked body's trailer is larger than 64 KiB");
          return false;
        }
        if (hadNul) {
          Fail("a NUL byte in the chunked body's trailer");
          return false;
        }
      }
    }
    // The whole chunk is checked against the limit before any of it is read.
    if (raw + chunk > MaxBodyBytes) {
      Fail("body larger than allowed");
      return false;
    }
    FContentLength += chunk;
    for (int64_t left = chunk; left > 0;) {
      const int n = ReceiveSome(buffer.data(), static_cast<int>(std::min<int64_t>(left, static_cast<int64_t>(buffer.size()))));
      if (n <= 0) {
        Fail("chunk cut off");
        return false;
      }
      sink.WriteBuffer(buffer.data(), n);
      left -= n;
      raw += n;
      FReceived += n;
      Progress();
    }
    // The line after a chunk's data must be empty, and is allowed at most 16 bytes.
    if (!FConnection->ReadLine(line, Timeout, "\r\n", 16) || !line.empty()) {
      Fail("chunk not followed by its line end");
      return false;
    }
  }
}

// Runs after a successful Request. Returns the raw bytes received, not the decoded bytes written
// to target; FBodyComplete tells whether the body ended properly.
int64_t THTTPClient::ReadBody(TStream& target) {
  FReceived = 0;
  FBodyComplete = false;
  if (!FConnection->Connected()) return 0;
  // No body to read: progress is reported as done, and the connection is kept only when the answer
  // asked for keep-alive.
  if (FStatus == 304 || FStatus == 204 || FHeadRequest) {
    if (OnProgress) OnProgress(this, 100, 100);
    FBodyComplete = true;
    if (!EqualsNoCase(HeaderValue("Connection"), "keep-alive")) CloseConnection();
    return 0;
  }
  // What came is undone in the reverse order of its making: the chunks, the transfer's
  // compressions from the last applied, then the content's own.
  std::vector<std::unique_ptr<TInflateStream>> inflaters;
  TStream* sink = &target;
  const AnsiString encoding = HeaderValue("Content-Encoding");
  // Decompressors are chained toward the target: the content's own one writes into the target,
  // each transfer one into the one before. With Content-Encoding gzip and Transfer-Encoding
  // "deflate, chunked", the chunks are undone by ReadChunked, then deflate, then gzip, and the
  // last one made gets the raw bytes.
  if (EqualsNoCase(encoding, "gzip") || EqualsNoCase(encoding, "x-gzip")) {
    inflaters.push_back(std::make_unique<TInflateStream>(TZInflater::TFormat::Gzip, MaxBodyBytes, *sink));
  } else if (EqualsNoCase(encoding, "deflate")) {
    inflaters.push_back(std::make_unique<TInflateStream>(TZInflater::TFormat::Deflate, MaxBodyBytes, *sink));
  }
  if (!inflaters.empty()) sink = inflaters.back().get();
  for (const bool gzip : FTransferGzip) {
    inflaters.push_back(std::make_unique<TInflateStream>(gzip ? TZInflater::TFormat::Gzip : TZInflater::TFormat::Deflate,
                                                         MaxBodyBytes, *sink));
    sink = inflaters.back().get();
  }
  int64_t raw = 0;
  bool complete = false;
  // The rate rule holds only while a body is read; it is dropped and the deadline set again
  // afterwards, so the next head is held to the total limit alone.
  if (MinimumRate > 0) {
    FPace = std::make_unique<TTransferPace>(MinimumRate, std::chrono::milliseconds(std::max(RateWindow, 1)));
    FPace->Start(std::chrono::steady_clock::now());
    ApplyDeadline();
  }
  try {
    if (FChunked) {
      FContentLength = 0;
      complete = ReadChunked(*sink, raw);
    } else {
      complete = ReadByLength(*sink, raw);
    }
    // The one that took the raw bytes first: each passes what it holds on to the next.
    for (auto inflater = inflaters.rbegin(); complete && inflater != inflaters.rend(); ++inflater) (*inflater)->Finish();
  } catch (const EZCompressionError& e) {
    Fail(e.Message());
    complete = false;
  } catch (const EStreamError& e) {
    Fail("cannot write the body: " + e.Message());
    complete = false;
  }
  FPace.reset();
  ApplyDeadline();
  FBodyComplete = complete;
  // A connection is kept only after a complete body from an answer that asked for keep-alive; a
  // time-out stays visible in FState after the close.
  if (!complete || !EqualsNoCase(HeaderValue("Connection"), "keep-alive")) {
    const uint8_t state = FState;
    CloseConnection();
    if (state == stTimedOut) FState = stTimedOut;
  }
  return raw;
}

// The state becomes stCompleted only when both the request and the whole body succeeded.
bool THTTPClient::GetToStream(const AnsiString& url, const RawByteString& postData, TStream& target,
                              TDateTime ifModifiedSince, bool useRange, int64_t rangeStart, int64_t rangeLength) {
  TTransferScope scope(*this);
  if (!RequestString(url, postData, ifModifiedSince, useRange, rangeStart, rangeLength, false)) return false;
  ReadBody(target);
  if (!FBodyComplete) return false;
  FState = stCompleted;
  return true;
}

namespace {

// stat follows links, so a link to a regular file counts as existing.
bool FileExists(const AnsiString& name) {
  struct stat info{};
  return ::stat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// TDateTime day 25569 is the Unix epoch, so a modification time of 86400 s gives day 25570 before
// the change to local time; zero when the file cannot be read.
TDateTime FileWriteTime(const AnsiString& name) {
  struct stat info{};
  if (::stat(name.c_str(), &info) != 0) return 0;
  return UtcToLocal(25569.0 + static_cast<double>(info.st_mtim.tv_sec) / 86400.0);
}

// UTIME_OMIT leaves the access time as it is; the modification time is rounded to whole seconds,
// and a failure is ignored.
void SetFileWriteTime(const AnsiString& name, TDateTime local) {
  const double seconds = std::round((LocalToUtc(local) - 25569.0) * 86400.0);
  timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = static_cast<time_t>(seconds);
  times[1].tv_nsec = 0;
  ::utimensat(AT_FDCWD, name.c_str(), times, 0);
}

// The day a cached file was last fetched or confirmed, kept beside it.
AnsiString FetchRecordName(const AnsiString& fileName) { return fileName + ".fetched"; }

// The same local "yyyy-mm-dd" form is written to and compared with the fetch record.
AnsiString Today() { return FormatDateTime("yyyy-mm-dd", Now()); }

}  // namespace

namespace {

// "dir/name (n).ext" for fileName "dir/name.ext".
AnsiString NumberedFileName(const AnsiString& fileName, int number) {
  // Only a dot inside the last name starts the extension: "dir/a.tar.gz" with 2 gives "dir/a.tar
  // (2).gz", while ".bashrc" gives ".bashrc (2)".
  const size_t slash = fileName.rfind('/');
  const size_t nameStart = slash == AnsiString::npos ? 0 : slash + 1;
  size_t dot = fileName.rfind('.');
  if (dot == AnsiString::npos || dot <= nameStart) dot = fileName.size();
  return fileName.substr(0, dot) + " (" + std::to_string(number) + ")" + fileName.substr(dot);
}

// Renames without replacing anything: 0, or the errno (EEXIST when `to` exists).
int RenameNoReplace(const AnsiString& from, const AnsiString& to) {
  // RENAME_NOREPLACE refuses an existing target in the same step as the rename; EINVAL or ENOSYS
  // means the file system or kernel lacks it, and any other error is returned.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without it: a hard link refuses an existing name just the same.
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  ::unlink(from.c_str());
  return 0;
}

}  // namespace

// With useCache, a file whose record holds today's date is taken as it stands, with no request. A
// missing or unreadable record falls through to a conditional request with the file's modification
// time as If-Modified-Since.
bool THTTPClient::DownloadToFile(const AnsiString& url, const RawByteString& postData, const AnsiString& fileName,
                                 bool useCache, bool useRange, int64_t rangeStart, int64_t rangeLength) {
  TTransferScope scope(*this);
  FErrorText.clear();
  FSavedFileName.clear();
  TDateTime ifModifiedSince = 0;
  if (useCache && FileExists(fileName)) {
    TMemoryStream record;
    try {
      record.LoadFromFile(FetchRecordName(fileName));
      const AnsiString day(static_cast<const char*>(record.Memory()), static_cast<size_t>(record.Size()));
      if (Trim(day) == Today()) {
        FSavedFileName = fileName;
        return true;
      }
    } catch (const Exception&) {
    }
    ifModifiedSince = FileWriteTime(fileName);
  }
  // What stands at the name now: that file may be replaced, and nothing that comes later.
  struct stat before{};
  // lstat notes what stands at the name now (link or file, its device and inode) so the rename
  // below can tell whether the same file is still there.
  const bool existed = ::lstat(fileName.c_str(), &before) == 0;

  // The temporary file is made new, never through a link and never over a file that is there
  // (another download of the same name, or a link someone put in its place).
  AnsiString temporary;
  int descriptor = -1;
  // ".part", then ".2.part" up to ".100.part"; only an existing name moves on to the next one, any
  // other error stops at once.
  for (int number = 1; number <= 100 && descriptor < 0; ++number) {
    temporary = number == 1 ? fileName + ".part" : fileName + "." + std::to_string(number) + ".part";
    descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (descriptor < 0 && errno != EEXIST) break;
  }
  if (descriptor < 0) {
    Fail("cannot create '" + temporary + "': " + std::strerror(errno));
    return false;
  }
  bool ok = false;
  bool written = false;
  try {
    // The descriptor is closed below on every path, because a failed close can lose written data.
    THandleStream file(descriptor);
    ok = GetToStream(url, postData, file, ifModifiedSince, useRange, rangeStart, rangeLength);
    written = file.Size() > 0;
  } catch (const EStreamError& e) {
    Fail(e.Message());
    ok = false;
  }
  if (::close(descriptor) != 0 && ok && written) {
    Fail("cannot write '" + temporary + "': " + std::strerror(errno));
    ok = false;
  }
  std::error_code error;
  // An empty result removes the temporary file. A 304 keeps the existing file as the saved one; an
  // empty body with any other success counts as failure.
  if (!ok || !written) {
    fs::remove(fs::path(temporary), error);
    if (ok && FStatus != 304) {
      Fail("the server sent an empty body");
      return false;
    }
    if (!ok) return false;
    FSavedFileName = fileName;
  } else {
    struct stat now{};
    // Only the same regular file as before (same device and inode) is replaced; a new name, or
    // anything put in its place meanwhile, leads to the next free name, "a (2).zip" for "a.zip",
    // up to 1000.
    const bool sameFile = existed && ::lstat(fileName.c_str(), &now) == 0 && S_ISREG(now.st_mode) &&
                          now.st_dev == before.st_dev && now.st_ino == before.st_ino;
    AnsiString target = fileName;
    int result = 0;
    if (sameFile) {
      // The file this download refreshes.
      result = ::rename(temporary.c_str(), fileName.c_str()) == 0 ? 0 : errno;
    } else {
      // Nothing that appeared meanwhile is replaced: the download takes the next free name.
      result = RenameNoReplace(temporary, target);
      for (int number = 2; result == EEXIST && number <= 1000; ++number) {
        target = NumberedFileName(fileName, number);
        result = RenameNoReplace(temporary, target);
      }
    }
    if (result != 0) {
      Fail("cannot rename '" + temporary + "' to '" + target + "': " + std::strerror(result));
      fs::remove(fs::path(temporary), error);
      return false;
    }
    FSavedFileName = target;
    // The file takes the server's Last-Modified time, or now, which the next cached download sends
    // as If-Modified-Since.
    const TDateTime modified = ParseHttpDate(HeaderValue("Last-Modified"));
    SetFileWriteTime(target, modified != 0 ? modified : Now());
  }
  // The record is written only when the file kept the requested name, a 304 confirmation included;
  // a failure to write it is ignored.
  if (useCache && FSavedFileName == fileName) {
    try {
      TFileStream record(FetchRecordName(fileName), fmCreate);
      const AnsiString day = Today();
      record.WriteBuffer(day.data(), static_cast<int32_t>(day.size()));
    } catch (const Exception&) {
    }
  }
  return true;
}
