#pragma once
// Base64 as the bridge carries bytes, and as data URLs embed them.

#include <optional>
#include <string>
#include <string_view>

namespace folio::storage {

/// Base64 as the bridge carries bytes; decoding answers nothing for malformed text.
std::string encodeBase64(std::string_view bytes);
std::optional<std::string> decodeBase64(std::string_view text);

} // namespace folio::storage
