#pragma once
// The side files of a project (characters, locations, relationships, comments, story bible,
// personal dictionary, AI caches, notebook items, chat conversations, style templates), held as
// ordered JSON with their file names until the features that own them take them over. A file
// that cannot be read is reported and protected: no save writes over it or removes it.

#include "storage/project_folder.h"
#include "storage/result.h"

#include <optional>
#include <string>
#include <vector>

namespace folio::storage {

/// Reads every side file into `folder.sideFiles`, timing each group under its load phase in
/// `report.phases`. Missing files and folders are simply absent.
void loadSideFiles(ProjectFolder& folder, LoadReport& report);

/// The content a side file is written with: the keys of its shape in their order (with the
/// defaults its shape gives), every other key where it stood. Nothing when the value does not
/// have the file's shape: such a file is kept as it is and never rewritten.
std::optional<OrderedJson> canonicalSideValue(SideKind kind, const OrderedJson& value);

struct SideSaveResult {
  std::vector<std::string> written;
  std::vector<std::string> removed;
  std::vector<std::string> warnings;
  std::optional<Error> error;
};

/// Writes the dirty side files (every one when `everything`). Character and location files
/// take the name their rule gives now, with a clash suffix so no record overwrites another; the
/// old file is removed only after the new one is written. Stops at the first failed write.
SideSaveResult saveSideFiles(ProjectFolder& folder, bool everything);

} // namespace folio::storage
