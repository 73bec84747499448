#pragma once
// The author's ornaments on disk: images imported into a project, and the global library kept
// under "globalOrnaments" in the settings store with its image copies in the application data
// folder's "ornaments" folder. Project files go through the storage layer's confined file
// functions; the record rules live in ornament_records.h.

#include "design/ornament_records.h"

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace folio::storage {
class SettingsStore;
}

namespace folio::design {

inline constexpr std::string_view kGlobalOrnamentsKey = "globalOrnaments";
/// Larger files are refused: an ornament is a small picture, and every export embeds it.
inline constexpr std::uintmax_t kMaxOrnamentImageBytes = 20 * 1024 * 1024;

/// Copies the image file at `filePath` (absolute) into the project as a new image ornament and
/// answers its definition. An SVG file is sanitised before it is stored.
Result<OrnamentDefinition> importOrnamentImage(std::string_view projectDir,
                                               std::string_view filePath,
                                               std::optional<std::string_view> name = std::nullopt);
/// Deletes a custom image ornament's file from the project. Other types have no file.
Result<bool> deleteOrnamentImage(std::string_view projectDir, const OrnamentDefinition& ornament);

class GlobalOrnaments {
public:
  GlobalOrnaments(storage::SettingsStore& settings, std::filesystem::path appDataDir);

  /// Reads the list from the settings store (start-up). A list that cannot be read leaves the
  /// library empty and says why.
  Result<bool> load();
  std::vector<OrnamentDefinition> getGlobalOrnaments() const;

  /// Saves a project ornament (image file included) to the global library, replacing an entry
  /// of the same global id. Answers the global entry; on failure the list is unchanged.
  Result<OrnamentDefinition> saveOrnamentToGlobal(const OrnamentDefinition& ornament,
                                                  std::string_view projectDir);
  /// Copies a global entry (image file included) into the project and answers the project
  /// ornament, for the caller to add to the custom list unless one with its id is there.
  Result<OrnamentDefinition> importOrnamentFromGlobal(const OrnamentDefinition& global,
                                                      std::string_view projectDir) const;
  /// Removes an entry and its image copy. A copy that cannot be deleted is logged and the entry
  /// is removed all the same. False when there was no such entry.
  Result<bool> removeGlobalOrnament(std::string_view id);

private:
  void store(const std::vector<OrnamentDefinition>& list);

  storage::SettingsStore& settings_;
  std::filesystem::path appDataDir_;
  mutable std::mutex mutex_;
  std::vector<OrnamentDefinition> list_;
};

} // namespace folio::design
