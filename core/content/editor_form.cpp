/*
 * Rebuilds a content tree, block by block, into the shape the editor holds. toEditorForm passes
 * the top-level blocks to editorBlocks, which recurses into quotations, lists and list items and
 * hands paragraphs and headings to appendTextBlock. The input is left unchanged: nodes are copied,
 * adjusted and appended to a new vector. One source block may yield no, one or several output
 * blocks, so what a container still lacks is judged only after its children have been rebuilt.
 */
#include "content/editor_form.h"

#include <algorithm>

namespace folio::content {
namespace {

Node leftParagraph() { return paragraph({}, Align::Left); }

// Drops one space at each end of a piece, which is what a cut beside an image leaves: "a ", image,
// " b" becomes "a", image, "b". Text nodes must not be empty here, since front() and back() are
// read without a check.
void trimEdges(std::vector<Node>& inlines) {
  if (!inlines.empty() && inlines.front().type == NodeType::Text &&
      inlines.front().text.front() == ' ') {
    inlines.front().text.erase(0, 1);
    if (inlines.front().text.empty())
      inlines.erase(inlines.begin());
  }
  if (!inlines.empty() && inlines.back().type == NodeType::Text &&
      inlines.back().text.back() == ' ') {
    inlines.back().text.pop_back();
    if (inlines.back().text.empty())
      inlines.pop_back();
  }
}

std::vector<Node> editorInlines(const std::vector<Node>& inlines) {
  std::vector<Node> out;
  out.reserve(inlines.size());
  for (const Node& node : inlines) {
    Node copy = node;
    for (Mark& m : copy.marks) {
      if (m.type == MarkType::Strike)
        m.del = false;
    }
    // Compared after the marks were converted, so neighbours that differed only in the `del` flag
    // now become one text node.
    if (copy.type == NodeType::Text && !out.empty() && out.back().type == NodeType::Text &&
        out.back().marks == copy.marks) {
      out.back().text += copy.text;
      continue;
    }
    out.push_back(std::move(copy));
  }
  return out;
}

/// A text block split around the images it holds: text, image, text.
void appendTextBlock(std::vector<Node>& out, const Node& block) {
  Node shell = block;
  shell.children.clear();
  if (shell.type == NodeType::Heading && shell.level > 3) {
    shell.type = NodeType::Paragraph;
    shell.level = 1;
  }
  if (!shell.textAlign)
    shell.textAlign = Align::Left;

  std::vector<Node> inlines = editorInlines(block.children);
  const bool hasImage = std::any_of(inlines.begin(), inlines.end(),
                                    [](const Node& n) { return n.type == NodeType::Image; });
  if (!hasImage) {
    shell.children = std::move(inlines);
    out.push_back(std::move(shell));
    return;
  }
  std::vector<Node> piece;
  auto flush = [&] {
    // A piece holding just one space vanishes here, so an image alone in its paragraph leaves no
    // empty paragraph beside it.
    trimEdges(piece);
    if (!piece.empty()) {
      Node part = shell;
      part.children = std::move(piece);
      out.push_back(std::move(part));
    }
    piece.clear();
  };
  for (Node& node : inlines) {
    if (node.type == NodeType::Image) {
      flush();
      node.inlineImage = false;
      node.marks.clear();
      out.push_back(std::move(node));
    } else {
      piece.push_back(std::move(node));
    }
  }
  flush();
}

std::vector<Node> editorBlocks(const std::vector<Node>& blocks) {
  std::vector<Node> out;
  out.reserve(blocks.size());
  for (const Node& block : blocks) {
    switch (block.type) {
    case NodeType::Paragraph:
    case NodeType::Heading:
      appendTextBlock(out, block);
      break;
    case NodeType::HorizontalRule:
      break;
    case NodeType::Blockquote:
    case NodeType::ListItem: {
      Node copy = block;
      copy.children = editorBlocks(block.children);
      // Tested on the rebuilt children, not the source: an item whose paragraph held only an image
      // now begins with that image and needs a paragraph in front.
      if (copy.children.empty() || copy.children.front().type != NodeType::Paragraph) {
        copy.children.insert(copy.children.begin(), leftParagraph());
      }
      out.push_back(std::move(copy));
      break;
    }
    case NodeType::BulletList:
    case NodeType::OrderedList: {
      Node copy = block;
      copy.children = editorBlocks(block.children);
      out.push_back(std::move(copy));
      break;
    }
    case NodeType::Image: {
      Node copy = block;
      copy.inlineImage = false;
      copy.marks.clear();
      out.push_back(std::move(copy));
      break;
    }
    default:
      out.push_back(block);
      break;
    }
  }
  return out;
}

} // namespace

Document toEditorForm(const Document& document) {
  Document out;
  out.blocks = editorBlocks(document.blocks);
  if (out.blocks.empty() || out.blocks.back().type != NodeType::Paragraph) {
    out.blocks.push_back(leftParagraph());
  }
  return out;
}

} // namespace folio::content
