/*
 * Checks that content stored as Markdown comes back as the same content. HTML goes through
 * htmlToMarkdown to the text kept on disk, then through readMarkdown or markdownToHtml back to the
 * document vocabulary, where it is compared with the original read directly by parseHtml. One
 * table fixes the stored text for awkward input, a list of editor fragments checks the whole trip,
 * and a second table checks the Markdown reader alone. The comparisons use written HTML, so two
 * documents count as equal when writeHtml gives the same string for both.
 */
#include "content/content.h"
#include "content/editor_form.h"
#include "content/html_parser.h"
#include "content/html_writer.h"
#include "content/markdown_reader.h"
#include "content/markdown_writer.h"

#include <gtest/gtest.h>

namespace folio::content {
namespace {

/// Storing then reading back, compared as the editor will see the result.
std::string storedAndReopened(std::string_view html) {
  // toEditorForm runs after the Markdown is read, so differences that the editor would remove
  // anyway do not count as losses. It gives an unstyled paragraph left alignment, for instance, so
  // a stored paragraph that lost only its left alignment would still compare equal here. HardCases
  // compares without this step and is stricter.
  return writeHtml(toEditorForm(readMarkdown(htmlToMarkdown(html))));
}
// The same steps without the trip through Markdown, which makes this the expected value for
// storedAndReopened.
std::string reopened(std::string_view html) { return writeHtml(toEditorForm(parseHtml(html))); }

struct HardCase {
  // Must be unique within the table and made of letters, digits or underscores, because it
  // completes a GoogleTest name.
  const char* name;
  const char* html;
  // Backslashes are doubled for C++, so "1984\\." is 1984 with one backslash before the full stop
  // on disk. Without it the line would read as an empty numbered item. Escapes go only where
  // Markdown would react: in "3) Three. 12. Twelve." the bracket after 3 is escaped at the line
  // start, but the full stop after 12 is not.
  const char* markdown; // what lands on disk
};

class HardCases : public ::testing::TestWithParam<HardCase> {};

// Where Markdown has no spelling for the content, the writer falls back to tags: "a<em> b</em>"
// stays HTML because an asterisk followed by a space cannot open emphasis. Delimiters grow with
// what they enclose, so code holding a run of three backticks gets a fence of four. Neighbouring
// lists alternate markers, "-" then "*" or "1." then "1)", since equal markers would merge them
// into one list. An empty comment before the @ keeps an address from turning into a link.
TEST_P(HardCases, StoreAsExpectedAndReadBackUnchanged) {
  const HardCase& c = GetParam();
  // Kept in a variable so that the text checked against the table is the same text that is read
  // back.
  const std::string md = htmlToMarkdown(c.html);
  EXPECT_EQ(md, c.markdown);
  // The right side is the input after parsing, not the raw input, because the table uses short
  // forms. A link written with only an href gains target and rel, and emphasis around strong is
  // regrouped with strong outside. Reading the Markdown must give that canonical form exactly,
  // with no help from toEditorForm.
  EXPECT_EQ(markdownToHtml(md), writeHtml(parseHtml(c.html))) << md;
}

// Text that Markdown would read as markup, and forms Markdown has no words for.
INSTANTIATE_TEST_SUITE_P(
    Content, HardCases,
    ::testing::Values(
        HardCase{"YearWithFullStop", "<p>1984.</p>", "1984\\."},
        HardCase{"NumberedSentence", "<p>3) Three. 12. Twelve.</p>", "3\\) Three. 12. Twelve."},
        HardCase{"LonePlus", "<p>+</p>", "\\+"},
        HardCase{"LeadingDashAndHash", "<p>- not a list</p><p># not a heading</p>",
                 "\\- not a list\n\n\\# not a heading"},
        HardCase{"LiteralTagAndEntity", "<p>a &lt;b&gt; tag and &amp;copy; and &amp;#169;</p>",
                 "a \\<b> tag and \\&copy; and \\&#169;"},
        HardCase{"DoubleTilde", "<p>~~not struck~~</p>", "\\~\\~not struck\\~\\~"},
        HardCase{"SingleTildeStaysText", "<p>~a~</p>", "~a~"},
        HardCase{"AsteriskWrappedWord", "<p>*word* and _word_</p>", "\\*word\\* and \\_word\\_"},
        HardCase{"EmphasisStartingWithSpace", "<p>a<em> b</em></p>", "a<em> b</em>"},
        HardCase{"StrongEndingWithSpace", "<p><strong>bold </strong>x</p>",
                 "<strong>bold </strong>x"},
        HardCase{"EmphasisInsideWord", "<p>un<em>believ</em>able</p>", "un*believ*able"},
        HardCase{"EmphasisAroundPunctuation", "<p>say <em>\xE2\x80\x9Chi\xE2\x80\x9D</em> now</p>",
                 "say <em>\xE2\x80\x9Chi\xE2\x80\x9D</em> now"},
        HardCase{"NestedMarksAtOneEdge", "<p><em><strong>a</strong> b</em></p>",
                 "<strong>*a*</strong><em> b</em>"},
        HardCase{"OnlyAHardBreak", "<p><br></p>", "<p><br></p>"},
        HardCase{"TrailingHardBreak", "<p>a<br></p>", "a<br>"},
        HardCase{"TwoHardBreaks", "<p>a<br><br>b</p>", "a<br>  \nb"},
        HardCase{"LineStartAfterBreak", "<p>a<br>- b<br>1. c<br>===<br>:-</p>",
                 "a  \n\\- b  \n1\\. c  \n\\===  \n\\:-"},
        HardCase{"BareWebAddress", "<p>see www.example.com or https://example.com/x</p>",
                 "see www\\.example.com or https\\://example.com/x"},
        HardCase{"EmailAddress", "<p>write to a.b@example.com</p>",
                 "write to a.b<!-- -->@example.com"},
        HardCase{"PipeAndColumn", "<p>a | b<br>--- | ---</p>", "a \\| b  \n\\--- \\| ---"},
        HardCase{"ExclamationBeforeLink", "<p>wow!<a href=\"https://x.io\">link</a></p>",
                 "wow\\![link](https://x.io)"},
        HardCase{"CaretAfterBracket", "<p><a href=\"https://x.io\">^1</a></p>",
                 "[\\^1](https://x.io)"},
        HardCase{"NoBreakSpace", "<p>Mr.&nbsp;Smith</p>", "Mr.&nbsp;Smith"},
        HardCase{"CodeSpanWithBackticks", "<p><code>a`b</code> and <code>``x</code></p>",
                 "``a`b`` and ``` ``x ```"},
        HardCase{"CodeSpanOpeningALine", "<p><code>``x</code></p>", "<code>\\`\\`x</code>"},
        HardCase{"LinkWithSpaceInTarget", "<p><a href=\"https://x.io/a b\">t</a></p>",
                 "<a href=\"https://x.io/a b\">t</a>"},
        HardCase{"LinkWithParentheses",
                 "<p><a href=\"https://x.io/a(b)\" title=\"T &quot;q&quot;\">t</a></p>",
                 "[t](https://x.io/a\\(b\\) \"T \\\"q\\\"\")"},
        HardCase{"ImageWithSpaceInPath",
                 "<p><img src=\"assets/images/my cat.png\" alt=\"cat\"></p>",
                 "<p><img src=\"assets/images/my cat.png\" alt=\"cat\"></p>"},
        HardCase{"HeadingEndingWithHashes", "<h2>C# #</h2>", "## C\\# \\#"},
        HardCase{"HeadingWithBreak", "<h1>a<br>b</h1>", "<h1>a<br>b</h1>"},
        HardCase{"OrderedListType", "<ol type=\"i\"><li><p>x</p></li></ol>",
                 "<ol type=\"i\"><li><p>x</p></li></ol>"},
        HardCase{"AdjacentLists",
                 "<ul><li><p>a</p></li></ul><ul><li><p>b</p></li></ul><ol><li><p>c</p></li></"
                 "ol><ol><li><p>d</p></li></ol>",
                 "-   a\n\n*   b\n\n1.  c\n\n1)  d"},
        HardCase{"RuleInsideListItem", "<ul><li><hr></li></ul><ul><li><p>a</p><hr></li></ul>",
                 "-   ***\n\n*   a\n\n    ***"},
        HardCase{"CodeFenceInsideCode", "<pre><code>```\nx\n```</code></pre>",
                 "````\n```\nx\n```\n````"},
        HardCase{"QuoteWithParagraphs", "<blockquote><p>a</p><p>&gt; b</p></blockquote>",
                 "> a\n>\n> \\> b"}),
    [](const auto& info) { return info.param.name; });

// Every form the editor writes survives storage.
TEST(StorageForm, EditorFormsRoundTrip) {
  // Fragments that end in an image, list, quote, code block or block ornament carry the empty
  // left-aligned paragraph that the editor form keeps after them. Attributes Markdown cannot
  // express, such as alignment, ornament size, font and comment ids, are here to show that they
  // survive as embedded HTML.
  const char* fragments[] = {
      "<p style=\"text-align: left\">Plain <strong>bold</strong> <em>it</em> <u>under</u> "
      "<s>struck</s> <code>code</code></p>",
      "<p style=\"text-align: center\">Centred</p><p style=\"text-align: right\">Right</p>",
      "<h1 style=\"text-align: left\">One</h1><h2 style=\"text-align: center\">Two</h2><h3 "
      "style=\"text-align: right\">Three</h3>",
      "<p style=\"text-align: left\"></p><p style=\"text-align: center\"></p><p "
      "style=\"text-align: left\">after</p>",
      "<div class=\"ornament-block\" data-ornament-id=\"fleuron-1\" data-ornament-size=\"1.5\" "
      "data-ornament-align=\"left\"></div><p style=\"text-align: left\"></p>",
      "<p style=\"text-align: left\">a <span class=\"ornament-inline\" data-ornament-id=\"star\" "
      "data-ornament-size=\"0.75\"></span> b</p>",
      "<img src=\"assets/images/a.png\" alt=\"a.png\" data-width-percent=\"50\" "
      "data-image-align=\"right\" style=\"width: 50%; margin-left: auto; margin-right: 0\"><p "
      "style=\"text-align: left\"></p>",
      "<img src=\"assets/images/b.png\" alt=\"b.png\" data-image-align=\"left\" "
      "style=\"margin-left: 0; margin-right: auto\"><p style=\"text-align: left\"></p>",
      "<img src=\"assets/images/c.png\" alt=\"c.png\"><p style=\"text-align: left\"></p>",
      "<p style=\"text-align: left\"><span data-font-family=\"EB Garamond\" style=\"font-family: "
      "EB Garamond\">font</span> <span data-comment-id=\"V1StGXR8_Z5jdHi6B-myT\" "
      "class=\"comment-highlight\">noted</span></p>",
      "<ol start=\"4\"><li><p style=\"text-align: left\">four</p></li><li><p style=\"text-align: "
      "left\">five</p><ul><li><p style=\"text-align: left\">nested</p></li></ul></li></ol><p "
      "style=\"text-align: left\"></p>",
      "<pre><code class=\"language-python\">def f():\n    return 1\n\n# done</code></pre><p "
      "style=\"text-align: left\"></p>",
      "<p style=\"text-align: left\">line<br>break</p><p style=\"text-align: left\"><br></p>",
      "<p style=\"text-align: left\"><a href=\"https://example.com/a?b=c&amp;d=e\" "
      "target=\"_blank\" rel=\"noopener noreferrer nofollow\">link</a></p>",
      "<blockquote><p style=\"text-align: left\">quoted</p></blockquote><p style=\"text-align: "
      "left\"></p>",
  };
  for (const char* html : fragments) {
    // On failure the message shows the fragment and then its stored Markdown, which tells whether
    // the writer lost something or the reader misread it.
    EXPECT_EQ(storedAndReopened(html), reopened(html)) << html << "\n--\n" << htmlToMarkdown(html);
  }
}

TEST(StorageForm, EmptyFragments) {
  EXPECT_EQ(htmlToMarkdown(""), "");
  // A lone unstyled empty paragraph is stored as nothing, the same as an empty fragment. The two
  // cannot be told apart afterwards, and opening either gives one empty left-aligned paragraph.
  EXPECT_EQ(htmlToMarkdown("<p></p>"), "");
  EXPECT_EQ(markdownToHtml(""), "");
  EXPECT_EQ(markdownToHtml("  \n\n"), "");
  // The editor's own empty document keeps its alignment.
  EXPECT_EQ(htmlToMarkdown("<p style=\"text-align: left\"></p>"),
            "<p style=\"text-align: left\"></p>");
  // Followed by other content, an empty paragraph does count, and it is spelled as a tag because
  // blank lines alone carry no paragraph. The blank line after the tag ends the raw HTML, so the x
  // is read as Markdown again.
  EXPECT_EQ(markdownToHtml("<p></p>\n\nx"), "<p></p><p>x</p>");
}

TEST(StorageForm, ThematicBreakReadsAsRuleThatTheEditorDrops) {
  // The blank line above the dashes matters: directly under a line of text they would turn that
  // text into a second-level heading, as the SetextHeadings case shows.
  EXPECT_EQ(markdownToHtml("a\n\n---\n\nb"), "<p>a</p><hr><p>b</p>");
  // A bare rule survives reading but not opening in the editor, so a document saved from there no
  // longer has it.
  EXPECT_EQ(writeHtml(toEditorForm(readMarkdown("a\n\n---\n\nb"))),
            "<p style=\"text-align: left\">a</p><p style=\"text-align: left\">b</p>");
}

TEST(StorageForm, MarkdownReaderFormsAreKept) {
  // The reader keeps its own forms: struck text is del rather than s, a fourth-level heading keeps
  // its level, and an image stays inside its paragraph with its title. Turning del into s and
  // lifting images out belongs to toEditorForm, so code that calls markdownToHtml directly must
  // accept these forms.
  EXPECT_EQ(
      markdownToHtml("# T\n\n#### Four\n\n~~gone~~ *i* **b**\n\n![alt](assets/images/x.png \"t\")"),
      "<h1>T</h1><h4>Four</h4><p><del>gone</del> <em>i</em> <strong>b</strong></p>"
      "<p><img src=\"assets/images/x.png\" alt=\"alt\" title=\"t\"></p>");
}

TEST(StorageForm, RawHtmlInMarkdownIsSanitised) {
  // Markdown links and embedded HTML end up under the same rules as parsed HTML. The script block
  // vanishes with its content, both javascript links shrink to their text, and the image loses its
  // handler but keeps its source and gains an empty alt.
  EXPECT_EQ(markdownToHtml("<script>alert(1)</script>\n\nHi <img src=x onerror=alert(1)> "
                           "[x](javascript:alert(1)) <a href=\"javascript:y\">y</a>"),
            "<p>Hi <img src=\"x\" alt=\"\"> x y</p>");
}

struct ReferenceExample {
  // Completes a GoogleTest name under the same limits as the name in HardCase.
  const char* name;
  const char* markdown;
  // Differs from the usual CommonMark rendering in a few regular ways. A soft line break becomes a
  // space, so "foo\nbaz" gives "foo baz". Items of a tight list still hold paragraphs, links carry
  // target and rel, and a link with a relative target leaves only its text, while an image keeps a
  // relative source.
  const char* html; // in this system's written forms
};

class ReferenceExamples : public ::testing::TestWithParam<ReferenceExample> {};

// Runs in one direction only, and nothing is written back to Markdown. Marks are stored per
// stretch of text, so "*foo **bar** baz*" gives three neighbouring runs, with strong outside em on
// the middle one. In ListItemBlocks the item's content starts at column four, so the line indented
// by eight spaces has four left over and becomes code, while the quote indented by four belongs to
// the item.
TEST_P(ReferenceExamples, ReadCorrectly) {
  EXPECT_EQ(markdownToHtml(GetParam().markdown), GetParam().html);
}

// CommonMark and GFM examples for the constructs the vocabulary holds.
INSTANTIATE_TEST_SUITE_P(
    CommonMark, ReferenceExamples,
    ::testing::Values(
        ReferenceExample{
            "AtxHeadings", "# foo\n## foo\n### foo\n#### foo\n##### foo\n###### foo",
            "<h1>foo</h1><h2>foo</h2><h3>foo</h3><h4>foo</h4><h5>foo</h5><h6>foo</h6>"},
        ReferenceExample{"SevenHashesIsText", "####### foo", "<p>####### foo</p>"},
        ReferenceExample{"ClosingHashes", "## foo ##", "<h2>foo</h2>"},
        ReferenceExample{"SetextHeadings", "Foo *bar*\n=========\n\nFoo\n---",
                         "<h1>Foo <em>bar</em></h1><h2>Foo</h2>"},
        ReferenceExample{"ThematicBreaks", "***\n---\n___", "<hr><hr><hr>"},
        ReferenceExample{"Emphasis", "*foo bar*", "<p><em>foo bar</em></p>"},
        ReferenceExample{"NotEmphasisAfterSpace", "a * foo bar*", "<p>a * foo bar*</p>"},
        ReferenceExample{"IntrawordStar", "foo*bar*", "<p>foo<em>bar</em></p>"},
        ReferenceExample{"NoIntrawordUnderscore", "foo_bar_", "<p>foo_bar_</p>"},
        ReferenceExample{"StrongEmphasis", "***strong emph***",
                         "<p><strong><em>strong emph</em></strong></p>"},
        ReferenceExample{"NestedEmphasis", "*foo **bar** baz*",
                         "<p><em>foo </em><strong><em>bar</em></strong><em> baz</em></p>"},
        ReferenceExample{"Strikethrough", "~~Hi~~ Hello, world!",
                         "<p><del>Hi</del> Hello, world!</p>"},
        ReferenceExample{"CodeSpans", "`` foo ` bar ``", "<p><code>foo ` bar</code></p>"},
        ReferenceExample{"CodeSpanBeatsEmphasis", "*foo`*`", "<p>*foo<code>*</code></p>"},
        ReferenceExample{"BackslashEscapes", "\\*not emphasized*\n\\[not a link](/foo)",
                         "<p>*not emphasized* [not a link](/foo)</p>"},
        ReferenceExample{"EntityReferences", "&nbsp; &amp; &copy; &#35; &#x22;",
                         "<p>&nbsp; &amp; \xC2\xA9 # \"</p>"},
        ReferenceExample{"HardBreaks", "foo  \nbar\\\nbaz", "<p>foo<br>bar<br>baz</p>"},
        ReferenceExample{"SoftBreak", "foo\nbaz", "<p>foo baz</p>"},
        ReferenceExample{"InlineLink", "[link](https://x.io \"title\")",
                         "<p><a href=\"https://x.io\" target=\"_blank\" rel=\"noopener noreferrer "
                         "nofollow\" title=\"title\">link</a></p>"},
        ReferenceExample{"ReferenceLink", "[foo][bar]\n\n[bar]: https://x.io \"t\"",
                         "<p><a href=\"https://x.io\" target=\"_blank\" rel=\"noopener noreferrer "
                         "nofollow\" title=\"t\">foo</a></p>"},
        ReferenceExample{"RelativeLinkKeepsText", "[link](/uri)", "<p>link</p>"},
        ReferenceExample{
            "ExtendedAutolink", "Visit www.commonmark.org/help for more.",
            "<p>Visit <a href=\"http://www.commonmark.org/help\" target=\"_blank\" rel=\"noopener "
            "noreferrer nofollow\">www.commonmark.org/help</a> for more.</p>"},
        ReferenceExample{"Image", "![foo](/url \"title\")",
                         "<p><img src=\"/url\" alt=\"foo\" title=\"title\"></p>"},
        ReferenceExample{"BlockQuote", "> # Foo\n> bar\n> baz",
                         "<blockquote><h1>Foo</h1><p>bar baz</p></blockquote>"},
        ReferenceExample{"LazyContinuation", "> bar\nbaz\n> foo",
                         "<blockquote><p>bar baz foo</p></blockquote>"},
        ReferenceExample{
            "BulletLists", "- foo\n- bar\n+ baz",
            "<ul><li><p>foo</p></li><li><p>bar</p></li></ul><ul><li><p>baz</p></li></ul>"},
        ReferenceExample{"OrderedStart", "3. foo\n4. bar",
                         "<ol start=\"3\"><li><p>foo</p></li><li><p>bar</p></li></ol>"},
        ReferenceExample{
            "ListItemBlocks",
            "1.  A paragraph\n    with two lines.\n\n        indented code\n\n    > A block quote.",
            "<ol><li><p>A paragraph with two lines.</p><pre><code>indented "
            "code</code></pre><blockquote><p>A block quote.</p></blockquote></li></ol>"},
        ReferenceExample{
            "FencedCode", "```ruby\ndef foo(x)\n  return 3\nend\n```",
            "<pre><code class=\"language-ruby\">def foo(x)\n  return 3\nend</code></pre>"},
        ReferenceExample{"IndentedCode", "    a simple\n      indented code block",
                         "<pre><code>a simple\n  indented code block</code></pre>"},
        ReferenceExample{"HtmlBlock", "<div>\n*hello*\n</div>", "<p>*hello*</p>"},
        ReferenceExample{"InlineHtml", "foo <u>bar</u> <span data-comment-id=\"c1\">baz</span>",
                         "<p>foo <u>bar</u> <span data-comment-id=\"c1\" "
                         "class=\"comment-highlight\">baz</span></p>"},
        ReferenceExample{"TableFlattensToText", "| a | b |\n| --- | --- |\n| c | d |",
                         "<p>a</p><p>b</p><p>c</p><p>d</p>"}),
    [](const auto& info) { return info.param.name; });

} // namespace
} // namespace folio::content
