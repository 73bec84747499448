#pragma once
// A transport that answers every request with a scripted status and keeps what it was sent.

#include "platform/http.h"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace folio::telemetry::testing {

class RecordingTransport final : public platform::HttpTransport {
public:
  Result<platform::HttpResponse> send(const platform::HttpRequest& request,
                                      const platform::CancelToken&) override {
    {
      std::lock_guard lock(mutex);
      requests.push_back(request);
    }
    if (onSend)
      onSend();
    if (refuse)
      return Error{platform::http_errors::kConnectFailed, "Connection refused.", {}};
    platform::HttpResponse response;
    response.status = status;
    return response;
  }
  Result<platform::HttpResponse> stream(const platform::HttpRequest& request,
                                        const platform::HttpChunkSink&,
                                        const platform::CancelToken& cancel) override {
    return send(request, cancel);
  }

  std::vector<platform::HttpRequest> sentTo(const std::string& urlPart) const {
    std::lock_guard lock(mutex);
    std::vector<platform::HttpRequest> out;
    for (const auto& request : requests) {
      if (request.url.find(urlPart) != std::string::npos)
        out.push_back(request);
    }
    return out;
  }

  mutable std::mutex mutex;
  std::vector<platform::HttpRequest> requests;
  int status = 200;
  bool refuse = false;
  /// Runs during each send, as if something happened while the request was on its way.
  std::function<void()> onSend;
};

} // namespace folio::telemetry::testing
