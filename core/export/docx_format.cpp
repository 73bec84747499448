/*
 * Converts the style values of a book record into the numbers Word stores and prepares text for
 * its XML parts. A StyleReader finds a property by group and name and answers nothing when it is
 * missing, so the callers choose the default; the text it yields then goes through the font,
 * weight, size and length conversions. Font sizes reuse lengthTwips, so units are read the same
 * way for both. No function keeps state, but a reader points into the book record, which has to
 * outlive it.
 */
#include "export/docx_format.h"

#include "content/utf8.h"
#include "design/style_values.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <cctype>
#include <cmath>

namespace folio::exporting::docx {

namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
    s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
    s.remove_suffix(1);
  return s;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }

} // namespace

// The result is a byte offset that falls on a character boundary, because the cuts are made at
// ASCII bytes or at the start of a whole em dash. "Hello, world" with "firstPhrase" gives 5.
std::size_t capitalsLength(std::string_view text, std::string_view scope, int wordCount) {
  if (scope == "firstWord") {
    std::size_t i = 0;
    while (i < text.size() && !isSpace(text[i]))
      ++i;
    return i;
  }
  if (scope == "firstNWords") {
    int words = 0;
    std::size_t i = 0;
    while (i < text.size()) {
      while (i < text.size() && isSpace(text[i]))
        ++i;
      if (i >= text.size())
        break;
      while (i < text.size() && !isSpace(text[i]))
        ++i;
      // A count below one is taken as one; text with fewer words than asked for is covered whole.
      if (++words == std::max(1, wordCount))
        return i;
    }
    return text.size();
  }
  std::size_t cut = text.size();
  for (std::string_view mark : {std::string_view(","), std::string_view(";"), std::string_view(":"),
                                std::string_view("\xE2\x80\x94")}) {
    cut = std::min(cut, text.find(mark));
  }
  for (std::size_t i = 0; i < text.size() && i < cut; ++i) {
    // The stop inside "3.5" is passed over because no white space follows it. The returned length
    // includes the mark, whereas a comma or dash ends the phrase before itself.
    if ((text[i] == '.' || text[i] == '!' || text[i] == '?') &&
        (i + 1 == text.size() || isSpace(text[i + 1]))) {
      return i + 1;
    }
  }
  return cut;
}

std::string firstFontFamily(std::string_view fontList) {
  std::string_view first = fontList.substr(0, fontList.find(','));
  first = trim(first);
  if (first.size() >= 2 && (first.front() == '\'' || first.front() == '"') &&
      first.back() == first.front()) {
    first = trim(first.substr(1, first.size() - 2));
  }
  // The lower-case copy serves the comparison alone, so a real family name keeps its own capitals.
  const std::string key = lower(first);
  if (key == "serif")
    return "Georgia";
  if (key == "sans-serif")
    return "Arial";
  if (key == "monospace")
    return "Courier New";
  return std::string(first);
}

bool isBoldWeight(std::string_view weight, int threshold) {
  weight = trim(weight);
  if (lower(weight) == "bold")
    return true;
  auto number = design::numberValue(std::string(weight));
  return number && *number >= threshold;
}

std::optional<int> lengthTwips(std::string_view value, double emPoints) {
  auto length = design::parseLength(trim(value));
  if (!length)
    return std::nullopt;
  double twips = 0;
  if (length->unit == "em") {
    twips = length->number * emPoints * 20;
  } else if (length->unit == "in") {
    twips = length->number * 1440;
  } else if (length->unit == "px") {
    // A twip is 1/1440 inch, so a pixel at 96 to the inch is 15 twips. For em, "1.5em" with
    // emPoints 12 gives 1.5 × 12 × 20 = 360.
    twips = length->number * 15;
  } else {
    twips = length->number * 20;
  }
  return int(std::lround(twips));
}

std::optional<double> fontSizePoints(std::string_view value, double emPoints) {
  auto twips = lengthTwips(value, emPoints);
  // Zero and negative sizes count as missing, so the caller's default applies. Going through twips
  // rounds to a twentieth of a point: 10.33 becomes 10.35.
  if (!twips || *twips <= 0)
    return std::nullopt;
  return *twips / 20.0;
}

int letterSpacingTwips(std::string_view value, double targetPoints) {
  auto length = design::parseLength(trim(value));
  if (!length)
    return 0;
  if (length->unit == "em")
    return int(std::lround(length->number * targetPoints * 20));
  return int(std::lround(length->number * 20));
}

std::string applyTextTransform(std::string_view text, std::string_view transform) {
  if (transform != "uppercase" && transform != "lowercase" && transform != "capitalize") {
    return std::string(text);
  }
  icu::UnicodeString u =
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));
  if (transform == "uppercase") {
    // The root locale keeps the result independent of the machine's language settings.
    u.toUpper(icu::Locale::getRoot());
  } else if (transform == "lowercase") {
    u.toLower(icu::Locale::getRoot());
  } else {
    icu::UnicodeString out;
    bool atWordStart = true;
    for (int32_t i = 0; i < u.length();) {
      const UChar32 c = u.char32At(i);
      const int32_t width = U16_LENGTH(c);
      if (u_isUWhiteSpace(c)) {
        atWordStart = true;
        out.append(c);
      } else if (atWordStart) {
        icu::UnicodeString letter(c);
        // A string is upper-cased rather than a single code point because one letter can become
        // several, as "ß" becomes "SS".
        letter.toUpper(icu::Locale::getRoot());
        out.append(letter);
        atWordStart = false;
      } else {
        out.append(c);
      }
      i += width;
    }
    u = out;
  }
  std::string result;
  u.toUTF8String(result);
  return result;
}

std::string xmlSafe(std::string_view text) {
  std::string valid =
      content::utf8::isValid(text) ? std::string(text) : content::utf8::sanitize(text);
  bool clean = true;
  for (unsigned char c : valid) {
    // 0xEF is the first byte of U+FFFE and U+FFFF in UTF-8. Other characters share it, so it
    // merely sends the text to the exact check below.
    if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0xEF) {
      clean = false;
      break;
    }
  }
  if (clean)
    return valid;
  std::string out;
  out.reserve(valid.size());
  for (std::size_t i = 0; i < valid.size();) {
    const std::size_t start = i;
    const char32_t cp = content::utf8::next(valid, i);
    if ((cp < 0x20 && cp != '\t' && cp != '\n' && cp != '\r') || cp == 0xFFFE || cp == 0xFFFF)
      continue;
    out.append(valid, start, i - start);
  }
  return out;
}

const Json* StyleReader::value(std::string_view group, std::string_view property) const {
  if (!style)
    return nullptr;
  const Json& groups = style->groups();
  auto g = groups.find(group);
  if (g == groups.end() || !g->is_object())
    return nullptr;
  auto v = g->find(property);
  // A stored null counts as missing, so it falls back to the default like an absent property.
  if (v == g->end() || v->is_null())
    return nullptr;
  return &*v;
}

std::optional<std::string> StyleReader::str(std::string_view group,
                                            std::string_view property) const {
  const Json* v = value(group, property);
  if (!v || !v->is_string())
    return std::nullopt;
  return v->get<std::string>();
}

std::optional<double> StyleReader::num(std::string_view group, std::string_view property) const {
  const Json* v = value(group, property);
  if (!v)
    return std::nullopt;
  // Values typed "any JSON value" may come as numeric text.
  return design::numberValue(*v);
}

std::optional<bool> StyleReader::flag(std::string_view group, std::string_view property) const {
  const Json* v = value(group, property);
  if (!v)
    return std::nullopt;
  return design::booleanValue(*v);
}

StyleReader styleOf(const BookData& book, std::string_view target) {
  auto it = book.styles.find(target);
  return StyleReader{it == book.styles.end() ? nullptr : &it->second};
}

} // namespace folio::exporting::docx
