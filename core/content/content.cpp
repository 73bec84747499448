/*
 * Converts scene text between HTML, Markdown and plain text, and splits or joins it at scene
 * breaks. Functions that take HTML parse it into a tree of Node blocks and write or count from
 * that tree, so the markup they return is written anew. joinScenesAsHtml and
 * splitMarkdownAtSceneBreaks work on the raw text instead.
 */
#include "content/content.h"

#include "content/html_parser.h"
#include "content/html_writer.h"
#include "content/markdown_reader.h"
#include "content/markdown_writer.h"
#include "content/plain_text.h"

namespace folio::content {
namespace {

std::string_view trimWhitespace(std::string_view s) {
  const auto isSpace = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
  };
  while (!s.empty() && isSpace(s.front()))
    s.remove_prefix(1);
  while (!s.empty() && isSpace(s.back()))
    s.remove_suffix(1);
  return s;
}

// Turns quotes and headings into plain blocks, also inside nested quotes and lists. A quote is
// replaced by its children, unwrapped first, so one holding a heading and an inner quote with one
// paragraph becomes two paragraphs; an empty quote disappears. Lists stay, with only their
// contents changed.
void unwrapForSection(std::vector<Node>& blocks) {
  std::vector<Node> out;
  out.reserve(blocks.size());
  for (Node& block : blocks) {
    if (block.type == NodeType::Blockquote) {
      unwrapForSection(block.children);
      for (Node& child : block.children)
        out.push_back(std::move(child));
      continue;
    }
    if (block.type == NodeType::Heading) {
      block.type = NodeType::Paragraph;
      block.level = 1;
    }
    if (block.type == NodeType::BulletList || block.type == NodeType::OrderedList ||
        block.type == NodeType::ListItem) {
      unwrapForSection(block.children);
    }
    out.push_back(std::move(block));
  }
  blocks = std::move(out);
}

/// The fence ("```", "~~~~", ...) a line opens or closes, or an empty view.
std::string_view fenceOf(std::string_view line) {
  // Up to three spaces may come before a fence. The count goes on to four only to tell that case
  // apart, so a line indented by four is no fence.
  std::size_t indent = 0;
  while (indent < line.size() && indent < 4 && line[indent] == ' ')
    ++indent;
  if (indent > 3 || indent >= line.size())
    return {};
  const char c = line[indent];
  if (c != '`' && c != '~')
    return {};
  std::size_t end = indent;
  while (end < line.size() && line[end] == c)
    ++end;
  if (end - indent < 3)
    return {};
  return line.substr(indent, end - indent);
}

} // namespace

std::string htmlToMarkdown(std::string_view html) { return writeMarkdown(parseHtml(html)); }

std::string markdownToHtml(std::string_view markdown) {
  if (markdown.empty())
    return {};
  return writeHtml(readMarkdown(markdown));
}

int countWordsInHtml(std::string_view html) { return countWords(parseHtml(html)); }

std::string htmlToPlainText(std::string_view html) { return plainText(parseHtml(html)); }

std::string htmlToPlainTextPreserveParas(std::string_view html) {
  return plainTextPreservingParagraphs(parseHtml(html));
}

std::string stripInlineStyles(std::string_view html) {
  ParseOptions options;
  options.ignoreStyles = true;
  return writeHtml(parseHtml(html, options));
}

std::string normalizeSectionHtml(std::string_view html) {
  Document document = parseHtml(html);
  unwrapForSection(document.blocks);
  return writeHtml(document);
}

std::string joinScenesAsHtml(const std::vector<std::string>& scenes) {
  std::string out;
  for (std::size_t i = 0; i < scenes.size(); ++i) {
    if (i > 0)
      out += kSceneBreakHtml;
    out += scenes[i];
  }
  return out;
}

std::vector<std::string> splitHtmlAtSceneBreaks(std::string_view html) {
  const Document document = parseHtml(html);
  std::vector<std::string> pieces;
  std::vector<Node> current;
  for (const Node& block : document.blocks) {
    // Each top-level rule ends a piece even when the piece has no blocks, so two rules give three
    // pieces. A rule inside a quote or list does not split.
    if (block.type == NodeType::HorizontalRule) {
      pieces.push_back(writeHtmlBlocks(current));
      current.clear();
    } else {
      current.push_back(block);
    }
  }
  pieces.push_back(writeHtmlBlocks(current));
  return pieces;
}

std::vector<std::string> splitMarkdownAtSceneBreaks(std::string_view markdown) {
  std::vector<std::string> pieces;
  // While this is set, lines are inside a code fence and a --- there is text, not a break. The
  // view points into markdown, so it stays valid on later lines.
  std::string_view openFence;
  std::size_t pieceStart = 0;
  std::size_t pos = 0;
  auto addPiece = [&](std::size_t end) {
    const std::string_view piece = trimWhitespace(markdown.substr(pieceStart, end - pieceStart));
    if (!piece.empty())
      pieces.emplace_back(piece);
  };
  while (pos < markdown.size()) {
    std::size_t end = markdown.find('\n', pos);
    if (end == std::string_view::npos)
      end = markdown.size();
    std::string_view line = markdown.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r')
      line.remove_suffix(1);
    const std::string_view fence = fenceOf(line);
    if (!openFence.empty()) {
      // A fence closes on the same character, at least as long, with nothing after it.
      if (!fence.empty() && fence[0] == openFence[0] && fence.size() >= openFence.size() &&
          trimWhitespace(line.substr(line.find(fence) + fence.size())).empty()) {
        openFence = {};
      }
    } else if (!fence.empty()) {
      openFence = fence;
    } else if (trimWhitespace(line) == "---") {
      // In "a\n---\nb" the break line starts at 2 and ends at 5, so the piece is cut from 0 to 2
      // and trimmed to "a", and the next one starts at 6.
      addPiece(pos);
      pieceStart = end + 1;
    }
    pos = end + 1;
  }
  // After a break on the last line without a newline, pieceStart is one past the size, and substr
  // would throw.
  if (pieceStart < markdown.size())
    addPiece(markdown.size());
  // Blank pieces are dropped, so empty text or breaks alone still give one empty piece.
  if (pieces.empty())
    pieces.emplace_back();
  return pieces;
}

} // namespace folio::content
