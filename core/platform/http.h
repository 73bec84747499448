#pragma once
// Calls to outside services (language models, speech, crash reports) go through one transport
// interface, so the services are written against it and tested with a recording or scripted
// transport, and the one real implementation holds every network safety rule in one place.

#include "base/result.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace folio::platform {

/// Error codes of a transfer that produced no answer. A transfer that produced an answer,
/// whatever its status, is a success: the caller reads the status.
namespace http_errors {
inline constexpr const char* kInvalidUrl = "invalid_url";
inline constexpr const char* kInvalidRequest = "invalid_request";
inline constexpr const char* kInsecureUrl = "insecure_url";
inline constexpr const char* kHostNotFound = "host_not_found";
inline constexpr const char* kConnectFailed = "connect_failed";
inline constexpr const char* kTlsFailed = "tls_failed";
inline constexpr const char* kTimeout = "timeout";
inline constexpr const char* kCancelled = "cancelled";
inline constexpr const char* kTooLarge = "too_large";
inline constexpr const char* kRedirected = "redirected";
inline constexpr const char* kNetwork = "network";
} // namespace http_errors

struct HttpHeader {
  std::string name;
  std::string value;
};
using HttpHeaders = std::vector<HttpHeader>;

/// The first value of header `name` (names compare without regard to case).
std::optional<std::string> findHeader(const HttpHeaders& headers, std::string_view name);

/// Whether a header carries a credential (Authorization, x-api-key, api-key and the like), so
/// that its value is never written to a log, an error or a report.
bool isSecretHeader(std::string_view name);

struct HttpRequest {
  std::string method = "GET";
  /// https://, or http:// to this computer only (127.0.0.0/8, ::1, localhost): a key never
  /// travels in the clear.
  std::string url;
  HttpHeaders headers;
  std::string body;
  /// Until the connection (and the TLS handshake) is made.
  std::chrono::milliseconds connectTimeout{10'000};
  /// The whole transfer, streamed or not; zero for no limit.
  std::chrono::milliseconds totalTimeout{300'000};
  /// The longest silence between two received bytes (the first counts from sending); zero for
  /// no limit. A stream sets it so that a server that stops sending is noticed.
  std::chrono::milliseconds idleTimeout{0};
  /// A larger answer fails with too_large; a stream counts every byte it delivered.
  std::size_t maxResponseBytes = 32u << 20;
  /// Redirects are refused unless this allows some. Only GET and HEAD follow them, never from
  /// https to http, and credential headers are dropped when the redirect leaves the origin.
  int maxRedirects = 0;
};

struct HttpResponse {
  int status = 0;
  HttpHeaders headers;
  /// The whole body; for a streamed 2xx answer, empty (the chunks went to the callback).
  std::string body;
  /// The chunk callback asked to stop before the server finished.
  bool stoppedEarly = false;

  std::optional<std::string> header(std::string_view name) const {
    return findHeader(headers, name);
  }
  bool success() const { return status >= 200 && status < 300; }
};

/// Shared between the caller who may cancel and the transfer that must stop. Cancelling wakes
/// a running transfer at once instead of at its next poll.
class CancelToken {
public:
  CancelToken();

  void cancel() const;
  bool cancelled() const;

  /// Runs `wake` whenever cancel() is called while the returned handle lives (and at once when
  /// already cancelled). For transports; callers only cancel.
  class Subscription;
  std::shared_ptr<Subscription> onCancel(std::function<void()> wake) const;

private:
  struct State;
  std::shared_ptr<State> state_;
};

class CancelToken::Subscription {
public:
  ~Subscription();
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;

private:
  friend class CancelToken;
  Subscription() = default;
  std::weak_ptr<CancelToken::State> state_;
  std::uint64_t id_ = 0;
};

/// Receives the body of a 2xx answer piece by piece, as the network delivers it; returning
/// false stops the transfer (the answer then has stoppedEarly set). Other answers are collected
/// into HttpResponse::body instead, so an error reads the same streamed or not.
using HttpChunkSink = std::function<bool(std::string_view chunk)>;

class HttpTransport {
public:
  virtual ~HttpTransport() = default;

  /// Sends `request` and collects the whole answer.
  virtual Result<HttpResponse> send(const HttpRequest& request, const CancelToken& cancel) = 0;
  /// Sends `request` and hands a 2xx body to `onChunk` as it arrives.
  virtual Result<HttpResponse> stream(const HttpRequest& request, const HttpChunkSink& onChunk,
                                      const CancelToken& cancel) = 0;
};

/// The request as one line for a log: method, the URL without its query, and the header names,
/// credential values replaced by "[redacted]". Never the body.
std::string describeForLog(const HttpRequest& request);

/// `url` without its query and fragment, for error details and logs.
std::string urlForLog(std::string_view url);

} // namespace folio::platform
