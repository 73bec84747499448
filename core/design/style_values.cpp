/*
 * Turns stored JSON values and text into booleans, numbers and lengths, and formats numbers back
 * into short text. Number text goes through leading, which reports how many characters it took:
 * numberValue insists that nothing is left over, parseLength takes the rest as the unit, and
 * leadingNumber ignores it. Input that does not fit gives nullopt, not a default.
 */
#include "design/style_values.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace folio::design {
namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
    s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
    s.remove_suffix(1);
  return s;
}

// The longest leading number of `s`, and how many characters it took.
std::optional<double> leading(std::string_view s, std::size_t& used) {
  double v = 0;
  std::string_view t = s;
  if (!t.empty() && t.front() == '+')
    t.remove_prefix(1);
  auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  // Overflowing text such as "1e999" fails by its error code, while "inf" and "nan" do parse and
  // are refused here as not finite.
  if (ec != std::errc() || !std::isfinite(v))
    return std::nullopt;
  // Counted from the start of s, so a skipped "+" is included: "+2em" gives 2 with used at 2,
  // which leaves "em".
  used = std::size_t(ptr - s.data());
  return v;
}

} // namespace

std::optional<bool> booleanValue(const Json& value) {
  if (value.is_boolean())
    return value.get<bool>();
  if (value.is_string()) {
    std::string_view s = trim(value.get_ref<const std::string&>());
    if (s == "true")
      return true;
    if (s == "false")
      return false;
  }
  return std::nullopt;
}

std::optional<double> numberValue(const Json& value) {
  if (value.is_number())
    return value.get<double>();
  if (!value.is_string())
    return std::nullopt;
  std::string_view s = trim(value.get_ref<const std::string&>());
  std::size_t used = 0;
  auto v = leading(s, used);
  if (!v || used != s.size())
    return std::nullopt;
  return v;
}

std::string formatStyleNumber(double value) {
  char buf[64];
  int written = std::snprintf(buf, sizeof buf, "%.4f", value);
  if (written <= 0)
    return "0";
  std::size_t length = std::min(static_cast<std::size_t>(written), sizeof buf - 1);
  // The decimal point stops this loop, so whole numbers keep their own zeros: "100.0000" shrinks
  // to "100." and then to "100".
  while (length > 0 && buf[length - 1] == '0')
    --length;
  if (length > 0 && buf[length - 1] == '.')
    --length;
  std::string_view text(buf, length);
  // A tiny negative such as -0.00001 prints as "-0.0000" and arrives here as "-0".
  if (text == "-0" || text.empty())
    return "0";
  return std::string(text);
}

std::optional<Length> parseLength(std::string_view text) {
  std::string_view s = trim(text);
  std::size_t used = 0;
  auto v = leading(s, used);
  if (!v)
    return std::nullopt;
  std::string unit(s.substr(used));
  if (!unit.empty() && unit != "pt" && unit != "em" && unit != "in" && unit != "px")
    return std::nullopt;
  return Length{*v, unit};
}

std::optional<double> leadingNumber(const Json& value) {
  if (value.is_number())
    return value.get<double>();
  if (!value.is_string())
    return std::nullopt;
  std::size_t used = 0;
  return leading(trim(value.get_ref<const std::string&>()), used);
}

} // namespace folio::design
