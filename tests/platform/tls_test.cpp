/*
 * Sends real HTTPS requests from CurlTransport to loopback servers and checks which certificates
 * it accepts. The test makes two self-signed certificates, starts a TlsServer on each, and changes
 * which PEM file the transport trusts. Refusals are checked from both ends: the error the client
 * reports, and the server's request count, which rises only after a finished handshake and a
 * complete request head. The last part redirects a trusted HTTPS request to a plain LoopbackServer
 * that must receive nothing.
 */
#include "loopback_server.h"
#include "platform/curl_transport.h"
#include "tls_server.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace folio;
using namespace folio::platform;
using namespace folio::platform::testing;

namespace {

// The process id in the name keeps test processes running at the same time from overwriting each
// other's certificate files.
std::string tempPem(const char* name) {
  return (std::filesystem::temp_directory_path() /
          (std::string("folio-tls-") + std::to_string(::getpid()) + "-" + name + ".pem"))
      .string();
}

} // namespace

TEST(CurlTransportTls, VerifiesThePeerAndItsNameAlways) {
  const std::string rightPem = tempPem("right");
  const std::string wrongPem = tempPem("wrong");
  TestCertificate right("IP:127.0.0.1", rightPem);
  TestCertificate wrongName("DNS:other.example", wrongPem);
  TlsServer server(right, "over tls");
  TlsServer misnamed(wrongName, "should not be read");

  HttpRequest request;
  request.url = server.url();

  // The system's store does not know the certificate: refused, nothing read.
  CurlTransport system;
  auto unknown = system.send(request, CancelToken());
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(server.requests(), 0);
  EXPECT_EQ(unknown.error().code, http_errors::kTlsFailed) << unknown.error().detail;
  EXPECT_EQ(unknown.error().message,
            "The secure connection to the service failed; its certificate could not be verified.");

  // Trusted, the same server answers: the refusal above was the verification.
  CurlTransport trusting({rightPem});
  auto trusted = trusting.send(request, CancelToken());
  ASSERT_TRUE(trusted.ok()) << trusted.error().detail;
  EXPECT_EQ(trusted.value().body, "over tls");

  // A trusted certificate for another name is refused too.
  CurlTransport trustingWrong({wrongPem});
  HttpRequest toMisnamed;
  toMisnamed.url = misnamed.url();
  auto mismatch = trustingWrong.send(toMisnamed, CancelToken());
  ASSERT_FALSE(mismatch.ok());
  EXPECT_EQ(mismatch.error().code, http_errors::kTlsFailed) << mismatch.error().detail;
  EXPECT_EQ(misnamed.requests(), 0) << "no request goes to a server whose name does not match";

  // A secure address never hands the request on to a plain one, even with redirects allowed.
  LoopbackServer plain([](int fd, const ReceivedRequest&) {
    sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nin");
  });
  // TlsServer appends Content-Length, Connection and the blank line itself, so this head must end
  // right after its last header's line break.
  TlsServer downgrading(right, "",
                        "HTTP/1.1 302 Found\r\nLocation: " + plain.url("/clear") + "\r\n");
  HttpRequest followed;
  followed.url = downgrading.url();
  followed.maxRedirects = 3;
  followed.headers = {{"Authorization", "Bearer sk-downgrade"}};
  auto downgraded = trusting.send(followed, CancelToken());
  ASSERT_FALSE(downgraded.ok());
  EXPECT_EQ(downgraded.error().code, http_errors::kRedirected) << downgraded.error().detail;
  // One counted request shows that the handshake succeeded and the refusal came from the redirect,
  // not from the certificate.
  EXPECT_EQ(downgrading.requests(), 1);
  EXPECT_TRUE(plain.requests().empty());

  std::filesystem::remove(rightPem);
  std::filesystem::remove(wrongPem);
}
