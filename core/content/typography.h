#pragma once
// Typographic normalisation for matching text that a model or a user typed with straight
// quotes against manuscript text with curly ones.

#include <string>
#include <string_view>

namespace folio::content {

/// Single quotation marks U+2018-U+201B become "'", double ones U+201C-U+201F become '"',
/// the dashes U+2012-U+2015 become "-", and the ellipsis U+2026 becomes "...".
std::string normalizeTypography(std::string_view text);

/// True when both strings are equal after normalizeTypography and lower-casing.
bool normalizeForComparison(std::string_view a, std::string_view b);

/// Unicode lower case (root locale).
std::string toLowerCase(std::string_view text);

} // namespace folio::content
