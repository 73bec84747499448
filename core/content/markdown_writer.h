#pragma once
// The storage form of content: CommonMark with the GitHub extensions, as read back by
// readMarkdown. What Markdown cannot say, or could say only ambiguously, is written as HTML
// inside the Markdown, so that reading the file back gives the same tree.

#include "content/node.h"

#include <string>

namespace folio::content {

/// The Markdown body of a document, trimmed; the empty string for an empty document and for
/// a document of one unstyled empty paragraph.
std::string writeMarkdown(const Document& document);

} // namespace folio::content
