/*
 * Carries a language-model request from the author's settings to one AIResult. resolve turns
 * prompts and options into a ResolvedRequest; send, which both public entry points share, offers
 * it to the accounting object for a cached answer or a refusal and then runs the provider in a
 * loop of attempts with waits in between. Failures pass through classifyFailure, whose retryable
 * flag decides whether the loop goes on. The calling thread blocks throughout; another thread can
 * stop it through the cancel token or cancelFeature, which finds running requests in running_
 * under runningMutex_. Provider error messages and log entries are scrubbed of keys before they
 * are handed on.
 */
#include "ai/router.h"

#include "ai/providers/registry.h"
#include "base/ascii.h"

#include <chrono>
#include <condition_variable>

namespace folio::ai {

namespace {

namespace codes = ai_errors;
using Clock = std::chrono::steady_clock;

AIError make(const char* code, std::string message, bool retryable, int status = 0) {
  return AIError{code, std::move(message), retryable, status, std::nullopt};
}

AIError cancelled() { return make(codes::kCancelled, "Request was cancelled.", false); }

// The asterisk and the dot belong to a word so that a masked key reaches the second pass of
// scrubKeys in one piece; blanks, quotes and other characters end the word.
bool keyChar(char c) {
  return ascii::isAlpha(c) || ascii::isDigit(c) || c == '-' || c == '_' || c == '*' || c == '.';
}

bool waitStatus(int status) { return status == 429 || status == 503 || status == 529; }

std::string waitSentence(std::int64_t ms) {
  // Rounds up, so that the sentence does not name too short a wait: 30,001 ms gives (30,001 + 999)
  // / 1000 = 31 seconds.
  const std::int64_t seconds = (ms + 999) / 1000;
  return "The service asks to wait " + std::to_string(seconds) +
         " seconds before the next request. Please try again later.";
}

// Rebuilds the value with its strings scrubbed at whatever depth; object keys, numbers, booleans
// and null come through as they are.
Json scrubJson(const Json& value, const std::vector<std::string>& keys) {
  if (value.is_string())
    return scrubKeys(value.get<std::string>(), keys);
  if (value.is_object()) {
    Json out = Json::object();
    for (auto it = value.begin(); it != value.end(); ++it)
      out[it.key()] = scrubJson(*it, keys);
    return out;
  }
  if (value.is_array()) {
    Json out = Json::array();
    for (const Json& v : value)
      out.push_back(scrubJson(v, keys));
    return out;
  }
  return value;
}

long long estimateTokens(std::size_t characters) {
  return static_cast<long long>((characters + 3) / 4);
}

} // namespace

std::string scrubKeys(std::string text, const std::vector<std::string>& keys) {
  for (const std::string& key : keys) {
    // An empty key would be found at every position, and the loop below would insert the marker
    // without end.
    if (key.empty())
      continue;
    for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at)) {
      text.replace(at, key.size(), "[redacted]");
      // Steps over the marker, which is 10 characters long, so that a key that occurs inside
      // "[redacted]" is not replaced again and again.
      at += 10;
    }
  }
  // Pieces of a key: a word that holds its first or last six characters, or a masked key
  // ("sk-proj-****abcd") as services quote them.
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    if (!keyChar(text[i])) {
      out += text[i++];
      continue;
    }
    std::size_t j = i;
    while (j < text.size() && keyChar(text[j]))
      ++j;
    const std::string word = text.substr(i, j - i);
    // Three asterisks in a row mark a masked key whatever keys are known; the minimum of 8
    // characters leaves a plain "***" or "****" alone.
    bool secret = word.find("***") != std::string::npos && word.size() >= 8;
    for (const std::string& key : keys) {
      // Below 12 characters the first six and the last six would overlap, so short keys are left
      // to the whole-key pass above.
      if (secret || key.size() < 12)
        continue;
      // With the key "abcdef123456" the word "xx123456" goes because it holds the tail,
      // "abcdef1234" because it holds the first ten characters, and "abcdef**" because it starts
      // with the head and is masked. "abcdef" alone stays.
      const std::string head = key.substr(0, 6), tail = key.substr(key.size() - 6);
      // A key's head is a fixed prefix ("sk-ant") for many services: only with more than the
      // head itself does a word count as a piece of this key.
      if ((word.find(tail) != std::string::npos) ||
          (word.size() > 8 && word.find(key.substr(0, 10)) != std::string::npos) ||
          (word.size() >= 8 && word.rfind(head, 0) == 0 && word.find('*') != std::string::npos))
        secret = true;
    }
    out += secret ? std::string("[redacted]") : word;
    i = j;
  }
  return out;
}

// Decides by the kind of failure first. For an HTTP failure the status is tested before the text,
// so a 504 that mentions a timeout becomes a server error.
AIError classifyFailure(const ProviderFailure& failure) {
  switch (failure.kind) {
  case FailureKind::Truncated:
    return make(codes::kTruncated,
                "The answer was cut off before it finished; nothing was changed.", false,
                failure.status);
  case FailureKind::Refused:
    return make(codes::kRefused, "The model declined to answer this request.", false,
                failure.status);
  case FailureKind::InvalidResponse:
    return make(codes::kInvalidResponse, "The service's answer could not be read.", true,
                failure.status);
  case FailureKind::Transport: {
    namespace http = platform::http_errors;
    const std::string& code = failure.transportCode;
    if (code == http::kCancelled)
      return cancelled();
    if (code == http::kTimeout)
      return make(codes::kTimeout, "Request timed out.", true);
    if (code == http::kConnectFailed || code == http::kHostNotFound || code == http::kNetwork)
      return make(codes::kNetwork, "Network error — check your internet connection.", true);
    // A refused certificate, an address we will not call or an oversized answer: retrying
    // changes nothing.
    return make(codes::kNetwork, failure.message, false);
  }
  case FailureKind::Http:
    break;
  }
  const int status = failure.status;
  AIError error;
  if (status == 401 || status == 403) {
    error = make(codes::kAuth, "Invalid API key or insufficient permissions.", false, status);
  } else if (status == 429) {
    error =
        make(codes::kRateLimit, "Rate limit exceeded. Please wait and try again.", true, status);
  } else if (status >= 500) {
    error = make(codes::kServer,
                 "Server error (" + std::to_string(status) + "): " + failure.message, true, status);
  } else if (ascii::lower(failure.message).find("timeout") != std::string::npos) {
    // Reached below status 500: a 408 with the text "Request Timeout" matches in lower case and
    // may be retried, while the same status with other text ends as unknown.
    error = make(codes::kTimeout, "Request timed out.", true, status);
  } else {
    error = make(codes::kUnknown, failure.message.empty() ? "Unknown error" : failure.message,
                 false, status);
  }
  error.retryAfterMs = failure.retryAfterMs;
  return error;
}

AIRequestRouter::AIRequestRouter(AISettings& settings, platform::HttpTransport& http,
                                 app::Timers& timers, LogSink log)
    : settings_(settings), http_(http), timers_(timers), log_(std::move(log)) {}

AIResult AIRequestRouter::sendRequest(const std::string& systemPrompt,
                                      const std::string& userPrompt, RequestOptions options) {
  return send(systemPrompt, userPrompt, nullptr, std::move(options));
}

AIResult AIRequestRouter::sendChatMessages(const std::string& systemPrompt,
                                           const std::vector<ChatMessage>& messages,
                                           RequestOptions options) {
  return send(systemPrompt, "", &messages, std::move(options));
}

void AIRequestRouter::log(const LogEntry& entry, const std::vector<std::string>& keys) {
  if (!log_)
    return;
  LogEntry clean = entry;
  clean.message = scrubKeys(entry.message, keys);
  clean.details = scrubJson(entry.details, keys);
  // A sink that throws must not break the request it reports on, so its exceptions end here.
  try {
    log_(clean);
  } catch (...) {
  }
}

// Relies on the token stored in running_ sharing its state with the copy that send polls and wait
// subscribes to. Requests that left the feature at "other" are stopped together.
void AIRequestRouter::cancelFeature(const std::string& feature) {
  std::lock_guard lock(runningMutex_);
  for (auto& [id, entry] : running_) {
    if (entry.first == feature)
      entry.second.cancel();
  }
}

// Blocks the calling thread until the timer fires or the token is cancelled, whichever comes
// first. Both call the same `open`; the token's state afterwards decides the result.
bool AIRequestRouter::wait(std::int64_t ms, const platform::CancelToken& cancel) {
  struct Gate {
    std::mutex mutex;
    std::condition_variable wake;
    bool done = false;
  };
  // Shared ownership, because a timer or cancel callback may still hold `open` after this function
  // has returned.
  auto gate = std::make_shared<Gate>();
  auto open = [gate] {
    std::lock_guard lock(gate->mutex);
    gate->done = true;
    gate->wake.notify_all();
  };
  const std::string key = "ai.retry." + std::to_string(++waitCounter_);
  auto subscription = cancel.onCancel(open);
  timers_.schedule(key, ms, open);
  {
    std::unique_lock lock(gate->mutex);
    // The predicate covers a callback that ran before this line, which a bare wait would miss, and
    // wake-ups without a cause.
    gate->wake.wait(lock, [&] { return gate->done; });
  }
  timers_.cancel(key);
  return !cancel.cancelled();
}

// Reads the settings on each call. send keeps the outcome for its retries, so a change of model
// takes effect with the next request and not the next attempt.
Result<ResolvedRequest> AIRequestRouter::resolve(const std::string& systemPrompt,
                                                 const std::string& userPrompt,
                                                 const std::vector<ChatMessage>* messages,
                                                 const RequestOptions& options) {
  ResolvedRequest r;
  r.provider = settings_.getAIProvider();
  // An unknown provider is named as such first: "no key" would send the author looking for a
  // key that no setting can hold.
  const Provider* provider = registry::getProvider(r.provider);
  if (!provider)
    return Error{codes::kUnsupported, "Provider \"" + r.provider + "\" is not yet supported.", ""};
  std::optional<std::string> key = settings_.getAIApiKeyForProvider(r.provider);
  if (!key && provider->requiresKey())
    return Error{codes::kNoApiKey, "No API key configured. Set your key in Settings → AI.", ""};
  r.model = settings_.getAIModel();
  r.baseUrl = settings_.getBaseUrl(r.provider);
  r.modelKey = "byok:" + r.provider + ":" + r.model;
  r.feature = options.feature;
  r.systemPrompt = systemPrompt;
  r.userPrompt = userPrompt;
  r.chat = messages != nullptr;
  if (messages)
    r.messages = *messages;
  const ModelCapabilities caps = provider->getModelCapabilities(r.model);
  r.temperature = options.temperature.value_or(r.chat ? 0.5 : 0.0);
  // The model's minimum wins over a smaller wish: 100 asked with a minimum of 1,000 gives 1,000.
  r.maxTokens = std::max(options.maxTokens.value_or(4096), caps.minTokens.value_or(0));
  // The options win over the author's setting for this provider, and that setting over the model's
  // default.
  if (options.topP)
    r.topP = options.topP;
  else if (auto user = settings_.getAITopPForProvider(r.provider))
    r.topP = user;
  else
    r.topP = caps.defaultTopP;
  r.schema = options.schema;
  r.responseFormat = options.responseFormat;
  // Counts bytes, and for each message its role and 2 more: a content of 10 with the role "user"
  // adds 10 + 4 + 2 = 16, or 4 tokens.
  std::size_t characters = systemPrompt.size() + userPrompt.size();
  for (const ChatMessage& m : r.messages)
    characters += m.content.size() + m.role.size() + 2;
  if (r.schema)
    characters += r.schema->dump().size();
  r.inputEstimate = estimateTokens(characters);
  return r;
}

// Failed resolution, cached answers and refusals return before the request is registered. After
// that the returns go through `finish`, so accounting gets one record per request, however many
// attempts it took.
AIResult AIRequestRouter::send(const std::string& systemPrompt, const std::string& userPrompt,
                               const std::vector<ChatMessage>* messages, RequestOptions options) {
  Result<ResolvedRequest> resolved = resolve(systemPrompt, userPrompt, messages, options);
  if (!resolved) {
    const Error& e = resolved.error();
    return AIResult::failure(make(e.code.c_str(), e.message, false));
  }
  const ResolvedRequest& request = resolved.value();
  const Provider* provider = registry::getProvider(request.provider);
  const std::vector<std::string> keys = settings_.knownKeys();

  // The lookup comes before the admission, so an answer that costs nothing is given even when a
  // budget would refuse the request.
  if (options.accounting) {
    if (auto hit = options.accounting->lookup(request)) {
      hit->cached = true;
      hit->requests = 0;
      options.accounting->record(request, *hit);
      if (options.onText)
        options.onText(hit->data);
      return *hit;
    }
    if (auto refused = options.accounting->admit(request))
      return AIResult::failure(*refused);
  }

  std::uint64_t runningId = 0;
  {
    std::lock_guard lock(runningMutex_);
    runningId = ++nextRunning_;
    running_.emplace(runningId, std::make_pair(options.feature, options.cancel));
  }
  // Takes the request out of running_ on whichever path send is left, an exception included, so
  // that cancelFeature does not meet finished requests.
  struct Unregister {
    AIRequestRouter* self;
    std::uint64_t id;
    ~Unregister() {
      std::lock_guard lock(self->runningMutex_);
      self->running_.erase(id);
    }
  } unregister{this, runningId};

  const std::int64_t timeoutMs = options.timeoutMs.value_or(REQUEST_TIMEOUT_MS);
  Json context = {{"maxTokens", request.maxTokens},
                  {"temperature", request.temperature},
                  {"topP", request.topP ? Json(*request.topP) : Json()},
                  {"responseFormat", request.responseFormat ? *request.responseFormat : Json()}};
  if (request.chat) {
    context["messageCount"] = request.messages.size();
  } else {
    context["hasSchema"] = request.schema.has_value();
    context["promptLength"] = systemPrompt.size() + userPrompt.size();
  }

  LogSink providerLog = [&](const LogEntry& entry) { log(entry, keys); };
  // Lives outside the loop, so its request counter carries over between attempts and `finish`
  // reports the total. It points at providerLog, a local, so a provider must not keep it after the
  // call.
  ProviderContext providerContext{http_, &providerLog, &formats_};

  std::optional<AIError> last;
  auto finish = [&](AIResult result) {
    result.requests = providerContext.requests;
    if (options.accounting)
      options.accounting->record(request, result);
    return result;
  };

  for (int attempt = 0; attempt <= MAX_RETRIES; ++attempt) {
    if (attempt > 0) {
      // Gives 500 ms before the second attempt and 1,000 ms before the third. A 429 that asked for
      // 4,000 ms raises the delay to 4,000; a shorter wish does not lower it.
      std::int64_t delay = RATE_LIMIT_DELAY_MS * attempt;
      if (last && last->retryAfterMs && waitStatus(last->status))
        delay = std::max(delay, *last->retryAfterMs);
      if (!wait(delay, options.cancel))
        return finish(AIResult::failure(cancelled()));
    }
    if (options.cancel.cancelled())
      return finish(AIResult::failure(cancelled()));

    Json start = {{"provider", request.provider},
                  {"model", request.model},
                  {"attempt", attempt},
                  {"timeoutMs", timeoutMs}};
    start.update(context);
    log({"info", "AIRequestRouter", "request.start", start}, keys);

    ProviderParams params;
    params.apiKey = settings_.getAIApiKeyForProvider(request.provider).value_or("");
    params.model = request.model;
    params.baseUrl = request.baseUrl;
    params.systemPrompt = request.systemPrompt;
    params.userPrompt = request.userPrompt;
    if (request.chat)
      params.messages = request.messages;
    params.temperature = request.temperature;
    params.maxTokens = request.maxTokens;
    params.topP = request.topP;
    params.responseFormat = request.responseFormat;
    params.schema = request.schema;
    params.timeoutMs = timeoutMs;
    params.cancel = options.cancel;
    params.stream = static_cast<bool>(options.onText);
    params.onText = options.onText;

    const auto began = Clock::now();
    ProviderResult outcome = request.chat ? provider->executeChat(params, providerContext)
                                          : provider->execute(params, providerContext);
    const auto durationMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - began).count();

    if (outcome.ok()) {
      // Written before the text is moved out below, because dataLength still reads it.
      log({"info",
           "AIRequestRouter",
           "request.ok",
           {{"provider", request.provider},
            {"model", request.model},
            {"attempt", attempt},
            {"durationMs", durationMs},
            {"inputTokens", outcome.answer->usage.inputTokens},
            {"outputTokens", outcome.answer->usage.outputTokens},
            {"dataLength", outcome.answer->text.size()}}},
          keys);
      AIResult result;
      result.ok = true;
      result.data = std::move(outcome.answer->text);
      result.usage = outcome.answer->usage;
      return finish(std::move(result));
    }
    // Looked at before the failure is classified, so that a call ended by a cancel is neither
    // retried nor shown as a network error.
    if (options.cancel.cancelled())
      return finish(AIResult::failure(cancelled()));

    AIError error = classifyFailure(outcome.failure);
    error.message = scrubKeys(error.message, keys);
    // A wait of exactly 30,000 ms is not too long; 45,000 ms ends the request with a sentence that
    // names 45 seconds.
    const bool waitTooLong = error.retryable && waitStatus(error.status) && error.retryAfterMs &&
                             *error.retryAfterMs > kMaxRetryWaitMs;
    if (waitTooLong) {
      error = make(codes::kRateLimit, waitSentence(*error.retryAfterMs), true, error.status);
      // `make` has just left the wait empty, so it is taken again from the provider's failure. The
      // error stays retryable for the caller although the loop stops.
      error.retryAfterMs = outcome.failure.retryAfterMs;
    }
    log({"error",
         "AIRequestRouter",
         "request.error",
         {{"provider", request.provider},
          {"model", request.model},
          {"attempt", attempt},
          {"durationMs", durationMs},
          {"status", error.status ? Json(error.status) : Json()},
          {"code", error.code},
          {"message", error.message},
          {"retryable", error.retryable},
          {"rawMessage", outcome.failure.message}}},
        keys);
    if (!error.retryable || waitTooLong)
      return finish(AIResult::failure(std::move(error)));
    last = std::move(error);
  }
  // Reached when the last attempt failed in a retryable way. `last` is set by then, because a pass
  // that does not return stores its error.
  return finish(AIResult::failure(*last));
}

} // namespace folio::ai
