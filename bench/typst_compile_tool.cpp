// typst_compile_tool book FILE [WORDS]: writes a long book as Typst markup (chapters as
//   headings, generated prose as paragraphs) for compile benchmarks.
// typst_compile_tool generated FILE [WORDS]: writes the generator's markup for the generated
//   book as an export prints it: drop caps with small capitals, scene headers and breaks,
//   running heads, and in every fifth chapter a scene set as one block quotation of several
//   pages (a letter) and an opening paragraph of a whole scene's length.
// typst_compile_tool time FILE [RUNS]: compiles FILE RUNS times (default 6) through the core's
//   PDF compiler, printing "fonts SECONDS", "faces N", "first SECONDS", "repeat SECONDS" (median
//   of the later runs, when there are any) and "pdf BYTES" lines for typst_compile.sh; the PDF
//   goes to FILE with ".pdf" appended.

#include "generated_book.h"
#include "manuscript_generator.h"

#include "content/html_parser.h"
#include "content/plain_text.h"
#include "export/typst_generator.h"
#include "typeset/typeset.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

/// Prose as literal Typst markup: every character that could start markup is escaped.
std::string escapeMarkup(std::string_view text) {
  static const std::string_view kMarkupChars = "\\#$*@[]_`<>=-+/~'\"";
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (kMarkupChars.find(c) != std::string_view::npos)
      out += '\\';
    out += c;
  }
  return out;
}

std::string bookMarkup(int words) {
  folio::bench::GeneratedManuscript manuscript = folio::bench::generateManuscript(words);
  std::string out = "#set page(width: 6in, height: 9in, margin: 0.75in)\n"
                    "#set text(font: (\"Georgia\", \"Times New Roman\", \"serif\"), size: 11pt, "
                    "lang: \"en\")\n"
                    "#set par(leading: 0.65em, first-line-indent: (amount: 1.5em, all: true), "
                    "justify: true)\n"
                    "#show heading.where(level: 1): it => { pagebreak(weak: true); v(2in); "
                    "align(center, text(font: \"Garamond\", size: 18pt, it.body)); v(1em) }\n\n";
  for (const folio::bench::GeneratedChapter& chapter : manuscript.chapters) {
    out += "= " + escapeMarkup(chapter.title) + "\n\n";
    bool firstScene = true;
    for (const folio::bench::GeneratedScene& scene : chapter.scenes) {
      if (!firstScene)
        out += "#align(center)[\\* \\* \\*]\n\n";
      firstScene = false;
      std::string text =
          folio::content::plainTextPreservingParagraphs(folio::content::parseHtml(scene.html));
      out += escapeMarkup(text) + "\n\n";
    }
  }
  return out;
}

std::string generatedMarkup(int words) {
  const folio::bench::GeneratedManuscript manuscript = folio::bench::generateManuscript(words);
  return folio::exporting::generateTypstDocument(
      folio::bench::generatedBook(manuscript, {.dropCapLines = 3, .letters = true}));
}

int write(const std::string& path, const std::string& markup) {
  std::ofstream out(path, std::ios::binary);
  out << markup;
  if (!out) {
    std::cerr << "Could not write " << path << "\n";
    return 1;
  }
  return 0;
}

int time(const std::string& path, int runs) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream source;
  source << in.rdbuf();
  if (!in) {
    std::cerr << "Could not read " << path << "\n";
    return 1;
  }

  auto start = Clock::now();
  folio::typeset::FontSetInfo fonts = folio::typeset::fontSet();
  std::printf("fonts %.4f\nfaces %d\n", secondsSince(start), fonts.faceCount);

  std::vector<double> repeats;
  std::string pdf;
  for (int run = 0; run < std::max(runs, 1); ++run) {
    start = Clock::now();
    folio::Result<folio::typeset::CompiledPdf> result =
        folio::typeset::compilePdf(source.str(), {});
    double seconds = secondsSince(start);
    if (!result.ok()) {
      std::cerr << result.error().message << "\n";
      return 1;
    }
    if (run == 0)
      std::printf("first %.4f\n", seconds);
    else
      repeats.push_back(seconds);
    pdf = std::move(result.value().pdf);
  }
  std::sort(repeats.begin(), repeats.end());
  if (!repeats.empty())
    std::printf("repeat %.4f\n", repeats[repeats.size() / 2]);
  std::printf("pdf %zu\n", pdf.size());
  std::ofstream(path + ".pdf", std::ios::binary) << pdf;
  return 0;
}

} // namespace

int main(int argc, char** argv) {
  const int words = argc >= 4 ? std::stoi(argv[3]) : 200'000;
  if (argc >= 3 && std::string(argv[1]) == "book")
    return write(argv[2], bookMarkup(words));
  if (argc >= 3 && std::string(argv[1]) == "generated")
    return write(argv[2], generatedMarkup(words));
  if (argc >= 3 && std::string(argv[1]) == "time")
    return time(argv[2], argc >= 4 ? std::stoi(argv[3]) : 6);
  std::cerr << "usage: typst_compile_tool book|generated FILE [WORDS] | time FILE [RUNS]\n";
  return 2;
}
