// typst_generate [RUNS]: Typst source for the generated 200,000-word book, median of RUNS
// (default 9) runs of generateTypstDocument; prints "words N", "bytes N" and "seconds S".
// The record is built once, outside the timing, with styles that turn on every treatment the
// generator writes per chapter (drop cap, small capitals, scene headers, ornaments).

#include "generated_book.h"
#include "manuscript_generator.h"

#include "export/typst_generator.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace folio;

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
  const bench::GeneratedManuscript manuscript = bench::generateManuscript(200000);
  const exporting::BookData book = bench::generatedBook(manuscript);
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
