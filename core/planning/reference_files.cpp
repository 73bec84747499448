#include "planning/reference_files.h"

#include "base/ascii.h"
#include "model/ids.h"
#include "storage/file_system.h"
#include "storage/folder_format.h"
#include "storage/folder_format_records.h"
#include "storage/project_side_files.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>

namespace folio::planning {

namespace fs = std::filesystem;

namespace {

std::string baseName(std::string_view path) {
  const auto slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string dirName(std::string_view path) {
  const auto slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash));
}

/// True when the file at `rel` below `root` holds the record `id`: a record moving between the
/// book and the series removes its old file only then; any doubt keeps the file.
bool holdsRecord(const fs::path& root, const std::string& rel, const std::string& id) {
  auto text = storage::readFile(root.string(), rel);
  if (!text)
    return false;
  try {
    const OrderedJson value = OrderedJson::parse(text.value());
    return value.is_object() && textOf(value, "id") == id;
  } catch (const OrderedJson::parse_error&) {
    return false;
  }
}

ReferenceSave saveRecords(RecordList& store, storage::ProjectFolder& folder, storage::SideKind kind,
                          bool everything, const std::optional<std::string>& only) {
  ReferenceSave result;
  // Files of merged-away records stay taken until their primary is written and removes them.
  std::vector<std::string> stillOnDisk;
  for (const auto& [primary, paths] : store.pendingRemovals())
    stillOnDisk.insert(stillOnDisk.end(), paths.begin(), paths.end());
  const std::string dir =
      kind == storage::SideKind::Character ? kCharactersFolder : kLocationsFolder;
  const char* fallback = kind == storage::SideKind::Character ? "character" : "location";
  const bool seriesOpen = !folder.seriesRoot.empty();

  std::vector<std::string> ids;
  for (const ReferenceRecord& r : store.records()) {
    const std::string id = textOf(r.value, "id");
    if (only ? id == *only : (everything || store.dirtyIds().count(id) > 0))
      ids.push_back(id);
  }
  for (const std::string& id : ids) {
    const ReferenceRecord* record = store.find(id);
    if (!record)
      continue;
    const auto& oldProtected = record->series ? folder.seriesProtectedPaths : folder.protectedPaths;
    if (record->path && oldProtected.count(*record->path) > 0)
      continue;
    const std::optional<storage::OrderedJson> content =
        storage::canonicalSideValue(kind, record->value);
    if (!content)
      continue;
    // The scope decides the folder: a series record edited in any book is written where every
    // book reads it.
    const bool toSeries = seriesOpen && textOf(record->value, "scope") == "series";
    if (record->series && !seriesOpen)
      continue; // the series is no longer open: its folder is not ours to write
    const fs::path& oldRoot = record->series ? folder.seriesRoot : folder.root;
    const fs::path& newRoot = toSeries ? folder.seriesRoot : folder.root;
    std::optional<std::string> current;
    if (record->path && record->series == toSeries && dirName(*record->path) == dir)
      current = baseName(*record->path);
    std::optional<std::string> replacing;
    if (toSeries && !current) {
      // A book's copy of a series record (this book's own wins at load) replaces the shared
      // file of that id instead of adding a second one.
      std::error_code ec;
      for (const auto& entry : fs::directory_iterator(folder.seriesRoot / dir, ec)) {
        const std::string name = entry.path().filename().string();
        if (folder.seriesProtectedPaths.count(dir + "/" + name) == 0 &&
            holdsRecord(folder.seriesRoot, dir + "/" + name, id)) {
          current = name;
          replacing = dir + "/" + name;
          break;
        }
      }
    }

    // Names in use, without letter case so a case-insensitive disk cannot merge two records.
    std::set<std::string> taken;
    for (const ReferenceRecord& other : store.records()) {
      if (&other != record && other.series == toSeries && other.path && dirName(*other.path) == dir)
        taken.insert(ascii::lower(baseName(*other.path)));
    }
    for (const std::string& p : toSeries ? folder.seriesProtectedPaths : folder.protectedPaths) {
      if (dirName(p) == dir)
        taken.insert(ascii::lower(baseName(p)));
    }
    if (!toSeries) {
      for (const std::string& p : stillOnDisk) {
        if (dirName(p) == dir)
          taken.insert(ascii::lower(baseName(p)));
      }
    } else {
      // Another book may have written series records this book has not read (or holds under
      // its own id): the disk says which names are used.
      std::error_code ec;
      for (const auto& entry : fs::directory_iterator(folder.seriesRoot / dir, ec)) {
        const std::string name = entry.path().filename().string();
        if (name != current)
          taken.insert(ascii::lower(name));
      }
    }
    const std::string target =
        dir + "/" +
        storage::sideRecordFileName(
            textOf(record->value, "name"), fallback, current,
            [&](const std::string& n) { return taken.count(ascii::lower(n)) > 0; });
    if (auto s = storage::writeFile(newRoot.string(), target,
                                    storage::serializeJson(storage::normalizeNumbers(*content)));
        !s) {
      result.error = s.error();
      return result;
    }
    result.written.push_back(target);

    // Files of merged-away records lie in the book: only book records are ever merged away.
    struct Old {
      fs::path root;
      std::string path;
      bool moved;
    };
    std::vector<Old> old;
    for (std::string& path : store.takePendingRemovals(id))
      old.push_back({folder.root, std::move(path), false});
    if (record->path && (*record->path != target || record->series != toSeries))
      old.push_back({oldRoot, *record->path, record->series != toSeries});
    if (replacing && *replacing != target)
      old.push_back({folder.seriesRoot, *replacing, true});
    for (const Old& gone : old) {
      const bool inSeries = !folder.seriesRoot.empty() && gone.root == folder.seriesRoot;
      if ((inSeries ? folder.seriesProtectedPaths : folder.protectedPaths).count(gone.path) > 0)
        continue;
      // The series' folder also holds series.json and every book: only its records go.
      if (inSeries && dirName(gone.path) != dir)
        continue;
      // A case-only rename on a case-insensitive disk names the file just written.
      std::error_code ec;
      if (fs::equivalent(gone.root / gone.path, newRoot / target, ec))
        continue;
      if (gone.moved && !holdsRecord(gone.root, gone.path, id))
        continue;
      if (auto removed = storage::deleteFile(gone.root.string(), gone.path); removed) {
        result.removed.push_back(gone.path);
      } else if (!removed.error().is(storage::codes::kNotFound)) {
        result.warnings.push_back(removed.error().message);
      }
    }
    store.markSaved(id, target, toSeries);
  }
  return result;
}

} // namespace

TakenRecords takeReferenceRecords(storage::ProjectFolder& folder, storage::SideKind kind) {
  TakenRecords taken;
  std::vector<storage::SideFile> kept;
  kept.reserve(folder.sideFiles.size());
  std::set<std::string> ids;
  for (storage::SideFile& file : folder.sideFiles) {
    if (file.kind != kind || !file.value.is_object()) {
      kept.push_back(std::move(file));
      continue;
    }
    ReferenceRecord record{std::move(file.value), std::move(file.path), file.series};
    std::string id = textOf(record.value, "id");
    // Two files with one id would make one of them unreachable.
    if (id.empty() || ids.count(id) > 0) {
      id = model::newId();
      record.value["id"] = id;
      taken.givenIds.push_back(id);
    }
    ids.insert(id);
    taken.records.push_back(std::move(record));
  }
  folder.sideFiles = std::move(kept);
  return taken;
}

ReferenceSave saveCharacters(CharacterStore& store, storage::ProjectFolder& folder, bool everything,
                             const std::optional<std::string>& only) {
  return saveRecords(store, folder, storage::SideKind::Character, everything, only);
}

ReferenceSave saveLocations(LocationStore& store, storage::ProjectFolder& folder, bool everything,
                            const std::optional<std::string>& only) {
  return saveRecords(store, folder, storage::SideKind::Location, everything, only);
}

} // namespace folio::planning
