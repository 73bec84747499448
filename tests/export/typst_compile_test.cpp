// The generated documents compiled by the real Typst compiler, and their text read back from
// the PDF with pdftotext.
#include "export/typst_generator.h"
#include "export/typst_ornaments.h"
#include "typeset/typeset.h"

#include "typst_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace folio::exporting {
namespace {

using namespace testing;

// The font set is built once per process, by whichever test compiles first; every test of this
// executable sees the shipped faces, whatever order the tests run in.
const bool kShippedFonts =
    (::setenv("FOLIOFORGE_FONTS_DIR", FOLIO_BUILD_DIR "/bin/resources/fonts", 0), true);

std::map<std::string, std::string> ornamentFiles(const BookData& b) {
  std::map<std::string, std::string> files;
  for (const auto& [id, ornament] : b.ornamentLibrary)
    if (ornament.imageData)
      files[typst::ornamentImageFileName(id, ornament)] = *ornament.imageData;
  return files;
}

/// The PDF's text with runs of white space made single spaces.
std::string pdfText(const std::string& pdf) {
  char dir[] = "/tmp/typst-compile-XXXXXX";
  if (!mkdtemp(dir))
    return {};
  const std::filesystem::path pdfPath = std::filesystem::path(dir) / "book.pdf";
  const std::filesystem::path txtPath = std::filesystem::path(dir) / "book.txt";
  std::ofstream(pdfPath, std::ios::binary) << pdf;
  const std::string command =
      "pdftotext -enc UTF-8 '" + pdfPath.string() + "' '" + txtPath.string() + "'";
  std::string text;
  if (std::system(command.c_str()) == 0) {
    std::ifstream in(txtPath, std::ios::binary);
    std::stringstream raw;
    raw << in.rdbuf();
    bool space = false;
    for (char c : raw.str()) {
      if (c == ' ' || c == '\n' || c == '\t' || c == '\f' || c == '\r') {
        space = true;
        continue;
      }
      if (space && !text.empty())
        text += ' ';
      space = false;
      text += c;
    }
  }
  std::filesystem::remove_all(dir);
  return text;
}

std::string withoutSpaces(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c != ' ')
      out += c;
  return out;
}

Result<folio::typeset::CompiledPdf> compile(const BookData& b) {
  return typeset::compilePdf(generateTypstDocument(b), ornamentFiles(b));
}

TEST(TypstCompile, GoldenBooksCompile) {
  for (const BookData& b : {minimalBook(), classicBook()}) {
    const Result<folio::typeset::CompiledPdf> result = compile(b);
    ASSERT_TRUE(result.ok()) << b.title << ": " << result.error().message;
    EXPECT_TRUE(result.value().pdf.starts_with("%PDF-")) << b.title;
  }
  const std::string text = pdfText(compile(classicBook()).value().pdf);
  // The part label is tracked, which pdftotext reads as spaces between its letters.
  EXPECT_NE(withoutSpaces(text).find("PARTONE"), std::string::npos);
  for (const char* expected :
       {"efore the road there was the sea", "SALT", "CHAPTER 1: THE WELL",
        "In Which Water Is Found", "The Well", "Ostra", "Scene 2", "Salt is the road.",
        "— Old saying", "bread", "Stars", "over the dunes", "SEALED.", "hey were home.",
        "AT NIGHT THE CARAVANS CAME.", "Thanks to every reader of drafts.",
        "For the ones who walked.", "Mara Quill", "A Novel"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected;
  // The running head of an odd page names the chapter with its spaces.
  EXPECT_NE(text.find("Chapter 1: The Well"), std::string::npos);
}

TEST(TypstCompile, HostileTextIsPrintedVerbatim) {
  const std::string hostile[] = {"- dash", "+ plus", "= equals",        "1. one",     "a ` b",
                                 "<x>",    "@x",     "a ~ b",           "a // b",     "a /* b",
                                 "$5",     "#set",   "*star*",          "_under_",    "back\\slash",
                                 "[open",  "close]", "\"Sons\" & 'Co'", "a--b...c -5"};
  for (const std::string& text : hostile) {
    BookData b = book();
    b.title = text;
    b.author = text;
    ChapterData ch = chapter("c", "Chapter 1", text, {});
    ch.subtitle = text;
    BookScene sc =
        scene("<p>x</p>", SceneHeader{std::nullopt, {{model::HeaderField::Location, text}}});
    content::Document para;
    para.blocks.push_back(content::paragraph({content::text(text)}));
    para.blocks.push_back(content::paragraph(
        {content::text(text, {content::linkMark("https://example.org/\"" + text)}),
         content::text(" " + text, {content::fontFamilyMark("Evil\", " + text)})}));
    sc.content = para;
    ch.scenes = {sc};
    b.chapters = {ch};
    b.frontMatter = {SectionData{"t", "Title", "title-page", content::Document{}}};
    b.ornamentLibrary[text] = glyph("\u25C6");
    setStyle(b, "scene_break", {{"ornamentation", {{"ornament", text}}}});
    setStyle(b, "running_header",
             {{"runningContent", {{"leftPage", text + " %title%"}, {"rightPage", text}}}});
    const Result<folio::typeset::CompiledPdf> result = compile(b);
    ASSERT_TRUE(result.ok()) << text << ": " << result.error().message;
    // pdftotext spaces text set in two fonts (a glyph the body font lacks) by guesswork, so
    // the comparison ignores spaces; every other character must come through as typed.
    const std::string pdf = withoutSpaces(pdfText(result.value().pdf));
    const std::string typed = withoutSpaces(text);
    std::size_t count = 0;
    for (std::size_t at = pdf.find(typed); at != std::string::npos; at = pdf.find(typed, at + 1))
      ++count;
    // Title page and half-title, author, chapter heading, subtitle, header line and the two
    // paragraphs.
    EXPECT_GE(count, 8u) << text << "\n" << pdf;
  }
}

TEST(TypstCompile, RunningHeadAndOpeningKeepSpacesOfStyledText) {
  BookData b = book({chapter("c1", "Chapter 1", "She read Hamlet",
                             {scene("<p>She read <em>Hamlet</em> twice over.</p>" +
                                    longParagraphs(14, "The lamp burned low over the pages."))})});
  setStyle(b, "first_paragraph",
           {{"openingScene",
             {{"textTransformType", "allCaps"},
              {"textTransformScope", "firstNWords"},
              {"textTransformWordCount", 3}}}});
  setStyle(
      b, "running_header",
      {{"runningContent", {{"leftPage", "%chapter_title%"}, {"rightPage", "%chapter_title%"}}}});
  const Result<folio::typeset::CompiledPdf> result = compile(b);
  ASSERT_TRUE(result.ok()) << result.error().message;
  const std::string text = pdfText(result.value().pdf);
  EXPECT_NE(text.find("SHE READ HAMLET twice over."), std::string::npos) << text;
  std::size_t heads = 0;
  for (std::size_t at = text.find("Chapter 1: She read Hamlet"); at != std::string::npos;
       at = text.find("Chapter 1: She read Hamlet", at + 1))
    ++heads;
  EXPECT_GE(heads, 2u) << text; // the heading, and the running head of the next page
}

TEST(TypstCompile, SceneHeaderCasesCompile) {
  SceneHeader header{2, {{model::HeaderField::Title, "Later"}}};
  BookData b = book();
  b.ornamentLibrary["util-diamond"] = glyph("\u25C6");
  setStyle(b, "first_paragraph", {{"openingScene", {{"dropCapEnabled", true}}}});
  for (const char* html : {"", "<ul><li><p>item</p></li></ul>",
                           "<div class=\"ornament-block\" data-ornament-id=\"util-diamond\"></div>",
                           "<blockquote><p>one</p><p>— two</p></blockquote>", "<p>para</p>"}) {
    b.chapters = {
        chapter("c", "Chapter 1", "", {scene("<p>First.</p>", header), scene(html, header)})};
    const Result<folio::typeset::CompiledPdf> result = compile(b);
    EXPECT_TRUE(result.ok()) << html << ": " << result.error().message;
  }
}

} // namespace
} // namespace folio::exporting
