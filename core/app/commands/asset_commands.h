#pragma once
// Images added to the open project ("assets.addImage") and what browser mode needs instead of
// native dialogs: a listing of folders confined to the places the author may browse
// ("fileSystem.browse"), and the native pickers' titles, start folders, filters and
// bookkeeping for a choice made in the page ("fileSystem.pickerRequest",
// "fileSystem.pickerChosen").

#include "app/dispatcher.h"
#include "storage/result.h"

#include <optional>
#include <string>
#include <vector>

namespace folio::app {
class Session;
}

namespace folio::storage {

class SettingsStore;

struct BrowseEntry {
  std::string name;
  bool directory = false;
};

struct FolderListing {
  /// Canonical absolute path of the listed folder.
  std::string path;
  /// Its parent when that is still browsable.
  std::optional<std::string> parent;
  /// Folders first, then files, each in the order people expect.
  std::vector<BrowseEntry> entries;
};

/// The folders the page may browse: the home folder, then the absolute paths stored under the
/// settings key "browseRoots"; canonical, existing, without repeats.
std::vector<std::string> browseRoots(const std::string& homeDirectory, SettingsStore* settings);

/// Lists `path` (the first root when absent). The folder must lie inside one of `roots` once
/// links are resolved; names beginning with "." are left out, and so are links that lead out
/// of every root and entries that are neither folders nor regular files.
Result<FolderListing> browseFolder(const std::vector<std::string>& roots,
                                   const std::optional<std::string>& path);

/// The current user's home folder: $HOME, else the password database.
std::string userHomeDirectory();

/// Registers assets.addImage, fileSystem.browse, fileSystem.pickerRequest,
/// fileSystem.pickerChosen and the native fileSystem.openImportFolder and
/// fileSystem.saveExportFile ({format: "pdf"|"epub"|"docx"|"zip", fileName}). The handlers keep a
/// reference to `session`.
void registerAssetCommands(app::Dispatcher& dispatcher, app::Session& session);

} // namespace folio::storage
