// The PDF back end end to end: a short book built from a manuscript, typeset, written
// atomically and read back with poppler's tools.

#include "../typeset/pdf_tools.h"

#include "export/book_builder.h"
#include "export/pdf_export.h"
#include "model/records.h"
#include "model/sections.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace folio::exporting {
namespace {

namespace fs = std::filesystem;
using typeset::testing::quoted;
using typeset::testing::run;

// Books are made in memory, turned into book data by buildBookData, written by exportPdf and
// judged by what the poppler tools report about the file. shortBook is the common starting point,
// and tests alter the manuscript, the styles or the built data before exporting. The text helpers
// here even out the spacing and case of extracted text, so comparisons do not depend on line
// breaks or display capitals. The last test needs neither a folder nor typesetting and looks at
// ornament files alone.
std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Matches do not overlap: "aa" is found twice in "aaaa". The needle must not be empty, because the
// search would then never move forward.
std::size_t count(const std::string& text, const std::string& needle) {
  std::size_t n = 0;
  for (std::size_t at = text.find(needle); at != std::string::npos;
       at = text.find(needle, at + needle.size())) {
    ++n;
  }
  return n;
}

/// Spaces and line breaks collapsed, so a phrase broken across lines still matches.
std::string flatten(const std::string& text) {
  std::string out;
  for (char c : text) {
    // The form feed is included because pdftotext puts one at the end of each page, and a sentence
    // may run across pages.
    const bool space = c == ' ' || c == '\n' || c == '\t' || c == '\f' || c == '\r';
    if (space) {
      // Leading space is dropped because nothing has been written yet, while a run at the end
      // leaves one space behind.
      if (!out.empty() && out.back() != ' ')
        out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

// The cast to unsigned char is needed because tolower is undefined for negative values, which
// bytes of UTF-8 text can be where char is signed.
std::string lowerAscii(std::string text) {
  for (char& c : text)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

class PdfExport : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    ::setenv("FOLIOFORGE_RESOURCES_DIR", FOLIO_SOURCE_DIR "/resources", 0);
  }
  void SetUp() override {
    // The process id keeps test programs running side by side out of each other's folders.
    // Clearing it first removes what an interrupted run with the same id may have left.
    dir = fs::temp_directory_path() / ("folio-pdf-export-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // Three chapters, c1 to c3, with one scene each and a second scene in c2. Fixed ids replace the
  // generated ones so that tests can refer to them.
  static BookSource shortBook() {
    BookSource source;
    model::Manuscript& m = source.manuscript;
    m.project.projectTitle = "The Quiet Harbour";
    m.project.projectAuthor = "Ann Lee";
    m.project.trimSize = "6x9";
    // Angle brackets, an ampersand and quotation marks here, and the equals and hash signs in the
    // scene title below, have a meaning in markup. They must reach the page as typed.
    source.locationNames = {{"loc", "<b>Rome</b> & \"Sons\""}};
    const char* titles[] = {"Arrival", "Storm Season", "Departure"};
    const char* openings[] = {
        "<p>She read <em>Hamlet</em> on the quay until the light failed.</p>",
        "<p>The wind rose before dawn and did not stop for three days.</p>",
        "<p>Nobody came to see the ship leave except the harbour master.</p>"};
    for (int i = 0; i < 3; ++i) {
      model::Chapter c = model::createChapter(titles[i], std::nullopt);
      c.id = "c" + std::to_string(i + 1);
      m.chapters.push_back(c);
      model::Scene s = model::createScene(c.id, 0);
      s.id = "s" + std::to_string(i + 1);
      s.content = openings[i];
      if (i == 0) {
        s.title = "= #x";
        s.locationId = "loc";
      }
      m.scenes.push_back(s);
    }
    // This scene gives the book a scene break. It is added after the scene of c3, so it finds its
    // place by chapter id and not by its position in the list.
    model::Scene second = model::createScene("c2", 1);
    second.id = "s2b";
    second.content = "<p>When it was over the boats were gone.</p>";
    m.scenes.push_back(second);
    return source;
  }

  fs::path dir;
};

TEST_F(PdfExport, ShortBookReadsBackWithPoppler) {
  Result<BookBuild> built = buildBookData(shortBook(), {}, "print");
  ASSERT_TRUE(built.ok()) << built.error().message;
  const fs::path out = dir / "book.pdf";
  Result<WrittenPdf> result = exportPdf(built.value().book, out);
  ASSERT_TRUE(result.ok()) << result.error().message;
  ASSERT_TRUE(fs::exists(out));

  const std::string info = run("pdfinfo " + quoted(out));
  EXPECT_NE(info.find("The Quiet Harbour"), std::string::npos) << info;
  EXPECT_NE(info.find("Ann Lee"), std::string::npos) << info;
  // A point is 1/72 inch, so 6 x 72 = 432 and 9 x 72 = 648.
  EXPECT_NE(info.find("432 x 648 pts"), std::string::npos) << "6x9 inches\n" << info;

  const std::string fonts = run("pdffonts " + quoted(out));
  std::istringstream lines(fonts);
  std::string line;
  int rows = 0;
  for (int n = 0; std::getline(lines, line); ++n) {
    // The first two lines of pdffonts output are the column titles and a rule.
    if (n < 2 || line.empty())
      continue;
    ++rows;
    // Columns: name type encoding emb sub uni object ID; "emb" is the fourth from the end.
    std::istringstream words(line);
    // The columns are counted from the end because a type such as "CID TrueType" is two words. The
    // object ID is also printed as two numbers, so the last five words are emb, sub, uni and those
    // two, which puts emb at size() - 5.
    std::vector<std::string> cols;
    for (std::string w; words >> w;)
      cols.push_back(w);
    // This also keeps the subtraction below from wrapping round on a short row.
    ASSERT_GE(cols.size(), 7u) << line;
    EXPECT_EQ(cols[cols.size() - 5], "yes") << "not embedded: " << line;
  }
  // With no rows at all, the loop would have passed without checking a font.
  EXPECT_GT(rows, 0) << fonts;

  const std::string text = flatten(run("pdftotext " + quoted(out) + " -"));
  // Headings and opening lines may be set in capitals and open with a drop cap, so the body
  // text is compared without case and from its second letter.
  const std::string lower = lowerAscii(text);
  // A title may be printed in more places than its heading, so it is enough that it appears.
  for (const char* title : {"arrival", "storm season", "departure"}) {
    EXPECT_GE(count(lower, title), 1u) << title << "\n" << text;
  }
  // Body text must appear exactly once, which catches a lost scene as well as one printed twice.
  for (const char* opening : {"he read hamlet on the quay until the light failed.",
                              "he wind rose before dawn and did not stop for three days.",
                              "obody came to see the ship leave except the harbour master.",
                              "hen it was over the boats were gone."}) {
    EXPECT_EQ(count(lower, opening), 1u) << opening << "\n" << text;
  }
  // The emphasis ends right after "Hamlet", so a space lost where the font changes would join two
  // words.
  EXPECT_EQ(count(text, "Hamlet on the quay"), 1u) << "italic text keeps its spaces";
  EXPECT_EQ(count(text, "<b>Rome</b> & \"Sons\""), 1u) << text;
  EXPECT_EQ(count(text, "= #x"), 1u) << text;
}

// Page images of a title page, a part page, chapter openings and a scene break, kept under the
// build folder (screenshots/pdf) so the typesetting can be looked at after every run.
TEST_F(PdfExport, PageImagesAreKeptUnderTheBuildFolder) {
  BookSource source = shortBook();
  model::Manuscript& m = source.manuscript;
  // Part pages are printed only in a book of two or more parts.
  for (int i = 0; i < 2; ++i) {
    model::Part part = model::createPart(i == 0 ? "The Crossing" : "The Return", i);
    part.id = "p" + std::to_string(i + 1);
    m.parts.push_back(part);
  }
  // c1 goes to the first part and the other two to the second, so neither part is left without
  // chapters.
  for (model::Chapter& c : m.chapters)
    c.partId = c.id == "c1" ? "p1" : "p2";
  model::Section titlePage = model::createSection("title-page", model::SectionCategory::Front);
  titlePage.content = "<p>A Novel</p>";
  m.frontMatter.push_back(titlePage);
  Result<BookBuild> built = buildBookData(source, {}, "print");
  ASSERT_TRUE(built.ok()) << built.error().message;
  const fs::path out = dir / "pages.pdf";
  ASSERT_TRUE(exportPdf(built.value().book, out).ok());

  const fs::path pages = fs::path(FOLIO_BUILD_DIR) / "screenshots" / "pdf";
  // The folder outlives the run, so pages from an earlier, longer book would otherwise be counted
  // below.
  fs::remove_all(pages);
  fs::create_directories(pages);
  // At 60 dots per inch a 6x9 page becomes 360 x 540 pixels. The last argument is a prefix, to
  // which pdftoppm adds the page number and extension.
  run("pdftoppm -png -r 60 " + quoted(out) + " " + quoted(pages / "page"));
  int images = 0;
  // The condition adds 1 or 0. The size limit leaves out files too small to hold a rendered page.
  for (const auto& entry : fs::directory_iterator(pages))
    images += entry.path().extension() == ".png" && fs::file_size(entry.path()) > 1000;
  const std::string info = run("pdfinfo " + quoted(out));
  const std::size_t at = info.find("Pages:");
  ASSERT_NE(at, std::string::npos) << info;
  // Six is the length of "Pages:". stoi skips the padding after it and stops at the end of the
  // number.
  EXPECT_EQ(images, std::stoi(info.substr(at + 6))) << "one image per page";
  // 1 + 1 + 2 + 3 = 7. It is a lower bound, since blank pages may be added between them.
  EXPECT_GE(images, 7) << "half-title, title page, two part pages and three chapters";
}

// A failed export leaves the file that was there; a missing folder is not created.
TEST_F(PdfExport, FailuresNeverTouchTheOldFile) {
  const fs::path out = dir / "book.pdf";
  // The temporary stream is closed at the end of this statement, so the old content is on disk
  // before the export starts.
  std::ofstream(out, std::ios::binary) << "OLD";

  Result<BookBuild> built = buildBookData(shortBook(), {}, "print");
  ASSERT_TRUE(built.ok());
  // The damage is done to a copy, because the intact book is needed again for the two path checks
  // below.
  BookData broken = built.value().book;
  // The ornament is both used by a chapter and stored in the library under the same key, so that
  // typesetting has reason to load it.
  broken.chapters[0].ornamentOverrides.ornamentAbove = "bad";
  OrnamentData bad;
  bad.type = "image";
  // The eight bytes are the standard PNG signature, so a look at the start alone would take this
  // for a picture. The rest cannot be decoded, and the failure has to come from reading it.
  bad.imageData = std::string("\x89PNG\r\n\x1a\n", 8) + "not a picture";
  bad.imageExt = "png";
  broken.ornamentLibrary["bad"] = bad;
  Result<WrittenPdf> failed = exportPdf(broken, out);
  EXPECT_FALSE(failed.ok());
  EXPECT_EQ(readAll(out), "OLD");

  Result<WrittenPdf> missing = exportPdf(built.value().book, dir / "no-such-folder" / "book.pdf");
  EXPECT_EQ(missing.error().message, "Failed to write PDF: No such file or directory");
  EXPECT_FALSE(fs::exists(dir / "no-such-folder"));

  Result<WrittenPdf> relative = exportPdf(built.value().book, "book.pdf");
  EXPECT_FALSE(relative.ok());

  std::error_code ec;
  std::size_t entries = 0;
  for (auto it = fs::directory_iterator(dir, ec); it != fs::directory_iterator(); ++it)
    ++entries;
  // The one entry is book.pdf with its old content. A leftover from any of the three failed
  // exports would raise the count.
  EXPECT_EQ(entries, 1u) << "no temporary file is left behind";
}

struct Variation {
  const char* name;
  std::function<void(BookSource&)> apply;
};

// A refused override is reported with its full path, instead of leaving the row to test the
// unchanged design.
void setOverride(BookSource& source, const char* target, const char* group, const char* property,
                 const Json& value) {
  ASSERT_TRUE(source.styles.setOverride(target, group, property, value).ok())
      << target << "." << group << "." << property;
}

// One template setting changed at a time: each book still typesets, embeds its fonts and keeps
// its text.
TEST_F(PdfExport, EachTemplateSettingStillTypesets) {
  // The first row changes nothing and is the baseline: if it fails too, the cause is not a single
  // setting.
  const Variation variations[] = {
      {"as designed", [](BookSource&) {}},
      {"facing pages", [](BookSource& s) { s.manuscript.project.facingPages = true; }},
      {"body font from the catalogue",
       [](BookSource& s) {
         setOverride(s, "paragraph", "typography", "fontFamily", "EB Garamond");
       }},
      {"body font list",
       [](BookSource& s) {
         // A list as a style sheet would give it, with a quoted name containing spaces and a
         // generic family at the end.
         setOverride(s, "paragraph", "typography", "fontFamily",
                     "Palatino, 'Times New Roman', serif");
       }},
      {"line height",
       [](BookSource& s) { setOverride(s, "paragraph", "typography", "lineHeight", "1.8"); }},
      {"stacked headings",
       [](BookSource& s) {
         setOverride(s, "chapter_title", "chapterHeading", "layout", "stacked");
       }},
      {"spelled-out numbers",
       [](BookSource& s) {
         setOverride(s, "chapter_title", "chapterHeading", "numberingStyle", "spelledOut");
       }},
      {"title page on the recto",
       [](BookSource& s) {
         setOverride(s, "chapter_title", "chapterHeading", "titlePage", "recto");
       }},
      {"no drop cap",
       [](BookSource& s) {
         setOverride(s, "first_paragraph", "openingScene", "dropCapEnabled", false);
       }},
      {"raised initial",
       [](BookSource& s) {
         // The drop cap is switched off first, so the raised initial is the one treatment asked
         // for on the opening letter.
         setOverride(s, "first_paragraph", "openingScene", "dropCapEnabled", false);
         setOverride(s, "first_paragraph", "openingScene", "raisedInitialEnabled", true);
       }},
      {"glyph scene break",
       [](BookSource& s) {
         setOverride(s, "scene_break", "ornamentation", "ornament", "classic-fleuron");
       }},
      {"svg ornament above chapter titles",
       [](BookSource& s) {
         setOverride(s, "chapter_title", "ornamentation", "ornamentAbove", "fantasy-sigil");
       }},
      {"centred body",
       [](BookSource& s) { setOverride(s, "paragraph", "alignment", "textAlign", "center"); }},
  };
  for (const Variation& v : variations) {
    SCOPED_TRACE(v.name);
    // Building a fresh source for each row keeps one setting from carrying over into the next.
    BookSource source = shortBook();
    v.apply(source);
    Result<BookBuild> built = buildBookData(source, {}, "print");
    ASSERT_TRUE(built.ok()) << built.error().message;
    // The name is the same for all rows, so later exports replace the file of the row before.
    const fs::path out = dir / "variation.pdf";
    Result<WrittenPdf> result = exportPdf(built.value().book, out);
    ASSERT_TRUE(result.ok()) << result.error().message;
    for (const typeset::testing::PdfFont& font : typeset::testing::pdfFonts(readAll(out))) {
      EXPECT_TRUE(font.embedded) << font.name;
    }
    const std::string lower = lowerAscii(flatten(run("pdftotext " + quoted(out) + " -")));
    // These phrases avoid the first letter of a scene, so they match with a drop cap, a raised
    // initial or neither.
    for (const char* phrase : {"read hamlet on the quay", "the boats were gone", "storm season"}) {
      EXPECT_NE(lower.find(phrase), std::string::npos) << phrase << "\n" << lower;
    }
  }
}

TEST_F(PdfExport, PageSizeFollowsTheTrimSize) {
  // Inches times 72 give the points: 5.5 x 72 = 396 and 8.5 x 72 = 612. A5 is 148 mm wide, and 148
  // / 25.4 x 72 is about 419.5, so only the start of its width is compared. An unknown name must
  // fall back to 5.5x8.5.
  const std::pair<const char*, const char*> sizes[] = {
      {"5.5x8.5", "396 x 612 pts"},   {"6x9", "432 x 648 pts"},
      {"5x8", "360 x 576 pts"},       {"a5", "419.5"},
      {"us-letter", "612 x 792 pts"}, {"unknown", "396 x 612 pts"},
  };
  for (const auto& [trim, expected] : sizes) {
    BookSource source = shortBook();
    source.manuscript.project.trimSize = trim;
    Result<BookBuild> built = buildBookData(source, {}, "print");
    ASSERT_TRUE(built.ok());
    const fs::path out = dir / "trim.pdf";
    ASSERT_TRUE(exportPdf(built.value().book, out).ok()) << trim;
    // pdfinfo pads its labels with several spaces, and flattening leaves the single one that the
    // search expects.
    const std::string info = flatten(run("pdfinfo " + quoted(out)));
    EXPECT_NE(info.find(std::string("Page size: ") + expected), std::string::npos) << trim << "\n"
                                                                                   << info;
  }
}

TEST(OrnamentFiles, NamedByTheDetectedKind) {
  BookData book;
  auto entry = [](std::optional<std::string> bytes, std::string ext) {
    OrnamentData o;
    o.type = "image";
    o.imageData = std::move(bytes);
    o.imageExt = std::move(ext);
    return o;
  };
  // The bytes are SVG although the entry says png, and the bytes must win.
  book.ornamentLibrary["vector"] = entry("<svg xmlns='http://www.w3.org/2000/svg'/>", "png");
  // These are the leading bytes of a JPEG file. The declared "jpeg" must come out as "jpg".
  book.ornamentLibrary["photo"] = entry(std::string("\xFF\xD8\xFF\xE0", 4), "jpeg");
  // An ornament without image bytes yields no file, so three entries give two files.
  book.ornamentLibrary["glyph"] = entry(std::nullopt, "");
  auto files = ornamentFiles(book);
  EXPECT_EQ(files.size(), 2u);
  EXPECT_TRUE(files.contains("ornament-vector.svg"));
  EXPECT_TRUE(files.contains("ornament-photo.jpg"));
  // ornamentFiles also corrects the extension in the book it is given, so the library agrees with
  // the file names it returns.
  EXPECT_EQ(book.ornamentLibrary["vector"].imageExt, "svg");
  EXPECT_EQ(book.ornamentLibrary["photo"].imageExt, "jpg");
}

} // namespace
} // namespace folio::exporting
