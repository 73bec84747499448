#include "editing/word_replace.h"

#include "content/html_parser.h"
#include "content/html_writer.h"
#include "content/node.h"
#include "content/utf8.h"

#include <unicode/uchar.h>

#include <utility>
#include <vector>

namespace folio::editing {
namespace {

using content::Node;
using content::NodeType;

struct Matcher {
  std::string_view needle;
  std::string_view replacement;
  bool guardStart = false; // the needle starts with a word character
  bool guardEnd = false;   // the needle ends with a word character
  int count = 0;
};

/// The code point that ends just before byte `pos` of valid UTF-8 `s`.
char32_t codePointBefore(std::string_view s, std::size_t pos) {
  std::size_t start = pos - 1;
  while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80)
    --start;
  return content::utf8::next(s, start);
}

/// Start offsets of the whole-word occurrences in `text`, left to right, never overlapping.
std::vector<std::size_t> findMatches(std::string_view text, const Matcher& m) {
  std::vector<std::size_t> out;
  std::size_t from = 0;
  while (from <= text.size()) {
    // The needle is valid UTF-8, so it can only be found at the start of a code point.
    const std::size_t at = text.find(m.needle, from);
    if (at == std::string_view::npos)
      break;
    const std::size_t end = at + m.needle.size();
    const bool startOk = !m.guardStart || at == 0 || !isWordCharacter(codePointBefore(text, at));
    std::size_t next = end;
    const bool endOk =
        !m.guardEnd || end == text.size() || !isWordCharacter(content::utf8::next(text, next));
    if (startOk && endOk) {
      out.push_back(at);
      from = end;
    } else {
      from = at + 1;
    }
  }
  return out;
}

/// Rebuilds a run of adjacent text nodes with the matches replaced.
std::vector<Node> replaceInRun(std::vector<Node> run, Matcher& m) {
  std::string text;
  std::vector<std::size_t> starts;
  for (const Node& node : run) {
    starts.push_back(text.size());
    text += node.text;
  }
  const std::vector<std::size_t> matches = findMatches(text, m);
  if (matches.empty())
    return run;
  m.count += static_cast<int>(matches.size());

  std::vector<Node> out;
  // Emits text[from, to) split at node boundaries, each piece with its node's marks.
  auto emitOriginal = [&](std::size_t from, std::size_t to) {
    for (std::size_t k = 0; k < run.size() && from < to; ++k) {
      const std::size_t nodeStart = starts[k];
      const std::size_t nodeEnd = nodeStart + run[k].text.size();
      if (nodeEnd <= from || nodeStart >= to)
        continue;
      const std::size_t a = std::max(from, nodeStart);
      const std::size_t b = std::min(to, nodeEnd);
      out.push_back(content::text(text.substr(a, b - a), run[k].marks));
    }
  };
  auto marksOver = [&](std::size_t from, std::size_t to) {
    content::MarkSet marks;
    for (std::size_t k = 0; k < run.size(); ++k) {
      const std::size_t nodeStart = starts[k];
      const std::size_t nodeEnd = nodeStart + run[k].text.size();
      if (nodeEnd <= from || nodeStart >= to)
        continue;
      for (const content::Mark& mark : run[k].marks) {
        if (!content::hasMark(marks, mark.type))
          content::addMark(marks, mark);
      }
    }
    return marks;
  };

  std::size_t pos = 0;
  for (const std::size_t at : matches) {
    emitOriginal(pos, at);
    const std::size_t end = at + m.needle.size();
    if (!m.replacement.empty()) {
      out.push_back(content::text(std::string(m.replacement), marksOver(at, end)));
    }
    pos = end;
  }
  emitOriginal(pos, text.size());
  return out;
}

void replaceInInlines(std::vector<Node>& inlines, Matcher& m) {
  std::vector<Node> out;
  std::vector<Node> run;
  auto flush = [&] {
    if (run.empty())
      return;
    for (Node& node : replaceInRun(std::move(run), m))
      out.push_back(std::move(node));
    run.clear();
  };
  for (Node& node : inlines) {
    if (node.type == NodeType::Text) {
      run.push_back(std::move(node));
    } else {
      flush();
      out.push_back(std::move(node));
    }
  }
  flush();
  inlines = std::move(out);
}

void replaceInBlocks(std::vector<Node>& blocks, Matcher& m) {
  for (Node& block : blocks) {
    switch (block.type) {
    case NodeType::Paragraph:
    case NodeType::Heading:
      replaceInInlines(block.children, m);
      break;
    case NodeType::CodeBlock: {
      std::vector<Node> run;
      run.push_back(content::text(std::move(block.text)));
      std::vector<Node> replaced = replaceInRun(std::move(run), m);
      block.text.clear();
      for (const Node& piece : replaced)
        block.text += piece.text;
      break;
    }
    case NodeType::Blockquote:
    case NodeType::BulletList:
    case NodeType::OrderedList:
    case NodeType::ListItem:
      replaceInBlocks(block.children, m);
      break;
    default:
      break;
    }
  }
}

} // namespace

bool isWordCharacter(char32_t cp) {
  if (cp == '_')
    return true;
  const auto c = static_cast<UChar32>(cp);
  const std::uint32_t mask = U_GET_GC_MASK(c);
  if (mask & (U_GC_L_MASK | U_GC_M_MASK | U_GC_ND_MASK | U_GC_PC_MASK))
    return true;
  return u_hasBinaryProperty(c, UCHAR_ALPHABETIC) || u_hasBinaryProperty(c, UCHAR_JOIN_CONTROL);
}

WordReplacement replaceWholeWordInHtml(std::string_view html, std::string_view needle,
                                       std::string_view replacement) {
  WordReplacement result;
  result.html = std::string(html);
  if (needle.empty() || html.empty())
    return result;
  Matcher m;
  m.needle = needle;
  m.replacement = replacement;
  m.guardStart = isWordCharacter(content::utf8::first(needle));
  m.guardEnd = isWordCharacter(content::utf8::last(needle));

  content::Document doc = content::parseHtml(html);
  replaceInBlocks(doc.blocks, m);
  if (m.count == 0)
    return result;
  // Reading the written tree back restores the tree's invariants (merged runs, no empty or
  // doubled spaces) that a replacement may have broken, and gives the canonical markup.
  result.html = content::writeHtml(content::parseHtml(content::writeHtml(doc)));
  result.count = m.count;
  return result;
}

} // namespace folio::editing
