#pragma once
// `locationStore`: the project's places. Each location is its file's JSON; scenes point at one
// through their `locationId`.

#include "planning/reference_records.h"

namespace folio::planning {

class LocationStore : public RecordList {
public:
  static constexpr const char* kDefaultName = "New Location";

  explicit LocationStore(Options options = {}) : RecordList(std::move(options)) {}

  void loadLocations(std::vector<ReferenceRecord> records);
  void clearLocations();
  std::string addLocation(const std::string& name);
  RecordResult<bool> updateLocation(const std::string& id, const nlohmann::json& changes);
  /// Removes the location; answers its file (none when it was never saved).
  RecordResult<std::optional<std::string>> deleteLocation(const std::string& id);

  nlohmann::json toJson() const;
};

} // namespace folio::planning
