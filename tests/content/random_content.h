/*
 * Draws a block count and then recurses through block(), which fills paragraphs and headings from
 * inlines() and lists and quotes from further blocks. The choices all come from one seeded engine,
 * so within one build the same seed and the same order of calls give the same tree. Adding,
 * removing or reordering a draw shifts what is generated after it, and a seed noted from an
 * earlier failure then stands for another tree.
 */
#pragma once
// Random content trees for property tests: every node and mark of the vocabulary, reader
// forms included, with text drawn from the characters Markdown gives meaning to.

#include "content/node.h"

#include <random>
#include <string>
#include <vector>

namespace folio::content::testing {

class RandomContent {
public:
  explicit RandomContent(std::uint32_t seed) : rng_(seed) {}

  Document document() {
    // The count starts at 1, so an empty document is not generated here. Top-level blocks are at
    // depth 0, from which block() measures its nesting limit.
    Document doc;
    const int count = pick(1, 6);
    for (int i = 0; i < count; ++i)
      doc.blocks.push_back(block(0));
    return doc;
  }

  // Joins one to six pieces with nothing between them, so markup can also arise where pieces meet:
  // "*" followed by "*" reads as "**", and "[", "x", "]" form a bracketed word. It is public
  // because a property test also builds raw Markdown lines from it.
  std::string textRun() {
    // The blank is listed four times, which makes it four times as likely as a piece listed once
    // and gives the runs some word boundaries. A piece added here changes the index range and so
    // what existing seeds produce.
    static const std::vector<std::string> kPieces = {"a",
                                                     "word",
                                                     "Ünïcödé",
                                                     "дом",
                                                     "日本",
                                                     "x",
                                                     "7",
                                                     " ",
                                                     " ",
                                                     " ",
                                                     " ",
                                                     "*",
                                                     "**",
                                                     "_",
                                                     "`",
                                                     "```",
                                                     "[",
                                                     "]",
                                                     "(",
                                                     ")",
                                                     "\\",
                                                     "<",
                                                     ">",
                                                     "<b>",
                                                     "</i>",
                                                     "&",
                                                     "&copy;",
                                                     "&#169;",
                                                     "&amp;",
                                                     "#",
                                                     "# ",
                                                     "## ",
                                                     "-",
                                                     "- ",
                                                     "--",
                                                     "---",
                                                     "+",
                                                     "+ ",
                                                     "=",
                                                     "===",
                                                     "~",
                                                     "~~",
                                                     "~~~",
                                                     "|",
                                                     ":",
                                                     ":-",
                                                     "!",
                                                     "![",
                                                     "@",
                                                     "a@b.co",
                                                     "www.example.com",
                                                     "https://x.io/p",
                                                     "http://",
                                                     "1984.",
                                                     "1. ",
                                                     "2) ",
                                                     "\xC2\xA0",
                                                     "\xE2\x80\x9C",
                                                     "\xE2\x80\x9D",
                                                     "\xE2\x80\x94",
                                                     "\xE2\x80\xA6",
                                                     "'",
                                                     "\"",
                                                     ".",
                                                     ",",
                                                     "?",
                                                     "$",
                                                     "%",
                                                     "^",
                                                     "{",
                                                     "}",
                                                     "\t",
                                                     "\n",
                                                     "\xF0\x9F\x98\x80",
                                                     "<!--",
                                                     "-->",
                                                     "\xE2\x80\x83",
                                                     "\xE2\x80\xAF",
                                                     "ab12"};
    std::string out;
    const int n = pick(1, 6);
    // pick() includes both of its bounds, so the last valid index is size minus 1.
    for (int i = 0; i < n; ++i)
      out += kPieces[pick(0, static_cast<int>(kPieces.size()) - 1)];
    return out;
  }

private:
  // Both ends are included and lo must not exceed hi. The distribution is made anew for each call,
  // so the engine alone carries state from one draw to the next.
  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  // The draw runs from 1 to 100, so chance(40) holds for 1 to 40, which is 40 percent.
  bool chance(int percent) { return pick(1, 100) <= percent; }

  // Three of the six values name an alignment, so half of the calls leave it unset. An unset
  // alignment and an explicit Left are different trees, and a test that treats them as the same
  // has to level them itself.
  std::optional<Align> align() {
    switch (pick(0, 5)) {
    case 0:
      return Align::Left;
    case 1:
      return Align::Center;
    case 2:
      return Align::Right;
    default:
      return std::nullopt;
    }
  }

  // Ten equally likely values; 0 and 9 both give bold, so bold comes up in two draws out of ten
  // and each other case in one.
  Mark randomMark() {
    switch (pick(0, 9)) {
    case 0:
      return mark(MarkType::Bold);
    case 1:
      return mark(MarkType::Italic);
    case 2:
      return mark(MarkType::Underline);
    case 3:
      return mark(MarkType::Strike);
    case 4:
      return delMark();
    case 5:
      return mark(MarkType::Code);
    case 6: {
      // Besides ordinary addresses the list has parentheses, a blank, a backslash, angle brackets
      // and text that looks like an entity, all of which need care in a Markdown link target or an
      // HTML attribute.
      static const std::vector<std::string> kHrefs = {
          "https://example.com",   "http://x.io/a(b)c", "mailto:a@b.co",
          "https://x.io/?q=a&b=c", "https://x.io/a b",  "https://x.io/&copy;",
          "https://x.io/\xC3\xA9", "https://x.io/a\\b", "https://x.io/<a>"};
      // The empty title fills two of the six places, so a third of the links get one.
      static const std::vector<std::string> kTitles = {"", "", "T", "a \"q\"", "&amp;", "x\\y"};
      return linkMark(kHrefs[pick(0, static_cast<int>(kHrefs.size()) - 1)],
                      kTitles[pick(0, static_cast<int>(kTitles.size()) - 1)]);
    }
    case 7:
      return commentMark(chance(50) ? "c0mment_ID-21chars___" : "other");
    case 8:
      return fontFamilyMark(chance(50) ? "Garamond" : "Times New Roman");
    default:
      return mark(MarkType::Bold);
    }
  }

  // Forty percent of the sets are empty. Otherwise one to three marks are drawn independently, so
  // the same kind can be drawn twice, and addMark() decides what the set then holds.
  MarkSet marks() {
    MarkSet set;
    const int n = chance(40) ? 0 : pick(1, 3);
    for (int i = 0; i < n; ++i)
      addMark(set, randomMark());
    return set;
  }

  // Both image forms get the same fields and differ only in the inlineImage flag. Alt text and
  // title come from textRun(), so they can hold quotes, brackets, line feeds and tag-like text.
  Node image(bool inlineForm) {
    static const std::vector<std::string> kSrcs = {
        "assets/images/a.png", "assets/images/with space.png", "assets/images/(paren).png",
        "https://x.io/i.png",  "assets/images/\xC3\xA9.png",   "assets/images/a&amp;b.png"};
    Node img;
    img.type = NodeType::Image;
    img.inlineImage = inlineForm;
    img.src = kSrcs[pick(0, static_cast<int>(kSrcs.size()) - 1)];
    img.alt = chance(30) ? "" : textRun();
    img.title = chance(60) ? "" : textRun();
    // The optional fields are drawn independently, so one image can carry a percentage, an
    // alignment and a width at once, or none of them. The percentage lies between 10 and 100, and
    // the alignment is Left or Right but not Center.
    if (chance(30))
      img.widthPercent = pick(10, 100);
    if (chance(30))
      img.imageAlign = chance(50) ? Align::Left : Align::Right;
    // The width is a string of digits, "1" to "900", unlike the percentage, which is a number.
    if (chance(10))
      img.width = std::to_string(pick(1, 900));
    return img;
  }

  // One list in ten is empty, which gives paragraphs and headings without content. Adjacent text
  // nodes can have equal marks, since nothing is merged here.
  std::vector<Node> inlines(bool allowImages) {
    std::vector<Node> out;
    const int n = chance(10) ? 0 : pick(1, 7);
    for (int i = 0; i < n; ++i) {
      // Of the 20 values, 0 to 13 give text (70 percent), 14 to 16 a hard break (15), 17 and 18 an
      // ornament (10) and 19 an image (5). With images not allowed, 19 yields an ornament too.
      const int kind = pick(0, 19);
      if (kind < 14) {
        out.push_back(text(textRun(), marks()));
      } else if (kind < 17) {
        out.push_back(hardBreak(marks()));
      } else if (kind < 19 || !allowImages) {
        Node orn;
        orn.type = NodeType::OrnamentInline;
        orn.ornamentId = chance(50) ? "fleuron" : "star-3";
        orn.ornamentSize = chance(50) ? 1.0 : 0.75;
        orn.marks = marks();
        out.push_back(std::move(orn));
      } else {
        Node img = image(true);
        img.marks = marks();
        out.push_back(std::move(img));
      }
    }
    return out;
  }

  Node block(int depth) {
    // Kinds 9 to 12 are the containers, and from depth 3 on the upper bound of 8 excludes them.
    // This is what ends the recursion: lists and quotes occur at depths 0 to 2, and blocks at
    // depth 3 are leaves.
    const int kind = pick(0, depth >= 3 ? 8 : 12);
    switch (kind) {
    case 0:
    case 1:
    case 2:
    case 3:
      return paragraph(inlines(true), align());
    case 4:
      return heading(pick(1, 6), inlines(true), align());
    case 5: {
      Node code;
      code.type = NodeType::CodeBlock;
      // Zero lines leave the code text empty. The line feed goes only between lines, and a fifth
      // of the lines are empty, so blank lines can also come first or last. textRun() can add line
      // feeds of its own.
      const int lines = pick(0, 3);
      for (int i = 0; i < lines; ++i) {
        if (i > 0)
          code.text += '\n';
        code.text += chance(20) ? "" : textRun();
      }
      if (chance(40))
        code.language = chance(50) ? "js" : "c++";
      return code;
    }
    case 6:
      return image(false);
    case 7: {
      Node orn;
      orn.type = NodeType::OrnamentBlock;
      orn.ornamentId = "fleuron";
      orn.ornamentSize = chance(50) ? 1.0 : 1.5;
      // A block ornament always gets an alignment: Center in 60 percent of cases, Left and Right
      // in 20 percent each.
      orn.ornamentAlign = chance(60) ? Align::Center : (chance(50) ? Align::Left : Align::Right);
      return orn;
    }
    case 8: {
      Node hr;
      hr.type = NodeType::HorizontalRule;
      hr.sceneBreakClass = chance(50);
      return hr;
    }
    case 9:
    case 10: {
      Node list = container(chance(50) ? NodeType::BulletList : NodeType::OrderedList, {});
      // Start number and list type are set on ordered lists only. The start can be 0, and with up
      // to 120 the marker can grow to three digits, which changes the indentation Markdown needs
      // for the item's content.
      if (list.type == NodeType::OrderedList) {
        if (chance(40))
          list.start = pick(0, 120);
        if (chance(15))
          list.listType = "a";
      }
      // A list has at least one item and an item at least one block, while a quote may have none.
      // Nested blocks are drawn one level deeper, so depth must be passed on as depth + 1 for the
      // limit to work.
      const int items = pick(1, 4);
      for (int i = 0; i < items; ++i) {
        Node item = container(NodeType::ListItem, {});
        const int blocks = pick(1, 3);
        for (int b = 0; b < blocks; ++b)
          item.children.push_back(block(depth + 1));
        list.children.push_back(std::move(item));
      }
      return list;
    }
    default: {
      Node quote = container(NodeType::Blockquote, {});
      const int blocks = pick(0, 3);
      for (int b = 0; b < blocks; ++b)
        quote.children.push_back(block(depth + 1));
      return quote;
    }
    }
  }

  std::mt19937 rng_;
};

} // namespace folio::content::testing
