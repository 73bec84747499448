#pragma once
// Gemini's generateContent (and streamGenerateContent with alt=sse). The key goes in the
// x-goog-api-key header, never in the address, where logs and proxies would keep it.

#include "ai/providers/provider.h"

namespace folio::ai {

class GoogleProvider final : public Provider {
public:
  GoogleProvider() : Provider("google") {}
  ProviderResult execute(const ProviderParams& params, ProviderContext& context) const override;

  static Json buildBody(const ProviderParams& params);
};

} // namespace folio::ai
