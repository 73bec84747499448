/*
 * Serialises a content tree to HTML by appending to one output string, with no intermediate DOM.
 * Block nodes recurse through appendBlock and appendBlocks; paragraphs and headings hand their
 * children to appendInlines, which opens and closes marks around the leaves that appendInlineAtom
 * writes. Strings held by nodes and marks pass through one of the two escapers before they reach
 * the output, while numbers and alignment names are formatted directly. The public write functions
 * differ in their starting point: a document, a block list, one block or a run of inlines.
 */
#include "content/html_writer.h"

#include <fmt/format.h>

#include <algorithm>

namespace folio::content {

// Must stay in step with appendCloseMark: both choose the element from the mark's type and, for
// Strike, from its del flag, so changing an element in one alone leaves unbalanced tags.
void appendOpenMark(std::string& out, const Mark& m) {
  switch (m.type) {
  case MarkType::Link:
    out += "<a href=\"";
    appendEscapedAttribute(out, m.value);
    out += "\" target=\"_blank\" rel=\"noopener noreferrer nofollow\"";
    if (!m.title.empty()) {
      out += " title=\"";
      appendEscapedAttribute(out, m.title);
      out += '"';
    }
    out += '>';
    return;
  case MarkType::Comment:
    out += "<span data-comment-id=\"";
    appendEscapedAttribute(out, m.value);
    out += "\" class=\"comment-highlight\">";
    return;
  case MarkType::FontFamily:
    // The family goes into both a data attribute and the style. A reader that ignores styles can
    // still take it from the data attribute. Quotes inside a family list are escaped, so they
    // cannot end either attribute early.
    out += "<span data-font-family=\"";
    appendEscapedAttribute(out, m.value);
    out += "\" style=\"font-family: ";
    appendEscapedAttribute(out, m.value);
    out += "\">";
    return;
  case MarkType::FontSize:
    out += "<span style=\"font-size: ";
    appendEscapedAttribute(out, m.value);
    out += "\">";
    return;
  case MarkType::Bold:
    out += "<strong>";
    return;
  case MarkType::Italic:
    out += "<em>";
    return;
  case MarkType::Underline:
    out += "<u>";
    return;
  case MarkType::Strike:
    out += m.del ? "<del>" : "<s>";
    return;
  case MarkType::Code:
    out += "<code>";
    return;
  }
}

// Three mark types share the same closing span tag, so nesting is right only if the caller closes
// marks in the reverse of their opening order.
void appendCloseMark(std::string& out, const Mark& m) {
  switch (m.type) {
  case MarkType::Link:
    out += "</a>";
    return;
  case MarkType::Comment:
  case MarkType::FontFamily:
  case MarkType::FontSize:
    out += "</span>";
    return;
  case MarkType::Bold:
    out += "</strong>";
    return;
  case MarkType::Italic:
    out += "</em>";
    return;
  case MarkType::Underline:
    out += "</u>";
    return;
  case MarkType::Strike:
    out += m.del ? "</del>" : "</s>";
    return;
  case MarkType::Code:
    out += "</code>";
    return;
  }
}

namespace {

// Writes nothing when no alignment is set, so an unset alignment stays distinct from an explicit
// one. The leading space lets callers place it straight after the tag name.
void appendAlignStyle(std::string& out, const std::optional<Align>& align) {
  if (!align)
    return;
  out += " style=\"text-align: ";
  out += alignName(*align);
  out += '"';
}

void appendImage(std::string& out, const Node& image) {
  out += "<img src=\"";
  appendEscapedAttribute(out, image.src);
  out += "\" alt=\"";
  appendEscapedAttribute(out, image.alt);
  out += '"';
  // Empty values leave the attribute out, whereas src and alt above are written even when empty.
  auto optional = [&](const char* name, const std::string& value) {
    if (value.empty())
      return;
    out += ' ';
    out += name;
    out += "=\"";
    appendEscapedAttribute(out, value);
    out += '"';
  };
  optional("title", image.title);
  optional("width", image.width);
  optional("height", image.height);
  // Collects up to two declarations so that a single style attribute is written. A 50 percent
  // image aligned left gives "width: 50%; margin-left: 0; margin-right: auto"; a centred one at
  // 100 percent leaves it empty and gets no style.
  std::string style;
  if (image.widthPercent != 100) {
    out += fmt::format(" data-width-percent=\"{}\"", image.widthPercent);
    style = fmt::format("width: {}%", image.widthPercent);
  }
  if (image.imageAlign != Align::Center) {
    const bool left = image.imageAlign == Align::Left;
    out += left ? " data-image-align=\"left\"" : " data-image-align=\"right\"";
    if (!style.empty())
      style += "; ";
    style += left ? "margin-left: 0; margin-right: auto" : "margin-left: auto; margin-right: 0";
  }
  optional("style", style);
  out += '>';
}

// Writes a leaf without its marks, which are the caller's job. Block types reach the default
// branch and add nothing, not even their text.
void appendInlineAtom(std::string& out, const Node& node) {
  switch (node.type) {
  case NodeType::Text:
    appendEscapedText(out, node.text);
    return;
  case NodeType::HardBreak:
    out += "<br>";
    return;
  case NodeType::OrnamentInline:
    out += "<span class=\"ornament-inline\" data-ornament-id=\"";
    appendEscapedAttribute(out, node.ornamentId);
    out += "\" data-ornament-size=\"";
    out += formatSize(node.ornamentSize);
    out += "\"></span>";
    return;
  case NodeType::Image:
    appendImage(out, node);
    return;
  default:
    return;
  }
}

void appendInlines(std::string& out, const std::vector<Node>& inlines) {
  // Marks stay open across neighbours that share them, outermost first.
  std::vector<const Mark*> open;
  for (const Node& node : inlines) {
    // Counts the leading marks shared with the previous node, compared by position. Going from
    // bold, italic to bold alone gives keep = 1: italic closes and bold stays open. Going from
    // bold, italic to italic, bold gives 0, so both close and reopen.
    std::size_t keep = 0;
    while (keep < open.size() && keep < node.marks.size() && *open[keep] == node.marks[keep]) {
      ++keep;
    }
    while (open.size() > keep) {
      appendCloseMark(out, *open.back());
      open.pop_back();
    }
    for (std::size_t k = keep; k < node.marks.size(); ++k) {
      appendOpenMark(out, node.marks[k]);
      // The stack holds pointers into the nodes' own mark lists, which stay valid because the
      // inlines are not changed during the loop.
      open.push_back(&node.marks[k]);
    }
    appendInlineAtom(out, node);
  }
  while (!open.empty()) {
    appendCloseMark(out, *open.back());
    open.pop_back();
  }
}

// Declared ahead because appendBlock and appendBlocks call each other for nested content.
void appendBlocks(std::string& out, const std::vector<Node>& blocks, const HtmlWriteOptions& o);

void appendBlock(std::string& out, const Node& block, const HtmlWriteOptions& options) {
  switch (block.type) {
  case NodeType::Paragraph:
    out += "<p";
    appendAlignStyle(out, block.textAlign);
    out += '>';
    appendInlines(out, block.children);
    out += "</p>";
    return;
  case NodeType::Heading: {
    // Clamping keeps the level a single valid digit for both tags: 0 becomes 1 and 9 becomes 6.
    const char digit = static_cast<char>('0' + std::clamp(block.level, 1, 6));
    out += "<h";
    out += digit;
    appendAlignStyle(out, block.textAlign);
    out += '>';
    appendInlines(out, block.children);
    out += "</h";
    out += digit;
    out += '>';
    return;
  }
  case NodeType::Blockquote:
    out += "<blockquote>";
    appendBlocks(out, block.children, options);
    out += "</blockquote>";
    return;
  case NodeType::BulletList:
    out += block.taskList ? "<ul data-type=\"taskList\">" : "<ul>";
    appendBlocks(out, block.children, options);
    out += "</ul>";
    return;
  case NodeType::OrderedList:
    out += "<ol";
    // A list without a start attribute begins at 1 in HTML, so that value is left out.
    if (block.start != 1)
      out += fmt::format(" start=\"{}\"", block.start);
    if (!block.listType.empty()) {
      out += " type=\"";
      appendEscapedAttribute(out, block.listType);
      out += '"';
    }
    out += '>';
    appendBlocks(out, block.children, options);
    out += "</ol>";
    return;
  case NodeType::ListItem:
    // Three states: unset writes a plain item, while true and false write a task item. This
    // depends on the item alone, not on the parent list's taskList flag.
    if (block.taskChecked)
      out += *block.taskChecked ? "<li data-type=\"taskItem\" data-checked=\"true\">"
                                : "<li data-type=\"taskItem\" data-checked=\"false\">";
    else
      out += "<li>";
    appendBlocks(out, block.children, options);
    out += "</li>";
    return;
  // The code comes from the block's own text; children and marks are not consulted.
  case NodeType::CodeBlock:
    out += "<pre><code";
    if (!block.language.empty()) {
      out += " class=\"language-";
      appendEscapedAttribute(out, block.language);
      out += '"';
    }
    out += '>';
    {
      // Readers drop one final line feed (the Markdown reader ends every block with one), so
      // code that ends with a line feed gets a second.
      const bool extraLineFeed = !block.text.empty() && block.text.back() == '\n';
      // For example, "a" plus a line feed is written with two line feeds; the reader drops one and
      // the original text returns. In single-line mode both are written as character references,
      // so the code adds no raw line break.
      if (options.singleLine) {
        for (char c : block.text) {
          if (c == '\n') {
            out += "&#10;";
          } else {
            // The escaper sees one byte at a time here, so a no-break space keeps its two raw
            // bytes instead of becoming the named entity; both read back as the same character.
            appendEscapedText(out, std::string_view(&c, 1));
          }
        }
        if (extraLineFeed)
          out += "&#10;";
      } else {
        appendEscapedText(out, block.text);
        if (extraLineFeed)
          out += '\n';
      }
    }
    out += "</code></pre>";
    return;
  case NodeType::Image:
    appendImage(out, block);
    return;
  case NodeType::OrnamentBlock:
    out += "<div class=\"ornament-block\" data-ornament-id=\"";
    appendEscapedAttribute(out, block.ornamentId);
    out += "\" data-ornament-size=\"";
    out += formatSize(block.ornamentSize);
    out += '"';
    if (block.ornamentAlign != Align::Center) {
      out += " data-ornament-align=\"";
      out += alignName(block.ornamentAlign);
      out += '"';
    }
    out += "></div>";
    return;
  case NodeType::HorizontalRule:
    out += block.sceneBreakClass ? "<hr class=\"scene-break\">" : "<hr>";
    return;
  // Inline leaves placed directly among blocks are still written, but without their marks, since
  // appendInlines is not involved.
  case NodeType::Text:
  case NodeType::HardBreak:
  case NodeType::OrnamentInline:
    appendInlineAtom(out, block);
    return;
  }
}

void appendBlocks(std::string& out, const std::vector<Node>& blocks, const HtmlWriteOptions& o) {
  for (const Node& block : blocks)
    appendBlock(out, block, o);
}

} // namespace

void appendEscapedText(std::string& out, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    switch (c) {
    case '&':
      out += "&amp;";
      break;
    case '<':
      out += "&lt;";
      break;
    case '>':
      out += "&gt;";
      break;
    case '\xC2':
      if (i + 1 < text.size() && text[i + 1] == '\xA0') {
        out += "&nbsp;";
        ++i;
      } else {
        out += c;
      }
      break;
    default:
      out += c;
    }
  }
}

// Suits double-quoted attributes only, because single quotes pass through unchanged. Line breaks
// and tabs become character references; a raw carriage return would be read back as a line feed
// under HTML's rules.
void appendEscapedAttribute(std::string& out, std::string_view value) {
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    switch (c) {
    case '&':
      out += "&amp;";
      break;
    case '<':
      out += "&lt;";
      break;
    case '>':
      out += "&gt;";
      break;
    case '"':
      out += "&quot;";
      break;
    case '\n':
      out += "&#10;";
      break;
    case '\r':
      out += "&#13;";
      break;
    case '\t':
      out += "&#9;";
      break;
    case '\xC2':
      if (i + 1 < value.size() && value[i + 1] == '\xA0') {
        out += "&nbsp;";
        ++i;
      } else {
        out += c;
      }
      break;
    default:
      out += c;
    }
  }
}

// The default format gives the shortest decimal that reads back as the same double, independent of
// locale: 1.5 is written as 1.5.
std::string formatSize(double size) { return fmt::format("{}", size); }

std::string writeHtml(const Document& document, const HtmlWriteOptions& options) {
  return writeHtmlBlocks(document.blocks, options);
}

std::string writeHtmlBlocks(const std::vector<Node>& blocks, const HtmlWriteOptions& options) {
  std::string out;
  // A rough guess of 64 bytes for each top-level block to reduce regrowth; the string still grows
  // as needed.
  out.reserve(blocks.size() * 64);
  appendBlocks(out, blocks, options);
  return out;
}

std::string writeHtmlBlock(const Node& block, const HtmlWriteOptions& options) {
  std::string out;
  appendBlock(out, block, options);
  return out;
}

// Adds no enclosing paragraph. Marks are all closed by the end, so the fragment can be placed
// inside another element.
std::string writeHtmlInlines(const std::vector<Node>& inlines) {
  std::string out;
  appendInlines(out, inlines);
  return out;
}

} // namespace folio::content
