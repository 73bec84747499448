#pragma once
// The chat-completions contract that OpenAI, Groq, Mistral, OpenRouter, Together.ai and local
// servers share, with the ladder of response formats: a service that refuses json_schema is
// asked again with json_object, then with none.

#include "ai/providers/provider.h"

namespace folio::ai {

struct ResponseFormatSupport {
  bool jsonSchema = false;
  bool jsonObject = true;
};

/// One rung of the ladder: a name ("json_schema", "json_object", "none" or the caller's type)
/// and the response_format sent, absent for "none".
struct FormatAttempt {
  std::string name;
  std::optional<Json> format;
};

class OpenAICompatibleProvider : public Provider {
public:
  explicit OpenAICompatibleProvider(std::string name, platform::HttpHeaders extraHeaders = {});

  ProviderResult execute(const ProviderParams& params, ProviderContext& context) const override;
  ProviderResult executeChat(const ProviderParams& params, ProviderContext& context) const override;

  virtual ResponseFormatSupport getResponseFormatSupport(std::string_view modelId) const;
  virtual bool shouldInjectSchemaIntoPrompt(std::string_view modelId) const;
  virtual Json buildPayload(const ProviderParams& params, const std::string& systemPrompt,
                            const FormatAttempt& attempt) const;
  virtual std::vector<FormatAttempt> buildFormatAttempts(const ProviderParams& params) const;

  /// The system prompt with the schema appended, when this model gets it in the prompt.
  std::string effectiveSystemPrompt(const ProviderParams& params) const;

protected:
  /// The name of the answer-budget field ("max_tokens" unless a service renamed it).
  virtual const char* tokenField(std::string_view) const { return "max_tokens"; }
  /// Whether the model takes temperature and top_p at all.
  virtual bool takesSampling(std::string_view) const { return true; }
  /// Whether a stream is asked to end with a usage chunk (stream_options.include_usage).
  virtual bool asksStreamUsage() const { return true; }

private:
  ProviderResult run(const ProviderParams& params, ProviderContext& context) const;
  platform::HttpHeaders extraHeaders_;
};

class OpenAIProvider final : public OpenAICompatibleProvider {
public:
  OpenAIProvider() : OpenAICompatibleProvider("openai") {}
  ResponseFormatSupport getResponseFormatSupport(std::string_view) const override {
    return {true, true};
  }

protected:
  // The newer models (o-series among them) refuse max_tokens; every chat model takes this.
  const char* tokenField(std::string_view) const override { return "max_completion_tokens"; }
  bool takesSampling(std::string_view modelId) const override;
};

class GroqProvider final : public OpenAICompatibleProvider {
public:
  GroqProvider() : OpenAICompatibleProvider("groq") {}
  ResponseFormatSupport getResponseFormatSupport(std::string_view) const override {
    return {true, true};
  }
};

class MistralProvider final : public OpenAICompatibleProvider {
public:
  MistralProvider() : OpenAICompatibleProvider("mistral") {}
  ResponseFormatSupport getResponseFormatSupport(std::string_view) const override {
    return {true, true};
  }

protected:
  // Mistral sends usage with the last chunk unasked and rejects fields it does not know.
  bool asksStreamUsage() const override { return false; }
};

class OpenRouterProvider final : public OpenAICompatibleProvider {
public:
  OpenRouterProvider();
  ResponseFormatSupport getResponseFormatSupport(std::string_view) const override {
    return {true, true};
  }
};

class TogetherProvider final : public OpenAICompatibleProvider {
public:
  TogetherProvider() : OpenAICompatibleProvider("together") {}
  ModelCapabilities getModelCapabilities(std::string_view modelId) const override;
  ResponseFormatSupport getResponseFormatSupport(std::string_view) const override {
    return {true, true};
  }
  bool shouldInjectSchemaIntoPrompt(std::string_view) const override { return true; }
};

/// A server of the author's choosing (often one on this computer): any base address, and a
/// key only when one is stored.
class CustomOpenAIProvider final : public OpenAICompatibleProvider {
public:
  CustomOpenAIProvider() : OpenAICompatibleProvider("custom") {}
  ResponseFormatSupport getResponseFormatSupport(std::string_view) const override {
    return {true, true};
  }
  bool requiresKey() const override { return false; }
};

/// The public address OpenRouter shows as the caller.
inline constexpr const char* kRefererUrl = "https://folioforge.app";

} // namespace folio::ai
