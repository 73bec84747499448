#pragma once
// The text the proofreading rules and the readability formulas read: UTF-16 (the editor's
// offsets), split into the pieces of a scene, its sentences and its words.

#include "content/node.h"
#include "language/tokenizer.h" // toUtf16, toUtf8

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace folio::language {

/// What stands for a hard break and for an inline atom in a block's text: one unit each, as in
/// the editor's positions. Neither is part of the scene's plain text.
inline constexpr char16_t kHardBreak = u'\n';
inline constexpr char16_t kAtom = u'\uFFFC';

/// Every textblock of `document` in document order (the editor's block numbering), its text with
/// a hard break or an inline atom as one unit each.
std::vector<std::u16string> blockTexts(const content::Document& document);

/// A stretch of one block between hard breaks and atoms: the rules never look across one.
struct TextPiece {
  int block = 0;
  std::size_t blockStart = 0; // UTF-16 offset in the block's text
  std::size_t plainStart = 0; // UTF-16 offset in the scene's plain text
  std::u16string_view text;
};

/// The scene's plain text (every text character, nothing between blocks) and its pieces, which
/// view into `blocks`: they must outlive the result.
struct PieceSplit {
  std::u16string plain;
  std::vector<TextPiece> pieces;
};
PieceSplit splitPieces(const std::vector<std::u16string>& blocks);

struct TextRange {
  std::size_t start = 0;
  std::size_t end = 0;
};

/// Words: runs of letters and digits, with an apostrophe (' or ’) or a hyphen kept when a letter
/// or digit stands on both sides.
std::vector<TextRange> splitWords(std::u16string_view text);

/// Sentences, trimmed: each ends after . ! ? or … (and any closing quotes or brackets) that is
/// followed by white space or the end, except after a common abbreviation (Mr., e.g.).
std::vector<TextRange> splitSentences(std::u16string_view text);

/// Whether the code point at `i` (decoding a surrogate pair) is a letter; `length` gets its size.
bool letterAt(std::u16string_view text, std::size_t i, std::size_t* length = nullptr);
bool isAsciiDigit(char16_t c);
bool startsWithCapital(std::u16string_view word);
bool isSpace(char16_t c);

/// Lower case for ASCII letters, the rest unchanged: the word lists are ASCII.
std::string lowerAscii(std::u16string_view word);

} // namespace folio::language
