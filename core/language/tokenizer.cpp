/*
 * Finds words in two stages. `wordPieces` lets ICU mark the word segments, has `splitSegment` cut
 * them at inner punctuation and then pulls leading apostrophes in. `tokenizeWords` filters those
 * pieces for checking, while `nameWords` trims and lower-cases them for acceptance, so both cut
 * text at the same places. Pieces are half-open ranges of UTF-16 code units, but characters are
 * judged as whole code points.
 */
#include "language/tokenizer.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/uscript.h>

#include <memory>

namespace folio::language {

namespace {

constexpr char16_t kRightQuote = u'\u2019';

bool isApostrophe(char16_t c) { return c == u'\'' || c == kRightQuote; }

/// A code point that may sit inside a word: letters, combining marks and digits.
bool isWordChar(UChar32 c) {
  return u_isalpha(c) || u_isdigit(c) || (U_GET_GC_MASK(c) & U_GC_M_MASK) != 0;
}

struct Piece {
  std::size_t begin;
  std::size_t end;
};

/// Splits one ICU word segment at every character that is neither part of a word nor an
/// apostrophe between word characters: "e.g", "foo_bar" and "a:b" become their pieces.
void splitSegment(std::u16string_view text, std::size_t begin, std::size_t end,
                  std::vector<Piece>& out) {
  std::size_t i = begin;
  constexpr std::size_t kNone = std::u16string_view::npos;
  // `start` is the beginning of the open piece, or `kNone` between pieces. For "e.g" the full stop
  // at 1 closes {0, 1}, and the piece opened at 2 is closed after the loop as {2, 3}.
  std::size_t start = kNone;
  while (i < end) {
    UChar32 c;
    std::size_t next = i;
    U16_NEXT(text.data(), next, end, c);
    // The range test keeps the cast from turning a larger code point into an apostrophe: U+10027
    // would be cut down to U+0027.
    const bool apostrophe = c < 0x10000 && isApostrophe(static_cast<char16_t>(c));
    bool inside = isWordChar(c);
    if (apostrophe && start != kNone) {
      // Kept only when a word character follows directly.
      std::size_t after = next;
      if (after < end) {
        UChar32 d;
        U16_NEXT(text.data(), after, end, d);
        inside = isWordChar(d);
      }
    }
    if (inside) {
      if (start == kNone)
        start = i;
    } else if (start != kNone) {
      out.push_back({start, i});
      start = kNone;
    }
    i = next;
  }
  if (start != kNone)
    out.push_back({start, end});
}

std::vector<Piece> wordPieces(std::u16string_view text) {
  std::vector<Piece> pieces;
  if (text.empty())
    return pieces;
  UErrorCode status = U_ZERO_ERROR;
  // Created once per thread, since an iterator holds its current text and position and cannot be
  // shared. If ICU cannot create it, no words are found.
  static thread_local std::unique_ptr<icu::BreakIterator> words(
      icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status));
  if (!words)
    return pieces;
  // Wraps the caller's characters without copying them, so `text` must stay alive during the call.
  // The iterator outlives this wrapper, which is why `setText` has to come before any movement.
  icu::UnicodeString ustr(false, reinterpret_cast<const UChar*>(text.data()),
                          static_cast<int32_t>(text.size()));
  words->setText(ustr);
  int32_t begin = words->first();
  for (int32_t end = words->next(); end != icu::BreakIterator::DONE;
       begin = end, end = words->next()) {
    // The status describes the segment that ends at the current boundary; this one marks spaces
    // and punctuation.
    if (words->getRuleStatus() == UBRK_WORD_NONE)
      continue;
    splitSegment(text, static_cast<std::size_t>(begin), static_cast<std::size_t>(end), pieces);
  }
  // Apostrophes directly before a word belong to it ("’tis"), unless a word character precedes
  // them (then they closed the previous piece's quotation).
  for (Piece& p : pieces) {
    // In "’tis" the piece starts at 1 and moves to 0. In "a''b" the second piece starts at 3, `b`
    // walks back to 1 and finds the letter at 0, so the piece keeps its start.
    std::size_t b = p.begin;
    while (b > 0 && isApostrophe(text[b - 1]))
      --b;
    if (b == p.begin)
      continue;
    if (b > 0) {
      std::size_t prev = b;
      UChar32 c;
      U16_PREV(text.data(), 0, prev, c);
      if (isWordChar(c))
        continue;
    }
    p.begin = b;
  }
  return pieces;
}

// Accepts ASCII digits followed by exactly two letters of an ordinal ending: "22nd" has two digits
// and two units left. Whether the ending suits the number is not tested, so "22th" passes too.
bool isOrdinalShape(std::u16string_view word) {
  std::size_t i = 0;
  while (i < word.size() && word[i] >= u'0' && word[i] <= u'9')
    ++i;
  if (i == 0 || word.size() - i != 2)
    return false;
  auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
  const std::u16string suffix{lower(word[i]), lower(word[i + 1])};
  return suffix == u"st" || suffix == u"nd" || suffix == u"rd" || suffix == u"th";
}

} // namespace

std::vector<WordToken> tokenizeWords(std::u16string_view text) {
  std::vector<WordToken> tokens;
  for (const Piece& p : wordPieces(text)) {
    std::u16string_view word = text.substr(p.begin, p.end - p.begin);
    bool latin = false, lower = false, digit = false;
    int codePoints = 0;
    for (std::size_t i = 0; i < word.size();) {
      UChar32 c;
      U16_NEXT(word.data(), i, word.size(), c);
      // Apostrophes are not counted, so a single letter with one in front is still a one-letter
      // word.
      if (isApostrophe(static_cast<char16_t>(c)) && c < 0x10000)
        continue;
      ++codePoints;
      if (u_isdigit(c))
        digit = true;
      if (u_islower(c))
        lower = true;
      // Reset for each character, because ICU functions do nothing when handed a status that
      // already holds an error.
      UErrorCode status = U_ZERO_ERROR;
      if (u_isalpha(c) && uscript_getScript(c, &status) == USCRIPT_LATIN)
        latin = true;
    }
    if (codePoints <= 1 || !lower || !latin)
      continue;
    if (digit && !isOrdinalShape(word))
      continue;
    tokens.push_back({p.begin, p.end - p.begin, std::u16string(word)});
  }
  return tokens;
}

std::u16string toUtf16(std::string_view utf8) {
  icu::UnicodeString s = icu::UnicodeString::fromUTF8(
      icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
  return std::u16string(reinterpret_cast<const char16_t*>(s.getBuffer()),
                        static_cast<std::size_t>(s.length()));
}

std::string toUtf8(std::u16string_view utf16) {
  icu::UnicodeString s(false, reinterpret_cast<const UChar*>(utf16.data()),
                       static_cast<int32_t>(utf16.size()));
  std::string out;
  s.toUTF8String(out);
  return out;
}

std::string lowerCase(std::string_view utf8) {
  icu::UnicodeString s = icu::UnicodeString::fromUTF8(
      icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
  // The root locale keeps the result independent of the system language; Turkish rules would turn
  // "I" into a dotless i.
  s.toLower(icu::Locale::getRoot());
  std::string out;
  s.toUTF8String(out);
  return out;
}

std::vector<std::string> nameWords(std::string_view name) {
  std::vector<std::string> out;
  const std::u16string text = toUtf16(name);
  for (const Piece& p : wordPieces(text)) {
    std::u16string_view word = std::u16string_view(text).substr(p.begin, p.end - p.begin);
    // `wordPieces` may have pulled in leading apostrophes, which are removed here, while inner
    // ones stay: "O'Brien" becomes "o'brien".
    while (!word.empty() && isApostrophe(word.front()))
      word.remove_prefix(1);
    while (!word.empty() && isApostrophe(word.back()))
      word.remove_suffix(1);
    const std::string lower = lowerCase(toUtf8(word));
    // The length is counted in code points, so one letter stored as a surrogate pair still counts
    // as one. Repeated words are not merged.
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(lower);
    if (u.countChar32() > 1)
      out.push_back(lower);
  }
  return out;
}

} // namespace folio::language
