/*
 * Writes several variants of one short book as EPUB files and has the external epubcheck program
 * judge each. variants() starts every book from a fresh shortBook() and pairs it with a name, so a
 * setting of one variant can't leak into the next. The test takes each pair through writeEpub and
 * runEpubcheck; the name serves as file name, as label in failure messages and as the switch for
 * the cover picture. Without epubcheck on the machine the test is skipped, not failed.
 */
#include "epub_test_support.h"

#include <gtest/gtest.h>

namespace folio::exporting {
namespace {

using namespace testing;

// The smallest valid GIF (1×1, transparent).
const unsigned char kTinyGifBytes[] = {
    0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00,
    0x00, 0xff, 0xff, 0xff, 0x21, 0xf9, 0x04, 0x01, 0x00, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x00,
    0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3b};
// The length is passed because the bytes contain zeros; built from the pointer alone, the string
// would end at the first one.
const std::string kTinyGif(reinterpret_cast<const char*>(kTinyGifBytes), sizeof kTinyGifBytes);

/// The short book with one template setting changed at a time.
std::vector<std::pair<std::string, BookData>> variants() {
  std::vector<std::pair<std::string, BookData>> out;
  out.emplace_back("plain", shortBook());

  BookData headings = shortBook();
  // The loop takes references, so the changes land in the chapters of this copy of the book.
  for (auto& c : headings.chapters) {
    c.headingLayout = "stacked";
    c.headingTitlePage = "recto";
    c.subtitle = "A subtitle & more";
  }
  headings.styles["chapter_title"] =
      ResolvedStyle(Json{{"alignment", {{"textAlign", "right"}}},
                         {"ornamentation", {{"ornamentHorizontalAlignment", "right"}}}});
  out.emplace_back("headings", headings);

  BookData ornaments = shortBook();
  const std::string svg =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"12\" viewBox=\"0 0 24 12\">"
      "<path d=\"M0 6H24\" stroke=\"currentColor\"/></svg>";
  // The three entries cover the three kinds of ornament: drawn markup carried as data, a text
  // glyph without data, and picture bytes with their extension.
  ornaments.ornamentLibrary.emplace("vine", OrnamentData{"svg", "", "vine", 1.0, svg, "svg"});
  ornaments.ornamentLibrary.emplace(
      "star", OrnamentData{"unicode", "\xE2\x9C\xA6", "\xE2\x9C\xA6", 1.0, std::nullopt, ""});
  ornaments.ornamentLibrary.emplace(
      "stamp", OrnamentData{"image", "assets/ornaments/stamp.gif", "stamp", 1.0, kTinyGif, "gif"});
  ornaments.styles["chapter_title"] = ResolvedStyle(Json{{"ornamentation",
                                                          {{"ornamentAbove", "vine"},
                                                           {"ornamentBelow", "stamp"},
                                                           {"ornamentLeft", "star"},
                                                           {"ornamentRight", "star"},
                                                           {"ornamentRightFlipH", true}}}});
  ornaments.styles["scene_break"] = ResolvedStyle(Json{{"ornamentation", {{"ornament", "vine"}}}});
  ornaments.styles["dedication"] =
      ResolvedStyle(Json{{"ornamentation", {{"cornerOrnament", "star"}}}});
  // This replaces the single scene of the second chapter, so placed ornaments are checked in
  // running text as well as those that come from styles.
  ornaments.chapters[1].scenes[0] =
      scene("<p>An inline <span class=\"ornament-inline\" data-ornament-id=\"vine\" "
            "data-ornament-size=\"1.5\"></span> vine.</p>"
            "<div class=\"ornament-block\" data-ornament-id=\"stamp\"></div>");
  out.emplace_back("ornaments", ornaments);

  BookData dropCaps = shortBook();
  dropCaps.styles["first_paragraph"] = ResolvedStyle(Json{{"openingScene",
                                                           {{"dropCapEnabled", true},
                                                            {"textTransformType", "smallCaps"},
                                                            {"indentSuppression", true}}}});
  out.emplace_back("dropcaps", dropCaps);

  BookData headers = shortBook();
  headers.chapters[0].scenes[0].header.number = 1;
  headers.chapters[0].scenes[1].header.number = 2;
  // The angle brackets have to be escaped on the way out; written raw, "<dawn>" would read as an
  // unclosed element and the page would not parse.
  headers.chapters[0].scenes[1].header.lines.push_back(
      {model::HeaderField::Date, "May 3rd <dawn>"});
  out.emplace_back("sceneheaders", headers);

  BookData matter = shortBook();
  // Inserted at the front, so this title page precedes the dedication that shortBook() already
  // holds.
  matter.frontMatter.insert(
      matter.frontMatter.begin(),
      section("t", "Title Page", "title-page",
              "<p>The Lantern Road</p><p>by Ryan Howard</p><p>Second edition</p>"));
  matter.frontMatter.push_back(
      section("cp", "Copyright", "copyright", "<p>&copy; 2026. All rights reserved.</p>"));
  matter.frontMatter.push_back(
      section("ep", "Epigraph", "epigraph",
              "<blockquote><p>Roads go on.</p><p>\xE2\x80\x93 Someone</p></blockquote>"));
  matter.backMatter.push_back(
      section("ack", "Acknowledgments", "acknowledgments", "<ul><li><p>Thanks</p></li></ul>"));
  matter.subtitle.clear();
  out.emplace_back("matter", matter);

  BookData cover = shortBook();
  // The book equals the plain one. The picture belongs to EpubOptions, not to BookData, so the
  // test adds it when it meets this name; renaming one without the other drops the cover from the
  // check.
  out.emplace_back("cover", cover);

  BookData parts = shortBook();
  parts.chapters.insert(parts.chapters.begin(),
                        chapter("pro", "Prologue", "", {scene("<p>Before.</p>")}));
  // The prologue inserted above moves the others up by one: index 1 is now Chapter 1 and index 2
  // is Chapter 2. The prologue itself stays outside any part.
  parts.chapters[1].partId = "p1";
  parts.chapters[2].partId = "p2";
  parts.parts = {PartData{"p1", "Part One: Sea", "Part One", "Sea", "stacked", ""},
                 PartData{"p2", "Part Two", "Part Two", "", "inline", ":"}};
  out.emplace_back("parts", parts);
  return out;
}

// The smallest valid PNG (1×1, grey).
const unsigned char kTinyPngBytes[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48,
    0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x00, 0x00, 0x00,
    0x00, 0x3a, 0x7e, 0x9b, 0x55, 0x00, 0x00, 0x00, 0x0a, 0x49, 0x44, 0x41, 0x54, 0x78,
    0x9c, 0x63, 0x68, 0x00, 0x00, 0x00, 0x82, 0x00, 0x81, 0x77, 0xcd, 0x72, 0xb6, 0x00,
    0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
const std::string kTinyPng(reinterpret_cast<const char*>(kTinyPngBytes), sizeof kTinyPngBytes);

TEST(EpubCheck, VariantsOfTheShortBookPassWithoutErrorsOrWarnings) {
  for (auto& [name, book] : variants()) {
    // Made anew in each round, so the cover set for one variant does not carry over to the next.
    EpubOptions options = fixedOptions();
    if (name == "cover")
      options.coverPng = kTinyPng;
    const Result<EpubBook> built = writeEpub(book, options);
    ASSERT_TRUE(built.ok()) << built.error().message;
    auto check = runEpubcheck(built.value().bytes, name);
    // The skip leaves the whole test, not just this round of the loop.
    if (!check)
      GTEST_SKIP() << "epubcheck (java -jar /usr/share/java/epubcheck.jar) is not installed.";
    EXPECT_EQ(check->status, 0) << name << "\n" << check->output;
    // The exit status alone is not enough, since epubcheck by default also exits with 0 when it
    // has found warnings but no errors.
    EXPECT_NE(check->output.find("No errors or warnings detected"), std::string::npos)
        << name << "\n"
        << check->output;
  }
}

} // namespace
} // namespace folio::exporting
