#pragma once
// The Messages API: x-api-key and anthropic-version headers, the system prompt in its own
// field, native multi-turn chat.

#include "ai/providers/provider.h"

namespace folio::ai {

class AnthropicProvider final : public Provider {
public:
  AnthropicProvider() : Provider("anthropic") {}
  ProviderResult execute(const ProviderParams& params, ProviderContext& context) const override;
  ProviderResult executeChat(const ProviderParams& params, ProviderContext& context) const override;

  /// The body sent for `params`.
  static Json buildBody(const ProviderParams& params);
};

} // namespace folio::ai
