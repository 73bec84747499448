// What the compiler reports about the laid-out pages: each page's visible text (only what lies
// on the page and inside every clip) and the characters no face sets.

#include "typeset/typeset.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace folio::typeset {
namespace {

// Compiles small Typst documents in memory and checks the page texts and missing characters that
// come back with the PDF. Most tests go through withText, which puts a shared page setup before
// the body and turns page text on; two call compilePdf directly to see the result without that
// option. The font directory is set by this initialiser, which runs before main and so before any
// test compiles. The final 0 keeps a value already in the environment.
[[maybe_unused]] const bool kShippedFontsFound = [] {
  ::setenv("FOLIOFORGE_FONTS_DIR", FOLIO_BUILD_DIR "/bin/resources/fonts", 0);
  return true;
}();

// Leaves a text area of 160pt by 120pt, small enough for a short body to overflow it. The closing
// newline makes the body start on its own line.
const char* kSmallPage = "#set page(width: 200pt, height: 160pt, margin: 20pt)\n"
                         "#set text(font: \"TeX Gyre Termes\", size: 10pt)\n";

Result<folio::typeset::CompiledPdf> withText(const std::string& body) {
  return compilePdf(std::string(kSmallPage) + body, {}, CompileOptions{.pageText = true});
}

bool has(const std::string& text, const std::string& word) {
  return text.find(word) != std::string::npos;
}

TEST(PageText, EachPageInReadingOrderWithLineBreaks) {
  const Result<folio::typeset::CompiledPdf> result =
      withText("First page words.\n\nA second paragraph.\n#pagebreak()\nLast page.");
  // Ends the test here on failure, so value() is not reached without a result.
  ASSERT_TRUE(result.ok()) << result.error().message;
  ASSERT_EQ(result.value().pageTexts.size(), 2u);
  // The blank line between paragraphs comes back as a single line break, with none at the end of
  // the page.
  EXPECT_EQ(result.value().pageTexts[0], "First page words.\nA second paragraph.");
  EXPECT_EQ(result.value().pageTexts[1], "Last page.");
  EXPECT_TRUE(result.value().missingCharacters.empty());
}

TEST(PageText, OnlyAskedForWhenWanted) {
  const Result<folio::typeset::CompiledPdf> result =
      compilePdf(std::string(kSmallPage) + "Words.", {});
  ASSERT_TRUE(result.ok()) << result.error().message;
  EXPECT_TRUE(result.value().pageTexts.empty());
  EXPECT_FALSE(result.value().pdf.empty());
}

TEST(PageText, TextRunningOffAnUnbreakableBlockIsNotOnThePage) {
  std::string body = "#block(breakable: false)[";
  // Gives about 850 characters, far more than the text area holds at 10pt.
  for (int i = 0; i < 120; ++i)
    body += "word" + std::to_string(i) + " ";
  body += "]";
  const Result<folio::typeset::CompiledPdf> result = withText(body);
  ASSERT_TRUE(result.ok()) << result.error().message;
  // The block cannot split, so its overflow makes no second page.
  ASSERT_EQ(result.value().pageTexts.size(), 1u);
  EXPECT_TRUE(has(result.value().pageTexts[0], "word0 "));
  EXPECT_FALSE(has(result.value().pageTexts[0], "word119"));
}

TEST(PageText, ClippedTextIsNotVisible) {
  // The box is one line high, so words that wrap to its second line fall outside the clip.
  const Result<folio::typeset::CompiledPdf> result = withText(
      "Before. #box(width: 60pt, height: 11pt, clip: true)[shown words hidden beyond] After.");
  ASSERT_TRUE(result.ok()) << result.error().message;
  ASSERT_EQ(result.value().pageTexts.size(), 1u);
  EXPECT_TRUE(has(result.value().pageTexts[0], "shown")) << result.value().pageTexts[0];
  EXPECT_FALSE(has(result.value().pageTexts[0], "beyond")) << result.value().pageTexts[0];
  // Text after the box shows that the clip ends with it.
  EXPECT_TRUE(has(result.value().pageTexts[0], "After.")) << result.value().pageTexts[0];
}

TEST(PageText, TransformedGroupsKeepTheirText) {
  const Result<folio::typeset::CompiledPdf> result =
      withText("#scale(x: 150%)[Scaled words]\n\n#move(dx: 10pt)[Moved words]\n\n"
               "#rotate(90deg, reflow: true)[Turned]");
  ASSERT_TRUE(result.ok()) << result.error().message;
  ASSERT_EQ(result.value().pageTexts.size(), 1u);
  for (const char* word : {"Scaled words", "Moved words", "Turned"})
    EXPECT_TRUE(has(result.value().pageTexts[0], word))
        << word << " in " << result.value().pageTexts[0];
}

TEST(PageText, MovedOffThePageIsNotVisible) {
  // The page is 200pt wide, so a 400pt shift lands past its right edge.
  const Result<folio::typeset::CompiledPdf> result =
      withText("On the page. #place(dx: 400pt)[Off the page]");
  ASSERT_TRUE(result.ok()) << result.error().message;
  EXPECT_TRUE(has(result.value().pageTexts[0], "On the page."));
  EXPECT_FALSE(has(result.value().pageTexts[0], "Off")) << result.value().pageTexts[0];
}

TEST(PageText, CharactersNoFaceSetsAreReportedOnce) {
  // Tibetan: no shipped face covers it, so it is set with the missing glyph.
  const Result<folio::typeset::CompiledPdf> result =
      compilePdf(std::string(kSmallPage) + "Om \u0F00 and \u0F00 again, \u0F04 too.", {});
  ASSERT_TRUE(result.ok()) << result.error().message;
  // U+0F00 occurs twice in the body but is listed once, and the report comes without asking for
  // page text.
  EXPECT_EQ(result.value().missingCharacters, "\u0F00\u0F04");
}

} // namespace
} // namespace folio::typeset
