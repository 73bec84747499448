#pragma once
// One Hunspell checker with the shipped US English dictionary, the supplementary words and the
// words added at run time, and a cache so each distinct word costs one lookup. Not thread-safe:
// each thread that checks or suggests owns its own checker.

#include "base/result.h"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class Hunspell;

namespace folio::language {

/// Where the shipped dictionary lives: resources/dictionaries under FOLIOFORGE_RESOURCES_DIR
/// when that holds one, else beside the executable.
std::filesystem::path dictionaryDirectory();

/// Words accepted on top of the dictionary: loanwords and phrases writers use, and the words of
/// modern life the dictionary predates.
const std::vector<std::string_view>& supplementaryWords();

/// A word the checker did not accept, as written, with its place in the paragraph (UTF-16).
struct Misspelling {
  std::string word;
  std::size_t offset = 0;
  std::size_t length = 0;
};

class SpellChecker {
public:
  /// Opens `<directory>/en_US.aff` and `.dic` and adds the supplementary words.
  static Result<std::unique_ptr<SpellChecker>> open(const std::filesystem::path& directory);
  ~SpellChecker();
  SpellChecker(const SpellChecker&) = delete;
  SpellChecker& operator=(const SpellChecker&) = delete;

  /// Accepts `word` from now on, with the affixes of a dictionary noun (plural, possessive), so
  /// an added "Zyrel" also accepts "Zyrel’s".
  void addWord(std::string_view word);
  /// Whether the checker accepts the word; leading and trailing apostrophes are not part of it,
  /// and U+2019 counts as an apostrophe. Cached.
  bool accepts(std::string_view word);
  /// The misspelled words of one paragraph.
  std::vector<Misspelling> check(std::string_view paragraph);
  std::vector<Misspelling> check(std::u16string_view paragraph);
  /// Up to `limit` ranked suggestions for the word (apostrophes around it removed).
  std::vector<std::string> suggest(std::string_view word, std::size_t limit = 5);

  std::size_t cachedWords() const { return cache_.size(); }

private:
  explicit SpellChecker(std::unique_ptr<Hunspell> hunspell);
  bool lookUp(const std::string& word);

  std::unique_ptr<Hunspell> hunspell_;
  std::unordered_map<std::string, bool> cache_;
};

/// The word as the checker sees it: apostrophes around it removed, U+2019 written as ', NFC.
std::string normalizedWord(std::string_view word);

} // namespace folio::language
