/*
 * Checks the scenes of a book on several threads and builds a JSON report, which can then be
 * rendered as text. Every thread has its own checker and takes scene numbers from a shared
 * counter, writing only to the result slot of the scene it took. The report is put together after
 * all threads have joined, in scene order, so the timing of the threads cannot show in it.
 */
#include "language/spell_report.h"

#include "language/tokenizer.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <thread>

namespace folio::language {

namespace {

using nlohmann::ordered_json;

struct SceneFindings {
  struct Found {
    std::string word;
    std::size_t paragraph;
    std::size_t offset;
    std::size_t length;
  };
  std::vector<Found> found;
};

// Splits at each pair of line feeds and keeps empty pieces, so paragraph numbers follow the
// separators. "a\n\nb" gives "a" and "b"; "a\n\n" gives "a" and an empty piece, because the loop
// still runs when start equals the size. Empty text gives one empty paragraph.
std::vector<std::string> paragraphsOf(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find("\n\n", start);
    if (end == std::string::npos)
      end = text.size();
    out.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return out;
}

} // namespace

Result<ordered_json> spellingReport(const std::vector<ReportScene>& scenes,
                                    const SpellReportOptions& options) {
  unsigned threads = options.threads ? options.threads : std::thread::hardware_concurrency();
  // No more threads than scenes, and at least one: 8 threads for 3 scenes become 3. An empty book,
  // or a machine that reports 0 cores, still gets 1.
  threads = std::max(1u, std::min<unsigned>(threads, static_cast<unsigned>(scenes.size())));
  std::vector<std::unique_ptr<SpellChecker>> checkers;
  for (unsigned i = 0; i < std::max(1u, threads); ++i) {
    // All checkers are opened before any thread starts, so a dictionary error can return with
    // nothing to join.
    auto opened = SpellChecker::open(options.dictionaries);
    if (!opened)
      return opened.error();
    for (const std::string& w : options.acceptedWords)
      opened.value()->addWord(w);
    checkers.push_back(std::move(opened.value()));
  }
  std::vector<SceneFindings> results(scenes.size());
  std::atomic<std::size_t> next{0};
  auto work = [&](SpellChecker& checker) {
    // The atomic increment hands each index to exactly one thread, so the result slots need no
    // lock.
    for (std::size_t i = next++; i < scenes.size(); i = next++) {
      const std::vector<std::string> paragraphs = paragraphsOf(scenes[i].text);
      for (std::size_t p = 0; p < paragraphs.size(); ++p)
        for (Misspelling& m : checker.check(paragraphs[p]))
          results[i].found.push_back({std::move(m.word), p + 1, m.offset, m.length});
    }
  };
  std::vector<std::thread> pool;
  for (unsigned t = 1; t < threads; ++t)
    pool.emplace_back(work, std::ref(*checkers[t]));
  // The calling thread does its share with checker 0, which is why the pool starts at 1.
  work(*checkers[0]);
  for (std::thread& t : pool)
    t.join();

  ordered_json report = ordered_json::object();
  ordered_json list = ordered_json::array();
  std::map<std::string, std::size_t> counts;
  std::size_t total = 0, withFindings = 0;
  for (std::size_t i = 0; i < scenes.size(); ++i) {
    const auto& found = results[i].found;
    ordered_json scene = {{"chapter", scenes[i].chapter},
                          {"scene", scenes[i].scene},
                          {"id", scenes[i].id},
                          {"total", found.size()}};
    ordered_json findings = ordered_json::array();
    for (std::size_t k = 0; k < found.size(); ++k) {
      // Counted before the listing limit applies, so the summary includes unlisted findings.
      // Normalizing and lowering the word puts "Zyrel" and "’zyrel" under one entry.
      ++counts[lowerCase(normalizedWord(found[k].word))];
      if (k < options.listedPerScene)
        findings.push_back({{"word", found[k].word},
                            {"paragraph", found[k].paragraph},
                            {"offset", found[k].offset},
                            {"length", found[k].length}});
    }
    scene["findings"] = std::move(findings);
    // With 53 findings and a limit of 50 this is 3. The comparison keeps the unsigned subtraction
    // from wrapping when there are fewer.
    scene["more"] =
        found.size() > options.listedPerScene ? found.size() - options.listedPerScene : 0;
    total += found.size();
    withFindings += found.empty() ? 0 : 1;
    list.push_back(std::move(scene));
  }
  std::vector<std::pair<std::string, std::size_t>> byCount(counts.begin(), counts.end());
  // The map yields words in byte order and the stable sort keeps that order among equal counts, so
  // ties come out the same on each run.
  std::stable_sort(byCount.begin(), byCount.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  ordered_json unknown = ordered_json::array();
  for (const auto& [word, count] : byCount)
    unknown.push_back({{"word", word}, {"count", count}});
  report["scenes"] = std::move(list);
  report["summary"] = {
      {"findings", total}, {"scenesWithFindings", withFindings}, {"unknownWords", unknown}};
  return report;
}

// Expects the exact shape spellingReport builds, since reading a missing key from a const JSON
// object is undefined. Scenes without findings get no heading.
std::string spellingReportText(const ordered_json& report) {
  std::string out;
  for (const auto& scene : report["scenes"]) {
    if (scene["total"].get<std::size_t>() == 0)
      continue;
    out += fmt::format("{} / {}: {} spelling\n", scene["chapter"].get<std::string>(),
                       scene["scene"].get<std::string>(), scene["total"].get<std::size_t>());
    for (const auto& f : scene["findings"])
      out += fmt::format("  paragraph {}, at {}: {}\n", f["paragraph"].get<std::size_t>(),
                         f["offset"].get<std::size_t>(), f["word"].get<std::string>());
    if (const auto more = scene["more"].get<std::size_t>(); more > 0)
      out += fmt::format("  and {} more\n", more);
  }
  const auto& summary = report["summary"];
  out += fmt::format("Spelling: {} in {} scenes\n", summary["findings"].get<std::size_t>(),
                     summary["scenesWithFindings"].get<std::size_t>());
  for (const auto& w : summary["unknownWords"])
    out += fmt::format("  {} ×{}\n", w["word"].get<std::string>(), w["count"].get<std::size_t>());
  return out;
}

} // namespace folio::language
