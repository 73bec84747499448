// Writes the test books of the export word check as project folders:
//   verify_books_tool OUTDIR
// letters (an epistolary novel of block-quoted letters several pages long), one-paragraph
// (chapters of a single long paragraph), poetry (stanzas of short lines), and generated-200k
// (the 200,000-word generated book). export_verify.sh exports each with --verify.
//   verify_books_tool --time PROJECT_DIR [RUNS]
// times, in one process, the PDF compile without and with page text and the word check on the
// page text, medians of RUNS (default 5): what --verify adds to a PDF export.

#include "generated_project.h"
#include "manuscript_generator.h"

#include "editing/editor_state.h"
#include "export/book_builder.h"
#include "export/book_words.h"
#include "export/pdf_export.h"
#include "export/typst_content.h"
#include "export/typst_generator.h"
#include "export/word_check.h"
#include "model/ids.h"
#include "model/records.h"
#include "storage/project_folder.h"
#include "storage/project_writer.h"
#include "typeset/typeset.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;
using folio::editing::ProjectData;

// Besides plain words the list has the forms that are awkward to match in a PDF: curly
// apostrophes, a hyphen, quotation marks with a comma inside, digits, capitals, and long words
// likely to be broken at a line end.
const char* const kWords[] = {"harbour",
                              "lantern",
                              "quiet",
                              "letter",
                              "morning",
                              "window",
                              "river",
                              "stone",
                              "garden",
                              "shadow",
                              "promise",
                              "winter",
                              "summer",
                              "candle",
                              "salt",
                              "bread",
                              "orchard",
                              "bridge",
                              "thunder",
                              "silver",
                              "meadow",
                              "ribbon",
                              "anchor",
                              "marble",
                              "she",
                              "he",
                              "the",
                              "and",
                              "of",
                              "a",
                              "to",
                              "in",
                              "was",
                              "never",
                              "always",
                              "slowly",
                              "again",
                              "beyond",
                              "under",
                              "through",
                              "don\u2019t",
                              "o\u2019clock",
                              "well-known",
                              "Margaret",
                              "Tobias",
                              "extraordinary",
                              "nevertheless",
                              "unquestionably",
                              "\u201Cyes,\u201D",
                              "1848"};

// Random prose from the word list. Each call advances the one generator, so the text depends on
// the seed and on the order of all calls before it. The standard leaves the distribution's
// algorithm open, so another standard library may give other text for the same seed.
class Prose {
public:
  explicit Prose(unsigned seed) : random_(seed) {}
  // `n` words joined by single spaces, with none at the ends; zero gives an empty string.
  std::string words(int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
      out += (i ? " " : "") + std::string(kWords[pick(std::size(kWords))]);
    return out;
  }
  std::string sentences(int n) {
    std::string out;
    for (int i = 0; i < n; ++i) {
      // `pick(14)` yields 0 to 13, so a sentence has 8 to 21 words, 14.5 on average. It is
      // therefore never empty and `s[0]` exists.
      std::string s = words(8 + static_cast<int>(pick(14)));
      // Only the first byte is raised. The cast to unsigned char is required because `toupper` is
      // undefined for negative values, which the first byte of a curly quotation mark would be
      // where char is signed.
      s[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
      out += (i ? " " : "") + s + ".";
    }
    return out;
  }

private:
  // A uniform index from 0 to n - 1. `n` must not be 0, as the subtraction would wrap round to the
  // largest value.
  std::size_t pick(std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_);
  }
  std::mt19937 random_;
};

// Builds a project with one scene per chapter. `chapterHtml` gets the chapter index from 0 and is
// called in chapter order, which matters for callers that draw from a shared generator; the titles
// count from 1.
ProjectData bookOf(const std::string& title, int chapters,
                   const std::function<std::string(int)>& chapterHtml) {
  ProjectData data;
  data.project.projectId = folio::model::newId();
  data.project.projectTitle = title;
  data.parts.emplace();
  for (int c = 0; c < chapters; ++c) {
    auto chapter = folio::model::createChapter(fmt::format("Chapter {}", c + 1), std::nullopt);
    // The scene takes the chapter's id, so it has to be created before the chapter is moved into
    // the list below.
    auto scene = folio::model::createScene(chapter.id, 0);
    scene.content = chapterHtml(c);
    data.scenes.push_back(std::move(scene));
    data.chapters.push_back(std::move(chapter));
  }
  return data;
}

// Writes `data` as a fresh project folder and prints its path to standard output once it is saved.
// On a failed save the message goes to standard error and the result is false.
bool write(const ProjectData& data, const fs::path& dir) {
  // Whatever is already at `dir` is deleted, so files from an earlier run cannot mix with the new
  // book.
  fs::remove_all(dir);
  fs::create_directories(dir);
  folio::editing::EditorState state;
  (void)state.loadProject(data);
  folio::storage::ProjectFolder folder;
  folder.root = fs::canonical(dir);
  folio::storage::SaveOptions all;
  all.everything = true;
  const auto saved = folio::storage::saveProject(folder, state, all);
  if (!saved.ok()) {
    std::cerr << dir << ": " << saved.error->message << '\n';
    return false;
  }
  std::cout << dir.string() << '\n';
  return true;
}

// Takes a copy, because sorting would otherwise reorder the caller's samples. Five values give
// index 2, the true middle; four also give index 2, the upper of the two middle values.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Runs `work` once and returns the seconds it took. Any return value is dropped, so callers pass
// results out through captured variables.
template <typename Work> double secondsOf(Work&& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Loads and builds the book once, outside the timing, then measures three steps per run: a compile
// without page text, a compile with it, and the word check on that text. Only the medians are
// compared.
int timeCheck(const fs::path& project, int runs) {
  auto loaded = folio::exporting::loadBookSource(project.string());
  if (!loaded.ok()) {
    std::cerr << loaded.error().message << '\n';
    return 1;
  }
  auto built = folio::exporting::buildBookData(loaded.value(), {}, "print");
  if (!built.ok()) {
    std::cerr << built.error().message << '\n';
    return 1;
  }
  folio::exporting::BookData book = built.value().book;
  std::map<std::string, std::string> files = folio::exporting::ornamentFiles(book);
  // Scene images join the ornaments in one map from file name to bytes. `emplace` leaves an entry
  // that is already there untouched.
  for (const auto& [src, file] : folio::exporting::typst::sceneImageFiles(book.images))
    files.emplace(file, book.images.find(src)->second.bytes);
  const std::string document = folio::exporting::generateTypstDocument(book);
  std::vector<double> plain, withText, check;
  std::string pages;
  folio::exporting::WordCheck result;
  // One run more than asked for, because the first is discarded: `runs` of 5 compiles six times
  // each way and keeps five samples.
  for (int run = 0; run < runs + 1; ++run) {
    const double a = secondsOf([&] { (void)folio::typeset::compilePdf(document, files); });
    // Starts empty because the result is only produced inside the timed lambda, which assigns it.
    std::optional<folio::Result<folio::typeset::CompiledPdf>> compiled;
    const double b = secondsOf(
        [&] { compiled = folio::typeset::compilePdf(document, files, {.pageText = true}); });
    pages.clear();
    for (const std::string& page : compiled->value().pageTexts)
      pages += page + "\n";
    // Extracting the book's words is inside the timed lambda too, so its cost counts towards the
    // check.
    const double c = secondsOf(
        [&] { result = folio::exporting::checkWords(folio::exporting::bookWords(book), pages); });
    if (run == 0)
      continue; // the first compile also builds the font set
    plain.push_back(a);
    withText.push_back(b);
    check.push_back(c);
  }
  const double compile = median(plain);
  // The cost of page text is not measured directly but is the difference of two medians, so noise
  // can make a very small cost come out negative.
  const double pageText = median(withText) - compile;
  const double words = median(check);
  // With a 2.0 s compile, 0.1 s for page text and 0.05 s for the check, the last figure is 100 *
  // 0.15 / 2.0 = 7.5%. The word counts are those of the last run.
  std::cout << fmt::format("compile {:.3f} s, page text +{:.3f} s, word check {:.3f} s "
                           "({} words, {} missing): --verify adds {:.1f}% of the compile\n",
                           compile, pageText, words, result.bookWords, result.missing,
                           100 * (pageText + words) / compile);
  return 0;
}

} // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::string(argv[1]) == "--time")
    return timeCheck(argv[2], argc > 3 ? std::atoi(argv[3]) : 5);
  if (argc != 2) {
    std::cerr << "usage: verify_books_tool OUTDIR\n";
    return 2;
  }
  const fs::path out = argv[1];
  // One generator serves the three books below in turn, so changing how much text one of them
  // draws also changes the text of those after it.
  Prose prose(7);

  // Each letter is four to six pages: salutation, long paragraphs, a signature line.
  const ProjectData letters = bookOf("Letters from the Coast", 20, [&](int) {
    std::string html;
    for (int letter = 0; letter < 4; ++letter) {
      html += "<p>" + prose.sentences(2) + "</p><blockquote><p>Dear Margaret,</p>";
      // Eight paragraphs of 12 sentences at 14.5 words make about 1,400 words a letter, all inside
      // one block quotation so that it has to break across pages.
      for (int p = 0; p < 8; ++p)
        html += "<p>" + prose.sentences(12) + "</p>";
      html += "<p>\u2014 Yours ever, Tobias</p></blockquote>";
    }
    return html;
  });
  // A chapter of one paragraph of about 3,000 words, under the opening drop cap.
  const ProjectData paragraphs =
      bookOf("One Breath", 30, [&](int) { return "<p>" + prose.sentences(200) + "</p>"; });
  // Each stanza is one centred paragraph with breaks between its lines but none after the last.
  // The book comes to 60 * 8 * 4 * 6 = 11,520 words.
  const ProjectData poetry = bookOf("Salt and Lantern", 60, [&](int) {
    std::string html;
    for (int stanza = 0; stanza < 8; ++stanza) {
      html += "<p style=\"text-align: center\">";
      for (int line = 0; line < 4; ++line)
        html += (line ? "<br>" : "") + prose.words(6);
      html += "</p>";
    }
    return html;
  });
  // The chain stops at the first book that fails, and the large generated project is not even
  // built unless the three before it were written.
  bool ok = write(letters, out / "letters") && write(paragraphs, out / "one-paragraph") &&
            write(poetry, out / "poetry") &&
            write(folio::bench::generateProject(), out / "generated-200k");
  return ok ? 0 : 1;
}
