/*
 * Decides whether a paragraph's text is a typed scene break. Both public tests trim with
 * trimSpaces, which relies on spaceAt to recognise spaces several bytes long, and compare what is
 * left with fixed marks. isSceneBreakText accepts rows and two lone signs, while
 * isCenteredBreakText accepts one lone mark, such as "#", that the first would refuse.
 */
#include "import/html_scene_breaks.h"

#include <array>

namespace folio::importing {
namespace {

constexpr std::string_view kEmDash = "\xE2\x80\x94";

/// The length of a white-space character at `s[i]` (ASCII, no-break and the typographic
/// spaces), or 0.
std::size_t spaceAt(std::string_view s, std::size_t i) {
  // Plain char may be signed, and a negative value would never equal 0xC2 or 0xE2.
  const unsigned char c = static_cast<unsigned char>(s[i]);
  if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v')
    return 1;
  if (c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0xA0)
    return 2;
  if (c == 0xE2 && i + 2 < s.size()) {
    const unsigned char c1 = static_cast<unsigned char>(s[i + 1]);
    const unsigned char c2 = static_cast<unsigned char>(s[i + 2]);
    // U+2000-U+200B and U+202F.
    if (c1 == 0x80 && (c2 <= 0x8B || c2 == 0xAF))
      return 3;
  }
  if (c == 0xE3 && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x80 &&
      static_cast<unsigned char>(s[i + 2]) == 0x80) {
    return 3; // U+3000
  }
  return 0;
}

std::string_view trimSpaces(std::string_view s) {
  std::size_t start = 0;
  while (start < s.size()) {
    const std::size_t n = spaceAt(s, start);
    if (!n)
      break;
    start += n;
  }
  s.remove_prefix(start);
  // Trailing spaces: scan forward and remember where the last non-space ended.
  std::size_t end = 0;
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t n = spaceAt(s, i);
    if (n) {
      i += n;
    } else {
      // One byte at a time is enough: the later bytes of a UTF-8 character lie in 0x80-0xBF, which
      // spaceAt never takes for the start of a space.
      ++i;
      end = i;
    }
  }
  return s.substr(0, end);
}

/// "* * *" with optional spaces, or a run of three or more of `mark`.
bool isMarkRow(std::string_view s, char mark) {
  std::size_t marks = 0;
  bool spaced = false;
  for (std::size_t i = 0; i < s.size();) {
    if (s[i] == mark) {
      ++marks;
      ++i;
    } else if (const std::size_t n = spaceAt(s, i)) {
      spaced = true;
      i += n;
    } else {
      return false;
    }
  }
  // With spaces the count must be exactly three, so "* * * *" fails, while an unspaced "*****"
  // passes.
  return spaced ? marks == 3 : marks >= 3;
}

bool isRun(std::string_view s, std::string_view unit) {
  // An em dash is three bytes, so its shortest row is nine; a size that is no multiple of the unit
  // can't be a whole row.
  if (s.size() < unit.size() * 3 || s.size() % unit.size() != 0)
    return false;
  for (std::size_t i = 0; i < s.size(); i += unit.size()) {
    if (s.substr(i, unit.size()) != unit)
      return false;
  }
  return true;
}

} // namespace

bool isSceneBreakText(std::string_view text) {
  // Prose is ruled out by its first visible character, without scanning the paragraph.
  std::size_t first = 0;
  while (first < text.size()) {
    const std::size_t n = spaceAt(text, first);
    if (!n)
      break;
    first += n;
  }
  if (first == text.size())
    return false;
  const char lead = text[first];
  // '\xE2' begins both the em dash and "⁂", and '\xC2' begins "§". Curly quotes also begin with
  // '\xE2', so such prose passes here and fails the comparisons below.
  if (lead != '*' && lead != '#' && lead != '~' && lead != '-' && lead != '\xE2' &&
      lead != '\xC2') {
    return false;
  }
  const std::string_view s = trimSpaces(text);
  if (s.empty())
    return false;
  return isMarkRow(s, '*') || isMarkRow(s, '#') || isRun(s, "~") || isRun(s, "-") ||
         isRun(s, kEmDash) || s == "\xE2\x81\x82" /* ⁂ */ || s == "\xC2\xA7" /* § */;
}

bool isCenteredBreakText(std::string_view text) {
  static constexpr std::array<std::string_view, 6> kMarks = {
      "*", "#", "~", "\xE2\x80\x94", "\xE2\x80\x93", "-"};
  const std::string_view s = trimSpaces(text);
  for (std::string_view mark : kMarks) {
    if (s == mark)
      return true;
  }
  return false;
}

} // namespace folio::importing
