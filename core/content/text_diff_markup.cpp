#include "content/html_parser.h"
#include "content/html_writer.h"
#include "content/text_diff.h"

#include <algorithm>

namespace folio::content {

namespace {

/// A place in the text of the markup: a text node, a line break, or a boundary that no
/// sentence may cross (between blocks, around an atom).
struct Piece {
  Node* node = nullptr; // Text or HardBreak; null for a boundary
  std::size_t start = 0;
  std::size_t length = 0;
};

// Never white space and never in a sentence, so no match can span it.
constexpr char kBoundary = '\x01';

void collect(std::vector<Node>& nodes, std::string& full, std::vector<Piece>& pieces) {
  for (Node& n : nodes) {
    if (n.type == NodeType::Text) {
      pieces.push_back({&n, full.size(), n.text.size()});
      full += n.text;
    } else if (n.type == NodeType::HardBreak) {
      pieces.push_back({&n, full.size(), 1});
      full += '\n';
    } else if (n.isTextBlock()) {
      collect(n.children, full, pieces);
      full += kBoundary;
    } else if (!n.children.empty()) {
      full += kBoundary;
      collect(n.children, full, pieces);
      full += kBoundary;
    } else {
      full += kBoundary;
    }
  }
}

/// Length of the white-space character at `i`: ASCII white space or a no-break space.
std::size_t spaceAt(std::string_view s, std::size_t i) {
  const char c = s[i];
  if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v')
    return 1;
  if (c == '\xC2' && i + 1 < s.size() && s[i + 1] == '\xA0')
    return 2;
  return 0;
}

/// `s` with white-space runs as one blank, trimmed; `from[i]` and `to[i]` give the span of `s`
/// behind character i of the result.
std::string normalized(std::string_view s, std::vector<std::size_t>* from,
                       std::vector<std::size_t>* to) {
  std::string out;
  std::size_t i = 0;
  while (i < s.size() && spaceAt(s, i))
    i += spaceAt(s, i);
  while (i < s.size()) {
    if (const std::size_t n = spaceAt(s, i)) {
      const std::size_t runStart = i;
      while (i < s.size() && spaceAt(s, i))
        i += spaceAt(s, i);
      if (i >= s.size())
        break;
      out += ' ';
      if (from) {
        from->push_back(runStart);
        to->push_back(i);
      }
      (void)n;
      continue;
    }
    out += s[i];
    if (from) {
      from->push_back(i);
      to->push_back(i + 1);
    }
    ++i;
  }
  return out;
}

/// Drops empty text nodes and the line breaks in `gone`. The predicate sees each node at its
/// place before anything is moved over it, so comparing addresses is sound.
void dropNodes(std::vector<Node>& nodes, const std::vector<const Node*>& gone) {
  std::erase_if(nodes, [&](const Node& n) {
    return (n.type == NodeType::Text && n.text.empty()) ||
           std::find(gone.begin(), gone.end(), &n) != gone.end();
  });
  for (Node& n : nodes)
    dropNodes(n.children, gone);
}

} // namespace

SentenceReplacement replaceSentenceInHtml(std::string_view html, std::string_view oldSentence,
                                          std::string_view newSentence) {
  SentenceReplacement r{std::string(html), false};
  if (oldSentence.empty())
    return r;
  Document doc = parseHtml(html);
  std::string full;
  std::vector<Piece> pieces;
  collect(doc.blocks, full, pieces);

  std::size_t begin = 0, end = 0;
  if (const std::size_t at = full.find(oldSentence); at != std::string::npos) {
    begin = at;
    end = at + oldSentence.size();
  } else {
    std::vector<std::size_t> from, to;
    const std::string text = normalized(full, &from, &to);
    const std::string sentence = normalized(oldSentence, nullptr, nullptr);
    const std::size_t found = sentence.empty() ? std::string::npos : text.find(sentence);
    if (found == std::string::npos)
      return r;
    begin = from[found];
    end = to[found + sentence.size() - 1];
  }

  bool first = true;
  std::vector<const Node*> gone;
  for (const Piece& p : pieces) {
    const std::size_t pEnd = p.start + p.length;
    if (pEnd <= begin || p.start >= end)
      continue;
    if (p.node->type == NodeType::HardBreak) {
      if (first) {
        // The new sentence needs a text node to live in; a line break starting the match
        // becomes one.
        p.node->type = NodeType::Text;
        p.node->text = std::string(newSentence);
        first = false;
      } else {
        gone.push_back(p.node);
      }
      continue;
    }
    const std::string& t = p.node->text;
    const std::size_t cutFrom = begin > p.start ? begin - p.start : 0;
    const std::size_t cutTo = std::min(end - p.start, p.length);
    std::string replaced = first ? t.substr(0, cutFrom) + std::string(newSentence) : std::string();
    replaced += t.substr(cutTo);
    p.node->text = std::move(replaced);
    first = false;
  }
  dropNodes(doc.blocks, gone);
  // Reading the written markup again restores the tree's invariants (white space, merged
  // neighbours) around the new sentence.
  r.html = writeHtml(parseHtml(writeHtml(doc)));
  r.replaced = true;
  return r;
}

std::string plainTextToHtml(std::string_view text) {
  std::vector<std::string_view> paragraphs;
  std::size_t start = 0, i = 0;
  auto push = [&](std::size_t stop) {
    std::string_view p = text.substr(start, stop - start);
    while (!p.empty() && spaceAt(p, 0))
      p.remove_prefix(spaceAt(p, 0));
    while (!p.empty() && (p.back() == ' ' || p.back() == '\t' || p.back() == '\n' ||
                          p.back() == '\r' || p.back() == '\f' || p.back() == '\v'))
      p.remove_suffix(1);
    if (!p.empty())
      paragraphs.push_back(p);
  };
  while (i < text.size()) {
    if (text[i] == '\n' && i + 1 < text.size() && text[i + 1] == '\n') {
      push(i);
      while (i < text.size() && text[i] == '\n')
        ++i;
      start = i;
    } else {
      ++i;
    }
  }
  push(text.size());
  std::string out;
  for (std::string_view p : paragraphs) {
    out += "<p>";
    // A single line break inside a paragraph stays a break.
    for (std::size_t from = 0;;) {
      const std::size_t end = p.find('\n', from);
      appendEscapedText(out, p.substr(from, end == std::string_view::npos ? end : end - from));
      if (end == std::string_view::npos)
        break;
      out += "<br>";
      from = end + 1;
    }
    out += "</p>";
  }
  return out;
}

} // namespace folio::content
