/*
 * Keeps the cast of characters and suggests which of them may be the same person. Names are
 * compared through nameKey, and a pair is suggested when the name of one is an alias of the other.
 * Loading fills `records_` and then runs detectDuplicates, which rebuilds `suggestions_`;
 * deleting, merging and dismissing remove entries from that list. The editing methods change
 * records in place and then report the change, through applyChanges or by marking `dirty_` and
 * calling touch. toJson gives the records, the active id, the dirty ids and the suggestions
 * together.
 */
#include "planning/characters.h"

#include <fmt/format.h>

#include <algorithm>
#include <set>
#include <unordered_map>
#include <utility>

namespace folio::planning {

namespace {

// Argument order matters: the text says that the duplicate holds the primary's name as an alias.
std::string reasonFor(const CharacterNames& primary, const CharacterNames& duplicate) {
  return fmt::format("\"{}\" has alias \"{}\"", duplicate.name, primary.name);
}

// Merges confirmed and AI-detected aliases into one list of comparison keys, without empty keys or
// repeats. Both kinds therefore count equally when duplicates are sought.
std::vector<std::string> aliasKeys(const CharacterNames& c) {
  std::vector<std::string> keys;
  for (const auto* list : {&c.aliases, &c.aiAliases}) {
    for (const std::string& alias : *list) {
      std::string key = nameKey(alias);
      if (!key.empty() && std::find(keys.begin(), keys.end(), key) == keys.end())
        keys.push_back(std::move(key));
    }
  }
  return keys;
}

/// Appends the texts of `from` to `into` unless their key is in `taken`.
void uniteNames(OrderedJson& into, const std::vector<std::string>& from,
                std::set<std::string>& taken) {
  for (const std::string& text : from) {
    const std::string key = nameKey(text);
    // Inserting into `taken` also records the text for later calls, so calls that share one set
    // cannot add the same name twice, even to different lists.
    if (key.empty() || !taken.insert(key).second)
      continue;
    into.push_back(text);
  }
}

} // namespace

// Indexes the cast by name key and looks up each alias in that index, which avoids comparing every
// pair. Two characters that merely share a name are not suggested; an alias has to match.
std::vector<DuplicateSuggestion> findDuplicates(const std::vector<CharacterNames>& cast) {
  std::unordered_map<std::string, std::vector<std::size_t>> byName;
  for (std::size_t i = 0; i < cast.size(); ++i) {
    std::string key = nameKey(cast[i].name);
    // Several characters can share a name key, so each key holds a list of positions.
    if (!key.empty())
      byName[std::move(key)].push_back(i);
  }
  // (owner of the name, owner of the alias): the name of the first is an alias of the second.
  std::set<std::pair<std::size_t, std::size_t>> hits;
  for (std::size_t j = 0; j < cast.size(); ++j) {
    for (const std::string& key : aliasKeys(cast[j])) {
      const auto found = byName.find(key);
      if (found == byName.end())
        continue;
      for (std::size_t i : found->second) {
        // A character whose own name is among its aliases is not a duplicate of itself.
        if (i != j)
          hits.emplace(i, j);
      }
    }
  }
  // Stores each pair with the lower position first, which folds mutual aliases into one entry and
  // sorts the output by position in the cast.
  std::set<std::pair<std::size_t, std::size_t>> pairs;
  for (const auto& [a, b] : hits)
    pairs.emplace(std::min(a, b), std::max(a, b));
  std::vector<DuplicateSuggestion> out;
  out.reserve(pairs.size());
  for (const auto& [a, b] : pairs) {
    // The one whose name was matched is the primary. When both match, the earlier one wins: if
    // character 0 has the name of 1 as an alias and the reverse also holds, hits are (1,0) and
    // (0,1), the pair is (0,1), and character 0 is the primary.
    const bool aIsPrimary = hits.count({a, b}) > 0;
    const CharacterNames& primary = cast[aIsPrimary ? a : b];
    const CharacterNames& duplicate = cast[aIsPrimary ? b : a];
    out.push_back({primary.id, duplicate.id, reasonFor(primary, duplicate)});
  }
  return out;
}

// Gives the same suggestions in the same order as findDuplicates, but by comparing each pair
// directly, so its cost grows with the square of the cast. A change to the matching rule has to be
// made in both.
std::vector<DuplicateSuggestion> findDuplicatesPairwise(const std::vector<CharacterNames>& cast) {
  std::vector<std::string> names;
  std::vector<std::vector<std::string>> aliases;
  for (const CharacterNames& c : cast) {
    names.push_back(nameKey(c.name));
    aliases.push_back(aliasKeys(c));
  }
  const auto among = [](const std::string& key, const std::vector<std::string>& keys) {
    return !key.empty() && std::find(keys.begin(), keys.end(), key) != keys.end();
  };
  std::vector<DuplicateSuggestion> out;
  for (std::size_t a = 0; a < cast.size(); ++a) {
    for (std::size_t b = a + 1; b < cast.size(); ++b) {
      // This test comes first so that the earlier character is the primary when both names match,
      // as in findDuplicates.
      if (among(names[a], aliases[b]))
        out.push_back({cast[a].id, cast[b].id, reasonFor(cast[a], cast[b])});
      else if (among(names[b], aliases[a]))
        out.push_back({cast[b].id, cast[a].id, reasonFor(cast[b], cast[a])});
    }
  }
  return out;
}

void CharacterStore::loadCharacters(std::vector<ReferenceRecord> records) {
  // Detection reads `records_`, so the new records have to be in place before it runs.
  replaceAll(std::move(records));
  detectDuplicates();
}

void CharacterStore::clearCharacters() {
  // Suggestions refer to records by id, so they go together with the records.
  suggestions_.clear();
  clearAll();
}

std::string CharacterStore::addCharacter(const std::string& name) {
  OrderedJson value = OrderedJson::object();
  // The id and both timestamps go into append empty; the caller gets the id that append returns.
  value["id"] = "";
  value["type"] = "character";
  value["name"] = name.empty() ? kDefaultName : name;
  value["aliases"] = OrderedJson::array();
  value["created"] = "";
  value["modified"] = "";
  value["source"] = "user-created";
  value["confirmed"] = true;
  value["profile"] = {{"description", ""}, {"notes", ""}};
  value["appearances"] = OrderedJson::array();
  value["lastAnalyzedAt"] = nullptr;
  value["aiSummary"] = nullptr;
  value["aiObservations"] = nullptr;
  value["aiAliases"] = OrderedJson::array();
  return append(std::move(value));
}

// Each check comes before applyChanges, so a rejected request leaves the record as it was. The
// errors are an unknown id, changes that are not an object, an alias list that is not a list of
// texts, and a name that is not text.
RecordResult<bool> CharacterStore::updateCharacter(const std::string& id,
                                                   const nlohmann::json& changes) {
  RecordResult<bool> result;
  ReferenceRecord* record = findMutable(id);
  if (!record) {
    result.error = RecordError{"not_found", "That character no longer exists."};
    return result;
  }
  if (!changes.is_object()) {
    result.error = RecordError{"invalid_argument", "The changes must be an object."};
    return result;
  }
  // Works on a copy, since the alias lists are filtered below and the caller's object is const.
  nlohmann::json cleaned = changes;
  for (const char* key : {"aliases", "aiAliases"}) {
    // An absent list is left alone, while a null one is rejected below because it is not an array.
    if (!cleaned.contains(key))
      continue;
    const nlohmann::json& list = cleaned[key];
    if (!list.is_array() || !std::all_of(list.begin(), list.end(),
                                         [](const nlohmann::json& v) { return v.is_string(); })) {
      result.error =
          RecordError{"invalid_argument", fmt::format("\"{}\" must be a list of texts.", key)};
      return result;
    }
    // An emptied chip is a removed alias.
    nlohmann::json kept = nlohmann::json::array();
    for (const nlohmann::json& alias : list) {
      if (!nameKey(alias.get<std::string>()).empty())
        kept.push_back(alias);
    }
    // Replaced only after the loop, because `list` refers to this same element.
    cleaned[key] = std::move(kept);
  }
  if (cleaned.contains("name") && !cleaned["name"].is_string()) {
    result.error = RecordError{"invalid_argument", "The name must be text."};
    return result;
  }
  applyChanges(*record, cleaned, {"profile"});
  result.value = true;
  return result;
}

// Returns the paths of the files that belonged to the character; the method itself does not delete
// them, so the caller has to act on the list.
RecordResult<std::vector<std::string>> CharacterStore::deleteCharacter(const std::string& id) {
  RecordResult<std::vector<std::string>> result;
  if (!find(id)) {
    result.error = RecordError{"not_found", "That character no longer exists."};
    return result;
  }
  // The record is taken out by value, so its path can still be read once it has left the store.
  ReferenceRecord removed = remove(id);
  std::vector<std::string> files;
  if (removed.path)
    files.push_back(*removed.path);
  // Paths still waiting to be removed for this id are handed over too, so they are not lost with
  // the record.
  for (std::string& path : takePendingRemovals(id))
    files.push_back(std::move(path));
  dropSuggestionsOf(id);
  result.value = std::move(files);
  return result;
}

RecordResult<MergeOutcome> CharacterStore::mergeCharacter(const std::string& primaryId,
                                                          const std::string& duplicateId) {
  MergeRules rules;
  // The primary stays who it is; the duplicate's names become its aliases.
  rules.identity = {"name", "aliases", "aiAliases"};
  rules.single = {"source", "confirmed", "scope", "lastAnalyzedAt", "portrait"};
  rules.names = [](OrderedJson& p, const OrderedJson& d) {
    const std::string name = textOf(p, "name");
    // Seeded with the primary's name, so that name cannot become an alias of its own record. The
    // same set then serves all five calls below.
    std::set<std::string> taken{nameKey(name)};
    OrderedJson aliases = OrderedJson::array();
    // The order sets precedence: the primary's aliases, the duplicate's name, the duplicate's
    // aliases, then the AI lists. With primary "Ann" (alias "Annie") and duplicate "Annie" (alias
    // "Nan", AI alias "Nan"), `aliases` becomes "Annie", "Nan" and `aiAliases` stays empty, since
    // a confirmed name is not repeated there.
    uniteNames(aliases, textsOf(p, "aliases"), taken);
    uniteNames(aliases, {textOf(d, "name")}, taken);
    uniteNames(aliases, textsOf(d, "aliases"), taken);
    OrderedJson aiAliases = OrderedJson::array();
    uniteNames(aiAliases, textsOf(p, "aiAliases"), taken);
    uniteNames(aiAliases, textsOf(d, "aiAliases"), taken);
    // Stored last, because the calls above still read the old lists from `p`.
    p["aliases"] = std::move(aliases);
    p["aiAliases"] = std::move(aiAliases);
  };
  RecordResult<MergeOutcome> result = mergeRecords(primaryId, duplicateId, rules);
  // After a failed merge both records may still be there, so their suggestions are kept.
  if (result.ok())
    dropSuggestionsOf(duplicateId);
  return result;
}

RecordResult<bool> CharacterStore::promoteAiAlias(const std::string& id, const std::string& alias) {
  RecordResult<bool> result;
  ReferenceRecord* record = findMutable(id);
  if (!record) {
    result.error = RecordError{"not_found", "That character no longer exists."};
    return result;
  }
  const std::string key = nameKey(alias);
  // Indexing creates a missing key as null; the check below turns null or any other non-list into
  // an empty list that can be searched.
  OrderedJson& ai = record->value["aiAliases"];
  if (!ai.is_array())
    ai = OrderedJson::array();
  const auto it = std::find_if(ai.begin(), ai.end(), [&](const OrderedJson& v) {
    return v.is_string() && nameKey(v.get<std::string>()) == key;
  });
  // An empty key is refused outright, so it cannot match a blank entry in the list.
  if (key.empty() || it == ai.end()) {
    result.error = RecordError{"not_found", "That alias is not among the AI-detected aliases."};
    return result;
  }
  // Copied before the erase, which invalidates `it`. The stored spelling is what moves over, not
  // the spelling in `alias`.
  const std::string text = it->get<std::string>();
  ai.erase(it);
  OrderedJson& aliases = record->value["aliases"];
  if (!aliases.is_array())
    aliases = OrderedJson::array();
  // If the text is already the name or a confirmed alias, uniteNames adds nothing. The entry still
  // leaves the AI list and the call succeeds.
  std::set<std::string> taken{nameKey(textOf(record->value, "name"))};
  for (const std::string& existing : textsOf(record->value, "aliases"))
    taken.insert(nameKey(existing));
  uniteNames(aliases, {text}, taken);
  // The record was already edited in place, so the set of changes passed on is empty.
  applyChanges(*record, nlohmann::json::object(), {});
  result.value = true;
  return result;
}

// Adds an AI alias to the first character with the given name and returns true only if something
// was added. An empty key, an unknown name or an alias already known gives false.
bool CharacterStore::learnAliasForCharacter(const std::string& primaryName,
                                            const std::string& alias) {
  const std::string wanted = nameKey(primaryName);
  const std::string key = nameKey(alias);
  if (wanted.empty() || key.empty())
    return false;
  for (ReferenceRecord& record : records_) {
    if (nameKey(textOf(record.value, "name")) != wanted)
      continue;
    // Starts with the name itself, so a character does not learn its own name as an alias.
    std::set<std::string> known{wanted};
    for (const char* list : {"aliases", "aiAliases"}) {
      for (const std::string& existing : textsOf(record.value, list))
        known.insert(nameKey(existing));
    }
    if (known.count(key) > 0)
      return false;
    OrderedJson& ai = record.value["aiAliases"];
    if (!ai.is_array())
      ai = OrderedJson::array();
    // Keys serve only for comparing; the stored alias keeps its spelling and loses just the white
    // space around it, so "  Bo " is stored as "Bo".
    std::string trimmedAlias = alias;
    trimmedAlias.erase(0, trimmedAlias.find_first_not_of(" \t\r\n"));
    trimmedAlias.erase(trimmedAlias.find_last_not_of(" \t\r\n") + 1);
    ai.push_back(trimmedAlias);
    applyChanges(record, nlohmann::json::object(), {});
    return true;
  }
  return false;
}

// Rebuilds the whole list in three steps: pairs found by alias, then series suggestions, then
// removal of dismissed pairs. Dismissals come last so that they also cover the series suggestions.
void CharacterStore::detectDuplicates() {
  std::vector<DuplicateSuggestion> found = findDuplicates(names());
  // A book's own character under a series character's name: both are shown, and the book's
  // is offered as a merge into the shared one, suggested once, always into the series record.
  for (DuplicateSuggestion& s : seriesNameSuggestions("character")) {
    // Drops the same pair in either direction, so the series suggestion replaces it and its choice
    // of primary stands.
    std::erase_if(found, [&](const DuplicateSuggestion& f) {
      return (f.primaryId == s.primaryId && f.duplicateId == s.duplicateId) ||
             (f.primaryId == s.duplicateId && f.duplicateId == s.primaryId);
    });
    found.push_back(std::move(s));
  }
  // A pair the author said are two people stays dismissed, whichever way the rule finds it.
  const std::set<std::pair<std::string, std::string>> dismissed = dismissedPairs();
  if (!dismissed.empty()) {
    std::erase_if(found, [&](const DuplicateSuggestion& f) {
      // std::minmax puts the smaller id first, so both directions of a pair give one key. The
      // entries of `dismissed` have to be stored in that order to match.
      return dismissed.count(std::minmax(f.primaryId, f.duplicateId)) > 0;
    });
  }
  // An unchanged result does not call touch, so running detection again is no change to the store.
  if (found != suggestions_) {
    suggestions_ = std::move(found);
    touch();
  }
}

bool CharacterStore::dismissDuplicateSuggestion(const std::string& primaryId,
                                                const std::string& duplicateId) {
  // The match is by direction: the ids have to be given in the roles the suggestion has, or
  // nothing is dismissed and the result is false.
  const auto it = std::find_if(suggestions_.begin(), suggestions_.end(), [&](const auto& s) {
    return s.primaryId == primaryId && s.duplicateId == duplicateId;
  });
  if (it == suggestions_.end())
    return false;
  suggestions_.erase(it);
  // Kept in the primary's file, so the pair is not suggested again after reopening.
  rememberDismissal(primaryId, duplicateId);
  return true;
}

// Resets only the time of the last analysis; summaries, observations and AI aliases stay.
void CharacterStore::clearAnalysisCache() {
  for (ReferenceRecord& record : records_) {
    record.value["lastAnalyzedAt"] = nullptr;
    // The value is edited directly, so each record has to be marked dirty here; one touch after
    // the loop covers them all.
    dirty_.insert(textOf(record.value, "id"));
  }
  touch();
}

// Copies the fields used for matching, in the order of `records_`. That order decides the primary
// when two characters name each other.
std::vector<CharacterNames> CharacterStore::names() const {
  std::vector<CharacterNames> out;
  out.reserve(records_.size());
  for (const ReferenceRecord& r : records_) {
    out.push_back({textOf(r.value, "id"), textOf(r.value, "name"), textsOf(r.value, "aliases"),
                   textsOf(r.value, "aiAliases")});
  }
  return out;
}

// Removes suggestions that name the character in either role, since a merge with a record that is
// gone cannot be carried out.
void CharacterStore::dropSuggestionsOf(const std::string& id) {
  std::erase_if(suggestions_, [&](const DuplicateSuggestion& s) {
    return s.primaryId == id || s.duplicateId == id;
  });
}

nlohmann::json CharacterStore::toJson() const {
  static const nlohmann::json kDefaults = {{"name", ""},
                                           {"aliases", nlohmann::json::array()},
                                           {"source", "user-created"},
                                           {"confirmed", true},
                                           {"scope", "book"},
                                           {"profile", {{"description", ""}, {"notes", ""}}},
                                           {"appearances", nlohmann::json::array()},
                                           {"lastAnalyzedAt", nullptr},
                                           {"aiSummary", nullptr},
                                           {"aiObservations", nullptr},
                                           {"aiAliases", nlohmann::json::array()},
                                           {"portrait", nullptr}};
  nlohmann::json list = nlohmann::json::array();
  for (const ReferenceRecord& r : records_) {
    nlohmann::json record = pageRecord(r, kDefaults);
    // Repairs the copy being sent, not the stored record: a profile that is not an object becomes
    // one, and a missing or non-text field becomes "". Readers can then rely on both texts being
    // there.
    nlohmann::json& profile = record["profile"];
    if (!profile.is_object())
      profile = nlohmann::json::object();
    for (const char* key : {"description", "notes"}) {
      if (!profile.contains(key) || !profile[key].is_string())
        profile[key] = "";
    }
    list.push_back(std::move(record));
  }
  nlohmann::json suggestions = nlohmann::json::array();
  for (const DuplicateSuggestion& s : suggestions_) {
    suggestions.push_back(
        {{"primaryId", s.primaryId}, {"duplicateId", s.duplicateId}, {"reason", s.reason}});
  }
  // With no active character the key is still present, with the value null.
  return {{"characters", std::move(list)},
          {"activeCharacterId", activeId_ ? nlohmann::json(*activeId_) : nlohmann::json(nullptr)},
          {"dirtyCharacterIds", dirty_},
          {"duplicateSuggestions", std::move(suggestions)}};
}

} // namespace folio::planning
