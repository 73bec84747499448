#pragma once
// Reading the storage form back: CommonMark through cmark-gfm, then the HTML it renders goes
// through parseHtml like every other HTML, so raw HTML in a file is sanitised the same way.
//
// The Markdown dialect is pinned here and nowhere else:
// - extensions: table, strikethrough, autolink (tag filtering is left to the sanitiser, and
//   task lists are off: the vocabulary has no check boxes, and "[ ]" stays text);
// - strikethrough only between double tildes ("~a~" stays text);
// - single line breaks are soft (not turned into hard breaks);
// - raw HTML blocks and inline HTML pass through to the sanitiser;
// - ill-formed UTF-8 is replaced.

#include "content/node.h"

#include <string>
#include <string_view>

namespace folio::content {

Document readMarkdown(std::string_view markdown);

/// The HTML cmark-gfm renders for `markdown`, before the sanitiser sees it.
std::string renderMarkdownHtml(std::string_view markdown);

} // namespace folio::content
