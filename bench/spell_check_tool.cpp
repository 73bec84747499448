// Spelling benchmarks on generated prose (see spell_text.h); spell_check.sh runs them beside
// the hunspell command.
//   spell_check_tool book DIR [WORDS]  writes DIR/book.txt (a paragraph per line) and
//                                     DIR/book-wrapped.txt (80 columns)
//   spell_check_tool check FILE        checks every line of FILE with a fresh checker; prints
//                                     the times and the unique flagged words to stderr/stdout
//   spell_check_tool keystroke         one keystroke in the first paragraph of a 5,000-word
//                                     scene: checkParagraphs to the result event, 50 times

#include "language/spell_checker.h"
#include "language/spell_store.h"
#include "language/tokenizer.h"
#include "spell_text.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <iostream>
#include <set>
#include <thread>

using namespace folio;
using Clock = std::chrono::steady_clock;

namespace {

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

int book(const std::filesystem::path& dir, int words) {
  bench::SpellTextOptions options;
  options.words = words;
  const auto paragraphs =
      bench::generateSpellParagraphs(language::dictionaryDirectory() / "en_US.dic", options);
  if (paragraphs.empty()) {
    std::cerr << "The dictionary is missing; build first.\n";
    return 1;
  }
  std::filesystem::create_directories(dir);
  std::ofstream lines(dir / "book.txt");
  for (const std::string& p : paragraphs)
    lines << p << '\n';
  std::ofstream(dir / "book-wrapped.txt") << bench::wrapParagraphs(paragraphs);
  std::cerr << fmt::format("{} words in {} paragraphs\n", words, paragraphs.size());
  return 0;
}

int check(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<std::string> paragraphs;
  for (std::string line; std::getline(in, line);)
    if (!line.empty())
      paragraphs.push_back(line);
  const auto start = Clock::now();
  auto opened = language::SpellChecker::open(language::dictionaryDirectory());
  if (!opened) {
    std::cerr << opened.error().message << '\n';
    return 1;
  }
  const double load = secondsSince(start);
  const auto checkStart = Clock::now();
  std::set<std::string> flagged;
  std::size_t findings = 0;
  for (const std::string& p : paragraphs)
    for (const language::Misspelling& m : opened.value()->check(p)) {
      flagged.insert(m.word);
      ++findings;
    }
  const double checking = secondsSince(checkStart);
  std::cerr << fmt::format("load {:.3f} s, check {:.3f} s, total {:.3f} s; {} findings, {} "
                           "unique, {} distinct words cached\n",
                           load, checking, load + checking, findings, flagged.size(),
                           opened.value()->cachedWords());
  for (const std::string& w : flagged)
    std::cout << w << '\n';
  return 0;
}

int keystroke() {
  bench::SpellTextOptions options;
  options.words = 5000;
  options.seed = 7;
  auto paragraphs =
      bench::generateSpellParagraphs(language::dictionaryDirectory() / "en_US.dic", options);
  std::atomic<int> events{0};
  language::SpellCheckStore::Options storeOptions;
  // The page's side of the event: the state is built and handed over as it would be sent.
  storeOptions.changed = [&](const nlohmann::json& state) {
    events += state.dump().empty() ? 0 : 1;
  };
  language::SpellCheckStore store(storeOptions);
  store.initWorker();
  while (!store.ready())
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // Keys are positions, as in the editor: a character typed in the first paragraph moves
  // every later key, so the whole scene goes to the checker again.
  auto scene = [&](int typed) {
    std::vector<language::SpellParagraph> out;
    long long pos = 0;
    for (std::size_t i = 0; i < paragraphs.size(); ++i) {
      std::string text = paragraphs[i];
      if (i == 0)
        text.insert(0, static_cast<std::size_t>(typed), 'a');
      out.push_back({std::to_string(pos), text, pos + 1});
      pos += static_cast<long long>(language::toUtf16(text).size()) + 2;
    }
    return out;
  };
  store.checkParagraphs(scene(0));
  store.waitForChecks();
  std::vector<double> ms;
  for (int typed = 1; typed <= 50; ++typed) {
    auto paragraphsNow = scene(typed);
    const auto start = Clock::now();
    store.checkParagraphs(paragraphsNow);
    // Returns once the result is merged and its event sent.
    store.waitForChecks();
    ms.push_back(secondsSince(start) * 1000);
  }
  std::sort(ms.begin(), ms.end());
  std::cerr << fmt::format("keystroke in a {}-paragraph 5,000-word scene: median {:.2f} ms, p95 "
                           "{:.2f} ms, max {:.2f} ms\n",
                           paragraphs.size(), ms[ms.size() / 2], ms[ms.size() * 95 / 100],
                           ms.back());
  return 0;
}

} // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "book" && argc >= 3)
    return book(argv[2], argc >= 4 ? std::stoi(argv[3]) : 200000);
  if (mode == "check" && argc >= 3)
    return check(argv[2]);
  if (mode == "keystroke")
    return keystroke();
  std::cerr << "usage: spell_check_tool book DIR [WORDS] | check FILE | keystroke\n";
  return 2;
}
