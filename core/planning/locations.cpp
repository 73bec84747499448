/*
 * Keeps the project's places as JSON records on top of RecordList, which supplies the list, the
 * active id, the dirty ids and the dismissed pairs. Edits look the record up, check the input and
 * hand the work to the base class, and a refusal comes back as an error in the result rather than
 * an exception. Duplicate suggestions are worked out again on each call, so an edit, a merge or a
 * dismissal shows in the next toJson without a refresh step.
 */
#include "planning/locations.h"

#include <algorithm>
#include <set>
#include <utility>

namespace folio::planning {

void LocationStore::loadLocations(std::vector<ReferenceRecord> records) {
  replaceAll(std::move(records));
}

void LocationStore::clearLocations() { clearAll(); }

std::string LocationStore::addLocation(const std::string& name) {
  // OrderedJson keeps keys in insertion order, so the order of these lines is the order of the
  // keys in a new record.
  OrderedJson value = OrderedJson::object();
  value["id"] = "";
  value["type"] = "location";
  value["name"] = name.empty() ? kDefaultName : name;
  value["description"] = "";
  value["created"] = "";
  value["modified"] = "";
  return append(std::move(value));
}

RecordResult<bool> LocationStore::updateLocation(const std::string& id,
                                                 const nlohmann::json& changes) {
  RecordResult<bool> result;
  ReferenceRecord* record = findMutable(id);
  if (!record) {
    result.error = RecordError{"not_found", "That location no longer exists."};
    return result;
  }
  if (!changes.is_object()) {
    result.error = RecordError{"invalid_argument", "The changes must be an object."};
    return result;
  }
  // contains() comes first because operator[] on a const object must not be given a missing key.
  // Both keys are checked before applyChanges runs, so a refused call leaves the record as it was.
  for (const char* key : {"name", "description"}) {
    if (changes.contains(key) && !changes[key].is_string()) {
      result.error = RecordError{"invalid_argument", std::string("The ") + key + " must be text."};
      return result;
    }
  }
  applyChanges(*record, changes, {});
  result.value = true;
  return result;
}

RecordResult<std::optional<std::string>> LocationStore::deleteLocation(const std::string& id) {
  RecordResult<std::optional<std::string>> result;
  if (!find(id)) {
    result.error = RecordError{"not_found", "That location no longer exists."};
    return result;
  }
  result.value = remove(id).path;
  return result;
}

RecordResult<MergeOutcome> LocationStore::mergeLocation(const std::string& primaryId,
                                                        const std::string& duplicateId) {
  MergeRules rules;
  rules.identity = {"name"};
  rules.single = {"scope", "portrait"};
  return mergeRecords(primaryId, duplicateId, rules);
}

std::vector<DuplicateSuggestion> LocationStore::duplicateSuggestions() const {
  std::vector<DuplicateSuggestion> found = seriesNameSuggestions("location");
  const std::set<std::pair<std::string, std::string>> dismissed = dismissedPairs();
  if (!dismissed.empty()) {
    // std::minmax puts the smaller id first, so a dismissed pair is found whichever side is the
    // primary: ids "b" and "a" are looked up as ("a", "b").
    std::erase_if(found, [&](const DuplicateSuggestion& f) {
      return dismissed.count(std::minmax(f.primaryId, f.duplicateId)) > 0;
    });
  }
  return found;
}

bool LocationStore::dismissDuplicateSuggestion(const std::string& primaryId,
                                               const std::string& duplicateId) {
  const std::vector<DuplicateSuggestion> current = duplicateSuggestions();
  // The pair must match a current suggestion in the same direction. A swapped or already dismissed
  // pair answers false and nothing is remembered.
  const bool suggested = std::any_of(current.begin(), current.end(), [&](const auto& s) {
    return s.primaryId == primaryId && s.duplicateId == duplicateId;
  });
  if (!suggested)
    return false;
  rememberDismissal(primaryId, duplicateId);
  return true;
}

nlohmann::json LocationStore::toJson() const {
  static const nlohmann::json kDefaults = {
      {"name", ""}, {"description", ""}, {"scope", "book"}, {"portrait", nullptr}};
  nlohmann::json list = nlohmann::json::array();
  for (const ReferenceRecord& r : records_)
    list.push_back(pageRecord(r, kDefaults));
  nlohmann::json suggestions = nlohmann::json::array();
  for (const DuplicateSuggestion& s : duplicateSuggestions()) {
    suggestions.push_back(
        {{"primaryId", s.primaryId}, {"duplicateId", s.duplicateId}, {"reason", s.reason}});
  }
  return {{"locations", std::move(list)},
          {"activeLocationId", activeId_ ? nlohmann::json(*activeId_) : nlohmann::json(nullptr)},
          {"dirtyLocationIds", dirty_},
          {"duplicateSuggestions", std::move(suggestions)}};
}

} // namespace folio::planning
