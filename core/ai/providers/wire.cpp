/*
 * Sends one JSON POST and turns what comes back into a ProviderResult. perform() builds the
 * request from a Call, then either hands the parsed body to call.whole or feeds the bytes through
 * the SSE parser into a StreamDecoder, whose finish() gives the answer. An error status goes
 * through httpFailure(), which takes the message, the wait and the named parameter from one parsed
 * body. Transport errors, unreadable answers and error statuses each become a ProviderFailure of
 * their own kind.
 */
#include "ai/providers/wire.h"

#include "base/ascii.h"

#include <chrono>
#include <cmath>
#include <ctime>

namespace folio::ai::wire {

namespace {

using platform::HttpResponse;

// Reads a number of seconds and returns milliseconds, rounded up so that a wait is not cut short:
// "1.5" gives 1500 and "0.0001" gives 1. Trailing characters, infinities, NaN and negative numbers
// give nothing, and so does text that makes std::stod throw.
std::optional<std::int64_t> parseSeconds(std::string_view text) {
  text = ascii::trim(text);
  if (text.empty())
    return std::nullopt;
  try {
    std::size_t used = 0;
    const double seconds = std::stod(std::string(text), &used);
    if (used != text.size() || !std::isfinite(seconds) || seconds < 0)
      return std::nullopt;
    return static_cast<std::int64_t>(std::ceil(seconds * 1000.0));
  } catch (...) {
    return std::nullopt;
  }
}

// Returns the wait from now in milliseconds. A date already past gives 0, not an empty result, so
// the caller still sees that the service named a time.
std::optional<std::int64_t> parseHttpDate(const std::string& text) {
  std::tm tm{};
  const char* end = ::strptime(text.c_str(), "%a, %d %b %Y %H:%M:%S GMT", &tm);
  if (!end || *end != '\0')
    return std::nullopt;
  // timegm reads the fields as UTC; mktime would shift the wait by the local time zone.
  const std::time_t at = ::timegm(&tm);
  const auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  return std::max<std::int64_t>(0, static_cast<std::int64_t>(at - now) * 1000);
}

/// The service's message: error → message, or an error string, or a top-level message.
std::string errorMessage(const Json* body, const std::string& raw) {
  if (body && body->is_object()) {
    if (body->contains("error")) {
      const Json& e = (*body)["error"];
      if (e.is_object() && e.contains("message") && e["message"].is_string())
        return e["message"].get<std::string>();
      if (e.is_string())
        return e.get<std::string>();
    }
    if (body->contains("message") && (*body)["message"].is_string())
      return (*body)["message"].get<std::string>();
  }
  if (body)
    return "Unknown error";
  // A body that is no JSON (a proxy's page) is only quoted briefly.
  std::string text(ascii::trim(raw.substr(0, 200)));
  return text.empty() ? "Unknown error" : text;
}

} // namespace

std::optional<Json> parseJson(std::string_view text) {
  // With exceptions turned off, a parse error comes back as a discarded value.
  Json value = Json::parse(text, nullptr, false);
  if (value.is_discarded())
    return std::nullopt;
  return value;
}

std::optional<std::int64_t> retryAfterMs(const HttpResponse& response, const Json* body) {
  // parseSeconds multiplies by 1000, so a header already in milliseconds is divided back: "1500"
  // becomes 1,500,000 and then 1500. An unreadable value falls through to the next source.
  if (auto ms = response.header("retry-after-ms")) {
    if (auto seconds = parseSeconds(*ms))
      return *seconds / 1000;
  }
  if (auto after = response.header("retry-after")) {
    if (auto seconds = parseSeconds(*after))
      return seconds;
    if (auto date = parseHttpDate(std::string(ascii::trim(*after))))
      return date;
  }
  if (body && body->is_object() && body->contains("error") && (*body)["error"].is_object()) {
    const Json& e = (*body)["error"];
    if (e.contains("details") && e["details"].is_array()) {
      for (const Json& d : e["details"]) {
        if (d.is_object() && d.contains("retryDelay") && d["retryDelay"].is_string()) {
          // The trailing s has to go, because parseSeconds refuses leftover characters: "1.5s" is
          // read as "1.5" and gives 1500.
          std::string delay = d["retryDelay"].get<std::string>();
          if (!delay.empty() && delay.back() == 's')
            delay.pop_back();
          if (auto seconds = parseSeconds(delay))
            return seconds;
        }
      }
    }
  }
  return std::nullopt;
}

ProviderFailure httpFailure(const HttpResponse& response) {
  ProviderFailure failure;
  failure.kind = FailureKind::Http;
  failure.status = response.status;
  std::optional<Json> body = parseJson(response.body);
  // Points into the local body, or is null when that did not parse; both helpers below accept
  // null.
  const Json* b = body ? &*body : nullptr;
  failure.message = errorMessage(b, response.body);
  failure.retryAfterMs = retryAfterMs(response, b);
  if (b && b->is_object() && b->contains("error") && (*b)["error"].is_object()) {
    const Json& e = (*b)["error"];
    if (e.contains("param") && e["param"].is_string())
      failure.param = e["param"].get<std::string>();
  }
  return failure;
}

// The status is 200 here and in the next two functions because the HTTP exchange itself succeeded
// and only the content is unusable.
ProviderFailure invalidResponse(std::string what) {
  ProviderFailure f;
  f.kind = FailureKind::InvalidResponse;
  f.status = 200;
  f.message = std::move(what);
  return f;
}

ProviderFailure truncated(std::string what) {
  ProviderFailure f;
  f.kind = FailureKind::Truncated;
  f.status = 200;
  f.message = std::move(what);
  return f;
}

ProviderFailure refused(std::string what) {
  ProviderFailure f;
  f.kind = FailureKind::Refused;
  f.status = 200;
  f.message = std::move(what);
  return f;
}

Usage readUsage(const Json& usage, std::string_view inputKey, std::string_view outputKey,
                Usage into) {
  if (!usage.is_object())
    return into;
  // A count that is missing or not an integer, such as null, leaves the field as it came in.
  const auto count = [&](std::string_view key, long long& field) {
    const auto found = usage.find(key);
    if (found != usage.end() && found->is_number_integer())
      field = found->get<long long>();
  };
  count(inputKey, into.inputTokens);
  count(outputKey, into.outputTokens);
  return into;
}

// Strips every trailing slash of the base and adds one only if the path lacks it: "base//" and
// "chat" give "base/chat". An empty path gives the bare base.
std::string joinUrl(std::string_view base, std::string_view path) {
  std::string out(base);
  while (!out.empty() && out.back() == '/')
    out.pop_back();
  if (!path.empty() && path.front() != '/')
    out += '/';
  out += path;
  return out;
}

ProviderResult perform(const Call& call, const ProviderParams& params, ProviderContext& context) {
  platform::HttpRequest request;
  request.method = "POST";
  request.url = call.url;
  request.headers = call.headers;
  request.headers.push_back({"Content-Type", "application/json"});
  request.body = call.body.dump();
  // A timeout of zero or less becomes 1 ms. Connecting gets at most ten seconds of the total, or
  // the whole of a shorter one.
  const auto timeout = std::chrono::milliseconds(std::max<std::int64_t>(1, params.timeoutMs));
  request.totalTimeout = timeout;
  request.connectTimeout = std::min(timeout, std::chrono::milliseconds(10'000));
  if (params.stream)
    request.idleTimeout = timeout;

  auto transportFailure = [](const Error& error) {
    ProviderFailure f;
    f.kind = FailureKind::Transport;
    f.transportCode = error.code;
    f.message = error.message;
    return ProviderResult::fail(std::move(f));
  };

  // Counted before sending, so a request that fails is included.
  ++context.requests;
  // A call without makeStream is sent whole even when streaming was asked for, and onText is then
  // not called.
  if (!params.stream || !call.makeStream) {
    Result<HttpResponse> sent = context.http.send(request, params.cancel);
    if (!sent)
      return transportFailure(sent.error());
    const HttpResponse& response = sent.value();
    if (!response.success())
      return ProviderResult::fail(httpFailure(response));
    std::optional<Json> body = parseJson(response.body);
    if (!body || !body->is_object())
      return ProviderResult::fail(invalidResponse("The answer was not valid JSON."));
    return call.whole(*body);
  }

  std::unique_ptr<StreamDecoder> decoder = call.makeStream();
  platform::SseParser parser;
  std::optional<ProviderFailure> stopped;
  std::size_t reported = 0;
  // Runs for each chunk as it arrives. The parser and decoder live outside it because an event may
  // span chunks. onText gets the whole text so far, not the new part, at most once per chunk.
  // Returning false ends the transfer.
  auto sink = [&](std::string_view chunk) {
    for (const platform::SseEvent& event : parser.feed(chunk)) {
      if (auto failure = decoder->event(event)) {
        stopped = std::move(failure);
        return false;
      }
    }
    if (params.onText && decoder->text().size() != reported) {
      reported = decoder->text().size();
      params.onText(decoder->text());
    }
    return true;
  };
  Result<HttpResponse> sent = context.http.stream(request, sink, params.cancel);
  // The order of the checks decides which failure is reported: transport first, then the status,
  // then the decoder's own. finish() runs only when none of them applies.
  if (!sent)
    return transportFailure(sent.error());
  const HttpResponse& response = sent.value();
  if (!response.success())
    return ProviderResult::fail(httpFailure(response));
  if (stopped)
    return ProviderResult::fail(std::move(*stopped));
  return decoder->finish();
}

} // namespace folio::ai::wire
