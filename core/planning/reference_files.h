#pragma once
// Characters and locations on disk: "reference/characters/<slug>.json" and
// "reference/locations/<slug>.json". The stores take their files over from the loaded side
// files and write them back through the same shape and naming, so a record the author never
// touched is written byte for byte as it was read. A file that failed to load is never written
// over or removed, and no record takes the name of a file still on disk.

#include "planning/characters.h"
#include "planning/locations.h"
#include "storage/project_folder.h"

#include <optional>
#include <string>
#include <vector>

namespace folio::planning {

inline constexpr const char* kCharactersFolder = "reference/characters";
inline constexpr const char* kLocationsFolder = "reference/locations";

struct TakenRecords {
  std::vector<ReferenceRecord> records;
  /// Records whose file had no id: they were given one and must be written.
  std::vector<std::string> givenIds;
};

/// Moves the side files of `kind` (character or location) that hold an object out of the
/// folder's side files; anything else stays there untouched.
TakenRecords takeReferenceRecords(storage::ProjectFolder& folder, storage::SideKind kind);

struct ReferenceSave {
  std::vector<std::string> written;
  std::vector<std::string> removed;
  std::vector<std::string> warnings;
  std::optional<storage::Error> error;
  bool ok() const { return !error; }
};

/// Writes the dirty characters (all with `everything`), each marked clean after its own write;
/// a renamed record's old file goes after the new one is written, and the files of characters
/// merged into it go then too. A record whose `scope` is "series" is written into the open
/// series' folder (and its book file goes once it is there), every other one into the book.
/// With `only`, that record alone is written, dirty or not. Stops at the first failed write.
ReferenceSave saveCharacters(CharacterStore& store, storage::ProjectFolder& folder, bool everything,
                             const std::optional<std::string>& only = {});
ReferenceSave saveLocations(LocationStore& store, storage::ProjectFolder& folder, bool everything,
                            const std::optional<std::string>& only = {});

} // namespace folio::planning
