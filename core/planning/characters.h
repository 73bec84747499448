#pragma once
// `characterStore`: the project's cast. Each character is its file's JSON; the store adds and
// changes characters, finds the pairs that look like one person under two names, merges such a
// pair without losing a field, learns aliases from analysis and clears the analysis times.
//
// A merge removes the duplicate from the store at once, but its file stays on disk until the
// save that writes the primary: a crash in between leaves both files, never neither.

#include "planning/reference_records.h"

#include <map>
#include <set>
#include <utility>

namespace folio::planning {

/// What duplicate detection reads of one character.
struct CharacterNames {
  std::string id;
  std::string name;
  std::vector<std::string> aliases;
  std::vector<std::string> aiAliases;
};

/// For every unordered pair (in list order), when A's name is among B's aliases or AI aliases
/// (lower-cased, trimmed), A is the primary and B the duplicate; otherwise when B's name is
/// among A's, the other way round. Empty names match nothing. Each pair is suggested once, in
/// pair order. Runs through an index of names, so it grows with the aliases, not the pairs.
std::vector<DuplicateSuggestion> findDuplicates(const std::vector<CharacterNames>& cast);
/// The same rule checked pair by pair: the reference the index is measured against.
std::vector<DuplicateSuggestion> findDuplicatesPairwise(const std::vector<CharacterNames>& cast);

class CharacterStore : public RecordList {
public:
  static constexpr const char* kDefaultName = "New Character";

  explicit CharacterStore(Options options = {}) : RecordList(std::move(options)) {}
  std::string noun() const override { return "character"; }

  /// `loadCharacters`: the records as read; the first becomes active, duplicates are detected.
  void loadCharacters(std::vector<ReferenceRecord> records);
  void clearCharacters();

  /// A new character, active and dirty; an empty name gets the default.
  std::string addCharacter(const std::string& name);
  RecordResult<bool> updateCharacter(const std::string& id, const nlohmann::json& changes);
  /// Removes the character; answers its file (none when it was never saved) and the files of
  /// characters merged into it that are still on disk: the caller deletes them all.
  RecordResult<std::vector<std::string>> deleteCharacter(const std::string& id);
  /// Merges `duplicateId` into `primaryId`: names, aliases, every text and list of both. The
  /// scenes are the caller's (see MergeOutcome).
  RecordResult<MergeOutcome> mergeCharacter(const std::string& primaryId,
                                            const std::string& duplicateId);
  /// Moves an AI alias to the author's aliases. Merging a character of that name is a separate
  /// step the author confirms.
  RecordResult<bool> promoteAiAlias(const std::string& id, const std::string& alias);
  /// `learnAliasForCharacter`: true when the alias was recorded.
  bool learnAliasForCharacter(const std::string& primaryName, const std::string& alias);
  void detectDuplicates();
  bool dismissDuplicateSuggestion(const std::string& primaryId, const std::string& duplicateId);
  /// Clears every `lastAnalyzedAt`; every character is dirty.
  void clearAnalysisCache();

  /// "\"<B's name>\" has alias \"<A's name>\"": A (the primary) is probably B (the duplicate).
  const std::vector<DuplicateSuggestion>& duplicateSuggestions() const { return suggestions_; }
  std::vector<CharacterNames> names() const;

  nlohmann::json toJson() const;

private:
  void dropSuggestionsOf(const std::string& id);

  std::vector<DuplicateSuggestion> suggestions_;
};

} // namespace folio::planning
