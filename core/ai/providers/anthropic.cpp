#include "ai/providers/anthropic.h"

#include "ai/providers/wire.h"

namespace folio::ai {

namespace {

constexpr const char* kVersion = "2023-06-01";

/// Stop reasons other than a finished answer.
std::optional<ProviderFailure> stopFailure(const Json& reason) {
  if (!reason.is_string())
    return std::nullopt;
  const std::string r = reason.get<std::string>();
  if (r == "max_tokens")
    return wire::truncated("The answer reached its token limit (max_tokens).");
  if (r == "refusal")
    return wire::refused("The model declined to answer (refusal).");
  return std::nullopt;
}

Usage readUsage(const Json& usage, Usage into) {
  return wire::readUsage(usage, "input_tokens", "output_tokens", into);
}

ProviderResult decodeWhole(const Json& body) {
  if (!body.contains("content") || !body["content"].is_array())
    return ProviderResult::fail(wire::invalidResponse("The answer had no content."));
  if (auto failure = stopFailure(body.value("stop_reason", Json())))
    return ProviderResult::fail(std::move(*failure));
  ProviderAnswer answer;
  for (const Json& block : body["content"]) {
    if (block.is_object() && block.value("type", "") == "text" && block.contains("text") &&
        block["text"].is_string())
      answer.text += block["text"].get<std::string>();
  }
  answer.usage = readUsage(body.value("usage", Json()), {});
  return ProviderResult::success(std::move(answer));
}

class Stream final : public wire::StreamDecoder {
public:
  std::optional<ProviderFailure> event(const platform::SseEvent& event) override {
    std::optional<Json> data = wire::parseJson(event.data);
    if (!data || !data->is_object())
      return wire::invalidResponse("A streamed event was not valid JSON.");
    const std::string type = data->value("type", event.type);
    if (type == "message_start") {
      usage_ = readUsage((*data)["message"].value("usage", Json()), usage_);
    } else if (type == "content_block_delta") {
      const Json& delta = (*data)["delta"];
      if (delta.is_object() && delta.value("type", "") == "text_delta" && delta.contains("text") &&
          delta["text"].is_string())
        text_ += delta["text"].get<std::string>();
    } else if (type == "message_delta") {
      usage_ = readUsage(data->value("usage", Json()), usage_);
      if (data->contains("delta") && (*data)["delta"].is_object()) {
        if (auto failure = stopFailure((*data)["delta"].value("stop_reason", Json())))
          return failure;
      }
    } else if (type == "message_stop") {
      done_ = true;
    } else if (type == "error") {
      ProviderFailure f;
      f.kind = FailureKind::Http;
      const Json& e = data->value("error", Json::object());
      const std::string errorType = e.value("type", "");
      // An error inside a 200 stream carries its kind only as a type name.
      f.status = errorType == "overloaded_error"   ? 529
                 : errorType == "rate_limit_error" ? 429
                 : errorType == "api_error"        ? 500
                                                   : 400;
      f.message = e.value("message", "The service reported an error.");
      return f;
    }
    return std::nullopt;
  }
  ProviderResult finish() override {
    if (!done_)
      return ProviderResult::fail(wire::truncated("The stream ended before message_stop."));
    return ProviderResult::success({text_, usage_});
  }
  const std::string& text() const override { return text_; }

private:
  std::string text_;
  Usage usage_;
  bool done_ = false;
};

} // namespace

Json AnthropicProvider::buildBody(const ProviderParams& params) {
  Json body = {{"model", params.model}, {"max_tokens", params.maxTokens}};
  // Current models refuse temperature and top_p together: a top_p the author chose replaces
  // the temperature instead of breaking every call.
  if (params.topP)
    body["top_p"] = *params.topP;
  else
    body["temperature"] = params.temperature;
  if (!params.systemPrompt.empty())
    body["system"] = params.systemPrompt;
  Json messages = Json::array();
  if (params.messages) {
    for (const ChatMessage& m : *params.messages)
      messages.push_back({{"role", m.role}, {"content", m.content}});
  } else {
    messages.push_back({{"role", "user"}, {"content", params.userPrompt}});
  }
  body["messages"] = std::move(messages);
  if (params.stream)
    body["stream"] = true;
  return body;
}

ProviderResult AnthropicProvider::execute(const ProviderParams& params,
                                          ProviderContext& context) const {
  wire::Call call;
  call.url = wire::joinUrl(params.baseUrl, "/v1/messages");
  call.headers = {{"x-api-key", params.apiKey}, {"anthropic-version", kVersion}};
  if (params.stream)
    call.headers.push_back({"Accept", "text/event-stream"});
  call.body = buildBody(params);
  call.whole = decodeWhole;
  call.makeStream = [] { return std::make_unique<Stream>(); };
  return wire::perform(call, params, context);
}

ProviderResult AnthropicProvider::executeChat(const ProviderParams& params,
                                              ProviderContext& context) const {
  return execute(params, context);
}

} // namespace folio::ai
