/*
 * Flattens the content tree to plain text and counts its words. One walk over the blocks reaches
 * the text in document order; both text functions use it to build a raw string, then tidy the
 * white space in a second pass. The word count takes the same walk but works on the text nodes
 * directly, and it shares isWordSeparator with the collapsing form so that the two agree on where
 * a word ends. The paragraph-preserving form has its own blank handling, because line feeds carry
 * meaning there.
 */
#include "content/plain_text.h"

#include "content/utf8.h"

#include <unicode/uchar.h>

namespace folio::content {
namespace {

bool isNoBreakSpace(char32_t cp) { return cp == 0xA0 || cp == 0x2007 || cp == 0x202F; }

void appendInlineText(std::string& out, const std::vector<Node>& inlines, const char* breakText,
                      const char* atomText) {
  for (const Node& node : inlines) {
    switch (node.type) {
    case NodeType::Text:
      out += node.text;
      break;
    case NodeType::HardBreak:
      out += breakText;
      break;
    default:
      out += atomText;
      break;
    }
  }
}

/// Calls fn(text) for each unit of text in document order, with `separator` between units.
template <typename Fn> void forEachTextBlock(const std::vector<Node>& blocks, Fn&& fn) {
  for (const Node& block : blocks) {
    switch (block.type) {
    case NodeType::Paragraph:
    case NodeType::Heading:
    case NodeType::CodeBlock:
    case NodeType::Image:
    case NodeType::OrnamentBlock:
      fn(block);
      break;
    case NodeType::Blockquote:
    case NodeType::BulletList:
    case NodeType::OrderedList:
    case NodeType::ListItem:
      forEachTextBlock(block.children, fn);
      break;
    // A HorizontalRule lands here and yields no unit, so it adds no separator either.
    default:
      break;
    }
  }
}

std::string collapse(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  bool pendingSpace = false;
  std::size_t i = 0;
  while (i < raw.size()) {
    const std::size_t start = i;
    const char32_t cp = utf8::next(raw, i);
    if (isWordSeparator(cp)) {
      // White space before the first character leaves this false, and white space at the end is
      // never written, so the result comes out trimmed: "  a \n b " gives "a b".
      pendingSpace = !out.empty();
      continue;
    }
    if (pendingSpace) {
      out += ' ';
      pendingSpace = false;
    }
    out.append(raw.substr(start, i - start));
  }
  return out;
}

} // namespace

bool isWordSeparator(char32_t cp) {
  if (cp < 0x80)
    return cp == ' ' || cp == '\t' || cp == '\n' || cp == '\r' || cp == '\f' || cp == '\v';
  // ICU's white-space property covers the no-break spaces too, so they are ruled out first;
  // otherwise two words joined by U+00A0 would count as two.
  return !isNoBreakSpace(cp) && u_isUWhiteSpace(static_cast<UChar32>(cp));
}

std::string plainText(const Document& document) {
  std::string raw;
  forEachTextBlock(document.blocks, [&](const Node& block) {
    raw += ' ';
    if (block.type == NodeType::CodeBlock) {
      raw += block.text;
    } else {
      appendInlineText(raw, block.children, " ", " ");
    }
  });
  return collapse(raw);
}

std::string plainTextPreservingParagraphs(const Document& document) {
  std::string raw;
  bool first = true;
  forEachTextBlock(document.blocks, [&](const Node& block) {
    // Returning before the separator keeps an image or ornament from adding a gap of its own or
    // using up `first`.
    if (block.type == NodeType::Image || block.type == NodeType::OrnamentBlock)
      return;
    if (!first)
      raw += "\n\n";
    first = false;
    if (block.type == NodeType::CodeBlock) {
      raw += block.text;
    } else {
      appendInlineText(raw, block.children, "\n", "");
    }
  });

  std::string out;
  out.reserve(raw.size());
  std::size_t i = 0;
  int newlines = 0;
  bool blank = false;
  while (i < raw.size()) {
    const std::size_t start = i;
    const char32_t cp = utf8::next(raw, i);
    if (cp == '\n') {
      // Drops blanks that stood before the line feed. Blanks between line feeds do not reset the
      // count, so "a\n \n\nb" gives "a\n\nb".
      blank = false;
      if (++newlines <= 2)
        out += '\n';
      continue;
    }
    if (cp == ' ' || cp == '\t' || cp == 0xA0) {
      blank = true;
      continue;
    }
    if (blank)
      out += ' ';
    blank = false;
    newlines = 0;
    out.append(raw.substr(start, i - start));
  }
  const std::size_t begin = out.find_first_not_of(" \n");
  if (begin == std::string::npos)
    return {};
  const std::size_t end = out.find_last_not_of(" \n");
  return out.substr(begin, end + 1 - begin);
}

int countWordsInText(std::string_view text) {
  int words = 0;
  bool inWord = false;
  bool wordHasText = false;
  std::size_t i = 0;
  while (i < text.size()) {
    const char32_t cp = utf8::next(text, i);
    if (isWordSeparator(cp)) {
      if (inWord && wordHasText)
        ++words;
      inWord = false;
      wordHasText = false;
      continue;
    }
    inWord = true;
    if (!isNoBreakSpace(cp))
      wordHasText = true;
  }
  if (inWord && wordHasText)
    ++words;
  return words;
}

int countWords(const Document& document) {
  int words = 0;
  forEachTextBlock(document.blocks, [&](const Node& block) {
    if (block.type == NodeType::CodeBlock) {
      words += countWordsInText(block.text);
      return;
    }
    // Inline nodes other than text separate words, as a block boundary does.
    std::string run;
    // Adjacent text nodes are joined before counting, since marks can change inside a word: a bold
    // "wo" followed by a plain "rd" is one word.
    for (const Node& node : block.children) {
      if (node.type == NodeType::Text) {
        run += node.text;
      } else {
        words += countWordsInText(run);
        run.clear();
      }
    }
    words += countWordsInText(run);
  });
  return words;
}

} // namespace folio::content
