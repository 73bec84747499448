#include "loopback_server.h"
#include "platform/curl_transport.h"
#include "platform/sse.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace folio;
using namespace folio::platform;
using namespace folio::platform::testing;
using namespace std::chrono_literals;

namespace {

constexpr const char* kKey = "sk-test-0123456789abcdef";

std::string answer(int status, const std::string& body, const std::string& extraHeaders = {}) {
  return "HTTP/1.1 " + std::to_string(status) +
         " Whatever\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + extraHeaders +
         "Connection: close\r\n\r\n" + body;
}

const std::string kChunkedHead = "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n"
                                 "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n";

HttpRequest get(const std::string& url) {
  HttpRequest r;
  r.url = url;
  return r;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

TEST(CurlTransport, SendsMethodHeadersAndBodyAndReadsTheAnswer) {
  LoopbackServer server([](int fd, const ReceivedRequest&) {
    sendAll(fd,
            answer(201, R"({"ok":true})", "X-Reply: yes\r\nContent-Type: application/json\r\n"));
  });
  CurlTransport transport;
  HttpRequest request;
  request.method = "POST";
  request.url = server.url("/v1/messages?beta=1");
  request.headers = {{"Content-Type", "application/json"}, {"x-api-key", kKey}};
  request.body = R"({"prompt":"héllo"})";
  auto response = transport.send(request, CancelToken());
  ASSERT_TRUE(response.ok()) << response.error().detail;
  EXPECT_EQ(response.value().status, 201);
  EXPECT_EQ(response.value().body, R"({"ok":true})");
  EXPECT_EQ(response.value().header("x-reply"), "yes");
  EXPECT_FALSE(response.value().header("X-Missing").has_value());

  const auto seen = server.requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "POST");
  EXPECT_EQ(seen[0].target, "/v1/messages?beta=1");
  EXPECT_EQ(seen[0].header("x-api-key"), kKey);
  EXPECT_EQ(seen[0].header("Content-Type"), "application/json");
  EXPECT_EQ(seen[0].header("Expect"), "") << "no wait for 100 Continue";
  EXPECT_EQ(seen[0].body, request.body);
}

TEST(CurlTransport, ASecondCallReusesTheConnection) {
  LoopbackServer server(
      [](int fd, const ReceivedRequest& r) {
        const std::string body = "answer to " + r.target;
        sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                        "\r\n\r\n" + body);
      },
      LoopbackServer::Mode::KeepAlive);
  CurlTransport transport;
  for (const char* path : {"/one", "/two", "/three"}) {
    auto response = transport.send(get(server.url(path)), CancelToken());
    ASSERT_TRUE(response.ok()) << response.error().detail;
    EXPECT_EQ(response.value().body, std::string("answer to ") + path);
  }
  EXPECT_EQ(server.requests().size(), 3u);
  EXPECT_EQ(server.connections(), 1);
}

TEST(CurlTransport, AnErrorStatusIsAnAnswerNotAFailure) {
  LoopbackServer server([](int fd, const ReceivedRequest&) {
    sendAll(fd, answer(429, R"({"error":"slow down"})", "Retry-After: 7\r\n"));
  });
  CurlTransport transport;
  bool sinkCalled = false;
  auto response = transport.stream(
      get(server.url("/stream")),
      [&](std::string_view) {
        sinkCalled = true;
        return true;
      },
      CancelToken());
  ASSERT_TRUE(response.ok()) << response.error().detail;
  EXPECT_EQ(response.value().status, 429);
  EXPECT_EQ(response.value().header("Retry-After"), "7");
  EXPECT_EQ(response.value().body, R"({"error":"slow down"})");
  EXPECT_FALSE(sinkCalled) << "an error body is collected, not streamed";
}

TEST(CurlTransport, StreamsChunksSplitAnywhereIntoWholeEvents) {
  // Lines, a CRLF and a multi-byte character cut across chunks, each sent on its own.
  const std::vector<std::string> pieces = {": keep-alive\r\n\r\nevent: delta\r\ndata: {\"t\":\"Hel",
                                           "lo\"}\r", "\n\r\ndata: {\"t\":\"w\xC3",
                                           "\xB6rld\"}\n\nevent: done\ndata: [DONE]\n\n"};
  LoopbackServer server([&](int fd, const ReceivedRequest&) {
    sendAll(fd, kChunkedHead);
    for (const std::string& piece : pieces) {
      sendAll(fd, chunk(piece));
      std::this_thread::sleep_for(30ms);
    }
    sendAll(fd, "0\r\n\r\n");
  });
  CurlTransport transport;
  SseParser parser;
  std::vector<SseEvent> events;
  int deliveries = 0;
  HttpRequest request = get(server.url("/stream"));
  request.idleTimeout = 5s;
  auto response = transport.stream(
      request,
      [&](std::string_view piece) {
        ++deliveries;
        for (SseEvent& e : parser.feed(piece))
          events.push_back(std::move(e));
        return true;
      },
      CancelToken());
  ASSERT_TRUE(response.ok()) << response.error().detail;
  EXPECT_EQ(response.value().status, 200);
  EXPECT_TRUE(response.value().body.empty());
  EXPECT_FALSE(response.value().stoppedEarly);
  EXPECT_GE(deliveries, 2) << "the chunks arrive as they are sent, not all at the end";
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].type, "delta");
  EXPECT_EQ(events[0].data, R"({"t":"Hello"})");
  EXPECT_EQ(events[1].type, "message");
  EXPECT_EQ(events[1].data, "{\"t\":\"w\xC3\xB6rld\"}");
  EXPECT_EQ(events[2].type, "done");
  EXPECT_EQ(events[2].data, "[DONE]");
  EXPECT_FALSE(parser.pending());
}

TEST(CurlTransport, TheChunkCallbackCanStopTheTransfer) {
  LoopbackServer server([](int fd, const ReceivedRequest&) {
    sendAll(fd, kChunkedHead);
    sendAll(fd, chunk("data: first\n\n"));
    // The rest never needs to come: the client stops on its own.
    waitForClientGone(fd, 10s);
  });
  CurlTransport transport;
  const auto start = std::chrono::steady_clock::now();
  auto response = transport.stream(
      get(server.url("/stream")), [](std::string_view) { return false; }, CancelToken());
  ASSERT_TRUE(response.ok()) << response.error().detail;
  EXPECT_TRUE(response.value().stoppedEarly);
  EXPECT_EQ(response.value().status, 200);
  EXPECT_LT(secondsSince(start), 5.0);
}

TEST(CurlTransport, CancelAbortsARunningStream) {
  LoopbackServer server([](int fd, const ReceivedRequest&) {
    sendAll(fd, kChunkedHead);
    sendAll(fd, chunk("data: one\n\n"));
    waitForClientGone(fd, 20s); // a stream that stalls
  });
  CurlTransport transport;
  CancelToken cancel;
  std::string received;
  std::thread canceller;
  std::chrono::steady_clock::time_point cancelledAt;
  auto response = transport.stream(
      get(server.url("/stream")),
      [&](std::string_view piece) {
        received += piece;
        if (!canceller.joinable()) {
          canceller = std::thread([&] {
            std::this_thread::sleep_for(50ms);
            cancelledAt = std::chrono::steady_clock::now();
            cancel.cancel();
          });
        }
        return true;
      },
      cancel);
  canceller.join();
  ASSERT_FALSE(response.ok());
  EXPECT_EQ(response.error().code, http_errors::kCancelled);
  EXPECT_EQ(response.error().message, "The request was cancelled.");
  EXPECT_EQ(received, "data: one\n\n");
  // Woken by the cancel itself, not by a poll that comes round once a second.
  EXPECT_LT(secondsSince(cancelledAt), 0.9);
}

TEST(CurlTransport, ACancelledTokenSendsNothing) {
  LoopbackServer server([](int fd, const ReceivedRequest&) { sendAll(fd, answer(200, "x")); });
  CurlTransport transport;
  CancelToken cancel;
  cancel.cancel();
  auto response = transport.send(get(server.url("/")), cancel);
  ASSERT_FALSE(response.ok());
  EXPECT_EQ(response.error().code, http_errors::kCancelled);
  std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(server.requests().empty());
}

TEST(CurlTransport, TimeoutsEndASilentServer) {
  // The server reads the request and then says nothing, or stalls after a first chunk.
  LoopbackServer silent([](int fd, const ReceivedRequest&) { waitForClientGone(fd, 20s); });
  LoopbackServer stalling([](int fd, const ReceivedRequest&) {
    sendAll(fd, kChunkedHead);
    sendAll(fd, chunk("data: partial"));
    waitForClientGone(fd, 20s);
  });
  CurlTransport transport;

  HttpRequest total = get(silent.url("/"));
  total.totalTimeout = 300ms;
  auto start = std::chrono::steady_clock::now();
  auto a = transport.send(total, CancelToken());
  ASSERT_FALSE(a.ok());
  EXPECT_EQ(a.error().code, http_errors::kTimeout);
  EXPECT_EQ(a.error().message, "The service took too long to answer.");
  EXPECT_LT(secondsSince(start), 10.0);

  HttpRequest idle = get(stalling.url("/"));
  idle.idleTimeout = 300ms;
  std::string received;
  start = std::chrono::steady_clock::now();
  auto b = transport.stream(
      idle,
      [&](std::string_view piece) {
        received += piece;
        return true;
      },
      CancelToken());
  ASSERT_FALSE(b.ok());
  EXPECT_EQ(b.error().code, http_errors::kTimeout);
  EXPECT_EQ(b.error().message, "The service stopped sending before the answer was complete.");
  EXPECT_EQ(received, "data: partial");
  EXPECT_LT(secondsSince(start), 10.0);
}

TEST(CurlTransport, AnswersOverTheCapAreRefused) {
  const std::string big(64 * 1024, 'x');
  LoopbackServer declared([&](int fd, const ReceivedRequest&) { sendAll(fd, answer(200, big)); });
  LoopbackServer chunked([&](int fd, const ReceivedRequest&) {
    sendAll(fd, kChunkedHead);
    for (int i = 0; i < 64; ++i) {
      if (!sendAll(fd, chunk(std::string(1024, 'y'))))
        return;
    }
    sendAll(fd, "0\r\n\r\n");
  });
  CurlTransport transport;
  struct Case {
    std::string url;
    bool streamed;
  };
  const Case cases[] = {{declared.url("/"), false},
                        {chunked.url("/"), false},
                        {chunked.url("/"), true},
                        {declared.url("/"), true}};
  for (const Case& c : cases) {
    HttpRequest request = get(c.url);
    request.maxResponseBytes = 4096;
    std::size_t delivered = 0;
    auto response = c.streamed ? transport.stream(
                                     request,
                                     [&](std::string_view piece) {
                                       delivered += piece.size();
                                       return true;
                                     },
                                     CancelToken())
                               : transport.send(request, CancelToken());
    ASSERT_FALSE(response.ok()) << c.url << (c.streamed ? " streamed" : "");
    EXPECT_EQ(response.error().code, http_errors::kTooLarge) << response.error().detail;
    EXPECT_EQ(response.error().message, "The service's answer was larger than allowed.");
    EXPECT_LE(delivered, 4096u);
  }
}

TEST(CurlTransport, RedirectsAreRefusedUnlessAllowedAndNeverCarryKeysElsewhere) {
  LoopbackServer target(
      [](int fd, const ReceivedRequest& r) { sendAll(fd, answer(200, "arrived at " + r.target)); });
  const std::string elsewhere = target.url("/elsewhere", "localhost");
  LoopbackServer origin([&](int fd, const ReceivedRequest& r) {
    if (r.target == "/final")
      sendAll(fd, answer(200, "final"));
    else if (r.target == "/away")
      sendAll(fd, answer(302, "", "Location: " + elsewhere + "\r\n"));
    else if (r.target == "/loop")
      sendAll(fd, answer(307, "", "Location: /loop\r\n"));
    else
      sendAll(fd, answer(302, "", "Location: /final\r\n"));
  });
  CurlTransport transport;

  // Off by default: the answer is an error, and the new address is not asked.
  HttpRequest plain = get(origin.url("/start"));
  plain.headers = {{"x-api-key", kKey}};
  auto refused = transport.send(plain, CancelToken());
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().code, http_errors::kRedirected);
  EXPECT_EQ(refused.error().message,
            "The service sent the request to another address, which is not followed.");
  EXPECT_EQ(origin.requests().size(), 1u);

  HttpRequest allowed = plain;
  allowed.maxRedirects = 2;
  auto followed = transport.send(allowed, CancelToken());
  ASSERT_TRUE(followed.ok()) << followed.error().detail;
  EXPECT_EQ(followed.value().body, "final");
  EXPECT_EQ(origin.requests().back().header("x-api-key"), kKey) << "same origin keeps its key";

  HttpRequest away = get(origin.url("/away"));
  away.maxRedirects = 2;
  away.headers = {{"x-api-key", kKey},
                  {"Authorization", std::string("Bearer ") + kKey},
                  {"Accept", "text/plain"}};
  auto moved = transport.send(away, CancelToken());
  ASSERT_TRUE(moved.ok()) << moved.error().detail;
  EXPECT_EQ(moved.value().body, "arrived at /elsewhere");
  ASSERT_EQ(target.requests().size(), 1u);
  EXPECT_EQ(target.requests()[0].header("x-api-key"), "");
  EXPECT_EQ(target.requests()[0].header("Authorization"), "");
  EXPECT_EQ(target.requests()[0].header("Accept"), "text/plain");

  HttpRequest post = allowed;
  post.method = "POST";
  post.body = "{}";
  auto notResent = transport.send(post, CancelToken());
  ASSERT_FALSE(notResent.ok());
  EXPECT_EQ(notResent.error().code, http_errors::kRedirected);

  const std::size_t before = origin.requests().size();
  HttpRequest loop = get(origin.url("/loop"));
  loop.maxRedirects = 3;
  auto endless = transport.send(loop, CancelToken());
  ASSERT_FALSE(endless.ok());
  EXPECT_EQ(endless.error().code, http_errors::kRedirected);
  EXPECT_EQ(origin.requests().size(), before + 4) << "the first request and three redirects";
}

TEST(CurlTransport, AddressesAndConnectionsThatFailSaySo) {
  LoopbackServer plainHttp(
      [](int fd, const ReceivedRequest&) { sendAll(fd, answer(400, "no TLS here")); },
      LoopbackServer::Mode::Greet);
  CurlTransport transport;
  struct Case {
    std::string url;
    const char* code;
  };
  const Case cases[] = {
      {"http://127.0.0.1:" + std::to_string(closedPort()) + "/", http_errors::kConnectFailed},
      // TLS against a server that speaks none: the handshake fails, nothing falls back.
      {"https://127.0.0.1:" + std::to_string(plainHttp.port()) + "/", http_errors::kTlsFailed},
      {"http://example.com/v1", http_errors::kInsecureUrl},
      {"http://127.0.0.1.example.com/v1", http_errors::kInsecureUrl},
      {"http://10.0.0.1/v1", http_errors::kInsecureUrl},
      {"ftp://127.0.0.1/file", http_errors::kInvalidUrl},
      {"file:///etc/passwd", http_errors::kInvalidUrl},
      {"not an address", http_errors::kInvalidUrl},
      {"", http_errors::kInvalidUrl},
  };
  for (const Case& c : cases) {
    HttpRequest request = get(c.url);
    request.connectTimeout = 2s;
    auto response = transport.send(request, CancelToken());
    ASSERT_FALSE(response.ok()) << c.url;
    EXPECT_EQ(response.error().code, c.code) << c.url << ": " << response.error().detail;
    EXPECT_FALSE(response.error().message.empty());
    EXPECT_EQ(response.error().message.back(), '.') << response.error().message;
  }
}

TEST(CurlTransport, LoopbackNamesMayUsePlainHttp) {
  LoopbackServer server([](int fd, const ReceivedRequest&) { sendAll(fd, answer(204, "")); });
  CurlTransport transport;
  for (const std::string host : {"127.0.0.1", "localhost"}) {
    auto response = transport.send(get(server.url("/", host)), CancelToken());
    ASSERT_TRUE(response.ok()) << host << ": " << response.error().detail;
    EXPECT_EQ(response.value().status, 204);
  }
}

TEST(CurlTransport, KeysAppearInNoErrorAndNoLogLine) {
  CurlTransport transport;
  const std::string refusedUrl =
      "http://127.0.0.1:" + std::to_string(closedPort()) + "/v1/models?key=" + kKey;
  HttpRequest request = get(refusedUrl);
  request.headers = {{"Authorization", std::string("Bearer ") + kKey},
                     {"x-api-key", kKey},
                     {"api-key", kKey},
                     {"x-goog-api-key", kKey},
                     {"anthropic-version", "2023-06-01"}};
  auto response = transport.send(request, CancelToken());
  ASSERT_FALSE(response.ok());
  EXPECT_EQ(response.error().detail.find(kKey), std::string::npos) << response.error().detail;
  EXPECT_EQ(response.error().message.find(kKey), std::string::npos);

  const std::string line = describeForLog(request);
  EXPECT_EQ(line.find(kKey), std::string::npos) << line;
  EXPECT_NE(line.find("anthropic-version: 2023-06-01"), std::string::npos) << line;
  EXPECT_NE(line.find("x-api-key: [redacted]"), std::string::npos) << line;

  EXPECT_EQ(urlForLog("https://user:pa55@example.com/v1?key=abc#frag"),
            "https://[redacted]@example.com/v1?…");
  EXPECT_EQ(urlForLog("https://example.com/v1"), "https://example.com/v1");

  // A header that would smuggle in a line of its own is refused before anything is sent.
  LoopbackServer server([](int fd, const ReceivedRequest&) { sendAll(fd, answer(200, "x")); });
  HttpRequest injected = get(server.url("/"));
  injected.headers = {{"X-Note", "a\r\nx-api-key: stolen"}};
  auto bad = transport.send(injected, CancelToken());
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().code, http_errors::kInvalidRequest);
  EXPECT_TRUE(server.requests().empty());
}

TEST(HttpHeaders, SecretNamesAreRecognisedWhateverTheirCase) {
  for (const char* name : {"Authorization", "authorization", "X-Api-Key", "api-key",
                           "x-goog-api-key", "Proxy-Authorization", "Cookie", "X-Auth-Token"})
    EXPECT_TRUE(isSecretHeader(name)) << name;
  for (const char* name : {"Content-Type", "anthropic-version", "Accept", "HTTP-Referer"})
    EXPECT_FALSE(isSecretHeader(name)) << name;
}
