/*
 * Pins the exact output of the content helpers: cutting text into scenes and joining it again,
 * cleaning imported markup, folding typographic characters to ASCII, and turning a parsed document
 * into the editor's form. Most expectations are whole strings, so a change in attribute order or
 * spacing fails them too. The tests share no state and can run in any order.
 */
#include "content/content.h"
#include "content/editor_form.h"
#include "content/html_parser.h"
#include "content/html_writer.h"
#include "content/typography.h"

#include <gtest/gtest.h>

namespace folio::content {
namespace {

using Pieces = std::vector<std::string>;

TEST(SceneBreaks, JoinAndSplitHtml) {
  EXPECT_EQ(joinScenesAsHtml({"<p>a</p>", "<p>b</p>"}),
            "<p>a</p><hr class=\"scene-break\"><p>b</p>");
  EXPECT_EQ(joinScenesAsHtml({}), "");
  EXPECT_EQ(splitHtmlAtSceneBreaks("<p>a</p><hr class=\"scene-break\"><p>b</p>"),
            (Pieces{"<p>a</p>", "<p>b</p>"}));
  // Case and attributes do not stop a rule from being a break, and space around the pieces is
  // trimmed. Two rules with only a space between them leave an empty scene, so two breaks give
  // three pieces.
  EXPECT_EQ(splitHtmlAtSceneBreaks("<p>a</p> <HR/> <hr data-x=\"1\"> <p>b</p>"),
            (Pieces{"<p>a</p>", "", "<p>b</p>"}));
  EXPECT_EQ(splitHtmlAtSceneBreaks(""), (Pieces{""}));
  EXPECT_EQ(splitHtmlAtSceneBreaks("<hr>"), (Pieces{"", ""}));
}

TEST(SceneBreaks, SplitMarkdown) {
  EXPECT_EQ(splitMarkdownAtSceneBreaks("a\n\n---\n\nb\n  ---  \nc"), (Pieces{"a", "b", "c"}));
  // Unlike the HTML split, this one drops empty pieces: two rules leave one scene here, not three.
  EXPECT_EQ(splitMarkdownAtSceneBreaks("---\n\n---\nonly"), (Pieces{"only"}));
  EXPECT_EQ(splitMarkdownAtSceneBreaks(""), (Pieces{""}));
  EXPECT_EQ(splitMarkdownAtSceneBreaks("a\r\n---\r\nb"), (Pieces{"a", "b"}));
  // A rule inside fenced code is code, not a break.
  EXPECT_EQ(splitMarkdownAtSceneBreaks("```\nx\n---\ny\n```\n\n---\n\nz"),
            (Pieces{"```\nx\n---\ny\n```", "z"}));
}

TEST(ImportHelpers, StripInlineStyles) {
  // Bold given only by a style is lost with its span. The image keeps its width because the writer
  // derives that style from data-width-percent.
  EXPECT_EQ(stripInlineStyles(
                "<p style=\"text-align: center; color: red\">a <span "
                "style='font-weight:bold'>b</span></p>"
                "<img src=\"assets/images/a.png\" style=\"width: 50%\" data-width-percent=\"50\">"),
            "<p>a b</p><img src=\"assets/images/a.png\" alt=\"\" data-width-percent=\"50\" "
            "style=\"width: 50%\">");
}

TEST(ImportHelpers, NormalizeSectionHtml) {
  EXPECT_EQ(normalizeSectionHtml("<blockquote><h1 style=\"text-align: center\">To my "
                                 "mother</h1><p>with love</p></blockquote><h3>x</h3>"),
            "<p style=\"text-align: center\">To my mother</p><p>with love</p><p>x</p>");
}

TEST(Typography, Normalize) {
  // The literals are split where the next letter is a hex digit, which would otherwise be read as
  // part of the \x escape.
  EXPECT_EQ(normalizeTypography("\xE2\x80\x98"
                                "a\xE2\x80\x99 \xE2\x80\x9C"
                                "b\xE2\x80\x9D c\xE2\x80\x94"
                                "d\xE2\x80\x93"
                                "e\xE2\x80\xA6"),
            "'a' \"b\" c-d-e...");
  EXPECT_EQ(normalizeTypography("plain"), "plain");
  EXPECT_TRUE(normalizeForComparison("\xE2\x80\x9CHELLO\xE2\x80\x9D\xE2\x80\xA6", "\"hello\"..."));
  EXPECT_TRUE(normalizeForComparison("\xC3\x84PFEL", "\xC3\xA4pfel"));
  EXPECT_FALSE(normalizeForComparison("a", "b"));
}

TEST(EditorForm, ConvertsReaderForms) {
  // The image leaves its paragraph and splits the text around it in two. A list item that starts
  // with a list gains an empty paragraph first, and so does the end of a document that closes with
  // a list.
  const Document opened =
      toEditorForm(parseHtml("<p>a</p><h5>small</h5><p><del>d</del></p><hr><p>x <img src=\"i.png\" "
                             "alt=\"i\"> y</p><ul><li><ul><li>n</li></ul></li></ul>"));
  EXPECT_EQ(writeHtml(opened),
            "<p style=\"text-align: left\">a</p><p style=\"text-align: left\">small</p>"
            "<p style=\"text-align: left\"><s>d</s></p><p style=\"text-align: left\">x</p>"
            "<img src=\"i.png\" alt=\"i\"><p style=\"text-align: left\">y</p>"
            "<ul><li><p style=\"text-align: left\"></p><ul><li><p style=\"text-align: "
            "left\">n</p></li></ul></li></ul>"
            "<p style=\"text-align: left\"></p>");
  EXPECT_EQ(writeHtml(toEditorForm(parseHtml(""))), "<p style=\"text-align: left\"></p>");
}

} // namespace
} // namespace folio::content
