// The CommonMark examples, read through the whole storage path (cmark-gfm, then the sanitiser)
// and compared with the examples' own HTML after the same sanitiser. The examples come from
// the commonmark-spec package (version 0.29.0, matching the cmark-gfm in use) that
// scripts/setup installs with the end-to-end test tools.

#include "content/html_parser.h"
#include "content/html_writer.h"
#include "content/markdown_reader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

using namespace folio::content;

namespace {

struct Example {
  int number = 0;
  std::string section;
  std::string markdown;
  std::string html;
};

std::string replaceArrows(std::string s) {
  // The examples write tabs as U+2192.
  const std::string arrow = "\xE2\x86\x92";
  for (size_t pos; (pos = s.find(arrow)) != std::string::npos;)
    s.replace(pos, arrow.size(), "\t");
  return s;
}

std::vector<Example> loadExamples(const std::string& path) {
  std::ifstream in(path);
  std::vector<Example> out;
  if (!in)
    return out;
  const std::string fence(32, '`');
  std::string line, section;
  int number = 0;
  while (std::getline(in, line)) {
    if (line.rfind("## ", 0) == 0 || line.rfind("# ", 0) == 0) {
      section = line.substr(line.find(' ') + 1);
      continue;
    }
    if (line != fence + " example")
      continue;
    Example ex;
    ex.number = ++number;
    ex.section = section;
    bool inHtml = false;
    while (std::getline(in, line) && line != fence) {
      if (!inHtml && line == ".") {
        inHtml = true;
        continue;
      }
      (inHtml ? ex.html : ex.markdown) += line + "\n";
    }
    ex.markdown = replaceArrows(ex.markdown);
    ex.html = replaceArrows(ex.html);
    out.push_back(std::move(ex));
  }
  return out;
}

} // namespace

TEST(CommonMarkExamples, ReadAsTheirOwnHtml) {
  const std::string path = FOLIO_SOURCE_DIR "/e2e/node_modules/commonmark-spec/spec.txt";
  const auto examples = loadExamples(path);
  ASSERT_EQ(examples.size(), 649u)
      << "the CommonMark examples are missing from " << path << "; run scripts/setup";

  // Sections outside the content vocabulary: raw HTML is reduced by the sanitiser on the way
  // in, so what remains of it is checked by the sanitiser's own tests.
  const std::set<std::string> outsideVocabulary = {"HTML blocks", "Raw HTML"};
  // Examples where the pinned dialect deliberately differs from plain CommonMark: the autolink
  // extension links bare "www." and URLs, and the Markdown storage form treats those as links.
  const std::map<int, std::string> dialect = {
      {598, "a bare URL inside unmatched angle brackets is linked"},
      {602, "a bare e-mail address inside angle brackets is linked"},
      {604, "a bare URL inside spaced angle brackets is linked"},
      {607, "a bare URL is linked"},
      {608, "a bare e-mail address is linked"},
  };

  int checked = 0;
  std::vector<std::string> failures;
  for (const auto& ex : examples) {
    if (outsideVocabulary.count(ex.section) || dialect.count(ex.number))
      continue;
    ++checked;
    const std::string expected = writeHtml(parseHtml(ex.html));
    const std::string actual = writeHtml(readMarkdown(ex.markdown));
    if (expected != actual) {
      failures.push_back("example " + std::to_string(ex.number) + " (" + ex.section +
                         ")\n  markdown: " + ex.markdown + "  expected: " + expected +
                         "\n  actual:   " + actual);
    }
  }
  EXPECT_GT(checked, 500);
  for (const auto& f : failures)
    ADD_FAILURE() << f;
  std::cout << checked << " examples checked, " << failures.size() << " differ\n";
}
