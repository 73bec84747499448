// docx_export [RUNS] [OUT_DIR]: DOCX export of the generated 200,000-word book against pandoc
// converting the same text from Markdown, median of RUNS (default 5) runs each. Writes the
// documents to OUT_DIR (default a temporary folder) so they can be opened afterwards.

#include "manuscript_generator.h"

#include "content/content.h"
#include "content/html_parser.h"
#include "export/docx_writer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace folio;

// Calls fn `runs` times in a row and answers the middle of the sorted wall times. An even count
// takes the upper middle: 4 runs give index 2, the third fastest. `runs` must be at least 1, or
// the index falls outside the empty vector. Whatever fn assigns by reference keeps the value of
// the last run.
template <typename Fn> double median(int runs, Fn&& fn) {
  std::vector<double> seconds;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    fn();
    seconds.push_back(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(seconds.begin(), seconds.end());
  return seconds[seconds.size() / 2];
}

// Fills the export record by hand, with justified text, drop caps, running headers and scene
// ornaments, so the timed export has styling to work through and not just plain paragraphs.
exporting::BookData bookFrom(const bench::GeneratedManuscript& m) {
  exporting::BookData book;
  book.title = "The Generated Book";
  book.author = "A. Writer";
  exporting::ResolvedStyles& s = book.styles;
  s["paragraph"] = exporting::ResolvedStyle(
      exporting::Json{{"typography", {{"fontSize", "11pt"}, {"lineHeight", "1.5"}}},
                      {"spacing", {{"firstLineIndent", "18pt"}}},
                      {"alignment", {{"textAlign", "justify"}}}});
  s["first_paragraph"] =
      exporting::ResolvedStyle(exporting::Json{{"openingScene",
                                                {{"dropCapEnabled", true},
                                                 {"textTransformType", "smallCaps"},
                                                 {"indentSuppression", true}}}});
  s["running_header"] = exporting::ResolvedStyle(exporting::Json{
      {"runningContent", {{"leftPage", "%title%"}, {"rightPage", "%chapter_title%"}}}});
  s["running_footer"] = exporting::ResolvedStyle(exporting::Json{
      {"runningContent", {{"leftPage", "%page_number%"}, {"rightPage", "%page_number%"}}}});
  s["scene_break"] =
      exporting::ResolvedStyle(exporting::Json{{"ornamentation", {{"ornament", "util-diamond"}}}});
  exporting::OrnamentData diamond;
  diamond.type = "glyph";
  diamond.value = "\u25C6";
  // The key has to match the ornament id named in the scene_break style above.
  book.ornamentLibrary["util-diamond"] = diamond;
  int number = 0;
  for (const bench::GeneratedChapter& c : m.chapters) {
    exporting::ChapterData ch;
    // The increment comes first, so the first chapter gets id "c1" and label "Chapter 1", and the
    // lines below reuse the same number.
    ch.id = "c" + std::to_string(++number);
    ch.headingLabel = "Chapter " + std::to_string(number);
    ch.headingTitle = c.title;
    ch.title = ch.headingLabel + ": " + c.title;
    for (const bench::GeneratedScene& sc : c.scenes) {
      exporting::BookScene scene;
      scene.header.lines.push_back({model::HeaderField::Title, sc.title});
      // Parsing happens here, while the record is built, so it is not part of the time measured
      // around generateDocx.
      scene.content = content::parseHtml(sc.html);
      ch.scenes.push_back(std::move(scene));
    }
    book.chapters.push_back(std::move(ch));
  }
  return book;
}

} // namespace

int main(int argc, char** argv) {
  // The style tables ship in the source tree's resources folder.
  ::setenv("FOLIOFORGE_RESOURCES_DIR", FOLIO_SOURCE_DIR "/resources", 0);
  // atoi answers 0 for text that is no number, and max raises that to the 1 run median() needs.
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const std::filesystem::path out = argc > 2
                                        ? std::filesystem::path(argv[2])
                                        : std::filesystem::temp_directory_path() / "docx-bench";
  std::filesystem::create_directories(out);

  const bench::GeneratedManuscript manuscript = bench::generateManuscript(200'000);
  exporting::BookData book = bookFrom(manuscript);

  std::string markdown;
  for (const bench::GeneratedChapter& c : manuscript.chapters) {
    markdown += "# " + c.title + "\n\n";
    // Reset for each chapter, so a thematic break stands between scenes but not between a chapter
    // heading and its first scene.
    bool first = true;
    for (const bench::GeneratedScene& sc : c.scenes) {
      if (!first)
        markdown += "---\n\n";
      first = false;
      markdown += "## " + sc.title + "\n\n" + content::htmlToMarkdown(sc.html) + "\n\n";
    }
  }
  const std::filesystem::path md = out / "book.md";
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before pandoc reads it.
  std::ofstream(md, std::ios::binary) << markdown;

  // Starts as an error so the variable has a value before the lambda assigns it. Each run
  // overwrites it, and only the last run's result is checked and written out.
  Result<exporting::DocxDocument> result = Error{"not_run", "The export did not run.", {}};
  const double ours = median(runs, [&] { result = exporting::generateDocx(book); });
  if (!result.ok()) {
    std::fprintf(stderr, "export failed: %s\n", result.error().message.c_str());
    return 1;
  }
  std::ofstream(out / "ours.docx", std::ios::binary) << result.value().bytes;

  const std::string pandoc = "pandoc -f markdown -t docx -o '" + (out / "pandoc.docx").string() +
                             "' '" + md.string() + "'";
  bool pandocOk = true;
  // This time includes starting the shell and pandoc and reading and writing files, while ours
  // covers only generateDocx in memory. The system call stands left of the &&, so pandoc runs
  // every time and one failure keeps pandocOk false.
  const double theirs =
      median(runs, [&] { pandocOk = std::system(pandoc.c_str()) == 0 && pandocOk; });

  std::printf("words %d, chapters %zu\n", manuscript.words, book.chapters.size());
  std::printf("folioforge docx  median %.3f s  (%zu bytes)\n", ours, result.value().bytes.size());
  if (pandocOk) {
    std::printf("pandoc md->docx  median %.3f s\n", theirs);
    // Pandoc's median over ours: 1.2 s against 0.3 s prints 4.0x.
    std::printf("ratio            %.1fx faster\n", theirs / ours);
  } else {
    std::printf("pandoc failed or is not installed\n");
  }
  return 0;
}
