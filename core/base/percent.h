#pragma once
// Decoding of %XX escapes in URL paths and archive references.

#include <optional>
#include <string>
#include <string_view>

namespace folio {

/// 0-15 for a hexadecimal digit of either case, -1 for any other character.
constexpr int hexDigitValue(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

namespace detail {

inline std::optional<std::string> percentDecode(std::string_view text, bool keepMalformed) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    const int hi = i + 2 < text.size() ? hexDigitValue(text[i + 1]) : -1;
    const int lo = i + 2 < text.size() ? hexDigitValue(text[i + 2]) : -1;
    if (hi < 0 || lo < 0) {
      if (!keepMalformed)
        return std::nullopt;
      out += '%';
      continue;
    }
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return out;
}

} // namespace detail

/// `text` with its %XX escapes decoded; a "%" not followed by two hex digits is kept as written.
inline std::string percentDecode(std::string_view text) {
  return *detail::percentDecode(text, true);
}

/// `text` with its %XX escapes decoded, or nothing when a "%" is not followed by two hex digits.
inline std::optional<std::string> percentDecodeStrict(std::string_view text) {
  return detail::percentDecode(text, false);
}

} // namespace folio
