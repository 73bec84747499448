#pragma once
// An HTTPS server on 127.0.0.1 with a certificate made on the spot, so the tests see TLS
// verification refuse an unknown certificate and a wrong name, and accept a trusted one.

#include "loopback_listener.h"
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>

namespace folio::platform::testing {

/// A self-signed certificate for `subjectAltName` ("IP:127.0.0.1", "DNS:other.example"), with
/// its key; the certificate is also written to `pemPath` to serve as a trusted-certificates file.
struct TestCertificate {
  EVP_PKEY* key = nullptr;
  X509* cert = nullptr;

  TestCertificate(const std::string& subjectAltName, const std::string& pemPath) {
    key = EVP_EC_gen("P-256");
    cert = X509_new();
    if (!key || !cert)
      throw std::runtime_error("could not make a test certificate");
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("folioforge test"), -1, -1,
                               0);
    X509_set_issuer_name(cert, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    for (const auto& [nid, value] :
         {std::pair<int, std::string>{NID_subject_alt_name, subjectAltName},
          {NID_basic_constraints, "critical,CA:TRUE"}}) {
      X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
      X509_add_ext(cert, ext, -1);
      X509_EXTENSION_free(ext);
    }
    X509_sign(cert, key, EVP_sha256());
    FILE* f = std::fopen(pemPath.c_str(), "w");
    if (!f)
      throw std::runtime_error("could not write the test certificate");
    PEM_write_X509(f, cert);
    std::fclose(f);
  }
  ~TestCertificate() {
    X509_free(cert);
    EVP_PKEY_free(key);
  }
  TestCertificate(const TestCertificate&) = delete;
  TestCertificate& operator=(const TestCertificate&) = delete;
};

/// Answers every HTTPS request with 200 and `body`, or with `extraHead` (status line and
/// headers, e.g. a redirect) when one is given; handshakes the client refuses just end.
class TlsServer {
public:
  TlsServer(const TestCertificate& certificate, std::string body, std::string extraHead = {})
      : body_(std::move(body)), head_(std::move(extraHead)) {
    // A client that refuses the handshake closes its end while the server still writes.
    ::signal(SIGPIPE, SIG_IGN);
    ctx_ = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate(ctx_, certificate.cert);
    SSL_CTX_use_PrivateKey(ctx_, certificate.key);
    const folio::test_servers::LoopbackListener listener = folio::test_servers::listenOnLoopback(8);
    listener_ = listener.fd;
    port_ = listener.port;
    thread_ = std::thread([this] { run(); });
  }
  ~TlsServer() {
    stopping_ = true;
    thread_.join();
    ::close(listener_);
    SSL_CTX_free(ctx_);
  }

  std::string url(const std::string& host = "127.0.0.1") const {
    return "https://" + host + ":" + std::to_string(port_) + "/";
  }
  /// Requests that arrived whole over a finished handshake.
  int requests() const { return requests_; }

private:
  void run() {
    while (!stopping_) {
      const int fd = folio::test_servers::acceptWithin(listener_, 20);
      if (fd < 0)
        continue;
      timeval timeout{5, 0};
      ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
      SSL* ssl = SSL_new(ctx_);
      SSL_set_fd(ssl, fd);
      if (SSL_accept(ssl) == 1) {
        std::string request;
        char buffer[2048];
        while (request.find("\r\n\r\n") == std::string::npos) {
          const int n = SSL_read(ssl, buffer, sizeof buffer);
          if (n <= 0)
            break;
          request.append(buffer, static_cast<std::size_t>(n));
        }
        if (request.find("\r\n\r\n") != std::string::npos) {
          ++requests_;
          const std::string answer = (head_.empty() ? std::string("HTTP/1.1 200 OK\r\n") : head_) +
                                     "Content-Length: " + std::to_string(body_.size()) +
                                     "\r\nConnection: close\r\n\r\n" + body_;
          SSL_write(ssl, answer.data(), static_cast<int>(answer.size()));
          SSL_shutdown(ssl);
        }
      }
      ERR_clear_error();
      SSL_free(ssl);
      ::close(fd);
    }
  }

  std::string body_;
  std::string head_;
  SSL_CTX* ctx_ = nullptr;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> requests_{0};
  std::thread thread_;
};

} // namespace folio::platform::testing
