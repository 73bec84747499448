/*
 * Brings text to a plain form for matching: typographic quotes, dashes and ellipses become ASCII,
 * and ICU lowers the case. normalizeForComparison runs both steps on each side and compares the
 * results.
 */
#include "content/typography.h"

#include "content/utf8.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace folio::content {

std::string normalizeTypography(std::string_view text) {
  // Stays empty when the input is well-formed, and `s` then views the input directly. Ill-formed
  // input is never empty, so its repaired copy is not either.
  const std::string valid = utf8::isValid(text) ? std::string() : utf8::sanitize(text);
  const std::string_view s = valid.empty() ? text : std::string_view(valid);
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const std::size_t start = i;
    const char32_t cp = utf8::next(s, i);
    if (cp >= 0x2018 && cp <= 0x201B) {
      out += '\'';
    } else if (cp >= 0x201C && cp <= 0x201F) {
      out += '"';
    } else if (cp >= 0x2012 && cp <= 0x2015) {
      out += '-';
    } else if (cp == 0x2026) {
      out += "...";
    } else {
      out.append(s.substr(start, i - start));
    }
  }
  return out;
}

std::string toLowerCase(std::string_view text) {
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  u.toLower(icu::Locale::getRoot());
  std::string out;
  u.toUTF8String(out);
  return out;
}

bool normalizeForComparison(std::string_view a, std::string_view b) {
  return toLowerCase(normalizeTypography(a)) == toLowerCase(normalizeTypography(b));
}

} // namespace folio::content
