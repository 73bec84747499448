#pragma once
// Splits paragraph text into the words the spelling checker looks at. Word boundaries come from
// ICU, so accented and non-Latin words stay whole; offsets are UTF-16 code units, the unit the
// editor counts in.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace folio::language {

/// One word to check: where it sits in the paragraph and its text as written (apostrophes
/// included).
struct WordToken {
  std::size_t offset = 0;
  std::size_t length = 0;
  std::u16string text;
};

/// The words of `text` worth checking. Apostrophes (' and U+2019) inside a word and before it
/// belong to it; hyphens, dashes and other punctuation separate words. Skipped: one-letter
/// words, words without a lower-case letter (acronyms), words without a Latin letter (another
/// script), and words with digits unless they have the shape of an ordinal (22nd).
std::vector<WordToken> tokenizeWords(std::u16string_view text);

/// UTF-8 to UTF-16 and back (invalid sequences become U+FFFD).
std::u16string toUtf16(std::string_view utf8);
std::string toUtf8(std::u16string_view utf16);

/// Lower case by Unicode rules (root locale).
std::string lowerCase(std::string_view utf8);

/// The pieces of a name the checker should accept: the words of `name` by the same rule, with
/// the apostrophes around them removed, lower-cased, longer than one character. Unlike
/// tokenizeWords nothing is skipped for its capitals ("DuBois" and "MacLeod" are names).
std::vector<std::string> nameWords(std::string_view name);

} // namespace folio::language
