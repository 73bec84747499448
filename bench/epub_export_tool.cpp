// epub_export_tool epub FILE [RUNS]: builds the book record of the generated 200,000-word
//   project for e-books and writes it as EPUB RUNS times (default 5), printing "record SECONDS",
//   "write SECONDS" (median) and "epub BYTES"; the last EPUB goes to FILE.
// epub_export_tool markdown FILE: the same book as Markdown (chapter headings, scene breaks as
//   thematic breaks, the scenes' text) for the comparison run with pandoc.

#include "generated_project.h"

#include "content/html_parser.h"
#include "content/markdown_writer.h"
#include "editing/editor_state.h"
#include "export/book_builder.h"
#include "export/epub_writer.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

std::optional<folio::exporting::BookData> generatedBook() {
  folio::editing::EditorState editor;
  (void)editor.loadProject(folio::bench::generateProject());
  folio::exporting::BookSource source;
  source.manuscript = editor.manuscript();
  auto built = folio::exporting::buildBookData(source, {}, "ebook");
  if (!built.ok()) {
    std::cerr << built.error().message << '\n';
    return std::nullopt;
  }
  return std::move(built).value().book;
}

int usage() {
  std::cerr << "usage: epub_export_tool epub|markdown FILE [RUNS]\n";
  return 2;
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 3)
    return usage();
  const std::string mode = argv[1];
  const std::string file = argv[2];
  const auto start = Clock::now();
  auto book = generatedBook();
  if (!book)
    return 1;
  const double record = secondsSince(start);

  if (mode == "markdown") {
    std::string md = "% " + book->title + "\n\n";
    for (const auto& chapter : book->chapters) {
      md += "# " + chapter.title + "\n\n";
      for (std::size_t i = 0; i < chapter.scenes.size(); ++i) {
        if (i)
          md += "* * *\n\n";
        md += folio::content::writeMarkdown(chapter.scenes[i].content) + "\n\n";
      }
    }
    std::ofstream(file, std::ios::binary) << md;
    return 0;
  }
  if (mode != "epub")
    return usage();
  const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
  folio::exporting::EpubOptions options;
  options.nowMilliseconds = 1'781'136'000'000;
  std::vector<double> times;
  folio::Result<folio::exporting::EpubBook> result =
      folio::Error{"not_run", "The export did not run.", {}};
  for (int i = 0; i < runs; ++i) {
    const auto t = Clock::now();
    result = folio::exporting::writeEpub(*book, options);
    times.push_back(secondsSince(t));
    if (!result.ok()) {
      std::cerr << result.error().message << '\n';
      return 1;
    }
  }
  std::sort(times.begin(), times.end());
  std::ofstream(file, std::ios::binary) << result.value().bytes;
  std::cout << "record " << record << "\nwrite " << times[times.size() / 2] << "\nepub "
            << result.value().bytes.size() << '\n';
  return 0;
}
