// content_tool generate DIR [WORDS]: writes DIR/manuscript.html and DIR/manuscript.md.
// content_tool time DIR [RUNS]: best-of-RUNS seconds for each conversion of those files,
// printed as "name seconds" lines for content_roundtrip.sh.

#include "manuscript_generator.h"

#include "content/content.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

// If the file cannot be opened, the stream is already in a failed state, the insertion does
// nothing and the result is false.
bool writeFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  return static_cast<bool>(out);
}

// A file that cannot be opened gives an empty string rather than an error. The "time" command
// relies on this to tell that nothing has been generated yet.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Keeps the smallest of the measured times: runs of 0.031, 0.029 and 0.035 s give 0.029. The
// starting value only has to be larger than a real run, and runs must be at least 1 for the result
// to be a measurement.
template <typename Fn> double best(int runs, Fn&& fn) {
  double bestSeconds = 1e9;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    fn();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    bestSeconds = std::min(bestSeconds, elapsed.count());
  }
  return bestSeconds;
}

} // namespace

int main(int argc, char** argv) {
  // Exit status 2 means wrong usage here and for an unknown command, while 1 means that reading or
  // writing the files failed.
  if (argc < 3) {
    std::cerr << "Usage: content_tool generate DIR [WORDS] | content_tool time DIR [RUNS]\n";
    return 2;
  }
  const std::string command = argv[1];
  const std::string dir = argv[2];
  if (command == "generate") {
    const int words = argc > 3 ? std::stoi(argv[3]) : 200'000;
    const auto book = folio::bench::generateManuscript(words);
    const std::string html = book.joinedHtml();
    // If the HTML file fails, the || stops there and the Markdown is neither converted nor
    // written.
    if (!writeFile(dir + "/manuscript.html", html) ||
        !writeFile(dir + "/manuscript.md", folio::content::htmlToMarkdown(html))) {
      std::cerr << "Could not write the manuscript files in " << dir << ".\n";
      return 1;
    }
    std::cout << book.words << " words\n";
    return 0;
  }
  if (command == "time") {
    const int runs = argc > 3 ? std::stoi(argv[3]) : 5;
    const std::string html = readFile(dir + "/manuscript.html");
    const std::string markdown = readFile(dir + "/manuscript.md");
    if (html.empty() || markdown.empty()) {
      std::cerr << "Run \"content_tool generate " << dir << "\" first.\n";
      return 1;
    }
    // Both inputs are already in memory, so file reading stays out of the timings. The first word
    // of each line is the name the script reads.
    std::printf("html_to_markdown %.6f\n",
                best(runs, [&] { (void)folio::content::htmlToMarkdown(html); }));
    std::printf("markdown_to_html %.6f\n",
                best(runs, [&] { (void)folio::content::markdownToHtml(markdown); }));
    std::printf("round_trip %.6f\n", best(runs, [&] {
                  (void)folio::content::markdownToHtml(folio::content::htmlToMarkdown(html));
                }));
    return 0;
  }
  std::cerr << "Unknown command \"" << command << "\".\n";
  return 2;
}
