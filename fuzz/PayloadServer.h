#pragma once

// For the fuzz targets of the network: a loopback server that answers every connection with
// the current payload (after reading the request head), then closes. One per process, made
// on first use with the network started; it runs until the process ends.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "program/net/NetStartup.h"

namespace fuzz {

class PayloadServer {
 public:
  PayloadServer() {
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(m_listener, 8);
    ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    std::thread([this] { Run(); }).detach();
  }
  uint16_t Port() const { return m_port; }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }
  void SetPayload(std::string payload) {
    std::lock_guard lock(m_mutex);
    m_payload = std::move(payload);
  }

 private:
  void Run() {
    for (;;) {
      const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      // The request head, then the answer.
      std::string request;
      char buffer[4096];
      while (request.find("\r\n\r\n") == std::string::npos) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 1000) != 1) break;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        request.append(buffer, static_cast<size_t>(n));
      }
      std::string payload;
      {
        std::lock_guard lock(m_mutex);
        payload = m_payload;
      }
      ::send(fd, payload.data(), payload.size(), MSG_NOSIGNAL);
      ::shutdown(fd, SHUT_WR);
      ::close(fd);
    }
  }

  int m_listener = -1;
  uint16_t m_port = 0;
  std::mutex m_mutex;
  std::string m_payload;
};

// Stops the fuzz target at once where what it reads breaks a promise.
inline void Check(bool condition) {
  if (!condition) __builtin_trap();
}

// The process's one server, made on first use with the network started.
inline PayloadServer& Server() {
  static PayloadServer* server = [] {
    StartNetwork();
    return new PayloadServer;
  }();
  return *server;
}

}  // namespace fuzz
