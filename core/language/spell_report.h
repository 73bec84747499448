#pragma once
// The spelling part of a whole-book report: each scene's misspelled words (the first 50 listed,
// the rest counted) and, for the book, the unknown words by frequency, so the cast's names can
// be added in one pass. Read-only and reproducible: the same book gives the same report, byte
// for byte, whatever the number of threads.

#include "base/result.h"
#include "language/spell_checker.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

namespace folio::language {

struct ReportScene {
  std::string chapter;
  std::string scene;
  std::string id;
  /// Paragraphs separated by blank lines; a line feed inside one is a line break.
  std::string text;
};

struct SpellReportOptions {
  /// The author's words and the name words: accepted like dictionary words.
  std::vector<std::string> acceptedWords;
  /// Each thread has its own checker; 0 takes the machine's count.
  unsigned threads = 0;
  std::filesystem::path dictionaries = dictionaryDirectory();
  std::size_t listedPerScene = 50;
};

/// {scenes: [{chapter, scene, id, total, findings: [{word, paragraph, offset, length}], more}],
///  summary: {findings, scenesWithFindings, unknownWords: [{word, count}]}}. Paragraphs count
/// from 1, offsets and lengths are UTF-16 code units in the paragraph.
Result<nlohmann::ordered_json> spellingReport(const std::vector<ReportScene>& scenes,
                                              const SpellReportOptions& options = {});

/// The report as text: a heading per scene, a line per finding, "and N more" after the listed.
std::string spellingReportText(const nlohmann::ordered_json& report);

} // namespace folio::language
