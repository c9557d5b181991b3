// The update-check tool end to end against TLS origins on the loopback: it must end by
// itself, with its answer, however the server answered (the pool and its TLS sessions end
// before the TLS engine goes away at the end of the process).

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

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

TEST(UpdateCheckTool, EndsCleanlyWithItsAnswerAfterAGoodOrABrokenAnswerOverTls) {
  platform::testing::Watchdog watchdog{120s};
  const std::string description =
      "<?xml version=\"1.0\"?><LiveUpdate><ExeUrl>https://localhost/setup.sh</ExeUrl>"
      "<WhatNews><Item><Version>2.6.0.0</Version><Text>New</Text></Item></WhatNews></LiveUpdate>";
  const struct {
    const char* name;
    std::string answer;
    int status;
    std::string said;
  } cases[] = {
      {"a description, the connection kept alive",
       "HTTP/1.1 200 OK\r\nConnection: keep-alive\r\nKeep-Alive: timeout=30\r\nContent-Length: " +
           std::to_string(description.size()) + "\r\n\r\n" + description,
       0, "newer version 2.6.0.0 offered"},
      {"a broken head", "this is no answer of HTTP\r\n\r\n", 1, "page 1: Fail to check update."},
      {"two lengths",
       "HTTP/1.1 200 OK\r\nContent-Length: 10\r\nContent-Length: " + std::to_string(description.size()) + "\r\n\r\n" +
           description,
       1, "page 1: Fail to check update."},
  };
  const fs::path folder = fs::temp_directory_path() / ("brantwell-update-check-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  for (const auto& c : cases) {
    // The server keeps the connection open after its answer, as a kept-alive one would be.
    Server origin(
        [&](Connection& conn, int) {
          Request request;
          if (conn.ReadRequest(request) && conn.Send(c.answer)) conn.WaitForClose(10000);
        },
        &LocalhostCredentials());
    const std::string settings = (folder / "settings.ini").string();
    platform::testing::WriteTextFile(
        settings, "[Http]\nUpdateUrl=https://localhost:" + std::to_string(origin.Port()) + "/update.xml?p=%s&v=%s\n");
    // The fault this guards against struck in most runs, not all: a few runs each.
    for (int run = 0; run < 3; ++run) {
      std::string output;
      const int status = platform::testing::RunChild(
          {std::string(BRANTWELL_BIN_DIR) + "/update-check", "--settings", settings, "--product", "ABC"}, {}, &output);
      EXPECT_EQ(status, c.status) << c.name << ", run " << run << ": " << output;
      EXPECT_NE(output.find(c.said), std::string::npos) << c.name << ": " << output;
    }
  }
  std::error_code error;
  fs::remove_all(folder, error);
}

}  // namespace
