#pragma once
// Where the shipped design data lives: the ornament library and the style tables.

#include <filesystem>

namespace folio::design {

/// FOLIOFORGE_RESOURCES_DIR when set, else the "resources" folder beside the running executable
/// (the build copies the source tree's resources/ there).
std::filesystem::path resourceDirectory();

} // namespace folio::design
