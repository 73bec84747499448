#pragma once
// A listening TCP socket on 127.0.0.1 at a port the system picks: what every test server here
// starts from.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace folio::test_servers {

struct LoopbackListener {
  int fd = -1;
  int port = 0;
};

inline LoopbackListener listenOnLoopback(int backlog) {
  LoopbackListener out;
  out.fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (out.fd < 0)
    throw std::runtime_error("socket failed");
  int yes = 1;
  ::setsockopt(out.fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(out.fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(out.fd, backlog) != 0) {
    ::close(out.fd);
    throw std::runtime_error("bind or listen failed");
  }
  socklen_t length = sizeof address;
  ::getsockname(out.fd, reinterpret_cast<sockaddr*>(&address), &length);
  out.port = ntohs(address.sin_port);
  return out;
}

/// The next connection, or -1 when none came within `ms` (so a server's stop flag is seen soon).
inline int acceptWithin(int listener, int ms) {
  pollfd p{listener, POLLIN, 0};
  if (::poll(&p, 1, ms) <= 0)
    return -1;
  return ::accept(listener, nullptr, nullptr);
}

} // namespace folio::test_servers
