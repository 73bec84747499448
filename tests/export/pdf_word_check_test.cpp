// The PDF side of the export check: the page texts the compiler returns find the same loss a
// PDF reader finds, and characters no face sets are named with their chapter.

#include "../typeset/pdf_tools.h"
#include "typst_test_support.h"

#include "export/book_words.h"
#include "export/pdf_export.h"
#include "export/typst_generator.h"
#include "export/word_check.h"
#include "typeset/typeset.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace folio::exporting {
namespace {

// Runs while globals are initialised, before any test body; nothing reads the flag, so it is
// marked maybe_unused, and the setenv inside the lambda is what counts. The last argument, 0,
// keeps a value already set in the environment.
[[maybe_unused]] const bool kShippedFontsFound = [] {
  ::setenv("FOLIOFORGE_FONTS_DIR", FOLIO_BUILD_DIR "/bin/resources/fonts", 0);
  return true;
}();

using testing::book;
using testing::chapter;
using testing::scene;

/// A letter of about three pages of the smallest trim, each word numbered so a loss shows
/// which words went.
std::string longLetter() {
  std::string html = "<p>The letter came on Tuesday.</p><blockquote>";
  // Counts on across paragraphs: 12 paragraphs of 90 words give letterword1 to letterword1080,
  // with no number used twice.
  int word = 0;
  for (int paragraph = 0; paragraph < 12; ++paragraph) {
    html += "<p>";
    for (int i = 0; i < 90; ++i)
      html += "letterword" + std::to_string(++word) + " ";
    html += "</p>";
  }
  html += "</blockquote><p>She folded it away.</p>";
  return html;
}

// The newline after a page keeps its last word apart from the first word of the next page; without
// it the two would run together.
std::string joined(const std::vector<std::string>& pages) {
  std::string text;
  for (const std::string& page : pages)
    text += page + "\n";
  return text;
}

// Compiles one document and checks the book's words against two readings of it, the compiler's
// page texts and the text taken from the finished PDF. The compile itself succeeds although words
// are lost, so the loss shows in the word check alone.
TEST(PdfWordCheck, OldUnbreakableQuotationFailsWherePdftotextShowsTheLoss) {
  BookData b = book({chapter("c1", "Chapter 1", "Letters", {scene(longLetter())})});
  b.trimSize = "5x8";
  std::string document = generateTypstDocument(b);
  const std::string unbreakable = "#show quote: set block(breakable: false)\n";
  if (document.find(unbreakable) == std::string::npos) {
    // The generator no longer writes it: put the old rule back in front of the first quotation.
    const std::size_t at = document.find("#quote[");
    // Stops here if the generator wrote no quotation, because insert throws std::out_of_range when
    // given npos.
    ASSERT_NE(at, std::string::npos);
    document.insert(at, unbreakable);
  }
  const Result<folio::typeset::CompiledPdf> compiled =
      typeset::compilePdf(document, {}, typeset::CompileOptions{.pageText = true});
  ASSERT_TRUE(compiled.ok()) << compiled.error().message;

  const std::vector<WordUnit> units = bookWords(b);
  const WordCheck fromPages = checkWords(units, joined(compiled.value().pageTexts));
  const WordCheck fromReader = checkWords(units, typeset::testing::pdfText(compiled.value().pdf));
  // Both checks must report a loss before losses.front() is read below, since front() on an empty
  // container is undefined; ASSERT ends the test where EXPECT would carry on.
  ASSERT_FALSE(fromPages.complete());
  ASSERT_FALSE(fromReader.complete());
  EXPECT_EQ(fromPages.missing, fromReader.missing);
  EXPECT_EQ(fromPages.losses.front().unit, "Chapter 1: Letters");
  EXPECT_EQ(fromPages.losses.front().words, fromReader.losses.front().words);
  // With position 0, rfind can match at the very start only, so a result of 0 means the text
  // begins with the prefix.
  EXPECT_EQ(fromPages.losses.front().words.rfind("letterword", 0), 0u)
      << fromPages.losses.front().words;
  EXPECT_EQ(describeWordCheck(fromPages, "PDF").rfind("The PDF is missing ", 0), 0u);
}

TEST(PdfWordCheck, BreakableQuotationKeepsEveryWord) {
  BookData b = book({chapter("c1", "Chapter 1", "Letters", {scene(longLetter())})});
  b.trimSize = "5x8";
  std::string document = generateTypstDocument(b);
  // Whatever else the generator writes for quotations, a breakable one must lose nothing.
  const std::string unbreakable = "#show quote: set block(breakable: false)\n";
  if (const std::size_t at = document.find(unbreakable); at != std::string::npos)
    document.erase(at, unbreakable.size());
  const Result<folio::typeset::CompiledPdf> compiled =
      typeset::compilePdf(document, {}, typeset::CompileOptions{.pageText = true});
  ASSERT_TRUE(compiled.ok()) << compiled.error().message;
  const WordCheck check = checkWords(bookWords(b), joined(compiled.value().pageTexts));
  EXPECT_TRUE(check.complete()) << describeWordCheck(check, "PDF") << "\n"
                                << (check.losses.empty() ? "" : check.losses.front().context);
  // More than three pages shows that the letter really ran across page breaks, the place where an
  // unbreakable block loses words.
  EXPECT_GT(compiled.value().pageTexts.size(), 3u);
}

// U+0F00 stands in chapters 2 and 3 and U+0F04 in chapter 3 alone, so asking for both must name
// chapter 3 once and leave chapter 1 out.
TEST(PdfWordCheck, CharactersNoFaceSetsBecomeOneWarningNamingTheirChapters) {
  const BookData b =
      book({chapter("c1", "Chapter 1", "Plain", {scene("<p>Only Latin.</p>")}),
            chapter("c2", "Chapter 2", "Prayer", {scene("<p>Om \u0F00 mani.</p>")}),
            chapter("c3", "Chapter 3", "Marks", {scene("<p>\u0F04 and \u0F00</p>")})});
  EXPECT_EQ(missingCharactersWarning(b, "\u0F00\u0F04"),
            "No font has the characters \"\u0F00\", \"\u0F04\", so the PDF shows boxes in their "
            "place (in \"Chapter 2: Prayer\", \"Chapter 3: Marks\").");
  EXPECT_EQ(missingCharactersWarning(b, "\u0F04"),
            "No font has the character \"\u0F04\", so the PDF shows a box in its place (in "
            "\"Chapter 3: Marks\").");
  EXPECT_EQ(missingCharactersWarning(b, ""), "");

  const typeset::testing::TempFile out("", ".pdf");
  const Result<WrittenPdf> exported = exportPdf(b, out.path());
  ASSERT_TRUE(exported.ok()) << exported.error().message;
  // Asserted first because warnings[0] on an empty vector is undefined. The text equals that of
  // the direct call above, so the export must have found the same two characters itself.
  ASSERT_EQ(exported.value().warnings.size(), 1u);
  EXPECT_EQ(exported.value().warnings[0],
            "No font has the characters \"\u0F00\", \"\u0F04\", so the PDF shows boxes in their "
            "place (in \"Chapter 2: Prayer\", \"Chapter 3: Marks\").");
}

} // namespace
} // namespace folio::exporting
