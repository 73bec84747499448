// typst_generate [RUNS]: Typst source for the generated 200,000-word book, median of RUNS
// (default 9) runs of generateTypstDocument; prints "words N", "bytes N" and "seconds S".
// The record is built once, outside the timing, with styles that turn on every treatment the
// generator writes per chapter (drop cap, small capitals, scene headers, ornaments).

#include "manuscript_generator.h"

#include "content/html_parser.h"
#include "export/typst_generator.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace folio;
using exporting::Json;

exporting::BookData bookFrom(const bench::GeneratedManuscript& manuscript) {
  exporting::BookData book;
  book.title = "Generated";
  book.author = "Bench";
  book.styles["first_paragraph"] =
      exporting::ResolvedStyle(Json{{"openingScene",
                                     {{"dropCapEnabled", true},
                                      {"textTransformType", "smallCaps"},
                                      {"indentSuppression", true}}}});
  book.styles["scene_break"] =
      exporting::ResolvedStyle(Json{{"ornamentation", {{"ornament", "util-diamond"}}}});
  book.styles["running_header"] = exporting::ResolvedStyle(
      Json{{"runningContent", {{"leftPage", "%title%"}, {"rightPage", "%chapter_title%"}}}});
  exporting::OrnamentData diamond;
  diamond.type = "glyph";
  diamond.value = "\u25C6";
  book.ornamentLibrary["util-diamond"] = diamond;
  int number = 0;
  for (const bench::GeneratedChapter& generated : manuscript.chapters) {
    exporting::ChapterData chapter;
    chapter.id = "c" + std::to_string(++number);
    chapter.headingLabel = "Chapter " + std::to_string(number);
    chapter.headingTitle = generated.title;
    chapter.title = chapter.headingLabel + ": " + chapter.headingTitle;
    int sceneNumber = 0;
    for (const bench::GeneratedScene& scene : generated.scenes) {
      exporting::BookScene bookScene;
      bookScene.header.number = ++sceneNumber;
      bookScene.header.lines.push_back({model::HeaderField::Title, scene.title});
      bookScene.content = content::parseHtml(scene.html);
      chapter.scenes.push_back(std::move(bookScene));
    }
    book.chapters.push_back(std::move(chapter));
  }
  return book;
}

} // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
  const bench::GeneratedManuscript manuscript = bench::generateManuscript(200000);
  const exporting::BookData book = bookFrom(manuscript);
  std::vector<double> seconds;
  std::size_t bytes = 0;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    const std::string source = exporting::generateTypstDocument(book);
    seconds.push_back(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    bytes = source.size();
  }
  std::sort(seconds.begin(), seconds.end());
  std::printf("words %d\nbytes %zu\nseconds %.4f\n", manuscript.words, bytes,
              seconds[seconds.size() / 2]);
  return 0;
}
