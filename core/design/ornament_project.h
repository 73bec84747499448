#pragma once
// The author's ornaments in the open project: images imported from bytes the page sends,
// global entries brought into the project, and where an ornament is still in use. No file of
// the project is ever written over: a new image takes a free name, and an entry from the global
// library whose file name is taken by another picture is refused.

#include "design/ornament_records.h"
#include "design/style_store.h"
#include "model/records.h"

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace folio::design {

/// The image types the ornament import accepts (those the image picker offers).
bool isOrnamentImageType(std::string_view ext);

/// Stores `bytes` as a new image ornament of the project ("assets/ornaments/{id}.{ext}", a
/// fresh id whose file does not exist yet); SVG is sanitised first.
Result<OrnamentDefinition> importOrnamentBytes(std::string_view projectDir,
                                               std::string_view fileName, std::string_view bytes,
                                               std::optional<std::string_view> name);

/// Brings a global entry into the project: the project ornament (id without "global-") with
/// its image copied to "assets/ornaments/". When `custom` already holds that id nothing is
/// copied and the existing entry is answered. An existing file with other content is never
/// replaced.
struct GlobalToProject {
  OrnamentDefinition ornament;
  bool added = false; // false: the project already had it
};
Result<GlobalToProject> bringGlobalOrnamentIntoProject(const OrnamentDefinition& global,
                                                       const std::filesystem::path& appDataDir,
                                                       std::string_view projectDir,
                                                       std::span<const OrnamentDefinition> custom);

/// Where an ornament id is used, one phrase each for the author ("Chapter 3: The Storm",
/// "Style template Classic"): scene and section content, chapter ornament overrides, template
/// definitions and the overrides of every template.
std::vector<std::string> ornamentUsage(std::string_view id, const model::Manuscript& manuscript,
                                       const StyleStore& styles);

} // namespace folio::design
