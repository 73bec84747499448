#pragma once
// `locationStore`: the project's places. Each location is its file's JSON; scenes point at one
// through their `locationId`. A book's location under a series location's name is offered as a
// merge into the shared one; its file stays on disk until the save that writes the primary.

#include "planning/reference_records.h"

namespace folio::planning {

class LocationStore : public RecordList {
public:
  static constexpr const char* kDefaultName = "New Location";

  explicit LocationStore(Options options = {}) : RecordList(std::move(options)) {}
  std::string noun() const override { return "location"; }

  void loadLocations(std::vector<ReferenceRecord> records);
  void clearLocations();
  std::string addLocation(const std::string& name);
  RecordResult<bool> updateLocation(const std::string& id, const nlohmann::json& changes);
  /// Removes the location; answers its file (none when it was never saved).
  RecordResult<std::optional<std::string>> deleteLocation(const std::string& id);
  /// The files of locations merged into `id` that are still on disk: the caller deletes them
  /// with it.
  std::vector<std::string> mergedFilesOf(const std::string& id) { return takePendingRemovals(id); }
  /// Merges `duplicateId` into `primaryId`, keeping every field of both. The scenes are the
  /// caller's (see MergeOutcome).
  RecordResult<MergeOutcome> mergeLocation(const std::string& primaryId,
                                           const std::string& duplicateId);
  /// Book locations named like a series location ("\"<name>\" is also a series location"),
  /// without the pairs the author dismissed. Follows the records, so it is never stale.
  std::vector<DuplicateSuggestion> duplicateSuggestions() const;
  bool dismissDuplicateSuggestion(const std::string& primaryId, const std::string& duplicateId);

  nlohmann::json toJson() const;
};

} // namespace folio::planning
