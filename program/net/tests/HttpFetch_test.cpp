// The http-fetch tool end to end, against loopback origins, directly and through real
// tinyproxy and microsocks processes started here (skipped when they are not installed).

#include <gtest/gtest.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "NetTestEnvironment.h"
#include "platform/testing/ChildProcesses.h"
#include "platform/testing/Processes.h"
#include "platform/testing/Watchdog.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using testnet::Connection;
using testnet::Request;
using testnet::Server;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

struct Result {
  int exitCode = -1;
  std::string errors;
};

class HttpFetchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() / ("brantwell-http-fetch-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    out = (folder / "out.bin").string();
  }
  void TearDown() override {
    for (pid_t pid : children) platform::testing::EndChild(pid, 5s);
    fs::remove_all(folder);
  }

  pid_t Start(const std::vector<std::string>& args, const std::string& errorFile) {
    const int errors = ::open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int nothing = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    pid_t pid = -1;
    if (errors >= 0 && nothing >= 0)
      pid = platform::testing::StartChild(args, {}, {{errors, STDERR_FILENO}, {nothing, STDOUT_FILENO}});
    if (errors >= 0) ::close(errors);
    if (nothing >= 0) ::close(nothing);
    return pid;
  }

  Result Fetch(std::vector<std::string> options, const std::string& url) {
    std::vector<std::string> args = {std::string(BRANTWELL_BIN_DIR) + "/http-fetch"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(url);
    args.push_back(out);
    const std::string errors = (folder / "stderr.txt").string();
    const pid_t pid = Start(args, errors);
    Result result;
    const int status = pid > 0 ? platform::testing::WaitForChild(pid) : -1;
    if (status >= 0 && status < 128) result.exitCode = status;
    result.errors = ReadAll(errors);
    return result;
  }

  // Starts a helper program and waits until it listens on the port.
  bool StartListening(const std::vector<std::string>& args, uint16_t port) {
    const pid_t pid = Start(args, (folder / (args[0] + ".log")).string());
    if (pid <= 0) return false;
    children.push_back(pid);
    for (int i = 0; i < 100; ++i) {
      if (testnet::PortOpen(port)) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }

  fs::path folder;
  std::string out;
  std::vector<pid_t> children;
  platform::testing::Watchdog watchdog{60s};
};

Server::Handler Origin() {
  return [](Connection& c, int) {
    Request r;
    while (c.ReadRequest(r)) {
      std::string response;
      if (r.target == "/file") {
        response = "HTTP/1.1 200 OK\r\nContent-Length: 11\r\nConnection: keep-alive\r\n\r\nhello world";
      } else if (r.target == "/two-lengths") {
        response = "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nContent-Length: 11\r\n\r\nhello world";
      } else if (r.target == "/big") {
        response = "HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n" + std::string(5000, 'b');
      } else if (r.target == "/stall") {
        c.Send("HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\nabc");
        c.WaitForClose(5000);
        return;
      } else {
        response = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n";
      }
      if (!c.Send(response)) return;
    }
  };
}

TEST_F(HttpFetchTest, WritesTheBodyOrNothingWithAReason) {
  Server origin(Origin());
  Server secure(Origin(), &LocalhostCredentials());
  Result r = Fetch({}, origin.Url("/file"));
  EXPECT_EQ(r.exitCode, 0) << r.errors;
  EXPECT_EQ(ReadAll(out), "hello world");
  fs::remove(out);
  r = Fetch({}, "https://localhost:" + std::to_string(secure.Port()) + "/file");
  EXPECT_EQ(r.exitCode, 0) << r.errors;
  EXPECT_EQ(ReadAll(out), "hello world");
  fs::remove(out);
  const std::string unused = std::to_string(testnet::UnusedPort());
  const struct {
    const char* name;
    std::vector<std::string> options;
    std::string url;
    std::string said;
  } failures[] = {
      {"404", {}, origin.Url("/missing"), "404"},
      {"too big", {"--max-bytes", "1000"}, origin.Url("/big"), "too large"},
      {"stalled", {"--timeout", "300"}, origin.Url("/stall"), "timed out"},
      {"refused", {}, "http://127.0.0.1:" + unused + "/", "cannot connect to 127.0.0.1:" + unused},
      {"TLS name", {}, "https://127.0.0.2:" + std::to_string(secure.Port()) + "/file", "127.0.0.2"},
      {"not a URL", {}, "ftp://127.0.0.1/x", "the address scheme 'ftp' is not supported"},
      {"bad option", {"--proxy", "gopher://x:1"}, origin.Url("/file"), "bad proxy"},
      {"two lengths", {}, origin.Url("/two-lengths"), "two different lengths"},
      {"refused proxy",
       {"--proxy", "http://127.0.0.1:" + unused},
       origin.Url("/file"),
       "cannot connect to the HTTP proxy 127.0.0.1:" + unused},
  };
  for (const auto& f : failures) {
    r = Fetch(f.options, f.url);
    EXPECT_EQ(r.exitCode, 1) << f.name;
    EXPECT_NE(r.errors.find(f.said), std::string::npos) << f.name << ": " << r.errors;
    EXPECT_FALSE(fs::exists(out)) << f.name;
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1) << f.name;  // stderr.txt
  }
}

TEST_F(HttpFetchTest, PassesThroughTinyproxyWithBasicAuth) {
  if (::system("command -v tinyproxy >/dev/null 2>&1") != 0) GTEST_SKIP() << "tinyproxy is not installed";
  Server origin(Origin());
  const uint16_t port = testnet::UnusedPort();
  const std::string config = (folder / "tinyproxy.conf").string();
  platform::testing::WriteTextFile(config, "Port " + std::to_string(port) +
                                      "\nListen 127.0.0.1\nTimeout 30\nAllow 127.0.0.1\nMaxClients 10\n"
                                      "BasicAuth user secret\nLogLevel Critical\n");
  ASSERT_TRUE(StartListening({"tinyproxy", "-d", "-c", config}, port));
  const std::string proxy = "http://user:secret@127.0.0.1:" + std::to_string(port);
  Result r = Fetch({"--proxy", proxy}, origin.Url("/file"));
  EXPECT_EQ(r.exitCode, 0) << r.errors;
  EXPECT_EQ(ReadAll(out), "hello world");
  fs::remove(out);
  r = Fetch({"--proxy", "http://user:wrong@127.0.0.1:" + std::to_string(port)}, origin.Url("/file"));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_FALSE(fs::exists(out));
  EXPECT_NE(r.errors.find("the HTTP proxy 127.0.0.1:" + std::to_string(port) + " refused the tunnel"),
            std::string::npos)
      << r.errors;
  EXPECT_NE(r.errors.find("Unauthorized"), std::string::npos) << r.errors;  // tinyproxy's refusal
}

TEST_F(HttpFetchTest, PassesThroughMicrosocks) {
  if (::system("command -v microsocks >/dev/null 2>&1") != 0) GTEST_SKIP() << "microsocks is not installed";
  Server origin(Origin());
  const uint16_t port = testnet::UnusedPort();
  ASSERT_TRUE(StartListening({"microsocks", "-i", "127.0.0.1", "-p", std::to_string(port), "-u", "user", "-P", "secret"}, port));
  Result r = Fetch({"--proxy", "socks5://user:secret@127.0.0.1:" + std::to_string(port)},
                   "http://localhost:" + std::to_string(origin.Port()) + "/file");
  EXPECT_EQ(r.exitCode, 0) << r.errors;
  EXPECT_EQ(ReadAll(out), "hello world");
  fs::remove(out);
  r = Fetch({"--proxy", "socks5://user:wrong@127.0.0.1:" + std::to_string(port)}, origin.Url("/file"));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.errors.find("Authentication error to socks server."), std::string::npos) << r.errors;
}

}  // namespace
