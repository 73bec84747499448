/*
 * Checks what parseHtml keeps of arbitrary HTML by writing the resulting document back out and
 * comparing strings. A table of small cases fixes the canonical form of each construct, and the
 * tests after it cover hostile markup, broken UTF-8, extreme nesting and large input. Since reader
 * and writer run together in most tests, a failure there may come from either side. The nesting
 * cap and the link target check are also called directly, without building a document.
 */
#include "content/html_parser.h"
#include "content/html_writer.h"

#include <gtest/gtest.h>

#include <string>

namespace folio::content {
namespace {

// The document between the two calls holds only what the vocabulary can express, so whatever
// parseHtml drops is absent from the result.
std::string canonical(std::string_view html) { return writeHtml(parseHtml(html)); }

struct Case {
  // Becomes the suffix of the generated test's name, so GoogleTest needs it to be unique in the
  // table and made of letters, digits or underscores.
  const char* name;
  const char* input;
  // Compared byte for byte. Marks come out in one fixed nesting order whatever the input used:
  // strong inside a link inside em is written as link, strong, em.
  const char* expected;
};

class ReaderForms : public ::testing::TestWithParam<Case> {};

// A case whose input equals its expected text, such as UnstyledParagraphKept, shows that the form
// is already canonical. The others show a form being translated, as b becomes strong, or given up
// while its text stays, as with a table whose cells become paragraphs.
TEST_P(ReaderForms, ReadIntoTheVocabulary) {
  EXPECT_EQ(canonical(GetParam().input), GetParam().expected);
}

// What each accepted form becomes; the written forms come back unchanged.
INSTANTIATE_TEST_SUITE_P(
    Content, ReaderForms,
    ::testing::Values(
        Case{"EditorParagraph", "<p style=\"text-align: left\">a</p>",
             "<p style=\"text-align: left\">a</p>"},
        Case{"UnstyledParagraphKept", "<p>a</p>", "<p>a</p>"},
        Case{"AlignmentWithoutSpaces", "<p style=\"TEXT-ALIGN:Center\">a</p>",
             "<p style=\"text-align: center\">a</p>"},
        Case{"JustifyIsNotAnAlignment", "<p style=\"text-align: justify\">a</p>", "<p>a</p>"},
        Case{"HeadingLevels", "<h1>a</h1><h3 style=\"text-align: right\">b</h3><h5>c</h5>",
             "<h1>a</h1><h3 style=\"text-align: right\">b</h3><h5>c</h5>"},
        Case{"BoldItalicStrikeReaderForms", "<p><b>a</b><i>b</i><strike>c</strike><del>d</del></p>",
             "<p><strong>a</strong><em>b</em><s>c</s><del>d</del></p>"},
        Case{"MarksFromStyles",
             "<p><span style=\"font-weight: 700; font-style: italic; text-decoration: underline "
             "line-through\">a</span></p>",
             "<p><strong><em><u><s>a</s></u></em></strong></p>"},
        Case{"PastedBoldNormalIsNotBold", "<b style=\"font-weight:normal\"><p>a</p></b>",
             "<p>a</p>"},
        Case{"FontFamilyFromStyle",
             "<p><span style=\"font-family: 'EB Garamond', serif\">a</span></p>",
             "<p><span data-font-family=\"EB Garamond\" style=\"font-family: EB "
             "Garamond\">a</span></p>"},
        Case{"FontFamilyThatCouldEscapeTheStyle",
             "<p><span data-font-family=\"x;background:url(http://e)\">a</span></p>", "<p>a</p>"},
        Case{"CommentSpan",
             "<p><span data-comment-id=\"AbC_-1\">a</span><span "
             "data-comment-id=\"AbC_-1\"><em>b</em></span></p>",
             "<p><span data-comment-id=\"AbC_-1\" "
             "class=\"comment-highlight\">a<em>b</em></span></p>"},
        Case{"MarksNestInOneOrder",
             "<p><em><a href=\"https://x.io\"><strong>a</strong></a></em></p>",
             "<p><a href=\"https://x.io\" target=\"_blank\" rel=\"noopener noreferrer "
             "nofollow\"><strong><em>a</em></strong></a></p>"},
        Case{"OrnamentBlock",
             "<div class=\"ornament-block x\" data-ornament-id=\"fleuron\" "
             "data-ornament-size=\"1.50\" data-ornament-align=\"left\"><p>ignored</p></div>",
             "<div class=\"ornament-block\" data-ornament-id=\"fleuron\" "
             "data-ornament-size=\"1.5\" data-ornament-align=\"left\"></div>"},
        Case{"OrnamentWithoutIdIsNoOrnament", "<div class=\"ornament-block\">text</div>",
             "<p>text</p>"},
        Case{
            "OrnamentBadSizeReadsAsOne",
            "<div class=\"ornament-block\" data-ornament-id=\"o\" "
            "data-ornament-size=\"big\"></div>",
            "<div class=\"ornament-block\" data-ornament-id=\"o\" data-ornament-size=\"1\"></div>"},
        Case{"InlineOrnament",
             "<p>a <span class=\"ornament-inline\" data-ornament-id=\"star\" "
             "data-ornament-size=\"0.75\"></span> b</p>",
             "<p>a <span class=\"ornament-inline\" data-ornament-id=\"star\" "
             "data-ornament-size=\"0.75\"></span> b</p>"},
        Case{"ImageWidthZeroReadsAsFull",
             "<img src=\"assets/images/a.png\" alt=\"a\" data-width-percent=\"0\">",
             "<img src=\"assets/images/a.png\" alt=\"a\">"},
        Case{"ImageWidthAndAlign",
             "<img src=\"assets/images/a.png\" alt=\"a\" data-width-percent=\"40\" "
             "data-image-align=\"left\">",
             "<img src=\"assets/images/a.png\" alt=\"a\" data-width-percent=\"40\" "
             "data-image-align=\"left\" style=\"width: 40%; margin-left: 0; margin-right: auto\">"},
        Case{"MarkdownImageStaysInItsParagraph",
             "<p><img src=\"a.png\" alt=\"x\" title=\"t\" /></p>",
             "<p><img src=\"a.png\" alt=\"x\" title=\"t\"></p>"},
        Case{"DataUrlImageDropped", "<p>a<img src=\"data:image/png;base64,AAAA\">b</p>",
             "<p>ab</p>"},
        Case{"SceneBreakForms", "<p>a</p><hr><hr class=\"scene-break\"/><HR CLASS=\"x\">",
             "<p>a</p><hr><hr class=\"scene-break\"><hr>"},
        Case{"ListsAndStart",
             "<ol start=\"3\" type=\"a\"><li>a</li><li><p>b</p><ul><li>c</li></ul></li></ol>",
             "<ol start=\"3\" "
             "type=\"a\"><li><p>a</p></li><li><p>b</p><ul><li><p>c</p></li></ul></li></ol>"},
        Case{"StrayListItemsGetAList", "<li>a</li><li>b</li>",
             "<ul><li><p>a</p></li><li><p>b</p></li></ul>"},
        Case{"CodeBlockKeepsWhitespace",
             "<pre><code class=\"language-js\">a  b\n\n  c\n</code></pre>",
             "<pre><code class=\"language-js\">a  b\n\n  c</code></pre>"},
        Case{"WhitespaceCollapses", "<p>\n  a \t\n b  <br>  c </p>", "<p>a b<br>c</p>"},
        Case{"EntitiesDecodedAndRewritten", "<p>&copy; &lt;b&gt; &amp;amp; &nbsp;&quot;</p>",
             "<p>\xC2\xA9 &lt;b&gt; &amp;amp; &nbsp;\"</p>"},
        Case{"UnknownElementsKeepText",
             "<p>a <sup>2</sup> "
             "<custom-tag>b</custom-tag></p><section><div>c</div><table><tr><td>d</td><td>e</td></"
             "tr></table></section>",
             "<p>a 2 b</p><p>c</p><p>d</p><p>e</p>"},
        Case{"StrayTextBecomesAParagraph", "a <b>b</b><p>c</p>d",
             "<p>a <strong>b</strong></p><p>c</p><p>d</p>"},
        Case{"EmptyInputs", "   ", ""}),
    [](const auto& info) { return info.param.name; });

TEST(Sanitiser, DropsScriptsEventsAndUnsafeTargets) {
  // The second link hides its scheme behind a leading space, mixed case and an encoded tab, so the
  // target has to be judged after entities are decoded. Script, style, iframe and svg go with
  // their content, while a refused link loses only its tag.
  const std::string out = canonical(
      "<p onclick=\"steal()\" style=\"text-align:center\">Hi<script>alert(1)</script></p>"
      "<style>p{}</style><iframe src=\"https://evil\"></iframe><svg><text>svg</text></svg>"
      "<p><a href=\"javascript:alert(1)\">js</a> <a href=\" JaVa&#x09;ScRiPt:alert(1)\">tab</a>"
      " <a href=\"data:text/html,x\">data</a> <a href=\"/relative\">rel</a>"
      " <a href=\"https://ok.io\" onmouseover=\"x()\">ok</a> <a href=\"MAILTO:a@b.co\">mail</a></p>"
      "<img src=\"x\" onerror=\"alert(1)\"><img src=\"javascript:alert(1)\">");
  // A relative source is accepted for an image, as "x" is here, though "/relative" is refused as a
  // link target. The accepted mailto link keeps its original capitals, since the scheme is matched
  // without regard to case but not rewritten.
  EXPECT_EQ(out, "<p style=\"text-align: center\">Hi</p>"
                 "<p>js tab data rel <a href=\"https://ok.io\" target=\"_blank\" "
                 "rel=\"noopener noreferrer nofollow\">ok</a> <a href=\"MAILTO:a@b.co\" "
                 "target=\"_blank\" rel=\"noopener noreferrer nofollow\">mail</a></p>"
                 "<img src=\"x\" alt=\"\">");
  // Broader than the exact comparison above: neither word may appear anywhere, so a failure here
  // tells a leak of active markup from a mere change in formatting.
  EXPECT_EQ(out.find("script"), std::string::npos);
  EXPECT_EQ(out.find("onerror"), std::string::npos);
}

TEST(Sanitiser, ReplacesInvalidUtf8) {
  const std::string out = canonical(std::string("<p>a\xFF"
                                                "b\xC3(c\xED\xA0\x80</p>",
                                                16));
  // Each bad byte that starts no valid sequence gives one U+FFFD. The byte C3 is replaced alone
  // and the bracket after it survives, while ED A0 80, an encoded surrogate, gives three
  // replacements because none of its bytes can join a valid character.
  EXPECT_EQ(out, "<p>a\xEF\xBF\xBD"
                 "b\xEF\xBF\xBD(c\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD</p>");
  // The HTML5 rules drop a NUL character in text.
  EXPECT_EQ(canonical(std::string("<p>a\0b</p>", 10)), "<p>ab</p>");
}

TEST(Sanitiser, SurvivesDeepNesting) {
  // None of the tags is closed, so up to three elements open per repeat: the table entry asks for
  // 300,000 levels. Code that recursed once per level could exhaust the stack while reading or
  // writing, or while destroying the document at the end of each round.
  for (const char* open : {"<div>", "<b>", "<blockquote>", "<ul><li>", "<span><p>",
                           "<table><tr><td>", "<a href=\"https://x.io\">"}) {
    std::string html;
    for (int i = 0; i < 100'000; ++i)
      html += open;
    html += "deep";
    const Document doc = parseHtml(html);
    // Structure may be lost at this depth, but the text must not be.
    EXPECT_NE(writeHtml(doc).find("deep"), std::string::npos) << open;
  }
}

TEST(Sanitiser, CapsNestingBeforeTheHtmlParser) {
  std::string html;
  for (int i = 0; i < 500; ++i)
    html += "<blockquote>";
  html += "x";
  // The result holds a value only when something had to be cut, so that must be asserted before it
  // is dereferenced.
  const auto capped = capNestingDepth(html, 200);
  ASSERT_TRUE(capped.has_value());
  std::string expected;
  for (int i = 0; i < 200; ++i)
    expected += "<blockquote>";
  // The first 200 openings stay, the other 300 are left out, and the text after them is kept.
  EXPECT_EQ(*capped, expected + "x");
  // Ordinary documents with long flat lists are left alone.
  std::string list = "<ul>";
  // Each new li implicitly closes the one before it, so the depth stays at two although 1,000 tags
  // are never closed. A cap that merely counted unclosed tags would wrongly cut this list at 200.
  for (int i = 0; i < 1000; ++i)
    list += "<li>item";
  EXPECT_FALSE(capNestingDepth(list, 200).has_value());
}

TEST(Sanitiser, ReadsTenMegabytesOfText) {
  std::string html = "<p>";
  html.reserve(10'500'000);
  // Each repeat adds 19 bytes, so the loop runs 526,316 times and stops just past ten million
  // bytes, within the reserved space. Every repeat holds a plain and an emphasised word, which
  // puts the child count above the 500,000 expected below.
  while (html.size() < 10'000'000)
    html += "word <em>word</em> ";
  html += "</p>";
  const Document doc = parseHtml(html);
  // Must be an ASSERT, because the next line indexes the first block.
  ASSERT_EQ(doc.blocks.size(), 1u);
  EXPECT_GT(doc.blocks[0].children.size(), 500'000u);
}

TEST(LinkTargets, OnlyHttpHttpsAndMailto) {
  // The target needs one of three schemes, matched without regard to case. Fragments and relative
  // paths have no scheme and are refused as well, so links inside a book keep only their text.
  EXPECT_TRUE(isAllowedLinkTarget("https://x.io"));
  EXPECT_TRUE(isAllowedLinkTarget("HTTP://x.io"));
  EXPECT_TRUE(isAllowedLinkTarget("mailto:a@b.co"));
  EXPECT_FALSE(isAllowedLinkTarget("javascript:alert(1)"));
  EXPECT_FALSE(isAllowedLinkTarget("file:///etc/passwd"));
  EXPECT_FALSE(isAllowedLinkTarget("ftp://x.io"));
  EXPECT_FALSE(isAllowedLinkTarget("#anchor"));
  EXPECT_FALSE(isAllowedLinkTarget("chapter2.html"));
}

} // namespace
} // namespace folio::content
