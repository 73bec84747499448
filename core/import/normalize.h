#pragma once
// Deterministic, meaning-preserving clean-up of imported Markdown or plain text, and the title
// helpers that read chapter and part numbers. Every function is pure.
//
// Markdown that carries its own meaning in layout is left alone: fenced and indented code,
// table rows, hard line breaks (two trailing spaces or a backslash) and URLs.

#include "import/detect.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace folio::importing {

/// The whole clean-up in order: whitespace, standalone italic lines, paragraph breaks
/// (Markdown only), em dashes, ellipses, stray punctuation. "" for empty input.
std::string normalizeImportedText(std::string_view text, Format format);

/// Carriage returns, trailing blanks, runs of blank lines, reference-link tabs, bold runs split
/// over two lines, reflow (plain text only), trim.
std::string normalizeContent(std::string_view text, Format format);
std::string reflowPlaintextParagraphs(std::string_view text);
std::string preserveItalicParagraphs(std::string_view text);
std::string ensureMarkdownParagraphBreaks(std::string_view text, Format format);
std::string normalizeEmDashes(std::string_view text);
std::string normalizeEllipses(std::string_view text);
std::string cleanStrayPunctuation(std::string_view text);
std::string normalizeTitle(std::string_view title);

struct OpeningCaps {
  std::string text;
  bool detected = false;
};

/// Capitalised opening words of the first line turned into sentence case; names that appear
/// capitalised inside sentences of the rest keep their capital.
OpeningCaps convertOpeningCaps(std::string_view text);
/// Lower-cased words that start with a capital followed by a lower-case letter anywhere but at
/// the start of a sentence.
std::set<std::string> detectProperNouns(std::string_view text);

std::optional<int> extractChapterNumber(std::string_view title);
std::optional<int> extractPartNumber(std::string_view title);
std::string stripChapterPrefix(std::string_view title);
std::string stripPartPrefix(std::string_view title);
std::string cleanSubtitle(std::string_view text);
std::string stripInlineMarkup(std::string_view text);

std::optional<int> parseEnglishNumber(std::string_view text);
/// Letters I V X L C D M in any case, valued additively with subtraction; "IIII" is 4.
std::optional<int> parseRomanNumeral(std::string_view text);
/// The conventional spelling of a value ("MCMXCIX"); "" for values below 1.
std::string toRomanNumeral(int value);

/// one … ninety: the words an English number is made of.
extern const std::map<std::string, int, std::less<>> ENGLISH_NUMBERS;

} // namespace folio::importing
