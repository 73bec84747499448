#pragma once
// `spellCheckStore`: the findings of the open scene, the words ignored for this run and the
// project's personal dictionary, in front of the checker's threads. Operations return at once;
// check results merge when they arrive, and every change of the state goes to `changed`.
//
// Findings are kept by paragraph key (the paragraph's document position). Each check carries
// every current key, so entries of paragraphs that moved or vanished are dropped, and a
// paragraph is checked again only when its text changed (length and a 64-bit hash). A result
// that arrives after its paragraph changed again is dropped.

#include "base/result.h"
#include "language/spell_worker.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace folio::language {

struct SpellParagraph {
  std::string key;
  std::string text;
  /// Where the paragraph's text starts in the document.
  long long startPos = 0;
};

struct SpellFinding {
  std::string word;
  long long from = 0;
  long long to = 0;
};

/// The most findings the state carries for a scene (in document order); the total is kept.
inline constexpr std::size_t kMaxSpellingMarks = 500;

class SpellCheckStore {
public:
  struct Options {
    /// The whole state after every change (see toJson). Called from any thread, never twice at
    /// once.
    std::function<void(const nlohmann::json&)> changed;
    std::function<void(const std::string&)> log;
    std::chrono::milliseconds suggestionTimeout{5000};
  };

  explicit SpellCheckStore(Options options);
  ~SpellCheckStore();
  SpellCheckStore(const SpellCheckStore&) = delete;
  SpellCheckStore& operator=(const SpellCheckStore&) = delete;

  /// Starts the checker once; later calls only announce the state. A failure is logged and the
  /// store never becomes ready.
  void initWorker(std::filesystem::path dictionaries = dictionaryDirectory());
  void checkParagraphs(const std::vector<SpellParagraph>& paragraphs);
  /// Up to five suggestions; empty when not ready or when the checker takes longer than the
  /// timeout.
  std::vector<std::string> getSuggestions(const std::string& word);
  /// True when the word was new to the personal dictionary (the file should be written).
  bool addToPersonalDictionary(const std::string& word);
  void ignoreAll(const std::string& word);
  void setEnabled(bool enabled);
  /// The author's words of the open project (replacing the previous project's).
  void loadPersonalDictionary(const std::vector<std::string>& words);
  /// The words of the cast's and places' names; new ones are accepted at once. Names of
  /// records deleted since the project opened stay accepted until it opens again.
  void syncNameWords(const std::vector<std::string>& names);
  /// Forgets the project's personal dictionary and names (a project closed).
  void resetProject();
  void clearAll();

  /// What "reference/dictionary.json" holds: the author's own words, never the name words.
  std::vector<std::string> authorWords() const;
  bool ready() const;
  bool enabled() const;
  nlohmann::json toJson() const;
  /// Blocks until every check posted so far has merged (tests and benchmarks).
  void waitForChecks();

private:
  struct TextSignature {
    std::size_t length = 0;
    std::uint64_t hash = 0;
    bool operator==(const TextSignature&) const = default;
  };
  struct Entry {
    long long startPos = 0;
    std::vector<SpellFinding> words;
  };
  static TextSignature signatureOf(const std::string& text);
  bool acceptedLocked(const std::string& lowerWord) const;
  void removeWordLocked(const std::string& lowerWord);
  void loadIntoCheckerLocked(std::vector<std::string> words);
  nlohmann::json stateLocked() const;
  void publishLocked();
  void onReady(std::optional<Error> failure);
  void merge(std::uint64_t generation, std::map<std::string, TextSignature> sent,
             std::map<std::string, long long> starts, std::vector<ParagraphResult> results);

  Options options_;
  mutable std::mutex mutex_;
  bool enabled_ = true;
  bool ready_ = false;
  bool started_ = false;
  std::uint64_t version_ = 0;
  /// Raised by clearAll and project changes: results of older checks are dropped.
  std::uint64_t generation_ = 0;
  std::map<std::string, Entry> misspelled_;
  std::map<std::string, TextSignature> checked_;
  std::set<std::string> ignored_;
  /// The author's words in the order added, and the set of every accepted word.
  std::vector<std::string> authorWords_;
  std::set<std::string> authorSet_;
  std::set<std::string> nameWords_;
  /// Words already handed to the checker (it cannot forget one).
  std::set<std::string> loaded_;
  std::size_t pendingChecks_ = 0;
  std::condition_variable checksDone_;
  std::unique_ptr<SpellWorker> worker_;
};

} // namespace folio::language
