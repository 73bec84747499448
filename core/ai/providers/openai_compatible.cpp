/*
 * Speaks the chat-completions protocol for several services, whose subclasses change only hooks
 * such as the supported formats, the token field and the sampling rule. execute() and
 * executeChat() both lead to run(), which builds a ladder of response formats and sends one
 * request per rung until one succeeds, fails for another reason, or the ladder ends.
 * formatRejected() decides whether to go down a rung, and the FormatMemory in the context carries
 * refusals over to later calls. Answers are read by decodeWhole() or, for streams, by Stream, with
 * shared helpers for refusals, finish reasons and usage.
 */
#include "ai/providers/openai_compatible.h"

#include "ai/providers/strict_schema.h"
#include "ai/providers/wire.h"
#include "base/ascii.h"

namespace folio::ai {

namespace {

// Returns a failure only for the two reasons that spoil an answer. A null reason, as in the chunks
// before the last, and "stop" both give nullopt.
std::optional<ProviderFailure> finishFailure(const Json& reason) {
  if (!reason.is_string())
    return std::nullopt;
  const std::string r = reason.get<std::string>();
  if (r == "length")
    return wire::truncated("The answer reached its token limit (length).");
  if (r == "content_filter")
    return wire::refused("The service's filter stopped the answer (content_filter).");
  return std::nullopt;
}

// `into` holds the counts known so far. Stream passes its own usage back in for each chunk, while
// decodeWhole() starts from zeros.
Usage readUsage(const Json& usage, Usage into) {
  return wire::readUsage(usage, "prompt_tokens", "completion_tokens", into);
}

// Services may send "refusal": null or an empty string with a normal answer, so only a non-empty
// string counts. Takes a whole message or a streamed delta.
bool hasRefusal(const Json& message) {
  return message.is_object() && message.contains("refusal") && message["refusal"].is_string() &&
         !message["refusal"].get<std::string>().empty();
}

ProviderResult decodeWhole(const Json& body) {
  if (!body.contains("choices") || !body["choices"].is_array())
    return ProviderResult::fail(wire::invalidResponse("The answer had no choices."));
  ProviderAnswer answer;
  answer.usage = readUsage(body.value("usage", Json()), {});
  // An empty list is a success with empty text and keeps the usage; a missing list failed above.
  if (body["choices"].empty())
    return ProviderResult::success(std::move(answer));
  const Json& choice = body["choices"][0];
  const Json message = choice.is_object() ? choice.value("message", Json()) : Json();
  // Refusal and finish reason are checked before the content is read, so a cut or filtered answer
  // never comes back as a success.
  if (hasRefusal(message))
    return ProviderResult::fail(wire::refused("The model declined to answer (refusal)."));
  if (auto failure =
          finishFailure(choice.is_object() ? choice.value("finish_reason", Json()) : Json()))
    return ProviderResult::fail(std::move(*failure));
  if (message.is_object() && message.contains("content") && message["content"].is_string())
    answer.text = message["content"].get<std::string>();
  return ProviderResult::success(std::move(answer));
}

class Stream final : public wire::StreamDecoder {
public:
  std::optional<ProviderFailure> event(const platform::SseEvent& event) override {
    // The end marker is not JSON, so it has to be caught before parsing, or a normal ending would
    // be reported as an invalid response.
    if (ascii::trim(event.data) == "[DONE]") {
      done_ = true;
      return std::nullopt;
    }
    std::optional<Json> data = wire::parseJson(event.data);
    if (!data || !data->is_object())
      return wire::invalidResponse("A streamed chunk was not valid JSON.");
    if (data->contains("error")) {
      ProviderFailure f;
      f.kind = FailureKind::Http;
      // The stream opened with a success status, so a fixed 500 stands in for one.
      // formatRejected() does not accept 500, so such an error is not taken for a refused format.
      f.status = 500;
      const Json& e = (*data)["error"];
      f.message = e.is_object() ? e.value("message", "The service reported an error.")
                                : "The service reported an error.";
      return f;
    }
    // Read before the choices, because the chunk that include_usage asks for has an empty choices
    // list. Groq may nest its usage under x_groq, which is read second and starts from the result
    // of this line.
    usage_ = readUsage(data->value("usage", Json()), usage_);
    if (data->contains("x_groq") && (*data)["x_groq"].is_object())
      usage_ = readUsage((*data)["x_groq"].value("usage", Json()), usage_);
    if (data->contains("choices") && (*data)["choices"].is_array() && !(*data)["choices"].empty()) {
      const Json& choice = (*data)["choices"][0];
      const Json delta = choice.value("delta", Json());
      if (hasRefusal(delta))
        return wire::refused("The model declined to answer (refusal).");
      if (delta.is_object() && delta.contains("content") && delta["content"].is_string())
        text_ += delta["content"].get<std::string>();
      // Checked after the delta's text is appended, so text() includes the last piece even when
      // the answer was cut.
      if (auto failure = finishFailure(choice.value("finish_reason", Json())))
        return failure;
    }
    return std::nullopt;
  }
  ProviderResult finish() override {
    // A finish_reason is not enough here: only [DONE] marks the stream as complete.
    if (!done_)
      return ProviderResult::fail(wire::truncated("The stream ended before [DONE]."));
    return ProviderResult::success({text_, usage_});
  }
  const std::string& text() const override { return text_; }

private:
  std::string text_;
  Usage usage_;
  bool done_ = false;
};

/// A refusal of the JSON mode we asked for, as opposed to any other bad request.
bool formatRejected(const ProviderFailure& failure) {
  if (failure.kind != FailureKind::Http)
    return false;
  if (failure.status != 400 && failure.status != 422 && failure.status != 501)
    return false;
  // A named parameter other than response_format settles it: a 400 about "temperature" would fail
  // on the next rung as well. With no parameter named, the message decides.
  if (!failure.param.empty() && failure.param.find("response_format") == std::string::npos)
    return false;
  // Lowercased so that "JSON mode is not supported" matches "json". The message must match even
  // when the parameter was response_format.
  const std::string message = ascii::lower(failure.message);
  return message.find("response_format") != std::string::npos ||
         message.find("json") != std::string::npos;
}

} // namespace

OpenAICompatibleProvider::OpenAICompatibleProvider(std::string name,
                                                   platform::HttpHeaders extraHeaders)
    : Provider(std::move(name)), extraHeaders_(std::move(extraHeaders)) {}

// The cautious default for a service that does not override it: json_object without json_schema.
ResponseFormatSupport OpenAICompatibleProvider::getResponseFormatSupport(std::string_view) const {
  return {false, true};
}

bool OpenAICompatibleProvider::shouldInjectSchemaIntoPrompt(std::string_view) const {
  return false;
}

std::string OpenAICompatibleProvider::effectiveSystemPrompt(const ProviderParams& params) const {
  // Without a schema, or for a model that does not want it in the prompt, the system prompt goes
  // out unchanged.
  if (!params.schema || !shouldInjectSchemaIntoPrompt(params.model))
    return params.systemPrompt;
  return params.systemPrompt + "\n" + "\n" +
         "Respond with valid JSON that conforms exactly to the following JSON Schema:" + "\n" +
         "\n" + params.schema->dump(2) + "\n" + "\n" +
         "Return only the JSON object — no prose, no code fences.";
}

// Orders the rungs from strictest to loosest. A schema on a service with both modes gives
// json_schema, json_object, none; with json_object alone, the first is left out. The caller's
// responseFormat is used only when there is no schema, and gives its own type, then none.
std::vector<FormatAttempt>
OpenAICompatibleProvider::buildFormatAttempts(const ProviderParams& params) const {
  std::vector<FormatAttempt> attempts;
  const ResponseFormatSupport support = getResponseFormatSupport(params.model);
  if (params.schema) {
    if (support.jsonSchema) {
      attempts.push_back({"json_schema", Json{{"type", "json_schema"},
                                              {"json_schema",
                                               {{"name", "response"},
                                                {"schema", strictSchemaCopy(*params.schema)},
                                                {"strict", true}}}}});
    }
    if (support.jsonObject)
      attempts.push_back({"json_object", Json{{"type", "json_object"}}});
  } else if (params.responseFormat) {
    const Json& f = *params.responseFormat;
    attempts.push_back({f.is_object() && f.contains("type") && f["type"].is_string()
                            ? f["type"].get<std::string>()
                            : "custom",
                        f});
  }
  // Always added, so the ladder is never empty and ends with a request that carries no
  // response_format.
  attempts.push_back({"none", std::nullopt});
  return attempts;
}

Json OpenAICompatibleProvider::buildPayload(const ProviderParams& params,
                                            const std::string& systemPrompt,
                                            const FormatAttempt& attempt) const {
  Json messages = Json::array();
  messages.push_back({{"role", "system"}, {"content", systemPrompt}});
  // A chat replaces userPrompt altogether; the system message comes first in both cases.
  if (params.messages) {
    for (const ChatMessage& m : *params.messages)
      messages.push_back({{"role", m.role}, {"content", m.content}});
  } else {
    messages.push_back({{"role", "user"}, {"content", params.userPrompt}});
  }
  Json body = {{"model", params.model}, {tokenField(params.model), params.maxTokens}};
  // Models that refuse sampling fields get neither of them, even when the caller set topP.
  if (takesSampling(params.model)) {
    body["temperature"] = params.temperature;
    if (params.topP)
      body["top_p"] = *params.topP;
  }
  body["messages"] = std::move(messages);
  if (attempt.format)
    body["response_format"] = *attempt.format;
  if (params.stream) {
    body["stream"] = true;
    if (asksStreamUsage())
      body["stream_options"] = {{"include_usage", true}};
  }
  return body;
}

ProviderResult OpenAICompatibleProvider::execute(const ProviderParams& params,
                                                 ProviderContext& context) const {
  return run(params, context);
}

ProviderResult OpenAICompatibleProvider::executeChat(const ProviderParams& params,
                                                     ProviderContext& context) const {
  return run(params, context);
}

ProviderResult OpenAICompatibleProvider::run(const ProviderParams& params,
                                             ProviderContext& context) const {
  const std::string systemPrompt = effectiveSystemPrompt(params);
  std::vector<FormatAttempt> attempts = buildFormatAttempts(params);
  // Refusals are remembered per service, address and model, so one model's refusal does not cost
  // another its json_schema rung.
  const std::string memoryKey = name() + "|" + params.baseUrl + "|" + params.model;
  // Rungs refused earlier in this run are skipped; the last rung ("none") always stays.
  if (context.formats) {
    std::erase_if(attempts, [&](const FormatAttempt& a) {
      return a.name != "none" && context.formats->rejected(memoryKey, a.name);
    });
  }

  wire::Call call;
  call.url = wire::joinUrl(params.baseUrl, "/chat/completions");
  // A server that needs no key gets no Authorization header, rather than an empty bearer token.
  if (!params.apiKey.empty())
    call.headers.push_back({"Authorization", "Bearer " + params.apiKey});
  for (const platform::HttpHeader& h : extraHeaders_)
    call.headers.push_back(h);
  if (params.stream)
    call.headers.push_back({"Accept", "text/event-stream"});
  call.whole = decodeWhole;
  call.makeStream = [] { return std::make_unique<Stream>(); };

  ProviderResult last;
  // Only the body changes from rung to rung; address, headers and decoders are shared.
  for (std::size_t i = 0; i < attempts.size(); ++i) {
    call.body = buildPayload(params, systemPrompt, attempts[i]);
    last = wire::perform(call, params, context);
    // Goes on only after a format refusal with a rung left. Any other failure returns at once,
    // since a looser format would not cure it.
    if (last.ok() || i + 1 == attempts.size() || !formatRejected(last.failure))
      return last;
    const std::string& next = attempts[i + 1].name;
    // Without a memory the fallback still works within this call, but the next call tries the
    // refused format again.
    if (context.formats)
      context.formats->reject(memoryKey, attempts[i].name);
    context.write(
        {"warn",
         name() + "Provider",
         "response_format \"" + attempts[i].name + "\" rejected; falling back to \"" + next + "\"",
         {{"provider", name()},
          {"model", params.model},
          {"status", last.failure.status},
          {"error", last.failure.message},
          {"rejectedFormat", attempts[i].name},
          {"nextFormat", next}}});
  }
  return last;
}

// "o3-mini" starts with "o" and a digit, so it gives false; "gpt-4o" starts with "g" and gives
// true.
bool OpenAIProvider::takesSampling(std::string_view modelId) const {
  // Reasoning models (o1, o3-mini, o4-mini, …) refuse temperature and top_p.
  return !(modelId.size() >= 2 && modelId[0] == 'o' && ascii::isDigit(modelId[1]));
}

OpenRouterProvider::OpenRouterProvider()
    : OpenAICompatibleProvider("openrouter",
                               {{"HTTP-Referer", kRefererUrl}, {"X-Title", "Folioforge"}}) {}

// Exact, case-sensitive match: this model gets a default top_p of 0.95 and a floor of 16384 answer
// tokens. Others get no default and no floor.
ModelCapabilities TogetherProvider::getModelCapabilities(std::string_view modelId) const {
  if (modelId == "moonshotai/Kimi-K2.5")
    return {0.95, 16384};
  return {};
}

} // namespace folio::ai
