#pragma once
// One instance of each provider, looked up by id; the router asks it, never a provider's name.

#include "ai/providers/provider.h"

#include <string_view>
#include <vector>

namespace folio::ai::registry {

/// The provider of `id`, or null for an unknown one.
const Provider* getProvider(std::string_view id);
std::vector<std::string> listProviders();

} // namespace folio::ai::registry
