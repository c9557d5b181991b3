// http-fetch: one URL through the program's HTTP client into a file.

#include <cstdio>
#include <cstring>
#include <string>

#include "program/net/HTTPClient.h"
#include "program/net/NetStartup.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: http-fetch [--proxy http://|socks5://[USER:PASS@]HOST:PORT] [--max-bytes N] [--timeout MS] URL OUT\n");
  return 1;
}

bool ParseNumber(const char* text, long long& value) {
  char* end = nullptr;
  value = std::strtoll(text, &end, 10);
  return *text && !*end && value > 0;
}

// "http://user:pass@host:port" or "socks5://host:port".
bool ParseProxy(const std::string& text, TFSProxyInfo& info) {
  std::string rest;
  if (text.rfind("http://", 0) == 0) {
    info.ProxyType = ptHttp;
    rest = text.substr(7);
  } else if (text.rfind("socks5://", 0) == 0) {
    info.ProxyType = ptSocks5;
    rest = text.substr(9);
  } else {
    return false;
  }
  if (!rest.empty() && rest.back() == '/') rest.pop_back();
  const size_t at = rest.rfind('@');
  if (at != std::string::npos) {
    const std::string credentials = rest.substr(0, at);
    const size_t colon = credentials.find(':');
    info.UserName = credentials.substr(0, colon);
    info.Password = colon == std::string::npos ? "" : credentials.substr(colon + 1);
    rest = rest.substr(at + 1);
  }
  const size_t colon = rest.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == rest.size()) return false;
  info.Host = rest.substr(0, colon);
  if (info.Host.size() > 2 && info.Host.front() == '[' && info.Host.back() == ']') info.Host = info.Host.substr(1, info.Host.size() - 2);
  info.Port = rest.substr(colon + 1);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  TFSProxyInfo proxy;
  long long maxBytes = 0;
  long long timeout = 0;
  std::string url;
  std::string out;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if ((arg == "--proxy" || arg == "--max-bytes" || arg == "--timeout") && i + 1 < argc) {
      const char* value = argv[++i];
      if (arg == "--proxy" && !ParseProxy(value, proxy)) {
        std::fprintf(stderr, "http-fetch: bad proxy '%s'\n", value);
        return 1;
      }
      if (arg == "--max-bytes" && !ParseNumber(value, maxBytes)) return Usage();
      if (arg == "--timeout" && (!ParseNumber(value, timeout) || timeout > 0x7fffffff)) return Usage();
    } else if (arg.rfind("--", 0) == 0) {
      return Usage();
    } else if (url.empty()) {
      url = arg;
    } else if (out.empty()) {
      out = arg;
    } else {
      return Usage();
    }
  }
  if (url.empty() || out.empty()) return Usage();
  if (!StartNetwork()) {
    std::fprintf(stderr, "http-fetch: cannot start the network\n");
    return 1;
  }
  SetDefaultProxyInfo(proxy);
  bool ok = false;
  std::string reason;
  {
    THTTPClient client;
    if (maxBytes > 0) client.MaxBodyBytes = maxBytes;
    if (timeout > 0) client.Timeout = static_cast<int32_t>(timeout);
    ok = client.DownloadToFile(url, "", out, false);
    reason = client.ErrorText();
  }
  StopNetwork();
  if (!ok) {
    std::fprintf(stderr, "http-fetch: %s: %s\n", url.c_str(), reason.empty() ? "failed" : reason.c_str());
    return 1;
  }
  return 0;
}
