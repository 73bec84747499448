#include "ai/provider_models.h"

#include "base/ascii.h"

#include <cmath>
#include <map>

namespace folio::ai {

namespace {

const std::vector<ProviderMeta>& metas() {
  static const std::vector<ProviderMeta> list = {
      {"anthropic", "Anthropic", false, "sk-ant-...", "https://console.anthropic.com/settings/keys",
       "https://api.anthropic.com"},
      {"openai", "OpenAI", false, "sk-...", "https://platform.openai.com/api-keys",
       "https://api.openai.com/v1"},
      {"google", "Google Gemini", false, "AIza...", "https://aistudio.google.com/app/apikey",
       "https://generativelanguage.googleapis.com"},
      {"mistral", "Mistral", false, "API key...", "https://console.mistral.ai/api-keys",
       "https://api.mistral.ai/v1"},
      {"groq", "Groq", false, "gsk_...", "https://console.groq.com/keys",
       "https://api.groq.com/openai/v1"},
      {"openrouter", "OpenRouter", true, "sk-or-...", "https://openrouter.ai/keys",
       "https://openrouter.ai/api/v1"},
      {"together", "Together.ai", true, "API key...", "https://api.together.ai/settings/api-keys",
       "https://api.together.xyz/v1"},
  };
  return list;
}

// A server of the author's own choosing has no documented address: the base setting is
// required, and the key is optional.
const ProviderMeta& customMeta() {
  static const ProviderMeta meta{"custom", "Custom (OpenAI-compatible)", true, "API key...", "",
                                 ""};
  return meta;
}

const std::map<std::string, std::vector<FeaturedModel>, std::less<>>& featured() {
  static const std::map<std::string, std::vector<FeaturedModel>, std::less<>> table = {
      {"anthropic",
       {{"claude-sonnet-4-6", "Claude Sonnet 4.6"}, {"claude-haiku-4-20250514", "Claude Haiku 4"}}},
      {"openai", {{"gpt-4o", "GPT-4o"}, {"gpt-4o-mini", "GPT-4o Mini"}, {"o3-mini", "o3-mini"}}},
      {"google",
       {{"gemini-2.0-flash", "Gemini 2.0 Flash"},
        {"gemini-2.5-pro-preview-06-05", "Gemini 2.5 Pro"}}},
      {"mistral",
       {{"mistral-large-latest", "Mistral Large"}, {"mistral-small-latest", "Mistral Small"}}},
      {"groq",
       {{"llama-3.3-70b-versatile", "Llama 3.3 70B"}, {"llama-3.1-8b-instant", "Llama 3.1 8B"}}},
      {"openrouter",
       {{"anthropic/claude-sonnet-4-6", "Claude Sonnet 4.6"},
        {"openai/gpt-4o", "GPT-4o"},
        {"meta-llama/llama-3.3-70b-instruct", "Llama 3.3 70B"},
        {"deepseek/deepseek-chat", "DeepSeek Chat"},
        {"mistralai/mistral-large", "Mistral Large"},
        {"qwen/qwen-2.5-72b-instruct", "Qwen 2.5 72B"}}},
      {"together",
       {{"meta-llama/Llama-3.3-70B-Instruct-Turbo", "Llama 3.3 70B Turbo"},
        {"deepseek-ai/DeepSeek-V3", "DeepSeek V3"},
        {"deepseek-ai/DeepSeek-R1", "DeepSeek R1"},
        {"moonshotai/Kimi-K2.5", "Kimi K2.5"}}},
  };
  return table;
}

// Keyed by "provider:model". A model without a price counts against the token cap instead.
const std::map<std::string, ModelInfo, std::less<>>& infos() {
  static const std::map<std::string, ModelInfo, std::less<>> table = {
      {"anthropic:claude-sonnet-4-6", {200'000, 3.0, 15.0}},
      {"anthropic:claude-haiku-4-20250514", {200'000, 0.8, 4.0}},
      {"openai:gpt-4o", {128'000, 2.5, 10.0}},
      {"openai:gpt-4o-mini", {128'000, 0.15, 0.6}},
      {"openai:o3-mini", {200'000, 1.1, 4.4}},
      {"google:gemini-2.0-flash", {1'048'576, 0.1, 0.4}},
      {"google:gemini-2.5-pro-preview-06-05", {1'048'576, 1.25, 10.0}},
      {"mistral:mistral-large-latest", {128'000, 2.0, 6.0}},
      {"mistral:mistral-small-latest", {128'000, 0.1, 0.3}},
      {"groq:llama-3.3-70b-versatile", {131'072, 0.59, 0.79}},
      {"groq:llama-3.1-8b-instant", {131'072, 0.05, 0.08}},
      {"openrouter:anthropic/claude-sonnet-4-6", {200'000, 3.0, 15.0}},
      {"openrouter:openai/gpt-4o", {128'000, 2.5, 10.0}},
      {"openrouter:meta-llama/llama-3.3-70b-instruct", {131'072, 0.13, 0.4}},
      {"openrouter:deepseek/deepseek-chat", {163'840, 0.3, 0.88}},
      {"openrouter:mistralai/mistral-large", {128'000, 2.0, 6.0}},
      {"openrouter:qwen/qwen-2.5-72b-instruct", {32'768, 0.12, 0.39}},
      {"together:meta-llama/Llama-3.3-70B-Instruct-Turbo", {131'072, 0.88, 0.88}},
      {"together:deepseek-ai/DeepSeek-V3", {131'072, 1.25, 1.25}},
      {"together:deepseek-ai/DeepSeek-R1", {163'840, 3.0, 7.0}},
      {"together:moonshotai/Kimi-K2.5", {262'144, 0.5, 2.8}},
  };
  return table;
}

const std::vector<FeaturedModel>& none() {
  static const std::vector<FeaturedModel> empty;
  return empty;
}

} // namespace

const std::vector<std::string>& providerIds() {
  static const std::vector<std::string> ids = [] {
    std::vector<std::string> out;
    for (const ProviderMeta& m : metas())
      out.push_back(m.id);
    return out;
  }();
  return ids;
}

bool isKnownProvider(std::string_view provider) { return providerMeta(provider) != nullptr; }

const ProviderMeta* providerMeta(std::string_view provider) {
  for (const ProviderMeta& m : metas()) {
    if (m.id == provider)
      return &m;
  }
  if (provider == "custom")
    return &customMeta();
  return nullptr;
}

const std::vector<FeaturedModel>& featuredModels(std::string_view provider) {
  auto it = featured().find(provider);
  return it == featured().end() ? none() : it->second;
}

std::optional<std::string> getDefaultModel(std::string_view provider) {
  const auto& models = featuredModels(provider);
  if (models.empty())
    return std::nullopt;
  return models.front().value;
}

bool allowsCustomModel(std::string_view provider) {
  const ProviderMeta* meta = providerMeta(provider);
  return meta && meta->allowsCustomModel;
}

bool isValidModelForProvider(std::string_view provider, std::string_view model) {
  if (provider.empty() || model.empty())
    return false;
  if (allowsCustomModel(provider))
    return !ascii::trim(model).empty();
  for (const FeaturedModel& m : featuredModels(provider)) {
    if (m.value == model)
      return true;
  }
  return false;
}

ModelInfo modelInfo(std::string_view provider, std::string_view model,
                    const nlohmann::json& overrides) {
  const std::string key = std::string(provider) + ":" + std::string(model);
  ModelInfo info;
  if (auto it = infos().find(key); it != infos().end())
    info = it->second;
  if (!overrides.is_object() || !overrides.contains(key) || !overrides[key].is_object())
    return info;
  const nlohmann::json& o = overrides[key];
  auto number = [&](const char* field, auto& target, auto convert) {
    if (!o.contains(field))
      return;
    const nlohmann::json& v = o[field];
    if (v.is_null())
      target.reset();
    else if (v.is_number() && std::isfinite(v.get<double>()) && v.get<double>() >= 0)
      target = convert(v.get<double>());
  };
  number("contextWindow", info.contextWindow, [](double v) { return static_cast<long long>(v); });
  number("inputPerMillion", info.inputPerMillion, [](double v) { return v; });
  number("outputPerMillion", info.outputPerMillion, [](double v) { return v; });
  return info;
}

std::optional<double> estimateCost(const ModelInfo& info, long long inputTokens,
                                   long long outputTokens) {
  if (!info.priced())
    return std::nullopt;
  return (static_cast<double>(inputTokens) * *info.inputPerMillion +
          static_cast<double>(outputTokens) * *info.outputPerMillion) /
         1'000'000.0;
}

nlohmann::json catalogueJson() {
  nlohmann::json list = nlohmann::json::array();
  auto add = [&](const ProviderMeta& m) {
    nlohmann::json models = nlohmann::json::array();
    for (const FeaturedModel& f : featuredModels(m.id))
      models.push_back({{"value", f.value}, {"label", f.label}});
    list.push_back({{"id", m.id},
                    {"label", m.label},
                    {"allowsCustomModel", m.allowsCustomModel},
                    {"keyPlaceholder", m.keyPlaceholder},
                    {"keyUrl", m.keyUrl},
                    {"defaultBaseUrl", m.defaultBaseUrl},
                    {"models", models}});
  };
  for (const ProviderMeta& m : metas())
    add(m);
  add(customMeta());
  return {{"providers", list}, {"pricesAsOf", kPricesAsOf}};
}

} // namespace folio::ai
