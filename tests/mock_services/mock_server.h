/*
 * Runs a small HTTP/1.1 server inside the test process. One thread accepts connections and gives
 * each a worker thread, which loops over reading a request, checking its shape, choosing a reply,
 * recording the request and writing the reply. Tests queue replies per service and read the
 * records from their own threads, so queues and records share one mutex. Shape errors are stored
 * with the request and do not change the reply it gets. The free functions build success answers
 * in each service's format, for the default replies and for tests that script their own.
 */
#pragma once
// A stand-in for the language-model services, on 127.0.0.1 with a port the system picks. The
// first path segment names the service (/anthropic/v1/messages, /google/v1beta/models/…,
// /openai/chat/completions, /groq/…, /custom/…), so one server plays all of them. It checks
// each request against the shape the service documents, records everything, and plays the
// replies a test scripted: a status with headers and a body, server-sent events with pauses,
// a stall, or a body cut off mid-way. With nothing scripted it answers like the service would,
// usage included.

#include "../platform/loopback_listener.h"
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace folio::mock {

using Json = nlohmann::json;

// One request as it arrived, filled in by readRequest() and its helpers before the server picks a
// reply.
struct Recorded {
  std::string method;
  std::string target;
  /// The first path segment: "anthropic", "google", "openai", …
  std::string service;
  std::map<std::string, std::string> headers; // lower-case names
  std::string rawBody;
  // Parsed from rawBody without exceptions: text that is not JSON leaves a discarded value, for
  // which is_object() is false.
  Json body;
  /// What did not match the service's documented request shape; empty when all did.
  std::vector<std::string> shapeErrors;

  // Looks up a header by its lower-case name. A missing header gives an empty string, so callers
  // cannot tell it from one sent with no value.
  std::string header(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? "" : it->second;
  }
};

struct SseChunk {
  std::string data; // written as is (the test writes "data: …\n\n" itself)
  // The wait comes before this chunk is sent, not after it.
  int delayMs = 0;
};

// One scripted answer. The fields have a fixed precedence in answer(): `stall` beats `sse`, and
// `sse` beats `body` and `cutAfter`, so a reply with both a stream and a body sends only the
// stream.
struct Reply {
  int status = 200;
  // A list rather than a map, so headers go out in the order added and a name may repeat.
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  /// When set, the body is sent as these chunks of an event stream.
  std::optional<std::vector<SseChunk>> sse;
  /// Say nothing until the client gives up.
  bool stall = false;
  /// Announce the whole body but send only this many bytes, then close.
  std::optional<std::size_t> cutAfter;

  static Reply json(int status, const Json& body) {
    Reply r;
    r.status = status;
    r.body = body.dump();
    return r;
  }
  // Returns the reply itself so that calls can be chained.
  Reply& header(std::string name, std::string value) {
    headers.emplace_back(std::move(name), std::move(value));
    return *this;
  }
};

// Formats one server-sent event. dump() without indentation escapes line breaks inside strings, so
// the JSON stays on a single data line, and the blank line at the end closes the event. The event
// line is left out when `event` is empty.
inline std::string sseData(const Json& value, const std::string& event = "") {
  std::string out;
  if (!event.empty())
    out += "event: " + event + "\n";
  return out + "data: " + value.dump() + "\n\n";
}

/// The documented success answer of `service`, for `text` and the token counts.
inline Json successBody(const std::string& service, const std::string& text, int in = 11,
                        int out = 7, const std::string& stop = "") {
  if (service == "anthropic") {
    return {{"id", "msg_1"},
            {"type", "message"},
            {"role", "assistant"},
            {"model", "mock-model"},
            {"stop_sequence", nullptr},
            {"content", Json::array({{{"type", "text"}, {"text", text}}})},
            {"stop_reason", stop.empty() ? "end_turn" : stop},
            {"usage", {{"input_tokens", in}, {"output_tokens", out}}}};
  }
  if (service == "google") {
    return {
        {"candidates",
         Json::array({{{"content", {{"role", "model"}, {"parts", Json::array({{{"text", text}}})}}},
                       {"finishReason", stop.empty() ? "STOP" : stop}}})},
        {"usageMetadata",
         {{"promptTokenCount", in}, {"candidatesTokenCount", out}, {"totalTokenCount", in + out}}}};
  }
  // Any service other than the two above gets the chat-completions shape, which covers openai,
  // groq and custom alike.
  return {
      {"id", "chatcmpl-1"},
      {"object", "chat.completion"},
      {"choices", Json::array({{{"index", 0},
                                {"message", {{"role", "assistant"}, {"content", text}}},
                                {"finish_reason", stop.empty() ? "stop" : stop}}})},
      {"usage", {{"prompt_tokens", in}, {"completion_tokens", out}, {"total_tokens", in + out}}}};
}

/// The same answer as a stream, cut into `pieces` text deltas.
inline std::vector<SseChunk> successStream(const std::string& service, const std::string& text,
                                           int in = 11, int out = 7, std::size_t pieces = 3,
                                           int delayMs = 0, bool final = true) {
  std::vector<std::string> parts;
  // Rounds up so that at most `pieces` parts come out. The 12 characters of "Mock answer." in 3
  // pieces give (12 + 2) / 3 = 4, so three parts of 4; 5 characters give a step of 2 and parts of
  // 2, 2 and 1; 4 characters give only two parts of 2.
  const std::size_t step = std::max<std::size_t>(1, (text.size() + pieces - 1) / pieces);
  for (std::size_t at = 0; at < text.size(); at += step)
    parts.push_back(text.substr(at, step));
  std::vector<SseChunk> chunks;
  auto add = [&](std::string data) { chunks.push_back({std::move(data), delayMs}); };
  if (service == "anthropic") {
    // The opening event carries the input count and a provisional output count of 1; the real
    // output count follows in message_delta.
    add(sseData({{"type", "message_start"},
                 {"message", {{"usage", {{"input_tokens", in}, {"output_tokens", 1}}}}}},
                "message_start"));
    for (const std::string& p : parts)
      add(sseData({{"type", "content_block_delta"},
                   {"index", 0},
                   {"delta", {{"type", "text_delta"}, {"text", p}}}},
                  "content_block_delta"));
    add(sseData({{"type", "message_delta"},
                 {"delta", {{"stop_reason", "end_turn"}}},
                 {"usage", {{"output_tokens", out}}}},
                "message_delta"));
    // Without `final` just this event is missing: the stop reason and the usage have already been
    // sent.
    if (final)
      add(sseData({{"type", "message_stop"}}, "message_stop"));
  } else if (service == "google") {
    for (std::size_t i = 0; i < parts.size(); ++i) {
      Json piece = {
          {"candidates",
           Json::array({{{"content",
                          {{"role", "model"}, {"parts", Json::array({{{"text", parts[i]}}})}}}}})}};
      // This format has no separate closing event, so the finish reason and the usage travel on
      // the last text piece. Without `final` both are missing and the stream simply ends after its
      // text.
      if (i + 1 == parts.size() && final) {
        piece["candidates"][0]["finishReason"] = "STOP";
        piece["usageMetadata"] = {{"promptTokenCount", in}, {"candidatesTokenCount", out}};
      }
      add(sseData(piece));
    }
  } else {
    for (const std::string& p : parts)
      add(sseData({{"choices", Json::array({{{"index", 0}, {"delta", {{"content", p}}}}})}}));
    add(sseData(
        {{"choices",
          Json::array({{{"index", 0}, {"delta", Json::object()}, {"finish_reason", "stop"}}})}}));
    // Usage comes in a chunk of its own with an empty `choices` array, after the finish reason, so
    // a client must not assume that a first choice exists.
    add(sseData({{"choices", Json::array()},
                 {"usage", {{"prompt_tokens", in}, {"completion_tokens", out}}}}));
    // The end marker is plain text rather than JSON, which is why it bypasses sseData().
    if (final)
      add("data: [DONE]\n\n");
  }
  return chunks;
}

// The server starts in the constructor and stops in the destructor. Its threads capture `this`, so
// the object has to stay in place while they run; the mutex member already rules out copying and
// moving.
class MockServices {
public:
  MockServices() {
    const folio::test_servers::LoopbackListener listener =
        folio::test_servers::listenOnLoopback(64);
    listener_ = listener.fd;
    port_ = listener.port;
    // Started in the constructor body, when the socket is listening and all members are
    // initialised, including those declared after acceptor_. The port is therefore usable as soon
    // as the object exists.
    acceptor_ = std::thread([this] { acceptLoop(); });
  }

  ~MockServices() {
    stopping_ = true;
    // The acceptor is joined first, since it is the thread that adds workers; after this the list
    // can no longer grow.
    acceptor_.join();
    std::vector<std::thread> workers;
    {
      // The list is taken out under the lock but joined without it. A worker may still need mutex_
      // in take() or serve(), and joining while holding it would deadlock.
      std::lock_guard lock(mutex_);
      workers.swap(workers_);
    }
    for (std::thread& t : workers)
      t.join();
    ::close(listener_);
  }

  int port() const { return port_; }
  /// The base address a provider setting gets, e.g. base("openai").
  std::string base(const std::string& service) const {
    // Without a trailing slash, so the client appends a path such as "/chat/completions". The
    // service segment is what readRequest() later uses to tell the services apart.
    return "http://127.0.0.1:" + std::to_string(port_) + "/" + service;
  }

  /// Queues replies for `service`, played in order; afterwards the default answer returns.
  void script(const std::string& service, std::vector<Reply> replies) {
    // Appends to what is already queued; earlier replies that have not been played yet still come
    // first.
    std::lock_guard lock(mutex_);
    for (Reply& r : replies)
      scripted_[service].push_back(std::move(r));
  }

  // Returns a copy, so a test can inspect it without the lock while workers keep recording.
  std::vector<Recorded> requests() const {
    std::lock_guard lock(mutex_);
    return recorded_;
  }
  std::size_t count() const {
    std::lock_guard lock(mutex_);
    return recorded_.size();
  }
  // Also drops scripted replies that were never played, so the next request gets the default
  // answer.
  void clear() {
    std::lock_guard lock(mutex_);
    recorded_.clear();
    scripted_.clear();
  }
  /// Blocks until `n` requests have arrived or two seconds passed.
  bool waitForRequests(std::size_t n) {
    std::unique_lock lock(mutex_);
    // Counts everything recorded since the last clear(), so it returns true at once if enough
    // requests are already there. On timeout the result is the condition checked one last time.
    return arrived_.wait_for(lock, std::chrono::seconds(2), [&] { return recorded_.size() >= n; });
  }

private:
  void acceptLoop() {
    while (!stopping_) {
      // The short wait lets the loop look at stopping_ again even when nobody connects.
      const int fd = folio::test_servers::acceptWithin(listener_, 20);
      if (fd < 0)
        continue;
      // Each scripted chunk leaves at once instead of waiting for the previous one's ack.
      int noDelay = 1;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
      // Guards workers_. A worker that starts at once waits in take() at the latest until this
      // lock is released.
      std::lock_guard lock(mutex_);
      workers_.emplace_back([this, fd] { serve(fd); });
    }
  }

  // Loops because send() may accept only part of the data. MSG_NOSIGNAL turns a write to a closed
  // connection into an error return instead of a SIGPIPE that would end the test process.
  static bool sendAll(int fd, std::string_view data) {
    while (!data.empty()) {
      const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
      if (n <= 0)
        return false;
      data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }

  /// Sleeps `ms` in small steps so the server can stop; false when the client went away.
  bool pause(int fd, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    char buffer[64];
    while (std::chrono::steady_clock::now() < end && !stopping_) {
      pollfd p{fd, POLLIN, 0};
      // A readable socket whose peek returns 0 or less means that the client closed or the
      // connection failed. MSG_PEEK leaves real bytes in place for the next readRequest(). Being
      // stopped ends the wait with true; the loop in serve() then sees the flag itself.
      if (::poll(&p, 1, 5) > 0 && ::recv(fd, buffer, sizeof buffer, MSG_PEEK) <= 0)
        return false;
    }
    return true;
  }

  void serve(int fd) {
    // Bytes received beyond the current request stay here for the next one on the same connection,
    // so it must outlive the loop body.
    std::string pending;
    while (!stopping_) {
      Recorded request;
      if (!readRequest(fd, pending, request))
        break;
      // The reply is chosen before the request is recorded. Once waitForRequests() returns, the
      // reply for that request is settled, and a script() call made then applies to later
      // requests.
      Reply reply = take(request);
      {
        std::lock_guard lock(mutex_);
        // Recorded before the answer is written, so a client that has its answer can rely on
        // finding its request in requests().
        recorded_.push_back(request);
      }
      arrived_.notify_all();
      if (!answer(fd, request, reply))
        break;
    }
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
  }

  // Picks the next scripted reply for the service, or builds a default. The lock covers just the
  // queue; the defaults depend only on the request.
  Reply take(const Recorded& request) {
    {
      std::lock_guard lock(mutex_);
      auto& queue = scripted_[request.service];
      if (!queue.empty()) {
        Reply r = std::move(queue.front());
        queue.pop_front();
        return r;
      }
    }
    // Checked before the streaming test because image answers have their own body and are not
    // streamed here.
    if (request.target.find("/images/generations") != std::string::npos) {
      return Reply::json(200, {{"created", 1'780'000'000},
                               {"data", Json::array({{{"b64_json", "aW1hZ2U="},
                                                      {"revised_prompt", "A revised prompt."}}})}});
    }
    // Google asks for a stream through the method name in the path, the other services through a
    // `stream` field in the body.
    const bool stream = request.body.value("stream", false) ||
                        request.target.find("streamGenerateContent") != std::string::npos;
    Reply r;
    if (stream)
      r.sse = successStream(request.service, "Mock answer.");
    else
      r.body = successBody(request.service, "Mock answer.").dump();
    return r;
  }

  /// Writes the reply; false when the connection is to be closed afterwards.
  bool answer(int fd, const Recorded& request, const Reply& reply) {
    (void)request;
    if (reply.stall) {
      // A stall lasts until the client disconnects, the server stops or a minute has passed; then
      // the connection closes without a single byte of answer.
      pause(fd, 60'000);
      return false;
    }
    std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " Mock\r\n";
    bool typed = false;
    for (const auto& [name, value] : reply.headers) {
      head += name + ": " + value + "\r\n";
      // Header names are case-insensitive, so a scripted "content-type" in any spelling suppresses
      // the default JSON type below.
      typed = typed || strcasecmp(name.c_str(), "content-type") == 0;
    }
    if (reply.sse) {
      // No Content-Length is sent, so closing the connection is what marks the end of the stream.
      // That is why this branch returns false even after sending everything.
      head += "Content-Type: text/event-stream\r\nCache-Control: no-cache\r\nConnection: "
              "close\r\n\r\n";
      if (!sendAll(fd, head))
        return false;
      for (const SseChunk& c : *reply.sse) {
        if (c.delayMs > 0 && !pause(fd, c.delayMs))
          return false;
        if (!sendAll(fd, c.data))
          return false;
      }
      return false;
    }
    if (!typed)
      head += "Content-Type: application/json\r\n";
    head += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
    if (reply.cutAfter) {
      head += "Connection: close\r\n\r\n";
      // Content-Length above still names the full size. A body of 100 bytes with cutAfter 10
      // announces 100, sends 10 and closes, which the client sees as a broken transfer.
      sendAll(fd, head + reply.body.substr(0, *reply.cutAfter));
      return false;
    }
    head += "\r\n";
    // The one path that can return true and keep the connection open for another request.
    return sendAll(fd, head + reply.body);
  }

  // Reads until `data` holds one whole request, then moves it into `out` and leaves the rest in
  // `data`. Returns false when the client closes, or when the server stops before a full head has
  // arrived.
  bool readRequest(int fd, std::string& data, Recorded& out) {
    char buffer[8192];
    std::size_t headEnd = std::string::npos;
    std::size_t wanted = 0;
    while (!stopping_) {
      // The head is parsed once, as soon as its blank line is there. `data` is checked before any
      // read because the previous call may have left a complete request in it.
      if (headEnd == std::string::npos && (headEnd = data.find("\r\n\r\n")) != std::string::npos) {
        parseHead(data.substr(0, headEnd), out);
        const std::string length = out.header("content-length");
        wanted = length.empty() ? 0 : std::stoul(length);
      }
      // The 4 is the blank-line separator: a head of 200 bytes with a Content-Length of 50 needs
      // 254 bytes in total.
      if (headEnd != std::string::npos && data.size() >= headEnd + 4 + wanted)
        break;
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0)
        continue;
      const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0)
        return false;
      data.append(buffer, static_cast<std::size_t>(n));
    }
    if (headEnd == std::string::npos)
      return false;
    out.rawBody = data.substr(headEnd + 4, wanted);
    data.erase(0, headEnd + 4 + wanted);
    out.body = Json::parse(out.rawBody, nullptr, false);
    const std::size_t slash = out.target.find('/', 1);
    // For "/anthropic/v1/messages" the second slash is at 10, so 9 characters from position 1 give
    // "anthropic". Without a second slash the rest of the target is the name.
    out.service = out.target.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
    checkShape(out);
    return true;
  }

  static void parseHead(const std::string& head, Recorded& out) {
    std::size_t lineEnd = head.find("\r\n");
    const std::string first = head.substr(0, lineEnd);
    const std::size_t space = first.find(' ');
    out.method = first.substr(0, space);
    // In "POST /x HTTP/1.1" the spaces are at 4 and 7, so the target is the 7 - 4 - 1 = 2
    // characters "/x".
    out.target = first.substr(space + 1, first.find(' ', space + 1) - space - 1);
    while (lineEnd != std::string::npos) {
      const std::size_t next = head.find("\r\n", lineEnd + 2);
      // `head` ends without a line break, so `next` is npos for the last header; the count is then
      // huge and substr() stops at the end of the string.
      const std::string line = head.substr(lineEnd + 2, next - lineEnd - 2);
      const std::size_t colon = line.find(':');
      if (colon != std::string::npos) {
        std::string name = line.substr(0, colon);
        // Lower-casing here is what lets Recorded::header() find a name however the client wrote
        // it.
        for (char& c : name)
          c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::size_t v = colon + 1;
        while (v < line.size() && line[v] == ' ')
          ++v;
        out.headers[name] = line.substr(v);
      }
      lineEnd = next;
    }
  }

  // Adds one entry to shapeErrors per rule broken. Each entry names the expectation, so "method is
  // POST" in the list means that the method was something else.
  static void checkShape(Recorded& r) {
    auto need = [&](bool ok, const std::string& what) {
      if (!ok)
        r.shapeErrors.push_back(what);
    };
    const Json& b = r.body;
    need(r.method == "POST", "method is POST");
    // A prefix match, so "application/json; charset=utf-8" passes too.
    need(r.header("content-type").find("application/json") == 0, "JSON content type");
    need(b.is_object(), "body is a JSON object");
    // The checks below look up keys, which needs an object, so they are skipped for anything else.
    if (!b.is_object())
      return;
    auto messagesOk = [&](const Json& messages, bool systemFirst) {
      if (!messages.is_array() || messages.empty())
        return false;
      for (std::size_t i = 0; i < messages.size(); ++i) {
        const Json& m = messages[i];
        // Exactly `role` and a string `content`: with the size check, one extra field in a message
        // is an error.
        if (!m.is_object() || !m.contains("role") || !m.contains("content") ||
            !m["content"].is_string() || m.size() != 2)
          return false;
        const std::string role = m["role"];
        // With systemFirst the first message must be the system one. In any other position, and
        // everywhere without systemFirst, only user and assistant are accepted.
        if (systemFirst && i == 0 ? role != "system" : (role != "user" && role != "assistant"))
          return false;
      }
      return true;
    };
    if (r.service == "anthropic") {
      need(r.target == "/anthropic/v1/messages", "path /v1/messages");
      need(!r.header("x-api-key").empty(), "x-api-key header");
      need(!r.header("anthropic-version").empty(), "anthropic-version header");
      need(r.header("authorization").empty(), "no Authorization header");
      // contains() has to come first: operator[] on a const object must not be used with a missing
      // key.
      need(b.contains("model") && b["model"].is_string(), "model");
      need(b.contains("max_tokens") && b["max_tokens"].is_number_integer(), "max_tokens integer");
      need(!(b.contains("temperature") && b.contains("top_p")), "not both temperature and top_p");
      need(!b.contains("system") || b["system"].is_string(), "system is a string");
      need(b.contains("messages") && messagesOk(b["messages"], false), "messages");
      need(!b.contains("response_format"), "no response_format");
    } else if (r.service == "google") {
      const bool stream = r.target.find(":streamGenerateContent?alt=sse") != std::string::npos;
      need(r.target.rfind("/google/v1beta/models/", 0) == 0 &&
               (stream || (r.target.size() > 16 &&
                           r.target.compare(r.target.size() - 16, 16, ":generateContent") == 0)),
           "path /v1beta/models/<model>:generateContent");
      need(r.target.find("key=") == std::string::npos, "no key in the address");
      need(!r.header("x-goog-api-key").empty(), "x-goog-api-key header");
      need(b.contains("contents") && b["contents"].is_array() && b["contents"].size() == 1 &&
               b["contents"][0].value("role", "") == "user",
           "one user turn");
      need(b.contains("generationConfig") && b["generationConfig"].contains("maxOutputTokens"),
           "generationConfig.maxOutputTokens");
    } else if (r.target.find("/images/generations") != std::string::npos) {
      need(r.target == "/openai/images/generations", "path /images/generations");
      need(r.header("authorization").rfind("Bearer ", 0) == 0, "Bearer authorization");
      need(b.value("model", "") == "dall-e-3" && b.value("n", 0) == 1 &&
               b.value("response_format", "") == "b64_json" && b.contains("prompt") &&
               b.contains("size"),
           "model, n 1, b64_json, prompt and size");
    } else {
      need(r.target == "/" + r.service + "/chat/completions", "path /chat/completions");
      // A custom service may run without a key, so its authorization is not checked.
      if (r.service != "custom")
        need(r.header("authorization").rfind("Bearer ", 0) == 0, "Bearer authorization");
      need(b.contains("model") && b["model"].is_string(), "model");
      need(b.contains("messages") && messagesOk(b["messages"], true), "messages, system first");
      // Comparing the two flags with != demands exactly one of the fields; both or neither is an
      // error.
      need(b.contains("max_tokens") != b.contains("max_completion_tokens"),
           "one token budget field");
      if (b.contains("response_format")) {
        const Json& f = b["response_format"];
        const std::string type = f.value("type", "");
        need(type == "json_object" || type == "json_schema" || type == "text",
             "known response_format type");
        if (type == "json_schema")
          need(f.contains("json_schema") && f["json_schema"].contains("name") &&
                   f["json_schema"].contains("schema"),
               "json_schema has name and schema");
      }
      // Leaving out stream_options is accepted; when a streaming request has it, include_usage
      // must be true.
      if (b.value("stream", false) && b.contains("stream_options"))
        need(b["stream_options"].value("include_usage", false), "include_usage");
    }
  }

  int listener_ = -1;
  int port_ = 0;
  // Polled by the accept, read and pause loops, which each wait only briefly, so the destructor
  // does not hang on an idle connection.
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;
  // Guards workers_, recorded_ and scripted_. It is mutable so that the const readers can lock it.
  mutable std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<std::thread> workers_;
  std::vector<Recorded> recorded_;
  // Replies still to be played, by service name, the oldest at the front.
  std::map<std::string, std::deque<Reply>> scripted_;
};

} // namespace folio::mock
