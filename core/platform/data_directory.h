#pragma once
// Where the application keeps its own files (the settings store among them).

#include <filesystem>

namespace folio::storage {

/// FOLIOFORGE_DATA_DIR when set (tests and scripted runs), else the platform's convention:
/// $XDG_DATA_HOME/Folioforge or ~/.local/share/Folioforge on Linux, ~/Library/Application
/// Support/Folioforge on macOS, %LOCALAPPDATA%/Folioforge on Windows. Absolute; created when
/// missing (a failure to create it shows up at the first write).
std::filesystem::path applicationDataDirectory();

} // namespace folio::storage
