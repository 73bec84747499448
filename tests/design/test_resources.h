#pragma once
// Where the tests find the shipped design data: the configured resources folder, else the one
// beside the test binary, else the source tree's.

#include "design/resources.h"

#include <cstdlib>
#include <filesystem>

namespace folio::design::testing {

inline std::filesystem::path resources() {
  if (const char* env = std::getenv("FOLIOFORGE_RESOURCES_DIR"); env && *env)
    return env;
  std::filesystem::path beside = resourceDirectory();
  if (std::filesystem::exists(beside / "ornaments" / "manifest.json"))
    return beside;
  return std::filesystem::path(FOLIO_SOURCE_DIR) / "resources";
}

} // namespace folio::design::testing

#include "design/ornament.h"

namespace folio::design::testing {

inline OrnamentDefinition ornament(std::string id, std::string name, std::string type = "unicode",
                                   std::optional<std::string> value = std::nullopt,
                                   std::string previewText = "",
                                   std::vector<std::string> tags = {}) {
  OrnamentDefinition o;
  o.id = std::move(id);
  o.name = std::move(name);
  o.type = std::move(type);
  o.value = std::move(value);
  o.previewText = std::move(previewText);
  o.tags = std::move(tags);
  return o;
}

} // namespace folio::design::testing
