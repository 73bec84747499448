/*
 * Pins the exact Typst source written for book text and CSS values, character for character.
 * Markup escaping depends on where the text lands, at a line start or right after an expression,
 * while string literals need their quotes, backslashes and line feeds dealt with. The tests share
 * no state, so they can run in any order.
 */
#include "export/typst_escape.h"

#include <gtest/gtest.h>

namespace folio::exporting::typst {
namespace {

struct MarkupCase {
  const char* text;
  // Dashes, plus signs and the like open a list or heading only at the start of a line, so "-
  // mid-line" keeps its bare dash when this is false.
  bool atLineStart;
  const char* expected;
};

TEST(TypstEscape, MarkupKeepsAuthorTextAsText) {
  const MarkupCase cases[] = {
      {"Price: $5 #1 *new*", true, "Price: \\$5 \\#1 \\*new\\*"},
      {"a_b @x [y] \\z", true, "a\\_b \\@x \\[y\\] \\\\z"},
      {"`code` ~nbsp <label>", true, "\\`code\\` \\~nbsp \\<label>"},
      {"see // not a comment /* nor this", true, "see \\// not a comment \\/\\* nor this"},
      {"3/4 and and/or", true, "3/4 and and/or"},
      {"- not a list", true, "\\- not a list"},
      {"+ not an enum", true, "\\+ not an enum"},
      {"= not a heading", true, "\\= not a heading"},
      {"/ not a term: x", true, "\\/ not a term: x"},
      {"12. not numbered", true, "12\\. not numbered"},
      {"1.5 million", true, "1.5 million"},
      {"- mid-line", false, "- mid-line"},
      {"line\nfeed\ttab", true, "line feed tab"},
      {"\"quoted\" and 'single'", true, "\\\"quoted\\\" and \\'single\\'"},
      {"a--b---c -? -5 x-y ... .. .", true, "a\\--b\\-\\--c \\-? \\-5 x-y \\... .. ."},
  };
  for (const MarkupCase& c : cases) {
    std::string out;
    appendMarkupText(out, c.text, c.atLineStart);
    EXPECT_EQ(out, c.expected) << c.text;
  }
}

TEST(TypstEscape, TextAfterAnExpressionCannotContinueIt) {
  for (const char* text : {"(1600)", ".com", "; then"}) {
    std::string out;
    // The fourth argument says that the text follows an expression directly. Typst would read
    // "(1600)" as call arguments, ".com" as a field access and the semicolon as the end of the
    // expression, so one backslash goes in front and the rest stays as it is.
    appendMarkupText(out, text, false, true);
    EXPECT_EQ(out[0], '\\') << text;
    EXPECT_EQ(out.substr(1), text);
  }
  std::string plain;
  appendMarkupText(plain, "(1600)", false, false);
  EXPECT_EQ(plain, "(1600)");
}

TEST(TypstEscape, StringLiterals) {
  EXPECT_EQ(typstString("The \"Best\" \\ Book"), "\"The \\\"Best\\\" \\\\ Book\"");
  EXPECT_EQ(typstString("two\nlines"), "\"two\\nlines\"");
  EXPECT_EQ(typstString("#set x"), "\"#set x\"");
}

// A generic family on its own grows into a list of real faces, but inside a list it stays one
// name: "Georgia, serif" gives two entries. Empty entries between commas are dropped, and a single
// named face is written without parentheses.
TEST(TypstEscape, FontLists) {
  EXPECT_EQ(cssFontToTypst("Georgia, serif"), "(\"Georgia\", \"serif\")");
  EXPECT_EQ(cssFontToTypst("serif"), "(\"Georgia\", \"Times New Roman\", \"serif\")");
  EXPECT_EQ(cssFontToTypst("SANS-SERIF"),
            "(\"Helvetica Neue\", \"Avenir\", \"Arial\", \"sans-serif\")");
  EXPECT_EQ(cssFontToTypst("monospace"), "(\"Courier New\", \"Menlo\", \"monospace\")");
  EXPECT_EQ(cssFontToTypst("'EB Garamond'"), "\"EB Garamond\"");
  EXPECT_EQ(cssFontToTypst(" \"A\" , , 'B' "), "(\"A\", \"B\")");
  EXPECT_EQ(cssFontToTypst("Evil\\\"), #panic(\""), "(\"Evil\\\\\\\")\", \"#panic(\")");
  EXPECT_EQ(cssFontToTypst(" , "), "");
}

TEST(TypstEscape, Weights) {
  const std::pair<const char*, const char*> cases[] = {
      {"100", "\"thin\""},      {"200", "\"extralight\""},    {"300", "\"light\""},
      {"lighter", "\"light\""}, {"400", "\"regular\""},       {"normal", "\"regular\""},
      {"500", "\"medium\""},    {"600", "\"semibold\""},      {"700", "\"bold\""},
      {"bold", "\"bold\""},     {"800", "\"black\""},         {"900", "\"black\""},
      {"bolder", "\"black\""},  {"heavy\"", "\"heavy\\\"\""},
  };
  for (const auto& [css, typst] : cases)
    EXPECT_EQ(cssWeightToTypst(css), typst) << css;
}

TEST(TypstEscape, Numbers) {
  EXPECT_EQ(fixed(0.8, 2), "0.80");
  EXPECT_EQ(fixed(3, 1), "3.0");
  EXPECT_EQ(shortest(1.0), "1");
  EXPECT_EQ(shortest(1.5), "1.5");
  double v = 0;
  EXPECT_TRUE(parseNumber(" 1.4 ", v));
  EXPECT_DOUBLE_EQ(v, 1.4);
  // Apart from outer spaces the whole text must be a number; a trailing unit fails instead of
  // yielding 1.4.
  EXPECT_FALSE(parseNumber("1.4em", v));
  EXPECT_FALSE(parseNumber("abc", v));
  EXPECT_FALSE(parseNumber("", v));
}

} // namespace
} // namespace folio::exporting::typst
