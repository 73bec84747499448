#pragma once
// The fingerprint stored with every cached rewrite result, to tell when the scene has changed.

#include <string>
#include <string_view>

namespace folio::ai::rewrite {

/// FNV-1a over the text's UTF-16 code units, with each multiplication done in double precision
/// (products above 2^53 lose their low bits) and the result in lower-case base 36. The rounding
/// is part of the stored format: "abc" gives "7aigb0", not the exact "7aigaz".
std::string contentHash(std::string_view utf8Text);

} // namespace folio::ai::rewrite
