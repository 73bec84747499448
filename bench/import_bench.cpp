// Import of a generated 200,000-word book written as DOCX and EPUB by pandoc, timed up to the
// import data and, separately, the writing of the project folder; compared with pandoc reading
// the same files (docx → html, epub → markdown). Medians of repeated runs.
//
//   import_bench [--words N] [--runs N] [--pandoc-runs N] [--keep DIR]

#include "content/content.h"
#include "import/pipeline.h"
#include "manuscript_generator.h"
#include "storage/project_create.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;
using namespace folio;

namespace {

// Uses a steady clock, so a change of the system time during a run cannot distort the figure. The
// work hands back results and errors through what it captures.
double seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Sorts its own copy and needs at least one value. Seven runs give the fourth smallest, four runs
// the mean of the second and third.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// True only for exit status zero, so commands chained with && succeed only if each of them does.
bool shell(const std::string& command) { return std::system(command.c_str()) == 0; }

std::string quoted(const fs::path& p) {
  std::string out(1, '\'');
  out += p.string();
  out += '\'';
  return out;
}

// Writes parts and chapters alike as level-one headings, told apart only by their wording. The
// blank line after each piece keeps Markdown from running it into the next.
std::string bookMarkdown(int words) {
  const bench::GeneratedManuscript book = bench::generateManuscript(words, 11);
  std::string md;
  // Rounded up, so there are at most four parts: ten chapters give (10 + 3) / 4 = 3, hence parts
  // of 3, 3, 3 and 1.
  const std::size_t perPart = (book.chapters.size() + 3) / 4;
  for (std::size_t c = 0; c < book.chapters.size(); ++c) {
    if (c % perPart == 0)
      md += "# Part " + std::to_string(c / perPart + 1) + "\n\n";
    md += "# Chapter " + std::to_string(c + 1) + ": " + book.chapters[c].title + "\n\n";
    for (std::size_t s = 0; s < book.chapters[c].scenes.size(); ++s) {
      // The break stands between scenes only; a chapter's first scene follows its heading
      // directly.
      if (s)
        md += "* * *\n\n";
      md += content::htmlToMarkdown(book.chapters[c].scenes[s].html) + "\n\n";
    }
  }
  return md;
}

// One line of the printed table. The three times are medians in seconds; the counts come from the
// last import run.
struct Row {
  std::string name;
  double ours = 0;
  double write = 0;
  double pandoc = 0;
  int words = 0;
  int chapters = 0;
  int scenes = 0;
};

} // namespace

int main(int argc, char** argv) {
  int words = 200000;
  int runs = 7;
  int pandocRuns = 3;
  std::string keep;
  // Options are read as name and value pairs. An unknown name is skipped with its value, and a
  // last name without a value is ignored.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--words")
      words = std::atoi(argv[i + 1]);
    else if (a == "--runs")
      runs = std::atoi(argv[i + 1]);
    else if (a == "--pandoc-runs")
      pandocRuns = std::atoi(argv[i + 1]);
    else if (a == "--keep")
      keep = argv[i + 1];
  }
  // Checked first, so a missing pandoc ends the run before a book is generated.
  if (std::system("command -v pandoc >/dev/null 2>&1") != 0) {
    std::cerr << "pandoc is needed to write the DOCX and EPUB files.\n";
    return 1;
  }
  fs::path dir = keep.empty() ? fs::temp_directory_path() /
                                    ("folio-import-bench-" + std::to_string(::getpid()))
                              : fs::path(keep);
  fs::create_directories(dir);
  { std::ofstream(dir / "book.md") << bookMarkdown(words); }
  // The stream that wrote book.md was destroyed at the end of its statement, so the file is
  // complete when pandoc opens it.
  if (!shell("cd " + quoted(dir) +
             " && pandoc -f markdown -t docx -o book.docx book.md && pandoc -f markdown -t epub3 "
             "--metadata title=Bench -o book.epub book.md")) {
    std::cerr << "pandoc could not write the files.\n";
    return 1;
  }

  std::vector<Row> rows;
  for (const auto& [file, pandocCommand] : std::vector<std::pair<std::string, std::string>>{
           {"book.docx", "pandoc -f docx -t html -o /dev/null book.docx"},
           {"book.epub", "pandoc -f epub -t markdown -o /dev/null book.epub"}}) {
    Row row;
    row.name = file;
    std::vector<double> ours;
    std::vector<double> writes;
    for (int r = 0; r < runs; ++r) {
      // Declared outside the timed work so the import can be checked and then written to disk; the
      // starting value is only there to be replaced.
      Result<importing::ImportOutcome> outcome = importing::ImportOutcome{};
      ours.push_back(seconds([&] { outcome = importing::importFiles({dir / file}); }));
      if (!outcome.ok()) {
        std::cerr << file << ": " << outcome.error().message << '\n';
        return 1;
      }
      row.words = outcome.value().summary.wordCount;
      row.chapters = outcome.value().summary.chapters;
      row.scenes = outcome.value().summary.scenes;
      const fs::path project = dir / ("project-" + std::to_string(r));
      // Each write starts without a project folder of that name, and the removal stays outside the
      // timing.
      fs::remove_all(project);
      writes.push_back(seconds([&] {
        if (auto w = storage::writeImportedProject(project.string(), outcome.value().data, "Bench");
            !w) {
          std::cerr << "write failed: " << w.error().message << '\n';
          // A return here would only leave the lambda, so the whole program is ended instead.
          std::exit(1);
        }
      }));
      fs::remove_all(project);
    }
    std::vector<double> theirs;
    for (int r = 0; r < pandocRuns; ++r) {
      // This time includes starting the shell and pandoc, while the import above runs inside this
      // process.
      theirs.push_back(seconds([&] { shell("cd " + quoted(dir) + " && " + pandocCommand); }));
    }
    row.ours = median(ours);
    row.write = median(writes);
    row.pandoc = median(theirs);
    rows.push_back(row);
  }

  std::printf("%-10s %9s %9s %8s %10s %11s %10s %7s\n", "file", "words", "chapters", "scenes",
              "import s", "write s", "pandoc s", "ratio");
  // The ratio is pandoc's time over the import's: 2.0 s against 0.5 s prints 4.0x, and above 1 the
  // import is the faster.
  for (const Row& r : rows) {
    std::printf("%-10s %9d %9d %8d %10.3f %11.3f %10.3f %6.1fx\n", r.name.c_str(), r.words,
                r.chapters, r.scenes, r.ours, r.write, r.pandoc, r.pandoc / r.ours);
  }
  // A folder named with --keep stays, with the generated book files in it.
  if (keep.empty())
    fs::remove_all(dir);
  return 0;
}
