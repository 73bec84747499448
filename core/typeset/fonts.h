#pragma once
// Which fonts PDF export loads: the shipped folder, and the shipped family standing in for each
// catalogue family a machine lacks. The shipped folder also holds the DejaVu faces, which the
// compiler falls back on for scripts no book face covers (Arabic, and Hebrew, Greek or Cyrillic
// in some of them).

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace folio::typeset {

/// (catalogue or generic family, shipped family standing in for it), in registration order.
const std::vector<std::pair<std::string, std::string>>& catalogueSubstitutes();

/// FOLIOFORGE_FONTS_DIR when set, else the "fonts" folder of the shipped resources.
std::filesystem::path shippedFontsDirectory();

/// False when FOLIOFORGE_NO_SYSTEM_FONTS is "1": only the shipped faces are loaded.
bool systemFontsEnabled();

} // namespace folio::typeset
