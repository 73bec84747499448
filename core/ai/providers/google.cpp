/*
 * Builds Gemini requests and reads the answers, whole or streamed. execute() puts the model into
 * the path, and the stream flag picks both the method and the SSE form there, so the body from
 * buildBody() is the same either way. Both decoders go to wire::perform, and both rest on
 * readPiece(), which treats a whole answer and one streamed event as the same kind of object.
 * Chats have no override here: the base executeChat() flattens them into userPrompt and then calls
 * execute().
 */
#include "ai/providers/google.h"

#include "ai/providers/wire.h"

#include <cctype>

namespace folio::ai {

namespace {

/// The model id as one path segment: a name with a slash or a "?" cannot reach another path.
std::string pathSegment(std::string_view id) {
  // Works on bytes, so each byte of a multi-byte UTF-8 character is escaped by itself. "a/b?c"
  // becomes "a%2Fb%3Fc": "/" is 0x2F, whose high half gives 2 and low half 15, or F. A "%" is
  // escaped too, so an id that is already encoded is encoded again.
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : id) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

/// Reads one response object (the whole answer, or one streamed piece) into `text` and
/// `usage`; answers a refusal or a cut, and whether the piece carried a finish reason.
struct Piece {
  std::optional<ProviderFailure> failure;
  bool finished = false;
};

// Appends to `text` but overwrites `usage`: a later piece's counts replace the earlier ones
// instead of adding to them, and a piece without usageMetadata leaves them alone.
Piece readPiece(const Json& body, std::string& text, Usage& usage) {
  Piece piece;
  if (body.contains("usageMetadata") && body["usageMetadata"].is_object()) {
    const Json& u = body["usageMetadata"];
    auto count = [&](const char* field) -> long long {
      return u.contains(field) && u[field].is_number_integer() ? u[field].get<long long>() : 0;
    };
    usage.inputTokens = count("promptTokenCount");
    // Thinking is billed as output.
    usage.outputTokens = count("candidatesTokenCount") + count("thoughtsTokenCount");
  }
  if (body.contains("promptFeedback") && body["promptFeedback"].is_object() &&
      body["promptFeedback"].contains("blockReason")) {
    piece.failure = wire::refused("The prompt was blocked (" +
                                  body["promptFeedback"]["blockReason"].dump() + ").");
    return piece;
  }
  // No candidates is not a failure at this level, since a streamed piece may carry usage alone.
  // decodeWhole() makes its own check for a missing field.
  if (!body.contains("candidates") || !body["candidates"].is_array() || body["candidates"].empty())
    return piece;
  const Json& candidate = body["candidates"][0];
  if (!candidate.is_object())
    return piece;
  if (candidate.contains("content") && candidate["content"].is_object() &&
      candidate["content"].contains("parts") && candidate["content"]["parts"].is_array()) {
    for (const Json& part : candidate["content"]["parts"]) {
      // Thought summaries are not the answer.
      if (part.is_object() && part.contains("text") && part["text"].is_string() &&
          !part.value("thought", false))
        text += part["text"].get<std::string>();
    }
  }
  if (candidate.contains("finishReason") && candidate["finishReason"].is_string()) {
    const std::string reason = candidate["finishReason"].get<std::string>();
    // Any string counts as the end, failed or not. A reason outside the lists below, such as
    // "STOP", sets no failure. The text above is already appended by now, so a cut answer keeps
    // its last words in `text`.
    piece.finished = true;
    if (reason == "MAX_TOKENS")
      piece.failure = wire::truncated("The answer reached its token limit (MAX_TOKENS).");
    else if (reason == "SAFETY" || reason == "RECITATION" || reason == "BLOCKLIST" ||
             reason == "PROHIBITED_CONTENT" || reason == "SPII")
      piece.failure = wire::refused("The model declined to answer (" + reason + ").");
  }
  return piece;
}

class Stream final : public wire::StreamDecoder {
public:
  std::optional<ProviderFailure> event(const platform::SseEvent& event) override {
    std::optional<Json> data = wire::parseJson(event.data);
    if (!data || !data->is_object())
      return wire::invalidResponse("A streamed event was not valid JSON.");
    if (data->contains("error") && (*data)["error"].is_object()) {
      // An error in the middle of a stream reads like one before it.
      const Json& e = (*data)["error"];
      ProviderFailure f;
      f.kind = FailureKind::Http;
      // The HTTP status was settled before the stream began, so the status comes from the error's
      // own code, or is 500 when that is missing or not an integer.
      f.status = e.contains("code") && e["code"].is_number_integer() ? e["code"].get<int>() : 500;
      f.message = e.value("message", "The service reported an error.");
      return f;
    }
    Piece piece = readPiece(*data, text_, usage_);
    if (piece.failure)
      return piece.failure;
    // Stays true once set, so pieces after the finish reason cannot undo it.
    finished_ = finished_ || piece.finished;
    return std::nullopt;
  }
  ProviderResult finish() override {
    // Text alone does not prove the answer is complete; without a finish reason it is reported as
    // truncated.
    if (!finished_)
      return ProviderResult::fail(wire::truncated("The stream ended before a finish reason."));
    return ProviderResult::success({text_, usage_});
  }
  const std::string& text() const override { return text_; }

private:
  std::string text_;
  Usage usage_;
  bool finished_ = false;
};

ProviderResult decodeWhole(const Json& body) {
  std::string text;
  Usage usage;
  Piece piece = readPiece(body, text, usage);
  if (piece.failure)
    return ProviderResult::fail(std::move(*piece.failure));
  if (!body.contains("candidates"))
    return ProviderResult::fail(wire::invalidResponse("The answer had no candidates."));
  return ProviderResult::success({std::move(text), usage});
}

} // namespace

Json GoogleProvider::buildBody(const ProviderParams& params) {
  Json generation = {{"temperature", params.temperature}, {"maxOutputTokens", params.maxTokens}};
  if (params.topP)
    generation["topP"] = *params.topP;
  // Json::array is spelled out because nlohmann turns a brace list into an object when each
  // element is a pair that starts with a string.
  Json body = {
      {"contents",
       Json::array({{{"role", "user"}, {"parts", Json::array({{{"text", params.userPrompt}}})}}})},
      {"generationConfig", std::move(generation)}};
  if (!params.systemPrompt.empty())
    body["systemInstruction"] = {{"parts", Json::array({{{"text", params.systemPrompt}}})}};
  return body;
}

ProviderResult GoogleProvider::execute(const ProviderParams& params,
                                       ProviderContext& context) const {
  wire::Call call;
  const std::string model = pathSegment(params.model);
  call.url = wire::joinUrl(
      params.baseUrl, "/v1beta/models/" + model +
                          (params.stream ? ":streamGenerateContent?alt=sse" : ":generateContent"));
  call.headers = {{"x-goog-api-key", params.apiKey}};
  call.body = buildBody(params);
  call.whole = decodeWhole;
  // A new decoder for each call of the factory, so text and the finished flag never carry over
  // from an earlier stream.
  call.makeStream = [] { return std::make_unique<Stream>(); };
  return wire::perform(call, params, context);
}

} // namespace folio::ai
