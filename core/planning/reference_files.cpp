#include "planning/reference_files.h"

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

std::string lowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string baseName(std::string_view path) {
  const auto slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string dirName(std::string_view path) {
  const auto slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash));
}

using PendingOf = std::function<std::vector<std::string>(const std::string& id)>;

ReferenceSave saveRecords(RecordList& store, storage::ProjectFolder& folder, storage::SideKind kind,
                          bool everything, const std::vector<std::string>& stillOnDisk,
                          const PendingOf& pending) {
  ReferenceSave result;
  const std::string root = folder.root.string();
  const std::string dir =
      kind == storage::SideKind::Character ? kCharactersFolder : kLocationsFolder;
  const char* fallback = kind == storage::SideKind::Character ? "character" : "location";

  std::vector<std::string> ids;
  for (const ReferenceRecord& r : store.records()) {
    const std::string id = textOf(r.value, "id");
    if (everything || store.dirtyIds().count(id) > 0)
      ids.push_back(id);
  }
  for (const std::string& id : ids) {
    const ReferenceRecord* record = store.find(id);
    if (!record)
      continue;
    if (record->path && folder.protectedPaths.count(*record->path) > 0)
      continue;
    const std::optional<storage::OrderedJson> content =
        storage::canonicalSideValue(kind, record->value);
    if (!content)
      continue;
    // Names in use, without letter case so a case-insensitive disk cannot merge two records.
    std::set<std::string> taken;
    for (const ReferenceRecord& other : store.records()) {
      if (&other != record && other.path && dirName(*other.path) == dir)
        taken.insert(lowerAscii(baseName(*other.path)));
    }
    for (const std::string& p : folder.protectedPaths) {
      if (dirName(p) == dir)
        taken.insert(lowerAscii(baseName(p)));
    }
    for (const std::string& p : stillOnDisk) {
      if (dirName(p) == dir)
        taken.insert(lowerAscii(baseName(p)));
    }
    std::optional<std::string> current;
    if (record->path && dirName(*record->path) == dir)
      current = baseName(*record->path);
    const std::string target = dir + "/" +
                               storage::sideRecordFileName(textOf(record->value, "name"), fallback,
                                                           current, [&](const std::string& n) {
                                                             return taken.count(lowerAscii(n)) > 0;
                                                           });
    if (auto s = storage::writeFile(root, target,
                                    storage::serializeJson(storage::normalizeNumbers(*content)));
        !s) {
      result.error = s.error();
      return result;
    }
    result.written.push_back(target);
    std::vector<std::string> old = pending(id);
    if (record->path && *record->path != target)
      old.push_back(*record->path);
    for (const std::string& path : old) {
      if (folder.protectedPaths.count(path) > 0)
        continue;
      // A case-only rename on a case-insensitive disk names the file just written.
      std::error_code ec;
      if (fs::equivalent(folder.root / path, folder.root / target, ec))
        continue;
      if (auto removed = storage::deleteFile(root, path); removed) {
        result.removed.push_back(path);
      } else if (!removed.error().is(storage::codes::kNotFound)) {
        result.warnings.push_back(removed.error().message);
      }
    }
    store.markSaved(id, target);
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
    ReferenceRecord record{std::move(file.value), std::move(file.path)};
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

ReferenceSave saveCharacters(CharacterStore& store, storage::ProjectFolder& folder,
                             bool everything) {
  std::vector<std::string> stillOnDisk;
  for (const auto& [primary, paths] : store.pendingRemovals())
    stillOnDisk.insert(stillOnDisk.end(), paths.begin(), paths.end());
  return saveRecords(store, folder, storage::SideKind::Character, everything, stillOnDisk,
                     [&](const std::string& id) { return store.takePendingRemovals(id); });
}

ReferenceSave saveLocations(LocationStore& store, storage::ProjectFolder& folder, bool everything) {
  return saveRecords(store, folder, storage::SideKind::Location, everything, {},
                     [](const std::string&) { return std::vector<std::string>(); });
}

} // namespace folio::planning
