#pragma once
// The one writer of HTML from the content tree. It produces the canonical written forms: the
// editor's forms for editor nodes, and the reader forms (unstyled paragraphs, h4-h6, del, hr)
// for nodes that still carry them.

#include "content/node.h"

#include <string>
#include <vector>

namespace folio::content {

struct HtmlWriteOptions {
  /// Write line feeds inside code blocks as character references, so the HTML holds no line
  /// break at all (the Markdown writer embeds HTML blocks that a blank line would end).
  bool singleLine = false;
};

std::string writeHtml(const Document& document, const HtmlWriteOptions& options = {});
std::string writeHtmlBlocks(const std::vector<Node>& blocks, const HtmlWriteOptions& options = {});
/// One block's outer HTML.
std::string writeHtmlBlock(const Node& block, const HtmlWriteOptions& options = {});
/// The inner HTML of a text block: its inline nodes with their marks.
std::string writeHtmlInlines(const std::vector<Node>& inlines);

/// The opening and closing tags of a mark, as the HTML writer nests them.
void appendOpenMark(std::string& out, const Mark& mark);
void appendCloseMark(std::string& out, const Mark& mark);

/// Escapes text content: &, <, > and the no-break space.
void appendEscapedText(std::string& out, std::string_view text);
/// Escapes an attribute value: also the double quote and line breaks.
void appendEscapedAttribute(std::string& out, std::string_view value);

/// The shortest decimal form of an ornament size ("1", "1.5", "0.75").
std::string formatSize(double size);

} // namespace folio::content
