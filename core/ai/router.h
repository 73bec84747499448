#pragma once
// Every language-model call goes through AIRequestRouter: it reads the provider, model and key
// the author chose, resolves the sampling settings, calls the provider with retries (the
// waits run on the injectable timers, so tests step them by hand), classifies failures into a
// few codes and answers one AIResult. It never throws for a provider or network failure.

#include "ai/ai_settings.h"
#include "ai/providers/provider.h"
#include "platform/timers.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace folio::ai {

/// The router's error codes.
namespace ai_errors {
inline constexpr const char* kAuth = "auth_error";
inline constexpr const char* kRateLimit = "rate_limit";
inline constexpr const char* kServer = "server_error";
inline constexpr const char* kTimeout = "timeout";
inline constexpr const char* kNetwork = "network_error";
inline constexpr const char* kUnknown = "unknown";
inline constexpr const char* kCancelled = "cancelled";
inline constexpr const char* kNoApiKey = "no_api_key";
inline constexpr const char* kUnsupported = "unsupported_provider";
inline constexpr const char* kTruncated = "truncated";
inline constexpr const char* kRefused = "refused";
inline constexpr const char* kInvalidResponse = "invalid_response";
inline constexpr const char* kBudget = "budget_exceeded";
} // namespace ai_errors

inline constexpr std::int64_t REQUEST_TIMEOUT_MS = 180'000;
inline constexpr int MAX_RETRIES = 2;
inline constexpr std::int64_t RATE_LIMIT_DELAY_MS = 500;
/// The longest wait a service may ask for before we give up and tell the author instead.
inline constexpr std::int64_t kMaxRetryWaitMs = 30'000;

struct AIError {
  std::string code;
  std::string message;
  bool retryable = false;
  /// The service's status, 0 when none answered.
  int status = 0;
  /// The wait the service asked for, when it named one.
  std::optional<std::int64_t> retryAfterMs;
};

struct AIResult {
  bool ok = false;
  std::string data;
  Usage usage;
  std::optional<AIError> error;
  /// Answered from the identical-request cache, at no cost.
  bool cached = false;
  /// Requests sent to the service for this result (format fallbacks included).
  int requests = 0;

  static AIResult failure(AIError error) {
    AIResult r;
    r.error = std::move(error);
    return r;
  }
};

/// Everything that identifies a request once it is resolved, for budgets, usage and the cache.
struct ResolvedRequest {
  std::string provider;
  std::string model;
  std::string baseUrl;
  std::string modelKey;
  std::string feature;
  std::string systemPrompt;
  std::string userPrompt;
  std::vector<ChatMessage> messages;
  bool chat = false;
  double temperature = 0;
  long long maxTokens = 0;
  std::optional<double> topP;
  std::optional<Json> responseFormat;
  std::optional<Json> schema;
  /// A rough count of the prompt's tokens (characters / 4, rounded up).
  long long inputEstimate = 0;
};

/// Budgets, usage records and the cache of identical requests, per project. The router asks it
/// around every request; without one, requests are neither limited nor counted.
class RequestAccounting {
public:
  virtual ~RequestAccounting() = default;
  /// An earlier complete answer to the same request, at no cost.
  virtual std::optional<AIResult> lookup(const ResolvedRequest& request) = 0;
  /// A refusal naming the cap the request would pass, or nothing to let it go.
  virtual std::optional<AIError> admit(const ResolvedRequest& request) = 0;
  /// After the request ended (or was answered from the cache).
  virtual void record(const ResolvedRequest& request, const AIResult& result) = 0;
};

struct RequestOptions {
  std::optional<double> temperature;
  std::optional<long long> maxTokens;
  std::optional<double> topP;
  platform::CancelToken cancel;
  std::optional<Json> responseFormat;
  /// Preferred over responseFormat.
  std::optional<Json> schema;
  /// Per attempt; REQUEST_TIMEOUT_MS when absent.
  std::optional<std::int64_t> timeoutMs;
  /// When set, the answer is streamed and reported here as it arrives.
  TextProgress onText;
  /// Which feature asks ("rewrite", "analysis", …): usage is counted per feature, and
  /// cancelFeature() stops all of a feature's requests.
  std::string feature = "other";
  RequestAccounting* accounting = nullptr;
};

/// Removes every key in `keys`, and anything that looks like a piece of one (services echo a
/// key's first and last characters in their 401 text), from `text`.
std::string scrubKeys(std::string text, const std::vector<std::string>& keys);

class AIRequestRouter {
public:
  AIRequestRouter(AISettings& settings, platform::HttpTransport& http, app::Timers& timers,
                  LogSink log = {});

  AIResult sendRequest(const std::string& systemPrompt, const std::string& userPrompt,
                       RequestOptions options = {});
  AIResult sendChatMessages(const std::string& systemPrompt,
                            const std::vector<ChatMessage>& messages, RequestOptions options = {});

  /// The request as it would be sent now, without sending it (for estimates); an error when it
  /// could not be sent at all (no key, unknown provider).
  Result<ResolvedRequest> resolve(const std::string& systemPrompt, const std::string& userPrompt,
                                  const std::vector<ChatMessage>* messages,
                                  const RequestOptions& options);

  /// Cancels every running request of `feature` (and ends their waits at once).
  void cancelFeature(const std::string& feature);

  FormatMemory& formatMemory() { return formats_; }

private:
  AIResult send(const std::string& systemPrompt, const std::string& userPrompt,
                const std::vector<ChatMessage>* messages, RequestOptions options);
  /// False when cancelled during the wait.
  bool wait(std::int64_t ms, const platform::CancelToken& cancel);
  void log(const LogEntry& entry, const std::vector<std::string>& keys);

  AISettings& settings_;
  platform::HttpTransport& http_;
  app::Timers& timers_;
  LogSink log_;
  FormatMemory formats_;

  std::mutex runningMutex_;
  std::map<std::uint64_t, std::pair<std::string, platform::CancelToken>> running_;
  std::uint64_t nextRunning_ = 0;
  std::atomic<std::uint64_t> waitCounter_{0};
};

/// The router's failure for a provider failure (also used by tests to read the table).
AIError classifyFailure(const ProviderFailure& failure);

} // namespace folio::ai
