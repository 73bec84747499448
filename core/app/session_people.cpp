/*
 * Keeps the character and location stores in step with the project folder, the scenes that refer
 * to them and the event listeners. Scenes hold record ids, so location deletion and both merges
 * change the scenes first through editor_ and then the store; afterEdit reports the scene changes
 * and afterPeopleEdit the store changes. The latter compares revisions, so peopleRevisions must be
 * read before the store is touched. Deleted records also lose their files, in the book or in the
 * series folder. Renaming in the manuscript replaces text there and leaves the records as they
 * are.
 */
#include "app/session.h"

#include "app/session_internal.h"
#include "planning/reference_files.h"
#include "storage/file_system.h"

#include <fmt/format.h>

#include <algorithm>

namespace folio::app {

namespace {

Error recordError(const planning::RecordError& error) {
  return Error{error.code, error.message, {}};
}

// The record's own role wins; the one inside profile is used when that is empty. With an empty
// role and a profile role of mentor, the entry's role is mentor.
editing::ReferenceEntry referenceEntryOf(const planning::ReferenceRecord& record) {
  editing::ReferenceEntry entry{planning::textOf(record.value, "id"),
                                planning::textOf(record.value, "name"),
                                planning::textOf(record.value, "role")};
  if (auto profile = record.value.find("profile");
      entry.role.empty() && profile != record.value.end() && profile->is_object()) {
    entry.role = planning::textOf(*profile, "role");
  }
  return entry;
}

} // namespace

void Session::publishPeople(bool characters, bool locations) {
  if (!options_.events)
    return;
  if (characters)
    options_.events->publish(events::kCharactersChanged, characters_.toJson());
  if (locations)
    options_.events->publish(events::kLocationsChanged, locations_.toJson());
}

// before holds the character revision first and the location revision second. If neither moved,
// nothing is published or scheduled, so callers can run this even after an edit that was refused.
// The spelling names depend on both kinds of record, so a change in either one syncs them.
void Session::afterPeopleEdit(std::pair<std::uint64_t, std::uint64_t> before) {
  const bool characters = characters_.revision() != before.first;
  const bool locations = locations_.revision() != before.second;
  if (!characters && !locations)
    return;
  publishPeople(characters, locations);
  syncSpellingNamesLocked();
  publishPersistence(); // the status text follows the dirty state
  scheduleAutosave();
}

Json Session::characterStateJson() const {
  std::lock_guard lock(mutex_);
  return characters_.toJson();
}

Json Session::locationStateJson() const {
  std::lock_guard lock(mutex_);
  return locations_.toJson();
}

// Takes the records out of folder_, which must be set. Loading comes before markDirty, since the
// marks are set on records in the store. Those in givenIds then count as unsaved, so
// savePeopleLocked does not skip them even when nothing has been edited.
void Session::loadPeopleLocked() {
  planning::TakenRecords cast =
      planning::takeReferenceRecords(*folder_, storage::SideKind::Character);
  planning::TakenRecords places =
      planning::takeReferenceRecords(*folder_, storage::SideKind::Location);
  characters_.loadCharacters(std::move(cast.records));
  locations_.loadLocations(std::move(places.records));
  for (const std::string& id : cast.givenIds)
    characters_.markDirty(id);
  for (const std::string& id : places.givenIds)
    locations_.markDirty(id);
  publishPeople(true, true);
}

void Session::clearPeopleLocked() {
  characters_.clearCharacters();
  locations_.clearLocations();
  publishPeople(true, true);
}

// With everything set, both stores are saved even when neither is dirty. Returns the first
// failure, or nothing when no folder is open, nothing needs saving or both saves succeed.
std::optional<std::string> Session::savePeopleLocked(bool everything) {
  if (!folder_ || (!everything && !characters_.isDirty() && !locations_.isDirty()))
    return std::nullopt;
  const auto before = peopleRevisions();
  std::optional<std::string> failure;
  // Both saves run while the list is built, before the loop body starts, so a failure with the
  // characters does not keep the locations from being saved.
  for (planning::ReferenceSave saved :
       {planning::saveCharacters(characters_, *folder_, everything),
        planning::saveLocations(locations_, *folder_, everything)}) {
    for (const std::string& warning : saved.warnings)
      log("[save] " + warning);
    if (!saved.ok() && !failure)
      failure = saved.error->message;
  }
  // If saving moves a store's revision, its listeners receive the new state; a store that did not
  // move is not published again.
  publishPeople(characters_.revision() != before.first, locations_.revision() != before.second);
  return failure;
}

// A failed deletion is logged and not returned, because by this time the record has already left
// the store and the edit goes on.
void Session::removeSeriesRecordFile(const std::string& rel, const char* folder,
                                     const char* failureLog) {
  if (!folder_ || folder_->seriesRoot.empty())
    return;
  // The series' folder also holds series.json and every book: only its record files go.
  const auto slash = rel.rfind('/');
  if (slash == std::string::npos || rel.substr(0, slash) != folder ||
      folder_->seriesProtectedPaths.count(rel) > 0)
    return;
  const std::string root = folder_->seriesRoot.string();
  auto exists = storage::fileExists(root, rel);
  if (!exists || !exists.value())
    return;
  if (auto removed = storage::deleteFile(root, rel); !removed)
    log(std::string(failureLog) + " " + removed.error().message);
}

editing::ReferenceNames Session::referenceNames() const {
  std::lock_guard lock(mutex_);
  editing::ReferenceNames names;
  for (const planning::ReferenceRecord& record : characters_.records())
    names.characters.push_back(referenceEntryOf(record));
  for (const planning::ReferenceRecord& record : locations_.records())
    names.locations.push_back(referenceEntryOf(record));
  return names;
}

Status Session::deleteCharacter(const std::string& id) {
  std::lock_guard lock(mutex_);
  const auto before = peopleRevisions();
  const planning::ReferenceRecord* record = characters_.find(id);
  // Read before the deletion, since record points into the store and must not be used once the
  // entry is gone.
  const bool shared = record && record->series;
  auto deleted = characters_.deleteCharacter(id);
  if (!deleted.ok())
    return recordError(*deleted.error);
  for (std::size_t i = 0; i < deleted.value->size(); ++i) {
    // The record's own file comes first; the files merged into it always lie in the book.
    if (i == 0 && shared)
      removeSeriesRecordFile((*deleted.value)[i], planning::kCharactersFolder,
                             "Failed to delete character file:");
    else
      removeProjectFile((*deleted.value)[i], "Failed to delete character file:");
  }
  afterPeopleEdit(before);
  return {};
}

// Scenes let go of the location before the record is deleted, so that none keeps an id that leads
// nowhere. An unknown id is refused before any scene is touched.
Status Session::deleteLocation(const std::string& id) {
  std::lock_guard lock(mutex_);
  if (!locations_.find(id))
    return Error{"not_found", "That location no longer exists.", {}};
  editing::ChangeSet changes;
  // The ids are collected first, so the walk over the scenes has ended before updateScene changes
  // the manuscript.
  std::vector<std::string> users;
  for (const model::Scene& scene : editor_.manuscript().scenes) {
    if (scene.locationId == id)
      users.push_back(scene.id);
  }
  for (const std::string& sceneId : users) {
    auto cleared = editor_.updateScene(sceneId, Json{{"locationId", nullptr}});
    if (!cleared.ok())
      return Error{cleared.error->code, cleared.error->message, {}};
    changes.merge(cleared.changes);
  }
  afterEdit(changes);
  const auto before = peopleRevisions();
  const planning::ReferenceRecord* record = locations_.find(id);
  const bool shared = record && record->series;
  // Locations merged into this one still have their files in the book until its save.
  const std::vector<std::string> merged = locations_.mergedFilesOf(id);
  auto deleted = locations_.deleteLocation(id);
  // A successful result holds an optional path; when that is empty, the location has no file of
  // its own to remove.
  if (deleted.ok() && *deleted.value) {
    if (shared)
      removeSeriesRecordFile(**deleted.value, planning::kLocationsFolder,
                             "Failed to delete location file:");
    else
      removeProjectFile(**deleted.value, "Failed to delete location file:");
  }
  for (const std::string& path : merged)
    removeProjectFile(path, "Failed to delete location file:");
  afterPeopleEdit(before);
  return {};
}

Status Session::mergeCharacter(const std::string& primaryId, const std::string& duplicateId) {
  std::lock_guard lock(mutex_);
  // Refused before the scenes change: a refused merge must leave them naming the duplicate.
  if (auto refused = characters_.mergeRefusal(primaryId, duplicateId))
    return recordError(*refused);
  editing::ChangeSet changes;
  for (const model::Scene& scene : editor_.manuscript().scenes) {
    // The cast list and pov are checked apart, because a scene can name the duplicate in one
    // without the other. The update carries just the fields that change.
    const bool listed = std::find(scene.characters.begin(), scene.characters.end(), duplicateId) !=
                        scene.characters.end();
    const bool pov = scene.pov == duplicateId;
    if (!listed && !pov)
      continue;
    Json update = Json::object();
    if (listed) {
      // Rebuilds the cast with the primary in the duplicate's place, keeping the order and
      // dropping repeats. For a cast of D, B, P with duplicate D and primary P: D becomes P, B is
      // added, and the last P is already there, giving P, B.
      std::vector<std::string> cast;
      for (const std::string& member : scene.characters) {
        const std::string& kept = member == duplicateId ? primaryId : member;
        if (std::find(cast.begin(), cast.end(), kept) == cast.end())
          cast.push_back(kept);
      }
      update["characters"] = cast;
    }
    if (pov)
      update["pov"] = primaryId;
    auto updated = editor_.updateScene(scene.id, update);
    if (!updated.ok())
      return Error{updated.error->code, updated.error->message, {}};
    changes.merge(updated.changes);
  }
  afterEdit(changes);
  const auto before = peopleRevisions();
  auto merged = characters_.mergeCharacter(primaryId, duplicateId);
  // Runs before the result is checked; a merge that left the revisions alone makes it do nothing.
  afterPeopleEdit(before);
  if (!merged.ok())
    return recordError(*merged.error);
  return {};
}

// Follows the order of mergeCharacter: refusal check, scenes, then the store. A scene holds a
// single locationId, so swapping the id is enough and no list has to be rebuilt.
Status Session::mergeLocation(const std::string& primaryId, const std::string& duplicateId) {
  std::lock_guard lock(mutex_);
  if (auto refused = locations_.mergeRefusal(primaryId, duplicateId))
    return recordError(*refused);
  editing::ChangeSet changes;
  std::vector<std::string> users;
  for (const model::Scene& scene : editor_.manuscript().scenes) {
    if (scene.locationId == duplicateId)
      users.push_back(scene.id);
  }
  for (const std::string& sceneId : users) {
    auto updated = editor_.updateScene(sceneId, Json{{"locationId", primaryId}});
    if (!updated.ok())
      return Error{updated.error->code, updated.error->message, {}};
    changes.merge(updated.changes);
  }
  afterEdit(changes);
  const auto before = peopleRevisions();
  auto merged = locations_.mergeLocation(primaryId, duplicateId);
  afterPeopleEdit(before);
  if (!merged.ok())
    return recordError(*merged.error);
  return {};
}

// Returns the counts, plus an undo entry when something was replaced. Trimming serves the
// emptiness check alone; the replacement gets both texts as given, outer spaces included. Equal
// texts return an untouched outcome without calling the editor.
Result<Session::ManuscriptRename> Session::renameInManuscript(const std::string& oldText,
                                                              const std::string& newText) {
  std::lock_guard lock(mutex_);
  if (!state_.projectHandle)
    return noProject();
  // Replacing a name by nothing would erase the word wherever it stands.
  if (trimmed(newText).empty() || trimmed(oldText).empty())
    return Error{"invalid_argument", "A name can only be replaced by another name.", {}};
  ManuscriptRename outcome;
  if (oldText == newText)
    return outcome;
  struct Before {
    std::string content;
    int wordCount = 0;
    bool wasDirty = false;
    std::string title;
  };
  // Filled for every scene beforehand: afterwards the editor holds the new text, and which scenes
  // will change is not known until the replacement has run.
  std::map<std::string, Before> before;
  // This refers to the editor's live state, so the flags are copied per scene before the edit can
  // mark more scenes dirty.
  const editing::DirtyState& dirty = editor_.dirty();
  for (const model::Scene& scene : editor_.manuscript().scenes) {
    before[scene.id] = {scene.content, scene.wordCount, dirty.dirtySceneIds.count(scene.id) > 0,
                        scene.title.empty() ? "Untitled Scene" : scene.title};
  }
  auto replaced = editor_.replaceInManuscript(oldText, newText);
  if (!replaced.ok())
    return Error{replaced.error->code, replaced.error->message, {}};
  outcome.replaced = replaced.value.totalReplacements;
  outcome.scenes = replaced.value.affectedScenes;
  if (outcome.replaced > 0) {
    editing::ReplaceUndoEntry entry;
    entry.description = fmt::format("Rename \"{}\" to \"{}\"", oldText, newText);
    entry.savedAt = state_.lastSavedAt;
    for (const std::string& sceneId : replaced.changes.scenes) {
      const model::Scene* scene = editor_.findScene(sceneId);
      const auto was = before.find(sceneId);
      if (!scene || was == before.end())
        continue;
      // The unit pairs the earlier text, word count and dirty flag with the new content, so it
      // holds both sides of the change for that scene.
      entry.units.push_back({sceneId, editing::UnitType::Scene, was->second.title,
                             was->second.content, was->second.wordCount, was->second.wasDirty,
                             scene->content});
    }
    outcome.undo = std::move(entry);
  }
  afterEdit(replaced.changes);
  return outcome;
}

} // namespace folio::app
