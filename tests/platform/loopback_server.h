#pragma once
// A tiny HTTP server on 127.0.0.1 for the transport tests: one thread, one connection at a
// time, the request head and body read and recorded, the answer written raw by the test's
// handler so a test can send exactly the bytes (and the pauses) it needs.

#include "loopback_listener.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

namespace folio::platform::testing {

struct ReceivedRequest {
  std::string method;
  std::string target;
  std::string head; // the whole head, header lines included
  std::string body;

  /// The value of header `name` as it arrived (name compared without case), or "".
  std::string header(const std::string& name) const {
    std::size_t pos = head.find("\r\n");
    while (pos != std::string::npos && pos + 2 < head.size()) {
      const std::size_t end = head.find("\r\n", pos + 2);
      const std::string line = head.substr(pos + 2, end - pos - 2);
      const std::size_t colon = line.find(':');
      if (colon != std::string::npos && strncasecmp(line.c_str(), name.c_str(), colon) == 0 &&
          colon == name.size()) {
        std::size_t v = colon + 1;
        while (v < line.size() && line[v] == ' ')
          ++v;
        return line.substr(v);
      }
      pos = end;
    }
    return {};
  }
};

/// Writes everything, or gives up quietly when the client went away.
inline bool sendAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n <= 0)
      return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

/// Waits until the client closes the connection or `limit` passes; stands for a server that
/// stopped answering.
inline void waitForClientGone(int fd, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  char buffer[256];
  while (std::chrono::steady_clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 20) > 0) {
      if (::recv(fd, buffer, sizeof buffer, 0) <= 0)
        return;
    }
  }
}

inline std::string chunk(std::string_view data) {
  char size[32];
  std::snprintf(size, sizeof size, "%zx\r\n", data.size());
  return std::string(size) + std::string(data) + "\r\n";
}

class LoopbackServer {
public:
  using Handler = std::function<void(int fd, const ReceivedRequest& request)>;

  enum class Mode {
    /// One request per connection, closed after the answer.
    OneRequest,
    /// Requests one after another on a connection until the client closes it.
    KeepAlive,
    /// The handler answers as soon as a client connects, before it has said anything (for
    /// clients that expect another protocol first).
    Greet,
  };

  explicit LoopbackServer(Handler handler, Mode mode = Mode::OneRequest)
      : handler_(std::move(handler)), mode_(mode) {
    const folio::test_servers::LoopbackListener listener = folio::test_servers::listenOnLoopback(8);
    listener_ = listener.fd;
    port_ = listener.port;
    thread_ = std::thread([this] { run(); });
  }

  ~LoopbackServer() {
    stopping_ = true;
    thread_.join();
    ::close(listener_);
  }

  int port() const { return port_; }
  std::string url(const std::string& path, const std::string& host = "127.0.0.1") const {
    return "http://" + host + ":" + std::to_string(port_) + path;
  }
  /// Connections accepted so far.
  int connections() const { return connections_; }
  std::vector<ReceivedRequest> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }

private:
  void run() {
    while (!stopping_) {
      const int fd = folio::test_servers::acceptWithin(listener_, 20);
      if (fd < 0)
        continue;
      ++connections_;
      if (mode_ == Mode::Greet) {
        handler_(fd, ReceivedRequest{});
      } else {
        ReceivedRequest request;
        while (!stopping_ && readRequest(fd, request)) {
          {
            std::lock_guard lock(mutex_);
            requests_.push_back(request);
          }
          handler_(fd, request);
          if (mode_ != Mode::KeepAlive)
            break;
          request = ReceivedRequest{};
        }
      }
      ::shutdown(fd, SHUT_RDWR);
      ::close(fd);
    }
  }

  bool readRequest(int fd, ReceivedRequest& out) {
    std::string data;
    char buffer[4096];
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::size_t headEnd = std::string::npos;
    std::size_t wanted = 0;
    while (!stopping_ && std::chrono::steady_clock::now() < end) {
      if (headEnd != std::string::npos && data.size() >= headEnd + 4 + wanted)
        break;
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0)
        continue;
      const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0)
        return false;
      data.append(buffer, static_cast<std::size_t>(n));
      if (headEnd == std::string::npos && (headEnd = data.find("\r\n\r\n")) != std::string::npos) {
        out.head = data.substr(0, headEnd);
        const std::string length = out.header("Content-Length");
        wanted = length.empty() ? 0 : std::stoul(length);
      }
    }
    if (headEnd == std::string::npos)
      return false;
    const std::size_t space = out.head.find(' ');
    out.method = out.head.substr(0, space);
    out.target = out.head.substr(space + 1, out.head.find(' ', space + 1) - space - 1);
    out.body = data.substr(headEnd + 4, wanted);
    return true;
  }

  Handler handler_;
  Mode mode_;
  std::atomic<int> connections_{0};
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::vector<ReceivedRequest> requests_;
  std::thread thread_;
};

/// A port on 127.0.0.1 that nothing listens on (bound, then closed again).
inline int closedPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

} // namespace folio::platform::testing
