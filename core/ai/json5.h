#pragma once
// A reader for strict JSON and for the relaxed JSON that language models often answer with:
// single-quoted strings, unquoted keys, comments, trailing commas, hexadecimal numbers, Infinity
// and NaN. It only reads data; nothing in the text is ever run.

#include "base/result.h"

#include <nlohmann/json.hpp>

#include <string_view>

namespace folio::ai {

/// Parses one JSON5 value (any kind) surrounded by optional white space and comments. A
/// failure's detail names the first offending character by line and column.
Result<nlohmann::ordered_json> parseJson5(std::string_view text);

/// The same reader held to strict JSON (what JSON.parse accepts): double-quoted strings and
/// keys, the JSON escapes only, no comments, no trailing commas, no other number forms.
Result<nlohmann::ordered_json> parseStrictJson(std::string_view text);

} // namespace folio::ai
