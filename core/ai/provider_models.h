#pragma once
// The catalogue of language-model services: the seven providers in the order the settings list
// them, their featured models (the first is the default), and what budgets need to know about
// a model: its context window and its list price. Prices change, so the table carries the date
// it was taken and a setting can override any entry.

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace folio::ai {

struct FeaturedModel {
  std::string value;
  std::string label;
};

struct ProviderMeta {
  std::string id;
  std::string label;
  /// Whether the settings offer a free-text model id.
  bool allowsCustomModel = false;
  std::string keyPlaceholder;
  std::string keyUrl;
  /// The documented address of the service's API, the default of its base-address setting.
  std::string defaultBaseUrl;
};

/// What a model costs and holds. Prices are US dollars per million tokens.
struct ModelInfo {
  std::optional<long long> contextWindow;
  std::optional<double> inputPerMillion;
  std::optional<double> outputPerMillion;

  bool priced() const { return inputPerMillion && outputPerMillion; }
};

/// The date the built-in price table was read from the providers' price pages.
inline constexpr const char* kPricesAsOf = "2026-06-01";

/// "anthropic", "openai", "google", "mistral", "groq", "openrouter", "together".
const std::vector<std::string>& providerIds();
/// Also "custom": any OpenAI-compatible server the author names (a local one, say).
bool isKnownProvider(std::string_view provider);

const ProviderMeta* providerMeta(std::string_view provider);
const std::vector<FeaturedModel>& featuredModels(std::string_view provider);

std::optional<std::string> getDefaultModel(std::string_view provider);
bool isValidModelForProvider(std::string_view provider, std::string_view model);
bool allowsCustomModel(std::string_view provider);

/// The built-in entry of `model` at `provider`, with `overrides` laid over it. `overrides` is
/// the settings object keyed by "provider:model", each value holding any of contextWindow,
/// inputPerMillion and outputPerMillion (null removes the built-in value).
ModelInfo modelInfo(std::string_view provider, std::string_view model,
                    const nlohmann::json& overrides = nlohmann::json());

/// The estimated cost in US dollars, or nothing when the model has no price.
std::optional<double> estimateCost(const ModelInfo& info, long long inputTokens,
                                   long long outputTokens);

/// The catalogue for the settings screen: every provider with its label, key placeholder, key
/// link, free-text flag and featured models.
nlohmann::json catalogueJson();

} // namespace folio::ai
