#pragma once
// The checker's threads: one checks paragraphs, one answers suggestions, each with its own
// Hunspell (a checker is not thread-safe), so a slow suggestion never holds up checking.
// Additions go to both. Every call returns at once; answers come back through callbacks on the
// worker's thread.

#include "language/spell_checker.h"
#include "platform/worker_queue.h"

#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

namespace folio::language {

struct ParagraphText {
  std::string key;
  std::string text;
};

struct ParagraphResult {
  std::string key;
  std::vector<Misspelling> misspelled;
};

class SpellWorker {
public:
  SpellWorker();
  ~SpellWorker();
  SpellWorker(const SpellWorker&) = delete;
  SpellWorker& operator=(const SpellWorker&) = delete;

  /// Loads the dictionary on both threads; `done` gets the failure, or nothing when ready.
  void init(std::filesystem::path directory, std::function<void(std::optional<Error>)> done);
  void check(std::vector<ParagraphText> paragraphs,
             std::function<void(std::vector<ParagraphResult>)> done);
  /// Up to five suggestions; an empty list when the checker is not loaded.
  std::future<std::vector<std::string>> suggest(std::string word);
  /// Accepts the words from now on (both checkers).
  void add(std::vector<std::string> words);
  /// Starts both checkers afresh from the dictionary, forgetting every added word (another
  /// project opened). Does nothing before init.
  void reload();

private:
  std::filesystem::path directory_;
  std::unique_ptr<SpellChecker> checker_;
  std::unique_ptr<SpellChecker> suggester_;
  // Declared last: destroyed first, so no task outlives the checkers it uses.
  app::WorkerQueue checks_{"SpellCheck", 1};
  app::WorkerQueue suggestions_{"SpellSuggest", 1};
};

} // namespace folio::language
