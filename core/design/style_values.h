#pragma once
// Reading and writing the values that style properties hold. Stored files are lenient in form:
// a boolean may come as the text "true" or "false", a number as its text; these readers take
// each as what it means, so that "false" is never read as a set (true) value.

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace folio::design {

using Json = nlohmann::json;

/// true/false, or the text "true"/"false"; nothing for anything else.
std::optional<bool> booleanValue(const Json& value);
/// A JSON number, or text that is wholly one number ("1.4", " 2 "); nothing otherwise.
std::optional<double> numberValue(const Json& value);
/// A number with at most four decimals and no trailing zeros: 0.85 -> "0.85", 144 -> "144".
std::string formatStyleNumber(double value);

struct Length {
  double number = 0;
  std::string unit; // "pt", "em", "in", "px" or empty for a bare number
};
/// "144pt", "0.85em", "1.5": the number and its unit. Nothing for other text.
std::optional<Length> parseLength(std::string_view text);
/// The leading number of a stored value ("18pt" -> 18), as sliders read it.
std::optional<double> leadingNumber(const Json& value);

} // namespace folio::design
