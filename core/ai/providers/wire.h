#pragma once
// What every service call shares on the wire: a JSON POST through the transport, the answer
// read whole or as server-sent events, and an error answer turned into a ProviderFailure with
// the service's message, the field it named and the wait it asked for.

#include "ai/providers/provider.h"
#include "platform/sse.h"

#include <functional>
#include <memory>

namespace folio::ai::wire {

/// Reads one service's stream. The decoder collects text and usage; a failure it returns
/// (an error event, a refusal) ends the transfer.
class StreamDecoder {
public:
  virtual ~StreamDecoder() = default;
  virtual std::optional<ProviderFailure> event(const platform::SseEvent& event) = 0;
  /// After the last byte: the answer, or "truncated" when the final event never came.
  virtual ProviderResult finish() = 0;
  /// The text so far, for the progress callback.
  virtual const std::string& text() const = 0;
};

using WholeDecoder = std::function<ProviderResult(const Json& body)>;

struct Call {
  std::string url;
  platform::HttpHeaders headers;
  Json body;
  WholeDecoder whole;
  /// Made only for a streamed call.
  std::function<std::unique_ptr<StreamDecoder>()> makeStream;
};

ProviderResult perform(const Call& call, const ProviderParams& params, ProviderContext& context);

/// A failure from an answer with an error status.
ProviderFailure httpFailure(const platform::HttpResponse& response);

/// A wait the service asked for: retry-after-ms, Retry-After (seconds or an HTTP date) or
/// Gemini's RetryInfo retryDelay ("1.5s") in the body.
std::optional<std::int64_t> retryAfterMs(const platform::HttpResponse& response, const Json* body);

/// A JSON value of the body, or nothing for a body that is not JSON.
std::optional<Json> parseJson(std::string_view text);

ProviderFailure invalidResponse(std::string what);
ProviderFailure truncated(std::string what);
ProviderFailure refused(std::string what);

/// The token counts of a usage object under the service's own key names; counts it lacks keep
/// their value in `into` (a stream reports them across several events).
Usage readUsage(const Json& usage, std::string_view inputKey, std::string_view outputKey,
                Usage into);

/// `base` + `path`, without doubling the slash between them.
std::string joinUrl(std::string_view base, std::string_view path);

} // namespace folio::ai::wire
