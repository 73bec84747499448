/*
 * Loads, publishes and saves the comments that belong to the open project. Loading moves the
 * stored value out of the folder's side files into comments_, then adds the comment ids found in
 * the scenes' text. Edits are detected by comparing comments_.revision() with the value taken
 * before the edit. A file that could not be read or understood is entered in
 * folder_->protectedPaths, and the save path checks that set before it touches the disk.
 */
#include "app/session.h"

#include "editing/comments_file.h"
#include "storage/file_system.h"

#include <algorithm>

namespace folio::app {

namespace {

constexpr const char* kCommentsRefusal =
    "New comments cannot be added because reference/comments.json could not be read; it is kept "
    "unchanged until it can be.";

} // namespace

void Session::publishComments() {
  if (options_.events)
    options_.events->publish(events::kCommentsChanged, comments_.toJson());
}

void Session::afterCommentEdit(std::uint64_t revisionBefore) {
  if (comments_.revision() == revisionBefore)
    return;
  publishComments();
  publishPersistence(); // the status text follows the dirty state
  scheduleAutosave();
}

Json Session::commentStateJson() const {
  std::lock_guard lock(mutex_);
  return comments_.toJson();
}

void Session::loadCommentsLocked() {
  comments_.reset();
  const std::string path = editing::kCommentsFilePath;
  auto& side = folder_->sideFiles;
  auto file = std::find_if(side.begin(), side.end(), [](const storage::SideFile& f) {
    return f.kind == storage::SideKind::Comments;
  });
  std::optional<storage::OrderedJson> value;
  if (file != side.end()) {
    // The value is moved out and its entry erased, so from here on comments_ holds the data, not
    // the side file list.
    value = std::move(file->value);
    side.erase(file);
  }
  // The loader has named a file it could not read in the load warnings and protected it.
  if (folder_->protectedPaths.count(path) > 0) {
    comments_.refuseNewComments(kCommentsRefusal);
  } else if (value && !editing::loadCommentsFile(comments_, *value)) {
    folder_->protectedPaths.insert(path);
    comments_.refuseNewComments(kCommentsRefusal);
    const std::string warning = path + " is not in the expected form; it is kept unchanged.";
    if (std::find(state_.loadWarnings.begin(), state_.loadWarnings.end(), warning) ==
        state_.loadWarnings.end()) {
      state_.loadWarnings.push_back(warning);
    }
    log("Failed to load comments: " + warning);
  }
  for (const model::Scene& scene : editor_.manuscript().scenes)
    comments_.loadSceneAnchors(scene.id, editing::commentIdsInContent(scene.content));
  // Filling comments_ from disk is not an edit, so the dirty flag is cleared after the anchors are
  // in; otherwise a fresh load could look unsaved.
  comments_.markClean();
  publishComments();
}

void Session::noteCommentAnchorsLocked(const editing::ChangeSet& changes) {
  const std::uint64_t before = comments_.revision();
  for (const std::string& id : changes.removedScenes)
    comments_.forgetScene(id);
  for (const std::string& id : changes.scenes) {
    // A scene listed as changed may be gone by now, so it is looked up again and skipped when
    // missing.
    if (const model::Scene* scene = editor_.findScene(id))
      comments_.noteSceneContent(id, editing::commentIdsInContent(scene->content));
  }
  if (comments_.revision() != before)
    publishComments();
}

// Returns nothing on success or when there is nothing to write, otherwise the error message. The
// dirty flag is cleared after the disk work, so a failed write is tried again by the next save.
std::optional<std::string> Session::saveCommentsLocked() {
  if (!folder_ || !comments_.isDirty())
    return std::nullopt;
  const std::string path = editing::kCommentsFilePath;
  // A file that failed to load is never written over nor removed.
  if (folder_->protectedPaths.count(path) > 0)
    return std::nullopt;
  const std::string root = folder_->root.string();
  const std::optional<storage::OrderedJson> value = editing::commentsFileValue(comments_);
  if (value) {
    // No value means there is nothing to store, and then the file is deleted instead; one that is
    // already absent counts as success.
    if (auto written = storage::writeFile(root, path, storage::serializeJson(*value)); !written)
      return written.error().message;
  } else if (auto removed = storage::deleteFile(root, path);
             !removed && !removed.error().is(storage::codes::kNotFound)) {
    return removed.error().message;
  }
  comments_.markClean();
  publishComments();
  return std::nullopt;
}

} // namespace folio::app
