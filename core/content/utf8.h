#pragma once
// Small UTF-8 helpers shared by the readers and writers of content.

#include <string>
#include <string_view>

namespace folio::content::utf8 {

/// True when `s` is well-formed UTF-8 (no overlong forms, surrogates or values above U+10FFFF).
bool isValid(std::string_view s);

/// `s` with every ill-formed sequence replaced by U+FFFD.
std::string sanitize(std::string_view s);

/// Decodes the code point at `i` (which must start a sequence of valid UTF-8) and advances `i`.
char32_t next(std::string_view s, std::size_t& i);

/// The first and last code points of valid UTF-8 `s`; 0 for an empty string.
char32_t first(std::string_view s);
char32_t last(std::string_view s);

void append(std::string& out, char32_t cp);

} // namespace folio::content::utf8
