#pragma once
// Plain text and word counts on the content tree.

#include "content/node.h"

#include <string>
#include <string_view>

namespace folio::content {

/// The text of every block, one space between blocks and for every line break and atom, runs
/// of white space collapsed, trimmed. A no-break space is text, not white space.
std::string plainText(const Document& document);

/// Paragraphs separated by a blank line, line breaks kept as line feeds, no-break spaces as
/// plain spaces, runs of blanks collapsed, at most one blank line in a row, trimmed.
std::string plainTextPreservingParagraphs(const Document& document);

/// Words of `plainText`: pieces between white space. Two words joined by a no-break space are
/// one word; a piece of no-break spaces alone is none.
int countWords(const Document& document);
int countWordsInText(std::string_view text);

/// White space that separates words: ASCII and Unicode white space except the no-break spaces.
bool isWordSeparator(char32_t cp);

} // namespace folio::content
