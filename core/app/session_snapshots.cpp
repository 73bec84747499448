/*
 * Saves, restores and compares earlier versions of a scene's text. snapshots_ keeps the snapshots
 * and editor_ the live scenes, and each method here holds mutex_ while it works on them. A scene's
 * list is read from disk on first need, by loadSnapshots or createSnapshot. Changes are announced
 * through publishSnapshots; creating, deleting and renaming also schedule an autosave.
 */
#include "app/session.h"

#include "app/session_internal.h"
#include "content/content.h"

namespace folio::app {

// ---------------------------------------------------------------------------------------------
// Snapshots.

std::optional<storage::Snapshot> Session::createSnapshot(const std::string& sceneId,
                                                         std::optional<std::string> label,
                                                         std::string trigger) {
  std::lock_guard lock(mutex_);
  const model::Scene* scene = editor_.findScene(sceneId);
  if (!scene)
    return std::nullopt;
  // The result of the load is dropped, so a failed read does not stop the new snapshot. Without a
  // project there is no list on disk to read.
  if (state_.projectHandle && !snapshots_.isLoaded(sceneId)) {
    // The list on disk comes first, so pruning counts the snapshots already saved.
    (void)snapshots_.loadSnapshots(sceneId, *state_.projectHandle);
  }
  storage::Snapshot snapshot =
      snapshots_.createSnapshot(*scene, std::move(label), std::move(trigger));
  publishSnapshots(sceneId);
  publishPersistence();
  scheduleAutosave();
  return snapshot;
}

bool Session::deleteSnapshot(const std::string& sceneId, const std::string& snapshotId) {
  std::lock_guard lock(mutex_);
  // When the store finds nothing to delete, nothing is published and no autosave is scheduled.
  if (!snapshots_.deleteSnapshot(sceneId, snapshotId))
    return false;
  publishSnapshots(sceneId);
  scheduleAutosave();
  return true;
}

bool Session::renameSnapshot(const std::string& sceneId, const std::string& snapshotId,
                             const std::string& label) {
  std::lock_guard lock(mutex_);
  if (!snapshots_.renameSnapshot(sceneId, snapshotId, label))
    return false;
  publishSnapshots(sceneId);
  scheduleAutosave();
  return true;
}

bool Session::restoreSnapshot(const std::string& snapshotId) {
  std::lock_guard lock(mutex_);
  // The store returns the text to put back, and the callback lets it look up the live scene. The
  // text then goes in through the editor, and afterEdit passes on the resulting changes.
  auto restore = snapshots_.restoreSnapshot(
      snapshotId, [this](const std::string& id) { return editor_.findScene(id); });
  if (!restore)
    return false;
  auto edit = editor_.updateSceneContent(restore->sceneId, restore->content, restore->wordCount);
  afterEdit(edit.changes);
  publishSnapshots(restore->sceneId);
  return edit.ok();
}

void Session::setActiveSnapshot(std::optional<std::string> id) {
  std::lock_guard lock(mutex_);
  snapshots_.setActiveSnapshot(std::move(id));
  // No single scene's list changed, so no scene id is given.
  publishSnapshots(std::nullopt);
}

void Session::setDiffMode(const std::string& mode) {
  std::lock_guard lock(mutex_);
  snapshots_.setDiffMode(mode);
  publishSnapshots(std::nullopt);
}

std::optional<std::vector<content::DiffSegment>>
Session::computeDiff(const std::string& snapshotId) {
  std::lock_guard lock(mutex_);
  const storage::Snapshot* snapshot = snapshots_.find(snapshotId);
  if (!snapshot)
    return std::nullopt;
  // A snapshot whose scene is no longer found has nothing to be compared with.
  const model::Scene* scene = editor_.findScene(snapshot->sceneId);
  if (!scene)
    return std::nullopt;
  return snapshots_.computeDiff(snapshotId, content::htmlToPlainTextPreserveParas(scene->content));
}

std::vector<storage::Snapshot> Session::loadSnapshots(const std::string& sceneId) {
  std::lock_guard lock(mutex_);
  if (state_.projectHandle && !snapshots_.isLoaded(sceneId)) {
    auto loaded = snapshots_.loadSnapshots(sceneId, *state_.projectHandle);
    if (loaded) {
      // A successful load can still name files that it could not read; each goes to the log.
      for (const std::string& file : loaded.value())
        log("Failed to load snapshot " + file);
    }
    publishSnapshots(sceneId);
  }
  return snapshots_.snapshots(sceneId);
}

Json Session::snapshotStateJson(const std::optional<std::string>& sceneId) {
  std::lock_guard lock(mutex_);
  Json out{{"activeSnapshotId", optionalJson(snapshots_.activeSnapshotId())},
           {"diffMode", snapshots_.diffMode()},
           {"hasUnsavedChanges", snapshots_.hasUnsavedChanges()}};
  if (sceneId) {
    Json list = Json::array();
    for (const storage::Snapshot& s : snapshots_.snapshots(*sceneId))
      list.push_back(storage::snapshotToJson(s));
    out["sceneId"] = *sceneId;
    // Tells an empty list from one that has not been read yet, since this method does not load
    // from disk.
    out["loaded"] = snapshots_.isLoaded(*sceneId);
    out["snapshots"] = std::move(list);
  }
  return out;
}

} // namespace folio::app
