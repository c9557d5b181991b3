/*
 * Tests SplitUrl and THTTPClient against local servers from the test environment, each one
 * scripted by a handler that receives the connection and its index. The fixture empties the shared
 * cookie manager and sets a time-out of 3000 before each test, and a watchdog ends any test that
 * hangs. The cases cover the request head, body framing and decoding, size and time limits, proxy
 * and address errors, connection reuse and resending, multipart uploads, redirects, ranges,
 * cookies and TLS. They also cover cancelling from another thread and saving to a file through a
 * temporary name.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <future>
#include <mutex>
#include <thread>
#include <fstream>
#include <unistd.h>

#include "NetTestEnvironment.h"
#include "platform/testing/Processes.h"
#include "platform/testing/Watchdog.h"
#include "program/net/CookieMgr.h"
#include "program/net/HTTPClient.h"
#include "rtl/DateTime.h"

namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
namespace fs = std::filesystem;
using testnet::Connection;
using testnet::Request;
using testnet::Server;

// Builds a whole response whose Content-Length matches body. extra must be complete header lines,
// each ending in CRLF, because the blank line follows it directly.
std::string Response(const std::string& body, const std::string& extra = "", const std::string& status = "200 OK") {
  return "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + extra + "\r\n" + body;
}

// Answers every request of a connection with the response the function gives.
Server::Handler Answer(std::function<std::string(const Request&)> respond) {
  // Serves requests on one connection until the client stops or a send fails, so connection reuse
  // can be observed.
  return [respond](Connection& c, int) {
    Request request;
    while (c.ReadRequest(request)) {
      if (!c.Send(respond(request))) return;
    }
  };
}

TEST(SplitUrl, SplitsHttpAndHttps) {
  AnsiString authority, path, fileName, host, port;
  // The case of the scheme is ignored and that of the host kept; fileName is the last path segment
  // together with its query.
  ASSERT_TRUE(SplitUrl("HTTP://Server:8080/a/b.xml?x=1", authority, path, fileName, host, port));
  EXPECT_EQ(host, "Server");
  EXPECT_EQ(port, "8080");
  EXPECT_EQ(authority, "Server:8080");
  EXPECT_EQ(path, "/a/b.xml?x=1");
  EXPECT_EQ(fileName, "b.xml?x=1");
  ASSERT_TRUE(SplitUrl("https://host.test", authority, path, fileName, host, port));
  // https with no port gets 443, and a missing path becomes /.
  EXPECT_EQ(port, "443");
  EXPECT_EQ(path, "/");
  ASSERT_TRUE(SplitUrl("http://[::1]:81/x", authority, path, fileName, host, port));
  // The brackets of an IPv6 literal are not part of host.
  EXPECT_EQ(host, "::1");
  EXPECT_EQ(port, "81");
  ASSERT_TRUE(SplitUrl("http://h.test?q=a/b", authority, path, fileName, host, port));
  EXPECT_EQ(authority, "h.test");
  // A slash inside the query does not start the path, so the path is / followed by the query.
  EXPECT_EQ(path, "/?q=a/b");
  EXPECT_FALSE(SplitUrl("ftp://h.test/x", authority, path, fileName, host, port));
  EXPECT_FALSE(SplitUrl("a/b", authority, path, fileName, host, port));
}

class HttpClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every client shares the cookie manager, so it is emptied to keep one test's cookies out of
    // the next.
    GetCookieManager().Clear();
    client.Timeout = 3000;
  }
  // GET into a string; the body when it worked.
  bool Get(const std::string& url, std::string& body, TDateTime ims = 0) {
    // The body is handed back even when the request fails, as far as the stream got.
    TStringStream stream;
    const bool ok = client.GetToStream(url, "", stream, ims);
    body = stream.DataString();
    return ok;
  }
  THTTPClient client;
  // Ends the run if a test hangs for more than 60 seconds.
  platform::testing::Watchdog watchdog{60s};
};

TEST_F(HttpClientTest, TheRequestHeadHasItsFixedOrderAndEncodesThePath) {
  std::promise<std::string> head;
  Server server([&](Connection& c, int) {
    Request r;
    c.ReadRequest(r);
    head.set_value(r.head);
    c.Send(Response("ok"));
  });
  std::string body;
  // A space, a control byte and the UTF-8 bytes of an accented letter are sent as %-escapes with
  // capital hex digits; the query is kept as it is.
  ASSERT_TRUE(Get(server.Url("/my file\x01\xc3\xa9.exe?a=1"), body)) << client.ErrorText();
  EXPECT_EQ(body, "ok");
  // r.head is the request head without its closing blank line, and the order of the fields is part
  // of what is checked.
  EXPECT_EQ(head.get_future().get(),
            "GET /my%20file%01%C3%A9.exe?a=1 HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.Port()) +
                "\r\nAccept: */*\r\nPragma: no-cache\r\nCache-Control: no-cache\r\n"
                "User-Agent: Mozilla/4.0 (compatible; MSIE 6.00)\r\nConnection: Keep-Alive\r\n"
                "Accept-Encoding: gzip,deflate");
}

// One response scripted as pieces sent with pauses; the expected body, or failure.
struct BodyCase {
  const char* name;
  std::vector<std::string> pieces;
  bool ok;
  std::string body;
  // The default of 2 GiB keeps every case except the limit ones clear of the limit.
  int64_t maxBody = int64_t(2) << 30;
  // A failure says this.
  std::string reason = "";
};

// The body in chunks of at most the given size.
std::string Chunks(const std::string& body, size_t size) {
  std::string out;
  for (size_t at = 0; at < body.size(); at += size) {
    const std::string piece = body.substr(at, size);
    char line[32];
    std::snprintf(line, sizeof line, "%zx\r\n", piece.size());
    out += line + piece + "\r\n";
  }
  return out + "0\r\n\r\n";
}

TEST_F(HttpClientTest, ResponseBodies) {
  const std::string alphabet = "abcdefghijklmnopqrstuvwxyz";
  const std::string big(300000, 'z');
  const std::string chunkedHead = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
  std::string badCrc = net_fixtures::Gzip(alphabet);
  // Flipping the byte six from the end lands in the gzip trailer's CRC, so the data still inflates
  // but fails its check.
  badCrc[badCrc.size() - 6] ^= 0x55;
  // Four MiB of zeros compresses to very little, so in its case only the 1 MiB limit on the
  // decoded size can stop it.
  const std::string bomb = net_fixtures::Gzip(std::string(4 << 20, '\0'));
  std::string truncatedGzip = net_fixtures::Gzip(alphabet);
  // Dropping the last four bytes removes the trailer's length field.
  truncatedGzip.resize(truncatedGzip.size() - 4);
  // Transfer codings the client does not know fail, while an unknown Content-Encoding passes
  // through untouched. identity is not accepted as a transfer coding, and chunked must come last
  // and only once.
  const std::vector<BodyCase> cases = {
      {"by length", {Response(alphabet)}, true, alphabet},
      {"by length in pieces", {Response(alphabet).substr(0, 30), Response(alphabet).substr(30)}, true, alphabet},
      {"large", {Response(big)}, true, big},
      {"until the close", {"HTTP/1.0 200 OK\r\n\r\n" + alphabet}, true, alphabet},
      {"chunks split with CR ending a piece",
       {chunkedHead + "1a;x=y\r", "\n" + alphabet + "\r", "\n0\r", "\n\r", "\n"}, true, alphabet},
      {"many large chunks", {chunkedHead + [&] {
                               // 64 chunks of 0x10000 bytes each, 4 MiB in all, many times the
                               // client's buffer of 65536.
                               std::string chunks;
                               for (int i = 0; i < 64; ++i) chunks += "10000\r\n" + std::string(65536, char('a' + i % 26)) + "\r\n";
                               return chunks + "0\r\n\r\n";
                             }()},
       true, [&] {
         std::string body;
         for (int i = 0; i < 64; ++i) body += std::string(65536, char('a' + i % 26));
         return body;
       }()},
      {"chunked in another case", {"HTTP/1.1 200 OK\r\nTransfer-Encoding: Chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n"}, true, "abc"},
      {"chunked with trailer", {chunkedHead + "3\r\nabc\r\n0\r\nX-T: 1\r\n\r\n"}, true, "abc"},
      {"gzip under the chunks", {"HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n" + Chunks(net_fixtures::Gzip(alphabet), 7)},
       true, alphabet},
      {"deflate under the chunks, in two fields",
       {"HTTP/1.1 200 OK\r\nTransfer-Encoding: Deflate\r\nTransfer-Encoding: ,chunked\r\n\r\n" +
        Chunks(net_fixtures::Deflate(alphabet, false), 5)},
       true, alphabet},
      {"gzip of the transfer over gzip of the content",
       {"HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nTransfer-Encoding: gzip, chunked\r\n\r\n" +
        Chunks(net_fixtures::Gzip(net_fixtures::Gzip(alphabet)), 9)},
       true, alphabet},
      {"gzip without chunks ends with the connection",
       {"HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\n\r\n" + net_fixtures::Gzip(alphabet)}, true, alphabet},
      {"chunks that are not gzip", {"HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n" + Chunks(alphabet, 8)},
       false, ""},
      {"chunked is not the last coding",
       {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked, gzip\r\n\r\n3\r\nabc\r\n0\r\n\r\n"}, false, "", int64_t(2) << 30,
       "chunked is not the last"},
      {"chunked twice", {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked, chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n"}, false, ""},
      {"an unknown transfer coding", {"HTTP/1.1 200 OK\r\nTransfer-Encoding: br, chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n"},
       false, "", int64_t(2) << 30, "transfer coding 'br' is not supported"},
      {"identity is no coding here", {"HTTP/1.1 200 OK\r\nTransfer-Encoding: identity\r\n\r\nabc"}, false, ""},
      {"a length beside the chunks",
       {"HTTP/1.1 200 OK\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n"}, false, "",
       int64_t(2) << 30, "both a length and a transfer coding"},
      {"a NUL in a header line", {"HTTP/1.1 200 OK\r\nX-A: a\0b\r\nContent-Length: 3\r\n\r\nabc"s}, false, "",
       int64_t(2) << 30, "NUL"},
      {"a trailer over 64 KiB", {chunkedHead + "3\r\nabc\r\n0\r\n" + [] {
                                   // 80 lines of about 1000 bytes each: each line is short, yet
                                   // the trailer passes 64 KiB.
                                   std::string lines;
                                   for (int i = 0; i < 80; ++i) lines += "X-T" + std::to_string(i) + ": " + std::string(1000, 't') + "\r\n";
                                   return lines;
                                 }() + "\r\n"},
       false, "", int64_t(2) << 30, "trailer is larger than 64 KiB"},
      {"a trailer line over 16 KiB", {chunkedHead + "3\r\nabc\r\n0\r\nX-T: " + std::string(20000, 't') + "\r\n\r\n"}, false,
       "", int64_t(2) << 30, "trailer is longer than 16 KiB"},
      {"a NUL in the trailer", {chunkedHead + "3\r\nabc\r\n0\r\n" + "X-T: \0\r\n\r\n"s}, false, "",
       int64_t(2) << 30, "NUL"},
      {"chunked without its last chunk", {chunkedHead + "3\r\nabc\r\n"}, false, ""},
      {"bad chunk size", {chunkedHead + "zz\r\nabc\r\n0\r\n\r\n"}, false, ""},
      {"short chunk", {chunkedHead + "10\r\nabc"}, false, ""},
      {"gzip", {Response(net_fixtures::Gzip(alphabet), "Content-Encoding: gzip\r\n")}, true, alphabet},
      {"gzip with a file name", {Response(net_fixtures::Gzip(alphabet, "name.txt"), "Content-Encoding: GZIP\r\n")}, true,
       alphabet},
      {"gzip chunked", {chunkedHead.substr(0, chunkedHead.size() - 2) + "Content-Encoding: gzip\r\n\r\n" +
                            [&] {
                              // One chunk holds the whole gzip stream, with its size line in hex.
                              const std::string z = net_fixtures::Gzip(alphabet);
                              char size[16];
                              std::snprintf(size, sizeof size, "%zx", z.size());
                              return std::string(size) + "\r\n" + z + "\r\n0\r\n\r\n";
                            }()},
       true, alphabet},
      {"gzip with a bad CRC", {Response(badCrc, "Content-Encoding: gzip\r\n")}, false, ""},
      {"gzip cut short", {Response(truncatedGzip, "Content-Encoding: gzip\r\n")}, false, ""},
      {"gzip bomb", {Response(bomb, "Content-Encoding: gzip\r\n")}, false, "", 1 << 20},
      {"garbage as gzip", {Response("not compressed at all", "Content-Encoding: gzip\r\n")}, false, ""},
      {"deflate wrapped", {Response(net_fixtures::Deflate(alphabet, false), "Content-Encoding: deflate\r\n")}, true, alphabet},
      {"deflate raw", {Response(net_fixtures::Deflate(alphabet, true), "Content-Encoding: deflate\r\n")}, true, alphabet},
      {"unknown encoding is plain", {Response("xyz", "Content-Encoding: br\r\n")}, true, "xyz"},
      {"short body", {"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly this"}, false, ""},
      {"two different lengths", {"HTTP/1.1 200 OK\r\nContent-Length: 3\r\nContent-Length: 5\r\n\r\nabcde"}, false, ""},
      {"a list of different lengths", {"HTTP/1.1 200 OK\r\nContent-Length: 3, 5\r\n\r\nabcde"}, false, ""},
      {"the same length twice", {"HTTP/1.1 200 OK\r\nContent-Length: 3\r\ncontent-length: 3\r\n\r\nabc"}, false, "",
       int64_t(2) << 30, "length more than once"},
      {"a list of the same length", {"HTTP/1.1 200 OK\r\nContent-Length: 5, 5\r\n\r\nabcde"}, false, ""},
      {"negative length", {"HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\nabcde"}, false, ""},
      {"length over the limit", {"HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n"}, false, "", 1000},
      {"body over the limit without a length", {"HTTP/1.0 200 OK\r\n\r\n" + big}, false, "", 1000},
      {"endless header", {"HTTP/1.1 200 OK\r\nX-Long: " + std::string(20000, 'h') + "\r\n\r\n"}, false, ""},
      {"head over 64 KiB", {"HTTP/1.1 200 OK\r\n" + [] {
                              // 100 lines of about 1000 bytes make a head of more than 64 KiB.
                              std::string lines;
                              for (int i = 0; i < 100; ++i) lines += "X-H" + std::to_string(i) + ": " + std::string(1000, 'v') + "\r\n";
                              return lines;
                            }() + "\r\n"},
       false, ""},
      {"not HTTP", {"SSH-2.0-OpenSSH\r\n\r\n"}, false, ""},
      {"404", {Response("missing", "", "404 Not Found")}, false, ""},
      {"interim 100 first", {"HTTP/1.1 100 Continue\r\n\r\n" + Response("done")}, true, "done"},
  };
  for (const BodyCase& c : cases) {
    // Each case gets a new server that sends the scripted pieces with a pause of 20 between them,
    // so the client must join its reads.
    Server server([&](Connection& conn, int) {
      Request r;
      conn.ReadRequest(r);
      conn.SendPieces(c.pieces, 20);
    });
    client.MaxBodyBytes = c.maxBody;
    client.BufferSize = 65536;
    std::string body;
    const bool ok = Get(server.Url("/x"), body);
    EXPECT_EQ(ok, c.ok) << c.name << ": " << client.ErrorText();
    if (c.ok && ok) EXPECT_EQ(body, c.body) << c.name;
    // A failure must always give a reason, even when the case names none.
    if (!ok) EXPECT_FALSE(client.ErrorText().empty()) << c.name;
    // reason need only appear within the error text, not make up the whole of it.
    if (!c.reason.empty()) EXPECT_NE(client.ErrorText().find(c.reason), std::string::npos) << c.name << ": " << client.ErrorText();
  }
}

TEST_F(HttpClientTest, ATimeOutMidBodyFailsWithItsState) {
  Server server([](Connection& c, int) {
    Request r;
    c.ReadRequest(r);
    // Four of the 100 announced bytes arrive, then the connection is held open for 3000 while the
    // client waits only 300.
    c.Send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npart");
    c.WaitForClose(3000);
  });
  client.Timeout = 300;
  std::string body;
  EXPECT_FALSE(Get(server.Url("/slow"), body));
  EXPECT_EQ(client.State(), THTTPClient::stTimedOut);
  // A time-out also drops the connection, so a half-read response is never reused.
  EXPECT_FALSE(client.Connection().Connected());
}

TEST_F(HttpClientTest, AWholeTransferEndsByItsDeadline) {
  // Every byte comes well within the time-out of a wait, yet the whole would take seconds (a
  // TLS record of 2000 bytes, more than the watchdog allows: a read that waited for the whole
  // record would hang the test).
  enum class Send { Everything, BodyOnly, BodyUntilClose };
  const struct {
    const char* name;
    bool tls;
    Send trickled;
    size_t bodySize;
  } cases[] = {
      {"trickled head", false, Send::Everything, 60},
      {"trickled body", false, Send::BodyOnly, 60},
      {"trickled body without a length", false, Send::BodyUntilClose, 60},
      {"one TLS record trickled", true, Send::Everything, 2000},
  };
  for (const auto& c : cases) {
    const std::string body(c.bodySize, 'b');
    const std::string response = Response(body);
    Server server(
        [&](Connection& conn, int) {
          Request r;
          if (!conn.ReadRequest(r)) return;
          if (c.trickled == Send::Everything) {
            conn.Trickle(response, 50);
          } else if (c.trickled == Send::BodyOnly) {
            if (conn.Send(response.substr(0, response.size() - body.size()))) conn.Trickle(body, 50);
          } else if (conn.Send("HTTP/1.0 200 OK\r\n\r\n")) {
            conn.Trickle(body, 50);
          }
        },
        c.tls ? &LocalhostCredentials() : nullptr);
    // A wait's time-out of 4000 never fires, so only the total of 800 can end the transfer, and
    // the error text gives it in seconds.
    client.Timeout = 4000;
    client.TotalTimeout = 800;
    std::string received;
    // TLS needs the name localhost to match the test certificate.
    const std::string url = c.tls ? "https://localhost:" + std::to_string(server.Port()) + "/" : server.Url("/");
    EXPECT_FALSE(Get(url, received)) << c.name;
    EXPECT_EQ(client.State(), THTTPClient::stTimedOut) << c.name;
    EXPECT_NE(client.ErrorText().find("time limit of 0.8 s"), std::string::npos) << c.name << ": " << client.ErrorText();
    EXPECT_FALSE(client.Connection().Connected()) << c.name;
  }

  // The limit is the caller's: a server announcing a huge body and sending it briskly, at
  // many times the minimum pace, is still ended by it (the server gives up after 5 s).
  Server huge([](Connection& conn, int) {
    Request r;
    if (!conn.ReadRequest(r) || !conn.Send("HTTP/1.1 200 OK\r\nContent-Length: 2000000000\r\n\r\n")) return;
    for (int i = 0; i < 50 && conn.Send(std::string(2000, 'h')); ++i) std::this_thread::sleep_for(100ms);
  });
  client.TotalTimeout = 800;
  // 2000 bytes every 100 ms is 20000 bytes a second, far above the pace of 100, so only the total
  // limit of 0.8 s stops it.
  client.MinimumRate = 100;
  client.RateWindow = 2000;
  std::string received;
  EXPECT_FALSE(Get(huge.Url("/"), received));
  EXPECT_EQ(client.State(), THTTPClient::stTimedOut);
  EXPECT_NE(client.ErrorText().find("time limit of 0.8 s"), std::string::npos) << client.ErrorText();
}

TEST_F(HttpClientTest, ABodySlowerThanTheMinimumPaceFails) {
  // A byte every 20 ms is 50 bytes a second: below a pace of 1000 over 300 ms, however long
  // the body it announces. Without a time limit of its own, only the pace ends it (the server
  // gives up after 5 s).
  const struct {
    const char* name;
    std::string head;
  } cases[] = {
      {"by length", "HTTP/1.1 200 OK\r\nContent-Length: 2000000000\r\n\r\n"},
      {"until the close", "HTTP/1.0 200 OK\r\n\r\n"},
      {"in one long chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n7fffffff\r\n"},
  };
  for (const auto& c : cases) {
    Server trickling([&](Connection& conn, int) {
      Request r;
      if (!conn.ReadRequest(r) || !conn.Send(c.head)) return;
      for (int i = 0; i < 250 && conn.Send("x"); ++i) std::this_thread::sleep_for(20ms);
    });
    client.Timeout = 4000;
    // With no total limit, only the pace can end these transfers.
    client.TotalTimeout = 0;
    client.MinimumRate = 1000;
    client.RateWindow = 300;
    std::string received;
    EXPECT_FALSE(Get(trickling.Url("/"), received)) << c.name;
    EXPECT_EQ(client.State(), THTTPClient::stTimedOut) << c.name;
    EXPECT_NE(client.ErrorText().find("too slow"), std::string::npos) << c.name << ": " << client.ErrorText();
    EXPECT_FALSE(client.Connection().Connected()) << c.name;
  }

  // A body that comes at once keeps any pace, and one that ends before a window has passed
  // is never measured.
  Server brisk(Answer([](const Request& r) { return Response(r.target == "/big" ? std::string(100000, 'b') : "small"); }));
  // 100000 bytes arrive at once, which meets the pace of 1000 over a window of 2000.
  client.RateWindow = 2000;
  std::string received;
  ASSERT_TRUE(Get(brisk.Url("/big"), received)) << client.ErrorText();
  EXPECT_EQ(received.size(), 100000u);
  // A pace no link could keep, but with a window of 30000 that a five-byte body finishes long
  // before, so the pace is never measured.
  client.MinimumRate = 1 << 30;
  client.RateWindow = 30000;
  ASSERT_TRUE(Get(brisk.Url("/small"), received)) << client.ErrorText();
  EXPECT_EQ(received, "small");
}

TEST_F(HttpClientTest, AServerThatClosesMidBodyEndsTheTransferAtOnce) {
  // The body is cut off by the server's close (over TLS with or without its close notice)
  // while a pace or a time limit is far away: the end of the stream is no "nothing yet", and
  // nothing waits for that deadline, busily or not.
  const struct {
    const char* name;
    bool tls;
    bool closeNotice;  // over TLS: the server says goodbye before its close
    int32_t totalTimeout;
    int32_t minimumRate;
  } cases[] = {
      {"TLS with a minimum pace", true, true, 0, 1},
      {"TLS without the close notice", true, false, 0, 1},
      {"TLS with a time limit", true, true, 10000, 0},
      {"plain with a minimum pace", false, false, 0, 1},
  };
  for (const auto& c : cases) {
    Server server(
        [&](Connection& conn, int) {
          Request r;
          if (!conn.ReadRequest(r)) return;
          conn.Send("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + std::string(1000, 'p'));
          // Without the notice the socket is shut down beneath the connection, so the stream just
          // ends; the plain case takes this path too.
          if (!c.closeNotice) ::shutdown(conn.Descriptor(), SHUT_RDWR);
        },
        c.tls ? &LocalhostCredentials() : nullptr);
    // The deadline comes before a wait's own time-out would end.
    client.Timeout = 60000;
    client.TotalTimeout = c.totalTimeout;
    client.MinimumRate = c.minimumRate;
    client.RateWindow = 10000;
    const std::string url = c.tls ? "https://localhost:" + std::to_string(server.Port()) + "/" : server.Url("/");
    std::string received;
    timespec before{}, after{};
    // Thread CPU time rather than wall time: a loop spinning while it waited for the deadline
    // would use up a lot of it.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &before);
    EXPECT_FALSE(Get(url, received)) << c.name;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &after);
    const double cpuSeconds = double(after.tv_sec - before.tv_sec) + double(after.tv_nsec - before.tv_nsec) / 1e9;
    // The exact text: the close is reported with the received and the announced byte counts, not
    // as a time-out.
    EXPECT_EQ(client.ErrorText(), "the connection closed after 1000 of 100000 bytes") << c.name;
    EXPECT_NE(client.State(), THTTPClient::stTimedOut) << c.name;
    EXPECT_LT(cpuSeconds, 2.0) << c.name << ": the wait for more spun";
  }
}

TEST_F(HttpClientTest, ErrorsNameTheProxyOrTheAddressAtFault) {
  Server refusingProxy([](Connection& c, int) {
    // An HTTP proxy that reads the tunnel request and refuses it with 407.
    c.ReadHead();
    c.Send("HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic\r\n\r\n");
  });
  // A SOCKS5 proxy that accepts the greeting, reads a connect by name and answers with a failure.
  Server socks([](Connection& c, int) {
    c.ReadExactly(3);
    c.Send(std::string("\x05\x00", 2));
    c.ReadExactly(4 + 1 + 11 + 2);  // connect to origin.test:80 by name
    c.Send(std::string("\x05\x05\x00\x01\x00\x00\x00\x00\x00\x00", 10));
  });
  // A port nothing listens on, standing for a proxy that refuses connections.
  const std::string refused = std::to_string(testnet::UnusedPort());
  const std::string http = std::to_string(refusingProxy.Port());
  const std::string socksPort = std::to_string(socks.Port());
  auto proxy = [](TFSProxyType type, const std::string& port) {
    TFSProxyInfo info;
    info.ProxyType = type;
    info.Host = "127.0.0.1";
    info.Port = port;
    return info;
  };
  const struct {
    const char* name;
    TFSProxyInfo proxy;
    std::string url;
    std::vector<std::string> said;
  } cases[] = {
      {"407", proxy(ptHttp, http), "http://origin.test/x",
       {"HTTP proxy 127.0.0.1:" + http, "refused the tunnel to origin.test:80", "407 Proxy Authentication Required"}},
      {"refused proxy port", proxy(ptHttp, refused), "http://origin.test/x",
       {"cannot connect to the HTTP proxy 127.0.0.1:" + refused, "connection refused"}},
      {"SOCKS refusal", proxy(ptSocks5, socksPort), "http://origin.test/x",
       {"SOCKS5 proxy 127.0.0.1:" + socksPort, "Connection refused."}},
      {"another scheme", {}, "ftp://origin.test/x", {"'ftp' is not supported", "only http and https"}},
      {"no address at all", {}, "origin.test/x", {"'origin.test/x' is not an http or https address"}},
  };
  for (const auto& c : cases) {
    // A new client for each case, so a proxy setting cannot carry over to the fixture's client.
    THTTPClient fresh;
    fresh.Timeout = 3000;
    fresh.Connection().Proxy().SetProxyInfo(c.proxy);
    TStringStream stream;
    EXPECT_FALSE(fresh.GetToStream(c.url, "", stream)) << c.name;
    // Each listed piece must appear in the error text: which proxy or address it was, and what
    // went wrong.
    for (const std::string& part : c.said)
      EXPECT_NE(fresh.ErrorText().find(part), std::string::npos) << c.name << ": " << fresh.ErrorText();
  }
}

TEST_F(HttpClientTest, KeepAliveReusesTheConnectionAndConnectionCloseEndsIt) {
  Server server(Answer([](const Request& r) {
    return Response("body of " + r.target, r.target == "/last" ? "Connection: close\r\n" : "Connection: keep-alive\r\nKeep-Alive: timeout=5, max=100\r\n");
  }));
  std::string body;
  ASSERT_TRUE(Get(server.Url("/a"), body));
  // The first request had to open the connection.
  EXPECT_FALSE(client.Reused());
  // The timeout=5 in the Keep-Alive field is what KeepAliveRemaining reports.
  EXPECT_EQ(client.KeepAliveRemaining(), 5);
  ASSERT_TRUE(Get(server.Url("/b"), body));
  EXPECT_TRUE(client.Reused());
  EXPECT_EQ(body, "body of /b");
  ASSERT_TRUE(Get(server.Url("/last"), body));
  EXPECT_FALSE(client.Connection().Connected());
  // All three requests went over one connection, and the close from /last leaves nothing to reuse.
  EXPECT_EQ(server.Connections(), 1);
  EXPECT_EQ(client.KeepAliveRemaining(), 0);
}

TEST_F(HttpClientTest, AResentPostRewindsItsBodyButNeverAfterResponseBytes) {
  std::mutex mutex;
  std::vector<std::string> bodies;  // guarded by mutex
  Server server([&](Connection& c, int index) {
    Request r;
    while (c.ReadRequest(r)) {
      {
        std::lock_guard lock(mutex);
        bodies.push_back(r.body);
      }
      // The first connection ends after its first answer, though it said keep-alive.
      c.Send(Response("ok", "Connection: keep-alive\r\nKeep-Alive: timeout=30\r\n"));
      // index is the connection's number, so only the first connection ends here.
      if (index == 0) return;
    }
  });
  std::string body;
  ASSERT_TRUE(Get(server.Url("/first"), body));
  // Gives the server's close time to reach the client before the POST goes out.
  std::this_thread::sleep_for(50ms);
  TStringStream post;
  ASSERT_TRUE(client.GetToStream(server.Url("/post"), "name=value&x=1", post)) << client.ErrorText();
  {
    std::lock_guard lock(mutex);
    // The POST arrived on the second connection with its whole body: after the dead connection
    // failed, the body was rewound and sent again.
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_EQ(bodies[1], "name=value&x=1");
  }
  EXPECT_EQ(server.Connections(), 2);

  // A server that begins its answer and drops the connection: the request is not sent again.
  Server half([&](Connection& c, int index) {
    Request r;
    while (c.ReadRequest(r)) {
      if (index == 0 && r.target == "/post") {
        // Part of a response, then the close. Once response bytes have arrived, the request is not
        // sent again.
        c.Send("HTTP/1.1 200 OK\r\nContent-Le");
        return;
      }
      c.Send(Response("ok", "Connection: keep-alive\r\nKeep-Alive: timeout=30\r\n"));
    }
  });
  ASSERT_TRUE(Get(half.Url("/first"), body));
  EXPECT_FALSE(client.GetToStream(half.Url("/post"), "data", post));
  // Only the first connection was ever made, so nothing was retried.
  EXPECT_EQ(half.Connections(), 1);
}

TEST_F(HttpClientTest, MultipartBodiesEndWithTheCloseDelimiter) {
  std::promise<Request> seen;
  Server server([&](Connection& c, int) {
    Request r;
    c.ReadRequest(r);
    seen.set_value(r);
    c.Send(Response("ok"));
  });
  TStringStream first("hello");
  TMemoryStream second;
  second.WriteBuffer("\x00\x01\x02", 3);
  // One field without a file name, and one file whose name contains a quote.
  ASSERT_TRUE(client.OpenUrl(server.Url("/up"), {{"field", "", &first}, {"file", "a\"b.bin", &second}})) << client.ErrorText();
  const Request r = seen.get_future().get();
  // Each part is preceded by -- and the boundary from the header, and the last delimiter has a
  // further -- after it.
  const std::string boundary = "-----------------------------7d7da1b60556";
  EXPECT_EQ(r.Header("content-type"), "multipart/form-data; boundary=---------------------------7d7da1b60556");
  // The quote in the file name is written as &quot;, and the file part carries Content-Type:file
  // with no space.
  EXPECT_EQ(r.body, boundary + "\r\nContent-Disposition: form-data; name=\"field\"\r\n\r\nhello\r\n" + boundary +
                        "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a&quot;b.bin\"\r\nContent-Type:file\r\n\r\n" +
                        std::string("\x00\x01\x02", 3) + "\r\n" + boundary + "--\r\n");
}

TEST_F(HttpClientTest, RedirectsAreFollowedUpToTen) {
  Server server(Answer([](const Request& r) {
    if (r.target == "/rel") return Response("moved", "Location: /target\r\n", "302 Found");
    // Each /loop answer redirects to a target one x longer, so the chain never ends and the
    // redirect limit stops it.
    if (r.target.rfind("/loop", 0) == 0) return Response("", "Location: /loop" + r.target.substr(5) + "x\r\n", "302 Found");
    // A 302 with no Location fails instead of returning its body.
    if (r.target == "/nowhere") return Response("", "", "302 Found");
    return Response("arrived at " + r.target);
  }));
  std::string body;
  ASSERT_TRUE(Get(server.Url("/rel"), body)) << client.ErrorText();
  EXPECT_EQ(body, "arrived at /target");
  Server other(Answer([&](const Request&) { return Response("", "Location: " + server.Url("/abs") + "\r\n", "302 Found"); }));
  ASSERT_TRUE(Get(other.Url("/"), body));
  EXPECT_EQ(body, "arrived at /abs");
  EXPECT_FALSE(Get(server.Url("/loop"), body));
  EXPECT_EQ(client.ErrorText(), "too many redirects");
  EXPECT_FALSE(Get(server.Url("/nowhere"), body));
}

TEST_F(HttpClientTest, RangesAndNotModified) {
  std::promise<std::string> range;
  Server server(Answer([&](const Request& r) {
    if (r.target == "/range") {
      range.set_value(r.Header("range"));
      return Response("cdef", "Content-Range: bytes 2-5/10\r\n", "206 Partial Content");
    }
    return std::string("HTTP/1.1 304 Not Modified\r\nConnection: keep-alive\r\nKeep-Alive: timeout=5\r\n\r\n");
  }));
  TStringStream stream;
  // Arguments 2 and 3 produce the Range header bytes=2-5, and the 206 body is written as received.
  ASSERT_TRUE(client.GetToStream(server.Url("/range"), "", stream, 0, true, 2, 3));
  EXPECT_EQ(range.get_future().get(), "bytes=2-5");
  EXPECT_EQ(stream.DataString(), "cdef");
  std::string body;
  // A 304 in reply to an If-Modified-Since of a day ago counts as success, with nothing written.
  EXPECT_TRUE(Get(server.Url("/cached"), body, Now() - 1));
  EXPECT_EQ(body, "");
  // The same 304 without an If-Modified-Since is a failure.
  EXPECT_FALSE(Get(server.Url("/cached"), body));  // a 304 nobody asked for
}

TEST_F(HttpClientTest, CookiesGoBackOnlyToTheirHost) {
  std::mutex mutex;
  std::vector<std::string> cookies;
  Server server(Answer([&](const Request& r) {
    std::lock_guard lock(mutex);
    cookies.push_back(r.Header("cookie"));
    // sid's value holds a space and a slash. sec is Secure, so it never goes back over plain http.
    return Response("ok", r.target == "/set" ? "Set-Cookie: sid=a b/c; Path=/\r\nSet-Cookie: sec=1; Secure\r\n" : "");
  }));
  std::string body;
  ASSERT_TRUE(Get(server.Url("/set"), body));
  ASSERT_TRUE(Get(server.Url("/again"), body));
  ASSERT_TRUE(Get("http://localhost:" + std::to_string(server.Port()) + "/other-host", body)) << client.ErrorText();
  std::lock_guard lock(mutex);
  ASSERT_EQ(cookies.size(), 3u);
  EXPECT_EQ(cookies[0], "");
  EXPECT_EQ(cookies[1], "sid=a b/c");
  EXPECT_EQ(cookies[2], "");
}

TEST_F(HttpClientTest, HttpsGoesThroughAVerifiedTlsConnection) {
  Server server(Answer([](const Request& r) { return Response("secure " + r.target, "Connection: keep-alive\r\nKeep-Alive: timeout=5\r\n"); }),
                &LocalhostCredentials());
  std::string body;
  ASSERT_TRUE(Get("https://localhost:" + std::to_string(server.Port()) + "/a", body)) << client.ErrorText();
  EXPECT_EQ(body, "secure /a");
  ASSERT_TRUE(Get("https://localhost:" + std::to_string(server.Port()) + "/b", body));
  // The second https request reuses the verified connection.
  EXPECT_TRUE(client.Reused());
  // The same port over plain http is a new connection, never the TLS one.
  EXPECT_FALSE(Get("http://localhost:" + std::to_string(server.Port()) + "/c", body));
  // A certificate from the same authority but for another name must fail verification, and the
  // error must mention TLS.
  testnet::Credentials wrong = TestAuthority().IssueServer("DNS:elsewhere.test");
  Server impostor(Answer([](const Request&) { return Response("x"); }), &wrong);
  EXPECT_FALSE(Get("https://localhost:" + std::to_string(impostor.Port()) + "/", body));
  EXPECT_NE(client.ErrorText().find("TLS"), std::string::npos) << client.ErrorText();
}

TEST_F(HttpClientTest, CancelFromAnotherThreadEndsATransfer) {
  Server server([](Connection& c, int) {
    Request r;
    c.ReadRequest(r);
    c.Send("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\nabc");
    c.WaitForClose(8000);
  });
  client.Timeout = 30000;
  auto transfer = std::async(std::launch::async, [&] {
    std::string body;
    return Get(server.Url("/"), body);
  });
  // Lets the transfer reach its wait for the rest of the body before cancelling.
  std::this_thread::sleep_for(200ms);
  const auto start = std::chrono::steady_clock::now();
  client.Cancel();
  EXPECT_FALSE(transfer.get());
  // Cancel ends the transfer long before the client's time-out of 30000 or the server's hold of
  // 8000.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  // A cancelled transfer leaves the client closed, not timed out.
  EXPECT_EQ(client.State(), THTTPClient::stClosed);
}

class DownloadTest : public HttpClientTest {
 protected:
  void SetUp() override {
    HttpClientTest::SetUp();
    // One folder per process under the system temporary directory, removed with everything in it
    // after each test.
    folder = fs::temp_directory_path() / ("brantwell-net-dl-" + std::to_string(::getpid()));
    fs::create_directories(folder);
  }
  void TearDown() override { fs::remove_all(folder); }
  std::string File(const char* name) { return (folder / name).string(); }
  fs::path folder;
};

TEST_F(DownloadTest, FilesAppearOnlyWhenComplete) {
  Server server(Answer([](const Request& r) {
    if (r.target == "/dated") return Response("dated", "Last-Modified: Sun, 06 Nov 1994 08:49:37 GMT\r\n");
    if (r.target == "/plain") return Response("plain");
    if (r.target == "/empty") return Response("");
    return std::string("HTTP/1.1 200 OK\r\nContent-Length: 50\r\nConnection: close\r\n\r\nshort");
  }));
  ASSERT_TRUE(client.DownloadToFile(server.Url("/dated"), "", File("dated.bin"), false)) << client.ErrorText();
  struct stat info{};
  ASSERT_EQ(::stat(File("dated.bin").c_str(), &info), 0);
  // The file's modification time is taken from the Last-Modified date.
  EXPECT_EQ(info.st_mtim.tv_sec, 784111777);
  EXPECT_EQ(info.st_size, 5);
  ASSERT_TRUE(client.DownloadToFile(server.Url("/plain"), "", File("plain.bin"), false));
  ASSERT_EQ(::stat(File("plain.bin").c_str(), &info), 0);
  // Without Last-Modified, the time is the moment of saving, to within a minute.
  EXPECT_LT(std::abs(static_cast<long>(info.st_mtim.tv_sec - ::time(nullptr))), 60);
  // An empty body counts as a failed download, and no file is created.
  EXPECT_FALSE(client.DownloadToFile(server.Url("/empty"), "", File("empty.bin"), false));
  EXPECT_FALSE(fs::exists(File("empty.bin")));
  platform::testing::WriteTextFile(File("kept.bin"), "old content");
  // 50 bytes are announced and 5 sent before the close: the download fails, and the file already
  // there keeps its 11 bytes.
  EXPECT_FALSE(client.DownloadToFile(server.Url("/short"), "", File("kept.bin"), false));
  EXPECT_EQ(fs::file_size(File("kept.bin")), 11u);
  // No temporary file is left behind: every entry still ends in .bin.
  for (const auto& entry : fs::directory_iterator(folder)) EXPECT_EQ(entry.path().extension(), ".bin") << entry.path();
}

TEST_F(DownloadTest, TheTemporaryFileFollowsNoLinkAndNothingThatAppearsIsReplaced) {
  std::mutex mutex;
  std::string appearing;  // made by the server while the answer is on its way; guarded by mutex
  Server server(Answer([&](const Request&) {
    std::lock_guard lock(mutex);
    if (!appearing.empty()) platform::testing::WriteTextFile(appearing, "someone else's");
    return Response("downloaded");
  }));
  // A link where the temporary file would go: it is neither followed nor removed.
  const std::string victim = File("victim.txt");
  platform::testing::WriteTextFile(victim, "untouched");
  fs::create_symlink(victim, File("linked.bin.part"));
  ASSERT_TRUE(client.DownloadToFile(server.Url("/a"), "", File("linked.bin"), false)) << client.ErrorText();
  EXPECT_EQ(client.SavedFileName(), File("linked.bin"));
  std::ifstream in(File("linked.bin"));
  std::string content;
  std::getline(in, content);
  EXPECT_EQ(content, "downloaded");
  std::ifstream victimIn(victim);
  std::getline(victimIn, content);
  EXPECT_EQ(content, "untouched");
  // The link itself is still in place.
  EXPECT_TRUE(fs::is_symlink(File("linked.bin.part")));

  // A file that appears at the name during the download is kept; the download takes the
  // next free name. One that was there from the start is the one to replace.
  {
    std::lock_guard lock(mutex);
    // From here on the server writes setup.exe while it answers, after the download has begun.
    appearing = File("setup.exe");
  }
  platform::testing::WriteTextFile(File("setup (2).exe"), "taken too");
  ASSERT_TRUE(client.DownloadToFile(server.Url("/b"), "", File("setup.exe"), false)) << client.ErrorText();
  // setup.exe appeared and setup (2).exe was already taken, so the download lands in setup
  // (3).exe.
  EXPECT_EQ(client.SavedFileName(), File("setup (3).exe"));
  std::ifstream kept(File("setup.exe"));
  std::getline(kept, content);
  EXPECT_EQ(content, "someone else's");
  std::ifstream saved(File("setup (3).exe"));
  std::getline(saved, content);
  EXPECT_EQ(content, "downloaded");
  {
    std::lock_guard lock(mutex);
    appearing.clear();
  }
  ASSERT_TRUE(client.DownloadToFile(server.Url("/c"), "", File("setup.exe"), false));
  EXPECT_EQ(client.SavedFileName(), File("setup.exe"));
  // With nothing appearing, the setup.exe that was there from the start is replaced by the 10
  // bytes of "downloaded".
  EXPECT_EQ(fs::file_size(File("setup.exe")), 10u);
  int parts = 0;
  for (const auto& entry : fs::directory_iterator(folder)) parts += entry.path().extension() == ".part";
  EXPECT_EQ(parts, 1);  // the link, still there: no temporary file is left behind
}

TEST_F(DownloadTest, TheCacheAsksOncePerDayWithIfModifiedSince) {
  std::mutex mutex;
  std::vector<std::string> asked;
  Server server(Answer([&](const Request& r) {
    std::lock_guard lock(mutex);
    asked.push_back(r.Header("if-modified-since"));
    if (!r.Header("if-modified-since").empty()) return std::string("HTTP/1.1 304 Not Modified\r\n\r\n");
    return Response("fresh", "Last-Modified: Sun, 06 Nov 1994 08:49:37 GMT\r\n");
  }));
  const std::string file = File("cached.xml");
  // The last argument turns on the cache; the first call fetches with no If-Modified-Since.
  ASSERT_TRUE(client.DownloadToFile(server.Url("/c"), "", file, true));
  ASSERT_TRUE(client.DownloadToFile(server.Url("/c"), "", file, true));  // fetched today: not asked
  fs::remove(file + ".fetched");                                        // as if fetched yesterday
  ASSERT_TRUE(client.DownloadToFile(server.Url("/c"), "", file, true)) << client.ErrorText();
  std::lock_guard lock(mutex);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0], "");
  // The question carries the file's date in FormatHttpDate's form, and the 304 leaves the earlier
  // content in place.
  EXPECT_EQ(asked[1], "SUN, 06 Nov 1994 08:49:37 GMT");
  std::ifstream in(file);
  std::string content;
  std::getline(in, content);
  EXPECT_EQ(content, "fresh");
}

}  // namespace
