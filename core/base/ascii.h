#pragma once
// ASCII-only character and string helpers for markup, file names and format keywords, where
// only the 26 Latin letters fold case and the locale must never matter. Text the author wrote
// goes through content/utf8.h and ICU instead.

#include <cstddef>
#include <string>
#include <string_view>

namespace folio::ascii {

/// The whitespace of HTML and CSS: space, tab, line feed, carriage return, form feed.
constexpr bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}
constexpr bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }
constexpr char toLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

/// `s` with A-Z folded to a-z; every other byte, UTF-8 included, is kept as it is.
inline std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    c = toLower(c);
  return out;
}

/// `s` without leading and trailing isSpace characters.
constexpr std::string_view trim(std::string_view s) {
  while (!s.empty() && isSpace(s.front()))
    s.remove_prefix(1);
  while (!s.empty() && isSpace(s.back()))
    s.remove_suffix(1);
  return s;
}

/// Equal when A-Z and a-z are taken as the same.
constexpr bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (toLower(a[i]) != toLower(b[i]))
      return false;
  }
  return true;
}

/// Whether `s` begins with `prefix`, A-Z and a-z taken as the same.
constexpr bool istartsWith(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && iequals(s.substr(0, prefix.size()), prefix);
}

} // namespace folio::ascii
