#pragma once
// A language-model service as the router sees it: one call with a system prompt and a user
// prompt (or a chat), answered by the whole text and its token counts, or by a failure that
// says what went wrong in terms the router can classify. Everything that differs between
// services (addresses, headers, bodies, streaming events, error shapes) lives in a Provider
// subclass; the router never asks which service it talks to.

#include "platform/http.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace folio::ai {

using Json = nlohmann::json;

struct ChatMessage {
  /// "user" or "assistant".
  std::string role;
  std::string content;
};

struct Usage {
  long long inputTokens = 0;
  /// Includes a model's thinking tokens, which are billed as output.
  long long outputTokens = 0;
};

/// Receives the whole text received so far, each time more arrives. A retried request starts
/// again from the empty text.
using TextProgress = std::function<void(const std::string& textSoFar)>;

struct LogEntry {
  /// "info", "warn" or "error".
  std::string level;
  std::string source;
  std::string message;
  Json details = Json::object();
};
using LogSink = std::function<void(const LogEntry&)>;

struct ModelCapabilities {
  std::optional<double> defaultTopP;
  /// A floor for the answer's token budget.
  std::optional<long long> minTokens;
};

struct ProviderParams {
  /// Empty only for a service that needs none (a local server).
  std::string apiKey;
  std::string model;
  /// The service's API address, without a trailing slash.
  std::string baseUrl;
  std::string systemPrompt;
  std::string userPrompt;
  /// Set for a chat; then userPrompt is unused.
  std::optional<std::vector<ChatMessage>> messages;
  double temperature = 0;
  long long maxTokens = 4096;
  std::optional<double> topP;
  std::optional<Json> responseFormat;
  std::optional<Json> schema;
  std::int64_t timeoutMs = 180'000;
  platform::CancelToken cancel;
  /// Ask for the answer as server-sent events and report it through onText as it arrives.
  bool stream = false;
  TextProgress onText;
};

enum class FailureKind {
  /// The service answered with an error status.
  Http,
  /// No answer: the connection failed, timed out or was cancelled (transportCode says which).
  Transport,
  /// The answer stopped at the token limit, or the stream ended before its final event.
  Truncated,
  /// The model or the service's filter declined to answer.
  Refused,
  /// A success status whose body could not be read.
  InvalidResponse,
};

struct ProviderFailure {
  FailureKind kind = FailureKind::Http;
  int status = 0;
  /// The service's own error message (error → message), or what failed.
  std::string message;
  /// One of platform::http_errors for a Transport failure.
  std::string transportCode;
  /// How long the service asked us to wait (Retry-After, retry-after-ms, retryDelay).
  std::optional<std::int64_t> retryAfterMs;
  /// The request field a 400 named, when the service says.
  std::string param;
};

struct ProviderAnswer {
  std::string text;
  Usage usage;
};

struct ProviderResult {
  std::optional<ProviderAnswer> answer;
  ProviderFailure failure;

  bool ok() const { return answer.has_value(); }
  static ProviderResult success(ProviderAnswer a) { return {std::move(a), {}}; }
  static ProviderResult fail(ProviderFailure f) { return {std::nullopt, std::move(f)}; }
};

/// The response formats a service rejected, per service, address and model, for the rest of
/// the run: once json_schema has been refused there is no point paying for the refusal again.
class FormatMemory {
public:
  bool rejected(const std::string& key, const std::string& format) const;
  void reject(const std::string& key, const std::string& format);
  void clear();

private:
  mutable std::mutex mutex_;
  std::map<std::string, std::set<std::string>> rejected_;
};

struct ProviderContext {
  platform::HttpTransport& http;
  const LogSink* log = nullptr;
  FormatMemory* formats = nullptr;
  /// Requests sent through this context, format fallbacks included.
  int requests = 0;

  void write(LogEntry entry) const;
};

class Provider {
public:
  /// Throws std::invalid_argument("Provider requires a name") for an empty name.
  explicit Provider(std::string name);
  virtual ~Provider() = default;
  Provider(const Provider&) = delete;
  Provider& operator=(const Provider&) = delete;

  const std::string& name() const { return name_; }

  virtual ModelCapabilities getModelCapabilities(std::string_view modelId) const;
  virtual ProviderResult execute(const ProviderParams& params, ProviderContext& context) const;
  /// Writes the chat as one user prompt ("role: content", blank line between messages).
  virtual ProviderResult executeChat(const ProviderParams& params, ProviderContext& context) const;
  /// A local server may take requests without a key.
  virtual bool requiresKey() const { return true; }

private:
  std::string name_;
};

/// "user: …\n\nassistant: …".
std::string flattenChat(const std::vector<ChatMessage>& messages);

} // namespace folio::ai
