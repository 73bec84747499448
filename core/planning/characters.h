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

/// "\"<B's name>\" has alias \"<A's name>\"": A (the primary) is probably B (the duplicate).
struct DuplicateSuggestion {
  std::string primaryId;
  std::string duplicateId;
  std::string reason;
  bool operator==(const DuplicateSuggestion&) const = default;
};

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

/// Joins two texts as a merge keeps them: the primary's, a blank line, the duplicate's; one of
/// them alone when the other is empty or already contains it.
std::string joinTexts(const std::string& primary, const std::string& duplicate);

/// What a merge did, for the scenes that name the duplicate.
struct MergeOutcome {
  std::string primaryId;
  std::string duplicateId;
};

class CharacterStore : public RecordList {
public:
  static constexpr const char* kDefaultName = "New Character";

  explicit CharacterStore(Options options = {}) : RecordList(std::move(options)) {}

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

  const std::vector<DuplicateSuggestion>& duplicateSuggestions() const { return suggestions_; }
  /// Files of merged-away characters, removed when their primary is written (primary id →
  /// paths).
  const std::map<std::string, std::vector<std::string>>& pendingRemovals() const {
    return pendingRemovals_;
  }
  /// The primary's pending files once it has been written; they leave the list.
  std::vector<std::string> takePendingRemovals(const std::string& primaryId);
  std::vector<CharacterNames> names() const;

  nlohmann::json toJson() const;

  /// The key of a character's file listing the characters it was dismissed as a duplicate of.
  static constexpr const char* kDismissedKey = "dismissedDuplicateIds";

private:
  void dropSuggestionsOf(const std::string& id);
  /// Every dismissed pair, each as (smaller id, larger id).
  std::set<std::pair<std::string, std::string>> dismissedPairs() const;

  std::vector<DuplicateSuggestion> suggestions_;
  std::map<std::string, std::vector<std::string>> pendingRemovals_;
};

} // namespace folio::planning
