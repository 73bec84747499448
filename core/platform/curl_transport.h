#pragma once
// The real HTTP transport, over libcurl. TLS peers and host names are always verified; there is
// no switch to turn that off. Proxies come from the environment as libcurl reads them
// (http_proxy, https_proxy, no_proxy), since an author behind a company proxy has no other
// way through, but a request to this computer never goes through a proxy.

#include "platform/http.h"

#include <memory>
#include <string>

namespace folio::platform {

struct CurlTransportOptions {
  /// A file of trusted certificates instead of the system's; for tests with their own
  /// certificate authority. Empty: the system's store.
  std::string caBundlePath;
};

/// Calls may run on several threads at once. Connections, name lookups and TLS sessions are
/// shared between calls of one transport, so a service asked again answers over the connection
/// it already has. A transport must outlive its calls.
class CurlTransport final : public HttpTransport {
public:
  explicit CurlTransport(CurlTransportOptions options = {});
  ~CurlTransport() override;
  CurlTransport(const CurlTransport&) = delete;
  CurlTransport& operator=(const CurlTransport&) = delete;

  Result<HttpResponse> send(const HttpRequest& request, const CancelToken& cancel) override;
  Result<HttpResponse> stream(const HttpRequest& request, const HttpChunkSink& onChunk,
                              const CancelToken& cancel) override;

private:
  Result<HttpResponse> perform(const HttpRequest& request, const HttpChunkSink* onChunk,
                               const CancelToken& cancel);
  struct Shared;
  CurlTransportOptions options_;
  std::unique_ptr<Shared> shared_;
};

} // namespace folio::platform
