#pragma once
// Whether a project sits in a folder that a cloud-sync service watches. Such services intercept
// every file operation, and the project format makes many small ones, so the author is warned.

#include <optional>
#include <string>
#include <string_view>

namespace folio::storage {

/// The service watching `projectPath` ("iCloud Drive", "Dropbox", "Google Drive", "OneDrive",
/// "Box"), judged by the service folders each platform keeps directly in the home folder.
/// `platform` is "macos", "darwin", "windows" or "linux"; "\" counts as "/"; paths compare
/// case-insensitively except on Linux. Nothing for an empty path, an unknown platform, a path
/// that is not strictly below `homeDir`, or when no service folder matches.
std::optional<std::string> detectCloudSyncRoot(std::string_view projectPath,
                                               std::string_view homeDir, std::string_view platform);

/// The same with the user's home folder and the platform this program runs on.
std::optional<std::string> detectCloudSyncRoot(std::string_view projectPath);

} // namespace folio::storage
