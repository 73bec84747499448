// Every word of a book survives every export. Books are generated from fixed seeds as project
// folders with what has lost words before (quotations of many pages with attributions,
// quotations in lists and lists in quotations, first paragraphs of thousands of words under
// 3- and 8-line drop caps with small capitals, verse, h2/h3, twelve parts with chapters outside
// them, PNG, JPEG and WebP pictures one taller than a page, Hebrew and Arabic, front and back
// matter), exported through `folioforge export` to PDF, EPUB and DOCX, and read back by
// other programs: pdftotext, pandoc (and epubcheck), python-docx, and LibreOffice for one DOCX.
// The words read back are compared with the book's words, in order, by the core's comparison.
// A failure names its seed and keeps its files.

#include "../typeset/pdf_tools.h"
#include "../typeset/picture_fixtures.h"

#include "editing/editor_state.h"
#include "export/book_builder.h"
#include "export/book_words.h"
#include "export/word_check.h"
#include "model/ids.h"
#include "model/records.h"
#include "model/sections.h"
#include "storage/project_folder.h"
#include "storage/project_writer.h"
#include "typeset/typeset.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace folio {
namespace {

namespace fs = std::filesystem;
using typeset::testing::run;

std::string shellQuoted(const fs::path& path) { return typeset::testing::quoted(path); }

// The initializer runs before main, so the variable is set before a test starts and is inherited
// by the CLI that exportBook launches. The last argument of setenv, 0, keeps a value that the
// environment already has.
[[maybe_unused]] const bool kShippedFontsFound = [] {
  ::setenv("FOLIOFORGE_FONTS_DIR", FOLIO_BUILD_DIR "/bin/resources/fonts", 0);
  return true;
}();

// Curly and straight apostrophes, hyphens and a number are mixed in because exporters and readers
// may treat them differently. Each entry begins with an ASCII letter or digit, which sentence()
// relies on.
const char* const kVocabulary[] = {
    "harbour",    "lantern", "quiet",        "letter",        "morning",      "window",
    "river",      "stone",   "garden",       "shadow",        "promise",      "winter",
    "summer",     "candle",  "salt",         "bread",         "orchard",      "bridge",
    "thunder",    "silver",  "meadow",       "ribbon",        "anchor",       "marble",
    "whisper",    "copper",  "valley",       "kettle",        "feather",      "basket",
    "timber",     "lattice", "pepper",       "saddle",        "mirror",       "cellar",
    "she",        "he",      "the",          "and",           "of",           "a",
    "to",         "in",      "was",          "never",         "always",       "slowly",
    "again",      "beyond",  "under",        "through",       "before",       "after",
    "don\u2019t", "wasn't",  "o\u2019clock", "twenty-one",    "well-known",   "1848",
    "Margaret",   "Tobias",  "Lisbon",       "extraordinary", "nevertheless", "unquestionably"};

const char* const kHebrew[] = {"\u05E9\u05DC\u05D5\u05DD", "\u05E2\u05D5\u05DC\u05DD",
                               "\u05D1\u05D9\u05EA",       "\u05E1\u05E4\u05E8",
                               "\u05DE\u05DB\u05EA\u05D1", "\u05D9\u05DD"};
const char* const kArabic[] = {"\u0633\u0644\u0627\u0645", "\u0643\u062A\u0627\u0628",
                               "\u0628\u064A\u062A",       "\u0631\u0633\u0627\u0644\u0629",
                               "\u0628\u062D\u0631",       "\u0642\u0645\u0631"};

// One generator feeds the whole book, so the text depends on the seed and on the order of the
// calls. An added or removed draw changes what comes after it, and a failing seed then no longer
// names the same book.
class Prose {
public:
  explicit Prose(std::uint32_t seed) : random_(seed) {}

  std::string words(int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
      // The separator is drawn before the word, and about one gap in twelve gets a comma. The
      // space is there either way, so neighbouring words stay apart.
      if (i > 0)
        out += pick(12) == 0 ? ", " : " ";
      out += kVocabulary[pick(std::size(kVocabulary))];
    }
    return out;
  }
  std::string sentence(int count) {
    std::string s = words(count);
    // Changing one byte is enough because the vocabulary starts with ASCII; a leading digit, as in
    // 1848, stays as it is. The cast to unsigned char keeps the argument in the range toupper
    // accepts.
    s[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
    return s + ".";
  }
  // A paragraph holds wordsEach words, then six quoted ones and "she said": paragraphs(2, 40)
  // gives 2 x 48 = 96 words.
  std::string paragraphs(int count, int wordsEach) {
    std::string html;
    for (int i = 0; i < count; ++i)
      html += "<p>" + sentence(wordsEach) + " \u201C" + words(6) + ",\u201D she said.</p>";
    return html;
  }
  std::string script(const char* const* list, std::size_t size, int count) {
    std::string out;
    for (int i = 0; i < count; ++i)
      out += (i ? " " : "") + std::string(list[pick(size)]);
    return out;
  }
  // Both bounds of the distribution are inclusive, hence n - 1. The list must not be empty, since
  // n = 0 would wrap round to the largest size.
  std::size_t pick(std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_);
  }

private:
  std::mt19937 random_;
};

/// A book's files and what went into it.
struct Book {
  std::uint32_t seed = 0;
  fs::path dir;
  int dropCapLines = 3;
};

// Gives an empty string when the file cannot be opened; the LibreOffice check below depends on
// that to notice a conversion that wrote nothing.
std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

/// A JPEG or a PNG of a one-colour page `widthCm` by `heightCm`, drawn by poppler.
std::string pagePicture(const fs::path& dir, const char* kind, double widthCm, double heightCm) {
  const Result<folio::typeset::CompiledPdf> page = typeset::compilePdf(
      "#set page(width: " + std::to_string(widthCm) + "cm, height: " + std::to_string(heightCm) +
          "cm, fill: rgb(\"#3a5f7d\"))\n",
      {});
  if (!page.ok())
    return {};
  const fs::path pdf = dir / "picture.pdf";
  std::ofstream(pdf, std::ios::binary) << page.value().pdf;
  // With -singlefile, pdftoppm adds no page number to the name, so the result can be found as
  // picture.png or picture.jpg. At 30 dots per inch a page of 2 x 12 cm becomes about 24 x 142
  // pixels.
  run(std::string("pdftoppm -") + kind + " -r 30 -singlefile " + shellQuoted(pdf) + " " +
      shellQuoted(dir / "picture"));
  fs::remove(pdf);
  // The option is called jpeg but the file it writes ends in .jpg. Building a std::string makes
  // this a comparison of text rather than of pointers.
  const std::string extension = kind == std::string("jpeg") ? "jpg" : "png";
  const fs::path made = dir / ("picture." + extension);
  std::string bytes = readAll(made);
  // The caller passes the book's own image folder, so the intermediate files have to go or they
  // would stay in the project.
  fs::remove(made);
  return bytes;
}

std::string chapterContent(Prose& prose, int index, int dropCapWords) {
  // The remainder picks the kind of chapter. writeBook passes 0 to 12 and then 5 again, so each
  // kind occurs at least once: the long opening at 0 and 7, the pictures at 5, 12 and 5, the
  // right-to-left scripts at 6 alone.
  switch (index % 7) {
  case 0: // a first paragraph of thousands of words under the drop cap
    return "<p>" + prose.sentence(dropCapWords) + "</p>" + prose.paragraphs(2, 40);
  case 1: { // a quotation of about eight pages with its attribution
    std::string html = prose.paragraphs(1, 30) + "<blockquote>";
    // 24 paragraphs of 110 words put 2,640 words into a single blockquote, which has to break
    // across pages without losing any.
    for (int i = 0; i < 24; ++i)
      html += "<p>" + prose.sentence(110) + "</p>";
    html += "<p>\u2014 Margaret Tobias, " + prose.words(3) + "</p></blockquote>";
    return html + prose.paragraphs(1, 30);
  }
  case 2: // quotations in lists, lists in quotations
    return prose.paragraphs(1, 30) + "<ul><li><p>" + prose.sentence(12) + "</p><blockquote><p>" +
           prose.sentence(300) + "</p><p>\u2014 " + prose.words(2) +
           "</p></blockquote></li><li><p>" + prose.sentence(10) + "</p></li></ul><blockquote><p>" +
           prose.sentence(20) + "</p><ol><li><p>" + prose.sentence(200) + "</p></li><li><p>" +
           prose.sentence(15) + "</p></li></ol><p>" + prose.sentence(25) + "</p></blockquote>" +
           prose.paragraphs(1, 20);
  case 3: { // verse
    std::string html = prose.paragraphs(1, 30);
    for (int stanza = 0; stanza < 6; ++stanza) {
      html += "<p style=\"text-align: center\">";
      // words() leaves no space at the end, so the br is all that separates the last word of one
      // line from the first of the next. An export that dropped it would join the two.
      for (int line = 0; line < 4; ++line)
        html += (line ? "<br>" : "") + prose.words(7);
      html += "</p>";
    }
    return html + prose.paragraphs(1, 20);
  }
  case 4: // second- and third-level headings
    return prose.paragraphs(1, 40) + "<h2>" + prose.sentence(4) + "</h2>" +
           prose.paragraphs(2, 60) + "<h3>" + prose.sentence(3) + "</h3>" +
           prose.paragraphs(2, 50) + "<h2>" + prose.sentence(5) + "</h2>" + prose.paragraphs(1, 30);
  case 5: // pictures, one taller than a page
    // These paths must match the names of the three files that writeBook puts into assets/images.
    return prose.paragraphs(1, 40) + "<img src=\"assets/images/tall.png\" alt=\"A tall picture\">" +
           prose.paragraphs(1, 40) + "<img src=\"assets/images/wide.jpg\" alt=\"A photograph\">" +
           prose.paragraphs(1, 30) + "<img src=\"assets/images/small.webp\" alt=\"A gradient\">" +
           prose.paragraphs(1, 30);
  default: // Hebrew and Arabic
    return prose.paragraphs(1, 30) + "<p>" + prose.script(kHebrew, std::size(kHebrew), 40) +
           "</p>" + prose.paragraphs(1, 20) + "<p>" +
           prose.script(kArabic, std::size(kArabic), 40) + "</p>" + prose.paragraphs(1, 20);
  }
}

/// Writes the book of `seed` as a project folder under `root`.
Book writeBook(std::uint32_t seed, const fs::path& root) {
  Book book;
  book.seed = seed;
  // Odd seeds get 3 lines and even seeds 8, so the two seeds at the end of the file cover both
  // drop caps.
  book.dropCapLines = seed % 2 == 1 ? 3 : 8;
  book.dir = root / ("seed-" + std::to_string(seed));
  // A failed run keeps its folder, and its old files would otherwise mix with the new book.
  fs::remove_all(book.dir);
  fs::create_directories(book.dir / "assets" / "images");
  Prose prose(seed);

  editing::ProjectData data;
  data.project.projectId = model::newId();
  data.project.projectTitle = "Generated Book " + std::to_string(seed);
  // The drop cap override is filed under the id of the active template, so the two ids have to
  // change together.
  data.settings = nlohmann::json{
      {"activeTemplateId", "builtin-classic"},
      {"styleOverrides",
       {{"builtin-classic",
         {{"first_paragraph", {{"openingScene", {{"dropCapLines", book.dropCapLines}}}}}}}}}};
  // The list of parts is optional and must exist before the loop below pushes into it.
  data.parts.emplace();
  // Adds a chapter with two scenes, the first of the kind chosen by index and the second of two
  // plain paragraphs. The chapter is moved into the list last because its scenes need its id.
  auto addChapter = [&](const std::string& title, std::optional<std::string> partId, int index) {
    model::Chapter chapter = model::createChapter(title, partId);
    for (int s = 0; s < 2; ++s) {
      model::Scene scene = model::createScene(chapter.id, s);
      scene.title = prose.sentence(2);
      // The word count matters to the drop cap kind alone: index 0 gives 6000 words, and index 7,
      // with 7 % 3 = 1, gives 5500.
      scene.content =
          s == 0 ? chapterContent(prose, index, 6000 - 500 * (index % 3)) : prose.paragraphs(2, 50);
      data.scenes.push_back(std::move(scene));
    }
    data.chapters.push_back(std::move(chapter));
  };
  addChapter("Before Everything", std::nullopt, 0);
  for (int p = 0; p < 12; ++p) {
    data.parts->push_back(model::createPart(prose.sentence(2), p));
    // Index 0 went to the chapter before the parts, so the twelve parts continue with 1 to 12.
    addChapter(prose.sentence(3), data.parts->back().id, p + 1);
  }
  addChapter("After Everything", std::nullopt, 5);

  // The count runs on from front to back matter: dedication 0, epigraph 1, afterword 2,
  // about-author 3.
  int order = 0;
  for (const char* type : {"dedication", "epigraph"}) {
    model::Section section = model::createSection(type, model::SectionCategory::Front, order++);
    section.content = "<p>" + prose.sentence(12) + "</p>";
    data.frontMatter.push_back(std::move(section));
  }
  for (const char* type : {"afterword", "about-author"}) {
    model::Section section = model::createSection(type, model::SectionCategory::Back, order++);
    section.content = prose.paragraphs(3, 40);
    data.backMatter.push_back(std::move(section));
  }

  const fs::path images = book.dir / "assets" / "images";
  std::ofstream(images / "tall.png", std::ios::binary) << pagePicture(images, "png", 2, 12);
  std::ofstream(images / "wide.jpg", std::ios::binary) << pagePicture(images, "jpeg", 6, 4);
  std::ofstream(images / "small.webp", std::ios::binary) << typeset::testing::webpPicture();

  editing::EditorState state;
  (void)state.loadProject(data);
  storage::ProjectFolder folder;
  // canonical() fails on a path that does not exist, so the folder has to be created before this
  // point.
  folder.root = fs::canonical(book.dir);
  storage::SaveOptions all;
  all.everything = true;
  const storage::SaveReport saved = storage::saveProject(folder, state, all);
  EXPECT_TRUE(saved.ok()) << (saved.error ? saved.error->message : "");
  return book;
}

struct Readback {
  std::string format;
  std::string text;
  // Selects the build whose words are expected: DOCX and PDF are held against the print book, EPUB
  // against the ebook.
  std::string exportTarget;
};

/// The words of the book as the CLI builds it for `exportTarget`.
std::vector<exporting::WordUnit> bookWordsOf(const fs::path& dir, const std::string& target) {
  // The expected words come from the saved folder through the core's own loader and builder, not
  // from the generator, so they are the words an export starts from. A failed load or build is
  // recorded and yields an empty list.
  Result<exporting::BookSource> loaded = exporting::loadBookSource(dir.string());
  EXPECT_TRUE(loaded.ok()) << loaded.error().message;
  if (!loaded.ok())
    return {};
  Result<exporting::BookBuild> built = exporting::buildBookData(loaded.value(), {}, target);
  EXPECT_TRUE(built.ok()) << built.error().message;
  return built.ok() ? exporting::bookWords(built.value().book) : std::vector<exporting::WordUnit>{};
}

// Returns the raw status of std::system, 0 on success. Both output streams go to a log beside the
// export, which the test quotes when the status is not 0.
int exportBook(const Book& book, const std::string& format, const fs::path& output) {
  const std::string command = std::string(FOLIO_BUILD_DIR) + "/bin/folioforge export " +
                              shellQuoted(book.dir) + " --format " + format + " --output " +
                              shellQuoted(output) + " >" + shellQuoted(output.string() + ".log") +
                              " 2>&1";
  return std::system(command.c_str());
}

std::string python() {
  // Debian's python-docx lives with the system interpreter, which another python3 may hide.
  return fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
}

class ExportWordsProperty : public ::testing::TestWithParam<std::uint32_t> {};

// Writes the book, exports it three times, reads the exports back and compares each reading. The
// checks are EXPECT rather than ASSERT, so a loss in one format does not hide the others and
// control reaches the end, where files are kept or removed.
TEST_P(ExportWordsProperty, EveryBookWordInOrderInEveryFormat) {
  const std::uint32_t seed = GetParam();
  const fs::path root = fs::path(FOLIO_BUILD_DIR) / "test-output" / "export-words";
  fs::create_directories(root);
  const Book book = writeBook(seed, root);
  // The exports go to a sibling folder such as seed-1-out, outside the project that is being
  // exported.
  const fs::path out = book.dir.string() + "-out";
  fs::remove_all(out);
  fs::create_directories(out);
  // Picks up failures that writeBook has already recorded.
  bool failed = ::testing::Test::HasFailure();

  std::vector<Readback> readbacks;
  for (const char* format : {"pdf", "epub", "docx"}) {
    const fs::path file = out / ("book." + std::string(format));
    const int status = exportBook(book, format, file);
    EXPECT_EQ(status, 0) << format << ": " << readAll(file.string() + ".log");
    failed = failed || status != 0;
  }
  // -layout keeps each printed line as it is: without it pdftotext rejoins a word hyphenated at
  // a page's foot with the page number under it ("unques8").
  readbacks.push_back(
      {"PDF", run("pdftotext -layout " + shellQuoted(out / "book.pdf") + " -"), "print"});
  readbacks.push_back({"EPUB",
                       run("pandoc -f epub -t plain --wrap=none " + shellQuoted(out / "book.epub")),
                       "ebook"});
  // python-docx lists the paragraphs of the document body here and not those inside tables, so
  // words that an export moved into a table would be reported as lost.
  readbacks.push_back({"DOCX",
                       run(python() +
                           " -c 'import docx,sys\nfor p in docx.Document(sys.argv[1]).paragraphs: "
                           "print(p.text)' " +
                           shellQuoted(out / "book.docx")),
                       "print"});
  if (seed == 1) {
    // LibreOffice is slow to start: one DOCX per run.
    run("cd " + shellQuoted(out) + " && timeout 120 soffice -env:UserInstallation=file://" +
        (out / "lo-profile").string() +
        " --headless --convert-to txt:Text book.docx >/dev/null 2>&1");
    // LibreOffice names its output after the input, hence book.txt. If the conversion fails or the
    // 120 seconds run out, the file is missing and the text is empty. The separate profile keeps
    // this run apart from a LibreOffice that is already open.
    const std::string text = readAll(out / "book.txt");
    EXPECT_FALSE(text.empty()) << "LibreOffice did not open the DOCX";
    readbacks.push_back({"DOCX (LibreOffice)", text, "print"});
  }

  // run() hands back the printed output, so the verdict is read from the text. The phrase searched
  // for also rules out warnings, not just errors.
  const std::string epubcheck =
      run("java -jar /usr/share/java/epubcheck.jar " + shellQuoted(out / "book.epub") + " 2>&1");
  const bool epubClean = epubcheck.find("No errors or warnings detected") != std::string::npos;
  EXPECT_TRUE(epubClean) << epubcheck;
  failed = failed || !epubClean;

  for (const Readback& readback : readbacks) {
    const exporting::WordCheck check =
        exporting::checkWords(bookWordsOf(book.dir, readback.exportTarget), readback.text);
    std::string losses;
    // Five losses are enough to find the place; a missing chapter would otherwise fill the log.
    for (std::size_t i = 0; i < check.losses.size() && i < 5; ++i)
      losses += "\n  in \"" + check.losses[i].unit + "\": " + check.losses[i].context;
    EXPECT_TRUE(check.complete()) << readback.format << ": "
                                  << exporting::describeWordCheck(check, readback.format) << losses;
    // Guards against a pass on a nearly empty book, which has little to lose. The two long
    // openings alone hold 11,500 words and the two long quotations more than 5,280.
    EXPECT_GT(check.bookWords, 20000u);
    failed = failed || !check.complete();
  }

  // A pass removes both folders; after a failure they stay, and the message says where.
  if (failed || ::testing::Test::HasFailure()) {
    ADD_FAILURE() << "seed " << seed << ": the book and its exports are kept in " << book.dir
                  << " and " << out;
  } else {
    fs::remove_all(book.dir);
    fs::remove_all(out);
  }
}

// Seed 1 brings the 3-line drop cap and the LibreOffice reading, seed 2 the 8-line drop cap.
// Replacing seed 1 would drop the LibreOffice check.
INSTANTIATE_TEST_SUITE_P(FixedSeeds, ExportWordsProperty, ::testing::Values(1u, 2u));

} // namespace
} // namespace folio
