/*
 * Builds the nodes and marks of the content tree. The builders set the fields that belong to each
 * kind, leave the others at the defaults of a fresh Node or Mark, and move their arguments into
 * the result. addMark keeps a mark set ordered by type, and that order decides the nesting when
 * the Markdown writer compares sets position by position, first mark outermost.
 */
#include "content/node.h"

#include <algorithm>

namespace folio::content {

Node paragraph(std::vector<Node> inlines, std::optional<Align> align) {
  Node node;
  node.type = NodeType::Paragraph;
  node.children = std::move(inlines);
  node.textAlign = align;
  return node;
}

Node heading(int level, std::vector<Node> inlines, std::optional<Align> align) {
  Node node;
  node.type = NodeType::Heading;
  node.level = level;
  node.children = std::move(inlines);
  node.textAlign = align;
  return node;
}

Node text(std::string value, MarkSet marks) {
  Node node;
  node.type = NodeType::Text;
  node.text = std::move(value);
  node.marks = std::move(marks);
  return node;
}

Node hardBreak(MarkSet marks) {
  Node node;
  node.type = NodeType::HardBreak;
  node.marks = std::move(marks);
  return node;
}

Node container(NodeType type, std::vector<Node> children) {
  Node node;
  node.type = type;
  node.children = std::move(children);
  return node;
}

Mark mark(MarkType type) {
  Mark m;
  m.type = type;
  return m;
}

Mark linkMark(std::string href, std::string title) {
  Mark m;
  m.type = MarkType::Link;
  m.value = std::move(href);
  m.title = std::move(title);
  return m;
}

Mark commentMark(std::string commentId) {
  Mark m;
  m.type = MarkType::Comment;
  m.value = std::move(commentId);
  return m;
}

Mark fontFamilyMark(std::string family) {
  Mark m;
  m.type = MarkType::FontFamily;
  m.value = std::move(family);
  return m;
}

Mark fontSizeMark(std::string size) {
  Mark m;
  m.type = MarkType::FontSize;
  m.value = std::move(size);
  return m;
}

Mark delMark() {
  Mark m;
  m.type = MarkType::Strike;
  m.del = true;
  return m;
}

// Expects a set already sorted by type, as the binary search relies on it, and keeps it sorted
// with one mark per type. Adding a second link replaces the first one's target and title instead
// of nesting two links.
void addMark(MarkSet& marks, Mark m) {
  auto it = std::lower_bound(marks.begin(), marks.end(), m.type,
                             [](const Mark& a, MarkType t) { return a.type < t; });
  if (it != marks.end() && it->type == m.type) {
    *it = std::move(m);
  } else {
    marks.insert(it, std::move(m));
  }
}

bool hasMark(const MarkSet& marks, MarkType type) {
  return std::any_of(marks.begin(), marks.end(), [type](const Mark& m) { return m.type == type; });
}

const char* alignName(Align align) {
  switch (align) {
  case Align::Left:
    return "left";
  case Align::Center:
    return "center";
  case Align::Right:
    return "right";
  }
  // Reached only for a value outside the enumeration.
  return "left";
}

} // namespace folio::content
