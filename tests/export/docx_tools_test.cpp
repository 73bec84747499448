// Our documents read by real tools: LibreOffice lays them out as PDF (read back with poppler)
// and python-docx opens them. Skipped where the tools are not installed.

#include "docx_test_support.h"
#include "export/book_builder.h"
#include "export/pdf_export.h"
#include "model/records.h"
#include "typeset/fonts.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>

namespace folio::exporting {
namespace {

using namespace docx_test;
namespace fs = std::filesystem;

// The shell's "command -v" exits with 0 when the name can be found on the path. The name goes into
// the command unquoted, so it must be a plain word.
bool haveTool(const char* name) {
  return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Returns standard output only and drops the exit status, so callers have to judge success by the
// text or by the files a command leaves. A pipe that can't be opened looks the same as a command
// that printed nothing.
std::string run(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe)
    return out;
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
    out.append(buffer, n);
  pclose(pipe);
  return out;
}

// Makes extracted PDF text comparable whatever its line breaks: "PART ONE\n\nGOING\f" becomes
// "PART ONE GOING ". One space can remain at either end.
std::string collapse(const std::string& text) {
  std::string out;
  for (char c : text) {
    // Has to come before the comparison below, so that a mix of newlines, form feeds and spaces
    // shrinks to a single space.
    if (c == '\n' || c == '\r' || c == '\t' || c == '\f')
      c = ' ';
    if (c == ' ' && !out.empty() && out.back() == ' ')
      continue;
    out += c;
  }
  return out;
}

// pdfinfo prints a line such as "Pages:   6"; the offset 6 skips the label and atoi skips the
// blanks. Without that line, as for a missing or unreadable file, the result is -1.
int pageCount(const fs::path& pdf) {
  const std::string info = run("pdfinfo '" + pdf.string() + "' 2>/dev/null");
  auto at = info.find("Pages:");
  return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

struct Case {
  std::string name;
  BookData book;
  /// Texts that open a page, in order: the title page, part pages, chapters, back matter.
  std::vector<std::string> openers;
  /// Pages as laid out here: the long first chapter takes two pages on the smaller trim; with
  /// facing pages every division after the first starts on an odd page.
  int expectedPages;
};

/// Short chapters that each fit on one page, so the page count follows from the layout alone.
BookData layoutBook(bool facing, bool parts) {
  BookData b = sampleBook();
  b.facingPages = facing;
  b.trimSize = facing ? "6x9" : "5.5x8.5";
  b.ornamentLibrary["wide"] =
      OrnamentData{"image", "x.png", "~", 1.0, readFixture("ornament-wide.png"), "png"};
  b.styles["scene_break"] = style({{"ornamentation", {{"ornament", "wide"}}}});
  // This third scene lengthens chapter 1 and brings in an entity, inline emphasis and a quotation
  // with its attribution line.
  b.chapters[0].scenes.push_back(
      scene("<p>Quoth the raven: <strong>nevermore</strong> &amp; <em>evermore</em>.</p>"
            "<blockquote><p>All that we see.</p><p>\xE2\x80\x94 A Poet</p></blockquote><p>Closing "
            "line here.</p>"));
  b.chapters.push_back(chapter("c3", "Chapter 3", "Homecoming",
                               {scene("<p>Lanterns glowed in every window tonight.</p>")}));
  if (parts) {
    b.parts = {PartData{"p1", "Part One", "Part One", "Going", "stacked", ""},
               PartData{"p2", "Part Two", "Part Two", "Coming", "stacked", ""}};
    // Only c1 and c3 name a part. c2 has none, and the openers listed in the test expect it to
    // stay between chapter 1 and the second part page.
    b.chapters[0].partId = "p1";
    b.chapters[2].partId = "p2";
  }
  b.backMatter.push_back(SectionData{"a", "About the Author", "about-author",
                                     content::parseHtml("<p>Ada lives by the sea.</p>")});
  return b;
}

TEST(DocxTools, LibreOfficeLaysOutEveryChapter) {
  if (!haveTool("soffice") || !haveTool("pdftotext") || !haveTool("pdfinfo"))
    GTEST_SKIP() << "no LibreOffice";
  const fs::path dir = fs::temp_directory_path() / ("docx-tools-" + std::to_string(::getpid()));
  // A failed run keeps its folder, so a later process with the same id could otherwise find old
  // PDFs there and take them for new ones.
  fs::remove_all(dir);
  fs::create_directories(dir);
  // Pages: title page, [part pages], chapters, back matter; with facing pages every division
  // after the first starts on an odd page (6x9: the title page is page 1).
  const std::vector<std::string> chapters = {"CHAPTER 1: DEPARTURE", "CHAPTER 2: ARRIVAL",
                                             "CHAPTER 3: HOMECOMING"};
  // The page counts can be worked out by hand. "single" is title page, two pages of chapter 1,
  // chapters 2 and 3, back matter: 1 + 2 + 1 + 1 + 1 = 6. "parts" adds two part pages for 8.
  // "facing" has seven divisions starting on pages 1, 3, 5, 7, 9, 11 and 13, hence 13.
  std::vector<Case> cases = {
      {"single",
       layoutBook(false, false),
       {"The Lantern Road", chapters[0], chapters[1], chapters[2], "About the Author"},
       6},
      {"parts",
       layoutBook(false, true),
       {"The Lantern Road", "PART ONE GOING", chapters[0], chapters[1], "PART TWO COMING",
        chapters[2], "About the Author"},
       8},
      {"facing",
       layoutBook(true, true),
       {"The Lantern Road", "PART ONE GOING", chapters[0], chapters[1], "PART TWO COMING",
        chapters[2], "About the Author"},
       13},
  };
  std::string files;
  for (const Case& c : cases) {
    Result<DocxDocument> r = generateDocx(c.book);
    ASSERT_TRUE(r.ok()) << r.error().message;
    std::ofstream(dir / (c.name + ".docx"), std::ios::binary) << r.value().bytes;
    // Every path is quoted and led by a space, so the list can be appended straight to the command
    // line.
    files += " '" + (dir / (c.name + ".docx")).string() + "'";
  }
  // One LibreOffice start for all documents, with its own profile so parallel runs never meet.
  run("cd '" + dir.string() + "' && timeout 300 soffice -env:UserInstallation=file://" +
      dir.string() +
      "/profile --headless --convert-to "
      "'pdf:writer_pdf_Export:{\"IsSkipEmptyPages\":{\"type\":\"boolean\",\"value\":\"false\"}}' "
      "--outdir '" +
      dir.string() + "'" + files + " >/dev/null 2>&1");
  // run() drops the exit status of the conversion, so a failure or a timeout first shows here as a
  // missing PDF.
  for (const Case& c : cases) {
    const fs::path pdf = dir / (c.name + ".pdf");
    ASSERT_TRUE(fs::exists(pdf)) << c.name;
    const int pages = pageCount(pdf);
    // A quarter of leeway either way, in whole numbers: 6 expected pages allow 4 to 7, 8 allow 6
    // to 10, and 13 allow 9 to 16. This leaves room for other fonts and LibreOffice versions.
    EXPECT_GE(pages, c.expectedPages * 3 / 4) << c.name;
    EXPECT_LE(pages, c.expectedPages * 5 / 4) << c.name;
    // Each division opens its own page (an odd one with facing pages), in reading order.
    int lastPage = 0;
    // The search resumes after the last page found, which proves the order and keeps two divisions
    // from sharing a page. An opener that isn't found leaves lastPage alone, so the ones after it
    // are still looked for.
    for (const std::string& opener : c.openers) {
      int found = 0;
      for (int page = lastPage + 1; page <= pages && !found; ++page) {
        // Equal -f and -l values extract a single page, and the final "-" sends its text to
        // standard output.
        std::string text = collapse(run("pdftotext -f " + std::to_string(page) + " -l " +
                                        std::to_string(page) + " '" + pdf.string() + "' -"));
        if (text.starts_with(" "))
          text.erase(0, 1);
        // Only the start of the page counts, so a title mentioned further down, or in a footer, is
        // no match.
        if (text.starts_with(opener))
          found = page;
      }
      EXPECT_GT(found, 0) << c.name << ": no page opens with " << opener;
      // The page number tells left from right only because the conversion sets IsSkipEmptyPages to
      // false. Were the blank pages dropped from the PDF, later divisions would move to other
      // numbers.
      if (c.book.facingPages && found) {
        EXPECT_EQ(found % 2, 1) << c.name << ": " << opener;
      }
      if (found)
        lastPage = found;
    }
    const std::string text = collapse(run("pdftotext '" + pdf.string() + "' -"));
    // "orning came" and "anterns" lack their first letter because a drop cap may be extracted away
    // from its word.
    for (const char* needle :
         {"CHAPTER 1: DEPARTURE", "CHAPTER 2: ARRIVAL", "CHAPTER 3: HOMECOMING", "orning came",
          "road was wet.", "She walked on.", "Closing line here.", "gate stood open at last.",
          "anterns", "tonight.", "A Poet", "About the Author", "The Lantern Road", "Ada Quill"}) {
      EXPECT_NE(text.find(needle), std::string::npos) << c.name << ": " << needle;
    }
  }
  // After a failure the documents and PDFs stay on disk for inspection.
  if (!::testing::Test::HasFailure())
    fs::remove_all(dir);
}

/// A fontconfig file for LibreOffice that stands the typesetter's substitutes in for the
/// catalogue families the document names, so both layouts set the same faces. The machine's
/// own configuration stays underneath.
void writeFontConfig(const fs::path& file, const fs::path& cache) {
  // The stream closes when the function returns, so the file is complete before LibreOffice is
  // started with it.
  std::ofstream out(file);
  out << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
      << "  <include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include>\n"
      << "  <dir>" << typeset::shippedFontsDirectory().string() << "</dir>\n"
      << "  <cachedir>" << cache.string() << "</cachedir>\n";
  // Each alias puts the substitute ahead of the named family. With binding "same" it matches as
  // strongly as the family it stands in for, so a weaker default can't win over it.
  for (const auto& [family, substitute] : typeset::catalogueSubstitutes()) {
    out << "  <alias binding=\"same\"><family>" << family << "</family><prefer><family>"
        << substitute << "</family></prefer></alias>\n";
  }
  out << "</fontconfig>\n";
}

/// Prose of about `words` words in chapters of two scenes, the same text on every run.
BookSource proseBook(int chapters, int wordsPerScene) {
  static constexpr std::string_view kWords[] = {
      "the",        "harbour", "light",   "was",     "gone",    "before", "she",      "reached",
      "quay",       "and",     "wind",    "carried", "salt",    "across", "empty",    "boats",
      "of",         "a",       "morning", "that",    "nobody",  "wanted", "remember", "while",
      "gulls",      "circled", "above",   "old",     "lantern", "keeper", "walked",   "slowly",
      "toward",     "his",     "door",    "in",      "silence", "with",   "tired",    "hands",
      "unexpected", "letters", "under",   "coat"};
  // A fixed seed and unsigned arithmetic, which wraps on overflow by definition, give the same
  // sequence each time. The state lives across chapters and scenes of one call, so their texts
  // differ, while every call starts over.
  unsigned seed = 7;
  const auto next = [&] {
    seed = seed * 1103515245u + 12345u;
    // Uses bits 16 to 30, giving 0 to 32767, since the low bits of such a generator repeat after
    // short cycles. The first call yields 19564; 19564 % 4 is 0, so the first paragraph has 3
    // sentences.
    return (seed >> 16) & 0x7fff;
  };
  BookSource source;
  model::Manuscript& m = source.manuscript;
  m.project.projectTitle = "The Quiet Harbour";
  m.project.projectAuthor = "Ann Lee";
  m.project.trimSize = "6x9";
  for (int c = 0; c < chapters; ++c) {
    model::Chapter chapter = model::createChapter("Chapter " + std::to_string(c + 1), std::nullopt);
    // Fixed ids replace those from createChapter(). This must happen before the chapter is copied
    // into the manuscript and before its scenes take over chapter.id.
    chapter.id = "c" + std::to_string(c + 1);
    m.chapters.push_back(chapter);
    for (int s = 0; s < 2; ++s) {
      model::Scene scene = model::createScene(chapter.id, s);
      scene.id = chapter.id + "s" + std::to_string(s);
      std::string html;
      // The count is checked only between paragraphs, so wordsPerScene is a minimum. A paragraph
      // has at most 6 sentences of 19 words, 114 in all; a request for 150 words can therefore end
      // at 149 + 114 = 263. The words of ", she said." are not counted.
      for (int written = 0; written < wordsPerScene;) {
        html += "<p>";
        const int sentences = 3 + int(next() % 4);
        for (int k = 0; k < sentences; ++k) {
          const int length = 8 + int(next() % 12);
          for (int w = 0; w < length; ++w, ++written) {
            std::string word(kWords[next() % std::size(kWords)]);
            if (w == 0)
              word[0] = char(std::toupper(static_cast<unsigned char>(word[0])));
            // Puts a space before each word except the very first of the paragraph, where k and w
            // are both 0.
            html += (k || w ? " " : "") + word;
          }
          // A remainder of 0, about one sentence in three, ends in ", she said."; the others end
          // in a full stop.
          html += next() % 3 ? "." : ", she said.";
        }
        html += "</p>";
      }
      scene.content = html;
      m.scenes.push_back(scene);
    }
  }
  return source;
}

// LibreOffice sets our document with the faces our PDF uses (a test-only font configuration),
// so the two page counts differ only by how each lays out the same design.
TEST(DocxTools, LibreOfficePagesStayNearOurPdf) {
  if (!haveTool("soffice") || !haveTool("pdfinfo"))
    GTEST_SKIP() << "no LibreOffice";
  ::setenv("FOLIOFORGE_FONTS_DIR", FOLIO_BUILD_DIR "/bin/resources/fonts", 0);
  const fs::path dir = fs::temp_directory_path() / ("docx-pages-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  // With two scenes per chapter these come to at least 3 * 2 * 150 = 900 and 10 * 2 * 1000 = 20000
  // words, so both a short and a long run of pages are compared.
  const std::pair<std::string, BookSource> books[] = {{"short", proseBook(3, 150)},
                                                      {"medium", proseBook(10, 1000)}};
  std::string files;
  std::map<std::string, int> ours;
  for (const auto& [name, source] : books) {
    // Both exports below start from this one built book, so a difference in page counts can't come
    // from different input.
    Result<BookBuild> built = buildBookData(source, {}, "print");
    ASSERT_TRUE(built.ok()) << built.error().message;
    Result<DocxDocument> docx = generateDocx(built.value().book);
    ASSERT_TRUE(docx.ok()) << docx.error().message;
    std::ofstream(dir / (name + ".docx"), std::ios::binary) << docx.value().bytes;
    files += " '" + (dir / (name + ".docx")).string() + "'";
    // LibreOffice writes name.pdf into the same folder, so our PDF needs the suffix to avoid being
    // overwritten.
    const fs::path pdf = dir / (name + "-ours.pdf");
    Result<WrittenPdf> typeset = exportPdf(built.value().book, pdf);
    ASSERT_TRUE(typeset.ok()) << typeset.error().message;
    ours[name] = pageCount(pdf);
  }
  writeFontConfig(dir / "fonts.conf", dir / "fc-cache");
  run("cd '" + dir.string() + "' && FONTCONFIG_FILE='" + (dir / "fonts.conf").string() +
      "' timeout 300 soffice -env:UserInstallation=file://" + dir.string() +
      "/profile --headless --convert-to pdf --outdir '" + dir.string() + "'" + files +
      " >/dev/null 2>&1");
  for (const auto& [name, source] : books) {
    const int theirs = pageCount(dir / (name + ".pdf"));
    // pageCount() gives -1 for a missing PDF, so a failed conversion stops here and doesn't enter
    // the comparison.
    ASSERT_GT(theirs, 0) << name;
    ASSERT_GT(ours[name], 0) << name;
    // Multiplying by 4 tests for a quarter without rounding: with 40 pages of ours a difference of
    // 10 passes, and with 7 pages a difference of 1 passes (4 <= 7) but 2 does not (8 > 7).
    EXPECT_LE(std::abs(theirs - ours[name]) * 4, ours[name])
        << name << ": LibreOffice " << theirs << " pages, ours " << ours[name];
    std::printf("[ pages    ] %s: LibreOffice %d, ours %d\n", name.c_str(), theirs, ours[name]);
  }
  if (!::testing::Test::HasFailure())
    fs::remove_all(dir);
}

TEST(DocxTools, PythonDocxReadsStylesAndText) {
  // Debian's package lives with the system interpreter, which another python3 on the path may hide.
  std::string python;
  for (const char* candidate : {"/usr/bin/python3", "python3"}) {
    // Tries the import itself, because an interpreter can be present without the docx module.
    if (std::system((std::string(candidate) + " -c 'import docx' >/dev/null 2>&1").c_str()) == 0) {
      python = candidate;
      break;
    }
  }
  if (python.empty())
    GTEST_SKIP() << "no python-docx";
  const fs::path dir = fs::temp_directory_path() / ("docx-py-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  BookData book = layoutBook(true, true);
  Result<DocxDocument> r = generateDocx(book);
  ASSERT_TRUE(r.ok());
  const fs::path file = dir / "book.docx";
  std::ofstream(file, std::ios::binary) << r.value().bytes;
  // The script sits in single quotes for the shell, so the Python code may use only double quotes.
  // The file path follows it as sys.argv[1], and 2>&1 brings a Python traceback into out, where
  // the failure messages print it.
  const std::string out = run(
      python +
      " -c 'import docx,sys\n"
      "d=docx.Document(sys.argv[1])\n"
      "names={s.name for s in d.styles}\n"
      "used={p.style.name for p in d.paragraphs}\n"
      "print(\"title=\"+d.core_properties.title)\n"
      "print(\"sections=%d\" % len(d.sections))\n"
      "for n in [\"Chapter Title\",\"Part Title\",\"Scene Break\",\"Body Text\",\"Block Quote\"]:\n"
      "  print(n, n in names, n in used)\n"
      "print(\"text=\"+\"|\".join(p.text for p in d.paragraphs if p.style.name==\"Chapter "
      "Title\"))' '" +
      file.string() + "' 2>&1");
  EXPECT_NE(out.find("title=The Lantern Road"), std::string::npos) << out;
  // One section per division: the title page, two part pages, three chapters and the back matter
  // make 7.
  EXPECT_NE(out.find("sections=7"), std::string::npos) << out;
  for (const char* n : {"Chapter Title", "Part Title", "Scene Break", "Body Text", "Block Quote"}) {
    // The first True means the document defines the style, the second that at least one body
    // paragraph uses it.
    EXPECT_NE(out.find(std::string(n) + " True True"), std::string::npos) << n << "\n" << out;
  }
  // python-docx returns the stored characters, so the capitals must be in the text itself and not
  // just a formatting flag. The join also proves that there are exactly three chapter titles, in
  // order.
  EXPECT_NE(out.find("text=CHAPTER 1: DEPARTURE|CHAPTER 2: ARRIVAL|CHAPTER 3: HOMECOMING"),
            std::string::npos)
      << out;
  fs::remove_all(dir);
}

} // namespace
} // namespace folio::exporting
