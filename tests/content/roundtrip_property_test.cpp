#include "content/editor_form.h"
#include "content/html_parser.h"
#include "content/html_writer.h"
#include "content/markdown_reader.h"
#include "content/markdown_writer.h"
#include "random_content.h"

#include <gtest/gtest.h>

namespace folio::content {
namespace {

/// Forms that mean the same and that Markdown cannot tell apart: a left alignment and none;
/// the two scene-break forms; an image alone in a paragraph and an image block; an empty
/// document and one empty paragraph.
void sameMeaning(std::vector<Node>& blocks) {
  for (Node& block : blocks) {
    if (block.textAlign == Align::Left)
      block.textAlign.reset();
    block.sceneBreakClass = false;
    if (block.type == NodeType::Image && !block.inlineImage) {
      Node image = block;
      image.inlineImage = true;
      block = paragraph({image});
    }
    sameMeaning(block.children);
  }
}

Document comparable(Document doc) {
  if (doc.blocks.empty())
    doc.blocks.push_back(paragraph());
  sameMeaning(doc.blocks);
  return doc;
}

TEST(StorageRoundTrip, HoldsForGeneratedTrees) {
  int failures = 0;
  for (std::uint32_t seed = 0; seed < 10'000; ++seed) {
    testing::RandomContent generator(seed);
    // The parser brings a generated tree into the shape every real fragment has.
    const Document original = parseHtml(writeHtml(generator.document()));
    const std::string markdown = writeMarkdown(original);
    const Document back = readMarkdown(markdown);
    const bool same = comparable(back) == comparable(original);
    const bool sameForEditor = toEditorForm(back) == toEditorForm(original);
    if (!same || !sameForEditor) {
      ADD_FAILURE() << "seed " << seed << "\nhtml: " << writeHtml(original) << "\nmarkdown:\n"
                    << markdown << "\nread back: " << writeHtml(back);
      if (++failures >= 3)
        break;
    }
  }
}

TEST(HtmlReaders, StrictReaderAgreesWithHtml5Parser) {
  ParseOptions html5Only;
  html5Only.allowStrictReader = false;
  for (std::uint32_t seed = 0; seed < 1'500; ++seed) {
    testing::RandomContent generator(seed);
    const std::string html = writeHtml(generator.document());
    const std::string markdownHtml = renderMarkdownHtml(writeMarkdown(parseHtml(html)));
    for (const std::string& input : {html, markdownHtml}) {
      ASSERT_EQ(writeHtml(parseHtml(input)), writeHtml(parseHtml(input, html5Only))) << input;
    }
  }
}

TEST(StorageRoundTrip, ReadingIsStableForGeneratedMarkdown) {
  // Whatever Markdown an author wrote by hand, the first save must not change its meaning.
  static const char* kLineStarts[] = {"",      "",
                                      "",      "- ",
                                      "* ",    "1. ",
                                      "> ",    "# ",
                                      "    ",  "| a | b |\n|---|---|\n| ",
                                      "```\n", "  ",
                                      "<div>", "<p align=center>",
                                      "---\n", "\n"};
  for (std::uint32_t seed = 0; seed < 3'000; ++seed) {
    testing::RandomContent generator(seed);
    std::mt19937 rng(seed);
    std::string markdown;
    const int lines = static_cast<int>(rng() % 8) + 1;
    for (int i = 0; i < lines; ++i) {
      markdown += kLineStarts[rng() % std::size(kLineStarts)];
      markdown += generator.textRun();
      markdown += rng() % 3 == 0 ? "\n\n" : "\n";
    }
    const Document first = readMarkdown(markdown);
    const Document second = readMarkdown(writeMarkdown(first));
    ASSERT_EQ(comparable(second), comparable(first))
        << "markdown:\n"
        << markdown << "\nfirst: " << writeHtml(first) << "\nsecond: " << writeHtml(second);
  }
}

} // namespace
} // namespace folio::content
