/*
 * Compares word counts and plain text taken from HTML with fixed expected values. A parameterised
 * suite feeds small fragments to the HTML word counter, and the plain tests cover the one-line
 * conversion, the conversion that keeps paragraphs apart, and the counter for text that is already
 * plain.
 */
#include "content/content.h"
#include "content/plain_text.h"

#include <gtest/gtest.h>

namespace folio::content {
namespace {

struct CountCase {
  const char* html;
  int words;
};

class WordCounts : public ::testing::TestWithParam<CountCase> {};

TEST_P(WordCounts, CountWordsInHtml) {
  EXPECT_EQ(countWordsInHtml(GetParam().html), GetParam().words) << GetParam().html;
}

// Inline tags don't split a word, but a br, a block edge or an inline ornament does. A dash or an
// ampersand standing between blanks counts as a word, a lone no-break space doesn't. U+00A0 and
// U+202F join their neighbours while U+2003 separates, so a, U+2003, b, U+202F, c makes 2.
INSTANTIATE_TEST_SUITE_P(
    Content, WordCounts,
    ::testing::Values(
        CountCase{"", 0}, CountCase{"<p></p>", 0}, CountCase{"<p>   </p>", 0},
        CountCase{"<p>one two  three</p>", 3}, CountCase{"<p>one</p><p>two</p>", 2},
        CountCase{"<p>Mr.&nbsp;Smith left</p>", 2}, CountCase{"<p>&nbsp;</p><p>a &nbsp; b</p>", 2},
        CountCase{"<p>un<em>believ</em>able</p>", 1}, CountCase{"<p>line<br>break</p>", 2},
        CountCase{"<p>a<span class=\"ornament-inline\" data-ornament-id=\"o\"></span>b</p>", 2},
        CountCase{"<p>Tom &amp; Jerry \xE2\x80\x94 friends</p>", 5},
        CountCase{"<p>a\xE2\x80\x83"
                  "b\xE2\x80\xAF"
                  "c</p>",
                  2},
        CountCase{"<ul><li>one</li><li>two words</li></ul><pre><code>x = 1</code></pre>", 6},
        CountCase{"<p>text<script>var a = 1;</script></p>", 1}));

TEST(PlainText, OneLineWithEntitiesDecoded) {
  EXPECT_EQ(htmlToPlainText(
                "<h1>Title</h1><p>One <strong>two</strong><br>three</p><p>&lt;4&gt; &amp; 5</p>"),
            "Title One two three <4> & 5");
  // The one-line form keeps U+00A0 as it is, while the form that preserves paragraphs turns it
  // into an ordinary blank.
  EXPECT_EQ(htmlToPlainText("<p>a&nbsp;b</p>"), "a\xC2\xA0"
                                                "b");
  EXPECT_EQ(htmlToPlainText(""), "");
}

TEST(PlainText, ParagraphsPreserved) {
  // Empty paragraphs leave no extra blank lines behind, and each list item becomes a paragraph of
  // its own.
  EXPECT_EQ(htmlToPlainTextPreserveParas(
                "<h2>Heading</h2><p>First&nbsp;line<br>second line</p><p></p><p></p>"
                "<ul><li>item one</li><li>item "
                "two</li></ul><blockquote><p>&ldquo;Quote&rdquo;</p></blockquote>"),
            "Heading\n\nFirst line\nsecond line\n\nitem one\n\nitem "
            "two\n\n\xE2\x80\x9CQuote\xE2\x80\x9D");
  EXPECT_EQ(htmlToPlainTextPreserveParas("<p>  </p>"), "");
}

TEST(PlainText, CountsPlainText) {
  EXPECT_EQ(countWordsInText("  a\tb\nc  "), 3);
  EXPECT_EQ(countWordsInText("a\xC2\xA0"
                             "b"),
            1);
  EXPECT_EQ(countWordsInText(""), 0);
}

} // namespace
} // namespace folio::content
