/*
 * Builds a fixed list of provider objects on first use and answers lookups and listings by walking
 * it. An id is whatever a provider's own name() returns, so a new provider becomes reachable once
 * all() holds it.
 */
#include "ai/providers/registry.h"

#include "ai/providers/anthropic.h"
#include "ai/providers/google.h"
#include "ai/providers/openai_compatible.h"

#include <memory>

namespace folio::ai::registry {

namespace {

const std::vector<std::unique_ptr<Provider>>& all() {
  // Built once, on the first call, and kept until the program ends, so the bare pointers
  // getProvider hands out stay valid. The push order is the order listProviders reports.
  static const std::vector<std::unique_ptr<Provider>> providers = [] {
    std::vector<std::unique_ptr<Provider>> list;
    list.push_back(std::make_unique<AnthropicProvider>());
    list.push_back(std::make_unique<OpenAIProvider>());
    list.push_back(std::make_unique<GoogleProvider>());
    list.push_back(std::make_unique<MistralProvider>());
    list.push_back(std::make_unique<GroqProvider>());
    list.push_back(std::make_unique<OpenRouterProvider>());
    list.push_back(std::make_unique<TogetherProvider>());
    list.push_back(std::make_unique<CustomOpenAIProvider>());
    return list;
  }();
  return providers;
}

} // namespace

const Provider* getProvider(std::string_view id) {
  for (const auto& p : all()) {
    if (p->name() == id)
      return p.get();
  }
  return nullptr;
}

std::vector<std::string> listProviders() {
  std::vector<std::string> ids;
  for (const auto& p : all())
    ids.push_back(p->name());
  return ids;
}

} // namespace folio::ai::registry
