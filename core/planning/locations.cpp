#include "planning/locations.h"

namespace folio::planning {

void LocationStore::loadLocations(std::vector<ReferenceRecord> records) {
  replaceAll(std::move(records));
}

void LocationStore::clearLocations() { clearAll(); }

std::string LocationStore::addLocation(const std::string& name) {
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

nlohmann::json LocationStore::toJson() const {
  static const nlohmann::json kDefaults = {
      {"name", ""}, {"description", ""}, {"scope", "book"}, {"portrait", nullptr}};
  nlohmann::json list = nlohmann::json::array();
  for (const ReferenceRecord& r : records_)
    list.push_back(pageRecord(r, kDefaults));
  return {{"locations", std::move(list)},
          {"activeLocationId", activeId_ ? nlohmann::json(*activeId_) : nlohmann::json(nullptr)},
          {"dirtyLocationIds", dirty_}};
}

} // namespace folio::planning
