#pragma once
// The content tree: the one document model that every reader of a content fragment produces
// and every writer (HTML, Markdown, plain text, and later the exporters) consumes.
//
// Invariants kept by the parser (parseHtml), so writers can rely on them:
// - Document::blocks and the children of Blockquote and ListItem hold block nodes only;
//   BulletList and OrderedList hold ListItem nodes only, and never none.
// - Paragraph and Heading hold inline nodes only (Text, HardBreak, OrnamentInline, and an
//   Image in its inline reader form).
// - Text is never empty, holds no ASCII white space other than single spaces (code blocks
//   excepted), never starts a line with a space nor ends one with a space, and two adjacent
//   Text nodes never carry the same marks.
// - Marks are sorted by MarkType, at most one of each type.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace folio::content {

enum class NodeType : std::uint8_t {
  // Blocks.
  Paragraph,
  Heading,
  Blockquote,
  BulletList,
  OrderedList,
  ListItem,
  CodeBlock,
  Image, // a block in the editor's form; inline inside a paragraph in the Markdown reader's form
  OrnamentBlock,
  HorizontalRule, // a scene break; readers meet it, the editor drops it
  // Inline nodes.
  Text,
  HardBreak,
  OrnamentInline,
};

enum class Align : std::uint8_t { Left, Center, Right };

/// Mark types in nesting order: a writer opens them outermost first, so the order decides the
/// canonical markup (a link around bold text, never bold around a link).
enum class MarkType : std::uint8_t {
  Link,
  Comment,
  FontFamily,
  FontSize, // notes only
  Bold,
  Italic,
  Underline,
  Strike,
  Code,
};

struct Mark {
  MarkType type = MarkType::Bold;
  /// Link: the href. Comment: the comment id. FontFamily: the family name. FontSize: "11px".
  std::string value;
  /// Link: the title, empty when there is none.
  std::string title;
  /// Strike: written as `del` (the Markdown reader's form) rather than `s`.
  bool del = false;

  bool operator==(const Mark&) const = default;
};

using MarkSet = std::vector<Mark>;

struct Node {
  NodeType type = NodeType::Paragraph;

  /// Text: the text. CodeBlock: the code, without the final line feed.
  std::string text;
  /// Inline nodes only.
  MarkSet marks;
  std::vector<Node> children;

  /// Paragraph and Heading. Absent: the reader form without a style, which reads as left.
  std::optional<Align> textAlign;
  /// Heading: 1 to 6 (4 to 6 are reader forms).
  int level = 1;

  /// BulletList: a task list (notes only); its items are then task items.
  bool taskList = false;
  /// ListItem: present for a task item (notes only), whether it is ticked.
  std::optional<bool> taskChecked;

  /// OrderedList.
  long start = 1;
  std::string listType;

  /// CodeBlock: the language name, empty when none.
  std::string language;

  /// Image. `alt` is always written; empty strings mean the attribute is absent otherwise.
  std::string src;
  std::string alt;
  std::string title;
  std::string width;
  std::string height;
  int widthPercent = 100;
  Align imageAlign = Align::Center;
  /// Image: true when it sits inside a paragraph (the Markdown reader's form).
  bool inlineImage = false;

  /// OrnamentBlock and OrnamentInline.
  std::string ornamentId;
  double ornamentSize = 1.0;
  Align ornamentAlign = Align::Center; // OrnamentBlock only

  /// HorizontalRule: written with class "scene-break".
  bool sceneBreakClass = false;

  bool operator==(const Node&) const = default;

  bool isBlock() const {
    return type < NodeType::Text && !(type == NodeType::Image && inlineImage);
  }
  bool isTextBlock() const { return type == NodeType::Paragraph || type == NodeType::Heading; }
};

struct Document {
  std::vector<Node> blocks;

  bool operator==(const Document&) const = default;
  bool empty() const { return blocks.empty(); }
};

/// Builders for tests, generators and importers. They do not enforce the invariants above;
/// parseHtml(writeHtml(doc)) does.
Node paragraph(std::vector<Node> inlines = {}, std::optional<Align> align = std::nullopt);
Node heading(int level, std::vector<Node> inlines, std::optional<Align> align = std::nullopt);
Node text(std::string value, MarkSet marks = {});
Node hardBreak(MarkSet marks = {});
Node container(NodeType type, std::vector<Node> children);

Mark mark(MarkType type);
Mark linkMark(std::string href, std::string title = {});
Mark commentMark(std::string commentId);
Mark fontFamilyMark(std::string family);
Mark fontSizeMark(std::string size);
Mark delMark();

/// Adds `mark` to `marks`, replacing a mark of the same type, keeping the set sorted.
void addMark(MarkSet& marks, Mark mark);
bool hasMark(const MarkSet& marks, MarkType type);

const char* alignName(Align align);

} // namespace folio::content
